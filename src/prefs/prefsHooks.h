// Calls of the preferences store into the subsystems above it. Each owner
// registers its table at start-up; until then the harmless defaults below
// answer (the presence checks of outside programs look at the folder they
// are given, or search PATH). Tests register their own.
#pragma once
#include <cstdint>
#include <tuple>

#include "core/status.h"

struct strBlock;

// Drive engine.
struct prefsDriveHooks {
  // Kind of a path: 0 local, stNetOrCdPath network drive, stSharePath network share, stVolumeRootPath
  // a path of 1 to 4 characters, -1 no path. Default: those rules by the text
  // alone ("//" starts a share).
  statusCode (*isNetPath)(const strBlock& path);
  // Opens the path in the file manager (reveal: the file shown selected in
  // its folder). Default: nothing, 0.
  statusCode (*shellOpenPath)(const strBlock& path, bool reveal);

  static constexpr auto members() { return std::tuple{&prefsDriveHooks::isNetPath, &prefsDriveHooks::shellOpenPath}; }
};

// The auto-update list of the scans.
struct prefsScanHooks {
  // Writes the auto-update list to its file. Default: nothing.
  void (*saveAutoUpdateList)();

  static constexpr auto members() { return std::tuple{&prefsScanHooks::saveAutoUpdateList}; }
};

// The vocabularies' files. Paths are new strings; an empty one means none.
struct prefsVocabularyHooks {
  // The keyword list's and the people list's text files in the catalog
  // folder's shared folder (whether or not they exist). Default: empty.
  strBlock (*keywordsSharedPath)();
  strBlock (*peopleSharedPath)();
  // The annotation field list in use (the shared one when it exists).
  // Default: empty.
  strBlock (*annotationsListPath)();
  // Write the keyword list (shared text file, then its XML file), the
  // people list's shared file and the annotation field list, each when it is
  // loaded and has something to write. Default: nothing.
  void (*saveKeywords)();
  void (*savePeopleShared)();
  void (*saveAnnotations)();

  static constexpr auto members() {
    return std::tuple{&prefsVocabularyHooks::keywordsSharedPath, &prefsVocabularyHooks::peopleSharedPath,
                      &prefsVocabularyHooks::annotationsListPath,
                      &prefsVocabularyHooks::saveKeywords, &prefsVocabularyHooks::savePeopleShared,
                      &prefsVocabularyHooks::saveAnnotations};
  }
};

// The find windows.
struct prefsFindHooks {
  // The file of the last used duplicate search. Default: empty.
  strBlock (*lastDuplicateSearchPath)();

  static constexpr auto members() { return std::tuple{&prefsFindHooks::lastDuplicateSearchPath}; }
};

// Imaging. Bitmaps are opaque 64-bit handles; 0 is none.
struct prefsImagingHooks {
  // Whether RAW previews can be made in this process. An unprobed state
  // counts as unavailable and is recorded as such. Default: false.
  bool (*rawPreviewAvailable)();
  // Whether pictures can be decoded (the decoding marker, set when it was
  // not decided yet). Default: true.
  bool (*picturesDecodable)();
  // A 13 x 13 bitmap of a menu icon resource. Default: 0.
  uint64_t (*smallIconBitmap)(uint32_t iconId);
  // A bitmap of a picture file. Default: 0.
  uint64_t (*bitmapFromFile)(const strBlock& path);
  // Deletes a bitmap. Default: nothing.
  void (*deleteBitmap)(uint64_t bitmap);

  static constexpr auto members() { return std::tuple{&prefsImagingHooks::rawPreviewAvailable, &prefsImagingHooks::picturesDecodable, &prefsImagingHooks::smallIconBitmap, &prefsImagingHooks::bitmapFromFile, &prefsImagingHooks::deleteBitmap}; }
};

// The recent list of the catalog folders.
constexpr uint32_t prefsRecentCatalogFolders = 102;

// Main window frame.
struct prefsFrameHooks {
  // Whether every kind code of a 50-byte display-filter set is known to the
  // display filter. Default: true.
  bool (*filterCheckKinds)(const uint8_t* set);
  // Puts the text at the top of a recent list (102: the catalog folders).
  // Default: nothing.
  void (*recentListAdd)(const strBlock& text, uint32_t list);

  static constexpr auto members() { return std::tuple{&prefsFrameHooks::filterCheckKinds, &prefsFrameHooks::recentListAdd}; }
};

// The checks of the outside programs, by their owners (the document readers,
// ffmpeg's engine, the archive readers, the generator client). Each owner
// registers only its own members: a registration keeps what the others
// registered before it.
struct prefsHelperHooks {
  // Bits of the PDF tools in the folder: 1 the text extractor, 2 the page
  // renderer. Default: pdftotext and pdftoppm in the folder.
  uint32_t (*xpdfToolBits)(const strBlock& folder, bool text, bool render);
  // Whether ffmpeg lies in the folder of prfScnFFmpegPath (recheck: look
  // afresh). Default: ffmpeg in that folder.
  bool (*ffmpegAvailable)(bool recheck);
  // Whether 7-Zip's command-line program lies in the folder. Default: 7zz or
  // 7z in the folder.
  bool (*sevenZipCheckPath)(const strBlock& folder, bool log);
  // Whether the metadata generator is found; *sameBuild (when given) whether
  // it is of this program's build. Default: "Fennick" beside the program or
  // on PATH, of the same build.
  bool (*locateGenerator)(bool* sameBuild);
  // Whether a metadata generator runs now (and so writes its log). Default:
  // false.
  bool (*generatorRunning)();

  static constexpr auto members() { return std::tuple{&prefsHelperHooks::xpdfToolBits, &prefsHelperHooks::ffmpegAvailable, &prefsHelperHooks::sevenZipCheckPath,
                      &prefsHelperHooks::locateGenerator,
                      &prefsHelperHooks::generatorRunning}; }
};

// Export and import.
struct prefsExportHooks {
  // Whether a 54-byte export settings block holds allowed values. Default:
  // true.
  bool (*exportSettingsValid)(const uint8_t* block);

  static constexpr auto members() { return std::tuple{&prefsExportHooks::exportSettingsValid}; }
};

// The preferences store's own configuration files.
struct prefsConfigHooks {
  // Archives the configuration files (the load's upgrade from versions
  // before 7.4.0). Default: optArchiveConfig.
  statusCode (*archiveConfig)(uint32_t flag);

  static constexpr auto members() { return std::tuple{&prefsConfigHooks::archiveConfig}; }
};

const prefsDriveHooks& prefsDrive();
const prefsScanHooks& prefsScan();
const prefsVocabularyHooks& prefsVocabularies();
const prefsFindHooks& prefsFind();
const prefsImagingHooks& prefsImaging();
const prefsFrameHooks& prefsFrame();
const prefsHelperHooks& prefsHelpers();
const prefsExportHooks& prefsExport();
const prefsConfigHooks& prefsConfig();

// Registers a table; null entries keep their defaults, nullptr restores all.
void setPrefsDriveHooks(const prefsDriveHooks* t);
void setPrefsScanHooks(const prefsScanHooks* t);
void setPrefsVocabularyHooks(const prefsVocabularyHooks* t);
// Registers the non-null members over those in use (each list registers its own).
void mergePrefsVocabularyHooks(const prefsVocabularyHooks& t);
void setPrefsFindHooks(const prefsFindHooks* t);
void setPrefsImagingHooks(const prefsImagingHooks* t);
void setPrefsFrameHooks(const prefsFrameHooks* t);
// Registers the non-null members over those in use (the display filter and
// the recent lists each register their own).
void mergePrefsFrameHooks(const prefsFrameHooks& t);
void setPrefsHelperHooks(const prefsHelperHooks* t);
void setPrefsExportHooks(const prefsExportHooks* t);
void setPrefsConfigHooks(const prefsConfigHooks* t);

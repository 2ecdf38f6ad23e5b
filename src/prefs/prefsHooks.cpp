// Preferences hooks: the tables of the subsystems above and their defaults.
#include "prefs/prefsHooks.h"

#include <string>

#include "core/stringEngine.h"
#include "platform/process.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "system/utility.h"

namespace {

// An executable of that name in the folder.
bool inFolder(const strBlock& folder, const char* name) {
  std::string f = strToFileName(folder);
  if (f.empty() || f[0] != '/') return false;
  if (f.back() != '/') f += '/';
  return !pf::findProgram(f + name).empty();
}

statusCode defIsNetPath(const strBlock& path) {
  std::u16string_view p = strView(path);
  if (p.empty()) return stFail;
  if (p.size() <= 4) return 22400;
  if (p[0] == u'/' && p[1] == u'/') return 22402;
  return stOk;
}
bool defRawPreviewAvailable() { return false; }
bool defPicturesDecodable() { return true; }
uint64_t defSmallIconBitmap(uint32_t) { return 0; }
uint64_t defBitmapFromFile(const strBlock&) { return 0; }
void defDeleteBitmap(uint64_t) {}
bool defFilterCheckKinds(const uint8_t*) { return true; }
void defRecentListAdd(const strBlock&, uint32_t) {}

uint32_t defXpdfToolBits(const strBlock& folder, bool, bool) {
  return (inFolder(folder, "pdftotext") ? 1u : 0u) | (inFolder(folder, "pdftoppm") ? 2u : 0u);
}
bool defFFmpegAvailable(bool) {
  strBlock folder = optGetString(prfScnFFmpegPath, false);
  bool found = inFolder(folder, "ffmpeg");
  memFreeDA(&folder);
  return found;
}
bool defSevenZipCheckPath(const strBlock& folder, bool) { return inFolder(folder, "7zz") || inFolder(folder, "7z"); }
bool defLocateGenerator(bool* sameBuild) {
  strBlock folder{};
  uProgramPathW(&folder);
  bool found = inFolder(folder, "Fennick") || !pf::findProgram("Fennick").empty();
  memFreeDA(&folder);
  if (sameBuild) *sameBuild = found;
  return found;
}
bool defExportSettingsValid(const uint8_t*) { return true; }
statusCode defArchiveConfig(uint32_t) { return stOk; }

const prefsDriveHooks kDrive{defIsNetPath};
const prefsImagingHooks kImaging{defRawPreviewAvailable, defPicturesDecodable, defSmallIconBitmap,
                                 defBitmapFromFile, defDeleteBitmap};
const prefsFrameHooks kFrame{defFilterCheckKinds, defRecentListAdd};
const prefsHelperHooks kHelpers{defXpdfToolBits, defFFmpegAvailable, defSevenZipCheckPath, defLocateGenerator};
const prefsExportHooks kExport{defExportSettingsValid};
const prefsConfigHooks kConfig{defArchiveConfig};

prefsDriveHooks g_drive = kDrive;
prefsImagingHooks g_imaging = kImaging;
prefsFrameHooks g_frame = kFrame;
prefsHelperHooks g_helpers = kHelpers;
prefsExportHooks g_export = kExport;
prefsConfigHooks g_config = kConfig;

}  // namespace

// Each entry of the given table, or its default.
#define TAKE(target, defaults, m) target.m = t && t->m ? t->m : defaults.m

const prefsDriveHooks& prefsDrive() { return g_drive; }
const prefsImagingHooks& prefsImaging() { return g_imaging; }
const prefsFrameHooks& prefsFrame() { return g_frame; }
const prefsHelperHooks& prefsHelpers() { return g_helpers; }
const prefsExportHooks& prefsExport() { return g_export; }
const prefsConfigHooks& prefsConfig() { return g_config; }

void setPrefsDriveHooks(const prefsDriveHooks* t) { TAKE(g_drive, kDrive, isNetPath); }

void setPrefsImagingHooks(const prefsImagingHooks* t) {
  TAKE(g_imaging, kImaging, rawPreviewAvailable);
  TAKE(g_imaging, kImaging, picturesDecodable);
  TAKE(g_imaging, kImaging, smallIconBitmap);
  TAKE(g_imaging, kImaging, bitmapFromFile);
  TAKE(g_imaging, kImaging, deleteBitmap);
}

void setPrefsFrameHooks(const prefsFrameHooks* t) {
  TAKE(g_frame, kFrame, filterCheckKinds);
  TAKE(g_frame, kFrame, recentListAdd);
}

void setPrefsHelperHooks(const prefsHelperHooks* t) {
  TAKE(g_helpers, kHelpers, xpdfToolBits);
  TAKE(g_helpers, kHelpers, ffmpegAvailable);
  TAKE(g_helpers, kHelpers, sevenZipCheckPath);
  TAKE(g_helpers, kHelpers, locateGenerator);
}

void setPrefsExportHooks(const prefsExportHooks* t) { TAKE(g_export, kExport, exportSettingsValid); }

void setPrefsConfigHooks(const prefsConfigHooks* t) { TAKE(g_config, kConfig, archiveConfig); }

// The generator's options: the part of the main program's settings that
// Fennick's readers need, read once from the same settings store under the
// main program's option ids and value names, and never written back; the
// outside programs the generator may run; its events log file and a custom
// temp folder.
//
// The record is made zero-filled by the first call of any getter, which runs
// the load once; it lives until fnkOptionsRelease. It takes no lock: the
// generator is single-threaded. The host's task set later changes some
// switches through fnkOptSetBool.
//
// Each getter answers its own set of option ids; any other id gives -1,
// false or an empty string. fnkOptionsRegister makes these options what the
// lower layers read through the preferences upcalls: the logging level (46),
// the generator's events log file (47), the custom temp folder of the file
// layer (447), the paths of the outside programs (398, 416, 421) and the
// switch prfLogMultiInstances (a value of its own in the store).
#pragma once
#include <cstdint>
#include <tuple>

#include "core/status.h"
#include "core/stringEngine.h"
#include "prefs/options.h"

// The 23-byte contact-sheet configuration (option 461).
constexpr uint32_t fnkContactSheetSize = optContactSheetSize;
// The settings' switch of the quick JPEG road (regBool): the load turns the
// road off where it is stored 0 (platform/jpegFast.h), on otherwise.
constexpr const char16_t* fnkJpegQuickRoadName = u"prfScnJpegQuickRoad";
// Custom temp folders of this many characters or more are refused.
constexpr uint64_t fnkTempPathLimit = 1900;

struct fnkOptionsRecord {
  ScanSettings scan;  // laid out as the main program's, copied whole by the task defaults
  uint8_t prfScnXFTdisarmLargeFileSupport;  // 483
  uint32_t prfDspImgThumbnailSize;          // 39
  uint32_t prfThumbnailsHqThreshold;        // 388
  uint8_t prfUseQuickTimeOverride;          // 28
  uint32_t option20, option343;             // answered, never loaded
  uint8_t prfPreferXMP, prfDisarmXMP, prfDisarmRAW, prfDisarmFLAC, prfDisarmQT, prfDisarmDS, prfDisarmXFT,
      prfDisarmIFW;  // 7232 to 7239
  uint8_t prfMovieContactSheetCfg[fnkContactSheetSize];  // 461
  uint32_t prfCtShtFrameWaitMs;                          // 460
  uint32_t viewersFound;                                 // 52: 0x200 the converter, 0x100 the viewer
  strBlock converterProgram, viewerProgram;              // 37, 38 (ImageMagick in the viewers' place)
  uint8_t xpdfUsable;                                    // 401 (the PDF tools)
  strBlock prfScnXpdfPath;                               // 398
  uint8_t ffmpegUsable;                                  // 418
  strBlock prfScnFFmpegPath;                             // 416
  uint8_t sevenZipFound;
  strBlock prfSevenZipPath;                              // 421
  uint32_t prfLoggingLevel;                              // 46
  strBlock prfCustomTempPath;                            // 447
  strBlock logFilePath;                                  // 47: the generator's events log file
};

// ---- the getters -------------------------------------------------------------------------

// 20, 23, 39, 46, 52, 60, 61, 78, 343, 345, 388 and 460; -1 for any other id.
int32_t fnkOptGetInt(uint32_t id);
// 7, 8, 22, 28, 29, 59, 71, 77, 387, 395, 396, 397, 399, 400, 401, 409, 414,
// 415, 417, 418, 423, 424, 435, 446, 453, 457, 459, 464, 473, 474, 483 and
// 7232 to 7239; false for any other id.
bool fnkOptGetBool(uint32_t id);
// A new string the caller frees: 37, 38, 47, 398, 416, 421 and 447; empty
// for any other id.
strBlock fnkOptGetPath(uint32_t id);
// Copies of the ScanSettings block and of the contact-sheet configuration.
ScanSettings fnkOptGetScanSettings();
void fnkOptGetContactSheet(uint8_t out[fnkContactSheetSize]);
// Whether 7-Zip was found.
bool fnkOptSevenZipUsable();

// Sets a switch to the low byte of the value: true for 386, 387, 393 to 397,
// 400, 409, 414, 415, 417, 418, 423, 424, 435, 446, 453, 457, 459, 464, 473,
// 474, 483 and 7233 to 7239; false and nothing changed for any other id.
bool fnkOptSetBool(uint32_t value, uint32_t id);

// ---- the stored values -------------------------------------------------------------------

// The value name of an id the generator reads (with its value kind of the
// registry layer when asked); an empty string and kind 0 for any other id.
strBlock fnkOptionName(uint32_t id, uint32_t* kind = nullptr);
// Reads the stored value of the id into dest (of *size bytes; for texts
// their capacity, for blocks the bytes read come back): the registry layer's
// status (0, stNotFound missing, -1 failure); stInvalid for an id without a name. A
// value that cannot be read leaves dest as it was.
statusCode fnkOptRead(uint32_t id, void* dest, uint32_t* size);
// The stored text of the id (at most 2,047 characters); empty when it
// cannot be read.
strBlock fnkOptReadString(uint32_t id);

// ---- the load ----------------------------------------------------------------------------

// Defaults, the stored values, the outside programs, the log file, the temp
// folder and the contact sheet, and the quick JPEG road's switch: 0, or -1
// without a record.
statusCode fnkOptionsLoad();
// The record (made and loaded on first use).
fnkOptionsRecord* fnkOptions();
// Frees the record; the next getter makes and loads a new one.
void fnkOptionsRelease();
// Registers the generator's preferences upcalls (see above).
void fnkOptionsRegister();

// The presence checks of the outside programs the load asks: the PDF tools
// (pdftotext for content, pdftoppm for thumbnails; the thumbnail answer when
// both are asked) in the folder of 398, and ffmpeg or ffprobe (the ffprobe
// answer when both are asked) in the folder of 416; an empty folder is
// PATH's. The defaults are the document readers' and the media tools' own
// tests of a folder, on the generator's folders, since their other checks
// read the main program's options.
struct fnkToolHooks {
  bool (*xpdfToolsUsable)(bool content, bool thumbnails);
  bool (*ffeAvailable)(bool ffmpeg, bool ffprobe, bool recheck);

  static constexpr auto members() { return std::tuple{&fnkToolHooks::xpdfToolsUsable, &fnkToolHooks::ffeAvailable}; }
};
const fnkToolHooks& fnkTools();
// Registers a table; null members keep their defaults, nullptr restores them.
void setFnkToolHooks(const fnkToolHooks* t);

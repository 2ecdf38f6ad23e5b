// Preferences hooks: the tables of the subsystems above and their defaults.
#include "prefs/prefsHooks.h"

#include <string>
#include <tuple>

#include "core/serviceTable.h"
#include "core/stringEngine.h"
#include "platform/process.h"
#include "prefs/optionIds.h"
#include "prefs/optionsConfig.h"
#include "prefs/options.h"
#include "system/systemInfo.h"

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
  if (p.size() <= 4) return stVolumeRootPath;
  if (p[0] == u'/' && p[1] == u'/') return stSharePath;
  return stOk;
}
statusCode defShellOpenPath(const strBlock&, bool) { return stOk; }
void defNothing() {}
strBlock defNoPath() { return strFromView(std::u16string_view()); }
bool defNoGenerator() { return false; }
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
// An executable of that name beside the program or on PATH.
bool besideOrOnPath(const char* name) {
  strBlock folder{};
  uProgramPathW(&folder);
  bool found = inFolder(folder, name) || !pf::findProgram(name).empty();
  memFreeDA(&folder);
  return found;
}
bool defLocateGenerator(bool* sameBuild) {
  bool found = besideOrOnPath("Fennick");
  if (sameBuild) *sameBuild = found;
  return found;
}
bool defExportSettingsValid(const uint8_t*) { return true; }

constinit serviceTable<prefsDriveHooks> g_drive{{defIsNetPath, defShellOpenPath}};
constinit serviceTable<prefsScanHooks> g_scan{{defNothing}};
constinit serviceTable<prefsVocabularyHooks> g_vocabularies{
    {defNoPath, defNoPath, defNoPath, defNothing, defNothing, defNothing}};
constinit serviceTable<prefsFindHooks> g_find{{defNoPath}};
constinit serviceTable<prefsImagingHooks> g_imaging{
    {defRawPreviewAvailable, defPicturesDecodable, defSmallIconBitmap, defBitmapFromFile, defDeleteBitmap}};
constinit serviceTable<prefsFrameHooks> g_frame{{defFilterCheckKinds, defRecentListAdd}};
constinit serviceTable<prefsHelperHooks> g_helpers{
    {defXpdfToolBits, defFFmpegAvailable, defSevenZipCheckPath, defLocateGenerator,
     defNoGenerator}};
constinit serviceTable<prefsExportHooks> g_export{{defExportSettingsValid}};
constinit serviceTable<prefsConfigHooks> g_config{{optArchiveConfig}};

}  // namespace

const prefsDriveHooks& prefsDrive() { return g_drive.get(); }
const prefsScanHooks& prefsScan() { return g_scan.get(); }
const prefsVocabularyHooks& prefsVocabularies() { return g_vocabularies.get(); }
const prefsFindHooks& prefsFind() { return g_find.get(); }
const prefsImagingHooks& prefsImaging() { return g_imaging.get(); }
const prefsFrameHooks& prefsFrame() { return g_frame.get(); }
const prefsHelperHooks& prefsHelpers() { return g_helpers.get(); }
const prefsExportHooks& prefsExport() { return g_export.get(); }
const prefsConfigHooks& prefsConfig() { return g_config.get(); }

void setPrefsDriveHooks(const prefsDriveHooks* t) { g_drive.set(t); }
void setPrefsScanHooks(const prefsScanHooks* t) { g_scan.set(t); }
void setPrefsVocabularyHooks(const prefsVocabularyHooks* t) { g_vocabularies.set(t); }
void mergePrefsVocabularyHooks(const prefsVocabularyHooks& t) { g_vocabularies.merge(t); }
void setPrefsFindHooks(const prefsFindHooks* t) { g_find.set(t); }
void setPrefsImagingHooks(const prefsImagingHooks* t) { g_imaging.set(t); }
void setPrefsFrameHooks(const prefsFrameHooks* t) { g_frame.set(t); }
void mergePrefsFrameHooks(const prefsFrameHooks& t) { g_frame.merge(t); }
void setPrefsHelperHooks(const prefsHelperHooks* t) {
  if (!t) return g_helpers.set(nullptr);
  // Several owners register their own members: each keeps what the others
  // registered.
  prefsHelperHooks merged = g_helpers.get();
  std::apply([&](auto... m) { ((merged.*m = t->*m ? t->*m : merged.*m), ...); }, prefsHelperHooks::members());
  g_helpers.set(&merged);
}
void setPrefsExportHooks(const prefsExportHooks* t) { g_export.set(t); }
void setPrefsConfigHooks(const prefsConfigHooks* t) { g_config.set(t); }

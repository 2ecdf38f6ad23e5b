// Options helpers: 7-Zip, the image viewers, the world map, the program's data files.
#include "prefs/optionsHelpers.h"

#include <string>

#include "prefs/optionIds.h"
#include "prefs/optionsRegistry.h"
#include "prefs/prefsHooks.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/systemInfo.h"
#include "system/utilityRegistry.h"

#ifndef ORV_DATA_DIR
// Must be a string literal without a trailing slash: optDataFilePath joins it with "/" at compile
// time.
#define ORV_DATA_DIR "/usr/local/share/orvisto"
#endif

namespace {

// What the registry layer's special read gives: a program path, or empty.
std::u16string specialPath(uint32_t id) {
  char buf[regSpecialBuffer] = {0};
  // A failed read and an empty answer look the same to the callers: both give an empty path.
  if (uRegRead(id, strBlock{}, 0, buf, nullptr) != stOk) return {};
  strBlock s = strFromFileName(buf);
  std::u16string p(strView(s));
  memFreeDA(&s);
  return p;
}

bool endsWith(std::u16string_view s, std::u16string_view tail) {
  // The length is compared first; for a shorter text the unsigned subtraction would wrap and
  // substr would throw.
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// One viewer: its bit, program string and slide-show number when its
// program exists. False when the registry layer knows no such viewer.
bool findViewer(optionsRecord* r, uint32_t id, bool slideShow, strBlock* program, uint32_t bit,
                uint32_t slideShowViewer, const char* found) {
  std::u16string command = specialPath(id);
  // Leaves before *program is touched, so an earlier value survives when the viewer is not
  // registered.
  if (command.empty()) return false;
  strBlock c = strFromView(command);
  memFreeDA(program);
  *program = optViewerProgram(c, slideShow);
  memFreeDA(&c);
  // The path must name an existing file; a folder is rejected.
  if (strLength(*program) && feExists(*program) && !feIsFolder(*program)) {
    r->viewersFound |= bit;
    logMsgStr(logDetail, *program, found, 0, 0, 0, LOGSRC, __LINE__);
    // A choice already made is kept. Otherwise the first viewer found wins, so the order of the
    // calls in optFindViewers decides: 512 goes before 256 when both are present.
    if (r->prfSlideShowViewer == 0) r->prfSlideShowViewer = slideShowViewer;
  } else {
    memFreeDA(program);
  }
  return true;
}

}  // namespace

statusCode optFind7Zip(optionsRecord* r, bool log) {
  if (!r) return stOk;
  std::u16string found = specialPath(regIdSevenZip);
  memFreeDA(&r->prfSevenZipPath);
  if (found.empty()) {
    // Nothing registered, so the path stored in the options is tried instead.
    r->prfSevenZipPath = optRegReadString(prfSevenZipPath);
  } else {
    // The option holds a folder, so the program name is cut off: "/usr/bin/7z" becomes "/usr/bin".
    // A name without a slash is kept whole.
    size_t slash = found.rfind(u'/');
    r->prfSevenZipPath = strFromView(slash == std::u16string::npos ? found : found.substr(0, slash));
  }
  const bool usable = prefsHelpers().sevenZipCheckPath(r->prfSevenZipPath, log);
  r->sevenZipUsable = usable;
  // Can switch the option off but not on: a user who disabled it keeps it disabled even when the
  // program is usable.
  r->scan.prfScnUse7zip = r->scan.prfScnUse7zip && usable;
  if (!usable) {
    memFreeDA(&r->prfSevenZipPath);
    r->prfSevenZipPath = strFromView(std::u16string_view());
  }
  return stOk;
}

strBlock optViewerProgram(const strBlock& command, bool slideShow) {
  std::u16string p(strView(command));
  // With slideShow, "/opt/viewer" -slide "%1", quotes included, loses the 4 characters of the
  // placeholder, then the 8 of " -slide ", then the quotes, leaving /opt/viewer. The switch is
  // matched with its trailing space, so it must be removed before the spaces are trimmed.
  if (endsWith(p, u"\"%1\"")) p.resize(p.size() - 4);
  if (endsWith(p, u"%1")) p.resize(p.size() - 2);
  if (slideShow && endsWith(p, u" -slide ")) p.resize(p.size() - 8);
  while (!p.empty() && p.back() == u' ') p.pop_back();
  // A command made up of quotes alone ends up empty.
  size_t first = p.find_first_not_of(u'"');
  p = first == std::u16string::npos ? std::u16string() : p.substr(first);
  while (!p.empty() && p.back() == u'"') p.pop_back();
  return strFromView(p);
}

statusCode optFindViewers(optionsRecord* r) {
  if (!r) return stOk;
  // The result is ignored, so a viewer that is not registered does not stop the search for the
  // next.
  findViewer(r, regIdImageConverter, false, &r->irfanViewCommand, 0x200, 512, "init: IrfanView is available at ");
  findViewer(r, regIdImageViewer, true, &r->xnViewCommand, 0x100, 256, "init: XnView is available at ");
  return stOk;
}

strBlock optDataFilePath(const strBlock& name) {
  strBlock beside{};
  uProgramPathW(&beside);
  strAppend(&beside, name);
  // A file beside the program takes precedence over the installed one. The caller frees the
  // result, which is an empty string when neither exists.
  if (feExists(beside)) return beside;
  memFreeDA(&beside);
  strBlock installed = strFromFileName(ORV_DATA_DIR "/");
  strAppend(&installed, name);
  if (feExists(installed)) return installed;
  memFreeDA(&installed);
  return strFromView(std::u16string_view());
}

uint64_t optMapFile() {
  const prefsImagingHooks& imaging = prefsImaging();
  strBlock own{};
  uProgramPathW(&own);
  strAppendResource(&own, 8668);
  uint64_t map = imaging.bitmapFromFile(own);
  memFreeDA(&own);
  // A handle of 0 means the picture could not be loaded, and the search goes on.
  if (map) return map;
  // The program's own pictures stand in for the design's map resources.
  struct fallback {
    const char16_t* file;
    const char* line;
  };
  static const fallback kFallbacks[] = {
      {u"WorldMapResource.jpg", "no map file found, switching to resource map"},
      {u"WorldMapMinimal.png", "no alternatives found, switching back to minimal default map"},
  };
  // Tried in table order, so the minimal map is used only if the larger picture is missing or
  // fails to load.
  for (const fallback& f : kFallbacks) {
    strBlock name = strFromView(f.file);
    strBlock path = optDataFilePath(name);
    memFreeDA(&name);
    map = strLength(path) ? imaging.bitmapFromFile(path) : 0;
    memFreeDA(&path);
    // Logged before the handle is checked, so the line appears whether or not this picture loaded.
    logMsg(logDetail, f.line, 0, 0, LOGSRC, __LINE__);
    if (map) return map;
  }
  return 0;
}

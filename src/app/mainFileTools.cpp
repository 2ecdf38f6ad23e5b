// The main window's commands that make or change files of the selected
// items: the photo export, the geotags and their removal, the IPTC recoding
// and the audio extraction of the debug menu.
#include <memory>
#include <string>
#include <vector>

#include "app/debugFileCommands.h"
#include "app/mainWindow.h"
#include "catalogmedia/itemGeotags.h"
#include "catalogmedia/itemPositions.h"
#include "core/log.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "findui/map/mapPane.h"
#include "findui/map/model/mapView.h"
#include "scan/driveEngine.h"
#include "system/fileTypeEngine.h"
#include "tools/exiftoolEngine.h"
#include "tools/ffmpegEngine.h"
#include "catalogmedia/geotagWorkers.h"
#include "uiservices/display.h"
#include "uiservices/messageBoxes.h"
#include "uiservices/photoConvert.h"
#include "views/window/windowManager.h"

namespace {

// A touch of the file's time by the option.
constexpr uint8_t byOption = 0xFF;

struct selection {
  std::vector<Token> tokens;
  Token current{};
  DA list{};
  selection() {
    if (wmMainWindow()) wmCurrentToken(&tokens, &current, true, nullptr, nullptr);
    if (tokens.empty() && current.kind) tokens.push_back(current);
    if (!current.kind && !tokens.empty()) current = tokens.front();
    memInitDA(&list, sizeof(Token), tokens.size() + 1, false);
    for (const Token& t : tokens) memAppendDA(&list, &t);
  }
  ~selection() { memFreeDA(&list); }
  selection(const selection&) = delete;
  selection& operator=(const selection&) = delete;
};

uint32_t nameCode(const Token& t) {
  strBlock name = dbTokenText(t, 5, 0, -1);
  uint32_t code = 0;
  if (strLength(name)) ftTypeCodeOfPath(name, &code);
  memFreeDA(&name);
  return code;
}

// Pictures and nothing that plays: the export's "only pictures".
bool onlyPictures(const std::vector<Token>& tokens) {
  bool picture = false;
  for (const Token& t : tokens) {
    const uint32_t code = nameCode(t);
    if (piCnvIsPictureKind(code)) picture = true;
    else if (piCnvIsExportable(code)) return false;
  }
  return picture;
}

strBlock itemPath(const Token& t) {
  Token copy = t;
  statusCode st = stOk;
  strBlock p = drveGtlfp(&copy, true, false, 0, &st, nullptr, false, false);
  if (!strLength(p)) memFreeDA(&p);
  return p;
}

uint8_t exportPhotos() {
  selection s;
  if (s.tokens.empty()) return 1;
  piCnv(&s.list, s.current, tokenParent(s.current), onlyPictures(s.tokens));
  return 1;
}

// Files that have a position already are written over only when the user
// says Yes (22033); without such a file nothing is asked.
bool mayOverwritePositions(const std::vector<Token>& tokens) {
  for (const Token& t : tokens)
    if (gpsTokenHasPosition(t)) return dspAskMsg(22033) == uiAnswerYes;
  return true;
}

// The position of the source: Google Earth's view and the RorOdoved's centre
// their engines fetch themselves; the map pane's pin goes as given
// coordinates. False when the map holds no pin.
bool positionOf(uint32_t source, double* latitude, double* longitude) {
  *latitude = *longitude = 0;
  if (source != xftSourceGiven) return true;
  const uint32_t map = mapPaneViewId();
  return map && mvIsLocationSet(map) && mvGetPosition(map, mvWhichPin, latitude, longitude, nullptr) == stOk;
}

uint8_t geotag(uint32_t source) {
  selection s;
  if (s.tokens.empty()) return 1;
  if (!mayOverwritePositions(s.tokens)) return 1;
  double latitude = 0, longitude = 0;
  if (!positionOf(source, &latitude, &longitude)) return 1;
  const bool single = s.tokens.size() == 1;
  const statusCode st = single ? tagToken(s.current, source, true, longitude, latitude, 0, 0, 0, 0, byOption, true)
                               : tagTokenList(&s.list, source, longitude, latitude, 0, 0, 0, 0);
  if (st == stNoMapPosition || st == stNoEarthView) dspErrCouldNotSaveMsg(uint32_t(st), false, 0, &s.current);
  else if (st != stOk) dspErrCouldNotSaveMsg(22037, false, 0, &s.current);
  else if (single) dspBeep(dspSoundDone);  // a list run reports its own end
  return 1;
}

// Any selection, one row too: exiftool runs on the worker behind its window.
uint8_t removeGpsFromFiles() {
  selection s;
  if (s.tokens.empty()) return 1;
  dspRemoveGeotag(&s.list);
  return 1;
}

// exiftool and ffmpeg run on the debug tools' worker, one command at a time.
uint8_t recodeIptc(bool markOnly) {
  selection s;
  strBlock path = s.current.kind == tokenKindItem ? itemPath(s.current) : strBlock{};
  if (!strLength(path)) {
    memFreeDA(&path);
    dspBeep(dspSoundFailure);
    return 1;
  }
  auto st = std::make_shared<statusCode>(stFail);
  auto file = std::make_shared<std::u16string>(strView(path));
  memFreeDA(&path);
  dbgRunTool(
      [st, file, markOnly] {
        strBlock p = strFromView(*file);
        *st = xftIptcToUtf8(p, 1, markOnly);
        memFreeDA(&p);
      },
      [st, item = s.current] {
        // A file without an IPTC block (a movie) is told so, not failed.
        if (*st == stUnchanged) dspErrCouldNotSaveMsg(uint32_t(*st), false, 0, &item);
        else dspBeep(*st == stOk ? dspSoundDone : dspSoundFailure);
      });
  return 1;
}

uint8_t extractAudio() {
  selection s;
  // The paths are taken here (the medium asked for), the extractions run on
  // the worker; other kinds than items are not counted.
  auto files = std::make_shared<std::vector<std::u16string>>();
  for (const Token& t : s.tokens) {
    if (t.kind != tokenKindItem) continue;
    strBlock path = itemPath(t);
    files->emplace_back(strView(path));
    memFreeDA(&path);
  }
  auto done = std::make_shared<uint64_t>(0);
  const auto report = [files, done] {
    logFmt(logDetail, "Holmvane", 1384, "extracted audio from %lu video files, while %lu failed.",
           static_cast<unsigned long>(*done), static_cast<unsigned long>(files->size() - *done));
    dspBeep(*done ? dspSoundDone : dspSoundFailure);
  };
  if (files->empty()) {
    report();
    return 1;
  }
  dbgRunTool(
      [files, done] {
        for (const std::u16string& f : *files) {
          strBlock path = strFromView(f);
          if (!f.empty() && ftIsVideoExt(path) && ffeExtractAudio(path) == stOk) ++*done;
          memFreeDA(&path);
        }
      },
      report);
  return 1;
}

}  // namespace

uint8_t mainFileToolCommand(uint16_t commandId) {
  switch (commandId) {
    case cmdExportPhotos: return exportPhotos();
    case cmdGeotagEarthView: return geotag(xftSourceEarthView);
    case cmdGeotagMapWindow: return geotag(xftSourceMapWindow);
    case cmdGeotagFromMapInspector: return geotag(xftSourceGiven);
    case cmdRemoveGeotag:
    case cmdRemoveGpsFromFiles: return removeGpsFromFiles();
    case cmdRecodeIptc: return recodeIptc(false);
    case cmdMarkIptcUtf8: return recodeIptc(true);
    case cmdExtractAudio: return extractAudio();
    default: return 0;
  }
}

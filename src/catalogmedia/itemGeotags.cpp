// itemGeotags: geotags and GPS removal of catalogued items, the catalog
// first, then the file.
#include "catalogmedia/itemGeotags.h"

#include "catalogmedia/geotagWorkers.h"
#include "catalogmedia/itemPositions.h"
#include "core/appEvents.h"
#include "core/log.h"
#include "core/serviceTable.h"
#include "core/upcalls.h"
#include "database/dbItemFiles.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "readers/image/gpsInfos.h"
#include "system/debug.h"

namespace {

// The dialog flags of the file look-up of geotags and removals.
constexpr uint16_t geotagDialogFlags = 0x4050;

strBlock noItemFile(const Token&, bool, uint16_t, statusCode* status) {
  if (status) *status = stVolumeNotFound;
  return strBlock{};
}
constinit serviceTable<itemGeotagHooks> g_geotag{{noItemFile}};

void itemChanged(const Token& t) {
  Token copy = t;
  shellUp().postMessage(appEventObjectChanged, &copy, 0);
}

bool dateFlag(uint8_t flag, bool whenByOption) { return flag == xftDateByOption ? whenByOption : flag != 0; }

// The position of the source (xftGeotagPosition), the refusal logged with the line.
statusCode sourcePosition(uint32_t source, const geoPosition& given, geoPosition* out, const char* refusedLine) {
  const statusCode s = xftGeotagPosition(source, given, out);
  if (s != stOk) logMsg(logNormal, refusedLine, s, source, LOGSRC, __LINE__);
  return s;
}

// The file part of an item's geotag or removal: the item's file looked up
// (asking for its medium when allowed) and changed by the write. The write's
// status (logged when it fails), or the look-up's.
template <class Write>
statusCode changeItemFile(const Token& t, bool askForMedia, Write write) {
  statusCode found = stOk;
  strBlock path = itemGeotagUp().itemFile(t, askForMedia, geotagDialogFlags, &found);
  statusCode st = stOk;
  if (!strLength(path)) {
    st = found != stOk ? found : stFileNotFound;
  } else {
    st = write(path);
    // A file that held nothing the write changes stays as it was.
    if (st == stOk) dbItemLocalPath(t, &path, false);
    else if (st != stUnchanged) logMsgStr(logNormal, path, "", 0, stToolNoResult, st, LOGSRC, __LINE__);
  }
  memFreeDA(&path);
  return st;
}

}  // namespace

const itemGeotagHooks& itemGeotagUp() { return g_geotag.get(); }
void setItemGeotagHooks(const itemGeotagHooks* t) { g_geotag.set(t); }

statusCode tagToken(const Token& t, uint32_t source, bool writeFile, double longitude, double latitude,
                    double altitude, uint32_t range, uint16_t heading, uint16_t tilt, uint8_t touch,
                    bool askForMedia) {
  const bool touchFile = dateFlag(touch, !optGetBool(prfPreserveModificationDate));
  geoPosition p{};
  if (const statusCode s = sourcePosition(source, {longitude, latitude, altitude, range, heading, tilt, {}}, &p,
                                          "exiftool: tagToken: obtain coordinate failed!");
      s != stOk)
    return s;
  gpsSetItemPosition(t, p);
  const statusCode st = writeFile ? changeItemFile(t, askForMedia, [&](const strBlock& path) {
    return xftGeotagFile(path, p.longitude, p.latitude, p.altitude, p.range, p.heading, p.tilt, touchFile);
  }) : statusCode{stOk};
  itemChanged(t);
  return st;
}

statusCode tagTokenList(const DA* tokens, uint32_t source, double longitude, double latitude, double altitude,
                        uint32_t range, uint16_t heading, uint16_t tilt) {
  geoPosition p{};
  if (const statusCode s = sourcePosition(source, {longitude, latitude, altitude, range, heading, tilt, {}}, &p,
                                          "exiftool: tagTokenList: obtain coordinate failed!");
      s != stOk)
    return s;
  return dspGeotagTokens(tokens, p) == stOk ? stOk : stFail;
}

statusCode xftRemoveGps(const Token& t, bool writeFile, uint8_t keepDates, bool askForMedia) {
  gpsClearItemPosition(t);
  const statusCode st = writeFile ? changeItemFile(t, askForMedia, [&](const strBlock& path) {
    return xftRemoveGpsFile(path, dateFlag(keepDates, optGetBool(prfPreserveModificationDate)));
  }) : statusCode{stOk};
  itemChanged(t);
  return st;
}

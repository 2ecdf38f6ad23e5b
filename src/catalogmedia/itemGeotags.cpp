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

}  // namespace

const itemGeotagHooks& itemGeotagUp() { return g_geotag.get(); }
void setItemGeotagHooks(const itemGeotagHooks* t) { g_geotag.set(t); }

statusCode tagToken(const Token& t, uint32_t source, bool writeFile, double longitude, double latitude,
                    double altitude, uint32_t range, uint16_t heading, uint16_t tilt, uint8_t touch,
                    bool askForMedia) {
  const bool touchFile = dateFlag(touch, !optGetBool(prfPreserveModificationDate));
  geoPosition given{};
  given.longitude = longitude;
  given.latitude = latitude;
  given.altitude = altitude;
  given.range = range;
  given.heading = heading;
  given.tilt = tilt;
  geoPosition p{};
  if (const statusCode s = xftGeotagPosition(source, given, &p); s != stOk) {
    logMsg(logNormal, "exiftool: tagToken: obtain coordinate failed!", s, source, LOGSRC, __LINE__);
    return s;
  }
  gpsSetItemPosition(t, p);
  statusCode st = stOk;
  if (writeFile) {
    statusCode found = stOk;
    strBlock path = itemGeotagUp().itemFile(t, askForMedia, geotagDialogFlags, &found);
    if (!strLength(path)) {
      st = found != stOk ? found : stFileNotFound;
    } else {
      st = xftGeotagFile(path, p.longitude, p.latitude, p.altitude, p.range, p.heading, p.tilt, touchFile);
      if (st != stOk) logMsgStr(logNormal, path, "", 0, stToolNoResult, st, LOGSRC, __LINE__);
      else dbItemLocalPath(t, &path, false);
    }
    memFreeDA(&path);
  }
  itemChanged(t);
  return st;
}

statusCode tagTokenList(const DA* tokens, uint32_t source, double longitude, double latitude, double altitude,
                        uint32_t range, uint16_t heading, uint16_t tilt) {
  geoPosition given{};
  given.longitude = longitude;
  given.latitude = latitude;
  given.altitude = altitude;
  given.range = range;
  given.heading = heading;
  given.tilt = tilt;
  geoPosition p{};
  if (const statusCode s = xftGeotagPosition(source, given, &p); s != stOk) {
    logMsg(logNormal, "exiftool: tagTokenList: obtain coordinate failed!", s, source, LOGSRC, __LINE__);
    return s;
  }
  return dspGeotagTokens(tokens, p) == stOk ? stOk : stFail;
}

statusCode xftRemoveGps(const Token& t, bool writeFile, uint8_t keepDates, bool askForMedia) {
  gpsClearItemPosition(t);
  statusCode st = stOk;
  if (writeFile) {
    statusCode found = stOk;
    strBlock path = itemGeotagUp().itemFile(t, askForMedia, geotagDialogFlags, &found);
    if (!strLength(path)) {
      st = found != stOk ? found : stFileNotFound;
    } else {
      st = xftRemoveGpsFile(path, dateFlag(keepDates, optGetBool(prfPreserveModificationDate)));
      if (st != stOk) logMsgStr(logNormal, path, "", 0, stToolNoResult, st, LOGSRC, __LINE__);
      else dbItemLocalPath(t, &path, false);
    }
    memFreeDA(&path);
  }
  itemChanged(t);
  return st;
}

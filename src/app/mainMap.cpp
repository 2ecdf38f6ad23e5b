#include "app/mainMap.h"

#include "app/mapCommands.h"
#include "database/tokenEngine.h"
#include "findui/map/geoFind.h"
#include "findui/map/mapPane.h"
#include "findui/map/model/mapView.h"
#include "frame/submenus/submenus.h"
#include "readers/image/gpsInfos.h"
#include "tools/exiftoolEngine.h"
#include "views/panes/paneTokens.h"
#include "views/panes/windowPanes.h"
#include "views/window/windowManager.h"

// The Location submenu offers the geotag of a source that holds a position:
// the map pane's pin, the RorOdoved's centre.
void mainRegisterMap() {
  mapPaneRegister();
  geoRegisterPane();
  amRegisterMapCommands();
  dspSubmenuHooks h{};
  h.mapPaneHasLocation = [] {
    const uint32_t map = mapPaneViewId();
    return map != 0 && mvIsLocationSet(map);
  };
  h.rorOdovedHasLocation = [] { return wmPanePosition(paneRorOdoved, nullptr, nullptr, nullptr) == stOk; };
  mergeDspSubmenuHooks(h);
  // "GeoTag with current RorOdoved location" takes the position it shows.
  xftGeotagHooks g{};
  g.currentPosition = [](geoPosition* out) {
    double latitude = 0, longitude = 0;
    if (wmPanePosition(paneRorOdoved, &latitude, &longitude, nullptr) != stOk) return false;
    *out = geoPosition{};
    out->latitude = latitude;
    out->longitude = longitude;
    return true;
  };
  xftSetGeotagHooks(&g);
}

void amShowInRorOdoved(const Token& t) {
  wmShowPane(paneRorOdoved, true, true);
  geoShowToken(t, true, true);
}

void mainMapFollow() {
  if (!mapPaneViewId()) return;
  Token t{};
  wmCurrentToken(nullptr, &t, true, nullptr, nullptr);
  if (tokenIsValidKind(t)) wmTokenToPane(t, paneMap);
}

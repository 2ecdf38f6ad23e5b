/*
 * Builds the map view's context menu and carries out the commands chosen in it. A right click
 * reaches amMapMenu, which fills in headings, services and greyed items; the choice comes back
 * through amMapCommand, which wraps the view's id in an action target and runs the registered
 * handler. The handlers keep no state of their own: they look the view's record up again by that
 * id and work out the position from it at that moment. amRegisterMapCommands ties both paths
 * together and has to run before the menu or the commands can be used.
 */
#include "app/mapCommands.h"

#include <QMenu>
#include <algorithm>

#include "app/clipboard.h"
#include "app/quickFind.h"
#include "findui/find/findWindows.h"
#include "findui/map/geoFind.h"
#include "findui/map/mapPane.h"
#include "findui/map/mapViewWidget.h"
#include "frame/mainMenu/mainMenuState.h"
#include "frame/submenus/locationMenu.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "readers/image/exifReader.h"
#include "readers/image/gpsEarth.h"
#include "resources/commandIds.h"
#include "search/queryEngine.h"
#include "uiservices/actions.h"
#include "uiservices/display.h"
#include "uiservices/menus.h"
#include "uiservices/qtStrings.h"
#include "views/panes/windowPanes.h"
#include "views/window/windowManager.h"

namespace {

constexpr uint16_t kGeotagBitmap = 165;
constexpr uint32_t kStrPin = 9253, kStrShowLocationIn = 17102;

// The comparison is exact, with no tolerance: 0, 0.0001 already counts as a position.
bool located(double latitude, double longitude) { return latitude != 0 || longitude != 0; }

QString positionText(double latitude, double longitude) {
  strBlock text{};
  exifLatLongText(&text, latitude, longitude, false);
  // The text is copied into the QString before its block is freed.
  QString q = qtText(text);
  memFreeDA(&text);
  return q;
}

// A greyed heading before the command's entry.
void insertHeading(QMenu* menu, uint32_t before, uint32_t command, const QString& text) {
  QAction* a = uMenuInsert(menu, uMenuItemPos(menu, before), command, strFromView(qtView(text), true), true);
  if (a) a->setEnabled(false);
}

// Null when the id has no record, so the handlers that use the record test it first and then end
// quietly, without a beep.
const mapViewRec* viewOf(const actTarget& t) { return mvRecord(t.viewId); }

// Runs the query on the find pane, showing its criteria.
void runQuery(findQuery* q) {
  // Takes the query over: it is freed here after the run, so callers must not touch it again. A
  // null from a failed queryNew may be passed straight in.
  if (!q) return;
  amRunFind(q, nullptr);
  queryFree(q, 1);
}

// The handlers answer 1: the command ends here (a failure beeps).
uint8_t showInEarth(uint32_t, const actTarget& t) {
  const mapViewRec* v = viewOf(t);
  if (!v) return 1;
  geoPosition p = amMapPosition(*v);
  if (gpsSetGoogleEarthView(&p) != stOk) dspBeep(dspSoundFailure);
  return 1;
}

uint8_t useEarthLocation(uint32_t, const actTarget& t) {
  geoPosition view{};
  if (gpsGetGoogleEarthView(&view) != stOk) {
    dspBeep(dspSoundFailure);
    return 1;
  }
  mvCenterOn(t.viewId, view.latitude, view.longitude);
  mvSetLocation(t.viewId, view.latitude, view.longitude, true);
  return 1;
}

uint8_t showInRorOdoved(uint32_t, const actTarget& t) {
  const mapViewRec* v = viewOf(t);
  if (!v) return 1;
  // A copy, so nothing is read through the record once the other pane is brought up.
  const geoPosition p = amMapPosition(*v);
  wmShowPane(paneRorOdoved, true, true);
  geoSetPosition(p.latitude, p.longitude, true);
  return 1;
}

uint8_t findOnMap(uint32_t, const actTarget& t) {
  const mapViewRec* v = viewOf(t);
  if (!v) return 1;
  findQuery* q = queryNew(scopeAll, 0, 0, 0, 0);
  // The visible extent is searched, corner to corner (top left, then bottom right); the pin plays
  // no part here.
  if (q) queryAddGeoRange(q, v->topLatitude, v->leftLongitude, v->bottomLatitude, v->rightLongitude);
  runQuery(q);
  return 1;
}

uint8_t findInVicinity(uint32_t, const actTarget& t) {
  const mapViewRec* v = viewOf(t);
  if (!v) return 1;
  const geoPosition p = amMapPosition(*v);
  findQuery* q = queryNew(scopeAll, 0, 0, 0, 0);
  if (q) queryAddCoordinate(q, p.latitude, p.longitude, amMapVicinityMetres(*v));
  runQuery(q);
  return 1;
}

uint8_t copyLocation(uint32_t, const actTarget& t) {
  if (const mapViewRec* v = viewOf(t)) amCopyGpsPosition(amMapPosition(*v));
  return 1;
}

uint8_t pasteLocation(uint32_t, const actTarget& t) {
  const geoPosition p = amGetClipboardGps();
  // A clipboard without a location arrives here as 0, 0 and must not move the pin.
  if (!located(p.latitude, p.longitude)) {
    dspBeep(dspSoundFailure);
    return 1;
  }
  mvCenterOn(t.viewId, p.latitude, p.longitude);
  mvSetLocation(t.viewId, p.latitude, p.longitude, true);
  return 1;
}

// One handler serves all the web services: the command id itself says which one was chosen, as
// amMapMenu numbers the entries upwards from cmdMapServiceFirst.
uint8_t openService(uint32_t command, const actTarget& t) {
  const mapViewRec* v = viewOf(t);
  if (!v) return 1;
  const geoPosition p = amMapPosition(*v);
  // An index beyond the list, or a template that makes no web address, opens nothing.
  const std::u16string address = dspMapServiceAddress(command, p.latitude, p.longitude);
  if (!address.empty()) dspShellOpen(strFromView(address, true));
  return 1;
}

}  // namespace

geoPosition amMapPosition(const mapViewRec& v) {
  geoPosition p{};
  // Coordinates left in the record of a hidden pin are ignored, and a shown pin at 0, 0 falls
  // through to the centre.
  if (v.pinShown && located(v.pinLatitude, v.pinLongitude)) {
    p.latitude = v.pinLatitude;
    p.longitude = v.pinLongitude;
  } else if (located(v.centreLatitude, v.centreLongitude)) {
    p.latitude = v.centreLatitude;
    p.longitude = v.centreLongitude;
  }
  return p;
}

int64_t amMapVicinityMetres(const mapViewRec& v) {
  // A map of 12 by 8 km gives 8 * 200 = 1600 m, a fifth of its smaller side. At 0.004 km the
  // product 0.8 is cut to 0, which the lower bound raises to 1.
  const double km = std::min(double(v.northSouthKm), double(v.eastWestKm));
  return std::max<int64_t>(1, int64_t(km * 200.0));
}

QMenu* amMapMenu(const mapEventRec& request) {
  QMenu* menu = mvHostMenu(request.viewId);
  if (!menu) return nullptr;
  insertHeading(menu, cmdMapSetPin, cmdMapClickedHeading, positionText(request.mouseLatitude, request.mouseLongitude));
  const mapViewRec* v = mvRecord(request.viewId);
  if (v && v->pinShown && located(request.pinLatitude, request.pinLongitude)) {
    // The blank entry goes in first, and insertHeading then looks the command's place up again.
    // With the command at 5, the blank entry takes 5, the command moves to 6, the heading takes 6
    // and the command ends at 7, so the heading stands between the two.
    const int at = uMenuItemPos(menu, cmdMapCenterOnPin);
    uMenuInsert(menu, at, 0, strBlock{}, false);
    insertHeading(menu, cmdMapCenterOnPin, cmdMapPinHeading,
                  positionText(request.pinLatitude, request.pinLongitude) + u' ' + qtResource(kStrPin));
  }
  dspMenuItemBitmap(menu, cmdShowInMap, false, QPixmap(), dspRorOdovedBitmap);
  dspMenuItemBitmap(menu, cmdCopyGeotag, false, QPixmap(), kGeotagBitmap);
  if (!amClipboardHasGps()) uiMenuGrey(menu, cmdPasteGeotag, true);
  DA services{};
  optGetList(&services, rtMapServices);
  if (const uint64_t n = memCountDA(&services); n) {
    auto* popup = new QMenu(menu);
    // Services beyond the reserved command range get no entry, since their ids would run into
    // other commands. The names are duplicated because the list only borrows them from the option.
    for (uint64_t i = 0; i < n && cmdMapServiceFirst + i <= cmdMapServiceLast; ++i)
      uMenuInsert(popup, -1, uint32_t(cmdMapServiceFirst + i),
                  strDuplicate(static_cast<const gpsService*>(memAtDA(&services, i))->serviceName), true);
    uiMenuInsertSubmenu(menu, cmdShowInEarth, popup, qtResource(kStrShowLocationIn));
  }
  memFreeDA(&services);  // a flat copy: the names stay the option's
  return menu;
}

// The clicked position in the event is not passed on: the handlers use the pin or the centre, even
// for a click elsewhere on the map. A command without a handler in this context is ignored, and a
// handler's own answer is dropped.
uint8_t amMapCommand(uint32_t paneId, uint32_t command, const mapEventRec& event) {
  actTarget t;
  t.context = actContext::mapView;
  t.paneId = paneId;
  t.viewId = event.viewId;
  if (actHandlerOf(command, actContext::mapView)) actRun(command, t);
  return 0;
}

statusCode amCenterMap(double latitude, double longitude) {
  const uint32_t view = mapPaneViewId();
  if (!view) return stFail;
  return mvSetLocation(view, latitude, longitude, true);
}

void amRegisterMapCommands() {
  static bool done = false;
  if (done) return;
  done = true;
  // The second number closes a range of ids sharing one handler, as in the last row; the single
  // commands have 0 there.
  actRegister(actContext::mapView, {{cmdShowInEarth, 0, "map.showInEarth", showInEarth},
                                    {cmdMapUseEarthLocation, 0, "map.useEarthLocation", useEarthLocation},
                                    {cmdShowInMap, 0, "map.showInRorOdoved", showInRorOdoved},
                                    {cmdMapFindOnMap, 0, "map.findOnMap", findOnMap},
                                    {cmdMapFindInVicinity, 0, "map.findInVicinity", findInVicinity},
                                    {cmdCopyGeotag, 0, "map.copyLocation", copyLocation},
                                    {cmdPasteGeotag, 0, "map.pasteLocation", pasteLocation},
                                    {cmdMapServiceFirst, cmdMapServiceLast, "map.webService", openService}});
  mapShellHooks m{};
  m.mapMenu = amMapMenu;
  m.mapCommand = amMapCommand;
  setMapShellHooks(&m);
  // Starts from what findRowUp returns and replaces one member, so the other hooks in it are
  // handed back unchanged.
  findRowHooks f = findRowUp();
  f.showPosition = [](double latitude, double longitude) { amCenterMap(latitude, longitude); };
  setFindRowHooks(&f);
}

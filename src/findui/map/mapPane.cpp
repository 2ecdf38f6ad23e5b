/*
 * Docks one map view as a window manager pane and links it to the shell. mapPaneRegister hands
 * over the functions that make, close and query the view, and g_viewId names the map they last
 * made, 0 when there is none. Menu and command requests from the view arrive at mapPaneHost, which
 * passes them to the hooks in g_shell. The map type is read from the options when the view is made
 * and written back when it is closed.
 */
#include "findui/map/mapPane.h"

#include <QMenu>

#include "core/log.h"
#include "core/serviceTable.h"
#include "findui/map/mapViewWidget.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "readers/image/gpsInfos.h"
#include "views/panes/viewPanes.h"
#include "views/window/windowManager.h"
#include "views/window/wmDispatch.h"

namespace {

QMenu* defaultMenu(const mapEventRec& request) { return mvHostMenu(request.viewId); }
uint8_t defaultCommand(uint32_t paneId, uint32_t command, const mapEventRec&) {
  logMsg(logNormal, "amMapCommand: not handled", paneId, command, LOGSRC, __LINE__);
  return 0;
}
constinit serviceTable<mapShellHooks> g_shell{{defaultMenu, defaultCommand}};

uint32_t g_viewId = 0;

int32_t storedType() {
  const int32_t t = int32_t(optGetInt(prfLastUsedMapInspMapMode));
  // Any stored value other than the tile type opens the world map.
  return t == mapTypeTiles ? mapTypeTiles : mapTypeWorld;
}

QWidget* makeWindow(QWidget* host, const QRect& rect, uint32_t* viewId, uint32_t*) {
  mapViewRec rec;
  rec.mapType = storedType();
  rec.creationRect = rect;
  rec.host = mapPaneHost;
  rec.rightClickSetsPin = false;
  if (mvCreate(&rec, host) != stOk) return nullptr;
  g_viewId = rec.viewId;
  *viewId = rec.viewId;
  mapViewWidget* w = mvWidget(rec.viewId);
  const uint32_t id = rec.viewId;
  // The widget can also die with its parent, without closeView. The id is compared so that an old
  // view's end leaves a newer view's id alone.
  QObject::connect(w, &QObject::destroyed, [id] {
    if (g_viewId == id) g_viewId = 0;
    mvUnregister(id);
  });
  return w;
}

statusCode closeView(const wmWinInfo& r) {
  // Read before mvDestroy: an unknown view answers -1, which the test for t > 0 keeps out of the
  // option.
  if (const int32_t t = mvGetMapType(r.viewId); t > 0) optSetInt(prfLastUsedMapInspMapMode, uint32_t(t));
  if (g_viewId == r.viewId) g_viewId = 0;
  return mvDestroy(r.viewId);
}

statusCode position(uint32_t viewId, double* latitude, double* longitude, double* radius) {
  const int which = mvIsLocationSet(viewId) ? mvWhichPin : mvWhichCentre;
  int32_t metres = 0;
  const statusCode st = mvGetPosition(viewId, which, latitude, longitude, &metres);
  // An extent of 12.7 by 30.2 km gives 2540 metres.
  if (radius) *radius = metres;
  return st;
}

void showOnMap(bool located, double latitude, double longitude) {
  if (!g_viewId) return;
  if (located)
    mvSetLocation(g_viewId, latitude, longitude, true);
  else
    mvClearPin(g_viewId);
}

}  // namespace

const mapShellHooks& mapShellUp() { return g_shell.get(); }
void setMapShellHooks(const mapShellHooks* t) {
  if (t)
    g_shell.merge(*t);
  else
    g_shell.set(nullptr);
}

uint32_t mapPaneViewId() { return g_viewId; }

uint8_t mapPaneHost(uint32_t, uint32_t message, mapEventRec* event) {
  if (!event) return 0;
  if (message == mapHostMenu) {
    event->menu = mapShellUp().mapMenu(*event);
    return event->menu ? 1 : 0;
  }
  if (message == mapHostCommand) {
    // The shell's answer is dropped, so the view counts every command as handled.
    mapShellUp().mapCommand(paneMap, event->command, *event);
    return 1;
  }
  return 0;
}

void mapPaneRegister() {
  static bool done = false;
  if (done) return;
  done = true;
  mvRegisterCommands();
  wmViewPane pane;
  pane.paneId = paneMap;
  pane.viewKind = vkMap;
  pane.make = makeWindow;
  pane.close = closeView;
  pane.position = position;
  pane.tableCommands = true;
  wmRegisterViewPane(pane);
  wmShellHooks h{};
  h.mapShow = showOnMap;
  wmSetShellHooks(&h);
}

// The RorOdoved: the one tool window (window number 24986, object name
// "HolmvaneGeoFindWindow") with which the user picks a position (a place
// name looked up on the geocoder, the selected item, a pin set on its map,
// a stored place) and searches every catalog for the items within a distance
// of it (GeoFind). While a position is shown the name of the nearest place
// is looked up in the background.
//
// The state is one record for the program; the window exists at most once.
// The two look-ups run on workers of their own and post their answers with a
// generation number: an answer whose generation is no longer the current one
// (a newer look-up started, the user typed, the window closed) is dropped.
// User-interface thread only.
#pragma once
#include <QString>
#include <cstdint>

#include "core/status.h"
#include "core/token.h"

class QMenu;
class QWidget;
class geoFindWindow;

constexpr uint32_t geoWindowNumber = 24986;
// The controls, addressed by these numbers (their object names are the numbers).
enum : uint32_t {
  geoCtlDistance = 1214,
  geoCtlUnits = 1215,
  geoCtlPosition = 1216,
  geoCtlPlaceMenu = 1229,
  geoCtlPlaceName = 1230,
  geoCtlLocate = 1231,
  geoCtlSearch = 1232,
  geoCtlZoom = 1233,
  geoCtlMapType = 1270,
};
// The map type box's item data.
enum : int { geoItemWorldMap = 24875, geoItemTiles = 24876 };
// The client y where the map begins, and the smallest window.
constexpr int geoMapTop = 177, geoMinWidth = 487, geoMinHeight = 472;

// Nothing to register on Qt but the map view's class: true.
bool geoRegisterClass();
// Opens the window or raises the open one, then moves to the position given
// (longitude 0 and latitude 0: none) or else to the token's; 24986, the
// window handed out when asked.
uint32_t geoOpen(double longitude, double latitude, const Token* t, QWidget** window);
// Shows (fitted onto its screen) or hides the open window.
void geoShow(bool show);
// Centres on the token's position while the window is shown: -1 when it is
// not, else 0.
statusCode geoShowToken(const Token& t, bool toFront, bool lookUp);
// The position: stored, written as text, pinned on the map; with lookUp the
// place name looked up anew, else the place name box emptied.
void geoSetPosition(double latitude, double longitude, bool lookUp);
// 0 with the position and the distance box in metres; -1 while no position
// was ever set. Any place may be null.
statusCode geoGetPosition(double* longitude, double* latitude, int32_t* metres);
// The window's rectangle into option 53 (unless minimised or maximised) and
// the map's type into option 79.
void geoSavePlacement();
// Saves the placement, clears option 45 when asked, destroys the map and the
// window: 0 when none was open.
statusCode geoClose(bool clearOpen);
// The distance box in whole metres, its number and unit stored (options 30, 31).
uint32_t geoDistanceMeters();
// The metres of a distance text in a unit (0 metres, 1 km, 2 feet, 3 miles):
// an unsigned decimal number, 0 for anything else or another unit.
uint32_t geoMetresOf(const QString& number, int unit);

// ---- what the window's controls do -------------------------------------------------------

// Restarts the place-name look-up of the position (nothing at 0, 0): the box
// shows "..." until the answer; with waitCursor the wait cursor stays on
// until then ("Identify").
void geoRestartLookUp(bool waitCursor);
// The user typed into the place name box: the running look-up is dropped.
void geoAbandonLookUp();
// "Locate": the place name box's text searched on the geocoder on a worker;
// a found position becomes the position (its name looked up), a failure beeps.
void geoLocatePlace();
// "GeoFind": every catalog searched for the items within the distance.
void geoFindAround();
// The place menu (the globe, identify, keep on top, the stored places); the
// caller deletes it. Its commands run in the map views' action context.
QMenu* geoPlaceMenu(QWidget* parent);
uint8_t geoPlaceCommand(uint32_t command);

// The open window, or null.
geoFindWindow* geoWindow();
// The view id of the window's map, 0 while closed.
uint32_t geoMapViewId();

// The place menu's commands (map views' context) and the main window's
// command 40042, which opens the RorOdoved at the selected item or hides it;
// once.
void geoRegisterCommands();
// The RorOdoved registered with the window manager as pane 98759 (made by
// its table, its position for wmPanePosition, the tokens the user selects),
// with its commands; once.
void geoRegisterPane();

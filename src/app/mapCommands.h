// The shell's side of the map pane: its context menu (menu 187 with the
// clicked position and the pin as greyed headings, the user's web map
// services and the clipboard's state) and the commands that leave the map
// (the globe, the RorOdoved, the finds by position, copying and pasting a
// location, the web map services), registered in the map views' action
// context; and the map pane centred on a position for the find window.
//
// The position the commands use is the pin when it is set, else the map's
// centre, else none (0, 0): a place on the equator or the prime meridian is
// a position, only 0, 0 is none. User-interface thread only.
#pragma once
#include <cstdint>

#include "core/status.h"
#include "findui/map/model/mapView.h"
#include "readers/image/gpsInfos.h"

class QMenu;

// The position of the view's commands (longitude and latitude; 0, 0 none).
geoPosition amMapPosition(const mapViewRec& v);
// The radius of "Find in this vicinity": the smaller extent in km times 200,
// in whole metres, at least 1.
int64_t amMapVicinityMetres(const mapViewRec& v);

// The menu for the view's request: menu 187 with the headings, the web map
// services before 40034 (with option 50 holding any) and 44001 greyed
// without a location on the clipboard; null when it cannot be made.
QMenu* amMapMenu(const mapEventRec& request);
// A command the view handed over, run in the map views' context: always 0.
uint8_t amMapCommand(uint32_t paneId, uint32_t command, const mapEventRec& event);
// The map pane's pin on the position (and the map moved to it): -1 when the
// pane has no map.
statusCode amCenterMap(double latitude, double longitude);

// The menu and command hooks of the map pane, the commands in the map
// views' context and the find window's position hook; once.
void amRegisterMapCommands();

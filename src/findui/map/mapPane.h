// The map pane (pane 98760, view kind 247870): a map view docked in the main
// window's slot 5, whose map type is kept in option 95. Its right button
// opens menu 187, which the shell fills (the headings, the web map
// services); the view carries out its own commands and hands every other
// one to the shell's map command. The pane's view answers the window
// manager's position (wmPanePosition) with the map's centre, or its pin when
// shown, and a search radius of a fifth of the smaller extent.
#pragma once
#include <cstdint>
#include <tuple>

#include "findui/map/model/mapView.h"

class QMenu;

struct mapShellHooks {
  // The menu for the view's request (amMapMenu): default menu 187 as the
  // view's host menu.
  QMenu* (*mapMenu)(const mapEventRec& request);
  // A command the view handed over (amMapCommand): default logged; 0.
  uint8_t (*mapCommand)(uint32_t paneId, uint32_t command, const mapEventRec& event);

  static constexpr auto members() { return std::tuple{&mapShellHooks::mapMenu, &mapShellHooks::mapCommand}; }
};
const mapShellHooks& mapShellUp();
// Registers members over the table in use; nullptr restores the defaults.
void setMapShellHooks(const mapShellHooks* t);

// Registers the map pane with the window manager (its make, close and
// position) and the window manager's map hook; once.
void mapPaneRegister();
// The view id of the map pane's map, 0 when it has none.
uint32_t mapPaneViewId();
// The host callback of the map pane's view.
uint8_t mapPaneHost(uint32_t viewId, uint32_t message, mapEventRec* event);

// Panes that are windows of a view kind of their own (the find pane, the
// inspector): the one registration such a pane's module makes. The module
// gives how its window is made, docked, stored, closed, shown and moved;
// the registration does what is the same for each: the window in the slot
// host or on its own, its record in the window table, docking into the
// slot host or out of it, the pane's module and the view its record points at.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "core/status.h"
#include "views/window/windowManager.h"

class QRect;
class QWidget;
struct tlvSelection;

struct wmViewPane {
  uint32_t paneId = 0;
  uint32_t viewKind = 0;
  // Makes the window as a child of host at the rectangle, or, host null, as
  // a window of its own: the widget (null when it failed), its view id and
  // the view id of a list of its own (0 none).
  QWidget* (*make)(QWidget* host, const QRect& rect, uint32_t* viewId, uint32_t* listViewId) = nullptr;
  // Docked: becomes a child of host (the slot host) at the rectangle; else a
  // window of its own (host null).
  statusCode (*dock)(const wmWinInfo& record, bool docked, QWidget* host, const QRect& rect) = nullptr;
  // The members of wmPaneModule of the same names, and what the pane's view
  // (the wmView its record points at) does: close, show, move, selection;
  // null: none (showing and moving then act on the window itself).
  void (*saveState)(const wmWinInfo& record, bool own) = nullptr;
  void (*loadLastQuery)(const wmWinInfo& record) = nullptr;
  statusCode (*close)(const wmWinInfo& record) = nullptr;
  statusCode (*show)(const wmWinInfo& record, bool shown) = nullptr;
  statusCode (*move)(const wmWinInfo& record, const QRect& rect) = nullptr;
  statusCode (*selection)(uint32_t viewId, tlvSelection* out) = nullptr;
  // The position a map shows (wmView::positionOf): 0 with its latitude,
  // longitude and a third value of its own; null: none.
  statusCode (*position)(uint32_t viewId, double* latitude, double* longitude, double* third) = nullptr;
  // The record takes the pane table's menu command, dock command and options
  // (the check marks and options follow its showing and docking).
  bool tableCommands = false;
};

// Registers the pane (again: the new one replaces it). False for a pane id
// outside the pane table or a pane without make.
bool wmRegisterViewPane(const wmViewPane& pane);

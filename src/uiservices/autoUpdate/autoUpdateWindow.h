// The Catalog AutoUpdate window (autoUpdateDialog.h): at most one, opened from the
// main menu ("&AutoUpdate...", command 40091), from a catalog's command 40118
// (which lists the catalog first) and at start-up when it was open at the end
// of the last run (option 91). It hides and shows with the main window and
// is closed at shutdown, which leaves option 91 as it was so that the window
// comes back. The program's events about catalogs reach it through the
// auto-update list's window hooks (scan/autoUpdateList.h), which
// aupdInstallWindow registers. UI thread, except where said.
#pragma once
#include <cstdint>
#include <vector>

#include "core/status.h"
#include "core/token.h"
#include "views/viewNotice.h"

class autoUpdateDialog;
class QMenu;
class QWidget;

// The id of the window's record in the window-record registry; 0 while no
// window exists.
uint32_t autoUpdateWindowId();
// The window, or null.
autoUpdateDialog* dspAupdWindow();

// Opens the window, or shows the one there is (with refresh its rows made
// anew from the list first). 0; -1 when the window cannot be made.
statusCode dspAupdOpen(bool refresh);
// Shows or hides the window: 0; 22002 without a window.
statusCode dspAupdShow(bool show);
// Stores the window's rectangle (option 92) and its columns (option 442):
// 0; 22002 without a window or list.
statusCode dspAupdSaveRect();
// Stores the rectangle and the columns and lets the list go; with close the
// record is removed and the window closed. Without a window the open one is
// meant. 0; 22002 when there is none; -1 for a window of no record.
statusCode dspAupdClose(QWidget* window, bool close);
// "+", "-", the day boxes and the note enabled exactly when on.
void dspAupdEnableControls(autoUpdateDialog* w, bool on);
// The schedule controls into the selected catalogs.
void dspAupdApplySchedule(autoUpdateDialog* w);
// After a size change: the controls follow through the layouts; the new
// rectangle is stored.
void dspAupdResize(autoUpdateDialog* w);

// The context menu for the selection and the keys held (a new menu the
// caller deletes; its actions carry the command ids as data).
QMenu* dspAupdContextMenu(const std::vector<Token>& selection, uint32_t keys);
// A tools-menu command with the keys held.
void dspAupdToolsCommand(uint32_t command, autoUpdateDialog* w, uint32_t listId, uint32_t keys);
// Registers the tools' and the list menu's commands in the action registry's
// AutoUpdate window context (once; the window's menus do it on first use).
void dspAupdRegisterCommands();

// Selects the catalog's row (after command 40118 listed it).
void dspAupdSelectToken(const Token& t);

// Registers the window's side of the auto-update list's events. Start-up, once.
void aupdInstallWindow();

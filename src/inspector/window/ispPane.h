// The inspector as the window manager's pane 98757 (view kind 247867): its
// creation docked or floating, docking and floating again, its place, its
// showing and hiding, storing its layout, closing, and the paste of the
// clipboard's text into a row's edit. Registered at start-up (ispRegisterPane)
// into the window table's pane module and operations, the app signals of
// the catalog model and the model's hook tables.
#pragma once
#include <QRect>
#include <cstdint>

#include "core/status.h"
#include "inspector/ispRecords.h"

class QWidget;

// The existing window shown, else a new one: docked as a child of the parent
// at the rectangle, or, without a parent, floating at option 54 (a rectangle
// that is no proper one becomes 930, 44, 1270, 404), fitted into the work
// area; editing on, the visible elements read, the current token shown.
QWidget* ispCreate(QWidget* parent, const QRect& rect);
// Closes the inspector: with switchOff option 21 goes off; the layout stored,
// the edits saved, the rows released, the window and the pooled controls
// destroyed. While a save runs the close is tried again every
// ispCloseRetryMs until the save is over.
void ispClose(bool switchOff);
constexpr int ispCloseRetryMs = 50;
// Floats the window (toFloat) or docks it into the parent at the rectangle.
statusCode ispSetDocked(bool toFloat, const QRect& slotRect, QWidget* parent);
// Places the window at the rectangle (floating: fitted into the work area
// first); the rectangle it got.
QRect ispDockPosition(const QRect& rect);
// Shows or hides the window.
statusCode ispShowWindow(bool show);
// Stores the floating rectangle (option 54) and the visible elements (478).
void ispStoreLayout();
// The clipboard's text into the row's edit: converted for the list fields
// when the command is "Paste" (dspCmdEditPaste); with insert at the caret, replacing
// the selection. -1 when the clipboard holds no text.
statusCode ispPasteText(const ispRow& row, uint32_t command, bool insert);

// The registrations at program start (the write-back's hooks among them).
void ispRegisterPane();
// What the write-back asks of the inspector, merged into its table beside
// the other modules' members: the refresh after a write, the content
// position of a field's row that has a widget (22002 without one), and the
// scroll that brings a position to the top (with the flag only when it lies
// out of view).
void ispRegisterWriteBackHooks();

// The custom selection dialog (dialog 215 "Custom Selection..."): a modeless
// dialog owned by the main window that edits the display filter panel's
// custom selection, the last row (12408) of the panel's Kind combo: which
// kinds of items pass (ten kind boxes and "only online items") and which
// attributes they must have (twelve combos). While the selection's refresh
// flag is on, the user's changes go to the panel at once (the filter then
// announces them with app event 32900); otherwise "Close" takes them over.
// "Close" also stores the selection as option 486; the dialog's place is
// option 487. One dialog at a time; opening it again brings it up.
//
// Controls carry their ids as object names. The dialog's own selections
// notify nothing: only the user's clicks and choices act. Alt+click on a
// kind box keeps only that kind, Shift+click ticks every kind.
//
// User-interface thread only.
#pragma once
#include <cstdint>

#include "core/status.h"
#include "frame/match/dspFilterMatch.h"

class QWidget;

enum : uint32_t {
  dspCstDialogId = 215,
  dspCstMenuId = 216,
  dspCstFirstKindBox = 2200,  // 2200 to 2209 the kinds
  dspCstOnlineBox = 2210,
  dspCstFirstCombo = 2240,  // 2240 to 2251 the attributes
  dspCstLastCombo = 2251,
  dspCstShowAll = 1,
  dspCstClose = 2,
  dspCstIconButton = 1256,
  dspCstIcon = 902,
};
constexpr uint32_t dspCstKindBoxes = 10, dspCstCombos = 12;

// Opens the dialog, or brings up the one that is open: 0, or -1 when it
// cannot be made.
statusCode dspCstFilterOpen();
// The open dialog, null while it is closed.
QWidget* dspCstFilterDialog();
// The selection the dialog shows: the flags of the panel's selection, the
// codes of the ticked boxes in id order, the values of the combos in id
// order (0 skipped).
dspCstFilterSet dspCstFilterRead(QWidget* dialog);
// Shows the selection in the dialog: every box cleared, the box of each kind
// code ticked; with reset every combo on its first row first; each
// attribute code selected in its combo (a code no row has leaves the combo).
void dspCstFilterShow(QWidget* dialog, const dspCstFilterSet& set, bool reset);

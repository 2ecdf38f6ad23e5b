// Small popup menus and the widget side of the choice lists.
//
// The column menu lists a token list's columns so that the user can pick the
// column to order by: 64400 + i for column i, 64666 "None" (no order) and
// 40103 "More..." (the preferences at the columns' page). The edit menu is
// the context menu of text fields (menu 175 "RichEditCMenu": Undo, Redo,
// Cut, Copy, Paste, Paste plain text, Delete, Select All), each item greyed
// by the state of the field; dspEditCtlCommand carries a chosen command out.
// Text fields are line edits, text edits, plain text edits and editable
// combo boxes; any other widget is no text field.
//
// The Label, Rating and Rotate popups carry the commands 1100 to 1115,
// 45333 to 45338 and 40129, 40130, 40147 to 40150; the caller shows the
// popup, acts on the command and deletes the popup.
//
// dspFillChoiceCombo puts a choice list (frame/menus/choiceLists.h) into a
// combo box; the size and day fields show a count as a number and a unit.
// UI thread only.
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "frame/menus/choiceLists.h"
#include "resources/commandIds.h"

class QComboBox;
class QLineEdit;
class QMenu;
class QWidget;

enum : uint32_t {
  dspMenuEditControl = 175,  // "RichEditCMenu"
  dspCmdLabelNone = 1100,    // + label 1 to 15
};

// The column menu of the column entries (a DA of columnEntry,
// prefs/optionsColumns.h): one item a column, titles of at most 39
// characters from the string table (8487 to 8491 from the user's text
// entries 1 to 5), the column at check checked; then "None", checked for
// -1, and "More...". A new menu the caller owns; null without a list.
QMenu* dspColumnMenu(const DA* columns, int32_t check, uint32_t unused = 0);

// The edit menu for the field: the given popup, else a new one of menu 175,
// its items greyed by the field's state (dspEditCtlPrepare), shown at the
// cursor; the chosen command, 0 for none. A widget that is no text field
// gives 0 and shows nothing. A popup it made itself is deleted; a given one
// stays the caller's.
uint32_t dspEditCtlMenu(QWidget* edit, QMenu* popup = nullptr);
// Greys the edit items of the menu by the field's state: Undo and Redo by
// what the field can undo and redo; Cut and Delete without a selection or
// in a read-only field; Copy without a selection; Paste and Paste plain text
// by whether the clipboard holds text; Select All keeps its state. False
// for a widget that is no text field.
bool dspEditCtlPrepare(QWidget* edit, QMenu* menu);
// Carries the command out on the field: 1 when the field took it, 0 when it
// did not (read-only, nothing selected, a command it does not know, 44105
// included: the callers paste plain text themselves) or the widget is no
// text field.
int32_t dspEditCtlCommand(QWidget* edit, uint32_t command);
// Registers the edit menu's commands in the action registry's text field
// context, on the target's widget (once).
void dspRegisterEditCommands();
// The edit menu as the field's context menu: the chosen command carried
// out, "Paste plain text" as the clipboard's text without formatting.
void dspInstallEditCtlMenu(QWidget* edit);

// The Label popup: 1100 "n.a.", a separator, 1100 + n with the name of
// label n. With option 405 each label shows its colour swatch from a table
// kept for the program's life, made anew only with refresh.
QMenu* dspLabelMenu(bool refresh);
// The Rating popup: 45333 five empty stars, a separator, 45334 to 45338.
QMenu* dspRatingMenu();
// The Rotate popup: right, left, 180 degrees, flips, reset.
QMenu* dspRotateMenu();

// Puts the list into the combo box (emptied first with empty) and selects
// its selected row; 0, -1 without a combo box.
statusCode dspFillChoiceCombo(QComboBox* combo, const dspChoiceList& list, bool empty = true);
// The drives into the combo box (dspDriveChoices); a drive list that cannot
// be made leaves the combo box as it was. 0, -1 without a combo box.
statusCode dspFillDriveCombo(QComboBox* combo, bool removableOnly, bool driveA, bool preselect);

// The count as number and unit into the number field and the unit field (a
// size-unit or time-unit list); 0.
statusCode dspSetSizeValue(QLineEdit* number, uint64_t bytes, QComboBox* unit);
statusCode dspSetDaysValue(QLineEdit* number, uint64_t days, QComboBox* unit);
// The count of the two fields (dspSizeFromNumber, dspDaysFromNumber).
int64_t dspGetSizeValue(const QLineEdit* number, const QComboBox* unit);
int64_t dspGetDaysValue(const QLineEdit* number, const QComboBox* unit);

// The column and edit menus, the Label, Rating and Rotate popups and the
// widget side of the choice lists.
#include "frame/menus/columnEditMenus.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>
#include <array>
#include <iterator>

#include "core/conversion.h"
#include "frame/iconPictures.h"
#include "frame/menus/menuItems.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/optionsColumns.h"
#include "prefs/optionsLabels.h"
#include "resources/stringTable.h"
#include "uiservices/clipboard.h"
#include "uiservices/controls.h"
#include "uiservices/actions.h"
#include "uiservices/menus.h"
#include "uiservices/qtStrings.h"

namespace {

// String table ids of the menu texts. The last two enclose the five column titles that can come
// from the user's text entries.
enum : uint16_t {
  sNone = 8653,
  sMore = 8906,
  sRotateRight = 9002,
  sRotateLeft = 9003,
  sRotate180 = 9093,
  sFlipHorizontally = 9094,
  sFlipVertically = 9095,
  sResetRotation = 9096,
  sFirstNamedColumn = 8487,
  sLastNamedColumn = 8491,
};
// Counted without the terminating zero, hence the buffer of one more in dspColumnMenu.
constexpr uint32_t kColumnTitleMax = 39;
constexpr uint32_t kLabels = 15;

// Makes a block to be handed straight to append. Nothing here frees it afterwards, unlike the
// label names in dspLabelMenu, which are freed there by hand.
strBlock temp(std::u16string_view s) { return strFromView(s, true); }
strBlock tempResource(uint16_t id) { return temp(resStringText(id)); }

void append(QMenu* m, strBlock text, uint32_t command, bool separatorFirst = false) {
  dspMenuAddItem(m, text, command, dspMenuAppend, false, separatorFirst);
}

// ---- text fields ----

// One of the text fields, seen through what the edit menu needs.
struct textField {
  // At most one of the three pointers is set; fieldOf sees to that.
  QLineEdit* line = nullptr;
  QTextEdit* rich = nullptr;
  QPlainTextEdit* plain = nullptr;

  // Must be checked before the other members are used: they fall through to plain when line and
  // rich are null, and would dereference null on an empty textField.
  explicit operator bool() const { return line || rich || plain; }
  bool readOnly() const { return line ? line->isReadOnly() : rich ? rich->isReadOnly() : plain->isReadOnly(); }
  bool selection() const {
    if (line) return line->hasSelectedText();
    return rich ? rich->textCursor().hasSelection() : plain->textCursor().hasSelection();
  }
  // A line edit answers for itself, while the two multi-line widgets keep their undo history in
  // the document.
  bool canUndo() const {
    if (line) return line->isUndoAvailable();
    return rich ? rich->document()->isUndoAvailable() : plain->document()->isUndoAvailable();
  }
  bool canRedo() const {
    if (line) return line->isRedoAvailable();
    return rich ? rich->document()->isRedoAvailable() : plain->document()->isRedoAvailable();
  }
};

// Finds out which kind of text field the widget is. A combo box that is not editable, any other
// widget and null all give an empty textField. Each failed cast leaves its pointer null, so the
// branches that follow start clean.
textField fieldOf(QWidget* w) {
  textField f;
  if (auto* combo = qobject_cast<QComboBox*>(w)) {
    f.line = combo->isEditable() ? combo->lineEdit() : nullptr;
  } else if ((f.line = qobject_cast<QLineEdit*>(w))) {
  } else if ((f.rich = qobject_cast<QTextEdit*>(w))) {
  } else {
    f.plain = qobject_cast<QPlainTextEdit*>(w);
  }
  return f;
}

bool clipboardHasText() {
  const QMimeData* m = amClipboardData();
  return m && m->hasText();
}

// Removes the selection only; nothing without one.
bool deleteSelection(const textField& f) {
  // The selection check matters for line edits: without a selection QLineEdit::del would remove
  // the character to the right of the cursor.
  if (f.readOnly() || !f.selection()) return false;
  if (f.line) {
    f.line->del();
  } else {
    // textCursor returns a copy, but an edit made through it changes the widget's document, so the
    // cursor need not be set back.
    QTextCursor c = f.rich ? f.rich->textCursor() : f.plain->textCursor();
    c.removeSelectedText();
  }
  return true;
}

// ---- the label swatches ----

// The swatch of each label, kept for the program's life; null until the
// Label menu is first built with its refresh flag.
std::array<QPixmap, kLabels>& swatches() {
  // A local static is made at the first call and not at program start, when there would be no
  // QGuiApplication yet, which a QPixmap needs.
  static std::array<QPixmap, kLabels> table;
  return table;
}

}  // namespace

// Items are numbered by the column's place in the list, not by its title id, so the caller must
// map a command back with the same list. A list without data still gives a menu with "None" and
// "More...". A check value that is neither -1 nor a valid index checks nothing.
QMenu* dspColumnMenu(const DA* columns, int32_t check, uint32_t) {
  if (!columns) return nullptr;
  auto* menu = new QMenu();
  menu->setObjectName(QStringLiteral("columnMenu"));
  const uint64_t n = columns->data ? memCountDA(columns) : 0;
  for (uint64_t i = 0; i < n; ++i) {
    const auto& c = *static_cast<const columnEntry*>(memAtDA(columns, i));
    std::u16string title(resStringText(c.titleId));
    // Title ids 8487 to 8491 map to the user's text entries 1 to 5: 8489 - 8486 = 3.
    if (c.titleId >= sFirstNamedColumn && c.titleId <= sLastNamedColumn) {
      std::array<char16_t, kColumnTitleMax + 1> buf{};
      // The buffer first receives the table's title, cut so that the last of its 40 characters
      // stays zero. It is read back up to the first zero after optCopyTextEntry has had it.
      std::copy_n(title.begin(), std::min<size_t>(title.size(), kColumnTitleMax), buf.begin());
      optCopyTextEntry(uint32_t(c.titleId) - (sFirstNamedColumn - 1), buf.data(), uint32_t(buf.size()));
      title = buf.data();
    }
    // Cuts the titles that did not go through the buffer to the same length.
    title.resize(std::min<size_t>(title.size(), kColumnTitleMax));
    const uint32_t command = dspCmdColumnFirst + uint32_t(i);
    append(menu, temp(title), command);
    if (int64_t(i) == check) uiMenuCheck(menu, command, true);
  }
  append(menu, tempResource(sNone), dspCmdColumnNone, true);
  if (check == -1) uiMenuCheck(menu, dspCmdColumnNone, true);
  append(menu, tempResource(sMore), dspCmdColumnsMore, true);
  return menu;
}

// Only greys and ungreys; the menu may be the caller's own. The paste items depend on the
// clipboard alone, so they stay enabled in a read-only field, where dspEditCtlCommand then returns
// 0.
bool dspEditCtlPrepare(QWidget* edit, QMenu* menu) {
  const textField f = fieldOf(edit);
  if (!f || !menu) return false;
  const bool selection = f.selection(), readOnly = f.readOnly(), paste = clipboardHasText();
  uiMenuGrey(menu, dspCmdEditUndo, !f.canUndo());
  uiMenuGrey(menu, dspCmdEditRedo, !f.canRedo());
  uiMenuGrey(menu, dspCmdEditCut, !selection || readOnly);
  uiMenuGrey(menu, dspCmdEditDelete, !selection || readOnly);
  uiMenuGrey(menu, dspCmdEditCopy, !selection);
  uiMenuGrey(menu, dspCmdEditPaste, !paste);
  uiMenuGrey(menu, dspCmdEditPastePlain, !paste);
  return true;
}

// Only picks a command and does not carry it out; the caller passes the result to
// dspEditCtlCommand. The field is tested first, so that no menu is built for other widgets.
uint32_t dspEditCtlMenu(QWidget* edit, QMenu* popup) {
  if (!fieldOf(edit)) return 0;
  QMenu* menu = popup ? popup : uiBuildPopup(dspMenuEditControl, edit);
  if (!menu) return 0;
  dspEditCtlPrepare(edit, menu);
  const uint32_t command = uiPopupMenu(menu, QCursor::pos());
  // A popup passed in belongs to the caller; only a menu built here is deleted.
  if (menu != popup) delete menu;
  return command;
}

// Checks the field's state again and does not rely on greyed items, since commands also arrive
// through the action registry without a menu. Each case returns 1 only after it has called the
// widget; Select All and Copy work in read-only fields too.
int32_t dspEditCtlCommand(QWidget* edit, uint32_t command) {
  const textField f = fieldOf(edit);
  if (!f) return 0;
  const bool writable = !f.readOnly();
  switch (command) {
    case dspCmdEditSelectAll:
      if (f.line) f.line->selectAll();
      else if (f.rich) f.rich->selectAll();
      else f.plain->selectAll();
      return 1;
    case dspCmdEditUndo:
      if (!writable || !f.canUndo()) return 0;
      if (f.line) f.line->undo();
      else if (f.rich) f.rich->undo();
      else f.plain->undo();
      return 1;
    case dspCmdEditRedo:
      if (!writable || !f.canRedo()) return 0;
      if (f.line) f.line->redo();
      else if (f.rich) f.rich->redo();
      else f.plain->redo();
      return 1;
    case dspCmdEditCopy:
      if (!f.selection()) return 0;
      if (f.line) f.line->copy();
      else if (f.rich) f.rich->copy();
      else f.plain->copy();
      return 1;
    case dspCmdEditCut:
      if (!writable || !f.selection()) return 0;
      if (f.line) f.line->cut();
      else if (f.rich) f.rich->cut();
      else f.plain->cut();
      return 1;
    case dspCmdEditPaste:
      if (!writable || !clipboardHasText()) return 0;
      if (f.line) f.line->paste();
      else if (f.rich) f.rich->paste();
      else f.plain->paste();
      return 1;
    case dspCmdEditDelete:
      return deleteSelection(f) ? 1 : 0;
    default:
      return 0;
  }
}

// The handler finds the field again from edit each time, before the menu and again before a plain
// paste, so it does not depend on the textField found at installation.
void dspInstallEditCtlMenu(QWidget* edit) {
  const textField f = fieldOf(edit);
  if (!f) return;
  // In an editable combo box the inner line edit gets the right click, so policy and signal must
  // be set on it. As it is also the connection's context object, the handler goes when the line
  // edit is destroyed.
  QWidget* target = f.line ? static_cast<QWidget*>(f.line) : edit;
  target->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(target, &QWidget::customContextMenuRequested, target, [edit](const QPoint&) {
    const uint32_t command = dspEditCtlMenu(edit);
    // Also taken when the menu was closed without a choice: command 0 falls to the default case
    // and does nothing.
    if (command != dspCmdEditPastePlain) {
      dspEditCtlCommand(edit, command);
      return;
    }
    // dspEditCtlCommand does not know this command, so the read-only and clipboard checks are
    // repeated here. Only the clipboard's text is inserted, which leaves its formatting behind.
    const textField field = fieldOf(edit);
    if (!field || field.readOnly() || !clipboardHasText()) return;
    const QString text = amClipboardText();
    if (field.line) field.line->insert(text);
    else if (field.rich) field.rich->insertPlainText(text);
    else field.plain->insertPlainText(text);
  });
}

// Command 1100 + n stands for label n, and 1100 itself for no label. Labels without a name still
// get their item, so the numbering has no gaps.
QMenu* dspLabelMenu(bool refresh) {
  auto* menu = new QMenu();
  menu->setObjectName(QStringLiteral("labelMenu"));
  append(menu, tempResource(strIdNotAvailable), dspCmdLabelNone);
  menu->addSeparator()->setEnabled(false);
  const bool coloured = optGetBool(prfUseColoredLabels);
  for (uint32_t n = 1; n <= kLabels; ++n) {
    // The item's text is made from a view into this block, so the block is freed only after the
    // item has been added.
    strBlock name = optGetLabelName(n);
    append(menu, temp(strView(name)), dspCmdLabelNone + n);
    memFreeDA(&name);
    if (!coloured) continue;
    QPixmap& swatch = swatches()[n - 1];
    // Without refresh the stored picture is used even if the label's colour has changed since. A
    // swatch that was never made is null and the item gets no icon.
    if (refresh) swatch = dspLabelBitmap(n);
    if (!swatch.isNull())
      if (QAction* a = uiMenuFind(menu, dspCmdLabelNone + n)) a->setIcon(QIcon(swatch));
  }
  return menu;
}

// The command is the first rating command plus the number of stars. The separator comes before one
// star and sets the empty rating apart.
QMenu* dspRatingMenu() {
  auto* menu = new QMenu();
  menu->setObjectName(QStringLiteral("ratingMenu"));
  for (int16_t n = 0; n <= 5; ++n)
    append(menu, strFromRating(n, true, true), cmdRatingFirst + uint32_t(n), n == 1);
  return menu;
}

QMenu* dspRotateMenu() {
  auto* menu = new QMenu();
  menu->setObjectName(QStringLiteral("rotateMenu"));
  const std::pair<uint32_t, uint16_t> items[] = {{40129, sRotateRight},      {40130, sRotateLeft},
                                                 {40147, sRotate180},        {40148, sFlipHorizontally},
                                                 {40149, sFlipVertically},   {40150, sResetRotation}};
  // Separators go before 40148 and 40150, which gives three groups: rotations, flips and the
  // reset.
  for (const auto& [command, text] : items)
    append(menu, tempResource(text), command, command == 40148 || command == 40150);
  return menu;
}

// Rows are added behind those already there unless the box is emptied first. A row without data
// gets uiNoItemData, which keeps it apart from a row whose data is given.
statusCode dspFillChoiceCombo(QComboBox* combo, const dspChoiceList& list, bool empty) {
  if (!combo) return stFail;
  if (empty) combo->clear();
  const int32_t before = combo->count();
  for (const dspChoiceRow& r : list.rows)
    uCbxInsertItem(combo, strFromView(r.text), r.hasData ? r.data : uiNoItemData, true, true);
  // The list's selection counts from its own first row, so rows kept from before are added: with 3
  // old items and selected 2, index 5 is chosen. A negative selection leaves the box without a
  // current item.
  combo->setCurrentIndex(list.selected >= 0 ? before + list.selected : -1);
  return stOk;
}

// When no drive list can be made the result is still stOk, so a caller cannot tell this case from
// the status.
statusCode dspFillDriveCombo(QComboBox* combo, bool removableOnly, bool driveA, bool preselect) {
  if (!combo) return stFail;
  if (const std::optional<dspChoiceList> drives = dspDriveChoices(removableOnly, driveA, preselect))
    dspFillChoiceCombo(combo, *drives);
  return stOk;
}

namespace {

// Either widget may be null and is then skipped. A unit beyond the end of the box's list clears
// the selection, so that no wrong unit is shown.
statusCode showCount(QLineEdit* number, const dspNumberUnit& v, QComboBox* unit) {
  if (number) number->setText(qtText(std::u16string_view(v.number)));
  if (unit) unit->setCurrentIndex(v.unit < unit->count() ? v.unit : -1);
  return stOk;
}

// A null field reads as empty text. QString holds UTF-16, so its units are copied as they are.
std::u16string fieldText(const QLineEdit* number) {
  const QString t = number ? number->text() : QString();
  return std::u16string(reinterpret_cast<const char16_t*>(t.utf16()), size_t(t.size()));
}

}  // namespace

statusCode dspSetSizeValue(QLineEdit* number, uint64_t bytes, QComboBox* unit) {
  return showCount(number, dspSizeToNumber(bytes), unit);
}

statusCode dspSetDaysValue(QLineEdit* number, uint64_t days, QComboBox* unit) {
  return showCount(number, dspDaysToNumber(days), unit);
}

// Without a unit box, or with nothing selected in it, the unit is -1 and the number counts as
// plain bytes. An empty field gives 0.
int64_t dspGetSizeValue(const QLineEdit* number, const QComboBox* unit) {
  return dspSizeFromNumber(fieldText(number), unit ? unit->currentIndex() : -1);
}

// An empty field gives -1 here and not 0 as for sizes, so callers must handle the two differently.
int64_t dspGetDaysValue(const QLineEdit* number, const QComboBox* unit) {
  return dspDaysFromNumber(fieldText(number), unit ? unit->currentIndex() : -1);
}

namespace {

// Adapter for the action registry: runs the command on the target's widget and reports 1 only if
// the field took it.
uint8_t editCommand(uint32_t command, const actTarget& t) { return dspEditCtlCommand(t.widget, command) == 1 ? 1 : 0; }

// Both entries share one handler, which tells the commands apart by the number it is given.
constexpr actCommand kEditCommands[] = {
    {dspCmdEditUndo, dspCmdEditDelete, "edit.textField", editCommand},
    {dspCmdEditSelectAll, 0, "edit.selectAll", editCommand},
};

}  // namespace

void dspRegisterEditCommands() {
  // The initialiser of a local static runs only once, so later calls do not register the commands
  // again.
  static const bool once = actRegister(actContext::textField, kEditCommands, std::size(kEditCommands));
  (void)once;
}

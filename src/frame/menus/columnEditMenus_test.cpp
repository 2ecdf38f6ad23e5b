// The column and edit menus offscreen, the Label, Rating and Rotate popups,
// and the widget side of the choice lists.
#include "frame/menus/columnEditMenus.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTextEdit>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "core/stringStores.h"
#include "frame/iconPictures.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/optionsColumns.h"
#include "prefs/optionsLabels.h"
#include "qtAnswers.h"
#include "testEnv.h"
#include "uiservices/menus.h"

namespace {

// Checks the menu builders by flattening each finished menu into a list of strings, so one
// comparison covers order, texts, commands, check marks and greying. The tests feed the builders
// through the process-wide options record, which they fill by hand, and through the clipboard.
// Both outlive a single test, so the fixture resets them before each one and points the
// configuration at a fresh directory. Builders hand over a menu that the tests keep in a
// unique_ptr, while arrays from columnsOf() are freed by hand. The edit commands and combo fillers
// are run on real widgets and judged by the widget's contents afterwards.
class ColumnEditMenus : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", testenv::freshDir("config").c_str(), 1);
    optReleaseRecord();
    // The clipboard is shared by the whole application. The greyed Paste items expected in
    // EditMenuFollowsTheFieldsState depend on it being empty at the start.
    QGuiApplication::clipboard()->clear();
  }
  void TearDown() override { optReleaseRecord(); }
};

// The items as "text#command" (a check mark "+", greyed "~"); "-" a separator.
std::vector<std::string> items(QMenu* m) {
  std::vector<std::string> out;
  for (QAction* a : m->actions()) {
    // Separators are actions too, so they are answered before any text or command is read from
    // them.
    if (a->isSeparator()) {
      out.push_back("-");
      continue;
    }
    std::string s = a->text().toStdString() + "#" + std::to_string(uiActionCommand(a));
    if (a->isChecked()) s += "+";
    if (!a->isEnabled()) s += "~";
    out.push_back(s);
  }
  return out;
}

// The caller frees the returned array with memFreeDA.
DA columnsOf(std::initializer_list<uint16_t> titles) {
  DA d{};
  memInitDA(&d, sizeof(columnEntry), 8, false);
  for (uint16_t t : titles) {
    // Fields other than the title stay zero, so the menu texts expected in the tests come from
    // titleId alone.
    columnEntry c{};
    c.titleId = t;
    memAppendDA(&d, &c);
  }
  return d;
}

// A column's command is 64400 plus its position, and the check argument is such a position.
// Position 1 of three columns checks 64401, -1 checks the fixed "None" item 64666, and 3, one past
// the end, checks nothing at all.
TEST_F(ColumnEditMenus, ColumnMenuChecksTheSortColumnOrNone) {
  using list = std::vector<std::string>;
  // Even without columns the separator above the fixed "None" item stays, so the menu begins with
  // "-".
  DA none = columnsOf({});
  std::unique_ptr<QMenu> empty(dspColumnMenu(&none, -1));
  EXPECT_EQ(items(empty.get()), (list{"-", "None#64666+", "-", "More...#40103"}));
  memFreeDA(&none);

  // 8489 "Borrowed" is user-nameable: the options' text entry 3 names it.
  FDA* entries = &optRecord()->textEntries;
  // The record's entries are replaced by an empty array, so the entry set next is the only
  // user-given name.
  memFreeFDA(entries);
  memInitFDA(entries, 1200, false);
  fdaSetString(strFromUtf8("Lent to"), entries, 3, optTextEntryType, -1, 0, true);
  // Title 8653 also reads "None". It is an ordinary column with command 64402, distinct from the
  // fixed item 64666.
  DA columns = columnsOf({8487, 8489, 8653});
  struct row {
    int32_t check;
    list want;
  };
  const row cases[] = {
      {1, {"Status#64400", "Lent to#64401+", "None#64402", "-", "None#64666", "-", "More...#40103"}},
      {-1, {"Status#64400", "Lent to#64401", "None#64402", "-", "None#64666+", "-", "More...#40103"}},
      {3, {"Status#64400", "Lent to#64401", "None#64402", "-", "None#64666", "-", "More...#40103"}},
  };
  for (const row& c : cases) {
    std::unique_ptr<QMenu> m(dspColumnMenu(&columns, c.check));
    EXPECT_EQ(items(m.get()), c.want) << c.check;
  }
  memFreeDA(&columns);
  // A missing column list gives no menu, unlike an empty list, which still gives the fixed items.
  EXPECT_EQ(dspColumnMenu(nullptr, 0), nullptr);
}

TEST_F(ColumnEditMenus, ColumnTitlesAreCutTo39Characters) {
  FDA* entries = &optRecord()->textEntries;
  memFreeFDA(entries);
  memInitFDA(entries, 1200, false);
  // Title 8491 takes text entry 5, as 8489 takes entry 3 in the test above. 60 characters go in
  // and 39 must come out.
  fdaSetString(strFromUtf8(std::string(60, 'k')), entries, 5, optTextEntryType, -1, 0, true);
  DA columns = columnsOf({8491});
  std::unique_ptr<QMenu> m(dspColumnMenu(&columns, 0));
  EXPECT_EQ(m->actions()[0]->text(), QString(39, QLatin1Char('k')));
  memFreeDA(&columns);
}

TEST_F(ColumnEditMenus, EditMenuFollowsTheFieldsState) {
  using list = std::vector<std::string>;
  QLineEdit line(QStringLiteral("hello world"));
  line.setReadOnly(true);
  // "hello" is selected in a read-only field, so Copy is offered while Cut and Delete stay greyed.
  line.setSelection(0, 5);
  std::unique_ptr<QMenu> m(uiBuildPopup(dspMenuEditControl));
  ASSERT_TRUE(m);
  ASSERT_TRUE(dspEditCtlPrepare(&line, m.get()));
  EXPECT_EQ(items(m.get()), (list{"Undo#44100~", "Redo#44101~", "-", "Cut#44102~", "Copy#44103",
                                  "Paste#44104~", "Paste plain text#44105~", "Delete#44106~", "-",
                                  "Select All#40040"}));
  // Paste follows the clipboard, also in a read-only field.
  QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
  dspEditCtlPrepare(&line, m.get());
  EXPECT_TRUE(uiMenuFind(m.get(), dspCmdEditPaste)->isEnabled());
  EXPECT_TRUE(uiMenuFind(m.get(), dspCmdEditPastePlain)->isEnabled());
  // Read-only refuses the edits.
  EXPECT_EQ(dspEditCtlCommand(&line, dspCmdEditPaste), 0);
  EXPECT_EQ(dspEditCtlCommand(&line, dspCmdEditDelete), 0);
  EXPECT_EQ(line.text(), QStringLiteral("hello world"));
  // Copy leaves the field unchanged, so the read-only state does not stop it.
  EXPECT_EQ(dspEditCtlCommand(&line, dspCmdEditCopy), 1);

  // A text edit with an edit to undo and no selection.
  QTextEdit text;
  text.setPlainText(QStringLiteral("abc"));
  // setPlainText resets the undo history, so this insertion is the one step to undo. A new text's
  // cursor stands at the start, which makes the text "xabc".
  text.textCursor().insertText(QStringLiteral("x"));
  // The same menu is prepared again for another widget, so states must be set both ways: Undo,
  // greyed for the line edit, becomes enabled, and Copy, enabled before, becomes greyed because
  // nothing is selected.
  dspEditCtlPrepare(&text, m.get());
  EXPECT_EQ(items(m.get()), (list{"Undo#44100", "Redo#44101~", "-", "Cut#44102~", "Copy#44103~", "Paste#44104",
                                  "Paste plain text#44105", "Delete#44106~", "-", "Select All#40040"}));
  EXPECT_EQ(dspEditCtlCommand(&text, dspCmdEditUndo), 1);
  dspEditCtlPrepare(&text, m.get());
  EXPECT_TRUE(uiMenuFind(m.get(), dspCmdEditRedo)->isEnabled());
  EXPECT_EQ(dspEditCtlCommand(&text, dspCmdEditRedo), 1);
  const QString before = text.toPlainText();
  // Redo has put the "x" back: four characters, not the three of "abc".
  EXPECT_EQ(before.size(), 4);
  // Cut works on the selection, so everything is selected first; the clipboard must then hold
  // exactly what the field held.
  EXPECT_EQ(dspEditCtlCommand(&text, dspCmdEditSelectAll), 1);
  EXPECT_EQ(dspEditCtlCommand(&text, dspCmdEditCut), 1);
  EXPECT_EQ(text.toPlainText(), QString());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), before);

  // No text field: nothing shown, nothing done.
  QLabel label(QStringLiteral("label"));
  // A combo box that is not editable has no line edit, so it counts as no text field, like the
  // label and the null pointer.
  QComboBox fixed;
  for (QWidget* w : {static_cast<QWidget*>(&label), static_cast<QWidget*>(&fixed), static_cast<QWidget*>(nullptr)}) {
    EXPECT_EQ(dspEditCtlMenu(w), 0u);
    EXPECT_FALSE(dspEditCtlPrepare(w, m.get()));
    EXPECT_EQ(dspEditCtlCommand(w, dspCmdEditSelectAll), 0);
  }
}

TEST_F(ColumnEditMenus, DeleteRemovesOnlyTheSelection) {
  QLineEdit line(QStringLiteral("hello world"));
  line.setCursorPosition(0);
  EXPECT_EQ(dspEditCtlCommand(&line, dspCmdEditDelete), 0) << "no selection: not the character after the caret";
  EXPECT_EQ(line.text(), QStringLiteral("hello world"));
  // Six characters from position 5 are " world", which leaves "hello".
  line.setSelection(5, 6);
  EXPECT_EQ(dspEditCtlCommand(&line, dspCmdEditDelete), 1);
  EXPECT_EQ(line.text(), QStringLiteral("hello"));

  QComboBox combo;
  // The command is given the combo box itself and must reach the line edit inside, which exists
  // only while the box is editable.
  combo.setEditable(true);
  combo.setEditText(QStringLiteral("one two"));
  combo.lineEdit()->setSelection(3, 4);
  EXPECT_EQ(dspEditCtlCommand(&combo, dspCmdEditDelete), 1);
  EXPECT_EQ(combo.currentText(), QStringLiteral("one"));

  QTextEdit text;
  text.setPlainText(QStringLiteral("first\nsecond"));
  QTextCursor c = text.textCursor();
  // The text has 12 characters with the line break at position 5. Selecting 5 to 12 takes the
  // break and "second", so no empty second line remains.
  c.setPosition(5);
  c.setPosition(12, QTextCursor::KeepAnchor);
  // textCursor() returned a copy; the selection reaches the widget only when the cursor is set
  // back.
  text.setTextCursor(c);
  EXPECT_EQ(dspEditCtlCommand(&text, dspCmdEditDelete), 1);
  EXPECT_EQ(text.toPlainText(), QStringLiteral("first"));
  // Paste plain text and unknown commands are left to the callers.
  QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
  EXPECT_EQ(dspEditCtlCommand(&text, dspCmdEditPastePlain), 0);
  EXPECT_EQ(dspEditCtlCommand(&text, 12345), 0);
  EXPECT_EQ(text.toPlainText(), QStringLiteral("first"));
  // The deletion left the caret at the end of "first", so the pasted text is appended there.
  EXPECT_EQ(dspEditCtlCommand(&text, dspCmdEditPaste), 1);
  EXPECT_EQ(text.toPlainText(), QStringLiteral("firstclip"));
}

// The swatch table lives as long as the program: this one test sees it
// before and after the first refresh.
TEST_F(ColumnEditMenus, LabelPopupWithSwatchesOnlyAfterARefresh) {
  FDA* labels = &optRecord()->labels;
  memFreeFDA(labels);
  memInitFDA(labels, 1200, false);
  // Label n is stored at entry n - 1 and shown with command 1100 + n: label 15 is entry 14 and
  // command 1115.
  for (uint32_t n = 1; n <= 15; ++n)
    fdaSetString(strFromUtf8("Label " + std::to_string(n)), labels, n - 1, optLabelType, -1, 0, true);
  optSetBool(prfUseColoredLabels, 1);

  auto icons = [](QMenu* m) {
    int n = 0;
    for (QAction* a : m->actions()) n += a->icon().isNull() ? 0 : 1;
    return n;
  };
  std::unique_ptr<QMenu> before(dspLabelMenu(false));
  const std::vector<std::string> got = items(before.get());
  // 17 items: "n.a.", the separator and 15 labels.
  ASSERT_EQ(got.size(), 17u);
  EXPECT_EQ(got[0], "n.a.#1100");
  EXPECT_EQ(got[1], "-");
  // items() writes a separator as a bare "-" without its state, so the greying is checked on the
  // action itself.
  EXPECT_FALSE(before->actions()[1]->isEnabled());
  EXPECT_EQ(got[2], "Label 1#1101");
  EXPECT_EQ(got[16], "Label 15#1115");
  EXPECT_EQ(icons(before.get()), 0) << "no swatch before the first refresh";

  std::unique_ptr<QMenu> refreshed(dspLabelMenu(true));
  EXPECT_EQ(icons(refreshed.get()), 15);
  // Command 1105 is label 5. Comparing the middle pixel with that label's own bitmap shows that
  // the swatches are not shifted by one against the labels.
  const QImage swatch = uiMenuFind(refreshed.get(), 1105)->icon().pixmap(16, 16).toImage();
  EXPECT_EQ(swatch.pixel(8, 8), dspLabelBitmap(5).toImage().pixel(8, 8));
  std::unique_ptr<QMenu> reused(dspLabelMenu(false));
  EXPECT_EQ(icons(reused.get()), 15) << "the stored swatches are reused";
  refreshed->popup(QPoint(20, 20));
  // The popup needs a running event loop to be painted before the screenshot is taken.
  QTest::qWait(100);
  testui::saveScreenshot(refreshed.get(), "labelMenu-swatches");
  refreshed->hide();

  // With the option off no swatch appears, although swatches are stored by now and a refresh is
  // asked for.
  optSetBool(prfUseColoredLabels, 0);
  std::unique_ptr<QMenu> plain(dspLabelMenu(true));
  EXPECT_EQ(icons(plain.get()), 0);
}

TEST_F(ColumnEditMenus, RatingAndRotatePopups) {
  using list = std::vector<std::string>;
  // Command 45333 is no stars, set apart by the separator; n stars are 45333 + n, so five stars
  // are 45338.
  std::unique_ptr<QMenu> rating(dspRatingMenu());
  EXPECT_EQ(items(rating.get()), (list{"☆☆☆☆☆#45333", "-", "★☆☆☆☆#45334", "★★☆☆☆#45335", "★★★☆☆#45336",
                                       "★★★★☆#45337", "★★★★★#45338"}));
  std::unique_ptr<QMenu> rotate(dspRotateMenu());
  EXPECT_EQ(items(rotate.get()),
            (list{"Rotate right (cw)#40129", "Rotate left (ccw)#40130", "Rotate 180°#40147", "-",
                  "Flip horizontally#40148", "Flip vertically#40149", "-", "Reset rotation#40150"}));
}

TEST_F(ColumnEditMenus, TheComboAdapterAndTheCountFields) {
  QComboBox combo;
  combo.addItem(QStringLiteral("own"));
  dspChoiceList l;
  l.rows = {{u"one", 0, false}, {u"-", -1, true}, {u"three", 7, true}};
  l.selected = 2;
  // With false the items already in the box are kept: "own" stays at index 0, the three rows
  // follow at 1 to 3, and the selected row 2 becomes index 3.
  ASSERT_EQ(dspFillChoiceCombo(&combo, l, false), 0);
  ASSERT_EQ(combo.count(), 4);
  EXPECT_EQ(combo.currentIndex(), 3) << "the list's row, after the items kept";
  EXPECT_EQ(combo.itemText(2), QStringLiteral("-")) << "a \"-\" row is an ordinary row";
  EXPECT_EQ(combo.itemData(2).toLongLong(), -1);
  EXPECT_EQ(combo.itemData(3).toLongLong(), 7);
  // The first row is marked as having no value, so its item carries no data; its 0 must not appear
  // as a real value.
  EXPECT_FALSE(combo.itemData(1).isValid());
  // Without the third argument the box is emptied first: 11 items, not 11 added to the 4 there.
  dspFillChoiceCombo(&combo, dspIsoChoices());
  EXPECT_EQ(combo.count(), 11);
  EXPECT_EQ(combo.currentText(), QStringLiteral("50"));
  EXPECT_EQ(dspFillChoiceCombo(nullptr, l), -1);

  QLineEdit number;
  QComboBox unit;
  dspFillChoiceCombo(&unit, dspSizeUnitChoices());
  // 3 << 20 is 3145728 bytes, shown as 3 with the unit MB and read back as the same number.
  dspSetSizeValue(&number, 3u << 20, &unit);
  EXPECT_EQ(number.text(), QStringLiteral("3"));
  EXPECT_EQ(unit.currentText(), QStringLiteral("MB"));
  EXPECT_EQ(dspGetSizeValue(&number, &unit), 3 << 20);
  // 2^32 in the unit at index 4 is refused with -1 instead of giving some other size.
  number.setText(QStringLiteral("4294967296"));
  unit.setCurrentIndex(4);
  EXPECT_EQ(dspGetSizeValue(&number, &unit), -1);

  dspFillChoiceCombo(&unit, dspTimeUnitChoices());
  // 21 days divide evenly into 3 weeks, and reading back gives 3 * 7 = 21.
  dspSetDaysValue(&number, 21, &unit);
  EXPECT_EQ(number.text(), QStringLiteral("3"));
  EXPECT_EQ(unit.currentText(), QStringLiteral("weeks"));
  EXPECT_EQ(dspGetDaysValue(&number, &unit), 21);
  number.clear();
  // An empty field answers -1, so it can be told from an entered 0.
  EXPECT_EQ(dspGetDaysValue(&number, &unit), -1);
}

}  // namespace

/*
 * Runs the text adapters on real widgets. The shared table of list edits is applied to a line edit
 * and a text edit, each case checking the returned value and the text left in the widget. The
 * other tests cover positions across a paragraph break, scrolling after an append, and texts of
 * labels, buttons, titles and combo boxes. The select overloads prepare a selection directly in
 * Qt, so the adapter's reading of it is tested independently.
 */
#include "uiservices/textControls.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>

#include "core/windowTextCases_test.h"
#include "strBlocks.h"
#include "uiservices/qtStrings.h"

namespace {

void select(QLineEdit& e, uint32_t start, uint32_t end) {
  // setSelection takes a start and a length: 3 to 5 becomes start 3, length 2. An empty range only
  // places the cursor.
  if (start == end) e.setCursorPosition(int(start));
  else e.setSelection(int(start), int(end - start));
}

void select(QTextEdit& e, uint32_t start, uint32_t end) {
  QTextCursor c = e.textCursor();
  c.setPosition(int(start));
  // KeepAnchor leaves the anchor at start while the position moves to end, which makes the range a
  // selection.
  c.setPosition(int(end), QTextCursor::KeepAnchor);
  e.setTextCursor(c);
}

TEST(TextControls, ListEditsOnRealLineAndTextEdits) {
  for (const auto& c : wtcases::kListEdits) {
    SCOPED_TRACE(c.what);
    if (c.controls & wtcases::onLineEdit) {
      QLineEdit e;
      e.setText(qtText(c.text));
      select(e, c.selStart, c.selEnd);
      auto w = uiTextControl(&e);
      EXPECT_EQ(strEditWindowList(strFromView(c.item), w.get(), c.command, c.separator, true, c.maxChars), c.result);
      EXPECT_EQ(std::u16string(qtView(e.text())), c.expected) << "QLineEdit";
    }
    if (c.controls & wtcases::onTextEdit) {
      QTextEdit e;
      e.resize(120, 40);
      e.setPlainText(qtText(c.text));
      select(e, c.selStart, c.selEnd);
      auto w = uiTextControl(&e);
      EXPECT_EQ(strEditWindowList(strFromView(c.item), w.get(), c.command, c.separator, true, c.maxChars), c.result);
      EXPECT_EQ(std::u16string(qtView(e.toPlainText())), c.expected) << "QTextEdit";
    }
  }
}

TEST(TextControls, TextEditPositionsCountAParagraphBreakAsOne) {
  QTextEdit e;
  e.setPlainText("first line\nsecond line");
  // "first line" fills positions 0 to 9 and the break is position 10, so the second line runs from
  // 11 to 22.
  select(e, 11, 22);
  auto w = uiTextControl(&e);
  ownedBlock sel(strGetWindowSelection(w.get()));
  EXPECT_EQ(sel.text(), u"second line");
  // Appending scrolls a long text to its end.
  e.resize(200, 60);
  // The edit is shown so that it is laid out at its new size and the scroll bar gets a range.
  e.show();
  QString many;
  for (int i = 0; i < 50; ++i) many += QString("line %1\n").arg(i);
  e.setPlainText(many + "end");
  // Starting from the top, the bar can reach its maximum only through the append.
  e.verticalScrollBar()->setValue(0);
  strEditWindowList(strFromView(u"more"), w.get(), strEditAppend, strSepLF, true, 0);
  // Without this check a text that fits would pass the next one with 0 equal to 0.
  EXPECT_GT(e.verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(e.verticalScrollBar()->value(), e.verticalScrollBar()->maximum());
}

TEST(TextControls, LabelsButtonsCombosAndTitlesCarryMappedCodeUnits) {
  // A file name's undecodable byte maps to U+DC80..U+DCFF and must survive.
  const std::u16string mapped = u"caf\xDCE9.jpg";
  QLabel label;
  QPushButton button;
  QWidget window;
  // The bare QWidget is none of the special types, so it exercises the fallback to the window
  // title.
  for (QWidget* w : {static_cast<QWidget*>(&label), static_cast<QWidget*>(&button), &window}) {
    auto t = uiTextControl(w);
    strSetWindowText(strFromView(mapped), t.get(), true, 0, false);
    ownedBlock back(strGetWindowText(t.get(), false, false));
    EXPECT_EQ(back.text(), mapped);
  }
  EXPECT_EQ(std::u16string(qtView(window.windowTitle())), mapped);
  QComboBox combo;
  combo.addItems({"one", "two"});
  auto t = uiTextControl(&combo);
  strSetWindowText(strFromView(u"TWO"), t.get(), true, 0, false);
  EXPECT_EQ(combo.currentIndex(), 1);
  ownedBlock current(strGetWindowText(t.get(), false, false));
  EXPECT_EQ(current.text(), u"two");
}

}  // namespace

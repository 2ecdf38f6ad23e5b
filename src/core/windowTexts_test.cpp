/*
 * Checks the text routines against a control kept in plain memory. The shared table of list edits
 * runs row by row, comparing status, text and scrolling and checking that the item was freed.
 * Separate tests cover setting, reading and selecting text, where each step builds on the text the
 * step before left, and the height estimate.
 */
#include "core/windowTexts.h"

#include <gtest/gtest.h>

#include "core/memoryEngine.h"
#include "core/windowTextCases_test.h"
#include "strBlocks.h"

namespace {

// A control whose state the tests set and read directly. setText leaves the selection alone, so a
// test must place it again to fit the new text, with selStart not above selEnd.
class fakeControl final : public textControl {
 public:
  std::u16string value;
  uint32_t selStart = 0, selEnd = 0;
  bool scrolled = false;
  std::u16string text() const override { return value; }
  void setText(std::u16string_view t) override { value = t; }
  void selection(uint32_t* s, uint32_t* e) const override { *s = selStart, *e = selEnd; }
  void replaceSelection(std::u16string_view t) override {
    // Equal positions give a length of 0, which makes this an insertion at the caret. Replacing 1
    // to 2 of "new" by "EE" gives "nEEw" with the caret at 3.
    value.replace(selStart, selEnd - selStart, t);
    selStart = selEnd = uint32_t(selStart + t.size());
  }
  void scrollToEnd() override { scrolled = true; }
};

TEST(WindowTexts, ListEditsOnAFakeControl) {
  for (const auto& c : wtcases::kListEdits) {
    if (!(c.controls & wtcases::onFake)) continue;
    SCOPED_TRACE(c.what);
    fakeControl f;
    f.value = c.text;
    f.selStart = c.selStart, f.selEnd = c.selEnd;
    // Created before the item, so that both its allocation and its release fall within the count.
    liveBlocks live;
    strBlock item = strFromView(c.item);
    // The set freeFlag hands the item over; it must not be used after this call.
    EXPECT_EQ(strEditWindowList(item, &f, c.command, c.separator, true, c.maxChars), c.result);
    EXPECT_EQ(f.value, c.expected);
    EXPECT_EQ(f.scrolled, c.scrolls);
    EXPECT_EQ(live.delta(), 0);  // the item was freed
  }
}

TEST(WindowTexts, SetGetAndSelection) {
  fakeControl f;
  f.value = u"old text";
  // The replace-selection flag without a selection replaces the whole text.
  strSetWindowText(strFromView(u"new"), &f, true, 0, true);
  EXPECT_EQ(f.value, u"new");
  f.selStart = 1, f.selEnd = 2;
  strSetWindowText(strFromView(u"EE"), &f, true, 0, true);
  EXPECT_EQ(f.value, u"nEEw");
  strSetWindowText(strBlock{}, &f, false, 0, false);
  EXPECT_EQ(f.value, u"");

  strBlock none = strGetWindowText(&f, false, false);
  EXPECT_EQ(none.data, nullptr);
  strBlock empty = strGetWindowText(&f, false, true);
  EXPECT_NE(empty.data, nullptr);
  EXPECT_EQ(strLength(empty), 0u);
  // Even a string of length 0 owns a block here, unlike the unallocated one above.
  memFreeDA(&empty);

  // A rich edit's positions count a line break as one.
  f.value = u"first\r\nsecond";
  f.selStart = 6, f.selEnd = 12;
  ownedBlock sel(strGetWindowSelection(&f));
  EXPECT_EQ(sel.text(), u"second");
  // Equal positions mean no selection, so the whole text comes back with its CR LF kept.
  f.selStart = f.selEnd = 0;
  ownedBlock whole(strGetWindowSelection(&f));
  EXPECT_EQ(whole.text(), u"first\r\nsecond");
  EXPECT_TRUE(strWindowTextHasLineBreak(&f));

  ownedBlock dest(u"x:");
  EXPECT_EQ(strAppendWindowText(&dest.s, &f), stOk);
  EXPECT_EQ(dest.text(), u"x:first\r\nsecond");
}

// Width 61 holds 61 / 6.1 = 10 characters a line. The text with breaks has 9 characters, yet its
// breaks rule out the short answer and give three lines. With maxChars 5, the 25 letters count as
// one line of 5.
TEST(WindowTexts, TextHeight) {
  struct row {
    const char16_t* text;
    int32_t width;
    uint32_t maxChars;
    int32_t height;
  } rows[] = {
      {u"", 61, 0, 13},
      {u"short", 61, 0, 13},
      {u"abcdefghijklmnopqrstuvwxy", 61, 0, 39},  // 25 characters, 10 a line
      {u"abcdefghijklmnopqrst", 61, 0, 39},       // a line ending at the width wraps
      {u"ab\r\ncd\ref", 61, 0, 39},               // CR LF starts one line
      {u"abcdefghijklmnopqrstuvwxy", 61, 5, 13},
  };
  for (const row& r : rows) {
    ownedBlock s(r.text);
    EXPECT_EQ(strTextHeight(s.s, r.width, r.maxChars), r.height) << strLength(s.s) << " characters";
  }
}

}  // namespace

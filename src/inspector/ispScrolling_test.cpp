/*
 * Checks scrolling, width changes, focus moves and word-list edits without a real window. The
 * fixture resets the shared state, gives it a view 360 high and installs hooks that write what the
 * view would be told into told. Tests then set a content height or build sections, call one
 * routine and compare both the state and the recorded calls. Since told and isp() are shared by
 * all tests, the fixture clears them before each one, and tests that loop over cases clear told
 * again in between.
 */
#include "inspector/ispScrolling.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/windowTexts.h"
#include "inspector/ispLayout.h"
#include "inspector/ispLookups.h"
#include "inspector/ispRowServices.h"
#include "inspector/ispTestRows_test.h"

namespace {

// What the view was told.
struct told {
  // One entry for each moveContent call, so an empty list proves that the content was not moved.
  static inline std::vector<int32_t> tops;  // the content widget's tops
  // -1 is a value setBar cannot send, as it keeps the page at 1 or more and the others at 0 or
  // more; it therefore stands for a bar not told yet.
  static inline int32_t maximum = -1, page = -1, position = -1;
  static inline bool enabled = false;
  static inline std::vector<std::pair<ispHandle, uint8_t>> focus;
  static void clear() {
    tops.clear();
    maximum = page = position = -1;
    enabled = false;
    focus.clear();
  }
};

// The last hook is null on purpose: the word-list test relies on the default text control over the
// pool, whose text it can read back.
const ispScrollHooks kHooks{
    [](int32_t top) { told::tops.push_back(top); },
    [](int32_t maximum, int32_t page, int32_t position, bool enabled) {
      told::maximum = maximum, told::page = page, told::position = position, told::enabled = enabled;
    },
    [](ispHandle h, uint8_t then) { told::focus.push_back({h, then}); }, nullptr};

class Scrolling : public ::testing::Test {
 protected:
  void SetUp() override {
    told::clear();
    ispResetState();
    ispInspector& s = isp();
    // The numbers agree with each other: the rectangle runs from 930 to 1270, 340 wide, and from
    // 44 to 404, 360 high.
    s.windowWidth = 340;
    s.clientWidth = 323;
    s.windowRect = {930, 44, 1270, 404};
    s.windowHeight = s.clientHeight = 360;
    s.shown = Token{tokenKindItem, 1, 2, 3, 0};
    // Both flags are needed for an annotation row to start with its label edit; tests that want a
    // refusal switch editing off themselves.
    s.editing = true;
    s.metadataWritable = true;
    ispSetScrollHooks(&kHooks);
  }
  // Ends the use of kHooks, so that later code in the same process does not write into told.
  void TearDown() override { ispSetScrollHooks(nullptr); }

  // Content of the height, scrolled by the distance.
  static void content(int32_t height, int32_t scrolled = 0) {
    // Sets the two values directly, with no call to the view, so a test can start from a state
    // that scrolling itself would not leave, such as 640 in content of 700.
    isp().contentHeight = height;
    isp().scrollPos = scrolled;
  }
  static const ispControl& ctl(ispHandle h) {
    const ispControl* c = isp().controls.find(h);
    EXPECT_NE(c, nullptr);
    // EXPECT lets the function go on after a failure, and gtest's ASSERT cannot be used in a
    // function that returns a value; the static object gives the reference something to refer to.
    static ispControl none;
    return c ? *c : none;
  }
  static ispRow& row(uint32_t field) {
    ispRow* r = nullptr;
    EXPECT_EQ(ispFindField(field, &r), stOk) << field;
    static ispRow none;
    return r ? *r : none;
  }
  // Three sections: Information with a name edit, a static and a drop-down;
  // IPTC/XMP with a caption, a date and a static; Annotations with two rows.
  static void threeSections() {
    // The rows without a shown kind (the second number 0) are statics, placed between editable
    // ones so that a walk has something to skip.
    auto& secs = isp().sections;
    secs.push_back(ispMakeSection(ispSecInformation, {ispMakeRow(ispKindText, ispKindEdit, ispFieldName, 8193, u"a.jpg"),
                                                      ispMakeRow(ispKindText, 0, 116, 6, u"stored"),
                                                      ispMakeRow(ispKindText, ispKindList, ispFieldColorLabel, 8381, u"")}));
    secs.push_back(ispMakeSection(ispSecIptc, {ispMakeRow(ispKindText, ispKindMultiEdit, 2000, 8366, u"Sea"),
                                               ispMakeRow(ispKindText, ispKindDate, 2117, 8388, u""),
                                               ispMakeRow(ispKindText, 0, 0, 8380, u"stored")}));
    secs.push_back(ispMakeSection(ispSecAnnotations,
                                  {ispMakeRow(ispKindText, ispKindEdit, 63001, 63001, u"Client=Acme"),
                                   ispMakeRow(ispKindText, ispKindEdit, 63002, 63002, u"Job=Boats")}));
    ispLayout();
  }
};

TEST_F(Scrolling, ByDistanceAndCodesWithinTheContent) {
  struct scrollCase {
    const char* name;
    int32_t content, scrolled, distance;
    uint32_t code;
    int32_t want;  // the scrolled distance after
  };
  // Client 360 high; page 340.
  const scrollCase cases[] = {
      {"content that fits", 300, 0, -100, 0, 0},
      {"content that fits, by code", 300, 0, 0, ispScrollBottom, 0},
      {"one line down", 1000, 0, 0, ispScrollLineDown, 20},
      {"one line up", 1000, 100, 0, ispScrollLineUp, 80},
      {"a page down", 1000, 0, 0, ispScrollPageDown, 340},
      {"a page up", 1000, 500, 0, ispScrollPageUp, 160},
      {"past the end", 1000, 600, -200, 0, 640},
      {"past the start", 1000, 30, 0, ispScrollPageUp, 0},
      {"the bottom", 1000, 0, 0, ispScrollBottom, 640},
      {"the top", 1000, 400, 0, ispScrollTop, 0},
      {"the thumb", 1000, 0, 0, ispScrollThumbPosition | (250u << 16), 250},
      {"the thumb tracked past the end", 1000, 0, 0, ispScrollThumbTrack | (900u << 16), 640},
      {"an unknown code", 1000, 100, 0, 8, 100},
      {"a wheel turn towards the user", 1000, 100, -ispScrollLine, 0, 120},
  };
  // The content's top is the negated want: a page up from 500 goes from -500 to -160, and a thumb
  // at 900 is clamped to -640. The page told is the full 360, not the 340 that a page step moves.
  for (const scrollCase& c : cases) {
    SCOPED_TRACE(c.name);
    told::clear();
    content(c.content, c.scrolled);
    ispScroll(c.distance, c.code);
    EXPECT_EQ(isp().scrollPos, c.want);
    // Covers the content that fits and the unknown code; both return before the view is told
    // anything.
    if (c.want == c.scrolled) {
      EXPECT_TRUE(told::tops.empty());
    } else {
      ASSERT_EQ(told::tops.size(), 1u);
      EXPECT_EQ(told::tops[0], -c.want);
      EXPECT_EQ(told::position, c.want);
      EXPECT_EQ(told::maximum, c.content - 360);
      EXPECT_EQ(told::page, 360);
    }
  }
}

TEST_F(Scrolling, ScrollToAndTheBarFollowTheContent) {
  content(1000, 0);
  ispScrollTo(500, true);  // hidden: to the top of the view
  EXPECT_EQ(isp().scrollPos, 500);
  // 600 lies between 500 and 860, the part of the content in view.
  ispScrollTo(600, true);  // in view: nothing
  EXPECT_EQ(isp().scrollPos, 500);
  // The furthest scrolled distance is 1000 - 360 = 640, so 900 cannot reach the top of the view.
  ispScrollTo(900, false);  // as far as the content allows
  EXPECT_EQ(isp().scrollPos, 640);
  // The content got shorter than the scrolled view: pulled back to its end.
  content(700, 640);
  // Lowest offset 360 - 700 = -340, so the content comes down by 300 from 640.
  ispUpdateScrollBar(-1);
  EXPECT_EQ(isp().scrollPos, 340);
  EXPECT_EQ(told::maximum, 340);
  EXPECT_TRUE(told::enabled);
  // Everything fits: back to the start, the bar disabled.
  content(200, 340);
  // Content of 200 fits, but with 340 still scrolled ispScroll must not return early; it goes back
  // to offset 0.
  ispUpdateScrollBar(-1);
  EXPECT_EQ(isp().scrollPos, 0);
  EXPECT_EQ(told::maximum, 0);
  EXPECT_FALSE(told::enabled);
}

TEST_F(Scrolling, GrowingTheWindowWhileScrolledMovesTheContentDown) {
  content(1000, 640);
  // The lowest offset becomes 460 - 1000 = -540, just where the 100 gained pixels bring the
  // content, so the clamp changes nothing.
  ispResized({930, 44, 1270, 504}, 340, 323, 460);  // 100 higher
  EXPECT_EQ(isp().scrollPos, 540);
  EXPECT_EQ(isp().clientHeight, 460);
  EXPECT_EQ(told::tops.back(), -540);
  // 640 more pixels would put the top at 100; the clamp stops it at 0.
  ispResized({930, 44, 1270, 1144}, 340, 323, 1100);  // everything fits
  EXPECT_EQ(isp().scrollPos, 0);
  EXPECT_EQ(told::tops.back(), 0);
  // Not scrolled: a new height moves nothing.
  told::clear();
  // The view shrinks from 1100 to 660 and the content no longer fits, but at scrollPos 0 there is
  // nothing to follow.
  ispResized({930, 44, 1270, 704}, 340, 323, 660);
  EXPECT_TRUE(told::tops.empty());
}

TEST_F(Scrolling, AWidthChangeRePlacesTheControls) {
  threeSections();
  // The height stays 360, so this takes the path that re-places widths and leaves the scrolling
  // alone.
  ispResized({930, 44, 1430, 404}, 500, 483, 360);
  // V 500, C 483: L = 500 × 29 / 100 − 2 = 143; values from L + 12 = 155,
  // edits to C − 13 = 470, statics and pickers to V − 13 = 487; the date
  // picker over 55 % of V − L − 25 = 332, the time picker 7 after it.
  struct place {
    const char* name;
    ispHandle h;
    int32_t left, right;
  };
  const ispInspector& st = isp();
  const ispRow& name = row(ispFieldName);
  const ispRow& stored = row(116);
  const ispRow& date = row(2117);
  std::vector<place> places = {
      {"a label", name.labelWindow, 5, 148},
      {"an edit", name.valueWindow, 155, 470},
      {"a static value", stored.valueWindow, 155, 487},
      {"the date picker", date.valueWindow, 155, 337},
      {"the time picker", date.secondWindow, 344, 487},
      {"the header beside the tool buttons", st.sections[0].headerWindow, 5, 407},
  };
  // The buttons are not in the rows that threeSections lists, so they are found by their kind;
  // each is 22 wide, at a step of 23 times its labelId.
  for (const ispRow& r : st.sections[0].rows)
    if (r.viewKind >= ispKindToolFirst && r.viewKind <= ispKindToolLast)
      places.push_back({"a tool button", r.valueWindow, 402 + 23 * r.labelId, 424 + 23 * r.labelId});
  // Six fixed places and three tool buttons; without this count a section lacking its buttons
  // would pass unnoticed.
  ASSERT_EQ(places.size(), 9u);
  for (const place& p : places) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(ctl(p.h).rect.left, p.left);
    EXPECT_EQ(ctl(p.h).rect.right, p.right);
  }
}

TEST_F(Scrolling, TabWalksTheEditableRowsAroundTheSections) {
  threeSections();
  const ispHandle name = row(ispFieldName).valueWindow, list = row(ispFieldColorLabel).valueWindow;
  const ispHandle caption = row(2000).valueWindow, date = row(2117).valueWindow;
  const ispRow& first = row(63001);
  const ispRow& last = row(63002);
  // The label steps below depend on a real label edit, so the test stops here if the row has none.
  ASSERT_NE(first.labelWindow, 0u);
  ASSERT_EQ(ctl(first.labelWindow).kind, ispCtlLabelEdit);
  struct step {
    const char* name;
    ispHandle from;
    bool backwards;
    ispHandle to;
    uint8_t then;
  };
  const step steps[] = {
      {"an edit to a drop-down, which opens", name, false, list, ispFocusOpenList},
      {"a drop-down to the next section's edit, all selected", list, false, caption, ispFocusSelectAll},
      // Dates are no stop of Tab (they are not edits, lists or combo boxes).
      {"over the date and the static into an annotation row: its label edit", caption, false, first.labelWindow,
       ispFocusSelectAll},
      {"the label edit to its value", first.labelWindow, false, first.valueWindow, ispFocusSelectAll},
      {"the value to the next row's label edit", first.valueWindow, false, last.labelWindow, ispFocusSelectAll},
      {"from the last row to the first section's first", last.valueWindow, false, name, ispFocusSelectAll},
      {"Shift+Tab from the first to the last row", name, true, last.labelWindow, ispFocusSelectAll},
      {"Shift+Tab from the date to the caption", date, true, caption, ispFocusSelectAll},
  };
  // Each step names its own starting control, so no step depends on where the one before it ended.
  for (const step& s : steps) {
    SCOPED_TRACE(s.name);
    told::clear();
    EXPECT_EQ(ispFocusNext(s.from, s.backwards), stOk);
    // Exactly one focus call: the walk ends at the first row that takes the focus.
    ASSERT_EQ(told::focus.size(), 1u);
    EXPECT_EQ(told::focus[0].first, s.to);
    EXPECT_EQ(told::focus[0].second, s.then);
  }
}

TEST_F(Scrolling, TabWithoutAnEditableRowReturnsAtOnce) {
  threeSections();
  const ispHandle name = row(ispFieldName).valueWindow;
  // The look-up of the starting control asks for an editable one, so it fails before any row is
  // walked.
  isp().editing = false;  // the rows keep their controls; none is editable now
  EXPECT_EQ(ispFocusNext(name, false), stNotFound);
  isp().editing = true;
  isp().readOnly = 1;
  EXPECT_EQ(ispFocusNext(name, true), stNotFound);
  EXPECT_TRUE(told::focus.empty());
  // A control of no row (the window itself): nothing.
  EXPECT_EQ(ispFocusNext(0, false), stNotFound);
  // The name is a handle held by value, so it can still be passed after its row is gone.
  isp().sections.clear();
  EXPECT_EQ(ispFocusNext(name, false), stNotFound);
  EXPECT_TRUE(told::focus.empty());
}

TEST_F(Scrolling, FocusFieldTakesOnlyEditsWhileEditing) {
  threeSections();
  // Set after threeSections, so that the height is a known 1000 whatever the layout gave.
  content(1000, 0);
  // The row exists and is editable by its list, but ispFocusField takes text edits alone; an
  // unknown field gives the look-up's status instead.
  EXPECT_EQ(ispFocusField(ispFieldColorLabel), ispNotEditableNow);
  EXPECT_TRUE(told::focus.empty());
  EXPECT_EQ(ispFocusField(4711), stNotFound);
  // An edit out of view comes to the middle of the view.
  ispRow& caption = row(2000);
  isp().controls.move(caption.valueWindow, {100, 800, 300, 820});
  EXPECT_EQ(ispFocusField(2000), stOk);
  ASSERT_EQ(told::focus.size(), 1u);
  EXPECT_EQ(told::focus[0], std::make_pair(caption.valueWindow, uint8_t(ispFocusSelectAll)));
  // The margin above is 170, which gives 630, still inside the limit of 640.
  EXPECT_EQ(isp().scrollPos, 800 - (360 - 20) / 2);
  isp().editing = false;
  told::clear();
  const int32_t at = isp().scrollPos;
  EXPECT_EQ(ispFocusField(2000), ispNotEditableNow);
  EXPECT_TRUE(told::focus.empty());
  // The refusal comes before the row is brought into view, so the scrolled distance stays.
  EXPECT_EQ(isp().scrollPos, at);
}

TEST_F(Scrolling, WordListsOfKeywordsAndPersons) {
  auto& secs = isp().sections;
  secs.push_back(ispMakeSection(ispSecIptc, {ispMakeRow(ispKindText, ispKindTallEdit, 2139, 8952, u"beach\r\nsea"),
                                             ispMakeRow(ispKindText, ispKindMultiEdit, 2135, 9032, u"Ann"),
                                             ispMakeRow(ispKindText, ispKindEdit, 2003, 8370, u"Head")}));
  ispLayout();
  // Looks the row up at each call and reads through the port, the same way pooledText reads its
  // text.
  auto text = [](uint32_t field) { return isp().controls.port().text(row(field).valueWindow); };
  struct listCase {
    uint32_t field, command;
    std::u16string word, want;
  };
  const listCase cases[] = {
      {2139, strEditAppend, u"dawn", u"beach\r\nsea\r\ndawn"},  // q works on lines
      {2139, strEditRemove, u"sea", u"beach\r\ndawn"},          // u as v
      {2135, strEditAppend, u"Bob", u"Ann\r\nBob"},
      {2135, strEditSet, u"Eve", u"Eve"},
  };
  // The cases build on each other: the second removes "sea" from the three lines the first one
  // left, and the fourth replaces what the third made.
  for (const listCase& c : cases) {
    SCOPED_TRACE(std::string(c.word.begin(), c.word.end()));
    EXPECT_EQ(ispEditListField(strFromView(c.word), c.field, c.command, strSepCRLF, true, false), stOk);
    EXPECT_EQ(text(c.field), c.want);
  }
  // Editing off: refused, the text freed all the same (the sanitizer's leak check).
  isp().editing = false;
  EXPECT_EQ(ispEditListField(strFromView(u"gone"), 2139, strEditAppend, strSepCRLF, true, false), ispNotEditableNow);
  isp().editing = true;
  // An unknown field is reported as ispNotEditableNow here, not as stNotFound, because
  // ispEditListField has one refusal for all its checks.
  EXPECT_EQ(ispEditListField(strFromView(u"gone"), 4711, strEditAppend, strSepCRLF, true, false), ispNotEditableNow);
  // Neither refused call has touched the text left by the second case.
  EXPECT_EQ(text(2139), u"beach\r\ndawn");
}

}  // namespace

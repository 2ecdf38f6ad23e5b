/*
 * Builds three sections with known rows, lays them out and checks what folding, unfolding,
 * releasing and shifting do to control rectangles, heights, pool counts and typed text. The tests
 * run on the global inspector state, which the fixture resets first; build fills in the sections,
 * and ispLayout then gives them the controls that are measured. Positions are compared as lists
 * taken before and after a step, and the pool's counters show whether controls were given back and
 * used again.
 */
#include "inspector/ispFolding.h"

#include <gtest/gtest.h>

#include "inspector/ispFakePort_test.h"
#include "inspector/ispLayout.h"
#include "inspector/ispLookups.h"
#include "inspector/ispRowServices.h"
#include "inspector/ispTestRows_test.h"
#include "logCapture.h"

namespace {

// Every control of the shown sections with its rectangle, in order.
std::vector<ispRect> rects(size_t fromSection) {
  std::vector<ispRect> out;
  const ispInspector& s = isp();
  for (size_t i = fromSection; i < s.sections.size(); ++i) {
    const ispSection& sec = s.sections[i];
    // Needs a layout first: a section without a header control would give a null pointer here.
    out.push_back(s.controls.find(sec.headerWindow)->rect);
    for (const ispRow& r : sec.rows)
      for (ispHandle h : {r.labelWindow, r.valueWindow, r.secondWindow})
        if (h) out.push_back(s.controls.find(h)->rect);
  }
  return out;
}

std::vector<ispRect> shifted(std::vector<ispRect> v, int32_t d) {
  for (ispRect& r : v) {
    r.top += d;
    r.bottom += d;
  }
  return v;
}

class Folding : public ::testing::Test {
 protected:
  void SetUp() override {
    ispResetState();
    ispInspector& s = isp();
    s.windowWidth = 340;
    s.clientWidth = 323;
    s.shown = Token{tokenKindItem, 1, 2, 3, 0};
    s.editing = true;
    s.metadataWritable = true;
  }
  // Information, IPTC/XMP with an edit and a date row, Catalog with a note.
  void build() {
    ispInspector& s = isp();
    // A full release empties the section list, so a second build replaces the content instead of
    // adding to it.
    ispReleaseRows(true);
    // The flags come from the inspector's state, not from the sections just released; a fold thus
    // carries over into the next build.
    auto expanded = [&](uint32_t id) { return s.sectionExpanded(id); };
    s.sections.push_back(ispMakeSection(ispSecInformation, {ispMakeRow(ispKindText, 0, 116, 6, u"a")},
                                        expanded(ispSecInformation)));
    s.sections.push_back(ispMakeSection(ispSecIptc,
                                        {ispMakeRow(ispKindText, ispKindEdit, 2000, 8366, u"Sea"),
                                         ispMakeRow(ispKindText, ispKindDate, 2117, 8388, u"", 33747839)},
                                        expanded(ispSecIptc)));
    s.sections.push_back(ispMakeSection(ispSecCatalog,
                                        {ispMakeRow(ispKindText, ispKindMultiEdit, 64238, 6, u"one\r\ntwo"),
                                         ispMakeRow(ispKindFullText, 0, 0, 0, u"wide")},
                                        expanded(ispSecCatalog)));
  }
  // The control must be known to the pool; one given back still is, so its shown flag can be
  // checked.
  const ispControl& ctl(ispHandle h) { return *isp().controls.find(h); }
};

TEST_F(Folding, FoldAndUnfoldTheMiddleSection) {
  build();
  ispLayout();
  ispInspector& s = isp();
  const int32_t total = s.contentHeight;
  const int32_t height = s.sections[1].contentHeight;
  ASSERT_GT(height, 0);
  const std::vector<ispRect> later = rects(2);
  // A copy: the fold sets the handles in the row itself to 0, and the pickers are looked up by
  // them afterwards.
  const ispRow date = s.sections[1].rows[1];
  const uint64_t pooled = s.controls.pooledCount();

  ASSERT_EQ(ispCollapseSection(ispSecIptc), stOk);
  EXPECT_EQ(s.contentHeight, total - height);
  EXPECT_EQ(s.sections[1].contentHeight, 0);
  EXPECT_EQ(rects(2), shifted(later, -height));
  EXPECT_EQ(ctl(s.sections[1].headerWindow).text, u"+IPTC/XMP");
  EXPECT_FALSE(s.sectionExpanded(ispSecIptc));
  EXPECT_TRUE(ispSectionCollapsed(ispSecIptc));
  // Every row control went back, the tool buttons' excepted; no picker is left on screen.
  for (const ispRow& r : s.sections[1].rows) {
    if (r.viewKind >= ispKindToolFirst && r.viewKind <= ispKindToolLast) {
      EXPECT_NE(r.valueWindow, 0u);
      EXPECT_TRUE(ctl(r.valueWindow).shown);
      continue;
    }
    EXPECT_EQ(r.labelWindow | r.valueWindow | r.secondWindow, 0u);
  }
  EXPECT_FALSE(ctl(date.valueWindow).shown);
  EXPECT_FALSE(ctl(date.secondWindow).shown);
  EXPECT_EQ(s.controls.pooledCount(), pooled + 5);  // label and edit, label, date and time pickers

  ASSERT_EQ(ispExpandSection(ispSecIptc), stOk);
  EXPECT_EQ(rects(2), later);  // every later control back in its place
  // The shortened total plus the section's new height; together with the next check this equals
  // the total before the fold.
  EXPECT_EQ(s.contentHeight, total - height + s.sections[1].contentHeight);
  EXPECT_EQ(s.sections[1].contentHeight, height);
  EXPECT_EQ(ctl(s.sections[1].headerWindow).text, u"IPTC/XMP");
  // The rows start at the header's bottom + 4.
  const int32_t headerBottom = ctl(s.sections[1].headerWindow).rect.bottom;
  EXPECT_EQ(s.sections[1].contentTop, headerBottom + 4);
  EXPECT_EQ(ctl(s.sections[1].rows[0].labelWindow).rect.top, headerBottom + 4);
  EXPECT_TRUE(s.sectionExpanded(ispSecIptc));
  // The unfold took as many controls out of the pool as the fold had put in.
  EXPECT_EQ(s.controls.pooledCount(), pooled);
}

TEST_F(Folding, FoldingTheLastMovesNothing) {
  build();
  ispLayout();
  const std::vector<ispRect> before = rects(0);
  const uint64_t moves = isp().controls.movedCount();
  ASSERT_EQ(ispCollapseSection(ispSecCatalog), stOk);
  // With no section after the last, ispShiftSections returns at once and the move counter stands
  // still.
  EXPECT_EQ(isp().controls.movedCount(), moves);
  EXPECT_EQ(ctl(isp().sections[2].headerWindow).text, u"+Catalog");
  // The fold lasts across items: the next content comes up folded.
  build();
  ispLayout();
  EXPECT_FALSE(isp().sections[2].expanded);
  EXPECT_EQ(isp().sections[2].rows[0].valueWindow, 0u);
  EXPECT_EQ(ctl(isp().sections[2].headerWindow).text, u"+Catalog");
  ASSERT_EQ(ispExpandSection(ispSecCatalog), stOk);
  EXPECT_EQ(ctl(isp().sections[2].headerWindow).text, u"Catalog");
  // The full-text row has its control in secondWindow, so that handle is the one tested.
  EXPECT_NE(isp().sections[2].rows[1].secondWindow, 0u);
}

TEST_F(Folding, ErrorsAreLogged) {
  logCapture log;
  // With an empty section list the answer is -1 although the id itself is valid; once content is
  // shown, an absent section gives stNotFound.
  EXPECT_EQ(ispCollapseSection(ispSecIptc), -1);  // nothing shown
  build();
  ispLayout();
  EXPECT_EQ(ispExpandSection(0xFFFFFFFFu), -1);
  EXPECT_EQ(ispCollapseSection(ispSecExif), stNotFound);
  EXPECT_EQ(ispExpandSection(ispSecExif), stNotFound);
  EXPECT_EQ(log.count("ispFolding.cpp"), 4u);
}

TEST_F(Folding, TypedTextOutlivesAFold) {
  ispFakePort port;
  build();
  ispLayout();
  ispInspector& s = isp();
  // Changes what the port reports and nothing in the model, so the text can reach pending only
  // through the port.
  port.type(s.sections[1].rows[0].valueWindow, u"Sea and sky");
  port.type(s.sections[2].rows[0].valueWindow, u"one\r\ntwo\r\nthree");
  ASSERT_EQ(ispCollapseSection(ispSecIptc), stOk);
  ASSERT_TRUE(s.sections[1].rows[0].pending.has_value());
  EXPECT_EQ(s.sections[1].rows[0].pending->text, u"Sea and sky");
  EXPECT_TRUE(s.sections[1].rows[1].pending->hasDate);
  // From here the port answers with the text the model holds, so the check after the unfold proves
  // that the typed text was put back into the control.
  port.typed.clear();  // the widgets went back to the pool
  ispLayout();          // a new layout (the window resized) keeps it too
  ASSERT_TRUE(s.sections[1].rows[0].pending.has_value());
  ASSERT_EQ(ispExpandSection(ispSecIptc), stOk);
  EXPECT_EQ(port.text(s.sections[1].rows[0].valueWindow), u"Sea and sky");
  // Once back in its control the content is no longer pending.
  EXPECT_FALSE(s.sections[1].rows[0].pending.has_value());
  EXPECT_EQ(ispGetRowDate(s.sections[1].rows[1]), 33747839u);
  // A release keeping the rows drops what was typed: the stored value again.
  ispReleaseRows(false);
  ispLayout();
  EXPECT_EQ(port.text(s.sections[1].rows[0].valueWindow), u"Sea");
  EXPECT_EQ(port.text(s.sections[2].rows[0].valueWindow), u"one\r\ntwo");
}

TEST_F(Folding, ReleaseKeepsOrDropsTheRows) {
  build();
  ispLayout();
  ispInspector& s = isp();
  // Taken with everything laid out; after a release the pool must hold that many.
  const uint64_t live = s.controls.liveCount();
  ispReleaseRows(false);
  EXPECT_EQ(s.sections.size(), 3u);
  EXPECT_EQ(s.controls.pooledCount(), live);  // every control, the tool buttons' too
  for (const ispSection& sec : s.sections) {
    EXPECT_EQ(sec.headerWindow, 0u);
    for (const ispRow& r : sec.rows) EXPECT_EQ(r.labelWindow | r.valueWindow | r.secondWindow, 0u);
  }
  EXPECT_EQ(s.labelCounter, 0u);
  EXPECT_EQ(s.sections[1].rows[0].valueText, u"Sea");
  ispLayout();
  ispReleaseRows(true);
  EXPECT_TRUE(s.sections.empty());
  // Equal again after a second layout: it reused the pooled controls and added none.
  EXPECT_EQ(s.controls.pooledCount(), live);
}

TEST_F(Folding, ShiftingSections) {
  build();
  ispLayout();
  const std::vector<ispRect> later = rects(1);
  // Section 0 itself stays; sections 1 and 2 move down 30, and -30 brings them back to the same
  // pixels.
  ispShiftSections(0, 30);
  EXPECT_EQ(rects(1), shifted(later, 30));
  ispShiftSections(0, -30);
  EXPECT_EQ(rects(1), later);
  ispShiftSections(2, 30);  // the last: nothing after it
  EXPECT_EQ(rects(1), later);
}

}  // namespace

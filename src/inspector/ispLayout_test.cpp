/*
 * Checks the layout by building sections by hand in the shared inspector state, running ispLayout
 * and reading the resulting controls back from the pool through the handles in the rows.
 * Rectangles are compared with exact pixels worked out from the fixture's widths, so a change to a
 * height, gap or column shows up in several tests. Between two layouts the tests call
 * ispReleaseRows, with false to keep the sections and with true to start from none. An observer on
 * the pool counts what a view would be told, which lets the last test tell reused controls from
 * new ones.
 */
#include "inspector/ispLayout.h"

#include <gtest/gtest.h>

#include <map>

#include "inspector/ispFolding.h"
#include "inspector/ispLookups.h"
#include "inspector/ispRowServices.h"
#include "inspector/ispTestRows_test.h"
#include "prefs/optionIds.h"
#include "prefs/optionsLabels.h"

namespace {

// Counts what the view hears.
struct recorder : ispControlObserver {
  int makes = 0, reuses = 0, moves = 0, changes = 0, hides = 0, destroys = 0;
  void made(ispHandle, const ispControl&) override { ++makes; }
  void reused(ispHandle, const ispControl&) override { ++reuses; }
  void moved(ispHandle, const ispControl&) override { ++moves; }
  void changed(ispHandle, const ispControl&) override { ++changes; }
  void hidden(ispHandle) override { ++hides; }
  void destroyed(ispHandle) override { ++destroys; }
  // Called between two layouts, so that the counts belong to the next one alone.
  void clear() { makes = reuses = moves = changes = hides = destroys = 0; }
};

// Each test starts from a reset state with V = 340 and C = 323. That puts the label column at L =
// 96, labels at 5 to 101, values at 108 to 327 and edits at 108 to 310, the numbers found in the
// expected rectangles.
class Layout : public ::testing::Test {
 protected:
  recorder seen;
  void SetUp() override {
    ispResetState();
    ispInspector& s = isp();
    s.windowWidth = 340;
    s.clientWidth = 323;
    s.windowRect = {930, 44, 1270, 404};
    s.windowHeight = 360;
    s.shown = Token{tokenKindItem, 1, 2, 3, 0};
    s.controls.setObserver(&seen);
  }
  // The pool was given a pointer to seen, which ends with the fixture, while the inspector state
  // lives on into the next test.
  void TearDown() override { isp().controls.setObserver(nullptr); }

  // An unknown handle fails the test but yields an empty control, so the remaining checks still
  // run instead of reading through a null pointer.
  const ispControl& ctl(ispHandle h) {
    const ispControl* c = isp().controls.find(h);
    EXPECT_NE(c, nullptr);
    static ispControl none;
    return c ? *c : none;
  }
  // The reference points into the vector: adding or erasing sections ends it.
  ispSection& section(size_t i) { return isp().sections[i]; }
};

TEST_F(Layout, ColumnsAndTextHeights) {
  // 340 × 29 = 9860, divided by 100 gives 98 in whole numbers, less 2.
  EXPECT_EQ(ispLabelColumn(340), 96);
  const std::u16string forty(40, u'x'), fortyOne(41, u'x');
  // The arguments of ispMakeRow are the view kind, the edit kind (0 for none), the field id, the
  // label id and the text. Forty and forty-one characters lie on either side of the limit for a
  // long text.
  isp().sections.push_back(ispMakeSection(
      ispSecInformation,
      {ispMakeRow(ispKindText, 0, 116, 6, forty), ispMakeRow(ispKindText, 0, 118, 6, fortyOne),
       ispMakeRow(ispKindText, 0, 0, 0, u"a\nb"), ispMakeRow(ispKindText, 0, 0, 6, u"")}));
  isp().editing = false;
  ispLayout();
  const std::vector<ispRow>& rows = section(0).rows;
  const ispControl& label = ctl(rows[0].labelWindow);
  // The header is at y = 5 and the rows start 22 lower, at 27; one line ends at 40. With the gap
  // of 4 the second row starts at 44.
  EXPECT_EQ(label.rect, (ispRect{5, 27, 101, 40}));
  EXPECT_EQ(label.text, u"Comment");
  EXPECT_EQ(ctl(rows[0].valueWindow).rect, (ispRect{108, 27, 327, 40}));  // 13 pixels: one line
  EXPECT_EQ(ctl(rows[0].valueWindow).styles, ispStyleWordEllipsis | ispStyleNotify | ispStyleNoPrefix);
  // 41 characters are measured for V - L - 25 = 219 pixels: 35 characters a line, two lines.
  EXPECT_EQ(ctl(rows[1].valueWindow).rect, (ispRect{108, 44, 327, 70}));
  EXPECT_EQ(ctl(rows[1].valueWindow).styles, ispStyleNotify | ispStyleNoPrefix);
  EXPECT_EQ(ctl(rows[2].labelWindow).text, u" ");
  EXPECT_EQ(ctl(rows[2].valueWindow).rect.bottom - ctl(rows[2].valueWindow).rect.top, 26);  // an LF counts too
  EXPECT_EQ(rows[3].valueWindow, 0u);  // an empty text is not laid out
  // The view's own metrics replace the estimate.
  isp().textHeight = [](std::u16string_view, int32_t) { return 50; };
  ispLayout();
  EXPECT_EQ(ctl(section(0).rows[1].valueWindow).rect.bottom - ctl(section(0).rows[1].valueWindow).rect.top, 50);
}

TEST_F(Layout, EditRows) {
  ispInspector& s = isp();
  s.editing = true;
  s.metadataWritable = true;
  ispRow tallNote = ispMakeRow(ispKindText, ispKindTallEdit, 64238, 6, u"short");
  ispRow huge = ispMakeRow(ispKindText, ispKindMultiEdit, 2000, 8366, std::u16string(4000, u'w'));
  ispRow edit = ispMakeRow(ispKindText, ispKindEdit, 64237, 8375, u"IMG_1.jpg");
  edit.spacing = 3;
  // The Catalog section gets no tool buttons, so its rows start at 27 even while editing, without
  // the extra pixel.
  s.sections.push_back(ispMakeSection(ispSecCatalog, {edit, tallNote, huge}));
  ispLayout();
  const std::vector<ispRow>& rows = section(0).rows;
  // Edits reach C - 13; the spacing adds 4 above the row.
  EXPECT_EQ(ctl(rows[0].valueWindow).rect, (ispRect{108, 29, 310, 49}));
  EXPECT_EQ(ctl(rows[0].valueWindow).kind, ispCtlEdit);
  EXPECT_EQ(ctl(rows[0].valueWindow).controlId, 64237u);
  // 1494 is at least 64 high; after the first row's 20 + 4 below + 4.
  const ispRect tall = ctl(rows[1].valueWindow).rect;
  EXPECT_EQ(tall.top, 31 + 20 + 4 + 4 - 2);
  EXPECT_EQ(tall.bottom - tall.top, 64);
  // 4,000 characters would need 2,000 pixels and more: capped at the window height - 44.
  const ispRect capped = ctl(rows[2].valueWindow).rect;
  // 316 pixels: the cap counts the window height of the fixture, not the space left below the rows
  // above.
  EXPECT_EQ(capped.bottom - capped.top, 360 - 44);
  EXPECT_EQ(ctl(rows[2].valueWindow).kind, ispCtlMultiEdit);
}

TEST_F(Layout, DateRowsAndLists) {
  ispInspector& s = isp();
  s.editing = true;
  ispRow none = ispMakeRow(ispKindText, ispKindDate, 2117, 8388, u"", 0);
  ispRow dated = ispMakeRow(ispKindText, ispKindDate, 2117, 8388, u"", 33747839);
  ispRow rating = ispMakeRow(ispKindText, ispKindList, 2127, 8919, u"", 3);
  // Each row takes 20 and a gap of 4, so the three lie at y = 27, 51 and 75, with their pickers
  // and lists 2 higher.
  s.sections.push_back(ispMakeSection(ispSecCatalog, {none, dated, rating}));
  ispLayout();
  const std::vector<ispRow>& rows = section(0).rows;
  // 55 % of V - L - 25 = 219: 120 pixels; the time picker from 7 right of it to V - 13.
  EXPECT_EQ(ctl(rows[0].valueWindow).rect, (ispRect{108, 25, 228, 45}));
  EXPECT_EQ(ctl(rows[0].secondWindow).rect, (ispRect{235, 25, 327, 45}));
  EXPECT_FALSE(ctl(rows[0].valueWindow).hasDate);
  EXPECT_FALSE(ctl(rows[0].secondWindow).enabled);
  // A picker without a date reads back as 0xFFFFFFFF, not as the 0 the row was laid out from. The
  // dated row below gives back the number it was made with, so the way through the two pickers
  // loses nothing.
  EXPECT_EQ(ispGetRowDate(rows[0]), 0xFFFFFFFFu);
  EXPECT_TRUE(ctl(rows[1].valueWindow).hasDate);
  EXPECT_TRUE(ctl(rows[1].secondWindow).enabled);
  EXPECT_EQ(ispGetRowDate(rows[1]), 33747839u);
  // Lists reach 330 pixels down; their label 2 pixels lower.
  EXPECT_EQ(ctl(rows[2].valueWindow).rect, (ispRect{108, 73, 327, 73 + 330}));
  // The top moves down by 2 but the bottom stays at 75 + 13, which leaves this label 11 high.
  EXPECT_EQ(ctl(rows[2].labelWindow).rect, (ispRect{5, 77, 101, 88}));
  EXPECT_EQ(ctl(rows[2].valueWindow).kind, ispCtlList);
}

TEST_F(Layout, AnnotationAndUserFieldRows) {
  ispInspector& s = isp();
  ispRow empty = ispMakeRow(ispKindText, ispKindEdit, 63001, 63001, u"Mood=");
  ispRow full = ispMakeRow(ispKindText, ispKindEdit, 63002, 63002, u"Place=Attic");
  // Label id 8487 is the first of the user fields, so its text has to be entry 0 of the options'
  // texts and not a string from the table.
  ispRow user = ispMakeRow(ispKindText, 0, 64248, 8487, u"red");
  s.sections.push_back(ispMakeSection(ispSecAnnotations, {empty, full, user}));
  s.metadataWritable = true;
  // Not editing: the row with the empty value is left out.
  s.editing = false;
  ispLayout();
  EXPECT_EQ(section(0).rows[0].labelWindow, 0u);
  EXPECT_EQ(ctl(section(0).rows[1].labelWindow).text, u"Place");
  EXPECT_EQ(ctl(section(0).rows[1].valueWindow).text, u"Attic");
  strBlock name = optGetTextEntry(0);
  EXPECT_EQ(ctl(section(0).rows[2].labelWindow).text, std::u16string(strView(name)));
  memFreeDA(&name);
  // Editing with writable metadata: a label edit and an empty value edit.
  s.editing = true;
  // The rows stay and their controls go back to the pool, so the next layout picks the kinds for
  // editing afresh.
  ispReleaseRows(false);
  ispLayout();
  const ispRow& r = section(0).rows[0];
  EXPECT_EQ(ctl(r.labelWindow).kind, ispCtlLabelEdit);
  EXPECT_EQ(ctl(r.labelWindow).text, u"Mood");
  EXPECT_EQ(ctl(r.valueWindow).kind, ispCtlEdit);
  EXPECT_EQ(ctl(r.valueWindow).text, u"");
  // An annotation's edit carries id 0 although its row has field id 63001.
  EXPECT_EQ(ctl(r.valueWindow).controlId, 0u);
}

TEST_F(Layout, SectionsAndToolButtons) {
  ispInspector& s = isp();
  ispSection iptc = ispMakeSection(ispSecIptc, {ispMakeRow(ispKindText, ispKindEdit, 2000, 8366, u"Sea")});
  iptc.editingOnly = 1;
  // The last argument folds the section; left out, as above, the section is expanded.
  ispSection folded = ispMakeSection(ispSecCatalog, {ispMakeRow(ispKindText, 0, 116, 6, u"x")}, false);
  s.sections.push_back(ispMakeSection(ispSecInformation, {ispMakeRow(ispKindText, 0, 116, 6, u"x")}));
  s.sections.push_back(iptc);
  s.sections.push_back(folded);
  s.metadataWritable = true;
  // The third case has the editing flag set on a read-only item: the edit button stays checked but
  // is disabled, and with editing not active the cancel button is disabled and the IPTC section
  // missing. The pop-out button is checked when the window floats.
  struct {
    bool editing;
    uint8_t readOnly;
    bool docked;
    bool iptcShown;
    bool cancelEnabled, editEnabled, editChecked, popChecked;
  } cases[] = {
      {true, 0, true, true, true, true, true, false},
      {false, 0, true, false, false, true, false, false},
      {true, 1, false, false, false, false, true, true},
  };
  for (const auto& c : cases) {
    s.editing = c.editing;
    s.readOnly = c.readOnly;
    s.docked = c.docked;
    ispReleaseRows(false);
    ispLayout();
    // The header 71 narrower, the buttons from W - 81 to W - 13.
    EXPECT_EQ(ctl(section(0).headerWindow).rect, (ispRect{5, 5, 323 - 5 - 71, 22}));
    EXPECT_EQ(section(0).toolButtonsPlaced, 1);
    ispRow* cancel = nullptr;
    ispRow* edit = nullptr;
    ispRow* pop = nullptr;
    // The buttons are found like any field, by the control kind that ispPlaceToolButtons stores as
    // the row's field id. A failed lookup stops the test here, before the null pointers are used.
    ASSERT_EQ(ispFindField(ispCtlCancelEditing, &cancel), stOk);
    ASSERT_EQ(ispFindField(ispCtlEditValues, &edit), stOk);
    ASSERT_EQ(ispFindField(ispCtlPopOut, &pop), stOk);
    EXPECT_EQ(ctl(cancel->valueWindow).rect, (ispRect{323 - 81, 3, 323 - 59, 25}));
    EXPECT_EQ(ctl(pop->valueWindow).rect, (ispRect{323 - 35, 3, 323 - 13, 25}));
    EXPECT_EQ(ctl(cancel->valueWindow).enabled, c.cancelEnabled);
    EXPECT_EQ(ctl(edit->valueWindow).enabled, c.editEnabled);
    EXPECT_EQ(ctl(edit->valueWindow).checked, c.editChecked);
    EXPECT_EQ(ctl(pop->valueWindow).checked, c.popChecked);
    EXPECT_EQ(cancel->labelId, 0);
    EXPECT_EQ(edit->labelId, 1);
    EXPECT_EQ(pop->labelId, 2);
    // One row per button, however often laid out.
    EXPECT_EQ(section(0).rows.size(), 4u);
    // Rows start 1 lower beside the buttons while editing.
    EXPECT_EQ(ctl(section(0).rows[0].labelWindow).rect.top, c.editing ? 28 : 27);
    // The editing-only section only while editing is active.
    EXPECT_EQ(section(1).headerWindow != 0 && ctl(section(1).headerWindow).shown, c.iptcShown);
    // The folded section: its header with "+", no rows.
    EXPECT_EQ(ctl(section(2).headerWindow).text, u"+Catalog");
    EXPECT_EQ(section(2).rows[0].valueWindow, 0u);
  }
  // A folded section alone is laid out all the same.
  s.sections.erase(s.sections.begin(), s.sections.begin() + 2);
  ispReleaseRows(false);
  ispLayout();
  EXPECT_NE(section(0).rows[0].valueWindow, 0u);
}

TEST_F(Layout, FloatingWindowGrowth) {
  ispInspector& s = isp();
  s.docked = false;
  s.workArea = {0, 0, 1920, 1080};
  s.windowRect = {930, 44, 1270, 404};
  std::vector<ispRow> rows;
  for (int i = 0; i < 100; ++i) rows.push_back(ispMakeRow(ispKindText, 0, 116, 6, u"x"));  // 17 pixels each
  s.sections.push_back(ispMakeSection(ispSecCatalog, rows));
  ispLayoutResult r = ispLayout();
  EXPECT_TRUE(r.resized);
  // The rows end at 27 + 1700, and 5 more make y = 1732. The wanted bottom, 44 + 1732 + 24 = 1800,
  // lies below the work area's 1080, so the window stops 10 short of it.
  EXPECT_EQ(r.windowRect.bottom, 1070);
  EXPECT_EQ(s.windowHeight, 1070 - 44);
  // Rows from 27, 100 rows of 17, 5 after the section and 8 below the last one: 1740, the scroll
  // range even though the window shows only 1026 of it.
  EXPECT_EQ(r.contentHeight, 27 + 1700 + 5 + 8);
  // Short content in a window that fits: no growth.
  s.sections[0].rows.resize(3);
  // The first layout changed windowRect, so the small window has to be set again; otherwise the
  // short content would fit merely because the window had grown.
  s.windowRect = {930, 44, 1270, 404};
  ispReleaseRows(false);
  r = ispLayout();
  EXPECT_FALSE(r.resized);
  EXPECT_EQ(r.windowRect.bottom, 404);
  // Docked, nothing grows.
  s.docked = true;
  s.sections[0].rows = rows;
  ispReleaseRows(false);
  EXPECT_FALSE(ispLayout().resized);
}

TEST_F(Layout, ScrollBack) {
  ispInspector& s = isp();
  // Starts from no sections and gives each id 20 rows of 17 pixels. These 340 pixels exceed the
  // window's 100, so even the last section can reach the top without its scroll position being
  // clamped.
  auto build = [&](std::vector<uint32_t> ids) {
    ispReleaseRows(true);
    for (uint32_t id : ids) {
      std::vector<ispRow> rows;
      for (int i = 0; i < 20; ++i) rows.push_back(ispMakeRow(ispKindText, 0, 116, 6, u"x"));
      s.sections.push_back(ispMakeSection(id, rows));
    }
  };
  struct {
    uint32_t remembered;
    std::vector<uint32_t> shown;
    bool writable;
    uint32_t target;  // 0: no scroll
  } cases[] = {
      {ispSecExif, {ispSecInformation, ispSecPreview, ispSecExif}, false, ispSecExif},
      {ispSecExif, {ispSecInformation, ispSecPreview, ispSecIptc}, true, ispSecIptc},
      {ispSecExif, {ispSecInformation, ispSecPreview, ispSecIptc}, false, ispSecPreview},
      {ispSecAudio, {ispSecInformation, ispSecPreview}, true, ispSecPreview},
      {ispSecAudio, {ispSecInformation, ispSecCatalog}, true, 0},
      {ispSecInformation, {ispSecInformation, ispSecPreview}, true, 0},
  };
  for (const auto& c : cases) {
    build(c.shown);
    s.metadataWritable = c.writable;
    s.rememberedSection = c.remembered;
    s.windowHeight = 100;
    // The layout derives windowHeight from this rectangle again, so both have to say 100.
    s.windowRect = {0, 0, 340, 100};
    const ispLayoutResult r = ispLayout();
    EXPECT_EQ(r.scrollPos, c.target ? ispSectionScrollY(c.target) : 0) << c.remembered;
    if (c.target) {
      EXPECT_GT(r.scrollPos, 0);
    }
  }
  // A release remembers the section at the top of the view for an item.
  build({ispSecInformation, ispSecPreview, ispSecExif});
  // Starting from Information at the top, the Exif expected below can only come from the release,
  // which reads the scroll position.
  s.rememberedSection = ispSecInformation;
  ispLayout();
  s.scrollPos = ispSectionScrollY(ispSecExif);
  ispReleaseRows(false);
  EXPECT_EQ(s.rememberedSection, ispSecExif);
  // Not for a catalog.
  s.shown = Token{tokenKindCatalog, 1, 2, 0xFFFFFFFFu, 0};
  // Position 0 would make Information the remembered section if the release took note of it for a
  // catalog.
  s.scrollPos = 0;
  ispReleaseRows(false);
  EXPECT_EQ(s.rememberedSection, ispSecExif);
}

TEST_F(Layout, PoolReusesControls) {
  ispInspector& s = isp();
  s.editing = false;
  auto build = [&](bool withCatalog) {
    ispReleaseRows(true);
    s.sections.push_back(ispMakeSection(ispSecInformation, {ispMakeRow(ispKindText, 0, 116, 6, u"a"),
                                                             ispMakeRow(ispKindText, 0, 118, 6, u"b")}));
    if (!withCatalog) return;
    s.sections.push_back(ispMakeSection(ispSecCatalog, {ispMakeRow(ispKindText, 0, 116, 6, u"c"),
                                                         ispMakeRow(ispKindPicture, 0, 0, 0)}));
    s.sections[1].rows[1].height = 40;
    s.sections[1].rows[1].picture = 77;
  };
  build(true);
  ispLayout();
  // The first layout needs 12 controls: for Information a header, three tool buttons and two
  // labels with values, for Catalog a header, a label, a value and a picture. The later checks
  // compare with this count.
  const uint64_t made = s.controls.madeCount();
  const uint64_t live = s.controls.liveCount();
  seen.clear();
  ispLayout();  // the same content again
  EXPECT_EQ(s.controls.madeCount(), made);
  EXPECT_EQ(s.controls.movedCount(), 0u);
  EXPECT_EQ(seen.makes, 0);
  EXPECT_EQ(seen.moves, 0);
  ispReleaseRows(false);
  ispLayout();
  EXPECT_EQ(s.controls.madeCount(), made);
  EXPECT_EQ(s.controls.movedCount(), 0u);
  EXPECT_EQ(ctl(s.sections[1].rows[1].secondWindow).picture, 77u);
  build(true);
  ispLayout();
  EXPECT_EQ(s.controls.madeCount(), made);
  EXPECT_EQ(s.controls.movedCount(), 0u);
  // Content with fewer rows: the rest hidden in one pass.
  build(false);
  seen.clear();
  ispLayout();
  EXPECT_EQ(s.controls.madeCount(), made);
  // liveCount includes the pooled controls, so it stays the same while four of them lie unused,
  // and falls only once they are destroyed.
  EXPECT_EQ(s.controls.liveCount(), live);
  EXPECT_EQ(s.controls.pooledCount(), 4u);  // header, label, value, picture of the Catalog section
  EXPECT_EQ(seen.hides, 3);                // the picture was hidden when it was pooled
  // Destroying the pooled controls reports each.
  seen.clear();
  s.controls.destroyPooled();
  EXPECT_EQ(seen.destroys, 4);
  EXPECT_EQ(s.controls.pooledCount(), 0u);
  EXPECT_EQ(s.controls.liveCount(), live - 4);
  // Label ids: running from 24376 at creation, from 0 after a release.
  EXPECT_EQ(ctl(s.sections[0].rows[0].labelWindow).controlId, 0u);
  ispResetState();
  isp().sections.push_back(ispMakeSection(ispSecInformation, {ispMakeRow(ispKindText, 0, 116, 6, u"a"),
                                                               ispMakeRow(ispKindText, 0, 118, 6, u"b")}));
  ispLayout();
  // A fresh state starts its label ids here, and each static label takes the next; the header and
  // the tool buttons made before it use none.
  EXPECT_EQ(ctl(isp().sections[0].rows[0].labelWindow).controlId, 24376u);
  EXPECT_EQ(ctl(isp().sections[0].rows[1].labelWindow).controlId, 24377u);
}

}  // namespace

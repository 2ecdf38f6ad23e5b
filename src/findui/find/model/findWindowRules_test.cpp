// The find window's rules: the header's lines and the row columns by width,
// the fitting of a window rectangle, the focus order, the editors' value
// controls, the scope list's switches and the found-items texts.
#include "findui/find/model/findWindowRules.h"

#include <gtest/gtest.h>

#include "findui/find/model/findWindowRecords.h"

namespace {

TEST(FindHeader, OneLineWhileItFits) {
  const findHeaderWidths designed;
  // A window of its own with the criteria shown and two rows.
  EXPECT_EQ(findHeaderNeed(designed, true, 2, true), 835);
  EXPECT_FALSE(findPlanHeader(835, designed, true, 2, true).twoLines);
  const findHeaderPlan at834 = findPlanHeader(834, designed, true, 2, true);
  EXPECT_TRUE(at834.twoLines);
  EXPECT_EQ(at834.headerHeight, 58);
  EXPECT_EQ(at834.scale, 1.0);
  EXPECT_EQ(findPlanHeader(835, designed, true, 2, true).headerHeight, 35);
  // One row needs no AND/OR list; docked windows have no tools.
  EXPECT_EQ(findHeaderNeed(designed, true, 1, true), 509 + 134 + 120);
  EXPECT_EQ(findHeaderNeed(designed, true, 2, false), 581 + 120);
  EXPECT_EQ(findHeaderNeed(designed, false, 5, false), 8 + 120);
  // Below 417 pixels the scope list and the append box shrink.
  const findHeaderPlan narrow = findPlanHeader(350, designed, true, 1, false);
  EXPECT_TRUE(narrow.twoLines);
  EXPECT_DOUBLE_EQ(narrow.scale, 350.0 / 629.0);
  EXPECT_EQ(narrow.appendWidth, int(200 * 350.0 / 629.0));
  EXPECT_EQ(narrow.scopeWidth, int(180 * 350.0 / 629.0));
  // The rows' tops follow the header.
  EXPECT_EQ(findRowTop(35, 0), 35);
  EXPECT_EQ(findRowTop(35, 2), 81);
  EXPECT_EQ(findRowTop(58, 2), 104);
}

TEST(FindRows, ColumnsByWidth) {
  const findRowPlan full = findPlanRows(800);
  EXPECT_FALSE(full.frozen);
  EXPECT_EQ(full.fieldX, 38);
  EXPECT_EQ(full.operatorX, 230);
  EXPECT_EQ(full.valueX, 422);
  EXPECT_EQ(full.D, 180);
  EXPECT_EQ(full.N, 120);
  EXPECT_EQ(findTextFieldWidth(full, 1), 180);
  EXPECT_EQ(findTextFieldWidth(full, 2), 148);
  EXPECT_EQ(findTextFieldWidth(full, 4), 120);
  EXPECT_EQ(findTextFieldWidth(full, 10), 58);
  const findRowPlan half = findPlanRows(340);
  EXPECT_FALSE(half.frozen);
  EXPECT_EQ(half.fieldX, 19);
  EXPECT_EQ(half.D, 90);
  EXPECT_EQ(half.operatorX, 115);
  const findRowPlan tiny = findPlanRows(220);
  EXPECT_EQ(tiny.D, 58);
  EXPECT_TRUE(tiny.frozen);
}

TEST(FindPlace, RectanglesAreMadeUsableAndFittedIntoAScreen) {
  const std::vector<uRect> screen{{0, 0, 1024, 768}};
  struct Case {
    const char* what;
    uRect stored;
    std::vector<uRect> screens;
    uRect expected;
  } cases[] = {
      {"too small, off the top left", {-10, -10, 90, 40}, screen, {2, 2, 789, 202}},
      {"as stored", {100, 100, 1000, 500}, screen, {100, 100, 1000, 500}},
      {"past the right edge", {500, 100, 1300, 400}, screen, {213, 100, 1013, 400}},
      {"on a screen since removed", {3000, 200, 3900, 600}, screen, {113, 200, 1013, 600}},
      {"on the second screen", {1100, 100, 1900, 400}, {{0, 0, 1024, 768}, {1024, 0, 2048, 768}},
       {1100, 100, 1900, 400}},
      {"taller than the screen", {10, 10, 900, 2000}, screen, {10, 11, 900, 757}},
  };
  for (const Case& c : cases) {
    const uRect r = findFitWindowRect(c.stored, c.screens);
    EXPECT_EQ(r.left, c.expected.left) << c.what;
    EXPECT_EQ(r.top, c.expected.top) << c.what;
    EXPECT_EQ(r.right, c.expected.right) << c.what;
    EXPECT_EQ(r.bottom, c.expected.bottom) << c.what;
  }
}

TEST(FindFocus, TheOrderOverRowsOfDifferentEditors) {
  // Three rows: text (1), number with unit list (6), value list (7); a
  // fourth without a value control (0).
  const std::vector<int16_t> classes{1, 6, 7, 0};
  struct Step {
    findFocus from, to;
  } steps[] = {
      {{roleScopeList, -1}, {roleAppendBox, -1}},
      {{roleAppendBox, -1}, {roleThumbnailsButton, -1}},
      {{roleThumbnailsButton, -1}, {roleIconsButton, -1}},
      {{roleIconsButton, -1}, {roleDetailsButton, -1}},
      {{roleDetailsButton, -1}, {roleFindButton, -1}},
      {{roleFindButton, -1}, {roleFieldList, 0}},
      {{roleFieldList, 0}, {roleOperatorList, 0}},
      {{roleOperatorList, 0}, {roleTextField, 0}},
      {{roleTextField, 0}, {roleFieldList, 1}},
      {{roleOperatorList, 1}, {roleNumberField, 1}},
      {{roleNumberField, 1}, {roleUnitList, 1}},
      {{roleUnitList, 1}, {roleFieldList, 2}},
      {{roleOperatorList, 2}, {roleValueList, 2}},
      {{roleValueList, 2}, {roleFieldList, 3}},
      {{roleOperatorList, 3}, {roleFieldList, 0}},  // no value control; the last row wraps
      {{roleAddButton, 1}, {roleAddButton, 1}},     // outside the order: stays
      {{roleTextField, 9}, {roleTextField, 9}},     // no such row
      {{roleNone, -1}, {roleNone, -1}},
  };
  for (const Step& s : steps) {
    const findFocus to = findTabNext(s.from, classes);
    EXPECT_EQ(to.role, s.to.role) << s.from.role << " row " << s.from.row;
    EXPECT_EQ(to.row, s.to.row) << s.from.role << " row " << s.from.row;
  }
  // A number field of class 5 goes on to the next row.
  EXPECT_EQ(findTabNext({roleNumberField, 0}, {5, 1}), (findFocus{roleFieldList, 1}));
}

TEST(FindEditors, ValueControlsByClass) {
  const int32_t roles[12] = {0,
                             roleTextField,
                             roleTextField,
                             0,
                             roleTextField,
                             roleNumberField,
                             roleNumberField,
                             roleValueList,
                             roleValueCombo,
                             roleValueCombo,
                             roleTextField,
                             roleDatePicker};
  for (int16_t c = 0; c < 12; ++c) EXPECT_EQ(findEditorValueRole(c), roles[c]) << c;
  EXPECT_EQ(findEditorValueRole(12), 0);
  EXPECT_TRUE(findEditorShows(2).menuButton);
  EXPECT_TRUE(findEditorShows(6).unitList);
  EXPECT_FALSE(findEditorShows(6).unitLabel);
  EXPECT_TRUE(findEditorShows(10).valueList && findEditorShows(10).textField);
  const findEditorControls none = findEditorShows(0);
  EXPECT_FALSE(none.textField || none.valueList || none.valueCombo || none.numberField || none.unitList ||
               none.menuButton || none.datePicker || none.unitLabel);
}

TEST(FindScope, TheSwitchesOfEachScope) {
  const findScopeSwitches selected = findScopeEnabling(findScopeSelected, 0);
  EXPECT_TRUE(selected.chooseCatalogs && selected.findButton && selected.findChanged);
  EXPECT_FALSE(selected.appendChanged);
  const findScopeSwitches foundEmpty = findScopeEnabling(findScopeFound, 0);
  EXPECT_FALSE(foundEmpty.chooseCatalogs || foundEmpty.appendBox || foundEmpty.findButton);
  EXPECT_TRUE(foundEmpty.findChanged && foundEmpty.appendChanged);
  EXPECT_FALSE(findScopeEnabling(findScopeFound, 3).findChanged);
  const findScopeSwitches all = findScopeEnabling(findScopeAll, 0);
  EXPECT_TRUE(all.appendBox && all.findButton);
  EXPECT_FALSE(all.chooseCatalogs);
}

TEST(FindTexts, DigitGroupingOfTheUsersLocale) {
  const QLocale us(QLocale::English, QLocale::UnitedStates), de(QLocale::German, QLocale::Germany);
  EXPECT_EQ(findFoundText(1204, -1, us).toStdString(), "1,204 Items found");
  EXPECT_EQ(findFoundText(1204, -1, de).toStdString(), "1.204 Items found");
  EXPECT_EQ(findFoundText(12, 40, us).toStdString(), "12 of 40 Items found");
  EXPECT_EQ(findFoundText(40, 40, us).toStdString(), "40 Items found");
  EXPECT_EQ(findFoundText(0, -1, us).toStdString(), "0 Items found");
  EXPECT_EQ(findCatalogsText(1500, de).toStdString(), "1.500 Catalogs to search");
}

TEST(FindFill, WhatANoticeAdds) {
  // nextShown, the notice's id -> the ids added, and whether in one batch.
  const struct {
    uint32_t shown, notice, first, end;
    bool batch;
  } cases[] = {
      {3, 5, 3, 5, false},           // 3 and 4 one by one
      {3, 50, 3, 50, true},          // 47 in one batch
      {3, 4, 3, 4, false},           // one
      {4, 3, 0, 0, false},           // shown past the notice: nothing
      {5, 5, 0, 0, false},           // nothing new
      {0, 0, 0, 0, false},           // no hit yet
      {0, 12, 0, 12, true},          // twelve at once
      {0, 11, 0, 11, false},         // eleven one by one
      {7, 0xFFFFFFFFu, 0, 0, false}, // no id
  };
  for (const auto& c : cases) {
    const findFillRange r = findPlanFill(c.shown, c.notice);
    EXPECT_EQ(r.first, c.first) << c.shown << " " << c.notice;
    EXPECT_EQ(r.end, c.end) << c.shown << " " << c.notice;
    EXPECT_EQ(!r.empty() && findFillAsBatch(r.end - r.first), c.batch) << c.shown << " " << c.notice;
  }
}

}  // namespace

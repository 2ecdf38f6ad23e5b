#include "inspector/ispLookups.h"

#include <gtest/gtest.h>

#include "inspector/ispTestRows_test.h"
#include "search/queryEngine.h"
#include "logCapture.h"

namespace {

// Three shown sections: Information with a name edit and a date row, the
// folded IPTC/XMP section with a caption and an annotation row, and the
// Catalog section without rows.
class Lookups : public ::testing::Test {
 protected:
  ispHandle header1 = 0, label1 = 0, value1 = 0, date1 = 0, time1 = 0, labelEdit = 0;

  void SetUp() override {
    ispResetState();
    ispInspector& s = isp();
    ispRow name = ispMakeRow(ispKindText, ispKindEdit, 64237, 8375, u"IMG_1.jpg");
    name.labelWindow = label1 = ispMakeTestControl(ispCtlLabel, u"Name");
    name.valueWindow = value1 = ispMakeTestControl(ispCtlEdit, u"IMG_1.jpg");
    ispRow date = ispMakeRow(ispKindText, ispKindDate, 2117, 8388);
    date.valueWindow = date1 = ispMakeTestControl(ispCtlDate);
    date.secondWindow = time1 = ispMakeTestControl(ispCtlTime);
    ispRow note = ispMakeRow(ispKindText, ispKindEdit, 63002, 63002, u"Mood=calm");
    note.labelWindow = labelEdit = ispMakeTestControl(ispCtlLabelEdit, u"Mood");
    s.sections.push_back(ispMakeSection(ispSecInformation, {name, date, note}));
    s.sections.push_back(ispMakeSection(ispSecIptc, {ispMakeRow(ispKindText, ispKindEdit, 2000, 8366, u"Sea")}, false));
    s.sections.push_back(ispMakeSection(ispSecCatalog, {}));
    s.sections[0].headerWindow = header1 = ispMakeTestControl(ispCtlHeader, u"Information");
    s.sections[0].contentTop = 27;
    s.sections[1].contentTop = 200;
    s.sections[2].contentTop = 400;
    s.windowHeight = 100;
  }
};

TEST_F(Lookups, Sections) {
  EXPECT_TRUE(ispHasSection(ispSecIptc));
  EXPECT_FALSE(ispHasSection(ispSecExif));
  ispSection* sec = nullptr;
  uint32_t index = 9;
  EXPECT_EQ(ispFindSection(ispSecCatalog, &sec, &index), stOk);
  EXPECT_EQ(index, 2u);
  EXPECT_EQ(ispFindSection(ispSecExif, &sec), stNotFound);
  uint32_t id = 0;
  EXPECT_EQ(ispSectionOfHeader(header1, &id, &sec), stOk);
  EXPECT_EQ(id, ispSecInformation);
  EXPECT_EQ(ispSectionOfHeader(value1, &id), stNotFound);
  EXPECT_TRUE(ispSectionCollapsed(ispSecIptc));
  EXPECT_FALSE(ispSectionCollapsed(ispSecInformation));
  EXPECT_FALSE(ispSectionCollapsed(ispSecExif));
  EXPECT_TRUE(ispIsMetadataSection(ispSecIptc));
  EXPECT_TRUE(ispIsMetadataSection(ispSecAnnotations));
  EXPECT_FALSE(ispIsMetadataSection(isp().sections[0]));
}

TEST_F(Lookups, AdjacentSectionsWrap) {
  struct {
    uint32_t from;
    bool backwards;
    uint32_t to;
  } cases[] = {{ispSecInformation, false, ispSecIptc}, {ispSecCatalog, false, ispSecInformation},
               {ispSecInformation, true, ispSecCatalog}, {ispSecIptc, true, ispSecInformation}};
  for (const auto& c : cases) {
    ispSection* s = nullptr;
    ASSERT_EQ(ispAdjacentSection(c.from, &s, c.backwards), stOk);
    EXPECT_EQ(s->id, c.to) << c.from << c.backwards;
  }
  ispSection* s = nullptr;
  EXPECT_EQ(ispAdjacentSection(ispSecExif, &s, false), stNotFound);
  isp().sections.resize(1);
  for (bool back : {false, true}) {
    ASSERT_EQ(ispAdjacentSection(ispSecInformation, &s, back), stOk);
    EXPECT_EQ(s->id, ispSecInformation);
  }
  isp().sections.clear();
  EXPECT_EQ(ispAdjacentSection(ispSecInformation, &s, false), stNotFound);
}

TEST_F(Lookups, SectionRows) {
  ispRow* r = nullptr;
  EXPECT_EQ(ispSectionRow(ispSecInformation, -1, &r), stOk);
  EXPECT_EQ(r->fieldId, 63002u);
  EXPECT_EQ(ispSectionRow(ispSecInformation, 0, &r), stOk);
  EXPECT_EQ(r->fieldId, 64237u);
  logCapture log;
  EXPECT_EQ(ispSectionRow(ispSecCatalog, -1, &r), stNotFound);
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(ispSectionRow(ispSecInformation, 3, &r), stNotFound);
  EXPECT_EQ(ispSectionRow(ispSecExif, 0, &r), stNotFound);
  EXPECT_EQ(log.count("ispLookups.cpp"), 3u);  // one error line each
}

TEST_F(Lookups, FieldsAndControls) {
  ispRow* r = nullptr;
  EXPECT_EQ(ispFindField(2000, &r), stOk);  // in the folded section
  EXPECT_EQ(r->valueText, u"Sea");
  EXPECT_EQ(ispFindField(2001, &r), stNotFound);
  EXPECT_EQ(r, nullptr);

  ispInspector& s = isp();
  s.metadataWritable = true;
  struct {
    ispHandle h;
    uint32_t roles;
    bool editing;
    bool found;
    uint32_t field;
  } cases[] = {
      {label1, ispRoleLabel, true, true, 64237},   {label1, ispRoleValue, true, false, 0},
      {value1, ispRoleValue, true, false, 0},      {value1, ispRoleValue, false, true, 64237},
      {value1, ispRoleEditable, true, true, 64237}, {value1, ispRoleEditable, false, false, 0},
      {time1, ispRoleSecond, true, true, 2117},    {time1, ispRoleLabel | ispRoleValue, true, false, 0},
      {date1, ispRoleAny, true, true, 2117},       {labelEdit, ispRoleEditable, true, true, 63002},
      {labelEdit, ispRoleLabel, true, true, 63002}, {header1, ispRoleAny, true, false, 0},
      {0, ispRoleAny, true, false, 0},
  };
  for (const auto& c : cases) {
    s.editing = c.editing;
    uint32_t section = 0, index = 99;
    EXPECT_EQ(ispFindRowOfWindow(c.h, &r, c.roles, &section, &index), c.found ? stOk : stNotFound)
        << c.h << " " << c.roles;
    if (c.found) {
      EXPECT_EQ(r->fieldId, c.field);
      EXPECT_EQ(section, ispSecInformation);
    }
  }
  // The label edit counts as editable only while the metadata can be written.
  s.editing = true;
  s.metadataWritable = false;
  EXPECT_EQ(ispFindRowOfWindow(labelEdit, &r, ispRoleEditable), stNotFound);
}

TEST_F(Lookups, TopSectionAndScrollPositions) {
  ispInspector& s = isp();
  struct {
    int32_t scroll;
    uint32_t top;
  } cases[] = {
      {0, ispSecInformation},  // its content top lies below the scrolled distance
      {30, ispSecInformation},  // the IPTC/XMP header begins below the window's bottom (178 > 130)
      {100, ispSecIptc},        // its header lies within the window
      {500, ispSecCatalog},     // scrolled into the last section
  };
  for (const auto& c : cases) {
    s.scrollPos = c.scroll;
    EXPECT_EQ(ispTopSection(), c.top) << c.scroll;
  }
  EXPECT_EQ(ispSectionScrollY(ispSecIptc), 178);
  EXPECT_EQ(ispSectionScrollY(ispSecExif), -1);
  s.sections.clear();
  EXPECT_EQ(ispTopSection(), 0u);
}

TEST_F(Lookups, CreatorAndSearchableRows) {
  struct {
    uint32_t field;
    uint16_t label;
    bool creator, searchable;
  } cases[] = {
      {2005, 8378, true, true},   {2170, 9151, true, false},  {0, 9158, true, false},    {2177, 0, true, false},
      {2015, 8400, false, true},  {2016, 8400, false, false}, {2503, 0, false, true},    {2509, 0, false, false},
      {64239, 8703, false, true}, {3000, 8455, false, true},  {64238, 6, false, false},  {2000, 8366, false, true},
  };
  for (const auto& c : cases) {
    const ispRow r = ispMakeRow(ispKindText, 0, c.field, c.label);
    EXPECT_EQ(ispRowIsCreatorField(r), c.creator) << c.field << "/" << c.label;
    EXPECT_EQ(ispRowIsSearchable(r), c.searchable) << c.field << "/" << c.label;
  }
}

TEST_F(Lookups, Criteria) {
  struct {
    uint16_t label;
    uint32_t field;
    int16_t key, opEmpty, opFull, valueClass;
    statusCode result;
  } cases[] = {
      {8366, 2000, 9, 1, 1, 234, 0},   {8368, 2002, 9, 2, 2, 234, 0},   {8370, 2003, 9, 3, 3, 234, 0},
      {8372, 2001, 9, 4, 4, 234, 0},   {8374, 2139, 9, 6, 6, 234, 0},   {8376, 2013, 9, 7, 7, 234, 0},
      {8378, 2005, 9, 9, 9, 234, 0},   {8380, 2006, 9, 10, 10, 234, 0}, {8382, 2007, 9, 11, 11, 234, 0},
      {8384, 2008, 9, 12, 12, 234, 0}, {8386, 2004, 9, 23, 23, 234, 0}, {8392, 2009, 9, 19, 19, 234, 0},
      {8394, 2010, 9, 20, 20, 234, 0}, {8396, 2011, 9, 21, 21, 234, 0}, {8400, 2015, 9, 26, 26, 234, 0},
      {8499, 2012, 9, 24, 24, 234, 0}, {8649, 2124, 9, 18, 18, 234, 0}, {8650, 2125, 9, 25, 25, 234, 0},
      {8684, 2123, 9, 1, 1, 234, 0},   {8455, 3000, 10, 1, 1, 234, 0},  {8456, 3001, 10, 2, 2, 234, 0},
      {9011, 3002, 10, 3, 3, 234, 0},  {8457, 3003, 10, 4, 4, 234, 0},  {9212, 3004, 10, 5, 5, 234, 0},
      {8498, 3006, 10, 6, 6, 234, 0},  {9032, 2135, 22, 6, 5, 235, 0},  {0, 141, 5, 30, 30, 234, 0},
      {0, 2503, 5, 1, 1, 234, 0},      {0, 2501, 5, 2, 2, 234, 0},      {0, 2502, 5, 3, 3, 234, 0},
      {0, 2504, 5, 4, 4, 234, 0},      {0, 2506, 5, 5, 5, 234, 0},      {0, 2505, 5, 6, 6, 234, 0},
      {0, 2507, 5, 7, 7, 234, 0},      {0, 2508, 5, 8, 8, 234, 0},      {0, 3005, 10, 1, 1, 234, -1},
      {0, 3100, 10, 28, 28, 234, 0},   {0, 3101, 10, 25, 25, 234, 0},   {0, 3102, 10, 31, 31, 234, 0},
      {0, 3103, 10, 9, 9, 234, 0},
      // The field wins over the label.
      {8366, 2503, 5, 1, 1, 234, 0},
  };
  for (const auto& c : cases)
    for (uint32_t command : {ispCmdFindEmpty, ispCmdFindNonEmpty}) {
      findCriterion crit{};
      crit.kind = 9;
      crit.op = 1;
      crit.valueClass = 234;
      EXPECT_EQ(ispRowCriterion(command, ispMakeRow(ispKindText, 0, c.field, c.label), &crit), c.result);
      EXPECT_EQ(crit.kind, c.key) << c.label << "/" << c.field;
      EXPECT_EQ(crit.op, command == ispCmdFindEmpty ? c.opEmpty : c.opFull) << c.label << "/" << c.field;
      EXPECT_EQ(crit.valueClass, c.valueClass) << c.label << "/" << c.field;
      EXPECT_EQ(strLength(crit.value), 0u);
    }
  // An annotation row: the field's name as its label shows it, or from the
  // row's text while it has no label control.
  ispRow* shownRow = nullptr;
  ASSERT_EQ(ispSectionRow(ispSecInformation, 2, &shownRow), stOk);
  isp().controls.setText(labelEdit, u"Mood now");
  ispRow folded = ispMakeRow(ispKindText, ispKindEdit, 63003, 63003, u"Weather=rain");
  struct {
    const ispRow* row;
    uint32_t command;
    int16_t op;
    std::u16string name;
  } notes[] = {{shownRow, ispCmdFindEmpty, 11, u"Mood now"}, {shownRow, ispCmdFindNonEmpty, 12, u"Mood now"},
               {&folded, ispCmdFindNonEmpty, 12, u"Weather"}};
  for (const auto& n : notes) {
    findCriterion crit{};
    crit.kind = 9;
    crit.op = 1;
    crit.valueClass = 235;
    EXPECT_EQ(ispRowCriterion(n.command, *n.row, &crit), stOk);
    EXPECT_EQ(crit.kind, 23);
    EXPECT_EQ(crit.op, n.op);
    EXPECT_EQ(crit.valueClass, 234);
    EXPECT_EQ(strView(crit.value), n.name);
    memFreeDA(&crit.value);
  }
  EXPECT_EQ(ispRowCriterion(ispCmdFindEmpty, folded, nullptr), -1);
}

}  // namespace

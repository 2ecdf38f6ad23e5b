/*
 * Tests the row services with rows made by hand, test controls and fake list fillers. Most tests
 * walk a table whose entries set the inspector's shared state, then compare the service's answer.
 * Field ids are mapped there and back, predicates are tried over the editing flags, and dates are
 * written to pickers and read again.
 */
#include "inspector/ispRowServices.h"

#include <gtest/gtest.h>

#include "inspector/ispHooks.h"
#include "inspector/ispTestRows_test.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"

namespace {

constexpr uint32_t M1 = 0xFFFFFFFFu;

// The option and the frame hooks are put back after each test, so a test that changes them does
// not affect the next one.
class RowServices : public ::testing::Test {
 protected:
  void SetUp() override { ispResetState(); }
  void TearDown() override {
    optSetBool(prfAlwaysRenameLinkedFiles, 0);
    ispSetFrameHooks(nullptr);
  }
};

TEST_F(RowServices, FieldIdsBothWays) {
  struct {
    uint32_t inspector;
    bool rename;       // option 449
    uint16_t kind;     // the shown token's kind
    // With the option on, kinds 3 and 5 name field 5, kind 2 names field 1, and kind 4 has none
    // and gives 0.
    uint32_t db;       // ispRowDbField
    // Field 0 leads back to no row, because ispRowIdOfField refuses 0 before comparing it with the
    // shown kind's name field.
    uint32_t back;     // ispRowIdOfField(db)
  } cases[] = {
      {64237, false, 3, 1, 64237},    {64237, false, 2, 1, 64237},    {64237, true, 3, 5, 64237},
      {64237, true, 5, 5, 64237},     {64237, true, 2, 1, 64237},     {64237, true, 4, 0, M1},
      {64238, false, 3, 2, 64238},    {64239, false, 3, 142, 64239},  {64242, false, 3, 25, 64242},
      {64243, false, 3, 24, 64243},   {64246, false, 3, 18, 64246},   {64247, false, 3, 171, 64247},
      {64248, false, 3, 26, 64248},   {64252, false, 3, 30, 64252},   {2000, false, 3, 2000, 2000},
      {2200, false, 3, 2200, 2200},   {64240, false, 3, M1, M1},      {64244, false, 3, M1, M1},
      {64245, false, 3, M1, M1},      {63005, false, 3, M1, M1},      {116, false, 3, M1, M1},
  };
  for (const auto& c : cases) {
    optSetBool(prfAlwaysRenameLinkedFiles, c.rename);
    // The kind must be set before both mappings, as each reads it from the shown token when the
    // option is on.
    isp().shown = Token{c.kind, 1, 2, 3, 0};
    const ispRow r = ispMakeRow(ispKindText, ispKindEdit, c.inspector, 0);
    EXPECT_EQ(ispRowDbField(r), c.db) << c.inspector << " 449=" << c.rename << " kind " << c.kind;
    // Where there is no database field there is nothing to map back.
    if (c.db != M1) {
      EXPECT_EQ(ispRowIdOfField(c.db), c.back) << c.db;
    }
  }
  // With the option off field 5 belongs to no row, though the table above maps it to the name row
  // for kinds 3 and 5.
  optSetBool(prfAlwaysRenameLinkedFiles, 0);
  struct {
    // The pairs include the outer edges of the IPTC range: 2000 and 2200 map to themselves in the
    // table above, while 1999 and 2201 give no row here.
    uint32_t db, id;
  } inverse[] = {{1, 64237}, {5, M1}, {64238, 64238}, {64239, 64239}, {63000, 63000}, {64000, 64000},
                 {1999, M1}, {2201, M1}, {31, M1},     {0, M1}};
  for (const auto& c : inverse) EXPECT_EQ(ispTypeIconId(c.db), c.id) << c.db;
}

// Runs the three predicates over combinations of the editing, read-only and writable flags. A date
// row shows its date control while editing but does not count as editable, since ispRowIsEditable
// accepts edits, lists and combo boxes.
TEST_F(RowServices, RowPredicates) {
  struct {
    uint16_t editKind;
    // Editing together with readOnly must act as not editing for the control kind and for
    // editability.
    bool editing, readOnly, writable, metadataRow;
    // The control expected while the view kind is ispKindText, so ispCtlValue means that the edit
    // kind is not in use.
    uint16_t controlKind;
    bool editable;
    // Holds for annotation rows; for the other rows the loop expects ispCtlLabel.
    uint16_t labelKind;
  } cases[] = {
      // An edit of a catalog field.
      {ispKindEdit, true, false, false, false, ispCtlEdit, true, ispCtlLabel},
      {ispKindEdit, false, false, false, false, ispCtlValue, false, ispCtlLabel},
      {ispKindEdit, true, true, false, false, ispCtlValue, false, ispCtlLabel},
      {ispKindMultiEdit, true, false, true, false, ispCtlMultiEdit, true, ispCtlLabel},
      {ispKindTallEdit, true, false, false, false, ispCtlMultiEdit, true, ispCtlLabel},
      {ispKindList, true, false, false, false, ispCtlList, true, ispCtlLabel},
      {ispKindCombo, true, false, false, false, ispCtlCombo, true, ispCtlLabel},
      {ispKindDate, true, false, true, false, ispCtlDate, false, ispCtlLabel},
      {0, true, false, true, false, ispCtlValue, false, ispCtlLabel},
      // IPTC/XMP and annotation rows need writable metadata.
      {ispKindEdit, true, false, false, true, ispCtlEdit, false, ispCtlLabel},
      {ispKindEdit, true, false, true, true, ispCtlEdit, true, ispCtlLabelEdit},
      {ispKindEdit, false, false, true, true, ispCtlValue, false, ispCtlLabel},
      {ispKindEdit, true, true, true, true, ispCtlValue, false, ispCtlLabelEdit},
      {ispKindMultiEdit, true, false, true, true, ispCtlMultiEdit, true, ispCtlLabelEdit},
  };
  for (const auto& c : cases) {
    ispInspector& s = isp();
    // All three flags are set for each case, because the predicates read them from the shared
    // state.
    s.editing = c.editing;
    s.readOnly = c.readOnly;
    s.metadataWritable = c.writable;
    // An annotation row (its label id marks it) and an IPTC/XMP row answer alike.
    for (const ispRow& r : {ispMakeRow(ispKindText, c.editKind, c.metadataRow ? 63001 : 64238,
                                       c.metadataRow ? 63001 : 6),
                            ispMakeRow(ispKindText, c.editKind, c.metadataRow ? 2000 : 64238, 8366)}) {
      // Of the two metadata rows, 63001 is the annotation and 2000 the IPTC field. Only the first
      // can get a label edit, so the expected label depends on this.
      const bool annotation = ispIsAnnotationRow(r);
      EXPECT_EQ(ispRowControlKind(r), c.controlKind) << c.editKind << c.editing << c.readOnly << c.writable;
      EXPECT_EQ(ispRowIsEditable(r), c.editable) << c.editKind << c.editing << c.readOnly << c.writable;
      EXPECT_EQ(ispLabelControlKind(r), annotation ? c.labelKind : uint16_t{ispCtlLabel})
          << c.editKind << c.editing << c.readOnly << c.writable;
    }
  }
  // Editing is still on from the last case, but an edit kind of 0 makes the view kind decide.
  EXPECT_EQ(ispRowControlKind(ispMakeRow(ispKindPicture, 0, 0, 0)), ispCtlPicture);
  EXPECT_EQ(ispRowControlKind(ispMakeRow(ispKindValueOnly, 0, 0, 0)), ispCtlNoControl);
  EXPECT_EQ(ispRowControlKind(ispMakeRow(ispKindNothing, 0, 0, 0)), 0);
  EXPECT_EQ(ispRowControlKind(ispMakeRow(ispCtlPopOut, 0, 0, 0)), ispCtlPopOut);
}

// Covers the two ways a row can stand for differing values, its number or its shown text, and then
// the same question asked by database field.
TEST_F(RowServices, VariousRowsAndFields) {
  ispInspector& s = isp();
  EXPECT_EQ(ispVariousMark(), u"<various>");
  // Number -2 is enough by itself, whatever the text says.
  ispRow byNumber = ispMakeRow(ispKindText, 0, 64238, 6, u"x", -2);
  ispRow byText = ispMakeRow(ispKindText, 0, 24, 0, u"");
  byText.valueWindow = ispMakeTestControl(ispCtlValue, u"<various>");
  // Stores the mark but gets a control showing "a". The control's text must win, otherwise a value
  // typed over the mark would still count as various.
  ispRow plain = ispMakeRow(ispKindText, 0, 142, 0, u"<various>");
  plain.valueWindow = ispMakeTestControl(ispCtlValue, u"a");
  EXPECT_TRUE(ispRowIsVarious(byNumber));
  EXPECT_TRUE(ispRowIsVarious(byText));
  EXPECT_FALSE(ispRowIsVarious(plain));  // the control shows what it holds now
  // The second row has no control, so its stored text is what gets compared.
  s.sections.push_back(ispMakeSection(ispSecInformation, {byNumber, ispMakeRow(ispKindText, 0, 64243, 0, u"<various>")}));
  EXPECT_TRUE(ispFieldIsVarious(2));    // row 64238
  EXPECT_TRUE(ispFieldIsMixed(24));     // row 64243, folded: its stored text
  // Field 142 maps to row id 64239, which the section lacks. The row named plain was never added
  // to it.
  EXPECT_FALSE(ispFieldIsVarious(142)); // no row
  EXPECT_FALSE(ispFieldIsVarious(7));   // no inspector field
}

struct fakeFillers {
  static void ratings(std::vector<ispComboEntry>* out) {
    // Data equals position here, so rating 3 is expected at index 3.
    for (int32_t i = 0; i <= 5; ++i) out->push_back({std::u16string(i, u'*'), i, 7});
  }
  static void labels(std::vector<ispComboEntry>* out) {
    out->push_back({u"Red", 1, 0});
    out->push_back({u"Blue", 2, 0});
  }
  // Remembers the field asked for, so the test can check which one the location row requests.
  static inline uint32_t valuesField = 0;
  static void values(std::vector<ispComboEntry>* out, uint32_t field, const Token&) {
    valuesField = field;
    out->push_back({u"Attic", 0, 0});
  }
  static void genres(std::vector<ispComboEntry>* out) { out->push_back({u"Blues", 0, 0}); }
};

// Fills a control for each field and checks the entry count, the selection and the edit text.
TEST_F(RowServices, ComboLists) {
  ispFrameHooks f{};
  f.ratings = fakeFillers::ratings;
  f.colorLabels = fakeFillers::labels;
  f.fieldValues = fakeFillers::values;
  f.genres = fakeFillers::genres;
  ispSetFrameHooks(&f);
  const ispControlPool& pool = isp().controls;
  struct {
    // For the colour label, n.a. comes before Red and Blue, giving three entries: number 0 selects
    // index 0 and number 2 selects index 2.
    uint32_t field;
    uint16_t kind;
    int32_t number;
    std::u16string text;
    size_t entries;
    // Location and genre expect -1 for number 0 although their entry has data 0, because these
    // fields are not selected by number. Their text goes into the edit instead.
    int32_t selected;
    std::u16string editText;
  } cases[] = {
      {ispFieldRating, ispCtlList, 3, u"", 6, 3, u""},
      {ispFieldRating, ispCtlList, -2, u"", 7, 6, u""},
      {ispFieldRating, ispCtlList, 9, u"", 6, -1, u""},
      {ispFieldColorLabel, ispCtlList, 0, u"", 3, 0, u""},
      {ispFieldColorLabel, ispCtlList, 2, u"", 3, 2, u""},
      {ispFieldLocation, ispCtlCombo, 0, u"Cellar", 1, -1, u"Cellar"},
      {ispFieldLocation, ispCtlCombo, -2, u"<various>", 2, 1, u"<various>"},
      {ispFieldGenre, ispCtlCombo, 0, u"Jazz", 1, -1, u"Jazz"},
      {ispFieldMediumKind, ispCtlList, 1, u"", 0, -1, u""},  // no filler registered: no entries
      {64238, ispCtlList, 0, u"", 0, -1, u""},
  };
  for (const auto& c : cases) {
    ispRow r = ispMakeRow(ispKindText, c.kind == ispCtlList ? ispKindList : ispKindCombo, c.field, 0, c.text, c.number);
    // Each case gets a new control, so entries from an earlier case cannot satisfy the checks.
    r.valueWindow = ispMakeTestControl(c.kind);
    ASSERT_EQ(ispFillRowCombo(r), stOk);
    const ispControl* ctl = pool.find(r.valueWindow);
    ASSERT_EQ(ctl->entries.size(), c.entries) << c.field << " " << c.number;
    EXPECT_EQ(ctl->selected, c.selected) << c.field << " " << c.number;
    EXPECT_EQ(ctl->text, c.editText) << c.field;
    // The various entry must be the last one and carry -2 as its data.
    if (c.number == -2) {
      EXPECT_EQ(ctl->entries.back(), (ispComboEntry{u"<various>", -2, 0}));
    }
  }
  // The location row asks for values by database field 24, not by its inspector id.
  EXPECT_EQ(fakeFillers::valuesField, 24u);
  EXPECT_EQ(pool.find(ispMakeTestControl(ispCtlList))->entries.size(), 0u);
  // This row never got a value window, so the fill has to report -1.
  ispRow noControl = ispMakeRow(ispKindText, ispKindList, ispFieldRating, 0);
  EXPECT_EQ(ispFillRowCombo(noControl), -1);
  // The colour-label list starts with "n.a.".
  ispRow label = ispMakeRow(ispKindText, ispKindList, ispFieldColorLabel, 0);
  label.valueWindow = ispMakeTestControl(ispCtlList);
  ispFillRowCombo(label);
  EXPECT_EQ(pool.find(label.valueWindow)->entries.front().text, u"n.a.");
}

// The date of a picker pair as the user might leave it: a date or none, and
// the time picker enabled or not.
TEST_F(RowServices, DateRows) {
  ispInspector& s = isp();
  // The field id plays no part in the date functions; what counts is which of the two windows the
  // row has.
  ispRow r = ispMakeRow(ispKindText, ispKindDate, 2117, 8388);
  r.valueWindow = ispMakeTestControl(ispCtlDate);
  r.secondWindow = ispMakeTestControl(ispCtlTime);
  // Minutes since 1960-01-01 00:00, from Python's datetime.
  struct {
    // Value 0 is the one that does not come back: it unsets the date, and an unset date reads as
    // 0xFFFFFFFF.
    rwTime set;
    rwTime read;
  } roundTrips[] = {
      {0, 0xFFFFFFFFu},        // no date
      {1, 1},                  // 1960-01-01 00:01
      {33746400, 33746400},    // 2024-02-29 00:00
      {33747839, 33747839},    // 2024-02-29 23:59
      {21038399, 21038399},    // 1999-12-31 23:59
      {41051714, 41051714},    // 2038-01-19 03:14 (past 32-bit seconds)
      {73720080, 73720080},    // 2100-03-01 12:00
  };
  for (const auto& c : roundTrips) {
    ASSERT_EQ(ispSetRowDate(r, c.set), stOk);
    EXPECT_EQ(ispGetRowDate(r), c.read) << c.set;
    // Holds for 0 as well: the time picker is enabled even when no date is set.
    EXPECT_TRUE(s.controls.find(r.secondWindow)->enabled);
  }
  ispSetRowDate(r, 33746400);
  const dateRecord day = s.controls.find(r.valueWindow)->date;
  EXPECT_EQ(day.year, 2024);
  EXPECT_EQ(day.month, 2);
  EXPECT_EQ(day.day, 29);
  // The time picker disabled: the day's start.
  ispSetRowDate(r, 33747839);
  // Both pickers still hold 23:59, but a disabled time picker adds nothing, which leaves 33747839
  // - 1439 = 33746400.
  s.controls.setEnabled(r.secondWindow, false);
  EXPECT_EQ(ispGetRowDate(r), 33746400u);
  // A date picker holding second 60 reads as 59: the same day.
  s.controls.setEnabled(r.secondWindow, true);
  dateRecord leap = s.controls.find(r.valueWindow)->date;
  leap.second = 60;
  // The time picker still holds 23:59 from the earlier set, so the whole minute value is expected
  // again.
  s.controls.setDate(r.valueWindow, true, leap);
  EXPECT_EQ(ispGetRowDate(r), 33747839u);
  // The date unchecked.
  s.controls.setDate(r.valueWindow, false, leap);
  // The time picker is enabled and holds a time, yet without a date there is no result to add it
  // to.
  EXPECT_EQ(ispGetRowDate(r), 0xFFFFFFFFu);

  // Rows without both pickers.
  ispRow noPickers = ispMakeRow(ispKindText, ispKindDate, 2117, 8388, u"", 77);
  EXPECT_EQ(ispSetRowDate(noPickers, 5), -1);
  // The missing value control is tested first, so the row's number 77 is not used.
  EXPECT_EQ(ispGetRowDate(noPickers), 0u);
  noPickers.valueWindow = ispMakeTestControl(ispCtlValue);
  // With a value control but no time picker, the number is returned as it stands.
  EXPECT_EQ(ispGetRowDate(noPickers), 77u);
  // Number 0 is what sends the reading on to the value text.
  noPickers.number = 0;
  noPickers.valueText = u"2024-02-29";
  // Noon adds 720 minutes to the day start: 33746400 + 720 = 33747120.
  EXPECT_EQ(ispGetRowDate(noPickers), 33746400u + 12 * 60);  // read with noon as its time
}

}  // namespace

/*
 * Checks the appenders against a table of edge cases and then checks that their plain arguments
 * land in the right row fields. Each table case sets the multi-selection flag and the visible
 * elements, calls one appender on a fresh vector and compares the result. The expected values
 * cover skipping, the various number, line breaks and the choice of kinds.
 */
#include "inspector/ispRowAppend.h"

#include <gtest/gtest.h>

#include "inspector/ispTestRows_test.h"

namespace {

// Resets the inspector state before each test, since the appenders read the selection flag and
// visible list from it.
class RowAppend : public ::testing::Test {
 protected:
  void SetUp() override { ispResetState(); }
};

// One call of an appender, what it appends (or not), and the row's kinds,
// text and number.
struct appendCase {
  const char* what;
  bool multi;                    // several items shown
  std::vector<uint32_t> visible;  // the visible elements
  int appender;                  // 0 text, 1 shown text, 2 kind, 3 edit
  uint16_t kind;                 // view kind (2) or edit kind (3)
  std::u16string text;
  uint32_t field;
  int32_t number;
  // Appenders 1 and 2 ignore this flag. For 3, false lets a row through even when its field is
  // hidden.
  bool flag;                     // skip-if-empty (0), check-visible (3)
  // When false, the call must still return stOk, and the expected values after this one are not
  // compared.
  bool appended;
  uint16_t viewKind, editKind;
  std::u16string stored;
  int32_t storedNumber;
};

TEST_F(RowAppend, EdgeCases) {
  // Must equal what ispVariousMark builds from the string table, or the cases expecting -2 would
  // fail.
  const std::u16string v = u"<various>";
  // Holds the fields used by the text and edit cases, so 2001 serves as the hidden one.
  const std::vector<uint32_t> some = {64238, 2000};
  const appendCase cases[] = {
      {"skip empty", false, some, 0, 0, u"", 64238, 0, true, false, 0, 0, u"", 0},
      {"keep empty", false, some, 0, 0, u"", 64238, 0, false, true, ispKindText, 0, u"", 0},
      {"shown empty", false, some, 1, 0, u"", 64238, 0, false, true, ispKindText, 0, u"", 0},
      {"shown hidden", false, some, 1, 0, u"a", 2001, 0, false, false, 0, 0, u"", 0},
      {"shown field 0", false, {}, 1, 0, u"a", 0, 0, false, true, ispKindText, 0, u"a", 0},
      {"shown no list", false, {}, 1, 0, u"a", 64238, 0, false, false, 0, 0, u"", 0},
      {"edit no list", false, {}, 3, ispKindEdit, u"a", 2000, 0, true, false, 0, 0, u"", 0},
      {"edit unchecked", false, {}, 3, ispKindEdit, u"a", 2000, 0, false, true, ispKindText, ispKindEdit, u"a", 0},
      {"edit line break", false, some, 3, ispKindEdit, u"a\nb\rc", 2000, 0, true, true, ispKindText, ispKindTallEdit,
       u"a\r\nb\r\nc", 0},
      {"multi edit CR LF", false, some, 3, ispKindMultiEdit, u"a\nb", 2000, 0, true, true, ispKindText,
       ispKindMultiEdit, u"a\r\nb", 0},
      {"various text", true, some, 0, 0, v, 64238, 0, false, true, ispKindText, 0, v, -2},
      {"various, one item", false, some, 0, 0, v, 64238, 0, false, true, ispKindText, 0, v, 0},
      {"various number kept", true, some, 0, 0, v, 64238, 4, false, true, ispKindText, 0, v, 4},
      {"various edit", true, some, 3, ispKindEdit, v, 2000, 0, true, true, ispKindText, ispKindEdit, v, -2},
      {"various list", true, some, 3, ispKindList, v, 2000, 0, true, true, ispKindText, ispKindList, v, 0},
      {"various kind row", true, some, 2, ispKindPlainText, v, 0, 0, false, true, ispKindPlainText, 0, v, 0},
      {"date", false, some, 3, ispKindDate, u"", 2000, 99, true, true, ispKindText, ispKindDate, u"", 99},
      {"value only", false, some, 3, ispKindValueOnly2, u"x", 2000, 0, true, true, ispKindValueOnly,
       ispKindValueOnly2, u"x", 0},
      {"no view kind", false, some, 3, ispKindPicture2, u"", 2000, 0, true, true, 0, ispKindPicture2, u"", 0},
  };
  for (const appendCase& c : cases) {
    // Both settings are assigned for every case, so nothing carries over from the case before.
    isp().multiSelection = c.multi;
    isp().visibleElements = c.visible;
    std::vector<ispRow> rows;
    // Starts as a failure value, so a case with an appender number outside 0 to 3 fails the stOk
    // check.
    statusCode s = -1;
    switch (c.appender) {
      case 0: s = ispAddTextRow(&rows, 6, ispText(c.text), false, 0, c.flag, c.field, c.number); break;
      case 1: s = ispAddShownTextRow(&rows, 6, ispText(c.text), false, 0, c.field, c.number); break;
      case 2: s = ispAddKindRow(&rows, c.kind, 9148, ispText(c.text), 1, c.field, 1); break;
      // The kind flag is passed as false, which is why the table expects ispKindText; the
      // alternative kind is covered by the next test.
      case 3: s = ispAddEditRow(&rows, c.kind, 8366, ispText(c.text), c.field, c.number, false, 2, c.flag); break;
    }
    EXPECT_EQ(s, stOk) << c.what;
    // Has to be an assertion that stops the test, because rows[0] is read below.
    ASSERT_EQ(rows.size(), c.appended ? 1u : 0u) << c.what;
    if (!c.appended) continue;
    const ispRow& r = rows[0];
    EXPECT_EQ(r.viewKind, c.viewKind) << c.what;
    EXPECT_EQ(r.editKind, c.editKind) << c.what;
    EXPECT_EQ(r.valueText, c.stored) << c.what;
    EXPECT_EQ(r.number, c.storedNumber) << c.what;
    // Appending creates no controls; both window handles are still 0.
    EXPECT_EQ(r.labelWindow, 0u);
    EXPECT_EQ(r.valueWindow, 0u);
  }
}

// Passes a different value for each argument of a call where it matters, so that swapped fields
// would show.
TEST_F(RowAppend, FieldsOfTheRow) {
  // Fields 116 and 64223 are missing here, yet their rows are appended: the text and kind
  // appenders do no visibility test. The edit row asks for the test and passes it with 2000.
  isp().visibleElements = {2000};
  std::vector<ispRow> rows;
  ispAddTextRow(&rows, 8366, ispText(u"t"), true, 3, false, 116, 12);
  ispAddKindRow(&rows, ispKindPlainText, 9148, ispText(u"Creator"), 1, 64223, 1);
  ispAddEditRow(&rows, ispKindMultiEdit, 8366, ispText(u"c"), 2000, 5, true, 2, true);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].viewKind, ispKindTextAlt);
  EXPECT_EQ(rows[0].labelId, 8366);
  EXPECT_EQ(rows[0].spacing, 3);
  EXPECT_EQ(rows[0].fieldId, 116u);
  EXPECT_EQ(rows[0].number, 12);
  EXPECT_EQ(rows[1].editingOnly, 1);
  EXPECT_EQ(rows[1].fieldId, 64223u);
  EXPECT_EQ(rows[1].spacing, 1);
  EXPECT_EQ(rows[2].viewKind, ispKindTextAlt);
  // Number 5 arrives unchanged, as a single item is shown and the text is not the mark.
  EXPECT_EQ(rows[2].number, 5);
  EXPECT_EQ(rows[2].spacing, 2);
}

}  // namespace

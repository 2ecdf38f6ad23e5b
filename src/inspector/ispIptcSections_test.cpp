/*
 * Checks the rows that the IPTC/XMP and Annotations sections get from a stored record, then saving
 * and pasting on top of them. Records come either from pictures tagged and scanned for the test or
 * from the record builder, and fakes answer for the texts that are not in the record. A test sets
 * the fakes and the inspector state, has the fixture build the sections, and compares the
 * flattened rows with a written table. The inspector state and the fakes are global, so each test
 * begins by resetting them.
 */
#include "inspector/ispIptcSections.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <filesystem>
#include <map>

#include "database/dbItemData.h"
#include "database/dbItemTree.h"
#include "database/tokenEngine.h"
#include "generator/brnXMP.h"
#include "inspector/ispElements.h"
#include "inspector/ispFakePort_test.h"
#include "inspector/ispHooks.h"
#include "inspector/ispInspector.h"
#include "inspector/ispLayout.h"
#include "inspector/ispLookups.h"
#include "inspector/ispSave.h"
#include "inspector/ispScannedItems_test.h"
#include "inspector/ispTaggedJpegs_test.h"
#include "inspector/ispXmpRecord.h"
#include "logCapture.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "readers/image/iptcReader.h"
#include "scannedCatalogs.h"
#include "testEnv.h"

namespace {

std::string utf8(std::u16string_view s) { return strViewToUtf8(s); }
// Line breaks of any form as LF.
std::string lf(std::u16string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'\r') {
      out += '\n';
      // A CR LF pair counts as one break: "a\r\nb" becomes "a\nb", and so does "a\rb".
      if (i + 1 < s.size() && s[i + 1] == u'\n') ++i;
    } else {
      out += strViewToUtf8(s.substr(i, 1));
    }
  }
  return out;
}

// What the token layer and the vocabularies answer.
struct fakes {
  // Keyed by field id.
  static inline std::map<uint32_t, std::u16string> texts;
  static inline bool contact = false;
  static inline std::vector<std::u16string> names;
  static void clear() {
    texts.clear();
    contact = false;
    names.clear();
  }
};
// A field without an entry reads as empty, so a test names just the fields that should have a
// value.
strBlock fakeText(const Token&, uint32_t field) {
  auto it = fakes::texts.find(field);
  return strFromView(it == fakes::texts.end() ? std::u16string_view() : std::u16string_view(it->second));
}
bool fakeContact(const Token&) { return fakes::contact; }
// The list is overwritten without being freed, so it has to come in owning nothing.
void fakeNames(strList* out) {
  *out = strList{};
  for (const auto& n : fakes::names) strListAppend(out, strFromView(n), false);
}

// A row as (field, label, view, edit, number, spacing, text with LF breaks).
struct rowOf {
  uint32_t field;
  uint16_t label, view, edit;
  // What this holds depends on the row: the rating (4 for four stars), the date in minutes, or the
  // field id in the writable contact rows.
  int32_t number;
  uint16_t spacing;
  std::string text;
  // Compares all seven members, so a table entry pins the complete row and not just its text.
  bool operator==(const rowOf&) const = default;
};
// Lets a failed comparison print the row readably.
std::ostream& operator<<(std::ostream& o, const rowOf& r) {
  return o << "{" << r.field << ", " << r.label << ", " << r.view << ", " << r.edit << ", " << r.number << ", "
           << r.spacing << ", \"" << r.text << "\"}";
}
// Copies everything out of the section, so the result stays usable after the next build clears the
// inspector's sections.
std::vector<rowOf> rows(const ispSection& s) {
  std::vector<rowOf> out;
  for (const ispRow& r : s.rows)
    out.push_back({r.fieldId, r.labelId, r.viewKind, r.editKind, r.number, r.spacing, lf(r.valueText)});
  return out;
}
// Gives the first row with the label, or null if there is none. The pointer leads into the vector
// passed in, which must outlive it.
const rowOf* labelled(const std::vector<rowOf>& v, uint16_t label) {
  for (const rowOf& r : v)
    if (r.label == label) return &r;
  return nullptr;
}

// A stored record made by the record builder from the texts (slot, text).
std::string record(std::initializer_list<std::pair<uint32_t, std::u16string>> texts, int16_t rating = 0) {
  // Slots that are not named stay zeroed, which is what lets the loop below free all of them
  // alike.
  iptcStrings s{};
  for (const auto& [slot, text] : texts) s.texts[slot] = strFromView(text);
  s.rating = rating;
  DA b = iptcBuildRecord(&s);
  // The length is given explicitly because the record is binary: a zero byte must not end the
  // copy.
  std::string out(reinterpret_cast<const char*>(b.data), b.count);
  memFreeDA(&b);
  for (strBlock& t : s.texts) memFreeDA(&t);
  return out;
}
// Line i reads "Fi=vi", with no break after the last one: 3 gives F0=v0, F1=v1 and F2=v2. The last
// of 1001 lines is therefore F1000=v1000.
std::u16string numbered(uint32_t n) {
  std::u16string out;
  for (uint32_t i = 0; i < n; ++i) {
    if (i) out += u"\r\n";
    out += u"F" + QString::number(i).toStdU16String() + u"=v" + QString::number(i).toStdU16String();
  }
  return out;
}

// The text is copied out before its block is freed.
std::string stars(int16_t n) {
  strBlock s = strFromRating(n, false, false);
  const std::string out = utf8(strView(s));
  memFreeDA(&s);
  return out;
}

// Minutes from 1960-01-01 (the catalog's time) of a day and a time.
rwTime minutes(int y, unsigned m, unsigned d, int h, int mi) {
  using namespace std::chrono;
  // 1960-01-02 at 01:30 is 1 day, so 1440 + 60 + 30 = 1530.
  const auto days = sys_days(year(y) / month(m) / day(d)) - sys_days(year(1960) / January / 1);
  return rwTime(days.count() * 1440 + h * 60 + mi);
}

// Resets the inspector, installs the fakes and offers two ways to get a record: made by record(),
// or taken from the scanned pictures after scanTaggedJpegs().
class IptcSections : public ::testing::Test {
 protected:
  scannedCatalogs lib;
  // Stands in as the shown item until a test scans real ones; the fakes ignore the token they are
  // given.
  Token shown{tokenKindItem, 0, 1, 1, 0};

  void SetUp() override {
    fakes::clear();
    ispResetState();
    isp().visibleElements = ispDefaultElements();
    // The options are set explicitly so that row counts and keyword order do not depend on what an
    // earlier test left. TheWritableTable shows that the performance option adds a debug row.
    optSetBool(prfShowDebugMenu, 0);
    optSetBool(prfScnShowPerformanceStats, 0);
    optSetBool(prfSortTags, 0);
    ispIptcHooks h{fakeText, fakeContact, fakeNames};
    ispSetIptcHooks(&h);
  }
  void TearDown() override {
    ispSetIptcHooks(nullptr);
  }

  // Both sections of the record: (IPTC/XMP rows, Annotations rows, whether
  // the Annotations section exists).
  struct built {
    std::vector<rowOf> iptc, notes;
    // Kept apart from the rows because a section can exist and still be empty, as the edge cases
    // show for Annotations.
    bool hasIptc = false, hasNotes = false;
    // Stays 0 as well when there is no section, so it says something only together with hasNotes.
    uint8_t notesEditingOnly = 0;
  };
  // Builds the sections of the shown item and returns them flattened. A null rec means an item
  // without a record and is passed on as null with size 0.
  built build(const std::string* rec, bool writable) {
    // Several tests build more than once. Without this the rows and the flag of an earlier build
    // would be taken for those of the new one.
    isp().sections.clear();
    isp().hasAnnotations = false;
    const auto* bytes = rec ? reinterpret_cast<const uint8_t*>(rec->data()) : nullptr;
    ispBuildIptcSection(shown, bytes, rec ? uint32_t(rec->size()) : 0, writable);
    built b;
    for (const ispSection& s : isp().sections) {
      if (s.id == ispSecIptc) {
        b.hasIptc = true;
        b.iptc = rows(s);
      } else if (s.id == ispSecAnnotations) {
        b.hasNotes = true;
        b.notes = rows(s);
        b.notesEditingOnly = s.editingOnly;
      } else {
        // The builder may add just the two sections above; a third one fails the test, but the
        // collecting goes on.
        ADD_FAILURE() << "section " << s.id;
      }
    }
    return b;
  }

  ispTaggedJpegs tagged;
  // Has to run before records, exiftool or tagged.items are used. On success the shown item is
  // tagged.jpg; on false the calling test skips itself.
  bool scanTaggedJpegs() {
    if (!tagged.scan(lib)) return false;
    shown = tagged.items["tagged.jpg"];
    return true;
  }
  // Indexing with an unknown name adds an empty record under it. A test that must tell "no record"
  // from "empty record" asks count() first.
  std::map<std::string, std::string>& records = tagged.records;
  std::map<std::string, QJsonObject>& exiftool = tagged.exiftool;
};

// A missing key, or a value that is not a string, gives an empty text.
std::string json(const QJsonObject& o, const char* key) { return o[key].toString().toStdString(); }
// Joins the entries with LF and none at the end, the form that lf() gives row texts. A value that
// is not an array gives an empty text.
std::string jsonLines(const QJsonObject& o, const char* key) {
  std::string out;
  for (const QJsonValue v : o[key].toArray()) out += (out.empty() ? "" : "\n") + v.toString().toStdString();
  return out;
}

// The expected texts are mostly exiftool's own reading of the same file, so the stored record is
// checked against an independent reader.
TEST_F(IptcSections, ReadOnlyRowsAgreeWithExiftool) {
  if (!scanTaggedJpegs()) GTEST_SKIP() << "exiftool or ImageMagick missing, or the scan stored no records: " << tagged.records.size();
  // These four fields are answered by the token layer and not by the record, so they need fakes.
  fakes::texts = {{2141, u"alt"}, {2142, u"long"}, {164, u"Trips"}, {2171, u"Sète"}};
  // With contact info present the rows 2170 to 2177 are expected as a block, although only 2171
  // has a text.
  fakes::contact = true;
  const QJsonObject& x = exiftool["tagged.jpg"];
  const built b = build(&records["tagged.jpg"], false);
  ASSERT_TRUE(b.hasIptc);
  // Every edit kind is 0. Empty fields such as 2004 or 2124 get no row here, while the writable
  // table lists them. Of the urgency only the first character is compared, because exiftool puts
  // words after the digit. The "?" of the date is replaced in the loop.
  const std::vector<rowOf> expected{
      {2127, 8919, ispKindText, 0, 4, 0, stars(4)},
      {2000, 8366, ispKindText, 0, 0, 0, json(x, "IPTC:Caption-Abstract")},
      {2141, 9204, ispKindText, 0, 0, 0, "alt"},
      {2142, 9205, ispKindText, 0, 0, 0, "long"},
      {2002, 8368, ispKindText, 0, 0, 2, json(x, "IPTC:Writer-Editor")},
      {2001, 8372, ispKindText, 0, 0, 0, json(x, "IPTC:ObjectName")},
      {2003, 8370, ispKindText, 0, 0, 0, json(x, "IPTC:Headline")},
      {2009, 8392, ispKindText, 0, 0, 0, json(x, "IPTC:City")},
      {2010, 8394, ispKindText, 0, 0, 0, json(x, "IPTC:Province-State")},
      {2139, 8374, ispKindText, 0, 0, 0, jsonLines(x, "IPTC:Keywords")},
      {2015, 8400, ispKindText, 0, 0, 0, json(x, "IPTC:CopyrightNotice")},
      {2013, 8376, ispKindText, 0, 0, 0, json(x, "IPTC:Category")},
      {2117, 8388, ispKindText, 0, int32_t(minutes(2024, 5, 17, 13, 30)), 0, "?"},
      {2116, 8500, ispKindText, 0, 0, 0, json(x, "IPTC:Urgency").substr(0, 1)},
      {2135, 9032, ispKindText, 0, 0, 0, jsonLines(x, "XMP-iptcExt:PersonInImage")},
      {164, 9293, ispKindText, 0, 0, 0, "Trips"},
      {ispCreatorContactGroup, 0, ispKindPlainText, 0, 0, 1, "Creator Contact Info"},
      {2005, 8378, ispKindText, 0, 0, 0, json(x, "IPTC:By-line")},
      {2006, 8380, ispKindText, 0, 0, 0, json(x, "IPTC:By-lineTitle")},
      {2170, 9151, ispKindText, 0, 0, 0, ""},
      {2171, 9152, ispKindText, 0, 0, 0, "S\xc3\xa8te"},
      {2172, 9153, ispKindText, 0, 0, 0, ""},
      {2173, 9154, ispKindText, 0, 0, 0, ""},
      {2174, 9155, ispKindText, 0, 0, 0, ""},
      {2175, 9156, ispKindText, 0, 0, 0, ""},
      {2176, 9157, ispKindText, 0, 0, 0, ""},
      {2177, 9158, ispKindText, 0, 0, 0, ""},
  };
  // Must stop the test on a mismatch, since the loop indexes both lists by the same number.
  ASSERT_EQ(b.iptc.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    rowOf want = expected[i];
    if (want.field == 2117) want.text = b.iptc[i].text;  // the date text: checked below
    EXPECT_EQ(b.iptc[i], want) << i;
  }
  // The date text is that of the stored date and time, which is exiftool's.
  strBlock date = strFromRwTime(minutes(2024, 5, 17, 13, 30), cnvDateShortTime, false);
  EXPECT_EQ(labelled(b.iptc, 8388)->text, lf(strView(date)));
  memFreeDA(&date);
  // The annotations as the file holds them, the name as the label part.
  EXPECT_EQ(jsonLines(x, "XMP-mediapro:UserFields"), "Client=Acme\nProject=X");
  // Read-only annotation rows have field 0; their labels count up from 63000.
  EXPECT_EQ(b.notes, (std::vector<rowOf>{{0, 63000, ispKindTextAlt, 0, 0, 0, "Client=Acme"},
                                          {0, 63001, ispKindTextAlt, 0, 0, 0, "Project=X"}}));
  EXPECT_TRUE(isp().hasAnnotations);
  // A date at midnight shows without its time of day.
  const built night = build(&records["midnight.jpg"], false);
  strBlock day = strFromRwTime(minutes(2023, 12, 31, 0, 0), cnvDateShort, false);
  // Guards the lookups below, which use the returned pointer unchecked.
  ASSERT_NE(labelled(night.iptc, 8388), nullptr);
  EXPECT_EQ(labelled(night.iptc, 8388)->text, lf(strView(day)));
  EXPECT_EQ(labelled(night.iptc, 8388)->number, int32_t(minutes(2023, 12, 31, 0, 0)));
  memFreeDA(&day);
  EXPECT_EQ(labelled(night.iptc, 8919)->text, "");  // unrated: the row is there, empty
  // This picture shows no caption, and a read-only section has no row for an empty one.
  EXPECT_EQ(labelled(night.iptc, 8366), nullptr);
  // Accepts either form of "no annotations": no section at all, or one that shows only while
  // editing.
  EXPECT_FALSE(night.hasNotes && !night.notesEditingOnly);
}

// Builds the same record as the read-only test, but expects a row for each editable field, empty
// or not. Rows with edit kind 0, such as category and urgency, stay static.
TEST_F(IptcSections, TheWritableTable) {
  if (!scanTaggedJpegs()) GTEST_SKIP() << "exiftool or ImageMagick missing, or the scan stored no records: " << tagged.records.size();
  fakes::texts = {{2141, u"alt"}, {164, u"Trips"}, {2177, u"https://example.org"}};
  const std::string& rec = records["tagged.jpg"];
  const int32_t when = int32_t(minutes(2024, 5, 17, 13, 30));
  // Without contact info the group header shows only while editing.
  const std::vector<rowOf> expected{
      {2127, 8919, ispKindText, ispKindList, 4, 0, stars(4)},
      {2000, 8366, ispKindText, ispKindTallEdit, 0, 0, "Sea & sky at S\xc3\xa8te"},
      {2141, 9204, ispKindText, ispKindTallEdit, 0, 0, "alt"},
      {2142, 9205, ispKindText, ispKindTallEdit, 0, 0, ""},
      {2002, 8368, ispKindText, ispKindMultiEdit, 0, 2, "Ann"},
      {2001, 8372, ispKindText, ispKindMultiEdit, 0, 0, "Harbour"},
      {2003, 8370, ispKindText, ispKindMultiEdit, 0, 0, "Boats"},
      {2004, 8386, ispKindText, ispKindTallEdit, 0, 0, ""},
      {2007, 8382, ispKindText, ispKindMultiEdit, 0, 0, ""},
      {2008, 8384, ispKindText, ispKindMultiEdit, 0, 0, ""},
      {2124, 8649, ispKindText, ispKindMultiEdit, 0, 1, ""},
      {2009, 8392, ispKindText, ispKindMultiEdit, 0, 0, "S\xc3\xa8te"},
      {2010, 8394, ispKindText, ispKindMultiEdit, 0, 0, "H\xc3\xa9rault"},
      {2011, 8396, ispKindText, ispKindMultiEdit, 0, 2, ""},
      {2139, 8374, ispKindText, ispKindTallEdit, 0, 0, "sea\nboat\nsky"},
      {2015, 8400, ispKindText, ispKindMultiEdit, 0, 0, "\xc2\xa9 2024 Ann"},
      {2125, 8650, ispKindText, ispKindMultiEdit, 0, 0, ""},
      {2012, 8499, ispKindText, ispKindMultiEdit, 0, 0, ""},
      {2013, 8376, ispKindText, 0, 0, 0, "TRV"},
      {2117, 8388, ispKindText, ispKindDate, when, 0, "?"},
      {2116, 8500, ispKindText, 0, 0, 0, "5"},
      {2135, 9032, ispKindText, ispKindTallEdit, 0, 0, "Ann Lee\nBo Dahl"},
      {164, 9293, ispKindText, 0, 0, 0, "Trips"},
      {ispCreatorContactGroup, 0, ispKindPlainText, 0, 0, 1, "Creator Contact Info"},
      {2005, 8378, ispKindText, ispKindMultiEdit, 0, 0, "Ann Lee"},
      {2006, 8380, ispKindText, ispKindMultiEdit, 0, 0, "Photographer"},
      {2170, 9151, ispKindTextAlt, ispKindMultiEdit, 2170, 0, ""},
      {2171, 9152, ispKindTextAlt, ispKindMultiEdit, 2171, 0, ""},
      {2172, 9153, ispKindTextAlt, ispKindMultiEdit, 2172, 0, ""},
      {2173, 9154, ispKindTextAlt, ispKindMultiEdit, 2173, 0, ""},
      {2174, 9155, ispKindTextAlt, ispKindMultiEdit, 2174, 0, ""},
      {2175, 9156, ispKindTextAlt, ispKindMultiEdit, 2175, 0, ""},
      {2176, 9157, ispKindTextAlt, ispKindMultiEdit, 2176, 0, ""},
      {2177, 9158, ispKindTextAlt, ispKindMultiEdit, 2177, 0, "https://example.org"},
  };
  built b = build(&rec, true);
  ASSERT_EQ(b.iptc.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    rowOf want = expected[i];
    if (want.field == 2117) want.text = b.iptc[i].text;
    EXPECT_EQ(b.iptc[i], want) << i;
  }
  // Counting from 0, row 23 is the contact group's header. The flag is not part of rowOf, so it is
  // read from the section itself.
  EXPECT_EQ(isp().sections[0].rows[23].editingOnly, 1);  // no creator contact info
  // Edit values carry CR LF breaks.
  EXPECT_EQ(isp().sections[0].rows[14].valueText, u"sea\r\nboat\r\nsky");
  // With option 83 the keyword debug rows follow the keywords: the paths'
  // row only when paths are stored; the last debug row needs a stored text.
  optSetBool(prfScnShowPerformanceStats, 1);
  b = build(&rec, true);
  // One row more and not several: the tagged picture's record has no hierarchical paths.
  ASSERT_EQ(b.iptc.size(), expected.size() + 1);
  // Index 15 is directly behind the keywords at 14. The debug row repeats their text but has field
  // 0 and no edit kind.
  EXPECT_EQ(b.iptc[15], (rowOf{0, 8374, ispKindTextAlt, 0, 0, 0, "sea\nboat\nsky"}));
  const std::string paths = record({{iptcKeywords, u"sea"}, {iptcHierarchicalKeywords, u"place|sea"}});
  b = build(&paths, true);
  ASSERT_NE(labelled(b.iptc, 16416), nullptr);
  EXPECT_EQ(labelled(b.iptc, 16416)->text, "place|sea");
  EXPECT_EQ(labelled(b.iptc, 16416)->field, 0u);
}

TEST_F(IptcSections, EdgeCases) {
  // Three records that differ in one respect each: a caption with rating 3, no caption, and custom
  // fields.
  const std::string captioned = record({{iptcCaption, u"Sea"}, {iptcCity, u"Town"}}, 3);
  const std::string uncaptioned = record({{iptcCity, u"Town"}});
  // The custom fields hold a line with outer blanks, one without "=", and two around the length
  // limit: 38 + 2 = 40 characters and 39 + 2 = 41.
  const std::string notes = record({{iptcCity, u"Town"},
                                    {iptcCustomFields, u" Project = X \r\nRemark\r\n" + std::u16string(38, u'a') +
                                                           u"=b\r\n" + std::u16string(39, u'c') + u"=d"}});
  fakes::texts = {{2141, u"alt"}, {2142, u"long"}};
  std::vector<uint32_t> all = ispDefaultElements();
  // Filters the full list and not the one now visible, so earlier calls do not add up. The order
  // is kept.
  auto without = [&](std::initializer_list<uint32_t> ids) {
    std::vector<uint32_t> v;
    for (uint32_t e : all)
      if (std::find(ids.begin(), ids.end(), e) == ids.end()) v.push_back(e);
    return v;
  };
  // Hiding IPTC/XMP hides Annotations too, whatever the list says of it.
  isp().visibleElements = without({ispSecIptc});
  // Makes sure Annotations is still listed; otherwise its absence below would prove nothing.
  ASSERT_TRUE(std::find(isp().visibleElements.begin(), isp().visibleElements.end(), ispSecAnnotations) !=
              isp().visibleElements.end());
  // Writable and with stored lines, which is when the section would otherwise certainly show.
  built b = build(&notes, true);
  EXPECT_FALSE(b.hasIptc);
  EXPECT_FALSE(b.hasNotes);
  isp().visibleElements = all;
  // A writable item without a record: every visible row, empty; no annotations.
  fakes::texts.clear();
  b = build(nullptr, true);
  EXPECT_TRUE(b.hasIptc);
  EXPECT_FALSE(b.hasNotes);
  for (const rowOf& r : b.iptc)
    if (r.field != ispCreatorContactGroup) {
      // The group header is left out of this check since it has a fixed text of its own.
      EXPECT_EQ(r.text, "") << r;
    }
  // Seen from the 34 rows of the writable table: 2013, 2116 and 164 have nothing to show here, and
  // 34 - 3 = 31.
  EXPECT_EQ(b.iptc.size(), 31u);  // the 37 rows but the debug, category, urgency, profile and sets rows
  fakes::texts = {{2141, u"alt"}, {2142, u"long"}};
  // A rated read-only item with the Rating field hidden keeps its rating row.
  isp().visibleElements = without({ispFieldRating});
  b = build(&captioned, false);
  ASSERT_FALSE(b.iptc.empty());
  EXPECT_EQ(b.iptc[0], (rowOf{2127, 8919, ispKindText, 0, 3, 0, stars(3)}));
  // ... but a hidden Caption is gone, and with it nothing else.
  isp().visibleElements = without({2000});
  b = build(&captioned, false);
  EXPECT_EQ(labelled(b.iptc, 8366), nullptr);
  // Alt Text depends on a caption being stored, not on its row being visible.
  EXPECT_NE(labelled(b.iptc, 9204), nullptr);
  isp().visibleElements = all;
  // Alt Text and Extended Description only beside a stored caption.
  b = build(&uncaptioned, false);
  // The fakes still answer both texts, so only the missing caption can keep these rows away.
  EXPECT_EQ(labelled(b.iptc, 9204), nullptr);
  EXPECT_EQ(labelled(b.iptc, 9205), nullptr);
  EXPECT_EQ(labelled(b.iptc, 8392)->text, "Town");
  // An empty annotations block: the section only while editing.
  EXPECT_TRUE(b.hasNotes);
  // The section has to exist though it is empty, or there would be no place to add a first
  // annotation.
  EXPECT_EQ(b.notesEditingOnly, 1);
  EXPECT_TRUE(b.notes.empty());
  EXPECT_FALSE(isp().hasAnnotations);
  // While editing: the listed field the item lacks first, the outer blanks
  // gone, the line without "=" dropped, 40 and 41 characters.
  fakes::names = {u"Client", u"project"};
  b = build(&notes, true);
  EXPECT_EQ(b.notesEditingOnly, 0);
  EXPECT_TRUE(isp().hasAnnotations);
  const std::string a38(38, 'a'), c39(39, 'c');
  // While editing, the field id equals the label, so that a row can be found again for saving. 40
  // characters still get the multi edit, 41 the tall one.
  EXPECT_EQ(b.notes, (std::vector<rowOf>{{63000, 63000, ispKindText, ispKindMultiEdit, 0, 0, "Client="},
                                          {63001, 63001, ispKindText, ispKindMultiEdit, 0, 0, "project="},
                                          {63002, 63002, ispKindText, ispKindMultiEdit, 0, 0, "Project = X"},
                                          {63003, 63003, ispKindText, ispKindMultiEdit, 0, 0, a38 + "=b"},
                                          {63004, 63004, ispKindText, ispKindTallEdit, 0, 0, c39 + "=d"}}));
  // Read-only: every line as stored, the one without "=" too.
  b = build(&notes, false);
  // The listed names are still set, yet no empty "Client=" appears: lines for missing fields are
  // added only while editing.
  EXPECT_EQ(b.notes, (std::vector<rowOf>{{0, 63000, ispKindTextAlt, 0, 0, 0, " Project = X "},
                                          {0, 63001, ispKindTextAlt, 0, 0, 0, "Remark"},
                                          {0, 63002, ispKindTextAlt, 0, 0, 0, a38 + "=b"},
                                          {0, 63003, ispKindTextAlt, 0, 0, 0, c39 + "=d"}}));
}

// Calls the matching directly, without a record or a section.
TEST_F(IptcSections, MatchingAnnotationLines) {
  // The listed names in their order with the item's line of that name, then the rest.
  struct matchCase {
    std::vector<std::u16string> names, lines, result;
  };
  // In the first case "Project" takes "project=X" and keeps the item's spelling, "Client" has no
  // line and becomes "Client=", and "Remark" is dropped for lack of "=". In the second, "=2" is
  // dropped because its name is empty.
  const std::vector<matchCase> cases{
      {{u"Project", u"Client"}, {u"project=X", u"Remark", u"note="}, {u"project=X", u"Client=", u"note="}},
      {{}, {u"a=1", u"=2", u"b=2"}, {u"a=1", u"b=2"}},
      {{u"A"}, {u"a=1", u"A=2"}, {u"a=1", u"A=2"}},  // a second line of a matched name goes last
      {{u"A"}, {u"a=", u"A=2"}, {u"A=2"}},           // unless the first was empty
      {{u"A", u"B"}, {}, {u"A=", u"B="}},
  };
  for (const matchCase& c : cases) {
    fakes::names = c.names;
    strList l{};
    for (const auto& line : c.lines) strListAppend(&l, strFromView(line), false);
    // The list is rewritten in place.
    ansMatchList(&l);
    std::vector<std::u16string> got;
    for (uint64_t i = 0; i < l.count; ++i) {
      strBlock e = strListGet(l, i);
      // Copied, since the block is freed right after.
      got.emplace_back(strView(e));
      memFreeDA(&e);
    }
    strListFree(&l);
    EXPECT_EQ(got, c.result) << utf8(c.lines.empty() ? u"" : c.lines[0]);
  }
}

TEST_F(IptcSections, AnnotationRowsStayInTheirRange) {
  // 1001 lines fill the range exactly, 3000 go far beyond it. Labels are 16 bits wide and start at
  // 63000: without a limit the last of 3000 lines would get 65999, which wraps to 463 and could be
  // taken for another row's label.
  for (uint32_t lines : {1001u, 3000u}) {
    const std::string rec = record({{iptcCustomFields, numbered(lines)}});
    for (bool writable : {true, false}) {
      // Created anew for each build, so that messages of the previous pass are not counted.
      logCapture log;
      const built b = build(&rec, writable);
      ASSERT_EQ(b.notes.size(), ispAnnotationRowsMax) << lines;
      for (const rowOf& r : b.notes) {
        EXPECT_GE(r.label, ispLabelAnnotationFirst);
        EXPECT_LE(r.label, ispLabelAnnotationLast);
      }
      EXPECT_EQ(b.notes.back().label, ispLabelAnnotationLast);
      // The lines kept are the first ones, F0 to F1000.
      EXPECT_EQ(b.notes.back().text, "F1000=v1000");
      // One message per build, however many lines are left out, and none when the lines just fit.
      EXPECT_EQ(log.count("isp annotations: lines left out"), lines > ispAnnotationRowsMax ? 1u : 0u) << lines;
    }
  }
}

// Saving the last of 3,000 annotation lines sends that one line.
std::vector<std::string> g_notes;
statusCode noteWrite(const Token&, uint32_t field, const strBlock& text, int32_t, int32_t, bool) {
  g_notes.push_back(std::to_string(field) + " " + utf8(strView(text)));
  return stOk;
}
// Records writes that go the other way, so that a stray field shows up as an extra entry in the
// comparison.
statusCode otherWrite(const Token&, uint32_t field, const strBlock&, int32_t, int32_t, bool) {
  g_notes.push_back("field " + std::to_string(field));
  return stOk;
}

// Goes the full way from the record through layout and typing to the write hook, for the last row
// that the range allows.
TEST_F(IptcSections, SavingTheLastAnnotationSendsThatLine) {
  const std::string rec = record({{iptcCustomFields, numbered(3000)}});
  const auto [cat, items] = ispScanTwoItems(lib, "Holiday", 2048);
  ASSERT_EQ(items.size(), 2u);
  shown = items[0];
  ispFakePort port;
  ispInspector& st = isp();
  // The state must be complete before the layout and the save, which work on the inspector and not
  // on the fixture.
  st.shown = shown;
  st.editing = true;
  st.metadataWritable = true;
  st.windowWidth = 340;
  st.clientWidth = 323;
  // A global that the fixture does not reset.
  g_notes.clear();
  ispWriteHooks w{};
  w.setXmpItem = otherWrite;
  w.editAnnotationsItem = noteWrite;
  ispSetWriteHooks(&w);
  const built b = build(&rec, true);
  ASSERT_EQ(b.notes.size(), ispAnnotationRowsMax);
  ispLayout();
  // Points into the section's rows, so the sections must not be built again before its last use.
  ispRow* last = nullptr;
  ASSERT_EQ(ispFindField(ispFieldAnnotationLast, &last), stOk);
  port.type(last->valueWindow, u"changed");
  EXPECT_EQ(saveEditedValues(nullptr, true), stOk);
  // Only the value was typed; the name F1000 is put back in front of it. A single entry proves
  // that the other 1000 rows were not written.
  EXPECT_EQ(g_notes, (std::vector<std::string>{"2137 F1000=changed"}));
  // TearDown handles the IPTC hooks only, so the write hooks are cleared here.
  ispSetWriteHooks(nullptr);
}

// Gives six entries, for 0 to 5 stars; entry 3 has the text "***" and the number 3.
void fiveRatings(std::vector<ispComboEntry>* out) {
  for (int32_t i = 0; i <= 5; ++i) out->push_back({std::u16string(size_t(i), u'*'), i, 0});
}

// Copy and paste of the XMP record between the writable sections of real
// tagged pictures: what the first item shows, the second shows after the
// paste, the midnight date included.
TEST_F(IptcSections, AnXmpRecordCopiedFromATaggedJpegPastesIntoAnUntaggedOne) {
  if (!scanTaggedJpegs()) GTEST_SKIP() << "no exiftool or ImageMagick";
  ispFrameHooks frame{};
  frame.ratings = fiveRatings;
  ispSetFrameHooks(&frame);
  ispInspector& st = isp();
  st.editing = true;
  st.metadataWritable = true;
  st.windowWidth = 340;
  st.clientWidth = 323;
  // The order matters: the record is read from the form, so the item has to be shown, built and
  // laid out before the copy.
  auto showAndCopy = [&](const char* name) {
    shown = tagged.items[name];
    st.shown = shown;
    build(&records[name], true);
    ispLayout();
    return strTakeText(ispXmpRecord(true));
  };
  // The midnight picture comes last on purpose: the check after the loop reads the form as this
  // pass leaves it.
  for (const char* from : {"tagged.jpg", "midnight.jpg"}) {
    SCOPED_TRACE(from);
    const std::u16string record = showAndCopy(from);
    // An empty copy would paste nothing and could still compare equal below.
    ASSERT_TRUE(record.starts_with(u"<IPTC>"));
    shown = tagged.items["plain.jpg"];
    st.shown = shown;
    // Asks count() first, so that a picture without a record is passed as null and not as an empty
    // record.
    build(records.count("plain.jpg") ? &records["plain.jpg"] : nullptr, true);
    ispLayout();
    strBlock text = strFromView(record);
    EXPECT_EQ(ispApplyXmpRecord(text), stOk);
    memFreeDA(&text);
    // Category and Urgency are static rows of the writable form, and an
    // item without a record has no Annotations section to paste into.
    std::u16string want = record;
    for (std::u16string tag : {u"xmpCategories", u"xmpUrgency", u"xmpCustomFields"}) {
      const size_t at = want.find(u"<" + tag + u">");
      // The length runs from "<" to behind the closing tag's line break. The 4 stands for the
      // characters "<", "/", ">" and LF around the tag's name.
      if (at != std::u16string::npos) want.erase(at, want.find(u"</" + tag + u">\n", at) + tag.size() + 4 - at);
    }
    // Copies again from the second item's form and compares this with what was pasted.
    EXPECT_EQ(strTakeText(ispXmpRecord(true)), want);
  }
  // The row shows a midnight date without its time, but the copied text has to carry 00:00.
  EXPECT_NE(strTakeText(ispXmpRecord(false)).find(u"<xmpDateCreated>31.12.2023 00:00</xmpDateCreated>"),
            std::u16string::npos);
  ispSetFrameHooks(nullptr);
}

}  // namespace

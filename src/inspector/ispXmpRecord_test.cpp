/*
 * Builds inspector sections in memory, lays them out and compares the record texts and the
 * controls with exact expectations. The fixture resets the shared state behind isp() before each
 * test, and a test that needs a second item resets it again itself. Most tests go through item(),
 * which adds three sections in a fixed order, so sections[0] to sections[2] can be addressed by
 * index. Rows have to be laid out before their controls are read, because row() and text() look at
 * the live controls and not at the stored values.
 */
#include "inspector/ispXmpRecord.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/conversion.h"
#include "core/log.h"
#include "inspector/ispHooks.h"
#include "inspector/ispLayout.h"
#include "inspector/ispLookups.h"
#include "inspector/ispRowServices.h"
#include "inspector/ispScrolling.h"
#include "inspector/ispTestRows_test.h"

namespace {

std::u16string take(strBlock s) { return strTakeText(s); }

rwTime at(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute) {
  // The fields not set stay zero, seconds included, so a time that went through the record's
  // minute-precise text can compare equal.
  dateRecord d{};
  d.year = year, d.month = month, d.day = day, d.hour = hour, d.minute = minute;
  return cnvSystemTime2RwTime(&d);
}

void fillRatings(std::vector<ispComboEntry>* out) {
  // Six entries, whose data equals their number of stars; the first has an empty text and data 0,
  // which the record treats as no rating.
  for (int32_t i = 0; i <= 5; ++i) out->push_back({std::u16string(size_t(i), u'*'), i, 0});
}

// The annotation rows of the Annotations section (the header's tool
// buttons are rows too).
std::vector<const ispRow*> annotationRows() {
  // Relies on Annotations being the second section. The pointers hold until a row is added, so the
  // tests collect them after the paste.
  std::vector<const ispRow*> out;
  for (const ispRow& r : isp().sections[1].rows)
    if (ispIsAnnotationRow(r)) out.push_back(&r);
  return out;
}

class XmpRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    // Static, because its address is handed over and has to outlive SetUp; TearDown takes it back.
    static ispFrameHooks frame = [] {
      ispFrameHooks f{};
      f.ratings = fillRatings;
      return f;
    }();
    ispSetFrameHooks(&frame);
    // The reset comes before the shown item and the window flags are set, or it could undo them.
    ispResetState();
    ispInspector& s = isp();
    s.shown = Token{tokenKindItem, 1, 2, 3, 0};
    s.windowExists = s.visible = true;
  }
  void TearDown() override { ispSetFrameHooks(nullptr); }

  static ispRow& row(uint32_t field) {
    ispRow* r = nullptr;
    // EXPECT rather than ASSERT, since a function that returns a value cannot use ASSERT. A
    // missing field fails the test and the empty row keeps it running.
    EXPECT_EQ(ispFindField(field, &r), stOk) << field;
    static ispRow none;
    return r ? *r : none;
  }
  static std::u16string text(uint32_t field) { return isp().controls.port().text(row(field).valueWindow); }

  // An item's IPTC/XMP section (rating, caption, city, a recording date,
  // keywords, the creator), Annotations with one row, then Information
  // below it; laid out for viewing or editing.
  static void item(bool editing, rwTime date = 0) {
    ispInspector& s = isp();
    // Both flags are set before the layout at the end, so that the rows are laid out for the
    // wanted mode.
    s.editing = editing;
    s.metadataWritable = true;
    // Text and number differ on purpose: the stars are what is shown, the 4 is what the record
    // must carry.
    ispRow rating = ispMakeRow(ispKindText, ispKindList, ispFieldRating, 8396, u"****", 4);
    ispRow recorded = ispMakeRow(ispKindText, ispKindDate, 2117, 8388, u"", int32_t(date));
    s.sections.push_back(ispMakeSection(
        ispSecIptc, {rating, ispMakeRow(ispKindText, ispKindTallEdit, 2000, 8366, u"Boats at dawn"),
                     ispMakeRow(ispKindText, ispKindEdit, 2009, 8372, u"Porto"), recorded,
                     ispMakeRow(ispKindText, ispKindTallEdit, 2139, 8952, u""),
                     ispMakeRow(ispKindText, ispKindEdit, 2005, 8369, u""),
                     ispMakeRow(ispKindText, ispKindEdit, 2175, 9156, u"")}));
    // The id 63000 is the first a paste may give out, so a paste into this item has to step over
    // it.
    s.sections.push_back(ispMakeSection(
        ispSecAnnotations, {ispMakeRow(ispKindTextAlt, ispKindMultiEdit, 63000, 63000, u"Client=Acme")}));
    // Stands below Annotations so that a paste which adds rows has something to move down.
    s.sections.push_back(ispMakeSection(ispSecInformation, {ispMakeRow(ispKindText, 0, 116, 6, u"stored")}));
    ispLayout();
  }
};

TEST_F(XmpRecord, TheTagsAreTheListColumnsKeys) {
  const std::pair<uint32_t, const char16_t*> table[] = {
      {2000, u"xmpCaption"},        {2001, u"xmpObjectName"},      {2002, u"xmpCaptionWriter"},
      {2003, u"xmpHeadline"},       {2004, u"xmpInstructions"},    {2005, u"xmpByline"},
      {2006, u"xmpBylineTitle"},    {2007, u"xmpCredit"},          {2008, u"xmpSource"},
      {2009, u"xmpCity"},           {2010, u"xmpState"},           {2011, u"xmpCountry"},
      {2012, u"xmpTransmission"},   {2013, u"xmpCategories"},      {2015, u"xmpCopyright"},
      {2116, u"xmpUrgency"},        {2117, u"xmpDateCreated"},     {2123, u"xmpColorProfile"},
      {2124, u"xmpLocation"},       {2125, u"xmpUsageTerms"},      {2127, u"xmpRating"},
      {2135, u"xmpPeople"},         {2139, u"xmpKeywords"},        {2141, u"xmpAltText"},
      {2142, u"xmpExtendedDescription"}, {2170, u"xmpContactAddress"}, {2171, u"xmpContactCity"},
      {2172, u"xmpContactState"},   {2173, u"xmpContactZIPCode"},  {2174, u"xmpContactCountry"},
      {2175, u"xmpContactPhone"},   {2176, u"xmpContactEmail"},    {2177, u"xmpContactWebsite"},
  };
  for (const auto& [field, tag] : table) EXPECT_EQ(ispXmpTag(field), tag) << field;
  // An id outside the IPTC range has no tag, which keeps such rows out of the records.
  EXPECT_EQ(ispXmpTag(64238), u"");
}

TEST_F(XmpRecord, TheRecordOfTheShownRows) {
  item(false);
  // The order is that of the rows, so the rating precedes the caption. The empty keywords, creator
  // and phone and the date 0 leave no trace.
  EXPECT_EQ(take(ispXmpRecord(false)),
            u"<IPTC><xmpRating>4</xmpRating>\n<xmpCaption>Boats at dawn</xmpCaption>\n<xmpCity>Porto</xmpCity>\n"
            u"</IPTC>\n");
  EXPECT_EQ(take(ispAnnotationsRecord()), u"<IPTC><xmpCustomFields>Client=Acme</xmpCustomFields>\n</IPTC>\n");
  // No value at all: no tags around nothing.
  ispResetState();
  // One row with an empty text: the section exists, yet both records must come out empty.
  isp().sections.push_back(ispMakeSection(ispSecIptc, {ispMakeRow(ispKindText, ispKindEdit, 2000, 8366, u"")}));
  ispLayout();
  EXPECT_EQ(take(ispXmpRecord(true)), u"");
  EXPECT_EQ(take(ispContactRecord()), u"");
}

TEST_F(XmpRecord, EditedValuesDatesAndMarkupGoOutAsTheEditsShowThem) {
  // Midnight is chosen because a time of 00:00 is easily taken for no time at all.
  item(true, at(2021, 6, 5, 0, 0));
  isp().controls.setText(row(2000).valueWindow, u"<b>Tom & \"Jerry\" ©</b>");
  isp().controls.setText(row(2139).valueWindow, u"beach\r\nsea");
  isp().controls.setText(row(2175).valueWindow, u"+351 1");
  const std::u16string record = take(ispXmpRecord(false));
  // The value begins with "<", so a line feed follows the opening tag; elementOf has to remove it
  // again for the round trip below to match.
  EXPECT_NE(record.find(u"<xmpCaption>\n&lt;b&gt;Tom &amp; &quot;Jerry&quot; &copy;&lt;/b&gt;</xmpCaption>\n"),
            std::u16string::npos)
      << std::string(record.begin(), record.end());
  // Midnight stays midnight.
  EXPECT_NE(record.find(u"<xmpDateCreated>05.06.2021 00:00</xmpDateCreated>\n"), std::u16string::npos);
  EXPECT_NE(record.find(u"<xmpKeywords>beach\r\nsea</xmpKeywords>\n"), std::u16string::npos);
  // The creator row is empty, and caption and keywords are not contact fields, so the phone alone
  // remains.
  EXPECT_EQ(take(ispContactRecord()), u"<IPTC><xmpContactPhone>+351 1</xmpContactPhone>\n</IPTC>\n");
  // The same record into a second item reads back the same, once decoded.
  const strBlock copied = strFromView(record);
  ispResetState();
  item(true);
  EXPECT_EQ(ispApplyXmpRecord(copied), stOk);
  EXPECT_EQ(text(2000), u"<b>Tom & \"Jerry\" ©</b>");
  EXPECT_EQ(ispGetRowDate(row(2117)), at(2021, 6, 5, 0, 0));
  // Writing the second item must give the identical text; a value encoded or decoded twice would
  // show up here.
  EXPECT_EQ(take(ispXmpRecord(false)), record);
  // The block is const, and memFreeDA wants a pointer it may write to, hence the copy of the
  // handle.
  strBlock freed = copied;
  memFreeDA(&freed);
}

TEST_F(XmpRecord, DifferingValuesOfSeveralItemsAreNoValues) {
  ispInspector& s = isp();
  s.multiSelection = true;
  // The rating and the caption carry both the mark and its number, the headline the mark alone,
  // which reaches the last check of rowValue. The city is the one real value and must survive.
  s.sections.push_back(ispMakeSection(
      ispSecIptc, {ispMakeRow(ispKindText, 0, ispFieldRating, 8396, ispVariousMark(), ispNumberVarious),
                   ispMakeRow(ispKindText, 0, 2000, 8366, ispVariousMark(), ispNumberVarious),
                   ispMakeRow(ispKindText, 0, 2003, 8370, ispVariousMark()),
                   ispMakeRow(ispKindText, 0, 2009, 8372, u"Porto")}));
  // Here the mark stands behind the name, so it is found only once the line is cut after its "=".
  s.sections.push_back(ispMakeSection(
      ispSecAnnotations, {ispMakeRow(ispKindTextAlt, 0, 63000, 63000, u"Client=" + ispVariousMark())}));
  ispLayout();
  EXPECT_EQ(take(ispXmpRecord(true)), u"<IPTC><xmpCity>Porto</xmpCity>\n</IPTC>\n");
}

TEST_F(XmpRecord, ApplyingChangesOnlyEditableRowsWhileEditing) {
  // One element of each kind that is applied differently: an empty text that clears, a text, a
  // rating and a date.
  const strBlock record = strFromView(
      u"<IPTC><xmpCaption></xmpCaption>\n<xmpCity>Lisbon</xmpCity>\n<xmpRating>2</xmpRating>\n"
      u"<xmpDateCreated>01.02.2003 04:05</xmpDateCreated>\n</IPTC>\n");
  struct applyCase {
    const char* name;
    bool editing, writable, readOnly;
    statusCode want;
    bool changes;
  };
  // A record meant for unwritable metadata is refused with an error, while editing off and a
  // read-only item return 0 and simply change nothing.
  const applyCase cases[] = {
      {"editing a writable item", true, true, false, stOk, true},
      {"editing off", false, true, false, stOk, false},
      {"a read-only item", true, true, true, stOk, false},
      {"metadata not writable", true, false, false, ispNotEditableNow, false},
  };
  for (const applyCase& c : cases) {
    SCOPED_TRACE(c.name);
    ispResetState();
    item(c.editing);
    // Set after the layout, so the controls already exist and it must be the apply step itself
    // that leaves them alone.
    isp().metadataWritable = c.writable;
    isp().readOnly = c.readOnly ? 1 : 0;
    EXPECT_EQ(ispApplyXmpRecord(record), c.want);
    // An element present but empty clears its field.
    EXPECT_EQ(text(2000), c.changes ? u"" : u"Boats at dawn");
    EXPECT_EQ(text(2009), c.changes ? u"Lisbon" : u"Porto");
    if (c.changes) {
      const ispControl* rating = isp().controls.find(row(ispFieldRating).valueWindow);
      ASSERT_NE(rating, nullptr);
      // The selected index is turned into the entry's data, because the rating is that data and
      // not the position.
      const int32_t i = isp().controls.port().selectedIndex(row(ispFieldRating).valueWindow);
      ASSERT_GE(i, 0);
      EXPECT_EQ(rating->entries[size_t(i)].data, 2);
      // The text is day first: "01.02.2003 04:05" is 1 February, not 2 January.
      EXPECT_EQ(ispGetRowDate(row(2117)), at(2003, 2, 1, 4, 5));
    }
  }
  EXPECT_EQ(ispApplyXmpRecord(strBlock{}), -1);
  strBlock freed = record;
  memFreeDA(&freed);
}

TEST_F(XmpRecord, PastedAnnotationsReplaceByNameOrAddRowsBelow) {
  item(true);
  // Position and height are taken before the paste, as both are compared with their later values.
  const int32_t infoTop = isp().controls.find(isp().sections[2].headerWindow)->rect.top;
  const int32_t height = isp().contentHeight;
  // Four lines with a name: "client" matches the existing row, "Job", "Bad" and "Name" are new.
  // The CR LF after "Bad" checks that this break splits too, and the final line feed must not add
  // a row.
  strBlock record = strFromView(u"<IPTC><xmpCustomFields>client=Beta\nJob=Boats\nBad\r\nName=x\n</xmpCustomFields>\n</IPTC>\n");
  EXPECT_EQ(ispPasteAnnotations(record), stOk);
  memFreeDA(&record);
  const std::vector<const ispRow*> a = annotationRows();
  // One row replaced and three added to the one that was there.
  ASSERT_EQ(a.size(), 4u);
  EXPECT_EQ(text(63000), u"Beta") << "the name matched ignoring case";
  // The row's text keeps the bare name, while the value is found in its control.
  EXPECT_EQ(a[1]->valueText, u"Job=");
  EXPECT_EQ(isp().controls.port().text(a[1]->valueWindow), u"Boats");
  EXPECT_EQ(a[2]->valueText, u"Bad=") << "a line without a value adds its name";
  EXPECT_EQ(a[3]->valueText, u"Name=");
  std::set<uint32_t> ids;
  for (const ispRow* r : a) ids.insert(r->fieldId);
  EXPECT_EQ(ids.size(), 4u) << "every added row has its own id";
  const int32_t grown = isp().contentHeight - height;
  EXPECT_GT(grown, 0);
  // The section below must move by exactly the height the whole content gained.
  EXPECT_EQ(isp().controls.find(isp().sections[2].headerWindow)->rect.top, infoTop + grown);
  // Editing off: nothing.
  isp().editing = false;
  strBlock more = strFromView(u"<IPTC><xmpCustomFields>Client=Gamma</xmpCustomFields>\n</IPTC>\n");
  // The direct call reports -1, where ispApplyXmpRecord would return 0 in the same state.
  EXPECT_EQ(ispPasteAnnotations(more), -1);
  memFreeDA(&more);
  EXPECT_EQ(text(63000), u"Beta");
}

// At file scope because tap gets no context argument through which it could reach a test's own
// list.
std::vector<std::string> g_lines;
void tap(const char* line, size_t len) { g_lines.emplace_back(line, len); }

TEST_F(XmpRecord, ThousandsOfPastedLinesStopAtTheLastFreeIdWithOneLogLine) {
  item(true);
  std::u16string lines;
  // The names all differ, so no line can replace another. The ids 63000 to 64000 are 1001 and the
  // item holds one, so 1000 lines become rows and 2000 are dropped.
  for (int i = 0; i < 3000; ++i) {
    const std::string n = std::to_string(i);
    lines += u"Field " + std::u16string(n.begin(), n.end()) + u"=v\n";
  }
  strBlock record = strFromView(u"<IPTC><xmpCustomFields>" + lines + u"</xmpCustomFields>\n</IPTC>\n");
  g_lines.clear();
  logSetTap(tap);
  EXPECT_EQ(ispPasteAnnotations(record), stOk);
  // The tap is removed straight after the paste, so that later log lines do not reach the list.
  logSetTap(nullptr);
  memFreeDA(&record);
  const std::vector<const ispRow*> a = annotationRows();
  std::set<uint32_t> ids;
  for (const ispRow* r : a) {
    EXPECT_GE(r->fieldId, ispPastedAnnotationFirst);
    EXPECT_LE(r->fieldId, ispPastedAnnotationLast);
    ids.insert(r->fieldId);
  }
  // The range is inclusive at both ends, hence the 1: 64000 - 63000 + 1 = 1001 rows.
  EXPECT_EQ(a.size(), size_t(ispPastedAnnotationLast - ispPastedAnnotationFirst + 1));
  EXPECT_EQ(ids.size(), a.size());
  size_t dropped = 0;
  // Each matching line adds 1, so the sum shows that the 2000 dropped lines gave a single message.
  for (const std::string& l : g_lines) dropped += l.find("annotation lines dropped") != std::string::npos;
  EXPECT_EQ(dropped, 1u);
}

TEST_F(XmpRecord, APresetCarriesNeitherPersonsNorColourProfileUrgencyOrTransmission) {
  ispInspector& s = isp();
  // A caption and one row for each of the four tags a preset leaves out, so the caption must be
  // what remains.
  s.sections.push_back(ispMakeSection(ispSecIptc, {ispMakeRow(ispKindText, 0, 2000, 8366, u"Sea"),
                                                   ispMakeRow(ispKindText, 0, 2135, 9032, u"Ann"),
                                                   ispMakeRow(ispKindText, 0, 2123, 8390, u"sRGB"),
                                                   ispMakeRow(ispKindText, 0, 2116, 8389, u"5"),
                                                   ispMakeRow(ispKindText, 0, 2012, 8377, u"T1")}));
  ispLayout();
  EXPECT_EQ(take(ispPresetRecord()), u"<IPTC><xmpCaption>Sea</xmpCaption>\n</IPTC>\n");
  // A preset's block applies as a record.
  ispResetState();
  item(true);
  // The block has no IPTC element around it; ispApplyPresetBlock has to add one before the text is
  // applied.
  strBlock block = strFromView(u"<xmpCity>Faro</xmpCity>\n");
  EXPECT_EQ(ispApplyPresetBlock(block), stOk);
  memFreeDA(&block);
  EXPECT_EQ(text(2009), u"Faro");
}

TEST_F(XmpRecord, WhetherTheSectionsShowValues) {
  // The state is freshly reset and has no sections, so both calls take their logged error path.
  EXPECT_FALSE(ispIptcHasValues()) << "no section";
  EXPECT_FALSE(ispAnnotationsHaveValues());
  item(true);
  EXPECT_TRUE(ispIptcHasValues());
  EXPECT_TRUE(ispAnnotationsHaveValues());
  // Emptying the texts leaves the rating as the one value of the section, which the next check
  // depends on.
  for (uint32_t f : {2000u, 2009u}) isp().controls.setText(row(f).valueWindow, u"");
  isp().controls.setText(isp().sections[1].rows[0].valueWindow, u"");
  // The rating list still holds 4.
  EXPECT_TRUE(ispIptcHasValues());
  // The row keeps its name "Client", but a name without a value does not count.
  EXPECT_FALSE(ispAnnotationsHaveValues());
  // A value over 40 characters counts too.
  isp().controls.setText(isp().sections[1].rows[0].valueWindow, std::u16string(50, u'x'));
  EXPECT_TRUE(ispAnnotationsHaveValues());
}

}  // namespace

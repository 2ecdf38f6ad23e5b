#include "inspector/ispContentMenus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/conversion.h"
#include "database/dbCodes.h"
#include "database/database.h"
#include "database/dbCatHeader.h"
#include "inspector/ispScannedItems_test.h"
#include "scannedCatalogs.h"
#include "inspector/ispLayout.h"
#include "inspector/ispLookups.h"
#include "inspector/ispTestRows_test.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "resources/stringTable.h"

namespace {

// An entry list as lines: "-" for a separator, else the command, the text
// and [x] for a check mark, (grey) for a grey item.
std::vector<std::string> lines(const std::vector<ispMenuEntry>& menu) {
  std::vector<std::string> out;
  for (const ispMenuEntry& e : menu) {
    if (e.kind == menuEntryKind::separator) {
      out.push_back("-");
      continue;
    }
    std::string l = e.kind == menuEntryKind::popup ? "> " : std::to_string(e.command) + " ";
    l += std::string(e.text.begin(), e.text.end());
    if (e.checked) l += " [x]";
    if (e.grey) l += " (grey)";
    out.push_back(l);
  }
  return out;
}

TEST(ContentMenus, TheSettingsFollowTheOptions) {
  struct optionsCase {
    uint8_t tips, editTips, preserve, confirm;
    std::vector<std::string> want;
  };
  const optionsCase cases[] = {
      {1, 1, 0, 1,
       {"40171 Select visible elements...", "-", "40168 Show content tooltips [x]",
        "40169 Show tooltips for edit controls too [x]", "-", "40170 Preserve file modification date", "-",
        "40153 Confirm Multi-Item Edits [x]"}},
      // The edit controls' tooltips are grey while the content tooltips are off.
      {0, 1, 1, 0,
       {"40171 Select visible elements...", "-", "40168 Show content tooltips",
        "40169 Show tooltips for edit controls too [x] (grey)", "-", "40170 Preserve file modification date [x]", "-",
        "40153 Confirm Multi-Item Edits"}},
  };
  for (const optionsCase& c : cases) {
    optSetBool(prfInspectorShowTooltips, c.tips);
    optSetBool(prfInspectorShowTooltipsEdit, c.editTips);
    optSetBool(prfPreserveModificationDate, c.preserve);
    optSetBool(prfConfirmMultiItemEdits, c.confirm);
    EXPECT_EQ(lines(ispSettingsMenu()), c.want);
  }
}

TEST(ContentMenus, SeveralItemsDatesNeverSetTheCreationTime) {
  EXPECT_EQ(lines(ispDateChangeMenu()),
            (std::vector<std::string>{"40960 Set Modification Date to Creation Date",
                                      "40962 Set Modification Date to EXIF Recording Date",
                                      "40963 Set Modification Date to EXIF Modification Date",
                                      "40964 Set Modification Date to XMP Recording Date", "-",
                                      "40956 Set XMP Recording Date to EXIF Recording Date",
                                      "40958 Set XMP Recording Date to Modification Date",
                                      "40957 Set XMP Recording Date to Creation Date"}));
}

// "@f@" as the find phrases have it.
std::u16string findAll(uint16_t id) {
  std::u16string t(resStringText(id));
  if (size_t at = t.find(u"@f@"); at != std::u16string::npos) t.replace(at, 3, u"Find all");
  return t;
}

class ContentMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    ispResetState();
    ispInspector& s = isp();
    s.shown = Token{tokenKindItem, 1, 2, 3, 0};
    s.windowExists = s.visible = true;
    s.editing = false;
    s.metadataWritable = true;
    optSetBool(prfInspectorShowTooltips, 0);
    optSetBool(prfInspectorShowTooltipsEdit, 0);
    optSetBool(prfPreserveModificationDate, 0);
    optSetBool(prfConfirmMultiItemEdits, 0);
    context.findLabel = findAll;
  }
  // The sections laid out; the menu of the first row with the field.
  std::vector<std::string> menuOf(uint32_t field, uint32_t section = ispSecInformation, bool list = false,
                                  bool persons = false) {
    if (!laidOut) ispLayout();
    laidOut = true;
    ispRow* r = nullptr;
    EXPECT_EQ(ispFindField(field, &r), stOk) << field;
    if (!r) return {};
    return lines(ispContentMenu(r->viewKind, list, persons, ispIsIptcField(field), r, section, context));
  }
  ispMenuContext context;
  bool laidOut = false;
};

const std::string settings = "> Settings";

// An item's dates: the "Modified" row sets the modification date from the
// creation date, the EXIF and the XMP dates (40950, 40952 to 40954), then the
// XMP date from the others; the "Created" row offers the XMP items alone,
// since a creation time cannot be set; a catalog's rows offer none.
TEST_F(ContentMenu, FileDatesOfAnItemOnly) {
  dateRecord d{};
  d.year = 2024, d.month = 5, d.day = 1, d.hour = 0, d.minute = 5;
  const rwTime recorded = cnvSystemTime2RwTime(&d);
  isp().sections.push_back(ispMakeSection(
      ispSecInformation, {ispMakeRow(ispKindText, 0, 116, 8460, u"01.02.2020"),
                          ispMakeRow(ispKindText, 0, 118, 8461, u"03.04.2021")}));
  isp().sections.push_back(ispMakeSection(ispSecExif, {ispMakeRow(ispKindText, 0, 3106, 8470, u"05.06.2019")}));
  isp().sections.push_back(
      ispMakeSection(ispSecIptc, {ispMakeRow(ispKindText, ispKindDate, 2117, 8388, u"", int32_t(recorded))}));
  const std::vector<std::string> head{settings, "-", "44103 Copy", "-", "3780 Edit Values"};
  auto with = [&](std::vector<std::string> tail) {
    std::vector<std::string> all = head;
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
  };
  EXPECT_EQ(menuOf(118), with({"-", "40950 Set Modification Date to 01.02.2020 (Creation Date)",
                               "40952 Set Modification Date to 05.06.2019 (EXIF Recording Date)",
                               "40954 Set Modification Date to 01.05.2024 00:05 (XMP Recording Date)", "-",
                               "40956 Set XMP Recording Date to 05.06.2019 (EXIF Recording Date)",
                               "40957 Set XMP Recording Date to 01.02.2020 (Creation Date)",
                               "40958 Set XMP Recording Date to 03.04.2021 (Modification Date)"}));
  EXPECT_EQ(menuOf(116), with({"-", "40956 Set XMP Recording Date to 05.06.2019 (EXIF Recording Date)",
                               "40957 Set XMP Recording Date to 01.02.2020 (Creation Date)",
                               "40958 Set XMP Recording Date to 03.04.2021 (Modification Date)"}));
  // Without writable metadata only the file dates remain.
  isp().metadataWritable = false;
  EXPECT_EQ(menuOf(116), head);
  // A catalog's dates are its own: nothing to set.
  isp().shown = Token{tokenKindCatalog, 1, 2, 0xFFFFFFFFu, 0};
  isp().metadataWritable = true;
  EXPECT_EQ(menuOf(118), head);
}

// Several items: "Change item dates..." right after Copy on the "Items" and
// "Data Size" rows while one of them may be written; the editing items as
// the switch stands, grey on a read-only selection.
TEST_F(ContentMenu, SeveralItemsEditingAndReadOnly) {
  ispInspector& s = isp();
  s.shown = Token{};
  s.multiSelection = true;
  s.sections.push_back(ispMakeSection(ispSecInformation, {ispMakeRow(ispKindText, 0, 5, 8207, u"3")}));
  s.selection.writable = 0;
  EXPECT_EQ(menuOf(5), (std::vector<std::string>{settings, "-", "44103 Copy", "-", "3780 Edit Values"}));
  s.selection.writable = 1;
  s.editing = true;
  EXPECT_EQ(menuOf(5), (std::vector<std::string>{settings, "-", "44103 Copy", "-", "> Change item dates...", "-",
                                                 "3779 Save Changes", "3780 Discard Changes"}));
  s.readOnly = 1;
  EXPECT_EQ(menuOf(5), (std::vector<std::string>{settings, "-", "44103 Copy", "-", "> Change item dates...", "-",
                                                 "3779 Save Changes (grey)", "3780 Discard Changes (grey)"}));
  // A section header: the settings alone.
  EXPECT_EQ(lines(ispContentMenu(0, false, false, false, nullptr, ispSecInformation, context)), lines(ispSettingsMenu()));
}

// The keyword tools: the tag item runs the words together, and is left out
// for a text of several lines and for the mixed-values mark.
TEST_F(ContentMenu, KeywordToolsAndTheTagItem) {
  struct tagCase {
    std::u16string value;
    int32_t number;
    const char* tag;  // null: no tag item
  };
  const tagCase cases[] = {{u"sea side", 0, "40138 Find #seaside on Instagram"},
                           {u"sea\r\nsand", 0, nullptr},
                           {u"<various>", -2, nullptr},
                           {u"", 0, nullptr}};
  for (const tagCase& c : cases) {
    SetUp();
    laidOut = false;
    isp().sections.push_back(
        ispMakeSection(ispSecIptc, {ispMakeRow(ispKindText, ispKindTallEdit, 2139, 8952, c.value, c.number)}));
    const std::vector<std::string> m = menuOf(2139, ispSecIptc, true);
    const bool empty = c.value.empty();
    std::vector<std::string> want{settings, "-", "44103 Copy", "-", "3780 Edit Values", "40119 Show Keywords...",
                                  std::string("40120 Add these keywords") + (empty ? " (grey)" : ""),
                                  std::string("40133 Find items with these keywords") + (empty ? " (grey)" : "")};
    if (c.tag) want.push_back(c.tag);
    want.insert(want.end(), {"-", "> Metadata Presets", "44017 Copy XMP record", "-"});
    EXPECT_EQ(std::vector<std::string>(m.begin(), m.begin() + std::min(m.size(), want.size())), want)
        << std::string(c.value.begin(), c.value.end());
  }
}

// The finds of a row: the EXIF find item at the top, then "Find Non-Empty"
// and "Find Empty" with the label (none of the latter for the lens); a
// video's file name with its web look-ups and the name and extension finds.
TEST_F(ContentMenu, FindsOfExifRowsAndAVideosFileName) {
  isp().sections.push_back(ispMakeSection(ispSecExif, {ispMakeRow(ispKindText, 0, 3002, 8456, u"Canon EOS 40D"),
                                                       ispMakeRow(ispKindText, 0, 160, 9011, u"EF-S 17-85")}));
  isp().sections.push_back(
      ispMakeSection(ispSecInformation, {ispMakeRow(ispKindText, 0, 64237, 8409, u"Harbour.Lights.2019.1080p.mkv")}));
  EXPECT_EQ(menuOf(3002, ispSecExif),
            (std::vector<std::string>{"45165 Find all EXIF with Camera Model 'Canon EOS 40D'", settings, "-",
                                      "44103 Copy", "-", "3780 Edit Values", "40145 Find Non-Empty Camera Model",
                                      "40144 Find Empty Camera Model", "-"}));
  EXPECT_EQ(menuOf(160, ispSecExif),
            (std::vector<std::string>{"45165 Find all EXIF with Lens 'EF-S 17-85'", settings, "-", "44103 Copy", "-",
                                      "3780 Edit Values", "40145 Find Non-Empty Lens", "-"}));
  const std::vector<std::string> name = menuOf(64237);
  const std::vector<std::string> tail(name.begin() + 5, name.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"-", "40161 Find \"Harbour Lights 2019\" on TheMovieDB",
                                            "40160 Find \"Harbour Lights 2019\" on Wikipedia",
                                            "40162 Find \"Harbour Lights 2019\" on IMDB", "-",
                                            "45001 Find all items named \"Harbour.Lights.2019.1080p.mkv\"",
                                            "45003 Find all items with extension \".mkv\""}));
}

// The edit-field menu from the top: Save and Discard, the row's finds and
// IPTC/XMP tools, the annotation tools, the people and keyword tools, then
// "Settings" above menu 175's items. The tag item takes the selection (or a
// one-line value) with "#" and "@" stripped; a read-only keyword list greys
// "Add these keywords" alone.
TEST_F(ContentMenu, TheEditFieldMenuOfItsRows) {
  const std::vector<std::string> head{"3779 Save Changes", "3780 Discard Changes", "-"};
  const std::vector<std::string> tail{settings, "-"};
  struct fieldCase {
    const char* what;
    ispRow row;
    std::u16string selection;
    bool keywordsReadOnly;
    std::vector<std::string> middle;
  };
  const ispRow caption = ispMakeRow(ispKindText, ispKindTallEdit, 2000, 8366, u"Harbour at dusk");
  const ispRow keywords = ispMakeRow(ispKindText, ispKindTallEdit, 2139, 8952, u"#beach@\r\nsea");
  const ispRow headline = ispMakeRow(ispKindText, ispKindEdit, 2005, 8370, u"Storm");
  const std::vector<std::string> iptc{"> Metadata Presets", "44018 Paste XMP record (grey)", "44017 Copy XMP record",
                                      "-"};
  auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const fieldCase cases[] = {
      {"caption", caption, u"", false,
       with({"40145 Find Non-Empty Caption", "40144 Find Empty Caption", "-"}, iptc)},
      {"creator's headline with its value find", headline, u"", false,
       with({"45170 Find all IPTC/XMP with Headline 'Storm'", "40145 Find Non-Empty Headline",
             "40144 Find Empty Headline", "-", "> Metadata Presets", "44018 Paste XMP record (grey)",
             "44017 Copy XMP record", "40158 Copy XMP Contact info record", "-"},
            {})},
      {"keywords, one word selected", keywords, u" #beach@ ", false,
       with(iptc, {"40119 Show Keywords...", "40120 Add these keywords", "40133 Find items with these keywords",
                   "40138 Find #beach on Instagram", "-"})},
      {"keywords of two lines, read-only list", keywords, u"", true,
       with(iptc, {"40119 Show Keywords...", "40120 Add these keywords (grey)", "40133 Find items with these keywords",
                   "-"})},
  };
  for (const fieldCase& c : cases) {
    SetUp();
    isp().editing = true;
    isp().sections.push_back(ispMakeSection(ispSecIptc, {c.row}));
    ispLayout();
    ispRow* r = nullptr;
    ASSERT_EQ(ispFindField(c.row.fieldId, &r), stOk) << c.what;
    context.editSelection = c.selection;
    context.keywordsReadOnly = c.keywordsReadOnly;
    const bool words = c.row.fieldId == ispFieldKeywords;
    EXPECT_EQ(lines(ispEditFieldEntries(*r, words, true, context)), with(with(head, c.middle), tail)) << c.what;
  }
}

// An annotation row: its finds by name and value at the top, then its tools;
// pasting an annotations record needs text on the clipboard.
TEST_F(ContentMenu, TheEditFieldMenuOfAnAnnotation) {
  isp().editing = true;
  isp().sections.push_back(
      ispMakeSection(ispSecAnnotations, {ispMakeRow(ispKindText, ispKindMultiEdit, 63001, 63001, u"Model=Mara")}));
  ispLayout();
  ispRow* r = nullptr;
  ASSERT_EQ(ispFindField(63001, &r), stOk);
  context.clipboardHasText = true;
  context.annotationsPaneShown = true;
  EXPECT_EQ(lines(ispEditFieldEntries(*r, false, false, context)),
            (std::vector<std::string>{"3779 Save Changes", "3780 Discard Changes", "-",
                                      "40166 Find any annotation containing 'Mara'",
                                      "40173 Find annotation 'Model' containing 'Mara'", "40145 Find Non-Empty Model",
                                      "40144 Find Empty Model", "-", "40154 Show Annotations [x]",
                                      "40157 Paste XMP Annotations record", "40156 Copy XMP Annotations record", "-",
                                      settings, "-"}));
}

TEST(ContentMenus, TheTagTextOfASelection) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"#beach@", u"beach"}, {u" sea side ", u"seaside"}, {u"@#x#@", u"#x#"}, {u"##", u""}, {u"a@b", u"a@b"}};
  for (const auto& [in, want] : cases) EXPECT_EQ(ispTagText(in), want) << std::string(in.begin(), in.end());
}

}  // namespace

namespace {

// The "Read-Only" row of a 64-bit catalog (or of one of its items) offers
// the extended catalog format at the top, checked while option 555 is on; a
// catalog of another format does not.
TEST_F(ContentMenu, TheReadOnlyRowOfAnExtendedCatalog) {
  scannedCatalogs lib;
  const uint32_t folder = lib.folder(0, "Volumes");
  const uint32_t cat = lib.scan("Archive", folder, {{"a.txt", "a"}});
  const uint32_t oldCat = lib.scan("Old", folder, {{"b.txt", "b"}});
  ASSERT_TRUE(cat && oldCat);
  ASSERT_EQ(dbCatFormat(cat), catFormat64);
  dbGetCatPtr(oldCat)->format = catFormat32;
  isp().sections.push_back(ispMakeSection(ispSecInformation, {ispMakeRow(ispKindText, 0, 140, 8701, u"Yes")}));
  const std::vector<std::string> plain{settings, "-", "44103 Copy", "-", "3780 Edit Values"};
  auto withFormat = [&](bool checked) {
    std::vector<std::string> all{std::string("40139 Enable Extended Catalog Format (xcf)") + (checked ? " [x]" : ""),
                                 "-"};
    all.insert(all.end(), plain.begin(), plain.end());
    return all;
  };
  struct formatCase {
    Token shown;
    uint8_t option;
    std::vector<std::string> want;
  };
  const formatCase cases[] = {
      {Token{tokenKindCatalog, 0, cat, 0xFFFFFFFFu, 0}, 1, withFormat(true)},
      {Token{tokenKindCatalog, 0, cat, 0xFFFFFFFFu, 0}, 0, withFormat(false)},
      {Token{tokenKindItem, 0, cat, 1, 0}, 1, withFormat(true)},
      {Token{tokenKindCatalog, 0, oldCat, 0xFFFFFFFFu, 0}, 1, plain},
  };
  for (const formatCase& c : cases) {
    isp().shown = c.shown;
    optSetBool(prfWriteExtendedCatalogs, c.option);
    EXPECT_EQ(menuOf(140), c.want) << c.shown.kind << " " << c.shown.id2 << " " << int(c.option);
  }
}

}  // namespace

namespace {

// A catalog's byte-size rows offer "Copy Size in Bytes" right after "Copy";
// its file size row also shows the byte count, grey, at the top.
TEST_F(ContentMenu, TheByteSizeRowsOfACatalog) {
  scannedCatalogs lib;
  ASSERT_TRUE(ispShowSizedCatalog(lib));
  const std::vector<std::string> sized{settings, "-", "44103 Copy", "40176 Copy Size in Bytes", "-",
                                       "3780 Edit Values"};
  EXPECT_EQ(menuOf(105), sized);
  EXPECT_EQ(menuOf(107), sized);
  std::vector<std::string> file{"114 7,654,321 bytes (grey)", "-"};
  file.insert(file.end(), sized.begin(), sized.end());
  EXPECT_EQ(menuOf(114), file);
}

}  // namespace

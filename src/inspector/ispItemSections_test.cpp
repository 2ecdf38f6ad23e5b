#include "inspector/ispItemSections.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "database/database.h"
#include "database/dbCatHeader.h"
#include "database/dbCodes.h"
#include "database/dbItemTree.h"
#include "database/dbItems.h"
#include "database/tokenEngine.h"
#include "inspector/ispElements.h"
#include "inspector/ispInspector.h"
#include "inspector/ispShowing.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "resources/stringTable.h"
#include "search/findEngine.h"
#include "scannedCatalogs.h"
#include "testEnv.h"

namespace {

std::string utf8(std::u16string_view s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? char(c) : '?';
  return out;
}

// A row as (label id, text, view kind, edit kind, field id, spacing).
struct rowOf {
  uint16_t label;
  std::string text;
  uint16_t view, edit;
  uint32_t field;
  uint16_t spacing;
  bool operator==(const rowOf&) const = default;
};
std::ostream& operator<<(std::ostream& o, const rowOf& r) {
  return o << "{" << r.label << ", \"" << r.text << "\", " << r.view << ", " << r.edit << ", " << r.field << ", "
           << r.spacing << "}";
}
std::vector<rowOf> rows(const ispSection& s) {
  std::vector<rowOf> out;
  for (const ispRow& r : s.rows) out.push_back({r.labelId, utf8(r.valueText), r.viewKind, r.editKind, r.fieldId, r.spacing});
  return out;
}
const rowOf* find(const std::vector<rowOf>& v, uint16_t label) {
  for (const rowOf& r : v)
    if (r.label == label) return &r;
  return nullptr;
}
size_t countOf(const std::vector<rowOf>& v, uint16_t label) {
  return size_t(std::count_if(v.begin(), v.end(), [&](const rowOf& r) { return r.label == label; }));
}

class ItemSections : public ::testing::Test {
 protected:
  scannedCatalogs lib;
  uint32_t cat = 0;

  void SetUp() override {
    ispResetState();
    isp().visibleElements = ispDefaultElements();
    optSetBool(prfShowDebugMenu, 0);
  }
  void TearDown() override {
    ispSetFindHooks(nullptr);
    fndeFreeFindContexts();
  }

  // A folder of real files, scanned: a text, a ZIP made by zip, and a folder
  // with two files and a sub-folder.
  bool scanFixture() {
    const std::string root = testenv::freshDir("volumes") + "/Media";
    std::filesystem::create_directories(root + "/Folder/Inner");
    testenv::writeFile(root + "/Folder/one.txt", "1");
    testenv::writeFile(root + "/Folder/two.txt", "22");
    testenv::writeFile(root + "/readme.txt", "hello");
    if (testenv::haveTool("zip")) testenv::run({"zip", "-q", "-j", root + "/pack.zip", root + "/readme.txt"});
    cat = lib.scanFolder(root, lib.folder(0, "Media"));
    return cat != 0;
  }
  Token item(const std::string& name) {
    DA list{};
    dbListItemChildren(cat, 0, &list, childrenAll);
    Token found{};
    for (uint64_t i = 0; i < list.count; ++i) {
      const Token t = *static_cast<const Token*>(memAtDA(&list, i));
      strBlock n = tokenGetText(t, 1);
      if (utf8(strView(n)) == name) found = t;
      memFreeDA(&n);
    }
    memFreeDA(&list);
    return found;
  }
  std::vector<rowOf> build(void (*builder)(const Token&), const Token& t) {
    isp().sections.clear();
    isp().shown = t;
    builder(t);
    if (isp().sections.empty()) return {};
    EXPECT_EQ(isp().sections.size(), 1u);
    return rows(isp().sections[0]);
  }
};

TEST_F(ItemSections, FileSectionOfFilesAndFolders) {
  ASSERT_TRUE(scanFixture());
  const Token text = item("readme.txt");
  ASSERT_EQ(text.kind, tokenKindItem);
  auto r = build(ispAddFileSection, text);
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(isp().sections[0].id, ispSecInformation);
  // The name is an edit, the comment and tags tall edits, the label a list.
  EXPECT_EQ(r[0], (rowOf{8193, "readme.txt", ispKindTextAlt, ispKindEdit, ispFieldName, 0}));
  EXPECT_EQ(find(r, 6)->edit, ispKindTallEdit);
  EXPECT_EQ(find(r, 8765)->field, ispFieldTags);
  EXPECT_EQ(find(r, 8299)->edit, ispKindList);
  EXPECT_EQ(find(r, 8460)->field, 116u);
  EXPECT_EQ(find(r, 8461)->field, 118u);
  const uint32_t flags = dbItemFlags(text.id2, text.id3);
  EXPECT_EQ(find(r, 8443)->text, (flags & (1u << 16)) ? "Yes" : "No");
  EXPECT_EQ(find(r, 8346), nullptr);  // a file has no counts
  EXPECT_EQ(find(r, 89), nullptr);
  EXPECT_EQ(find(r, 8254), nullptr);
  // A folder counts its files and folders.
  r = build(ispAddFileSection, item("Folder"));
  ASSERT_NE(find(r, 8346), nullptr);
  EXPECT_EQ(find(r, 8346)->text, "2");
  EXPECT_EQ(*find(r, 8347), (rowOf{8347, "1", ispKindTextAlt, 0, 0, 2}));
  // With option 89 the debug rows, one "ID" for a catalog item.
  optSetBool(prfShowDebugMenu, 1);
  r = build(ispAddFileSection, text);
  EXPECT_EQ(countOf(r, 8254), 1u);
  EXPECT_EQ(find(r, 8254)->spacing, 1u);
  EXPECT_NE(find(r, 16418), nullptr);
  EXPECT_NE(find(r, 16417), nullptr);
  EXPECT_NE(find(r, 9068), nullptr);
  // Not a visible element: no section.
  isp().visibleElements = {ispSecCatalog};
  EXPECT_TRUE(build(ispAddFileSection, text).empty());
}

TEST_F(ItemSections, ArchiveFile) {
  if (!testenv::haveTool("zip")) GTEST_SKIP() << "zip is not installed";
  ASSERT_TRUE(scanFixture());
  const Token zip = item("pack.zip");
  ASSERT_EQ(zip.kind, tokenKindItem);
  const auto r = build(ispAddFileSection, zip);
  if (tokenTestFlag(zip, 13773)) {
    ASSERT_NE(find(r, 89), nullptr);
    EXPECT_EQ(find(r, 89)->text, "ZIP format");
    EXPECT_EQ(find(r, 93), nullptr);
  } else {
    EXPECT_EQ(find(r, 89), nullptr);
  }
}

TEST_F(ItemSections, ItemCatalogSection) {
  ASSERT_TRUE(scanFixture());
  const auto r = build(ispAddItemCatalogSection, item("readme.txt"));
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(isp().sections[0].id, ispSecCatalog);
  EXPECT_EQ(r[0].label, 8193);
  EXPECT_EQ(r[0].text, "Media");
  EXPECT_EQ(find(r, 9)->text, "Media");  // its catalog folder
  EXPECT_EQ(find(r, 8999), nullptr);      // not marked incomplete
  // Spacing and the five user fields.
  EXPECT_EQ(find(r, 92)->spacing, 1u);
  EXPECT_EQ(find(r, 8702)->spacing, 2u);
  EXPECT_EQ(find(r, 8487)->spacing, 1u);
  EXPECT_EQ(find(r, 8491)->spacing, 2u);
  for (const rowOf& x : r) EXPECT_EQ(x.edit, 0u) << x;
  isp().visibleElements = {ispSecInformation};
  EXPECT_TRUE(build(ispAddItemCatalogSection, item("readme.txt")).empty());
}

TEST_F(ItemSections, CollectionsAndDuplicates) {
  // These build their section whatever the visible elements say.
  isp().visibleElements = {};
  const Token results = tokenSpecial(tokenSpecialFindResults);
  auto r = build(ispAddSmartFolderSection, results);
  std::vector<uint16_t> labels;
  for (const rowOf& x : r) labels.push_back(x.label);
  EXPECT_EQ(labels, (std::vector<uint16_t>{8193, 8460, 8461}));  // no hits, no counts
  r = build(ispAddGroupSection, tokenSpecial(tokenSpecialAlbums));
  labels.clear();
  for (const rowOf& x : r) labels.push_back(x.label);
  EXPECT_EQ(labels, (std::vector<uint16_t>{8193, 8207}));
  // No duplicate search yet: the header without rows.
  const Token dup{tokenKindDupResults, 0, 0, 0, 0};
  isp().sections.clear();
  ispAddDuplicatesSection(dup);
  ASSERT_EQ(isp().sections.size(), 1u);
  EXPECT_TRUE(isp().sections[0].rows.empty());
  // A summary gives 13 rows, 14 with the report.
  ispFindHooks h{};
  h.duplicatesSummary = [](ispDuplicatesSummary* out, bool withReport) {
    *out = ispDuplicatesSummary{1, 2, 10, 10240, 12, 12288, 30, 3 << 20, withReport ? u"took 5 ms" : u""};
  };
  ispSetFindHooks(&h);
  r = build(ispAddDuplicatesSection, dup);
  ASSERT_EQ(r.size(), 13u);
  EXPECT_EQ(r[0], (rowOf{72, "2", ispKindTextAlt, 0, 0, 0}));
  EXPECT_EQ(r[1], (rowOf{0, utf8(resStringText(8900)), ispKindPlainText, 0, 0, 1}));
  EXPECT_EQ(r[11].text, "40");  // items with duplicates and unique items
  optSetBool(prfShowDebugMenu, 1);
  r = build(ispAddDuplicatesSection, dup);
  ASSERT_EQ(r.size(), 14u);
  EXPECT_EQ(r[13], (rowOf{16409, "took 5 ms", ispKindTextAlt, 0, 0, 1}));
}

// With option 89 a found item shows its own "ID" and the catalog item's.
TEST_F(ItemSections, AFoundItemShowsTwoIds) {
  ASSERT_TRUE(scanFixture());
  fndeRegisterHooks();  // found items read through the find engine, as in the program
  const Token text = item("readme.txt");
  findContext request{};
  const uint32_t findId = fndeRegisterFindCtx(&request);
  ASSERT_EQ(fndeAddHit(findId, text), stOk);
  const uint32_t hit = fndeHitIdOfToken(findId, text);
  ASSERT_NE(hit, tokenNoId);
  const Token found{tokenKindFoundItem, tokenNoId, findId, hit, 0};
  auto r = build(ispAddFileSection, found);
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(find(r, 8193)->text, "readme.txt");
  EXPECT_EQ(countOf(r, 8254), 0u);
  optSetBool(prfShowDebugMenu, 1);
  r = build(ispAddFileSection, found);
  ASSERT_EQ(countOf(r, 8254), 2u);
  std::vector<std::string> ids;
  for (const rowOf& x : r)
    if (x.label == 8254) ids.push_back(x.text);
  const auto debugText = [](const Token& t) {
    strBlock b = tokenGetText(t, 6223);
    std::string v = utf8(strView(b));
    memFreeDA(&b);
    return v;
  };
  EXPECT_EQ(ids, (std::vector<std::string>{debugText(found), debugText(text)}));
  EXPECT_NE(ids[0], ids[1]);
  // The catalog item itself: one.
  EXPECT_EQ(countOf(build(ispAddFileSection, text), 8254), 1u);
}

// A catalog marked for repair shows "Status", with " (xcf)" when the size
// guard limited its scan; one not marked shows none.
TEST_F(ItemSections, StatusOfACatalogMarkedForRepair) {
  ASSERT_TRUE(scanFixture());
  const Token text = item("readme.txt");
  EXPECT_EQ(find(build(ispAddItemCatalogSection, text), 8999), nullptr);
  dbCatSetIncomplete(cat);
  auto r = build(ispAddItemCatalogSection, text);
  ASSERT_NE(find(r, 8999), nullptr);
  EXPECT_EQ(find(r, 8999)->text, "incomplete/constricted");
  dbGetCatPtr(cat)->catOptions |= catOptionConstricted;
  r = build(ispAddItemCatalogSection, text);
  ASSERT_NE(find(r, 8999), nullptr);
  EXPECT_EQ(find(r, 8999)->text, "incomplete/constricted (xcf)");
}

}  // namespace

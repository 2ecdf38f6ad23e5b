/*
 * Checks the two parsing steps of QuickFind without a window: text to token, and text with a mode
 * to findQuery. The token test needs a database holding a folder and a catalog, because the parent
 * folder is looked up there; the query test reads the built rows back through rowsOf and compares
 * them with a table.
 */
#include "app/quickFind.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/tokenEngine.h"
#include "dbCatalogs.h"
#include "search/queryEngine.h"

namespace {

// One criterion in comparable form; the defaulted == lets EXPECT_EQ compare whole vectors of rows.
struct row {
  int16_t attribute, op;
  std::u16string text;
  uint16_t kindValue;
  bool operator==(const row&) const = default;
};

std::u16string digits(uint32_t n) {
  std::u16string s;
  for (const char c : std::to_string(n)) s += char16_t(c);
  return s;
}

// The texts are copied out of the query, so the result stays valid after queryFree.
std::vector<row> rowsOf(const findQuery* q) {
  std::vector<row> out;
  const auto* rows = static_cast<const findCriterion*>(static_cast<const void*>(q->rows.data));
  for (uint16_t i = 0; i < q->rowCount; ++i)
    out.push_back({rows[i].kind, rows[i].op, std::u16string(strView(rows[i].value)), rows[i].listValue});
  return out;
}

// "#token:" reads kind, first and second number; blanks around go, ':' and ';'
// both separate.
TEST(QuickFind, TokenNavigationReadsKindAndIds) {
  dbTestStorage storage;
  const uint32_t folder = dbTestFolder(0, "Discs");
  CatHeader h = dbTestHeader();
  // Without this parent the id1 check below would have no folder to find.
  h.parentFolderId = folder;
  const uint32_t cat = dbTestAdd(h, {{ceName, "Summer"}});
  const Token c = amQuickFindToken(u"2:" + digits(cat));
  EXPECT_EQ(c.kind, tokenKindCatalog);
  EXPECT_EQ(c.id1, folder);
  EXPECT_EQ(c.id2, cat);
  // Covers the trimming at both ends and the ';' separator in one text.
  const std::u16string itemText = u" 3;" + digits(cat) + u";1 ";
  const Token i = amQuickFindToken(itemText);
  EXPECT_EQ(i.kind, tokenKindItem);
  EXPECT_EQ(i.id2, cat);
  EXPECT_EQ(i.id3, 1u);
  EXPECT_EQ(amQuickFindToken(u"1:0").kind, tokenKindCatFolder);
  // A found item is built from the typed numbers alone, so catalog 7 need not exist.
  EXPECT_EQ(amQuickFindToken(u"5:7:2").id2, 7u);
  EXPECT_EQ(amQuickFindToken(u"4:1:1").kind, 0) << "no such kind";
  EXPECT_EQ(amQuickFindToken(u"x").kind, 0);
}

// The search each target makes of a text.
TEST(QuickFind, TargetsMakeTheirRows) {
  struct queryCase {
    uint32_t mode;
    std::u16string text;
    int32_t scope;
    uint8_t isAnd;
    std::vector<row> rows;
  };
  // The two blanks in "red  car" must not add an empty word, while a lone quote must still give
  // one empty row. 45524 shows the kind row following the word, and 12345 stands for an unknown
  // mode, which falls back to attribute 0.
  const std::vector<queryCase> cases = {
      {45502, u"red  car", scopeAll, 1, {{2, 0, u"red", 0}, {2, 0, u"car", 0}}},
      {45502, u"\"red car\"", scopeAll, 1, {{2, 0, u"red car", 0}}},
      {45502, u"\"", scopeAll, 1, {{2, 0, u"", 0}}},
      {45501, u"sea", scopeAll, 1, {{0, 0, u"sea", 0}}},
      {45505, u"sea", scopeAll, 1, {{21, 1, u"sea", 0}}},
      {45507, u"a b", scopeCatalogMetadata, 1, {{0, 0, u"a b", 0}}},
      {45520, u"Paris", scopeAll, 0, {{9, 21, u"Paris", 0}, {9, 20, u"Paris", 0}, {9, 19, u"Paris", 0}}},
      {45524, u"beach", scopeAll, 1, {{2, 0, u"beach", 0}, {1, 0, u"", 4}}},
      {12345, u"sea", scopeAll, 1, {{0, 0, u"sea", 0}}},
  };
  for (const queryCase& c : cases) {
    SCOPED_TRACE(c.mode);
    findQuery* q = amQuickFindQuery(c.text, c.mode, nullptr);
    // Ends the test here on null, since the checks below read through q.
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->scope, c.scope);
    EXPECT_EQ(q->isAND, c.isAnd);
    EXPECT_EQ(rowsOf(q), c.rows);
    queryFree(q, 1);
  }
  EXPECT_EQ(amQuickFindQuery(u"48.85, 2.29", 45522, nullptr), nullptr) << "position modes are built by the caller";

  // Catalogs of a selection make scope 1 over them.
  DA ids{};
  memInitDA(&ids, sizeof(uint32_t), 2, false);
  // These ids need no catalogs behind them: the builder looks only at the list's count.
  const uint32_t a = 4, b = 9;
  memAppendDA(&ids, &a);
  memAppendDA(&ids, &b);
  findQuery* q = amQuickFindQuery(u"sea", 45501, &ids);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->scope, scopeCurrentSelection);
  EXPECT_EQ(q->catalogIds.count, 2u);
  queryFree(q, 1);
  memFreeDA(&ids);
}

}  // namespace

/*
 * Builds a small tree of folders, catalogs and items in test storage, then checks the order in
 * which each listing returns them and how the sort keys arrange them. Lists are turned into short
 * "kind:id" texts, so one string shows both content and order. Each expected string follows from
 * the tree set up in the fixture, so a change there touches most of them. The last test works on a
 * second, empty storage instead.
 */
#include "database/dbTokenLists.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "database/dbCatFolders.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/dbUnload.h"
#include "database/tokenEngine.h"
#include "dbCatalogs.h"

namespace {

// The value a token carries where it has no id, and the depth expected for the root.
constexpr uint32_t M1 = 0xFFFFFFFFu;

std::vector<Token> tokens(const DA& list) {
  std::vector<Token> v(list.count);
  // An empty list may have no data block, and memcpy must not be given a null pointer even for 0
  // bytes.
  if (list.count) std::memcpy(v.data(), list.data, list.count * sizeof(Token));
  return v;
}

// "kind:id" of each token (the id the token names: folder, catalog or item).
std::string ids(const DA& list) {
  std::string s;
  for (const Token& t : tokens(list)) {
    if (!s.empty()) s += ' ';
    s += std::to_string(t.kind) + ":" + std::to_string(tokenOwnId(t));
  }
  return s;
}

// A folder item holds its number of children in its type code.
itemInfo item(uint32_t id, uint32_t parent, uint32_t children, uint32_t created = 0, bool folder = false) {
  itemInfo r{};
  r.itemId = id;
  r.parentId = parent;
  // A child count above 0 already makes the item a folder; the last argument is needed only for a
  // folder without children.
  r.flags = children || folder ? uint32_t{itemFlagFolder} : 0u;
  r.typeCode = children;
  r.created = created;
  return r;
}

// Writes the date into bytes 20 to 23, highest byte first, and leaves the rest zero: 250 becomes
// 0, 0, 0, 0xFA.
std::string exifWithDate(uint32_t date) {
  std::string r(32, '\0');
  for (int i = 0; i < 4; ++i) r[20 + i] = static_cast<char>(date >> (24 - 8 * i));
  return r;
}

// Root; A (1) and B (2) in it, C (3) in A, D (4) in C. Catalog 40 in A, 41
// in C, 42 in B, 43 in the root. Catalog 41 holds a folder 1 with the files 2
// and 3 and a folder 4 with the file 5 (2 and 3 with EXIF dates, 5 without).
class TokenLists : public ::testing::Test {
 protected:
  void SetUp() override {
    dbTestRootFolder("/srv/lib");
    dbTestFolder(0, "A", 1);
    dbTestFolder(0, "B", 2);
    dbTestFolder(1, "C", 3);
    dbTestFolder(3, "D", 4);
    // Each pair is a catalog id and its folder id.
    for (auto [id, folder] : {std::pair{40u, 1u}, {41u, 3u}, {42u, 2u}, {43u, 0u}}) {
      CatHeader h = dbTestHeader(id);
      h.parentFolderId = folder;
      // Creation dates rise with the id (1040 to 1043), which the comparison of catalogs 40 and 41
      // by creation date relies on.
      h.created = 1000 + id;
      dbTestAdd(h);
    }
    // The EXIF dates 250 and 50 differ from the creation dates 300 and 100 of the same items, and
    // item 5 has a creation date only, so the fallback has something to decide.
    dbTestLoadItems(41,
                    {item(1, 0, 3), item(2, 1, 0, 300), item(3, 1, 0, 100), item(4, 1, 1), item(5, 4, 0, 200)},
                    {{2, ieExif, exifWithDate(250)}, {3, ieExif, exifWithDate(50)}});
  }
  void TearDown() override { optReleaseRecord(); }
  dbTestStorage storage_;
};

TEST_F(TokenLists, ListsOfTheTree) {
  DA list{};
  const struct {
    const char* what;
    std::function<statusCode(DA*)> make;
    const char* want;
  } rows[] = {
      {"flat folders", [](DA* l) { return dbListCatFldTokens(l, false); }, "1:0 1:1 1:2 1:3 1:4"},
      {"tree-ordered folders", [](DA* l) { return dbListCatFldTokens(l, true); }, "1:0 1:1 1:3 1:4 1:2"},
      {"folder contents", [](DA* l) { return dbListFolderTokens(1, l, false); }, "1:3 2:40"},
      {"folder contents recursive", [](DA* l) { return dbListFolderTokens(1, l, true); }, "2:40 2:41"},
      {"root recursive", [](DA* l) { return dbListFolderTokens(0, l, true); }, "2:43 2:40 2:42 2:41"},
      {"catalogs", [](DA* l) { return dbListCatalogTokens(l, false); }, "2:40 2:41 2:42 2:43"},
      {"catalogs after folders", [](DA* l) { return dbListCatalogTokens(l, true); },
       "1:0 1:1 1:2 1:3 1:4 2:40 2:41 2:42 2:43"},
      {"collect folders", [](DA* l) { return dbCollectTokens(tokenCatFolder(1), l, true, collectFolders); },
       "1:1 1:3 1:4"},
      {"collect catalogs", [](DA* l) { return dbCollectTokens(tokenCatFolder(1), l, true, collectCatalogs); },
       "2:41 2:40"},  // pre-order: the sub-folders' catalogs come first
      {"collect file items of a catalog",
       [](DA* l) { return dbCollectTokens(dbCatToken(41), l, true, collectItems); }, "3:2 3:3 3:5"},
      {"collect file items of a folder",
       [](DA* l) { return dbCollectTokens(tokenCatFolder(3), l, true, collectItems); }, "3:2 3:3 3:5"},
      {"direct contents", [](DA* l) { return dbCollectTokens(tokenCatFolder(0), l, false, collectFolders); },
       "1:1 1:2 2:43"},
      {"items below a catalog", [](DA* l) { return dbCollectTokens(dbCatToken(41), l, false, collectItems); },
       "3:1"},
  };
  for (const auto& r : rows) {
    // Reset for each row, because dbCollectTokens appends to a list that is already made.
    list = DA{};
    EXPECT_EQ(r.make(&list), stOk) << r.what;
    // In the row "root recursive" the order 43, 40, 42, 41 comes from the folder ids 0, 1, 2, 3,
    // not from the catalog ids.
    EXPECT_EQ(ids(list), r.want) << r.what;
    memFreeDA(&list);
  }
  // Depths of the tree-ordered list: A 0, C 1, D 2, B 0; the root -1.
  dbListCatFldTokens(&list, true);
  std::vector<uint32_t> depths;
  for (const Token& t : tokens(list)) depths.push_back(t.id2);
  EXPECT_EQ(depths, (std::vector<uint32_t>{M1, 0, 1, 2, 0}));
  // Index 2 is folder C, whose parent is A.
  EXPECT_EQ(tokens(list)[2].id4, 1u);
  memFreeDA(&list);
}

TEST_F(TokenLists, SortKeys) {
  DA list{};
  dbCollectTokens(dbCatToken(41), &list, true, collectItems);
  // 23767: EXIF dates 250 and 50; item 5 has none and sorts by its creation date 200.
  ASSERT_EQ(dbSortTokens(&list, sortExifDate, false), stOk);
  // Sorted by 50 for item 3, 200 for item 5 and 250 for item 2.
  EXPECT_EQ(ids(list), "3:3 3:5 3:2");
  ASSERT_EQ(dbSortTokens(&list, sortCreated, false), stOk);
  // Creation dates 100, 200 and 300 happen to give the same order as before.
  EXPECT_EQ(ids(list), "3:3 3:5 3:2");
  // All three items share catalog 41 as id2 and compare equal, so only the status is checked.
  ASSERT_EQ(dbSortTokens(&list, sortById2, false), stOk);
  memFreeDA(&list);

  const Token a{2, 5, 7, M1, 0}, b{2, 4, 9, M1, 0}, c{2, 0xF0000000u, 1, M1, 0};
  // The folder decides first (5 against 4), although catalog 7 is below 9. The next check ignores
  // the folder and gives -1.
  EXPECT_EQ(dbCompareTokens(sortById1Id2, a, b), 1);
  EXPECT_EQ(dbCompareTokens(sortById2, a, b), -1);
  EXPECT_EQ(dbCompareTokens(sortById1Id2, a, c), -1);  // unsigned
  EXPECT_EQ(dbCompareTokens(sortCreated, dbCatToken(40), dbCatToken(41)), -1);
  EXPECT_EQ(dbCompareTokens(12345, a, b), 0);

  // Found items: compared as the items they stand for, and resolved in place when asked.
  dbFindHooks f{};
  // Answers every hit with an item of catalog 41 whose item id is the hit's number.
  f.hitRef = [](uint32_t, uint32_t hit, Token* out) -> statusCode {
    *out = Token{3, 3, 41, hit, 0};
    return stOk;
  };
  dbSetFindHooks(&f);
  // The found token resolves to catalog 41, which is above 40. Its own id2 of 4 would have given
  // -1.
  EXPECT_EQ(dbCompareTokens(sortById2, Token{5, M1, 4, 3, 0}, Token{3, 3, 40, 3, 0}), 1);
  memInitDA(&list, sizeof(Token), 2, false);
  const Token found{5, M1, 4, 2, 0}, plain{3, 3, 40, 1, 0};
  memAppendDA(&list, &found);
  memAppendDA(&list, &plain);
  // After resolving, both tokens have id1 3, so catalogs 40 and 41 decide and the former found
  // item ends up second.
  ASSERT_EQ(dbSortTokens(&list, sortById1Id2, true), stOk);
  EXPECT_EQ(tokens(list)[1].kind, tokenKindItem);
  EXPECT_EQ(tokens(list)[1].id2, 41u);
  memFreeDA(&list);
  // Takes the hooks out before f, a local of this test, goes out of scope.
  dbSetFindHooks(nullptr);
  // The list was freed above and has no data, so sorting it must fail.
  EXPECT_EQ(dbSortTokens(&list, sortById2, false), stFail);
}

TEST_F(TokenLists, ShuffledPositions) {
  // Replaces the fixture's catalogs for this test; the count of 0 below shows that none of them is
  // seen.
  dbTestStorage empty;
  DA list{};
  ASSERT_EQ(dbShuffledCatIndexes(&list), stOk);
  EXPECT_EQ(list.count, 0u);
  memFreeDA(&list);
  dbTestAdd(dbTestHeader(50));
  ASSERT_EQ(dbShuffledCatIndexes(&list), stOk);
  ASSERT_EQ(list.count, 1u);
  EXPECT_EQ(*reinterpret_cast<uint32_t*>(list.data), 0u);
  memFreeDA(&list);
  dbTestAdd(dbTestHeader(51));
  // With two catalogs the only accepted order is the swap, since no position may hold its own
  // index. The repeats matter because an ordinary random shuffle would pass a single round half of
  // the time.
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(dbShuffledCatIndexes(&list), stOk);
    EXPECT_EQ(reinterpret_cast<uint32_t*>(list.data)[0], 1u);
    EXPECT_EQ(reinterpret_cast<uint32_t*>(list.data)[1], 0u);
    memFreeDA(&list);
  }
}

}  // namespace

/*
 * Runs dspRenumberCatalogs on two scanned catalogs in one folder and reads the result back from
 * the catalogs' serial texts and the counter option. The fixture sets prefix, counter and suffix
 * before each test, so the first number drawn is ARC-7. One test passes a mixed list, the other
 * first no list and then an empty one, which covers both branches of the function.
 */
#include "uiservices/catalogTasks.h"

#include <gtest/gtest.h>

#include <string>

#include "database/dbCatFolders.h"
#include "database/dbCatNames.h"
#include "database/tokenEngine.h"
#include "core/stringStores.h"
#include "prefs/optionsLabels.h"
#include "scannedCatalogs.h"

namespace {

void setEntry(uint32_t entry, const char16_t* text) {
  fdaSetString(strFromView(text), &optRecord()->textEntries, entry, optTextEntryType, -1, 0, true);
}

std::string serialOf(uint32_t catId) { return dbTestUtf8(dbCatText(catId, ceSerialNumber)); }
std::string counter() { return dbTestUtf8(optGetTextEntry(optTextSerialCounter)); }

// The array is handed out by value and the caller has to release it with memFreeDA.
DA listOf(std::initializer_list<Token> tokens) {
  DA list{};
  memInitDA(&list, sizeof(Token), tokens.size() + 1, false);
  for (const Token& t : tokens) memAppendDA(&list, &t);
  return list;
}

class Renumbering : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = lib.folder(0, "Archive");
    first = lib.scan("First", folder, {{"a.txt", "a"}});
    second = lib.scan("Second", folder, {{"b.txt", "b"}});
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    setEntry(optTextSerialPrefix, u"ARC-");
    setEntry(optTextSerialCounter, u"7");
    setEntry(optTextSerialSuffix, u"");
  }
  scannedCatalogs lib;
  uint32_t folder = 0, first = 0, second = 0;
};

TEST_F(Renumbering, CatalogsTakeTheNextNumbersInSelectionOrderAndTheRestIsLeftAlone) {
  DA items = scannedCatalogs::topItems(first);
  ASSERT_GE(memCountDA(&items), 1u);
  const Token item = tokenListAt(&items, 0);
  memFreeDA(&items);
  const std::string itemName = dbTestUtf8(tokenGetText(item, 1));
  const std::string folderName = dbTestUtf8(tokenGetText(tokenCatFolder(folder), 1));
  // Has the kind of a catalog but an id that the catalog list does not hold, so renumberOne
  // returns before it normalizes the token or draws a number.
  const Token gone{tokenKindCatalog, folder, 999999, tokenNoId, 0};
  // The second catalog first: the order of the selection, not of the ids.
  DA list = listOf({dbCatToken(second), tokenCatFolder(folder), item, gone, dbCatToken(first)});
  EXPECT_EQ(dspRenumberCatalogs(&list, nullptr), stOk);
  // The counter starts at 7: the second catalog takes 7, the first takes 8, and 9 stays for the
  // next call. A number drawn for one of the three entries between them would show up here as a
  // gap.
  EXPECT_EQ(serialOf(second), "ARC-7");
  EXPECT_EQ(serialOf(first), "ARC-8");
  EXPECT_EQ(counter(), "9") << "the folder, the item and the catalog that is gone drew no number";
  EXPECT_EQ(dbTestUtf8(tokenGetText(item, 1)), itemName);
  EXPECT_EQ(dbTestUtf8(tokenGetText(tokenCatFolder(folder), 1)), folderName);
  EXPECT_EQ(memCountDA(&list), 5u);
  EXPECT_EQ(tokenListAt(&list, 3).id2, 999999u) << "the list itself is not changed";
  memFreeDA(&list);
}

TEST_F(Renumbering, WithoutAListTheSingleTokenIsRenumberedAndAForeignKindIsNot) {
  Token single = dbCatToken(first);
  EXPECT_EQ(dspRenumberCatalogs(nullptr, &single), stOk);
  EXPECT_EQ(serialOf(first), "ARC-7");
  // The element size is right, but a list without elements fails the memDAHasElements check, so
  // the call goes on to the single token.
  DA empty{};
  memInitDA(&empty, sizeof(Token), 1, false);
  // Neither a catalog nor an item, so it passes the first check of renumberOne and is normalized;
  // the kind check after that ends the call without a number.
  Token album{tokenKindAlbum, 1, 5, tokenNoId, 0};
  EXPECT_EQ(dspRenumberCatalogs(&empty, &album), stOk);
  memFreeDA(&empty);
  EXPECT_EQ(counter(), "8");
  EXPECT_EQ(serialOf(second).rfind("ARC-", 0), std::string::npos) << "a catalog outside the call keeps its number";
}

}  // namespace

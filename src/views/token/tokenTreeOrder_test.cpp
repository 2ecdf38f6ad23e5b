/*
 * Tests the sibling order and the stored expansion of catalog trees against a real library folder
 * made for the test. The order tests show a list of tokens with ttvDspList and read the children
 * back from the model, by name or by id. The expansion test puts a counting hook before the writer
 * of the folder-info files, so it can tell both what reached the disk and how often. Its second
 * tree then opens the folders from that stored state.
 */
#include "views/token/tokenTreeView.h"
#include "views/token/tokenTreeWidget.h"
#include "views/token/viewOwner_test.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QTreeView>
#include <string>
#include <vector>

#include "catalogfiles/catalogFile.h"
#include "database/dbCatFolders.h"
#include "database/dbHooks.h"
#include "database/dbTokenPath.h"
#include "database/tokenEngine.h"
#include "dbCatalogTree.h"
#include "dbCatalogs.h"
#include "scannedCatalogs.h"
#include "testEnv.h"

namespace {

// Returns the view id; the tree lives on until the caller hands this id to ttvDestroy.
uint32_t makeTree(bool sorted, bool kindFirst) {
  treeRecord r{};
  r.treeKind = ttvKindCatalogTree;
  r.sorted = sorted;
  r.kindFirst = kindFirst;
  const int64_t id = ttvCreate(&r);
  EXPECT_GE(id, int64_t{ttvFirstViewId});
  return uint32_t(id);
}

// Gives the names in the order of the model's children, which is the order shown. The parent must
// already have a node.
std::vector<std::string> namesUnder(uint32_t view, const Token& parent) {
  treeRecord& r = *ttvRecordOf(view);
  std::vector<std::string> names;
  for (uint32_t c : r.nodes->children(ttvFindTokenNode(r, parent))) names.push_back(r.nodes->nodeText(c).toStdString());
  return names;
}

// The caller frees the list with memFreeDA. The one element more keeps the requested size above
// zero for an empty vector.
DA tokenList(const std::vector<Token>& tokens) {
  DA d{};
  memInitDA(&d, sizeof(Token), tokens.size() + 1, false);
  for (const Token& t : tokens) memAppendDA(&d, &t);
  return d;
}

uint32_t catalogIn(uint32_t folder, const char* name) {
  CatHeader h = dbTestHeader();
  h.parentFolderId = folder;
  return dbTestAdd(h, {{ceName, name}});
}

// Tests enter their views in trees, and TearDown destroys them while the storage member, which the
// trees' tokens are read from, still exists.
class TreeOrder : public ::testing::Test {
 protected:
  dbTestStorage storage;
  std::vector<uint32_t> trees;
  void SetUp() override { dbTestRootFolder(testenv::freshDir("lib")); }
  void TearDown() override {
    for (uint32_t t : trees) ttvDestroy(t);
    optReleaseRecord();
  }
};

// Siblings sort by kind when asked, then by their names with digits as
// numbers and case ignored; the model stays consistent and the current node
// stays current across the reorder.
TEST_F(TreeOrder, KindFirstThenNamesWithNumbers) {
  const uint32_t top = dbTestFolder(0, "Top");
  // The parent comes before its children. The positions matter further down: shown[1] is the
  // folder x10 and shown[2] is X9.
  std::vector<Token> shown{tokenCatFolder(top)};
  for (const char* f : {"x10", "X9", "b"}) shown.push_back(tokenCatFolder(dbTestFolder(top, f)));
  for (const char* c : {"x2", "A"}) shown.push_back(dbCatToken(catalogIn(top, c)));
  const struct {
    bool kindFirst;
    std::vector<std::string> order;
  } cases[] = {
      {true, {"b", "X9", "x10", "A", "x2"}},
      {false, {"A", "b", "x2", "X9", "x10"}},
  };
  // The list is fixed before the loop, so the second tree starts without the folder "x1" that the
  // first round makes.
  for (const auto& c : cases) {
    const uint32_t view = makeTree(true, c.kindFirst);
    trees.push_back(view);
    treeRecord& r = *ttvRecordOf(view);
    // Watches the model's signals while nodes are inserted and moved; in this mode a broken rule
    // prints a warning and does not fail the test.
    QAbstractItemModelTester tester(r.nodes, QAbstractItemModelTester::FailureReportingMode::Warning);
    DA d = tokenList(shown);
    ASSERT_EQ(ttvDspList(view, &d, true, false, false, false), stOk);
    // Freed right after the call: the tree has to keep its own copies of the tokens.
    memFreeDA(&d);
    EXPECT_EQ(namesUnder(view, tokenCatFolder(top)), c.order) << c.kindFirst;
    // A node added later takes its sorted place; the current one stays current.
    ASSERT_EQ(ttvSelectNode(view, tokenCatFolder(top)), stOk);
    const Token later = tokenCatFolder(dbTestFolder(top, "x1"));
    ASSERT_EQ(ttvAddToken(view, later, tokenCatFolder(top), false, false, false, false), stOk);
    std::vector<std::string> withLater = c.order;
    // With kinds first the result is b, x1, X9, x10, A, x2; by name alone it is A, b, x1, x2, X9,
    // x10.
    withLater.insert(std::find(withLater.begin(), withLater.end(), c.kindFirst ? "X9" : "x2"), "x1");
    EXPECT_EQ(namesUnder(view, tokenCatFolder(top)), withLater) << c.kindFirst;
    // The new node was added without selecting it, so Top has to be the current one still.
    EXPECT_EQ(ttvGetSelection(view).id1, top);
    const uint32_t x10 = ttvFindTokenNode(r, shown[1]), x9 = ttvFindTokenNode(r, shown[2]);
    // Compares 10 with 9 as numbers; by characters the "1" would put x10 first. Both directions
    // are asked, as the sort needs the signs to be opposite.
    EXPECT_GT(ttvCompareNodes(x10, x9, r), 0);
    EXPECT_LT(ttvCompareNodes(x9, x10, r), 0);
    EXPECT_NE(ttvCompareNodes(x9, x9 + 1000, r), 0) << "a missing node is the empty token";
  }
}

// Many siblings of equal names (case ignored) keep the order they came in
// (their ids') within each name, sorted as one change of the layout.
TEST_F(TreeOrder, EqualNamesKeepTheirOrder) {
  const uint32_t top = dbTestFolder(0, "Top");
  std::vector<Token> shown{tokenCatFolder(top)};
  std::vector<uint32_t> others, same;
  for (int i = 0; i < 2000; ++i) {
    // Of four catalogs in a row the names are other, Same, other, same: 1000 are called "other"
    // and 1000 are "same" in mixed case.
    const uint32_t id = catalogIn(top, i % 2 == 0 ? "other" : i % 4 == 1 ? "Same" : "same");
    (i % 2 == 0 ? others : same).push_back(id);
    shown.push_back(dbCatToken(id));
  }
  // An unsorted tree, so the children are sorted by the explicit call alone and the counted layout
  // change is its own.
  const uint32_t view = makeTree(false, false);
  trees.push_back(view);
  treeRecord& r = *ttvRecordOf(view);
  DA d = tokenList(shown);
  ASSERT_EQ(ttvDspList(view, &d, true, false, false, false), stOk);
  memFreeDA(&d);
  int layouts = 0;
  QObject::connect(r.nodes, &QAbstractItemModel::layoutChanged, [&] { ++layouts; });
  const uint32_t topNode = ttvFindTokenNode(r, tokenCatFolder(top));
  ttvSortChildrenOf(r, topNode, false);
  EXPECT_EQ(layouts, 1);
  // "other" sorts before "same". Within a name compareKeys falls back on the token's ids, and
  // these rise in the order the catalogs were made.
  std::vector<uint32_t> order, want = others;
  want.insert(want.end(), same.begin(), same.end());
  for (uint32_t c : r.nodes->children(topNode)) order.push_back(r.nodes->nodeToken(c).id2);
  EXPECT_EQ(order, want);
  // Starting at ttvNoNode with recursion sorts the top level and everything below it again.
  ttvSortChildrenOf(r, ttvNoNode, true);
  EXPECT_EQ(layouts, 1) << "an order that stands changes nothing";
}

// The catalog folders' expanded state on disk: a folder's info file is
// written when the user opened or closed it, never again for an unchanged
// one; a new tree over the folders read from their info files opens them as
// they were.
int g_writes = 0;
// Kept outside the test because the hook is a lambda without captures.
std::vector<uint32_t> g_written;
TEST(TreeExpansion, FoldersKeepTheirExpandedStateInTheirInfoFiles) {
  scannedCatalogs lib;
  dbReloadHooks counting{};
  // Records the call and then really writes the file, which storedOpen needs to read it back.
  counting.writeFolderInfo = [](uint32_t folderId) {
    ++g_writes;
    g_written.push_back(folderId);
    return lsWriteFolderInfo(folderId);
  };
  // The hooks live in a local variable, so the test sets them back to null before it ends.
  dbSetReloadHooks(&counting);
  const uint32_t a = lib.folder(0, "A"), b = lib.folder(0, "B"), b2 = lib.folder(b, "B2");
  const uint32_t view = makeTree(false, false);
  treeRecord& r = *ttvRecordOf(view);
  connectTestOwner(static_cast<tokenTreeWidget*>(r.window), [](uint32_t, uint32_t, viewNotice&) -> uint8_t { return 0; });
  DA d = tokenList({tokenCatFolder(0), tokenCatFolder(a), tokenCatFolder(b), tokenCatFolder(b2)});
  ASSERT_EQ(ttvDspList(view, &d, true, false, false, false), stOk);
  memFreeDA(&d);
  auto index = [&](uint32_t folder) { return r.nodes->indexOfNode(ttvFindTokenNode(r, tokenCatFolder(folder))); };
  // Reads the folder's info file from disk, not the record in memory, so it proves that the write
  // took place.
  auto storedOpen = [](uint32_t folder) {
    folderInfo info;
    uint32_t time = 0;
    strBlock path = dbTokenPath(tokenCatFolder(folder), true);
    const statusCode st = lsReadFolderInfo(path, &info, &time);
    memFreeDA(&path);
    return st == stOk && info.byteB == 1;
  };
  ASSERT_EQ(ttvExpandRoot(view), stOk);
  // The count starts after the root was opened, so that opening's own write is left out.
  g_writes = 0;
  g_written.clear();
  r.window->expand(index(b));  // the user opens B
  EXPECT_EQ(g_written, std::vector<uint32_t>{b});
  EXPECT_TRUE(storedOpen(b));
  EXPECT_FALSE(storedOpen(a));
  g_writes = 0;
  EXPECT_EQ(ttvStoreExpansion(view), stOk);
  EXPECT_EQ(g_writes, 0) << "nothing changed";
  r.window->expand(index(b2));
  r.window->collapse(index(b2));
  // B2 goes from closed to open and back; each step differs from the stored state, so each writes
  // once.
  EXPECT_EQ(g_writes, 2);
  EXPECT_FALSE(storedOpen(b2));

  // Another tree over the same folders: B opens, A and B2 stay closed.
  const uint32_t again = makeTree(false, false);
  treeRecord& s = *ttvRecordOf(again);
  d = tokenList({tokenCatFolder(0), tokenCatFolder(a), tokenCatFolder(b), tokenCatFolder(b2)});
  ASSERT_EQ(ttvDspList(again, &d, true, false, false, false), stOk);
  memFreeDA(&d);
  g_writes = 0;
  EXPECT_EQ(ttvExpandStored(again), stOk);
  auto open = [&](uint32_t folder) {
    return s.window->isExpanded(s.nodes->indexOfNode(ttvFindTokenNode(s, tokenCatFolder(folder))));
  };
  EXPECT_TRUE(open(b));
  // The library's root opens from its stored state too, because ttvExpandRoot opened it in the
  // first tree.
  EXPECT_TRUE(open(0));
  EXPECT_FALSE(open(a));
  EXPECT_FALSE(open(b2));
  ASSERT_EQ(ttvCollapseAll(again), stOk);
  EXPECT_FALSE(open(b));
  EXPECT_TRUE(open(0)) << "the top stays open";
  EXPECT_EQ(ttvExpandStored(999), stNotFound);
  // Both trees go before the hooks do, so anything they still store passes through the counting
  // hook.
  ttvDestroy(again);
  ttvDestroy(view);
  dbSetReloadHooks(nullptr);
}

}  // namespace

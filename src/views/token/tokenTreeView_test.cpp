/*
 * Exercises the token tree from outside: tests build a small catalog library, create trees by id,
 * and compare the node table with what the calls, the owner's answers and real mouse, key and drag
 * events should leave behind. Every owner notice goes through one global callable, g_owner, which
 * a test replaces whenever it needs other answers, so trees can be connected once and steered
 * later. The fixture remembers the trees it makes and destroys them in its tear-down, where it
 * also restores the global sort entry and the options. Further global hooks, the shell upcalls and
 * the own-drag check, are put back by the tests that set them. The last test works on scanned
 * catalogs without the fixture and cleans up after itself.
 */
#include "views/token/tokenTreeView.h"
#include "views/token/tokenTreeWidget.h"
#include "views/token/viewOwner_test.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTreeView>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "database/database.h"
#include "database/dbCodes.h"
#include "database/dbItemData.h"
#include "frame/menuState/menuState.h"
#include "uiservices/appEventRecords.h"
#include "database/dbItems.h"
#include "core/appEvents.h"
#include "core/upcalls.h"
#include "database/tokenEngine.h"
#include "prefs/options.h"
#include "prefs/optionIds.h"
#include "database/dbTokenValues.h"
#include "uiservices/appSignals.h"
#include "uiservices/menus.h"
#include "uiservices/qtStrings.h"
#include "views/token/models/tokenMime.h"
#include "dbCatalogTree.h"
#include "dbCatalogs.h"
#include "modelFaults.h"
#include "logCapture.h"
#include "database/dbItemTree.h"
#include "database/dbTokenLists.h"
#include "qtAnswers.h"
#include "scannedCatalogs.h"
#include "testEnv.h"
#include "views/token/models/tokenViewTexts.h"

namespace {

// The owner of the trees under test: what it does with each notice.
std::function<uint8_t(uint32_t viewId, uint32_t code, viewNotice& n)> g_owner;
// The fixed function that is connected to the trees. It looks up g_owner at the moment of each
// notice, so swapping g_owner changes the answers of trees already connected; with none set it
// answers 0, the same as an owner that declines.
uint8_t owner(uint32_t viewId, uint32_t code, viewNotice& n) { return g_owner ? g_owner(viewId, code, n) : 0; }


// The sort entry, counted: (node, recursive) of every call.
std::vector<std::pair<uint32_t, bool>> g_sorts;
// Takes the place of the sort behind ttvSortChildren. It records and does not reorder, so children
// keep their insertion order while it is installed.
void countSort(treeRecord&, uint32_t node, bool recursive) { g_sorts.emplace_back(node, recursive); }

// Value initialisation zeroes every field not set here. A parent of 0 puts the item directly into
// the catalog, and without itemFlagFolder it is a file.
itemInfo item(uint32_t id, uint32_t parent, uint32_t flags = 0) {
  itemInfo r{};
  r.itemId = id;
  r.parentId = parent;
  r.flags = flags;
  return r;
}

// The catalog folder tree: the root, folders A and B (B2 inside B), catalog
// C in A with the items "Shots" (a folder holding a.jpg and b.jpg) and
// c.txt, and catalog D in B.
class TokenTreeView : public ::testing::Test {
 public:
  // The order matters: each folder id returned here becomes the parent of what is made next, so A
  // must exist before catalog C and B before B2 and D. The item ids 1 to 4 are fixed and the tests
  // name them through it().
  void SetUp() override {
    dbTestRootFolder(testenv::freshDir("lib"));
    a_ = dbTestFolder(0, "A");
    b_ = dbTestFolder(0, "B");
    b2_ = dbTestFolder(b_, "B2");
    CatHeader h = dbTestHeader();
    h.parentFolderId = a_;
    c_ = dbTestAdd(h, {{ceName, "C"}});
    dbTestLoadItems(c_, {item(1, 0, itemFlagFolder), item(2, 1), item(3, 1), item(4, 0)},
                    {{1, ieName, "Shots"}, {2, ieName, "a.jpg"}, {3, ieName, "b.jpg"}, {4, ieName, "c.txt"}});
    CatHeader d = dbTestHeader();
    d.parentFolderId = b_;
    d_ = dbTestAdd(d, {{ceName, "D"}});
    g_sorts.clear();
  }
  // ttvSortChildren is a global pointer that the long-fill test replaces; without the reset here,
  // later tests would run on sorted trees that never get sorted.
  void TearDown() override {
    for (uint32_t id : trees_) ttvDestroy(id);
    g_owner = nullptr;
    ttvSortChildren = ttvSortChildrenOf;
    optReleaseRecord();
  }

  // Creates a tree from a zero-filled record, so every option a caller does not name is off. Tests
  // needing other options, such as dragging, announcing or free collapse, fill their own record
  // and add the id to trees_ themselves.
  uint32_t makeTree(uint32_t kind = ttvKindCatalogTree, bool sorted = false, bool withOwner = true,
                    QWidget* parent = nullptr) {
    treeRecord r{};
    r.treeKind = kind;
    r.sorted = sorted;
    r.parentWindow = parent;
    const int64_t id = ttvCreate(&r);
    EXPECT_GE(id, int64_t{ttvFirstViewId});
    // Possible only after ttvCreate, which writes the window into the record. With withOwner false
    // nothing is connected, and the tree then has nobody to ask for children.
    if (withOwner && id >= 0) connectTestOwner(static_cast<tokenTreeWidget*>(r.window), owner);
    trees_.push_back(static_cast<uint32_t>(id));
    return static_cast<uint32_t>(id);
  }
  // The record is looked up again on each call because its address holds only until the table of
  // trees changes, for example when a test creates a second tree. The view must be known: the
  // pointer is dereferenced unchecked.
  treeRecord& tree(uint32_t id) { return *ttvRecordOf(id); }
  Token folder(uint32_t id) const { return tokenCatFolder(id); }
  Token cat(uint32_t id) const { return dbCatToken(id); }
  // Names items of catalog C alone; catalog D has no items here.
  Token it(uint32_t id) const { return tokenItem(c_, id); }
  // The tokens of a node's children (of the top level for the empty token).
  std::vector<std::string> childNames(uint32_t view, const Token& t) {
    treeRecord& r = tree(view);
    // The empty token has kind 0 and selects the top level. A token without a node also gives
    // ttvNoNode and would list the top level too, so check that the node exists where that
    // difference matters.
    const uint32_t n = t.kind ? ttvFindTokenNode(r, t) : ttvNoNode;
    std::vector<std::string> names;
    for (uint32_t c : r.nodes->children(n)) names.push_back(r.nodes->nodeText(c).toStdString());
    return names;
  }
  // The node table holds exactly the nodes reachable from the top.
  void expectOnlyShownNodes(uint32_t view) {
    // Walks the child links from the top with an explicit stack and compares the ids met with the
    // ids stored. A node left behind after its parent went shows up as an extra stored id, and a
    // link to a deleted node as an extra shown one.
    treeRecord& r = tree(view);
    std::vector<uint32_t> shown, todo = r.nodes->children(ttvNoNode);
    while (!todo.empty()) {
      const uint32_t n = todo.back();
      todo.pop_back();
      shown.push_back(n);
      for (uint32_t c : r.nodes->children(n)) todo.push_back(c);
    }
    // The walk meets nodes in depth-first order, so the ids are sorted before being compared with
    // the table's list.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, r.nodes->nodeIds());
  }
  // Asks the model's hasChildren, which a Qt tree view uses to decide on an expand button. It is
  // true for a node with real children and also for an unfilled one that has just a placeholder.
  bool button(uint32_t view, const Token& t) {
    treeRecord& r = tree(view);
    return r.nodes->hasChildren(r.nodes->indexOfNode(ttvFindTokenNode(r, t)));
  }
  // Builds a token list that the caller must release with memFreeDA. An empty list still reserves
  // room for one element but has count 0, which is how the tests get an existing yet empty list.
  DA list(std::initializer_list<Token> tokens) {
    DA d{};
    memInitDA(&d, sizeof(Token), tokens.size() ? tokens.size() : 1, false);
    for (const Token& t : tokens) memAppendDA(&d, &t);
    return d;
  }
  // Shows the root and folder A (with a placeholder).
  void rootAndA(uint32_t view) {
    // The root is added without a placeholder, but adding A below it makes it a filled node. A
    // keeps its placeholder and is therefore unfilled with a button. In a fresh tree the two get
    // node ids 0 and 1, which later id checks build on.
    ASSERT_EQ(ttvAddToken(view, folder(0), Token{}, false, false, false, false), stOk);
    ASSERT_EQ(ttvAddToken(view, folder(a_), folder(0), false, false, false, true), stOk);
  }

  dbTestStorage storage_;
  // Ids of the library made in SetUp. Folder id 0 is the root catalog folder, so 0 here merely
  // means not yet made.
  uint32_t a_ = 0, b_ = 0, b2_ = 0, c_ = 0, d_ = 0;
  std::vector<uint32_t> trees_;
};

// The tree's edge cases, each on a fresh tree.
TEST_F(TokenTreeView, EdgeCases) {
  // Each case gets the fixture and a new tree, and adds what it needs itself, so cases can be
  // reordered or removed freely.
  const struct {
    const char* what;
    std::function<void(TokenTreeView& f, uint32_t view)> check;
  } cases[] = {
      {"a duplicate insert gives -1",
       [](TokenTreeView& f, uint32_t view) {
         f.rootAndA(view);
         // The tree does not allow duplicates, so a second node for A is refused with -1, and the
         // count stays at the root and A.
         EXPECT_EQ(ttvAddToken(view, f.folder(f.a_), f.folder(0), false, false, false, true), stFail);
         EXPECT_EQ(f.tree(view).nodes->nodeCount(), 2u);
       }},
      {"an item under an unshown folder brings its ancestors, or nothing without the flag",
       [](TokenTreeView& f, uint32_t view) {
         // Item 2 lies in "Shots", which has no node yet. With createAncestors false the insertion
         // fails and must leave no half-built chain behind.
         EXPECT_EQ(ttvAddToken(view, f.it(2), f.it(1), false, false, false, true), stFail);
         EXPECT_EQ(f.tree(view).nodes->nodeCount(), 0u);
         EXPECT_EQ(ttvAddToken(view, f.it(2), f.it(1), true, false, false, true), stOk);
         // One call makes five nodes: the root folder, A, catalog C, "Shots" and a.jpg itself.
         EXPECT_EQ(f.tree(view).nodes->nodeCount(), 5u);
         EXPECT_EQ(f.childNames(view, Token{}).size(), 1u) << "the root catalog folder at the top";
         EXPECT_EQ(f.childNames(view, f.folder(f.a_)), (std::vector<std::string>{"C"}));
         EXPECT_EQ(f.childNames(view, f.cat(f.c_)), (std::vector<std::string>{"Shots"}));
         // Just the requested child appears. b.jpg lies in the same folder but was not asked for,
         // and creating ancestors does not fetch their other children.
         EXPECT_EQ(f.childNames(view, f.it(1)), (std::vector<std::string>{"a.jpg"}));
         EXPECT_EQ(ttvNodeCopy(f.tree(view), f.it(1)).filled, 1) << "an ancestor made on the way is filled";
       }},
      {"the first child an owner adds ends the expand state and keeps the button",
       [](TokenTreeView& f, uint32_t view) {
         f.rootAndA(view);
         int asked = 0;
         // Adds a child from inside the notice, which is how owners are meant to fill a node. The
         // assertion on the token proves that the tree asks about the node being opened.
         g_owner = [&](uint32_t v, uint32_t code, viewNotice& n) -> uint8_t {
           if (code != onChildren) return 0;
           ++asked;
           EXPECT_EQ(tokenCompare(n.selection.first, f.folder(f.a_)), 0);
           return ttvAddToken(v, f.cat(f.c_), f.folder(f.a_), false, false, false, true) == stOk ? 1 : 0;
         };
         EXPECT_TRUE(f.button(view, f.folder(f.a_)));
         EXPECT_EQ(ttvNodeCopy(f.tree(view), f.folder(f.a_)).filled, 0);
         ttvFillChildren(f.tree(view), f.folder(f.a_));
         // Called twice on purpose: the first call marks A as filled, so the second must not reach
         // the owner.
         ttvFillChildren(f.tree(view), f.folder(f.a_));
         EXPECT_EQ(asked, 1) << "a filled node is not asked again";
         EXPECT_EQ(ttvNodeCopy(f.tree(view), f.folder(f.a_)).filled, 1);
         EXPECT_TRUE(f.button(view, f.folder(f.a_)));
         // The button has changed its ground. Before the fill it came from the placeholder; now
         // the placeholder is gone and the real child C keeps it.
         EXPECT_FALSE(f.tree(view).nodes->hasPlaceholder(ttvFindTokenNode(f.tree(view), f.folder(f.a_))));
         EXPECT_EQ(f.childNames(view, f.folder(f.a_)), (std::vector<std::string>{"C"}));
       }},
      {"1 without children, 0, and no owner all leave no button",
       [](TokenTreeView& f, uint32_t view) {
         f.rootAndA(view);
         ASSERT_EQ(ttvAddToken(view, f.folder(f.b_), f.folder(0), false, false, false, true), stOk);
         // Claims success for A without adding anything and declines for B. Both must end the same
         // way, since a button that opens nothing would mislead the user.
         g_owner = [&](uint32_t, uint32_t code, viewNotice& n) -> uint8_t {
           return code == onChildren && tokenCompare(n.selection.first, f.folder(f.a_)) == 0 ? 1 : 0;
         };
         ttvFillChildren(f.tree(view), f.folder(f.a_));
         ttvFillChildren(f.tree(view), f.folder(f.b_));
         EXPECT_FALSE(f.button(view, f.folder(f.a_))) << "answered 1, added nothing";
         EXPECT_FALSE(f.button(view, f.folder(f.b_))) << "answered 0";
         EXPECT_EQ(ttvNodeCopy(f.tree(view), f.folder(f.a_)).filled, 1);
         // A second tree that is never connected, so g_owner, although still set, is not consulted
         // for it. The fill must still end and take the button away.
         const uint32_t lone = f.makeTree(ttvKindCatalogTree, false, false);
         f.rootAndA(lone);
         ttvFillChildren(f.tree(lone), f.folder(f.a_));
         EXPECT_FALSE(f.button(lone, f.folder(f.a_))) << "no owner";
       }},
      {"reverse order and list order both show the list order",
       [](TokenTreeView& f, uint32_t view) {
         f.rootAndA(view);
         ASSERT_EQ(ttvAddToken(view, f.folder(f.b_), f.folder(0), false, false, false, true), stOk);
         // B2 is put under B here so that B already has a child when the reverse insertion below
         // adds D.
         ASSERT_EQ(ttvAddToken(view, f.folder(f.b2_), f.folder(f.b_), false, false, false, true), stOk);
         const Token shots = f.it(1), a = f.it(2), b = f.it(3), c = f.it(4);
         DA inCat = f.list({shots, c});
         DA inShots = f.list({a, b});
         ASSERT_EQ(ttvDspList(view, &inCat, false, true, false, false), stOk);
         EXPECT_EQ(f.childNames(view, f.cat(f.c_)), (std::vector<std::string>{"Shots", "c.txt"})) << "list order";
         ASSERT_EQ(ttvDspList(view, &inShots, false, true, false, true), stOk);
         // Into an empty parent both modes give the same picture, a.jpg then b.jpg. The difference
         // shows against children already there, which the next step checks.
         EXPECT_EQ(f.childNames(view, shots), (std::vector<std::string>{"a.jpg", "b.jpg"})) << "reverse order";
         memFreeDA(&inCat);
         memFreeDA(&inShots);
         // Reverse order goes before a parent's earlier children.
         const Token d = f.cat(f.d_);
         DA late = f.list({d});
         ASSERT_EQ(ttvDspList(view, &late, false, true, false, true), stOk);
         // B2 was added first, yet D stands before it. An insertion in list order would have given
         // B2, D.
         EXPECT_EQ(f.childNames(view, f.folder(f.b_)), (std::vector<std::string>{"D", "B2"}));
         memFreeDA(&late);
         // An existing list with count 0 and an absent list are both refused with -1.
         DA none = f.list({});
         EXPECT_EQ(ttvDspList(view, &none, false, true, false, false), stFail);
         EXPECT_EQ(ttvDspList(view, nullptr, false, true, false, false), stFail);
         memFreeDA(&none);
       }},
      {"after a clear a drop on empty space names the root's token",
       [](TokenTreeView& f, uint32_t view) {
         f.rootAndA(view);
         EXPECT_EQ(ttvClear(view), stOk);
         EXPECT_EQ(f.tree(view).nodes->nodeCount(), 0u);
         // A cleared tree has no root node, so the answer is the empty token, whose kind is 0.
         EXPECT_EQ(ttvDropOnEmptySpaceToken(view).kind, 0);
         f.rootAndA(view);
         // Ids 0 and 1 were used before the clear and are not handed out again, so an id kept from
         // before the clear cannot name one of the new nodes.
         EXPECT_EQ(f.tree(view).nodes->nodeIds(), (std::vector<uint32_t>{2, 3})) << "ids go on after a clear";
         EXPECT_EQ(tokenCompare(ttvDropOnEmptySpaceToken(view), f.folder(0)), 0);
         EXPECT_EQ(tokenCompare(ttvRootToken(view), f.folder(0)), 0);
       }},
      {"removing a node with expanded descendants empties their nodes; added again it is fresh",
       [](TokenTreeView& f, uint32_t view) {
         // A single insertion gives a deep chain: root, A, C, "Shots" and a.jpg. Removing A must
         // take four of the five nodes with it and leave the root.
         ASSERT_EQ(ttvAddToken(view, f.it(2), f.it(1), true, false, false, true), stOk);
         const uint32_t before = ttvFindTokenNode(f.tree(view), f.folder(f.a_));
         EXPECT_EQ(ttvRemoveToken(view, f.folder(f.a_)), stOk);
         EXPECT_EQ(f.tree(view).nodes->nodeCount(), 1u);
         EXPECT_EQ(ttvFindTokenNode(f.tree(view), f.it(2)), ttvNoNode);
         EXPECT_EQ(ttvRemoveToken(view, f.folder(f.a_)), stFail);
         ASSERT_EQ(ttvAddToken(view, f.folder(f.a_), f.folder(0), false, false, false, true), stOk);
         const treeNode again = ttvNodeCopy(f.tree(view), f.folder(f.a_));
         // The new node for A gets a higher id and starts unfilled with its button, so nothing of
         // the removed subtree comes back until the owner is asked again.
         EXPECT_GT(again.nodeId, before);
         EXPECT_EQ(again.filled, 0);
         EXPECT_TRUE(f.button(view, f.folder(f.a_)));
         EXPECT_TRUE(f.childNames(view, f.folder(f.a_)).empty());
       }},
      {"resetting an unfilled node changes nothing",
       [](TokenTreeView& f, uint32_t view) {
         f.rootAndA(view);
         // A has a placeholder and no children yet. The reset must leave both the button and the
         // unfilled state, or A could never be opened afterwards.
         EXPECT_EQ(ttvResetChildren(view, f.folder(f.a_)), stOk);
         EXPECT_TRUE(f.button(view, f.folder(f.a_)));
         EXPECT_EQ(ttvNodeCopy(f.tree(view), f.folder(f.a_)).filled, 0);
         // A filled one loses its children and its button.
         ASSERT_EQ(ttvAddToken(view, f.cat(f.c_), f.folder(f.a_), false, false, false, true), stOk);
         // Adding C directly has made A a filled node, so this second reset takes the other path:
         // C goes and the button with it, leaving the root and A.
         EXPECT_EQ(ttvResetChildren(view, f.folder(f.a_)), stOk);
         EXPECT_FALSE(f.button(view, f.folder(f.a_)));
         EXPECT_EQ(f.tree(view).nodes->nodeCount(), 2u);
       }},
      {"a catalog moved under an unexpanded folder fills it first; shown by the fill, the old node goes",
       [](TokenTreeView& f, uint32_t view) {
         f.rootAndA(view);
         ASSERT_EQ(ttvAddToken(view, f.cat(f.c_), f.folder(f.a_), false, false, false, true), stOk);
         ASSERT_EQ(ttvAddToken(view, f.folder(f.b_), f.folder(0), false, false, false, true), stOk);
         // A catalog's token carries its folder as well as its own id. C in B is thus a different
         // token from C in A, and the tree must be searched for each separately.
         const Token movedThere{tokenKindCatalog, f.b_, f.c_, tokenNoId, 0};
         int fills = 0;
         g_owner = [&](uint32_t v, uint32_t code, viewNotice& n) -> uint8_t {
           if (code != onChildren || tokenCompare(n.selection.first, f.folder(f.b_)) != 0) return 0;
           ++fills;
           // The owner already lists the catalog at its new place while the move is under way. The
           // move must then drop the old node, as carrying it over would show C twice under B.
           ttvAddToken(v, movedThere, f.folder(f.b_), false, false, false, true);
           return 1;
         };
         ttvMoveRecord m{f.cat(f.c_), nullptr, f.folder(f.b_), 0};
         EXPECT_EQ(ttvTokensMoved(view, m), 1);
         EXPECT_EQ(fills, 1);
         EXPECT_EQ(ttvFindTokenNode(f.tree(view), f.cat(f.c_)), ttvNoNode);
         EXPECT_EQ(f.childNames(view, f.folder(f.b_)), (std::vector<std::string>{"C"}));
         EXPECT_TRUE(f.childNames(view, f.folder(f.a_)).empty());
         // The root, A, B and the one remaining node of C.
         EXPECT_EQ(f.tree(view).nodes->nodeCount(), 4u);
         ttvMoveRecord invalid{f.cat(f.c_), nullptr, Token{}, 0};
         // A target of kind 0 is no valid kind, so the move answers 0.
         EXPECT_EQ(ttvTokensMoved(view, invalid), 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous case's lambda refers to locals that ended with that case, so it is removed
    // before a new tree can send a notice.
    g_owner = nullptr;
    c.check(*this, makeTree());
  }
}

// Long fills: above 1,000 tokens a sorted tree is sorted once at the end;
// above 2,000 the fill and the sort are logged.
TEST_F(TokenTreeView, LongFillsSortOnceAndLog) {
  // Installed before the trees are made, so that every sort request ends up in g_sorts.
  ttvSortChildren = countSort;
  std::vector<Token> cats;
  for (int i = 0; i < 2001; ++i) {
    CatHeader h = dbTestHeader();
    h.parentFolderId = b_;
    cats.push_back(cat(dbTestAdd(h, {{ceName, "cat " + std::to_string(i)}})));
  }
  // Each size is one above a threshold: 1001 sorts once at the end but is not logged, 2001 does
  // both. With exactly 1000 or 2000 tokens the limits would not be crossed.
  for (size_t n : {size_t{1001}, size_t{2001}}) {
    SCOPED_TRACE(n);
    g_sorts.clear();
    logCapture log;
    const uint32_t view = makeTree(ttvKindCatalogTree, true);
    ASSERT_EQ(ttvAddToken(view, folder(0), Token{}, false, false, false, false), stOk);
    ASSERT_EQ(ttvAddToken(view, folder(b_), folder(0), false, false, false, true), stOk);
    // The two insertions above went into a sorted tree and may have recorded sorts of their own;
    // from here on just the fill counts.
    g_sorts.clear();
    DA d{};
    memInitDA(&d, sizeof(Token), n, false);
    for (size_t i = 0; i < n; ++i) memAppendDA(&d, &cats[i]);
    ASSERT_EQ(ttvDspList(view, &d, false, true, false, false), stOk);
    memFreeDA(&d);
    ASSERT_EQ(g_sorts.size(), 1u) << "one sort, at the end";
    // Sorting is held back during the long fill, so the final sort has to cover every level: it
    // starts at the top and is recursive.
    EXPECT_EQ(g_sorts[0], std::make_pair(ttvNoNode, true)) << "the whole tree from the top";
    // The flag is switched off for the length of the fill. Left off, later insertions would land
    // unsorted, which the single insertion below also checks.
    EXPECT_TRUE(tree(view).sorted) << "sorting is back on";
    EXPECT_EQ(childNames(view, folder(b_)).size(), n);
    // Comparing with n == 2001 tests both directions: the line must be there for 2001 tokens and
    // must be missing for 1001.
    EXPECT_EQ(log.has("ttvDspList: 2001 items filled,"), n == 2001);
    EXPECT_EQ(log.has("ttvDspList: 2001 items sorted,"), n == 2001);
    // A short fill of a sorted tree sorts after every insertion.
    g_sorts.clear();
    ASSERT_EQ(ttvAddToken(view, folder(a_), folder(0), false, false, false, true), stOk);
    EXPECT_EQ(g_sorts.size(), 1u);
  }
}

// A node moved below a newer node goes with that node's subtree, whatever
// the ids; a refreshed node keeps the text of its tree's field.
TEST_F(TokenTreeView, SubtreesGoByTheirLinksAndRefreshKeepsTheField) {
  const uint32_t view = makeTree();
  rootAndA(view);
  // The ids come out as root 0, A 1, C 2, B 3 and B2 4. Moving C below B2 later gives a parent
  // with id 4 a child with id 2.
  ASSERT_EQ(ttvAddToken(view, cat(c_), folder(a_), false, false, false, true), stOk);  // older than B and B2
  ASSERT_EQ(ttvAddToken(view, folder(b_), folder(0), false, false, false, true), stOk);
  ASSERT_EQ(ttvAddToken(view, folder(b2_), folder(b_), false, false, false, true), stOk);
  const uint32_t catNode = ttvFindTokenNode(tree(view), cat(c_));
  ttvMoveRecord m{cat(c_), nullptr, folder(b2_), 0};
  EXPECT_EQ(ttvTokensMoved(view, m), 1);
  // The node stays but its token changes: the folder part now names B2 instead of A, so looking
  // for the old token would find nothing.
  const Token moved{tokenKindCatalog, b2_, c_, tokenNoId, 0};
  EXPECT_EQ(ttvFindTokenNode(tree(view), moved), catNode) << "the node keeps its id";
  EXPECT_EQ(childNames(view, folder(b2_)), (std::vector<std::string>{"C"}));
  EXPECT_EQ(ttvRemoveToken(view, folder(b_)), stOk);
  // Removing B has to follow the child links. A removal that assumed descendants to have higher
  // ids than B's 3 would leave C, id 2, behind as an orphan.
  expectOnlyShownNodes(view);
  EXPECT_EQ(tree(view).nodes->nodeIds(),
            (std::vector<uint32_t>{ttvFindTokenNode(tree(view), folder(0)), ttvFindTokenNode(tree(view), folder(a_))}));

  const uint32_t dup = makeTree(ttvKindDuplicates);
  ASSERT_EQ(ttvAddToken(dup, it(2), it(1), true, false, false, true), stOk);
  const QString field41 = viewTokenText(it(2), 41, 255);
  ASSERT_FALSE(field41.isEmpty());
  // Guards the test itself: were fields 1 and 41 equal for this item, the checks below could not
  // tell which field a refresh reads.
  ASSERT_NE(field41, viewTokenText(it(2), 1, 255));
  const uint32_t n = ttvFindTokenNode(tree(dup), it(2));
  EXPECT_EQ(tree(dup).nodes->nodeText(n), field41);
  EXPECT_EQ(ttvRefreshNode(dup, it(2)), stOk);
  EXPECT_EQ(tree(dup).nodes->nodeText(n), field41);
  EXPECT_EQ(ttvRefreshNode(dup, it(4)), stNotFound);
  strBlock s = strFromUtf8("renamed");
  EXPECT_EQ(ttvSetNodeText(dup, it(2), s), stOk);
  // The string block belongs to the test and is freed after the call; the node's text is checked
  // afterwards and must not depend on it.
  memFreeDA(&s);
  EXPECT_EQ(tree(dup).nodes->nodeText(n), "renamed");
  EXPECT_EQ(ttvRefreshToken(dup, it(2)), stOk);
  // ttvSetNodeText changed what the node shows and not the token, so refreshing reads field 41
  // again and "renamed" disappears.
  EXPECT_EQ(tree(dup).nodes->nodeText(n), field41);
}

// The model tester watches the node table through inserts, fills, removals,
// moves and clears.
TEST_F(TokenTreeView, ModelStaysConsistent) {
  // Declared outside the block below, so it is still there when the model tester is destroyed at
  // the block's end.
  modelFaults faults;
  const uint32_t view = makeTree();
  {
    // In Warning mode the tester reports a broken model rule as a warning and lets the run go on,
    // so one run can show several faults.
    QAbstractItemModelTester tester(tree(view).nodes, QAbstractItemModelTester::FailureReportingMode::Warning);
    g_owner = [&](uint32_t v, uint32_t code, viewNotice& n) -> uint8_t {
      if (code != onChildren) return 0;
      if (tokenCompare(n.selection.first, cat(c_)) == 0) {
        DA d = list({it(1), it(4)});
        ttvDspList(v, &d, false, true, false, false);
        memFreeDA(&d);
        return 1;
      }
      return 0;
    };
    rootAndA(view);
    // With fillChildren set, the insertion of C asks the owner at once. The nested ttvDspList thus
    // changes the model while the outer call is still running, which is the situation the tester
    // should see.
    ASSERT_EQ(ttvAddToken(view, cat(c_), folder(a_), false, true, false, true), stOk);
    ttvFillChildren(tree(view), it(1));
    // B comes before B2 and D in the list because both lie in B: a parent has to have its node by
    // the time its children are added.
    DA many = list({folder(b_), folder(b2_), cat(d_)});
    ASSERT_EQ(ttvDspList(view, &many, false, true, false, false), stOk);
    memFreeDA(&many);
    ttvGiveExpandButtons(view, folder(a_), nullptr);
    // C travels with "Shots" and c.txt below it, so the model has to announce the move of a whole
    // subtree rather than of one row.
    ttvMoveRecord m{cat(c_), nullptr, folder(b2_), 0};
    EXPECT_EQ(ttvTokensMoved(view, m), 1);
    EXPECT_EQ(ttvRemoveToken(view, folder(b_)), stOk);
    EXPECT_EQ(ttvRefreshToken(view, folder(a_)), stOk);
    EXPECT_EQ(ttvClear(view), stOk);
    DA fresh = list({it(2), it(3), cat(d_)});
    // Filling with clearFirst, none of the parents is present, so the list has to bring its
    // ancestors along as well.
    ASSERT_EQ(ttvDspList(view, &fresh, true, true, false, false), stOk);  // one reset
    memFreeDA(&fresh);
    // The least that must be there: root, A, C, "Shots", a.jpg, b.jpg, B and D, which makes eight.
    EXPECT_GE(tree(view).nodes->nodeCount(), 8u);
    expectOnlyShownNodes(view);
    EXPECT_EQ(ttvResetChildren(view, folder(0)), stOk);
    expectOnlyShownNodes(view);
  }
}

// Expanding a node in the view asks the owner once; its two children show.
TEST_F(TokenTreeView, ExpandingInTheViewAsksTheOwnerOnce) {
  // The tree's window becomes a child of this widget. It gets a fixed size and is shown, since key
  // presses and focus need a window that is really on screen.
  QWidget parent;
  parent.resize(300, 400);
  const uint32_t view = makeTree(ttvKindCatalogTree, false, true, &parent);
  int fills = 0;
  std::vector<Token> selected;
  g_owner = [&](uint32_t v, uint32_t code, viewNotice& n) -> uint8_t {
    if (code == onSelection) selected.push_back(n.selection.first);
    if (code != onChildren) return 0;
    ++fills;
    DA d = list({it(1), it(4)});
    ttvDspList(v, &d, false, true, false, false);
    memFreeDA(&d);
    return 1;
  };
  // C goes straight to the top level without its folders, which makes it a top-level node for the
  // collapse check further down.
  ASSERT_EQ(ttvAddToken(view, cat(c_), Token{}, false, false, false, true), stOk);
  auto* tv = parent.findChild<tokenTreeWidget*>("hlvTokenTreeView");
  ASSERT_TRUE(tv);
  // The widget's signals tell the same as the owner's notices.
  std::vector<Token> current, opened;
  int contents = 0;
  QObject::connect(tv, &tokenTreeWidget::selectionChanged, [&](const Token& t) { current.push_back(t); });
  QObject::connect(tv, &tokenTreeWidget::tokenActivated, [&](const Token& t) { opened.push_back(t); });
  QObject::connect(tv, &tokenTreeWidget::contentsChanged, [&] { ++contents; });
  tv->setGeometry(0, 0, 300, 400);
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
  // The index stays usable through the fill because C's own row does not move when children are
  // added below it.
  const QModelIndex catIndex = tree(view).nodes->indexOfNode(ttvFindTokenNode(tree(view), cat(c_)));
  tv->setCurrentIndex(catIndex);
  // One change of the current node must give exactly one notice and one signal.
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(tokenCompare(selected[0], cat(c_)), 0);
  ASSERT_EQ(current.size(), 1u);
  EXPECT_EQ(tokenCompare(current[0], cat(c_)), 0);
  // The signal is raised directly instead of by a mouse double click, so this checks the passing
  // on to tokenActivated without depending on where the row is drawn.
  emit tv->doubleClicked(catIndex);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(tokenCompare(opened[0], cat(c_)), 0);
  EXPECT_EQ(tokenCompare(ttvGetSelection(view), cat(c_)), 0);
  tv->setFocus();
  // The right arrow expands the current node in a Qt tree view, so the fill starts from the view's
  // own expansion rather than from a call of the tree's functions.
  QTest::keyClick(tv->viewport(), Qt::Key_Right);
  EXPECT_TRUE(tv->isExpanded(catIndex));
  EXPECT_EQ(fills, 1);
  EXPECT_EQ(tree(view).nodes->rowCount(catIndex), 2);
  EXPECT_GT(contents, 0);  // the children came
  // The left arrow would normally close an open node. C is at the top level and free collapse is
  // off, so it has to stay open.
  QTest::keyClick(tv->viewport(), Qt::Key_Left);
  EXPECT_TRUE(tv->isExpanded(catIndex)) << "a top-level node stays open without free collapse";
  QTest::keyClick(tv->viewport(), Qt::Key_Right);
  EXPECT_TRUE(tv->isExpanded(catIndex));
  EXPECT_EQ(fills, 1) << "a second expansion sends nothing";
  EXPECT_EQ(tree(view).nodes->rowCount(catIndex), 2);
}

// What the user does with a node: the menu (the owner's, else the tree's
// own fitted to the token), label edits, dragging a node out and drops.
std::vector<std::pair<uint32_t, Token>> g_posted;
TEST_F(TokenTreeView, MenusLabelEditsDragsAndDrops) {
  shellUpcalls poster{};
  // Copies the token out of each posted event at once, so the list does not depend on how long the
  // sender keeps it. An event without payload is recorded with the empty token.
  poster.postMessage = [](uint32_t ev, void* payload, int64_t) -> uint16_t {
    g_posted.push_back({ev, payload ? *static_cast<Token*>(payload) : Token{}});
    return 0;
  };
  // The hook refers to a local object, so it must be taken out again before this test returns; the
  // last line does that.
  setShellUpcalls(&poster);
  g_posted.clear();
  QWidget parent;
  parent.resize(300, 400);
  treeRecord r{};
  r.treeKind = ttvKindCatalogTree;
  r.parentWindow = &parent;
  r.dragAllowed = 1;
  r.dropsAccepted = 1;
  const int64_t id = ttvCreate(&r);
  ASSERT_GE(id, int64_t{ttvFirstViewId});
  connectTestOwner(static_cast<tokenTreeWidget*>(r.window), owner);
  const uint32_t view = uint32_t(id);
  trees_.push_back(view);
  rootAndA(view);
  ASSERT_EQ(ttvAddToken(view, cat(c_), folder(a_), false, false, false, false), stOk);
  // Gives a chain of root, A, C and c.txt, so the menus can be asked for a root, a folder, a
  // catalog and a file.
  ASSERT_EQ(ttvAddToken(view, it(4), cat(c_), false, false, false, false), stOk);

  // The tree's own menu when the owner leaves it: greyed and removed by kind.
  std::vector<uint32_t> codes;
  // Answering 0 to menuWanted makes the tree build its own menu. The codes are kept to show that
  // the owner was asked first each time.
  g_owner = [&](uint32_t, uint32_t code, viewNotice&) -> uint8_t {
    codes.push_back(code);
    return 0;
  };
  struct menuCase {
    Token t;
    std::vector<uint32_t> greyed, enabled, absent;
  };
  // A kind outside the valid ones. Like the album below it has no node in the tree, which the menu
  // does not need: it is fitted to the token alone.
  const Token invalid{200, 0, 0, 0, 0};
  const std::vector<menuCase> cases = {
      {it(4), {40005, 40010, 40020, 39922, 40050}, {40009, 40015, 40007}, {65115, 40041, 40040, 40098}},
      {folder(0), {40015, 40007, 40010}, {40009, 40005}, {65115}},
      {folder(a_), {40015}, {40007, 40010}, {}},
      {cat(c_), {40015, 40035}, {40007, 40020}, {}},
      {Token{tokenKindAlbum, 1, 50, uint32_t(-1), 0}, {40010, 40012}, {}, {40005, 40035}},
      {invalid, {40009, 40015, 40014, 40007, 40036}, {}, {40035}},
  };
  for (const menuCase& c : cases) {
    SCOPED_TRACE(c.t.kind);
    // The tree hands the menu over to its caller, so the test owns it and deletes it at the end of
    // each pass.
    std::unique_ptr<QMenu> m(ttvContextMenu(tree(view), c.t));
    ASSERT_TRUE(m);
    for (uint32_t cmd : c.greyed) {
      // A greyed command must still be in the menu, so its presence is asserted before its state;
      // an absent one must not be found at all.
      ASSERT_TRUE(uiMenuFind(m.get(), cmd)) << cmd;
      EXPECT_FALSE(uiMenuFind(m.get(), cmd)->isEnabled()) << cmd;
    }
    for (uint32_t cmd : c.enabled) {
      ASSERT_TRUE(uiMenuFind(m.get(), cmd)) << cmd;
      EXPECT_TRUE(uiMenuFind(m.get(), cmd)->isEnabled()) << cmd;
    }
    for (uint32_t cmd : c.absent) EXPECT_FALSE(uiMenuFind(m.get(), cmd)) << cmd;
  }
  EXPECT_EQ(std::count(codes.begin(), codes.end(), uint32_t{onMenu}), long(cases.size()));
  // The catalog tree offers labels for what may be changed, the token's checked.
  ASSERT_EQ(tokenSetLabel(cat(c_), 3), stOk);
  std::unique_ptr<QMenu> labelled(ttvContextMenu(tree(view), cat(c_)));
  // Label commands start at 1100 with the label number added: label 3 gives 1103, which is
  // checked, while 1100 for no label is not.
  ASSERT_TRUE(uiMenuFind(labelled.get(), 1103));
  EXPECT_TRUE(uiMenuFind(labelled.get(), 1103)->isChecked());
  EXPECT_FALSE(uiMenuFind(labelled.get(), 1100)->isChecked());
  std::unique_ptr<QMenu> unlabelled(ttvContextMenu(tree(view), invalid));
  EXPECT_FALSE(uiMenuFind(unlabelled.get(), 1100));
  // Forgets whatever the steps so far have posted, so that the label edits below start from an
  // empty list.
  g_posted.clear();

  // The owner's menu: asked with the token, the tree kind and the root.
  QMenu mine;
  g_owner = [&](uint32_t v, uint32_t code, viewNotice& n) -> uint8_t {
    if (code != onMenu) return 0;
    EXPECT_EQ(v, view);
    EXPECT_EQ(n.viewId, view);
    EXPECT_EQ(n.kind, ttvKindCatalogTree);
    // The notice carries two tokens: n.token is the root of the tree, and the first token of the
    // selection is the one the menu is for.
    EXPECT_EQ(tokenCompare(n.token, folder(0)), 0);
    EXPECT_EQ(tokenCompare(n.selection.first, cat(c_)), 0);
    EXPECT_EQ(n.selection.count, 1u);
    n.menu = &mine;
    return 1;
  };
  // Compared as a plain pointer and not put into a unique_ptr, because this menu lives on the
  // test's stack and must not be deleted.
  EXPECT_EQ(ttvContextMenu(tree(view), cat(c_)), &mine);

  // Label edits: no text changes nothing; the same text sets nothing and
  // raises nothing; another case renames, announced with 32771.
  g_owner = nullptr;
  const uint32_t e = dbTestFolderOnDisk(0, "E");
  ASSERT_EQ(ttvAddToken(view, folder(e), folder(0), false, false, false, false), stOk);
  // Field 101 is the text an edit is compared with to decide whether anything was changed.
  strBlock before = tokenGetText(folder(e), 101, 255);
  const QString name = qtText(before);
  memFreeDA(&before);
  ASSERT_EQ(name, QStringLiteral("E"));
  EXPECT_EQ(ttvEndLabelEdit(tree(view), folder(e), QString()), 0);
  EXPECT_EQ(ttvEndLabelEdit(tree(view), folder(e), name), 1);
  // Neither the empty text nor the unchanged name may post an event, although the second call
  // answers 1 because it sets the label again.
  EXPECT_TRUE(g_posted.empty());
  // "E" and "e" differ by case alone. The comparison is case-sensitive, so this counts as a rename
  // and posts one event.
  EXPECT_EQ(ttvEndLabelEdit(tree(view), folder(e), QStringLiteral("e")), 1);
  ASSERT_EQ(g_posted.size(), 1u);
  EXPECT_EQ(g_posted[0].first, uint32_t{appEventObjectChanged});
  EXPECT_EQ(tokenCompare(g_posted[0].second, folder(e)), 0);
  EXPECT_EQ(childNames(view, folder(0)), (std::vector<std::string>{"A", "e"}));
  EXPECT_EQ(ttvEditLabel(view, folder(a_)), stOk);
  EXPECT_EQ(ttvEditLabel(view, folder(b2_)), stFail) << "no node";

  // Dragging the current node out carries its token and its name; other
  // programs may copy or link it, the program's own views move it.
  treeRecord& t = tree(view);
  // Both the record reference and this index are kept for the rest of the test, which is possible
  // because no tree is created and no node added or removed from here on.
  const QModelIndex catIndex = t.nodes->indexOfNode(ttvFindTokenNode(t, cat(c_)));
  EXPECT_TRUE(t.nodes->flags(catIndex) & Qt::ItemIsDragEnabled);
  EXPECT_EQ(t.nodes->supportedDragActions(), Qt::CopyAction | Qt::LinkAction);
  t.window->setCurrentIndex(catIndex);
  std::unique_ptr<QMimeData> out(ttvDragData(view));
  ASSERT_TRUE(out);
  EXPECT_EQ(out->text(), QStringLiteral("C"));
  EXPECT_FALSE(out->hasUrls()) << "a tree carries no file paths";
  // The private format tells the program's own views that the token may be moved, while the
  // actions offered to everyone are limited to copy and link.
  EXPECT_EQ(out->data(QLatin1String(dragEffectsMime)), QByteArray(1, char(Qt::MoveAction)));
  viewNotice back{};
  // Reads the drag data back the way a receiving view would, so writer and reader are checked
  // against each other.
  ASSERT_TRUE(tokenMimeToNotice(out.get(), back, true));
  EXPECT_EQ(back.kind, uint32_t{vnDropToken});
  EXPECT_EQ(tokenCompare(back.token, cat(c_)), 0);

  // Drops: the hover asks the owner with the node under the cursor, which
  // becomes the drop target; the drop hands the token over.
  QTreeView* tv = parent.findChild<QTreeView*>("hlvTokenTreeView");
  ASSERT_TRUE(tv);
  tv->setGeometry(0, 0, 300, 400);
  // visualRect is empty for a row under a closed parent, so everything is opened before points are
  // taken from it.
  tv->expandAll();
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
  std::vector<std::pair<uint32_t, Token>> drops;
  // Accepts C alone as target and sets the copy flag in both cases. Recording the target before
  // answering keeps refused hovers in the list too.
  g_owner = [&](uint32_t, uint32_t code, viewNotice& n) -> uint8_t {
    if (code != onDropTest && code != onDrop) return 0;
    drops.push_back({code, n.dropTarget});
    if (code == onDrop) {
      EXPECT_EQ(tokenCompare(n.token, it(4)), 0);
    }
    n.copyFlag = 1;
    return tokenCompare(n.dropTarget, cat(c_)) == 0 ? 1 : 0;
  };
  // What the tree's drop target reads of a drag of this process.
  QMimeData dragged;
  tokenMimePut(&dragged, {it(4)}, QStringLiteral("c.txt"));
  // Filled by dspDropPayloadOf and released with dspFreeDropPayload after the drop. The empty
  // payloads further down hold nothing to free.
  dropPayload carried{};
  ASSERT_TRUE(dspDropPayloadOf(&dragged, true, &carried));
  const QPoint onCat = tv->visualRect(catIndex).center();
  dropPayload hover{};
  EXPECT_EQ(ttvOnDrop(view, dtHoverTest, onCat, &hover), 1);
  // The hover payload started zeroed, so the 1 can only be what the owner left in the notice.
  EXPECT_EQ(hover.copyFlag, 1);
  EXPECT_TRUE(t.nodes->data(catIndex, tokenNodeModel::dropTargetRole).toBool());
  const QModelIndex aIndex = t.nodes->indexOfNode(ttvFindTokenNode(t, folder(a_)));
  dropPayload refused{};
  EXPECT_EQ(ttvOnDrop(view, dtHoverTest, tv->visualRect(aIndex).center(), &refused), 0);
  // The refused hover over A also takes the mark off C, so no row stays highlighted once the
  // cursor has left it.
  EXPECT_FALSE(t.nodes->data(catIndex, tokenNodeModel::dropTargetRole).toBool());
  dropPayload other{};
  EXPECT_EQ(ttvOnDrop(view, dtDrop, onCat, &other), 0) << "a payload of no token or file kind reaches no owner";
  carried.copyFlag = 1;
  EXPECT_EQ(ttvOnDrop(view, dtDrop, onCat, &carried), 1);
  dspFreeDropPayload(&carried);
  // Two hovers and one drop. The drop with the empty payload was answered by the tree itself and
  // adds no entry.
  ASSERT_EQ(drops.size(), 3u);
  EXPECT_EQ(drops[2].first, uint32_t{onDrop});
  EXPECT_EQ(tokenCompare(drops[2].second, cat(c_)), 0);

  // The same as Qt hands a drag over the tree's viewport; another program's
  // drag carrying the private token is passed over.
  for (const bool own : {true, false}) {
    SCOPED_TRACE(own);
    // The events below are built by hand and have no real drag source, so the answer to whether
    // the drag is the program's own is supplied. The unary plus turns each lambda into a function
    // pointer, giving both branches of the conditional one type.
    dropTarget::setOwnDragCheck(own ? +[](const QDropEvent*) { return true; } : +[](const QDropEvent*) { return false; });
    drops.clear();
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(onCat, offered, &dragged, Qt::LeftButton, Qt::NoModifier);
    // Enter, move and drop are sent in the order Qt delivers them during a real drag, and to the
    // viewport, since that is the widget that receives drops in a scroll area.
    QApplication::sendEvent(tv->viewport(), &enter);
    QDragMoveEvent move(onCat, offered, &dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tv->viewport(), &move);
    QDropEvent let(QPointF(onCat), offered, &dragged, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tv->viewport(), &let);
    const auto dropped = std::count_if(drops.begin(), drops.end(), [](const auto& d) { return d.first == onDrop; });
    // With a foreign drag the data is the same and still names a token, but the owner must not
    // hear of a drop.
    EXPECT_EQ(dropped, own ? 1 : 0);
    if (own) {
      EXPECT_TRUE(move.isAccepted());
      EXPECT_TRUE(tokenCompare(drops.back().second, cat(c_)) == 0);
    }
  }
  dropTarget::setOwnDragCheck(nullptr);
  setShellUpcalls(nullptr);
}

// The selection record of the current node, rebuilt at every change (a
// catalog keeping FileCheck data counts once), and the announcement of a
// tree that announces its selection: app event 32794 with the token, count
// 1, its kind mask and the view.
std::vector<wmSelChangeRecord> g_announced;
TEST_F(TokenTreeView, TheSelectionRecordAndItsAnnouncement) {
  shellUpcalls poster{};
  poster.postMessage = [](uint32_t ev, void*, int64_t l) -> uint16_t {
    // The record arrives as an address in the last parameter, so it is copied here instead of
    // keeping the pointer. Other events are ignored.
    if (ev == appEventSelectionChanged) g_announced.push_back(*reinterpret_cast<const wmSelChangeRecord*>(uintptr_t(l)));
    return 0;
  };
  setShellUpcalls(&poster);
  g_announced.clear();
  // Sets the option on the loaded catalog directly, so C counts as one with FileCheck data while
  // folder A does not.
  dbGetCatPtr(c_)->catOptions = catOptionFileCheck;
  QWidget parent;
  treeRecord r{};
  r.treeKind = ttvKindCatalogTree;
  r.parentWindow = &parent;
  r.announceSelection = 1;
  r.noLabelEditing = 1;  // a click on the current node edits nothing here
  const int64_t id = ttvCreate(&r);
  ASSERT_GE(id, int64_t{ttvFirstViewId});
  const uint32_t view = uint32_t(id);
  trees_.push_back(view);
  connectTestOwner(static_cast<tokenTreeWidget*>(r.window), owner);
  std::vector<tlvSelection> told;
  g_owner = [&](uint32_t, uint32_t code, viewNotice& n) -> uint8_t {
    // Stores a copy of the whole selection record, so an entry keeps its values after the tree has
    // rebuilt its own.
    if (code == onSelection) told.push_back(n.selection);
    return 0;
  };
  rootAndA(view);
  ASSERT_EQ(ttvAddToken(view, cat(c_), folder(a_), false, false, false, false), stOk);
  ASSERT_EQ(ttvSelectNode(view, cat(c_)), stOk);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].count, 1u);
  EXPECT_EQ(told[0].fileCheck, 1u);
  // One token is either read-only or writable, so the two counts add up to 1 whichever it is.
  EXPECT_EQ(told[0].readOnly + told[0].writable, 1u);
  ASSERT_EQ(g_announced.size(), 1u);
  EXPECT_EQ(tokenCompare(g_announced[0].first, cat(c_)), 0);
  EXPECT_EQ(g_announced[0].count, 1u);
  EXPECT_EQ(g_announced[0].kinds, int16_t(dspTokenKindMask(cat(c_))));
  EXPECT_EQ(g_announced[0].viewId, view);
  // The next node: the record holds it alone, its counts anew.
  ASSERT_EQ(ttvSelectNode(view, folder(a_)), stOk);
  const tlvSelection& now = tree(view).selection;
  EXPECT_EQ(tokenCompare(now.first, folder(a_)), 0);
  EXPECT_EQ(now.count, 1u);
  EXPECT_EQ(now.tokens.size(), 1u);
  // C had set this count to 1. Finding 0 for A shows that the record is built anew and not added
  // to.
  EXPECT_EQ(now.fileCheck, 0u);
  EXPECT_EQ(g_announced.size(), 2u);
  setShellUpcalls(nullptr);

  // What a point hits; a click on the current node tells the owner again,
  // a click that moves the selection tells it once.
  auto* tv = static_cast<tokenTreeWidget*>(r.window);
  parent.resize(300, 400);
  tv->setGeometry(0, 0, 300, 400);
  // C's row must be open and visible for the second click below; expanding also gives A the button
  // that is tested next.
  tv->expandAll();
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent, 20000));
  const uint32_t aNode = ttvFindTokenNode(tree(view), folder(a_));
  const QRect aRect = tv->visualRect(tree(view).nodes->indexOfNode(aNode));
  ttvHitInfo hit;
  EXPECT_EQ(ttvHitTest(view, aRect.center(), &hit), aNode);
  EXPECT_TRUE(hit.onItem);
  EXPECT_FALSE(hit.onButton || hit.onCheckBox);
  // Half an indentation left of the row's content lies in the column where the expand button is
  // drawn, so the same node is hit, but on its button and not on the item.
  EXPECT_EQ(ttvHitTest(view, QPoint(aRect.left() - tv->indentation() / 2, aRect.center().y()), &hit), aNode);
  EXPECT_TRUE(hit.onButton) << "A holds the catalog";
  EXPECT_FALSE(hit.onItem);
  // Three rows do not reach down to y 395 in a view 400 high, so this point lies on empty space.
  EXPECT_EQ(ttvHitTest(view, QPoint(10, 395), &hit), ttvNoNode);
  told.clear();
  QTest::mouseClick(tv->viewport(), Qt::LeftButton, {}, aRect.center());
  // The current node does not change here, so Qt reports no selection change; the notice has to
  // come from the click itself.
  ASSERT_EQ(told.size(), 1u) << "the current node clicked again";
  EXPECT_EQ(tokenCompare(told[0].first, folder(a_)), 0);
  const QRect catRect = tv->visualRect(tree(view).nodes->indexOfNode(ttvFindTokenNode(tree(view), cat(c_))));
  QTest::mouseClick(tv->viewport(), Qt::LeftButton, {}, catRect.center());
  // Counts on from the notice before: 2 means the click on C added one, not one for the new
  // current node and another for the click.
  ASSERT_EQ(told.size(), 2u) << "a new current node: once";
  EXPECT_EQ(tokenCompare(told[1].first, cat(c_)), 0);
}

// Without free collapse the root and the top-level nodes stay open and a
// double click toggles nothing; a collapse that hides the current node
// makes the collapsing node current and tells the owner. Label colours
// paint a node's background only while option 405 is exactly 1, never over
// a selected node.
TEST_F(TokenTreeView, CollapsesDoubleClicksAndLabelColours) {
  QWidget parent;
  parent.resize(300, 400);
  for (const bool free : {false, true}) {
    SCOPED_TRACE(free);
    treeRecord r{};
    r.treeKind = ttvKindCatalogTree;
    r.parentWindow = &parent;
    r.freeCollapse = free;
    const uint32_t view = uint32_t(ttvCreate(&r));
    trees_.push_back(view);
    connectTestOwner(static_cast<tokenTreeWidget*>(r.window), owner);
    rootAndA(view);
    ASSERT_EQ(ttvAddToken(view, cat(c_), folder(a_), false, false, false, false), stOk);
    ASSERT_EQ(ttvAddToken(view, it(4), cat(c_), false, false, false, false), stOk);
    QTreeView* v = r.window;
    v->resize(300, 400);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    v->expandAll();
    tokenNodeModel& nodes = *tree(view).nodes;
    // Looks the node up anew on every use, so no index is kept across changes of the tree.
    auto at = [&](const Token& t) { return nodes.indexOfNode(ttvFindTokenNode(tree(view), t)); };
    ASSERT_EQ(ttvSelectNode(view, it(4)), stOk);
    std::vector<Token> told;
    g_owner = [&](uint32_t, uint32_t code, viewNotice& n) -> uint8_t {
      if (code == onSelection) told.push_back(n.selection.first);
      return 0;
    };
    v->collapse(at(folder(0)));
    // With free collapse the root closes; without it the root is open again right after the call.
    EXPECT_EQ(v->isExpanded(at(folder(0))), !free) << "the root";
    v->expandAll();
    // In the free pass closing the root has hidden c.txt and made the root current, so both the
    // expansion and the selection are set up again for the next check.
    ASSERT_EQ(ttvSelectNode(view, it(4)), stOk);
    // C lies below A and is not a top-level node, so it closes in both passes and c.txt, the
    // current node, is hidden with it.
    v->collapse(at(cat(c_)));
    EXPECT_FALSE(v->isExpanded(at(cat(c_))));
    EXPECT_EQ(tokenCompare(ttvGetSelection(view), cat(c_)), 0) << "the collapsing node";
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(tokenCompare(told.back(), cat(c_)), 0);
    if (!free) {
      QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(at(folder(a_))).center());
      EXPECT_TRUE(v->isExpanded(at(folder(a_)))) << "a double click toggles nothing";
    }
    // The owner lambda refers to the list of this pass, which ends here, so it is taken out before
    // the next pass begins.
    g_owner = nullptr;
  }

  // Label colours: the catalog's dark label, painted only with 405 exactly 1.
  const uint32_t view = trees_.front();
  treeRecord& t = tree(view);
  ASSERT_EQ(tokenSetLabel(cat(c_), 2), stOk);
  const uint32_t node = ttvFindTokenNode(t, cat(c_));
  const uint32_t colour = tokenLabelColor(cat(c_));
  // Makes sure the label really has a colour; otherwise the loop below would compare the default
  // with itself.
  ASSERT_NE(colour, dbNoValue32);
  t.window->expandAll();
  // Another node is made current first, because a selected row shows the selection instead of the
  // label colour.
  ASSERT_EQ(ttvSelectNode(view, it(4)), stOk);
  const QRect place = t.window->visualRect(t.nodes->indexOfNode(node));
  auto painted = [&] {
    const QImage shot = t.window->viewport()->grab().toImage();
    // Samples close to the right edge of the row, away from the short name, so the pixel shows
    // background and not text.
    return shot.pixelColor(place.right() - 2, place.center().y());
  };
  // The colour is packed with red in the lowest byte, then green, then blue: 0x102030 would give
  // red 0x30, green 0x20 and blue 0x10.
  const QColor labelColour(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
  // The value 2 is the telling case: it is not zero, yet it does not turn the colours on, because
  // the option is compared with 1 exactly.
  for (const auto& [option, expect] : {std::pair{1u, colour}, std::pair{2u, dbNoValue32}, std::pair{0u, dbNoValue32}}) {
    optSetBool(prfUseColoredLabels, uint8_t(option));
    EXPECT_EQ(ttvLabelColor(t, node, dbNoValue32), expect) << option;
    EXPECT_EQ(painted() == labelColour, expect != dbNoValue32) << option;
  }
  optSetBool(prfUseColoredLabels, 1);
  ASSERT_EQ(ttvSelectNode(view, cat(c_)), stOk);
  EXPECT_NE(painted(), labelColour) << "a selected node shows the selection";
  // The 7 is an arbitrary default. Getting it back shows that a node without a label passes the
  // caller's value through.
  EXPECT_EQ(ttvLabelColor(t, ttvFindTokenNode(t, it(4)), 7u), 7u) << "no label: the default";
}


// The program's changes: a new object gets one node under its parent's
// shown and filled node, however often it is announced, and nothing under
// a parent not shown or never filled (which keeps its button and shows the
// new object with its siblings when opened); a gone selected node hands the
// selection to its parent first, which tells the owner.
TEST_F(TokenTreeView, AppEventsAddOnlyUnderFilledParentsAndRemoveSelectingTheParent) {
  const uint32_t view = makeTree();
  // Leaves the root filled and A unfilled, the two states the added objects are tried against; B2
  // has no node at all.
  rootAndA(view);
  appSignals& hub = appSignals::hub();
  const Token x = folder(dbTestFolder(0, "X"));
  const Token underA = folder(dbTestFolder(a_, "A1"));
  const Token underB2 = folder(dbTestFolder(b2_, "B3"));
  // Every object is announced twice, so the second round would produce a second X if the tree did
  // not look for an existing node.
  for (int i = 0; i < 2; ++i) {
    emit hub.objectAdded(x);
    emit hub.objectAdded(underA);
    emit hub.objectAdded(underB2);
  }
  // B is a child of the root in the database but was never announced or listed, so it does not
  // appear: an added object brings in itself and not its siblings.
  EXPECT_EQ(childNames(view, folder(0)), (std::vector<std::string>{"A", "X"}));
  EXPECT_EQ(ttvFindTokenNode(tree(view), underA), ttvNoNode) << "A was never filled";
  EXPECT_TRUE(button(view, folder(a_)));
  EXPECT_EQ(ttvFindTokenNode(tree(view), underB2), ttvNoNode);
  // The window table's way in, with selecting: A filled by its owner first.
  g_owner = [&](uint32_t, uint32_t code, viewNotice& n) -> uint8_t {
    if (code != onChildren || tokenCompare(n.selection.first, folder(a_)) != 0) return 0;
    DA kids = list({cat(c_), underA});
    ttvDspList(view, &kids, false, true, false, false);
    memFreeDA(&kids);
    return 1;
  };
  // The parent comes first, then the new token. A is unfilled, so the owner is asked first and its
  // list already contains A1; the call then has to select that node and not add another.
  ASSERT_EQ(static_cast<tokenTreeWidget*>(tree(view).window)->addToken(folder(a_), underA, true), stOk);
  EXPECT_EQ(childNames(view, folder(a_)), (std::vector<std::string>{"C", "A1"})) << "with its sibling";
  EXPECT_EQ(tokenCompare(ttvGetSelection(view), underA), 0);

  std::vector<Token> told;
  g_owner = [&](uint32_t, uint32_t code, viewNotice& n) -> uint8_t {
    if (code == onSelection) told.push_back(n.selection.first);
    return 0;
  };
  emit hub.objectRemoved(&underA);
  EXPECT_EQ(ttvFindTokenNode(tree(view), underA), ttvNoNode);
  EXPECT_EQ(tokenCompare(ttvGetSelection(view), folder(a_)), 0) << "the parent";
  ASSERT_FALSE(told.empty());
  // The first notice names A. If the node were removed before the selection moved, the view would
  // choose a new current node by its own rules and might report that one first.
  EXPECT_EQ(tokenCompare(told.front(), folder(a_)), 0);
}


// Stepping to a neighbour: the next sibling, else the previous one, else
// the parent; the previous sibling, else the parent; the first child; the
// parent, none above the top. A token of no valid kind starts from the
// current node.
TEST_F(TokenTreeView, NeighboursOfANode) {
  // The tree is the root with A and B, and C below A. That gives a last child, an only child, a
  // first child and a top node.
  const uint32_t view = makeTree();
  rootAndA(view);
  ASSERT_EQ(ttvAddToken(view, folder(b_), folder(0), false, false, false, false), stOk);
  ASSERT_EQ(ttvAddToken(view, cat(c_), folder(a_), false, false, false, false), stOk);
  const Token none{};
  // The rows run in order and depend on each other: the row without a token starts from A, which
  // the row before selected, and the two failing rows expect C to be still current from the row
  // before them.
  const struct {
    Token from;
    uint32_t which;
    statusCode result;
    Token selected;
  } cases[] = {
      {folder(b_), ttvGoNext, stOk, folder(a_)},  // the last child: the previous sibling
      {cat(c_), ttvGoNext, stOk, folder(a_)},     // the only child: its parent
      {folder(a_), ttvGoNext, stOk, folder(b_)},
      {folder(a_), ttvGoPrevious, stOk, folder(0)},
      {folder(0), ttvGoFirstChild, stOk, folder(a_)},
      {none, ttvGoFirstChild, stOk, cat(c_)},  // from A, the current node
      {folder(0), ttvGoParent, stFail, cat(c_)},
      {folder(0), 1234, stFail, cat(c_)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from.kind << "/" << c.from.id1 << " " << c.which);
    EXPECT_EQ(ttvSelectNeighbour(view, c.from, c.which), c.result);
    EXPECT_TRUE(ttvIsSelected(view, c.selected));
  }
  // Catalog C has the items 1 to 4, so item 9 has no node.
  EXPECT_EQ(ttvSelectToken(view, it(9), false, false), stNotFound);
}


// The catalog tree over three catalogs the scan made in two catalog folders,
// filled by an owner as the program's catalog tree is: a folder's contents,
// a catalog's or folder item's folders.
TEST(TokenTreeViewScanned, CatalogTreeOfScannedCatalogs) {
  // Builds its own library, so the fixture is not used, and nothing destroys the tree or clears
  // the owner unless the end of this test does.
  scannedCatalogs lib;
  const uint32_t pictures = lib.folder(0, "Pictures");
  const uint32_t documents = lib.folder(0, "Documents");
  const uint32_t summer = lib.scan("Summer 2026", pictures,
                                   {{"Beach/sea.jpg", "s"}, {"City/street.jpg", "c"}, {"City/Night/lights.jpg", "l"},
                                    {"list.txt", "t"}});
  const uint32_t winter = lib.scan("Winter", pictures, {{"Snow/hill.jpg", "h"}});
  const uint32_t letters = lib.scan("Letters", documents, {{"2025/march.txt", "m"}});
  ASSERT_TRUE(summer && winter && letters);

  int fills = 0;
  g_owner = [&](uint32_t view, uint32_t code, viewNotice& n) -> uint8_t {
    if (code != onChildren) return 0;
    ++fills;
    const Token& t = n.selection.first;
    DA children{};
    // Starts as a failure so that a token of any other kind adds nothing. The zeroed list can be
    // passed to memFreeDA on every path.
    statusCode st = stFail;
    if (t.kind == tokenKindCatFolder) st = dbListFolderTokens(t.id1, &children, false);
    else if (t.kind == tokenKindCatalog) st = dbListItemChildren(t.id2, 0, &children, childrenFolders);
    else if (t.kind == tokenKindItem) st = dbListItemChildren(t.id2, t.id3, &children, childrenFolders);
    // ttvDspList refuses an empty list, so it is called only when there are children. The owner
    // still answers 1, and a node that got none loses its button.
    if (st == stOk && children.count) ttvDspList(view, &children, false, true, false, false);
    memFreeDA(&children);
    return 1;
  };
  QWidget window;
  window.resize(320, 300);
  treeRecord r{};
  r.treeKind = ttvKindCatalogTree;
  r.parentWindow = &window;
  r.rect = QRect(0, 0, 320, 300);
  const int64_t view = ttvCreate(&r);
  ASSERT_GE(view, int64_t{ttvFirstViewId});
  connectTestOwner(static_cast<tokenTreeWidget*>(r.window), owner);
  const uint32_t id = static_cast<uint32_t>(view);
  ASSERT_EQ(ttvAddToken(id, tokenCatFolder(0), Token{}, false, false, false, true), stOk);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  treeRecord& tree = *ttvRecordOf(id);
  QTreeView* tv = window.findChild<QTreeView*>("hlvTokenTreeView");
  ASSERT_TRUE(tv);
  auto indexOf = [&](const Token& t) { return tree.nodes->indexOfNode(ttvFindTokenNode(tree, t)); };
  // Parents are expanded before their children, since a child has no node, and so no valid index,
  // until its parent has been filled.
  tv->expand(indexOf(tokenCatFolder(0)));
  tv->expand(indexOf(tokenCatFolder(pictures)));
  tv->expand(indexOf(tokenCatFolder(documents)));
  tv->expand(indexOf(dbCatToken(summer)));
  QApplication::processEvents();
  // One fill for each expanded node: the root, Pictures, Documents and Summer 2026. Winter and
  // Letters are shown but not opened, so nobody asked for their contents.
  EXPECT_EQ(fills, 4);
  auto names = [&](const Token& t) {
    std::vector<std::string> out;
    for (uint32_t c : tree.nodes->children(ttvFindTokenNode(tree, t)))
      out.push_back(tree.nodes->nodeText(c).toStdString());
    return out;
  };
  EXPECT_EQ(names(tokenCatFolder(0)), (std::vector<std::string>{"Pictures", "Documents"}));
  EXPECT_EQ(names(tokenCatFolder(pictures)), (std::vector<std::string>{"Summer 2026", "Winter"}));
  EXPECT_EQ(names(tokenCatFolder(documents)), (std::vector<std::string>{"Letters"}));
  std::vector<std::string> summerFolders = names(dbCatToken(summer));
  // The folders inside a catalog are compared as a set, so this check does not depend on the order
  // in which the scan stored them.
  std::sort(summerFolders.begin(), summerFolders.end());
  EXPECT_EQ(summerFolders, (std::vector<std::string>{"Beach", "City"}));
  EXPECT_TRUE(tree.nodes->hasChildren(indexOf(dbCatToken(winter)))) << "an unexpanded catalog keeps its button";
  const QModelIndex city = tree.nodes->index(1, 0, indexOf(dbCatToken(summer)));
  EXPECT_FALSE(tree.nodes->data(tree.nodes->index(0, 0, indexOf(dbCatToken(summer))), Qt::DecorationRole).isNull());
  tv->setCurrentIndex(indexOf(dbCatToken(summer)));
  EXPECT_EQ(tokenCompare(ttvGetSelection(id), dbCatToken(summer)), 0);
  EXPECT_TRUE(city.isValid());
  testui::saveScreenshot(&window, "tokenTreeView-catalogTree");
  // Done while the window and the locals the owner refers to still exist. Clearing g_owner
  // afterwards keeps the lambda from outliving the counter it uses.
  ttvDestroy(id);
  g_owner = nullptr;
}

}  // namespace

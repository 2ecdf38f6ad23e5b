// The order of a tree's siblings and the expansion of its nodes: the sort
// of the sorted trees by keys read once per child, and the expanded state
// that catalog folders keep in their folder-info files across starts.
#include <QTreeView>
#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "database/dbCatFolders.h"
#include "database/dbHooks.h"
#include "database/database.h"
#include "database/tokenEngine.h"
#include "platform/collate.h"
#include "views/token/tokenTreeView.h"

namespace {

// What a child is sorted by: its kind (when the tree puts kinds first), the
// collation key of its field-1 text, then its token's ids.
struct nodeKey {
  // Stays 0 for all siblings when the tree does not put kinds first, so the comparison by kind
  // ties and the text decides.
  int16_t kind = 0;
  // Bytes to compare, not text to show: a collation key or the raw code units.
  std::string text;
  Token token{};
};

// Reads the token and its text from the database layer, which is the costly part of a comparison;
// sortOne therefore calls it once per child.
nodeKey keyOf(treeRecord& tree, uint32_t node) {
  nodeKey k;
  k.token = tree.nodes->nodeToken(node);
  k.kind = tree.kindFirst ? static_cast<int16_t>(k.token.kind) : int16_t{0};
  const std::u16string name = strTake(tokenGetText(k.token, 1, 0));
  // Without a collator the texts compare by their code units.
  if (!pf::collateSortKey(name, true, &k.text)) {
    k.text.assign(reinterpret_cast<const char*>(name.data()), name.size() * sizeof(char16_t));
  }
  return k;
}

// Compares the kind and then the four ids in turn; 0 comes back only when all five are equal.
int tokenOrder(const Token& a, const Token& b) {
  const uint32_t x[] = {a.kind, a.id1, a.id2, a.id3, a.id4}, y[] = {b.kind, b.id1, b.id2, b.id3, b.id4};
  for (size_t i = 0; i < 5; ++i)
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  return 0;
}

// Kind, then text, then token. With kinds first a folder "b" stands before a catalog "A"; without
// it the texts put "A" first. Siblings of equal names end up in the order of their ids.
int compareKeys(const nodeKey& a, const nodeKey& b) {
  if (a.kind != b.kind) return a.kind < b.kind ? -1 : 1;
  if (const int c = a.text.compare(b.text)) return c < 0 ? -1 : 1;
  return tokenOrder(a.token, b.token);
}

void sortOne(treeRecord& tree, uint32_t nodeId) {
  const std::vector<uint32_t> kids = tree.nodes->children(nodeId);
  if (kids.size() < 2) return;
  std::vector<nodeKey> keys;
  keys.reserve(kids.size());
  for (uint32_t k : kids) keys.push_back(keyOf(tree, k));
  // Positions are sorted instead of the keys, so the strings stay where they are and each position
  // still leads to both its key and its node id.
  std::vector<size_t> order(kids.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return compareKeys(keys[a], keys[b]) < 0; });
  std::vector<uint32_t> sorted;
  sorted.reserve(kids.size());
  for (size_t i : order) sorted.push_back(kids[i]);
  // The model gets the same ids in a new order, none added or left out.
  tree.nodes->reorderChildren(nodeId, sorted);
}

QTreeView* viewOf(treeRecord& tree) { return tree.window; }

// A node without a valid index counts as closed.
bool isExpanded(treeRecord& tree, uint32_t node) {
  const QModelIndex i = tree.nodes->indexOfNode(node);
  return i.isValid() && viewOf(tree)->isExpanded(i);
}

// Fills the node when it is not filled yet and opens it.
void expandNode(uint32_t viewId, uint32_t node) {
  treeRecord* tree = ttvRecordOf(viewId);
  if (!tree) return;
  treeNode n{};
  if (!tree->nodes->node(node, &n)) return;
  if (!n.filled) ttvFillChildren(*tree, n.token);
  // Filling can call out to the tree's owner, who may destroy the tree meanwhile, so the record is
  // looked up again before the view is used.
  if ((tree = ttvRecordOf(viewId))) viewOf(*tree)->expand(tree->nodes->indexOfNode(node));
}

// Every node id, those added while the walk goes included: the ids only
// grow, so the walk goes on past the last id it has seen until no newer
// node is left.
template <class F>
void walkNodes(uint32_t viewId, F&& visit) {
  std::vector<uint32_t> seen;
  uint32_t next = 0;
  for (;;) {
    treeRecord* tree = ttvRecordOf(viewId);
    if (!tree) return;
    // Each round takes the ids afresh and drops those below next. With nodes 0 to 3 the first
    // round visits these and sets next to 4; if the visits added 4 and 5, the second round visits
    // just those two, and a third finds nothing and ends the walk.
    std::vector<uint32_t> ids = tree->nodes->nodeIds();
    ids.erase(std::remove_if(ids.begin(), ids.end(), [&](uint32_t id) { return id < next; }), ids.end());
    if (ids.empty()) return;
    for (uint32_t id : ids) {
      // Tested before each visit, so a visitor may use ttvRecordOf's result at its start without a
      // test of its own.
      if (!ttvRecordOf(viewId)) return;
      visit(id);
    }
    // Takes the last id as the highest, which needs nodeIds to list the ids in ascending order.
    next = ids.back() + 1;
  }
}

}  // namespace

// Reads both keys anew at each call, so it suits a single comparison rather than a sort.
int ttvCompareNodes(uint32_t nodeA, uint32_t nodeB, treeRecord& tree) {
  return compareKeys(keyOf(tree, nodeA), keyOf(tree, nodeB));
}

// The recursive walk uses a list of pending nodes instead of calling itself, so a deep tree does
// not use up the stack. Each parent's children are sorted independently, so the order of the walk
// does not matter.
void ttvSortChildrenOf(treeRecord& tree, uint32_t nodeId, bool recursive) {
  sortOne(tree, nodeId);
  if (!recursive) return;
  std::vector<uint32_t> pending = tree.nodes->children(nodeId);
  while (!pending.empty()) {
    const uint32_t n = pending.back();
    pending.pop_back();
    const std::vector<uint32_t> kids = tree.nodes->children(n);
    if (kids.size() >= 2) sortOne(tree, n);
    pending.insert(pending.end(), kids.begin(), kids.end());
  }
}

// The model callback set in ttvCreate goes through this pointer, so assigning another function
// replaces the sort there.
void (*ttvSortChildren)(treeRecord& tree, uint32_t nodeId, bool recursive) = ttvSortChildrenOf;

statusCode ttvExpandRoot(uint32_t viewId) {
  treeRecord* tree = ttvRecordOf(viewId);
  if (!tree) return stNotFound;
  const std::vector<uint32_t> top = tree->nodes->children(ttvNoNode);
  if (top.empty()) return stFail;
  // Opens the first top-level node alone; further ones stay as they are.
  expandNode(viewId, top.front());
  return stOk;
}

statusCode ttvExpandStored(uint32_t viewId) {
  if (!ttvRecordOf(viewId)) return stNotFound;
  // Opening a node may fill it, and the walk reaches the nodes this adds, so an open folder inside
  // an open folder is found too. Album and smart groups open without any stored state.
  walkNodes(viewId, [viewId](uint32_t id) {
    treeRecord* tree = ttvRecordOf(viewId);
    const Token t = tree->nodes->nodeToken(id);
    bool open = t.kind == tokenKindAlbumGroup || t.kind == tokenKindSmartGroup;
    if (t.kind == tokenKindCatFolder) {
      catFld* f = nullptr;
      open = dbFindCatFld(t.id1, &f) == stOk && f && dbHdrLoad(f->expanded);
    }
    if (open) expandNode(viewId, id);
  });
  return stOk;
}

statusCode ttvStoreNodeExpansion(treeRecord& tree, uint32_t nodeId) {
  const Token t = tree.nodes->nodeToken(nodeId);
  if (t.kind != tokenKindCatFolder) return stOk;
  catFld* f = nullptr;
  if (dbFindCatFld(t.id1, &f) != stOk || !f) return stOk;
  const uint8_t open = isExpanded(tree, nodeId) ? 1 : 0;
  // Leaves the file alone when the state is already stored. This also covers ttvExpandStored: its
  // expanding makes the view signal expanded, which leads back here with the value just read.
  if (dbHdrLoad(f->expanded) == open) return stOk;
  dbHdrStore(f->expanded, open);
  return dbReloadServices().writeFolderInfo(t.id1);
}

statusCode ttvStoreExpansion(uint32_t viewId) {
  treeRecord* tree = ttvRecordOf(viewId);
  if (!tree) return stNotFound;
  for (uint32_t id : tree->nodes->nodeIds()) ttvStoreNodeExpansion(*tree, id);
  return stOk;
}

// With fillAll the walk fills the whole tree, new nodes included. The second part then opens
// whatever is filled and has children, without asking for the stored state.
statusCode ttvRestoreExpansion(uint32_t viewId, bool fillAll) {
  if (!ttvRecordOf(viewId)) return stNotFound;
  if (fillAll)
    walkNodes(viewId, [viewId](uint32_t id) {
      treeRecord* tree = ttvRecordOf(viewId);
      treeNode n{};
      if (tree->nodes->node(id, &n) && !n.filled) ttvFillChildren(*tree, n.token);
    });
  treeRecord* tree = ttvRecordOf(viewId);
  for (uint32_t id : tree ? tree->nodes->nodeIds() : std::vector<uint32_t>{}) {
    treeNode n{};
    // Opening a node signals the view's listeners, so the tree is looked up again at each turn.
    if (!(tree = ttvRecordOf(viewId))) break;
    if (tree->nodes->node(id, &n) && n.filled && tree->nodes->childCount(id) > 0)
      viewOf(*tree)->expand(tree->nodes->indexOfNode(id));
  }
  return stOk;
}

statusCode ttvCollapseAll(uint32_t viewId) {
  treeRecord* tree = ttvRecordOf(viewId);
  if (!tree) return stNotFound;
  for (uint32_t id : tree->nodes->nodeIds()) {
    treeNode n{};
    // Top-level nodes are left open; their children are closed even when hidden, so opening a
    // branch later shows it folded.
    if (tree->nodes->node(id, &n) && n.filled && n.parent != ttvNoNode)
      viewOf(*tree)->collapse(tree->nodes->indexOfNode(id));
  }
  return stOk;
}

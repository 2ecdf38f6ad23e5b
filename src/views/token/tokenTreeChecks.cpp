// The check boxes of a token tree: the marks live in the node table (the
// nodes' checked byte), which shows them as the check state role.
#include <QTreeView>
#include <vector>

#include "views/token/tokenTreeView.h"
#include "views/token/tokenTreeWidget.h"

namespace {
// An id without a node counts as unchecked, so callers need not test for the node first.
bool isChecked(const tokenNodeModel& nodes, uint32_t id) {
  treeNode n{};
  return nodes.node(id, &n) && n.checked;
}
// Gives ttvNoNode both for a top-level node and for an id without a node; the climbs below end on
// it.
uint32_t parentOf(const tokenNodeModel& nodes, uint32_t id) {
  treeNode n{};
  return nodes.node(id, &n) ? n.parent : ttvNoNode;
}
// Every sibling but the node answers the test; true without siblings.
template <class F>
bool siblingsAll(treeRecord& tree, uint32_t nodeId, F test) {
  // For a top-level node the parent is ttvNoNode, whose children are the top-level nodes, so these
  // count as siblings too.
  for (uint32_t s : tree.nodes->children(parentOf(*tree.nodes, nodeId)))
    if (s != nodeId && !test(isChecked(*tree.nodes, s))) return false;
  return true;
}
}  // namespace

// A negative state toggles, 0 clears and any other value checks. With propagate the parents are
// brought in line after the whole subtree is marked.
void ttvSetCheckSubtree(treeRecord& tree, uint32_t nodeId, int state, bool propagate) {
  tokenNodeModel& nodes = *tree.nodes;
  treeNode n{};
  if (!nodes.node(nodeId, &n)) return;
  // Worked out once, before the walk: the descendants take the start node's new state instead of
  // each toggling its own. Toggling a checked folder with one unchecked child leaves all of them
  // unchecked.
  const bool checked = state < 0 ? !n.checked : state != 0;
  // Depth first by id; children added while walking are walked too.
  std::vector<uint32_t> pending{nodeId};
  while (!pending.empty()) {
    const uint32_t id = pending.back();
    pending.pop_back();
    nodes.setChecked(id, checked);
    for (uint32_t c : nodes.children(id)) pending.push_back(c);
  }
  if (propagate) ttvPropagateCheck(tree, nodeId);
}

// Expects the node's own mark to be set already, then climbs one parent at a time, deriving each
// parent's mark from the node and its siblings. The climb ends as soon as a parent's new mark
// cannot alter the levels above by the mode's rule.
void ttvPropagateCheck(treeRecord& tree, uint32_t nodeId) {
  tokenNodeModel& nodes = *tree.nodes;
  for (uint32_t id = nodeId;;) {
    const uint32_t parent = parentOf(nodes, id);
    if (parent == ttvNoNode) return;
    const bool checked = isChecked(nodes, id);
    if (tree.anyChildMode) {
      const bool allOff = !checked && ttvSiblingsAllUnchecked(tree, id);
      nodes.setChecked(parent, !allOff);
      if (!allOff) return;
    } else {
      const bool allOn = checked && ttvSiblingsAllChecked(tree, id);
      nodes.setChecked(parent, allOn);
      if (!allOn) return;
    }
    id = parent;
  }
}

bool ttvSiblingsAllChecked(treeRecord& tree, uint32_t nodeId) {
  return siblingsAll(tree, nodeId, [](bool checked) { return checked; });
}

bool ttvSiblingsAllUnchecked(treeRecord& tree, uint32_t nodeId) {
  return siblingsAll(tree, nodeId, [](bool checked) { return !checked; });
}

statusCode ttvCheckLevel(uint32_t viewId, const Token& t, bool clear) {
  treeRecord* tree = ttvRecordOf(viewId);
  if (!tree) return stNotFound;
  const uint32_t node = tree->nodes->findTokenNode(t);
  if (node == ttvNoNode) return stOk;
  // The siblings share one parent, so propagation is left out here and done once below, when the
  // whole level has its final marks.
  for (uint32_t s : tree->nodes->children(parentOf(*tree->nodes, node))) ttvSetCheckSubtree(*tree, s, clear ? 0 : 1, false);
  ttvPropagateCheck(*tree, node);
  ttvReportChecked(*tree);
  return stOk;
}

statusCode ttvCheckTokens(uint32_t viewId, const DA* tokens, bool reveal) {
  treeRecord* tree = ttvRecordOf(viewId);
  if (!tree) return stNotFound;
  // The elements are read as Token below, so a list with another element size is refused before it
  // is touched.
  if (!tokens || !tokens->data || tokens->count == 0 || tokens->elementSize != sizeof(Token)) return stFail;
  for (uint64_t i = 0; i < tokens->count; ++i) {
    const uint32_t node = tree->nodes->findTokenNode(*static_cast<const Token*>(memAtDA(tokens, i)));
    if (node == ttvNoNode) continue;
    // Marks the token's node alone, not its subtree, and never clears a mark: listing a folder
    // leaves its children as they were.
    tree->nodes->setChecked(node, true);
    ttvPropagateCheck(*tree, node);
  }
  if (reveal) ttvRevealChecked(*tree);
  ttvReportChecked(*tree);
  return stOk;
}

statusCode ttvCheckAll(uint32_t viewId, bool checked) {
  treeRecord* tree = ttvRecordOf(viewId);
  if (!tree) return stNotFound;
  if (tree->nodes->nodeCount() == 0) return stFail;
  // Every node gets the same mark, so no parent has to be worked out afterwards.
  for (uint32_t id : tree->nodes->nodeIds()) tree->nodes->setChecked(id, checked);
  return stOk;
}

// A negative kind takes every kind, whereas ttvCheckedCount uses 0 for that. The caller frees the
// list with memFreeDA.
DA ttvCheckedTokens(uint32_t viewId, int32_t kind) {
  DA out{};
  treeRecord* tree = ttvRecordOf(viewId);
  if (!tree || tree->nodes->nodeCount() == 0) return out;
  if (memInitDA(&out, sizeof(Token), tree->nodes->nodeCount(), true) != stOk) return DA{};
  for (uint32_t id : tree->nodes->nodeIds()) {
    treeNode n{};
    if (tree->nodes->node(id, &n) && n.checked && (kind < 0 || n.token.kind == kind)) memAppendDA(&out, &n.token);
  }
  return out;
}

int64_t ttvCheckedCount(treeRecord& tree, uint32_t kind) {
  // An empty tree tells -1, which keeps it apart from a filled tree with nothing checked, which
  // tells 0.
  if (tree.nodes->nodeCount() == 0) return -1;
  int64_t count = 0;
  for (uint32_t id : tree.nodes->nodeIds()) {
    treeNode n{};
    if (tree.nodes->node(id, &n) && n.checked && (kind == 0 || n.token.kind == kind)) ++count;
  }
  return count;
}

void ttvRevealChecked(treeRecord& tree) {
  tokenNodeModel& nodes = *tree.nodes;
  uint32_t first = ttvNoNode;
  for (uint32_t id : nodes.nodeIds()) {
    if (!isChecked(nodes, id)) continue;
    if (first == ttvNoNode) first = id;
    // The climb stops at the first checked ancestor, because that one opens the way to itself in
    // its own turn of the outer loop. A node below a checked folder therefore does not open that
    // folder.
    for (uint32_t up = parentOf(nodes, id); up != ttvNoNode && !isChecked(nodes, up); up = parentOf(nodes, up))
      tree.window->expand(nodes.indexOfNode(up));
  }
  if (first != ttvNoNode) tree.window->scrollTo(nodes.indexOfNode(first));
}

void ttvReportChecked(treeRecord& tree) {
  if (tree.reportChecked)
    emit static_cast<tokenTreeWidget*>(tree.window)->checkedCount(ttvCheckedCount(tree, tree.countedKind));
}

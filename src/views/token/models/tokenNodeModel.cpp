/*
 * Keeps a tree of tokens in one table keyed by node id and serves it to Qt views as a one-column
 * item model. Model indexes carry the id, entries hold the ids of their parent and children, and
 * top_ lists the top level. Tokens lead to their nodes through index_, with lastNode_ as a
 * shortcut. insertNode files a node and place announces it: at once, within a reset, or gathered
 * in run_ during a batch. Removals, reorderings and change notices flush that run first, since
 * they need real rows. Children come on demand: fetchMore leads to fillChildren, which asks the
 * owner through fillRequest.
 */
#include "views/token/models/tokenNodeModel.h"

#include <QByteArray>
#include <QMimeData>
#include <QStringList>
#include <algorithm>
#include <chrono>

#include "core/log.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "database/tokenKinds.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "uiservices/clipFormats.h"
#include "uiservices/qtStrings.h"
#include "views/token/models/tokenMime.h"
#include "views/token/models/tokenViewTexts.h"

namespace {

// Counts down the nodes that may still be stored on this thread; a negative value sets no limit.
// After failNodesAfter(2) insertNode takes it from 2 to 1 to 0 and then refuses, and it stays at 0
// until it is set again.
thread_local int64_t g_nodesBeforeFailure = -1;

constexpr uint32_t maxNodeText = 255;
constexpr uint32_t stringNotAvailable = 3;  // "n.a."

// Until the frame's icon sets answer: folders, catalogs and other tokens.
uint32_t plainIconIndex(const Token& t, bool) {
  const uint16_t kind = tokenMenuKind(t);
  return kind == tokenMenuCatalog ? 2 : kind == tokenMenuFile ? 1 : 0;
}

QVariant noIcon(uint32_t) { return {}; }

}  // namespace

// Both hooks are shared by all the models and have a default, so data() can call them without a
// null check.
uint32_t (*tokenNodeModel::tokenIconIndex)(const Token& t, bool open) = plainIconIndex;
QVariant (*tokenNodeModel::iconOf)(uint32_t imageIndex) = noIcon;

void tokenNodeModel::failNodesAfter(int64_t n) { g_nodesBeforeFailure = n; }

// insertNode and moveNode give a placeholder only to kinds that pass here. The others count as
// filled at once, so neither marks them for a later fill.
bool ttvKindHasChildren(uint16_t kind) {
  return kind != tokenKindFindResult && kind != tokenKindAlbum && kind != tokenKindSmartFolder &&
         kind != tokenKindColumn;
}

tokenNodeModel::tokenNodeModel(QObject* parent) : QAbstractItemModel(parent) {}

// ---- the table --------------------------------------------------------------------------

tokenNodeModel::entry* tokenNodeModel::find(uint32_t id) {
  auto i = nodes_.find(id);
  return i == nodes_.end() ? nullptr : &i->second;
}

const tokenNodeModel::entry* tokenNodeModel::find(uint32_t id) const {
  auto i = nodes_.find(id);
  return i == nodes_.end() ? nullptr : &i->second;
}

// The list that holds the children of id, where ttvNoNode stands for the top level. Any other id
// must be in the table. Rows still waiting in run_ are not part of it.
std::vector<uint32_t>& tokenNodeModel::kidsOf(uint32_t id) {
  if (id == ttvNoNode) return top_;
  return find(id)->kids;
}

// Answers -1 for an unknown id and also for a node still waiting in run_, which has no row yet.
int tokenNodeModel::rowOf(uint32_t id) const {
  const entry* e = find(id);
  if (!e) return -1;
  const std::vector<uint32_t>& siblings = e->n.parent == ttvNoNode ? top_ : find(e->n.parent)->kids;
  // The hint is only a guess: it counts when the sibling list still has this id at that row, so
  // insertions and removals need not correct it. A miss costs a linear search, which stores the
  // row it finds.
  if (e->rowHint >= 0 && static_cast<size_t>(e->rowHint) < siblings.size() &&
      siblings[static_cast<size_t>(e->rowHint)] == id)
    return e->rowHint;
  auto i = std::find(siblings.begin(), siblings.end(), id);
  e->rowHint = i == siblings.end() ? -1 : static_cast<int>(i - siblings.begin());
  return e->rowHint;
}

// A node's text is read from its token when it is first shown (or asked
// for), so a fill of many nodes reads only the texts on screen.
const QString& tokenNodeModel::textOf(const entry& e) const {
  if (!e.textRead) {
    e.text = tokenNodeText(e.n.token);
    e.textRead = 1;
  }
  return e.text;
}

QString tokenNodeModel::tokenNodeText(const Token& t) const {
  QString s = viewTokenText(t, textField_, maxNodeText);
  return s.isEmpty() ? qtResource(stringNotAvailable) : s;
}

uint32_t tokenNodeModel::findTokenNode(const Token& t) {
  // One remembered answer saves the hash look-up when the same token is asked for repeatedly. The
  // node's present token is compared as well, because the node may have gone or taken another
  // token since.
  if (lastNode_ != ttvNoNode && tokenCompare(t, lastToken_) == 0) {
    const entry* e = find(lastNode_);
    if (e && tokenCompare(e->n.token, t) == 0) return lastNode_;
  }
  uint32_t id = ttvNoNode;
  if (!index_.find(
          t,
          [&](uint32_t candidate) {
            const entry* e = find(candidate);
            return e && tokenCompare(e->n.token, t) == 0;
          },
          &id))
    return ttvNoNode;
  lastToken_ = t;
  lastNode_ = id;
  return id;
}

bool tokenNodeModel::node(uint32_t id, treeNode* out) const {
  const entry* e = find(id);
  if (!e) return false;
  *out = e->n;
  return true;
}

Token tokenNodeModel::nodeToken(uint32_t id) const {
  const entry* e = find(id);
  return e ? e->n.token : Token{};
}

// Includes the rows waiting in run_, which rowCount leaves out: callers see what was inserted,
// views only what was announced. dspList relies on this in the middle of a batch.
uint32_t tokenNodeModel::childCount(uint32_t id) const {
  if (id != ttvNoNode && !find(id)) return 0;
  size_t n = id == ttvNoNode ? top_.size() : find(id)->kids.size();
  if (id == runParent_) n += run_.size();
  return static_cast<uint32_t>(n);
}

std::vector<uint32_t> tokenNodeModel::children(uint32_t id) const {
  if (id != ttvNoNode && !find(id)) return {};
  std::vector<uint32_t> k = id == ttvNoNode ? top_ : find(id)->kids;
  // The waiting rows appear where flushRun will put them: children 1, 2 with 5, 6 waiting at row 1
  // read as 1, 5, 6, 2.
  if (id == runParent_ && !run_.empty()) k.insert(k.begin() + runRow_, run_.begin(), run_.end());
  return k;
}

std::vector<uint32_t> tokenNodeModel::nodeIds() const {
  std::vector<uint32_t> ids;
  ids.reserve(nodes_.size());
  for (const auto& [id, e] : nodes_) ids.push_back(id);
  // The table is not walked in a useful order; ascending ids give the order of creation.
  std::sort(ids.begin(), ids.end());
  return ids;
}

QString tokenNodeModel::nodeText(uint32_t id) const {
  const entry* e = find(id);
  return e ? textOf(*e) : QString();
}

bool tokenNodeModel::hasPlaceholder(uint32_t id) const {
  const entry* e = find(id);
  return e && e->placeholder;
}

QModelIndex tokenNodeModel::indexOfNode(uint32_t id) const {
  const int row = rowOf(id);
  return row < 0 ? QModelIndex() : createIndex(row, 0, quintptr{id});
}

uint32_t tokenNodeModel::nodeOfIndex(const QModelIndex& i) const {
  return i.isValid() && i.model() == this ? static_cast<uint32_t>(i.internalId()) : ttvNoNode;
}

// ---- batches ------------------------------------------------------------------------------

void tokenNodeModel::beginBatch() {
  // Batches nest, and only the outermost one acts. One that starts on an empty tree becomes a
  // single model reset, so its insertions need no row notices; on a filled tree they are gathered
  // into runs.
  if (batch_++ == 0 && nodes_.empty()) {
    resetting_ = true;
    beginResetModel();
  }
}

void tokenNodeModel::endBatch() {
  if (batch_ == 0 || --batch_ > 0) return;
  flushRun();
  if (resetting_) {
    // Cleared before the notice goes out, so a change made in answer to it is announced in the
    // normal way.
    resetting_ = false;
    notified([this] { endResetModel(); });
  }
}

void tokenNodeModel::flushRun() {
  if (run_.empty()) return;
  // The run is taken out and marked as none before anything is announced. Otherwise childCount and
  // children would count its rows twice once they are in the child list, and a nested flush would
  // insert them again.
  std::vector<uint32_t> nodes;
  nodes.swap(run_);
  const uint32_t parent = runParent_;
  const int row = runRow_;
  runParent_ = noRun;
  runRow_ = -1;
  // Qt wants the first and the last new row: three nodes at row 4 are announced as 4 to 6.
  beginInsertRows(parent == ttvNoNode ? QModelIndex() : indexOfNode(parent), row,
                  row + static_cast<int>(nodes.size()) - 1);
  std::vector<uint32_t>& k = kidsOf(parent);
  k.insert(k.begin() + row, nodes.begin(), nodes.end());
  notified([this] { endInsertRows(); });
}

// Puts the node among the parent's children at the position (first, last,
// after a sibling), announcing it at once or as part of the batch's run.
void tokenNodeModel::place(uint32_t parent, uint32_t position, uint32_t id) {
  // Rows are reckoned as if the run were already in the child list. Example: children a, b, c with
  // x, y waiting at row 1. After c the list gives 3, which lies behind the run and becomes 5;
  // after a it gives 1, the front of the run, and stays 1.
  const bool inRun = parent == runParent_ && !run_.empty();
  const std::vector<uint32_t>& k = kidsOf(parent);
  const int size = static_cast<int>(k.size() + (inRun ? run_.size() : 0));
  int row = size;
  if (position == ttvAtFirst) {
    row = 0;
  } else if (position < ttvAtRoot) {
    // After a sibling; one of another parent gives way to the end.
    auto r = inRun ? std::find(run_.begin(), run_.end(), position) : run_.end();
    if (inRun && r != run_.end()) {
      row = runRow_ + static_cast<int>(r - run_.begin()) + 1;
    } else {
      auto i = std::find(k.begin(), k.end(), position);
      if (i != k.end()) {
        row = static_cast<int>(i - k.begin()) + 1;
        if (inRun && row > runRow_) row += static_cast<int>(run_.size());
      }
    }
  }
  // An open reset covers every change to the rows, so the list is written directly and no
  // insertion is announced.
  if (resetting_) {
    std::vector<uint32_t>& into = kidsOf(parent);
    into.insert(into.begin() + row, id);
    return;
  }
  // A node joins the run only at its end or its front, which keeps it one block under one parent.
  // Any other row or parent closes the run and starts a new one. That also puts a parent that is
  // itself waiting into its list before its children are announced.
  if (batch_ > 0) {
    if (inRun && row == runRow_ + static_cast<int>(run_.size())) {
      run_.push_back(id);
      return;
    }
    if (inRun && row == runRow_) {
      run_.insert(run_.begin(), id);
      return;
    }
    flushRun();
    // The row counted the run's rows, which are now children.
    runParent_ = parent;
    runRow_ = row;
    run_.push_back(id);
    return;
  }
  beginInsertRows(parent == ttvNoNode ? QModelIndex() : indexOfNode(parent), row, row);
  std::vector<uint32_t>& into = kidsOf(parent);
  into.insert(into.begin() + row, id);
  notified([this] { endInsertRows(); });
}

// ---- inserting ---------------------------------------------------------------------------

uint32_t tokenNodeModel::insertNode(const Token& t, const Token& parentToken, bool parentGiven, uint32_t parentNode,
                                    uint32_t parentNodeId, uint32_t position, bool createAncestors,
                                    bool placeholder) {
  // Without duplicates an equal token anywhere in the tree refuses the node, not just one under
  // the same parent.
  if (!duplicatesAllowed && findTokenNode(t) != ttvNoNode) return ttvNoNode;
  uint32_t under = ttvNoNode;  // the node it goes under
  // The parent is settled in one of three ways. The caller names the node, which then has to
  // exist; or the parent token is looked up and, with createAncestors, inserted when missing; or
  // the token has no valid parent other than itself and goes to the end of the top level.
  if (parentGiven) {
    under = parentNode == ttvAtRoot ? ttvNoNode : parentNode;
    if (under != ttvNoNode && !find(under)) return ttvNoNode;
    if (parentNodeId == ttvNoNode) {
      const uint32_t p = findTokenNode(parentToken);
      parentNodeId = p;
    }
  } else if (tokenIsValidKind(parentToken) && tokenCompare(parentToken, t) != 0) {
    uint32_t p = findTokenNode(parentToken);
    if (p == ttvNoNode) {
      if (!createAncestors) return ttvNoNode;
      // The recursion climbs until it meets a token that is in the tree or belongs at the top
      // level, then inserts downwards. Ancestors get no placeholder: they count as filled and hold
      // just what is inserted under them.
      insertNode(parentToken, tokenParent(parentToken), false, ttvNoNode, ttvNoNode, position, true, false);
      p = findTokenNode(parentToken);
      if (p == ttvNoNode) return ttvNoNode;
    }
    entry* pe = find(p);
    // A real child makes the parent count as filled, so a later fetchMore does not ask the owner
    // for its children.
    if (!pe->n.filled) {
      pe->placeholder = 0;
      pe->n.filled = 1;
    }
    // Tested again because the ancestors inserted above may have brought in an equal token.
    if (!duplicatesAllowed && findTokenNode(t) != ttvNoNode) return ttvNoNode;
    // A sibling position of another parent gives way to the parent's end.
    if (position < ttvAtRoot) {
      const entry* s = find(position);
      if (!s || s->n.parent != p) position = ttvAtNone;
    }
    under = p;
    parentNodeId = p;
  } else {
    under = ttvNoNode;
    parentNodeId = 0;
    position = ttvAtNone;
  }
  if (g_nodesBeforeFailure == 0) {
    logErr(stNoMemory, LOGSRC, __LINE__);
    return ttvNoNode;
  }
  if (g_nodesBeforeFailure > 0) --g_nodesBeforeFailure;
  // Until the sorted trees have their order, a sorted position is the end.
  if (sorted || position == ttvAtSorted) position = ttvAtNone;

  const uint32_t id = nextId_++;
  entry e{};
  e.n.nodeId = id;
  e.n.token = t;
  e.n.parentNodeId = parentNodeId;
  e.n.parent = under;
  e.textRead = 0;  // read when first shown
  e.rowHint = -1;
  if (placeholder && ttvKindHasChildren(t.kind)) {
    e.placeholder = 1;
    e.n.filled = 0;
  } else {
    e.n.filled = 1;
  }
  nodes_.emplace(id, std::move(e));
  index_.add(t, id);
  place(under, position, id);
  // The sorter is called only after the run is flushed, so that the new node is among the children
  // it orders.
  if (sorted && sortChildren) {
    flushRun();
    sortChildren(under, false);
  }
  return id;
}

void tokenNodeModel::fillChildren(const Token& t) {
  uint32_t id = findTokenNode(t);
  entry* e = id == ttvNoNode ? nullptr : find(id);
  if (!e || e->n.filled) return;
  // The owner inserts the children during this call and may also remove the node, so id and entry
  // are looked up afresh afterwards. A run left waiting is flushed first, so that kids holds all
  // that was added.
  const uint8_t answer = fillRequest ? fillRequest(t) : 0;
  flushRun();
  id = findTokenNode(t);
  e = id == ttvNoNode ? nullptr : find(id);
  if (!e) return;
  // Anything but an owner that answered 1 and added children leaves the
  // node without children and without a button.
  if (answer != 1 && !e->kids.empty()) dropSubtree(id, true);
  e = find(id);
  e->placeholder = 0;
  e->n.filled = 1;
  // When there are children, their insertion has already reached the views; without any, this
  // notice is what makes them read the button again.
  if (e->kids.empty()) placeholderChanged(id);
}

void tokenNodeModel::giveExpandButton(const Token& t) {
  const uint32_t id = findTokenNode(t);
  entry* e = id == ttvNoNode ? nullptr : find(id);
  // A node with two or more children is left alone. With fewer it becomes unfilled again, so the
  // next expansion asks the owner for its children.
  if (!e || e->kids.size() >= 2) return;
  e->placeholder = 1;
  e->n.filled = 0;
  placeholderChanged(id);
}

// ---- removing and changing ---------------------------------------------------------------

void tokenNodeModel::unlink(uint32_t id) {
  entry* e = find(id);
  std::vector<uint32_t>& siblings = kidsOf(e->n.parent);
  // Only the sibling list changes. The entry and its key in index_ stay, which lets moveNode put
  // the same node elsewhere.
  const int row = rowOf(id);
  if (row >= 0) siblings.erase(siblings.begin() + row);
}

// Removes the node (unless spared) with every node below it, found through
// the child links.
void tokenNodeModel::dropSubtree(uint32_t id, bool spareNode) {
  flushRun();
  entry* top = find(id);
  if (!top) return;
  // The ids are gathered before any list changes, with a list of open nodes instead of recursion,
  // so a deep tree does not use up the call stack.
  std::vector<uint32_t> gone;
  std::vector<uint32_t> todo = top->kids;
  while (!todo.empty()) {
    const uint32_t n = todo.back();
    todo.pop_back();
    gone.push_back(n);
    const entry* e = find(n);
    if (e) todo.insert(todo.end(), e->kids.begin(), e->kids.end());
  }
  // Views are told only of the topmost rows that go, the node's own or all of its direct children;
  // what lies below goes with them. Within a reset no row notice is sent.
  const bool quiet = resetting_;
  if (spareNode) {
    if (top->kids.empty()) return;
    if (!quiet) beginRemoveRows(indexOfNode(id), 0, static_cast<int>(top->kids.size()) - 1);
    top->kids.clear();
  } else {
    const int row = rowOf(id);
    const uint32_t parent = top->n.parent;
    if (!quiet) beginRemoveRows(parent == ttvNoNode ? QModelIndex() : indexOfNode(parent), row, row);
    unlink(id);
    gone.push_back(id);
  }
  for (uint32_t n : gone) {
    const entry* e = find(n);
    if (!e) continue;
    // index_ finds its slot by the token, so the key is taken out while the entry still holds that
    // token.
    index_.remove(e->n.token, n);
    nodes_.erase(n);
  }
  lastNode_ = ttvNoNode;
  if (!quiet) notified([this] { endRemoveRows(); });
}

void tokenNodeModel::forgetNodes(uint32_t id, bool spareNode) {
  if (find(id)) dropSubtree(id, spareNode);
  lastNode_ = ttvNoNode;
}

void tokenNodeModel::reorderChildren(uint32_t id, const std::vector<uint32_t>& order) {
  flushRun();
  if (id != ttvNoNode && !find(id)) return;
  std::vector<uint32_t>& kids = kidsOf(id);
  if (order.size() != kids.size() || order == kids) return;
  // Sorted copies show whether the order is a permutation of the children: 3, 1, 2 is taken for 1,
  // 2, 3, while 1, 1, 2 is refused. A wrong list would lose nodes or show one twice.
  std::vector<uint32_t> a = order, b = kids;
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  if (a != b) return;
  if (resetting_) {
    kids = order;
    return;
  }
  const QModelIndex parent = id == ttvNoNode ? QModelIndex() : indexOfNode(id);
  const QList<QPersistentModelIndex> parents{QPersistentModelIndex(parent)};
  emit layoutAboutToBeChanged(parents, QAbstractItemModel::VerticalSortHint);
  kids = order;
  // The hints are set first because the persistent indexes below take their new rows from them.
  for (size_t row = 0; row < kids.size(); ++row)
    if (entry* e = find(kids[row])) e->rowHint = static_cast<int>(row);
  const QModelIndexList held = persistentIndexList();
  // Views keep selected and expanded nodes as persistent indexes; moving these keeps that state
  // with the node instead of with its old row number.
  for (const QModelIndex& i : held) {
    const uint32_t node = nodeOfIndex(i);
    const entry* e = find(node);
    if (e && e->n.parent == id) changePersistentIndex(i, createIndex(e->rowHint, i.column(), quintptr{node}));
  }
  emit layoutChanged(parents, QAbstractItemModel::VerticalSortHint);
}

void tokenNodeModel::clear() {
  flushRun();
  // Within a batch that already runs as a reset, no second one is opened. nextId_ is not set back,
  // so an id held from before, such as one in a queued fill, does not come to name a new node.
  if (!resetting_) beginResetModel();
  nodes_.clear();
  top_.clear();
  index_.clear();
  lastNode_ = ttvNoNode;
  if (!resetting_) notified([this] { endResetModel(); });
}

statusCode tokenNodeModel::removeToken(const Token& t) {
  const uint32_t id = findTokenNode(t);
  if (id == ttvNoNode) return stFail;
  dropSubtree(id, false);
  return stOk;
}

void tokenNodeModel::resetChildren(const Token& t) {
  const uint32_t id = findTokenNode(t);
  entry* e = id == ttvNoNode ? nullptr : find(id);
  // A filled node loses its children and becomes unfilled without a placeholder, so its button
  // goes and canFetchMore answers false. giveExpandButton brings both back.
  if (!e || !e->n.filled) return;
  dropSubtree(id, true);
  e = find(id);
  e->n.filled = 0;
  e->placeholder = 0;
  placeholderChanged(id);
}

void tokenNodeModel::changed(uint32_t id) {
  // A reset makes the views read everything again, so no single notice is needed. Otherwise the
  // run is flushed first, because a waiting node has no index to report.
  if (resetting_) return;
  flushRun();
  const QModelIndex i = indexOfNode(id);
  if (i.isValid()) notified([&] { emit dataChanged(i, i); });
}

// Whether a node shows a button can change without a row changing: the
// views read it again on a data change of the node.
void tokenNodeModel::placeholderChanged(uint32_t id) { changed(id); }

statusCode tokenNodeModel::refreshNode(const Token& t) {
  const uint32_t id = findTokenNode(t);
  entry* e = id == ttvNoNode ? nullptr : find(id);
  if (!e) return stNotFound;
  // The node's own field: a refresh keeps the label the tree made it with.
  e->text = tokenNodeText(e->n.token);
  e->textRead = 1;
  e->n.imageIndex = tokenIconIndex(e->n.token, false);
  changed(id);
  return stOk;
}

void tokenNodeModel::setNodeText(const Token& t, const QString& text) {
  const uint32_t id = findTokenNode(t);
  entry* e = id == ttvNoNode ? nullptr : find(id);
  if (!e) return;
  // Only the shown text changes, cut to 2047 characters; the token stays as it is. textRead keeps
  // textOf from reading the token's text over it, while refreshNode does replace it.
  e->text = text.left(2047);
  e->textRead = 1;
  changed(id);
}

// The outcome depends on what the tree holds. Without the target there is nowhere to go, so the
// source is removed unless keep is set. A source that is not in the tree is inserted under the
// target as a new node. Otherwise the node itself moves, or stays where it is with keep.
statusCode tokenNodeModel::moveNode(const Token& t, const Token& target, bool keep) {
  uint32_t to = findTokenNode(target);
  if (to == ttvNoNode) {
    if (!keep) removeToken(t);
    return stFail;
  }
  // The target is filled first, so that the duplicate test further down also sees the children its
  // owner adds. The owner may change the tree meanwhile, so the target is looked up again.
  if (!find(to)->n.filled) fillChildren(target);
  to = findTokenNode(target);
  if (to == ttvNoNode) return stFail;
  const Token moved = target.kind != 0 && target.kind < 0x8000 ? tokenAfterDrop(t, target, Token{}, target.kind)
                                                                : Token{};
  const uint32_t id = findTokenNode(t);
  if (id == ttvNoNode) {
    insertNode(moved, target, true, to, to, ttvAtNone, false, true);
    return stOk;
  }
  if (keep) return stOk;
  // A node cannot go below itself.
  for (uint32_t a = to; a != ttvNoNode; a = find(a)->n.parent)
    if (a == id) return stFail;
  dropSubtree(id, true);
  // When duplicates are not allowed and the tree already has the token the node would take, that
  // other node stands for it and the source is dropped entirely.
  if (!duplicatesAllowed && findTokenNode(moved) != ttvNoNode) {
    dropSubtree(id, false);
    return stOk;
  }
  // The node goes under the target with its id and text, unfilled, with a
  // placeholder and the new token.
  flushRun();
  entry* e = find(id);
  const int row = rowOf(id);
  const uint32_t from = e->n.parent;
  // The move is announced as a removal and a later insertion, so persistent indexes to the node
  // become invalid although its id stays the same.
  if (!resetting_) beginRemoveRows(from == ttvNoNode ? QModelIndex() : indexOfNode(from), row, row);
  unlink(id);
  if (!resetting_) notified([this] { endRemoveRows(); });
  e = find(id);
  // The order counts: the key is taken out of index_ and the text read while the entry still has
  // the old token. After the change the old token could no longer lead to either.
  index_.remove(e->n.token, id);
  textOf(*e);  // the node keeps the text it showed
  e->n.token = moved;
  e->n.parent = to;
  e->n.parentNodeId = to;
  e->n.filled = 0;
  e->placeholder = ttvKindHasChildren(moved.kind) ? 1 : 0;
  if (!e->placeholder) e->n.filled = 1;
  index_.add(moved, id);
  lastNode_ = ttvNoNode;
  place(to, ttvAtNone, id);
  return stOk;
}

// ---- filling a list ------------------------------------------------------------------------

statusCode tokenNodeModel::dspList(const Token* tokens, uint64_t n, bool clearFirst, bool placeholders,
                                   bool duplicates, bool reverse) {
  // Clearing comes before the check, so an empty list with clearFirst leaves an empty tree and
  // still answers stFail.
  if (clearFirst) clear();
  if (!tokens || n == 0) return stFail;
  // For more than 1000 tokens sorting is switched off during the fill and done once at the end;
  // otherwise insertNode would call the sorter after each token.
  const bool sortAtEnd = sorted && n > 1000;
  if (sortAtEnd) sorted = false;
  if (n > 500) {
    nodes_.reserve(nodes_.size() + n + 10);
    index_.reserve(index_.size() + n + 10);
  }
  const bool keepDuplicates = duplicatesAllowed;
  if (duplicates) duplicatesAllowed = true;
  const auto start = std::chrono::steady_clock::now();
  beginBatch();
  // The last parent and its node, and the node each parent got last.
  Token lastParent{};
  uint32_t lastParentNode = ttvNoNode;
  std::unordered_map<uint32_t, uint32_t> lastChild;
  for (uint64_t i = 0; i < n; ++i) {
    const Token& t = tokens[reverse ? n - 1 - i : i];
    const Token parent = tokenParent(t);
    uint32_t p = ttvNoNode;
    bool given = false;
    if (lastParentNode != ttvNoNode && tokenCompare(parent, lastParent) == 0 && find(lastParentNode)) {
      p = lastParentNode;
      given = true;
    } else {
      p = findTokenNode(parent);
      // A parent is remembered only once it has two children; before that insertNode looks it up
      // itself and marks it filled. For five tokens under one new parent, the first two take that
      // way, the third finds a count of 2 and stores the parent, and the last two reuse it without
      // a look-up.
      if (p != ttvNoNode && childCount(p) >= 2) {
        lastParent = parent;
        lastParentNode = p;
        given = true;
      }
    }
    // Under one parent both directions keep the order of the list when the tree is unsorted. Read
    // backwards, A, B, C arrive as C, B, A and each goes in front, giving A, B, C before the older
    // children. Read forwards, each follows the one before it, and the first goes to the end.
    uint32_t position = ttvAtFirst;
    if (!reverse) {
      auto last = p == ttvNoNode ? lastChild.end() : lastChild.find(p);
      position = last != lastChild.end() && find(last->second) ? last->second : ttvAtNone;
    }
    const uint32_t id = insertNode(t, parent, given, p, p, position, true, placeholders);
    // Filed under the parent the node really got, which insertNode may have created only in this
    // call.
    if (id != ttvNoNode) lastChild[find(id)->n.parent] = id;
  }
  endBatch();
  duplicatesAllowed = keepDuplicates;
  const auto ms = [](std::chrono::steady_clock::time_point from) {
    return static_cast<unsigned long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - from).count());
  };
  if (n > 2000) logFmt(logNormal, LOGSRC, __LINE__, "ttvDspList: %lu items filled, %lu ms.", n, ms(start));
  if (sortAtEnd) {
    sorted = true;
    const auto sortStart = std::chrono::steady_clock::now();
    if (sortChildren) sortChildren(ttvNoNode, true);
    if (n > 2000) logFmt(logNormal, LOGSRC, __LINE__, "ttvDspList: %lu items sorted, %lu ms.", n, ms(sortStart));
  }
  return stOk;
}

// ---- the model --------------------------------------------------------------------------

QModelIndex tokenNodeModel::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || column != 0) return {};
  const uint32_t p = parent.isValid() ? nodeOfIndex(parent) : ttvNoNode;
  const std::vector<uint32_t>* k = &top_;
  if (p != ttvNoNode) {
    const entry* e = find(p);
    if (!e) return {};
    k = &e->kids;
  }
  if (static_cast<size_t>(row) >= k->size()) return {};
  const uint32_t id = (*k)[static_cast<size_t>(row)];
  // Noting the row here can spare rowOf its search when the node's index is asked for later.
  if (const entry* e = find(id)) e->rowHint = row;
  return createIndex(row, 0, quintptr{id});
}

QModelIndex tokenNodeModel::parent(const QModelIndex& child) const {
  // Indexes carry an id and not a pointer, so one whose node has gone finds no entry and gets an
  // invalid parent.
  const entry* e = find(nodeOfIndex(child));
  if (!e || e->n.parent == ttvNoNode) return {};
  return indexOfNode(e->n.parent);
}

int tokenNodeModel::rowCount(const QModelIndex& parent) const {
  // Only announced rows count here; a view must not learn of a waiting run before beginInsertRows.
  if (!parent.isValid()) return static_cast<int>(top_.size());
  if (parent.column() != 0) return 0;
  const entry* e = find(nodeOfIndex(parent));
  return e ? static_cast<int>(e->kids.size()) : 0;
}

int tokenNodeModel::columnCount(const QModelIndex&) const { return 1; }

bool tokenNodeModel::hasChildren(const QModelIndex& parent) const {
  if (!parent.isValid()) return !top_.empty();
  if (parent.column() != 0) return false;
  const entry* e = find(nodeOfIndex(parent));
  // A placeholder makes the view draw a button although rowCount is still 0; expanding the node
  // then leads to fetchMore.
  return e && (!e->kids.empty() || e->placeholder);
}

bool tokenNodeModel::canFetchMore(const QModelIndex& parent) const {
  const uint32_t id = nodeOfIndex(parent);
  const entry* e = find(id);
  return e && !e->n.filled && e->placeholder && !pendingFills_.count(id);
}

// A view that asks for children while it handles one of the model's own
// notices gets them a moment later, never inside that notice: the owner's
// insertions would change the model in the middle of a change.
void tokenNodeModel::fetchMore(const QModelIndex& parent) {
  const uint32_t id = nodeOfIndex(parent);
  const entry* e = find(id);
  if (!e || e->n.filled) return;
  if (notifying_ == 0) {
    fillChildren(e->n.token);
    return;
  }
  // The set lets a node be queued only once, however often views ask. The queued call carries the
  // id because the node may be gone when it runs, and Qt discards the call if the model is
  // destroyed first.
  if (!pendingFills_.insert(id).second) return;
  QMetaObject::invokeMethod(
      this,
      [this, id] {
        pendingFills_.erase(id);
        const entry* n = find(id);
        if (n && !n->n.filled) fillChildren(n->n.token);
      },
      Qt::QueuedConnection);
}

template <class F>
void tokenNodeModel::notified(F&& f) {
  // A count and not a flag, since one notice can set off another. While it is above 0, fetchMore
  // queues a fill instead of running it.
  ++notifying_;
  f();
  --notifying_;
}

QVariant tokenNodeModel::data(const QModelIndex& index, int role) const {
  const entry* e = find(nodeOfIndex(index));
  if (!e) return {};
  switch (role) {
    case Qt::DisplayRole:
      return textOf(*e);
    case Qt::ToolTipRole: {
      // The node's info tip: its long description (a catalog's counts,
      // file, dates and status) while the tips are on, else its text.
      if (optGetBool(prfShowToolTips)) {
        strBlock d = tokenDescription(e->n.token, 0);
        const QString tip = qtText(d).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        memFreeDA(&d);
        if (!tip.isEmpty()) return tip;
      }
      return textOf(*e);
    }
    case Qt::DecorationRole:
      // A stored index of 0 counts as not set and is worked out at each request; refreshNode
      // stores one.
      return iconOf(e->n.imageIndex ? e->n.imageIndex : tokenIconIndex(e->n.token, false));
    case tokenRole:
      // The token's raw bytes are copied out, so a receiver has to read them back as the same
      // Token layout.
      return QByteArray(reinterpret_cast<const char*>(&e->n.token), sizeof(Token));
    case Qt::EditRole:
      return editText ? editText(e->n.token) : textOf(*e);
    case dropTargetRole:
      return e->n.nodeId == dropTarget_;
    case Qt::CheckStateRole:
      return checkClicked ? QVariant(e->n.checked ? Qt::Checked : Qt::Unchecked) : QVariant();
    default:
      return {};
  }
}

Qt::ItemFlags tokenNodeModel::flags(const QModelIndex& index) const {
  const entry* e = index.isValid() ? find(nodeOfIndex(index)) : nullptr;
  if (!e) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (canEdit && canEdit(e->n.token)) f |= Qt::ItemIsEditable;
  if (dragText && e->n.token.kind) f |= Qt::ItemIsDragEnabled;
  if (checkClicked) f |= Qt::ItemIsUserCheckable;
  return f;
}

// Changes the stored mark without calling checkClicked. setData does the reverse: it calls the
// hook and stores nothing, so a click shows only when the mark is then set through here.
bool tokenNodeModel::setChecked(uint32_t id, bool checked) {
  entry* e = find(id);
  if (!e) return false;
  if (e->n.checked != uint8_t(checked)) {
    e->n.checked = checked ? 1 : 0;
    const QModelIndex i = indexOfNode(id);
    if (i.isValid()) emit dataChanged(i, i, {Qt::CheckStateRole});
  }
  return true;
}

bool tokenNodeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role == Qt::CheckStateRole) {
    const uint32_t id = nodeOfIndex(index);
    if (!checkClicked || !find(id)) return false;
    checkClicked(id, value.toInt() == Qt::Checked);
    return true;
  }
  const entry* e = role == Qt::EditRole ? find(nodeOfIndex(index)) : nullptr;
  if (!e || !commitEdit) return false;
  // Copied, so the token stays usable if commitEdit changes or removes the node.
  const Token t = e->n.token;
  return commitEdit(t, value.toString());
}

QStringList tokenNodeModel::mimeTypes() const { return {QString::fromLatin1(clipTokenMime)}; }

QMimeData* tokenNodeModel::mimeData(const QModelIndexList& indexes) const {
  // Only the first index is dragged, even when several are passed. For a null result Qt's item
  // views start no drag; otherwise the caller owns the new object.
  const entry* e = indexes.isEmpty() ? nullptr : find(nodeOfIndex(indexes.front()));
  if (!e || !dragText || !e->n.token.kind) return nullptr;
  auto* m = new QMimeData;
  tokenMimePut(m, {e->n.token}, dragText(e->n.token));
  return m;
}

void tokenNodeModel::setDropTarget(uint32_t id) {
  if (id == dropTarget_) return;
  const uint32_t before = dropTarget_;
  dropTarget_ = id;
  // Both nodes are reported after dropTarget_ has changed, so data() already answers false for the
  // old one and true for the new one.
  for (const uint32_t n : {before, id}) {
    const QModelIndex i = n == ttvNoNode ? QModelIndex() : indexOfNode(n);
    if (i.isValid()) emit dataChanged(i, i, {dropTargetRole});
  }
}

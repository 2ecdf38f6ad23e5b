// The node table of a token tree view as a Qt item model that fills itself
// lazily: one node per shown token, with its id (from a counter that only
// grows, also across a clear), its token, its parent, its children in
// order, whether its children are filled and its check mark.
//
// A node of a kind that may have children (not 4, 7, 9 or 99) that was
// inserted with a placeholder reports children while it is unfilled, so a
// view draws an expand button; the first expansion (fetchMore) asks the
// owner through the fill request for its children, and an owner that adds
// none, answers anything but 1, or is absent leaves the node filled and
// without children, and so without a button.
//
// Nodes hang by parent and child links; a node moved under a newer node
// keeps its id, and a subtree is always forgotten by those links, whatever
// the ids. A token is found through the key index (tokenKeyIndex) and a
// one-entry cache, never by walking the table; the first node of a token is
// the oldest.
//
// Changes reach the views as the model's own signals: an insertion per node,
// consecutive siblings inserted during a batch (beginBatch) as one
// insertion, and everything inserted into an empty model during a batch as
// one reset. Only the user-interface thread uses a model.
#pragma once
#include <QAbstractItemModel>
#include <QString>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/status.h"
#include "core/token.h"
#include "views/token/models/tokenKeyIndex.h"

constexpr uint32_t ttvNoNode = 0xFFFFFFFFu;

// Whether tokens of the kind may have children (all but find sets 4,
// albums 7, smart folders 9 and preferences pages 99).
bool ttvKindHasChildren(uint16_t kind);

// Insert positions: these marks, or the id of the sibling to go after (a
// sibling of another parent gives way to the end of the parent's children).
enum : uint32_t {
  ttvAtRoot = 0xFFFF0000u,
  ttvAtFirst = 0xFFFF0001u,
  ttvAtLast = 0xFFFF0002u,
  ttvAtSorted = 0xFFFF0003u,
  ttvAtNone = 0xFFFFFFFFu,  // the end of the parent's children
};

// The node record as the tree's callers see it (a copy).
struct treeNode {
  uint32_t nodeId;
  Token token;
  uint32_t parentNodeId;  // 0 for a top-level node, -1 when the parent's node was not found
  uint32_t imageIndex;    // stored by a refresh
  uint8_t filled;
  uint8_t checked;
  uint32_t parent;        // the node it hangs under, ttvNoNode at the top level
};

class tokenNodeModel : public QAbstractItemModel {
 public:
  explicit tokenNodeModel(QObject* parent = nullptr);

  // The node texts' field (1, or 41 in the duplicates tree and the tree
  // explorer windows) and the insertion rules the tree record sets.
  void setTextField(uint32_t fieldId) { textField_ = fieldId; }
  uint32_t textField() const { return textField_; }
  bool duplicatesAllowed = false;
  bool sorted = false;
  // Asked for a node's children (the owner's notice); the answer 1 means the
  // owner added them. Unset: no owner.
  std::function<uint8_t(const Token&)> fillRequest;
  // Sorts the children of a node (ttvNoNode: the top level), recursively
  // when asked: the sort of the sorted trees. Unset: nothing.
  std::function<void(uint32_t node, bool recursive)> sortChildren;
  // In-place editing of a node's label: whether the token's label may be
  // edited, the text the edit starts from, and the end of an edit (true
  // when the label takes the new text). Unset: no editing.
  std::function<bool(const Token&)> canEdit;
  std::function<QString(const Token&)> editText;
  std::function<bool(const Token&, const QString&)> commitEdit;
  // Check boxes: set, every node shows its check mark (Qt::CheckStateRole,
  // checked or unchecked, never partly) and a click on a box asks this with
  // the node and the state the box goes to; the tree sets the marks then.
  std::function<void(uint32_t node, bool checked)> checkClicked;
  // The node's check mark, repainted; false when the node is unknown.
  bool setChecked(uint32_t id, bool checked);
  // Dragging nodes out: set, a node's drag carries its token and this text.
  std::function<QString(const Token&)> dragText;
  // The node shown as drop target (ttvNoNode: none); dropTargetRole is true
  // for its index.
  void setDropTarget(uint32_t id);
  uint32_t dropTarget() const { return dropTarget_; }

  // ---- inserting ----
  // Inserts the token's node. With a parent given (parentGiven), the node
  // goes under parentNode (ttvAtRoot: the top level) and parentNodeId is the
  // design field (-1: looked up from the parent token); otherwise the
  // parent is the parent token's node, made first (with its own ancestors)
  // when createAncestors is set. The new node's id, or ttvNoNode when
  // nothing was inserted.
  uint32_t insertNode(const Token& t, const Token& parentToken, bool parentGiven, uint32_t parentNode,
                      uint32_t parentNodeId, uint32_t position, bool createAncestors, bool placeholder);
  // Runs the fill request for the token's node unless it is filled; the
  // node is filled afterwards.
  void fillChildren(const Token& t);
  // Gives the node a placeholder and marks it unfilled unless it has two or
  // more children.
  void giveExpandButton(const Token& t);

  // ---- finding ----
  uint32_t findTokenNode(const Token& t);
  bool node(uint32_t id, treeNode* out) const;
  Token nodeToken(uint32_t id) const;
  uint32_t childCount(uint32_t id) const;  // of ttvNoNode: the top level
  std::vector<uint32_t> children(uint32_t id) const;
  // Puts the node's children (ttvNoNode: the top level) into the order
  // given, the same ids rearranged, as one layout change of the views
  // (quietly during a reset); another set of ids changes nothing.
  void reorderChildren(uint32_t id, const std::vector<uint32_t>& order);
  std::vector<uint32_t> nodeIds() const;  // every node, in id order
  uint64_t nodeCount() const { return nodes_.size(); }
  QModelIndex indexOfNode(uint32_t id) const;
  uint32_t nodeOfIndex(const QModelIndex& i) const;
  QString nodeText(uint32_t id) const;
  bool hasPlaceholder(uint32_t id) const;

  // ---- removing and changing ----
  // Every node goes (one reset); the id counter goes on.
  void clear();
  // The token's node and its subtree go; -1 when it has none.
  statusCode removeToken(const Token& t);
  // The filled node's children go and it is unfilled, without a placeholder.
  void resetChildren(const Token& t);
  // Removes the node (unless spared) and its descendants from the table.
  void forgetNodes(uint32_t id, bool spareNode);
  // Reloads the node's text from its own field and its image; stNotFound when
  // the token has no node.
  statusCode refreshNode(const Token& t);
  void setNodeText(const Token& t, const QString& text);
  // Moves the token's node under the target's (see the tree view); 0, -1
  // when the target has no node.
  statusCode moveNode(const Token& t, const Token& target, bool keep);

  // Adds every token under its own parent (tokenParent), making missing
  // ancestors: in list order each token after the one inserted before it
  // under the same parent, in reverse order each first, so both show the
  // list's order. A clear first makes the fill one reset; above 1,000
  // tokens a sorted tree is sorted once at the end, above 500 the table
  // grows once, above 2,000 the fill and the sort are timed in the log.
  // 0; -1 for no tokens.
  statusCode dspList(const Token* tokens, uint64_t n, bool clearFirst, bool placeholders, bool duplicates,
                     bool reverse);

  // ---- batches ----
  // Between these, inserted siblings reach the views as runs, and a batch
  // begun on an empty model as one reset.
  void beginBatch();
  void endBatch();

  // The text of a token's node: its field's text, at most 255 characters,
  // string 3 "n.a." when empty.
  QString tokenNodeText(const Token& t) const;

  // The image index of a token for the tree's icons (the frame's icon sets
  // fill the hook; until then folders, catalogs and files apart).
  static uint32_t (*tokenIconIndex)(const Token& t, bool open);
  // Turns an image index into the view's decoration (set by the widgets).
  static QVariant (*iconOf)(uint32_t imageIndex);

  // For tests: the node table refuses every node after the next n (-1: never).
  static void failNodesAfter(int64_t n);

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  // Other programs may copy or link a node's text, never move it.
  Qt::DropActions supportedDragActions() const override { return Qt::CopyAction | Qt::LinkAction; }

  static constexpr int tokenRole = Qt::UserRole + 1;
  static constexpr int dropTargetRole = Qt::UserRole + 2;

 private:
  struct entry {
    treeNode n;
    uint8_t placeholder;
    std::vector<uint32_t> kids;
    mutable QString text;
    mutable uint8_t textRead;
    mutable int rowHint;
  };
  const QString& textOf(const entry& e) const;
  entry* find(uint32_t id);
  const entry* find(uint32_t id) const;
  std::vector<uint32_t>& kidsOf(uint32_t id);
  int rowOf(uint32_t id) const;
  void place(uint32_t parent, uint32_t position, uint32_t id);
  void flushRun();
  void dropSubtree(uint32_t id, bool spareNode);
  void unlink(uint32_t id);
  void changed(uint32_t id);
  void placeholderChanged(uint32_t id);
  template <class F>
  void notified(F&& f);

  std::unordered_map<uint32_t, entry> nodes_;
  std::vector<uint32_t> top_;
  tokenKeyIndex index_;
  uint32_t nextId_ = 0;
  uint32_t textField_ = 1;
  uint32_t dropTarget_ = ttvNoNode;
  Token lastToken_{};
  uint32_t lastNode_ = ttvNoNode;
  // Batches: depth, whether it is one reset, and the run not yet announced
  // (its parent, first row, and node ids, kept out of the parent's children
  // until the run is announced).
  int batch_ = 0;
  bool resetting_ = false;
  static constexpr uint32_t noRun = 0xFFFFFFFEu;
  uint32_t runParent_ = noRun;
  int runRow_ = -1;
  std::vector<uint32_t> run_;
  // Depth of the model's own notices being sent, and the fills asked for
  // during one, which run once it is over.
  int notifying_ = 0;
  std::unordered_set<uint32_t> pendingFills_;
};

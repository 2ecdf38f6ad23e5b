/*
 * Runs the token trees: one table holds a record per view id, which ties a tokenTreeWidget to its
 * tokenNodeModel. ttvCreate connects the model's callbacks and the view's signals to lambdas that
 * carry the view id and look the record up when called, so a destroyed tree is simply not found.
 * What the user does goes to the owner as a viewNotice signal, whose answer is read back after the
 * emit; what the program changes comes in through appSignals and ttvOnAppEvent. An owner may
 * destroy the tree while handling a signal, which is why functions such as ttvSelectNotify and
 * ttvOnDrop look the record up again after emitting.
 */
#include "views/token/tokenTreeView.h"

#include <QApplication>
#include <QBrush>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeView>

#include "views/token/tokenTreeWidget.h"
#include <algorithm>
#include <memory>
#include <vector>

#include "core/appEvents.h"
#include "core/upcalls.h"
#include "database/dbCodes.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "database/tokenKinds.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "resources/menuTables.h"
#include "frame/imageListSet.h"
#include "frame/menuState/menuState.h"
#include "frame/menus/columnEditMenus.h"
#include "frame/tokenIcons.h"
#include "system/uiServices.h"
#include "uiservices/appEventRecords.h"
#include "uiservices/appSignals.h"
#include "uiservices/menus.h"
#include "uiservices/qtStrings.h"
#include "views/dragDrop/dragRun.h"
#include "views/token/models/tokenMime.h"
#include "views/token/models/tokenViewTexts.h"
#include "views/token/tokenListView.h"
#include "views/token/viewTable.h"
#include "views/window/windowManager.h"

namespace {

// Set on the tree's window in ttvCreate; ttvTreeOfWidget finds the tree by it.
constexpr const char* viewIdProperty = "ttvViewId";

// The tree table: live records in ascending view id.
using treeTable = viewTable<treeRecord, &treeRecord::viewId>;
// Made at the first call and shared by all trees.
treeTable& table() {
  static treeTable t(ttvFirstViewId);
  return t;
}

treeRecord* recordOf(uint32_t id) { return table().find(id); }
// Hands the record to the caller and takes it out of the table, so from then on recordOf gives
// null for this id and late callbacks do nothing.
std::unique_ptr<treeRecord> takeRecord(uint32_t id) { return table().take(id); }

// The trees' pictures: one image-list set for every tree (made once and kept
// for the program's life, never destroyed after the application), the fixed
// images and the type icons of the items' names.
dspImageListSet& treeImages() {
  static dspImageListSet* set = [] {
    auto* s = new dspImageListSet;
    dspLoadImageList(s);
    return s;
  }();
  return *set;
}
// A negative index means no icon and becomes iconNoImage, since the model works with unsigned
// indexes.
uint32_t treeIconIndex(const Token& t, bool open) {
  const int32_t i = dspTokenIconIndex(t, &treeImages(), false, open);
  return i < 0 ? uint32_t(iconNoImage) : uint32_t(i);
}
QVariant treeIcon(uint32_t imageIndex) {
  const QPixmap p = treeImages().picture(int32_t(imageIndex), 16);
  // Without a picture this is an empty QVariant, not a QVariant with an empty icon, so isValid
  // tells the two cases apart.
  return p.isNull() ? QVariant() : QVariant(QIcon(p));
}

// The tree's window, whose signals carry the notices to the owner.
tokenTreeWidget* widgetOf(const treeRecord& tree) { return static_cast<tokenTreeWidget*>(tree.window); }

// Fills in the selection part alone; callers add the view id and whatever else the signal needs.
// An empty token gives a count of 0 and no tokens in the list.
viewNotice noticeOf(const Token& t) {
  viewNotice n{};
  n.selection.first = t;
  n.selection.count = t.kind ? 1 : 0;
  if (t.kind) n.selection.tokens.push_back(t);
  n.selection.kinds = tlvKindBit(t);
  return n;
}

// A node's look: the drop target the owner accepted a drop on shown as
// selected, and the colour of the token's label as its background.
class nodeLookDelegate : public QStyledItemDelegate {
 public:
  // Holds the view id instead of the record: ttvDestroy may drop the record while a window with a
  // parent, and this delegate with it, lives on.
  nodeLookDelegate(uint32_t viewId, QObject* parent) : QStyledItemDelegate(parent), viewId_(viewId) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (index.data(tokenNodeModel::dropTargetRole).toBool()) {
      // The option is const, so the state is set on a copy. The node is merely drawn as selected;
      // the view's selection does not change.
      QStyleOptionViewItem o = option;
      o.state |= QStyle::State_Selected;
      QStyledItemDelegate::paint(p, o, index);
      return;
    }
    QStyledItemDelegate::paint(p, option, index);
  }

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    treeRecord* tree = ttvRecordOf(viewId_);
    if (!tree) return;
    // Passes dbNoValue32 as the default colour, so the same value coming back means that there is
    // no label to paint.
    const uint32_t colour = ttvLabelColor(*tree, tree->nodes->nodeOfIndex(index), dbNoValue32);
    if (colour == dbNoValue32) return;
    option->backgroundBrush = tlvLabelLook(colour, Qt::BackgroundRole).value<QBrush>();
    // White text on a dark label, but not on a selected or hot node.
    const QVariant text = tlvLabelLook(colour, Qt::ForegroundRole);
    if (text.isValid() && !(option->state & (QStyle::State_Selected | QStyle::State_MouseOver)))
      option->palette.setBrush(QPalette::Text, text.value<QBrush>());
  }

 private:
  uint32_t viewId_;
};

// Gives the empty token for a point outside the nodes.
Token tokenAt(treeRecord& tree, const QPoint& pos) {
  const QModelIndex i = tree.window->indexAt(pos);
  return i.isValid() ? tree.nodes->nodeToken(tree.nodes->nodeOfIndex(i)) : Token{};
}

// The right click: the menu for the node under the point (the root's on
// empty space), its command back to the owner.
void runContextMenu(uint32_t viewId, const QPoint& pos) {
  treeRecord* tree = recordOf(viewId);
  if (!tree) return;
  Token t = tokenAt(*tree, pos);
  if (!t.kind) t = ttvRootToken(viewId);
  const QPoint at = tree->window->viewport()->mapToGlobal(pos);
  // The menu runs its own event loop, in which the menu itself may be deleted. The QPointer then
  // turns null, and deleting null does nothing.
  QPointer<QMenu> menu = ttvContextMenu(*tree, t);
  if (!menu) return;
  const uint32_t command = uiPopupMenu(menu, at);
  delete menu.data();
  // The tree may have been destroyed while the menu was open. The token was copied before, so the
  // notice does not depend on the node still being there.
  tree = recordOf(viewId);
  if (!tree) return;
  viewNotice n = noticeOf(t);
  n.viewId = viewId;
  n.command = command;
  n.kind = tree->treeKind;
  emit widgetOf(*tree)->menuChosen(n);
}

// The tree menu's column of the kind table: the commands a kind greys or
// leaves out of the menu of its node.
struct treeMenuColumn {
  // Null for kinds without a row in the table below, so it is tested before it is called.
  void (*fit)(QMenu* m, const Token& t);
};
constexpr tokenKindColumns<treeMenuColumn> kTreeMenus{
    {{tokenKindCatFolder},
     {[](QMenu* m, const Token& t) {
       uiMenuGreyAll(m, {40015, 40035});
       // Folder id 0 is the library's root, which has two more commands greyed than other folders.
       if (t.id1 == 0) uiMenuGreyAll(m, {40007, 40010});
     }}},
    {{tokenKindCatalog}, {[](QMenu* m, const Token&) { uiMenuGreyAll(m, {40015, 40035}); }}},
    {{tokenKindItem}, {[](QMenu* m, const Token&) { uiMenuGreyAll(m, {40005, 40010, 40020, 40012, 40108, 39922, 40035}); }}},
    {{tokenKindAlbum, tokenKindSmartFolder},
     {[](QMenu* m, const Token&) {
       uiMenuRemoveAll(m, {40005, 40035});
       uiMenuGreyAll(m, {40010, 40020, 40012, 40108, 39922});
     }}},
};

// The tree's own menu, fitted to the token.
QMenu* ownMenu(const treeRecord& tree, const Token& t) {
  // The menu belongs to the caller. The steps add up: first what the kind greys or removes, then
  // what no tree offers, then what a read-only or invalid token may not do. A command greyed by
  // one step is not enabled again by a later one.
  QMenu* m = uiBuildPopup(menuItemContext);
  if (!m) return nullptr;
  if (tree.treeKind == ttvKindCatalogTree && tokenIsValidKind(t) && !tokenIsReadOnly(t)) {
    uiMenuInsertSubmenu(m, 40020, dspLabelMenu(false), qtResource(8299));
    // A negative label counts as none. Label 2 checks the entry dspCmdLabelNone + 2, and both 0
    // and -1 check dspCmdLabelNone itself.
    uiMenuCheck(m, dspCmdLabelNone + uint32_t(std::max(tokenGetLabel(t), 0)), true);
  }
  // Kinds without a row keep the menu as built up to here.
  if (const auto fit = kTreeMenus.of(t).fit) fit(m, t);
  uiMenuRemoveAll(m, {40041, 40048, 40040, 40051, 40098, 65115});
  uiMenuGreyAll(m, {40050});
  const bool valid = tokenIsValidKind(t);
  if (valid && tokenIsReadOnly(t)) {
    uiMenuGreyAll(m, {40010, 40005, 40007, 40020, 40108});
    if (t.kind != tokenKindCatalog) uiMenuGreyAll(m, {40012});
  }
  if (!valid) {
    uiMenuGreyAll(m, {40009, 40015, 40014, 39922, 40007, 40020, 40010, 40012, 40108, 40036});
    uiMenuRemoveAll(m, {40035});
  }
  return m;
}

}  // namespace

treeRecord* ttvRecordOf(uint32_t viewId) { return recordOf(viewId); }

// Climbs from the widget through its parents to the first one with the property, so it works for
// an editor or viewport inside a tree. Returns 0 for null or when no tree is above.
uint32_t ttvTreeOfWidget(const QWidget* w) {
  for (; w; w = w->parentWidget()) {
    const QVariant v = w->property(viewIdProperty);
    if (v.isValid()) return v.toUInt();
  }
  return 0;
}

// ---- the tree ----------------------------------------------------------------------------

int64_t ttvCreate(treeRecord* creator) {
  // Copies the caller's record and works on the copy. The caller's own record gets back just the
  // id, the window, the model and the colour scheme. Returns the view id, or -1 without a record.
  if (!creator) return -1;
  // These two callbacks are static members, shared by all models; setting them again for each tree
  // changes nothing.
  tokenNodeModel::iconOf = treeIcon;
  tokenNodeModel::tokenIconIndex = treeIconIndex;
  treeTable& t = table();
  // The id is taken before the window exists because the window and the lambdas below need it.
  const uint32_t viewId = t.takeId();
  creator->viewId = viewId;
  auto r = std::make_unique<treeRecord>();
  *r = *creator;
  // A scheme of 0 means that the caller chose none and gives the light one.
  r->colourScheme = r->colourScheme ? r->colourScheme : ttvSchemeLight;
  r->customDrawOn = 1;
  r->selection = tlvSelection{};

  auto* view = new tokenTreeWidget(viewId, r->parentWindow);
  view->setObjectName("hlvTokenTreeView");
  view->setProperty(viewIdProperty, viewId);
  view->setHeaderHidden(true);
  view->setUniformRowHeights(true);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  if (!r->rect.isNull()) view->setGeometry(r->rect);
  auto* nodes = new tokenNodeModel(view);
  nodes->setTextField(r->treeKind == ttvKindDuplicates ? 41 : 1);
  nodes->duplicatesAllowed = r->duplicatesAllowed;
  nodes->sorted = r->sorted;
  // The owner fills the answer while the signal is being emitted, so it must be connected
  // directly; a queued connection would answer too late. The model is the view's child, so the
  // captured view exists as long as the model may call this.
  nodes->fillRequest = [view, viewId](const Token& tok) {
    viewNotice n = noticeOf(tok);
    n.viewId = viewId;
    emit view->childrenWanted(n);
    return n.answer;
  };
  nodes->sortChildren = [viewId](uint32_t node, bool recursive) {
    // Goes through the pointer ttvSortChildren, so a replaced sort applies here.
    if (treeRecord* tree = recordOf(viewId)) ttvSortChildren(*tree, node, recursive);
  };
  // Has to come before the connection to selectionModel below, because setModel gives the view a
  // new selection model.
  view->setModel(nodes);
  view->followModel();
  r->window = view;
  r->nodes = nodes;
  // A change of the selection goes to the owner with the node's token.
  QObject::connect(view->selectionModel(), &QItemSelectionModel::currentChanged, view,
                   [viewId](const QModelIndex& current, const QModelIndex&) {
                     // Until the record enters the table near the end of ttvCreate this finds
                     // nothing, so changes made during the setup are not reported.
                     treeRecord* tree = recordOf(viewId);
                     if (!tree) return;
                     const Token tok = tree->nodes->nodeToken(tree->nodes->nodeOfIndex(current));
                     // Must run before the notice, which carries the record's selection and would
                     // otherwise tell the previous node.
                     ttvRefreshSelection(*tree);
                     // Qt does not say whether the user or the program moved
                     // the current node: the owner hears of both, and keeps
                     // its history by its own rule.
                     ttvSelectNotify(*tree, tok, true, false);
                   });
  // The catalog tree keeps its folders' expanded state in their folder-info
  // files, written when the user opens or closes a folder whose state then
  // differs from the stored one.
  if (r->treeKind == ttvKindCatalogTree) {
    const auto store = [viewId](const QModelIndex& index) {
      // Called for every opening and closing, by the user or the program; ttvStoreNodeExpansion
      // writes the file only when the state differs.
      if (treeRecord* tree = recordOf(viewId)) ttvStoreNodeExpansion(*tree, tree->nodes->nodeOfIndex(index));
    };
    QObject::connect(view, &QTreeView::expanded, view, store);
    QObject::connect(view, &QTreeView::collapsed, view, store);
  }
  // What the user does with the nodes: the context menu, opening, label
  // editing, dragging out and dropping.
  view->setExpandsOnDoubleClick(r->freeCollapse != 0);
  if (!r->noContextMenu) {
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(view, &QWidget::customContextMenuRequested, view,
                     [viewId](const QPoint& pos) { runContextMenu(viewId, pos); });
  }
  // A click on the node already selected shows it again: the owner hears
  // of the selection once more (its button and check box excepted).
  QObject::connect(view, &tokenTreeWidget::currentClicked, view, [viewId](const QPoint& at) {
    ttvHitInfo hit;
    treeRecord* tree = recordOf(viewId);
    if (!tree || ttvHitTest(viewId, at, &hit) == ttvNoNode || !hit.onItem || hit.onButton || hit.onCheckBox) return;
    const Token tok = tree->nodes->nodeToken(hit.node);
    // Passes true for history, where a change of the current node passes false, so the owner can
    // tell the two apart.
    if (tokenCompare(tok, tree->selection.first) == 0) ttvSelectNotify(*tree, tok, true, true);
  });
  QObject::connect(view, &QAbstractItemView::doubleClicked, view, [viewId](const QModelIndex& index) {
    treeRecord* tree = recordOf(viewId);
    if (!tree) return;
    const Token tok = tree->nodes->nodeToken(tree->nodes->nodeOfIndex(index));
    // A node with an invalid kind is not reported for opening.
    if (!tokenIsValidKind(tok)) return;
    viewNotice n = noticeOf(tok);
    n.viewId = viewId;
    n.kind = tree->treeKind;
    emit widgetOf(*tree)->openWanted(n);
  });
  if (!r->noLabelEditing) {
    view->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    // The model asks this for each token, so a read-only node stays closed to editing although the
    // view's triggers are on.
    nodes->canEdit = [](const Token& tok) { return tokenIsValidKind(tok) && !tokenIsReadOnly(tok); };
    nodes->editText = [](const Token& tok) {
      // The block is freed once its text is copied into the QString; the drag text below does the
      // same.
      strBlock text = tokenGetText(tok, 101, 255);
      const QString q = qtText(text);
      memFreeDA(&text);
      return q;
    };
    nodes->commitEdit = [viewId](const Token& tok, const QString& text) {
      treeRecord* tree = recordOf(viewId);
      // Only the answer 1 counts as accepted; a missing tree or a refused name makes the model
      // treat the edit as failed.
      return tree && ttvEndLabelEdit(*tree, tok, text) == 1;
    };
  }
  if (r->dragAllowed) {
    view->setDragEnabled(true);
    // DragOnly keeps the view from taking drops when the tree does not accept them.
    view->setDragDropMode(r->dropsAccepted ? QAbstractItemView::DragDrop : QAbstractItemView::DragOnly);
    nodes->dragText = [](const Token& tok) {
      strBlock text = tokenGetText(tok, tok.kind == tokenKindKeyword ? 6 : 1, 255);
      const QString q = qtText(text);
      memFreeDA(&text);
      return q;
    };
  }
  if (r->dropsAccepted) {
    dspRegisterDropTarget(view, nullptr, [viewId](QWidget*, uint32_t message, QPoint at, dropPayload* payload) {
      return ttvOnDrop(viewId, message, at, payload);
    });
  }
  view->setItemDelegate(new nodeLookDelegate(viewId, view));
  // Check boxes: a click marks the node's subtree, the parents follow and
  // the count is told.
  if (r->checkBoxes)
    nodes->checkClicked = [viewId](uint32_t node, bool checked) {
      treeRecord* tree = recordOf(viewId);
      if (!tree) return;
      // The model says which state is wanted, so 1 or 0 is passed and never the toggling value.
      // The count is told once, after subtree and parents are marked.
      ttvSetCheckSubtree(*tree, node, checked ? 1 : 0, true);
      ttvReportChecked(*tree);
    };
  // A collapse: without free collapse the top-level nodes open again at
  // once (before a repaint); a collapse that hides the current node makes
  // the collapsing node the current one, which tells the owner.
  QObject::connect(view, &QTreeView::collapsed, view, [viewId](const QModelIndex& index) {
    treeRecord* tree = recordOf(viewId);
    if (!tree) return;
    if (!tree->freeCollapse && !index.parent().isValid()) {
      // Returns at once: the node is open again, so nothing is hidden and the current node can
      // stay.
      tree->window->expand(index);
      return;
    }
    // Starts at the parent of the current node, so closing the current node itself changes
    // nothing. With a1 current inside A inside Top, closing Top passes A, matches Top and makes
    // Top current.
    for (QModelIndex up = tree->window->currentIndex().parent(); up.isValid(); up = up.parent())
      if (up == index) {
        tree->window->setCurrentIndex(index);
        // The change of the current node has told the owner, so neither the record nor the walk is
        // used after it.
        return;
      }
  });
  // A window that goes before ttvDestroy takes its record with it.
  QObject::connect(view, &QObject::destroyed, [viewId] { takeRecord(viewId); });
  creator->window = view;
  creator->nodes = nodes;
  creator->colourScheme = r->colourScheme;
  // The record must be in the table before the two calls that follow, since both find the tree by
  // its id. From here on the callbacks above take effect.
  t.add(std::move(r));
  ttvFollowAppEvents(viewId);
  ttvSetColorScheme(viewId, creator->colourScheme);
  return viewId;
}

statusCode ttvDestroy(uint32_t viewId) {
  // Taken out first, so any signal raised by the steps below finds no record and the destroyed
  // handler has nothing left to do. The local pointer keeps the record alive until the end.
  std::unique_ptr<treeRecord> r = takeRecord(viewId);
  if (!r) return stNotFound;
  // Both callbacks go before the model is cleared, so clearing can neither ask the owner for
  // children nor start a sort.
  r->nodes->fillRequest = nullptr;
  r->nodes->sortChildren = nullptr;
  r->nodes->clear();
  // A window with a parent may live on, so its selection model is cut off from it.
  QObject::disconnect(r->window->selectionModel(), nullptr, r->window, nullptr);
  // The window goes with its parent; one without a parent goes now.
  if (!r->window->parentWidget()) delete r->window;
  return stOk;
}

statusCode ttvMove(uint32_t viewId, const QRect& rect, uint32_t) {
  treeRecord* r = recordOf(viewId);
  if (!r) return stNotFound;
  r->window->setGeometry(rect);
  // setGeometry takes the parent's coordinates, but the record keeps the rectangle in screen
  // coordinates.
  r->rect = QRect(r->window->mapToGlobal(QPoint(0, 0)), r->window->size());
  return stOk;
}

statusCode ttvShow(uint32_t viewId, bool show) {
  treeRecord* r = recordOf(viewId);
  if (!r) return stNotFound;
  r->rect = QRect(r->window->mapToGlobal(QPoint(0, 0)), r->window->size());
  r->window->setVisible(show);
  r->window->update();
  return stOk;
}

uint32_t ttvSetColorScheme(uint32_t viewId, uint32_t scheme) {
  treeRecord* r = recordOf(viewId);
  // An unknown view or scheme changes nothing and returns 0; otherwise the scheme itself comes
  // back.
  if (!r || (scheme != ttvSchemeLight && scheme != ttvSchemeDark)) return 0;
  QPalette p = r->window->palette();
  const bool dark = scheme == ttvSchemeDark;
  p.setColor(QPalette::Base, dark ? QColor(0x37, 0x37, 0x37) : QColor(Qt::white));
  p.setColor(QPalette::Text, dark ? QColor(0xDE, 0xDE, 0xDE) : QColor(Qt::black));
  r->window->setPalette(p);
  return scheme;
}

// ---- inserting and filling ----------------------------------------------------------------

statusCode ttvDspList(uint32_t viewId, const DA* tokens, bool clearFirst, bool placeholders, bool duplicates,
                      bool reverse) {
  treeRecord* r = recordOf(viewId);
  if (!r) return stNotFound;
  uint64_t n = 0;
  const Token* list = viewTokensOf(tokens, &n);
  // Clears before the list is looked at: with clearFirst and no usable list the tree ends up empty
  // and the result is stFail.
  if (clearFirst) r->nodes->clear();
  if (!list) return stFail;
  // Copied from the record at each call, so a change of the record's sorted flag takes effect with
  // the next list.
  r->nodes->sorted = r->sorted;
  const statusCode st = r->nodes->dspList(list, n, false, placeholders, duplicates, reverse);
  return st;
}

uint32_t ttvInsertNode(treeRecord& tree, const Token& t, const Token& parent, uint32_t parentItem,
                       uint32_t parentNodeId, uint32_t position, bool createAncestors, bool placeholder,
                       bool select) {
  // A parentItem other than ttvNoNode says that the parent is given as a node; otherwise the model
  // goes by the parent token. Returns ttvNoNode when nothing was inserted, and then selects
  // nothing.
  const bool given = parentItem != ttvNoNode;
  const uint32_t id =
      tree.nodes->insertNode(t, parent, given, parentItem, parentNodeId, position, createAncestors, placeholder);
  if (id != ttvNoNode && select) tree.window->setCurrentIndex(tree.nodes->indexOfNode(id));
  return id;
}

statusCode ttvAddToken(uint32_t viewId, const Token& t, const Token& parent, bool createAncestors,
                       bool fillChildren, bool select, bool placeholder) {
  treeRecord* r = recordOf(viewId);
  if (!r) return stNotFound;
  // There is no return between this and the call that switches the wait cursor off, so the two
  // always pair up.
  uiUp().waitCursor(true);
  const uint32_t id = ttvInsertNode(*r, t, parent, ttvNoNode, ttvNoNode, ttvAtNone, createAncestors, placeholder,
                                    select);
  // Children are filled after the node exists; whether any came does not affect the result, which
  // tells of the insertion alone.
  if (id != ttvNoNode && fillChildren) ttvFillChildren(*r, t);
  uiUp().waitCursor(false);
  return id != ttvNoNode ? stOk : stFail;
}

statusCode ttvFillChildren(treeRecord& tree, const Token& t) {
  tree.nodes->fillChildren(t);
  return stOk;
}

// ---- finding ---------------------------------------------------------------------------

uint32_t ttvFindTokenNode(treeRecord& tree, const Token& t) { return tree.nodes->findTokenNode(t); }

uint32_t ttvNodeData(treeRecord& tree, uint32_t item, const Token& t) {
  // A given item is merely checked to exist; the token is looked up only when no item is given.
  if (item == ttvNoNode) return tree.nodes->findTokenNode(t);
  treeNode n{};
  return tree.nodes->node(item, &n) ? item : ttvNoNode;
}

Token ttvNodeToken(treeRecord& tree, uint32_t nodeId) { return tree.nodes->nodeToken(nodeId); }

Token ttvItemToken(treeRecord& tree, uint32_t item) { return tree.nodes->nodeToken(item); }

// A copy, so it does not follow later changes of the node. Without a node it is all zeros, which
// lets callers read filled or checked without a test.
treeNode ttvNodeCopy(treeRecord& tree, const Token& t) {
  treeNode n{};
  if (!tree.nodes->node(tree.nodes->findTokenNode(t), &n)) n = treeNode{};
  return n;
}

Token ttvRootToken(uint32_t viewId) {
  treeRecord* r = recordOf(viewId);
  if (!r) return Token{};
  // The root is the first top-level node; an empty tree gives the empty token.
  const std::vector<uint32_t> top = r->nodes->children(ttvNoNode);
  return top.empty() ? Token{} : r->nodes->nodeToken(top.front());
}

// ---- removing, refreshing, moving -----------------------------------------------------------

statusCode ttvClear(uint32_t viewId) {
  treeRecord* r = recordOf(viewId);
  if (!r) return stNotFound;
  r->nodes->clear();
  return stOk;
}

statusCode ttvRemoveToken(uint32_t viewId, const Token& t) {
  treeRecord* r = recordOf(viewId);
  // Unlike ttvClear, an unknown view gives stFail here, not stNotFound.
  return r ? r->nodes->removeToken(t) : statusCode{stFail};
}

statusCode ttvResetChildren(uint32_t viewId, const Token& t) {
  treeRecord* r = recordOf(viewId);
  if (!r) return stFail;
  r->nodes->resetChildren(t);
  return stOk;
}

statusCode ttvForgetNodes(treeRecord& tree, uint32_t nodeId, const Token& t, bool spareNode) {
  // A given node id wins over the token. With neither a node id nor a valid token nothing is
  // forgotten, and the result is still stOk.
  const uint32_t id = nodeId != ttvNoNode ? nodeId : tokenIsValidKind(t) ? tree.nodes->findTokenNode(t) : ttvNoNode;
  if (id != ttvNoNode) tree.nodes->forgetNodes(id, spareNode);
  return stOk;
}

statusCode ttvRefreshNode(uint32_t viewId, const Token& t) {
  treeRecord* r = recordOf(viewId);
  return r ? r->nodes->refreshNode(t) : statusCode{stFail};
}

statusCode ttvRefreshToken(uint32_t viewId, const Token& t) {
  treeRecord* r = recordOf(viewId);
  if (!r) return stFail;
  treeNode n = ttvNodeCopy(*r, t);
  // A node never filled is not filled here either; it gets its refresh alone. For a filled one the
  // old children go before new ones are asked for.
  if (n.filled && r->nodes->findTokenNode(t) != ttvNoNode) {
    r->nodes->resetChildren(t);
    r->nodes->fillChildren(t);
  }
  return r->nodes->refreshNode(t);
}

statusCode ttvSetNodeText(uint32_t viewId, const Token& t, const strBlock& text) {
  treeRecord* r = recordOf(viewId);
  if (!r) return stNotFound;
  r->nodes->setNodeText(t, qtText(text));
  return stOk;
}

statusCode ttvGiveExpandButtons(uint32_t viewId, const Token& t, const DA* tokens) {
  treeRecord* r = recordOf(viewId);
  if (!r) return stNotFound;
  // A list takes the place of the single token, which is then ignored; a list that cannot be read
  // gives stFail. Without a list, a token of invalid kind is passed over and the result is stOk.
  if (tokens) {
    uint64_t n = 0;
    const Token* list = viewTokensOf(tokens, &n);
    if (!list) return stFail;
    for (uint64_t i = 0; i < n; ++i) r->nodes->giveExpandButton(list[i]);
  } else if (tokenIsValidKind(t)) {
    r->nodes->giveExpandButton(t);
  }
  return stOk;
}

statusCode ttvMoveNode(treeRecord& tree, const Token& t, const Token& newParent, bool keep) {
  return tree.nodes->moveNode(t, newParent, keep);
}

uint8_t ttvTokensMoved(uint32_t viewId, const ttvMoveRecord& move) {
  treeRecord* r = recordOf(viewId);
  if (!r || !tokenIsValidKind(move.target)) return 0;
  // The moved token and the further ones go to the same target, and invalid ones are skipped. The
  // result is 1 whenever view and target are valid, whatever the single moves return.
  if (tokenIsValidKind(move.moved)) ttvMoveNode(*r, move.moved, move.target, move.keep);
  uint64_t n = 0;
  const Token* list = viewTokensOf(move.further, &n);
  for (uint64_t i = 0; i < n; ++i)
    if (tokenIsValidKind(list[i])) ttvMoveNode(*r, list[i], move.target, move.keep);
  return 1;
}

// ---- what the user does with a node ------------------------------------------------------

QMenu* ttvContextMenu(treeRecord& tree, const Token& t) {
  viewNotice n = noticeOf(t);
  n.viewId = tree.viewId;
  n.kind = tree.treeKind;
  n.token = ttvRootToken(tree.viewId);
  emit widgetOf(tree)->menuWanted(n);
  // An answer of 1 means that the owner supplies the menu, and it may be null: runContextMenu then
  // shows none. With any other answer the tree builds its own. Either way the caller deletes the
  // menu.
  return n.answer == 1 ? n.menu : ownMenu(tree, t);
}

statusCode ttvEditLabel(uint32_t viewId, const Token& t) {
  treeRecord* r = recordOf(viewId);
  // An unknown view, a tree without label editing and a token without a node all end as ttvNoNode,
  // so r is known to be valid wherever the next test reads it.
  const uint32_t node = r && !r->noLabelEditing ? r->nodes->findTokenNode(t) : ttvNoNode;
  if (node == ttvNoNode || !r->nodes->canEdit || !r->nodes->canEdit(t)) return stFail;
  const QModelIndex index = r->nodes->indexOfNode(node);
  r->window->setCurrentIndex(index);
  r->window->scrollTo(index);
  // Just opens the editor and returns; the typed text arrives later through the model's commitEdit
  // callback.
  r->window->edit(index);
  return stOk;
}

uint8_t ttvEndLabelEdit(treeRecord& tree, const Token& t, const QString& text) {
  // Returns 1 when the edit is accepted and 0 when it is refused; an empty text is refused.
  if (tree.noLabelEditing || text.isEmpty()) return 0;
  strBlock before = tokenGetText(t, 101, 0);
  const bool same = qtText(before) == text;
  memFreeDA(&before);
  // An unchanged text is accepted without writing it or announcing a change; the node is refreshed
  // all the same.
  if (!same) {
    strBlock name = strFromQt(text);
    const statusCode st = tokenSetText(t, 1, name);
    memFreeDA(&name);
    // A name the database refuses leaves the node as it was and posts no event.
    if (st != stOk) return 0;
    Token changed = t;
    shellUp().postMessage(appEventObjectChanged, &changed, 1);
  }
  tree.nodes->refreshNode(t);
  return 1;
}

uint8_t ttvOnDrop(uint32_t viewId, uint32_t message, const QPoint& point, dropPayload* payload) {
  treeRecord* tree = recordOf(viewId);
  if (!tree) return 0;
  // The node under the point; without one, the root when the tree takes
  // drops on empty space.
  auto target = [&]() -> Token {
    const QModelIndex i = tree->window->indexAt(point);
    if (i.isValid()) return tree->nodes->nodeToken(tree->nodes->nodeOfIndex(i));
    return tree->dropOnEmptySpace ? ttvDropOnEmptySpaceToken(viewId) : Token{};
  };
  switch (message) {
    case dtHoverTest:
    case dtHoverExpand: {
      viewNotice n{};
      n.viewId = viewId;
      // Put in the notice before the signal and read from there afterwards, so a target replaced
      // by the owner is the one filled, opened or marked.
      n.dropTarget = target();
      emit widgetOf(*tree)->dropTested(n);
      const uint8_t answer = n.answer;
      // The owner may have destroyed the tree while testing the drop, and everything below uses
      // the record again.
      if (!(tree = recordOf(viewId))) return 0;
      if (message == dtHoverExpand) {
        if (answer && tokenIsValidKind(n.dropTarget)) {
          // Filled before it is opened, so that the children are there when the branch unfolds.
          // Any answer but 0 opens the node, whereas the mark below needs exactly 1.
          ttvFillChildren(*tree, n.dropTarget);
          const uint32_t node = tree->nodes->findTokenNode(n.dropTarget);
          if (node != ttvNoNode) tree->window->expand(tree->nodes->indexOfNode(node));
        }
        return 0;
      }
      if (payload) payload->copyFlag = n.copyFlag;
      // Any other answer takes the mark off again, so moving from a node that accepts to one that
      // refuses leaves none.
      tree->nodes->setDropTarget(answer == 1 ? tree->nodes->findTokenNode(n.dropTarget) : ttvNoNode);
      return answer;
    }
    case dtLeave:
      tree->nodes->setDropTarget(ttvNoNode);
      return 0;
    case dtDrop: {
      // The mark goes before the owner hears of the drop, because the record is not used again
      // after that signal.
      tree->nodes->setDropTarget(ttvNoNode);
      viewNotice n{};
      n.viewId = viewId;
      // The paths stay the drop target's: it frees them after the call.
      if (!payload || !dspDropNotice(*payload, n)) return 0;
      n.dropTarget = target();
      n.copyFlag = payload->copyFlag;
      emit widgetOf(*tree)->dropped(n);
      return n.answer;
    }
    default:
      return 0;
  }
}

QMimeData* ttvDragData(uint32_t viewId) {
  treeRecord* tree = recordOf(viewId);
  if (!tree || !tree->dragAllowed) return nullptr;
  const QModelIndex current = tree->window->currentIndex();
  // Without a current node there is nothing to drag and the data stays null.
  QMimeData* data = current.isValid() ? tree->nodes->mimeData({current}) : nullptr;
  dspSetDragEffects(data, Qt::MoveAction);
  return data;
}

Qt::DropAction ttvDnD(uint32_t viewId) {
  QMimeData* data = ttvDragData(viewId);
  treeRecord* tree = data ? recordOf(viewId) : nullptr;
  // Without data no drag is started, and the result is the same as for a drag that did nothing.
  return tree ? dspRunDrag(tree->window, data) : Qt::IgnoreAction;
}

// ---- the selection record and its report ----------------------------------------------------

void ttvRefreshSelection(treeRecord& tree) {
  // Rebuilt from the view's current node at each call, so nothing of the previous selection
  // remains. With no current node the flags keep their defaults.
  const Token t = tree.nodes->nodeToken(tree.nodes->nodeOfIndex(tree.window->currentIndex()));
  tlvSelection s = noticeOf(t).selection;
  if (t.kind) {
    s.fileCheck = tokenTestFlag(t, catOptFileCheck) ? 1 : 0;
    const bool readOnly = tokenIsReadOnly(t);
    s.readOnly = readOnly ? 1 : 0;
    s.writable = readOnly ? 0 : 1;
  }
  tree.selection = std::move(s);
}

statusCode ttvSelectNotify(treeRecord& tree, const Token& t, bool tellOwner, bool history) {
  // Copied first, since the reference to the tree may no longer be valid once the owner has
  // handled the signal.
  const uint32_t viewId = tree.viewId;
  if (tellOwner) {
    viewNotice n{};
    n.viewId = viewId;
    n.selection = tree.selection;
    n.kind = tree.treeKind;
    n.historyFlag = history ? 1 : 0;
    emit widgetOf(tree)->selectionNotice(n);
  }
  // The announcement goes out only if the tree outlived the notice and its record asks for it.
  const treeRecord* live = recordOf(viewId);
  if (!live || !live->announceSelection) return stOk;
  wmSelChangeRecord announced;
  announced.first = t;
  announced.count = 1;
  // The mask is built for kinds 1 to 9 alone; kind 0, the empty token, and kinds from 10 on give
  // 0.
  announced.kinds = t.kind >= 1 && t.kind <= 9 ? int16_t(dspTokenKindMask(t)) : int16_t{0};
  announced.viewId = viewId;
  shellUp().postMessage(appEventSelectionChanged, nullptr, int64_t(reinterpret_cast<uintptr_t>(&announced)));
  return stOk;
}

uint32_t ttvHitTest(uint32_t viewId, const QPoint& point, ttvHitInfo* out) {
  // An unknown view or a point outside the nodes leaves this at its defaults, which are still
  // copied to out.
  ttvHitInfo hit;
  treeRecord* tree = recordOf(viewId);
  const QModelIndex index = tree ? tree->window->indexAt(point) : QModelIndex();
  if (index.isValid()) {
    QTreeView* view = tree->window;
    hit.node = tree->nodes->nodeOfIndex(index);
    // Covers the item without its indentation. With its left edge at 40 and an indentation of 20,
    // a point at x 20 to 39 is on the button if the node has children; x 40 no longer is.
    const QRect item = view->visualRect(index);
    // The expand button stands in the indentation just left of the item.
    hit.onButton = point.x() < item.left() && point.x() >= item.left() - view->indentation() &&
                   tree->nodes->hasChildren(index);
    QStyleOptionViewItem o;
    o.initFrom(view);
    o.rect = item;
    o.features = QStyleOptionViewItem::HasDisplay;
    // The features are set before the style is asked for rectangles, because it places the parts
    // side by side: without the check box feature the icon's rectangle would start where the box
    // stands.
    if (index.data(Qt::CheckStateRole).isValid()) o.features |= QStyleOptionViewItem::HasCheckIndicator;
    if (index.data(Qt::DecorationRole).isValid()) {
      o.features |= QStyleOptionViewItem::HasDecoration;
      // Stands in when the view has no icon size of its own set.
      const int side = view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
      o.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(side, side);
    }
    QStyle* style = view->style();
    if (o.features & QStyleOptionViewItem::HasCheckIndicator)
      hit.onCheckBox = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &o, view).contains(point);
    if (o.features & QStyleOptionViewItem::HasDecoration)
      hit.onIcon = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &o, view).contains(point);
    hit.onItem = item.contains(point);
  }
  if (out) *out = hit;
  return hit.node;
}

// ---- the least selection ------------------------------------------------------------------

Token ttvGetSelection(uint32_t viewId) {
  treeRecord* r = recordOf(viewId);
  if (!r) return Token{};
  // Reads the view's current node directly, not the selection kept in the record.
  return r->nodes->nodeToken(r->nodes->nodeOfIndex(r->window->currentIndex()));
}

Token ttvDropOnEmptySpaceToken(uint32_t viewId) { return ttvRootToken(viewId); }

// ---- the window table's operations -----------------------------------------------------

namespace {
// A gone object's node goes; when it was selected, its parent is selected
// first (and the owner told).
statusCode removeSelectingParent(uint32_t viewId, const Token& t) {
  treeRecord* r = recordOf(viewId);
  if (!r) return stFail;
  const uint32_t node = r->nodes->findTokenNode(t);
  const QModelIndex current = r->window->currentIndex();
  // Done before the removal; otherwise the view would pick a new current node by itself as the row
  // goes. It applies only if the node itself is current, and a top-level node has no parent to
  // turn to.
  if (node != ttvNoNode && current.isValid() && r->nodes->nodeOfIndex(current) == node && current.parent().isValid())
    r->window->setCurrentIndex(current.parent());
  // Selecting the parent told the owner, who may have destroyed the tree.
  return recordOf(viewId) ? ttvRemoveToken(viewId, t) : statusCode{stFail};
}
}  // namespace

statusCode tokenTreeWidget::closeView() { return ttvDestroy(viewId_); }
statusCode tokenTreeWidget::showView(bool shown) { return ttvShow(viewId_, shown); }
statusCode tokenTreeWidget::moveView(const QRect& rect) { return ttvMove(viewId_, rect, 0); }
Token tokenTreeWidget::selectedToken() { return ttvGetSelection(viewId_); }
statusCode tokenTreeWidget::selectionOf(tlvSelection* out) {
  if (!recordOf(viewId_)) return stNotFound;
  // Made from the token alone, so it lacks the file and read-only flags that ttvRefreshSelection
  // adds to the record's selection. A null out just asks whether the view exists.
  if (out) *out = noticeOf(ttvGetSelection(viewId_)).selection;
  return stOk;
}
// A node under the parent's node; nothing when the parent has no node (it
// is filled with its children when it is first expanded).
statusCode tokenTreeWidget::addToken(const Token& parent, const Token& t, bool select) {
  treeRecord* r = recordOf(viewId_);
  if (!r) return stFail;
  if (r->nodes->findTokenNode(parent) == ttvNoNode) return stFail;
  // A token already shown is not added twice; it is selected if wanted.
  if (r->nodes->findTokenNode(t) != ttvNoNode) return select ? ttvSelectNode(viewId_, t) : stOk;
  // A parent never filled gets its children, the new one among them, at
  // its first expansion, or now when the new one is to be selected; a
  // parent given only the new child would show it alone.
  if (!ttvNodeCopy(*r, parent).filled) {
    if (!select) return stOk;
    ttvFillChildren(*r, parent);
    if (!(r = recordOf(viewId_))) return stFail;
    // Filling usually brings the new token along with its siblings; if it did not, the node is
    // added by hand below.
    if (r->nodes->findTokenNode(t) != ttvNoNode) return ttvSelectNode(viewId_, t);
  }
  return ttvAddToken(viewId_, t, parent, false, false, select, true);
}
statusCode tokenTreeWidget::selectToken(const Token& t) { return ttvSelectNode(viewId_, t); }
statusCode tokenTreeWidget::removeToken(const Token& t) { return removeSelectingParent(viewId_, t); }
statusCode tokenTreeWidget::rememberExpanded() { return ttvStoreExpansion(viewId_); }
statusCode tokenTreeWidget::dropChildren(const Token& t) {
  treeRecord* r = recordOf(viewId_);
  if (!r || r->nodes->findTokenNode(t) == ttvNoNode) return stFail;
  // The children go first and the button is given after, so the node can still be opened and
  // filled afresh.
  r->nodes->resetChildren(t);
  r->nodes->giveExpandButton(t);
  return stOk;
}

statusCode ttvSelectNode(uint32_t viewId, const Token& t) {
  treeRecord* r = recordOf(viewId);
  const uint32_t node = r ? r->nodes->findTokenNode(t) : ttvNoNode;
  // An unknown view and a token without a node both give stFail; ttvSelectToken tells them apart.
  if (node == ttvNoNode) return stFail;
  const QModelIndex index = r->nodes->indexOfNode(node);
  r->window->setCurrentIndex(index);
  r->window->scrollTo(index);
  return stOk;
}

bool ttvIsSelected(uint32_t viewId, const Token& t) {
  treeRecord* r = recordOf(viewId);
  const uint32_t node = r ? r->nodes->findTokenNode(t) : ttvNoNode;
  // True for the current node alone; the tree allows a single selection.
  return node != ttvNoNode && r->nodes->nodeOfIndex(r->window->currentIndex()) == node;
}

statusCode ttvSelectToken(uint32_t viewId, const Token& t, bool expand, bool editLabel) {
  // Here stNotFound says that the token has no node, while a missing view gives stFail.
  if (ttvSelectNode(viewId, t) != stOk) return recordOf(viewId) ? statusCode{stNotFound} : statusCode{stFail};
  treeRecord* r = recordOf(viewId);
  // Selecting told the owner, so the tree may be gone by now.
  if (!r) return stFail;
  if (expand) r->window->expand(r->window->currentIndex());
  if (editLabel) ttvEditLabel(viewId, t);
  return stOk;
}

statusCode ttvRevealToken(uint32_t viewId, const Token& t, bool asCurrent) {
  treeRecord* r = recordOf(viewId);
  const uint32_t node = r ? r->nodes->findTokenNode(t) : ttvNoNode;
  // Nothing to reveal counts as success, as it does for an unknown view.
  if (node == ttvNoNode) return stOk;
  const QModelIndex index = r->nodes->indexOfNode(node);
  if (asCurrent) {
    r->window->setCurrentIndex(index);
    r->window->scrollTo(index);
  } else {
    // Opens the ancestors from the nearest one up, without touching the current node, and then
    // scrolls the node to the top.
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) r->window->expand(up);
    r->window->scrollTo(index, QAbstractItemView::PositionAtTop);
  }
  // The index is made anew from the node id, because opening ancestors may have added rows. The
  // node itself is opened in both cases.
  if ((r = recordOf(viewId))) r->window->expand(r->nodes->indexOfNode(node));
  return stOk;
}

statusCode ttvSelectNeighbour(uint32_t viewId, const Token& t, uint32_t which) {
  treeRecord* r = recordOf(viewId);
  if (!r) return stFail;
  // An invalid token stands for the current node.
  const uint32_t node = r->nodes->findTokenNode(tokenIsValidKind(t) ? t : ttvGetSelection(viewId));
  if (node == ttvNoNode) return stFail;
  treeNode n{};
  r->nodes->node(node, &n);
  const std::vector<uint32_t> siblings = r->nodes->children(n.parent);
  const auto at = std::find(siblings.begin(), siblings.end(), node);
  // The ends are tested before stepping: the first sibling has no previous one and the last no
  // next one.
  const uint32_t previous = at != siblings.end() && at != siblings.begin() ? *(at - 1) : ttvNoNode;
  const uint32_t next = at != siblings.end() && at + 1 != siblings.end() ? *(at + 1) : ttvNoNode;
  uint32_t target = ttvNoNode;
  switch (which) {
    case ttvGoParent:
      target = n.parent;
      break;
    case ttvGoFirstChild: {
      const std::vector<uint32_t> kids = r->nodes->children(node);
      target = kids.empty() ? ttvNoNode : kids.front();
      break;
    }
    case ttvGoPrevious:
      // The first sibling goes to its parent instead.
      target = previous != ttvNoNode ? previous : n.parent;
      break;
    case ttvGoNext:
      // Among a1, a2 and a3, next from a2 is a3, and from a3 it falls back to a2; an only child
      // goes to its parent.
      target = next != ttvNoNode ? next : previous != ttvNoNode ? previous : n.parent;
      break;
    default:
      return stFail;
  }
  // A top-level node without siblings ends with ttvNoNode, hence an empty token and stFail: there
  // is nowhere to go.
  const Token to = target == ttvNoNode ? Token{} : r->nodes->nodeToken(target);
  if (!tokenIsValidKind(to)) return stFail;
  return ttvSelectToken(viewId, to, false, false) == stOk ? statusCode{stOk} : statusCode{stFail};
}


// Gives defaultColour when the option is off, the token is invalid or it has no label colour, so a
// caller can pass a value that means none.
uint32_t ttvLabelColor(treeRecord& tree, uint32_t nodeId, uint32_t defaultColour) {
  // The option's byte, exactly 1.
  if (optGetBool(prfUseColoredLabels) != 1) return defaultColour;
  const Token t = tree.nodes->nodeToken(nodeId);
  if (!tokenIsValidKind(t)) return defaultColour;
  const uint32_t colour = tokenLabelColor(t);
  return colour == dbNoValue32 ? defaultColour : colour;
}

// ---- what the program's changes do to the nodes ------------------------------------------

statusCode ttvOnAppEvent(uint32_t viewId, uint32_t event, const Token& t) {
  treeRecord* r = recordOf(viewId);
  if (!r) return stOk;
  switch (event) {
    case appEventObjectAdded: {
      // Shown only where its parent is shown and filled.
      const Token parent = tokenParent(t);
      if (r->nodes->findTokenNode(parent) == ttvNoNode || r->nodes->findTokenNode(t) != ttvNoNode) break;
      // A parent not yet filled gets the new object with its other children when it is first
      // opened; adding it now would show it alone.
      if (!ttvNodeCopy(*r, parent).filled) break;
      ttvAddToken(viewId, t, parent, false, false, false, true);
      break;
    }
    case appEventObjectRemoved:
      // If the removed object's node is the current one, its parent is selected first.
      removeSelectingParent(viewId, t);
      break;
    case appEventObjectChanged:
      ttvRefreshNode(viewId, t);
      break;
    case appEventLabelsChanged:
      // Repainting is enough, because the delegate reads the label colour each time it draws a
      // node.
      r->window->viewport()->update();
      break;
    default:
      break;
  }
  return stOk;
}

void ttvFollowAppEvents(uint32_t viewId) {
  treeRecord* r = recordOf(viewId);
  if (!r) return;
  appSignals& hub = appSignals::hub();
  // Serves as the context of the connections, so Qt drops them when the window is deleted. If the
  // window outlives ttvDestroy under its parent, the calls still come but ttvOnAppEvent finds no
  // record.
  QObject* w = r->window;
  QObject::connect(&hub, &appSignals::objectAdded, w,
                   [viewId](const Token& t) { ttvOnAppEvent(viewId, appEventObjectAdded, t); });
  QObject::connect(&hub, &appSignals::objectRemoved, w, [viewId](const Token* t) {
    // This signal passes a pointer, and null is ignored.
    if (t) ttvOnAppEvent(viewId, appEventObjectRemoved, *t);
  });
  QObject::connect(&hub, &appSignals::objectChanged, w,
                   [viewId](const Token& t) { ttvOnAppEvent(viewId, appEventObjectChanged, t); });
  QObject::connect(&hub, &appSignals::labelsChanged, w,
                   [viewId] { ttvOnAppEvent(viewId, appEventLabelsChanged, Token{}); });
}

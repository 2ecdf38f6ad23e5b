// The token tree view: tokens as the nodes of a tree, for the catalog tree,
// the collections tree, the duplicates tree, the tree explorer windows, the
// keyword, people and presets trees and the catalog-selection trees. A
// creator fills a tree record, ttvCreate hands back the view id (from
// 22031970, taken also when the window cannot be made, never given again),
// and every later call names the tree by that id.
//
// A tree fills itself lazily: a node of a kind that may have children shows
// an expand button until it is first expanded, when the tree asks its owner
// for the children (childrenWanted); the owner adds them with ttvDspList or
// ttvAddToken during that call. The node table is the tree's model
// (tokenNodeModel); a node's item is its node id. Node texts are field 1
// (field 41 in trees of kind 48661), at most 255 characters, "n.a." when
// empty.
//
// Everything here runs on the user-interface thread. The tree's window
// (tokenTreeWidget) is the view the window table's record of a tree points
// at.
#pragma once
#include <QRect>
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"
#include "views/tlvSelection.h"
#include "views/token/models/tokenNodeModel.h"
#include "views/dragDrop/dropTarget.h"
#include "views/viewNotice.h"

class QMenu;
class QMimeData;
class QTreeView;
class QWidget;

constexpr uint32_t ttvFirstViewId = 22031970;

// Tree kinds, chosen by the creator (0 for the other trees).
enum : uint32_t {
  ttvKindCatalogTree = 48658,
  ttvKindCollections = 48659,
  ttvKindSelection = 48660,   // catalogs and folders of the preferences
  ttvKindDuplicates = 48661,  // and the tree explorer windows: texts of field 41
};

// Colour schemes.
enum : uint32_t { ttvSchemeLight = 6547, ttvSchemeDark = 6548 };

// The tree record: the creator zero-fills it and sets the fields marked so;
// the tree keeps the others.
struct treeRecord {
  uint32_t viewId;            // written by ttvCreate
  uint32_t treeKind;          // creator
  QTreeView* window;          // the tree's window
  QWidget* parentWindow;      // creator
  uint8_t sorted;             // creator: children in sorted order
  uint8_t kindFirst;          // creator: the order puts the kind before the name
  uint8_t announceSelection;  // creator: every selection change also as app event 32794
  uint8_t duplicatesAllowed;  // creator: a token may have several nodes
  uint8_t freeCollapse;       // creator
  uint8_t explorerLook;       // creator; no such look here
  uint8_t checkBoxes;         // creator: every node has a check box
  uint8_t reportChecked;      // creator: the user's check marks tell the count (checkedCount)
  uint8_t anyChildMode;       // creator: a parent is checked with any child, else with all of them
  uint32_t countedKind;       // creator: the kind whose checked nodes are counted; 0 every kind
  uint8_t noContextMenu;      // creator
  uint8_t noLabelEditing;     // creator
  uint8_t customDrawOn;       // 1 from creation on
  uint32_t colourScheme;      // creator: 6547 light, 6548 dark; 0 becomes 6547
  tokenNodeModel* nodes;      // the node table
  tlvSelection selection;     // the selection record
  QRect rect;                 // creator: the place in the parent; afterwards the screen rectangle
  uint8_t dragAllowed;        // creator
  uint8_t dropsAccepted;      // creator
  uint8_t dropOnEmptySpace;   // creator: a drop where no node is hit goes to the root's token
};

// What ttvTokensMoved brings in line: the moved token, further moved tokens
// (a DA of tokens, or null), the target and whether the old nodes stay.
struct ttvMoveRecord {
  Token moved;
  const DA* further;
  Token target;
  uint8_t keep;
};

// ---- the tree --------------------------------------------------------------------------
// The view id, or -1 when the window cannot be made.
int64_t ttvCreate(treeRecord* creator);
statusCode ttvDestroy(uint32_t viewId);
statusCode ttvMove(uint32_t viewId, const QRect& rect, uint32_t flags);
statusCode ttvShow(uint32_t viewId, bool show);
// 6547 light, 6548 dark: the scheme applied; any other value changes
// nothing and gives 0.
uint32_t ttvSetColorScheme(uint32_t viewId, uint32_t scheme);

// ---- inserting and filling ----------------------------------------------------------------
// Adds every token of the list under its parent (see tokenNodeModel::dspList).
// 0; -1 when the list is absent or empty; stNotFound for an unknown tree.
statusCode ttvDspList(uint32_t viewId, const DA* tokens, bool clearFirst, bool placeholders, bool duplicates,
                      bool reverse);
// Inserts the token under its parent (filling its children when asked,
// selecting it when asked): 0 when a node was inserted, -1 when not.
statusCode ttvAddToken(uint32_t viewId, const Token& t, const Token& parent, bool createAncestors,
                       bool fillChildren, bool select, bool placeholder);
// The core of both: parentItem names the parent's node (ttvNoNode: found
// through the parent token; ttvAtRoot: the top level). The new node, or
// ttvNoNode.
uint32_t ttvInsertNode(treeRecord& tree, const Token& t, const Token& parent, uint32_t parentItem,
                       uint32_t parentNodeId, uint32_t position, bool createAncestors, bool placeholder,
                       bool select);
statusCode ttvFillChildren(treeRecord& tree, const Token& t);

// ---- finding ---------------------------------------------------------------------------
uint32_t ttvFindTokenNode(treeRecord& tree, const Token& t);  // ttvNoNode when none
// The node of an item, or with no item (ttvNoNode) of the token.
uint32_t ttvNodeData(treeRecord& tree, uint32_t item, const Token& t);
Token ttvNodeToken(treeRecord& tree, uint32_t nodeId);
Token ttvItemToken(treeRecord& tree, uint32_t item);
treeNode ttvNodeCopy(treeRecord& tree, const Token& t);  // all zero when none
Token ttvRootToken(uint32_t viewId);                     // the empty token when none

// ---- removing, refreshing, moving -----------------------------------------------------------
statusCode ttvClear(uint32_t viewId);
// -1 when the token has no node or the tree is unknown.
statusCode ttvRemoveToken(uint32_t viewId, const Token& t);
statusCode ttvResetChildren(uint32_t viewId, const Token& t);
// Removes the node (ttvNoNode: the token's) unless spared, and every node
// below it.
statusCode ttvForgetNodes(treeRecord& tree, uint32_t nodeId, const Token& t, bool spareNode);
statusCode ttvRefreshNode(uint32_t viewId, const Token& t);
statusCode ttvRefreshToken(uint32_t viewId, const Token& t);
statusCode ttvSetNodeText(uint32_t viewId, const Token& t, const strBlock& text);
statusCode ttvGiveExpandButtons(uint32_t viewId, const Token& t, const DA* tokens);
statusCode ttvMoveNode(treeRecord& tree, const Token& t, const Token& newParent, bool keep);
// 1, or 0 when the target is not of a valid kind.
uint8_t ttvTokensMoved(uint32_t viewId, const ttvMoveRecord& move);

// ---- the selection record and its report ----------------------------------------------------
// Rebuilds the tree's selection record from its current node: the token,
// count 1, its kind bit and token list, and the FileCheck, read-only and
// writable counts of that one token (every other field 0); all 0 without a
// current node.
void ttvRefreshSelection(treeRecord& tree);
// Tells of a new selection of the token: the owner (selectionNotice with
// the record and the history flag) when asked, and app event 32794 with the
// selection-change record (the token, count 1, its kind mask for kinds 1 to
// 9, the view id) when the tree announces its selection. 0.
statusCode ttvSelectNotify(treeRecord& tree, const Token& t, bool tellOwner, bool history);

// What lies under a point of the tree's viewport: the node (ttvNoNode when
// no item is hit) and whether the point is on its expand button, its check
// box, its icon, or on the item itself (icon, label or check box).
struct ttvHitInfo {
  uint32_t node = ttvNoNode;
  bool onButton = false;
  bool onCheckBox = false;
  bool onIcon = false;
  bool onItem = false;
};
uint32_t ttvHitTest(uint32_t viewId, const QPoint& point, ttvHitInfo* out);

// ---- the least selection (completed by the selection's own rules) ----------------------
// The selected node's token (the empty token when none). A user's change of
// the selection sends selectionNotice with it as the selection's first token.
Token ttvGetSelection(uint32_t viewId);
// Makes the token's node the current one (its parents opened, scrolled into
// view): 0, -1 when the token has no node.
statusCode ttvSelectNode(uint32_t viewId, const Token& t);
// Whether the token's node is the current one.
bool ttvIsSelected(uint32_t viewId, const Token& t);
// Makes the token's node current (ttvSelectNode, which tells the owner),
// then opens it and edits its label when asked. stNotFound when the token
// has no node.
statusCode ttvSelectToken(uint32_t viewId, const Token& t, bool expand, bool editLabel);
// Shows the token's node, as the current node or (asCurrent false) as the
// first one in view, and opens it; a token without a node changes nothing. 0.
statusCode ttvRevealToken(uint32_t viewId, const Token& t, bool asCurrent);
// Selects a neighbour of the token's node (the current node's for a token
// of no valid kind): its parent, its first child, the previous sibling (else
// the parent), the next sibling (else the previous one, else the parent).
// 0; -1 when there is no such node or its token is of no valid kind.
enum : uint32_t { ttvGoParent = 55343, ttvGoFirstChild = 55344, ttvGoPrevious = 55345, ttvGoNext = 55346 };
statusCode ttvSelectNeighbour(uint32_t viewId, const Token& t, uint32_t which);
// Where a drop on empty space goes: the token of the current root node.
Token ttvDropOnEmptySpaceToken(uint32_t viewId);

// ---- what the user does with a node -------------------------------------------------------
// A right click on a node (on empty space: the tree's root token) asks for
// ttvContextMenu, runs it, and sends menuChosen to the owner with the
// token and the chosen command (0 when dismissed). A double click sends
// openWanted; without free collapse it never toggles the node. F2, or a click on
// the selected node, edits its label unless label editing is off or the
// token is read-only. Nodes are dragged out as their token (tokenMime.h)
// when dragging is allowed; drops go to the owner as dropTested while
// something hovers over a node and dropped when it is let go (the target the
// owner leaves in the hover notice is shown as drop target).

// The menu for the token: menuWanted to the owner (view id, the token,
// count 1, its kind bit, the tree kind, the root token) and, answered 1, the
// owner's menu (null: no menu); otherwise the tree's own (menu 103 fitted to
// the token). The caller runs and deletes it.
QMenu* ttvContextMenu(treeRecord& tree, const Token& t);
// Opens the label of the token's node for editing: 0; -1 when the token has
// no node, label editing is off or the token may not be renamed.
statusCode ttvEditLabel(uint32_t viewId, const Token& t);
// The end of an edit with the new text: an empty text changes nothing (0);
// a text that differs, case-sensitive, from the token's field 101 becomes
// its name (tokenSetText of field 1; app event 32771 on success, 0 when it
// fails); the label then shows the token's name (1).
uint8_t ttvEndLabelEdit(treeRecord& tree, const Token& t, const QString& text);

// Something dragged over the tree: the callback of the tree's drop target
// (views/dragDrop/dropTarget.h), which reads what the drag carries.
// dtHoverTest asks the owner (dropTested with the node under the point, the
// root on empty space when the tree takes drops there), keeps the owner's
// copy flag in the payload and shows the target the owner left as drop
// target (answer 1); dtHoverExpand (the cursor rested) fills and opens that
// target; dtLeave takes the drop target away; dtDrop sends dropped with the
// target, the payload's copy flag and what it holds (one token, tokens, a
// file, files). The owner's answer (0 for the others and for a payload of
// no such kind).
uint8_t ttvOnDrop(uint32_t viewId, uint32_t message, const QPoint& point, dropPayload* payload);

// The drag of the current node out of the tree (its window's drag start):
// the node's name (field 6 for a keyword) as text and the private token;
// trees carry no file paths, so other programs get text alone, offered to
// copy or link, while the program's own views may move the node
// (views/dragDrop/dragRun.h). ttvDragData: the data, null without a node
// the tree lets drag; ttvDnD: the effect the target chose, Qt::IgnoreAction
// without data or when cancelled.
QMimeData* ttvDragData(uint32_t viewId);
Qt::DropAction ttvDnD(uint32_t viewId);

treeRecord* ttvRecordOf(uint32_t viewId);  // valid until the table changes; null when unknown
uint32_t ttvTreeOfWidget(const QWidget* w);  // 0 when none

// The sort of the sorted trees: sorts the children of a node (ttvNoNode:
// the top level), recursively when asked (tokenTreeOrder.cpp: by keys made
// once per child, stable, one layout change per parent).
extern void (*ttvSortChildren)(treeRecord& tree, uint32_t nodeId, bool recursive);

// ---- order and expansion (tokenTreeOrder.cpp) ---------------------------------------------
// How two nodes compare (-1, 0, 1): with kindFirst the smaller kind (signed)
// first; then the field-1 texts in the user's locale, case ignored and
// digits as numbers ("x9" before "x10"); equal texts by the tokens' ids, so
// that the order is a strict one. A node id without a node is the empty token.
int ttvCompareNodes(uint32_t nodeA, uint32_t nodeB, treeRecord& tree);
// Sorts the node's children (ttvNoNode: the top level) in that order, and
// when recursive every child's with at least two children.
void ttvSortChildrenOf(treeRecord& tree, uint32_t nodeId, bool recursive);

// Expands the top-level node: 0; stFail for an empty tree, stNotFound for
// an unknown one.
statusCode ttvExpandRoot(uint32_t viewId);
// Expands every catalog folder node whose folder record is marked expanded
// and every album and smart-folder group node (filled on the way; nodes the
// filling adds are walked too). 0.
statusCode ttvExpandStored(uint32_t viewId);
// Marks each catalog folder node's record with whether the node is
// expanded, writing the folder's settings (its folder-info file) only for
// the folders whose mark changed. 0.
statusCode ttvStoreExpansion(uint32_t viewId);
// The same for one node (a catalog folder's; other nodes store nothing):
// the catalog tree stores each folder the user opens or closes.
statusCode ttvStoreNodeExpansion(treeRecord& tree, uint32_t nodeId);
// With fillAll fills every unfilled node (and those the filling adds) first;
// then expands every filled node. 0.
statusCode ttvRestoreExpansion(uint32_t viewId, bool fillAll);
// Collapses every filled node but the top-level ones. 0.
statusCode ttvCollapseAll(uint32_t viewId);


// ---- check boxes (tokenTreeChecks.cpp) ----------------------------------------------------
// In a tree with check boxes every node shows its check mark, checked or
// not (never Qt's partly checked state). A click on a box marks the node and
// its whole subtree and brings the parents in line (ttvPropagateCheck);
// with reportChecked the tree's window then tells the count of checked
// nodes of the counted kind (tokenTreeWidget::checkedCount). Walks go by
// node id, so nodes added on the way are taken in.

// Marks the node and every node below it (state 1 checked, 0 not, -1 the
// opposite of the node's mark now); with propagate the parents follow.
void ttvSetCheckSubtree(treeRecord& tree, uint32_t nodeId, int state, bool propagate);
// From the node upwards: with any child, an unchecked node whose siblings
// are all unchecked unchecks its parent and the rule goes on from there,
// else the parent is checked and the rule ends; with all children, a
// checked node whose siblings are all checked checks its parent and goes
// on, else the parent is unchecked and the rule ends. It ends at the top.
void ttvPropagateCheck(treeRecord& tree, uint32_t nodeId);
// Whether every sibling but the node is checked (unchecked); true without
// siblings.
bool ttvSiblingsAllChecked(treeRecord& tree, uint32_t nodeId);
bool ttvSiblingsAllUnchecked(treeRecord& tree, uint32_t nodeId);
// The token's node, its siblings and everything below them checked (clear:
// unchecked); the parents follow from the node and the count is told. 0
// (also for a token without a node), stNotFound for an unknown tree.
statusCode ttvCheckLevel(uint32_t viewId, const Token& t, bool clear);
// Checks the node of each listed token that has one, the parents following
// from each; with reveal shows them (ttvRevealChecked); the count is told.
// 0, stNotFound for an unknown tree, -1 for an absent or empty list.
statusCode ttvCheckTokens(uint32_t viewId, const DA* tokens, bool reveal);
// Every node's mark set, nothing propagated or told. 0, -1 without nodes.
statusCode ttvCheckAll(uint32_t viewId, bool checked);
// A new DA of the checked nodes' tokens of the kind (-1 every kind) in node
// order; empty for an unknown tree or one without nodes. The caller frees it.
DA ttvCheckedTokens(uint32_t viewId, int32_t kind);
// The checked nodes of the kind (0 every kind); -1 without nodes.
int64_t ttvCheckedCount(treeRecord& tree, uint32_t kind);
// Opens the unchecked ancestors of each checked node (up to a checked one)
// and scrolls the first checked node into view.
void ttvRevealChecked(treeRecord& tree);
// Tells the count of checked nodes of the counted kind when the tree
// reports them.
void ttvReportChecked(treeRecord& tree);

// ---- the look of a node -------------------------------------------------------------------
// The background of the node: the colour of its token's label (1 to 15)
// while option 405 is exactly 1 and the label has a colour, else the
// default. Dark colours (a mean of red, green and blue below 140) carry
// white text unless the node is selected or under the mouse.
uint32_t ttvLabelColor(treeRecord& tree, uint32_t nodeId, uint32_t defaultColour);

// ---- what the program's changes do to a tree -------------------------------------------------
// 32769: a new object gets its node under its parent's node when that is
// shown and filled (a parent never filled gets it with its siblings at its
// first expansion); 32770: a gone object's node goes, the selection first
// moved to its parent when the node was selected; 32771: the node's text
// and picture are read again; 32825: the nodes are repainted. Moves, the
// catalog loads and the refills of the catalog tree are the window
// manager's (views/window). 0.
statusCode ttvOnAppEvent(uint32_t viewId, uint32_t event, const Token& t);
// Connects a tree to the app signals for ttvOnAppEvent (done by ttvCreate).
void ttvFollowAppEvents(uint32_t viewId);

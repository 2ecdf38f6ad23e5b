// The keywords window: its panel, tree and filter, menus, commands, the
// staging area's apply button and the application of keywords to items.
#include "vocabularies/window/keywordsWindow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <unordered_map>
#include <vector>

#include "core/log.h"
#include "core/windowTexts.h"
#include "core/stringSearch.h"
#include "database/tokenEngine.h"
#include "frame/iconPictures.h"
#include "generatorlink/writeback/writeBack.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "scan/driveEngine.h"
#include "system/uiServices.h"
#include "uiservices/actions.h"
#include "uiservices/choosers.h"
#include "uiservices/menus.h"
#include "uiservices/qtStrings.h"
#include "uiservices/textControls.h"
#include "uiservices/webLookups.h"
#include "views/token/tokenTreeView.h"
#include "views/token/tokenTreeWidget.h"
#include "views/window/windowManager.h"
#include "vocabularies/keywords.h"
#include "vocabularies/window/stagingArea.h"
#include "vocabularies/window/toolPanelParts.h"
#include "vocabularies/window/toolWindowFrame.h"

namespace {

// Shows the keyword store as two sorted trees in one stack, the full hierarchy on page 0 and the
// filter's matches on page 1, and applies keywords to items, presets, the staging area, a find or
// a web page. Menu choices go through onCommand and actRun to static handlers that get the panel
// as the target's widget and the keyword as its parent. The texts of rows and of the staging area
// meet in applyText, which picks the destination from the command's id. Changes are made in the
// store first and the trees follow, mostly by a complete refill. The double-click target and the
// apply button's action are members backed by two options, read at opening and written at closing.
constexpr int kExpandAllBelow = 400;
// The limit handed to the store's search for the filter tree; the full tree passes -1 in the same
// place.
constexpr int64_t kFilterMaximum = 600;
constexpr uint32_t kCmdWeb = 40138;
constexpr int32_t kChooserXmlOrText = 14;

// Null until the constructor has finished and again once the panel is destroyed, so it also serves
// as the test whether a panel is open.
QPointer<keywordsPanel> g_panel;

void desktopOpen(const QString& url) { QDesktopServices::openUrl(QUrl(url)); }
// Replaceable through kwSetTagPageOpener, where null brings back the desktop's opener; the pointer
// is therefore not null when it is called.
void (*g_openTagPage)(const QString&) = desktopOpen;


// The text is turned into a QString before the block is freed, because strView only looks into the
// block.
QString keywordText(const Token& t) {
  strBlock s = kwTokenText(t, 1);
  const QString q = qtText(strView(s));
  memFreeDA(&s);
  return q;
}

treeRecord* tree(uint32_t viewId) { return ttvRecordOf(viewId); }

// The row above all top-level keywords. Its ids are 0, which matches the parent id (id1) that
// top-level keywords carry.
const Token kRoot{tokenKindKeywordRoot, 0, 0, 0, 0};

// These four tests need the ids of each family to stay one unbroken run from add to remove. For
// tags, IPTC and presets applyText also subtracts the first id to get the operation, so add
// becomes 0.
bool isTagCommand(uint32_t c) { return c >= kwCmdAddTags && c <= kwCmdRemoveTags; }
bool isIptcCommand(uint32_t c) { return c >= kwCmdAddIptc && c <= kwCmdRemoveIptc; }
bool isPresetCommand(uint32_t c) { return c >= kwCmdAddPreset && c <= kwCmdRemovePreset; }
bool isStagingCommand(uint32_t c) { return c >= kwCmdAddStaging && c <= kwCmdRemoveStaging; }

// Option 441 keeps the actions its drop-down offers; anything else becomes "Add to Tags".
uint32_t storedAction() {
  // The test covers what the drop-down can store, so an unknown number from the options does not
  // reach applyText through the button.
  const uint32_t a = optGetInt(prfKeywordsStgAreaTgt);
  return isTagCommand(a) || isIptcCommand(a) || isPresetCommand(a) || isStagingCommand(a) ? a : kwCmdAddTags;
}
uint32_t storedTarget() {
  uint32_t t = optGetInt(prfKeywordsInspTgt);
  // An unknown stored value falls back to the tags, the same default that openWanted uses for its
  // last case.
  if (t != kwTargetStaging && t != kwTargetTags && t != kwTargetIptc && t != kwTargetPreset) t = kwTargetTags;
  return t;
}

}  // namespace

keywordsPanel* kwPanel() { return g_panel.data(); }

// The whole tree goes to the model as one list, parents before their
// children (level by level, siblings in node-table order), so the fill is
// one reset of the model and the sorted tree sorts once at its end, instead
// of a child listing, an insertion and a sort for every keyword.
void kwFillTree(uint32_t treeId) {
  treeRecord* t = tree(treeId);
  if (!t) return;
  DA all = kwListEntries(keywordStore(), kwAllEntries, nullptr, -1);
  const uint64_t n = memCountDA(&all);
  // Groups the keywords by parent id in one pass, so that the walk below finds the children of a
  // keyword with one look-up.
  std::unordered_map<uint32_t, std::vector<Token>> children;
  for (uint64_t i = 0; i < n; ++i) {
    const Token k = tokenListAt(&all, i);
    children[k.id1].push_back(k);
  }
  memFreeDA(&all);
  std::vector<Token> order;
  order.reserve(n + 1);
  order.push_back(kRoot);
  std::vector<uint32_t> parents{0};
  // parents grows while it is walked, so the loop uses an index; an iterator could be invalidated
  // by push_back. With keywords 1 and 3 at the top and 2 under 1, the order becomes root, 1, 3, 2.
  // A keyword whose chain of parents does not lead to id 0 is not reached and gets no row.
  for (size_t next = 0; next < parents.size(); ++next) {
    const auto kids = children.find(parents[next]);
    if (kids == children.end()) continue;
    for (const Token& k : kids->second) {
      order.push_back(k);
      parents.push_back(k.id3);
    }
  }
  DA list{};
  memInitDAWith(&list, sizeof(Token), order.size(), order.data(), order.size());
  ttvDspList(treeId, &list, true, false, false, false);
  memFreeDA(&list);
  // 399 keywords are opened completely, while from 400 on only the root row is expanded, which
  // shows the top level.
  if (kwCount() < uint32_t(kExpandAllBelow))
    t->window->expandAll();
  else
    t->window->expand(t->window->model()->index(0, 0));
}

// The matches hang at the top of the filter tree (not under their groups),
// inserted unsorted as one batch and sorted once.
void kwFillFilterTree(uint32_t treeId, const QString& text) {
  treeRecord* t = tree(treeId);
  if (!t) return;
  // Cleared before the test for an empty text, so that an empty filter leaves no old matches
  // behind.
  ttvClear(treeId);
  if (text.isEmpty()) return;
  strBlock f = strFromView(text.toStdU16String());
  DA found = kwListEntries(keywordStore(), kwAllEntries, &f, kFilterMaximum);
  memFreeDA(&f);
  tokenNodeModel* nodes = t->nodes;
  // The sorted flag is switched off for the batch and then restored, otherwise the tree would
  // count as sorted during every insertion. The single sort at the end covers the top level, where
  // all matches hang.
  const bool sorted = nodes->sorted;
  nodes->sorted = false;
  nodes->beginBatch();
  for (uint64_t i = 0; i < memCountDA(&found); ++i)
    ttvInsertNode(*t, tokenListAt(&found, i), Token{}, ttvAtRoot, 0, ttvAtNone, false, false, false);
  nodes->endBatch();
  nodes->sorted = sorted;
  if (sorted && nodes->sortChildren) nodes->sortChildren(ttvNoNode, false);
  memFreeDA(&found);
}

QString kwTagPageUrl(const QString& tag) {
  return QString::fromStdU16String(webTagPageAddress(tag.toStdU16String()));
}
void kwSetTagPageOpener(void (*open)(const QString& url)) { g_openTagPage = open ? open : desktopOpen; }
void kwOpenTagPage(const QString& url) { g_openTagPage(url); }

keywordsPanel::keywordsPanel(toolWindowFrame* frame) : QWidget(frame), frame_(frame) {
  setObjectName(QStringLiteral("keywordsPanel"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(4, 2, 4, 3);
  outer->setSpacing(2);

  auto* top = new QHBoxLayout;
  filter_ = new QLineEdit(this);
  filter_->setObjectName(QStringLiteral("1422"));
  filter_->setPlaceholderText(toolText(9101));
  filter_->setClearButtonEnabled(false);
  clear_ = new QToolButton(this);
  clear_->setObjectName(QStringLiteral("1421"));
  clear_->setIcon(dspResourceIcon(901));
  top->addWidget(filter_, 1);
  top->addWidget(clear_);
  outer->addLayout(top);

  trees_ = new QStackedWidget(this);
  // The order matters: the full tree is added first and becomes page 0, the filter tree page 1,
  // and filterChanged switches by these numbers.
  for (uint32_t* id : {&treeId_, &filterTreeId_}) {
    treeRecord r{};
    r.parentWindow = trees_;
    r.sorted = 1;
    r.dragAllowed = 1;
    r.dropsAccepted = 1;
    r.dropOnEmptySpace = 1;
    // A negative result is an error and is stored as id 0, which the destructor skips.
    const int64_t v = ttvCreate(&r);
    *id = v < 0 ? 0 : uint32_t(v);
    if (treeRecord* t = tree(*id)) {
      trees_->addWidget(t->window);
      t->window->setObjectName(id == &treeId_ ? QStringLiteral("keywordTree") : QStringLiteral("keywordFilterTree"));
      connectTree(*id);
    }
  }
  outer->addWidget(trees_, 1);

  const toolPanelControls controls = toolAddPanelRows(this, outer);
  plus_ = controls.plus;
  minus_ = controls.minus;
  count_ = controls.count;
  tools_ = controls.tools;
  staging_ = controls.staging;
  apply_ = controls.apply;

  // Every change of the text filters: typing, pasting, dropping, undoing.
  connect(filter_, &QLineEdit::textChanged, this, &keywordsPanel::filterChanged);
  connect(clear_, &QToolButton::clicked, this, [this] { filter_->clear(); });
  connect(plus_, &QPushButton::clicked, this, &keywordsPanel::plus);
  connect(minus_, &QPushButton::clicked, this, &keywordsPanel::minus);
  connect(tools_, &QToolButton::clicked, this, [this] {
    QMenu* m = toolsMenu();
    // As the menu belongs to the panel, it is deleted before the command, which may close the
    // window and destroy the panel with its children.
    const uint32_t c = uiPopupMenu(m, QCursor::pos());
    delete m;
    if (c) onCommand(c, Token{});
  });
  connect(apply_, &QToolButton::clicked, this, &keywordsPanel::apply);
  // The drop-down: the context menu of no keyword; the choice becomes the action.
  auto* drop = new QMenu(apply_);
  drop->setObjectName(QStringLiteral("applyMenu"));
  // Rebuilt at each opening, so that the greyed entries follow the items selected at that moment.
  connect(drop, &QMenu::aboutToShow, this, [this, drop] {
    drop->clear();
    // The id 0xFFFFFFFF stands for no particular keyword; contextMenu then offers the commands
    // without a web entry or the group commands.
    QMenu* m = contextMenu(Token{tokenKindKeyword, 0, 0, 0xFFFFFFFFu, 0}, false);
    for (QAction* a : m->actions()) {
      // The actions move to the drop-down, otherwise deleting m would destroy them. With drop as
      // their owner, the clear at the next opening deletes them.
      a->setParent(drop);
      drop->addAction(a);
      // Finding works on the staging area's keywords, not on one of the tree.
      if (uiActionCommand(a) == kwCmdFindItems) a->setEnabled(true);
      if (uiActionCommand(a) == action_) {
        // Ticks the action the button carries out at present.
        a->setCheckable(true);
        a->setChecked(true);
      }
    }
    delete m;
  });
  connect(drop, &QMenu::triggered, this, [this](QAction* a) {
    const uint32_t c = uiActionCommand(a);
    // Finding runs at once and does not become the button's action; any other command is only
    // stored here and runs when the button is clicked.
    if (c == kwCmdFindItems) {
      applyText(staging_->entries(), kwCmdFindItems);
      return;
    }
    // Entries without a command id must not replace the stored action.
    if (!c) return;
    action_ = c;
    optSetInt(prfKeywordsStgAreaTgt, c);
  });
  apply_->setMenu(drop);
  connect(frame_, &toolWindowFrame::closing, this, &keywordsPanel::storeTargets);

  readTargets();
  // Filled once the controls exist; g_panel is set last, so kwRefillWindow does not find a
  // half-built panel.
  fillTree();
  trees_->setCurrentIndex(0);
  updateCountLabel();
  enableButtons();
  g_panel = this;
}

keywordsPanel::~keywordsPanel() {
  if (treeId_) ttvDestroy(treeId_);
  if (filterTreeId_) ttvDestroy(filterTreeId_);
}

void keywordsPanel::readTargets() {
  target_ = storedTarget();
  action_ = storedAction();
}

void keywordsPanel::storeTargets() {
  optSetInt(prfKeywordsInspTgt, target_);
  optSetInt(prfKeywordsStgAreaTgt, action_);
}

void keywordsPanel::enableButtons() {
  const bool ro = keywordStore().readOnly;
  // "+" creates and edits its row in the full tree, which is hidden while the filter tree is
  // shown, so it is off during filtering. "-" works on whichever tree is visible.
  plus_->setEnabled(!ro && !filterActive_);
  minus_->setEnabled(!ro);
}

void keywordsPanel::connectTree(uint32_t viewId) {
  auto* w = qobject_cast<tokenTreeWidget*>(tree(viewId)->window);
  // A window of another class gets no connections, and its tree then only displays.
  if (!w) return;
  connect(w, &tokenTreeWidget::childrenWanted, this, &keywordsPanel::childrenWanted);
  connect(w, &tokenTreeWidget::dropTested, this, &keywordsPanel::dropTested);
  connect(w, &tokenTreeWidget::dropped, this, &keywordsPanel::dropped);
  connect(w, &tokenTreeWidget::menuWanted, this, &keywordsPanel::menuWanted);
  connect(w, &tokenTreeWidget::menuChosen, this, &keywordsPanel::menuChosen);
  connect(w, &tokenTreeWidget::openWanted, this, &keywordsPanel::openWanted);
}

void keywordsPanel::fillTree() { kwFillTree(treeId_); }

void keywordsPanel::updateCountLabel() {
  count_->setText(toolCountText(kwCount(), 8952, !keywordStore().sharedText));
}

void keywordsPanel::filterChanged(const QString& text) {
  if (text.isEmpty()) {
    ttvClear(filterTreeId_);
    trees_->setCurrentIndex(0);
    filterActive_ = false;
  } else {
    // The matches are filled in before the page is turned.
    kwFillFilterTree(filterTreeId_, text);
    trees_->setCurrentIndex(1);
    filterActive_ = true;
  }
  // Comes last because it reads filterActive_, which both branches have just set.
  enableButtons();
}

void keywordsPanel::plus() {
  strBlock name = strFromResource(8910);
  const Token t = kwNew(name);
  memFreeDA(&name);
  // A token without a kind means that no keyword was made, so no row is added.
  if (!t.kind) return;
  // A cleared tree, as after flushing, has no root row; it is put back first because the new
  // keyword hangs under it.
  if (ttvFindTokenNode(*tree(treeId_), kRoot) == ttvNoNode)
    ttvAddToken(treeId_, kRoot, Token{}, false, false, false, false);
  ttvAddToken(treeId_, t, kRoot, false, false, true, false);
  ttvEditLabel(treeId_, t);
  updateCountLabel();
}

void keywordsPanel::minus() {
  const uint32_t keys = uiUp().modifierKeys();
  // With Alt the button deletes nothing and refills the tree instead; with Shift as well, the list
  // is first saved and loaded again.
  if (keys & uiKeyAlt) {
    kwRefillWindow(keys & uiKeyShift);
    return;
  }
  const Token t = ttvGetSelection(filterActive_ ? filterTreeId_ : treeId_);
  // The store decides: only after a successful deletion do the rows go, and from both trees, since
  // a match in the filter tree also has a row in the full one.
  if (t.kind == tokenKindKeyword && kwDelete(t) == stOk) {
    ttvRemoveToken(treeId_, t);
    ttvRemoveToken(filterTreeId_, t);
  }
  updateCountLabel();
}

void keywordsPanel::apply() {
  const QString text = staging_->entries();
  if (text.isEmpty()) return;  // an untouched area applies nothing
  const statusCode st = applyText(text, action_);
  if (st != stOk) {
    logMsg(logNormal, "kw: the staging area's keywords could not be applied", st, action_, LOGSRC, __LINE__);
    uiUp().beep(1);
  }
}

// The common end of the apply button, the row commands, a double click and the drop-down's find.
// An empty text fails before any destination is looked at, and a command of none of the families
// changes nothing yet returns stOk.
statusCode keywordsPanel::applyText(const QString& text, uint32_t command) {
  if (text.isEmpty()) return stFail;
  if (command == kCmdWeb) {
    const QString url = kwTagPageUrl(text);
    // No address could be made from the text, so the opener is not called.
    if (url.isEmpty()) return stFail;
    g_openTagPage(url);
    return stOk;
  }
  if (isStagingCommand(command)) {
    // This branch edits the text of the staging control itself and leaves items and presets alone;
    // the command decides between append, set and remove.
    auto control = uiTextControl(staging_);
    const uint32_t edit = command == kwCmdAddStaging ? strEditAppend
                          : command == kwCmdSetStaging ? strEditSet
                                                       : strEditRemove;
    return strEditWindowList(strFromView(text.toStdU16String(), true), control.get(), edit, strSepCR, false, 0);
  }
  if (command == kwCmdFindItems) {
    strBlock t = strFromView(text.toStdU16String());
    const statusCode st = kwFindItems(t);
    memFreeDA(&t);
    return st;
  }
  // The distance from the family's first id is the operation: adding passes 0, and the following
  // ids count up from there.
  if (isPresetCommand(command)) return toolApplyToPresetRow(2139, text, command - kwCmdAddPreset);
  if (isTagCommand(command) || isIptcCommand(command))
    return toolApplyToItems(text, isIptcCommand(command) ? toolTargetIptcKeywords : toolTargetTags,
                            command - (isIptcCommand(command) ? kwCmdAddIptc : kwCmdAddTags));
  return stOk;
}


// ---- menus -------------------------------------------------------------------------------

QMenu* keywordsPanel::toolsMenu() {
  QMenu* m = uiBuildPopup(204, this);
  if (!m) m = new QMenu(this);
  m->setObjectName(QStringLiteral("keywordsTools"));
  const keywordStoreRecord& s = keywordStore();
  // The first line shows the count and then one mark at most: the bracketed text for a read-only
  // list, else a star for unsaved changes. Without a loaded list it keeps the text it was built
  // with.
  if (kwListLoadedForCount()) {
    QString first = toolText(8936);
    first.replace(u'@', QString::number(kwCount()));
    if (s.readOnly)
      first += QStringLiteral(" (") + toolText(8701) + QStringLiteral(")");
    else if (s.changed)
      first += QStringLiteral(" *");
    uiMenuSetText(m, 47290, first);
  }
  uiMenuGrey(m, 47290, true);
  if (s.readOnly) uiMenuGreyAll(m, {kwCmdSave, kwCmdFlush, kwCmdGather});
  // While the filter is on, these four are grey even for a writable list; importing and saving
  // under another name stay available.
  if (filterActive_) uiMenuGreyAll(m, {kwCmdSave, kwCmdLoad, kwCmdFlush, kwCmdGather});
  uiMenuCheck(m, kwCmdKeepOnTop, optGetBool(prfKeywordsKeepOnTop));
  uiMenuCheck(m, kwCmdAutoAdd, optGetBool(prfKeywordsAutoAdd));
  return m;
}

// Builds one menu for three cases: a keyword row, a row that is no valid keyword, and the apply
// button's choice of action (id 0xFFFFFFFF). The caller owns the result and deletes it or hands it
// on. withStaging is false for the apply button, whose text already comes from the staging area.
QMenu* keywordsPanel::contextMenu(const Token& t, bool withStaging) {
  QMenu* m = uiBuildPopup(202, this);
  if (!m) m = new QMenu(this);
  m->setObjectName(QStringLiteral("keywordContext"));
  const toolSelection sel = toolCurrentSelection();
  // The two texts use different placeholders: with 3 items "%lu" becomes 3, with a single item "@"
  // becomes its name. With nothing selected the built text stays.
  if (sel.count > 1) {
    QString h = toolText(8934);
    h.replace(QStringLiteral("%lu"), QString::number(sel.count));
    uiMenuSetText(m, 46200, h);
  } else if (sel.count == 1) {
    QString h = toolText(8935);
    h.replace(u'@', sel.firstName);
    uiMenuSetText(m, 46200, h);
  }
  uiMenuGrey(m, 46200, true);
  uiMenuGrey(m, 46201, true);
  // Tags and IPTC are greyed independently: a selection with editable items but an xmpCount of 0
  // still offers the tag commands.
  if (sel.xmpCount == 0) uiMenuGreyAll(m, {kwCmdAddIptc, kwCmdSetIptc, kwCmdRemoveIptc});
  if (sel.editableCount == 0) uiMenuGreyAll(m, {kwCmdAddTags, kwCmdSetTags, kwCmdRemoveTags});
  if (!withStaging) uiMenuRemoveAll(m, {46201, kwCmdAddStaging, kwCmdSetStaging, kwCmdRemoveStaging});
  if (!toolPresetRowEnabled(2139)) uiMenuRemoveAll(m, {kwCmdAddPreset, kwCmdSetPreset, kwCmdRemovePreset});
  // Stays empty for the root and for the apply button's token, which also leaves out the web entry
  // below.
  const QString name = t.kind == tokenKindKeyword && t.id3 != 0xFFFFFFFFu ? keywordText(t) : QString();
  if (!name.isEmpty()) {
    QString web = toolText(9021);
    // Blanks are taken out of the name for the entry's text, so "new york" appears as "newyork".
    web.replace(QStringLiteral("@@"), QString(name).remove(u' '));
    // Entry 46202 only marks the position for the web entry, so it may be removed only after the
    // insertion.
    QAction* before = uiMenuFind(m, 46202);
    QAction* a = new QAction(web, m);
    a->setData(kCmdWeb);
    m->insertAction(before, a);
  }
  uiMenuRemove(m, 46202);
  if (t.kind != tokenKindKeyword || !tokenIsValidKind(t)) {
    // The root or no keyword token: nothing to apply.
    uiMenuGreyAll(m, {kwCmdAddTags, kwCmdSetTags, kwCmdRemoveTags, kwCmdAddIptc, kwCmdSetIptc, kwCmdRemoveIptc,
                      kwCmdFindItems, kwCmdAddStaging, kwCmdSetStaging, kwCmdRemoveStaging, kwCmdDelete});
    uiMenuRemoveAll(m, {kwCmdDeleteGroup, kwCmdDissolve});
  } else if (t.id3 == 0xFFFFFFFFu) {
    // The apply button's menu names no keyword (id -1): its commands choose
    // what the button does with the staging area's text.
    uiMenuRemoveAll(m, {kwCmdDeleteGroup, kwCmdDissolve});
  } else {
    // A keyword with children keeps the two group commands and loses the plain delete; one without
    // children gets the reverse.
    DA kids = kwChildTokens(t);
    const bool group = memCountDA(&kids) > 0;
    memFreeDA(&kids);
    if (group)
      uiMenuRemove(m, kwCmdDelete);
    else
      uiMenuRemoveAll(m, {kwCmdDeleteGroup, kwCmdDissolve});
  }
  return m;
}

// ---- commands ----------------------------------------------------------------------------

statusCode keywordsPanel::onCommand(uint32_t command, const Token& t) {
  actTarget target;
  target.context = actContext::keywordsWindow;
  target.widget = this;
  target.parent = t;
  // The handler may close the window and destroy this panel, so no member is touched afterwards
  // until g_panel has confirmed that it still exists. The handler's own answer is not passed on.
  actRun(command, target);
  if (g_panel == this) {
    updateCountLabel();
    enableButtons();
  }
  return stOk;
}

keywordsPanel* keywordsPanel::of(const actTarget& t) { return qobject_cast<keywordsPanel*>(t.widget); }

uint8_t keywordsPanel::chooseTarget(uint32_t command, const actTarget& t) {
  // Both places are needed: a closing panel writes its target_ back, which would undo a change
  // made to the option alone. Without a panel the option is enough.
  if (keywordsPanel* p = of(t)) p->target_ = command;
  optSetInt(prfKeywordsInspTgt, command);
  return 1;
}

uint8_t keywordsPanel::deleteKeyword(uint32_t, const actTarget& t) {
  if (kwDelete(t.parent) == stOk) kwRefillWindow(false);
  return 1;
}

uint8_t keywordsPanel::dissolveGroup(uint32_t, const actTarget& t) {
  if (kwDissolveGroup(t.parent) == stOk) kwRefillWindow(false);
  return 1;
}

uint8_t keywordsPanel::collapseAll(uint32_t, const actTarget& t) {
  keywordsPanel* p = of(t);
  if (treeRecord* r = p ? tree(p->treeId_) : nullptr) {
    r->window->collapseAll();
    // The root is opened again, otherwise collapsing would hide the top-level keywords as well.
    r->window->expand(r->window->model()->index(0, 0));
  }
  return 1;
}

uint8_t keywordsPanel::saveList(uint32_t, const actTarget&) {
  // Marked as changed before the save and cleared only on success, so after a failed save the list
  // still counts as unsaved, and the tools menu shows its star if the list is writable.
  keywordStore().changed = 1;
  if (kwSaveCommand() == stOk) keywordStore().changed = 0;
  kwRefillWindow(false);
  return 1;
}

uint8_t keywordsPanel::importList(uint32_t, const actTarget& t) {
  Token group{};
  if (kwImport(&group) == stOk) {
    kwRefillWindow(false);
    // The imported group has a row only after the refill, so it is selected afterwards; a token
    // without a kind means there is no group to select.
    if (keywordsPanel* p = of(t); p && group.kind) ttvSelectNode(p->treeId_, group);
  }
  return 1;
}

uint8_t keywordsPanel::flushList(uint32_t, const actTarget& t) {
  if (keywordsPanel* p = of(t)) ttvClear(p->treeId_);
  kwSave(false);
  return 1;
}

uint8_t keywordsPanel::gather(uint32_t, const actTarget&) {
  kwGatherAsk();
  return 1;
}

uint8_t keywordsPanel::keepOnTop(uint32_t, const actTarget& t) {
  // The opposite of the stored option is handed to the frame, which is left to deal with the
  // option.
  if (keywordsPanel* p = of(t)) p->frame_->setKeepOnTop(!optGetBool(prfKeywordsKeepOnTop));
  return 1;
}

uint8_t keywordsPanel::autoAdd(uint32_t, const actTarget&) {
  optSetBool(prfKeywordsAutoAdd, optGetBool(prfKeywordsAutoAdd) ? 0 : 1);
  return 1;
}

uint8_t keywordsPanel::showList(uint32_t, const actTarget&) {
  uint8_t shared = 0;
  strBlock p = kwListPath(true, true, &shared);
  drveShellOpenPath(p, true);
  memFreeDA(&p);
  return 1;
}

uint8_t keywordsPanel::saveListAs(uint32_t, const actTarget&) {
  strBlock none = strFromView(u"");
  strBlock path = dspGetFileName(none, true, kChooserXmlOrText);
  memFreeDA(&none);
  if (strLength(path)) {
    uiUp().waitCursor(true);
    // The ending picks the format: "words.txt" is written as text, while "words.xml" or a name
    // without an ending is written as XML.
    kwSaveTo(false, &path, strEndsWithAnsi(path, ".txt", 0) ? kwFormatText : kwFormatXml);
    kwRefillDisplay();
    uiUp().waitCursor(false);
  }
  memFreeDA(&path);
  return 1;
}

uint8_t keywordsPanel::loadList(uint32_t, const actTarget&) {
  strBlock start = kwListPath(true, false, nullptr);
  strBlock path = dspGetFileName(start, false, kChooserXmlOrText);
  memFreeDA(&start);
  if (strLength(path)) {
    // The current list is saved before another one takes its place, and only once a file was
    // chosen, so a cancelled chooser changes nothing.
    kwSave(false);
    uiUp().waitCursor(true);
    kwLoad(&path);
    // Another file's list replaces the global list at the next save.
    if (!kwIsSharedTextPath(path)) {
      keywordStore().changed = 1;
      // Opens the loaded names for editing even if the list before them was read-only; "+", "-"
      // and the save command depend on this flag.
      keywordStore().readOnly = 0;
    }
    kwRefillDisplay();
    uiUp().waitCursor(false);
  }
  memFreeDA(&path);
  return 1;
}

// The keyword of the row to the items, a preset, the staging area, a find
// or the web.
uint8_t keywordsPanel::applyKeyword(uint32_t command, const actTarget& t) {
  keywordsPanel* p = of(t);
  // Returns 0, not carried out, for the root or a missing panel, unlike the other handlers here,
  // which answer 1.
  if (!p || t.parent.kind != tokenKindKeyword) return 0;
  p->applyText(keywordText(t.parent), command);
  return 1;
}

void keywordsPanel::registerCommands() {
  static bool done = false;
  if (done) return;
  done = true;
  // Two ids in an entry mean a range served by one handler, which sees the actual id; applyKeyword
  // passes it on to applyText. An id placed inside such a range would therefore reach that range's
  // handler.
  actRegister(actContext::keywordsWindow,
              {{kwTargetStaging, kwTargetIptc, "keywords.doubleClickTarget", chooseTarget},
               {kwTargetPreset, 0, "keywords.doubleClickTarget", chooseTarget},
               {kwCmdDelete, kwCmdDeleteGroup, "keywords.delete", deleteKeyword},
               {kwCmdDissolve, 0, "keywords.dissolveGroup", dissolveGroup},
               {kwCmdCollapseAll, 0, "keywords.collapseAll", collapseAll},
               {kwCmdSave, 0, "keywords.save", saveList},
               {kwCmdSaveAs, 0, "keywords.saveAs", saveListAs},
               {kwCmdLoad, 0, "keywords.load", loadList},
               {kwCmdImport, 0, "keywords.import", importList},
               {kwCmdFlush, 0, "keywords.flush", flushList},
               {kwCmdGather, 0, "keywords.gather", gather},
               {kwCmdKeepOnTop, 0, "keywords.keepOnTop", keepOnTop},
               {kwCmdAutoAdd, 0, "keywords.autoAdd", autoAdd},
               {kwCmdShowList, 0, "keywords.showList", showList},
               {kCmdWeb, 0, "keywords.webPage", applyKeyword},
               {kwCmdAddTags, kwCmdRemoveTags, "keywords.tags", applyKeyword},
               {kwCmdAddIptc, kwCmdRemoveIptc, "keywords.iptcKeywords", applyKeyword},
               {kwCmdAddPreset, kwCmdRemovePreset, "keywords.presetKeywords", applyKeyword},
               {kwCmdAddStaging, kwCmdRemoveStaging, "keywords.stagingArea", applyKeyword},
               {kwCmdFindItems, 0, "keywords.findItems", applyKeyword}});
}

// ---- the trees' notices --------------------------------------------------------------------

void keywordsPanel::childrenWanted(viewNotice& n) {
  const Token t = n.selection.first;
  if (t.kind != tokenKindKeyword && t.kind != tokenKindKeywordRoot) return;
  DA kids = tokenChildren(t, 0);
  if (memCountDA(&kids) > 0) {
    // n.viewId names the tree that asked, so the same code serves the full tree and the filter
    // tree. Without children the notice stays unanswered.
    ttvDspList(n.viewId, &kids, false, false, false, false);
    n.answer = 1;
  }
  memFreeDA(&kids);
}

void keywordsPanel::dropTested(viewNotice& n) {
  // The answer decides whether a drop is allowed here: the list must be writable, and the target
  // must be a keyword or the root.
  n.answer = !keywordStore().readOnly &&
             (n.dropTarget.kind == tokenKindKeyword || n.dropTarget.kind == tokenKindKeywordRoot);
}

void keywordsPanel::dropped(viewNotice& n) {
  // Stays 0 on every path, including a successful drop.
  n.answer = 0;
  if (n.kind != vnDropToken && n.kind != vnDropTokenList) return;
  // For a list of tokens the first one stands for the whole drag; an empty list gives a token
  // without a kind, which the next test rejects together with a keyword dropped on itself.
  const Token dragged = n.kind == vnDropToken ? n.token : (n.tokens.empty() ? Token{} : n.tokens.front());
  if (dragged.kind != tokenKindKeyword || tokenCompare(dragged, n.dropTarget) == 0) return;
  DA list{};
  if (n.kind == vnDropTokenList) {
    memInitDA(&list, sizeof(Token), n.tokens.size() + 1, false);
    for (const Token& t : n.tokens) memAppendDA(&list, &t);
  }
  uiUp().waitCursor(true);
  // A single token goes without a list, so null is passed; the array exists only for a drop of
  // several.
  const statusCode st = tokenDrop(dragged, list.data ? &list : nullptr, n.dropTarget, n.copyFlag,
                                  uint32_t(n.dropTarget.kind) - 1);
  memFreeDA(&list);
  // The trees follow only a drop the list took.
  if (st == stOk) {
    kwRefillWindow(false);
    // The refill above renews only the full tree, so the matches have to be searched again when
    // the filter is on.
    if (filterActive_) filterChanged(filter_->text());
  }
  uiUp().waitCursor(false);
}

void keywordsPanel::menuWanted(viewNotice& n) {
  n.menu = contextMenu(n.selection.first, true);
  n.answer = 1;
}

void keywordsPanel::menuChosen(viewNotice& n) {
  if (n.command) onCommand(n.command, n.selection.first);
}

void keywordsPanel::openWanted(const viewNotice& n) {
  const Token t = n.selection.first;
  if (t.kind != tokenKindKeyword) return;
  // A double click only adds and does not set or remove; any target other than the first three
  // means the tags.
  const uint32_t command = target_ == kwTargetStaging ? kwCmdAddStaging
                           : target_ == kwTargetIptc ? kwCmdAddIptc
                           : target_ == kwTargetPreset ? kwCmdAddPreset
                                              : kwCmdAddTags;
  applyText(keywordText(t), command);
}

// ---- the window --------------------------------------------------------------------------

void kwRefillWindow(bool reload) {
  keywordsPanel* p = kwPanel();
  // Called from the store's callback as well, possibly with no window open; then nothing is saved
  // or loaded either, even with reload.
  if (!p) return;
  uiUp().waitCursor(true);
  if (reload) {
    // Pending edits are saved first, since loading replaces the list in memory.
    kwSave(false);
    kwLoad(nullptr);
  }
  p->fillTree();
  uiUp().waitCursor(false);
  p->updateCountLabel();
}

void kwRegisterClass() {
  keywordsPanel::registerCommands();
  toolPanel panel;
  panel.build = [](toolWindowFrame* frame) {
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new keywordsPanel(frame));
  };
  // A panel that stays alive while its window is closed would keep its old targets, so they are
  // read from the options again.
  panel.reopened = [](toolWindowFrame*) {
    if (keywordsPanel* p = kwPanel()) p->readTargets();
  };
  toolRegisterWindow(toolKind::keywords, panel);
  // Lets the keyword store renew the tree after its own changes, without reloading the list it has
  // just changed.
  kwSetRefillDisplay([] { kwRefillWindow(false); });
}

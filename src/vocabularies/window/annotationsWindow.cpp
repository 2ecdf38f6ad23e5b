// The annotations window: its panel, list and filter, menus and commands.
#include "vocabularies/window/annotationsWindow.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/log.h"
#include "database/tokenEngine.h"
#include "frame/iconPictures.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/optionsColumns.h"
#include "scan/driveEngine.h"
#include "system/debug.h"
#include "uiservices/actions.h"
#include "uiservices/choosers.h"
#include "uiservices/menus.h"
#include "uiservices/qtStrings.h"
#include "views/token/tokenListView.h"
#include "views/token/tokenListWidget.h"
#include "vocabularies/annotations.h"
#include "vocabularies/window/toolPanelParts.h"
#include "vocabularies/window/toolWindowFrame.h"

namespace {

// Shows the global annotation names in one filtered list and lets the user edit, load, save and
// gather them. The store holds the names and the rows mirror it: "+" and "-" patch single rows,
// while filtering and loading refill the list. Menu choices travel from the panel's runCommand
// through actRun to the handlers below, which get the panel as the target's widget and the clicked
// row as its parent. ansRegisterClass comes before any of this, since it registers the handlers,
// the builder of the panel and the callbacks through which the annotation list reaches an open
// window.
constexpr int32_t kChooserXml = 2;
// Becomes null by itself when the panel is destroyed, which is how runCommand and the registered
// callbacks notice a closed window.
QPointer<annotationsPanel> g_panel;

// Null for a target without a widget or with another kind of widget, so the handlers test the
// result before they use it.
annotationsPanel* panelOf(const actTarget& t) { return qobject_cast<annotationsPanel*>(t.widget); }

// ---- the commands, each its own action ----

uint8_t findItems(uint32_t, const actTarget& t) {
  // A target that is not an annotation is answered as carried out, without starting a search.
  if (t.parent.kind != tokenKindAnnotation) return 1;
  strBlock name = ansTokenText(t.parent, 1);
  ansFindItems(name);
  memFreeDA(&name);
  return 1;
}

uint8_t saveList(uint32_t, const actTarget&) {
  ansSaveList(nullptr);
  annotationStore().changed = 0;
  return 1;
}

uint8_t showList(uint32_t, const actTarget&) {
  strBlock p = ansListPath(true, nullptr);
  if (strLength(p)) drveShellOpenPath(p, true);
  memFreeDA(&p);
  return 1;
}

uint8_t saveListAs(uint32_t, const actTarget&) {
  strBlock none = strFromView(u"");
  strBlock path = dspGetFileName(none, true, kChooserXml);
  memFreeDA(&none);
  // An empty path, as after a cancelled chooser, writes nothing. Unlike saveList, this handler
  // leaves the changed mark alone.
  if (strLength(path)) ansSaveList(&path);
  memFreeDA(&path);
  return 1;
}

uint8_t loadList(uint32_t, const actTarget& t) {
  strBlock start = ansListPath(false, nullptr);
  strBlock path = dspGetFileName(start, false, kChooserXml);
  memFreeDA(&start);
  if (strLength(path)) {
    // The names in memory are dropped only once a file has been chosen, so cancelling the chooser
    // keeps the list and its unsaved edits.
    ansClear();
    ansInit(&path);
    // Names from another file go to the shared list file at the next save.
    if (!ansIsListPath(path)) annotationStore().changed = 1;
    // refill(true) would clear the store again and load it without a path, losing the file just
    // read; false only redraws the rows.
    if (annotationsPanel* p = panelOf(t)) p->refill(false);
  }
  memFreeDA(&path);
  return 1;
}

uint8_t flushList(uint32_t, const actTarget& t) {
  // The rows go before the names they stand for. Without a panel the store is emptied all the
  // same.
  if (annotationsPanel* p = panelOf(t)) tlvClear(p->listId(), false, false, -1);
  // Released without saving: the list file keeps its names.
  ansClear();
  // The unsaved edits are given up together with the names, so the emptied list must not count as
  // changed.
  annotationStore().changed = 0;
  return 1;
}

uint8_t gather(uint32_t, const actTarget&) {
  ansGatherAsk();
  return 1;
}

uint8_t keepOnTop(uint32_t, const actTarget& t) {
  // The stored option is taken as the present state and its opposite is handed to the frame; the
  // handler does not write the option itself.
  if (annotationsPanel* p = panelOf(t)) p->frame()->setKeepOnTop(!optGetBool(prfAnnotationsKeepOnTop));
  return 1;
}

uint8_t autoAdd(uint32_t, const actTarget&) {
  optSetBool(prfAnnotationsAutoAdd, optGetBool(prfAnnotationsAutoAdd) ? 0 : 1);
  return 1;
}

uint8_t selectRows(uint32_t command, const actTarget& t) {
  // Serves both ids: 1306 passes false and 1307 passes true as the third argument, which turns the
  // same call into "select none".
  if (annotationsPanel* p = panelOf(t)) tlvSelectAll(p->listId(), true, command == ansCmdSelectNone, true);
  return 1;
}

// The tools menu's first line and states, and the context menu's greying.
void updateMenu(uint32_t resourceId, QMenu* m, const actTarget& t) {
  const annotationStoreRecord& s = annotationStore();
  if (resourceId == ansContextMenuId) {
    // The search needs an annotation token that is still valid, so a menu opened without such a
    // row shows the command grey.
    uiMenuGrey(m, ansCmdFindItems, t.parent.kind != tokenKindAnnotation || !tokenIsValidKind(t.parent));
    return;
  }
  // Until the list is loaded, the line keeps the text the menu was built with.
  if (s.loaded) {
    QString first = toolText(9141);
    // Read-only wins over changed: a changed, read-only list of 12 names shows 12 and the
    // bracketed text, but no star.
    first.replace(u'@', QString::number(ansCount()));
    if (s.readOnly)
      first += QStringLiteral(" (") + toolText(8701) + QStringLiteral(")");
    else if (s.changed)
      first += QStringLiteral(" *");
    uiMenuSetText(m, ansCmdLoadedLine, first);
  }
  // The line only informs and has no handler, so it is grey whether or not a list is loaded.
  uiMenuGrey(m, ansCmdLoadedLine, true);
  // Saving, flushing and gathering are closed for a read-only list, while loading another file and
  // saving under a new name stay open.
  if (s.readOnly) uiMenuGreyAll(m, {ansCmdSave, ansCmdFlush, ansCmdGather});
  uiMenuCheck(m, ansCmdKeepOnTop, optGetBool(prfAnnotationsKeepOnTop));
  uiMenuCheck(m, ansCmdAutoAdd, optGetBool(prfAnnotationsAutoAdd));
}

void registerCommands() {
  // Keeps a second call from registering the same handlers again.
  static bool done = false;
  if (done) return;
  done = true;
  // An entry gives the first id, the last id (0 for a single command), the action's name and its
  // handler. The last entry spans 1306 to 1307, and selectRows tells them apart by the id it
  // receives.
  actRegister(actContext::annotationsWindow, {{ansCmdFindItems, 0, "annotations.findItems", findItems},
                                       {ansCmdSave, 0, "annotations.save", saveList},
                                       {ansCmdShowList, 0, "annotations.showList", showList},
                                       {ansCmdSaveAs, 0, "annotations.saveAs", saveListAs},
                                       {ansCmdLoad, 0, "annotations.load", loadList},
                                       {ansCmdFlush, 0, "annotations.flush", flushList},
                                       {ansCmdGather, 0, "annotations.gather", gather},
                                       {ansCmdKeepOnTop, 0, "annotations.keepOnTop", keepOnTop},
                                       {ansCmdAutoAdd, 0, "annotations.autoAdd", autoAdd},
                                       {ansCmdSelectAll, ansCmdSelectNone, "annotations.select", selectRows}});
  actSetUpdate(actContext::annotationsWindow, updateMenu);
}

}  // namespace

annotationsPanel* ansPanel() { return g_panel.data(); }

annotationsPanel::annotationsPanel(toolWindowFrame* frame) : QWidget(frame), frame_(frame) {
  setObjectName(QStringLiteral("annotationsPanel"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(4, 2, 4, 3);
  outer->setSpacing(2);

  auto* top = new QHBoxLayout;
  filter_ = new QLineEdit(this);
  filter_->setObjectName(QStringLiteral("1425"));
  filter_->setPlaceholderText(toolText(9102));
  clear_ = new QToolButton(this);
  clear_->setObjectName(QStringLiteral("1424"));
  clear_->setIcon(dspResourceIcon(901));
  top->addWidget(filter_, 1);
  top->addWidget(clear_);
  outer->addLayout(top);

  tlvRecord r{};
  r.listKind = tlvKindEntries;
  r.parentWindow = this;
  r.ownerData = 1;
  r.viewMode = 2;
  columnEntry name = optColumnDef(4276);
  // Only a definition for field 1 is set to 362; another one keeps its own width.
  if (name.fieldId == 1) name.width = 362;
  memInitDA(&r.columns, sizeof(columnEntry), 1, false);
  memAppendDA(&r.columns, &name);
  // After a failure listId_ stays 0, which the destructor reads as no list to destroy.
  if (tlvCreate(&r) == stOk) listId_ = r.listId;
  memFreeDA(&r.columns);
  if (tlvRecord* list = tlvRecordOf(listId_)) {
    list->window->setObjectName(QStringLiteral("annotationsList"));
    outer->addWidget(list->window, 1);
    connect(list->window, &tokenListWidget::menuWanted, this, [this](viewNotice& n) {
      n.menu = contextMenu(n.selection.first);
      n.answer = 1;
    });
    connect(list->window, &tokenListWidget::menuChosen, this, [this](viewNotice& n) {
      // "Copy" is the list's own command.
      if (n.command && actHandlerOf(n.command, actContext::annotationsWindow)) n.answer = runCommand(n.command, n.selection.first);
    });
    connect(list->window, &tokenListWidget::contentsChanged, this, &annotationsPanel::refreshState);
  }

  auto* buttons = new QHBoxLayout;
  plus_ = new QPushButton(QStringLiteral("+"), this);
  plus_->setObjectName(QStringLiteral("1325"));
  minus_ = new QPushButton(QStringLiteral("-"), this);
  minus_->setObjectName(QStringLiteral("1326"));
  for (QPushButton* b : {plus_, minus_}) b->setFixedWidth(22);
  count_ = toolCountLabel(this);
  tools_ = new QToolButton(this);
  tools_->setObjectName(QStringLiteral("1229"));
  tools_->setIcon(dspResourceIcon(902));
  buttons->addWidget(plus_);
  buttons->addWidget(minus_);
  buttons->addWidget(count_, 1);
  buttons->addWidget(tools_);
  outer->addLayout(buttons);

  // Every change of the text filters: typing, a paste, a drop, an undo.
  connect(filter_, &QLineEdit::textChanged, this, &annotationsPanel::fillList);
  connect(clear_, &QToolButton::clicked, filter_, &QLineEdit::clear);
  connect(plus_, &QPushButton::clicked, this, &annotationsPanel::plus);
  connect(minus_, &QPushButton::clicked, this, &annotationsPanel::minus);
  connect(tools_, &QToolButton::clicked, this, [this] {
    QMenu* m = toolsMenu();
    // The menu is a child of the panel, and a command may close the window. The choice is
    // therefore kept in c and the menu deleted before the command runs; afterwards it could
    // already be gone with its panel. A c of 0 means nothing was chosen.
    const uint32_t c = uiPopupMenu(m, QCursor::pos());
    delete m;
    if (c) runCommand(c);
  });

  // The first fill waits until the count label and both buttons exist, because a contentsChanged
  // raised by it runs refreshState, which uses them.
  fillList();
  refreshState();
  g_panel = this;
}

annotationsPanel::~annotationsPanel() {
  if (listId_) tlvDestroy(listId_);
}

void annotationsPanel::fillList() {
  const std::u16string text = filter_->text().toStdU16String();
  strBlock f = strFromView(text);
  // A null filter, not an empty text, is what asks for every name.
  DA names = ansListEntries(text.empty() ? nullptr : &f);
  memFreeDA(&f);
  tlvClear(listId_, false, false, -1);
  // Without a match nothing is set, and the list stays empty from the clear above.
  if (memCountDA(&names)) tlvSetItems(listId_, &names, nullptr, false, false);
  memFreeDA(&names);
}

void annotationsPanel::refill(bool reload) {
  // The rows are cleared before the store, so that none is left standing for a name that ansClear
  // has released.
  tlvClear(listId_, false, false, -1);
  if (reload) {
    ansClear();
    ansInit(nullptr);
  }
  fillList();
  refreshState();
}

void annotationsPanel::updateCountLabel() {
  // ansCount knows nothing of the filter: with 40 names of which the filter finds 3, the label
  // still reports 40.
  count_->setText(toolCountText(ansCount(), 9084, annotationStore().local != 0));
}

void annotationsPanel::refreshState() {
  updateCountLabel();
  const bool ro = annotationStore().readOnly;
  plus_->setEnabled(!ro);
  minus_->setEnabled(!ro);
}

uint8_t annotationsPanel::runCommand(uint32_t command, const Token& t) {
  actTarget target;
  target.context = actContext::annotationsWindow;
  target.widget = this;
  target.parent = t;
  const uint8_t done = actRun(command, target);
  // The panel may be gone when the command closed the window.
  if (command != ansCmdFindItems && g_panel == this) refreshState();
  return done;
}

QMenu* annotationsPanel::toolsMenu() {
  actTarget target;
  target.context = actContext::annotationsWindow;
  target.widget = this;
  QMenu* m = actBuildPopup(ansToolsMenuId, target);
  // An empty menu stands in when none could be built, so callers can show and delete the result
  // without a null test.
  if (!m) m = new QMenu(this);
  // Qt resets a widget's window flags when it gets a new parent without them. Passing the menu's
  // own flags keeps it a popup while the panel becomes its owner.
  m->setParent(this, m->windowFlags());
  m->setObjectName(QStringLiteral("annotationsTools"));
  return m;
}

QMenu* annotationsPanel::contextMenu(const Token& t) {
  actTarget target;
  target.context = actContext::annotationsWindow;
  target.widget = this;
  target.parent = t;
  QMenu* m = actBuildPopup(ansContextMenuId, target);
  if (!m) m = new QMenu(this);
  m->setParent(this, m->windowFlags());
  m->setObjectName(QStringLiteral("annotationContext"));
  return m;
}

void annotationsPanel::plus() {
  strBlock name = strFromResource(9140);
  // The store creates the name and its token first; the row, its selection and the label editor
  // follow in that order, as each needs the one before. The row is added even when the filter's
  // text would not find it, until the next fill.
  const Token t = ansNew(name);
  memFreeDA(&name);
  tlvAddToken(listId_, t, true);
  tlvSelectToken(listId_, t, false, true);
  tlvEditLabel(listId_, t, false);
  refreshState();
}

void annotationsPanel::minus() {
  tlvSelection sel{};
  // The selection is fetched once before the loop, because removing rows changes what is selected
  // in the list.
  tlvGetSelection(listId_, &sel);
  annotationStoreRecord& s = annotationStore();
  for (const Token& t : sel.tokens) {
    if (t.kind != tokenKindAnnotation) continue;
    s.changed = 1;
    // The row goes only after the name with this id has been deleted, so a failed deletion leaves
    // the row in place with its name. A store without storage has nothing to delete.
    if (s.names.data && memDeleteFDAId(&s.names, t.id3) == stOk) tlvRemoveToken(listId_, t);
  }
  refreshState();
}

void ansRegisterClass() {
  registerCommands();
  toolPanel panel;
  // The frame is the parent of the layout and the panel, so both are destroyed with it.
  panel.build = [](toolWindowFrame* frame) {
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new annotationsPanel(frame));
  };
  toolRegisterWindow(toolKind::annotations, panel);
  // Both callbacks stay registered after the window has closed, so they look up the panel or the
  // frame at each call and do nothing when there is none.
  ansSetRefillDisplay([] {
    if (annotationsPanel* p = ansPanel()) p->refill(false);
  });
  ansSetCloseWindow([] {
    if (toolWindowFrame* f = toolWindowOf(toolKind::annotations)) f->closeWindow(false);
  });
}

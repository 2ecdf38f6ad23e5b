// The people window: its panel, list and filter, menus, commands, the
// staging area's apply button and the application of people to items.
#include "vocabularies/window/peopleWindow.h"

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
#include "core/windowTexts.h"
#include "core/stringSearch.h"
#include "database/tokenEngine.h"
#include "frame/iconPictures.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/optionsColumns.h"
#include "scan/driveEngine.h"
#include "system/uiServices.h"
#include "uiservices/actions.h"
#include "uiservices/choosers.h"
#include "uiservices/menus.h"
#include "uiservices/qtStrings.h"
#include "uiservices/textControls.h"
#include "views/token/tokenListView.h"
#include "views/token/tokenListWidget.h"
#include "vocabularies/people.h"
#include "vocabularies/window/keywordsWindow.h"
#include "vocabularies/window/stagingArea.h"
#include "vocabularies/window/toolPanelParts.h"
#include "vocabularies/window/toolWindowFrame.h"

namespace {

// Carried by the web entry that contextMenu inserts. The action table sends it to applyPerson, and
// applyText tests it before its own command ranges.
constexpr uint32_t kCmdWeb = 40138;
constexpr int32_t kChooserXml = 2;
// Set at the end of the constructor. Being a QPointer it turns null by itself when the panel is
// destroyed, so pplPanel() returns null while no panel exists and onCommand can tell whether its
// panel survived an action.
QPointer<peoplePanel> g_panel;


// The QString is built before the block is freed; the view passed to qtText points into that
// block.
QString personText(const Token& t) {
  strBlock s = pplTokenText(t, 1);
  const QString q = qtText(strView(s));
  memFreeDA(&s);
  return q;
}

// Both tests, the ranges in registerCommands and the subtraction in applyText rely on the add
// command being the lowest of its group and the remove command the highest. A new command numbered
// in between would be taken as one of the group.
bool isIptcCommand(uint32_t c) { return c >= pplCmdAddIptc && c <= pplCmdRemoveIptc; }
bool isStagingCommand(uint32_t c) { return c >= pplCmdAddStaging && c <= pplCmdRemoveStaging; }

}  // namespace

peoplePanel* pplPanel() { return g_panel.data(); }

peoplePanel::peoplePanel(toolWindowFrame* frame) : QWidget(frame), frame_(frame) {
  setObjectName(QStringLiteral("peoplePanel"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(4, 2, 4, 3);
  outer->setSpacing(2);

  auto* top = new QHBoxLayout;
  filter_ = new QLineEdit(this);
  filter_->setObjectName(QStringLiteral("1419"));
  filter_->setPlaceholderText(toolText(9100));
  clear_ = new QToolButton(this);
  clear_->setObjectName(QStringLiteral("1418"));
  clear_->setIcon(dspResourceIcon(901));
  top->addWidget(filter_, 1);
  top->addWidget(clear_);
  outer->addLayout(top);

  // The record only describes the list to tlvCreate, so its column array is freed right
  // afterwards, whether or not the call succeeded. If no list record is found, the panel is still
  // built, just without the list and its connections.
  tlvRecord r{};
  r.listKind = tlvKindEntries;
  r.parentWindow = this;
  r.ownerData = 1;
  r.singleSelection = 1;
  r.viewMode = 2;
  columnEntry name = optColumnDef(4276);
  if (name.fieldId == 1) name.width = 362;
  memInitDA(&r.columns, sizeof(columnEntry), 1, false);
  memAppendDA(&r.columns, &name);
  if (tlvCreate(&r) == stOk) listId_ = r.listId;
  memFreeDA(&r.columns);
  if (tlvRecord* list = tlvRecordOf(listId_)) {
    list->window->setObjectName(QStringLiteral("peopleList"));
    outer->addWidget(list->window, 1);
    // The notice comes by reference: the menu and the answer written here travel back to the
    // sender.
    connect(list->window, &tokenListWidget::menuWanted, this, [this](viewNotice& n) {
      n.menu = contextMenu(n.selection.first, true);
      n.answer = 1;
    });
    connect(list->window, &tokenListWidget::menuChosen, this, [this](viewNotice& n) {
      if (n.command) onCommand(n.command, n.selection.first);
    });
    // A double click skips onCommand and goes straight to applyText, with the add command of the
    // chosen target. Rows that are not persons, and other targets, do nothing.
    connect(list->window, &tokenListWidget::openWanted, this, [this](const viewNotice& n) {
      const Token t = n.selection.first;
      if (t.kind != tokenKindPerson) return;
      if (target_ == pplTargetStaging)
        applyText(personText(t), pplCmdAddStaging);
      else if (target_ == pplTargetIptc)
        applyText(personText(t), pplCmdAddIptc);
    });
  }

  const toolPanelControls controls = toolAddPanelRows(this, outer);
  plus_ = controls.plus;
  minus_ = controls.minus;
  count_ = controls.count;
  tools_ = controls.tools;
  staging_ = controls.staging;
  apply_ = controls.apply;

  // The clear button needs no refill of its own, because clearing a non-empty filter emits
  // textChanged and so arrives here.
  connect(filter_, &QLineEdit::textChanged, this, [this] {
    fillList();
    enableButtons();
  });
  connect(clear_, &QToolButton::clicked, this, [this] { filter_->clear(); });
  connect(plus_, &QPushButton::clicked, this, &peoplePanel::plus);
  connect(minus_, &QPushButton::clicked, this, &peoplePanel::minus);
  // The menu is deleted before the command runs, as its command number is all that is needed. The
  // token is empty because these commands concern the whole list, not a row.
  connect(tools_, &QToolButton::clicked, this, [this] {
    QMenu* m = toolsMenu();
    const uint32_t c = uiPopupMenu(m, QCursor::pos());
    delete m;
    if (c) onCommand(c, Token{});
  });
  connect(apply_, &QToolButton::clicked, this, &peoplePanel::apply);
  auto* drop = new QMenu(apply_);
  drop->setObjectName(QStringLiteral("applyMenu"));
  // Rebuilt at each opening, so that the heading, the greyed entries and the check mark follow the
  // current items and the current action_.
  connect(drop, &QMenu::aboutToShow, this, [this, drop] {
    drop->clear();
    // The token has the person kind because contextMenu greys the apply commands for other kinds.
    // The staging commands are left out, since here the staging area is the source of the names.
    QMenu* m = contextMenu(Token{tokenKindPerson, 0, 0, 0xFFFFFFFFu, 0}, false);
    for (QAction* a : m->actions()) {
      // Reparenting must come before m is deleted, which would otherwise destroy the actions it
      // owns. As children of drop they are deleted by the clear() of the next opening.
      a->setParent(drop);
      drop->addAction(a);
      if (uiActionCommand(a) == action_) {
        a->setCheckable(true);
        a->setChecked(true);
      }
    }
    delete m;
  });
  // A find runs at once on the staging area's names. Another command is only remembered in action_
  // and runs when the apply button itself is clicked.
  connect(drop, &QMenu::triggered, this, [this](QAction* a) {
    const uint32_t c = uiActionCommand(a);
    if (c == pplCmdFindItems)
      applyText(staging_->entries(), pplCmdFindItems);
    else if (c)
      action_ = c;  // for as long as the program runs
  });
  apply_->setMenu(drop);

  fillList();
  updateCountLabel();
  enableButtons();
  g_panel = this;
}

// This body runs before the QWidget base deletes the child widgets, so the list is taken down
// through its own interface first.
peoplePanel::~peoplePanel() {
  if (listId_) tlvDestroy(listId_);
}

// Called by the reopened hook set in pplRegisterWindowClass: a reopened window starts again with
// IPTC for both the double click and the apply button.
void peoplePanel::resetTargets() {
  target_ = pplTargetIptc;
  action_ = pplCmdAddIptc;
}

// plus() adds its row directly, without asking the filter, so it is available only while the list
// shows everybody. Deleting works on a filtered list too.
void peoplePanel::enableButtons() {
  const bool ro = peopleStore().readOnly;
  plus_->setEnabled(!ro && filter_->text().isEmpty());
  minus_->setEnabled(!ro);
}

// An empty filter is passed as a null pointer, which asks for the whole list. The wait cursor is
// switched on and off by the same local text, so the two calls stay paired. With no match the list
// simply stays cleared.
void peoplePanel::fillList() {
  const std::u16string text = filter_->text().toStdU16String();
  strBlock f = strFromView(text);
  if (!text.empty()) uiUp().waitCursor(true);
  DA people = pplListEntries(text.empty() ? nullptr : &f);
  memFreeDA(&f);
  tlvClear(listId_, false, false, -1);
  if (memCountDA(&people)) tlvSetItems(listId_, &people, nullptr, false, true);
  logMsg(logDetail, "(re)filled people display...", int64_t(memCountDA(&people)), int64_t(tlvTokenCount(listId_)),
         LOGSRC, __LINE__);
  memFreeDA(&people);
  if (!text.empty()) uiUp().waitCursor(false);
}

// The number comes from the store, not from the rows shown, so typing in the filter leaves it as
// it is.
void peoplePanel::updateCountLabel() {
  count_->setText(toolCountText(pplCount(), 9032, !peopleStore().sharedText));
}

// The person must be in the store before its row is added, and the row must exist before its label
// can be edited. The resource text is only the starting name.
void peoplePanel::plus() {
  strBlock name = strFromResource(9090);
  const Token t = pplNew(name);
  memFreeDA(&name);
  tlvAddToken(listId_, t, true);
  tlvEditLabel(listId_, t, false);
  updateCountLabel();
}

// Alt turns the button into a refill, and Alt with Shift also saves and loads the list before it.
// Without Alt, the selected persons are deleted, whether or not Shift is down.
void peoplePanel::minus() {
  const uint32_t keys = uiUp().modifierKeys();
  if (keys & uiKeyAlt) {
    if (keys & uiKeyShift) {
      pplSave(false);
      pplLoad(nullptr);
    }
    fillList();
    updateCountLabel();
    return;
  }
  tlvSelection sel{};
  tlvGetSelection(listId_, &sel);
  for (const Token& t : sel.tokens) {
    if (t.kind != tokenKindPerson) continue;
    peopleStore().changed = 1;
    // The row goes only if the store really dropped the entry, which keeps list and store in step.
    if (peopleStore().people.data && memDeleteFDAId(&peopleStore().people, t.id3) == stOk) tlvRemoveToken(listId_, t);
  }
  updateCountLabel();
}

void peoplePanel::apply() {
  const QString text = staging_->entries();
  if (text.isEmpty()) return;  // an untouched area applies nothing
  // With no current item that can take IPTC people, the click ends quietly, without the log line
  // and beep that a failed application gives.
  if (isIptcCommand(action_) && toolCurrentSelection().xmpCount == 0) return;
  const statusCode st = applyText(text, action_);
  if (st != stOk) {
    logMsg(logNormal, "ppl: the staging area's people could not be applied", st, action_, LOGSRC, __LINE__);
    uiUp().beep(1);
  }
}

// The common end of the double click, the context menu, the apply button and the find. Empty text
// fails for each command; a command that matches no branch does nothing and still returns stOk.
statusCode peoplePanel::applyText(const QString& text, uint32_t command) {
  if (text.isEmpty()) return stFail;
  if (command == kCmdWeb) {
    const QString url = kwTagPageUrl(text);
    if (url.isEmpty()) return stFail;
    kwOpenTagPage(url);
    return stOk;
  }
  if (isStagingCommand(command)) {
    auto control = uiTextControl(staging_);
    const uint32_t edit = command == pplCmdAddStaging   ? strEditAppend
                          : command == pplCmdSetStaging ? strEditSet
                                                        : strEditRemove;
    return strEditWindowList(strFromView(text.toStdU16String(), true), control.get(), edit, strSepCR, false, 0);
  }
  if (command == pplCmdFindItems) {
    strBlock t = strFromView(text.toStdU16String());
    const statusCode st = pplFindItems(t);
    memFreeDA(&t);
    return st;
  }
  // The difference selects the operation: pplCmdAddIptc itself gives 0. The range test before it
  // keeps the unsigned subtraction from wrapping.
  if (isIptcCommand(command)) return toolApplyToItems(text, toolTargetIptcPeople, command - pplCmdAddIptc);
  return stOk;
}

// Returns a new menu that the caller deletes. If the popup cannot be built, an empty menu stands
// in, so callers need no null test.
QMenu* peoplePanel::toolsMenu() {
  QMenu* m = uiBuildPopup(207, this);
  if (!m) m = new QMenu(this);
  m->setObjectName(QStringLiteral("peopleTools"));
  const peopleStoreRecord& s = peopleStore();
  if (s.listLoaded) {
    // The heading shows the state of the list: with 12 people the @ becomes 12, followed by " *"
    // if there are unsaved changes. A read-only list shows the read-only text instead of the star.
    QString first = toolText(9061);
    first.replace(u'@', QString::number(pplCount()));
    if (s.readOnly)
      first += QStringLiteral(" (") + toolText(8701) + QStringLiteral(")");
    else if (s.changed)
      first += QStringLiteral(" *");
    uiMenuSetText(m, 47295, first);
  }
  uiMenuGrey(m, 47295, true);
  if (s.readOnly) uiMenuGreyAll(m, {pplCmdSave, pplCmdFlush, pplCmdGather});
  if (!filter_->text().isEmpty()) uiMenuGreyAll(m, {pplCmdSave, 48303, pplCmdFlush, pplCmdGather});
  uiMenuCheck(m, pplCmdKeepOnTop, optGetBool(prfPeopleKeepOnTop));
  uiMenuCheck(m, pplCmdAutoAdd, optGetBool(prfPeopleAutoAdd));
  return m;
}

// Builds both the menu of a row and the apply button's menu. The caller owns the result.
QMenu* peoplePanel::contextMenu(const Token& t, bool withStaging) {
  QMenu* m = uiBuildPopup(206, this);
  if (!m) m = new QMenu(this);
  m->setObjectName(QStringLiteral("personContext"));
  const toolSelection sel = toolCurrentSelection();
  // Several items are announced by their number, a single one by its name. With no item selected
  // the heading keeps the text it was built with.
  if (sel.count > 1) {
    QString h = toolText(8934);
    h.replace(QStringLiteral("%lu"), QString::number(sel.count));
    uiMenuSetText(m, 48200, h);
  } else if (sel.count == 1) {
    QString h = toolText(8935);
    h.replace(u'@', sel.firstName);
    uiMenuSetText(m, 48200, h);
  }
  uiMenuGrey(m, 48200, true);
  uiMenuGrey(m, 48201, true);
  if (sel.xmpCount == 0) uiMenuGreyAll(m, {pplCmdAddIptc, pplCmdSetIptc, pplCmdRemoveIptc});
  if (!withStaging) uiMenuRemoveAll(m, {48201, pplCmdAddStaging, pplCmdSetStaging, pplCmdRemoveStaging});
  const QString name = t.kind == tokenKindPerson ? personText(t) : QString();
  if (!name.isEmpty()) {
    QString web = toolText(9021);
    // Only the label loses its spaces, "Jane Doe" becoming "JaneDoe"; the command later receives
    // the name from personText unchanged.
    web.replace(QStringLiteral("@@"), QString(name).remove(u' '));
    QAction* a = new QAction(web, m);
    a->setData(kCmdWeb);
    // Entry 48202 marks the place of the web entry, so it may be removed only after the insertion.
    // Were it not found, Qt would append the action at the end.
    m->insertAction(uiMenuFind(m, 48202), a);
  }
  uiMenuRemove(m, 48202);
  if (t.kind != tokenKindPerson || !tokenIsValidKind(t))
    uiMenuGreyAll(m, {pplCmdAddIptc, pplCmdSetIptc, pplCmdRemoveIptc, pplCmdFindItems, pplCmdAddStaging,
                      pplCmdSetStaging, pplCmdRemoveStaging});
  return m;
}

// Runs the command through the action registry, with this panel as the target's widget, which of()
// casts back for the handlers. The result is stOk whatever the action did.
statusCode peoplePanel::onCommand(uint32_t command, const Token& t) {
  actTarget target;
  target.context = actContext::peopleWindow;
  target.widget = this;
  target.parent = t;
  actRun(command, target);
  // The action may have closed the window. Comparing the pointers touches no member, so a
  // destroyed panel is not used.
  if (g_panel == this) {
    updateCountLabel();
    enableButtons();
  }
  return stOk;
}

// ---- the commands, each its own action ----

peoplePanel* peoplePanel::of(const actTarget& t) { return qobject_cast<peoplePanel*>(t.widget); }

// Registered for the range of target commands, so the command number itself is the value that
// openWanted compares.
uint8_t peoplePanel::chooseTarget(uint32_t command, const actTarget& t) {
  if (peoplePanel* p = of(t)) p->target_ = command;
  return 1;
}

uint8_t peoplePanel::showList(uint32_t, const actTarget&) {
  uint8_t shared = peopleStore().sharedText;
  strBlock p = pplPaths(shared != 0, true, &shared);
  drveShellOpenPath(p, true);
  memFreeDA(&p);
  return 1;
}

uint8_t peoplePanel::saveList(uint32_t, const actTarget&) {
  // Marked as changed before writing and cleared only on success, so after a failed write the list
  // still counts as unsaved.
  peopleStore().changed = 1;
  if (pplWriteLists() == stOk) peopleStore().changed = 0;
  return 1;
}

uint8_t peoplePanel::saveListAs(uint32_t, const actTarget&) {
  strBlock none = strFromView(u"");
  strBlock path = dspGetFileName(none, true, kChooserXml);
  memFreeDA(&none);
  if (strLength(path))
    pplSaveTo(true, false, &path, strEndsWithAnsi(path, ".txt", 0) ? pplFormatText : pplFormatXml);
  memFreeDA(&path);
  return 1;
}

uint8_t peoplePanel::loadList(uint32_t, const actTarget& t) {
  strBlock start = pplPaths(false, false, nullptr);
  strBlock path = dspGetFileName(start, false, kChooserXml);
  memFreeDA(&start);
  if (strLength(path)) {
    peoplePanel* p = of(t);
    // The rows are cleared first because their tokens refer to entries of the list about to be
    // replaced. The refill follows once the new list is loaded; the count label and buttons are
    // brought up to date by onCommand.
    if (p) tlvClear(p->listId_, false, false, -1);
    pplSave(false);
    pplLoad(&path);
    // Another file's list replaces the global list at the next save.
    if (!pplIsSharedTextPath(path)) {
      peopleStore().changed = 1;
      peopleStore().readOnly = 0;
    }
    if (p) p->fillList();
  }
  memFreeDA(&path);
  return 1;
}

uint8_t peoplePanel::flushList(uint32_t, const actTarget& t) {
  // The rows go before the store is saved, and this action does not fill them again.
  if (peoplePanel* p = of(t)) tlvClear(p->listId_, false, false, -1);
  pplSave(false);
  return 1;
}

uint8_t peoplePanel::gather(uint32_t, const actTarget&) {
  pplGatherAsk();
  return 1;
}

uint8_t peoplePanel::keepOnTop(uint32_t, const actTarget& t) {
  // The new state is the opposite of the stored option, the same one toolsMenu uses for its check
  // mark.
  if (peoplePanel* p = of(t)) p->frame_->setKeepOnTop(!optGetBool(prfPeopleKeepOnTop));
  return 1;
}

uint8_t peoplePanel::autoAdd(uint32_t, const actTarget&) {
  optSetBool(prfPeopleAutoAdd, optGetBool(prfPeopleAutoAdd) ? 0 : 1);
  return 1;
}

// The person of the row to the items, the staging area, a find or the web.
uint8_t peoplePanel::applyPerson(uint32_t command, const actTarget& t) {
  peoplePanel* p = of(t);
  // Turns away tokens that are not persons, such as the empty one that the tools menu passes.
  if (!p || t.parent.kind != tokenKindPerson) return 0;
  p->applyText(personText(t.parent), command);
  return 1;
}

// The static flag makes repeated calls harmless. Each row gives a first and last command, a name
// and a handler; a last command of 0 stands for a single command.
void peoplePanel::registerCommands() {
  static bool done = false;
  if (done) return;
  done = true;
  actRegister(actContext::peopleWindow,
              {{pplTargetStaging, pplTargetIptc, "people.doubleClickTarget", chooseTarget},
               {pplCmdShowList, 0, "people.showList", showList},
               {pplCmdSave, 0, "people.save", saveList},
               {pplCmdSaveAs, 0, "people.saveAs", saveListAs},
               {pplCmdLoad, 0, "people.load", loadList},
               {pplCmdFlush, 0, "people.flush", flushList},
               {pplCmdGather, 0, "people.gather", gather},
               {pplCmdKeepOnTop, 0, "people.keepOnTop", keepOnTop},
               {pplCmdAutoAdd, 0, "people.autoAdd", autoAdd},
               {kCmdWeb, 0, "people.webPage", applyPerson},
               {pplCmdAddIptc, pplCmdRemoveIptc, "people.iptcPeople", applyPerson},
               {pplCmdAddStaging, pplCmdRemoveStaging, "people.stagingArea", applyPerson},
               {pplCmdFindItems, 0, "people.findItems", applyPerson}});
}

// Hooks the panel into the frame and the store. The callbacks capture nothing and look the panel
// up through pplPanel() at each call, so a change of the list while the window is closed does
// nothing here.
void pplRegisterWindowClass() {
  peoplePanel::registerCommands();
  toolPanel panel;
  panel.build = [](toolWindowFrame* frame) {
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new peoplePanel(frame));
  };
  panel.reopened = [](toolWindowFrame*) {
    if (peoplePanel* p = pplPanel()) p->resetTargets();
  };
  toolRegisterWindow(toolKind::people, panel);
  pplSetFillDisplay([] {
    if (peoplePanel* p = pplPanel()) {
      p->fillList();
      p->updateCountLabel();
    }
  });
}

/*
 * Turns lists of menu entries into Qt menus, shows them and carries out the chosen command. Both
 * menus first gather the state they depend on into one context, let the entry builders decide what
 * appears, and convert the result with addEntries. The command then runs on a scope that holds a
 * copy of the row, after the menu has returned its number. The edit-field menu also sorts out the
 * pastes and plain edit commands, which work on the edit widget instead of going through
 * ispRunCommand.
 */
#include "inspector/window/ispToolsMenu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <memory>

#include "core/stringEngine.h"
#include "database/tokenEngine.h"
#include "frame/iconPictures.h"
#include "frame/menus/columnEditMenus.h"
#include "frame/submenus/findSimilarMenu.h"
#include "generatorlink/writeback/writeBack.h"
#include "inspector/ispInspector.h"
#include "inspector/ispLookups.h"
#include "inspector/ispRowServices.h"
#include "inspector/window/ispCommands.h"
#include "inspector/window/ispPane.h"
#include "inspector/window/ispWindow.h"
#include "uiservices/actions.h"
#include "uiservices/clipboard.h"
#include "uiservices/menus.h"
#include "views/window/windowManager.h"
#include "vocabularies/keywords.h"
#include "vocabularies/people.h"
#include "vocabularies/xmpPresets.h"

namespace {

QString qs(const std::u16string& s) { return QString::fromStdU16String(s); }

std::u16string findPhrase(uint16_t id) { return dspFindLabel(id, true); }

// What both menus read of the panes, the lists, the clipboard, the presets
// and the main menu.
ispMenuContext menuContext() {
  const ispInspector& st = isp();
  ispMenuContext c;
  c.findLabel = findPhrase;
  // The vocabulary panes float as tool windows of their own.
  c.keywordPaneShown = wmWindowShown(0, paneKeywords) != 0;
  c.peoplePaneShown = wmWindowShown(0, panePeople) != 0;
  c.annotationsPaneShown = wmWindowShown(0, paneAnnotations) != 0;
  c.keywordsReadOnly = keywordStore().readOnly != 0;
  c.peopleReadOnly = peopleStore().readOnly != 0;
  const QMimeData* clip = amClipboardData();
  c.clipboardHasBitmap = clip && clip->hasImage();
  c.clipboardHasText = clip && clip->hasText();
  // A record is recognised by its marker inside the clipboard's text, so a clipboard with a record
  // counts as having text as well.
  c.clipboardHasRecord = c.clipboardHasText && clip->text().contains(QStringLiteral("<IPTC>"));
  // Asked only when something is shown and the upcall is set; otherwise the context keeps its
  // default.
  if (st.shown.kind && wbUp().kindHasXmp) c.shownKindHasXmp = wbUp().kindHasXmp(tokenFileType(st.shown, false));
  if (QAction* tags = uiCommandAction(ispCmdEditTags)) c.editTagsText = tags->text().toStdU16String();
  for (const xppMenuItem& p : xppPresetsMenu(true)) {
    ispMenuEntry e;
    e.kind = p.kind;
    e.command = p.command;
    e.text = p.text;
    c.presets.push_back(std::move(e));
  }
  return c;
}

// The commands of the edit menu 175, carried out on the field itself.
bool isEditCommand(uint32_t command) {
  // The range test relies on the ids from undo to delete being consecutive; select all lies
  // outside it and is named on its own.
  return (command >= dspCmdEditUndo && command <= dspCmdEditDelete) || command == dspCmdEditSelectAll;
}

// The entries as actions of the menu, before the action (null: at the end).
void addEntries(QMenu* menu, const std::vector<ispMenuEntry>& entries, QAction* before = nullptr) {
  for (const ispMenuEntry& e : entries) {
    if (e.kind == menuEntryKind::separator) {
      menu->insertSeparator(before);
      continue;
    }
    if (e.kind == menuEntryKind::popup) {
      auto* sub = new QMenu(qs(e.text), menu);
      menu->insertMenu(before, sub);
      // The submenu is new and empty, so its entries are appended without a position, however deep
      // the nesting goes.
      addEntries(sub, e.submenu);
      if (e.iconId) sub->menuAction()->setIcon(dspResourceIcon(uint16_t(e.iconId)));
      continue;
    }
    auto* a = new QAction(qs(e.text), menu);
    menu->insertAction(before, a);
    a->setData(e.command);
    a->setObjectName(QString::number(e.command));
    if (e.checked) {
      a->setCheckable(true);
      a->setChecked(true);
    }
    // Two conditions must hold: the entry builder did not grey the entry, and the inspector has a
    // handler for its command. Popups skip this test and leave it to their own entries.
    a->setEnabled(!e.grey && ispCommandCarried(e.command));
    if (e.iconId) a->setIcon(dspResourceIcon(uint16_t(e.iconId)));
  }
}

}  // namespace

QMenu* ispBuildToolsMenu(const std::vector<ispMenuEntry>& entries, QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setObjectName(QStringLiteral("InspectorContentTools"));
  addEntries(menu, entries);
  return menu;
}

void ispShowToolsMenu(ispHandle target, uint32_t, int32_t x, int32_t y, uint16_t viewKind, bool list, bool persons,
                      bool iptc, const ispRow* row) {
  uint32_t section = 0;
  if (row) {
    ispRow* found = nullptr;
    // The row is already known; this lookup is made for the section number, which stays 0 for a
    // click on a header.
    ispFindRowOfWindow(target, &found, ispRoleAny, &section);
  }
  const std::vector<ispMenuEntry> entries =
      ispContentMenu(viewKind, list, persons, iptc, row, section, menuContext());
  if (entries.empty()) return;
  // The row may go while the menu is open (a refresh): the commands run on
  // its copy.
  ispCommandScope scope;
  scope.clicked = target;
  scope.hasRow = row != nullptr;
  if (row) scope.row = *row;
  // The menu has a parent and an owner here. Deleting it at the end of the function also takes it
  // off the parent's children, so it is not deleted twice.
  std::unique_ptr<QMenu> menu(ispBuildToolsMenu(entries, ispWindowObject()));
  const uint32_t command = uiPopupMenu(menu.get(), QPoint(x, y));
  ispRunCommand(command, scope, uint32_t(QApplication::keyboardModifiers()));
}

int32_t ispEditFieldMenu(const ispRow* row, bool keywords, bool iptc, QWidget* edit) {
  if (!row) return -1;
  ispMenuContext c = menuContext();
  c.editSelection = ispSelectedText(edit);
  const std::vector<ispMenuEntry> entries = ispEditFieldEntries(*row, keywords, iptc, c);
  std::unique_ptr<QMenu> menu(uiBuildPopup(dspMenuEditControl, ispWindowObject()));
  if (!menu) return 0;
  menu->setObjectName(QStringLiteral("InspectorEditField"));
  // The entries go above the first edit item. On an empty menu value(0) gives null, and they are
  // appended instead.
  addEntries(menu.get(), entries, menu->actions().value(0));
  ispCommandScope scope;
  scope.clicked = row->valueWindow;
  scope.hasRow = true;
  scope.row = *row;
  scope.edit = edit;
  const uint32_t command = dspEditCtlMenu(edit, menu.get());
  // The menu is gone before the command runs; from here on the command number and the scope are
  // all that is needed.
  menu.reset();
  if (!command) return 0;
  // Pasting into the tall edits converts the list separators; plain text
  // goes in as it is.
  if (command == dspCmdEditPastePlain || (command == dspCmdEditPaste && ispRowShownKind(scope.row) == ispKindTallEdit))
    return ispPasteText(scope.row, command, true) == stOk ? 1 : 0;
  // Edit commands act on the widget and not on the row, so the target carries the edit itself.
  // They report 0, as 1 is kept for the pastes above.
  if (isEditCommand(command)) {
    dspRegisterEditCommands();
    actTarget t{actContext::textField};
    t.widget = edit;
    actRun(command, t);
    return 0;
  }
  ispRunCommand(command, scope, uint32_t(QApplication::keyboardModifiers()));
  return 0;
}

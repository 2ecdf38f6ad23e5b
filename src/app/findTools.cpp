// The find tools and duplicate tools menus and their commands.
#include "app/findTools.h"

#include <QAction>
#include <QMenu>
#include <QWidget>
#include <iterator>

#include "app/appPoster.h"
#include "app/collectionCommands.h"
#include "app/mainWindow.h"
#include "app/quickFind.h"
#include "app/tokenCommands.h"
#include "collections/smartFolders.h"
#include "core/appEvents.h"
#include "core/log.h"
#include "core/serviceTable.h"
#include "database/tokenEngine.h"
#include "database/tokenKinds.h"
#include "exchange/exportEntry.h"
#include "findui/find/findWindows.h"
#include "frame/mainMenu/mainMenu.h"
#include "frame/submenus/submenus.h"
#include "prefs/optionIds.h"
#include "findui/findDuplicates/model/dupResults.h"
#include "prefs/options.h"
#include "resources/commandIds.h"
#include "search/queryEngine.h"
#include "system/uiServices.h"
#include "uiservices/actions.h"
#include "uiservices/menus.h"
#include "views/panes/paneTokens.h"
#include "views/panes/windowPanes.h"
#include "views/window/windowManager.h"
#include "views/window/wmHistory.h"
#include "views/window/wmDispatch.h"

namespace {

constexpr uint32_t menuFindTools = 183, menuDuplicateFindTools = 197;
constexpr int kDeleteTitleMax = 30;


// ---- the duplicate search's hooks ----------------------------------------------------------------

// The duplicate finder's last results (findui/findDuplicates/model); its
// dialog and its pane come later and do nothing meanwhile.
void clearDuplicateResults() { fdClearResults(false); }
void nothing() {}
void noToken(const Token&) {}

constinit serviceTable<amDuplicateHooks> g_duplicates{{fdHasResults, fdHasDuplicates, fdHasUniques,
                                                       fdDuplicatesList, fdUniquesList, nothing,
                                                       clearDuplicateResults, nothing, noToken, noToken, nothing}};

const amDuplicateHooks& dups() { return g_duplicates.get(); }

// ---- the window, its view and its subject -------------------------------------------------------

// The record of the window shown in the centre slot (absent when none is).
wmWinInfo centreRecord() {
  const uint32_t number = wmWindowInSlot(slotCentre);
  return number ? wmGetWinInfo(number, 0, nullptr, 0, 0) : wmWinInfo{};
}

// The view id a command or menu names: -1 is the centre slot's view.
int64_t resolveView(int64_t viewId) {
  if (viewId != -1) return viewId;
  const wmWinInfo r = centreRecord();
  return wmPresent(r) ? int64_t(r.viewId) : -1;
}

bool isFindWindow(int64_t viewId) { return viewId > 0 && viewId <= 0xFFFFFFFF && findWndFindId(uint32_t(viewId)) >= 0; }

// The find window the commands act on: the view's when it is one, else the
// find pane's, else the first find window.
uint32_t findWindowOf(int64_t view) {
  if (isFindWindow(view)) return uint32_t(view);
  const int64_t pane = wmPaneViewId(paneFind);
  return isFindWindow(pane) ? uint32_t(pane) : findAnyWindow;
}

Token shownTokenOf(uint32_t window) {
  findWndLocked rec(window);
  return rec ? rec->shownToken : Token{};
}

// The token a view shows: its record's, for a find window without one the
// token the window shows itself.
Token viewToken(int64_t view) {
  Token t{};
  if (view > 0) t = wmGetWinInfo(0, 0, nullptr, uint32_t(view), 0).token;
  if (!tokenIsValidKind(t) && isFindWindow(view)) t = shownTokenOf(uint32_t(view));
  return t;
}

bool isUnsavedFind(const Token& t) {
  for (uint32_t special : {tokenSpecialQuickFind, tokenSpecialFindResults, tokenSpecialFindQuery})
    if (tokenCompare(t, tokenSpecial(special)) == 0) return true;
  return false;
}

// An album, or a smart folder that is no unsaved find.
bool isSavedCollection(const Token& t) {
  return tokenIsValidKind(t) && (t.kind == tokenKindAlbum || (t.kind == tokenKindSmartFolder && !isUnsavedFind(t)));
}

void post(uint32_t event, const Token& t, int64_t value = 0) {
  Token copy = t;
  mainPostMessage(event, &copy, value);
}

bool windowDocked(uint32_t window) { return wmIsDocked(nullptr, 0, window) != 0; }

// The token becomes the find window's: its record's and its own, and the
// info bar's while the window is docked (the find editor's button checked
// as asked).
void showAsWindowToken(uint32_t window, const Token& t, bool setWindowToken, int editorButton) {
  wmSetPaneToken(t, 0, window, false);
  if (setWindowToken) findWndSetToken(window, t);
  if (!windowDocked(window)) return;
  wmShellUp().showTokenIn(paneInfoBar, t);
  if (editorButton >= 0) wmSetInfoBarButton(cmdFindEditor, editorButton != 0);
}

// The criteria shown or hidden (toggled): the state that results, hidden
// when the window cannot be had.
bool setCriteria(uint32_t window, bool toggle, bool show) {
  findWndLocked rec(window);
  if (!rec) return false;
  findWndShowCriteria(*rec.get(), toggle ? !rec->criteriaShown : show);
  return rec->criteriaShown != 0;
}

// ---- the menus ------------------------------------------------------------------------------------

QMenu* findToolsMenu(uint32_t window, const Token& t) {
  QMenu* m = uiBuildPopup(menuFindTools);
  if (!m) return nullptr;
  m->setObjectName(QStringLiteral("findToolsMenu"));
  if (findWndCriteriaShown(window)) uiMenuCheck(m, cmdEditSmartFolder, true);
  if (tokenIsValidKind(t) && t.kind == tokenKindSmartFolder)
    uiMenuGreyAll(m, {cmdSaveQuery, cmdDelete, cmdRename, cmdDuplicateCollection}, isUnsavedFind(t));
  const wmWinInfo pane = wmGetWinInfo(0, paneFind, nullptr, 0, 0);
  uiMenuRemove(m, wmPresent(pane) && pane.docked ? cmdDockFindWindow : cmdPopOutFind);
  return m;
}

QMenu* duplicateToolsMenu() {
  QMenu* m = uiBuildPopup(menuDuplicateFindTools);
  if (!m) return nullptr;
  m->setObjectName(QStringLiteral("duplicateToolsMenu"));
  // Delete becomes the popup of the three clean-ups under its text.
  if (QAction* item = uiMenuFind(m, cmdDelete)) {
    const QString title = item->text().left(kDeleteTitleMax);
    QMenu* del = dspMenuOfModel(dspDeleteMenu(false, false, false, true), title, m);
    del->setObjectName(QStringLiteral("duplicatesDeleteMenu"));
    uiMenuInsertSubmenu(m, cmdDelete, del, title);
    uiMenuRemove(m, cmdDelete);
  }
  if (!dups().hasResults()) uiMenuGreyAll(m, {cmdPurgeResults, cmdResultsTreeWindow});
  if (!dups().hasDuplicates())
    uiMenuGreyAll(m, {cmdShowDuplicatesWindow, cmdAlbumOfDuplicates, cmdExportDuplicates, cmdShowAllWindow,
                      cmdShowWithDuplicatesWindow, cmdAlbumOfWithDuplicates, cmdExportWithDuplicates});
  if (!dups().hasUniques()) uiMenuGreyAll(m, {cmdShowUniquesWindow, cmdAlbumOfUniques, cmdExportUniques});
  return m;
}

// ---- the duplicate search's commands --------------------------------------------------------------

DA listFor(uint32_t command) {
  switch (command) {
    case cmdAlbumOfWithDuplicates:
    case cmdExportWithDuplicates:
    case cmdDeleteWithDuplicates:
      return dups().duplicatesList(true, false);
    case cmdAlbumOfDuplicates:
    case cmdExportDuplicates:
    case cmdDeleteDuplicates:
      return dups().duplicatesList(false, true);
    default:
      return dups().uniquesList();
  }
}

void newAlbumOf(uint32_t command) {
  DA list = listFor(command);
  if (memCountDA(&list)) {
    Token root{};
    amNewAlbum(root, &list, nullptr, true);
  }
  memFreeDA(&list);
}

void exportOf(uint32_t command, uint16_t containerKind) {
  DA list = listFor(command);
  const Token container = amDuplicateToken(containerKind);
  if (memCountDA(&list)) expExport(&list, &container, 0, false, nullptr);
  memFreeDA(&list);
}

// The items go from their catalogs and their volume, after one question;
// never while file deletion is off.
void deleteOf(uint32_t command) {
  const bool uniques = command == cmdDeleteUniques;
  if (!(uniques ? dups().hasUniques() : dups().hasDuplicates())) return;
  if (!optGetBool(prfEnableFileDelete)) return;
  uiDeletionRequest request{1, 1, 1, 1, Token{}};
  if (uiUp().dialog(uiDlgConfirmDeletion, &request) != uiAnswerOk) return;
  DA list = listFor(command);
  deleteTokenList(&list, amDuplicateToken(uniques ? tokenKindUniques : tokenKindDupResults), true, false);
  memFreeDA(&list);
  dups().refreshLabels();
}

uint8_t duplicateCommand(uint32_t command) {
  switch (command) {
    case cmdNewDuplicateSearch:
    case cmdDuplicateFinder:
      dups().newSearch();
      return 1;
    case cmdPurgeResults:
      dups().clearResults();
      return 1;
    case cmdShowWithDuplicatesWindow:
      dups().showInNewWindow(amDuplicateToken(tokenKindHasDuplicates));
      return 1;
    case cmdShowDuplicatesWindow:
      dups().showInNewWindow(amDuplicateToken(tokenKindDuplicates));
      return 1;
    case cmdShowAllWindow:
      dups().showInNewWindow(amDuplicateToken(tokenKindDupResults));
      return 1;
    case cmdShowUniquesWindow:
      dups().showInNewWindow(amDuplicateToken(tokenKindUniques));
      return 1;
    case cmdShowDuplicates:
      dups().showInPane(amDuplicateToken(tokenKindDupResults));
      return 1;
    case cmdResultsTreeWindow:
      if (dups().hasResults()) dups().showTreeInNewWindow();
      return 1;
    case cmdShowUniques:
      dups().showInPane(amDuplicateToken(tokenKindUniques));
      return 1;
    case cmdAlbumOfWithDuplicates:
    case cmdAlbumOfDuplicates:
    case cmdAlbumOfUniques:
      newAlbumOf(command);
      return 1;
    case cmdExportWithDuplicates:
    case cmdExportDuplicates:
      exportOf(command, tokenKindDupResults);
      return 1;
    case cmdExportUniques:
      exportOf(command, tokenKindUniques);
      return 1;
    case cmdDeleteWithDuplicates:
    case cmdDeleteDuplicates:
    case cmdDeleteUniques:
      deleteOf(command);
      return 1;
    default:
      return 0;
  }
}

// ---- the find window's commands ------------------------------------------------------------------

void save(uint32_t window, const Token& s) {
  if (!isSavedCollection(s) || s.kind != tokenKindSmartFolder) return;
  findQuery q = findWndGetQuery(window);
  sfSetQuery(s, &q);
  queryFree(&q, 0);
  const statusCode st = sfSaveToken(s, false);
  if (st != stOk) logErr(st, LOGSRC, __LINE__, s.id2);
  post(appEventObjectChanged, s);
  post(appEventTokenToPane, s, paneInspector);
}

void saveAsNewSmartFolder(uint32_t window) {
  findQuery q = findWndGetQuery(window);
  Token root = tokenSpecial(tokenSpecialSmartFolders);
  Token created{};
  amNewSmartFolder(root, &created, &q);
  queryFree(&q, 0);
  if (!tokenIsValidKind(created)) return;
  showAsWindowToken(window, created, true, -1);
}

// A command on the collection object through the collections' own commands
// (the label edited in the collections tree, the copy, the deletion).
void collectionCommand(uint32_t command, const Token& s) {
  if (!isSavedCollection(s)) return;
  tlvSelection one{};
  one.first = s;
  one.count = 1;
  one.tokens = {s};
  amTokenCommand(paneCollections, command, one, 0);
}

// New Empty Query and Load Last Used Query end alike: the window's record
// shows the new find and, docked, so does the info bar.
void newQueryEnd(uint32_t window) {
  showAsWindowToken(window, tokenSpecial(tokenSpecialFindResults), false, 1);
}

uint8_t findCommand(uint32_t command, int64_t view) {
  const uint32_t window = findWindowOf(view);
  const Token s = viewToken(window == findAnyWindow ? view : int64_t(window));
  switch (command) {
    case cmdRename:
    case cmdDelete:
    case cmdDuplicateCollection:
      collectionCommand(command, s);
      return 1;
    case cmdEditSmartFolder:
    case cmdFindEditor:
      // The button shows the state that results (hidden when the window
      // cannot be had), also when it was the button that was pressed.
      wmSetInfoBarButton(cmdFindEditor, setCriteria(window, true, false));
      return 1;
    case cmdSaveQuery:
      save(window, s);
      return 1;
    case cmdSaveQueryAsFile:
      findWndSaveQueryAs(window);
      return 1;
    case cmdSaveAsNewSmartFolder:
      saveAsNewSmartFolder(window);
      return 1;
    case cmdStopFind:
      findWndStopFind(window);
      return 1;
    case cmdPopOutFind:
    case cmdDockFindWindow:
    case cmdDockFind:
      wmMovePane(paneFind, wmIsDocked(nullptr, paneFind, 0) ? uint32_t(slotOwnWindow) : 0u, false);
      // The centre the find pane leaves shows again what it showed before.
      if (!wmIsDocked(nullptr, paneFind, 0)) wmHistoryShow();
      return 1;
    case cmdReloadSmartFolder:
      if (isSavedCollection(s) && s.kind == tokenKindSmartFolder) amShowSmartFolder(s, true, false);
      return 1;
    case cmdNewEmptyQuery:
      findWndNewQuery(window);
      newQueryEnd(window);
      return 1;
    case cmdLoadLastQuery:
      findWndLoadLastQuery(window);
      setCriteria(window, false, true);
      newQueryEnd(window);
      return 1;
    default:
      return 0;
  }
}

// The find windows' tools button.
uint32_t windowMenu(uint32_t windowId, const QPoint& at) {
  return uint32_t(amTrackFindToolsMenu(findWndHwnd(windowId), at, int64_t(windowId)));
}
void windowMenuCommand(uint32_t windowId, uint32_t command) {
  amRegisterCommands();
  actRun(command, actTarget{actContext::findWindow, paneFind, windowId, nullptr, Token{}});
}

// The find and duplicate tools in the find window's context, on the window
// the menu came from.
uint8_t toolsCommand(uint32_t command, const actTarget& a) { return amFindToolsCommand(int64_t(command), a.viewId); }
constexpr actCommand kToolsCommands[] = {
    {cmdRename, 0, "find.rename", toolsCommand},
    {cmdDelete, 0, "find.delete", toolsCommand},
    {cmdEditSmartFolder, cmdFindEditor, "find.tools", toolsCommand},
    {cmdPopOutFind, cmdDockFindWindow, "find.dock", toolsCommand},
    {cmdDockFind, 0, "find.dock", toolsCommand},
    {cmdReloadSmartFolder, cmdLoadLastQuery, "find.query", toolsCommand},
    {cmdDuplicateCollection, 0, "find.duplicate", toolsCommand},
    {cmdNewDuplicateSearch, cmdPurgeResults, "duplicates.search", toolsCommand},
    {cmdShowWithDuplicatesWindow, cmdExportWithDuplicates, "duplicates.withDuplicates", toolsCommand},
    {cmdShowDuplicates, cmdResultsTreeWindow, "duplicates.duplicates", toolsCommand},
    {cmdShowUniques, cmdExportUniques, "duplicates.uniques", toolsCommand},
    {cmdDeleteWithDuplicates, cmdDeleteUniques, "duplicates.delete", toolsCommand},
};

}  // namespace

const amDuplicateHooks& amDuplicatesUp() { return g_duplicates.get(); }
void setAmDuplicateHooks(const amDuplicateHooks* t) { g_duplicates.set(t); }

Token amDuplicateToken(uint16_t kind) { return Token{kind, tokenNoId, 0, 0, 0}; }

QMenu* amFindToolsMenu(int64_t viewId, const Token& t) {
  const int64_t view = resolveView(viewId);
  if (tokenKindAllows(t, tokenCapDuplicates)) return duplicateToolsMenu();
  // Found items and the smart folders with their groups.
  if (t.kind == tokenKindFoundItem || t.kind == tokenKindSmartGroup || t.kind == tokenKindSmartFolder)
    return findToolsMenu(isFindWindow(view) ? uint32_t(view) : findWindowOf(view), t);
  return nullptr;
}

int64_t amTrackFindToolsMenu(QWidget* owner, const QPoint& at, int64_t viewId) {
  const int64_t view = resolveView(viewId);
  Token t = viewToken(view);
  if (!tokenIsValidKind(t)) t = wmPaneToken(paneInfoBar, 0);
  QMenu* m = amFindToolsMenu(view, t);
  if (!m) return -1;
  if (owner) m->setParent(owner, m->windowFlags());
  // Right-aligned: the menu ends at the point.
  const uint32_t command = uiPopupMenu(m, QPoint(at.x() - m->sizeHint().width(), at.y()));
  delete m;
  return command;
}

uint8_t amFindToolsCommand(int64_t command, int64_t viewId) {
  if (command <= 0 || command > 0xFFFF) return 0;
  const int64_t view = resolveView(viewId);
  if (duplicateCommand(uint32_t(command))) return 1;
  return findCommand(uint32_t(command), view);
}

uint8_t amShowSmartFolder(const Token& s, bool showCriteria, bool run) {
  uiUp().waitCursor(true);
  const findQuery* q = sfSmartFolderQuery(s);
  uiUp().waitCursor(false);
  wmShowPane(paneFind, true, true);
  const int64_t pane = wmPaneViewId(paneFind);
  if (!isFindWindow(pane)) return 0;
  const uint32_t window = uint32_t(pane);
  // A smart folder without criteria (a new one) opens its criteria for the
  // user to fill in; it runs, and its criteria are checked, only once asked.
  const bool criteria = q && q->rowCount > 0;
  if (criteria) {
    // Run (or shown for editing) as an automated find of a copy: a find of
    // the window still ending is cancelled and this one starts after it.
    if (findQuery* copy = findQueryNew(q)) {
      findRunAutomated(copy, &s, showCriteria, run);
      queryFree(copy, 1);
    }
    showAsWindowToken(window, s, true, findWndCriteriaShown(window) ? 1 : 0);
    return 0;
  }
  if (q) findWndSetQuery(window, *q);
  else findWndNewQuery(window);
  const bool shown = setCriteria(window, false, true);
  showAsWindowToken(window, s, true, shown ? 1 : 0);
  findWndFocusLastValue(window);
  return 0;
}

void amRegisterFindToolsCommands() { actRegister(actContext::findWindow, kToolsCommands, std::size(kToolsCommands)); }

void amRegisterFindTools() {
  findShellHooks h{};
  h.windowMenu = windowMenu;
  h.windowMenuCommand = windowMenuCommand;
  setFindShellHooks(&h);
}

#include "views/window/wmDispatch.h"

#include <QGuiApplication>
#include <vector>

#include "core/appEvents.h"
#include "core/log.h"
#include "core/serviceTable.h"
#include "core/stringEdit.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "prefs/options.h"
#include "scan/autoUpdateList.h"
#include "system/uiServices.h"
#include "uiservices/appSignals.h"
#include "uiservices/messageTexts.h"
#include "views/window/windowManager.h"

namespace {

// ---- the hooks' defaults: nothing happens ----

void noShowTokenInList(const Token&, bool, bool) {}
void noRefreshMenus(const Token&) {}
void noFillPane(uint32_t, uint32_t, bool) {}
void noShowTokenIn(uint32_t, const Token&) {}
void noInspectorShow(const Token&) {}
void noRorOdovedShow(const Token&, bool) {}
void noMapShow(bool, double, double) {}
void noTokenToPane(const Token&, uint32_t) {}
void noAction() {}
void noStatusCounts(int64_t, int64_t, int64_t) {}
bool noStatusText(int, const strBlock&) { return false; }
void noCheckTokenMenus(const wmSelChangeRecord&) {}
void noCheckCommand(uint16_t, bool) {}
void noErrorMessage(uint32_t, uint32_t, const Token*) {}
strBlock fieldOneText(const Token& t) { return tokenGetText(t, 1, 0, 0); }
// The progress windows of the UI services: an unknown id has no cancel event.
bool closeProgress(uint32_t id) {
  if (id == 0 || uiProgressUp().cancelEvent(id) == 0) return false;
  uiProgressUp().destroy(id);
  return true;
}
// The count shown, then the step to the record's value; the step's answer
// (22036 when the user cancelled). The setters store the update and never
// wait for the user-interface thread.
int64_t progressStep(const wmProgressRecord& r) {
  uiUp().progressCount(r.progressId, r.position);
  return uiUp().progressPos(r.progressId, r.position);
}

constinit serviceTable<wmShellHooks> g_hooks{{
    noShowTokenInList, noShowTokenInList, noRefreshMenus,  noFillPane, noShowTokenIn, noTokenToPane, noAction,
    noInspectorShow,   noAction,          noRorOdovedShow, noMapShow,  noAction,      noStatusCounts,
    noStatusText,      noAction,          noCheckTokenMenus,
    noCheckCommand,    noErrorMessage, fieldOneText,      closeProgress, progressStep,
}};

const wmShellHooks& up() { return g_hooks.get(); }

// The auto-update list follows a move also while no AutoUpdate window is open.
void aupdFollowMove(const wmMoveRecord& move) {
  aupdDropRecord drop{move.dragged, move.further.data(), move.further.size(), move.target, move.keep != 0};
  aupdObjectsMoved(drop);
}

bool sameToken(const Token& a, const Token& b) { return tokenCompare(a, b) == 0; }

wmWinInfo pane(uint32_t paneId) { return wmGetWinInfo(0, paneId, nullptr, 0, 0); }

int64_t viewIdOf(uint32_t paneId) { return wmPaneViewId(paneId); }

// Whether a list's container shows the token or lies within it.
bool showsOrWithin(const Token& container, const Token& t) {
  return sameToken(container, t) ||
         ((t.kind == tokenKindCatalog || t.kind == tokenKindItem) && tokenIsWithin(container, t));
}

// The explorer windows and the lists other than the item list, each looked
// up again (a snapshot of the numbers: windows that an earlier step closed
// are passed over, and none is skipped).
template <class F>
void eachOtherList(F&& f) {
  std::vector<uint32_t> numbers;
  for (const wmWinInfo& r : wmAllWindows())
    if ((r.viewKind == vkTokenList || r.viewKind == vkExplorer) && r.paneId != paneItemList)
      numbers.push_back(r.windowNumber);
  for (uint32_t n : numbers) {
    wmWinInfo r = wmGetWinInfo(n, 0, nullptr, 0, 0);
    if (wmPresent(r)) f(r);
  }
}

// The status bar's part 2, logged when the status bar does not take the text.
void syncText(const strBlock& text) {
  if (!up().setStatusText(wmSyncTextPart, text)) logErr(stFail, __FILE__, __LINE__, wmSyncTextPart);
}

void syncTextOf(const char16_t* lead, uint32_t stringId) {
  strBlock s = strFromView(lead);
  if (stringId) strAppendResource(&s, stringId);
  syncText(s);
  strFreeIfTemp(&s, true);
}

// The override cursors: one at a time, the arrow restores.
void setCursor(bool on, Qt::CursorShape shape) {
  static int depth = 0;
  while (depth > 0) {
    QGuiApplication::restoreOverrideCursor();
    --depth;
  }
  if (on && QGuiApplication::instance()) {
    QGuiApplication::setOverrideCursor(QCursor(shape));
    ++depth;
  }
}

// A message text in a box: with a token, titled with the program's name,
// " - " and the token's information text.
int64_t messageText(const Token* token, const strBlock& text) {
  strBlock caption{};
  if (token && token->kind != 0) {
    caption = strFromResource(0);
    strAppendWide(&caption, u" - ");
    strBlock info = up().tokenInfoText(*token);
    strAppend(&caption, info, true);
  }
  int64_t answer = uiUp().messageBox(text, 0, caption);
  strFreeIfTemp(&caption, true);
  return answer;
}

// The missing catalog folder: string 9255 with every "@@" the path, a
// warning with Retry and Cancel.
int64_t libraryMissing(const strBlock* path) {
  strBlock text = strFromResource(9255);
  strReplace(&text, strFromView(u"@@"), path ? *path : strBlock{}, 0, false, true, false);
  strBlock caption = strFromResource(0);
  int64_t answer = uiUp().messageBox(text, uiBoxRetryCancel | uiBoxWarning, caption);
  strFreeIfTemp(&text, true);
  strFreeIfTemp(&caption, true);
  return answer;
}

void refreshCounts() { up().updateStatusCounts(); }

// ---- the catalog model ----

void objectAdded(const Token&) { refreshCounts(); }

// The lists other than the item list that show the token, or lie within it,
// close; every other view lets go of the token's row or node.
void objectRemoved(const Token* token) {
  const Token none{};
  const Token& t = token ? *token : none;
  eachOtherList([&](const wmWinInfo& r) {
    if (showsOrWithin(r.token, t)) wmCloseWindow(r.windowNumber, 0);
  });
  if (token && token->kind) {
    std::vector<uint32_t> numbers;
    for (const wmWinInfo& r : wmAllWindows())
      if (wmViewOf(r)) numbers.push_back(r.windowNumber);
    for (uint32_t n : numbers) {
      const wmWinInfo r = wmGetWinInfo(n, 0, nullptr, 0, 0);
      if (wmView* v = wmPresent(r) ? wmViewOf(r) : nullptr) v->removeToken(t);
    }
  }
  aupdObjectRemoved(token);
  refreshCounts();
}

// The item list first, then the info bar, then the other lists that show it.
void objectChanged(const Token& t) {
  wmWinInfo list = pane(paneItemList);
  if (wmPresent(list)) {
    if (sameToken(list.token, t))
      up().fillPane(list.viewId, paneItemList, true);
    else if ((t.kind == tokenKindCatalog || t.kind == tokenKindItem) && tokenIsWithin(list.token, t))
      up().showTokenInList(list.token, true, true);
  }
  wmWinInfo info = pane(paneInfoBar);
  if (wmPresent(info) && sameToken(info.token, t)) up().showTokenIn(paneInfoBar, t);
  eachOtherList([&](const wmWinInfo& r) {
    if (showsOrWithin(r.token, t)) up().fillPane(r.viewId, r.paneId, true);
  });
  aupdObjectChanged(t);
  refreshCounts();
}

// The tree remembers its open nodes; floating explorers close, the last first.
void databaseReloaded() {
  wmWinInfo tree = pane(paneCatalogTree);
  if (wmPresent(tree))
    if (wmView* v = wmViewOf(tree)) v->rememberExpanded();
  std::vector<wmWinInfo> all = wmAllWindows();
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (it->viewKind == vkExplorer && !it->docked) wmCloseWindow(it->windowNumber, 0);
  aupdDatabaseReloaded();
}

// The new catalog's node under its folder in the tree, then the item list's row.
void catalogAdded(const Token& t, uint8_t flag) {
  wmWinInfo tree = pane(paneCatalogTree);
  Token parent = tokenParent(t);
  if (wmPresent(tree))
    if (wmView* v = wmViewOf(tree)) v->addToken(parent, t, flag == 1);
  logMsg(logDetail, "added catalog to TreeView", t.id2, flag, __FILE__, __LINE__);
  if (flag != 1) {
    wmWinInfo list = pane(paneItemList);
    if (wmPresent(list) && !list.hidden && sameToken(list.token, tokenCatFolder(t.id1))) {
      if (wmView* v = wmViewOf(list)) v->addToken(list.token, t, flag == 2);
      refreshCounts();
    }
  }
}

// A new catalog folder, in the list when it shows the folder's parent (the
// tree's node first), else selected in the tree (added first when it has no
// node).
void folderAdded(const Token& t, bool select) {
  wmWinInfo tree = pane(paneCatalogTree);
  wmWinInfo list = pane(paneItemList);
  Token parent = tokenParent(t);
  wmView* treeView = wmPresent(tree) ? wmViewOf(tree) : nullptr;
  if (wmPresent(list) && !list.hidden && sameToken(list.token, parent)) {
    if (treeView) treeView->addToken(parent, t, false);
    if (wmView* v = wmViewOf(list)) v->addToken(parent, t, select);
    refreshCounts();
  } else if (treeView) {
    if (treeView->selectToken(t) != stOk) treeView->addToken(parent, t, select);
  }
}

// The windows that showed a dragged token show where it went.
void objectsMoved(const wmMoveRecord& move) {
  for (const wmWinInfo& all : wmAllWindows())
    wmUpdateWindow(all.windowNumber, [&](wmWinInfo& rec) {
      auto follow = [&](const Token& dragged) {
        if (!tokenIsValidKind(dragged) || !sameToken(dragged, rec.token)) return;
        rec.token = move.target.kind > 0 ? tokenAfterDrop(dragged, move.target, Token{}, move.target.kind) : Token{};
      };
      follow(move.dragged);
      for (const Token& d : move.further) follow(d);
    });
  aupdFollowMove(move);
  refreshCounts();
}

void catalogLoaded(const Token&, bool) { refreshCounts(); }

// The tree's node of the catalog drops its children.
void catalogUnloaded(const Token& t, bool broadcast) {
  wmWinInfo tree = pane(paneCatalogTree);
  if (wmPresent(tree))
    if (wmView* v = wmViewOf(tree)) v->dropChildren(t);
  if (broadcast) refreshCounts();
}

// ---- windows, views and selection ----

// The item list (itemList) or the catalog tree is filled again, then the info bar.
void refreshViews(bool itemList) {
  if (itemList)
    up().fillPane(uint32_t(viewIdOf(paneItemList)), paneItemList, true);
  else
    up().fillPane(uint32_t(viewIdOf(paneCatalogTree)), paneCatalogTree, true);
  up().refreshInfoBar();
}

void selectionChanged(const wmSelChangeRecord& r) {
  up().checkTokenMenus(r);
  wmActivateView(r.viewId);
}

// The menus follow the shown token as the item list's one selected token.
void showToken(const Token& t) {
  wmSelChangeRecord r;
  r.first = t;
  r.count = t.kind ? 1 : 0;
  int64_t listId = viewIdOf(paneItemList);
  r.viewId = listId < 0 ? 0 : uint32_t(listId);
  up().checkTokenMenus(r);
  if (listId >= 0) wmActivateView(uint32_t(listId));
}

// The window that ended leaves the table, its command unchecked and its
// shown option off.
void windowClosed(int64_t value) {
  for (const wmWinInfo& r : wmAllWindows()) {
    bool match = (value != 0 && r.window && reinterpret_cast<intptr_t>(r.window.data()) == value) ||
                 (r.viewId != 0 && int64_t(r.viewId) == value);
    if (!match) continue;
    if (r.menuCommand) up().checkCommand(r.menuCommand, false);
    if (r.shownOption) optSetBool(r.shownOption, 0);
    wmRemoveWindow(r.windowNumber);
    return;
  }
}

void destroyWindow(uint32_t progressId, int64_t* answer) {
  if (up().closeProgressWindow(progressId)) {
    *answer = 1;
    return;
  }
  logErr(stFail, __FILE__, __LINE__, progressId);
  logMsg(logNormal, "wm: closing a window failed.", 223, progressId, __FILE__, __LINE__);
}

// Not shown in the docked find pane (which filters its results itself), the
// display filter's change fills the catalog tree again.
void displayFilterChanged() {
  if (wmFindDockedShown() && wmIsDocked(nullptr, paneFind, 0)) return;
  refreshViews(false);
}

// ---- the status bar, AutoSync and AutoUpdate ----

void syncCatalog(const Token& t) {
  strBlock s = strFromView(u"AutoSync: ");
  if (t.id1 == 0) {
    strAppendResource(&s, 2);
  } else {
    strBlock name = tokenGetText(tokenCatFolder(t.id1), 1, 0, 0);
    strAppend(&s, name, true);
  }
  syncText(s);
  strFreeIfTemp(&s, true);
}

void syncTextClear(bool showMemory) {
  syncText(strBlock{});
  if (showMemory) up().showRamStatus();
}

void syncRunning(bool showMemory) {
  syncTextOf(u"AutoSync...", 0);
  if (showMemory) up().showRamStatus();
}

void syncStatus(bool clearCounts) {
  if (clearCounts) up().setStatusCounts(-1, -1, -1);
  up().showRamStatus();
}

bool g_connected = false;

}  // namespace

const wmShellHooks& wmShellUp() { return g_hooks.get(); }
void wmSetShellHooks(const wmShellHooks* t) {
  if (t)
    g_hooks.merge(*t);
  else
    g_hooks.set(nullptr);
}

void wmConnectEvents() {
  if (g_connected) return;
  g_connected = true;
  appSignals* s = &appSignals::hub();
  // The catalog model.
  QObject::connect(s, &appSignals::objectAdded, s, objectAdded);
  QObject::connect(s, &appSignals::objectRemoved, s, objectRemoved);
  QObject::connect(s, &appSignals::objectChanged, s, objectChanged);
  QObject::connect(s, &appSignals::databaseReloaded, s, databaseReloaded);
  QObject::connect(s, &appSignals::catalogAdded, s, catalogAdded);
  QObject::connect(s, &appSignals::catFolderAdded, s, folderAdded);
  QObject::connect(s, &appSignals::objectsMoved, s, objectsMoved);
  QObject::connect(s, &appSignals::catalogLoaded, s, catalogLoaded);
  QObject::connect(s, &appSignals::catalogUnloaded, s, catalogUnloaded);
  QObject::connect(s, &appSignals::aupdChanged, s, aupdListChanged);
  // Windows, views and selection.
  QObject::connect(s, &appSignals::refreshViews, s, refreshViews);
  QObject::connect(s, &appSignals::selectionChanged, s, selectionChanged);
  QObject::connect(s, &appSignals::showToken, s, [](const Token& t, int64_t) { showToken(t); });
  QObject::connect(s, &appSignals::windowClosed, s, windowClosed);
  QObject::connect(s, &appSignals::destroyWindow, s, destroyWindow);
  QObject::connect(s, &appSignals::tokenToPane, s, [](const Token& t, uint32_t paneId) { up().tokenToPane(t, paneId); });
  QObject::connect(s, &appSignals::displayFilterChanged, s, displayFilterChanged);
  // The status bar, cursors and sounds.
  QObject::connect(s, &appSignals::syncCatalog, s, syncCatalog);
  QObject::connect(s, &appSignals::syncTextClear, s, syncTextClear);
  QObject::connect(s, &appSignals::syncStep, s, [](uint32_t stringId) { syncTextOf(u"AutoSync :", stringId); });
  QObject::connect(s, &appSignals::autoUpdateRunning, s, [] { syncTextOf(u"AutoUpdate...", 0); });
  QObject::connect(s, &appSignals::syncRunning, s, syncRunning);
  QObject::connect(s, &appSignals::syncStatus, s, syncStatus);
  QObject::connect(s, &appSignals::waitCursor, s, [](bool on) { setCursor(on, Qt::WaitCursor); });
  QObject::connect(s, &appSignals::busyCursor, s, [](bool on) { setCursor(on, Qt::BusyCursor); });
  QObject::connect(s, &appSignals::beep, s, [] { uiUp().beep(uiSoundInformation); });
  // Messages, questions and progress.
  QObject::connect(s, &appSignals::errorNotice, s,
                   [](uint32_t code, uint32_t detail, const Token* t) { up().errorMessage(code, detail, t); });
  QObject::connect(s, &appSignals::retryQuestion, s,
                   [](const sysErrQuery& q, int64_t* answer) { *answer = uiUp().retryQuestion(q); });
  QObject::connect(s, &appSignals::messageText, s, [](const Token* t, const strBlock& text, int64_t* answer) {
    *answer = messageText(t, text);
  });
  QObject::connect(s, &appSignals::askRetryFolder, s,
                   [](const strBlock* path, int64_t* answer) { *answer = libraryMissing(path); });
  QObject::connect(s, &appSignals::progressCountStep, s,
                   [](const wmProgressRecord& r, int64_t* answer) { *answer = up().progressCountStep(r); });
}

#include "views/window/wmDispatch.h"

#include <QGuiApplication>
#include <vector>

#include "catalogfiles/LoadSave.h"
#include "core/appEvents.h"
#include "core/log.h"
#include "core/serviceTable.h"
#include "core/stringEdit.h"
#include "core/upcalls.h"
#include "database/dbCodes.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "prefs/options.h"
#include "scan/autoUpdateList.h"
#include "scan/scanEntries.h"
#include "scan/scanRun.h"
#include "system/uiServices.h"
#include "uiservices/appEvent.h"
#include "uiservices/messageBoxes.h"
#include "uiservices/messageTexts.h"
#include "views/window/windowManager.h"

namespace {

// ---- the hooks' defaults: nothing happens ----

void noShowToken(const Token&, int64_t, bool) {}
void noShowTokenInList(const Token&, bool, bool) {}
bool noQuickFindBox(int64_t) { return false; }
strBlock noText() { return strBlock{}; }
void noQuickFind(const strBlock&) {}
void noFillPane(uint32_t, uint32_t, bool) {}
void noShowTokenIn(uint32_t, const Token&) {}
void noTokenToPane(const Token&, uint32_t) {}
void noAction() {}
void noStatusCounts(int64_t, int64_t, int64_t) {}
bool noStatusText(int, const strBlock&) { return false; }
void noCheckTokenMenus(const wmSelChangeRecord&) {}
void noCheckCommand(uint16_t, bool) {}
// The auto-update list follows deletions, reloads and moves also while no
// AutoUpdate window is open.
void listAupdNotify(uint32_t event, const Token* t, int64_t, const void* payload) {
  if (event == appEventObjectsMoved && payload) {
    const auto& move = *static_cast<const wmMoveRecord*>(payload);
    aupdDropRecord drop{move.dragged, move.further.data(), move.further.size(), move.target, move.keep != 0};
    dspAupdNotify(event, t, &drop);
    return;
  }
  dspAupdNotify(event, t, nullptr);
}
void noInspectorRefresh(const Token*) {}
void noInspectorShowItem(const Token&) {}
void noInspectorShowField(uint16_t) {}
void noFindEnded(uint32_t) {}
void noCatalogEvent(uint32_t, const Token&) {}
void noModuleEvent(uint32_t) {}
void noUpdateCatalog(uint32_t, uint8_t, uint32_t) {}
void noErrorMessage(uint32_t, uint32_t, const Token*) {}
int64_t noErrorQuestion(uint32_t, int64_t, const strBlock*) { return uiAnswerCancel; }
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
void noFileCheck(const Token&) {}
statusCode noCatalogFile(const strBlock&, uint32_t) { return stFail; }

constinit serviceTable<wmDispatchHooks> g_hooks{{
    noShowToken,      noShowTokenInList,  noQuickFindBox,     noText,
    noQuickFind,      noFillPane,         noShowTokenIn,      noTokenToPane,
    noAction,         noAction,           noStatusCounts,     noStatusText,
    noAction,         noCheckTokenMenus,  noAction,           noCheckCommand,
    listAupdNotify,   noInspectorRefresh, noInspectorShowItem, noInspectorShowField,
    noFindEnded,      noCatalogEvent,     noModuleEvent,      noModuleEvent,
    noAction,         noUpdateCatalog,    noErrorMessage,     noErrorQuestion,
    fieldOneText,     closeProgress,      progressStep,     noFileCheck,
    noCatalogFile,
}};

const wmDispatchHooks& up() { return g_hooks.get(); }

bool sameToken(const Token& a, const Token& b) { return tokenCompare(a, b) == 0; }

wmWinInfo pane(uint32_t paneId) { return wmGetWinInfo(0, paneId, nullptr, 0, 0); }

int64_t viewIdOf(uint32_t paneId) { return wmPaneViewId(paneId); }

// The event entry of a record's module (token lists and explorer windows
// share the list view's).
int64_t deliver(const wmWinInfo& r, uint32_t event, const Token* token, const void* payload) {
  uint32_t kind = r.viewKind == vkExplorer ? uint32_t(vkTokenList) : r.viewKind;
  auto entry = wmOps(kind).onEvent;
  return entry ? entry(r, event, token, payload) : 0;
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

// The override cursors of 32878 and 32879: one at a time, the arrow restores.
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

// The message box of 32813 and 32814: with a token, titled with the program's
// name, " - " and the token's information text.
int64_t messageText(const Token* token, const strBlock* text) {
  if (!text) return 0;
  strBlock caption{};
  if (token && token->kind != 0) {
    caption = strFromResource(0);
    strAppendWide(&caption, u" - ");
    strBlock info = up().tokenInfoText(*token);
    strAppend(&caption, info, true);
  }
  int64_t answer = uiUp().messageBox(*text, 0, caption);
  strFreeIfTemp(&caption, true);
  return answer;
}

// 32908: string 9255 with every "@@" the path, a warning with Retry and Cancel.
int64_t libraryMissing(const strBlock* path) {
  strBlock text = strFromResource(9255);
  strReplace(&text, strFromView(u"@@"), path ? *path : strBlock{}, 0, false, true, false);
  strBlock caption = strFromResource(0);
  int64_t answer = uiUp().messageBox(text, uiBoxRetryCancel | uiBoxWarning, caption);
  strFreeIfTemp(&text, true);
  strFreeIfTemp(&caption, true);
  return answer;
}

// The status-count refresh of several events.
void refreshCounts() { up().updateStatusCounts(); }

// 32771 (also 32773's follow-up): the item list and the info bar see the
// change, then every window.
void objectChanged(uint32_t broadcastAs, const Token& t) {
  wmWinInfo list = pane(paneItemList);
  if (wmPresent(list)) {
    if (sameToken(list.token, t))
      up().fillPane(list.viewId, paneItemList, true);
    else if ((t.kind == tokenKindCatalog || t.kind == tokenKindItem) && tokenIsWithin(list.token, t))
      up().showTokenInList(list.token, true, true);
  }
  wmWinInfo info = pane(paneInfoBar);
  if (wmPresent(info) && sameToken(info.token, t)) up().showTokenIn(paneInfoBar, t);
  wmBroadcast(broadcastAs, &t, nullptr);
  refreshCounts();
}

// 32786: the new catalog's node under its folder; the item list's row.
void catalogAdded(const Token& t, uint8_t flag, const void* payload) {
  wmWinInfo tree = pane(paneCatalogTree);
  Token parent = tokenParent(t);
  if (wmPresent(tree))
    if (auto add = wmOps(tree.viewKind).addToken) add(tree, parent, t, flag == 1);
  logMsg(logDetail, "added catalog to TreeView", t.id2, flag, __FILE__, __LINE__);
  if (flag != 1) {
    wmWinInfo list = pane(paneItemList);
    if (wmPresent(list) && !list.hidden && sameToken(list.token, tokenCatFolder(t.id1))) {
      if (auto add = wmOps(list.viewKind).addToken) add(list, list.token, t, flag == 2);
      refreshCounts();
    }
  }
  wmBroadcast(appEventCatalogAdded, &t, payload);
}

// 32788: a new catalog folder, in the list when it shows the folder's
// parent, else selected in the tree (added first when it has no node).
int64_t folderAdded(const Token& t, uint8_t flag) {
  if (t.kind != tokenKindCatFolder) return 1;
  wmWinInfo tree = pane(paneCatalogTree);
  wmWinInfo list = pane(paneItemList);
  Token parent = tokenParent(t);
  const wmViewOps& treeOps = wmOps(tree.viewKind);
  if (wmPresent(list) && !list.hidden && sameToken(list.token, parent)) {
    if (wmPresent(tree) && treeOps.addToken) treeOps.addToken(tree, parent, t, false);
    if (auto add = wmOps(list.viewKind).addToken) add(list, parent, t, flag != 0);
    refreshCounts();
  } else if (wmPresent(tree)) {
    bool selected = treeOps.selectToken && treeOps.selectToken(tree, t) == stOk;
    if (!selected && treeOps.addToken) treeOps.addToken(tree, parent, t, flag != 0);
  }
  return 1;
}

// 32797: the window that ended leaves the table, its command unchecked and
// its shown option off.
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

int64_t refreshViews(const Token* token, int64_t flag) {
  (void)token;
  if (flag)
    up().fillPane(uint32_t(viewIdOf(paneItemList)), paneItemList, true);
  else
    up().fillPane(uint32_t(viewIdOf(paneCatalogTree)), paneCatalogTree, true);
  up().inspectorRefresh(nullptr);
  up().refreshInfoBar();
  return 0;
}

// The find window of a find engine's record, through its module.
void toFindWindow(uint32_t findWindowId, uint32_t event, const void* payload) {
  wmWinInfo r = wmGetWinInfo(0, 0, nullptr, findWindowId, 0);
  if (wmPresent(r) && r.viewKind == vkFindWindow) deliver(r, event, nullptr, payload);
}

}  // namespace

const wmDispatchHooks& wmDispatchUp() { return g_hooks.get(); }
void wmSetDispatchHooks(const wmDispatchHooks* t) {
  if (t)
    g_hooks.merge(*t);
  else
    g_hooks.set(nullptr);
}

int64_t wmBroadcast(uint32_t event, const Token* token, const void* payload) {
  if (event == appEventDatabaseReloaded) {
    if (!wmPresent(pane(paneKeywords))) up().keywordsEvent(event);
    if (!wmPresent(pane(panePeople))) up().peopleEvent(event);
    if (!wmPresent(pane(paneAnnotations))) up().saveAnnotations();
  }
  const Token none{};
  const Token& t = token ? *token : none;
  // A snapshot of the numbers, each looked up again: windows that an earlier
  // step closed are passed over, and none is skipped.
  std::vector<uint32_t> numbers;
  for (const wmWinInfo& r : wmAllWindows()) numbers.push_back(r.windowNumber);
  for (uint32_t n : numbers) {
    wmWinInfo r = wmGetWinInfo(n, 0, nullptr, 0, 0);
    if (!wmPresent(r)) continue;
    if (r.receivesBroadcasts) {
      switch (r.viewKind) {
        case vkTokenTree:
        case vkTokenList:
        case vkExplorer:
        case vkInspector:
        case vkFindWindow:
        case vkKeywords:
        case vkDisplayFilter:
        case vkPeople:
          deliver(r, event, token, payload);
          break;
        case vkAnnotations:
          if (event == appEventDatabaseReloaded) deliver(r, event, token, payload);
          break;
        default:
          break;
      }
    }
    bool listLike = (r.viewKind == vkTokenList || r.viewKind == vkExplorer) && r.paneId != paneItemList;
    if (listLike && (event == appEventObjectRemoved || event == appEventObjectChanged)) {
      // The record may have changed in the delivery.
      wmWinInfo now = wmGetWinInfo(n, 0, nullptr, 0, 0);
      if (!wmPresent(now)) continue;
      bool shows = sameToken(now.token, t) ||
                   ((t.kind == tokenKindCatalog || t.kind == tokenKindItem) && tokenIsWithin(now.token, t));
      if (shows && event == appEventObjectRemoved) wmCloseWindow(n, 0);
      if (shows && event == appEventObjectChanged) up().fillPane(now.viewId, now.paneId, true);
    }
    if (event == appEventObjectsMoved && payload) {
      const auto& move = *static_cast<const wmMoveRecord*>(payload);
      wmUpdateWindow(n, [&](wmWinInfo& rec) {
        auto follow = [&](const Token& dragged) {
          if (!tokenIsValidKind(dragged) || !sameToken(dragged, rec.token)) return;
          rec.token = move.target.kind > 0 ? tokenAfterDrop(dragged, move.target, Token{}, move.target.kind) : Token{};
        };
        follow(move.dragged);
        for (const Token& d : move.further) follow(d);
      });
    }
  }
  up().aupdNotify(event, token, 0, payload);
  return 0;
}

int64_t wmSendEvent(uint32_t event, const Token* token, const void* payload, uint32_t viewId, uint32_t paneId) {
  wmWinInfo r = paneId ? pane(paneId) : wmGetWinInfo(0, 0, nullptr, viewId, 0);
  if (!wmPresent(r)) return 0;
  switch (r.viewKind) {
    case vkTokenTree:
    case vkTokenList:
    case vkInspector:
    case vkFindWindow:
    case vkDisplayFilter:
      return deliver(r, event, token, payload);
    default:
      return 0;
  }
}

int64_t wmDispatch(uint32_t event, const Token* token, int64_t value, const void* data) {
  const Token none{};
  const Token& t = token ? *token : none;
  const uint8_t flag = uint8_t(value & 0xFF);
  switch (event) {
    // ---- the catalog model and the collections ----
    case appEventObjectAdded:
      wmBroadcast(event, token, data);
      refreshCounts();
      return 0;
    case appEventObjectRemoved:
      wmBroadcast(event, token, nullptr);
      refreshCounts();
      return 0;
    case appEventObjectChanged:
      objectChanged(appEventObjectChanged, t);
      return 0;
    case appEventDatabaseReloaded: {
      wmWinInfo tree = pane(paneCatalogTree);
      if (wmPresent(tree))
        if (auto remember = wmOps(tree.viewKind).rememberExpanded) remember(tree);
      std::vector<wmWinInfo> all = wmAllWindows();
      for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (it->viewKind == vkExplorer && !it->docked) wmCloseWindow(it->windowNumber, 0);
      wmBroadcast(event, token, data);
      return 0;
    }
    case appEventCatalogReplaced:
      up().collectionsCatalogEvent(event, t);
      wmSendEvent(event, token, data, 0, paneInspector);
      objectChanged(appEventObjectChanged, t);
      return 0;
    case appEventCatalogUpdateStarted:
      up().collectionsCatalogEvent(event, t);
      wmBroadcast(event, token, data);
      return 0;
    case appEventCatalogAdded:
      catalogAdded(t, flag, data);
      return 0;
    case appEventCatFolderAdded:
      return folderAdded(t, flag);
    case appEventObjectsMoved:
      if (data) {
        wmBroadcast(event, token, data);
        refreshCounts();
      }
      return 0;
    case appEventCatalogLoaded:
      refreshCounts();
      if (flag) wmBroadcast(event, token, nullptr);
      return 0;
    case appEventCatalogUnloaded: {
      wmWinInfo tree = pane(paneCatalogTree);
      if (wmPresent(tree))
        if (auto drop = wmOps(tree.viewKind).dropChildren) drop(tree, t);
      if (flag) {
        wmBroadcast(event, token, nullptr);
        refreshCounts();
      }
      return 0;
    }
    case appEventFindResults:
      wmBroadcast(event, token, nullptr);
      return 0;
    case appEventLabelsChanged:
      up().rebuildLabelMenu();
      wmBroadcast(event, nullptr, nullptr);
      return 0;
    case appEventInspectorRefresh:
      up().inspectorRefresh(flag && token ? token : nullptr);
      return 0;

    // ---- windows, views and selection ----
    case appEventDestroyWindow:
      if (up().closeProgressWindow(uint32_t(value))) return 1;
      logErr(stFail, __FILE__, __LINE__, value);
      logMsg(logNormal, "wm: closing a window failed.", 223, value, __FILE__, __LINE__);
      return 0;
    case appEventRefreshViews:
      return refreshViews(token, flag);
    case appEventSelectionChanged:
      if (data) {
        const auto& r = *static_cast<const wmSelChangeRecord*>(data);
        up().checkTokenMenus(r);
        wmActivateView(r.viewId);
      }
      return 0;
    case appEventShowToken: {
      up().showToken(t, value, true);
      wmSelChangeRecord r;
      r.first = t;
      r.count = t.kind ? 1 : 0;
      int64_t listId = viewIdOf(paneItemList);
      r.viewId = listId < 0 ? 0 : uint32_t(listId);
      up().checkTokenMenus(r);
      if (listId >= 0) wmActivateView(uint32_t(listId));
      return 0;
    }
    case appEventWindowClosed:
      windowClosed(value);
      return 0;
    case appEventTokenToPane:
      up().tokenToPane(t, uint32_t(value));
      return 0;
    case appEventKeyReturn:
      if (up().isQuickFindBox(value)) {
        strBlock text = up().quickFindText();
        up().quickFind(text);
        strFreeIfTemp(&text, true);
      }
      return 0;
    case appEventKeyTab:
    case appEventKeyEscape:
      return 0;
    case appEventInspectorShowField:
      if (token && t.kind) up().inspectorShowItem(t);
      up().inspectorShowField(uint16_t(value & 0xFFFF));
      return 0;
    case appEventDisplayFilterChanged:
      if (wmFindDockedShown() && wmIsDocked(nullptr, paneFind, 0)) {
        wmSendEvent(event, token, data, 0, paneFind);
        up().refreshInfoBar();
        return 0;
      }
      // Not shown in the main window: the catalog tree is filled again.
      return refreshViews(token, 0);
    case appEventFilterSwitchOn:
    case appEventFilterClear:
      return wmSendEvent(event, token, data, 0, paneDisplayFilter);
    case appEventFilterNotice:
      if (value)
        return wmSendEvent(event, token, data, uint32_t(value), 0);
      return wmSendEvent(event, token, data, 0, paneDisplayFilter);
    case appEventLayoutChanged:
      wmSendEvent(event, token, data, 0, paneFind);
      return 0;

    // ---- find progress ----
    case appEventFindProgress1:
    case appEventFindProgress2:
    case appEventFindProgress3:
    case appEventFindProgress4:
    case appEventFindProgress5:
    case appEventFindProgress6:
    case appEventFindProgress7:
    case appEventFindRunCompleted:
      if (data) toFindWindow(static_cast<const wmFindNotice*>(data)->findWindowId(), event, data);
      return 0;
    case appEventFindProgressList:
      if (data) toFindWindow(static_cast<const wmFindListNotice*>(data)->notice.findWindowId(), event, data);
      return 0;
    case appEventFindEnded:
    case appEventFindNotice:
      // The window of the notice, which tells it whether the run is still its own.
      if (data) {
        toFindWindow(static_cast<const wmFindNotice*>(data)->findWindowId(), event, data);
      } else if (event == appEventFindEnded) {
        up().findEnded(uint32_t(value));
      } else {
        toFindWindow(uint32_t(value), event, nullptr);
      }
      return 0;
    case appEventWaitCursor:
      setCursor(flag != 0, Qt::WaitCursor);
      return 0;
    case appEventBusyCursor:
      setCursor(flag != 0, Qt::BusyCursor);
      return 0;
    case appEventBeep:
      uiUp().beep(uiSoundInformation);
      return 0;

    // ---- the status bar, AutoSync and AutoUpdate ----
    case appEventSyncCatalog: {
      strBlock s = strFromView(u"AutoSync: ");
      if (t.id1 == 0) {
        strAppendResource(&s, 2);
      } else {
        strBlock name = tokenGetText(tokenCatFolder(t.id1), 1, 0, 0);
        strAppend(&s, name, true);
      }
      syncText(s);
      strFreeIfTemp(&s, true);
      return 0;
    }
    case appEventSyncTextClear:
    case appEventSyncTextClear2:
      syncText(strBlock{});
      if (flag) up().showRamStatus();
      return 0;
    case appEventSyncCheckCatalogs:
      syncTextOf(u"AutoSync :", 8471);
      return 0;
    case appEventSyncSaveCatalogs:
      syncTextOf(u"AutoSync :", 8472);
      return 0;
    case appEventSyncCheckSmartFolders:
      syncTextOf(u"AutoSync :", 9015);
      return 0;
    case appEventAutoUpdateRunning:
      syncTextOf(u"AutoUpdate...", 0);
      return 0;
    case appEventSyncRunning:
      syncTextOf(u"AutoSync...", 0);
      if (flag) up().showRamStatus();
      return 0;
    case appEventSyncStatus:
      if (flag) up().setStatusCounts(-1, -1, -1);
      up().showRamStatus();
      return 0;
    case appEventAutoUpdateCatalog:
      // A catalog token carries its catalog in id2 (id1 is its folder).
      up().updateCatalog(t.kind == tokenKindCatalog ? t.id2 : t.id1, flag, uint32_t(uint64_t(value) >> 16));
      return 0;
    case appEventAupdChanged:
      up().aupdNotify(event, token, value, nullptr);
      return 0;

    // ---- messages and questions ----
    case appEventScanFailed:
    case appEventCouldNotSave:
      up().errorMessage(uint32_t(value & 0xFFFF), uint32_t((uint64_t(value) >> 16) & 0xFFFF),
                        token && t.kind ? token : nullptr);
      return 0;
    case appEventRetryQuestion:
      return data ? uiUp().retryQuestion(*static_cast<const sysErrQuery*>(data)) : 0;
    case appEventMessageText:
    case appEventMessage:
      return messageText(token, static_cast<const strBlock*>(data));
    case appEventUpdateSaveFailed:
      return up().errorQuestion(dspMsgCouldNotSave, value, static_cast<const strBlock*>(data));
    case appEventUpdateWriteFailed:
      return up().errorQuestion(dspMsgScanAborted, value, static_cast<const strBlock*>(data));
    case appEventUpdateAskFailed:
      return up().errorQuestion(dspMsgEjectManually, value, static_cast<const strBlock*>(data));
    case appEventScanPartialAsk:
      return up().errorQuestion(dspAskKeepPartial, value, static_cast<const strBlock*>(data));
    case appEventAskRetryFolder:
      return libraryMissing(static_cast<const strBlock*>(data));

    // ---- progress windows, FileCheck, catalog files ----
    case appEventProgressCountStep:
      return data ? up().progressCountStep(*static_cast<const wmProgressRecord*>(data)) : 0;
    case appEventFileCheckDifference:
      if (token && t.kind) up().fileCheckAddDiff(t);
      return 0;
    case appEventAddCatalogFile:
      return data ? up().addCatalogFile(*static_cast<const strBlock*>(data), t.id1) : 0;

    default:
      return 0;
  }
}

int64_t wmDispatchEvent(const appEvent& e) {
  const void* data = e.record();
  if (!data) data = e.text();
  if (!data) data = e.payloadAs<wmFindNotice>();
  if (!data) data = e.payloadAs<wmFindListNotice>();
  if (!data) data = e.payloadAs<wmSelChangeRecord>();
  if (!data) data = e.payloadAs<wmProgressRecord>();
  if (!data) data = e.payloadAs<wmMoveRecord>();
  return wmDispatch(e.number(), e.hasToken() ? &e.token() : nullptr, e.value(), data);
}

// The runs of a find window: starting a find from the window's controls, a
// find in folder, Stop, clearing the results, the rows of changed and
// removed items, the progress bar, the status texts and the buttons that
// follow a run.
#include <QComboBox>
#include <QCheckBox>
#include <QCoreApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>

#include "core/appEvents.h"
#include "core/log.h"
#include "core/upcalls.h"
#include "database/database.h"
#include "database/tokenEngine.h"
#include "findui/find/findStatusBar.h"
#include "findui/find/findWindows.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "search/findEngine.h"
#include "search/findHits.h"
#include "system/uiServices.h"
#include "uiservices/display.h"
#include "frame/filter/dspFilterManager.h"
#include "uiservices/qtStrings.h"
#include "views/panes/windowPanes.h"
#include "views/token/tokenListView.h"
#include "uiservices/appEventRecords.h"
#include "uiservices/appSignals.h"
#include "views/window/windowManager.h"
#include "views/window/wmDispatch.h"
#include "resources/commandIds.h"

namespace {

constexpr statusCode stInvalidCriteria = 22423, stNoCatalogs = 22424;
constexpr uint16_t strIdStop = 8203, strIdFind = 8211, strIdSelectCatalogs = 8840;
constexpr int16_t modeFindInFolder = 33;
constexpr int kMaxCaption = 10;
constexpr int kProgressBarParts = 3;

void message(uint16_t stringId) {
  strBlock text = strFromResource(stringId);
  uiUp().messageBox(text, uiBoxOk | uiBoxError, strBlock{});
  memFreeDA(&text);
}

Token foundSetToken(uint32_t findId) { return Token{tokenKindFoundItem, tokenNoId, findId, 0, 0}; }

void setCaption(findWindowRec& rec, uint16_t stringId) {
  if (rec.findButton) rec.findButton->setText(qtResource(stringId).left(kMaxCaption));
}

void enableViewButtons(findWindowRec& rec, bool thumbnailsAndIcons) {
  if (rec.thumbnailsButton) rec.thumbnailsButton->setEnabled(thumbnailsAndIcons);
  if (rec.iconsButton) rec.iconsButton->setEnabled(thumbnailsAndIcons);
  if (rec.detailsButton) rec.detailsButton->setEnabled(true);
}

void removeProgressBar(findWindowRec& rec) {
  if (rec.progressBar) {
    rec.progressBar->hide();
    rec.progressBar->deleteLater();
  }
  rec.progressBar = nullptr;
  findWndStatusText(rec, 2, QString());
}

// What a finished or stopped run leaves: "Find", the button enabled, the
// bar gone, the view buttons enabled.
void showIdle(findWindowRec& rec) {
  setCaption(rec, strIdFind);
  if (rec.findButton) rec.findButton->setEnabled(true);
  removeProgressBar(rec);
  enableViewButtons(rec, true);
}

// The results in details with the view commands in step (option 115); for
// a docked window whose results list is the active list (any docked window
// with allDocked) the main menu's and toolbar's view checks follow.
void detailsByDefault(findWindowRec& rec, bool allDocked) {
  if (!optGetBool(prfFindDefaultToDetailsView)) return;
  tlvSetViewMode(rec.resultsListId, 2);
  enableViewButtons(rec, false);
  if (rec.docked && (allDocked || wmActiveList() == rec.resultsListId)) {
    wmShellUp().checkCommand(cmdViewThumbnails, false);
    wmShellUp().checkCommand(cmdViewIcons, false);
    wmShellUp().checkCommand(cmdViewDetails, true);
  }
}

// The window's old context is emptied when a new one takes its place; a
// run still winding down on it works on its own copy.
void replaceContext(findWindowRec& rec, uint32_t newFindId) {
  if (rec.findId && rec.findId != newFindId) fndeEmptyFindCtx(rec.findId);
  rec.findId = newFindId;
  rec.shownCount = 0;
  rec.nextShownHit = 0;
  rec.fillTarget = 0;
  rec.hitEvents = rec.countEvents = 0;
}

bool startThread(findWindowRec& rec, bool folder) {
  const bool started = folder ? fndeStartFolderFind(rec.findId) : fndeStartFind(rec.findId);
  if (!started) return false;
  rec.runs.push_back(rec.findId);
  rec.findThread = 1;
  rec.folderFind = folder ? 1 : 0;
  return true;
}

QWidget* mainStatusBar() { return wmWindowHandle(0, paneStatusBar); }

}  // namespace

// ---- starting ------------------------------------------------------------------------------------------

statusCode findWndStartFind(findWindowRec* given, uint32_t windowId) {
  findWindowRec* rec = given;
  if (!rec && findWndLock(windowId, &rec) != stOk) return stFail;
  struct unlockAtEnd {
    findWindowRec* rec;
    bool own;
    ~unlockAtEnd() {
      if (own) findWndUnlock(rec);
    }
  } guard{rec, given == nullptr};

  // 1. The scope, the AND switch, the cancel event reset.
  const int16_t mode = int16_t(rec->scopeList ? std::max(0, rec->scopeList->currentIndex()) : 0);
  const uint8_t isAND = !rec->andOrList || rec->andOrList->currentIndex() == 0 ? 1 : 0;
  // 2. Scope 1 needs chosen catalogs.
  if (mode == scopeCurrentSelection && memCountDA(&rec->catalogIds) == 0) {
    message(strIdSelectCatalogs);
    return stNoCatalogs;
  }
  // 3. The criteria: the prepared ones or the rows.
  DA criteria{};
  if (rec->usePrepared && memCountDA(&rec->preparedCriteria)) {
    findCriteriaCopy(rec->preparedCriteria, &criteria);
  } else {
    findCriteriaFree(&rec->preparedCriteria);
    memInitDA(&criteria, sizeof(findCriterion), rec->rows.size() + 2, true);
    for (size_t i = 0; i < rec->rows.size(); ++i) {
      findCriterion c{};
      const statusCode st = findWndGetRow(*rec, int32_t(i), &c);
      if (st != stOk) {
        memFreeDA(&c.value);
        memFreeDA(&c.value2);
        findCriteriaFree(&criteria);
        return st;
      }
      memAppendDA(&criteria, &c);
    }
  }
  uint16_t singleKind = 0, singleOp = 0;
  if (memCountDA(&criteria) == 1) {
    const auto* c = static_cast<const findCriterion*>(static_cast<void*>(criteria.data));
    singleKind = uint16_t(c->kind);
    singleOp = uint16_t(c->op);
  }
  DA catalogs{};
  if (mode == scopeCurrentSelection) memCopyDA(&rec->catalogIds, &catalogs);
  else memInitDA(&catalogs, sizeof(uint32_t), 2, false);
  if (rec->cancelEvent) rec->cancelEvent->store(0);

  // 4. Appending (or searching the found items) reuses the window's context:
  // it takes over everything the window shows, so that what runs is what the
  // window shows; its found list, hit ids and handles stay.
  const bool append = (rec->appendBox && rec->appendBox->isChecked()) || mode == scopeFoundItems;
  bool reused = false;
  findContext* ctx = nullptr;
  if (append && rec->findId && fndeGetFindCtx(rec->findId, &ctx) == stOk) {
    findCriteriaFree(&ctx->criteria);
    memFreeDA(&ctx->selectedCatalogs);
    ctx->mode = mode;
    ctx->criteria = criteria;
    ctx->selectedCatalogs = catalogs;
    ctx->isAND = isAND;
    ctx->singleKind = singleKind;
    ctx->singleOp = singleOp;
    ctx->cancel = rec->cancelEvent;
    ctx->hitsStored = ctx->hits ? uint32_t(ctx->hits->list.size()) : 0;
    fndeReleaseFindCtx(ctx);
    reused = true;
  }
  if (!reused) {
    // 5. A new context; the results go first unless appending.
    if (rec->findId && !append) findWndClearResults(*rec);
    findContext r{};
    r.mode = mode;
    r.isAND = isAND;
    r.criteria = criteria;
    r.selectedCatalogs = catalogs;
    r.singleKind = singleKind;
    r.singleOp = singleOp;
    r.windowHandle = uint64_t(reinterpret_cast<uintptr_t>(rec->window.data()));
    r.windowId = rec->windowId;
    r.resultViewId = rec->resultsListId;
    r.cancel = rec->cancelEvent;
    r.lastHitCatalog = r.lastHitItem = tokenNoId;
    r.readAhead = tokenNoId;
    const uint32_t id = fndeRegisterFindCtx(&r);
    if (append && rec->findId) {
      // Appending to a context that is gone: a new one, the rows kept.
      const uint32_t shown = rec->shownCount;
      replaceContext(*rec, id);
      rec->shownCount = shown;
    } else {
      replaceContext(*rec, id);
    }
  }
  // 6. The list's parent token names the find.
  Token parent = rec->shownToken;
  parent.id3 = rec->findId;
  tlvSetParentToken(rec->resultsListId, parent);
  // 7. Details by default.
  detailsByDefault(*rec, false);
  // 8. The display filter off; the run's state.
  shellUp().postMessage(appEventFilterNotice, nullptr, 0);
  rec->usePrepared = 0;
  rec->running = 1;
  // 9. The window's own query is kept as the last used query.
  const Token& shown = rec->shownToken;
  if (mode != scopeFoundItems && (tokenCompare(shown, tokenSpecial(tokenSpecialQuickFind)) == 0 ||
                                  tokenCompare(shown, tokenSpecial(tokenSpecialFindResults)) == 0 ||
                                  tokenCompare(shown, tokenSpecial(tokenSpecialFindQuery)) == 0)) {
    strBlock path = optGetString(rtLastQueryPath, false);
    if (strLength(path)) findWndSaveQuery(rec->windowId, path);
    memFreeDA(&path);
  }
  // 10. and 11. "Stop", the thread.
  setCaption(*rec, strIdStop);
  if (!startThread(*rec, false)) {
    logErr(stFail, LOGSRC, __LINE__, rec->findId);
    rec->running = 0;
    setCaption(*rec, strIdFind);
    return stFail;
  }
  return stOk;
}

// ---- stopping ------------------------------------------------------------------------------------------

void findWndCancelFind(findWindowRec& rec) {
  rec.usePrepared = 0;
  rec.running = 0;
  if (optGetBool(prfShowDebugMenu))
    logFmt(logNormal, LOGSRC, __LINE__, "cancelling running find thread. stats: %lu/%lu", uint64_t(rec.hitEvents),
           uint64_t(rec.countEvents));
  if (rec.cancelEvent) rec.cancelEvent->store(1);
  bool underWay = false;
  for (uint32_t id : rec.runs) underWay |= fndeCancelRun(id);
  if (!underWay && !rec.runs.empty()) {
    // Ended already: their completions are on their way and join them.
    underWay = true;
  }
  if (underWay) {
    if (rec.findButton) rec.findButton->setEnabled(false);
  } else {
    showIdle(rec);
  }
  logMsg(logDetail, "find thread ended / canceled", rec.windowId, 0, LOGSRC, __LINE__);
}

statusCode findWndStopFind(uint32_t windowId) {
  findWndLocked rec(windowId);
  if (!rec) return rec.status();
  // An automated find waiting for a cancelled run is stopped with it.
  rec->startWhenEnded = 0;
  if (rec->running) findWndCancelFind(*rec.get());
  return stOk;
}

void findWndFindCommand(uint32_t windowId) {
  findWindowRec* rec = nullptr;
  if (findWndLock(windowId, &rec) != stOk) return;
  if (rec->running) {
    findWndCancelFind(*rec);
    findWndUnlock(rec);
    return;
  }
  const statusCode st = findWndStartFind(rec, windowId);
  findWndUnlock(rec);
  if (st != stOk && st != stInvalidCriteria && st != stNoCatalogs && optGetBool(prfPlaySound)) dspBeep(0);
}

namespace {

// The completion of one of the window's runs: its thread is joined (it has
// ended); with none left, the window is idle again.
void runCompleted(findWindowRec& rec, uint32_t findId) {
  auto it = std::find(rec.runs.begin(), rec.runs.end(), findId);
  if (it == rec.runs.end()) return;
  rec.runs.erase(it);
  fndeJoinFind(findId);
  if (!rec.runs.empty()) return;
  rec.findThread = 0;
  rec.running = 0;
  rec.folderFind = 0;
  showIdle(rec);
  if (rec.startWhenEnded) {
    // The automated find that cancelled this run starts now, once the
    // notice is handled (its window may be gone by then).
    rec.startWhenEnded = 0;
    const uint32_t windowId = rec.windowId;
    QTimer::singleShot(0, QCoreApplication::instance(), [windowId] {
      const statusCode st = findWndStartFind(nullptr, windowId);
      if (st != stOk) logErr(st, LOGSRC, __LINE__, windowId);
    });
  }
}

}  // namespace

// ---- the results ---------------------------------------------------------------------------------------

namespace {

// Empties the found list of a find as fndeClearHits does, but frees the old
// one on a worker: a list of a million hits takes a long time to free, and
// neither the user-interface thread nor the finds (which wait for the
// context's lock) wait for it.
void clearHitsApart(uint32_t findId) {
  findContext* c = nullptr;
  if (fndeGetFindCtx(findId, &c) != stOk) return;
  findHitStore* old = c->hits;
  c->hits = nullptr;  // made again by the next hit stored
  c->hitsStored = 0;  // the next hit id goes on, as with fndeClearHits
  fndeReleaseFindCtx(c);
  if (old) QThreadPool::globalInstance()->start([old] { delete old; });
}

}  // namespace

void findWndClearResults(findWindowRec& rec) {
  if (rec.findId) {
    const Token set = foundSetToken(rec.findId);
    shellUp().postMessage(appEventFindResults, const_cast<Token*>(&set), 0);
    clearHitsApart(rec.findId);
  }
  tlvClear(rec.resultsListId, false, false, -1);
  rec.shownCount = 0;
  if (tlvRecord* list = tlvRecordOf(rec.resultsListId)) {
    list->sortColumn = -1;
    list->sortDirection = 0;
  }
}

// ---- find in folder ------------------------------------------------------------------------------------

statusCode findWndFindInFolder(const Token& token, int64_t mode, const std::vector<Token>* tokens) {
  std::vector<Token> folders;
  if (tokens && !tokens->empty()) {
    folders = *tokens;
  } else {
    folders.push_back(token);
  }
  for (Token& t : folders) {
    t = tokenNormalize(t, false);
    if (t.kind == tokenKindCatalog) {
      // A catalog stands for its root item.
      uint32_t folder = 0;
      dbCatParentFolder(t.id2, &folder);
      t = Token{tokenKindItem, folder, t.id2, 0, 0};
    }
  }
  findWindowRec* rec = nullptr;
  const statusCode st = findWndLock(findAnyWindow, &rec);
  if (st != stOk) return st;
  if (rec->running) findWndCancelFind(*rec);
  findWndClearResults(*rec);

  findContext r{};
  r.mode = modeFindInFolder;
  if (rec->cancelEvent) rec->cancelEvent->store(0);
  r.cancel = rec->cancelEvent;
  r.resultViewId = rec->resultsListId;
  // Its notices go to the first find window: that window's id.
  r.windowId = rec->windowId;
  r.windowHandle = uint64_t(reinterpret_cast<uintptr_t>(rec->window.data()));
  r.folderKind = mode;
  r.lastHitCatalog = r.lastHitItem = tokenNoId;
  r.readAhead = tokenNoId;
  if (memInitDA(&r.selectedCatalogs, sizeof(Token), std::max<uint64_t>(12, folders.size() + 1), false) != stOk) {
    findWndUnlock(rec);
    return stFail;
  }
  for (const Token& t : folders) memAppendDA(&r.selectedCatalogs, &t);
  memInitDA(&r.criteria, sizeof(findCriterion), 2, true);
  replaceContext(*rec, fndeRegisterFindCtx(&r));
  rec->shownToken = tokenSpecial(tokenSpecialFindResults);
  tlvSetParentToken(rec->resultsListId, rec->shownToken);
  detailsByDefault(*rec, true);
  shellUp().postMessage(appEventFilterNotice, nullptr, 0);
  findWndShowCriteria(*rec, false);
  wmSetInfoBarButton(cmdFindEditor, false);
  rec->usePrepared = 0;
  rec->running = 1;
  setCaption(*rec, strIdStop);
  if (rec->findButton) rec->findButton->setEnabled(true);
  if (!startThread(*rec, true)) {
    logErr(stFail, LOGSRC, __LINE__, rec->findId);
    rec->running = 0;
    setCaption(*rec, strIdFind);
  }
  findWndUnlock(rec);
  return stOk;
}

// ---- rows of changed and removed items -----------------------------------------------------------------

statusCode findWndRefreshToken(uint32_t windowId, Token* t) {
  if (!t) return stFail;
  findWndLocked rec(windowId);
  if (!rec) return rec.status();
  if (t->kind != tokenKindFoundItem) {
    const uint32_t hit = rec->findId ? fndeHitIdOfToken(rec->findId, *t) : tokenNoId;
    if (hit == tokenNoId) return stFail;
    *t = Token{tokenKindFoundItem, tokenNoId, rec->findId, hit, 0};
  }
  return tlvRefreshToken(rec->resultsListId, *t);
}

statusCode findWndRemoveToken(uint32_t windowId, const Token& t) {
  findWndLocked rec(windowId);
  if (!rec) return rec.status();
  Token row = t;
  if ((t.kind == tokenKindCatalog || t.kind == tokenKindItem) && !dbFindCatPtr(t.id2)) return stOk;
  if (t.kind >= tokenKindCatFolder && t.kind <= tokenKindFindResult) {
    const uint32_t hit = rec->findId ? fndeHitIdOfToken(rec->findId, t) : tokenNoId;
    if (hit == tokenNoId) return stFail;
    row = Token{tokenKindFoundItem, tokenNoId, rec->findId, hit, 0};
  } else if (t.kind != tokenKindFoundItem) {
    return stOk;
  }
  const statusCode st = tlvRemoveToken(rec->resultsListId, row);
  // The display filter's total of this window's results goes down with the row.
  if (st == stOk) dspFilterRowRemoved(windowId);
  return st;
}

// ---- progress and texts --------------------------------------------------------------------------------

statusCode findWndProgressStart(uint32_t windowId, uint64_t total, uint64_t done, bool text) {
  findWndCacheRefresh(windowId, false);
  findWndLocked rec(windowId);
  if (!rec) return rec.status();
  if (!rec->progressBar && done < 10) {
    QWidget* host = rec->docked ? mainStatusBar() : static_cast<QWidget*>(rec->ownStatusBar.data());
    if (host) {
      auto* bar = new QProgressBar(host);
      bar->setObjectName(QStringLiteral("findProgressBar"));
      bar->setTextVisible(false);
      bar->setProperty("controlId", rec->nextControlId++);
      if (auto* main = qobject_cast<QStatusBar*>(host); main && rec->docked) {
        main->addPermanentWidget(bar);
      } else if (rec->ownStatusBar) {
        bar->setGeometry(rec->ownStatusBar->partRect(kProgressBarParts).adjusted(2, 2, -2, -2));
      }
      bar->show();
      rec->progressBar = bar;
      findWndCacheRefresh(windowId, true);
    } else {
      logErr(stFail, LOGSRC, __LINE__, windowId);
    }
  }
  if (rec->progressBar) {
    // The whole total, not 16 bits of it.
    rec->progressBar->setRange(0, int(std::min<uint64_t>(total, INT32_MAX)));
    rec->progressBar->setValue(int(std::min<uint64_t>(done, INT32_MAX)));
  }
  if (text) findWndStatusText(*rec.get(), 2, findCatalogsText(total > done ? total - done : 0, QLocale()));
  return stOk;
}

statusCode findWndProgressStep(uint32_t windowId, uint64_t remaining, bool text) {
  findWndLocked rec(windowId);
  if (!rec) return rec.status();
  if (QProgressBar* bar = rec->progressBar) bar->setValue(std::min(bar->maximum(), bar->value() + 1));
  if (text) findWndStatusText(*rec.get(), 2, findCatalogsText(remaining, QLocale()));
  return stOk;
}

statusCode findWndProgressPos(uint32_t windowId, uint64_t position) {
  findWndLocked rec(windowId);
  if (!rec) return rec.status();
  if (QProgressBar* bar = rec->progressBar) bar->setValue(int(std::min<uint64_t>(position, uint64_t(bar->maximum()))));
  return stOk;
}

statusCode findWndProgressEnd(uint32_t windowId) {
  findWndLocked rec(windowId);
  if (!rec) return rec.status();
  removeProgressBar(*rec.get());
  findWndCacheRefresh(windowId, true);
  return stOk;
}

statusCode findWndSetFindButton(uint32_t windowId, int32_t captionType, int32_t enable) {
  findWndLocked rec(windowId);
  if (!rec) return rec.status();
  if (!rec->findButton) return stOk;
  if (captionType == 1) setCaption(*rec.get(), strIdFind);
  else if (captionType == 2) setCaption(*rec.get(), strIdStop);
  else rec->findButton->setText(QString());
  if (enable == 0 || enable == 1) rec->findButton->setEnabled(enable == 1);
  return stOk;
}

statusCode findWndEnableViewButtons(uint32_t windowId, int32_t type) {
  findWndLocked rec(windowId);
  if (!rec) return rec.status();
  if (type == 1 || type == 2) enableViewButtons(*rec.get(), type == 1);
  return stOk;
}

// ---- the app events of runs --------------------------------------------------------------------------

namespace {

struct noticeOf {
  uint32_t findId, count;
  uint16_t first, second, flag;
};
noticeOf readNotice(const void* payload) {
  const auto* n = static_cast<const wmFindNotice*>(payload);
  return {uint32_t(n->word1 >> 32), uint32_t(n->word2), uint16_t(n->word3), uint16_t(n->word3 >> 16), n->word4};
}

// Hits listed by one event at most: a notice that names more (a run that
// stored a large catalog's hits at once) fills the rest in later slices, so
// that the window keeps answering meanwhile. Each slice costs the results
// list a layout of all its rows as well, which fewer, larger slices would
// save at the price of longer events.
constexpr uint32_t kFillSlice = 20000;

void fillSlice(findWindowRec& rec);

// Found items added: the hits after the last one shown up to the notice's
// id. While a slice is posted, a notice only moves the target: the slice
// lists it, so that one event never lists more than one slice.
void addFoundItems(findWindowRec& rec, uint32_t noticeId) {
  rec.fillTarget = std::max(rec.fillTarget, noticeId == tokenNoId ? 0u : noticeId);
  if (!rec.fillPosted) fillSlice(rec);
}

void fillSlice(findWindowRec& rec) {
  findFillRange range = findPlanFill(rec.nextShownHit, rec.fillTarget);
  if (range.empty()) return;
  const bool more = range.end - range.first > kFillSlice && rec.window;
  if (more) {
    range.end = range.first + kFillSlice;
    rec.fillPosted = 1;
    // The slice goes on with the window's find as it is then (a find that
    // replaced this one starts from its own first hit).
    const uint32_t windowId = rec.windowId;
    QTimer::singleShot(0, rec.window.data(), [windowId] {
      findWndLocked r(windowId);
      if (!r) return;
      r->fillPosted = 0;
      fillSlice(*r.get());
    });
  }
  DA tokens = fndeHitTokensBetween(rec.findId, range.first, range.end);
  const uint64_t n = memCountDA(&tokens);
  if (findFillAsBatch(n)) {
    tlvSetItems(rec.resultsListId, &tokens, nullptr, true, false);
  } else {
    for (uint64_t i = 0; i < n; ++i) tlvAddToken(rec.resultsListId, *static_cast<const Token*>(memAtDA(&tokens, i)), false);
  }
  memFreeDA(&tokens);
  rec.shownCount += uint32_t(n);
  rec.nextShownHit = range.end;
}

// The main status bar's counts after a run: those of the active list (with
// the display filter's total when it hides rows of it), or none while a
// find runs; left alone while the docked find pane takes the centre.
void mainStatusCounts() {
  // The docked find pane in the centre shows its own counts.
  if (optGetBool(prfFindIsDocked) && wmFindDockedShown()) return;
  if (fndeRunningFinds()) {
    wmShellUp().setStatusCounts(-1, -1, -1);
    return;
  }
  const uint32_t list = wmActiveList();
  uint64_t totals[4] = {};
  Token parent{};
  if (!list || tlvGetTotals(list, totals, &parent) != stOk) return;
  const int64_t shown = int64_t(totals[1]);
  int64_t total = -1;
  if (dspFilterInEffect() && dspFilterActive(&parent)) {
    const uint32_t unfiltered = dspFilterTotalFor(parent);
    if (unfiltered != dspFilterUncounted && shown < int64_t(unfiltered)) total = unfiltered;
  }
  wmShellUp().setStatusCounts(shown, int64_t(totals[0]), total);
}

}  // namespace

void findWndObjectRemoved(findWindowRec& rec, const Token& t) {
  const uint32_t windowId = rec.windowId;
  if (rec.findId) fndeRemoveHit(rec.findId, t);
  if (findWndRemoveToken(windowId, t) != stOk && !(rec.docked && !wmPaneShown(rec.window, paneFind)))
    findWndSetFoundText(windowId, rec.findId ? fndeHitCount(rec.findId) : 0, -1);
}

void findWndObjectChanged(findWindowRec& rec, const Token& t) {
  if (!t.kind) return;
  if (rec.findId) fndeRefreshHit(rec.findId, t);
  Token row = t;
  findWndRefreshToken(rec.windowId, &row);
}

void findWndDatabaseReloaded(findWindowRec& rec) {
  if (rec.running || fndeRunningFinds()) findWndCancelFind(rec);
  findWndClearResults(rec);
  rec.usePrepared = 0;
  rec.shownToken = tokenSpecial(tokenSpecialFindResults);
  wmShellUp().tokenToPane(rec.shownToken, paneFind);
  findWndShowCriteria(rec, true);
  setCaption(rec, strIdFind);
  enableViewButtons(rec, true);
  removeProgressBar(rec);
  if (rec.runs.empty() && rec.findButton) rec.findButton->setEnabled(true);
}

void findWndLabelsChanged(findWindowRec& rec) { findFillScopeList(rec, rec.scopeList ? rec.scopeList->currentIndex() : 0); }

void findWndFilterChanged(findWindowRec& rec) {
  if (rec.running || fndeRunningFinds() || !rec.findId) return;
  dspSetWaitCursor();
  DA tokens = fndeHitTokens(rec.findId);
  dspFilterApply(&tokens, &rec.shownToken);
  tlvSetItems(rec.resultsListId, &tokens, nullptr, false, false);
  const uint64_t shown = memCountDA(&tokens);
  memFreeDA(&tokens);
  const uint32_t hits = fndeHitCount(rec.findId);
  findWndSetFoundText(rec.windowId, shown, hits != shown ? int64_t(hits) : -1);
  dspSetArrowCursor();
}

void findWndItemsRemoved(findWindowRec& rec, const wmFindListNotice& n) {
  DA list{};
  memInitDA(&list, sizeof(Token), n.tokens.size() + 1, false);
  for (const Token& t : n.tokens) memAppendDA(&list, &t);
  if (tlvRemoveTokens(rec.resultsListId, &list) != stOk) logErr(stFail, LOGSRC, __LINE__, rec.windowId);
  memFreeDA(&list);
}

void findWndNotice(findWindowRec& rec, findNoticeKind kind, const wmFindNotice* notice) {
  const uint32_t windowId = rec.windowId;
  if (kind == findNoticeKind::ended || kind == findNoticeKind::runEnded) {
    // The end of a run that a later one replaced leaves the later one as it is.
    if (notice && readNotice(notice).findId != rec.findId) return;
    if (kind == findNoticeKind::ended) {
      findWndProgressEnd(windowId);
      return;
    }
    // The run's normal end; its completion joins the thread.
    rec.running = 0;
    if (optGetBool(prfShowDebugMenu))
      logFmt(logNormal, LOGSRC, __LINE__, "ending running find thread. stats: %lu/%lu", uint64_t(rec.hitEvents),
             uint64_t(rec.countEvents));
    mainStatusCounts();
    return;
  }
  if (!notice) return;
  const noticeOf n = readNotice(notice);
  // Notices of another find of the window (one stopped and replaced) are passed over.
  if (n.findId != rec.findId) {
    if (kind == findNoticeKind::runCompleted) runCompleted(rec, n.findId);
    return;
  }
  switch (kind) {
    case findNoticeKind::progressStart:
      findWndProgressStart(windowId, n.count, uint32_t(n.first) | uint32_t(n.second) << 16, !n.flag);
      return;
    case findNoticeKind::progressStep:
      findWndProgressStep(windowId, n.count, !n.flag);
      return;
    case findNoticeKind::progressPos:
      findWndProgressPos(windowId, n.count);
      return;
    case findNoticeKind::foundCount:
      if (optGetInt(prfLoggingLevel) && optGetBool(prfShowDebugMenu)) ++rec.countEvents;
      findWndSetFoundText(windowId, n.count, -1);
      return;
    case findNoticeKind::findButton:
      findWndSetFindButton(windowId, int16_t(n.first), int16_t(n.second));
      return;
    case findNoticeKind::viewButtons:
      findWndEnableViewButtons(windowId, int16_t(n.first));
      return;
    case findNoticeKind::foundItems:
      ++rec.hitEvents;
      addFoundItems(rec, n.count);
      return;
    case findNoticeKind::runCompleted:
      runCompleted(rec, n.findId);
      return;
    case findNoticeKind::ended:
    case findNoticeKind::runEnded:
      return;
  }
}

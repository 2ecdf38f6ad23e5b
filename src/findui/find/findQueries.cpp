// Queries in and out of a find window: read from its controls, put into
// them, saved as a query file, the last used query loaded, a dropped query
// file read.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include "core/log.h"
#include "database/dbTokenLists.h"
#include "database/tokenEngine.h"
#include "findui/find/findWindow.h"
#include "findui/find/findWindows.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "search/queryEngine.h"
#include "system/uiServices.h"
#include "uiservices/qtStrings.h"

namespace {

constexpr uint32_t fileKindQuery = 6;
constexpr uint16_t strIdProgramName = 0;

}  // namespace

// Prepared criteria win over the visible rows: when the record holds any, the row controls are not
// read. The caller owns the returned query's arrays and releases them with queryFree, as
// findWndSaveQuery does. When the window cannot be locked, the result is a zeroed query without
// rows.
findQuery findWndGetQuery(uint32_t windowId) {
  findQuery q{};
  findWndLocked rec(windowId);
  if (!rec) return q;
  q.scope = rec->scopeList ? rec->scopeList->currentIndex() : 0;
  if (q.scope == findScopeSelected) memCopyDA(&rec->catalogIds, &q.catalogIds);
  q.append = rec->appendBox && rec->appendBox->isChecked() ? 1 : 0;
  // A missing list or its first entry means AND; any other entry means OR. findWndSetQuery maps
  // the same two positions back.
  q.isAND = !rec->andOrList || rec->andOrList->currentIndex() == 0 ? 1 : 0;
  const uint64_t prepared = memCountDA(&rec->preparedCriteria);
  memInitDA(&q.rows, sizeof(findCriterion), (prepared ? prepared : rec->rows.size()) + 2, true);
  if (prepared) {
    // Every prepared criterion, also those past the 16 rows the window shows.
    const auto* c = static_cast<const findCriterion*>(static_cast<void*>(rec->preparedCriteria.data));
    for (uint64_t i = 0; i < prepared; ++i) {
      findCriterion copy{};
      findCopyCriterion(c[i], &copy);
      memAppendDA(&q.rows, &copy);
    }
    q.rowCount = uint16_t(prepared);
    return q;
  }
  for (size_t i = 0; i < rec->rows.size(); ++i) {
    findCriterion c{};
    findWndGetRow(*rec.get(), int32_t(i), &c);
    memAppendDA(&q.rows, &c);
  }
  q.rowCount = uint16_t(rec->rows.size());
  return q;
}

// Replaces the scope and the chosen catalogs together. The id list is emptied first, so ids of an
// earlier choice never outlast a change to another scope.
statusCode findWndSetScope(uint32_t windowId, const findQuery& q) {
  findWndLocked rec(windowId);
  if (!rec) return rec.status();
  // A scope outside the list falls back to entry 0: with 3 entries, 3 or -1 selects the first.
  if (rec->scopeList) rec->scopeList->setCurrentIndex(q.scope >= 0 && q.scope < rec->scopeList->count() ? q.scope : 0);
  memFreeDA(&rec->catalogIds);
  memInitDA(&rec->catalogIds, sizeof(uint32_t), 4, false);
  const bool selected = q.scope == findScopeSelected;
  if (selected && memCountDA(&q.catalogIds)) {
    memFreeDA(&rec->catalogIds);
    memCopyDA(&q.catalogIds, &rec->catalogIds);
  }
  if (rec->chooseCatalogsButton) rec->chooseCatalogsButton->setEnabled(selected);
  return stOk;
}

// The scope goes in under a lock of its own, before this function takes one for the rest. Rows are
// reused where they exist, added where they are lacking, and removed from the end of the query on.
// With 5 rows shown and a query of 2, rows 0 and 1 are refilled and index 2 is removed three
// times. A query without rows leaves the shown rows as they are.
statusCode findWndSetQuery(uint32_t windowId, const findQuery& q) {
  if (findWndSetScope(windowId, q) != stOk) return 22002;
  findWndLocked rec(windowId);
  if (!rec) return rec.status();
  if (rec->appendBox) rec->appendBox->setChecked(q.append != 0);
  auto setAndOr = [&] {
    if (rec->andOrList) rec->andOrList->setCurrentIndex(q.isAND ? 0 : 1);
  };
  setAndOr();
  const uint64_t count = std::min<uint64_t>(memCountDA(&q.rows), findMaxRows);
  const auto* c = static_cast<const findCriterion*>(static_cast<void*>(q.rows.data));
  for (uint64_t i = 0; i < count; ++i) {
    if (rec->rows.size() < i + 1) findWndAddRow(*rec.get(), 0, 0);
    findWndSetRow(*rec.get(), int32_t(i), c[i]);
  }
  while (count && rec->rows.size() > count) findWndRemoveRow(*rec.get(), int32_t(count), true);
  // Set again because rows were added or removed since the first call; the query's choice must be
  // what stands at the end.
  setAndOr();
  return stOk;
}

statusCode findWndSaveQuery(uint32_t windowId, const strBlock& path) {
  findQuery q = findWndGetQuery(windowId);
  // The whole-file write replaces the file in one step: a failed write
  // leaves the old file whole.
  const statusCode st = queryWriteXML(&q, path);
  // The second argument is 0 because q is a local; the queries returned by queryReadXML and
  // queryNew are freed with 1.
  queryFree(&q, 0);
  return st;
}

// No stored path and an unreadable file both count as success and leave the window unchanged.
statusCode findWndLoadLastQuery(uint32_t windowId) {
  strBlock path = optGetString(rtLastQueryPath, false);
  if (!strLength(path)) {
    memFreeDA(&path);
    return stOk;
  }
  findQuery* q = queryReadXML(path, 0);
  memFreeDA(&path);
  if (!q) return stOk;
  findWndSetQuery(windowId, *q);
  {
    findWndLocked rec(windowId);
    if (rec) rec->shownToken = tokenSpecial(tokenSpecialFindQuery);
  }
  queryFree(q, 1);
  return stOk;
}

statusCode findWndSaveQueryAs(uint32_t windowId) {
  strBlock initial = strFromResource(strIdProgramName);
  strBlock chosen{};
  const bool ok = uiUp().chooseFile(&chosen, initial, true, fileKindQuery);
  memFreeDA(&initial);
  statusCode st = stOk;
  // A cancelled dialog or an empty path writes nothing and returns stOk.
  if (ok && strLength(chosen)) st = findWndSaveQuery(windowId, chosen);
  memFreeDA(&chosen);
  return st;
}

statusCode findWndNewQuery(uint32_t windowId) {
  findQuery* q = queryNew(0, 0, 0, 0, 1);
  if (!q) return stFail;
  // The blank criterion matters: findWndSetQuery removes surplus rows only when the query has at
  // least one, so an empty query would keep the old rows.
  queryAddString(q, 0, 0, strBlock{});
  {
    findWndLocked rec(windowId);
    if (!rec) {
      queryFree(q, 1);
      return rec.status();
    }
    // The query the window shows is its rows from now on.
    findCriteriaFree(&rec->preparedCriteria);
    rec->usePrepared = 0;
  }
  const statusCode st = findWndSetQuery(windowId, *q);
  queryFree(q, 1);
  if (st != stOk) return st;
  findWndSetToken(windowId, tokenSpecial(tokenSpecialFindResults));
  findWndLocked rec(windowId);
  if (!rec) return rec.status();
  findWndShowCriteria(*rec.get(), true);
  return stOk;
}

statusCode findWndSetToken(uint32_t windowId, const Token& t) {
  findWndLocked rec(windowId);
  if (!rec) return rec.status();
  rec->shownToken = t;
  // Only a window of its own gets the title; a docked pane just records the token. An empty info
  // text keeps the previous title.
  if (rec->window && !rec->docked) {
    strBlock info = tokenInfoText(t);
    if (strLength(info)) rec->window->setWindowTitle(qtText(info));
    memFreeDA(&info);
  }
  return stOk;
}

// Frees the contents of q on every path, so the caller must not use them afterwards; the findQuery
// object itself stays the caller's. Apart from a failed lock the result is stOk, whatever the
// steps inside return.
statusCode findRunAutomated(findQuery* q, const Token* token, bool showCriteria, bool runNow) {
  findWindowRec* rec = nullptr;
  const statusCode locked = findWndLock(findAnyWindow, &rec);
  if (locked != stOk) {
    if (q) queryFree(q, 0);
    return locked;
  }
  const uint32_t windowId = rec->windowId;
  // Taken while the record is locked, since rec may not be used after the unlock. The QPointer
  // turns null if the widget is destroyed meanwhile.
  const QPointer<QWidget> window = rec->window;
  if (!q || (q->rowCount == 0 && !memCountDA(&q->rows))) {
    // No criteria: the last used query, with the given scope 1 and catalogs over it.
    if (rec->findButton) rec->findButton->setFocus();
    // Remains only if no last query loads; findWndLoadLastQuery otherwise replaces it. This branch
    // reads neither token nor runNow.
    rec->shownToken = tokenSpecial(tokenSpecialFindResults);
    findWndUnlock(rec);
    findWndLoadLastQuery(windowId);
    if (q && q->scope == findScopeSelected && memCountDA(&q->catalogIds)) findWndSetScope(windowId, *q);
  } else {
    if (rec->running) findWndCancelFind(*rec);
    // A run still ending (this one or one stopped before) must end first:
    // two runs of one window never go side by side.
    const bool waits = runNow && !rec->runs.empty();
    // Drops a start left pending by an earlier call; it is set again below only once the new query
    // is in the controls.
    rec->startWhenEnded = 0;
    logMsg(logNormal, "running automated find", rec->findId, q->rowCount, LOGSRC, __LINE__);
    findCriteriaFree(&rec->preparedCriteria);
    rec->usePrepared = 0;
    if (runNow) {
      // Every criterion runs, also those past the rows the window shows.
      findCriteriaCopy(q->rows, &rec->preparedCriteria);
      rec->usePrepared = 1;
    }
    rec->shownToken = token ? *token : tokenSpecial(tokenSpecialFindResults);
    if (!runNow) findWndClearResults(*rec);
    // The opposite first, so that the show or hide below is carried out.
    rec->criteriaShown = showCriteria ? 0 : 1;
    // Released here because the calls below lock the window themselves.
    findWndUnlock(rec);
    findWndSetQuery(windowId, *q);
    if (runNow && waits) {
      findWndLocked again(windowId);
      if (again) again->startWhenEnded = 1;
    } else if (runNow) {
      findWndStartFind(nullptr, windowId);
    } else if (auto* w = qobject_cast<findWindow*>(window.data())) {
      w->startFocusTimer();
    }
  }
  {
    findWndLocked again(windowId);
    if (again) findWndShowCriteria(*again.get(), showCriteria);
  }
  if (window) window->show();
  optSetBool(prfFindIsOpen, 1);
  if (q) queryFree(q, 0);
  return stOk;
}

// True means the name was taken as a query file, even if reading it failed. Only the first 255
// characters count: a path of 260 ending in ".query" is cut to end in "." and is refused.
bool findWndDropQueryFile(uint32_t windowId, const QString& path) {
  const QString name = path.left(255);
  if (name.size() < 4 || !name.endsWith(QStringLiteral(".query"), Qt::CaseInsensitive)) return false;
  strBlock p = strFromQt(name);
  findQuery* q = queryReadXML(p, 0);
  memFreeDA(&p);
  if (q) {
    findWndSetQuery(windowId, *q);
    queryFree(q, 1);
  }
  return true;
}

statusCode findWndChooseCatalogs(uint32_t windowId) {
  DA chosen{};
  {
    findWndLocked rec(windowId);
    if (!rec) return rec.status();
    chosen = tokenListFromIds(&rec->catalogIds, tokenKindCatalog, 0);
  }
  // Every catalog folder and catalog offered, the window's catalogs checked;
  // the window is not locked while the dialog runs.
  DA offered{};
  dbListCatalogTokens(&offered, true);
  // Without catalogs set there may be no array yet, so the dialog is handed an empty one of Token
  // size.
  if (!chosen.data) memInitDA(&chosen, sizeof(Token), 1, false);
  const statusCode st = uiUp().selectTokens(tokenKindCatalog, &offered, &chosen, 0, 0);
  memFreeDA(&offered);
  if (st == stOk) {
    DA ids = tokenListIds(&chosen, tokenKindCatalog, true);
    // Locked anew, as the window may have gone while the dialog ran; the new ids are then just
    // freed.
    findWndLocked rec(windowId);
    if (rec) {
      memFreeDA(&rec->catalogIds);
      rec->catalogIds = ids;
      // The record owns the array now; clearing the local keeps the memFreeDA below from releasing
      // it.
      ids = DA{};
    }
    memFreeDA(&ids);
  }
  memFreeDA(&chosen);
  return st;
}

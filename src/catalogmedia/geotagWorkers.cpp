// Module geotagWorkers: the list runs of geotags and GPS removals.
#include "catalogmedia/geotagWorkers.h"

#include <new>

#include "catalogmedia/itemGeotags.h"
#include "core/log.h"
#include "core/token.h"
#include "database/dbTokenLists.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "system/uiServices.h"
#include "tools/exiftoolEngine.h"

namespace {

// The progress window's texts: "Geotagging files", "Geotag", "items tagged".
constexpr uint32_t strGeotaggingFiles = 8751, strGeotagLabel = 8752, strItemsTagged = 8753;
// The end message of a removal with failures (a geotag run has 22037's).
constexpr uint32_t strGpsNotRemoved = 9330;

enum class runKind { geotag, removal };

// One walk over the parameters' list; the worker's steps after the checks.
int32_t walk(uint32_t window, geotagParams* p, runKind kind) {
  const uiServices& ui = uiUp();
  const uint64_t count = memCountDA(&p->tokens);
  if (!count) {
    ui.waitCursor(false);
    ui.progressEnd(window);
    dspGeotagFreeParams(p);
    return 0;
  }
  ui.waitCursor(true);
  ui.progressRange(window, count);
  p->recordId = window;
  bool ask = true, failed = false;
  uint64_t errors = 0, handled = 0;
  const geoPosition& g = p->position;
  for (uint64_t i = 0; i < count; ++i) {
    const Token t = *static_cast<const Token*>(memAtDA(&p->tokens, i));
    const statusCode st =
        kind == runKind::geotag
            ? tagToken(t, xftSourceGiven, p->writeFiles != 0, g.longitude, g.latitude, g.altitude, g.range,
                       g.heading, g.tilt, p->letDateChange ? 1 : 0, ask)
            : xftRemoveGps(t, p->writeFiles != 0, p->letDateChange ? 0 : 1, ask);
    if (st == stSkipAll) ask = false;
    // A file without GPS tags is one the removal has nothing to do in.
    if (st != stOk && st != stUnchanged) {
      ++errors;
      failed = true;
    }
    handled = i + 1;
    const bool stopAtPos = ui.progressPos(window, i + 1) == stCancelled;
    const bool stopAtCount = ui.progressCount(window, i + 1) == stCancelled;
    if (stopAtPos || stopAtCount) break;
  }
  ui.waitCursor(false);
  ui.progressEnd(window);
  dspGeotagFreeParams(p);
  if (failed) {
    logMsg(logNormal,
           kind == runKind::geotag ? "geotagging tokenList with dialog not complete... (#Files, #Errors)"
                                   : "removing geotag from tokenList with dialog not complete... (#Files, #Errors)",
           int64_t(handled), int64_t(errors), LOGSRC, __LINE__);
    if (kind == runKind::geotag) {
      ui.showError(uint32_t(stToolNoResult));
    } else {
      strBlock text = strFromResource(strGpsNotRemoved);
      ui.messageBox(text, uiBoxOk | uiBoxWarning, strBlock{});
      memFreeDA(&text);
    }
  } else if (optGetBool(prfPlaySound)) {
    ui.beep(uiSoundInformation);
  }
  return 1;
}

int32_t runWorker(uint32_t window, geotagParams* p, runKind kind) {
  if (!p) return -1;
  if (!p->tokens.data) {
    // The window closes too: a run without a list must not leave it open.
    uiUp().progressEnd(window);
    dspGeotagFreeParams(p);
    return -1;
  }
  return walk(window, p, kind);
}

void geotagThunk(uint32_t window, void* arg) { dspGeotagWorker(window, static_cast<geotagParams*>(arg)); }
void removalThunk(uint32_t window, void* arg) { dspRemoveGeotagWorker(window, static_cast<geotagParams*>(arg)); }

// The parameters of a run over a sorted copy of the list, or null.
geotagParams* makeParams(const DA* tokens, bool resolveFound) {
  if (!tokens || !tokens->data || tokens->elementSize != sizeof(Token)) return nullptr;
  auto* p = new (std::nothrow) geotagParams{};
  if (!p) return nullptr;
  p->writeFiles = 1;
  p->letDateChange = optGetBool(prfPreserveModificationDate) ? 0 : 1;
  if (memCopyDA(tokens, &p->tokens) != stOk) {
    dspGeotagFreeParams(p);
    return nullptr;
  }
  if (p->tokens.data) dbSortTokens(&p->tokens, sortById2, resolveFound);
  return p;
}

statusCode start(geotagParams* p, uiProgressWorker worker) {
  if (!p) return stFail;
  const statusCode st = uiUp().runWithProgress(worker, p, strGeotaggingFiles, strGeotagLabel, strItemsTagged);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__);
    dspGeotagFreeParams(p);
    return stFail;
  }
  return stOk;
}

}  // namespace

void dspGeotagFreeParams(geotagParams* p) {
  if (!p) return;
  memFreeDA(&p->tokens);
  delete p;
}

statusCode dspGeotagTokens(const DA* tokens, const geoPosition& position) {
  geotagParams* p = makeParams(tokens, false);
  if (p) p->position = position;
  return start(p, geotagThunk);
}

statusCode dspRemoveGeotag(const DA* tokens) { return start(makeParams(tokens, true), removalThunk); }

int32_t dspGeotagWorker(uint32_t window, geotagParams* p) { return runWorker(window, p, runKind::geotag); }
int32_t dspRemoveGeotagWorker(uint32_t window, geotagParams* p) { return runWorker(window, p, runKind::removal); }

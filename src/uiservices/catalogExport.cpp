/*
 * Runs the two jobs on workers that know just a record id. A starter puts the token and a task in
 * a dspWndRec and hands it to dspRunWithProgress; the worker finds the record again, reads the
 * task from ownerData, reports through the dspPrg calls, frees the task and ends the window.
 * ownerData carries no type, so a worker may be paired only with the starter that stored the
 * struct it casts to.
 */
#include "uiservices/catalogExport.h"

#include <QString>

#include <memory>

#include "catalogfiles/catalogFile.h"
#include "catalogfiles/catalogFileSync.h"
#include "core/appEvents.h"
#include "core/log.h"
#include "core/stringEngine.h"
#include "database/database.h"
#include "database/dbExport.h"
#include "database/dbFieldIds.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "scan/scanRun.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "uiservices/appEvents.h"
#include "uiservices/display.h"
#include "uiservices/progress.h"
#include "uiservices/qtStrings.h"

namespace {

// The owner data of a catalog-copy run.
struct catalogCopyTask {
  std::vector<std::string> paths;
};

}  // namespace

statusCode dspExportCatalog(uint32_t catId, int32_t itemId, uint32_t* recordId) {
  auto r = std::make_shared<dspWndRec>();
  uint32_t parent = 0;
  dbCatParentFolder(catId, &parent);
  // Both 0 and -1 give a catalog token. Item 57 of catalog 4 gives an item token with id2 4 and
  // id3 57, which the worker takes apart again.
  if (itemId != 0 && itemId != -1) r->token = Token{tokenKindItem, parent, catId, uint32_t(itemId), 0};
  else r->token = Token{tokenKindCatalog, parent, catId, tokenNoId, 0};
  r->ownerData = std::make_shared<exportSwitches>(exportSwitches{1, 0, 1});
  // The lambda drops the worker's status, so st tells nothing about a later stop; that shows in
  // the log.
  const statusCode st = dspRunWithProgress(r, [](uint32_t id) { dspExportCatalogWorker(id); }, expCaptionId,
                                           expLabelId, expCountLabelId);
  if (recordId) *recordId = r->id;
  return st;
}

statusCode dspExportTaskFree(uint32_t recordId) {
  const dspWndRecPtr r = dspWndRecFind(recordId);
  if (!r) return stNotFound;
  // Only the switches go; the record stays, so its title can still be read after the run.
  r->ownerData.reset();
  return stOk;
}

statusCode dspExportCatalogWorker(uint32_t recordId) {
  const dspWndRecPtr r = dspWndRecFind(recordId);
  const auto* sw = r ? static_cast<const exportSwitches*>(r->ownerData.get()) : nullptr;
  if (!sw) {
    dspExportTaskFree(recordId);
    return stOk;
  }
  // Copied, so the values hold even if ownerData is reset during the export.
  const exportSwitches switches = *sw;
  const Token t = r->token;
  dspPrgSetBusy(recordId, true);
  dspPrgSetTextId(recordId, expCaptionId, dspFieldStatus);
  dspPrgSetTextId(recordId, expCountLabelId, dspFieldCountLabel);
  strBlock name = dbTokenText(t, fieldName, 0, -1);
  QString caption = qtResource(expFolderCaptionId);
  caption.replace(QStringLiteral("%@"), qtText(name));
  memFreeDA(&name);
  dspPrgSetTitle(recordId, caption);
  // A catalog token carries tokenNoId in id3, so the kind decides; 0 makes dbExportFolder take the
  // whole catalog.
  const uint32_t item = t.kind == tokenKindItem ? t.id3 : 0;
  const statusCode st = dbExportFolder(t.id2, item, switches.copyPreviews != 0, recordId, switches.selectNew);
  dspExportTaskFree(recordId);
  dspPrgSetBusy(recordId, false);
  dspPrgEnd(recordId);
  if (st == stCancelled) logMsg(logDetail, "catalog export canceled.", st, 0, LOGSRC, __LINE__);
  return st;
}

statusCode dspStartCatalogCopy(uint32_t catalogFolderId, const std::vector<std::string>& paths, uint32_t* recordId) {
  // Returns before a record exists, so *recordId keeps its old value.
  if (paths.empty()) return stFail;
  auto r = std::make_shared<dspWndRec>();
  r->token = tokenCatFolder(catalogFolderId);
  auto task = std::make_shared<catalogCopyTask>();
  task->paths = paths;
  r->ownerData = task;
  const statusCode st = dspRunWithProgress(r, [](uint32_t id) { dspCatalogCopyWorker(id); }, ccpCaptionId,
                                           ccpLabelId, ccpCountLabelId);
  if (recordId) *recordId = r->id;
  return st;
}

statusCode dspCatalogCopyTaskFree(uint32_t recordId) {
  const dspWndRecPtr r = dspWndRecFind(recordId);
  if (!r) return stNotFound;
  r->ownerData.reset();
  return stOk;
}

statusCode dspCatalogCopyWorker(uint32_t recordId) {
  const dspWndRecPtr r = dspWndRecFind(recordId);
  const auto* task = r ? static_cast<const catalogCopyTask*>(r->ownerData.get()) : nullptr;
  if (!task) {
    dspCatalogCopyTaskFree(recordId);
    return stOk;
  }
  // From here each way out must reach lsSyncThreadResume, so the loop breaks and never returns.
  // The exit for a missing task comes before the pause.
  lsSyncThreadPause();
  const Token folder = r->token;
  const std::vector<std::string> paths = task->paths;
  // The bar counts the paths (the design steps it without a range).
  dspPrgSetRange(recordId, paths.size());
  statusCode st = stOk;
  uint64_t added = 0;
  size_t at = 0;
  for (; at < paths.size(); ++at) {
    strBlock path = strFromFileName(paths[at]);
    dspPrgSetText(recordId, strDuplicate(path), dspFieldStatus, true);
    if (feIsFolder(path)) {
      dspPrgSetTextId(recordId, ccpCatalogingId, dspFieldStatus);
      // The lambda refers to path, which is freed at the end of this round, so it must have run by
      // the time uiRunOnUiThread returns.
      uiRunOnUiThread([&] { scanStart(&path, folder.id1, false); });
    } else if (strLength(path)) {
      strBlock copied{};
      // A file that fails to copy, or yields no target path, is passed over without ending the
      // run.
      if (lsAddCatalogFile(path, folder.id1, false, &copied, 0) == stOk && strLength(copied)) {
        appSend(appEventAddCatalogFile, &copied, 0, &folder);
        ++added;
      }
      memFreeDA(&copied);
    }
    memFreeDA(&path);
    // Steps for each path, added or not: one missing path and three good ones give four steps and
    // a count of 3. On a stop, at keeps the index of the path just handled, for the log.
    st = dspPrgStep(recordId);
    if (st != stOk) break;
    dspPrgSetCount(recordId, added);
  }
  dspCatalogCopyTaskFree(recordId);
  dspSetArrowCursor();
  dspPrgEnd(recordId);
  lsSyncThreadResume();
  if (st == stCancelled) logMsg(logDetail, "catalog copy canceled.", st, int64_t(at), LOGSRC, __LINE__);
  // Another status that ended the loop early still gives stOk.
  return st == stCancelled ? stCancelled : stOk;
}

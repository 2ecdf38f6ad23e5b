#include "exchange/importXMLCatalogs.h"

#include <cstring>
#include <map>
#include <mutex>
#include <strings.h>

#include "core/log.h"
#include "core/serviceTable.h"
#include "platform/sysError.h"
#include "exchange/importADC.h"
#include "exchange/importBrokenX.h"
#include "exchange/importIView.h"
#include "exchange/importOwnData.h"
#include "exchange/importWinCatalog.h"
#include "exchange/importWhereIsIt.h"
#include "exchange/importerTools.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/uiServices.h"

namespace {

std::atomic<uint32_t> g_liveRequests{0};
// The template the user last chose in this run of the program (0 before the
// first choice): a start with a path and no template takes it.
std::atomic<uint32_t> g_chosenTemplate{0};

// ---- the importers' table ------------------------------------------------------------------

constinit serviceTable<xmlImporters> g_importers{{xmlImpBrokenX, xmlImpADC, xmlImpWhereIsIt, xmlImpIView, xmlImpWinCatalog, xmlImpOwnData}};

bool noImportChoice(strBlock*, uint32_t*) { return false; }
constinit serviceTable<importUiHooks> g_importUi{{noImportChoice}};

// ---- the imports that run, by window -------------------------------------------------------

std::mutex g_runningLock;
std::multimap<uint32_t, xmlImpRequestPtr> g_running;

void addRunning(uint32_t window, const xmlImpRequestPtr& r) {
  std::lock_guard hold(g_runningLock);
  g_running.emplace(window, r);
}

void dropRunning(const xmlImpRequestPtr& r) {
  std::lock_guard hold(g_runningLock);
  for (auto it = g_running.begin(); it != g_running.end(); ++it)
    if (it->second == r) {
      g_running.erase(it);
      return;
    }
}

xmlImpRequestPtr findRunning(uint32_t window) {
  std::lock_guard hold(g_runningLock);
  auto it = g_running.find(window);
  return it == g_running.end() ? nullptr : it->second;
}

// The request of the import that runs on this thread.
thread_local xmlImpRequest* t_request = nullptr;

bool stopped() { return t_request && t_request->stop.load(); }

bool startsWithNoCase(const char* name, const char* prefix) { return name && impStartsWith(name, prefix); }

void setDocument(const pf::xmlDocument* doc) {
  if (t_request) t_request->document.store(doc);
}

// The end of an import that the dispatcher closes itself: the message of a
// failure (none after a stop) and the end of the progress run.
statusCode commonEnd(uint32_t window, statusCode result) {
  setDocument(nullptr);
  if (result != stOk && !stopped()) uiUp().showError(xmlMsgNotImported);
  uiUp().progressEnd(window);
  return result;
}

statusCode notIdentified(uint32_t window) {
  logMsg(logNormal, "import failed - XML file not identified!", 1, 1, kImpLogSource, __LINE__);
  return commonEnd(window, stFail);
}

// The end after an importer that closes its progress run itself.
statusCode importerEnd(statusCode result) {
  setDocument(nullptr);
  if (result != stOk && !stopped()) uiUp().showError(xmlMsgNotImported);
  return result;
}

// BrokenX over the elements from first on (each following sibling element
// too when siblings): stops at the first result but 0, and at a stop.
statusCode brokenXRun(uint32_t window, pf::xmlNode first, bool children, uint32_t targetFolderId, bool* any) {
  const xmlImporters& t = xmlImpTable();
  statusCode result = stOk;
  for (pf::xmlNode e = first; e; e = e.nextElement()) {
    if (stopped()) return stCancelled;
    *any = true;
    if (children) logMsg(logDetail, "using BrokenX importer", 1, 1, kImpLogSource, __LINE__);
    else logMsg(logDetail, "trying BrokenX importer", 2, 2, kImpLogSource, __LINE__);
    result = t.brokenX(window, e, targetFolderId);
    if (result != stOk) break;
  }
  return result;
}

}  // namespace

xmlImpRequest::xmlImpRequest() { g_liveRequests.fetch_add(1); }
xmlImpRequest::~xmlImpRequest() {
  memFreeDA(&path);
  g_liveRequests.fetch_sub(1);
}

uint32_t xmlImpLiveRequests() { return g_liveRequests.load(); }

const xmlImporters& xmlImpTable() { return g_importers.get(); }
void setXmlImporters(const xmlImporters* t) { g_importers.set(t); }
void mergeXmlImporters(const xmlImporters& t) { g_importers.merge(t); }

const importUiHooks& importUi() { return g_importUi.get(); }
void setImportUiHooks(const importUiHooks* t) { g_importUi.set(t); }

statusCode xmlImpDispatchDocument(uint32_t window, const pf::xmlDocument& doc, const strBlock& path,
                                  uint32_t targetFolderId) {
  const pf::xmlNode root = doc.root();
  setDocument(&doc);
  impStartImport();
  const char* name = root.name();
  const xmlImporters& t = xmlImpTable();
  if (startsWithNoCase(name, "Broken_X_Database")) {
    if (!t.brokenX) return notIdentified(window);
    bool any = false;
    const statusCode result = brokenXRun(window, root.firstElement(), true, targetFolderId, &any);
    // A database without disks imports nothing: that is no success either.
    return commonEnd(window, any ? result : stNotFound);
  }
  if (startsWithNoCase(name, "DOC_Index")) {
    if (!t.adc) return notIdentified(window);
    logMsg(logDetail, "using ADC importer", 1, 1, kImpLogSource, __LINE__);
    return importerEnd(t.adc(window, &doc, targetFolderId));
  }
  if (startsWithNoCase(name, "REPORT")) {
    if (!t.whereIsIt) return notIdentified(window);
    logMsg(logDetail, "using WhereIsIt importer", 1, 1, kImpLogSource, __LINE__);
    return importerEnd(t.whereIsIt(window, &doc, targetFolderId));
  }
  if (startsWithNoCase(name, "CatalogType")) {
    if (!t.iView) return notIdentified(window);
    logMsg(logDetail, "using iView importer", 1, 1, kImpLogSource, __LINE__);
    strBlock copy = strDuplicate(path);
    const statusCode result = t.iView(window, &doc, targetFolderId, copy);
    memFreeDA(&copy);
    return importerEnd(result);
  }
  if (t.brokenX && root.hasAttributes() && root.attribute("Name") && root.attribute("Date") &&
      root.attribute("Size")) {
    bool any = false;
    return commonEnd(window, brokenXRun(window, root, false, targetFolderId, &any));
  }
  return notIdentified(window);
}

statusCode xmlImpDispatch(uint32_t window, const strBlock& path, uint32_t targetFolderId) {
  const uiServices& ui = uiUp();
  ui.progressTextId(window, strIdLoadingXml, uiPrgTextLine);
  ui.progressEnable(window, uiPrgCancel, false);
  ui.waitCursor(true);
  pf::xmlDocument doc;
  const int error = doc.loadFile(strToFileName(path));
  ui.waitCursor(false);
  if (error != 0) {
    logMsg(logNormal, doc.errorText().c_str(), doc.errorLine(), error, kImpLogSource, __LINE__);
    return commonEnd(window, stFail);
  }
  ui.progressEnable(window, uiPrgCancel, true);
  ui.progressText(window, path, uiPrgTextLine);
  const statusCode result = xmlImpDispatchDocument(window, doc, path, targetFolderId);
  setDocument(nullptr);
  doc.clear();
  return result;
}

statusCode xmlImpThread(uint32_t window, const xmlImpRequestPtr& request) {
  if (!request) return stOk;
  request->window = window;
  addRunning(window, request);
  t_request = request.get();
  impSetThreadStop(&request->stop);
  logMsg(logNormal, "importing catalog(s)", 1, 1, kImpLogSource, __LINE__);
  logStr(logNormal, request->path, 0, 0, kImpLogSource, __LINE__);
  const xmlImporters& t = xmlImpTable();
  if (request->templateId == xmlTemplateOwnData) {
    if (t.ownData) t.ownData(window, request->path, request->catalogs);
    else notIdentified(window);
  } else if (request->templateId == xmlTemplateWinCatalog) {
    if (t.winCatalog) t.winCatalog(window, request->path, request->targetFolderId);
    else notIdentified(window);
  } else {
    xmlImpDispatch(window, request->path, request->targetFolderId);
  }
  impSetThreadStop(nullptr);
  t_request = nullptr;
  if (request->stop.load()) {
    logMsg(logDetail, "xml import completed.", 1, 4, kImpLogSource, __LINE__);
    logMsg(logDetail, "xmlImportThread ended.", 1, 0, kImpLogSource, __LINE__);
  }
  dropRunning(request);
  return stOk;
}

statusCode xmlImpEnd(uint32_t window) {
  const xmlImpRequestPtr r = findRunning(window);
  if (!r) return stNotFound;
  logMsg(logNormal, "finishing XML import", 1, 2, kImpLogSource, __LINE__);
  uiUp().progressEnable(window, uiPrgCancel, false);
  r->stop.store(true);
  return stOk;
}

namespace {

void importWorker(uint32_t window, void* arg) {
  auto* holder = static_cast<xmlImpRequestPtr*>(arg);
  xmlImpThread(window, *holder);
  delete holder;
}

}  // namespace

statusCode xmlImpStart(const strBlock& givenPath, uint32_t templateId, uint32_t targetFolderId) {
  strBlock path{};
  if (strLength(givenPath)) {
    path = strDuplicate(givenPath);
    if (!templateId) templateId = g_chosenTemplate.load();
  } else {
    templateId = xmlTemplateFirst;
    if (!importUi().chooseImportFile(&path, &templateId) || !strLength(path)) {
      memFreeDA(&path);
      return stOk;
    }
    g_chosenTemplate.store(templateId);
  }
  // 0 (nothing chosen yet) picks the importer by the file's root element.
  if (templateId < xmlTemplateFirst || templateId > xmlTemplateLast) templateId = 0;
  // A file that cannot be opened or sized is never imported: its system
  // error tells why. The whole file is parsed into memory, and the size
  // limit keeps that in bounds unless the debug menu is on.
  int64_t size = -1;
  uint32_t sysError = 0;
  pf::fileHandle fd = -1;
  if (feOpen(path, &fd, false, 0, false) == stOk) {
    size = feGetSize(fd, path);
    if (size < 0) sysError = pf::lastError();
    feClose(fd);
  } else {
    sysError = pf::lastError();
  }
  if (size < 0) {
    logStr(logNormal, path, int64_t(sysError), 0, kImpLogSource, __LINE__);
    uiUp().showSysError(sysError ? sysError : uint32_t(pf::errFileNotFound), verbImporting, path);
    memFreeDA(&path);
    return stOk;
  }
  if (uint64_t(size) > xmlImpMaxFileBytes) {
    uiUp().showError(xmlMsgTooBig);
    if (!optGetBool(prfShowDebugMenu)) {
      memFreeDA(&path);
      return stOk;
    }
  }
  auto request = std::make_shared<xmlImpRequest>();
  // The re-import writes into catalogs the user chooses; without a choice
  // nothing starts.
  if (templateId == xmlTemplateOwnData && !xmlImpChooseCatalogs(&request->catalogs)) {
    memFreeDA(&path);
    return stOk;
  }
  request->targetFolderId = targetFolderId;
  request->path = path;
  request->templateId = templateId;
  auto* holder = new xmlImpRequestPtr(request);
  request.reset();
  // The re-import of the program's own data can be paused and shows its
  // summary in the wide status line.
  const uiServices& ui = uiUp();
  const auto run = templateId == xmlTemplateOwnData ? ui.runWithPauseProgress : ui.runWithProgress;
  const statusCode st = run(importWorker, holder, strIdImportTitle, strIdImportLabel, strIdImportCountLabel);
  if (st != stOk) {
    logErr(st, kImpLogSource, __LINE__);
    delete holder;  // the worker never ran
  }
  return st;
}

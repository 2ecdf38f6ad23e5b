#include "app/appMessages.h"
#include "app/debugMenu.h"

#include <cstring>

#include "app/Holmvane.h"
#include "app/appManager.h"
#include "app/mainWindow.h"
#include "catalogfiles/catalogFile.h"
#include "core/log.h"
#include "platform/sysInfo.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "core/upcalls.h"
#include "database/database.h"
#include "database/dbCodes.h"
#include "frame/mainMenu/mainMenu.h"
#include "scan/scanRun.h"
#include "uiservices/appSignals.h"
#include "views/window/wmDispatch.h"
#include "vocabularies/annotations.h"
#include "vocabularies/keywords.h"
#include "vocabularies/people.h"

namespace {

// The request of a 32907: the record of a send (or the copy a timed send
// carries), whose first word is its code.
void runRequest(void* record) {
  uint32_t code = 0;
  std::memcpy(&code, record, sizeof code);
  switch (code) {
    case dbRequestAddCatalog:
    case dbRequestCopyTexts:
    case dbRequestSetField:
      dbRunCatRequest(static_cast<dbCatRequest*>(record));
      return;
    case lsRequestAddHeader:
    case lsRequestReload:
      lsRunCatRequest(static_cast<lsCatRequest*>(record));
      return;
    default:
      logMsg(logNormal, "amOnAppMessage: unknown request", code, 0, LOGSRC, __LINE__);
      return;
  }
}

}  // namespace

int64_t amOnAppMessage(appEvent& e) {
  amConnectEvents();  // the shell's receivers are there before the first event
  return appSignals::hub().deliver(e);
}

void amConnectEvents() {
  static bool connected = false;
  if (connected) return;
  connected = true;
  wmConnectEvents();
  appSignals* s = &appSignals::hub();
  QObject::connect(s, &appSignals::createPane, s, [](uint32_t paneId) { amCreatePane(paneId, 0); });
  QObject::connect(s, &appSignals::uiRequest, s, runRequest);
  // The Label popup shows the new names.
  QObject::connect(s, &appSignals::labelsChanged, s, dspBuildLabelMenu);
  QObject::connect(s, &appSignals::generatorChanged, s, dbgMenuGeneratorState);
  // Before the catalog folder is read again the keyword, people and annotation lists are
  // written for the old folder and released; they are loaded for the new one.
  QObject::connect(s, &appSignals::catalogAttributes, s, [](const Token& t, bool force) {
    if (!t.kind) return;
    DA list{};
    memInitDA(&list, sizeof(Token), 1, false);
    memAppendDA(&list, &t);
    msgPCA(&list, force, true, false);
    memFreeDA(&list);
  });
  QObject::connect(s, &appSignals::databaseReloaded, s, [] {
    kwBeforeFolderReload();
    pplBeforeFolderReload();
    ansBeforeFolderReload();
  });
}

statusCode msgPCA(const DA* catalogs, bool force, bool quiet, bool noRebuild) {
  const uint32_t tick = pf::tickCount();
  DA own{};
  if (!catalogs) {
    memInitDA(&own, sizeof(Token), 1, false);
    const Token t = dbCatToken(0xFFFFFFFFu);
    memAppendDA(&own, &t);
  }
  const DA* list = catalogs ? catalogs : &own;
  statusCode st = stOk;
  if (force || optGetBool(prfKeywordsAutoAdd)) st = kwGather(false, list, 0, quiet, noRebuild);
  if (force || optGetBool(prfPeopleAutoAdd)) st = pplGather(false, list, 0, quiet, noRebuild);
  if (force || optGetBool(prfAnnotationsAutoAdd)) st = ansGather(false, list, 0, quiet, noRebuild);
  const uint32_t ms = pf::tickCount() - tick;
  if (catalogs)
    logFmt(logDetail, LOGSRC, __LINE__, "msgPCA: %lu catalogs' attributes processed. (%lums)",
           uint32_t(memCountDA(catalogs)), ms);
  else
    logFmt(logDetail, LOGSRC, __LINE__, "msgPCA: catalog %lu attributes processed. (%lums)", 0xFFFFFFFFu, ms);
  memFreeDA(&own);
  return st;
}

#include "app/appMessages.h"
#include "app/debugMenu.h"

#include <cstring>

#include "app/Holmvane.h"
#include "app/appManager.h"
#include "app/mainWindow.h"
#include "catalogfiles/LoadSave.h"
#include "core/log.h"
#include "core/upcalls.h"
#include "database/database.h"
#include "database/dbCodes.h"
#include "frame/mainMenu/mainMenu.h"
#include "scan/scanRun.h"
#include "uiservices/appEvent.h"
#include "views/window/wmDispatch.h"

namespace {

// The request of a 32907: the record of a send (or the copy a timed send
// carries), whose first word is its code.
int64_t runRequest(appEvent& e) {
  void* record = e.record();
  if (!record) return 0;
  uint32_t code = 0;
  std::memcpy(&code, record, sizeof code);
  switch (code) {
    case dbRequestAddCatalog:
    case dbRequestCopyTexts:
      dbRunCatRequest(static_cast<dbCatRequest*>(record));
      return 0;
    case lsRequestAddHeader:
    case lsRequestReload:
      lsRunCatRequest(static_cast<lsCatRequest*>(record));
      return 0;
    default:
      logMsg(logNormal, "amOnAppMessage: unknown request", code, 0, LOGSRC, __LINE__);
      return 0;
  }
}

}  // namespace

int64_t amOnAppMessage(appEvent& e) {
  const uint32_t n = e.number();
  switch (n) {
    case appEventCreatePane:
      // The record is the pane id of the pane to be made (its stored slot).
      if (const void* record = e.record()) {
        uint32_t paneId = 0;
        std::memcpy(&paneId, record, sizeof paneId);
        amCreatePane(paneId, 0);
      }
      return 0;
    case appEventUiRequest:
      return runRequest(e);
    case appEventLabelsChanged:
      // The Label popup shows the new names; the panes hear of it too.
      dspBuildLabelMenu();
      break;
    case appEventGeneratorChanged:
      // The debug menu's generator items first; the panes hear of it too.
      dbgMenuGeneratorState();
      break;
    case appEventCatAttributes:
    case appEventAskPreferences:
      return 0;
    default:
      break;
  }
  // The window manager finds the event's own copies too (find notices, the
  // selection change, progress and move records), not only a record or a text.
  return wmDispatchEvent(e);
}

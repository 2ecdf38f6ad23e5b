/*
 * Supplies the shell upcalls for posting messages and testing for the user-interface thread. The
 * event table's row for a number decides whether its message is sent and waited for, posted with a
 * text, or posted with a token.
 */
#include "uiservices/shellUpcallsQt.h"

#include "catalogfiles/catalogFile.h"
#include "core/upcalls.h"
#include "database/dbCodes.h"
#include "scan/scanEntries.h"
#include "scan/scanRun.h"
#include "system/uiServices.h"
#include "uiservices/appEvents.h"
#include "uiservices/appSignals.h"

uint16_t uiPlainPostMessage(uint32_t number, void* payload, int64_t value) {
  const appEventRow* row = appEventRowOf(number);
  // Without a row the payload is taken as a Token unchecked, so it must be one or null.
  if (!row) {
    appPost(number, static_cast<const Token*>(payload), value);
    return 0;
  }
  const appDeliveryRow& d = row->delivery;
  // A record the sender reads back is sent by pointer and waited for.
  if (d.wParam == appWParam::record || d.lParam == appLParam::record)
    return uint16_t(appSend(number, payload, value, nullptr, d.cancelAnswer));
  // A text's storage passes to the event.
  if (d.lParam == appLParam::stringHeader) {
    if (payload) appPost(number, nullptr, value, std::make_unique<appTextPayload>(*static_cast<strBlock*>(payload)));
    return 0;
  }
  appPost(number, static_cast<const Token*>(payload), value);
  return 0;
}

void uiRegisterShellUpcalls() {
  shellUpcalls t{};
  t.postMessage = uiPlainPostMessage;
  t.onUiThread = onUiThread;
  setShellUpcalls(&t);
}

#include "uiservices/shellUpcallsQt.h"

#include "catalogfiles/catalogFile.h"
#include "core/upcalls.h"
#include "database/dbCodes.h"
#include "scan/scanEntries.h"
#include "scan/scanRun.h"
#include "system/uiServices.h"
#include "uiservices/appEvents.h"

uint16_t uiPlainPostMessage(uint32_t number, void* payload, int64_t value) {
  switch (number) {
    case appEventRetryQuestion:
    case appEventScanPartialAsk:
    case appEventAskRetryFolder:
    case appEventCatAttributes:
      return uint16_t(appSend(number, payload, value, nullptr, uiAnswerCancel));
    case appEventUiRequest:
      return uint16_t(appSend(number, payload, value, nullptr, 0));
    case appEventMessageText:
      if (payload) appPost(number, nullptr, value, std::make_unique<appTextPayload>(*static_cast<strBlock*>(payload)));
      return 0;
    case appEventUpdateSaveFailed:
    case appEventUpdateWriteFailed:
    case appEventUpdateAskFailed: {
      strBlock copy = payload ? strDuplicate(*static_cast<const strBlock*>(payload)) : strBlock{};
      appPost(number, nullptr, value, std::make_unique<appTextPayload>(copy));
      return 0;
    }
    default:
      appPost(number, static_cast<const Token*>(payload), value);
      return 0;
  }
}

void uiRegisterShellUpcalls() {
  shellUpcalls t{};
  t.postMessage = uiPlainPostMessage;
  t.onUiThread = onUiThread;
  setShellUpcalls(&t);
}

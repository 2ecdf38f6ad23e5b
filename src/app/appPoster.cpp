#include "app/appPoster.h"

#include <cstring>
#include <memory>

#include "catalogfiles/catalogFile.h"
#include "core/appEvents.h"
#include "core/memoryEngine.h"
#include "core/upcalls.h"
#include "database/dbCodes.h"
#include "scan/scanEntries.h"
#include "scan/scanRun.h"
#include "system/uiServices.h"
#include "uiservices/appEvents.h"
#include "uiservices/appSignals.h"
#include "uiservices/appSendState.h"
#include "uiservices/appEventRecords.h"
#include "views/window/wmDispatch.h"

namespace {

using D = appDelivery;
using W = appWParam;
using L = appLParam;

constexpr int kTimedSendMs = 200;

const Token* tokenOf(const void* p) { return static_cast<const Token*>(p); }

// The 22-byte notice record: 64-bit, 64-bit, 32-bit, 16-bit words, packed.
wmFindNotice noticeFrom(const void* p) {
  wmFindNotice n;
  if (!p) return n;
  const auto* b = static_cast<const uint8_t*>(p);
  std::memcpy(&n.word1, b, 8);
  std::memcpy(&n.word2, b + 8, 8);
  std::memcpy(&n.word3, b + 16, 4);
  std::memcpy(&n.word4, b + 20, 2);
  return n;
}

// The list notice: the notice whose second word points to a DA of tokens;
// the copy keeps its own list.
wmFindListNotice listNoticeFrom(const void* p) {
  wmFindListNotice n;
  n.notice = noticeFrom(p);
  const DA* list = reinterpret_cast<const DA*>(uintptr_t(n.notice.word2));
  if (list && list->data && list->elementSize == sizeof(Token)) {
    n.tokens.resize(list->count);
    std::memcpy(n.tokens.data(), list->data, list->count * sizeof(Token));
  }
  n.notice.word2 = 0;  // the sender's list stays the sender's
  return n;
}

// The selection-change record (104 bytes: the token first, the count, the
// kinds at byte 82, the view id at byte 100).
wmSelChangeRecord selChangeFrom(const void* p) {
  wmSelChangeRecord r;
  if (!p) return r;
  const auto* b = static_cast<const uint8_t*>(p);
  std::memcpy(&r.first, b, sizeof(Token));
  std::memcpy(&r.count, b + 18, 8);
  std::memcpy(&r.kinds, b + 82, 2);
  std::memcpy(&r.viewId, b + 100, 4);
  return r;
}

// The request records of 32907 begin with their code and status.
struct requestHead {
  uint32_t code;
  statusCode result;
};
static_assert(offsetof(dbCatRequest, result) == offsetof(requestHead, result), "request layout");
static_assert(offsetof(lsCatRequest, result) == offsetof(requestHead, result), "request layout");

}  // namespace

appDeliveryRow mainDeliveryOf(uint32_t event) {
  if (const appEventRow* r = appEventRowOf(event)) return r->delivery;
  return {D::send, W::unchanged, L::unchanged, 0};
}

int64_t mainPostMessage(uint32_t event, const void* wParam, int64_t lParam) {
  const appDeliveryRow row = mainDeliveryOf(event);
  static const Token zeroToken{};
  const void* lPointer = reinterpret_cast<const void*>(uintptr_t(lParam));

  // The token the event carries, and the sender's object passed on as the record.
  const Token* token = nullptr;
  void* record = nullptr;
  switch (row.wParam) {
    case W::unchanged:
    case W::tokenCopy:
    case W::tokenCopyIfGiven:
      token = tokenOf(wParam);
      break;
    case W::tokenCopyOrZero:
      token = wParam ? tokenOf(wParam) : &zeroToken;
      break;
    case W::record:
      record = const_cast<void*>(wParam);
      break;
    case W::zero:
      break;
  }
  int64_t value = lParam;
  std::unique_ptr<appPayload> payload;
  switch (row.lParam) {
    case L::zero:
      value = 0;
      break;
    case L::noticeCopy:
      value = 0;
      payload = std::make_unique<appPayloadOf<wmFindNotice>>(noticeFrom(lPointer));
      break;
    case L::listNoticeCopy:
      value = 0;
      payload = std::make_unique<appPayloadOf<wmFindListNotice>>(listNoticeFrom(lPointer));
      break;
    case L::selChangeCopy:
      value = 0;
      payload = std::make_unique<appPayloadOf<wmSelChangeRecord>>(selChangeFrom(lPointer));
      break;
    case L::stringHeader:
      // The header is copied; the text passes to the event, which frees it.
      value = 0;
      if (lPointer) payload = std::make_unique<appTextPayload>(*static_cast<const strBlock*>(lPointer));
      break;
    case L::record:
      value = 0;
      record = const_cast<void*>(lPointer);
      break;
    case L::unchanged:
      break;
  }

  switch (row.mode) {
    case D::post:
      appPost(event, token, value, std::move(payload));
      return 0;
    case D::notify:
      appNotify(event, token, value, std::move(payload));
      return 0;
    case D::notifyResult:
      if (onUiThread()) {
        // Handled now, its answer passed back; the event frees the text.
        appEvent e(event, token, value, std::move(payload));
        auto answer = std::make_shared<appSendState>(0);
        e.attachSender(answer);
        appEventDeliver(e);
        return answer->done ? answer->result : 0;
      }
      appNotify(event, token, value, std::move(payload));
      return 0;
    case D::timedSend:
      appTimedSend(event, token, value, std::move(payload), kTimedSendMs, 0, 0);
      return 0;
    case D::send:
    case D::sendResult:
      break;
  }
  // The progress setters of a worker store the update without waiting for
  // the user-interface thread.
  if (event == appEventProgressCountStep && !onUiThread())
    return record ? wmShellUp().progressCountStep(*static_cast<const wmProgressRecord*>(record)) : 0;
  // A request that is not carried out because the program shuts down says so.
  if (event == appEventUiRequest && record && appEventsShuttingDown()) {
    static_cast<requestHead*>(record)->result = stCancelled;
    return 0;
  }
  int64_t result = appSend(event, record, value, token, row.cancelAnswer);
  return row.mode == D::sendResult ? result : 0;
}

uint16_t mainPostUpcall(uint32_t event, void* payload, int64_t value) {
  // The engine's payload: the record of the events that carry one in their
  // second parameter, else the token (or the object) in the first.
  const appDeliveryRow row = mainDeliveryOf(event);
  if (row.lParam == L::record || row.lParam == L::stringHeader || row.lParam == L::noticeCopy ||
      row.lParam == L::listNoticeCopy || row.lParam == L::selChangeCopy)
    return uint16_t(mainPostMessage(event, nullptr, int64_t(reinterpret_cast<uintptr_t>(payload))));
  return uint16_t(mainPostMessage(event, payload, value));
}

void mainRegisterPoster() {
  shellUpcalls t{};
  t.postMessage = mainPostUpcall;
  t.onUiThread = onUiThread;
  setShellUpcalls(&t);
}

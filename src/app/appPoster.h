// The app-message poster: the one routine through which any thread raises an
// app event for the main window. For every event number a table fixes how the
// event travels (sent and waited for, posted, notified, sent with a time-out),
// what becomes of its two parameters and which payload is copied first,
// because a posted sender's record may be gone before the event is handled.
// Copies belong to the event and are freed with it on every path.
//
// The parameters: wParam is, for most events, a pointer to a Token (null for
// none); for 32868 to 32870, 32890 and 32895 to 32898 it is the sender's
// object, passed on as the record. lParam is a value, or for the events
// whose table row says so a pointer to the sender's record.
//
// While the program shuts down a blocking send returns at once with the
// event's cancel answer: the Cancel button for questions, status 22036
// written into a 32907 request, else 0.
#pragma once
#include <cstdint>

enum class appDelivery : uint8_t {
  send,        // synchronous; the result is dropped (0)
  sendResult,  // synchronous; the result is passed back
  timedSend,   // synchronous for at most 200 ms, on a copy of the record; result 0
  post,        // queued; returns at once
  notify,      // direct on the UI thread, else queued
  notifyResult,
};

enum class appWParam : uint8_t {
  unchanged,
  zero,
  tokenCopy,        // a token copy (wParam must point to a token)
  tokenCopyOrZero,  // a token copy, all zero when wParam is null
  tokenCopyIfGiven, // a token copy when wParam is given, else none
  record,           // the sender's object, passed on as the record
};

enum class appLParam : uint8_t {
  unchanged,
  zero,
  noticeCopy,      // a copy of the 22-byte find notice (wmFindNotice)
  listNoticeCopy,  // the notice with its own copy of the token list (wmFindListNotice)
  stringHeader,    // the strBlock header; its text passes to the receiver
  record,          // the sender's record, by pointer (sends only)
  selChangeCopy,   // a copy of the selection-change record (wmSelChangeRecord)
};

struct appDeliveryRow {
  appDelivery mode;
  appWParam wParam;
  appLParam lParam;
  int64_t cancelAnswer;  // the answer of a send while the program shuts down
};

// The row of an event number (every other number: send, unchanged).
appDeliveryRow mainDeliveryOf(uint32_t event);

// Raises an event: the result of the events whose row passes it back, else 0.
// Any thread.
int64_t mainPostMessage(uint32_t event, const void* wParam, int64_t lParam);

// The shell's upcall (core/upcalls.h) for the engine's events: its payload
// becomes wParam or lParam as the event's row says; the 16-bit answer.
uint16_t mainPostUpcall(uint32_t event, void* payload, int64_t value);
// Registers mainPostUpcall as the shell's poster (in place of the foundation's
// plain one), keeping onUiThread.
void mainRegisterPoster();

// Delivery of app events (appEvent.h) to the user-interface thread, and the
// program-wide handles of the shell: the UI thread and the main window.
//
// Every app event ends at one dispatch entry, which the shell registers
// (setAppEventHandler); its answer goes back to a waiting sender. Events go
// to the main window when there is one (it hands them to appEventDeliver),
// else to a hidden receiver of this module on the UI thread.
//
// - post: queued; returns at once. The event owns its copies.
// - send: on the UI thread the handler runs directly; from a worker the
//   event is queued and the worker blocks until the handler answers. The
//   sender's record travels by pointer and must live until the send returns.
// - notify: direct on the UI thread, else posted.
// - timed send: like send, but the event carries its own copy of the record,
//   so that the sender may return when the time runs out while the event is
//   still queued.
// No lock is held across a send. Once shutdown begins (appEventsShutdown) a
// blocking send returns its cancel answer at once, and so do the sends that
// wait at that moment.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "uiservices/appEvent.h"

class QWidget;

// The dispatch entry: the answer of the event (0 for posted ones).
using appEventHandler = int64_t (*)(appEvent& e);
// Registers the dispatch entry (null: the default, which answers 0).
void setAppEventHandler(appEventHandler h);

// Installs the delivery on the calling thread, which becomes the UI thread.
// Needs the application object; running it again changes nothing.
void appEventsInstall();
// True on the UI thread (and when no UI thread was installed).
bool onUiThread();

// The main window (a guarded pointer: null once it is gone).
void setMainWnd(QWidget* w);
QWidget* mainWnd();

// Hands an event to the dispatch entry and its answer to the sender. The
// main window's event() calls it for every appEvent.
void appEventDeliver(appEvent& e);

void appPost(uint32_t number, const Token* token, int64_t value, std::unique_ptr<appPayload> payload = nullptr);
int64_t appSend(uint32_t number, void* record, int64_t value, const Token* token = nullptr, int64_t cancelAnswer = 2);
void appNotify(uint32_t number, const Token* token, int64_t value, std::unique_ptr<appPayload> payload = nullptr);
// A send that waits at most timeoutMs: timeoutAnswer when the time ran out
// (the event is still handled later, on its copy).
int64_t appTimedSend(uint32_t number, const Token* token, int64_t value, std::unique_ptr<appPayload> copy,
                     int timeoutMs, int64_t timeoutAnswer = 0, int64_t cancelAnswer = 0);

// Runs fn on the UI thread and waits for it (directly on the UI thread).
// False, without running it, once shutdown has begun.
bool uiRunOnUiThread(const std::function<void()>& fn);

// Shutdown begins: senders no longer wait. Called on the UI thread, so that
// no handler of a send runs meanwhile.
void appEventsShutdown();
bool appEventsShuttingDown();

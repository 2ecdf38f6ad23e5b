#include "uiservices/appEvents.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <atomic>

#include "core/serviceTable.h"
#include "uiservices/appSendState.h"

namespace {

int64_t noHandler(appEvent&) { return 0; }

std::atomic<appEventHandler> g_handler{noHandler};
std::atomic<QThread*> g_uiThread{nullptr};
QPointer<QWidget> g_mainWnd;  // set and read on the UI thread

// A function run on the UI thread for a waiting caller.
struct callPayload final : appPayload {
  explicit callPayload(const std::function<void()>& f) : fn(f) {}
  std::function<void()> fn;
};

std::atomic<QObject*> g_target{nullptr};

// The receiver of queued app events on the UI thread.
class eventSink final : public QObject {
 public:
  ~eventSink() override { g_target.store(nullptr); }

  bool event(QEvent* e) override {
    if (e->type() != appEvent::eventType()) return QObject::event(e);
    appEventDeliver(*static_cast<appEvent*>(e));
    return true;
  }
};


// Queued events go to the sink, which lives as long as the application
// object: a worker never posts to a window that the UI thread may be
// destroying meanwhile.
void queue(std::unique_ptr<appEvent> e) {
  QObject* to = g_target.load();
  if (!to) return;  // no UI yet: the event is dropped (and a sender released)
  QCoreApplication::postEvent(to, e.release());
}

}  // namespace

void setAppEventHandler(appEventHandler h) { g_handler.store(h ? h : noHandler); }

void appEventsInstall() {
  if (g_target.load()) return;
  g_uiThread.store(QThread::currentThread());
  auto* sink = new eventSink;
  sink->setParent(QCoreApplication::instance());
  QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [] { g_uiThread.store(nullptr); });
  g_target.store(sink);
}

bool onUiThread() {
  QThread* ui = g_uiThread.load();
  return !ui || QThread::currentThread() == ui;
}

void setMainWnd(QWidget* w) { g_mainWnd = w; }
QWidget* mainWnd() { return g_mainWnd.data(); }

void appEventDeliver(appEvent& e) {
  // Once shutdown began a sender no longer waits: its record may be gone.
  if (e.hasSender() && appSendShuttingDown()) return;  // the event's end gives the cancel answer
  if (auto* call = dynamic_cast<callPayload*>(e.payload())) {
    call->fn();
    e.answer(1);
    return;
  }
  e.answer(g_handler.load()(e));
}

void appPost(uint32_t number, const Token* token, int64_t value, std::unique_ptr<appPayload> payload) {
  queue(std::make_unique<appEvent>(number, token, value, std::move(payload)));
}

int64_t appSend(uint32_t number, void* record, int64_t value, const Token* token, int64_t cancelAnswer) {
  if (onUiThread()) {
    appEvent e(number, token, value, nullptr, record);
    return g_handler.load()(e);
  }
  if (appSendShuttingDown()) return cancelAnswer;
  auto state = std::make_shared<appSendState>(cancelAnswer);
  auto e = std::make_unique<appEvent>(number, token, value, nullptr, record);
  e->attachSender(state);
  queue(std::move(e));
  return appSendWait(state, -1, cancelAnswer);
}

void appNotify(uint32_t number, const Token* token, int64_t value, std::unique_ptr<appPayload> payload) {
  if (onUiThread()) {
    appEvent e(number, token, value, std::move(payload));
    g_handler.load()(e);
    return;
  }
  appPost(number, token, value, std::move(payload));
}

int64_t appTimedSend(uint32_t number, const Token* token, int64_t value, std::unique_ptr<appPayload> copy,
                     int timeoutMs, int64_t timeoutAnswer, int64_t cancelAnswer) {
  if (onUiThread()) {
    appEvent e(number, token, value, std::move(copy));
    return g_handler.load()(e);
  }
  if (appSendShuttingDown()) return cancelAnswer;
  auto state = std::make_shared<appSendState>(cancelAnswer);
  auto e = std::make_unique<appEvent>(number, token, value, std::move(copy));
  e->attachSender(state);
  queue(std::move(e));
  return appSendWait(state, timeoutMs, timeoutAnswer);
}

bool uiRunOnUiThread(const std::function<void()>& fn) {
  if (onUiThread()) {
    fn();
    return true;
  }
  if (appSendShuttingDown()) return false;
  auto state = std::make_shared<appSendState>(0);
  auto e = std::make_unique<appEvent>(0, nullptr, 0, std::make_unique<callPayload>(fn));
  e->attachSender(state);
  queue(std::move(e));
  return appSendWait(state, -1, 0) == 1;
}

void appEventsShutdown() { appSendShutdown(); }
bool appEventsShuttingDown() { return appSendShuttingDown(); }

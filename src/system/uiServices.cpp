// UI services: the questions code below the user interface asks the user.
#include "system/uiServices.h"

#include <chrono>
#include <map>
#include <mutex>
#include <atomic>
#include <thread>

#include "core/serviceTable.h"
#include "core/stringEngine.h"
#include "platform/sysInfo.h"
#include "platform/waitable.h"

namespace {

// The functions from here on are the first contents of g_ui. They answer at once without a person:
// questions mostly get a refusal or a cancel, notices do nothing, so code below the interface can
// run unattended.
uint16_t headlessRetryQuestion(const sysErrQuery&) { return uiAnswerContinue; }
bool headlessChooseFile(strBlock*, const strBlock&, bool, uint32_t) { return false; }
void headlessWaitCursor(bool) {}
bool headlessChooseFolder(strBlock*, uint32_t, const strBlock&) { return false; }
uint16_t headlessMessageBox(const strBlock&, uint32_t style, const strBlock&) {
  // The low four bits of style select the kind of box. A yes/no box is answered with no, the
  // others with cancel.
  return (style & 0x0F) == uiBoxYesNo ? uiAnswerNo : uiAnswerCancel;
}
void headlessShowError(uint32_t) {}
void headlessBeep(uint32_t) {}
statusCode headlessAskForMedia(uiMediaRequest*) { return stCancelled; }
void headlessShowSysError(uint32_t, uint32_t, const strBlock&) {}
uint16_t headlessCancel(uint32_t, void*) { return uiAnswerCancel; }
uint16_t headlessAsk(uint32_t id) { return id == uiAskMultiItemEdits ? uiAnswerNo : uiAnswerCancel; }
statusCode headlessSelectTokens(uint32_t, const DA*, DA*, uint32_t, uint32_t) { return -1; }
void headlessSplashCount(uint32_t) {}
void headlessRange(uint32_t, uint64_t) {}
int32_t headlessPosition(uint32_t, uint64_t) { return 0; }
void headlessTextId(uint32_t, uint32_t, uint32_t) {}
void headlessEnable(uint32_t, uint32_t, bool) {}
statusCode headlessScanOptions(ScanSettings*, const uiScanOptionsRequest&) { return stOk; }
uint32_t headlessNoKeys() { return 0; }
int32_t headlessCreateNew(uint32_t) { return uiCatalogCreateNew; }
void headlessTitle(uint32_t, const strBlock&) {}

// Guards the path and the options together, so that a reader never gets the path of one choice
// with the options of another.
std::mutex g_kmzLock;
strBlock g_kmzPath{};
uiKmzOptions g_kmzOptions{};

// Hands out the choice left by uiScriptKmzChoice, once: a second call without a new choice returns
// false. When it returns false, out and options are untouched.
bool headlessChooseKmz(strBlock* out, uiKmzOptions* options) {
  std::lock_guard g(g_kmzLock);
  if (!strLength(g_kmzPath) || !out) return false;
  *out = g_kmzPath;
  // The block now belongs to the caller. Were it kept here, the next uiScriptKmzChoice would free
  // it under the caller.
  g_kmzPath = strBlock{};
  if (options) *options = g_kmzOptions;
  return true;
}

// Runs the worker on a thread of its own and returns after it has ended. The result is stOk
// whatever the worker did; only a missing worker gives stFail. The wait goes through uiUp(), so a
// table set by the interface supplies its own way of waiting, and each bound of 1000 ms that runs
// out just starts another round.
statusCode headlessRunWithProgress(uiProgressWorker worker, void* arg, uint32_t, uint32_t, uint32_t) {
  if (!worker) return stFail;
  std::atomic<bool> ended{false};
  std::thread t([&] {
    worker(0u, arg);
    ended = true;
  });
  // The events the worker sends to this thread are delivered while it runs.
  while (!uiUp().waitDelivering([](void* c) { return static_cast<std::atomic<bool>*>(c)->load(); }, &ended, 1000)) {
  }
  // The flag is set shortly before the thread is really over, and the thread uses locals of this
  // function by reference, so the join must come before the return.
  t.join();
  return stOk;
}

void headlessText(uint32_t, const strBlock&, uint32_t) {}
void headlessRunEnd(uint32_t) {}
statusCode headlessNoPicture(DA*) { return stInvalid; }
void headlessPreview(uint32_t, const void*, uint64_t) {}
void headlessRunNow(void (*fn)(void*), void* context) {
  if (fn) fn(context);
}

// Looks at done before the clock, so a bound of 0 still tests once and a condition met at the last
// moment counts as met. Without a done function it returns true at once.
bool headlessWaitDelivering(bool (*done)(void*), void* context, uint32_t boundMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  for (;;) {
    if (!done || done(context)) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// The entries are matched to the fields of uiServices by position, so a new field needs its entry
// at the same place. Functions of one signature, such as headlessShowError and headlessBeep, could
// change places without a compile error. Constant initialisation makes the table ready before any
// static constructor runs.
constinit serviceTable<uiServices> g_ui{{headlessRetryQuestion, headlessChooseFile, headlessWaitCursor,
                                         headlessChooseFolder, headlessMessageBox, headlessShowError, headlessBeep,
                                         headlessAskForMedia, headlessShowSysError, headlessAsk, headlessCancel,
                                         headlessSelectTokens, headlessSplashCount, headlessRange, headlessPosition, headlessPosition,
                                         headlessTextId, headlessEnable, headlessScanOptions, headlessNoKeys,
                                         headlessCreateNew, headlessTitle, headlessChooseKmz,
                                         headlessRunWithProgress, headlessText, headlessRunEnd,
                                         headlessWaitDelivering, headlessNoPicture, headlessPreview, headlessRunNow,
                                         headlessRunWithProgress}};

}  // namespace

const uiServices& uiUp() { return g_ui.get(); }

void setUiServices(const uiServices* t) { g_ui.set(t); }
void mergeUiServices(const uiServices& t) { g_ui.merge(t); }

// Replaces a choice that was not taken yet and frees its path. The new path is duplicated, so the
// caller keeps its own block.
void uiScriptKmzChoice(const strBlock& path, const uiKmzOptions& options) {
  std::lock_guard g(g_kmzLock);
  memFreeDA(&g_kmzPath);
  if (strLength(path)) g_kmzPath = strDuplicate(path);
  g_kmzOptions = options;
}

uint16_t uiAskFileExists(uiFileExistsRequest& request) {
  // Cleared first so that the dialog does not see an earlier answer; afterwards the returned value
  // replaces whatever the dialog left in the field.
  request.choice = 0;
  const uint16_t c = uiUp().dialog(uiDlgFileExists, &request);
  request.choice = c;
  return c;
}

uint16_t uiConfirmDeletion(uiDeletionRequest& request) { return uiUp().dialog(uiDlgConfirmDeletion, &request); }

uint16_t uiAskRetry(uint32_t sysError, uint32_t verbId, const strBlock& path) {
  // The query only points to the caller's path and lives for this call, so a service must not keep
  // it.
  sysErrQuery q{sysError, verbId, &path};
  return uiUp().retryQuestion(q);
}

namespace {

void headlessCouldNotSave(uint32_t, statusCode, const Token*) {}
void headlessOpenFailed(const strBlock&, bool) {}

constinit serviceTable<uiMessages> g_messages{{headlessCouldNotSave, headlessOpenFailed}};

}  // namespace

const uiMessages& uiMessagesUp() { return g_messages.get(); }

void setUiMessages(const uiMessages* t) { g_messages.set(t); }

namespace {

// The headless progress windows: a cancel event and an end callback each.
// A stop through the table sets the stopped word beside the event, which
// the frequent tests read without a system call; an event set by its
// holder directly is polled at most every eventPollMs.
struct headlessWindow {
  // Owned by the window: made in headlessCreate and closed in headlessDestroy.
  uHandle cancel;
  void (*ended)(uint32_t);
  // Passed to the end callback, which gets this value and not the window's id.
  uint32_t value;
  // True until headlessEnd clears it; this is what limits the callback to one call.
  bool running;
  bool stopped = false;
  uint32_t polledTick = 0;
};
constexpr uint32_t eventPollMs = 10;
std::mutex g_windowLock;
std::map<uint32_t, headlessWindow> g_windows;
uint32_t g_lastWindow = 0;

// An unknown or destroyed id counts as not cancelled.
bool windowCancelled(uint32_t id) {
  std::lock_guard lock(g_windowLock);
  auto it = g_windows.find(id);
  if (it == g_windows.end()) return false;
  headlessWindow& w = it->second;
  if (w.stopped) return true;
  const uint32_t now = pf::tickCount();
  // Unsigned subtraction stays right when the tick counter wraps: now 5 and polled 0xFFFFFFFB give
  // 10, so the event is polled.
  if (now - w.polledTick < eventPollMs) return false;
  w.polledTick = now;
  // The result is kept, so a cancel once seen stays, even if the event is reset later.
  w.stopped = pf::eventIsSet(w.cancel);
  return w.stopped;
}

void noCount(uint32_t, uint64_t) {}
// The worker learns of a cancel from the status of its own progress calls, here and in noBar.
statusCode noFolderText(uint32_t id, const strBlock&) { return windowCancelled(id) ? stCancelled : stOk; }
statusCode noBar(uint32_t id, uint64_t) { return windowCancelled(id) ? stCancelled : stOk; }
void noStats(uint32_t, const strBlock&) {}
int32_t noStatsArea(uint32_t) { return 0; }

// The event is made before the lock is taken. Ids start at 1, which leaves 0 free to mean that no
// window could be made.
uint32_t headlessCreate(uint32_t, void (*ended)(uint32_t), uint32_t value) {
  const uHandle cancel = pf::eventCreate(false);
  if (!cancel) return 0;
  std::lock_guard lock(g_windowLock);
  const uint32_t id = ++g_lastWindow;
  g_windows[id] = headlessWindow{cancel, ended, value, true};
  return id;
}
// The handle stays the window's property; it must not be closed by the caller or used after
// headlessDestroy.
uint64_t headlessCancelEvent(uint32_t id) {
  std::lock_guard lock(g_windowLock);
  auto it = g_windows.find(id);
  return it == g_windows.end() ? 0 : it->second.cancel;
}
// The end callback runs outside the lock, once.
void headlessEnd(uint32_t id) {
  void (*ended)(uint32_t) = nullptr;
  uint32_t value = 0;
  {
    std::lock_guard lock(g_windowLock);
    auto it = g_windows.find(id);
    if (it == g_windows.end() || !it->second.running) return;
    // Cleared under the lock, so of two threads ending the same window only one goes on to the
    // callback.
    it->second.running = false;
    ended = it->second.ended;
    value = it->second.value;
  }
  // A callback may call into this table again; with g_windowLock still held, which is not
  // recursive, that would deadlock.
  if (ended) ended(value);
}
void headlessDestroy(uint32_t id) {
  // Comes before the lock because headlessEnd takes the same one. The window is looked up afresh
  // afterwards, as the callback or another thread may have destroyed it in between.
  headlessEnd(id);
  std::lock_guard lock(g_windowLock);
  auto it = g_windows.find(id);
  if (it == g_windows.end()) return;
  pf::eventClose(it->second.cancel);
  g_windows.erase(it);
}

// Sets both signals: the word for windowCancelled, the event for code waiting on the handle.
void headlessStop(uint32_t id) {
  std::lock_guard lock(g_windowLock);
  if (auto it = g_windows.find(id); it != g_windows.end()) {
    it->second.stopped = true;
    pf::eventSet(it->second.cancel);
  }
}

constinit serviceTable<uiProgress> g_progress{{noCount, noFolderText, noBar, noStats, noStatsArea, headlessCreate,
                                               headlessCancelEvent, headlessEnd, headlessDestroy, headlessStop}};

}  // namespace

const uiProgress& uiProgressUp() { return g_progress.get(); }

void setUiProgress(const uiProgress* t) { g_progress.set(t); }

// Counts windows until they are destroyed; one that has merely ended is still included.
uint32_t uiProgressWindows() {
  std::lock_guard lock(g_windowLock);
  return uint32_t(g_windows.size());
}

/*
 * Blocks a sending thread until its state is finished, its time runs out or shutdown begins. One
 * lock guards the shutdown flag and the done and result fields of the states. One condition
 * variable serves all waiters, so a wake reaches everyone and each rechecks its own state.
 */
#include "uiservices/appSendState.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {
std::mutex g_lock;
std::condition_variable g_changed;
bool g_shutdown = false;
}  // namespace

void appSendState::finish(int64_t value) {
  {
    std::lock_guard<std::mutex> hold(g_lock);
    // The first answer stays: the cancel answer that ~appEvent gives after a handled event ends
    // here.
    if (done) return;
    done = true;
    result = value;
  }
  g_changed.notify_all();
}

int64_t appSendWait(const std::shared_ptr<appSendState>& s, int timeoutMs, int64_t timeoutAnswer) {
  std::unique_lock<std::mutex> hold(g_lock);
  auto ready = [&] { return s->done || g_shutdown; };
  if (timeoutMs < 0) {
    g_changed.wait(hold, ready);
  } else if (!g_changed.wait_for(hold, std::chrono::milliseconds(timeoutMs), ready)) {
    return timeoutAnswer;
  }
  // An answer that came before the shutdown still wins over the cancel answer.
  return s->done ? s->result : s->cancelAnswer;
}

void appSendShutdown() {
  {
    std::lock_guard<std::mutex> hold(g_lock);
    g_shutdown = true;
  }
  g_changed.notify_all();
}

bool appSendShuttingDown() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_shutdown;
}

void appSendRestart() {
  std::lock_guard<std::mutex> hold(g_lock);
  g_shutdown = false;
}

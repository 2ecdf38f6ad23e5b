#include "system/uiServices.h"

#include <atomic>

namespace {

uint16_t headlessRetryQuestion(const sysErrQuery&) { return uiAnswerContinue; }

const uiServices kHeadless{headlessRetryQuestion};

// Read on every call from any thread; replaced only at start-up and by tests.
std::atomic<const uiServices*> g_current{&kHeadless};
uiServices g_table = kHeadless;

}  // namespace

const uiServices& uiUp() { return *g_current.load(std::memory_order_acquire); }

void setUiServices(const uiServices* t) {
  uiServices next = kHeadless;
  if (t && t->retryQuestion) next.retryQuestion = t->retryQuestion;
  g_table = next;
  g_current.store(&g_table, std::memory_order_release);
}

uint16_t uiAskRetry(uint32_t sysError, uint32_t verbId, const strBlock& path) {
  sysErrQuery q{sysError, verbId, &path};
  return uiUp().retryQuestion(q);
}

// UI services: the questions code below the user interface asks the user.
#include "system/uiServices.h"

#include "core/serviceTable.h"

namespace {

uint16_t headlessRetryQuestion(const sysErrQuery&) { return uiAnswerContinue; }

constinit serviceTable<uiServices> g_ui{{headlessRetryQuestion}};

}  // namespace

const uiServices& uiUp() { return g_ui.get(); }

void setUiServices(const uiServices* t) { g_ui.set(t); }

uint16_t uiAskRetry(uint32_t sysError, uint32_t verbId, const strBlock& path) {
  sysErrQuery q{sysError, verbId, &path};
  return uiUp().retryQuestion(q);
}

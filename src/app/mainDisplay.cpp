/*
 * Adapts the display layer's boxes and progress windows to the window manager's hook table, while
 * error questions arrive by Qt signal and return their answer through a pointer.
 */
#include "app/mainDisplay.h"

#include "uiservices/messageBoxes.h"
#include "uiservices/progress.h"
#include "uiservices/appSignals.h"
#include "views/window/wmDispatch.h"

namespace {

void errorMessage(uint32_t code, uint32_t detail, const Token* t) {
  // The cast keeps only the low 16 bits, so 0x10005 arrives as 5.
  dspErrCouldNotSaveMsg(code, false, int16_t(detail), t);
}

int64_t errorQuestion(uint32_t code, int64_t detail, const strBlock* object) {
  return dspErrMsgW(code, int16_t(detail), object);
}

bool closeProgressWindow(uint32_t id) { return dspPrgCloseWindow(id); }

// 32887 and 32888: the count, then a step.
int64_t progressCountStep(const wmProgressRecord& r) {
  dspPrgSetCount(r.progressId, r.range);
  return dspPrgStep(r.progressId);
}

}  // namespace

void mainRegisterDisplay() {
  wmShellHooks h{};
  h.errorMessage = errorMessage;
  h.closeProgressWindow = closeProgressWindow;
  h.progressCountStep = progressCountStep;
  // Runs before the early return, so a repeat call reinstalls hooks cleared meanwhile, without
  // connecting the signal twice and asking each question twice.
  wmSetShellHooks(&h);
  static bool connected = false;  // once, however often it registers
  if (connected) return;
  connected = true;
  appSignals* s = &appSignals::hub();
  QObject::connect(s, &appSignals::errorQuestion, s,
                   [](uint32_t code, int64_t detail, const strBlock* object, int64_t* answer) {
                     *answer = errorQuestion(code, detail, object);
                   });
}

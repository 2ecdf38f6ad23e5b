#include "app/mainDisplay.h"

#include "uiservices/messageBoxes.h"
#include "views/window/wmDispatch.h"

namespace {

void errorMessage(uint32_t code, uint32_t detail, const Token* t) {
  dspErrCouldNotSaveMsg(code, false, int16_t(detail), t);
}

int64_t errorQuestion(uint32_t code, int64_t detail, const strBlock* object) {
  return dspErrMsgW(code, int16_t(detail), object);
}

}  // namespace

void mainRegisterDisplay() {
  wmDispatchHooks h{};
  h.errorMessage = errorMessage;
  h.errorQuestion = errorQuestion;
  wmSetDispatchHooks(&h);
}

// The find windows in the program.
#include "app/mainFind.h"

#include "findui/find/findWindows.h"
#include "views/window/windowManager.h"

void mainStartFindWindows() { findWndRegisterClass(); }

void mainRegisterFind() { findUiRegister(); }

uint8_t mainFindCommand(uint16_t commandId) {
  if (commandId != cmdSaveQueryAs) return 0;
  const int64_t window = wmPaneViewId(paneFind);
  if (window > 0) findWndSaveQueryAs(uint32_t(window));
  return 1;
}

// The find windows in the program.
#include "app/mainFind.h"

#include "app/quickFind.h"
#include "findui/find/findWindows.h"
#include "search/queryEngine.h"
#include "views/window/windowManager.h"

void mainStartFindWindows() { findWndRegisterClass(); }

void mainRegisterFind() {
  findUiRegister();
  // The query engine's runs go to the find pane.
  queryHooks h{};
  h.runFind = amRunFind;
  setQueryHooks(&h);
}

uint8_t mainFindCommand(uint16_t commandId) {
  if (commandId != cmdSaveQueryAs) return 0;
  const int64_t window = wmPaneViewId(paneFind);
  if (window > 0) findWndSaveQueryAs(uint32_t(window));
  return 1;
}

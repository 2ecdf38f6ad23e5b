// The states of the main toolbar's buttons for what the current view shows,
// as a pure function of the image kind of the current token, the inspector's
// open option, the kind of the active pane's token, the view mode of the
// current list, the navigation history and whether there is a level above.
#pragma once
#include <cstdint>
#include <vector>

struct dspToolbarInput {
  uint32_t imageKind = 0;      // 1 .. 5, 11, 16 (0: anything else)
  bool inspectorOpen = false;  // option 21
  uint16_t paneTokenKind = 0;  // the active pane's token
  uint32_t viewMode = 0;       // 1 icons, 2 details, 4 thumbnails
  int64_t historyPosition = 0, historyCount = 0;
  bool canGoUp = false;
};

// One button's new state; -1 leaves that part as it is.
struct dspButtonState {
  uint16_t command;
  int8_t enabled;  // 1 enabled, 0 off (greyed)
  int8_t checked;  // 1 checked, 0 unchecked
};

// The input as it stands: option 21 and the toolbar's hooks (toolbar.h).
dspToolbarInput dspToolbarInputFor(uint32_t imageKind);
// The toolbar's button height into option 43, for the main window's layout.
void dspToolbarStoreHeight(uint32_t height);

// The states of 40024, 40006, 40018, 40005, 39923, 40016, 40017, 40028,
// 40025, 40026 and 40027, each once, in that order.
std::vector<dspButtonState> dspToolbarStates(const dspToolbarInput& in);

#include "app/windowPresets.h"

#include <QRect>
#include <QWidget>

#include "app/mainWindow.h"
#include "findui/find/findWindows.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "system/rectangles.h"
#include "system/uiServices.h"
#include "uiservices/appEvents.h"
#include "uiservices/keyTracker.h"
#include "uiservices/windowPlacement.h"
#include "views/panes/windowPanes.h"
#include "views/window/windowLayout.h"
#include "views/window/windowManager.h"
#include "views/window/wmHistory.h"

namespace {

constexpr uint32_t kDefaultSlot = 0;  // wmMovePane: the pane's own slot

struct preset {
  uint32_t command;
  optRect mainRect;  // empty: the stored rectangle (option 385) after the option changes
  char options;      // 'A', 'B' or 0: the option set written first
  bool ownWindows;   // the find pane and the inspector float
  bool keepBars;     // the placing keeps the stored bars; else it rescales them to the new size
};

constexpr preset kPresets[] = {
    {47001, {22, 22, 622, 422}, 0, false, true},    {47002, {22, 22, 662, 502}, 0, false, true},
    {47003, {22, 22, 822, 622}, 0, false, true},    {47004, {0, 0, 0, 0}, 'A', true, false},
    {cmdResetWindowLayout, {0, 0, 0, 0}, 'B', false, true},        {47006, {22, 22, 1222, 790}, 'B', false, true},
    {47007, {122, 33, 1100, 494}, 'A', true, false},
};

bool empty(const optRect& r) { return r.right <= r.left || r.bottom <= r.top; }

// The option sets, written straight into the record.
void writeSet(char set) {
  optionsRecord* o = optRecord();
  if (set == 'A') {
    o->prfMainWndRect = {22, 22, 847, 422};
    o->prfInspectorIsOpen = 0;
    o->prfInspectorIsDocked = 0;
    o->prfMainWndLeftBarPos = 256;
  } else if (set == 'B') {
    o->prfMainWndRect = {22, 22, 1018, 682};
    o->prfInspectorIsOpen = 1;
    o->prfInspectorIsDocked = 1;
    o->prfMapInspectorIsOpen = 1;
    o->prfMainWndLeftBarPos = 208;
    o->prfMainWndRightBarPos = 716;
    o->prfMainWndLeftHrzBarPos = 380;
    o->prfMainWndRightHrzBarPos = 380;
  }
}

// A pane's own window at a screen rectangle, when it has one.
void placePaneWindow(uint32_t paneId, const optRect& r) {
  QWidget* w = wmPaneWindowHandle(paneId, 0);
  if (!w) return;
  uRect u{r.left, r.top, r.right, r.bottom};
  uPlaceWindow(w, &u, false, false, false);
}

void moveFindWindow(const optRect& r) {
  const int64_t view = wmPaneViewId(paneFind);
  if (view >= 0) findWndMove(uint32_t(view), QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
}

}  // namespace

bool amWindowPreset(uint32_t command) {
  mainWindow* main = dynamic_cast<mainWindow*>(mainWnd());
  if (command == 47008) {
    if (main) wmFitOnScreen(main, nullptr);
    return true;
  }
  const preset* p = nullptr;
  for (const preset& e : kPresets)
    if (e.command == command) p = &e;
  if (!p) return false;

  writeSet(p->options);
  if (command == 47007) {
    optSetInt(prfMainWndLeftBarPos, 208);
    optSetInt(prfMainWndLeftHrzBarPos, 272);
    optSetInt(prfMainWndRightBarPos, 716);
    optSetInt(prfMainWndRightHrzBarPos, 272);
  }
  const optRect place = empty(p->mainRect) ? optGetRect(prfMainWndRect) : p->mainRect;
  if (main) main->placeAt(place, p->keepBars);

  optRecord()->prfFindWinRect = {22, 442, 897, 742};
  optRecord()->prfFindIsDocked = command == 47004 ? 0 : 1;
  optRecord()->prfFindIsOpen = 0;
  if (p->ownWindows) {
    wmShowPane(paneFind, true, true);
    wmMovePane(paneFind, slotOwnWindow, false);
    // The centre shows again what it showed before the find took it.
    wmHistoryShow();
  } else {
    wmMovePane(paneFind, kDefaultSlot, true);
  }
  if (!optGetBool(prfFindIsDocked) && optGetBool(prfFindIsOpen)) moveFindWindow(optGetRect(prfFindWinRect));
  if (p->ownWindows) {
    wmShowPane(paneInspector, true, true);
    wmMovePane(paneInspector, slotOwnWindow, true);
  } else {
    wmMovePane(paneInspector, kDefaultSlot, true);
  }
  const optRect findRect{22, 22, 622, 422};
  optSetRect(prfFindWinRect, findRect);
  if (optGetBool(prfFindIsOpen)) placePaneWindow(paneFind, findRect);

  if (command == 47007) {
    placePaneWindow(paneFind, {122, 513, 909, 939});
    placePaneWindow(paneInspector, {1170, 22, 1512, 955});
    optSetRect(prfRorOdovedWinRect, {720, 329, 1207, 801});
    wmShowPane(paneRorOdoved, true, true);
  }
  // "Reset window layout" with Shift or the left Alt key held (Ctrl+Shift+W)
  // also brings the window back onto a monitor; the right Alt key does not.
  if (command == cmdResetWindowLayout && main && (keyTrackerModifiers() & (keyHeldLeftShift | keyHeldRightShift | keyHeldLeftAlt)))
    wmFitOnScreen(main, nullptr);
  return true;
}

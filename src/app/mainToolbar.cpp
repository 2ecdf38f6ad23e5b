// The main toolbar's wiring into the window manager and the shell.
#include "app/mainToolbar.h"
#include "app/quickFind.h"

#include <QToolBar>
#include <vector>

#include "database/tokenEngine.h"
#include "frame/menus/toolbar.h"
#include "frame/recentLists.h"
#include "prefs/options.h"
#include "views/panes/windowPanes.h"
#include "views/window/windowLayout.h"
#include "views/window/windowManager.h"
#include "views/window/wmHistory.h"
#include "uiservices/appSignals.h"

namespace {

statusCode create(uint32_t paneId, uint32_t slot, viewOwnerConnect, uint32_t* outViewId) {
  if (dspCreateToolbar(wmSlotHost()) != stOk) return stFail;
  const uint32_t n = wmAddWindow(vkToolbar, paneId, slot, dspToolbar(), 0, wmPaneReceivesBroadcasts(paneId), 0);
  wmDockPane(n, 0, slot);
  if (outViewId) *outViewId = 0;
  return stOk;
}

DA selection() {
  std::vector<Token> tokens;
  wmCurrentToken(&tokens, nullptr, false, nullptr, nullptr);
  DA out{};
  memInitDA(&out, sizeof(Token), tokens.size() + 1, false);
  for (const Token& t : tokens) memAppendDA(&out, &t);
  return out;
}

uint16_t paneTokenKind() { return wmPaneToken(0, wmLastActivatedView()).kind; }

uint32_t viewMode() {
  const wmWinInfo list = wmGetWinInfo(0, paneItemList, nullptr, 0, 0);
  return wmPresent(list) && list.viewModeOption ? optGetInt(list.viewModeOption) : 0;
}


// The box's list from the QuickFind history; 45552 exports that history.
void fillQuickFindList(QComboBox* box) { dspFillQuickFindCombo(box); }
void exportQuickFindHistory() { dspExportQuickFindHistory(); }

bool isQuickFindBox(int64_t controlId) { return controlId == 1212; }
strBlock quickFindText() { return dspGetQuickFindText(); }
// Enter in the box: the text runs as a QuickFind (the dispatcher frees its own copy).
void quickFind(const strBlock& text) {
  strBlock copy = strFromView(strView(text));
  amQuickFind(copy, 1, 1, nullptr);
  memFreeDA(&copy);
}

}  // namespace

void mainRegisterToolbar() {
  static const wmPaneModule module = [] {
    wmPaneModule m{};
    m.create = create;
    return m;
  }();
  wmRegisterPaneModule(paneToolbar, &module);
  dspToolbarHooks h{};
  h.selection = selection;
  h.paneTokenKind = paneTokenKind;
  h.viewMode = viewMode;
  h.canGoUp = wmHistoryCanGoUp;
  h.history = wmHistoryState;
  h.fillQuickFindList = fillQuickFindList;
  h.exportQuickFindHistory = exportQuickFindHistory;
  setDspToolbarHooks(&h);
  // Return in the toolbar's QuickFind box runs QuickFind on its text.
  static bool connected = false;  // once, however often it registers
  if (connected) return;
  connected = true;
  appSignals* s = &appSignals::hub();
  QObject::connect(s, &appSignals::keyReturn, s, [](int64_t controlId) {
    if (!isQuickFindBox(controlId)) return;
    strBlock text = quickFindText();
    quickFind(text);
    strFreeIfTemp(&text, true);
  });
}

// The window manager's receivers of the app signals (uiservices/appSignals.h):
// what the window table itself does when an event arrives on the
// user-interface thread, in the order the panes need (the catalog tree
// before the item list, the lists before the explorer windows, the status
// counts last), and the status-bar texts, cursors, messages and questions of
// the events that no view owns. wmConnectEvents connects them once, before
// any view or window connects its own receivers.
//
// What the window manager's modules ask of the shell (panes, status bar,
// menus, messages) goes through wmShellHooks, whose defaults do nothing.
#pragma once
#include <cstdint>
#include <tuple>

#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"
#include "uiservices/appEventRecords.h"

// The status bar's part for the AutoSync and AutoUpdate texts.
constexpr int wmSyncTextPart = 2;

struct wmShellHooks {
  // amShowTokenInList with its two refresh flags.
  void (*showTokenInList)(const Token& t, bool refresh, bool afterEffects);
  // amShowToken: t shown where it lives (a container selected itself when
  // asked), recorded in the navigation history when asked.
  void (*showToken)(const Token& t, bool selectContainer, bool history);
  // The main menu and the toolbar refreshed for the picture kind of t.
  void (*refreshMenusFor)(const Token& t);
  // ---- token delivery and the status counts ----
  void (*fillPane)(uint32_t viewId, uint32_t paneId, bool refresh);  // wmFillPane
  void (*showTokenIn)(uint32_t paneId, const Token& t);             // wmShowTokenIn
  void (*tokenToPane)(const Token& t, uint32_t paneId);             // wmTokenToPane, show flags, no selection
  void (*refreshInfoBar)();                                         // wmRefreshInfoBar
  // ---- the views above the window manager ----
  // The inspector shows t (ispShowItem); its pending edits saved and its
  // sections cleared (ispClear).
  void (*inspectorShow)(const Token& t);
  void (*inspectorClear)();
  // The RorOdoved centres on t, taking the focus when asked (geoShowToken).
  void (*rorOdovedShow)(const Token& t, bool focus);
  // The map centres on a position (mvSetLocation), or without one shows no
  // location (mvClearLocation).
  void (*mapShow)(bool located, double latitude, double longitude);
  void (*updateStatusCounts)();                                     // from the active list
  void (*setStatusCounts)(int64_t shown, int64_t selected, int64_t total);
  // ---- the frame ----
  // A status-bar part's text: false when the status bar does not take it.
  bool (*setStatusText)(int part, const strBlock& text);
  void (*showRamStatus)();                                 // the memory status, part 4
  void (*checkTokenMenus)(const wmSelChangeRecord& r);     // dspCheckTokenMenus
  void (*checkCommand)(uint16_t command, bool checked);    // the check of a command (menu and toolbar)
  // ---- messages and progress ----
  // dspErrCouldNotSaveMsg: the box of a status code with its detail and token.
  void (*errorMessage)(uint32_t code, uint32_t detail, const Token* t);
  // The information text of a token (a message box's title).
  strBlock (*tokenInfoText)(const Token& t);
  // Closes the progress window of the id on this thread: false when there is none.
  bool (*closeProgressWindow)(uint32_t progressId);
  // dspPrgSetCount and dspPrgStep: the step's result (also from workers).
  int64_t (*progressCountStep)(const wmProgressRecord& r);

  static constexpr auto members() {
    return std::tuple{&wmShellHooks::showTokenInList,    &wmShellHooks::showToken,
                      &wmShellHooks::refreshMenusFor,    &wmShellHooks::fillPane,
                      &wmShellHooks::showTokenIn,        &wmShellHooks::tokenToPane,
                      &wmShellHooks::refreshInfoBar,     &wmShellHooks::inspectorShow,
                      &wmShellHooks::inspectorClear,     &wmShellHooks::rorOdovedShow,
                      &wmShellHooks::mapShow,            &wmShellHooks::updateStatusCounts,
                      &wmShellHooks::setStatusCounts,    &wmShellHooks::setStatusText,
                      &wmShellHooks::showRamStatus,      &wmShellHooks::checkTokenMenus,
                      &wmShellHooks::checkCommand,       &wmShellHooks::errorMessage,
                      &wmShellHooks::tokenInfoText,      &wmShellHooks::closeProgressWindow,
                      &wmShellHooks::progressCountStep};
  }
};
const wmShellHooks& wmShellUp();
// Registers members over the table in use (null members keep theirs);
// nullptr restores every default.
void wmSetShellHooks(const wmShellHooks* t);

// Connects the window manager's receivers to the app signals (once; later
// calls do nothing). wmInit calls it.
void wmConnectEvents();

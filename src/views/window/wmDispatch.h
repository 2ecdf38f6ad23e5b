// The app-event dispatcher of the window manager: every app event that the
// app manager does not handle itself arrives here on the user-interface
// thread. The dispatcher acts itself (panes, status bar, menus, messages),
// hands the event to one window (wmSendEvent) or to all of them
// (wmBroadcast). Receivers are the event entries of the view modules, by view
// kind through the window table's operations (windowManager.h); what the
// dispatcher asks of other subsystems goes through wmDispatchHooks, whose
// defaults do nothing. Events outside its table do nothing and give 0.
//
// An event arrives as its number, its token (null for none), its value and
// its data: the sender's record of a sent event, or the record the event owns
// (appEventRecords.h; a message text as its strBlock). Copies owned by the
// event are freed with the event, on every path.
#pragma once
#include <cstdint>
#include <tuple>

#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"
#include "views/window/appEventRecords.h"

// The status bar's part for the AutoSync and AutoUpdate texts.
constexpr int wmSyncTextPart = 2;

struct wmDispatchHooks {
  // ---- the shell (app manager) ----
  // amShowToken: shows the token in the panes (flag, history).
  void (*showToken)(const Token& t, int64_t flag, bool history);
  // amShowTokenInList with its two refresh flags.
  void (*showTokenInList)(const Token& t, bool refresh, bool afterEffects);
  // Whether the control id is the toolbar's QuickFind box; its text; QuickFind on a text.
  bool (*isQuickFindBox)(int64_t controlId);
  strBlock (*quickFindText)();
  void (*quickFind)(const strBlock& text);
  // ---- token delivery and the status counts ----
  void (*fillPane)(uint32_t viewId, uint32_t paneId, bool refresh);  // wmFillPane
  void (*showTokenIn)(uint32_t paneId, const Token& t);             // wmShowTokenIn
  void (*tokenToPane)(const Token& t, uint32_t paneId);             // wmTokenToPane, show flags, no selection
  void (*refreshInfoBar)();                                         // wmRefreshInfoBar
  void (*updateStatusCounts)();                                     // from the active list
  void (*setStatusCounts)(int64_t shown, int64_t selected, int64_t total);
  // ---- the frame ----
  // A status-bar part's text: false when the status bar does not take it.
  bool (*setStatusText)(int part, const strBlock& text);
  void (*showRamStatus)();                                 // the memory status, part 4
  void (*checkTokenMenus)(const wmSelChangeRecord& r);     // dspCheckTokenMenus
  void (*rebuildLabelMenu)();
  void (*checkCommand)(uint16_t command, bool checked);    // the check of a command (menu and toolbar)
  // dspAupdNotify, with the event's record (a move's wmMoveRecord). Default:
  // the auto-update list's side of the event (scan/autoUpdateList.h).
  void (*aupdNotify)(uint32_t event, const Token* t, int64_t value, const void* payload);
  // ---- the inspector ----
  void (*inspectorRefresh)(const Token* t);  // ispRefresh, for the token when given
  void (*inspectorShowItem)(const Token& t);
  void (*inspectorShowField)(uint16_t selector);  // scrolls to the field's row when it has one
  // ---- finds ----
  void (*findEnded)(uint32_t findWindowId);  // findWndFindEnded
  // ---- collections, vocabularies ----
  void (*collectionsCatalogEvent)(uint32_t event, const Token& t);  // sfCatalogEvent
  void (*keywordsEvent)(uint32_t event);                            // kwOnEvent without a window
  void (*peopleEvent)(uint32_t event);                              // pplOnEvent without a window
  void (*saveAnnotations)();                                        // ansSaveList
  // ---- auto-update ----
  void (*updateCatalog)(uint32_t catId, uint8_t flag, uint32_t value);  // AupdCat
  // ---- messages and progress ----
  // dspErrCouldNotSaveMsg: the box of a status code with its detail and token.
  void (*errorMessage)(uint32_t code, uint32_t detail, const Token* t);
  // dspErrMsgW: the question of a code with its detail and object; the answer.
  int64_t (*errorQuestion)(uint32_t code, int64_t detail, const strBlock* object);
  // The information text of a token (a message box's title).
  strBlock (*tokenInfoText)(const Token& t);
  // Closes the progress window of the id on this thread: false when there is none.
  bool (*closeProgressWindow)(uint32_t progressId);
  // dspPrgSetCount and dspPrgStep: the step's result.
  int64_t (*progressCountStep)(const wmProgressRecord& r);
  // ---- FileCheck and catalog files ----
  void (*fileCheckAddDiff)(const Token& t);
  statusCode (*addCatalogFile)(const strBlock& path, uint32_t folderId);  // lsAddCatalogFile

  static constexpr auto members() {
    return std::tuple{&wmDispatchHooks::showToken,
                      &wmDispatchHooks::showTokenInList,
                      &wmDispatchHooks::isQuickFindBox,
                      &wmDispatchHooks::quickFindText,
                      &wmDispatchHooks::quickFind,
                      &wmDispatchHooks::fillPane,
                      &wmDispatchHooks::showTokenIn,
                      &wmDispatchHooks::tokenToPane,
                      &wmDispatchHooks::refreshInfoBar,
                      &wmDispatchHooks::updateStatusCounts,
                      &wmDispatchHooks::setStatusCounts,
                      &wmDispatchHooks::setStatusText,
                      &wmDispatchHooks::showRamStatus,
                      &wmDispatchHooks::checkTokenMenus,
                      &wmDispatchHooks::rebuildLabelMenu,
                      &wmDispatchHooks::checkCommand,
                      &wmDispatchHooks::aupdNotify,
                      &wmDispatchHooks::inspectorRefresh,
                      &wmDispatchHooks::inspectorShowItem,
                      &wmDispatchHooks::inspectorShowField,
                      &wmDispatchHooks::findEnded,
                      &wmDispatchHooks::collectionsCatalogEvent,
                      &wmDispatchHooks::keywordsEvent,
                      &wmDispatchHooks::peopleEvent,
                      &wmDispatchHooks::saveAnnotations,
                      &wmDispatchHooks::updateCatalog,
                      &wmDispatchHooks::errorMessage,
                      &wmDispatchHooks::errorQuestion,
                      &wmDispatchHooks::tokenInfoText,
                      &wmDispatchHooks::closeProgressWindow,
                      &wmDispatchHooks::progressCountStep,
                      &wmDispatchHooks::fileCheckAddDiff,
                      &wmDispatchHooks::addCatalogFile};
  }
};
const wmDispatchHooks& wmDispatchUp();
// Registers members over the table in use (null members keep theirs);
// nullptr restores every default.
void wmSetDispatchHooks(const wmDispatchHooks* t);

// The event's answer: 0 for most; the answer of a question; the receiver's status.
int64_t wmDispatch(uint32_t event, const Token* token, int64_t value, const void* data);
// Delivers an event to every window of the table (a snapshot of their
// numbers, each looked up again, so a window closed meanwhile is passed over
// and none is skipped). Returns 0.
int64_t wmBroadcast(uint32_t event, const Token* token, const void* payload);
// Delivers an event to the window of the pane id (or of the view id when the
// pane id is 0): the receiver's result, 0 when there is none.
int64_t wmSendEvent(uint32_t event, const Token* token, const void* payload, uint32_t viewId, uint32_t paneId);

class appEvent;
// The dispatcher's entry for an app event: its number, token and value, and
// as data the sender's record of a send, else the record the event owns (a
// message text as its strBlock).
int64_t wmDispatchEvent(const appEvent& e);

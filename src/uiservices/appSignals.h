// The app events as typed signals. Every number of core/appEvents.h that
// reaches the user-interface thread is turned, at its arrival, into one
// signal of the one appSignals object, with its payload as typed arguments;
// views, panes, windows and the shell connect to the signals they need.
//
// The table of appSignals.cpp declares each event once: its number's name,
// how it travels (appDelivery, what becomes of its two parameters, its
// answer while the program shuts down) and the signal it becomes. The
// poster's table (app/appPoster.h) is read from it, so that no number is
// written twice.
//
// Receivers run on the user-interface thread in the order they connected
// (direct connections). An event whose handling has a fixed order across
// receivers (the catalog tree before the lists) has it inside one receiver,
// the window manager's (views/window/wmDispatch.h); where a sender waits for
// an answer the signal carries an `int64_t* answer` that its receiver sets
// (it stays 0, or the row's default, when none is connected).
#pragma once
#include <QObject>

#include <cstdint>

#include "core/stringEngine.h"
#include "core/token.h"
#include "uiservices/appEventRecords.h"

struct sysErrQuery;
class appEvent;

// ---- how an event travels --------------------------------------------------------------

enum class appDelivery : uint8_t {
  send,        // synchronous; the result is dropped (0)
  sendResult,  // synchronous; the result is passed back
  timedSend,   // synchronous for at most 200 ms, on a copy of the record; result 0
  post,        // queued; returns at once
  notify,      // direct on the UI thread, else queued
  notifyResult,
};

enum class appWParam : uint8_t {
  unchanged,
  zero,
  tokenCopy,         // a token copy (wParam must point to a token)
  tokenCopyOrZero,   // a token copy, all zero when wParam is null
  tokenCopyIfGiven,  // a token copy when wParam is given, else none
  record,            // the sender's object, passed on as the record
};

enum class appLParam : uint8_t {
  unchanged,
  zero,
  noticeCopy,      // a copy of the 22-byte find notice (wmFindNotice)
  listNoticeCopy,  // the notice with its own copy of the token list (wmFindListNotice)
  stringHeader,    // the strBlock header; its text passes to the receiver
  record,          // the sender's record, by pointer (sends only)
  selChangeCopy,   // a copy of the selection-change record (wmSelChangeRecord)
};

struct appDeliveryRow {
  appDelivery mode;
  appWParam wParam;
  appLParam lParam;
  int64_t cancelAnswer;  // the answer of a send while the program shuts down
};

class appSignals;

// One event: its number, how it travels, and the emitter that turns its
// arrival into the signal (null: the event has no effect).
struct appEventRow {
  uint32_t number;
  appDeliveryRow delivery;
  int64_t (*emitFrom)(appSignals& s, const appEvent& e);
};

// The row of an event number; null for a number outside the table.
const appEventRow* appEventRowOf(uint32_t number);
// The rows in number order (for the tests and the poster).
const appEventRow* appEventRowsBegin();
const appEventRow* appEventRowsEnd();

// The finds' notices (events 32799 to 32809) by what they tell the window.
enum class findNoticeKind : uint8_t {
  progressStart,   // 32799: the range and the text of the progress bar
  progressStep,    // 32800
  progressPos,     // 32801
  foundCount,      // 32802
  findButton,      // 32803: the Find button's text and state
  viewButtons,     // 32804: the view buttons' state
  ended,           // 32805: a run ended (without a notice: the window's progress ends)
  runEnded,        // 32806: the run's normal end for its window
  runCompleted,    // 32807: a find's thread ended, cancelled or not
  foundItems,      // 32808: items were found
};

// ---- the signals ---------------------------------------------------------------------

class appSignals final : public QObject {
  Q_OBJECT
 public:
  // The one object (made on first use, on the user-interface thread).
  static appSignals& hub();

  // Turns an arriving event into its signal: the answer for the sender
  // (0 for events outside the table).
  int64_t deliver(const appEvent& e);

 signals:
  // ---- the catalog model ----
  void objectAdded(const Token& t);
  void objectRemoved(const Token* t);  // null: no token came
  void objectChanged(const Token& t);
  void databaseReloaded();
  // 32910: the first contact asks whether the helper programs are to be set up.
  void askHelperSetUp();
  void catalogReplaced(const Token& t);  // objectChanged follows
  void catalogUpdateStarted(const Token& t);
  // 32909: the catalog's attributes (keywords, people) are to be gathered; force whatever the options say.
  void catalogAttributes(const Token& t, bool force);
  // broadcast: the views hear of it too, not only the status counts.
  void catalogLoaded(const Token& t, bool broadcast);
  void catalogUnloaded(const Token& t, bool broadcast);
  // select: 1 the tree's node, 2 the list's row.
  void catalogAdded(const Token& t, uint8_t select);
  void catFolderAdded(const Token& t, bool select);
  void objectsMoved(const wmMoveRecord& move);
  void findResults(const Token& set);
  void labelsChanged();
  void fileCheckDifference(const Token& t);
  void addCatalogFile(const strBlock& path, uint32_t folderId, int64_t* answer);
  void uiRequest(void* record);

  // ---- views, panes and windows ----
  void refreshViews(bool itemList);
  void selectionChanged(const wmSelChangeRecord& r);
  void showToken(const Token& t, int64_t flag);
  void tokenToPane(const Token& t, uint32_t paneId);
  void windowClosed(int64_t windowOrView);
  void destroyWindow(uint32_t progressId, int64_t* answer);
  void createPane(uint32_t paneId);
  void layoutChanged();
  void keyReturn(int64_t controlId);
  void inspectorRefresh(const Token* t);  // null: the item shown
  void inspectorShowField(const Token* t, uint16_t field);
  void displayFilterChanged();
  void filterSwitchOn();
  void filterClear();
  void filterNotice(uint32_t viewId);  // 0: the display filter itself
  void generatorChanged();

  // ---- finds ----
  void findNotice(findNoticeKind kind, const wmFindNotice& n);
  void findEndedWithoutNotice(uint32_t findWindowId);
  void findRunEndedFor(uint32_t findWindowId);
  void findItemsRemoved(const wmFindListNotice& n);

  // ---- the status bar, AutoSync and AutoUpdate ----
  void syncCatalog(const Token& t);
  void syncTextClear(bool showMemory);
  void syncStep(uint32_t stringId);  // "AutoSync :" and the step's text
  void syncRunning(bool showMemory);
  void autoUpdateRunning();
  void syncStatus(bool clearCounts);
  // catalog: the catalog's number; storedSettings and serialize from the entry.
  void autoUpdateCatalog(uint32_t catalog, uint8_t storedSettings, uint32_t serialize);
  void aupdChanged(const Token* t);
  void waitCursor(bool on);
  void busyCursor(bool on);
  void beep();

  // ---- messages, questions and progress ----
  void errorNotice(uint32_t code, uint32_t detail, const Token* t);  // t null: none
  void errorQuestion(uint32_t question, int64_t detail, const strBlock* object, int64_t* answer);
  void retryQuestion(const sysErrQuery& q, int64_t* answer);
  void messageText(const Token* t, const strBlock& text, int64_t* answer);
  void askRetryFolder(const strBlock* path, int64_t* answer);
  void progressCountStep(const wmProgressRecord& r, int64_t* answer);

 private:
  appSignals() = default;
};

/*
 * Maps an event number to the way the event travels and to an emitter, a plain function that
 * unpacks the event and raises the matching typed signal. deliver looks up the row by binary
 * search and calls its emitter, whose return value becomes the sender's answer. The small helpers
 * before the table read the token, the flag byte, the record or the text out of an event, so that
 * a row states only which of them its signal needs. The search relies on the rows standing in
 * number order, which is checked while compiling. The table is constant; the one lasting object is
 * the hub that carries the connections.
 */
#include "uiservices/appSignals.h"

#include <algorithm>

#include "core/appEvents.h"
#include "database/dbCodes.h"
#include "system/uiServices.h"
#include "uiservices/appEvent.h"
#include "uiservices/messageTexts.h"

namespace {

using D = appDelivery;
using W = appWParam;
using L = appLParam;
using S = appSignals;
using E = appEvent;

// Serves twice: as the answer of some rows during shutdown, and in questionRow as the answer when
// no receiver sets one.
constexpr int64_t kCancel = uiAnswerCancel;

// ---- what an event carries -----------------------------------------------------------

const Token none{};
// Without a token this refers to the shared constant none, so a signal that takes a Token by
// reference can be raised in either case. Use tokenIfAny where the receiver must tell the two
// apart.
const Token& tokenOf(const E& e) { return e.hasToken() ? e.token() : none; }
// The pointer leads to the event's token, not to a copy, so a receiver that needs the token after
// the delivery must copy it.
const Token* tokenIfAny(const E& e) { return e.hasToken() ? &e.token() : nullptr; }
// The token when one came that names something (kind not 0).
const Token* givenToken(const E& e) { return e.hasToken() && e.token().kind ? &e.token() : nullptr; }
// Only the low 8 bits count: a value of 0x0100 reads as 0, thus as "off". The higher bits are free
// for other data, as in the AutoUpdate row.
uint8_t flagOf(const E& e) { return uint8_t(e.value() & 0xFF); }

// The event's record of type T: the sender's record of a send, else the copy
// the event owns.
template <class T>
const T* recordOf(const E& e) {
  // The cast is unchecked, so T must be the type that the row's sender passes. Callers test the
  // result for null before they raise a signal with it.
  if (e.record()) return static_cast<const T*>(e.record());
  return e.payloadAs<T>();
}
// A text: the one the event owns, else the sender's.
const strBlock* textOf(const E& e) {
  // The order is the reverse of recordOf: the owned text comes first. The fallback takes the
  // record for a strBlock without a check, so this fits only events whose record is one. The
  // result is null when neither came.
  if (const strBlock* s = e.text()) return s;
  return static_cast<const strBlock*>(e.record());
}

// The answer of a question whose receiver may be missing.
template <class F>
int64_t asked(int64_t unanswered, F&& emitIt) {
  // Receivers write through a pointer to this local variable, so they must have run before emitIt
  // returns; a queued connection would write to a dead address. If several receivers set the
  // answer, the last one counts.
  int64_t answer = unanswered;
  emitIt(&answer);
  return answer;
}

// An event without a notice raises no signal here, since the signal takes the notice by reference.
// The two "ended" rows therefore test for the notice themselves and raise another signal instead.
int64_t findNoticeOf(S& s, const E& e, findNoticeKind kind) {
  if (const wmFindNotice* n = recordOf<wmFindNotice>(e)) emit s.findNotice(kind, *n);
  return 0;
}
// The kind is a template argument because emitFrom is a plain function pointer and cannot carry
// data of its own. Each kind thus gets a function with the signature the table wants.
template <findNoticeKind K>
int64_t findNoticeRow(S& s, const E& e) {
  return findNoticeOf(s, e, K);
}
// A question that no receiver answers returns kCancel, not 0. The whole value goes along as the
// detail, and the text may be null, in which case the question is still asked.
template <uint32_t Question>
int64_t questionRow(S& s, const E& e) {
  return asked(kCancel, [&](int64_t* a) { emit s.errorQuestion(Question, e.value(), textOf(e), a); });
}
// The event itself carries nothing that is read here; the string id of the step is fixed by the
// row.
template <uint32_t StringId>
int64_t syncStepRow(S& s, const E&) {
  emit s.syncStep(StringId);
  return 0;
}
// The value packs two 16-bit numbers, the code in the low half and the detail above it: 0x00050012
// gives code 18 and detail 5. Bits from 32 up are ignored. A token of kind 0 is passed on as null,
// like a missing one.
int64_t errorNoticeRow(S& s, const E& e) {
  emit s.errorNotice(uint32_t(e.value() & 0xFFFF), uint32_t((uint64_t(e.value()) >> 16) & 0xFFFF), givenToken(e));
  return 0;
}
// Two rows with different numbers share this function and so raise the same signal.
int64_t syncTextClearRow(S& s, const E& e) {
  emit s.syncTextClear(flagOf(e) != 0);
  return 0;
}
// The signal takes the text by reference, so without a text nothing is raised and the answer is 0.
// The token goes through tokenIfAny, so one of kind 0 still reaches the receiver as a token and
// not as null.
int64_t messageRow(S& s, const E& e) {
  const strBlock* text = textOf(e);
  if (!text) return 0;
  return asked(0, [&](int64_t* a) { emit s.messageText(tokenIfAny(e), *text, a); });
}
// For rows that raise no signal. The row still has its use: it tells how the number travels.
int64_t nothing(S&, const E&) { return 0; }

// ---- the table: every event once, in number order ------------------------------------

constexpr appEventRow kRows[] = {
    {appEventObjectAdded, {D::send, W::unchanged, L::zero, 0},
     [](S& s, const E& e) -> int64_t { return emit s.objectAdded(tokenOf(e)), 0; }},
    {appEventObjectRemoved, {D::send, W::unchanged, L::zero, 0},
     [](S& s, const E& e) -> int64_t { return emit s.objectRemoved(tokenIfAny(e)), 0; }},
    {appEventObjectChanged, {D::send, W::unchanged, L::unchanged, 0},
     [](S& s, const E& e) -> int64_t { return emit s.objectChanged(tokenOf(e)), 0; }},
    {appEventDatabaseReloaded, {D::send, W::zero, L::zero, 0},
     [](S& s, const E&) -> int64_t { return emit s.databaseReloaded(), 0; }},
    // A replaced catalog is also a changed one, after the replacement's receivers.
    {appEventCatalogReplaced, {D::send, W::unchanged, L::unchanged, 0},
     [](S& s, const E& e) -> int64_t {
       // Through direct connections all receivers of the first signal have finished before the
       // second is raised, so those of objectChanged can build on their work.
       emit s.catalogReplaced(tokenOf(e));
       emit s.objectChanged(tokenOf(e));
       return 0;
     }},
    {appEventCatalogUpdateStarted, {D::send, W::unchanged, L::unchanged, 0},
     [](S& s, const E& e) -> int64_t { return emit s.catalogUpdateStarted(tokenOf(e)), 0; }},
    {appEventSyncCatalog, {D::post, W::tokenCopyOrZero, L::unchanged, 0},
     [](S& s, const E& e) -> int64_t { return emit s.syncCatalog(tokenOf(e)), 0; }},
    {appEventSyncTextClear, {D::post, W::zero, L::unchanged, 0}, syncTextClearRow},
    {appEventScanFailed, {D::sendResult, W::unchanged, L::unchanged, 0}, errorNoticeRow},
    {appEventCatalogLoaded, {D::post, W::tokenCopy, L::unchanged, 0},
     [](S& s, const E& e) -> int64_t { return emit s.catalogLoaded(tokenOf(e), flagOf(e) != 0), 0; }},
    {appEventCatalogUnloaded, {D::post, W::tokenCopy, L::unchanged, 0},
     [](S& s, const E& e) -> int64_t { return emit s.catalogUnloaded(tokenOf(e), flagOf(e) != 0), 0; }},
    {appEventInfoNotice, {D::send, W::unchanged, L::unchanged, 0}, nothing},
    {appEventSyncCheckCatalogs, {D::post, W::zero, L::zero, 0}, syncStepRow<8471>},
    {appEventSyncTextClear2, {D::post, W::zero, L::unchanged, 0}, syncTextClearRow},
    {appEventSyncSaveCatalogs, {D::post, W::zero, L::zero, 0}, syncStepRow<8472>},
    {appEventCatalogAdded, {D::send, W::unchanged, L::unchanged, 0},
     [](S& s, const E& e) -> int64_t { return emit s.catalogAdded(tokenOf(e), flagOf(e)), 0; }},
    {appEventFileCheckDifference, {D::send, W::unchanged, L::zero, 0},
     [](S& s, const E& e) -> int64_t {
       // A missing token and one of kind 0 are both dropped, so receivers can rely on a token that
       // names something.
       if (const Token* t = givenToken(e)) emit s.fileCheckDifference(*t);
       return 0;
     }},
    {appEventCatFolderAdded, {D::send, W::unchanged, L::unchanged, 0},
     [](S& s, const E& e) -> int64_t {
       // A token of another kind, or none at all, raises no signal but gives the same result 1 as
       // a folder that was handled.
       if (tokenOf(e).kind != tokenKindCatFolder) return 1;
       emit s.catFolderAdded(tokenOf(e), flagOf(e) != 0);
       return 1;
     }},
    {appEventObjectsMoved, {D::send, W::unchanged, L::record, 0},
     [](S& s, const E& e) -> int64_t {
       // The reference is good for the duration of the signal; a receiver that needs the move
       // later must copy it.
       if (const wmMoveRecord* m = recordOf<wmMoveRecord>(e)) emit s.objectsMoved(*m);
       return 0;
     }},
    {appEventDestroyWindow, {D::send, W::zero, L::unchanged, 0},
     [](S& s, const E& e) -> int64_t {
       // The value is cut to its low 32 bits to give the progress id. The answer stays 0 unless a
       // receiver sets it.
       return asked(0, [&](int64_t* a) { emit s.destroyWindow(uint32_t(e.value()), a); });
     }},
    {appEventRefreshViews, {D::send, W::zero, L::unchanged, 0},
     [](S& s, const E& e) -> int64_t { return emit s.refreshViews(flagOf(e) != 0), 0; }},
    {appEventSelectionChanged, {D::timedSend, W::unchanged, L::selChangeCopy, 0},
     [](S& s, const E& e) -> int64_t {
       // The sender of a timed send may stop waiting before this runs, which is why the row asks
       // for a copy of the record. recordOf finds that copy in the event when no sender's record
       // is given.
       if (const wmSelChangeRecord* r = recordOf<wmSelChangeRecord>(e)) emit s.selectionChanged(*r);
       return 0;
     }},
    {appEventShowToken, {D::post, W::tokenCopy, L::unchanged, 0},
     [](S& s, const E& e) -> int64_t { return emit s.showToken(tokenOf(e), e.value()), 0; }},
    {appEventWindowClosed, {D::send, W::unchanged, L::unchanged, 0},
     [](S& s, const E& e) -> int64_t { return emit s.windowClosed(e.value()), 0; }},
    {appEventFindProgress1, {D::notify, W::zero, L::noticeCopy, 0}, findNoticeRow<findNoticeKind::progressStart>},
    {appEventFindProgress2, {D::notify, W::zero, L::noticeCopy, 0}, findNoticeRow<findNoticeKind::progressStep>},
    {appEventFindProgress3, {D::notify, W::zero, L::noticeCopy, 0}, findNoticeRow<findNoticeKind::progressPos>},
    {appEventFindProgress4, {D::notify, W::zero, L::noticeCopy, 0}, findNoticeRow<findNoticeKind::foundCount>},
    {appEventFindProgress5, {D::notify, W::zero, L::noticeCopy, 0}, findNoticeRow<findNoticeKind::findButton>},
    {appEventFindProgress6, {D::notify, W::zero, L::noticeCopy, 0}, findNoticeRow<findNoticeKind::viewButtons>},
    // Without a notice the end goes to the window of the value.
    {appEventFindEnded, {D::notify, W::zero, L::noticeCopy, 0},
     [](S& s, const E& e) -> int64_t {
       // With a notice the window is told through findNotice. Without one the value is the
       // window's id: a value of 7 raises findEndedWithoutNotice(7).
       if (recordOf<wmFindNotice>(e)) return findNoticeOf(s, e, findNoticeKind::ended);
       emit s.findEndedWithoutNotice(uint32_t(e.value()));
       return 0;
     }},
    {appEventFindNotice, {D::notify, W::zero, L::noticeCopy, 0},
     [](S& s, const E& e) -> int64_t {
       // The same choice as for appEventFindEnded, but with the kind runEnded and a signal of its
       // own, so that receivers can tell the two ends apart.
       if (recordOf<wmFindNotice>(e)) return findNoticeOf(s, e, findNoticeKind::runEnded);
       emit s.findRunEndedFor(uint32_t(e.value()));
       return 0;
     }},
    {appEventFindRunCompleted, {D::notify, W::zero, L::noticeCopy, 0}, findNoticeRow<findNoticeKind::runCompleted>},
    {appEventFindProgress7, {D::notify, W::zero, L::noticeCopy, 0}, findNoticeRow<findNoticeKind::foundItems>},
    {appEventFindProgressList, {D::notify, W::zero, L::listNoticeCopy, 0},
     [](S& s, const E& e) -> int64_t {
       // This event carries the list form of the notice, so it must be read as wmFindListNotice;
       // findNoticeRow would take it for the wrong type.
       if (const wmFindListNotice* n = recordOf<wmFindListNotice>(e)) emit s.findItemsRemoved(*n);
       return 0;
     }},
    {appEventTokenToPane, {D::post, W::tokenCopy, L::unchanged, 0},
     [](S& s, const E& e) -> int64_t { return emit s.tokenToPane(tokenOf(e), uint32_t(e.value())), 0; }},
    {appEventRetryQuestion, {D::sendResult, W::unchanged, L::record, kCancel},
     [](S& s, const E& e) -> int64_t {
       // The record is read straight from the sender, who waits for the result, so no copy is
       // looked for. Without a record, or without a receiver that answers, the result is 0;
       // kCancel in this row is for shutdown.
       const sysErrQuery* q = static_cast<const sysErrQuery*>(e.record());
       return q ? asked(0, [&](int64_t* a) { emit s.retryQuestion(*q, a); }) : 0;
     }},
    {appEventMessageText, {D::notifyResult, W::unchanged, L::stringHeader, 0}, messageRow},
    {appEventMessage, {D::sendResult, W::unchanged, L::record, 0}, messageRow},
    {appEventLayoutChanged, {D::send, W::unchanged, L::unchanged, 0},
     [](S& s, const E&) -> int64_t { return emit s.layoutChanged(), 0; }},
    // A catalog token carries its catalog in id2 (id1 is its folder).
    {appEventAutoUpdateCatalog, {D::post, W::tokenCopyOrZero, L::unchanged, 0},
     [](S& s, const E& e) -> int64_t {
       // A folder's own number is in id1, but a catalog's id1 names its folder, so the kind
       // decides which field is passed on.
       const Token& t = tokenOf(e);
       // The value packs two numbers: the settings in bits 0 to 7 and serialize from bit 16 up,
       // while bits 8 to 15 are ignored. A value of 0x20003 gives settings 3 and serialize 2. The
       // shift is made on an unsigned value so that a negative one brings no sign bits down.
       emit s.autoUpdateCatalog(t.kind == tokenKindCatalog ? t.id2 : t.id1, flagOf(e), uint32_t(uint64_t(e.value()) >> 16));
       return 0;
     }},
    {appEventAutoUpdateRunning, {D::post, W::zero, L::zero, 0},
     [](S& s, const E&) -> int64_t { return emit s.autoUpdateRunning(), 0; }},
    {appEventAupdChanged, {D::post, W::tokenCopyOrZero, L::unchanged, 0},
     [](S& s, const E& e) -> int64_t { return emit s.aupdChanged(tokenIfAny(e)), 0; }},
    {appEventFindResults, {D::send, W::unchanged, L::zero, 0},
     [](S& s, const E& e) -> int64_t { return emit s.findResults(tokenOf(e)), 0; }},
    {appEventLabelsChanged, {D::send, W::zero, L::zero, 0},
     [](S& s, const E&) -> int64_t { return emit s.labelsChanged(), 0; }},
    {appEventSyncStatus, {D::post, W::zero, L::unchanged, 0},
     [](S& s, const E& e) -> int64_t { return emit s.syncStatus(flagOf(e) != 0), 0; }},
    {appEventKeyTab, {D::send, W::record, L::unchanged, 0}, nothing},
    {appEventKeyReturn, {D::send, W::record, L::unchanged, 0},
     [](S& s, const E& e) -> int64_t { return emit s.keyReturn(e.value()), 0; }},
    {appEventKeyEscape, {D::send, W::record, L::unchanged, 0}, nothing},
    {appEventWaitCursor, {D::send, W::unchanged, L::unchanged, 0},
     [](S& s, const E& e) -> int64_t { return emit s.waitCursor(flagOf(e) != 0), 0; }},
    {appEventBusyCursor, {D::send, W::unchanged, L::unchanged, 0},
     [](S& s, const E& e) -> int64_t { return emit s.busyCursor(flagOf(e) != 0), 0; }},
    // Only a beep: posted, so that a find never waits on the user-interface thread for it.
    {appEventBeep, {D::post, W::zero, L::zero, 0}, [](S& s, const E&) -> int64_t { return emit s.beep(), 0; }},
    {appEventProgressCountStep, {D::sendResult, W::zero, L::record, kCancel},
     [](S& s, const E& e) -> int64_t {
       // As with the retry question, the sender's record is used in place and a missing one gives
       // 0 without a signal.
       const auto* r = static_cast<const wmProgressRecord*>(e.record());
       return r ? asked(0, [&](int64_t* a) { emit s.progressCountStep(*r, a); }) : 0;
     }},
    {appEventCouldNotSave, {D::post, W::tokenCopyIfGiven, L::unchanged, 0}, errorNoticeRow},
    {appEventCreatePane, {D::send, W::record, L::unchanged, 0},
     [](S& s, const E& e) -> int64_t {
       // The record is the pane id of the pane to be made (its stored slot).
       if (const auto* paneId = static_cast<const uint32_t*>(e.record())) emit s.createPane(*paneId);
       return 0;
     }},
    {appEventGeneratorChanged, {D::notify, W::zero, L::zero, 0},
     [](S& s, const E&) -> int64_t { return emit s.generatorChanged(), 0; }},
    {appEventInspectorRefresh, {D::send, W::unchanged, L::unchanged, 0},
     [](S& s, const E& e) -> int64_t { return emit s.inspectorRefresh(flagOf(e) ? tokenIfAny(e) : nullptr), 0; }},
    {appEventUpdateSaveFailed, {D::sendResult, W::record, L::unchanged, kCancel}, questionRow<dspMsgCouldNotSave>},
    {appEventUpdateWriteFailed, {D::sendResult, W::record, L::unchanged, kCancel}, questionRow<dspMsgScanAborted>},
    {appEventUpdateAskFailed, {D::sendResult, W::record, L::unchanged, kCancel}, questionRow<dspMsgEjectManually>},
    {appEventScanPartialAsk, {D::sendResult, W::record, L::unchanged, kCancel}, questionRow<dspAskKeepPartial>},
    {appEventInspectorShowField, {D::send, W::unchanged, L::unchanged, 0},
     [](S& s, const E& e) -> int64_t { return emit s.inspectorShowField(givenToken(e), uint16_t(e.value() & 0xFFFF)), 0; }},
    {appEventDisplayFilterChanged, {D::send, W::zero, L::unchanged, 0},
     [](S& s, const E&) -> int64_t { return emit s.displayFilterChanged(), 0; }},
    {appEventFilterSwitchOn, {D::send, W::unchanged, L::unchanged, 0},
     [](S& s, const E&) -> int64_t { return emit s.filterSwitchOn(), 0; }},
    {appEventFilterNotice, {D::send, W::zero, L::unchanged, 0},
     [](S& s, const E& e) -> int64_t { return emit s.filterNotice(uint32_t(e.value())), 0; }},
    {appEventFilterClear, {D::send, W::unchanged, L::unchanged, 0},
     [](S& s, const E&) -> int64_t { return emit s.filterClear(), 0; }},
    {appEventSyncCheckSmartFolders, {D::post, W::zero, L::zero, 0}, syncStepRow<9015>},
    {appEventAddCatalogFile, {D::send, W::unchanged, L::record, 0},
     [](S& s, const E& e) -> int64_t {
       // The path is the sender's own block and the token's id1 is the folder to add to. Without a
       // path there is nothing to add, so the answer is 0 and no receiver runs.
       const strBlock* path = static_cast<const strBlock*>(e.record());
       return path ? asked(0, [&](int64_t* a) { emit s.addCatalogFile(*path, tokenOf(e).id1, a); }) : 0;
     }},
    {appEventUiRequest, {D::sendResult, W::unchanged, L::record, 0},
     [](S& s, const E& e) -> int64_t {
       // The record goes on as an untyped pointer to the sender's object, so sender and receiver
       // must agree on its type. The emitter itself returns 0 whatever the receiver does.
       if (e.record()) emit s.uiRequest(e.record());
       return 0;
     }},
    {appEventAskRetryFolder, {D::sendResult, W::unchanged, L::record, kCancel},
     [](S& s, const E& e) -> int64_t {
       // Unlike questionRow, this returns 0 and not kCancel when no receiver sets an answer. The
       // signal is raised even when the path is null.
       return asked(0, [&](int64_t* a) { emit s.askRetryFolder(textOf(e), a); });
     }},
    {appEventCatAttributes, {D::send, W::unchanged, L::unchanged, 0},
     [](S& s, const E& e) -> int64_t { return emit s.catalogAttributes(tokenOf(e), flagOf(e) != 0), 0; }},
    {appEventAskPreferences, {D::post, W::zero, L::unchanged, 0},
     [](S& s, const E&) -> int64_t { return emit s.askHelperSetUp(), 0; }},
    {appEventSyncRunning, {D::post, W::zero, L::unchanged, 0},
     [](S& s, const E& e) -> int64_t { return emit s.syncRunning(flagOf(e) != 0), 0; }},
};

// Compares each row with the one before it. The test is >=, so a number used twice fails just as
// one out of order does: 5, 5 and 6, 5 are both refused.
constexpr bool inNumberOrder() {
  for (size_t i = 1; i < std::size(kRows); ++i)
    if (kRows[i - 1].number >= kRows[i].number) return false;
  return true;
}
// A new row must go where its number's value belongs, not at the end or beside related events;
// otherwise the build stops here. Without this check the binary search could miss rows that exist.
static_assert(inNumberOrder(), "the app events' table is in number order, each number once");

}  // namespace

// The row returned is part of the constant table, so the pointer stays good for the whole run and
// must not be freed.
const appEventRow* appEventRowOf(uint32_t number) {
  auto it = std::lower_bound(std::begin(kRows), std::end(kRows), number,
                             [](const appEventRow& r, uint32_t n) { return r.number < n; });
  // lower_bound stops at the first row that is not smaller, which for a number in a gap is the
  // next one: with rows 10 and 20 a search for 15 stops at 20. Hence the test for equality.
  return it != std::end(kRows) && it->number == number ? it : nullptr;
}
// The two pointers form a half-open range: the end lies one past the last row and must not be
// read.
const appEventRow* appEventRowsBegin() { return std::begin(kRows); }
const appEventRow* appEventRowsEnd() { return std::end(kRows); }

// The object is never deleted, so code that runs during program exit can still reach it. The
// thread of the first call becomes the object's Qt thread, so that call belongs on the
// user-interface thread.
appSignals& appSignals::hub() {
  static appSignals* s = new appSignals;  // lives as long as the program
  return *s;
}

// Runs the emitter on the calling thread and returns once it is done, so the answer is complete on
// return when the receivers are directly connected. An unknown number, or a row without an
// emitter, is no error and gives 0.
int64_t appSignals::deliver(const appEvent& e) {
  const appEventRow* row = appEventRowOf(e.number());
  return row && row->emitFrom ? row->emitFrom(*this, e) : 0;
}

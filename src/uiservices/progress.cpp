/*
 * Lets a worker thread drive a progress window while knowing nothing but a numeric id. Each setter
 * looks the record up in the registry, changes it under the record's own lock, releases that lock
 * and calls refresh, which applies the state at once on the UI thread or queues it there. Pause
 * and Stop travel the other way, as two events in the record that most setters test before they
 * return. The window maps and the open count have no lock and belong to the UI thread, so other
 * threads reach them through onUi or uiRunOnUiThread. A run starts in dspRunWithProgress and
 * finishes through dspPrgEnd or dspPrgDestroy.
 */
#include "uiservices/progress.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <thread>
#include <vector>

#include "core/log.h"
#include "core/memoryEngine.h"
#include "platform/localeFormat.h"
#include "resources/stringTable.h"
#include "scan/driveEngine.h"
#include "system/uiServices.h"
#include "uiservices/progressDialog.h"
#include "uiservices/appEvents.h"
#include "uiservices/qtStrings.h"

namespace {

// ---- the registry -----------------------------------------------------------------

struct registry {
  // Guards the vector and nextId, not the contents of the records. No function here takes a
  // record's lock while holding this one, and keeping it so rules out a lock-order deadlock
  // between the two.
  std::mutex lock;
  std::vector<dspWndRecPtr> records;  // ascending by id
  uint32_t nextId = dspFirstWndRecId;
};
registry& reg() {
  static registry r;
  return r;
}

// ---- UI-thread state -----------------------------------------------------------------

std::map<uint32_t, QPointer<progressDialog>> g_windows;  // by record id
// An id is in this map just while its window is part of g_openWindows, so a window that is first
// stopped and later closed is subtracted once.
std::map<uint32_t, bool> g_counted;                 // windows counted as open
uint32_t g_openWindows = 0;

// The launched workers, for the shutdown.
std::mutex g_launchLock;
// These references keep a record alive after its removal from the registry; ended ones are dropped
// at the next launch.
std::vector<dspWndRecPtr> g_launched;

void realSleep(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
// Atomic because workers load it in the pause wait while another thread may replace it.
std::atomic<void (*)(uint32_t)> g_sleep{realSleep};

constexpr uint32_t kPauseStepMs = 500;
// With a total of 2^31 the divisor is 2147483648 / 16000000 = 134 after truncation. The full
// position then gives 16025997, which is why barValueOf caps its result at the maximum.
constexpr uint64_t kBarMaximumMid = 16000000;
constexpr uint64_t kBarMaximumHigh = 0xFF000000ull;

// Runs fn on the UI thread without waiting (at once when already there).
void onUi(std::function<void()> fn) {
  // On the UI thread fn has finished when onUi returns; elsewhere it runs later, so it must own or
  // look up what it uses. Without an application object a call from another thread is dropped.
  if (onUiThread()) {
    fn();
    return;
  }
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

// Must be called without the record's lock. The QPointer test covers a dialog that Qt has already
// deleted, for instance together with its parent, while its map entry remains.
void applyNow(const dspWndRecPtr& r) {
  auto it = g_windows.find(r->id);
  if (it != g_windows.end() && it->second) it->second->refresh(*r);
}

// Shows the record's state: at once on the UI thread; from a worker one
// refresh is queued, and further changes meanwhile ride along with it.
void refresh(const dspWndRecPtr& r) {
  if (onUiThread()) {
    applyNow(r);
    return;
  }
  {
    // The caller must have released this lock, since std::mutex is not recursive. If a worker sets
    // a text and then a position before the UI thread gets round to it, the second call returns
    // here and the one queued refresh shows both.
    std::lock_guard lock(r->lock);
    if (r->refreshQueued || r->closing) return;
    r->refreshQueued = true;
  }
  // A weak reference, so that a queued refresh does not prolong the record's life.
  std::weak_ptr<dspWndRec> weak = r;
  onUi([weak] {
    if (dspWndRecPtr rec = weak.lock()) {
      {
        // The flag is cleared before the values are applied. Cleared afterwards, a change made
        // during the refresh would find it still set, queue nothing and stay unseen.
        std::lock_guard lock(rec->lock);
        rec->refreshQueued = false;
      }
      applyNow(rec);
    }
  });
}

// A null handle counts as not set, so a window made without Stop or Pause reports neither cancel
// nor pause.
bool isSet(uHandle h) { return h && pf::eventIsSet(h); }

// The pause wait (on a worker only: the UI thread never sleeps here), then
// the cancel check.
statusCode pauseThenCancel(const dspWndRec& r) {
  if (!onUiThread()) {
    // The event is read anew under the lock in each round and the lock is released before the
    // sleep, so the UI thread can resume or close the event meanwhile. A closed event leaves a
    // null handle, which also ends the wait. A resume may be noticed up to one step late.
    while (true) {
      bool paused;
      {
        std::lock_guard lock(r.lock);
        paused = isSet(r.pauseEvent);
      }
      if (!paused) break;
      g_sleep.load()(kPauseStepMs);
    }
  }
  std::lock_guard lock(r.lock);
  return isSet(r.cancelEvent) ? stCancelled : stOk;
}

statusCode cancelCheck(const dspWndRec& r) {
  std::lock_guard lock(r.lock);
  return isSet(r.cancelEvent) ? stCancelled : stOk;
}

// The bar value of a position (the record locked, a range set).
uint64_t barValueOf(const dspWndRec& r, uint64_t position) {
  // A position beyond the total is shown one unit short of the end: with total 100 and divisor 1,
  // 150 gives 99, while 100 itself gives 100. A total of 0 gives 0, and the lower limit of 1 on
  // the divisor prevents a division by zero.
  if (r.total < position) position = r.total ? r.total - 1 : 0;
  return std::min(position / std::max<uint64_t>(r.divisor, 1), r.barMaximum);
}

// Maps the five consecutive field values to 0 to 4, for example dspFieldCount to 2. Any other
// value falls back to 0, the current item, so the result is always a valid index into texts.
int fieldIndex(uint32_t field) { return field >= dspFieldItem && field <= dspFieldStatus ? int(field - dspFieldItem) : 0; }

// The place in this array is the control's bit number in the record's disabled mask, so reordering
// the entries changes the meaning of the bits. dspCtlPause is slot 1, mask 2; dspCtlBar is slot 7,
// mask 128.
int controlSlot(uint32_t control) {
  constexpr uint32_t controls[] = {dspCtlStop,       dspCtlPause,  dspCtlLabel, dspCtlItem, dspCtlCount,
                                   dspCtlCountLabel, dspCtlStatus, dspCtlBar,   dspCtlIcon, dspCtlPreview};
  for (int i = 0; i < int(std::size(controls)); ++i)
    if (controls[i] == control) return i;
  return -1;
}

// May be called repeatedly for one id: only the call that really erases the entry lowers the
// count. dspPrgStop and dspPrgCloseWindow both rely on this.
void uncount(uint32_t id) {
  if (g_counted.erase(id) && g_openWindows > 0) --g_openWindows;
}

// The place a new progress window takes before its cascade: centred over the
// main window, else on the primary screen.
QPoint ownPlace(const QSize& size) {
  QRect area;
  if (QWidget* owner = mainWnd()) area = owner->frameGeometry();
  else if (QScreen* s = QGuiApplication::primaryScreen()) area = s->availableGeometry();
  return area.center() - QPoint(size.width() / 2, size.height() / 2);
}

void closeEvents(dspWndRec& r) {
  uHandle pause, cancel;
  {
    // Swapping in zeros under the lock means that no second caller can close the same handle, and
    // that later tests in this code see no event. The closing itself then needs no lock.
    std::lock_guard lock(r.lock);
    pause = std::exchange(r.pauseEvent, 0);
    cancel = std::exchange(r.cancelEvent, 0);
  }
  if (pause) pf::eventClose(pause);
  if (cancel) pf::eventClose(cancel);
}

}  // namespace

// ---- the registry ----------------------------------------------------------------------

void dspWndRecInit() {
  std::lock_guard lock(reg().lock);
  reg().records.reserve(20);
}

statusCode dspWndRecStore(const dspWndRecPtr& r) {
  if (!r) return stFail;
  registry& g = reg();
  std::lock_guard lock(g.lock);
  // Ids only grow, so appending keeps the vector sorted, which the binary searches here depend on.
  // The first record stored gets 273654, the next 273655.
  if (r->id == 0) {
    r->id = g.nextId++;
    g.records.push_back(r);
    return stOk;
  }
  auto it = std::lower_bound(g.records.begin(), g.records.end(), r->id,
                             [](const dspWndRecPtr& a, uint32_t id) { return a->id < id; });
  if (it == g.records.end() || (*it)->id != r->id) return stNotFound;
  *it = r;
  return stOk;
}

statusCode dspWndRecRemove(uint32_t id) {
  registry& g = reg();
  std::lock_guard lock(g.lock);
  if (g.records.empty() || id == 0xFFFFFFFFu) return stFail;
  auto it = std::lower_bound(g.records.begin(), g.records.end(), id,
                             [](const dspWndRecPtr& a, uint32_t k) { return a->id < k; });
  if (it == g.records.end() || (*it)->id != id) return stNotFound;
  g.records.erase(it);
  return stOk;
}

dspWndRecPtr dspWndRecFind(uint32_t id) {
  registry& g = reg();
  std::lock_guard lock(g.lock);
  auto it = std::lower_bound(g.records.begin(), g.records.end(), id,
                             [](const dspWndRecPtr& a, uint32_t k) { return a->id < k; });
  return it != g.records.end() && (*it)->id == id ? *it : nullptr;
}

size_t dspWndRecCount() {
  std::lock_guard lock(reg().lock);
  return reg().records.size();
}

// ---- progress windows ----------------------------------------------------------------------

uint32_t dspPrgCreate(const dspWndRecPtr& r, bool withStop, bool withPause, bool wideStatus) {
  if (!r) return 0;
  // The lambda captures by reference and the id is read after the call, so this depends on
  // uiRunOnUiThread returning only once the lambda has run.
  uiRunOnUiThread([&] {
    bool hasWindow;
    {
      std::lock_guard lock(r->lock);
      // A layout state other than 0 means that a window was already made for this record; then the
      // record is only stored again.
      hasWindow = r->layoutState != 0;
    }
    if (hasWindow) {
      dspWndRecStore(r);
      return;
    }
    dspWndRecStore(r);  // the id first: the window carries it
    auto* w = new progressDialog(r->id, withPause, wideStatus, mainWnd());
    {
      std::lock_guard lock(r->lock);
      r->currentWidth = r->minWidth = w->width();
      r->maxWidth = 800;
      // Equal minimum and maximum heights fix the height; only the width may vary, up to 800.
      r->currentHeight = r->minHeight = r->maxHeight = w->height();
      r->layoutState = dspLayoutProgress;
      r->wideStatus = wideStatus;
      r->pauseShown = withPause;
      if (withPause) r->pauseEvent = pf::eventCreate(false);
      if (withStop) r->cancelEvent = pf::eventCreate(false);
    }
    // The count is raised after the move, so the first window sits exactly in the centre; with two
    // already open the next is shifted by 20 to the right and 40 down. The record's lock is free
    // by now because dspPrgWindowResized takes it when the window changes size.
    w->move(ownPlace(w->size()) + QPoint(10 * int(g_openWindows), 20 * int(g_openWindows)));
    ++g_openWindows;
    g_counted[r->id] = true;
    g_windows[r->id] = w;
    w->show();
  });
  return r->id;
}

statusCode dspRunWithProgress(const dspWndRecPtr& r, std::function<void(uint32_t)> worker, uint32_t titleId,
                              uint32_t labelId, uint32_t countLabelId) {
  const uint32_t id = dspPrgCreate(r, true, false, false);
  // The id is 0 only for a null record, since registry ids start far above that.
  if (!id) return stFail;
  dspPrgSetTitle(id, qtResource(titleId).left(255));
  strBlock label = strFromQt(qtResource(labelId) + qtResource(strIdColon));
  strBlock countLabel = strFromQt(qtResource(countLabelId));
  // The temporary marks hand both blocks to dspPrgSetFolder, which frees them after taking their
  // text.
  strSetTempMark(&label);
  strSetTempMark(&countLabel);
  dspPrgSetFolder(id, label, countLabel);
  r->callbackArgument = id;
  // The thread's handle and id are in the record before its body runs.
  auto latch = std::make_shared<std::promise<void>>();
  std::shared_future<void> started = latch->get_future().share();
  // The lambda holds its own reference, so the record outlives the worker even if dspPrgDestroy
  // removes it during the run. workerEnded is set last, after the worker has returned, and
  // dspPrgStopWorkers polls it.
  std::thread t([r, id, worker = std::move(worker), started] {
    started.wait();
    worker(id);
    r->workerEnded = true;
  });
  // Handle and id must be read before detach, after which the thread object no longer refers to
  // the thread.
  r->workerHandle = uint64_t(t.native_handle());
  r->workerId = uint64_t(std::hash<std::thread::id>{}(t.get_id()));
  {
    // The record joins the list before the latch opens, so a worker whose body is running can
    // already be found by the shutdown.
    std::lock_guard lock(g_launchLock);
    std::erase_if(g_launched, [](const dspWndRecPtr& w) { return w->workerEnded.load(); });
    g_launched.push_back(r);
  }
  t.detach();  // a worker is never joined: it ends on its own
  latch->set_value();
  return stOk;
}

uHandle dspPrgCancelEvent(uint32_t id) {
  dspWndRecPtr r = dspWndRecFind(id);
  if (!r) return 0;
  // The caller gets the record's own handle, not a duplicate. It must not be used once
  // dspEventClose, dspPrgEnd or dspPrgDestroy has closed it.
  std::lock_guard lock(r->lock);
  return r->cancelEvent;
}

int64_t dspPrgEvent(uint32_t id, uint32_t operation) {
  dspWndRecPtr r = dspWndRecFind(id);
  if (!r) return stNotFound;
  uHandle closing = 0;
  int64_t answer = 0;
  {
    std::lock_guard lock(r->lock);
    if (!r->cancelEvent) return 0;
    switch (operation) {
      case dspEventTest: answer = pf::eventIsSet(r->cancelEvent); break;
      case dspEventSignal: answer = pf::eventSet(r->cancelEvent); break;
      case dspEventReset: pf::eventReset(r->cancelEvent); break;
      // Only taken out here and closed after the lock is released; the answer stays 0, and later
      // operations find no event and also answer 0.
      case dspEventClose: closing = std::exchange(r->cancelEvent, 0); break;
      default: break;
    }
  }
  if (closing) pf::eventClose(closing);
  return answer;
}

bool dspPrgShowPause(uint32_t id, uint32_t mode, bool down, uint8_t drive) {
  dspWndRecPtr r = dspWndRecFind(id);
  if (!r) return false;
  {
    std::lock_guard lock(r->lock);
    // Stored before the mode is examined, so a non-zero drive is kept even when the mode is
    // refused; 0 leaves the earlier drive in place.
    if (drive) r->drive = drive;
    if (mode == dspPauseEject) {
      r->ejectMode = true;
      r->pauseShown = true;
      r->pauseDown = down;
    } else if (mode == dspPauseNormal) {
      r->ejectMode = false;
      // Without a pause event there is nothing a worker could wait on, so leaving eject mode hides
      // the button again. The down state set here does not touch the event; dspPrgPauseClicked
      // does that.
      if (!r->pauseEvent) r->pauseShown = false;
      else r->pauseDown = down;
    } else {
      return false;
    }
  }
  refresh(r);
  return true;
}

statusCode dspPrgSetTitle(uint32_t id, const QString& title) {
  dspWndRecPtr r = dspWndRecFind(id);
  if (!r) return stNotFound;
  {
    std::lock_guard lock(r->lock);
    r->title = title;
  }
  refresh(r);
  // Only the cancel is checked: setting a title or a count does not hold a paused worker.
  return cancelCheck(*r);
}

statusCode dspPrgSetCount(uint32_t id, uint64_t count) {
  dspWndRecPtr r = dspWndRecFind(id);
  if (!r) return stNotFound;
  std::u16string grouped;
  // Falls back to plain digits when the locale formatting fails. The largest 64-bit count has 20
  // digits and 6 separators, 26 characters with single-character separators, so the cut at 30 does
  // not touch it.
  if (!pf::formatGrouped(count, &grouped)) grouped = std::u16string(qtView(QString::number(count)));
  {
    std::lock_guard lock(r->lock);
    r->texts[fieldIndex(dspFieldCount)] = qtText(grouped).left(30);
  }
  refresh(r);
  return cancelCheck(*r);
}

statusCode dspPrgSetRange(uint32_t id, uint64_t total) {
  dspWndRecPtr r = dspWndRecFind(id);
  if (!r) return stNotFound;
  {
    std::lock_guard lock(r->lock);
    r->total = total;
    // Small totals map one to one onto the bar. Larger ones are divided so that bar values stay
    // within the fixed maximum; at 2^47 the divisor is 140737488355328 / 4278190080 = 32896. The
    // thresholds keep both quotients well above zero.
    if (total < (1ull << 31)) {
      r->divisor = 1;
      r->barMaximum = total;
      r->step = 1;
    } else if (total < (1ull << 47)) {
      r->divisor = total / kBarMaximumMid;
      r->barMaximum = kBarMaximumMid;
      r->step = 100;
    } else {
      r->divisor = total / kBarMaximumHigh;
      r->barMaximum = kBarMaximumHigh;
      r->step = 100;
    }
    // Only the first range picks up a position that arrived before it; a later range starts the
    // bar at 0 again.
    const bool kept = !r->hasRange;
    r->hasRange = true;
    r->barValue = kept ? barValueOf(*r, r->keptPosition) : 0;
  }
  refresh(r);
  return stOk;
}

statusCode dspPrgSetPos(uint32_t id, uint64_t position) {
  dspWndRecPtr r = dspWndRecFind(id);
  if (!r) return stNotFound;
  {
    std::lock_guard lock(r->lock);
    if (r->hasRange) r->barValue = barValueOf(*r, position);
    else r->keptPosition = position;  // the bar stays busy until a range comes
  }
  refresh(r);
  return pauseThenCancel(*r);
}

statusCode dspPrgStep(uint32_t id) {
  dspWndRecPtr r = dspWndRecFind(id);
  if (!r) return stNotFound;
  {
    std::lock_guard lock(r->lock);
    // A step that would pass the maximum is left out, not shortened: at 15999950 of 16000000 a
    // step of 100 changes nothing. Without a range steps are ignored.
    if (r->hasRange && r->barValue + r->step <= r->barMaximum) r->barValue += r->step;
  }
  refresh(r);
  return pauseThenCancel(*r);
}

statusCode dspPrgSetText(uint32_t id, strBlock text, uint32_t field, bool freeIt) {
  dspWndRecPtr r = dspWndRecFind(id);
  if (!r) {
    // The text is released on this path too, so a caller that hands over a block need not check
    // whether the window still exists.
    strFreeIfTemp(&text, freeIt);
    return stNotFound;
  }
  {
    std::lock_guard lock(r->lock);
    r->texts[fieldIndex(field)] = qtText(text);
  }
  strFreeIfTemp(&text, freeIt);
  refresh(r);
  return pauseThenCancel(*r);
}

statusCode dspPrgSetTextId(uint32_t id, uint32_t stringId, uint32_t field) {
  QString text;
  if (stringId != 0xFFFFFFFFu) {
    text = qtResource(stringId);
    if (field == dspFieldLabel) text += qtResource(strIdColon);
  }
  // The block is created here, so freeIt is true and dspPrgSetText releases it whether or not the
  // id is known.
  return dspPrgSetText(id, strFromQt(text), field, true);
}

statusCode dspPrgSetFolder(uint32_t id, strBlock label, strBlock countLabel) {
  dspWndRecPtr r = dspWndRecFind(id);
  if (r) {
    std::lock_guard lock(r->lock);
    r->texts[fieldIndex(dspFieldLabel)] = qtText(label);
    r->texts[fieldIndex(dspFieldCountLabel)] = qtText(countLabel);
    r->texts[fieldIndex(dspFieldItem)].clear();
  }
  // Both blocks are freed before the unknown id is answered, and after their texts have been
  // taken.
  strFreeIfTemp(&label);
  strFreeIfTemp(&countLabel);
  if (!r) return stNotFound;
  refresh(r);
  return pauseThenCancel(*r);
}

void dspPrgEnableCtl(uint32_t id, uint32_t control, bool enable) {
  dspWndRecPtr r = dspWndRecFind(id);
  const int slot = controlSlot(control);
  // The slot must be checked before the shifts below, because shifting by -1 is undefined.
  if (!r || slot < 0) return;
  {
    std::lock_guard lock(r->lock);
    if (enable) r->disabled &= ~(1u << slot);
    else r->disabled |= 1u << slot;
  }
  refresh(r);
}

void dspPrgSetBusy(uint32_t id, bool busy) {
  dspWndRecPtr r = dspWndRecFind(id);
  if (!r) return;
  {
    std::lock_guard lock(r->lock);
    r->busy = busy;
  }
  refresh(r);
}

bool dspPrgHasWideStatus(uint32_t id) {
  dspWndRecPtr r = dspWndRecFind(id);
  if (!r) return false;
  std::lock_guard lock(r->lock);
  // Uses the width last reported through dspPrgWindowResized, so the answer can change as the user
  // resizes the window.
  return r->wideStatus && r->currentWidth > progressDialog::wideStatusMinimum;
}

statusCode dspPrgAddPreviewArea(uint32_t id, uint32_t value) {
  dspWndRecPtr r = dspWndRecFind(id);
  if (!r) return stNotFound;
  {
    std::lock_guard lock(r->lock);
    // The limits grow only from the plain progress layout. Once dspLayoutPreview is stored, a
    // second call leaves the sizes alone. Minimum and maximum height rise by the same 50, so the
    // height stays fixed.
    if (r->layoutState == dspLayoutProgress) {
      r->minWidth += 150;
      r->maxWidth = 800;
      r->minHeight += 50;
      r->maxHeight += 50;
    }
    r->layoutState = value;
  }
  refresh(r);
  return stOk;
}

statusCode dspPrgSetPreview(uint32_t id, const QImage& picture) {
  dspWndRecPtr r = dspWndRecFind(id);
  if (!r) return stNotFound;
  {
    std::lock_guard lock(r->lock);
    // Pictures are not queued: of two set before the pending refresh runs, only the second is
    // shown.
    r->preview = picture;
    r->previewChanged = true;
  }
  refresh(r);
  return stOk;
}

void dspPrgStop(uint32_t id) {
  dspWndRecPtr r = dspWndRecFind(id);
  if (!r) return;
  // The window leaves the count as soon as Stop is pressed, although it may stay visible until the
  // worker ends.
  uncount(id);
  bool cancelling = false;
  {
    std::lock_guard lock(r->lock);
    r->stopping = true;
    if (r->pauseEvent) pf::eventReset(r->pauseEvent);  // a paused worker runs on to its cancel
    r->pauseDown = false;
    if (r->cancelEvent) {
      pf::eventSet(r->cancelEvent);
      r->busy = true;
      cancelling = true;
    }
  }
  // With a cancel event the window stays open and busy until the worker calls dspPrgEnd. That call
  // takes the event away and posts dspPrgStop again, which then passes this test and closes the
  // window.
  if (cancelling) {
    // The worker sees the cancel at its next setter and ends the run.
    refresh(r);
    return;
  }
  // The atomic exchange lets only one caller obtain the pointer, so the cleanup cannot run twice
  // when Stop and dspPrgEnd coincide.
  if (auto cleanup = r->cleanup.exchange(nullptr)) cleanup(r->callbackArgument);
  uHandle pause;
  {
    std::lock_guard lock(r->lock);
    pause = std::exchange(r->pauseEvent, 0);
  }
  if (pause) pf::eventClose(pause);
  dspPrgCloseWindow(id);
}

void dspPrgCancel(uint32_t id) {
  dspWndRecPtr r = dspWndRecFind(id);
  if (!r) return;
  {
    std::lock_guard lock(r->lock);
    if (r->cancelEvent) pf::eventSet(r->cancelEvent);
    if (r->pauseEvent) pf::eventReset(r->pauseEvent);
    r->pauseDown = false;
  }
  refresh(r);
}

statusCode dspPrgEnd(uint32_t id) {
  dspWndRecPtr r = dspWndRecFind(id);
  if (!r) return stNotFound;
  uHandle cancel;
  {
    std::lock_guard lock(r->lock);
    // The event must be gone before dspPrgStop is posted below; otherwise that call would take its
    // cancelling branch and leave the window open.
    cancel = std::exchange(r->cancelEvent, 0);
  }
  // The user's Stop and this end may meet: whoever takes the callback runs it.
  auto cleanup = r->cleanup.exchange(nullptr);
  if (cancel) {
    // Here the cleanup runs on the calling thread, usually the worker's, before the window is
    // closed.
    if (cleanup) cleanup(r->callbackArgument);
    pf::eventClose(cancel);
  }
  onUi([id] { dspPrgStop(id); });
  return stOk;
}

statusCode dspPrgDestroy(uint32_t id) {
  dspWndRecPtr r = dspWndRecFind(id);
  if (!r) return stNotFound;
  // Must come first, as it needs the record in the registry. From a worker, the dspPrgStop it
  // queues may run after the removal and find no record, so the events and the window are dealt
  // with separately below.
  dspPrgEnd(id);
  {
    std::lock_guard lock(r->lock);
    // Threads that still hold a reference may go on calling refresh; this keeps them from queuing
    // more.
    r->closing = true;
  }
  closeEvents(*r);
  dspWndRecRemove(id);
  // Works by id through g_windows alone, so it succeeds without the record. On the UI thread
  // dspPrgEnd has normally closed the window already and this finds nothing.
  onUi([id] { dspPrgCloseWindow(id); });
  return stOk;
}

bool dspPrgCloseWindow(uint32_t id) {
  auto it = g_windows.find(id);
  if (it == g_windows.end()) return false;
  QPointer<progressDialog> w = it->second;
  g_windows.erase(it);
  // Done before the null test, so the count is corrected even if Qt has already deleted the
  // dialog.
  uncount(id);
  if (!w) return false;
  w->hide();
  // Deletion is left to the event loop because this can be reached from the dialog's own Stop
  // button, whose handler is still running.
  w->deleteLater();
  return true;
}

progressDialog* dspPrgWindow(uint32_t id) {
  auto it = g_windows.find(id);
  return it == g_windows.end() ? nullptr : it->second.data();
}

void dspPrgPauseClicked(uint32_t id, bool down) {
  dspWndRecPtr r = dspWndRecFind(id);
  if (!r) return;
  bool eject = false;
  uint8_t drive = 0;
  {
    std::lock_guard lock(r->lock);
    // In eject mode the button moves the tray and leaves the pause event alone, so the worker is
    // not paused.
    if (r->ejectMode) {
      eject = true;
      drive = r->drive;
      r->pauseDown = down;
    } else if (r->pauseEvent) {
      r->pauseDown = down;
      if (down) pf::eventSet(r->pauseEvent);
      else pf::eventReset(r->pauseEvent);
    }
  }
  if (eject) {
    // The drive is operated outside the lock, so a worker's setters are not blocked while the tray
    // moves.
    const statusCode st = down ? drveEject(drive) : drveLoadMedia(drive);
    if (st != stOk) logMsg(logNormal, "dspPrgPauseClicked: the tray did not move", st, drive, LOGSRC, __LINE__);
  }
  refresh(r);
}

void dspPrgWindowResized(uint32_t id, int width, int height) {
  dspWndRecPtr r = dspWndRecFind(id);
  if (!r) return;
  std::lock_guard lock(r->lock);
  // No refresh is requested, since the window already has this size.
  r->currentWidth = width;
  r->currentHeight = height;
}

bool dspPrgStopWorkers(uint32_t timeoutMs) {
  std::vector<dspWndRecPtr> workers;
  {
    std::lock_guard lock(g_launchLock);
    // Working on a copy frees the launch lock for the whole wait.
    workers = g_launched;
  }
  for (const dspWndRecPtr& r : workers) {
    std::lock_guard lock(r->lock);
    if (r->cancelEvent) pf::eventSet(r->cancelEvent);
    // A paused worker reaches its cancel check only after the pause ends. It may still be asleep
    // for up to 500 ms, so a shorter timeout can run out first.
    if (r->pauseEvent) pf::eventReset(r->pauseEvent);
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // The ends are tested before the time, so a timeout of 0 still gives one true check and an empty
  // list answers true at once. On false the workers go on running.
  while (true) {
    const bool all = std::all_of(workers.begin(), workers.end(),
                                 [](const dspWndRecPtr& r) { return r->workerEnded.load(); });
    if (all) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void dspPrgSetPauseSleep(void (*sleep)(uint32_t ms)) { g_sleep.store(sleep ? sleep : realSleep); }

// A plain read without lock or atomic, so it belongs on the UI thread. Windows already stopped but
// still visible are not included.
uint32_t dspPrgOpenWindows() { return g_openWindows; }

/*
 * Drives real progress windows and worker threads through the dspPrg calls and checks the outcome
 * in both the record and the widgets. The test body runs on the UI thread, so it waits for workers
 * by pumping events, which keeps the windows served meanwhile. The fixture swaps the pause wait's
 * sleep for a short recorded one, which lets a test see which thread is being held, and destroys
 * the windows listed in made_ afterwards. Buttons are clicked as a user would, so the dialog's
 * connections are covered too.
 */
#include "uiservices/progress.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "qtAnswers.h"
#include "system/uiServices.h"
#include "uiservices/progressDialog.h"
#include "uiservices/appEvents.h"
#include "uiservices/appSendState.h"
#include "uiservices/qtStrings.h"

namespace {

// The pause wait's sleeps, by thread, each a short real sleep.
std::mutex g_sleepLock;
// One entry for each sleep, not for each thread; guarded by g_sleepLock.
std::vector<std::thread::id> g_sleeps;
// The requested length is ignored. The lock is released before sleeping, so a waiting worker does
// not hold up other sleepers or a test that is counting.
void recordingSleep(uint32_t) {
  {
    std::lock_guard lock(g_sleepLock);
    g_sleeps.push_back(std::this_thread::get_id());
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
}
size_t sleepsOn(std::thread::id t) {
  std::lock_guard lock(g_sleepLock);
  return size_t(std::count(g_sleeps.begin(), g_sleeps.end(), t));
}

class Progress : public ::testing::Test {
 protected:
  void SetUp() override {
    appEventsInstall();
    appSendRestart();
    // The registry test expects ids to begin at dspFirstWndRecId, so the registry is set up anew
    // for each test, whatever ran before.
    dspWndRecInit();
    dspPrgSetPauseSleep(recordingSleep);
    std::lock_guard lock(g_sleepLock);
    g_sleeps.clear();
  }
  void TearDown() override {
    // Windows go first, then events are pumped for 20 ms so that queued work is done, and the
    // recorded sleep is taken out last, as a worker may still be in it.
    for (uint32_t id : made_) dspPrgDestroy(id);
    testui::pumpUntil([] { return false; }, 20);
    dspPrgSetPauseSleep(nullptr);
  }
  uint32_t window(bool stop = true, bool pause = true, bool wide = false) {
    auto r = std::make_shared<dspWndRec>();
    const uint32_t id = dspPrgCreate(r, stop, pause, wide);
    // Listed for TearDown; a test that destroys its window itself may take the id out again.
    made_.push_back(id);
    return id;
  }
  template <class W>
  static W* control(uint32_t id, uint32_t ctl) {
    // Null when the window is gone, and also when the child of that number is not a W.
    progressDialog* w = dspPrgWindow(id);
    return w ? w->findChild<W*>(QString::number(ctl)) : nullptr;
  }
  // The pointer is dropped on return, so the reference holds only while the registry, or someone
  // else, keeps the record. The id must be a known one.
  static dspWndRec& rec(uint32_t id) { return *dspWndRecFind(id); }
  std::vector<uint32_t> made_;
};

TEST_F(Progress, TheRegistryCountsIdsFromItsFirstAndKeepsRemovedRecordsAlive) {
  auto a = std::make_shared<dspWndRec>();
  // A record that brings no id of its own is given the next one.
  EXPECT_EQ(dspWndRecStore(a), stOk);
  EXPECT_EQ(a->id, dspFirstWndRecId);
  auto b = std::make_shared<dspWndRec>();
  dspWndRecStore(b);
  EXPECT_EQ(b->id, dspFirstWndRecId + 1);
  // Overwriting by id, and an id that is not there.
  auto b2 = std::make_shared<dspWndRec>();
  // A record that brings a known id takes that place and uses up no new number.
  b2->id = b->id;
  EXPECT_EQ(dspWndRecStore(b2), stOk);
  EXPECT_EQ(dspWndRecFind(b->id), b2);
  auto stray = std::make_shared<dspWndRec>();
  stray->id = 5;
  EXPECT_EQ(dspWndRecStore(stray), stNotFound);
  // A reference handed out stays valid after the removal; ids are never given again.
  dspWndRecPtr held = dspWndRecFind(a->id);
  // The registry still holds b2 here, so removing the same id again gives stNotFound; on an empty
  // registry the answer is stFail, as seen further down.
  EXPECT_EQ(dspWndRecRemove(a->id), stOk);
  EXPECT_EQ(dspWndRecRemove(a->id), stNotFound);
  EXPECT_EQ(dspWndRecRemove(0xFFFFFFFFu), stFail);
  EXPECT_EQ(held->id, dspFirstWndRecId);
  auto c = std::make_shared<dspWndRec>();
  dspWndRecStore(c);
  // The third number given out: b2 reused an id, the stray was refused, and the removal of a did
  // not free its number.
  EXPECT_EQ(c->id, dspFirstWndRecId + 2);
  dspWndRecRemove(b->id);
  dspWndRecRemove(c->id);
  EXPECT_EQ(dspWndRecRemove(c->id), stFail);  // the registry is empty
  // Unknown ids.
  EXPECT_EQ(dspPrgSetCount(4711, 1), stNotFound);
  EXPECT_EQ(dspPrgEvent(4711, dspEventTest), stNotFound);
  EXPECT_EQ(dspPrgCancelEvent(4711), 0u);
  EXPECT_EQ(dspPrgEnd(4711), stNotFound);
}

TEST_F(Progress, RangesPositionsAndSteps) {
  const uint32_t id = window();
  auto* bar = control<QProgressBar>(id, dspCtlBar);
  ASSERT_NE(bar, nullptr);
  // Before any range the bar is busy and the position is kept.
  EXPECT_EQ(dspPrgSetPos(id, 40), stOk);
  EXPECT_EQ(bar->minimum(), 0);
  EXPECT_EQ(bar->maximum(), 0);
  dspPrgSetRange(id, 100);
  EXPECT_EQ(rec(id).barValue, 40u);
  // 40 of 100 on the bar's scale of 1000000.
  EXPECT_EQ(bar->value(), 400000);

  // What the record should hold for a given total. Up to 2^31 - 1 positions are used as they are;
  // larger totals are divided so that the bar's value stays within the maximum.
  struct row {
    uint64_t total;
    uint64_t divisor, maximum;
    uint16_t step;
  };
  const row rows[] = {
      {(1ull << 31) - 1, 1, (1ull << 31) - 1, 1},
      {1ull << 31, 134, 16000000, 100},
      {1ull << 47, 32896, 4278190080ull, 100},
      {~0ull, ~0ull / 4278190080ull, 4278190080ull, 100},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.total);
    dspPrgSetRange(id, r.total);
    EXPECT_EQ(rec(id).total, r.total);
    EXPECT_EQ(rec(id).divisor, r.divisor);
    EXPECT_EQ(rec(id).barMaximum, r.maximum);
    EXPECT_EQ(rec(id).step, r.step);
    // Covers the start, the middle, both sides of the end and far beyond it. In the last row total
    // + 5 wraps round to 4 and is just a small position, and ~0 is the total itself, so the check
    // for positions past the end is not reached there.
    for (uint64_t p : std::initializer_list<uint64_t>{0, r.total / 3, r.total - 1, r.total, r.total + 5, ~0ull}) {
      dspPrgSetPos(id, p);
      EXPECT_LE(rec(id).barValue, r.maximum);
      EXPECT_GE(bar->value(), 0);
      EXPECT_LE(bar->value(), dspBarScale);
      if (p > r.total) {
        // A position past the end counts as the last one, total - 1, before it is divided and
        // capped.
        EXPECT_EQ(rec(id).barValue, std::min((r.total - 1) / r.divisor, r.maximum));
      }
    }
    // Steps stop at the maximum.
    dspPrgSetPos(id, r.total);
    const uint64_t top = rec(id).barValue;
    for (int i = 0; i < 3; ++i) dspPrgStep(id);
    EXPECT_LE(rec(id).barValue, r.maximum);
    EXPECT_GE(rec(id).barValue, top);
    EXPECT_LE(bar->value(), dspBarScale);
  }
  // With a total of 10 the position 9 leaves room for one step: the first reaches 10 and fills the
  // bar, the second changes nothing.
  dspPrgSetRange(id, 10);
  dspPrgSetPos(id, 9);
  dspPrgStep(id);
  EXPECT_EQ(rec(id).barValue, 10u);
  dspPrgStep(id);
  EXPECT_EQ(rec(id).barValue, 10u);
  EXPECT_EQ(bar->value(), dspBarScale);
}

TEST_F(Progress, TextsCountsPlacesAndThePreviewArea) {
  // The expected commas come from the locale, so it is fixed while the count is set. The text is
  // already made by the time the variable is removed.
  setenv("LC_ALL", "en_US.UTF-8", 1);
  const uint32_t first = window();
  dspPrgSetCount(first, 1234567);
  unsetenv("LC_ALL");
  EXPECT_EQ(control<QLabel>(first, dspCtlCount)->text(), "1,234,567");
  EXPECT_EQ(control<QLabel>(first, dspCtlCount)->alignment() & Qt::AlignRight, Qt::AlignRight);
  dspPrgSetTextId(first, 8641, dspFieldLabel);
  EXPECT_EQ(control<QLabel>(first, dspCtlLabel)->text(), "Export :");
  dspPrgSetText(first, strFromView(u"/media/card/DCIM", true), dspFieldItem, false);
  EXPECT_EQ(control<QLabel>(first, dspCtlItem)->text(), "/media/card/DCIM");
  // A field number that names no field falls back to the item's text.
  dspPrgSetText(first, strFromView(u"other field", true), 4711, false);
  EXPECT_EQ(control<QLabel>(first, dspCtlItem)->text(), "other field");
  // Setting the folder's label and count label also empties the item, which still held the
  // previous text.
  dspPrgSetFolder(first, strFromView(u"Folder :", true), strFromView(u"items", true));
  EXPECT_EQ(control<QLabel>(first, dspCtlItem)->text(), "");
  EXPECT_EQ(control<QLabel>(first, dspCtlCountLabel)->text(), "items");
  dspPrgSetTitle(first, QStringLiteral("Exporting data"));
  EXPECT_EQ(dspPrgWindow(first)->windowTitle(), "Exporting data");
  dspPrgEnableCtl(first, dspCtlStop, false);
  EXPECT_FALSE(control<QPushButton>(first, dspCtlStop)->isEnabled());
  dspPrgEnableCtl(first, dspCtlStop, true);
  EXPECT_TRUE(control<QPushButton>(first, dspCtlStop)->isEnabled());
  EXPECT_TRUE(control<QPushButton>(first, dspCtlStop)->isDefault());

  // Each new window opens 10 right and 20 down per open one.
  const QPoint own = dspPrgWindow(first)->pos();
  window();
  const uint32_t third = window();
  // Two windows were opened after the first: 2 x 10 to the right and 2 x 20 down.
  EXPECT_EQ(dspPrgWindow(third)->pos() - own, QPoint(20, 40));

  // Width only: between the minimum and 800; the icon's double click switches.
  progressDialog* w = dspPrgWindow(first);
  EXPECT_EQ(w->minimumHeight(), w->maximumHeight());
  EXPECT_EQ(w->maximumWidth(), 800);
  QLabel* icon = control<QLabel>(first, dspCtlIcon);
  // Sent straight to the icon, where the dialog's event filter picks it up. The same event serves
  // twice, since the direction depends only on the current width.
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(2, 2), icon->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(icon, &dbl);
  EXPECT_EQ(w->width(), 800);
  QApplication::sendEvent(icon, &dbl);
  EXPECT_EQ(w->width(), w->minimumWidth());

  // The preview area widens the window once.
  const int width = w->width(), minimum = w->minimumWidth();
  EXPECT_EQ(dspPrgAddPreviewArea(first, dspLayoutPreview), stOk);
  EXPECT_EQ(w->minimumWidth(), minimum + 150);
  EXPECT_EQ(w->width(), width + 150);
  dspPrgAddPreviewArea(first, dspLayoutPreview);
  EXPECT_EQ(w->width(), width + 150);
  EXPECT_EQ(rec(first).layoutState, dspLayoutPreview);
  // Twice as wide as high, so it is scaled to 128 x 64 while the label keeps its 128 x 128.
  QImage picture(200, 100, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  dspPrgSetPreview(first, picture);
  QLabel* preview = control<QLabel>(first, dspCtlPreview);
  ASSERT_TRUE(preview && preview->isVisible());
  EXPECT_EQ(preview->size(), QSize(128, 128));
  EXPECT_EQ(preview->pixmap().width(), 128);
  EXPECT_LT(preview->x(), control<QLabel>(first, dspCtlItem)->x());
}

TEST_F(Progress, APausedWorkerWaitsAndStopReleasesItWithoutSleepingOnTheUiThread) {
  const uint32_t id = window();
  dspPrgSetRange(id, 1000000);
  std::atomic<int> steps{0};
  std::atomic<int> result{-1};
  std::thread::id workerThread;
  std::atomic<bool> started{false};
  std::thread worker([&] {
    // Written before the first step is counted. The test reads it only after seeing more than ten
    // steps in the atomic counter, so it needs no lock of its own.
    workerThread = std::this_thread::get_id();
    started = true;
    statusCode st;
    while ((st = dspPrgStep(id)) == stOk) ++steps;
    result = st;
  });
  ASSERT_TRUE(testui::pumpUntil([&] { return steps.load() > 10; }));
  control<QToolButton>(id, dspCtlPause)->click();
  EXPECT_TRUE(pf::eventIsSet(rec(id).pauseEvent));
  EXPECT_EQ(control<QToolButton>(id, dspCtlPause)->property("iconId").toUInt(), dspIconResume);
  // Several sleeps on the worker's own thread show that it is waiting in a loop and has not simply
  // been slow.
  ASSERT_TRUE(testui::pumpUntil([&] { return sleepsOn(workerThread) >= 3; }));
  const int held = steps.load();
  // Long enough for many of the 2 ms sleeps, so a worker that slipped through would have counted
  // on.
  testui::pumpUntil([] { return false; }, 50);
  EXPECT_EQ(steps.load(), held);  // it stays inside its step
  EXPECT_EQ(result.load(), -1);
  // Pause is still down: Stop alone has to get the worker out of its wait.
  control<QPushButton>(id, dspCtlStop)->click();
  // Events are pumped until the worker has its result, and only then is it joined, so the UI
  // thread does not block while the worker still needs it.
  ASSERT_TRUE(testui::pumpUntil([&] { return result.load() != -1; }));
  worker.join();
  EXPECT_EQ(result.load(), stCancelled);
  EXPECT_EQ(sleepsOn(std::this_thread::get_id()), 0u);
  EXPECT_FALSE(control<QPushButton>(id, dspCtlStop)->isEnabled());
  EXPECT_FALSE(control<QToolButton>(id, dspCtlPause)->isEnabled());
  // The UI thread's own setters never wait, paused or not.
  EXPECT_EQ(dspPrgSetPos(id, 5), stCancelled);
}

void countCleanup(uint32_t arg);
// Atomic because the stop comes from the UI thread and the end from the worker, and the cleanup
// may run on either.
std::atomic<int> g_cleanups{0};
std::atomic<uint32_t> g_cleanupArg{0};
void countCleanup(uint32_t arg) {
  ++g_cleanups;
  g_cleanupArg = arg;
}

TEST_F(Progress, StopRacingTheEndRunsTheCleanupOnce) {
  // Many runs, so that the click lands before, during and after the worker's end.
  for (int run = 0; run < 1000; ++run) {
    auto r = std::make_shared<dspWndRec>();
    r->cleanup = countCleanup;
    r->callbackArgument = 77;
    const uint32_t id = dspPrgCreate(r, true, true, false);
    g_cleanups = 0;
    std::atomic<bool> ended{false};
    std::thread worker([&] {
      dspPrgEnd(id);
      ended = true;
    });
    // The worker may have ended the run already, in which case there is no window left to click.
    if (progressDialog* w = dspPrgWindow(id)) w->findChild<QPushButton*>(QString::number(dspCtlStop))->click();
    while (!ended) QApplication::processEvents();
    worker.join();
    // One more round takes in what the worker posted just before it set ended.
    QApplication::processEvents();
    ASSERT_EQ(g_cleanups.load(), 1) << run;
    ASSERT_EQ(dspPrgWindow(id), nullptr) << run;
    dspPrgDestroy(id);
  }
  EXPECT_EQ(g_cleanupArg.load(), 77u);
  QApplication::processEvents();
  EXPECT_EQ(dspPrgOpenWindows(), 0u);
}

TEST_F(Progress, TheLauncherAndTheShutdownsSignalAndWait) {
  std::atomic<uint32_t> seen{0};
  auto r = std::make_shared<dspWndRec>();
  dspRunWithProgress(
      r, [&](uint32_t id) { seen = id; }, 8640, 8641, 8642);
  made_.push_back(r->id);
  ASSERT_TRUE(testui::pumpUntil([&] { return seen.load() != 0; }));
  EXPECT_EQ(seen.load(), r->id);
  // With no argument set beforehand, the launcher puts the record's own id there.
  EXPECT_EQ(r->callbackArgument, r->id);
  EXPECT_NE(r->workerId, 0u);
  progressDialog* w = dspPrgWindow(r->id);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Exporting data");
  EXPECT_EQ(control<QLabel>(r->id, dspCtlLabel)->text(), "Export :");
  EXPECT_EQ(control<QLabel>(r->id, dspCtlCountLabel)->text(), "items exported");
  // The plain launcher shows no Pause, unlike runWithPauseProgress.
  EXPECT_FALSE(control<QToolButton>(r->id, dspCtlPause)->isVisible());

  // Two paused workers: the shutdown's signal and wait ends both.
  dspPrgSetPauseSleep(nullptr);  // real 500 ms steps
  std::vector<dspWndRecPtr> records;
  for (int i = 0; i < 2; ++i) {
    auto p = std::make_shared<dspWndRec>();
    dspRunWithProgress(
        p,
        [](uint32_t id) {
          while (dspPrgStep(id) == stOk) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        8842, 8843, 8844);
    made_.push_back(p->id);
    {
      // The worker may already be stepping, so the event is exchanged under the record's lock. The
      // new one is created set, which holds the worker at a following step.
      std::lock_guard lock(p->lock);
      p->pauseEvent = pf::eventCreate(true);  // paused
    }
    records.push_back(p);
  }
  // Gives both workers time to reach their pause wait, so the shutdown is tried on sleeping ones.
  testui::pumpUntil([] { return false; }, 100);
  EXPECT_FALSE(records[0]->workerEnded.load());
  // With sleeps of 500 ms the limit of 3000 ms leaves room for about six of them.
  EXPECT_TRUE(dspPrgStopWorkers(3000));
  for (const auto& p : records) EXPECT_TRUE(p->workerEnded.load());
}

// The services' launcher with Pause (the own data's re-import): its window
// shows Pause and the wide status line, a worker's position waits while the
// button is down and goes on once it is up again.
TEST_F(Progress, ThePausingLauncherHoldsItsWorkerWhilePaused) {
  uiServices u{};
  dspFillProgressServices(u);
  // The service takes a plain function pointer, so the lambda can capture nothing and shares its
  // state through statics. They are set again below in case the test is repeated in one process.
  static std::atomic<uint32_t> g_window{0};
  static std::atomic<int> g_counts{0};
  static std::atomic<bool> g_end{false};
  g_window = 0, g_counts = 0, g_end = false;
  ASSERT_EQ(u.runWithPauseProgress(
                [](uint32_t id, void*) {
                  g_window = id;
                  while (!g_end && dspPrgSetPos(id, uint64_t(g_counts.load())) == stOk) ++g_counts;
                },
                nullptr, 8614, 8615, 8616),
            stOk);
  ASSERT_TRUE(testui::pumpUntil([] { return g_counts.load() > 10; }, 60000));
  const uint32_t id = g_window;
  made_.push_back(id);
  EXPECT_TRUE(control<QToolButton>(id, dspCtlPause)->isVisible());
  EXPECT_TRUE(rec(id).wideStatus);
  control<QToolButton>(id, dspCtlPause)->click();
  // Sleeps of any thread are counted, which is enough here as this test runs a single worker.
  ASSERT_TRUE(testui::pumpUntil([] {
    std::lock_guard lock(g_sleepLock);
    return g_sleeps.size() >= 3;
  }, 60000));
  const int held = g_counts.load();
  testui::pumpUntil([] { return false; }, 50);
  EXPECT_EQ(g_counts.load(), held) << "held inside its position";
  // The second click lets the button up, and the count must move on from where it was held.
  control<QToolButton>(id, dspCtlPause)->click();
  EXPECT_TRUE(testui::pumpUntil([&] { return g_counts.load() > held + 10; }, 60000));
  // The flag is set before the cancel, so the loop ends by whichever it meets first. The end is
  // awaited because the window is destroyed in TearDown.
  g_end = true;
  dspPrgCancel(id);
  EXPECT_TRUE(testui::pumpUntil([&] { return rec(id).workerEnded.load(); }, 60000));
}

TEST_F(Progress, EightWorkersCallSettersWhileWindowsComeAndGo) {
  std::vector<uint32_t> ids;
  for (int i = 0; i < 4; ++i) ids.push_back(window(true, true, true));
  std::atomic<int> done{0};
  std::atomic<uint32_t> coming{0};  // the window that comes and goes now
  std::vector<std::thread> workers;
  for (int t = 0; t < 8; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < 10000; ++i) {
        // Spreads eight threads over four windows so that they collide: at the same i, threads 0
        // and 4 both work on the same one.
        const uint32_t id = ids[size_t(i + t) % ids.size()];
        switch (i % 6) {
          case 0: dspPrgSetCount(id, uint64_t(i)); break;
          case 1: dspPrgSetRange(id, 100000); break;
          case 2: dspPrgSetPos(id, uint64_t(i)); break;
          case 3: dspPrgStep(id); break;
          case 4: dspPrgSetText(id, strFromView(u"folder", true), dspFieldItem, false); break;
          default:
            dspPrgEvent(id, dspEventTest);
            // The id may still be 0 or belong to a window just destroyed. The calls have to cope
            // with that, so their results are not checked.
            dspPrgSetPos(coming.load(), uint64_t(i));
            dspPrgSetCount(coming.load(), uint64_t(i));
            break;
        }
      }
      ++done;
    });
  }
  // Meanwhile windows open, end and are destroyed.
  int churn = 0;
  while (done.load() < 8) {
    const uint32_t id = window();
    coming = id;
    dspPrgSetCount(id, 1);
    // Every other window is ended before it is destroyed; the rest are destroyed while still
    // running.
    if (churn % 2) dspPrgEnd(id);
    dspPrgDestroy(id);
    // The id that window() has just added is taken out again, so the list does not grow with each
    // round.
    made_.pop_back();
    ++churn;
    QApplication::processEvents();
  }
  for (auto& w : workers) w.join();
  dspPrgDestroy(ids[0]);  // a worker-side destroy after the others ran
  testui::pumpUntil([] { return false; }, 50);
  EXPECT_GT(churn, 0);
  EXPECT_EQ(dspPrgWindow(ids[0]), nullptr);
  // A window that was not destroyed must have survived the churn around it.
  EXPECT_NE(dspPrgWindow(ids[1]), nullptr);
}

TEST_F(Progress, ScreenshotsOfARunPausedAndWithItsPreview) {
  const uint32_t id = window(true, true, true);
  dspPrgSetTitle(id, QStringLiteral("Scanning Holiday"));
  dspPrgSetFolder(id, strFromView(u"Folder :", true), strFromView(u"Items cataloged", true));
  dspPrgSetText(id, strFromView(u"/media/u/HOLIDAY/DCIM/100CANON", true), dspFieldItem, false);
  dspPrgSetCount(id, 12345);
  dspPrgSetRange(id, 1000);
  dspPrgSetPos(id, 420);
  progressDialog* w = dspPrgWindow(id);
  // Wide enough for the status line, which needs 380; the preview area later adds 150, giving 630.
  w->resize(480, w->height());
  QApplication::processEvents();
  testui::saveScreenshot(w, "progressRunning");
  control<QToolButton>(id, dspCtlPause)->click();
  QApplication::processEvents();
  EXPECT_EQ(control<QToolButton>(id, dspCtlPause)->property("iconId").toUInt(), dspIconResume);
  testui::saveScreenshot(w, "progressPaused");
  // Letting the button up must clear the pause event and bring back the pause icon.
  control<QToolButton>(id, dspCtlPause)->click();
  EXPECT_FALSE(pf::eventIsSet(rec(id).pauseEvent));
  EXPECT_EQ(control<QToolButton>(id, dspCtlPause)->property("iconId").toUInt(), dspIconPause);
  dspPrgAddPreviewArea(id, dspLayoutPreview);
  QImage picture(160, 120, QImage::Format_RGB32);
  picture.fill(QColor(40, 110, 160));
  dspPrgSetPreview(id, picture);
  QApplication::processEvents();
  testui::saveScreenshot(w, "progressPreview");
  // Eject mode shows the tray icons; the drive's position is kept.
  EXPECT_TRUE(dspPrgShowPause(id, dspPauseEject, true, 3));
  EXPECT_EQ(control<QToolButton>(id, dspCtlPause)->property("iconId").toUInt(), dspIconTrayOpen);
  EXPECT_EQ(rec(id).drive, 3);
  // Back in normal mode with the button up, the ordinary pause icon returns.
  EXPECT_TRUE(dspPrgShowPause(id, dspPauseNormal, false, 0));
  EXPECT_EQ(control<QToolButton>(id, dspCtlPause)->property("iconId").toUInt(), dspIconPause);
  EXPECT_FALSE(dspPrgShowPause(id, 1, false, 0));
  // The wide status line beside the count label from 380 pixels.
  EXPECT_TRUE(dspPrgHasWideStatus(id));
  EXPECT_TRUE(control<QLabel>(id, dspCtlStatus)->isVisible());
}

}  // namespace

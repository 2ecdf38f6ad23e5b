#include "catalogfiles/catalogFileSync.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "catalogfiles/catalogFile.h"
#include "catalogfiles/catalogfilesFixtures_test.h"
#include "core/appEvents.h"
#include "core/upcalls.h"
#include "database/dbHooks.h"
#include "logCapture.h"
#include "system/uiServices.h"

namespace {

using namespace std::chrono_literals;

// ---- the recording world: the fast clock, the app events, lsAs and the queries ----------------

std::mutex g_lock;
std::condition_variable g_changed;
std::vector<std::string> g_seq;       // what the thread did, in order
std::atomic<uint32_t> g_now{1000};    // the database's clock
std::atomic<int> g_sleepCalls{0};
// Set and cleared by a test while the thread sleeps.
std::atomic<void (*)(int call)> g_onSleep{nullptr};
// A sent 32771 waits here for the test's stand-in of the user-interface thread.
std::deque<std::shared_ptr<std::atomic<bool>>> g_sends;
bool g_blockSends = false;
// An lsAs that holds until released.
bool g_holdAutoSync = false;
bool g_releaseAutoSync = false;
void (*g_onAutoSync)(uint32_t folderId) = nullptr;

void record(const std::string& s) {
  {
    std::lock_guard g(g_lock);
    g_seq.push_back(s);
  }
  g_changed.notify_all();
}

std::vector<std::string> seq() {
  std::lock_guard g(g_lock);
  return g_seq;
}

// Waits (real time, at most 20 s) until the text has been recorded n times.
bool waitFor(const std::string& what, size_t n = 1) {
  std::unique_lock l(g_lock);
  return g_changed.wait_for(l, 20s, [&] { return size_t(std::count(g_seq.begin(), g_seq.end(), what)) >= n; });
}

template <class F>
bool waitUntil(F f) {
  std::unique_lock l(g_lock);
  return g_changed.wait_for(l, 20s, [&] {
    l.unlock();
    const bool r = f();
    l.lock();
    return r;
  });
}

size_t countOf(const std::string& what) {
  std::lock_guard g(g_lock);
  return std::count(g_seq.begin(), g_seq.end(), what);
}

uint16_t poster(uint32_t ev, void*, int64_t value) {
  if (ev == appEventObjectChanged) {
    record("32771");
    bool block;
    auto answered = std::make_shared<std::atomic<bool>>(false);
    {
      std::lock_guard g(g_lock);
      block = g_blockSends;
      if (block) g_sends.push_back(answered);
    }
    g_changed.notify_all();
    while (block && !*answered) std::this_thread::sleep_for(1ms);
    return 0;
  }
  record(std::to_string(ev) + (ev == appEventSyncTextClear || ev == appEventSyncTextClear2
                                   ? ":" + std::to_string(value)
                                   : ""));
  return 0;
}

statusCode recordingAutoSync(const Token& folder, bool ignore, bool startup, bool newInBig, uint32_t) {
  record("as " + std::to_string(folder.id1) + " " + std::to_string(ignore) + std::to_string(startup) +
         std::to_string(newInBig) + " @" + std::to_string(g_now.load()));
  if (g_onAutoSync) g_onAutoSync(folder.id1);
  std::unique_lock l(g_lock);
  g_changed.wait(l, [] { return !g_holdAutoSync || g_releaseAutoSync; });
  return stOk;
}

struct syncWorld {
  dbTestStorage storage;
  logCapture log{2};
  uint32_t a = 0, b = 0;

  syncWorld() {
    {
      std::lock_guard g(g_lock);
      g_seq.clear();
      g_sends.clear();
      g_blockSends = g_holdAutoSync = g_releaseAutoSync = false;
    }
    g_onSleep = nullptr;
    g_onAutoSync = nullptr;
    g_now = 1000;
    g_sleepCalls = 0;
    cftest::useRootFolder(testenv::freshDir("root"));
    a = dbTestFolder(0, "A");
    b = dbTestFolder(0, "B");
    dbSetTickSource([] { return g_now.load(); });
    dbSetSleep([](uint32_t ms) {
      g_now += ms;
      const int call = ++g_sleepCalls;
      if (auto onSleep = g_onSleep.load()) onSleep(call);
      std::this_thread::sleep_for(100us);
    });
    shellUpcalls s{};
    s.postMessage = poster;
    setShellUpcalls(&s);
    lsSyncHooks h{};
    h.autoSync = recordingAutoSync;
    h.loadAllQueries = [] {
      record("queries");
      return stOk;
    };
    h.checkUpdate = [] { record("update check"); };
    lsSetSyncHooks(&h);
    dbAutoUpdateHooks u{};
    u.handOver = [] {
      record("hand over");
      return stOk;
    };
    dbSetAutoUpdateHooks(&u);
    optSetBool(prfUseAutoSync, 0);
    optSetInt(prfAutoSyncDelay, 500);
    optSetBool(prfDoAutoUpdate, 0);
    optSetBool(prfCheckUpdatesAuto, 0);
    optSetInt(prfLoggingLevel, 2);
  }
  ~syncWorld() {
    {
      std::lock_guard g(g_lock);
      g_releaseAutoSync = true;
      g_blockSends = false;
      for (auto& s : g_sends) *s = true;
    }
    g_changed.notify_all();
    EXPECT_TRUE(lsStopSyncThread(10000));
    while (lsSyncThreadPauses()) lsSyncThreadResume();
    lsSetSyncHooks(nullptr);
    dbSetAutoUpdateHooks(nullptr);
    setShellUpcalls(nullptr);
    setUiServices(nullptr);
    dbSetSleep(nullptr);
    dbSetTickSource(nullptr);
  }
  std::string as(uint32_t folder, const char* flags) const { return "as " + std::to_string(folder) + " " + flags; }
  // The recorded lsAs calls without their clock.
  std::vector<std::string> autoSyncs() const {
    std::vector<std::string> v;
    for (const std::string& s : seq())
      if (s.rfind("as ", 0) == 0) v.push_back(s.substr(0, s.find(" @")));
    return v;
  }
};

TEST(SyncThread, TheStartUpPassThenLaterIterations) {
  syncWorld w;
  ASSERT_EQ(lsStartSyncThread(false), stOk);
  const uint32_t id = lsCurrentSyncId();
  // AutoSync off: later iterations only sleep twice 22 s, save and keep house.
  ASSERT_TRUE(waitFor("32785", 2));
  const std::vector<std::string> s = seq();
  const std::vector<std::string> startup = {"32783", "32904", "queries", "32784:1"};
  ASSERT_GE(s.size(), 9u);
  EXPECT_EQ(std::vector<std::string>(s.begin(), s.begin() + 4), startup);
  // Every folder, whatever the setting, looking for new catalogs even in big folders.
  EXPECT_EQ(w.autoSyncs(), (std::vector<std::string>{w.as(0, "111"), w.as(w.a, "111"), w.as(w.b, "111")}));
  EXPECT_EQ(s[7], "32776:0");
  EXPECT_EQ(s[8], "32776:1");
  // The first later iteration: no pass, the periodic save (lastSave 0), then the next.
  EXPECT_EQ(s[9], "32776:1");
  EXPECT_EQ(s[10], "32785");
  EXPECT_EQ(s[11], "32784:0");
  EXPECT_TRUE(w.log.has("starting syncThread... (" + std::to_string(id) + "/"));
  EXPECT_TRUE(w.log.has("verifying catalogs..."));
  EXPECT_TRUE(w.log.has("lsdc: saving open catalog changes..."));
  EXPECT_EQ(lsStartSyncThread(false), stOk) << "a second start does nothing";
  EXPECT_EQ(lsCurrentSyncId(), id);
  EXPECT_EQ(lsSyncThreadCount(), 1u);
  EXPECT_TRUE(lsStopSyncThread(5000));
  EXPECT_EQ(lsSyncThreadCount(), 0u);
  EXPECT_EQ(seq().back(), "32776:0");
  EXPECT_TRUE(w.log.has("aborting SyncThread..."));
  EXPECT_TRUE(w.log.has("sync thread ended."));
  EXPECT_EQ(w.log.count("update check"), 0u);
}

TEST(SyncThread, SwitchedOnWhileTheOffStateSleeps) {
  syncWorld w;
  // Switched on in the first sleep after the first periodic save: each sleep of the off state ends after a step.
  static std::atomic<uint32_t> switchedAt{0};
  switchedAt = 0;
  g_onSleep = [](int) {
    if (switchedAt == 0 && countOf("32784:0") >= 1) {
      switchedAt = g_now.load();
      optSetBool(prfUseAutoSync, 1);
    }
  };
  ASSERT_EQ(lsStartSyncThread(false), stOk);
  ASSERT_TRUE(waitFor("32776:0", 2));
  g_onSleep = nullptr;
  std::vector<std::string> calls;
  for (const std::string& s : seq())
    if (s.rfind("as ", 0) == 0) calls.push_back(s);
  ASSERT_GE(calls.size(), 5u);
  // A later pass: not ignoring the setting, not the start-up pass, new catalogs even in big folders.
  EXPECT_EQ(calls[3].substr(0, calls[3].find(" @")), w.as(0, "001"));
  const uint32_t firstLater = std::stoul(calls[3].substr(calls[3].find('@') + 1));
  // The three sleeps left of that iteration (22 s each) took one step each.
  EXPECT_LE(firstLater - switchedAt, 2u * 1111u);
  // A delay of 500 ms (below a step) gives no pause between the folders.
  EXPECT_EQ(calls[3].substr(calls[3].find('@')), calls[4].substr(calls[4].find('@')));
}

TEST(SyncThread, SwitchedOffDuringAPass) {
  syncWorld w;
  optSetBool(prfUseAutoSync, 1);
  static std::atomic<uint32_t> passes{0};
  passes = 0;
  g_onAutoSync = [](uint32_t folder) {
    if (folder == 0 && ++passes == 2) optSetBool(prfUseAutoSync, 0);
  };
  ASSERT_EQ(lsStartSyncThread(false), stOk);
  ASSERT_TRUE(waitFor("32785", 2));
  // The start-up pass does not look for new catalogs in big folders while AutoSync is on.
  EXPECT_EQ(w.autoSyncs(),
            (std::vector<std::string>{w.as(0, "110"), w.as(w.a, "110"), w.as(w.b, "110"), w.as(0, "001")}));
}

// A scan that changes the catalog list waits for the sync thread to keep
// still: at once without a thread, or while it sleeps; while it works in a
// folder, until it comes to the pause (or the bound passes).
TEST(SyncThread, WaitStillUntilTheThreadComesToThePause) {
  syncWorld w;
  EXPECT_TRUE(lsSyncThreadWaitStill(0)) << "no sync thread";
  optSetBool(prfUseAutoSync, 1);
  {
    std::lock_guard g(g_lock);
    g_holdAutoSync = true;
  }
  ASSERT_EQ(lsStartSyncThread(false), stOk);
  ASSERT_TRUE(waitUntil([&] { return !w.autoSyncs().empty(); }));  // held in the first folder
  lsSyncThreadPause();
  EXPECT_FALSE(lsSyncThreadWaitStill(100)) << "in the middle of a folder";
  {
    std::lock_guard g(g_lock);
    g_releaseAutoSync = true;
  }
  g_changed.notify_all();
  EXPECT_TRUE(lsSyncThreadWaitStill(20000)) << "at the pause after the folder";
  const size_t passes = w.autoSyncs().size();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(w.autoSyncs().size(), passes) << "still while paused";
  lsSyncThreadResume();
  // Sleeping between iterations (AutoSync off) is still too.
  optSetBool(prfUseAutoSync, 0);
  g_onSleep = [](int) { record("sleeping"); };
  ASSERT_TRUE(waitFor("sleeping"));
  lsSyncThreadPause();
  EXPECT_TRUE(lsSyncThreadWaitStill(20000));
  g_onSleep = nullptr;
  lsSyncThreadResume();
  EXPECT_TRUE(lsStopSyncThread(5000));
  EXPECT_TRUE(lsSyncThreadWaitStill(0)) << "the thread ended";
}

TEST(SyncThread, PausesHoldItAndTheLastResumeWakesIt) {
  syncWorld w;
  // Held from before the start: nothing runs until the resume.
  lsSyncThreadPause();
  optSetBool(prfUseAutoSync, 1);
  static std::atomic<int> calls{0};
  calls = 0;
  g_onAutoSync = [](uint32_t) {
    // Two scans' pauses during the first folder: the thread holds before the next one.
    if (++calls == 1) {
      lsSyncThreadPause();
      lsSyncThreadPause();
      record("paused twice");
    }
  };
  ASSERT_EQ(lsStartSyncThread(false), stOk);
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(w.autoSyncs().empty());
  EXPECT_TRUE(lsSyncIsPaused(lsCurrentSyncId()));
  EXPECT_TRUE(lsAsStop(lsCurrentSyncId(), true));
  lsSyncThreadResume();
  ASSERT_TRUE(waitFor("paused twice"));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(w.autoSyncs().size(), 1u) << "two pauses";
  lsSyncThreadResume();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(w.autoSyncs().size(), 1u) << "two pauses and one resume leave it paused";
  EXPECT_TRUE(lsSyncIsPaused(lsCurrentSyncId()));
  lsSyncThreadResume();
  lsSyncThreadResume();  // never below 0
  EXPECT_EQ(lsSyncThreadPauses(), 0u);
  ASSERT_TRUE(waitFor("32776:1", 2));
  EXPECT_FALSE(lsSyncIsPaused(lsCurrentSyncId()));
  EXPECT_FALSE(lsAsStop(lsCurrentSyncId(), false));
  // Abort ends a wait whatever the count.
  lsSyncThreadPause();
  EXPECT_TRUE(lsStopSyncThread(5000));
  EXPECT_TRUE(lsAsStop(lsCurrentSyncId(), true)) << "an id no longer in the table stops";
  lsSyncThreadResume();
}

TEST(SyncThread, ThePeriodicSaveAndTheUpdateCheck) {
  syncWorld w;
  optSetBool(prfDoAutoUpdate, 1);
  EXPECT_EQ(lsdc(false), stOk);
  EXPECT_EQ(seq(), (std::vector<std::string>{"32785", "32784:0", "32821", "32771", "hand over", "32784:1"}));
  EXPECT_TRUE(w.log.has("lsdc: saving open catalog changes & handling AutoUpdate..."));
  const size_t lines = w.log.all().size();
  lsdc(true);
  for (size_t i = lines; i < w.log.all().size(); ++i) EXPECT_EQ(w.log.all()[i].find("lsdc:"), std::string::npos);

  // No check made yet: the update check runs once after the start-up pass.
  optSetBool(prfDoAutoUpdate, 0);
  optSetBool(prfCheckUpdatesAuto, 1);
  optSetInt(prfLastUpdateCheck, 0);
  ASSERT_EQ(lsStartSyncThread(false), stOk);
  ASSERT_TRUE(waitFor("32785", 3));
  EXPECT_EQ(countOf("update check"), 1u);
}

TEST(SyncThread, TheLogSizeCheck) {
  struct row {
    const char* what;
    int64_t size;
    uint8_t on;
  };
  for (const row& r : {row{"small", 1000, 0}, row{"sparse, over 176,000,000 bytes", 176000001, 1}}) {
    SCOPED_TRACE(r.what);
    syncWorld w;
    optSetBool(prfLogKeepArchives, 0);
    optSetBool(prfLogRemoveOldArchives, 0);
    strBlock p = optGetString(prfLogFilePath, false);
    const std::string path = strToFileName(p);
    memFreeDA(&p);
    ASSERT_FALSE(path.empty()) << "the default log path";
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, r.size), 0);
    ::close(fd);
    ASSERT_EQ(lsStartSyncThread(false), stOk);
    ASSERT_TRUE(waitFor("32785", 2));
    EXPECT_TRUE(lsStopSyncThread(5000));
    EXPECT_EQ(optGetBool(prfLogKeepArchives), r.on);
    EXPECT_EQ(optGetBool(prfLogRemoveOldArchives), r.on);
    ::unlink(path.c_str());
  }
}

// The stand-in of the user-interface thread: delivers the held sends while it waits.
bool deliveringWait(bool (*done)(void*), void* context, uint32_t boundMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  while (!done(context)) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::lock_guard g(g_lock);
    for (auto& s : g_sends) *s = true;
    g_sends.clear();
  }
  return true;
}

TEST(SyncThread, TheStopDeliversWhatTheThreadSendsAndIsBounded) {
  {
    syncWorld w;
    {
      std::lock_guard g(g_lock);
      g_blockSends = true;
    }
    // An AutoSync pass that sends 32771 (a folder's label taken over) and waits for its answer.
    g_onAutoSync = [](uint32_t) { shellUp().postMessage(appEventObjectChanged, nullptr, 0); };
    uiServices ui{};
    ui.waitDelivering = deliveringWait;
    setUiServices(&ui);
    ASSERT_EQ(lsStartSyncThread(false), stOk);
    {
      std::unique_lock l(g_lock);
      ASSERT_TRUE(g_changed.wait_for(l, 20s, [] { return !g_sends.empty(); }));
    }
    EXPECT_TRUE(lsStopSyncThread(3000));
    EXPECT_EQ(lsSyncThreadCount(), 0u);
  }
  {
    syncWorld w;
    {
      std::lock_guard g(g_lock);
      g_holdAutoSync = true;
    }
    ASSERT_EQ(lsStartSyncThread(false), stOk);
    ASSERT_TRUE(waitUntil([&] { return !w.autoSyncs().empty(); }));
    const uint32_t id = lsCurrentSyncId();
    EXPECT_FALSE(lsStopSyncThread(300));
    EXPECT_TRUE(w.log.has("sync thread did not end in time."));
    EXPECT_EQ(lsStartSyncThread(false), stOk);
    EXPECT_EQ(lsCurrentSyncId(), id) << "the aborted thread's record is still there: no new thread";
    EXPECT_EQ(lsSyncThreadCount(), 1u);
  }  // the world releases lsAs; its stop waits for the end
  EXPECT_EQ(lsSyncThreadCount(), 0u);
}

TEST(SyncThread, StartsAndStopsWhileOthersPause) {
  syncWorld w;
  std::atomic<bool> done{false};
  std::vector<std::thread> pausers;
  for (int i = 0; i < 8; ++i)
    pausers.emplace_back([&] {
      while (!done) {
        lsSyncThreadPause();
        std::this_thread::yield();
        lsSyncThreadResume();
      }
    });
  const std::string folder = testenv::freshDir("fds");
  std::vector<std::string> files;
  std::vector<int> open;
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(lsStartSyncThread(false), stOk);
    if (i % 2) std::this_thread::sleep_for(200us);
    ASSERT_TRUE(lsStopSyncThread(10000)) << i;
    // A descriptor the ended thread closed is taken again now: nothing may be written into it.
    const std::string f = folder + "/f" + std::to_string(i);
    const int fd = ::open(f.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    files.push_back(f);
    open.push_back(fd);
  }
  done = true;
  for (int fd : open) ::close(fd);
  for (auto& t : pausers) t.join();
  EXPECT_EQ(lsSyncThreadPauses(), 0u);
  for (const std::string& f : files) EXPECT_EQ(std::filesystem::file_size(f), 0u) << f;
}

}  // namespace

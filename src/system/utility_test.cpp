#include "system/utility.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "logCapture.h"

namespace {

using clk = std::chrono::steady_clock;

long msSince(clk::time_point t) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(clk::now() - t).count());
}

TEST(MutexWaits, NullHandles) {
  logCapture log;
  EXPECT_EQ(uWaitMutex(0, 5000), 0);
  EXPECT_EQ(uReleaseMutex(0), -1);
  EXPECT_TRUE(log.all().empty());
}

TEST(MutexWaits, ReentrantAndTimeout) {
  uHandle m = pf::mutexCreate();
  ASSERT_NE(m, 0u);
  EXPECT_EQ(uWaitMutex(m, 5000), 0);
  EXPECT_EQ(uWaitMutex(m, 5000), 0);  // the owner may take it again
  std::atomic<int> other{99};
  std::thread t([&] { other = uWaitMutex(m, 50); });
  t.join();
  EXPECT_EQ(other.load(), -1);  // time-out while held
  EXPECT_EQ(uReleaseMutex(m), 0);
  EXPECT_EQ(uReleaseMutex(m), 0);
  pf::mutexClose(m);
}

TEST(MutexWaits, BlockedThreadProceedsSoonAfterRelease) {
  uHandle m = pf::mutexCreate();
  ASSERT_EQ(uWaitMutex(m, 5000), 0);
  std::atomic<bool> got{false};
  clk::time_point released;
  std::atomic<long> lag{-1};
  std::thread t([&] {
    uLockLoop(m);
    lag = msSince(released);
    got = true;
    uReleaseMutex(m);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(got.load());
  released = clk::now();
  uReleaseMutex(m);
  t.join();
  EXPECT_TRUE(got.load());
  EXPECT_LT(lag.load(), 1000);  // not a whole 5,000 ms wait step
  pf::mutexClose(m);
}

TEST(MutexWaits, StaleHandleIsLoggedAndPassed) {
  logCapture log;
  uHandle m = pf::mutexCreate();
  pf::mutexClose(m);
  EXPECT_EQ(uWaitMutex(m, 5000), 0);
  EXPECT_EQ(log.count("stale memory semaphore encountered. maybe previously released? : -1L : 6"), 1u);
  // A new mutex reusing the slot does not revive the old handle.
  uHandle m2 = pf::mutexCreate();
  EXPECT_NE(m2, m);
  EXPECT_EQ(uWaitMutex(m, 5000), 0);
  EXPECT_EQ(log.count("stale memory semaphore"), 2u);
  pf::mutexClose(m2);
}

TEST(MutexWaits, ReleaseByNonOwnerRefused) {
  logCapture log;
  uHandle m = pf::mutexCreate();
  std::atomic<int> rc{0};
  std::thread t([&] { rc = uReleaseMutex(m); });
  t.join();
  EXPECT_EQ(rc.load(), -1);
  EXPECT_EQ(log.all().size(), 1u);
  pf::mutexClose(m);
}

TEST(MutexWaits, AbandonedByKilledProcessIsTakenOver) {
  logCapture log;
  struct shared {
    alignas(16) unsigned char storage[pf::mutexStorageSize];
    std::atomic<int> held;
  };
  void* mem = mmap(nullptr, sizeof(shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mem, MAP_FAILED);
  auto* sh = new (mem) shared{};
  uHandle m = pf::mutexInitShared(sh->storage);
  ASSERT_NE(m, 0u);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    pf::mutexLock(m, pf::waitInfinite);
    sh->held = 1;
    for (;;) pause();
  }
  while (sh->held.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(uWaitMutex(m, 100), -1);  // held by the child
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(uWaitMutex(m, 5000), 0);
  EXPECT_EQ(log.count("abandoned mutex taken over"), 1u);
  // Owned exactly once: one release frees it for another thread.
  EXPECT_EQ(uReleaseMutex(m), 0);
  std::atomic<int> other{99};
  std::thread t([&] {
    other = uWaitMutex(m, 1000);
    uReleaseMutex(m);
  });
  t.join();
  EXPECT_EQ(other.load(), 0);
  pf::mutexClose(m);
  munmap(mem, sizeof(shared));
}

TEST(WaitAny, NullAndSingleHandles) {
  auto t0 = clk::now();
  EXPECT_FALSE(uWaitAny(0, 0, 5000));
  EXPECT_LT(msSince(t0), 100);
  uHandle e = pf::eventCreate();
  t0 = clk::now();
  EXPECT_FALSE(uWaitAny(0, e, 100));  // only the second: waited on alone
  EXPECT_GE(msSince(t0), 90);
  pf::eventSet(e);
  EXPECT_TRUE(uWaitAny(0, e, 100));
  EXPECT_TRUE(uWaitAny(e, 0, 100));
  pf::eventReset(e);
  EXPECT_FALSE(pf::eventIsSet(e));
  pf::eventClose(e);
}

TEST(WaitAny, EventAndProcessReportFirstSignalled) {
  uHandle ev = pf::eventCreate();
  uHandle cancel = pf::eventCreate();
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    usleep(150 * 1000);
    _exit(0);
  }
  uHandle proc = pf::processOpen(pid);
  ASSERT_NE(proc, 0u);
  // The process ends first: waiting with the event first gives false, with
  // the process first gives true.
  auto t0 = clk::now();
  EXPECT_FALSE(uWaitAny(ev, proc, 5000, cancel));
  EXPECT_LT(msSince(t0), 2000);
  EXPECT_TRUE(uWaitAny(proc, ev, 0));
  int status = 0;
  waitpid(pid, &status, 0);

  // An event set from another thread ends the wait.
  std::thread t([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pf::eventSet(ev);
  });
  uHandle idle = pf::eventCreate();
  EXPECT_TRUE(uWaitAny(ev, idle, 5000));
  t.join();
  // Manual reset: stays signalled until reset.
  EXPECT_TRUE(uWaitAny(ev, idle, 0));
  pf::eventReset(ev);
  EXPECT_FALSE(uWaitAny(ev, idle, 20));
  for (uHandle h : {ev, cancel, proc, idle}) pf::handleClose(h);
}

TEST(SystemInfo, ThousandsAndLogValues) {
  struct {
    uint64_t v;
    const char* text;
  } cases[] = {{0, "0"}, {999, "999"}, {1000, "1.000"}, {12345, "12.345"}, {1234567, "1.234.567"},
               {18446744073709551615ull, "18.446.744.073.709.551.615"}};
  for (auto c : cases) {
    char buf[250] = "x";
    EXPECT_EQ(uFmtThousands(c.v, buf), 0);
    EXPECT_STREQ(buf, c.text);
  }
  EXPECT_EQ(uFmtThousands(5, nullptr), 0);
  logCapture log;
  logErr(12345, LOGSRC, __LINE__, 22003, 1000000);
  EXPECT_EQ(log.count(" ; 12.345 : 22.003 : 1.000.000 ; "), 1u);  // the log writes its values grouped
}

}  // namespace

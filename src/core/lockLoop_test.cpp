/*
 * Runs the wait, release and loop calls of the lock convention against real platform mutexes,
 * first between threads and then between processes. Where a test checks what is reported, a
 * logCapture collects the lines and the test counts them. The process tests put the mutex into
 * anonymous shared memory mapped before fork, so that parent and child lock the same object. A
 * child ends while owning it, which produces the abandoned state no thread of the test could leave
 * so plainly.
 */
#include "core/lockLoop.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <new>
#include <thread>

#include "logCapture.h"

namespace {

using clk = std::chrono::steady_clock;

long elapsedMs(clk::time_point t) {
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
  // The second wait has to come from another thread, since the owner's own wait would succeed at
  // once.
  std::thread t([&] { other = uWaitMutex(m, 50); });
  t.join();
  EXPECT_EQ(other.load(), -1);  // time-out while held
  // Each successful wait adds a hold, so the two takes above need two releases.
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
    lag = elapsedMs(released);
    got = true;
    uReleaseMutex(m);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(got.load());
  // Written before the release and read by the other thread only once it owns the mutex, so the
  // lock itself orders the two accesses to this plain variable.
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
  // The value 4294967295 is written as -1L, and the 6 is the invalid-handle error passed as the
  // second value.
  EXPECT_EQ(log.count("stale memory semaphore encountered. maybe previously released? : -1L : 6"), 1u);
  // A new mutex reusing the slot does not revive the old handle.
  uHandle m2 = pf::mutexCreate();
  EXPECT_NE(m2, m);
  EXPECT_EQ(uWaitMutex(m, 5000), 0);
  // A stale handle is logged at every wait, unlike an unusable mutex, which the loop reports once.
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
    // Set only after the lock is owned, so the parent's polling cannot end too early.
    sh->held = 1;
    for (;;) pause();
  }
  while (sh->held.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(uWaitMutex(m, 100), -1);  // held by the child
  kill(pid, SIGKILL);
  int status = 0;
  // Returns once the child is gone, so the next wait meets a dead owner and not a live one.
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

TEST(MutexWaits, LockLoopGivesUpOnAMutexThatCanNeverBeOwned) {
  // A peer took over a dead owner's mutex and released it without making it
  // consistent: every further lock is refused at once.
  void* mem = mmap(nullptr, pf::mutexStorageSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mem, MAP_FAILED);
  uHandle m = pf::mutexInitShared(mem);
  ASSERT_NE(m, 0u);
  // Runs the body in a child and returns its exit code, or 100 plus the signal number: a child
  // ended by SIGALRM (14 on Linux) gives 114, which no expectation accepts.
  auto inChild = [](auto body) {
    pid_t pid = fork();
    if (pid == 0) {
      alarm(3);  // a loop that spins ends here, as a failure
      _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
  };
  EXPECT_EQ(inChild([&] { return pf::mutexLock(m, pf::waitInfinite) == pf::lockResult::acquired ? 0 : 1; }), 0);
  EXPECT_EQ(inChild([&] {
              // Locks through pthread directly because pf::mutexLock would make the mutex
              // consistent again; unlocking without that step leaves it permanently unusable.
              auto* raw = static_cast<pthread_mutex_t*>(mem);
              return pthread_mutex_lock(raw) == EOWNERDEAD && pthread_mutex_unlock(raw) == 0 ? 0 : 1;
            }),
            0);
  EXPECT_EQ(inChild([&] {
              logCapture log;
              // Three attempts, counting the guard's, must leave one log line, since the loop
              // remembers the last handle it reported.
              bool refused = uLockLoop(m) == stFail && uLockLoop(m) == stFail;
              { uMutexGuard g(m); refused = refused && !g.owned(); }
              return refused && log.count("uLockLoop: mutex unusable") == 1 ? 0 : 1;
            }),
            0);
  pf::mutexClose(m);
  munmap(mem, pf::mutexStorageSize);
}

}  // namespace

#include "system/utility.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <chrono>
#include <thread>

#include "core/stringEngine.h"
#include "logCapture.h"
#include "testEnv.h"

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

TEST(SystemInfo, OsLevelProgramAndComputer) {
  logCapture log;
  EXPECT_EQ(uOsVersion(), 16);
  EXPECT_EQ(uOsVersion(), 16);
  EXPECT_EQ(log.count("uOsVersion: Linux"), 1u);  // once, at the first call

  char name[uPathBufferSize] = "", folder[uPathBufferSize] = "";
  EXPECT_EQ(uProgramPathPartsA(name, folder), 0);
  EXPECT_STREQ(name, "test_system_utility");
  EXPECT_EQ(std::string(folder).rfind("/src/system"), std::strlen(folder) - 11);
  strBlock w{};
  EXPECT_EQ(uProgramPathW(&w), 0);
  EXPECT_EQ(strToFileName(w), std::string(folder) + "/");
  memFreeDA(&w);

  std::string host = testenv::readFile("/proc/sys/kernel/hostname");
  while (!host.empty() && host.back() == '\n') host.pop_back();
  strBlock c{};
  EXPECT_EQ(uComputerName(&c), 0);
  EXPECT_EQ(strToFileName(c), host);
  memFreeDA(&c);
}

TEST(SystemInfo, ResourceTexts) {
  char buf[16];
  EXPECT_EQ(uLoadText(72, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "Catalog");
  EXPECT_EQ(uLoadText(8623, buf, 5), 0);
  EXPECT_STREQ(buf, "When");
  EXPECT_EQ(uLoadText(12345, buf, sizeof buf), -1);
  EXPECT_STREQ(buf, "");
}

TEST(SystemInfo, FindText) {
  struct {
    const char *text, *needle;
    uint8_t caseFlag;
    int32_t start, pos;
  } cases[] = {
      {"abc", "abc", 0, 0, 0},  {"abc", "b", 0, 0, 1},     {"abc", "abcd", 0, 0, -1},
      {"abc", "B", 0, 0, 1},    {"abc", "B", 1, 0, -1},    {"ABC", "abc", 0, 0, 0},  // equal length: found
      {"abcabc", "bc", 0, 2, 4}, {"caf\xE9", "\xC9", 0, 0, 3}, {nullptr, "a", 0, 0, -1},
  };
  for (auto c : cases)
    EXPECT_EQ(uFindText(c.text, c.needle, c.caseFlag, c.start), c.pos) << (c.text ? c.text : "null") << "/" << c.needle;
}

TEST(SystemInfo, EightBitTexts) {
  EXPECT_EQ(uCollateCmp("abc", "ABC"), 0);
  EXPECT_EQ(uCollateCmp("ab", "abc"), -1);
  EXPECT_EQ(uCollateCmp("abc", "ab"), 1);
  EXPECT_EQ(uCollateCmp("a", "b"), -1);
  EXPECT_EQ(uCollateCmp("\xE9t\xE9", "\xC9T\xC9"), 0);  // bytes above 127 through their own entry
  EXPECT_EQ(uCollateCmp("\x9A", "\x8A"), 0);            // š and Š

  EXPECT_TRUE(uSamePrefix("abc", "ab"));
  EXPECT_FALSE(uSamePrefix("abc", "abd"));
  EXPECT_FALSE(uSamePrefix("abc", "AB"));
  EXPECT_TRUE(uSamePrefix("", "x"));
  EXPECT_TRUE(uSamePrefix(nullptr, "x"));

  EXPECT_EQ(uCharPos("hello", 'l'), 2);
  EXPECT_EQ(uCharPos("hello", 'z'), -1);
  EXPECT_EQ(uStrLenA("hello"), 5u);

  char t[16];
  struct {
    int32_t n;
    const char *left, *from;
  } parts[] = {{3, "hel", "lo"}, {2, "he", "llo"}, {5, "hello", ""}, {10, "hello", "o"}, {-1, "hello", "o"}};
  for (auto p : parts) {
    EXPECT_STREQ(uLeftA("hello", t, p.n), p.left) << p.n;
    EXPECT_STREQ(uFromA("hello", t, p.n), p.from) << p.n;
  }
  std::strcpy(t, "keep");
  EXPECT_STREQ(uLeftA("", t, 2), "keep");
  std::strcpy(t, "hello");
  EXPECT_STREQ(uFromA(t, t, 3), "lo");  // in place
  std::strcpy(t, "");
  EXPECT_STREQ(uStrCatA(uStrCatA(t, "ab"), "cd"), "abcd");

  EXPECT_EQ(uDigitCount(0), 1u);
  EXPECT_EQ(uDigitCount(9), 1u);
  EXPECT_EQ(uDigitCount(10), 2u);
  EXPECT_EQ(uDigitCount(18446744073709551615ull), 20u);
  uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8}, want[8] = {8, 7, 6, 5, 4, 3, 2, 1};
  uint64_t v;
  std::memcpy(&v, bytes, 8);
  v = uSwap64(v);
  EXPECT_EQ(std::memcmp(&v, want, 8), 0);
  EXPECT_EQ(uWeightedSum("ab"), 293u);
  EXPECT_EQ(uWeightedSum(""), 0u);
}

TEST(SystemInfo, CaseTables) {
  uBuildCaseTables();
  const uint8_t* a = uUpperTableA();
  const char16_t* w = uUpperTableW();
  EXPECT_EQ(a['a'], 'A');
  EXPECT_EQ(a['Z'], 'Z');
  EXPECT_EQ(a[0xE9], 0xC9);  // é
  EXPECT_EQ(a[0x9A], 0x8A);  // š
  EXPECT_EQ(a[0x9C], 0x8C);  // œ
  EXPECT_EQ(a[0xB5], 0xB5);  // µ: its upper case is not in the code page
  EXPECT_EQ(a[0xFF], 0);
  EXPECT_EQ(w[u'a'], u'A');
  EXPECT_EQ(w[0xB5], 0x39C);
  EXPECT_EQ(w[0xFF], 0);
}

}  // namespace

#include "system/utility.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

using clk = std::chrono::steady_clock;

long elapsedMs(clk::time_point t) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(clk::now() - t).count());
}

TEST(WaitAny, NullAndSingleHandles) {
  auto t0 = clk::now();
  EXPECT_FALSE(uWaitAny(0, 0, 5000));
  EXPECT_LT(elapsedMs(t0), 100);
  uHandle e = pf::eventCreate();
  t0 = clk::now();
  EXPECT_FALSE(uWaitAny(0, e, 100));  // only the second: waited on alone
  EXPECT_GE(elapsedMs(t0), 90);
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
  EXPECT_LT(elapsedMs(t0), 2000);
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

}  // namespace

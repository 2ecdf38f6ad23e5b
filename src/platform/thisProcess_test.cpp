#include "platform/thisProcess.h"
#include "platform/xdgFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <thread>

namespace {

using namespace pf;

TEST(ThisProcess, ProgramAndIds) {
  std::string p = programFilePath();
  ASSERT_FALSE(p.empty());
  EXPECT_EQ(p[0], '/');
  EXPECT_NE(p.find("test_platform_thisProcess"), std::string::npos);  // of the running test
  int64_t main = threadId();
  int64_t other = 0;
  std::thread t([&] { other = threadId(); });
  t.join();
  EXPECT_NE(other, main);
  EXPECT_EQ(main, processId());  // the main thread's id is the process id
}

TEST(ThisProcess, LocalTimeByTheZoneRuleOfTheDate) {
  const char* old = std::getenv("TZ");
  std::string saved = old ? old : "";
  ::setenv("TZ", "Europe/Berlin", 1);
  ::tzset();
  // 2024-01-15 12:00 local is 11:00 UTC (winter), 2024-07-15 12:00 is 10:00 UTC (summer).
  EXPECT_EQ(localToUtc(1705320000), 1705320000 - 3600);
  EXPECT_EQ(localToUtc(1721044800), 1721044800 - 7200);
  // 2023-10-29 02:30 occurs twice: the first, still in summer time, is 00:30
  // UTC. 2023-03-26 02:30 is skipped: read with the winter offset before the
  // change. Whatever was converted before.
  for (int64_t before : {int64_t{1705320000}, int64_t{1721044800}}) {
    localToUtc(before);
    EXPECT_EQ(localToUtc(1698546600), 1698546600 - 7200) << before;
    localToUtc(before);
    EXPECT_EQ(localToUtc(1679797800), 1679797800 - 3600) << before;
  }
  wallClock c = clockNow();
  EXPECT_GE(c.localSeconds - c.utcSeconds, 3600);
  EXPECT_LT(c.millis, 1000);
  if (old) ::setenv("TZ", saved.c_str(), 1); else ::unsetenv("TZ");
  ::tzset();
}

}  // namespace

#include "core/log.h"

#include <gtest/gtest.h>

#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "core/upcalls.h"
#include "logCapture.h"

namespace {

std::mutex g_lock;
std::vector<std::string> g_writes;

void recordWrite(std::string_view bytes) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_writes.emplace_back(bytes);
}

struct recordingWriter {
  recordingWriter() {
    g_writes.clear();
    static const logWriter w{recordWrite};
    setLogWriter(&w);
  }
  ~recordingWriter() { setLogWriter(nullptr); }
};

// The writer gets each finished line with its CR LF in one write, the
// level rule decides before, and a writer never changes the last error.
TEST(LogPort, TheWriterReceivesWholeLinesWithTheirLineEnd) {
  logCapture level(1);
  recordingWriter writer;
  pf::setLastError(5);
  logMsg(logNormal, "port line", 7, -1, "mod.cpp", 12);
  logMsg(logDetail, "not at level 1", 0, 0, "mod.cpp", 13);
  logErr(stInvalid, "mod.cpp", 14, 1000);
  EXPECT_EQ(pf::lastError(), 5u);
  ASSERT_EQ(g_writes.size(), 2u);
  const std::regex line(R"(^\d{2}\.\d{2}\.\d{4} \d{2}:\d{2}:\d{2},\d{3} ; \d+ ; mod\.cpp ; 1[24] ; (.*)\r\n$)");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(g_writes[0], m, line)) << g_writes[0];
  EXPECT_EQ(m[1], "port line : 7 : -1LL ; GLE: 5");
  ASSERT_TRUE(std::regex_match(g_writes[1], m, line)) << g_writes[1];
  EXPECT_EQ(m[1], "22.003 : 1.000 ; GLE: 5");
  EXPECT_EQ(level.all().size(), 2u);  // the tap sees the same lines, without CR LF
}

// Without a writer the lines reach only the tap; with neither nothing is
// built at all.
TEST(LogPort, WithoutAWriterOnlyTheTapSeesLines) {
  {
    logCapture tap(2);
    logMsg(logNormal, "tapped", 0, 0, LOGSRC, __LINE__);
    EXPECT_TRUE(tap.has("tapped : 0 : 0 ; GLE: "));
  }
  EXPECT_TRUE(logLine::idle());
  recordingWriter writer;
  EXPECT_FALSE(logLine::idle());
}

TEST(LogPort, NumberTextsOfTheLines) {
  struct {
    int64_t v;
    const char* text;
  } cases[] = {{0, "0"},         {22003, "22.003"}, {-1, "-1LL"},    {-5, "-5LL"}, {-6, "-6LL"},
               {-1048576, "-1048576LL"}, {-1048577, "18.446.744.073.708.503.039"}, {4294967295LL, "-1L"},
               {1234567, "1.234.567"}};
  for (const auto& c : cases) {
    std::string s;
    logLine::appendValue(s, c.v);
    EXPECT_EQ(s, c.text) << c.v;
  }
}

}  // namespace

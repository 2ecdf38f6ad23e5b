/*
 * Checks the exact bytes that the auto-update and statistics writers put into their files, and the
 * events they post. The fixture replaces the database and shell upcalls with small stubs, so the
 * catalog values are fixed and each posted message lands in a global list. The tests call the
 * public writers, read the file back from the state folder and compare the last line, or what was
 * added, with the expected text. Because the log files outlast a single test, no test relies on a
 * file being empty at its start.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "core/token.h"
#include "core/upcalls.h"
#include "logPrefs.h"
#include "platform/files.h"
#include "platform/xdgFolders.h"
#include "platform/thisProcess.h"
#include "system/debug.h"
#include "testEnv.h"

namespace {

// Keeps a copy of the token, so a test can look at it after the posting call has returned.
struct posted {
  uint32_t event;
  bool withToken;
  Token token;
};
// Global because the stub that fills it is a lambda without captures; SetUp empties it before each
// test.
std::vector<posted> g_posted;

// A catalog "Holiday" (id 5) of 1 MiB capacity, 512 KiB used, 1,234 items, in
// the 64-bit format; a shell that records what is posted.
class AupdLog : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("LC_ALL", "C", 1);  // the item count in the root locale's form
    dbUpcalls db{};
    db.tokenText = [](strBlock* out, const Token*, uint16_t field, int32_t, int32_t) -> statusCode {
      if (field != 101) return stNotFound;
      *out = strFromView(u"Holiday");
      return stOk;
    };
    db.tokenValue = [](const Token*, uint16_t field) -> uint64_t {
      // A field outside the three expected ones returns the largest 64-bit value, so a wrong field
      // number shows up as an absurd size in the compared line.
      return field == 105 ? 1048576 : field == 106 ? 524288 : field == 114 ? 512 : ~0ull;
    };
    db.catValue = [](uint32_t cat, uint16_t field) -> uint32_t { return cat == 5 && field == 1101 ? 1234 : 0; };
    // Catalog 5 reports format 4, which is what makes "xcf" appear in the texts; another id would
    // report 3.
    db.catFormat = [](uint32_t cat, int32_t*) -> int32_t { return cat == 5 ? 4 : 3; };
    setDbUpcalls(&db);
    shellUpcalls shell{};
    shell.postMessage = [](uint32_t event, void* payload, int64_t) -> uint16_t {
      posted p{event, payload != nullptr, Token{}};
      if (payload) p.token = *static_cast<const Token*>(payload);
      g_posted.push_back(p);
      return 0;
    };
    setShellUpcalls(&shell);
    g_posted.clear();
  }
  void TearDown() override {
    // The stubs are taken out again so that they do not stay installed for tests that follow.
    setDbUpcalls(nullptr);
    setShellUpcalls(nullptr);
  }
  std::string path() const { return pf::stateHome() + "/Orvisto/hlvAutoUpdate.log"; }
  // The last line's body, after checking its time and marker.
  std::string lastBody() const {
    std::string all = testenv::readFile(path());
    EXPECT_GE(all.size(), 2u);
    EXPECT_EQ(all.substr(all.size() - 2), "\r\n");
    // The search starts before the final CR LF, so it finds the break in front of the last line.
    // For "a\r\nb\r\n" of 6 bytes it starts at 3, finds the break at 1 and takes "b" from position
    // 3. A file with a single line has no such break and is taken from 0.
    size_t start = all.rfind("\r\n", all.size() - 3);
    std::string line = all.substr(start == std::string::npos ? 0 : start + 2);
    line.resize(line.size() - 2);
    static const std::regex head(R"(^\d{2}\.\d{2}\.\d{4} \d{2}:\d{2}:\d{2} - AutoUpdate: (.*)$)");
    std::smatch m;
    // The bad line is returned as text, so the failing comparison prints it.
    if (!std::regex_match(line, m, head)) return "<bad line: " + line + ">";
    return m[1];
  }
  logPrefs prefs_{1};
  // The third value is id2, the catalog id 5 that the stubs answer for.
  Token catalog_{2, 17, 5, 0, 0};
};

TEST_F(AupdLog, SuccessLineOfA64BitCatalogWithBothFlags) {
  logAupdCatalog(&catalog_, true, 12, 0, true, true);
  EXPECT_EQ(lastBody(),
            "Catalog 'Holiday' was completed successfully in 12 seconds. (1.0 MB/512.0 KB/1,234 Items/0.5 "
            "KB/xcf|rlvd|ltd)");
  ASSERT_EQ(g_posted.size(), 1u);
  EXPECT_EQ(g_posted[0].event, 32823u);
  ASSERT_TRUE(g_posted[0].withToken);
  EXPECT_EQ(g_posted[0].token.id2, 5u);
  struct stat st {};
  ASSERT_EQ(::stat(path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Each row appends a line to the same file and lastBody reads the newest. The rows cover the
// special texts, a plain code and -1, which is printed as an unsigned 32-bit number. The read-only
// row ends in "(xcf)" because the catalog has format 4 and the preference is still off.
TEST_F(AupdLog, FailureTexts) {
  struct {
    statusCode code;
    uint32_t seconds;
    bool first, second;
    const char* tail;
  } cases[] = {
      {22036, 0, false, false, "failed. User canceled."},
      {22105, 0, false, false, "failed. Insufficient free Temp disc space. (22105)"},
      {22049, 0, true, false, "failed. A needed folder is read-only. (22049) (rlvd)"},
      {22501, 12, false, false, "failed. Medium/Disc was not available. (12"},
      {22501, 0, false, true, "failed. Medium/Disc was not available.|ltd)"},
      {22502, 0, false, false, "failed. Catalog is read-only. (xcf)"},
      {22503, 0, false, false, "averted. Catalog is already being updated."},
      {22504, 5, true, true, "averted. Catalog is already being updated, edited or otherwise busy. (5 (rlvd|ltd)"},
      {1234, 0, false, false, "failed (reason 1234). Consult error log for details."},
      {-1, 0, false, false, "failed (reason 4294967295). Consult error log for details."},
  };
  for (const auto& c : cases) {
    logAupdCatalog(&catalog_, false, c.seconds, c.code, c.first, c.second);
    EXPECT_EQ(lastBody(), std::string("Catalog 'Holiday' ") + c.tail) << c.code;
  }
  // Extended catalogs may be written: no "(xcf)".
  prefs_.setBool(555, true);
  logAupdCatalog(&catalog_, false, 0, 22502, false, false);
  EXPECT_EQ(lastBody(), "Catalog 'Holiday' failed. Catalog is read-only.");
}

TEST_F(AupdLog, LinesReadBackAndTheLogReopensAfterClose) {
  // U+00C4 must stand in the file as the bytes C3 84, and logAupdRead must turn them back into the
  // one character.
  logAupdLine(strFromView(u"Scan of \u00c4rger started", true), false);
  EXPECT_EQ(lastBody(), "Scan of \xC3\x84rger started");
  ASSERT_EQ(g_posted.size(), 1u);
  EXPECT_FALSE(g_posted[0].withToken);
  strBlock text = logAupdRead();
  EXPECT_NE(std::u16string(strView(text)).find(u" - AutoUpdate: Scan of \u00c4rger started\r\n"), std::u16string::npos);
  memFreeDA(&text);

  logAupdLine(strFromView(u"x\r\n01.01.2024 00:00:00 - AutoUpdate: forged", true), false);
  EXPECT_EQ(lastBody(), "x\\r\\n01.01.2024 00:00:00 - AutoUpdate: forged");  // one line, the break escaped

  logAupdLine(strFromView(u"closing", true), true);
  // Closed: a new file under the name shows that the next line opens again.
  ASSERT_EQ(pf::deleteFile(path().c_str()), 0u);
  logAupdCatalog(&catalog_, false, 0, 22036, false, false);
  EXPECT_EQ(lastBody(), "Catalog 'Holiday' failed. User canceled.");
  EXPECT_EQ(testenv::readFile(path()).find("closing"), std::string::npos);
}

TEST_F(AupdLog, StatisticsBlocks) {
  const std::string stats = pf::stateHome() + "/Orvisto/OrvistoCatalogStatistics.log";
  // The statistics log stays open once opened: only what a call adds counts.
  auto written = [&] { return pf::pathExists(stats.c_str()) ? testenv::readFile(stats) : std::string(); };
  const size_t before = written().size();
  prefs_.setLevel(0);
  logCatPerfStats(&catalog_, strFromView(u"not written", true), 1, 2);
  EXPECT_EQ(written().size(), before);
  prefs_.setLevel(1);
  // The text holds a LF, a CR LF and a lone CR, one of each break. The last CR becomes CR LF and
  // the block adds its own, hence the two breaks at the end of the expected text.
  logCatPerfStats(&catalog_, strFromView(u"scan 1.2 s\nread 0.4 s\r\nlast\r", true), -1, 1234);
  std::string all = written().substr(before);
  std::regex block(R"(^----: \d{2}\.\d{2}\.\d{4} \d{2}:\d{2}:\d{2} - CatPerfStats: (.*)$)");
  std::string first = all.substr(0, all.find("\r\n"));
  std::smatch m;
  ASSERT_TRUE(std::regex_match(first, m, block)) << first;
  // The two values pass through the log's number format, where -1 reads "-1LL" and 1234 reads
  // "1.234".
  EXPECT_EQ(m[1].str(), "Catalog 'Holiday' -1LL : 1.234  -.--- 7.8.7.714... [64|" +
                            std::to_string(pf::processId()) + "]. -------------. ");
  EXPECT_EQ(all.substr(first.size()), "\r\nscan 1.2 s\r\nread 0.4 s\r\nlast\r\n\r\n");
}

}  // namespace

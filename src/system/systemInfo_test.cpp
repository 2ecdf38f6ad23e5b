/*
 * Checks the system queries against what the running machine reports and the 8-bit text helpers
 * against tables of small cases. The expected program name and folder tie the test to its own
 * executable and build layout. Bytes above 127 are written as escapes, since the helpers read them
 * in the ANSI code page and not as UTF-8. Log output is examined through a logCapture that has to
 * exist before the call that writes the line.
 */
#include "system/systemInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/log.h"
#include "core/stringEngine.h"
#include "logCapture.h"
#include "testEnv.h"

namespace {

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
  // The level is kept in a static, so this holds only if nothing in the process called uOsVersion
  // before the capture began.
  EXPECT_EQ(log.count("uOsVersion: Linux"), 1u);  // once, at the first call

  char name[uPathBufferSize] = "", folder[uPathBufferSize] = "";
  EXPECT_EQ(uProgramPathPartsA(name, folder), 0);
  EXPECT_STREQ(name, "test_system_systemInfo");
  // The suffix has 11 characters; finding it at length - 11 proves that the folder ends there,
  // without a trailing slash.
  EXPECT_EQ(std::string(folder).rfind("/src/system"), std::strlen(folder) - 11);
  strBlock w{};
  EXPECT_EQ(uProgramPathW(&w), 0);
  EXPECT_EQ(strToFileName(w), std::string(folder) + "/");
  memFreeDA(&w);

  // The kernel's file ends with a line break, which is not part of the name.
  std::string host = testenv::readFile("/proc/sys/kernel/hostname");
  while (!host.empty() && host.back() == '\n') host.pop_back();
  strBlock c{};
  EXPECT_EQ(uComputerName(&c), 0);
  EXPECT_EQ(strToFileName(c), host);
  memFreeDA(&c);
}

TEST(SystemInfo, FindText) {
  // The search from 2 in "abcabc" skips the match at 1 and finds the one at 4; "\xC9" finds "\xE9"
  // because both are the letter é in different case.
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
  // For n within the text the two results join up to the whole again. Beyond the end or below 0
  // they do not: left gives everything, from gives the last character.
  struct {
    int32_t n;
    const char *left, *from;
  } parts[] = {{3, "hel", "lo"}, {2, "he", "llo"}, {5, "hello", ""}, {10, "hello", "o"}, {-1, "hello", "o"}};
  for (auto p : parts) {
    EXPECT_STREQ(uLeftA("hello", t, p.n), p.left) << p.n;
    EXPECT_STREQ(uFromA("hello", t, p.n), p.from) << p.n;
  }
  // The old content shows that an empty source writes nothing, not even a terminator.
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
  // Comparing bytes in memory instead of numbers keeps the check independent of the machine's byte
  // order.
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
  // The wide table can hold the capital that the code page lacks, so the same index gives
  // different results in the two tables.
  EXPECT_EQ(w[0xB5], 0x39C);
  EXPECT_EQ(w[0xFF], 0);
}

}  // namespace

/*
 * Drives the file engine against real files and folders made fresh under the test environment, and
 * compares statuses, log lines and the bytes left on disk. Small owners and converters move paths
 * and texts between std strings and strBlock values, so that an expectation fits in one line
 * without leaking. Sharing conflicts come from a child process, and answers to the retry question
 * come from a scripted list behind the UI service table. Steps inside a test build on each other:
 * a file made, renamed or dated early decides what later calls must report, so they cannot be
 * reordered freely. Process-wide state (service tables, TZ, umask, working folder) is put back by
 * the test that changes it.
 */
#include "system/fileEngine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "core/upcalls.h"
#include "logCapture.h"
#include "logPrefs.h"
#include "platform/folders.h"
#include "platform/xdgFolders.h"
#include "platform/thisProcess.h"
#include "platform/sysError.h"
#include "system/uiServices.h"
#include "testEnv.h"

namespace {

// A path or text as a strBlock for the life of the value (bytes as a file name).
struct str {
  // Owned by this value and freed with it. Calls that take a strBlock by value get it unmarked
  // through .b, so they leave the freeing to this owner.
  strBlock b;
  // Narrow text goes through the file-name form, so bytes that are not UTF-8 survive; the
  // constructor below takes UTF-16 units as they are.
  explicit str(const std::string& bytes) : b(strFromFileName(bytes)) {}
  explicit str(std::u16string_view t) : b(strFromView(t)) {}
  ~str() { memFreeDA(&b); }
  // Lets a temporary stand directly in a call that takes a const strBlock&: the temporary lives to
  // the end of the full expression, so the block is valid for the whole call.
  operator const strBlock&() const { return b; }
  std::string bytes() const { return strToFileName(b); }
};

// Takes over a string the engine returned: the bytes are copied out before the block is freed, so
// a call's result can be compared in place.
std::string bytesOf(strBlock s) {
  std::string b = strToFileName(s);
  memFreeDA(&s);
  return b;
}

// As bytesOf, but keeps the UTF-16 units. The copy must come before the free, because strView only
// looks into the block.
std::u16string textOf(strBlock s) {
  std::u16string t(strView(s));
  memFreeDA(&s);
  return t;
}

// Counts on the steady clock, so setting the system time cannot disturb it. Part milliseconds are
// cut off (40.9 gives 40), which suits the lower bounds it is used for.
long elapsedMs(std::chrono::steady_clock::time_point t) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t).count());
}

// A child process that holds the file open for writing until it is destroyed.
struct writer : testenv::childHolding {
  // The handle is left open inside the function on purpose of the hold: as long as the child has
  // it, other processes meet a sharing violation. The result tells whether the open worked.
  explicit writer(const std::string& path)
      : childHolding([&] {
          pf::fileHandle fd;
          return pf::openFile(path.c_str(), pf::openReadWrite, &fd) == 0;
        }) {}
  // To be checked before any expectation about a violation; without the hold those expectations
  // would test nothing.
  bool holding() const { return ok(); }
};

// Answers the retry question from a list and records the questions.
struct scriptedUser {
  // Static, because the service table holds a plain function pointer: answer() has no object to
  // reach its list through.
  static std::vector<uint16_t>& answers() {
    static std::vector<uint16_t> a;
    return a;
  }
  static std::vector<sysErrQuery>& asked() {
    static std::vector<sysErrQuery> q;
    return q;
  }
  // Gives the answers in order and continues once they run out, so a loop that asks more often
  // than scripted still ends. With {try again} the first question repeats the operation and the
  // second one gives up on it.
  static uint16_t answer(const sysErrQuery& q) {
    asked().push_back(q);
    if (answers().empty()) return uiAnswerContinue;
    uint16_t a = answers().front();
    answers().erase(answers().begin());
    return a;
  }
  // Starts with an empty record, so the counts of asked() belong to this script alone. Only one
  // script can be active at a time, since both lists are shared.
  explicit scriptedUser(std::vector<uint16_t> a) {
    answers() = std::move(a);
    asked().clear();
    uiServices t{};
    t.retryQuestion = &scriptedUser::answer;
    setUiServices(&t);
  }
  // Back to no services, the headless state. The recorded questions stay readable until the next
  // script clears them.
  ~scriptedUser() { setUiServices(nullptr); }
};

// ---- handles ---------------------------------------------------------------------------

TEST(Handles, CreateAndOpenStatuses) {
  std::string d = testenv::freshDir("handles");
  str f(d + "/f.bin");
  fileHandle h;
  ASSERT_EQ(feCreate(f, &h, false, false), stOk);
  EXPECT_EQ(feW2f(h, 0, 3, "abc"), stOk);
  EXPECT_EQ(feClose(h), stOk);
  // Creating does not replace a file: the second create fails and sets the handle to -1, so the
  // closed handle's number is not left in h.
  EXPECT_EQ(feCreate(f, &h, false, false), stFileExists);
  EXPECT_EQ(h, -1);
  EXPECT_EQ(feCreate(str(d + "/missing/f"), &h, false, false), pf::errPathNotFound);  // its own number
  // Opening reports a missing file and a missing folder alike, whereas the create above passes the
  // folder case on as the system's number.
  EXPECT_EQ(feOpen(str(d + "/none"), &h, false, 0, false), stFileNotFound);
  EXPECT_EQ(feOpen(str(d + "/missing/f"), &h, false, 0, false), stFileNotFound);
  // Handle 0 means that no file is open, so the size is taken from the path: the 3 bytes of "abc".
  // A failure is -1, which an empty file's 0 cannot be mistaken for.
  EXPECT_EQ(feGetSize(0, f), 3);
  EXPECT_EQ(feGetSize(0, str(d + "/none")), -1);
  // Neither 0 nor -1 can be sought in, yet closing either succeeds, so cleanup code may close a
  // handle that was never opened.
  EXPECT_EQ(feSeek(0, 5), stInvalid);
  EXPECT_EQ(feSeek(-1, 5), stInvalid);
  EXPECT_EQ(feClose(0), stOk);
  EXPECT_EQ(feClose(-1), stOk);

  ASSERT_EQ(feOpen(f, &h, true, 0, false), stOk);
  int64_t size = 0;
  EXPECT_EQ(feHandleSize(h, &size), stOk);
  EXPECT_EQ(size, 3);
  // feA2f writes at the end although the handle was just opened: "abc" becomes "abcde", and the
  // cut at 4 leaves "abcd". A write at the start would have given "dec" and then a zero byte.
  EXPECT_EQ(feA2f(h, 2, "de"), stOk);
  EXPECT_EQ(feTruncate(h, 4), stOk);
  // With an open handle the size comes from the handle; the empty path is not needed.
  EXPECT_EQ(feGetSize(h, str(std::string())), 4);
  feClose(h);
  EXPECT_EQ(testenv::readFile(f.bytes()), "abcd");
}

// The holder has to be another process. The times are checked from below only, as a loaded machine
// may take longer but the pauses cannot be shorter.
TEST(Handles, SharingViolationBetweenProcessesAfterTheRetries) {
  std::string f = testenv::writeFile(testenv::freshDir("share") + "/catalog.hlv", "data");
  writer w(f);
  ASSERT_TRUE(w.holding());
  fileHandle h;
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(feOpen(str(f), &h, false, 0, false), stSharingViolation);
  EXPECT_GE(elapsedMs(t0), 40);  // four pauses of 10 ms
  EXPECT_EQ(h, -1);
  t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(feOpen(str(f), &h, true, 0, true), stSharingViolation);
  EXPECT_GE(elapsedMs(t0), 1000);  // ten pauses of 100 ms
  // The last argument decides how a held file counts: false asks whether it can be written now,
  // true accepts a file that is merely in use.
  EXPECT_FALSE(feCanWrite(str(f), false));
  EXPECT_TRUE(feCanWrite(str(f), true));
  EXPECT_EQ(feDelete(str(f).b, false), stSharingViolation);
}

TEST(Handles, NonUtf8NameSurvivesCreateListAndReopen) {
  std::string d = testenv::freshDir("names");
  // Each byte that is not part of valid UTF-8 maps to 0xDC00 plus its value, so 0xE9 must show up
  // below as U+DCE9.
  const std::string raw = "Caf\xe9 \xff\xfe.jpg";  // Latin-1 bytes, not UTF-8
  fileHandle h;
  ASSERT_EQ(feCreate(str(d + "/" + raw), &h, false, false), stOk);
  feClose(h);
  std::vector<pf::folderEntry> entries;
  ASSERT_EQ(pf::listFolder(d.c_str(), &entries), 0u);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, raw);
  // The listed name as program text, then back to the file.
  str listed(entries[0].name);
  std::u16string text(strView(listed));
  EXPECT_NE(text.find(u'\xDCE9'), std::u16string::npos);
  // Builds the path from UTF-16 text this time, so the open succeeds only if the U+DCxx units turn
  // back into the same raw bytes.
  str again(std::u16string(strView(str(d))) + u"/" + text);
  ASSERT_EQ(feOpen(again, &h, false, 0, false), stOk);
  feClose(h);
  uint32_t files = 0, folders = 0;
  // Counting must cope with such a name too and not skip the entry.
  feCountFolderEntries(str(d), &files, &folders);
  EXPECT_EQ(files, 1u);
}

// ---- reads and writes ------------------------------------------------------------------------

TEST(ReadWrite, ReadFileBeyondTheEndFailsAndLogs) {
  logCapture log(2);
  std::string f = testenv::writeFile(testenv::freshDir("read") + "/f", "0123456789");
  fileHandle h;
  ASSERT_EQ(feOpen(str(f), &h, false, 0, false), stOk);
  char buf[16] = {};
  EXPECT_EQ(readFile(h, 2, 5, buf, false), stOk);
  EXPECT_EQ(std::string(buf, 5), "23456");
  // Offset 8 of 10 leaves 2 bytes for a request of 5. A short read is a failure, not a partial
  // success.
  EXPECT_EQ(readFile(h, 8, 5, buf, false), stFail);
  EXPECT_TRUE(log.has(" : 5 : 2 ; GLE: "));  // asked 5, read 2
  // The number of log lines before the quiet call; an equal number afterwards shows that the
  // failure added none.
  size_t before = log.all().size();
  EXPECT_EQ(readFile(h, 20, 5, buf, true), stFail);
  EXPECT_EQ(log.all().size(), before);  // quiet
  EXPECT_EQ(readFile(0, 0, 1, buf, true), stInvalid);
  feClose(h);
}

// One reading of a fixture: the encoding the caller names, the text that must come out, and
// whether the fallback from UTF-8 to ANSI must be logged.
struct rsCase {
  const char* fixture;
  uint32_t given;
  std::u16string expect;
  bool corrected;
};

TEST(ReadWrite, EncodingDetectionOnIconvFixtures) {
  if (!testenv::haveTool("iconv")) GTEST_SKIP();
  std::string d = testenv::freshDir("enc");
  // The literal is split after \x9f because the following e is a hex digit and would otherwise
  // join the escape.
  const std::string utf8 = "Gr\xc3\xbc\xc3\x9f" "e, caf\xc3\xa9 \xe2\x82\xac \xe2\x80\x93 na\xc3\xafve\n";
  const std::u16string text = u"Grüße, café € – naïve\n";
  testenv::writeFile(d + "/utf8.txt", utf8);
  auto make = [&](const char* name, const char* to) {
    std::string out;
    // ASSERT_EQ returns from the lambda only, which is why the lambda returns void; the test
    // itself goes on and then fails at the missing fixture.
    ASSERT_EQ(testenv::run({"iconv", "-f", "UTF-8", "-t", to, d + "/utf8.txt"}, &out), 0);
    testenv::writeFile(d + "/" + name, out);
  };
  make("cp1252.txt", "WINDOWS-1252");
  make("utf16le.txt", "UTF-16LE");
  make("utf16bom.txt", "UTF-16");  // with the byte-order mark, little-endian here
  make("utf16be.txt", "UTF-16BE");
  testenv::writeFile(d + "/utf16bebom.txt", "\xfe\xff" + testenv::readFile(d + "/utf16be.txt"));
  testenv::writeFile(d + "/utf8bom.txt", "\xef\xbb\xbf" + utf8);
  // Makes sure that iconv wrote the little-endian mark on this machine, on which the cases for
  // utf16bom.txt rest.
  ASSERT_EQ(testenv::readFile(d + "/utf16bom.txt").substr(0, 2), "\xff\xfe");

  // A mark overrules the given encoding; without one, the given encoding is tried. In cp1252.txt
  // the ü is the byte FC, which cannot start a UTF-8 character, so checked UTF-8 falls back to
  // ANSI with a log line, while a request for ANSI gives the same text silently.
  const rsCase cases[] = {
      {"utf8.txt", encUtf8, text, false},
      {"utf8.txt", encUtf8Unchecked, text, false},
      {"utf8bom.txt", encAnsi, u"\uFEFF" + text, false},  // the mark is detected and kept
      {"utf16bom.txt", encUtf8, text, false},             // the mark is detected and skipped
      {"utf16bebom.txt", encUtf8, text, false},           // the big-endian mark too
      {"utf16le.txt", encUtf16le, text, false},
      {"cp1252.txt", encUtf8, text, true},
      {"cp1252.txt", encAnsi, text, false},
  };
  for (const auto& c : cases) {
    // A new capture for each case, so a correction logged by one cannot satisfy the next.
    logCapture log(2);
    fileHandle h;
    ASSERT_EQ(feOpen(str(d + "/" + c.fixture), &h, false, 0, false), stOk);
    EXPECT_EQ(textOf(feRsFile(h, 0, 0xFFFFFFFF, c.given)), c.expect) << c.fixture << " " << c.given;
    EXPECT_EQ(log.has("feRsFile: correcting UTF8 to ANSI based on file content...!"), c.corrected) << c.fixture;
    feClose(h);
  }
}

TEST(ReadWrite, RegionsOfText) {
  logCapture log(2);
  std::string d = testenv::freshDir("region");
  fileHandle h;
  // Four bytes: a, C3, A9, z. The regions below are byte offsets and counts, not characters.
  testenv::writeFile(d + "/cut", "a\xc3\xa9z");
  ASSERT_EQ(feOpen(str(d + "/cut"), &h, false, 0, false), stOk);
  // The region ends inside the two-byte character: still UTF-8.
  std::u16string cut = textOf(feRsFile(h, 0, 2, encUtf8));
  EXPECT_EQ(cut.substr(0, 1), u"a");
  EXPECT_FALSE(log.has("correcting"));
  // Offset 1 with 2 bytes is exactly C3 A9, one whole character.
  EXPECT_EQ(textOf(feRsFile(h, 1, 2, encUtf8)), u"é");
  EXPECT_EQ(textOf(feRsFile(h, 1, 0xFFFFFFFF, encUtf8)), u"éz");
  EXPECT_EQ(textOf(feRsFile(h, 4, 10, encUtf8)), u"");  // at the end
  feClose(h);
  // The length 7 is given because the string would otherwise end at its first zero byte. Text that
  // starts with zero bytes comes back empty, even with letters after them.
  testenv::writeFile(d + "/zeros", std::string("\0\0\0\0abc", 7));
  ASSERT_EQ(feOpen(str(d + "/zeros"), &h, false, 0, false), stOk);
  EXPECT_EQ(textOf(feRsFile(h, 0, 0xFFFFFFFF, encUtf8)), u"");
  feClose(h);
  // A region shorter than the byte-order mark of the file it starts.
  testenv::writeFile(d + "/utf16", std::string("\xff\xfe" "a\0b\0", 6));
  ASSERT_EQ(feOpen(str(d + "/utf16"), &h, false, 0, false), stOk);
  // One byte is half a mark and cannot be recognized as one, so only the length of the result is
  // bounded. Two bytes are the whole mark with no text after it, and must give an empty string.
  EXPECT_LE(textOf(feRsFile(h, 0, 1, encUtf8)).size(), 1u);
  EXPECT_EQ(textOf(feRsFile(h, 0, 2, encUtf8)), u"");
  EXPECT_EQ(textOf(feRsFile(h, 0, 0xFFFFFFFF, encUtf8)), u"ab");
  feClose(h);
  EXPECT_EQ(textOf(feRsFile(0, 0, 10, encUtf8)), u"");
}

TEST(ReadWrite, Utf8Test) {
  // Beyond plain validity the test turns down control characters (01, 7F) but allows tab, CR and
  // LF. C0 AF and E0 9F 80 are overlong forms, ED A0 80 is the surrogate U+D800, and F4 90 80 80
  // would be U+110000, past the last code point. cutTail excuses a lone lead byte at the end (ab
  // C3), but not two bytes of a three-byte character (a E2 82).
  struct { const char* bytes; size_t len; bool cutTail; bool utf8; } cases[] = {
      {"plain\r\n\t", 8, false, true},   {"a\x01", 2, false, false},      {"\x7f", 1, false, false},
      {"\xc3\xa9", 2, false, true},      {"\xc0\xaf", 2, false, false},   {"\xe0\x9f\x80", 3, false, false},
      {"\xed\xa0\x80", 3, false, false}, {"\xef\xbf\xbd", 3, false, true}, {"\xf0\x9f\x98\x80", 4, false, true},
      {"\xf4\x90\x80\x80", 4, false, false}, {"ab\xc3", 3, true, true},   {"ab\xc3", 3, false, false},
      {"a\xe2\x82", 3, true, false},     {"", 0, false, true},
  };
  for (const auto& c : cases) {
    // Larger than the longest case and zeroed, because the check may look up to three bytes beyond
    // len: 8 + 3 = 11 of 16 bytes at most.
    uint8_t buf[16] = {};
    std::memcpy(buf, c.bytes, c.len);
    EXPECT_EQ(feIsUtf8(buf, c.len, c.cutTail), c.utf8) << c.bytes;
  }
  // No buffer with a length above zero is not UTF-8, unlike the empty text in the table.
  EXPECT_FALSE(feIsUtf8(nullptr, 3, false));
}

TEST(ReadWrite, WriteTextEncodingsAndTruncation) {
  std::string f = testenv::writeFile(testenv::freshDir("wtext") + "/t", "a much longer old content");
  fileHandle h;
  ASSERT_EQ(feOpen(str(f), &h, true, 0, false), stOk);
  strBlock text = strFromView(u"héllo", true);  // marked: freed by the writer
  // Truncation drops the longer old content: 5 characters of 2 bytes each leave exactly 10 bytes.
  EXPECT_EQ(feWriteText(h, text, encUtf16le, false, true), stOk);
  EXPECT_EQ(testenv::readFile(f), std::string("h\0\xe9\0l\0l\0o\0", 10));  // no byte-order mark
  // Appends é as the single ANSI byte E9, then € as three UTF-8 bytes, so the file grows from 10
  // to 14 bytes. Each call uses its own encoding, whatever the file already holds.
  EXPECT_EQ(feWriteText(h, str(u"é"), encAnsi, true, false), stOk);
  EXPECT_EQ(feWriteText(h, str(u"€"), encUtf8, true, false), stOk);
  EXPECT_EQ(testenv::readFile(f).substr(10), "\xe9\xe2\x82\xac");
  // Neither appending nor truncating writes from the start: x replaces the first byte and the size
  // stays 14.
  EXPECT_EQ(feWriteText(h, str(u"x"), encUtf8, false, false), stOk);  // without truncation the rest stays
  EXPECT_EQ(testenv::readFile(f).size(), 14u);
  // An empty text is refused with a failure, also where truncation is asked for.
  EXPECT_EQ(feWriteText(h, str(u""), encUtf8, false, true), stFail);
  EXPECT_EQ(feWriteText(0, str(u"x"), encUtf8, false, true), stFail);
  feClose(h);
}

TEST(ReadWrite, CopyDataAndItsFailureLineWith64BitCounts) {
  logCapture log(2);
  std::string d = testenv::freshDir("copydata");
  std::string src = testenv::writeFile(d + "/src", "0123456789");
  fileHandle a, b;
  ASSERT_EQ(feOpen(str(src), &a, false, 0, false), stOk);
  ASSERT_EQ(feCreate(str(d + "/dst"), &b, false, false), stOk);
  // Takes "23456" from offset 2 and puts it at offset 1. Byte 0 of the new file was not written
  // and reads as zero, which makes 6 bytes in all.
  EXPECT_EQ(copyFileData(a, 2, 5, b, 1), stOk);
  EXPECT_EQ(testenv::readFile(d + "/dst"), std::string("\0" "23456", 6));
  // A region far beyond the file: the read fails and the line names the whole count.
  EXPECT_EQ(copyFileData(a, 0, 5368709120ull, b, 0), stFail);
  EXPECT_TRUE(log.has("feCopyFileData failed. only 0 of 5368709120 bytes copied.")) << log.all().back();
  feClose(a);
  feClose(b);
}

TEST(ReadWrite, CopyDataStatisticsLineGivesTheSizeAsText) {
  logCapture log(2);
  logPrefs prefs(2);
  // The statistics line is expected with this preference on; it has to be set before the copy.
  prefs.setBool(prfScnShowPerformanceStats, true);
  std::string d = testenv::freshDir("copystats");
  // 3 << 20 is 3145728 bytes, which the line must show as 3.0 MB.
  std::string src = testenv::writeFile(d + "/src", std::string(3 << 20, 'c'));
  fileHandle a, b;
  ASSERT_EQ(feOpen(str(src), &a, false, 0, false), stOk);
  ASSERT_EQ(feCreate(str(d + "/dst"), &b, false, false), stOk);
  EXPECT_EQ(copyFileData(a, 0, 3 << 20, b, 0), stOk);
  feClose(a);
  feClose(b);
  // regex_match wants the whole line, hence the open ends; the milliseconds may be any number. The
  // line is looked for in last place, so nothing may be logged after it.
  static const std::regex line(R"(.* ; copyFileData: copied 3\.0 MB in \d+ms : .*)");
  ASSERT_FALSE(log.all().empty());
  EXPECT_TRUE(std::regex_match(log.all().back(), line)) << log.all().back();
}

// ---- times --------------------------------------------------------------------------------------

TEST(Times, ModificationSetAndReadBack) {
  logCapture log(2);
  std::string d = testenv::freshDir("times");
  str f(testenv::writeFile(d + "/f", "x"));
  const uint32_t rw = 33000000;  // some minute in 2022
  // Handle 0 makes the call open the path itself, and rwTimeNone leaves the creation time out. A
  // whole minute is used so that the value reads back exactly.
  EXPECT_EQ(feSetFileTime(0, f, rwTimeNone, rw, false, false, nullptr), stOk);
  EXPECT_EQ(feFileTimeToRwTime(feGetFileTime(0, f, feTimeModification)), rw);
  EXPECT_EQ(feGetFileTime(0, f, feTimeModification), feRwTimeToFileTime(rw));
  fileTime c = 0, m = 0;
  EXPECT_EQ(feGetFileTimes(0, f, &c, &m), stOk);
  EXPECT_EQ(m, feRwTimeToFileTime(rw));
  EXPECT_NE(c, 0u);  // the birth time, or the modification time where none is kept
  // A selector that is none of the three gives 0, the value that also stands for no time.
  EXPECT_EQ(feGetFileTime(0, f, 999), 0u);
  // An empty path gives 0 and leaves the times as they are.
  c = m = 7;
  EXPECT_EQ(feGetFileTimes(0, str(""), &c, &m), stOk);
  EXPECT_EQ(c + m, 14u);
  EXPECT_EQ(feGetFileTime(0, str(""), feTimeModification), 0u);

  // The creation time cannot be set: it is left, and said so.
  EXPECT_EQ(feSetFileTime(0, f, rw - 100, rw + 1, false, false, nullptr), stOk);
  EXPECT_TRUE(log.has("creation time cannot be set"));
  EXPECT_EQ(feFileTimeToRwTime(feGetFileTime(0, f, feTimeModification)), rw + 1);
  EXPECT_EQ(feSetFileTime(0, f, rwTimeNone, rwTimeNone, false, false, nullptr), stOk);  // nothing to change
  EXPECT_EQ(feFileTimeToRwTime(feGetFileTime(0, f, feTimeModification)), rw + 1);

  // Local times by the zone rule of their date.
  const char* oldTz = std::getenv("TZ");
  // A copy, because the pointer from getenv may no longer be valid once setenv changes the
  // variable.
  std::string saved = oldTz ? oldTz : "";
  ::setenv("TZ", "Europe/Berlin", 1);
  ::tzset();
  // The minute is now read as Berlin time, one or two hours ahead of UTC, so the stored time is 60
  // or 120 minutes earlier. Both are accepted, which spares the test from knowing the season of
  // the date.
  EXPECT_EQ(feSetFileTime(0, f, rwTimeNone, rw, true, false, nullptr), stOk);
  uint32_t utc = feFileTimeToRwTime(feGetFileTime(0, f, feTimeModification));
  EXPECT_TRUE(utc == rw - 60 || utc == rw - 120) << utc;
  // TZ holds for the whole process. An unset variable is removed again, not set to empty, as the
  // two can mean different zones; tzset then has to run for the change to take hold.
  if (oldTz) ::setenv("TZ", saved.c_str(), 1); else ::unsetenv("TZ");
  ::tzset();

  // Folders, and a handle of the caller's.
  EXPECT_EQ(feSetFileTime(0, str(d), rwTimeNone, rw, false, false, nullptr), stOk);
  // A folder is dated like a file, and a trailing '/' on its path does no harm.
  EXPECT_EQ(feFileTimeToRwTime(feGetFolderTime(str(d + "/"), feTimeModification)), rw);
  fileHandle h;
  ASSERT_EQ(feOpen(f, &h, true, 1, false), stOk);
  EXPECT_EQ(feSetFileTimes(h, f, 0, feRwTimeToFileTime(rw + 5), false, nullptr), stOk);
  EXPECT_EQ(feFileTimeToRwTime(feGetFileTime(h, f, feTimeModification)), rw + 5);
  feClose(h);
  // Touching sets the present time; the comparison relies on the clock standing later than rw + 5.
  EXPECT_EQ(feTouch(f), stOk);
  EXPECT_GT(feFileTimeToRwTime(feGetFileTime(0, f, feTimeModification)), rw + 5);
}

TEST(Times, RetryQuestionOnAFailedSet) {
  str missing(testenv::freshDir("tq") + "/none");
  // The file cannot be opened, so the status of the open comes back and no times are set.
  EXPECT_EQ(feSetFileTime(0, missing, rwTimeNone, 1, false, true, nullptr), stFileNotFound);  // the open's status
  scriptedUser user({uiAnswerTryAgain, uiAnswerCancel});
  // A handle whose times cannot be set: one that is not open.
  uint32_t sysError = 0;
  // A nonzero handle is used as given, so the missing path plays no part. The first answer repeats
  // the failing call, the second ends it: the status becomes the cancellation, while sysError
  // still tells the cause.
  statusCode st = feSetFileTime(999999, missing, rwTimeNone, 1, false, true, &sysError);
  EXPECT_EQ(st, stRetryCancelled);
  EXPECT_EQ(sysError, pf::errInvalidHandle);
  ASSERT_EQ(scriptedUser::asked().size(), 2u);  // asked, tried again, asked again
  EXPECT_EQ(scriptedUser::asked()[0].verbId, uint32_t{verbModifying});
  EXPECT_EQ(scriptedUser::asked()[0].sysError, sysError);
}

// ---- folder and file operations ---------------------------------------------------------------------

TEST(Operations, CopyNeverOverwrites) {
  std::string d = testenv::freshDir("fecopy");
  str a(testenv::writeFile(d + "/a", "new"));
  str b(testenv::writeFile(d + "/b", "old"));
  uint32_t sysError = 0;
  // The caller gets both forms of the error: the mapped status as the result and the system's
  // number through the pointer.
  EXPECT_EQ(feCopy(a, b, false, &sysError), stFileExists);
  EXPECT_EQ(sysError, pf::errFileExists);
  EXPECT_EQ(testenv::readFile(b.bytes()), "old");
  EXPECT_EQ(feCopy(a, str(d + "/c"), false, nullptr), stOk);
  EXPECT_EQ(testenv::readFile(d + "/c"), "new");
  // A missing source is mapped to a status, whereas the missing target folder below comes back as
  // the unmapped system number.
  EXPECT_EQ(feCopy(str(d + "/none"), str(d + "/x"), false, nullptr), stFileNotFound);
  EXPECT_EQ(feCopy(a, str(d + "/no/x"), false, nullptr), pf::errPathNotFound);  // its own number
}

TEST(Operations, MoveNeverOverwritesAndCrossesFileSystems) {
  std::string d = testenv::freshDir("femove");
  str a(testenv::writeFile(d + "/a", "A"));
  str b(testenv::writeFile(d + "/b", "B"));
  EXPECT_EQ(feMove(a, b, false, nullptr), stFileExists);
  EXPECT_EQ(testenv::readFile(b.bytes()), "B");
  EXPECT_EQ(feMove(a, str(d + "/c"), false, nullptr), stOk);
  EXPECT_FALSE(feExists(a));

  // Shared memory is usually a file system of its own, where a rename into the temp folder cannot
  // work and the data has to be copied. Without write access there, the rest is skipped.
  if (::access("/dev/shm", W_OK) != 0) GTEST_SKIP();
  std::string shm = "/dev/shm/orvisto-femove-" + std::to_string(::getpid());
  testenv::writeFile(shm, "across");
  strBlock temp = feGtp(false);
  // The temp folder comes with its '/' at the end, so the name is simply joined on.
  std::string target = bytesOf(temp) + "moved";
  EXPECT_EQ(feMove(str(shm), str(target), false, nullptr), stOk);
  EXPECT_EQ(testenv::readFile(target), "across");
  // A move across file systems is complete only when the source is gone as well.
  EXPECT_FALSE(pf::pathExists(shm.c_str()));
}

TEST(Operations, RetryQuestionAnswers) {
  std::string d = testenv::freshDir("ask");
  str a(testenv::writeFile(d + "/a", "A"));
  str b(testenv::writeFile(d + "/b", "B"));
  {
    scriptedUser user({uiAnswerCancel});
    // Cancelling replaces the error with its own status, and the source file must still be there.
    EXPECT_EQ(feMove(a, b, true, nullptr), stRetryCancelled);
    ASSERT_EQ(scriptedUser::asked().size(), 1u);
    // For an existing target a move reports errAlreadyExists, whereas the copy tested above
    // reports errFileExists; only the mapped status is the same.
    EXPECT_EQ(scriptedUser::asked()[0].sysError, pf::errAlreadyExists);
    EXPECT_EQ(scriptedUser::asked()[0].verbId, uint32_t{verbMoving});
    // The query points at the caller's own strBlock, so addresses are compared. The pointer is
    // good only as long as a lives.
    EXPECT_EQ(scriptedUser::asked()[0].path, &a.b);
    EXPECT_TRUE(feExists(a));
  }
  {
    // Try again runs the copy once more and asks anew; continue then returns the original failure,
    // not the cancellation.
    scriptedUser user({uiAnswerTryAgain, uiAnswerContinue});
    uint32_t sysError = 0;
    EXPECT_EQ(feCopy(a, b, true, &sysError), stFileExists);
    EXPECT_EQ(scriptedUser::asked().size(), 2u);
    EXPECT_EQ(scriptedUser::asked()[0].verbId, uint32_t{verbCopying});
  }
  {
    scriptedUser user({uiAnswerCancel});
    EXPECT_EQ(feCreateFolder(str(d + "/no/sub"), true, nullptr), stRetryCancelled);
    EXPECT_EQ(scriptedUser::asked()[0].verbId, uint32_t{verbCreating});
  }
  // Headless: continue without asking.
  EXPECT_EQ(feMove(a, b, true, nullptr), stFileExists);
  EXPECT_EQ(uiAskRetry(5, verbCopying, a), uiAnswerContinue);
}

TEST(Operations, FoldersCreateCountDateRemove) {
  std::string d = testenv::freshDir("fold");
  str sub(d + "/sub");
  EXPECT_EQ(feCreateFolder(sub, false, nullptr), stOk);
  EXPECT_EQ(feCreateFolder(sub, false, nullptr), stFileExists);
  // Folders are made one level at a time: with the parent missing, nothing is created and the
  // plain failure comes back.
  EXPECT_EQ(feCreateFolder(str(d + "/no/sub"), false, nullptr), stFail);

  testenv::writeFile(d + "/picture.jpg", "x");
  testenv::writeFile(d + "/Brontal Folder Info", "x");
  // Start values that cannot be right, so the expectations prove that both counts were written.
  uint32_t files = 9, folders = 9;
  EXPECT_EQ(feCountFolderEntries(str(d), &files, &folders), stOk);
  // Two files were written but one is counted: the folder info file is left out, and sub is the
  // one folder.
  EXPECT_EQ(files, 1u);
  EXPECT_EQ(folders, 1u);
  // The pattern ignores case, so *.JPG finds picture.jpg. It applies to folders too, which is why
  // sub no longer counts.
  EXPECT_EQ(feCountFolderEntries(str(d), &files, &folders, u"*.JPG"), stOk);
  EXPECT_EQ(files, 1u);
  EXPECT_EQ(folders, 0u);
  // A missing folder is no error here: it counts as empty, so callers cannot tell the two apart by
  // the status.
  EXPECT_EQ(feCountFolderEntries(str(d + "/none"), &files, &folders), stOk);
  EXPECT_EQ(files + folders, 0u);

  EXPECT_EQ(feRemoveFolder(str(d).b, false, false, false), stFail);  // not empty: kept
  EXPECT_TRUE(feIsFolder(str(d)));
  // An empty folder is removed even with deleteContents false; the flag matters for the folder
  // above, which still has content.
  EXPECT_EQ(feRemoveFolder(sub.b, false, false, false), stOk);
  EXPECT_FALSE(feIsFolder(sub));
  EXPECT_EQ(feRemoveFolder(str(d + "/none").b, false, false, false), stFileNotFound);
}

TEST(Operations, FolderDatesFromTheNewestContent) {
  std::string d = testenv::freshDir("dates");
  std::string only = d + "/onlyThumbs";
  testenv::writeFile(only + "/Thumbs.db", "x");
  testenv::writeFile(only + "/._resource", "x");
  fileTime before = feGetFolderTime(str(only), feTimeModification);
  uint32_t newest = 7;
  // Thumbs.db and ._ files do not count as content. With nothing else to take a date from, the
  // call fails and leaves both the output value and the folder's date alone.
  EXPECT_EQ(feSetFolderDates(str(only), false, &newest), stFail);
  EXPECT_EQ(newest, 7u);
  EXPECT_EQ(feGetFolderTime(str(only), feTimeModification), before);

  std::string top = d + "/top";
  str a(testenv::writeFile(top + "/a", "x"));
  str inner(testenv::writeFile(top + "/sub/inner", "x"));
  feSetFileTime(0, a, rwTimeNone, 30000000, false, false, nullptr);
  feSetFileTime(0, inner, rwTimeNone, 30000500, false, false, nullptr);
  // Must come after the files are written, because adding inner to the folder changes the folder's
  // date.
  feSetFileTime(0, str(top + "/sub"), rwTimeNone, 29000000, false, false, nullptr);
  // Only the direct entries count: the newer of 30000000 (a) and 29000000 (sub) wins.
  EXPECT_EQ(feSetFolderDates(str(top), false, &newest), stOk);
  EXPECT_EQ(newest, 30000000u);  // the sub-folder's own date counts without recursion
  // With recursion sub first takes the date of inner, 30000500, which then is the newest in top as
  // well; both folders end up with it.
  EXPECT_EQ(feSetFolderDates(str(top), true, &newest), stOk);
  EXPECT_EQ(newest, 30000500u);
  EXPECT_EQ(feFileTimeToRwTime(feGetFolderTime(str(top), feTimeModification)), 30000500u);
  EXPECT_EQ(feFileTimeToRwTime(feGetFolderTime(str(top + "/sub"), feTimeModification)), 30000500u);
}

TEST(Operations, CopyTree) {
  std::string d = testenv::freshDir("tree");
  testenv::writeFile(d + "/src/a", "A");
  testenv::writeFile(d + "/src/deep/b", "B");
  // Mode 0 wants a target that does not exist yet, so this same call fails below once dst is
  // there.
  EXPECT_EQ(feCopyTree(str(d + "/src"), str(d + "/dst"), false, 0), stOk);
  EXPECT_EQ(testenv::readFile(d + "/dst/deep/b"), "B");
  EXPECT_EQ(feCopyTree(str(d + "/src"), str(d + "/dst"), false, 0), stFileExists);  // target exists
  testenv::writeFile(d + "/dst/a", "kept");
  testenv::writeFile(d + "/src/c", "C");
  EXPECT_EQ(feCopyTree(str(d + "/src"), str(d + "/dst"), false, 1), stOk);  // merges, never overwrites
  EXPECT_EQ(testenv::readFile(d + "/dst/a"), "kept");
  EXPECT_EQ(testenv::readFile(d + "/dst/c"), "C");
  // Mode 1 also makes the missing parent folders of the target.
  EXPECT_EQ(feCopyTree(str(d + "/src"), str(d + "/new/parents/dst"), false, 1), stOk);
  EXPECT_EQ(testenv::readFile(d + "/new/parents/dst/deep/b"), "B");
}

TEST(Operations, DeleteDirectlyAndIntoTheTrash) {
  std::string d = testenv::freshDir("del");
  std::string f = testenv::writeFile(d + "/old photo.jpg", "x");
  EXPECT_EQ(feDelete(str(f).b, true), stOk);
  EXPECT_FALSE(pf::pathExists(f.c_str()));
  // The trash keeps two entries for each item: the file itself under files and its record of the
  // same name under info. The expected names hold only if the trash has no "old photo.jpg" yet.
  std::string trash = pf::dataHome() + "/Trash";
  EXPECT_EQ(testenv::readFile(trash + "/files/old photo.jpg"), "x");
  std::string info = testenv::readFile(trash + "/info/old photo.jpg.trashinfo");
  // rfind with position 0 tests for a prefix. The path in the record is percent-encoded, so the
  // space must appear as %20.
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=", 0), 0u);
  EXPECT_NE(info.find("/old%20photo.jpg\nDeletionDate="), std::string::npos) << info;

  std::string g = testenv::writeFile(d + "/g", "x");
  strBlock marked = strFromFileName(g);
  // The mark hands the string over to the call, so it must not be used or freed here afterwards;
  // this is why it is made anew for the second delete.
  strSetTempMark(&marked);
  EXPECT_EQ(feDelete(marked, false), stOk);  // frees the marked path
  EXPECT_FALSE(pf::pathExists(g.c_str()));
  marked = strFromFileName(g);
  strSetTempMark(&marked);
  EXPECT_EQ(feDelete(marked, false), stFileNotFound);  // freed on failure too (sanitizer checks)
  // An empty path is refused as invalid and not reported as a missing file.
  EXPECT_EQ(feDelete(strBlock{}, false), stInvalid);
  EXPECT_EQ(feDelete(str(d + "/no/x").b, false), stFileNotFound);
}

TEST(Operations, WritableAndReadOnly) {
  logCapture log(2);
  std::string d = testenv::freshDir("canw");
  // The folder is tried out by really making a file in it, so the listing afterwards checks that
  // the probe was removed again.
  EXPECT_TRUE(fIFW(str(d).b));
  std::vector<pf::folderEntry> e;
  pf::listFolder(d.c_str(), &e);
  EXPECT_TRUE(e.empty());  // the probe is gone
  // A file that does not exist yet counts as writable if it could be made, and asking must not
  // leave it behind.
  EXPECT_TRUE(feCanWrite(str(d + "/new"), false));
  EXPECT_FALSE(feExists(str(d + "/new")));
  str f(testenv::writeFile(d + "/f", "x"));
  EXPECT_TRUE(feCanWrite(f, false));
  EXPECT_FALSE(feIsReadOnly(f));
  EXPECT_EQ(feSetReadOnly(f, true), stOk);
  EXPECT_TRUE(feIsReadOnly(f));
  EXPECT_FALSE(feCanWrite(f, false));  // without a write bit, also for root
  // Accepting files in use does not excuse a missing write bit.
  EXPECT_FALSE(feCanWrite(f, true));
  EXPECT_EQ(feSetReadOnly(f, false), stOk);
  EXPECT_FALSE(feIsReadOnly(f));
  EXPECT_EQ(feSetReadOnly(str(d + "/none"), true), stFail);

  EXPECT_FALSE(fIFW(str(std::string("/proc")).b));  // no file can be made there
  // Only the start of the probe's name is compared, since the rest changes from run to run.
  EXPECT_TRUE(log.has("fIFW: could not create new file: /proc/holmvane-tempfile-"));
}

// ---- paths, temp files, special folders ------------------------------------------------------------------

TEST(Paths, UniquePaths) {
  std::string d = testenv::freshDir("unique");
  strBlock p = strFromFileName(d + "/photo.jpg");
  EXPECT_EQ(feUniquePath(&p), stOk);  // free: unchanged
  EXPECT_EQ(strToFileName(p), d + "/photo.jpg");
  testenv::writeFile(d + "/photo.jpg", "x");
  testenv::writeFile(d + "/photo1.jpg", "x");
  // stFileExists here says that the path was changed, not that the call failed. photo and photo1
  // are taken, so the number 2 goes in before the extension.
  EXPECT_EQ(feUniquePath(&p), stFileExists);
  EXPECT_EQ(strToFileName(p), d + "/photo2.jpg");
  memFreeDA(&p);

  testenv::writeFile(d + "/report", "x");
  p = strFromFileName(d + "/report");
  EXPECT_EQ(feUniquePath(&p), stFileExists);
  EXPECT_EQ(strToFileName(p), d + "/report1");
  memFreeDA(&p);
  ::mkdir((d + "/sub").c_str(), 0700);
  p = strFromFileName(d + "/sub/");
  // For a folder path the number goes before the final '/', which is kept.
  EXPECT_EQ(feUniquePath(&p), stFileExists);
  EXPECT_EQ(strToFileName(p), d + "/sub1/");
  memFreeDA(&p);

  // Takes all numbered names up to 22. The numbering then gives up, and eight letters or digits
  // replace the name while the extension stays.
  for (int n = 2; n <= 22; ++n) testenv::writeFile(d + "/photo" + std::to_string(n) + ".jpg", "x");
  p = strFromFileName(d + "/photo.jpg");
  EXPECT_EQ(feUniquePath(&p), stFileExists);
  std::string name = strToFileName(p).substr(d.size() + 1);
  EXPECT_TRUE(std::regex_match(name, std::regex("[A-Za-z0-9]{8}\\.jpg"))) << name;
  memFreeDA(&p);

  strBlock child = strFromView(u"photo.jpg");
  // Takes and returns a bare name, tested inside the given folder: 8 characters and ".jpg" make 12
  // units.
  EXPECT_EQ(feUniqueChildPath(str(d), &child), stFileExists);
  EXPECT_EQ(std::u16string(strView(child)).size(), 12u);
  memFreeDA(&child);
}

TEST(Paths, SplitRoot) {
  // A share path is a root by itself, whereas "C:" with nothing after it fails. For a plain
  // absolute path the root is the mount point that holds it, so /dev/shm/x/y splits after
  // /dev/shm.
  struct { std::string path; statusCode st; std::string root, rest; } cases[] = {
      {"//srv/share/dir/f", stOk, "//srv/share", "dir/f"},
      {"\\\\srv\\share\\dir\\f", stOk, "\\\\srv\\share", "dir\\f"},
      {"//srv/share", stOk, "//srv/share", ""},
      {"C:\\dir\\f", stOk, "C:", "dir\\f"},
      {"C:", stFail, "untouched", "untouched"},
      {"", stFail, "untouched", "untouched"},
      {"/dev/shm/x/y", stOk, "/dev/shm", "x/y"},
      {"/", stOk, "/", ""},
  };
  for (const auto& c : cases) {
    // This case holds only where /dev/shm is a mount point of its own.
    if (c.path.rfind("/dev/shm", 0) == 0 && pf::mountPointOf("/dev/shm/x") != "/dev/shm") continue;
    // Filled beforehand, so a failing split can be seen to leave both outputs as they were.
    strBlock root = strFromView(u"untouched"), rest = strFromView(u"untouched");
    EXPECT_EQ(feSplitRoot(str(c.path), &rest, &root), c.st) << c.path;
    EXPECT_EQ(strToFileName(root), c.root) << c.path;
    EXPECT_EQ(strToFileName(rest), c.rest) << c.path;
    memFreeDA(&root);
    memFreeDA(&rest);
  }
}

TEST(Paths, ExpandTrimCurrent) {
  // A leading ./ or ../ is resolved against the base, with or without a '/' at its end. A known
  // variable between percent signs is replaced, an unknown one stays as text.
  struct { std::u16string path, base; std::string out; } cases[] = {
      {u"../data", u"/prog/bin/", "/prog/data"},
      {u"./a/./b", u"/p", "/p/a/b"},
      {u"%HOME%/x", u"", pf::homeFolder() + "/x"},
      {u"%NO_SUCH_VARIABLE_X%/x", u"", "%NO_SUCH_VARIABLE_X%/x"},
      {u"data/x", u"/p", "data/x"},  // not resolved without ./ or ../
      {u"", u"/p", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(bytesOf(feExpandPath(str(c.path), str(c.base))), c.out);
  EXPECT_EQ(bytesOf(feExpandPath(strFromView(u"../x", true), strFromView(u"/a/b", true))), "/a/x");  // marks freed
  std::string prog = pf::programFilePath();
  std::string progFolder = prog.substr(0, prog.rfind('/'));
  // With an empty base the program's own folder takes its place, not the current folder.
  EXPECT_EQ(bytesOf(feExpandPath(str(u"./x"), strBlock{})), progFolder + "/x");

  // Spaces go from both ends only, inner ones stay, and a tab is not a space. The work is done in
  // place, hence the writable buffer.
  struct { const char* in; const char* out; } trims[] = {{"  a b  ", "a b"}, {"   ", ""}, {"x", "x"}, {"\ta ", "\ta"}};
  for (const auto& t : trims) {
    char buf[16];
    std::strcpy(buf, t.in);
    EXPECT_EQ(trimSpaces(buf), stOk);
    EXPECT_STREQ(buf, t.out);
  }
  EXPECT_EQ(trimSpaces(nullptr), stOk);

  std::string cur = bytesOf(feCurrentFolder());
  EXPECT_EQ(cur, pf::currentFolder() + "/");
  std::string d = testenv::freshDir("cwd");
  EXPECT_EQ(feSetCurrentFolder(str(d)), stOk);
  EXPECT_EQ(feSetCurrentFolder(str(d + "/none")), stFileNotFound);
  // The current folder belongs to the whole process, so it is set back for the tests that follow.
  EXPECT_EQ(feSetCurrentFolder(str(cur)), stOk);
}

TEST(Paths, TempFolderFilesAndThreadFolder) {
  std::string t = bytesOf(feGtp(false));
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t.back(), '/');
  // The prefix test expects the folder below TMPDIR, which must be set when this runs.
  EXPECT_EQ(t.rfind(std::string(std::getenv("TMPDIR")) + "/", 0), 0u);
  struct stat st;
  ASSERT_EQ(::stat(t.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  fileHandle a, b;
  strBlock pa{}, pb{};
  ASSERT_EQ(feCreateTempFile(&a, &pa), stOk);
  // Made right after the first, so the time stamp may be the same; the names must differ all the
  // same.
  ASSERT_EQ(feCreateTempFile(&b, &pb), stOk);
  std::string na = strToFileName(pa), nb = strToFileName(pb);
  EXPECT_NE(na, nb);
  EXPECT_TRUE(std::regex_match(na.substr(t.size()), std::regex("Orvisto-tempfile-\\d+\\.\\d+-\\d+\\.\\d+\\d*"))) << na;
  EXPECT_EQ(feW2f(a, 0, 2, "ok"), stOk);
  feClose(a);
  feClose(b);
  EXPECT_EQ(testenv::readFile(na), "ok");
  memFreeDA(&pa);
  memFreeDA(&pb);

  // A custom temp folder when it names a folder; the private one otherwise.
  std::string custom = testenv::freshDir("customtemp");
  static std::string customValue;
  // Static, because the function pointers below take lambdas without captures, which can reach
  // static variables but not locals.
  customValue = custom;
  prefsUpcalls p{};
  p.getInt = [](uint32_t id) -> int32_t { return id == 46 ? 2 : -1; };
  p.getString = [](strBlock* out, uint32_t id, bool) -> statusCode {
    if (id != 447) return stNotFound;
    *out = strFromFileName(customValue);
    return stOk;
  };
  setPrefsUpcalls(&p);
  EXPECT_EQ(bytesOf(feGtp(false)), custom + "/");
  // With defaultOnly the custom setting is passed over, even while it names a good folder.
  EXPECT_EQ(bytesOf(feGtp(true)), t);
  {
    logCapture log(2);
    setPrefsUpcalls(&p);
    // A path that exists but is no folder: the engine must log it and fall back to its private
    // folder.
    customValue = na;  // a file
    EXPECT_EQ(bytesOf(feGtp(false)), t);
    EXPECT_TRUE(log.has("feGtp: custom temp folder path not found or unuseable. fallback to default. " + na));
  }
  // The table sits in this function, so it has to be taken out before the function ends.
  setPrefsUpcalls(nullptr);

  std::string thread = bytesOf(feThreadTempFolder());
  EXPECT_TRUE(std::regex_match(thread.substr(t.size()), std::regex("Orvisto\\.\\d+"))) << thread;
  testenv::writeFile(thread + "/inner/x", "x");
  // The thread's folder goes with everything in it, and the last check shows that it is deleted
  // outright and not moved to the trash.
  EXPECT_EQ(feCleanTempFolder(), stOk);
  EXPECT_FALSE(pf::pathExists(thread.c_str()));
  EXPECT_FALSE(pf::pathExists((pf::dataHome() + "/Trash/files/" + thread.substr(t.size())).c_str()));
}

TEST(Paths, SpecialFolders) {
  std::string data = pf::dataHome();
  strBlock out{};
  // Removes what earlier runs may have left, since the next call must find the folder missing.
  pf::removeTree((data + "/Orvisto").c_str());
  EXPECT_EQ(feSpecialFolder(feFolderAppData, &out, false), stFileNotFound);
  EXPECT_EQ(strLength(out), 0u);
  // Under this mask an ordinary new folder would get 0755, so the 0700 checked below must come
  // from the engine and not from the mask of whoever runs the test.
  mode_t oldMask = ::umask(022);
  EXPECT_EQ(feSpecialFolder(feFolderAppData, &out, true), stOk);
  ::umask(oldMask);
  EXPECT_EQ(strToFileName(out), data + "/Orvisto");
  EXPECT_TRUE(pf::isFolder((data + "/Orvisto").c_str()));
  struct stat st;
  ASSERT_EQ(::stat((data + "/Orvisto").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);  // the program's own data: private
  EXPECT_EQ(feSpecialFolder(feFolderAppData, &out, false), stOk);
  // These two have no place in the file system, so they fail even when creation is allowed.
  EXPECT_EQ(feSpecialFolder(feFolderComputer, &out, true), stFail);
  EXPECT_EQ(feSpecialFolder(feFolderNetwork, &out, true), stFail);
  EXPECT_EQ(feSpecialFolder(feFolderDesktop, &out, true), stOk);
  EXPECT_EQ(strToFileName(out), pf::homeFolder() + "/Desktop");
  EXPECT_EQ(feSpecialFolder(12345, &out, false), stOk);  // any other id: the desktop
  EXPECT_EQ(strToFileName(out), pf::homeFolder() + "/Desktop");
  EXPECT_EQ(feSpecialFolder(feFolderDocuments, &out, false), stOk);
  EXPECT_EQ(strToFileName(out), pf::userFolder("DOCUMENTS"));
  memFreeDA(&out);

  // The name of the test program itself; renaming its build target breaks this line.
  EXPECT_EQ(bytesOf(uProgramFileNameW()), "test_system_fileEngine");
  // Minutes since 1960: 30000000 falls in January 2017, a lower bound that any fresh build passes.
  EXPECT_GT(uProgramFileDate(), 30000000u);
  EXPECT_EQ(uProgramFileDate(), uProgramFileDate());
}

TEST(Paths, LongPathAndSlashes) {
  char16_t buf[fePathUnits];
  std::u16string longer(3000, u'a');
  // The result counts bytes, not units: four units make 8.
  EXPECT_EQ(feLongPath(str(u"/a/b"), buf), 8u);
  EXPECT_EQ(std::u16string(buf), u"/a/b");
  // A path that is too long is cut to 2047 units, 4094 bytes, which leaves the last unit for the
  // NUL.
  EXPECT_EQ(feLongPath(str(longer), buf), 2u * (fePathUnits - 1));
  strBlock p = strFromView(u"/a/b");
  feAddBackslash(&p);
  EXPECT_EQ(std::u16string(strView(p)), u"/a/b/");
  // Adding again changes nothing, so callers need not check for the '/' first.
  feAddBackslash(&p);
  EXPECT_EQ(std::u16string(strView(p)), u"/a/b/");
  feRemoveBackslash(&p);
  EXPECT_EQ(std::u16string(strView(p)), u"/a/b");
  memFreeDA(&p);
  EXPECT_TRUE(feExists(str(std::string("/"))));
  uint32_t e = 0;
  EXPECT_FALSE(feExists(str(std::string("/no/such/x")), &e));
  // The folder is missing here, not just the file, and the number says so.
  EXPECT_EQ(e, pf::errPathNotFound);
  // An empty path does not exist; it is not taken for the current folder.
  EXPECT_FALSE(feExists(str(std::string())));
}

}  // namespace

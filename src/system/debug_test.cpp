/*
 * Drives the events log's writers and compares the lines they leave, either through logCapture or
 * by reading the log file back. Small helpers split the bytes into lines and strip the leading
 * fields, so most checks look at the message body alone. The open log, the last error, the program
 * kind and the database upcalls outlive a single call, so the fixture resets the first two and
 * tests that change the others put them back. Tests that change the log's path while it is open
 * must call logCloseAll before the new path takes effect.
 */
#include "system/debug.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLoggingCategory>

#include <algorithm>
#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/token.h"
#include "core/upcalls.h"
#include "logCapture.h"
#include "logPrefs.h"
#include "platform/files.h"
#include "platform/xdgFolders.h"
#include "platform/thisProcess.h"
#include "testEnv.h"

namespace {

// A named category, to check that its name appears in brackets; messages of Qt's default category
// are logged without one.
Q_LOGGING_CATEGORY(jpegCategory, "qt.gui.imageio.jpeg")

// Qt's messages reach the events log, and nothing of them standard error.
TEST(QtMessages, GoToTheEventsLogNotStandardError) {
  logCapture log(1);
  logInstallQtMessages();
  const std::string errors = testenv::freshDir("stderr") + "/stderr";
  std::fflush(stderr);
  // Keeps the real standard error so it can be put back. Until then descriptor 2 leads to a file,
  // which also catches output that bypasses the stdio stream.
  const int saved = ::dup(2);
  const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ::dup2(fd, 2);
  qWarning("Corrupt JPEG data: %d extraneous bytes", 3);
  qCWarning(jpegCategory, "Premature end of JPEG file");
  // Only the part before the line break is looked for below.
  qCritical("critical\nwith a line break");
  qDebug("a debug line");
  qInfo("an info line");
  // Must come before descriptor 2 is restored, or text still buffered would go to the real
  // standard error and escape the check.
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  ::close(fd);
  // Puts Qt's default handler back, so later tests in this process do not log through it.
  qInstallMessageHandler(nullptr);
  EXPECT_TRUE(log.has("Qt warning: Corrupt JPEG data: 3 extraneous bytes"));
  EXPECT_TRUE(log.has("Qt warning (qt.gui.imageio.jpeg): Premature end of JPEG file"));
  EXPECT_TRUE(log.has("Qt critical: critical"));
  EXPECT_FALSE(log.has("a debug line"));
  EXPECT_FALSE(log.has("an info line"));
  EXPECT_EQ(testenv::readFile(errors), "");
}


// Splits at CR LF only; a lone CR or LF stays inside its line. An unfinished tail is marked so
// that it cannot match an expected line: "a\r\nb" gives "a" and "b<no CR LF>". Empty input gives
// no lines.
std::vector<std::string> linesOf(const std::string& bytes) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t at; (at = bytes.find("\r\n", start)) != std::string::npos; start = at + 2)
    out.push_back(bytes.substr(start, at - start));
  if (start < bytes.size()) out.push_back(bytes.substr(start) + "<no CR LF>");
  return out;
}

// What follows the time, thread, source and line fields.
std::string bodyOf(const std::string& line) {
  // Steps over four " ; " separators and stops, so separators within the body survive: "T ; 1 ;
  // f.cpp ; 9 ; v : 0 : 0 ; GLE: 0" gives "v : 0 : 0 ; GLE: 0".
  size_t at = 0;
  for (int i = 0; i < 4 && at != std::string::npos; ++i) {
    at = line.find(" ; ", at);
    if (at != std::string::npos) at += 3;
  }
  // A line with too few fields comes back marked and whole, so the failure message shows it.
  return at == std::string::npos ? "<no body: " + line + ">" : line.substr(at);
}

// The dot does not match CR or LF, so a line with a stray break inside it fails the match.
const std::regex linePattern(R"(^\d{2}\.\d{2}\.\d{4} \d{2}:\d{2}:\d{2},\d{3} ; \d+ ; [^;]+ ; \d+ ; .*$)");

// Uses EXPECT and not ASSERT because gtest's ASSERT macros need a function that returns void.
std::string sparseFile(const std::string& path, uint64_t size) {
  testenv::writeFile(path, "");
  pf::fileHandle fd = pf::noFile;
  EXPECT_EQ(pf::openFile(path.c_str(), pf::openReadWrite, &fd), 0u);
  EXPECT_EQ(pf::truncateFile(fd, size), 0u);
  pf::closeFile(fd);
  return path;
}

// A file that cannot be queried gives the largest value, so it is not mistaken for an empty one.
uint64_t sizeOf(const std::string& path) {
  pf::fileInfo info;
  return pf::infoOfPath(path.c_str(), &info) == 0 ? info.size : UINT64_MAX;
}

// Each test starts with the log closed and no last error, as a fresh process would.
class EventsLog : public ::testing::Test {
 protected:
  void SetUp() override {
    // Closing also ends the silence that a failed open leaves behind. The last error is cleared
    // afterwards, because the expected lines end in "GLE: 0".
    logCloseAll();
    pf::setLastError(0);
  }
};

TEST_F(EventsLog, EightThreadsWriteWholeLinesIntoThePrivateDefaultLog) {
  logPrefs prefs(2);
  // The count below is exact, so lines from earlier tests must go first. The log is closed at this
  // point, so the first write makes the file anew.
  pf::deleteFile((pf::stateHome() + "/Orvisto/OrvistoEvents.log").c_str());
  constexpr int threads = 8, perThread = 400;
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([t] {
      for (int i = 0; i < perThread; ++i) {
        // Each thread pads by a different length, 20 characters per thread number, so lines mixed
        // together would stand out.
        std::string msg = "worker " + std::to_string(t) + " line " + std::to_string(i) + std::string(t * 20, 'x');
        // Odd rounds go through logMsg and even ones through logErr, so both writers compete for
        // the same file.
        if (i % 2) logMsg(logNormal, msg.c_str(), i, t, "debug_test.cpp", 100 + t);
        else logErr(22003, "debug_test.cpp", 100 + t, i, t);
      }
    });
  for (auto& th : pool) th.join();

  const std::string folder = pf::stateHome() + "/Orvisto";
  const std::string path = folder + "/OrvistoEvents.log";
  EXPECT_EQ(logFilePath(), path);
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  // The folder and the log must be open to their owner only, as the log holds paths and names.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  std::vector<std::string> lines = linesOf(testenv::readFile(path));
  ASSERT_EQ(lines.size(), size_t{threads * perThread});
  std::set<std::string> seen;
  for (const std::string& l : lines) {
    ASSERT_TRUE(std::regex_match(l, linePattern)) << l;
    seen.insert(bodyOf(l));
  }
  // Each thread and round gives a distinct body, so equal counts mean that no line was written
  // twice or lost.
  EXPECT_EQ(seen.size(), lines.size());
  EXPECT_TRUE(seen.count("worker 3 line 7" + std::string(60, 'x') + " : 7 : 3 ; GLE: 0"));
  // Round 6 of thread 2: an even round, hence the logErr form with the code first.
  EXPECT_TRUE(seen.count("22.003 : 6 : 2 ; GLE: 0"));
}

// The table shows that the rule is not a plain "level up to the setting": setting 2 also passes
// levels 3 and 7, while setting 3 refuses level 3 but passes level 2.
TEST_F(EventsLog, LevelRule) {
  logCapture log(0);
  struct {
    int setting, level;
    bool written;
  } cases[] = {{0, 0, true},  {0, 1, false}, {0, 2, false}, {1, 1, true},  {1, 2, false}, {2, 2, true},
               {2, 3, true},  {2, 7, true},  {3, 3, false}, {3, 2, true},  {1, 3, false}, {0, 3, false}};
  for (const auto& c : cases) {
    log.setLevel(c.setting);
    std::string msg = "rule " + std::to_string(c.setting) + "/" + std::to_string(c.level);
    logMsg(c.level, msg.c_str(), 0, 0, LOGSRC, __LINE__);
    // The text differs for each pair and the " :" closes it, so lines from earlier rounds cannot
    // answer for this one.
    EXPECT_EQ(log.has(msg + " :"), c.written) << msg;
  }
  log.setLevel(0);
  Token t{2, 17, 5, 0, 0};
  // At setting 0 the error and token writers stay silent; only the logAlways text gets through.
  logErr(22003, LOGSRC, __LINE__);
  logToken("tok", &t, LOGSRC, __LINE__);
  logStr(logAlways, strFromView(u"level-0 text", true), 0, 0, LOGSRC, __LINE__);
  EXPECT_FALSE(log.has("22.003"));
  EXPECT_FALSE(log.has("tok :"));
  EXPECT_TRUE(log.has("level-0 text"));
  log.setLevel(1);
  logToken("tok", &t, LOGSRC, __LINE__);
  // The numbers are the token's first four values; the fifth is not printed.
  EXPECT_TRUE(log.has("tok : 2-17.5.0"));
  // logStr also needs the level itself: level 3 never passes both tests.
  log.setLevel(2);
  logStr(logTrace, strFromView(u"level-3 text", true), 0, 0, LOGSRC, __LINE__);
  EXPECT_FALSE(log.has("level-3 text"));
}

TEST_F(EventsLog, ValueCodeAndLastErrorTexts) {
  logCapture log(2);
  // Looks at the newest line only, so a write that is dropped would leave the previous body here
  // and fail the comparison.
  auto lastBody = [&] { return bodyOf(log.all().back()); };
  // Small negative values are printed signed with LL, down to -1,048,576. One below that is shown
  // as unsigned 64-bit: 2^64 - 1,048,577. The 32-bit all-ones value becomes "-1L", and other
  // values get dots between groups of three digits.
  struct {
    int64_t v;
    const char* text;
  } values[] = {{-1, "-1LL"},
                {-5, "-5LL"},
                {-7, "-7LL"},
                {-108, "-108LL"},
                {-1048576, "-1048576LL"},
                {-1048577, "18.446.744.073.708.503.039"},
                {4294967295LL, "-1L"},
                {0, "0"},
                {22003, "22.003"},
                {1234567, "1.234.567"}};
  for (const auto& c : values) {
    logMsg(logNormal, "v", c.v, 1, LOGSRC, __LINE__, 0);
    EXPECT_EQ(lastBody(), std::string("v : ") + c.text + " : 1 ; GLE: 0");
  }
  // The flag turns only the second value to hex. It is padded to eight digits, except that zero is
  // "0x0" and longer values keep all their digits.
  struct {
    int64_t v2;
    const char* text;
  } hex[] = {{0, "0x0"}, {255, "0x000000ff"}, {0x123456789, "0x123456789"}};
  for (const auto& c : hex) {
    logMsg(logNormal, "h", 1, c.v2, LOGSRC, __LINE__, 0, true);
    EXPECT_EQ(lastBody(), std::string("h : 1 : ") + c.text + " ; GLE: 0");
  }
  // Error codes follow other rules than logMsg's values: -108 has no LL here, and -4 is already
  // shown as unsigned. An extra value of -1 counts as not given and is left out, so a lone second
  // value looks like a lone first one.
  struct {
    int64_t code, a, b;
    const char* body;
  } errs[] = {{22003, -1, -1, "22.003"},      {22003, 5, -1, "22.003 : 5"},    {22003, -1, 7, "22.003 : 7"},
              {-1, -1, -1, "-1LL"},           {4294967295LL, -1, -1, "-1L"},   {-2, -1, -1, "-2"},
              {-3, -1, -1, "-3"},             {-108, -1, -1, "-108"},          {-4, -1, -1, "18.446.744.073.709.551.612"},
              {0, 1234, 4294967295LL, "0 : 1.234 : 4.294.967.295"}};
  for (const auto& c : errs) {
    // Set again for each case, to check both that the line shows it and that writing the line does
    // not change it.
    pf::setLastError(32);
    logErr(c.code, LOGSRC, __LINE__, c.a, c.b);
    EXPECT_EQ(lastBody(), std::string(c.body) + " ; GLE: 32");
    EXPECT_EQ(pf::lastError(), 32u);  // the writer leaves the caller's last error alone
  }
  pf::setLastError(5);
  logMsg(logNormal, "current", 0, 0, LOGSRC, __LINE__);
  EXPECT_EQ(lastBody(), "current : 0 : 0 ; GLE: 5");
  // An explicit last error wins over the current one, which is still 5 here, and 4294967295 is
  // printed as -1.
  logMsg(logNormal, "given", 0, 0, LOGSRC, __LINE__, 4294967295LL);
  EXPECT_EQ(lastBody(), "given : 0 : 0 ; GLE: -1");
}

TEST_F(EventsLog, LongTextsGoBelowTheLineAtLevelTwo) {
  logPrefs prefs(2);
  const std::string path = testenv::freshDir("long") + "/events.log";
  prefs.setPath(path);
  // The second argument of strFromView marks the text as temporary, which hands its release to the
  // writer.
  logStr(logDetail, strFromView(std::u16string(2047, u'a'), true), 1, 2, LOGSRC, __LINE__);  // cut into the line
  // One character longer than the text before, and the treatment changes: the log line keeps an
  // empty text and the whole text follows on a line of its own.
  logStr(logDetail, strFromView(std::u16string(2048, u'b'), true), 3, 4, LOGSRC, __LINE__);
  // Cut to 1,988 bytes at level 1, never inside a character.
  logStr(logNormal, strFromView(std::u16string(1987, u'c') + u"\u00e9\u00e9", true), 5, 6, LOGSRC, __LINE__);
  std::vector<std::string> lines = linesOf(testenv::readFile(path));
  // Three calls but four lines, because the 2,048-character text takes two.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(bodyOf(lines[0]), std::string(1988, 'a') + " : 1 : 2 ; GLE: 0");
  EXPECT_EQ(bodyOf(lines[1]), " : 3 : 4 ; GLE: 0");
  EXPECT_EQ(lines[2], std::string(2048, 'b'));
  EXPECT_EQ(bodyOf(lines[3]), std::string(1987, 'c') + " : 5 : 6 ; GLE: 0");
  // A temporary text is freed also when nothing is written (the leak check
  // of the sanitizer build catches a miss).
  logStr(logTrace, strFromView(u"dropped", true), 0, 0, LOGSRC, __LINE__);
  prefs.setLevel(0);
  // Level 0 drops this too, which covers the release of the text in logMsgStr.
  logMsgStr(logNormal, strFromView(u"dropped", true), "m", 0, 0, 0, LOGSRC, __LINE__);
}

TEST_F(EventsLog, TextWriters) {
  logCapture log(2);
  auto lastBody = [&] { return bodyOf(log.all().back()); };
  const std::u16string longPath = u"/" + std::u16string(299, u'p');
  // A file type of 0 leaves out both the length note and the type field, even for this path of 300
  // characters.
  logMsgStr(logNormal, strFromView(longPath, true), "open: ", 0, 1, 2, LOGSRC, __LINE__);
  EXPECT_EQ(lastBody(), "open: " + std::string(1, '/') + std::string(299, 'p') + " : 1 : 2 ; GLE: 0");
  // The type is read from its highest byte down as characters: 2E 54 58 54 gives ".TXT". With a
  // type given, the long path also gets its length, [#300].
  logMsgStr(logNormal, strFromView(longPath, true), "open: ", 0x2E545854, 1, 2, LOGSRC, __LINE__);
  EXPECT_EQ(lastBody(), "open: /" + std::string(299, 'p') + " [#300] ; filetype: .TXT : 1 : 2 ; GLE: 0");
  // The type's leading zero byte leaves its text empty, though the field itself is still written.
  // The short path gets no length note.
  logMsgStr(logNormal, strFromView(u"/a/K\u00f6ln.jpg", true), "read ", 0x004A5047, 0, 0, LOGSRC, __LINE__);
  EXPECT_EQ(lastBody(), "read /a/K\xC3\xB6ln.jpg ; filetype:  : 0 : 0 ; GLE: 0");
  logMsgStrHex(logNormal, strFromView(u"x", true), "flags ", 0x1f, 0, 0, LOGSRC, __LINE__);
  EXPECT_EQ(lastBody(), "flags x ; v 0x1f : 0 : 0 ; GLE: 0");
  // A zero value leaves out the whole " ; v " part.
  logMsgStrHex(logNormal, strFromView(u"x", true), "flags ", 0, 0, 0, LOGSRC, __LINE__);
  EXPECT_EQ(lastBody(), "flags x : 0 : 0 ; GLE: 0");
  // The source name and line come from the arguments, so the caller's place is logged and not that
  // of the helper.
  logQuickUpdate(0x2E4A5047, 120, 4096, "scanner.cpp", 42);
  EXPECT_EQ(log.all().back().substr(log.all().back().find(" ; scanner.cpp ; 42 ; ")),
            " ; scanner.cpp ; 42 ; quickUpdate found and processed (size of names/previews) ; filetype: .JPG : 120 : "
            "4.096 ; GLE: 0");
  // Width and height are derived from the corners: 110 - 10 = 100 and 70 - 20 = 50.
  logRect(logDetail, "wnd", logRectangle{10, 20, 110, 70}, 9, 9, LOGSRC, __LINE__);
  EXPECT_EQ(lastBody(), "wnd ; RECT: 10|20 - 110|70 ; w100|h50 : 9 : 9 ; GLE: 0");
  strBlock name = strFromView(u"Stra\u00dfe");
  logFmt(logNormal, LOGSRC, __LINE__, "fmt %s / %lu / %s", name, 42u, "narrow");
  // This text was made without the temporary mark, so logFmt leaves it alone and the test has to
  // free it.
  memFreeDA(&name);
  // The literal is split because the "e" would otherwise be read as another digit of the hex
  // escape.
  EXPECT_EQ(lastBody(), "fmt Stra\xC3\x9F" "e / 42 / narrow : 0 : 0 ; GLE: 0");
  // Formatted text is cut at 2,047 characters, and the value fields still follow the cut text.
  logFmt(logNormal, LOGSRC, __LINE__, "%s", std::string(3000, 'z').c_str());
  EXPECT_EQ(lastBody(), std::string(2047, 'z') + " : 0 : 0 ; GLE: 0");
}

TEST_F(EventsLog, LoggedTextsCannotStartALineOfTheirOwn) {
  logPrefs prefs(2);
  const std::string path = testenv::freshDir("forged") + "/events.log";
  prefs.setPath(path);
  // After its line break the text copies the four leading fields, so written raw it would pass for
  // a genuine log line.
  const std::u16string forged = u"x.jpg\r\n01.01.2024 00:00:00,000 ; 1 ; scanner.cpp ; 1 ; forged";
  logMsgStr(logNormal, strFromView(forged, true), "open: ", 0x2E4A5047, 0, 0, LOGSRC, __LINE__);
  logMsgStrHex(logNormal, strFromView(u"a\nb", true), "hex ", 1, 0, 0, LOGSRC, __LINE__);
  logStr(logNormal, strFromView(u"s\rt", true), 0, 0, LOGSRC, __LINE__);
  // Long enough to be put below its line, where no fields precede it, so escaping matters there as
  // well.
  logStr(logDetail, strFromView(u"L\n" + std::u16string(2048, u'l'), true), 0, 0, LOGSRC, __LINE__);  // below the line
  strBlock name = strFromView(u"tab\tbell\x07" u"del\x7f nel\u0085 ls\u2028 ps\u2029 \u00e9");
  logFmt(logNormal, LOGSRC, __LINE__, "fmt %s|%s", name, "narrow\r\n");
  memFreeDA(&name);
  const std::string bytes = testenv::readFile(path);
  std::vector<std::string> lines = linesOf(bytes);
  // Five writes give six lines, since the long text adds one of its own.
  ASSERT_EQ(lines.size(), 6u);
  // No CR or LF but the ends of the lines.
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 6);
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\r'), 6);
  // Index 4 is the long text below its line; it has no leading fields and would not match.
  for (size_t i : {0, 1, 2, 3, 5}) EXPECT_TRUE(std::regex_match(lines[i], linePattern)) << lines[i];
  EXPECT_EQ(bodyOf(lines[0]),
            "open: x.jpg\\r\\n01.01.2024 00:00:00,000 ; 1 ; scanner.cpp ; 1 ; forged ; filetype: .JPG : 0 : 0 ; GLE: 0");
  EXPECT_EQ(bodyOf(lines[1]), "hex a\\nb ; v 0x1 : 0 : 0 ; GLE: 0");
  EXPECT_EQ(bodyOf(lines[2]), "s\\rt : 0 : 0 ; GLE: 0");
  EXPECT_EQ(lines[4], "L\\n" + std::string(2048, 'l'));
  EXPECT_EQ(bodyOf(lines[5]),
            "fmt tab\\tbell\\x07del\\x7f nel\\u0085 ls\\u2028 ps\\u2029 \xC3\xA9|narrow\\r\\n : 0 : 0 ; GLE: 0");
}

TEST_F(EventsLog, TokenLines) {
  logCapture log(1);
  // Stands in for the database with lambdas that capture nothing. Members not set stay null.
  dbUpcalls db{};
  db.tokenTextTemp = [](strBlock* out, const Token* t, uint16_t field) -> statusCode {
    if (field != 1 || t->kind != 44) return stNotFound;
    *out = strFromView(u"keyword \u00e9", true);
    return stOk;
  };
  db.tokenParent = [](Token* out, const Token* t) -> statusCode {
    *out = Token{3, t->id1, t->id2, 40, 0};
    return stOk;
  };
  db.tokenIsValidKind = [](const Token* t) { return t->kind == 3; };
  // Knows two items of catalog 5: 40, which the parent lookup names as the folder, and 42, the
  // photo. An empty name is reported as not found.
  db.itemName = [](uint32_t cat, uint32_t item, uint32_t, char* buf) -> statusCode {
    if (cat != 5) return stNotFound;
    std::strcpy(buf, item == 40 ? "Folder" : item == 42 ? "photo.jpg" : "");
    return buf[0] ? stOk : stNotFound;
  };
  db.catNameFlag = [](uint32_t cat) { return cat == 5; };
  db.catDisplayName = [](strBlock* out, uint32_t) -> statusCode {
    *out = strFromView(u"Shown Name");
    return stOk;
  };
  // The name stores: catalog folders 7 and 17, catalog 5.
  static FDA folders{}, catalogs{};
  ASSERT_EQ(memInitFDA(&folders, 256, true), stOk);
  ASSERT_EQ(memInitFDA(&catalogs, 256, false), stOk);
  memChFDA(&folders, 7, 1, 6, "Photos");
  memChFDA(&folders, 17, 1, 7, "Archive");
  memChFDA(&catalogs, 5, 1, 9, "Holiday\xC3\xA9");
  db.catFldNames = [] { return static_cast<void*>(&folders); };
  db.catNames = [] { return static_cast<void*>(&catalogs); };
  setDbUpcalls(&db);
  Token item{3, 7, 5, 42, 0}, catalog{2, 17, 5, 0, 0}, other{2, 17, 6, 0, 0}, keyword{44, 1, 2, 3, 4};
  logToken("sel", &item, LOGSRC, __LINE__);
  // Pieced together from four lookups: folder 7 and catalog 5 from the name stores, then item 40
  // as the parent and item 42 itself.
  EXPECT_EQ(bodyOf(log.all().back()), "sel : 3-7.5.42 - Photos - Holiday\xC3\xA9 - Folder - photo.jpg");
  logToken("sel", &catalog, LOGSRC, __LINE__);
  EXPECT_EQ(bodyOf(log.all().back()), "sel : 2-17.5.0 - Archive - Holiday\xC3\xA9 - LNK: Shown Name");
  logToken("sel", &other, LOGSRC, __LINE__);
  // Catalog 6 has no name and no flag, so those parts are left out without an empty placeholder.
  EXPECT_EQ(bodyOf(log.all().back()), "sel : 2-17.6.0 - Archive");
  logToken("sel", &keyword, LOGSRC, __LINE__);
  EXPECT_EQ(bodyOf(log.all().back()), "sel : 44-1.2.3 - keyword \xC3\xA9");
  // The kind is held in 16 unsigned bits but printed as signed, so 65533 shows as -3; the id after
  // it stays unsigned.
  Token minus{static_cast<uint16_t>(-3), 0xFFFFFFFFu, 0, 0, 0};
  logToken("neg", &minus, LOGSRC, __LINE__);
  EXPECT_EQ(bodyOf(log.all().back()), "neg : -3-4294967295.0.0");
  // The upcalls go first: they point to a local struct and to the two stores freed next.
  setDbUpcalls(nullptr);
  memFreeFDA(&folders);
  memFreeFDA(&catalogs);
}

TEST_F(EventsLog, SizeGuardMovesAnOversizedLogAside) {
  logPrefs prefs(1);
  struct {
    // The limit itself is still allowed; one byte more moves the log.
    uint64_t size;
    bool moved;
  } cases[] = {{44000000, false}, {44000001, true}};
  for (const auto& c : cases) {
    const std::string folder = testenv::freshDir("guard");
    const std::string path = folder + "/OrvistoEvents.log";
    prefs.setPath(path);
    // The new path takes effect only when the log is opened again, and the size is checked at that
    // opening.
    logCloseAll();
    sparseFile(path, c.size);
    testenv::writeFile(folder + "/hlv.sik.log", "older moved-aside log");
    logMsg(logNormal, "first line", 0, 0, LOGSRC, __LINE__);
    if (c.moved) {
      // The moved log takes the place of the older moved-aside one, and the new line starts a
      // fresh file.
      EXPECT_EQ(sizeOf(folder + "/hlv.sik.log"), c.size);
      std::vector<std::string> lines = linesOf(testenv::readFile(path));
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(bodyOf(lines[0]), "first line : 0 : 0 ; GLE: 0");
    } else {
      EXPECT_EQ(testenv::readFile(folder + "/hlv.sik.log"), "older moved-aside log");
      // The line was appended to the existing log, so the file must have grown.
      EXPECT_GT(sizeOf(path), c.size);
    }
  }
}

TEST_F(EventsLog, GeneratorLogsAndTheirGuard) {
  logPrefs prefs(1);
  logSetProgram(logProgram::generator);
  const std::string folder = pf::stateHome() + "/Orvisto";
  EXPECT_EQ(logFilePath(), folder + "/FennickEvents.log");
  // The generator has a lower limit than the main program, and its log moves to
  // previousFennickEvents.log, not to hlv.sik.log.
  sparseFile(folder + "/FennickEvents.log", 32000001);
  testenv::writeFile(folder + "/previousFennickEvents.log", "older");
  logMsg(logNormal, "generator line", 0, 0, LOGSRC, __LINE__);
  EXPECT_EQ(sizeOf(folder + "/previousFennickEvents.log"), 32000001u);
  EXPECT_EQ(linesOf(testenv::readFile(folder + "/FennickEvents.log")).size(), 1u);
  EXPECT_FALSE(pf::pathExists((folder + "/hlv.sik.log").c_str()));

  // One log per instance when the setting says so (the generator's set-up
  // answers it from the registry value).
  prefs.setBool(prfLogMultiInstances, true);
  const std::string own = folder + "/FennickEvents." + std::to_string(pf::processId()) + ".log";
  EXPECT_EQ(logFilePath(), own);
  logCloseAll();
  // An earlier process may have had the same id, and a file left by it would upset the line count.
  pf::deleteFile(own.c_str());
  logMsg(logNormal, "instance line", 0, 0, LOGSRC, __LINE__);
  EXPECT_EQ(linesOf(testenv::readFile(own)).size(), 1u);
  // The program kind holds for the whole process, so later tests would otherwise look for the
  // generator's log.
  logSetProgram(logProgram::orvisto);
}

TEST_F(EventsLog, AFailedOpenSilencesUntilCloseAll) {
  logPrefs prefs(1);
  const std::string blocker = testenv::writeFile(testenv::freshDir("fail") + "/file", "x");
  prefs.setPath(blocker + "/events.log");  // below a file: cannot be made
  EXPECT_EQ(logOpen(), pf::noFile);
  logMsg(logNormal, "lost", 0, 0, LOGSRC, __LINE__);
  const std::string good = testenv::freshDir("ok") + "/events.log";
  prefs.setPath(good);
  logMsg(logNormal, "still lost", 0, 0, LOGSRC, __LINE__);
  // Correcting the path is not enough: after a failed open, writes are dropped without another try
  // until logCloseAll.
  EXPECT_FALSE(pf::pathExists(good.c_str()));
  logCloseAll();
  // Clears what the failed open may have left, since the expected line ends in "GLE: 0".
  pf::setLastError(0);
  logMsg(logNormal, "written", 0, 0, LOGSRC, __LINE__);
  std::vector<std::string> lines = linesOf(testenv::readFile(good));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(bodyOf(lines[0]), "written : 0 : 0 ; GLE: 0");
}

TEST_F(EventsLog, UrlsLoseTheirSecrets) {
  struct {
    const char16_t* url;
    // The user name, password, query and fragment go, while host, port and path stay. A text that
    // is no URL gives an empty result, so nothing of it can reach the log.
    const char* logged;
  } cases[] = {{u"https://user:pw@example.org:8080/a/b?key=SECRET#frag", "https://example.org:8080/a/b"},
               {u"http://example.org/tiles/1/2/3.png", "http://example.org/tiles/1/2/3.png"},
               {u"not a url with password=1", ""}};
  for (const auto& c : cases) {
    strBlock clean = logCleanUrl(strFromView(c.url, true));
    // The result must carry the temporary mark, or a writer given it would not release it and the
    // call below would free nothing.
    EXPECT_TRUE(strHasTempMark(clean));
    EXPECT_EQ(strToFileName(clean), c.logged);
    strFreeIfTemp(&clean);
  }
}

}  // namespace

/*
 * Checks the xft functions against the real exiftool, against ffprobe, and against fixed texts
 * with known answers. The program lookup holds for the life of a process, so tests that need
 * another lookup result run as exiftoolChild cases in a child process with its own PATH; a parent
 * test prepares the folders and starts them, and they skip themselves otherwise. Sample media is
 * generated with ffmpeg into fresh folders or taken from an optional corpus, and tests skip when a
 * needed tool or the corpus is absent. Values written through xftSetOrientation are read back both
 * through xftGetOrientation and by calling exiftool directly, so a fault shared by writer and
 * reader would still show.
 */
#include "tools/exiftoolEngine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "logCapture.h"
#include "platform/process.h"
#include "prefs/options.h"
#include "system/fileTypeEngine.h"
#include "testEnv.h"
#include "tools/toolsFixtures_test.h"

namespace fs = std::filesystem;

namespace {

// ---- helpers ------------------------------------------------------------------------------

using toolsTest::owned;
using toolsTest::tool;

owned xml(const std::string& text) { return owned(strFromUtf8(text)); }

bool haveExiftool() { return testenv::haveTool("exiftool"); }

// Asks exiftool directly, bypassing the code under test. -s3 prints the bare value and -n keeps it
// numeric. The line end stays in the result, so callers compare with "6\n"; an absent tag gives an
// empty string.
std::string exiftoolValue(const std::string& file, const std::string& tag) {
  return tool("exiftool", {"-s3", "-n", "-" + tag, file}).out;
}

// Returns -1 when ffprobe prints nothing. Text that is no number becomes 0 through atof, so a
// caller has to treat every value up to 0 as "no duration".
double ffprobeDuration(const std::string& file) {
  std::string out = tool("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file}).out;
  return out.empty() ? -1 : std::atof(out.c_str());
}

// Returns the path on success and an empty string on failure, so a caller must check the result
// before using the file.
std::string makeJpeg(const std::string& path) {
  pf::runResult r = tool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "color=blue:size=64x48", "-frames:v",
                                    "1", path});
  return r.ok() ? path : std::string();
}

std::string makeMovie(const std::string& path, int seconds, const std::vector<std::string>& extra = {}) {
  std::vector<std::string> a = {"-v", "error", "-y", "-f", "lavfi", "-i",
                                "testsrc=size=64x48:rate=10:duration=" + std::to_string(seconds)};
  // The extra arguments go between the input and the output path because ffmpeg applies options to
  // the next file named; placed after the path they would no longer affect it.
  a.insert(a.end(), extra.begin(), extra.end());
  a.push_back(path);
  return tool("ffmpeg", a).ok() ? path : std::string();
}

// A set makes two listings comparable, since directory iteration has no defined order.
std::set<std::string> folderNames(const std::string& dir) {
  std::set<std::string> n;
  for (const auto& e : fs::directory_iterator(dir)) n.insert(e.path().filename().string());
  return n;
}

// ---- child processes: the lookup is once per process ---------------------------------------------

// The real exiftool (the parent finds it; a child's PATH may hold none).
std::string realExiftool() {
  // In a child the variable set by runChild wins; in the parent it is normally unset and PATH is
  // searched.
  const char* given = std::getenv("ORV_XFT_REAL");
  return given ? given : pf::findProgram("exiftool");
}

// pathFolder becomes the child's PATH, which the child tests read back with getenv. The real
// exiftool is resolved here, in the parent, and handed over in the environment because the child
// may be unable to find it.
void runChild(const std::string& test, const std::string& pathFolder, const std::string& program = "") {
  toolsTest::runChild("exiftoolChild." + test, pathFolder, {"ORV_XFT_REAL=" + realExiftool()}, program);
}

using toolsTest::isChild;

// Throws if the folder already holds an entry of that name, so each folder can be linked only
// once.
std::string linkExiftool(const std::string& folder) {
  std::string link = folder + "/exiftool";
  fs::create_symlink(realExiftool(), link);
  return link;
}

// A fake exiftool: a script that prints the text and then runs the rest.
std::string fakeExiftool(const std::string& body) { return toolsTest::fakeTool("exiftool", body); }

// Starts with an empty folder as PATH. The first query fixes the answer for the process: the link
// added later is not noticed, and the message is logged once for two queries.
TEST(exiftoolChild, Absent) {
  if (!isChild()) GTEST_SKIP() << "runs as the child of Lookup.AbsentBesideAndOnPath";
  logCapture log(1);
  EXPECT_FALSE(xftAvailable());
  // Adding the program afterwards changes nothing, and nothing is looked up again.
  linkExiftool(getenv("PATH"));
  EXPECT_FALSE(xftAvailable());
  EXPECT_EQ(log.count("exiftool not found. geoTagging etc. unavailable."), 1u);
  // Without the program each call reports failure in its own way: -1 for a read orientation,
  // stFail for a write and an empty text for the XML.
  EXPECT_EQ(xftGetOrientation(owned("/x.jpg").s), -1);
  EXPECT_EQ(xftSetOrientation(owned("/x.jpg").s, 6), stFail);
  owned out(xftReadXml(owned("/x.jpg").s, true));
  EXPECT_EQ(strLength(out.s), 0u);
}

// The mirror image of Absent: the link is removed after the first query, and the positive answer
// must stay.
TEST(exiftoolChild, OnPath) {
  if (!isChild()) GTEST_SKIP() << "runs as the child of Lookup.AbsentBesideAndOnPath";
  logCapture log(1);
  std::string link = std::string(getenv("PATH")) + "/exiftool";
  EXPECT_TRUE(xftAvailable());
  EXPECT_EQ(owned(xftPath()).text(), link);
  fs::remove(link);
  EXPECT_TRUE(xftAvailable());
  EXPECT_TRUE(log.has("exiftool found on PATH."));
}

TEST(exiftoolChild, BesideTheProgram) {
  if (!isChild()) GTEST_SKIP() << "runs as the child of Lookup.AbsentBesideAndOnPath";
  logCapture log(1);
  // The kernel reports the path this process was started from, here the hard link or copy in the
  // parent's program folder, so its parent folder is where exiftool was placed.
  std::string self = fs::read_symlink("/proc/self/exe").string();
  EXPECT_TRUE(xftAvailable());
  EXPECT_EQ(owned(xftPath()).text(), fs::path(self).parent_path().string() + "/exiftool");
  EXPECT_TRUE(log.has("exiftool found in program directory. geoTagging available."));
}

TEST(Lookup, AbsentBesideAndOnPath) {
  if (!haveExiftool()) GTEST_SKIP() << "exiftool absent";
  runChild("Absent", testenv::freshDir("nopath"));
  std::string onPath = testenv::freshDir("path");
  linkExiftool(onPath);
  runChild("OnPath", onPath);
  // A program folder of our own: a link to this test program with exiftool beside it.
  std::string program = testenv::freshDir("program");
  std::string self = fs::read_symlink("/proc/self/exe").string();
  std::error_code ec;
  // A hard link is needed rather than a symbolic one: /proc/self/exe resolves symbolic links and
  // would lead back to the build folder, where no exiftool was placed. Hard links cannot cross
  // file systems, hence the copy as a fallback.
  fs::create_hard_link(self, program + "/test", ec);
  if (ec) fs::copy_file(self, program + "/test");
  linkExiftool(program);
  // PATH points to a folder other than the program's, so the path and the log text tell which of
  // the two lookups succeeded.
  runChild("BesideTheProgram", testenv::freshDir("nopath"), program + "/test");
}

// ---- the reply check ---------------------------------------------------------------------

TEST(Reply, Table) {
  logCapture log(2);
  struct row {
    const char* reply;
    statusCode status;
  };
  // Only a count of one, with its leading blanks and exact case, is success. A count of 10 gives
  // stToolNoResult although it begins with a 1, and a zero line followed by a line with 1 also
  // counts as no result. Text without a recognised count line is stFail.
  const row rows[] = {
      {"    1 image files updated\n", stOk},  // exiftool 12.57 after a real write
      {"    0 image files updated\n    1 image files unchanged\n", stToolNoResult},  // a write that changes nothing
      {"   10 image files updated\n", stToolNoResult},
      {"    0 image files updated\n    1 image files updated\n", stToolNoResult},
      {"1 image files updated", stFail},
      {"", stFail},
      {"Error: File not found - /x.jpg\n", stFail},
      {"    1 Image Files Updated\n", stFail},
  };
  // The temporary made by xml() lives until the end of the full expression, so its block stays
  // valid during the call. The same holds for the other owned(...).s arguments in these tests.
  for (const row& r : rows) EXPECT_EQ(xftCheckResponse(xml(r.reply).s), r.status) << r.reply;
  EXPECT_TRUE(log.has("unclear exiftool response:Error: File not found"));
}

// Ties the fixed texts of the table to what the installed exiftool prints. xftRun gives stOk for
// both runs, even though the second changes nothing; only xftCheckResponse on the reply tells a
// real write from an idle one.
TEST(Reply, RealWrites) {
  if (!haveExiftool() || !testenv::haveTool("ffmpeg")) GTEST_SKIP() << "exiftool or ffmpeg absent";
  std::string dir = testenv::freshDir("reply");
  owned jpg(makeJpeg(dir + "/a.jpg"));
  ASSERT_NE(jpg.text(), "");
  owned reply(strBlock{});
  EXPECT_EQ(xftRun({u"-Orientation=6", u"-n"}, jpg.s, {u"-overwrite_original"}, &reply.s, 10000), stOk);
  EXPECT_EQ(reply.text(), "    1 image files updated\n");
  EXPECT_EQ(xftCheckResponse(reply.s), stOk);
  memFreeDA(&reply.s);
  EXPECT_EQ(xftRun({u"-Rotation=90"}, jpg.s, {u"-overwrite_original"}, &reply.s, 10000), stOk);
  EXPECT_NE(reply.text().find("    0 image files updated\n    1 image files unchanged\n"), std::string::npos);
  EXPECT_EQ(xftCheckResponse(reply.s), stToolNoResult);
}

// ---- names that are not options --------------------------------------------------------------

TEST(Arguments, HostileNamesAreReadAsFiles) {
  if (!haveExiftool() || !testenv::haveTool("ffmpeg")) GTEST_SKIP() << "exiftool or ffmpeg absent";
  logCapture log(2);
  std::string dir = testenv::freshDir("names");
  std::string source = makeJpeg(dir + "/source.jpg");
  ASSERT_NE(source, "");
  // Each name would leave a trace or fail if it were not passed as one plain argument: the quote
  // could end a quoted string and turn "-o x.jpg" into an option, the leading dash looks like an
  // option, and $(touch y) would create a file y in a shell.
  const std::vector<std::string> names = {"a\" -o x.jpg", "-if 1.jpg", "$(touch y).jpg"};
  for (const std::string& n : names) fs::copy_file(source, dir + "/" + n);
  fs::remove(source);
  const std::set<std::string> before = folderNames(dir);
  // The relative names are resolved against this folder, so "-if 1.jpg" reaches xftReadXml with
  // its dash in front. A file created by a misread name would land here too, where the listing is
  // compared.
  ASSERT_TRUE(chdir(dir.c_str()) == 0);
  for (const std::string& n : names) {
    SCOPED_TRACE(n);
    owned abs(dir + "/" + n), rel(n);
    owned x(xftReadXml(rel.s, true));
    EXPECT_NE(x.text().find("<File:FileType>JPEG</File:FileType>"), std::string::npos) << x.text();
    EXPECT_EQ(xftSetOrientation(abs.s, 6), stOk);
    EXPECT_EQ(xftGetOrientation(abs.s), 6);
  }
  // An equal listing also shows that the writes left neither a backup nor a temporary copy behind.
  EXPECT_EQ(folderNames(dir), before);

  // A file without write permission is refused before exiftool runs.
  std::string locked = dir + "/" + names[0];
  ::chmod(locked.c_str(), 0444);
  // The log shows whether exiftool was started. The loop wrote only orientation 6, and comparing
  // the count before and after the refused call proves that no command with 3 was run.
  size_t lines = log.count("-Orientation=3");
  EXPECT_EQ(xftSetOrientation(owned(locked).s, 3), stAccessDenied);
  EXPECT_EQ(log.count("-Orientation=3"), lines);
  // The 6 written in the loop must still be there.
  EXPECT_EQ(exiftoolValue(locked, "Orientation"), "6\n");
  EXPECT_EQ(xftSetOrientation(owned(dir + "/missing.jpg").s, 3), stFileNotFound);
  EXPECT_EQ(xftSetOrientation(owned(std::string()).s, 3), stInvalid);
}

// ---- time-outs -----------------------------------------------------------------------------------

TEST(exiftoolChild, SlowReads) {
  if (!isChild()) GTEST_SKIP() << "runs as the child of Timeout.SlowExiftool";
  std::string dir = testenv::freshDir("slow");
  owned file(testenv::writeFile(dir + "/a.txt", "x"));
  auto t0 = std::chrono::steady_clock::now();
  owned x(xftReadXml(file.s, true));
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // The fake program sleeps for 30 s, so returning in under 12 s proves that the wait was cut off.
  // The lower bound shows that the read did wait for about 5 s instead of giving up at once.
  EXPECT_GT(s, 4.5);
  EXPECT_LT(s, 12.0);
  // What was printed before the time-out is still returned.
  EXPECT_EQ(x.text(), "<File:FileType>TXT</File:FileType>\n");
  // A write that ran out of time is no success, and its copy goes.
  owned movie(testenv::writeFile(dir + "/m.mp4", "y"));
  EXPECT_EQ(xftSetOrientation(movie.s, 6), stTimedOut);
  // The fake program created this copy next to the movie; removing it is left to
  // xftSetOrientation, since the stopped program can no longer do so.
  EXPECT_FALSE(fs::exists(dir + "/m.mp4_exiftool_tmp"));
  EXPECT_EQ(testenv::readFile(dir + "/m.mp4"), "y");
}

// The script makes a copy only for arguments that begin with a slash, that is for absolute file
// paths. Its exec lets sleep take over the script's process, so stopping that process ends the
// sleep as well.
TEST(Timeout, SlowExiftool) {
  // Prints a first value, leaves a copy as exiftool does while writing, and hangs.
  std::string fake = fakeExiftool(
      "echo '<File:FileType>TXT</File:FileType>'\n"
      "for a in \"$@\"; do case \"$a\" in /*) : > \"${a}_exiftool_tmp\";; esac; done\n"
      "exec sleep 30\n");
  // The fake's folder comes first so that it is found before an installed exiftool. The system
  // folders are needed because the script calls sleep.
  runChild("SlowReads", fake + ":/usr/bin:/bin");
}

// ---- the read plan -------------------------------------------------------------------------

TEST(ReadPlan, TimeOutAndLargeFileSwitchBySize) {
  std::string dir = testenv::freshDir("sizes");
  // Truncating an empty file upwards sets its size without writing data, so files of several
  // gigabytes cost almost no disk space.
  auto sparse = [&](const std::string& name, int64_t size) {
    std::string p = dir + "/" + name;
    testenv::writeFile(p, "");
    EXPECT_EQ(::truncate(p.c_str(), size), 0);
    return p;
  };
  struct row {
    std::string path;
    uint32_t timeout;
    bool large;
  };
  // A link to nothing has a name with a known ending but no readable size.
  std::string dangling = dir + "/raw.cr2";
  fs::create_symlink(dir + "/gone", dangling);
  // The limits are exclusive: 10000000 bytes still get 5000 ms and one byte more gets 6000; above
  // 1000000000 it is 12000, and above 4000000000 large file support is added. The 6 GB zip keeps
  // the short time-out, so size counts only for some kinds of file. The dangling link, whose size
  // is unknown, gets the longest time-out and the large file switch.
  const row rows[] = {
      {sparse("a.mp4", 10000000), 5000, false},      {sparse("b.mp4", 10000001), 6000, false},
      {sparse("c.mov", 1000000000), 6000, false},    {sparse("d.mkv", 1000000001), 12000, false},
      {sparse("e.mp4", 4000000000), 12000, false},   {sparse("f.mp4", 4000000001), 12000, true},
      {sparse("g.zip", 6000000000), 5000, false},    {dangling, 12000, true},
      {sparse("h.cr2", 4000000001), 12000, true},
  };
  for (const row& r : rows) {
    xftReadPlan p = xftPlanRead(owned(r.path).s);
    EXPECT_EQ(p.timeoutMs, r.timeout) << r.path;
    EXPECT_EQ(p.largeFileSupport, r.large) << r.path;
  }
  // The switch is off for good with option 483.
  optSetBool(prfScnXFTdisarmLargeFileSupport, 1);
  // The option wins over both reasons for the switch, a size above the limit and an unknown size.
  EXPECT_FALSE(xftPlanRead(owned(dir + "/f.mp4").s).largeFileSupport);
  EXPECT_FALSE(xftPlanRead(owned(dangling).s).largeFileSupport);
  // Has to come before the read below, which expects LargeFileSupport=1 in the command again.
  optReleaseRecord();

  // A plain return and not a skip, because the plan checks above have already run and should count
  // as a pass.
  if (!haveExiftool()) return;
  logCapture log(2);
  owned x(xftReadXml(owned(dir + "/f.mp4").s, true));
  // The plan's 12000 ms appear in the log as 12.000 seconds.
  EXPECT_TRUE(log.has("-a -u -g -xmlFormat -api LargeFileSupport=1 " + dir + "/f.mp4 : 12.000 : 1"));
}

// ---- values ---------------------------------------------------------------------------------------

TEST(Lookup, ValuesDurationsKindsAndLists) {
  owned doc = xml(
      "<rdf:Description>\n"
      " <File:FileType>mp4</File:FileType>\n"
      " <File:MIMEType>video/mp4</File:MIMEType>\n"
      " <IFD0:Make rdf:parseType='Literal'>Acme &amp; Co</IFD0:Make>\n"
      " <IFD0:Model/>\n"
      " <Track1:MediaDuration>0:00:30</Track1:MediaDuration>\n"
      " <XMP-x:Cut>open\n");
  // The last argument selects decoding: true turns &amp; into &, false returns the raw text. The
  // attribute in the opening tag does not hinder the match.
  EXPECT_EQ(owned(xftValue(doc.s, u"IFD0:Make", true)).text(), "Acme & Co");
  EXPECT_EQ(owned(xftValue(doc.s, u"IFD0:Make", false)).text(), "Acme &amp; Co");
  // An empty element gives a null block, as does a tag that is missing.
  EXPECT_EQ(xftValue(doc.s, u"IFD0:Model", false).data, nullptr);
  EXPECT_EQ(xftValue(doc.s, u"XMP-x:Cut", false).data, nullptr);  // no closing tag
  // A name that is only the beginning of a tag must not match IFD0:Make.
  EXPECT_EQ(xftValue(doc.s, u"IFD0:Mak", false).data, nullptr);
  EXPECT_DOUBLE_EQ(xftDurationFromXml(doc.s), 30.0);
  EXPECT_EQ(xftVideoKind(doc.s, 0), 2001);
  // The file's own type code overrules what exiftool reports: the same document gives 2001 with
  // code 0.
  EXPECT_EQ(xftVideoKind(doc.s, 0x2E4E4556 /* .NEV */), 0);

  struct kindRow {
    const char* fileType;
    const char* mime;
    uint16_t code;
  };
  // Either element can decide alone: MKV with an empty MIME type gives 2006, and an empty file
  // type with video/x-ms-wmv gives 2005. M4V has no kind and gives 0.
  const kindRow kinds[] = {{"MKV", "", 2006},     {"M4V", "video/x-m4v", 0}, {"", "video/x-ms-wmv", 2005},
                           {"WEBM", "x", 2012},   {"", "application/mxf", 2011}, {"VOB", "", 2004}};
  for (const kindRow& k : kinds) {
    owned d = xml(std::string("<File:FileType>") + k.fileType + "</File:FileType><File:MIMEType>" + k.mime +
                  "</File:MIMEType>");
    EXPECT_EQ(xftVideoKind(d.s, 0), k.code) << k.fileType << " " << k.mime;
  }
  EXPECT_EQ(xftVideoKind(xml("<File:FileType>MKV</File:FileType>").s, 0x42524157 /* BRAW */), 0);

  struct durationRow {
    const char* doc;
    double seconds;
  };
  // Both notations end up as seconds: 0:01:05 is 60 + 5 = 65 and 1:00:00 is 3600. Text after the
  // unit is ignored, an empty Composite value falls through to the next known tag, and a tag of an
  // unknown group gives 0.
  const durationRow durations[] = {
      {"<Composite:Duration>12.34 s</Composite:Duration>", 12.34},
      {"<Composite:Duration>1.43 s (approx)</Composite:Duration>", 1.43},
      {"<QuickTime:Duration>0:01:05</QuickTime:Duration>", 65},
      {"<Composite:Duration></Composite:Duration><MXF:Duration>2.5 S</MXF:Duration>", 2.5},
      {"<Flash:Duration>1:00:00</Flash:Duration>", 3600},
      {"<Other:Duration>5 s</Other:Duration>", 0},
  };
  for (const durationRow& d : durations) EXPECT_NEAR(xftDurationFromXml(xml(d.doc).s), d.seconds, 1e-9) << d.doc;

  struct linesRow {
    const char* value;
    const char* lines;
  };
  // Tags vanish, line ends become a single LF and empty lines are dropped. Of the runs of blanks,
  // four become one blank, while runs of two, three, five and six disappear entirely.
  const linesRow lists[] = {
      {"<array>\r\n  <string>A</string>\r\n  <string>B</string>\r\n</array>\r\n", "A\nB"},
      {"x    y", "x y"},
      {"a  b   c     d      e", "abcde"},
      {"\n\n<dict><key>name</key>\n\n\n<string>Ann</string>\n</dict>\n", "name\nAnn"},
  };
  for (const linesRow& l : lists) {
    owned v = xml(l.value);
    // Rewrites the block in place, so v has to be a named object that can be read afterwards.
    xftXmlValueToLines(&v.s);
    EXPECT_EQ(v.text(), l.lines) << l.value;
  }
}

TEST(Lookup, OrientationTexts) {
  struct row {
    const char* text;
    int16_t orientation;
  };
  // Case is ignored, but the whole text must match: "Rotate 90" and "Rotate 90 CW and more" both
  // give 0. Bare numbers are taken as degrees for 90, 180 and 270, giving 6, 3 and 8; others such
  // as 6 or 45 pass through unchanged.
  const row rows[] = {{"Rotate 90 CW", 6},  {"rotate 90 cw", 6}, {"Horizontal (normal)", 1},
                      {"Mirror horizontal and rotate 270 CW", 5}, {"Rotate 270 CW", 8},
                      {"6", 6},  {"90", 6}, {"270", 8}, {"180", 3}, {"45", 45}, {"0", 0},
                      {"Rotate 45 CW", 0},  {"", 0}, {"x", 0}, {"ROTATE 180", 3}, {"Rotate 90 CW and more", 0},
                      {"Rotate 90", 0}};
  for (const row& r : rows) EXPECT_EQ(xftOrientationFromText(strFromUtf8(r.text)), r.orientation) << r.text;
}

// ---- against exiftool and ffprobe on real files -------------------------------------------------------

struct durationFile {
  // The ending makes ffmpeg choose the container, and the name also becomes the test's name.
  const char* name;
  // Not used for the mp3, which has a fixed length of 1.2 s.
  int seconds;
  std::vector<std::string> extra;
  // The code expected from xftVideoKind; 0 where it assigns none.
  uint16_t kind;
  double tolerance;  // of the duration against ffprobe's; 0: exiftool gives none for the kind
};
// GoogleTest finds this by the argument's namespace and prints the name; without it a failure
// would show the raw bytes of the struct.
void PrintTo(const durationFile& f, std::ostream* os) { *os << f.name; }

class madeFile : public ::testing::TestWithParam<durationFile> {};

TEST_P(madeFile, DurationAndKindAgreeWithTheTools) {
  if (!haveExiftool() || !testenv::haveTool("ffmpeg")) GTEST_SKIP() << "exiftool or ffmpeg absent";
  const durationFile& f = GetParam();
  std::string dir = testenv::freshDir("made");
  std::string path = dir + "/" + f.name;
  if (std::string(f.name).ends_with(".mp3")) {
    ASSERT_TRUE(tool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=1.2", path}).ok());
  } else {
    ASSERT_NE(makeMovie(path, f.seconds, f.extra), "");
  }
  owned p(path);
  owned x(xftReadXml(p.s, true));
  ASSERT_GT(strLength(x.s), 0u);
  // The type code comes from the path, as an addition to what the XML says; it starts at 0, the
  // value that overrules nothing.
  uint32_t code = 0;
  ftTypeCodeOfPath(p.s, &code);
  EXPECT_EQ(xftVideoKind(x.s, code), f.kind);
  // For these kinds only the XML and the kind are checked.
  if (f.tolerance == 0) return;
  double expected = ffprobeDuration(path);
  // Only the form of this text matters here: a colon means whole seconds. The 40 s movie is shown
  // as 0:00:40, so its tolerance grows from 0.05 to 1 second.
  owned shown(xftFirstValue(x.s, {u"Composite:Duration", u"QuickTime:Duration", u"Matroska:Duration",
                                   u"M2TS:Duration", u"MXF:Duration", u"Flash:Duration", u"Track1:MediaDuration"},
                            true));
  // exiftool prints "x.xx s" below 30 s and whole seconds ("0:00:41") from 30 s on.
  double tolerance = shown.text().find(':') != std::string::npos ? 1.0 : f.tolerance;
  EXPECT_NEAR(xftDurationFromXml(x.s), expected, tolerance) << shown.text();
}

const std::vector<std::string> kNone;
INSTANTIATE_TEST_SUITE_P(
    Kinds, madeFile,
    // M2TS: exiftool measures to the last frame's start (one frame, 0.1 s, short);
    // MP3: its estimate ("1.43 s (approx)" for 1.23 s).
    ::testing::Values(durationFile{"a.mov", 2, kNone, 0, 0.05}, durationFile{"b.mp4", 40, kNone, 2001, 0.05},
                      durationFile{"c.MP4", 2, kNone, 2001, 0.05}, durationFile{"d.mkv", 35, kNone, 2006, 0.05},
                      durationFile{"e.m2ts", 2, kNone, 0, 0.11},
                      durationFile{"f.mxf", 2, {"-c:v", "mpeg2video", "-r", "25"}, 2011, 0.05},
                      durationFile{"g.flv", 31, kNone, 2003, 0.05}, durationFile{"h.mp3", 1, kNone, 0, 0.25},
                      durationFile{"i.avi", 2, kNone, 2002, 0}, durationFile{"j.webm", 2, {"-deadline", "realtime"}, 2012, 0},
                      durationFile{"k.mpg", 2, {"-r", "25"}, 2004, 0}, durationFile{"l.asf", 2, kNone, 2005, 0},
                      durationFile{"m.dv", 1, {"-s", "720x576", "-r", "25", "-pix_fmt", "yuv420p"}, 2007, 0},
                      durationFile{"n.3gp", 2, {"-s", "176x144"}, 2009, 0}),
    [](const auto& info) {
      // GoogleTest does not accept a dot in a test name, so "b.mp4" becomes "b_mp4". Keeping the
      // ending also makes the names more telling.
      std::string n = info.param.name;
      return n.substr(0, n.find('.')) + "_" + n.substr(n.find('.') + 1);
    });

class corpusFile : public ::testing::TestWithParam<const char*> {};

TEST_P(corpusFile, DurationAgreesWithFFprobe) {
  std::string corpus = testenv::corpusDir();
  std::string path = corpus + "/exiftool-images/" + GetParam();
  if (corpus.empty() || !fs::exists(path)) GTEST_SKIP() << "corpus absent";
  if (!haveExiftool() || !testenv::haveTool("ffprobe")) GTEST_SKIP() << "exiftool or ffprobe absent";
  owned x(xftReadXml(owned(path).s, true));
  double expected = ffprobeDuration(path);
  // Covers both the -1 for no output and the 0 for output that is no number.
  if (expected <= 0) GTEST_SKIP() << "ffprobe reads no duration";
  EXPECT_NEAR(xftDurationFromXml(x.s), expected, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Corpus, corpusFile, ::testing::Values("QuickTime.mov", "Matroska.mkv", "MXF.mxf"),
                         [](const auto& info) {
                           std::string n = info.param;
                           return n.substr(0, n.find('.'));
                         });

// ---- orientation on real files ----------------------------------------------------------------

TEST(Orientation, CorpusFilesReadAsExiftoolSays) {
  std::string corpus = testenv::corpusDir();
  std::string dir = corpus + "/exif-samples/jpg/orientation";
  if (corpus.empty() || !fs::exists(dir)) GTEST_SKIP() << "corpus absent";
  if (!haveExiftool()) GTEST_SKIP() << "exiftool absent";
  int n = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string expected = exiftoolValue(e.path().string(), "Orientation");
    // A file without the tag makes exiftool print nothing, which corresponds to the -1 of
    // xftGetOrientation.
    int16_t want = expected.empty() ? -1 : int16_t(std::atoi(expected.c_str()));
    EXPECT_EQ(xftGetOrientation(owned(e.path().string()).s), want) << e.path();
    ++n;
  }
  // Without this an empty folder would pass with nothing compared.
  EXPECT_GT(n, 0);
}

TEST(Orientation, WrittenIntoPicturesAndMovies) {
  if (!haveExiftool() || !testenv::haveTool("ffmpeg")) GTEST_SKIP() << "exiftool or ffmpeg absent";
  std::string dir = testenv::freshDir("orient");
  std::vector<std::string> files = {makeJpeg(dir + "/p.jpg"), makeMovie(dir + "/m.mov", 1, {"-c:v", "libx264"}),
                                    makeMovie(dir + "/m.MP4", 1, {"-c:v", "libx264"})};
  for (const std::string& original : files) {
    ASSERT_NE(original, "");
    const bool movie = !original.ends_with(".jpg");
    // 8, 6 and 3 are pure rotations; 2 is a mirroring, which a movie's rotation in degrees cannot
    // express.
    for (int16_t o : {8, 6, 3, 2}) {
      SCOPED_TRACE(original + " " + std::to_string(o));
      std::string copy = dir + "/c" + std::to_string(o) + fs::path(original).filename().string();
      // Each value is written into a new copy, so no result can stem from an earlier round.
      fs::copy_file(original, copy, fs::copy_options::overwrite_existing);
      ::chmod(copy.c_str(), 0640);
      owned c(copy);
      ASSERT_EQ(xftSetOrientation(c.s, o), stOk);
      if (movie) {
        // Movies hold degrees: 8 is stored as 270, 6 as 90 and 3 as 180. The mirroring 2 is stored
        // as 0 and therefore reads back as 0 in the next check, although the write reports stOk.
        EXPECT_EQ(exiftoolValue(copy, "Rotation"), o == 8 ? "270\n" : o == 6 ? "90\n" : o == 3 ? "180\n" : "0\n");
        EXPECT_EQ(xftGetOrientation(c.s), o == 2 ? 0 : o);
      } else {
        EXPECT_EQ(exiftoolValue(copy, "Orientation"), std::to_string(o) + "\n");
        EXPECT_EQ(xftGetOrientation(c.s), o);
      }
      struct stat st {};
      ::stat(copy.c_str(), &st);
      EXPECT_EQ(st.st_mode & 07777, 0640u);  // exiftool keeps the mode
      // exiftool keeps a backup under this name unless told to overwrite the original.
      EXPECT_FALSE(fs::exists(copy + "_original"));
    }
  }
}

}  // namespace

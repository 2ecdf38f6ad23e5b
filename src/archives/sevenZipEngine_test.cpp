/*
 * Runs the 7-Zip runner against the installed program and checks availability, listings, error
 * texts, extractions and image previews. The decision whether 7-Zip can be used falls once per
 * process, so the tests on sevenZipTest share one decision taken from PATH, while those on
 * sevenZipOnce run each scenario in a child process and read the result from its exit code. Option
 * 421 reaches the runner through a preferences upcall that answers from a text the tests can
 * change. The error texts and image names are checked without the program, in a plain test that
 * needs no fixture.
 */
#include "archives/sevenZipEngine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "archives/archiveFixtures_test.h"
#include "imaging/imagingFixtures_test.h"
#include "logCapture.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "prefs/prefsHooks.h"
#include "system/fileEngine.h"
#include "testEnv.h"

namespace fs = std::filesystem;

namespace {

using archivetest::makeArchive;
using archivetest::sevenZip;

// Takes the block over: the characters are copied out before it is freed, so a caller passes a
// fresh result, or a duplicate of a text it still needs.
std::u16string text(strBlock s) {
  std::u16string t(strView(s));
  memFreeDA(&s);
  return t;
}
// Takes the block over as text() does, but gives the bytes of a file name, for comparing with
// paths and listings.
std::string utf8(strBlock s) {
  std::string t = strToFileName(s);
  memFreeDA(&s);
  return t;
}
// A text for an argument, freed at the end of the statement's scope.
struct arg {
  explicit arg(const std::string& bytes) : s(strFromFileName(bytes)) {}
  ~arg() { memFreeDA(&s); }
  // A copy would hold the same block, and both destructors would free it.
  arg(const arg&) = delete;
  // Lets a temporary stand directly in a call; it lives until the full expression ends, so the
  // block outlasts the call that reads it.
  operator const strBlock&() const { return s; }
  strBlock s;
};
std::string folderOf(const std::string& path) { return fs::path(path).parent_path().string(); }

// The option 421 the runner reads, and PATH, for one scenario.
std::string& option421() {
  // Static storage, because the upcalls below are lambdas turned into plain function pointers,
  // which cannot capture the folder.
  static std::string folder;
  return folder;
}
// Call this before the first szeAvailable of a process when the option is to decide; afterwards it
// only changes what szeCheckPath reads for an option, not the decision.
void answerOption421(const std::string& folder) {
  option421() = folder;
  static prefsUpcalls p{};
  // Level 2 lets the message about a missing program through, which the log test looks for; other
  // integer options read as -1.
  p.getInt = [](uint32_t id) -> int32_t { return id == prfLoggingLevel ? 2 : -1; };
  p.getString = [](strBlock* out, uint32_t id, bool) -> statusCode {
    *out = id == prfSevenZipPath ? strFromFileName(option421()) : strFromView(u"");
    return stOk;
  };
  setPrefsUpcalls(&p);
}

// A folder holding a link named `name` to the real program.
std::string folderWith(const std::string& name) {
  // The folder holds just the one link, so a test can offer the same program as "7z" alone and see
  // that the second name is tried.
  std::string dir = testenv::freshDir("sz");
  fs::create_symlink(sevenZip(), dir + "/" + name);
  return dir;
}

// Fixture for tests that share this process's decision. The option is emptied before szeAvailable
// is asked, so the first test fixes the answer from PATH, and later ones get that stored answer.
class sevenZipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (sevenZip().empty()) GTEST_SKIP() << "7-Zip (7zz) is not installed";
    answerOption421("");
    ASSERT_TRUE(szeAvailable());  // this process: from PATH
  }
  void TearDown() override { setPrefsUpcalls(nullptr); }
};

// The tests whose scenarios run in processes of their own: this process
// decides nothing before them.
class sevenZipOnce : public ::testing::Test {
 protected:
  void SetUp() override {
    if (sevenZip().empty()) GTEST_SKIP() << "7-Zip (7zz) is not installed";
    // In this style the child starts the test program afresh instead of continuing as a fork, so a
    // decision already taken in the parent by another test is not inherited.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
  void TearDown() override { setPrefsUpcalls(nullptr); }
};

// ---- availability, decided once per process: each scenario in a process of its own ----

// 0 when every check of the scenario holds, else the number of the first
// that failed.
int availabilityScenario(const std::string& option, const std::string& path, bool expected) {
  ::setenv("PATH", path.c_str(), 1);
  // PATH and the option must both be in place here, since the next call settles the answer for the
  // whole child process.
  answerOption421(option);
  if (szeAvailable() != expected) return 1;
  if (!expected) {
    // A value that no status has, so that finding it again shows that szeList left *status alone.
    statusCode st = 12345;
    if (utf8(szeList(arg("/x.7z"), 1, &st)) != "" || st != 12345) return 2;
    if (szeExtract(arg("/x.7z"), arg("a"), arg("/tmp")) != stFail) return 3;
    if (!utf8(szeVersionText()).empty()) return 4;
    // Decided for the rest of the process, whatever comes later.
    ::setenv("PATH", "/usr/bin:/bin", 1);
    // Now PATH and the option both lead to the program, yet the answer must stay false.
    answerOption421(folderOf(sevenZip()));
    if (szeAvailable()) return 5;
    return 0;
  }
  if (utf8(szeVersionText()).rfind("7-Zip", 0) != 0) return 6;
  // The accepted folder is what an empty folder text checks.
  if (!szeCheckPath(strBlock{}, false)) return 7;
  const std::string archive = makeArchive({{"a.txt", "hello"}});
  statusCode st = -5;
  std::string listing = utf8(szeList(arg(archive), 1, &st));
  if (st != stOk || listing.find("a.txt") == std::string::npos) return 8;
  return 0;
}

TEST_F(sevenZipOnce, AvailabilityFromPathOrOptionDecidedOnce) {
  const std::string empty = testenv::freshDir("emptypath");
  const std::string with7zz = folderWith("7zz"), with7z = folderWith("7z");
  struct scenario {
    const char* name;
    std::string option, path;
    bool available;
  };
  // The last row pairs an empty configured folder with a good PATH: PATH counts only when no
  // folder is configured.
  const scenario rows[] = {
      {"PATH finds it, no folder configured", "", folderOf(sevenZip()), true},
      {"option 421 with a trailing '/'", with7zz + "/", empty, true},
      {"option 421 without it", with7zz, empty, true},
      {"only 7z in the folder", with7z, empty, true},
      {"neither has it", "", empty, false},
      {"a folder without it is not searched further", empty, folderOf(sevenZip()), false},
  };
  for (const scenario& s : rows) {
    SCOPED_TRACE(s.name);
    // _Exit makes the scenario's number the exit status at once, without running destructors or
    // exit handlers; the empty pattern accepts whatever the child writes to standard error.
    EXPECT_EXIT(std::_Exit(availabilityScenario(s.option, s.path, s.available)), ::testing::ExitedWithCode(0), "");
  }
}

TEST_F(sevenZipTest, CheckPathBuildsOneProgramPathAndLogs) {
  logCapture log(2);
  answerOption421("");
  const std::string dir = folderWith("7zz");
  EXPECT_TRUE(szeCheckPath(arg(dir), true));
  EXPECT_TRUE(szeCheckPath(arg(dir + "/"), false));
  EXPECT_TRUE(log.has("sze: 7zip found: 7-Zip"));
  // One '/' must stand between the folder and the program's name.
  EXPECT_TRUE(log.has(" ; " + dir + "/7zz"));
  EXPECT_FALSE(szeCheckPath(arg(testenv::freshDir("none")), true));
  EXPECT_TRUE(log.has("sze: 7zip path obtained, but executable file check failed."));

  // The options load asks this check once it is registered.
  szeRegisterHooks();
  EXPECT_TRUE(prefsHelpers().sevenZipCheckPath(arg(dir), false));
  EXPECT_FALSE(prefsHelpers().sevenZipCheckPath(arg(testenv::freshDir("none2")), false));
  // Takes the helpers out again, so that tests running later do not meet this registration.
  setPrefsHelperHooks(nullptr);
}

// ---- listings ------------------------------------------------------------------------------

TEST_F(sevenZipTest, MemberNamesThatReadAsSwitchesOrWildcardsAreListedWhole) {
  // "Error: x.txt" also checks that a member's name in the listing is not taken for an error
  // report: the status must still be 0.
  const std::vector<std::string> names = {"a b.txt", "st*ar?.txt", "@list.txt", "-lead.txt", "Error: x.txt",
                                          "sub/\u00e9t\u00e9.txt"};
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& n : names) files.push_back({n, "content of " + n});
  // The archive's own name has blanks and a leading '-' too.
  const std::string made = makeArchive(files);
  const std::string archive = fs::path(made).parent_path().string() + "/-my archive.7z";
  fs::rename(made, archive);
  statusCode st = -5;
  const std::string listing = utf8(szeList(arg(archive), 1, &st));
  EXPECT_EQ(st, stOk);
  // The blank before and the line end behind pin the whole name; a name cut short or expanded
  // would not match.
  for (const auto& n : names) EXPECT_NE(listing.find(" " + n + "\n"), std::string::npos) << n;
}

TEST_F(sevenZipTest, FailedListingsTellWhy) {
  const std::string dir = testenv::freshDir("bad");
  const std::string textFile = testenv::writeFile(dir + "/plain.txt", "just text, no archive\n");
  struct row {
    std::string path;
    statusCode status;
  };
  const row rows[] = {{textFile, stToolNoResult}, {dir + "/missing.7z", stFileNotFound}};
  for (const row& r : rows) {
    statusCode st = -5;
    EXPECT_EQ(utf8(szeList(arg(r.path), 1, &st)), "") << r.path;
    EXPECT_EQ(st, r.status) << r.path;
  }
}

TEST(SevenZipErrors, ErrorTextsAndImageNames) {
  // The first two texts also contain the word "error", so the missing archive has to win over the
  // general error report.
  const std::pair<std::u16string, statusCode> errors[] = {
      {u"\nCommand Line Error:\ncannot find archive\n", stFileNotFound},
      {u"\nERROR: errno=2 : No such file or directory\nmissing.7z\n", stFileNotFound},
      {u"\nERROR: plain.txt : Cannot open the file as archive\n", stToolNoResult},
      {u"Can not open file as archive", stToolNoResult},
      {u"Error: something else", stToolNoResult},
      {u"Everything is Ok\n", stOk},
      {u"", stOk},
  };
  for (const auto& [t, st] : errors) {
    strBlock s = strFromView(t);
    EXPECT_EQ(szeOutputError(s), st);
    memFreeDA(&s);
  }
  const std::pair<std::u16string, bool> names[] = {
      {u"cover.JPG", true}, {u"a/b/page.jpeg", true}, {u"x.Png", true}, {u"x.png.txt", false},
      {u"jpg", false},      {u"", false},             {u"x.gif", false},
  };
  for (const auto& [n, is] : names) {
    strBlock s = strFromView(n);
    EXPECT_EQ(szeIsImageName(s), is);
    memFreeDA(&s);
  }
}

// ---- extractions ---------------------------------------------------------------------------

TEST_F(sevenZipTest, ExtractionWritesOneFileUnderTheMembersName) {
  const std::string archive =
      makeArchive({{"docs/inner.txt", "inner bytes"}, {"-dash.txt", "dash"}, {"empty.txt", ""}});
  // The last folder does not exist yet, so the extraction has to create it itself.
  const std::string out = testenv::freshDir("out") + "/Orvisto.1";
  const arg a(archive), o(out);
  // The folder is made private; the member lands under its last component.
  EXPECT_EQ(szeExtract(a, arg("docs/inner.txt"), o), stOk);
  EXPECT_EQ(testenv::readFile(out + "/inner.txt"), "inner bytes");
  struct stat st;
  ASSERT_EQ(::lstat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  // A leftover of an earlier extraction is replaced.
  testenv::writeFile(out + "/-dash.txt", "old leftover, longer than the member");
  // The leftover is longer than the 4 new bytes; writing over it without cutting it first would
  // leave its tail behind "dash".
  EXPECT_EQ(szeExtract(a, arg("-dash.txt"), o), stOk);
  EXPECT_EQ(testenv::readFile(out + "/-dash.txt"), "dash");

  // Not done: a member not in the archive (7-Zip ends with 0), no file name.
  for (const char* m : {"not/there.txt", "docs/", "..", ""}) EXPECT_EQ(szeExtract(a, arg(m), o), stFileNotFound) << m;
  EXPECT_FALSE(fs::exists(out + "/there.txt"));
  // A folder of that name that is not ours.
  const std::string shared = testenv::freshDir("shared") + "/Orvisto.2";
  // The umask reduces the mode given to mkdir; the chmod after it sets 0777 in full.
  ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
  ::chmod(shared.c_str(), 0777);
  EXPECT_EQ(szeExtract(a, arg("-dash.txt"), arg(shared)), stAccessDenied);
  EXPECT_TRUE(fs::is_empty(shared));
}

TEST_F(sevenZipTest, ImageMemberGivesAJpegPreviewAndLeavesNothing) {
  if (!testenv::haveTool("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  const std::string dir = testenv::freshDir("img");
  ASSERT_EQ(testenv::run({"convert", "-size", "800x600", "gradient:blue-yellow", dir + "/pic.jpg"}), 0);
  const std::string archive = makeArchive({{"pages/001 cover.jpg", testenv::readFile(dir + "/pic.jpg")}}, "zip");
  const arg a(archive), member("pages/001 cover.jpg");
  imgSizeReport report{};
  imgBlob preview = szeReadImage(a, member, 256, &report);
  // An assertion that ends the test, because the next lines read the first bytes of the data.
  ASSERT_GT(preview.count, 4u);
  EXPECT_EQ(preview.data[0], 0xFF);
  EXPECT_EQ(preview.data[1], 0xD8);
  gdiRect size{};
  gdiImageSizeFromBytes(&size, preview.data, preview.count);
  // 800 x 600 fitted to an edge of 256 gives 256 wide and 600 * 256 / 800 = 192 high.
  EXPECT_EQ(size.width, 256);
  EXPECT_EQ(size.height, 192);
  EXPECT_EQ(text(strDuplicate(member)), u"pages/001 cover.jpg");  // untouched
  EXPECT_TRUE(fs::is_empty(utf8(feThreadTempFolder())));
  memFreeDA(&preview);
}

// ---- a run over its limit --------------------------------------------------------------------

int timeoutScenario(const std::string& folder) {
  answerOption421(folder);
  // 600 ms against the fake program's 30 seconds, so the listing is bound to hit the limit.
  szeSetRunLimitForTests(600);
  if (!szeAvailable()) return 1;
  statusCode st = -5;
  strBlock listing = szeList(arg("/any.7z"), 1, &st);
  if (strLength(listing) != 0) return 2;  // the part that came is no listing
  if (st != stTimedOut) return 3;
  memFreeDA(&listing);
  return 0;
}

TEST_F(sevenZipOnce, AListingThatOutlivesItsLimitFails) {
  const std::string dir = testenv::freshDir("slow");
  // The fake prints half a table and then stalls. With exec, sleep takes over the shell's own
  // process, so no child of the shell is left holding the output open once that process ends.
  const std::string fake = testenv::writeFile(
      dir + "/7zz", "#!/bin/sh\nprintf '7-Zip\\n2026-01-01 00:00:00 ....A 1 1 half.txt\\n'\nexec sleep 30\n");
  ::chmod(fake.c_str(), 0755);
  EXPECT_EXIT(std::_Exit(timeoutScenario(dir)), ::testing::ExitedWithCode(0), "");
}

}  // namespace

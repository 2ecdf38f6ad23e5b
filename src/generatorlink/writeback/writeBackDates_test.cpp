// File dates and the metadata repair on a catalog made by the real scan:
// what stat and exiftool read back, what the catalog holds afterwards.
#include "generatorlink/writeback/writeBack.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "core/conversion.h"
#include "database/dbTokenValues.h"
#include "dbRecorder.h"
#include "platform/sysError.h"
#include "system/fileEngine.h"
#include "tools/toolsFixtures_test.h"
#include "writeBackFixture_test.h"

namespace {

using namespace wbFixture;
namespace fs = std::filesystem;

// The retry question's scripted answer and the beeps, over dbRecorder's
// events and boxes.
struct answers {
  static std::atomic<uint16_t>& retry() {
    static std::atomic<uint16_t> a{uiAnswerCancel};
    return a;
  }
  static std::atomic<int>& asked() {
    static std::atomic<int> n{0};
    return n;
  }
  static std::atomic<int>& beeps() {
    static std::atomic<int> n{0};
    return n;
  }
  answers() {
    asked() = 0;
    beeps() = 0;
    uiServices u{};
    u.retryQuestion = [](const sysErrQuery&) -> uint16_t { return ++asked(), retry().load(); };
    u.beep = [](uint32_t) { ++beeps(); };
    setUiServices(&u);
  }
  ~answers() { setUiServices(nullptr); }
};

int64_t mtimeOf(const std::string& p) {
  struct stat s{};
  return ::lstat(p.c_str(), &s) == 0 ? static_cast<int64_t>(s.st_mtim.tv_sec) : -1;
}

// The UTC seconds of a local rwTime by the C library's own rules.
int64_t utcOfLocal(rwTime t) {
  const time_t naive = static_cast<time_t>(-315619200LL + int64_t{t} * 60);
  std::tm tm{};
  ::gmtime_r(&naive, &tm);
  tm.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&tm));
}

bool noDate(uint32_t d) { return d == 0 || d == 0xFFFFFFFFu; }

class writeBackDates : public writeBackFiles {};

// A summer and a winter date in Berlin, into a file and a folder: the file
// time is the date's own UTC, the catalog shows the local time again.
TEST_F(writeBackDates, TheZoneRuleOfTheDate) {
  zone berlin("Europe/Berlin");
  addPicture("photo.jpg", "Canon_40D.jpg");
  fs::create_directories(volume_ + "/sub");
  ASSERT_NE(scan(), 0u);
  dbRecorder recorder;
  struct row {
    rwTime date;
    int64_t utc;
  };
  const row rows[] = {{cnvFields2RwTime(2020, 7, 1, 12, 0, 0), 1593597600},
                      {cnvFields2RwTime(2020, 1, 15, 12, 0, 0), 1579086000}};
  for (const std::string name : {"photo.jpg", "sub"}) {
    const Token t = item(name);
    ASSERT_NE(t.kind, 0) << name;
    for (const row& r : rows) {
      SCOPED_TRACE(name + " " + std::to_string(r.utc));
      ASSERT_EQ(dbSetTokenInt(t, amFieldCreated, r.date), stOk);
      rwTime out = 0;
      ASSERT_EQ(amSetFileDateItem(t, amFieldModified, 40960, &out), stOk);
      EXPECT_EQ(mtimeOf(volume_ + "/" + name), r.utc);
      EXPECT_EQ(tokenGetInt(t, amFieldModified), r.date);
      EXPECT_EQ(out, r.date);
    }
  }
  EXPECT_NE(dbCatChangedFlags(cat_) & catChangedItems, 0);
}

// The ten commands on a file and a folder: the modification menu sets each
// source date there is, the creation menu changes nothing (this system
// cannot set a creation time).
TEST_F(writeBackDates, TheTenCommands) {
  zone berlin("Europe/Berlin");
  addPicture("photo.jpg", "Canon_40D.jpg");
  fs::create_directories(volume_ + "/sub");
  ASSERT_NE(scan(), 0u);
  dbRecorder recorder;
  answers a;
  for (const std::string name : {"photo.jpg", "sub"}) {
    const std::string path = volume_ + "/" + name;
    const Token t = item(name);
    ASSERT_EQ(dbSetTokenInt(t, amFieldCreated, cnvFields2RwTime(2019, 3, 4, 5, 6, 0)), stOk);
    for (uint32_t command = 40950; command <= 40964; ++command) {
      if (command > 40954 && command < 40960) continue;
      SCOPED_TRACE(name + " " + std::to_string(command));
      const uint32_t source = amFileDateSource(command);
      const rwTime date = tokenGetInt(t, source);
      const rwTime created = tokenGetInt(t, amFieldCreated), modified = tokenGetInt(t, amFieldModified);
      const int64_t before = mtimeOf(path);
      if (command < 40960) {
        EXPECT_EQ(amSetFileDateItem(t, amFieldCreated, command), pf::errNotSupported);
        EXPECT_EQ(mtimeOf(path), before);
        EXPECT_EQ(tokenGetInt(t, amFieldCreated), created);
        continue;
      }
      if (noDate(date)) {
        EXPECT_EQ(amSetFileDateItem(t, amFieldModified, command), stInvalid);
        EXPECT_EQ(mtimeOf(path), before);
        EXPECT_EQ(tokenGetInt(t, amFieldModified), modified);
        continue;
      }
      EXPECT_EQ(amSetFileDateItem(t, amFieldModified, command), stOk);
      EXPECT_EQ(mtimeOf(path), utcOfLocal(date));
      EXPECT_EQ(tokenGetInt(t, amFieldModified), date);
    }
  }
  // The picture has its EXIF dates, the folder none.
  EXPECT_FALSE(noDate(tokenGetInt(item("photo.jpg"), 3106)));
  EXPECT_TRUE(noDate(tokenGetInt(item("sub"), 3106)));
  EXPECT_EQ(a.asked(), 0);
  // Other targets and commands are refused before anything.
  EXPECT_EQ(amSetFileDateItem(item("photo.jpg"), 120, 40960), stFail);
  EXPECT_EQ(amSetFileDateItem(item("photo.jpg"), amFieldModified, 40955), stInvalid);

  // The creation menu over the list: nothing done, the report and one box.
  logLines log;
  DA l = listOf({item("photo.jpg"), item("sub")});
  EXPECT_EQ(amSetFileDate(&l, amFieldCreated, 40951), pf::errNotSupported);
  EXPECT_EQ(log.count("amSetFileDate: Not all files (0 of 2, 0 incapable, 0 missing srcDate) could be updated with "
                      "the given file date. (116|40951)"),
            1u);
  EXPECT_EQ(recorder.shown(), std::vector<uint32_t>{uint32_t(stNotAllWritten)});
  memFreeDA(&l);
}

// The list: missing source dates and read-only tokens counted, the box and
// no beep; all done with "play sounds" gives one beep and no box.
TEST_F(writeBackDates, TheListCountsAndBeeps) {
  addPicture("photo.jpg", "Canon_40D.jpg");
  testenv::run({"convert", "-size", "32x32", "xc:red", volume_ + "/plain.png"});
  ASSERT_NE(scan(), 0u);
  std::string lockedFile;
  const Token locked = readOnlyPicture("locked.jpg", "Kodak_CX7530.jpg", &lockedFile);
  ASSERT_TRUE(tokenIsReadOnly(locked));
  dbRecorder recorder;
  answers a;
  logLines log;
  optSetBool(prfPlaySound, 1);
  const int64_t lockedTime = mtimeOf(lockedFile);
  DA l = listOf({item("photo.jpg"), item("plain.png"), locked});
  EXPECT_EQ(amSetFileDate(&l, amFieldModified, 40962), stInvalid);
  EXPECT_EQ(log.count("amSetFileDate: Not all files (1 of 3, 1 incapable, 1 missing srcDate) could be updated with "
                      "the given file date. (118|40962)"),
            1u);
  EXPECT_EQ(recorder.shown(), std::vector<uint32_t>{uint32_t(stNotAllWritten)});
  EXPECT_EQ(a.beeps(), 0);
  EXPECT_EQ(mtimeOf(lockedFile), lockedTime);
  memFreeDA(&l);

  recorder.shown().clear();
  DA all = listOf({item("photo.jpg"), item("plain.png")});
  EXPECT_EQ(amSetFileDate(&all, amFieldModified, 40961), stOk);
  EXPECT_TRUE(recorder.shown().empty());
  EXPECT_EQ(a.beeps(), 1);
  optSetBool(prfPlaySound, 0);
  EXPECT_EQ(amSetFileDate(&all, amFieldModified, 40961), stOk);
  EXPECT_EQ(a.beeps(), 1);
  memFreeDA(&all);
  EXPECT_EQ(amSetFileDate(nullptr, amFieldModified, 40960), stFail);
}

// Refusals leave file, target and catalog alone; a failed setting asks, and
// Try Again sets it by path while Cancel gives up.
TEST_F(writeBackDates, RefusalsAndTheRetryQuestion) {
  zone berlin("Europe/Berlin");
  const std::string gone = addPicture("gone.jpg", "Canon_40D.jpg");
  const std::string locked = addPicture("locked.jpg", "Kodak_CX7530.jpg");
  const std::string linked = addPicture("linked.jpg", "Olympus_C8080WZ.jpg");
  const std::string retried = addPicture("retried.jpg", "Nikon_COOLPIX_P1.jpg");
  ASSERT_NE(scan(), 0u);
  dbRecorder recorder;
  answers a;
  const rwTime date = cnvFields2RwTime(2020, 7, 1, 12, 0, 0);
  for (const char* n : {"gone.jpg", "locked.jpg", "linked.jpg", "retried.jpg"})
    ASSERT_EQ(dbSetTokenInt(item(n), amFieldCreated, date), stOk);

  fs::remove(gone);
  EXPECT_EQ(amSetFileDateItem(item("gone.jpg"), amFieldModified, 40960), stFileNotFound);
  ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
  fs::rename(linked, linked + ".target");
  fs::create_symlink(linked + ".target", linked);
  for (const auto& [name, file] : {std::pair{"locked.jpg", locked}, std::pair{"linked.jpg", linked + ".target"}}) {
    SCOPED_TRACE(name);
    const int64_t before = mtimeOf(file);
    const rwTime modified = tokenGetInt(item(name), amFieldModified);
    EXPECT_EQ(amSetFileDateItem(item(name), amFieldModified, 40960), stAccessDenied);
    EXPECT_EQ(mtimeOf(file), before);
    EXPECT_EQ(tokenGetInt(item(name), amFieldModified), modified);
  }
  EXPECT_TRUE(fs::is_symlink(linked));
  EXPECT_EQ(a.asked(), 0);

  const Token t = item("retried.jpg");
  const int64_t before = mtimeOf(retried);
  const rwTime modified = tokenGetInt(t, amFieldModified);
  a.retry() = uiAnswerCancel;
  amSetFileTimeFaultForTests(5);
  EXPECT_EQ(amSetFileDateItem(t, amFieldModified, 40960), stRetryCancelled);
  EXPECT_EQ(a.asked(), 1);
  EXPECT_EQ(mtimeOf(retried), before);
  EXPECT_EQ(tokenGetInt(t, amFieldModified), modified);
  a.retry() = uiAnswerOk;  // neither: the system's error number
  amSetFileTimeFaultForTests(5);
  EXPECT_EQ(amSetFileDateItem(t, amFieldModified, 40960), 5);
  EXPECT_EQ(tokenGetInt(t, amFieldModified), modified);
  a.retry() = uiAnswerTryAgain;
  amSetFileTimeFaultForTests(5);
  EXPECT_EQ(amSetFileDateItem(t, amFieldModified, 40960), stOk);
  EXPECT_EQ(a.asked(), 3);
  EXPECT_EQ(mtimeOf(retried), 1593597600);
  EXPECT_EQ(tokenGetInt(t, amFieldModified), date);
}

// ---- the repair ----------------------------------------------------------------------------

std::string iccMd5(const std::string& f) {
  return tool({"sh", "-c", "exiftool -q -icc_profile -b \"$1\" | md5sum", "sh", f}).substr(0, 32);
}
std::set<std::string> namesIn(const std::string& folder) {
  std::set<std::string> s;
  for (const auto& e : fs::directory_iterator(folder)) s.insert(e.path().filename().string());
  return s;
}

class writeBackRepair : public writeBackFiles {};

// One repaired of a JPEG, a PNG and a read-only JPEG; the picture and the
// ICC profile as they were; the copy and the time by option 477.
TEST_F(writeBackRepair, RepairsJpegsOnly) {
  const std::string jpeg = addPicture("photo.jpg", "Canon_40D.jpg");
  testenv::run({"convert", "-size", "32x32", "xc:red", volume_ + "/plain.png"});
  fs::create_directories(volume_ + "/sub");
  ASSERT_NE(scan(), 0u);
  std::string lockedFile;
  const Token locked = readOnlyPicture("locked.jpg", "Kodak_CX7530.jpg", &lockedFile);
  dbRecorder recorder;
  logLines log;
  const std::string icc = iccMd5(jpeg), picture = pictureMd5(jpeg), whole = md5(jpeg);
  const std::string lockedMd5 = md5(lockedFile), pngMd5 = md5(volume_ + "/plain.png");
  ASSERT_NE(icc, iccMd5(volume_ + "/plain.png"));  // the sample carries a profile
  struct stat before{};
  ::stat(jpeg.c_str(), &before);

  optSetBool(prfPreserveModificationDate, 1);
  DA l = listOf({item("photo.jpg"), item("plain.png"), locked, item("sub")});
  EXPECT_EQ(amRfM(&l), stOk);
  EXPECT_EQ(log.count("amRfM: Not all files (1 of 4, 3 incapable) could be repaired."), 1u);
  EXPECT_EQ(recorder.shown(), std::vector<uint32_t>{uint32_t(stNotAllWritten)});
  EXPECT_EQ(iccMd5(jpeg), icc);
  EXPECT_EQ(pictureMd5(jpeg), picture);
  EXPECT_NE(md5(jpeg), whole);
  EXPECT_EQ(md5(jpeg + "_original"), whole);
  EXPECT_EQ(mtimeOf(jpeg), before.st_mtim.tv_sec);
  EXPECT_EQ(md5(lockedFile), lockedMd5);
  EXPECT_EQ(md5(volume_ + "/plain.png"), pngMd5);
  memFreeDA(&l);

  // Without: no copy, the time of the repair.
  fs::remove(jpeg + "_original");
  optSetBool(prfPreserveModificationDate, 0);
  const int64_t start = std::time(nullptr);
  DA one = listOf({item("photo.jpg")});
  EXPECT_EQ(amRfM(&one), stOk);
  EXPECT_FALSE(fs::exists(jpeg + "_original"));
  EXPECT_GE(mtimeOf(jpeg), start);
  EXPECT_EQ(iccMd5(jpeg), icc);
  EXPECT_EQ(pictureMd5(jpeg), picture);
  memFreeDA(&one);
  EXPECT_EQ(amRfM(nullptr), stFail);
}

// Names that read as options or patterns are the file itself; a file
// without a write bit and a link are refused before any run.
TEST_F(writeBackRepair, HostileNamesAndRefusals) {
  const std::string folder = testenv::freshDir("names");
  const std::string source = addPicture("source.jpg", "Canon_40D.jpg");
  for (const std::string name : {"-x.jpg", "a%fb.jpg", "a\" -o y.jpg"}) {
    SCOPED_TRACE(name);
    const std::string f = folder + "/" + name;
    fs::copy_file(source, f);
    const std::string picture = pictureMd5(f), whole = md5(f);
    str p(f);
    EXPECT_EQ(xftRepairFile(p.b, false), stOk);
    EXPECT_EQ(pictureMd5(f), picture);
    EXPECT_NE(md5(f), whole);
  }
  EXPECT_EQ(namesIn(folder), (std::set<std::string>{"-x.jpg", "a%fb.jpg", "a\" -o y.jpg"}));

  const std::string locked = folder + "/locked.jpg";
  fs::copy_file(source, locked);
  ::chmod(locked.c_str(), 0444);
  const std::string lockedMd5 = md5(locked);
  fs::create_symlink(locked, folder + "/link.jpg");
  logLines log;
  for (const std::string name : {"locked.jpg", "link.jpg"}) {
    str p(folder + "/" + name);
    EXPECT_EQ(xftRepairFile(p.b, true), stAccessDenied) << name;
  }
  EXPECT_EQ(md5(locked), lockedMd5);
  EXPECT_TRUE(fs::is_symlink(folder + "/link.jpg"));
  EXPECT_EQ(log.count("-tagsfromfile"), 0u);  // nothing was run
  str none("");
  str missing(folder + "/missing.jpg");
  EXPECT_EQ(xftRepairFile(none.b, false), stFileNotFound);
  EXPECT_EQ(xftRepairFile(missing.b, false), stFileNotFound);
}

// A run ended at its time-out while it rewrites a large JPEG, at points
// spread over the write, in both modes: the file is the old one or
// repaired whole, under its name, and no temporary copy stays. (The child
// finds an exiftool on PATH that stops the real one after a delay, so the
// runner's time-out ends it where it stands.)
TEST(writeBackRepairTimeOutChild, TimedOutRunsLeaveTheFileWhole) {
  if (!toolsTest::isChild()) GTEST_SKIP() << "runs as the child of writeBackRepair.TimedOutRuns";
  const std::string big = std::string(std::getenv("ORV_WB_FOLDER")) + "/big.jpg";
  const std::string picture = pictureMd5(big);
  str p(big);
  int ended = 0, repaired = 0;
  const char* stops[] = {"0.05", "0.15", "0.25", "0.35", "1.0"};
  for (int run = 0; run < 10; ++run) {
    const bool keep = run % 2 != 0;
    SCOPED_TRACE(run);
    ::setenv("ORV_WB_STOP_AFTER", stops[run / 2], 1);
    const std::string whole = md5(big);
    xftSetWriteTimeoutForTests(1);
    const statusCode st = xftRepairFile(p.b, keep);
    xftSetWriteTimeoutForTests(0);
    ::unsetenv("ORV_WB_STOP_AFTER");
    ended += st == stTimedOut;
    ASSERT_TRUE(fs::exists(big));
    EXPECT_FALSE(fs::exists(big + "_exiftool_tmp"));
    if (st == stTimedOut && md5(big) == whole) continue;
    ++repaired;
    EXPECT_EQ(pictureMd5(big), picture);
    fs::remove(big + "_original");
  }
  EXPECT_GT(ended, 0);
  std::printf("repair time-outs: %d of 10 ended, %d files repaired whole\n", ended, repaired);
}

TEST_F(writeBackRepair, TimedOutRuns) {
  const std::string folder = testenv::freshDir("large");
  const std::string big = folder + "/big.jpg";
  testenv::run({"convert", "-seed", "3", "-size", "5000x4000", "xc:gray", "+noise", "Random", "-quality", "98", big});
  testenv::run({"exiftool", "-q", "-overwrite_original", "-Make=Testcam", "-Comment=large", big});
  ASSERT_GT(fs::file_size(big), 10000000u);
  std::string real;
  testenv::run({"sh", "-c", "command -v exiftool"}, &real);
  real = tool({"readlink", "-f", trimmed(real)});
  const std::string wrapper = toolsTest::fakeTool(
      "exiftool", "[ -z \"$ORV_WB_STOP_AFTER\" ] && exec \"" + real + "\" \"$@\"\n\"" + real + "\" \"$@\" &\npid=$!\nsleep \"$ORV_WB_STOP_AFTER\"\nkill -STOP $pid 2>/dev/null\nwait $pid\n");
  toolsTest::runChild("writeBackRepairTimeOutChild.TimedOutRunsLeaveTheFileWhole", wrapper + ":/usr/bin:/bin",
                      {"ORV_WB_FOLDER=" + folder});
}

// The child: a catalog of the parent's two JPEGs, scanned without exiftool.
class writeBackRepairChild : public writeBackFiles {
 protected:
  void SetUp() override {
    if (!toolsTest::isChild()) GTEST_SKIP() << "runs as the child of writeBackRepair.ExiftoolAbsent";
    prepare();
  }
};

TEST_F(writeBackRepairChild, WithoutExiftool) {
  const std::string from = std::getenv("ORV_WB_FOLDER");
  for (const char* n : {"a.jpg", "b.jpg"}) fs::copy_file(from + "/" + n, volume_ + "/" + n);
  ASSERT_NE(scan(), 0u);
  EXPECT_FALSE(xftAvailable());
  dbRecorder recorder;
  logLines log;
  DA l = listOf({item("a.jpg"), item("b.jpg")});
  EXPECT_EQ(amRfM(&l), stFail);
  memFreeDA(&l);
  EXPECT_EQ(log.count("amRfM: repairFileMetadata failed! "), 2u);
  EXPECT_EQ(recorder.shown(), std::vector<uint32_t>{uint32_t(stNotAllWritten)});
}

// exiftool absent from PATH: each JPEG fails with -1, one box.
TEST_F(writeBackRepair, ExiftoolAbsent) {
  const std::string folder = testenv::freshDir("absent");
  testenv::run({"convert", "-size", "16x16", "xc:red", folder + "/a.jpg"});
  testenv::run({"convert", "-size", "16x16", "xc:blue", folder + "/b.jpg"});
  toolsTest::runChild("writeBackRepairChild.WithoutExiftool", testenv::freshDir("nopath"),
                      {"ORV_WB_FOLDER=" + folder});
}

}  // namespace

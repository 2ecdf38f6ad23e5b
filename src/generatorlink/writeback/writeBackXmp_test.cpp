// The XMP write-back with the real Fennick on a catalog made by the real
// scan: what exiftool reads back from each file, what the catalog holds,
// and that the picture itself stays as it was.
#include "generatorlink/writeback/writeBack.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/conversion.h"
#include "dbRecorder.h"
#include "platform/volumes.h"
#include "writeBackFixture_test.h"

namespace {

using namespace wbFixture;
namespace fs = std::filesystem;

// The inspector's hooks, counted: refreshes and the rows scrolled to.
struct inspectorCalls {
  static std::atomic<int>& refreshes() {
    static std::atomic<int> n{0};
    return n;
  }
  static std::vector<uint32_t>& scrolled() {
    static std::vector<uint32_t> v;
    return v;
  }
  inspectorCalls() {
    refreshes() = 0;
    scrolled().clear();
    wbHooks h{};
    h.ispRefresh = [](int32_t, int32_t, void*) { ++refreshes(); };
    // Every key has a row: its number (the scroll then receives it).
    h.ispFindField = [](uint32_t key, uint32_t* row) -> statusCode { return *row = key, stOk; };
    h.ispScrollTo = [](int32_t position, bool) { scrolled().push_back(static_cast<uint32_t>(position)); };
    setWbHooks(&h);
  }
  ~inspectorCalls() { setWbHooks(nullptr); }
};

std::string tag(const std::string& file, const std::string& name) {
  return tool({"exiftool", "-q", "-s3", "-sep", "|", "-" + name, file});
}
std::string text(const Token& t, uint32_t field) {
  strBlock s = tokenGetText(t, field);
  std::string v = strToFileName(s);
  memFreeDA(&s);
  return v;
}
struct owned {
  strBlock b;
  explicit owned(const std::string& utf8) : b(strFromUtf8(utf8)) {}
  ~owned() { memFreeDA(&b); }
};
// A text with the temporary mark: the operation frees it.
strBlock marked(const std::string& utf8) {
  strBlock s = strFromUtf8(utf8);
  strSetTempMark(&s);
  return s;
}

class writeBackXmp : public writeBackFiles {
 protected:
  // Copies of the corpus and the tools' own pictures, scanned.
  void pictures() {
    files_ = {addPicture("a.jpg", "Canon_40D.jpg"), addPicture("b.jpg", "Nikon_COOLPIX_P1.jpg"),
              addPicture("c.jpg", "Kodak_CX7530.jpg")};
    testenv::run({"convert", "-size", "64x48", "gradient:red-blue", volume_ + "/d.tif"});
    testenv::run({"convert", "-size", "64x48", "gradient:green-blue", volume_ + "/e.png"});
    files_.push_back(volume_ + "/d.tif");
    files_.push_back(volume_ + "/e.png");
    ASSERT_NE(scan(), 0u);
    for (const std::string& f : files_) picture_.push_back(pictureOf(f));
  }
  Token at(size_t i) { return item(fs::path(files_[i]).filename().string()); }
  // The file without its metadata; a TIFF's pixels (its directory, which
  // exiftool cannot remove, may move when the XMP grows).
  static std::string pictureOf(const std::string& f) {
    if (f.size() > 4 && f.substr(f.size() - 4) == ".tif") return tool({"identify", "-format", "%#", f});
    return pictureMd5(f);
  }
  void picturesUnchanged() {
    for (size_t i = 0; i < files_.size(); ++i) EXPECT_EQ(pictureOf(files_[i]), picture_[i]) << files_[i];
  }
  std::vector<std::string> files_, picture_;
};

// Ctrl+3 on five files of which one is read-only: four files and records at
// 3, one refresh, the fifth file as it was; a file without a write bit first
// in the list makes the result its refusal.
TEST_F(writeBackXmp, RatingsOverAList) {
  pictures();
  std::string lockedFile;
  const Token locked = readOnlyPicture("locked.jpg", "Olympus_C8080WZ.jpg", &lockedFile);
  const std::string lockedMd5 = md5(lockedFile);
  dbRecorder recorder;
  inspectorCalls calls;
  DA l = listOf({at(0), at(1), at(2), at(3), locked});
  EXPECT_EQ(amSetRatingXMPtokens(&l, 3, 0, 0, 1), stOk);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(tag(files_[i], "XMP:Rating"), "3") << files_[i];
    EXPECT_EQ(tokenRating(at(i)), 3) << files_[i];
  }
  EXPECT_EQ(md5(lockedFile), lockedMd5);
  EXPECT_EQ(calls.refreshes(), 1);
  EXPECT_TRUE(recorder.shown().empty());
  memFreeDA(&l);

  ::chmod(files_[0].c_str(), 0444);
  DA first = listOf({at(0), at(1)});
  EXPECT_EQ(amSetRatingXMPtokens(&first, 5, 0, 0, 1), stAccessDenied);
  EXPECT_EQ(tag(files_[0], "XMP:Rating"), "3");
  EXPECT_EQ(tag(files_[1], "XMP:Rating"), "5");
  EXPECT_EQ(tokenRating(at(0)), 3);
  EXPECT_EQ(calls.refreshes(), 1);  // not refreshed after a failure
  memFreeDA(&first);
  picturesUnchanged();
}

// A value into three files: its property, the same text in each file and
// each item; a caption exactly as typed; a field without a property fails
// and is reported.
TEST_F(writeBackXmp, ValuesAndTheirProperties) {
  pictures();
  dbRecorder recorder;
  inspectorCalls calls;
  logLines log;
  EXPECT_EQ(amXmpPropertyOfField(2009), 91);
  EXPECT_EQ(amXmpPropertyOfField(2118), 68);
  EXPECT_EQ(amXmpPropertyOfField(2173), 103);
  EXPECT_EQ(amXmpPropertyOfField(2013), 2013);
  DA l = listOf({at(0), at(1), at(3)});
  // Marked: freed once, after the last file (ASan sees a second use).
  EXPECT_EQ(amSetXMP(&l, 2009, marked("Görlitz"), 0, 0, 1), stOk);
  for (size_t i : {0u, 1u, 3u}) {
    EXPECT_EQ(tag(files_[i], "XMP-photoshop:City"), "Görlitz") << files_[i];
    EXPECT_EQ(text(at(i), 2009), "Görlitz") << files_[i];
  }
  EXPECT_EQ(calls.refreshes(), 1);
  owned caption("<b> & ü");
  EXPECT_EQ(amSetXMPitem(at(2), 2000, caption.b, 0, 0, 1), stOk);
  EXPECT_EQ(tag(files_[2], "XMP-dc:Description"), "<b> & ü");
  EXPECT_EQ(text(at(2), 2000), "<b> & ü");
  ASSERT_FALSE(recorder.events().empty());
  EXPECT_EQ(recorder.events().back().value, 1);

  owned category("News");
  EXPECT_NE(amSetXMP(&l, 2013, category.b, 0, 0, 1), stOk);
  EXPECT_EQ(log.count("amSetXMP: Not all files (0 of 3, 0 incapable) could be updated with the given IPTC/XMP "
                      "value/string (2013)."),
            1u);
  EXPECT_EQ(recorder.shown(), std::vector<uint32_t>{uint32_t(stNotAllWritten)});
  memFreeDA(&l);
  picturesUnchanged();
}

// The date is the date's own wall time in any zone; none removes it; the
// EXIF source falls back to the modification date.
TEST_F(writeBackXmp, DatesAsWallTime) {
  pictures();
  const std::string modifyOnly = volume_ + "/m.jpg";
  testenv::run({"convert", "-size", "32x32", "xc:red", modifyOnly});
  testenv::run({"exiftool", "-q", "-overwrite_original", "-ModifyDate=2011:02:03 04:05:06", modifyOnly});
  ASSERT_NE(scan(), 0u);
  dbRecorder recorder;
  const rwTime date = cnvFields2RwTime(2020, 7, 1, 12, 0, 0);
  strBlock t = amXmpDateText(date);
  EXPECT_EQ(strToFileName(t), "01.07.2020 12:00");
  memFreeDA(&t);
  strBlock none = amXmpDateText(0);
  EXPECT_EQ(strLength(none), 0u);
  memFreeDA(&none);
  for (const char* z : {"Europe/Berlin", "America/New_York"}) {
    SCOPED_TRACE(z);
    zone tz(z);
    EXPECT_EQ(amSetDateXMPitem(at(0), date, 0, 0, 0), stOk);
    const std::string written = tag(files_[0], "XMP-photoshop:DateCreated");
    EXPECT_EQ(written.substr(0, 16), "2020:07:01 12:00");
    EXPECT_EQ(written.find_first_of("+Z"), std::string::npos) << written;
    EXPECT_EQ(tokenGetInt(at(0), 2117), date);
  }
  EXPECT_EQ(amSetDateXMPitem(at(0), 0, 0, 0, 0), stOk);
  EXPECT_EQ(tag(files_[0], "XMP-photoshop:DateCreated"), "");
  EXPECT_EQ(tokenGetInt(at(0), 2117), 0u);

  inspectorCalls calls;
  DA l = listOf({item("m.jpg")});
  EXPECT_EQ(amSetDateXMPmc(&l, amDateFromExif, 0, 0), stOk);
  EXPECT_EQ(tag(modifyOnly, "XMP-photoshop:DateCreated").substr(0, 16), "2011:02:03 04:05");
  EXPECT_EQ(calls.refreshes(), 1);
  memFreeDA(&l);
  // The plain list operation.
  DA both = listOf({at(1), item("m.jpg")});
  EXPECT_EQ(amSetDateXMP(&both, date, 0, 0), stOk);
  EXPECT_EQ(tag(files_[1], "XMP-photoshop:DateCreated").substr(0, 16), "2020:07:01 12:00");
  memFreeDA(&both);
  picturesUnchanged();
}

// A pasted record into two files and one without a write bit; the tag's
// case; a text that is no record touches nothing. "Write metadata back":
// written, empty and incapable, no box.
TEST_F(writeBackXmp, Records) {
  pictures();
  std::string lockedFile;
  const Token locked = readOnlyPicture("locked.jpg", "Olympus_C8080WZ.jpg", &lockedFile);
  dbRecorder recorder;
  inspectorCalls calls;
  logLines log;
  // A record as the catalog writes one.
  owned city("Zittau"), headline("Über & <more>");
  ASSERT_EQ(tokenSetIptcText(at(4), 2009, city.b, false), stOk);
  ASSERT_EQ(tokenSetIptcText(at(4), 2003, headline.b, false), stOk);
  const std::string record = text(at(4), 2199);
  ASSERT_EQ(record.substr(0, 6), "<IPTC>") << record;

  ::chmod(files_[2].c_str(), 0444);
  const std::string lockedMd5 = md5(files_[2]);
  DA l = listOf({at(0), at(1), at(2)});
  EXPECT_EQ(amSetXMPxml(&l, marked(record), 0, 0), stAccessDenied);
  for (size_t i : {0u, 1u}) {
    EXPECT_EQ(tag(files_[i], "XMP-photoshop:City"), "Zittau") << files_[i];
    EXPECT_EQ(tag(files_[i], "XMP-photoshop:Headline"), "Über & <more>") << files_[i];
    EXPECT_EQ(text(at(i), 2009), "Zittau");
    EXPECT_EQ(text(at(i), 2003), "Über & <more>");
  }
  EXPECT_EQ(md5(files_[2]), lockedMd5);
  EXPECT_EQ(log.count("amSetXMPxml: Not all files (2 of 3, 0 incapable) could be updated with the given IPTC/XMP "
                      "record."),
            1u);
  EXPECT_EQ(recorder.shown(), std::vector<uint32_t>{uint32_t(stNotAllWritten)});
  EXPECT_EQ(calls.refreshes(), 0);

  std::string lower = record;
  lower.replace(0, 6, "<iptc>");
  DA one = listOf({at(3)});
  EXPECT_EQ(amSetXMPxml(&one, marked(lower), 0, 0), stOk);
  EXPECT_EQ(tag(files_[3], "XMP-photoshop:City"), "Zittau");
  const std::string before = md5(files_[3]);
  EXPECT_EQ(amSetXMPxml(&one, marked("<IPT"), 0, 0), stFail);
  EXPECT_EQ(amSetXMPxmlItem(at(3), marked(""), 0, 0), stFail);
  EXPECT_EQ(md5(files_[3]), before);
  memFreeDA(&one);
  memFreeDA(&l);

  // Back to the files: a record, none, read-only.
  recorder.shown().clear();
  ::chmod(files_[2].c_str(), 0644);
  ASSERT_EQ(tokenSetIptcText(at(2), 2009, city.b, false), stOk);
  const std::string empty = volume_ + "/plain.jpg";
  testenv::run({"convert", "-size", "16x16", "xc:blue", empty});
  ASSERT_NE(scan(), 0u);
  ASSERT_EQ(tokenSetIptcText(item("d.tif"), 2009, city.b, false), stOk);
  ASSERT_EQ(text(item("plain.jpg"), 2199), "");
  DA back = listOf({item("d.tif"), item("plain.jpg"), locked});
  EXPECT_EQ(amWrBkXMPxml(&back), stOk);
  EXPECT_EQ(tag(volume_ + "/d.tif", "XMP-photoshop:City"), "Zittau");
  EXPECT_EQ(log.count("amWrBkXMPxml: Not all files (1 of 3, 1 incapable, 1 empty) could be updated with their "
                      "stored IPTC/XMP record."),
            1u);
  EXPECT_TRUE(recorder.shown().empty());
  memFreeDA(&back);
  picturesUnchanged();
}

// The lists: the catalog holds what the generator answers; people over a
// list with read-only files; annotations; the scroll after a single edit.
TEST_F(writeBackXmp, KeywordsPeopleAnnotations) {
  pictures();
  std::string lockedA, lockedB;
  const Token lockA = readOnlyPicture("la.jpg", "Olympus_C8080WZ.jpg", &lockedA);
  dbRecorder recorder;
  inspectorCalls calls;
  logLines log;
  owned some("Berg\nSee");
  EXPECT_EQ(amEditXMP(at(0), amListSet, some.b, 0, 0), stOk);
  EXPECT_EQ(tag(files_[0], "XMP-dc:Subject"), "Berg|See");
  EXPECT_EQ(calls.scrolled(), std::vector<uint32_t>{2139});
  ASSERT_FALSE(recorder.events().empty());
  EXPECT_EQ(recorder.events().back().value, 0);
  // Adding one the file has: the catalog holds the file's list.
  owned again("See");
  EXPECT_EQ(amEditXMP(at(0), amListAdd, again.b, 0, 0), stOk);
  EXPECT_EQ(tag(files_[0], "XMP-dc:Subject"), "Berg|See");
  const std::string stored = text(at(0), 2139);
  EXPECT_NE(stored.find("Berg"), std::string::npos) << stored;
  EXPECT_NE(stored.find("See"), std::string::npos) << stored;
  EXPECT_EQ(text(at(0), 2138), "");
  owned berg("Berg");
  EXPECT_EQ(amEditXMP(at(0), amListRemove, berg.b, 0, 0), stOk);
  EXPECT_EQ(tag(files_[0], "XMP-dc:Subject"), "See");
  EXPECT_EQ(text(at(0), 2139).find("Berg"), std::string::npos);
  // Hierarchical keywords go into both; a plain set empties them again.
  owned paths("Orte|Europa");
  EXPECT_EQ(amEditXMP(at(1), amListSet, paths.b, 0, 0), stOk);
  EXPECT_EQ(tag(files_[1], "XMP-lr:HierarchicalSubject"), "Orte|Europa");
  // (The keyword paths are read through the item's whole record.)
  EXPECT_NE(text(at(1), 2199).find("Orte|Europa"), std::string::npos) << text(at(1), 2199);
  EXPECT_EQ(amEditXMP(at(1), amListSet, berg.b, 0, 0), stOk);
  EXPECT_EQ(text(at(1), 2199).find("Orte|Europa"), std::string::npos) << text(at(1), 2199);

  // People: set on five, then one removed where two are read-only.
  const Token lockB = readOnlyPicture("lb.jpg", "Panasonic_DMC-FZ30.jpg", &lockedB);
  owned people("Anna\nBen");
  DA five = listOf({at(0), at(1), at(2), lockA, lockB});
  EXPECT_EQ(amEditXMPpeople(&five, amListSet, people.b, 0, 0), stOk);
  recorder.shown().clear();
  owned ben("Ben");
  EXPECT_EQ(amEditXMPpeople(&five, amListRemove, ben.b, 0, 0), stOk);
  for (size_t i : {0u, 1u, 2u}) {
    EXPECT_EQ(tag(files_[i], "XMP-iptcExt:PersonInImage"), "Anna") << files_[i];
    EXPECT_EQ(text(at(i), 2135), "Anna") << files_[i];
  }
  EXPECT_EQ(tag(lockedA, "XMP-iptcExt:PersonInImage"), "");
  EXPECT_EQ(log.count("amEditXMPpeople: Not all files (3 of 5, 2 incapable) could be updated with the given "
                      "IPTC/XMP value/string."),
            2u);
  EXPECT_EQ(recorder.shown(), std::vector<uint32_t>{uint32_t(stNotAllWritten)});
  memFreeDA(&five);

  // Annotations: merged by the generator, read back.
  calls.scrolled().clear();
  DA two = listOf({at(2), at(3)});
  EXPECT_EQ(amEditXMPannotations(&two, marked("Project=X\nOwner=Y"), 0, 0), stOk);
  owned change("Client=Acme\nProject=");
  EXPECT_EQ(amEditXMPannotationsItem(at(2), change.b, 0, 0), stOk);
  EXPECT_EQ(tag(files_[2], "XMP-expressionmedia:UserFields"), "Client=Acme|Owner=Y");
  EXPECT_EQ(text(at(2), 2137).find("Project"), std::string::npos);
  EXPECT_NE(text(at(2), 2137).find("Client=Acme"), std::string::npos);
  EXPECT_NE(text(at(3), 2137).find("Project=X"), std::string::npos);
  EXPECT_EQ(calls.scrolled().back(), 63000u);
  memFreeDA(&two);
  picturesUnchanged();
}

// A failure followed by a success is still the result; keepDates and the
// sidecar.
TEST_F(writeBackXmp, LastFailureDatesAndSidecar) {
  pictures();
  dbRecorder recorder;
  inspectorCalls calls;
  ::chmod(files_[0].c_str(), 0444);
  owned k("Fluss");
  DA l = listOf({at(0), at(1)});
  EXPECT_EQ(amEditXMPtokens(&l, amListAdd, k.b, 0, 0), stAccessDenied);
  EXPECT_EQ(amEditXMPannotations(&l, k.b, 0, 0), stAccessDenied);
  EXPECT_EQ(calls.refreshes(), 0);
  memFreeDA(&l);

  struct stat before{};
  ::stat(files_[1].c_str(), &before);
  ::sleep(1);
  EXPECT_EQ(amSetRatingXMP(at(1), 2, 0, 1, 0), stOk);
  struct stat after{};
  ::stat(files_[1].c_str(), &after);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(tag(files_[1], "XMP:Rating"), "2");

  const std::string original = md5(files_[2]);
  owned city("Bautzen");
  EXPECT_EQ(amSetXMPitem(at(2), 2009, city.b, 1, 0, 0), stOk);
  EXPECT_EQ(md5(files_[2]), original);
  EXPECT_EQ(tag(volume_ + "/c.xmp", "XMP-photoshop:City"), "Bautzen");
  EXPECT_EQ(text(at(2), 2009), "Bautzen");
}

// Kills the generator of the pid as soon as it holds a file whose path
// starts with the prefix open (or one beside it), while it lives.
class killOnOpen {
 public:
  killOnOpen(uint32_t pid, std::string prefix) : pid_(pid), prefix_(std::move(prefix)), thread_([this] { watch(); }) {}
  ~killOnOpen() { stop(); }
  // Stops watching: whether it killed.
  bool stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return killed_;
  }

 private:
  void watch() {
    const std::string fds = "/proc/" + std::to_string(pid_) + "/fd";
    while (!stop_ && !killed_) {
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(fds, ec)) {
        const std::string target = fs::read_symlink(e.path(), ec).string();
        if (target.rfind(prefix_, 0) == 0) {
          ::kill(static_cast<pid_t>(pid_), SIGKILL);
          killed_ = true;
          break;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  uint32_t pid_;
  std::string prefix_;
  std::atomic<bool> killed_{false}, stop_{false};
  std::thread thread_;
};

// exiftool's check of the file's structure finds no error.
bool validates(const std::string& f) {
  const std::string v = tool({"exiftool", "-q", "-q", "-s3", "-validate", f});
  return !v.empty() && v.find("Error") == std::string::npos;
}

uint32_t generatorPid() {
  smdInstance r{};
  return smdInstanceRecord(smdInstanceForThread(), &r) ? r.pid : 0;
}

// Fennick killed while it writes into a TIFF of some 40 MB, first keywords
// (the first of two files) and then a rating: each write fails with 22441
// and leaves the file whole (as it was, or with the new value, its pixels
// unchanged, exiftool's check passing), the catalog's values as they were;
// the generator starts again for the next request.
TEST_F(writeBackXmp, GeneratorKilledMidWrite) {
  const std::string big = volume_ + "/big.tif";
  testenv::run({"convert", "-size", "5000x4000", "xc:gray", "+noise", "Random", "-compress", "none", big});
  const std::string small = addPicture("small.jpg", "Canon_40D.jpg");
  ASSERT_GT(fs::file_size(big), 30000000u);
  ASSERT_NE(scan(), 0u);
  dbRecorder recorder;
  // A first request starts this thread's generator.
  ASSERT_EQ(amSetRatingXMP(item("small.jpg"), 1, 0, 0, 0), stOk);
  const uint32_t first = generatorPid();
  ASSERT_NE(first, 0u);
  const std::string pixels = tool({"identify", "-format", "%#", big});
  std::string whole = md5(big);
  const std::string before2199 = text(item("big.tif"), 2199);
  owned words("Wald\nWiese");
  DA l = listOf({item("big.tif"), item("small.jpg")});
  killOnOpen keywordKill(first, volume_ + "/big");
  const statusCode st = amEditXMPtokens(&l, amListSet, words.b, 0, 0);
  ASSERT_TRUE(keywordKill.stop());
  memFreeDA(&l);
  EXPECT_EQ(st, stGenNoAnswer);
  if (md5(big) != whole) {
    EXPECT_EQ(tool({"identify", "-format", "%#", big}), pixels);
    EXPECT_EQ(tag(big, "XMP-dc:Subject"), "Wald|Wiese");
    EXPECT_TRUE(validates(big));
  }
  EXPECT_EQ(text(item("big.tif"), 2199), before2199);
  EXPECT_EQ(tag(small, "XMP-dc:Subject"), "Wald|Wiese");
  EXPECT_EQ(fs::exists(big), true);

  // The rating, by the generator that started again for small.jpg.
  const uint32_t second = generatorPid();
  ASSERT_NE(second, 0u);
  ASSERT_NE(second, first);
  const int16_t rating = tokenRating(item("big.tif"));
  whole = md5(big);
  killOnOpen ratingKill(second, volume_ + "/big");
  EXPECT_EQ(amSetRatingXMP(item("big.tif"), 4, 0, 0, 0), stGenNoAnswer);
  ASSERT_TRUE(ratingKill.stop());
  ASSERT_TRUE(fs::exists(big));
  if (md5(big) != whole) {
    EXPECT_EQ(tool({"identify", "-format", "%#", big}), pixels);
    EXPECT_EQ(tag(big, "XMP:Rating"), "4");
    EXPECT_TRUE(validates(big));
  }
  EXPECT_EQ(tokenRating(item("big.tif")), rating);
  EXPECT_TRUE(recorder.shown().empty()) << "single-file writes show no box";
  // The new file the killed generator was making went with the failed write.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(volume_)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"big.tif", "small.jpg"}));
}

// A folder catalogued on a RAM volume outside the drive list (/dev/shm, as
// /tmp often is): its volume is found again as the scan found it, and the
// rating goes into the file.
TEST_F(writeBackXmp, AFileOnARamVolume) {
  pf::driveEntry shm;
  if (!pf::driveOfPath("/dev/shm", &shm) || shm.kind != pf::driveClass::ramDisk || ::access("/dev/shm", W_OK) != 0)
    GTEST_SKIP() << "no RAM volume at /dev/shm";
  char dir[] = "/dev/shm/orvisto-test-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  volume_ = std::string(dir) + "/Media";
  fs::create_directories(volume_);
  const std::string file = addPicture("ram.jpg", "Canon_40D.jpg");
  ASSERT_NE(scan(), 0u);
  EXPECT_EQ(amSetRatingXMP(item("ram.jpg"), 4, 0, 0, 0), stOk);
  EXPECT_EQ(tag(file, "XMP:Rating"), "4");
  EXPECT_EQ(tokenRating(item("ram.jpg")), 4);
  fs::remove_all(dir);
}

}  // namespace

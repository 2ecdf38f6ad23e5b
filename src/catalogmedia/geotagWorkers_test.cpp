// The list runs of geotags and GPS removals with the real exiftool on copies
// of camera JPEGs of the corpus in two catalogs, behind a scripted progress
// window that can press Stop while an item is being written.
#include <sys/stat.h>
#include <utime.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "catalogmedia/itemGeotags.h"
#include "catalogmedia/itemPositions.h"
#include "core/appEvents.h"
#include "core/token.h"
#include "core/upcalls.h"
#include "dbCatalogs.h"
#include "logCapture.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "readers/image/gpsInfos.h"
#include "system/uiServices.h"
#include "testEnv.h"
#include "tools/exiftoolEngine.h"
#include "catalogmedia/geotagWorkers.h"
#include "tools/toolsFixtures_test.h"

namespace fs = std::filesystem;

namespace {

using toolsTest::tool;

constexpr uint32_t kWindow = 4711;
constexpr time_t kOldTime = 1577880000;  // 2020-01-01 12:00 UTC

// What the scripted user interface and the file look-up saw and answer.
struct script {
  std::mutex lock;
  std::vector<std::pair<uint32_t, uint32_t>> looked;  // (catalog, item) in the order asked
  std::vector<bool> asked;                             // the ask-for-medium switch of each look-up
  std::vector<std::string> files;                      // item id - 1 -> file; empty: not reachable
  std::vector<uint64_t> counts;
  std::vector<uint32_t> errors, beeps;
  std::vector<uint32_t> titles;
  std::vector<std::u16string> boxes;  // the message boxes' texts
  int ended = 0;
  int waitOn = 0, waitOff = 0;
  size_t stopWhileLookUp = 0;  // Stop pressed during the n-th look-up
  std::atomic<bool> stopped{false};
};
script* g = nullptr;

void installUi() {
  uiServices u{};
  u.runWithProgress = [](uiProgressWorker worker, void* arg, uint32_t title, uint32_t, uint32_t) -> statusCode {
    g->titles.push_back(title);
    worker(kWindow, arg);
    return stOk;
  };
  u.progressCount = [](uint32_t, uint64_t n) -> int32_t {
    g->counts.push_back(n);
    return g->stopped ? stCancelled : stOk;
  };
  u.progressPos = [](uint32_t, uint64_t) -> int32_t { return g->stopped ? stCancelled : stOk; };
  u.progressEnd = [](uint32_t w) {
    EXPECT_EQ(w, kWindow);
    ++g->ended;
  };
  u.waitCursor = [](bool on) { ++(on ? g->waitOn : g->waitOff); };
  u.showError = [](uint32_t id) { g->errors.push_back(id); };
  u.beep = [](uint32_t kind) { g->beeps.push_back(kind); };
  u.messageBox = [](const strBlock& text, uint32_t, const strBlock&) -> uint16_t {
    g->boxes.emplace_back(strView(text));
    return uiAnswerOk;
  };
  setUiServices(&u);
}

std::string value(const std::string& file, const std::string& tag) {
  std::string v = tool("exiftool", {"-q", "-q", "-s3", "-n", "-" + tag, file}).out;
  while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
  return v;
}
// The file without its metadata (the picture itself), as exiftool writes it.
std::string picture(const std::string& file) { return tool("exiftool", {"-q", "-q", "-all=", "-o", "-", file}).out; }
time_t modified(const std::string& file) {
  struct stat s{};
  ::stat(file.c_str(), &s);
  return s.st_mtime;
}

class geotagRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testenv::haveTool("exiftool")) GTEST_SKIP() << "exiftool absent";
    const std::string corpus = testenv::corpusDir();
    if (corpus.empty() || !fs::exists(corpus + "/exif-samples/jpg")) GTEST_SKIP() << "corpus absent";
    ::setenv("XDG_CONFIG_HOME", testenv::freshDir("config").c_str(), 1);
    optReleaseRecord();
    g = new script;
    installUi();
    const std::string dir = testenv::freshDir("geotagRun");
    // Camera JPEGs, copied (never the originals), without a position.
    for (const char* name : {"Canon_40D.jpg", "Canon_DIGITAL_IXUS_400.jpg", "Kodak_CX7530.jpg", "Olympus_C8080WZ.jpg",
                             "Fujifilm_FinePix6900ZOOM.jpg"}) {
      const std::string from = corpus + "/exif-samples/jpg/" + name, to = dir + "/" + name;
      if (!fs::exists(from)) GTEST_SKIP() << from << " absent";
      fs::copy_file(from, to);
      fs::permissions(to, fs::perms(0644));
      tool("exiftool", {"-q", "-overwrite_original", "-gps:all=", to});
      struct utimbuf t{kOldTime, kOldTime};
      ::utime(to.c_str(), &t);
      g->files.push_back(to);
      paths_.push_back(to);
      bytes_.push_back(testenv::readFile(to));
      pictures_.push_back(picture(to));
    }
    // Two catalogs: items 1, 3 and 5 in the second, 2 and 4 in the first.
    first_ = dbTestAdd(dbTestHeader());
    second_ = dbTestAdd(dbTestHeader());
    auto item = [](uint32_t id) {
      itemInfo it{};
      it.itemId = id;
      return it;
    };
    dbTestLoadItems(first_, {item(2), item(4)});
    dbTestLoadItems(second_, {item(1), item(3), item(5)});
    itemGeotagHooks h{};
    h.itemFile = [](const Token& t, bool ask, uint16_t, statusCode* status) {
      std::lock_guard l(g->lock);
      g->looked.emplace_back(t.id2, t.id3);
      g->asked.push_back(ask);
      if (g->looked.size() == g->stopWhileLookUp) g->stopped = true;
      const std::string& f = t.id3 >= 1 && t.id3 <= g->files.size() ? g->files[t.id3 - 1] : std::string();
      *status = f.empty() ? stSkipAll : stOk;
      return f.empty() ? strBlock{} : strFromFileName(f);
    };
    setItemGeotagHooks(&h);
    shellUpcalls s{};
    s.postMessage = [](uint32_t, void*, int64_t) -> uint16_t { return 0; };
    setShellUpcalls(&s);
    memInitDA(&list_, sizeof(Token), 8, false);
  }
  void TearDown() override {
    if (HasFailure())
      for (const std::string& l : log_.all()) std::fprintf(stderr, "log: %s\n", l.c_str());
    memFreeDA(&list_);
    setShellUpcalls(nullptr);
    setItemGeotagHooks(nullptr);
    setUiServices(nullptr);
    optReleaseRecord();
    delete g;
    g = nullptr;
  }
  Token item(uint32_t id) const {
    return Token{tokenKindItem, 0, id == 2 || id == 4 ? first_ : second_, id, 0};
  }
  // The list in the selection's order 5, 2, 1, 4, 3.
  void selectAll() {
    for (uint32_t id : {5u, 2u, 1u, 4u, 3u}) {
      const Token t = item(id);
      memAppendDA(&list_, &t);
    }
  }
  std::string file(uint32_t id) const { return paths_[id - 1]; }
  bool unchanged(uint32_t id) const { return testenv::readFile(file(id)) == bytes_[id - 1]; }
  // Whole: exiftool reads the file without an error and its picture is the
  // one it had.
  bool whole(uint32_t id) const {
    return value(file(id), "Error").empty() && !pictures_[id - 1].empty() && picture(file(id)) == pictures_[id - 1];
  }

  geoPosition position() const {
    geoPosition p{};
    p.latitude = -33.5;
    p.longitude = -70.25;
    p.altitude = 520;
    return p;
  }

  dbTestStorage storage_;
  uint32_t first_ = 0, second_ = 0;
  DA list_{};
  std::vector<std::string> paths_, bytes_, pictures_;
  logCapture log_{2};
};

TEST_F(geotagRun, WritesEveryItemCatalogByCatalogAndSounds) {
  optSetBool(prfPlaySound, true);
  optSetBool(prfPreserveModificationDate, true);
  selectAll();
  ASSERT_EQ(dspGeotagTokens(&list_, position()), stOk);
  EXPECT_EQ(g->titles, std::vector<uint32_t>{8751});
  // The first catalog's items, then the second's.
  ASSERT_EQ(g->looked.size(), 5u);
  for (size_t i = 0; i < 2; ++i) EXPECT_EQ(g->looked[i].first, first_);
  for (size_t i = 2; i < 5; ++i) EXPECT_EQ(g->looked[i].first, second_);
  EXPECT_EQ(g->counts, (std::vector<uint64_t>{1, 2, 3, 4, 5}));
  for (uint32_t id = 1; id <= 5; ++id) {
    SCOPED_TRACE(file(id));
    EXPECT_EQ(value(file(id), "GPS:GPSLatitude"), "33.5");
    EXPECT_EQ(value(file(id), "GPS:GPSLatitudeRef"), "S");
    EXPECT_EQ(value(file(id), "GPS:GPSLongitudeRef"), "W");
    EXPECT_TRUE(whole(id));
    EXPECT_EQ(modified(file(id)), kOldTime) << "option 477 keeps the date";
    geoPosition p{};
    ASSERT_EQ(gpsGetItemPosition(item(id), &p), stOk);
    EXPECT_NEAR(p.longitude, -70.25, 1e-5);
  }
  EXPECT_EQ(g->ended, 1);
  EXPECT_EQ(g->waitOn, 1);
  EXPECT_EQ(g->waitOff, 1);
  EXPECT_TRUE(g->errors.empty());
  EXPECT_EQ(g->beeps, std::vector<uint32_t>{uiSoundInformation});
  EXPECT_FALSE(log_.has("not complete"));
  // The caller's list is untouched.
  EXPECT_EQ(static_cast<const Token*>(memAtDA(&list_, 0))->id3, 5u);
}

// Stop pressed while the third item is written: that item is finished, the
// later ones are left byte-equal, every file stays whole.
TEST_F(geotagRun, StopWhileAnItemIsWrittenLeavesEveryFileWhole) {
  optSetBool(prfPreserveModificationDate, false);
  selectAll();
  g->stopWhileLookUp = 3;
  ASSERT_EQ(dspGeotagTokens(&list_, position()), stOk);
  ASSERT_EQ(g->looked.size(), 3u);
  EXPECT_EQ(g->counts, (std::vector<uint64_t>{1, 2, 3}));
  std::vector<bool> written(6, false);
  for (const auto& [catalog, id] : g->looked) written[id] = true;
  for (uint32_t id = 1; id <= 5; ++id) {
    SCOPED_TRACE(file(id));
    geoPosition p{};
    if (written[id]) {
      EXPECT_EQ(value(file(id), "GPS:GPSLatitude"), "33.5");
      EXPECT_NE(modified(file(id)), kOldTime) << "option 477 off: the date changes";
    } else {
      EXPECT_TRUE(unchanged(id));
      EXPECT_NE(gpsGetItemPosition(item(id), &p), stOk) << "the catalog untouched too";
    }
  }
  for (uint32_t id = 1; id <= 5; ++id) EXPECT_TRUE(whole(id)) << file(id);
  for (const auto& entry : fs::directory_iterator(fs::path(file(1)).parent_path()))
    EXPECT_EQ(entry.path().string().find("_exiftool_tmp"), std::string::npos) << entry.path();
  EXPECT_EQ(g->ended, 1);
  EXPECT_TRUE(g->errors.empty());
}

// Unreachable media: "Skip All" on the first stops the asking, each counts
// as an error, the catalog keeps the position, one message at the end; a
// Stop after the second item puts 2 into the end line.
TEST_F(geotagRun, SkipAllStopsAskingAndTheEndLineCountsTheErrors) {
  g->files[1].clear();  // item 2, the first in order
  g->files[3].clear();  // item 4, the second
  selectAll();
  ASSERT_EQ(dspGeotagTokens(&list_, position()), stOk);
  ASSERT_EQ(g->asked.size(), 5u);
  EXPECT_EQ(g->asked, (std::vector<bool>{true, false, false, false, false}));
  geoPosition p{};
  EXPECT_EQ(gpsGetItemPosition(item(4), &p), stOk) << "stored in the catalog only";
  EXPECT_TRUE(unchanged(4));
  EXPECT_EQ(value(file(5), "GPS:GPSLatitude"), "33.5");
  EXPECT_TRUE(log_.has("geotagging tokenList with dialog not complete... (#Files, #Errors) : 5 : 2"));
  EXPECT_EQ(g->errors, std::vector<uint32_t>{22037});
  EXPECT_TRUE(g->boxes.empty());
  EXPECT_TRUE(g->beeps.empty());

  // The removal, stopped after the second item.
  g->looked.clear();
  g->errors.clear();
  g->stopWhileLookUp = 2;
  g->stopped = false;
  ASSERT_EQ(dspRemoveGeotag(&list_), stOk);
  EXPECT_EQ(g->looked.size(), 2u);
  EXPECT_TRUE(log_.has("removing geotag from tokenList with dialog not complete... (#Files, #Errors) : 2 : 2"));
  // The removal's own message, not the geotag's "could not be geotagged".
  EXPECT_TRUE(g->errors.empty());
  ASSERT_EQ(g->boxes.size(), 1u);
  EXPECT_NE(g->boxes[0].find(u"could not be removed"), std::u16string::npos);
  EXPECT_NE(gpsGetItemPosition(item(4), &p), stOk) << "the catalog cleared though the file was not reached";
  EXPECT_EQ(value(file(5), "GPS:GPSLatitude"), "33.5") << "after the Stop";
}

TEST_F(geotagRun, RemovalClearsFilesAndKeepsDatesByTheOption) {
  optSetBool(prfPlaySound, true);
  selectAll();
  ASSERT_EQ(dspGeotagTokens(&list_, position()), stOk);
  optSetBool(prfPreserveModificationDate, true);
  for (uint32_t id = 1; id <= 5; ++id) {
    struct utimbuf t{kOldTime, kOldTime};
    ::utime(file(id).c_str(), &t);
  }
  g->beeps.clear();
  ASSERT_EQ(dspRemoveGeotag(&list_), stOk);
  for (uint32_t id = 1; id <= 5; ++id) {
    SCOPED_TRACE(file(id));
    EXPECT_EQ(tool("exiftool", {"-s", "-gps:all", file(id)}).out, "");
    EXPECT_EQ(modified(file(id)), kOldTime);
    EXPECT_TRUE(whole(id));
  }
  EXPECT_EQ(g->beeps, std::vector<uint32_t>{uiSoundInformation});
}

TEST_F(geotagRun, EmptyAndMissingLists) {
  optSetBool(prfPlaySound, true);
  EXPECT_EQ(dspGeotagTokens(nullptr, position()), stFail);
  DA unprepared{};
  EXPECT_EQ(dspRemoveGeotag(&unprepared), stFail);
  EXPECT_TRUE(g->titles.empty()) << "no window for a missing list";
  // An empty selection opens and closes the window without a sound.
  ASSERT_EQ(dspGeotagTokens(&list_, position()), stOk);
  EXPECT_EQ(g->ended, 1);
  EXPECT_TRUE(g->beeps.empty());
  EXPECT_TRUE(g->looked.empty());
  EXPECT_EQ(dspGeotagWorker(kWindow, nullptr), -1);
  auto* p = new geotagParams{};
  EXPECT_EQ(dspRemoveGeotagWorker(kWindow, p), -1) << "a list without storage (freed by the worker)";
  EXPECT_EQ(g->ended, 2) << "and its window closed";
}

}  // namespace

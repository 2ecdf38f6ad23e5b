#include "scan/scanInFlight.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "catalogfiles/blobSection.h"
#include "platform/files.h"
#include "prefs/options.h"
#include "scan/scan.h"
#include "scan/scanHooks.h"
#include "scan/scanWalk.h"
#include "system/fileTypeEngine.h"
#include "testEnv.h"

namespace {

// The test's generator: every instance answers a file with entries and a
// preview made of its name; "crash" files end without an answer at once (a
// killed generator), "hang" files after a wait (a generator that timed out).
struct fakeGenerator {
  std::atomic<uint32_t> nextInstance{1};
  std::atomic<int> inWork{0}, mostAtOnce{0};
  std::mutex lock;
  std::set<uint32_t> instancesUsed;
  std::vector<uint32_t> started, stopped;
  std::vector<std::string> paths;  // every file read, in the order reads began
  std::vector<std::string> helperPaths;  // those the helpers read (not the scan's own instance, 1)
  std::set<uint32_t> busy;         // instances reading now
  bool overlapped = false;         // an instance was asked while it read
} *g_gen = nullptr;

std::string nameOf(const strBlock& path) {
  const std::string p = strToFileName(path);
  return p.substr(p.rfind('/') + 1);
}

statusCode fakeRequest(uint32_t instance, const strBlock& path, uint32_t typeCode, uint64_t size, const scanForm&,
                       uHandle, scnAnswer* out) {
  const int now = ++g_gen->inWork;
  int most = g_gen->mostAtOnce.load();
  while (now > most && !g_gen->mostAtOnce.compare_exchange_weak(most, now)) {
  }
  {
    std::lock_guard l(g_gen->lock);
    g_gen->instancesUsed.insert(instance);
    g_gen->paths.push_back(strToFileName(path));
    if (instance != 1) g_gen->helperPaths.push_back(g_gen->paths.back());
    if (!g_gen->busy.insert(instance).second) g_gen->overlapped = true;
  }
  const std::string name = nameOf(path);
  std::this_thread::sleep_for(
      std::chrono::milliseconds(name.starts_with("hang") ? 150 : name.starts_with("slow") ? 200 : 5));
  --g_gen->inWork;
  {
    std::lock_guard l(g_gen->lock);
    g_gen->busy.erase(instance);
  }
  if (name.starts_with("crash") || name.starts_with("hang")) return stGenNoAnswer;
  if (name.starts_with("empty")) return stFail;  // answered without data
  out->metadataMark = 1;
  out->previewMark = 1;
  out->readerKind = 1;
  out->durations[0] = 3;
  memInitFDA(&out->itemData, 64, false);
  const std::string facts = name + " " + std::to_string(typeCode) + " " + std::to_string(size);
  memAFDae(&out->itemData, 0, 0x10002, uint32_t(facts.size()), facts.data());
  const std::string preview = "preview of " + name;
  memInitDA(&out->preview, 1, preview.size(), false);
  std::memcpy(out->preview.data, preview.data(), preview.size());
  out->preview.count = preview.size();
  return stOk;
}

// What a walk made: the item table, the item data and the previews in
// their writer (index and bytes), and the counters that count per file.
struct walked {
  std::string items, data, previewIndex, previewBytes;
  uint32_t failed = 0, failures = 0, noMetadata = 0, previews = 0;
};

class inFlightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", testenv::freshDir("config").c_str(), 1);
    optReleaseRecord();
    ftInitTypeTable();
    g_gen = &gen;
    scnGeneratorHooks gh{};
    gh.getMetadata = fakeRequest;
    gh.wanted = [](uint32_t code, uint64_t size, const scanForm&) { return code != 0 && size != 0; };
    gh.startInstance = [](const scanForm&, uint32_t* id) -> statusCode {
      *id = ++g_gen->nextInstance;
      std::lock_guard l(g_gen->lock);
      g_gen->started.push_back(*id);
      return stOk;
    };
    gh.stopInstance = [](uint32_t id) {
      std::lock_guard l(g_gen->lock);
      g_gen->stopped.push_back(id);
    };
    scnSetGeneratorHooks(&gh);
    root = testenv::freshDir("tree");
  }
  void TearDown() override {
    scnSetFilesInFlight(0);
    scnSetGeneratorHooks(nullptr);
    ftRelease();
    optReleaseRecord();
    g_gen = nullptr;
  }

  // Whether every helper instance started so far was stopped, waiting for
  // it up to two seconds.
  bool helpersStopped() {
    for (int i = 0; i < 200; ++i) {
      {
        std::lock_guard l(gen.lock);
        if (std::all_of(gen.started.begin(), gen.started.end(), [&](uint32_t id) {
              return std::find(gen.stopped.begin(), gen.stopped.end(), id) != gen.stopped.end();
            }))
          return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // With startEarly the helpers are made as the scan starts (scnFlightStart);
  // the walk then begins after readsFirst files were read (at most 2 s).
  walked walk(uint32_t inFlight, bool ignoreInvisible = false, bool startEarly = false, size_t readsFirst = 0) {
    scnSetFilesInFlight(inFlight);
    scanOwned own;
    ScanRecord r{};
    r.own = &own;
    r.useGenerator = 1;
    r.generatorId = 1;
    r.statsOn = 1;
    r.form.imgPreviews = 1;
    r.form.ignoreInvisible = ignoreInvisible;
    own.currentFolder = strFromFileName(root);
    blobWriter w{};
    EXPECT_EQ(blobOpenWriter(&w, false), stOk);
    own.previewWriter = &w;
    if (startEarly) scnFlightStart(&r, own.currentFolder);
    for (int i = 0; i < 200 && readsBegun() < readsFirst; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    readsBeforeWalk = readsBegun();
    uint32_t n = 0;
    uint64_t sizes[2] = {0, 0};
    EXPECT_EQ(scnWalkFolder(0, 0, &n, &r, sizes), stOk);
    // The helpers stop their instances while the scan goes on to its catalog.
    EXPECT_TRUE(helpersStopped()) << "the helpers' instances stop with the walk's end";
    scnFlightEnd(std::exchange(own.flight, nullptr));
    EXPECT_FALSE(gen.overlapped) << "an instance was asked for a file while it read another";
    walked out;
    out.items.assign(reinterpret_cast<const char*>(own.itemTable.data), own.itemTable.count * sizeof(itemInfo));
    out.data.assign(reinterpret_cast<const char*>(own.itemData.data), own.itemData.used);
    out.previewIndex.assign(reinterpret_cast<const char*>(w.index.data), w.index.count * sizeof(blobWriterEntry));
    out.previewBytes.resize(w.total);
    EXPECT_EQ(pf::readAt(w.tempFile, 0, out.previewBytes.data(), w.total), int64_t(w.total));
    out.failed = r.counters.generatorFailed;
    out.failures = r.generatorFailures;
    out.noMetadata = r.counters.noMetadata;
    out.previews = r.counters.previewsStored;
    own.previewWriter = nullptr;
    blobCloseWriter(&w);
    scanOwnedFree(&own);
    return out;
  }

  size_t readsBegun() {
    std::lock_guard l(gen.lock);
    return gen.paths.size();
  }

  fakeGenerator gen;
  std::string root;
  size_t readsBeforeWalk = 0;
};

// Files in flight make the catalog of one file at a time, item for item,
// value for value and preview for preview, also where a generator crashed,
// hung, answered without data or was never asked (empty and hidden files,
// folders, a file the walk reads with its own instance).
TEST_F(inFlightTest, SameCatalogAsOneAtATime) {
  for (const char* d : {"/a", "/a/b", "/c"}) std::filesystem::create_directories(root + d);
  for (int i = 0; i < 12; ++i) testenv::writeFile(root + "/a/p" + std::to_string(i) + ".jpg", std::string(i + 1, 'x'));
  testenv::writeFile(root + "/a/crash1.jpg", "c");
  testenv::writeFile(root + "/a/hang1.jpg", "h");
  testenv::writeFile(root + "/a/empty1.jpg", "e");
  testenv::writeFile(root + "/a/zero.jpg", "");
  testenv::writeFile(root + "/a/b/q.jpg", "q");
  testenv::writeFile(root + "/a/b/notes.txt", "t");
  for (int i = 0; i < 5; ++i) testenv::writeFile(root + "/c/r" + std::to_string(i) + ".png", "rr");
  testenv::writeFile(root + "/one.jpg", "1");

  const walked one = walk(1);
  EXPECT_EQ(gen.instancesUsed, std::set<uint32_t>{1}) << "one at a time: the scan's own instance only";
  EXPECT_EQ(gen.mostAtOnce.load(), 1);
  gen.instancesUsed.clear();
  gen.mostAtOnce = 0;

  const walked four = walk(4);
  EXPECT_GT(gen.instancesUsed.size(), 1u) << "helpers read files";
  EXPECT_GT(gen.mostAtOnce.load(), 1) << "files were in flight at once";
  EXPECT_LE(gen.mostAtOnce.load(), 4);
  {
    std::lock_guard l(gen.lock);
    for (uint32_t id : gen.instancesUsed) {
      if (id == 1) continue;
      EXPECT_NE(std::find(gen.stopped.begin(), gen.stopped.end(), id), gen.stopped.end()) << id;
    }
  }

  EXPECT_EQ(four.items, one.items);
  EXPECT_EQ(four.data, one.data);
  EXPECT_EQ(four.previewIndex, one.previewIndex);
  EXPECT_EQ(four.previewBytes, one.previewBytes);
  EXPECT_EQ(one.previews, 12u + 2 + 5 + 1);  // the test generator answers the text file too
  EXPECT_EQ(four.previews, one.previews);
  EXPECT_EQ(one.failed, 3u);  // crash, hang and the answer without data
  EXPECT_EQ(four.failed, one.failed);
  EXPECT_EQ(one.failures, 2u);
  EXPECT_EQ(four.failures, one.failures);
  EXPECT_EQ(four.noMetadata, one.noMetadata);
}

// The files of the folders the walk comes to next go ahead too: one slow
// file in each of four folders is read at once, in folders the walk goes
// into only, and the catalog is still that of one file at a time.
TEST_F(inFlightTest, LaterFoldersGoAhead) {
  for (const char* d : {"/d1", "/d2", "/d2/sub", "/d3", "/d4", "/.hidden"}) std::filesystem::create_directories(root + d);
  for (const char* d : {"/d1", "/d2/sub", "/d3", "/d4"}) testenv::writeFile(root + d + "/slow.jpg", "s");
  testenv::writeFile(root + "/d2/p.jpg", "p");
  testenv::writeFile(root + "/.hidden/slow.jpg", "h");
  testenv::writeFile(root + "/top.jpg", "t");

  const walked one = walk(1, true);
  const std::vector<std::string> order = gen.paths;
  ASSERT_EQ(order.size(), 6u);
  gen.paths.clear();
  gen.mostAtOnce = 0;
  const walked four = walk(4, true);
  EXPECT_GT(gen.mostAtOnce.load(), 1) << "slow files of different folders at once";
  EXPECT_LE(gen.mostAtOnce.load(), 4);
  std::vector<std::string> read = gen.paths, expected = order;
  std::sort(read.begin(), read.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(read, expected) << "every file once, none the walk passes by";
  EXPECT_EQ(four.items, one.items);
  EXPECT_EQ(four.data, one.data);
  EXPECT_EQ(four.previewIndex, one.previewIndex);
  EXPECT_EQ(four.previewBytes, one.previewBytes);
  EXPECT_EQ(four.previews, 6u);
}

// A helper takes the costliest request sent ahead first (a large picture of
// a kind that is decoded whole goes before plain files), while the walk's
// own instance reads the walk's next files; the catalog stays that of one
// file at a time.
TEST_F(inFlightTest, CostlyFilesGoFirst) {
  for (int i = 0; i < 30; ++i) testenv::writeFile(root + "/p" + std::to_string(i) + ".jpg", "p");
  testenv::writeFile(root + "/picture.heic", std::string(4096, 'h'));
  const walked one = walk(1);
  // A walk with files in flight: all 31 files read, the HEIF picture among
  // the helpers' first three reads (the order is the helpers': the scan's
  // own instance reads the files it comes to in the walk's order
  // meanwhile), the catalog that of one file at a time.
  const auto costlyFirst = [&](uint32_t inFlight, bool startEarly, const char* how) {
    gen.paths.clear();
    gen.helperPaths.clear();
    const walked w = walk(inFlight, false, startEarly);
    {
      std::lock_guard l(gen.lock);
      ASSERT_EQ(gen.paths.size(), 31u) << how;
      const auto& h = gen.helperPaths;
      const auto heic = std::find(h.begin(), h.end(), root + "/picture.heic");
      ASSERT_NE(heic, h.end()) << "a helper reads the HEIF picture, " << how;
      EXPECT_LE(heic - h.begin(), 2) << "the HEIF picture is read among the helpers' first, " << how;
    }
    EXPECT_EQ(w.items, one.items) << how;
    EXPECT_EQ(w.data, one.data) << how;
    EXPECT_EQ(w.previewIndex, one.previewIndex) << how;
    EXPECT_EQ(w.previewBytes, one.previewBytes) << how;
  };
  // One helper may take one file before the rest are sent ahead; never more.
  costlyFirst(2, false, "one helper");
  // Each of three helpers begins one file as they take them.
  costlyFirst(4, true, "the root's files sent at the start");
}

// The helpers start as the scan starts when its tree holds more than one
// file, beside the scan's own instance, before the walk lists a folder; the
// catalog is still that of one file at a time. A scan of one file (here
// one in a folder of its own) starts none.
TEST_F(inFlightTest, HelpersStartWithTheScan) {
  // The scan's start with four files in flight, as the scan thread makes it.
  const auto startFlight = [&](ScanRecord* r, scanOwned* own) {
    scnSetFilesInFlight(4);
    r->own = own;
    r->useGenerator = 1;
    strBlock p = strFromFileName(root);
    scnFlightStart(r, p);
    memFreeDA(&p);
  };
  std::filesystem::create_directories(root + "/only");
  testenv::writeFile(root + "/only/one.jpg", "1");
  testenv::writeFile(root + "/empty.jpg", "");
  {
    scanOwned own;
    ScanRecord r{};
    startFlight(&r, &own);
    EXPECT_EQ(own.flight, nullptr);
    scanOwnedFree(&own);
    EXPECT_TRUE(gen.started.empty()) << "no helper for one file";
  }
  for (int i = 0; i < 6; ++i) testenv::writeFile(root + "/only/p" + std::to_string(i) + ".jpg", "p");
  {
    scanOwned own;
    ScanRecord r{};
    startFlight(&r, &own);
    ASSERT_NE(own.flight, nullptr);
    for (int i = 0; i < 200 && gen.started.size() < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    {
      std::lock_guard l(gen.lock);
      EXPECT_EQ(gen.started.size(), 3u) << "three helpers before the walk";
    }
    scanOwnedFree(&own);
    EXPECT_TRUE(helpersStopped());
  }
  const walked one = walk(1);
  const walked early = walk(4, false, true);
  EXPECT_EQ(early.items, one.items);
  EXPECT_EQ(early.data, one.data);
  EXPECT_EQ(early.previewIndex, one.previewIndex);
  EXPECT_EQ(early.previewBytes, one.previewBytes);
}

TEST(filesInFlight, TuningValue) {
  scnSetFilesInFlight(3);
  EXPECT_EQ(scnFilesInFlight(), 3u);
  scnSetFilesInFlight(9);
  EXPECT_EQ(scnFilesInFlight(), 4u) << "at most four";
  scnSetFilesInFlight(0);
  ::setenv("ORV_SCAN_FILES_IN_FLIGHT", "2", 1);
  EXPECT_EQ(scnFilesInFlight(), 2u);
  ::setenv("ORV_SCAN_FILES_IN_FLIGHT", "1", 1);
  EXPECT_EQ(scnFilesInFlight(), 1u);
}

}  // namespace

// The root's first files go out as the scan starts: the helpers read them
// before the walk lists the root, the walk takes their answers and sends the
// rest from there; every file is read once and the catalog is that of one
// file at a time. A scan that looks for image sequences sends nothing then.
TEST_F(inFlightTest, RootFilesGoOutWithTheStart) {
  std::filesystem::create_directories(root + "/sub");
  for (int i = 0; i < 40; ++i) testenv::writeFile(root + "/p" + std::to_string(i) + ".jpg", std::string(i + 1, 'p'));
  for (int i = 0; i < 3; ++i) testenv::writeFile(root + "/sub/q" + std::to_string(i) + ".jpg", "q");
  const walked one = walk(1);
  std::vector<std::string> expected = gen.paths;
  ASSERT_EQ(expected.size(), 43u);
  gen.paths.clear();
  const walked early = walk(4, false, true, 3);
  EXPECT_GE(readsBeforeWalk, 3u) << "the helpers read root's files before the walk began";
  std::vector<std::string> read = gen.paths;
  EXPECT_GE(read.size(), expected.size());
  std::sort(read.begin(), read.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(read, expected) << "every file once";
  EXPECT_EQ(early.items, one.items);
  EXPECT_EQ(early.data, one.data);
  EXPECT_EQ(early.previewIndex, one.previewIndex);
  EXPECT_EQ(early.previewBytes, one.previewBytes);
  EXPECT_EQ(early.previews, 43u);

  scnSetFilesInFlight(4);
  scanOwned own;
  ScanRecord r{};
  r.own = &own;
  r.useGenerator = 1;
  r.form.discoverSequences = 1;
  strBlock p = strFromFileName(root);
  scnFlightStart(&r, p);
  memFreeDA(&p);
  ASSERT_NE(own.flight, nullptr);
  gen.paths.clear();
  for (int i = 0; i < 100 && gen.started.size() < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(readsBegun(), 0u) << "no request before the walk when sequences are looked for";
  scanOwnedFree(&own);
  EXPECT_TRUE(helpersStopped());
}

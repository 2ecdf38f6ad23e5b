// Files in flight through the real generator: the folder walk of the
// corpus's pictures and documents, and of JPEGs ImageMagick writes here,
// with four files in flight over four generator instances gives the
// catalog of the walk with one file at a time, item for item, value for
// value and preview for preview.
#include <gtest/gtest.h>

#include <sched.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <tuple>
#include <string>
#include <thread>

#include "catalogfiles/blobSection.h"
#include "imaging/graphicsFiles.h"
#include "generatorlink/scanMetadata.h"
#include "platform/files.h"
#include "platform/jpegFast.h"
#include "prefs/options.h"
#include "scan/scan.h"
#include "scan/scanInFlight.h"
#include "scan/scanWalk.h"
#include "system/fileTypeEngine.h"
#include "testEnv.h"

namespace {

struct walked {
  std::string items, data, previewIndex, previewBytes;
  uint32_t previews = 0, failed = 0;
};

class filesInFlight : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ftInitTypeTable();
    smdRegisterScanHooks();
  }
  static void TearDownTestSuite() {
    scnSetGeneratorHooks(nullptr);
    ftRelease();
  }
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", testenv::freshDir("config").c_str(), 1);
    optReleaseRecord();
    smdSetGeneratorPathForTest(ORV_FENNICK_PATH);
    ASSERT_EQ(smdInit(), stOk);
  }
  void TearDown() override {
    scnSetFilesInFlight(0);
    smdFreeInstances();
    smdSetGeneratorPathForTest("");
    optReleaseRecord();
  }

  static walked walk(const std::string& root, uint32_t inFlight, uint16_t edge = 160) {
    scnSetFilesInFlight(inFlight);
    scanOwned own;
    ScanRecord r{};
    r.own = &own;
    r.statsOn = 1;
    scanForm& f = r.form;
    f.imgInfos = f.imagesWanted = f.imgPreviews = f.movieInfos = f.mp3Tags = 1;
    f.imgPreviewSize = edge;
    r.useGenerator = 1;
    EXPECT_EQ(scnGeneratorUp().startInstance(r.form, &r.generatorId), stOk);
    own.currentFolder = strFromFileName(root);
    blobWriter w{};
    EXPECT_EQ(blobOpenWriter(&w, false), stOk);
    own.previewWriter = &w;
    uint32_t n = 0;
    uint64_t sizes[2] = {0, 0};
    EXPECT_EQ(scnWalkFolder(0, 0, &n, &r, sizes), stOk);
    scnGeneratorUp().stopInstance(r.generatorId);
    walked out;
    out.items.assign(reinterpret_cast<const char*>(own.itemTable.data), own.itemTable.count * sizeof(itemInfo));
    out.data.assign(reinterpret_cast<const char*>(own.itemData.data), own.itemData.used);
    out.previewIndex.assign(reinterpret_cast<const char*>(w.index.data), w.index.count * sizeof(blobWriterEntry));
    out.previewBytes.resize(w.total);
    EXPECT_EQ(pf::readAt(w.tempFile, 0, out.previewBytes.data(), w.total), int64_t(w.total));
    out.previews = r.counters.previewsStored;
    out.failed = r.counters.generatorFailed;
    own.previewWriter = nullptr;
    blobCloseWriter(&w);
    scanOwnedFree(&own);
    return out;
  }

  static void expectSame(const std::string& root, uint32_t leastPreviews) {
    SCOPED_TRACE(root);
    const walked one = walk(root, 1);
    const walked four = walk(root, 4);
    EXPECT_GE(one.previews, leastPreviews);
    EXPECT_EQ(four.previews, one.previews);
    EXPECT_EQ(four.failed, one.failed);
    EXPECT_EQ(four.items, one.items);
    EXPECT_EQ(four.data, one.data);
    EXPECT_EQ(four.previewIndex, one.previewIndex);
    EXPECT_EQ(four.previewBytes, one.previewBytes);
  }
};

TEST_F(filesInFlight, WrittenJpegsAsOneAtATime) {
  if (!testenv::haveTool("convert")) GTEST_SKIP() << "ImageMagick absent";
  const std::string root = testenv::freshDir("pictures");
  for (int i = 0; i < 10; ++i) {
    const std::string size = i % 2 ? "200x300" : "320x200";
    ASSERT_EQ(testenv::run({"convert", "-size", size, "gradient:red-blue", "-quality", std::to_string(60 + i),
                            root + "/p" + std::to_string(i) + ".jpg"}),
              0);
  }
  testenv::writeFile(root + "/broken.jpg", "\xFF\xD8\xFF\xE0 not a picture");
  expectSame(root, 10);
}

// The catalog's previews of camera JPEGs that carry a thumbnail, through
// the real generator: from the thumbnail (blue) where it is at least the
// preview's size and of the picture's aspect, else from the picture (red),
// turned by the orientation either way; told apart by their colours.
TEST_F(filesInFlight, PreviewsFromTheThumbnailOnlyWhereItServes) {
  if (!testenv::haveTool("convert") || !testenv::haveTool("exiftool")) GTEST_SKIP() << "ImageMagick or exiftool absent";
  const std::string root = testenv::freshDir("thumbnails"), tools = testenv::freshDir("thumbs");
  struct file {
    const char* name;
    const char* thumb;  // the thumbnail's size
    int orientation;
    int width, height;  // of the preview
    bool blue;
  } files[] = {
      {"a.jpg", "320x240", 1, 256, 192, true},  {"b.jpg", "160x120", 1, 256, 192, false},
      {"c.jpg", "320x200", 1, 256, 192, false}, {"d.jpg", "320x240", 6, 192, 256, true},
  };
  for (const file& f : files) {
    const std::string main = root + "/" + f.name, thumb = tools + "/" + f.name;
    ASSERT_EQ(testenv::run({"convert", "-size", "1600x1200", "xc:red", "-quality", "90", main}), 0);
    ASSERT_EQ(testenv::run({"convert", "-size", f.thumb, "xc:blue", "-quality", "90", thumb}), 0);
    ASSERT_EQ(testenv::run({"exiftool", "-q", "-overwrite_original", "-ThumbnailImage<=" + thumb,
                            "-Orientation#=" + std::to_string(f.orientation), main}),
              0);
  }
  const walked w = walk(root, 1, 256);
  ASSERT_EQ(w.previews, 4u);
  ASSERT_EQ(w.previewIndex.size(), 4 * sizeof(blobWriterEntry));
  const auto* index = reinterpret_cast<const blobWriterEntry*>(w.previewIndex.data());
  // The previews as (width, height, from the thumbnail), in any order.
  std::multiset<std::tuple<int, int, bool>> expected, shown;
  for (const file& f : files) expected.insert({f.width, f.height, f.blue});
  uint64_t offset = 0;
  for (size_t i = 0; i < 4; ++i) {
    const std::string bytes = w.previewBytes.substr(offset, index[i].size);
    offset += index[i].size;
    gdiPicture* picture = nullptr;
    ASSERT_EQ(gdiDecodeFromMemory(bytes.data(), bytes.size(), &picture), stOk);
    QImage* pixels = picture->pixels();
    ASSERT_TRUE(pixels);
    const QRgb middle = pixels->pixel(pixels->width() / 2, pixels->height() / 2);
    const bool blue = qBlue(middle) > 200 && qRed(middle) < 60, red = qRed(middle) > 200 && qBlue(middle) < 60;
    EXPECT_NE(blue, red);
    shown.insert({pixels->width(), pixels->height(), blue});
    delete picture;
  }
  EXPECT_EQ(shown, expected);
}

TEST_F(filesInFlight, CorpusAsOneAtATime) {
  const std::string corpus = testenv::corpusDir();
  if (corpus.empty() || !std::filesystem::exists(corpus + "/exif-samples/jpg"))
    GTEST_SKIP() << "the corpus is absent";
  expectSame(corpus + "/exif-samples/jpg", 10);
  expectSame(corpus + "/exiftool-images", 10);
}

// The threads of a generator's JPEG decode pool, by their name.
uint32_t poolThreads(uint32_t pid) {
  uint32_t n = 0;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::string name;
    std::getline(std::ifstream(task.path() / "comm"), name);
    n += name == "jpegDecode";
  }
  return n;
}

// A scan's generator instances decode JPEGs on no more threads together
// than the machine has processors (each decode's pool and its caller),
// whether the scan runs one or four; each still takes its pool where its
// share of the processors is two or more.
TEST_F(filesInFlight, TheInstancesDecodeOnNoMoreThreadsThanProcessors) {
  cpu_set_t set;
  CPU_ZERO(&set);
  ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  const uint32_t processors = uint32_t(CPU_COUNT(&set));
  for (uint32_t instances : {1u, 4u}) {
    SCOPED_TRACE(instances);
    scnSetFilesInFlight(instances);
    scanForm form{};
    form.imgInfos = form.imagesWanted = form.imgPreviews = 1;
    std::vector<uint32_t> ids(instances), pids;
    for (uint32_t& id : ids) {
      ASSERT_EQ(scnGeneratorUp().startInstance(form, &id), stOk);
      smdInstance record{};
      ASSERT_TRUE(smdInstanceRecord(id, &record));
      pids.push_back(record.pid);
    }
    const bool pooled = pf::jpegFastEnabled() && processors / instances >= 2;
    // The pools start beside each generator's start.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto allStarted = [&] {
      for (uint32_t pid : pids)
        if (poolThreads(pid) == 0) return false;
      return true;
    };
    while (pooled && !allStarted() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    uint32_t threads = 0;
    for (uint32_t pid : pids) {
      const uint32_t pool = poolThreads(pid);
      EXPECT_EQ(pool > 0, pooled) << pid;
      threads += pool + 1;
    }
    EXPECT_LE(threads, processors);
    if (pooled && instances == 1) {
      EXPECT_EQ(threads, std::min(processors, 4u));
    }
    for (uint32_t id : ids) scnGeneratorUp().stopInstance(id);
  }
}

}  // namespace

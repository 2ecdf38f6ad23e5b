// The write-back against the real programs: catalogs made by the real scan
// through Fennick, files written by Fennick and exiftool, read back by
// exiftool and ImageMagick. The tables and the fit need neither.
#include "generatorlink/writeback/writeBack.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "catalogfiles/blobSection.h"
#include "core/appEvents.h"
#include "core/conversion.h"
#include "core/log.h"
#include "catalogfiles/storedPreview.h"
#include "database/database.h"
#include "database/dbHooks.h"
#include "database/dbCatNames.h"
#include "database/dbItemData.h"
#include "database/dbItemFiles.h"
#include "database/dbItemTree.h"
#include "database/dbItems.h"
#include "database/dbUnload.h"
#include "database/tokenEngine.h"
#include "dbRecorder.h"
#include "generatorlink/scanMetadata.h"
#include "imaging/graphicsEngine.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "catalogmedia/miPreviewDecode.h"
#include "scan/driveEngine.h"
#include "scannedCatalogs.h"
#include "system/fileTypeEngine.h"
#include "testEnv.h"
#include "tools/exiftoolEngine.h"
#include "writeBackFixture_test.h"

namespace {

using namespace wbFixture;
namespace fs = std::filesystem;

// ---- tables ------------------------------------------------------------------------------

TEST(writeBackKinds, CapabilityTables) {
  ftInitTypeTable();
  struct row {
    uint32_t kind;
    bool record, rotate;
  };
  const row rows[] = {
      {ftCode(".JPG"), true, true},  {ftCode("JPEG"), true, true},  {ftCode(".PS"), true, true},
      {ftCode("TIFF"), true, true},  {ftCode("HEIC"), true, true},  {ftCode(".CR2"), true, true},
      {ftCode(".MP4"), true, true},  {ftCode(".MOV"), true, true},  {ftCode(".M4V"), true, true},
      {ftCode(".AVI"), true, false}, {ftCode("BRAW"), false, false}, {ftCode(".PDF"), true, false},
      {ftCode(".MP3"), false, false}, {ftCode(".TXT"), false, false}, {ftCode(".PSX"), false, false},
      {0, false, false},             {0xFFFFFFFFu, false, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.kind);
    EXPECT_EQ(amKindTakesXmpRecord(r.kind), r.record);
    EXPECT_EQ(amKindCanRotate(r.kind), r.rotate);
    EXPECT_EQ(wbPasses(wbTest::xmpRecord, r.kind), r.record);
  }
  EXPECT_TRUE(wbPasses(wbTest::jpeg, ftCode(".JPG")));
  EXPECT_FALSE(wbPasses(wbTest::jpeg, ftCode(".PNG")));
  EXPECT_TRUE(wbPasses(wbTest::none, 0));
  // The XMP test goes through the vocabularies' hook once it is registered.
  EXPECT_TRUE(wbKindHasXmp(ftCode(".JPG")));
  wbHooks h{};
  h.kindHasXmp = [](uint32_t) { return false; };
  setWbHooks(&h);
  EXPECT_FALSE(wbKindHasXmp(ftCode(".JPG")));
  setWbHooks(nullptr);
  // The cells the design names; an unknown command writes nothing.
  EXPECT_EQ(amNewOrientation(6, amRotateRight), 3);
  EXPECT_EQ(amNewOrientation(2, amRotate180), 4);
  for (int16_t o = -1; o <= 9; ++o) EXPECT_EQ(amNewOrientation(o, amResetRotation), 1);
  EXPECT_EQ(amNewOrientation(0, amRotateLeft), 8);
  EXPECT_EQ(amNewOrientation(1, 40131), 0);
  ftRelease();
}

TEST(writeBackFlags, TheSettingsDecideFor255) {
  struct answers {
    static bool getBool(uint32_t id) { return id == prfPreserveModificationDate; }  // "save in files" off
  };
  prefsUpcalls p{};
  p.getBool = answers::getBool;
  setPrefsUpcalls(&p);
  wbFlags f = wbResolveFlags(wbByOption, wbByOption, wbByOption);
  EXPECT_EQ(f.sidecar, 1);
  EXPECT_EQ(f.keepDates, 1);
  EXPECT_EQ(f.notify, 0);
  f = wbResolveFlags(0, 7, 1);
  EXPECT_EQ(f.sidecar, 0);
  EXPECT_EQ(f.keepDates, 1);
  EXPECT_EQ(f.notify, 1);
  setPrefsUpcalls(nullptr);
}

// ---- the fit -------------------------------------------------------------------------------

class writeBackFit : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gdiStart(); }
  // A noisy JPEG of the size (quality 92): large for its pixels.
  static DA jpeg(const std::string& size) {
    const std::string f = testenv::freshDir("fit") + "/p.jpg";
    testenv::run({"convert", "-seed", "7", "-size", size, "plasma:", "-blur", "0x4", "-quality", "92", f});
    const std::string bytes = testenv::readFile(f);
    DA d{};
    if (!bytes.empty()) memInitDAWith(&d, 1, bytes.size(), bytes.data(), bytes.size());
    return d;
  }
};

TEST_F(writeBackFit, FitsTheSlotOrDropsTheImage) {
  if (!testenv::haveTool("convert")) GTEST_SKIP() << "ImageMagick missing";
  // (The benchmark fits 1,600-pixel pictures into both slots.)
  for (const auto& [slot, size, side] : {std::tuple{30000u, "1600x1200", 1600}, std::tuple{10000u, "640x480", 640}}) {
    DA image = jpeg(size);
    ASSERT_GT(image.count, 3u * slot);
    ASSERT_TRUE(amFitPreview(&image, slot, side));
    EXPECT_LE(image.count, slot);
    gdiRect r{};
    gdiImageSizeFromBytes(&r, image.data, image.count);
    EXPECT_GT(r.width, 0);
    EXPECT_LT(r.width, side);
    memFreeDA(&image);
  }
  // One that fits already is kept as it is.
  DA small = jpeg("64x48");
  const std::string before(reinterpret_cast<const char*>(small.data), small.count);
  ASSERT_TRUE(amFitPreview(&small, small.count, 64));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(small.data), small.count), before);
  memFreeDA(&small);
  // A side that would fall below 2 (an undecodable stored preview gives 0,
  // 1 wraps in 16 bits) stops the fit: nothing comes out.
  for (int32_t side : {0, 1, 2, 3}) {
    DA image = jpeg("400x300");
    EXPECT_FALSE(amFitPreview(&image, 100, side));
    EXPECT_EQ(image.data, nullptr);
  }
  // Bytes that are no picture give nothing.
  DA junk{};
  const std::string bytes(50000, 'x');
  memInitDAWith(&junk, 1, bytes.size(), bytes.data(), bytes.size());
  EXPECT_FALSE(amFitPreview(&junk, 1000, 500));
  EXPECT_EQ(junk.data, nullptr);
}

// ---- the list loop -------------------------------------------------------------------------

TEST(writeBackList, CountsReportsAndRefreshes) {
  dbRecorder recorder;
  logLines log;
  static std::atomic<int> refreshed{0};
  refreshed = 0;
  wbHooks h{};
  h.ispRefresh = [](int32_t a, int32_t b, void* w) { refreshed += a == 1 && b == 0 && !w; };
  setWbHooks(&h);
  EXPECT_EQ(wbListLoop(wbOp::setXmp, nullptr, nullptr, true), -1);
  DA empty{};
  memInitDA(&empty, sizeof(Token), 4, false);
  EXPECT_EQ(wbListLoop(wbOp::setXmp, &empty, nullptr, true), -1);
  memFreeDA(&empty);
  DA wrongSize{};
  memInitDA(&wrongSize, 4, 4, false);
  const uint32_t four = 7;
  memAppendDA(&wrongSize, &four);
  wbCounts c{};
  int calls = 0;
  auto worker = [&calls](const Token&, wbCounts&) -> statusCode { return ++calls, stOk; };
  // Elements of another size read as invalid tokens: counted, never done.
  EXPECT_EQ(wbListLoop(wbOp::setXmp, &wrongSize, worker, true, &c, 2118), 0);
  EXPECT_EQ(c.total, 1u);
  EXPECT_EQ(c.done, 0u);
  EXPECT_EQ(calls, 0);
  memFreeDA(&wrongSize);
  EXPECT_EQ(log.count("amSetXMP: Not all files (0 of 1, 0 incapable) could be updated with the given IPTC/XMP "
                      "value/string (2118)."),
            1u);
  ASSERT_EQ(recorder.shown().size(), 1u);
  EXPECT_EQ(recorder.shown()[0], uint32_t(stNotAllWritten));
  EXPECT_EQ(refreshed, 1);

  // A read-only token is incapable; the worker's failure is the result.
  const Token readOnly{tokenKindKeywordRoot, 0, 0, 0, 0};
  const Token keyword{tokenKindKeyword, 0, 0, 5, 0};
  const Token invalid{0x7777, 0, 0, 0, 0};
  DA l = listOf({readOnly, invalid, keyword, keyword});
  recorder.shown().clear();
  int n = 0;
  auto failing = [&n](const Token&, wbCounts& counts) -> statusCode {
    ++counts.missing;
    return ++n == 1 ? stAccessDenied : stOk;
  };
  EXPECT_EQ(wbListLoop(wbOp::setFileDate, &l, failing, true, &c, 6, 40201), stAccessDenied);
  EXPECT_EQ(c.total, 4u);
  EXPECT_EQ(c.incapable, 1u);
  EXPECT_EQ(c.done, 1u);
  EXPECT_EQ(log.count("amSetFileDate: Not all files (1 of 4, 1 incapable, 2 missing srcDate) could be updated with "
                      "the given file date. (6|40201)"),
            1u);
  EXPECT_EQ(refreshed, 1);  // not refreshed after a failure
  // The silent operations report nothing.
  recorder.shown().clear();
  EXPECT_EQ(wbListLoop(wbOp::silentXmp, &l, failing, false, &c), 0);
  EXPECT_TRUE(recorder.shown().empty());
  memFreeDA(&l);

  // A worker's run: told each token gone through; stopped after the second,
  // the counts and the report cover those two; the inspector is the run's.
  DA keywords = listOf({keyword, keyword, keyword, keyword});
  static std::vector<uint64_t> steps;
  steps.clear();
  const wbListRun run{[](void*, uint64_t gone) { return steps.push_back(gone), gone < 2; }, nullptr};
  calls = 0;
  auto half = [&calls](const Token&, wbCounts&) -> statusCode { return ++calls == 1 ? stOk : stAccessDenied; };
  EXPECT_EQ(wbListLoop(wbOp::setFileDate, &keywords, half, true, &c, 6, 40201, &run), stAccessDenied);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(steps, (std::vector<uint64_t>{1, 2}));
  EXPECT_EQ(c.total, 2u);
  EXPECT_EQ(log.count("amSetFileDate: Not all files (1 of 2, 0 incapable, 0 missing srcDate) could be updated with "
                      "the given file date. (6|40201)"),
            1u);
  steps.clear();
  const wbListRun through{[](void*, uint64_t gone) { return steps.push_back(gone), true; }, nullptr};
  EXPECT_EQ(wbListLoop(wbOp::setFileDate, &keywords, worker, true, &c, 6, 40201, &through), stOk);
  EXPECT_EQ(steps, (std::vector<uint64_t>{1, 2, 3, 4}));
  EXPECT_EQ(refreshed, 1) << "refreshed by the run's owner";
  memFreeDA(&keywords);
  setWbHooks(nullptr);
}

// ---- with the real programs ------------------------------------------------------------------

// The rating request through the sequence: what exiftool reads back, what
// stays, and every refusal leaving file and catalog as they were.
TEST_F(writeBackFiles, RatingThroughTheSequence) {
  const std::string kept = addPicture("kept.jpg", "Canon_40D.jpg");
  const std::string side = addPicture("side.jpg", "Nikon_COOLPIX_P1.jpg");
  const std::string locked = addPicture("locked.jpg", "Kodak_CX7530.jpg");
  const std::string linked = addPicture("linked.jpg", "Olympus_C8080WZ.jpg");
  const std::string gone = addPicture("gone.jpg", "Panasonic_DMC-FZ30.jpg");
  const std::string silent = addPicture("silent.jpg", "Fujifilm_FinePix6900ZOOM.jpg");
  ASSERT_NE(scan(), 0u);
  dbRecorder recorder;
  int updates = 0;
  wbFileWrite w;
  w.pathProblem = "amSetRatingXMP: could not modify original file. ";
  w.requestFailed = "amSetRatingXMP: failed to modify original file. ";
  w.request = [](const strBlock& path, uint8_t sidecar, uint32_t limit) {
    return smdSetXmpRating(path, 4, sidecar, limit);
  };
  w.update = [&updates](const Token&) { return ++updates, stOk; };
  logLines log;

  // Into the file, its modification time and its mode and group kept.
  ASSERT_EQ(::chmod(kept.c_str(), 0640), 0);
  ASSERT_EQ(::chown(kept.c_str(), static_cast<uid_t>(-1), 1), 0);
  struct stat before{};
  ::stat(kept.c_str(), &before);
  const std::string picture = pictureMd5(kept);
  ASSERT_EQ(wbWriteFile(item("kept.jpg"), w, 0, 1, 1), stOk);
  EXPECT_EQ(tool({"exiftool", "-s3", "-XMP:Rating", kept}), "4");
  EXPECT_EQ(pictureMd5(kept), picture);
  struct stat after{};
  ::stat(kept.c_str(), &after);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(after.st_gid, 1u);
  EXPECT_EQ(updates, 1);
  ASSERT_FALSE(recorder.events().empty());
  EXPECT_EQ(recorder.events().back().id, uint32_t(appEventObjectChanged));
  EXPECT_EQ(recorder.events().back().value, 1);

  // Into a sidecar: the original stays byte for byte.
  const std::string sideMd5 = md5(side);
  ASSERT_EQ(wbWriteFile(item("side.jpg"), w, 1, 0, 0), stOk);
  EXPECT_EQ(md5(side), sideMd5);
  const std::string sidecar = volume_ + "/side.xmp";
  ASSERT_TRUE(fs::exists(sidecar));
  EXPECT_EQ(tool({"exiftool", "-s3", "-XMP:Rating", sidecar}), "4");

  // Refused before anything is touched: no write bit (as root too), a link,
  // a file gone; then a generator that does not answer.
  ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
  const std::string lockedMd5 = md5(locked);
  fs::rename(linked, linked + ".target");
  fs::create_symlink(linked + ".target", linked);
  const std::string targetMd5 = md5(linked + ".target");
  fs::remove(gone);
  updates = 0;
  EXPECT_EQ(wbWriteFile(item("locked.jpg"), w, 0, 1, 1), stAccessDenied);
  EXPECT_EQ(wbWriteFile(item("linked.jpg"), w, 0, 1, 1), stAccessDenied);
  EXPECT_EQ(wbWriteFile(item("gone.jpg"), w, 0, 1, 1), stFileNotFound);
  EXPECT_EQ(md5(locked), lockedMd5);
  EXPECT_EQ(md5(linked + ".target"), targetMd5);
  EXPECT_TRUE(fs::is_symlink(linked));
  EXPECT_EQ(log.count("amSetRatingXMP: could not modify original file. "), 3u);

  smdInstance r{};
  ASSERT_TRUE(smdInstanceRecord(smdInstanceForThread(), &r));
  ASSERT_NE(r.pid, 0u);
  const std::string silentMd5 = md5(silent);
  ::kill(static_cast<pid_t>(r.pid), SIGSTOP);
  smdSetWaitLimitForTest(1500);
  EXPECT_EQ(wbWriteFile(item("silent.jpg"), w, 0, 1, 1), stGenNoAnswer);
  smdSetWaitLimitForTest(0);
  ::kill(static_cast<pid_t>(r.pid), SIGCONT);
  EXPECT_EQ(md5(silent), silentMd5);
  EXPECT_EQ(updates, 0);
  EXPECT_EQ(log.count("amSetRatingXMP: failed to modify original file. "), 1u);
  // The generator was restarted: the next write goes through.
  EXPECT_EQ(wbWriteFile(item("silent.jpg"), w, 0, 0, 0), stOk);
  EXPECT_EQ(tool({"exiftool", "-s3", "-XMP:Rating", silent}), "4");
}

// The shown picture's red corner (0 top left, 1 top right, 2 bottom left, 3
// bottom right) and its size, as ImageMagick orients it.
struct shown {
  int corner = -1;
  int width = 0, height = 0;
};
shown shownOf(const std::string& file) {
  const std::string out = tool({"convert", file, "-auto-orient", "-format",
                                "%w %h %[fx:p{0,0}.g<0.5] %[fx:p{w-1,0}.g<0.5] %[fx:p{0,h-1}.g<0.5] "
                                "%[fx:p{w-1,h-1}.g<0.5]",
                                "info:"});
  shown s;
  int c[4] = {};
  if (std::sscanf(out.c_str(), "%d %d %d %d %d %d", &s.width, &s.height, &c[0], &c[1], &c[2], &c[3]) != 6) return s;
  for (int i = 0; i < 4; ++i)
    if (c[i]) s.corner = s.corner == -1 ? i : 9;
  return s;
}

// Where a command puts a corner of the shown picture, and whether it turns it
// a quarter (the sides exchange).
int cornerAfter(int corner, uint32_t command, bool* quarter) {
  // Corners clockwise: 0 top left, 1 top right, 3 bottom right, 2 bottom left.
  static const int clockwise[4] = {0, 1, 3, 2};
  int at = 0;
  while (clockwise[at] != corner) ++at;
  *quarter = command == amRotateRight || command == amRotateLeft;
  switch (command) {
    case amRotateRight: return clockwise[(at + 1) % 4];
    case amRotateLeft: return clockwise[(at + 3) % 4];
    case amRotate180: return clockwise[(at + 2) % 4];
    case amFlipHorizontal: return corner ^ 1;
    case amFlipVertical: return corner ^ 2;
  }
  return -1;
}

// Every command on pictures at each orientation, as ImageMagick shows the
// result: the command acts on the picture as shown.
TEST_F(writeBackFiles, OrientationsAsShown) {
  const std::string base = testenv::freshDir("corner") + "/c.jpg";
  ASSERT_EQ(testenv::run({"convert", "-size", "40x20", "xc:white", "-fill", "red", "-draw", "rectangle 0,0 9,5",
                          "-quality", "95", base}),
            0);
  constexpr uint32_t commands[] = {amRotateRight, amRotateLeft, amRotate180, amFlipHorizontal, amFlipVertical};
  struct outcome {
    shown was, now;
    statusCode set = stFail;
  };
  outcome results[9][5];
  // One thread per orientation: each works on copies of its own.
  std::vector<std::thread> threads;
  for (int16_t o = 1; o <= 8; ++o)
    threads.emplace_back([&, o] {
      const std::string dir = testenv::freshDir("turned" + std::to_string(o));
      for (int c = 0; c < 5; ++c) {
        const std::string f = dir + "/" + std::to_string(c) + ".jpg";
        fs::copy_file(base, f);
        str p(f);
        outcome& r = results[o][c];
        if (xftSetOrientation(p.b, o) != stOk) continue;
        r.was = shownOf(f);
        r.set = xftSetOrientation(p.b, amNewOrientation(o, commands[c]));
        r.now = shownOf(f);
      }
    });
  for (std::thread& t : threads) t.join();
  for (int16_t o = 1; o <= 8; ++o)
    for (int c = 0; c < 5; ++c) {
      SCOPED_TRACE(std::to_string(o) + " " + std::to_string(commands[c]));
      const outcome& r = results[o][c];
      ASSERT_EQ(r.set, stOk);
      ASSERT_GE(r.was.corner, 0);
      ASSERT_LT(r.was.corner, 4);
      bool quarter = false;
      EXPECT_EQ(r.now.corner, cornerAfter(r.was.corner, commands[c], &quarter));
      EXPECT_EQ(r.now.width, quarter ? r.was.height : r.was.width);
    }
}

// Rotation of catalogued pictures and movies: the files by exiftool, the
// preview in its slot, the size in the media info through a save.
TEST_F(writeBackFiles, RotatesCatalogItems) {
  if (!testenv::haveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
  const std::string jpeg = addPicture("photo.jpg", "Canon_40D.jpg");
  const std::string locked = addPicture("locked.jpg", "Kodak_CX7530.jpg");
  for (const char* name : {"clip.mp4", "CLIP.MOV"})
    ASSERT_EQ(testenv::run({"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=160x96:rate=10", "-t",
                            "1", "-pix_fmt", "yuv420p", volume_ + "/" + name}),
              0);
  ASSERT_NE(scan(), 0u);
  ::chmod(locked.c_str(), 0444);
  const Token photo = item("photo.jpg"), mp4 = item("clip.mp4"), mov = item("CLIP.MOV");
  ASSERT_EQ(photo.kind, tokenKindItem);
  const uint32_t slot = storedPreviewSize(photo);
  ASSERT_NE(slot, 0u);
  ASSERT_NE(slot, 0xFFFFFFFFu);
  uint32_t w0 = 0, h0 = 0, bytes0 = 0;
  ASSERT_EQ(dbMediaReaders().photoPreviewImage(photo.id2, photo.id3, &w0, &h0, &bytes0), stOk);
  ASSERT_GT(w0, h0);
  const std::string picture = pictureMd5(jpeg);
  const std::string lockedMd5 = md5(locked);

  DA l = listOf({photo, mp4, mov, item("locked.jpg")});
  dbRecorder recorder;
  // The file without a write bit is passed over, its refusal the result.
  EXPECT_EQ(amRotateImages(&l, amRotateRight), stAccessDenied);
  EXPECT_EQ(tool({"exiftool", "-n", "-s3", "-Orientation", jpeg}), "6");
  EXPECT_EQ(tool({"exiftool", "-n", "-s3", "-Rotation", volume_ + "/clip.mp4"}), "90");
  EXPECT_EQ(tool({"exiftool", "-n", "-s3", "-Rotation", volume_ + "/CLIP.MOV"}), "90");
  EXPECT_EQ(pictureMd5(jpeg), picture);
  EXPECT_EQ(md5(locked), lockedMd5);
  // The preview turned in its slot, which keeps its size.
  EXPECT_EQ(storedPreviewSize(photo), slot);
  uint32_t w1 = 0, h1 = 0, bytes1 = 0;
  ASSERT_EQ(dbMediaReaders().photoPreviewImage(photo.id2, photo.id3, &w1, &h1, &bytes1), stOk);
  EXPECT_LT(w1, h1);
  // Flips pass over movies.
  EXPECT_EQ(amRotateImages(&l, amFlipHorizontal), stAccessDenied);
  EXPECT_EQ(tool({"exiftool", "-n", "-s3", "-Rotation", volume_ + "/clip.mp4"}), "90");
  EXPECT_EQ(tool({"exiftool", "-n", "-s3", "-Orientation", jpeg}), "5");
  memFreeDA(&l);

  // The media info holds the file's size as the generator reads it now, and
  // a save keeps it.
  const std::string size = tool({"exiftool", "-n", "-s3", "-ImageWidth", "-ImageHeight", jpeg});
  uint8_t* record = nullptr;
  uint32_t length = 0;
  ASSERT_EQ(dbUnloadCatalog(photo.id2, false, true, nullptr), stOk);
  ASSERT_EQ(dbItemData(photo.id2, photo.id3, ieMediaInfo, &record, &length), stOk);
  ASSERT_GE(length, 8u);
  const unsigned width = record[4] << 8 | record[5], height = record[6] << 8 | record[7];
  std::free(record);
  EXPECT_TRUE(size == std::to_string(width) + "\n" + std::to_string(height) ||
              size == std::to_string(height) + "\n" + std::to_string(width))
      << size << " / " << width << "x" << height;
}

// A picture from the clipboard takes the stored preview's place, fitted into
// its slot; text on the clipboard changes nothing.
TEST_F(writeBackFiles, PasteFitsTheSlot) {
  addPicture("photo.jpg", "Canon_40D.jpg");
  ASSERT_NE(scan(), 0u);
  const Token photo = item("photo.jpg");
  const uint32_t slot = storedPreviewSize(photo);
  ASSERT_NE(slot, 0xFFFFFFFFu);
  uint32_t size0 = 0;
  uint8_t* before = storedPreviewGet(photo, &size0);
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(amPasteThumbnail(photo), stInvalid);  // the headless clipboard holds no picture
  uint32_t size1 = 0;
  uint8_t* same = storedPreviewGet(photo, &size1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(same), size1), std::string(reinterpret_cast<char*>(before), size0));
  std::free(same);
  std::free(before);

  static std::string png;
  const std::string f = testenv::freshDir("clip") + "/c.png";
  testenv::run({"convert", "-size", "900x600", "plasma:", "+noise", "Gaussian", f});
  png = testenv::readFile(f);
  ASSERT_FALSE(png.empty());
  uiServices u{};
  u.clipboardPicture = [](DA* out) -> statusCode {
    return memInitDAWith(out, 1, png.size(), png.data(), png.size());
  };
  setUiServices(&u);
  EXPECT_EQ(amPasteThumbnail(photo), stOk);
  setUiServices(nullptr);
  EXPECT_EQ(storedPreviewSize(photo), slot);
  uint32_t w = 0, h = 0, bytes = 0;
  ASSERT_EQ(dbMediaReaders().photoPreviewImage(photo.id2, photo.id3, &w, &h, &bytes), stOk);
  EXPECT_NEAR(double(w) / h, 1.5, 0.02);  // the pasted picture's 3:2
}

// The item read again from its file: the new EXIF date, size and comment,
// its name and preview link kept, the preview in its slot, the MD5 digest
// that md5sum computes; a found item updates its catalog item; no generator
// is left behind.
TEST_F(writeBackFiles, UpdateReadsTheFileAgain) {
  const std::string photo = addPicture("photo.jpg", "Canon_40D.jpg");
  ASSERT_NE(scan(), 0u);
  const Token t = item("photo.jpg");
  ASSERT_EQ(t.kind, tokenKindItem);
  ASSERT_EQ(dbSetItemText(t.id2, t.id3, ieComment, strFromView(u"the catalog's comment", true)), stOk);
  // The preview link (tagged value 30), here to the item itself.
  FDA* store = nullptr;
  ASSERT_EQ(dbItemStore(t.id2, &store), stOk);
  const uint32_t self = t.id3;
  ASSERT_EQ(memSetFDATLV(store, t.id3, ieTagged, tvPreviewItem, 4, &self), stOk);
  ASSERT_EQ(testenv::run({"exiftool", "-q", "-overwrite_original", "-DateTimeOriginal=2001:02:03 04:05:06",
                          "-Comment=a longer file now", photo}),
            0);
  const uint32_t slot = storedPreviewSize(t);

  // The found item's look-up, as the find engine answers it.
  static Token target{};
  target = t;
  dbFindHooks fh{};
  fh.hitRef = [](uint32_t findId, uint32_t hit, Token* out) -> statusCode {
    if (findId != 9 || hit != 1) return stNotFound;
    *out = target;
    return stOk;
  };
  dbFindHooks saved = dbFind();
  dbSetFindHooks(&fh);
  const Token found{tokenKindFoundItem, tokenNoId, 9, 1, 0};
  DA l = listOf({found});
  dbRecorder recorder;
  logLines log;
  EXPECT_EQ(amUpdateItemMetadata(&l, false), stOk);
  EXPECT_EQ(log.count("preview and/or metadata generated and replaced..."), 1u);
  memFreeDA(&l);
  dbSetFindHooks(&saved);

  EXPECT_EQ(dbItemSize(t.id2, t.id3), fs::file_size(photo));
  strBlock name = dbItemText(t.id2, t.id3, ieName), comment = dbItemText(t.id2, t.id3, ieComment);
  EXPECT_EQ(strToFileName(name), "photo.jpg");
  EXPECT_EQ(strToFileName(comment), "a longer file now");  // the file's comment replaces the catalog's
  memFreeDA(&name);
  memFreeDA(&comment);
  uint8_t* digest = nullptr;
  uint32_t length = 0;
  ASSERT_EQ(dbItemData(t.id2, t.id3, ieMd5, &digest, &length), stOk);
  ASSERT_EQ(length, 16u);
  char hex[33] = {};
  for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
  std::free(digest);
  EXPECT_EQ(std::string(hex), md5(photo));
  uint8_t* exif = nullptr;
  ASSERT_EQ(dbItemData(t.id2, t.id3, ieExif, &exif, &length), stOk);
  ASSERT_GE(length, 28u);
  const uint32_t original = uint32_t(exif[24]) << 24 | uint32_t(exif[25]) << 16 | uint32_t(exif[26]) << 8 | exif[27];
  std::free(exif);
  EXPECT_EQ(original, cnvFields2RwTime(2001, 2, 3, 4, 5, 6));
  EXPECT_EQ(storedPreviewSize(t), slot);
  uint8_t* link = nullptr;
  uint16_t linkLength = 0;
  ASSERT_EQ(dbItemSubValue(t.id2, t.id3, tvPreviewItem, &link, &linkLength), stOk);
  ASSERT_EQ(linkLength, 4u);
  uint32_t linked = 0;
  std::memcpy(&linked, link, 4);
  std::free(link);
  EXPECT_EQ(linked, self);
  EXPECT_EQ(testenv::processesWithAfterAWhile(kFennick, std::string("HOME=") + std::getenv("HOME")), 0);
}

// The stored preview's bytes.
std::string storedBytes(const Token& t) {
  uint32_t size = 0;
  uint8_t* b = storedPreviewGet(t, &size);
  std::string s = b ? std::string(reinterpret_cast<char*>(b), size) : std::string();
  std::free(b);
  return s;
}

std::atomic<bool> g_stopKept{false};

// An orientation read that does not end in time (this thread's exiftool
// stopped just before it gets the request) rotates nothing; a stored
// preview that does not decode gives no side to fit a pasted picture to, so
// nothing is written in its place.
TEST_F(writeBackFiles, UnreadOrientationAndUndecodablePreviewWriteNothing) {
  const std::string photo = addPicture("photo.jpg", "Canon_40D.jpg");
  ASSERT_NE(scan(), 0u);
  const Token t = item("photo.jpg");
  ASSERT_EQ(t.kind, tokenKindItem);
  const std::string whole = md5(photo), preview = storedBytes(t);
  ASSERT_FALSE(preview.empty());

  logLines log;
  g_stopKept = true;
  xftSetKeptRequestHook([](int pid) {
    if (g_stopKept.exchange(false)) ::kill(pid, SIGSTOP);
  });
  DA l = listOf({t});
  EXPECT_EQ(amRotateImages(&l, amRotateRight), stTimedOut);
  xftSetKeptRequestHook(nullptr);
  EXPECT_EQ(log.count("image file could not be rotated! "), 1u);
  EXPECT_EQ(md5(photo), whole);
  EXPECT_EQ(storedBytes(t), preview);
  // The next read has an exiftool of its own again and the rotation goes on.
  EXPECT_EQ(amRotateImages(&l, amRotateRight), stOk);
  EXPECT_EQ(tool({"exiftool", "-n", "-s3", "-Orientation", photo}), "6");
  memFreeDA(&l);

  // Bytes in the slot that are no picture; the settings give no side.
  std::string junk(storedBytes(t).size(), '\x5A');
  ASSERT_GT(junk.size(), 16u);
  ASSERT_EQ(dbWriteItemBlob(t.id2, t.id3, uint32_t(junk.size()), junk.data(), blobTargetPreviewItem), stOk);
  uint32_t w = 0, h = 0, bytes = 0;
  ASSERT_NE(dbMediaReaders().photoPreviewImage(t.id2, t.id3, &w, &h, &bytes), stOk);
  // Without the catalog's own scan settings (entry 37) the global ones
  // decide the side, and they give none.
  ASSERT_EQ(dbDeleteCatNameEntry(t.id2, 37), stOk);
  ASSERT_FALSE(dbCatHasEntry37(t.id2));
  optSetInt(prfScnImgPrvSize, 0);
  static std::string png;
  const std::string f = testenv::freshDir("clip") + "/c.png";
  testenv::run({"convert", "-size", "1600x1200", "plasma:", "+noise", "Gaussian", f});
  png = testenv::readFile(f);
  ASSERT_GT(png.size(), junk.size());
  uiServices u{};
  u.clipboardPicture = [](DA* out) -> statusCode { return memInitDAWith(out, 1, png.size(), png.data(), png.size()); };
  setUiServices(&u);
  EXPECT_EQ(amPasteThumbnail(t), stInvalid);
  setUiServices(nullptr);
  EXPECT_EQ(storedBytes(t), junk);
}

}  // namespace

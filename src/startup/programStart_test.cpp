#include "startup/programStart.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <string>
#include <vector>

#include "catalogfiles/catalogfilesFixtures_test.h"
#include "catalogfiles/storedPreview.h"
#include "catalogmedia/itemPositions.h"
#include "core/upcalls.h"
#include "readers/media/imagingHooks.h"
#include "database/dbCatChecks.h"
#include "database/dbCodes.h"
#include "database/dbExport.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/dbUnload.h"
#include "database/dbWalks.h"
#include "database/tokenEngine.h"
#include "generator/fnkOptions.h"
#include "testEnv.h"
#include "database/dbItemTree.h"
#include "database/dbTokenLists.h"
#include "database/dbTokenValues.h"
#include "prefs/optionsColumns.h"
#include "readers/image/gpsInfos.h"
#include "scannedCatalogs.h"

namespace {

std::vector<uint32_t> g_events;
std::string g_report;

// The previews of the catalog's files (items 2 to 6), as ImageMagick made
// them: two JPEG files, bytes that are no picture, no preview, a third JPEG.
struct previewSet {
  std::vector<std::string> bytes;
};
// A JPEG file of the size ("160x120") made by ImageMagick: its bytes, or
// empty without ImageMagick.
std::string jpegOf(const char* size) {
  const std::string convert = testenv::haveTool("convert-im6.q16") ? "convert-im6.q16" : "convert";
  if (!testenv::haveTool(convert)) return {};
  const std::string file = testenv::freshDir("previews") + "/" + size + ".jpg";
  if (testenv::run({convert, "-size", size, "gradient:red-blue", "-quality", "80", file}) != 0) return {};
  return testenv::readFile(file);
}

const previewSet* jpegPreviews() {
  static const previewSet* made = []() -> previewSet* {
    auto* p = new previewSet;
    for (const char* size : {"160x120", "90x160", "", "", "200x50"}) {
      if (!*size) {
        p->bytes.push_back(p->bytes.size() == 2 ? "no picture in these bytes" : "");
        continue;
      }
      p->bytes.push_back(jpegOf(size));
      if (p->bytes.back().empty()) return nullptr;
    }
    return p;
  }();
  return made;
}

std::string previewOf(uint32_t catId, uint32_t itemId) {
  uint32_t n = 0;
  uint8_t* bytes = storedPreviewGet(tokenItem(catId, itemId), &n);
  if (!bytes) return "<none>";
  std::string s(reinterpret_cast<char*>(bytes), n);
  std::free(bytes);
  return s;
}

class ProgramStart : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { programRegister(programKind::orvisto); }
  static void TearDownTestSuite() { fnkOptionsRelease(); }  // read by the picture layer's start
  void SetUp() override {
    g_events.clear();
    g_report.clear();
    shellUpcalls s{};
    s.postMessage = [](uint32_t event, void* payload, int64_t) -> uint16_t {
      g_events.push_back(event);
      if (event == appEventMessageText) g_report = dbTestUtf8(*static_cast<strBlock*>(payload));
      return 0;
    };
    setShellUpcalls(&s);
  }
  void TearDown() override {
    setShellUpcalls(nullptr);
    optReleaseRecord();
  }
  dbTestStorage storage_;
};

// Written through the catalog writer's BLOB writer and read back from the
// file: the preview check decodes each flagged preview, and the export
// copies every preview as the source holds it.
TEST_F(ProgramStart, StoredJpegPreviewsAreCheckedAndExported) {
  const previewSet* p = jpegPreviews();
  if (!p) GTEST_SKIP() << "ImageMagick missing";
  const uint32_t id = cftest::savedCatalogWith(true, p->bytes);
  ASSERT_EQ(dbUnloadCatalog(id, false, false, nullptr), stOk);  // read from the file from here on

  ASSERT_EQ(dbCheckCatBlobs(id, false, 0, true), stOk);
  EXPECT_NE(g_report.find("found 4 previews (checked 3 [1 false flags, 0 empty prv]), between 160 and 200 px in "
                          "size (avg 173)"),
            std::string::npos)
      << g_report;
  EXPECT_NE(g_report.find("found 4 images and 0 audios in BLOBs"), std::string::npos) << g_report;

  photoPreviewInfo info{};
  gdiPicture* picture = storedPreviewImage(tokenItem(id, 2), 80, false, 0, false, &info);
  ASSERT_NE(picture, nullptr);
  miImaging().deletePicture(picture);
  EXPECT_EQ(info.fullWidth, 160);
  EXPECT_EQ(info.fullHeight, 120);
  EXPECT_EQ(info.blobSize, p->bytes[0].size());
  EXPECT_EQ(info.width, 80);
  EXPECT_EQ(info.height, 60);
  EXPECT_EQ(storedPreviewImage(tokenItem(id, 4), 0, false, 0, false, &info), nullptr);  // no picture

  ASSERT_EQ(dbExportFolder(id, 1, true, dbExportOnUiThread, 0), stOk);
  const uint32_t copy = dbCatSnapshot().back()->catalogId;
  ASSERT_NE(copy, id);
  ASSERT_EQ(dbUnloadCatalog(copy, false, false, nullptr), stOk);
  for (uint32_t item = 2; item <= 6; ++item) {
    const std::string& want = p->bytes[item - 2];
    EXPECT_EQ(previewOf(copy, item), want.empty() ? "<none>" : want) << "item " << item;
  }
}

TEST_F(ProgramStart, PreviewReferencesOfOtherKindsAndItemsWithout) {
  const uint32_t id = cftest::savedCatalogWith(false, {"a preview", "", ""});
  EXPECT_EQ(previewOf(id, 2), "a preview");
  EXPECT_EQ(storedPreviewSize(tokenItem(id, 2)), 9u);
  EXPECT_EQ(storedPreviewSize(tokenItem(id, 3)), 0xFFFFFFFFu);
  // Item 4 shows the preview of item 2 (its tagged value 30).
  const uint32_t two = 2;
  ASSERT_EQ(memSetFDATLV(&dbGetCatPtr(id)->itemData, 4, ieTagged, tvPreviewItem, 4, &two), stOk);
  EXPECT_EQ(previewOf(id, 4), "a preview");
  const Token folder{tokenKindCatFolder, 0, dbNoCatalog, dbNoItem, 0};
  EXPECT_EQ(storedPreviewSize(folder), 0u);
  uint32_t untouched = 7;
  EXPECT_EQ(storedPreviewGet(folder, &untouched), nullptr);
  EXPECT_EQ(untouched, 7u);
}

// The aspect test on previews as a scan stores them: 400 x 300 pixels
// against media information of 300 x 400 (0.75) is a mismatch for a
// picture, and a document's preview turned by a quarter (product 1.0).
TEST_F(ProgramStart, PreviewsOfAnotherAspectThanTheirFiles) {
  const std::string jpeg = jpegOf("400x300");
  if (jpeg.empty()) GTEST_SKIP() << "ImageMagick missing";
  const uint32_t id = cftest::savedCatalogWith(true, {jpeg, jpeg});
  ASSERT_EQ(dbUnloadCatalog(id, false, false, nullptr), stOk);
  ASSERT_EQ(lsLoadCatData(id, true, false), stOk);
  const auto mediaInfo = [](uint16_t type) {
    std::string r(16, '\0');
    r[0] = char(type >> 8), r[1] = char(type & 0xFF);
    r[4] = 0x01, r[5] = 0x2C;  // 300
    r[6] = 0x01, r[7] = char(0x90);  // 400
    return r;
  };
  CatHeader* h = dbGetCatPtr(id);
  for (const auto& [item, type] : {std::pair{2u, uint16_t{1001}}, std::pair{3u, uint16_t{3001}}}) {
    const std::string r = mediaInfo(type);
    ASSERT_EQ(memChFDA(&h->itemData, item, ieMediaInfo, 16, r.data()), stOk);
  }
  optSetBool(prfShowDebugMenu, 1);
  ASSERT_EQ(dbCheckCatBlobs(id, false, 0, true), stOk);
  EXPECT_NE(g_report.find("found 2 previews (checked 2 [0 false flags, 0 empty prv]), between 400 and 400 px"),
            std::string::npos)
      << g_report;
  EXPECT_NE(g_report.find(" Also found 1 possibly mismatched previews!"), std::string::npos) << g_report;
}

// A saved catalog whose file holds the audio tag record of item 2, not in
// memory, stamped by a version whose catalogs are repaired.
uint32_t damagedOnDisk(const std::string& tags) {
  catVerifyForgetRepairs();
  const uint32_t id = cftest::savedCatalogWith(false, {""});
  CatHeader* h = dbGetCatPtr(id);
  EXPECT_EQ(memAFDae(&h->itemData, 2, ieAudioTags, static_cast<uint32_t>(tags.size()), tags.data()), stOk);
  dbCatMarkChanged(id, catChangedItemData);
  EXPECT_EQ(dbSaveCatalog(id, nullptr), stOk);
  EXPECT_EQ(dbUnloadCatalog(id, false, false, nullptr), stOk);
  h->createdBy = h->modifiedBy = 0x57030000;
  return id;
}

std::string audioTagsOf(uint32_t catId) {
  uint8_t* bytes = nullptr;
  uint32_t n = 0;
  if (dbItemData(catId, 2, ieAudioTags, &bytes, &n) != stOk) return "<none>";
  std::string s(reinterpret_cast<char*>(bytes), n);
  std::free(bytes);
  return s;
}

// A catalog's load is followed by the catalog database's verification: the
// file of a version whose catalogs are repaired comes into memory repaired.
TEST_F(ProgramStart, ALoadedCatalogIsVerified) {
  std::string tags(40, '\0');
  tags[36] = 0x08;  // 2048 read big-endian: its bytes were stored the wrong way round
  const uint32_t id = damagedOnDisk(tags);
  ASSERT_EQ(lsLoadCatData(id, true, true), stOk);
  const std::string repaired = audioTagsOf(id);
  ASSERT_EQ(repaired.size(), 40u);
  EXPECT_EQ(repaired[36], 0);
  EXPECT_EQ(repaired[37], 8);
  EXPECT_TRUE(dbCatChangedFlags(id) & catChangedItemData);
}

// A catalog of a repaired version that is not in memory: the verification
// loads it, repairs it, saves it and unloads it again. The file holds the
// repair, and in a later run its new stamp spares it a second one (which
// would turn the repaired bytes back).
TEST_F(ProgramStart, ARepairLoadedForItsOwnSakeIsSavedOnce) {
  std::string tags(40, '\0');
  tags[26] = 0x05, tags[27] = 0x04;  // 0x0504: swapped it reads 0x0405, still above 1024
  tags[36] = 0x08;
  const uint32_t id = damagedOnDisk(tags);
  ASSERT_EQ(catVerifyOne(id, nullptr), stOk);
  EXPECT_FALSE(dbCatDataCounts(dbGetCatPtr(id))) << "unloaded again";
  EXPECT_EQ(dbCatChangedFlags(id) & (catChangedHeader | catChangedItemData), 0) << "saved first";
  std::string repaired = tags;
  repaired[26] = 0x04, repaired[27] = 0x05, repaired[36] = 0, repaired[37] = 0x08;
  EXPECT_EQ(audioTagsOf(id), repaired) << "read from the file";

  catVerifyForgetRepairs();  // the next run
  ASSERT_EQ(dbUnloadCatalog(id, false, false, nullptr), stOk);
  ASSERT_EQ(lsLoadCatData(id, true, true), stOk);
  EXPECT_EQ(audioTagsOf(id), repaired);
  EXPECT_EQ(dbCatChangedFlags(id) & catChangedItemData, 0);
}


// The registered dispatch over a catalog the real scan made of ImageMagick
// JPEGs, an ffmpeg MP3 and a sub-folder: every text the list columns offer
// is the database's for kinds 1 to 3, the upcall of the lower layers asks
// the same dispatch, and the contents are the database's lists.
TEST(ProgramStartScanned, TheTokenDispatchAnswersAsTheDatabase) {
  const std::string jpeg = jpegOf("160x120"), jpeg2 = jpegOf("90x160");
  std::string mp3;
  if (testenv::haveTool("ffmpeg")) {
    const std::string file = testenv::freshDir("mp3") + "/tone.mp3";
    if (testenv::run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a",
                      "libmp3lame", "-b:a", "64k", file}) == 0)
      mp3 = testenv::readFile(file);
  }
  if (jpeg.empty() || mp3.empty()) GTEST_SKIP() << "ImageMagick or ffmpeg missing";
  scannedCatalogs lib;
  programRegister(programKind::orvisto);
  struct released {
    ~released() { fnkOptionsRelease(); }  // read by the picture layer's start
  } options;
  const uint32_t photos = lib.folder(0, "Photos");
  const uint32_t cat = lib.scan("Holiday", photos,
                                {{"beach.jpg", jpeg}, {"tall.jpg", jpeg2}, {"tone.mp3", mp3}, {"trip/day1.jpg", jpeg}});
  ASSERT_NE(cat, 0u);
  std::vector<Token> tokens = {tokenCatFolder(0), tokenCatFolder(photos), dbCatToken(cat)};
  DA top{};
  ASSERT_EQ(dbListItemChildren(cat, 0, &top, childrenAll), stOk);
  ASSERT_EQ(top.count, 4u);
  for (uint64_t i = 0; i < top.count; ++i) tokens.push_back(tokenListAt(&top, i));
  memFreeDA(&top);
  uint32_t columns = 0;
  const columnDef* table = optColumnTable(&columns);
  size_t compared = 0;
  for (const Token& t : tokens)
    for (uint32_t c = 0; c < columns; ++c) {
      const uint16_t field = table[c].fieldId;
      if (!table[c].titleId || field == 555) continue;  // 555: the statistics with their timing
      if (field == 22 || field == 6223 || (field >= 6301 && field <= 6304)) continue;  // the engine's own
      SCOPED_TRACE(std::to_string(t.kind) + "/" + std::to_string(t.id3) + " field " + std::to_string(field));
      strBlock mine = tokenGetText(t, field, 0, -1), theirs = dbTokenText(t, field, 0, -1), up{};
      EXPECT_EQ(std::u16string(strView(mine)), std::u16string(strView(theirs)));
      ASSERT_EQ(dbUp().tokenText(&up, &t, field, 0, -1), stOk);
      EXPECT_EQ(std::u16string(strView(up)), std::u16string(strView(theirs)));
      for (strBlock* s : {&mine, &theirs, &up}) memFreeDA(s);
      ++compared;
    }
  EXPECT_GT(compared, 100u);
  // The contents: a catalog folder's, the catalog's top level, a folder item's.
  auto sameAs = [](const Token& t, DA expected) {
    DA mine = tokenChildren(t, 0);
    EXPECT_EQ(memCountDA(&mine), memCountDA(&expected));
    EXPECT_EQ(tokenListSameSet(&mine, &expected), 0);
    memFreeDA(&mine);
    memFreeDA(&expected);
  };
  DA l{};
  ASSERT_EQ(dbListFolderTokens(photos, &l, false), stOk);
  sameAs(tokenCatFolder(photos), l);
  l = DA{};
  ASSERT_EQ(dbListItemChildren(cat, 0, &l, childrenAll), stOk);
  sameAs(dbCatToken(cat), l);
  l = DA{};
  ASSERT_EQ(dbListItemChildren(cat, 0, &l, childrenFolders), stOk);
  ASSERT_EQ(l.count, 1u);
  const Token trip = tokenListAt(&l, 0);
  DA inside{};
  ASSERT_EQ(dbListItemChildren(cat, trip.id3, &inside, childrenAll), stOk);
  EXPECT_EQ(inside.count, 1u);
  sameAs(trip, inside);
  memFreeDA(&l);
  // The info tip of the catalog names it, and the statistics report asks
  // the same description.
  strBlock tip = tokenGetText(dbCatToken(cat), tokenFieldDescription);
  EXPECT_EQ(std::u16string(strView(tip)).rfind(u"Holiday\r\n", 0), 0u);
  strBlock registered = tokenTexts().description(&tokens[2]);
  EXPECT_EQ(std::u16string(strView(registered)), std::u16string(strView(tip)));
  memFreeDA(&tip);
  memFreeDA(&registered);
}

// JPEGs geotagged by exiftool and scanned through the scan thread: the
// positions read from the catalog equal exiftool's numbers.
TEST(ProgramStartScanned, GeotaggedPicturesKeepExiftoolsPositions) {
  const std::string jpeg = jpegOf("64x48");
  if (jpeg.empty() || !testenv::haveTool("exiftool")) GTEST_SKIP() << "ImageMagick or exiftool missing";
  struct tagged {
    const char* name;
    std::vector<std::string> tags;
  };
  const tagged files[] = {
      {"equator.jpg", {"-GPSLatitude=0", "-GPSLatitudeRef=N", "-GPSLongitude=10", "-GPSLongitudeRef=E"}},
      {"coast.jpg",
       {"-GPSLatitude=33.5", "-GPSLatitudeRef=S", "-GPSLongitude=70.25", "-GPSLongitudeRef=W", "-GPSAltitude=12.5",
        "-GPSAltitudeRef=1"}},
      {"tower.jpg",
       {"-GPSLatitude=48.858333", "-GPSLatitudeRef=N", "-GPSLongitude=2.294444", "-GPSLongitudeRef=E",
        "-GPSAltitude=35", "-GPSAltitudeRef=0"}},
  };
  const std::string dir = testenv::freshDir("geotagged");
  std::vector<std::pair<std::string, std::string>> contents;
  std::vector<std::vector<double>> expected;  // latitude, longitude, altitude by exiftool -n
  for (const tagged& f : files) {
    const std::string path = testenv::writeFile(dir + "/" + f.name, jpeg);
    std::vector<std::string> argv{"exiftool", "-q", "-overwrite_original"};
    argv.insert(argv.end(), f.tags.begin(), f.tags.end());
    argv.push_back(path);
    ASSERT_EQ(testenv::run(argv), 0) << f.name;
    std::string out;
    ASSERT_EQ(testenv::run({"exiftool", "-n", "-s3", "-GPSLatitude", "-GPSLongitude", "-GPSAltitude",
                            "-GPSAltitudeRef", path},
                           &out),
              0);
    std::vector<double> v;
    for (size_t at = 0; at < out.size();) {
      const size_t end = out.find('\n', at);
      v.push_back(std::atof(out.substr(at, end - at).c_str()));
      at = end == std::string::npos ? out.size() : end + 1;
    }
    while (v.size() < 4) v.push_back(0);
    if (v[3] == 1) v[2] = -v[2];
    expected.push_back(v);
    contents.emplace_back(f.name, testenv::readFile(path));
  }
  scannedCatalogs lib;
  programRegister(programKind::orvisto);
  struct released {
    ~released() { fnkOptionsRelease(); }
  } options;
  const uint32_t cat = lib.scan("Trip", lib.folder(0, "Geo"),
                                {{contents[0].first, contents[0].second},
                                 {contents[1].first, contents[1].second},
                                 {contents[2].first, contents[2].second}});
  ASSERT_NE(cat, 0u);
  DA top{};
  ASSERT_EQ(dbListItemChildren(cat, 0, &top, childrenAll), stOk);
  ASSERT_EQ(top.count, 3u);
  for (uint64_t i = 0; i < top.count; ++i) {
    const Token t = tokenListAt(&top, i);
    const std::string name = dbTestUtf8(dbTokenText(t, 1, 0, -1));
    size_t k = 0;
    while (k < 3 && name != files[k].name) ++k;
    ASSERT_LT(k, 3u) << name;
    SCOPED_TRACE(name);
    EXPECT_TRUE(gpsTokenHasPosition(t));
    geoPosition p{};
    ASSERT_EQ(gpsGetItemPosition(t, &p), stOk);
    EXPECT_NEAR(p.latitude, expected[k][0], 1e-4);
    EXPECT_NEAR(p.longitude, expected[k][1], 1e-4);
    EXPECT_NEAR(p.altitude, expected[k][2], 1e-2);
  }
  memFreeDA(&top);
}

}  // namespace

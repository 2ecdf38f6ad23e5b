#include "catalogmedia/gpsKmz.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "catalogmedia/itemPositions.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "dbCatalogs.h"
#include "golden.h"
#include "logCapture.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "readers/image/iptcReader.h"
#include "readers/image/gpsEarth.h"
#include "catalogmedia/imageDbHooks.h"
#include "system/uiServices.h"
#include "testEnv.h"

namespace {

// ImageMagick by Debian's own names first: a "convert" early on PATH need not
// be ImageMagick.
std::string magick(const std::string& tool) {
  return testenv::haveTool(tool + "-im6.q16") ? tool + "-im6.q16" : tool;
}

// Pictures of the edge asked for, made once per edge by ImageMagick; the
// file or preview they stand for is recorded.
std::map<uint16_t, std::string> g_jpegs;
// Holds one line per picture request in call order, so a test can check both the source chosen
// (file or preview) and the edge asked for.
std::vector<std::string> g_pictureCalls;
// While true, jpegOf answers null for every edge, which the export sees as a picture that could
// not be made.
bool g_noPictures = false;

// Returns a malloc copy because the export frees the bytes it gets; handing out the cached
// string's own storage would free memory the map still owns. Null stands for failure, and *length
// is then left unset.
uint8_t* jpegOf(uint16_t edge, uint64_t* length) {
  if (g_noPictures) return nullptr;
  auto it = g_jpegs.find(edge);
  if (it == g_jpegs.end()) {
    const std::string path = testenv::freshDir("jpeg") + "/p.jpg";
    // The picture is made in the proportion 4:3, so the longer side equals the edge: 64 gives
    // 64x48 and 320 gives 320x240, the sizes the geometry checks expect.
    const std::string size = std::to_string(edge) + "x" + std::to_string(edge * 3 / 4);
    if (testenv::run({magick("convert"), "-size", size, "xc:steelblue", path}) != 0) return nullptr;
    it = g_jpegs.emplace(edge, testenv::readFile(path)).first;
  }
  auto* p = static_cast<uint8_t*>(std::malloc(it->second.size()));
  std::memcpy(p, it->second.data(), it->second.size());
  *length = it->second.size();
  return p;
}
uint8_t* fileJpeg(const strBlock& path, uint16_t edge, uint64_t* length) {
  g_pictureCalls.push_back("file " + strToFileName(path) + " " + std::to_string(edge));
  return jpegOf(edge, length);
}
uint8_t* previewJpeg(uint32_t, uint32_t item, uint16_t edge, uint64_t* length) {
  g_pictureCalls.push_back("preview " + std::to_string(item) + " " + std::to_string(edge));
  return jpegOf(edge, length);
}
// Item 1's file is on a mounted volume; the others only have their previews.
strBlock itemPath(const Token* t, bool) { return strFromView(t->id3 == 1 ? u"/media/card/DCIM/a.jpg" : u""); }

// Found item 1 of find 4 stands for item 2; found item 2 names a text file.
statusCode hitRef(uint32_t, uint32_t hit, Token* out) {
  // Hits 2 and 3 of the test stand for no item. They differ in the name that hitColumn gives them,
  // which decides how the export treats them.
  if (hit != 1) return stNotFound;
  *out = Token{tokenKindItem, 0, 0, 2, 0};
  // The catalog is taken as the one added last, so a test using found items must create its
  // catalog just before the export and add no other.
  out->id2 = dbLastCatalogId();
  return stOk;
}
strBlock hitColumn(const Token* t, uint16_t field, uint32_t, int32_t) {
  // Field 5 is the one column answered, with the hit's file name; other columns come back empty.
  if (field != 5) return strBlock{};
  return strFromView(t->id3 == 2 ? u"notes.txt" : u"b.JPG");
}

// The count from which the window reports a cancel; -1 means it never does. It is atomic because
// progressCount may run on the worker thread while the test thread owns the value.
std::atomic<int> g_cancelAfter{-1};
std::vector<std::string> g_progress;
int32_t progressCount(uint32_t window, uint64_t n) {
  g_progress.push_back("count " + std::to_string(window) + " " + std::to_string(n));
  // The limit is inclusive: with 3, counts 0 to 2 go on and 3 cancels; with 0 the very first
  // report cancels. The sign is tested first because -1 cast to unsigned would be a huge limit.
  return g_cancelAfter >= 0 && n >= uint64_t(g_cancelAfter) ? stCancelled : 0;
}
std::vector<std::thread::id> g_workerThreads;
// Runs the worker on a thread of its own but joins it before returning. The test can therefore
// read the recorded globals without a lock and find the archive finished when gpsKmzExport
// returns.
statusCode runWithProgress(uiProgressWorker worker, void* arg, uint32_t title, uint32_t label, uint32_t countLabel) {
  g_progress.push_back("run " + std::to_string(title) + " " + std::to_string(label) + " " + std::to_string(countLabel));
  std::thread t([&] {
    g_workerThreads.push_back(std::this_thread::get_id());
    // Window id 7 is what the worker must pass back, seen later as "end 7".
    worker(7, arg);
  });
  t.join();
  return stOk;
}
void progressEnd(uint32_t window) { g_progress.push_back("end " + std::to_string(window)); }
std::vector<std::string> g_opened;
statusCode recordOpen(const strBlock& path) {
  g_opened.push_back(strToFileName(path));
  return stOk;
}

class Kmz : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testenv::haveTool(magick("convert")) || !testenv::haveTool("unzip")) GTEST_SKIP() << "needs ImageMagick and unzip";
    imageInstallDbHooks();
    g_pictureCalls.clear();
    g_progress.clear();
    g_opened.clear();
    g_workerThreads.clear();
    g_cancelAfter = -1;
    g_noPictures = false;
    gpsKmzPictures p{fileJpeg, previewJpeg};
    setGpsKmzPictures(&p);
    dbDriveHooks d{};
    d.itemPath = itemPath;
    dbSetDriveHooks(&d);
    dbFindHooks f{};
    f.hitRef = hitRef;
    f.columnValue = hitColumn;
    dbSetFindHooks(&f);
    uiServices u{};
    u.progressCount = progressCount;
    u.runWithProgress = runWithProgress;
    u.progressEnd = progressEnd;
    setUiServices(&u);
    gpsEarthHooks e{recordOpen};
    setGpsEarthHooks(&e);
    // The starting options: photo edge 320, metadata on, time off. Tests that need others
    // overwrite them before exporting.
    optSetInt(prfExportKmzThumbSize, 320);
    optSetBool(prfExportKmzMetadata, 1);
    optSetBool(prfExportKmzTime, 0);
    dir_ = testenv::freshDir("kmz");
  }
  void TearDown() override {
    setGpsKmzPictures(nullptr);
    dbSetDriveHooks(nullptr);
    dbSetFindHooks(nullptr);
    dbSetImageReaderHooks(nullptr);
    dbSetMediaReaderHooks(nullptr);
    setUiServices(nullptr);
    setGpsEarthHooks(nullptr);
  }

  // One line of a test catalog. A position on the equator or the zero meridian still counts, since
  // one nonzero coordinate is enough: {10, 0} is placed, {0, 0} is not.
  struct picture {
    std::string name;
    double lon, lat;  // both 0: no position
    uint32_t created = 0;
    std::string caption = {};
    std::string comment = {};
  };
  // The catalog of the pictures, items 1, 2, ...; their tokens.
  std::vector<Token> catalog(const std::vector<picture>& pictures) {
    cat_ = dbTestAdd(dbTestHeader());
    std::vector<itemInfo> items;
    for (size_t i = 0; i < pictures.size(); ++i) {
      itemInfo it{};
      it.itemId = uint32_t(i + 1);
      it.created = pictures[i].created;
      // The flag and the stored comment further down depend on the same test and must stay
      // together, so that the item record agrees with its data.
      if (!pictures[i].comment.empty()) it.flags |= itemFlagComment;
      items.push_back(it);
    }
    dbTestLoadItems(cat_, {});
    CatHeader* h = dbGetCatPtr(cat_);
    for (const itemInfo& it : items) memAppendDA(&h->itemTable, &it);
    // The items were appended straight to the table, which does not touch the header's own count,
    // so it is set by hand.
    h->itemCount = items.size();
    std::vector<Token> tokens;
    for (size_t i = 0; i < pictures.size(); ++i) {
      const uint32_t id = uint32_t(i + 1);
      const picture& p = pictures[i];
      memAFDae(&h->itemData, id, 1, uint32_t(p.name.size()), p.name.data());
      if (!p.comment.empty()) memAFDae(&h->itemData, id, 2, uint32_t(p.comment.size()), p.comment.data());
      iptcStrings s{};
      s.texts[iptcCaption] = strFromUtf8(p.caption);
      // The city is present just for pictures with a caption; its accented letter also takes
      // non-ASCII text through the export.
      s.texts[iptcCity] = strFromUtf8(p.caption.empty() ? "" : "Valparaíso");
      DA rec = iptcBuildRecord(&s);
      if (rec.data) memAFDae(&h->itemData, id, ieIptc, uint32_t(rec.count), rec.data);
      memFreeDA(&rec);
      iptcFreeParsed(&s);
      tokens.push_back(Token{tokenKindItem, 0, cat_, id, 0});
      if (p.lon != 0 || p.lat != 0) {
        geoPosition g{};
        g.longitude = p.lon;
        g.latitude = p.lat;
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function that returns tokens.
        EXPECT_EQ(gpsSetItemPosition(tokens.back(), g), stOk);
      }
    }
    return tokens;
  }
  // The caller frees the array. One spare element keeps the capacity above zero for an empty
  // vector.
  static DA list(const std::vector<Token>& tokens) {
    DA d{};
    memInitDA(&d, sizeof(Token), tokens.size() + 1, false);
    for (const Token& t : tokens) memAppendDA(&d, &t);
    return d;
  }
  // Exports a copy of the tokens, since gpsKmzWrite may sort its list in place; the test's own
  // vector keeps its order. The list and path are freed here after the call.
  statusCode write(const std::vector<Token>& tokens, const std::string& path, uint32_t window = 0) {
    DA d = list(tokens);
    strBlock p = strFromFileName(path);
    statusCode st = gpsKmzWrite(&d, p, window);
    memFreeDA(&p);
    memFreeDA(&d);
    return st;
  }
  static std::string unzipped(const std::string& kmz, const std::string& entry) {
    std::string out;
    testenv::run({"unzip", "-p", kmz, entry}, &out);
    return out;
  }
  static std::string geometry(const std::string& kmz, const std::string& entry) {
    const std::string file = testenv::freshDir("pic") + "/x.jpg";
    testenv::writeFile(file, unzipped(kmz, entry));
    std::string out;
    testenv::run({magick("identify"), "-format", "%wx%h", file}, &out);
    return out;
  }
  // Lists whatever is in the folder, so a temporary archive left beside the target shows up as an
  // extra name.
  static std::vector<std::string> leftovers(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
  }
  dbTestStorage storage_;
  uint32_t cat_ = 0;
  std::string dir_;
};

TEST_F(Kmz, EntriesInTheirOrderWithGapsAndPicturesAtTheirEdges) {
  auto tokens = catalog({{"a.jpg", 2.2945, 48.8584}, {"b.jpg", 0, 0}, {"c.jpg", -70.25, -33.5}});
  tokens.push_back(Token{tokenKindAlbum, 1, 1, tokenNoId, 0});  // neither item nor found item
  const std::string kmz = dir_ + "/Trip.kmz";
  ASSERT_EQ(write(tokens, kmz), stOk);
  // The second picture has no position, so number 1 is missing: entries are named by place in the
  // token list (0 and 2), not by a running count. The album token at place 3 adds nothing.
  EXPECT_EQ(testenv::zipEntries(kmz), (std::vector<std::string>{"thumbnails/", "images/", "thumbnails/0.jpg",
                                                                  "images/0.jpg", "thumbnails/2.jpg", "images/2.jpg",
                                                                  "Trip.kml"}));
  EXPECT_EQ(geometry(kmz, "thumbnails/0.jpg"), "64x48");
  EXPECT_EQ(geometry(kmz, "images/2.jpg"), "320x240");
  // The file of a reachable item, the stored preview of the others.
  EXPECT_EQ(g_pictureCalls, (std::vector<std::string>{"file /media/card/DCIM/a.jpg 64",
                                                       "file /media/card/DCIM/a.jpg 320", "preview 3 64",
                                                       "preview 3 320"}));
  EXPECT_EQ(leftovers(dir_), std::vector<std::string>{"Trip.kmz"});
}

TEST_F(Kmz, WithoutPhotoSizeTheImagesFolderStaysEmpty) {
  optSetInt(prfExportKmzThumbSize, 0);
  optSetBool(prfExportKmzMetadata, 0);
  auto tokens = catalog({{"a.jpg", 1, 1}});
  const std::string kmz = dir_ + "/x.kmz";
  ASSERT_EQ(write(tokens, kmz), stOk);
  EXPECT_EQ(testenv::zipEntries(kmz), (std::vector<std::string>{"thumbnails/", "images/", "thumbnails/0.jpg", "x.kml"}));
  const std::string kml = unzipped(kmz, "x.kml");
  EXPECT_EQ(kml.find("<img"), std::string::npos);
  // With no caption, photo or metadata the balloon is reduced to an empty table, compared here
  // character by character.
  EXPECT_NE(kml.find("<description><![CDATA[<table><tr><td></tr></table>]]></description>"), std::string::npos) << kml;
}

TEST_F(Kmz, TheKmlAsWrittenWithTheTimeSwitch) {
  optSetBool(prfExportKmzTime, 1);
  logCapture log(1);
  // Sorted by date: the undated picture first, then 2022-09-28 before
  // 2023; the name and the caption are text in the document and the balloon.
  auto tokens = catalog({{"Tom & Jerry's <Best>.jpg", 10, 0, 35000000, "]]><b>x</b>", "left & right"},
                         {"b.jpg", 0, 10, 33000000},
                         {"c.jpg", -70.25, -33.5, 0}});
  const std::string kmz = dir_ + "/Trip.kmz";
  ASSERT_EQ(write(tokens, kmz), stOk);
  const std::string kml = unzipped(kmz, "Trip.kml");
  const std::string path = dir_ + "/Trip.kml";
  testenv::writeFile(path, kml);
  // The parser ends with an error on malformed XML, so a raw "&" or "<" from the first picture's
  // name would fail here.
  EXPECT_EQ(testenv::run({"python3", "-c", "import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])", path}),
            0);
  testenv::expectGolden(kml, std::string(ORV_TEST_SOURCE_DIR) + "/gpsKmz_trip.golden");
  // Through an XML reader the balloon shows the caption as text.
  std::string balloon;
  // Index 2 is the first picture: its date 35000000 sorts after 0 and 33000000. The child nodes
  // are joined because a reader may deliver the description in several pieces.
  testenv::run({"python3", "-c",
                "import sys, xml.dom.minidom as m; d = m.parse(sys.argv[1]); "
                "print(d.getElementsByTagName('Placemark')[2].getElementsByTagName('description')[0]"
                ".firstChild.wholeText if False else ''.join(n.data for n in d.getElementsByTagName('Placemark')[2]"
                ".getElementsByTagName('description')[0].childNodes))",
                path},
               &balloon);
  // Position 0 means the caption opens the balloon. Its "]]>" arrives as "]]&gt;", which cannot
  // end the CDATA section early.
  EXPECT_EQ(balloon.find("]]&gt;&lt;b&gt;x&lt;/b&gt;<table>"), 0u) << balloon;
  EXPECT_EQ(log.count("exporting items to KMZ..."), 1u);
  EXPECT_EQ(log.count("kmz export completed successfully. (3;3/0/0)"), 1u);
}

TEST_F(Kmz, NothingExportedLeavesTheTargetAsItWas) {
  auto tokens = catalog({{"a.jpg", 0, 0}, {"notes.txt", 1, 1}});
  const std::string kmz = testenv::writeFile(dir_ + "/mine.kmz", "the user's own bytes");
  logCapture log(1);
  EXPECT_EQ(write(tokens, kmz), stFail);
  EXPECT_EQ(testenv::readFile(kmz), "the user's own bytes");
  EXPECT_EQ(leftovers(dir_), std::vector<std::string>{"mine.kmz"});
  // 4294967295 is the status -1 printed as an unsigned 32-bit number. The counts read 2 tokens, 0
  // exported and 2 skipped: one without a position, one that is no picture despite having one.
  EXPECT_EQ(log.count("kmz export failed. no suitable item with coordinates included (4294967295). (2;0/0/2)"), 1u);
  // A path that cannot be written fails the same way.
  EXPECT_EQ(write(catalog({{"a.jpg", 1, 1}}), dir_ + "/no/such/folder/x.kmz"), stFail);
}

TEST_F(Kmz, FoundItemsStandForTheirItems) {
  auto tokens = catalog({{"a.jpg", 1, 1}, {"b.jpg", 2, 2}});
  // The third value is the find, the fourth the hit: hit 1 leads to item 2, hit 2 is named
  // notes.txt, and hit 3 is named b.JPG but leads to no item.
  const std::vector<Token> found = {Token{tokenKindFoundItem, tokenNoId, 4, 1, 0},
                                    Token{tokenKindFoundItem, tokenNoId, 4, 2, 0},
                                    Token{tokenKindFoundItem, tokenNoId, 4, 3, 0}};
  const std::string kmz = dir_ + "/f.kmz";
  logCapture log(1);
  ASSERT_EQ(write(found, kmz), stOk);
  EXPECT_EQ(testenv::zipEntries(kmz),
            (std::vector<std::string>{"thumbnails/", "images/", "thumbnails/0.jpg", "images/0.jpg", "f.kml"}));
  // The lower-case name proves that the placemark was built from catalog item 2, as the find's
  // column would have given "b.JPG".
  EXPECT_NE(unzipped(kmz, "f.kml").find("<name>b.jpg</name>"), std::string::npos);
  // The text file is skipped; the picture hit that stands for nothing is not
  // counted.
  EXPECT_EQ(log.count("(3;1/0/1)"), 1u);
}

TEST_F(Kmz, ACancelKeepsWhatWasExported) {
  auto tokens = catalog({{"a.jpg", 1, 1}, {"b.jpg", 2, 2}, {"c.jpg", 3, 3}, {"d.jpg", 4, 4}, {"e.jpg", 5, 5}});
  g_cancelAfter = 3;
  const std::string kmz = dir_ + "/c.kmz";
  EXPECT_EQ(write(tokens, kmz, 7), stCancelled);
  // Two folders, a thumbnail and an image for each of the three items done, and the KML: 9
  // entries. The archive is completed in spite of the cancel.
  EXPECT_EQ(testenv::zipEntries(kmz).size(), 2u + 3 * 2 + 1);
  // Cancelled before anything: no file.
  g_cancelAfter = 0;
  EXPECT_EQ(write(tokens, dir_ + "/none.kmz", 7), stCancelled);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/none.kmz"));
}

TEST_F(Kmz, AFailedThumbnailIsCountedAndThePlacemarkStays) {
  g_noPictures = true;
  logCapture log(2);
  auto tokens = catalog({{"a.jpg", 1, 1}});
  const std::string kmz = dir_ + "/t.kmz";
  ASSERT_EQ(write(tokens, kmz), stOk);
  // Neither picture entry exists, as the request for the larger copy fails as well, yet the export
  // still succeeds.
  EXPECT_EQ(testenv::zipEntries(kmz), (std::vector<std::string>{"thumbnails/", "images/", "t.kml"}));
  EXPECT_NE(unzipped(kmz, "t.kml").find("<href>thumbnails/0.jpg</href>"), std::string::npos);
  EXPECT_EQ(log.count("kmz export: thumbnail generation failed:/media/card/DCIM/a.jpg"), 1u);
}

TEST_F(Kmz, SmallSelectionsRunInlineAndLargeOnesOnAWorker) {
  std::vector<picture> pictures;
  // Longitudes start at 1.0 so that every picture has a position. Eleven pictures are one more
  // than kmzInlineTokens, which lets the same catalog test both sides of the limit.
  for (int i = 0; i < 11; ++i) pictures.push_back({"p" + std::to_string(i) + ".jpg", 1.0 + i, 1});
  auto tokens = catalog(pictures);
  // Mode 1 with 10 tokens: the calling thread, a temp file opened afterwards.
  std::vector<Token> ten(tokens.begin(), tokens.begin() + 10);
  DA d = list(ten);
  EXPECT_EQ(gpsKmzExport(&d, kmzModeShow), stOk);
  memFreeDA(&d);
  EXPECT_TRUE(g_progress.empty());
  ASSERT_EQ(g_opened.size(), 1u);
  EXPECT_EQ(g_opened[0].substr(g_opened[0].size() - 4), ".kmz");
  EXPECT_EQ(testenv::zipEntries(g_opened[0]).size(), 2u + 10 * 2 + 1);
  // Mode 2 with 11 tokens: the chooser's path and options, then the worker.
  const std::string kmz = dir_ + "/Eleven.kmz";
  strBlock chosen = strFromFileName(kmz);
  // The values are the photo edge, the metadata switch and the time switch; each differs from what
  // SetUp stored, so the checks below prove that they were saved.
  uiScriptKmzChoice(chosen, uiKmzOptions{160, false, true});
  memFreeDA(&chosen);
  setUiServices(nullptr);  // the headless chooser answers the script
  uiServices u{};
  u.progressCount = progressCount;
  u.runWithProgress = runWithProgress;
  u.progressEnd = progressEnd;
  setUiServices(&u);
  d = list(tokens);
  EXPECT_EQ(gpsKmzExport(&d, kmzModeExport), stOk);
  memFreeDA(&d);
  ASSERT_EQ(g_workerThreads.size(), 1u);
  EXPECT_NE(g_workerThreads[0], std::this_thread::get_id());
  EXPECT_EQ(g_progress.front(), "run 8628 8641 8642");
  // The window's end comes after the last count, so nothing is reported to a window already
  // closed.
  EXPECT_EQ(g_progress.back(), "end 7");
  EXPECT_EQ(testenv::zipEntries(kmz).size(), 2u + 11 * 2 + 1);
  EXPECT_EQ(geometry(kmz, "images/0.jpg"), "160x120");
  EXPECT_EQ(optGetInt(prfExportKmzThumbSize), 160u);  // stored on confirm
  EXPECT_EQ(optGetBool(prfExportKmzMetadata), 0);
  EXPECT_EQ(optGetBool(prfExportKmzTime), 1);
  // A cancelled chooser writes and stores nothing.
  optSetInt(prfExportKmzThumbSize, 640);
  // The scripted choice was used up by the export before, so the chooser now answers as cancelled.
  // That still returns stOk, and 640 must survive.
  d = list(tokens);
  EXPECT_EQ(gpsKmzExport(&d, kmzModeExport), stOk);
  memFreeDA(&d);
  EXPECT_EQ(optGetInt(prfExportKmzThumbSize), 640u);
  // Still the one file of the first export: mode 2 does not open what it wrote.
  EXPECT_EQ(g_opened.size(), 1u);
}

TEST(KmzDate, DatesAsCalendarDays) {
  // Times are minutes from the start of 1960: 1439 is the last minute of the first day, 1440
  // begins the second. 527040 is 366 days of 1440 minutes, so it checks that 1960 is a leap year.
  // 2147483648 has the top bit set and would turn negative if handled as a signed 32-bit value.
  const std::pair<rwTime, const char*> rows[] = {
      {33000000, "2022-09-28"}, {0, "1960-01-01"},          {1439, "1960-01-01"},          {1440, "1960-01-02"},
      {527040, "1961-01-01"},   {4248000, "1968-01-29"},    {2147483648u, "6043-01-23"},
  };
  for (auto [t, text] : rows) {
    strBlock s = gpsKmzDate(t);
    EXPECT_EQ(strViewToUtf8(strView(s)), text) << t;
    memFreeDA(&s);
  }
}

}  // namespace

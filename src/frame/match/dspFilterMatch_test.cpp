// The display filter's matching over a catalog that the real scan made from
// files made by ImageMagick, exiftool and ffmpeg, with a few records the test
// writes itself (a panorama's size, short EXIF and IPTC entries, a rating and
// a label), a second catalog whose volume a fake drive answer reports offline,
// and the catalog folders.
#include "frame/match/dspFilterMatch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/stringEngine.h"
#include "database/database.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItemTree.h"
#include "database/tokenEngine.h"
#include "generator/fnkOptions.h"
#include "localeGuard.h"
#include "platform/zipWriter.h"
#include "prefs/options.h"
#include "prefs/optionsRegistry.h"
#include "prefs/prefsHooks.h"
#include "readers/image/exifReader.h"
#include "readers/image/iptcReader.h"
#include "readers/image/mediaInfo.h"
#include "scannedCatalogs.h"
#include "startup/programStart.h"
#include "testEnv.h"

namespace {

std::string convertTool() { return testenv::haveTool("convert-im6.q16") ? "convert-im6.q16" : "convert"; }

// A file made by a tool in the scratch folder: its bytes, empty when the tool failed.
std::string made(const std::string& name, std::vector<std::string> argv) {
  const std::string file = testenv::freshDir("made") + "/" + name;
  argv.push_back(file);
  if (testenv::run(argv) != 0) return {};
  return testenv::readFile(file);
}

std::string bytesOf(DA d) {
  std::string s(reinterpret_cast<const char*>(d.data), d.count);
  memFreeDA(&d);
  return s;
}

// Replaces (or adds) one entry of an item.
void putEntry(const Token& t, uint32_t type, const std::string& bytes) {
  FDA f{};
  memInitFDA(&f, 64, false);
  memChFDA(&f, t.id3, type, uint32_t(bytes.size()), bytes.data());
  ASSERT_EQ(dbReplaceItemData(t.id2, t.id3, &f), stOk);
  memFreeFDA(&f);
}

// The catalogs, made once for the suite.
struct library {
  std::unique_ptr<scannedCatalogs> lib;
  uint32_t folder = 0, online = 0, offline = 0;
  std::map<std::string, Token> items;  // by name, the catalogs' items
};
library* g_lib = nullptr;
std::string g_missing;

uint32_t g_onlineCat = 0;
int32_t fakeCatalogPath(uint32_t catId, strBlock*) { return catId == g_onlineCat ? 1 : 0; }

void collect(uint32_t cat, uint32_t parent, std::map<std::string, Token>* out) {
  DA kids{};
  if (dbListItemChildren(cat, parent, &kids, childrenAll) != stOk) return;
  for (uint64_t i = 0; i < kids.count; ++i) {
    const Token t = tokenListAt(&kids, i);
    strBlock name = tokenGetText(t, 1);
    (*out)[strViewToUtf8(strView(name))] = t;
    memFreeDA(&name);
    collect(cat, t.id3, out);
  }
  memFreeDA(&kids);
}

class FilterMatch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string convert = convertTool();
    if (!testenv::haveTool(convert) || !testenv::haveTool("exiftool") || !testenv::haveTool("ffmpeg")) {
      g_missing = "ImageMagick, exiftool or ffmpeg missing";
      return;
    }
    const std::string small = made("small.jpg", {convert, "-size", "64x48", "gradient:red-blue", "-quality", "80"});
    const std::string big = made("big.jpg", {convert, "-size", "6000x4000", "xc:gray", "-quality", "30"});
    const std::string clip = made("clip.mp4", {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                               "testsrc=size=1920x1080:rate=5:duration=0.4", "-pix_fmt", "yuv420p"});
    const std::string towerFile = testenv::freshDir("tower") + "/tower.jpg";
    testenv::writeFile(towerFile, small);
    const int tagged = testenv::run({"exiftool", "-q", "-overwrite_original", "-GPSLatitude=48.858222",
                                     "-GPSLatitudeRef=N", "-GPSLongitude=2.2945", "-GPSLongitudeRef=E", towerFile});
    const std::string tower = tagged == 0 ? testenv::readFile(towerFile) : std::string();
    if (small.empty() || big.empty() || clip.empty() || tower.empty()) {
      g_missing = "a tool could not make its file";
      return;
    }
    const std::string zipFile = testenv::freshDir("zip") + "/pack.zip";
    pf::zipArchive* z = nullptr;
    ASSERT_EQ(pf::zipCreate(zipFile.c_str(), 0644, &z), 0u);
    pf::zipAddMemory(z, "inside", 6, "inside.txt");
    ASSERT_EQ(pf::zipClose(z), 0u);

    g_lib = new library;
    g_lib->lib = std::make_unique<scannedCatalogs>();
    programRegister(programKind::orvisto);
    g_lib->folder = g_lib->lib->folder(0, "Media");
    g_lib->online = g_lib->lib->scan("Holiday", g_lib->folder,
                                     {{"tower.jpg", tower},
                                      {"plain.jpg", small},
                                      {"big.jpg", big},
                                      {"clip.mp4", clip},
                                      {"pano.jpg", small},
                                      {"README", "no extension here\n"},
                                      {"xABCy.jpg", small},
                                      {"gps.jpg", small},
                                      {"pack.zip", testenv::readFile(zipFile)},
                                      {"sub/inner.txt", "inner\n"}});
    g_lib->offline = g_lib->lib->scan("Archive", g_lib->folder, {{"old.txt", "old\n"}});
    ASSERT_NE(g_lib->online, 0u);
    ASSERT_NE(g_lib->offline, 0u);
    collect(g_lib->online, 0, &g_lib->items);

    // The panorama's size, and EXIF with a GPS flag whose latitude degrees
    // have no denominator; IPTC with keywords and persons, rating 4.
    const Token pano = g_lib->items.at("pano.jpg");
    mediaInfoRecord m = miNewRecord(mtJPEG);
    m.setSize(40000, 10000);
    putEntry(pano, ieMediaInfo, std::string(reinterpret_cast<const char*>(m.bytes), miRecordSize));
    exifInfoRecord e{};
    e.version = 0x30323330;
    e.gpsVersion = 1;
    e.latitude = {{48, 0, 51, 1, 29, 1}, 'N'};
    e.longitude = {{2, 1, 17, 1, 40, 1}, 'E'};
    putEntry(pano, ieExif, bytesOf(exifPackRecord(e)));
    iptcStrings s{};
    s.rating = 4;
    s.texts[iptcKeywords] = strFromView(u"sea");
    s.texts[iptcPersons] = strFromView(u"Ann");
    putEntry(pano, ieIptc, bytesOf(iptcBuildRecord(&s)));
    for (strBlock& t : s.texts) memFreeDA(&t);
    // Short entries, as a catalog made elsewhere may hold them.
    const Token readme = g_lib->items.at("README");
    putEntry(readme, ieExif, std::string("exi1\0\0\0\0\0\x10", 10));
    putEntry(readme, ieIptc, std::string("ipt1\0\0\0\0\0\0\0\x44", 12));
    // Rating 0 on the plain picture; a label on the big one; tags and content.
    iptcStrings r{};
    r.texts[iptcHierarchicalKeywords] = strFromView(u"Places|Paris");
    DA rec = iptcBuildRecord(&r);
    iptcSetRating(rec.data, uint32_t(rec.count), 0);
    putEntry(g_lib->items.at("plain.jpg"), ieIptc, bytesOf(rec));
    for (strBlock& t : r.texts) memFreeDA(&t);
    ASSERT_EQ(tokenSetLabel(g_lib->items.at("big.jpg"), 3), stOk);
    ASSERT_EQ(dbSetItemText(g_lib->online, g_lib->items.at("clip.mp4").id3, ieTags, strFromView(u"demo", true)),
              stOk);
    ASSERT_EQ(dbSetItemText(g_lib->online, g_lib->items.at("README").id3, ieDocText, strFromView(u"text", true)),
              stOk);
  }
  static void TearDownTestSuite() {
    delete g_lib;
    g_lib = nullptr;
    fnkOptionsRelease();
  }
  void SetUp() override {
    if (!g_missing.empty()) GTEST_SKIP() << g_missing;
    ASSERT_NE(g_lib, nullptr);
    g_onlineCat = g_lib->online;
    dbDriveHooks d{};
    d.catalogPath = fakeCatalogPath;
    dbSetDriveHooks(&d);
    for (uint32_t cat : {g_lib->online, g_lib->offline}) dbGetCatPtr(cat)->onlineState = -1;
  }
  void TearDown() override { dbSetDriveHooks(nullptr); }

  static Token item(const char* name) { return g_lib->items.at(name); }
};

// The tokens of the table's columns, in order.
std::vector<Token> columns() {
  return {tokenCatFolder(g_lib->folder), dbCatToken(g_lib->online), dbCatToken(g_lib->offline),
          g_lib->items.at("tower.jpg"),  g_lib->items.at("plain.jpg"), g_lib->items.at("big.jpg"),
          g_lib->items.at("clip.mp4"),   g_lib->items.at("pano.jpg"),  g_lib->items.at("README"),
          g_lib->items.at("pack.zip"),   g_lib->items.at("sub"),       g_lib->items.at("inner.txt"),
          g_lib->items.at("xABCy.jpg")};
}

TEST_F(FilterMatch, EveryCodeOverTheCatalogsItems) {
  // Columns: catalog folder, online catalog, offline catalog, tower.jpg (GPS),
  // plain.jpg, big.jpg (6,000 x 4,000), clip.mp4 (1,920 x 1,080), pano.jpg
  // (40,000 x 10,000), README, pack.zip, the folder sub, inner.txt, xABCy.jpg.
  struct row {
    int32_t code;
    const char* expected;
  };
  const row table[] = {
      {dspFltImages, "1111110100001"},
      {dspFltRaw, "1110000000000"},
      {dspFltVideos, "1110001000000"},
      {dspFltAudios, "1110000000000"},
      {dspFltDocuments, "1110000000010"},
      {dspFltBooks, "1110000000000"},
      {dspFltComics, "1110000000000"},
      {dspFltMedia, "1111111100001"},
      {dspFltArchives, "1110000001000"},
      {dspFltFolders, "1110000001100"},
      {dspFltArchivesAndFolders, "1110000001100"},
      {dspFltOthers, "1110000010000"},
      {dspFltHasExif, "1111000110000"},
      {dspFltNoExif, "1110111001111"},
      {dspFltHasXmp, "1110100110000"},
      {dspFltNoXmp, "1111011001111"},
      {dspFltHasTags, "1110001000000"},
      {dspFltNoTags, "1111110111111"},
      {dspFltHasContent, "1110000010010"},
      {dspFltHasGps, "1111000000000"},
      {dspFltNoGps, "1110111111111"},
      {dspFltHasKeywords, "1110100100000"},
      {dspFltHasHierarchicalKeywords, "1110100000000"},
      {dspFltNoKeywords, "1111011011111"},
      {dspFltHasPersons, "1110000100000"},
      {dspFltNoPersons, "1111111011111"},
      {dspFltHasAnnotations, "1110000000000"},
      {dspFltNoAnnotations, "1111111111111"},
      {dspFltLandscape, "1111111100001"},
      {dspFltPortrait, "1110000000000"},
      {dspFltSquare, "1110000000000"},
      {dspFltPanorama, "1110000100000"},
      {12500, "1110011100000"},  // 2 MP or more
      {12507, "1110010100000"},  // 20 MP
      {12508, "1110000100000"},  // 32 MP: only the panorama's 400
      {12510, "1110010100000"},  // small: the video lies outside its window
      {12513, "1110010100000"},
      {12514, "1110011100000"},  // full HD
      {12515, "1110010100000"},
      {12516, "1110000100000"},  // 8K: the panorama's 40,000 reaches it
      {dspFltOnline, "1101111111111"},
      {dspFltCustom, "1111111111111"},
      {dspFltSeparator, "1111111111111"},
      {4711, "1111111111111"},
  };
  const std::vector<Token> tokens = columns();
  for (const row& r : table) {
    std::string got;
    for (const Token& t : tokens) got += dspFilterMatchKind(t, r.code, nullptr) ? '1' : '0';
    EXPECT_EQ(got, r.expected) << "code " << r.code;
  }
  // The cache holds the name's type code once derived, and is used as given.
  uint32_t cache = 0;
  EXPECT_TRUE(dspFilterMatchKind(item("clip.mp4"), dspFltVideos, &cache));
  EXPECT_EQ(cache, ftCode(".MP4"));
  cache = ftCode(".MP3");
  EXPECT_TRUE(dspFilterMatchKind(item("clip.mp4"), dspFltAudios, &cache));
}

TEST_F(FilterMatch, GpsNeedsBothDenominatorsAndTheLongitudeReference) {
  // Without an EXIF record: no GPS data.
  EXPECT_FALSE(dspFilterMatchKind(item("big.jpg"), dspFltHasGps, nullptr));
  EXPECT_TRUE(dspFilterMatchKind(item("big.jpg"), dspFltNoGps, nullptr));
  struct row {
    uint32_t gps;
    uint16_t latDen, lonDen;
    uint8_t lonRef;
    bool has;
  };
  const row table[] = {
      {0, 1, 1, 'E', false}, {1, 1, 1, 'E', true},  {1, 1, 1, 0, false},
      {1, 0, 1, 'W', false}, {1, 1, 0, 'W', false}, {7, 3, 9, 'W', true},
  };
  const Token t = item("gps.jpg");
  for (const row& r : table) {
    exifInfoRecord e{};
    e.version = 0x30323330;
    e.gpsVersion = r.gps;
    e.latitude = {{10, r.latDen, 0, 1, 0, 1}, 'N'};
    e.longitude = {{20, r.lonDen, 0, 1, 0, 1}, r.lonRef};
    putEntry(t, ieExif, bytesOf(exifPackRecord(e)));
    SCOPED_TRACE(std::to_string(r.gps) + " " + std::to_string(r.latDen) + std::to_string(r.lonDen));
    EXPECT_EQ(dspFilterMatchKind(t, dspFltHasGps, nullptr), r.has);
    EXPECT_NE(dspFilterMatchKind(t, dspFltNoGps, nullptr), r.has);
    EXPECT_TRUE(dspFilterMatchKind(t, dspFltHasExif, nullptr));
  }
  // exiftool's position, as the scan stored it.
  EXPECT_TRUE(dspFilterMatchKind(item("tower.jpg"), dspFltHasGps, nullptr));
}

// A pass over the catalog's top level and its catalogs, criteria by criteria.
class FilterPass : public FilterMatch {
 protected:
  std::vector<std::string> pass(const dspFilterCriteria& c, const Token* location, bool* ran, uint32_t* total) {
    DA list{};
    memInitDA(&list, sizeof(Token), 16, false);
    for (const Token& t : columns()) memAppendDA(&list, &t);
    // A keyword: no name of its own here, and no label.
    const Token keyword{tokenKindKeyword, 0, 0, 5, 0};
    memAppendDA(&list, &keyword);
    const Token invalid{4711, 1, 2, 3, 4};
    memAppendDA(&list, &invalid);
    *ran = dspFilterRun(&list, location, c, total);
    std::vector<std::string> names;
    for (uint64_t i = 0; i < list.count; ++i) {
      const Token t = tokenListAt(&list, i);
      if (t.kind == 4711) {
        names.push_back("<invalid>");
        continue;
      }
      strBlock n = tokenGetText(t, 1);
      names.push_back(strViewToUtf8(strView(n)));
      memFreeDA(&n);
    }
    memFreeDA(&list);
    return names;
  }
  static dspFilterCriteria on() {
    dspFilterCriteria c;
    c.switchOn = true;
    c.custom = dspCstFilterDefault();
    return c;
  }
};

using names = std::vector<std::string>;
constexpr size_t kRows = 15;  // the 13 columns, a keyword and a token of no valid kind

TEST_F(FilterPass, TextKindRatingAndLabelsInTheirOrder) {
  bool ran = false;
  uint32_t total = 77;
  // Off: nothing happens even with a criterion.
  dspFilterCriteria c = on();
  c.switchOn = false;
  c.kind = dspFltVideos;
  EXPECT_EQ(pass(c, nullptr, &ran, &total).size(), kRows);
  EXPECT_FALSE(ran);
  EXPECT_EQ(total, 77u);
  // Nothing asked: no pass, the total untouched.
  EXPECT_EQ(pass(on(), nullptr, &ran, &total).size(), kRows);
  EXPECT_FALSE(ran);
  // Separators only: the pass counts and keeps every row.
  c = on();
  c.kind = c.labels = c.ratings = dspFltSeparator;
  EXPECT_EQ(pass(c, nullptr, &ran, &total).size(), kRows);
  EXPECT_TRUE(ran);
  EXPECT_EQ(total, uint32_t(kRows));
  // The text, ignoring case, anywhere in the name; an empty name holds
  // nothing; rows of invalid kinds stay.
  c = on();
  c.text = u"abc";
  total = 0;
  EXPECT_EQ(pass(c, nullptr, &ran, &total), (names{"xABCy.jpg", "<invalid>"}));
  EXPECT_EQ(total, uint32_t(kRows));
  c.text = u"o";
  EXPECT_EQ(pass(c, nullptr, &ran, &total), (names{"Holiday", "tower.jpg", "pano.jpg", "<invalid>"}));
  // A kind: catalog folders and catalogs pass.
  c = on();
  c.kind = dspFltVideos;
  EXPECT_EQ(pass(c, nullptr, &ran, &total), (names{"Media", "Holiday", "Archive", "clip.mp4", "<invalid>"}));
  // ... unless the location is a group of albums or smart folders.
  const Token group{tokenKindAlbumGroup, 1, tokenNoId, tokenNoId, 0};
  EXPECT_EQ(pass(c, &group, &ran, &total).size(), kRows);
  EXPECT_FALSE(ran);
  // Ratings: no record -1, plain.jpg 0, pano.jpg 4.
  struct ratingRow {
    int32_t R;
    names kept;
  };
  const names unrated = {"Media", "Holiday", "Archive", "tower.jpg", "big.jpg", "clip.mp4",
                         "README", "pack.zip", "sub", "inner.txt", "xABCy.jpg", "", "<invalid>"};
  const ratingRow ratings[] = {
      {dspFltNoRating, unrated},
      {dspFltRatingExactly0, {"plain.jpg", "<invalid>"}},
      {dspFltRatingExactly0 + 4, {"pano.jpg", "<invalid>"}},
      {dspFltAnyRating, {"plain.jpg", "pano.jpg", "<invalid>"}},
      {dspFltRatingAtLeast1, {"pano.jpg", "<invalid>"}},
      {dspFltRatingAtLeast1 + 3, {"pano.jpg", "<invalid>"}},
  };
  for (const ratingRow& r : ratings) {
    c = on();
    c.ratings = r.R;
    EXPECT_EQ(pass(c, nullptr, &ran, &total), r.kept) << r.R;
  }
  // In a catalog folder the rating is ignored.
  c = on();
  c.ratings = dspFltAnyRating;
  const Token folder = tokenCatFolder(g_lib->folder);
  EXPECT_EQ(pass(c, &folder, &ran, &total).size(), kRows);
  // Labels: big.jpg has label 3; keywords have no labels (-1).
  c = on();
  c.labels = dspFltNoLabel;
  EXPECT_EQ(pass(c, nullptr, &ran, &total).size(), kRows - 2);
  c.labels = dspFltAnyLabel;
  EXPECT_EQ(pass(c, nullptr, &ran, &total), (names{"big.jpg", "", "<invalid>"}));
  c.labels = dspFltNoLabel + 3;
  EXPECT_EQ(pass(c, nullptr, &ran, &total), (names{"big.jpg", "<invalid>"}));
  // All four: a row must pass each.
  c = on();
  c.text = u"G";
  c.kind = dspFltImages;
  c.labels = dspFltNoLabel;
  c.ratings = dspFltNoRating;
  EXPECT_EQ(pass(c, nullptr, &ran, &total), (names{"tower.jpg", "xABCy.jpg", "<invalid>"}));
}

TEST_F(FilterPass, CustomSelections) {
  bool ran = false;
  uint32_t total = 5;
  // The default selection counts as no criterion.
  dspFilterCriteria c = on();
  c.kind = dspFltCustom;
  EXPECT_EQ(pass(c, nullptr, &ran, &total).size(), kRows);
  EXPECT_FALSE(ran);
  EXPECT_EQ(total, 5u);
  // "only online items" alone: everything but catalogs goes; the offline one too.
  c.custom = dspCstFilterSet{};
  c.custom.kinds[0] = dspFltOnline;
  EXPECT_EQ(pass(c, nullptr, &ran, &total), (names{"Holiday", "<invalid>"}));
  // No kind codes at all: only catalogs stay.
  c.custom = dspCstFilterSet{};
  c.custom.attributes[0] = dspFltHasExif;
  EXPECT_EQ(pass(c, nullptr, &ran, &total), (names{"Holiday", "Archive", "<invalid>"}));
  // Pictures or videos, online, without GPS data, wider than high; a
  // catalog folder meets every code.
  c.custom = dspCstFilterSet{};
  c.custom.kinds[0] = dspFltImages;
  c.custom.kinds[1] = dspFltVideos;
  c.custom.kinds[2] = dspFltOnline;
  c.custom.attributes[0] = dspFltNoGps;
  c.custom.attributes[1] = dspFltLandscape;
  EXPECT_EQ(pass(c, nullptr, &ran, &total),
            (names{"Media", "Holiday", "plain.jpg", "big.jpg", "clip.mp4", "pano.jpg", "xABCy.jpg", "<invalid>"}));
  // Twelve kind codes: every row meets one ("others" the keyword).
  c.custom = dspCstFilterSet{};
  for (int i = 0; i < 12; ++i) c.custom.kinds[i] = int16_t(dspFltImages + i);
  EXPECT_EQ(pass(c, nullptr, &ran, &total).size(), kRows);
  EXPECT_TRUE(ran);
}

TEST(FilterLists, EmptyAndForeignLists) {
  dspFilterCriteria c;
  c.switchOn = true;
  c.kind = dspFltVideos;
  uint32_t total = 9;
  DA empty{};
  EXPECT_TRUE(dspFilterRun(&empty, nullptr, c, &total));
  EXPECT_EQ(total, 0u);
  total = 9;
  memInitDA(&empty, sizeof(Token), 4, false);
  EXPECT_TRUE(dspFilterRun(&empty, nullptr, c, &total));
  EXPECT_EQ(total, 0u);
  memFreeDA(&empty);
  // Another element size: counted, every row stays.
  DA words{};
  memInitDA(&words, 4, 4, false);
  const uint32_t w = 1;
  for (int i = 0; i < 3; ++i) memAppendDA(&words, &w);
  EXPECT_TRUE(dspFilterRun(&words, nullptr, c, &total));
  EXPECT_EQ(total, 3u);
  EXPECT_EQ(words.count, 3u);
  memFreeDA(&words);
}

// ---- the stored selection ----

TEST(FilterSet, TheDefaultsFiftyBytes) {
  uint8_t bytes[dspCstFilterSetSize];
  dspCstFilterToBytes(dspCstFilterDefault(), bytes);
  std::string hex;
  for (uint8_t b : bytes) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", b);
    hex += two;
  }
  EXPECT_EQ(hex,
            "0001"
            "5230"
            "5330"
            "5430"
            "5530"
            "5630"
            "5730"
            "5830"
            "5a30"
            "5b30"
            "5d30"
            "00000000"
            "000000000000000000000000000000000000000000000000");
  // Round trip of a set with negative and high codes.
  dspCstFilterSet s;
  s.alwaysUse = 1;
  s.kinds[11] = -2;
  s.attributes[0] = 12516;
  dspCstFilterToBytes(s, bytes);
  const dspCstFilterSet back = dspCstFilterFromBytes(bytes);
  EXPECT_EQ(back.alwaysUse, 1);
  EXPECT_EQ(back.refresh, 0);
  EXPECT_EQ(back.kinds[11], -2);
  EXPECT_EQ(back.attributes[0], 12516);
  // Only the codes are compared with the default.
  dspCstFilterSet d = dspCstFilterDefault();
  d.alwaysUse = 1;
  d.refresh = 0;
  EXPECT_TRUE(dspCstFilterIsDefault(d));
  d.attributes[0] = dspFltHasExif;
  EXPECT_FALSE(dspCstFilterIsDefault(d));
}

TEST(FilterSet, CheckKinds) {
  struct row {
    std::vector<int16_t> kinds, attributes;
    bool valid;
  };
  const row table[] = {
      {{12370}, {}, true},
      {{0, 0, 12381}, {}, true},
      {{12409}, {}, false},  // no kind code
      {{}, {12382}, false},
      {{12369, 12382}, {}, false},
      {{12370}, {12385}, true},
      {{12370}, {12385, 12391}, false},
      {{12370}, {12392, 12385}, false},
      {{12370}, {12385, 12394}, false},
      {{12370}, {12396, 12385}, false},
      {{12370}, {12385, 12398}, false},
      {{12370}, {12384, 12391}, true},
  };
  for (const row& r : table) {
    dspCstFilterSet s;
    for (size_t i = 0; i < r.kinds.size(); ++i) s.kinds[i] = r.kinds[i];
    for (size_t i = 0; i < r.attributes.size(); ++i) s.attributes[i] = r.attributes[i];
    uint8_t bytes[dspCstFilterSetSize];
    dspCstFilterToBytes(s, bytes);
    EXPECT_EQ(dspFilterCheckKinds(bytes), r.valid) << r.kinds.size() << "/" << r.attributes.size();
  }
  EXPECT_FALSE(dspFilterCheckKinds(nullptr));
}

// Stored selections through the options loader with the check registered:
// a contradiction, one without kind codes and one of 49 bytes all load as
// the default; a valid one loads as stored.
TEST(FilterSet, TheOptionsLoaderResetsWhatTheCheckRefuses) {
  ::setenv("XDG_CONFIG_HOME", testenv::freshDir("config").c_str(), 1);
  dspFilterInstallPrefsHooks();
  uint8_t defaults[dspCstFilterSetSize];
  optDefaultFilterSet(defaults);
  auto stored = [](std::vector<int16_t> kinds, std::vector<int16_t> attributes) {
    dspCstFilterSet s;
    s.alwaysUse = 1;
    for (size_t i = 0; i < kinds.size(); ++i) s.kinds[i] = kinds[i];
    for (size_t i = 0; i < attributes.size(); ++i) s.attributes[i] = attributes[i];
    std::string bytes(dspCstFilterSetSize, '\0');
    dspCstFilterToBytes(s, reinterpret_cast<uint8_t*>(bytes.data()));
    return bytes;
  };
  const std::string valid = stored({12372}, {12382});
  struct row {
    const char* what;
    std::string bytes;
    bool asStored;
  };
  const row table[] = {
      {"no XMP with XMP keywords", stored({12370}, {12385, 12391}), false},
      {"no kind codes", stored({}, {12382}), false},
      {"49 bytes", valid.substr(0, 49), false},
      {"valid", valid, true},
  };
  for (const row& r : table) {
    optReleaseRecord();
    const uint32_t version = 0x57070807;
    ASSERT_EQ(optRegWrite(spPrfVersion, &version, 4), 0);
    ASSERT_EQ(optRegWrite(prfDspCustomFilterSet, r.bytes.data(), uint32_t(r.bytes.size())), 0);
    const uint8_t* loaded = optRecord()->prfDspCustomFilterSet;
    const std::string got(reinterpret_cast<const char*>(loaded), dspCstFilterSetSize);
    EXPECT_EQ(got, r.asStored ? r.bytes : std::string(reinterpret_cast<char*>(defaults), dspCstFilterSetSize))
        << r.what;
  }
  optReleaseRecord();
  setPrefsFrameHooks(nullptr);
}

}  // namespace

/*
 * Tests the menu builder by turning its models into one-line shapes, and the address builder by
 * comparing whole addresses. For the menu tests one real EXIF record is made by external tools,
 * then loaded into item 1 of a new catalog before each test, while item 2 stays without a record.
 * The hooks answer from the global g, so a test changes the surroundings between two builds by
 * setting its fields. The address test needs neither catalog nor hooks, but it changes the process
 * locale and a stored setting.
 */
#include "frame/submenus/locationMenu.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "core/memoryEngine.h"
#include "database/dbItemData.h"
#include "dbCatalogs.h"
#include "frame/submenus/submenus.h"
#include "platform/files.h"
#include "readers/image/exifReader.h"
#include "system/rbReader.h"
#include "system/utilityRegistry.h"
#include "testEnv.h"
#include "frame/submenus/menuModelShape_test.h"

namespace {

// The text is copied into r before the block is freed, since the block is released by hand.
std::string utf8(std::u16string_view s) {
  strBlock b = strFromView(s);
  std::string r = strViewToUtf8(strView(b));
  memFreeDA(&b);
  return r;
}

// The EXIF record our reader makes of a JPEG that exiftool tagged with the
// position; empty without exiftool or ImageMagick.
std::string taggedJpegRecord(const std::string& latitude, const std::string& longitude) {
  // The name with the version suffix is tried first and plain convert is the fallback, and the
  // next line then checks whichever was chosen.
  const std::string convert = testenv::haveTool("convert-im6.q16") ? "convert-im6.q16" : "convert";
  if (!testenv::haveTool("exiftool") || !testenv::haveTool(convert)) return {};
  const std::string dir = testenv::freshDir("geotag"), jpeg = dir + "/eiffel.jpg", tiff = dir + "/eiffel.exif";
  if (testenv::run({convert, "-size", "16x16", "xc:gray", jpeg}) != 0) return {};
  // With -n exiftool takes the coordinates as plain numbers. EXIF keeps them unsigned, with the
  // hemisphere in separate reference tags, so N and E are written too and the helper suits only
  // northern and eastern positions.
  if (testenv::run({"exiftool", "-q", "-overwrite_original", "-n", "-GPSLatitude=" + latitude, "-GPSLatitudeRef=N",
                    "-GPSLongitude=" + longitude, "-GPSLongitudeRef=E", jpeg}) != 0)
    return {};
  std::string block;
  if (testenv::run({"exiftool", "-b", "-EXIF", jpeg}, &block) != 0 || block.empty()) return {};
  testenv::writeFile(tiff, block);
  pf::fileHandle fd = pf::noFile;
  if (pf::openFile(tiff.c_str(), pf::openRead, &fd) != 0) return {};
  rbReader r{};
  if (rbOpen(&r, fd, 65536) != stOk) {
    if (!r.handle) pf::closeFile(fd);
    return {};
  }
  exifInfoRecord info{};
  // The block exiftool extracted begins with the TIFF header, not with the JPEG, so parsing starts
  // at offset 0.
  exifParseTiff(&r, 0, &info);
  rbClose(&r);
  DA packed = exifPackRecord(info);
  exifFreeInfo(&info);
  // The record is binary, so its length is passed explicitly: a zero byte would otherwise end the
  // string early. The copy is made before the packed block is freed.
  std::string record(reinterpret_cast<const char*>(packed.data), memCountDA(&packed));
  memFreeDA(&packed);
  return record;
}

// The defaults are the plain case: exiftool is there, and no source holds a location. SetUp
// assigns a new state, so nothing set by one test reaches the next.
struct state {
  bool exiftool = true, rorOdoved = false, mapPane = false, clipboard = false;
};
state g;
// Hooks are plain function pointers and cannot capture a fixture. These functions read g when
// called, so a change to g counts for the next menu without installing the hooks again.
bool exiftool() { return g.exiftool; }
bool rorOdoved() { return g.rorOdoved; }
bool mapPane() { return g.mapPane; }
bool clipboard() { return g.clipboard; }

class locationMenu : public ::testing::Test {
 protected:
  // Made once for the suite because it starts several external processes.
  static void SetUpTestSuite() { record_ = new std::string(taggedJpegRecord("48.858222", "2.2945")); }
  static void TearDownTestSuite() { delete record_; }
  void SetUp() override {
    g = state{};
    // The two members left null, clipboardHasIptc and foundItemHasTag, keep their default answers.
    dspSubmenuHooks h{};
    h.exiftoolAvailable = exiftool;
    h.rorOdovedHasLocation = rorOdoved;
    h.mapPaneHasLocation = mapPane;
    h.clipboardHasGps = clipboard;
    setDspSubmenuHooks(&h);
    cat_ = dbTestAdd(dbTestHeader());
    itemInfo a{}, b{};
    a.itemId = 1;
    b.itemId = 2;
    // Without the tools both items are loaded bare. The tests on item 2 still work then, and the
    // one that needs the record skips itself.
    if (record_->empty())
      dbTestLoadItems(cat_, {a, b});
    else
      dbTestLoadItems(cat_, {a, b}, {{1, ieExif, *record_}});
  }
  void TearDown() override { setDspSubmenuHooks(nullptr); }
  Token item(uint32_t id) const { return Token{tokenKindItem, 0, cat_, id, 0}; }

  static std::string* record_;
  dbTestStorage storage_;
  uint32_t cat_ = 0;
};
std::string* locationMenu::record_ = nullptr;

// Uses item 2 throughout, which has no EXIF record, so no shape here ends in web map entries,
// whatever the position flag says.
TEST_F(locationMenu, EntriesConditionsAndGreying) {
  // Neither a position nor exiftool: no popup at all.
  g.exiftool = false;
  EXPECT_FALSE(dspLocationMenu(item(2), false, false, true).has_value());
  // A position without exiftool: showing and copying only.
  EXPECT_EQ(shape(*dspLocationMenu(item(2), false, true, true)), "40042 40034 40039 | 44000 44001- 44016-");
  g.exiftool = true;
  struct row {
    const char* what;
    bool multiple, position, writable, rorOdoved, mapPane, clipboard;
    const char* shape;
  };
  // The rows show which source enables which writer: rorOdoved 40052, mapPane 40090 and clipboard
  // 44001. In "no position" the map pane is off, so 40090 is greyed while the other two are not.
  // With writable false all three are greyed although their sources are there.
  const row rows[] = {
      // Two photos with positions: no RorOdoved map, no web maps, copy and remove greyed.
      {"two with positions", true, true, true, true, true, true,
       "40034 40039 | 40052 40090 40047- | 44000- 44001 44016-"},
      {"two, clipboard empty", true, true, true, false, false, false,
       "40034 40039 | 40052- 40090- 40047- | 44000- 44001- 44016-"},
      {"two, nothing writable", true, true, false, true, true, true,
       "40034 40039 | 40052- 40090- 40047- | 44000- 44001- 44016-"},
      // Without a position: the geotag writers and the clipboard entries.
      {"no position", false, false, true, true, false, true, "40052 40090- 40047- | 44000- 44001 44016-"},
      // A position flag but no position in the record: no web maps.
      {"no record", false, true, true, false, false, false,
       "40042 40034 40039 | 40052- 40090- 40047- | 44000 44001- 44016"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    g.rorOdoved = r.rorOdoved;
    g.mapPane = r.mapPane;
    g.clipboard = r.clipboard;
    const auto m = dspLocationMenu(item(2), r.multiple, r.position, r.writable);
    // An ASSERT, since the next line dereferences the optional.
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(shape(*m), r.shape);
  }
  const dspMenuModel m = *dspLocationMenu(item(2), false, true, true);
  EXPECT_EQ(m.find(40042)->bitmap, dspRorOdovedBitmap);
  EXPECT_EQ(m.find(44001)->bitmap, dspGeotagBitmap);
  EXPECT_EQ(m.find(40047)->text, u"GeoTag with current Google Earth location");
}

TEST_F(locationMenu, MapServicesOfAnExiftoolTaggedJpeg) {
  if (record_->empty()) GTEST_SKIP() << "no exiftool or ImageMagick";
  const dspMenuModel m = *dspLocationMenu(item(1), false, true, true);
  // Taking end() - 3 below is valid only with at least three entries, so a shorter menu must stop
  // the test here.
  ASSERT_GE(m.entries.size(), 3u);
  const std::vector<dspMenuEntry> web(m.entries.end() - 3, m.entries.end());
  EXPECT_EQ(web[0].command, 45704u);
  EXPECT_EQ(web[1].command, 45701u);
  EXPECT_EQ(web[2].command, 45703u);
  EXPECT_TRUE(web[0].separatorBefore);
  EXPECT_EQ(m.find(40047)->greyed, true);
  // The name, the position text in double quotes, nothing between.
  const std::string google = utf8(web[0].text);
  ASSERT_TRUE(google.starts_with("Show in Google Maps\"")) << google;
  EXPECT_TRUE(google.ends_with("\"")) << google;
  EXPECT_NE(google.find("48"), std::string::npos) << google;
  EXPECT_TRUE(utf8(web[1].text).starts_with("Show all Flickr pictures at \"")) << utf8(web[1].text);

  // The user's services replace the built-in ones completely.
  DA list{};
  memInitDA(&list, sizeof(gpsService), 2, false);
  gpsService s{strFromView(u"Own map"), strFromView(u"https://map.example/?%f,%f")};
  memAppendDA(&list, &s);
  // The list is read-only for callers: the test puts its own in place.
  const DA kept = optRecord()->mapServices;
  optRecord()->mapServices = list;
  const dspMenuModel own = *dspLocationMenu(item(1), false, true, true);
  EXPECT_EQ(own.entries.back().command, 45800u);
  EXPECT_EQ(own.entries.back().text, u"Own map");
  EXPECT_EQ(own.find(45704), nullptr);
  // Six places pad 2.2945 to 2.294500, while 48.858222 already has them.
  EXPECT_EQ(dspMapServiceAddress(45800, 48.858222, 2.2945), u"https://map.example/?48.858222,2.294500");
  // The list has one service, index 0, so 45801 (index 1) is past its end.
  EXPECT_EQ(dspMapServiceTemplate(45801), u"");
  DA none{};
  memInitDA(&none, sizeof(gpsService), 1, false);
  optRecord()->mapServices = none;
  EXPECT_NE(dspLocationMenu(item(1), false, true, true)->find(45704), nullptr) << "back when the list is empty";
  // The kept list goes back before the blocks are freed, so the options do not point at freed
  // memory.
  optRecord()->mapServices = kept;
  memFreeDA(&s.serviceName);
  memFreeDA(&s.serviceUrl);
  memFreeDA(&list);
  memFreeDA(&none);
}

TEST(mapServiceUrl, CoordinatesGoInAsTextOnly) {
  // Under a locale whose decimal mark is a comma the address keeps points.
  const char* before = std::setlocale(LC_NUMERIC, nullptr);
  // A later setlocale call may overwrite the returned string, so the name is copied first.
  const std::string kept = before ? before : "C";
  // Where this locale is not installed the call changes nothing, and the same checks run under the
  // current one.
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  const std::u16string google = dspMapServiceTemplate(45704);
  EXPECT_TRUE(google.starts_with(u"https://")) << utf8(google);
  const std::u16string url = dspMapServiceUrl(google, 48.858222, 2.2945);
  EXPECT_NE(url.find(u"ll=48.858222,2.294500"), std::u16string::npos) << utf8(url);
  EXPECT_EQ(dspMapServiceAddress(45704, 48.858222, 2.2945), url);
  // The locale belongs to the whole process, so it is put back for the tests that follow.
  std::setlocale(LC_NUMERIC, kept.c_str());

  struct row {
    const char16_t* pattern;
    const char16_t* address;  // empty: refused
  };
  // In the first row "%%" becomes "%" and does not count towards the two "%f". The scheme is
  // matched without regard to case but kept as written. "%.6f" is refused although printf would
  // take it, as is a lone "%" at the end.
  const row rows[] = {
      {u"https://m.example/?a=%f&b=%f&p=100%%", u"https://m.example/?a=-33.500000&b=151.250000&p=100%"},
      {u"HTTP://m.example/%f/%f", u"HTTP://m.example/-33.500000/151.250000"},
      {u"https://m.example/%s/%f/%f", u""},
      {u"https://m.example/%n%f%f", u""},
      {u"https://m.example/%f", u""},
      {u"https://m.example/%f/%f/%f", u""},
      {u"https://m.example/%.6f/%.6f", u""},
      {u"https://m.example/%f/%f%", u""},
      {u"file:///tmp/%f/%f", u""},
      {u"javascript:alert(%f,%f)", u""},
      {u"%f,%f", u""},
      {u"", u""},
  };
  for (const row& r : rows) EXPECT_EQ(dspMapServiceUrl(r.pattern, -33.5, 151.25), r.address) << utf8(r.pattern);
  // Zero divided by zero gives NaN, the coordinate that is not finite.
  EXPECT_EQ(dspMapServiceUrl(u"https://m.example/%f/%f", 0.0 / 0.0, 1), u"");
  // 45702 lies between the built-in commands but is not one of them.
  EXPECT_EQ(dspMapServiceTemplate(45702), u"");
  // The host of a built-in service is a setting.
  const std::u16string host = u"http://maps.example.org/";
  // The size is in bytes and includes the terminating zero: 24 characters plus one, times two, is
  // 50.
  ASSERT_EQ(uRegWrite(0, strFromView(dspSettingMapquestHost, true), regWide, host.c_str(),
                      uint32_t((host.size() + 1) * 2)),
            stOk);
  // The host was stored with a trailing slash, yet only one slash may stand before "maps".
  EXPECT_TRUE(dspMapServiceTemplate(45703).starts_with(u"http://maps.example.org/maps/map.adp?"));
}

}  // namespace

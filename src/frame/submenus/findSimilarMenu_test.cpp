#include "frame/submenus/findSimilarMenu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/byteOrder.h"
#include "core/conversion.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "dbCatalogs.h"
#include "itemRecords.h"
#include "frame/submenus/submenus.h"
#include "readers/image/exifReader.h"
#include "readers/image/iptcReader.h"
#include "frame/submenus/menuModelShape_test.h"

namespace {

std::string utf8(const std::u16string& s) { return strViewToUtf8(s); }

// An EXIF record with a position, an ISO value and an original date.
std::string exifRecord(rwTime taken) {
  exifInfoRecord i{};
  i.iso = 200;
  i.dateTimeOriginal = taken;
  i.gpsVersion = 0x02020000;
  exifDegreesToDms(48.125, &i.latitude);
  i.latitude.ref = 'N';
  exifDegreesToDms(11.5, &i.longitude);
  i.longitude.ref = 'E';
  return testExifRecord(i);
}

// An EXIF record cut short after its dates: too short for any text, while
// its original date still gives the capture date.
std::string shortExifRecord(rwTime original) {
  std::string r(32, '\0');
  for (int i = 0; i < 4; ++i) r[24 + i] = char(original >> (24 - 8 * i));
  return r;
}

class findSimilarMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    cat_ = dbTestAdd(dbTestHeader(), {{1, "Holidays"}});
    other_ = dbTestAdd(dbTestHeader(), {{1, "Work"}});
    const rwTime taken = cnvFields2RwTime(2024, 7, 14, 18, 30, 0);
    dbTestLoadItems(cat_, {item(1, itemFlagMetadata | itemFlagTagged), item(2, 0), item(3, itemFlagFolder),
                           item(4, 0), item(5, itemFlagFolder | itemFlagArchive), item(6, itemFlagMetadata | itemFlagTagged),
                           item(7, itemFlagMetadata | itemFlagTagged), item(8, itemFlagMetadata | itemFlagTagged)},
                    {{1, ieName, "beach.jpg"},
                     {6, ieName, "clip.mp4"},
                     {6, ieExif, exifRecord(taken)},
                     {6, ieTagged, testRecordingDate(2024, 7, 14, 18, 30)},
                     {7, ieName, "novel.epub"},
                     {7, ieMediaInfo, std::string(16, '\1')},
                     {7, ieExif, exifRecord(taken)},
                     {7, ieTagged, testRecordingDate(2021, 3, 9, 0, 0)},
                     {8, ieName, "scan.jpg"},
                     {8, ieExif, shortExifRecord(cnvFields2RwTime(1998, 5, 17, 9, 45, 0))},
                     {1, ieExif, exifRecord(taken)},
                     {1, ieIptc, testIptcWithCity(u"Paris")},
                     {1, ieTagged, testRecordingDate(2024, 7, 14, 18, 30)},
                     {2, ieName, "README"},
                     {3, ieName, "Photos"},
                     {4, ieName, "notes.txt"},
                     {5, ieName, "old.zip"}});
  }
  static itemInfo item(uint32_t id, uint32_t flags) {
    itemInfo r{};
    r.itemId = id;
    r.flags = flags;
    return r;
  }
  Token itemToken(uint32_t id) const { return Token{tokenKindItem, 0, cat_, id, 0}; }
  Token catalogToken(uint32_t id) const { return Token{tokenKindCatalog, 0, id, tokenNoId, 0}; }

  dbTestStorage storage_;
  uint32_t cat_ = 0, other_ = 0;
};

TEST_F(findSimilarMenu, GroupsFollowTheKindOfTheObject) {
  struct row {
    const char* what;
    Token token;
    bool inSelection, several;
    const char* starts;  // the shape's beginning
    const char* absent;  // commands that must not be there
  };
  const row rows[] = {
      // A name without a dot: only the whole name, no base name, no extension.
      {"no extension", itemToken(2), false, false, "45001", "45002 45003 45301"},
      {"text file", itemToken(4), false, false, "45001 45002 45003", "45301 45201"},
      // A folder offers find in selection and, after the name group, the folder searches.
      {"folder", itemToken(3), true, false, "45400 | 45001", ""},
      // Two catalogs: find in selection and the seven folder searches, nothing else.
      {"two catalogs", catalogToken(cat_), true, true, "45400 | 45301 45302 45303 45304 | 45305 45306 45307", ""},
      {"two files", itemToken(4), false, true, "", "45001"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::string s = shape(dspFindSimilarMenu(r.token, r.inSelection, r.several));
    EXPECT_EQ(s.rfind(r.starts, 0), 0u) << s;
    if (!*r.starts) {
      EXPECT_EQ(s, "");
    }
    for (const char* c = r.absent; *c;) {
      const std::string command(c, 5);
      EXPECT_EQ((" " + s + " ").find(" " + command + " "), std::string::npos) << command << " in " << s;
      c += *(c + 5) ? 6 : 5;
    }
  }
  // The folder searches of a folder come after its name group, with 45305 opening
  // its own little group; an archive shown as a folder greys the previews.
  const std::string folder = shape(dspFindSimilarMenu(itemToken(3), true, false));
  EXPECT_NE(folder.find("| 45301 45302 45303 45304 | 45305 45306 45307"), std::string::npos) << folder;
  const std::string archive = shape(dspFindSimilarMenu(itemToken(5), false, false));
  EXPECT_NE(archive.find("45305 45306- 45307"), std::string::npos) << archive;
}

TEST_F(findSimilarMenu, APhotoGetsItsMetadataGroupsAndTheExactTimeBeforeTakenOn) {
  const dspMenuModel m = dspFindSimilarMenu(itemToken(1), false, false);
  const std::string s = shape(m);
  // The city of the IPTC record, then the EXIF values with the position.
  EXPECT_NE(s.find("| 45251"), std::string::npos) << s;
  EXPECT_NE(s.find("| 45202"), std::string::npos) << s;
  EXPECT_NE(s.find("45169"), std::string::npos) << s;
  // The exact capture time stands right before "taken on" and takes its separator.
  EXPECT_NE(s.find("| 45173 45203 45204 45175 45176 45172"), std::string::npos) << s;
  // Texts: the phrase with "All", the value quoted, the kind word in place of "@@".
  EXPECT_EQ(utf8(m.find(45001)->text), "All items named \"beach.jpg\"");
  EXPECT_EQ(utf8(m.find(45002)->text), "All items named \"beach\"");
  EXPECT_EQ(utf8(m.find(45003)->text), "All items with extension \".jpg\"");
  EXPECT_EQ(utf8(m.find(45251)->text), "All photos taken in city \"Paris\"");
  EXPECT_EQ(m.find(45203)->text.find(u"All photos taken on \""), 0u);
  const std::string exact = utf8(m.find(45173)->text);
  EXPECT_EQ(exact.find("All photos taken on "), 0u) << exact;
  EXPECT_NE(exact.find(" at "), std::string::npos) << exact;
  EXPECT_NE(utf8(m.find(45172)->text).find("2024"), std::string::npos);
  EXPECT_EQ(m.find(45202)->bitmap, dspGeotagBitmap);
  // Without the metadata flag the popup ends after the name group.
  EXPECT_EQ(dspFindSimilarMenu(itemToken(4), false, false).find(45201), nullptr);
}

TEST_F(findSimilarMenu, ACatalogGetsItsOwnSearchesThenItsName) {
  const dspMenuModel m = dspFindSimilarMenu(catalogToken(cat_), false, false);
  const std::string s = shape(m);
  EXPECT_EQ(s.rfind("45501", 0), 0u) << s;
  // The catalog's name again as an item name, then the folder searches.
  EXPECT_NE(s.find("45001"), std::string::npos) << s;
  EXPECT_NE(s.find("| 45301"), std::string::npos) << s;
  EXPECT_EQ(utf8(m.find(45501)->text), "All catalogs named \"Holidays\"");
  EXPECT_EQ(utf8(m.find(45001)->text), "All items named \"Holidays\"");
  // The phrase helper: the verb form for the inspector.
  EXPECT_EQ(utf8(dspFindLabel(14025, true)), "Find all catalogs named ");
}

// A found item is read as the catalog item it stands for, so the kind words
// and the book steps follow the type of its name.
TEST_F(findSimilarMenu, AFoundItemGetsTheKindWordsOfItsOwnType) {
  static uint32_t catalog = 0;
  catalog = cat_;
  dbFindHooks f{};
  f.hitRef = [](uint32_t, uint32_t hit, Token* out) -> statusCode {
    *out = Token{tokenKindItem, 0, catalog, hit, 0};
    return stOk;
  };
  dbSetFindHooks(&f);
  const Token foundVideo{tokenKindFoundItem, 0, 9, 6, 0}, foundBook{tokenKindFoundItem, 0, 9, 7, 0};
  const dspMenuModel video = dspFindSimilarMenu(foundVideo, false, false);
  ASSERT_NE(video.find(45203), nullptr) << shape(video);
  EXPECT_EQ(video.find(45203)->text.find(u"All videos taken on \""), 0u) << utf8(video.find(45203)->text);
  EXPECT_EQ(utf8(video.find(45173)->text).find("All videos taken on "), 0u);
  // A book: its publication dates, and the popup ends before the EXIF steps.
  const dspMenuModel book = dspFindSimilarMenu(foundBook, false, false);
  ASSERT_NE(book.find(45171), nullptr) << shape(book);
  EXPECT_EQ(utf8(book.find(45171)->text).find("All books published on \""), 0u);
  EXPECT_NE(utf8(book.find(45172)->text).find("2021"), std::string::npos);
  EXPECT_EQ(book.find(45202), nullptr) << shape(book);
  EXPECT_EQ(book.find(45203), nullptr) << shape(book);
  dbSetFindHooks(nullptr);
}

// Without a "taken on" text to stand before, the exact date and time still
// comes, at the end of its group.
TEST_F(findSimilarMenu, TheExactTimeClosesItsGroupWithoutTakenOn) {
  const std::string s = shape(dspFindSimilarMenu(itemToken(8), false, false));
  EXPECT_EQ(s.find("45203"), std::string::npos) << s;
  EXPECT_NE(s.find("45176 45172 45173"), std::string::npos) << s;
  EXPECT_EQ(s.substr(s.size() - 5), "45173") << s;
}

}  // namespace

/*
 * Runs the WinCatalog importer end to end and checks what it leaves behind. Each test builds XML
 * text from tag and value pairs, writes it to a fixture file, passes its path to xmlImpWinCatalog
 * with window 0, and then reads the new catalogs back from the database. The importEnv made at the
 * start of a test reports the catalogs added and the messages shown, while the summary texts come
 * from a shared recorder. The three tests cover the folder tree with its sizes, the media and
 * comment data, and runs that import nothing.
 */
#include "exchange/importWinCatalog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/conversion.h"
#include "database/dbCatHeader.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "exchange/import_test.h"
#include "logCapture.h"
#include "readers/image/mediaInfo.h"
#include "readers/media/mp3tags.h"

namespace {

using imptest::entry;
using imptest::importEnv;
using imptest::itemName;
using imptest::itemsOf;
using imptest::text;

// The fixtures are written from the rows of the export's element table: one
// Item per row, its child elements as tag and text pairs.
using fields = std::vector<std::pair<std::string, std::string>>;

// Values go in unescaped, so a test can write entities, CDATA or control characters exactly as the
// importer is to meet them. A custom startTag must still open an Item, because the closing tag is
// fixed.
std::string item(const fields& f, const std::string& startTag = "<Item>") {
  std::string x = startTag;
  for (const auto& [tag, v] : f) x += "<" + tag + ">" + v + "</" + tag + ">";
  return x + "</Item>\n";
}

std::string exportOf(const std::string& items) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<WinCatalog>\n" + items + "</WinCatalog>\n";
}

// The path string is made here and so is freed here, which is why the status is held until after
// the free.
statusCode importFile(const std::string& xml, const char* name = "wc.xml") {
  strBlock p = strFromFileName(imptest::writeFixture(name, xml));
  const statusCode st = xmlImpWinCatalog(0, p, 0);
  memFreeDA(&p);
  return st;
}

// The items of a catalog by name.
std::map<std::string, itemInfo> byName(uint32_t catId) {
  // The name is the only key, so two items of the same name in different folders would leave just
  // the later one. The fixtures therefore use distinct names within a catalog.
  std::map<std::string, itemInfo> m;
  for (const itemInfo& i : itemsOf(catId)) m[itemName(catId, i.itemId)] = i;
  return m;
}

// Returns a copy taken under the recorder's lock, so the checks can run without holding it.
std::vector<std::string> postedTexts() {
  std::lock_guard g(imptest::rec().lock);
  return imptest::rec().texts;
}

// The expected value for an export date without a time: 2015-03-04 is stored as 12:00 on that day.
rwTime noon(const char* date) { return strToRwTime(strFromAnsi(date), strFromAnsi("12:00"), true); }

TEST(WinCatalogImport, VolumesPathsFoldersAndSizes) {
  importEnv env;
  const std::string xml = exportOf(
      item({{"Disk", "MyDisk"}, {"File_path", "MyDisk\\Music\\Rock\\a.mp3"}, {"Filename", "a.mp3"},
            {"Size", "1234567890123"}, {"Disk_Total_Space", "0"}, {"Disk_Free_Space", "500"},
            {"Disk_info_Updated", "2020-01-02"}, {"Created", "2015-03-04"}, {"Modified", "1955-01-01"}}) +
      // Another volume between, told apart by letter case.
      item({{"Disk", "mydisk"}, {"File_path", "C:\\x.txt"}, {"Filename", "x.txt"}, {"Size", "5"},
            {"Disk_Total_Space", "9000"}}) +
      item({{"Disk", "MyDisk"}, {"File_path", "\\b.txt"}, {"Filename", "b.txt"}, {"Size", "-7"},
            {"Disk_Free_Space", "1"}, {"Disk_info_Updated", "2021-01-01"}}) +
      // The folder listed after its contents takes over the folder made for it;
      // its own size is no file's.
      item({{"Disk", "MyDisk"}, {"File_path", "MyDisk\\Music\\Rock"}, {"Filename", "Rock"}, {"Size", "99"},
            {"Type", "File folder"}, {"Comments", "rock"}, {"Created", "2014-01-01 08:30"}}) +
      // A folder listed first is its files' parent.
      item({{"Disk", "MyDisk"}, {"File_path", "Music\\Pop"}, {"Filename", "Pop"}, {"Type", "file FOLDER"}}) +
      item({{"Disk", "MyDisk"}, {"File_path", "Music\\Pop\\c.mp3"}, {"Filename", "c.mp3"}, {"Size", "10"}},
           "<Item ID=\"7\" kind=\"x\">") +
      // A disk name that only begins the path's first folder stays in it;
      // entities are decoded once.
      item({{"Disk", "Mus &amp; Co"}, {"File_path", "Mus &amp; Co\\Music &amp;amp; more\\d.mp3"},
            {"Filename", "<![CDATA[d\x01 &amp; e.mp3]]>"}}) +
      item({{"Disk", "Mus"}, {"File_path", "Music\\e.mp3"}, {"Filename", "e.mp3"}}) +
      item({{"File_path", "f.txt"}, {"Filename", "f.txt"}}) + "<Item></Item>\n");
  // Has to exist before the import runs, or the line about skipped elements checked at the end
  // would be missed.
  logCapture log(2);
  ASSERT_EQ(importFile(xml), stOk);
  const std::vector<uint32_t> ids = env.added();
  ASSERT_EQ(ids.size(), 5u);
  // Catalogs are expected in the order in which their disks first appear. Nine filled items give
  // five: the third row returns to MyDisk although mydisk came between, and the row without a Disk
  // gets a catalog with an empty name.
  const std::vector<std::string> names = {"MyDisk", "mydisk", "Mus & Co", "Mus", ""};
  for (size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(text(ids[i], ceName), names[i]);
    EXPECT_EQ(text(ids[i], ceVolumeName), names[i]);
    EXPECT_EQ(text(ids[i], ceComment), "Imported from WinCatalog XML Data");
  }

  const uint32_t my = ids[0];
  auto m = byName(my);
  // Checked before the lookups below, because operator[] adds an empty entry for a name that is
  // missing. Six also shows that Rock's own row made no second folder.
  ASSERT_EQ(m.size(), 6u);  // Music, Rock, a.mp3, b.txt, Pop, c.mp3
  // Folders on a path are made before the file in them: MyDisk\Music\Rock\a.mp3 loses its leading
  // disk name and gives Music 2, Rock 3 and a.mp3 4. Parent 0 is the top level.
  EXPECT_EQ(m["Music"].itemId, 2u);
  EXPECT_EQ(m["Rock"].itemId, 3u);
  EXPECT_EQ(m["a.mp3"].itemId, 4u);
  EXPECT_EQ(m["Music"].parentId, 0u);
  EXPECT_EQ(m["Rock"].parentId, 2u);
  EXPECT_EQ(m["a.mp3"].parentId, 3u);
  // The leading backslash of \b.txt makes no folder with an empty name.
  EXPECT_EQ(m["b.txt"].parentId, 0u);
  EXPECT_EQ(m["c.mp3"].parentId, m["Pop"].itemId);
  EXPECT_EQ(m["Pop"].parentId, 2u);
  EXPECT_TRUE(m["Rock"].flags & itemFlagFolder);
  EXPECT_TRUE(m["Pop"].flags & itemFlagFolder);
  EXPECT_TRUE(m["Rock"].flags & itemFlagComment);
  EXPECT_EQ(entry(my, 3, ieComment), "rock");
  // A time given after the date is kept instead of noon.
  EXPECT_EQ(m["Rock"].created, strToRwTime(strFromAnsi("2014-01-01"), strFromAnsi("08:30"), true));
  // Files' sizes only, up the whole chain; a negative size is 0.
  EXPECT_EQ(m["a.mp3"].size, 1234567890123ull);
  EXPECT_EQ(m["Rock"].size, 1234567890123ull);
  EXPECT_EQ(m["Pop"].size, 10u);
  // 1234567890123 from a.mp3 plus 10 from c.mp3. The 99 in Rock's own row is in none of the sums.
  EXPECT_EQ(m["Music"].size, 1234567890133ull);
  EXPECT_EQ(m["b.txt"].size, 0u);
  // Child counts: Music holds Rock and Pop.
  EXPECT_EQ(m["Music"].typeCode, 2u);
  // Only direct children count: a.mp3 adds to Rock but not to Music, which stays at 2 although two
  // files lie deeper in it.
  EXPECT_EQ(m["Rock"].typeCode, 1u);
  EXPECT_EQ(m["a.mp3"].created, noon("2015-03-04"));
  // The Modified date of 1955 comes back as 0.
  EXPECT_EQ(m["a.mp3"].modified, 0u);
  const CatHeader* h = dbGetCatPtr(my);
  ASSERT_TRUE(h);
  // Music counts as a folder although it has no row of its own and exists only through the paths.
  EXPECT_EQ(h->folderCount, 3u);
  EXPECT_EQ(h->fileCount, 3u);
  // No total space given: the capacity is the sum of the files; the first
  // item's free space and date hold.
  EXPECT_EQ(h->capacity, 1234567890133ull);
  EXPECT_EQ(h->freeBytes, 500u);
  EXPECT_EQ(h->updated, noon("2020-01-02"));
  ASSERT_TRUE(dbGetCatPtr(ids[1]));
  // A total space that is given wins over the sum of the files, which would be 5 here.
  EXPECT_EQ(dbGetCatPtr(ids[1])->capacity, 9000u);
  // The drive in C:\x.txt does not become a folder.
  EXPECT_EQ(byName(ids[1])["x.txt"].parentId, 0u);

  auto co = byName(ids[2]);
  ASSERT_EQ(co.size(), 2u);
  // The disk name is compared after decoding, so Mus & Co is taken off the path and only this
  // folder and the file remain.
  EXPECT_TRUE(co.count("Music &amp; more"));
  // The control character is dropped, and the entity is decoded even though it stands inside
  // CDATA.
  EXPECT_TRUE(co.count("d & e.mp3"));
  auto mus = byName(ids[3]);
  // Cutting the disk name Mus as a bare prefix would have left a folder named ic.
  EXPECT_TRUE(mus.count("Music"));
  EXPECT_EQ(mus["e.mp3"].parentId, mus["Music"].itemId);

  const std::vector<std::string> posted = postedTexts();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_NE(posted[0].find("imported 9 of 9 items in"), std::string::npos) << posted[0];
  // The elapsed time varies, so the text is matched on either side of it. The .mp3 names alone do
  // not count as audios here, as these rows have no ID3 fields or comments.
  EXPECT_NE(posted[0].find("ms to 5 Catalogs. 0 items were videos, and 0 were audios"), std::string::npos)
      << posted[0];
  EXPECT_TRUE(log.has("xmlImp: empty, overlong or cut item elements were skipped"));
#ifdef ORV_CATALOG_READER
  imptest::expectReadAndReloaded(ids);
#endif
}

TEST(WinCatalogImport, AudioVideoDocumentsAndComments) {
  importEnv env;
  const std::string longComment(300, 'c');
  const std::string xml = exportOf(
      item({{"Disk", "D"}, {"File_path", "a.mp3"}, {"Filename", "a.mp3"}, {"ID3_Length", "3:45"},
            {"ID3_Bit_rate", "320"}, {"ID3_Sample_rate", "44100"}, {"ID3_Channels", "2"}, {"ID3_Title", "Song"},
            {"ID3_Year", "1999"}}) +
      item({{"Disk", "D"}, {"File_path", "long.mp3"}, {"Filename", "long.mp3"}, {"ID3_Length", "20:00:00"}}) +
      item({{"Disk", "D"}, {"File_path", "b.flac"}, {"Filename", "b.flac"}, {"Comments", longComment}}) +
      item({{"Disk", "D"}, {"File_path", "c.pdf"}, {"Filename", "c.pdf"}, {"Comments", longComment}}) +
      item({{"Disk", "D"}, {"File_path", "d.jpg"}, {"Filename", "d.jpg"},
            {"Comments", "<![CDATA[a &amp; b]]>"}}) +
      item({{"Disk", "D"}, {"File_path", "v1.mkv"}, {"Filename", "v1.mkv"},
            {"Media_Video_Dimension", "1920 \xC3\x97 1080"}, {"Media_Video_Codec", "v_mpegh/iso/hevc"},
            {"Media_Video_Frame_rate", "25"}, {"Media_General_Length", "1:00:00"}}) +
      item({{"Disk", "D"}, {"File_path", "v2.mp4"}, {"Filename", "v2.mp4"}, {"Media_Video_Dimension", "1920x1080"},
            {"Media_Video_Codec", "V_MPEG4/ISO/AVC"}, {"Media_Video_Frame_rate", "29.97"},
            {"Media_General_Length", "20:00:00"}}) +
      item({{"Disk", "D"}, {"File_path", "v3.avi"}, {"Filename", "v3.avi"}, {"Media_Video_Dimension", "640 x 480"}}) +
      item({{"Disk", "D"}, {"File_path", "v4.mkv"}, {"Filename", "v4.mkv"}}));
  ASSERT_EQ(importFile(xml), stOk);
  const std::vector<uint32_t> ids = env.added();
  ASSERT_EQ(ids.size(), 1u);
  const uint32_t d = ids[0];
  auto m = byName(d);
  // An entry of any other size leaves the record zeroed, so a missing record reads as type 0.
  const auto mediaInfo = [&](const char* n) {
    mediaInfoRecord r{};
    const std::string e = entry(d, m[n].itemId, fdaMediaInfo);
    if (e.size() == sizeof r.bytes) std::memcpy(r.bytes, e.data(), e.size());
    return r;
  };
  // Returns -1 when the value is missing or not four bytes long; the 64-bit result keeps that
  // apart from every stored 32-bit value.
  const auto taggedU32 = [&](const char* n, uint16_t key) -> int64_t {
    const std::string e = entry(d, m[n].itemId, fdaTaggedValues);
    const uint8_t* v = nullptr;
    uint16_t len = 0;
    if (memFindTLV(e.data(), e.size(), key, &v, &len) != stOk || len != 4) return -1;
    uint32_t x;
    std::memcpy(&x, v, 4);
    return x;
  };

  mediaInfoRecord a = mediaInfo("a.mp3");
  EXPECT_EQ(a.type(), 1u);
  // 3:45 is 3 * 60 + 45 = 225 seconds.
  EXPECT_EQ(a.word2(), 225u);
  EXPECT_EQ(a.word4(), 320u);
  EXPECT_EQ(a.word8(), 44100u);
  EXPECT_EQ(a.word12(), 2u);
  EXPECT_TRUE(m["a.mp3"].flags & itemFlagMetadata);
  const std::string audio = entry(d, m["a.mp3"].itemId, fdaAudioTagRecord);
  ASSERT_FALSE(audio.empty());
  // The span only points into audio, so that string has to stay alive while the tags are read.
  const std::span<const uint8_t> rec(reinterpret_cast<const uint8_t*>(audio.data()), audio.size());
  EXPECT_EQ(dbTestUtf8(audioTagText(rec, atTitle)), "Song");

  // 20:00:00 is 72000 seconds, more than 16 bits can hold. The record stays at 65535 and the full
  // length goes into tagged value 3.
  EXPECT_EQ(mediaInfo("long.mp3").word2(), 0xFFFFu);
  EXPECT_EQ(taggedU32("long.mp3", 3), 72000);
  EXPECT_TRUE(m["long.mp3"].flags & itemFlagTagged);

  // The long comment of an audio file is in its tags, with no comment entry
  // and so no comment mark.
  EXPECT_TRUE(entry(d, m["b.flac"].itemId, ieComment).empty());
  EXPECT_FALSE(m["b.flac"].flags & itemFlagComment);
  const std::string flac = entry(d, m["b.flac"].itemId, fdaAudioTagRecord);
  EXPECT_EQ(dbTestUtf8(audioTagText({reinterpret_cast<const uint8_t*>(flac.data()), flac.size()}, atComment)),
            longComment);
  EXPECT_EQ(entry(d, m["c.pdf"].itemId, ieComment), longComment);
  // A document's comment is stored twice, as comment and as document text; the picture below gets
  // only the comment.
  EXPECT_EQ(entry(d, m["c.pdf"].itemId, ieDocText), longComment);
  EXPECT_TRUE(m["c.pdf"].flags & itemFlagDocText);
  EXPECT_EQ(entry(d, m["d.jpg"].itemId, ieComment), "a & b");
  EXPECT_TRUE(entry(d, m["d.jpg"].itemId, ieDocText).empty());
  EXPECT_TRUE(m["d.jpg"].flags & itemFlagComment);

  const mediaInfoRecord v1 = mediaInfo("v1.mkv");
  // The separator needs spaces around it: the multiplication sign here and the plain x of v3.avi
  // are both read, but 1920x1080 in v2.mp4 is not.
  EXPECT_EQ(v1.width(), 1920u);
  EXPECT_EQ(v1.height(), 1080u);
  // This codec is stored under a short name, while V_MPEG4/ISO/AVC below keeps just its first four
  // characters.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(v1.bytes + 12), 4), "HEVC");
  EXPECT_EQ(v1.word8(), 25u);
  EXPECT_EQ(v1.word2(), 3600u);
  // A rate of 25 is whole and 3600 seconds fit in 16 bits, so nothing needs a tagged value.
  EXPECT_TRUE(entry(d, m["v1.mkv"].itemId, fdaTaggedValues).empty());
  const mediaInfoRecord v2 = mediaInfo("v2.mp4");
  EXPECT_EQ(v2.word4(), 0u);  // "1920x1080": no dimensions
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(v2.bytes + 12), 4), "V_MP");
  // 29.97 is cut, not rounded to 30; the exact rate is kept as a float in tagged value 1.
  EXPECT_EQ(v2.word8(), 29u);
  EXPECT_EQ(v2.word2(), 0xFFFFu);  // held, with the whole length as tagged value 3
  EXPECT_EQ(taggedU32("v2.mp4", 3), 72000);
  const std::string t2 = entry(d, m["v2.mp4"].itemId, fdaTaggedValues);
  const uint8_t* rate = nullptr;
  uint16_t len = 0;
  ASSERT_EQ(memFindTLV(t2.data(), t2.size(), 1, &rate, &len), stOk);
  float f = 0;
  std::memcpy(&f, rate, sizeof f);
  EXPECT_FLOAT_EQ(f, 29.97f);
  EXPECT_EQ(mediaInfo("v3.avi").width(), 640u);
  EXPECT_EQ(mediaInfo("v3.avi").height(), 480u);
  const mediaInfoRecord v4 = mediaInfo("v4.mkv");
  // Tells a stored record without details from a missing one, which would read as all zeros
  // including the type.
  EXPECT_NE(v4.type(), 0u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(v4.bytes + 2), 14), std::string(14, '\0'));

  const std::vector<std::string> posted = postedTexts();
  ASSERT_EQ(posted.size(), 1u);
  // With a single catalog the summary gives its id instead of a count. The audios are a.mp3,
  // long.mp3 and b.flac; v4.mkv counts as a video without any media fields.
  EXPECT_NE(posted[0].find("to catID " + std::to_string(d) + ". 4 items were videos, and 3 were audios"),
            std::string::npos)
      << posted[0];
}

TEST(WinCatalogImport, FilesWithoutItemsAndFilesThatCannotBeOpened) {
  importEnv env;
  // Items begins like Item but must not be taken for one. A file without items is a success that
  // adds no catalog.
  ASSERT_EQ(importFile(exportOf("<Items></Items>")), stOk);
  EXPECT_TRUE(env.added().empty());
  strBlock p = strFromAnsi("/nonexistent/wc.xml");
  EXPECT_EQ(xmlImpWinCatalog(0, p, 0), stFail);
  memFreeDA(&p);
  EXPECT_TRUE(env.added().empty());
  // The list covers both runs, so the single message belongs to the file that could not be opened.
  EXPECT_EQ(env.messages(), std::vector<uint32_t>{xmlMsgNotImported});
  const std::vector<std::string> posted = postedTexts();
  // The failed run posts a summary too.
  ASSERT_EQ(posted.size(), 2u);
  for (const std::string& s : posted) EXPECT_NE(s.find("imported 0 of 0 items in "), std::string::npos) << s;
  for (const std::string& s : posted) EXPECT_NE(s.find("ms to @3@."), std::string::npos) << s;
  // Long runs are told in seconds.
  EXPECT_NE(wcImpSummaryText(2, 0, 5, 6, 123456, 0, 0).find("imported 5 of 6 items in 123sec to 2 Catalogs."),
            std::string::npos);
}

}  // namespace

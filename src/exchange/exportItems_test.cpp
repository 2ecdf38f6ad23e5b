#include "exchange/exportItems.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/byteOrder.h"
#include "core/upcalls.h"
#include "database/dbCodes.h"
#include "database/dbHooks.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "exchange/exportFields.h"
#include "exchange/exportOutput_test.h"
#include "exchange/exportWalk.h"
#include "exchange/exportXml.h"
#include "generator/fnkOptions.h"
#include "prefs/optionIds.h"
#include "readers/image/exifReader.h"
#include "scannedCatalogs.h"
#include "startup/programStart.h"

namespace {

using exptest::settingsOf;

// Puts the high byte first: 2001 is 0x07D1 and becomes the bytes 07 D1.
std::string be16(uint16_t v) { return std::string{char(v >> 8), char(v)}; }
std::string be32(uint32_t v) { return be16(uint16_t(v >> 16)) + be16(uint16_t(v)); }
// Copies the float in the machine's own byte order, unlike the two helpers above.
std::string f32(float v) {
  std::string s(4, '\0');
  std::memcpy(&s[0], &v, 4);
  return s;
}

// An EXIF record with a maker and an ISO speed but no camera model.
std::string exifWithoutModel() {
  // Fields not set here stay zero or empty, which is how the camera model comes to be missing. The
  // packed bytes are copied into the string before both the packed block and the maker text are
  // freed.
  exifInfoRecord e{};
  e.version = 0x30323330;
  e.iso = 400;
  e.texts[exifMaker] = strFromView(u"Kestrel Optics");
  DA x = exifPackRecord(e);
  std::string r(reinterpret_cast<const char*>(x.data), size_t(x.count));
  memFreeDA(&x);
  exifFreeInfo(&e);
  return r;
}

// The items: a folder (1) holding a photo (2, EXIF without a model, a lens,
// a FileCheck digest), a video (3) and an MP3 without tags but with an ISRC
// and beats per minute (4); a plain file (5) at the top level.
class ItemWriter : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { programRegister(programKind::orvisto); }
  static void TearDownTestSuite() { fnkOptionsRelease(); }  // read by the picture layer's start
  // The members options_ and storage_ are constructed before this body runs, so the catalog is
  // created with fresh options and test storage in place.
  ItemWriter() {
    dbTestRootFolder(testenv::freshDir("catalogs"));
    // Each item row gives id, parent id, size, folder mark and name, then optional flags; the
    // second list attaches records by item id. The beats per minute are the two bytes 78 00, low
    // byte first, so 120. Their string is given an explicit length because the zero byte would
    // otherwise end it.
    cat_ = exptest::catalogOf(
        0, "Summer Disc",
        {{1, 0, 0, true, "Trip"},
         {2, 1, 4000, false, "photo.jpg", itemFlagTagged},
         {3, 1, 9000, false, "clip.mp4", itemFlagTagged},
         {4, 1, 3000, false, "song.mp3", itemFlagTagged},
         {5, 0, 10, false, "notes.txt"}},
        {{2, ieExif, exifWithoutModel()},
         {2, ieMd5, std::string("0123456789abcdef")},
         {2, ieTagged, dbTestTagged(tvLens, "Tele 200")},
         {3, ieMediaInfo, be16(2001) + be16(95) + be16(1920) + be16(1080) + be32(29) + std::string("avc1")},
         {3, ieTagged, dbTestTagged(tvFrameRate, f32(29.97f)) + dbTestTagged(tvCaptureFrameRate, f32(59.94f))},
         {4, ieIsrc, std::string("GBAYE0601498")},
         {4, ieTagged, dbTestTagged(tvBeatsPerMinute, std::string("\x78\x00", 2))}});
    dbGetCatPtr(cat_)->catOptions |= catOptionFileCheck;
  }
  ~ItemWriter() override {
    optSetBool(prfShowDebugMenu, 0);
    dbSetFindHooks(nullptr);
  }
  static exportSettings allOn(int32_t format) {
    exportSettings s = settingsOf(format);
    auto* b = reinterpret_cast<uint8_t*>(&s);
    // Sets each byte from includeName through includeIptc to 1. This relies on the switches lying
    // next to each other in the settings, one byte each; a field moved out of that range would
    // stay as settingsOf left it.
    for (size_t o = offsetof(exportSettings, includeName); o <= offsetof(exportSettings, includeIptc); ++o) b[o] = 1;
    return s;
  }
  std::string item(uint32_t id, const exportSettings& s) {
    exptest::outputFile out("item");
    // No job is passed, so no preview picture can appear in the expected texts.
    EXPECT_EQ(expWriteItem(out.fd(), tokenItem(cat_, id), s, nullptr), stOk);
    out.close();
    return out.utf8();
  }

  exptest::freshOptions options_;
  dbTestStorage storage_;
  uint32_t cat_ = 0;
};

TEST_F(ItemWriter, ContainersWriteTheirFieldsAlone) {
  exportSettings s = settingsOf(expFormatXml);
  s.includeName = s.includeKind = 1;
  // The folder has no digest, so although the tail runs, no fileCheck element follows.
  EXPECT_EQ(item(1, s), "<name>Trip</name>\n<kind>Folder</kind>\n");  // no Item element
  optSetBool(prfShowDebugMenu, 1);
  const std::string c = std::to_string(cat_);
  // The root reads the catalog's fields, and its id is the catalog's.
  EXPECT_EQ(item(0, s), "<name>Summer Disc</name>\n<kind>Folder</kind>\n<itemID>2|" + c + "|4294967295</itemID>\n");
  // The kind text is read through the same token call the writer uses, so the test doesn't depend
  // on its wording. Parent id 0 means the top level.
  EXPECT_EQ(item(5, s), "<Item ID=\"5\" parentID=\"0\">\n<name>notes.txt</name>\n<kind>" +
                            dbTestUtf8(dbTokenText(tokenItem(cat_, 5), 8, 0, -1)) + "</kind>\n<itemID>3|" + c +
                            "|5</itemID>\n</Item>\n");
  s.format = expFormatText;
  // Of the three tabs after "Folder", the first ends the fixed part, the second opens the empty
  // FileCheck cell and the third opens the id cell.
  EXPECT_EQ(item(1, s), "Trip\tFolder\t\t\t3|" + c + "|1\r\n");  // its own line, FileCheck and id cells
}

TEST_F(ItemWriter, MetadataSections) {
  const exportSettings xml = allOn(expFormatXml);
  // The photo: a lens without a model, its FileCheck digest.
  const std::string photo = item(2, xml);
  // The lens follows the maker directly because the empty model between them writes no element. It
  // is not part of the packed record but comes from the item's tagged entry.
  EXPECT_NE(photo.find("<EXIF><exifMaker>Kestrel Optics</exifMaker>\n<exifLens>Tele 200</exifLens>\n"),
            std::string::npos)
      << photo;
  EXPECT_EQ(photo.find("exifModel"), std::string::npos);
  EXPECT_NE(photo.find("<exifISO>400</exifISO>\n"), std::string::npos);
  // The IPTC group is switched on as well, but with no record it adds nothing, so the digest comes
  // right after the EXIF section.
  EXPECT_NE(photo.find("</EXIF>\n<fileCheck>"), std::string::npos);
  EXPECT_EQ(photo.find("<Video>"), std::string::npos);
  EXPECT_EQ(photo.find("<ID3>"), std::string::npos);

  // The video: the summary, then the Video section with its duration alone
  // among the five, then its frame rates inside it.
  const std::string video = item(3, xml);
  // Searching for both tags as one string proves that the duration is the first element of the
  // section.
  const size_t summary = video.find("<mediaInfo>"), section = video.find("<Video><duration>");
  EXPECT_NE(summary, std::string::npos);
  EXPECT_NE(section, std::string::npos);
  EXPECT_LT(summary, section);
  // Cuts out the text between the section's start and its end tag, so a frame rate found in it is
  // known to be enclosed and not merely present in the item.
  const std::string inside = video.substr(section, video.find("</Video>\n") - section);
  EXPECT_NE(inside.find("<mvFramerate>29.97"), std::string::npos) << video;
  EXPECT_NE(inside.find("<captureFps>59.94"), std::string::npos) << video;
  // Searched in the whole item, so these elements may not appear outside the section either.
  for (const char* absent : {"<bitrate>", "<samplerate>", "<channels>", "<Audio>"})
    EXPECT_EQ(video.find(absent), std::string::npos) << absent;

  // The MP3 without tags: ISRC and bpm stand in the item itself.
  const std::string song = item(4, xml);
  EXPECT_NE(song.find("<ISRC>GBAYE0601498</ISRC>\n<bpm>120</bpm>\n"), std::string::npos) << song;
  EXPECT_EQ(song.find("<ID3>"), std::string::npos);

  // FileCheck goes out with every switch off.
  EXPECT_EQ(item(2, settingsOf(expFormatXml)),
            "<Item ID=\"2\" parentID=\"1\">\n<fileCheck>" + dbTestUtf8(dbTokenText(tokenItem(cat_, 2), 18, 0, -1)) +
                "</fileCheck>\n</Item>\n");

  // Text: nineteen empty EXIF cells for a file without a record, no ISRC or
  // bpm in any line.
  exportSettings exif = settingsOf(expFormatText);
  exif.includeExif = 1;
  // Nineteen tabs come from the EXIF columns and one more from the FileCheck cell; the fixed part
  // is off and adds none.
  EXPECT_EQ(item(5, exif), std::string(19, '\t') + "\t\r\n");
  const std::string line = item(4, allOn(expFormatCsv));
  EXPECT_EQ(line.find("GBAYE"), std::string::npos);
  // The commas keep the search to a cell holding exactly 120, so the digits inside another value
  // don't count.
  EXPECT_EQ(line.find(",120,"), std::string::npos);
}

// The item header line has the cells of the item lines under every
// combination of the groups, with and without the fixed part; the item id
// cell, with the debug menu on, is one more.
TEST_F(ItemWriter, HeaderCellsMatchItemCells) {
  // Two formats, two states of the fixed part, sixteen group masks and three items give 192 cases.
  for (const int32_t format : {expFormatText, expFormatCsv})
    for (int fixed = 0; fixed < 2; ++fixed)
      for (int groups = 0; groups < 16; ++groups)
        for (const uint32_t id : {2u, 3u, 5u}) {
          exportSettings s = settingsOf(format);
          if (fixed) s = allOn(format);
          // These four assignments replace what allOn set for the groups, so the bits of the mask
          // alone decide: 5 is binary 0101 and switches on media info and EXIF.
          s.includeMediaInfo = groups & 1;
          s.includeMp3Tags = (groups >> 1) & 1;
          s.includeExif = (groups >> 2) & 1;
          s.includeIptc = (groups >> 3) & 1;
          const char16_t sep = expSeparator(s);
          exptest::outputFile out("lines");
          expItemHeader(out.fd(), s);
          expWriteItem(out.fd(), tokenItem(cat_, id), s, nullptr);
          // Turned on for the third line only; the header and the first item line are written with
          // the option off.
          optSetBool(prfShowDebugMenu, 1);
          expWriteItem(out.fd(), tokenItem(cat_, id), s, nullptr);
          optSetBool(prfShowDebugMenu, 0);
          out.close();
          const auto l = exptest::linesOf(out.text());
          // Has to stop the test on failure, because the lines are indexed right below.
          ASSERT_EQ(l.size(), 3u);
          EXPECT_EQ(exptest::cellsOf(l[1], sep), exptest::cellsOf(l[0], sep)) << format << fixed << groups << id;
          EXPECT_EQ(exptest::cellsOf(l[2], sep), exptest::cellsOf(l[0], sep) + 1);
        }
}

// Found items: a stand-in find engine whose hits stand for items 2 and 5;
// item 5 is marked as having a comment, item 2 has a comment entry but no
// mark.
uint32_t g_hitCatalog = 0;
// Maps hit 1 to item 2 and any other hit to item 5. The hook lambdas capture nothing, so the
// catalog id reaches them through the global.
Token hitItem(uint32_t hit) { return tokenItem(g_hitCatalog, hit == 1 ? 2 : 5); }

TEST_F(ItemWriter, FoundItems) {
  g_hitCatalog = cat_;
  dbFindHooks f{};
  f.hitRef = [](uint32_t find, uint32_t hit, Token* out) -> statusCode {
    // Only result set 9 with hits up to 2 resolves; hit 3 is used below for the case that can't be
    // resolved.
    if (find != 9 || hit > 2) return stNotFound;
    *out = hitItem(hit);
    return stOk;
  };
  f.itemFlags = [](const Token* t) { return t->id3 == 1 ? 0u : uint32_t(itemFlagComment); };
  // Field reads on a found token are answered from the item it stands for; the hit number is in
  // id3.
  f.columnValue = [](const Token* t, uint16_t field, uint32_t maxChars, int32_t form) {
    return dbTokenText(hitItem(t->id3), field, maxChars, form);
  };
  // Hands over the copy made by dbItemData, which the writer's record class later frees.
  f.hitData = [](uint32_t, uint32_t hit, uint32_t type, uint8_t** copy, uint32_t* length) {
    const Token r = hitItem(hit);
    return dbItemData(r.id2, r.id3, type, copy, length);
  };
  dbSetFindHooks(&f);
  const std::string c = std::to_string(cat_);
  strBlock comment = strFromUtf8("a note");
  // Both items get the same comment, so its absence from the first result can only come from the
  // flag.
  tokenSetText(tokenItem(cat_, 5), 2, comment);
  tokenSetText(tokenItem(cat_, 2), 2, comment);
  memFreeDA(&comment);

  optSetBool(prfShowDebugMenu, 1);
  exportSettings s = settingsOf(expFormatXml);
  s.includeName = s.includeComment = s.includeCatalogName = s.includeExif = 1;
  exptest::outputFile out("found.xml");
  EXPECT_EQ(expWriteFoundItem(out.fd(), Token{tokenKindFoundItem, tokenNoId, 9, 1, 0}, s, nullptr), stOk);
  EXPECT_EQ(expWriteFoundItem(out.fd(), Token{tokenKindFoundItem, tokenNoId, 9, 2, 0}, s, nullptr), stOk);
  EXPECT_EQ(expWriteFoundItem(out.fd(), Token{tokenKindFoundItem, tokenNoId, 9, 3, 0}, s, nullptr), stNotFound);
  out.close();
  const std::string t = out.utf8();
  // Splitting at the second element keeps the second item's comment out of the search that expects
  // none in the first.
  const size_t second = t.find("<Item ID=\"2\"");
  const std::string one = t.substr(0, second), two = t.substr(second);
  // A backward search limited to position 0 succeeds only when the text starts with this string,
  // so nothing may stand before the element.
  EXPECT_EQ(one.rfind("<Item ID=\"1\" catID=\"" + c + "\">\n<name>photo.jpg</name>\n<volume>Summer Disc</volume>\n", 0),
            0u)
      << t;
  EXPECT_EQ(one.find("<comment>"), std::string::npos);  // not marked
  EXPECT_NE(one.find("<exifMaker>Kestrel Optics</exifMaker>"), std::string::npos);
  EXPECT_NE(one.find("<itemID>5|9|1 ; 3|" + c + "|2</itemID>\n</Item>\n"), std::string::npos);
  EXPECT_NE(two.find("<comment>a note</comment>"), std::string::npos);
  EXPECT_NE(two.find("<itemID>5|9|2 ; 3|" + c + "|5</itemID>"), std::string::npos);
}

}  // namespace

namespace {

// A folder of media made by the tools, scanned by the scan into a catalog
// and exported to XML and CSV with every switch on: the documents are read
// back by xmllint and Python, and their values are those exiftool, ffprobe
// and stat report.
TEST(ItemWriterScanned, ExportsWhatTheToolsReport) {
  // ImageMagick's command is installed under different names; the specific one is preferred when
  // it exists.
  const std::string convert = testenv::haveTool("convert-im6.q16") ? "convert-im6.q16" : "convert";
  for (const std::string& tool : {convert, std::string("exiftool"), std::string("ffmpeg"), std::string("ffprobe"),
                                 std::string("xmllint"), std::string("python3")})
    if (!testenv::haveTool(tool)) GTEST_SKIP() << tool << " is missing";
  const std::string media = testenv::freshDir("volumes") + "/Media";
  std::filesystem::create_directories(media + "/clips");
  const std::string photo = media + "/photo.jpg", song = media + "/tone.mp3", clip = media + "/clips/clip.mp4";
  ASSERT_EQ(testenv::run({convert, "-size", "160x120", "gradient:red-blue", "-quality", "85", photo}), 0);
  ASSERT_EQ(testenv::run({"exiftool", "-q", "-overwrite_original", "-Make=Kestrel Optics", "-Model=Norvane X100",
                          "-ISO=800", "-Keywords=sea", "-Keywords=sun", "-GPSLatitude=48.137", "-GPSLatitudeRef=N",
                          "-GPSLongitude=11.575", "-GPSLongitudeRef=E", photo}),
            0);
  ASSERT_EQ(testenv::run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a",
                          "libmp3lame", "-b:a", "64k", "-metadata", "title=Harbour Song", "-metadata",
                          "artist=The Quays", song}),
            0);
  // A rate of 30000/1001 is about 29.97, the figure the script later looks for in the video's
  // frame rate.
  ASSERT_EQ(testenv::run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=1920x1080:rate=30000/1001",
                          "-t", "1", "-c:v", "mpeg4", "-pix_fmt", "yuv420p", clip}),
            0);

  scannedCatalogs lib;
  programRegister(programKind::orvisto);
  // A local object releases the options even when an ASSERT leaves the test early. Being declared
  // after lib, it is destroyed before it.
  struct released {
    ~released() { fnkOptionsRelease(); }
  } options;
  const uint32_t cat = lib.scanFolder(media, lib.folder(0, "Library"));
  ASSERT_NE(cat, 0u);

  exportSettings s = settingsOf(expFormatXml);
  auto* b = reinterpret_cast<uint8_t*>(&s);
  for (size_t o = offsetof(exportSettings, includeName); o <= offsetof(exportSettings, includeIptc); ++o) b[o] = 1;
  s.folderInfo = 1;
  s.catalogInfo = 1;
  exptest::outputFile xml("media.xml");
  exportJob job{};
  job.file = xml.fd();
  job.outputPath = strFromUtf8(xml.path());
  job.settings = s;
  // Header, walk and footer must run in this order on the same file to give one well-formed
  // document. The job's output path is freed only after the footer.
  expXmlHeader(&job, 1, 3);
  uint64_t count = 0;
  EXPECT_EQ(expWalkCatalog(dbCatToken(cat), xml.fd(), s, 0, &count, &job), stOk);
  expXmlFooter(&job);
  memFreeDA(&job.outputPath);
  xml.close();
  // The count covers the three media files alone; the script expects five data lines in the CSV,
  // because folder information adds lines that are not counted.
  EXPECT_EQ(count, 3u);

  s.format = expFormatCsv;
  s.catalogInfo = 0;
  // The script takes the first CSV row as the header and finds its columns by those names.
  s.columnHeaders = 1;
  exptest::outputFile csv("media.csv");
  count = 0;
  EXPECT_EQ(expWalkCatalog(dbCatToken(cat), csv.fd(), s, 0, &count, nullptr), stOk);
  csv.close();
  expWalkForget();

  std::string lint;
  EXPECT_EQ(testenv::run({"xmllint", "--noout", xml.path()}, &lint), 0) << lint;
  // Expected values are read from the media files by exiftool, ffprobe and stat at run time. The
  // CSV must start with the bytes FF FE and decode as UTF-16, and each row must have as many cells
  // as the header. Rows are looked up by their first cell, the name.
  const std::string check = R"(
import csv, io, json, os, subprocess, sys
import xml.etree.ElementTree as E
xmlp, csvp, media = sys.argv[1:4]
def tool(*a): return subprocess.run(a, capture_output=True, text=True, check=True).stdout
photo, song, clip = (os.path.join(media, n) for n in ('photo.jpg', 'tone.mp3', 'clips/clip.mp4'))
ex = json.loads(tool('exiftool', '-j', '-n', photo))[0]
tags = json.loads(tool('ffprobe', '-v', 'error', '-show_format', '-of', 'json', song))['format']['tags']
video = json.loads(tool('ffprobe', '-v', 'error', '-show_streams', '-of', 'json', clip))['streams'][0]
items = {i.findtext('name'): i for i in E.parse(xmlp).getroot().iter('Item')}
p, m, v = items['photo.jpg'], items['tone.mp3'], items['clip.mp4']
assert p.findtext('EXIF/exifModel') == ex['Model'], p.findtext('EXIF/exifModel')
assert str(ex['ISO']) in p.findtext('EXIF/exifISO'), p.findtext('EXIF/exifISO')
assert m.findtext('ID3/title') == tags['title'], m.findtext('ID3/title')
assert m.findtext('ID3/artist') == tags['artist'], m.findtext('ID3/artist')
assert '%d x %d' % (video['width'], video['height']) in v.findtext('mediaInfo'), v.findtext('mediaInfo')
assert v.find('Video/duration') is not None and '29.97' in v.findtext('Video/mvFramerate')
for path, i in ((photo, p), (song, m), (clip, v)):
    assert int(i.findtext('size')) == os.stat(path).st_size, (path, i.findtext('size'))
b = open(csvp, 'rb').read()
assert b[:2] == b'\xff\xfe'
rows = list(csv.reader(io.StringIO(b.decode('utf-16'), newline='')))
header, lines = rows[0], rows[1:]
assert len(lines) == 5, len(lines)
assert all(len(r) == len(header) for r in lines), [len(r) for r in rows]
col = {h: n for n, h in enumerate(header)}
byname = {r[0]: r for r in lines}
assert byname['photo.jpg'][col['EXIF.Camera Model']] == ex['Model']
assert byname['tone.mp3'][col['MP3.Artist']] == tags['artist']
print('ok')
)";
  std::string out;
  EXPECT_EQ(testenv::run({"python3", "-c", check, xml.path(), csv.path(), media}, &out), 0) << out;
  // The script prints this as its last step, so an exact match shows that it reached the end and
  // printed nothing else.
  EXPECT_EQ(out, "ok\n");
}

}  // namespace

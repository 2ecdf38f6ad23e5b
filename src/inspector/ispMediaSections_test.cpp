// The media sections over real files scanned by the landed scan with the
// program's readers: camera JPEGs of the corpus (EXIF, GPS), a tagged MP3
// and FLAC of the corpus, an ffmpeg MP4 (AAC track, subtitles, chapters), an
// Ogg and a WMA, a CBZ and an EPUB zipped by 7zz and a text file; what
// exiftool and ffprobe read in each file is what the rows must show. Then
// the edge cases of the builders over records made here.
#include "inspector/ispMediaSections.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/byteOrder.h"
#include "core/itemEntries.h"
#include "database/database.h"
#include "database/dbItemData.h"
#include "database/dbItemTree.h"
#include "database/tokenEngine.h"
#include "generator/fnkOptions.h"
#include "inspector/ispElements.h"
#include "inspector/ispInspector.h"
#include "inspector/ispContentMenus.h"
#include "inspector/ispInstall.h"
#include "inspector/ispSectionRows_test.h"
#include "inspector/ispShowing.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "readers/image/mediaInfo.h"
#include "readers/media/mp3tags.h"
#include "resources/stringTable.h"
#include "scannedCatalogs.h"
#include "startup/programStart.h"
#include "testEnv.h"

namespace {

std::string utf8(std::u16string_view s) { return ispUtf8(s); }
using rowTuple = ispRowTuple;
const ispSection* sectionOf(uint32_t id) { return ispShownSection(id); }
std::vector<uint32_t> sectionIds() { return ispShownSectionIds(); }
std::vector<rowTuple> rowsOf(uint32_t id) { return ispShownRows(id); }

// The value of the section's first row of the label; "(none)" without one.
std::string valueOf(uint32_t id, uint16_t label) {
  if (const ispSection* s = sectionOf(id))
    for (const ispRow& r : s->rows)
      if (r.labelId == label) return utf8(r.valueText);
  return "(none)";
}

void showInspector() {
  ispResetState();
  ispInspector& st = isp();
  st.windowExists = st.visible = true;
  st.visibleElements = ispDefaultElements();
}

class MediaSections : public ::testing::Test {
 protected:
  static inline scannedCatalogs* lib = nullptr;
  static inline std::map<std::string, Token> items;
  static inline std::map<std::string, QJsonObject> exiftool, ffprobe;
  static inline std::string root, skipped;

  static void SetUpTestSuite() {
    const std::string corpus = testenv::corpusDir();
    if (corpus.empty() || !std::filesystem::is_directory(corpus + "/exif-samples/jpg")) {
      skipped = "no corpus";
      return;
    }
    for (const char* tool : {"exiftool", "ffmpeg", "ffprobe", "7zz", "convert-im6.q16"})
      if (!testenv::haveTool(tool)) {
        skipped = std::string(tool) + " missing";
        return;
      }
    lib = new scannedCatalogs;
    programRegister(programKind::orvisto);
    optSetBool(prfScnImgInfos, 1);
    // Previews: the comic and the e-book are read with them; the movie's
    // streams and chapters come from ffprobe with its frame.
    optSetBool(prfScnImgPreviews, 1);
    optSetBool(prfScnMoviePreviews, 1);
    optSetBool(prfScnFFmpegReadThumbnail, 1);
    root = testenv::freshDir("media") + "/Media";
    const std::string work = testenv::freshDir("sources");
    std::filesystem::create_directories(root);
    const auto at = [](const std::string& n) { return root + "/" + n; };
    // The corpus files are read where they are, copied only into the scanned folder.
    for (const char* f : {"exif-samples/jpg/Canon_40D.jpg", "exif-samples/jpg/Nikon_COOLPIX_P1.jpg",
                          "exif-samples/jpg/gps/DSCN0012.jpg", "mutagen-audio/silence-44-s.mp3",
                          "mutagen-audio/variable-block.flac"})
      std::filesystem::copy_file(corpus + "/" + f, at(std::filesystem::path(f).filename().string()));
    testenv::writeFile(work + "/s.srt", "1\n00:00:00,500 --> 00:00:02,000\nHello\n");
    testenv::writeFile(work + "/chapters.txt",
                       ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=2000\ntitle=Opening\n"
                       "[CHAPTER]\nTIMEBASE=1/1000\nSTART=2000\nEND=4000\ntitle=Closing\n");
    testenv::writeFile(work + "/page.txt", "x");
    const std::vector<std::vector<std::string>> steps{
        {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=4", "-f", "lavfi",
         "-i", "sine=frequency=330:duration=4", "-i", work + "/s.srt", "-i", work + "/chapters.txt", "-map", "0",
         "-map", "1", "-map", "2", "-map_chapters", "3", "-c:v", "mpeg4", "-c:a", "aac", "-c:s", "mov_text",
         "-metadata:s:s:0", "language=eng", "-shortest", at("clip.mp4")},
        {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=7", "-c:a", "libvorbis",
         at("tone.ogg")},
        {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=5", "-c:a", "wmav2",
         at("tone.wma")},
        {"convert-im6.q16", "-size", "40x60", "xc:tan", work + "/p01.jpg"},
        {"7zz", "a", "-bd", "-bso0", "-tzip", at("comic.cbz"), work + "/p01.jpg"},
    };
    for (const auto& argv : steps)
      if (testenv::run(argv) != 0) {
        skipped = "a tool failed: " + argv[0];
        return;
      }
    // An EPUB: the uncompressed mimetype first, then the package.
    const std::string book = work + "/book";
    std::filesystem::create_directories(book + "/META-INF");
    testenv::writeFile(book + "/mimetype", "application/epub+zip");
    testenv::writeFile(book + "/META-INF/container.xml",
                       "<?xml version=\"1.0\"?><container version=\"1.0\" "
                       "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles><rootfile "
                       "full-path=\"content.opf\" media-type=\"application/oebps-package+xml\"/></rootfiles>"
                       "</container>");
    testenv::writeFile(book + "/content.opf",
                       "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\">"
                       "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Harbour Days</dc:title>"
                       "<dc:creator>A. Writer</dc:creator><dc:date>2019-05-04</dc:date></metadata></package>");
    for (const auto& argv : std::vector<std::vector<std::string>>{
             {"7zz", "a", "-bd", "-bso0", "-tzip", "-mx0", at("book.epub"), book + "/mimetype"},
             {"7zz", "a", "-bd", "-bso0", "-tzip", at("book.epub"), book + "/META-INF", book + "/content.opf"}})
      if (testenv::run(argv) != 0) {
        skipped = "7zz failed";
        return;
      }
    testenv::writeFile(at("notes.txt"), "Harbour notes\nsecond line\n");
    for (const char* f : {"clip.mp4", "tone.ogg", "tone.wma"}) {
      std::string json;
      if (testenv::run({"ffprobe", "-v", "error", "-of", "json", "-show_format", "-show_streams", "-show_chapters",
                        at(f)},
                       &json) == 0)
        ffprobe[f] = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
    }
    std::string json;
    std::vector<std::string> argv{"exiftool", "-j", "-n"};
    for (const auto& e : std::filesystem::directory_iterator(root)) argv.push_back(e.path().string());
    testenv::run(argv, &json);
    for (const QJsonValue v : QJsonDocument::fromJson(QByteArray::fromStdString(json)).array()) {
      const QJsonObject o = v.toObject();
      exiftool[std::filesystem::path(o["SourceFile"].toString().toStdString()).filename().string()] = o;
    }
    const uint32_t cat = lib->scanFolder(root, lib->folder(0, "Cards"));
    if (!cat) {
      skipped = "the scan failed";
      return;
    }
    DA list{};
    dbListItemChildren(cat, 0, &list, childrenAll);
    for (uint64_t i = 0; i < list.count; ++i) {
      const Token t = *static_cast<const Token*>(memAtDA(&list, i));
      strBlock n = tokenGetText(t, 1);
      items[utf8(strView(n))] = t;
      memFreeDA(&n);
    }
    memFreeDA(&list);
    ispInstall();
  }
  static void TearDownTestSuite() {
    ispSetBuilderHooks(nullptr);
    delete lib;
    lib = nullptr;
    fnkOptionsRelease();
  }
  void SetUp() override {
    if (!skipped.empty()) GTEST_SKIP() << skipped;
    showInspector();
  }
  void shown(const std::string& name) {
    ASSERT_EQ(items.count(name), 1u) << name;
    ispBuildContent(items[name]);
  }
  static std::string tool(const std::string& file, const char* key) {
    const QJsonValue v = exiftool[file][key];
    return v.isString() ? v.toString().toStdString() : v.isDouble() ? std::to_string(v.toDouble()) : "";
  }
  static double number(const std::string& file, const char* key) { return exiftool[file][key].toDouble(); }
};

// The digits of a text, as a number read from its start ("f/7.1" 7.1).
double firstNumber(const std::string& s) {
  const size_t at = s.find_first_of("0123456789");
  return at == std::string::npos ? -1 : std::atof(s.c_str() + at);
}

// The camera JPEGs show their EXIF section (the inspector once showed only
// Information and Catalog for them), with the values exiftool reads.
TEST_F(MediaSections, CameraJpegsShowTheirExifAsExiftoolReadsIt) {
  for (const char* f : {"Canon_40D.jpg", "Nikon_COOLPIX_P1.jpg", "DSCN0012.jpg"}) {
    SCOPED_TRACE(f);
    shown(f);
    const std::vector<uint32_t> ids = sectionIds();
    ASSERT_NE(std::find(ids.begin(), ids.end(), uint32_t(ispSecExif)), ids.end());
    ASSERT_NE(std::find(ids.begin(), ids.end(), uint32_t(ispSecPhoto)), ids.end());
    EXPECT_LT(std::find(ids.begin(), ids.end(), uint32_t(ispSecPhoto)),
              std::find(ids.begin(), ids.end(), uint32_t(ispSecExif)));
    auto trimmed = [](std::string s) {
      while (!s.empty() && s.back() == ' ') s.pop_back();
      return s;
    };
    EXPECT_EQ(valueOf(ispSecExif, 8455), trimmed(tool(f, "Make")));
    EXPECT_EQ(valueOf(ispSecExif, 8456), trimmed(tool(f, "Model")));
    EXPECT_NEAR(firstNumber(valueOf(ispSecExif, 8451)), number(f, "FNumber"), 0.051);
    const double exposure = number(f, "ExposureTime");
    const std::string shownExposure = valueOf(ispSecExif, 8450);
    if (exposure < 1 && shownExposure.find('/') != std::string::npos)
      EXPECT_NEAR(std::atof(shownExposure.c_str() + shownExposure.find('/') + 1), 1 / exposure, 1 / exposure * 0.02)
          << shownExposure;
    else
      EXPECT_NEAR(firstNumber(shownExposure), exposure, 0.05) << shownExposure;
    EXPECT_EQ(firstNumber(valueOf(ispSecExif, 8645)), number(f, "ISO"));
    EXPECT_NEAR(firstNumber(valueOf(ispSecExif, 8452)), number(f, "FocalLength"), 0.51);
    // "2008:05:30 15:56:01" shown as a short date with the time without seconds.
    const std::string original = tool(f, "DateTimeOriginal");
    const std::string recorded = valueOf(ispSecExif, 8470);
    ASSERT_GE(original.size(), 16u);
    EXPECT_NE(recorded.find(original.substr(13, 3)), std::string::npos) << recorded;  // ":MM"
    EXPECT_NE(recorded.find(original.substr(0, 4)), std::string::npos) << recorded;
    EXPECT_NE(recorded.find(std::to_string(std::atoi(original.substr(8, 2).c_str()))), std::string::npos) << recorded;
    // GPS: the position row only where exiftool reads one; Tilt only with the debug options.
    EXPECT_EQ(valueOf(ispSecExif, 8503) != "(none)", exiftool[f].contains("GPSLatitude")) << valueOf(ispSecExif, 8503);
    EXPECT_EQ(valueOf(ispSecExif, 9203), "(none)");
    // The photo rows: the pixel size as exiftool reads it.
    const std::string size = valueOf(ispSecPhoto, 8410);
    EXPECT_NE(size.find(std::to_string(int(number(f, "ImageWidth")))), std::string::npos) << size;
    EXPECT_EQ(valueOf(ispSecPhoto, 8409), f);
  }
}

// The ID3 rows of the tagged MP3 and FLAC agree with exiftool; the MP3 has
// no "Filetype" row, the FLAC has one.
TEST_F(MediaSections, TheTagRowsAgreeWithExiftool) {
  for (const char* f : {"silence-44-s.mp3", "variable-block.flac"}) {
    SCOPED_TRACE(f);
    shown(f);
    ASSERT_NE(sectionOf(ispSecId3), nullptr);
    EXPECT_EQ(sectionOf(ispSecAudio), nullptr);
    EXPECT_EQ(valueOf(ispSecId3, 8445), tool(f, "Title"));
    // ID3 keeps every artist of the frame, exiftool shows one of them.
    EXPECT_NE(valueOf(ispSecId3, 8446).find(tool(f, "Artist")), std::string::npos) << valueOf(ispSecId3, 8446);
    EXPECT_EQ(valueOf(ispSecId3, 8448), tool(f, "Album"));
    EXPECT_EQ(valueOf(ispSecId3, 8287), tool(f, "Genre"));
    if (exiftool[f].contains("Year")) {
      EXPECT_EQ(firstNumber(valueOf(ispSecId3, 8286)), number(f, "Year"));
    }
    if (exiftool[f].contains("Track")) {
      EXPECT_EQ(firstNumber(valueOf(ispSecId3, 91)), firstNumber(tool(f, "Track")));
    }
    const bool mp3 = std::string(f).ends_with(".mp3");
    EXPECT_EQ(valueOf(ispSecId3, 8195) == "(none)", mp3) << valueOf(ispSecId3, 8195);
  }
}

// Seconds of a shown duration "m:ss" or "h:mm:ss".
int seconds(const std::string& s) {
  int total = 0, part = 0;
  bool any = false;
  for (char c : s) {
    if (c >= '0' && c <= '9') {
      part = part * 10 + (c - '0');
      any = true;
    } else if (c == ':') {
      total = total * 60 + part;
      part = 0;
    }
  }
  return any ? total * 60 + part : -1;
}

// The MP4's video rows agree with ffprobe; the Ogg and the WMA, whose
// records keep no seconds, show their tagged duration in the audio section
// and in the list's Duration field.
TEST_F(MediaSections, VideoRowsAndAudioDurationsAgreeWithFfprobe) {
  shown("clip.mp4");
  ASSERT_NE(sectionOf(ispSecVideo), nullptr);
  QJsonObject video, audio, subtitle;
  for (const QJsonValue s : ffprobe["clip.mp4"]["streams"].toArray()) {
    const QJsonObject o = s.toObject();
    const QString type = o["codec_type"].toString();
    if (type == "video") video = o;
    if (type == "audio") audio = o;
    if (type == "subtitle") subtitle = o;
  }
  const std::string dims = valueOf(ispSecVideo, 8506);
  EXPECT_EQ(dims.rfind(std::to_string(video["width"].toInt()) + " x " + std::to_string(video["height"].toInt()), 0),
            0u)
      << dims;
  EXPECT_EQ(dims.back(), ')');
  EXPECT_NEAR(firstNumber(valueOf(ispSecVideo, 9012)), 25, 0.01) << valueOf(ispSecVideo, 9012);
  EXPECT_NE(valueOf(ispSecVideo, 9012).find(" fps"), std::string::npos);
  const std::string codec = valueOf(ispSecVideo, 8507);
  EXPECT_NE(QString::fromStdString(codec).toLower().indexOf("mp4v") + QString::fromStdString(codec).toLower().indexOf("mpeg"), -2)
      << codec;
  EXPECT_NE(QString::fromStdString(valueOf(ispSecVideo, 8629)).toLower().indexOf("aac"), -1)
      << valueOf(ispSecVideo, 8629);
  const std::string languages = valueOf(ispSecVideo, 9104);
  EXPECT_NE(QString::fromStdString(languages).toLower().indexOf(subtitle["tags"].toObject()["language"].toString()), -1)
      << languages;
  // The chapters: the count row, then the list under a blank label.
  const int chapters = int(ffprobe["clip.mp4"]["chapters"].toArray().size());
  ASSERT_EQ(chapters, 2);
  const std::vector<rowTuple> rows = rowsOf(ispSecVideo);
  std::vector<rowTuple> chapterRows;
  for (const rowTuple& r : rows)
    if (std::get<0>(r) == 9262 || (std::get<0>(r) == 0 && std::get<2>(r) == ispKindTextAlt)) chapterRows.push_back(r);
  if (valueOf(ispSecVideo, 9262) != "(none)" && std::get<1>(chapterRows.front()).find('\t') == std::string::npos) {
    EXPECT_EQ(firstNumber(std::get<1>(chapterRows.front())), chapters);
    ASSERT_EQ(chapterRows.size(), 2u);
    EXPECT_EQ(std::get<0>(chapterRows[1]), 0);
  }
  ASSERT_FALSE(chapterRows.empty());
  const std::string list = std::get<1>(chapterRows.back());
  EXPECT_NE(list.find("Opening"), std::string::npos) << list;
  EXPECT_NE(list.find("Closing"), std::string::npos) << list;
  EXPECT_EQ(list.find("@@"), std::string::npos);

  for (const char* f : {"tone.ogg", "tone.wma"}) {
    SCOPED_TRACE(f);
    shown(f);
    const int expected = int(std::lround(ffprobe[f]["format"].toObject()["duration"].toString().toDouble()));
    const uint32_t section = sectionOf(ispSecId3) ? ispSecId3 : ispSecAudio;
    ASSERT_NE(sectionOf(section), nullptr);
    EXPECT_NEAR(seconds(valueOf(section, 8250)), expected, 1) << valueOf(section, 8250);
    strBlock listed = tokenGetText(items[f], 1704);
    EXPECT_NEAR(seconds(utf8(strView(listed))), expected, 1) << utf8(strView(listed));
    memFreeDA(&listed);
  }
}

std::vector<uint8_t> mediaInfo(uint16_t type, uint16_t word2 = 0, uint32_t word4 = 0, uint32_t word8 = 0,
                               uint32_t word12 = 0);

// The comic shows its archive and image formats, by its name; the e-book
// never EXIF, and its publication date only when the date was read; the
// text its content.
TEST_F(MediaSections, DocumentsAndContent) {
  // The scan's record when it made one, else one of the comic's type.
  const auto document = [](const std::string& name, uint16_t type) {
    const Token t = items[name];
    uint8_t* stored = nullptr;
    uint32_t n = 0;
    std::vector<uint8_t> record = mediaInfo(type);
    if (dbItemData(t.id2, t.id3, ieMediaInfo, &stored, &n) == stOk && stored && n >= miRecordSize)
      record.assign(stored, stored + n);
    std::free(stored);
    isp().sections.clear();
    ispAddDocumentSection(t, record.data(), uint32_t(record.size()));
  };
  document("comic.cbz", mtComicZIP);
  std::vector<uint16_t> labels;
  for (const rowTuple& r : rowsOf(ispSecDocument)) labels.push_back(std::get<0>(r));
  EXPECT_NE(std::find(labels.begin(), labels.end(), 9222), labels.end());
  EXPECT_NE(std::find(labels.begin(), labels.end(), 9223), labels.end());
  document("book.epub", mtEPUB);
  EXPECT_EQ(valueOf(ispSecDocument, 9222), "(none)");
  EXPECT_EQ(valueOf(ispSecDocument, 9263) != "(none)",
            dbItemHasSubValue(items["book.epub"].id2, items["book.epub"].id3, 20, 20));
  shown("book.epub");
  EXPECT_EQ(sectionOf(ispSecExif), nullptr);
  shown("notes.txt");
  ASSERT_NE(sectionOf(ispSecContent), nullptr);
  const std::vector<rowTuple> content = rowsOf(ispSecContent);
  ASSERT_EQ(content.size(), 1u);
  EXPECT_EQ(std::get<1>(content[0]), "Harbour notes\nsecond line\n");
  EXPECT_EQ(std::get<2>(content[0]), ispKindFullText);
}

// What the inspector shows as its selection for one shown object: the
// counts by the item's kind, a catalog folder's kind bit; the volume asked
// only with option 433; a multi-selection's tokens as a copy that outlives
// a rebuild; the lists freed at shutdown, twice harmlessly.
TEST_F(MediaSections, TheShownSelection) {
  optSetBool(prfAllowEditIPTC, 1);
  struct kindCase {
    const char* file;
    uint64_t pictures, movies, audio;
  };
  for (const kindCase& c : {kindCase{"Canon_40D.jpg", 1, 0, 0}, kindCase{"clip.mp4", 0, 1, 0},
                            kindCase{"variable-block.flac", 0, 0, 1}}) {
    SCOPED_TRACE(c.file);
    shown(c.file);
    tlvSelection s;
    ispCurrentSelection(&s);
    EXPECT_EQ(s.count, 1u);
    EXPECT_EQ(tokenCompare(s.first, items[c.file]), 0);
    EXPECT_EQ(s.kinds, tlvKindFileItem);
    EXPECT_EQ((std::tuple{s.pictures, s.movies, s.withPlayingTime}), (std::tuple{c.pictures, c.movies, c.audio}));
    EXPECT_EQ(s.online, 1u);
    EXPECT_EQ(s.dataSize, std::filesystem::file_size(root + "/" + c.file));
  }
  optSetBool(prfAllowEditIPTC, 0);
  shown("Canon_40D.jpg");
  tlvSelection off;
  ispCurrentSelection(&off);
  EXPECT_EQ(off.online, 0u);
  EXPECT_EQ(off.xmpEditable, 0u);
  EXPECT_EQ(off.pictures, 1u);
  ispBuildContent(tokenSpecial(tokenSpecialLibrary));
  tlvSelection library;
  ispCurrentSelection(&library);
  EXPECT_EQ(library.kinds, tlvKindCatFolder);
  EXPECT_EQ(library.count, 1u);
  EXPECT_EQ((std::tuple{library.online, library.xmpEditable}), (std::tuple{0u, 0u}));

  tlvSelection two;
  two.tokens = {items["Canon_40D.jpg"], items["clip.mp4"]};
  two.count = 2;
  two.first = two.tokens[0];
  two.pictures = two.movies = 1;
  two.kinds = tlvKindFileItem;
  ispShowSelection(two, 0);
  tlvSelection kept;
  ispCurrentSelection(&kept);
  EXPECT_EQ(kept.count, 2u);
  DA tokens = ispSelectedTokens();
  ispShowSelection(two, 0);  // rebuilt: the inspector's own list is made anew
  ispClear();
  ASSERT_EQ(tokens.count, 2u);
  EXPECT_EQ(tokenCompare(*static_cast<const Token*>(memAtDA(&tokens, 1)), items["clip.mp4"]), 0);
  memFreeDA(&tokens);
  ispRelease();
  ispRelease();
  EXPECT_TRUE(isp().sections.empty());
  EXPECT_TRUE(isp().selection.tokens.empty());
}

// ---- the builders over records made here -------------------------------------------

// A media-info record of the type with its words.
std::vector<uint8_t> mediaInfo(uint16_t type, uint16_t word2, uint32_t word4, uint32_t word8, uint32_t word12) {
  mediaInfoRecord r = miNewRecord(type);
  r.setWord2(word2);
  r.setWord4(word4);
  r.setWord8(word8);
  r.setWord12(word12);
  return std::vector<uint8_t>(r.bytes, r.bytes + miRecordSize);
}

class MediaBuilders : public ::testing::Test {
 protected:
  void SetUp() override {
    showInspector();
    optReleaseRecord();
  }
  void TearDown() override { optReleaseRecord(); }
  const Token none{tokenKindItem, 0, 999999, 1, 0};  // an item of no catalog: every database text empty
};

// The preview's tool tip; the builders' gates by record and media type.
TEST_F(MediaBuilders, PreviewTipAndGates) {
  struct tipCase {
    ispPreview p;
    bool debugMenu;
    std::string tip;
  };
  const tipCase cases[] = {
      {{7, 120, 90, 4000, 3000, 2048}, false, "4000 x 3000 px, 2.0 KB"},
      {{7, 120, 90, 4000, 3000, 0}, false, "4000 x 3000 px"},
      {{7, 120, 90, 4000, 3000, UINT32_MAX}, true, "4000 x 3000 px (scaled to 120 x 90 px)"},
      {{7, 120, 90, 0, 3000, 2048}, true, ""},
  };
  for (const tipCase& c : cases) {
    isp().sections.clear();
    optSetBool(prfShowDebugMenu, c.debugMenu);
    ispAddPreviewSection(&c.p);
    ASSERT_EQ(rowsOf(ispSecPreview).size(), 1u);
    const ispRow& r = sectionOf(ispSecPreview)->rows[0];
    EXPECT_EQ(utf8(r.valueText), c.tip);
    EXPECT_EQ(r.viewKind, ispKindPicture);
    EXPECT_EQ(r.picture, 7u);
    EXPECT_EQ(r.height, 90);
  }
  // No picture, or the section hidden: nothing.
  isp().sections.clear();
  ispPreview empty;
  ispAddPreviewSection(&empty);
  ispAddPreviewSection(nullptr);
  isp().visibleElements = {ispSecInformation};
  ispAddPreviewSection(&cases[0].p);
  const std::vector<uint8_t> jpeg = mediaInfo(mtJPEG, 8, 0x00400030);
  ispAddPhotoSection(none, jpeg.data(), uint32_t(jpeg.size()));
  EXPECT_TRUE(isp().sections.empty());
  // Records of another class, too short or missing: no section.
  isp().visibleElements = ispDefaultElements();
  const std::vector<uint8_t> mp3 = mediaInfo(mtMP3, 200, 128, 44100), pdf = mediaInfo(mtPDF),
                             model = mediaInfo(mt3DModel);
  ispAddPhotoSection(none, mp3.data(), uint32_t(mp3.size()));
  ispAddPhotoSection(none, jpeg.data(), 15);
  ispAddDocumentSection(none, model.data(), uint32_t(model.size()));
  ispAddDocumentSection(none, jpeg.data(), uint32_t(jpeg.size()));
  ispAddAudioSection(none, nullptr, 0);
  ispAddTagsSection(none, nullptr, 0, mp3.data(), uint32_t(mp3.size()));
  ispAddExifSection(none, nullptr, 0);
  ispAddVideoSection(none, nullptr, 0);
  EXPECT_TRUE(isp().sections.empty());
  ispAddDocumentSection(none, pdf.data(), uint32_t(pdf.size()));
  ispAddPhotoSection(none, jpeg.data(), uint32_t(jpeg.size()));
  EXPECT_EQ(sectionIds(), (std::vector<uint32_t>{ispSecDocument, ispSecPhoto}));
  // The photo's file name row is kept even empty; its size row is the record's.
  EXPECT_EQ(std::get<0>(rowsOf(ispSecPhoto)[0]), 8409);
  EXPECT_EQ(valueOf(ispSecPhoto, 8410).find("64"), 0u) << valueOf(ispSecPhoto, 8410);
}

// The tag section's choice between the tag's and the record's values, by
// the tag's duration field.
TEST_F(MediaBuilders, TagValuesOrRecordValuesByTheTagsDuration) {
  // An FLAC record: 4000 s, 900 kbit/s, 48000 Hz, 2 channels.
  const std::vector<uint8_t> flac = mediaInfo(mtFLAC, 4000, 900, 48000, 2), mp3 = mediaInfo(mtMP3, 90, 128, 44100);
  // The tag record as the MP3 reader's writer builds it (mp3tags.h), empty
  // but for its header: magic, seconds, bit rate and sample rate.
  auto tagRecord = [](uint16_t seconds) {
    std::vector<uint8_t> r;
    audioTagHolder h{};
    h.duration = seconds;
    h.bitrate = 64;
    h.sampleRate = 22050;
    h.title = strFromView(u"Song &amp; Dance");
    h.lyrics = strFromView(u"one &amp; two\rthree");
    FDA store{};
    memInitFDA(&store, 256, false);
    EXPECT_EQ(audioTagRecordWrite(&h, 1, &store, nullptr, false), stOk);
    uint8_t* p = nullptr;
    uint32_t n = 0;
    EXPECT_EQ(memGetFDA(&store, 1, ieAudioTags, &n, &p), stOk);
    r.assign(p, p + n);
    memFreeFDA(&store);
    return r;
  };
  struct tagCase {
    uint16_t tagSeconds;
    bool withRecord;
    std::string duration, bitrate;
  };
  const tagCase cases[] = {
      {125, true, "2:05", "64"},       // the tag's duration and its values
      {0, true, "1:06:40", "900"},     // no duration in the tag: the record's, with hours
      {0xFFFF, true, "1:06:40", "64"}, // 0xFFFF: the record's duration, the tag's values
      {0, false, "", "64"},            // no record: the tag's values
  };
  for (const tagCase& c : cases) {
    SCOPED_TRACE(c.tagSeconds);
    isp().sections.clear();
    const std::vector<uint8_t> tags = tagRecord(c.tagSeconds);
    ispAddTagsSection(none, tags.data(), uint32_t(tags.size()), c.withRecord ? flac.data() : nullptr,
                      c.withRecord ? uint32_t(flac.size()) : 0);
    EXPECT_EQ(valueOf(ispSecId3, 8250).substr(0, c.duration.size()), c.duration);
    EXPECT_EQ(firstNumber(valueOf(ispSecId3, 8444)), std::atof(c.bitrate.c_str())) << valueOf(ispSecId3, 8444);
    EXPECT_EQ(valueOf(ispSecId3, 8195) != "(none)", c.withRecord);
    EXPECT_EQ(valueOf(ispSecId3, 8738) != "(none)", c.withRecord);
    EXPECT_EQ(valueOf(ispSecId3, 8445), "Song &amp; Dance");
    EXPECT_EQ(valueOf(ispSecId3, 8501), "one & two\r\nthree");
  }
  // An MP3's record: no Filetype row.
  isp().sections.clear();
  const std::vector<uint8_t> tags = tagRecord(3);
  ispAddTagsSection(none, tags.data(), uint32_t(tags.size()), mp3.data(), uint32_t(mp3.size()));
  EXPECT_EQ(valueOf(ispSecId3, 8195), "(none)");
  EXPECT_EQ(std::get<4>(rowsOf(ispSecId3)[0]), 2503u);
}

// The content text: the Size row and "..." only past 20,480 bytes, the cut on
// a whole character.
TEST_F(MediaBuilders, ContentCutAtTheLimitOnAWholeCharacter) {
  scannedCatalogs lib;
  programRegister(programKind::orvisto);  // the readers the scan hands the texts to
  optSetInt(prfScnTextPrvSize, ispContentLimit + 4096);
  const std::string exact(ispContentLimit, 'a');
  // 20,479 bytes of "a", then "€" (three bytes): the limit falls inside it.
  const std::string split = std::string(ispContentLimit - 1, 'a') + "\xE2\x82\xAC" + "b";
  const uint32_t cat = lib.scan("Texts", lib.folder(0, "Texts"),
                                {{"exact.txt", exact}, {"more.txt", exact + "b"}, {"split.txt", split}});
  ASSERT_NE(cat, 0u);
  std::map<std::string, Token> byName;
  DA list = scannedCatalogs::topItems(cat);
  for (uint64_t i = 0; i < list.count; ++i) {
    const Token t = *static_cast<const Token*>(memAtDA(&list, i));
    strBlock n = tokenGetText(t, 1);
    byName[utf8(strView(n))] = t;
    memFreeDA(&n);
  }
  memFreeDA(&list);
  struct contentCase {
    const char* file;
    bool sizeRow;
    size_t units;
    std::string end;
  };
  const contentCase cases[] = {
      {"exact.txt", false, ispContentLimit, "aaa"},
      {"more.txt", true, ispContentLimit + 3, "a..."},
      {"split.txt", true, ispContentLimit - 1 + 3, "a..."},
  };
  for (const contentCase& c : cases) {
    SCOPED_TRACE(c.file);
    uint32_t stored = 0;
    ASSERT_EQ(dbItemDataLen(cat, byName[c.file].id3, ieDocText, &stored), stOk) << "the scan stores the text";
    isp().sections.clear();
    ispAddContentSection(byName[c.file]);
    const ispSection* s = sectionOf(ispSecContent);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->rows.size(), c.sizeRow ? 2u : 1u);
    if (c.sizeRow) {
      EXPECT_EQ(s->rows[0].labelId, 8192);
      EXPECT_EQ(s->rows[0].spacing, 1);
    }
    const std::u16string& text = s->rows.back().valueText;
    EXPECT_EQ(text.size(), c.units);
    EXPECT_EQ(utf8(text).substr(utf8(text).size() - c.end.size()), c.end);
    EXPECT_EQ(text.find(u'\uFFFD'), std::u16string::npos) << "no broken character";
  }
  fnkOptionsRelease();
}


// "@f@" of a find phrase as the program fills it.
std::u16string findAll(uint16_t id) {
  std::u16string t(resStringText(id));
  if (size_t at = t.find(u"@f@"); at != std::u16string::npos) t.replace(at, 3, u"Find all");
  return t;
}

// The content tools menu over a real song: its title offers the find of
// songs of that title and the Bandcamp look-up at the top; its bit rate the
// find with " kbps" once; its size row copies the byte count.
TEST_F(MediaSections, TheContentToolsMenuOfTagBitRateAndSizeRows) {
  const std::vector<std::string> head{"0 Settings", "-", "44103 Copy"};
  const std::vector<std::string> editing{"-", "3779 Save Changes", "3780 Discard Changes"};
  auto join = [](std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  struct menuCase {
    uint32_t section;
    uint16_t label;
    std::vector<std::string> want;
  };
  const menuCase cases[] = {
      {ispSecId3, 8445,
       join({{"45103 Find all songs named \"Silence\"", "40159 Find 'Silence' on Bandcamp", "-"}, head, editing,
             {"40145 Find Non-Empty Title", "40144 Find Empty Title", "-"}})},
      {ispSecId3, 8444, join({head, editing, {"-", "45105 Find all songs with a bitrate of 32 kbps"}})},
      {ispSecInformation, 8192, join({head, {"40176 Copy Size in Bytes"}, editing})},
  };
  ispMenuContext context;
  context.findLabel = findAll;
  shown("silence-44-s.mp3");
  for (const menuCase& c : cases) {
    const ispSection* sec = sectionOf(c.section);
    ASSERT_NE(sec, nullptr) << c.section;
    const ispRow* row = nullptr;
    for (const ispRow& r : sec->rows)
      if (r.labelId == c.label && !row) row = &r;
    ASSERT_NE(row, nullptr) << c.label;
    std::vector<std::string> lines;
    for (const ispMenuEntry& e : ispContentMenu(row->viewKind, false, false, false, row, c.section, context))
      lines.push_back(e.kind == menuEntryKind::separator ? "-" : std::to_string(e.command) + " " + utf8(e.text));
    EXPECT_EQ(lines, c.want) << c.label;
  }
}

}  // namespace

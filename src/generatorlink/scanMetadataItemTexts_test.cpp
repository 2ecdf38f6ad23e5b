// Items as a scan fills them, read back as the list view reads them: files
// made here by ImageMagick, exiftool and ffmpeg (and the corpus's pictures,
// when it is there) go through the scan's in-process road with the readers
// the programs register, into a catalog; the field texts of those items
// (sizes, running times, dates, makers, positions, IPTC and audio tags) must
// say what exiftool and ffprobe say of the same files.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "catalogmedia/mediaInfoItems.h"
#include "catalogmedia/mp3tagsDbHooks.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItemTexts.h"
#include "database/dbItems.h"
#include "dbCatalogs.h"
#include "generatorlink/scanMetadata.h"
#include "imaging/graphicsEngine.h"
#include "imaging/imagingFixtures_test.h"
#include "prefs/options.h"
#include "readers/image/iptcReader.h"
#include "readers/image/exiftoolCompare_test.h"
#include "catalogmedia/imageDbHooks.h"
#include "readers/image/mediaInfo.h"
#include "readers/media/audioReaders.h"
#include "readers/media/audioReaderFrame_test.h"
#include "readers/media/miJPEG.h"
#include "readers/media/miVideoTexts.h"
#include "readers/media/miWMA.h"
#include "readers/media/mp3tags.h"
#include "readers/media/toolsHooks.h"
#include "scan/scanHooks.h"
#include "scan/scanRead.h"
#include "system/fileTypeEngine.h"
#include "testEnv.h"
#include "tools/exiftoolEngine.h"
#include "tools/ffmpegEngine.h"

namespace {

QJsonObject firstObject(const std::string& json) {
  const QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString(json));
  return d.isArray() ? d.array().first().toObject() : d.object();
}

// exiftool's reading of the files (-j -n -G1), by path.
std::map<std::string, QJsonObject> exiftoolReading(const std::vector<std::string>& files) {
  std::vector<std::string> argv = {"exiftool", "-q", "-q", "-j", "-n", "-G1"};
  argv.insert(argv.end(), files.begin(), files.end());
  std::string json;
  testenv::run(argv, &json);
  std::map<std::string, QJsonObject> out;
  for (const auto& v : QJsonDocument::fromJson(QByteArray::fromStdString(json)).array())
    out[v.toObject().value("SourceFile").toString().toStdString()] = v.toObject();
  return out;
}

// ffprobe's streams and format of a file.
QJsonObject ffprobeReading(const std::string& file) {
  std::string json;
  testenv::run({"ffprobe", "-v", "error", "-show_streams", "-show_format", "-of", "json", file}, &json);
  return firstObject(json);
}

QJsonObject firstStream(const QJsonObject& probe, const char* type) {
  for (const auto& s : probe.value("streams").toArray())
    if (s.toObject().value("codec_type").toString() == type) return s.toObject();
  return {};
}

std::string str(const QJsonObject& o, const char* key) { return o.value(key).toVariant().toString().toStdString(); }
double num(const QJsonObject& o, const char* key) { return o.value(key).toVariant().toDouble(); }

// "m:ss" of whole seconds, as the readers write a running time.
std::string runningTime(double seconds) {
  const auto s = static_cast<unsigned>(seconds);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%u:%02u", s / 60, s % 60);
  return buf;
}

// "dd.mm.yyyy hh:mm" of exiftool's "yyyy:mm:dd hh:mm:ss".
std::string dotsDate(const std::string& d) {
  return d.substr(8, 2) + "." + d.substr(5, 2) + "." + d.substr(0, 4) + " " + d.substr(11, 5);
}

// The two numbers of field 3111 ("lat long").
bool position(const std::string& text, double* lat, double* lon) { return std::sscanf(text.c_str(), "%lf %lf", lat, lon) == 2; }

// The signed degrees of an ISO 6709 text ("+48.1333-011.5000/").
bool iso6709(const std::string& s, double* lat, double* lon) { return std::sscanf(s.c_str(), "%lf%lf", lat, lon) == 2; }

// 44100 as "44,100".
std::string grouped(double v) {
  std::string s = std::to_string(static_cast<long long>(v));
  for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3) s.insert(static_cast<size_t>(i), ",");
  return s;
}

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// The registrations of the programs' start-up that reading and the field
// texts need, and a catalog that takes the items the scan's road fills.
class readItems : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gdiStart();
    ftInitTypeTable();
  }
  static void TearDownTestSuite() { ftRelease(); }
  void SetUp() override {
    ::setenv("LC_ALL", "en_US.UTF-8", 1);
    optRegisterUpcalls();
    optSetBool(prfSortTags, 0);
    imageInstallDbHooks();
    audioTagInstallDbHooks();
    miJpegInstallTexts();
    mp3InstallTexts();
    audioReadersInstallTexts();
    miVideoInstallTexts();
    wmaInstallTexts();
    ffeRegisterHooks();
    xftRegisterHooks();
    const smdReaders readers = smdMediaReaders();
    setSmdReaders(&readers);
    smdRegisterScanHooks();

    scan.own = &own;
    scanForm& f = scan.form;
    f.imgInfos = f.imagesWanted = f.imgPreviews = f.movieInfos = f.moviePreviews = f.mp3Tags = 1;
    f.imgPreviewSize = f.moviePreviewSize = 160;
    f.moviePreviewPosition = 20;
    f.scnFFmpegReadThumbnail = 1;
    f.maxFileSize = ~uint64_t{0};
    memInitFDA(&own.itemData, 4096, false);
  }
  void TearDown() override {
    if (scan.generatorId) scnGeneratorUp().stopInstance(scan.generatorId);
    smdFreeInstances();
    smdSetGeneratorPathForTest("");
    scanOwnedFree(&own);
    scnSetGeneratorHooks(nullptr);
    scnSetReaderHooks(nullptr);
    setSmdReaders(nullptr);
    setMiToolsHooks(nullptr);
    dbSetImageReaderHooks(nullptr);
    dbSetMediaReaderHooks(nullptr);
    dbSetAudioTagHooks(nullptr);
    miClearTextRoutines();
    setPrefsUpcalls(nullptr);
    ::unsetenv("LC_ALL");
  }

  // Reads the file on the scan's in-process road as the next item; its id.
  uint32_t read(const std::string& file) {
    itemInfo item{};
    item.itemId = ++scan.itemCount;
    item.size = std::filesystem::file_size(file);
    imgtest::path p(file);
    EXPECT_EQ(scnReadInProcess(&scan, &item, p.s, 0), stOk) << file;
    items.push_back(item);
    return item.itemId;
  }
  // Reads the file through a running Fennick as the next item; its id.
  uint32_t readByGenerator(const std::string& file) {
    if (!scan.generatorId) {
      smdSetGeneratorPathForTest(ORV_FENNICK_PATH);
      EXPECT_EQ(scnGeneratorUp().startInstance(scan.form, &scan.generatorId), stOk);
    }
    itemInfo item{};
    item.itemId = ++scan.itemCount;
    item.size = std::filesystem::file_size(file);
    imgtest::path p(file);
    EXPECT_EQ(scnReadGenerator(&scan, &item, p.s, 0), stOk) << file;
    EXPECT_TRUE(item.flags & itemFlagMetadata) << "the generator's answer for " << file;
    items.push_back(item);
    return item.itemId;
  }
  // Puts what was read into a catalog of the list, as a loaded catalog holds it.
  void catalog() {
    catId = dbTestAdd(dbTestHeader(), {{ceName, "Read"}});
    ASSERT_NE(catId, dbNoCatalog);
    CatHeader* h = dbGetCatPtr(catId);
    memFreeDA(&h->itemTable);
    memFreeFDA(&h->itemData);
    memInitDA(&h->itemTable, sizeof(itemInfo), items.size(), true);
    for (const itemInfo& it : items) memAppendDA(&h->itemTable, &it);
    h->itemCount = items.size();
    h->itemData = own.itemData;
    own.itemData = FDA{};
  }
  std::string text(uint32_t itemId, uint16_t field) {
    return dbTestUtf8(dbItemFieldText(Token{tokenKindItem, 0, catId, itemId, 0}, field, 0, -1));
  }

  dbTestStorage storage;
  scanOwned own;
  ScanRecord scan{};
  std::vector<itemInfo> items;
  uint32_t catId = 0;
};

bool haveTools() {
  return !imgtest::magick().empty() && testenv::haveTool("exiftool") && testenv::haveTool("ffmpeg") &&
         testenv::haveTool("ffprobe");
}

TEST_F(readItems, APhotoWithExifGpsAndIptc) {
  if (!haveTools()) GTEST_SKIP() << "ImageMagick, exiftool or ffmpeg absent";
  const std::string jpg = testenv::freshDir("photo") + "/photo.jpg";
  ASSERT_TRUE(imgtest::convert({"-size", "320x200", "gradient:red-blue", jpg}));
  ASSERT_EQ(testenv::run({"exiftool", "-q", "-overwrite_original", "-Make=Testcam", "-Model=T 1",
                          "-DateTimeOriginal=2021:06:07 08:09:10", "-ModifyDate=2022:01:02 03:04:05",
                          "-GPSLatitude=48.1333", "-GPSLatitudeRef=N", "-GPSLongitude=11.5", "-GPSLongitudeRef=W",
                          "-GPSAltitude=12.5", "-IPTC:CodedCharacterSet=UTF8", "-IPTC:City=Zürich",
                          "-IPTC:By-line=Anna Müller", "-IPTC:Caption-Abstract=A caption", jpg}),
            0);
  const uint32_t id = read(jpg);
  catalog();
  const QJsonObject t = exiftoolReading({jpg}).at(jpg);
  EXPECT_EQ(text(id, 1701), str(t, "File:ImageWidth"));
  EXPECT_EQ(text(id, 1702), str(t, "File:ImageHeight"));
  EXPECT_EQ(text(id, 3001), str(t, "IFD0:Make"));
  EXPECT_EQ(text(id, 3002), str(t, "IFD0:Model"));
  EXPECT_EQ(text(id, 3106), dotsDate(str(t, "ExifIFD:DateTimeOriginal")));
  double lat = 0, lon = 0;
  ASSERT_TRUE(position(text(id, 3111), &lat, &lon)) << text(id, 3111);
  EXPECT_NEAR(lat, num(t, "Composite:GPSLatitude"), 1e-4);
  EXPECT_NEAR(lon, num(t, "Composite:GPSLongitude"), 1e-4);
  char altitude[32];
  std::snprintf(altitude, sizeof altitude, "%.1f m", num(t, "GPS:GPSAltitude"));
  EXPECT_EQ(text(id, 3110), altitude);
  EXPECT_EQ(text(id, 2000 + iptcCity), str(t, "IPTC:City"));
  EXPECT_EQ(text(id, 2000 + iptcByline), str(t, "IPTC:By-line"));
  EXPECT_EQ(text(id, 2000 + iptcCaption), str(t, "IPTC:Caption-Abstract"));
}

// Both roads of the movie reader: ffmpeg's probe and frame, and the movie
// layer alone. ffmpeg's road keeps the first four characters of the codec's
// name as ffprobe prints it, the movie layer the container's tag; only
// ffmpeg's road reads the camera keys.
TEST_F(readItems, AMovieOnBothRoads) {
  if (!haveTools()) GTEST_SKIP() << "ImageMagick, exiftool or ffmpeg absent";
  const std::string mov = testenv::freshDir("movie") + "/clip.mov";
  ASSERT_EQ(testenv::run({"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-f",
                          "lavfi", "-i", "sine=duration=4", "-t", "3.5", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                          "-movflags", "use_metadata_tags", "-metadata",
                          "com.apple.quicktime.location.ISO6709=+48.1333-011.5000+012.500/", "-metadata",
                          "com.apple.quicktime.make=Phonemaker", "-metadata", "com.apple.quicktime.model=P 7", mov}),
            0);
  scan.form.scnFFmpegReadThumbnail = 1;
  const uint32_t byFFmpeg = read(mov);
  scan.form.scnFFmpegReadThumbnail = 0;
  const uint32_t byLayer = read(mov);
  catalog();
  const QJsonObject probe = ffprobeReading(mov);
  const QJsonObject video = firstStream(probe, "video");
  const QJsonObject format = probe.value("format").toObject();
  const QJsonObject tags = format.value("tags").toObject();
  for (uint32_t id : {byFFmpeg, byLayer}) {
    SCOPED_TRACE(id == byFFmpeg ? "ffmpeg" : "movie layer");
    EXPECT_EQ(text(id, 1701), str(video, "width"));
    EXPECT_EQ(text(id, 1702), str(video, "height"));
    EXPECT_EQ(text(id, 1704), runningTime(num(format, "duration")));
    const uint8_t* d = nullptr;
    uint32_t n = 0;
    ASSERT_EQ(dbItemMediaInfoRef(catId, id, &n, &d), stOk);
    ASSERT_GE(n, miRecordSize);
    const std::string codec = str(video, id == byFFmpeg ? "codec_name" : "codec_tag_string").substr(0, 4);
    ASSERT_EQ(codec.size(), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d) + 12, 4), codec);
  }
  double lat = 0, lon = 0, wantLat = 0, wantLon = 0;
  ASSERT_TRUE(iso6709(str(tags, "com.apple.quicktime.location.ISO6709"), &wantLat, &wantLon));
  ASSERT_TRUE(position(text(byFFmpeg, 3111), &lat, &lon)) << text(byFFmpeg, 3111);
  EXPECT_NEAR(lat, wantLat, 1e-4);
  EXPECT_NEAR(lon, wantLon, 1e-4);
  EXPECT_EQ(text(byFFmpeg, 3110), "12.5 m");
  EXPECT_EQ(text(byFFmpeg, 3001), str(tags, "com.apple.quicktime.make"));
  EXPECT_EQ(text(byFFmpeg, 3002), str(tags, "com.apple.quicktime.model"));
}

// Video kinds with readers of their own and the generic kinds, in process
// and through a running Fennick: sizes and running times as ffprobe says.
TEST_F(readItems, VideoKindsOnBothRoads) {
  if (!haveTools()) GTEST_SKIP() << "ImageMagick, exiftool or ffmpeg absent";
  const std::string dir = testenv::freshDir("kinds");
  const std::vector<std::pair<std::string, std::vector<std::string>>> kinds = {
      {"a.avi", {"-c:v", "mjpeg", "-c:a", "pcm_s16le"}},
      {"f.flv", {"-c:v", "libx264", "-c:a", "aac"}},
      {"p.mpg", {"-c:v", "mpeg2video", "-c:a", "mp2"}},
      {"k.mkv", {"-c:v", "libx264", "-c:a", "aac"}},
      {"w.wmv", {"-c:v", "wmv2", "-c:a", "wmav2"}},
  };
  std::vector<std::pair<std::string, uint32_t>> read2;
  for (const auto& [name, args] : kinds) {
    const std::string file = dir + "/" + name;
    std::vector<std::string> a = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                  "testsrc=size=320x240:rate=25:duration=5", "-f", "lavfi", "-i", "sine=duration=5"};
    a.insert(a.end(), args.begin(), args.end());
    a.push_back(file);
    ASSERT_EQ(testenv::run(a), 0);
    read2.emplace_back(file, read(file));
    read2.emplace_back(file, readByGenerator(file));
  }
  catalog();
  for (const auto& [file, id] : read2) {
    SCOPED_TRACE(file + " " + std::to_string(id));
    const QJsonObject probe = ffprobeReading(file);
    const QJsonObject video = firstStream(probe, "video");
    EXPECT_EQ(text(id, 1701), str(video, "width"));
    EXPECT_EQ(text(id, 1702), str(video, "height"));
    const double seconds = num(probe.value("format").toObject(), "duration");
    const std::string t = text(id, 1704);
    EXPECT_TRUE(t == runningTime(seconds) || t == runningTime(seconds - 1) || t == runningTime(seconds + 1)) << t;
  }
}

// The one-line descriptions of the movies the readers recorded, on both
// roads: size, codec and frame rate as ffprobe reads them.
TEST_F(readItems, MovieDescriptionsAgreeWithFfprobe) {
  if (!haveTools()) GTEST_SKIP() << "ImageMagick, exiftool or ffmpeg absent";
  const std::string dir = testenv::freshDir("described");
  const std::vector<std::pair<std::string, std::vector<std::string>>> kinds = {
      {"h264.mp4", {"-c:v", "libx264", "-pix_fmt", "yuv420p"}},
      {"hevc.mp4", {"-c:v", "libx265", "-pix_fmt", "yuv420p", "-tag:v", "hvc1", "-x265-params", "log-level=error"}},
      {"prores.mov", {"-c:v", "prores_ks", "-profile:v", "3"}},
      {"clip.mkv", {"-c:v", "libx264", "-pix_fmt", "yuv420p"}},
  };
  std::vector<std::pair<std::string, uint32_t>> read2;
  for (const auto& [name, args] : kinds) {
    const std::string file = dir + "/" + name;
    std::vector<std::string> a = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                  "testsrc=size=640x360:rate=25:duration=3"};
    a.insert(a.end(), args.begin(), args.end());
    a.push_back(file);
    if (testenv::run(a) != 0) {
      ADD_FAILURE() << "ffmpeg made no " << name;
      continue;
    }
    read2.emplace_back(file, read(file));
    read2.emplace_back(file, readByGenerator(file));
  }
  catalog();
  for (const auto& [file, id] : read2) {
    SCOPED_TRACE(file + " " + std::to_string(id));
    const QJsonObject video = firstStream(ffprobeReading(file), "video");
    const std::string d = dbTestUtf8(miItemDescription(catId, id, true));
    const std::string size = str(video, "width") + " x " + str(video, "height");
    EXPECT_NE(d.find(",  " + size + " (1.78:1 (16:9)), "), std::string::npos) << d;
    const std::string rate = str(video, "r_frame_rate");
    EXPECT_EQ(d.substr(d.size() - 8), ", " + rate.substr(0, rate.find('/')) + " Fps") << d;
    // The codec as the reader keeps it (ffprobe's name or the stream's tag),
    // under its display name.
    const std::string name = str(video, "codec_name").substr(0, 4), tag = str(video, "codec_tag_string");
    auto shown = [](const std::string& four) {
      const uint32_t c = uint32_t(uint8_t(four[0])) << 24 | uint32_t(uint8_t(four[1])) << 16 |
                         uint32_t(uint8_t(four[2])) << 8 | uint8_t(four[3]);
      return dbTestUtf8(miVideoCodecName(c));
    };
    const std::string container = file.ends_with(".mkv") ? "MKV" : "MOV";
    EXPECT_TRUE(d.find(container + " (" + shown(name) + ")") != std::string::npos ||
                (tag.size() == 4 && d.find(container + " (" + shown(tag) + ")") != std::string::npos))
        << d << " / " << name << " " << tag;
  }
}

// The generic video reader's kinds, each read with movie information and
// previews on and off. With both off the scan does not read a movie; with
// movie information its facts are ffprobe's; with previews alone the frame
// grab's facts make the record.
TEST_F(readItems, GenericVideoKindsWithPreviewsAndInformationOnAndOff) {
  if (!haveTools()) GTEST_SKIP() << "ImageMagick, exiftool or ffmpeg absent";
  const std::string dir = testenv::freshDir("generic");
  const std::vector<std::pair<std::string, std::vector<std::string>>> kinds = {
      {"w.wmv", {"-c:v", "wmv2", "-c:a", "wmav2"}},
      {"d.dv", {"-vf", "scale=720:576,setsar=1", "-c:v", "dvvideo", "-pix_fmt", "yuv420p", "-r", "25", "-an"}},
      {"t.m2ts", {"-c:v", "mpeg2video", "-c:a", "mp2", "-mpegts_m2ts_mode", "1"}},
      {"k.mkv", {"-c:v", "libx264", "-c:a", "aac"}},
      {"b.webm", {"-c:v", "libvpx", "-c:a", "libvorbis", "-deadline", "realtime"}},
      {"g.3gp", {"-vf", "scale=176:144", "-c:v", "h263", "-c:a", "aac", "-ar", "8000", "-ac", "1"}},
      {"x.mxf", {"-c:v", "mpeg2video", "-c:a", "pcm_s16le", "-ar", "48000"}},
  };
  struct readOf {
    std::string file;
    bool info, previews;
    uint32_t id;
  };
  std::vector<readOf> reads;
  for (const auto& [name, args] : kinds) {
    const std::string file = dir + "/" + name;
    std::vector<std::string> a = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                  "testsrc=size=320x240:rate=25:duration=4", "-f", "lavfi", "-i", "sine=duration=4"};
    a.insert(a.end(), args.begin(), args.end());
    a.push_back(file);
    if (testenv::run(a) != 0) {
      ADD_FAILURE() << "ffmpeg made no " << name;
      continue;
    }
    scan.form.movieInfos = scan.form.moviePreviews = 0;
    itemInfo none{};
    imgtest::path p(file);
    EXPECT_EQ(scnReadInProcess(&scan, &none, p.s, 0), stNotFound) << name << ": no movie wanted";
    for (int info = 0; info < 2; ++info) {
      scan.form.movieInfos = uint8_t(info);
      scan.form.moviePreviews = uint8_t(!info || scan.itemCount % 2);
      reads.push_back({file, info != 0, scan.form.moviePreviews != 0, read(file)});
    }
  }
  scan.form.movieInfos = scan.form.moviePreviews = 1;
  catalog();
  for (const readOf& r : reads) {
    SCOPED_TRACE(r.file + (r.info ? " info" : " no info") + (r.previews ? " previews" : " no previews"));
    const QJsonObject probe = ffprobeReading(r.file);
    const QJsonObject video = firstStream(probe, "video");
    // A frame grab gives the displayed width of non-square pixels (DV's
    // 16:15, H.263's 12:11): ffprobe's width times the sample aspect.
    const std::string sar = str(video, "sample_aspect_ratio");
    int sarW = 1, sarH = 1;
    if (std::sscanf(sar.c_str(), "%d:%d", &sarW, &sarH) != 2 || sarW <= 0 || sarH <= 0) sarW = sarH = 1;
    const std::string shown = std::to_string(std::lround(num(video, "width") * sarW / sarH));
    const std::string width = text(r.id, 1701);
    EXPECT_TRUE(width == str(video, "width") || (r.previews && width == shown)) << width << " " << sar;
    EXPECT_EQ(text(r.id, 1702), str(video, "height"));
    const double seconds = num(probe.value("format").toObject(), "duration");
    const std::string t = text(r.id, 1704);
    EXPECT_TRUE(t == runningTime(seconds) || t == runningTime(seconds - 1) || t == runningTime(seconds + 1)) << t;
    if (r.info) {
      const std::string rate = str(video, "r_frame_rate");
      const std::string d = dbTestUtf8(miItemDescription(catId, r.id, false));
      EXPECT_NE(d.find(", " + rate.substr(0, rate.find('/')) + " Fps"), std::string::npos) << d;
    }
  }
}

// A WMA file through both programs: the reader is registered in each.
TEST_F(readItems, AWmaOnBothRoads) {
  if (!haveTools()) GTEST_SKIP() << "ImageMagick, exiftool or ffmpeg absent";
  const std::string wma = testenv::freshDir("wma") + "/song.wma";
  ASSERT_EQ(testenv::run({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=duration=12", "-ac", "2", "-c:a",
                          "wmav2", "-b:a", "128k", "-metadata", "title=Blue", "-metadata", "artist=Quartet",
                          "-metadata", "album=Kind", wma}),
            0);
  const uint32_t inProcess = read(wma), byGenerator = readByGenerator(wma);
  catalog();
  const double seconds = num(ffprobeReading(wma).value("format").toObject(), "duration");
  for (uint32_t id : {inProcess, byGenerator}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(text(id, audioTagFieldBase + atTitle), "Blue");
    EXPECT_EQ(text(id, audioTagFieldBase + atArtist), "Quartet");
    EXPECT_EQ(text(id, audioTagFieldBase + atAlbum), "Kind");
    const std::string d = dbTestUtf8(miItemDescription(catId, id, false));
    EXPECT_EQ(d.rfind(runningTime(std::round(seconds)) + " WMA", 0), 0u) << d;
    EXPECT_NE(d.find(", 2 channels, 128 kbps, 44100 Hz"), std::string::npos) << d;
  }
}

TEST_F(readItems, AnMp3WithItsTags) {
  if (!haveTools()) GTEST_SKIP() << "ImageMagick, exiftool or ffmpeg absent";
  const std::string mp3 = testenv::freshDir("song") + "/song.mp3";
  ASSERT_EQ(testenv::run({"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "sine=duration=75", "-c:a",
                          "libmp3lame", "-b:a", "128k", "-metadata", "title=Blue in Green", "-metadata",
                          "artist=Quartet", "-metadata", "album=Kind", mp3}),
            0);
  const uint32_t id = read(mp3);
  catalog();
  const QJsonObject probe = ffprobeReading(mp3);
  const QJsonObject format = probe.value("format").toObject();
  const QJsonObject tags = format.value("tags").toObject();
  EXPECT_EQ(text(id, 1704), runningTime(num(format, "duration")));
  EXPECT_EQ(text(id, audioTagFieldBase + atTitle), str(tags, "title"));
  EXPECT_EQ(text(id, audioTagFieldBase + atArtist), str(tags, "artist"));
  EXPECT_EQ(text(id, audioTagFieldBase + atAlbum), str(tags, "album"));
}

// One file of each kind of the MP4, ADTS, FLAC, AIFF, Ogg and DSF readers: the
// running time, the rate and channels where the record keeps them, the bit
// rate of the MP4 file, and the tags, as ffprobe reads them.
TEST_F(readItems, AudioKindsWithTheirTags) {
  if (!haveTools()) GTEST_SKIP() << "ImageMagick, exiftool or ffmpeg absent";
  const std::vector<std::string> files = audioTest::audioKinds(testenv::freshDir("kinds"), "Kind Title", "Kind Artist");
  ASSERT_EQ(files.size(), 9u);
  std::vector<uint32_t> ids;
  for (const std::string& f : files) ids.push_back(read(f));
  catalog();
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string ext = std::filesystem::path(files[i]).extension().string();
    SCOPED_TRACE(files[i]);
    const QJsonObject probe = ffprobeReading(files[i]);
    const QJsonObject format = probe.value("format").toObject();
    const QJsonObject stream = firstStream(probe, "audio");
    // ffprobe puts the tags of an Ogg stream on the stream.
    const QJsonObject tags = (format.contains("tags") ? format : stream).value("tags").toObject();
    const uint32_t id = ids[i];
    const bool ogg = ext == ".ogg" || ext == ".opus" || ext == ".oga" || ext == ".spx";
    if (ogg) {
      // The running-time field of an Ogg record stays empty as designed (its
      // accessor gives no seconds); the record holds them.
      const uint8_t* d = nullptr;
      uint32_t n = 0;
      ASSERT_EQ(dbItemMediaInfoRef(catId, id, &n, &d), stOk);
      EXPECT_NEAR(getBE16(d + 2), num(format, "duration"), 1.0);
    } else if (ext != ".aac") {  // ffprobe estimates an ADTS stream's time from its first frames
      EXPECT_EQ(text(id, 1704), runningTime(num(format, "duration")));
    }
    if (ext != ".spx") {  // exiftool reads nothing of a Speex file
      EXPECT_EQ(text(id, audioTagFieldBase + atTitle), str(tags, "title"));
      EXPECT_EQ(text(id, audioTagFieldBase + atArtist), str(tags, "artist"));
    }
    if (ext == ".flac" || ext == ".aif" || ext == ".ogg" || ext == ".opus" || ext == ".oga" || ext == ".spx") {
      EXPECT_EQ(text(id, 1709), grouped(num(stream, "sample_rate")) + " Hz");
    }
    if (ext != ".m4a" && ext != ".aac") {
      EXPECT_EQ(text(id, 1707).substr(0, 1), str(stream, "channels"));
    }
    if (ext == ".m4a") {
      EXPECT_NEAR(std::atof(text(id, 1708).c_str()), num(stream, "bit_rate") / 1000, num(stream, "bit_rate") / 1000 * 0.03);
    }
  }
}

// The corpus's FLAC in Ogg named ".oggflac" has the type code FLAC, whose
// reader refuses that name; Theora video in Ogg reaches no reader.
TEST_F(readItems, OggCorpusFilesThatStayUnread) {
  const std::string dir = testenv::corpusDir() + "/mutagen-audio";
  if (testenv::corpusDir().empty() || !std::filesystem::exists(dir + "/empty.oggflac")) GTEST_SKIP() << "no corpus";
  for (const char* name : {"empty.oggflac", "sample_bitrate.oggtheora"}) {
    SCOPED_TRACE(name);
    imgtest::path p(dir + "/" + name);
    uint32_t code = 0;
    ftTypeCodeOfPath(p.s, &code);
    if (std::string(name) == "empty.oggflac") {
      EXPECT_EQ(code, ftCode("FLAC"));
    }
    smdResult r = smdReadInProcess(p.s, smdOptionsFromScan(scan.form), 0);
    EXPECT_EQ(r.facts.gotMediaInfo, 0);
    EXPECT_EQ(r.facts.gotMetadata, 0);
    smdFreeResult(&r);
  }
}

// A TIFF on both roads, and a JPEG whose only caption, keywords and city are
// XMP through Fennick, which reads XMP.
TEST_F(readItems, ATiffAndAnXmpOnlyJpeg) {
  if (!haveTools()) GTEST_SKIP() << "ImageMagick, exiftool or ffmpeg absent";
  const std::string dir = testenv::freshDir("tiff");
  const std::string tif = dir + "/photo.tif", jpg = dir + "/xmp.jpg";
  ASSERT_TRUE(imgtest::convert({"-size", "320x200", "gradient:red-blue", "-density", "300", "-units",
                                "PixelsPerInch", "-compress", "LZW", tif}));
  ASSERT_EQ(testenv::run({"exiftool", "-q", "-overwrite_original", "-Make=Testcam", "-Model=T 2",
                          "-DateTimeOriginal=2021:06:07 08:09:10", "-GPSLatitude=48.1333", "-GPSLatitudeRef=N",
                          "-GPSLongitude=11.5", "-GPSLongitudeRef=W", "-IPTC:City=Zürich",
                          "-IPTC:Caption-Abstract=A TIFF caption", tif}),
            0);
  ASSERT_TRUE(imgtest::convert({"-size", "320x200", "gradient:red-blue", jpg}));
  ASSERT_EQ(testenv::run({"exiftool", "-q", "-overwrite_original", "-XMP-dc:Description=An XMP caption",
                          "-XMP-photoshop:City=Köln", "-XMP-dc:Subject=one", "-XMP-dc:Subject=two", jpg}),
            0);
  const uint32_t inProcess = read(tif), xmp = readByGenerator(jpg), generated = readByGenerator(tif);
  catalog();
  const auto all = exiftoolReading({tif, jpg});
  const QJsonObject& t = all.at(tif);
  for (uint32_t id : {inProcess, generated}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(text(id, 1701), str(t, "IFD0:ImageWidth"));
    EXPECT_EQ(text(id, 1702), str(t, "IFD0:ImageHeight"));
    EXPECT_EQ(text(id, 3001), str(t, "IFD0:Make"));
    EXPECT_EQ(text(id, 3002), str(t, "IFD0:Model"));
    EXPECT_EQ(text(id, 3106), dotsDate(str(t, "ExifIFD:DateTimeOriginal")));
    double lat = 0, lon = 0;
    ASSERT_TRUE(position(text(id, 3111), &lat, &lon)) << text(id, 3111);
    EXPECT_NEAR(lat, num(t, "Composite:GPSLatitude"), 1e-4);
    EXPECT_NEAR(lon, num(t, "Composite:GPSLongitude"), 1e-4);
    EXPECT_EQ(text(id, 2000 + iptcCity), str(t, "IPTC:City"));
    EXPECT_EQ(text(id, 2000 + iptcCaption), str(t, "IPTC:Caption-Abstract"));
  }
  const QJsonObject& j = all.at(jpg);
  EXPECT_EQ(text(xmp, 2000 + iptcCaption), str(j, "XMP-dc:Description"));
  EXPECT_EQ(text(xmp, 2000 + iptcCity), str(j, "XMP-photoshop:City"));
  EXPECT_EQ(text(xmp, 1701), str(j, "File:ImageWidth"));
}

// A WAVE file whose "_PMX" chunk holds the packet exiftool wrote as a
// sidecar, read by a running generator: the reply passes the host's check
// and the item's IPTC and EXIF texts are exiftool's reading of the packet.
TEST_F(readItems, AWaveFileWithXmpThroughTheGenerator) {
  if (!haveTools()) GTEST_SKIP() << "ImageMagick, exiftool or ffmpeg absent";
  const std::string dir = testenv::freshDir("wavexmp");
  const std::string wav = dir + "/rain.wav", sidecar = dir + "/rain.xmp";
  ASSERT_EQ(testenv::run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=2", wav}), 0);
  ASSERT_EQ(testenv::run({"exiftool", "-q", "-o", sidecar, "-XMP-dc:Subject=Rain", "-XMP-dc:Subject=Wind",
                          "-XMP-dc:Description=A storm", "-XMP-exif:GPSLatitude=47.37N",
                          "-XMP-exif:GPSLongitude=8.54E"}),
            0);
  std::string bytes = testenv::readFile(wav), packet = testenv::readFile(sidecar);
  ASSERT_GT(bytes.size(), 12u);
  if (packet.size() & 1) packet += ' ';
  auto le32 = [](uint64_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  bytes += "_PMX" + le32(packet.size()) + packet;
  bytes.replace(4, 4, le32(bytes.size() - 8));
  testenv::writeFile(wav, bytes);
  const uint32_t id = readByGenerator(wav);
  catalog();
  const QJsonObject j = exiftoolReading({sidecar}).at(sidecar);
  EXPECT_EQ(text(id, 2000 + iptcCaption), str(j, "XMP-dc:Description"));
  const QJsonArray subjects = j.value("XMP-dc:Subject").toArray();
  ASSERT_EQ(subjects.size(), 2);
  const std::string keywords = text(id, 2000 + iptcFieldAllKeywordsLine);
  for (const auto& k : subjects) EXPECT_NE(keywords.find(k.toString().toStdString()), std::string::npos) << keywords;
  double lat = 0, lon = 0;
  ASSERT_TRUE(position(text(id, 3111), &lat, &lon)) << text(id, 3111);
  EXPECT_NEAR(lat, num(j, "XMP-exif:GPSLatitude"), 1e-4);
  EXPECT_NEAR(lon, num(j, "XMP-exif:GPSLongitude"), 1e-4);
}

// The corpus's JPEGs: sizes, makers, the original date and the position.
TEST_F(readItems, TheCorpusPhotos) {
  const std::string root = testenv::corpusDir();
  if (root.empty() || !testenv::haveTool("exiftool")) GTEST_SKIP() << "no corpus or no exiftool";
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    const std::string ext = e.path().extension().string();
    if (e.is_regular_file() && (ext == ".jpg" || ext == ".JPG" || ext == ".jpeg")) files.push_back(e.path().string());
  }
  if (files.empty()) GTEST_SKIP() << "no JPEG in the corpus";
  std::vector<uint32_t> ids;
  for (const std::string& f : files) ids.push_back(read(f));
  catalog();
  const auto all = exiftoolReading(files);
  size_t dated = 0, placed = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    const auto it = all.find(files[i]);
    if (it == all.end() || !it->second.contains("File:ImageWidth")) continue;  // exiftool found no frame either
    const QJsonObject& t = it->second;
    const uint32_t id = ids[i];
    SCOPED_TRACE(files[i]);
    // A picture turned by a quarter is described as it is shown; the walk
    // keeps the orientation of the first directory that states one.
    std::string orientation;
    const bool turned = exiftoolCompare::firstText(t, "Orientation", &orientation) && std::stoi(orientation) >= 5;
    EXPECT_EQ(text(id, 1701), str(t, turned ? "File:ImageHeight" : "File:ImageWidth"));
    EXPECT_EQ(text(id, 1702), str(t, turned ? "File:ImageWidth" : "File:ImageHeight"));
    if (t.value("IFD0:Make").isString()) {
      EXPECT_EQ(trimmed(text(id, 3001)), trimmed(str(t, "IFD0:Make")));
    }
    if (t.value("IFD0:Model").isString()) {
      EXPECT_EQ(trimmed(text(id, 3002)), trimmed(str(t, "IFD0:Model")));
    }
    const std::string date = str(t, "ExifIFD:DateTimeOriginal");
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    if (std::sscanf(date.c_str(), "%4d:%2d:%2d %2d:%2d", &y, &mo, &d, &h, &mi) == 5 && y >= 1980 && mo >= 1 &&
        mo <= 12 && d >= 1 && d <= 31 && h < 24 && mi < 60) {
      EXPECT_EQ(text(id, 3106), dotsDate(date));
      ++dated;
    }
    if (t.contains("Composite:GPSLatitude") && t.contains("Composite:GPSLongitude")) {
      const double wantLat = num(t, "Composite:GPSLatitude"), wantLon = num(t, "Composite:GPSLongitude");
      if (wantLat == 0 || wantLon == 0) continue;  // the record keeps no position on either line
      double lat = 0, lon = 0;
      ASSERT_TRUE(position(text(id, 3111), &lat, &lon)) << text(id, 3111);
      EXPECT_NEAR(lat, wantLat, 1e-4);
      EXPECT_NEAR(lon, wantLon, 1e-4);
      ++placed;
    }
  }
  EXPECT_GT(dated, 0u);
  EXPECT_GT(placed, 0u);
}

}  // namespace

// A movie's values from exiftool's XML (canned documents), and the movie
// reader over the real tools on movies made here with ffmpeg and exiftool
// and on the corpus's QuickTime movie, against ffprobe and exiftool.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/conversion.h"
#include "core/itemEntries.h"
#include "logCapture.h"
#include "logPrefs.h"
#include "prefs/options.h"
#include "system/fileTypeEngine.h"
#include "readers/image/mediaInfo.h"
#include "readers/media/miMOV.h"
#include "testEnv.h"
#include "tools/exiftoolEngine.h"
#include "tools/ffmpegEngine.h"
#include "tools/toolsFixtures_test.h"

namespace {

using toolsTest::owned;
using toolsTest::store;

// An empty or missing block gives "", so tests can compare an unfilled field directly.
std::string text(const strBlock& s) { return strLength(s) ? strToFileName(s) : ""; }

// Wraps the elements of a test in the RDF shell of exiftool's XML output, so that each test writes
// only the tags it is about. The caller owns the result.
strBlock document(const std::string& body) {
  return strFromUtf8("<?xml version='1.0' encoding='UTF-8'?>\n<rdf:RDF>\n<rdf:Description rdf:about='m.mp4'>\n" + body +
                     "</rdf:Description>\n</rdf:RDF>\n");
}

// The records xftMovieInfo fills, freed at the end.
struct targets {
  // Everything starts zeroed, because xftMovieInfo fills a movie field only when it is zero and
  // raises only an EXIF version of 0. A test that wants a value kept sets it before read().
  audioTagHolder holder{};
  exifInfoRecord exif{};
  iptcStrings iptc{};
  TLVBuffer values{};
  movieInfoRecord info{};
  // The records own the texts put into them and each kind has its own release; the IPTC texts are
  // freed slot by slot.
  ~targets() {
    audioTagHolderFree(&holder);
    exifFreeInfo(&exif);
    for (strBlock& s : iptc.texts) memFreeDA(&s);
    std::free(values.data);
  }
  // The document is never empty, so xftMovieInfo takes it as given: exiftool is not run, the path
  // need not exist, and the text stays owned by doc. The movie record is passed in every case, so
  // the technical gaps are read even without IPTC.
  statusCode read(const std::string& body, bool withIptc = true, bool withValues = true) {
    owned doc(document(body));
    owned path("/m/m.mp4");
    return xftMovieInfo(path.s, &holder, &exif, withIptc ? &iptc : nullptr, withValues ? &values : nullptr, &doc.s,
                        &info);
  }
  std::string iptcText(uint32_t slot) const { return text(iptc.texts[slot]); }
  bool hasValue(uint16_t key, std::string* v = nullptr) const {
    const uint8_t* d = nullptr;
    uint16_t n = 0;
    if (memFindTLV(values.data, values.used, key, &d, &n) != stOk) return false;
    // The value has a length and no promised terminator, so exactly n bytes are copied out.
    if (v) v->assign(reinterpret_cast<const char*>(d), n);
    return true;
  }
};

}  // namespace

// Covers both scales and rounding: "37248" is 37.248 and goes down to 37, "37500" is 37.5 and goes
// up to 38, and "2 Gbps" is 2 * 1000000. Texts without a leading number give 0.
TEST(xftMovie, BitrateTexts) {
  struct {
    const char* text;
    uint32_t kbps;
  } const cases[] = {{"37248", 37},     {"37500", 38},  {"1.2 Mbps", 1200}, {"128 kbps", 128},
                     {"35.7 kbps", 36}, {"2 Gbps", 2000000}, {"abc", 0},    {"", 0}};
  for (const auto& c : cases) {
    owned t(strFromUtf8(c.text));
    EXPECT_EQ(xftBitrateKbps(t.s), c.kbps) << c.text;
  }
}

// The first block leaves every field zero and expects all of them filled; the second presets two
// fields and expects them untouched.
TEST(xftMovie, TechnicalGaps) {
  {
    logCapture log(2);
    targets t;
    // The maximum rate stands before the average on purpose: the order of the names in the lookup
    // must decide, not the order in the XML. Had the maximum won, 99000 would have given 99.
    ASSERT_EQ(t.read(" <QuickTime:Duration>12.50 s</QuickTime:Duration>\n"
                     " <Composite:ImageSize>1920x1080</Composite:ImageSize>\n"
                     " <Track1:MaxBitrate>99000</Track1:MaxBitrate>\n"
                     " <Track1:AverageBitrate>1.2 Mbps</Track1:AverageBitrate>\n"
                     " <Track1:VideoFrameRate>29.97</Track1:VideoFrameRate>\n"),
              stOk);
    EXPECT_DOUBLE_EQ(t.info.duration, 12.5);
    EXPECT_EQ(t.info.width, 1920u);
    EXPECT_EQ(t.info.height, 1080u);
    EXPECT_EQ(t.info.bitRate, 1200u) << "the average before the maximum";
    EXPECT_FLOAT_EQ(t.info.frameRate, 29.97f);
    EXPECT_TRUE(log.has("XFT: found image dimensions (1920x1080)."));
  }
  {
    logCapture log(2);
    targets t;
    // The gap test compares with 0.0, so -1 must survive although the XML carries a duration of
    // 12.50 s.
    t.info.duration = -1;  // ffprobe's "no duration" is no gap
    t.info.frameRate = 25;
    t.read(" <QuickTime:Duration>12.50 s</QuickTime:Duration>\n <Track1:VideoFrameRate>30</Track1:VideoFrameRate>\n");
    EXPECT_EQ(t.info.duration, -1);
    EXPECT_EQ(t.info.frameRate, 25);
    // Without an image size tag both dimensions stay 0, and the log line is still written.
    EXPECT_EQ(t.info.width, 0u);
    EXPECT_TRUE(log.has("XFT: found image dimensions (0x0)."));
  }
}

TEST(xftMovie, DescriptiveTags) {
  logPrefs prefs(0);
  // The store description goes into the tagged buffer only while this setting is on, so it must be
  // set before the read.
  prefs.setBool(prfScnShowPerformanceStats, true);
  targets t;
  ASSERT_EQ(t.read(" <ItemList:Description>Short</ItemList:Description>\n"
                   " <ItemList:LongDescription>Long C:\\&amp;x</ItemList:LongDescription>\n"
                   " <ItemList:StoreDescription>Store</ItemList:StoreDescription>\n"
                   " <ItemList:Title>Title</ItemList:Title>\n"
                   " <ItemList:Comment>Headline</ItemList:Comment>\n"
                   " <Keys:Copyright-eng-AU>(c) Us</Keys:Copyright-eng-AU>\n"
                   " <iTunes:ContentRating>PG</iTunes:ContentRating>\n"
                   " <ItemList:ContentCreateDate>2019:06:15 10:20:30</ItemList:ContentCreateDate>\n"
                   " <ItemList:Author>Author</ItemList:Author>\n"
                   " <ItemList:Album>Album</ItemList:Album>\n"
                   " <ItemList:Director>Director</ItemList:Director>\n"
                   " <ItemList:Genre>Drama</ItemList:Genre>\n"
                   " <ItemList:Category><rdf:Bag><rdf:li>Washington, D.C.</rdf:li><rdf:li>Trips</rdf:li></rdf:Bag>"
                   "</ItemList:Category>\n"
                   " <ItemList:Keyword>family, holiday;beach</ItemList:Keyword>\n"
                   " <ItemList:Encoder>Lavf59</ItemList:Encoder>\n"
                   " <QuickTime:CreateDate>2020:01:02 03:04:05</QuickTime:CreateDate>\n"
                   " <ItemList:Lyrics>La la</ItemList:Lyrics>\n"),
            stOk);
  EXPECT_EQ(t.iptcText(iptcCaption), "Long C:\\&x") << "plain XML: the backslash is a character";
  EXPECT_EQ(t.iptcText(iptcObjectName), "Title");
  EXPECT_EQ(t.iptcText(iptcHeadline), "Headline");
  EXPECT_EQ(t.iptcText(iptcCopyright), "(c) Us");
  EXPECT_EQ(t.iptcText(iptcUsageTerms), "PG");
  // A bag item is taken whole, so the comma in "Washington, D.C." does not split it, while the
  // single keyword text below is split at its comma and its semicolon.
  EXPECT_EQ(t.iptcText(iptcCategories), "Washington, D.C.\nTrips");
  EXPECT_EQ(t.iptcText(iptcKeywords), "family\nholiday\nbeach");
  // The text ends in 30 seconds but the expected time has 0: this time value is compared at whole
  // minutes.
  EXPECT_EQ(t.iptc.created, cnvFields2RwTime(2019, 6, 15, 10, 20, 0));
  EXPECT_EQ(t.exif.dateTime, t.iptc.created);
  // The version was 0 and was raised by the content creation date, the only tag that does so.
  EXPECT_EQ(t.exif.version, 1u);
  EXPECT_EQ(t.holder.year, 2019);
  EXPECT_EQ(text(t.holder.artist), "Author");
  EXPECT_EQ(text(t.holder.album), "Album");
  EXPECT_EQ(text(t.holder.composer), "Director");
  EXPECT_EQ(text(t.holder.genre), "Drama");
  EXPECT_EQ(text(t.holder.lyrics), "La la");
  EXPECT_EQ(text(t.exif.texts[exifSoftware]), "Lavf59");
  EXPECT_EQ(t.exif.dateTimeOriginal, cnvFields2RwTime(2020, 1, 2, 3, 4, 0));
  EXPECT_EQ(t.exif.captureDate.year, 2020);
  // The same text fills two fields: the time value above is expected with 0 seconds, while the
  // packed capture date keeps the 5.
  EXPECT_EQ(t.exif.captureDate.second, 5);
  std::string store;
  ASSERT_TRUE(t.hasValue(tvExtDescription, &store));
  EXPECT_EQ(store, "Store");

  // The capture date alone leaves the version and the year; the setting off
  // or no buffer: no extended description.
  prefs.setBool(prfScnShowPerformanceStats, false);
  targets q;
  q.read(" <QuickTime:CreateDate>2020:01:02 03:04:05</QuickTime:CreateDate>\n"
         " <ItemList:StoreDescription>Store</ItemList:StoreDescription>\n");
  EXPECT_NE(q.exif.dateTimeOriginal, 0u);
  EXPECT_EQ(q.exif.version, 0u);
  EXPECT_EQ(q.holder.year, 0);
  EXPECT_FALSE(q.hasValue(tvExtDescription));
  prefs.setBool(prfScnShowPerformanceStats, true);
  targets n;
  // The setting is on again here, so the missing buffer alone must keep the description out.
  n.read(" <ItemList:StoreDescription>Store</ItemList:StoreDescription>\n", true, false);
  EXPECT_EQ(n.values.used, 0u);

  // Without an IPTC record nothing descriptive is read; the gaps still are.
  targets none;
  none.read(" <ItemList:Title>Title</ItemList:Title>\n <ItemList:Artist>A</ItemList:Artist>\n"
            " <Composite:ImageSize>640x480</Composite:ImageSize>\n",
            false);
  // The artist belongs to the audio holder, which is passed here, yet it is read inside the IPTC
  // branch and so stays empty.
  EXPECT_EQ(text(none.holder.artist), "");
  EXPECT_EQ(none.info.width, 640u);
}

// The credit values carry escaped bold markup around each name; the expected texts show it
// removed, with one name a line.
TEST(xftMovie, Credits) {
  const std::string cast = " <XML:Cast>&lt;b&gt;Ann&lt;/b&gt;\n&lt;b&gt;Bob&lt;/b&gt;</XML:Cast>\n";
  const std::string producers = " <XML:Producers>&lt;b&gt;Pat&lt;/b&gt;</XML:Producers>\n";
  const std::string directors = " <XML:Directors>&lt;b&gt;Dee&lt;/b&gt;</XML:Directors>\n";
  targets t;
  t.read(cast + producers);
  // Each credit is its heading, a line feed and its names, with a blank line between two credits.
  // Producers appear here but not among the persons, who come only from cast and directors.
  EXPECT_EQ(text(t.holder.comment), "Cast\nAnn\nBob\n\nProducers\nPat");
  EXPECT_EQ(t.iptcText(iptcPersons), "Ann\nBob");
  targets d;
  d.read(directors);
  EXPECT_EQ(d.iptcText(iptcPersons), "Dee") << "no leading line feed";
  EXPECT_EQ(text(d.holder.comment), "Directors\nDee");
  targets both;
  // With both present the directors follow the cast after a single line feed; the two cases above
  // cover each of them alone.
  both.read(cast + directors);
  EXPECT_EQ(both.iptcText(iptcPersons), "Ann\nBob\nDee");
}

// Starts with an empty document, so the XML has to come from a real exiftool run on a real file,
// and must then be handed back for reuse. The other targets are null, which also checks that they
// may be left out.
TEST(xftMovie, DocumentHandBack) {
  if (!testenv::haveTool("exiftool")) GTEST_SKIP() << "exiftool absent";
  std::string file = testenv::freshDir("m") + "/a.mp4";
  if (!toolsTest::tool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:duration=1", "-metadata",
                                  "title=Read here", file})
           .ok())
    GTEST_SKIP() << "ffmpeg absent";
  owned path(file);
  iptcStrings iptc{};
  strBlock doc{};
  EXPECT_EQ(xftMovieInfo(path.s, nullptr, nullptr, &iptc, nullptr, &doc, nullptr), stOk);
  EXPECT_NE(text(doc).find("<ItemList:Title>Read here</ItemList:Title>"), std::string::npos);
  EXPECT_EQ(text(iptc.texts[iptcObjectName]), "Read here");
  // The text handed back belongs to the caller, unlike a document that was passed in filled, where
  // nothing changes hands.
  memFreeDA(&doc);
  for (strBlock& s : iptc.texts) memFreeDA(&s);
}

// ---- the movie reader over the real tools ---------------------------------------------------

namespace {

// exiftool answers with an array holding one object per file, ffprobe with a bare object; both
// come back as one object. Output that is no JSON gives an empty object.
QJsonObject json(const std::vector<std::string>& argv) {
  std::string out;
  testenv::run(argv, &out);
  QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString(out));
  return d.isArray() ? d.array()[0].toObject() : d.object();
}

// Sets up the movie tools for one test and takes them down again, so it must live as long as any
// readMovie that relies on them.
struct toolSession {
  logPrefs prefs{0};
  toolSession() {
    optionsRecord* r = optRecord();
    // The options record owns its path text, so the old one is freed before the new one is put in
    // its place.
    memFreeDA(&r->prfScnFFmpegPath);
    r->prfScnFFmpegPath = strFromFileName("");
    ffeRegisterHooks();
    EXPECT_TRUE(ffeAvailable(true, false, true));
  }
  ~toolSession() {
    // Clears the movie tools before the options record is released, so that a later test does not
    // inherit them.
    setMiMovieTools(nullptr);
    optReleaseRecord();
  }
};

// The recipe for one movie: ffmpeg makes it, exiftool adds tags if there are any, and cover says
// whether the reader must report cover art.
struct madeMovie {
  const char* name;
  std::vector<std::string> ffmpeg;   // arguments before the output file
  std::vector<std::string> exiftool; // tags written afterwards
  bool cover;
};

// The first movie covers item list tags, the second a fractional frame rate and QuickTime keys
// with a location, the third an attached cover picture as a second video stream.
// PreferCoverArtOffRunsNoExiftool uses the first entry and its width of 320, so the order matters.
const std::vector<madeMovie>& movies() {
  static const std::vector<madeMovie> m = {
      {"tags.mp4",
       {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=3", "-f", "lavfi", "-i", "sine=duration=3", "-c:v",
        "libx264", "-c:a", "aac", "-metadata", "title=My Title", "-metadata", "artist=Ann & Bob", "-metadata",
        "album=Alb", "-metadata", "comment=A comment", "-metadata", "genre=Drama", "-metadata", "description=Desc"},
       {"-ItemList:Keyword=family, holiday;beach", "-ItemList:LongDescription=Long C:\\&x"},
       false},
      {"keys.mov",
       {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=30000/1001:duration=3", "-c:v", "libx264", "-movflags",
        "use_metadata_tags", "-metadata", "com.apple.quicktime.make=Acme", "-metadata",
        "com.apple.quicktime.model=Cam 1", "-metadata",
        "com.apple.quicktime.location.ISO6709=-34.6037-058.3816+025.000/"},
       {},
       false},
      {"cover.m4v",
       {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=3", "-f", "lavfi", "-i",
        "color=red:size=96x128:duration=1", "-map", "0:v", "-map", "1:v", "-c:v:0", "libx264", "-c:v:1", "png",
        "-disposition:v:1", "attached_pic", "-frames:v:1", "1", "-metadata", "title=Covered", "-f", "mp4"},
       {},
       true},
  };
  return m;
}

// Gives the path of a movie in a fresh folder. A failed tool is reported with EXPECT, so the path
// is returned even then.
std::string makeMovie(const madeMovie& m) {
  std::string file = testenv::freshDir("movie") + "/" + m.name;
  std::vector<std::string> a = {"-v", "error", "-y"};
  a.insert(a.end(), m.ffmpeg.begin(), m.ffmpeg.end());
  // The output file has to come last: ffmpeg applies the options before it to that file.
  a.push_back(file);
  pf::runResult r = toolsTest::tool("ffmpeg", a);
  EXPECT_TRUE(r.ok()) << r.out;
  if (!m.exiftool.empty()) {
    // Without -overwrite_original exiftool would leave a copy of the untagged movie beside the
    // file.
    std::vector<std::string> x = {"-q", "-overwrite_original"};
    x.insert(x.end(), m.exiftool.begin(), m.exiftool.end());
    x.push_back(file);
    EXPECT_TRUE(toolsTest::tool("exiftool", x).ok());
  }
  return file;
}

// Runs the reader once, in the constructor, and keeps the entries it stored; the accessors then
// look values up in them.
struct readMovie {
  store s;
  DA preview{};
  miReadOptions o{};
  // preferCover decides whether exiftool is consulted, and ffmpeg = 0 turns off thumbnails read
  // through ffmpeg. The preview's longer side is limited to 160.
  explicit readMovie(const std::string& file, bool preferCover, int ffmpeg = 1) {
    o.scnMovieInfos = o.scnMoviePreviews = 1;
    o.scnFFmpegReadThumbnail = uint8_t(ffmpeg);
    o.moviePreviewSize = 160;
    o.moviePreviewPosition = 50;
    o.scnPreferMP4coverArt = preferCover;
    owned p(file);
    EXPECT_EQ(miMOV(p.s, &s.f, &preview, &o), 1);
  }
  ~readMovie() { memFreeDA(&preview); }
  mediaInfoRecord record() {
    mediaInfoRecord r{};
    uint32_t len = 0;
    uint8_t* d = nullptr;
    // The length is checked before the copy, so a missing or short entry gives a zeroed record and
    // the comparisons fail instead of reading past the data.
    if (memGetFDA(&s.f, 0, fdaMediaInfo, &len, &d) == stOk && len >= miRecordSize) std::memcpy(r.bytes, d, miRecordSize);
    return r;
  }
  // A missing audio record and a missing text both give "".
  std::string audio(uint32_t code) {
    uint32_t len = 0;
    uint8_t* d = nullptr;
    if (memGetFDA(&s.f, 0, fdaAudioTagRecord, &len, &d) != stOk) return "";
    strBlock t = audioTagText({d, len}, code);
    std::string v = text(t);
    memFreeDA(&t);
    return v;
  }
};

// ffprobe writes rates as fractions: "30000/1001" gives about 29.97. A text such as "0/0" gives 0
// instead of a division by zero.
double ratio(const QString& s) {
  QStringList p = s.split('/');
  return p.size() == 2 && p[1].toDouble() != 0 ? p[0].toDouble() / p[1].toDouble() : 0;
}

// exiftool's JSON writes number-like values without quotes, and QJsonValue::toString would give an
// empty text for those; the detour over QVariant turns them into text too.
std::string tagOf(const QJsonObject& x, const char* name) { return x[name].toVariant().toString().toStdString(); }

// The reader's records against ffprobe's streams and exiftool's tags.
void checkMovie(const std::string& file, bool cover) {
  // Adds the file's path to any failure below, since one test checks several movies.
  SCOPED_TRACE(file);
  QJsonObject probe = json({"ffprobe", "-v", "error", "-of", "json", "-show_format", "-show_streams", file});
  // -G1 puts the group into each key, which is what makes lookups such as "ItemList:Title" work.
  QJsonObject x = json({"exiftool", "-j", "-a", "-G1", file});
  QJsonObject video;
  // Takes the first video stream that is not an attached picture; otherwise a cover could be
  // compared in place of the movie itself.
  for (const QJsonValue& v : probe["streams"].toArray())
    if (v.toObject()["codec_type"] == "video" && v.toObject()["disposition"].toObject()["attached_pic"].toInt() == 0) {
      video = v.toObject();
      break;
    }
  QJsonObject format = probe["format"].toObject();

  readMovie r(file, true);
  mediaInfoRecord rec = r.record();
  EXPECT_EQ(rec.type(), mtMovie);
  // The record holds whole seconds, cut and not rounded: 3.9 would be stored as 3.
  EXPECT_EQ(rec.word2(), uint16_t(format["duration"].toString().toDouble()));
  EXPECT_EQ(rec.width(), video["width"].toInt());
  EXPECT_EQ(rec.height(), video["height"].toInt());
  const double fps = ratio(video["avg_frame_rate"].toString());
  // The record keeps only the whole part, 29 for 30000/1001; the exact rate is checked separately
  // below.
  EXPECT_EQ(rec.word8(), uint32_t(fps));
  // The stored code has room for four characters, so a longer codec name is cut before it is
  // compared.
  std::string codec = video["codec_name"].toString().toStdString().substr(0, 4);
  EXPECT_EQ(rec.word12(), ftCode(codec.c_str()));
  const bool fractional = std::abs(fps - std::round(fps)) > 0.001;
  std::string v;
  // The exact rate is stored only when the whole number loses something: expected for 29.97,
  // absent for 25.
  EXPECT_EQ(r.s.tagged(tvFrameRate, &v), fractional);
  if (fractional) {
    float f;
    std::memcpy(&f, v.data(), 4);
    EXPECT_NEAR(f, fps, 0.01);
  }
  ASSERT_TRUE(r.s.tagged(tvVideoBitRate, &v));
  uint32_t kbps;
  std::memcpy(&kbps, v.data(), 4);
  // ffprobe gives bits per second, and the integer division cuts the remainder, unlike
  // xftBitrateKbps, which rounds.
  EXPECT_EQ(kbps, uint32_t(format["bit_rate"].toString().toLongLong() / 1000));
  EXPECT_EQ(r.o.mediaType, mtMovie);
  EXPECT_TRUE(r.o.gotPreview);
  // The limit applies to the longer side: a frame of 320x240 scaled to fit is 160x120.
  EXPECT_LE(std::max(r.o.previewWidth, r.o.previewHeight), 160);
  EXPECT_EQ(r.o.gotCoverArt, cover);
  // Entries are counted by deleting them until none is left, so this must come after the record
  // has been read. More than one would mean the reader stored its facts twice.
  int entries = 0;
  while (memDeleteFDA(&r.s.f, 0, fdaMediaInfo) == stOk) ++entries;
  EXPECT_EQ(entries, 1);

  // The QuickTime keys.
  QJsonObject tags = format["tags"].toObject();
  // The record owns its texts and is freed after the location checks.
  exifInfoRecord e = r.s.exif();
  const std::string make = tags["com.apple.quicktime.make"].toString().toStdString();
  // A movie without these keys gives "" on both sides, so this also checks that no maker is
  // invented.
  EXPECT_EQ(text(e.texts[exifMaker]), make);
  EXPECT_EQ(text(e.texts[exifModel]), tags["com.apple.quicktime.model"].toString().toStdString());
  const QString location = tags["com.apple.quicktime.location.ISO6709"].toString();
  if (!location.isEmpty()) {
    double lat, lon;
    // The numbers of an ISO 6709 text follow each other without blanks, and each sign ends the
    // number before it: "-34.6037-058.3816+025.000/" reads as -34.6037 and -58.3816, hence S and
    // W.
    ASSERT_EQ(sscanf(location.toUtf8().constData(), "%lf%lf", &lat, &lon), 2);
    EXPECT_EQ(e.latitude.ref, lat < 0 ? 'S' : 'N');
    EXPECT_EQ(e.longitude.ref, lon < 0 ? 'W' : 'E');
    EXPECT_NEAR(exifGpsDegreesD(e.latitude), lat, 1e-3);
    EXPECT_NEAR(exifGpsDegreesD(e.longitude), lon, 1e-3);
  }
  exifFreeInfo(&e);

  // The item list, as exiftool reads it.
  auto same = [&](const char* tag, const std::string& ours) {
    // Compares only tags that exiftool reports; a tag missing there is not checked on our side.
    if (x.contains(tag)) {
      EXPECT_EQ(ours, tagOf(x, tag)) << tag;
    }
  };
  same("ItemList:Title", r.s.iptc(iptcObjectName));
  same("ItemList:Comment", r.s.iptc(iptcHeadline));
  same("ItemList:LongDescription", r.s.iptc(iptcCaption));
  // The caption takes the long description first, so the short one is expected only in a movie
  // without a long one. The first movie carries both.
  if (!x.contains("ItemList:LongDescription")) same("ItemList:Description", r.s.iptc(iptcCaption));
  same("ItemList:Artist", r.audio(atArtist));
  same("ItemList:Album", r.audio(atAlbum));
  same("ItemList:Genre", r.audio(atGenre));
  if (x.contains("ItemList:Keyword")) {
    // The keywords were written as "family, holiday;beach", so this also checks the split at both
    // separators; a carriage return stands between the stored items.
    EXPECT_EQ(r.s.iptc(iptcKeywords), "beach\rfamily\rholiday");  // the stored field lists them sorted
  }
}

}  // namespace

TEST(miMOVTools, MadeMoviesAgreeWithFFprobeAndExiftool) {
  if (!testenv::haveTool("ffmpeg") || !testenv::haveTool("ffprobe") || !testenv::haveTool("exiftool"))
    GTEST_SKIP() << "ffmpeg or exiftool absent";
  // One session serves all the movies and ends after the last check.
  toolSession tools;
  for (const madeMovie& m : movies()) checkMovie(makeMovie(m), m.cover);
}

TEST(miMOVTools, PreferCoverArtOffRunsNoExiftool) {
  if (!testenv::haveTool("ffmpeg") || !testenv::haveTool("ffprobe")) GTEST_SKIP() << "ffmpeg absent";
  toolSession tools;
  // This movie does carry a title and an artist, so their absence from the result shows that the
  // tags were not read.
  readMovie r(makeMovie(movies()[0]), false);
  EXPECT_FALSE(r.s.has(iptcEntryType)) << "the titles come only from exiftool";
  EXPECT_FALSE(r.s.has(fdaAudioTagRecord));
  // The technical facts must not depend on the cover art option.
  EXPECT_EQ(r.record().width(), 320);
}

// An MP4 whose 64-bit media atom is cut short (its header ends the file):
// no frame comes from it, and its size and running time are still ffprobe's,
// whether cover art is preferred (as Fennick's own report has it by default)
// or not (as the program's scans do by default), with ffmpeg's frames or the
// movie layer's.
TEST(miMOVTools, ACutLargeAtomKeepsTheMovieFactsEitherWay) {
  if (!testenv::haveTool("ffmpeg") || !testenv::haveTool("ffprobe") || !testenv::haveTool("exiftool"))
    GTEST_SKIP() << "ffmpeg or exiftool absent";
  toolSession tools;
  const std::string dir = testenv::freshDir("large");
  const std::string made = dir + "/made.mp4";
  // +faststart puts the movie's index before its media data, so the index survives when the end of
  // the file is cut off.
  ASSERT_TRUE(toolsTest::tool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=4",
                                         "-c:v", "libx264", "-pix_fmt", "yuv420p", "-movflags", "+faststart", made})
                  .ok());
  std::string bytes = testenv::readFile(made);
  // ffmpeg leaves an 8-byte "free" atom before "mdat": the two become one
  // 64-bit "mdat" header, and the file ends 4 bytes into its large size.
  const size_t at = bytes.find("free");
  ASSERT_NE(at, std::string::npos);
  // The search finds the atom's type, which follows its 4-byte size. In an atom of 8 bytes the
  // next one therefore begins at + 4, and its type stands at + 8.
  ASSERT_EQ(bytes.compare(at + 8, 4, "mdat"), 0);
  // Keeps everything before the size of "free". A size of 1 announces a 64-bit size after the
  // type, and only 4 of its 8 bytes follow. The length 8 is passed because the literal holds zero
  // bytes, where a plain conversion would stop at once.
  const std::string cut = testenv::writeFile(dir + "/cut.mp4", bytes.substr(0, at - 4) + std::string("\0\0\0\1mdat", 8) +
                                                                    std::string(4, '\0'));
  // ffprobe is asked about the cut file, not the whole one, since its answer for that file is what
  // the reader has to match.
  const QJsonObject probe = json({"ffprobe", "-v", "error", "-of", "json", "-show_streams", "-show_format", cut});
  const QJsonObject video = probe["streams"].toArray().at(0).toObject();
  ASSERT_EQ(video["width"].toInt(), 160);
  const double seconds = probe["format"].toObject()["duration"].toString().toDouble();
  // Checks the premise first: if ffprobe lost the running time as well, the comparisons below
  // would show nothing.
  ASSERT_EQ(seconds, 4.0);
  // Runs all four combinations of frame source and cover art option, each with a fresh read of the
  // same file.
  for (int ffmpeg : {1, 0})
    for (bool cover : {false, true}) {
      SCOPED_TRACE(testing::Message() << "ffmpeg " << ffmpeg << ", cover art " << cover);
      readMovie r(cut, cover, ffmpeg);
      EXPECT_EQ(r.record().width(), video["width"].toInt());
      EXPECT_EQ(r.record().height(), video["height"].toInt());
      EXPECT_EQ(r.record().word2(), uint16_t(seconds));
    }
}

TEST(miMOVTools, CorpusQuickTimeMovie) {
  // An empty folder name means no corpus is set up; the test is then skipped, as it is when the
  // movie or a tool is missing.
  std::string corpus = testenv::corpusDir();
  std::string file = corpus + "/exiftool-images/QuickTime.mov";
  if (corpus.empty() || !std::filesystem::exists(file)) GTEST_SKIP() << "corpus absent";
  if (!testenv::haveTool("ffprobe") || !testenv::haveTool("exiftool")) GTEST_SKIP() << "tools absent";
  toolSession tools;
  QJsonObject probe = json({"ffprobe", "-v", "error", "-of", "json", "-show_format", "-show_streams", file});
  readMovie r(file, true);
  mediaInfoRecord rec = r.record();
  EXPECT_EQ(rec.type() >= 2001 && rec.type() <= 2015, true);
  const QJsonObject format = probe["format"].toObject();
  // The running time is compared only if ffprobe reports one.
  if (format.contains("duration")) { EXPECT_EQ(rec.word2(), uint16_t(format["duration"].toString().toDouble())); }
  // Only the first video stream is compared, and a file without one passes with no check of its
  // dimensions.
  for (const QJsonValue& v : probe["streams"].toArray())
    if (v.toObject()["codec_type"] == "video") {
      EXPECT_EQ(rec.width(), v.toObject()["width"].toInt());
      EXPECT_EQ(rec.height(), v.toObject()["height"].toInt());
      break;
    }
}

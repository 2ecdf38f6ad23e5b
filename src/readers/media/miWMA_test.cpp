#include "readers/media/miWMA.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "audioReaderFrame_test.h"
#include "core/stringMarkup.h"
#include "readers/media/toolsHooks.h"
#include "strBlocks.h"
#include "testEnv.h"

namespace {

using audioTest::audioRead;

// ---- exiftool's text through a stand-in of the tools ----------------------------------------

std::string g_xml;        // the text the stand-in hands out for any file
std::string g_cover;      // the picture it takes out
int g_xmlRuns = 0;
uint16_t g_coverEdge = 1;
bool g_coverHadText = false;
// With g_runExiftool the stand-in runs exiftool itself, as the tools do.
bool g_runExiftool = false;

// Counts its calls, so a test can tell "exiftool was not asked" from "exiftool gave nothing". The
// path matters only with g_runExiftool; otherwise every path gets g_xml, which is why the tests
// can use files that do not exist.
strBlock standInXml(const strBlock& path, bool) {
  ++g_xmlRuns;
  std::string text = g_xml;
  if (g_runExiftool) testenv::run({"exiftool", "-a", "-u", "-g", "-X", strToFileName(path)}, &text);
  return strFromUtf8(text.data(), text.size());
}

void standInThumbnail(DA* out, const strBlock&, uint16_t edge, imgSizeReport*, int32_t, strBlock* xml, bool) {
  *out = DA{};
  // Noted before the early return, so the request is recorded even when there is no cover to hand
  // out.
  g_coverEdge = edge;
  g_coverHadText = xml && strLength(*xml) > 0;
  if (g_cover.empty()) return;
  // Elements of one byte, so the array's count is the byte length that wmaReadTags allocates and
  // copies.
  memInitDA(out, 1, g_cover.size(), false);
  for (char c : g_cover) memAppendDA(out, &c);
}

class wmaReader : public ::testing::Test {
 protected:
  void SetUp() override {
    g_xml.clear(), g_cover.clear(), g_xmlRuns = 0, g_coverEdge = 1, g_coverHadText = false, g_runExiftool = false;
    miToolsHooks t{};
    t.exiftoolReadXml = standInXml;
    t.exiftoolThumbnail = standInThumbnail;
    setMiToolsHooks(&t);
  }
  void TearDown() override { setMiToolsHooks(nullptr); }
  // The wrapper's own rdf:Description cannot be mistaken for a tag, as the reader asks for names
  // with the ASF: prefix.
  static std::string transcript(const std::string& elements) {
    return "<?xml version='1.0' encoding='UTF-8'?>\n<rdf:RDF>\n<rdf:Description rdf:about='a.wma'>\n" + elements +
           "</rdf:Description>\n</rdf:RDF>\n";
  }
  // The value goes in unescaped: a test that wants an entity writes it out, as in "d &amp; e",
  // which the reader must give back as "d & e".
  static std::string el(const std::string& name, const std::string& value) {
    return " <ASF:" + name + ">" + value + "</ASF:" + name + ">\n";
  }
};

// One read per row, each for one rule of the reader. Worked values: 5.14 s less 3100 ms is 2.04,
// cut to 2; 3.40 s less 3100 ms is 0.3, so 0 seconds but still stored; 19:26:40 is 68400 + 1560 +
// 40 = 70000, which the 16-bit field shows as 0xFFFF; 18:12:15 is exactly 65535 and still fits.
TEST_F(wmaReader, Transcripts) {
  const std::string base = el("AudioChannels", "2") + el("AudioSampleRate", "44100");
  struct row {
    const char* what;
    std::string elements;
    uint8_t read;
    uint32_t seconds;  // the record's field
    // Set only where the true running time differs from the record's field; the check below takes
    // the field's value for the other rows.
    uint32_t key3;     // 0: none
    uint32_t kbps, channels, channelMode;
    std::string artist, comment;
  } rows[] = {
      {"preroll taken off", el("Duration", "5.14 s") + el("Preroll", "3100") + el("MaxBitrate", "128 kbps") + base,
       1, 2, 0, 128, 2, 0, "", ""},
      {"clock form, text behind a blank", el("Duration", "0:03:45 (approx)") + base, 1, 225, 0, 0, 2, 0, "", ""},
      {"above 65,535 s", el("Duration", "19:26:40") + base, 1, 0xFFFF, 70000, 0, 2, 0, "", ""},
      {"65,535 s fits", el("Duration", "18:12:15") + base, 1, 65535, 0, 0, 2, 0, "", ""},
      {"a clip under a second still stores", el("Duration", "3.40 s") + el("Preroll", "3100") + base, 1, 0, 0, 0,
       2, 0, "", ""},
      {"no duration: nothing", el("Title", "t") + base, 0, 0, 0, 0, 0, 0, "", ""},
      {"mono: single channel", el("Duration", "1 s") + el("AudioChannels", "1") + el("MaxBitrate", "192 kbps"), 1,
       1, 0, 192, 1, 3, "", ""},
      {"the author before the album artist", el("Duration", "1 s") + el("Author", "Au") + el("AlbumArtist", "AA"),
       1, 1, 0, 0, 0, 0, "Au", ""},
      {"an empty author: the album artist", el("Duration", "1 s") + el("Author", "") + el("AlbumArtist", "AA"), 1,
       1, 0, 0, 0, 0, "AA", ""},
      {"no description: the codec name", el("Duration", "1 s") + el("Description", "") +
       el("AudioCodecName", "Windows Media Audio V8"), 1, 1, 0, 0, 0, 0, "", "Windows Media Audio V8"},
      {"a description wins", el("Duration", "1 s") + el("Description", "d &amp; e") + el("AudioCodecName", "c"), 1,
       1, 0, 0, 0, 0, "", "d & e"},
      {"no closing tag: no duration", " <ASF:Duration>5 s\n", 0, 0, 0, 0, 0, 0, "", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Must come before audioRead, which does the read as it is constructed.
    g_xml = transcript(r.elements);
    audioRead a(miGetWMAInfo, "/nowhere/a.wma", 0);
    EXPECT_EQ(a.result, r.read);
    // wmaTagsFromXml fills the holder before it reports the missing duration, so this checks that
    // a false result keeps those tags, such as the row's title, out of the data.
    if (!r.read) {
      EXPECT_EQ(a.data.used, 0u) << "nothing stored";
      continue;
    }
    const mediaInfoRecord m = a.record();
    EXPECT_EQ(m.type(), 15);
    EXPECT_EQ(m.word2(), r.seconds);
    EXPECT_EQ(m.word4(), r.kbps);
    EXPECT_EQ(m.word12(), r.channels);
    // The record's seconds of a WMA are not read back: any running time but
    // 0 is key 3 as well, the true one above 65,535 s.
    const uint32_t key3 = r.key3 ? r.key3 : r.seconds;
    uint32_t v = 0;
    // A running time of 0 gets no tagged value at all, rather than one that holds 0.
    EXPECT_EQ(a.tagged(3, &v), key3 != 0);
    if (key3) {
      EXPECT_EQ(v, key3);
    }
    EXPECT_EQ(a.o.gotTaggedValues, key3 != 0);
    EXPECT_EQ(a.o.gotMediaInfo, 1);
    EXPECT_EQ(a.o.gotTags, 1);
    EXPECT_EQ(a.o.mediaType, 15);
    // The options carry the full count, 70000 for 19:26:40, where the record stops at 0xFFFF.
    EXPECT_EQ(a.o.duration, r.key3 ? r.key3 : r.seconds);
    EXPECT_EQ(a.tag(atArtist), r.artist);
    EXPECT_EQ(a.tag(atComment), r.comment);
    // Artist and comment are the only text tags that the stored rows set, so these two decide the
    // flag.
    EXPECT_EQ(a.o.hasTagTexts, !r.artist.empty() || !r.comment.empty());
    audioTagInfo info{};
    if (a.entry(fdaAudioTagRecord).size()) {
      ASSERT_EQ(audioTagHeader(a.entry(fdaAudioTagRecord), &info), stOk);
      // 3 stands for exactly one channel; two channels and an absent channel element both give 0.
      EXPECT_EQ(info.channelMode, r.channelMode);
    }
  }
}

// The numbers end at the first character that is no digit: "6/15" gives track 6 with the 15
// dropped, and "64.7 kbps" gives 64. 0:04:05 is 245 seconds. The title mixes a two-byte UTF-8
// letter with entities, so decoding must leave the one alone and resolve the other.
TEST_F(wmaReader, TagsAndTheirNumbers) {
  g_xml = transcript(el("Title", "Se\xC3\xB1or &lt;1&gt;") + el("Author", "A") + el("AlbumTitle", "Al") +
                     el("Genre", "G") + el("EncodedBy", "E") + el("Composer", "C") + el("Lyrics", "L") +
                     el("Duration", "0:04:05") + el("TrackNumber", "6/15") + el("Year", "2006") +
                     el("AudioSampleRate", "48000") + el("AudioChannels", "2") + el("MaxBitrate", "64.7 kbps"));
  audioRead a(miGetWMAInfo, "/nowhere/a.wma", 0);
  ASSERT_EQ(a.result, 1);
  EXPECT_EQ(a.tag(atTitle), "Se\xC3\xB1or <1>");
  EXPECT_EQ(a.tag(atAlbum), "Al");
  EXPECT_EQ(a.tag(atGenre), "G");
  EXPECT_EQ(a.tag(atEncoder), "E");
  EXPECT_EQ(a.tag(atComposer), "C");
  EXPECT_EQ(a.tag(atLyrics), "L");
  audioTagInfo info{};
  ASSERT_EQ(audioTagHeader(a.entry(fdaAudioTagRecord), &info), stOk);
  EXPECT_EQ(info.track, 6);
  EXPECT_EQ(info.trackCount, 0);
  EXPECT_EQ(info.year, 2006);
  EXPECT_EQ(info.bitrate, 64u);
  EXPECT_EQ(info.sampleRate, 48000u);
  EXPECT_EQ(info.seconds, 245);
  EXPECT_EQ(a.record().word8(), 48000u);
  EXPECT_EQ(a.o.bitRate, 64u);
  EXPECT_FLOAT_EQ(a.o.audioSampleRate, 48000);
  // miDescription reaches wmaDescription through the registration for type 15, so this has to run
  // first; the registration is cleared again at the end of the test.
  wmaInstallTexts();
  EXPECT_EQ(ownedBlock(miDescription(a.record(), false)).text(), u"4:05 WMA, 2 channels, 64 kbps, 48000 Hz");
  miClearTextRoutines();
}

// Two ways to get nothing: the switch is off in the zeroed options, or the switch is on but no
// hook supplies a text. Both must return 0 and leave the data unused.
TEST_F(wmaReader, NothingWithoutTheSwitchOrTheTool) {
  g_xml = transcript(el("Duration", "5 s"));
  FDA data{};
  memInitFDA(&data, 64, false);
  miReadOptions o{};
  ownedBlock p(strFromFileName("/nowhere/a.wma"));
  EXPECT_EQ(miGetWMAInfo(p.s, &data, nullptr, &o), 0);
  EXPECT_EQ(g_xmlRuns, 0) << "audio reading off: exiftool is not asked";
  setMiToolsHooks(nullptr);  // exiftool absent: an empty text
  o.scnMp3Tags = 1;
  EXPECT_EQ(miGetWMAInfo(p.s, &data, nullptr, &o), 0);
  EXPECT_EQ(data.used, 0u);
  memFreeFDA(&data);
}

TEST_F(wmaReader, CoverPreview) {
  g_xml = transcript(el("Duration", "5 s"));
  // 204 bytes that do not begin with the PNG signature, so wmaReadTags labels them as JPEG.
  g_cover = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(200, 'x');
  // The edge requested, the edge the imaging hook must receive and the rule it gets with it: 0
  // turns into 640, and 1024 moves from rule 1 to rule 2.
  struct row {
    uint32_t edge;
    uint16_t asked;
    uint8_t rule;
  } rows[] = {{0, 640, 1}, {640, 640, 1}, {1024, 1024, 2}};
  for (const row& r : rows) {
    uint16_t edge = 0;
    uint8_t rule = 0;
    // The hook is a plain function pointer, so its lambda cannot capture anything. It reaches the
    // locals through these statics, which are set anew in each round because edge and rule are new
    // variables each time.
    static uint16_t* edgeAt;
    static uint8_t* ruleAt;
    edgeAt = &edge, ruleAt = &rule;
    miImagingHooks h{};
    h.thumbBlobFromBytes = [](DA* out, const void* b, uint64_t n, uint16_t e, uint8_t ru, imgSizeReport* rep) {
      *edgeAt = e, *ruleAt = ru;
      audioTest::fakeThumb(out, b, n, e, ru, rep);
    };
    // audioRead installs its own engine; read by hand with this one.
    setMiImagingHooks(&h);
    FDA data{};
    DA preview{};
    memInitFDA(&data, 64, false);
    miReadOptions o{};
    o.scnMp3Tags = 1;
    o.imgPreviewSize = r.edge;
    ownedBlock p(strFromFileName("/nowhere/a.wma"));
    EXPECT_EQ(miGetWMAInfo(p.s, &data, &preview, &o), 1);
    setMiImagingHooks(nullptr);
    EXPECT_EQ(edge, r.asked);
    EXPECT_EQ(rule, r.rule);
    EXPECT_EQ(o.gotPreview, 1);
    EXPECT_EQ(preview.count, 3u);
    EXPECT_EQ(o.pictureWidth, 64u);
    EXPECT_EQ(o.previewWidth, r.asked);
    EXPECT_EQ(g_coverEdge, 0) << "the picture as it is in the file";
    EXPECT_TRUE(g_coverHadText) << "exiftool's text is handed on, not read again";
    EXPECT_EQ(g_xmlRuns, 1);
    // Back to 0, so that the next row again expects exactly one run.
    g_xmlRuns = 0;
    memFreeFDA(&data);
    memFreeDA(&preview);
  }
  // A cover that is no picture: no preview, the rest stored.
  g_cover = "not a picture";
  audioRead a(miGetWMAInfo, "/nowhere/a.wma", 0);
  EXPECT_EQ(a.result, 1);
  EXPECT_EQ(a.o.gotPreview, 0);
  EXPECT_EQ(a.preview.count, 0u);
}

// Needs no hooks, hence no fixture. A value of 0 leaves its part out of the text. The clock form
// rounds: 43 less 3.1 is 39.9, so 40, and 1:02:03.6 is 3723.6, so 3724. The seconds form cuts:
// 5.16 less 1.451 is 3.709, so 3.
TEST(wmaTexts, Description) {
  mediaInfoRecord r = miNewRecord(15);
  r.setWord2(245);
  EXPECT_EQ(ownedBlock(wmaDescription(r, false)).text(), u"4:05 WMA");
  r.setWord4(128), r.setWord8(44100), r.setWord12(2);
  EXPECT_EQ(ownedBlock(wmaDescription(r, false)).text(), u"4:05 WMA, 2 channels, 128 kbps, 44100 Hz");
  EXPECT_EQ(wmaSeconds(u"0:00:43", u"3100"), 40u);
  EXPECT_EQ(wmaSeconds(u"2 s", u"3100"), 0u) << "never below 0";
  EXPECT_EQ(wmaSeconds(u"", u""), 0u);
  EXPECT_EQ(wmaSeconds(u"1:02:03.6", u""), 3724u);
  // Seconds with hundredths (exiftool's form below 30 s) are cut, not rounded up.
  EXPECT_EQ(wmaSeconds(u"5.16 s", u"1451"), 3u);
  EXPECT_EQ(wmaSeconds(u"5.99 s", u""), 5u);
}

// ---- files made by ffmpeg and the corpus, against exiftool and ffprobe ------------------------

// The ASF values of exiftool's own -X text, entities decoded.
std::map<std::string, std::string> exiftoolValues(const std::string& file) {
  // The expected values come from a separate parser, a regular expression, so that an error in the
  // reader's own element lookup is not repeated here.
  std::string out;
  testenv::run({"exiftool", "-a", "-u", "-g", "-X", file}, &out);
  std::map<std::string, std::string> v;
  std::regex element("<ASF:(\\w+)>([^<]*)</ASF:\\1>");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), element); it != std::sregex_iterator(); ++it) {
    std::string text = (*it)[2];
    // "&amp;" is replaced last: "&amp;lt;" must end as the literal "&lt;" and not as "<". The
    // search resumes one character further on, so a freshly written "&" is not decoded twice.
    for (auto [from, to] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}})
      for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1))
        text.replace(at, std::strlen(from), to);
    // emplace keeps the value already there, so the first of several elements with one name
    // counts, as it does in the reader.
    v.emplace((*it)[1], text);
  }
  return v;
}

// The options reduce the output to the bare number; a text without a number gives 0.
double ffprobeSeconds(const std::string& file) {
  std::string out;
  testenv::run({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file}, &out);
  return std::atof(out.c_str());
}

// The tag fields of a file read by the reader against exiftool's own values.
void expectAgreesWithExiftool(const std::string& file) {
  SCOPED_TRACE(file);
  std::map<std::string, std::string> x = exiftoolValues(file);
  // Without this element the reader stores nothing, and there would be nothing to compare. A
  // failed ASSERT leaves only this helper, and the calling test goes on.
  ASSERT_TRUE(x.count("Duration"));
  audioRead a(miGetWMAInfo, file, 0);
  ASSERT_EQ(a.result, 1);
  // The same choice as the reader's firstText: an element that is present but empty gives way to
  // the next name.
  auto first = [&](std::initializer_list<const char*> names) {
    for (const char* n : names)
      if (x.count(n) && !x[n].empty()) return x[n];
    return std::string();
  };
  EXPECT_EQ(a.tag(atTitle), first({"Title"}));
  EXPECT_EQ(a.tag(atArtist), first({"Author", "AlbumArtist"}));
  EXPECT_EQ(a.tag(atAlbum), first({"AlbumTitle"}));
  EXPECT_EQ(a.tag(atGenre), first({"Genre"}));
  EXPECT_EQ(a.tag(atComment), first({"Description", "AudioCodecName"}));
  const mediaInfoRecord m = a.record();
  // atoi stops at the first character that is no digit and gives 0 for an empty text, which
  // matches the reader's leading number for these values.
  EXPECT_EQ(m.word8(), uint32_t(std::atoi(first({"AudioSampleRate"}).c_str())));
  EXPECT_EQ(m.word12(), uint32_t(std::atoi(first({"AudioChannels"}).c_str())));
  EXPECT_EQ(m.word4(), uint32_t(std::atoi(first({"MaxBitrate"}).c_str())));
  audioTagInfo info{};
  ASSERT_EQ(audioTagHeader(a.entry(fdaAudioTagRecord), &info), stOk);
  EXPECT_EQ(info.track, std::atoi(first({"TrackNumber"}).c_str()));
  EXPECT_EQ(info.year, std::atoi(first({"Year"}).c_str()));
  EXPECT_EQ(info.channelMode, m.word12() == 1 ? 3 : 0);
}

TEST_F(wmaReader, FilesMadeByFfmpeg) {
  if (!testenv::haveTool("ffmpeg") || !testenv::haveTool("ffprobe") || !testenv::haveTool("exiftool"))
    GTEST_SKIP() << "ffmpeg or exiftool absent";
  // Set after SetUp cleared it; from here on the XML hook calls exiftool on the real file.
  g_runExiftool = true;
  const std::string dir = testenv::freshDir();
  // 0.5 s must be stored as 0 seconds, 40 s is long enough for exiftool's clock form, and 3.7 s
  // must be cut to 3. The last name holds a blank, so it also shows that the path arrives as one
  // argument.
  struct clip {
    const char* name;
    double seconds;
    const char* channels;
  } clips[] = {{"short.wma", 0.5, "1"}, {"long.wma", 40, "2"}, {"under four.wma", 3.7, "2"}};
  for (const clip& c : clips) {
    const std::string file = dir + "/" + c.name;
    ASSERT_EQ(testenv::run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                            "sine=duration=" + std::to_string(c.seconds), "-ac", c.channels, "-c:a", "wmav2",
                            "-metadata", "title=T & <x>", "-metadata", "artist=Art", "-metadata", "album=Alb",
                            "-metadata", "album_artist=AA", "-metadata", "genre=Gen", "-metadata", "track=3",
                            "-metadata", "date=2019", file}),
              0);
    expectAgreesWithExiftool(file);
    audioRead a(miGetWMAInfo, file, 0);
    // The whole seconds of ffprobe's running time: the preroll off, cut, not rounded up.
    EXPECT_EQ(a.o.duration, uint32_t(ffprobeSeconds(file))) << c.name;
    // The markup characters make the whole trip: written by ffmpeg, escaped in exiftool's XML and
    // decoded by the reader.
    EXPECT_EQ(a.tag(atTitle), "T & <x>");
    EXPECT_EQ(a.tag(atArtist), "Art");
  }
}

TEST_F(wmaReader, CorpusAgreesWithExiftool) {
  const std::string corpus = testenv::corpusDir();
  if (corpus.empty() || !testenv::haveTool("exiftool")) GTEST_SKIP() << "no corpus or exiftool";
  g_runExiftool = true;
  int seen = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(corpus)) {
    std::string ext = e.path().extension().string();
    // The cast to an unsigned byte is required, as tolower is undefined for negative char values.
    // Lower case lets ".WMA" files count too.
    for (char& ch : ext) ch = char(std::tolower(uint8_t(ch)));
    if (ext != ".wma" || !e.is_regular_file()) continue;
    expectAgreesWithExiftool(e.path().string());
    ++seen;
  }
  // Reports a skip instead of a pass when not a single file was compared.
  if (!seen) GTEST_SKIP() << "no WMA files in the corpus";
}

}  // namespace

// The XMP of movie, audio and WAVE files as the item stores it: AVI and
// WAVE files made by ffmpeg carry a "_PMX" chunk holding a packet that
// exiftool wrote as a sidecar; the records stored for the item agree with
// exiftool's reading of that packet, each type is stored once, a failed
// store leaves its flag clear, and hostile chunk lengths end cleanly. An MP4
// keeps the caption of its exiftool pass.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "generator/xmpFixtures_test.h"
#include "logCapture.h"
#include "prefs/optionIds.h"
#include "readers/media/miMOV.h"
#include "readers/media/miWAVE.h"
#include "readers/media/readerResult_test.h"
#include "readers/media/riffFixtures_test.h"
#include "tools/exiftoolEngine.h"
#include "tools/ffmpegEngine.h"

using namespace xmptest;

namespace {

// ffmpeg makes the carrier files and exiftool writes the packets. Tests that build their packet
// from the fixtures ask for ffmpeg alone.
bool haveTools() { return haveExiftool() && testenv::haveTool("ffmpeg"); }

// A RIFF file made by ffmpeg from its test sources.
std::string riffFile(const std::string& dir, const std::string& name) {
  // The ending of the name picks the content: ".avi" gives one second of blue video, any other
  // name one second of a sine tone as PCM.
  const std::string file = dir + "/" + name;
  const bool avi = name.ends_with(".avi");
  std::vector<std::string> a = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i"};
  if (avi) a.insert(a.end(), {"color=c=blue:s=64x48:d=1", "-c:v", "mjpeg"});
  else a.insert(a.end(), {"sine=frequency=440:duration=1", "-c:a", "pcm_s16le"});
  a.push_back(file);
  // An empty string stands for failure, which the helpers above this one pass on and the tests
  // assert against.
  return testenv::run(a) == 0 ? file : std::string();
}

// The packet exiftool writes as a sidecar for the tags.
std::string sidecarPacket(const std::string& dir, const std::vector<std::string>& tags, std::string* sidecar) {
  *sidecar = dir + "/packet" + std::to_string(std::rand()) + ".xmp";
  // With -o exiftool creates a new file and won't write over an existing one, hence the random
  // number in the name for tests that need several packets in one directory.
  std::vector<std::string> args = {"-q", "-o", *sidecar};
  args.insert(args.end(), tags.begin(), tags.end());
  if (!exiftool(args)) return {};
  return testenv::readFile(*sidecar);
}

// The RIFF file with the packet as its "_PMX" chunk (exiftool's sidecar
// for the tags, or the packet given).
std::string riffWithXmp(const std::string& dir, const std::string& name, const std::vector<std::string>& tags,
                        std::string packetText = {}, std::string* sidecar = nullptr) {
  // A packet handed in skips exiftool entirely, so the sidecar path then stays empty.
  std::string file = riffFile(dir, name), side;
  if (file.empty()) return {};
  if (packetText.empty()) packetText = sidecarPacket(dir, tags, &side);
  // A caller that asks for the path gets the sidecar left on disk to compare with; otherwise it is
  // deleted once its text has been read.
  if (sidecar) *sidecar = side;
  else if (!side.empty()) std::remove(side.c_str());
  if (packetText.empty() || !rifftest::appendChunk(file, rifftest::chunk("_PMX", packetText))) return {};
  return file;
}

// The entries of the store by (id, type): how often each occurs.
std::map<std::pair<uint32_t, uint32_t>, int> entryCounts(FDA* store) {
  std::map<std::pair<uint32_t, uint32_t>, int> counts;
  // The walk takes a plain callback, so the map travels through the context pointer. Returning
  // true keeps the walk going to the last entry.
  memWalkFDA(store, &counts, [](uint32_t id, uint32_t type, uint32_t, const uint8_t*, void* ctx) {
    ++(*static_cast<std::map<std::pair<uint32_t, uint32_t>, int>*>(ctx))[{id, type}];
    return true;
  });
  return counts;
}

// The stored IPTC and EXIF records of item 0 read back.
struct storedRecords {
  // A type with no entry leaves its record zeroed, so a missing record reads as empty texts and a
  // rating of 0. Tests that need to tell missing from empty ask the store itself.
  explicit storedRecords(readerResult& r) {
    const std::string block = r.entry(iptcEntryType);
    if (!block.empty()) iptcGetHeader(reinterpret_cast<const uint8_t*>(block.data()), uint32_t(block.size()), &iptc);
    const std::string e = r.entry(exifEntryType);
    if (!e.empty()) exifUnpackRecord(reinterpret_cast<const uint8_t*>(e.data()), uint32_t(e.size()), &exif);
  }
  // Unpacking allocates texts in both records, and this object owns them. It should therefore not
  // be copied, since two copies would free the same blocks.
  ~storedRecords() {
    for (strBlock& t : iptc.texts) memFreeDA(&t);
    exifFreeInfo(&exif);
  }
  std::string text(uint32_t slot) const { return utf8(iptc.texts[slot]); }
  iptcStrings iptc{};
  exifInfoRecord exif{};
};

// Gives west and south a negative sign, so 3.25 W becomes -3.25 as in exiftool's numbers. The
// check for a positive value keeps a result that is already negative from being turned round.
double degrees(const exifCoordinate& c) {
  double d = exifGpsDegreesD(c);
  return (c.ref == 'S' || c.ref == 'W') && d > 0 ? -d : d;
}

// Keeps the XMP readers registered for as long as the object lives, so it has to be declared
// before the reader is called. The destructor clears only the hooks; the sort option stays at 0
// for later tests.
struct registered {
  registered() {
    brnXMPRegisterReaders();
    optSetBool(prfSortTags, 0);
  }
  ~registered() { setMiXmpHooks(nullptr); }
};

// A record without content must not be stored: the rating fills only the IPTC record, so the EXIF
// entry has to be missing and not merely empty.
TEST(brnXMPMedia, AnAviWithOnlyARatingStoresTheIptcRecordAlone) {
  if (!haveTools()) GTEST_SKIP() << "exiftool or ffmpeg missing";
  const std::string dir = testenv::freshDir("rating");
  const std::string avi = riffWithXmp(dir, "rated.avi", {"-XMP-xmp:Rating=3"});
  ASSERT_FALSE(avi.empty());
  readerResult r;
  xmpReadResult result{};
  path p(avi);
  logCapture log;
  EXPECT_EQ(brnXMPReadMedia(p.s, &r.store, nullptr, &result, 160, 0), xmpReadFound);
  storedRecords s(r);
  EXPECT_EQ(s.iptc.rating, 3);
  EXPECT_FALSE(r.has(exifEntryType));
  EXPECT_EQ(result.iptcData, 1);
  EXPECT_EQ(result.exifData, 0);
  // No preview blob was passed in, so this flag can't be set whatever the packet holds.
  EXPECT_EQ(result.preview, 0);
  EXPECT_TRUE(log.has("found IPTC/EXIF metadata via XMP..."));
}

TEST(brnXMPMedia, AstronomyTextArrivesAsTheItemsTextEntry) {
  if (!testenv::haveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
  const std::string dir = testenv::freshDir("avm");
  const std::string avi = riffWithXmp(
      dir, "sky.avi", {}, packet(simple("xmp:CreatorTool", "Sky 1") + simple("avm:ID", "heic0506a") + array("avm:Facility", {"HST", "VLT"}, "Seq")));
  ASSERT_FALSE(avi.empty());
  readerResult r;
  memChFDA(&r.store, 0, 9, 3, "old");  // a text the reader stored: the merge replaces it
  xmpReadResult result{};
  path p(avi);
  brnXMPReadMedia(p.s, &r.store, nullptr, &result, 160, 0);
  // The creator tool in the same packet is no astronomy property and must not show up in this
  // text.
  EXPECT_EQ(r.entry(9), "AVM ID: heic0506a\nAVM Facility HST, VLT\n");
  EXPECT_EQ(result.texts, 1);
  EXPECT_EQ((entryCounts(&r.store)[{0, 9}]), 1);
}

// The item is filled beforehand as a reader would leave it, and then read. The IPTC and EXIF
// records must be replaced, whereas the tagged values must be merged: the reader's tag 1 stays and
// the capture date joins it in the same entry.
TEST(brnXMPMedia, OneRecordOfEachTypeAndTheReadersValuesStay) {
  if (!haveTools()) GTEST_SKIP() << "exiftool or ffmpeg missing";
  const std::string dir = testenv::freshDir("once");
  const std::string avi =
      riffWithXmp(dir, "once.avi",
                  {"-XMP-dc:Description=From XMP", "-XMP-exif:GPSLatitude=12.5", "-XMP-exif:GPSLongitude=-3.25",
                   "-XMP-exif:DateTimeOriginal=2020:01:02 03:04:05"});
  ASSERT_FALSE(avi.empty());
  readerResult r;
  // What the reader stored before: a record of each type and its frame rate.
  memChFDA(&r.store, 0, iptcEntryType, 4, "iptc");
  memChFDA(&r.store, 0, exifEntryType, 4, "exif");
  memSetFDATLV(&r.store, 0, fdaTaggedValues, 1, 4, "2997");
  xmpReadResult result{};
  path p(avi);
  EXPECT_EQ(brnXMPReadMedia(p.s, &r.store, nullptr, &result, 160, 0), xmpReadFound);
  for (const auto& [key, n] : entryCounts(&r.store)) EXPECT_EQ(n, 1) << key.second;
  storedRecords s(r);
  EXPECT_EQ(s.text(iptcCaption), "From XMP");
  // The coordinates pass through a text of degrees and minutes and then through fractions, so they
  // are compared with a tolerance.
  EXPECT_NEAR(degrees(s.exif.latitude), 12.5, 1e-4);
  EXPECT_NEAR(degrees(s.exif.longitude), -3.25, 1e-4);
  EXPECT_EQ(r.tagged(1), "2997");
  // The capture date is stored as a packed date of 8 bytes, not as text.
  EXPECT_EQ(r.tagged(xmpTagCaptureDate).size(), 8u);
  // Each of the three flags is 0 or 1, so a sum of 3 means that all three stores succeeded.
  EXPECT_EQ(result.iptcData + result.exifData + result.taggedValues, 3);
}

TEST(brnXMPMedia, AFailedStoreLeavesItsFlagClear) {
  if (!testenv::haveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
  const std::string dir = testenv::freshDir("fail");
  const std::string avi = riffWithXmp(dir, "fail.avi", {}, packet(simple("xmp:Rating", "4")));
  ASSERT_FALSE(avi.empty());
  // A store whose one entry claims more bytes than the store holds.
  FDA broken{};
  ASSERT_EQ(memInitFDA(&broken, 64, false), stOk);
  // The header is written straight into the buffer: item 0, type 2 and a length of 500, while the
  // store was set up with 64 bytes. The used count has to be set by hand as well, or the store
  // would look empty and accept the record.
  const uint32_t header[3] = {0, 2, 500};
  std::memcpy(broken.data, header, sizeof header);
  broken.used = 32;
  xmpReadResult result{};
  path p(avi);
  // The answer tells whether the file held a packet and the flag whether the record reached the
  // item, so the reading still reports success here although nothing could be stored.
  EXPECT_EQ(brnXMPReadMedia(p.s, &broken, nullptr, &result, 160, 0), xmpReadFound);
  EXPECT_EQ(result.iptcData, 0);
  memFreeFDA(&broken);
}

// Runs the whole WAV reader, which reaches the XMP code only through the registered hook. The
// expected values come from exiftool's reading of the very sidecar whose text was put into the
// chunk.
TEST(brnXMPMedia, AWaveFileOnTheReadersRoadAgreesWithExiftool) {
  if (!haveTools()) GTEST_SKIP() << "exiftool or ffmpeg missing";
  registered hook;
  const std::string dir = testenv::freshDir("wave");
  std::string sidecar;
  const std::string wav = riffWithXmp(dir, "song.wav",
                                      {"-XMP-dc:Subject=Rain", "-XMP-dc:Subject=Wind", "-XMP-dc:Description=Storm",
                                       "-XMP-exif:GPSLatitude=47.37", "-XMP-exif:GPSLongitude=8.54"},
                                      {}, &sidecar);
  ASSERT_FALSE(wav.empty());
  const QJsonObject j = exiftoolJson(sidecar);
  readerResult r;
  r.req.scnMp3Tags = 1;
  path p(wav);
  logCapture log;
  EXPECT_EQ(miGetWAVInfo(p.s, &r.store, &r.preview, &r.req), 1);
  EXPECT_TRUE(log.has("WAV: found XMP chunk, processing data record..."));
  storedRecords s(r);
  EXPECT_EQ(s.text(iptcKeywords), jsonText(j["XMP-dc:Subject"]));
  EXPECT_EQ(s.text(iptcCaption), jsonText(j["XMP-dc:Description"]));
  EXPECT_NEAR(degrees(s.exif.latitude), j["XMP-exif:GPSLatitude"].toDouble(), 1e-4);
  EXPECT_NEAR(degrees(s.exif.longitude), j["XMP-exif:GPSLongitude"].toDouble(), 1e-4);
  EXPECT_EQ(r.req.gotIptc, 1);
  EXPECT_EQ(r.req.gotExif, 1);
  // The packet carries no thumbnail, so a preview buffer being offered must not be enough to raise
  // this flag.
  EXPECT_EQ(r.req.gotPreview, 0);
  for (const auto& [key, n] : entryCounts(&r.store)) EXPECT_EQ(n, 1) << key.second;
}

// Chunks that hold nothing to store, a switched-off reading, and lengths
// that lie.
TEST(brnXMPMedia, WaveChunksThatStoreNothing) {
  if (!testenv::haveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
  registered hook;
  const std::string dir = testenv::freshDir("nothing");
  // A well-formed packet whose only property belongs to neither the IPTC nor the EXIF record, so
  // even a complete reading of it has nothing to store.
  const std::string good = packet(simple("xmp:CreatorTool", "Recorder 2"));
  const std::string padding(1 << 20, '\0');
  struct row {
    const char* name;
    std::string chunks;
    uint8_t disarm;
  } rows[] = {
      {"no IPTC or EXIF properties", rifftest::chunk("_PMX", good), 0},
      {"reading switched off", rifftest::chunk("_PMX", packet(simple("dc:title", "Off"))), 1},
      {"claims 4 GB in a 1 MB file", rifftest::chunk("JUNK", padding) + rifftest::chunk("_PMX", good, 0xFFFFFFF0), 0},
      {"cut short", rifftest::chunk("_PMX", good.substr(0, good.size() / 2), int64_t(good.size())), 0},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.name);
    // The file is made afresh for each row, because the row's chunks are appended to it and would
    // otherwise pile up.
    const std::string wav = riffFile(dir, "w.wav");
    ASSERT_FALSE(wav.empty());
    std::string bytes = testenv::readFile(wav) + c.chunks;
    // The size field at offset 4 of a RIFF file leaves out the 8 bytes of its own header, so a
    // file of 1008 bytes states 1000. It is corrected here to keep the outer size true while only
    // the chunk's own length lies.
    rifftest::putLE32(&bytes, 4, uint32_t(bytes.size() - 8));
    testenv::writeFile(wav, bytes);
    readerResult r;
    r.req.scnMp3Tags = 1;
    r.req.prfDisarmXMP = c.disarm;
    path p(wav);
    logCapture log;
    // The WAV itself is intact, so its reading must succeed whatever becomes of the XMP chunk.
    EXPECT_EQ(miGetWAVInfo(p.s, &r.store, nullptr, &r.req), 1);
    EXPECT_FALSE(r.has(iptcEntryType));
    EXPECT_FALSE(r.has(exifEntryType));
    EXPECT_FALSE(log.has("found IPTC/EXIF metadata via XMP..."));
    EXPECT_EQ(r.req.gotIptc + r.req.gotExif + r.req.gotXmp, 0);
    if (c.disarm) {
      EXPECT_FALSE(log.has("XMP")) << "no XMP line with the reading switched off";
    }
  }
}

// The caption that exiftool's pass found stays, because miMovReadViaXmp hands over 0 for the flag
// where brnXMPReadMedia hands over 1. Without such a caption the XMP description fills the slot.
// The rating is only in the XMP, so it arrives in both rows and shows that the packet was read
// even where its caption lost.
TEST(brnXMPMedia, AnMp4KeepsTheCaptionOfItsExiftoolPass) {
  if (!haveTools()) GTEST_SKIP() << "exiftool or ffmpeg missing";
  registered hook;
  ffeRegisterHooks();
  xftRegisterHooks();
  const std::string dir = testenv::freshDir("mp4");
  struct row {
    const char* name;
    std::vector<std::string> tags;
    const char* caption;
  } rows[] = {
      {"both.mp4", {"-ItemList:LongDescription=From exiftool", "-XMP-dc:Description=From XMP", "-XMP-xmp:Rating=2"},
       "From exiftool"},
      {"xmp.mp4", {"-XMP-dc:Description=From XMP", "-XMP-xmp:Rating=2"}, "From XMP"},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.name);
    const std::string file = makeFile(dir, c.name);
    ASSERT_FALSE(file.empty());
    // Without -overwrite_original exiftool would leave a backup copy of each file beside it.
    std::vector<std::string> args = {"-q", "-overwrite_original"};
    args.insert(args.end(), c.tags.begin(), c.tags.end());
    args.push_back(file);
    ASSERT_TRUE(exiftool(args));
    readerResult r;
    r.req.scnMovieInfos = r.req.scnMoviePreviews = r.req.scnFFmpegReadThumbnail = 1;
    r.req.scnPreferMP4coverArt = 1;
    r.req.moviePreviewSize = 160;
    path p(file);
    EXPECT_EQ(miMOV(p.s, &r.store, &r.preview, &r.req), 1);
    storedRecords s(r);
    EXPECT_EQ(s.text(iptcCaption), c.caption);
    EXPECT_EQ(s.iptc.rating, 2);
    EXPECT_EQ(r.req.gotIptc, 1);
    for (const auto& [key, n] : entryCounts(&r.store)) EXPECT_EQ(n, 1) << key.second;
  }
}

}  // namespace

// The DSF reader: files built here with the fields the test writes (DSD64
// stereo, DSD128 mono, no metadata, an ID3 tag of an ffmpeg MP3), against
// ffprobe (exiftool 12.57 knows no DSF), and hostile headers.
#include "readers/media/miDSF.h"

#include "readers/media/audioReaderFrame_test.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/itemEntries.h"
#include "readers/media/miConventions.h"
#include "strBlocks.h"
#include "testEnv.h"

namespace {

namespace fs = std::filesystem;
using namespace audioTest;

// Runs the shared audio fixture with the DSF reader. The tag test passes an edge of 200 and
// expects a preview 200 wide.
struct dsfRead : audioRead {
  explicit dsfRead(const std::string& file, uint32_t edge = 300) : audioRead(miGetDSFInfo, file, edge) {}
};

// A DSF file: the DSD and fmt chunks, a little sound, and the tag behind it.
std::string dsf(uint32_t channels, uint32_t frequency, uint64_t samples, const std::string& tag = "",
                uint64_t fmtAt = 28) {
  // The chunk size counts its own 12-byte header. The sound stays 4096 bytes whatever sample count
  // is claimed, so the expected durations can only come from the fmt fields.
  const std::string sound = "data" + le64(12 + 4096) + std::string(4096, 'i');
  // These fields add up to the 52 bytes the chunk claims: 12 of header, six 32-bit numbers, the
  // 64-bit sample count and two more 32-bit numbers.
  const std::string fmt = "fmt " + le64(52) + le32(1) + le32(0) + le32(channels == 1 ? 1 : 2) + le32(channels) +
                          le32(frequency) + le32(1) + le64(samples) + le32(4096) + le32(0);
  const uint64_t total = 28 + fmt.size() + sound.size() + tag.size();
  // Without a tag the offset is 0; with one it is 28 + 52 + 4108 = 4188, the first byte behind the
  // sound.
  const uint64_t metadata = tag.empty() ? 0 : 28 + fmt.size() + sound.size();
  // fmtAt goes only into the header field; the fmt chunk itself stays at 28, so another value
  // sends the reader to the wrong place.
  return "DSD " + le64(fmtAt) + le64(total) + le64(metadata) + fmt + sound + tag;
}
std::string write(const std::string& name, const std::string& bytes) {
  return testenv::writeFile(testenv::freshDir("dsf") + "/" + name, bytes);
}

}  // namespace

TEST(dsfReader, BuiltFilesGiveTheFieldsWritten) {
  // Seconds are samples / frequency, 846720000 / 2822400 = 300, and the bit rate is frequency *
  // channels / 1000 cut to a whole number: 5644.8 gives 5644. Frequency 0 must not be divided by
  // and gives 0 for both.
  struct {
    const char* name;
    uint32_t channels, frequency;
    uint64_t samples;
    uint16_t seconds;
    uint32_t kbps;
    const char* description;
  } const cases[] = {
      {"dsd64.dsf", 2, 2822400, 846720000, 300, 5644, "5:00  DSF64, 2 channels 1 bit 2,822,400 Hz"},
      {"dsd128 mono.dsf", 1, 5644800, 56448000, 10, 5644, "0:10  DSF mono 1 bit 5,644,800 Hz"},
      {"frequency 0.dsf", 2, 0, 846720000, 0, 0, "0:00  DSF0, 2 channels 1 bit 0 Hz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dsfRead r(write(c.name, dsf(c.channels, c.frequency, c.samples)));
    ASSERT_EQ(r.result, 1);
    const mediaInfoRecord rec = r.record();
    EXPECT_EQ(rec.type(), mtDSF);
    EXPECT_EQ(rec.word2(), c.seconds);
    EXPECT_EQ(rec.word4(), c.frequency);
    EXPECT_EQ(rec.word8(), c.channels);
    EXPECT_EQ(rec.word12(), 1u);
    EXPECT_EQ(r.o.bitRate, c.kbps);
    EXPECT_EQ(r.o.duration, c.seconds);
    EXPECT_EQ(r.o.channels, c.channels);
    // Even without a tag the entry holds values, except in the row with frequency 0, where it is
    // empty.
    EXPECT_EQ(r.entry(fdaAudioTagRecord).size() > 0, c.kbps > 0) << "metadata offset 0: no tags, values only";
    EXPECT_EQ(r.tag(atTitle), "");
    strBlock d = miDSFDescription(rec, false);
    EXPECT_EQ(strToFileName(d), c.description);
    memFreeDA(&d);
  }
}

TEST(dsfReader, TagOfAnFfmpegMp3AtTheMetadataOffset) {
  if (!testenv::haveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg absent";
  const std::string tag = id3FromMp3(testenv::freshDir("mp3"), "Dsd Title", "Dsd Artist", true);
  ASSERT_FALSE(tag.empty());
  // 70000 seconds do not fit the 16-bit word, which then holds 0xFFFF while the tagged value
  // carries the true length. The product is far beyond 32 bits, hence the ull.
  const std::string file = write("tagged.dsf", dsf(2, 2822400, 2822400 * 70000ull, tag));
  dsfRead r(file, 200);
  ASSERT_EQ(r.result, 1);
  EXPECT_EQ(r.record().word2(), 0xFFFF);
  uint32_t v = 0;
  ASSERT_TRUE(r.tagged(tvDuration, &v));
  EXPECT_EQ(v, 70000u);
  EXPECT_EQ(r.o.gotTaggedValues, 1);
  // exiftool 12.57 knows no DSF files; ffprobe reads their tags.
  if (testenv::haveTool("ffprobe")) {
    const QJsonObject tags = probe(file).format["tags"].toObject();
    EXPECT_EQ(r.tag(atTitle), tags["title"].toString().toStdString());
    EXPECT_EQ(r.tag(atArtist), tags["artist"].toString().toStdString());
  }
  EXPECT_EQ(r.o.hasTagTexts, 1);
  EXPECT_EQ(r.o.gotPreview, 1);
  EXPECT_EQ(r.o.previewWidth, 200);
}

TEST(dsfReader, HostileHeaders) {
  const std::string good = dsf(2, 2822400, 846720000);
  std::string badMeta = good;
  badMeta.replace(20, 8, le64(~0ull));  // metadata far behind the end: no tags
  std::string metaNoId3 = good;
  // The fmt chunk ends at 80 and the data header at 92, so byte 100 is one of the 'i' sound bytes.
  metaNoId3.replace(20, 8, le64(100));  // no "ID3" there: no tags
  // An offset of ~0 - 10 wraps past 64 bits once the chunk's length is added, 40 points into the
  // middle of the fmt chunk, and a cut at 60 keeps only 32 of its 52 bytes.
  struct {
    const char* name;
    std::string bytes;
    uint8_t result;
  } const cases[] = {
      {"not dsd.dsf", "DSX " + good.substr(4), 0},
      {"fmt far.dsf", dsf(2, 2822400, 1, "", ~0ull - 10), 0},
      {"fmt wrong.dsf", dsf(2, 2822400, 1, "", 40), 0},
      {"cut fmt.dsf", good.substr(0, 60), 0},
      {"only dsd.dsf", good.substr(0, 28), 0},
      {"short.dsf", "DSD ", 0},
      {"meta far.dsf", badMeta, 1},
      {"meta no id3.dsf", metaNoId3, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dsfRead r(write(c.name, c.bytes));
    EXPECT_EQ(r.result, c.result);
    // A rejected file must leave no data behind, while a bad metadata offset costs only the tags:
    // the 300 seconds still arrive.
    if (!c.result) EXPECT_EQ(r.data.used, 0u);
    else EXPECT_EQ(r.record().word2(), 300);
  }
}

TEST(dsfReader, CorpusFileAgreesWithFFprobe) {
  const std::string corpus = testenv::corpusDir();
  const std::string file = corpus + "/mutagen-audio/without-id3.dsf";
  if (corpus.empty() || !fs::exists(file) || !testenv::haveTool("ffprobe")) GTEST_SKIP() << "corpus absent";
  probe p(file);
  dsfRead r(file);
  ASSERT_EQ(r.result, 1);
  EXPECT_NEAR(r.record().word2(), p.seconds(), 1.0);
  EXPECT_EQ(int(r.o.channels), p.channels());
  // ffprobe gives DSD's rate in bytes per channel (an eighth of the bits).
  EXPECT_EQ(r.record().word4() / 8, p.rate());
  EXPECT_EQ(r.tag(atTitle), "");
}

/*
 * Drives both metadata roads with scripted answers and checks what reaches the item's flags, the
 * item data, the preview section and the counters. SetUp installs hooks that answer from the
 * global g, and read calls scnReadGenerator or scnReadInProcess directly, so the choice
 * scnReadFile makes between them is not exercised. A test sets g first, takes an item, then reads
 * a made-up name whose extension gives the type code. One record and one owned store serve a whole
 * test, so item ids and counters add up over its reads and many expected values depend on the
 * order of the calls.
 */
#include "scan/scanRead.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "catalogfiles/blobSection.h"
#include "core/stringStores.h"
#include "hexBytes.h"
#include "logCapture.h"
#include "scan/scanHooks.h"
#include "system/fileTypeEngine.h"

namespace {

// What the scripted readers answer for the next file.
struct script {
  // Only the generator's hook looks at this; the in-process hook answers stOk whatever is set
  // here.
  statusCode status = stOk;
  uint8_t metadata = 1, preview = 0, tagged = 0, comment = 0, text = 0;
  uint8_t marks[3] = {1, 1, 1};
  // Picks the slot in readerMs and readerFiles: with 2, one good answer of 40 ms adds 40 to
  // readerMs[2] and 1 to readerFiles[2].
  int16_t kind = 2;
  uint32_t ms = 40;
  std::string entryText;   // an entry of type 9 in the answer
  // Zero leaves the answer without a preview buffer. The preview mark is set apart from it, so a
  // test that wants a stored preview sets both.
  size_t previewBytes = 0;
  int requests = 0;
  int textReads = 0;
  bool fileText = true;  // the content reader stores a text
} g;

// Entries go in under id 0, not under the item's id; the road has to move them when it merges the
// answer. AnswerMarksAndPreviews checks this by finding 0x10002 under item 2.
void fill(scnAnswer* out) {
  out->metadataMark = g.metadata;
  out->previewMark = g.preview;
  out->taggedValuesMark = g.tagged;
  out->commentMark = g.comment;
  out->textMark = g.text;
  std::memcpy(out->previewMarks, g.marks, 3);
  out->readerKind = g.kind;
  out->durations[0] = g.ms;
  memInitFDA(&out->itemData, 256, false);
  // The length is passed as 4 because the value contains zero bytes, so it could not be measured
  // as a C string.
  memAFDae(&out->itemData, 0, 0x10002, 4, "\x03\xE9\0\0");
  if (!g.entryText.empty()) memAFDae(&out->itemData, 0, 9, uint32_t(g.entryText.size()), g.entryText.data());
  if (g.previewBytes) {
    memInitDA(&out->preview, 1, g.previewBytes, false);
    std::memset(out->preview.data, 0xAB, g.previewBytes);
    // The bytes were written straight into the buffer, so the count has to be set by hand to match
    // them.
    out->preview.count = g.previewBytes;
  }
}

class readTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // g is global and outlives the fixture, which is built anew for each test; without this reset
    // a failing status would carry over into the next test.
    g = script{};
    scnGeneratorHooks h{};
    h.getMetadata = [](uint32_t, const strBlock&, uint32_t, uint64_t, const scanForm&, uHandle,
                       scnAnswer* out) -> statusCode {
      ++g.requests;
      // Set before the status is looked at, so a failed request reports its time too; the
      // failedGeneratorMs checks rest on this.
      out->durations[0] = g.ms;
      if (g.status != stOk) return g.status;
      fill(out);
      return stOk;
    };
    h.readInProcess = [](const strBlock&, const scanForm&, uint32_t, scnAnswer* out) -> statusCode {
      ++g.requests;
      fill(out);
      return stOk;
    };
    h.wanted = [](uint32_t code, uint64_t, const scanForm&) { return code != ftCode(".XYZ"); };
    scnSetGeneratorHooks(&h);
    scnReaderHooks rd{};
    rd.textPreviewKind = [](uint32_t code, const strBlock&) { return code == ftCode(".TXT") || code == ftCode(".PDF"); };
    rd.contentText = [](const strBlock&, uint32_t, const scanForm&, uint32_t id, FDA* data) -> statusCode {
      ++g.textReads;
      // With fileText off this reports success but stores nothing, so itemFlagDocText has to
      // follow the stored text and not the status.
      return g.fileText ? memAFDae(data, id, 9, 9, "file text") : stOk;
    };
    scnSetReaderHooks(&rd);
    r.own = &own;
    r.statsOn = 1;
    r.form.textPreviews = 1;
    memInitFDA(&own.itemData, 1024, false);
  }
  void TearDown() override {
    if (own.previewWriter) blobCloseWriter(own.previewWriter);
    scanOwnedFree(&own);
    scnSetGeneratorHooks(nullptr);
    scnSetReaderHooks(nullptr);
  }
  itemInfo item(uint64_t size = 1000) {
    itemInfo i{};
    // Ids run from 1 in the order of the calls, which lets tests name items by number, such as 3
    // and 4 in the failed list.
    i.itemId = ++r.itemCount;
    i.size = size;
    return i;
  }
  // Returns the road's own status. The name must be plain ASCII, as each char is widened to one
  // UTF-16 unit.
  statusCode read(bool generator, itemInfo* it, const char* name) {
    strBlock p = strFromView(std::u16string(u"/vol/") + std::u16string(name, name + std::strlen(name)));
    uint32_t code = 0;
    ftTypeCodeOfPath(p, &code);
    statusCode st = generator ? scnReadGenerator(&r, it, p, code) : scnReadInProcess(&r, it, p, code);
    memFreeDA(&p);
    return st;
  }
  std::string text(uint32_t id) {
    strBlock t = fdaGetString(&own.itemData, id, 9);
    std::string s = strViewToUtf8(strView(t));
    memFreeDA(&t);
    return s;
  }
  void usePreviews() {
    own.previewWriter = &writer;
    ASSERT_EQ(blobOpenWriter(&writer, false), stOk);
  }

  blobWriter writer{};
  scanOwned own;
  ScanRecord r{};
};

TEST_F(readTest, TextFilesAndDocuments) {
  for (bool generator : {false, true}) {
    SCOPED_TRACE(generator ? "generator" : "in process");
    g.requests = 0;
    itemInfo t = item();
    EXPECT_EQ(read(generator, &t, "notes.txt"), stOk);
    EXPECT_EQ(text(t.itemId), "file text");
    EXPECT_TRUE(t.flags & itemFlagDocText);  // the item's texts read entry 9 by it
    EXPECT_EQ(g.requests, 0);  // no metadata request for a text file
    // A text file that gives no text gets no flag.
    g.fileText = false;
    itemInfo e = item();
    EXPECT_EQ(read(generator, &e, "empty.txt"), stOk);
    EXPECT_FALSE(e.flags & itemFlagDocText);
    g.fileText = true;
    // A PDF gets its text and the request; the answer's text follows the joint.
    g.text = 1;
    g.entryText = "answer text";
    itemInfo p = item();
    EXPECT_EQ(read(generator, &p, "doc.pdf"), stOk);
    EXPECT_EQ(g.requests, 1);
    // Both texts end up in one entry of type 9, the file's own first, with the joint between them.
    EXPECT_EQ(text(p.itemId), "file text\r\n\r\n --- \r\n\r\nanswer text");
    EXPECT_TRUE(p.flags & itemFlagDocText);
    EXPECT_TRUE(p.flags & itemFlagMetadata);
    // Clears the answer's text and mark, so the second road starts from the same script as the
    // first.
    g = script{};
  }
  // Three files on each of two roads. The text files count as well, even the one that gave no text
  // and those that sent no request.
  EXPECT_EQ(r.counters.metadataRead, 6u);
}

// The 2000 names alone take 10,000 bytes against the 1024 the store was opened with, so it has
// grown well before item 2001 adds its text.
TEST_F(readTest, TextsBehindAFullStoreAndEmptyFiles) {
  // Entries of many earlier items, and one of the item's own before its text.
  for (uint32_t i = 0; i < 2000; ++i) {
    itemInfo done = item();
    memAFDae(&own.itemData, done.itemId, 1, 5, "a.txt");
  }
  itemInfo t = item();
  memAFDae(&own.itemData, t.itemId, 0x10007, 4, "\x01\x02\x03\x04");
  EXPECT_EQ(read(true, &t, "notes.txt"), stOk);
  EXPECT_EQ(text(t.itemId), "file text");
  EXPECT_TRUE(t.flags & itemFlagDocText);
  // An empty file is neither read for text nor asked of the generator.
  const int reads = g.textReads;
  const uint64_t none = r.counters.noMetadata;
  for (const char* name : {"empty.txt", "empty.jpg", "empty.pdf"}) {
    itemInfo e = item(0);
    EXPECT_EQ(read(true, &e, name), stOk) << name;
    EXPECT_EQ(e.flags & (itemFlagDocText | itemFlagMetadata), 0u) << name;
  }
  EXPECT_EQ(g.textReads, reads);
  EXPECT_EQ(g.requests, 0);
  EXPECT_EQ(r.counters.noMetadata, none + 3);
}

// The same unwanted kind ends differently: in process the wanted hook refuses it and the caller
// gets stNotFound, while the generator's stNotFound becomes stOk. Both count as noMetadata, but
// only the request adds its 40 ms to the failed time.
TEST_F(readTest, KindsNotWanted) {
  itemInfo a = item();
  EXPECT_EQ(read(false, &a, "x.xyz"), stNotFound);
  EXPECT_EQ(r.counters.noMetadata, 1u);
  g.status = stNotFound;  // the generator decides itself
  itemInfo b = item();
  EXPECT_EQ(read(true, &b, "x.xyz"), stOk);
  EXPECT_EQ(r.counters.noMetadata, 2u);
  EXPECT_EQ(r.counters.failedGeneratorMs, 40u);
}

// Each pass makes two failing requests, so two passes give 4 failures and 4 x 40 = 160 ms. The
// items of the second pass have ids 3 and 4.
TEST_F(readTest, GeneratorFailures) {
  for (bool keep : {false, true}) {
    r.keepFailed = keep;
    g.status = stGenNoAnswer;
    itemInfo a = item();
    EXPECT_EQ(read(true, &a, "clip.mov"), stOk);
    g.status = stFail;
    itemInfo b = item();
    EXPECT_EQ(read(true, &b, "clip.mov"), stOk);
    EXPECT_EQ(a.flags, 0u);
  }
  EXPECT_EQ(r.counters.generatorFailed, 4u);
  EXPECT_EQ(r.generatorFailures, 2u);  // 22441 only
  EXPECT_EQ(r.counters.failedGeneratorMs, 160u);
  // An ASSERT, because the next two checks read through pointers to these elements.
  ASSERT_EQ(own.failedFiles.count, 2u);  // only while keepFailed was on
  EXPECT_EQ(*static_cast<uint32_t*>(memAtDA(&own.failedFiles, 0)), 3u);
  EXPECT_EQ(*static_cast<uint32_t*>(memAtDA(&own.failedFiles, 1)), 4u);
  // A good answer counts its reader kind's time and file.
  g = script{};
  itemInfo c = item();
  EXPECT_EQ(read(true, &c, "clip.mov"), stOk);
  EXPECT_EQ(r.counters.readerMs[2], 40u);
  EXPECT_EQ(r.counters.readerFiles[2], 1u);
}

TEST_F(readTest, AnswerMarksAndPreviews) {
  usePreviews();
  g.preview = 1;
  g.previewBytes = 300;
  g.tagged = g.comment = 1;
  for (bool generator : {false, true}) {
    itemInfo it = item();
    logCapture log(2);
    EXPECT_EQ(read(generator, &it, "photo.jpg"), stOk);
    EXPECT_TRUE(it.flags & itemFlagPreview);
    EXPECT_TRUE(it.flags & itemFlagComment);
    // Both roads flag the tagged values they stored.
    EXPECT_TRUE(it.flags & itemFlagTagged);
    EXPECT_TRUE(log.has("scn: metadata received.(40ms/0ms) ; filetype: .JPG"));
  }
  EXPECT_EQ(r.counters.previewsStored, 2u);
  EXPECT_EQ(r.counters.previewMarks[0], 2u);
  EXPECT_EQ(r.counters.previewMarks[2], 1u);  // the third: generator answers only
  // Two previews of 300 bytes, one from each road.
  EXPECT_EQ(r.previewBytes, 600u);
  EXPECT_EQ(r.previewCount, 2u);
  // The answer's entries took the item's id.
  int64_t at = 0;
  EXPECT_EQ(memFindFDA(&own.itemData, 2, 0x10002, &at), stOk);
}

TEST_F(readTest, AFullPreviewSectionStartsReliefOnce) {
  usePreviews();
  // Raising the total stands in for writing that much data. usePreviews opened the writer without
  // the extended format, so the 32-bit limit is the one that applies.
  writer.total = blobLimit32 + 1;  // the section takes nothing more
  g.preview = 1;
  g.previewBytes = 100;
  logCapture log(1);
  itemInfo a = item();
  EXPECT_EQ(read(false, &a, "a.jpg"), stNoBuffer);
  EXPECT_TRUE(r.reliefActive);
  EXPECT_FALSE(a.flags & itemFlagPreview);
  EXPECT_TRUE(a.flags & itemFlagMetadata);  // the metadata stays
  EXPECT_EQ(r.counters.previewsStored, 0u);  // a refused preview is not stored
  itemInfo b = item();
  read(false, &b, "b.jpg");
  // Both reads had a preview to store, yet the relief line may appear only once.
  EXPECT_EQ(log.count("commencing dry-run operation"), 1u);
  EXPECT_TRUE(b.flags & itemFlagMetadata);
}

// The expected counter moves for each case, while toRead moves only where the file would be read:
// .WAV counts as audio and .XLS as a document, but neither is to be read.
TEST_F(readTest, ExpectedFilesPerKind) {
  r.form.iconsWanted = 0;
  r.form.imagesWanted = 1;
  const struct {
    const char* code;
    uint32_t counter;
    bool read;
  } cases[] = {
      {".MP3", scnExpectAudio, true},  {".WAV", scnExpectAudio, false},   {".MOV", scnExpectVideo, true},
      {".ICO", scnExpectIcons, false}, {".JPG", scnExpectPictures, true}, {".NEF", scnExpectRaw, true},
      {".PDF", scnExpectDocuments, true}, {".XLS", scnExpectDocuments, false}, {".CBZ", scnExpectBooks, true},
  };
  for (const auto& c : cases) {
    // A new record for each case, so a count of 1 cannot come from an earlier one.
    ScanRecord s{};
    s.form = r.form;
    scnCountExpected(&s, ftCode(c.code));
    EXPECT_EQ(s.counters.expected[c.counter], 1u) << c.code;
    EXPECT_EQ(s.counters.toRead, c.read ? 1u : 0u) << c.code;
  }
  ScanRecord icons{};
  icons.form.iconsWanted = 1;
  scnCountExpected(&icons, ftCode(".ICO"));
  EXPECT_EQ(icons.counters.toRead, 1u);
}

// The sizes make each sum traceable: pictures are .JPG, .NEF and .PS, 60 + 70 + 80 = 210 = 0xd2,
// and audio is 10 + 20 = 30 = 0x1e. The .TXT belongs to no category, so its 99 appears nowhere.
// Eight 4-byte counts and eight 8-byte sums make the 96 bytes.
TEST_F(readTest, KindStatisticsBytes) {
  ScanRecord s{};
  const struct {
    const char* code;
    uint64_t size;
  } files[] = {{".MP3", 10}, {".WAV", 20}, {".EXE", 30}, {".ZIP", 40}, {".PDF", 50},
               {".JPG", 60}, {".NEF", 70}, {".PS", 80},  {".MOV", 90}, {".TXT", 99}};
  for (const auto& f : files) scnCountKind(&s, ftCode(f.code), f.size);
  uint8_t bytes[96];
  scnKindStatsBytes(s.kindStats, bytes);
  // Counts: programs 1, audio 2, video 1, pictures 3, -, archives 1, PDF 1, -;
  // then the sums in the same slots.
  const std::string want =
      "01000000 02000000 01000000 03000000 00000000 01000000 01000000 00000000"
      "1e00000000000000 1e00000000000000 5a00000000000000 d200000000000000"
      "0000000000000000 2800000000000000 3200000000000000 0000000000000000";
  EXPECT_EQ(testenv::hex(bytes, 96), testenv::hex(testenv::fromHex(want).data(), 96));
}

}  // namespace

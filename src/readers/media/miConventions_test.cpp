/*
 * Checks the shared reader steps without a real image engine or real audio files. A fake thumbnail
 * hook records its calls in file-wide variables, and a fake parse fills the tag holder as each
 * case asks, so the tests can compare the store's entries and the request's fields with known
 * input. The open test uses a real file held by a child process and replaces the pause between
 * attempts. Since the recorded calls, pauses and switches are shared, each test has to clear or
 * reset them before relying on them.
 */
#include "readers/media/miConventions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "logCapture.h"
#include "platform/files.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "readers/media/imagingHooks.h"
#include "strBlocks.h"
#include "system/fileEngine.h"
#include "testEnv.h"

namespace {

// The image engine of the tests: records what it was asked and hands back
// three bytes with a report of a 1000 × 500 picture fitted to the edge.
struct thumbCall {
  uint16_t edge;
  uint8_t rule;
  uint64_t length;
};
std::vector<thumbCall> g_calls;
bool g_thumbFails = false;

// Stands in for thumbBlobFromBytes. The picture bytes are ignored, so the input need not be a
// complete JPEG.
void fakeThumb(DA* out, const void*, uint64_t length, uint16_t edge, uint8_t rule, imgSizeReport* report) {
  g_calls.push_back({edge, rule, length});
  *out = DA{};
  // Leaves an empty block and an untouched report, the result that miTakePreview turns down.
  if (g_thumbFails) return;
  memInitDA(out, 1, 9, false);
  for (uint8_t b : {0xFF, 0xD8, 0xFF}) memAppendDA(out, &b);
  report->sourceWidth = 1000;
  report->sourceHeight = 500;
  report->width = edge;
  // Keeps the 2:1 shape of the reported source: an edge of 640 gives a height of 320, and 641 also
  // gives 320 by integer division.
  report->height = static_cast<uint16_t>(edge / 2);
}

// Installs the fake hook for the length of one test and starts it from cleared records. Only the
// thumbnail hook is filled in, so tests under it must stay away from the picture file functions.
class fakeImaging {
 public:
  fakeImaging() {
    g_calls.clear();
    g_thumbFails = false;
    miImagingHooks h{};
    h.thumbBlobFromBytes = fakeThumb;
    setMiImagingHooks(&h);
  }
  ~fakeImaging() { setMiImagingHooks(nullptr); }
};

// Owns an item data store for one scope, so that a failed ASSERT that leaves the test early still
// frees it.
struct ownedStore {
  ownedStore() { memInitFDA(&f, 256, false); }
  ~ownedStore() { memFreeFDA(&f); }
  // The types of the store's entries in their order.
  std::vector<uint32_t> types() {
    std::vector<uint32_t> v;
    // The callback captures nothing, so the vector reaches it through the context pointer.
    // Returning true lets the walk go on to the next entry.
    memWalkFDA(
        &f, &v,
        [](uint32_t, uint32_t type, uint32_t, const uint8_t*, void* ctx) {
          static_cast<std::vector<uint32_t>*>(ctx)->push_back(type);
          return true;
        });
    return v;
  }
  // The initializer runs before the constructor's body, so memInitFDA gets a zeroed store.
  FDA f{};
};

const uint8_t kPicture[200] = {0xFF, 0xD8, 0xFF, 0xE0};

TEST(ReaderConventions, CoverPreviewEdgesAndRules) {
  fakeImaging gdi;
  // The cases cover the fallback for 0 and both sides of the rule change: 640 is the last edge
  // under rule 1, 641 the first under rule 2.
  struct {
    uint32_t requested;
    uint16_t edge;
    uint8_t rule;
  } cases[] = {{0, 640, 1}, {160, 160, 1}, {640, 640, 1}, {641, 641, 2}, {1024, 1024, 2}};
  for (const auto& c : cases) {
    miReadOptions req{};
    req.imgPreviewSize = c.requested;
    DA preview{};
    // Cleared in each round, so that g_calls[0] is the call of this case.
    g_calls.clear();
    miCoverPreview(kPicture, sizeof kPicture, &preview, &req);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].edge, c.edge) << c.requested;
    EXPECT_EQ(g_calls[0].rule, c.rule) << c.requested;
    EXPECT_EQ(g_calls[0].length, sizeof kPicture);
    EXPECT_EQ(req.gotPreview, 1);
    EXPECT_EQ(preview.count, 3u);
    EXPECT_EQ(req.pictureWidth, 1000u);
    EXPECT_EQ(req.pictureHeight, 500u);
    EXPECT_EQ(req.previewWidth, c.edge);
    EXPECT_EQ(req.previewHeight, c.edge / 2);
    memFreeDA(&preview);
  }
  // No buffer or no bytes: nothing is asked; a failed preview reports nothing.
  miReadOptions req{};
  g_calls.clear();
  miCoverPreview(kPicture, sizeof kPicture, nullptr, &req);
  DA preview{};
  miCoverPreview(nullptr, 0, &preview, &req);
  EXPECT_TRUE(g_calls.empty());
  // Needs no reset here, because the next fakeImaging clears it.
  g_thumbFails = true;
  miCoverPreview(kPicture, sizeof kPicture, &preview, &req);
  EXPECT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(req.gotPreview, 0);
  EXPECT_EQ(req.pictureWidth, 0u);
  EXPECT_EQ(preview.capacity, 0u);
}

TEST(ReaderConventions, RunningTimesAboveSixteenBitsGoToTaggedValue3) {
  // 65,535 and 65,536 lie on the two sides of the record's limit; 0 shows that an empty running
  // time adds no entry.
  for (uint32_t seconds : {0u, 65535u, 65536u, 200000u}) {
    ownedStore store;
    miReadOptions req{};
    mediaInfoRecord r = miNewRecord(mtAIFF);
    miRecordSeconds(&r, seconds);
    EXPECT_EQ(miStoreLongDuration(seconds, &store.f, &req), stOk);
    EXPECT_EQ(r.word2(), seconds > 65535 ? 0xFFFF : seconds);
    uint32_t length = 0;
    uint8_t* data = nullptr;
    const bool tagged = memGetFDA(&store.f, 0, fdaTaggedValues, &length, &data) == stOk;
    EXPECT_EQ(tagged, seconds > 65535) << seconds;
    EXPECT_EQ(req.gotTaggedValues, seconds > 65535 ? 1 : 0);
    // Without the entry, data is still null and must not be read below.
    if (!tagged) continue;
    ASSERT_EQ(length, 8u);  // one item: header 0x30004, the seconds
    uint32_t header = 0, value = 0;
    // Copied out because the entry is a plain byte pointer with no promised alignment for a 32-bit
    // read.
    std::memcpy(&header, data, 4);
    std::memcpy(&value, data + 4, 4);
    EXPECT_EQ(header, 0x30004u);
    EXPECT_EQ(value, seconds);
  }
}

// A format of the tests: a parse that fills the holder as its arguments say.
struct fakeFile {
  bool readable = true;
  uint32_t seconds = 100;
  bool withTitle = true;
  bool withCover = false;
  int parses = 0, completes = 0;
};

bool fakeParse(const strBlock&, audioTagHolder* h, mediaInfoRecord* r, void* ctx) {
  auto* f = static_cast<fakeFile*>(ctx);
  // Counted before the readable check, so that a parse that failed can be told from one that was
  // never called.
  ++f->parses;
  if (!f->readable) return false;
  r->setWord4(44100);
  r->setWord8(2);
  r->setWord12(16);
  h->duration = f->seconds;
  h->sampleRate = 44100;
  h->channels = 2;
  if (f->withTitle) h->title = strFromView(u"A title");
  if (f->withCover) {
    // The holder is released after the read, so it gets a heap copy and not the constant array
    // itself.
    h->picture = static_cast<uint8_t*>(std::malloc(sizeof kPicture));
    std::memcpy(h->picture, kPicture, sizeof kPicture);
    h->pictureLength = sizeof kPicture;
    h->pictureKind = audioPictureJpeg;
  }
  return true;
}

void fakeComplete(audioTagHolder* h, const mediaInfoRecord& r, void* ctx) {
  ++static_cast<fakeFile*>(ctx)->completes;
  // For the values of fakeParse this is 16 * 44100 * 2 / 1000 = 1411 kbit/s, cut to a whole
  // number. The holder had no bit rate before, so a reported 1411 shows that this step ran.
  h->bitrate = r.word12() * r.word4() * r.word8() / 1000;
}

TEST(ReaderConventions, CommonAudioSteps) {
  fakeImaging gdi;
  ownedBlock path(u"/x/a.aif");
  // The three flags are durationAfterRecord, previewNeedsRecord and reportValues, in that order.
  // The two formats set each of them the opposite way.
  const miAudioFormat aiff{fakeParse, fakeComplete, mtAIFF, false, true, true};
  const miAudioFormat mp4{fakeParse, fakeComplete, mtAAC, true, false, false};
  {
    // Audio reading off: nothing is read or stored.
    fakeFile f;
    ownedStore store;
    // scnMp3Tags stays 0 here, which makes the reader return before the parse.
    miReadOptions req{};
    EXPECT_EQ(miReadAudioFile(path.s, &store.f, nullptr, &req, aiff, &f), 0);
    EXPECT_EQ(f.parses, 0);
    EXPECT_EQ(store.f.used, 0u);
    EXPECT_EQ(req.mediaType, 0);
  }
  {
    fakeFile f;
    f.readable = false;
    ownedStore store;
    miReadOptions req{};
    req.scnMp3Tags = 1;
    EXPECT_EQ(miReadAudioFile(path.s, &store.f, nullptr, &req, aiff, &f), 0);
    EXPECT_EQ(store.f.used, 0u);
  }
  {
    fakeFile f;
    // Above 65,535, so the record must hold 0xFFFF while the tagged value and the request keep the
    // full 70,000.
    f.seconds = 70000;
    f.withCover = true;
    ownedStore store;
    miReadOptions req{};
    req.scnMp3Tags = 1;
    DA preview{};
    EXPECT_EQ(miReadAudioFile(path.s, &store.f, &preview, &req, aiff, &f), 1);
    // The order is part of the check: this format stores the tagged value before the record.
    EXPECT_EQ(store.types(), (std::vector<uint32_t>{fdaTaggedValues, fdaMediaInfo, fdaAudioTagRecord}));
    uint32_t length = 0;
    uint8_t* data = nullptr;
    ASSERT_EQ(memGetFDA(&store.f, 0, fdaMediaInfo, &length, &data), stOk);
    const miEntry stored(data, length);
    EXPECT_EQ(stored.record()->word2(), 0xFFFF);
    EXPECT_TRUE(req.gotMediaInfo && req.gotTags && req.hasTagTexts && req.gotTaggedValues && req.gotPreview);
    EXPECT_EQ(req.mediaType, mtAIFF);
    EXPECT_EQ(req.duration, 70000u);
    EXPECT_EQ(req.bitRate, 1411u);  // worked out by the format
    EXPECT_EQ(req.channels, 2u);
    EXPECT_EQ(f.completes, 1);
    memFreeDA(&preview);
  }
  {
    // No preview buffer: no preview, everything else the same. MP4 order:
    // the tagged value after the record; no reported values; no text.
    fakeFile f;
    f.seconds = 70000;
    f.withCover = true;
    f.withTitle = false;
    ownedStore store;
    miReadOptions req{};
    req.scnMp3Tags = 1;
    // The case before this one made a preview, and its call is still recorded.
    g_calls.clear();
    EXPECT_EQ(miReadAudioFile(path.s, &store.f, nullptr, &req, mp4, &f), 1);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(store.types(), (std::vector<uint32_t>{fdaMediaInfo, fdaTaggedValues, fdaAudioTagRecord}));
    EXPECT_EQ(req.gotPreview, 0);
    EXPECT_EQ(req.hasTagTexts, 0);
    EXPECT_EQ(req.gotTags, 1);
    // The holder did have 70,000 s; the request stays at 0 because this format does not report its
    // values.
    EXPECT_EQ(req.duration, 0u);
    EXPECT_EQ(req.mediaType, mtAAC);
  }
}

TEST(ReaderConventions, TraceLineWithOption32) {
  ownedBlock path(u"/x/song.aif");
  logCapture log;
  // A run-time switch: the debug menu sets it in the record.
  optRecord()->logAudioFiles = 0;
  miTraceOpen(path.s, "AIFF:");
  EXPECT_FALSE(log.has("AIFF:"));
  optRecord()->logAudioFiles = 1;
  miTraceOpen(path.s, "AIFF:");
  EXPECT_TRUE(log.has("AIFF:/x/song.aif"));
  optRecord()->logAudioFiles = 0;
}

// Another of our processes holds the file for writing (an exclusive share
// lock). The pauses between the open attempts are the test's: in the first
// case the hold ends in the first pause, in the second it outlasts all four.
testenv::childHolding* g_holder = nullptr;
bool g_releaseInFirstPause = false;
std::vector<uint32_t> g_pauses;
// Records the pause instead of sleeping. Letting go during the first pause makes the second open
// attempt succeed.
void testPause(uint32_t ms) {
  g_pauses.push_back(ms);
  if (g_releaseInFirstPause && g_pauses.size() == 1) g_holder->release();
}

TEST(ReaderConventions, OpenRetriesWhileAnotherProcessHoldsTheFile) {
  const std::string file = testenv::writeFile(testenv::freshDir("open") + "/a.jpg", std::string(64, 'x'));
  ownedBlock path(strFromFileName(file));
  feSetOpenRetryPauseForTests(testPause);
  for (bool released : {true, false}) {
    // The lambda opens the file read-write and does not close it, so the hold lasts until the
    // child is released or ends.
    testenv::childHolding child([&] {
      pf::fileHandle h = pf::noFile;
      return pf::openFile(file.c_str(), pf::openReadWrite, &h) == 0;
    });
    ASSERT_TRUE(child.ok());
    // Set before the open, because testPause follows this pointer during the first pause.
    g_holder = &child;
    g_releaseInFirstPause = released;
    g_pauses.clear();
    rbReader r{};
    const statusCode st = miOpenReader(path.s, &r);
    if (released) {
      EXPECT_EQ(st, stOk);
      EXPECT_EQ(r.fileSize, 64u);
      // One refused attempt, one pause, then success.
      EXPECT_EQ(g_pauses, (std::vector<uint32_t>{10}));
    } else {
      EXPECT_EQ(st, stSharingViolation);
      // Four pauses lie between five attempts, after which the sharing status comes back.
      EXPECT_EQ(g_pauses, (std::vector<uint32_t>{10, 10, 10, 10}));
    }
    // Also runs after the failed open, where miOpenReader left the reader zeroed.
    rbClose(&r);
    g_holder = nullptr;
  }
  // The replacement is file-wide in effect, so it is taken out before the remaining opens.
  feSetOpenRetryPauseForTests(nullptr);
  // An empty file has nothing to read; a missing one is not found.
  const std::string empty = testenv::writeFile(testenv::freshDir("open") + "/e.jpg", "");
  rbReader r{};
  EXPECT_EQ(miOpenReader(ownedBlock(strFromFileName(empty)).s, &r), stFail);
  EXPECT_EQ(miOpenReader(ownedBlock(u"/nonexistent/x.jpg").s, &r), stFileNotFound);
}

}  // namespace

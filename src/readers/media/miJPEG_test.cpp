/*
 * Runs the JPEG reader over pictures made with ImageMagick and exiftool, or edited byte by byte,
 * and checks its marker walk, stored records, previews and texts. The walk is called directly
 * through miJpegScan, while complete readings go through a reading object, which holds the
 * request, the item store and the preview buffer of one call. Picture decoding and XMP are
 * replaced by hooks, so a test knows exactly what they return and can inspect their calls. Those
 * hooks, the switch for reading beside the picture and the text table are shared by the whole
 * process, so a scope object or a closing call puts them back.
 */
#include "readers/media/miJPEG.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/itemEntries.h"
#include "logCapture.h"
#include "readers/media/imagingHooks.h"
#include "readers/media/jpegFixtures_test.h"
#include "readers/media/readerResult_test.h"
#include "readers/media/xmpHooks.h"
#include "readers/media/xmpStandIn_test.h"
#include "strBlocks.h"
#include "testEnv.h"

namespace {

using namespace jpegtest;

// ---- the image engine of the tests -----------------------------------------------------

// Hands back a stand-in picture of the source size given, fitted to the
// edge; can fail its first load for lack of memory. Records every call.
struct fakeEngine {
  // With these defaults an edge of 160 gives a factor of 160 / 400 = 0.4 and so a preview of 160 ×
  // 120.
  uint32_t width = 400, height = 300;
  bool firstLoadOutOfMemory = false;
  bool noPicture = false;                  // every load fails
  const std::atomic<int>* awaited = nullptr;  // a load waits (2 s at most) until this counts
  bool awaitedCame = false;
  std::vector<std::pair<uint8_t, int16_t>> loads;  // rule, edge
  std::vector<uint16_t> turns;
  int encodes = 0, deletes = 0;
};
// The fakes are plain functions without a context argument, so they find their engine through this
// pointer. Only one engine can be installed at a time, and the pointer is null outside the life of
// a withEngine.
fakeEngine* g_engine = nullptr;
// Only the address is used, as a non-null result of a successful load; nothing reads it as a real
// picture.
int g_picture;  // the stand-in's address

// The call is noted before any failure is decided, so loads also counts the attempts that return
// null. A failure puts its reason in report->status and leaves the sizes alone.
gdiPicture* fakeLoad(const strBlock&, uint8_t rule, int16_t edge, imgSizeReport* report) {
  g_engine->loads.push_back({rule, edge});
  if (g_engine->awaited) {
    // The time limit keeps a reader that starts the XMP read only after the load from blocking
    // forever: the load then goes on and awaitedCame stays false, which the test can report.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (g_engine->awaited->load() == 0 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    g_engine->awaitedCame = g_engine->awaited->load() > 0;
  }
  if (g_engine->noPicture) {
    report->status = stFileNotFound;
    return nullptr;
  }
  // The present call is already in the list, so a size of 1 means the first load; a second attempt
  // succeeds.
  if (g_engine->firstLoadOutOfMemory && g_engine->loads.size() == 1) {
    report->status = stNoMemory;
    return nullptr;
  }
  report->sourceWidth = g_engine->width;
  report->sourceHeight = g_engine->height;
  // The cap at 1.0 prevents enlargement: 400 × 300 with an edge of 640 stays 400 × 300. A width of
  // 0 still yields a picture, but one reported as 0 wide.
  const double f = std::min(1.0, double(edge) / std::max(g_engine->width, g_engine->height));
  report->width = uint16_t(g_engine->width * f);
  report->height = uint16_t(g_engine->height * f);
  return reinterpret_cast<gdiPicture*>(&g_picture);
}
void fakeTurn(gdiPicture*, uint16_t orientation, imgSizeReport* report) {
  g_engine->turns.push_back(orientation);
  // EXIF orientations 5 to 8 include a quarter turn, so both the source size and the preview size
  // swap their sides. Orientation 3 is a half turn: it is recorded in turns, but the sizes and the
  // rotated flag stay as they were.
  if (orientation >= 5) {
    const uint32_t w = report->sourceWidth;
    report->sourceWidth = report->sourceHeight;
    report->sourceHeight = w;
    const uint16_t pw = report->width;
    report->width = report->height;
    report->height = pw;
    report->rotated = 1;
  }
}
void fakeEncode(DA* out, gdiPicture*) {
  ++g_engine->encodes;
  // Four bytes stand for the encoded preview, which is why the tests expect preview.count to be 4.
  memInitDA(out, 1, 10, false);
  for (uint8_t b : {0xFF, 0xD8, 0xFF, 0xE0}) memAppendDA(out, &b);
}
void fakeDelete(gdiPicture* p) {
  // A null picture is not counted, so deletes gives the number of real pictures the reader has
  // released.
  if (p) ++g_engine->deletes;
}

// Keeps the fake hooks installed for its own lifetime. Declare it after its fakeEngine: locals are
// destroyed in reverse order, so the hooks are gone before the engine they write to.
class withEngine {
 public:
  explicit withEngine(fakeEngine* e) {
    g_engine = e;
    miImagingHooks h{};
    h.loadImageFile = fakeLoad;
    h.rotateByOrientation = fakeTurn;
    h.encodePreview = fakeEncode;
    h.deletePicture = fakeDelete;
    setMiImagingHooks(&h);
  }
  ~withEngine() {
    // The hooks go first, because the fakes use g_engine without checking it for null.
    setMiImagingHooks(nullptr);
    g_engine = nullptr;
  }
};

// ---- reading -------------------------------------------------------------------------------

struct reading : readerResult {
  // An edge of 0 switches previews off, and any other edge switches them on at that size.
  // withBuffer = false passes a null preview buffer while the request still asks for one. Results
  // stay in store, preview and req, so a fresh object is needed for each independent reading.
  uint8_t read(const std::string& file, bool infos, uint32_t edge = 0, bool withBuffer = true) {
    req.scnImgInfos = infos;
    req.scnImgPreviews = edge > 0;
    req.imgPreviewSize = edge;
    ownedBlock p(strFromFileName(file));
    return miGetJPEGInfo(p.s, &store, withBuffer ? &preview : nullptr, &req);
  }
};

// The temporary ownedBlock lasts until the text has been copied into the returned string.
std::u16string take(strBlock s) { return ownedBlock(s).text(); }

// ---- the marker walk ---------------------------------------------------------------------------

TEST(JpegReader, FrameHeaders) {
  REQUIRE_IMAGEMAGICK();
  const std::string dir = testenv::freshDir("frames");
  const std::string colour = makeJpeg(dir + "/colour.jpg", {"-size", "64x48", "gradient:red-blue"});
  const std::string grey = makeJpeg(dir + "/grey.jpg", {"-size", "64x48", "gradient:", "-colorspace", "Gray"});
  const std::string cmyk = makeJpeg(dir + "/cmyk.jpg", {"-size", "64x48", "xc:red", "-colorspace", "CMYK"});
  const std::string progressive = makeJpeg(dir + "/prog.jpg", {"-size", "64x48", "xc:red", "-interlace", "JPEG"});
  // The CMYK frame with the component ids C, M, Y and K, each 1 × 1 with table 0.
  std::string named = readAll(cmyk);
  // From the 0xFF at sof, a frame header has its length at +2, the precision at +4, height and
  // width at +5 and +7, the component count at +9 and the first component at +10.
  const size_t sof = markerOffset(named, 0xC0);
  ASSERT_NE(sof, std::string::npos);
  ASSERT_EQ(named[sof + 9], 4);  // four components, numbered 1 to 4 by ImageMagick
  ASSERT_EQ(named[sof + 10], 1);
  const char ids[] = {'C', 'M', 'Y', 'K'};
  for (int c = 0; c < 4; ++c) {
    // Each component takes three bytes: id, sampling factors and table number. For c = 2 the id Y
    // goes to sof + 16, its factors to sof + 17 and its table to sof + 18.
    named[sof + 10 + 3 * c] = ids[c];
    named[sof + 11 + 3 * c] = 0x11;
    named[sof + 12 + 3 * c] = 0;
  }
  const std::string cmykNamed = testenv::writeFile(dir + "/cmykNamed.jpg", named);
  // The same colour picture as a lossless and an arithmetic-coded frame.
  std::string base = readAll(colour);
  // Only the second byte of the marker is changed in the two variants below. Their frame bodies
  // stay valid, so a refusal can come from the marker code alone.
  const size_t at = markerOffset(base, 0xC0);
  std::string sof3 = base, sof9 = base;
  sof3[at + 1] = char(0xC3);
  sof9[at + 1] = char(0xC9);
  // Fill bytes before the frame header.
  std::string filled = base;
  // The inserted bytes land before the marker's own 0xFF, giving FF FF FF FF C0. The walk has to
  // pass over the run of 0xFF bytes to reach the code.
  filled.insert(at, "\xFF\xFF\xFF");

  // The bit depth is eight per component: 8 for grey, 24 for three components and 32 for four.
  // Four components alone do not set the CMYK flag: the file numbered 1 to 4 expects false, the
  // one with the letters C, M, Y and K expects true. Refused frames must leave every number at
  // zero.
  struct {
    std::string file;
    uint8_t result;
    uint16_t bits, width, height;
    bool cmyk;
  } cases[] = {
      {colour, 1, 24, 64, 48, false},
      {grey, 1, 8, 64, 48, false},
      {cmyk, 1, 32, 64, 48, false},
      {cmykNamed, 1, 32, 64, 48, true},
      {progressive, 1, 24, 64, 48, false},
      {testenv::writeFile(dir + "/sof3.jpg", sof3), 0, 0, 0, 0, false},
      {testenv::writeFile(dir + "/sof9.jpg", sof9), 0, 0, 0, 0, false},
      {testenv::writeFile(dir + "/filled.jpg", filled), 1, 24, 64, 48, false},
  };
  for (const auto& c : cases) {
    // A new record for each case, so a value left by the previous file cannot hide a walk that
    // wrote nothing.
    mediaInfoRecord r = miNewRecord(mtJPEG);
    ownedBlock p(strFromFileName(c.file));
    EXPECT_EQ(miJpegScan(p.s, &r, nullptr, nullptr, nullptr), c.result) << c.file;
    EXPECT_EQ(r.word2(), c.bits) << c.file;
    EXPECT_EQ(r.width(), c.width) << c.file;
    EXPECT_EQ(r.height(), c.height) << c.file;
    // The masked word is compared with 1 itself, so the flag has to be the lowest bit of word 12.
    EXPECT_EQ(r.word12() & miFlagCmyk, c.cmyk ? 1u : 0u) << c.file;
  }
}

TEST(JpegReader, CommentsAndPhotoshopResources) {
  REQUIRE_IMAGEMAGICK();
  const std::string dir = testenv::freshDir("segments");
  const std::string base = readAll(makeJpeg(dir + "/base.jpg", {"-size", "16x16", "xc:gray"}));
  // IIM datasets: a caption and a keyword.
  const std::string iim = dataset(2, 120, "the caption") + dataset(2, 25, "beach");
  // Of two comments the later one wins, and bytes that are not valid UTF-8 are read as
  // Windows-1252. Literals such as "\x9F" "e" are split because e is a hex digit and would
  // otherwise join the escape. The explicit length 5 keeps the zero byte inside "ab\0cd". Among
  // the resources, "xyz" before a block is skipped while "long" ends the search. A size of 3 cuts
  // into the five-byte head of the caption's dataset, so no caption may appear.
  struct {
    const char* name;
    std::string segments;
    const char16_t* comment;
    const char16_t* caption;
  } cases[] = {
      {"two comments", segment(0xFE, "first") + segment(0xFE, "second"), u"second", u""},
      {"UTF-8", segment(0xFE, "Gr\xC3\xB6\xC3\x9F" "e"), u"Größe", u""},
      {"Windows-1252", segment(0xFE, "Gr\xF6\xDF" "e \x80"), u"Größe €", u""},
      {"ends at a zero byte", segment(0xFE, std::string("ab\0cd", 5)), u"ab", u""},
      {"IPTC", segment(0xED, photoshop(resource(0x0404, iim))), u"", u"the caption"},
      {"odd resource, padded", segment(0xED, photoshop(resource(0x03ED, "12345") + resource(0x0404, iim))), u"",
       u"the caption"},
      {"odd resource, no pad", segment(0xED, photoshop(resource(0x03ED, "12345", "", false) + resource(0x0404, iim))),
       u"", u"the caption"},
      {"named resource", segment(0xED, photoshop(resource(0x03ED, "1234", "abc") + resource(0x0404, iim))), u"",
       u"the caption"},
      {"junk before a block", segment(0xED, photoshop("xyz" + resource(0x0404, iim))), u"", u"the caption"},
      {"a size past the segment", segment(0xED, photoshop(resource(0x03ED, "12", "", true, 0x7FFFFFFF) +
                                                          resource(0x0404, iim))),
       u"", u""},
      {"IPTC bounded by its resource", segment(0xED, photoshop(resource(0x0404, dataset(2, 120, "cut"), "", true, 3) +
                                                             resource(0x0404, iim))),
       u"", u""},
      {"stop signature", segment(0xED, photoshop("long" + resource(0x0404, iim))), u"", u""},
  };
  for (const auto& c : cases) {
    // The same file name is rewritten for each case, so the case name in the messages tells which
    // one failed.
    const std::string file = testenv::writeFile(dir + "/x.jpg", withSegments(base, c.segments));
    ownedBlock p(strFromFileName(file));
    iptcStrings iptc{};
    strBlock comment{};
    // No record is passed here: the walk must still deliver the comment and the IPTC texts, and
    // return 1.
    EXPECT_EQ(miJpegScan(p.s, nullptr, &iptc, nullptr, &comment), 1) << c.name;
    EXPECT_EQ(std::u16string(strView(comment)), c.comment) << c.name;
    EXPECT_EQ(std::u16string(strView(iptc.texts[iptcCaption])), c.caption) << c.name;
    // Cases without a caption expect no IPTC data to be reached, so the keyword is checked only
    // beside a caption.
    if (*c.caption) { EXPECT_EQ(std::u16string(strView(iptc.texts[iptcKeywords])), u"beach") << c.name; }
    // The walk hands both results to its caller, which has to release them before the next round
    // starts with empty ones.
    memFreeDA(&comment);
    iptcFreeParsed(&iptc);
  }
}

TEST(JpegReader, DamagedWalksEnd) {
  REQUIRE_IMAGEMAGICK();
  const std::string dir = testenv::freshDir("damaged");
  const std::string base = readAll(makeJpeg(dir + "/base.jpg", {"-size", "16x16", "xc:gray"}));
  // All edits below are placed relative to the frame header: sof + 2 and sof + 3 hold its length,
  // high byte first.
  const size_t sof = markerOffset(base, 0xC0);
  std::string shortLength = base, noMarker = base, shortFrame = base;
  // The length counts its own two bytes, so 1 is impossible, and a walk that trusted it would step
  // to a wrong place.
  shortLength[sof + 3] = 1;  // a length below 2
  noMarker[sof] = 0x12;
  // A length of 5 leaves 3 bytes after the length field: the precision and the height, but no
  // width.
  shortFrame[sof + 3] = 5;  // a frame header of 3 bytes
  // Besides the edited pictures, the list has an empty file, lone markers, an end marker ahead of
  // a frame marker, a picture cut off inside its height field, and a comment that declares 0xFFFF
  // bytes with nothing behind it. Each must end with result 0 and no bit depth.
  for (const std::string& bytes :
       {std::string(), std::string("\xFF"), std::string("\xFF\xD8"), std::string("\xFF\xD9\xFF\xC0"), shortLength,
        noMarker, shortFrame, base.substr(0, sof + 6), std::string("\xFF\xD8\xFF\xFE\xFF\xFF", 6)}) {
    const std::string file = testenv::writeFile(dir + "/x.jpg", bytes);
    ownedBlock p(strFromFileName(file));
    mediaInfoRecord r = miNewRecord(mtJPEG);
    EXPECT_EQ(miJpegScan(p.s, &r, nullptr, nullptr, nullptr), 0) << bytes.size();
    EXPECT_EQ(r.word2(), 0);
  }
  // A path that cannot be opened gives the same result as damaged data, here with all outputs null
  // as well.
  ownedBlock missing(u"/nonexistent/a.jpg");
  EXPECT_EQ(miJpegScan(missing.s, nullptr, nullptr, nullptr, nullptr), 0);
}

// ---- reading and storing -------------------------------------------------------------------

TEST(JpegReader, StoresTheRecordsOfAPicture) {
  REQUIRE_IMAGEMAGICK();
  if (!testenv::haveTool("exiftool")) GTEST_SKIP() << "no exiftool";
  const std::string dir = testenv::freshDir("store");
  const std::string file = makeJpeg(dir + "/a.jpg", {"-size", "80x60", "gradient:red-blue", "-set", "comment", "A comment"});
  // exiftool adds the EXIF and IPTC fields to the picture, while the comment comes from
  // ImageMagick. Together they give the reading something for each of the flags checked below.
  ASSERT_EQ(testenv::run({"exiftool", "-q", "-overwrite_original", "-Make=Maker", "-LensModel=Lens 50",
                          "-DateTimeOriginal=2020:05:06 07:08:09", "-Caption-Abstract=Caption", file}),
            0);
  reading r;
  ASSERT_EQ(r.read(file, true), 1);
  EXPECT_EQ(r.req.mediaType, mtJPEG);
  EXPECT_TRUE(r.req.gotMediaInfo && r.req.gotTags && r.req.gotExif && r.req.gotIptc && r.req.gotComment &&
              r.req.gotTaggedValues);
  // read was called without an edge, so previews were off and none may be reported.
  EXPECT_EQ(r.req.gotPreview, 0);
  EXPECT_EQ(r.req.gotExtraEntries, 0);
  const mediaInfoRecord rec = r.record();
  EXPECT_EQ(rec.type(), mtJPEG);
  EXPECT_EQ(rec.word2(), 24);
  EXPECT_EQ(rec.width(), 80);
  EXPECT_EQ(rec.height(), 60);
  EXPECT_EQ(r.entry(2), "A comment");
  EXPECT_TRUE(r.has(exifEntryType));
  EXPECT_TRUE(r.has(0x10005));
  // The lens and the capture date from the EXIF record in the tagged values.
  const std::string tagged = r.entry(fdaTaggedValues);
  // The value found has no terminating zero, so it is used with its length n. tagged is a named
  // string because its bytes must outlive the lookups.
  const uint8_t* v = nullptr;
  uint16_t n = 0;
  // This has to stop the test on failure, since v would still be null when the string is built.
  ASSERT_EQ(memFindTLV(tagged.data(), tagged.size(), tvLens, &v, &n), stOk);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(v), n), "Lens 50");
  EXPECT_EQ(memFindTLV(tagged.data(), tagged.size(), tvRecordingDate, &v, &n), stOk);

  // Not a JPEG, and previews off: nothing is stored.
  reading none;
  // Even a failed reading sets the media type in the request, while the store and the got flags
  // stay untouched.
  EXPECT_EQ(none.read(testenv::writeFile(dir + "/b.jpg", "not a picture"), true), 0);
  EXPECT_EQ(none.store.used, 0u);
  EXPECT_EQ(none.req.mediaType, mtJPEG);
  EXPECT_EQ(none.req.gotMediaInfo, 0);
}

TEST(JpegReader, PreviewsAndOrientation) {
  REQUIRE_IMAGEMAGICK();
  if (!testenv::haveTool("exiftool")) GTEST_SKIP() << "no exiftool";
  const std::string dir = testenv::freshDir("preview");
  std::vector<std::string> files;
  // The files are reached by index: files[0] has orientation 1, files[1] has 3 and files[2] has 6.
  for (int o : {1, 3, 6}) {
    const std::string file = makeJpeg(dir + "/o" + std::to_string(o) + ".jpg", {"-size", "400x300", "xc:gray"});
    ASSERT_EQ(testenv::run({"exiftool", "-q", "-overwrite_original", "-n", "-Orientation=" + std::to_string(o), file}), 0);
    files.push_back(file);
  }
  // Orientation 1 needs no turn, so the engine is not asked. Orientation 3 is handed on but keeps
  // 400 × 300, while 6 swaps the record to 300 × 400. With the orientation ignored, the same file
  // stays at 400 × 300 and unturned.
  struct {
    int file;
    bool ignore;
    uint16_t turned;  // orientation handed to the engine, 0 none
    uint8_t rotated;
    uint16_t width, height;  // the record's
  } cases[] = {
      {0, false, 0, 0, 400, 300}, {1, false, 3, 0, 400, 300}, {2, false, 6, 1, 300, 400}, {2, true, 0, 0, 400, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(files[c.file] + (c.ignore ? " ignored" : ""));
    fakeEngine e;
    withEngine engine(&e);
    logCapture log;
    reading r;
    r.req.scnIgnoreEXIForientation = c.ignore;
    ASSERT_EQ(r.read(files[c.file], true, 160), 1);
    ASSERT_EQ(e.loads.size(), 1u);
    EXPECT_EQ(e.loads[0].first, 2);
    EXPECT_EQ(e.loads[0].second, 160);
    EXPECT_EQ(e.turns, c.turned ? std::vector<uint16_t>{c.turned} : std::vector<uint16_t>{});
    EXPECT_EQ(r.req.gotPreview, 1);
    EXPECT_EQ(r.preview.count, 4u);
    EXPECT_EQ(r.req.previewRotated, c.rotated);
    // The message belongs to a swap of sides only: the half turn for orientation 3 must not log
    // it.
    EXPECT_EQ(log.has("image rotated based on EXIF orientation."), c.rotated == 1);
    EXPECT_EQ(r.record().width(), c.width);
    EXPECT_EQ(r.record().height(), c.height);
    EXPECT_EQ(r.req.pictureWidth, c.width);
    // The factor 160 / 400 applies to the side that is now the width: 400 gives 160, and the
    // turned picture's 300 gives 120.
    EXPECT_EQ(r.req.previewWidth, c.width * 160 / 400);
    // One successful load must be matched by exactly one release.
    EXPECT_EQ(e.deletes, 1);
  }
  {
    // Picture information off: the record has no bits, the size of the
    // picture, and nothing of the EXIF data.
    fakeEngine e;
    withEngine engine(&e);
    reading r;
    ASSERT_EQ(r.read(files[2], false, 160), 1);
    // files[2] carries orientation 6, so an empty list shows that the EXIF orientation was not
    // applied.
    EXPECT_TRUE(e.turns.empty());
    EXPECT_EQ(r.record().word2(), 0);
    EXPECT_EQ(r.record().width(), 400);
    EXPECT_EQ(r.req.gotMediaInfo, 1);
    EXPECT_EQ(r.req.gotExif, 0);
    EXPECT_FALSE(r.has(exifEntryType));
  }
  {
    // No buffer: nothing is loaded, the rest is the same.
    fakeEngine e;
    withEngine engine(&e);
    reading r;
    ASSERT_EQ(r.read(files[0], true, 160, false), 1);
    // The request asks for a preview of 160, so the missing buffer alone has to stop the load.
    EXPECT_TRUE(e.loads.empty());
    EXPECT_EQ(r.req.gotPreview, 0);
    EXPECT_EQ(r.req.gotMediaInfo, 1);
  }
  {
    // A first load without memory, and an edge of 1024 or more that gives no
    // picture: once more at 640.
    for (bool outOfMemory : {true, false}) {
      fakeEngine e;
      e.firstLoadOutOfMemory = outOfMemory;
      // The two rounds trigger the retry by different means. With 320 the edge is below 1024, so
      // only the memory status can cause it; with 2048 the load reports no error, but a width of
      // 0.
      e.width = outOfMemory ? 400 : 0;
      withEngine engine(&e);
      logCapture log;
      reading r;
      r.read(files[0], true, outOfMemory ? 320 : 2048);
      ASSERT_EQ(e.loads.size(), 2u) << outOfMemory;
      // 640 is used in both rounds, even where it is larger than the 320 first asked for.
      EXPECT_EQ(e.loads[1].second, 640);
      EXPECT_TRUE(log.has("adapting requested thumbnailsize, attempting jpegThumbnail again!"));
    }
  }
  {
    // A file the walk cannot read but the engine can: its size makes the record.
    fakeEngine e;
    withEngine engine(&e);
    reading r;
    // The text starts with no JPEG marker, so the walk finds no frame and the 400 must come from
    // the engine's report. The bit depth stays 0, as the engine gives none.
    ASSERT_EQ(r.read(testenv::writeFile(dir + "/garbage.jpg", "GIF89a...."), true, 160), 1);
    EXPECT_EQ(r.record().width(), 400);
    EXPECT_EQ(r.record().word2(), 0);
  }
}

// A stand-in XMP reading that changes what the walk found: the EXIF
// orientation (the preview keeps the walk's), the caption, a tagged value
// and a text entry. Counts its calls and notes its thread.
struct changingXmp {
  // These are static because the hook is a plain function that may run on another thread. The
  // count is atomic, as a waiting load polls it while the XMP read is under way.
  static inline std::atomic<int> calls{0};
  static inline std::thread::id on;
  static int32_t read(const strBlock&, iptcStrings* iptc, exifInfoRecord* exif, DA*, xmpReadResult* result,
                      TLVBuffer* tags, FDA* texts, uint32_t, uint8_t, uint8_t) {
    on = std::this_thread::get_id();
    // Orientation 1 means no turn. If the preview used this value instead of the walk's 6, the
    // recorded turns would be empty.
    if (exif) exif->orientation = 1;
    fillAsXmp(iptc, true, result, tags, texts);
    // Raised last, so a load that waits for it resumes only after the changes above have been
    // made.
    calls.fetch_add(1);
    return 0;
  }
  changingXmp() {
    miXmpHooks h{};
    h.readFile = read;
    setMiXmpHooks(&h);
  }
  // The switch is set back to reading beside the picture as well, so the tests that follow do not
  // depend on the last value used here.
  ~changingXmp() {
    setMiXmpHooks(nullptr);
    miJpegReadBeside(true);
  }
};

// The walk and the XMP read beside the picture's load leave what the reading
// in sequence leaves: the same item bytes in the same order, preview,
// request and turn, for a picture with EXIF, IPTC and a comment, one
// without, one whose picture cannot be loaded, a file the walk cannot read
// (the XMP read then follows the picture's) and one nobody can read.
TEST(JpegReader, ReadingBesideThePictureAsInSequence) {
  REQUIRE_IMAGEMAGICK();
  if (!testenv::haveTool("exiftool")) GTEST_SKIP() << "no exiftool";
  const std::string dir = testenv::freshDir("beside");
  const std::string full = makeJpeg(dir + "/full.jpg", {"-size", "400x300", "xc:gray", "-set", "comment", "A comment"});
  ASSERT_EQ(testenv::run({"exiftool", "-q", "-overwrite_original", "-n", "-Orientation=6", "-Make=Maker",
                          "-LensModel=Lens 50", "-Caption-Abstract=Caption", full}),
            0);
  const std::string plain = makeJpeg(dir + "/plain.jpg", {"-size", "64x48", "xc:red"});
  const std::string garbage = testenv::writeFile(dir + "/garbage.jpg", "GIF89a....");
  // The garbage file has no frame for the walk, so its XMP read depends on the picture: one call
  // when the engine loads it, none when that fails too. Only that last case returns 0.
  struct {
    std::string file;
    bool noPicture;
    uint8_t result;
    int xmpCalls;
    bool beside;  // the XMP read runs while the picture loads
  } cases[] = {
      {full, false, 1, 1, true},     {plain, false, 1, 1, true},    {full, true, 1, 1, true},
      {garbage, false, 1, 1, false}, {garbage, true, 0, 0, false},
  };
  changingXmp xmp;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + (c.noPicture ? " without picture" : ""));
    // Keeps what one pass produced after its engine has gone, so that both passes can be compared
    // side by side.
    struct road {
      reading r;
      uint8_t result = 0;
      std::vector<uint16_t> turns;
      int calls = 0;
      bool awaitedCame = false;
      std::thread::id xmpOn;
    } roads[2];
    // Pass 0 reads in sequence and pass 1 beside the picture; the pass number is also the index
    // into roads.
    for (int beside : {0, 1}) {
      miJpegReadBeside(beside == 1);
      fakeEngine e;
      e.noPicture = c.noPicture;
      // Count and thread are cleared for each pass, or the second would inherit the first one's
      // call.
      changingXmp::calls = 0;
      changingXmp::on = {};
      // The load waits only where the XMP read is expected to run meanwhile. For the garbage file
      // it comes after the load, so waiting would just use up the two seconds.
      if (beside && c.beside) e.awaited = &changingXmp::calls;
      withEngine engine(&e);
      road& o = roads[beside];
      o.r.req.prfPreferXMP = 1;
      o.result = o.r.read(c.file, true, 160);
      o.turns = e.turns;
      o.calls = changingXmp::calls;
      o.awaitedCame = e.awaitedCame;
      o.xmpOn = changingXmp::on;
    }
    road &seq = roads[0], &side = roads[1];
    // The pass in sequence is checked against the table and the other pass against it, so two
    // equal but wrong readings still fail.
    EXPECT_EQ(seq.result, c.result);
    EXPECT_EQ(seq.calls, c.xmpCalls);
    EXPECT_EQ(side.result, seq.result);
    EXPECT_EQ(side.calls, seq.calls);
    // Comparing the raw store covers the content, the lengths and the order of the entries at
    // once.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(side.r.store.data), side.r.store.used),
              std::string(reinterpret_cast<char*>(seq.r.store.data), seq.r.store.used));
    EXPECT_EQ(side.r.previewBytes(), seq.r.previewBytes());
    EXPECT_EQ(side.turns, seq.turns);
    const miReadOptions &a = side.r.req, &b = seq.r.req;
    // The flags and sizes are put into one list for each pass, so a mismatch prints both lists in
    // full.
    EXPECT_EQ(std::vector<uint32_t>({a.gotMediaInfo, a.gotTags, a.gotPreview, a.gotIptc, a.gotExif, a.gotTaggedValues,
                                     a.gotXmp, a.gotComment, a.gotExtraEntries, a.pictureWidth, a.pictureHeight,
                                     a.previewWidth, a.previewHeight, a.previewRotated, uint32_t(a.mediaType)}),
              std::vector<uint32_t>({b.gotMediaInfo, b.gotTags, b.gotPreview, b.gotIptc, b.gotExif, b.gotTaggedValues,
                                     b.gotXmp, b.gotComment, b.gotExtraEntries, b.pictureWidth, b.pictureHeight,
                                     b.previewWidth, b.previewHeight, b.previewRotated, uint32_t(b.mediaType)}));
    if (c.beside) {
      // The load waited for the XMP read: it ran on the other thread meanwhile.
      EXPECT_TRUE(side.awaitedCame);
      // A different thread id rules out that the calling thread did the XMP read itself.
      EXPECT_NE(side.xmpOn, std::this_thread::get_id());
    } else if (c.xmpCalls) {
      EXPECT_EQ(side.xmpOn, std::this_thread::get_id());
    }
    if (c.file == full && !c.noPicture) {
      EXPECT_EQ(seq.turns, std::vector<uint16_t>{6}) << "the walk's orientation, not the XMP's";
      EXPECT_EQ(seq.r.entry(2), "A comment");
      EXPECT_EQ(seq.r.entry(9), "AVM\n");
      EXPECT_EQ(seq.r.tagged(22), "ext");
      // The picture is 400 × 300 and orientation 6 swaps its sides, so the record is 300 wide.
      EXPECT_EQ(seq.r.record().width(), 300);
    }
  }
}

// Readers on several threads at once (several scans in one process): one
// of them has the second thread at a time, the others read in sequence,
// and every reading stores what one reading alone stores.
TEST(JpegReader, SeveralReadersAtOnce) {
  REQUIRE_IMAGEMAGICK();
  const std::string file =
      makeJpeg(testenv::freshDir("several") + "/a.jpg", {"-size", "64x48", "xc:red", "-set", "comment", "Once"});
  // The image engine's defaults (no picture) are safe from any thread.
  auto storeOf = [](reading& r) { return std::string(reinterpret_cast<char*>(r.store.data), r.store.used); };
  std::string alone;
  {
    // The expected bytes come from a reading in sequence on this thread, before any other thread
    // is started.
    miJpegReadBeside(false);
    reading r;
    ASSERT_EQ(r.read(file, true, 160), 1);
    alone = storeOf(r);
    miJpegReadBeside(true);
  }
  std::atomic<int> differing{0};
  std::vector<std::thread> threads;
  // Four threads with forty readings each make 160 readings that compete for the second thread.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      // A mismatch is only counted here and judged after the join, so the message comes once from
      // the test's own thread.
      for (int i = 0; i < 40; ++i) {
        reading r;
        if (r.read(file, true, 160) != 1 || storeOf(r) != alone) differing.fetch_add(1);
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(differing.load(), 0);
  // Without this, readings that all stored nothing would count as equal.
  EXPECT_FALSE(alone.empty());
}

TEST(JpegReader, Texts) {
  mediaInfoRecord r = miNewRecord(mtJPEG);
  r.setWord2(24);
  r.setSize(4000, 3000);
  EXPECT_EQ(take(miJpegKindText(r)), u"JPEG, 24 Bit");
  EXPECT_EQ(take(miImageSizeText(r)), u"4000 x 3000, 24 bit, JPG");
  r.setWord12(miFlagCmyk);
  r.setWord2(32);
  EXPECT_EQ(take(miJpegKindText(r)), u"JPEG, 32 Bit CMYK");
  // A bit depth of 0 drops the bit part of the text, but the CMYK flag is still named.
  r.setWord2(0);
  EXPECT_EQ(take(miJpegKindText(r)), u"JPEG, CMYK");
  // One missing side is enough to leave out the size and the bit depth, so only the format name
  // remains.
  r.setSize(0, 3000);
  EXPECT_EQ(take(miImageSizeText(r)), u"JPG");
  // Types without a name of their own, such as 1014, 1019 and 1024, must give an empty text rather
  // than that of a neighbour.
  struct {
    uint16_t type;
    const char16_t* name;
  } names[] = {{1001, u"JPG"},  {1002, u"PICT"}, {1003, u"TIFF"}, {1004, u"BMP"},      {1005, u"EPS"},
               {1006, u"PSD"},  {1007, u"RAW"},  {1008, u"PNG"},  {1009, u"GIF"},      {1010, u"TGA"},
               {1011, u"IFF"},  {1012, u"PPM"},  {1013, u"ICO"},  {1018, u"HEIC"},     {1020, u"WEBP"},
               {1021, u"AVIF"}, {1022, u"JPEG2000"}, {1023, u"EXR"}, {2014, u"CRM"},   {1019, u""},
               {1014, u""},     {1024, u""},     {2001, u""},     {1, u""}};
  for (const auto& n : names) EXPECT_EQ(take(miImageFormatName(miNewRecord(n.type))), n.name) << n.type;

  // Registered in the media-info record's table.
  miJpegInstallTexts();
  mediaInfoRecord png = miNewRecord(mtPNG);
  png.setWord2(24);
  png.setSize(640, 480);
  EXPECT_EQ(take(miDescription(png, false)), u"640 x 480, 24 bit, PNG");
  EXPECT_EQ(take(miImageText(miNewRecord(mtWEBP), maFormatName)), u"WEBP");
  EXPECT_EQ(take(miImageText(miNewRecord(mtCRM), maFormatName)), u"CRM");
  // This routine says JPEG where the size text above says JPG; the two spellings are separate and
  // both expected.
  EXPECT_EQ(take(miImageText(miNewRecord(mtJPEG), maFormatName)), u"JPEG");
  EXPECT_EQ(take(miDescription(miNewRecord(mtTIFF), false)), u"n.a.");  // the TIFF reader's
  EXPECT_EQ(take(miDescription(miNewRecord(1019), false)), u"n.a.");
  // Empties the shared table again, so later tests do not find these routines installed.
  miClearTextRoutines();
}

}  // namespace

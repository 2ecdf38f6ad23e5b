// The readers' XMP calls over a stand-in XMP reading: what each reader hands
// over (records, preview holder, size, preferential and open flags), that
// prfDisarmXMP calls nothing, and that what the reading adds (IPTC texts,
// tagged values, text entries) is stored with the reader's own records in
// one tagged-value list.
#include "readers/media/xmpHooks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/itemEntries.h"
#include "readers/image/tiffBuilder_test.h"
#include "readers/media/jpegFixtures_test.h"
#include "readers/media/miJPEG.h"
#include "readers/media/miOtherPreview.h"
#include "readers/media/miTIFF.h"
#include "readers/media/readerResult_test.h"
#include "readers/media/xmpStandIn_test.h"
#include "strBlocks.h"
#include "testEnv.h"

namespace {

struct call {
  bool iptc, exif, preview, tags;
  uint32_t size;
  uint8_t preferential, open;
};

// Records every call; fills the caption (unless the record holds one and
// the call is not preferential), a tagged value and a text entry.
struct fakeXmp {
  // Static, like read itself, since the hook is a plain function without an object to go with it.
  // The list therefore outlives a fakeXmp, and a test that calls a reader several times clears it
  // before each further count.
  static inline std::vector<call> calls;
  static int32_t read(const strBlock&, iptcStrings* iptc, exifInfoRecord* exif, DA* preview, xmpReadResult* result,
                      TLVBuffer* tags, FDA* texts, uint32_t size, uint8_t preferential, uint8_t open) {
    calls.push_back({iptc != nullptr, exif != nullptr, preview != nullptr, tags != nullptr, size, preferential, open});
    // The null test comes first, because the TIFF reader passes no records when only a preview is
    // wanted. With "from IIM" in the record, preferential 0 leaves it and 1 replaces it by "from
    // XMP".
    fillAsXmp(iptc, iptc && (preferential || !strLength(iptc->texts[iptcCaption])), result, tags, texts);
    return 0;
  }
  fakeXmp() {
    calls.clear();
    miXmpHooks h{};
    h.readFile = read;
    setMiXmpHooks(&h);
  }
  ~fakeXmp() { setMiXmpHooks(nullptr); }
};

// Reads the caption back from the stored IPTC entry instead of from the reader's memory, so it
// shows what was really written. The parsed texts are blocks owned here: the caption is copied out
// first, then all of them are freed.
std::string storedCaption(readerResult& r) {
  iptcStrings iptc{};
  const std::string block = r.entry(iptcEntryType);
  iptcGetHeader(reinterpret_cast<const uint8_t*>(block.data()), uint32_t(block.size()), &iptc);
  std::string caption = strToFileName(iptc.texts[iptcCaption]);
  for (strBlock& t : iptc.texts) memFreeDA(&t);
  return caption;
}

std::string jpegWithCaption(const std::string& dir, const std::string& caption) {
  const std::string file = jpegtest::makeJpeg(dir + "/c.jpg", {"-size", "16x16", "xc:red"});
  if (caption.empty()) return file;
  std::string bytes = jpegtest::readAll(file);
  // The caption goes in as IPTC dataset 2:120 inside Photoshop resource 0x0404 of an APP13
  // segment, the usual place of IIM data in a JPEG.
  bytes = jpegtest::withSegments(
      bytes, jpegtest::segment(0xED, jpegtest::photoshop(jpegtest::resource(0x0404, jpegtest::dataset(2, 120, caption)))));
  return testenv::writeFile(file, bytes);
}

TEST(ReaderXmp, JpegCallAndPreference) {
  REQUIRE_IMAGEMAGICK();
  fakeXmp xmp;
  const std::string dir = testenv::freshDir("jpeg");
  ownedBlock p(strFromFileName(jpegWithCaption(dir, "from IIM")));
  for (uint8_t prefer : {0, 1}) {
    SCOPED_TRACE(int(prefer));
    readerResult r;
    r.req.scnImgInfos = 1;
    r.req.prfPreferXMP = prefer;
    fakeXmp::calls.clear();
    ASSERT_EQ(miGetJPEGInfo(p.s, &r.store, &r.preview, &r.req), 1);
    ASSERT_EQ(fakeXmp::calls.size(), 1u);
    const call c = fakeXmp::calls[0];
    EXPECT_TRUE(c.iptc && c.exif && c.tags);
    // Only information was asked for, so there is neither a preview holder nor a size.
    EXPECT_FALSE(c.preview);
    EXPECT_EQ(c.size, 0u);
    EXPECT_EQ(c.open, 1);
    EXPECT_EQ(c.preferential, prefer);
    EXPECT_EQ(storedCaption(r), prefer ? "from XMP" : "from IIM");
    EXPECT_EQ(r.tagged(22), "ext") << "the XMP's tagged values join the reader's list";
    EXPECT_EQ(r.req.gotIptc, 1);
    EXPECT_EQ(r.req.gotXmp, 1);
    EXPECT_EQ(r.entry(9), "AVM\n");
  }
  // Switched off: no call, nothing of the XMP stored.
  readerResult off;
  off.req.scnImgInfos = 1;
  off.req.prfDisarmXMP = 1;
  fakeXmp::calls.clear();
  ASSERT_EQ(miGetJPEGInfo(p.s, &off.store, &off.preview, &off.req), 1);
  EXPECT_TRUE(fakeXmp::calls.empty());
  EXPECT_EQ(storedCaption(off), "from IIM");
  EXPECT_EQ(off.tagged(22), "");
  EXPECT_EQ(off.req.gotXmp, 0);
}

// A directory for 10 x 10 pixels of 8 bits, uncompressed, without any strip or tile entries. With
// no picture data named, the reader has nothing to make a preview from.
std::string smallTiff() {
  tiffBuilder b(false);
  int d = b.dir();
  b.add(d, 256, tiffLong, b.u32(10));
  b.add(d, 257, tiffLong, b.u32(10));
  b.add(d, 258, tiffShort, b.shorts({8}));
  b.add(d, 259, tiffShort, b.shorts({1}));
  b.add(d, 262, tiffShort, b.shorts({1}));
  std::string bytes = b.build();
  bytes.resize(300, '\0');
  return testenv::writeFile(testenv::freshDir("tif") + "/x.tif", bytes);
}

TEST(ReaderXmp, TiffCalls) {
  fakeXmp xmp;
  ownedBlock p(strFromFileName(smallTiff()));
  // Information wanted: the records, and the preview holder (none was made).
  {
    readerResult r;
    r.wantPictures(200);
    r.req.prfPreferXMP = 1;
    ASSERT_EQ(miGetTIFFInfo(p.s, &r.store, &r.preview, &r.req), 1);
    ASSERT_EQ(fakeXmp::calls.size(), 1u);
    const call c = fakeXmp::calls[0];
    EXPECT_TRUE(c.iptc && c.exif && c.tags && c.preview);
    EXPECT_EQ(c.size, 200u);
    EXPECT_EQ(c.preferential, 1);
    EXPECT_EQ(c.open, 1);
    EXPECT_EQ(storedCaption(r), "from XMP");
    EXPECT_EQ(r.tagged(22), "ext");
  }
  // Only a preview, still missing: no records.
  {
    fakeXmp::calls.clear();
    readerResult r;
    r.req.scnImgPreviews = 1;
    r.req.imgPreviewSize = 100;
    EXPECT_EQ(miGetTIFFInfo(p.s, &r.store, &r.preview, &r.req), 0);
    ASSERT_EQ(fakeXmp::calls.size(), 1u);
    EXPECT_FALSE(fakeXmp::calls[0].iptc || fakeXmp::calls[0].exif || fakeXmp::calls[0].tags);
    EXPECT_TRUE(fakeXmp::calls[0].preview);
    EXPECT_EQ(r.store.used, 0u);
  }
  // Neither information nor a preview attempt, or switched off: no call.
  for (bool off : {false, true}) {
    fakeXmp::calls.clear();
    readerResult r;
    // One flag drives both cases: false asks for nothing with XMP left on, true asks for
    // information with XMP switched off.
    r.req.scnImgInfos = off;
    r.req.prfDisarmXMP = off;
    miGetTIFFInfo(p.s, &r.store, &r.preview, &r.req);
    EXPECT_TRUE(fakeXmp::calls.empty());
  }
}

TEST(ReaderXmp, FallbackCalls) {
  fakeXmp xmp;
  const std::string dir = testenv::freshDir("other");
  struct row {
    const char* name;
    bool called;
    uint8_t open;
  } rows[] = {{"p.png", true, 1}, {"d.pdf", true, 1}, {"c.cbz", false, 0}, {"t.txt", false, 0}};
  for (const row& w : rows) {
    SCOPED_TRACE(w.name);
    // All four files hold the same 300 bytes of 'x', so only the extension can make their outcomes
    // differ.
    ownedBlock p(strFromFileName(testenv::writeFile(dir + "/" + w.name, std::string(300, 'x'))));
    fakeXmp::calls.clear();
    readerResult r;
    r.wantPictures(128);
    r.req.prfDisarmXFT = 1;
    miOtherPreview(p.s, 0, &r.store, &r.preview, &r.req);
    ASSERT_EQ(fakeXmp::calls.size(), w.called ? 1u : 0u);
    if (!w.called) continue;
    // Reached for the called rows only; the open value of the other two is never compared.
    EXPECT_EQ(fakeXmp::calls[0].open, w.open);
    EXPECT_EQ(fakeXmp::calls[0].size, 128u);
    EXPECT_TRUE(fakeXmp::calls[0].preview) << "no preview was made";
    EXPECT_EQ(storedCaption(r), "from XMP");
    EXPECT_EQ(r.tagged(22), "ext");
    // Without information wanted, no call.
    fakeXmp::calls.clear();
    // Here the fallback differs from the TIFF reader, which does call for a missing preview alone.
    readerResult n;
    n.req.scnImgPreviews = 1;
    n.req.imgPreviewSize = 128;
    miOtherPreview(p.s, 0, &n.store, &n.preview, &n.req);
    EXPECT_TRUE(fakeXmp::calls.empty());
  }
}

}  // namespace

// The fallback reader over stand-ins of the image engine, the tools and the
// archives: the table of other kinds, the order of the steps and where they
// stop, the RAW redirection, the records, flags and tagged values each kind
// leaves, and the PDF step with the PDF tools standing in by scripts. (The
// same reader over the real engine, exiftool and 7-Zip is tested with the
// reading dispatch, in generatorlink.)
#include "readers/media/miOtherPreview.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/conversion.h"
#include "core/stringStores.h"
#include "core/itemEntries.h"
#include "logCapture.h"
#include "pdfBuilder_test.h"
#include "prefs/options.h"
#include "readers/image/exifReader.h"
#include "readers/image/mediaInfo.h"
#include "readers/media/archivesHooks.h"
#include "readers/media/imagingHooks.h"
#include "readers/media/miEmbeddedPng.h"
#include "readers/media/miXpdf.h"
#include "readers/media/readerResult_test.h"
#include "readers/media/toolsHooks.h"
#include "strBlocks.h"
#include "system/fileTypeEngine.h"
#include "testEnv.h"

namespace {

// ---- the table -------------------------------------------------------------------------------

TEST(OtherKinds, TheTableAsTheDesignGroupsIt) {
  // The design's lines: the codes that share a media type and steps.
  struct group {
    // Four-character codes, turned into numbers by ftCode; a three-letter extension keeps its dot,
    // as in ".PDF", while "INDD" fills all four places.
    std::vector<const char*> codes;
    uint16_t mediaType;
    uint16_t steps;
  };
  const std::vector<group> groups = {
      {{".PDF"}, 3001, osPdf | osShell},
      {{".EPS"}, 1005, osViewer | osExiftool | osShell},
      {{".AI"}, 3004, osShell},
      {{".SVG"}, 3004, osViewer | osExiftool | osShell},
      {{"INDD"}, 3003, osShell},
      {{".WMF"}, 3011, osDecoded | osViewer | osShell},
      {{"AFPH"}, 1015, osEmbeddedPng | osShell},
      {{"AFDE"}, 1016, osEmbeddedPng | osShell},
      {{"AFPU"}, 1017, osEmbeddedPng | osShell},
      {{".COF", ".JPS", ".MPO", "INSP"}, 1001, osDecoded | osShell},
      {{"HEIC", "HEIF", ".HIF"}, 1018, osViewer | osExiftool | osShell},
      {{"WEBP"}, 1020, osViewer | osExiftool | osShell},
      {{"AVIF"}, 1021, osViewer | osExiftool | osShell},
      {{".JP2", ".J2K", ".JPF", ".JPX", ".JPM", ".JXL"}, 1022, osDecoded | osViewer | osExiftool | osShell},
      {{".PNG"}, 1008, osDecoded | osTypeRenderer | osExiftool | osShell},
      {{".PSD"}, 1006, osTypeRenderer | osViewer | osExiftool | osShell},
      {{".PSB"}, 1006, osTypeRenderer | osExiftool | osShell},
      {{".GIF"}, 1009, osDecoded | osTypeRenderer | osViewer | osShell},
      {{".ICO"}, 1013, osIcon | osShell},
      {{".PPM"}, 1012, osPpm | osShell},
      {{".DNG", ".CR3"}, 1007, osTypeRenderer | osExiftool | osShell},
      {{".EXR", ".DCM"}, 1023, osViewer | osExiftool | osShell},
      {{".GPR"}, 1024, osViewer | osEmbeddedPng | osExiftool | osShell},
      {{"PPTX"}, 3010, osSevenZip | osShell},
      {{".REB", ".FPA", ".AMB"}, 1007, osShell},
      {{".ARW", ".ORF"}, 1007, osExiftool | osShell},
      {{".FFF", ".3FR", ".KDC", ".X3F"}, 1007, osViewer | osExiftool | osShell},
      {{".CDR"}, 3004, osSevenZip | osExiftool | osShell},
      {{"LEND"}, 3612, osEmbeddedPng | osShell},
      {{".3DM", ".MAX", ".FBX", ".OBJ", ".MAT"}, 3612, osExiftool | osShell},
      {{".MTL"}, 3612, osShell},
      {{"EPUB"}, 3009, osSevenZip | osShell},
      {{".CBR"}, 3005, osSevenZip | osShell},
      {{".CBZ"}, 3006, osSevenZip | osShell},
      {{".CB7"}, 3008, osSevenZip | osShell},
  };
  // Collects the codes looked up, so that the sizes and sets compared after the loop catch what
  // single lookups cannot: a code listed twice here, or a table row that no group mentions.
  std::set<uint32_t> seen;
  for (const auto& g : groups)
    for (const char* c : g.codes) {
      SCOPED_TRACE(c);
      const otherKindRow* row = miOtherKind(ftCode(c));
      // An ASSERT, not an EXPECT, because the next two lines read through the pointer; a code
      // without a row ends the test here.
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(row->mediaType, g.mediaType);
      EXPECT_EQ(row->steps, g.steps);
      seen.insert(ftCode(c));
    }
  // A set drops repeats, so this holds only if the groups name 57 different codes. Together with
  // the next comparison it also rules out two table rows with one code: 57 rows that yield 57
  // distinct codes cannot repeat any.
  EXPECT_EQ(seen.size(), otherKindRows);
  std::set<uint32_t> rows;
  for (const auto& r : otherKindTable) rows.insert(r.typeCode);
  EXPECT_EQ(rows, seen);  // every code once, none besides
  // Common kinds that must have no row. For these miOtherKind answers null, which is how
  // miOtherPreview comes to return false and leave the file to the dispatch.
  for (const char* c : {".RAR", ".JPG", ".TIF", ".NEF", "DOCX", ".ZIP"}) EXPECT_EQ(miOtherKind(ftCode(c)), nullptr) << c;
  // The names of the files the kinds come from.
  for (auto [name, code] : {std::pair{"a.afphoto", "AFPH"}, {"a.afdesign", "AFDE"}, {"a.afpub", "AFPU"},
                            {"a.blend", "LEND"}, {"a.indd", "INDD"}, {"a.epub", "EPUB"}, {"a.pptx", "PPTX"},
                            {"a.heic", "HEIC"}, {"a.webp", "WEBP"}, {"a.avif", "AVIF"}}) {
    // Checks the way from a file name to its code, since the reader gets code 0 in most calls and
    // works from the path. Long extensions do not map letter by letter: ".blend" gives "LEND" and
    // ".afphoto" gives "AFPH".
    ownedBlock p(strFromFileName(name));
    uint32_t got = 0;
    ftTypeCodeOfPath(p.s, &got);
    EXPECT_EQ(got, ftCode(code)) << name;
  }
}

// Each pair sits on one side of a limit: 299 gives 44 dpi and 300 gives 72, 599 gives 72 and 600
// gives 100, 1199 gives 100 and 1200 gives 150. The threshold itself already counts as reached, so
// 1024 with 1024 gives 0, and a threshold of 0 gives 0 for edge 640.
TEST(OtherKinds, PdfResolutionByEdgeAndThreshold) {
  struct c {
    uint32_t edge;
    int32_t hq;
    int16_t dpi;
  } cases[] = {{640, 0, 0},     {640, 1024, 100}, {299, 1000, 44},   {300, 1000, 72},   {599, 1000, 72},
               {600, 1000, 100}, {1199, 2000, 100}, {1200, 2000, 150}, {1024, 1024, 0}, {160, 388, 44}};
  for (const auto& x : cases) EXPECT_EQ(miOtherPdfResolution(x.edge, x.hq), x.dpi) << x.edge << " " << x.hq;
}

// ---- the stand-ins -----------------------------------------------------------------------------

// What the layers above answer, and the calls they got, in order.
struct upper {
  std::vector<std::string> calls;
  std::set<std::string> pictures;  // the steps that make a picture
  // A source of 640 by 480 and a preview of 320 by 240; the tests look for these numbers in the
  // size word and in the request.
  imgSizeReport size{640, 480, 0, 320, 240, 0, 0, 0};
  // The icon file's image.
  uint32_t iconSide = 48, iconBits = 32;
  // The archive's answer.
  miArchiveFacts facts{};
  // Kept as plain UTF-8 here; fakeCover builds the string block from it at each call, and an empty
  // text leaves the facts without one.
  std::string text;
  uint16_t rarKind = rarKindNone;
  // exiftool's answer: a source size without a picture, the XML text.
  uint32_t exiftoolWidth = 0;
  // When set, fakeThumbnail puts it into the caller's holder, and fakeMetadata logs ",xml" if the
  // holder reaches it filled.
  std::string xml;
  bool metadataStoresExif = false;
};
// The hooks are plain functions without a context argument, so they find the current test's
// answers through this pointer. It is valid only while a withUpper object lives.
upper* g_up = nullptr;
int g_picture = 0;
// A picture handle that is only compared with null and passed along. It points at an int, so no
// code may read through it as a real picture.
gdiPicture* const kPicture = reinterpret_cast<gdiPicture*>(&g_picture);

// Fills the blob with the four bytes that begin a JPEG file, enough to count as a preview; nothing
// here decodes it.
void jpeg(DA* out) {
  memInitDA(out, 1, 8, false);
  for (uint8_t b : {0xFF, 0xD8, 0xFF, 0xE0}) memAppendDA(out, &b);
}
// Names the source that previewBlob was asked for. The default "other" is what the PDF step's page
// picture arrives as, which is why the PDF tests put "other" into the picture set.
const char* sourceName(uint32_t source) {
  switch (source) {
    case prvDecoded: return "decoded";
    case prvByTypeToo: return "type";
    case prvPpm: return "ppm";
    case prvViewer: return "viewer";
    default: return "other";
  }
}
// Serves four steps and the PDF page through one hook, told apart by the source value. The picture
// set is searched with the bare name, so a "?rule" or "?edge" suffix changes the log but not the
// answer.
void fakePreview(DA* out, const strBlock&, uint8_t rule, int16_t edge, imgSizeReport* report, uint32_t source) {
  // Cleared before the early return, so that a failed step hands back an empty blob and not
  // whatever the caller's memory held.
  std::memset(out, 0, sizeof *out);
  std::string name = sourceName(source);
  g_up->calls.push_back(name + (rule == scaleIfLarger ? "" : "?rule") + (edge > 0 ? "" : "?edge"));
  if (!g_up->pictures.count(name)) {
    report->status = stFileNotFound;
    return;
  }
  *report = g_up->size;
  jpeg(out);
}
// Reports the icon as a square with its depth; the test finds the depth again both as the record's
// count and as the request's bits per pixel.
gdiPicture* fakeIco(const strBlock&, int32_t, imgSizeReport* report) {
  g_up->calls.push_back("icon");
  if (!g_up->pictures.count("icon")) return nullptr;
  report->sourceWidth = report->sourceHeight = g_up->iconSide;
  report->depth = g_up->iconBits;
  return kPicture;
}
// Checks the grey that the icon is drawn on: a background other than 0x4D4D4D is logged as
// "iconToImage?colour" and breaks the comparison in IconFiles.
gdiPicture* fakeIconToImage(gdiPicture*, int32_t, uint32_t background) {
  g_up->calls.push_back(background == 0x4D4D4D ? "iconToImage" : "iconToImage?colour");
  return kPicture;
}
// A null picture gives an empty blob, so a failed decode cannot turn into a preview at this point.
void fakeEncode(DA* out, gdiPicture* p) {
  std::memset(out, 0, sizeof *out);
  if (p) jpeg(out);
}
// Only the embedded PNG step is expected to decode from memory here, hence the word "png".
gdiPicture* fakeDecode(const void*, uint64_t) {
  g_up->calls.push_back("png");
  return g_up->pictures.count("png") ? kPicture : nullptr;
}
gdiPicture* fakeScale(gdiPicture*, int16_t edge, imgSizeReport* report) {
  report->sourceWidth = 2000;
  report->sourceHeight = 1000;
  report->width = uint16_t(edge);
  report->height = uint16_t(edge / 2);
  return kPicture;
}
// The bytes come from malloc and go over to the caller; no pointer to them is kept here. The
// length is set to 0 first, so the null answer comes with a length of 0.
uint8_t* fakeShell(const strBlock&, int32_t, uint64_t* length) {
  g_up->calls.push_back("shell");
  *length = 0;
  if (!g_up->pictures.count("shell")) return nullptr;
  *length = 4;
  auto* b = static_cast<uint8_t*>(std::malloc(4));
  std::memcpy(b, "\xFF\xD8\xFF\xE0", 4);
  return b;
}
// The bytes are copied straight into the block's data instead of being appended one by one, so the
// count has to be set by hand afterwards.
void fakeBlobFromBytes(DA* out, const void* bytes, uint64_t n) {
  memInitDA(out, 1, n + 6, false);
  std::memcpy(out->data, bytes, n);
  out->count = n;
}
// -1 stands for a LibRaw state not yet known. withUpper puts it back before each reading that
// matters, and RawKindsAndTheExiftoolRow expects the reader to have changed it to 0.
int32_t g_rawState = -1;
int32_t fakeRawState() { return g_rawState; }
void fakeSetRawState(int32_t s) { g_rawState = s; }

// Has three outcomes: a picture with its sizes, source sizes alone (exiftoolWidth 4000 reports
// 4000 by 2000 and leaves the blob empty), or nothing. The log word gets "?args" unless mode is 0
// and rotation is allowed.
void fakeThumbnail(DA* out, const strBlock&, uint16_t, imgSizeReport* report, int32_t mode, strBlock* holder,
                   bool noRotation) {
  std::memset(out, 0, sizeof *out);
  g_up->calls.push_back(std::string("xftThumbnail") + (mode == 0 && !noRotation ? "" : "?args"));
  // Fills the holder only if the caller passed one and it is still empty, so text that is already
  // there is not replaced.
  if (!g_up->xml.empty() && holder && !strLength(*holder)) *holder = strFromUtf8(g_up->xml);
  if (g_up->pictures.count("xftThumbnail")) {
    *report = g_up->size;
    jpeg(out);
  } else if (g_up->exiftoolWidth) {
    report->sourceWidth = g_up->exiftoolWidth;
    report->sourceHeight = g_up->exiftoolWidth / 2;
  }
}
void fakeReadAhead(const strBlock&) { g_up->calls.push_back("ahead"); }
// Logs which records were asked for, "e" for EXIF and "i" for IPTC, and whether the XML text came
// along. "xftMetadata(ei,xml)" therefore proves that the text from the thumbnail call was handed
// on to this one.
statusCode fakeMetadata(const strBlock&, bool exif, bool iptc, FDA* store, uint8_t* exifStored, uint8_t*,
                        uint8_t* tagged, strBlock* holder, TLVBuffer* buffer) {
  g_up->calls.push_back(std::string("xftMetadata(") + (exif ? "e" : "") + (iptc ? "i" : "") +
                        (holder && strLength(*holder) ? ",xml" : "") + ")");
  // Plays a tool that stores by itself: the record goes straight into item 0, the tagged value
  // only into the buffer, which the reader must still append. The bytes "exi1" are no readable
  // EXIF record, so tests may check only that the entry exists.
  if (g_up->metadataStoresExif) {
    memAFDae(store, 0, exifEntryType, 4, "exi1");
    *exifStored = 1;
    const float bias = -0.5f;
    memAppendTLV(buffer, tvExposureBias, sizeof bias, &bias);
    *tagged = 1;
  }
  return stOk;
}
// The facts are handed over even when no cover was found, so a comic archive can give its text
// without a picture. The text block is made new in each call, which keeps the test tables free of
// blocks shared with the reader.
void fakeCover(DA* out, const strBlock&, int16_t, imgSizeReport* report, miArchiveFacts* facts) {
  std::memset(out, 0, sizeof *out);
  g_up->calls.push_back("7z");
  *facts = g_up->facts;
  if (!g_up->text.empty()) facts->text = strFromUtf8(g_up->text);
  if (g_up->pictures.count("7z")) {
    *report = g_up->size;
    jpeg(out);
  }
}
// Succeeds even for rarKindNone; the answer lies in the kind. The step tests expect this call
// before "7z", and for ".CBR" files only.
statusCode fakeRarKind(const strBlock&, uint16_t* kind) {
  g_up->calls.push_back("rar");
  *kind = g_up->rarKind;
  return stOk;
}

struct withUpper {
  explicit withUpper(upper* u) {
    g_up = u;
    g_rawState = -1;
    miImagingHooks h{};
    h.previewBlob = fakePreview;
    h.icoFileImage = fakeIco;
    h.iconToImage = fakeIconToImage;
    h.encodePreview = fakeEncode;
    h.decodeFromMemory = fakeDecode;
    h.scaleImage = fakeScale;
    h.shellPreviewBlob = fakeShell;
    h.blobFromBytes = fakeBlobFromBytes;
    h.rawLibState = fakeRawState;
    h.setRawLibState = fakeSetRawState;
    setMiImagingHooks(&h);
    miToolsHooks t{fakeThumbnail, fakeMetadata, nullptr, fakeReadAhead};
    setMiToolsHooks(&t);
    miArchivesHooks a{fakeCover, fakeRarKind, nullptr};
    setMiArchivesHooks(&a);
  }
  ~withUpper() {
    setMiImagingHooks(nullptr);
    setMiToolsHooks(nullptr);
    setMiArchivesHooks(nullptr);
    g_up = nullptr;
  }
};

// One reader call on a file of the name (made with the bytes).
struct reading : readerResult {
  // Asks for previews with an edge of 320, the number that fakeScale turns into 320 by 160.
  reading() { wantPictures(320); }
  // Writes the file into a fresh directory and reads it. With code 0 the reader takes the kind
  // from the name, so the name decides the table row and the bytes matter only to steps that scan
  // the file themselves.
  bool read(const std::string& name, const std::string& bytes = "x", uint32_t code = 0) {
    ownedBlock p(strFromFileName(testenv::writeFile(testenv::freshDir("other") + "/" + name, bytes)));
    return miOtherPreview(p.s, code, &store, &preview, &req);
  }
};

std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& x : v) s += (s.empty() ? "" : " ") + x;
  return s;
}

// ---- the steps ----------------------------------------------------------------------------------

TEST(OtherPreview, StepsRunInOrderAndStopAtThePicture) {
  struct c {
    const char* file;
    std::set<std::string> pictures;
    // Pointers to members, so that a case can name the request switches it turns on; the loop sets
    // them through r.req.*s.
    std::vector<uint8_t miReadOptions::*> switches;  // set to 1
    // The expected log joined by spaces. The desktop step shows up only where shellThumbsAllowed
    // is set: ".AI" has no other step and leaves an empty log without it.
    const char* calls;
  } cases[] = {
      // A decoded PNG: the type renderer and exiftool's picture are not
      // tried, but exiftool still reads the metadata. Where exiftool's step
      // comes, its text is asked for ahead, before the preview steps.
      {"a.png", {"decoded"}, {}, "ahead decoded xftMetadata(ei)"},
      {"a.png", {"type"}, {}, "ahead decoded type xftMetadata(ei)"},
      {"a.png", {}, {}, "ahead decoded type xftThumbnail xftMetadata(ei)"},
      {"a.png", {}, {&miReadOptions::prfDisarmQT, &miReadOptions::prfDisarmXFT}, "decoded"},
      {"a.gif", {}, {&miReadOptions::shellThumbsAllowed}, "decoded type viewer shell"},
      {"a.gif", {}, {&miReadOptions::prfDisarmIFW}, "decoded type"},
      {"a.psd", {"viewer"}, {}, "ahead type viewer xftMetadata(ei)"},
      {"a.heic", {}, {&miReadOptions::shellThumbsAllowed}, "ahead viewer xftThumbnail xftMetadata(ei) shell"},
      {"a.heic", {"xftThumbnail"}, {&miReadOptions::shellThumbsAllowed},
       "ahead viewer xftThumbnail xftMetadata(ei)"},
      {"a.ppm", {"ppm"}, {&miReadOptions::shellThumbsAllowed}, "ppm"},
      {"a.jp2", {}, {}, "ahead decoded viewer xftThumbnail xftMetadata(ei)"},
      {"a.wmf", {}, {}, "decoded viewer"},
      {"a.gpr", {}, {}, "ahead viewer png xftThumbnail xftMetadata(ei)"},
      {"a.cdr", {"7z"}, {}, "ahead 7z xftMetadata(ei)"},
      {"a.obj", {}, {}, "ahead xftThumbnail xftMetadata(ei)"},
      {"a.mtl", {}, {&miReadOptions::shellThumbsAllowed}, "shell"},
      {"a.indd", {"shell"}, {&miReadOptions::shellThumbsAllowed}, "shell"},
      {"a.ai", {}, {}, ""},
      {"a.cbr", {}, {}, "rar 7z"},
      {"a.cbz", {}, {}, "7z"},
  };
  // Nine filler bytes, then a PNG's signature, the IHDR name and the closing IEND with its
  // checksum. The embedded PNG step looks for these in the file before it calls the decoder, so
  // "png" in the ".GPR" case depends on them; the other kinds get the same bytes.
  const std::string pictureBytes = std::string(9, 'z') + "\x89PNG\r\n\x1A\n" + "IHDR" + "IEND\xAE\x42\x60\x82";
  for (const auto& x : cases) {
    SCOPED_TRACE(std::string(x.file) + " " + x.calls);
    upper u;
    u.pictures = x.pictures;
    withUpper hooks(&u);
    reading r;
    for (auto s : x.switches) r.req.*s = 1;
    EXPECT_TRUE(r.read(x.file, pictureBytes));
    EXPECT_EQ(joined(u.calls), x.calls);
    // Each case names at most one picture, so a non-empty set means that one step must have
    // produced the preview.
    EXPECT_EQ(r.hasPreview(), !x.pictures.empty());
    EXPECT_EQ(r.req.gotPreview, !x.pictures.empty());
  }
}

TEST(OtherPreview, PicturesGiveTheirSizeWordAndTheRequestsValues) {
  upper u;
  u.pictures = {"decoded"};
  withUpper hooks(&u);
  reading r;
  ASSERT_TRUE(r.read("photo.png"));
  const mediaInfoRecord m = r.record();
  EXPECT_EQ(m.type(), mtPNG);
  // The size word packs both sides: width 640 in the upper 16 bits and height 480 in the lower 16.
  EXPECT_EQ(m.word4(), 640u << 16 | 480u);
  EXPECT_EQ(m.word2(), 0u);
  EXPECT_EQ(m.word8(), 0u);
  EXPECT_EQ(m.word12(), 0u);
  EXPECT_EQ(r.req.mediaType, mtPNG);
  EXPECT_EQ(r.req.gotMediaInfo, 1);
  EXPECT_EQ(r.req.pictureWidth, 640u);
  EXPECT_EQ(r.req.pictureHeight, 480u);
  EXPECT_EQ(r.req.previewWidth, 320);
  EXPECT_EQ(r.req.previewHeight, 240);

  // The embedded PNG keeps the size word (0) and reports the picture's size.
  upper v;
  // From the next line on the hooks answer from v and log there; the earlier reading must not be
  // used for another read after that.
  v.pictures = {"png"};
  withUpper again(&v);
  reading s;
  // The length 20 is the 8 signature bytes, IHDR, IEND and the 4 checksum bytes; it must change
  // along with the literal.
  ASSERT_TRUE(s.read("layers.afphoto", std::string("\x89PNG\r\n\x1A\nIHDRIEND\xAE\x42\x60\x82", 20)));
  EXPECT_EQ(s.record().type(), mtAFPH);
  EXPECT_EQ(s.record().word4(), 0u);
  EXPECT_EQ(s.req.pictureWidth, 2000u);
  EXPECT_EQ(s.req.previewWidth, 320);
  EXPECT_EQ(s.req.previewHeight, 160);
  EXPECT_TRUE(s.hasPreview());
}

TEST(OtherPreview, KindsWithNothingReadable) {
  upper u;
  withUpper hooks(&u);
  // With information on: the row's media type and nothing else.
  reading on;
  EXPECT_TRUE(on.read("layout.indd"));
  const mediaInfoRecord m = on.record();
  EXPECT_EQ(m.type(), mtInDesign);
  // Bytes 2 to 15, that is the count, size word, version and last word, must all be zero; only the
  // media type in bytes 0 and 1 is set.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.bytes) + 2, 14), std::string(14, '\0'));
  EXPECT_EQ(on.req.gotMediaInfo, 1);
  EXPECT_EQ(on.req.gotPreview, 0);
  // With information off: nothing stored, no flag set.
  reading off;
  off.req.scnImgInfos = 0;
  EXPECT_TRUE(off.read("layout.indd"));
  EXPECT_EQ(off.store.used, 0u);
  const miReadOptions& q = off.req;
  // Adds the flags and values up so that one comparison with 0 covers them all.
  EXPECT_EQ(q.mediaType + q.gotMediaInfo + q.gotPreview + q.gotExif + q.gotIptc + q.gotTaggedValues + q.gotContent +
                q.pictureWidth + q.channels,
            0u);
  // No row: false and nothing at all, for the dispatch's generic reader.
  reading rar;
  EXPECT_FALSE(rar.read("comics.rar"));
  EXPECT_EQ(rar.store.used, 0u);
  // Holds for all three readings: the desktop step, the only one of "INDD", is not allowed here,
  // and ".RAR" has no row to run steps from.
  EXPECT_TRUE(u.calls.empty());
}

TEST(OtherPreview, IconFiles) {
  upper u;
  u.pictures = {"icon"};
  withUpper hooks(&u);
  // Icons not wanted: false at the icon step, nothing stored.
  reading off;
  off.req.scnImgIcons = 0;
  // False only because the icon step was reached with icons off; the next reading turns previews
  // off too and gets true, as no preview step runs then.
  EXPECT_FALSE(off.read("app.ico"));
  EXPECT_EQ(off.store.used, 0u);
  EXPECT_FALSE(off.hasPreview());
  // No previews: the icon step is never reached; a record of count 0.
  reading noPreviews;
  noPreviews.req.scnImgIcons = 0;
  noPreviews.req.scnImgPreviews = 0;
  EXPECT_TRUE(noPreviews.read("app.ico"));
  EXPECT_EQ(noPreviews.record().type(), mtICO);
  EXPECT_EQ(noPreviews.record().word2(), 0u);
  // The best image drawn on grey: count and bits are its bit depth.
  u.calls.clear();
  reading icon;
  EXPECT_TRUE(icon.read("app.ico"));
  EXPECT_EQ(joined(u.calls), "icon iconToImage");
  EXPECT_TRUE(icon.hasPreview());
  EXPECT_EQ(icon.record().word2(), 32u);
  // The size word carries the icon's own 48 by 48 pixels, while the preview width is the requested
  // 320.
  EXPECT_EQ(icon.record().word4(), 48u << 16 | 48u);
  EXPECT_EQ(icon.req.bitsPerPixel, 32u);
  EXPECT_EQ(icon.req.pictureWidth, 48u);
  EXPECT_EQ(icon.req.previewWidth, 320);
}

// The call list shows which row was used: with the switch on, ".DNG" runs the viewer of the ".X3F"
// row, with it off its own type renderer. ".NEF" has no row, so it is read only through the
// redirection.
TEST(OtherPreview, RawKindsAndTheExiftoolRow) {
  struct c {
    const char* file;
    bool withExiftool;
    bool read;
    const char* calls;
    const char* logLine;
  } cases[] = {
      {"a.dng", true, true, "ahead viewer xftThumbnail xftMetadata(ei)", "fnk: using XFT fallback for RAW! "},
      {"a.dng", false, true, "ahead type xftThumbnail xftMetadata(ei)", "fnk: XFT fallback for RAW not used. "},
      {"a.nef", true, true, "ahead viewer xftThumbnail xftMetadata(ei)", "fnk: using XFT fallback for RAW! "},
      {"a.nef", false, false, "", "fnk: XFT fallback for RAW not used. "},
  };
  for (const auto& x : cases) {
    SCOPED_TRACE(x.file);
    upper u;
    withUpper hooks(&u);
    logCapture log(1);
    reading r;
    r.req.scnReadRAWwithXFT = x.withExiftool;
    EXPECT_EQ(r.read(x.file), x.read);
    EXPECT_EQ(joined(u.calls), x.calls);
    EXPECT_TRUE(log.has(x.logLine));
    // Checked for the unread ".NEF" as well: the state is settled even when the reader then
    // returns false.
    EXPECT_EQ(g_rawState, 0);  // an unknown LibRaw state is settled as absent
    if (x.read) { EXPECT_EQ(r.record().type(), mtRAW); }
  }
}

TEST(OtherPreview, ExiftoolGivesSizesMetadataAndTaggedValues) {
  // A size without a picture: the size word, no preview; its text serves the
  // metadata read, which asks for both records.
  upper u;
  // Source sizes without a picture: 4000 becomes 4000 by 2000, which must reach the size word
  // while gotPreview stays 0.
  u.exiftoolWidth = 4000;
  u.xml = "<rdf:RDF/>";
  u.metadataStoresExif = true;
  withUpper hooks(&u);
  reading r;
  ASSERT_TRUE(r.read("scan.dcm"));
  EXPECT_EQ(joined(u.calls), "ahead viewer xftThumbnail xftMetadata(ei,xml)");
  // ".DCM" shares its row values with ".EXR", so its record carries that media type too.
  EXPECT_EQ(r.record().type(), mtEXR);
  EXPECT_EQ(r.record().word4(), 4000u << 16 | 2000u);
  EXPECT_EQ(r.req.pictureWidth, 4000u);
  EXPECT_FALSE(r.hasPreview());
  EXPECT_EQ(r.req.gotPreview, 0);
  EXPECT_EQ(r.req.gotExif, 1);
  EXPECT_EQ(r.req.gotTaggedValues, 1);
  EXPECT_EQ(r.tagged(tvExposureBias).size(), 4u);

  // With information off and no picture the records exiftool stored keep
  // their tagged values; nothing else is stored.
  upper v;
  v.metadataStoresExif = true;
  withUpper again(&v);
  reading off;
  // Turns off the media-info record only. The EXIF entry and the tagged value come from the
  // metadata call, and both must still end up in the store.
  off.req.scnImgInfos = 0;
  ASSERT_TRUE(off.read("scan.exr"));
  EXPECT_FALSE(off.has(fdaMediaInfo));
  EXPECT_TRUE(off.has(exifEntryType));
  EXPECT_EQ(off.tagged(tvExposureBias).size(), 4u);
  EXPECT_EQ(off.req.gotTaggedValues, 1);
  EXPECT_EQ(off.req.mediaType, 0);
}

TEST(OtherPreview, ArchivesGiveCountsVersionsDatesAndFormats) {
  const rwTime published = cnvDateText2RwTime(strFromView(u"2021-03-04", true));
  // A date of 0 would make the loop below skip its date checks without a sign, so the test stops
  // here if the text was not understood.
  ASSERT_NE(published, 0u);
  struct c {
    const char* file;
    bool cover;
    uint16_t rarKind;
    miArchiveFacts facts;
    const char* text;
    // Twelve bytes: three codes of four, each with its letters reversed. ".CBZ" with ".JPG"
    // pictures gives "ZBC.", "GPJ." and four zero bytes. A RAR 5 archive puts "RAR5" in place of
    // ".CBR", and an archive without a known kind or picture format leaves no value at all.
    std::string formats;  // tagged value 24, empty for none
  } cases[] = {
      {"book.epub", true, 0, {0, 0, 0, 0, published, {}}, "Title\nA Book\n\n", ""},
      {"deck.pptx", true, 0, {12, 0, 160, 0, 0, {}}, "", ""},
      {"pages.cbz", true, 0, {20, 0, 0, ftCode(".JPG"), 0, {}}, "", "ZBC.GPJ." + std::string(4, '\0')},
      {"pages.cbr", true, rarKind5, {20, 0, 0, ftCode("WEBP"), 0, {}}, "", "5RARPBEW" + std::string(4, '\0')},
      {"old.cbr", false, rarKind4, {}, "<ComicInfo/>", "RBC." + std::string(8, '\0')},
      {"none.cbz", false, 0, {}, "<ComicInfo/>", ""},
      {"pages.cb7", false, 0, {}, "", ""},
  };
  for (const auto& x : cases) {
    SCOPED_TRACE(x.file);
    upper u;
    if (x.cover) u.pictures = {"7z"};
    u.rarKind = x.rarKind;
    u.facts = x.facts;
    u.text = x.text;
    withUpper hooks(&u);
    reading r;
    ASSERT_TRUE(r.read(x.file));
    const mediaInfoRecord m = r.record();
    const bool found = x.cover || *x.text;
    EXPECT_EQ(r.hasPreview(), x.cover);
    // A text alone is no preview.
    EXPECT_EQ(r.req.gotPreview, x.cover);
    EXPECT_EQ(m.word2(), x.facts.count);
    EXPECT_EQ(r.req.channels, x.facts.count);
    // The version is stored times ten: 160 is 16.0, given by the presentation case alone.
    EXPECT_EQ(m.word8(), x.facts.version);
    EXPECT_EQ(m.word4(), x.cover ? 640u << 16 | 480u : 0u);
    EXPECT_EQ(r.tagged(tvFormats), x.formats);
    EXPECT_EQ(r.entry(fdaRunningText), found ? x.text : "");
    EXPECT_EQ(r.req.gotContent, *x.text != 0);
    if (x.facts.date) {
      // Converts the same moment as the reader should have, then compares raw bytes, since the
      // tagged value holds the packed struct as it lies in memory.
      const packedDate d = cnvRwTime2PackedDate(published, false);
      EXPECT_EQ(r.tagged(tvRecordingDate), std::string(reinterpret_cast<const char*>(&d), sizeof d));
      exifInfoRecord e{};
      // Kept in a variable because the unpacking reads through its data pointer; a temporary
      // string would be gone by then.
      const std::string block = r.entry(exifEntryType);
      exifUnpackRecord(reinterpret_cast<const uint8_t*>(block.data()), uint32_t(block.size()), &e);
      EXPECT_EQ(e.version, 1u);
      EXPECT_EQ(e.dateTime, published);
      EXPECT_EQ(e.dateTimeOriginal, published);
      // A publication date fills the first two EXIF dates but not the digitized one, which stays
      // 0.
      EXPECT_EQ(e.dateTimeDigitized, 0u);
      // Releases what the unpacking put into the record, so it comes after the last check of its
      // fields.
      exifFreeInfo(&e);
      EXPECT_EQ(r.req.gotExif, 1);
    } else {
      EXPECT_FALSE(r.has(exifEntryType));
    }
    EXPECT_EQ(r.req.gotTaggedValues, !x.formats.empty() || x.facts.date);
  }
}

// ---- the PDF step, with scripts standing in for the PDF tools -------------------------------------

class pdfStep : public ::testing::Test {
 protected:
  // Tool locations are process-wide state, so they are dropped before and after each test;
  // otherwise the scripts of one test could serve the next.
  void SetUp() override { xpdfRelease(); }
  void TearDown() override {
    xpdfRelease();
    optReleaseRecord();
  }
  // pdfinfo prints the transcript; pdftoppm writes its arguments to a log.
  std::string tools(const std::string& transcript) {
    // Set before the scripts are written, as the pdftoppm script and calls() both use this
    // directory for the log.
    dir = testenv::freshDir("tools");
    auto script = [&](const std::string& name, const std::string& body) {
      std::string p = testenv::writeFile(dir + "/" + name, "#!/bin/sh\n" + body);
      // Without the execute bit the scripts could not be started as programs.
      chmod(p.c_str(), 0755);
    };
    script("pdftotext", "exit 0\n");
    // The quoted EOF keeps the shell from expanding anything in the transcript. The transcript
    // must end with a line break, or the closing EOF would not stand on a line of its own.
    script("pdfinfo", "cat <<'EOF'\n" + transcript + "EOF\n");
    // Appends its arguments and draws no page; the page picture comes from fakePreview under the
    // name "other".
    script("pdftoppm", "echo \"$*\" >> \"" + dir + "/calls.log\"\n");
    optionsRecord* r = optRecord();
    r->xpdfFound = true;
    // The old path is freed before the field is overwritten, or its block would be lost.
    memFreeDA(&r->prfScnXpdfPath);
    r->prfScnXpdfPath = strFromFileName(dir);
    ownedBlock f(strFromFileName(dir));
    // Runs last, when the scripts exist and the options already point to their directory.
    xpdfFindTools(f.s, true, true);
    return dir;
  }
  std::string calls() const { return testenv::readFile(dir + "/calls.log"); }
  std::string dir;
};

TEST_F(pdfStep, ScanAndToolsStoreThePageInTheSameUnits) {
  tools("Pages:          3\nPage size:      595.276 x 841.89 pts (A4)\nPDF version:    1.7\n");
  pdftest::pdfSpec spec;
  spec.pages = 3;
  spec.header = "1.7";
  const std::string pdf = pdftest::build(spec);
  struct c {
    uint32_t edge;
    int32_t hq;
    bool thumbnails;
    const char* dpi;       // in pdftoppm's arguments
    // 0 means that no page was rendered, as in the case with thumbnails off.
    uint16_t requestDpi;
  } cases[] = {
      // From the threshold on the tools choose by the page (pdfinfo asked).
      {640, 0, true, "-r 109 ", 109},
      // Below it by the edge alone: pdfinfo is not asked, the scan's values stay.
      {640, 1024, true, "-r 100 ", 100},
      {160, 388, true, "-r 44 ", 44},
      {640, 0, false, nullptr, 0},
  };
  for (const auto& x : cases) {
    SCOPED_TRACE(x.edge);
    upper u;
    u.pictures = {"other"};  // the page's picture, read through the engine
    withUpper hooks(&u);
    reading r;
    r.req.imgPreviewSize = x.edge;
    r.req.hqThreshold = x.hq;
    r.req.scnXpdfReadThumbnail = x.thumbnails;
    // The script appends and all cases share one directory, so without this a case could find the
    // resolution of an earlier one.
    std::remove((dir + "/calls.log").c_str());
    ASSERT_TRUE(r.read("doc.pdf", pdf));
    const mediaInfoRecord m = r.record();
    EXPECT_EQ(m.type(), mtPDF);
    EXPECT_EQ(m.word2(), 3u);
    // A4 is 210 by 297 mm: 210 / 3.5 is 60, and 297 / 3.5 is 84.86, rounded to 85.
    EXPECT_EQ(m.word4(), 60u << 16 | 85u);  // A4 in units of 3.5 mm, either way
    EXPECT_EQ(m.word8(), 17u);
    EXPECT_EQ(r.req.channels, 3u);
    EXPECT_EQ(r.req.gotPreview, x.thumbnails);
    EXPECT_EQ(r.req.resolutionDpi, x.requestDpi);
    if (x.dpi) {
      // The space that ends each pattern closes the number, so "-r 44 " does not match a
      // resolution of 440.
      EXPECT_NE(calls().find(x.dpi), std::string::npos) << calls();
      EXPECT_EQ(r.req.pictureWidth, 640u);
    } else {
      EXPECT_EQ(calls(), "");
    }
    // The page size in millimetres comes from pdfinfo, which is asked only when the edge reaches
    // the threshold; hence the check is limited to threshold 0.
    if (x.hq == 0 && x.thumbnails) {
      EXPECT_EQ(r.req.pageWidthMm, 210u);
      EXPECT_EQ(r.req.pageHeightMm, 297u);
    }
  }
  // Without the scan the tools' page facts fill the record.
  upper u;
  u.pictures = {"other"};
  withUpper hooks(&u);
  reading tool;
  // With the scan switched off, pages and page size must come from pdfinfo. The version stays 0
  // although the transcript names 1.7, because only the scan supplies it.
  tool.req.scnIgnorePDFparser = 1;
  tool.req.scnXpdfReadThumbnail = 1;
  tool.req.imgPreviewSize = 640;
  ASSERT_TRUE(tool.read("doc.pdf", pdf));
  EXPECT_EQ(tool.record().word2(), 3u);
  EXPECT_EQ(tool.record().word4(), 60u << 16 | 85u);
  EXPECT_EQ(tool.record().word8(), 0u);
  EXPECT_EQ(tool.req.channels, 3u);
}

}  // namespace

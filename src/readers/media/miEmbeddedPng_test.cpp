// The embedded PNG preview: the marker search over the two windows at the
// end of a file (on virtual files of any size, with every read recorded),
// and the preview made from exactly the PNG's bytes through the image
// engine's hooks.
#include "readers/media/miEmbeddedPng.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "logCapture.h"
#include "strBlocks.h"
#include "testEnv.h"

namespace {

constexpr uint64_t W = miPngWindow;

std::string marker(const uint8_t (&m)[8]) { return std::string(reinterpret_cast<const char*>(m), 8); }
// A stand-in PNG: the signature, a body and the end chunk's type and CRC.
std::string png(const std::string& body) {
  return marker(miPngStartMarker) + body + marker(miPngEndMarker);
}

// A file of the size that is zeros except for the pieces placed in it.
struct virtualFile {
  uint64_t size;
  std::vector<std::pair<uint64_t, std::string>> pieces;
  std::vector<std::pair<uint64_t, uint64_t>> reads{};
  bool failReads = false;

  static statusCode readAt(void* context, uint64_t offset, uint64_t length, uint8_t* dest) {
    auto* f = static_cast<virtualFile*>(context);
    f->reads.emplace_back(offset, length);
    if (f->failReads || offset + length > f->size) return stFail;
    std::memset(dest, 0, length);
    for (const auto& [at, bytes] : f->pieces) {
      const uint64_t from = std::max(at, offset), to = std::min(at + bytes.size(), offset + length);
      if (from < to) std::memcpy(dest + (from - offset), bytes.data() + (from - at), to - from);
    }
    return stOk;
  }
  std::string find(uint64_t* start = nullptr, uint64_t* end = nullptr) {
    DA found{};
    std::string bytes;
    if (miFindEmbeddedPng(size, readAt, this, &found, start, end))
      bytes.assign(reinterpret_cast<char*>(found.data), found.count);
    memFreeDA(&found);
    return bytes;
  }
};

TEST(EmbeddedPng, FindsThePictureInOneOrTwoWindows) {
  const std::string a = png(std::string(300, 'a')), b = png(std::string(5000, 'b'));
  struct scenario {
    const char* what;
    virtualFile file;
    std::string expected;
    std::vector<std::pair<uint64_t, uint64_t>> reads;
  };
  std::vector<scenario> cases = {
      // One window covers a short file; the end is the file's end.
      {"short file ending with the picture", {1000 + a.size(), {{1000, a}}}, a, {{0, 1000 + a.size()}}},
      {"picture inside a short file", {4000, {{100, a}}}, a, {{0, 4000}}},
      // Both markers in the first window of a long file: no second window.
      {"long file, picture at its end", {3 * W, {{3 * W - a.size(), a}}}, a, {{2 * W, W}}},
      // Starts in the second window, ends in the first: read on its own.
      {"picture across the windows",
       {3 * W, {{2 * W - 200, b}}},
       b,
       {{2 * W, W}, {W, W}, {2 * W - 200, b.size()}}},
      // Nothing in the last window; the whole picture in the one before.
      {"picture in the second window only", {3 * W, {{W + 10, a}}}, a, {{2 * W, W}, {W, W}}},
      // A file between one and two windows: the second overlaps the first.
      {"second window from 0", {W + 500, {{100, a}}}, a, {{500, W}, {0, W}}},
      // Too far from the end.
      {"picture before both windows", {4 * W, {{10, a}}}, "", {{3 * W, W}, {2 * W, W}}},
      {"no picture at all", {5000, {}}, "", {{0, 5000}}},
      {"signature without an end", {5000, {{10, marker(miPngStartMarker)}}}, "", {{0, 5000}}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.file.find(), c.expected);
    EXPECT_EQ(c.file.reads, c.reads);
  }
}

TEST(EmbeddedPng, AnEarlierPicturesEndInTheWindowHidesALaterPicture) {
  const std::string earlier = png(std::string(2 * W, 'e'));  // begins before the last window
  const std::string later = png(std::string(700, 'l'));
  const uint64_t earlierAt = 100, laterAt = earlierAt + earlier.size() + 50;
  // The later picture does not end the file: its end marker is never
  // searched for, since the earlier picture's end came first.
  virtualFile f{laterAt + later.size() + 300, {{earlierAt, earlier}, {laterAt, later}}};
  uint64_t start = 0, end = 0;
  logCapture log(2);
  EXPECT_EQ(f.find(&start, &end), "");
  EXPECT_EQ(start, laterAt);
  EXPECT_EQ(end, earlierAt + earlier.size());
  // The second window is searched for neither marker, and says so.
  EXPECT_EQ(log.count("AFPH: preview marker could not be found."), 1u);

  // When the later picture ends the file, the file's end is its end.
  virtualFile g{laterAt + later.size(), {{earlierAt, earlier}, {laterAt, later}}};
  EXPECT_EQ(g.find(), later);
}

TEST(EmbeddedPng, EachWindowWithoutMarkersIsLogged) {
  const std::string a = png(std::string(300, 'a'));
  virtualFile f{3 * W, {{W + 10, a}}};
  logCapture log(2);
  EXPECT_EQ(f.find(), a);
  const auto lines = log.all();
  ASSERT_EQ(log.count("AFPH: preview marker could not be found."), 1u);
  for (const auto& l : lines)
    if (l.find("AFPH:") != std::string::npos) {
      // The start position still unknown (all ones cut to 32 bits), the window's length.
      EXPECT_NE(l.find("4294967295; 4294967295; 4294967295; 1024000"), std::string::npos) << l;
    }
}

TEST(EmbeddedPng, FailedAndHostileReadsGiveNothing) {
  const std::string a = png("x");
  virtualFile failing{3000, {{10, a}}};
  failing.failReads = true;
  EXPECT_EQ(failing.find(), "");
  virtualFile empty{0, {}};
  EXPECT_EQ(empty.find(), "");
  EXPECT_TRUE(empty.reads.empty());
  // Markers that overlap one another or the window's edges.
  virtualFile edges{16, {{0, marker(miPngStartMarker)}, {8, marker(miPngEndMarker)}}};
  EXPECT_EQ(edges.find(), marker(miPngStartMarker) + marker(miPngEndMarker));
  virtualFile reversed{16, {{0, marker(miPngEndMarker)}, {8, marker(miPngStartMarker)}}};
  EXPECT_EQ(reversed.find(), "");
  virtualFile tiny{7, {{0, "\x89PNG\r\n\x1A"}}};
  EXPECT_EQ(tiny.find(), "");
}

// ---- the preview through the image engine's hooks ----

struct fakeEngine {
  std::string decoded;
  int16_t scaledTo = 0;
  int deletes = 0;
};
fakeEngine* g_engine = nullptr;
int g_picture = 0, g_scaled = 0;

gdiPicture* fakeDecode(const void* bytes, uint64_t length) {
  g_engine->decoded.assign(static_cast<const char*>(bytes), length);
  return g_engine->decoded.find("undecodable") == std::string::npos ? reinterpret_cast<gdiPicture*>(&g_picture)
                                                                    : nullptr;
}
gdiPicture* fakeScale(gdiPicture*, int16_t edge, imgSizeReport* report) {
  g_engine->scaledTo = edge;
  report->sourceWidth = 1200;
  report->sourceHeight = 800;
  report->width = uint16_t(edge);
  report->height = uint16_t(edge * 2 / 3);
  return reinterpret_cast<gdiPicture*>(&g_scaled);
}
void fakeEncode(DA* out, gdiPicture* picture) {
  if (picture != reinterpret_cast<gdiPicture*>(&g_scaled)) return;
  memInitDA(out, 1, 8, false);
  for (uint8_t b : {0xFF, 0xD8, 0xFF, 0xE0}) memAppendDA(out, &b);
}
void fakeDelete(gdiPicture* p) {
  if (p) ++g_engine->deletes;
}

// The stand-ins registered while it lives.
struct withEngine {
  explicit withEngine(fakeEngine* e) {
    g_engine = e;
    static const miImagingHooks h = [] {
      miImagingHooks x{};
      x.encodePreview = fakeEncode;
      x.deletePicture = fakeDelete;
      x.decodeFromMemory = fakeDecode;
      x.scaleImage = fakeScale;
      return x;
    }();
    setMiImagingHooks(&h);
  }
  ~withEngine() { setMiImagingHooks(nullptr); }
};

TEST(EmbeddedPng, ThePreviewIsMadeOfExactlyThePicturesBytes) {
  fakeEngine e;
  withEngine hooks(&e);
  const std::string picture = png("IHDR and the rest");
  const std::string dir = testenv::freshDir("png");
  struct fileCase {
    const char* name;
    std::string bytes;
    bool preview;
  } cases[] = {
      {"doc.afphoto", std::string(5000, '\x11') + picture + std::string(77, '\x22'), true},
      {"end.blend", std::string(20, '\x11') + picture, true},
      {"none.gpr", std::string(3000, '\x33'), false},
      {"bad.afphoto", std::string(10, '\x11') + png("undecodable"), false},
      {"empty.afphoto", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    e = fakeEngine{};
    ownedBlock path(strFromFileName(testenv::writeFile(dir + "/" + c.name, c.bytes)));
    imgSizeReport report{};
    DA preview = embeddedPngPreview(path.s, 320, &report);
    EXPECT_EQ(preview.capacity && preview.count, c.preview);
    if (c.preview) {
      EXPECT_EQ(e.decoded, picture);
      EXPECT_EQ(e.scaledTo, 320);
      EXPECT_EQ(report.sourceWidth, 1200u);
      EXPECT_EQ(report.width, 320);
      EXPECT_EQ(e.deletes, 2);  // the decoded and the scaled picture
    }
    memFreeDA(&preview);
  }
  ownedBlock missing(strFromFileName(dir + "/missing.afphoto"));
  DA none = embeddedPngPreview(missing.s, 320, nullptr);
  EXPECT_FALSE(none.capacity && none.count);
}

}  // namespace

#include "platform/heifImage.h"

#include <gtest/gtest.h>
#include <libheif/heif.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "testEnv.h"

namespace {

// A HEIC of a width x height gradient made by convert and heif-enc, with a
// thumbnail of at most thumbEdge pixels (0: none); empty when the tools are
// missing or fail.
std::string madeHeic(const std::string& dir, const std::string& name, int width, int height, int thumbEdge) {
  if (!testenv::haveTool("heif-enc") || !testenv::haveTool("convert")) return {};
  const std::string png = dir + "/" + name + ".png", heic = dir + "/" + name;
  if (testenv::run({"convert", "-size", std::to_string(width) + "x" + std::to_string(height), "gradient:red-blue",
                    png}) != 0)
    return {};
  std::vector<std::string> args{"heif-enc", "-q", "80", "-o", heic};
  if (thumbEdge) args.insert(args.begin() + 1, {"-t", std::to_string(thumbEdge)});
  args.push_back(png);
  if (testenv::run(args) != 0) return {};
  return heic;
}

// The full picture reduced to rw x rh, each pixel the mean of its block
// (block edges at the whole parts of i * w / rw).
pf::heifPixels blockMeans(const pf::heifPixels& full, uint32_t rw, uint32_t rh) {
  pf::heifPixels r{rw, rh, std::vector<uint8_t>(size_t(rw) * rh * 3)};
  for (uint32_t j = 0; j < rh; ++j)
    for (uint32_t i = 0; i < rw; ++i)
      for (int c = 0; c < 3; ++c) {
        const uint32_t x0 = uint32_t(uint64_t(i) * full.width / rw), x1 = uint32_t(uint64_t(i + 1) * full.width / rw);
        const uint32_t y0 = uint32_t(uint64_t(j) * full.height / rh), y1 = uint32_t(uint64_t(j + 1) * full.height / rh);
        double sum = 0;
        for (uint32_t y = y0; y < y1; ++y)
          for (uint32_t x = x0; x < x1; ++x) sum += full.rgb[(size_t(y) * full.width + x) * 3 + c];
        r.rgb[(size_t(j) * rw + i) * 3 + c] = uint8_t(sum / ((x1 - x0) * (y1 - y0)) + 0.5);
      }
  return r;
}

// The mean difference of two pictures of one size, per byte.
double meanDifference(const pf::heifPixels& a, const pf::heifPixels& b) {
  double sum = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) sum += std::abs(int(a.rgb[i]) - int(b.rgb[i]));
  return a.rgb.empty() ? -1 : sum / double(a.rgb.size());
}

// The mean of the red bytes of one row.
double meanRed(const pf::heifPixels& p, uint32_t y) {
  double sum = 0;
  for (uint32_t x = 0; x < p.width; ++x) sum += p.rgb[(size_t(y) * p.width + x) * 3];
  return sum / p.width;
}

}  // namespace

TEST(HeifImage, PrimarySizeAndThumbnailsOfWrittenFiles) {
  const std::string dir = testenv::freshDir("heif");
  const std::string withThumb = madeHeic(dir, "t.heic", 640, 480, 200);
  const std::string without = madeHeic(dir, "n.heic", 64, 48, 0);
  if (withThumb.empty() || without.empty()) GTEST_SKIP() << "heif-enc or convert missing";

  pf::heifFilePtr f = pf::heifOpen(withThumb);
  ASSERT_TRUE(f);
  EXPECT_EQ(pf::heifPrimarySize(f.get()).width, 640u);
  EXPECT_EQ(pf::heifPrimarySize(f.get()).height, 480u);
  ASSERT_EQ(pf::heifThumbnailSizes(f.get()).size(), 1u);
  EXPECT_EQ(pf::heifThumbnailSizes(f.get())[0].width, 200u);
  EXPECT_EQ(pf::heifThumbnailSizes(f.get())[0].height, 150u);
  pf::heifPixels p;
  ASSERT_TRUE(pf::heifDecodeThumbnail(f.get(), 0, &p));
  EXPECT_EQ(p.width, 200u);
  EXPECT_EQ(p.height, 150u);
  ASSERT_EQ(p.rgb.size(), size_t(200) * 150 * 3);
  // The gradient runs from red at the top to blue at the bottom.
  EXPECT_GT(meanRed(p, 2), 200.0);
  EXPECT_LT(meanRed(p, 147), 60.0);
  EXPECT_FALSE(pf::heifDecodeThumbnail(f.get(), 1, &p));
  EXPECT_TRUE(p.rgb.empty());

  // The whole picture, and the limit on its pixels (four bytes each).
  ASSERT_TRUE(pf::heifDecodePrimary(f.get(), 640 * 480 * 4, &p));
  EXPECT_EQ(p.width, 640u);
  EXPECT_EQ(p.height, 480u);
  ASSERT_EQ(p.rgb.size(), size_t(640) * 480 * 3);
  EXPECT_GT(meanRed(p, 4), 200.0);
  EXPECT_LT(meanRed(p, 475), 60.0);
  EXPECT_FALSE(pf::heifDecodePrimary(f.get(), 640 * 480 * 4 - 1, &p));
  EXPECT_TRUE(p.rgb.empty());
  // Reduced by the largest whole factor that keeps it at least the size
  // asked for: each pixel the mean of its block of the whole picture. No
  // reduction: the whole picture's pixels. A reduction by 2 or more is a
  // preview decode (without the in-loop filters), within a fraction of a
  // unit of the whole picture's block means.
  pf::heifPixels full, small;
  ASSERT_TRUE(pf::heifDecodePrimary(f.get(), 640 * 480 * 4, &full));
  struct {
    pf::heifSize atLeast, got;
  } reductions[] = {{{321, 10}, {640, 480}}, {{1000, 1000}, {640, 480}}, {{100, 75}, {106, 80}}, {{320, 240}, {320, 240}}};
  for (const auto& r : reductions) {
    ASSERT_TRUE(pf::heifDecodePrimary(f.get(), 640 * 480 * 4, &small, r.atLeast)) << r.atLeast.width;
    EXPECT_EQ(small.width, r.got.width);
    ASSERT_EQ(small.height, r.got.height);
    ASSERT_EQ(small.rgb.size(), size_t(small.width) * small.height * 3);
    if (small.width == full.width) EXPECT_EQ(small.rgb, full.rgb) << r.atLeast.width;
    else EXPECT_LE(meanDifference(small, blockMeans(full, small.width, small.height)), 0.5) << r.atLeast.width;
  }
  EXPECT_FALSE(pf::heifDecodePrimary(f.get(), 640 * 480 * 4 - 1, &small, {100, 75})) << "the limit is the whole picture's";

  pf::heifFilePtr n = pf::heifOpen(without);
  ASSERT_TRUE(n);
  EXPECT_EQ(pf::heifPrimarySize(n.get()).width, 64u);
  EXPECT_TRUE(pf::heifThumbnailSizes(n.get()).empty());
  EXPECT_FALSE(pf::heifDecodeThumbnail(n.get(), 0, &p));
  EXPECT_TRUE(pf::heifDecodePrimary(n.get(), 1 << 20, &p));
  EXPECT_EQ(p.height, 48u);
}

TEST(HeifImage, BrokenAndForeignFilesGiveNothing) {
  const std::string dir = testenv::freshDir("heifbad");
  EXPECT_FALSE(pf::heifOpen(dir + "/missing.heic"));
  EXPECT_FALSE(pf::heifOpen(testenv::writeFile(dir + "/empty.heic", "")));
  EXPECT_FALSE(pf::heifOpen(testenv::writeFile(dir + "/text.heic", std::string(4096, 'x'))));
  EXPECT_FALSE(pf::heifDecodeThumbnail(nullptr, 0, nullptr));
  pf::heifPixels none;
  EXPECT_FALSE(pf::heifDecodePrimary(nullptr, 1 << 20, &none));

  const std::string heic = madeHeic(dir, "t.heic", 320, 240, 160);
  if (heic.empty()) GTEST_SKIP() << "heif-enc or convert missing";
  const std::string whole = testenv::readFile(heic);
  // Every cut of the file either opens or does not; a picture whose data
  // was cut off decodes to nothing or to the size it stated.
  for (size_t cut = 0; cut < whole.size(); cut += std::max<size_t>(1, whole.size() / 97)) {
    const std::string part = testenv::writeFile(dir + "/cut.heic", whole.substr(0, cut));
    pf::heifFilePtr f = pf::heifOpen(part);
    if (!f) continue;
    pf::heifPixels p;
    for (size_t i = 0; i < pf::heifThumbnailSizes(f.get()).size(); ++i) {
      if (pf::heifDecodeThumbnail(f.get(), i, &p)) {
        EXPECT_EQ(p.rgb.size(), size_t(p.width) * p.height * 3) << cut;
      }
    }
    if (pf::heifDecodePrimary(f.get(), 1 << 20, &p)) {
      EXPECT_EQ(p.width, 320u) << cut;
      EXPECT_EQ(p.rgb.size(), size_t(320) * 240 * 3) << cut;
    }
    // The preview's decoder takes the same cut data.
    pf::heifFilePtr g = pf::heifOpen(part);
    if (g && pf::heifDecodePrimary(g.get(), 1 << 20, &p, {80, 60})) {
      EXPECT_EQ(p.width, 80u) << cut;
      EXPECT_EQ(p.rgb.size(), size_t(80) * 60 * 3) << cut;
    }
  }
  // Bytes inside the picture's data changed: a picture or none, never more.
  std::string spoilt = whole;
  for (size_t at = spoilt.size() / 2; at < spoilt.size(); at += 7) spoilt[at] = char(spoilt[at] ^ 0x5A);
  pf::heifFilePtr g = pf::heifOpen(testenv::writeFile(dir + "/spoilt.heic", spoilt));
  pf::heifPixels p;
  if (g && pf::heifDecodePrimary(g.get(), 1 << 20, &p, {80, 60})) {
    EXPECT_EQ(p.rgb.size(), size_t(80) * 60 * 3);
  }
}

TEST(HeifImage, CorpusSizesAsShown) {
  const std::string corpus = testenv::corpusDir();
  const std::string iphone = corpus + "/exif-samples/heic/mobile/iphone_13_pro_max.HEIC";
  const std::string quick = corpus + "/exiftool-images/QuickTime.heic";
  if (corpus.empty() || !std::filesystem::exists(iphone) || !std::filesystem::exists(quick))
    GTEST_SKIP() << "no corpus";
  // The phone stores a landscape picture turned by a quarter: the primary
  // picture and its thumbnail are both shown upright.
  pf::heifFilePtr f = pf::heifOpen(iphone);
  ASSERT_TRUE(f);
  EXPECT_EQ(pf::heifPrimarySize(f.get()).width, 3024u);
  EXPECT_EQ(pf::heifPrimarySize(f.get()).height, 4032u);
  ASSERT_EQ(pf::heifThumbnailSizes(f.get()).size(), 1u);
  pf::heifPixels p;
  ASSERT_TRUE(pf::heifDecodeThumbnail(f.get(), 0, &p));
  EXPECT_EQ(p.width, 240u);
  EXPECT_EQ(p.height, 320u);
  // exiftool's sample holds the boxes and no picture data: its thumbnail
  // (of another aspect than the primary picture) does not decode.
  pf::heifFilePtr q = pf::heifOpen(quick);
  ASSERT_TRUE(q);
  EXPECT_EQ(pf::heifPrimarySize(q.get()).width, 1596u);
  ASSERT_EQ(pf::heifThumbnailSizes(q.get()).size(), 1u);
  EXPECT_EQ(pf::heifThumbnailSizes(q.get())[0].width, 320u);
  EXPECT_FALSE(pf::heifDecodeThumbnail(q.get(), 0, &p));
}

// The corpus's phone pictures are stored turned by a quarter (and one of
// them not at all): decoded with the turn applied here, their pixels are
// those of libheif's own decode with its transformations, byte for byte.
TEST(HeifImage, TurnedPicturesAsLibheifShowsThem) {
  const std::string corpus = testenv::corpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no corpus";
  int compared = 0;
  for (const char* name : {"mobile/iphone_13_pro_max.HEIC", "mobile/HMD_Nokia_8.3_5G.heif", "IMG_5195.HEIC"}) {
    const std::string file = corpus + "/exif-samples/heic/" + name;
    if (!std::filesystem::exists(file)) continue;
    pf::heifFilePtr f = pf::heifOpen(file);
    ASSERT_TRUE(f) << name;
    pf::heifPixels ours;
    ASSERT_TRUE(pf::heifDecodePrimary(f.get(), uint64_t(1) << 30, &ours)) << name;

    heif_context* c = heif_context_alloc();
    ASSERT_EQ(heif_context_read_from_file(c, file.c_str(), nullptr).code, heif_error_Ok);
    heif_image_handle* h = nullptr;
    ASSERT_EQ(heif_context_get_primary_image_handle(c, &h).code, heif_error_Ok);
    heif_decoding_options* o = heif_decoding_options_alloc();
    o->convert_hdr_to_8bit = 1;
    heif_image* img = nullptr;
    ASSERT_EQ(heif_decode_image(h, &img, heif_colorspace_RGB, heif_chroma_interleaved_RGB, o).code, heif_error_Ok);
    heif_decoding_options_free(o);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(img, heif_channel_interleaved, &stride);
    const uint32_t w = uint32_t(heif_image_get_width(img, heif_channel_interleaved));
    const uint32_t hgt = uint32_t(heif_image_get_height(img, heif_channel_interleaved));
    EXPECT_EQ(ours.width, w) << name;
    EXPECT_EQ(ours.height, hgt) << name;
    if (ours.width == w && ours.height == hgt) {
      size_t differing = 0;
      for (uint32_t y = 0; y < hgt; ++y)
        differing += std::memcmp(ours.rgb.data() + size_t(y) * w * 3, plane + size_t(y) * size_t(stride), size_t(w) * 3) != 0;
      EXPECT_EQ(differing, 0u) << name << ": rows that differ";
    }
    heif_image_release(img);
    heif_image_handle_release(h);
    heif_context_free(c);
    // Reduced first and turned after: the turned picture's block means,
    // within a fraction of a unit (a preview decode leaves out the in-loop
    // filters: a turn applied wrongly would differ by tens of units).
    pf::heifPixels small;
    ASSERT_TRUE(pf::heifDecodePrimary(f.get(), uint64_t(1) << 30, &small, {ours.width / 10, ours.height / 10}));
    EXPECT_EQ(small.width, ours.width / 10) << name;
    ASSERT_EQ(small.height, ours.height / 10) << name;
    EXPECT_LE(meanDifference(small, blockMeans(ours, small.width, small.height)), 0.5) << name;
    ++compared;
  }
  if (!compared) GTEST_SKIP() << "no corpus pictures";
}

namespace {

// ISO boxes for the turn's reader: a box of a type around its contents.
std::string boxOf(const char* type, const std::string& contents) {
  const uint32_t n = uint32_t(contents.size() + 8);
  std::string b{char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
  return b + type + contents;
}
std::string full(uint8_t version, const std::string& rest) { return std::string{char(version), 0, 0, 0} + rest; }

// A file head whose primary item 1 (or 70000 with a wide pitm) has the
// properties given, in the order of the association list.
std::string headWith(const std::vector<std::string>& properties, bool wideItem = false) {
  std::string ipco, links;
  for (size_t i = 0; i < properties.size(); ++i) {
    ipco += properties[i];
    links += char(0x80 | (i + 1));
  }
  const uint32_t item = wideItem ? 70000 : 1;
  const std::string id4{char(item >> 24), char(item >> 16), char(item >> 8), char(item)};
  const std::string pitm = wideItem ? boxOf("pitm", full(1, id4)) : boxOf("pitm", full(0, std::string{0, 1}));
  const std::string entry = (wideItem ? id4 : std::string{0, 1}) + char(properties.size()) + links;
  const std::string ipma = boxOf("ipma", full(wideItem ? 1 : 0, std::string{0, 0, 0, 1} + entry));
  const std::string meta = boxOf("meta", full(0, pitm + boxOf("iprp", boxOf("ipco", ipco) + ipma)));
  return boxOf("ftyp", "heic\0\0\0\0mif1heic") + meta + boxOf("mdat", std::string(64, 'x'));
}

int turnOf(const std::string& head) { return pf::heifPrimaryTurn(reinterpret_cast<const uint8_t*>(head.data()), head.size()); }

}  // namespace

// The turn is read from the boxes when it is the primary picture's only
// transformation; anything else leaves the transformations to libheif.
TEST(HeifImage, ThePrimaryTurnFromTheBoxes) {
  const std::string ispe = boxOf("ispe", full(0, std::string(8, '\1')));
  const std::string turn1 = boxOf("irot", std::string{1}), turn3 = boxOf("irot", std::string{3});
  struct row {
    const char* what;
    std::string head;
    int turn;
  } rows[] = {
      {"no transformation", headWith({ispe}), 0},
      {"one turn", headWith({ispe, turn1}), 1},
      {"three quarters, wide item ids", headWith({turn3, ispe}, true), 3},
      {"a turn and a mirror", headWith({turn1, boxOf("imir", std::string{0})}), -1},
      {"a crop", headWith({boxOf("clap", std::string(32, '\0')), turn1}), -1},
      {"two turns", headWith({turn1, turn3}), -1},
      {"an empty turn", headWith({boxOf("irot", "")}), -1},
      {"no meta box", boxOf("ftyp", "heic") + boxOf("mdat", "xx"), -1},
  };
  for (const row& r : rows) EXPECT_EQ(turnOf(r.head), r.turn) << r.what;
  // Every cut of a turned head: no read past the bytes, and no turn from a
  // meta box that does not lie whole within them.
  const std::string head = headWith({ispe, turn1});
  const size_t metaEnd = head.size() - 72;
  for (size_t n = 0; n < head.size(); ++n) {
    const std::vector<uint8_t> cut(head.begin(), head.begin() + long(n));
    const int t = pf::heifPrimaryTurn(cut.data(), cut.size());
    EXPECT_EQ(t, n < metaEnd ? -1 : 1) << n;
  }
  EXPECT_EQ(pf::heifPrimaryTurn(nullptr, 10), -1);
}

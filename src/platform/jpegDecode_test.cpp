#include "platform/jpegDecode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/jpegFast.h"
#include "testEnv.h"

extern "C" {
#include <jpeglib.h>
}

namespace {

// A JPEG made by convert with the extra arguments; empty when convert is
// missing or fails.
std::string madeJpeg(const std::string& name, int width, int height, std::vector<std::string> extra) {
  if (!testenv::haveTool("convert")) return {};
  const std::string file = testenv::freshDir("jpeg") + "/" + name;
  std::vector<std::string> args{"convert", "-size", std::to_string(width) + "x" + std::to_string(height),
                                "gradient:red-blue"};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(file);
  if (testenv::run(args) != 0) return {};
  return testenv::readFile(file);
}

// A target that keeps the size asked for and gives rows of its own.
struct rowsKept {
  uint32_t width = 0, height = 0;
  pf::jpegPixels pixels = pf::jpegPixels::unsupported;
  int calls = 0;
  bool refuse = false;
  std::vector<uint8_t> bytes;
  pf::jpegTarget target() {
    return {this, [](void* c, uint32_t w, uint32_t h, pf::jpegPixels p, size_t* stride) -> uint8_t* {
              auto* k = static_cast<rowsKept*>(c);
              ++k->calls;
              k->width = w, k->height = h, k->pixels = p;
              // Damaged headers may state any size: as a caller would, rows
              // beyond a bound are refused.
              if (k->refuse || uint64_t(w) * h > (1u << 22)) return nullptr;
              *stride = size_t(w) * (p == pf::jpegPixels::grey ? 1 : 4) + 16;  // rows need not be packed
              k->bytes.assign(*stride * h, 0x55);
              return k->bytes.data();
            }};
  }
};

bool decode(const std::string& jpeg, uint32_t eighths, rowsKept* rows, pf::jpegInfo* info = nullptr) {
  return pf::jpegDecodeReduced(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size(), eighths,
                               rows->target(), info);
}

// The reference: libjpeg alone with the picture reader's settings, into
// rows laid out as rowsKept lays them out (0x55 where nothing was written).
bool libjpegDecode(const std::string& jpeg, uint32_t eighths, rowsKept* rows) {
  return pf::jpegDecodeReducedByLibjpeg(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size(), eighths,
                                        rows->target());
}

// Huffman tables for an encoder: the count of codes of each length and
// the symbols in code order, as a file states them.
struct huffmanTable {
  uint8_t counts[17] = {};
  std::vector<uint8_t> symbols;
};

// A table of the symbols given, of the lengths given, and of every other
// symbol of its kind (DC: sizes 0-11; AC: each run with sizes 1-10, the
// block's end 0x00 and sixteen zeros 0xF0) at length 13, the last four at
// 16, all in symbol order within a length.
huffmanTable huffmanOf(bool dc, const std::vector<std::pair<int, int>>& given) {
  std::vector<int> all;
  if (dc)
    for (int s = 0; s <= 11; ++s) all.push_back(s);
  else {
    all = {0x00, 0xF0};
    for (int run = 0; run < 16; ++run)
      for (int size = 1; size <= 10; ++size) all.push_back(run << 4 | size);
  }
  std::vector<std::pair<int, int>> coded;  // length, symbol
  for (auto [symbol, length] : given) coded.push_back({length, symbol});
  std::vector<int> rest;
  for (int s : all)
    if (std::none_of(given.begin(), given.end(), [&](auto g) { return g.first == s; })) rest.push_back(s);
  for (size_t i = 0; i < rest.size(); ++i) coded.push_back({i + 4 < rest.size() ? 13 : 16, rest[i]});
  std::sort(coded.begin(), coded.end());
  huffmanTable t;
  for (auto [length, symbol] : coded) {
    ++t.counts[length];
    t.symbols.push_back(uint8_t(symbol));
  }
  return t;
}

// A JPEG written by libjpeg from a textured picture of its own (smooth
// waves under noise, so that every coefficient is used): grey or YCbCr
// with the luma sampled h x v, a restart marker every `restart` MCUs;
// where given, every component codes with the tables dc and ac.
std::string libjpegEncode(int width, int height, bool grey, int h, int v, int quality, int restart,
                          const huffmanTable* dc = nullptr, const huffmanTable* ac = nullptr) {
  std::vector<uint8_t> pixels(size_t(width) * height * (grey ? 1 : 3));
  uint32_t noise = 12345;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < (grey ? 1 : 3); ++c) {
        noise = noise * 1664525u + 1013904223u;
        const int wave = int(96 * std::sin(x * (0.05 + 0.03 * c) + y * 0.07) + 64 * std::cos(y * 0.11 - x * 0.02 * c));
        pixels[(size_t(y) * width + x) * (grey ? 1 : 3) + c] = uint8_t(std::clamp(128 + wave + int(noise >> 27) - 16, 0, 255));
      }
  jpeg_compress_struct e{};
  jpeg_error_mgr errors{};
  e.err = jpeg_std_error(&errors);
  jpeg_create_compress(&e);
  unsigned char* out = nullptr;
  unsigned long outLength = 0;
  jpeg_mem_dest(&e, &out, &outLength);
  e.image_width = JDIMENSION(width);
  e.image_height = JDIMENSION(height);
  e.input_components = grey ? 1 : 3;
  e.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&e);
  jpeg_set_quality(&e, quality, TRUE);
  if (!grey) {
    e.comp_info[0].h_samp_factor = h;
    e.comp_info[0].v_samp_factor = v;
  }
  e.restart_interval = unsigned(restart);
  if (dc && ac) {
    for (int c = 0; c < e.num_components; ++c) e.comp_info[c].dc_tbl_no = e.comp_info[c].ac_tbl_no = 0;
    for (auto [given, table] : {std::pair{dc, e.dc_huff_tbl_ptrs[0]}, std::pair{ac, e.ac_huff_tbl_ptrs[0]}}) {
      std::memcpy(table->bits, given->counts, sizeof given->counts);
      std::memcpy(table->huffval, given->symbols.data(), given->symbols.size());
    }
  }
  jpeg_start_compress(&e, TRUE);
  while (e.next_scanline < e.image_height) {
    JSAMPROW row = pixels.data() + size_t(e.next_scanline) * width * (grey ? 1 : 3);
    jpeg_write_scanlines(&e, &row, 1);
  }
  jpeg_finish_compress(&e);
  jpeg_destroy_compress(&e);
  std::string bytes(reinterpret_cast<const char*>(out), outLength);
  std::free(out);
  return bytes;
}

// Every picture split into this many pieces while it lives (the split
// decode forced on small pictures).
struct forcedPieces {
  explicit forcedPieces(uint32_t n) { pf::jpegFastForcePieces(n); }
  ~forcedPieces() { pf::jpegFastForcePieces(0); }
};

// Ours beside libjpeg's at one reduction: the same answer, size and bytes;
// at the quick road's reductions also with the picture split into 2, 3
// and 7 pieces.
void expectAsLibjpeg(const std::string& jpeg, uint32_t eighths, const std::string& what) {
  rowsKept ours, theirs;
  const bool a = decode(jpeg, eighths, &ours), b = libjpegDecode(jpeg, eighths, &theirs);
  EXPECT_EQ(a, b) << what << " at " << eighths << "/8";
  EXPECT_EQ(ours.width, theirs.width) << what;
  EXPECT_EQ(ours.height, theirs.height) << what;
  EXPECT_TRUE(ours.bytes == theirs.bytes) << what << " at " << eighths << "/8: the pixels differ";
  if (eighths != 1 && eighths != 2 && eighths != 4) return;
  for (uint32_t pieces : {2u, 3u, 7u}) {
    forcedPieces forced(pieces);
    rowsKept split;
    EXPECT_EQ(decode(jpeg, eighths, &split), b) << what << " at " << eighths << "/8 in " << pieces << " pieces";
    EXPECT_TRUE(split.bytes == theirs.bytes) << what << " at " << eighths << "/8 in " << pieces
                                             << " pieces: the pixels differ";
  }
}

}  // namespace

// Colour and grey pictures of an odd size at each reduction (1/8 to 8/8):
// the sides are rounded up, the pixels are opaque 0xffRRGGBB words (red on the left of a
// red-to-blue gradient from top to bottom) or grey bytes.
TEST(JpegDecode, ReducedSizesAndPixelsOfColourAndGrey) {
  const std::string colour = madeJpeg("c.jpg", 333, 251, {"-quality", "90"});
  const std::string grey = madeJpeg("g.jpg", 333, 251, {"-colorspace", "Gray", "-quality", "90"});
  if (colour.empty() || grey.empty()) GTEST_SKIP() << "convert absent";
  for (uint32_t k = 1; k <= 8; ++k) {
    SCOPED_TRACE(k);
    rowsKept c;
    ASSERT_TRUE(decode(colour, k, &c));
    EXPECT_EQ(c.width, pf::jpegReducedSide(333, k));
    EXPECT_EQ(c.height, pf::jpegReducedSide(251, k));
    EXPECT_EQ(c.pixels, pf::jpegPixels::colour);
    const size_t stride = size_t(c.width) * 4 + 16;
    const uint8_t* top = c.bytes.data();
    const uint8_t* bottom = c.bytes.data() + stride * (c.height - 1);
    EXPECT_EQ(top[3], 0xFF);
    EXPECT_GT(top[2], 200);  // red at the top
    EXPECT_LT(top[0], 60);
    EXPECT_GT(bottom[0], 200);  // blue at the bottom
    EXPECT_EQ(bottom[3], 0xFF);
    EXPECT_EQ(top[stride - 1], 0x55);  // the row's padding is left alone
    rowsKept g;
    ASSERT_TRUE(decode(grey, k, &g));
    EXPECT_EQ(g.pixels, pf::jpegPixels::grey);
    EXPECT_EQ(g.width, pf::jpegReducedSide(333, k));
  }
  // Other reductions, and a target that gives no rows, decode nothing.
  for (uint32_t k : {0u, 9u, 16u}) {
    rowsKept odd;
    EXPECT_FALSE(decode(colour, k, &odd));
    EXPECT_EQ(odd.calls, 0);
  }
  rowsKept refused;
  refused.refuse = true;
  EXPECT_FALSE(decode(colour, 4, &refused));
  EXPECT_EQ(refused.calls, 1);
}

// Every layout and reduction gives libjpeg's pixels byte for byte: the
// quick road (sequential Huffman, grey and YCbCr of each sampling, restart
// intervals, odd sizes) and the files it leaves to libjpeg (progressive,
// arithmetic coding, 4:4:0, RGB), with textured pictures so that every
// coefficient is used.
TEST(JpegDecode, PixelsEqualLibjpegForEveryLayout) {
  if (!testenv::haveTool("convert")) GTEST_SKIP() << "convert absent";
  const std::string dir = testenv::freshDir("layouts");
  struct layout {
    const char* name;
    int width, height;
    std::vector<std::string> args;
  };
  const std::vector<layout> layouts = {
      {"444", 333, 251, {"-sampling-factor", "1x1", "-quality", "90"}},
      {"422", 333, 251, {"-sampling-factor", "2x1", "-quality", "85"}},
      {"420", 333, 251, {"-sampling-factor", "2x2", "-quality", "75"}},
      {"440", 101, 67, {"-sampling-factor", "1x2", "-quality", "75"}},
      {"grey", 333, 251, {"-colorspace", "Gray", "-quality", "90"}},
      {"q100", 120, 90, {"-sampling-factor", "1x1", "-quality", "100"}},
      {"q5", 120, 90, {"-sampling-factor", "2x2", "-quality", "5"}},
      {"optimized", 77, 55, {"-sampling-factor", "2x1", "-define", "jpeg:optimize-coding=true"}},
      {"tiny", 1, 1, {"-sampling-factor", "2x2"}},
      {"narrow", 3, 40, {"-sampling-factor", "2x1"}},
      {"flat", 17, 9, {"-sampling-factor", "2x2"}},
      {"block", 16, 16, {"-sampling-factor", "2x1"}},
      {"wide", 515, 7, {"-colorspace", "Gray"}},
      {"progressive", 130, 90, {"-interlace", "JPEG", "-sampling-factor", "2x2"}},
      {"arithmetic", 130, 90, {"-define", "jpeg:arithmetic-coding=true"}},
      {"rgb", 64, 40, {"-define", "jpeg:colorspace=2", "-sampling-factor", "1x1"}},
  };
  int seed = 1;
  for (const layout& l : layouts) {
    const std::string file = dir + "/" + l.name + ".jpg";
    std::vector<std::string> args{"convert", "-seed", std::to_string(seed++), "-size",
                                  std::to_string(l.width) + "x" + std::to_string(l.height), "plasma:fractal"};
    args.insert(args.end(), l.args.begin(), l.args.end());
    args.push_back(file);
    ASSERT_EQ(testenv::run(args), 0) << l.name;
    const std::string jpeg = testenv::readFile(file);
    for (uint32_t k = 1; k <= 8; ++k) expectAsLibjpeg(jpeg, k, l.name);
  }
  // Restart intervals (ImageMagick writes none), of each sampling, and odd
  // sizes whose last interval is short.
  struct written {
    int width, height;
    bool grey;
    int h, v, quality, restart;
  };
  for (const written& w : std::vector<written>{{250, 130, false, 2, 2, 75, 3},
                                               {97, 61, false, 1, 1, 90, 1},
                                               {131, 67, false, 2, 1, 85, 7},
                                               {90, 70, true, 1, 1, 90, 5},
                                               {33, 9, false, 2, 2, 95, 2},
                                               {200, 16, false, 1, 1, 50, 13}}) {
    const std::string jpeg = libjpegEncode(w.width, w.height, w.grey, w.h, w.v, w.quality, w.restart);
    const std::string what = std::to_string(w.width) + "x" + std::to_string(w.height) + " " + std::to_string(w.h) +
                             "x" + std::to_string(w.v) + (w.grey ? " grey" : "") + " restart " +
                             std::to_string(w.restart);
    ASSERT_NE(jpeg.find(std::string("\xFF\xD0", 2)), std::string::npos) << what;
    for (uint32_t k = 1; k <= 8; ++k) expectAsLibjpeg(jpeg, k, what);
  }
  // The corpus's JPEGs, where it is present.
  const std::string corpus = testenv::corpusDir();
  if (corpus.empty()) return;
  int files = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(corpus)) {
    std::string ext = e.path().extension().string();
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (!e.is_regular_file() || (ext != ".jpg" && ext != ".jpeg") || e.file_size() > (8u << 20)) continue;
    const std::string jpeg = testenv::readFile(e.path().string());
    for (uint32_t k : {1u, 2u, 4u}) expectAsLibjpeg(jpeg, k, e.path().string());
    ++files;
  }
  EXPECT_GT(files, 0);
}

// Large pictures, decoded on several threads where the machine has them
// and split into 2 to 8 pieces, and by several callers at once (one of
// them takes the threads, the others split on their own): libjpeg's
// pixels, with and without restart intervals.
TEST(JpegDecode, SplitDecodeAsLibjpeg) {
  for (const auto& [what, jpeg] :
       {std::pair{"444", libjpegEncode(1024, 768, false, 1, 1, 90, 0)},
        std::pair{"420 restart 17", libjpegEncode(803, 611, false, 2, 2, 85, 17)},
        std::pair{"444 odd MCUs a row, restart 9", libjpegEncode(1009, 600, false, 1, 1, 90, 9)},
        std::pair{"grey", libjpegEncode(1001, 500, true, 1, 1, 95, 0)}}) {
    rowsKept theirs;
    ASSERT_TRUE(libjpegDecode(jpeg, 2, &theirs)) << what;
    for (uint32_t pieces : {0u, 2u, 3u, 4u, 5u, 8u}) {
      forcedPieces forced(pieces);
      rowsKept ours;
      EXPECT_TRUE(decode(jpeg, 2, &ours)) << what << " in " << pieces;
      EXPECT_TRUE(ours.bytes == theirs.bytes) << what << " in " << pieces << ": the pixels differ";
    }
    for (uint32_t pieces : {0u, 3u}) {
      forcedPieces forced(pieces);
      std::vector<rowsKept> results(4);
      std::vector<std::thread> callers;
      for (rowsKept& r : results) callers.emplace_back([&jpeg, &r] { decode(jpeg, 2, &r); });
      for (std::thread& c : callers) c.join();
      for (const rowsKept& r : results) EXPECT_TRUE(r.bytes == theirs.bytes) << what << " at once, " << pieces;
    }
  }
}

// The header's facts: size, kind, the JFIF resolution, the comments in
// order (only when asked); CMYK is reported and not decoded.
TEST(JpegDecode, HeaderFactsAndUnsupportedLayouts) {
  const std::string jpeg = madeJpeg("t.jpg", 64, 48,
                                    {"-density", "300", "-units", "PixelsPerInch", "-set", "comment", "first: one"});
  const std::string cmyk = madeJpeg("k.jpg", 64, 48, {"-colorspace", "CMYK"});
  if (jpeg.empty() || cmyk.empty()) GTEST_SKIP() << "convert absent";
  const auto* b = reinterpret_cast<const uint8_t*>(jpeg.data());
  pf::jpegInfo info;
  ASSERT_TRUE(pf::jpegReadInfo(b, jpeg.size(), &info, true));
  EXPECT_EQ(info.width, 64u);
  EXPECT_EQ(info.height, 48u);
  EXPECT_EQ(info.pixels, pf::jpegPixels::colour);
  EXPECT_EQ(info.densityUnit, 1);
  EXPECT_EQ(info.xDensity, 300);
  EXPECT_EQ(info.comments, std::vector<std::string>{"first: one"});
  ASSERT_TRUE(pf::jpegReadInfo(b, jpeg.size(), &info, false));
  EXPECT_TRUE(info.comments.empty());
  rowsKept rows;
  pf::jpegInfo withDecode;
  ASSERT_TRUE(decode(jpeg, 4, &rows, &withDecode));
  EXPECT_EQ(withDecode.comments, std::vector<std::string>{"first: one"});

  ASSERT_TRUE(pf::jpegReadInfo(reinterpret_cast<const uint8_t*>(cmyk.data()), cmyk.size(), &info, false));
  EXPECT_EQ(info.pixels, pf::jpegPixels::unsupported);
  rowsKept none;
  EXPECT_FALSE(decode(cmyk, 1, &none));
  EXPECT_EQ(none.calls, 0);
}

// Hostile Huffman tables (more codes than their lengths hold, the all-ones
// code, DC sizes past 15) and hostile restart intervals give libjpeg's answer
// and pixels, and nothing is written outside the tables (the sanitizer
// checks).
TEST(JpegDecode, HostileTablesAsLibjpeg) {
  const std::string jpeg = madeJpeg("t.jpg", 48, 32, {"-sampling-factor", "2x2", "-quality", "80"});
  if (jpeg.empty()) GTEST_SKIP() << "convert absent";
  // The segments of one kind: where each begins (at its marker).
  auto segments = [&](uint8_t marker) {
    std::vector<size_t> at;
    for (size_t i = 2; i + 4 <= jpeg.size() && uint8_t(jpeg[i]) == 0xFF;) {
      const uint8_t m = uint8_t(jpeg[i + 1]);
      if (m == marker) at.push_back(i);
      if (m == 0xDA) break;
      i += 2 + (size_t(uint8_t(jpeg[i + 2])) << 8 | uint8_t(jpeg[i + 3]));
    }
    return at;
  };
  const std::vector<size_t> tables = segments(0xC4);
  ASSERT_FALSE(tables.empty());
  for (size_t at : tables) {
    // The counts of the segment's first table: bytes at+5 … at+20.
    int total = 0;
    for (int l = 1; l <= 16; ++l) total += uint8_t(jpeg[at + 4 + l]);
    struct change {
      const char* what;
      std::vector<std::pair<int, int>> counts;  // length, count
    };
    const std::vector<change> changes = {
        {"all codes of length 2", {{2, total}}},
        {"two codes of length 1", {{1, 2}, {2, total - 2}}},
        {"the all-ones code of length 3", {{3, 8}, {9, total - 8}}},
        {"all codes of length 16", {{16, total}}},
    };
    for (const change& c : changes) {
      std::string bad = jpeg;
      for (int l = 1; l <= 16; ++l) bad[at + 4 + l] = 0;
      for (auto [l, n] : c.counts) bad[at + 4 + l] = char(n);
      for (uint32_t k : {1u, 2u, 4u}) expectAsLibjpeg(bad, k, c.what);
    }
    // Symbols past what a DC table may hold.
    std::string big = jpeg;
    for (int i = 0; i < total; ++i) big[at + 21 + i] = char(0x0F + i);
    for (uint32_t k : {1u, 2u}) expectAsLibjpeg(big, k, "large symbols");
  }
  // A restart interval where the file has no markers, and the reverse.
  const std::string restarts = libjpegEncode(48, 32, false, 2, 2, 80, 1);
  const std::string sos = "\xFF\xDA";
  std::string interval = jpeg;
  interval.insert(interval.find(sos), std::string("\xFF\xDD\x00\x04\x00\x01", 6));
  std::string noInterval = restarts;
  const size_t dri = noInterval.find(std::string("\xFF\xDD", 2));
  ASSERT_NE(dri, std::string::npos);
  noInterval[dri + 5] = 0;  // an interval of 0: none
  std::string shuffled = restarts;  // two restart markers swapped
  const size_t first = shuffled.find(std::string("\xFF\xD0", 2)), second = shuffled.find(std::string("\xFF\xD1", 2));
  ASSERT_NE(second, std::string::npos);
  std::swap(shuffled[first + 1], shuffled[second + 1]);
  for (const auto& [what, bytes] : {std::pair{"interval without markers", interval},
                                   std::pair{"markers without interval", noInterval},
                                   std::pair{"markers out of turn", shuffled}})
    for (uint32_t k : {1u, 2u, 4u}) expectAsLibjpeg(bytes, k, what);
}

// The quick road alone over a picture libjpeg wrote (its header read by
// libjpeg as the decode reads it): true where it decodes, into rows laid
// out as rowsKept lays them out.
bool quickRoad(const std::string& jpeg, uint32_t eighths, std::vector<uint8_t>* bytes) {
  jpeg_decompress_struct d{};
  jpeg_error_mgr errors{};
  d.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&d);
  const auto* b = reinterpret_cast<const unsigned char*>(jpeg.data());
  jpeg_mem_src(&d, b, static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&d, TRUE);
  pf::jpegFastFrame f;
  f.width = d.image_width, f.height = d.image_height;
  f.components = uint32_t(d.num_components);
  pf::jpegHuffman tables[8];
  for (int t = 0; t < 4; ++t)
    for (int a = 0; a < 2; ++a)
      if (const JHUFF_TBL* h = a ? d.ac_huff_tbl_ptrs[t] : d.dc_huff_tbl_ptrs[t]) {
        std::memcpy(tables[a * 4 + t].counts, h->bits, 17);
        std::memcpy(tables[a * 4 + t].symbols, h->huffval, 256);
        (a ? f.ac : f.dc)[t] = &tables[a * 4 + t];
      }
  for (int i = 0; i < d.num_components; ++i) {
    const jpeg_component_info& c = d.comp_info[i];
    f.comp[i].h = uint8_t(c.h_samp_factor), f.comp[i].v = uint8_t(c.v_samp_factor);
    f.comp[i].dcTable = uint8_t(c.dc_tbl_no), f.comp[i].acTable = uint8_t(c.ac_tbl_no);
    for (int q = 0; q < DCTSIZE2; ++q) f.comp[i].quant[q] = d.quant_tbl_ptrs[c.quant_tbl_no]->quantval[q];
    f.scanOrder[i] = uint8_t(d.cur_comp_info[i]->component_index);
  }
  const size_t at = size_t(d.src->next_input_byte - b), width = (d.image_width * eighths + 7) / 8;
  const size_t stride = width * (f.components == 1 ? 1 : 4) + 16;
  bytes->assign(stride * ((d.image_height * eighths + 7) / 8), 0x55);
  jpeg_destroy_decompress(&d);
  return pf::jpegFastDecode(f, eighths, b + at, jpeg.size() - at, bytes->data(), stride);
}

// Pictures coded with odd tables, as libjpeg decodes them: the block's end
// of 16 bits and sixteen zeros of 4, a DC table of long codes only, the
// block's end of one bit beside short codes whose values do not fit in
// one look-up, at qualities where blocks reach their last coefficient.
TEST(JpegDecode, OddHuffmanTablesAsLibjpeg) {
  const huffmanTable shortDc = huffmanOf(true, {{0, 2}, {1, 2}, {2, 3}, {3, 3}, {4, 3}, {5, 4}});
  const huffmanTable longDc = huffmanOf(true, {{0, 12}, {1, 12}, {2, 14}, {3, 15}, {4, 16}});
  const huffmanTable longEnd =
      huffmanOf(false, {{0x01, 2}, {0x02, 3}, {0xF0, 4}, {0x11, 4}, {0x03, 5}, {0x21, 5}, {0x00, 16}});
  const huffmanTable oneBitEnd =
      huffmanOf(false, {{0x00, 1}, {0x01, 3}, {0x0A, 3}, {0x02, 4}, {0xF0, 4}, {0x11, 5}, {0x09, 6}});
  struct odd {
    const char* what;
    const huffmanTable *dc, *ac;
  };
  for (const odd& o : {odd{"long end", &shortDc, &longEnd}, odd{"long DC codes", &longDc, &longEnd},
                       odd{"one-bit end", &shortDc, &oneBitEnd}, odd{"long DC, one-bit end", &longDc, &oneBitEnd}})
    for (int quality : {100, 90, 40}) {
      const std::string jpeg = libjpegEncode(96, 64, false, 1, 1, quality, 0, o.dc, o.ac);
      const std::string grey = libjpegEncode(72, 40, true, 1, 1, quality, 0, o.dc, o.ac);
      const std::string what = std::string(o.what) + " at quality " + std::to_string(quality);
      for (uint32_t k : {1u, 2u, 4u, 8u}) {
        expectAsLibjpeg(jpeg, k, what);
        expectAsLibjpeg(grey, k, what + ", grey");
      }
      // The quick road takes them (libjpeg's answer would hide a refusal),
      // decoding in one and as the picture's size has it (split here).
      if (!pf::jpegFastBuilt()) continue;
      for (uint32_t pieces : {1u, 0u}) {
        forcedPieces forced(pieces);
        for (uint32_t k : {1u, 2u, 4u})
          for (const std::string* picture : {&jpeg, &grey}) {
            rowsKept theirs;
            std::vector<uint8_t> ours;
            const std::string at = what + " at " + std::to_string(k) + "/8, pieces " + std::to_string(pieces);
            ASSERT_TRUE(libjpegDecode(*picture, k, &theirs)) << at;
            EXPECT_TRUE(quickRoad(*picture, k, &ours)) << at;
            EXPECT_TRUE(ours == theirs.bytes) << at << ": the pixels differ";
          }
      }
    }
}

// Cut and damaged bytes: a cut header fails, a cut scan decodes what is
// there; nothing is read outside the bytes (the sanitizer checks) and no
// damage crashes.
TEST(JpegDecode, CutAndHostileBytes) {
  const std::string jpeg = madeJpeg("h.jpg", 160, 120, {"-quality", "85"});
  if (jpeg.empty()) GTEST_SKIP() << "convert absent";
  pf::jpegInfo info;
  EXPECT_FALSE(pf::jpegReadInfo(nullptr, 0, &info, true));
  EXPECT_FALSE(pf::jpegReadInfo(reinterpret_cast<const uint8_t*>("\xFF\xD8\xFF\xE0"), 4, &info, true));
  for (size_t cut = 0; cut < jpeg.size(); cut += 61) {
    const std::string part = jpeg.substr(0, cut);
    rowsKept rows;
    const bool headerRead =
        pf::jpegReadInfo(reinterpret_cast<const uint8_t*>(part.data()), part.size(), &info, true);
    // A header that reads gives a decode of its size (the cut part grey),
    // libjpeg's to the byte.
    EXPECT_EQ(decode(part, 4, &rows), headerRead && info.pixels != pf::jpegPixels::unsupported) << cut;
    if (headerRead) {
      EXPECT_EQ(rows.width, 80u) << cut;
    }
    for (uint32_t k : {1u, 2u}) expectAsLibjpeg(part, k, "cut at " + std::to_string(cut));
  }
  // Cut just after the scan's header: no entropy-coded byte at all.
  const size_t sos = jpeg.find("\xFF\xDA");
  ASSERT_NE(sos, std::string::npos);
  const size_t data = sos + 2 + (uint8_t(jpeg[sos + 2]) << 8 | uint8_t(jpeg[sos + 3]));
  for (uint32_t k : {1u, 2u, 4u}) expectAsLibjpeg(jpeg.substr(0, data), k, "no scan data");
  uint32_t seed = 7;
  for (int round = 0; round < 200; ++round) {
    std::string bad = jpeg;
    for (int i = 0; i < 8; ++i) {
      seed = seed * 1103515245u + 12345u;
      bad[(seed >> 8) % bad.size()] = char(seed >> 24);
    }
    rowsKept rows;
    pf::jpegInfo any;
    decode(bad, 1 + round % 8, &rows, &any);
    expectAsLibjpeg(bad, 1u << (round % 3), "damaged, round " + std::to_string(round));
  }
}

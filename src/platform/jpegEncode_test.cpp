/*
 * Checks the JPEG encoder by encoding generated pictures and reading the results back with the
 * decoder. The helpers build the pixels, hold the encoded bytes until they are freed, and collect
 * the decoded rows through a callback. The tests cover pixel accuracy for the three row layouts,
 * the metadata around the picture, and the calls that must give nothing. The refusal of
 * allocations is a setting that lasts from call to call on a thread, so the test that uses it has
 * to switch it off again.
 */
#include "platform/jpegEncode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/jpegDecode.h"

namespace {

// Owns the malloc'd buffer and frees it once. Copying is deleted because two owners would free it
// twice; encode() can still return one by value, since the returned temporary is built directly in
// the caller's variable.
struct encoded {
  explicit encoded(uint8_t* p, size_t n) : p(p), n(n) {}
  ~encoded() { std::free(p); }
  encoded(const encoded&) = delete;
  encoded& operator=(const encoded&) = delete;
  // A refused encode gives an empty string here, so two refusals would compare equal: check p
  // before relying on a comparison.
  std::string bytes() const { return p ? std::string(reinterpret_cast<const char*>(p), n) : ""; }
  uint8_t* p;
  size_t n;
};

encoded encode(const std::vector<uint8_t>& rows, size_t stride, uint32_t w, uint32_t h, pf::jpegRows layout,
               const pf::jpegEncodeSettings& s = {}) {
  // Starts at a value other than 0, so that a refused call has to write the 0 itself.
  size_t n = 7;
  uint8_t* p = pf::jpegEncode(rows.data(), stride, w, h, layout, s, &n);
  return encoded(p, n);
}

// A picture of gradients, as 0x??RRGGBB words whose
// top byte is noise, and the same as red, green, blue bytes.
struct picture {
  picture(uint32_t w, uint32_t h) : w(w), h(h), xrgb(size_t(w) * h * 4), rgb(size_t(w) * h * 3) {
    // Seeded from the size, so a given size has the same noise at every run.
    std::mt19937 random(w * 31 + h);
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        const uint8_t r = uint8_t(x * 255 / w), g = uint8_t(y * 255 / h), b = uint8_t((x + y) * 255 / (w + h));
        uint8_t* q = &xrgb[(size_t(y) * w + x) * 4];
        q[0] = b, q[1] = g, q[2] = r, q[3] = uint8_t(random());
        uint8_t* t = &rgb[(size_t(y) * w + x) * 3];
        t[0] = r, t[1] = g, t[2] = b;
      }
  }
  uint32_t w, h;
  std::vector<uint8_t> xrgb, rgb;
};

struct decoded {
  uint32_t w = 0, h = 0;
  pf::jpegPixels kind = pf::jpegPixels::unsupported;
  std::vector<uint8_t> pixels;
};

// The decoder's callback: sizes the buffer once the dimensions are known. The rows are packed, so
// pixel (x, y) of a grey picture is at y * width + x.
uint8_t* rowsOf(void* context, uint32_t width, uint32_t height, pf::jpegPixels pixels, size_t* stride) {
  auto* d = static_cast<decoded*>(context);
  d->w = width, d->h = height, d->kind = pixels;
  *stride = size_t(width) * (pixels == pf::jpegPixels::grey ? 1 : 4);
  d->pixels.assign(*stride * height, 0);
  return d->pixels.data();
}

TEST(jpegEncode, RowLayoutsGiveOnePictureThatDecodesBack) {
  // With 16-pixel MCUs at 4:2:0 these widths give a partial MCU (1, 7), exactly one (16), two and
  // a single column (33), and sixteen whole ones (256).
  for (uint32_t w : {1u, 7u, 16u, 33u, 256u}) {
    const uint32_t h = w == 256 ? 192 : w + 2;
    picture p(w, h);
    pf::jpegEncodeSettings s;
    s.quality = 95;
    encoded a = encode(p.xrgb, size_t(w) * 4, w, h, pf::jpegRows::xrgb, s);
    encoded b = encode(p.rgb, size_t(w) * 3, w, h, pf::jpegRows::rgb, s);
    // b needs no such check: if it were null, its empty bytes would differ from a's.
    ASSERT_NE(a.p, nullptr) << w;
    EXPECT_TRUE(a.bytes() == b.bytes()) << w;  // the top byte of a word is never read
    decoded d;
    ASSERT_TRUE(pf::jpegDecodeReducedByLibjpeg(a.p, a.n, 8, pf::jpegTarget{&d, rowsOf}));
    ASSERT_EQ(d.w, w);
    ASSERT_EQ(d.h, h);
    ASSERT_EQ(d.kind, pf::jpegPixels::colour);
    int worst = 0;
    for (size_t i = 0; i < d.pixels.size(); i += 4)
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(d.pixels[i + c]) - int(p.xrgb[i + c])));
    EXPECT_LT(worst, 32) << w;  // chroma at half resolution
  }
  // Grey rows with a stride wider than the row.
  const uint32_t w = 21, h = 13, stride = 24;
  // Each row has 21 pixels and 3 bytes of 0xEE padding; an encoder that ignored the stride would
  // take the padding for pixels and shift the later rows.
  std::vector<uint8_t> grey(size_t(stride) * h, 0xEE);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) grey[y * stride + x] = uint8_t(x * 12);
  encoded g = encode(grey, stride, w, h, pf::jpegRows::grey, pf::jpegEncodeSettings{100});
  decoded d;
  ASSERT_TRUE(pf::jpegDecodeReducedByLibjpeg(g.p, g.n, 8, pf::jpegTarget{&d, rowsOf}));
  ASSERT_EQ(d.kind, pf::jpegPixels::grey);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) EXPECT_NEAR(d.pixels[y * w + x], x * 12, 3) << x << "," << y;
}

TEST(jpegEncode, ResolutionCommentsAndProfileAreWritten) {
  picture p(40, 30);
  // The length 9 is given because construction from a plain C string would stop at the zero, after
  // "with".
  const std::string_view comments[] = {"first", std::string_view("with\0zero", 9), "last"};
  // An APP2 segment holds at most 65519 profile bytes beside its 14-byte ICC header, so 70000
  // splits into 65519 and 4481.
  std::vector<uint8_t> icc(70000);
  for (size_t i = 0; i < icc.size(); ++i) icc[i] = uint8_t(i * 13);
  pf::jpegEncodeSettings s;
  s.densityUnit = 1, s.xDensity = 300, s.yDensity = 72;
  s.comments = comments, s.commentCount = 3;
  s.icc = icc.data(), s.iccLength = icc.size();
  for (pf::jpegRows layout : {pf::jpegRows::xrgb, pf::jpegRows::grey}) {
    // For grey the same buffer serves: the first 40 bytes of each 160-byte row are taken as
    // pixels, and only the metadata is compared.
    encoded e = encode(p.xrgb, 160, 40, 30, layout, s);
    ASSERT_NE(e.p, nullptr);
    pf::jpegInfo info;
    ASSERT_TRUE(pf::jpegReadInfo(e.p, e.n, &info, true));
    EXPECT_EQ(info.densityUnit, 1);
    EXPECT_EQ(info.xDensity, 300);
    EXPECT_EQ(info.yDensity, 72);
    ASSERT_EQ(info.comments.size(), 3u);
    EXPECT_EQ(info.comments[1], std::string("with\0zero", 9));
    EXPECT_EQ(info.comments[2], "last");
    // The profile goes with colour only, in two segments here.
    if (layout == pf::jpegRows::grey) EXPECT_TRUE(info.iccProfile.empty());
    else EXPECT_EQ(info.iccProfile, icc);
  }
}

TEST(jpegEncode, RefusedInputAndMemory) {
  picture p(300, 200);
  std::mt19937 random(3);
  for (uint8_t& b : p.xrgb) b = uint8_t(random());
  // One byte too many: a segment's 16-bit length counts its own two bytes, which leaves 65533.
  const std::string longComment(65534, 'c');
  const std::string_view tooLong[] = {longComment};
  pf::jpegEncodeSettings withLong;
  withLong.comments = tooLong, withLong.commentCount = 1;
  pf::jpegEncodeSettings noProfile;
  noProfile.iccLength = 10;
  struct row {
    const char* what;
    const uint8_t* rows;
    uint32_t w, h;
    const pf::jpegEncodeSettings* s;
  } rows[] = {
      {"no rows", nullptr, 300, 200, nullptr}, {"width 0", p.xrgb.data(), 0, 200, nullptr},
      {"height 0", p.xrgb.data(), 300, 0, nullptr}, {"width past JPEG's", p.xrgb.data(), 65501, 1, nullptr},
      {"comment too long", p.xrgb.data(), 300, 200, &withLong}, {"profile without bytes", p.xrgb.data(), 300, 200, &noProfile},
  };
  const pf::jpegEncodeSettings plain;
  for (const row& r : rows) {
    size_t n = 7;
    // The row 65501 wide would need 262004 bytes where the buffer has 240000, so the size must be
    // refused before any pixel is read.
    EXPECT_EQ(pf::jpegEncode(r.rows, 1200, r.w, r.h, pf::jpegRows::xrgb, r.s ? *r.s : plain, &n), nullptr) << r.what;
    EXPECT_EQ(n, 0u) << r.what;
  }
  // Noise at quality 100 outgrows the first buffer: its first allocation,
  // then its growth refused, each with nothing left behind.
  pf::jpegEncodeSettings best;
  best.quality = 100;
  encoded whole = encode(p.xrgb, 1200, 300, 200, pf::jpegRows::xrgb, best);
  // The bound is 22500 + 1024 = 23524 bytes. An output that fitted the first buffer would never
  // grow, and the refusals of growth below would not happen.
  ASSERT_GT(whole.n, 300u * 200 * 3 / 8 + 1024);
  // The third allocation is the second growth, so the output must outgrow its buffer twice for
  // that case to fail.
  for (int nth : {1, 2, 3}) {
    pf::jpegEncodeRefuseAllocation(nth);
    encoded refused = encode(p.xrgb, 1200, 300, 200, pf::jpegRows::xrgb, best);
    // Without this reset the encode after the loop would be refused too.
    pf::jpegEncodeRefuseAllocation(0);
    EXPECT_EQ(refused.p, nullptr) << nth;
    EXPECT_EQ(refused.n, 0u) << nth;
  }
  encoded again = encode(p.xrgb, 1200, 300, 200, pf::jpegRows::xrgb, best);
  EXPECT_TRUE(again.bytes() == whole.bytes());
}

}  // namespace

// The GIF writer: palette, LZW coding and the file's blocks.
#include "imaging/gifEncoder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct rgb {
  uint8_t r, g, b;
};

// ---- palette ----

constexpr int kBins = 1 << 15;

// Keeps the top five bits of each channel, red highest. For (200, 10, 10) the parts are 25, 1 and
// 1, giving 25 * 1024 + 32 + 1 = 25633.
inline int binOf(QRgb p) { return (qRed(p) >> 3) << 10 | (qGreen(p) >> 3) << 5 | (qBlue(p) >> 3); }

// The sums hold the full 8-bit values, three per bin at 3 * bin + channel, so a palette colour is
// the true mean of its pixels and not a bin's centre.
struct histogram {
  std::vector<uint32_t> count = std::vector<uint32_t>(kBins, 0);
  std::vector<uint64_t> sum = std::vector<uint64_t>(3 * kBins, 0);
};

struct box {
  std::vector<int> bins;
  uint64_t population = 0;
  int axis = 0;   // longest side
  int range = 0;  // its length in bins
};

// Undoes binOf for one channel: axis 0 is red, 1 green, 2 blue. Bin 25633 gives 25 on axis 0 and 1
// on axis 1.
int component(int bin, int axis) { return bin >> (10 - 5 * axis) & 31; }

void measure(box& b, const histogram& h) {
  int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
  b.population = 0;
  for (int bin : b.bins) {
    b.population += h.count[bin];
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], component(bin, a));
      hi[a] = std::max(hi[a], component(bin, a));
    }
  }
  b.axis = 0;
  // Starting at -1 lets a box with a single bin get range 0. Equal lengths go to the earlier axis,
  // and an empty box keeps -1.
  b.range = -1;
  for (int a = 0; a < 3; ++a)
    if (hi[a] - lo[a] > b.range) b.range = hi[a] - lo[a], b.axis = a;
}

// Median cut: boxes split along their longest side at the population median,
// always the box where population times length is largest.
std::vector<rgb> medianCut(const histogram& h, int colours) {
  std::vector<box> boxes(1);
  for (int bin = 0; bin < kBins; ++bin)
    if (h.count[bin]) boxes[0].bins.push_back(bin);
  measure(boxes[0], h);
  while (int(boxes.size()) < colours) {
    int best = -1;
    uint64_t bestScore = 0;
    for (int i = 0; i < int(boxes.size()); ++i) {
      const box& b = boxes[i];
      uint64_t score = b.population * uint64_t(b.range);
      if (b.bins.size() > 1 && b.range > 0 && score >= bestScore) best = i, bestScore = score;
    }
    // No box can be divided any further, so the palette ends up smaller than asked for.
    if (best < 0) break;
    // This reference is valid only until the push_back at the end of the loop, which may move the
    // boxes.
    box& b = boxes[best];
    int axis = b.axis;
    std::sort(b.bins.begin(), b.bins.end(),
              [axis](int x, int y) { return component(x, axis) < component(y, axis); });
    // Bins are added up from the low end until half the population is reached. Counts 5, 1, 1 have
    // half 3 and cut after the first bin.
    uint64_t half = b.population / 2, run = 0;
    size_t cut = 1;
    for (; cut < b.bins.size(); ++cut) {
      run += h.count[b.bins[cut - 1]];
      if (run >= half) break;
    }
    // Never split between two bins of the same coordinate on the axis.
    while (cut < b.bins.size() && component(b.bins[cut], axis) == component(b.bins[cut - 1], axis)) ++cut;
    // The cut ran to the end because the highest coordinate holds most pixels: counts 1, 1, 6 have
    // half 4, and the first two bins reach only 2. The box is split behind its lowest coordinate
    // instead. A range above 0 guarantees a second coordinate, so neither part is empty.
    if (cut == b.bins.size()) {
      cut = 1;
      while (cut < b.bins.size() && component(b.bins[cut], axis) == component(b.bins[0], axis)) ++cut;
    }
    box other;
    other.bins.assign(b.bins.begin() + cut, b.bins.end());
    b.bins.resize(cut);
    measure(b, h);
    measure(other, h);
    boxes.push_back(std::move(other));
  }
  std::vector<rgb> palette;
  for (const box& b : boxes) {
    uint64_t s[3] = {0, 0, 0};
    for (int bin : b.bins)
      for (int a = 0; a < 3; ++a) s[a] += h.sum[3 * bin + a];
    // Adding n / 2 rounds to the nearest value: a sum of 11 over 4 pixels gives 13 / 4 = 3. The
    // minimum of 1 avoids a division by zero.
    uint64_t n = std::max<uint64_t>(b.population, 1);
    palette.push_back({uint8_t((s[0] + n / 2) / n), uint8_t((s[1] + n / 2) / n), uint8_t((s[2] + n / 2) / n)});
  }
  return palette;
}

// Uses the squared distance, at most 3 * 255 * 255 = 195075 and so below the starting value. Ties
// go to the lower index.
int nearest(const std::vector<rgb>& palette, int r, int g, int b) {
  int best = 0, bestD = 1 << 30;
  for (int i = 0; i < int(palette.size()); ++i) {
    int dr = palette[i].r - r, dg = palette[i].g - g, db = palette[i].b - b;
    int d = dr * dr + dg * dg + db * db;
    if (d < bestD) best = i, bestD = d;
  }
  return best;
}

// The palette index of each pixel: index(p) for the opaque ones (a negative
// answer stops the walk: false), 255 for now for the transparent ones.
template <class F>
bool mapPixels(const QImage& img, bool transparent, std::vector<uint8_t>* indices, F&& index) {
  indices->resize(size_t(img.width()) * img.height());
  size_t o = 0;
  for (int y = 0; y < img.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x, ++o) {
      QRgb p = line[x];
      // The placeholder can't meet a colour's index: with transparency the callers' limit is 255
      // colours, so real indices end at 254.
      if (transparent && qAlpha(p) < 128) {
        (*indices)[o] = 255;
        continue;
      }
      int i = index(p);
      if (i < 0) return false;
      (*indices)[o] = uint8_t(i);
    }
  }
  return true;
}

// The exact colours when there are at most `limit` of them.
bool exactColours(const QImage& img, bool transparent, int limit, std::vector<rgb>* palette,
                  std::vector<uint8_t>* indices) {
  constexpr int kSlots = 1024;  // open addressing, at most 256 used
  std::array<int32_t, kSlots> key;
  std::array<uint8_t, kSlots> slotIndex{};
  // Colours are 24-bit values, so -1 can never be one and marks a free slot.
  key.fill(-1);
  palette->clear();
  return mapPixels(img, transparent, indices, [&](QRgb p) {
    // Alpha is dropped, so pixels that differ only in alpha share one palette entry.
    int32_t k = int32_t(p & 0xFFFFFF);
    // The shift leaves the top 10 bits of the product, a slot from 0 to 1023. The probing below
    // ends because at least three quarters of the slots stay free.
    uint32_t slot = (uint32_t(k) * 2654435761u) >> 22;
    while (key[slot] != -1 && key[slot] != k) slot = (slot + 1) & (kSlots - 1);
    if (key[slot] == -1) {
      // One colour too many stops the walk. Palette and indices are then half filled, and
      // reducedColours overwrites both.
      if (int(palette->size()) == limit) return -1;
      key[slot] = k;
      slotIndex[slot] = uint8_t(palette->size());
      palette->push_back({uint8_t(qRed(p)), uint8_t(qGreen(p)), uint8_t(qBlue(p))});
    }
    return int(slotIndex[slot]);
  });
}

void reducedColours(const QImage& img, bool transparent, int limit, std::vector<rgb>* palette,
                    std::vector<uint8_t>* indices) {
  histogram h;
  for (int y = 0; y < img.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      QRgb p = line[x];
      // Transparent pixels are left out of the histogram so that their hidden colours take no
      // palette entries.
      if (transparent && qAlpha(p) < 128) continue;
      int bin = binOf(p);
      ++h.count[bin];
      h.sum[3 * bin] += qRed(p);
      h.sum[3 * bin + 1] += qGreen(p);
      h.sum[3 * bin + 2] += qBlue(p);
    }
  }
  *palette = medianCut(h, limit);
  // Caches the palette index per bin, with -1 for not yet looked up. The search uses the bin's
  // centre, 204 for a red of 200, so the answer doesn't depend on which pixel of the bin comes
  // first.
  std::vector<int16_t> map(kBins, -1);
  mapPixels(img, transparent, indices, [&](QRgb p) {
    int bin = binOf(p);
    if (map[bin] < 0)
      map[bin] = int16_t(nearest(*palette, (qRed(p) & 0xF8) | 4, (qGreen(p) & 0xF8) | 4, (qBlue(p) & 0xF8) | 4));
    return int(map[bin]);
  });
}

// ---- LZW ----

class lzwWriter {
 public:
  // Codes start one bit wider than the pixel indices because the clear and end codes lie just
  // above them.
  lzwWriter(QByteArray* out, int minCodeSize) : out_(out), initBits_(minCodeSize + 1) {
    clearCode_ = 1 << minCodeSize;
    out_->append(char(minCodeSize));
  }

  // Extends the current string, held as the code ent, for as long as string plus next pixel is in
  // the table. Otherwise it writes ent, stores the longer string under a new code and starts again
  // from that pixel.
  void encode(const std::vector<uint8_t>& pixels) {
    htab_.assign(kHashSize, -1);
    codetab_.assign(kHashSize, 0);
    bits_ = initBits_;
    maxCode_ = (1 << bits_) - 1;
    // With a minimum size of 8, clear is 256, end is 257 and the first string gets 258.
    freeEnt_ = clearCode_ + 2;
    output(clearCode_);
    int32_t ent = pixels.empty() ? 0 : pixels[0];
    for (size_t n = 1; n < pixels.size(); ++n) {
      int32_t c = pixels[n];
      // The key is unique because ent stays below 4096. For c = 3 and ent = 5 it is 12293, and the
      // first slot is 48 ^ 5 = 53. Slots start below 4096, inside the table.
      int32_t fcode = (c << 12) + ent;
      int32_t i = (c << kHashShift) ^ ent;
      if (htab_[i] == fcode) {
        ent = codetab_[i];
        continue;
      }
      if (htab_[i] >= 0) {
        // The step depends on the first slot: from 53 it is 4950, and the next slot is 53 - 4950 +
        // 5003 = 106. As the table size is prime, each step visits all slots; slot 0 needs its own
        // step because 5003 would lead back to it.
        int32_t disp = i == 0 ? 1 : kHashSize - i;
        bool found = false;
        do {
          i -= disp;
          if (i < 0) i += kHashSize;
          if (htab_[i] == fcode) {
            found = true;
            break;
          }
        } while (htab_[i] >= 0);
        if (found) {
          ent = codetab_[i];
          continue;
        }
      }
      output(ent);
      ent = c;
      // Here i is the free slot at which the search ended. The code is added after output(ent), so
      // the width check there still sees the old count. With all 4096 codes taken the table is
      // cleared, and ent carries the current pixel over.
      if (freeEnt_ < kMaxMaxCode) {
        codetab_[i] = freeEnt_++;
        htab_[i] = fcode;
      } else {
        clearBlock();
      }
    }
    output(ent);
    output(clearCode_ + 1);  // end of information
    flush();
  }

 private:
  static constexpr int32_t kHashSize = 5003;  // 80 % occupancy for 4,096 codes
  static constexpr int kHashShift = 4;
  static constexpr int32_t kMaxMaxCode = 1 << 12;

  void clearBlock() {
    std::fill(htab_.begin(), htab_.end(), -1);
    freeEnt_ = clearCode_ + 2;
    // Set before the call, so the clear code still goes out in the old width and only the codes
    // after it use the initial one.
    clearFlag_ = true;
    output(clearCode_);
  }

  void output(int32_t code) {
    // Codes are packed from the lowest bit up. At most 7 bits wait from before, so with a 12-bit
    // code 19 of the 32 are in use.
    acc_ |= uint32_t(code) << accBits_;
    accBits_ += bits_;
    while (accBits_ >= 8) {
      put(uint8_t(acc_ & 0xFF));
      acc_ >>= 8;
      accBits_ -= 8;
    }
    // The code size grows once the next code no longer fits, and falls back
    // after a clear code.
    if (freeEnt_ > maxCode_ || clearFlag_) {
      if (clearFlag_) {
        bits_ = initBits_;
        clearFlag_ = false;
      } else {
        ++bits_;
      }
      // When freeEnt_ reaches 512 at 9 bits, the width becomes 10 and the limit 1023. At 12 bits
      // the limit is 4096, which freeEnt_ never passes, so the width stops there.
      maxCode_ = bits_ == 12 ? kMaxMaxCode : (1 << bits_) - 1;
    }
  }

  void put(uint8_t b) {
    block_[blockLen_++] = b;
    // A block's length is stored in one byte, so 255 is the most it can hold.
    if (blockLen_ == 255) writeBlock();
  }
  void writeBlock() {
    if (!blockLen_) return;
    out_->append(char(blockLen_));
    out_->append(reinterpret_cast<const char*>(block_), blockLen_);
    blockLen_ = 0;
  }
  void flush() {
    // The last bits go out as a full byte, filled up with zeros.
    if (accBits_ > 0) put(uint8_t(acc_ & 0xFF));
    acc_ = 0;
    accBits_ = 0;
    writeBlock();
    out_->append(char(0));  // block terminator
  }

  QByteArray* out_;
  int initBits_;
  int32_t clearCode_ = 0;
  int bits_ = 0;
  int32_t maxCode_ = 0;
  int32_t freeEnt_ = 0;
  bool clearFlag_ = false;
  uint32_t acc_ = 0;
  int accBits_ = 0;
  uint8_t block_[255];
  int blockLen_ = 0;
  std::vector<int32_t> htab_, codetab_;
};

// Low byte first: 300 is written as 0x2C, 0x01.
void putU16(QByteArray* out, int v) {
  out->append(char(v & 0xFF));
  out->append(char(v >> 8 & 0xFF));
}

}  // namespace

bool gifEncode(const QImage& image, QByteArray* out) {
  if (!out || image.isNull() || image.width() > 0xFFFF || image.height() > 0xFFFF) return false;
  QImage img = image.convertToFormat(QImage::Format_ARGB32);
  if (img.isNull()) return false;
  bool transparent = false;
  // The source is asked, not the converted copy, whose format always has an alpha channel.
  if (image.hasAlphaChannel()) {
    for (int y = 0; y < img.height() && !transparent; ++y) {
      const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
      for (int x = 0; x < img.width(); ++x)
        if (qAlpha(line[x]) < 128) {
          transparent = true;
          break;
        }
    }
  }
  int limit = transparent ? 255 : 256;
  std::vector<rgb> palette;
  std::vector<uint8_t> indices;
  if (!exactColours(img, transparent, limit, &palette, &indices))
    reducedColours(img, transparent, limit, &palette, &indices);
  // The transparent pixels were given index 255, which no colour has then:
  // they move to the index right behind the colours.
  if (transparent && palette.size() < 255)
    for (uint8_t& i : indices)
      if (i == 255) i = uint8_t(palette.size());
  int used = int(palette.size()) + (transparent ? 1 : 0);
  // A colour table has a power of two entries and at least two. With 17 used, sizeBits is 5 and
  // the table has 32 entries, the rest filled with black.
  int sizeBits = 1;
  while ((1 << sizeBits) < used) ++sizeBits;

  out->append("GIF89a", 6);
  putU16(out, img.width());
  putU16(out, img.height());
  out->append(char(0x80 | 7 << 4 | (sizeBits - 1)));  // global table, 8 bits of colour
  out->append(char(0));                               // background
  out->append(char(0));                               // aspect
  for (int i = 0; i < (1 << sizeBits); ++i) {
    rgb c = i < int(palette.size()) ? palette[i] : rgb{0, 0, 0};
    out->append(char(c.r));
    out->append(char(c.g));
    out->append(char(c.b));
  }
  if (transparent) {
    // The palette's size is the transparent index in either case: where the pixels were just
    // moved, or 255 itself when the palette holds 255 colours. This block has to come before the
    // picture it applies to.
    const char gce[] = {'\x21', '\xF9', 4, 1, 0, 0, char(palette.size()), 0};
    out->append(gce, sizeof gce);
  }
  out->append(char(0x2C));
  putU16(out, 0);
  putU16(out, 0);
  putU16(out, img.width());
  putU16(out, img.height());
  out->append(char(0));
  // LZW in GIF needs a minimum size of 2, so a two-entry table is coded with clear 4, end 5 and
  // 3-bit codes.
  lzwWriter(out, std::max(2, sizeBits)).encode(indices);
  out->append(char(0x3B));
  return true;
}

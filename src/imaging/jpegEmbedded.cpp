// The EXIF thumbnail and the MPF previews of a JPEG file, found in its first bytes.
#include "imaging/jpegEmbedded.h"

#include <cstring>

namespace {

// A TIFF structure (EXIF or MPF) held in a segment: reads bounded by its length.
struct tiffBytes {
  const uint8_t* p;
  size_t n;
  bool little = false;

  bool has(uint64_t at, uint64_t count) const { return at <= n && count <= n - at; }
  uint16_t u16(size_t at) const {
    return little ? uint16_t(p[at] | p[at + 1] << 8) : uint16_t(p[at] << 8 | p[at + 1]);
  }
  uint32_t u32(size_t at) const {
    return little ? uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24
                  : uint32_t(p[at]) << 24 | uint32_t(p[at + 1]) << 16 | uint32_t(p[at + 2]) << 8 | uint32_t(p[at + 3]);
  }
  // Reads the header: the offset of the first IFD, 0 when there is none.
  uint32_t open() {
    if (n < 8) return 0;
    if (p[0] == 'I' && p[1] == 'I') little = true;
    else if (p[0] != 'M' || p[1] != 'M') return 0;
    if (u16(2) != 42) return 0;
    return u32(4);
  }
  // The entry count of the IFD at the offset when all its entries and the
  // next-IFD word lie in the bytes; -1 otherwise.
  int32_t entries(uint32_t ifd) const {
    if (!has(ifd, 2)) return -1;
    const uint32_t count = u16(ifd);
    if (!has(uint64_t(ifd) + 2, uint64_t(count) * 12 + 4)) return -1;
    return int32_t(count);
  }
};

void add(std::vector<gdiEmbeddedJpeg>* out, uint64_t offset, uint64_t length, uint64_t fileLength) {
  if (out->size() >= gdiEmbeddedJpegMax || length < 4 || offset > fileLength || length > fileLength - offset) return;
  out->push_back({offset, length});
}

// IFD1's JPEG of an EXIF structure that starts at base in the file.
void exifThumbnail(tiffBytes t, uint64_t base, uint64_t fileLength, std::vector<gdiEmbeddedJpeg>* out) {
  const uint32_t ifd0 = t.open();
  const int32_t n0 = ifd0 ? t.entries(ifd0) : -1;
  if (n0 < 0) return;
  const uint32_t ifd1 = t.u32(size_t(ifd0) + 2 + size_t(n0) * 12);
  const int32_t n1 = ifd1 && ifd1 != ifd0 ? t.entries(ifd1) : -1;
  uint32_t offset = 0, length = 0;
  for (int32_t i = 0; i < n1; ++i) {
    const size_t e = size_t(ifd1) + 2 + size_t(i) * 12;
    const uint16_t tag = t.u16(e), type = t.u16(e + 2);
    // LONG, or SHORT as a few writers store it.
    const uint32_t value = type == 3 ? t.u16(e + 8) : t.u32(e + 8);
    if (tag == 0x0201) offset = value;
    else if (tag == 0x0202) length = value;
  }
  if (offset && length && t.has(offset, length)) add(out, base + offset, length, fileLength);
}

// The large thumbnails of an MPF structure that starts at base in the file;
// their offsets count from that start.
void mpfPreviews(tiffBytes t, uint64_t base, uint64_t fileLength, std::vector<gdiEmbeddedJpeg>* out) {
  const uint32_t ifd = t.open();
  const int32_t n = ifd ? t.entries(ifd) : -1;
  for (int32_t i = 0; i < n; ++i) {
    const size_t e = size_t(ifd) + 2 + size_t(i) * 12;
    if (t.u16(e) != 0xB002) continue;
    const uint32_t bytes = t.u32(e + 4), at = t.u32(e + 8);
    if (bytes % 16 || !t.has(at, bytes)) return;
    for (uint32_t k = 0; k < bytes / 16; ++k) {
      const size_t m = size_t(at) + size_t(k) * 16;
      const uint32_t type = t.u32(m) & 0xFFFFFF, length = t.u32(m + 4), offset = t.u32(m + 8);
      // The first picture (offset 0) is the file's own.
      if ((type == 0x010001 || type == 0x010002) && offset) add(out, base + offset, length, fileLength);
    }
    return;
  }
}

}  // namespace

std::vector<gdiEmbeddedJpeg> gdiJpegEmbeddedPictures(const uint8_t* head, size_t headLength, uint64_t fileLength) {
  std::vector<gdiEmbeddedJpeg> exif, mpf;
  if (!head || headLength < 4 || head[0] != 0xFF || head[1] != 0xD8) return exif;
  size_t pos = 2;
  while (pos + 4 <= headLength && head[pos] == 0xFF) {
    const uint8_t marker = head[pos + 1];
    if (marker == 0xFF) {  // a fill byte
      ++pos;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // no length
      pos += 2;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) break;
    const size_t length = size_t(head[pos + 2]) << 8 | head[pos + 3];
    if (length < 2 || length > headLength - pos - 2) break;
    const uint8_t* segment = head + pos + 4;
    const size_t n = length - 2;
    if (marker == 0xE0 && exif.empty() && n > 6 && std::memcmp(segment, "JFXX\0\x10", 6) == 0)
      add(&exif, pos + 10, n - 6, fileLength);  // a JFIF extension holding a JPEG thumbnail
    else if (marker == 0xE1 && exif.empty() && n > 6 && std::memcmp(segment, "Exif\0\0", 6) == 0)
      exifThumbnail({segment + 6, n - 6}, pos + 10, fileLength, &exif);
    else if (marker == 0xE2 && mpf.empty() && n > 4 && std::memcmp(segment, "MPF\0", 4) == 0)
      mpfPreviews({segment + 4, n - 4}, pos + 8, fileLength, &mpf);
    pos += 2 + length;
  }
  for (const gdiEmbeddedJpeg& e : mpf)
    if (exif.size() < gdiEmbeddedJpegMax) exif.push_back(e);
  return exif;
}

// Module miBMP: the BMP reader and the texts of its record.
#include "readers/media/miBMP.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/byteOrder.h"
#include "core/log.h"
#include "readers/media/imagingHooks.h"
#include "readers/media/miConventions.h"
#include "system/debug.h"
#include "system/rbReader.h"

namespace {

// Clamps instead of wrapping: 70,000 becomes 65,535 and not 4,464.
uint16_t low16(uint32_t v) { return uint16_t(std::min<uint32_t>(v, 0xFFFF)); }

int32_t signed32(const uint8_t* p) { return int32_t(getLE32(p)); }

}  // namespace

// The sign is ignored, and the value becomes a double before fabs, so even INT32_MIN has an
// absolute value. 3,779 / 39.37 is 95.99 and gives 96. The cap comes before the cast, as large
// inputs exceed 16 bits.
uint16_t bmpDotsPerInch(int32_t pixelsPerMetre) {
  if (pixelsPerMetre == 0) return 72;
  const double dpi = std::round(std::fabs(double(pixelsPerMetre)) / 39.37);
  return uint16_t(std::min(dpi, 65535.0));
}

// *out is zeroed first and filled after the checks, so a refused header leaves zeros.
bool bmpParseHeaders(const uint8_t* b, uint64_t n, bmpFacts* out) {
  *out = bmpFacts{};
  // The length is tested first: 26 bytes cover the file header, the size field and a whole 12-byte
  // header.
  if (n < 14 + 12 || b[0] != 'B' || b[1] != 'M' || getLE16(b + 6) != 0) return false;
  const uint32_t size = getLE32(b + 14);
  if (size == 12) {
    out->width = getLE16(b + 18);
    out->height = getLE16(b + 20);
    out->bits = getLE16(b + 24);
    out->dpiX = out->dpiY = 72;
    return true;
  }
  // Longer headers begin with the same 40 bytes, so a 108-byte one is read alike and needs no more
  // than 54 bytes of the file.
  if (size < 40 || n < 14 + 40) return false;
  const int32_t w = signed32(b + 18), h = signed32(b + 22);
  // Must come before std::abs, whose result for INT32_MIN does not fit an int32_t.
  if (h == INT32_MIN || w == INT32_MIN) return false;
  out->width = uint32_t(std::abs(w));
  out->height = uint32_t(std::abs(h));
  out->topDown = h < 0;
  out->bits = getLE16(b + 28);
  out->dpiX = bmpDotsPerInch(signed32(b + 38));
  out->dpiY = bmpDotsPerInch(signed32(b + 42));
  return true;
}

// The preview stage fills a record from the image engine's report; with image information on, a
// fresh record from the file's own headers takes its place.
uint8_t miGetBMPInfo(const strBlock& path, FDA* itemData, DA* preview, miReadOptions* request) {
  if (!request || !itemData) return 0;
  mediaInfoRecord record{};
  bool previewRan = false;
  const uint32_t edge = request->imgPreviewSize;
  if (request->scnImgPreviews && edge > 0 && preview) {
    previewRan = true;
    imgSizeReport report{};
    DA made{};
    // The edge is capped before the cast, since 40,000 would turn negative as int16_t.
    miImaging().previewBlob(&made, path, scaleIfLarger, int16_t(std::min<uint32_t>(edge, 0x7FFF)), &report,
                            prvByType);
    if (made.capacity && made.count) {
      // The old preview is released when a new one exists; after the assignment preview owns the
      // buffer, so made must not be freed.
      memFreeDA(preview);
      *preview = made;
      request->gotPreview = 1;
    } else {
      memFreeDA(&made);
    }
    if (report.sourceWidth && report.sourceHeight) {
      record = miNewRecord(mtBMP);
      record.setSize(low16(report.sourceWidth), low16(report.sourceHeight));
      request->pictureWidth = report.sourceWidth;
      request->pictureHeight = report.sourceHeight;
      request->previewWidth = report.width;
      request->previewHeight = report.height;
    }
  }
  if (!request->scnImgInfos) {
    if (previewRan && memChFDA(itemData, 0, fdaMediaInfo, miRecordSize, record.bytes) == stOk)
      request->gotMediaInfo = 1;
    return request->gotPreview;
  }
  rbReader r{};
  if (miOpenReader(path, &r) != stOk) return 0;
  uint8_t head[54] = {};
  const uint64_t fileSize = r.fileSize;  // a copy: the reader's record is packed
  // Shorter files are read whole; a 26-byte one can still hold a 12-byte header.
  const uint64_t n = std::min<uint64_t>(sizeof head, fileSize);
  const bool read = rbRead(&r, 0, n, head) == stOk;
  rbClose(&r);
  bmpFacts f{};
  if (!read || !bmpParseHeaders(head, n, &f)) return 0;
  record = miNewRecord(mtBMP);
  record.setWord2(f.bits);
  record.setSize(low16(f.width), low16(f.height));
  record.setHalves8(f.dpiX, f.dpiY);
  request->pictureWidth = f.width;
  request->pictureHeight = f.height;
  request->bitsPerPixel = f.bits;
  request->mediaType = mtBMP;
  if (memChFDA(itemData, 0, fdaMediaInfo, miRecordSize, record.bytes) != stOk) return 0;
  // Checked after the store: a zero size or bit count keeps its record but reports failure and
  // leaves gotMediaInfo unset.
  if (!f.width || !f.height || !f.bits) return 0;
  request->gotMediaInfo = 1;
  return 1;
}

strBlock miBmpKindText(const mediaInfoRecord& r) {
  return strFormat(u"BMP, %i dpi, %i Bit", int32_t(r.half10()), int32_t(r.word2()));
}

strBlock miBmpDetailsText(const mediaInfoRecord& r) {
  return strFormat(u"%i x %i, %i dpi, %i bit BMP", int32_t(r.width()), int32_t(r.height()), int32_t(r.half10()),
                   int32_t(r.word2()));
}

void miBmpInstallTexts() {
  miSetKindText(mtBMP, mtBMP, miBmpKindText);
  miSetDescription(mtBMP, mtBMP, [](const mediaInfoRecord& r, bool) { return miBmpDetailsText(r); });
}

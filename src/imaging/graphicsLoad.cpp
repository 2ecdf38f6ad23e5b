// The image engine's file loading: picture files under a scaling rule, the
// thumbnail bytes of files and of encoded bytes with the retry at 640, and
// the reader of binary PPM files.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "imaging/graphicsEngine.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/memoryFiles.h"
#include "system/fileTypeEngine.h"

namespace {

// The edge a thumbnail is tried at once more when memory ran short, and the
// largest edge of a ".WMF" file.
constexpr int16_t kRetryEdge = 640;
constexpr int16_t kWmfMaxEdge = 1024;

// Vertical tab and form feed are not in this set, so a header that uses them as separators is
// refused.
bool ppmBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The pixels of a header within the decode limit (four bytes a pixel).
bool ppmFitsLimit(const ppmHeader& h) {
  // The limit counts megabytes and is taken as at least 1, so a limit of 1 allows 1048576 / 4 =
  // 262144 pixels: 512 x 512 passes and 600 x 600 does not.
  uint64_t limitPixels = uint64_t(std::max(gdiAllocationLimit(), 1)) << 20 >> 2;
  return uint64_t(h.width) * h.height <= limitPixels;
}

// The picture of the pixel data of a header (dataBytes bytes, changed in
// place): samples go to 8 bits (two-byte samples, most significant first, and
// maximum values other than 255 are rescaled).
gdiPicture* ppmPicture(const ppmHeader& h, uint8_t* p, int16_t edge, imgSizeReport* report) {
  // One sample is one colour value, three to a pixel; after the loops below the first samples
  // bytes of p hold the 8-bit picture, whatever the input depth was.
  uint64_t samples = uint64_t(h.width) * h.height * 3;
  uint32_t maxValue = h.maxValue;
  if (maxValue >= 256) {
    // Going upwards matters: sample s is written at byte s but read from bytes 2s and 2s + 1, so
    // no sample is overwritten before it has been read.
    for (uint64_t s = 0; s < samples; ++s) {
      uint32_t v = std::min<uint32_t>(uint32_t(p[2 * s]) << 8 | p[2 * s + 1], maxValue);
      // Adding half the maximum rounds to nearest: with a maximum of 65535 the sample 32768
      // becomes 8388607 / 65535 = 128. The product stays below 2^24, well inside 32 bits.
      p[s] = uint8_t((v * 255 + maxValue / 2) / maxValue);
    }
  } else if (maxValue != 255) {
    for (uint64_t s = 0; s < samples; ++s) {
      // Samples above the stated maximum are cut to it first; otherwise the result could pass 255
      // and wrap when stored in a byte.
      uint32_t v = std::min<uint32_t>(p[s], maxValue);
      p[s] = uint8_t((v * 255 + maxValue / 2) / maxValue);
    }
  }
  return gdiBitmapFromRgb(h.width, h.height, 24, p, samples, edge, report);
}

}  // namespace

// ---- picture files ----

uint8_t* gdiJpegPreviewOf(gdiPicture* picture, uint64_t* length) {
  // Takes over the picture and deletes it whether or not the encoding works, so callers must not
  // touch it afterwards. A null picture gives null and a length of 0, which lets callers pass on a
  // failed load unchecked.
  uint64_t n = 0;
  uint8_t* bytes = nullptr;
  if (picture) gdiEncodeToMemory(picture, &bytes, &n, picJpeg, jpegPreviewQuality);
  delete picture;
  if (length) *length = bytes ? n : 0;
  return bytes;
}

// Decodes the file and scales it when the rule asks for it. When scaling fails, the caller still
// gets the unscaled picture, with the reason in the report's status and the report's width and
// height left as they were; gdiThumbnail recognises the failure by that.
gdiPicture* gdiLoadImageFile(const strBlock& path, uint8_t rule, int16_t edge, imgSizeReport* report) {
  fileHandle fd = pf::noFile;
  if (feOpen(path, &fd, false, 0, false) != stOk) return nullptr;
  gdiPicture* picture = gdiPicture::fromFile(fd);
  if (!picture) return nullptr;
  uint32_t W = picture->width(), H = picture->height();
  if (report) report->sourceWidth = W, report->sourceHeight = H;

  // The cap goes by the path's type and comes before the rule is tested, so the rule already sees
  // the reduced edge: 2000 becomes 1024 for such a file.
  uint32_t code = 0;
  ftTypeCodeOfPath(path, &code);
  if (code == ftCode(".WMF") && edge > kWmfMaxEdge) edge = kWmfMaxEdge;

  if (!gdiRuleScales(rule, edge, W, H)) {
    if (report) report->width = uint16_t(W), report->height = uint16_t(H);
    return picture;
  }
  // Scaling reports into a local record, so the caller's source size set above stays and just the
  // status is carried over.
  imgSizeReport local{};
  gdiPicture* scaled = nullptr;
  gdiScaleImage(picture, edge, &scaled, &local, false);
  if (report) report->status = local.status;
  if (!scaled) return picture;
  delete picture;
  if (report) report->width = uint16_t(scaled->width()), report->height = uint16_t(scaled->height());
  return scaled;
}

// Loads and encodes a file, with a second attempt at the smaller edge when memory ran out.
uint8_t* gdiThumbnail(const strBlock& path, uint8_t rule, int16_t edge, uint64_t* length, imgSizeReport* report) {
  if (length) *length = 0;
  imgSizeReport local{};
  gdiPicture* picture = gdiLoadImageFile(path, rule, edge, &local);
  // A width still 0 together with the memory status means that the scaling failed and the
  // full-size picture came back. Below an edge of 1024 that picture is encoded as it is, without a
  // retry.
  if (local.status == stNoMemory && (!picture || (edge >= 1024 && local.width == 0))) {
    logMsg(logNormal, "adapting requested thumbnailsize, attempting gdiThumbnail again!", edge, stNoMemory, LOGSRC,
           __LINE__);
    // The full-size picture goes before the second attempt so that its memory is free again, and
    // the report is reset so that the first failure does not show in the result.
    delete picture;
    local = imgSizeReport{};
    picture = gdiLoadImageFile(path, rule, kRetryEdge, &local);
  }
  if (report) *report = local;
  return gdiJpegPreviewOf(picture, length);
}

// Works as gdiThumbnail does, but on encoded bytes in memory and without a retry. A failed scaling
// is not replaced by the unscaled picture here: scaled stays null and the result is null with a
// length of 0.
uint8_t* gdiThumbFromBytes(const void* bytes, uint64_t length, uint8_t rule, int16_t edge, uint64_t* outLength,
                           imgSizeReport* report) {
  if (outLength) *outLength = 0;
  gdiPicture* decoded = nullptr;
  if (gdiDecodeFromMemory(bytes, length, &decoded) != stOk) return nullptr;
  uint16_t W = uint16_t(decoded->width()), H = uint16_t(decoded->height());
  if (report) report->sourceWidth = W, report->sourceHeight = H;
  if (!gdiRuleScales(rule, edge, W, H)) {
    if (report) report->width = W, report->height = H;
    return gdiJpegPreviewOf(decoded, outLength);
  }
  gdiPicture* scaled = nullptr;
  gdiScaleImage(decoded, edge, &scaled, report, false);
  delete decoded;
  return gdiJpegPreviewOf(scaled, outLength);
}

// ---- PPM ----

statusCode gdiParsePpmHeader(const uint8_t* bytes, uint64_t length, ppmHeader* out) {
  if (!bytes || !out) return stInvalid;
  *out = ppmHeader{};
  uint64_t n = std::min<uint64_t>(length, ppmHeaderWindow);
  if (n < 3 || bytes[0] != 'P' || bytes[1] != '6') return stInvalid;
  // The character after the magic is a separator; any other one is passed
  // over as the separator it stands for.
  uint64_t i = ppmBlank(bytes[2]) || bytes[2] == '#' ? 2 : 3;
  // Width, height and maximum sample value, in the order in which the header gives them.
  uint64_t field[3];
  for (int f = 0; f < 3; ++f) {
    // Runs of blanks and comment lines before the number.
    while (i < n) {
      if (ppmBlank(bytes[i])) {
        ++i;
      } else if (bytes[i] == '#') {
        while (i < n && bytes[i] != '\n' && bytes[i] != '\r') ++i;
      } else {
        break;
      }
    }
    uint64_t start = i, v = 0;
    while (i < n && bytes[i] >= '0' && bytes[i] <= '9') {
      v = v * 10 + uint64_t(bytes[i] - '0');
      // Tested after each digit, so v cannot overflow its 64 bits however long the run of digits
      // is.
      if (v > 0xFFFFFFFFu) return stInvalid;
      ++i;
    }
    // A number that touches the end of the window is refused too, as more digits might follow.
    if (i == start || i >= n) return stInvalid;
    // The number ends at one separator; a comment may follow the width and
    // the height directly.
    if (!ppmBlank(bytes[i]) && (f == 2 || bytes[i] != '#')) return stInvalid;
    field[f] = v;
  }
  if (!field[0] || !field[1] || !field[2] || field[2] > 0xFFFF) return stInvalid;
  // Two 32-bit factors always fit in 64 bits, but the further factor of 3 or 6 may not. For
  // example, 101 x 7 with a maximum of 65535 gives 707 * 6 = 4242 bytes.
  uint64_t sampleBytes = field[2] < 256 ? 1 : 2, pixels, data;
  if (__builtin_mul_overflow(field[0], field[1], &pixels) || __builtin_mul_overflow(pixels, 3 * sampleBytes, &data))
    return stInvalid;
  out->width = uint32_t(field[0]);
  out->height = uint32_t(field[1]);
  out->maxValue = uint32_t(field[2]);
  // Exactly one separator is passed over, since the next byte is already a sample even if its
  // value equals that of a blank. For "P6\n640 480\n255\n" i is 14 and the data starts at 15.
  out->dataOffset = uint32_t(i + 1);
  out->dataBytes = data;
  return stOk;
}

// Copies rows into a new buffer whose row length is a multiple of 12 bytes, which the caller
// releases with free. Null together with stOk means that the rows already fit and the caller's own
// pixels can be used.
uint8_t* gdiPadRows(uint32_t width, uint32_t rows, uint32_t bits, const uint8_t* pixels, uint64_t total,
                    uint32_t* widenedWidth, uint64_t* newTotal, statusCode* status) {
  if (widenedWidth) *widenedWidth = 0;
  if (newTotal) *newTotal = 0;
  auto done = [&](statusCode s) -> uint8_t* {
    if (status) *status = s;
    return nullptr;
  };
  if (bits == 0) return done(stInvalid);
  uint64_t pixelBytes = bits / 8, row = uint64_t(width) * pixelBytes;
  // Bit counts from 1 to 7 give a row of 0 bytes and also leave here, so the division by
  // pixelBytes further down never meets a zero.
  if (row % 12 == 0) return done(stOk);
  // 12 is divisible by both 3 and 4, so the padded row is a whole number of 24-bit or 32-bit
  // pixels: 101 pixels of 24 bits take 303 bytes, padded to 312, which is 104 pixels.
  uint64_t padded = row / 12 * 12 + 12, all;
  uint8_t* out = nullptr;
  if (!pixels || __builtin_mul_overflow(padded, uint64_t(rows), &all) || total < row * rows ||
      !(out = static_cast<uint8_t*>(std::calloc(1, all ? all : 1)))) {
    logErr(stNoMemory, LOGSRC, __LINE__, int64_t(total), int64_t(padded * rows));
    memStats();
    return done(stNoMemory);
  }
  // The buffer came zeroed from calloc, so the bytes after each copied row stay 0.
  for (uint64_t r = 0; r < rows; ++r) std::memcpy(out + r * padded, pixels + r * row, row);
  if (newTotal) *newTotal = all;
  if (widenedWidth) *widenedWidth = uint32_t(padded / pixelBytes);
  if (status) *status = stOk;
  return out;
}

// Builds a picture from raw rows, red first, and scales it unless edge is 0. The row length is
// derived from total, so rows may carry padding: 80 bytes in 4 rows make a stride of 20, of which
// 5 pixels of 24 bits use 15.
gdiPicture* gdiBitmapFromRgb(uint32_t width, uint32_t height, uint32_t bits, const uint8_t* pixels, uint64_t total,
                             int16_t edge, imgSizeReport* report) {
  if (!pixels || !width || !height || !total) return nullptr;
  if ((bits != 24 && bits != 32) || width > 0x7FFFFFFF || height > 0x7FFFFFFF) return nullptr;
  uint64_t stride = total / height;
  if (stride < uint64_t(width) * (bits / 8) || stride > 0x7FFFFFFF) return nullptr;
  // The rows are read with their own length, so no column is added.
  QImage view(pixels, int(width), int(height), qsizetype(stride),
              bits == 24 ? QImage::Format_RGB888 : QImage::Format_RGBA8888);
  // The view merely points into the caller's buffer; the deep copy lets the picture outlive it.
  gdiPicture* picture = gdiPicture::fromImage(view.copy());
  if (!picture || !picture->pixels()) {
    delete picture;
    return nullptr;
  }
  if (edge == 0) return picture;
  gdiPicture* scaled = nullptr;
  gdiScaleImage(picture, edge, &scaled, report, false);
  delete picture;
  return scaled;
}

// A missing file gives null without a log entry. The report's status is first written once the
// header has been accepted, so a file with a bad header leaves it as the caller set it.
gdiPicture* gdiLoadPpm(const strBlock& path, int16_t edge, imgSizeReport* report) {
  if (!feExists(path)) return nullptr;
  fileHandle fd = pf::noFile;
  statusCode st = feOpen(path, &fd, false, 0, false);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__);
    return nullptr;
  }
  int64_t fileSize = 0;
  uint8_t window[ppmHeaderWindow];
  ppmHeader header{};
  if (feHandleSize(fd, &fileSize) != stOk || fileSize <= 0 ||
      readFile(fd, 0, std::min<uint64_t>(uint64_t(fileSize), sizeof window), window, true) != stOk ||
      gdiParsePpmHeader(window, std::min<uint64_t>(uint64_t(fileSize), sizeof window), &header) != stOk) {
    feClose(fd);
    return nullptr;
  }
  if (report) report->status = stOk;

  // What the header claims must be in the file and within the decode limit.
  if (!ppmFitsLimit(header)) {
    logErr(stNoMemory, LOGSRC, __LINE__, header.width, header.height);
    if (report) report->status = stNoMemory;
    feClose(fd);
    return nullptr;
  }
  DA data{};
  // The samples are read as one element per row, and dataBytes is a multiple of the height, so the
  // division is exact. A file that ends early fails here.
  st = memLoadDA(fd, header.dataOffset, header.height, uint32_t(header.dataBytes / header.height), &data);
  feClose(fd);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__, int64_t(header.dataOffset), int64_t(header.dataBytes));
    if (report) report->status = uint16_t(st);
    return nullptr;
  }

  // The loaded buffer is rescaled in place and can be freed straight after, because the picture
  // holds its own copy.
  gdiPicture* picture = ppmPicture(header, data.data, edge, report);
  memFreeDA(&data);
  if (report) report->sourceWidth = header.width, report->sourceHeight = header.height;
  return picture;
}

// Here dataOffset is compared with length before the subtraction, which would otherwise wrap
// around. The samples are then copied because ppmPicture changes its buffer and the caller's bytes
// are const.
gdiPicture* gdiPpmFromBytes(const uint8_t* bytes, uint64_t length, int16_t edge, imgSizeReport* report) {
  ppmHeader header{};
  if (gdiParsePpmHeader(bytes, length, &header) != stOk || !ppmFitsLimit(header) ||
      header.dataOffset > length || header.dataBytes > length - header.dataOffset)
    return nullptr;
  std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[header.dataBytes]);
  if (!pixels) return nullptr;
  std::memcpy(pixels.get(), bytes + header.dataOffset, header.dataBytes);
  return ppmPicture(header, pixels.get(), edge, report);
}

uint8_t* gdiPpmThumbnail(const strBlock& path, int16_t edge, uint64_t* length, imgSizeReport* report) {
  if (length) *length = 0;
  gdiPicture* picture = gdiLoadPpm(path, edge, report);
  if (!picture) {
    // Replaces whatever status gdiLoadPpm left, so even a picture beyond the decode limit is
    // reported as stFileNotFound.
    if (report) report->status = stFileNotFound;
    return nullptr;
  }
  return gdiJpegPreviewOf(picture, length);
}

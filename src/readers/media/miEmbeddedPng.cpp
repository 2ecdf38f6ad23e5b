// miEmbeddedPng: the PNG picture near the end of a document, found by its
// markers and made into a preview.
#include "readers/media/miEmbeddedPng.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/log.h"
#include "readers/media/miConventions.h"
#include "system/debug.h"
#include "system/fileEngine.h"

namespace {

// The index of the first marker in the bytes, or miPngNotFound.
uint64_t findMarker(const uint8_t* bytes, uint64_t length, const uint8_t (&marker)[8]) {
  // Without this check a shorter buffer would put last before its first byte.
  if (length < sizeof marker) return miPngNotFound;
  const uint8_t* last = bytes + length - sizeof marker;
  for (const uint8_t* p = bytes; p <= last; ++p) {
    // Jumps to the next byte that could begin the marker. The search includes last, the final
    // position where 8 bytes still fit, so the memcmp cannot read past the buffer.
    p = static_cast<const uint8_t*>(std::memchr(p, marker[0], size_t(last - p) + 1));
    if (!p) break;
    if (std::memcmp(p, marker, sizeof marker) == 0) return uint64_t(p - bytes);
  }
  return miPngNotFound;
}

// A byte block holding a copy of the bytes (empty when memory runs out).
DA blockOf(const uint8_t* bytes, uint64_t length) {
  DA block{};
  if (!length || memInitDA(&block, 1, length, false) != stOk) return DA{};
  std::memcpy(block.data, bytes, length);
  block.count = length;
  return block;
}

struct fileSource {
  fileHandle handle;
};

statusCode readFromFile(void* context, uint64_t offset, uint64_t length, uint8_t* dest) {
  return readFile(static_cast<fileSource*>(context)->handle, offset, length, dest, true);
}

}  // namespace

bool miFindEmbeddedPng(uint64_t fileSize, miReadAt read, void* context, DA* png, uint64_t* startOut,
                       uint64_t* endOut) {
  // Both positions are kept from one pass to the next, which is how a picture lying across the
  // windows is put together.
  uint64_t start = miPngNotFound, end = miPngNotFound;
  bool made = false;
  if (png) *png = DA{};
  const uint64_t length = std::min(fileSize, miPngWindow);
  uint8_t* window = length ? new (std::nothrow) uint8_t[length] : nullptr;
  // Cannot wrap, as length is at most the file size. For an empty file the window stays null and
  // nothing is read.
  uint64_t offset = fileSize - length;

  for (int pass = 0; window && pass < 2 && !made; ++pass) {
    if (pass == 1) {
      // The second window, only behind a first one that did not cover the file.
      if (offset == 0 || length >= fileSize) break;
      // In a file of 3,072,000 bytes the offset goes from 2,048,000 to 1,024,000; in one of
      // 1,024,500 it goes from 500 to 0.
      offset = offset > length ? offset - length : 0;
    }
    if (read(context, offset, length, window) != stOk) break;
    bool gave = false;
    bool startHere = false, endHere = false;
    if (start == miPngNotFound) {
      uint64_t i = findMarker(window, length, miPngStartMarker);
      if (i != miPngNotFound) start = offset + i, startHere = gave = true;
    }
    if (end == miPngNotFound) {
      // The window's last 8 bytes are tried first, so a picture that ends the file is not cut off
      // by an earlier end marker in the same window.
      uint64_t i = length >= 8 && std::memcmp(window + length - 8, miPngEndMarker, 8) == 0
                       ? length - 8
                       : findMarker(window, length, miPngEndMarker);
      // The 8 take in the marker itself, so end is the first byte behind the picture.
      if (i != miPngNotFound) end = offset + i + 8, endHere = gave = true;
    }
    if (startHere && endHere && end > start) {
      if (png) *png = blockOf(window + (start - offset), end - start);
      made = true;
    } else if (start != miPngNotFound && end != miPngNotFound && start < end) {
      // The picture spans the windows: read it on its own.
      delete[] window;
      // The null pointer ends the loop and makes the delete[] behind it do nothing.
      window = nullptr;
      uint64_t n = end - start;
      uint8_t* bytes = new (std::nothrow) uint8_t[n];
      if (bytes && read(context, start, n, bytes) == stOk) {
        if (png) *png = blockOf(bytes, n);
        made = true;
      }
      delete[] bytes;
    }
    if (!gave)
      logFmt(logDetail, LOGSRC, __LINE__, "AFPH: preview marker could not be found. %lu; %lu; %lu; %lu",
             uint32_t(start), -1, -1, uint32_t(length));
  }
  delete[] window;
  if (startOut) *startOut = start;
  if (endOut) *endOut = end;
  // blockOf may have returned an empty block for lack of memory, so a caller that wants the bytes
  // gets true only when they are there.
  return made && (!png || (png->capacity && png->count));
}

DA embeddedPngPreview(const strBlock& path, int16_t edge, imgSizeReport* report) {
  DA preview{};
  fileSource source{pf::noFile};
  if (miOpenFile(path, &source.handle) != stOk) return preview;
  int64_t size = 0;
  DA png{};
  if (feHandleSize(source.handle, &size) == stOk && size > 0 &&
      miFindEmbeddedPng(uint64_t(size), readFromFile, &source, &png)) {
    const miImagingHooks& gdi = miImaging();
    gdiPicture* picture = gdi.decodeFromMemory(png.data, png.count);
    // Either picture may be null here, and both still go to deletePicture, so that hook has to
    // accept null.
    gdiPicture* scaled = picture ? gdi.scaleImage(picture, edge, report) : nullptr;
    if (scaled) gdi.encodePreview(&preview, scaled);
    gdi.deletePicture(scaled);
    gdi.deletePicture(picture);
  }
  // Freed only after the pictures are deleted, so the bytes last as long as a decoded picture
  // could refer to them. Every path behind a successful open comes through here and closes the
  // handle.
  memFreeDA(&png);
  feClose(source.handle);
  return preview;
}

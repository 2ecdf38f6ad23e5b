// Buffered reader: reads at 64-bit offsets served from one window of the file.
#include "system/rbReader.h"

#include <cstdlib>
#include <cstring>

#include "system/fileEngine.h"

namespace {

inline bool isOpen(const rbReader* r) { return r && r->windowSize && r->fileSize; }

// True when offset .. offset + length lies within 0 .. size (no wrap).
inline bool fitsIn(uint64_t offset, uint64_t length, uint64_t size) {
  return offset <= size && length <= size - offset;
}

}  // namespace

statusCode rbOpen(rbReader* r, pf::fileHandle handle, uint32_t windowSize) {
  if (!r) return stFail;
  r->hits = 0;
  r->refills = 0;
  int64_t size = pf::fileSizeOf(handle);
  if (size <= 0 || windowSize == 0) return stFail;
  uint64_t fileSize = uint64_t(size);
  uint32_t ws = fileSize < windowSize ? uint32_t(fileSize) : windowSize;
  auto* window = static_cast<uint8_t*>(std::calloc(1, ws));
  if (!window) return stNoBuffer;
  r->handle = handle;
  r->fileSize = fileSize;
  r->windowSize = ws;
  r->window = window;
  r->windowOffset = 0;
  r->windowFill = 0;
  return rbFill(r, 0);
}

statusCode rbFill(rbReader* r, uint64_t offset) {
  if (!isOpen(r) || offset >= r->fileSize) return stFail;
  if (!r->window) return stNoBuffer;
  uint64_t left = r->fileSize - offset;
  uint32_t fill = left < r->windowSize ? uint32_t(left) : r->windowSize;
  r->windowOffset = offset;
  r->windowFill = fill;
  statusCode st = readFile(r->handle, offset, fill, r->window, false);
  // A window whose read failed holds nothing that may be served.
  if (st != stOk) r->windowFill = 0;
  return st;
}

statusCode rbRead(rbReader* r, uint64_t offset, uint32_t length, void* dest) {
  if (!isOpen(r)) return stFail;
  if (!r->window) return stNoBuffer;
  if (!dest && length) return stFail;
  if (length > r->windowSize) {
    if (!fitsIn(offset, length, r->fileSize)) return stFail;
    return readFile(r->handle, offset, length, dest, false);
  }
  bool inside = offset >= r->windowOffset && fitsIn(offset - r->windowOffset, length, r->windowFill);
  if (!inside) {
    ++r->refills;
    statusCode st = rbFill(r, offset);
    if (st != stOk) return st;
    // Past the end of the file the window holds fewer bytes than asked.
    if (!fitsIn(0, length, r->windowFill)) return stFail;
  }
  if (length) std::memcpy(dest, r->window + (offset - r->windowOffset), length);
  ++r->hits;
  return stOk;
}

namespace {

template <class T>
statusCode readBE(rbReader* r, uint64_t offset, T* out) {
  uint8_t b[sizeof(T)];
  statusCode st = rbRead(r, offset, sizeof(T), b);
  if (st != stOk) return st;
  T v = 0;
  for (uint8_t x : b) v = T((v << 8) | x);
  if (out) *out = v;
  return stOk;
}

}  // namespace

statusCode rbReadU16BE(rbReader* r, uint64_t offset, uint16_t* out) { return readBE(r, offset, out); }
statusCode rbReadU32BE(rbReader* r, uint64_t offset, uint32_t* out) { return readBE(r, offset, out); }
statusCode rbReadU64BE(rbReader* r, uint64_t offset, uint64_t* out) { return readBE(r, offset, out); }

strBlock rbReadString(rbReader* r, uint64_t offset, uint32_t count, bool utf16, bool ansi) {
  strBlock empty = strFromView(std::u16string_view());
  if (!isOpen(r) || offset >= r->fileSize) return empty;
  uint64_t left = r->fileSize - offset;
  uint32_t n = left < count ? uint32_t(left) : count;
  // Zeros behind the bytes end every text, also an odd UTF-16 byte count.
  auto* buf = static_cast<uint8_t*>(std::calloc(1, uint64_t(n) + 5));
  if (!buf) return empty;
  strBlock s = empty;
  if (rbRead(r, offset, n, buf) == stOk) {
    if (utf16) {
      uint64_t units = 0;
      while (buf[2 * units] || buf[2 * units + 1]) ++units;
      std::u16string text(units, u'\0');
      std::memcpy(text.data(), buf, units * 2);  // little-endian, as the platform is
      memFreeDA(&s);
      s = strFromView(text);
    } else {
      size_t len = strnlen(reinterpret_cast<const char*>(buf), n);
      if (len) {
        memFreeDA(&s);
        s = ansi ? strFromAnsi(reinterpret_cast<const char*>(buf), len) : strFromUtf8(buf, len);
      }
    }
  }
  std::free(buf);
  return s;
}

int64_t rbTrailingNuls(rbReader* r, uint64_t limit) {
  if (!isOpen(r) || limit == 0) return -1;
  if (limit > r->fileSize) limit = r->fileSize;
  uint64_t ws = r->windowSize;
  if (ws > limit) return 0;
  uint64_t lowest = r->fileSize - limit;  // no window starts before it
  int64_t count = 0;
  for (uint64_t offset = r->fileSize - ws;;) {
    if (rbFill(r, offset) != stOk) return count;
    for (uint64_t i = r->windowFill; i > 0; --i) {
      if (r->window[i - 1]) return count;
      ++count;
    }
    if (offset < lowest + ws) return count;  // the window before would reach past the limit
    offset -= ws;
  }
}

statusCode rbClose(rbReader* r) {
  if (!r) return stFail;
  std::free(r->window);
  r->window = nullptr;
  r->windowSize = 0;
  r->windowOffset = 0;
  r->windowFill = 0;
  r->fileSize = 0;
  pf::fileHandle h = r->handle;
  r->handle = 0;
  return feClose(h);  // nothing for 0 or noFile; a failed close is logged and gives -1
}

// The PDF page scan: windows from the end of the file, the Pages dictionary,
// the media and trim boxes, the count, the catalog's version.
#include "readers/media/miPdf.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "readers/image/mediaInfo.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/rbReader.h"

namespace {

constexpr uint32_t kReaderWindow = 262144;
constexpr uint64_t npos = UINT64_MAX;

// The window's bytes as searchable text.
struct text {
  const char* p;
  uint64_t n;

  // The first occurrence of the key at or after from; npos when none (also
  // from a position beyond the text).
  uint64_t find(std::string_view key, uint64_t from) const {
    if (from == npos || from > n || key.size() > n - from) return npos;
    const void* hit = memmem(p + from, n - from, key.data(), key.size());
    return hit ? uint64_t(static_cast<const char*>(hit) - p) : npos;
  }
  // The last occurrence that starts before the position; npos when none.
  uint64_t findBefore(std::string_view key, uint64_t before) const {
    if (before == npos || before > n) before = n;
    for (uint64_t i = before; i-- > 0;)
      if (i + key.size() <= n && std::memcmp(p + i, key.data(), key.size()) == 0) return i;
    return npos;
  }
  std::string_view from(uint64_t pos) const { return pos < n ? std::string_view(p + pos, n - pos) : std::string_view(); }
};

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The decimal digits at the start (after blanks), as far as they go: 612.5
// reads 612, nothing reads 0.
uint64_t leadingNumber(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && blank(s[i])) ++i;
  uint64_t v = 0;
  std::from_chars(s.data() + i, s.data() + s.size(), v);
  return v;
}

// The box text from the position up to and including the first "]".
std::string_view boxAt(const text& t, uint64_t start) {
  uint64_t close = t.find("]", start);
  return close == npos ? std::string_view() : std::string_view(t.p + start, close - start + 1);
}

// One side of the page in units of 3.5 mm, rounded (truncating stored A4 as
// 59 × 84 units, shown as 206 × 294 mm).
uint32_t sideUnits(double points) {
  double units = std::round(points / 2.835 * 2.8571428571 / 10);
  if (!(units > 0)) return 0;  // NaN too
  return uint32_t(std::min(units, 65535.0));
}

}  // namespace

uint32_t miPdfSizeWord(double widthPoints, double heightPoints) {
  return sideUnits(widthPoints) << 16 | sideUnits(heightPoints);
}

uint32_t miPdfBoxWord(std::string_view box) {
  // The text behind the key: blanks and the "[" before the numbers.
  size_t i = 0;
  while (i < box.size() && (box[i] == '[' || blank(box[i]))) ++i;
  uint64_t v[4];
  for (int k = 0; k < 4; ++k) {
    while (i < box.size() && blank(box[i])) ++i;
    // x0, y0 and x1 end at a blank, y1 at the "]".
    size_t end = i;
    if (k < 3) {
      while (end < box.size() && !blank(box[end]) && box[end] != ']') ++end;
      if (end >= box.size() || !blank(box[end])) return 0;
    } else {
      end = box.find(']', i);
      if (end == std::string_view::npos) return 0;
    }
    v[k] = leadingNumber(box.substr(i, end - i));
    i = end;
  }
  int64_t w = int64_t(uint32_t(v[2]) - uint32_t(v[0])), h = int64_t(uint32_t(v[3]) - uint32_t(v[1]));
  w = int32_t(w), h = int32_t(h);
  return miPdfSizeWord(double(w), double(h));
}

void miPdfScanWindow(const uint8_t* bytes, uint64_t length, pdfScanValues* values) {
  if (!bytes || !values) return;
  const text t{reinterpret_cast<const char*>(bytes), length};

  // The page-tree root: a Pages dictionary without "/Parent", or with its
  // own media box.
  uint64_t at = 0, pages = npos, open = npos, close = npos;
  for (;;) {
    uint64_t n = t.find("/Type /Pages", at);
    if (n == npos) n = t.find("/Type/Pages", at);
    if (n == npos) break;
    open = t.findBefore("<<", n);
    close = t.find(">>", n);
    bool taken = open == npos || close == npos;
    if (!taken) {
      uint64_t parent = t.find("/Parent", open), box = t.find("/MediaBox", open);
      taken = parent == npos || parent >= close || (box != npos && box < close);
    }
    if (taken) {
      pages = n;
      break;
    }
    at = n + 13;
  }
  if (pages != npos) {
    uint64_t dictStart = open == npos ? pages : open, dictEnd = close == npos ? t.n : close;
    uint64_t box = t.find("/MediaBox", dictStart);
    if (box != npos && box < dictEnd) values->sizeWord = miPdfBoxWord(boxAt(t, box + 9));
    uint64_t count = t.find("/Count", dictStart);
    if (count != npos && count < dictEnd) values->pages = uint32_t(leadingNumber(t.from(count + 6)));
    uint64_t trim = t.find("/TrimBox", pages);
    if (trim != npos) {
      std::string_view trimText = boxAt(t, trim + 8);
      values->sizeWord = miPdfBoxWord(trimText);
      if (!values->sizeWord && !trimText.empty()) {
        uint64_t media = t.find("/MediaBox", trim + 8);
        if (media != npos) values->sizeWord = miPdfBoxWord(boxAt(t, media + 9));
      }
    }
  }

  // The catalog's version, written within 40 characters of its keys.
  uint64_t catalog = t.find("/Type /Catalog /Pages", 0);
  if (catalog == npos) catalog = t.find("/Type/Catalog/Pages", 0);
  if (catalog != npos) {
    uint64_t version = t.find("/Version", catalog + 21);
    if (version != npos && version < catalog + 40) {
      std::string_view v = t.from(version + 8);
      size_t i = 0;
      while (i < v.size() && blank(v[i])) ++i;
      if (i < v.size() && v[i] == '/') ++i;
      double d = 0;
      std::from_chars(v.data() + i, v.data() + v.size(), d);
      values->version = d;
    }
  }
}

statusCode miPdfParse(const strBlock& path, uint8_t* mediaInfo, std::vector<uint64_t>* windowStarts) {
  if (!mediaInfo) return stFail;
  fileHandle fd = pf::noFile;
  if (feOpen(path, &fd, false, 0, false) != stOk) return stFail;
  rbReader reader{};
  if (rbOpen(&reader, fd, kReaderWindow) != stOk) {
    if (reader.window) rbClose(&reader);
    else feClose(fd);
    return stFail;
  }
  int64_t nuls = rbTrailingNuls(&reader, kReaderWindow);
  if (nuls > 0) logMsgStr(logDetail, path, "PDF: file has trailing NULs.", 0, nuls, nuls, LOGSRC, __LINE__);

  pdfScanValues found{};
  std::vector<uint8_t> window(miPdfWindow);
  const uint64_t size = reader.fileSize;
  uint64_t start = size > miPdfWindow ? size - miPdfWindow : 0;
  for (uint32_t pass = 0; pass < miPdfPasses; ++pass) {
    uint32_t length = uint32_t(std::min<uint64_t>(miPdfWindow, size - start));
    if (windowStarts) windowStarts->push_back(start);
    if (rbRead(&reader, start, length, window.data()) != stOk) break;
    // A window of nothing but NUL bytes is empty.
    if (std::all_of(window.begin(), window.begin() + length, [](uint8_t b) { return b == 0; })) break;
    miPdfScanWindow(window.data(), length, &found);
    if ((found.pages && found.sizeWord && found.version != 0) || start == 0) break;
    start = pass + 1 == miPdfPasses - 1 || start <= miPdfWindow ? 0 : start - miPdfWindow;
  }

  // The header's version ("%PDF-1.7") when the catalog gave none.
  if (found.version == 0) {
    char digits[3];
    if (rbRead(&reader, 5, sizeof digits, digits) == stOk) std::from_chars(digits, digits + sizeof digits, found.version);
  }
  rbClose(&reader);

  if (found.pages || found.sizeWord || found.version != 0) {
    auto put16 = [&](int at, uint16_t v) { mediaInfo[at] = uint8_t(v >> 8), mediaInfo[at + 1] = uint8_t(v); };
    auto put32 = [&](int at, uint32_t v) {
      for (int i = 0; i < 4; ++i) mediaInfo[at + i] = uint8_t(v >> (24 - 8 * i));
    };
    put16(0, mtPDF);
    if (found.pages) put16(2, uint16_t(found.pages));
    if (found.sizeWord) put32(4, found.sizeWord);
    uint32_t version10 = found.version > 0 && found.version < 400000000 ? uint32_t(found.version * 10 + 1e-9) : 0;
    if (version10) put32(8, version10);
  }
  return stOk;
}

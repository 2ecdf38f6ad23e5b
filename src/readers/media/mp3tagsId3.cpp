// ID3 tag reader: ID3v2.2, 2.3 and 2.4 frames, cover pictures, ID3v1.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/log.h"
#include "core/stringEdit.h"
#include "core/stringSearch.h"
#include "readers/media/mp3tags.h"
#include "system/fileEngine.h"

namespace {

// ---- frame bytes ------------------------------------------------------------------------

// Frame data read into memory, with zero bytes behind it so that the text
// decoders may look a little past the end.
constexpr uint32_t slack = 16;

struct frameData {
  uint8_t* p = nullptr;
  uint32_t n = 0;
  frameData() = default;
  frameData(const frameData&) = delete;
  frameData& operator=(const frameData&) = delete;
  ~frameData() { std::free(p); }

  // False (nothing allocated) for an empty range, one above the cap or one
  // that runs past the end of the file; false too when the read fails.
  bool read(rbReader* r, uint64_t offset, uint32_t length, uint32_t cap) {
    if (!r || length == 0 || length > cap || offset > r->fileSize || length > r->fileSize - offset) return false;
    p = static_cast<uint8_t*>(std::malloc(uint64_t(length) + slack));
    if (!p) {
      logErr(stNoBuffer, LOGSRC, __LINE__, length);
      return false;
    }
    std::memset(p + length, 0, slack);
    n = length;
    return rbRead(r, offset, length, p) == stOk;
  }
};

uint32_t synchsafe(const uint8_t* b, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 7 | (b[i] & 0x7F);
  return v;
}

uint32_t plain(const uint8_t* b, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | b[i];
  return v;
}

bool startsWith(const uint8_t* b, uint64_t n, const char* lit, uint64_t len) {
  return n >= len && std::memcmp(b, lit, len) == 0;
}

// ---- text decoders ------------------------------------------------------------------------

// UTF-16 up to the first zero unit (or the end; an odd last byte is dropped).
strBlock fromUtf16(const uint8_t* b, uint64_t n, bool bigEndian) {
  std::u16string t;
  for (uint64_t i = 0; i + 1 < n; i += 2) {
    char16_t u = bigEndian ? char16_t(b[i] << 8 | b[i + 1]) : char16_t(b[i + 1] << 8 | b[i]);
    if (!u) break;
    t.push_back(u);
  }
  return t.empty() ? strBlock{} : strFromView(t);
}

// UTF-16 that may begin with a byte-order mark; without one in the order given.
strBlock fromUtf16Marked(const uint8_t* b, uint64_t n, bool bigEndian) {
  if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) return fromUtf16(b + 2, n - 2, false);
  if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) return fromUtf16(b + 2, n - 2, true);
  return fromUtf16(b, n, bigEndian);
}

// Bytes up to the first NUL.
uint64_t untilNul(const uint8_t* b, uint64_t n) {
  const void* z = std::memchr(b, 0, n);
  return z ? static_cast<uint64_t>(static_cast<const uint8_t*>(z) - b) : n;
}

strBlock fromAnsi(const uint8_t* b, uint64_t n) {
  n = untilNul(b, n);
  return n ? strFromAnsi(reinterpret_cast<const char*>(b), n) : strBlock{};
}

// Every byte of the range, NULs included (they go with the control characters later).
strBlock fromUtf8All(const uint8_t* b, uint64_t n) { return n ? strFromUtf8(b, n) : strBlock{}; }

bool isUtf16Mark(const uint8_t* b, uint64_t n) {
  return n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF));
}

// The text of bytes in the frame's declared encoding, or false when the
// bytes do not fit it (the guesses below then decide).
bool byEncoding(uint8_t enc, const uint8_t* b, uint64_t n, strBlock* out) {
  *out = strBlock{};
  switch (enc) {
    case 0:
      if (isUtf16Mark(b, n)) return false;
      *out = fromAnsi(b, n);
      return true;
    case 1:
      if (!isUtf16Mark(b, n)) return false;
      *out = fromUtf16Marked(b, n, false);
      return true;
    case 2:
      *out = fromUtf16Marked(b, n, true);
      return true;
    case 3: {
      uint64_t m = untilNul(b, n);
      if (!feIsUtf8(b, m, false)) return false;
      *out = fromUtf8All(b, m);
      return true;
    }
    default: return false;
  }
}

// The guesses for text whose bytes do not fit their encoding byte: UTF-16
// behind a byte-order mark found near the start, comment layouts with the
// language in front, UTF-8, and last the ANSI code page.
strBlock byGuess(uint8_t enc, const uint8_t* b, uint64_t n) {
  strBlock x{};
  if (startsWith(b, n, "\xFF\xFE", 2)) x = fromUtf16(b + 2, n - 2, false);
  if (!strLength(x) && n > 5) {
    memFreeDA(&x);
    uint8_t h[16] = {};
    std::memcpy(h, b, std::min<uint64_t>(n, sizeof h));
    bool eng = h[0] == 'e' && h[1] == 'n' && h[2] == 'g';
    auto markSearch = [&] {
      for (uint64_t i = 0; i <= 8; ++i) {
        if (h[i] != 0xFF || h[i + 1] != 0xFE) continue;
        if (i < 6 && h[i + 2] == 0 && h[i + 3] == 0 && h[i + 4] == 0xFF && h[i + 5] == 0xFE) i += 4;
        if (i + 2 < n) x = fromUtf16(b + i + 2, n - i - 2, false);
        return;
      }
    };
    if ((h[0] == 0xFF && h[1] == 0xFE && h[2] == 0) || (enc == 2 && h[0] == 0xFE && h[1] == 0xFF && h[2] == 0)) {
      x = fromUtf16(b + 2, n - 2, enc == 2);
    } else if (enc == 2 && h[0] == 0xFE) {
      markSearch();
    } else if (h[0] == 3 && h[1] != 'e') {
      x = fromUtf8All(b + 1, n - 1);
    } else if (h[3] == 0 && (enc == 0 || enc == 3 || eng)) {
      x = fromUtf8All(b + 4, n - 4);
    } else if (eng) {
      if (h[3] == 0xFF && h[4] == 0xFE && h[5] == 0 && h[6] == 0 && n > 11) x = fromUtf16(b + 9, n - 9, false);
      else x = fromUtf8All(b + 3, n - 3);
    } else {
      markSearch();
    }
  }
  if (!strLength(x)) {
    memFreeDA(&x);
    x = fromAnsi(b, n);
  }
  return x;
}

// The text of a text frame's data (n > 0, from its encoding byte).
strBlock frameText(const uint8_t* d, uint64_t n) {
  uint8_t enc = 0;
  if (d[0] <= 3) {
    enc = d[0];
    ++d;
    --n;
  }
  if (n == 0) return strBlock{};
  strBlock x{};
  if (byEncoding(enc, d, n, &x)) return x;
  memFreeDA(&x);
  return byGuess(enc, d, n);
}

// Where the text of a string in the encoding ends, and where the next begins.
bool terminated(uint8_t enc, const uint8_t* b, uint64_t n, uint64_t* end, uint64_t* next) {
  if (enc == 1 || enc == 2) {
    for (uint64_t i = 0; i + 1 < n; i += 2)
      if (!b[i] && !b[i + 1]) return *end = i, *next = i + 2, true;
    return false;
  }
  const void* z = std::memchr(b, 0, n);
  if (!z) return false;
  *end = static_cast<uint64_t>(static_cast<const uint8_t*>(z) - b);
  *next = *end + 1;
  return true;
}

bool isHousekeeping(const strBlock& s) {
  for (const char* name : {"iTunNORM", "iTunes_CDDB", "iTunSMPB", "iTunPGAP"})
    if (strStartsWithAnsi(s, name, 0)) return true;
  return false;
}

// The text of a comment or lyrics frame (from its encoding byte): encoding,
// language, a description ended by the encoding's terminator, the text. A
// frame whose description names the iTunes housekeeping values gives no
// text. Frames that do not have this layout go to the guesses.
strBlock commentText(const uint8_t* d, uint64_t n) {
  uint8_t enc = d[0];
  uint64_t end, next;
  if (enc <= 3 && n >= 4 && terminated(enc, d + 4, n - 4, &end, &next)) {
    const uint8_t* desc = d + 4;
    const uint8_t* text = desc + next;
    uint64_t textLen = n - 4 - next;
    strBlock description{}, x{};
    bool fits = end == 0 || byEncoding(enc, desc, end, &description);
    if (enc == 1 && !isUtf16Mark(text, textLen) && isUtf16Mark(desc, end)) {
      // A text without its own mark is in the order of the description's.
      x = fromUtf16(text, textLen, desc[0] == 0xFE);
    } else {
      fits = byEncoding(enc, text, textLen, &x) && fits;
    }
    if (fits) {
      bool skip = isHousekeeping(description);
      memFreeDA(&description);
      if (skip) memFreeDA(&x);
      return x;
    }
    memFreeDA(&description);
    memFreeDA(&x);
  }
  if (n <= 1) return strBlock{};
  return d[0] <= 3 ? byGuess(d[0], d + 1, n - 1) : byGuess(0, d, n);
}

// Stores a decoded text into the holder's text, behind a blank when it holds
// one. The housekeeping values, control characters and empty texts are
// dropped; a text that has grown past the frame cap takes no more.
void keepText(strBlock* target, strBlock x) {
  if (isHousekeeping(x)) memFreeDA(&x);
  strRemoveControlChars(&x);
  if (!strLength(x) || strLength(*target) >= id3MaxTextFrame) {
    memFreeDA(&x);
    return;
  }
  if (!strLength(*target)) {
    strMove(target, &x, false);
    return;
  }
  // Room grows by doubling, so that a tag of many small frames costs
  // linear time.
  uint64_t need = (strLength(*target) + 1 + strLength(x)) * 2;
  if (target->capacity < need) memResize(target, std::max<uint64_t>(need, target->capacity * 2));
  strAppendView(target, u" ");
  strAppend(target, x, true);
}

uint16_t clamp16(uint32_t v) { return static_cast<uint16_t>(std::min<uint32_t>(v, 0xFFFF)); }

// ---- pictures ---------------------------------------------------------------------------------

uint32_t signatureKind(const uint8_t* b, uint64_t n) {
  if (startsWith(b, n, "\xFF\xD8\xFF", 3)) return audioPictureJpeg;
  if (startsWith(b, n, "\x89PNG", 4)) return audioPicturePng;
  if (startsWith(b, n, "BM", 2)) return audioPictureBmp;
  return 0;
}

// The picture of a frame laid out as the standard has it: an optional
// encoding byte, the MIME type and its NUL (APIC) or a three-letter format
// (PIC), the picture type, the description and its terminator. Accepted only
// when the bytes there start a JPEG, PNG or BMP file.
bool pictureByLayout(const uint8_t* d, uint64_t n, uint64_t* start, uint32_t* kind) {
  int enc = -1;
  uint64_t p = 0;
  if (n && d[0] <= 3) enc = d[0], p = 1;
  uint64_t heads[2], count = 0;
  uint64_t mime = p;
  while (mime < n && mime - p < 64 && d[mime] >= 0x20 && d[mime] < 0x7F) ++mime;
  if (mime > p && mime < n && d[mime] == 0) heads[count++] = mime + 1;
  if (p + 3 <= n && std::isalnum(d[p]) && std::isalnum(d[p + 1]) && std::isalnum(d[p + 2])) heads[count++] = p + 3;
  // Without the encoding byte the description may end either way.
  const uint8_t tries[2] = {uint8_t(enc < 0 ? 0 : enc), 1};
  const int tryCount = enc < 0 ? 2 : 1;
  for (uint64_t k = 0; k < count; ++k) {
    uint64_t q = heads[k] + 1;  // behind the picture type
    for (int t = 0; t < tryCount && q < n; ++t) {
      uint64_t end, next;
      if (!terminated(tries[t], d + q, n - q, &end, &next)) continue;
      uint64_t s = q + next;
      if (uint32_t kd = signatureKind(d + s, n - s)) return *start = s, *kind = kd, true;
    }
  }
  return false;
}

bool matchAt(const uint8_t* d, uint64_t n, uint64_t i, const char* lit, uint64_t len) {
  return i <= n && startsWith(d + i, n - i, lit, len);
}

// The guesses for picture data of any other layout: a MIME type near the
// start and the description lengths common writers leave, else the first
// picture signature in the data.
bool pictureByGuess(const uint8_t* d, uint64_t n, uint64_t* start, uint32_t* kind) {
  uint64_t i = 0;
  while (i < n && d[i] < 0x30) ++i;
  if (i >= n) return false;
  uint32_t k = 0;
  bool described = false;  // a MIME type that the description rules follow
  if (matchAt(d, n, i, "image/jpg", 10)) k = audioPictureJpeg, i += 12, described = true;
  else if (matchAt(d, n, i, "image/jpeg", 11)) k = audioPictureJpeg, i += 13, described = true;
  else if (matchAt(d, n, i, "image/png", 10)) k = audioPicturePng, i += 12;
  else if (matchAt(d, n, i, "image/bmp", 10)) k = audioPictureBmp, i += 12, described = true;
  else if (matchAt(d, n, i, "JPG", 4)) k = audioPictureJpeg, i += 5, described = true;
  if (described) {
    if (matchAt(d, n, i, "ictu", 4)) i += 7;
    else if (matchAt(d, n, i, "over", 4)) i += 5;
    else if (matchAt(d, n, i, "\xFE\x00\x00\xFF", 4)) i += 3;
    else if (matchAt(d, n, i, "rtwo", 4)) i += 7;
    else if (matchAt(d, n, i, ".M.E", 4)) i += 11;
    else if (i >= 3 && i - 2 < n && d[i - 3] == 0 && d[i - 2] == 3) {
      const void* z = std::memchr(d + i - 1, 0, n - (i - 1));
      i = z ? static_cast<uint64_t>(static_cast<const uint8_t*>(z) - d) + 1 : n;
    }
    if (matchAt(d, n, i, "\x00\x00\xFF\xFE", 4)) k = audioPictureJpeg;
    else if (matchAt(d, n, i, "\x89PNG", 4)) k = audioPicturePng;
    if (i >= n) return false;
    return *start = i, *kind = k, true;
  }
  for (; i + 4 <= n; ++i) {
    const uint8_t* w = d + i;
    if (w[2] == 0xFF && (w[3] == 0xFE || w[3] == 0xD8)) return *start = i + 2, *kind = audioPictureJpeg, true;
    if (!std::memcmp(w, "JPG", 4)) return *start = i + 2, *kind = audioPictureJpeg, true;
    if (!std::memcmp(w, "JFIF", 4)) return *start = i, *kind = audioPictureJpeg, true;
    if (!std::memcmp(w, "\x89PNG", 4)) return *start = i, *kind = audioPicturePng, true;
  }
  return false;
}

// ---- the frame walk ---------------------------------------------------------------------------

enum class frameUse { skip, text, comment, track, year, bpm, picture };

struct frameRole {
  const char* id;
  frameUse use;
  strBlock audioTagHolder::*text;
};

constexpr frameRole v22Roles[] = {
    {"TT2", frameUse::text, &audioTagHolder::title},     {"TP1", frameUse::text, &audioTagHolder::artist},
    {"TAL", frameUse::text, &audioTagHolder::album},     {"TCM", frameUse::text, &audioTagHolder::composer},
    {"TCO", frameUse::text, &audioTagHolder::genre},     {"TSS", frameUse::text, &audioTagHolder::encoder},
    {"COM", frameUse::comment, &audioTagHolder::comment}, {"ULT", frameUse::comment, &audioTagHolder::lyrics},
    {"TDS", frameUse::text, &audioTagHolder::lyrics},    {"TRK", frameUse::track, nullptr},
    {"TYE", frameUse::year, nullptr},                    {"TBP", frameUse::bpm, nullptr},
    {"PIC", frameUse::picture, nullptr},
};

// TDRC, the recording time, holds the year in ID3v2.4, which has no TYER.
constexpr frameRole v23Roles[] = {
    {"TIT2", frameUse::text, &audioTagHolder::title},      {"TPE1", frameUse::text, &audioTagHolder::artist},
    {"TALB", frameUse::text, &audioTagHolder::album},      {"TCOM", frameUse::text, &audioTagHolder::composer},
    {"TCON", frameUse::text, &audioTagHolder::genre},      {"TSSE", frameUse::text, &audioTagHolder::encoder},
    {"COMM", frameUse::comment, &audioTagHolder::comment}, {"USLT", frameUse::comment, &audioTagHolder::lyrics},
    {"YTDS", frameUse::text, &audioTagHolder::lyrics},     {"TRCK", frameUse::track, nullptr},
    {"TYER", frameUse::year, nullptr},                     {"TDRC", frameUse::year, nullptr},
    {"TBPM", frameUse::bpm, nullptr},                      {"TSRC", frameUse::text, &audioTagHolder::isrc},
    {"APIC", frameUse::picture, nullptr},
};

template <size_t N>
const frameRole* roleOf(const frameRole (&roles)[N], const uint8_t* id, size_t idLen) {
  for (const frameRole& r : roles)
    if (!std::memcmp(r.id, id, idLen)) return &r;
  return nullptr;
}

// A number frame's text, read like the C library's strtoul.
uint32_t frameNumber(rbReader* r, uint64_t offset, uint32_t length, bool cleanBpm) {
  strBlock t{};
  id3ReadFrameText(r, offset, length, &t);
  if (cleanBpm) {
    strStripParens(&t);
    strTrimChar(&t, u' ', true, true);
    strUnquote(&t);
  }
  return strToUInt(t, true);
}

void readFrame(audioTagHolder* h, rbReader* r, const frameRole* role, uint64_t data, uint32_t size,
               bool v22) {
  if (!role) return;
  if (role->use != frameUse::picture && size > id3MaxTextFrame) {
    logMsg(logDetail, "mp3: ID3 text frame too large, skipped: ", size, static_cast<int64_t>(data), LOGSRC, __LINE__);
    return;
  }
  switch (role->use) {
    case frameUse::text: id3ReadFrameText(r, data, size, &(h->*role->text)); break;
    case frameUse::comment: {
      frameData d;
      if (d.read(r, data, size, id3MaxTextFrame)) keepText(&(h->*role->text), commentText(d.p, d.n));
      break;
    }
    case frameUse::track: {
      strBlock t{};
      id3ReadFrameText(r, data, size, &t);
      id3ParseTrack(t, &h->track, &h->trackCount);
      memFreeDA(&t);
      break;
    }
    case frameUse::year: h->year = clamp16(frameNumber(r, data, size, false)); break;
    case frameUse::bpm: h->bpm = clamp16(frameNumber(r, data, size, true)); break;
    case frameUse::picture:
      if (v22) {
        if (size > 1) id3ReadPicture(h, data + 1, size - 1, r);
      } else {
        id3ReadPicture(h, data, size, r);
      }
      break;
    case frameUse::skip: break;
  }
}

bool isIdChar(uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }

// Whether a frame of this size is followed by what may follow a frame: the
// next frame's id, the tag's end, or the zero bytes of its padding.
bool sizeFits(rbReader* r, uint64_t framePos, uint32_t size, uint64_t tagEnd) {
  uint64_t next = framePos + 10 + size;
  if (next == tagEnd) return true;
  uint8_t b[4];
  if (rbRead(r, next, 4, b) != stOk) return false;
  if (isIdChar(b[0]) && isIdChar(b[1]) && isIdChar(b[2]) && isIdChar(b[3])) return true;
  return next < tagEnd && !b[0] && !b[1] && !b[2] && !b[3];
}

// A genre given as "(n)", "(n)Name", or in ID3v2.4 as the bare number n,
// becomes the name of genre n. A reference to genre 0 in parentheses stays.
void mapGenre(strBlock* g, bool bareNumbers) {
  std::u16string_view v = strView(*g);
  if (bareNumbers && !v.empty() && v.size() <= 3 &&
      std::all_of(v.begin(), v.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
    uint32_t n = strToUInt(*g, false);
    memFreeDA(g);
    *g = id3GenreName(n);
    return;
  }
  if (v.size() < 3 || v[0] != u'(') return;
  size_t close = 0;
  for (size_t k : {4, 3, 2})
    if (k < v.size() && v[k] == u')') close = k;
  if (!close) return;
  uint32_t n = strToUInt(strFromView(v.substr(1, close - 1)), true);
  if (n == 0) return;
  memFreeDA(g);
  *g = id3GenreName(n);
}

// Trailing NULs and blanks off an ID3v1 field, which ends at its first NUL.
strBlock v1Field(const uint8_t* b, uint64_t n) {
  n = untilNul(b, n);
  while (n && b[n - 1] == ' ') --n;
  return n ? strFromAnsi(reinterpret_cast<const char*>(b), n) : strBlock{};
}

void setText(strBlock* target, strBlock value) {
  memFreeDA(target);
  *target = value;
}

}  // namespace

// ---- the interfaces -------------------------------------------------------------------------

void id3ReadFrameText(rbReader* r, uint64_t offset, uint32_t length, strBlock* text) {
  if (!text) return;
  frameData d;
  if (!d.read(r, offset, length, id3MaxTextFrame)) return;
  keepText(text, frameText(d.p, d.n));
}

statusCode id3ReadPicture(audioTagHolder* h, uint64_t offset, uint32_t length, rbReader* r) {
  if (!h) return stFail;
  if (h->picture) return stOk;
  if (length < 100 || length > id3MaxPictureFrame) return stFail;
  frameData d;
  if (!d.read(r, offset, length, id3MaxPictureFrame)) return -2;
  // The layout first; the guesses look at the data behind a leading zero byte.
  const uint8_t* base = d.p;
  uint64_t size = d.n, start = 0;
  uint32_t kind = 0;
  if (!pictureByLayout(base, size, &start, &kind)) {
    if (base[0] == 0) ++base, --size;
    if (!pictureByGuess(base, size, &start, &kind)) return -2;
  }
  uint64_t n = size - start;
  auto* copy = static_cast<uint8_t*>(std::malloc(n));
  if (!copy) {
    logErr(stNoBuffer, LOGSRC, __LINE__, static_cast<int64_t>(n));
    return -2;
  }
  std::memcpy(copy, base + start, n);
  h->picture = copy;
  h->pictureLength = static_cast<uint32_t>(n);
  h->pictureKind = kind;
  return stOk;
}

void id3ParseTrack(const strBlock& text, uint16_t* track, uint16_t* count) {
  uint16_t t = 0, c = 0;
  std::u16string_view v = strView(text);
  if (!v.empty()) {
    size_t slash = v.find(u'/');
    if (slash != std::u16string_view::npos) {
      t = clamp16(strToUInt(strFromView(v.substr(0, slash)), true));
      c = clamp16(strToUInt(strFromView(v.substr(slash + 1)), true));
    } else {
      t = clamp16(strToUInt(text, false));
    }
  }
  if (track) *track = t;
  if (count) *count = c;
}

strBlock id3GenreName(uint32_t n) { return n < id3GenreCount ? strFromResource(sidGenreFirst + n) : strBlock{}; }

statusCode id3ReadTag(audioTagHolder* h, uint64_t* offset, rbReader* r) {
  if (!h || !offset || !r) return stFail;
  const uint64_t tagPos = *offset;
  uint8_t head[10];
  statusCode st = rbRead(r, tagPos, sizeof head, head);
  if (st != stOk) return st;
  const uint8_t version = head[3];
  const uint64_t tagSize = uint64_t(synchsafe(head + 6, 4)) + 10;
  const uint64_t tagEnd = tagPos + tagSize;
  uint64_t pos = tagPos + 10;
  if (head[5] & 0x40) {
    // The extended header: in ID3v2.3 a plain size that leaves out its own
    // four bytes, otherwise a synchsafe size that counts them.
    uint8_t b[4];
    if (rbRead(r, pos, 4, b) == stOk) pos += version == 3 ? uint64_t(plain(b, 4)) + 4 : synchsafe(b, 4);
  }
  if (version == 2) {
    h->tagKind = audioTagId3v22;
    while (pos - tagPos < tagSize) {
      uint8_t f[6];
      if ((st = rbRead(r, pos, sizeof f, f)) != stOk) break;
      uint32_t size = plain(f + 3, 3);
      if (!f[0] || !size) break;
      if (size > r->fileSize - std::min(pos, uint64_t(r->fileSize))) size = synchsafe(f + 3, 3);
      readFrame(h, r, roleOf(v22Roles, f, 3), pos + 6, size, true);
      pos += uint64_t(size) + 6;
    }
  } else if (version > 2) {
    h->tagKind = version == 4 ? audioTagId3v24 : audioTagId3v23;
    while (pos - tagPos < tagSize) {
      uint8_t f[10];
      if ((st = rbRead(r, pos, sizeof f, f)) != stOk) break;
      if (!f[0] && (f[1] || f[2] || f[3])) {
        // A frame that starts one byte late.
        ++pos;
        if ((st = rbRead(r, pos, sizeof f, f)) != stOk) return st;
      }
      uint32_t size = version == 4 ? synchsafe(f + 4, 4) : plain(f + 4, 4);
      if (!sizeFits(r, pos, size, tagEnd)) {
        uint32_t other = version == 4 ? plain(f + 4, 4) : synchsafe(f + 4, 4);
        size = sizeFits(r, pos, other, tagEnd) ? other : plain(f + 4, 4);
      }
      if (size > r->fileSize - std::min(pos, uint64_t(r->fileSize))) size = synchsafe(f + 4, 4);
      if (!plain(f, 4) || !size) break;
      readFrame(h, r, roleOf(v23Roles, f, 4), pos + 10, size, false);
      pos += uint64_t(size) + 10;
    }
  }
  mapGenre(&h->genre, version == 4);
  *offset = tagPos + tagSize;
  return st;
}

statusCode id3ReadV1(audioTagHolder* h, rbReader* r) {
  if (!h || !r || r->fileSize < id3v1Size) return stFail;
  uint8_t t[id3v1Size];
  statusCode st = rbRead(r, r->fileSize - id3v1Size, id3v1Size, t);
  if (st != stOk) return st;
  if (std::memcmp(t, "TAG", 3)) return stNotFound;
  h->tagKind = audioTagId3v1;
  setText(&h->title, v1Field(t + 3, 30));
  if (strBlock a = v1Field(t + 33, 30); strLength(a)) setText(&h->artist, a);
  if (strBlock a = v1Field(t + 63, 30); strLength(a)) setText(&h->album, a);
  bool v11 = t[125] == 0 && t[126] != 0;
  if (v11) h->track = t[126];
  if (strBlock c = v1Field(t + 97, v11 ? 28 : 30); strLength(c)) setText(&h->comment, c);
  uint32_t year = 0;
  int i = 93;
  while (i < 97 && t[i] == ' ') ++i;
  for (; i < 97 && t[i] >= '0' && t[i] <= '9'; ++i) year = year * 10 + (t[i] - '0');
  h->year = static_cast<uint16_t>(year);
  h->genreNumber = t[127];
  setText(&h->genre, id3GenreName(t[127]));
  return stOk;
}

// Audio tag record: the holder's texts, the stored record and its reading operations.
#include "readers/media/mp3tags.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/conversion.h"
#include "core/log.h"
#include "core/stringStores.h"
#include "resources/stringTable.h"

namespace {

// The record's texts in the order of its length table.
constexpr strBlock audioTagHolder::*recordTexts[8] = {
    &audioTagHolder::title,  &audioTagHolder::artist,  &audioTagHolder::album,    &audioTagHolder::comment,
    &audioTagHolder::genre,  &audioTagHolder::encoder, &audioTagHolder::composer, &audioTagHolder::lyrics,
};
constexpr int artistSlot = 1, composerSlot = 6;

// The slot of the length table that a text code (1-8) names.
constexpr int slotOfCode[9] = {-1, artistSlot, 2, 0, 3, 4, 5, composerSlot, 7};

// A length above this is taken for one written in the other byte order.
constexpr uint16_t swappedLengthLimit = 1024;

inline uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline uint32_t be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
inline void put32(uint8_t* p, uint32_t v) {
  put16(p, v >> 16);
  put16(p + 2, v);
}
inline uint16_t swap16(uint16_t v) { return static_cast<uint16_t>(v << 8 | v >> 8); }

// A record checked for its magic, with the eight lengths as they are to be
// read: a length of the artist or composer that was written in the other
// byte order is read swapped when only the swapped value makes the lengths
// add up to the string-area field. The record itself is never changed.
struct recordView {
  const uint8_t* p = nullptr;
  uint64_t size = 0;
  uint16_t length[8] = {};
  uint32_t area = 0;  // string bytes really there: the area field, cut to the entry

  bool open(std::span<const uint8_t> record) {
    if (!record.data() || record.size() < audioTagHeaderSize || be16(record.data()) != audioTagMagic) return false;
    p = record.data();
    size = record.size();
    uint32_t total = be16(p + 2);
    area = static_cast<uint32_t>(std::min<uint64_t>(total, size - audioTagHeaderSize));
    for (int i = 0; i < 8; ++i) length[i] = be16(p + 24 + 2 * i);
    if (sum() != total) {
      bool a = length[artistSlot] > swappedLengthLimit, c = length[composerSlot] > swappedLengthLimit;
      const bool tries[3][2] = {{a, c}, {a, false}, {false, c}};
      for (const auto& t : tries) {
        if (!t[0] && !t[1]) continue;
        uint16_t was[2] = {length[artistSlot], length[composerSlot]};
        if (t[0]) length[artistSlot] = swap16(length[artistSlot]);
        if (t[1]) length[composerSlot] = swap16(length[composerSlot]);
        if (sum() == total) break;
        length[artistSlot] = was[0];
        length[composerSlot] = was[1];
      }
    }
    return true;
  }
  uint32_t sum() const {
    uint32_t s = 0;
    for (uint16_t l : length) s += l;
    return s;
  }
  bool utf8() const { return be16(p + 40) != 0; }
  // The bytes of a slot, or false when they do not lie inside the area.
  bool bytesOf(int slot, const uint8_t** bytes, uint32_t* n) const {
    uint32_t offset = 0;
    for (int i = 0; i < slot; ++i) offset += length[i];
    uint32_t len = length[slot];
    if (len == 0 || offset + len > area) return false;
    *bytes = p + audioTagHeaderSize + offset;
    *n = len;
    return true;
  }
  uint32_t bitrate() const { return be32(p + 4); }
  uint32_t sampleRate() const { return be32(p + 8); }
  uint16_t seconds() const { return be16(p + 12); }
  uint8_t channelMode() const { return p[14]; }
  uint8_t version() const { return p[15]; }
  uint8_t layer() const { return p[16]; }
  uint8_t vbr() const { return p[17]; }
  uint16_t year() const { return be16(p + 18); }
  uint16_t track() const { return be16(p + 20); }
  uint16_t trackCount() const { return be16(p + 22); }
};

// The bytes of a stored text as the reader shows them: UTF-8 without its
// trailing NULs, or the ANSI bytes up to the first NUL.
std::string_view storedText(const recordView& v, int slot) {
  const uint8_t* b;
  uint32_t n;
  if (!v.bytesOf(slot, &b, &n)) return {};
  const char* c = reinterpret_cast<const char*>(b);
  if (v.utf8()) {
    while (n && c[n - 1] == 0) --n;
  } else {
    n = static_cast<uint32_t>(strnlen(c, n));
  }
  return {c, n};
}

strBlock decodeStored(const recordView& v, std::string_view bytes) {
  if (bytes.empty()) return strBlock{};
  return v.utf8() ? strFromUtf8(bytes.data(), bytes.size()) : strFromAnsi(bytes.data(), bytes.size());
}

// An 8-bit ASCII text as UTF-16 units in a small buffer.
struct asciiUnits {
  char16_t u[cnvSizeBufferSize];
  size_t n = 0;
  explicit asciiUnits(const char* s) {
    while (s[n] && n < cnvSizeBufferSize) {
      u[n] = strAnsiToWideChar(static_cast<uint8_t>(s[n]));
      ++n;
    }
  }
  std::u16string_view view() const { return {u, n}; }
};

// One new block of the parts (the first is made with room for the usual
// suffixes, so that appending the others does not grow it).
strBlock joined(std::u16string_view a, std::u16string_view b = {}, std::u16string_view c = {}) {
  strBlock s = strFromView(a);
  if (!b.empty()) strAppendView(&s, b);
  if (!c.empty()) strAppendView(&s, c);
  return s;
}

strBlock plainNumber(uint32_t v) {
  char buf[cnvSizeBufferSize];
  std::snprintf(buf, sizeof buf, "%u", v);
  return joined(asciiUnits(buf).view());
}

// The value with the user's digit grouping and a string-table suffix.
strBlock groupedWith(uint32_t v, uint32_t suffixId) {
  char buf[cnvSizeBufferSize];
  cnvBytesToText(v, buf, 1, sizeof buf);
  return joined(asciiUnits(buf).view(), resStringText(static_cast<uint16_t>(suffixId)));
}

std::u16string_view tableText(uint32_t id) { return resStringText(static_cast<uint16_t>(id)); }

std::u16string_view versionText(uint8_t v) {
  switch (v) {
    case 3: return tableText(sidAudioMpeg1);
    case 2: return tableText(sidAudioMpeg2);
    case 0: return tableText(sidAudioMpeg3);
    default: return {};
  }
}

std::u16string_view layerText(uint8_t l) {
  switch (l) {
    case 3: return tableText(sidAudioLayer1);
    case 2: return tableText(sidAudioLayer2);
    case 1: return tableText(sidAudioLayer3);
    default: return {};
  }
}

strBlock numberText(const recordView& v, uint32_t code) {
  switch (code) {
    case atYear: return v.year() ? plainNumber(v.year()) : strBlock{};
    case atDuration: {
      char buf[64];
      cnvSecondsToText(v.seconds(), buf, false, false, false, false);
      return joined(asciiUnits(buf).view());
    }
    case atTrack:
      if (!v.track()) return strBlock{};
      if (v.trackCount()) return strFromResourceFormat(sidAudioTrackOfCount, int32_t(v.track()), int32_t(v.trackCount()));
      return plainNumber(v.track());
    case atBitrate:
      return v.bitrate() ? groupedWith(v.bitrate(), v.vbr() ? sidAudioKbpsVbr : sidAudioKbps) : strBlock{};
    case atSampleRate: return v.sampleRate() ? groupedWith(v.sampleRate(), sidAudioHz) : strBlock{};
    case atChannelMode:
      switch (v.channelMode()) {
        case 1: return joined(tableText(sidAudioJointStereo));
        case 2: return joined(tableText(sidAudioDualChannel));
        case 3: return joined(tableText(sidAudioSingleChannel));
        case 0:
          if (v.bitrate() || v.sampleRate()) return joined(tableText(sidAudioStereo));
          return strBlock{};
        default: return strBlock{};
      }
    case atMpegKind: return joined(versionText(v.version()), u" ", layerText(v.layer()));
    default: return strBlock{};
  }
}

// The last whole character of UTF-8 bytes cut at n: n, or less when the cut
// fell inside a character.
uint64_t wholeCharacters(const uint8_t* b, uint64_t n) {
  uint64_t k = n;  // k - 1: the last byte that is not a continuation byte
  while (k > 0 && n - k < 3 && (b[k - 1] & 0xC0) == 0x80) --k;
  if (k == 0) return n;
  uint8_t lead = b[k - 1];
  uint64_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return k - 1 + need > n ? k - 1 : n;
}

}  // namespace

// ---- the holder --------------------------------------------------------------------------

void audioTagHolderFree(audioTagHolder* h) {
  if (!h) return;
  for (strBlock audioTagHolder::*t : recordTexts) {
    memFreeDA(&(h->*t));
    h->*t = strBlock{};
  }
  memFreeDA(&h->isrc);
  h->isrc = strBlock{};
  std::free(h->picture);
  h->picture = nullptr;
  h->pictureLength = 0;
}

uint64_t audioTagHolderTextBytes(const audioTagHolder* h, bool withIsrc) {
  if (!h) return 0;
  uint64_t n = 0;
  for (strBlock audioTagHolder::*t : recordTexts) n += strUtf8Size(strView(h->*t));
  if (withIsrc) n += strUtf8Size(strView(h->isrc));
  return n;
}

// ---- the stored record ---------------------------------------------------------------------

statusCode audioTagRecordWrite(audioTagHolder* h, uint32_t itemId, FDA* store, uint32_t* totalBytes,
                               bool replace) {
  if (totalBytes) *totalBytes = 0;
  if (!h) return stFail;
  statusCode st = stOk;
  uint64_t textBytes = audioTagHolderTextBytes(h, false);
  if (textBytes || h->duration || h->bitrate) {
    uint32_t room = static_cast<uint32_t>(std::min<uint64_t>(textBytes, audioTagMaxStrings));
    auto* rec = static_cast<uint8_t*>(std::calloc(1, audioTagHeaderSize + room));
    if (!rec) {
      logErr(stNoBuffer, LOGSRC, __LINE__, audioTagHeaderSize + room);
      audioTagHolderFree(h);
      return stNoBuffer;
    }
    put16(rec, audioTagMagic);
    put32(rec + 4, h->bitrate);
    put32(rec + 8, h->sampleRate);
    put16(rec + 12, std::min<uint32_t>(h->duration, 0xFFFF));
    rec[14] = h->channelMode;
    rec[15] = h->mpegVersion;
    rec[16] = h->mpegLayer;
    rec[17] = h->vbr;
    put16(rec + 18, h->year);
    put16(rec + 20, h->track);
    put16(rec + 22, h->trackCount);
    put16(rec + 40, 1);
    uint32_t at = 0;
    for (int i = 0; i < 8; ++i) {
      uint8_t* dest = rec + audioTagHeaderSize + at;
      uint64_t n = room - at;
      if (n) {
        strToUtf8Bytes(h->*recordTexts[i], dest, &n, false);
        n = wholeCharacters(dest, n);
      }
      put16(rec + 24 + 2 * i, static_cast<uint32_t>(n));
      at += static_cast<uint32_t>(n);
    }
    put16(rec + 2, at);
    st = replace ? memChFDA(store, itemId, fdaAudioTagRecord, audioTagHeaderSize + at, rec)
                 : memAFDae(store, itemId, fdaAudioTagRecord, audioTagHeaderSize + at, rec);
    std::free(rec);
    if (st == stOk && totalBytes) *totalBytes = at;
  }
  // A replacing write sets the ISRC in its place, so that writing a file's
  // tags again leaves one ISRC entry, not two of the same id and type.
  if (strLength(h->isrc)) {
    if (replace) fdaSetString(h->isrc, store, itemId, fdaIsrcText);
    else fdaAppendString(h->isrc, store, itemId, fdaIsrcText);
  }
  if (h->bpm) {
    uint16_t bpm = h->bpm;
    memSetFDATLV(store, itemId, fdaTaggedValues, tlvBeatsPerMinute, sizeof bpm, &bpm);
  }
  audioTagHolderFree(h);
  return st;
}

strBlock audioTagText(std::span<const uint8_t> record, uint32_t code) {
  recordView v;
  if (!v.open(record)) return strBlock{};
  if (code >= atArtist && code <= atLyrics) return decodeStored(v, storedText(v, slotOfCode[code]));
  return numberText(v, code);
}

uint32_t audioTagNumber(std::span<const uint8_t> record, uint32_t code) {
  if (!record.data()) return 0xFFFFFFFFu;
  recordView v;
  if (!v.open(record)) return 0;
  switch (code) {
    case atYear: return v.year();
    case atDuration: return v.seconds();
    case atTrack: return v.track();
    case atBitrate: return v.bitrate();
    case atSampleRate: return v.sampleRate();
    case atChannelMode: return v.channelMode();
    case atTextBytes: return v.sum();
    default: return 0;
  }
}

statusCode audioTagHeader(std::span<const uint8_t> record, audioTagInfo* out) {
  recordView v;
  if (!v.open(record)) return stFail;
  if (out) {
    *out = {v.bitrate(), v.sampleRate(), v.seconds(), v.year(), v.track(), v.trackCount(),
            v.channelMode(), v.version(), v.layer(), v.vbr()};
  }
  return stOk;
}

strBlock audioTagSummary(std::span<const uint8_t> record) {
  recordView v;
  if (!v.open(record)) return strBlock{};
  // The stored bytes joined first, so that only the result is allocated (the
  // scratch buffer keeps its room from row to row). The separator is ASCII,
  // so decoding the joined bytes equals joining the decoded texts.
  thread_local std::string scratch;
  scratch.clear();
  for (uint32_t code : {atTitle, atArtist, atAlbum, atGenre, atEncoder}) {
    std::string_view t = storedText(v, slotOfCode[code]);
    if (t.empty()) continue;
    if (!scratch.empty()) scratch += ", ";
    scratch += t;
  }
  return decodeStored(v, scratch);
}

bool audioTagIsUtf8(std::span<const uint8_t> record) {
  return record.data() && record.size() >= audioTagHeaderSize && be16(record.data() + 40) >= 1;
}

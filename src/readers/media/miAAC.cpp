// miAAC: the MP4 audio reader and the ADTS walk.
#include "readers/media/miAAC.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/byteOrder.h"
#include "core/conversion.h"
#include "core/log.h"
#include "core/stringSearch.h"
#include "platform/files.h"
#include "readers/media/miConventions.h"
#include "system/debug.h"
#include "system/fileEngine.h"

namespace {

// Reads the tags, running time, channels and rates of MP4 and ADTS audio files. miAacReadFile
// passes parseAac to miReadAudioFile; parseAac checks size and name, opens the file and picks
// aacWalkAtoms or aacWalkAdts by the first bytes. Both walks fill the same audioTagHolder and
// aacFacts. The atom walk must have summed the "mdat" bytes before it works out the bit rate; the
// sample entry and the tags follow. A lossless finding travels back through the context pointer
// and changes the media type.
constexpr uint32_t fourCC(const char* s) {
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 | uint8_t(s[3]);
}
constexpr uint32_t kCopyright = 0xA9;  // the "©" of the item types

// Offsets count from the start of the file, and size includes the header. After a successful
// readAtom, header <= size and end() lies within the given range, so size - header cannot wrap.
struct atom {
  uint64_t at, size, header;
  uint32_t type;
  uint64_t body() const { return at + header; }
  uint64_t end() const { return at + size; }
};

// The atom header at the offset within [.., end): false for a header that
// does not fit, a size of 0 or one below its header, or an atom that runs
// past the end (unless cut is set, which lets it end at the end).
bool readAtom(rbReader* r, uint64_t at, uint64_t end, atom* a, bool cut = false) {
  uint8_t h[16];
  // Besides the read, this ensures that end - at below cannot wrap.
  if (at + 8 > end || rbRead(r, at, 8, h) != stOk) return false;
  a->at = at;
  a->type = getBE32(h + 4);
  a->size = getBE32(h);
  a->header = 8;
  // A 32-bit size of 1 means that the real size follows the type as 64 bits, which makes the
  // header 16 bytes long.
  if (a->size == 1) {
    if (at + 16 > end || rbRead(r, at + 8, 8, h + 8) != stOk) return false;
    a->size = getBE64(h + 8);
    a->header = 16;
  }
  // This also refuses size 0, so each accepted atom moves a walk on by at least 8 bytes and the
  // loops over end() finish.
  if (a->size < a->header) return false;
  // Compared with the room left rather than as at + size, which a huge 64-bit size could make
  // wrap.
  if (a->size > end - at) {
    if (!cut) return false;
    a->size = end - at;
  }
  return true;
}

// The first child of the type among the atoms from..end.
bool findAtom(rbReader* r, uint64_t from, uint64_t end, uint32_t type, atom* out) {
  // Looks at siblings only, never inside them, and stops at the first bad header. out doubles as
  // the cursor, so after false it holds no usable result.
  for (uint64_t at = from; readAtom(r, at, end, out); at = out->end())
    if (out->type == type) return true;
  return false;
}

// Compares only the beginning, in any letter case, so a value such as "itunnorm 0000" matches and
// appendText drops it.
bool isHousekeeping(const std::string& t) {
  for (const char* p : {"iTunNORM", "iTunes_CDDB", "iTunSMPB", "iTunPGAP"})
    if (t.size() >= std::strlen(p) && strncasecmp(t.data(), p, std::strlen(p)) == 0) return true;
  return false;
}

// A text item's value appended to the field, behind a blank when it holds text.
void appendText(strBlock* field, const std::string& value) {
  if (value.empty() || isHousekeeping(value)) return;
  strBlock v = strFromUtf8(value);
  // Several item types share a field: "Song" from one title item and "Song A" from the other give
  // "Song Song A".
  if (strLength(*field)) {
    strAppendView(field, u" ");
    strAppend(field, v, true);
  } else {
    memFreeDA(field);
    *field = v;
  }
}

// Returns a pointer to member so that readItem can treat all text fields alike; null means that
// the type is no text item. The types starting with byte 0xA9 are put together from hex, the
// title's being 0xA96E616D.
strBlock audioTagHolder::*textField(uint32_t type) {
  switch (type) {
    case kCopyright << 24 | 0x6E616D: case fourCC("sonm"): return &audioTagHolder::title;    // ©nam
    case kCopyright << 24 | 0x415254: case fourCC("soar"): return &audioTagHolder::artist;   // ©ART
    case kCopyright << 24 | 0x616C62: case fourCC("soal"): return &audioTagHolder::album;    // ©alb
    case kCopyright << 24 | 0x777274: return &audioTagHolder::composer;                      // ©wrt
    case kCopyright << 24 | 0x636D74: case fourCC("cprt"): return &audioTagHolder::comment;  // ©cmt
    case kCopyright << 24 | 0x6C7972: case fourCC("desc"): return &audioTagHolder::lyrics;   // ©lyr
    case kCopyright << 24 | 0x746F6F: return &audioTagHolder::encoder;                       // ©too
    case kCopyright << 24 | 0x67656E: return &audioTagHolder::genre;                         // ©gen
    case fourCC("ISRC"): return &audioTagHolder::isrc;
    default: return nullptr;
  }
}

// One item of "ilst"; false when a numeric item could not be read (the list ends).
bool readItem(rbReader* r, const atom& item, audioTagHolder* h) {
  const uint32_t type = item.type;
  // The value lies behind the item's 8-byte header, the 8-byte header of the inner "data" atom and
  // its 8 bytes of type and locale.
  const uint64_t value = item.at + 24;
  if (type == fourCC("covr")) {
    // A cover above the cap is passed over, and the list goes on.
    if (item.size <= id3MaxPictureFrame) id3ReadPicture(h, item.at, uint32_t(item.size), r);
    return true;
  }
  strBlock audioTagHolder::*field = textField(type);
  const bool year = type == (kCopyright << 24 | 0x646179);  // ©day
  if (field || year) {
    uint8_t d[16];
    // A malformed text item returns true: its own size is still good, so the walk can step over it
    // to the next item.
    if (item.size < 24 || rbRead(r, item.at + 8, sizeof d, d) != stOk || getBE32(d + 4) != fourCC("data"))
      return true;
    const uint64_t dataSize = getBE32(d);
    // The lower bound comes first so that dataSize - 16 cannot wrap. An item of 34 bytes may hold
    // a "data" atom of up to 26, which leaves 10 bytes of text.
    if (dataSize < 16 || dataSize > item.size - 8 || dataSize - 16 > id3MaxTextFrame) return true;
    std::string text(dataSize - 16, '\0');
    if (!text.empty() && rbRead(r, value, uint32_t(text.size()), text.data()) != stOk) return true;
    if (field) {
      appendText(&(h->*field), text);
    } else if (text.size() >= 4 && std::all_of(text.begin(), text.begin() + 4, [](char c) { return c >= '0' && c <= '9'; })) {
      // Only the first four digits count, so "2004-05-01" gives 2004; a value that doesn't start
      // with four digits leaves the year alone.
      h->year = uint16_t((text[0] - '0') * 1000 + (text[1] - '0') * 100 + (text[2] - '0') * 10 + (text[3] - '0'));
    }
    return true;
  }
  // Offsets count from the start of the item, and a field that would reach past the item's end is
  // refused.
  auto u16at = [&](uint64_t offset, uint16_t* v) {
    return offset + 2 <= item.size && rbReadU16BE(r, item.at + offset, v) == stOk;
  };
  // The value begins with two bytes that are skipped: 00 00 00 03 00 0C is track 3 of 12.
  if (type == fourCC("trkn")) return u16at(26, &h->track) && u16at(28, &h->trackCount);
  if (type == fourCC("tmpo")) {
    uint16_t v = 0;
    if (!u16at(24, &v)) return false;
    if (v) h->bpm = v;
    return true;
  }
  if (type == fourCC("gnre")) {
    uint16_t v = 0;
    if (!u16at(24, &v)) return false;
    h->genreNumber = v;
    // A numeric genre replaces text gathered so far, whereas a text genre that comes later is
    // appended to it.
    memFreeDA(&h->genre);
    h->genre = id3GenreName(uint32_t(v) - 1);  // 1 is the first genre; 0 names none
    return true;
  }
  return true;
}

void readItems(rbReader* r, const atom& ilst, audioTagHolder* h) {
  atom item{};
  for (uint64_t at = ilst.body(); readAtom(r, at, ilst.end(), &item); at = item.end())
    if (!readItem(r, item, h)) return;
}

// The channels of an "esds" body (from its version): the channel
// configuration of the AudioSpecificConfig in its decoder descriptor, or 0
// when it names none (configuration 0) or cannot be read.
uint32_t esdsChannels(const uint8_t* b, uint32_t n) {
  // Skips the version and flags. The descriptor helper then checks a tag and steps over its
  // length, up to four bytes that continue while the top bit is set (80 80 80 22); the length
  // itself is not used.
  uint32_t pos = 4;
  auto descriptor = [&](uint8_t tag) {
    if (pos >= n || b[pos++] != tag) return false;
    for (int i = 0; i < 4 && pos < n; ++i)
      if (!(b[pos++] & 0x80)) return true;
    return false;
  };
  if (!descriptor(3) || pos + 3 > n) return 0;
  // The flags follow the 2-byte stream id and announce optional fields: a 2-byte dependency, a URL
  // with a length byte in front, and a 2-byte clock reference.
  const uint8_t flags = b[pos + 2];
  pos += 3;
  if (flags & 0x80) pos += 2;
  if ((flags & 0x40) && pos < n) pos += 1u + b[pos];
  if (flags & 0x20) pos += 2;
  // The decoder descriptor has 13 fixed bytes before the nested descriptor 5, which holds the
  // AudioSpecificConfig.
  if (!descriptor(4) || (pos += 13) > n || !descriptor(5)) return 0;
  uint64_t bitPos = uint64_t(pos) * 8;
  auto bits = [&](uint32_t count) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < count; ++i, ++bitPos)
      v = v << 1 | (bitPos / 8 < n ? (b[bitPos / 8] >> (7 - bitPos % 8)) & 1 : 0);
    return v;
  };
  // Object type 31 is an escape followed by 6 more bits, and rate index 15 is followed by a 24-bit
  // rate. The bytes 12 10 read as type 2, rate index 4 and configuration 2, thus stereo.
  if (bits(5) == 31) bits(6);
  if (bits(4) == 15) bits(24);
  if (bitPos / 8 >= n) return 0;
  const uint32_t configuration = bits(4);
  return configuration == 7 ? 8 : configuration <= 6 ? configuration : 0;
}

// The format of the first track's first sample entry, with its channels and
// rate: the entry's channel field, which ISO files keep at 2, gives way to
// the count of an "esds" decoder configuration or an "alac" cookie.
void readSampleEntry(rbReader* r, const atom& moov, audioTagHolder* h, aacFacts* f) {
  // Each search is bounded by the parent found before it. The first entry of "stsd" lies behind 8
  // bytes of version, flags and entry count. A missing link just returns, and the file still
  // counts as read.
  atom trak{}, mdia{}, minf{}, stbl{}, stsd{}, entry{};
  if (!findAtom(r, moov.body(), moov.end(), fourCC("trak"), &trak) ||
      !findAtom(r, trak.body(), trak.end(), fourCC("mdia"), &mdia) ||
      !findAtom(r, mdia.body(), mdia.end(), fourCC("minf"), &minf) ||
      !findAtom(r, minf.body(), minf.end(), fourCC("stbl"), &stbl) ||
      !findAtom(r, stbl.body(), stbl.end(), fourCC("stsd"), &stsd) ||
      !readAtom(r, stsd.body() + 8, stsd.end(), &entry))
    return;
  const uint32_t format = entry.type;
  // Set before the entry's fields are read, so a short "alac" entry is still known as lossless.
  if (format == fourCC("alac")) f->lossless = true;
  uint8_t e[28];
  if (entry.size < entry.header + sizeof e || rbRead(r, entry.body(), sizeof e, e) != stOk) return;
  h->channels = getBE16(e + 16);
  // The rate is 16.16 fixed point: 0xAC440000 gives 44100.
  h->sampleRate = getBE32(e + 24) >> 16;
  const uint16_t version = getBE16(e + 8);
  // QuickTime's version 1 and 2 entries carry 16 or 36 more bytes before their child atoms.
  const uint64_t children = entry.body() + sizeof e + (version == 1 ? 16 : version == 2 ? 36 : 0);
  atom config{};
  if (format == fourCC("mp4a") && findAtom(r, children, entry.end(), fourCC("esds"), &config)) {
    uint8_t b[256];
    const uint32_t n = uint32_t(std::min<uint64_t>(config.size - config.header, sizeof b));
    // A result of 0 keeps the channel count taken from the entry.
    if (rbRead(r, config.body(), n, b) == stOk)
      if (const uint32_t c = esdsChannels(b, n)) h->channels = uint16_t(c);
  } else if (format == fourCC("alac") && findAtom(r, children, entry.end(), fourCC("alac"), &config)) {
    uint8_t b[24];
    if (config.size - config.header >= sizeof b && rbRead(r, config.body(), sizeof b, b) == stOk && b[13]) {
      h->channels = b[13];
      if (getBE32(b + 20)) h->sampleRate = getBE32(b + 20);
    }
  }
  // Uses the mode codes of MPEG audio headers, where 3 is mono and 0 is stereo.
  h->channelMode = h->channels == 1 ? 3 : 0;
}

constexpr uint32_t kAdtsRates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                     22050, 16000, 12000, 11025, 8000,  7350};

// The caller must supply at least 6 bytes. The mask wants the 12 sync bits set and the two layer
// bits clear, and ignores the version and checksum bits: FF F1 and FF F9 pass, while FF FB of an
// MP3 frame does not. The 13-bit length spans three bytes: 80 2E 7F gives 46 * 8 + 3 = 371, header
// included.
bool adtsHeader(const uint8_t* b, uint32_t* length) {
  if (b[0] != 0xFF || (b[1] & 0xF6) != 0xF0) return false;
  *length = uint32_t(b[3] & 3) << 11 | uint32_t(b[4]) << 3 | b[5] >> 5;
  return true;
}

bool hasExtension(const strBlock& path, const char* ext) { return strEndsWithAnsi(path, ext, 0); }

bool parseAac(const strBlock& path, audioTagHolder* h, mediaInfoRecord* record, void* context) {
  if (miFileBelow(path, aacMinFileSize)) return false;
  const bool aacName = hasExtension(path, ".aac");
  if (!aacName && !hasExtension(path, ".m4a") && !hasExtension(path, ".m4b") && !hasExtension(path, ".m4p") &&
      !hasExtension(path, ".m4r"))
    return false;
  rbReader r{};
  if (miOpenReader(path, &r) != stOk) return false;
  aacFacts f{};
  uint8_t head[8];
  bool ok = false;
  // The content goes before the name: an ".aac" file with "ftyp" is walked as MP4, while the other
  // extensions are refused without it.
  if (rbRead(&r, 0, sizeof head, head) == stOk && std::memcmp(head + 4, "ftyp", 4) == 0) ok = aacWalkAtoms(&r, h, &f);
  else if (aacName) ok = aacWalkAdts(&r, h, &f);
  rbClose(&r);
  if (!ok) return false;
  if (f.lossless) {
    *static_cast<bool*>(context) = true;
    h->lossless = 1;
    // Must come before setWord4 below, which copies the bit rate into the record.
    h->bitrate = 0;
    record->setType(mtALAC);
  }
  record->setWord4(h->bitrate);
  return true;
}

}  // namespace

bool aacWalkAtoms(rbReader* r, audioTagHolder* h, aacFacts* f) {
  const uint64_t size = r->fileSize;
  atom a{}, moov{};
  if (!readAtom(r, 0, size, &a, true) || a.type != fourCC("ftyp")) return false;
  bool haveMoov = false;
  // Every top-level atom: the "mdat" bytes give the bit rate wherever
  // "moov" is.
  for (uint64_t at = a.end(); at < size;) {
    // Size 0 has to be handled here because readAtom refuses it.
    uint8_t z[4];
    if (rbRead(r, at, 4, z) == stOk && getBE32(z) == 0) {
      // Size 0: the atom runs to the end of the file.
      uint8_t t[4];
      if (rbRead(r, at + 4, 4, t) == stOk && getBE32(t) == fourCC("mdat") && size - at >= 8)
        f->mdatBytes += size - at - 8;
      break;
    }
    // With cut set, a truncated last "mdat" counts with the bytes that are present.
    if (!readAtom(r, at, size, &a, true)) break;
    if (a.type == fourCC("mdat")) f->mdatBytes += a.size - a.header;
    // The first "moov" wins, and the walk goes on because "mdat" may follow it.
    if (a.type == fourCC("moov") && !haveMoov) moov = a, haveMoov = true;
    at = a.end();
  }
  atom mvhd{};
  if (!haveMoov || !findAtom(r, moov.body(), moov.end(), fourCC("mvhd"), &mvhd)) return false;
  uint8_t m[32];
  uint8_t version = 0;
  if (rbRead(r, mvhd.body(), 1, &version) != stOk) return false;
  uint32_t scale = 0;
  uint64_t duration = 0;
  if (version == 1) {
    if (mvhd.size - mvhd.header < 32 || rbRead(r, mvhd.body(), 32, m) != stOk) return false;
    // Version 1 has 64-bit creation and modification times, which put the scale at 20 and a 64-bit
    // duration at 24; version 0 has them at 12 and 16.
    scale = getBE32(m + 20);
    duration = getBE64(m + 24);
  } else {
    if (mvhd.size - mvhd.header < 20 || rbRead(r, mvhd.body(), 20, m) != stOk) return false;
    scale = getBE32(m + 12);
    duration = getBE32(m + 16);
  }
  if (scale) {
    // A duration of 10,804,500 at scale 44,100 gives 245 seconds; 3,920,000 "mdat" bytes then give
    // 128 kbit/s. Both results are capped to fit 32 bits, and scale 0 leaves them untouched.
    h->duration = uint32_t(std::min<uint64_t>(duration / scale, 0xFFFFFFFFu));
    const double seconds = double(duration) / scale;
    if (seconds > 0) h->bitrate = uint32_t(std::min(double(f->mdatBytes) * 8 / seconds / 1000, 4294967295.0));
  }
  readSampleEntry(r, moov, h, f);
  atom udta{}, meta{}, ilst{};
  // "meta" has 4 bytes of version and flags before its children. Tags are optional, so a missing
  // atom here does not fail the walk.
  if (findAtom(r, moov.body(), moov.end(), fourCC("udta"), &udta) &&
      findAtom(r, udta.body(), udta.end(), fourCC("meta"), &meta) && meta.size >= meta.header + 4 &&
      findAtom(r, meta.body() + 4, meta.end(), fourCC("ilst"), &ilst))
    readItems(r, ilst, h);
  return true;
}

bool aacWalkAdts(rbReader* r, audioTagHolder* h, aacFacts* f) {
  uint64_t at = 0;
  uint8_t b[7];
  if (rbRead(r, 0, 3, b) == stOk && std::memcmp(b, "ID3", 3) == 0) id3ReadTag(h, &at, r);
  uint32_t length = 0;
  if (rbRead(r, at, sizeof b, b) != stOk || !adtsHeader(b, &length)) return false;
  const uint32_t rateIndex = (b[2] >> 2) & 15;
  // Also keeps the index inside the table of 13 rates.
  if (rateIndex >= 13) return false;
  const uint32_t rate = kAdtsRates[rateIndex];
  h->sampleRate = rate;
  // The three channel bits straddle two bytes: the low bit of byte 2 is the highest, and the top
  // two bits of byte 3 follow.
  h->channels = uint16_t((b[2] & 1) << 2 | b[3] >> 6);
  h->channelMode = h->channels == 1 ? 3 : 0;
  f->adts = true;
  // A length of at least 7 keeps the walk moving, and a last frame that is cut off is not counted.
  while (at + 7 <= r->fileSize && rbRead(r, at, 6, b) == stOk && adtsHeader(b, &length) && length >= 7 &&
         length <= r->fileSize - at) {
    ++f->frames;
    f->mdatBytes += length;
    at += length;
  }
  // 11,250 frames at 48,000 Hz last 240 seconds; with 3,840,000 bytes that is 128 kbit/s. Without
  // a complete frame the duration is 0 and the bit rate is not computed, which avoids a division
  // by zero.
  h->duration = uint32_t(std::min<uint64_t>(f->frames * 1024 / rate, 0xFFFFFFFFu));
  if (f->frames)
    h->bitrate = uint32_t(double(f->mdatBytes) * 8 / (double(f->frames) * 1024 / rate) / 1000);
  return true;
}

uint8_t miAacReadFile(const strBlock& path, FDA* itemData, DA* preview, miReadOptions* request) {
  miAudioFormat format{};
  format.parse = parseAac;
  format.mediaType = mtAAC;
  format.durationAfterRecord = true;
  format.reportValues = true;
  // parseAac receives this flag as its context and sets it for Apple Lossless; the request's type
  // is then corrected after the read.
  bool lossless = false;
  if (!miReadAudioFile(path, itemData, preview, request, format, &lossless)) return 0;
  if (lossless) request->mediaType = mtALAC;
  return 1;
}

strBlock miAACDescription(const mediaInfoRecord& r, bool) {
  strBlock s = strFromDuration(r.word2(), false, false, false, false);
  strAppendView(&s, u"  AAC");
  if (r.word4()) {
    strAppendView(&s, u"  ");
    strAppendSize(&s, r.word4(), 0);
    strAppend(&s, strFromResource(strIdKbps), true);
  }
  return s;
}

// Shows no bit rate, since parseAac stores 0 for lossless files.
strBlock miALACDescription(const mediaInfoRecord& r, bool) {
  strBlock s = strFromDuration(r.word2(), false, false, false, false);
  strAppendView(&s, u"  Apple Lossless");
  return s;
}

// Module audioCd: what the disc says beyond its table of contents: the
// catalog number, the tracks' ISRCs and the CD-TEXT.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/stringStores.h"
#include "platform/unicode.h"
#include "readers/media/audioCd.h"
#include "system/debug.h"

namespace {

constexpr size_t kPackSize = 18;
constexpr size_t kHeaderSize = 4;
constexpr size_t kTextBytes = 12;
constexpr uint8_t kSizeInfoPack = 0x8F;
constexpr uint8_t kGenrePack = 0x87;
constexpr uint8_t kMsJis = 0x80;

// The discInfo type of a pack type the walk reads; 0 for the others.
uint32_t infoType(uint8_t packType, uint8_t track) {
  switch (packType) {
    case 0x80: return track ? diTrackTitle : diTitle;
    case 0x81: return diPerformer;
    case 0x82: case 0x83: case 0x84: return diWriter;
    case kGenrePack: return diGenre;
    default: return 0;
  }
}

enum class coding : uint8_t { ansi, shiftJis, utf16 };

struct pack {
  uint8_t type, track, position, block;
  bool doubleByte;
  const uint8_t* text;  // 12 bytes
};

pack packAt(const uint8_t* p) {
  return {p[0], uint8_t(p[1] & 0x7F), uint8_t(p[3] & 0x0F), uint8_t(p[3] >> 4 & 7), (p[3] & 0x80) != 0, p + 4};
}

// The texts of one walk: the current run, its bytes still in the coding of
// the packs they came from, and the entries made so far.
class textWalk {
 public:
  explicit textWalk(const uint8_t codes[8]) { std::memcpy(codes_, codes, 8); }

  coding codingOf(const pack& p) const {
    if (!p.doubleByte) return coding::ansi;
    return codes_[p.block] == kMsJis ? coding::shiftJis : coding::utf16;
  }
  // A character's width in bytes for the end and the carried tail.
  static size_t unit(coding c) { return c == coding::ansi ? 1 : 2; }

  // The pack's text bytes from `from` up to its next zero character (or
  // the end of the 12 bytes); *end gets where that stopped.
  static std::string_view piece(const pack& p, coding c, size_t from, size_t* end) {
    const size_t u = unit(c);
    size_t i = from;
    while (i + u <= kTextBytes) {
      const bool zero = c == coding::utf16 ? (p.text[i] == 0 && p.text[i + 1] == 0) : p.text[i] == 0;
      if (zero) break;
      i += u;
    }
    if (end) *end = i;
    return {reinterpret_cast<const char*>(p.text) + from, i - from};
  }

  void add(std::string_view bytes, coding c) {
    if (bytes.empty()) return;
    if (!raw_.empty() && c != rawCoding_) flush();
    rawCoding_ = c;
    raw_.append(bytes);
  }

  // Ends the run: an entry unless its text is empty.
  void emit(uint32_t track, uint8_t packType) {
    flush();
    const uint32_t type = infoType(packType, uint8_t(track));
    if (!text_.empty()) {
      strBlock s = strFromView(text_);
      logStr(logDetail, s, packType, track, LOGSRC, __LINE__);
      memFreeDA(&s);
      entries_.push_back({track, type, std::move(text_)});
    }
    text_.clear();
  }

  // The entries in track order, those of one track in pack order.
  void storeInto(FDA* store) {
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const entry& a, const entry& b) { return a.track < b.track; });
    for (entry& e : entries_) fdaAppendString(strFromView(e.text), store, e.track, e.type, true);
  }

 private:
  void flush() {
    if (raw_.empty()) return;
    switch (rawCoding_) {
      case coding::ansi: {
        const size_t at = text_.size();
        text_.resize(at + raw_.size());
        strWidenAnsi(raw_.data(), raw_.size(), text_.data() + at);
        break;
      }
      case coding::shiftJis:
        text_ += pf::decodeCharset("Shift_JIS", raw_);
        break;
      case coding::utf16:
        for (size_t i = 0; i + 1 < raw_.size(); i += 2)
          text_.push_back(char16_t(uint8_t(raw_[i]) | uint8_t(raw_[i + 1]) << 8));
        break;
    }
    raw_.clear();
  }

  struct entry {
    uint32_t track, type;
    std::u16string text;
  };
  uint8_t codes_[8];
  std::u16string text_;
  std::string raw_;
  coding rawCoding_ = coding::ansi;
  std::vector<entry> entries_;
};

}  // namespace

void cdTextWalk(const uint8_t* answer, size_t size, FDA* store) {
  if (!answer || !store) return;
  size = std::min(size, cdTextBufferSize);
  const size_t count = size >= kHeaderSize ? (size - kHeaderSize) / kPackSize : 0;
  const uint8_t* packs = answer + kHeaderSize;

  // The character code of each block, from the first pack of its size
  // information.
  uint8_t codes[8] = {};
  for (size_t i = 0; i < count; ++i) {
    const pack p = packAt(packs + i * kPackSize);
    if (p.type == kSizeInfoPack && p.track == 0) codes[p.block] = p.text[0];
  }

  textWalk w(codes);
  for (size_t i = 0; i < count; ++i) {
    const pack p = packAt(packs + i * kPackSize);
    if (!infoType(p.type, p.track)) continue;
    const coding c = w.codingOf(p);
    size_t end = 0;
    w.add(textWalk::piece(p, c, 0, &end), c);
    const bool more = i + 1 < count;
    const pack next = more ? packAt(packs + (i + 1) * kPackSize) : pack{};
    if (more && next.type == p.type && next.track == p.track) continue;

    w.emit(p.track, p.type);
    // Strings that begin and end inside this pack belong to the following
    // tracks (short titles share a pack). The genre's text behind its code
    // bytes is not such a string.
    const size_t u = textWalk::unit(c);
    uint32_t track = p.track;
    while (p.type != kGenrePack && end + u < kTextBytes) {
      size_t stop = 0;
      const std::string_view s = textWalk::piece(p, c, end + u, &stop);
      if (stop + u > kTextBytes) break;  // no zero behind it: the tail, carried below
      ++track;
      w.add(s, c);
      w.emit(track, p.type);
      end = stop;
    }
    // The beginning of the next pack's string at the end of this one.
    const size_t carried = more ? next.position % (kTextBytes / u) * u : 0;
    if (carried) w.add(textWalk::piece(p, c, kTextBytes - carried, nullptr), c);
  }
  w.storeInto(store);
}

// ---- the drive's answers ------------------------------------------------------------------

strBlock drveReadMcn(strBlock drivePath) {
  pf::cdDevice* d = openDevice(drivePath);
  if (!d) return strFromView(std::u16string_view());
  uint8_t answer[14] = {};
  const bool ok = pf::cdDrive().catalogNumber(d, answer);
  pf::cdDrive().close(d);
  if (!ok) {
    logMsg(logDetail, "IOCTL_CDROM_MEDIA_CATALOG failed", 0, 0, LOGSRC, __LINE__);
    return strFromView(std::u16string_view());
  }
  strBlock s = strFromAnsi(reinterpret_cast<const char*>(answer), 13);
  if (!strLength(s)) {
    memFreeDA(&s);
    return strFromView(std::u16string_view());
  }
  return s;
}

FDA drveReadIsrc(strBlock drivePath) {
  FDA store{};
  strBlock drive = strDuplicate(drivePath);
  strFreeIfTemp(&drivePath);
  pf::cdDevice* d = openDevice(strDuplicateTemp(drive));
  if (!d) logMsgStr(logDetail, drive, "openDevice failed: ", 0, 0, -1, LOGSRC, __LINE__);
  memFreeDA(&drive);
  if (!d) return store;
  if (memInitFDA(&store, 100, true) != stOk) {
    pf::cdDrive().close(d);
    return FDA{};
  }
  // The tracks by the numbers the drive reports.
  pf::cdTocHeader h{};
  const uint32_t count = drveTrackCount(strBlock{}, d);
  if (count && pf::cdDrive().tocHeader(d, &h)) {
    for (uint32_t t = h.firstTrack; t < h.firstTrack + count; ++t) {
      uint8_t answer[13] = {};
      if (!pf::cdDrive().isrc(d, uint8_t(t), answer)) {
        logMsg(logDetail, "IOCTL_CDROM_TRACK_ISRC failed", t, count, LOGSRC, __LINE__);
        break;
      }
      strBlock text = strFromAnsi(reinterpret_cast<const char*>(answer), 12);
      logMsgStr(logDetail, text, "ISRC: ", 0, t, count, LOGSRC, __LINE__);
      if (strLength(text)) fdaAppendString(text, &store, t, diIsrc);
      memFreeDA(&text);
    }
  }
  pf::cdDrive().close(d);
  return store;
}

FDA drveReadCdText(strBlock drivePath) {
  FDA store{};
  strBlock drive = strDuplicate(drivePath);
  strFreeIfTemp(&drivePath);
  logMsgStr(logDetail, drive, "seeking CD-TEXT information ", 0, 0, 0, LOGSRC, __LINE__);
  pf::cdDevice* d = openDevice(strDuplicateTemp(drive));
  if (!d) logMsgStr(logDetail, drive, "openDevice failed: ", 0, 0, -1, LOGSRC, __LINE__);
  memFreeDA(&drive);
  if (!d) return store;
  std::vector<uint8_t> answer(cdTextBufferSize, 0);
  size_t got = 0;
  const bool ok = pf::cdDrive().cdTextRaw(d, answer.data(), answer.size(), &got);
  pf::cdDrive().close(d);
  if (!ok || got < 4 || memInitFDA(&store, 256, false) != stOk) return FDA{};
  // The whole zeroed buffer is walked: packs behind the answer are type 0.
  cdTextWalk(answer.data(), answer.size(), &store);
  return store;
}

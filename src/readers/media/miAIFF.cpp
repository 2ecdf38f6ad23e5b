// miAIFF: the AIFF reader (AIFF and AIFF-C).
#include "readers/media/miAIFF.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/byteOrder.h"
#include "core/conversion.h"
#include "core/log.h"
#include "core/itemEntries.h"
#include "readers/media/miConventions.h"
#include "system/debug.h"

namespace {

// Compares exactly four bytes, so shorter names carry their trailing space, as in "ID3 ".
bool is(const uint8_t* id, const char* name) { return std::memcmp(id, name, 4) == 0; }

bool parseAiff(const strBlock& path, audioTagHolder* h, mediaInfoRecord* record, void*) {
  return miParseChunks(path, "AIFF:", aiffWalkChunks, h, record);
}

}  // namespace

// The file is closed here whether the walk succeeds or not, so a walk must leave the reader open.
// A file that cannot be opened gives false without a trace line.
bool miParseChunks(const strBlock& path, const char* prefix, miChunkWalk walk, audioTagHolder* h,
                   mediaInfoRecord* record) {
  rbReader r{};
  if (miOpenReader(path, &r) != stOk) return false;
  miTraceOpen(path, prefix);
  const bool ok = walk(&r, h, record);
  rbClose(&r);
  return ok;
}

void miCompleteRateRecord(audioTagHolder* h, const mediaInfoRecord& record, void*) {
  h->channelMode = record.word8() == 1 ? 3 : 0;
  h->sampleRate = record.word4();
  // The speakers of a layout, not the layout's value (5.1 is 0x0501).
  uint32_t channels = 0;
  if (miAudioValue(record, maChannels, &channels) != stOk) channels = 0;
  // For 5.1 at 44,100 Hz and 16 bits: 44,100 × 16 × 6 / 1,000 = 4,233 kbps. When the channel
  // lookup fails the product is 0.
  h->bitrate = record.word4() * record.word12() * channels / 1000;
}

uint32_t aiffLayoutValue(uint32_t tag) {
  switch (tag) {
    case 0x00790006: case 0x007A0006: case 0x007B0006: case 0x007C0006: return miLayout51;
    case 0x007D0007: case 0x008E0007: return miLayout61;
    case 0x007E0008: case 0x007F0008: case 0x00800008: case 0x00B10008: return miLayout71;
    case 0x00B40009: case 0x00B50009: return miLayout81;
    default: return 0;
  }
}

uint32_t aiffExtendedRate(const uint8_t* b) {
  if (b[0] & 0x80) return 0;
  // For 44,100 the first two bytes are 0x400E, 16398, so the exponent is 16398 - 16383 - 63 = -48,
  // and the mantissa, 44,100 shifted left by 48, scales back to 44,100.
  const int exponent = ((b[0] & 0x7F) << 8 | b[1]) - 16383 - 63;
  const uint64_t mantissa = getBE64(b + 2);
  if (((b[0] & 0x7F) << 8 | b[1]) == 0x7FFF) return 0;  // infinite or not a number
  const double v = std::ldexp(double(mantissa), exponent);
  if (!(v >= 1)) return 0;
  // The limit is applied before the cast, since converting a double beyond the range of uint32_t
  // is undefined.
  return v >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(v);
}

bool aiffWalkChunks(rbReader* r, audioTagHolder* h, mediaInfoRecord* record) {
  uint8_t head[12];
  if (rbRead(r, 0, sizeof head, head) != stOk || !is(head, "FORM")) return false;
  const bool aifc = is(head + 8, "AIFC");
  if (!aifc && !is(head + 8, "AIFF")) return false;
  // The real file size bounds the walk; the size stated in the FORM header is not used.
  const uint64_t size = r->fileSize;
  bool success = false;
  uint32_t commChannels = 0, layout = 0, bits = 0, rate = 0;
  uint64_t seconds = 0;
  for (uint64_t at = 12; at + 8 < size;) {
    uint8_t c[8];
    if (rbRead(r, at, sizeof c, c) != stOk) return false;
    const uint32_t length = getBE32(c + 4);
    const bool noId = getBE32(c) == 0;
    // Once sound data is known, zeros behind the last chunk end the walk. Before that, a named
    // chunk of length 0 is stepped over, its 8 header bytes still moving the walk on.
    if ((noId || length == 0) && success) break;
    if (noId && length == 0) break;
    const uint64_t data = at + 8;
    if (is(c, "ID3 ") || is(c, "id3 ")) {
      uint8_t magic[3];
      if (rbRead(r, data, 3, magic) == stOk && std::memcmp(magic, "ID3", 3) == 0) {
        // id3ReadTag gets a copy of the position, so the walk goes on from data whatever happens
        // to tagAt.
        uint64_t tagAt = data;
        id3ReadTag(h, &tagAt, r);
      }
    } else if (is(c, "CHAN")) {
      uint8_t d[4];
      if (rbRead(r, data, sizeof d, d) != stOk) return false;
      const uint32_t value = aiffLayoutValue(getBE32(d));
      layout = value ? value : layout;
      success = true;
    } else if (is(c, "COMM")) {
      uint8_t d[18];
      // A COMM cut off by the end of the file rejects the whole file, even after a good chunk.
      if (rbRead(r, data, sizeof d, d) != stOk) return false;
      commChannels = getBE16(d);
      const uint32_t frames = getBE32(d + 2);
      bits = getBE16(d + 6);
      rate = aiffExtendedRate(d + 8);
      // Sample frames over the rate for both form types: the compression
      // factor of AIFF-C does not change the count of frames.
      seconds = rate ? frames / rate : 0;
      if (aifc) {
        uint8_t type[4];
        // The compression type follows the 18 fixed bytes, so the chunk must hold at least 22. It
        // is logged and has no effect on the record.
        if (length >= 22 && rbRead(r, data + 18, 4, type) == stOk)
          logMsg(logDetail, "AIFF-C compression", int64_t(getBE32(type)), int64_t(frames), LOGSRC, __LINE__);
      }
      success = true;
    }
    if (length == 0xFFFFFFF8u) break;
    // Positions are 64-bit, so a length near 4 GiB lands past the end and does not wrap. A 3-byte
    // chunk at 12 leads to 12 + 8 + 3 + 1 = 24.
    at = data + length + (length & 1);
  }
  if (!success) return false;
  h->duration = uint32_t(seconds);
  // A layout wins over the COMM count in the record, whichever chunk came first; the holder below
  // gets the speakers, 6 for 5.1.
  const uint32_t channels = layout ? layout : commChannels;
  record->setWord4(rate);
  record->setWord8(channels);
  record->setWord12(bits);
  uint32_t count = 0;
  if (miAudioValue(*record, maChannels, &count) == stOk) h->channels = uint16_t(std::min<uint32_t>(count, 0xFFFF));
  return true;
}

uint8_t miGetAIFFInfo(const strBlock& path, FDA* itemData, DA* preview, miReadOptions* request) {
  miAudioFormat format{};
  format.parse = parseAiff;
  format.complete = miCompleteRateRecord;
  format.mediaType = mtAIFF;
  format.previewNeedsRecord = true;
  format.reportValues = true;
  return miReadAudioFile(path, itemData, preview, request, format, nullptr);
}

strBlock miChannelsText(uint32_t channels) {
  switch (channels) {
    case miLayout51: return strFromView(u"5.1");
    case miLayout61: return strFromView(u"6.1");
    case miLayout71: return strFromView(u"7.1");
    case miLayout81: return strFromView(u"8.1");
    default: break;
  }
  // Layout values start at 0x0501, 1281, so a count below 256 cannot be taken for one. Other
  // values leave the text empty.
  strBlock s{};
  if (channels < 256) strAppendFormat(&s, u"%i", int32_t(channels));
  return s;
}

strBlock miAIFFDescription(const mediaInfoRecord& r, bool) {
  strBlock s = strFromDuration(r.word2(), false, false, false, false);
  if (r.word8() == 1) {
    strAppendFormat(&s, u"  AIFF mono %i bit ", int32_t(r.word12()));
  } else {
    strAppendView(&s, u"  AIFF ");
    strAppend(&s, miChannelsText(r.word8()), true);
    strAppendFormat(&s, u" channels %i bit ", int32_t(r.word12()));
  }
  strAppendSize(&s, r.word4(), 1);
  strAppend(&s, strFromResource(strIdHz), true);
  return s;
}

void aiffInstallTexts() { miSetDescription(mtAIFF, mtAIFF, miAIFFDescription); }

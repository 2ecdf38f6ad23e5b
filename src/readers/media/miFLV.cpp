// Module miFLV: the FLV reader, its AMF0 parser and tag walk.
#include "readers/media/miFLV.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/byteOrder.h"
#include "core/log.h"
#include "core/stringSearch.h"
#include "core/itemEntries.h"
#include "readers/media/miConventions.h"
#include "readers/media/miMOV.h"
#include "readers/media/miMovieFrame.h"
#include "readers/media/xmpHooks.h"
#include "system/debug.h"
#include "system/fileTypeEngine.h"
#include "system/rbReader.h"

namespace {

// Reads duration, size, frame rate and codec of an FLV file and stores them as a movie record.
// miGetFLVInfo takes the values of the preview stage when they are complete; otherwise flvWalkTags
// goes through the tags, gives the onMetaData body to flvParseAmfValue and falls back on the head
// of a video tag for the size. The parser calls itself for nested values, and store puts the known
// keys into the shared flvMetaRecord. Offsets are passed along by pointer and lengths checked
// against the end of the tag. Codecs are held as four letters, the first in the highest byte.
constexpr uint32_t fourCC(const char* s) {
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
         uint32_t(uint8_t(s[3]));
}

// The order of the tests matters: end - at is formed only once at is known not to lie behind end,
// so a huge length cannot wrap round.
bool readAt(rbReader* r, uint64_t at, uint64_t n, void* out, uint64_t end) {
  return at <= end && n <= end - at && rbRead(r, at, n, out) == stOk;
}

uint32_t clampU32(double v) {
  // Written as a negation so that NaN gives 0 as well. The cap below is needed because converting
  // a double outside the range of uint32_t is undefined.
  if (!(v > 0)) return 0;
  return v >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(v);
}

// A number or a text of the value, for the key.
void store(std::u16string_view key, double number, const strBlock* text, flvMetaRecord* meta) {
  // Members of objects and strict arrays come with an empty key: they are parsed to move the
  // offset, but not stored.
  if (key.empty()) return;
  if (key == u"duration") meta->seconds = clampU32(number);
  else if (key == u"height") meta->height = clampU32(number);
  else if (key == u"width") meta->width = clampU32(number);
  else if (key == u"framerate") meta->frameRate = float(number);
  else if (key == u"videocodecid") {
    if (text) {
      if (strEqualView(strView(*text), u"avc1", false)) meta->codec = fourCC("h264");
    } else if (number == 2) {
      meta->codec = fourCC("h263");
    } else if (number == 4) {
      meta->codec = fourCC("VP60");
    } else if (number == 5) {
      meta->codec = fourCC("VP62");
    }
  }
}

}  // namespace

// Reads a text with a two-byte length, or a four-byte one behind marker 12. A wrong marker leaves
// the offset where it was, while a cut length field moves it to end. The caller frees the returned
// block.
strBlock flvReadAmfString(rbReader* r, uint64_t* offset, bool withMarker, uint64_t end) {
  uint64_t at = *offset;
  bool longString = false;
  if (withMarker) {
    uint8_t marker = 0;
    if (!readAt(r, at, 1, &marker, end) || (marker != 2 && marker != 12)) return strFromView(u"");
    longString = marker == 12;
    ++at;
  }
  uint8_t b[4];
  uint64_t n = 0;
  if (longString) {
    if (!readAt(r, at, 4, b, end)) {
      *offset = end;
      return strFromView(u"");
    }
    n = getBE32(b);
    at += 4;
  } else {
    if (!readAt(r, at, 2, b, end)) {
      *offset = end;
      return strFromView(u"");
    }
    n = getBE16(b);
    at += 2;
  }
  // The text is clipped to what the tag still holds, but the offset moves by the stated length:
  // with 1,000 stated and 7 left, 7 bytes are read and the offset ends up behind end. Callers must
  // therefore compare it with end.
  const uint64_t have = at <= end ? std::min<uint64_t>(n, end - at) : 0;
  std::string bytes(size_t(have), '\0');
  if (have && rbRead(r, at, have, bytes.data()) != stOk) bytes.clear();
  *offset = at + n;
  return strFromUtf8(bytes);
}

// Parses one value at the offset and returns 0 with the offset behind it, or -1 when the value is
// cut short, unknown or nested too deeply. Containers call back with depth + 1, and flvMaxDepth
// bounds that recursion for files that nest without end.
int32_t flvParseAmfValue(rbReader* r, uint64_t* offset, std::u16string_view key, flvMetaRecord* meta,
                         uint64_t limit, uint64_t end, int depth) {
  const uint64_t start = *offset;
  uint8_t marker = 0;
  if (!readAt(r, start, 1, &marker, end)) return -1;
  uint64_t at = start + 1;
  uint8_t b[8];
  switch (marker) {
    case 0: {  // number
      if (!readAt(r, at, 8, b, end)) return -1;
      // The sign bit is cleared, so -5 is read as 5.
      uint64_t bits = getBE64(b) & ~(uint64_t{1} << 63);
      double v;
      std::memcpy(&v, &bits, sizeof v);
      if (std::isnan(v)) v = 0;
      *offset = at + 8;
      store(key, v, nullptr, meta);
      return 0;
    }
    case 1:  // boolean
      if (!readAt(r, at, 1, b, end)) return -1;
      *offset = at + 1;
      store(key, 0, nullptr, meta);
      return 0;
    case 2:
    case 12: {  // string, long string
      // Starts again at the marker, since flvReadAmfString reads it itself to tell the two length
      // forms apart.
      uint64_t o = start;
      strBlock s = flvReadAmfString(r, &o, true, end);
      *offset = o;
      store(key, 0, &s, meta);
      memFreeDA(&s);
      return 0;
    }
    case 3: {  // object: names skipped, values never stored
      if (depth >= flvMaxDepth) return -1;
      while (at < end) {
        if (!readAt(r, at, 2, b, end)) break;
        const uint16_t n = getBE16(b);
        at += 2;
        // An empty name closes the object; the end marker 9 behind it is taken too when it is
        // there.
        if (n == 0) {
          if (readAt(r, at, 1, b, end) && b[0] == 9) ++at;
          break;
        }
        at += n;
        // A member that cannot be parsed ends the object but not the parse: the object still
        // returns 0.
        if (at >= end || flvParseAmfValue(r, &at, u"", meta, 0, end, depth + 1) != 0) break;
      }
      *offset = std::min(at, end);
      return 0;
    }
    case 8: {  // ECMA array
      if (depth >= flvMaxDepth) return -1;
      uint32_t count = readAt(r, at, 4, b, end) ? getBE32(b) : 0;
      at += 4;
      // A count of 0 does not mean an empty array here: up to eight pairs are tried.
      if (count == 0) count = 8;
      // A pair takes three bytes at least.
      const uint64_t left = at < end ? end - at : 0;
      // Two bytes of name length and one marker make the three. With 20 bytes left, at most 6
      // pairs are tried, whatever count the file states.
      if (count > left / 3) count = uint32_t(left / 3);
      for (uint32_t i = 0; i < count; ++i) {
        strBlock name = flvReadAmfString(r, &at, false, end);
        // Copied, so that the block can be freed before the recursive call and its early return.
        const std::u16string name16(strView(name));
        memFreeDA(&name);
        const int32_t st = flvParseAmfValue(r, &at, name16, meta, 0, end, depth + 1);
        if (st != 0) {
          *offset = std::min(at, end);
          return st;
        }
        if (at > start + limit) break;
      }
      *offset = std::min(at, end);
      return 0;
    }
    case 10: {  // strict array
      if (depth >= flvMaxDepth) return -1;
      if (!readAt(r, at, 4, b, end)) return -1;
      uint64_t count = getBE32(b);
      at += 4;
      const uint64_t left = at < end ? end - at : 0;
      // An element takes at least its marker byte, so the bytes left bound the loop.
      if (count > left) count = left;
      for (uint64_t i = 0; i < count; ++i) {
        const int32_t st = flvParseAmfValue(r, &at, u"", meta, 0, end, depth + 1);
        if (st != 0) {
          *offset = std::min(at, end);
          return st;
        }
      }
      *offset = std::min(at, end);
      return 0;
    }
    case 11:  // date
      // Eight bytes of time and two of time zone, stepped over unread.
      if (at + 10 > end) return -1;
      *offset = at + 10;
      return 0;
    // Null, undefined, object end and unsupported have no data behind the marker.
    case 5:
    case 6:
    case 9:
    case 13:
      *offset = at;
      return 0;
    default: return -1;
  }
}

// Returns 1 when facts were found, 0 when the tags gave none and -1 when the file is not FLV. In
// the last case mp4 is set if the bytes at offset 4 show an MP4 file.
int32_t flvWalkTags(rbReader* r, flvMetaRecord* meta, bool* mp4) {
  const uint64_t size = r->fileSize;
  uint8_t b[16];
  if (rbRead(r, 0, 5, b) != stOk) return -1;
  if (std::memcmp(b, "FLV", 3) != 0) {
    if (mp4 && rbRead(r, 4, 8, b) == stOk && std::memcmp(b, "ftypmp42", 8) == 0) *mp4 = true;
    return -1;
  }
  if (rbRead(r, 5, 4, b) != stOk) return -1;
  // The header states its own length. From there each round starts at the four-byte size of the
  // previous tag, with the eleven-byte tag head behind it.
  uint64_t at = getBE32(b);
  bool found = false, metadata = false;
  while (at + 4 + 11 <= size) {
    const uint64_t tag = at + 4;
    if (rbRead(r, tag, 4, b) != stOk) break;
    const uint8_t type = b[0];
    const uint32_t dataSize = uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    if (dataSize == 0) break;
    const uint64_t data = tag + 11;
    // A tag that states more than the file holds is read up to the file's end.
    const uint64_t end = std::min<uint64_t>(data + dataSize, size);
    if (type == 18) {
      uint64_t o = data;
      strBlock name = flvReadAmfString(r, &o, true, end);
      const bool onMeta = strView(name) == u"onMetaData";
      memFreeDA(&name);
      if (!onMeta) break;
      // The return value is not used: keys stored before a parse error remain valid.
      flvParseAmfValue(r, &o, u"", meta, dataSize, end);
      metadata = found = true;
    } else if (type == 9) {
      if (!(metadata && meta->width && meta->height)) {
        uint8_t v[6] = {};
        if (data < end && rbRead(r, data, std::min<uint64_t>(sizeof v, end - data), v) == stOk) {
          const uint8_t codec = v[0] & 15;
          if (codec == 2) {
            meta->codec = fourCC("h263");
            static const uint32_t sizes[][2] = {{0, 0},     {0, 0},     {352, 288}, {176, 144},
                                                {128, 96},  {320, 240}, {160, 120}, {0, 0}};
            // The three-bit size code straddles two bytes: the low bits 01 of v[4] and a clear top
            // bit in v[5] give 2, which is 352 x 288. Codes without a fixed size in the table
            // leave width and height alone.
            const uint32_t code = uint32_t((v[4] & 3) << 1 | v[5] >> 7);
            if (sizes[code][0]) {
              meta->width = sizes[code][0];
              meta->height = sizes[code][1];
            }
            found = true;
            break;
          }
          if ((codec == 3 || codec == 6) && end - data >= 5) {
            // Width and height are the low 12 bits of their 16-bit fields.
            meta->width = getBE16(v + 1) & 0xFFF;
            meta->height = getBE16(v + 3) & 0xFFF;
          }
        }
      }
    } else if (type != 8 && type != 24) {
      break;
    }
    if (found && meta->width && meta->height && meta->seconds) break;
    const uint64_t next = data + dataSize;
    // A guard that the walk moves forward in each round.
    if (next <= at) break;
    at = next;
  }
  return found ? 1 : 0;
}

uint8_t miGetFLVInfo(const strBlock& path, FDA* itemData, DA* preview, miReadOptions* request) {
  if (!request || !itemData) return 0;
  uint32_t code = 0;
  ftTypeCodeOfPath(path, &code);
  movieInfoRecord m{};
  m.coverArtStream = -1;
  TLVBuffer values{};
  uint8_t made = miMoviePreviewStage(path, preview, request, &m, &values, "FLV", ftCode(".FLV"), true);
  flvMetaRecord meta{};
  bool fromTools = false;
  if (made && m.width && m.height && miWholeSeconds(m.duration)) {
    // The order follows flvMetaRecord, where height stands before width.
    meta = {miWholeSeconds(m.duration), m.height, m.width, m.frameRate, m.bitRate, m.videoCodec};
    fromTools = true;
  } else if (!request->scnMovieInfos) {
    // values.data belongs to this function, so each way out has to free it.
    std::free(values.data);
    miReadMediaXmp(path, itemData, preview, &made, request, 0);
    return request->gotPreview;
  }
  if (!fromTools) {
    rbReader r{};
    if (miOpenReader(path, &r) != stOk) {
      std::free(values.data);
      return 0;
    }
    bool mp4 = false;
    const int32_t found = flvWalkTags(&r, &meta, &mp4);
    rbClose(&r);
    if (mp4) {
      // An MP4 file under an FLV name is refused here, but the media type left in the request
      // tells the caller what it is.
      request->mediaType = mtMovie;
      std::free(values.data);
      return 0;
    }
    if (found != 1) {
      std::free(values.data);
      return 0;
    }
  }
  // Starts from a copy of m, so the fields that are not set below keep what the preview stage put
  // there.
  movieInfoRecord facts = m;
  facts.duration = meta.seconds;
  facts.width = meta.width;
  facts.height = meta.height;
  facts.frameRate = meta.frameRate;
  facts.bitRate = meta.bitRate;
  facts.videoCodec = meta.codec;
  mediaInfoRecord record = miMovieRecord(facts, mtFlvMovie);
  memChFDA(itemData, 0, fdaMediaInfo, miRecordSize, record.bytes);
  miReportMovie(facts, request, mtFlvMovie);
  request->gotTags = 1;
  miSetMovieValues(&values, facts, true);
  miStoreMovieValues(itemData, values, request);
  std::free(values.data);
  miReadMediaXmp(path, itemData, preview, &made, request, 0);
  return 1;
}

// miWAVE: the WAVE reader (RIFF, RF64, Broadcast Wave).
#include "readers/media/miWAVE.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/byteOrder.h"
#include "core/conversion.h"
#include "core/log.h"
#include "core/stringMarkup.h"
#include "core/stringSearch.h"
#include "core/itemEntries.h"
#include "platform/hexDigits.h"
#include "readers/media/imagingHooks.h"
#include "readers/media/miConventions.h"
#include "readers/media/xmpHooks.h"
#include "system/debug.h"
#include "system/fileTypeEngine.h"

namespace {

// Turns a WAVE file into a media-info record, tag texts, a preview and an XMP packet. miGetWAVInfo
// opens the file and lets wavWalkChunks fill two shared holders, the facts and the tag holder;
// readBext and readAxml add to both and raise tagDue. Once the reader is closed, wavRecord works
// out rate and running time from the facts alone, after which tags are written and the packet is
// handed on. The walk must therefore be complete before a record is made. The description and
// value functions later work from the stored record without the file.
bool is(const uint8_t* id, const char* name) { return std::memcmp(id, name, 4) == 0; }

// The bext fields: offset and width within the chunk data.
struct bextField {
  const char* label;
  uint32_t offset, width;
  bool binary;
};
// Ordered by rising offset, which readBext relies on: it stops at the first field that starts
// beyond the bytes read. The order is also that of the lines in the comment.
constexpr bextField kBext[] = {
    {"Software: ", 256, 32, false}, {"Unique-ID: ", 288, 32, false}, {"Date: ", 320, 10, false},
    {"Time: ", 330, 8, false},      {"UMID: ", 348, 64, true},
};
// The end of the last field in the table, 412 bytes. A field added behind the UMID needs this
// raised too, or it is never reached.
constexpr uint32_t kBextRead = 348 + 64;

// The text of an ANSI field up to its first zero byte.
std::string ansiField(const uint8_t* p, uint32_t n) {
  // The search is bounded by the field width because a field that fills its width has no zero
  // byte: a time of "07:08:09" takes all 8 bytes.
  const void* nul = std::memchr(p, 0, n);
  return std::string(reinterpret_cast<const char*>(p), nul ? static_cast<const uint8_t*>(nul) - p : n);
}

// The UMID as hex digits, without the zero bytes that pad a basic UMID; empty
// when it is all zeros.
std::string hexField(const uint8_t* p, uint32_t n) {
  while (n && p[n - 1] == 0) --n;
  const auto& digits = hexDigitsUpper;
  std::string s;
  for (uint32_t i = 0; i < n; ++i) {
    // High half first, so the byte 0x2B gives "2B". Zero bytes inside the value are kept, as only
    // those at its end were cut off.
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

// The comment lines of a bext chunk of length bytes at the offset.
void readBext(rbReader* r, uint64_t at, uint64_t length, audioTagHolder* h, wavFacts* f) {
  // The smaller of the chunk's length and the fields' end, so a huge claimed length allocates no
  // more than 412 bytes.
  const uint32_t n = uint32_t(std::min<uint64_t>(length, kBextRead));
  std::vector<uint8_t> b(n);
  if (n && rbRead(r, at, n, b.data()) != stOk) {
    logMsg(logDetail, "exception miGetWAVInfo: ", int64_t(n), stFail, LOGSRC, __LINE__);
    return;
  }
  std::string text;
  for (const bextField& field : kBext) {
    if (field.offset >= n) break;
    // A chunk that ends inside a field gives the part it has: with 290 bytes, the field at 288 is
    // read 2 wide and the one at 320 ends the loop.
    const uint32_t width = std::min(field.width, n - field.offset);
    std::string v = field.binary ? hexField(&b[field.offset], width) : ansiField(&b[field.offset], width);
    if (v.empty()) continue;
    text += field.label;
    text += v;
    text += '\n';
  }
  // With no field filled, a comment already in the holder, such as one from an ID3 chunk, stays.
  if (text.empty()) return;
  memFreeDA(&h->comment);
  h->comment = strFromAnsi(text.c_str(), text.size());
  f->tagDue = true;
}

// The ISRC of an axml chunk: its dc:identifier when that is "ISRC:" and the code.
void readAxml(rbReader* r, uint64_t at, uint64_t length, audioTagHolder* h, wavFacts* f) {
  const uint32_t n = uint32_t(std::min<uint64_t>(length, wavMaxAxml));
  std::string bytes(n, '\0');
  if (rbRead(r, at, n, bytes.data()) != stOk) return;
  strBlock xml = strFromUtf8(bytes);
  strBlock id = xmlElementText(xml, strFromView(u"dc:identifier", true), true, 0, nullptr, true, nullptr,
                               entityDecoding::plain);
  std::u16string_view v = strView(id);
  // More than six characters means the five of "ISRC:" and at least two of the code, so a bare
  // prefix leaves the holder as it was.
  if (v.size() > 6 && strEqualView(v.substr(0, 5), u"ISRC:", true)) {
    memFreeDA(&h->isrc);
    h->isrc = strFromView(v.substr(5));
    f->tagDue = true;
  }
  // Freed only now, since v is a view and owns no text of its own.
  memFreeDA(&id);
  memFreeDA(&xml);
}

}  // namespace

statusCode wavWalkChunks(rbReader* r, wavFacts* f, audioTagHolder* h, bool readXmp, DA* preview,
                         miReadOptions* request) {
  uint8_t head[12];
  if (rbRead(r, 0, sizeof head, head) != stOk || (!is(head, "RIFF") && !is(head, "RF64"))) return stFail;
  // The fallback for a file without a data chunk; a ds64 or data chunk met later overwrites it.
  f->dataSize = getLE32(head + 4);
  const uint64_t size = r->fileSize;
  // Another form type still succeeds, with the format fields untouched, so the caller stores a
  // record of zeros for it.
  if (!is(head + 8, "WAVE") || size - 8 <= 12) return stOk;
  for (uint64_t at = 12; at < size - 8;) {
    uint8_t c[8];
    if (rbRead(r, at, sizeof c, c) != stOk) break;
    uint64_t length = getLE32(c + 4);
    if (length == 0) break;
    const uint64_t data = at + 8;
    if (is(c, "ds64")) {
      uint8_t d[36];
      if (rbRead(r, data, sizeof d, d) == stOk) {
        // Bytes 8 to 15 hold the size of the sound; the 64-bit RIFF size before them is not used.
        f->dataSize = getLE64(d + 8);
        f->hasDs64 = true;
      }
    } else if (is(c, "data")) {
      // Without a ds64 before it, the chunk's own 32-bit size is both stored and used for the step
      // to the next chunk.
      if (!f->hasDs64) f->dataSize = length;
      // RF64: the size field holds all ones and the true size is the ds64's.
      else if (length == 0xFFFFFFFFu) length = f->dataSize;
    } else if (is(c, "ID3 ") || is(c, "id3 ")) {
      // A copy of the position, so that whatever the tag reader does to it cannot move the walk.
      uint64_t tagAt = data;
      id3ReadTag(h, &tagAt, r);
      logMsg(logDetail, "wavID3: found and read ID3 tags in WAV file.", int64_t(strLength(h->title)), 0, LOGSRC,
             __LINE__);
      f->tagDue = true;
      if (h->picture && h->pictureLength && preview && request) {
        const uint32_t edge = request->imgPreviewSize;
        imgSizeReport report{};
        DA made{};
        miImaging().thumbBlobFromBytes(&made, h->picture, h->pictureLength, uint16_t(std::min<uint32_t>(edge, 0xFFFF)),
                                       miCoverRule(edge), &report);
        if (miTakePreview(&made, report, preview, request))
          logFmt(logDetail, LOGSRC, __LINE__, "wavID3: storing and using found ID3 coverArt. (%lux%lu|%lux%lu)",
                 report.sourceWidth, report.sourceHeight, uint32_t(report.width), uint32_t(report.height));
      }
    } else if (is(c, "fmt ")) {
      uint8_t d[16];
      // This break leaves the chunk loop, not just the branch; the facts found so far still make a
      // record.
      if (rbRead(r, data, sizeof d, d) != stOk) break;
      f->formatTag = getLE16(d);
      f->channels = getLE16(d + 2);
      f->samplesPerSecond = getLE32(d + 4);
      f->avgBytesPerSecond = getLE32(d + 8);
      f->blockAlign = getLE16(d + 12);
      f->bitsPerSample = getLE16(d + 14);
      logMsg(logDetail, "WAV: channels, bitsPerSample", f->channels, f->bitsPerSample, LOGSRC, __LINE__);
      logMsg(logDetail, "WAV: avgBytesPerSec, SamplesPerSec", f->avgBytesPerSecond, f->samplesPerSecond, LOGSRC,
             __LINE__);
    } else if (is(c, "fact")) {
      uint8_t d[4];
      if (rbRead(r, data, sizeof d, d) != stOk) break;
      f->sampleCount = getLE32(d);
    } else if (is(c, "bext")) {
      readBext(r, data, length, h, f);
    } else if (is(c, "axml") && length > 8) {
      readAxml(r, data, length, h, f);
    } else if (is(c, "_PMX") && readXmp) {
      f->pmxBytes = uint32_t(std::min<uint64_t>(length, 0xFFFFFFFFu));
      logMsg(logDetail, "WAV: found XMP chunk, processing data record...", int64_t(length), 0, LOGSRC, __LINE__);
      // Only the bytes that lie in the file, and no packet beyond the limit.
      const uint64_t inFile = data < size ? std::min<uint64_t>(length, size - data) : 0;
      if (length > miXmpMaxPacketBytes) {
        logMsg(logDetail, "WAV: XMP chunk too large, skipped.", int64_t(length), int64_t(miXmpMaxPacketBytes), LOGSRC,
               __LINE__);
      } else if (inFile) {
        f->xmp.resize(size_t(inFile));
        // An empty string is what tells miGetWAVInfo that there is no packet, so a failed read
        // must not leave the zero-filled buffer.
        if (rbRead(r, data, inFile, f->xmp.data()) != stOk) f->xmp.clear();
      }
    }
    uint64_t next = data + length;
    // Chunks start at even offsets. The walk begins at 12 and stays even, so an odd position here
    // means an odd length with a pad byte behind it.
    if (next & 1) ++next;
    // A 64-bit length from ds64 can wrap the sum round to a smaller offset; without this test the
    // walk could go round for ever.
    if (next <= at) break;
    at = next;
  }
  return stOk;
}

mediaInfoRecord wavRecord(const wavFacts& f, uint32_t* seconds, uint32_t* rateOut) {
  mediaInfoRecord r = miNewRecord(mtWAVE);
  const uint64_t C = f.channels, A = f.avgBytesPerSecond, bits = f.bitsPerSample;
  uint64_t R = f.samplesPerSecond;
  // Byte rate by channels by bytes per sample: 176400 / 2 / 2 = 44100. Only whole-byte widths
  // qualify, so the divisor is never zero.
  if (!R && C && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) R = A / C / (bits / 8);
  uint32_t storedBits = f.bitsPerSample;
  uint64_t duration = 0;
  if (f.formatTag == wavFormatAdpcm) {
    // Samples are counted in stored bits, and the same factors are divided out below: 441000
    // samples of 4 bits in mono are 220500 bytes, over 44100 * 4 * 0.125 = 22050, which is 10
    // seconds.
    uint64_t decoded = C * bits * f.sampleCount / 8;
    if (!decoded) decoded = f.dataSize;
    if (!f.samplesPerSecond && C && bits) R = A * 8 / (bits * C);
    storedBits = 16;
    if (C && A && bits && R) duration = uint64_t(double(decoded) / (double(R) * double(bits) * double(C) * 0.125));
  } else if (A) {
    duration = f.dataSize / A;
  }
  const uint32_t secs = uint32_t(std::min<uint64_t>(duration, 0xFFFFFFFFu));
  miRecordSeconds(&r, secs);
  r.setWord4(uint32_t(std::min<uint64_t>(R, 0xFFFFFFFFu)));
  r.setHalves8(uint16_t(A * 8 / 1000), f.channels);
  r.setWord12(storedBits);
  if (seconds) *seconds = secs;
  if (rateOut) *rateOut = uint32_t(std::min<uint64_t>(R, 0xFFFFFFFFu));
  return r;
}

uint8_t miGetWAVInfo(const strBlock& path, FDA* itemData, DA* preview, miReadOptions* request) {
  if (!request || !itemData || !request->scnMp3Tags) return 0;
  uint32_t code = 0;
  ftTypeCodeOfPath(path, &code);
  if (code != ftCode(".WAV") && code != ftCode(".BWF")) return 0;
  rbReader r{};
  if (miOpenReader(path, &r) != stOk) return 0;
  wavFacts f{};
  audioTagHolder holder{};
  const statusCode st = wavWalkChunks(&r, &f, &holder, !request->prfDisarmXMP, preview, request);
  rbClose(&r);
  if (st != stOk) {
    audioTagHolderFree(&holder);
    return 0;
  }
  uint32_t seconds = 0, rate = 0;
  mediaInfoRecord record = wavRecord(f, &seconds, &rate);
  if (f.formatTag == wavFormatAdpcm) {
    logMsg(logDetail, "WAV fact: sampleRate, songDuration", rate, seconds, LOGSRC, __LINE__);
    request->bitRate = rate;
  } else {
    logMsg(logDetail, "WAV: fileSize, bps", int64_t(f.dataSize), f.avgBytesPerSecond, LOGSRC, __LINE__);
    logMsg(logDetail, "WAV: sampleRate, songDuration", rate, seconds, LOGSRC, __LINE__);
  }
  miStoreLongDuration(seconds, itemData, request);
  const bool stored = memAFDae(itemData, 0, fdaMediaInfo, miRecordSize, record.bytes) == stOk;
  request->duration = seconds;
  request->mediaType = mtWAVE;
  request->gotMediaInfo = stored;
  request->gotTags = 1;
  if (f.tagDue) {
    uint32_t bytes = 0;
    audioTagRecordWrite(&holder, 0, itemData, &bytes, true);
    if (bytes > 0) request->hasTagTexts = 1;
  }
  audioTagHolderFree(&holder);
  if (!f.xmp.empty() && !request->prfDisarmXMP) {
    // The packet's thumbnail becomes the preview only when none was made.
    DA* xmpPreview = preview && !(preview->capacity && preview->count) ? preview : nullptr;
    xmpReadResult result{};
    miXmp().readWave(f.xmp.data(), f.xmp.size(), itemData, xmpPreview, &result);
    // No buffer was handed over, so a preview reported in the result must not be noted as made.
    if (!xmpPreview) result.preview = 0;
    miNoteXmpResult(result, request);
  }
  return stored;
}

strBlock wavDescription(const mediaInfoRecord& r, bool) {
  strBlock s = strFromDuration(r.word2(), false, false, false, false);
  if (r.half10() == 1) strAppendFormat(&s, u"  WAV mono %i bit ", int32_t(r.word12()));
  else strAppendFormat(&s, u"  WAV %i channels %i bit ", int32_t(r.half10()), int32_t(r.word12()));
  strAppendSize(&s, r.word4(), 1);
  strBlock hz = strFromResource(strIdHz);
  strAppend(&s, hz, true);
  return s;
}

statusCode wavValue(uint32_t code, const mediaInfoRecord* r, uint32_t* out) {
  if (!r || !out || r->type() != mtWAVE || code < maBitRate || code > maSeconds) return stFail;
  return miAudioValue(miEntry{r->bytes, miRecordSize}, code, out);
}

void wavInstallTexts() { miSetDescription(mtWAVE, mtWAVE, wavDescription); }

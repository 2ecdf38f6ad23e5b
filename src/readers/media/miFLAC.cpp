// miFLAC: the FLAC reader.
#include "readers/media/miFLAC.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/byteOrder.h"
#include "core/conversion.h"
#include "core/log.h"
#include "core/stringSearch.h"
#include "readers/media/miConventions.h"
#include "system/debug.h"

namespace {

// Walks the metadata blocks of a FLAC stream and collects its technical values, texts and cover in
// an audioTagHolder. flacScan checks the name and the switch, then hands parseFlac to
// miReadAudioFile as the callback that opens the file. From there flacReadStream finds the
// signature and passes each block to the reader for its type. The holder is the state they share,
// and order matters in it: an ID3 tag is read first, so its texts stay and the comments fill only
// the empty fields. flacInfoText works later, from the finished record alone.
constexpr uint32_t kStreamInfoRead = 18;
constexpr uint32_t kScanStep = 65536;

// The offset of the first "LaC" at or behind from; -1 when there is none.
int64_t findLac(rbReader* r, uint64_t from) {
  // The two extra bytes make neighbouring windows overlap: a match that starts on the last byte of
  // a step, index 65,535, ends at 65,537 and is still seen whole.
  std::vector<uint8_t> b(kScanStep + 2);
  for (uint64_t at = from; at + 3 <= r->fileSize; at += kScanStep) {
    const uint32_t n = uint32_t(std::min<uint64_t>(kScanStep + 2, r->fileSize - at));
    if (rbRead(r, at, n, b.data()) != stOk) return -1;
    for (uint32_t i = 0; i + 3 <= n; ++i)
      if (b[i] == 'L' && b[i + 1] == 'a' && b[i + 2] == 'C') return int64_t(at + i);
  }
  return -1;
}

void readStreamInfo(rbReader* r, uint64_t at, uint32_t length, audioTagHolder* h) {
  uint8_t d[kStreamInfoRead];
  if (length < sizeof d || rbRead(r, at, sizeof d, d) != stOk) return;
  // Twenty bits of sample rate, three of channels less one, five of sample bits less one, and the
  // top four of the 36-bit sample count. 0x0AC442F0 gives 44,100 Hz, 2 channels and 16 bits.
  const uint32_t b = getBE32(d + 10);
  const uint64_t total = uint64_t(b & 15) << 32 | getBE32(d + 14);
  const uint32_t rate = b >> 12, channels = ((b >> 9) & 7) + 1, bits = ((b >> 4) & 31) + 1;
  // A duration already in the holder stays. 13,230,000 samples at 44,100 Hz make 300 seconds; a
  // rate of 0 gives 0, and a huge count at a tiny rate is held at the 32-bit maximum.
  if (!h->duration) h->duration = rate ? uint32_t(std::min<uint64_t>(total / rate, 0xFFFFFFFFu)) : 0;
  h->sampleRate = rate;
  h->channels = uint16_t(channels);
  // The rate of the uncompressed samples, not of the file: 44,100 * 16 * 2 / 1000 = 1,411. The
  // largest field values give less than 2^28, so the product fits 32 bits.
  h->bitrate = rate * bits * channels / 1000;
  h->channelMode = channels == 1 ? 3 : 0;
}

// A text of the comment table: stored only where the holder has none.
void keepFirst(strBlock* field, const char* value, uint64_t n) {
  // An empty value does not claim the field, so a later comment of the same name can still fill
  // it.
  if (strLength(*field) || !n) return;
  memFreeDA(field);
  *field = strFromUtf8(value, n);
}

void takeComment(audioTagHolder* h, std::string_view name, const char* v, uint64_t n) {
  auto named = [&](const char* x) {
    // The lengths are compared first because strncasecmp stops after name.size() characters:
    // without that, "TIT" would pass for "TITLE".
    return name.size() == std::strlen(x) && strncasecmp(name.data(), x, name.size()) == 0;
  };
  struct textRow {
    const char* name;
    strBlock audioTagHolder::*field;
  };
  // COMMENT and DESCRIPTION share one field, so the one that comes first in the block is kept.
  static constexpr textRow kTexts[] = {
      {"TITLE", &audioTagHolder::title},     {"ARTIST", &audioTagHolder::artist},
      {"ALBUM", &audioTagHolder::album},     {"COMPOSER", &audioTagHolder::composer},
      {"COMMENT", &audioTagHolder::comment}, {"DESCRIPTION", &audioTagHolder::comment},
      {"GENRE", &audioTagHolder::genre},     {"LYRICS", &audioTagHolder::lyrics},
      {"ENCODER", &audioTagHolder::encoder}, {"ISRC", &audioTagHolder::isrc},
  };
  for (const textRow& row : kTexts)
    if (named(row.name)) return keepFirst(&(h->*row.field), v, n);
  if (named("TEMPO")) {
    // An empty TEMPO leaves bpm as it was, while the other numbers become 0 on an empty value.
    if (n) h->bpm = flacLeadingNumber(v, n);
  } else if (named("TRACKNUMBER")) {
    h->track = flacLeadingNumber(v, n);
  } else if (named("TRACKTOTAL")) {
    h->trackCount = flacLeadingNumber(v, n);
  } else if (named("DATE")) {
    h->year = flacLeadingNumber(v, n);
  }
}

void readPicture(rbReader* r, uint64_t at, uint64_t end, audioTagHolder* h) {
  // Moves at forward only after a good read, and never past end; the checks on end - at below rely
  // on that, as the subtraction would wrap otherwise.
  auto u32 = [&](uint32_t* v) {
    if (at + 4 > end || rbReadU32BE(r, at, v) != stOk) return false;
    at += 4;
    return true;
  };
  uint32_t type = 0, mimeLength = 0, descriptionLength = 0, width = 0, height = 0, depth = 0, colours = 0, length = 0;
  if (!u32(&type) || !u32(&mimeLength) || mimeLength > end - at) return;
  char mime[32] = {};
  // At most 31 bytes are kept, so the zeroed array stays terminated. The offset still moves by the
  // full length.
  const uint32_t kept = std::min<uint32_t>(mimeLength, sizeof mime - 1);
  if (kept && rbRead(r, at, kept, mime) != stOk) return;
  at += mimeLength;
  if (!u32(&descriptionLength) || descriptionLength > end - at) return;
  at += descriptionLength;
  if (!u32(&width) || !u32(&height) || !u32(&depth) || !u32(&colours) || !u32(&length) || length == 0) return;
  if (length > end - at || length > flacMaxPicture) return;
  auto* bytes = static_cast<uint8_t*>(std::malloc(length));
  if (!bytes) return;
  // The holder owns one picture, so a later valid block replaces an earlier one. The length stays
  // 0 until the bytes are in, and a failed read thus leaves no half-filled cover.
  std::free(h->picture);
  h->picture = bytes;
  h->pictureLength = 0;
  // Any type other than exactly "image/png" is taken as JPEG.
  h->pictureKind = strncasecmp(mime, "image/png", 10) == 0 && mimeLength == 9 ? audioPicturePng : audioPictureJpeg;
  if (rbRead(r, at, length, bytes) == stOk) h->pictureLength = length;
  logFmt(logDetail, LOGSRC, __LINE__, "found FLAC coverArt: %lux%lu, %lubytes, %lubpp; %x", width, height, length,
         depth, h->pictureKind);
}

bool parseFlac(const strBlock& path, audioTagHolder* h, mediaInfoRecord* record, void*) {
  rbReader r{};
  if (miOpenReader(path, &r) != stOk) return false;
  // The result is kept so that the reader is closed on both outcomes.
  const bool ok = flacReadStream(&r, h);
  rbClose(&r);
  if (!ok) return false;
  record->setWord4(h->bitrate);
  record->setWord8(h->sampleRate);
  record->setWord12(h->channels);
  return true;
}

}  // namespace

uint16_t flacLeadingNumber(const char* text, uint64_t length) {
  const uint64_t n = std::min<uint64_t>(length, 255);
  uint64_t i = 0;
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  uint32_t v = 0;
  // The cap at each digit keeps the next step inside 32 bits: 268,435,455 * 10 + 9 is still below
  // 2^32.
  for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) v = std::min<uint32_t>(v * 10 + uint32_t(text[i] - '0'), 0xFFFFFFF);
  return uint16_t(v);
}

void flacReadComments(rbReader* r, uint64_t at, uint64_t length, audioTagHolder* h) {
  const uint64_t end = at + length;
  uint32_t vendor = 0;
  if (length < 8 || rbRead(r, at, 4, &vendor) != stOk) return;
  vendor = getLE32(reinterpret_cast<const uint8_t*>(&vendor));
  // length is at least 8 here, so the subtraction cannot wrap; the eight bytes are the vendor
  // length and the comment count. The count itself is not used, the loop ends by the block's
  // length.
  if (vendor > length - 8) return;
  at += 4 + uint64_t(vendor) + 4;  // the vendor text and the comment count
  std::string text;
  while (at + 4 <= end) {
    uint8_t b[4];
    if (rbRead(r, at, 4, b) != stOk) return;
    const uint32_t n = getLE32(b);
    const uint64_t body = at + 4;
    if (n > end - body) return;
    // Set before the cap is tested, so that continue lands on the next comment.
    at = body + n;
    // Longer comments (lyrics, mostly) are stepped over; those behind them
    // are read.
    if (n > flacMaxComment) continue;
    text.resize(n);
    if (n && rbRead(r, body, n, text.data()) != stOk) return;
    const size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    const size_t eq = text.find('=');
    // A comment without "=" ends the whole block; those read before it are kept.
    if (eq == std::string::npos) return;
    takeComment(h, std::string_view(text).substr(0, eq), text.data() + eq + 1, text.size() - eq - 1);
  }
}

bool flacReadStream(rbReader* r, audioTagHolder* h) {
  uint8_t sig[4];
  if (rbRead(r, 0, sizeof sig, sig) != stOk) return false;
  uint64_t at = 4;
  if (std::memcmp(sig, "ID3", 3) == 0) {
    uint64_t behind = 0;
    id3ReadTag(h, &behind, r);
    // The search leaves out the "f", which is checked by reading four bytes from one before the
    // match. Starting at 1 or later keeps that position inside the file.
    const int64_t lac = findLac(r, std::max<uint64_t>(behind, 1));
    if (lac < 1 || rbRead(r, uint64_t(lac) - 1, 4, sig) != stOk) return false;
    at = uint64_t(lac) + 3;
  }
  if (std::memcmp(sig, "fLaC", 4) != 0) return false;
  for (;;) {
    uint8_t head[4];
    // Once the signature is found, a failed read only ends the walk: the stream still counts as
    // read, with what was gathered so far.
    if (rbRead(r, at, sizeof head, head) != stOk) break;
    const bool last = head[0] & 0x80;
    const uint8_t type = head[0] & 0x7F;
    const uint32_t length = uint32_t(head[1]) << 16 | uint32_t(head[2]) << 8 | head[3];
    const uint64_t data = at + 4;
    // A block that runs past the end of the file is not read.
    if (length && length <= r->fileSize - std::min(data, uint64_t(r->fileSize))) {
      if (type == flacStreamInfo) readStreamInfo(r, data, length, h);
      else if (type == flacVorbisComment) flacReadComments(r, data, length, h);
      else if (type == flacPicture) readPicture(r, data, data + length, h);
    }
    if (last) break;
    at = data + length;
  }
  return true;
}

uint8_t flacScan(const strBlock& path, FDA* itemData, DA* preview, miReadOptions* request) {
  // The null test has to come first, since the next condition reads through request.
  if (!request || request->prfDisarmFLAC == 1 || !strEndsWithAnsi(path, ".FLAC", 0)) return 0;
  miAudioFormat format{};
  format.parse = parseFlac;
  format.mediaType = mtFLAC;
  format.reportValues = true;
  return miReadAudioFile(path, itemData, preview, request, format, nullptr);
}

strBlock flacInfoText(const mediaInfoRecord& r, bool) {
  strBlock s = strFromDuration(r.word2(), false, false, false, false);
  strAppendFormat(&s, u" FLAC %i channels", int32_t(r.word12()));
  // A bit rate or sample rate of 0 drops its part with the comma and the unit. The caller frees
  // the returned block.
  if (r.word4()) {
    strAppendView(&s, u", ");
    strAppendSize(&s, r.word4(), 1);
    strAppendView(&s, u" ");
    strAppend(&s, strFromResource(strIdKbps), true);
  }
  if (r.word8()) {
    strAppendView(&s, u", ");
    strAppendSize(&s, r.word8(), 1);
    strAppendView(&s, u" ");
    strAppend(&s, strFromResource(strIdHz), true);
  }
  return s;
}

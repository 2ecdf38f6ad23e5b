// Module audioCd: the MusicBrainz and the freedb disc ids of a table of
// contents in the drive form.
#include <algorithm>
#include <cstdio>
#include <string>

#include "core/log.h"
#include "core/sha1.h"
#include "readers/media/audioCd.h"
#include "system/debug.h"

namespace {

// The offset of track i in the id's input: the tracks from the first to
// the last audio track, data tracks among them included, as the service
// computes its ids; 0 for the others.
uint32_t idOffset(const cdTocRecord& t, uint32_t i) {
  return i >= t.firstTrack && i <= t.lastAudioTrack ? t.entries[i].offset : 0;
}

// Base64 with the alphabet of the MusicBrainz disc id and its padding "-".
std::u16string discIdBase64(const uint8_t* bytes, size_t n) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._";
  std::u16string out;
  for (size_t i = 0; i < n; i += 3) {
    const uint32_t b0 = bytes[i], b1 = i + 1 < n ? bytes[i + 1] : 0, b2 = i + 2 < n ? bytes[i + 2] : 0;
    const uint32_t v = b0 << 16 | b1 << 8 | b2;
    out.push_back(char16_t(kAlphabet[v >> 18 & 63]));
    out.push_back(char16_t(kAlphabet[v >> 12 & 63]));
    out.push_back(i + 1 < n ? char16_t(kAlphabet[v >> 6 & 63]) : u'-');
    out.push_back(i + 2 < n ? char16_t(kAlphabet[v & 63]) : u'-');
  }
  return out;
}

}  // namespace

strBlock drveMbDiscId(cdTocRecord toc) {
  sha1Context ctx;
  sha1Init(&ctx);
  char hex[16];
  std::snprintf(hex, sizeof hex, "%02X", unsigned(toc.firstTrack));
  sha1Update(&ctx, hex, 2);
  std::snprintf(hex, sizeof hex, "%02X", unsigned(toc.lastAudioTrack));
  sha1Update(&ctx, hex, 2);
  std::snprintf(hex, sizeof hex, "%08X", unsigned(toc.entries[cdLeadOutEntry].offset));
  sha1Update(&ctx, hex, 8);
  for (uint32_t i = 1; i <= cdMaxTracks; ++i) {
    std::snprintf(hex, sizeof hex, "%08X", unsigned(idOffset(toc, i)));
    sha1Update(&ctx, hex, 8);
  }
  uint8_t digest[20];
  sha1Final(digest, &ctx);
  strBlock id = strFromView(discIdBase64(digest, sizeof digest));

  if (logLevelWritten(logDetail)) {
    std::string text = std::to_string(toc.firstTrack) + ' ' + std::to_string(toc.lastTrack) + ' ' +
                       std::to_string(toc.entries[cdLeadOutEntry].offset) + ' ';
    for (uint32_t i = 1; i <= cdMaxTracks; ++i) text += std::to_string(idOffset(toc, i)) + ' ';
    strBlock line = strFromFileName(text);
    logStr(logDetail, line, 0, 0, LOGSRC, __LINE__);
    memFreeDA(&line);
  }
  return id;
}

uint32_t cdFreedbNumber(const uint32_t* starts, uint32_t count, uint32_t leadOut) {
  uint32_t sum = 0;
  for (uint32_t i = 0; i < count; ++i)
    for (uint32_t s = starts[i] / cdFramesPerSecond; s; s /= 10) sum += s % 10;
  const uint32_t seconds = leadOut / cdFramesPerSecond - (count ? starts[0] / cdFramesPerSecond : 0);
  return (sum % 0xFF) << 24 | seconds << 8 | count;
}

uint32_t drveFreedbNumber(const cdTocRecord& toc) {
  // Tracks 1 to the last audio track (as libdiscid counts them, also on a
  // disc whose first track is not 1).
  uint32_t starts[cdMaxTracks];
  const uint32_t count = std::min<uint32_t>(toc.lastAudioTrack, cdMaxTracks);
  for (uint32_t i = 1; i <= count; ++i) starts[i - 1] = toc.entries[i].offset;
  return cdFreedbNumber(starts, count, toc.entries[cdLeadOutEntry].offset);
}

strBlock drveFreedbId(cdTocRecord toc) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", unsigned(drveFreedbNumber(toc)));
  return strFromAnsi(text);
}

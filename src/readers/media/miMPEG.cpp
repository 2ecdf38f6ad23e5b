// Module miMPEG: the MPEG video reader.
#include "readers/media/miMPEG.h"

#include <cstdlib>
#include <cstring>

#include "core/byteOrder.h"
#include "core/log.h"
#include "core/itemEntries.h"
#include "readers/media/miConventions.h"
#include "readers/media/miMOV.h"
#include "readers/media/miMovieFrame.h"
#include "readers/media/xmpHooks.h"
#include "system/debug.h"
#include "system/fileTypeEngine.h"
#include "system/rbReader.h"

int64_t mpegFindStartCode(rbReader* r, uint64_t start, uint8_t wanted, uint8_t* code) {
  const uint64_t size = r->fileSize;
  if (code) *code = 0;
  // Besides the very short files, this keeps the unsigned size - 4 below from wrapping round to a
  // huge limit.
  if (size <= 10) return 0;
  for (uint64_t at = start; at < size - 4; ++at) {
    uint8_t b[4];
    if (rbRead(r, at, 4, b) != stOk) return -1;
    if (b[2] > 1) {
      at += 2;  // no start code can begin in the next two bytes
      continue;
    }
    if (b[0] == 0 && b[1] == 0 && b[2] == 1) {
      if (code) *code = b[3];
      if (wanted == 0 || b[3] == wanted) return int64_t(at);
      // With the loop's own step the search goes on four bytes later, right behind the code byte:
      // after an unwanted code at 7 the next read is at 11.
      at += 3;
    }
  }
  if (code) *code = 0;
  return 0;
}

mpegSequence mpegParseSequence(const uint8_t h[12]) {
  static const float rates[] = {0, 24000.0f / 1001, 24, 25, 30000.0f / 1001, 30, 50, 60000.0f / 1001, 60};
  mpegSequence s{};
  // Width and height share the byte h[5]. The bytes 16 01 20 give 0x160 = 352 and 0x120 = 288.
  s.width = uint32_t(h[4]) << 4 | h[5] >> 4;
  s.height = uint32_t(h[5] & 15) << 8 | h[6];
  s.rateCode = h[7] & 15;
  s.frameRate = s.rateCode < 9 ? rates[s.rateCode] : 0;
  s.bitRate = uint32_t(h[8]) << 10 | uint32_t(h[9]) << 2 | h[10] >> 6;
  // The variable-rate mark becomes zero, so the caller has one test for a rate it cannot divide
  // by.
  if (s.bitRate == mpegVariableRate) s.bitRate = 0;
  return s;
}

uint8_t miGetMPEGInfo(const strBlock& path, FDA* itemData, DA* preview, miReadOptions* request) {
  if (!request || !itemData) return 0;
  uint32_t code = 0;
  ftTypeCodeOfPath(path, &code);
  movieInfoRecord m{};
  m.coverArtStream = -1;
  TLVBuffer values{};
  uint8_t made = miMoviePreviewStage(path, preview, request, &m, &values, "MPG", code, true);
  // Each return from here on goes through done, which frees the tagged values and reads the XMP.
  // The values must therefore be stored before it is called.
  auto done = [&](uint8_t result) {
    std::free(values.data);
    miReadMediaXmp(path, itemData, preview, &made, request, 0);
    return result;
  };
  if (made && m.height) {
    mediaInfoRecord r = miMovieRecord(m, mtMpegMovie);
    r.setWord12(0);
    memChFDA(itemData, 0, fdaMediaInfo, miRecordSize, r.bytes);
    miReportMovie(m, request, mtMpegMovie);
    // The item holds a media-info record: it counts as one with metadata.
    request->gotTags = 1;
    // The stored record has its codec field cleared, but the request still gets the codec, with
    // its bytes reversed.
    request->codecCode = __builtin_bswap32(m.videoCodec);
    miSetMovieValues(&values, m, true);
    miStoreMovieValues(itemData, values, request);
    return done(1);
  }
  if (!request->scnMovieInfos) return done(request->gotPreview);
  rbReader reader{};
  if (miOpenReader(path, &reader) != stOk) return done(0);
  uint8_t found = 0;
  const int64_t at = mpegFindStartCode(&reader, 0, 0xB3, &found);
  uint8_t h[12];
  // Offset 0 can mean a header at the very start or no header at all; only the code byte tells
  // them apart.
  if (at < 0 || found != 0xB3) {
    rbClose(&reader);
    return done(0);
  }
  if (rbRead(&reader, uint64_t(at), sizeof h, h) != stOk) {
    rbClose(&reader);
    return done(0);
  }
  const uint64_t size = reader.fileSize;
  rbClose(&reader);
  const mpegSequence s = mpegParseSequence(h);
  movieInfoRecord facts{};
  facts.width = s.width;
  facts.height = s.height;
  facts.frameRate = s.frameRate;
  // Whole-number division in 64 bits: 2,012 bytes at rate value 3 give 16,096 / 1,200 = 13
  // seconds. A stream shorter than one second gives 0 and so also takes the ffmpeg path below.
  if (s.bitRate) facts.duration = double((size - uint64_t(at)) * 8 / (uint64_t(s.bitRate) * 400));
  if (facts.duration == 0 && request->scnFFmpegReadThumbnail) {
    const movieInfoRecord probe = miMovieToolTable().movieInfo(path, nullptr, nullptr);
    if (probe.duration > 0) facts.duration = probe.duration;
  }
  mediaInfoRecord r = miMovieRecord(facts, mtMpegMovie);
  memChFDA(itemData, 0, fdaMediaInfo, miRecordSize, r.bytes);
  request->gotMediaInfo = 1;
  request->mediaType = mtMpegMovie;
  request->gotTags = 1;
  request->pictureWidth = s.width;
  request->pictureHeight = s.height;
  request->frameRate = s.frameRate;
  request->duration = miWholeSeconds(facts.duration);
  // The preview stage worked on the same buffer, so a frame rate it left is dropped before the
  // header's facts are set.
  memDeleteTLV(&values, tvFrameRate);
  miSetMovieValues(&values, facts, false);
  miStoreMovieValues(itemData, values, request);
  return done(1);
}

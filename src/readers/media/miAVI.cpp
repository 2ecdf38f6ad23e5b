// Module miAVI: the AVI reader.
#include "readers/media/miAVI.h"

#include <cstdlib>
#include <cstring>

#include "core/byteOrder.h"
#include "core/log.h"
#include "core/itemEntries.h"
#include "readers/media/miConventions.h"
#include "readers/media/miMovieFrame.h"
#include "readers/media/xmpHooks.h"
#include "system/debug.h"
#include "system/fileTypeEngine.h"
#include "system/rbReader.h"

namespace {

// The comparison is exact, so case and padding count: "AVI " matches with its trailing space. At
// least four bytes must be readable at p.
bool is(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

// length frames at rate / scale frames a second, in whole seconds; 0 (not
// known) for scale or rate 0 and for a time that 32 bits cannot hold, which
// only a rate near zero from a damaged header gives.
uint32_t runningTime(uint32_t length, uint32_t scale, uint32_t rate) {
  if (!scale || !rate) return 0;
  // Worked in double, so length * scale cannot wrap 32 bits: 300 frames at scale 1001 and rate
  // 30000 give 10.01.
  const double seconds = double(length) * double(scale) / double(rate);
  // The bound is tested before the cast, as converting a double beyond uint32_t is undefined.
  return seconds < 4294967296.0 ? uint32_t(seconds) : 0;
}

}  // namespace

// Walks fixed offsets and does not follow chunk sizes. *out stays zeroed unless the result is 1,
// since no field is set before the "vids" test. The caller treats 0 and -1 differently: -1 also
// cancels a success of the preview stage.
int32_t aviReadHeader(rbReader* r, aviHeader* out) {
  *out = aviHeader{};
  uint8_t b[64];
  if (rbRead(r, 0, 12, b) != stOk || !is(b, "RIFF") || !is(b + 8, "AVI ")) return -1;
  if (rbRead(r, 12, 12, b) != stOk) return -1;
  if (!is(b + 8, "hdrl") || r->fileSize <= 32) return 0;
  if (rbRead(r, 24, 4, b) != stOk) return -1;
  if (!is(b, "avih")) return 0;
  uint8_t main[56];
  // The second read reuses b, which now holds the list header at 88, so its type is at b + 8.
  if (rbRead(r, 32, sizeof main, main) != stOk || rbRead(r, 88, 12, b) != stOk) return -1;
  if (!is(b + 8, "strl")) return 0;
  if (rbRead(r, 100, 4, b) != stOk) return -1;
  if (!is(b, "strh")) return 0;
  // From here b starts at file offset 108, so scale is at b + 20 and not at 128.
  if (rbRead(r, 108, 64, b) != stOk) return -1;
  // Another stream first (sound): its rate is no frame rate.
  if (!is(b, "vids")) return 0;
  out->width = getLE32(main + 32);
  out->height = getLE32(main + 36);
  std::memcpy(out->handler, b + 4, 4);
  out->scale = getLE32(b + 20);
  out->rate = getLE32(b + 24);
  out->length = getLE32(b + 32);
  out->frameRate = out->scale ? float(double(out->rate) / double(out->scale)) : 0.0f;
  out->seconds = runningTime(out->length, out->scale, out->rate);
  return 1;
}

// The preview stage may store a record first; a header that is found then replaces it. A header
// result of 0 leaves the first record and its success standing.
uint8_t miGetAVIInfo(const strBlock& path, FDA* itemData, DA* preview, miReadOptions* request) {
  if (!request || !itemData) return 0;
  movieInfoRecord m{};
  m.coverArtStream = -1;
  TLVBuffer values{};
  bool staged = false;
  uint8_t made = miMoviePreviewStage(path, preview, request, &m, &values, "AVI", ftCode(".AVI"), false);
  if (made && m.width && m.height) {
    mediaInfoRecord r = miMovieRecord(m, mtAviMovie);
    if (memChFDA(itemData, 0, fdaMediaInfo, miRecordSize, r.bytes) == stOk) {
      miReportMovie(m, request, mtAviMovie);
      miSetMovieValues(&values, m, true);
      miStoreMovieValues(itemData, values, request);
      staged = true;
    }
  }
  uint8_t result = staged;
  // Without movie information the header is not read, and the answer is the preview flag instead
  // of result.
  if (!request->scnMovieInfos) {
    std::free(values.data);
    miReadMediaXmp(path, itemData, preview, &made, request, 0);
    return request->gotPreview;
  }
  rbReader reader{};
  if (miOpenReader(path, &reader) == stOk) {
    aviHeader h{};
    const int32_t found = aviReadHeader(&reader, &h);
    rbClose(&reader);
    if (found < 0) result = 0;
    if (found == 1) {
      movieInfoRecord facts{};
      facts.width = h.width;
      facts.height = h.height;
      facts.frameRate = h.frameRate;
      facts.duration = h.seconds;
      // Read big-endian here and little-endian for codecCode below, from the same four handler
      // bytes.
      facts.videoCodec = getBE32(h.handler);
      mediaInfoRecord r = miMovieRecord(facts, mtAviMovie);
      memChFDA(itemData, 0, fdaMediaInfo, miRecordSize, r.bytes);
      request->mediaType = mtAviMovie;
      request->frameRate = h.frameRate;
      request->pictureWidth = h.width;
      request->pictureHeight = h.height;
      request->codecCode = getLE32(h.handler);
      if (!request->duration) request->duration = h.seconds;
      request->gotMediaInfo = 1;
      request->gotTags = 1;
      // A whole rate such as 25 gets no tag, so a fractional one left from the preview stage would
      // otherwise stay beside it.
      memDeleteTLV(&values, tvFrameRate);
      miSetMovieValues(&values, facts, false);
      miStoreMovieValues(itemData, values, request);
      result = 1;
    }
  } else {
    result = 0;
  }
  std::free(values.data);
  miReadMediaXmp(path, itemData, preview, &made, request, 0);
  return result;
}

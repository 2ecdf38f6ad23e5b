// Module miMovieFrame: the movie readers' shared steps.
#include "readers/media/miMovieFrame.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/log.h"
#include "core/itemEntries.h"
#include "readers/media/imagingHooks.h"
#include "readers/media/miConventions.h"
#include "readers/media/miMOV.h"
#include "system/debug.h"

// Turns the facts in a movieInfoRecord into the forms a movie reader hands on: a fixed record,
// tagged values and fields of the request. The record's fields are narrow, so fractional rates and
// long running times go into the tagged values too, which are gathered in a buffer first and then
// stored on the item in one call. The preview stage tries its sources in turn, passes the same
// facts record to the movie tools, and stops at the first source that yields bytes.
bool miFractionalRate(float rate) { return rate != 0.0f && rate != std::trunc(rate); }

uint32_t miWholeSeconds(double duration) {
  // Written as a negated test so that NaN, which fails every comparison, gives 0 as well.
  if (!(duration > 0)) return 0;
  // Converting a double beyond the target's range is undefined in C++, so large values are capped
  // before the cast.
  return duration >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(duration);
}

namespace {
// Saturates instead of wrapping: a width of 70,000 is kept as 65,535, not 4,464.
uint16_t low16(uint32_t v) { return uint16_t(v > 0xFFFF ? 0xFFFF : v); }
}  // namespace

mediaInfoRecord miMovieRecord(const movieInfoRecord& m, uint16_t type) {
  mediaInfoRecord r = miNewRecord(type);
  miRecordSeconds(&r, miWholeSeconds(m.duration));
  r.setSize(low16(m.width), low16(m.height));
  // The cast drops the fraction, so 29.97 is kept as 29; miSetMovieValues keeps the exact rate.
  r.setWord8(m.frameRate > 0 && m.frameRate < 4294967295.0f ? uint32_t(m.frameRate) : 0);
  r.setWord12(m.videoCodec);
  return r;
}

void miSetMovieValues(TLVBuffer* values, const movieInfoRecord& m, bool withBitrate) {
  if (miFractionalRate(m.frameRate)) {
    const float rate = m.frameRate;
    memSetTLV(values, tvFrameRate, sizeof rate, &rate);
  }
  const uint32_t seconds = miWholeSeconds(m.duration);
  if (seconds > miRecordMaxSeconds) memSetTLV(values, tvDuration, sizeof seconds, &seconds);
  if (withBitrate && m.bitRate) memSetTLV(values, tvVideoBitRate, sizeof m.bitRate, &m.bitRate);
}

void miStoreMovieValues(FDA* itemData, const TLVBuffer& values, miReadOptions* request) {
  // An empty buffer leaves the item's entry and the flag untouched; the size test keeps the 32-bit
  // cast below from cutting the length.
  if (!values.used || !values.data || values.used > 0xFFFFFFFFu) return;
  if (memChFDA(itemData, 0, fdaTaggedValues, uint32_t(values.used), values.data) == stOk)
    request->gotTaggedValues = 1;
}

void miReportMovie(const movieInfoRecord& m, miReadOptions* request, uint16_t type) {
  request->pictureWidth = m.width;
  request->pictureHeight = m.height;
  request->frameRate = m.frameRate;
  request->previewWidth = m.previewWidth;
  request->previewHeight = m.previewHeight;
  request->gotMediaInfo = 1;
  request->mediaType = type;
  request->duration = miWholeSeconds(m.duration);
  request->bitRate = m.bitRate;
  request->codecCode = __builtin_bswap32(m.videoCodec);
  request->channels = m.audioStreams;
  request->subtitleStreams = uint16_t(std::min<uint32_t>(m.subtitleStreams, 0xFFFF));
  request->chapterCount = m.chapters;
  request->nonSquarePixels = m.nonSquarePixels;
  request->audioCodec = m.audioCodec;
}

uint8_t miMoviePreviewStage(const strBlock& path, DA* preview, miReadOptions* request, movieInfoRecord* m,
                            TLVBuffer* values, const char* prefix, uint32_t typeCode, bool shell) {
  // The cap keeps the edge positive when it is later cast to int16_t for layerFrame.
  const uint16_t edge = uint16_t(std::min<uint32_t>(request->moviePreviewSize, 0x7FFF));
  const int16_t percent = int16_t(std::min<uint32_t>(request->moviePreviewPosition, 100));
  if (!request->scnMoviePreviews || !edge || !preview || miHasBytes(*preview)) return 0;
  const miMovieTools& tools = miMovieToolTable();
  auto line = [&](const char* source, uint64_t bytes) {
    const std::string text = std::string(prefix) + ": thumbnail read via " + source + ". ";
    logMsgStr(logDetail, path, text.c_str(), typeCode, int64_t(bytes), 0, LOGSRC, __LINE__);
  };
  DA frame{};
  if (request->scnFFmpegReadThumbnail) {
    tools.thumbnail(&frame, path, percent, -1.0, edge, m, !request->noEarlyFrameRetry, false, nullptr,
                    request->scnPreferMP4coverArt, values, 6000);
    if (miHasBytes(frame)) {
      // The struct copy hands frame's buffer over to preview, so frame must not be freed on this
      // path.
      memFreeDA(preview);
      *preview = frame;
      request->gotPreview = 1;
      line("ffmpeg", preview->count);
      return 1;
    }
    memFreeDA(&frame);
  }
  tools.layerFrame(&frame, path, int16_t(edge), percent, m);
  if (miHasBytes(frame)) {
    line("DS", frame.count);
  } else {
    memFreeDA(&frame);
    uint64_t n = 0;
    uint8_t* bytes = shell && request->shellThumbsAllowed ? miImaging().shellPreviewBlob(path, edge, &n) : nullptr;
    if (bytes && n) {
      line("Shell", n);
      miImaging().blobFromBytes(&frame, bytes, n);
    }
    // Runs on every path of this branch; free accepts null, and a block that came with length 0 is
    // released too.
    std::free(bytes);
  }
  if (!miHasBytes(frame)) {
    memFreeDA(&frame);
    return 0;
  }
  memFreeDA(preview);
  *preview = frame;
  request->gotPreview = 1;
  return 1;
}

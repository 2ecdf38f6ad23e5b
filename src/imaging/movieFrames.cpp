// Movie frames: frame grabs through ffmpeg's hooks and the movie layer, frame series, cover pictures.
#include "imaging/movieFrames.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "core/serviceTable.h"
#include "core/upcalls.h"
#include "prefs/optionIds.h"
#include "system/debug.h"
#include "system/fileTypeEngine.h"

namespace {

// Gets JPEG frames out of movie files, one at a time or as a series, by two routes: the registered
// ffmpeg hooks and the movie layer. gdiMovieThumbBlob and gdiMovieFrames ask the hooks first and
// turn to the layer when nothing came back; the default hooks return nothing, so an unregistered
// table simply falls through. On the layer's route a movie is opened and its facts checked,
// framePicture decodes and scales, encodeFrame makes the JPEG, and the movie is closed before the
// result is returned. The sizes noted on the way end up in the movie record.
uint8_t* noFrame(const strBlock&, int16_t, int16_t, uint64_t* length) {
  if (length) *length = 0;
  return nullptr;
}
FDA noFrames(const strBlock&, int16_t, uint32_t, movieInfoRecord*) { return FDA{}; }

constinit serviceTable<gdiMovieToolHooks> g_tools{{noFrame, noFrames}};

bool disarmedDS() { return prefsUp().getBool(prfDisarmDS); }

// Both are tested because a set can have memory reserved and still hold no entry, as when the
// first frame of a series fails.
bool holdsFrames(const FDA& f) { return f.capacity && f.used; }

void layerLog(const char* line) {
  // The line goes in as an argument, not as the format, so a percent sign in a message does no
  // harm.
  logFmt(logDetail, LOGSRC, __LINE__, "movie layer: %s", line);
}

// The picture of an open movie at the time; scaled by the frame rule.
gdiPicture* framePicture(pf::movieSource* movie, double seconds, int16_t edge, bool firstFrameFallback,
                         gdiFrameSizes* sizes, bool* scaleFailed) {
  pf::movieFrame frame;
  // The limit is shifted from mebibytes to bytes; the cast comes first so that 4096 and more do
  // not overflow 32 bits.
  const uint64_t limit = uint64_t(gdiAllocationLimit()) << 20;
  if (!pf::movieFrameAt(movie, seconds, false, limit, &frame) &&
      !(firstFrameFallback && pf::movieFrameAt(movie, 0, true, limit, &frame)))
    return nullptr;
  gdiPicture* picture =
      gdiBitmapFromRgb(frame.width, frame.height, 24, frame.rgb.data(), frame.rgb.size(), 0, nullptr);
  if (!picture) return nullptr;
  // Noted before scaling, so these are the decoded sizes; encodeFrame adds those of the finished
  // picture.
  if (sizes) sizes->width = frame.width, sizes->height = frame.height;
  // An edge of 0 has to be caught by the first test, as 0 is below both sides of a real frame. At
  // edge 320, a frame of 1920 × 1080 is scaled, while one of 640 × 300 stays as it is.
  if (edge > 0 && uint32_t(edge) < frame.width && uint32_t(edge) < frame.height) {
    gdiPicture* scaled = nullptr;
    if (gdiScaleImage(picture, edge, &scaled, nullptr, false) == stOk && scaled) {
      delete picture;
      // When scaling fails, the full-size picture is still returned, and only a caller that passed
      // scaleFailed learns of it.
      picture = scaled;
    } else if (scaleFailed) {
      *scaleFailed = true;
    }
  }
  return picture;
}

uint8_t* encodeFrame(gdiPicture* picture, uint64_t* length, gdiFrameSizes* sizes) {
  uint8_t* bytes = nullptr;
  uint64_t n = 0;
  // Clearing both keeps the count at 0 whenever the bytes are null.
  if (gdiEncodeToMemory(picture, &bytes, &n, picJpeg, jpegPreviewQuality) != stOk) bytes = nullptr, n = 0;
  if (bytes && sizes) sizes->previewWidth = uint16_t(picture->width()), sizes->previewHeight = uint16_t(picture->height());
  if (length) *length = n;
  return bytes;
}

// The movie opened for the readers' frame grabber; the failures logged as
// the design words them.
pf::movieSource* openForDS(const strBlock& path, pf::movieFacts* facts) {
  std::string why;
  pf::movieSource* movie = pf::movieOpen(strToFileName(path), &why);
  if (!movie) {
    logMsgStr(logDetail, path, "DS failed opening the movie file: ", 0, 0, 0, LOGSRC, __LINE__);
    return nullptr;
  }
  *facts = pf::movieFactsOf(movie);
  // Frame positions are computed from the running time, so a movie without one is refused like one
  // without a frame size. It is closed here because the caller only gets null.
  if (!facts->width || !facts->height || facts->duration <= 0) {
    logMsgStr(logDetail, path, "DS failed when reading the movie file: ", 0, 0, 0, LOGSRC, __LINE__);
    pf::movieClose(movie);
    return nullptr;
  }
  return movie;
}

}  // namespace

movieInfoRecord gdiMovieInfoOf(const pf::movieFacts& facts, const gdiFrameSizes& sizes) {
  movieInfoRecord info{};
  info.duration = facts.duration;
  info.frameRate = facts.frameRate;
  // The size of a frame really decoded wins over the movie's stated one; 0 means that no frame was
  // decoded.
  info.width = sizes.width ? sizes.width : facts.width;
  info.height = sizes.height ? sizes.height : facts.height;
  info.videoCodec = facts.codec;
  info.audioStreams = facts.audioStreams;
  info.previewWidth = sizes.previewWidth;
  info.previewHeight = sizes.previewHeight;
  return info;
}

double gdiFramePercent(int32_t percent) {
  if (percent < 0 || percent > 100) return 22;
  if (percent == 0) return 0.4;
  if (percent == 100) return 99.6;
  return percent;
}

uint32_t gdiFormatOfBytes(const void* bytes, uint64_t length) {
  switch (ftSniffMagic(bytes, length)) {
    case ftCode(".JPG"): return picJpeg;
    case ftCode(".PNG"): return picPng;
    case ftCode("TIFF"): return picTiff;
    case ftCode(".BMP"): return picBmp;
    default: return 0;
  }
}

void gdiCoverArtBlob(imgBlob* out, const void* bytes, uint64_t length, bool resize, int16_t edge) {
  if (!out) return;
  *out = imgBlob{};
  if (!bytes || !length) return;
  // Only the first bytes are looked at, so a damaged JPEG is copied as well, without an attempt to
  // decode it.
  if (!resize && gdiFormatOfBytes(bytes, length) == picJpeg) {
    gdiBlobFromBytes(out, bytes, length);
    return;
  }
  gdiPicture* picture = nullptr;
  if (gdiDecodeFromMemory(bytes, length, &picture) != stOk || !picture) return;
  if (picture->width() && picture->height()) {
    gdiPicture* scaled = nullptr;
    // If scaling fails, the cover is encoded at its full size rather than dropped.
    if (resize && edge > 0 && gdiScaleImage(picture, edge, &scaled, nullptr, false) == stOk && scaled) {
      delete picture;
      picture = scaled;
    }
    gdiEncodeBlob(out, picture, picJpeg, jpegPreviewQuality);
  }
  delete picture;
}

uint8_t* gdiMovieFrameJpeg(pf::movieSource* movie, double seconds, int16_t edge, bool firstFrameFallback,
                           uint64_t* length, gdiFrameSizes* sizes) {
  if (length) *length = 0;
  gdiPicture* picture = framePicture(movie, seconds, edge, firstFrameFallback, sizes, nullptr);
  if (!picture) return nullptr;
  uint8_t* bytes = encodeFrame(picture, length, sizes);
  delete picture;
  return bytes;
}

uint32_t gdiMovieSeries(pf::movieSource* movie, int16_t edge, uint32_t count, uint64_t durationMs, FDA* out,
                        gdiFrameSizes* sizes) {
  // Refused calls return before the set is created, so out keeps whatever the caller put there.
  if (!out || !movie || count < 1 || count > gdiMaxSeriesFrames) return 0;
  if (memInitFDA(out, count * gdiFrameReserve, true) != stOk) return 0;
  // For 10000 ms and 3 frames the step is 3333, giving the times 1666, 4999 and 8332 with ids 1, 4
  // and 8; the next, 11665, is past the end.
  uint64_t step = durationMs / count;
  // The step is 0 when there are fewer milliseconds than frames, and the loop would then never
  // advance. With 600 ms and 900 frames, the step of 1000 yields a single frame at 500 ms.
  if (step == 0) step = 1000;
  uint32_t made = 0;
  for (uint64_t t = step / 2; t <= durationMs; t += step) {
    bool scaleFailed = false;
    gdiPicture* picture = framePicture(movie, double(t) / 1000.0, edge, false, sizes, &scaleFailed);
    if (!picture) break;
    uint64_t n = 0;
    uint8_t* bytes = encodeFrame(picture, &n, sizes);
    delete picture;
    if (!bytes) break;
    // Ids are cut to whole seconds, so steps below 1000 ms repeat them: 250 and 750 ms both get id
    // 0.
    const statusCode rc = memAFDae(out, uint32_t(t / 1000), gdiFrameEntryType, uint32_t(n), bytes);
    std::free(bytes);
    if (rc != stOk) break;
    ++made;
    // A frame that could not be scaled is kept, but no further one is made.
    if (scaleFailed) break;
  }
  return made;
}

uint8_t* gdiMovieFrameDS(const strBlock& path, int16_t edge, int16_t percent, uint64_t* length,
                         movieInfoRecord* info) {
  if (length) *length = 0;
  // Tested first, so that with the option set the movie is not even opened.
  if (disarmedDS()) return nullptr;
  pf::movieFacts facts{};
  pf::movieSource* movie = openForDS(path, &facts);
  if (!movie) return nullptr;
  gdiFrameSizes sizes{};
  // In a movie of 10 seconds, 50 % is 5 s and 100 % is 9.96 s.
  const double seconds = facts.duration * gdiFramePercent(percent) / 100.0;
  uint8_t* bytes = gdiMovieFrameJpeg(movie, seconds, edge, false, length, &sizes);
  // Closed before the bytes are checked, so both ways out leave no open movie behind.
  pf::movieClose(movie);
  if (!bytes) {
    logMsgStr(logDetail, path, "DS getBitmapBits failed when reading the movie file: ", 0, 0, 0, LOGSRC, __LINE__);
    return nullptr;
  }
  if (info) *info = gdiMovieInfoOf(facts, sizes);
  return bytes;
}

FDA gdiMovieFramesDS(const strBlock& path, int16_t edge, uint32_t count, movieInfoRecord* info) {
  FDA frames{};
  if (disarmedDS()) return frames;
  pf::movieFacts facts{};
  pf::movieSource* movie = openForDS(path, &facts);
  if (!movie) return frames;
  gdiFrameSizes sizes{};
  const uint32_t made = gdiMovieSeries(movie, edge, count, uint64_t(facts.duration * 1000.0), &frames, &sizes);
  pf::movieClose(movie);
  // Logs only a series that broke off part way; one without any frame passes silently here.
  if (made && made < count)
    logMsgStr(logDetail, path, "DS getBitmapBits failed when reading the movie file: ", 0, made, count, LOGSRC,
              __LINE__);
  // Filled in once the movie has opened, even if no frame was made; the preview sizes are then 0.
  if (info) *info = gdiMovieInfoOf(facts, sizes);
  if (made == count && holdsFrames(frames))
    logMsgStr(logDetail, path, "gdi: movie previews generated by DS. ", 0, count, int64_t(frames.used), LOGSRC,
              __LINE__);
  return frames;
}

const gdiMovieToolHooks& gdiMovieTools() { return g_tools.get(); }
void setGdiMovieToolHooks(const gdiMovieToolHooks* t) { g_tools.set(t); }

void gdiMovieThumbBlob(imgBlob* out, const strBlock& path, int16_t edge, int16_t percent) {
  if (!out) return;
  *out = imgBlob{};
  uint64_t n = 0;
  uint8_t* bytes = gdiMovieTools().frameFFmpeg(path, edge, percent, &n);
  if (!bytes || !n) {
    // Frees a buffer that came with a count of 0 before the pointer is overwritten. The hook's
    // bytes must come from malloc, since they are released with free.
    std::free(bytes);
    bytes = gdiMovieFrameDS(path, edge, percent, &n, nullptr);
  }
  if (bytes && n) gdiBlobFromBytes(out, bytes, n);
  std::free(bytes);
}

FDA gdiMovieFrames(const strBlock& path, int16_t edge, uint32_t count, movieInfoRecord* info, gdiSeriesFn layer) {
  FDA frames = gdiMovieTools().framesFFmpeg(path, edge, count, info);
  if (!holdsFrames(frames)) {
    // An attempt without frames may still have reserved memory, which would leak if the set were
    // simply overwritten.
    memFreeFDA(&frames);
    // A null layer also means the movie layer's own series.
    frames = (layer ? layer : gdiMovieFramesDS)(path, edge, count, info);
  }
  if (!holdsFrames(frames)) {
    memFreeFDA(&frames);
    frames = gdiMovieTools().framesFFmpeg(path, edge, count, info);
  }
  // The last set is returned even when it holds no frames, so the caller frees it in either case.
  if (holdsFrames(frames))
    logMsg(logDetail, "preview images generated", count, int64_t(frames.used), LOGSRC, __LINE__);
  else
    logMsg(logDetail, "generating previews failed!", count, 0, LOGSRC, __LINE__);
  return frames;
}

void gdiMovieLayerStart() { pf::movieSetLogSink(layerLog); }

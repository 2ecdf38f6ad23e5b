// ffmpegEngine: the frame grab of movies with ffmpeg, the image engine's ffmpeg frames, the probe's debug preview.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/conversion.h"
#include "core/log.h"
#include "core/upcalls.h"
#include "imaging/movieFrames.h"
#include "platform/thisProcess.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"
#include "system/utilityPrc.h"
#include "tools/ffmpegEngine.h"

namespace {

uint32_t elapsedMs(std::chrono::steady_clock::time_point since) {
  return uint32_t(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}

bool isProRes(uint32_t codec) {
  for (const char* c : {"ap4h", "apch", "apcn", "apcs"})
    if (codec == ftCode(c)) return true;
  return false;
}

// "hlvFFEthumb-<rwTime>.<second × 1000 + ms>-<thread id>.png" in the tools'
// temp folder.
strBlock pngPath() {
  // The clock part reads 12345 at second 12 and 345 ms. The thread id keeps apart two threads that
  // grab at the same moment, so neither reads or deletes the other's picture.
  const pf::wallClock now = pf::clockNow();
  strBlock folder = ffeTempFolder();
  strBlock name = strFormat(u"hlvFFEthumb-%li.%li-%li.png", int64_t(cnvNowRwTime(true)),
                            int64_t(now.second) * 1000 + now.millis, pf::threadId());
  // The folder is this caller's own copy, so it can be extended into the full path and returned;
  // the caller frees it.
  feAddBackslash(&folder);
  strAppendView(&folder, strView(name));
  memFreeDA(&name);
  return folder;
}


}  // namespace

strBlock ffeJoinedWords(const std::vector<std::u16string>& words) {
  std::u16string t;
  // The words are joined without quoting, so a path with blanks cannot be split again; the text is
  // for reading, while the run gets its arguments one by one.
  for (const auto& w : words) {
    if (!t.empty()) t += u' ';
    t += w;
  }
  return strFromView(t, true);
}

std::u16string ffeAbsolutePath(const strBlock& path) {
  std::u16string file(strView(path));
  // An empty path stays empty rather than turning into the current folder. With the current folder
  // "/v", "clip.mov" becomes "/v/clip.mov".
  if (!file.empty() && file.front() != u'/') {
    strBlock cwd = feCurrentFolder();
    feAddBackslash(&cwd);
    file.insert(0, strView(cwd));
    memFreeDA(&cwd);
  }
  return file;
}

uint32_t ffeThumbnailTimeout(uint32_t videoCodec, uint32_t kbps, double seconds, uint32_t minimumMs) {
  uint32_t t = minimumMs;
  if (isProRes(videoCodec) || kbps > 12000) t = std::max<uint32_t>(t, 11000);
  // A negative length counts as 0 here. For example 20,000 kbit/s over 600 seconds give V =
  // 1,500,000, which passes the 800,000 tier but not the next, so a minimum of 6,000 ms becomes
  // 28,000.
  const double v = std::trunc(double(kbps) * std::max(seconds, 0.0) * 0.125);
  static const struct {
    double above;
    uint32_t ms;
  } tiers[] = {{60000, 16000}, {300000, 22000}, {800000, 28000}, {1600000, 36000}, {9600000, 49000}};
  // Every tier is tested and the largest time wins, so a higher minimum from the caller is never
  // lowered. A value equal to a limit does not reach that tier.
  for (const auto& tier : tiers)
    if (v > tier.above) t = std::max(t, tier.ms);
  return t;
}

std::vector<std::u16string> ffeThumbnailArguments(const strBlock& path, double seconds, bool coverMode,
                                                  int32_t coverStream, bool scaleFilter, const strBlock& png) {
  std::vector<std::u16string> a;
  if (!coverMode) {
    // The position has to stand before "-i": there ffmpeg seeks in the input, while behind it the
    // option would make it decode and drop everything up to that point.
    strBlock t = strFormat(u"%f", seconds);
    a.insert(a.end(), {u"-ss", std::u16string(strView(t))});
    memFreeDA(&t);
  }
  a.insert(a.end(), {u"-i", ffeAbsolutePath(path)});
  // Without a known stream no "-map" is given, and ffmpeg chooses the picture stream itself.
  if (coverMode && coverStream != -1) {
    std::u16string stream = u"0:";
    for (char c : std::to_string(uint32_t(coverStream))) stream += char16_t(c);
    a.insert(a.end(), {u"-map", stream});
  }
  a.insert(a.end(), {u"-f", u"image2", u"-update", u"1", u"-frames:v", u"1"});
  // Stretches the width by the sample aspect ratio so that the picture has square pixels: 720x576
  // with a ratio of 16:15 comes out as 768x576.
  if (scaleFilter) a.insert(a.end(), {u"-vf", u"scale=iw*sar:ih"});
  a.push_back(std::u16string(strView(png)));
  return a;
}

imgBlob ffeThumbnail(const strBlock& path, int16_t percent, double seconds, uint16_t size, movieInfoRecord* info,
                     bool retry, bool verbose, movieCameraRecord* camera, bool coverArt, TLVBuffer* values,
                     uint32_t minimumTimeoutMs) {
  imgBlob result{};
  if (!ffeReady()) return result;
  // All changes go to this copy. The caller's record is replaced only after the run, so the early
  // returns leave it as it was.
  movieInfoRecord w = info ? *info : movieInfoRecord{};

  bool fromPercent = false;
  double at = seconds;
  // Only a percentage needs the running time, so only this case probes the file; a position in
  // seconds works with the record as the caller gave it.
  if (seconds == -1.0 && percent != -1) {
    w = ffeMovieInfo(path, camera, values);
    // Without a usable running time a percentage has no position, so nothing is run.
    if (w.duration == 0 || w.duration == -1 || w.error != 0) return result;
    // The ends are pulled inwards, because the exact end has no frame to show. In a movie of 200
    // seconds, 0 gives 0.8, 50 gives 100 and 100 gives 199.2 seconds.
    at = percent == 0 ? w.duration * 0.4 / 100 : percent == 100 ? w.duration * 99.6 / 100 : percent * w.duration / 100;
    fromPercent = true;
  }
  // A record without an error is trusted about the cover stream, and lacking one falls back to a
  // normal frame. With an error in the record the request alone decides.
  const bool coverMode = w.error == 0 ? coverArt && w.coverArtStream != -1 : coverArt;
  const uint32_t timeout = ffeThumbnailTimeout(w.videoCodec, w.bitRate, w.duration, minimumTimeoutMs);

  strBlock program = ffeToolPath(false);
  strBlock png = pngPath();
  // After a probe the filter is added only for pixels known not to be square. For a position given
  // in seconds no probe ran here, so it is always added; square pixels pass through it unchanged.
  const std::vector<std::u16string> words =
      ffeThumbnailArguments(path, at, coverMode, w.coverArtStream, !fromPercent || w.nonSquarePixels, png);
  std::vector<strBlock> args;
  for (const auto& word : words) args.push_back(strFromView(word, true));

  strBlock out{};
  const auto started = std::chrono::steady_clock::now();
  // ffmpeg's text is collected only when the log would write it; otherwise it stays empty and the
  // log step further down is skipped.
  const statusCode st =
      uPrc(program, args, strBlock{}, logLevelWritten(logNormal) ? &out : nullptr, timeout, uPrcPipe, 1, uPrcReadBack, 0);
  const uint32_t ms = elapsedMs(started);
  if (st != stOk) logErr(st, LOGSRC, __LINE__);
  if (verbose) {
    strBlock line = strDuplicate(program);
    strAppendWChar(&line, u' ');
    strAppendView(&line, strView(ffeJoinedWords(words)));
    strSetTempMark(&line);
    logStr(logNormal, line, ms, st, LOGSRC, __LINE__);
  }

  imgSizeReport report{};
  const bool made = st == stOk && feExists(png);
  // The preview size is a signed 16-bit value, so a request such as 40,000 is cut to 32,767
  // instead of turning negative.
  if (made) gdiPreviewBlob(&result, png, scaleIfLarger, int16_t(std::min<uint32_t>(size, INT16_MAX)), &report, prvByType);
  if (!made) {
    logMsgStr(logNormal, png, "ffmpeg: preview generation failed, thumbnail not found. ", ftCode(".PNG"), timeout, ms,
              LOGSRC, __LINE__);
    if (!verbose) logMsgStr(logNormal, ffeJoinedWords(words), "ffmpeg command used: ", 0, st, ms, LOGSRC, __LINE__);
  }
  // Comes after the preview was read from the PNG and runs on failure too, so a half-written
  // picture does not stay in the temp folder.
  feDelete(png, false);
  memFreeDA(&png);
  // Either the log takes the marked text or it is freed here, never both. A failed grab logs it
  // even when the call is not verbose.
  if ((verbose || !imgBlobHasData(result)) && strLength(out)) {
    strSetTempMark(&out);
    logStr(logDetail, out, ms, 0, LOGSRC, __LINE__);
  } else {
    memFreeDA(&out);
  }
  memFreeDA(&program);

  // The picture size of the record, as the frame showed it.
  if ((w.nonSquarePixels || w.width == 0) && report.sourceWidth) {
    // A cover picture tells nothing about the movie's own frame, so the width is worked out from
    // the height: 576 lines at 16:9 give 1024.
    if (coverMode) {
      w.width = uint32_t(float(w.height) * w.displayAspect);
    } else {
      logFmt(logDetail, LOGSRC, __LINE__,
             "adapting movie dimensions to those found in the preview thumbnail: %lux%lu => %lux%lu - %lu/%f/%f",
             w.width, w.height, report.sourceWidth, report.sourceHeight, uint32_t(w.nonSquarePixels),
             double(w.sampleAspect), double(w.displayAspect));
      // The grabbed frame went through the scale filter, so its size is the one with square
      // pixels.
      w.width = report.sourceWidth, w.height = report.sourceHeight;
    }
  }
  // ffmpeg turns the frame by the movie's rotation by default, so a 1920x1080 movie with a quarter
  // turn shows up here as 1080x1920. A cover picture says nothing about that, so the size stays.
  if (w.rotationPresent) {
    if (coverMode) {
      w.rotationPending = 0;
    } else if (report.sourceWidth) {
      logFmt(logDetail, LOGSRC, __LINE__,
             "adapting movie dimensions to those found in the preview thumbnail (r): %lux%lu => %lux%lu - %lu/%f/%f",
             w.width, w.height, report.sourceWidth, report.sourceHeight, uint32_t(w.nonSquarePixels),
             double(w.sampleAspect), double(w.displayAspect));
      w.width = report.sourceWidth, w.height = report.sourceHeight;
    }
  } else if (coverMode) {
    w.rotationPending = 0;
  }
  w.previewWidth = report.width;
  w.previewHeight = report.height;
  w.previewIsCoverArt = w.coverArtStream != -1 && imgBlobHasData(result);
  // A picture proves that the file could be read, which outweighs an error noted earlier, provided
  // the running time is known.
  if (w.duration != 0 && imgBlobHasData(result)) w.error = 0;
  if (info) {
    // Adds to what the record already holds. The second try below starts from the record stored
    // here, so failed and repeated runs add up: 800 and 900 ms give 1,700.
    w.grabMs += ms;
    *info = w;
  }

  // Callers that give seconds pass -1 as the percentage and so never get the second try, even with
  // retry set. The limit on the elapsed time avoids a second wait after a slow failure.
  if (!imgBlobHasData(result) && retry && !prefsUp().getBool(prfScnFFmpegFFFF) && percent > 40 && w.duration != 0 &&
      ms < 5000) {
    // For a movie of 200 seconds this is second 8.
    const double early = w.duration * 4 / 100;
    logFmt(logNormal, LOGSRC, __LINE__,
           "ffmpeg: thumbnail failed with requested percentage (%lu%%), trying again with early frame (%f sec.). "
           "(%lums)",
           uint32_t(percent), early, ms);
    memFreeDA(&result);
    // Retry is off, so this can repeat only once. The percentage of -1 skips another probe, and
    // the camera record and values filled by the first one are not touched again.
    return ffeThumbnail(path, -1, early, size, info, false, verbose, nullptr, false, nullptr, 6000);
  }
  return result;
}

// ---- the image engine's ffmpeg frames ----

uint8_t* gdiMovieFrameFFmpeg(const strBlock& path, int16_t edge, int16_t percent, uint64_t* length) {
  // Set first, so that every failing return leaves a length of 0 beside the null pointer.
  if (length) *length = 0;
  if (!ffeReady()) return nullptr;
  // A negative edge becomes 0 before the unsigned conversion, which would otherwise turn -1 into
  // 65,535.
  imgBlob b = ffeThumbnail(path, percent, -1.0, uint16_t(std::max<int16_t>(edge, 0)), nullptr, true, false, nullptr,
                           false, nullptr, 6000);
  if (!imgBlobHasData(b)) {
    memFreeDA(&b);
    return nullptr;
  }
  // The bytes move into a malloc block because the caller gets a bare pointer and not the blob. If
  // the allocation fails, the result is null and the length stays 0.
  auto* bytes = static_cast<uint8_t*>(std::malloc(b.count));
  if (bytes) {
    std::memcpy(bytes, b.data, b.count);
    if (length) *length = b.count;
  }
  memFreeDA(&b);
  return bytes;
}

FDA gdiMovieFramesFFmpeg(const strBlock& path, int16_t edge, uint32_t count, movieInfoRecord* info) {
  FDA frames{};
  // Leaves before the caller's record is written, so that record is unchanged in this case.
  if (!prefsUp().getBool(rtFFmpegFound)) return frames;
  uint32_t type = 0;
  ftTypeCodeOfPath(path, &type);
  logMsgStr(logDetail, path, "generating thumbnails for movie via ffmpeg...", type, edge, count, LOGSRC, __LINE__);
  const auto started = std::chrono::steady_clock::now();
  movieInfoRecord main = ffeMovieInfo(path, nullptr, nullptr);
  uint32_t made = 0, spent = 0;
  if (main.duration <= 0 || main.duration == -1) {
    logMsgStr(logNormal, path, "FFMpeg failed opening the movie file: ", 0, 0, 0, LOGSRC, __LINE__);
  } else if (count >= 1 && count <= gdiMaxSeriesFrames && memInitFDA(&frames, count * gdiFrameReserve, true) == stOk) {
    // Each frame is taken from the middle of its share. Four frames of 100 seconds have a step of
    // 25 and lie at 12.5, 37.5, 62.5 and 87.5; the next would be 112.5. The half step left at the
    // end keeps small rounding errors from adding or losing a frame.
    const double step = main.duration / count;
    for (double at = step / 2; at <= main.duration; at += step) {
      movieInfoRecord one{};
      imgBlob b = ffeThumbnail(path, -1, at, uint16_t(std::max<int16_t>(edge, 0)), &one, true, false, nullptr, false,
                               nullptr, 6000);
      // The first frame that fails ends the series. Those already collected are still returned,
      // but the closing summary is left out because the count is not reached.
      if (!imgBlobHasData(b)) {
        memFreeDA(&b);
        break;
      }
      // The position is stored in whole seconds with the fraction cut off, so 12.5 becomes 12.
      memAFDae(&frames, uint32_t(at), gdiFrameEntryType, uint32_t(b.count), b.data);
      memFreeDA(&b);
      main.previewWidth = one.previewWidth, main.previewHeight = one.previewHeight;
      spent += one.grabMs;
      // Counted before the log line, which divides by it.
      ++made;
      logFmt(logDetail, LOGSRC, __LINE__,
             "spent %lums on thumbnail generation in ffmpeg (%lums/[%lu]frame[s]), %lums in total.", spent,
             spent / made, made, elapsedMs(started));
    }
  }
  // The sum of the single runs replaces the record's own value, and the record is handed out even
  // when no frame was made.
  main.grabMs = spent;
  if (info) *info = main;
  // The test for used bytes also covers a count of 0, where the two numbers agree but the average
  // below would divide by zero.
  if (made == count && frames.used) {
    logMsgStr(logNormal, path, "gdi: movie previews generated by ffmpeg. ", type, count, int64_t(frames.used), LOGSRC,
              __LINE__);
    logFmt(logNormal, LOGSRC, __LINE__,
           "spent %lums on thumbnail generation in ffmpeg (%lums/[%lu]frame[s]), %lums in total.", spent,
           spent / made, made, elapsedMs(started));
  }
  return frames;
}

// ---- the probe's debug preview ----

bool ffeDebugPreview(const strBlock& path) {
  logMsg(logDetail, "generating ffmpegPreview...", 1, 1, LOGSRC, __LINE__);
  // The second try is on, so a position past 40 % that fails quickly can still give a picture from
  // the start of the movie. The size option is clamped to 16 bits before the conversion.
  imgBlob b = ffeThumbnail(path, int16_t(optGetInt(prfScnMoviePrvPrcnt)), -1.0,
                           uint16_t(std::clamp<int32_t>(optGetInt(prfScnMoviePrvSize), 0, 0xFFFF)), nullptr, true, false,
                           nullptr, false, nullptr, 6000);
  strBlock target{};
  // Without a desktop folder there is no place for the picture.
  if (feSpecialFolder(feFolderDesktop, &target, false) != stOk || !strLength(target)) {
    memFreeDA(&b);
    memFreeDA(&target);
    return false;
  }
  feAddBackslash(&target);
  strAppendView(&target, u"ffmpegPreview.jpeg");
  // Removed even when the grab gave nothing, so that an old picture cannot be taken for the result
  // of this probe.
  if (feExists(target)) feDelete(target, false);
  // Without image data the write is not attempted, so no empty file appears on the desktop.
  const bool written = imgBlobHasData(b) && feWriteWholeFile(target, b.data, b.count) == stOk;
  memFreeDA(&b);
  // Only a picture that was written is shown.
  if (written) uShellOpenPath(target, false);
  memFreeDA(&target);
  return written;
}

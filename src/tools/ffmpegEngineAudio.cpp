// Module ffmpegEngine: the sound track of a movie as an MP3, and the output
// extensions of conversions.
#include <chrono>
#include <string>
#include <vector>

#include "core/log.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"
#include "system/utilityPrc.h"
#include "tools/ffmpegEngine.h"

namespace {

constexpr uint32_t baseTimeoutMs = 6000;
constexpr uint32_t unknownLengthTimeoutMs = 300000;
// Allowance per second of running time, added to the fixed base.
constexpr double msPerMovieSecond = 250.0;

}  // namespace

uint32_t ffeExtractTimeout(double seconds) {
  // The negated comparison also catches NaN, which fails every ordered comparison. The upper bound
  // keeps the conversion below within 32 bits: 1e7 seconds give 2,500,006,000 ms.
  if (!(seconds > 0) || seconds > 1e7) return unknownLengthTimeoutMs;
  return baseTimeoutMs + uint32_t(seconds * msPerMovieSecond);
}

strBlock ffeAudioOutputPath(const strBlock& path) {
  std::u16string p(strView(path));
  const size_t slash = p.rfind(u'/');
  const size_t dot = p.rfind(u'.');
  // A dot counts only behind the last slash, so "/v/x.y/clip" keeps its folder name and becomes
  // "/v/x.y/clip.mp3".
  if (dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash)) p.erase(dot);
  return strFromView(p + u".mp3");
}

statusCode ffeExtractAudio(const strBlock& path) {
  if (!ffeReady()) return stFail;
  strBlock temp = ffeTempFolder();  // made on first use, as every ffmpeg service does
  memFreeDA(&temp);
  strBlock movie = strFromView(ffeAbsolutePath(path));
  strBlock output = ffeAudioOutputPath(movie);
  // Must be asked before the run: afterwards an MP3 of the user could not be told from one that
  // ffmpeg began.
  const bool existed = feExists(output);

  // The running time sets how long the encoding may take.
  const movieInfoRecord info = ffeMovieInfo(movie, nullptr, nullptr);
  // A failed probe passes 0, which selects the long fixed limit instead of the 6,000 ms base
  // alone.
  const uint32_t timeout = ffeExtractTimeout(info.error == 0 ? info.duration : 0);

  // The plain words are kept beside the temp-marked arguments because the failure log joins them
  // again after the run.
  const std::vector<std::u16string> words = {u"-n", u"-i", std::u16string(strView(movie)), u"-b:a", u"192K", u"-vn",
                                             std::u16string(strView(output))};
  std::vector<strBlock> args;
  for (const auto& w : words) args.push_back(strFromView(w, true));
  strBlock program = ffeToolPath(false);
  strBlock out{};
  const auto started = std::chrono::steady_clock::now();
  statusCode st = uPrc(program, args, strBlock{}, &out, timeout, uPrcPipe, 1, uPrcReadBack, 0);
  const uint32_t ms = uint32_t(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
  memFreeDA(&program);
  if (st != stOk) logErr(st, LOGSRC, __LINE__, timeout);
  if (st == stOk) {
    // A run that ended normally may still have refused the work, so its printed text can turn
    // success into a failure.
    const statusCode said = ffeCheckOutput(out);
    if (said != stOk) st = said;
    else if (existed) st = stFileExists;  // never ours to report as made
  }
  // Only a file that was not there before the run is removed; an MP3 that already existed stays,
  // even after a time-out.
  if (st == stTimedOut && !existed) feDelete(strDuplicateTemp(output), false);

  const bool made = st == stOk && feExists(output);
  if (made) {
    fileFacts facts{};
    // The size is only for the log; -1 stands for facts that could not be read.
    const int64_t size = feFileFacts(output, &facts) == stOk ? int64_t(facts.size) : -1;
    logMsgStr(logDetail, output, "ffmpeg executed, audio file created", ftCode(".MP3"), ms, size, LOGSRC, __LINE__);
  } else {
    if (st == stOk) st = stFail;  // ffmpeg ended by itself and made nothing
    logMsgStr(logNormal, output, "ffmpeg: audio extraction failed, audio file not found. ", ftCode(".MP3"), st, ms,
              LOGSRC, __LINE__);
    logMsgStr(logNormal, ffeJoinedWords(words), "ffmpeg command used: ", 0, st, ms, LOGSRC, __LINE__);
    if (strLength(out)) {
      // The mark hands the text over to the log call. Clearing the variable afterwards keeps the
      // common cleanup below from freeing the same block again.
      strSetTempMark(&out);
      logStr(logDetail, out, ms, 0, LOGSRC, __LINE__);
      out = strBlock{};
    }
  }
  memFreeDA(&out);
  memFreeDA(&output);
  memFreeDA(&movie);
  return st;
}

strBlock ffeOutputName(uint32_t outputKind, uint32_t audioKind) {
  switch (outputKind) {
    case ffeOutputMov: return strFromView(u"mov");
    case ffeOutputMp4: return strFromView(u"mp4");
    case ffeOutputMkv: return strFromView(u"mkv");
    case ffeOutputAvi: return strFromView(u"avi");
    case ffeOutputSrt: return strFromView(u"srt");
    case ffeOutputAudio: return strFromView(audioKind == ffeAudioAac ? u"aac" : u"mp3");
    default: return strFromView(u"");
  }
}

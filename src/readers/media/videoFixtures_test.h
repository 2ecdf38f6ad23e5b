// Helpers of the video readers' tests: movies made by ffmpeg from its test
// sources, ffprobe's facts of the first video stream, a reader call with the
// request of a movie scan, and big-endian byte builders for hand-made files.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/memoryEngine.h"
#include "readers/media/miReadOptions.h"
#include "readers/media/readerResult_test.h"
#include "testEnv.h"

namespace videotest {

inline bool haveFfmpeg() { return testenv::haveTool("ffmpeg") && testenv::haveTool("ffprobe"); }

// ffmpeg's file of the test sources (the arguments between the inputs and
// the output name); empty when ffmpeg failed.
inline std::string makeMovie(const std::string& dir, const std::string& name, const std::vector<std::string>& args,
                             double seconds = 3, bool withAudio = true) {
  std::vector<std::string> a = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                "testsrc=size=320x240:rate=25:duration=" + std::to_string(seconds)};
  if (withAudio) a.insert(a.end(), {"-f", "lavfi", "-i", "sine=duration=" + std::to_string(seconds)});
  a.insert(a.end(), args.begin(), args.end());
  a.push_back(dir + "/" + name);
  return testenv::run(a) == 0 ? dir + "/" + name : std::string();
}

// ffprobe's facts: the first video stream's and the format's keys.
struct probed {
  std::map<std::string, std::string> video, format;
  int width() const { return std::atoi(at(video, "width").c_str()); }
  int height() const { return std::atoi(at(video, "height").c_str()); }
  double rate() const {
    const std::string r = at(video, "r_frame_rate");
    const size_t slash = r.find('/');
    const double d = slash == std::string::npos ? 1 : std::atof(r.c_str() + slash + 1);
    return d ? std::atof(r.c_str()) / d : 0;
  }
  std::string tag() const { return at(video, "codec_tag_string"); }
  double duration() const { return std::atof(at(format, "duration").c_str()); }
  static std::string at(const std::map<std::string, std::string>& m, const char* k) {
    auto it = m.find(k);
    return it == m.end() ? std::string() : it->second;
  }
};
inline probed probe(const std::string& file) {
  std::string out;
  probed p;
  testenv::run({"ffprobe", "-v", "error", "-show_streams", "-show_format", file}, &out);
  std::istringstream lines(out);
  std::map<std::string, std::string>* into = nullptr;
  bool videoDone = false;
  std::map<std::string, std::string> stream;
  for (std::string l; std::getline(lines, l);) {
    if (l == "[STREAM]") stream.clear(), into = &stream;
    else if (l == "[/STREAM]") {
      if (!videoDone && stream["codec_type"] == "video") p.video = stream, videoDone = true;
      into = nullptr;
    } else if (l == "[FORMAT]") into = &p.format;
    else if (l == "[/FORMAT]") into = nullptr;
    else if (into) {
      const size_t eq = l.find('=');
      if (eq != std::string::npos) into->emplace(l.substr(0, eq), l.substr(eq + 1));
    }
  }
  return p;
}

// The request of a movie scan: information, and previews when asked.
inline void movieRequest(miReadOptions* o, bool previews) {
  o->scnMovieInfos = 1;
  o->scnMoviePreviews = previews;
  o->scnFFmpegReadThumbnail = 1;
  o->moviePreviewSize = 160;
  o->moviePreviewPosition = 20;
}

inline std::string be16(uint32_t v) { return {char(v >> 8), char(v)}; }
inline std::string be24(uint32_t v) { return {char(v >> 16), char(v >> 8), char(v)}; }
inline std::string be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
inline std::string le16(uint32_t v) { return {char(v), char(v >> 8)}; }
inline std::string le32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// The four characters of a record's codec field.
inline std::string codecText(uint32_t word) {
  std::string s;
  for (int i = 3; i >= 0; --i) s += char(word >> (8 * i));
  return s;
}

}  // namespace videotest

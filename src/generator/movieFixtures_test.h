// Helpers of the generator's movie and RAW tests: the engine started once
// per test program through the generator's start (with the XMP toolkit), owned strings, fixtures
// made with ffmpeg, ImageMagick and exiftool, ffprobe's facts of a file,
// and the sizes of JPEG bytes.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/stringEngine.h"
#include "generator/brnXMP.h"
#include "generator/fnkOptions.h"
#include "generator/qtPreview.h"
#include "imaging/graphicsEngine.h"
#include "platform/process.h"
#include "testEnv.h"
#include "tools/toolsFixtures_test.h"

namespace movietest {

class engineEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    qtStartup();
    brnXMPStartToolkit();
  }
  void TearDown() override {
    fnkOptionsRelease();
    gdiShutdown();
  }
};
inline ::testing::Environment* const kEngine = ::testing::AddGlobalTestEnvironment(new engineEnvironment);

using toolsTest::owned;

// Runs a tool found on PATH; its output when it succeeded, else empty.
inline bool tool(const std::string& name, const std::vector<std::string>& args, std::string* out = nullptr) {
  const std::string program = pf::findProgram(name);
  if (program.empty()) return false;
  pf::runResult r = pf::run({.program = program, .args = args, .timeoutMs = 60000});
  if (out) *out = r.out;
  return r.ok();
}

// A movie made by ffmpeg from its test source into the folder: the
// arguments go between the input and the output name.
inline std::string makeMovie(const std::string& dir, const std::string& name, const std::vector<std::string>& args,
                             const std::string& source = "testsrc=size=320x240:rate=25", double seconds = 10) {
  std::vector<std::string> a = {"-v", "error", "-y", "-f", "lavfi", "-i", source};
  a.insert(a.end(), args.begin(), args.end());
  a.insert(a.end(), {"-t", std::to_string(seconds), dir + "/" + name});
  return tool("ffmpeg", a) ? dir + "/" + name : std::string();
}

// ffprobe's key=value lines of the format and the streams (the first value
// of each key wins, so the first stream's come first).
inline std::map<std::string, std::string> probe(const std::string& path) {
  std::string out;
  std::map<std::string, std::string> facts;
  if (!tool("ffprobe", {"-v", "error", "-show_streams", "-show_format", path}, &out)) return facts;
  std::istringstream lines(out);
  for (std::string l; std::getline(lines, l);) {
    size_t eq = l.find('=');
    if (eq != std::string::npos) facts.emplace(l.substr(0, eq), l.substr(eq + 1));
  }
  return facts;
}

inline uint32_t fourCC(const std::string& s) {
  uint32_t c = 0;
  for (size_t i = 0; i < 4; ++i) c = c << 8 | uint8_t(i < s.size() ? s[i] : ' ');
  return c;
}

// {width, height} of encoded bytes; {0, 0} when they do not decode, and for
// bytes that are no JPEG.
inline std::pair<int, int> jpegSize(const void* bytes, uint64_t length) {
  if (length < 2 || static_cast<const uint8_t*>(bytes)[0] != 0xFF || static_cast<const uint8_t*>(bytes)[1] != 0xD8)
    return {0, 0};
  gdiRect r{};
  gdiImageSizeFromBytes(&r, bytes, length);
  return {r.width, r.height};
}

inline bool haveMovieTools() { return testenv::haveTool("ffmpeg") && testenv::haveTool("ffprobe"); }

}  // namespace movietest

// Helpers of the outside-tool tests: owned strings, running a tool to make
// or read a fixture, fake tools as small scripts, and running one test of
// this program again in a child process (the tools are looked up once per
// process, so a test that needs a fake tool on PATH runs in a child).
#pragma once
#include <sys/stat.h>
#include <utime.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "core/memoryEngine.h"
#include "core/stringEngine.h"
#include "readers/image/exifReader.h"
#include "readers/image/iptcReader.h"
#include "platform/process.h"
#include "testEnv.h"

namespace toolsTest {

// An item data store with the readers of what was stored for item 0.
struct store {
  FDA f{};
  store() { memInitFDA(&f, 256, false); }
  ~store() { memFreeFDA(&f); }
  bool has(uint32_t type) {
    uint32_t len = 0;
    uint8_t* d = nullptr;
    return memGetFDA(&f, 0, type, &len, &d) == stOk;
  }
  std::string iptc(uint32_t field) {
    uint32_t len = 0;
    uint8_t* d = nullptr;
    if (memGetFDA(&f, 0, iptcEntryType, &len, &d) != stOk) return "<none>";
    strBlock out{};
    iptcGetField(d, len, field, &out, 0, -1);
    std::string t = strToFileName(out);
    memFreeDA(&out);
    return t;
  }
  rwTime iptcCreated() {
    uint32_t len = 0;
    uint8_t* d = nullptr;
    return memGetFDA(&f, 0, iptcEntryType, &len, &d) == stOk ? iptcRecordDate(d, len) : 0;
  }
  exifInfoRecord exif() {
    exifInfoRecord r{};
    uint32_t len = 0;
    uint8_t* d = nullptr;
    if (memGetFDA(&f, 0, exifEntryType, &len, &d) == stOk) exifUnpackRecord(d, len, &r);
    return r;
  }
  bool tagged(uint16_t key, std::string* value = nullptr) {
    uint32_t len = 0;
    uint8_t* d = nullptr;
    if (memGetFDA(&f, 0, fdaTaggedValues, &len, &d) != stOk) return false;
    const uint8_t* v = nullptr;
    uint16_t n = 0;
    if (memFindTLV(d, len, key, &v, &n) != stOk) return false;
    if (value) value->assign(reinterpret_cast<const char*>(v), n);
    return true;
  }
};


struct owned {
  strBlock s{};
  explicit owned(const std::string& utf8) : s(strFromFileName(utf8)) {}
  explicit owned(strBlock b) : s(b) {}
  ~owned() { memFreeDA(&s); }
  owned(const owned&) = delete;
  owned& operator=(const owned&) = delete;
  std::string text() const { return strToFileName(s); }
};

inline pf::runResult tool(const std::string& name, const std::vector<std::string>& args, uint32_t ms = 60000) {
  return pf::run({.program = pf::findProgram(name), .args = args, .timeoutMs = ms});
}

// A script called name in a new folder; returns the folder.
inline std::string fakeTool(const std::string& name, const std::string& body) {
  std::string dir = testenv::freshDir("fake");
  testenv::writeFile(dir + "/" + name, "#!/bin/sh\n" + body);
  ::chmod((dir + "/" + name).c_str(), 0755);
  return dir;
}

inline bool isChild() { return std::getenv("ORV_TOOLS_CHILD") != nullptr; }

// Runs the test (Suite.Name) in a new process of this program, or of the
// given link to it, with PATH and the further variables; expects it to pass
// within the time (a minute unless told).
inline void runChild(const std::string& test, const std::string& path, const std::vector<std::string>& env = {},
                     const std::string& program = "", uint32_t timeoutMs = 60000) {
  std::string self = program.empty() ? std::filesystem::read_symlink("/proc/self/exe").string() : program;
  std::vector<std::string> add = {"PATH=" + path, "ORV_TOOLS_CHILD=1"};
  add.insert(add.end(), env.begin(), env.end());
  pf::runResult r = pf::run({.program = self, .args = {"--gtest_filter=" + test}, .timeoutMs = timeoutMs, .envAdd = add});
  EXPECT_TRUE(r.ok()) << r.out;
  EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
}

// Files of the geotag tests: a tag's value as exiftool reads it, a small
// picture and movie made by ImageMagick and ffmpeg (empty when the tool is
// missing), and a file's modification time read and set.
namespace files {

inline std::string value(const std::string& file, const std::string& tag) {
  std::string v = tool("exiftool", {"-s3", "-n", "-" + tag, file}).out;
  while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
  return v;
}
inline std::string picture(const std::string& dir) {
  const std::string p = dir + "/photo.jpg";
  return tool("convert", {"-size", "64x48", "xc:red", p}).ok() ? p : std::string();
}
inline std::string movie(const std::string& dir, const std::string& name) {
  const std::string p = dir + "/" + name;
  return tool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=5:duration=1", "-c:v",
                         "mpeg4", p})
                 .ok()
             ? p
             : std::string();
}
inline time_t modified(const std::string& file) {
  struct stat s{};
  ::stat(file.c_str(), &s);
  return s.st_mtime;
}
inline void setModified(const std::string& file, time_t t) {
  struct utimbuf u{t, t};
  ::utime(file.c_str(), &u);
}
constexpr time_t kOldTime = 1577880000;  // 2020-01-01 12:00 UTC

}  // namespace files

}  // namespace toolsTest

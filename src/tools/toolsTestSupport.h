// Helpers of the outside-tool tests: owned strings, running a tool to make
// or read a fixture, fake tools as small scripts, and running one test of
// this program again in a child process (the tools are looked up once per
// process, so a test that needs a fake tool on PATH runs in a child).
#pragma once
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/stringEngine.h"
#include "platform/process.h"
#include "testEnv.h"

namespace toolsTest {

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
// given link to it, with PATH and the further variables; expects it to pass.
inline void runChild(const std::string& test, const std::string& path, const std::vector<std::string>& env = {},
                     const std::string& program = "") {
  std::string self = program.empty() ? std::filesystem::read_symlink("/proc/self/exe").string() : program;
  std::vector<std::string> add = {"PATH=" + path, "ORV_TOOLS_CHILD=1"};
  add.insert(add.end(), env.begin(), env.end());
  pf::runResult r = pf::run({.program = self, .args = {"--gtest_filter=" + test}, .timeoutMs = 60000, .envAdd = add});
  EXPECT_TRUE(r.ok()) << r.out;
  EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
}

}  // namespace toolsTest

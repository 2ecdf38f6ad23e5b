// Archives made by 7-Zip itself for the tests of the archive readers.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/process.h"
#include "testEnv.h"

namespace archivetest {

// The real program, found once (before any scenario changes PATH).
inline const std::string& sevenZip() {
  static const std::string p = pf::findProgram("7zz");
  return p;
}

// An archive of the kind ("7z", "zip") made of the files given (name,
// content), under the file name given (the kind's extension by default).
inline std::string makeArchive(const std::vector<std::pair<std::string, std::string>>& files,
                               const std::string& kind = "7z", const std::string& fileName = "") {
  namespace fs = std::filesystem;
  std::string dir = testenv::freshDir("arc");
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files) {
    fs::create_directories(fs::path(dir + "/" + name).parent_path());
    testenv::writeFile(dir + "/" + name, bytes);
    names.push_back(name);
  }
  std::string archive = dir + "/" + (fileName.empty() ? "test." + kind : fileName);
  std::vector<std::string> args = {"a", "-y", "-t" + kind, "-spd", "--", archive};
  for (const auto& n : names) args.push_back(n);
  pf::runResult r = pf::run({.program = sevenZip(), .args = args, .timeoutMs = 20000, .workDir = dir});
  EXPECT_TRUE(r.ok()) << r.out;
  return archive;
}

}  // namespace archivetest

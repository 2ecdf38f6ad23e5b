// An opener in place of xdg-open, first on PATH while it lives, that writes
// its argument count and each argument to a record file: what the program
// would have opened, without a browser or a file manager.
#pragma once
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "testEnv.h"

class recordingOpener {
 public:
  recordingOpener() : dir_(testenv::freshDir("opener")), record_(dir_ + "/opened") {
    const std::string script = dir_ + "/xdg-open";
    testenv::writeFile(script, "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } >> '" + record_ +
                                   "'\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir_ + ":" + oldPath_).c_str(), 1);
  }
  ~recordingOpener() { setenv("PATH", oldPath_.c_str(), 1); }
  recordingOpener(const recordingOpener&) = delete;
  recordingOpener& operator=(const recordingOpener&) = delete;

  // What was opened so far: waits up to ms for the record to hold that many
  // lines (a started opener may still be writing).
  std::string opened(size_t lines, int ms = 60000) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::string text;
    do {
      std::ifstream in(record_);
      std::stringstream s;
      s << in.rdbuf();
      text = s.str();
      if (size_t(std::count(text.begin(), text.end(), '\n')) >= lines) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < until);
    return text;
  }

 private:
  std::string dir_, record_, oldPath_;
};

#include <sys/stat.h>

#include <vector>

// The same opener for a test that keeps it for its whole run, below a
// folder of its own: each target one a line.
namespace testenv {

// Installs the opener below the folder; the file it writes.
inline std::string recordingOpener(const std::string& home) {
  const std::string bin = home + "/bin";
  std::filesystem::create_directories(bin);
  writeFile(bin + "/xdg-open", "#!/bin/sh\necho \"$1\" >> '" + home + "/opened'\nexit 0\n");
  ::chmod((bin + "/xdg-open").c_str(), 0755);
  ::setenv("PATH", (bin + ":" + std::getenv("PATH")).c_str(), 1);
  return home + "/opened";
}

// The lines of a file; none when it does not exist.
inline std::vector<std::string> linesOf(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> all;
  for (std::string l; std::getline(in, l);) all.push_back(l);
  return all;
}

}  // namespace testenv

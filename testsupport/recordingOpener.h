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
#include <vector>

#include "testEnv.h"

class recordingOpener {
 public:
  explicit recordingOpener(const std::string& dir = testenv::freshDir("opener"))
      : dir_(dir), record_(dir_ + "/opened") {
    std::filesystem::create_directories(dir_);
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

  // The first argument of each opening so far, in order (what a desktop
  // would have opened); none before the first.
  std::vector<std::string> targets() const {
    std::ifstream in(record_);
    std::vector<std::string> out;
    for (std::string count; std::getline(in, count);) {
      const long n = std::strtol(count.c_str(), nullptr, 10);
      for (long k = 0; k < n; ++k) {
        std::string a;
        if (!std::getline(in, a)) return out;
        if (k == 0) out.push_back(a);
      }
    }
    return out;
  }

  // Forgets what was opened so far.
  void forget() const { std::filesystem::remove(record_); }

 private:
  std::string dir_, record_, oldPath_;
};

// For benchmarks: a fresh folder for the files a benchmark makes, removed
// with everything in it when the program ends, so that no run leaves its
// catalogs and copies behind.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// True in the smoke run of a benchmark (BENCH_SMOKE set, as scripts/benchSmoke
// does for CTest): small sizes and one round, so that a broken set-up or a
// wrong result fails the test suite.
inline bool benchSmoke() {
  const char* s = std::getenv("BENCH_SMOKE");
  return s && *s && *s != '0';
}
// The full size of a benchmark's data, or the small one of a smoke run.
template <typename T>
inline T benchSize(T full, T smoke) {
  return benchSmoke() ? smoke : full;
}

// A new folder "<prefix>XXXXXX" below base (empty: TMPDIR, else /tmp): its
// path, or empty when none can be made. Benchmarks make their folders
// before their threads run.
inline std::string benchTempFolder(const std::string& prefix, std::string base = {}) {
  if (base.empty()) {
    const char* t = std::getenv("TMPDIR");
    base = t && *t ? t : "/tmp";
  }
  std::string path = base + "/" + prefix + "XXXXXX";
  if (!mkdtemp(path.data())) return std::string();
  static std::vector<std::string> made;
  if (made.empty())
    std::atexit([] {
      for (const std::string& f : made) {
        std::error_code e;
        std::filesystem::remove_all(f, e);
      }
    });
  made.push_back(path);
  return path;
}

// The folder name below base, emptied (made when missing): where a round
// puts what it makes.
inline std::string benchEmptyFolder(const std::string& base, const char* name) {
  const std::string dir = base + "/" + name;
  std::error_code e;
  std::filesystem::remove_all(dir, e);
  std::filesystem::create_directories(dir, e);
  return dir;
}

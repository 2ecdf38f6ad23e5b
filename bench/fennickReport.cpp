// Fennick's report on one camera RAW file ("Fennick /f FILE") beside
// "exiftool FILE" on the same file, in interleaved rounds: one pair of
// benchmarks for each RAW file of the corpus (ORVISTO_CORPUS or
// ../shared/corpus from the source folder), or for the files named on the
// command line after "--files".
//
// Settings, logs and temp files go to a fresh folder, never the user's.
// Build it in a Release tree (-DCMAKE_BUILD_TYPE=Release -DORV_TESTS=OFF).
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/process.h"
#include "rounds.h"

namespace {

namespace fs = std::filesystem;

bool isRaw(const fs::path& p) {
  static const char* kinds[] = {".cr2", ".cr3", ".crw", ".nef", ".nrw", ".dng", ".raf", ".rw2", ".orf", ".arw",
                                ".srw", ".pef", ".mrw", ".x3f", ".3fr", ".erf", ".kdc", ".iiq", ".rwl", ".srf"};
  std::string e = p.extension().string();
  std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return std::find(std::begin(kinds), std::end(kinds), e) != std::end(kinds);
}

void runOnce(benchmark::State& state, const std::string& program, std::vector<std::string> args,
             const char* success) {
  for (auto _ : state) {
    pf::runResult r = pf::run({.program = program, .args = args, .timeoutMs = 120000});
    if (!r.ok() || (success && r.out.find(success) == std::string::npos)) {
      state.SkipWithError(("the run failed: " + r.out.substr(0, 200)).c_str());
      return;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::string(argv[i]) == "--files") {
      for (++i; i < argc; ++i) files.push_back(fs::absolute(argv[i]).string());
      break;
    }
    rest.push_back(argv[i]);
  }
  if (files.empty()) {
    const char* given = std::getenv("ORVISTO_CORPUS");
    const fs::path corpus = given ? fs::path(given) : fs::path(ORV_SOURCE_DIR) / ".." / "shared" / "corpus";
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(corpus, ec))
      if (e.is_regular_file() && isRaw(e.path())) files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
  }
  const std::string exiftool = pf::findProgram("exiftool");
  if (files.empty() || exiftool.empty()) {
    std::fprintf(stderr, "no RAW files or no exiftool\n");
    return 1;
  }
  char home[] = "/tmp/orv-fennickReport-XXXXXX";
  if (!::mkdtemp(home)) return 1;
  for (const char* v :
       {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"})
    ::setenv(v, home, 1);

  for (const std::string& f : files) {
    const std::string name = fs::path(f).filename().string();
    bench::rounds(benchmark::RegisterBenchmark(("fennick/" + name).c_str(), [f](benchmark::State& s) {
      runOnce(s, ORV_FENNICK_PATH, {"/f", f}, "metadata generation completed.");
    }))->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
    bench::rounds(benchmark::RegisterBenchmark(("exiftool/" + name).c_str(), [f, exiftool](benchmark::State& s) {
      runOnce(s, exiftool, {f}, nullptr);
    }))->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
  }
  const int rc = bench::runInterleaved(static_cast<int>(rest.size()), rest.data());
  fs::remove_all(home);
  return rc;
}

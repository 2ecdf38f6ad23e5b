// Fennick's report on one camera RAW file ("Fennick /f FILE") beside
// "exiftool FILE" on the same file, in interleaved rounds: one pair of
// benchmarks for each RAW file of the corpus (ORVISTO_CORPUS, or
// shared/corpus beside the source folder or one of its parents), or for the
// files named on the command line after "--files". At the end a table gives
// each file's minimum and median wall times of both and their ratios.
// The smoke run (BENCH_SMOKE) takes the first RAW file once; without the
// corpus or exiftool it has nothing to measure and says so.
// ORV_BENCH_FENNICK_BEFORE names another Fennick (one of an earlier build):
// it then runs in the same rounds too, and the table gives its times beside.
//
// Settings, logs and temp files go to a fresh folder, never the user's.
// Build it in a Release tree (-DCMAKE_BUILD_TYPE=Release -DORV_TESTS=OFF).
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "benchFolder.h"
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

// Wall seconds of every run, by benchmark name.
std::map<std::string, std::vector<double>> g_seconds;

void runOnce(benchmark::State& state, const std::string& name, const std::string& program,
             std::vector<std::string> args, const char* success) {
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    pf::runResult r = pf::run({.program = program, .args = args, .timeoutMs = 120000});
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!r.ok() || (success && r.out.find(success) == std::string::npos)) {
      state.SkipWithError(("the run failed: " + r.out.substr(0, 200)).c_str());
      return;
    }
    g_seconds[name].push_back(s);
  }
}

double minimum(std::vector<double> v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

fs::path corpusFolder() {
  if (const char* given = std::getenv("ORVISTO_CORPUS"); given && *given) return given;
  std::error_code ec;
  for (fs::path p = fs::path(ORV_SOURCE_DIR); !p.empty(); p = p.parent_path()) {
    if (fs::is_directory(p / "shared" / "corpus", ec)) return p / "shared" / "corpus";
    if (p == p.parent_path()) break;
  }
  return {};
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
  const bool smoke = benchSmoke();
  if (files.empty()) {
    const fs::path corpus = corpusFolder();
    std::error_code ec;
    if (!corpus.empty())
      for (const auto& e : fs::recursive_directory_iterator(corpus, ec))
        if (e.is_regular_file() && isRaw(e.path())) files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    if (smoke && files.size() > 1) files.resize(1);
  }
  const std::string exiftool = pf::findProgram("exiftool");
  if (files.empty() || exiftool.empty()) {
    std::fprintf(stderr, "fennickReport: no RAW files or no exiftool, nothing measured\n");
    return smoke ? 0 : 1;
  }
  char home[] = "/tmp/orv-fennickReport-XXXXXX";
  if (!::mkdtemp(home)) return 1;
  for (const char* v :
       {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"})
    ::setenv(v, home, 1);

  const int iterations = smoke ? 1 : 3;
  const char* given = std::getenv("ORV_BENCH_FENNICK_BEFORE");
  const std::string before = given && *given ? fs::absolute(given).string() : std::string();
  for (const std::string& f : files) {
    const std::string name = fs::path(f).filename().string();
    bench::rounds(benchmark::RegisterBenchmark(("fennick/" + name).c_str(), [f](benchmark::State& s) {
      runOnce(s, "fennick/" + fs::path(f).filename().string(), ORV_FENNICK_PATH, {"/f", f},
              "metadata generation completed.");
    }))->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iterations);
    if (!before.empty())
      bench::rounds(benchmark::RegisterBenchmark(("fennickBefore/" + name).c_str(), [f, before](benchmark::State& s) {
        runOnce(s, "fennickBefore/" + fs::path(f).filename().string(), before, {"/f", f},
                "metadata generation completed.");
      }))->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iterations);
    bench::rounds(benchmark::RegisterBenchmark(("exiftool/" + name).c_str(), [f, exiftool](benchmark::State& s) {
      runOnce(s, "exiftool/" + fs::path(f).filename().string(), exiftool, {f}, nullptr);
    }))->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iterations);
  }
  const int rc = bench::runInterleaved(static_cast<int>(rest.size()), rest.data());
  fs::remove_all(home);

  std::printf("fennickReport: wall ms (min / median), Fennick /f beside exiftool FILE\n");
  std::printf("  %-24s %17s %17s %15s\n", "file", "Fennick", "exiftool", "ratio");
  for (const std::string& f : files) {
    const std::string name = fs::path(f).filename().string();
    const std::vector<double>& a = g_seconds["fennick/" + name];
    const std::vector<double>& b = g_seconds["exiftool/" + name];
    if (a.empty() || b.empty()) continue;
    std::printf("  %-24s %8.0f / %6.0f %8.0f / %6.0f %6.2f / %5.2f\n", name.c_str(), minimum(a) * 1000,
                median(a) * 1000, minimum(b) * 1000, median(b) * 1000, minimum(a) / minimum(b), median(a) / median(b));
    if (const std::vector<double>& c = g_seconds["fennickBefore/" + name]; !c.empty())
      std::printf("  %-24s %8.0f / %6.0f %8.0f / %6.0f %6.2f / %5.2f\n", "  (before)", minimum(c) * 1000,
                  median(c) * 1000, minimum(b) * 1000, median(b) * 1000, minimum(c) / minimum(b),
                  median(c) / median(b));
  }
  return rc;
}

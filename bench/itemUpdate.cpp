// "Update item metadata" over 500 JPEGs that the real scan catalogued with
// their previews, beside exiftool reading the same files:
// - Update: amUpdateItemMetadata over the 500 items (one generator instance
//   for the run: metadata and a new preview per file, fitted into its slot,
//   and the catalog's copy replaced);
// - ExiftoolFastJson: the reference, one `exiftool -fast -j` over the same
//   500 files (metadata only, no preview, nothing stored).
// The ratio Update / ExiftoolFastJson is what the update costs beside a
// plain metadata read of the same files. The set-up checks the scan (500
// items with previews) and one update run before the rounds; each reference
// round checks that exiftool answered for every file.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "benchFolder.h"
#include "benchScan.h"
#include "catalogfiles/catalogFile.h"
#include "database/database.h"
#include "database/dbItemTree.h"
#include "database/tokenEngine.h"
#include "dbCatalogs.h"
#include "generatorlink/writeback/writeBack.h"
#include "platform/process.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "rounds.h"
#include "startup/programStart.h"

namespace {

namespace fs = std::filesystem;

const int kFiles = benchSize(500, 4);

struct fixture {
  std::string folder;
  DA items{};
  std::string error;
  bool toolsMissing = false;  // ImageMagick or exiftool: the benchmarks skip

  fixture() {
    if (pf::findProgram("convert").empty() || pf::findProgram("exiftool").empty()) {
      toolsMissing = true;
      return;
    }
    const std::string home = benchTempFolder("orvisto-bench-update-");
    if (home.empty()) {
      error = "no temp folder";
      return;
    }
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
    programRegister(programKind::orvisto);
    optSetInt(prfLoggingLevel, 0);
    lsRegisterHooks();
    fs::create_directories(home + "/catalogs");
    dbInitCatList();
    dbInitCatFldList();
    dbTestRootFolder(home + "/catalogs");
    folder = home + "/pictures";
    fs::create_directories(folder);
    if (!makePictures()) return;
    scan();
  }

  // One camera-like JPEG (EXIF date, maker, comment) copied kFiles times.
  bool makePictures() {
    const std::string first = folder + "/p0.jpg";
    const auto ran = [](const std::string& program, const std::vector<std::string>& args) {
      return pf::run({.program = pf::findProgram(program), .args = args, .timeoutMs = 60000}).ok();
    };
    if (!ran("convert", {"-size", "1600x1200", "plasma:", "-quality", "85", first}) ||
        !ran("exiftool", {"-q", "-overwrite_original", "-Make=Benchcam", "-DateTimeOriginal=2011:02:03 04:05:06",
                          "-Comment=bench", first})) {
      error = "ImageMagick or exiftool made no picture";
      return false;
    }
    std::error_code e;
    for (int i = 1; i < kFiles; ++i)
      if (!fs::copy_file(first, folder + "/p" + std::to_string(i) + ".jpg", e)) {
        error = "a copy of the picture failed";
        return false;
      }
    return true;
  }

  void scan() {
    const uint32_t catalog = benchScanFolder(folder, ORV_FENNICK_PATH, &error);
    if (!catalog) return;
    DA top{};
    memInitDA(&items, sizeof(Token), uint64_t(kFiles) + 1, false);
    if (dbListItemChildren(catalog, 0, &top, childrenAll) == stOk)
      for (uint64_t i = 0; i < top.count; ++i) {
        const Token t = tokenListAt(&top, i);
        if (tokenTestFlag(t, attrPhotoPreview)) memAppendDA(&items, &t);
      }
    memFreeDA(&top);
    if (items.count != uint64_t(kFiles)) {
      error = "the scan catalogued " + std::to_string(items.count) + " pictures with previews";
      return;
    }
    if (const statusCode u = amUpdateItemMetadata(&items, false); u != stOk)
      error = "the update failed: " + std::to_string(u);
  }
};

fixture& data() {
  static fixture f;
  return f;
}

void Update(benchmark::State& state) {
  fixture& f = data();
  if (f.toolsMissing) return bench::skipQuietly(state, "no ImageMagick or no exiftool");
  if (!f.error.empty()) return state.SkipWithError(f.error.c_str());
  for (auto _ : state) {
    if (amUpdateItemMetadata(&f.items, false) != stOk) return state.SkipWithError("an update failed");
  }
  state.counters["files"] = double(f.items.count);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(f.items.count));
}

void ExiftoolFastJson(benchmark::State& state) {
  fixture& f = data();
  if (f.toolsMissing) return bench::skipQuietly(state, "no ImageMagick or no exiftool");
  if (!f.error.empty()) return state.SkipWithError(f.error.c_str());
  const std::string exiftool = pf::findProgram("exiftool");
  for (auto _ : state) {
    const pf::runResult r = pf::run({.program = exiftool,
                                     .args = {"-fast", "-j", f.folder},
                                     .timeoutMs = 600000,
                                     .separateErr = true,
                                     .outputCap = size_t(256) << 20});
    size_t answered = 0;
    for (size_t at = r.out.find("\"SourceFile\""); at != std::string::npos; at = r.out.find("\"SourceFile\"", at + 1))
      ++answered;
    if (!r.ok() || answered != f.items.count) {
      static std::string why;
      why = "exiftool answered for " + std::to_string(answered) + " of " + std::to_string(f.items.count) +
            " files (exit " + std::to_string(r.exitCode) + ", status " + std::to_string(int(r.status)) + ")";
      return state.SkipWithError(why.c_str());
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(f.items.count));
}

}  // namespace

BENCHMARK(Update)->Unit(benchmark::kMillisecond)->Iterations(1)->Apply([](auto* b) { bench::rounds(b, 3); });
BENCHMARK(ExiftoolFastJson)->Unit(benchmark::kMillisecond)->Iterations(1)->Apply([](auto* b) {
  bench::rounds(b, 3);
});

BENCH_MAIN_INTERLEAVED()

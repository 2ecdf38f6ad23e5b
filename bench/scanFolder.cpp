// scanFolder FOLDER CATALOG: catalogs FOLDER through the real scan thread
// (headless UI services, default options, the metadata generator built
// beside this program), writes the catalog file into the catalog folder
// CATALOG and reads it back with the catalog-file reader; beside it runs
// find -printf and exiftool -j -fast -r over the same folder, in interleaved
// rounds (BENCH_ROUNDS, 5 by default; the order turns each round), and
// prints the minimum and median of each with the scan's ratios to them.
// Where the scan's time goes per file: the readers' time as the scan's
// statistics line counts it (reading in the generator, previews included),
// the listing as find's time measures it, and the rest (the catalog's
// append, the previews written, the save).
//
//
// scanFolder FOLDER CATALOG update: the same folder catalogued once, then
// rescanned unchanged through the update starter with QuickUpdate in every
// round, beside the first scan and find -printf; the update's ratios to
// both, and the files it took over (every file, or the run fails).
//
// Settings, logs and temp files go to a fresh folder, never the user's.
// Build it in a Release tree (-DCMAKE_BUILD_TYPE=Release -DORV_TESTS=OFF).
//
// scanFolder FOLDER CATALOG jpeg: the picture case. Where FOLDER is missing
// or empty it is filled first with 2,000 JPEGs of 1,024 x 768 (100 pictures
// made by ImageMagick, plasma at quality 90, each copied 20 times); the
// rounds as above, then where a JPEG file's time has its floor, one caller
// (with the threads the decode itself takes) over the folder's JPEGs held
// in memory: the decode reduced by 1/8 (the entropy decode with the least
// IDCT; no preview is made from less) and by 1/4 (the preview's 256 x 192
// of these files; also on one thread), per file beside exiftool's time per
// file, and the scan's ceiling with 4 generator instances that did nothing
// but that decode.
//
// BENCH_KEEP_CATALOG=FILE keeps a copy of the last round's catalog file there.
//
// With BENCH_SMOKE set and no folder named, one round over the corpus's
// eight orientation pictures (ORVISTO_CORPUS), or over three files it
// writes itself where there is no corpus, with the catalog in its own temp
// folder; it fails when the scan catalogs no file.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogfiles/LoadSave.h"
#include "core/log.h"
#include "core/upcalls.h"
#include "database/dbCatFolders.h"
#include "database/dbCodes.h"
#include "database/dbSave.h"
#include "database/dbUnload.h"
#include "dbCatalogs.h"
#include "startup/programStart.h"
#include "generatorlink/scanMetadata.h"
#include "platform/jpegDecode.h"
#include "platform/jpegFast.h"
#include "platform/process.h"
#include "prefs/options.h"
#include "scan/scanInFlight.h"
#include "scan/scanRun.h"
#include "scan/scanUpdate.h"

namespace {

namespace fs = std::filesystem;
using clk = std::chrono::steady_clock;

// The user-interface thread's side of the scan's app events: a catalog's
// addition runs at once; message texts are dropped.
uint16_t onEvent(uint32_t event, void* payload, int64_t) {
  if (event == appEventUiRequest) dbRunCatRequest(static_cast<dbCatRequest*>(payload));
  else if (event == appEventMessageText && payload) memFreeDA(static_cast<DA*>(payload));
  return 0;
}

double secondsOf(clk::duration d) { return std::chrono::duration<double>(d).count(); }

// The readers' total of the last statistics line: "(... / <avg> [<total ms>]| <failed ms>)".
double g_readerSeconds = -1;
void tapStatistics(const char* line, size_t len) {
  const std::string_view l(line, len);
  const size_t open = l.find(" T:");
  const size_t total = l.find(" [", open == std::string_view::npos ? l.size() : open);
  if (open == std::string_view::npos || total == std::string_view::npos) return;
  g_readerSeconds = std::strtod(std::string(l.substr(total + 2, 20)).c_str(), nullptr) / 1000.0;
}

struct figures {
  std::vector<double> v;
  double min() const { return v.empty() ? -1 : *std::min_element(v.begin(), v.end()); }
  double median() const {
    if (v.empty()) return -1;
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    return s.size() % 2 ? s[s.size() / 2] : (s[s.size() / 2 - 1] + s[s.size() / 2]) / 2;
  }
};

// The run of a reference tool over the folder: seconds, or -1 when absent or failed.
double reference(const char* tool, std::vector<std::string> args) {
  const std::string program = pf::findProgram(tool);
  if (program.empty()) return -1;
  const auto t0 = clk::now();
  const pf::runResult r = pf::run({.program = program, .args = std::move(args), .timeoutMs = 3600000});
  const double s = secondsOf(clk::now() - t0);
  return r.status == pf::runStatus::exited ? s : -1;
}

// The picture case's folder: 2,000 JPEGs of 1,024 x 768 (100 pictures,
// each copied 20 times); false when ImageMagick cannot make them.
bool makeJpegFolder(const std::string& folder) {
  fs::create_directories(folder);
  const std::string convert = pf::findProgram("convert");
  if (convert.empty()) return false;
  constexpr int kPictures = 100, kCopies = 20;
  for (int i = 0; i < kPictures; ++i) {
    const std::string first = folder + "/p" + std::to_string(i) + "-0.jpg";
    const pf::runResult r = pf::run({.program = convert,
                                     .args = {"-seed", std::to_string(i + 1), "-size", "1024x768", "plasma:fractal",
                                              "-blur", "0x1", "-quality", "90", first},
                                     .timeoutMs = 120000});
    if (r.status != pf::runStatus::exited || r.exitCode != 0) return false;
    for (int c = 1; c < kCopies; ++c)
      fs::copy_file(first, folder + "/p" + std::to_string(i) + "-" + std::to_string(c) + ".jpg",
                    fs::copy_options::overwrite_existing);
  }
  return true;
}

// Milliseconds per file of one caller decoding every JPEG reduced to
// eighths/8 into one buffer, by the picture layer's decode or by libjpeg
// alone (its reference); -1 when one fails.
using reducedDecode = bool (*)(const uint8_t*, size_t, uint32_t, const pf::jpegTarget&, pf::jpegInfo*);
double decodeMsPerFile(const std::vector<std::string>& jpegs, uint32_t eighths,
                       reducedDecode decode = pf::jpegDecodeReduced) {
  std::vector<uint8_t> pixels;
  auto rows = [](void* c, uint32_t w, uint32_t h, pf::jpegPixels, size_t* stride) -> uint8_t* {
    auto* p = static_cast<std::vector<uint8_t>*>(c);
    *stride = size_t(w) * 4;
    p->resize(*stride * h);
    return p->data();
  };
  const pf::jpegTarget target{&pixels, rows};
  const auto t0 = clk::now();
  for (const std::string& j : jpegs)
    if (!decode(reinterpret_cast<const uint8_t*>(j.data()), j.size(), eighths, target, nullptr)) return -1;
  return secondsOf(clk::now() - t0) * 1000.0 / double(jpegs.size());
}

}  // namespace

// QuickUpdate's count of files taken over, from the summary line.
long g_takenOver = -1;
void tapSummary(const char* line, size_t len) {
  const std::string_view l(line, len);
  const size_t at = l.find("QuickUpdate found ");
  if (at == std::string_view::npos) return;
  const size_t processed = l.find(" and processed ", at);
  if (processed != std::string_view::npos)
    g_takenOver = std::strtol(std::string(l.substr(processed + 15, 20)).c_str(), nullptr, 10);
}

int main(int argc, char** argv) {
  const char* smokeWord = std::getenv("BENCH_SMOKE");
  const bool smoke = smokeWord && *smokeWord && (argc < 3 || std::string(argv[1]).starts_with("--"));
  const bool updateMode = argc == 4 && std::string(argv[3]) == "update";
  const bool jpegMode = argc == 4 && std::string(argv[3]) == "jpeg";
  if (argc != 3 && !updateMode && !jpegMode && !smoke) {
    std::fprintf(stderr, "usage: %s FOLDER CATALOG [update|jpeg]\n", argv[0]);
    return 2;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string homeName = std::string(tmp && *tmp ? tmp : "/tmp") + "/orv-scanFolder-XXXXXX";
  if (!::mkdtemp(homeName.data())) return 1;
  const std::string home = homeName;
  std::string folder, catalogFolder;
  if (smoke) {
    const char* corpus = std::getenv("ORVISTO_CORPUS");
    folder = corpus && *corpus ? std::string(corpus) + "/exif-samples/jpg/orientation" : std::string();
    if (folder.empty() || !fs::is_directory(folder)) {
      folder = home + "/files";
      fs::create_directories(folder);
      for (const char* name : {"a.txt", "b.txt", "c.md"}) {
        FILE* f = std::fopen((folder + "/" + name).c_str(), "w");
        if (!f) return 1;
        std::fputs("smoke\n", f);
        std::fclose(f);
      }
    }
    catalogFolder = home + "/catalogs";
  } else {
    folder = fs::absolute(argv[1]).lexically_normal().string();
    catalogFolder = fs::absolute(argv[2]).lexically_normal().string();
    if (jpegMode && (!fs::is_directory(folder) || fs::is_empty(folder)) && !makeJpegFolder(folder)) {
      std::fprintf(stderr, "the JPEG folder could not be made (ImageMagick's convert)\n");
      return 1;
    }
  }
  fs::create_directories(catalogFolder);
  for (const char* v :
       {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"})
    ::setenv(v, home.c_str(), 1);

  programRegister(programKind::orvisto);
  // ORV_BENCH_FENNICK names another generator program (one of an earlier
  // build, measured beside this one).
  const char* fennick = std::getenv("ORV_BENCH_FENNICK");
  smdSetGeneratorPathForTest(fennick && *fennick ? fennick : ORV_FENNICK_PATH);
  const bool generator = smdInit() == stOk;
  shellUpcalls shell{};
  shell.postMessage = onEvent;
  shell.onUiThread = [] { return false; };
  setShellUpcalls(&shell);
  dbTestStorage storage;
  dbTestRootFolder(catalogFolder);

  // The statistics line is built at logging level 1.
  optSetInt(prfLoggingLevel, 1);
  logSetTap(tapStatistics);
  int rounds = smoke ? 1 : 5;
  if (const char* e = std::getenv("BENCH_ROUNDS"); e && std::atoi(e) > 0) rounds = std::atoi(e);
  if (updateMode) {
    // The first scan, kept; then the unchanged rescans.
    ScanSettings& scanSettings = optRecord()->scan;
    scanSettings.prfScnUseQuickUpdate = 1;
    strBlock path = strFromFileName(folder);
    uint32_t scanId = 0;
    auto t0 = clk::now();
    if (scanStart(&path, 0, true, &scanId) != stOk) return 1;
    statusCode st = stFail;
    scnJoinScan(scanId, 0xFFFFFFFFu, &st);
    const double first = secondsOf(clk::now() - t0);
    memFreeDA(&path);
    const uint32_t catId = dbCatCount() ? dbLastCatalogId() : 0;
    const CatHeader* h = catId ? dbGetCatPtr(catId) : nullptr;
    if (st != stOk || !h) {
      std::fprintf(stderr, "the first scan gave no catalog (%d)\n", int(st));
      return 1;
    }
    const uint64_t fileCount = h->fileCount;
    figures update, listing;
    bool allTaken = true;
    logSetTap(tapSummary);
    optSetBool(prfScnShowPerformanceStats, 1);
    for (int round = 0; round < rounds; ++round) {
      for (int step = 0; step < 2; ++step) {
        if ((round + step) % 2 == 0) {
          g_takenOver = -1;
          t0 = clk::now();
          const int64_t id = AupdCat(catId, true, true, false, scnSettingsGlobal, scnAskNo, false, false);
          if (id < int64_t(scnFirstScanId) || id == stCatalogBusy) {
            std::fprintf(stderr, "the update did not start (%lld)\n", (long long)id);
            return 1;
          }
          scnJoinScan(uint32_t(id), 0xFFFFFFFFu, &st);
          update.v.push_back(secondsOf(clk::now() - t0));
          allTaken = allTaken && st == stOk && g_takenOver == long(fileCount);
        } else if (double s = reference("find", {folder, "-printf", "%P %s %T@\\n"}); s >= 0) {
          listing.v.push_back(s);
        }
      }
    }
    logSetTap(nullptr);
    std::printf("scanFolder update %s: %llu files, generator %s, %d rounds; first scan %.3f s\n", folder.c_str(),
                (unsigned long long)fileCount, generator ? "yes" : "no (read in process)", rounds, first);
    std::printf("  update (QuickUpdate) min %.3f s, median %.3f s; every file taken over: %s\n", update.min(),
                update.median(), allTaken ? "yes" : "NO");
    std::printf("  ratio update/first scan %.3f; update/find (medians) %.2f\n", update.median() / first,
                listing.v.empty() ? -1.0 : update.median() / listing.median());
    smdFreeInstances();
    fs::remove_all(home);
    return allTaken ? 0 : 1;
  }
  figures scan, find, exiftool, reading;
  uint64_t files = 0, items = 0, fileBytes = 0;
  bool readBack = true;
  for (int round = 0; round < rounds; ++round) {
    for (int step = 0; step < 3; ++step) {
      switch ((round + step) % 3) {
        case 0: {
          strBlock path = strFromFileName(folder);
          uint32_t scanId = 0;
          g_readerSeconds = -1;
          const auto t0 = clk::now();
          if (scanStart(&path, 0, true, &scanId) != stOk) {
            std::fprintf(stderr, "the scan did not start\n");
            return 1;
          }
          statusCode st = stFail;
          scnJoinScan(scanId, 0xFFFFFFFFu, &st);
          scan.v.push_back(secondsOf(clk::now() - t0));
          memFreeDA(&path);
          const uint32_t catId = dbCatCount() ? dbLastCatalogId() : 0;
          CatHeader* h = catId ? dbGetCatPtr(catId) : nullptr;
          if (st != stOk || !h) {
            std::fprintf(stderr, "the scan gave no catalog (%d)\n", int(st));
            return 1;
          }
          files = h->fileCount;
          items = h->itemCount;
          fileBytes = h->catFileSize;
          readBack = readBack && dbUnloadCatalog(catId, false, false, nullptr) == stOk &&
                     lsLoadCatData(catId, true, true) == stOk && dbGetCatPtr(catId)->itemTable.count == items;
          if (g_readerSeconds >= 0) reading.v.push_back(g_readerSeconds);
          // A copy of the round's catalog file where BENCH_KEEP_CATALOG names
          // one, to compare the catalogs of two builds or two settings.
          if (const char* keep = std::getenv("BENCH_KEEP_CATALOG"); keep && *keep) {
            strBlock made = dbCatFilePath(catId);
            std::error_code ec;
            fs::copy_file(strToFileName(made), keep, fs::copy_options::overwrite_existing, ec);
            memFreeDA(&made);
            if (ec) {
              std::fprintf(stderr, "the catalog file could not be kept in %s\n", keep);
              return 1;
            }
          }
          // The next round catalogs the folder anew.
          dbDeleteCatalog(catId, true, true);
          break;
        }
        case 1:
          if (double s = reference("find", {folder, "-printf", "%P %s %T@\\n"}); s >= 0) find.v.push_back(s);
          break;
        case 2:
          if (double s = reference("exiftool", {"-j", "-fast", "-r", "-q", "-q", folder}); s >= 0)
            exiftool.v.push_back(s);
          break;
      }
    }
  }
  logSetTap(nullptr);

  std::printf("scanFolder %s: %llu files, %llu items, generator %s, %d rounds\n", folder.c_str(),
              (unsigned long long)files, (unsigned long long)items, generator ? "yes" : "no (read in process)", rounds);
  std::printf("  %-12s %9s %9s %12s %12s\n", "", "min s", "median s", "files/s min", "scan/it min");
  auto row = [&](const char* name, const figures& f) {
    if (f.v.empty()) return;
    std::printf("  %-12s %9.3f %9.3f %12.0f %12.2f   (median ratio %.2f)\n", name, f.min(), f.median(),
                files / f.min(), scan.min() / f.min(), scan.median() / f.median());
  };
  row("scan", scan);
  row("exiftool -j", exiftool);
  row("find", find);
  std::printf("  catalog file %llu bytes, read back: %s\n", (unsigned long long)fileBytes, readBack ? "yes" : "NO");
  if (files && !reading.v.empty()) {
    // The readers' time is summed over the files in flight, which read at
    // once: its share of the scan's time is that sum over their number.
    const double perFile = 1000.0 / double(files);
    const double listing = find.v.empty() ? 0 : find.median();
    const uint32_t inFlight = std::max<uint32_t>(1, scnFilesInFlight());
    const double readers = reading.median() / inFlight;
    std::printf("  per file (medians, ms): readers %.3f (%.3f summed over %u files in flight), listing (find) %.3f, "
                "the rest %.3f, total %.3f\n",
                readers * perFile, reading.median() * perFile, inFlight, listing * perFile,
                (scan.median() - readers - listing) * perFile, scan.median() * perFile);
  }
  // The floor of a JPEG file's time (the picture case, and the smoke run's
  // pictures): every decode must succeed.
  bool decoded = true;
  if (jpegMode || smoke) {
    std::vector<std::string> jpegs;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
      const std::string ext = e.path().extension().string();
      if (!e.is_regular_file() || (ext != ".jpg" && ext != ".JPG" && ext != ".jpeg")) continue;
      FILE* f = std::fopen(e.path().c_str(), "rb");
      if (!f) continue;
      std::string bytes(size_t(e.file_size()), '\0');
      const bool whole = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
      std::fclose(f);
      if (whole) jpegs.push_back(std::move(bytes));
    }
    if (!jpegs.empty()) {
      figures eighth, quarter, libEighth, libQuarter, quarterInOne;
      for (int round = 0; round < rounds; ++round) {
        eighth.v.push_back(decodeMsPerFile(jpegs, 1));
        libEighth.v.push_back(decodeMsPerFile(jpegs, 1, pf::jpegDecodeReducedByLibjpeg));
        quarter.v.push_back(decodeMsPerFile(jpegs, 2));
        libQuarter.v.push_back(decodeMsPerFile(jpegs, 2, pf::jpegDecodeReducedByLibjpeg));
        pf::jpegFastForcePieces(1);
        quarterInOne.v.push_back(decodeMsPerFile(jpegs, 2));
        pf::jpegFastForcePieces(0);
      }
      decoded = eighth.min() > 0 && quarter.min() > 0 && libEighth.min() > 0 && libQuarter.min() > 0 &&
                quarterInOne.min() > 0;
      const double exiftoolMs = exiftool.v.empty() ? -1 : exiftool.min() * 1000.0 / double(files);
      std::printf("  JPEG floor, one caller (the decode's own threads), %zu files (ms per file, min/median): "
                  "decode 1/8 %.3f/%.3f, 1/4 %.3f/%.3f (on one thread %.3f/%.3f); exiftool %.3f\n",
                  jpegs.size(), eighth.min(), eighth.median(), quarter.min(), quarter.median(), quarterInOne.min(),
                  quarterInOne.median(), exiftoolMs);
      std::printf("  libjpeg alone, the same decodes: 1/8 %.3f/%.3f, 1/4 %.3f/%.3f; ours/libjpeg (min) 1/8 %.2f, "
                  "1/4 %.2f\n",
                  libEighth.min(), libEighth.median(), libQuarter.min(), libQuarter.median(),
                  eighth.min() / libEighth.min(), quarter.min() / libQuarter.min());
      if (exiftoolMs > 0)
        std::printf("  ceiling with 4 instances, files/s over exiftool's: 1/8 decode only %.2f, 1/4 decode only %.2f\n",
                    4 * exiftoolMs / eighth.min(), 4 * exiftoolMs / quarter.min());
    }
    if (!decoded) std::fprintf(stderr, "a JPEG of the folder did not decode\n");
  }
  smdFreeInstances();
  fs::remove_all(home);
  if (files == 0) std::fprintf(stderr, "the scan catalogued no file\n");
  return readBack && files > 0 && decoded ? 0 : 1;
}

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
// Beside each wall time the processor time: the host's own (getrusage of
// this process, less the sampler's thread) and that of the generator
// instances together (getrusage of the children, each scan's instances
// ended and reaped before its round is counted) and one by one (sampled
// from /proc while they run: the last figure each showed); for exiftool
// and find their own as children. Per file and as ratios to exiftool's.
//
// scanFolder FOLDER CATALOG jpeg: the picture case. Where FOLDER is missing
// or empty it is filled first with 2,000 JPEGs of 1,024 x 768 (100 pictures
// made by ImageMagick, plasma at quality 90, each copied 20 times); the
// scan with 1, 2 and 4 generator instances, each with the quick JPEG road
// and without it (the generator's setting), in the rounds as above, with a
// check that all six give the same catalog (previews included) but for the
// header; then where a JPEG file's time has its floor, one caller
// (with the threads the decode itself takes) over the folder's JPEGs held
// in memory: the decode reduced by 1/8 (the entropy decode with the least
// IDCT; no preview is made from less) and by 1/4 (the preview's 256 x 192
// of these files; also on one thread), ours and libjpeg's, per file beside
// exiftool's processor time per file.
//
// BENCH_KEEP_CATALOG=FILE keeps a copy of the last round's catalog file there.
//
// With BENCH_SMOKE set and no folder named, one round over the corpus's
// eight orientation pictures (ORVISTO_CORPUS), or over three files it
// writes itself where there is no corpus, with the catalog in its own temp
// folder, the scan with the quick JPEG road and without it; it fails when
// the scan catalogs no file, when the two catalogs differ, or when the
// generator's processor time reads as nothing.
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "catalogfiles/catalogFile.h"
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
#include "system/utilityRegistry.h"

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

// Processor time, user and system, in seconds.
double secondsOf(const timeval& user, const timeval& system) {
  return double(user.tv_sec + system.tv_sec) + double(user.tv_usec + system.tv_usec) / 1e6;
}
double processorSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return secondsOf(u.ru_utime, u.ru_stime);
}
double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The processor time of this program's generator instances while they run,
// from /proc every few milliseconds: the last figure each showed (seconds,
// by pid), and the sampler's own time, which the host's figure leaves out.
class instanceSampler {
 public:
  instanceSampler() : thread_([this] { run(); }) {}
  ~instanceSampler() { stop(); }
  instanceSampler(const instanceSampler&) = delete;
  instanceSampler& operator=(const instanceSampler&) = delete;
  void stop() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::map<int, double> seen;
  double ownSeconds = 0;

 private:
  void run() {
    const double t0 = threadSeconds();
    const long ticks = sysconf(_SC_CLK_TCK);
    while (!done_) {
      sample(ticks);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    sample(ticks);
    ownSeconds = threadSeconds() - t0;
  }
  void sample(long ticks) {
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/self/task", ec)) {
      std::ifstream children(task.path() / "children");
      for (int pid; children >> pid;) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        const size_t open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos ||
            line.substr(open + 1, close - open - 1) != smdGeneratorName)
          continue;
        // After the name: state (field 3) ... utime (14), stime (15).
        std::istringstream rest(line.substr(close + 2));
        std::string field;
        unsigned long long user = 0, system = 0;
        for (int f = 3; f <= 15 && rest >> field; ++f) {
          if (f == 14) user = std::strtoull(field.c_str(), nullptr, 10);
          if (f == 15) system = std::strtoull(field.c_str(), nullptr, 10);
        }
        double& s = seen[pid];
        s = std::max(s, double(user + system) / double(ticks));
      }
    }
  }
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// One timed run: its wall time and processor time (the host's own, its
// children's).
struct timedRun {
  double wall = -1, host = 0, children = 0;
  std::vector<double> instances;  // sampled, one by one
};

// The run of a reference tool over the folder: wall time -1 when absent or failed.
timedRun reference(const char* tool, std::vector<std::string> args) {
  timedRun t;
  const std::string program = pf::findProgram(tool);
  if (program.empty()) return t;
  const double children0 = processorSeconds(RUSAGE_CHILDREN);
  const auto t0 = clk::now();
  const pf::runResult r = pf::run({.program = program, .args = std::move(args), .timeoutMs = 3600000});
  const double s = secondsOf(clk::now() - t0);
  t.children = processorSeconds(RUSAGE_CHILDREN) - children0;
  if (r.status == pf::runStatus::exited) t.wall = s;
  return t;
}

// The generator's switch of the quick JPEG road in the settings store,
// which each generator started from now on reads.
bool setGeneratorQuickRoad(bool on) {
  const uint8_t v = on;
  return uRegWrite(0, strFromAnsi("prfScnJpegQuickRoad", 0, true), regBool, &v, 1) == stOk;
}

// A catalog file's items, item data and previews: the bytes between its
// header and its texts (both hold ids, dates and volume figures that every
// scan makes fresh); empty where the file is not of the 64-bit form.
std::string catalogBody(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u32 = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return uint64_t(v);
  };
  auto u64 = [&](size_t at) {
    uint64_t v;
    std::memcpy(&v, bytes.data() + at, 8);
    return v;
  };
  if (bytes.size() < 200 || bytes.compare(0, 8, "2YELSNAT") != 0) return std::string();
  const uint64_t header = u32(84), items = u64(56) * u32(92), end = header + items + u64(96) + u64(104);
  if (header < 200 || end > bytes.size() || end < header) return std::string();
  return bytes.substr(size_t(header), size_t(end - header));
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
// alone (its reference): wall and processor time (this process's, the
// decode's pool included); -1 when one fails.
struct perFileMs {
  double wall = -1, cpu = -1;
};
using reducedDecode = bool (*)(const uint8_t*, size_t, uint32_t, const pf::jpegTarget&, pf::jpegInfo*);
perFileMs decodeMsPerFile(const std::vector<std::string>& jpegs, uint32_t eighths,
                          reducedDecode decode = pf::jpegDecodeReduced) {
  std::vector<uint8_t> pixels;
  auto rows = [](void* c, uint32_t w, uint32_t h, pf::jpegPixels, size_t* stride) -> uint8_t* {
    auto* p = static_cast<std::vector<uint8_t>*>(c);
    *stride = size_t(w) * 4;
    p->resize(*stride * h);
    return p->data();
  };
  const pf::jpegTarget target{&pixels, rows};
  const double cpu0 = processorSeconds(RUSAGE_SELF);
  const auto t0 = clk::now();
  for (const std::string& j : jpegs)
    if (!decode(reinterpret_cast<const uint8_t*>(j.data()), j.size(), eighths, target, nullptr)) return {};
  const double n = double(jpegs.size());
  return {secondsOf(clk::now() - t0) * 1000.0 / n, (processorSeconds(RUSAGE_SELF) - cpu0) * 1000.0 / n};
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
        } else if (double s = reference("find", {folder, "-printf", "%P %s %T@\\n"}).wall; s >= 0) {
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
  // The scans of the round: one as the settings have it, or in the picture
  // case (and, on its few files, the smoke run) with and without the quick
  // JPEG road and with 1, 2 and 4 instances.
  struct scanCase {
    uint32_t inFlight;  // 0: as the processors have it
    bool quick;
    figures wall, host, instances, reading;
    std::map<int, double> lastInstances;  // of the last round
    double lastSampled = 0;
  };
  std::vector<scanCase> cases;
  if (jpegMode)
    for (bool quick : {true, false})
      for (uint32_t n : {1u, 2u, 4u}) cases.push_back({n, quick, {}, {}, {}, {}, {}, 0});
  else if (smoke)
    for (bool quick : {true, false}) cases.push_back({0, quick, {}, {}, {}, {}, {}, 0});
  else
    cases.push_back({0, true, {}, {}, {}, {}, {}, 0});
  figures find, exiftool, findCpu, exiftoolCpu;
  uint64_t files = 0, items = 0, fileBytes = 0;
  bool readBack = true, sameCatalogs = true, settingsWritten = true;
  std::string firstBody;
  const int steps = int(cases.size()) + 2;
  for (int round = 0; round < rounds; ++round) {
    for (int step = 0; step < steps; ++step) {
      const int which = (round + step) % steps;
      if (which < int(cases.size())) {
        scanCase& c = cases[size_t(which)];
        settingsWritten = setGeneratorQuickRoad(c.quick) && settingsWritten;
        scnSetFilesInFlight(c.inFlight);
        strBlock path = strFromFileName(folder);
        uint32_t scanId = 0;
        g_readerSeconds = -1;
        const double host0 = processorSeconds(RUSAGE_SELF), children0 = processorSeconds(RUSAGE_CHILDREN);
        instanceSampler sampler;
        const auto t0 = clk::now();
        if (scanStart(&path, 0, true, &scanId) != stOk) {
          std::fprintf(stderr, "the scan did not start\n");
          return 1;
        }
        statusCode st = stFail;
        scnJoinScan(scanId, 0xFFFFFFFFu, &st);
        c.wall.v.push_back(secondsOf(clk::now() - t0));
        // Every instance of the scan ended and reaped, so that its time is
        // the children's; the next scan starts its own.
        smdFreeInstances();
        sampler.stop();
        c.host.v.push_back(processorSeconds(RUSAGE_SELF) - host0 - sampler.ownSeconds);
        c.instances.v.push_back(processorSeconds(RUSAGE_CHILDREN) - children0);
        c.lastInstances = sampler.seen;
        if (smdInit() != stOk && generator) {
          std::fprintf(stderr, "the generator could not be found again\n");
          return 1;
        }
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
        strBlock made = dbCatFilePath(catId);
        const std::string madePath = strToFileName(made);
        memFreeDA(&made);
        // Every case's catalog is the first's, previews and all.
        const std::string body = catalogBody(madePath);
        if (firstBody.empty()) firstBody = body;
        sameCatalogs = sameCatalogs && !body.empty() && body == firstBody;
        readBack = readBack && dbUnloadCatalog(catId, false, false, nullptr) == stOk &&
                   lsLoadCatData(catId, true, true) == stOk && dbGetCatPtr(catId)->itemTable.count == items;
        if (g_readerSeconds >= 0) c.reading.v.push_back(g_readerSeconds);
        // A copy of the round's catalog file where BENCH_KEEP_CATALOG names
        // one, to compare the catalogs of two builds or two settings.
        if (const char* keep = std::getenv("BENCH_KEEP_CATALOG"); keep && *keep) {
          std::error_code ec;
          fs::copy_file(madePath, keep, fs::copy_options::overwrite_existing, ec);
          if (ec) {
            std::fprintf(stderr, "the catalog file could not be kept in %s\n", keep);
            return 1;
          }
        }
        // The next round catalogs the folder anew.
        dbDeleteCatalog(catId, true, true);
      } else if (which == int(cases.size())) {
        if (const timedRun t = reference("find", {folder, "-printf", "%P %s %T@\\n"}); t.wall >= 0) {
          find.v.push_back(t.wall);
          findCpu.v.push_back(t.children);
        }
      } else if (const timedRun t = reference("exiftool", {"-j", "-fast", "-r", "-q", "-q", folder}); t.wall >= 0) {
        exiftool.v.push_back(t.wall);
        exiftoolCpu.v.push_back(t.children);
      }
    }
  }
  scnSetFilesInFlight(0);
  setGeneratorQuickRoad(true);
  logSetTap(nullptr);

  double load[3] = {-1, -1, -1};
  getloadavg(load, 3);
  std::printf("scanFolder %s: %llu files, %llu items, generator %s, %d rounds, %u processors, load average %.2f "
              "%.2f %.2f\n",
              folder.c_str(), (unsigned long long)files, (unsigned long long)items,
              generator ? "yes" : "no (read in process)", rounds, std::thread::hardware_concurrency(), load[0],
              load[1], load[2]);
  const double perFile = files ? 1000.0 / double(files) : 0;
  std::printf("  %-31s %8s %8s %11s %10s %10s %10s %9s %9s\n", "", "min s", "median s", "files/s min", "host ms/f",
              "gen ms/f", "cpu ms/f", "wall/exif", "cpu/exif");
  auto row = [&](const std::string& name, const figures& wall, double hostMs, double childMs) {
    if (wall.v.empty()) return;
    const double cpu = hostMs + childMs;
    const double exifCpu = exiftoolCpu.v.empty() ? -1 : exiftoolCpu.median() * perFile;
    std::printf("  %-31s %8.3f %8.3f %11.0f %10.3f %10.3f %10.3f %9.2f %9.2f\n", name.c_str(), wall.min(),
                wall.median(), files / wall.min(), hostMs, childMs, cpu,
                exiftool.v.empty() ? -1.0 : wall.median() / exiftool.median(), exifCpu > 0 ? cpu / exifCpu : -1.0);
  };
  for (const scanCase& c : cases) {
    const uint32_t n = c.inFlight ? c.inFlight : scnFilesInFlight();
    const std::string name =
        "scan, " + std::to_string(n) + (n == 1 ? " instance" : " instances") + (c.quick ? "" : ", libjpeg");
    row(name, c.wall, c.host.median() * perFile, c.instances.median() * perFile);
  }
  row("exiftool -j", exiftool, 0, exiftoolCpu.median() * perFile);
  row("find", find, 0, findCpu.median() * perFile);
  std::printf("  (medians; cpu = host + generator instances, or the tool's own; wall/exif, cpu/exif: ratios to "
              "exiftool's medians)\n");
  for (const scanCase& c : cases) {
    if (c.lastInstances.empty()) continue;
    std::printf("  last round, %u in flight%s: instances' processor time (s, sampled)",
                c.inFlight ? c.inFlight : scnFilesInFlight(), c.quick ? "" : ", libjpeg");
    double sampled = 0;
    for (const auto& [pid, seconds] : c.lastInstances) {
      std::printf(" %.3f", seconds);
      sampled += seconds;
    }
    std::printf("; sum %.3f of %.3f reaped\n", sampled, c.instances.v.back());
  }
  if (cases.size() > 1) {
    const scanCase& on1 = cases.front();
    for (const scanCase& c : cases)
      if (&c != &on1)
        std::printf("  wall ratio to the first case: %u in flight%s %.2f\n",
                    c.inFlight ? c.inFlight : scnFilesInFlight(), c.quick ? "" : ", libjpeg",
                    c.wall.median() / on1.wall.median());
  }
  std::printf("  catalog file %llu bytes, read back: %s; every case's catalog the same: %s\n",
              (unsigned long long)fileBytes, readBack ? "yes" : "NO", sameCatalogs ? "yes" : "NO");
  if (files && !cases.front().reading.v.empty()) {
    // The readers' time is summed over the files in flight, which read at
    // once: its share of the scan's time is that sum over their number.
    const scanCase& c = cases.front();
    const double listing = find.v.empty() ? 0 : find.median();
    const uint32_t inFlight = std::max<uint32_t>(1, c.inFlight ? c.inFlight : scnFilesInFlight());
    const double readers = c.reading.median() / inFlight;
    std::printf("  per file (medians, ms, the first case): readers %.3f (%.3f summed over %u files in flight), "
                "listing (find) %.3f, the rest %.3f, total %.3f\n",
                readers * perFile, c.reading.median() * perFile, inFlight, listing * perFile,
                (c.wall.median() - readers - listing) * perFile, c.wall.median() * perFile);
  }
  // Where a generator read the files, its processor time is something.
  bool measured = true;
  if (generator)
    for (const scanCase& c : cases) measured = measured && c.instances.min() > 0;
  if (!measured) std::fprintf(stderr, "the generator instances' processor time read as nothing\n");
  if (!sameCatalogs) std::fprintf(stderr, "the cases' catalogs differ\n");
  if (!settingsWritten) std::fprintf(stderr, "the generator's setting could not be written\n");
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
      // Ours (with the decode's own threads, and on one thread) and
      // libjpeg's, at 1/8 and 1/4.
      struct decodeCase {
        const char* name;
        uint32_t eighths, pieces;
        reducedDecode decode;
        figures wall, cpu;
      };
      decodeCase decodes[] = {{"ours 1/8", 1, 0, pf::jpegDecodeReduced, {}, {}},
                              {"ours 1/4", 2, 0, pf::jpegDecodeReduced, {}, {}},
                              {"ours 1/4, one thread", 2, 1, pf::jpegDecodeReduced, {}, {}},
                              {"libjpeg 1/8", 1, 0, pf::jpegDecodeReducedByLibjpeg, {}, {}},
                              {"libjpeg 1/4", 2, 0, pf::jpegDecodeReducedByLibjpeg, {}, {}}};
      for (int round = 0; round < rounds; ++round)
        for (decodeCase& d : decodes) {
          pf::jpegFastForcePieces(d.pieces);
          const perFileMs ms = decodeMsPerFile(jpegs, d.eighths, d.decode);
          pf::jpegFastForcePieces(0);
          decoded = decoded && ms.wall > 0;
          d.wall.v.push_back(ms.wall);
          d.cpu.v.push_back(ms.cpu);
        }
      const double exiftoolMs = exiftoolCpu.v.empty() ? -1 : exiftoolCpu.median() * 1000.0 / double(files);
      std::printf("  JPEG floor, one caller over %zu files in memory (ms per file, medians, wall/processor; "
                  "processor time over exiftool's %.3f):\n",
                  jpegs.size(), exiftoolMs);
      for (const decodeCase& d : decodes)
        std::printf("    %-22s %7.3f %7.3f   %.2f\n", d.name, d.wall.median(), d.cpu.median(),
                    exiftoolMs > 0 ? d.cpu.median() / exiftoolMs : -1.0);
    }
    if (!decoded) std::fprintf(stderr, "a JPEG of the folder did not decode\n");
  }
  smdFreeInstances();
  fs::remove_all(home);
  if (files == 0) std::fprintf(stderr, "the scan catalogued no file\n");
  return readBack && files > 0 && decoded && measured && sameCatalogs && settingsWritten ? 0 : 1;
}

// scanFolder FOLDER CATALOG: catalogs FOLDER through the real scan thread
// (headless UI services, default options, the metadata generator built
// beside this program), writes the catalog file into the catalog folder
// CATALOG, reads it back with the catalog-file reader and prints files per
// second; then runs find -printf and exiftool -fast -j over the same folder
// in the same run and prints how long each took beside the scan.
//
// Settings, logs and temp files go to a fresh folder, never the user's.
// Build it in a Release tree (-DCMAKE_BUILD_TYPE=Release -DORV_TESTS=OFF).
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "catalogfiles/LoadSave.h"
#include "core/upcalls.h"
#include "database/dbCatFolders.h"
#include "database/dbCodes.h"
#include "database/dbUnload.h"
#include "dbCatalogs.h"
#include "startup/programStart.h"
#include "generatorlink/scanMetadata.h"
#include "platform/process.h"
#include "prefs/options.h"
#include "scan/scanRun.h"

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

// The run of a reference tool over the folder: seconds, or -1 when absent or failed.
double reference(const char* tool, std::vector<std::string> args) {
  const std::string program = pf::findProgram(tool);
  if (program.empty()) return -1;
  const auto t0 = clk::now();
  const pf::runResult r = pf::run({.program = program, .args = std::move(args), .timeoutMs = 3600000});
  const double s = secondsOf(clk::now() - t0);
  return r.status == pf::runStatus::exited ? s : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FOLDER CATALOG\n", argv[0]);
    return 2;
  }
  const std::string folder = fs::absolute(argv[1]).lexically_normal().string();
  const std::string catalogFolder = fs::absolute(argv[2]).lexically_normal().string();
  fs::create_directories(catalogFolder);
  char home[] = "/tmp/orv-scanFolder-XXXXXX";
  if (!::mkdtemp(home)) return 1;
  for (const char* v :
       {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"})
    ::setenv(v, home, 1);

  programRegister(programKind::orvisto);
  smdSetGeneratorPathForTest(ORV_FENNICK_PATH);
  const bool generator = smdInit() == stOk;
  shellUpcalls shell{};
  shell.postMessage = onEvent;
  shell.onUiThread = [] { return false; };
  setShellUpcalls(&shell);
  dbTestStorage storage;
  dbTestRootFolder(catalogFolder);

  strBlock path = strFromFileName(folder);
  uint32_t scanId = 0;
  const auto t0 = clk::now();
  if (scanStart(&path, 0, true, &scanId) != stOk) {
    std::fprintf(stderr, "the scan did not start\n");
    return 1;
  }
  statusCode st = stFail;
  scnJoinScan(scanId, 0xFFFFFFFFu, &st);
  const double scan = secondsOf(clk::now() - t0);
  memFreeDA(&path);
  const uint32_t catId = dbCatCount() ? dbLastCatalogId() : 0;
  CatHeader* h = catId ? dbGetCatPtr(catId) : nullptr;
  if (st != stOk || !h) {
    std::fprintf(stderr, "the scan gave no catalog (%d)\n", int(st));
    return 1;
  }
  const uint64_t files = h->fileCount, items = h->itemCount;
  const uint64_t fileBytes = h->catFileSize;
  const bool readBack = dbUnloadCatalog(catId, false, false, nullptr) == stOk && lsLoadCatData(catId, true, true) == stOk &&
                        dbGetCatPtr(catId)->itemTable.count == items;

  const double find = reference("find", {folder, "-printf", "%P %s %T@\\n"});
  const double exiftool = reference("exiftool", {"-fast", "-j", "-r", "-q", "-q", folder});
  std::printf("scanFolder %s: %llu files, %llu items, generator %s\n", folder.c_str(), (unsigned long long)files,
              (unsigned long long)items, generator ? "yes" : "no (read in process)");
  std::printf("  scan        %9.3f s  %10.0f files/s  catalog file %llu bytes, read back: %s\n", scan, files / scan,
              (unsigned long long)fileBytes, readBack ? "yes" : "NO");
  if (find >= 0) std::printf("  find        %9.3f s  %10.0f files/s  scan/find     %7.2f\n", find, files / find, scan / find);
  if (exiftool >= 0)
    std::printf("  exiftool -j %9.3f s  %10.0f files/s  scan/exiftool %7.2f\n", exiftool, files / exiftool,
                scan / exiftool);
  smdFreeInstances();
  fs::remove_all(home);
  return readBack ? 0 : 1;
}

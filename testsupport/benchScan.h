// For benchmarks: the real scan of a folder from the benchmark's own thread,
// which is no user-interface thread. The scan's requests to the catalog
// database run at once and its message texts are dropped; the files are
// read through the generator program at the given path.
#pragma once
#include <cstdint>
#include <string>

#include "core/appEvents.h"
#include "core/memoryEngine.h"
#include "core/stringEngine.h"
#include "core/upcalls.h"
#include "database/database.h"
#include "generatorlink/scanMetadata.h"
#include "scan/scanRun.h"

// Scans the folder into a new catalog of the root folder and waits: the
// catalog's id; 0 with *error telling what failed.
inline uint32_t benchScanFolder(const std::string& folder, const std::string& generator, std::string* error) {
  static shellUpcalls shell{};
  shell.postMessage = [](uint32_t event, void* payload, int64_t) -> uint16_t {
    if (event == appEventUiRequest) dbRunCatRequest(static_cast<dbCatRequest*>(payload));
    else if (event == appEventMessageText && payload) memFreeDA(static_cast<DA*>(payload));
    return 0;
  };
  shell.onUiThread = [] { return false; };
  setShellUpcalls(&shell);
  smdSetGeneratorPathForTest(generator);
  if (smdInit() != stOk) {
    *error = "the generator did not start";
    return 0;
  }
  strBlock p = strFromFileName(folder);
  strSetTempMark(&p);
  uint32_t scanId = 0;
  statusCode st = stFail;
  const statusCode started = scanStart(&p, 0, true, &scanId);
  if (started != stOk || !scnJoinScan(scanId, 600000, &st) || st != stOk) {
    *error = "the scan failed (start " + std::to_string(started) + ", end " + std::to_string(st) + ")";
    return 0;
  }
  return dbLastCatalogId();
}

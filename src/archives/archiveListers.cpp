// Module archives: the scan's archive readers by reader kind.
#include "archives/archiveListers.h"

#include "archives/rarArchive.h"
#include "archives/sevenZipEngine.h"
#include "archives/zipLister.h"
#include "scan/scanHooks.h"

namespace {

void logRarKind(const strBlock& path) {
  uint16_t kind = 0;
  rarOpenKind(pf::noFile, &kind, &path);
}

constinit const scnArchiveHooks g_hooks{arcReadArchive, logRarKind, szeAvailable};

}  // namespace

statusCode arcReadArchive(uint32_t reader, pf::fileHandle file, uint32_t itemId, ScanRecord* r, uint32_t* count,
                          uint64_t* total) {
  *count = 0;
  *total = 0;
  switch (reader) {
    case scnReadZip: return zipScanArchive(r, file, itemId, count, total);
    default:
      pf::closeFile(file);
      return stFail;
  }
}

void arcRegisterScanHooks() { scnSetArchiveHooks(&g_hooks); }

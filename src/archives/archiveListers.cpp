// Module archives: the scan's archive readers by reader kind.
#include "archives/archiveListers.h"

#include "archives/cabLister.h"
#include "archives/rarArchive.h"
#include "archives/sevenZipEngine.h"
#include "archives/tarLister.h"
#include "archives/zipLister.h"
#include "database/database.h"
#include "scan/scan.h"
#include "scan/scanHooks.h"

namespace {

// The format code in the low byte of the archive item's flags.
uint32_t archiveFormatOf(ScanRecord* r, uint32_t itemId) {
  // Gives 0 when the item isn't in the table, so the 7-Zip reader is still called, with format 0.
  // Flags of 0x2000000A, for example, give 10.
  int64_t row = -1;
  if (memFindDA(&r->own->itemTable, itemId, &row) != stOk || row < 0) return 0;
  return reinterpret_cast<const itemInfo*>(r->own->itemTable.data)[row].flags & 0xFF;
}

void logRarKind(const strBlock& path) {
  uint16_t kind = 0;
  // No open handle goes along, only the path. The kind found is dropped, since this hook returns
  // nothing.
  rarOpenKind(pf::noFile, &kind, &path);
}

// A constant with static lifetime, so the address that arcRegisterScanHooks hands over stays valid
// until the program ends.
constinit const scnArchiveHooks g_hooks{arcReadArchive, logRarKind, szeAvailable};

}  // namespace

statusCode arcReadArchive(uint32_t reader, pf::fileHandle file, uint32_t itemId, ScanRecord* r, uint32_t* count,
                          uint64_t* total) {
  switch (reader) {
    case scnReadZip: return zipScanArchive(r, file, itemId, count, total);
    case scnReadCab: return cabListArchive(r, file, itemId, count, total);
    case scnReadTar: return tarReadArchive(r, file, itemId, count, total);
    case scnReadRar: return rarScan(r, file, itemId, count, total);
    case scnRead7zip: return szeReadArchive(r, file, itemId, archiveFormatOf(r, itemId), count, total);
    default:
      // Each lister above owns the handle from its call on. Here none took it, so it has to be
      // closed or it would leak.
      pf::closeFile(file);
      return stFail;
  }
}

void arcRegisterScanHooks() { scnSetArchiveHooks(&g_hooks); }

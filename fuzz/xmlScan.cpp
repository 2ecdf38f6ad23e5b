// Fuzzes the text scan of large XML files with the WinCatalog item reader:
// the input's first byte picks a small window (so that marks, elements cut at
// window ends and elements longer than the window all occur), the rest is the
// file, read through a source in memory. Every item taken goes into its
// volume's catalog under construction; each catalog is then checked (ids
// dense from 2, parents before children, child counts, folder sizes as the
// sums of their files, a structure the loader accepts) and freed. The scan
// must end: it takes at most one item per byte.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "exchange/importWinCatalog.h"
#include "exchange/xmlScan.h"
#include "fuzzImportedCatalog.h"
#include "quietLog.h"

namespace {

struct memoryFile {
  const uint8_t* bytes;
  size_t size;
};

statusCode readMemory(void* context, uint64_t offset, uint32_t length, void* dest) {
  const auto* f = static_cast<const memoryFile*>(context);
  if (offset > f->size || length > f->size - offset) __builtin_trap();  // the scan stays inside the file
  std::memcpy(dest, f->bytes + offset, length);
  return stOk;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const uint32_t window = 64 + uint32_t(data[0]) * 4;
  memoryFile f{data + 1, size - 1};
  xmlScan scan;
  xmlScanOpenSource(&scan, xmlScanSource{f.size, readMemory, &f}, window);
  wcVolumeList volumes;
  wcImpCounts counts;
  std::string content, attributes;
  uint64_t taken = 0;
  while (xmlScanNextItem(&scan, &content, (data[0] & 1) ? &attributes : nullptr)) {
    if (content.empty() || ++taken > f.size) __builtin_trap();
    wcImpItem(content, &volumes, 0, &counts);
  }
  if (scan.itemsRead != taken || counts.imported != taken) __builtin_trap();
  xmlScanRewind(&scan);
  uint64_t again = 0;
  while (xmlScanNextItem(&scan, &content) && again <= taken) ++again;
  if (again != taken) __builtin_trap();  // a second pass takes the same items
  xmlScanClose(&scan);
  for (auto& v : volumes) {
    impCatalog& c = v->record.catalog;
    c.header.itemCount = c.header.fileCount + c.header.folderCount;
    fuzzCheckImportedCatalog(c.header, true, false, 2);
    impFreeCatalog(&c);
  }
  return 0;
}

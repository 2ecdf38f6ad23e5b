// For the fuzz targets of the archive listers: runs a lister over the bytes
// as a file, into a scan record whose item table holds the archive item alone
// (through the scan's sink, catalogmedia/archiveScan.h),
// and checks what it made: every item's parent comes before it, and the
// count and total it answers are those of the members it added.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "catalogmedia/archiveScan.h"
#include "database/database.h"
#include "scan/scan.h"
#include "system/fileTypeEngine.h"

namespace listerfuzz {

using lister = statusCode (*)(arcSink*, pf::fileHandle, uint32_t, uint32_t*, uint64_t*);

inline void setUp() {
  ftInitTypeTable();
  std::atexit([] { ftRelease(); });
}

inline void run(lister fn, const std::string& bytes, const char* name, bool ignoreInvisible) {
  static const std::string path = [&] {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/fuzz-" + name + "-" + std::to_string(getpid());
  }();
  {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
  }
  pf::fileHandle fd = pf::noFile;
  if (pf::openFile(path.c_str(), pf::openRead, &fd) != 0) return;
  scanOwned own;
  memInitDA(&own.itemTable, sizeof(itemInfo), 16, false);
  memInitFDA(&own.itemData, 256, false);
  ScanRecord r{};
  r.own = &own;
  r.form.ignoreInvisible = ignoreInvisible;
  itemInfo archive{};
  archive.itemId = 1;
  memAppendDA(&own.itemTable, &archive);
  r.itemCount = 1;
  uint32_t count = 0;
  uint64_t total = 0;
  scanArchiveSink sink(&r);
  const statusCode st = fn(&sink, fd, 1, &count, &total);
  if (st == stOk && count) {
    uint32_t files = 0;
    uint64_t sum = 0;
    const auto* items = reinterpret_cast<const itemInfo*>(own.itemTable.data);
    for (uint64_t i = 1; i < own.itemTable.count; ++i) {
      if (items[i].parentId >= items[i].itemId) std::abort();
      if (items[i].flags & 0x80000000u) continue;
      ++files;
      sum += items[i].size;
    }
    if (files != count || sum != total) std::abort();
  }
  scanOwnedFree(&own);
}

}  // namespace listerfuzz

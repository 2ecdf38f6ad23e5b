// The generated catalog the find benchmarks run over: the log quieted, the
// catalog lists and the type table set up, and the files (with their
// records in the generator's shares) in three levels of ten folders.
#pragma once
#include <cstdint>

#include "catalogGenerator.h"
#include "quietLog.h"
#include "system/fileTypeEngine.h"

inline uint32_t benchFindCatalog(uint64_t files) {
  quietLog();
  dbInitCatList();
  dbInitCatFldList();
  ftInitTypeTable();
  genCatalogSpec spec;
  spec.files = files;
  spec.depth = 3;
  spec.fanOut = 10;
  return genMakeCatalog(spec).catalogId;
}

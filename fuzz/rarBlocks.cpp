// Drives the RAR 1.5-4.x lister with hostile block chains: the input is the
// file after the RAR marker, which the target puts in front, so the search
// goes to the blocks: header and data sizes, high sizes that would move the
// walk backwards, names longer than their headers. Seeds: fuzz/seeds/rarBlocks.
#include <cstdint>
#include <string>

#include "archives/rarArchive.h"
#include "listerFuzz.h"
#include "quietLog.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quietLog();
  listerfuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = std::string("Rar!\x1A\x07\x00", 7) + std::string(reinterpret_cast<const char*>(data), size);
  listerfuzz::run(rarScan, file, "rarBlocks", false);
  return 0;
}

// The header block of a catalog file from another computer: its form told,
// its fields read and its blocks placed.
#include <cstddef>
#include <cstdint>

#include "database/dbCatFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  volatile uint32_t form = dbCatFileForm(data, size);
  CatHeader h{};
  if (dbParseHeaderBlock(data, size, &h) == stOk) {
    catBlocks b{};
    if (dbCatBlocks(h, &b)) form = form + static_cast<uint32_t>(b.end);
  }
  (void)form;
  return 0;
}

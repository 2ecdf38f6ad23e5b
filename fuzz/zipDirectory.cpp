// Drives the ZIP lister with hostile archives: the first byte chooses the
// form (bit 0: the input is a central directory, behind which an end record
// naming it is appended, so the search goes straight to the headers and
// their extra fields; bit 1: ZIP64 end records go in front of that end
// record; bit 2: the Mac folders are skipped); the rest is the file, or the
// directory. ASan reports any read outside the data; the listing must keep
// its totals consistent with the items it made.
#include <cstdint>
#include <string>

#include "archives/zipLister.h"
#include "listerFuzz.h"
#include "quietLog.h"

namespace {

void put(std::string* s, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s->push_back(char((v >> (8 * i)) & 0xFF));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quietLog();
  listerfuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
  if (mode & 1) {
    const uint64_t cd = file.size();
    if (mode & 2) {
      const uint64_t end64 = file.size();
      put(&file, 0x06064B50, 4);
      put(&file, 44, 8);
      put(&file, 45, 4);
      put(&file, 0, 8);
      put(&file, mode >> 4, 8);  // a small entry count
      put(&file, mode >> 4, 8);
      put(&file, cd, 8);
      put(&file, 0, 8);
      put(&file, 0x07064B50, 4);
      put(&file, 0, 4);
      put(&file, end64, 8);
      put(&file, 1, 4);
    }
    put(&file, 0x06054B50, 4);
    put(&file, 0, 4);
    put(&file, (mode & 2) ? 0xFFFF : 0xFFF, 2);
    put(&file, (mode & 2) ? 0xFFFF : 0xFFF, 2);
    put(&file, cd, 4);
    put(&file, 0, 4);
    put(&file, 0, 2);
  }
  listerfuzz::run(zipScanArchive, file, "zipDirectory", (mode & 4) != 0);
  return 0;
}

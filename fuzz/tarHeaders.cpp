// Drives the TAR lister with hostile headers: the first byte chooses the
// invisible-name setting; the rest is the file. Sizes in either form, long
// names, pax records and data that runs past the end must all stay inside
// the file, and the walk must end. Seeds: fuzz/seeds/tarHeaders.
#include <cstdint>
#include <string>

#include "archives/tarLister.h"
#include "listerFuzz.h"
#include "quietLog.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quietLog();
  listerfuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  listerfuzz::run(tarReadArchive, std::string(reinterpret_cast<const char*>(data + 1), size - 1), "tarHeaders",
                  data[0] & 1);
  return 0;
}

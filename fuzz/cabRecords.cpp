// Drives the CAB lister with hostile cabinets: the input is the file. The
// header's record count and offset, the records and their names must stay
// inside the file. Seeds: fuzz/seeds/cabRecords.
#include <cstdint>
#include <string>

#include "archives/cabLister.h"
#include "listerFuzz.h"
#include "quietLog.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quietLog();
  listerfuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  listerfuzz::run(cabListArchive, std::string(reinterpret_cast<const char*>(data), size), "cabRecords", false);
  return 0;
}

// Drives the IIM parser and the readers of stored IPTC records with hostile
// bytes: the input is parsed as an IIM block (whole, and bounded by a length
// taken from its first byte), the texts found are built into a record and
// read back through every field code, and the input itself is read as a
// stored record. ASan and UBSan report any read outside the data.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "readers/image/iptcReader.h"

namespace {

void readStored(const uint8_t* record, uint32_t length) {
  for (uint32_t code = 0; code <= 141; ++code) {
    strBlock s{};
    iptcGetField(record, length, code, &s, code % 7, code == 117 ? 2897 : -1);
    memFreeDA(&s);
    iptcFieldOffset(record, length, code);
  }
  strBlock s{};
  iptcGetFieldText(&s, record, length, 0, true);
  memFreeDA(&s);
  strList merged{};
  iptcMergedKeywords(&merged, record, length);
  strListFree(&merged);
  iptcStrings header{};
  iptcGetHeader(record, length, &header);
  DA again = iptcBuildRecord(&header);
  memFreeDA(&again);
  for (strBlock& b : header.texts) memFreeDA(&b);
  std::vector<uint8_t> copy(record, record + length);
  iptcSetRating(copy.data(), length, 3);
  iptcRecordDate(record, length);
}

int scratch() {
  static const int fd = memfd_create("fuzz-iptc", MFD_CLOEXEC);
  return fd;
}

}  // namespace

// The field readers ask the preferences (sorted tag lists): keep their store
// away from the user's own, and make the record before the runs, so that it
// does not count as memory a run left behind.
// The record's buffers hang on pointers inside packed containers, which the
// leak checker cannot follow: what the record holds is not a leak of a run.
extern "C" const char* __lsan_default_suppressions() { return "leak:createRecord\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char dir[] = "/tmp/fuzz-iptc-XXXXXX";
  if (mkdtemp(dir)) setenv("XDG_CONFIG_HOME", dir, 1);
  optGetBool(prfSortTags);  // the options record, made once before the runs
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fd = scratch();
  if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size)) std::abort();
  for (uint64_t length : {uint64_t(size), uint64_t(size ? data[0] : 0) * 16}) {
    rbReader r{};
    int own = dup(fd);
    if (rbOpen(&r, own, 4096) != stOk && !r.handle) close(own);
    iptcStrings s{};
    iptcParse(&r, 0, length, &s);
    if (r.handle) rbClose(&r);
    DA block = iptcBuildRecord(&s);
    if (block.count) readStored(block.data, uint32_t(block.count));
    memFreeDA(&block);
    for (strBlock& b : s.texts) memFreeDA(&b);
  }
  readStored(data, uint32_t(size));
  return 0;
}

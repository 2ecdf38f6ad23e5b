// Drives the TIFF/EXIF walker and the readers of stored EXIF blocks with
// hostile bytes: the input is walked as a TIFF structure (at base 0 and, when
// it is long enough, at base 12, as inside a JPEG segment), the record found
// is packed, unpacked and shown through every field text, and the input
// itself is read as a stored block. ASan and UBSan report any read outside
// the data and any overflow.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "readers/image/exifReader.h"

namespace {

const uint32_t kFields[] = {0,   1,   2,   3,   4,   5,   6,   7,   8,   100,  101,  102,  103,  104,  105,
                            106, 107, 108, 109, 110, 111, 112, 113, 1058, 1059, 1061, 12234, 9999};

void readStored(const uint8_t* block, uint32_t length) {
  for (uint32_t f : kFields) {
    strBlock s{};
    exifFieldText(block, length, f, &s, -1);
    memFreeDA(&s);
    uint32_t v;
    exifNumber(block, length, f, &v);
  }
  exifInfoRecord back{};
  exifUnpackRecord(block, length, &back);
  DA again = exifPackRecord(back);
  memFreeDA(&again);
  exifFreeInfo(&back);
  for (int n = -1; n < 10; ++n) exifStringOffset(block, length, n);
}

int scratch() {
  static const int fd = memfd_create("fuzz-exif", MFD_CLOEXEC);
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fd = scratch();
  if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size)) std::abort();
  for (uint64_t base : {uint64_t(0), uint64_t(12)}) {
    if (base && size < 20) break;
    rbReader r{};
    int own = dup(fd);
    if (rbOpen(&r, own, 4096) != stOk && !r.handle) close(own);
    exifInfoRecord info{};
    exifParseTiff(&r, base, &info);
    if (r.handle) rbClose(&r);
    DA block = exifPackRecord(info);
    if (block.count) readStored(block.data, uint32_t(block.count));
    memFreeDA(&block);
    exifFreeInfo(&info);
  }
  readStored(data, uint32_t(size));
  return 0;
}

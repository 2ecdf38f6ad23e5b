// Drives the TIFF reader's directory walk with hostile bytes: the input is
// walked as a TIFF file into a media-info record, an EXIF record and the
// IPTC texts, and what was found is packed as the stored blocks. ASan and
// UBSan report any read outside the data and any overflow; directory loops,
// huge counts and offsets must end.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "readers/media/miTIFF.h"

namespace {

int scratch() {
  static const int fd = memfd_create("fuzz-tiff", MFD_CLOEXEC);
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fd = scratch();
  if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size)) std::abort();
  rbReader r{};
  int own = dup(fd);
  if (rbOpen(&r, own, 4096) != stOk && !r.handle) close(own);
  tiffInfo info{};
  iptcStrings iptc{};
  exifInfoRecord exif{};
  miTIFFWalk(&r, &info, &iptc, &exif);
  if (r.handle) rbClose(&r);
  DA block = exifPackRecord(exif);
  memFreeDA(&block);
  exifFreeInfo(&exif);
  iptcFreeParsed(&iptc);
  for (strBlock& t : iptc.texts) memFreeDA(&t);
  return 0;
}

// Drives the JPEG reader's marker walk with hostile files: the input is the
// file (written to an anonymous file opened by its /proc path, as the reader
// opens any file), walked for its frame header, comment, EXIF block and
// Photoshop resources, and then read and stored whole (picture information on,
// previews off), so that what the walk hands to the EXIF and IPTC records is
// stored and freed too. ASan and UBSan report any read outside the data.
// Seeds: fuzz/seeds/jpegScan.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "quietLog.h"
#include "readers/media/miJPEG.h"

namespace {

int scratch() {
  static const int fd = memfd_create("fuzz-jpeg", MFD_CLOEXEC);
  return fd;
}

}  // namespace

// The stored IPTC record reads the preferences (sorted tags): keep their store
// away from the user's own, and make the options record before the runs. Its
// buffers hang on pointers inside packed containers, which the leak checker
// cannot follow.
extern "C" const char* __lsan_default_suppressions() { return "leak:createRecord\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char dir[] = "/tmp/fuzz-jpeg-XXXXXX";
  if (mkdtemp(dir)) setenv("XDG_CONFIG_HOME", dir, 1);
  quietLog();
  optGetBool(prfSortTags);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = scratch();
  if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size)) std::abort();
  strBlock path = strFromFileName("/proc/self/fd/" + std::to_string(fd));

  mediaInfoRecord record = miNewRecord(mtJPEG);
  iptcStrings iptc{};
  exifInfoRecord exif{};
  strBlock comment{};
  miJpegScan(path, &record, &iptc, &exif, &comment);
  memFreeDA(&comment);
  exifFreeInfo(&exif);
  iptcFreeParsed(&iptc);
  for (strBlock& t : iptc.texts) memFreeDA(&t);

  FDA store{};
  memInitFDA(&store, 256, false);
  miReadOptions request{};
  request.scnImgInfos = 1;
  miGetJPEGInfo(path, &store, nullptr, &request);
  memFreeFDA(&store);
  memFreeDA(&path);
  return 0;
}

// Drives the XMP reading with hostile bytes. The first byte chooses: bit 0
// the preferential flag; bits 1-2 where the rest lands in a scratch file
// (at its start, behind 100,000 or 255,990 filler bytes, or in front of
// 300,000), so that the direct scan's moved and tail windows are reached;
// bit 3 reads the file through the whole frame (sidecar lookup, the
// toolkit's file handlers, the second chance) instead of the direct scan
// alone; bit 4 reads the rest as a WAVE file, whose "_PMX" chunk goes
// through the WAVE reader to brnXMPReadWave and into an item's data (and
// the rest as a packet straight to brnXMPReadWave). The rest is also parsed as a packet held in memory and mapped into
// every record, and searched for a packet. ASan and UBSan report any read
// outside a window.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "generator/brnXMP.h"
#include "generator/fnkOptions.h"
#include "prefs/optionIds.h"
#include "quietLog.h"
#include "readers/media/miWAVE.h"

namespace {

std::string g_waveFile;

// The packet as a WAVE file's XMP chunk, then as a file of its own.
void readAsWave(std::string_view rest) {
  FDA item{};
  memInitFDA(&item, 64, false);
  imgBlob preview{};
  xmpReadResult result{};
  brnXMPReadWave(rest.data(), rest.size(), &item, &preview, &result);
  memFreeFDA(&item);
  memFreeDA(&preview);

  FILE* f = std::fopen(g_waveFile.c_str(), "wb");
  if (!f) std::abort();
  std::fwrite(rest.data(), 1, rest.size(), f);
  std::fclose(f);
  FDA data{};
  memInitFDA(&data, 64, false);
  DA picture{};
  miReadOptions request{};
  request.scnMp3Tags = 1;
  strBlock path = strFromFileName(g_waveFile);
  miGetWAVInfo(path, &data, &picture, &request);
  memFreeDA(&path);
  memFreeFDA(&data);
  memFreeDA(&picture);
}

int scratch() {
  static const int fd = memfd_create("fuzz-xmp.jpg", MFD_CLOEXEC);
  return fd;
}

void mapInto(const pf::xmpMeta& meta, uint8_t preferential) {
  iptcStrings iptc{};
  exifInfoRecord exif{};
  imgBlob preview{};
  xmpReadResult result{};
  TLVBuffer tags{};
  FDA texts{};
  memInitFDA(&texts, 64, false);
  brnXMPMapProperties(meta, &iptc, &exif, &preview, 32, &result, &tags, &texts, preferential);
  brnXMPMapProperties(meta, &iptc, &exif, &preview, 32, &result, &tags, &texts, preferential);
  for (strBlock& b : iptc.texts) memFreeDA(&b);
  exifFreeInfo(&exif);
  memFreeDA(&preview);
  std::free(tags.data);
  memFreeFDA(&texts);
}

}  // namespace

// The options records hold their texts in packed containers, whose pointers
// the leak checker cannot follow: what they hold is not a leak of a run.
extern "C" const char* __lsan_default_suppressions() { return "leak:createRecord\nleak:fnkOptionsLoad\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char dir[] = "/tmp/fuzz-xmp-XXXXXX";
  if (mkdtemp(dir)) setenv("XDG_CONFIG_HOME", dir, 1);
  g_waveFile = std::string(dir) + "/fuzz.wav";
  quietLog();
  fnkOptGetBool(prfDisarmXMP);  // the options record, made once before the runs
  gdiStart();
  gdiSetAllocationLimit(64);
  pf::xmpInit();
  brnXMPRegisterNamespaces();
  brnXMPSetToolkitReady(true);
  brnXMPRegisterReaders();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  uint8_t control = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);

  brnXMPFindPacket(rest);
  if (control & 16) {
    readAsWave(rest);
    return 0;
  }
  try {
    pf::xmpMeta meta;
    meta.parse(rest.data(), rest.size());
    mapInto(meta, control & 1);
  } catch (const pf::xmpError&) {
  }

  static const size_t before[] = {0, 100000, 255990, 0};
  size_t lead = before[(control >> 1) & 3], trail = ((control >> 1) & 3) == 3 ? 300000 : 0;
  int fd = scratch();
  if (fd < 0 || ftruncate(fd, 0) != 0) std::abort();
  std::string file = std::string(lead, 'f') + std::string(rest) + std::string(trail, 'f');
  if (pwrite(fd, file.data(), file.size(), 0) != ssize_t(file.size())) std::abort();
  std::string name = "/proc/self/fd/" + std::to_string(fd);
  if (control & 8) {
    iptcStrings iptc{};
    exifInfoRecord exif{};
    xmpReadResult result{};
    strBlock path = strFromFileName(name);
    brnXMPOpenFile(path, name, &iptc, &exif, nullptr, &result, nullptr, nullptr, 32, 0x2E4A5047, control & 1, 1);
    memFreeDA(&path);
    for (strBlock& b : iptc.texts) memFreeDA(&b);
    exifFreeInfo(&exif);
  } else {
    pf::xmpMeta meta;
    if (brnXMPDirectRead(name, &meta) == 1) mapInto(meta, control & 1);
  }
  return 0;
}

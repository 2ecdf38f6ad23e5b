// Drives the video readers' parsers with hostile bytes: the first byte
// chooses the FLV tag walk with its AMF0 parser (also the AMF0 parser alone
// from offset 1, with a byte limit of the second byte), the AVI header, the
// BMP headers (also through the BMP reader), or the MPEG start-code search
// with the sequence header. The rest is the file, read through a small
// window so that reads cross window ends often. ASan and UBSan report any
// read outside the bytes; an answer outside its contract aborts.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "quietLog.h"
#include "readers/media/miAVI.h"
#include "readers/media/miBMP.h"
#include "readers/media/miFLV.h"
#include "readers/media/miMPEG.h"
#include "system/fileEngine.h"
#include "system/rbReader.h"

namespace {

const std::string& scratchPath() {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/fuzz-videoHeaders-" + std::to_string(getpid()) + ".bin";
  }();
  return path;
}

void walk(rbReader* r, uint8_t choice, uint8_t limit) {
  switch (choice % 4) {
    case 0: {
      flvMetaRecord meta{};
      bool mp4 = false;
      const int32_t st = flvWalkTags(r, &meta, &mp4);
      if (st < -1 || st > 1) std::abort();
      flvMetaRecord alone{};
      uint64_t at = 1;
      flvParseAmfValue(r, &at, u"width", &alone, limit, r->fileSize);
      break;
    }
    case 1: {
      aviHeader h{};
      const int32_t st = aviReadHeader(r, &h);
      if (st == 1 && h.scale == 0 && h.frameRate != 0) std::abort();
      break;
    }
    case 2: {
      uint8_t code = 0;
      const int64_t at = mpegFindStartCode(r, 0, 0xB3, &code);
      if (at > 0 && uint64_t(at) + 4 > r->fileSize) std::abort();
      uint8_t h[12];
      if (at >= 0 && code == 0xB3 && rbRead(r, uint64_t(at), sizeof h, h) == stOk) mpegParseSequence(h);
      mpegFindStartCode(r, 0, 0, &code);
      break;
    }
    default: break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (quietLog(), true);
  (void)quiet;
  if (size < 2) return 0;
  const uint8_t choice = data[0], limit = data[1];
  {
    std::ofstream out(scratchPath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 2), std::streamsize(size - 2));
  }
  if (choice % 4 == 3) {
    bmpFacts f{};
    bmpParseHeaders(data + 2, size - 2, &f);
  }
  strBlock path = strFromFileName(scratchPath());
  fileHandle fd = pf::noFile;
  if (feOpen(path, &fd, false, 0, false) == stOk) {
    rbReader r{};
    if (rbOpen(&r, fd, 512) == stOk) {
      walk(&r, choice, limit);
      rbClose(&r);
    } else if (!r.window) {
      feClose(fd);
    } else {
      rbClose(&r);
    }
  }
  if (choice % 4 == 3) {
    FDA item{};
    memInitFDA(&item, 64, false);
    miReadOptions request{};
    request.scnImgInfos = 1;
    miGetBMPInfo(path, &item, nullptr, &request);
    memFreeFDA(&item);
  }
  memFreeDA(&path);
  return 0;
}

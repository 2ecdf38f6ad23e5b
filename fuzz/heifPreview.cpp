// A HEIF preview's decode over hostile files: libheif reads the boxes and
// hands each HEVC tile's NAL units to the preview's decoder (in-loop filters
// off), which splits them at their stated lengths and copies libde265's
// planes out. ASan reports any read or write outside a buffer; a decode that
// succeeds gives the reduced size it promised. The input is written to a
// file of its own (libheif reads files). Seeds: fuzz/seeds/heifPreview
// (small pictures made by heif-enc).
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/heifImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string file = [] {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/heifPreview-" + std::to_string(::getpid()) + ".heic";
  }();
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return 0;
  const bool written = std::fwrite(data, 1, size, f) == size;
  std::fclose(f);
  if (!written) return 0;
  if (pf::heifFilePtr heif = pf::heifOpen(file)) {
    const pf::heifSize whole = pf::heifPrimarySize(heif.get());
    const pf::heifSize least{std::max(1u, whole.width / 4), std::max(1u, whole.height / 4)};
    pf::heifPixels p;
    // A bound on the pixels keeps a stated size of millions from being decoded.
    if (pf::heifDecodePrimary(heif.get(), 64u << 20, &p, least)) {
      if (p.width < least.width || p.height < least.height || p.rgb.size() != size_t(p.width) * p.height * 3)
        std::abort();
    }
  }
  std::remove(file.c_str());
  return 0;
}

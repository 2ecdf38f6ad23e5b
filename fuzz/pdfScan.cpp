// Drives the PDF page scan and the reading of pdfinfo's output with hostile
// bytes. The first byte picks the target: even, the bytes are a PDF file
// (scanned as one window, their box text read, and written to a file for the
// whole scan with its windows from the end); odd, they are pdfinfo's output
// (as Latin-1 text).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "readers/media/miPdf.h"
#include "readers/media/miXpdf.h"

namespace {

const std::string& scratchPath() {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/fuzz-pdfScan-" + std::to_string(getpid()) + ".pdf";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t* bytes = data + 1;
  size_t n = size - 1;
  if (data[0] & 1) {
    std::u16string text(bytes, bytes + n);
    xpdfFileInfo info = xpdfParseInfo(text);
    (void)info;
    return 0;
  }
  pdfScanValues values{};
  miPdfScanWindow(bytes, n, &values);
  miPdfBoxWord(std::string_view(reinterpret_cast<const char*>(bytes), n));

  FILE* f = std::fopen(scratchPath().c_str(), "wb");
  if (!f) return 0;
  std::fwrite(bytes, 1, n, f);
  std::fclose(f);
  strBlock path = strFromFileName(scratchPath());
  uint8_t record[16] = {};
  miPdfParse(path, record);
  memFreeDA(&path);
  return 0;
}

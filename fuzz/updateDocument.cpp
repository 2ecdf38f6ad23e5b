// Feeds an answer of the update address to the update check's reading: the
// bytes as the document (its three elements), the found version compared
// with the running one and with the stored skipped one, and the first half
// of the bytes as a version compared with the second half, both ways (the
// order must be antisymmetric). The download address test runs on the
// document's address.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "uiservices/updateCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  updDocument d;
  updParseDocument(data, size, &d);
  const uint32_t r = dspCompareVersion(d.version, true) + dspCompareVersion(d.version, false);
  const bool web = updIsDownloadAddress(d.download);
  std::u16string halves;
  for (size_t i = 0; i + 1 < size; i += 2) halves += char16_t(data[i] | (data[i + 1] << 8));
  const std::u16string_view a = std::u16string_view(halves).substr(0, halves.size() / 2);
  const std::u16string_view b = std::u16string_view(halves).substr(halves.size() / 2);
  if (updCompareVersions(a, b) != -updCompareVersions(b, a)) std::abort();
  if (updCompareVersions(a, a) != 0) std::abort();
  return static_cast<int>((r + web) & 0);
}

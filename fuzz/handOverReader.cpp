// The hand-over message of a second start from a hostile peer: the bytes
// arrive cut where the input says, and the reader must refuse or read them
// without reading past what it was given or keeping more than the cap. A
// whole message must encode again to exactly the bytes it was read from.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/handOver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the cut; a cut of 0 feeds everything at once.
  const size_t cut = data[0];
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  const size_t n = size - 1;
  handOverReader reader;
  handOverReader::state st = handOverReader::needMore;
  size_t fed = 0;
  while (fed < n && st == handOverReader::needMore) {
    const size_t take = cut == 0 || cut > n - fed ? n - fed : cut;
    st = reader.feed(bytes + fed, take);
    fed += take;
  }
  if (st == handOverReader::whole) {
    std::string again;
    if (!hoEncode(reader.code(), reader.arguments(), &again)) std::abort();
    if (again != std::string(bytes, again.size()) || again.size() > fed) std::abort();
    // Bytes behind a whole message are refused.
    if (fed < n && reader.feed(bytes + fed, n - fed) != handOverReader::refused) std::abort();
    if (fed == n && again.size() != n) std::abort();
  }
  return 0;
}

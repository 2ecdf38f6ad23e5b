// The reader of a HEIF file's primary turn over hostile first bytes: the
// boxes of the meta box, the property container and the association lists.
// ASan reports any read outside the input; the answer is -1 or a turn of 0
// to 3. Seeds: fuzz/seeds/heifBoxes.
#include <cstdint>
#include <cstdlib>

#include "platform/heifImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int turn = pf::heifPrimaryTurn(data, size);
  if (turn < -1 || turn > 3) std::abort();
  return 0;
}

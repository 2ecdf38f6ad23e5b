// Feeds file bytes to both readers of the keyword list: the first byte picks
// the XML list or the tab-indented text list, the rest is the file. The
// entries are rebuilt into the store and written back with both writers, so
// that a tree the readers leave behind that the writers cannot walk shows.
#include <cstdint>

#include "vocabularies/keywords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const bool text = data[0] & 1;
  if (text) kwReadTextBytes(data + 1, size - 1, nullptr);
  else kwReadXmlBytes(data + 1, size - 1, nullptr);
  keywordStoreRecord& store = keywordStore();
  kwRebuild(store);
  const size_t written = kwXmlBytes(store, 1).size() + kwTextBytes(store).size();
  kwSave(false);
  return static_cast<int>(written & 0);
}

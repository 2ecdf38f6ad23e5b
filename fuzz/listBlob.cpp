// Feeds stored list blobs to the list reader: input = the option (1 byte:
// which list, and whether a flexible array, a dynamic array or both are
// passed), then the blob's bytes. A loaded store is walked entry by entry, a
// loaded array read element by element, so that ASan reports any length the
// reader believed without checking.
#include <cstdint>
#include <cstring>

#include "core/memoryEngine.h"
#include "prefs/optionsRegistry.h"

namespace {

const uint32_t kIds[] = {prfLvColsCF, prfLvColsAupd, prfLabels, prfCstFlds, prfFreedbSites, prfRecentRCFs};

bool touch(uint32_t, uint32_t, uint32_t length, const uint8_t* data, void* ctx) {
  auto* sum = static_cast<uint32_t*>(ctx);
  for (uint32_t i = 0; i < length; ++i) *sum += data[i];
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const uint32_t id = kIds[(data[0] & 0x3F) % (sizeof kIds / sizeof kIds[0])];
  const bool passStore = data[0] & 0x40, passList = data[0] & 0x80;
  DA list{};
  FDA store{};
  statusCode st = optListFromBytes(id, data + 1, static_cast<uint32_t>(size - 1), passList ? &list : nullptr,
                                   passStore ? &store : nullptr);
  uint32_t sum = 0;
  if (st == stOk && store.data) memWalkFDA(&store, &sum, touch);
  if (st == stOk && list.data)
    for (uint64_t i = 0; i < list.count * list.elementSize; ++i) sum += list.data[i];
  memFreeDA(&list);
  memFreeFDA(&store);
  return static_cast<int>(sum & 0);
}

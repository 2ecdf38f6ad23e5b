// Random data areas read as a generator's reply: the command image comes from
// the input (its size field and guards usually made valid, so that the
// descriptors are followed), the rest of the input lies at the start of the
// path area and is repeated into the other areas. What smdGetCommandData
// hands back must lie within what the block holds and pass the store check.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "core/upcalls.h"
#include "generatorlink/scanMetadata.h"

namespace {

constexpr uint32_t blockSize = 0x90000;
constexpr uint64_t area = blockSize - smeInfoSize;

uint32_t block() {
  static uint32_t id = [] {
    static prefsUpcalls p{};
    p.getInt = [](uint32_t key) -> int32_t { return key == prfLoggingLevel ? 2 : -1; };
    setPrefsUpcalls(&p);
    logSetTap([](const char*, size_t) {});
    return smeCreate(blockSize, "QORSMAfuzz");
  }();
  return id;
}

void mustHold(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint32_t id = block();
  if (!id) std::abort();
  uint8_t* d = smeLock(id);
  // Only what the last input wrote is cleared: the rest of the block is zero.
  static size_t lastRest = 0;
  for (uint32_t at : {uint32_t{smdAreaPath}, uint32_t{smdAreaMetadata}, uint32_t{smdAreaPreview}, uint32_t{smdAreaSecond}})
    std::memset(d + at, 0, lastRest < area - at ? lastRest : area - at);
  lastRest = size > sizeof(smeCommandData) ? size - sizeof(smeCommandData) : 0;
  smeCommandData c{};
  std::memcpy(&c, data, size < sizeof c ? size : sizeof c);
  if (size && (data[0] & 1) == 0) {
    c.size = smdCommandSize;
    c.guard1 = c.guard2 = smdGuard;
  }
  std::memcpy(d, &c, sizeof c);
  if (size > sizeof c) {
    const size_t rest = size - sizeof c;
    for (uint32_t at : {uint32_t{smdAreaPath}, uint32_t{smdAreaMetadata}, uint32_t{smdAreaPreview}, uint32_t{smdAreaSecond}})
      std::memcpy(d + at, data + sizeof c, rest < area - at ? rest : area - at);
  }
  smeUnlock(id);

  smdCommandRecord r = smdGetCommandData(id);
  mustHold(r.result.path.count <= area && r.result.preview.count <= area);
  mustHold(r.result.metadata.used <= area && r.result.second.used <= area);
  for (FDA* f : {&r.result.metadata, &r.result.second})
    if (f->data) mustHold(memCheckFDA(f, nullptr, nullptr, false) == stOk && f->used <= f->capacity);
  if (r.result.preview.data) mustHold(r.result.preview.elementSize == 1);
  smdFreeResult(&r.result);
  return 0;
}

// Random bytes through the UTF-8 conversions, which take blocks of bytes and
// units at a time: decoded as text (U+FFFD for each invalid subpart) and as
// a file name (each invalid byte escaped), and, read as UTF-16 units,
// encoded on both roads of the encoders; each against a plain walk of one
// sequence after the other. A difference aborts; ASan reports any access
// outside the buffers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/stringEngine.h"
#include "utf8Plain.h"

namespace {

void mustHold(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* in, size_t size) {
  // The bytes in a buffer of exactly their size, so any read past them
  // leaves the allocation; repeated to pass the one-pass buffer's size.
  const size_t copies = size && in[0] == 0xFF ? 1 + 3000 / size : 1;
  std::string bytes;
  for (size_t k = 0; k < copies; ++k) bytes.append(reinterpret_cast<const char*>(in), size);
  auto* exact = static_cast<uint8_t*>(std::malloc(bytes.size() ? bytes.size() : 1));
  std::memcpy(exact, bytes.data(), bytes.size());

  strBlock s = strFromUtf8(exact, bytes.size());
  mustHold(std::u16string(strView(s)) == testenv::plainFromUtf8(exact, bytes.size(), false));
  strBlock name = strFromFileName(std::string_view(reinterpret_cast<const char*>(exact), bytes.size()));
  mustHold(std::u16string(strView(name)) == testenv::plainFromUtf8(exact, bytes.size(), true));

  // The encoders on each of their roads (the wide one where the processor
  // has it).
  std::u16string units(bytes.size() / 2, u'\0');
  std::memcpy(units.data(), exact, units.size() * 2);
  strBlock u = strFromView(units);
  const std::string want = testenv::plainToUtf8(units);
  const strUtf8RoadKind was = strUtf8Road();
  for (strUtf8RoadKind road : {strUtf8RoadKind::narrow, strUtf8RoadKind::wide}) {
    if (!strSetUtf8Road(road)) continue;
    mustHold(strToFileName(name) == bytes);
    DA d = strToUtf8(u);
    mustHold(d.count == want.size() && (want.empty() || std::memcmp(d.data, want.data(), want.size()) == 0));
    mustHold(strViewToUtf8(units) == want);
    memFreeDA(&d);
  }
  strSetUtf8Road(was);
  mustHold(strUtf8Size(units) == want.size());

  for (strBlock* b : {&s, &name, &u}) memFreeDA(b);
  std::free(exact);
  return 0;
}

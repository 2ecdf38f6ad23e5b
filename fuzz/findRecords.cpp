// Feeds entry bytes to the item tests that read stored records: the first
// byte picks the entry type (audio tags, media info, IPTC, EXIF, tagged
// values, a plain text), the second the operator, and the rest is the entry,
// tested with a fixed text in both text forms. The entry is a copy of its
// exact size, so that the address sanitizer sees any read past its end.
#include <cstdint>
#include <cstring>
#include <vector>

#include "search/findEngine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 17)) return 0;
  static const uint32_t types[] = {0x10001, 0x10002, 0x10005, 0x10006, 0x10008, 1, 9, 0x10007};
  const uint32_t type = types[data[0] % 8];
  findCriterion rows[3];
  const char16_t* values[] = {u"a?c*de", u"\u00dcber", u"##"};
  for (int i = 0; i < 3; ++i) {
    std::memset(&rows[i], 0, sizeof rows[i]);
    rows[i].kind = faAnyText;
    rows[i].valueClass = vcString;
    rows[i].value = strFromView(values[i]);
    fndePrepareCriterion(&rows[i]);
  }
  std::vector<uint8_t> entry(data + 2, data + size);
  const auto length = static_cast<uint32_t>(entry.size());
  const uint8_t* bytes = entry.empty() ? data : entry.data();
  uint32_t hits = 0;
  for (findCriterion& c : rows) {
    c.op = static_cast<int16_t>(data[1] % 7);
    for (bool utf8 : {true, false}) {
      hits += fndeAnyTextEntry(type, length, bytes, &c, utf8);
      hits += fndeTextEmptyOrContains(length, bytes, &c, utf8);
      c.listValue = data[1] % 18;
      hits += fndeKindEntry(type, length, bytes, &c, utf8);
      hits += fndeFileCheckEntry(type, length, bytes, &c, utf8);
    }
  }
  for (findCriterion& c : rows) {
    fndeReleaseCriterion(&c);
    memFreeDA(&c.value);
  }
  return static_cast<int>(hits & 0);
}

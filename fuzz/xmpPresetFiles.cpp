// Feeds file bytes to the preset file reader: the preset text and name it
// finds are written back as a preset file and read again, which must give
// the same name and the same text (one header, however often it is saved).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/stringEngine.h"
#include "vocabularies/vocabularyLists.h"
#include "vocabularies/xmpPresets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::u16string file = vocDecodeUtf8(data, size);
  std::u16string name;
  const std::u16string text = xppPresetTextOfFile(file, &name);
  // What UTF-8 can carry: a lone surrogate does not come back.
  const std::string nameBytes = strViewToUtf8(name), textBytes = strViewToUtf8(text);
  const std::u16string n = vocDecodeUtf8(reinterpret_cast<const uint8_t*>(nameBytes.data()), nameBytes.size());
  const std::u16string t = vocDecodeUtf8(reinterpret_cast<const uint8_t*>(textBytes.data()), textBytes.size());
  const std::string again = xppFileBytes(n, t, 1);
  std::u16string name2;
  const std::u16string text2 =
      xppPresetTextOfFile(vocDecodeUtf8(reinterpret_cast<const uint8_t*>(again.data()), again.size()), &name2);
  if (text2 != t) std::abort();
  // A name that a line break begins, or none (the file's own name then), is not compared.
  if (!n.empty() && n[0] != u'\n' && name2 != n) std::abort();
  return 0;
}

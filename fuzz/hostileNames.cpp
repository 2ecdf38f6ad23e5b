// Names and texts as others may plant them: a name of a temp folder (any
// bytes a user can give a file) read for the process it names, and logged
// texts escaped for the log. The escaped text must hold no control
// character, and the tag reader must stay inside the name; ASan reports any
// access outside, a control character that survives aborts.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/log.h"
#include "platform/thisProcess.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  for (size_t pos : {size_t{0}, size ? size_t{data[0]} : size_t{0}, size}) {
    size_t end = 0;
    if (pf::tempTagProcessGone(name, pos, &end) && (end <= pos || end >= size || name[end] != '-')) std::abort();
  }

  std::string text(name);
  logLine::escapeControls(text);
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    const auto third = i + 2 < text.size() ? static_cast<unsigned char>(text[i + 2]) : 0;
    if (b < 0x20 || b == 0x7F || (b == 0xC2 && next >= 0x80 && next <= 0x9F) ||
        (b == 0xE2 && next == 0x80 && (third == 0xA8 || third == 0xA9)))
      std::abort();
  }
  return 0;
}

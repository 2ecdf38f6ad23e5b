// Feeds file bytes to the reading of an item labels file: the bytes as
// UTF-8 text, read into a record of its own. Each name is read back whole,
// so that ASan reports any text the reader kept past its end.
#include <cstdint>
#include <cstring>

#include "core/stringStores.h"
#include "prefs/optionsLabels.h"
#include "prefs/optionsLabelsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  static optionsRecord record;
  strBlock text = strFromUtf8(data, size);
  optLabelsFromText(&record, text);
  uint64_t sum = 0;
  for (uint32_t n = 0; n < optLabelCount && record.labels.data; ++n) {
    strBlock name = fdaGetString(&record.labels, n, optLabelType);
    for (char16_t c : strView(name)) sum += c;
    memFreeDA(&name);
  }
  for (uint32_t c : record.prfLabelColors) sum += c;
  memFreeFDA(&record.labels);
  memFreeDA(&text);
  return static_cast<int>(sum & 0);
}

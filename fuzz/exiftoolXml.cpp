// Fuzzes what is read out of exiftool's replies: the reply check of writing
// commands and the value lookups of the XML read (durations, container
// kinds, embedded lists) and the WMA reader's tags, on any text, cut
// anywhere.
#include <cstdint>

#include "quietLog.h"
#include "readers/media/miWMA.h"
#include "tools/exiftoolEngine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  strBlock text = strFromUtf8(data, size);
  statusCode st = xftCheckResponse(text);
  if (st != 0 && st != -1 && st != 22037) __builtin_trap();
  double d = xftDurationFromXml(text);
  if (d < 0) __builtin_trap();
  xftVideoKind(text, size ? data[0] : 0);
  strBlock v = xftValue(text, u"XML:Cast", true);
  xftXmlValueToLines(&v);
  memFreeDA(&v);
  xftXmlValueToLines(&text);
  audioTagHolder holder{};
  mediaInfoRecord record{};
  wmaTagsFromXml(text, &record, &holder);
  if (record.type() != mtWMA || holder.duration > 0xFFFFFFFFu) __builtin_trap();
  audioTagHolderFree(&holder);
  xftOrientationFromText(text);  // frees the text
  return 0;
}

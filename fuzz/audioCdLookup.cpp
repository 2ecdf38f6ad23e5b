// Drives the walk over a MusicBrainz answer (the release choice and its
// scores, the medium choice, the track walk with the ISRC attributes) over
// hostile text: the input is the answer's bytes, decoded as UTF-8 as the
// lookup decodes them, and its first 28 bytes also serve as the disc id.
#include <cstdint>

#include "core/log.h"
#include "core/upcalls.h"
#include "readers/media/audioCdLookup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    static prefsUpcalls p{};
    p.getInt = [](uint32_t id) -> int32_t { return id == prfLoggingLevel ? 2 : -1; };
    setPrefsUpcalls(&p);
    logSetTap([](const char*, size_t) {});
    return true;
  }();
  (void)once;
  strBlock answer = strFromUtf8(data, size);
  strBlock disc = strFromUtf8(data, size < 28 ? size : 28);
  FDA info{};
  if (memInitFDA(&info, 100, false) == stOk) {
    drveMbReadAnswer(answer, disc, &info);
    memFreeFDA(&info);
  }
  memFreeDA(&answer);
  memFreeDA(&disc);
  return 0;
}

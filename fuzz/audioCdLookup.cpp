// Drives the walk over a MusicBrainz answer (the release choice and its
// scores, the medium choice, the track walk with the ISRC attributes) and
// the CDDB answers (the query's matches, the read entry, the site list) over
// hostile text: the input is the answer's bytes, decoded as each lookup
// decodes them; its first 28 bytes also serve as the disc id, and its first
// byte gives the disc's track count for the read entry.
#include <cstdint>
#include <memory>
#include <string>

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

  const std::string text = cddbDecode(std::string_view(reinterpret_cast<const char*>(data), size));
  cddbMatchList matches{};
  cddbParseMatches(text, &matches);
  auto result = std::make_unique<cddbResult>();
  result->toc.trackCount = uint8_t(size ? data[0] % 100 : 0);
  cddbParseRead(text, result.get());
  DA sites{};
  cddbParseSites(text, &sites);
  memFreeDA(&sites);
  return 0;
}

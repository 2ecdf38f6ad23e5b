// The reader of "DatabaseSettings.xml" (written by hand or by other tools):
// the input is the file's text as UTF-8, read into lists and asked by every
// test and the menu.
#include <cstddef>
#include <cstdint>

#include "database/dbSettings.h"
#include "quietLog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (quietLog(), true);
  (void)quiet;
  strBlock text = strFromUtf8(data, size);
  dbsSnapshotPtr s = dbsParse(text);
  memFreeDA(&text);
  volatile uint32_t sink = 0;
  const char16_t* names[] = {u"WebCache", u"a_raw", u"frame_0001.TIF", u"", u"x.thm"};
  for (const char16_t* n : names) {
    sink = sink + dbsIgnoreFolder(*s, n) + dbsIgnoreFile(*s, n) + dbsIgnoreMetadataFile(*s, n) +
           dbsForcedTypeCode(*s, n) + dbsSequenceSuffix(*s, n);
  }
  sink = sink + uint32_t(dbsListsMenu(*s).size());
  (void)sink;
  return 0;
}

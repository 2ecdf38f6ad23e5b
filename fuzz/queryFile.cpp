// Feeds file bytes to the reading of a query file: the bytes as the file's
// text, read into a query, written back and read again. The catalog list is
// there and empty, so every UUID is looked up and dropped.
#include <cstdint>

#include "database/database.h"
#include "search/queryEngine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  static const bool ready = (dbInitCatList(), true);
  (void)ready;
  strBlock text = strFromUtf8(data, size);
  findQuery* q = queryFromXMLText(text, 0);
  if (q) {
    strBlock again = queryXMLText(q);
    findQuery* back = queryFromXMLText(again, 0);
    queryFree(back, 1);
    memFreeDA(&again);
    for (uint32_t i = 0; i < q->rowCount; ++i) {
      strBlock v = queryValueText(q, i);
      memFreeDA(&v);
    }
  }
  queryFree(q, 1);
  memFreeDA(&text);
  return 0;
}

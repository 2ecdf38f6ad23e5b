// Media-info records for the tests of their texts: a record of a media type
// with its words 2, 4, 8 and 12 set, and a text taken over as a UTF-16 string.
#pragma once
#include <cstdint>
#include <string>

#include "readers/image/mediaInfo.h"
#include "strBlocks.h"

namespace mitest {

inline std::u16string take(strBlock s) { return ownedBlock(s).text(); }

inline mediaInfoRecord rec(uint16_t type, uint16_t w2, uint32_t w4, uint32_t w8, uint32_t w12) {
  mediaInfoRecord r = miNewRecord(type);
  r.setWord2(w2);
  r.setWord4(w4);
  r.setWord8(w8);
  r.setWord12(w12);
  return r;
}

}  // namespace mitest

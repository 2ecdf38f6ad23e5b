// Helpers of the string tests: a block that is freed at the end of the test,
// and the number of blocks alive now against a starting point (to see that a
// routine freed what it was handed).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "core/stringEngine.h"

struct ownedBlock {
  explicit ownedBlock(std::u16string_view v) : s(strFromView(v)) {}
  explicit ownedBlock(strBlock b) : s(b) {}
  ~ownedBlock() { memFreeDA(&s); }
  ownedBlock(const ownedBlock&) = delete;
  ownedBlock& operator=(const ownedBlock&) = delete;
  std::u16string text() const { return std::u16string(strView(s)); }
  strBlock s;
};

struct liveBlocks {
  uint32_t start = memGetStatistics().liveArrays;
  int64_t delta() const { return int64_t(memGetStatistics().liveArrays) - start; }
};

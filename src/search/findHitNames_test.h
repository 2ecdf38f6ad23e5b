// The names of a find's hits in the order of the hits, as the tests compare
// them with the files a reference tool selects.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/itemEntries.h"
#include "core/memoryEngine.h"
#include "search/findEngine.h"

inline std::vector<std::string> fndeTestHitNames(uint32_t findId) {
  std::vector<std::string> names;
  DA tokens = fndeHitTokens(findId);
  for (uint64_t i = 0; i < tokens.count; ++i) {
    const Token t = *static_cast<const Token*>(memAtDA(&tokens, i));
    uint8_t* d = nullptr;
    uint32_t n = 0;
    if (fndeGetHitData(findId, t.id3, ieName, &d, &n) == stOk) names.emplace_back(reinterpret_cast<char*>(d), n);
    std::free(d);
  }
  memFreeDA(&tokens);
  return names;
}

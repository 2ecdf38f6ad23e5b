// Test help over the find windows: what a find window's result list shows.
#pragma once
#include <set>
#include <string>

#include "core/memoryEngine.h"
#include "database/tokenEngine.h"
#include "findui/find/findWindows.h"
#include "views/token/tokenListView.h"

// The names of the found items the find window's list shows.
inline std::set<std::string> findWindowFoundNames(uint32_t windowId) {
  DA d = tlvCopyTokens(uint32_t(findWndListViewId(windowId)));
  std::set<std::string> names;
  for (uint64_t i = 0; i < memCountDA(&d); ++i) {
    strBlock name = tokenGetText(*static_cast<const Token*>(memAtDA(&d, i)), 1);
    names.insert(strViewToUtf8(strView(name)));
    memFreeDA(&name);
  }
  memFreeDA(&d);
  return names;
}

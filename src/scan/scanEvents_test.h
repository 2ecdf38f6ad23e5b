// The app events a scan sends, recorded by the tests that run scans without
// a user interface: catalog requests run at once (as the UI thread runs
// them), every other event is kept with its value.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/appEvents.h"
#include "core/memoryEngine.h"
#include "database/database.h"

namespace scantest {

// Records the event (a catalog request by its code, after running it) and
// frees the text a message event hands over. The caller holds its lock.
inline void recordEvent(std::vector<std::pair<uint32_t, int64_t>>& events, uint32_t event, void* payload,
                        int64_t value) {
  if (event == appEventUiRequest) {
    auto* r = static_cast<dbCatRequest*>(payload);
    events.emplace_back(event, r->code);
    dbRunCatRequest(r);
    return;
  }
  events.emplace_back(event, value);
  if (event == appEventMessageText && payload) memFreeDA(static_cast<DA*>(payload));
}

}  // namespace scantest

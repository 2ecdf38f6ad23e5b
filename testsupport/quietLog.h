// For benchmarks and fuzz targets: a preferences table whose logging level
// (option 46) is 0, so that the code under measure writes no log lines.
#pragma once
#include <cstdint>

#include "core/upcalls.h"

inline void quietLog() {
  static prefsUpcalls quiet{};
  quiet.getInt = [](uint32_t) -> int32_t { return 0; };
  setPrefsUpcalls(&quiet);
}

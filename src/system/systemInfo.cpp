// The utility module's system information and 8-bit text routines.
#include <cstdio>
#include <cstring>

#include "system/utility.h"

statusCode uFmtThousands(uint64_t value, char* buf) {
  char digits[32];
  int n = std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(value));
  char text[255];
  int len = 0;
  for (int i = 0; i < n && len < 250; ++i) {
    if (i && (n - i) % 3 == 0) text[len++] = '.';
    text[len++] = digits[i];
  }
  text[len] = 0;
  if (buf && len < 250) std::memcpy(buf, text, static_cast<size_t>(len) + 1);
  return stOk;
}

// Utility: the wait for the first of several handles.
#include "system/utility.h"

bool uWaitAny(uHandle first, uHandle second, uint32_t timeoutMs, uHandle third) {
  if (!first && !second) return false;
  uHandle hs[3];
  unsigned n = 0;
  if (!first || !second) {
    hs[n++] = first ? first : second;
  } else {
    hs[n++] = first;
    hs[n++] = second;
    if (third) hs[n++] = third;
  }
  unsigned which = 0;
  return pf::waitAny(hs, n, timeoutMs, &which) == pf::waitResult::signalled && which == 0;
}

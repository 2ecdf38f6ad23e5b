#include "system/utility.h"

#include "platform/sysError.h"
#include "system/debug.h"

statusCode uWaitMutex(uHandle mutex, uint32_t timeoutMs) {
  if (!mutex) return 0;
  switch (pf::mutexLock(mutex, timeoutMs)) {
    case pf::lockResult::acquired:
      return 0;
    case pf::lockResult::abandoned:
      // The owner ended while holding the mutex; the platform has made us the
      // owner and the mutex is consistent again. Treating this as acquired
      // keeps the lock count right for the one release that follows.
      logMsg(1, "uWaitMutex: abandoned mutex taken over", static_cast<int64_t>(mutex & 0xFFFFFFFFu), 0,
             LOGSRC, __LINE__);
      return 0;
    case pf::lockResult::stale:
      pf::setLastError(pf::errInvalidHandle);
      logMsg(1, "stale memory semaphore encountered. maybe previously released?", 4294967295LL,
             pf::errInvalidHandle, LOGSRC, __LINE__);
      return 0;
    case pf::lockResult::timeout:
    case pf::lockResult::failed:
    default:
      return -1;
  }
}

statusCode uReleaseMutex(uHandle mutex) {
  if (!mutex) return -1;
  if (pf::mutexUnlock(mutex) != 0) {
    logErr(static_cast<int64_t>(mutex & 0xFFFFFFFFu), LOGSRC, __LINE__);
    return -1;
  }
  return 0;
}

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

void uLockLoop(uHandle mutex) {
  if (!mutex) return;
  while (uWaitMutex(mutex, 5000) != 0) {
  }
}

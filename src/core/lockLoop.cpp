// Lock loop: mutex waits by the program-wide lock convention.
#include "core/lockLoop.h"

#include "core/log.h"
#include "platform/sysError.h"

namespace {

constexpr uint32_t lockLoopWaitMs = 5000;

}  // namespace

statusCode uWaitMutex(uHandle mutex, uint32_t timeoutMs) {
  if (!mutex) return stOk;
  switch (pf::mutexLock(mutex, timeoutMs)) {
    case pf::lockResult::acquired:
      return stOk;
    case pf::lockResult::abandoned:
      // The owner ended while holding the mutex; the platform has made us the
      // owner and the mutex is consistent again. Treating this as acquired
      // keeps the lock count right for the one release that follows.
      logMsg(logNormal, "uWaitMutex: abandoned mutex taken over", static_cast<int64_t>(mutex & 0xFFFFFFFFu), 0,
             LOGSRC, __LINE__);
      return stOk;
    case pf::lockResult::stale:
      pf::setLastError(pf::errInvalidHandle);
      logMsg(logNormal, "stale memory semaphore encountered. maybe previously released?", 4294967295LL,
             pf::errInvalidHandle, LOGSRC, __LINE__);
      return stOk;
    case pf::lockResult::timeout:
    case pf::lockResult::failed:
    default:
      return stFail;
  }
}

statusCode uReleaseMutex(uHandle mutex) {
  if (!mutex) return stFail;
  if (pf::mutexUnlock(mutex) != 0) {
    logErr(static_cast<int64_t>(mutex & 0xFFFFFFFFu), LOGSRC, __LINE__);
    return stFail;
  }
  return stOk;
}

void uLockLoop(uHandle mutex) {
  if (!mutex) return;
  while (uWaitMutex(mutex, lockLoopWaitMs) != stOk) {
  }
}

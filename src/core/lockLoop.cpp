// Lock loop: mutex waits by the program-wide lock convention.
#include "core/lockLoop.h"

#include <atomic>

#include "core/log.h"
#include "platform/sysError.h"

namespace {

constexpr uint32_t lockLoopWaitMs = 5000;

// One wait for the mutex by the convention: an abandoned owner is taken over
// and a stale handle passed, both logged; both count as owned.
pf::lockResult takeMutex(uHandle mutex, uint32_t timeoutMs) {
  pf::lockResult r = pf::mutexLock(mutex, timeoutMs);
  switch (r) {
    case pf::lockResult::abandoned:
      // The owner ended while holding the mutex; the platform has made us the
      // owner and the mutex is consistent again. Treating this as acquired
      // keeps the lock count right for the one release that follows.
      logMsg(logNormal, "uWaitMutex: abandoned mutex taken over", static_cast<int64_t>(mutex & 0xFFFFFFFFu), 0,
             LOGSRC, __LINE__);
      return pf::lockResult::acquired;
    case pf::lockResult::stale:
      pf::setLastError(pf::errInvalidHandle);
      logMsg(logNormal, "stale memory semaphore encountered. maybe previously released?", 4294967295LL,
             pf::errInvalidHandle, LOGSRC, __LINE__);
      return pf::lockResult::acquired;
    default:
      return r;
  }
}

// The last mutex reported as unusable, so that a caller that keeps trying
// does not fill the log.
std::atomic<uHandle> g_reportedUnusable{0};

}  // namespace

statusCode uWaitMutex(uHandle mutex, uint32_t timeoutMs) {
  if (!mutex) return stOk;
  return takeMutex(mutex, timeoutMs) == pf::lockResult::acquired ? stOk : stFail;
}

statusCode uReleaseMutex(uHandle mutex) {
  if (!mutex) return stFail;
  if (pf::mutexUnlock(mutex) != 0) {
    logErr(static_cast<int64_t>(mutex & 0xFFFFFFFFu), LOGSRC, __LINE__);
    return stFail;
  }
  return stOk;
}

statusCode uLockLoop(uHandle mutex) {
  if (!mutex) return stOk;
  for (;;) {
    pf::lockResult r = takeMutex(mutex, lockLoopWaitMs);
    if (r == pf::lockResult::acquired) return stOk;
    if (r == pf::lockResult::timeout) continue;
    // Not a wait that ran out: this mutex will refuse every further attempt
    // at once, so looping would only spin.
    if (g_reportedUnusable.exchange(mutex) != mutex)
      logMsg(logNormal, "uLockLoop: mutex unusable, not taken", static_cast<int64_t>(mutex & 0xFFFFFFFFu), 0,
             LOGSRC, __LINE__);
    return stFail;
  }
}

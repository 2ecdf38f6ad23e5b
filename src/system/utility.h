// Utility layer: mutex waits and the wait for the first of several handles.
#pragma once
#include <cstdint>

#include "core/status.h"
#include "platform/waitable.h"

// Takes the mutex within timeoutMs. 0 when the caller now owns it (also after
// an abandoned owner, which is logged, and for a null or stale handle, which
// is logged as stale); -1 when it does not own it.
statusCode uWaitMutex(uHandle mutex, uint32_t timeoutMs);

// Releases the mutex: 0 released; -1 for a null handle or a refused release
// (logged).
statusCode uReleaseMutex(uHandle mutex);

// Waits for the first, the second and (when given) the third handle; true
// only when the first one ended the wait (or, with the first null, the only
// handle waited on).
bool uWaitAny(uHandle first, uHandle second, uint32_t timeoutMs, uHandle third = 0);

// The program-wide lock convention: waits of 5,000 ms repeated until owned.
// Does nothing for a null handle.
void uLockLoop(uHandle mutex);

// Holds a mutex by the lock convention for the lifetime of the guard.
class uMutexGuard {
 public:
  explicit uMutexGuard(uHandle m) : m_(m) { uLockLoop(m_); }
  ~uMutexGuard() {
    if (m_) uReleaseMutex(m_);
  }
  uMutexGuard(const uMutexGuard&) = delete;
  uMutexGuard& operator=(const uMutexGuard&) = delete;

 private:
  uHandle m_;
};

// ---- system information and 8-bit text helpers --------------------------------------------------

// The value in decimal with a full stop before every group of three digits
// from the right (1234567 gives 1.234.567), whatever the locale, into buf (at
// least 250 bytes; may be null). Returns 0.
statusCode uFmtThousands(uint64_t value, char* buf);

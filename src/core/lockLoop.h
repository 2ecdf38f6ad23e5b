// The program-wide lock convention over the platform's mutexes: waits of
// 5,000 ms repeated until the mutex is owned, an abandoned owner taken over
// and reported, a stale handle reported. Every container lock of the memory
// engine and every lock of the layers above is taken this way.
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

// Waits of 5,000 ms repeated until owned: 0 (also for a null handle). A
// mutex that can never be owned again (a robust mutex whose owner died and
// that a peer released without making it consistent) ends the loop: it is
// logged once and -1 returned; the caller treats the lock as unusable and
// does not release it.
statusCode uLockLoop(uHandle mutex);

// Holds a mutex by the lock convention for the lifetime of the guard;
// owned() is false when the lock proved unusable.
class uMutexGuard {
 public:
  explicit uMutexGuard(uHandle m) : m_(m), owned_(uLockLoop(m) == stOk) {}
  ~uMutexGuard() {
    if (m_ && owned_) uReleaseMutex(m_);
  }
  bool owned() const { return owned_; }
  uMutexGuard(const uMutexGuard&) = delete;
  uMutexGuard& operator=(const uMutexGuard&) = delete;

 private:
  uHandle m_;
  bool owned_;
};

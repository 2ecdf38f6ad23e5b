// Mutex waits: the lock convention (uWaitMutex, uReleaseMutex, uLockLoop,
// uMutexGuard, from core/lockLoop.h) and the wait for the first of several
// handles.
#pragma once
#include <cstdint>

#include "core/lockLoop.h"
#include "platform/waitable.h"

// Waits for the first, the second and (when given) the third handle; true
// only when the first one ended the wait (or, with the first null, the only
// handle waited on).
bool uWaitAny(uHandle first, uHandle second, uint32_t timeoutMs, uHandle third = 0);

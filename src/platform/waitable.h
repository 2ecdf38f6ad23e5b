// Waitable objects of the platform layer: re-entrant mutexes (optionally
// robust and process-shared, for the generator block), manual-reset events
// as eventfds, processes as pidfds, and one poll-based wait for any of them.
//
// Handles are 64-bit values, 0 meaning none. A mutex handle names a slot of
// the mutex table together with the slot's generation, so that a handle that
// was closed is recognised as stale instead of touching freed memory. Event
// and process handles carry their descriptor number in the low 32 bits.
#pragma once
#include <cstdint>

using uHandle = uint64_t;

namespace pf {

enum class handleKind : uint8_t { none = 0, mutex = 1, event = 2, process = 3 };
handleKind kindOf(uHandle h);

// ---- mutexes -----------------------------------------------------------------

// A new unnamed, unowned, re-entrant mutex; 0 when it cannot be made.
uHandle mutexCreate();

// Initialises a robust, process-shared, re-entrant mutex in caller-provided
// storage (shared memory) of mutexStorageSize bytes and returns a handle to it.
// mutexAttach gives a handle to such a mutex that another process initialised.
constexpr unsigned mutexStorageSize = 40;
uHandle mutexInitShared(void* storage);
uHandle mutexAttach(void* storage);

// Closes the handle; the mutex itself is destroyed unless it is attached
// storage. A closed handle reads as stale from then on.
void mutexClose(uHandle h);

enum class lockResult { acquired, abandoned, timeout, stale, failed };
// Waits up to timeoutMs (waitInfinite: no limit) for the mutex. "abandoned"
// means the previous owner ended while holding it; the caller now owns it and
// the mutex has been made consistent again.
constexpr uint32_t waitInfinite = 0xFFFFFFFFu;
lockResult mutexLock(uHandle h, uint32_t timeoutMs);
// 0 released; otherwise the errno (EPERM: not the owner, EBADF: stale handle).
int mutexUnlock(uHandle h);

// ---- manual-reset events -------------------------------------------------------

// A new manual-reset event (eventfd, close-on-exec); 0 on failure.
uHandle eventCreate(bool initiallySet = false);
// Wraps an eventfd descriptor received from a parent process.
uHandle eventFromFd(int fd);
// Whether the descriptor is open and names an eventfd.
bool fdIsEvent(int fd);
// Marks the descriptor close-on-exec: false when it is not open.
bool fdSetCloseOnExec(int fd);
bool eventSet(uHandle h);
bool eventReset(uHandle h);
bool eventIsSet(uHandle h);
void eventClose(uHandle h);

// ---- processes -------------------------------------------------------------------

// A handle on a process (pidfd); 0 on failure.
uHandle processOpen(int pid);
// Closes the handle; a child process of ours is reaped too, so that none is
// left as a zombie (see reapAndClose).
void processClose(uHandle h);
// Reaps the child of a process descriptor, at once when it has ended,
// otherwise from a background thread as soon as it ends; a process that is
// not our child is left alone. Takes ownership of the descriptor.
void reapAndClose(int pidfd);
// Sends SIGKILL to the child's process group and, through its process
// handle, to the child itself (should it have left the group). The caller
// still closes the handle, which reaps it.
void processKill(uHandle h, int pid);

// ---- common ------------------------------------------------------------------------

// Descriptor of an event or process handle, -1 otherwise.
int fdOf(uHandle h);
// Closes any handle by its kind.
void handleClose(uHandle h);

enum class waitResult { signalled, timeout, failed };
// Waits until one of the n handles (events or processes) is signalled.
// On success *which is the lowest index among the signalled handles.
waitResult waitAny(const uHandle* handles, unsigned n, uint32_t timeoutMs, unsigned* which);

}  // namespace pf

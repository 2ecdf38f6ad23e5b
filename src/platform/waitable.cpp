// Waitable objects: mutexes, events, processes and the wait for any of them.
#include "platform/waitable.h"

#include <pthread.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/pidfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <mutex>
#include <string>
#include <string_view>
#include <new>
#include <thread>

#include "platform/sysError.h"

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

// mutexInitShared builds a pthread_mutex_t inside caller storage of this size, so a larger type
// must stop the build rather than write past the end.
static_assert(sizeof(pthread_mutex_t) <= pf::mutexStorageSize, "mutex storage too small");

namespace pf {
namespace {

// The kind sits in bits 60 to 63. An event (kind 2) on descriptor 5 is 0x2000000000000005.
constexpr int kindShift = 60;
constexpr uint64_t lowMask = 0xFFFFFFFFull;

uHandle makeFdHandle(handleKind k, int fd) {
  // The descriptor goes through uint32_t first, so it is widened with zeros and cannot spill into
  // the kind bits.
  return (static_cast<uint64_t>(k) << kindShift) | static_cast<uint32_t>(fd);
}

// ---- the mutex table -----------------------------------------------------------
// Slots live in chunks that are never freed, so a stale handle only ever
// reads a slot whose generation no longer matches.

struct mutexSlot {
  // Starts at 1, so the first handle to a slot carries generation 2, and each close and reuse
  // moves it on by two.
  std::atomic<uint32_t> generation{1};  // odd: free, even: in use
  pthread_mutex_t own;
  // Points at own, or at the caller's storage when external is set; own then stays uninitialised.
  pthread_mutex_t* m = nullptr;
  bool external = false;
  // Slot index + 1 of the next free slot, 0 at the end of the list; it has meaning only while the
  // slot is free.
  uint32_t nextFree = 0;
};

// An index splits into a chunk number and a 10-bit offset: 2500 is chunk 2, offset 452.
constexpr uint32_t chunkBits = 10;
constexpr uint32_t chunkSize = 1u << chunkBits;
constexpr uint32_t maxChunks = 4096;  // four million mutexes

struct mutexTable {
  std::mutex lock;
  // Atomic because slotAt reads the pointers without the lock. An entry changes once, from null to
  // its chunk; the plain counters below are touched only under the lock.
  std::atomic<mutexSlot*> chunks[maxChunks] = {};
  uint32_t chunkCount = 0;
  uint32_t freeHead = 0;  // slot index + 1, 0 = none
  uint32_t next = 1;      // slot 0 is never handed out
};

mutexTable& table() {
  static mutexTable* t = new mutexTable;  // lives for the whole process
  return *t;
}

// Returns null for an index whose chunk was never made, so a made-up handle is not followed into
// foreign memory. The acquire load pairs with the release store in allocSlot, so a visible chunk
// has its slots constructed.
mutexSlot* slotAt(uint32_t index) {
  uint32_t c = index >> chunkBits;
  if (c >= maxChunks) return nullptr;
  mutexSlot* chunk = table().chunks[c].load(std::memory_order_acquire);
  if (!chunk) return nullptr;
  return &chunk[index & (chunkSize - 1)];
}

// Handle layout for mutexes: kind (4 bits) | generation (28 bits) | slot index (32 bits).
uHandle makeMutexHandle(uint32_t index, uint32_t gen) {
  return (static_cast<uint64_t>(handleKind::mutex) << kindShift) |
         (static_cast<uint64_t>(gen & 0x0FFFFFFFu) << 32) | index;
}

// Takes no lock, so a caller must keep the handle from being closed by another thread while it
// works on the returned slot.
mutexSlot* lookup(uHandle h) {
  if (kindOf(h) != handleKind::mutex) return nullptr;
  mutexSlot* s = slotAt(static_cast<uint32_t>(h & lowMask));
  if (!s) return nullptr;
  uint32_t gen = s->generation.load(std::memory_order_acquire);
  // A handle made with generation 2 is refused after its close, when the slot is at 3 and odd, and
  // also after reuse, when it is at 4 and no longer matches.
  if ((gen & 1u) != 0 || (gen & 0x0FFFFFFFu) != ((h >> 32) & 0x0FFFFFFFu)) return nullptr;
  return s;
}

uHandle allocSlot(pthread_mutex_t* external, bool* ok) {
  mutexTable& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  uint32_t index;
  // Freed slots are reused first, the latest one foremost; a fresh index is taken only when the
  // list is empty.
  if (t.freeHead) {
    index = t.freeHead - 1;
    t.freeHead = slotAt(index)->nextFree;
  } else {
    uint32_t total = t.chunkCount * chunkSize;
    // On the very first call next is 1 and total 0, so the first chunk is made here. Later this is
    // true whenever all existing chunks are used up.
    if (t.next >= total) {
      if (t.chunkCount == maxChunks) { *ok = false; return 0; }
      mutexSlot* chunk = new (std::nothrow) mutexSlot[chunkSize];
      if (!chunk) { *ok = false; return 0; }
      t.chunks[t.chunkCount].store(chunk, std::memory_order_release);
      ++t.chunkCount;
    }
    index = t.next++;
  }
  mutexSlot* s = slotAt(index);
  s->external = external != nullptr;
  s->m = external ? external : &s->own;
  uint32_t gen = s->generation.load(std::memory_order_relaxed) + 1;  // now even
  // Stored last and with release order, so that a lookup that sees the even generation also sees
  // the external and m values written above.
  s->generation.store(gen, std::memory_order_release);
  *ok = true;
  return makeMutexHandle(index, gen);
}

void freeSlot(uint32_t index, mutexSlot* s) {
  mutexTable& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  // The generation changes before the slot joins the free list, and both happen under the lock, so
  // no slot is handed out again while its old handle still matches.
  s->generation.fetch_add(1, std::memory_order_acq_rel);  // odd again: stale
  s->nextFree = t.freeHead;
  t.freeHead = index + 1;
}

// Recursive lets the owner lock again, and robust makes the next locker learn of a dead owner
// instead of waiting forever. The chain stops at the first failing call, and then no mutex exists
// that would need destroying.
bool initMutex(pthread_mutex_t* m, bool shared) {
  pthread_mutexattr_t a;
  if (pthread_mutexattr_init(&a) != 0) return false;
  bool ok = pthread_mutexattr_settype(&a, PTHREAD_MUTEX_RECURSIVE) == 0 &&
            pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST) == 0 &&
            (!shared || pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED) == 0) &&
            pthread_mutex_init(m, &a) == 0;
  pthread_mutexattr_destroy(&a);
  return ok;
}

timespec deadlineAfter(uint32_t ms, clockid_t clock = CLOCK_MONOTONIC) {
  timespec ts;
  clock_gettime(clock, &ts);
  ts.tv_sec += ms / 1000;
  ts.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
  // Both parts are below one second, so one carry is enough: 10.7 s plus 1500 ms first gives 11 s
  // and 1200000000 ns, then 12 s and 200000000 ns.
  if (ts.tv_nsec >= 1000000000L) {
    ts.tv_sec += 1;
    ts.tv_nsec -= 1000000000L;
  }
  return ts;
}

}  // namespace

// The four bits can also hold values without an enumerator, so callers compare with the kind they
// need and refuse the rest. Handle 0 reads as none.
handleKind kindOf(uHandle h) {
  return static_cast<handleKind>((h >> kindShift) & 0xF);
}

uHandle mutexCreate() {
  bool ok = false;
  uHandle h = allocSlot(nullptr, &ok);
  if (!ok) { setLastErrno(ENOMEM); return 0; }
  mutexSlot* s = lookup(h);
  if (!initMutex(s->m, false)) {
    // Only the slot is given back. mutexClose would destroy a mutex that was never initialised.
    freeSlot(static_cast<uint32_t>(h & lowMask), s);
    setLastErrno(EAGAIN);
    return 0;
  }
  return h;
}

// Must run once, before any other process attaches: initialising a mutex that is already in use is
// undefined.
uHandle mutexInitShared(void* storage) {
  if (!storage) return 0;
  auto* m = static_cast<pthread_mutex_t*>(storage);
  if (!initMutex(m, true)) return 0;
  return mutexAttach(storage);
}

// Trusts that the storage already holds an initialised mutex. Each call takes a slot of its own,
// so closing one handle leaves other handles to the same storage valid.
uHandle mutexAttach(void* storage) {
  if (!storage) return 0;
  bool ok = false;
  uHandle h = allocSlot(static_cast<pthread_mutex_t*>(storage), &ok);
  return ok ? h : 0;
}

// A second close finds the handle stale and does nothing. The mutex must be unlocked by then, as
// destroying a locked one is undefined.
void mutexClose(uHandle h) {
  mutexSlot* s = lookup(h);
  if (!s) return;
  if (!s->external) pthread_mutex_destroy(s->m);
  freeSlot(static_cast<uint32_t>(h & lowMask), s);
}

lockResult mutexLock(uHandle h, uint32_t timeoutMs) {
  mutexSlot* s = lookup(h);
  if (!s) { setLastError(errInvalidHandle); return lockResult::stale; }
  int rc;
  if (timeoutMs == waitInfinite) {
    rc = pthread_mutex_lock(s->m);
  } else if (timeoutMs == 0) {
    rc = pthread_mutex_trylock(s->m);
    // Makes a busy mutex look like an expired wait, so the switch below reports both as timeout.
    if (rc == EBUSY) rc = ETIMEDOUT;
  } else {
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer does not see pthread_mutex_clocklock take the lock;
    // its builds wait against the wall clock instead.
    timespec ts = deadlineAfter(timeoutMs, CLOCK_REALTIME);
    rc = pthread_mutex_timedlock(s->m, &ts);
#else
    // The deadline must come from the same clock that the lock call names; the monotonic one does
    // not jump when the system time is set.
    timespec ts = deadlineAfter(timeoutMs);
    rc = pthread_mutex_clocklock(s->m, CLOCK_MONOTONIC, &ts);
#endif
  }
  switch (rc) {
    case 0: return lockResult::acquired;
    case ETIMEDOUT: return lockResult::timeout;
    case EOWNERDEAD:
      // The lock is already held at this point. Unlocking without this call would make the mutex
      // permanently unusable for everyone.
      pthread_mutex_consistent(s->m);
#if defined(__SANITIZE_THREAD__)
      // ThreadSanitizer's timed lock counts only a plain success as taken
      // (its lock and try-lock count this case too): told here, or the
      // owner's unlock would read as one of a lock it does not hold.
      if (timeoutMs != waitInfinite && timeoutMs != 0) {
        __tsan_mutex_pre_lock(s->m, __tsan_mutex_try_lock);
        __tsan_mutex_post_lock(s->m, __tsan_mutex_try_lock, 0);
      }
#endif
      return lockResult::abandoned;
    default:
      setLastErrno(rc);
      return lockResult::failed;
  }
}

// A mutex locked several times by its owner needs as many unlocks; the inner ones also return 0
// although it stays held.
int mutexUnlock(uHandle h) {
  mutexSlot* s = lookup(h);
  if (!s) { setLastError(errInvalidHandle); return EBADF; }
  int rc = pthread_mutex_unlock(s->m);
  if (rc != 0) setLastErrno(rc);
  return rc;
}

// ---- events --------------------------------------------------------------------

uHandle eventCreate(bool initiallySet) {
  // Non-blocking, because eventReset reads the counter and would otherwise hang on an event that
  // is not set.
  int fd = eventfd(initiallySet ? 1 : 0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd < 0) { setLastErrno(errno); return 0; }
  return makeFdHandle(handleKind::event, fd);
}

// Does not check what the descriptor is; fdIsEvent can tell. eventReset relies on it being
// non-blocking, and eventClose will close it.
uHandle eventFromFd(int fd) {
  if (fd < 0) return 0;
  return makeFdHandle(handleKind::event, fd);
}

bool fdIsEvent(int fd) {
  if (fd < 0) return false;
  char link[64] = {};
  const std::string at = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(at.c_str(), link, sizeof link - 1);
  // readlink adds no terminator, so the returned length bounds the text. A longer target is cut at
  // 63 characters and still cannot equal this one.
  return n > 0 && std::string_view(link, static_cast<size_t>(n)) == "anon_inode:[eventfd]";
}

bool fdSetCloseOnExec(int fd) {
  const int flags = ::fcntl(fd, F_GETFD);
  return flags >= 0 && ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC) == 0;
}

bool eventSet(uHandle h) {
  int fd = kindOf(h) == handleKind::event ? fdOf(h) : -1;
  if (fd < 0) return false;
  uint64_t one = 1;
  // Manual reset: the counter stays above 0 until a reset; a full counter
  // (EAGAIN) is already set.
  ssize_t n = ::write(fd, &one, sizeof one);
  return n == sizeof one || (n < 0 && errno == EAGAIN);
}

bool eventReset(uHandle h) {
  int fd = kindOf(h) == handleKind::event ? fdOf(h) : -1;
  if (fd < 0) return false;
  uint64_t v;
  // One read takes the whole counter back to 0, however many sets came before. EAGAIN means that
  // it was 0 already.
  ssize_t n = ::read(fd, &v, sizeof v);
  return n == sizeof v || (n < 0 && errno == EAGAIN);
}

bool eventIsSet(uHandle h) {
  int fd = kindOf(h) == handleKind::event ? fdOf(h) : -1;
  if (fd < 0) return false;
  // Polls with no wait instead of reading, since a read would reset the event.
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

void eventClose(uHandle h) {
  if (kindOf(h) == handleKind::event) ::close(fdOf(h));
}

// ---- processes -----------------------------------------------------------------

uHandle processOpen(int pid) {
  // The descriptor stays tied to this process even if its number is reused later, but the number
  // must still be its own now, as it is for a child not yet reaped.
  int fd = pidfd_open(pid, 0);
  if (fd < 0) { setLastErrno(errno); return 0; }
  // pidfd_open gives close-on-exec descriptors.
  return makeFdHandle(handleKind::process, fd);
}

void processKill(uHandle h, int pid) {
  // A negative number addresses the group with that id. Zero must be kept out, since kill would
  // then hit the caller's own group.
  if (pid > 0) ::kill(-pid, SIGKILL);
  const int fd = kindOf(h) == handleKind::process ? fdOf(h) : -1;
  if (fd >= 0) pidfd_send_signal(fd, SIGKILL, nullptr, 0);
}

void reapAndClose(int pidfd) {
  if (pidfd < 0) return;
  siginfo_t si{};
  // With WNOHANG a running child gives 0 and leaves si_pid at 0. If it has ended, this same call
  // reaps it; if it is not our child, the call fails. Both of these go straight to the close at
  // the end.
  if (::waitid(P_PIDFD, static_cast<id_t>(pidfd), &si, WEXITED | WNOHANG) == 0 && si.si_pid == 0) {
    // Our child, still running: reap it once it ends.
    try {
      // The thread takes over the descriptor, hence the return after it. If no thread can be
      // started, the exception is swallowed and the descriptor is closed below.
      std::thread([pidfd] {
        siginfo_t s{};
        while (::waitid(P_PIDFD, static_cast<id_t>(pidfd), &s, WEXITED) < 0 && errno == EINTR) {}
        ::close(pidfd);
      }).detach();
      return;
    } catch (...) {
    }
  }
  ::close(pidfd);
}

void processClose(uHandle h) {
  // A child of ours is reaped too, so that none is left as a zombie.
  if (kindOf(h) == handleKind::process) reapAndClose(fdOf(h));
}

// ---- common --------------------------------------------------------------------

int fdOf(uHandle h) {
  handleKind k = kindOf(h);
  // The low bits of a mutex handle are a slot index and must not be taken for a descriptor.
  if (k != handleKind::event && k != handleKind::process) return -1;
  return static_cast<int>(static_cast<uint32_t>(h & lowMask));
}

void handleClose(uHandle h) {
  switch (kindOf(h)) {
    case handleKind::mutex: mutexClose(h); break;
    case handleKind::event: eventClose(h); break;
    case handleKind::process: processClose(h); break;
    default: break;
  }
}

waitResult waitAny(const uHandle* handles, unsigned n, uint32_t timeoutMs, unsigned* which) {
  constexpr unsigned maxHandles = 64;
  if (!handles || n == 0 || n > maxHandles) { setLastError(errInvalidParameter); return waitResult::failed; }
  pollfd fds[maxHandles];
  for (unsigned i = 0; i < n; ++i) {
    int fd = fdOf(handles[i]);
    if (fd < 0) { setLastError(errInvalidHandle); return waitResult::failed; }
    fds[i] = pollfd{fd, POLLIN, 0};
  }
  // Taken once, outside the loop, so that a signal does not restart the wait: with 500 ms asked
  // and an interruption after 200, the next poll gets 300.
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    int wait = -1;
    if (timeoutMs != waitInfinite) {
      auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
      wait = spent >= timeoutMs ? 0 : static_cast<int>(timeoutMs - spent);
    }
    int rc = ::poll(fds, n, wait);
    if (rc < 0) {
      if (errno == EINTR) continue;
      setLastErrno(errno);
      return waitResult::failed;
    }
    if (rc == 0) return waitResult::timeout;
    // All entries are checked for a closed descriptor first, so one bad handle fails the wait even
    // when another is signalled.
    for (unsigned i = 0; i < n; ++i) {
      if (fds[i].revents & POLLNVAL) { setLastError(errInvalidHandle); return waitResult::failed; }
    }
    for (unsigned i = 0; i < n; ++i) {
      // An event is readable while its counter is above 0, a process once it has ended. Nothing is
      // read here, so an event stays set for the next wait.
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
        if (which) *which = i;
        return waitResult::signalled;
      }
    }
  }
}

}  // namespace pf

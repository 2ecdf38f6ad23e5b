// Child start: the child that ends with its starting thread, and the hand-over from the starter.
#include "platform/childStart.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace pf {
namespace {

// What the child reads of the start and writes back when it fails.
struct childBlock {
  const deathSignalStart* start;
  pid_t parent;
  int error;
};

// The kernel's form of a signal action (x86-64, arm64): SIG_DFL, no flags.
struct kernelSigaction {
  void* handler = nullptr;
  unsigned long flags = 0;
  void* restorer = nullptr;
  uint64_t mask = 0;
};

long sys(long number, long a = 0, long b = 0, long c = 0, long d = 0) { return ::syscall(number, a, b, c, d); }

// The child shares this process's memory until its program runs (clone with
// CLONE_VM and CLONE_VFORK: no copy of the mappings to make and none to tear
// down at the exec), so it makes system calls only, straight to the kernel.
// glibc's syscall() answers -1 and sets errno, which here is the starting
// thread's (the child runs on its thread block): read at once, never kept.
__attribute__((no_sanitize("address", "undefined"))) int deathSignalChild(void* arg) {
  auto* b = static_cast<childBlock*>(arg);
  const deathSignalStart* st = b->start;
  auto fail = [b](int e) {
    b->error = e ? e : EINVAL;
    sys(SYS_exit, 127);
    return 0;
  };
  if (sys(SYS_setpgid, 0, 0) < 0) return fail(errno);
  const kernelSigaction dfl{};
  for (long s = 1; s < NSIG; ++s)
    if (s != SIGKILL && s != SIGSTOP) sys(SYS_rt_sigaction, s, long(&dfl), 0, sizeof dfl.mask);
  auto place = [&](int fd, int as, long nullFlags) {
    if (fd < 0) fd = int(sys(SYS_openat, AT_FDCWD, long("/dev/null"), nullFlags));
    return fd == as || (fd >= 0 && sys(SYS_dup3, fd, as, 0) >= 0);
  };
  if (!place(st->in, 0, O_RDONLY) || !place(st->out, 1, O_WRONLY) || !place(st->err, 2, O_WRONLY)) return fail(errno);
  for (size_t i = 0; i < st->passCount; ++i)
    if (sys(SYS_dup3, st->pass[i].fd, st->pass[i].as, 0) < 0) return fail(errno);
  for (int fd = 3; fd <= st->maxTarget; ++fd) {
    bool target = false;
    for (size_t i = 0; i < st->passCount; ++i) target = target || st->pass[i].as == fd;
    if (!target) sys(SYS_close, fd);
  }
  sys(SYS_close_range, st->maxTarget + 1, long(~0u), 0);
  if (st->workDir && *st->workDir && sys(SYS_chdir, long(st->workDir)) < 0) return fail(errno);
  // Armed before the program runs; a parent already gone would never send it.
  if (sys(SYS_prctl, PR_SET_PDEATHSIG, SIGKILL) < 0) return fail(errno);
  if (sys(SYS_getppid) != b->parent) return fail(ESRCH);
  const uint64_t none = 0;
  sys(SYS_rt_sigprocmask, SIG_SETMASK, long(&none), 0, sizeof none);
  sys(SYS_execve, long(st->program), long(st->argv), long(st->envp));
  return fail(errno);
}

// What takeStarterHandOver kept.
char* g_starter = nullptr;
handedChild g_child;

bool fdOpen(int fd) { return fd >= 0 && ::fcntl(fd, F_GETFD) >= 0; }

void closeChildFds(handedChild& c) {
  int* fds[] = {&c.in, &c.out, &c.err};
  for (int* fd : fds) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

// A number of the text at *p, then one blank (or the end); false when none.
bool number(const char** p, int* out) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(*p, &end, 10);
  if (end == *p || errno || v < 0 || v > 0x7FFFFFFF || (*end != ' ' && *end != 0)) return false;
  *out = int(v);
  *p = *end ? end + 1 : end;
  return true;
}

// The folder part of a path, with its slash; its length.
size_t folderLength(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? size_t(slash - path) + 1 : 0;
}

}  // namespace

int startWithDeathSignal(const deathSignalStart& start, pid_t* pid) {
  childBlock b{&start, ::getpid(), 0};
  // The child's stack; this thread waits until the child's program runs.
  constexpr size_t stackSize = 64 * 1024;
  void* stack = std::malloc(stackSize);
  if (!stack) return ENOMEM;
  // No handler of ours runs in the child before it has set the defaults.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  const pid_t child =
      ::clone(deathSignalChild, static_cast<char*>(stack) + stackSize, CLONE_VM | CLONE_VFORK | SIGCHLD, &b);
  const int cloneError = errno;
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  std::free(stack);
  if (child < 0) return cloneError;
  if (b.error) {
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {}
    return b.error;
  }
  *pid = child;
  return 0;
}

void takeStarterHandOver() {
  if (const char* given = std::getenv(startedAsVariable); given && *given == '/' && !g_starter) {
    // This program is "<folder>/generator/<name>" for the starter "<folder>/<name>".
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
      self[n] = 0;
      const size_t folder = folderLength(given);
      constexpr char sub[] = "generator/";
      if (folder && size_t(n) == std::strlen(given) + sizeof sub - 1 && std::strncmp(self, given, folder) == 0 &&
          std::strncmp(self + folder, sub, sizeof sub - 1) == 0 &&
          std::strcmp(self + folder + sizeof sub - 1, given + folder) == 0)
        g_starter = ::strdup(given);
    }
  }
  if (const char* given = std::getenv(handedChildVariable); given && !g_child.pid) {
    handedChild c;
    const char* p = given;
    int pid = 0;
    const bool read = number(&p, &pid) && number(&p, &c.in) && number(&p, &c.out) && number(&p, &c.err) &&
                      *p == '/' && std::strlen(p) < sizeof c.program;
    // Only a child of this process, with its three descriptors open, distinct
    // and above the standard ones.
    siginfo_t info{};
    const bool ours = read && pid > 0 && ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0;
    const bool fds = read && c.in > 2 && c.out > 2 && c.err > 2 && c.in != c.out && c.in != c.err &&
                     c.out != c.err && fdOpen(c.in) && fdOpen(c.out) && fdOpen(c.err);
    if (ours && fds) {
      c.pid = pid;
      std::strcpy(c.program, p);
      const int fds[] = {c.in, c.out, c.err};
      for (int fd : fds) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
      g_child = c;
    } else if (ours) {
      ::kill(-pid, SIGKILL);
      ::kill(pid, SIGKILL);
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
    }
  }
  ::unsetenv(startedAsVariable);
  ::unsetenv(handedChildVariable);
}

const char* starterPath() { return g_starter; }

bool takeHandedChild(handedChild* out) {
  if (!g_child.pid || !out) return false;
  *out = g_child;
  g_child = handedChild{};
  return true;
}

void endHandedChild() {
  if (!g_child.pid) return;
  // Not reaped yet: its process id cannot have been reused for the group.
  ::kill(-g_child.pid, SIGKILL);
  ::kill(g_child.pid, SIGKILL);
  while (::waitpid(g_child.pid, nullptr, 0) < 0 && errno == EINTR) {}
  closeChildFds(g_child);
  g_child = handedChild{};
}

}  // namespace pf

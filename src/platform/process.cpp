// Process: child processes started from argument vectors, their output and their end.
#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/pidfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <string_view>
#include <thread>

#include "platform/childStart.h"
#include "platform/sysError.h"

extern char** environ;

namespace pf {
namespace {

using clk = std::chrono::steady_clock;

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The caller's environment with the additions replacing variables of the
// same name.
std::vector<std::string> buildEnv(const std::vector<std::string>& add) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string_view v(*e);
    std::string_view name = v.substr(0, v.find('=') + 1);
    bool replaced = std::any_of(add.begin(), add.end(), [&](const std::string& a) {
      return name.size() > 1 && std::string_view(a).substr(0, name.size()) == name;
    });
    if (!replaced) env.emplace_back(v);
  }
  env.insert(env.end(), add.begin(), add.end());
  return env;
}

std::vector<char*> pointersOf(std::vector<std::string>& v) {
  std::vector<char*> p;
  p.reserve(v.size() + 1);
  for (auto& s : v) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// The program's argument vector (its path first) and its environment, with
// the strings they point into: made in place, never copied or moved.
struct execVectors {
  std::vector<std::string> argStore, envStore;
  std::vector<char*> argv, envp;

  explicit execVectors(const runRequest& req) : envStore(buildEnv(req.envAdd)) {
    argStore.reserve(req.args.size() + 1);
    argStore.push_back(req.program);
    argStore.insert(argStore.end(), req.args.begin(), req.args.end());
    argv = pointersOf(argStore);
    envp = pointersOf(envStore);
  }
  execVectors(const execVectors&) = delete;
  execVectors& operator=(const execVectors&) = delete;
};

// 0 once the child's program runs, else the errno of the part that failed
// (the child is then reaped). posix_spawn cannot arm the parent-death
// signal: childStart makes the child the way posix_spawn makes its own.
int startEndingWithThread(const runRequest& req, int in, int out, int err, const std::vector<fdPass>& pass,
                          int maxTarget, pid_t* pid) {
  execVectors v(req);
  const deathSignalStart st{req.program.c_str(), v.argv.data(), v.envp.data(), in,  out, err, pass.data(),
                            pass.size(),         maxTarget,     req.workDir.c_str()};
  return startWithDeathSignal(st, pid);
}

int spawnChild(const runRequest& req, int outFd, int errFd, pid_t* pid, int inFd = -1, bool deathSignal = false) {
  if (req.program.empty() || req.program[0] != '/') return EINVAL;
  int maxTarget = 2;
  for (const fdPass& p : req.handOver) {
    if (p.fd < 0 || p.as < 3) return EINVAL;
    for (const fdPass& q : req.handOver)
      if (&q != &p && q.as == p.as) return EINVAL;
    maxTarget = std::max(maxTarget, p.as);
  }

  // A source numbered within the target range could be overwritten by an
  // earlier dup2 of the child; move it above the range first. The copies are
  // close-on-exec and closed again after the start.
  std::vector<int> copies;
  auto source = [&](int fd) {
    if (fd < 0 || fd > maxTarget) return fd;
    int c = ::fcntl(fd, F_DUPFD_CLOEXEC, maxTarget + 1);
    if (c >= 0) copies.push_back(c);
    return c;
  };
  int in = source(inFd);
  int out = source(outFd);
  int err = source(errFd);
  std::vector<fdPass> pass;
  for (const fdPass& p : req.handOver) pass.push_back({source(p.fd), p.as});
  bool sourcesOk = (inFd < 0 || in >= 0) && (outFd < 0 || out >= 0) && (errFd < 0 || err >= 0) &&
                   std::all_of(pass.begin(), pass.end(), [](const fdPass& p) { return p.fd >= 0; });

  int rc = sourcesOk ? 0 : errno;
  if (rc == 0 && deathSignal) {
    rc = startEndingWithThread(req, in, out, err, pass, maxTarget, pid);
    for (int c : copies) ::close(c);
    return rc;
  }
  posix_spawn_file_actions_t fa;
  posix_spawnattr_t attr;
  if (rc == 0) rc = posix_spawn_file_actions_init(&fa);
  if (rc == 0) {
    if (posix_spawnattr_init(&attr) != 0) {
      posix_spawn_file_actions_destroy(&fa);
      rc = ENOMEM;
    }
  }
  if (rc == 0) {
    if (in >= 0) posix_spawn_file_actions_adddup2(&fa, in, 0);
    else posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    if (out >= 0) posix_spawn_file_actions_adddup2(&fa, out, 1);
    else posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    if (err >= 0) posix_spawn_file_actions_adddup2(&fa, err, 2);
    else posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    for (const fdPass& p : pass) posix_spawn_file_actions_adddup2(&fa, p.fd, p.as);
    // Nothing but 0 to 2 and the handed-over numbers reaches the child, even
    // descriptors that some library opened without close-on-exec.
    for (int fd = 3; fd <= maxTarget; ++fd)
      if (std::none_of(pass.begin(), pass.end(), [fd](const fdPass& p) { return p.as == fd; }))
        posix_spawn_file_actions_addclose(&fa, fd);
    posix_spawn_file_actions_addclosefrom_np(&fa, maxTarget + 1);
    if (!req.workDir.empty()) posix_spawn_file_actions_addchdir_np(&fa, req.workDir.c_str());

    // Its own process group, so that the whole group can be terminated, and
    // no signal mask or ignored signal of ours (SIGPIPE above all).
    sigset_t none, defaults;
    sigemptyset(&none);
    sigfillset(&defaults);
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);

    execVectors v(req);
    rc = posix_spawn(pid, req.program.c_str(), &fa, &attr, v.argv.data(), v.envp.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
  }
  for (int c : copies) ::close(c);
  return rc;
}

// Terminates the child and everything left in its process group. The child
// is not reaped yet, so its process id cannot have been reused for the group.
void killGroup(pid_t pid, int pidfd) {
  ::kill(-pid, SIGKILL);
  // The child itself, should it have left its group.
  if (pidfd >= 0) pidfd_send_signal(pidfd, SIGKILL, nullptr, 0);
}

struct stream {
  int fd = -1;
  std::string* into = nullptr;
};

class runner {
 public:
  runner(const runRequest& req, runResult& r) : req_(req), r_(r) {}

  void go() {
    int childOut = req_.outputFd, childErr = -1;
    int outW = -1, errW = -1;
    if (childOut < 0) {
      if (!makePipe(out_, &outW, &r_.out)) return;
      childOut = outW;
    }
    if (req_.separateErr) {
      if (!makePipe(err_, &errW, &r_.err)) {
        closeFd(outW);
        return;
      }
      childErr = errW;
    } else {
      childErr = childOut;
    }
    start_ = clk::now();
    pid_t pid = 0;
    int rc = spawnChild(req_, childOut, childErr, &pid);
    closeFd(outW);
    closeFd(errW);
    if (rc != 0) {
      fail(rc);
      r_.status = runStatus::startFailed;
      return;
    }
    r_.pid = pid;
    pidfd_ = pidfd_open(pid, 0);
    if (pidfd_ < 0) {
      fail(errno);
      killGroup(pid, -1);
    } else {
      wait();
    }
    reap(pid);
  }

  ~runner() {
    closeFd(out_.fd);
    closeFd(err_.fd);
    closeFd(pidfd_);
  }

 private:
  enum class pumpEnd { finished, cancelled, deadline };

  void fail(int err) {
    r_.status = runStatus::failed;
    r_.error = err;
    decided_ = true;
    setLastErrno(err);
  }

  bool makePipe(stream& s, int* writeEnd, std::string* into) {
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) {
      fail(errno);
      return false;
    }
    // Only our end is non-blocking; the child's end keeps normal writes.
    ::fcntl(p[0], F_SETFL, ::fcntl(p[0], F_GETFL) | O_NONBLOCK);
    s.fd = p[0];
    s.into = into;
    *writeEnd = p[1];
    return true;
  }

  bool finished() const { return ended_ && out_.fd < 0 && err_.fd < 0; }

  // Reads what the pipe holds, at most 1 MiB before the caller looks at the
  // clock and the process again (a child may write faster than we read);
  // closes the pipe at its end.
  void drain(stream& s) {
    char buf[65536];
    for (int reads = 0; reads < 16; ++reads) {
      ssize_t n = ::read(s.fd, buf, sizeof buf);
      if (n > 0) {
        size_t room = req_.outputCap > s.into->size() ? req_.outputCap - s.into->size() : 0;
        size_t keep = std::min(room, static_cast<size_t>(n));
        s.into->append(buf, keep);
        if (keep < static_cast<size_t>(n)) r_.truncated = true;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) return;
      closeFd(s.fd);  // end of the output, or a read error
      return;
    }
  }

  // Drains the output and watches the process until it has ended with its
  // output read to the end, the cancel event is set (when watched), or the
  // deadline has passed.
  pumpEnd pump(clk::time_point deadline, bool watchCancel) {
    int cancelFd = watchCancel ? fdOf(req_.cancel) : -1;
    for (;;) {
      if (finished()) return pumpEnd::finished;
      pollfd p[4];
      stream* s[4] = {};
      nfds_t n = 0;
      if (!ended_) p[n++] = {pidfd_, POLLIN, 0};
      for (stream* st : {&out_, &err_})
        if (st->fd >= 0) { s[n] = st; p[n++] = {st->fd, POLLIN, 0}; }
      int cancelAt = -1;
      if (cancelFd >= 0) { cancelAt = static_cast<int>(n); p[n++] = {cancelFd, POLLIN, 0}; }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clk::now()).count();
      int rc = ::poll(p, n, left > 0 ? static_cast<int>(left) : 0);
      if (rc < 0 && errno != EINTR) return pumpEnd::deadline;
      for (nfds_t i = 0; rc > 0 && i < n; ++i) {
        if (!p[i].revents) continue;
        if (s[i]) drain(*s[i]);
        else if (p[i].fd == pidfd_) ended_ = true;
      }
      if (rc > 0 && cancelAt >= 0 && (p[cancelAt].revents & POLLIN)) return pumpEnd::cancelled;
      if (finished()) return pumpEnd::finished;
      if (rc == 0 || clk::now() >= deadline) return pumpEnd::deadline;
    }
  }

  void wait() {
    // The designed steps: the loop leaves once the counter has passed the
    // steps, so a process that does not end gets steps + 2 waits here and
    // one more below before it is terminated.
    const uint64_t steps = req_.timeoutMs / runStepMs;
    const bool watchCancel = fdOf(req_.cancel) >= 0;
    bool cancelled = false, timedOut = false;
    clk::time_point deadline = start_;
    for (uint64_t counter = 0;; ++counter) {
      deadline += std::chrono::milliseconds(runStepMs);
      pumpEnd e = pump(deadline, watchCancel);
      if (e == pumpEnd::finished) break;
      if (e == pumpEnd::cancelled) { cancelled = true; break; }
      if (counter > steps) { timedOut = true; break; }
    }
    if (cancelled || timedOut) {
      // One more step for the process to end by itself.
      deadline = clk::now() + std::chrono::milliseconds(runStepMs);
      bool killed = false;
      if (pump(deadline, false) != pumpEnd::finished) {
        killed = !ended_;
        killGroup(r_.pid, pidfd_);
        // What the group wrote before it died; descriptors held by a process
        // that escaped the group are given up after one step.
        pump(clk::now() + std::chrono::milliseconds(runStepMs), false);
      }
      if (cancelled || killed) {
        r_.status = cancelled ? runStatus::cancelled : runStatus::timedOut;
        decided_ = true;
      }
    }
  }

  void reap(pid_t pid) {
    int st = 0;
    while (::waitpid(pid, &st, 0) < 0) {
      if (errno == EINTR) continue;
      if (!decided_) fail(errno);
      return;
    }
    r_.elapsedMs = static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(clk::now() - start_).count());
    if (WIFEXITED(st)) r_.exitCode = WEXITSTATUS(st);
    if (WIFSIGNALED(st)) r_.signal = WTERMSIG(st);
    // Unless the wait ended it, the run ends as the child did.
    if (!decided_) r_.status = WIFSIGNALED(st) ? runStatus::signalled : runStatus::exited;
  }

  const runRequest& req_;
  runResult& r_;
  stream out_, err_;
  int pidfd_ = -1;
  bool ended_ = false;
  bool decided_ = false;
  clk::time_point start_;
};

}  // namespace

uint32_t runLimitMs(uint32_t timeoutMs) { return (timeoutMs / runStepMs + 3) * runStepMs; }

// ---- kept children ---------------------------------------------------------------------------

int keptChild::start(const runRequest& req, bool endWithThread) {
  stop({}, 0);
  error_ = 0;
  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
  auto closeAllOf = [&] {
    for (int* p : {in, out, err}) {
      closeFd(p[0]);
      closeFd(p[1]);
    }
  };
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    error_ = errno;
    closeAllOf();
    return error_;
  }
  pid_t pid = 0;
  int rc = spawnChild(req, out[1], err[1], &pid, in[0], endWithThread);
  closeFd(in[0]);
  closeFd(out[1]);
  closeFd(err[1]);
  if (rc != 0) {
    error_ = rc;
    closeAllOf();
    return rc;
  }
  pid_ = pid;
  pidfd_ = pidfd_open(pid, 0);
  in_ = in[1];
  out_ = out[0];
  err_ = err[0];
  for (int fd : {in_, out_, err_}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  if (pidfd_ < 0) {
    error_ = errno;
    killAndReap();
    return error_;
  }
  return 0;
}

bool keptChild::adoptHandedOver(const std::string& program) {
  handedChild c;
  if (!takeHandedChild(&c)) return false;
  if (program != c.program) {
    // Not the program asked for: ended as any unused hand-over is.
    killGroup(c.pid, -1);
    while (::waitpid(c.pid, nullptr, 0) < 0 && errno == EINTR) {}
    for (int fd : {c.in, c.out, c.err}) ::close(fd);
    return false;
  }
  stop({}, 0);
  error_ = 0;
  pid_ = c.pid;
  pidfd_ = pidfd_open(c.pid, 0);
  in_ = c.in;
  out_ = c.out;
  err_ = c.err;
  for (int fd : {in_, out_, err_}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  if (pidfd_ < 0) {
    error_ = errno;
    killAndReap();
    return false;
  }
  return true;
}

bool keptChild::running() {
  if (pid_ <= 0) return false;
  pollfd p{pidfd_, POLLIN, 0};
  if (::poll(&p, 1, 0) > 0) {
    killAndReap();
    return false;
  }
  return true;
}

void keptChild::closeAll() {
  closeFd(in_);
  closeFd(out_);
  closeFd(err_);
  closeFd(pidfd_);
}

void keptChild::killAndReap() {
  if (pid_ > 0) {
    killGroup(pid_, pidfd_);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {}
  }
  pid_ = 0;
  closeAll();
}

namespace {

// Writes what the pipe takes without blocking; a closed pipe is an error, not
// a SIGPIPE for this process.
ssize_t writeSome(int fd, std::string_view bytes) {
  sigset_t pipeSet, old;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
  ssize_t n = ::write(fd, bytes.data(), bytes.size());
  const int saved = errno;
  if (n < 0 && saved == EPIPE) {
    // Take back the signal the write raised for this thread (unless one was
    // pending before, which stays).
    sigset_t pending;
    sigpending(&pending);
    if (!sigismember(&old, SIGPIPE) && sigismember(&pending, SIGPIPE)) {
      timespec zero{0, 0};
      sigtimedwait(&pipeSet, nullptr, &zero);
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = saved;
  return n;
}

// One output stream of a kept child: what is kept, and the last bytes read
// for the mark (also when the rest was dropped).
struct keptStream {
  int fd;
  std::string* into;
  std::string_view mark;
  size_t cap;
  std::string tail{};
  bool cut = false;
  bool eof = false;

  bool done() const { return mark.empty() || (tail.size() >= mark.size() && std::string_view(tail).ends_with(mark)); }

  void read() {
    char buf[65536];
    for (int reads = 0; reads < 16; ++reads) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n > 0) {
        size_t room = cap > into->size() ? cap - into->size() : 0;
        size_t keep = std::min(room, static_cast<size_t>(n));
        into->append(buf, keep);
        cut = cut || keep < static_cast<size_t>(n);
        tail.append(buf, static_cast<size_t>(n));
        if (tail.size() > 2 * mark.size() + 64) tail.erase(0, tail.size() - mark.size() - 64);
        if (done()) return;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) return;
      eof = true;
      return;
    }
  }
};

}  // namespace

keptChild::answer keptChild::exchange(std::string_view request, std::string_view outMark, std::string_view errMark,
                                      uint32_t timeoutMs, std::string* out, std::string* err, bool* truncated,
                                      size_t cap) {
  std::string sink1, sink2;
  if (!out) out = &sink1;
  if (!err) err = &sink2;
  if (!running()) {
    error_ = ESRCH;
    return answer::failed;
  }
  if (!request.empty() && in_ < 0) {
    error_ = EPIPE;
    return answer::failed;
  }
  auto deadline = clk::now() + std::chrono::milliseconds(runLimitMs(timeoutMs));
  keptStream o{out_, out, outMark, cap}, e{err_, err, errMark, cap};
  size_t written = 0;
  bool ended = false;
  auto finish = [&](answer a) {
    if (truncated) *truncated = o.cut || e.cut;
    if (a == answer::complete) {
      if (!o.cut && !outMark.empty() && out->ends_with(outMark)) out->resize(out->size() - outMark.size());
      if (!e.cut && !errMark.empty() && err->ends_with(errMark)) err->resize(err->size() - errMark.size());
    }
    return a;
  };
  for (;;) {
    if (o.done() && e.done() && written == request.size()) return finish(answer::complete);
    if (ended && (o.eof || o.done()) && (e.eof || e.done())) {
      killAndReap();
      return finish(answer::ended);
    }
    pollfd p[4];
    nfds_t n = 0;
    const bool writing = written < request.size() && !ended;
    if (writing) p[n++] = {in_, POLLOUT, 0};
    const nfds_t outAt = n;
    if (!o.eof) p[n++] = {out_, POLLIN, 0};
    const nfds_t errAt = n;
    if (!e.eof) p[n++] = {err_, POLLIN, 0};
    const nfds_t pidAt = n;
    if (!ended) p[n++] = {pidfd_, POLLIN, 0};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clk::now()).count();
    if (left <= 0) {
      killAndReap();
      return finish(ended ? answer::ended : answer::timedOut);
    }
    int rc = ::poll(p, n, static_cast<int>(left));
    if (rc < 0 && errno != EINTR) {
      error_ = errno;
      killAndReap();
      return finish(answer::failed);
    }
    if (rc <= 0) continue;
    if (writing && p[0].revents) {
      ssize_t w = writeSome(in_, request.substr(written));
      if (w > 0) written += static_cast<size_t>(w);
      else if (w < 0 && errno != EAGAIN && errno != EINTR) written = request.size();  // it stopped reading
    }
    if (!o.eof && p[outAt].revents) o.read();
    if (!e.eof && p[errAt].revents) e.read();
    if (!ended && p[pidAt].revents) {
      ended = true;
      // What it wrote before it ended is in the pipes; a descendant that
      // still holds them gets one step.
      deadline = std::min(deadline, clk::now() + std::chrono::milliseconds(runStepMs));
    }
  }
}

void keptChild::stop(std::string_view farewell, uint32_t graceMs) {
  if (pid_ <= 0) {
    closeAll();
    return;
  }
  if (!farewell.empty() && in_ >= 0) writeSome(in_, farewell);
  closeFd(in_);
  if (graceMs) {
    pollfd p{pidfd_, POLLIN, 0};
    while (::poll(&p, 1, static_cast<int>(graceMs)) < 0 && errno == EINTR) {}
  }
  killAndReap();
}

void keptChild::leave(std::string_view farewell) {
  if (pid_ <= 0 || in_ < 0) return;
  if (!farewell.empty()) writeSome(in_, farewell);
  closeFd(in_);
}

void keptChild::abandon() {
  if (pid_ > 0) killGroup(pid_, pidfd_);
  pid_ = 0;
  closeAll();
}

runResult run(const runRequest& req) {
  runResult r;
  runner(req, r).go();
  return r;
}

startedProcess start(const runRequest& req) {
  startedProcess sp;
  pid_t pid = 0;
  int rc = spawnChild(req, -1, -1, &pid);
  if (rc != 0) {
    sp.error = rc;
    setLastErrno(rc);
    return sp;
  }
  sp.process = processOpen(pid);
  if (!sp.process) {
    sp.error = errno;
    killGroup(pid, -1);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
    setLastErrno(sp.error);
    return sp;
  }
  sp.pid = pid;
  return sp;
}

watchedStart startWatched(const runRequest& req, uint32_t waitMs) {
  watchedStart w;
  startedProcess p = start(req);
  if (!p.process) {
    w.error = p.error;
    return w;
  }
  w.started = true;
  unsigned which = 0;
  if (waitAny(&p.process, 1, waitMs, &which) == waitResult::signalled) {
    siginfo_t si{};
    int rc;
    while ((rc = ::waitid(P_PIDFD, static_cast<id_t>(fdOf(p.process)), &si, WEXITED | WNOHANG)) < 0 && errno == EINTR) {}
    if (rc == 0 && si.si_pid != 0) {
      w.ended = true;
      w.exitCode = si.si_code == CLD_EXITED ? si.si_status : -1;
    }
  }
  processClose(p.process);  // reaps it now, or once it ends
  return w;
}

size_t argumentSpace() {
  const long limit = sysconf(_SC_ARG_MAX);
  size_t space = limit > 0 ? size_t(limit) : size_t(131072);
  for (char** e = environ; e && *e; ++e) {
    const size_t n = std::char_traits<char>::length(*e) + 1 + sizeof(char*);
    space = space > n ? space - n : 0;
  }
  constexpr size_t margin = 8192;
  return space > margin ? space - margin : 0;
}

std::string findProgram(const std::string& name, const std::vector<std::string>& extraFolders) {
  auto executable = [](const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
  };
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return name[0] == '/' && executable(name) ? name : std::string();
  auto inFolder = [&](std::string_view dir) -> std::string {
    while (dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);
    if (dir.empty() || dir[0] != '/') return {};
    std::string p(dir);
    if (p != "/") p += '/';
    p += name;
    return executable(p) ? p : std::string();
  };
  for (const std::string& d : extraFolders)
    if (std::string p = inFolder(d); !p.empty()) return p;
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    size_t colon = rest.find(':');
    if (std::string p = inFolder(rest.substr(0, colon)); !p.empty()) return p;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return {};
}

std::string optionSafePath(const std::string& path) {
  return !path.empty() && path[0] == '-' ? "./" + path : path;
}

}  // namespace pf

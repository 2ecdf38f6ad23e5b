#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "testEnv.h"

extern char** environ;

namespace {

const std::string sh = "/bin/sh";

// True when the process is gone and reaped: no zombie of it is left.
bool reaped(int pid) {
  return ::waitpid(pid, nullptr, WNOHANG) < 0 && errno == ECHILD && ::kill(pid, 0) < 0 && errno == ESRCH;
}
bool groupGone(int pgid) {
  return ::kill(-pgid, 0) < 0 && errno == ESRCH;
}

TEST(Run, ArgumentsReachTheChildWhole) {
  // Each name is one argument however it reads to a shell.
  const std::vector<std::string> names = {
      "-rf \"quoted\" name.jpg", "$(touch /tmp/orv-never)", "`id`; ls", "a\\b'c", "", "--", "trailing blank "};
  pf::runResult r = pf::run({.program = sh, .args = {"-c", "printf '%s\\n' \"$#\"; printf '[%s]\\n' \"$@\"", "sh"}});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.out, "0\n[]\n");
  pf::runRequest req{.program = sh, .args = {"-c", "printf '%s\\n' \"$#\"; printf '[%s]\\n' \"$@\"", "sh"}};
  std::string expect = std::to_string(names.size()) + "\n";
  for (const auto& n : names) {
    req.args.push_back(n);
    expect += "[" + n + "]\n";
  }
  r = pf::run(req);
  ASSERT_TRUE(r.ok()) << r.out;
  EXPECT_EQ(r.out, expect);
  EXPECT_NE(::access("/tmp/orv-never", F_OK), 0);
}

TEST(Run, LongOutputArrivesWhole) {
  pf::runResult r = pf::run({.program = "/usr/bin/seq", .args = {"1", "200000"}, .timeoutMs = 30000});
  ASSERT_TRUE(r.ok());
  std::string expect;
  for (int i = 1; i <= 200000; ++i) expect += std::to_string(i) + "\n";
  EXPECT_EQ(r.out.size(), expect.size());
  EXPECT_TRUE(r.out == expect);
  EXPECT_FALSE(r.truncated);
  EXPECT_TRUE(reaped(r.pid));
}

TEST(Run, StandardErrorTogetherOrApart) {
  const std::string script = "printf out1; printf err1 >&2; printf out2";
  pf::runResult together = pf::run({.program = sh, .args = {"-c", script}});
  ASSERT_TRUE(together.ok());
  EXPECT_EQ(together.out, "out1err1out2");
  EXPECT_EQ(together.err, "");
  pf::runResult apart = pf::run({.program = sh, .args = {"-c", script}, .separateErr = true});
  ASSERT_TRUE(apart.ok());
  EXPECT_EQ(apart.out, "out1out2");
  EXPECT_EQ(apart.err, "err1");
}

TEST(Run, OutputBeyondTheCapIsDroppedWithoutBlockingTheChild) {
  pf::runResult r = pf::run({.program = "/usr/bin/seq", .args = {"1", "300000"}, .timeoutMs = 30000, .outputCap = 1000});
  EXPECT_EQ(r.status, pf::runStatus::exited);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out.size(), 1000u);
  EXPECT_EQ(r.out.substr(0, 8), "1\n2\n3\n4\n");
  EXPECT_TRUE(r.truncated);

  // A child that never stops writing still meets its time-out.
  r = pf::run({.program = "/usr/bin/yes", .timeoutMs = 0, .outputCap = 4096});
  EXPECT_EQ(r.status, pf::runStatus::timedOut);
  EXPECT_EQ(r.out.size(), 4096u);
  EXPECT_TRUE(r.truncated);
  EXPECT_LT(r.elapsedMs, 3000u);
}

// The descriptors open in this process.
std::vector<int> openFds() {
  std::vector<int> fds;
  for (int fd = 0; fd < 4096; ++fd)
    if (::fcntl(fd, F_GETFD) >= 0) fds.push_back(fd);
  return fds;
}

TEST(Run, FailedPipeLeavesNoDescriptorBehind) {
  // Room for exactly one pipe: the one for standard error cannot be made.
  std::vector<int> before = openFds();
  int freeSeen = 0, limit = 0;
  for (int fd = 0; freeSeen < 2; ++fd)
    if (std::find(before.begin(), before.end(), fd) == before.end()) ++freeSeen, limit = fd + 1;
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(limit);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  pf::runResult r = pf::run({.program = sh, .args = {"-c", "true"}, .separateErr = true});
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(r.status, pf::runStatus::failed);
  EXPECT_EQ(r.error, EMFILE);
  EXPECT_EQ(openFds(), before);
}

TEST(Run, CaptureIntoAFile) {
  std::string path = testenv::freshDir("cap") + "/out.txt";
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  pf::runResult r = pf::run({.program = sh, .args = {"-c", "echo to-file; echo err-too >&2"}, .outputFd = fd});
  ::close(fd);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(testenv::readFile(path), "to-file\nerr-too\n");
  EXPECT_EQ(::unlink(path.c_str()), 0);
}

TEST(Run, ExitCodesSignalsAndStartFailures) {
  pf::runResult r = pf::run({.program = sh, .args = {"-c", "exit 7"}});
  EXPECT_EQ(r.status, pf::runStatus::exited);
  EXPECT_EQ(r.exitCode, 7);
  EXPECT_FALSE(r.ok());
  r = pf::run({.program = sh, .args = {"-c", "kill -TERM $$"}});
  EXPECT_EQ(r.status, pf::runStatus::signalled);
  EXPECT_EQ(r.signal, SIGTERM);

  struct { pf::runRequest req; int error; } fails[] = {
      {{.program = "sh", .args = {"-c", "true"}}, EINVAL},  // not an absolute path
      {{.program = ""}, EINVAL},
      {{.program = "/nonexistent/tool"}, ENOENT},
      {{.program = sh, .workDir = "/nonexistent/folder"}, ENOENT},
      {{.program = sh, .handOver = {{0, 2}}}, EINVAL},  // only numbers above 2 are handed over
  };
  for (const auto& f : fails) {
    r = pf::run(f.req);
    EXPECT_EQ(r.status, pf::runStatus::startFailed) << f.req.program;
    EXPECT_EQ(r.error, f.error) << f.req.program;
  }
}

TEST(Run, WorkingFolderAndEnvironment) {
  std::string dir = testenv::freshDir("wd");
  ::setenv("ORV_REPLACED", "old", 1);
  ::setenv("ORV_KEPT", "kept", 1);
  pf::runResult r = pf::run({.program = sh,
                             .args = {"-c", "pwd; echo \"$ORV_REPLACED $ORV_KEPT $ORV_ADDED\""},
                             .workDir = dir,
                             .envAdd = {"ORV_REPLACED=new", "ORV_ADDED=added"}});
  ASSERT_TRUE(r.ok());
  char real[4096];
  ASSERT_NE(::realpath(dir.c_str(), real), nullptr);
  EXPECT_EQ(r.out, std::string(real) + "\nnew kept added\n");
}

TEST(Run, ChildSeesOnlyItsStandardAndHandedOverDescriptors) {
  // A descriptor opened without close-on-exec, as a library might, stays out.
  int leaked = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaked, 0);
  // The shell lists its own descriptors (ls runs as its child).
  const std::string list = "ls /proc/$$/fd; true";
  pf::runResult r = pf::run({.program = sh, .args = {"-c", list}});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.out, "0\n1\n2\n");
  // Standard input is /dev/null.
  r = pf::run({.program = sh, .args = {"-c", "readlink /proc/$$/fd/0; cat"}});
  EXPECT_EQ(r.out, "/dev/null\n");

  // Two pipes placed so that each source number is the other's target: the
  // hand-over must not overwrite one with the other.
  int a[2], b[2];
  ASSERT_EQ(::pipe2(a, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(b, O_CLOEXEC), 0);
  ASSERT_EQ(::dup3(a[1], 40, O_CLOEXEC), 40);
  ASSERT_EQ(::dup3(b[1], 41, O_CLOEXEC), 41);
  ::close(a[1]);
  ::close(b[1]);
  r = pf::run({.program = "/bin/bash",
               .args = {"-c", "ls /proc/$$/fd; printf to40 >&40; printf to41 >&41"},
               .handOver = {{40, 41}, {41, 40}}});
  ::close(40);
  ::close(41);
  ASSERT_TRUE(r.ok()) << r.out;
  EXPECT_EQ(r.out, "0\n1\n2\n40\n41\n");
  char buf[16] = {};
  EXPECT_EQ(::read(b[0], buf, sizeof buf), 4);
  EXPECT_STREQ(buf, "to40");  // b's write end was handed over as 40
  char buf2[16] = {};
  EXPECT_EQ(::read(a[0], buf2, sizeof buf2), 4);
  EXPECT_STREQ(buf2, "to41");
  ::close(a[0]);
  ::close(b[0]);
  ::close(leaked);
}

TEST(Run, TimeOutTerminatesAfterTheDesignedStepsAndReapsTheGroup) {
  // 1,000 ms gives 2 steps: 2 + 3 waits of 500 ms before termination.
  pf::runResult r = pf::run({.program = sh, .args = {"-c", "echo partial; exec sleep 60"}, .timeoutMs = 1000});
  EXPECT_EQ(r.status, pf::runStatus::timedOut);
  EXPECT_EQ(r.signal, SIGKILL);
  EXPECT_EQ(r.out, "partial\n");
  EXPECT_GE(r.elapsedMs, 2450u);
  EXPECT_LT(r.elapsedMs, 4000u);
  EXPECT_TRUE(reaped(r.pid));
  EXPECT_TRUE(groupGone(r.pid));
}

TEST(Run, TimeOutEndsTheWholeProcessGroup) {
  // Orphans come to us, so the test sees how the grandchild ended.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  // A time-out of 0 gives 0 steps: three waits. The grandchild also holds
  // the output pipe open.
  pf::runResult r = pf::run({.program = sh, .args = {"-c", "sleep 60 & echo $!; wait"}, .timeoutMs = 0});
  EXPECT_EQ(r.status, pf::runStatus::timedOut);
  EXPECT_GE(r.elapsedMs, 1450u);
  EXPECT_LT(r.elapsedMs, 3000u);
  int grandchild = std::atoi(r.out.c_str());
  ASSERT_GT(grandchild, 0);
  int st = 0;
  ASSERT_EQ(::waitpid(grandchild, &st, 0), grandchild);
  EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL);
  EXPECT_TRUE(groupGone(r.pid));

  // A child that ends by itself but leaves a member of its group holding the
  // output: the run ends at the time-out with the child's own exit code.
  r = pf::run({.program = sh, .args = {"-c", "sleep 60 & echo $!; exit 3"}, .timeoutMs = 0});
  EXPECT_EQ(r.status, pf::runStatus::exited);
  EXPECT_EQ(r.exitCode, 3);
  grandchild = std::atoi(r.out.c_str());
  ASSERT_GT(grandchild, 0);
  ASSERT_EQ(::waitpid(grandchild, &st, 0), grandchild);
  EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL);
}

TEST(Run, CancelAnswersWithinOneStep) {
  uHandle cancel = pf::eventCreate();
  ASSERT_NE(cancel, 0u);
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    pf::eventSet(cancel);
  });
  auto t0 = std::chrono::steady_clock::now();
  pf::runResult r = pf::run({.program = "/usr/bin/sleep", .args = {"60"}, .timeoutMs = 60000, .cancel = cancel});
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  setter.join();
  EXPECT_EQ(r.status, pf::runStatus::cancelled);
  // Set after 300 ms; one step of 500 ms for the process to end by itself.
  EXPECT_GE(ms, 750);
  EXPECT_LT(ms, 300 + 500 + 500);
  EXPECT_TRUE(reaped(r.pid));
  EXPECT_TRUE(groupGone(r.pid));

  // A process that ends quickly is not reported as cancelled when no cancel comes.
  pf::eventReset(cancel);
  r = pf::run({.program = sh, .args = {"-c", "echo done"}, .timeoutMs = 60000, .cancel = cancel});
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.out, "done\n");
  EXPECT_LT(r.elapsedMs, 500u);
  pf::eventClose(cancel);
}

TEST(Start, ReturnsAtOnceAndClosingReapsTheChild) {
  pf::startedProcess p = pf::start({.program = "/usr/bin/sleep", .args = {"60"}});
  ASSERT_NE(p.process, 0u);
  unsigned which = 9;
  EXPECT_EQ(pf::waitAny(&p.process, 1, 100, &which), pf::waitResult::timeout);
  ASSERT_EQ(::kill(p.pid, SIGKILL), 0);
  EXPECT_EQ(pf::waitAny(&p.process, 1, 5000, &which), pf::waitResult::signalled);
  pf::processClose(p.process);
  EXPECT_TRUE(reaped(p.pid));

  // Closed while it still runs: reaped as soon as it ends.
  p = pf::start({.program = "/usr/bin/sleep", .args = {"0.3"}});
  ASSERT_NE(p.process, 0u);
  pf::processClose(p.process);
  bool gone = false;
  for (int i = 0; i < 100 && !gone; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    gone = reaped(p.pid);
  }
  EXPECT_TRUE(gone);

  EXPECT_EQ(pf::start({.program = "/nonexistent/tool"}).error, ENOENT);
}

TEST(FindProgram, SearchesGivenFoldersThenPathOnlyAbsolute) {
  std::string dir = testenv::freshDir("bin");
  std::string tool = testenv::writeFile(dir + "/orvtool", "#!/bin/sh\n");
  ::chmod(tool.c_str(), 0755);
  testenv::writeFile(dir + "/plain", "not executable");
  ::mkdir((dir + "/folder").c_str(), 0755);

  EXPECT_EQ(pf::findProgram("orvtool", {dir}), tool);
  EXPECT_EQ(pf::findProgram("orvtool", {dir + "/"}), tool);
  EXPECT_EQ(pf::findProgram("plain", {dir}), "");
  EXPECT_EQ(pf::findProgram("folder", {dir}), "");
  EXPECT_EQ(pf::findProgram(tool), tool);
  EXPECT_EQ(pf::findProgram("bin-1/orvtool"), "");  // relative with a folder
  EXPECT_EQ(pf::findProgram(""), "");

  std::string shPath = pf::findProgram("sh");
  ASSERT_FALSE(shPath.empty());
  EXPECT_EQ(shPath[0], '/');
  // A given folder comes before PATH.
  std::string mine = testenv::writeFile(dir + "/sh", "#!/bin/sh\n");
  ::chmod(mine.c_str(), 0755);
  EXPECT_EQ(pf::findProgram("sh", {dir}), mine);

  // Relative and empty PATH entries (the current folder) are not searched.
  ASSERT_EQ(::chdir(dir.c_str()), 0);
  ::setenv("PATH", (std::string(".::bin-x:") + "/nonexistent").c_str(), 1);
  EXPECT_EQ(pf::findProgram("orvtool"), "");
  ::setenv("PATH", dir.c_str(), 1);
  EXPECT_EQ(pf::findProgram("orvtool"), tool);
}

TEST(OptionSafePath, PrefixesWhatCouldReadAsAnOption) {
  EXPECT_EQ(pf::optionSafePath("-rf.jpg"), "./-rf.jpg");
  EXPECT_EQ(pf::optionSafePath("--"), "./--");
  EXPECT_EQ(pf::optionSafePath("a-b.jpg"), "a-b.jpg");
  EXPECT_EQ(pf::optionSafePath("/abs/-x.jpg"), "/abs/-x.jpg");
  EXPECT_EQ(pf::optionSafePath(""), "");
}

// ---- kept children -----------------------------------------------------------------------

// Answers each line "N" with "out N" on standard output and "err N" on
// standard error, each followed by its mark line; "die" ends it, "hang" sleeps.
const std::string kEcho =
    "while read l; do case \"$l\" in die) exit 3;; hang) sleep 30;; esac;"
    " echo \"out $l\"; echo \"{m$l}\"; echo \"err $l\" >&2; echo \"{m$l}\" >&2; done";

TEST(Kept, AnswersUpToTheMarksOnBothStreams) {
  pf::keptChild c;
  ASSERT_EQ(c.start({.program = sh, .args = {"-c", kEcho}}, true), 0);
  const int pid = c.pid();
  for (const std::string n : {"1", "2", "3"}) {
    std::string out, err;
    ASSERT_EQ(c.exchange(n + "\n", "{m" + n + "}\n", "{m" + n + "}\n", 3000, &out, &err),
              pf::keptChild::answer::complete);
    EXPECT_EQ(out, "out " + n + "\n");
    EXPECT_EQ(err, "err " + n + "\n");
  }
  EXPECT_EQ(c.pid(), pid);  // one child for every request
  // A cap keeps the first bytes and still finds the mark.
  std::string out;
  bool cut = false;
  EXPECT_EQ(c.exchange("4\n", "{m4}\n", {}, 3000, &out, nullptr, &cut, 3), pf::keptChild::answer::complete);
  EXPECT_EQ(out, "out");
  EXPECT_TRUE(cut);
  c.stop({}, 0);
  EXPECT_FALSE(c.running());
  EXPECT_TRUE(reaped(pid));
}

TEST(Kept, AnEndOrAHangCostsOneRequest) {
  pf::keptChild c;
  ASSERT_EQ(c.start({.program = sh, .args = {"-c", kEcho}}, false), 0);
  int pid = c.pid();
  std::string out;
  EXPECT_EQ(c.exchange("die\n", "{mdie}\n", {}, 3000, &out, nullptr), pf::keptChild::answer::ended);
  EXPECT_FALSE(c.running());
  EXPECT_TRUE(reaped(pid));
  // Nothing to write to: a failure, never a SIGPIPE for us.
  EXPECT_EQ(c.exchange("1\n", "{m1}\n", {}, 3000, &out, nullptr), pf::keptChild::answer::failed);

  ASSERT_EQ(c.start({.program = sh, .args = {"-c", kEcho}}, false), 0);
  pid = c.pid();
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(c.exchange("hang\n", "{mhang}\n", {}, 1000, &out, nullptr), pf::keptChild::answer::timedOut);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_GE(s, pf::runLimitMs(1000) / 1000.0 - 0.05);
  EXPECT_LT(s, 5.0);
  EXPECT_TRUE(reaped(pid));
  // The sleep went with it (once its orphan is reaped).
  for (int i = 0; i < 100 && !groupGone(pid); ++i) {
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {}
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(groupGone(pid));
}

TEST(Kept, EndsWithTheThreadThatStartedIt) {
  int pid = 0;
  pf::keptChild* leaked = new pf::keptChild;  // outlives the thread
  std::thread([&] {
    ASSERT_EQ(leaked->start({.program = sh, .args = {"-c", kEcho}}, true), 0);
    std::string out;
    ASSERT_EQ(leaked->exchange("1\n", "{m1}\n", {}, 3000, &out, nullptr), pf::keptChild::answer::complete);
    pid = leaked->pid();
  }).join();
  ASSERT_GT(pid, 0);
  bool ended = false;
  for (int i = 0; i < 100 && !ended; ++i) {
    ended = !leaked->running();
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(ended);
  delete leaked;
}

// A child started as Fennick's starter starts one: pipes to its standard
// streams, the ends of the caller left open, and the variable that names it.
int handOver(const std::string& program, const std::vector<std::string>& args, const std::string& named) {
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC)) return 0;
  std::vector<std::string> store = {program};
  store.insert(store.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : store) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pf::deathSignalStart st{program.c_str(), argv.data(), environ, in[0], out[1], err[1], nullptr, 0, 2, nullptr};
  pid_t pid = 0;
  const int rc = pf::startWithDeathSignal(st, &pid);
  ::close(in[0]), ::close(out[1]), ::close(err[1]);
  if (rc) return 0;
  const std::string value = std::to_string(pid) + " " + std::to_string(in[1]) + " " + std::to_string(out[0]) + " " +
                            std::to_string(err[0]) + " " + named;
  ::setenv(pf::handedChildVariable, value.c_str(), 1);
  return pid;
}

bool closeOnExec(int fd) { return ::fcntl(fd, F_GETFD) & FD_CLOEXEC; }

// The child that a starter handed over: taken out of the environment, then
// adopted by the kept child that asks for its program and answering there;
// one of another program, one that is not this process's child and one
// nobody takes are ended, and the starter's path is only believed for the
// program under "generator/" beside it.
TEST(Kept, AChildHandedOverByTheStarter) {
  const int pid = handOver(sh, {"-c", kEcho}, sh);
  ASSERT_GT(pid, 0);
  ::setenv(pf::startedAsVariable, "/somewhere/else/Fennick", 1);
  pf::takeStarterHandOver();
  EXPECT_EQ(std::getenv(pf::handedChildVariable), nullptr);
  EXPECT_EQ(std::getenv(pf::startedAsVariable), nullptr);
  EXPECT_EQ(pf::starterPath(), nullptr);
  pf::keptChild c;
  ASSERT_TRUE(c.adoptHandedOver(sh));
  EXPECT_EQ(c.pid(), pid);
  std::string out;
  ASSERT_EQ(c.exchange("1\n", "{m1}\n", {}, 3000, &out, nullptr), pf::keptChild::answer::complete);
  EXPECT_EQ(out, "out 1\n");
  EXPECT_FALSE(c.adoptHandedOver(sh));  // taken once
  c.stop({}, 0);
  EXPECT_TRUE(reaped(pid));

  // Asked for another program: ended, and nothing adopted.
  const int other = handOver(sh, {"-c", "read l"}, "/usr/bin/exiftool");
  ASSERT_GT(other, 0);
  pf::takeStarterHandOver();
  EXPECT_FALSE(c.adoptHandedOver(sh));
  EXPECT_FALSE(c.running());
  EXPECT_TRUE(reaped(other));

  // Nobody takes it: ended at the end of the hand-over; its descriptors
  // were made close-on-exec meanwhile.
  const int unused = handOver(sh, {"-c", "read l"}, sh);
  ASSERT_GT(unused, 0);
  const std::string value = std::getenv(pf::handedChildVariable);
  pf::takeStarterHandOver();
  const int inFd = std::atoi(value.c_str() + value.find(' ') + 1);
  EXPECT_TRUE(closeOnExec(inFd));
  pf::endHandedChild();
  EXPECT_TRUE(reaped(unused));
  EXPECT_FALSE(c.adoptHandedOver(sh));

  // A process that is not this one's child is never taken (nor signalled).
  int open3[3];
  for (int& fd : open3) fd = ::open("/dev/null", O_RDONLY);
  ::setenv(pf::handedChildVariable,
           ("1 " + std::to_string(open3[0]) + " " + std::to_string(open3[1]) + " " + std::to_string(open3[2]) + " " + sh)
               .c_str(),
           1);
  pf::takeStarterHandOver();
  EXPECT_FALSE(c.adoptHandedOver(sh));
  EXPECT_EQ(std::getenv(pf::handedChildVariable), nullptr);
  for (int fd : open3) EXPECT_EQ(::close(fd), 0);  // left as they were
}

// Started to end with its thread, a kept child is set up as a run's child:
// its own group, only descriptors 0 to 2, no blocked or ignored signal (even
// when this thread blocks and ignores some), this process its parent. A
// program that cannot be started fails the start and leaves nothing.
TEST(Kept, EndingWithItsThreadItIsStartedAsARunsChild) {
  int leaked = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaked, 0);
  sigset_t pipeSet, old;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGUSR1);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &pipeSet, &old), 0);
  struct sigaction ign {}, was {};
  ign.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGUSR2, &ign, &was), 0);
  pf::keptChild c;
  const int rc = c.start({.program = sh,
                          // The shell's masks read with builtins only: while it starts
                          // a command it blocks every signal itself. Its descriptors
                          // listed without a pipeline, whose pipe the shell would hold.
                          .args = {"-c", "read l; while read k v; do case $k in SigBlk:|SigIgn:) echo $k $v;; esac;"
                                         " done </proc/$$/status; ls /proc/$$/fd;"
                                         " cut -d' ' -f4,5 /proc/$$/stat; echo '{m}'; read l"}},
                         true);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  ::sigaction(SIGUSR2, &was, nullptr);
  ::close(leaked);
  ASSERT_EQ(rc, 0);
  std::string out;
  ASSERT_EQ(c.exchange("go\n", "{m}\n", {}, 5000, &out, nullptr), pf::keptChild::answer::complete);
  EXPECT_EQ(out, "SigBlk: 0000000000000000\nSigIgn: 0000000000000000\n0\n1\n2\n" + std::to_string(::getpid()) + " " +
                     std::to_string(c.pid()) + "\n");
  c.stop("end\n", 3000);
  EXPECT_FALSE(c.running());

  pf::keptChild missing;
  EXPECT_EQ(missing.start({.program = "/nonexistent/tool"}, true), ENOENT);
  EXPECT_FALSE(missing.running());
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);  // no child left to reap
}

}  // namespace

// Child processes of the platform layer.
//
// A program is always started from an absolute path with an argument vector:
// no shell ever sees the arguments, so names holding quotes, blanks, '$' or
// backquotes reach the child unchanged. The child gets standard input from
// /dev/null, only descriptors 0 to 2 (plus the ones handed over explicitly),
// its own process group, default signal dispositions and the caller's
// environment (optionally with additions).
//
// run() waits in steps of 500 ms while it drains the output continuously:
// the process gets timeoutMs / 500 steps; one that does not end is
// terminated with its whole process group after (steps + 3) waits, which is
// reported as a time-out of its own. A set cancel event ends the wait at
// once; after one more wait the process group is terminated and the run
// reports "cancelled". The child is always reaped before run() returns.
//
// The common call:
//   pf::runResult r = pf::run({.program = tool, .args = {"-j", "--", path}, .timeoutMs = 12000});
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/childStart.h"
#include "platform/waitable.h"

namespace pf {

// Length of one wait step of run().
constexpr uint32_t runStepMs = 500;

// Bytes of output kept per stream unless the request says otherwise. Far
// above what a listing or a picture on standard output needs; it only stops a
// runaway child from taking all memory. Bytes beyond it are read and dropped.
constexpr size_t runOutputCap = size_t{256} << 20;

struct runRequest {
  std::string program{};            // absolute path (see findProgram)
  std::vector<std::string> args{};  // argv[1] onwards
  uint32_t timeoutMs = 0;         // run() only
  uHandle cancel = 0;             // run() only: a manual-reset event, or 0
  std::string workDir{};              // empty: the caller's current folder
  std::vector<std::string> envAdd{};  // "NAME=value", replacing a variable of that name
  std::vector<fdPass> handOver{};
  // run() only. Standard error is captured into runResult::err instead of
  // together with standard output into runResult::out (for tools that write
  // a picture or other binary data to standard output).
  bool separateErr = false;
  // run() only. When set, standard output (and standard error unless
  // separateErr) is written into this open file instead of being captured.
  int outputFd = -1;
  size_t outputCap = runOutputCap;  // run() only: bytes kept per stream
};

enum class runStatus : uint8_t {
  exited,       // the process ended by itself: exitCode
  signalled,    // the process was ended by a signal it did not get from us: signal
  timedOut,     // it outlived its time-out; its process group was terminated
  cancelled,    // the cancel event was set; its process group was terminated
  startFailed,  // it could not be started: error holds the errno
  failed,       // a pipe or a wait failed: error holds the errno
};

struct runResult {
  runStatus status = runStatus::failed;
  int exitCode = -1;
  int signal = 0;
  int error = 0;
  int pid = 0;  // the child's process id (and process group id) once started
  std::string out{};
  std::string err{};       // with separateErr
  bool truncated = false;  // output beyond outputCap was dropped
  uint32_t elapsedMs = 0;  // from the start to the end of the run

  bool ok() const { return status == runStatus::exited && exitCode == 0; }
};

// Starts the program and waits for it as described above.
runResult run(const runRequest& req);

// How long run() lets a process with that time-out live before it ends it:
// (timeoutMs / runStepMs + 3) steps.
uint32_t runLimitMs(uint32_t timeoutMs);

// A child kept running between requests: a tool that reads one request after
// another from its standard input and ends each answer with a mark of its
// own. Standard input, output and error are pipes of ours; the rest is as for
// run() (own process group, only descriptors 0 to 2 and the handed-over ones,
// default signals). With endWithThread the child is also killed when the
// thread that started it ends, or this process dies: its parent-death
// signal, which follows the starting thread, is armed before its program
// runs. One thread uses a kept child at a time.
class keptChild {
 public:
  enum class answer : uint8_t {
    complete,  // both marks came
    ended,     // the child ended first (it is reaped; the output is what came)
    timedOut,  // it outlived the limit of the time-out; its group was killed and reaped
    failed,    // not started, or a pipe failed (error holds the errno)
  };

  keptChild() = default;
  ~keptChild() { stop({}, 0); }
  keptChild(const keptChild&) = delete;
  keptChild& operator=(const keptChild&) = delete;

  // Starts the program (the capture fields of the request are not used).
  // 0 or the errno; a running child is stopped first.
  int start(const runRequest& req, bool endWithThread);
  // Takes over the kept child that the program's starter started and handed
  // over (childStart.h), when it runs this program; a child of another
  // program is ended. True when this one has it now.
  bool adoptHandedOver(const std::string& program);
  // Started, and not known to have ended (an end between requests is seen
  // here: the child is reaped then).
  bool running();
  int pid() const { return pid_; }
  int error() const { return error_; }

  // Writes the request to the child's standard input, then reads standard
  // output and standard error until the first ends with outMark and the
  // second with errMark (an empty mark: that stream is not waited for),
  // the child ends, or runLimitMs(timeoutMs) has passed. The marks are cut
  // off the output. At most cap bytes are kept per stream (the rest is read
  // and dropped, and truncated set).
  answer exchange(std::string_view request, std::string_view outMark, std::string_view errMark, uint32_t timeoutMs,
                  std::string* out, std::string* err, bool* truncated = nullptr, size_t cap = runOutputCap);

  // Writes the farewell (when not empty), gives the child graceMs to end by
  // itself, then kills its process group; reaps it. Nothing when none runs.
  void stop(std::string_view farewell, uint32_t graceMs);
  // Writes the farewell and closes the child's standard input without
  // waiting, so that it ends while the caller goes on; a later stop gives it
  // the rest of its grace and reaps it. No exchange is made after this.
  void leave(std::string_view farewell);
  // Kills the child's process group without waiting for its end: for the
  // end of this process, which then does not wait while the kernel takes the
  // child down (whoever becomes its parent reaps it). Nothing when none runs.
  void abandon();

 private:
  void closeAll();
  void killAndReap();
  int pid_ = 0;
  int pidfd_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  int error_ = 0;
};

struct startedProcess {
  uHandle process = 0;  // a process handle (pidfd); 0 when the start failed
  int pid = 0;
  int error = 0;        // errno of a failed start
};

// Starts the program and returns at once; its standard descriptors are
// /dev/null. The time-out, cancel and capture fields of the request are not
// used. The caller watches the process through the handle and closes it with
// processClose, which also reaps the child (at once when it has ended,
// otherwise as soon as it ends).
startedProcess start(const runRequest& req);

// A program started and watched for at most waitMs, then left to run: for
// openers that hand the work to another program and end, and whose early
// end tells whether they could. Not ended in time counts as running.
struct watchedStart {
  bool started = false;
  bool ended = false;  // ended within waitMs: exitCode holds its status (-1 when a signal ended it)
  int exitCode = -1;
  int error = 0;       // errno of a failed start
};
watchedStart startWatched(const runRequest& req, uint32_t waitMs);

// The absolute path of an executable regular file called name: first in the
// given folders, then in the folders of PATH; relative folders (and the empty
// entries of PATH, which mean the current folder) are never searched. A name
// holding '/' is taken as a path and accepted only when absolute. Empty when
// nothing is found. Callers look a tool up once and keep the path.
std::string findProgram(const std::string& name, const std::vector<std::string>& extraFolders = {});

// The bytes the arguments of a new program may take: the system's limit
// less this process's environment and a margin for the program's path and
// the pointers.
size_t argumentSpace();

// A path to pass to a tool as an argument: one that starts with '-' (and so
// could read as an option) gets "./" in front. Absolute paths are unchanged.
std::string optionSafePath(const std::string& path);

}  // namespace pf

// Child start: a child that ends with the thread that starts it, made with
// system calls only, and the hand-over of such a child (and of the starter's
// own path) from a small starting program to the program it then runs in its
// place (exec). Nothing here needs more than the C library: the starter
// links this alone.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace pf {

// A descriptor of the caller that the child receives under a fixed number
// (3 or more).
struct fdPass {
  int fd;
  int as;
};

// The child's program, its vectors and its descriptors.
struct deathSignalStart {
  const char* program;  // absolute
  char* const* argv;
  char* const* envp;
  int in, out, err;     // its standard input, output and error (-1: /dev/null)
  const fdPass* pass;   // more descriptors under their numbers (none above maxTarget)
  size_t passCount;
  int maxTarget;        // the highest number it receives (2 or more)
  const char* workDir;  // empty or null: the caller's current folder
};

// Starts the child in its own process group, with every signal at its
// default, an empty signal mask, nothing open but 0 to 2 and the passed
// descriptors, and the parent-death signal (SIGKILL) armed before its
// program runs: it ends with the calling thread. Returns 0 once the
// program runs (*pid set), else the errno of the part that failed (the
// child is then reaped).
int startWithDeathSignal(const deathSignalStart& start, pid_t* pid);

// ---- the hand-over from the starter ----

// Set by the starter for the program it runs: its own path, and the kept
// child it started ("pid in out err program": the child's standard input,
// output and error are the starter's descriptors in, out and err, left open
// across the exec).
constexpr const char* startedAsVariable = "ORVISTO_STARTED_AS";
constexpr const char* handedChildVariable = "ORVISTO_HANDED_CHILD";

// The child that the starter handed over, as takeStarterHandOver found it.
struct handedChild {
  int pid = 0;  // 0: none
  int in = -1, out = -1, err = -1;
  char program[4096] = {};
};

// Called first by a program that a starter may run: takes both variables
// out of the environment (no child of this program sees them). The
// starter's path is kept when this program lies in the starter's folder
// under "generator/" with the starter's name (programFilePath then answers
// it); the child is kept when it is this process's child and its
// descriptors are open (they are made close-on-exec). A child handed over
// otherwise is killed and reaped at once.
void takeStarterHandOver();
// The starter's path kept by takeStarterHandOver, or null.
const char* starterPath();
// Moves the handed-over child (if any) to the caller: true and *out filled.
// The caller owns its descriptors and its end from then on.
bool takeHandedChild(handedChild* out);
// Kills the process group of a handed-over child that nobody took, and
// reaps it. Nothing when none waits.
void endHandedChild();

}  // namespace pf

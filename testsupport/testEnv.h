// Test environment: every test process runs with HOME, the XDG folders and
// TMPDIR pointed into one fresh private folder, so that no test reads or
// changes the machine's own settings, logs or temp files, and with both
// D-Bus addresses pointed at a socket that does not exist, so that none
// reaches the desktop's services.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace testenv {

// The fresh folder of this process (made before the first test runs).
const std::string& root();

// A new, empty folder below root() for one test.
std::string freshDir(const std::string& hint = "t");

// Writes bytes to a file (creating folders as needed); returns the path.
std::string writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);

// Path of the shared media corpus, or empty when it is absent.
std::string corpusDir();

// Runs a shell-free command line given as argv; returns its exit code and
// fills out with its standard output. For making fixtures with real tools.
int run(const std::initializer_list<std::string>& argv, std::string* out = nullptr);
int run(std::vector<std::string> argv, std::string* out = nullptr);

// The entry names of a zip archive in their order, as `unzip -Z1` lists them.
std::vector<std::string> zipEntries(const std::string& zip);

// True when a program is found on PATH.
bool haveTool(const std::string& name);

// The rounds of a stress loop: ciRounds, which keeps the test to a few
// seconds, unless ORV_STRESS_ROUNDS asks for more (a long run under load).
int stressRounds(int ciRounds);

// The running processes whose command line names the program and whose
// environment holds the entry ("NAME=value"; children inherit it), so that a
// test can count what its own children left behind.
int processesWith(const std::string& program, const std::string& envEntry);
// The same count once it has dropped to 0, or after five seconds.
int processesWithAfterAWhile(const std::string& program, const std::string& envEntry);

// Whether a library of that name (a part of its file name) is mapped into
// this process: for libraries loaded at their first use.
bool libraryMapped(const std::string& name);

// Runs setup in a forked child process, which then waits until release() (or
// the destructor), so that what it holds (open files, locks) stays held
// meanwhile. ok() tells whether setup returned true.
class childHolding {
 public:
  explicit childHolding(const std::function<bool()>& setup);
  ~childHolding() { release(); }
  childHolding(const childHolding&) = delete;
  childHolding& operator=(const childHolding&) = delete;
  void release();
  bool ok() const { return ok_; }

 private:
  int pid_ = -1;
  int release_ = -1;
  bool ok_ = false;
};

}  // namespace testenv

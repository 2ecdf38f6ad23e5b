/*
 * Gives the test process a temporary folder tree of its own and points the home, XDG, TMPDIR and
 * D-Bus variables into it, with helpers for files, child processes and /proc. The tree is made on
 * first use and its path kept in g_root, under which freshDir() makes its folders. Children
 * started afterwards inherit the variables, so the setup has to come before them and before code
 * that reads these paths.
 */
#include "testEnv.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace testenv {
namespace fs = std::filesystem;

static std::string g_root;

// A filled g_root marks the setup as done. The first call changes the environment, so it belongs
// before the start of other threads.
static void setupOnce() {
  if (!g_root.empty()) return;
  // Read before the loop below replaces TMPDIR with a folder inside the new tree.
  const char* base = std::getenv("TMPDIR");
  if (!base || !*base) base = "/tmp";
  std::string tmpl = std::string(base) + "/orvisto-test-XXXXXX";
  // mkdtemp writes the final name over the X characters, so it needs a writable buffer with a
  // closing zero.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back(0);
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  g_root = buf.data();
  struct Var { const char* name; const char* sub; };
  const Var vars[] = {
      {"HOME", "home"},
      {"XDG_CONFIG_HOME", "home/.config"},
      {"XDG_DATA_HOME", "home/.local/share"},
      {"XDG_STATE_HOME", "home/.local/state"},
      {"XDG_CACHE_HOME", "home/.cache"},
      {"XDG_RUNTIME_DIR", "run"},
      {"TMPDIR", "tmp"},
  };
  // create_directories follows the umask, so the mode is set afterwards; a runtime folder in
  // particular must belong to its user alone.
  for (const Var& v : vars) {
    std::string p = g_root + "/" + v.sub;
    fs::create_directories(p);
    ::chmod(p.c_str(), 0700);
    ::setenv(v.name, p.c_str(), 1);
  }
  ::setenv("XDG_CONFIG_DIRS", (g_root + "/etc/xdg").c_str(), 1);
  // No test reaches the machine's own desktop services or its disks service:
  // both buses are a socket that does not exist, unless a test starts its
  // private bus (privateBus.h).
  const std::string noBus = "unix:path=" + g_root + "/no-bus";
  ::setenv("DBUS_SESSION_BUS_ADDRESS", noBus.c_str(), 1);
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", noBus.c_str(), 1);
  fs::create_directories(g_root + "/etc/xdg");
}

void setupProcessEnvironment() { setupOnce(); }

// Meant for the end of the process: g_root stays set, so setupOnce() would not build a new tree
// afterwards. ORV_KEEP_TEST_DIRS keeps the folders with any value, even an empty one.
void cleanupProcessEnvironment() {
  if (g_root.empty() || std::getenv("ORV_KEEP_TEST_DIRS")) return;
  std::error_code ec;
  // Make everything removable first (tests may leave read-only files).
  for (auto it = fs::recursive_directory_iterator(g_root, fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // is_directory follows links, so without the symlink check the chmod would reach a folder
    // outside the tree.
    if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0700);
  }
  fs::remove_all(g_root, ec);
}

const std::string& root() {
  setupOnce();
  return g_root;
}

// One counter serves all hints, so names never repeat within the process: "bus" and then "opener"
// give bus-1 and opener-2 in a new process.
std::string freshDir(const std::string& hint) {
  static std::atomic<int> n{0};
  std::string p = root() + "/work/" + hint + "-" + std::to_string(++n);
  fs::create_directories(p);
  return p;
}

std::string writeFile(const std::string& path, const std::string& bytes) {
  fs::path p(path);
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// ORVISTO_CORPUS wins if it names a folder. Otherwise up to six levels are tried: from
// /a/build/tests first /a/build/shared/corpus, then /a/shared/corpus. An empty string means none
// was found.
std::string corpusDir() {
  if (const char* e = std::getenv("ORVISTO_CORPUS"); e && *e && fs::is_directory(e)) return e;
  // The project root is two levels above the test binary's build folder in
  // general; look upwards from the working directory for ../shared/corpus.
  std::error_code ec;
  fs::path here = fs::current_path(ec);
  for (int i = 0; i < 6 && !here.empty(); ++i) {
    fs::path c = here / ".." / "shared" / "corpus";
    if (fs::is_directory(c, ec)) return fs::canonical(c, ec).string();
    // The file system root is its own parent, so the climb ends there.
    if (here == here.parent_path()) break;
    here = here.parent_path();
  }
  return {};
}

int run(const std::initializer_list<std::string>& argv, std::string* out) {
  return run(std::vector<std::string>(argv), out);
}

// Returns the exit code, 128 plus the signal number for a killed child (137 for signal 9), or -1
// when it could not be started. Only stdout is collected.
int run(std::vector<std::string> args, std::string* out) {
  std::vector<char*> cargv;
  for (auto& a : args) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  int pipefd[2];
  // O_CLOEXEC keeps the pipe's own descriptors out of started programs; the child has just the
  // copy on descriptor 1. A stray write end would keep the read loop from seeing the end.
  if (pipe2(pipefd, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, pipefd[1], 1);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, cargv[0], &fa, nullptr, cargv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(pipefd[1]);
  if (rc != 0) {
    ::close(pipefd[0]);
    return -1;
  }
  // Read to the end before waiting: a child that fills the pipe blocks until someone reads, and
  // would never exit.
  std::string data;
  char buf[65536];
  ssize_t n;
  while ((n = ::read(pipefd[0], buf, sizeof buf)) > 0) data.append(buf, static_cast<size_t>(n));
  ::close(pipefd[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  if (out) *out = data;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Unset, non-numeric, zero and negative values all fall back to ciRounds.
int stressRounds(int ciRounds) {
  const char* e = std::getenv("ORV_STRESS_ROUNDS");
  int n = e ? std::atoi(e) : 0;
  return n > 0 ? n : ciRounds;
}

bool haveTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::stringstream ss(path);
  std::string dir;
  while (std::getline(ss, dir, ':')) {
    if (dir.empty()) continue;
    std::string p = dir + "/" + name;
    if (::access(p.c_str(), X_OK) == 0) return true;
  }
  return false;
}

// Forks a child that runs setup and then stays alive with whatever it holds. The up pipe brings
// back one byte, '1' or '0', so the constructor returns only once setup has finished or the child
// is gone; the down pipe stays open to hold the child.
childHolding::childHolding(const std::function<bool()>& setup) {
  int up[2], down[2];
  if (::pipe(up) != 0) return;
  if (::pipe(down) != 0) {
    ::close(up[0]);
    ::close(up[1]);
    return;
  }
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(up[0]);
    ::close(down[1]);
    char ok = setup() ? '1' : '0';
    (void)!::write(up[1], &ok, 1);
    // Nothing is ever sent: the closing of the other end wakes the read. _exit then skips the exit
    // handlers copied from the parent, which are the parent's to run.
    char c;
    (void)!::read(down[0], &c, 1);  // until the parent closes its end
    ::_exit(0);
  }
  ::close(up[1]);
  ::close(down[0]);
  release_ = down[1];
  char ok = '0';
  if (pid_ > 0 && ::read(up[0], &ok, 1) == 1) ok_ = ok == '1';
  ::close(up[0]);
}

void childHolding::release() {
  // Must come before the wait, since the child exits only after this end closes. Both members are
  // reset, so a second call does nothing.
  if (release_ >= 0) ::close(release_);
  release_ = -1;
  if (pid_ > 0) {
    int status;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
  }
  pid_ = -1;
}

// The list is empty both when unzip fails and when it cannot be started.
std::vector<std::string> zipEntries(const std::string& zip) {
  std::string out;
  std::vector<std::string> names;
  if (run({"unzip", "-Z1", zip}, &out) != 0) return names;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) names.push_back(l);
  return names;
}

int processesWith(const std::string& program, const std::string& envEntry) {
  int n = 0;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename().string();
    // Only the all-digit entries of /proc are processes.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // A process that ends meanwhile fails the read ("No such process"): it
    // is none of those looked for any more.
    std::string env, cmd;
    try {
      std::ifstream envFile(e.path() / "environ", std::ios::binary);
      env.assign(std::istreambuf_iterator<char>(envFile), std::istreambuf_iterator<char>());
      std::ifstream cmdFile(e.path() / "cmdline", std::ios::binary);
      cmd.assign(std::istreambuf_iterator<char>(cmdFile), std::istreambuf_iterator<char>());
    } catch (const std::exception&) {
      continue;
    }
    // Entries in environ end with a zero byte; one more in front lets the first entry match too.
    // With a zero on both sides, "A=1" matches neither "A=12" nor "BA=1".
    env.insert(0, 1, '\0');
    if (env.find('\0' + envEntry + '\0') != std::string::npos && cmd.find(program) != std::string::npos) ++n;
  }
  return n;
}

// Gives ending processes about 5 seconds, in 50 steps of 100 ms, and returns the last count: 0 as
// soon as none is left.
int processesWithAfterAWhile(const std::string& program, const std::string& envEntry) {
  int n = processesWith(program, envEntry);
  for (int i = 0; i < 50 && n; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    n = processesWith(program, envEntry);
  }
  return n;
}

// Searches this process's current mappings for the text, so part of a library's file name is
// enough.
bool libraryMapped(const std::string& name) {
  std::ifstream maps("/proc/self/maps");
  const std::string all{std::istreambuf_iterator<char>(maps), std::istreambuf_iterator<char>()};
  return all.find(name) != std::string::npos;
}

}  // namespace testenv

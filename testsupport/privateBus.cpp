/*
 * Starts the child processes of the D-Bus tests and ends them again. privateBus() starts the
 * daemon, waits for its socket file and only then points both bus variables at it. fakeDesktop
 * calls it first, because its own child inherits those addresses through environ. Readiness shows
 * as a file that appears, and the recorded calls are read back from a file as lines.
 */
#include "privateBus.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "testEnv.h"

extern char** environ;

namespace testbus {
namespace {

// Takes the arguments by value because posix_spawnp wants writable char pointers, which point into
// this copy. The program is looked up on PATH; the result is its pid or -1, and the caller has to
// wait for the child. quiet silences stderr only.
pid_t spawn(std::vector<std::string> args, bool quiet = false) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  if (quiet) posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : -1;
}

// Polls 500 times with 10 ms between, so about 5 seconds in all. A child that exits early ends the
// wait at once with false.
bool appears(const std::string& path, pid_t child) {
  for (int i = 0; i < 500; ++i) {
    if (::access(path.c_str(), F_OK) == 0) return true;
    int status;
    if (::waitpid(child, &status, WNOHANG) == child) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

pid_t g_daemon = -1;

void stopDaemon() {
  if (g_daemon > 0) {
    ::kill(g_daemon, SIGTERM);
    // Only an interrupting signal repeats the wait; any other error ends the loop.
    while (::waitpid(g_daemon, nullptr, 0) < 0 && errno == EINTR) {}
  }
  g_daemon = -1;
}

}  // namespace

bool privateBus() {
  static int state = 0;  // 1 up, -1 failed
  if (state) return state > 0;
  // Set before the first attempt, so that a failure is remembered: later calls return false at
  // once instead of trying again.
  state = -1;
  if (!testenv::haveTool("dbus-daemon")) return false;
  const std::string dir = testenv::freshDir("bus");
  const std::string socket = dir + "/socket";
  testenv::writeFile(dir + "/bus.conf",
                     "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                     " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                     "<busconfig>\n  <type>session</type>\n  <listen>unix:path=" + socket + "</listen>\n"
                     "  <auth>EXTERNAL</auth>\n"
                     "  <policy context=\"default\">\n    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                     "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n");
  // With --nofork the daemon stays our direct child, so the pid kept here is the one stopDaemon()
  // can signal and wait for.
  g_daemon = spawn({"dbus-daemon", "--nofork", "--config-file=" + dir + "/bus.conf"}, true);
  if (g_daemon <= 0 || !appears(socket, g_daemon)) return false;
  std::atexit(stopDaemon);
  const std::string address = "unix:path=" + socket;
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
  state = 1;
  return true;
}

fakeDesktop::fakeDesktop(const std::vector<std::string>& services) {
  if (!privateBus()) return;
  const std::string dir = testenv::freshDir("fakedesktop");
  record_ = dir + "/calls";
  testenv::writeFile(record_, "");
  std::vector<std::string> args{ORV_FAKE_DESKTOP_BUS, record_, dir + "/ready"};
  args.insert(args.end(), services.begin(), services.end());
  pid_ = spawn(args);
  // Setting pid_ back to -1 makes ok() false and leaves the destructor nothing to stop.
  if (pid_ > 0 && !appears(dir + "/ready", pid_)) {
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {}
    pid_ = -1;
  }
}

fakeDesktop::~fakeDesktop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {}
  // Its names are released when its connection closes; wait until the bus
  // has seen that, so that the next test finds them free.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

std::vector<std::string> fakeDesktop::calls() const {
  std::vector<std::string> lines;
  std::stringstream ss(testenv::readFile(record_));
  std::string line;
  while (std::getline(ss, line)) lines.push_back(line);
  return lines;
}

void fakeDesktop::clear() const { testenv::writeFile(record_, ""); }

}  // namespace testbus

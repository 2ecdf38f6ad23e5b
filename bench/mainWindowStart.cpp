// The main window's start: the program started as a new process (this
// program started again with --start-child runs the program's entry, with
// the metadata generator built beside it) until the rows of its catalog
// tree are painted, from a fresh home each round and from a home with 100
// catalogs in its catalog folder (started once before the rounds, so that
// its settings and caches are those of a home in use); beside a bare Qt
// program with a main window, a menu and an empty tree view
// (bench_bareMainWindow), started and timed the same way. Each start gets
// its own home, runtime and temp folders; the time is from the moment this
// program starts the process to the end of that first paint, the processor
// time (counter processor_s) that of the started process until then. A start must show its tree
// (the home with catalogs the rows of the library and its catalog folders)
// and end with 0 when it is told to end (SIGTERM).
//
// Measure under an X server (xvfb-run -a bench_mainWindowStart): the
// platform is the one QT_QPA_PLATFORM names, else the program's default.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Holmvane.h"
#include "benchCatalogFolder.h"
#include "benchFolder.h"
#include "generatorlink/scanMetadata.h"
#include "quietLog.h"
#include "ratios.h"
#include "startProbe.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kCatalogFolders = 10, kCatalogsEach = 10;

// A home's folders, as a user's session gives them: the user folders' file
// that a desktop writes at the first login, and the runtime folder on a
// tmpfs where there is one.
struct home {
  std::string root, runtime;
  explicit home(const std::string& r) : root(r) {
    for (const char* f : {"config", "data", "state", "cache", "tmp", "Documents"}) fs::create_directories(root + "/" + f);
    if (!benchSmoke() && ::access("/dev/shm", W_OK) == 0) runtime = benchTempFolder("orv-start-run-", "/dev/shm");
    if (runtime.empty()) {
      runtime = root + "/run";
      ::mkdir(runtime.c_str(), 0700);
    }
    ::chmod(runtime.c_str(), 0700);
    if (FILE* dirs = std::fopen((root + "/config/user-dirs.dirs").c_str(), "w")) {
      std::fputs("XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", dirs);
      std::fclose(dirs);
    }
  }
  std::vector<std::string> environment(int probeFd) const {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string v = *e;
      const std::string name = v.substr(0, v.find('='));
      if (name == "HOME" || name == "TMPDIR" || name.rfind("XDG_", 0) == 0 || name == "ORV_START_PROBE_FD" ||
          name == "PATH")
        continue;
      env.push_back(v);
    }
    // The generator is found as the installed program finds it beside itself.
    const char* path = std::getenv("PATH");
    env.push_back("PATH=" + fs::path(ORV_FENNICK_PATH).parent_path().string() + (path ? std::string(":") + path : ""));
    env.push_back("HOME=" + root);
    env.push_back("XDG_CONFIG_HOME=" + root + "/config");
    env.push_back("XDG_DATA_HOME=" + root + "/data");
    env.push_back("XDG_STATE_HOME=" + root + "/state");
    env.push_back("XDG_CACHE_HOME=" + root + "/cache");
    env.push_back("XDG_RUNTIME_DIR=" + runtime);
    env.push_back("TMPDIR=" + root + "/tmp");
    env.push_back("ORV_START_PROBE_FD=" + std::to_string(probeFd));
    return env;
  }
};

struct startFigures {
  double ms = -1;           // from the start of the process to its tree's first paint; -1: failed
  double processorMs = 0;   // the process's processor time until then
  int rows = 0;             // the rows its tree showed
  std::string failure;
};

// Starts program with args in h, waits for its probe's line, ends it and
// waits for its end (ownsEnd: its own, which must end with 0; else the
// signal may end it).
startFigures startOnce(const std::string& program, const std::vector<std::string>& args, const home& h,
                       bool ownsEnd = true) {
  startFigures f;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    f.failure = "no pipe";
    return f;
  }
  constexpr int kProbeFd = 3;
  std::vector<std::string> env = h.environment(kProbeFd);
  std::vector<char*> argv{const_cast<char*>(program.c_str())}, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string out = h.root + "/out.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], kProbeFd);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addchdir_np(&actions, h.root.c_str());
  const long long t0 = startProbe::monotonicNs();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (spawned != 0) {
    ::close(fds[0]);
    f.failure = "the program could not be started";
    return f;
  }
  std::string line;
  pollfd p{fds[0], POLLIN, 0};
  while (line.find('\n') == std::string::npos && ::poll(&p, 1, 120000) > 0) {
    char buf[128];
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    line.append(buf, size_t(n));
  }
  ::close(fds[0]);
  long long paintedNs = 0, processorNs = 0;
  int rows = 0;
  const bool told = std::sscanf(line.c_str(), "%lld %lld %d", &paintedNs, &processorNs, &rows) == 3;
  ::kill(pid, SIGTERM);
  int status = 0;
  for (int waited = 0; ::waitpid(pid, &status, WNOHANG) == 0; ++waited) {
    if (waited == 600) ::kill(pid, SIGKILL);  // 30 s
    ::usleep(50000);
  }
  if (!told) {
    f.failure = "the program painted no catalog tree";
  } else if (ownsEnd ? !WIFEXITED(status) || WEXITSTATUS(status) != 0
                     : !(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) && !(WIFEXITED(status) && !WEXITSTATUS(status))) {
    f.failure = "the program did not end with 0 when told to end";
  } else {
    f.ms = double(paintedNs - t0) / 1e6;
    f.processorMs = double(processorNs) / 1e6;
    f.rows = rows;
  }
  return f;
}

std::string self() { return fs::read_symlink("/proc/self/exe").string(); }

// The home with catalogs: a library of 100 catalogs in 10 catalog folders
// where a fresh home's program looks for it, started once.
const home* usedHome() {
  static const home* h = [] {
    quietLog();
    const std::string folder = benchCatalogLibrary("orv-start-lib-");
    auto* made = new home(folder + "/home");
    benchFillCatalogFolder(made->root + "/Documents/Orvisto Catalog Library", kCatalogFolders, kCatalogsEach);
    const startFigures first = startOnce(self(), {"--start-child"}, *made);
    if (first.ms < 0) {
      std::fprintf(stderr, "the first start with catalogs failed: %s\n", first.failure.c_str());
      delete made;
      return static_cast<const home*>(nullptr);
    }
    return static_cast<const home*>(made);
  }();
  return h;
}

// Rounds of starts of one program; the time a round is its start's.
void runStarts(benchmark::State& state, bool ours, const home* used, int leastRows) {
  double processor = 0;
  int rows = 0, n = 0;
  for (auto _ : state) {
    const std::string fresh = used ? std::string() : benchTempFolder("orv-start-home-");
    if (!used && fresh.empty()) {
      state.SkipWithError("no home could be made");
      return;
    }
    const home h = used ? *used : home(fresh);
    const startFigures f = ours ? startOnce(self(), {"--start-child"}, h) : startOnce(ORV_BARE_START_PATH, {}, h, false);
    if (!used) {
      fs::remove_all(fresh);
      fs::remove_all(h.runtime);
    }
    if (f.ms < 0) {
      state.SkipWithError(f.failure.c_str());
      return;
    }
    if (f.rows < leastRows) {
      state.SkipWithError(("the catalog tree showed " + std::to_string(f.rows) + " rows, fewer than it holds").c_str());
      return;
    }
    state.SetIterationTime(f.ms / 1000.0);
    processor += f.processorMs;
    rows = f.rows;
    ++n;
  }
  if (!n) return;
  // The started processes' own processor time, which the ratio takes in place of this one's.
  state.counters["processor_s"] = processor / n / 1000.0;
  state.counters["rows"] = rows;
}

void BM_startFreshHome(benchmark::State& state) { runStarts(state, true, nullptr, 1); }
BENCHMARK(BM_startFreshHome)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Apply([](auto* b) {
  bench::rounds(b, 7);
});

void BM_startWithCatalogs(benchmark::State& state) {
  const home* h = usedHome();
  if (!h) {
    state.SkipWithError("the home with catalogs could not be started");
    return;
  }
  // The library and its catalog folders at least.
  runStarts(state, true, h, 1 + kCatalogFolders);
}
BENCHMARK(BM_startWithCatalogs)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Apply([](auto* b) {
  bench::rounds(b, 7);
});

void BM_bareStart(benchmark::State& state) { runStarts(state, false, nullptr, 0); }
BENCHMARK(BM_bareStart)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Apply([](auto* b) {
  bench::rounds(b, 7);
});

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--start-child") == 0) {
    // The program's start, as its executable starts it.
    startProbe::install();
    smdSetGeneratorPathForTest(ORV_FENNICK_PATH);
    return holmvaneMain(argc - 1, argv + 1);
  }
  // This program holds a connection to the display, as a desktop's other
  // programs do: a display server whose last client leaves starts afresh,
  // and the next start would wait for that.
  QGuiApplication display(argc, argv);
  return bench::runWithRatios(argc, argv,
                              {{"startFreshHome", "BM_startFreshHome", "BM_bareStart"},
                               {"startWithCatalogs", "BM_startWithCatalogs", "BM_bareStart"}});
}

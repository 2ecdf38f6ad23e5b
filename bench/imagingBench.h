// What the imaging benchmarks share: the engine started with the events log
// quiet, and outside programs run for reference beside it.
#pragma once
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/upcalls.h"
#include "imaging/graphicsEngine.h"
#include "prefs/optionIds.h"
#include "readers/media/miReadOptions.h"

inline void imagingBenchStart() {
  gdiStart();
  prefsUpcalls p{};
  p.getInt = [](uint32_t id) -> int32_t { return id == prfLoggingLevel ? 0 : -1; };
  setPrefsUpcalls(&p);
}

// The absolute path of an outside program in /usr/bin or /usr/local/bin,
// Debian's ImageMagick name ("convert-im6.q16") first; empty when absent.
inline std::string benchTool(const char* name) {
  for (std::string dir : {"/usr/bin/", "/usr/local/bin/"})
    for (std::string n : {std::string(name) + "-im6.q16", std::string(name)})
      if (access((dir + n).c_str(), X_OK) == 0) return dir + n;
  return "";
}

// Runs the program (an absolute path) with its output dropped; true when it
// ended with 0. The child's resource use goes to usage when given.
inline bool benchSpawn(std::vector<std::string> argv, rusage* usage = nullptr) {
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> a;
    for (auto& s : argv) a.push_back(s.data());
    a.push_back(nullptr);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execv(a[0], a.data());
    _exit(127);
  }
  int status = 0;
  rusage ignored{};
  wait4(pid, &status, 0, usage ? usage : &ignored);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Reads each file with the reader as the scan does, into a fresh item data
// store and preview buffer each time, with the request that request()
// makes.
template <class Request>
void benchReadEach(const std::vector<strBlock>& paths, miReader reader, Request request) {
  for (const strBlock& p : paths) {
    FDA store{};
    memInitFDA(&store, 1024, false);
    DA preview{};
    miReadOptions req = request();
    reader(p, &store, &preview, &req);
    memFreeDA(&preview);
    memFreeFDA(&store);
  }
}

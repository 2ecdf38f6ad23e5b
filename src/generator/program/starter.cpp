// Fennick's starter, the program that "Fennick" names: it runs the generator
// program ("generator/Fennick" in its folder) in its place, with the same
// arguments. For the report of a camera RAW file it first starts the
// exiftool that the report keeps running and hands it over, so that
// exiftool's start (Perl and its modules) runs beside the generator's own
// (the loader mapping and binding its libraries) instead of after it. The
// generator decides whether it uses that exiftool; one it has no use for
// ends before it is given any file.
// Linked statically with the C library alone: its own start costs next to
// nothing.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/childStart.h"
#include "system/rawEndings.h"

extern char** environ;

// The build's mark, which the host looks for in the generator's file before
// it uses it (the file it finds beside itself is this starter); without it
// every start would tell the user that the generator is missing.
extern "C" __attribute__((used)) const char fnkStarterBuildMark[] = "\x01ORVISTO-BUILD:" ORV_BUILD_ID "\x01";

namespace {

constexpr size_t pathUnits = 4096;

// The report's file as the generator reads its command line: the argument
// after the first of /i, /f, /fs and /fsc (in any case), without quotes;
// null for no report.
const char* reportFile(int argc, char** argv, char* out) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    const bool report = !strcasecmp(a, "/f") || !strcasecmp(a, "/fs") || !strcasecmp(a, "/fsc");
    if (!report && strcasecmp(a, "/i") != 0) continue;
    if (!report || i + 1 >= argc) return nullptr;
    const char* v = argv[i + 1];
    size_t n = std::strlen(v);
    while (n && *v == '"') ++v, --n;
    while (n && v[n - 1] == '"') --n;
    if (!n || n >= pathUnits) return nullptr;
    std::memcpy(out, v, n);
    out[n] = 0;
    return out;
  }
  return nullptr;
}

// A regular file with a camera RAW ending. ".tif" is a RAW ending too, but
// most such files are plain TIFF pictures: not guessed.
bool rawLooking(const char* path) {
  struct stat st;
  if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const char* dot = std::strrchr(path, '.');
  if (!dot || std::strchr(dot, '/') || !strcasecmp(dot, ".tif")) return false;
  for (const char* e : ftRawEndings)
    if (!strcasecmp(dot, e)) return true;
  return false;
}

bool executable(const char* p) {
  struct stat st;
  return ::stat(p, &st) == 0 && S_ISREG(st.st_mode) && ::access(p, X_OK) == 0;
}

// exiftool as the generator finds it: in the program's folder, else on PATH.
bool findExiftool(const char* folder, char* out) {
  if (std::snprintf(out, pathUnits, "%sexiftool", folder) < int(pathUnits) && executable(out)) return true;
  const char* path = std::getenv("PATH");
  const char* rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
  for (;;) {
    const char* colon = std::strchr(rest, ':');
    size_t n = colon ? size_t(colon - rest) : std::strlen(rest);
    while (n > 1 && rest[n - 1] == '/') --n;
    if (n && rest[0] == '/') {
      const char* sep = n == 1 ? "" : "/";
      if (std::snprintf(out, pathUnits, "%.*s%sexiftool", int(n), rest, sep) < int(pathUnits) && executable(out))
        return true;
    }
    if (!colon) return false;
    rest = colon + 1;
  }
}

// Starts "exiftool -stay_open True -@ -" as the generator starts its kept
// exiftool and sets the variable that hands it over. Nothing when it cannot.
void startExiftool(const char* folder) {
  char program[pathUnits];
  if (!findExiftool(folder, program)) return;
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]), ::close(in[1]);
    return;
  }
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(in[0]), ::close(in[1]), ::close(out[0]), ::close(out[1]);
    return;
  }
  char stay[] = "-stay_open", on[] = "True", file[] = "-@", dash[] = "-";
  char* const argv[] = {program, stay, on, file, dash, nullptr};
  const pf::deathSignalStart st{program, argv, environ, in[0], out[1], err[1], nullptr, 0, 2, nullptr};
  pid_t pid = 0;
  const int rc = pf::startWithDeathSignal(st, &pid);
  ::close(in[0]), ::close(out[1]), ::close(err[1]);
  if (rc != 0) {
    ::close(in[1]), ::close(out[0]), ::close(err[0]);
    return;
  }
  // Open across the exec; the generator makes them close-on-exec again.
  const int kept[] = {in[1], out[0], err[0]};
  for (int fd : kept) ::fcntl(fd, F_SETFD, 0);
  char value[pathUnits + 64];
  std::snprintf(value, sizeof value, "%d %d %d %d %s", int(pid), in[1], out[0], err[0], program);
  ::setenv(pf::handedChildVariable, value, 1);
}

}  // namespace

int main(int argc, char** argv) {
  // Nothing handed over from elsewhere reaches the generator.
  ::unsetenv(pf::startedAsVariable);
  ::unsetenv(pf::handedChildVariable);
  char self[pathUnits];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  const char* slash = n > 0 ? (self[n] = 0, std::strrchr(self, '/')) : nullptr;
  if (!slash) {
    std::fprintf(stderr, "Fennick: the program's own path cannot be read.\n");
    return 127;
  }
  const size_t folder = size_t(slash - self) + 1;
  char generator[pathUnits + 16];
  std::snprintf(generator, sizeof generator, "%.*sgenerator/%s", int(folder), self, slash + 1);

  char file[pathUnits];
  if (reportFile(argc, argv, file) && rawLooking(file)) {
    char folderText[pathUnits];
    std::snprintf(folderText, sizeof folderText, "%.*s", int(folder), self);
    startExiftool(folderText);
  }
  ::setenv(pf::startedAsVariable, self, 1);
  ::execv(generator, argv);
  const int e = errno;
  // A started exiftool ends with this process (its parent-death signal).
  std::fprintf(stderr, "Fennick: the generator program %s cannot be run: %s\n", generator, std::strerror(e));
  return 127;
}

/*
 * Finds the user's configuration and data folders from the environment, falling back to places
 * below HOME, and creates missing folders on request, parents before children.
 */
#include "platform/appFolders.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "platform/sysError.h"

namespace pf {

static std::string baseDir(const char* var, const char* fallbackBelowHome) {
  const char* v = std::getenv(var);
  if (v && v[0] == '/') return v;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/") + fallbackBelowHome;
}

std::string xdgConfigHome() { return baseDir("XDG_CONFIG_HOME", "/.config"); }
std::string xdgDataHome() { return baseDir("XDG_DATA_HOME", "/.local/share"); }

bool makeFolders(const std::string& path, unsigned mode) {
  if (path.empty()) return false;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    setLastErrno(ENOTDIR);
    return false;
  }
  // Recurses towards the root until stat finds an existing folder: for "/home/u/.config/Orvisto"
  // it goes to "/home/u/.config", then "/home/u". The slash > 0 test ends the climb at the root.
  size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !makeFolders(path.substr(0, slash), 0700)) return false;
  // EEXIST counts as success, so another process creating the folder after the stat does no harm.
  if (::mkdir(path.c_str(), mode) == 0 || errno == EEXIST) return true;
  setLastErrno(errno);
  return false;
}

std::string appConfigFolder(bool create) {
  std::string dir = xdgConfigHome() + "/Orvisto";
  if (create && !makeFolders(dir, 0700)) return {};
  return dir;
}

}  // namespace pf

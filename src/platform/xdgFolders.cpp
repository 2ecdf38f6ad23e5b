// XDG folders: the user's folders and the program file.
#include "platform/xdgFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "platform/childStart.h"
#include "platform/files.h"

namespace pf {
namespace {

// Stops at one character, so the root "/" survives while "/home/u//" becomes "/home/u".
std::string trimSlashes(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

std::string xdgFolder(const char* var, const char* fallback) {
  const char* v = std::getenv(var);
  // Relative values are invalid by the convention and are ignored.
  if (v && v[0] == '/') return trimSlashes(v);
  std::string home = homeFolder();
  // An empty home is passed on as an empty result rather than giving a path under the root.
  if (home.empty()) return {};
  return home + "/" + fallback;
}

// The value of one line of user-dirs.dirs: "$HOME/rest" or "/absolute",
// inside double quotes, with backslash escapes.
bool parseUserDirValue(const std::string& raw, std::string* out) {
  size_t a = raw.find('"');
  if (a == std::string::npos) return false;
  std::string v;
  size_t i = a + 1;
  for (; i < raw.size() && raw[i] != '"'; ++i) {
    // Steps over the backslash and takes the next character as it is, so an escaped quote does not
    // end the value.
    if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
    v += raw[i];
  }
  // The text ended before a closing quote was found, so the value is refused.
  if (i >= raw.size()) return false;
  // The name must end there or be followed by a slash, so "$HOMES/x" is refused. With home
  // /home/u, "$HOME/Music" gives "/home/u/Music" and "$HOME/" gives "/home/u".
  if (v.compare(0, 5, "$HOME") == 0 && (v.size() == 5 || v[5] == '/')) {
    std::string home = homeFolder();
    if (home.empty()) return false;
    *out = trimSlashes(home + v.substr(5));
    return true;
  }
  if (!v.empty() && v[0] == '/') {
    *out = trimSlashes(v);
    return true;
  }
  return false;
}

}  // namespace

std::string homeFolder() {
  const char* h = std::getenv("HOME");
  // An unset, empty or relative HOME falls through to the user database.
  if (h && h[0] == '/') return trimSlashes(h);
  std::vector<char> buf(16384);
  struct passwd pw;
  struct passwd* res = nullptr;
  // A user without an entry also returns 0, with res left null, so both are tested. The strings
  // lie in buf, and the result is copied before buf goes away.
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &res) == 0 && res && res->pw_dir)
    return trimSlashes(res->pw_dir);
  return {};
}

std::string dataHome() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }
std::string configHome() { return xdgFolder("XDG_CONFIG_HOME", ".config"); }
std::string stateHome() { return xdgFolder("XDG_STATE_HOME", ".local/state"); }
std::string cacheHome() { return xdgFolder("XDG_CACHE_HOME", ".cache"); }

std::string userFolder(const char* key) {
  // The key is the middle part of the name: "MUSIC" looks for XDG_MUSIC_DIR.
  std::string want = std::string("XDG_") + (key ? key : "") + "_DIR";
  std::string found;
  std::string config = configHome();
  if (!config.empty()) {
    std::istringstream f(readSmallFile((config + "/user-dirs.dirs").c_str()));
    std::string line;
    while (std::getline(f, line)) {
      size_t s = line.find_first_not_of(" \t");
      if (s == std::string::npos || line[s] == '#') continue;
      size_t eq = line.find('=', s);
      if (eq == std::string::npos) continue;
      std::string name = line.substr(s, eq - s);
      while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
      std::string value;
      // A later line with an unusable value does not displace an earlier good one.
      if (name == want && parseUserDirValue(line.substr(eq + 1), &value)) found = value;  // the last one counts
    }
  }
  if (!found.empty()) return found;
  std::string home = homeFolder();
  if (home.empty()) return {};
  // Without a usable entry only the desktop gets a folder of its own; other keys, and a null one,
  // give the home folder.
  return key && std::strcmp(key, "DESKTOP") == 0 ? home + "/Desktop" : home;
}

std::string programFilePath() {
  // A recorded starter path goes before the executable link.
  if (const char* starter = starterPath()) return starter;
  std::vector<char> buf(4096);
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return {};
    // readlink cuts a long path without an error, so a completely filled buffer counts as cut and
    // is doubled, from 4096 bytes up to 1 MiB.
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
    if (buf.size() >= (1u << 20)) return {};
    buf.resize(buf.size() * 2);
  }
}

}  // namespace pf

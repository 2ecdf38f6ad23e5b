// Temp folder: the private temp folder of the process.
#include "platform/tempFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/folders.h"
#include "platform/thisProcess.h"
#include "platform/xdgFolders.h"

namespace pf {
namespace {

std::mutex g_lock;
std::string g_folder;  // with a trailing slash; empty until made
bool g_atExit = false;
pid_t g_owner = 0;  // the process that made the folder

std::string baseFolder() {
  const char* t = std::getenv("TMPDIR");
  struct stat st;
  if (t && t[0] == '/' && ::stat(t, &st) == 0 && S_ISDIR(st.st_mode)) {
    std::string b = t;
    while (b.size() > 1 && b.back() == '/') b.pop_back();
    return b;
  }
  return "/tmp";
}

std::string programName() {
  std::string p = programFilePath();
  size_t slash = p.rfind('/');
  std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
  std::string clean;
  for (char c : name)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-')
      clean += c;
  if (clean.empty()) clean = "Orvisto";
  if (clean.size() > 40) clean.resize(40);
  return clean;
}

// A forked child that exits must not take its parent's folder along.
void removeAtExit() {
  if (::getpid() == g_owner) removePrivateTempFolder();
}

bool isNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// The name of a private temp folder whose process no longer runs: a program
// name, "-", the process tag, "-" and the six characters of mkdtemp.
bool isStaleFolderName(std::string_view name) {
  if (name.size() < 8) return false;
  const size_t randomAt = name.size() - 6;
  if (name[randomAt - 1] != '-') return false;
  for (size_t i = randomAt; i < name.size(); ++i)
    if (!isNameChar(name[i]) || name[i] == '-') return false;
  const size_t tagAt = name.rfind("-tmp-", randomAt - 1);
  if (tagAt == std::string_view::npos || tagAt == 0) return false;
  for (size_t i = 0; i < tagAt; ++i)
    if (!isNameChar(name[i])) return false;
  size_t end = 0;
  return tempTagProcessGone(name, tagAt + 1, &end) && end == randomAt - 1;
}

}  // namespace

void removeStaleTempFolders() {
  const std::string base = baseFolder();
  auto wanted = [](std::string_view name, const void*) { return isStaleFolderName(name); };
  // Only what one of our processes made: our own folder of mode 0700.
  for (const ownEntry& e : listOwnEntries(base.c_str(), wanted, nullptr))
    if (S_ISDIR(e.mode) && (e.mode & 07777) == 0700) removeTree((base + "/" + e.name).c_str());
}

std::string privateTempFolder() {
  std::lock_guard<std::mutex> g(g_lock);
  if (!g_folder.empty()) {
    // The name itself (without the slash, which would resolve a link), still
    // our own folder that no one else may enter.
    std::string name = g_folder.substr(0, g_folder.size() - 1);
    struct stat st;
    if (::lstat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & 077) == 0)
      return g_folder;
    g_folder.clear();  // removed or taken over from outside: make a new one
  }
  // The first folder of a process: what crashed processes left goes first.
  if (g_owner != ::getpid()) removeStaleTempFolders();
  std::string tmpl = baseFolder() + "/" + programName() + "-" + processTempTag() + "-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back(0);
  if (!::mkdtemp(buf.data())) return {};
  g_folder = std::string(buf.data()) + "/";
  g_owner = ::getpid();
  if (!g_atExit) {
    g_atExit = true;
    std::atexit(removeAtExit);
  }
  return g_folder;
}

void removePrivateTempFolder() {
  std::lock_guard<std::mutex> g(g_lock);
  if (g_folder.empty() || ::getpid() != g_owner) return;
  removeTree(g_folder.c_str());
  g_folder.clear();
}

}  // namespace pf

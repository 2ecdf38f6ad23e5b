// Trash: the freedesktop trash.
#include "platform/trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/hexDigits.h"
#include "platform/xdgFolders.h"
#include "platform/sysError.h"

namespace pf {
namespace {

uint32_t fail(uint32_t code) {
  setLastError(code);
  return code;
}

// The path as an absolute one, as the file system resolves it: the folder
// part through its links (so "link/.." is the real parent of what the link
// names, not the folder holding the link), the final name as it stands, so
// that a link is trashed itself. A path ending in "..", "." or "/" names a
// folder and is resolved whole. Empty (with errno) when that fails.
std::string absoluteOf(const std::string& path) {
  std::string full = path[0] == '/' ? path : currentFolder() + "/" + path;
  size_t slash = full.rfind('/');
  std::string name = full.substr(slash + 1);
  std::string folder = slash == 0 ? "/" : full.substr(0, slash);
  if (name.empty() || name == "." || name == "..") {
    folder = full;
    name.clear();
  }
  char* real = ::realpath(folder.c_str(), nullptr);
  if (!real) return {};
  std::string out = real;
  std::free(real);
  if (name.empty()) return out;
  return out == "/" ? "/" + name : out + "/" + name;
}

std::string parentOf(const std::string& abs) {
  size_t slash = abs.rfind('/');
  return slash == 0 ? "/" : abs.substr(0, slash);
}

// The top folder of the mount that holds the folder: the highest ancestor
// still on the same device.
std::string topFolderOf(const std::string& folder, dev_t dev) {
  std::string top = folder;
  while (top != "/") {
    std::string up = parentOf(top);
    struct stat st;
    if (::stat(up.c_str(), &st) != 0 || st.st_dev != dev) break;
    top = up;
  }
  return top;
}

// Percent-encoding of the path bytes for the Path key; '/' and the
// unreserved characters stay as they are.
std::string escapePath(const std::string& p) {
  const auto& hex = hexDigitsUpper;
  std::string out;
  for (unsigned char c : p) {
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                c == '-' || c == '_' || c == '.' || c == '~';
    if (keep) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

bool usableOwnFolder(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

// Makes (when missing) the trash folder with its files and info folders.
bool prepareTrash(const std::string& trash) {
  if (makeFolders(trash, 0700) != errSuccess || !usableOwnFolder(trash)) return false;
  for (const char* sub : {"/files", "/info"}) {
    std::string p = trash + sub;
    if (::mkdir(p.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (!usableOwnFolder(p)) return false;
  }
  return true;
}

// The trash for a file on another file system than the data folder.
std::string volumeTrash(const std::string& top) {
  std::string uid = std::to_string(::getuid());
  std::string shared = (top == "/" ? std::string() : top) + "/.Trash";
  struct stat st;
  if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
    std::string mine = shared + "/" + uid;
    if (prepareTrash(mine)) return mine;
  }
  std::string own = (top == "/" ? std::string() : top) + "/.Trash-" + uid;
  if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return prepareTrash(own) ? own : std::string();
}

std::string deletionDate() {
  time_t now = ::time(nullptr);
  struct tm lt;
  ::localtime_r(&now, &lt);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &lt);
  return buf;
}

}  // namespace

uint32_t moveToTrash(const char* path, std::string* trashedAs) {
  if (!path || !*path) return fail(errInvalidParameter);
  std::string abs = absoluteOf(path);
  if (abs.empty()) return setLastErrnoForPath(errno, path);
  if (abs == "/") return fail(errAccessDenied);
  struct stat st;
  if (::lstat(abs.c_str(), &st) != 0) return setLastErrnoForPath(errno, abs.c_str());
  if (S_ISREG(st.st_mode) && fileInUse(abs.c_str())) return fail(errSharingViolation);

  std::string home = dataHome();
  std::string trash;
  std::string recorded = abs;  // the Path value
  struct stat hs;
  if (!home.empty() && makeFolders(home, 0700) == errSuccess && ::stat(home.c_str(), &hs) == 0 &&
      hs.st_dev == st.st_dev) {
    trash = home + "/Trash";
    if (!prepareTrash(trash)) return fail(errAccessDenied);
  } else {
    std::string top = topFolderOf(parentOf(abs), st.st_dev);
    trash = volumeTrash(top);
    if (trash.empty()) return fail(errAccessDenied);
    recorded = top == "/" ? abs.substr(1) : abs.substr(top.size() + 1);
  }

  std::string name = abs.substr(abs.rfind('/') + 1);
  std::string info = "[Trash Info]\nPath=" + escapePath(recorded) + "\nDeletionDate=" + deletionDate() + "\n";
  for (int n = 1; n <= 10000; ++n) {
    std::string candidate = n == 1 ? name : name + "." + std::to_string(n);
    std::string infoPath = trash + "/info/" + candidate + ".trashinfo";
    int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return setLastErrno(errno);
    }
    bool written = writeAt(fd, 0, info.data(), info.size()) == static_cast<int64_t>(info.size());
    bool closed = ::close(fd) == 0;
    if (!written || !closed) {
      uint32_t e = written ? errnoToWin(errno) : lastError();
      ::unlink(infoPath.c_str());
      return fail(e ? e : errDiskFull);
    }
    std::string target = trash + "/files/" + candidate;
    uint32_t e = errSuccess;
    if (::renameat2(AT_FDCWD, abs.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
      int err = errno;
      if (err == EINVAL || err == ENOSYS || err == EOPNOTSUPP)
        e = detail::moveWithoutNoReplace(abs.c_str(), target.c_str());
      else
        e = err == EEXIST ? errAlreadyExists : errnoToWin(err);
    }
    if (e == errSuccess) {
      if (trashedAs) *trashedAs = target;
      setLastError(errSuccess);
      return errSuccess;
    }
    ::unlink(infoPath.c_str());
    if (e == errAlreadyExists) continue;  // a file without its record: take the next name
    return fail(e);
  }
  return fail(errAlreadyExists);
}

}  // namespace pf

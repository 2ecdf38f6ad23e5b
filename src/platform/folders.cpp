// Folders: creating, removing and listing folders by descriptor, the current folder, free space.
#include "platform/folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/sysError.h"
#include "platform/volumes.h"

namespace pf {
namespace {

// Records the code as the last error and hands it back, so a caller can fail with a single return.
uint32_t fail(uint32_t code) {
  setLastError(code);
  return code;
}

// The path goes along with the errno because ENOENT alone does not tell a missing name from a
// missing parent, and callers get different codes for the two.
uint32_t failPath(int err, const char* path) { return setLastErrnoForPath(err, path); }

// Exact names only: ".hidden" and "..." are ordinary entries.
bool isDotName(const char* n) { return n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)); }

// Reads the names of an open folder (the descriptor stays open).
bool namesOf(int dirFd, std::vector<std::string>* names, int* err) {
  // fdopendir takes over the descriptor it is given and closedir closes it, so a duplicate is
  // spent here and dirFd stays usable for the *at calls. Both share one read position: the list is
  // complete only for a descriptor not read yet, such as the freshly opened ones removeTree and
  // removeContents pass.
  int dup = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
  if (dup < 0) {
    *err = errno;
    return false;
  }
  DIR* d = ::fdopendir(dup);
  if (!d) {
    *err = errno;
    ::close(dup);
    return false;
  }
  for (;;) {
    // readdir returns null both at the end and on an error; only an errno cleared beforehand tells
    // them apart.
    errno = 0;
    dirent* e = ::readdir(d);
    if (!e) break;
    if (!isDotName(e->d_name)) names->emplace_back(e->d_name);
  }
  *err = errno;
  ::closedir(d);
  return *err == 0;
}

// Empties the open folder dirFd; returns the first error met (as errno).
int removeContents(int dirFd) {
  // The names are collected before anything is removed, so the deletions cannot disturb a running
  // readdir. Each level of the recursion keeps its own folder descriptor open until that level is
  // done.
  std::vector<std::string> names;
  int first = 0;
  if (!namesOf(dirFd, &names, &first)) return first;
  for (const std::string& name : names) {
    struct stat st;
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      // An entry that vanished in the meantime is what was wanted, so ENOENT does not count. Other
      // errors are kept and the walk goes on, removing as much as it can.
      if (errno != ENOENT && !first) first = errno;
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      // O_NOFOLLOW covers the moment since fstatat: a folder swapped for a link is not entered.
      int child = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child >= 0) {
        int e = removeContents(child);
        ::close(child);
        // Taken before the unlinkat below, so the cause from deeper down is reported and not the
        // "not empty" that follows from it.
        if (e && !first) first = e;
        if (::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT && !first) first = errno;
        continue;
      }
      if (errno != ELOOP && errno != ENOTDIR) {
        if (!first) first = errno;
        continue;
      }
      // Replaced by a link meanwhile: remove the link itself below.
    }
    if (::unlinkat(dirFd, name.c_str(), 0) != 0 && errno != ENOENT && !first) first = errno;
  }
  return first;
}

// Bytes outside A to Z pass unchanged whatever the locale, so non-ASCII names are compared byte
// for byte.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

uint32_t makeFolder(const char* path) {
  if (!path || !*path) return fail(errInvalidParameter);
  if (::mkdir(path, 0777) == 0) {
    setLastError(errSuccess);
    return errSuccess;
  }
  // EEXIST says only that the name is taken, be it by a folder, a file or a link.
  if (errno == EEXIST) return fail(errAlreadyExists);
  return failPath(errno, path);
}

uint32_t makePrivateFolder(const char* path) {
  if (!path || !*path) return fail(errInvalidParameter);
  // Creating comes first and checking second: when mkdir succeeds the folder is new and needs no
  // check of owner or kind.
  if (::mkdir(path, 0700) == 0) {
    ::chmod(path, 0700);  // whatever the umask took away
    setLastError(errSuccess);
    return errSuccess;
  }
  if (errno != EEXIST) return failPath(errno, path);
  struct stat st;
  // lstat looks at the name itself; stat would judge a link by the folder it points to.
  if (::lstat(path, &st) != 0) return failPath(errno, path);
  // The mask 07777 takes in the set-id and sticky bits, so 01700 is refused as well as 0755.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 07777) != 0700) return fail(errAccessDenied);
  setLastError(errSuccess);
  return errSuccess;
}

uint32_t makeFolders(const std::string& path, unsigned mode) {
  if (path.empty()) return fail(errInvalidParameter);
  size_t pos = 0;
  for (;;) {
    // The search starts one past the last slash, which also skips a leading one: "/a/b" gives
    // "/a", then with npos the whole "/a/b". Parts that exist already keep their mode.
    pos = path.find('/', pos + 1);
    std::string part = path.substr(0, pos);
    if (!part.empty() && ::mkdir(part.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST)
      return failPath(errno, part.c_str());
    if (pos == std::string::npos) break;
  }
  // The loop accepts EEXIST for whatever holds the name, so the end result is checked here. stat
  // follows links: a link to a folder passes, a plain file gives errAlreadyExists.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return failPath(errno, path.c_str());
  if (!S_ISDIR(st.st_mode)) return fail(errAlreadyExists);
  setLastError(errSuccess);
  return errSuccess;
}

uint32_t removeFolder(const char* path) {
  if (!path || !*path) return fail(errInvalidParameter);
  if (::rmdir(path) == 0) {
    setLastError(errSuccess);
    return errSuccess;
  }
  // POSIX lets rmdir report a folder with contents by either errno.
  if (errno == ENOTEMPTY || errno == EEXIST) return fail(errDirNotEmpty);
  // ENOTDIR can mean the path itself or a parent in it. If lstat finds the path, the parents are
  // sound and the path itself is no folder.
  if (errno == ENOTDIR) {
    struct stat st;
    if (::lstat(path, &st) == 0) return fail(errDirectory);
  }
  return failPath(errno, path);
}

uint32_t removeTree(const char* path) {
  if (!path || !*path) return fail(errInvalidParameter);
  // A trailing slash would make the calls below resolve a link that the
  // path names: the name itself is looked at.
  std::string name = path;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  const char* p = name.c_str();
  struct stat st;
  if (::lstat(p, &st) != 0) return failPath(errno, p);
  if (S_ISLNK(st.st_mode)) {
    if (::unlink(p) != 0) return failPath(errno, p);
    setLastError(errSuccess);
    return errSuccess;
  }
  if (!S_ISDIR(st.st_mode)) return fail(errDirectory);
  // Should the name become a link after the lstat, this open fails instead of entering the link's
  // target.
  int fd = ::open(p, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return failPath(errno, p);
  int err = removeContents(fd);
  ::close(fd);
  // Tried even after an error inside, but an earlier error is kept, as it names the real obstacle.
  if (::rmdir(p) != 0 && !err) err = errno;
  if (err) return failPath(err, p);
  setLastError(errSuccess);
  return errSuccess;
}

// Greedy matching with one point of return: on a mismatch the latest '*' swallows one byte more.
// With "*.jpg" and "a.b.jpg" the first '.' matches, 'j' fails on 'b', and the retries move on
// until ".jpg" fits at the end. An earlier '*' never needs another try.
bool wildcardMatch(const char* pattern, const char* name) {
  if (!pattern || !*pattern || std::strcmp(pattern, "*") == 0 || std::strcmp(pattern, "*.*") == 0) return true;
  if (!name) return false;
  const char* p = pattern;
  const char* n = name;
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*n) {
    if (*p == '*') {
      star = p++;
      resume = n;
    } else if (*p == '?' || (*p && lowerAscii(*p) == lowerAscii(*n))) {
      ++p;
      ++n;
    } else if (star) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  // The name is used up; trailing stars match nothing, and whatever else is left in the pattern
  // means no match.
  return *p == 0;
}

// A folder that cannot be opened gives an empty list, just as one without matches does. wanted()
// is asked about "." and ".." too, as they are not filtered here.
std::vector<ownEntry> listOwnEntries(const char* folder, bool (*wanted)(std::string_view name, const void* ctx),
                                     const void* ctx) {
  std::vector<ownEntry> out;
  int dir = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return out;
  // The stream owns dir from here on; dir stays valid for fstatat until closedir closes both.
  DIR* d = ::fdopendir(dir);
  if (!d) {
    ::close(dir);
    return out;
  }
  const uid_t me = ::geteuid();
  while (dirent* e = ::readdir(d)) {
    if (!wanted(e->d_name, ctx)) continue;
    struct stat st;
    if (::fstatat(dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISLNK(st.st_mode) && st.st_uid == me)
      out.push_back({e->d_name, static_cast<uint32_t>(st.st_mode)});
  }
  ::closedir(d);
  return out;
}

uint32_t listFolderFd(int fd, std::vector<folderEntry>* out, bool details, const char* pattern) {
  if (fd < 0 || !out) return fail(errInvalidParameter);
  out->clear();
  // A directory stream of its own, so that the caller's descriptor keeps
  // its position and stays open.
  int dup = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (dup < 0) return setLastErrno(errno);
  DIR* d = ::fdopendir(dup);
  if (!d) {
    // Saved first, since close may change errno.
    int err = errno;
    ::close(dup);
    return setLastErrno(err);
  }
  ::rewinddir(d);
  int err = 0;
  for (;;) {
    errno = 0;
    dirent* e = ::readdir(d);
    if (!e) {
      err = errno;
      break;
    }
    if (isDotName(e->d_name) || !wildcardMatch(pattern, e->d_name)) continue;
    folderEntry entry;
    entry.name = e->d_name;
    unsigned char type = e->d_type;
    // The kind usually comes with the directory entry, which spares a stat per name; file systems
    // that leave it unknown need the lookup even without details.
    if (details || type == DT_UNKNOWN) {
      // An entry that cannot be read for another reason is still listed, with the kind readdir
      // gave.
      if (infoAt(fd, e->d_name, &entry.info) != errSuccess) {
        if (lastError() == errFileNotFound) continue;  // gone meanwhile
      } else {
        type = entry.info.isFolder ? DT_DIR : entry.info.isLink ? DT_LNK : DT_REG;
      }
    }
    entry.isFolder = type == DT_DIR;
    entry.isLink = type == DT_LNK;
    out->push_back(std::move(entry));
  }
  ::closedir(d);
  // Entries read before the error remain in out.
  if (err) return setLastErrno(err);
  setLastError(errSuccess);
  return errSuccess;
}

uint32_t listFolder(const char* path, std::vector<folderEntry>* out, bool details, const char* pattern) {
  if (!path || !*path || !out) return fail(errInvalidParameter);
  out->clear();
  int fd = -1;
  uint32_t e = openFolderFd(-1, path, &fd);
  if (e != errSuccess) return e;
  e = listFolderFd(fd, out, details, pattern);
  ::close(fd);
  return e;
}

uint32_t openFolderFd(int dirFd, const char* name, int* fd) {
  if (!name || !*name || !fd) return fail(errInvalidParameter);
  *fd = -1;
  int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  // The first open trusts the caller's path with its links, while a name inside an open folder
  // must be the folder itself.
  int f = dirFd < 0 ? ::open(name, flags) : ::openat(dirFd, name, flags | O_NOFOLLOW);
  if (f < 0) {
    if (dirFd >= 0 && (errno == ELOOP || errno == ENOTDIR)) return fail(errDirectory);
    return failPath(errno, name);
  }
  *fd = f;
  setLastError(errSuccess);
  return errSuccess;
}

void closeFolderFd(int fd) {
  if (fd >= 0) ::close(fd);
}

uint32_t removeEntryAt(int dirFd, const char* name, bool folder) {
  // A slash or ".." would reach outside dirFd, so only a single plain name is accepted.
  if (dirFd < 0 || !name || !*name || isDotName(name) || std::strchr(name, '/')) return fail(errInvalidParameter);
  if (::unlinkat(dirFd, name, folder ? AT_REMOVEDIR : 0) == 0) {
    setLastError(errSuccess);
    return errSuccess;
  }
  if (errno == ENOTEMPTY || errno == EEXIST) return fail(errDirNotEmpty);
  if (errno == ENOTDIR) return fail(errDirectory);
  return setLastErrno(errno);
}

std::string currentFolder() {
  std::vector<char> buf(4096);
  for (;;) {
    if (::getcwd(buf.data(), buf.size())) return buf.data();
    // ERANGE means the buffer is too small. It doubles from 4096 bytes, and after a try with 2 MiB
    // the search gives up.
    if (errno != ERANGE || buf.size() > (1u << 20)) {
      setLastErrno(errno);
      return {};
    }
    buf.resize(buf.size() * 2);
  }
}

uint32_t setCurrentFolder(const char* path) {
  if (!path || !*path) return fail(errInvalidParameter);
  if (::chdir(path) != 0) return failPath(errno, path);
  setLastError(errSuccess);
  return errSuccess;
}

std::string mountPointOf(const std::string& path) {
  if (path.empty() || path[0] != '/') return {};
  std::vector<mountEntry> table = readMountTable();
  // m points into table, so the mount point is copied into the result before table goes.
  const mountEntry* m = mountHolding(table, path);
  return m ? m->mountPoint : "/";
}

uint32_t freeSpace(const char* path, uint64_t* freeToUser, uint64_t* total, uint64_t* totalFree) {
  if (!path || !*path) return fail(errInvalidParameter);
  struct statvfs sv;
  if (::statvfs(path, &sv) != 0) return failPath(errno, path);
  // The block counts are in units of f_frsize; f_bsize stands in where that is 0. With 4096 and
  // 1000 available blocks the user has 4,096,000 bytes.
  uint64_t unit = sv.f_frsize ? sv.f_frsize : sv.f_bsize;
  // f_bavail leaves out the blocks reserved for privileged users, f_bfree counts them. Each output
  // may be null.
  if (freeToUser) *freeToUser = static_cast<uint64_t>(sv.f_bavail) * unit;
  if (total) *total = static_cast<uint64_t>(sv.f_blocks) * unit;
  if (totalFree) *totalFree = static_cast<uint64_t>(sv.f_bfree) * unit;
  setLastError(errSuccess);
  return errSuccess;
}

}  // namespace pf

// Files: handles, share locks, reads and writes, copies, moves and whole-file writes.
#include "platform/files.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/folders.h"
#include "platform/randomBytes.h"
#include "platform/sysError.h"
#include "platform/thisProcess.h"

namespace pf {
namespace {

// The byte whose lock stands for the share mode (see files.h): the last one
// an offset can name, so that no lock on real data meets it.
constexpr off_t shareByte = LLONG_MAX - 1;

// Takes the share lock: shared for readers, exclusive for writers. False
// when another handle holds a conflicting one. A file system without such
// locks leaves the file unshared rather than unusable.
bool takeShareLock(int fd, bool write) {
  // An open-file-description lock belongs to the open file and not to the process, so two opens
  // within one process conflict too. Duplicates of a descriptor share the lock, and it goes when
  // the last of them is closed. The zeroed struct matters: l_pid must be 0 for these commands.
  struct flock fl {};
  fl.l_type = write ? F_WRLCK : F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = shareByte;
  fl.l_len = 1;
  if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return true;
  // Only these two errors mean that somebody else holds the lock; every other one is read as a
  // file system without such locks, and the open goes on.
  return errno != EAGAIN && errno != EACCES;
}

// Sets the last error and hands the same code back, so that "return fail(x)" keeps the two in
// step.
uint32_t fail(uint32_t code) {
  setLastError(code);
  return code;
}

// Callers read handle 0 as "no file". When standard input was closed, the
// kernel hands out descriptor 0: the file moves to another number and
// /dev/null takes 0 again, so that it is not handed out next time.
int awayFromZero(int fd, bool closeOnExec) {
  // Asks for the lowest free number from 3 up, which keeps clear of all three standard streams. If
  // none is to be had, the file stays on 0 and remains usable.
  int moved = ::fcntl(fd, closeOnExec ? F_DUPFD_CLOEXEC : F_DUPFD, 3);
  if (moved < 0) return fd;
  // Descriptor 0 still holds the file here, so the new one cannot be 0. dup2 then replaces 0
  // without close-on-exec, so child processes inherit /dev/null as standard input. Without
  // /dev/null, 0 is only closed.
  int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null > 0) {
    ::dup2(null, 0);
    ::close(null);
  } else if (null < 0) {
    ::close(0);
  }
  return moved;
}

uint32_t failErrno(int err) { return setLastErrno(err); }

uint32_t failPath(int err, const char* path) { return setLastErrnoForPath(err, path); }

// Judges the last name of the path, trailing slashes ignored: "/home/.cfg/" is hidden through
// ".cfg", while "/.cfg/a" is not. "." and ".." are folders and not hidden names, and "/" has no
// name at all.
bool nameIsHidden(const char* path) {
  if (!path) return false;
  size_t len = std::strlen(path);
  while (len > 1 && path[len - 1] == '/') --len;
  size_t start = len;
  while (start > 0 && path[start - 1] != '/') --start;
  size_t n = len - start;
  if (n == 0 || path[start] != '.') return false;
  return !(n == 1 || (n == 2 && path[start + 1] == '.'));
}

timespec fromStatxTime(const struct statx_timestamp& t) {
  timespec ts;
  ts.tv_sec = static_cast<time_t>(t.tv_sec);
  ts.tv_nsec = static_cast<long>(t.tv_nsec);
  return ts;
}

// The one place where a statx result becomes a fileInfo, so that look-ups by path and by handle
// agree. A null name, as infoOfHandle passes, leaves hidden false.
void fillInfo(const struct statx& sx, const char* name, fileInfo* o) {
  *o = fileInfo{};
  o->mode = sx.stx_mode;
  o->isFolder = S_ISDIR(sx.stx_mode);
  o->isLink = S_ISLNK(sx.stx_mode);
  // Looks at the mode bits alone: a file is read-only when owner, group and others all lack the
  // write bit, whatever this process may do with it.
  o->readOnly = (sx.stx_mode & 0222) == 0;
  o->hidden = nameIsHidden(name);
  o->size = sx.stx_size;
  // Major number in the upper half, minor in the lower: 8 and 17 give 0x800000011. Together with
  // the inode this identifies a file.
  o->device = (static_cast<uint64_t>(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
  o->inode = sx.stx_ino;
  o->modified = fromStatxTime(sx.stx_mtime);
  o->accessed = fromStatxTime(sx.stx_atime);
  // The kernel clears this bit in the answer when the file system keeps no birth time; created
  // then repeats the modification time, and hasBirthTime tells the two cases apart.
  o->hasBirthTime = (sx.stx_mask & STATX_BTIME) != 0;
  // The attribute counts only when the file system says that it reports it, hence both words are
  // joined.
  o->compressed = (sx.stx_attributes_mask & sx.stx_attributes & STATX_ATTR_COMPRESSED) != 0;
  o->created = o->hasBirthTime ? fromStatxTime(sx.stx_btime) : o->modified;
}

constexpr unsigned statxMask = STATX_BASIC_STATS | STATX_BTIME;

uint32_t statxInfo(int dirFd, const char* path, int flags, fileInfo* out) {
  struct statx sx;
  if (::statx(dirFd, path, flags | AT_STATX_SYNC_AS_STAT, statxMask, &sx) != 0) return failPath(errno, path);
  fillInfo(sx, path, out);
  setLastError(errSuccess);
  return errSuccess;
}

// Copies the bytes of one open file into another: copy_file_range where the
// kernel and file systems allow it, else reads and writes.
uint32_t copyData(int in, int out, uint64_t expected) {
  bool kernelCopy = true;
  // With offsets of their own the kernel copy leaves both file positions alone, and inOff also
  // tells whether anything has been copied yet.
  loff_t inOff = 0, outOff = 0;
  while (kernelCopy) {
    // Asks for at most 1 GiB a time and goes on until 0 is returned; the offsets advance by what
    // was really copied.
    ssize_t r = ::copy_file_range(in, &inOff, out, &outOff, size_t{1} << 30, 0);
    if (r > 0) continue;
    if (r == 0) {
      // Some file systems report nothing to copy for files that have data.
      if (inOff == 0 && expected > 0) break;
      return errSuccess;
    }
    if (errno == EINTR) continue;
    // The change to plain reads and writes is made only while nothing has been copied, because the
    // loop below starts at 0 again. After the first bytes these errors end the copy.
    if (inOff == 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                       errno == EPERM || errno == EBADF || errno == ETXTBSY)) {
      break;
    }
    return failErrno(errno);
  }
  std::vector<unsigned char> buf(size_t{1} << 20);
  uint64_t off = 0;
  for (;;) {
    int64_t r = readAt(in, off, buf.data(), buf.size());
    if (r < 0) return lastError();
    if (r == 0) return errSuccess;
    if (writeAt(out, off, buf.data(), static_cast<size_t>(r)) < 0) return lastError();
    off += static_cast<uint64_t>(r);
  }
}

// Purely textual: "a.txt" gives ".", "/a" gives "/", "/d/a" gives "/d". A trailing slash is not
// removed first.
std::string parentOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A rename is lasting only once the folder that holds the name is flushed. This is done as far as
// possible: failures are not reported, since the file itself is already in place.
void syncFolderOf(const std::string& path) {
  int d = ::open(parentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d < 0) return;
  ::fsync(d);
  ::close(d);
}

// Moves without the atomic no-replace rename, for file systems that lack it.
uint32_t moveByLink(const char* source, const char* target, bool folder) {
  if (!folder) {
    // link refuses an existing target in one step, which gives the no-replace guarantee that a
    // plain rename lacks. For a moment both names stand for the same file.
    if (::link(source, target) == 0) {
      if (::unlink(source) == 0) return errSuccess;
      // errno is kept before the new name is taken back, since that unlink may change it. The
      // source stays as the only name.
      int err = errno;
      ::unlink(target);
      return failErrno(err);
    }
    if (errno == EEXIST) return fail(errAlreadyExists);
    // These errors say that this file system or file cannot have another hard link; only then is
    // the weaker way below tried.
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK) return failPath(errno, target);
  }
  // No hard links either: a rename after a check, the best such a file
  // system allows.
  struct stat st;
  if (::lstat(target, &st) == 0) return fail(errAlreadyExists);
  if (::rename(source, target) != 0) return failPath(errno, target);
  return errSuccess;
}

// A rename cannot cross file systems, so regular files are copied and links made anew, the source
// being removed last. Folders and special files are refused with errNotSameDevice.
uint32_t moveAcrossDevices(const char* source, const char* target, const struct stat& st) {
  if (S_ISREG(st.st_mode)) {
    uint32_t e = copyFile(source, target);
    // copyFile reports an existing target under another code than the rename does; callers of
    // moveFile get one code for both ways.
    if (e == errFileExists) return fail(errAlreadyExists);
    if (e != errSuccess) return e;
    if (::unlink(source) == 0) return errSuccess;
    int err = errno;
    ::unlink(target);  // keep one copy only: the source stays
    return failErrno(err);
  }
  if (S_ISLNK(st.st_mode)) {
    // The length from lstat sizes the buffer, with one byte more for the terminator that readlink
    // does not write. Where the length is reported as 0, PATH_MAX is used.
    std::vector<char> buf(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    ssize_t n = ::readlink(source, buf.data(), buf.size() - 1);
    if (n < 0) return failErrno(errno);
    buf[static_cast<size_t>(n)] = 0;
    // The link text is copied as it is, so a relative link is read from its new folder after the
    // move.
    if (::symlink(buf.data(), target) != 0) return errno == EEXIST ? fail(errAlreadyExists) : failPath(errno, target);
    if (::unlink(source) == 0) return errSuccess;
    int err = errno;
    ::unlink(target);
    return failErrno(err);
  }
  return fail(errNotSameDevice);
}

}  // namespace

// ---- positioned reads and writes ----------------------------------------------

int64_t readAt(fileHandle fd, uint64_t offset, void* buf, size_t n) {
  // Reads until n bytes are there or the file ends, so a result below n means the end of the file
  // and not a short read. The file position is neither used nor moved. After an error -1 is
  // returned, even if some bytes have already arrived.
  auto* p = static_cast<unsigned char*>(buf);
  size_t done = 0;
  while (done < n) {
    ssize_t r = ::pread(fd, p + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      setLastErrno(errno);
      return -1;
    }
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  return static_cast<int64_t>(done);
}

// All or error: a short write is continued with the rest. On failure *written tells how many bytes
// did go out before it, which the result of -1 cannot.
int64_t writeAt(fileHandle fd, uint64_t offset, const void* buf, size_t n, uint64_t* written) {
  auto* p = static_cast<const unsigned char*>(buf);
  size_t done = 0;
  while (done < n) {
    ssize_t r = ::pwrite(fd, p + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      setLastErrno(errno);
      if (written) *written = done;
      return -1;
    }
    if (r == 0) {  // the device takes nothing more
      setLastError(errDiskFull);
      if (written) *written = done;
      return -1;
    }
    done += static_cast<size_t>(r);
  }
  if (written) *written = done;
  return static_cast<int64_t>(done);
}

int64_t writeAt(fileHandle fd, uint64_t offset, const void* buf, size_t n) {
  return writeAt(fd, offset, buf, n, nullptr);
}

int64_t fileSizeOf(fileHandle fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    setLastErrno(errno);
    return -1;
  }
  return static_cast<int64_t>(st.st_size);
}

bool isRegularFile(fileHandle fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// Length 0 covers the file to its end. It is only a hint to the kernel's read-ahead, so its result
// is ignored.
void adviseSequential(fileHandle fd) { (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL); }

// ---- opening ------------------------------------------------------------------

uint32_t openFile(const char* path, unsigned flags, fileHandle* out) { return openFileAt(AT_FDCWD, path, flags, out); }

uint32_t openFileAt(int dirFd, const char* path, unsigned flags, fileHandle* out) {
  // Set before any check, so that after each failure the caller holds noFile and not an old
  // number.
  if (out) *out = noFile;
  if (!path || !*path || !out) return fail(errInvalidParameter);
  // Close-on-exec is given with the open itself: set afterwards, a child started by another thread
  // in between could inherit the file.
  int oflags = (flags & openInheritable) ? 0 : O_CLOEXEC;
  if (flags & openFolder) {
    oflags |= O_RDONLY | O_DIRECTORY;
  } else {
    // Non-blocking only for the open itself, so that a FIFO does not hang it.
    oflags |= ((flags & openReadWrite) || (flags & openCreateNew) ? O_RDWR : O_RDONLY) | O_NOCTTY | O_NONBLOCK;
    // O_EXCL makes creation fail when the name exists, a symbolic link included, so two creators
    // cannot both succeed.
    if (flags & openCreateNew) oflags |= O_CREAT | O_EXCL;
  }
  int fd = ::openat(dirFd, path, oflags, 0666);
  if (fd < 0) return failPath(errno, path);
  if (fd == 0) fd = awayFromZero(fd, (flags & openInheritable) == 0);
  if (!(flags & openFolder)) {
    struct stat st;
    if (::fstat(fd, &st) != 0) {
      int err = errno;
      ::close(fd);
      return failErrno(err);
    }
    // A read-only open of a folder succeeds on Linux, so folders are refused here unless
    // openFolder asks for one.
    if (S_ISDIR(st.st_mode)) {
      ::close(fd);
      return fail(errAccessDenied);
    }
    int fl = ::fcntl(fd, F_GETFL);
    // From here on reads and writes on the handle block as usual.
    if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    // A newly created file counts as written to, so it gets the exclusive lock even without
    // openReadWrite. The lock is not released explicitly; it goes with the handle. Folders take
    // none.
    bool write = (flags & (openReadWrite | openCreateNew)) != 0;
    if (!takeShareLock(fd, write)) {
      ::close(fd);
      return fail(errSharingViolation);
    }
  }
  *out = fd;
  setLastError(errSuccess);
  return errSuccess;
}

uint32_t closeFile(fileHandle fd) {
  if (fd < 0) return fail(errInvalidHandle);
  // The descriptor is released even when close reports an error.
  if (::close(fd) != 0 && errno != EINTR) return failErrno(errno);
  return errSuccess;
}

namespace {

// The closes still running or not yet joined; made once and never freed, so
// that a close still running at the exit finds it whole.
struct backgroundCloses {
  // The flag lies on the heap and is shared with the thread, because a closer moves when the
  // vector grows or is erased from.
  struct closer {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex lock;
  std::vector<closer> running;
};
backgroundCloses& closes() {
  static auto* c = new backgroundCloses;
  return *c;
}

}  // namespace

// For closes that can take long, such as on network file systems: the caller goes on while a
// thread closes the descriptor. The caller must not use fd afterwards, and an error of the close
// is not reported.
void closeInBackground(fileHandle fd) {
  if (fd < 0) return;
  backgroundCloses& c = closes();
  // Held for the whole call, so that two callers cannot join the same thread.
  std::lock_guard<std::mutex> g(c.lock);
  // Those that have ended are joined first.
  for (auto it = c.running.begin(); it != c.running.end();)
    if (it->done->load()) {
      // The flag is set as the last act of the thread, so this join hardly waits.
      it->thread.join();
      it = c.running.erase(it);
    } else {
      ++it;
    }
  auto done = std::make_shared<std::atomic<bool>>(false);
  try {
    c.running.push_back({std::thread([fd, done] {
                           ::close(fd);
                           done->store(true);
                         }),
                         done});
  } catch (const std::system_error&) {  // no thread to be had: closed here
    ::close(fd);
  }
}

// Returns once the closes begun before it have ended, for callers that need the files released.
void waitBackgroundCloses() {
  backgroundCloses& c = closes();
  std::vector<backgroundCloses::closer> all;
  {
    std::lock_guard<std::mutex> g(c.lock);
    // Takes the list over and joins outside the lock, so that a slow close does not hold up
    // closeInBackground. Closes added meanwhile are not waited for.
    all.swap(c.running);
  }
  for (backgroundCloses::closer& x : all) x.thread.join();
}

// Makes the file when it is missing and takes no share lock, so several handles may append at
// once. O_APPEND lets the kernel put each write at the current end of the file.
uint32_t openAppend(const char* path, unsigned mode, fileHandle* out) {
  if (out) *out = noFile;
  if (!path || !*path || !out) return fail(errInvalidParameter);
  int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
  if (fd < 0) return errno == EISDIR ? fail(errAccessDenied) : failPath(errno, path);
  struct stat st;
  // Only regular files are accepted; the non-blocking open keeps a FIFO from hanging before this
  // check is reached.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(errAccessDenied);
  }
  int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  *out = fd;
  setLastError(errSuccess);
  return errSuccess;
}

// For handles from openAppend: it uses write and gives no offset. A short write is continued, and
// the rest then goes to the end as it is at that time, possibly behind another writer's data.
int64_t appendWhole(fileHandle fd, const void* buf, size_t n) {
  auto* p = static_cast<const unsigned char*>(buf);
  size_t done = 0;
  while (done < n) {
    ssize_t r = ::write(fd, p + done, n - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      setLastErrno(errno);
      return -1;
    }
    if (r == 0) {
      setLastError(errDiskFull);
      return -1;
    }
    done += static_cast<size_t>(r);
  }
  return static_cast<int64_t>(done);
}

uint32_t seekTo(fileHandle fd, uint64_t offset) {
  // off_t is signed, so a larger value would turn negative in the cast below.
  if (offset > static_cast<uint64_t>(LLONG_MAX)) return fail(errNegativeSeek);
  if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) return failErrno(errno);
  return errSuccess;
}

// Finds the end first and writes at that offset, in contrast to appendWhole, which leaves the
// place to O_APPEND.
int64_t appendData(fileHandle fd, const void* buf, size_t n, uint64_t* written) {
  if (written) *written = 0;
  off_t end = ::lseek(fd, 0, SEEK_END);
  if (end < 0) {
    setLastErrno(errno);
    return -1;
  }
  int64_t r = writeAt(fd, static_cast<uint64_t>(end), buf, n, written);
  // pwrite does not move the file position, so it is set behind the new data: an end of 100 and 20
  // bytes written give 120.
  if (r >= 0) ::lseek(fd, end + static_cast<off_t>(r), SEEK_SET);
  return r;
}

// Cuts or extends to exactly size; bytes gained by extending read as zeros. The file position
// stays where it was.
uint32_t truncateFile(fileHandle fd, uint64_t size) {
  if (size > static_cast<uint64_t>(LLONG_MAX)) return fail(errInvalidParameter);
  for (;;) {
    if (::ftruncate(fd, static_cast<off_t>(size)) == 0) return errSuccess;
    if (errno != EINTR) return failErrno(errno);
  }
}

uint32_t syncFile(fileHandle fd) {
  if (::fsync(fd) != 0) return failErrno(errno);
  return errSuccess;
}

// Returns the number of bytes the kernel copied, which may be fewer than count or 0. It does no
// copying of its own and sets no last error, so the caller must handle the rest from offset +
// result on.
uint64_t copyRange(fileHandle in, uint64_t inOffset, fileHandle out, uint64_t outOffset, uint64_t count) {
  if (in < 0 || out < 0 || inOffset > uint64_t(INT64_MAX) || outOffset > uint64_t(INT64_MAX)) return 0;
  loff_t inOff = static_cast<loff_t>(inOffset), outOff = static_cast<loff_t>(outOffset);
  uint64_t done = 0;
  while (done < count) {
    // Both offsets advance with each piece. For a count of 3 GiB at least three rounds are needed,
    // as one asks for 1 GiB at most.
    const ssize_t r = ::copy_file_range(in, &inOff, out, &outOff, size_t(std::min<uint64_t>(count - done, 1u << 30)), 0);
    if (r > 0) {
      done += static_cast<uint64_t>(r);
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    break;
  }
  return done;
}

// Gives at most maxBytes, without telling whether more would follow. A missing file and an empty
// one both give an empty string; only the failed open sets the last error.
std::string readSmallFile(const char* path, size_t maxBytes) {
  std::string out;
  if (!path || !*path) return out;
  int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    setLastErrno(errno);
    return out;
  }
  char buf[8192];
  while (out.size() < maxBytes) {
    // The limit falls exactly on maxBytes: with 10000 a full first read takes 8192 and the next
    // asks for 1808.
    ssize_t r = ::read(fd, buf, std::min(sizeof buf, maxBytes - out.size()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    out.append(buf, static_cast<size_t>(r));
  }
  ::close(fd);
  return out;
}

// ---- what a path is -----------------------------------------------------------

uint32_t infoOfPath(const char* path, fileInfo* out, bool followLinks) {
  if (!path || !*path || !out) return fail(errInvalidParameter);
  uint32_t e = statxInfo(AT_FDCWD, path, followLinks ? 0 : AT_SYMLINK_NOFOLLOW, out);
  // When the target of a link is missing, the link itself is described, so that a dangling link
  // still shows up as something that exists.
  if (e == errFileNotFound && followLinks) {
    fileInfo link;
    if (statxInfo(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW, &link) == errSuccess) {
      *out = link;
      return errSuccess;
    }
    // The second look-up has set its own error, so the first one is put back to match the returned
    // code.
    setLastError(e);
  }
  return e;
}

uint32_t infoOfHandle(fileHandle fd, fileInfo* out) {
  if (!out) return fail(errInvalidParameter);
  struct statx sx;
  // The empty path together with AT_EMPTY_PATH makes statx describe the descriptor itself.
  if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, statxMask, &sx) != 0) return failErrno(errno);
  fillInfo(sx, nullptr, out);
  return errSuccess;
}

// vfat mounts report this same magic number. False also covers a bad descriptor and a failed
// query.
bool folderIsFat(int dirFd) {
  struct statfs fs;
  return dirFd >= 0 && ::fstatfs(dirFd, &fs) == 0 && fs.f_type == MSDOS_SUPER_MAGIC;
}

// Does nothing and reports success outside FAT, where a file is hidden by the dot in its name and
// there is no such attribute to set.
uint32_t setHiddenAttribute(fileHandle fd) {
  struct statfs fs;
  if (fd < 0 || ::fstatfs(fd, &fs) != 0 || fs.f_type != MSDOS_SUPER_MAGIC) return errSuccess;
  uint32_t attrs = 0;
  if (::ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &attrs) != 0) return fail(errnoToWin(errno));
  // The old attributes are read first and the bit is added to them, as the set call replaces them
  // all: an archive bit of 0x20 becomes 0x22 and is not lost.
  attrs |= ATTR_HIDDEN;
  if (::ioctl(fd, FAT_IOCTL_SET_ATTRIBUTES, &attrs) != 0) return fail(errnoToWin(errno));
  return errSuccess;
}

std::string linkTargetAt(int dirFd, const char* name) {
  if (!name || !*name) return {};
  std::string target(PATH_MAX, '\0');
  ssize_t n = ::readlinkat(dirFd, name, target.data(), target.size());
  // readlinkat cuts a long target silently, so a full buffer is treated as cut and gives an empty
  // string. Targets up to PATH_MAX - 1 bytes come back whole.
  if (n <= 0 || static_cast<size_t>(n) >= target.size()) return {};
  target.resize(static_cast<size_t>(n));
  return target;
}

uint32_t dosAttributesAt(int dirFd, const char* name, fileInfo* info) {
  if (dirFd < 0 || !name || !*name || !info) return fail(errInvalidParameter);
  // Reads info->mode, so info must have been filled before, for example by infoAt. Links and
  // special files are passed over without an error and keep their flags.
  if (!S_ISREG(info->mode) && !S_ISDIR(info->mode)) return errSuccess;
  // O_PATH is not enough for the ioctl; a FAT volume holds no FIFOs or devices
  // that an open could block on, and O_NONBLOCK keeps it so.
  int fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return failPath(errno, name);
  uint32_t attrs = 0;
  int r = ::ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &attrs);
  // Kept before the close, which may overwrite errno.
  int err = errno;
  ::close(fd);
  if (r != 0) return failErrno(err);
  info->dosHidden = (attrs & ATTR_HIDDEN) != 0;
  info->dosSystem = (attrs & ATTR_SYS) != 0;
  return errSuccess;
}

// Describes the entry itself and never what a link names; a relative name is taken from dirFd.
uint32_t infoAt(int dirFd, const char* name, fileInfo* out) {
  if (!name || !*name || !out) return fail(errInvalidParameter);
  return statxInfo(dirFd, name, AT_SYMLINK_NOFOLLOW, out);
}

bool pathExists(const char* path) {
  fileInfo fi;
  return path && *path && infoOfPath(path, &fi) == errSuccess;
}

bool isFolder(const char* path) {
  fileInfo fi;
  return path && *path && infoOfPath(path, &fi) == errSuccess && fi.isFolder;
}

// ---- times --------------------------------------------------------------------

namespace {
// Fills the pair in the order futimens expects, access time first. UTIME_OMIT leaves a time as it
// is, so the access time is never changed here.
void timesFor(const timespec* modified, timespec ts[2]) {
  ts[0].tv_sec = 0;
  ts[0].tv_nsec = UTIME_OMIT;
  if (modified) {
    ts[1] = *modified;
  } else {
    ts[1].tv_sec = 0;
    ts[1].tv_nsec = UTIME_OMIT;
  }
}
}  // namespace

// Linux has no call that sets a birth time, so created is not applied; *creationLeft is true when
// the caller gave one.
uint32_t setFileTimes(fileHandle fd, const timespec* created, const timespec* modified, bool* creationLeft) {
  if (creationLeft) *creationLeft = created != nullptr;
  if (fd < 0) return fail(errInvalidHandle);
  if (!modified) return errSuccess;
  timespec ts[2];
  timesFor(modified, ts);
  if (::futimens(fd, ts) != 0) return failErrno(errno);
  return errSuccess;
}

uint32_t setPathTimes(const char* path, const timespec* created, const timespec* modified, bool* creationLeft) {
  if (creationLeft) *creationLeft = created != nullptr;
  if (!path || !*path) return fail(errInvalidParameter);
  timespec ts[2];
  timesFor(modified, ts);
  if (!modified) {
    // With no time to set, the path is still checked, so that a missing file is an error either
    // way.
    if (!pathExists(path)) return failPath(ENOENT, path);
    return errSuccess;
  }
  if (::utimensat(AT_FDCWD, path, ts, 0) != 0) return failPath(errno, path);
  return errSuccess;
}

// ---- attributes ---------------------------------------------------------------

uint32_t setReadOnly(const char* path, bool readOnly) {
  if (!path || !*path) return fail(errInvalidParameter);
  struct stat st;
  if (::stat(path, &st) != 0) return failPath(errno, path);
  mode_t mode = st.st_mode & 07777;
  // Read-only takes the write bit from everybody, but the way back gives it to the owner alone, so
  // a round trip can lose bits: 0664 becomes 0444 and then 0644.
  mode_t want = readOnly ? (mode & ~mode_t{0222}) : (mode | S_IWUSR);
  if (want == mode) return errSuccess;
  if (::chmod(path, want) != 0) return failPath(errno, path);
  return errSuccess;
}

// ---- whole files --------------------------------------------------------------

bool fileInUse(const char* path) {
  // Tells whether another open handle holds the share lock. It is an answer for this moment only,
  // and a path that cannot be opened counts as not in use.
  if (!path || !*path) return false;
  int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  bool used = false;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    struct flock fl {};
    // Asking about an exclusive lock meets readers as well as writers. F_OFD_GETLK takes no lock,
    // so a read-only descriptor is enough; it sets the type to F_UNLCK when nothing stands in the
    // way.
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = shareByte;
    fl.l_len = 1;
    used = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
  }
  ::close(fd);
  return used;
}

uint32_t deleteFile(const char* path) {
  if (!path || !*path) return fail(errInvalidParameter);
  // Linux removes the name of an open file without complaint, so the refusal has to be made here.
  if (fileInUse(path)) return fail(errSharingViolation);
  if (::unlink(path) != 0) return failPath(errno, path);
  return errSuccess;
}

// The target text is stored unchecked: it may be relative or name nothing. An existing link is not
// replaced.
uint32_t makeSymlink(const char* target, const char* link) {
  if (!target || !*target || !link || !*link) return fail(errInvalidParameter);
  if (::symlink(target, link) != 0) return errno == EEXIST ? fail(errAlreadyExists) : failPath(errno, link);
  setLastError(errSuccess);
  return errSuccess;
}

uint32_t copyFile(const char* source, const char* target) {
  if (!source || !*source || !target || !*target) return fail(errInvalidParameter);
  fileHandle in;
  // Opening takes the shared lock, so a source that another handle has open for writing gives a
  // sharing violation.
  uint32_t e = openFile(source, openRead, &in);
  if (e != errSuccess) return e;
  e = copyOpenFile(in, target);
  ::close(in);
  return e;
}

// Copies from offset 0 whatever the position of in, and leaves in open for its owner. The target
// must not exist yet.
uint32_t copyOpenFile(fileHandle in, const char* target) {
  if (in < 0 || !target || !*target) return fail(errInvalidParameter);
  struct stat st;
  if (::fstat(in, &st) != 0) return failErrno(errno);
  // Made for the owner alone until the bytes are in; the mode of the source follows only after the
  // copy.
  int out = ::open(target, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
  if (out < 0) return failPath(errno, target);
  uint32_t e = errSuccess;
  if (!takeShareLock(out, true)) {
    e = errSharingViolation;
  } else {
    e = copyData(in, out, static_cast<uint64_t>(st.st_size));
  }
  if (e == errSuccess && ::fchmod(out, st.st_mode & 07777) != 0) e = errnoToWin(errno);
  if (e == errSuccess) {
    // Set after the data, since each write would renew the modification time.
    timespec ts[2] = {st.st_atim, st.st_mtim};
    if (::futimens(out, ts) != 0) e = errnoToWin(errno);
  }
  if (::close(out) != 0 && e == errSuccess && errno != EINTR) e = errnoToWin(errno);
  if (e != errSuccess) {
    ::unlink(target);
    // The error is set last, after the half-made target has been closed and removed.
    return fail(e);
  }
  setLastError(errSuccess);
  return errSuccess;
}

uint32_t moveFile(const char* source, const char* target) {
  if (!source || !*source || !target || !*target) return fail(errInvalidParameter);
  struct stat st;
  if (::lstat(source, &st) != 0) return failPath(errno, source);
  // Only regular files carry a share lock, so folders and links go straight to the rename.
  if (S_ISREG(st.st_mode) && fileInUse(source)) return fail(errSharingViolation);
  if (::renameat2(AT_FDCWD, source, AT_FDCWD, target, RENAME_NOREPLACE) == 0) {
    setLastError(errSuccess);
    return errSuccess;
  }
  int err = errno;
  if (err == EEXIST) return fail(errAlreadyExists);
  // File systems without the flag answer EINVAL, but so does a folder moved into itself; in that
  // case the plain rename in moveByLink fails again and reports it.
  if (err == EINVAL || err == ENOSYS || err == EOPNOTSUPP) return moveByLink(source, target, S_ISDIR(st.st_mode));
  if (err == EXDEV) return moveAcrossDevices(source, target, st);
  return failPath(err, target);
}

namespace detail {
// Enters the fallback directly, without the in-use check and the atomic rename that moveFile makes
// first.
uint32_t moveWithoutNoReplace(const char* source, const char* target) {
  struct stat st;
  if (::lstat(source, &st) != 0) return failPath(errno, source);
  return moveByLink(source, target, S_ISDIR(st.st_mode));
}
}  // namespace detail

namespace {

// The name part of a path (the whole of a bare name).
std::string baseOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The temp name prefix of a target: "." + its name + ".".
std::string tempPrefixOf(const std::string& base) { return "." + base + "."; }

// The name of a temp file of the base, made by a process that no longer
// runs: the prefix, a process tag and "-" with eight hexadecimal digits.
bool isStaleTempName(std::string_view name, const std::string& prefix) {
  if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return false;
  // The files a library made beside the temp while it rewrote it ("._00_").
  while (name.size() > 5 && name.substr(name.size() - 5, 2) == "._" && name.back() == '_' &&
         std::isdigit(static_cast<unsigned char>(name[name.size() - 3])) &&
         std::isdigit(static_cast<unsigned char>(name[name.size() - 2])))
    name.remove_suffix(5);
  size_t end = 0;
  if (!tempTagProcessGone(name, prefix.size(), &end)) return false;
  // end is where the process tag stops; the character there is the dash, so the random part begins
  // one behind it.
  std::string_view random = name.substr(end + 1);
  if (random.size() != 8) return false;
  for (char c : random)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Copies the extended attributes (ACLs included) of the old file to the new
// one, as far as the file systems and our rights allow.
void copyExtendedAttributes(int from, int to) {
  ssize_t len = ::flistxattr(from, nullptr, 0);
  if (len <= 0) return;
  // The first call asks only for the size. The list may change before the second, whose own length
  // is therefore the one used.
  std::vector<char> names(static_cast<size_t>(len));
  len = ::flistxattr(from, names.data(), names.size());
  if (len <= 0) return;
  std::vector<char> value;
  for (size_t at = 0; at < static_cast<size_t>(len);) {
    const char* name = names.data() + at;
    // The names lie one after another, each ended by a zero byte: in "user.a", "user.b" the second
    // begins at 6 + 1 = 7.
    at += std::strlen(name) + 1;
    ssize_t vlen = ::fgetxattr(from, name, nullptr, 0);
    // An attribute that cannot be read is passed over, and a failed set is ignored, so one refusal
    // does not stop the others.
    if (vlen < 0) continue;
    value.resize(static_cast<size_t>(vlen));
    vlen = ::fgetxattr(from, name, value.data(), value.size());
    if (vlen >= 0) ::fsetxattr(to, name, value.data(), static_cast<size_t>(vlen), 0);
  }
}

// Gives the new file what the old one had: owner and group where we may
// (the group alone when the owner cannot be given), then the extended
// attributes and ACLs, then the mode (a change of owner clears set-id bits).
uint32_t takeOverAttributes(const replacement& r) {
  if (r.existed) {
    if (::fchown(r.fd, static_cast<uid_t>(r.owner), static_cast<gid_t>(r.group)) != 0)
      (void)::fchown(r.fd, static_cast<uid_t>(-1), static_cast<gid_t>(r.group));
    int old = ::open(r.target.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (old >= 0) {
      copyExtendedAttributes(old, r.fd);
      ::close(old);
    }
  }
  // A mode of 0 for a file that did not exist means that none was asked for; it keeps what the
  // creation and the umask gave it.
  if ((r.mode || r.existed) && ::fchmod(r.fd, static_cast<mode_t>(r.mode)) != 0) return errnoToWin(errno);
  return errSuccess;
}

// The new bytes written into the target itself (cut, written, flushed), for
// a file with several links, whose names must stay one file.
uint32_t copyIntoTarget(const replacement& r) {
  // No share lock: the caller may still be reading the old bytes.
  int out = ::open(r.target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (out < 0) return errnoToWin(errno);
  int64_t size = fileSizeOf(r.fd);
  uint32_t e = size < 0 ? lastError() : errSuccess;
  // The same inode is cut and refilled, so all its names see the new bytes. Owner and extended
  // attributes stay, and the mode changes only when the caller gave one.
  if (e == errSuccess && ::ftruncate(out, 0) != 0) e = errnoToWin(errno);
  if (e == errSuccess) e = copyData(r.fd, out, static_cast<uint64_t>(size));
  if (e == errSuccess && r.explicitMode && ::fchmod(out, static_cast<mode_t>(r.mode)) != 0) e = errnoToWin(errno);
  if (e == errSuccess && ::fsync(out) != 0) e = errnoToWin(errno);
  if (::close(out) != 0 && e == errSuccess && errno != EINTR) e = errnoToWin(errno);
  return e;
}

}  // namespace

// Made in the target's own folder, because a rename works only within one file system. For
// "/d/a.txt" the name is "/d/.a.txt.", the process tag, "-" and the random part. The caller owns
// the descriptor and the file.
int createTempBeside(const std::string& target, unsigned mode, std::string* tempPath) {
  const std::string dir = parentOf(target), prefix = tempPrefixOf(baseOf(target)), tag = processTempTag();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = dir + "/" + prefix + tag + "-" + randomName(8);
    // Opened for reading too, as copyIntoTarget may have to read the new bytes back. O_EXCL makes
    // a name already taken lead to another try with a new random part.
    int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW,
                    static_cast<mode_t>(mode));
    if (fd >= 0) {
      if (tempPath) *tempPath = std::move(temp);
      return fd;
    }
    if (errno != EEXIST) {
      failPath(errno, temp.c_str());
      return -1;
    }
  }
  fail(errFileExists);
  return -1;
}

bool isTempBesideName(std::string_view name) {
  // "." name "." "tmp-" ... "-" and eight lower-case hexadecimal digits.
  if (name.size() < 16 || name[0] != '.' || name[name.size() - 9] != '-') return false;
  for (char c : name.substr(name.size() - 8))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  // The search starts at the last dash and goes backwards, so a ".tmp-" inside the target's own
  // name does not mislead it. In ".a.tmp-1-0123abcd" it is found at 2; a result of 1 would mean an
  // empty name and is refused.
  const size_t tag = name.rfind(".tmp-", name.size() - 9);
  return tag != std::string_view::npos && tag > 1;
}

void removeStaleTempsBeside(const std::string& target) {
  const std::string prefix = tempPrefixOf(baseOf(target)), dir = parentOf(target);
  // Captures nothing and receives the prefix through p, the last argument of listOwnEntries.
  auto wanted = [](std::string_view name, const void* p) {
    return isStaleTempName(name, *static_cast<const std::string*>(p));
  };
  // Only files of our own, never what a link names.
  for (const ownEntry& e : listOwnEntries(dir.c_str(), wanted, &prefix))
    if (S_ISREG(e.mode)) ::unlink((dir + "/" + e.name).c_str());
}

std::string resolvedPath(const char* path) {
  if (!path || !*path) return {};
  // With a null buffer realpath allocates the result itself, hence the free.
  char* rp = ::realpath(path, nullptr);
  if (!rp) return {};
  std::string out = rp;
  std::free(rp);
  return out;
}

bool resolvesInside(const char* path, const char* folder) {
  const std::string p = resolvedPath(path), f = resolvedPath(folder);
  if (p.empty() || f.empty()) return false;
  // The slash ends the folder name, so that "/srv/ab/x" does not pass as inside "/srv/a". The
  // folder itself is not inside either, since the path must be longer than the prefix.
  const std::string prefix = f == "/" ? f : f + "/";
  return p.size() > prefix.size() && p.compare(0, prefix.size(), prefix) == 0;
}

// First step of a safe replacement: the caller writes to r->fd and then calls replaceCommit or
// replaceAbort. Until the commit the target keeps its old bytes. A negative mode means that none
// was given.
uint32_t replaceBegin(const char* path, replacement* r, int mode) {
  if (!r) return fail(errInvalidParameter);
  *r = replacement{};
  if (!path || !*path) return fail(errInvalidParameter);
  std::string real = path;
  struct stat st;
  bool existed = ::lstat(path, &st) == 0;
  if (existed && S_ISLNK(st.st_mode)) {
    // Works on the file behind the link, so that the final rename replaces that file and the link
    // remains a link.
    if (char* rp = ::realpath(path, nullptr)) {
      real = rp;
      std::free(rp);
      existed = ::stat(real.c_str(), &st) == 0;
    } else {
      existed = false;  // a dangling link: the file it names is made
      std::vector<char> buf(PATH_MAX + 1);
      ssize_t len = ::readlink(path, buf.data(), PATH_MAX);
      if (len > 0) {
        std::string to(buf.data(), static_cast<size_t>(len));
        // A relative target counts from the folder of the link: "/a/l" naming "x/y" leads to
        // "/a/x/y".
        real = to[0] == '/' ? to : parentOf(real) + "/" + to;
      }
    }
  }
  if (existed && S_ISDIR(st.st_mode)) return fail(errAccessDenied);
  // A file that may not be written is refused before anything is written:
  // one without any write bit (read-only, also for root) and one we lack the
  // right to open for writing, though the folder would let us replace it.
  if (existed) {
    if ((st.st_mode & 0222) == 0) return fail(errAccessDenied);
    // AT_EACCESS asks for the effective user, the one an open would be judged by, while the plain
    // check uses the real one.
    if (::faccessat(AT_FDCWD, real.c_str(), W_OK, AT_EACCESS) != 0) {
      const int err = errno;
      if (err == EACCES || err == EPERM) return fail(errAccessDenied);
      if (err == EROFS) return fail(errWriteProtect);
    }
  }
  removeStaleTempsBeside(real);
  // The bytes of an existing file are no more readable meanwhile than
  // before: its own mode is given once they are written.
  r->fd = createTempBeside(real, existed || mode >= 0 ? 0600 : 0666, &r->temp);
  if (r->fd < 0) {
    r->fd = noFile;
    return lastError();
  }
  r->target = real;
  r->existed = existed;
  r->explicitMode = mode >= 0;
  // The caller's mode comes first, then that of the old file; 0 stands for a new file without a
  // given mode.
  r->mode = mode >= 0 ? static_cast<unsigned>(mode) : existed ? (st.st_mode & 07777) : 0;
  r->owner = existed ? static_cast<long>(st.st_uid) : -1;
  r->group = existed ? static_cast<long>(st.st_gid) : -1;
  // A rename would part this name from the file's other links, so replaceCommit writes into the
  // file itself instead.
  r->linked = existed && S_ISREG(st.st_mode) && st.st_nlink > 1;
  setLastError(errSuccess);
  return errSuccess;
}

// Closes and removes the temp file and does not touch the target. replaceCommit also uses it to
// clean up, so it must cope with a descriptor that is already closed.
void replaceAbort(replacement* r) {
  if (!r) return;
  if (r->fd >= 0) ::close(r->fd);
  if (!r->temp.empty()) ::unlink(r->temp.c_str());
  *r = replacement{};
}

uint32_t replaceCommit(replacement* r, bool noReplace) {
  // An empty temp name means that nothing was begun or that the commit is already done, so a
  // second commit is refused.
  if (!r || r->temp.empty()) return fail(errInvalidParameter);
  if (r->linked && !noReplace && r->fd >= 0) {
    uint32_t e = copyIntoTarget(*r);
    replaceAbort(r);  // the new file has served
    if (e != errSuccess) return fail(e);
    setLastError(errSuccess);
    return errSuccess;
  }
  uint32_t e = errSuccess;
  if (r->fd >= 0) {
    e = takeOverAttributes(*r);
    // The bytes must be on the disk before the rename, or a crash could leave the new name with an
    // incomplete file.
    if (e == errSuccess && ::fsync(r->fd) != 0) e = errnoToWin(errno);
    if (::close(r->fd) != 0 && e == errSuccess && errno != EINTR) e = errnoToWin(errno);
    // Marks the file as finished. A further commit then skips this block, and replaceAbort does
    // not close the number again.
    r->fd = noFile;
  }
  if (e == errSuccess) {
    if (noReplace) {
      e = moveFile(r->temp.c_str(), r->target.c_str());
      // The temp file and r are kept, so the caller can set another r->target and commit again, or
      // give up with replaceAbort.
      if (e == errAlreadyExists) return fail(e);  // the new file waits for another name
    } else if (::rename(r->temp.c_str(), r->target.c_str()) != 0) {
      e = errnoToWin(errno);
    }
  }
  if (e != errSuccess) {
    replaceAbort(r);
    return fail(e);
  }
  // Flushes the folder, so that the rename too outlasts a crash.
  syncFolderOf(r->target);
  // The temp name is gone by the rename; with it cleared, a later replaceAbort has nothing to
  // unlink.
  r->temp.clear();
  setLastError(errSuccess);
  return errSuccess;
}

uint32_t replaceFileContents(const char* path, const void* data, size_t n, int mode) {
  // No data is allowed when n is 0: the file then ends up empty.
  if (!path || !*path || (n && !data)) return fail(errInvalidParameter);
  replacement r;
  uint32_t e = replaceBegin(path, &r, mode);
  if (e != errSuccess) return e;
  if (n && writeAt(r.fd, 0, data, n) < 0) {
    e = lastError();
    replaceAbort(&r);
    return fail(e);
  }
  return replaceCommit(&r);
}

}  // namespace pf

// System errors: errno to the Windows error numbers, the thread's last error.
#include "platform/sysError.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace pf {

// One copy per thread, starting at 0. It keeps its value until the same thread records another, so
// it means something only right after a call that reported failure.
static thread_local uint32_t t_lastError = 0;

uint32_t lastError() { return t_lastError; }
void setLastError(uint32_t code) { t_lastError = code; }

// Several errnos share one number, so the mapping cannot be reversed exactly; systemErrorText has
// to choose among them. On Linux EWOULDBLOCK equals EAGAIN and EOPNOTSUPP equals ENOTSUP, so those
// names are covered here and adding them as cases would not compile.
uint32_t errnoToWin(int err) {
  switch (err) {
    case 0: return errSuccess;
    case ENOENT: return errFileNotFound;
    case ENOTDIR: return errPathNotFound;
    case ELOOP: return errCantResolveFilename;
    case EACCES:
    case EPERM:
    case EISDIR: return errAccessDenied;
    case EROFS: return errWriteProtect;
    case EBADF: return errInvalidHandle;
    case ENOMEM: return errNotEnoughMemory;
    case EMFILE:
    case ENFILE: return errTooManyOpenFiles;
    case EXDEV: return errNotSameDevice;
    // A lock held by another handle (the share modes) or a file in use.
    case EAGAIN:
    case ETXTBSY: return errSharingViolation;
    case EDEADLK:
    case ENOLCK: return errLockViolation;
    case EEXIST: return errFileExists;
    case EINVAL: return errInvalidParameter;
    case EPIPE: return errBrokenPipe;
    case ENOSPC: return errDiskFull;
    case EDQUOT: return errDiskQuotaExceeded;
    case EFBIG: return errFileTooLarge;
    case ENAMETOOLONG: return errFilenameExcedRange;
    case ENOTEMPTY: return errDirNotEmpty;
    case EBUSY: return errBusy;
    case EMLINK: return errTooManyLinks;
    case ETIMEDOUT: return errTimeout;
    case ENOTSUP:
    case ENOSYS: return errNotSupported;
    case EILSEQ: return errInvalidName;
    case ENODEV:
    case ENXIO:
    case ENOMEDIUM: return errNotReady;
    case ERANGE:
    case EOVERFLOW: return errInsufficientBuffer;
    case EIO: return errIoDevice;
    case EFAULT: return errNoAccess;
    case ECANCELED: return errCancelled;
    case EINTR: return errOperationAborted;
    case ESTALE:
    case ENOTCONN:
    case ECONNRESET: return errNetNameDeleted;
    case ENETUNREACH:
    case ENETDOWN:
    case EHOSTUNREACH:
    case EHOSTDOWN: return errBadNetPath;
    case ENODATA: return errNoData;
    // Unmapped errnos such as ESRCH all end here, which is why systemErrorText does not look for
    // an errno behind this number.
    default: return errInvalidFunction;
  }
}

uint32_t setLastErrno(int err) {
  uint32_t code = errnoToWin(err);
  t_lastError = code;
  return code;
}

// The folder is looked up after the failed call, so the answer describes the moment of the check.
// The error comes in by value, so the stat below, which may change errno, does not disturb it.
uint32_t setLastErrnoForPath(int err, const char* path) {
  if (err == ENOENT && path) {
    // Trailing slashes are cut first: for "/a/b/" the folder to check is "/a", not "/a/b". The
    // size test keeps "/" itself whole.
    std::string p(path);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    size_t slash = p.rfind('/');
    // A bare "x" is looked up in the current folder, "/x" in the root, "/a/b" in "/a". Without the
    // root case the parent of "/x" would be an empty string, which stat refuses.
    std::string parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
    struct stat st;
    // stat follows links, so a link to a folder counts as the folder. A parent that exists but is
    // a plain file gives "path not found" too.
    if (::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      t_lastError = errPathNotFound;
      return errPathNotFound;
    }
  }
  return setLastErrno(err);
}

// Returns string literals, so the pointer stays valid and nobody frees it. Numbers without a text
// of their own, errInvalidFunction among them, get the general one at the end.
const char* errorText(uint32_t code) {
  switch (code) {
    case errSuccess: return "The operation completed successfully.";
    case errFileNotFound: return "The file was not found.";
    case errPathNotFound: return "The path was not found.";
    case errTooManyOpenFiles: return "Too many files are open.";
    case errAccessDenied: return "Access is denied.";
    case errInvalidHandle: return "The handle is invalid.";
    case errNotEnoughMemory:
    case errOutOfMemory: return "Not enough memory.";
    case errNotSameDevice: return "The file cannot be moved to a different device.";
    case errNoMoreFiles: return "There are no more files.";
    case errWriteProtect: return "The medium is write-protected.";
    case errNotReady: return "The device is not ready.";
    case errSharingViolation: return "The file is in use by another process.";
    case errLockViolation: return "A lock on the file could not be taken.";
    case errNotSupported: return "The request is not supported.";
    case errBadNetPath: return "The network path was not found.";
    case errNetNameDeleted: return "The network name is no longer available.";
    case errFileExists:
    case errAlreadyExists: return "The file already exists.";
    case errInvalidParameter: return "The parameter is incorrect.";
    case errBrokenPipe: return "The pipe has been ended.";
    case errDiskFull: return "There is not enough space on the disk.";
    case errDiskQuotaExceeded: return "The disk quota was exceeded.";
    case errInsufficientBuffer: return "The data area passed is too small.";
    case errInvalidName: return "The file name is not valid.";
    case errDirNotEmpty: return "The folder is not empty.";
    case errBusy: return "The resource is in use.";
    case errFilenameExcedRange: return "The file name is too long.";
    case errFileTooLarge: return "The file is too large.";
    case errDirectory: return "The name is not a folder.";
    case errIoDevice: return "An input/output error occurred.";
    case errTooManyLinks: return "The file has too many links.";
    case errCancelled: return "The operation was cancelled.";
    case errCantResolveFilename: return "The name cannot be resolved (too many symbolic links).";
    case errTimeout:
    case errWaitTimeout:
    case errSemTimeout: return "The operation timed out.";
    default: return "The operation failed.";
  }
}

std::string systemErrorText(uint32_t code) {
  // errInvalidFunction is the catch-all of errnoToWin, so the search would return the text of some
  // unrelated errno that merely has no mapping.
  if (code != errInvalidFunction && code != errSharingViolation) {
    // The errnos a number is most often made from come first; then any.
    static constexpr int preferred[] = {EACCES, ENOENT, ENOTDIR, ENOSPC, EEXIST, ENOMEM, EIO, EINVAL};
    // This relies on the GNU strerror_r, which returns the text's address and may or may not use
    // buf. The copy into a string is made before buf goes away.
    auto textOf = [](int err) {
      char buf[256];
      return std::string(::strerror_r(err, buf, sizeof buf));
    };
    // For errAccessDenied this finds EACCES; counting up from 1 would meet EPERM first and give
    // its text instead.
    for (int err : preferred)
      if (errnoToWin(err) == code) return textOf(err);
    // The lowest errno that maps to the number wins: for errNotSupported, ENOSYS (38) comes before
    // ENOTSUP (95). The count starts at 1, so errSuccess finds no errno and takes errorText's
    // wording.
    for (int err = 1; err < 134; ++err)
      if (errnoToWin(err) == code) return textOf(err);
  }
  return errorText(code);
}

}  // namespace pf

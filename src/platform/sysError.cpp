#include "platform/sysError.h"

#include <cerrno>

namespace pf {

static thread_local uint32_t t_lastError = 0;

uint32_t lastError() { return t_lastError; }
void setLastError(uint32_t code) { t_lastError = code; }

uint32_t errnoToWin(int err) {
  switch (err) {
    case 0: return errSuccess;
    case ENOENT: return errFileNotFound;
    case ENOTDIR: return errPathNotFound;
    case EACCES:
    case EPERM: return errAccessDenied;
    case EROFS: return errWriteProtect;
    case EBADF: return errInvalidHandle;
    case ENOMEM: return errNotEnoughMemory;
    case EMFILE:
    case ENFILE: return errTooManyOpenFiles;
    case EXDEV: return errNotSameDevice;
    case EAGAIN: return errSharingViolation;
    case EEXIST: return errFileExists;
    case EINVAL: return errInvalidParameter;
    case EPIPE: return errBrokenPipe;
    case ENOSPC:
    case EDQUOT: return errDiskFull;
    case ENAMETOOLONG: return errFilenameExcedRange;
    case ENOTEMPTY: return errDirNotEmpty;
    case EBUSY: return errBusy;
    case ETIMEDOUT: return errTimeout;
    case EISDIR: return errAccessDenied;
    case ENOTSUP: return errNotSupported;
    case EILSEQ: return errInvalidName;
    case ENODEV:
    case ENXIO:
    case ENOMEDIUM: return errNotReady;
    case ERANGE: return errInsufficientBuffer;
    case EIO: return errInvalidData;
    default: return errInvalidFunction;
  }
}

uint32_t setLastErrno(int err) {
  uint32_t code = errnoToWin(err);
  t_lastError = code;
  return code;
}

}  // namespace pf

// The last system error of the calling thread, as the Windows error numbers
// that callers compare and that the events log writes ("GLE").
#pragma once
#include <cstdint>

namespace pf {

// Windows error numbers the program compares against.
enum : uint32_t {
  errSuccess = 0,
  errInvalidFunction = 1,
  errFileNotFound = 2,
  errPathNotFound = 3,
  errTooManyOpenFiles = 4,
  errAccessDenied = 5,
  errInvalidHandle = 6,
  errNotEnoughMemory = 8,
  errInvalidData = 13,
  errOutOfMemory = 14,
  errNotSameDevice = 17,
  errWriteProtect = 19,
  errNotReady = 21,
  errSharingViolation = 32,
  errLockViolation = 33,
  errHandleEof = 38,
  errNotSupported = 50,
  errFileExists = 80,
  errInvalidParameter = 87,
  errBrokenPipe = 109,
  errDiskFull = 112,
  errInsufficientBuffer = 122,
  errInvalidName = 123,
  errDirNotEmpty = 145,
  errBusy = 170,
  errAlreadyExists = 183,
  errFilenameExcedRange = 206,
  errWaitTimeout = 258,
  errDirectory = 267,
  errTimeout = 1460,
};

// The thread's last system error (0 when none was recorded).
uint32_t lastError();
void setLastError(uint32_t code);

// Maps an errno value to the Windows error number and records it as the
// thread's last error; returns the mapped number.
uint32_t setLastErrno(int err);
uint32_t errnoToWin(int err);

}  // namespace pf

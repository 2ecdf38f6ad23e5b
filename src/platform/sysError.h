// The last system error of the calling thread, as the Windows error numbers
// that callers compare and that the events log writes ("GLE").
#pragma once
#include <cstdint>
#include <string>

namespace pf {

// Windows error numbers the program compares against or writes into logs.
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
  errNoMoreFiles = 18,
  errWriteProtect = 19,
  errNotReady = 21,
  errSeek = 25,
  errSharingViolation = 32,
  errLockViolation = 33,
  errHandleEof = 38,
  errHandleDiskFull = 39,
  errNotSupported = 50,
  errBadNetPath = 53,
  errDevNotExist = 55,
  errNetNameDeleted = 64,
  errFileExists = 80,
  errInvalidParameter = 87,
  errBrokenPipe = 109,
  errDiskFull = 112,
  errSemTimeout = 121,
  errInsufficientBuffer = 122,
  errInvalidName = 123,
  errNegativeSeek = 131,
  errDirNotEmpty = 145,
  errBadPathname = 161,
  errBusy = 170,
  errAlreadyExists = 183,
  errFilenameExcedRange = 206,
  errFileTooLarge = 223,
  errNoData = 232,
  errMoreData = 234,
  errWaitTimeout = 258,
  errDirectory = 267,
  errOperationAborted = 995,
  errNoAccess = 998,
  errIoDevice = 1117,
  errTooManyLinks = 1142,
  errCancelled = 1223,
  errDiskQuotaExceeded = 1295,
  errPrivilegeNotHeld = 1314,
  errCommitmentLimit = 1455,  // "paging file too small"
  errTimeout = 1460,
  errCantResolveFilename = 1921,
};

// The thread's last system error (0 when none was recorded).
uint32_t lastError();
void setLastError(uint32_t code);

// Maps an errno value to the Windows error number and records it as the
// thread's last error; returns the mapped number.
uint32_t setLastErrno(int err);
uint32_t errnoToWin(int err);

// As setLastErrno, for an error of a call on a path: ENOENT reads as "file
// not found" (2) when the folder that should hold the name exists and as
// "path not found" (3) when it does not, as callers tell the two apart.
uint32_t setLastErrnoForPath(int err, const char* path);

// A short English text for a Windows error number (for logs and messages).
const char* errorText(uint32_t code);

// The system's own text of a Windows error number, as the message boxes show
// it: the C library's text of the errno that maps to the number (EACCES for
// 5, ENOSPC for 112 ...), or errorText's where no errno stands for it alone
// (1, and 32, which a busy lock of our own also gives).
std::string systemErrorText(uint32_t code);

}  // namespace pf

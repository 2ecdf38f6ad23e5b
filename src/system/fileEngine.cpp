// File engine: handles, reads and writes, folder and file operations, paths and temp files.
#include "system/fileEngine.h"

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/conversion.h"
#include "core/memoryEngine.h"
#include "core/upcalls.h"
#include "platform/folders.h"
#include "platform/randomBytes.h"
#include "platform/xdgFolders.h"
#include "platform/sysError.h"
#include "platform/tempFolder.h"
#include "platform/thisProcess.h"
#include "platform/trash.h"
#include "system/debug.h"
#include "system/memoryFiles.h"
#include "system/uiServices.h"
#include "system/systemInfo.h"

namespace {

using namespace std::chrono_literals;

// ---- strings and names ---------------------------------------------------------------

std::string nameOf(const strBlock& s) { return strToFileName(s); }
std::u16string textOf(const strBlock& s) { return std::u16string(strView(s)); }
std::u16string textOfName(const std::string& bytes) {
  strBlock b = strFromFileName(bytes);
  std::u16string t = textOf(b);
  memFreeDA(&b);
  return t;
}
std::u16string ascii(const char* s) { return std::u16string(s, s + std::strlen(s)); }

// Replaces the text of a block (the old text is freed).
void setText(strBlock* s, std::u16string_view v) {
  // The new block is made before the old one is freed, so v may be a view into the text of s
  // itself.
  strBlock n = strFromView(v);
  strMove(s, &n, false);
}

// A copy of the block that never carries strTempMark, for handing a path on
// to a routine that would free a marked one.
strBlock unmarked(const strBlock& s) {
  // The text still belongs to s, so the copy must not be freed and must not be used after s is
  // gone.
  strBlock c = s;
  c.cacheIndex = -1;
  return c;
}

// ---- error mapping -------------------------------------------------------------------

enum : unsigned {
  mapPathNotFound = 1,  // path not found (3) as not found (`stFileNotFound`) too
  mapExists = 2,        // file exists (80) and already exists (183) as `stFileExists`
  mapSharing = 4,       // sharing violation (32) as `stSharingViolation`
};

// Errors with a status of their own come first. The three rule bits add more cases, and what is
// left becomes the caller's fallback. For example error 80 gives `stFileExists` with mapExists
// set, but `other` without it.
statusCode mapSysError(uint32_t e, unsigned rules, statusCode other) {
  switch (e) {
    case pf::errSuccess: return stOk;
    case pf::errFileNotFound: return stFileNotFound;
    case pf::errPathNotFound:
      if (rules & mapPathNotFound) return stFileNotFound;
      break;
    case pf::errAccessDenied:
    case pf::errWriteProtect: return stAccessDenied;
    case pf::errFileExists:
    case pf::errAlreadyExists:
      if (rules & mapExists) return stFileExists;
      break;
    case pf::errSharingViolation:
      if (rules & mapSharing) return stSharingViolation;
      break;
    default: break;
  }
  return other;
}

// The system's own number as a status, for the routines that return it.
statusCode ownNumber(uint32_t e) { return static_cast<statusCode>(e); }

// Runs an operation until it succeeds, or the retry question (when asked)
// ends it: try again repeats, cancel gives `stRetryCancelled`, continue returns the error.
template <class Op>
statusCode withRetryQuestion(Op op, bool ask, uint32_t verb, const strBlock& path, uint32_t* sysError,
                             statusCode (*map)(uint32_t)) {
  for (;;) {
    uint32_t e = op();
    if (e == pf::errSuccess) return stOk;
    // Each failed attempt overwrites the number and a later success does not clear it, so it means
    // something only together with a failing status. After a sharing violation, "try again" and a
    // success, the result is stOk while the number still says 32.
    if (sysError) *sysError = e;
    if (ask) {
      uint16_t answer = uiAskRetry(e, verb, path);
      // There is no limit on the attempts here: the loop runs as long as the answer is to try
      // again.
      if (answer == uiAnswerTryAgain) continue;
      if (answer == uiAnswerCancel) return stRetryCancelled;
    }
    return map(e);
  }
}

// Errors without a status of their own come back as the system's number, so a caller of copy, move
// or create may see values outside the named statuses.
statusCode mapCreateCopyMove(uint32_t e) { return mapSysError(e, mapExists, ownNumber(e)); }

// ---- time -----------------------------------------------------------------------------

constexpr int64_t unixToFileTimeSeconds = 11644473600LL;
constexpr int64_t unix1960 = -315619200LL;  // 1960-01-01 00:00 UTC

// Counts 100 ns steps since 1601, so Unix time 0 becomes 116444736000000000. Times before 1601
// would wrap in the unsigned result and give 0 instead.
fileTime toFileTime(const timespec& t) {
  if (t.tv_sec < -unixToFileTimeSeconds) return 0;
  return static_cast<uint64_t>(t.tv_sec + unixToFileTimeSeconds) * 10000000ull +
         static_cast<uint64_t>(t.tv_nsec) / 100;
}

// The inverse of toFileTime. The whole seconds are made signed before the offset is taken off, so
// times between 1601 and 1970 come out as negative Unix seconds, with tv_nsec still positive.
timespec fromFileTime(fileTime ft) {
  timespec ts;
  ts.tv_sec = static_cast<time_t>(static_cast<int64_t>(ft / 10000000ull) - unixToFileTimeSeconds);
  ts.tv_nsec = static_cast<long>((ft % 10000000ull) * 100);
  return ts;
}

// Whole minutes since 1960, with 0 for anything earlier. Unix time 0 gives 315619200 / 60 =
// 5260320, and seconds within a minute are dropped.
uint32_t rwFromSeconds(int64_t seconds) {
  int64_t m = (seconds - unix1960) / 60;
  return m < 0 ? 0 : static_cast<uint32_t>(m);
}

}  // namespace

fileTime feTimespecToFileTime(const timespec& t) { return toFileTime(t); }

// Splits the local clock into minutes since 1960 and the milliseconds within that minute (0 to
// 59999). Both come from one clock reading, so they belong together; two readings could fall on
// either side of a minute's end.
void feTempNameStamp(uint32_t* rw, int64_t* msInMinute) {
  pf::wallClock c = pf::clockNow();
  *rw = rwFromSeconds(c.localSeconds);
  int64_t sec = (c.localSeconds - unix1960) % 60;
  *msInMinute = sec * 1000 + c.millis;
}

std::string feStampName(const char* prefix, const char* suffix) {
  uint32_t rw;
  int64_t ms;
  feTempNameStamp(&rw, &ms);
  char name[64];
  std::snprintf(name, sizeof name, "-%lld.%lld-%lld", static_cast<long long>(rw), static_cast<long long>(ms),
                static_cast<long long>(pf::threadId()));
  return std::string(prefix ? prefix : "") + name + (suffix ? suffix : "");
}

namespace {

fileTime pickTime(const pf::fileInfo& fi, uint32_t selector) {
  switch (selector) {
    case feTimeCreation: return toFileTime(fi.created);
    case feTimeModification: return toFileTime(fi.modified);
    case feTimeLastAccess: return toFileTime(fi.accessed);
    default: return 0;
  }
}

std::string withoutTrailingSlash(std::string p) {
  // The root "/" keeps its slash, as it would otherwise become an empty path.
  if (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

}  // namespace

// 600000000 steps of 100 ns make a minute, and 188814240 minutes lie between 1601 and 1960.
// Earlier times give 0 instead of wrapping, which also covers the 0 that the time getters return
// on failure.
uint32_t feFileTimeToRwTime(fileTime ft) {
  uint64_t minutes = ft / 600000000ull;
  return minutes < 188814240ull ? 0 : static_cast<uint32_t>(minutes - 188814240ull);
}

// ==== path form and existence ================================================================

uint64_t feLongPath(const strBlock& path, char16_t* buf) {
  if (!buf) return 0;
  // No prefix form here: the path is copied as it is, as far as the buffer goes.
  return strToWideBuffer(path, buf, fePathUnits);
}

// The system's number is stored only when the lookup fails. An empty path is answered with false
// without touching it, so callers should set it beforehand if they read it.
bool feExists(const strBlock& path, uint32_t* sysError) {
  std::string p = nameOf(path);
  if (p.empty()) return false;
  pf::fileInfo fi;
  uint32_t e = pf::infoOfPath(p.c_str(), &fi);
  if (e != pf::errSuccess && sysError) *sysError = e;
  return e == pf::errSuccess;
}

bool feIsFolder(const strBlock& path) {
  std::string p = nameOf(path);
  return !p.empty() && pf::isFolder(p.c_str());
}

statusCode feAddBackslash(strBlock* path) {
  if (!path) return stOk;
  std::u16string_view v = strView(*path);
  // An empty path stays empty; a slash added to it would turn it into the root folder.
  if (!v.empty() && v.back() != u'/') setText(path, std::u16string(v) + u'/');
  return stOk;
}

statusCode feRemoveBackslash(strBlock* path) {
  if (!path) return stOk;
  std::u16string_view v = strView(*path);
  // The count is in bytes and a character takes two, so 2 cuts exactly the slash.
  if (!v.empty() && v.back() == u'/') memTruncateDA(path, path->count - 2);
  return stOk;
}

// ==== handles ===================================================================================

namespace {

void sleepFor(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
// Atomic, because a test may swap the pause while other threads are opening files.
std::atomic<void (*)(uint32_t)> g_retryPause{sleepFor};

// Opens with the sharing retries: 4 more attempts 10 ms apart, or 10 more
// 100 ms apart with the long retry; a violation through all of them is `stSharingViolation`.
statusCode openWithRetries(const std::string& p, unsigned flags, bool longRetry, fileHandle* out, int dirFd = AT_FDCWD) {
  // The first try counts too: 5 attempts with 4 pauses wait 40 ms in all, 11 attempts with 10
  // pauses wait a second. The caller's thread is blocked for that long.
  const int attempts = longRetry ? 11 : 5;
  const uint32_t pauseMs = longRetry ? 100 : 10;
  for (int i = 1;; ++i) {
    uint32_t e = pf::openFileAt(dirFd, p.c_str(), flags, out);
    if (e == pf::errSuccess) return stOk;
    // Only a sharing violation can pass by waiting, so other errors end the loop at once. A
    // missing folder in the path counts as a missing file.
    if (e != pf::errSharingViolation) return mapSysError(e, mapPathNotFound, stFail);
    if (i >= attempts) return stSharingViolation;
    g_retryPause.load()(pauseMs);
  }
}

// Two values stand for "no handle": 0, which callers pass to have the path used instead, and
// noFile, which the open routines store before they try.
bool noHandle(fileHandle h) { return h == 0 || h == pf::noFile; }

}  // namespace

void feSetOpenRetryPauseForTests(void (*pause)(uint32_t ms)) { g_retryPause.store(pause ? pause : sleepFor); }

statusCode feOpen(const strBlock& path, fileHandle* out, bool write, uint8_t attributes, bool longRetry) {
  if (!out) return stFail;
  *out = pf::noFile;
  // From here on *out holds noFile, so a caller may hand it to feClose after a failed open.
  std::string p = nameOf(path);
  if (p.empty()) return stFileNotFound;
  // A folder is opened as a folder even when writing is asked for; setTimes depends on this to
  // change folder times through the same call. An attributes value of 1 asks for write access just
  // as `write` does.
  unsigned flags = pf::isFolder(p.c_str()) ? pf::openFolder
                   : (write || attributes == 1) ? pf::openReadWrite
                                                : pf::openRead;
  return openWithRetries(p, flags, longRetry, out);
}

// Opens a name relative to the folder handle dirFd. Unlike feOpen it does not look whether the
// name is a folder, and it takes the name as bytes, without a conversion.
statusCode feOpenAt(int dirFd, const std::string& name, fileHandle* out, bool write, bool longRetry) {
  if (!out) return stFail;
  *out = pf::noFile;
  if (name.empty()) return stFileNotFound;
  return openWithRetries(name, write ? pf::openReadWrite : pf::openRead, longRetry, out, dirFd);
}

statusCode feCreate(const strBlock& path, fileHandle* out, bool hidden, bool inheritable) {
  // Hidden is a matter of the name on Linux (a leading dot), except on FAT
  // volumes, whose entries keep the attribute.
  if (!out) return stFail;
  *out = pf::noFile;
  std::string p = nameOf(path);
  if (p.empty()) return ownNumber(pf::errPathNotFound);
  // The file must be new: an existing one is left as it is and reported as `stFileExists`.
  // feCreateTempFile and the write probes build on this to never take over a file that is already
  // there.
  uint32_t e = pf::openFile(p.c_str(), pf::openCreateNew | (inheritable ? pf::openInheritable : 0u), out);
  // The attribute is an extra: its result is not looked at, and the create counts as done without
  // it.
  if (e == pf::errSuccess && hidden) pf::setHiddenAttribute(*out);
  return mapSysError(e, mapExists, ownNumber(e));
}

statusCode feClose(fileHandle h) {
  // Closing "no handle" is a success, so cleanup code need not test first.
  if (noHandle(h)) return stOk;
  if (pf::closeFile(h) != pf::errSuccess) {
    logErr(-1, LOGSRC, __LINE__, h);
    return stFail;
  }
  return stOk;
}

statusCode feSeek(fileHandle h, uint64_t offset) {
  if (noHandle(h)) return stInvalid;
  // Positions the handle itself; the reads and writes below pass their own offsets instead.
  if (pf::seekTo(h, offset) != pf::errSuccess) {
    logErr(-1, LOGSRC, __LINE__, static_cast<int64_t>(offset));
    return stFail;
  }
  return stOk;
}

statusCode feTruncate(fileHandle h, uint64_t offset) {
  if (feSeek(h, offset) == stOk) pf::truncateFile(h, offset);
  return stOk;
}

statusCode feHandleSize(fileHandle h, int64_t* size) {
  int64_t n = noHandle(h) ? -1 : pf::fileSizeOf(h);
  if (n < 0) return stFail;
  if (size) *size = n;
  return stOk;
}

// A handle other than 0 wins and the path is not looked at, even when the handle turns out to be
// unusable. With 0 the path is opened just for the question and closed again. -1 stands for any
// failure.
int64_t feGetSize(fileHandle h, const strBlock& path) {
  if (h != 0) {
    int64_t n;
    return feHandleSize(h, &n) == stOk ? n : -1;
  }
  fileHandle fd;
  if (feOpen(path, &fd, false, 0, false) != stOk) return -1;
  int64_t n;
  statusCode st = feHandleSize(fd, &n);
  feClose(fd);
  return st == stOk ? n : -1;
}

// ==== reads and writes ==============================================================================

statusCode readFile(fileHandle h, uint64_t offset, uint64_t count, void* buf, bool quiet) {
  if (noHandle(h)) return stInvalid;
  if (count == 0) return stOk;
  if (!buf) return stFail;
  // Reads go out in segments of at most 0x0FFFFFFF bytes, even when memory is plentiful.
  uint64_t segment = std::min<uint64_t>(count, 0x0FFFFFFF);
  memStatus ms = memLastStatus();
  // The stored memory status is enough for the first estimate; it is fetched only if there is none
  // yet.
  if (ms.totalPhysical == 0) memGetStatus(&ms);
  uint64_t smaller = std::min(ms.totalPhysical, ms.totalVirtual);
  // A read of more than a third of the memory is cut into smaller steps. With 6 GB as the smaller
  // total this starts above 2 GB. The current figures are fetched again, because the segment
  // depends on what is free now.
  if (smaller && smaller / 3 < count) {
    memGetStatus(&ms);
    // With less than 32 MiB free the segment is a third of it, so 24 MiB free gives 8 MiB;
    // otherwise it is 32 MiB. Should nothing be reported as free, 64 KiB keep the loop below
    // moving.
    segment = ms.availPhysical < 0x2000000 ? ms.availPhysical / 3 : 0x2000000;
    if (segment == 0) segment = 0x10000;
    if (!quiet)
      logMsg(logDetail, "readFile: forcing segmented read to accomodate huge data amount...", static_cast<int64_t>(count),
             static_cast<int64_t>(ms.availPhysical), LOGSRC, __LINE__);
  }
  auto* p = static_cast<uint8_t*>(buf);
  uint64_t done = 0;
  while (done < count) {
    uint64_t n = std::min(segment, count - done);
    int64_t r = pf::readAt(h, offset + done, p + done, n);
    if (r <= 0) {
      // A read of 0 bytes is no error to the system, so the end of file is set by hand for the log
      // line below and for callers that ask for the last error.
      if (r == 0) pf::setLastError(pf::errHandleEof);
      if (!quiet)
        logFmt(logNormal, LOGSRC, __LINE__, "readFile error: offset:%llu, segment:%llu, read:%llu", offset, segment,
               done);
      break;
    }
    done += static_cast<uint64_t>(r);
    // A short read is taken as the end of the file and is not continued.
    if (static_cast<uint64_t>(r) < n) {
      pf::setLastError(pf::errHandleEof);
      break;
    }
  }
  // All or nothing for the caller: a region that reaches past the end fails, although the buffer
  // may already hold its first part.
  if (done == count) return stOk;
  if (!quiet) logErr(pf::lastError(), LOGSRC, __LINE__, static_cast<int64_t>(count), static_cast<int64_t>(done));
  return stFail;
}

namespace {

// Sharing and lock violations count as access denied here, unlike in mapSysError, where a sharing
// violation can have a status of its own.
statusCode mapWriteError(uint32_t e) {
  switch (e) {
    case pf::errAccessDenied:
    case pf::errWriteProtect:
    case pf::errSharingViolation:
    case pf::errLockViolation: return stAccessDenied;
    case pf::errDiskFull:
    case pf::errHandleDiskFull:
    case pf::errDiskQuotaExceeded: return stDiskFull;
    default: return stFail;
  }
}

statusCode writeFailed(const char* which, int line, uint64_t written, uint64_t asked) {
  // The last error is taken before anything is logged, so that logging cannot replace it. For the
  // same reason this has to be called straight after the failed write.
  uint32_t e = pf::lastError();
  logFmt(logDetail, LOGSRC, line, "%s failed, only %llu of %llu bytes written", which, written, asked);
  return mapWriteError(e);
}

}  // namespace

statusCode feW2f(fileHandle h, uint64_t offset, uint32_t count, const void* buf) {
  if (noHandle(h)) return stInvalid;
  if (count == 0) return stOk;
  if (!buf) return stFail;
  uint64_t written = 0;
  // Fewer bytes than asked for is a failure, even if some have reached the file.
  if (pf::writeAt(h, offset, buf, count, &written) == static_cast<int64_t>(count)) return stOk;
  return writeFailed("feW2f", __LINE__, written, count);
}

statusCode feA2f(fileHandle h, uint32_t count, const void* buf) {
  if (noHandle(h)) return stInvalid;
  if (count == 0) return stOk;
  if (!buf) return stFail;
  uint64_t written = 0;
  if (pf::appendData(h, buf, count, &written) == static_cast<int64_t>(count)) return stOk;
  return writeFailed("feA2f", __LINE__, written, count);
}

namespace {

// The status of a whole-file write that failed, with its line; a
// write-protected target is refused so before anything is written.
statusCode wholeFileFailed(uint32_t e, const strBlock& path, const char* what) {
  // Not found is sorted out first, because mapWriteError would turn it into the general `stFail`.
  const statusCode st = e == pf::errFileNotFound || e == pf::errPathNotFound ? statusCode{stFileNotFound} : mapWriteError(e);
  logMsgStr(logNormal, unmarked(path), what, 0, st, e, LOGSRC, __LINE__);
  return st;
}

}  // namespace

statusCode feWriteWholeFile(const strBlock& path, const void* bytes, uint64_t n) {
  std::string p = nameOf(path);
  if (p.empty()) return stFileNotFound;
  // Another of our handles writing the file counts as a sharing violation,
  // with the retries of an open.
  for (int i = 1; pf::fileInUse(p.c_str()); ++i) {
    // Five checks with four pauses, so about 40 ms at most. This pause is fixed: the one set by
    // feSetOpenRetryPauseForTests does not apply here.
    if (i >= 5) return stSharingViolation;
    std::this_thread::sleep_for(10ms);
  }
  uint32_t e = pf::replaceFileContents(p.c_str(), bytes, n);
  return e == pf::errSuccess ? statusCode{stOk} : wholeFileFailed(e, path, "feWriteWholeFile: file not written: ");
}

// First half of a two-step write: `r` carries the state from here to feReplaceCommit. Only a begin
// that returned stOk may be followed by a commit.
statusCode feReplaceBegin(const strBlock& path, pf::replacement* r) {
  std::string p = nameOf(path);
  if (p.empty() || !r) return stFileNotFound;
  uint32_t e = pf::replaceBegin(p.c_str(), r);
  return e == pf::errSuccess ? statusCode{stOk} : wholeFileFailed(e, path, "feReplaceBegin: file not written: ");
}

// With noReplace a target that exists by now is reported as `stFileExists`. That is tested before
// mapWriteError, which has no such case and would give `stFail`.
statusCode feReplaceCommit(pf::replacement* r, bool noReplace) {
  uint32_t e = pf::replaceCommit(r, noReplace);
  if (e == pf::errAlreadyExists) return stFileExists;
  return e == pf::errSuccess ? statusCode{stOk} : mapWriteError(e);
}

// Checks text rather than mere encoding: control characters except tab, line feed and carriage
// return make the answer false, and so does 0x7F. Up to three bytes behind len may be looked at
// when a character starts near the end, so the buffer must reach that far; feRsFile allocates 8
// spare bytes for it.
bool feIsUtf8(const uint8_t* b, uint64_t len, bool cutTail) {
  if (!b) return false;
  auto in = [&](uint64_t k, uint8_t lo, uint8_t hi) { return b[k] >= lo && b[k] <= hi; };
  uint64_t i = 0;
  while (i < len) {
    uint8_t c = b[i];
    uint64_t n = 0;
    if (c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c <= 0x7E)) {
      n = 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
      if (in(i + 1, 0x80, 0xBF)) n = 2;
    } else if (c == 0xE0) {
      // The second byte starts at A0, because lower values would be an overlong form of a shorter
      // sequence. The F0 case below raises its lower limit to 90 for the same reason.
      if (in(i + 1, 0xA0, 0xBF) && in(i + 2, 0x80, 0xBF)) n = 3;
    } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
      if (in(i + 1, 0x80, 0xBF) && in(i + 2, 0x80, 0xBF)) n = 3;
    } else if (c == 0xED) {
      // Stops at 9F, which leaves out the surrogates D800 to DFFF.
      if (in(i + 1, 0x80, 0x9F) && in(i + 2, 0x80, 0xBF)) n = 3;
    } else if (c == 0xF0) {
      if (in(i + 1, 0x90, 0xBF) && in(i + 2, 0x80, 0xBF) && in(i + 3, 0x80, 0xBF)) n = 4;
    } else if (c >= 0xF1 && c <= 0xF3) {
      if (in(i + 1, 0x80, 0xBF) && in(i + 2, 0x80, 0xBF) && in(i + 3, 0x80, 0xBF)) n = 4;
    } else if (c == 0xF4) {
      // Stops at 8F, as U+10FFFF is the last code point.
      if (in(i + 1, 0x80, 0x8F) && in(i + 2, 0x80, 0xBF) && in(i + 3, 0x80, 0xBF)) n = 4;
    }
    // A single byte left at the end is forgiven when the caller says that the text was cut there.
    // With two or more bytes left the sequence must be valid, so the bytes behind len have to be
    // the real ones.
    if (n == 0) return cutTail && len - i < 2;
    i += n;
  }
  return true;
}

strBlock feRsFile(fileHandle h, uint64_t offset, uint64_t count, uint32_t encoding) {
  int64_t size = noHandle(h) ? -1 : pf::fileSizeOf(h);
  // Failures and an empty region look alike to the caller: both give an empty text. Only the
  // reason in the log or the last error tells them apart.
  if (size < 0 || offset >= static_cast<uint64_t>(size)) return strFromView(u"");
  uint64_t remain = static_cast<uint64_t>(size) - offset;
  // 0xFFFFFFFF means "to the end of the file", and a larger region is cut to what is there.
  if (count == 0xFFFFFFFFull || count > remain) count = remain;
  if (count == 0) return strFromView(u"");
  // The bytes and the text made of them must fit, or nothing is read.
  if (count > strMaxChars || !memRegionFits(3 * count)) {
    logMsg(logNormal, "feRsFile: region too large to hold as text, not read", static_cast<int64_t>(count), 0, LOGSRC,
           __LINE__);
    pf::setLastError(pf::errNotEnoughMemory);
    return strFromView(u"");
  }
  // Four bytes more where the file has them, so that a character cut by the
  // region's end can still be checked.
  uint64_t toRead = remain >= count + 4 ? count + 4 : count;
  // Zero-filled with 8 bytes to spare: a region of one byte can still be tested for marks and
  // zeros below, and feIsUtf8 can look past the end.
  auto* buf = static_cast<uint8_t*>(std::calloc(count + 8, 1));
  if (!buf) return strFromView(u"");
  if (readFile(h, offset, toRead, buf, false) != stOk) {
    std::free(buf);
    return strFromView(u"");
  }
  uint64_t skip = 0;
  bool bigEndian = false;
  if (encoding != encUtf8Unchecked) {
    // The mark counts only when the region holds it (the buffer's second
    // byte may lie behind a region of one byte).
    if (count >= 2 && buf[0] == 0xFF && buf[1] == 0xFE) {
      encoding = encUtf16le;
      skip = 2;
    } else if (count >= 2 && buf[0] == 0xFE && buf[1] == 0xFF) {
      encoding = encUtf16le;  // UTF-16 with the big-endian mark
      bigEndian = true;
      skip = 2;
    } else if (buf[0] == 0xEF && buf[1] == 0xBB) {
      encoding = encUtf8;
    }
    // Bytes that are not valid UTF-8 are read as ANSI instead, for the mark is no proof and
    // neither is the caller's word. With count < remain the region ends inside the file, so a
    // character cut at its end is not held against it.
    if (encoding == encUtf8 && !feIsUtf8(buf, count, count < remain)) {
      logMsg(logDetail, "feRsFile: correcting UTF8 to ANSI based on file content...!", static_cast<int64_t>(count),
             static_cast<int64_t>(reinterpret_cast<uintptr_t>(buf)), LOGSRC, __LINE__, -1, true);
      encoding = encAnsi;
    }
  }
  strBlock out{};
  // Four leading zero bytes count as no text at all. For a region shorter than four bytes the rest
  // is zero from calloc, so a one-byte region holding 0 also ends here.
  if (buf[0] == 0 && buf[1] == 0 && buf[2] == 0 && buf[3] == 0) {
    out = strFromView(u"");
  } else if (encoding == encAnsi) {
    std::u16string t(count, u'\0');
    for (uint64_t i = 0; i < count; ++i) t[i] = strAnsiToWideChar(buf[i]);
    out = strFromView(t);
  } else if (encoding == encUtf16le) {
    // An odd last byte is dropped: 7 bytes with a mark leave 5, which make two characters.
    uint64_t units = (count - skip) / 2;
    std::u16string t(units, u'\0');
    // Offset of the low byte in each pair. For the big-endian bytes 00 41 it is 1, and the result
    // is 0x41, the letter A.
    const int low = bigEndian ? 1 : 0;
    for (uint64_t i = 0; i < units; ++i)
      t[i] = static_cast<char16_t>(buf[skip + 2 * i + low] | (buf[skip + 2 * i + 1 - low] << 8));
    out = strFromView(t);
  } else {
    out = strFromUtf8(buf, count);
    // A conversion without data is replaced by an empty text, so the caller gets the same kind of
    // result as on the other ways out.
    if (!memDAHasData(&out)) out = strFromView(u"");
  }
  std::free(buf);
  return out;
}

statusCode feWriteText(fileHandle h, strBlock text, uint32_t encoding, bool append, bool truncate) {
  // An empty text is refused, so this routine cannot be used to empty a file. A marked text is
  // freed on this way out too.
  if (noHandle(h) || strLength(text) == 0) {
    strFreeIfTemp(&text);
    return stFail;
  }
  DA converted{};
  const void* bytes = nullptr;
  uint64_t n = 0;
  switch (encoding) {
    case encAnsi: converted = strToAnsi(text); break;
    case encUtf8:
    case encUtf8Unchecked: converted = strToUtf8(text); break;
    case encUtf16le:
      // UTF-16 is written straight from the block without a copy, and no byte order mark is put in
      // front. The text must therefore not be freed before the write below.
      bytes = text.data;
      n = text.count;
      break;
    default: break;  // nothing to write
  }
  if (converted.data) {
    bytes = converted.data;
    n = converted.count;
  }
  statusCode st = stOk;
  // feA2f and feW2f take a 32-bit count, and a larger one would be cut silently by the cast.
  if (n > 0xFFFFFFFFull) {
    st = stFail;
  } else if (n > 0) {
    if (append) {
      st = feA2f(h, static_cast<uint32_t>(n), bytes);
    } else {
      st = feW2f(h, 0, static_cast<uint32_t>(n), bytes);
      // Cut only after the write has succeeded: a new text shorter than the old one leaves no
      // remains behind it, and a failed write does not shorten the file.
      if (st == stOk && truncate) feTruncate(h, n);
    }
  }
  memFreeDA(&converted);
  strFreeIfTemp(&text);
  return st;
}

statusCode copyFileData(fileHandle source, uint64_t sourceOffset, uint64_t count, fileHandle target,
                        uint64_t targetOffset) {
  if (count == 0) return stOk;
  auto started = std::chrono::steady_clock::now();
  memStatus ms{};
  memGetStatus(&ms);
  const uint64_t avail = ms.availPhysical;
  // The full count is kept for the messages, as `count` shrinks by what the kernel has copied.
  const uint64_t whole = count;
  uint64_t inKernel = 0;
  // The size passed in is that of the buffer, with 0 for a copy done by the kernel alone. The text
  // is built only if the level, the preference and the log all want it.
  const auto logCopied = [&](uint64_t size) {
    if (prefsUp().getInt(prfLoggingLevel) > logNormal && prefsUp().getBool(prfScnShowPerformanceStats) &&
        logLevelWritten(logDetail)) {
      auto ms2 = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
      char copiedText[cnvSizeBufferSize];
      cnvBytesToText(whole, copiedText, 4, sizeof copiedText);
      const std::string text = strFormatAnsi("copyFileData: copied %s in %lums", copiedText, int64_t(ms2.count()));
      logMsg(logDetail, text.c_str(), static_cast<int64_t>(avail), static_cast<int64_t>(size), LOGSRC, __LINE__);
    }
  };
  // A source that holds the whole region is copied by the kernel, without
  // a buffer here (the previews' gigabytes of a catalog's save); what it
  // does not copy, and a region beyond the source's end, go the buffered
  // way below, whose failures are the ones reported.
  if (const int64_t have = pf::fileSizeOf(source); have >= 0 && uint64_t(have) >= sourceOffset &&
                                                    uint64_t(have) - sourceOffset >= count) {
    // A file size of -1 (unknown) skips this way. The test above subtracts the offset from the
    // size rather than adding it to the count, so large values cannot overflow.
    inKernel = pf::copyRange(source, sourceOffset, target, targetOffset, count);
    if (inKernel == count) {
      logCopied(0);
      return stOk;
    }
    // The buffered loop takes over right behind the bytes already copied instead of starting
    // again.
    sourceOffset += inKernel;
    targetOffset += inKernel;
    count -= inKernel;
  }
  uint64_t size = 0x2000000;
  // The buffer grows with the amount if memory allows: 32 MiB as a rule, 128 MiB above 320 million
  // bytes, 256 MiB above 750 million. All of these fit the 32-bit count of feW2f.
  if (count > 750000000ull) size = avail > 600000000ull ? 0x10000000 : 0x2000000;
  else if (count > 320000000ull) size = avail > 300000000ull ? 0x8000000 : 0x2000000;
  // The buffer should leave some memory free. With 30000000 bytes available the limit is 25000000,
  // so the 32 MiB buffer is replaced by one of 15000000.
  if (avail && static_cast<double>(size) > static_cast<double>(avail) / 1.2) size = avail / 2;
  size = std::min(size, count);
  // Reached when a single byte is reported as available and the halving gives 0; without it the
  // loop below would never advance.
  if (size == 0) size = std::min<uint64_t>(count, 0x10000);
  void* buf = std::malloc(size);
  if (!buf) {
    logMsg(logNormal, "copyFileData: could not allocate buffer!", static_cast<int64_t>(size), static_cast<int64_t>(avail),
           LOGSRC, __LINE__);
    memStats();
    // A failed buffer of up to 10000000 bytes ends the copy. Larger ones get two more chances,
    // first with 32 MiB and then with 8 MiB.
    if (size <= 10000000) return stNoBuffer;
    size = std::min<uint64_t>(0x2000000, count);
    buf = std::malloc(size);
    if (!buf) {
      size = std::min<uint64_t>(0x800000, count);
      buf = std::malloc(size);
    }
    if (!buf) {
      logMsg(logNormal, "copyFileData: could not even allocate fallback buffer!", 8388608, static_cast<int64_t>(count),
             LOGSRC, __LINE__);
      return stNoBuffer;
    }
  }
  uint64_t copied = 0;
  while (copied < count) {
    uint64_t chunk = std::min(size, count - copied);
    // The last chunk is cut to what is left, because readFile fails when it cannot fill the whole
    // count.
    statusCode st = readFile(source, sourceOffset + copied, chunk, buf, false);
    if (st == stOk) st = feW2f(target, targetOffset + copied, static_cast<uint32_t>(chunk), buf);
    if (st != stOk) {
      std::free(buf);
      // Counts both ways of copying. The target keeps these bytes; undoing a partial copy is up to
      // the caller.
      logFmt(logDetail, LOGSRC, __LINE__, "feCopyFileData failed. only %llu of %llu bytes copied.", inKernel + copied, whole);
      return st;
    }
    copied += chunk;
  }
  std::free(buf);
  logCopied(size);
  return stOk;
}

// ==== times ====================================================================================

fileTime feGetFolderTime(const strBlock& path, uint32_t selector) {
  std::string p = withoutTrailingSlash(nameOf(path));
  pf::fileInfo fi;
  // 0 stands for "no time": it comes back for an empty path, for a failed lookup and from pickTime
  // for an unknown selector.
  if (p.empty() || pf::infoOfPath(p.c_str(), &fi, false) != pf::errSuccess) return 0;
  return pickTime(fi, selector);
}

statusCode feGetFolderTimes(const strBlock& path, fileTime* created, fileTime* modified) {
  std::string p = withoutTrailingSlash(nameOf(path));
  pf::fileInfo fi;
  if (p.empty() || pf::infoOfPath(p.c_str(), &fi, false) != pf::errSuccess) return stFail;
  if (created) *created = toFileTime(fi.created);
  if (modified) *modified = toFileTime(fi.modified);
  return stOk;
}

namespace {
bool timesOfHandle(fileHandle h, pf::fileInfo* fi) {
  if (pf::infoOfHandle(h, fi) == pf::errSuccess) return true;
  logErr(-1, LOGSRC, __LINE__, h);
  return false;
}
}  // namespace

fileTime feGetFileTime(fileHandle h, const strBlock& path, uint32_t selector) {
  pf::fileInfo fi;
  // As in feGetSize, a handle other than 0 decides alone. Otherwise folders are looked up by path
  // and files are opened for a moment.
  if (h != 0) return timesOfHandle(h, &fi) ? pickTime(fi, selector) : 0;
  if (strLength(path) == 0) return 0;
  if (feIsFolder(path)) return feGetFolderTime(path, selector);
  fileHandle fd;
  if (feOpen(path, &fd, false, 0, false) != stOk) return 0;
  fileTime t = timesOfHandle(fd, &fi) ? pickTime(fi, selector) : 0;
  feClose(fd);
  return t;
}

statusCode feGetFileTimes(fileHandle h, const strBlock& path, fileTime* created, fileTime* modified) {
  pf::fileInfo fi;
  bool opened = false;
  if (h == 0) {
    // An empty path is a success here, while feGetFolderTimes answers it with stFail.
    if (strLength(path) == 0) return stOk;  // nothing to read: the times stay as they are
    if (feIsFolder(path)) return feGetFolderTimes(path, created, modified);
    statusCode st = feOpen(path, &h, false, 0, false);
    if (st != stOk) return st;
    opened = true;
  }
  if (timesOfHandle(h, &fi)) {
    if (created) *created = toFileTime(fi.created);
    if (modified) *modified = toFileTime(fi.modified);
  }
  if (opened) feClose(h);
  return stOk;
}

statusCode feFileFacts(const strBlock& path, fileFacts* out) {
  pf::fileInfo fi;
  const uint32_t e = pf::infoOfPath(strToFileName(path).c_str(), &fi);
  // A failure leaves *out untouched. Errors without a mapping come back as the system's own
  // number.
  if (e != pf::errSuccess) return mapSysError(e, mapPathNotFound, ownNumber(e));
  out->size = fi.size;
  out->isFolder = fi.isFolder;
  out->modified = toFileTime(fi.modified);
  // Not every file system records a creation time; 0 says so, instead of passing off another time
  // as one.
  out->created = fi.hasBirthTime ? toFileTime(fi.created) : 0;
  return stOk;
}

namespace {

// Sets the times (each only when given) on the handle or the path, with the
// retry question of the verb "modifying".
statusCode setTimes(fileHandle h, const strBlock& path, const fileTime* created, const fileTime* modified, bool ask,
                    uint32_t* sysError) {
  // A path that cannot be opened ends the attempt with the open's status.
  statusCode openFailed = stOk;
  // The file is opened and closed within each attempt, so a handle is not held while the user
  // thinks about the question, and "try again" starts with a new open.
  statusCode st = withRetryQuestion(
      [&]() -> uint32_t {
        fileHandle fd = h;
        bool opened = false;
        if (h == 0) {
          openFailed = strLength(path) == 0 ? statusCode{stFail} : feOpen(path, &fd, true, 1, false);
          // Reporting success ends the loop without asking the user; the real status waits in
          // openFailed and is returned after the loop. The retry question is thus for errors of
          // setting the times only, since feOpen has its own retries.
          if (openFailed != stOk) return pf::errSuccess;
          opened = true;
        }
        // A time that was not given becomes a null pointer in the call below, which leaves that
        // time of the file as it is.
        timespec c = created ? fromFileTime(*created) : timespec{};
        timespec m = modified ? fromFileTime(*modified) : timespec{};
        bool creationLeft = false;
        uint32_t e = pf::setFileTimes(fd, created ? &c : nullptr, modified ? &m : nullptr, &creationLeft);
        if (creationLeft)
          logMsg(logTrace, "setFileTime: the creation time cannot be set on this system and was left",
                 static_cast<int64_t>(*created), 0, LOGSRC, __LINE__);
        // Only a handle opened in this attempt is closed; one passed in stays with the caller.
        if (opened) feClose(fd);
        if (e != pf::errSuccess) logErr(e, LOGSRC, __LINE__);
        return e;
      },
      ask, verbModifying, path, sysError, ownNumber);
  return openFailed != stOk ? openFailed : st;
}

// Reads the minutes as local time, turns them into UTC and counts minutes from 1960 again, so a
// result before 1960 becomes 0.
uint32_t rwToUtc(uint32_t rw) {
  int64_t local = unix1960 + static_cast<int64_t>(rw) * 60;
  return rwFromSeconds(pf::localToUtc(local));
}

}  // namespace

statusCode feSetFileTime(fileHandle h, const strBlock& path, uint32_t createdRw, uint32_t modifiedRw, bool local,
                         bool ask, uint32_t* sysError) {
  fileTime c = 0, m = 0;
  // rwTimeNone means "leave this time alone". It is tested before the conversion, which would
  // otherwise make an ordinary date of it.
  if (createdRw != rwTimeNone) c = feRwTimeToFileTime(local ? rwToUtc(createdRw) : createdRw);
  if (modifiedRw != rwTimeNone) m = feRwTimeToFileTime(local ? rwToUtc(modifiedRw) : modifiedRw);
  return setTimes(h, path, createdRw != rwTimeNone ? &c : nullptr, modifiedRw != rwTimeNone ? &m : nullptr, ask,
                  sysError);
}

statusCode feSetFileTimes(fileHandle h, const strBlock& path, fileTime created, fileTime modified, bool ask,
                          uint32_t* sysError) {
  // Both 32-bit halves must be non-zero for a time to count as given. A 0 from one of the getters
  // therefore leaves the file's time unchanged.
  auto given = [](fileTime t) { return (t & 0xFFFFFFFFull) != 0 && (t >> 32) != 0; };
  return setTimes(h, path, given(created) ? &created : nullptr, given(modified) ? &modified : nullptr, ask,
                  sysError);
}

statusCode feTouch(const strBlock& path) {
  // Already UTC, hence local = false in the call below. The new time is a whole minute, as the
  // unit has no seconds.
  uint32_t now = rwFromSeconds(pf::clockNow().utcSeconds);
  return feSetFileTime(0, path, rwTimeNone, now, false, false, nullptr);
}

// ==== folder and file operations ====================================================================

statusCode feDelete(strBlock path, bool recycle) {
  std::string p = nameOf(path);
  statusCode st;
  if (p.empty()) {
    st = stInvalid;
  } else if (recycle) {
    // The trash gives back the system's own number, whereas the direct delete below maps its
    // errors. The caller has to know which way it asked for.
    st = ownNumber(pf::moveToTrash(p.c_str()));
  } else {
    st = mapSysError(pf::deleteFile(p.c_str()), mapPathNotFound | mapSharing, stFail);
  }
  // The last use of the path: a marked block is released on every way through, also for an empty
  // name.
  strFreeIfTemp(&path);
  return st;
}

bool feCanWrite(const strBlock& path, bool inUseCounts) {
  // feCanWrite and fIFW call each other. What feIsFolder says decides the direction, so a path
  // goes over at most once. The path goes on unmarked because fIFW frees a marked one, and it
  // belongs to our caller.
  if (feIsFolder(path)) return fIFW(unmarked(path));
  fileHandle fd;
  if (feExists(path)) {
    // A file without a write bit is refused by every whole-file write, also
    // for root, who could still open it.
    if (feIsReadOnly(path)) return false;
    statusCode st = feOpen(path, &fd, true, 0, false);
    if (st == stOk) feClose(fd);
    // With inUseCounts a file that is only busy at the moment passes as writable. The answer may
    // then come after the full 40 ms of open retries.
    return st == stOk || (inUseCounts && st == stSharingViolation);
  }
  // For a path that does not exist the test is to create the file and delete it again. The create
  // refuses an existing file, so one that appears in between is neither opened nor deleted.
  if (feCreate(path, &fd, false, false) != stOk) return false;
  feClose(fd);
  pf::deleteFile(nameOf(path).c_str());
  return true;
}

bool fIFW(strBlock folder) {
  // Not a folder: the question goes to feCanWrite, which tests the file itself or whether it could
  // be created.
  if (!feIsFolder(folder)) {
    bool ok = feCanWrite(unmarked(folder), false);
    strFreeIfTemp(&folder);
    return ok;
  }
  uint32_t rw;
  int64_t ms;
  // The minute, the milliseconds and the thread go into the probe's name, so that tests running
  // side by side do not meet on one file.
  feTempNameStamp(&rw, &ms);
  char name[96];
  std::snprintf(name, sizeof name, "holmvane-tempfile-%lu.%lld-%lld", static_cast<unsigned long>(rw),
                static_cast<long long>(ms), static_cast<long long>(pf::threadId()));
  std::u16string base = textOf(folder);
  if (base.empty() || base.back() != u'/') base += u'/';
  strBlock probe = strFromView(base + ascii(name));
  fileHandle fd;
  // Whether the folder takes a new file is found out by making one, which covers rights, read-only
  // volumes and full disks alike. The probe is removed again below.
  statusCode st = feCreate(probe, &fd, true, false);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__);
    if (st == stFileNotFound) {
      std::string msg = "fIFW: could not create new file: " + nameOf(probe);
      logMsg(logDetail, msg.c_str(), feIsFolder(folder) ? 1 : 0, stFileNotFound, LOGSRC, __LINE__);
    }
  } else {
    feClose(fd);
    pf::deleteFile(nameOf(probe).c_str());
  }
  memFreeDA(&probe);
  strFreeIfTemp(&folder);
  return st == stOk;
}

bool feIsReadOnly(const strBlock& path) {
  std::string p = nameOf(path);
  pf::fileInfo fi;
  return !p.empty() && pf::infoOfPath(p.c_str(), &fi) == pf::errSuccess && fi.readOnly;
}

statusCode feSetReadOnly(const strBlock& path, bool set) {
  std::string p = nameOf(path);
  return !p.empty() && pf::setReadOnly(p.c_str(), set) == pf::errSuccess ? stOk : stFail;
}

statusCode feCreateFolder(const strBlock& path, bool ask, uint32_t* sysError) {
  std::string p = nameOf(path);
  // An empty path takes the same way as a system error, so with `ask` set it leads to the retry
  // question as well. The mapping has no captures, because withRetryQuestion takes a plain
  // function pointer.
  return withRetryQuestion([&] { return p.empty() ? pf::errPathNotFound : pf::makeFolder(p.c_str()); }, ask,
                           verbCreating, path, sysError,
                           [](uint32_t e) { return mapSysError(e, mapExists, stFail); });
}

namespace {

std::u16string joined(std::u16string folder, std::u16string_view name) {
  if (folder.empty() || folder.back() != u'/') folder += u'/';
  folder.append(name);
  return folder;
}

// The copy of a folder's entries into a folder. merge (the shell-style copy):
// the target and missing parents are made as needed, existing files are kept,
// the walk goes on after a failure and the first one is the result. Else
// the target is made anew (an existing one is a failure), and the walk ends
// after a cancel with the status of the last entry.
statusCode copyTree(const std::u16string& source, const std::u16string& target, bool ask, bool merge) {
  statusCode st;
  strBlock t = strFromView(target);
  if (merge) {
    // Folders that exist already are wanted in a merge, and missing parents are made too. The
    // other way makes one level only and fails on an existing target.
    uint32_t e = pf::makeFolders(strToFileName(target));
    st = mapSysError(e, mapExists, stFail);
  } else {
    st = feCreateFolder(t, false, nullptr);
  }
  memFreeDA(&t);
  if (st != stOk) return st;
  std::vector<pf::folderEntry> entries;
  uint32_t e = pf::listFolder(strToFileName(source).c_str(), &entries);
  if (e != pf::errSuccess) return mapSysError(e, mapPathNotFound, stFail);
  statusCode first = stOk, last = stOk;
  for (const auto& entry : entries) {
    std::u16string name = textOfName(entry.name);
    std::u16string from = joined(source, name), to = joined(target, name);
    if (entry.isFolder) {
      // Each level makes its own target folder first and then its entries, so a file finds its
      // folder in place.
      last = copyTree(from, to, ask, merge);
    } else {
      strBlock a = strFromView(from), b = strFromView(to);
      last = feCopy(a, b, ask, nullptr);
      // feCopy does not overwrite; in a merge the existing file stays and this counts as success.
      if (merge && last == stFileExists) last = stOk;
      memFreeDA(&a);
      memFreeDA(&b);
    }
    if (last != stOk && first == stOk) first = last;
    // A cancel ends every level: the caller one level up sees the same status from its recursive
    // call and returns as well.
    if (last == stRetryCancelled) return last;
  }
  return merge ? first : last;
}

}  // namespace

statusCode feCopyTree(const strBlock& source, const strBlock& target, bool ask, uint32_t mode) {
  std::u16string t = textOf(target);
  if (t.empty() || t.back() != u'/') t += u'/';
  // Only mode 1 merges; any other value makes the target anew. The source text is copied, so both
  // blocks stay with the caller.
  return copyTree(textOf(source), t, ask, mode == 1);
}

statusCode feSetCurrentFolder(const strBlock& path) {
  std::string p = nameOf(path);
  // Checked first, so a missing folder is told apart without relying on the error of the change
  // itself.
  if (p.empty() || !pf::pathExists(p.c_str())) return stFileNotFound;
  return mapSysError(pf::setCurrentFolder(p.c_str()), mapPathNotFound | mapExists, stFail);
}

statusCode feCopy(const strBlock& source, const strBlock& target, bool ask, uint32_t* sysError) {
  std::string a = nameOf(source), b = nameOf(target);
  // The names are converted once, outside the lambda, and reused by every attempt. The source is
  // the path shown in the question.
  return withRetryQuestion([&] { return pf::copyFile(a.c_str(), b.c_str()); }, ask, verbCopying, source, sysError,
                           mapCreateCopyMove);
}

statusCode feMove(const strBlock& source, const strBlock& target, bool ask, uint32_t* sysError) {
  std::string a = nameOf(source), b = nameOf(target);
  return withRetryQuestion([&] { return pf::moveFile(a.c_str(), b.c_str()); }, ask, verbMoving, source, sysError,
                           mapCreateCopyMove);
}

statusCode feCountFolderEntries(const strBlock& folder, uint32_t* files, uint32_t* folders,
                                const char16_t* pattern) {
  // Both counters are cleared before anything can end the call, and either pointer may be null. A
  // folder that cannot be listed gives stOk with zeros, so the counts alone do not prove that it
  // is empty.
  if (files) *files = 0;
  if (folders) *folders = 0;
  std::string p = nameOf(folder);
  if (p.empty()) return stOk;
  std::string pat = pattern ? strToFileName(std::u16string_view(pattern)) : std::string("*");
  std::vector<pf::folderEntry> entries;
  if (pf::listFolder(p.c_str(), &entries, false, pat.c_str()) != pf::errSuccess) return stOk;
  for (const auto& e : entries) {
    // These names are left out of the count, so a folder holding nothing else counts as empty.
    if (e.name == "OrvistoQuickLaunchCache.hlvqlc" || e.name == "BrontalFolderInfo" ||
        e.name == "Brontal Folder Info")
      continue;
    // A link to a folder counts as a folder, as the folder it stands for.
    bool isFolder = e.isFolder || (e.isLink && pf::isFolder((withoutTrailingSlash(p) + "/" + e.name).c_str()));
    if (isFolder) {
      if (folders) ++*folders;
    } else if (files) {
      ++*files;
    }
  }
  return stOk;
}

// Sets the folder's modification time to the newest one among its entries. With recurse the
// subfolders are done first, so a new file deep down moves up through every level above it. For
// entries of minute 100 and 250 and a subfolder whose newest content is 300, the folder gets 300.
statusCode feSetFolderDates(const strBlock& folder, bool recurse, uint32_t* newestRw) {
  std::string p = withoutTrailingSlash(nameOf(folder));
  if (p.empty()) return stFail;
  std::vector<pf::folderEntry> entries;
  if (pf::listFolder(p.c_str(), &entries, true) != pf::errSuccess) return stFail;
  bool any = false;
  uint32_t newest = 0;
  fileTime oldestCreation = ~0ull;
  for (const auto& e : entries) {
    // Files that the system leaves in folders by itself are skipped, as their times say nothing
    // about the real contents.
    if (e.name.compare(0, 2, "._") == 0 || e.name == ".DS_Store" || e.name == "Thumbs.db") continue;
    uint32_t t = feFileTimeToRwTime(toFileTime(e.info.modified));
    if (recurse && e.isFolder) {
      strBlock sub = strFromView(joined(textOf(folder), textOfName(e.name)));
      uint32_t subNewest = 0;
      // The subfolder's result replaces its own time. If the call fails, as it does for an empty
      // subfolder, the time from the listing stands.
      if (feSetFolderDates(sub, true, &subNewest) == stOk) t = subNewest;
      memFreeDA(&sub);
    }
    newest = std::max(newest, t);
    oldestCreation = std::min(oldestCreation, toFileTime(e.info.created));
    any = true;
  }
  // Without an entry that counts there is no time to set, and the folder keeps the one it has.
  if (!any) return stFail;
  fileTime ownCreation = 0;
  feGetFolderTimes(folder, &ownCreation, nullptr);
  fileTime newestFt = feRwTimeToFileTime(newest);
  // The creation time the folder should get; Linux keeps it as it is (see setTimes).
  fileTime creation = ownCreation < newestFt ? ownCreation : oldestCreation;
  fileHandle fd;
  statusCode st = feOpen(folder, &fd, true, 1, false);
  if (st != stOk) return st;
  uint32_t sysError = 0;
  // The creation time is passed on only if it differs from the present one. The handle is given,
  // so setTimes opens nothing itself and this routine has to close it.
  st = setTimes(fd, folder, creation != ownCreation ? &creation : nullptr, &newestFt, false, &sysError);
  feClose(fd);
  // The system's number is returned in place of the mapped status. *newestRw is written only on
  // success, which is why the recursion above tests the status before using it.
  if (st != stOk) return ownNumber(sysError);
  if (newestRw) *newestRw = newest;
  return stOk;
}

statusCode feRemoveFolder(strBlock path, bool shellDelete, bool freeFlag, bool deleteContents) {
  std::string p = nameOf(path);
  statusCode st;
  if (p.empty()) {
    st = stFileNotFound;
  } else if (shellDelete) {
    // The trailing slash is taken off, as the trash gets the path of the folder as an entry of its
    // parent.
    st = ownNumber(pf::moveToTrash(withoutTrailingSlash(p).c_str()));
  } else {
    uint32_t e = pf::removeFolder(p.c_str());
    // Only a folder with contents goes on to the trash, and only if the caller allows it. An empty
    // one is removed for good, without passing through the trash.
    if (e == pf::errDirNotEmpty && deleteContents)
      st = ownNumber(pf::moveToTrash(withoutTrailingSlash(p).c_str()));
    else
      st = mapSysError(e, 0, stFail);
  }
  // Decided by the flag alone: an unmarked path is freed too, so the caller must not use it
  // afterwards.
  if (freeFlag) memFreeDA(&path);
  return st;
}

// ==== paths, temp files, special folders ===================================================================

statusCode feSplitRoot(const strBlock& path, strBlock* rest, strBlock* root) {
  // A copy of the text is split, so `rest` or `root` may be the same block as `path`. Both are
  // written only once the split has succeeded.
  std::u16string v = textOf(path);
  if (v.empty()) return stFail;
  auto isSep = [](char16_t c) { return c == u'/' || c == u'\\'; };
  size_t end;        // where the root ends
  size_t restStart;  // where the rest begins
  if (v.size() >= 2 && isSep(v[0]) && isSep(v[1])) {
    // A network path: the root is the server and the share.
    size_t server = 2;
    while (server < v.size() && !isSep(v[server])) ++server;
    size_t share = server + 1;
    while (share < v.size() && !isSep(v[share])) ++share;
    // "//srv/share/dir/f" gives the root "//srv/share" and the rest "dir/f". Without a share, as
    // in "//srv", both positions are cut to the length: the root is the whole path and the rest is
    // empty.
    end = std::min(share, v.size());
    restStart = std::min(share + 1, v.size());
  } else if (v[0] == u'/') {
    // A local path: the root is the mount point that holds it.
    std::string mount = pf::mountPointOf(strToFileName(v));
    std::u16string m = textOfName(mount);
    end = m.size();
    // With the mount point "/media/card" the path "/media/card/a/b" has the rest "a/b". One
    // character is skipped for the slash, except that the root "/" is itself that slash. The limit
    // covers a path that is the mount point.
    restStart = m == u"/" ? 1 : std::min(m.size() + 1, v.size());
  } else {
    // A drive path of a catalog made on Windows ("C:\dir\f") and the like.
    size_t sep = 2;
    while (sep < v.size() && !isSep(v[sep])) ++sep;
    // The search starts behind the first two characters, so "C:\dir\f" splits into "C:" and
    // "dir\f". A bare "C:" has no separator to split at and fails.
    if (sep >= v.size()) return stFail;
    end = sep;
    restStart = sep + 1;
  }
  if (root) setText(root, std::u16string_view(v).substr(0, end));
  if (rest) setText(rest, std::u16string_view(v).substr(restStart));
  return stOk;
}

namespace {

template <class C>
bool plainName(std::basic_string_view<C> name) {
  // Built from the character type, so one template serves both the byte and the UTF-16 names.
  const C dot[] = {C('.'), C('.')};
  if (name.empty() || name == std::basic_string_view<C>(dot, 1) || name == std::basic_string_view<C>(dot, 2)) return false;
  // A slash would make several parts of the name, and a zero character would end it early in a C
  // string.
  return name.find(C('/')) == name.npos && name.find(C(0)) == name.npos;
}

}  // namespace

bool feIsPlainName(std::u16string_view name) { return plainName(name); }
bool feIsPlainName(std::string_view name) { return plainName(name); }

bool feIsPlainRelativePath(std::u16string_view path) {
  while (!path.empty() && path.back() == u'/') path.remove_suffix(1);
  // Slashes at the end have been taken off by now, so "a/b/" passes. Each part left must be a
  // plain name: "a/../b" fails at "..", and "/a" and "a//b" fail at their empty part.
  if (path.empty()) return true;
  for (size_t at = 0;;) {
    const size_t slash = path.find(u'/', at);
    if (!feIsPlainName(path.substr(at, slash == std::u16string_view::npos ? std::u16string_view::npos : slash - at)))
      return false;
    if (slash == std::u16string_view::npos) return true;
    at = slash + 1;
  }
}

namespace {

// Resolves "." and ".." parts of an absolute path by its text.
std::u16string normalised(const std::u16string& abs) {
  std::vector<std::u16string> parts;
  size_t i = 0;
  // The limit includes the size itself, so that the last part is taken even without a slash behind
  // it; i = j + 1 then ends the loop.
  while (i <= abs.size()) {
    size_t j = abs.find(u'/', i);
    if (j == std::u16string::npos) j = abs.size();
    std::u16string part = abs.substr(i, j - i);
    if (part == u"..") {
      // A ".." with nothing left to remove is dropped, so the result cannot climb above the root.
      // "/a/b/../c/" becomes "/a/c/", and "/../x" becomes "/x".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::u16string out;
  for (const auto& p : parts) out += u"/" + p;
  if (out.empty()) out = u"/";
  // A slash at the end is kept, since callers use it to mark a folder, but the root does not get a
  // second one.
  if (abs.size() > 1 && abs.back() == u'/' && out != u"/") out += u'/';
  return out;
}

std::u16string programFolder() {
  strBlock p{};
  uProgramPathW(&p);
  std::u16string t = textOf(p);
  memFreeDA(&p);
  return t;
}

// %NAME% replaced by the variable's value; unknown names stay as they are.
std::u16string expandVariables(const std::u16string& v) {
  std::u16string out;
  size_t i = 0;
  while (i < v.size()) {
    size_t close = v[i] == u'%' ? v.find(u'%', i + 1) : std::u16string::npos;
    // A percent sign without a partner, or directly followed by another, is ordinary text and is
    // copied alone.
    if (close == std::u16string::npos || close == i + 1) {
      out += v[i++];
      continue;
    }
    std::string name = strToFileName(std::u16string_view(v).substr(i + 1, close - i - 1));
    // A variable that is set but empty has a value and disappears from the text; only one that is
    // not set stays as written.
    const std::optional<std::string> value = pf::environmentValue(name.c_str());
    if (value) {
      out += textOfName(*value);
      i = close + 1;
    } else {
      // The closing sign is not copied yet, because it may open the next name. In "%A%HOME%" with
      // A not set, "%A" is copied and the search goes on at "%HOME%", which is then replaced.
      out += v.substr(i, close - i);
      i = close;
    }
  }
  return out;
}

}  // namespace

strBlock feExpandPath(strBlock path, strBlock base) {
  std::u16string p = textOf(path);
  std::u16string b = textOf(base);
  // Both texts have been copied above, so marked blocks can go at once and the returns below need
  // no cleanup. The result is a new block that the caller has to free.
  strFreeIfTemp(&path);
  strFreeIfTemp(&base);
  if (p.empty()) return strFromView(u"");
  // Only these two beginnings make a path relative here; a name like "dir/f" comes back unchanged
  // at the end. For "../x" with the base "/a/b" the result is "/a/x".
  if (p.compare(0, 2, u"./") == 0 || p.compare(0, 3, u"../") == 0) {
    // Resolved by the text against the base, as the full-path rule does;
    // the process's current folder is left alone.
    if (b.empty()) b = programFolder();
    // A base that is itself relative is put behind the current folder, because normalised expects
    // an absolute path.
    if (b.empty() || b[0] != u'/') b = joined(textOfName(pf::currentFolder()), b);
    return strFromView(normalised(joined(b, p)));
  }
  // Variables are replaced only in a path that begins with a percent sign; within it, later names
  // are replaced too.
  if (p[0] == u'%') return strFromView(expandVariables(p));
  return strFromView(p);
}

strBlock feCurrentFolder() {
  std::string c = pf::currentFolder();
  if (c.empty()) return strFromView(u"");
  if (c.back() != '/') c += '/';
  return strFromFileName(c);
}

statusCode trimSpaces(char* text) {
  if (!text) return stOk;
  size_t len = std::strlen(text);
  size_t start = 0;
  while (start < len && text[start] == ' ') ++start;
  while (len > start && text[len - 1] == ' ') --len;
  // The two ranges overlap when leading spaces are removed, hence memmove. "  ab " moves 2
  // characters to the front and ends them there. Only spaces are cut, not tabs or line ends.
  std::memmove(text, text + start, len - start);
  text[len - start] = 0;
  return stOk;
}

statusCode feUniquePath(strBlock* path) {
  // stOk means the path was free and is unchanged; `stFileExists` means it was taken and now holds
  // another name. The second is an answer, not a failure. Nothing is created, so the name can
  // still be taken before the caller uses it.
  if (!path || !feExists(*path)) return stOk;
  std::u16string v = textOf(*path);
  bool trailing = v.size() > 1 && v.back() == u'/';
  if (trailing) v.pop_back();
  size_t slash = v.rfind(u'/');
  std::u16string folder = slash == std::u16string::npos ? u"" : v.substr(0, slash + 1);
  std::u16string name = v.substr(folder.size());
  // The number goes in front of the last dot: "/d/a.tar.gz" becomes "/d/a.tar1.gz". A name without
  // a dot gets it at the end.
  size_t dot = name.rfind(u'.');
  std::u16string stem = dot == std::u16string::npos ? name : name.substr(0, dot);
  std::u16string ext = dot == std::u16string::npos ? u"" : name.substr(dot);
  std::u16string candidate;
  for (uint64_t n = 1;; ++n) {
    std::u16string middle;
    // Numbers 1 to 22 are tried in order. After that eight random characters replace the whole
    // stem, so a folder full of numbered copies does not cost a long search.
    if (n <= 22) {
      middle = stem + ascii(std::to_string(n).c_str());
    } else {
      middle = ascii(pf::randomName(8, pf::randomAlnum).c_str());
    }
    candidate = folder + middle + ext + (trailing ? u"/" : u"");
    if (!pf::pathExists(strToFileName(candidate).c_str())) break;
  }
  setText(path, candidate);
  return stFileExists;
}

statusCode feUniqueChildPath(const strBlock& folder, strBlock* name) {
  if (!name) return stFail;
  // The name is tested as a full path, and only its last part is handed back. If the path is free,
  // `name` is not touched.
  strBlock full = strFromView(joined(textOf(folder), strView(*name)));
  statusCode st = feUniquePath(&full);
  if (st == stFileExists) {
    std::u16string v = textOf(full);
    if (v.size() > 1 && v.back() == u'/') v.pop_back();
    setText(name, std::u16string_view(v).substr(v.rfind(u'/') + 1));
    // feUniquePath keeps a slash at the end, and it was cut above to find the last part, so it is
    // put back here.
    if (strView(full).back() == u'/') setText(name, textOf(*name) + u'/');
  }
  memFreeDA(&full);
  return st;
}

strBlock feGtp(bool defaultOnly) {
  if (!defaultOnly) {
    // The user's own folder comes first, unless only the default is asked for. A folder that is
    // not there is logged and passed over, so the preference cannot block the making of temp
    // files.
    strBlock custom{};
    prefsUp().getString(&custom, prfCustomTempPath, false);
    if (strLength(custom) > 0) {
      if (feIsFolder(custom)) {
        feAddBackslash(&custom);
        // Handed on to the caller, who frees it; the other ways free it here.
        return custom;
      }
      std::string msg = "feGtp: custom temp folder path not found or unuseable. fallback to default. " + nameOf(custom);
      logMsg(logDetail, msg.c_str(), 0, 0, LOGSRC, __LINE__);
    }
    memFreeDA(&custom);
  }
  std::string t = pf::privateTempFolder();
  if (t.empty()) return strFromView(u"");
  return strFromFileName(t);
}

statusCode feCreateTempFile(fileHandle* out, strBlock* path) {
  strBlock folder = feGtp(false);
  if (strLength(folder) == 0) {
    memFreeDA(&folder);
    return stOk;  // nothing made; the arguments stay as they were
  }
  uint32_t rw;
  int64_t ms;
  // Minute, milliseconds, process and thread go into the name, so that a clash is rare and the
  // loop below mostly runs once.
  feTempNameStamp(&rw, &ms);
  char name[128];
  std::snprintf(name, sizeof name, "Orvisto-tempfile-%lu.%lld-%lld.%lld", static_cast<unsigned long>(rw),
                static_cast<long long>(ms), static_cast<long long>(pf::processId()),
                static_cast<long long>(pf::threadId()));
  std::u16string full = textOf(folder) + ascii(name);
  memFreeDA(&folder);
  fileHandle fd = pf::noFile;
  statusCode st;
  // Only a name that exists already is tried again; any other error ends the loop at once. The
  // limit keeps it from running on if every create reports the same.
  for (int tries = 0;; ++tries) {
    strBlock p = strFromView(full);
    st = feCreate(p, &fd, false, false);
    memFreeDA(&p);
    if (st != stFileExists || tries > 1000) break;
    // The digits are added to the name of the last attempt, so it gets longer with each clash.
    full += ascii(std::to_string(pf::randomNumber() % 100000).c_str());
  }
  if (out) *out = fd;
  // The path is set only if the file was made. The handle is stored in either case, so the status
  // has to be checked first.
  if (path && st == stOk) setText(path, full);
  return st;
}

// Builds the path only and does not create the folder. The name holds the thread's number, so each
// thread gets a folder of its own.
strBlock feThreadTempFolder() {
  strBlock t = feGtp(false);
  std::u16string v = textOf(t);
  memFreeDA(&t);
  return strFromView(v + ascii(("Orvisto." + std::to_string(pf::threadId())).c_str()));
}

statusCode feCleanTempFolder() {
  // The path depends on the calling thread, so a thread can only clean its own folder and has to
  // do so before it ends.
  strBlock t = feThreadTempFolder();
  std::string p = nameOf(t);
  memFreeDA(&t);
  // Deleted for good (never into the trash), links inside not followed.
  uint32_t e = pf::removeTree(p.c_str());
  return mapSysError(e, 0, stFail);
}

statusCode feSpecialFolderFile(uint32_t id, const char* name, strBlock* out, bool create) {
  if (!out) return stFail;
  *out = strBlock{};
  // The block has just been emptied without freeing, so the caller must not pass one that still
  // owns a text. On failure it is empty again.
  statusCode st = feSpecialFolder(id, out, create);
  if (st != stOk) {
    memFreeDA(out);
    return st;
  }
  feAddBackslash(out);
  strAppendAnsi(out, name);
  return stOk;
}

statusCode feSpecialFolder(uint32_t id, strBlock* out, bool create) {
  if (!out) return stFail;
  std::string base;
  bool own = false;
  switch (id) {
    case feFolderAppData:
      // The only folder with `own` set: it gets a subfolder for the program and rights for this
      // user alone.
      base = pf::dataHome();
      own = true;
      break;
    case feFolderLocalAppData: base = pf::stateHome(); break;
    case feFolderDocuments: base = pf::userFolder("DOCUMENTS"); break;
    case feFolderCommonAppData:  // no folder that every user may write to
    case feFolderComputer:
    case feFolderNetwork: return stFail;
    // Any other id gives the desktop, so an unknown number does not fail here.
    default: base = pf::userFolder("DESKTOP"); break;
  }
  if (base.empty()) return stFail;
  if (create) {
    // 0700 keeps other users out of the program's own data; for shared places like the documents
    // folder 0777 leaves the rights to the user's mask.
    if (pf::makeFolders(base, own ? 0700 : 0777) != pf::errSuccess) return stFail;
  } else if (!pf::isFolder(base.c_str()) && !own) {
    return stFail;
  }
  if (own) {
    std::string sub = base + "/Orvisto";
    if (!pf::isFolder(sub.c_str())) {
      // A missing data folder is let through by the test above, so that it ends here as "not
      // found", which a caller can tell from the general stFail.
      if (!create) return stFileNotFound;
      // Private like the folder above it: only this user enters it.
      uint32_t e = pf::makeFolders(sub, 0700);
      if (e != pf::errSuccess) return mapSysError(e, mapExists, stFail);
    }
    base = sub;
  }
  // Frees the old text of `out`, so the block must be a valid one, if only empty. There is no
  // slash at the end; feSpecialFolderFile adds it.
  setText(out, textOfName(base));
  return stOk;
}

strBlock uProgramFileNameW() {
  std::vector<char> name(uPathBufferSize);
  uProgramPathPartsA(name.data(), nullptr);
  return strFromFileName(name.data());
}

uint32_t uProgramFileDate() {
  // Computed on first use without a lock: two threads at once compute the same value.
  static std::atomic<uint32_t> date{0xFFFFFFFFu};
  uint32_t d = date.load(std::memory_order_relaxed);
  // 0xFFFFFFFF marks a date not worked out yet. A date that cannot be read becomes 0 and is stored
  // as well, so the file is not asked again. Relaxed order is enough, since no other data depends
  // on this value.
  if (d == 0xFFFFFFFFu) {
    strBlock p = strFromFileName(pf::programFilePath());
    d = feFileTimeToRwTime(feGetFileTime(0, p, feTimeModification));
    memFreeDA(&p);
    date.store(d, std::memory_order_relaxed);
  }
  return d;
}

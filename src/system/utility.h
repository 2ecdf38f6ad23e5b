// Utility layer: mutex waits and the wait for the first of several handles;
// system information (OS level, program folder, computer name, resource
// texts) and the 8-bit text helpers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/status.h"
#include "core/stringEngine.h"
#include "platform/process.h"
#include "platform/waitable.h"

struct strBlock;

// Takes the mutex within timeoutMs. 0 when the caller now owns it (also after
// an abandoned owner, which is logged, and for a null or stale handle, which
// is logged as stale); -1 when it does not own it.
statusCode uWaitMutex(uHandle mutex, uint32_t timeoutMs);

// Releases the mutex: 0 released; -1 for a null handle or a refused release
// (logged).
statusCode uReleaseMutex(uHandle mutex);

// Waits for the first, the second and (when given) the third handle; true
// only when the first one ended the wait (or, with the first null, the only
// handle waited on).
bool uWaitAny(uHandle first, uHandle second, uint32_t timeoutMs, uHandle third = 0);

// The program-wide lock convention: waits of 5,000 ms repeated until owned.
// Does nothing for a null handle.
void uLockLoop(uHandle mutex);

// Holds a mutex by the lock convention for the lifetime of the guard.
class uMutexGuard {
 public:
  explicit uMutexGuard(uHandle m) : m_(m) { uLockLoop(m_); }
  ~uMutexGuard() {
    if (m_) uReleaseMutex(m_);
  }
  uMutexGuard(const uMutexGuard&) = delete;
  uMutexGuard& operator=(const uMutexGuard&) = delete;

 private:
  uHandle m_;
};

// ---- child processes ---------------------------------------------------------------
//
// Programs run from an absolute path (pf::findProgram) with one string per
// argument; no shell and no command line ever joins them, so names with
// quotes, blanks or '$' pass unchanged. An argument bearing strTempMark is
// freed. A path argument that could read as an option is passed with "--"
// before it, where the tool allows, or through pf::optionSafePath.

// Capture modes and the temp-file request of uPrc.
enum : uint8_t { uPrcPipe = 0, uPrcTempFile = 1 };
constexpr uint32_t uPrcReadBack = 0xFFFF;

// Runs the program in the working folder (empty: ours) with standard input
// from /dev/null, waits in steps of 500 ms (timeoutMs / 500 steps; one that
// does not end is terminated with its process group after steps + 3 waits)
// and captures standard output and standard error together.
// Pipe mode: the captured text (UTF-8) is appended to the output.
// Temp-file mode: the output goes into an "hlvTempPrcOut" file; with
// tempRequest uPrcReadBack the file (".txt") is read back into the output
// (as UTF-8 with utf8 set, otherwise UTF-8 unless the content shows UTF-16
// or ANSI) and deleted, any other value hands back the file's path (no
// extension) and leaves the file to the caller. Without an output the file
// is deleted.
// Results: 0 the process ended; 22036 the cancel event was set; 22108 the
// time-out ran out (the output captured so far is still delivered; callers
// that do not care treat it as 0); 22105 the temp file could not be made;
// 22001 the output passed pf::runOutputCap and was cut; -1 an empty program
// path, or the pipe or the start failed.
statusCode uPrc(const strBlock& program, const std::vector<strBlock>& args, const strBlock& workDir,
                strBlock* output, uint32_t timeoutMs, uint8_t captureMode = uPrcPipe, uint8_t utf8 = 0,
                uint32_t tempRequest = uPrcReadBack, uHandle cancel = 0);

// Starts the program and returns at once with its process handle, which the
// caller closes (pf::processClose, which also reaps the child), or 0 when the
// path is empty or the start failed (an error line is logged). Its standard
// descriptors are /dev/null; handOver passes descriptors at fixed numbers.
uHandle uStartProcess(const strBlock& program, const std::vector<strBlock>& args, const strBlock& workDir,
                      uint32_t* pid = nullptr, const std::vector<pf::fdPass>& handOver = {});

// ---- system information and 8-bit text helpers --------------------------------------------------

// The OS level: one number per Windows version, 0 (Windows 95)
// to 16 (Windows 11), compared as a number. Here always the newest level, so
// that the modern paths run; the first call writes the kernel and the
// distribution into the log.
constexpr int32_t uOsLevelNewest = 16;
int32_t uOsVersion();

// Size of the 8-bit path buffers of uProgramPathPartsA (a Linux path).
constexpr size_t uPathBufferSize = 4096;
// The program file's name and its folder (without the trailing '/'), each
// terminated, as the bytes of the path; either buffer may be null. Returns 0.
statusCode uProgramPathPartsA(char* name, char* folder);
// The program's folder with its trailing '/' as a new string.
statusCode uProgramPathW(strBlock* out);
// The computer's host name as a new string; an empty string when it cannot
// be read. Returns 0, or -1 for a missing out.
statusCode uComputerName(strBlock* out);
// The string-table text of the id in the ANSI code page, cut to size - 1
// bytes and terminated. 0, or -1 when the table has no text with the id.
statusCode uLoadText(uint16_t id, char* buf, uint32_t size);

// ---- 8-bit text helpers ------------------------------------------------------------------------------

// Position of the needle in the text from start, compared by the user's
// locale ignoring case unless caseFlag is 1; 0 for byte-equal texts; -1 when
// absent, a text is missing or the text is shorter than the needle.
int32_t uFindText(const char* text, const char* needle, uint8_t caseFlag, int32_t start);
// -1, 0, 1 comparing through the 8-bit upper-case table; a text sorts before
// any longer text that starts with it.
int uCollateCmp(const char* a, const char* b);
// True when the texts agree over the length of the shorter (with case); an
// empty or missing text agrees with everything.
bool uSamePrefix(const char* a, const char* b);
// Position of the first occurrence of c, -1 when absent.
int32_t uCharPos(const char* text, char c);
uint32_t uStrLenA(const char* text);
// The first n characters into target, the whole text when n is beyond its
// length or negative (so -1 from uCharPos gives the whole text); an empty
// text leaves the target untouched. Returns the target.
char* uLeftA(const char* text, char* target, int32_t n);
// The characters from position n into target (which may be the text itself),
// the last character only when n is beyond the length or negative; an empty
// text leaves the target untouched. Returns the target.
char* uFromA(const char* text, char* target, int32_t n);
// Appends text behind the end of target. Returns the target.
char* uStrCatA(char* target, const char* text);
// The value in decimal with a full stop before every group of three digits
// from the right (1234567 gives 1.234.567), whatever the locale, into buf (at
// least 250 bytes; may be null). Returns 0.
statusCode uFmtThousands(uint64_t value, char* buf);

// Decimal digits of the value (1 for 0).
uint32_t uDigitCount(uint64_t value);
// The value with its eight bytes in reverse order.
uint64_t uSwap64(uint64_t value);
// Sum over the bytes of (position + 1) × byte, in 32-bit arithmetic.
uint32_t uWeightedSum(const char* text);

// The upper-case tables: the 8-bit one in the ANSI code page and the wide one
// for the units 0 to 254; entry 255 is 0 in both. Built once (uBuildCaseTables
// at start-up, or on the first look-up), read-only afterwards.
void uBuildCaseTables();
const uint8_t* uUpperTableA();
const char16_t* uUpperTableW();

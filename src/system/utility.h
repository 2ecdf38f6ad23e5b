// Utility layer: mutex waits and the wait for the first of several handles,
// child processes, system information (OS level, program folder, computer
// name, resource texts), the 8-bit text helpers, the settings store, data
// protection, shell registration and internet access.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/memoryEngine.h"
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

// ---- registry layer: the settings store -------------------------------------------
//
// The settings live in the settings store under the key "SOFTWARE\QOR\Orvisto";
// the earlier product's settings (key "SOFTWARE\QOR\Holmvane" in its own
// store) can be read on request. Every kind keeps its stored form: booleans
// and numbers as 4-byte little-endian numbers, pairs as second × 65,536 +
// first, texts without their terminator (ANSI texts as Windows-1252 bytes,
// wide texts as UTF-16LE), blocks as they are, protected blocks as the blob
// of uProtect.

enum regValueKind : uint32_t {
  regBool = 2376,       // one byte; stored 1 or 0, read as 1 only for exactly 1
  regAnsi = 2377,       // NUL-terminated Windows-1252 text
  regWide = 2378,       // NUL-terminated UTF-16 text
  regDword = 2379,      // 32-bit number
  regPair16 = 2381,     // two 32-bit fields (first, second)
  regRect16 = 2382,     // 16-byte record
  regQword = 2383,      // 8-byte value
  regBinary = 2384,     // a block of the caller's length
  regProtected = 2385,  // a block stored protected (uProtect)
};

// Value ids: 300 names "prfLogMultiInstances" (regBool). The special reads
// locate outside programs on PATH and give the program's full path in the
// caller's buffer of 2,048 bytes (terminated):
//   11001 the ImageMagick converter (convert-im6.q16, magick, convert),
//   11002 the ImageMagick viewer (display-im6.q16, magick, display),
//   11003 7-Zip's command-line program (7zz, 7z).
// Where the result is "magick", the caller names the tool ("convert",
// "display") as its first argument.
enum : uint32_t {
  regIdLogMultiInstances = 300,
  regIdImageConverter = 11001,
  regIdImageViewer = 11002,
  regIdSevenZip = 11003,
};
constexpr uint32_t regNameMax = 2048;      // bytes of a value name
constexpr uint32_t regSpecialBuffer = 2048;

// Sets *kind to 0 and, for id 300, writes the name (NUL-terminated, at most
// nameSize bytes) and its kind; other ids leave the name as it was.
void uRegValueName(uint32_t id, char* name, size_t nameSize, uint32_t* kind);

// Reads a value: 0 read; 22002 when the store, the key or the value does not
// exist; -1 for any other failure (an unknown kind, a value that does not fit
// the caller's buffer). name is used when allocated and kind is not 0,
// otherwise uRegValueName(id) supplies both; a temporary name is freed.
// *size is the capacity of data for the texts, regBinary and regProtected
// (texts: bytes, terminator included); for regBinary and regProtected it
// returns the bytes read. A regPair16 that cannot be read sets both fields to
// 0. A protected value that cannot be opened reads as empty with 0. Without
// data and with a size, *size becomes the size of the stored bytes (for a
// protected value, of its protected form).
statusCode uRegRead(uint32_t id, strBlock name, uint32_t kind, void* data, uint32_t* size, bool earlier = false);

// Writes a value: 0 written, -1 when the store cannot be opened, the value
// cannot be set or the kind is unknown. count is the byte count of regBinary
// and regProtected. A regProtected block that cannot be protected writes
// nothing (the protection failure is logged) and still gives 0.
statusCode uRegWrite(uint32_t id, strBlock name, uint32_t kind, const void* data, uint32_t count);

// Deletes a value (at most 255 bytes of the name; or, for an id from 1 to
// 999 without a name, the name of uRegValueName): 0 after the attempt, also
// when the value did not exist; -1 without a name or when the store cannot be
// opened.
statusCode uRegDelete(uint32_t id, strBlock name);

// Writes the settings as a text file at path (see pf::settingsExport) whose
// modification time is the current time cut to the whole minute. An empty
// path does nothing.
void uRegExport(strBlock path);

// A batch of writes of the calling thread in one transaction (the options
// save writes hundreds of values): begin, the writes, end. Batches nest; the
// outermost end commits (or, with commit false or after a failed write,
// keeps nothing). 0 on success, -1 otherwise.
statusCode uRegBeginBatch();
statusCode uRegEndBatch(bool commit = true);

// ---- data protection -------------------------------------------------------------------

// The protected or plain block: a DA of element size 1 whose count and
// capacity are the block's length; count 0 and no buffer on failure. Free it
// with uFreeProtected, not with the memory engine.
DA uProtect(const void* data, uint32_t length);
DA uUnprotect(const void* data, uint32_t length);
void uFreeProtected(DA* block);

// ---- shell registration -----------------------------------------------------------------

// Registers the program as the handler of the URL schemes "orvisto",
// "kestrune", "holmvane" and "brontal" (started with "/cmd" and the URL), and
// of the documents ".hlv", ".query", ".album", ".orvisto7" and ".kestrune7"
// (started with "/files" and the file): desktop entries and a MIME package in
// $XDG_DATA_HOME, written only when missing or changed. A default handler
// that the user chose stays. Failures are not reported.
void uRegisterUrlSchemes();
void uRegisterFileTypes();

// ---- internet access ---------------------------------------------------------------------

// Limits of every request. The defaults: connect within 15 s, the whole
// answer within 60 s, at most 5 MiB.
struct uHttpLimits {
  uint32_t connectTimeoutMs;
  uint32_t totalTimeoutMs;
  uint64_t maxBytes;
};
uHttpLimits uHttpGetLimits();
void uHttpSetLimits(const uHttpLimits& limits);

// GET of the URL (at most 2,048 characters): the whole body of a 2xx answer
// in a new block allocated with malloc (the caller frees it with free), its
// size in *length; an empty answer gives a block of length 0. Null (and
// *length untouched) on failure: no connection, a time-out, a body over the
// limit, or an answer outside 2xx. With showMessage, a 404 is also shown to
// the user. A temporary URL is freed.
void* uHttpGet(strBlock url, uint32_t* length, bool showMessage);

// GET into a byte array: 0 when a non-empty body came (the array then holds
// it, with room for 6 bytes more, and its content's file type code in the
// cacheKey field); -1 otherwise, the array left as it was.
statusCode uHttpGetDA(strBlock url, DA* out, int64_t unused = 0);

// Writes the connection-state line; 0.
statusCode uNetStatus();
// Writes the line about the proxy in use; 0.
statusCode uAutoProxy();

// The events log as every layer reaches it: the writers the containers and
// strings call (logErr, logMsg), the level rule, and the assembly of a line.
// The lines are built here; where they go is the log writer's business,
// registered by the system layer at start-up (logInstallEventsLog in
// system/debug.h). Until a writer is registered lines go nowhere, except to
// the tap. The richer writers (texts, tokens, the file itself) are in
// system/debug.h.
//
// Every line carries the caller's source-module name and line number: pass
// LOGSRC, __LINE__. A line is
//   "dd.mm.yyyy hh:mm:ss,mmm ; <thread> ; <source> ; <line> ; <body>" CR LF
// in local time, and is handed to the writer whole, so that the lines of
// concurrent threads never mix. Control characters of the texts in a line
// (and of a text below it) are written as escapes: \r, \n, \t, \xNN, and
// \u0085 and the like for the C1 controls and the line and paragraph
// separators; so a file name holding CR or LF can never start a line of its
// own.
//
// Level rule of the message writers: a message of level 0, 1 or 2 is written
// when the logging level (prfLoggingLevel) is at least that level, so level
// 0 is written even when logging is off; level 3 and more only when the
// logging level is exactly 2. Error lines are written when the logging level
// is not 0.
//
// Numbers: codes and values are written as unsigned decimals grouped by full
// stops (stInvalid is 22.003); in message lines -1 to -5 are "-1LL" to
// "-5LL", -6 to -1,048,576 the signed number and "LL", 4,294,967,295 "-1L".
//
// A writer never changes the thread's last system error.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "core/stringEngine.h"
#include "platform/sysError.h"

#define LOGSRC __FILE_NAME__

// Levels of the message writers.
enum : int {
  logAlways = 0,   // written even with logging off
  logNormal = 1,   // the default logging level
  logDetail = 2,   // the most detailed logging level
  logTrace = 3,    // 3 and above: only at logging level logDetail
};

// Error line: the code, then " : " and each of a and b that is not -1, then
// the last system error. Written when the logging level is not 0.
void logErr(int64_t code, const char* source, int line, int64_t a = -1, int64_t b = -1);

// Message line: the message, " : " value 1, " : " value 2 (in hexadecimal
// with hex), then the last system error (lastError -1 takes the thread's
// current one). The level rule decides.
void logMsg(int level, const char* msg, int64_t v1, int64_t v2, const char* source, int line,
            int64_t lastError = -1, bool hex = false);

// True when a message of this level is written at the current logging level.
bool logLevelWritten(int level);

// printf-style message (the 8-bit rules of the string engine's formatter; text
// arguments of UTF-16 strings are written as UTF-8), cut to 2,047 bytes, with
// the values 0 and 0. The level is tested before anything is formatted.
void logFmtV(int level, const char* source, int line, uint32_t lastError, const char* format, const fmtArg* args,
             size_t n);
template <class... A>
void logFmt(int level, const char* source, int line, const char* format, const A&... args) {
  uint32_t gle = pf::lastError();
  if (!logLevelWritten(level)) return;
  const fmtArg v[] = {fmtMake(args)..., fmtArg{}};
  logFmtV(level, source, line, gle, format, v, sizeof...(A));
}

// An observer of every line that is built (for tests and diagnostics):
// receives the whole line without its CR LF, also when no writer is
// registered or the file cannot be written. Null removes it.
using logTapFn = void (*)(const char* line, size_t len);
void logSetTap(logTapFn tap);

// ---- the writer ------------------------------------------------------------------------

// Where finished lines go. write receives one or more lines, each ending in
// CR LF, to be written with one write at the end of the events log. The
// default drops them.
struct logWriter {
  void (*write)(std::string_view lines);

  static constexpr auto members() { return std::tuple{&logWriter::write}; }
};
// Registers the writer; null members keep the default, nullptr restores it.
void setLogWriter(const logWriter* w);

// ---- line assembly, for the writers of higher layers -------------------------------------

namespace logLine {

// Keeps the thread's last system error across a writer: the log must not
// change what the caller reads afterwards.
struct keepLastError {
  uint32_t saved = pf::lastError();
  ~keepLastError() { pf::setLastError(saved); }
};

// The logging level (prfLoggingLevel).
int32_t loggingLevel();

// True when nobody would receive a line (no writer, no tap): writers may
// skip building it.
bool idle();

// "dd.mm.yyyy hh:mm:ss,mmm" (with milliseconds) or "dd.mm.yyyy hh:mm:ss", local.
void appendNow(std::string& out, bool milliseconds);

// The value text of message lines (see the numbers above).
void appendValue(std::string& out, int64_t v);
// The value grouped by full stops: 1234567 gives "1.234.567".
void appendGrouped(std::string& out, uint64_t v);
// "0x" and at least minDigits lower-case hexadecimal digits.
void appendHex(std::string& out, uint64_t v, int minDigits);

// Fields 1 to 8 of a line: time, thread, source, line, each followed by " ; ".
std::string prefix(const char* source, int line);

// The message line "msg : v1 : v2 ; GLE: lastError" (v2 in hexadecimal with
// hex), with an optional text on its own line below it, handed to output.
void message(std::string_view msg, int64_t v1, int64_t v2, const char* source, int line, int64_t lastError,
             bool hex, const std::string* below = nullptr);

// Writes the control characters of the text as escapes (\r, \n, \t, \xNN,
// \u0085 …), so that a logged text can never end a line early or add a
// forged one. output() does it for every line; the side logs call it for
// the texts they put into a line.
void escapeControls(std::string& s);

// Hands a finished line (and a text below it) to the tap and the writer
// (adding the CR LF of each) with one write; control characters escaped.
void output(std::string& line, const std::string* below = nullptr);

}  // namespace logLine

// The events log writers. Every line carries the caller's source-module name
// and line number: pass LOGSRC, __LINE__.
#pragma once
#include <cstddef>
#include <cstdint>

#define LOGSRC __FILE_NAME__

// Error line: written when the logging level is not 0. Values of -1 are left out.
void logErr(int64_t code, const char* source, int line, int64_t a = -1, int64_t b = -1);

// Message line of a level (rule L: levels 0 to 2 are written when the logging
// level is at least that level; 3 and more only when it is exactly 2).
// lastError -1 takes the thread's current last system error; hex writes the
// second value in hexadecimal.
void logMsg(int level, const char* msg, int64_t v1, int64_t v2, const char* source, int line,
            int64_t lastError = -1, bool hex = false);

// True when a message of this level is written at the current logging level.
bool logLevelWritten(int level);

// An observer of every line written (for tests and diagnostics): receives the
// whole line, without its line end. Null removes it.
using logTapFn = void (*)(const char* line, size_t len);
void logSetTap(logTapFn tap);

// The events log of both programs and its writers; the auto-update and the
// catalog statistics logs; the turnover of the events log into zip archives.
//
// Every line carries the caller's source-module name and line number: pass
// LOGSRC, __LINE__. A line is
//   "dd.mm.yyyy hh:mm:ss,mmm ; <thread> ; <source> ; <line> ; <body>" CR LF
// in local time; it is assembled whole and written with one write at the end
// of the file, so lines of concurrent threads and processes never mix. Texts
// are written as UTF-8.
//
// The log is "OrvistoEvents.log" (the generator's "FennickEvents.log") in
// $XDG_STATE_HOME/Orvisto, or the path of the setting prfLogFilePath (option
// 47); the folder is made 0700, the file 0600. It opens on the first line to
// be written and stays open until logCloseAll.
//
// Level rule of the message writers: a message of level 0, 1 or 2 is written
// when the logging level (option 46) is at least that level, so level 0 is
// written even when logging is off; level 3 and more only when the logging
// level is exactly 2. Error and token lines are written when the logging
// level is not 0.
//
// Numbers: codes and values are written as unsigned decimals grouped by full
// stops (22003 is 22.003); in message lines -1 to -5 are "-1LL" to "-5LL",
// -6 to -1,048,576 the signed number and "LL", 4,294,967,295 "-1L".
//
// Text arguments (strBlock) bearing strTempMark are freed by the writer, once,
// on every path.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/status.h"
#include "core/stringEngine.h"
#include "platform/files.h"
#include "platform/sysError.h"

struct Token;

#define LOGSRC __FILE_NAME__

// ---- the events log ------------------------------------------------------------------

// Which program this process is. The generator writes "FennickEvents.log"
// (with ".<pid>" before ".log" when the setting prfLogMultiInstances is on),
// moves a log over 32,000,000 bytes to "previousFennickEvents.log" at
// opening and never packs. Set it before the first line.
enum class logProgram : uint8_t { orvisto, generator };
void logSetProgram(logProgram p);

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

// The text as the message, cut to 1,988 bytes. At level 2 and more a text of
// 2,048 to 640,000 characters is written whole below a line whose message is
// empty. Nothing when the logging level is below the level.
void logStr(int level, strBlock text, int64_t v1, int64_t v2, const char* source, int line, bool hex = false);

// The message followed by the text (usually a path), cut to 1,988 bytes in
// all. With a type code other than 0: " [#<length>]" for a text longer than
// 260 characters, then " ; filetype: " and the code's four characters.
void logMsgStr(int level, strBlock text, const char* msg, uint32_t typeCode, int64_t v1, int64_t v2,
               const char* source, int line, bool hex = false);
// The message and the text, then " ; v " and the value as "%#x" when it is
// not 0.
void logMsgStrHex(int level, strBlock text, const char* msg, uint32_t value, int64_t v1, int64_t v2,
                  const char* source, int line);

// The scanner's QuickUpdate summary at level 2: "quickUpdate found and
// processed (size of names/previews) ; filetype: " and the type code.
void logQuickUpdate(uint32_t typeCode, int64_t v1, int64_t v2, const char* source, int line);

struct logRectangle {
  int32_t left, top, right, bottom;
};
// The message, " ; RECT: " and "left|top - right|bottom ; wWidth|hHeight".
void logRect(int level, const char* msg, const logRectangle& r, int64_t v1, int64_t v2, const char* source,
             int line);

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

// Token line: the message, " : ", kind-id1.id2.id3, then the names of the
// token's catalog folder, catalog and item (or the token's own text), and for
// a catalog shown under another name " - LNK: " and that name. No last-error
// field. Written when the logging level is not 0.
void logToken(const char* msg, const Token* token, const char* source, int line);

// The open log's handle, opening it when needed (with the size guard: a log
// over 44,000,000 bytes is moved to "hlv.sik.log" and a new one started);
// noFile when it cannot be opened, after which every writer is silent until
// logCloseAll. The handle is valid until logCloseAll.
pf::fileHandle logOpen();
// Closes the events log and the auto-update log; the next line opens again.
void logCloseAll();

// The path of the events log as it opens next (option 47 or the default).
std::string logFilePath();
// The folder of the log files (option 471, else the events log's folder),
// without the trailing '/'.
std::string logFolder();

// A URL as it may be logged: without user name, password, query and fragment,
// which can hold secrets; empty when it cannot be parsed. The result bears
// strTempMark (the log writers free it); a marked URL is freed.
strBlock logCleanUrl(strBlock url);

// An observer of every line that is written (for tests and diagnostics):
// receives the whole line without its CR LF, also when the file cannot be
// written. Null removes it.
using logTapFn = void (*)(const char* line, size_t len);
void logSetTap(logTapFn tap);

// ---- the auto-update and statistics logs ------------------------------------------------
//
// "hlvAutoUpdate.log" and "OrvistoCatalogStatistics.log" beside the default
// events log ($XDG_STATE_HOME/Orvisto), UTF-8 with CR LF, appended to.

// The auto-update log's handle, opened on first use; noFile once opening
// failed (until logAupdClose).
pf::fileHandle logAupdOpen();
// The whole auto-update log as text; empty when it is unavailable.
strBlock logAupdRead();
// A catalog update line: the catalog's name, then the success text with the
// sizes and counts, or the reason of failure by the status code; posts app
// event 32823 with a copy of the token.
void logAupdCatalog(const Token* catalog, bool success, uint32_t seconds, statusCode code, bool firstFlag,
                    bool secondFlag);
// A line with the text as body; posts 32823 with an empty token; closes the
// log afterwards when asked.
void logAupdLine(strBlock text, bool close);
void logAupdClose();

// The statistics log's handle, opened on first use; noFile once opening failed.
pf::fileHandle logStatsOpen();
// A statistics block of a finished scan, when the logging level is not 0.
void logCatPerfStats(const Token* catalog, strBlock stats, int64_t a, int64_t b);

// ---- turnover and archives ---------------------------------------------------------------

// Packs a log that has grown past 44,000,000 bytes (or was moved aside at
// opening) into a zip archive with the generator's logs, the auto-update log
// and the configuration files: "previousOrvistoEvents.zip", or with
// prfLogKeepArchives (444) an "archived.OrvistoEvents.<yymmddhhmm>.zip". The
// size is tested when more than the given minutes passed since the last
// packing. The moved-aside log is deleted only once it is in a complete
// archive.
statusCode logTurnover(uint32_t minutes);
// Deletes archives older than 22 days when prfLogKeepArchives and
// prfLogRemoveOldArchives (445) are on, at most once in the given minutes.
// 0 after a pass that found archives; -1 when switched off, too early or
// when there is none.
statusCode logPruneArchives(int64_t unused, uint32_t minutes);
// log folder + "archived.OrvistoEvents." + the local last-write time of the
// file as yymmddhhmm + ".zip" (the current time when the file has none).
strBlock logArchiveName(const strBlock& path);

// The events log of both programs and its writers; the auto-update and the
// catalog statistics logs; the turnover of the events log into zip archives.
//
// The line format, the level rule, the number texts and the writers that the
// containers and strings use (logErr, logMsg, logLevelWritten, LOGSRC) are
// the log port's (core/log.h, included here); this module writes the lines
// into the file and adds the writers for texts, tokens and formats. Lines
// are written with one write at the end of the file, so lines of concurrent
// threads and processes never mix. Texts are written as UTF-8.
//
// The log is "OrvistoEvents.log" (the generator's "FennickEvents.log") in
// $XDG_STATE_HOME/Orvisto, or the path of the setting prfLogFilePath; the
// folder is made 0700, the file 0600. It opens on the first line to be
// written and stays open until logCloseAll.
//
// Token lines follow the rule of error lines: written when the logging level
// is not 0.
//
// Text arguments (strBlock) bearing strTempMark are freed by the writer, once,
// on every path.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/log.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "platform/files.h"
#include "platform/sysError.h"

struct Token;
namespace pf {
struct zipArchive;
}

// ---- the events log ------------------------------------------------------------------

// Registers this module as the log port's writer, so that lines go into the
// events log: at start-up of each program (the test main does it too).
void logInstallEventsLog();
// Sends Qt's own messages to the events log, so that neither program's
// standard error carries them: warnings and critical messages at level 1,
// fatal ones at level 0, as "Qt warning (<category>): " and the text
// (escaped like every text argument); debug and info messages are dropped.
// Installed first thing in each program, before Qt is started.
void logInstallQtMessages();

// Which program this process is. The generator writes "FennickEvents.log"
// (with ".<pid>" before ".log" when the setting prfLogMultiInstances is on),
// moves a log over 32,000,000 bytes to "previousFennickEvents.log" at
// opening and never packs. Set it before the first line.
enum class logProgram : uint8_t { orvisto, generator };
void logSetProgram(logProgram p);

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

// The path of the events log as it opens next (prfLogFilePath or the default).
std::string logFilePath();
// The folder of the log files (rtLogFolder, else the events log's folder),
// without the trailing '/'.
std::string logFolder();

// A URL as it may be logged: without user name, password, query and fragment,
// which can hold secrets; empty when it cannot be parsed. The result bears
// strTempMark (the log writers free it); a marked URL is freed.
strBlock logCleanUrl(strBlock url);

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
// event appEventAupdChanged with a copy of the token.
void logAupdCatalog(const Token* catalog, bool success, uint32_t seconds, statusCode code, bool firstFlag,
                    bool secondFlag);
// A line with the text as body; posts appEventAupdChanged with an empty token; closes the
// log afterwards when asked.
void logAupdLine(strBlock text, bool close);
void logAupdClose();

// The statistics log's handle, opened on first use; noFile once opening failed.
pf::fileHandle logStatsOpen();
// Closes the statistics log (a line being written is finished first); the
// next line opens it again.
void logStatsClose();
// The statistics log's path.
std::string logStatsPath();
// A statistics block of a finished scan, when the logging level is not 0.
void logCatPerfStats(const Token* catalog, strBlock stats, int64_t a, int64_t b);

// ---- turnover and archives ---------------------------------------------------------------

// Packs a log that has grown past 44,000,000 bytes (or was moved aside at
// opening) into a zip archive with the generator's logs, the auto-update log
// and the configuration files: "previousOrvistoEvents.zip", or with
// prfLogKeepArchives an "archived.OrvistoEvents.<yymmddhhmm>.zip". The
// size is tested when more than the given minutes passed since the last
// packing. The moved-aside log is deleted only once it is in a complete
// archive.
statusCode logTurnover(uint32_t minutes);
// Deletes archives older than 22 days when prfLogKeepArchives and
// prfLogRemoveOldArchives are on, at most once in the given minutes.
// 0 after a pass that found archives; -1 when switched off, too early or
// when there is none.
statusCode logPruneArchives(int64_t unused, uint32_t minutes);
// log folder + "archived.OrvistoEvents." + the local last-write time of the
// file as yymmddhhmm + ".zip" (the current time when the file has none).
strBlock logArchiveName(const strBlock& path);
// Adds the generator's logs of the folder to a zip archive: every
// "FennickEvents*.log", then every "previousFennickEvents*.log", each under
// its own name, in the order the folder listing gives them.
void logAddGeneratorLogs(pf::zipArchive* z, const std::string& folder);

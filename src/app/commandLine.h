// The command line's entry points that a hand-over from a second start
// reaches: the URL command and the files handed over. The arguments are
// outside input: they are logged and handed on as data only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/status.h"
#include "core/stringEngine.h"

// Runs a URL command ("orvisto://find/..."). Logs "processing URL command..:"
// and the text. 0.
statusCode mainRunUrlCommand(const strBlock& url);
// Opens the files of the argument list (mode 0: the only mode). Logs
// "processing file..:" and the arguments; ".query" and ".album" files are
// imported into the collections, catalog files (".hlv", ".orvisto7",
// ".kestrune7") copied into the root catalog folder and added. 0.
statusCode mainOpenFiles(const std::vector<std::string>& args, uint32_t mode);

// Executes the process's command line once, the last step of the start.
// Each switch is a whole argument and its value the next argument ("/x:30"
// and "/efi:CSV" carry theirs), so a path passes whole; values are data
// only, handed to the scan, the find and the export as they are. "/files"
// opens the files and "/cmd" runs the URL command, and nothing else is
// done; otherwise, in this order: "/x", "/x:" minutes (quit when the tasks
// are done, not before the minutes), "/cf" the catalog folder of the
// following switches, "/f" a query file and "/qf" a QuickFind text run in
// the find pane, "/efi:" format and path (the found items exported when
// the find is done), "/au" (with "/dbf"), "/rpx", "/c" a path catalogued,
// "/u" or "/uc" a catalog (or volume) updated, "/ucf" or "/uf" a catalog
// folder updated. With an exit request the exit timer watches the tasks and
// closes the main window when all are over. The status of mainOpenFiles
// for "/files", else 0.
statusCode cmdLn(const std::vector<std::string>& args);
// Whether the command line asked to quit or has a task still set (closing
// the window then asks no question).
bool cmdLnTasks();
// One tick of the exit timer (every 6,000 ms while armed): true when it
// closed the main window. The clock for the minimum run time is given.
bool cmdLineTick(uint32_t nowTick);
// Forgets the command line's state (tests).
void cmdLnReset();

// The receiving side of a hand-over: 32792 runs the URL that follows "/cmd"
// (empty when none does), 32796 opens the files; other codes are ignored.
void mainReceiveHandOver(uint32_t code, const std::vector<std::string>& args);

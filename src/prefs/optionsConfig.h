// The configuration files: the options export (a text copy of the stored
// settings), the configuration archive (a zip of the export and of the
// configuration and list files kept outside the settings store) with its
// pruning, the log package and the flushing of the logs.
//
// The events-log folder is the folder of option prfLogFilePath; the data
// folder is $XDG_DATA_HOME/Orvisto.
#pragma once
#include <cstdint>

#include "core/status.h"
#include "core/stringEngine.h"

// Writes the settings as "OrvistoPrefs.<rwTime>.txt" in the events-log
// folder (two exports in one minute share the name); the path goes to *path
// when asked (the caller frees it). 0.
statusCode optExportText(strBlock* path);

// Saves the lists and the labels so that what lies on disk is current, then
// packs "archivedConfig.<yymmddhhmm>.<tick % 1000>.zip" in the events-log
// folder: the options export, then the configuration files. 0 when the
// archive was written whole, -1 when it could not be.
statusCode optArchiveConfig(uint32_t flag);
// Adds the configuration and list files that exist to an open zip archive
// (a pf::zipArchive), each under its own name. 0; -1 without an archive.
statusCode optConfigFileNames(void* zip);
// Deletes the configuration archives of the events-log folder written 66
// days ago or earlier; at most once in the interval. 0, or -1 when the last
// run is more recent than the interval.
statusCode optPruneArchives(uint32_t minutes);

// Packs the events log, the generator's logs, the previous run's log archive,
// an options export and, when asked, the configuration files into
// "<log path without extension>Packed.<ddmmyyyy>.zip", and shows it in the
// file manager when asked. logPath: the caller's log path (empty or null:
// option prfLogFilePath). 0.
statusCode optPackLogs(bool withConfig, bool show, const strBlock* logPath);
// Closes and deletes the events log, and deletes the generator's logs beside
// it unless a generator runs (which would go on writing into a file nobody
// sees); the next line starts a new log. 0; -1 (logged, nothing deleted)
// when the path is not a regular file named "*.log" (a folder, a link).
statusCode optFlushLogs(const strBlock* logPath);

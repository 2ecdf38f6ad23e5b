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

// The receiving side of a hand-over: 32792 runs the URL that follows "/cmd"
// (empty when none does), 32796 opens the files; other codes are ignored.
void mainReceiveHandOver(uint32_t code, const std::vector<std::string>& args);

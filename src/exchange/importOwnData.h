// The re-import of the program's own editable data: an XML file of the
// program's export read as text by the scan (exchange/xmlScan.h) gives the
// comment and the tags of each exported item back to the matching items of
// the catalogs the user chose, one pass over the file per catalog. Items are
// found by name and created date (equal or 60 minutes off), without a date
// by name or original name alone; a name that more than one item carries
// then matches none (logged). Names, dates, sizes and labels are never
// changed; an item without comment, label and tags in the file is left.
//
// The worker finds the items; the values are written on the user-interface
// thread, which owns the field setter: the worker hands each pass's finds
// over in batches, and the user-interface thread writes them (comment as
// field 2, the tags as field 142 with ", " "," "; " ";" as line breaks),
// counts what the setter refused as not imported (logged), and after the
// last batch ends the catalog's import mark (use flag 512, held for the
// pass, which keeps the savers away) and, after the last pass, posts the
// summary (string 9073, app event 32813). The import does not save: the
// changed catalogs are written by the regular saving.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"

constexpr uint32_t strIdOwnDataSummary = 9073;
constexpr uint32_t strIdChooseCatalogsPrompt = 9074;

// The catalog choice of the import's start: the user's catalogs, or false
// when the user cancelled or chose none.
bool xmlImpChooseCatalogs(std::vector<Token>* out);

// The summary line (string 9073).
std::string xmlImpSummaryText(uint64_t targets, uint32_t catalogId, uint64_t found, uint64_t read, uint64_t itemCount,
                              uint64_t ms, uint64_t seekMs, uint64_t noData, uint64_t alreadyHad);

// The tags text of the file as the lines the tags field keeps.
std::string xmlImpTagLines(std::string tags);

// Runs the import over the chosen catalogs: 0, 22036 after a cancel, -1 when
// the file cannot be opened. Ends the progress run.
statusCode xmlImpOwnData(uint32_t window, const strBlock& path, const std::vector<Token>& catalogs);

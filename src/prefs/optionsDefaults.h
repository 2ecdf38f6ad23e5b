// Option defaults, set by code in groups, and the routines that build default
// values: the default paths, the label colour schemes, the default label
// names and text entries, the default column layouts.
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "prefs/options.h"

enum : uint32_t {
  optGroupAll = 10,           // every default below
  optGroupColumns = 13,       // the column layouts of list kinds 1, 2, 3 and the found items
  optGroupExport = 14,        // prfExport
  optGroupContactSheet = 17,  // prfMovieContactSheetCfg
  optGroupFilterSet = 18,     // prfDspCustomFilterSet
};

// Applies a group to the record (the global one when null); the record's
// strings and lists that a group sets are freed and made anew. 0; -1
// without a record; other groups change nothing.
statusCode optDefaults(optionsRecord* record, uint32_t group);

// Writes the default movie contact-sheet record (frame size 320, 3 columns,
// 12 frames, the four switches) into its first 10 bytes.
void optContactSheetDefaults(uint8_t* cfg);

// Makes each of the thirteen menu bitmaps that does not exist yet.
void optMakeMenuBitmaps(optionsRecord* r);

// Fills entries first to 15 of a 16-entry colour table (0x00BBGGRR) with
// scheme 0 to 7 (another scheme counts as 0). 0.
statusCode optColorTable(uint32_t* table, uint32_t first, uint32_t scheme);

enum : uint32_t {
  optPathEventsLog = '/',  // $XDG_STATE_HOME/Orvisto/OrvistoEvents.log
  optPathLastQuery = 'F',  // the data folder + "HolmvaneLastUsed.query"
  optPathCatalogFolder = '"',  // Documents + "Orvisto Catalog Library"
};
// A new string with the default path of the code (its folder made when
// missing); empty for another code.
strBlock optDefaultPath(uint32_t code);

// Re-creates the labels store with the fifteen default names; -1 when it
// cannot be allocated.
statusCode optDefaultLabels(FDA* labels);
// Re-creates the text-entry table with the five default field titles; -1
// when it cannot be allocated.
statusCode optDefaultTextEntries(FDA* entries);
// Sets the serial-number counter (entry 6) to "1", making the table first
// when it does not exist; -1 when it cannot be allocated.
statusCode optSeedTextCounter(FDA* entries);

// Replaces the list by the default layout of list kind 1 to 8 (1 catalog
// folders, 2 catalog items, 3 the third list, 4 found items, 5 the
// auto-update list, 6 to 8 any other list); other kinds change nothing. 0.
statusCode optDefaultColumns(DA* list, uint32_t kind);

// Labels, text entries and tool letters of the options record.
//
// The labels store holds the names of the fifteen colour labels: label n (1
// to 15) is the UTF-8 entry with id n - 1 and type 0. The text-entry table
// holds UTF-8 entries of type 1: 0 to 4 the titles of the five catalog extra
// fields (a caller that has a column title 8487 to 8491 asks for the entry
// title - 8487), 5 the prefix of new catalogs' serial numbers, 6 the counter
// (a decimal number as text), 7 the suffix.
#pragma once
#include <cstdint>

#include "core/status.h"
#include "core/stringEngine.h"

enum : uint32_t {
  optLabelType = 0,
  optTextEntryType = 1,
  optLabelCount = 15,
  optTextSerialPrefix = 5,
  optTextSerialCounter = 6,
  optTextSerialSuffix = 7,
};

// The name of label n (a new string); empty for 0 or a missing entry.
strBlock optGetLabelName(uint32_t n);
// Copies the name into buf, cut to size - 1 characters and terminated; an
// empty name (or size 0) leaves the buffer untouched. 0.
statusCode optCopyLabelName(uint32_t n, char16_t* buf, uint32_t size);
// Text entry n (a new string); empty for a missing entry.
strBlock optGetTextEntry(uint32_t n);
// As optCopyLabelName for text entry n.
statusCode optCopyTextEntry(uint32_t n, char16_t* buf, uint32_t size);

// Replaces the live text entries by a copy of the list (under the lock the
// serial numbers are drawn with). 0, or the copy's failure (the live entries
// then stay).
statusCode optReplaceTextEntries(const FDA* from);

// The next serial number of a new catalog: prefix, the counter as it stands,
// suffix; the counter is then set to its value (read as the C library reads
// an unsigned number: blanks skipped, digits up to the first other
// character, 0 when there are none) plus one.
strBlock optNextTextNumber();

// Five letters telling which outside programs a scan can use, temp-marked:
// ffmpeg (F/f), RAW previews (L, l when switched off, ':' absent), the PDF
// tools (X/x), the movie layer (Q, q when switched off, ':' absent), 7-Zip
// (7/-). generatorMode takes what the metadata generator reported.
strBlock optHelperLetters(bool generatorMode);

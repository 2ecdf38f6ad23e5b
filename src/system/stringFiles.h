// Strings in text files: whole text files loaded with the encoding
// detection of the file engine and saved as UTF-8 without a byte-order mark.
//
// Ownership: strSaveFile frees a text carrying strTempMark, once, on every
// path; strLoadFile leaves its path as it is. (The store routines of
// core/stringStores.h free a string only when their free flag is set.)
#pragma once
#include <cstdint>

#include "core/status.h"
#include "core/stringEngine.h"

// The text of the file region (count 0xFFFFFFFF: to the end), read with
// feRsFile; unallocated when the file cannot be opened (a sharing violation
// is retried 4 times at 10 ms).
strBlock strLoadFile(const strBlock& path, uint64_t offset, uint64_t count, uint32_t encoding);

// Writes the text as UTF-8 into the file and returns the status. Without the
// append flag the file is written whole and anew (a new file beside it,
// flushed and renamed over it), so nothing of an old, longer content stays
// and a failure leaves the old file as it was; truncation is then implied.
// With the append flag the text goes to the end of the file (created when
// missing). An empty text writes nothing (-1). A text carrying strTempMark is
// freed on every path.
statusCode strSaveFile(strBlock text, const strBlock& path, bool truncate, bool append);

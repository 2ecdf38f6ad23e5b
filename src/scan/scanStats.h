// What a scan reports at its end: the compact statistics text (two lines of
// per-kind reader times, settings, sizes and flags, ending with the build
// mark), the readable summary of what was catalogued followed by that text,
// and the album of the files whose metadata could not be read.
//
// The texts read the counters the walk, QuickUpdate and the scan thread kept
// in the thread's copy of the record; the sizes of the catalog's containers
// come as facts, since by the end the catalog may own them.
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "scan/scan.h"

// Clears what one scan counts before it starts: the medium marks, the
// statistics switch, the folder, item and byte counts, every walk,
// reader, archive and QuickUpdate counter, the generator instance and its
// failures, the preview count and bytes, the relief, size-guard,
// text-preview and stop flags with the temp drive's watch, the folders
// that vanished, the kept-partial mark and the file-kind statistics. The
// owned containers are not touched: the scan thread makes them fresh. 0.
statusCode scnResetCounters(ScanRecord* r);

// The letters of the reader kinds, one per kind index.
inline constexpr char scnKindLetters[] = "TRIQVAPBCD";
// The build mark that ends the statistics text.
constexpr uint32_t scnBuildMark = 0x07870714;

// The sizes of the scan's catalog at its end.
struct scnEndFacts {
  uint64_t itemTableBytes;  // item record size x items
  uint64_t itemDataBytes;   // bytes in use of the item data store
  uint64_t previewBytes;    // data bytes of the preview writer
  uint32_t previewCount;    // previews in the writer
  uint8_t generator;        // the scan's files were read by a generator instance
};

// The statistics text: "(" the ten kinds " T:avg /" ... "/ " the overall
// average " [" the total "]| " the unproductive time ")\n", then "(" the
// helper letters "." the preview sizes, "nm" without any metadata, " / "
// the container sizes as hex, ":" the preview bytes "|" the four limit
// flags, the format (0: 4 for the extended format, else 2), "r" for a
// relieved old catalog, "ic" for a cancel or "|" and another failure, ")."
// the build mark and ".64".
strBlock scnStatsLine(const ScanRecord& r, const scnEndFacts& f, uint32_t format, statusCode status);

// The summary: what was catalogued in how many seconds (end - start ticks)
// with the date, for an update what QuickUpdate did and what the old catalog
// held, what was met and read (the kinds only with logging on), the failure
// line for a status other than 0 and stCancelled, and the statistics text.
strBlock scnSummaryText(const ScanRecord& r, const scnEndFacts& f, uint32_t startTick, uint32_t endTick,
                        uint32_t format, statusCode status);

// The album of the failed files: named after the catalog, ".", today as
// ddmmyyyy and ".failedFiles", holding the catalog's items of the ids.
// stNotFound when the list is missing or empty; else the album's making.
statusCode scnFailedFilesAlbum(uint32_t catId, const DA* ids);

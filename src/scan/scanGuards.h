// The guards of a running scan: the environment check at its start, the
// catalog size guard of the 32-bit catalog formats, BLOB relief (going on
// without previews instead of failing), the dial-down of text previews and
// the watch over the temp drive's free space. Each switches parts of the
// scan off in the scan's own form for the rest of that scan, so that the
// catalog stays complete in names, sizes and dates.
//
// The temp drive is the file system of the temp folder in effect; its free
// space comes from lsTempFreeSpace, that of the catalog folder from
// lsFolderFreeSpace (catalogfiles/catalogFileStorage.h), whose providers tests
// replace. When the temp drive runs low the logging level is lowered for the
// rest of the run only (optLimitLoggingLevelForRun): the user's stored
// option keeps its value.
#pragma once
#include <cstdint>

#include "core/status.h"
#include "scan/scan.h"

// Limits and thresholds, bytes unless named otherwise.
constexpr uint64_t scnGuardSwitchOff = 4000000000ull;    // the size guard switches the readers off
constexpr uint64_t scnGuardRefuse = 4100000000ull;       // ... and answers stNoMemory from here on
constexpr uint64_t scnTempNotWatched = 32000000000ull;   // free temp space at the start: never watched
constexpr uint64_t scnTempRelief = 100000000ull;         // BLOB relief (stTempDriveFilling)
constexpr uint64_t scnTempContent = 80000000ull;         // text previews dialled down, log level 1 (stTempDriveFilling)
constexpr uint64_t scnTempStop = 60000000ull;            // the scan stops (stTempDriveFull)
constexpr uint32_t scnTempRecheckMs = 60000;
constexpr uint32_t scnReliefDebug = 436;                 // status of the debug request for relief

// 0, stTempReadOnly (the temp folder is not writable, asked only with image or movie
// previews on) or stCatalogFolderReadOnly (the catalog folder that receives the catalog is not).
statusCode scnCheckEnvironment(const ScanRecord& r);
// The catalog's size so far: item data + preview bytes + 36 x items + 144.
uint64_t scnCatalogSizeEstimate(const ScanRecord& r);
// 0, or stNoMemory once the estimate reached 4,100,000,000 bytes (never for the
// 64-bit format); at 4,000,000,000 it switches text, Xpdf content, image,
// movie and MP3 reading off once and starts BLOB relief.
statusCode scnSizeGuard(ScanRecord* r);
// Previews off for the rest of the scan (the scan's generator restarted with
// the new task set); the status tells why (-108: the preview section is full,
// stTempDriveFilling the temp drive, 0 the size guard, 436 the debug request). Once per
// scan; 0.
statusCode scnBlobRelief(ScanRecord* r, statusCode status);
// Text previews one step down: above 1,000 characters to 1,000, above 256 to
// 256, 256 off; for a QuickUpdate off at once. 0.
statusCode scnDialDownTextPreview(ScanRecord* r);
// The watch over the temp drive: 0, stTempDriveFilling (filling up) or stTempDriveFull (full).
statusCode scnCheckFreeSpace(ScanRecord* r);
// The next check step for the free temp space found.
uint32_t scnFreeSpaceStep(uint64_t freeBytes);

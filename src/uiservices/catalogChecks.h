// Two maintenance checks: the stored previews of a catalog checked against
// its items (dbCheckCatBlobs), for a large catalog on a worker behind a
// progress window; and the NUL space at the end of an item's file (a run of
// zero bytes that ends it) measured and, for pictures, movies and audio
// files, cut off with the file's modification time kept. Zero bytes at the
// end of other files are data (the end blocks of TAR archives, disk images,
// padded containers): they are measured and logged, never cut.
#pragma once
#include <cstdint>
#include <vector>

#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"

// The window of the NUL-space count and its limit.
constexpr uint32_t chkNulWindow = 524288;
// Catalogs above this many items are checked behind a progress window.
constexpr uint32_t chkBlobWindowItems = 12000;

// Checks the catalog's previews: without progress at once under the wait
// cursor (the caller waits), with progress on a worker behind the progress
// window. 0.
statusCode dspCheckCatalogBlobs(uint32_t catId, bool withProgress, bool checkAll);
// The worker of a run with progress (the record's token the catalog, its
// owner data the full-check switch). 0.
statusCode dspBlobCheckWorker(uint32_t recordId);
// The command's form: Shift asks for the full check, which runs behind the
// progress window when the catalog holds more than chkBlobWindowItems items.
// True when the progress window was started.
bool chkBlobsCommand(uint32_t catId, bool shift);

// Whether zero bytes at the end of the path's file may be cut: pictures,
// movies and audio files.
bool chkNulRepairable(const strBlock& path);

// The NUL space of the item's file (path given, or the token's path on its
// volume without asking for the medium). With ask, question 9192 decides the
// repair (Yes); without it the repair switch does. 0: no NUL space, repaired,
// or no path; 22003: found and not removed (declined, repair off, or a kind
// that is never cut); 22101, 22102, 22103 (another of our processes holds
// it, after the retries) or -1 when the file cannot be read; the write
// open's status when the repair cannot open it. *count (may be null) the
// zero bytes found (0 when not read).
statusCode chkNULspc(const Token& t, const strBlock* path, bool ask, bool repair, uint64_t* count);

// The command over the selection: one item is asked about and repaired in
// one call; of several, each is measured, the repairable ones with NUL space
// are asked about once (string 9193 and one line a file with its count) and
// on Yes repaired. The beep says whether anything was fixed. The number of
// files fixed.
uint32_t chkNulCommand(const std::vector<Token>& selection);

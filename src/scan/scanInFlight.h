// Files in flight: the generator requests of a folder's files sent ahead of
// the walk to helper instances of the generator, so that up to N files are
// read at once (the scan's own instance and N - 1 helpers, each a thread
// with its own generator instance).
//
// The walk itself stays one file after the other: when it comes to a file
// it takes that file's answer, or reads the file on its own instance when
// no helper has begun it. While a helper still reads the file, the walk's
// own instance reads the next request that no helper has begun. Items,
// item data and previews are therefore appended in walk order, and the
// catalog is the one a scan with one file at a time makes. A request goes
// ahead only with the file's path, type code, size and the scan's form as
// the walk will ask them; an answer that no longer fits (the walk skipped
// the file, the form changed) is dropped. A helper's killed or hung
// generator costs that file only: its request ends with the status it
// would have had on the scan's own instance, time-outs and cancel included.
#pragma once
#include <cstdint>
#include <vector>

#include "core/status.h"
#include "core/stringEngine.h"
#include "platform/folders.h"
#include "scan/scanHooks.h"

struct ScanRecord;
class scnInFlight;

// The number of files in flight (1: one at a time). The tuning value set
// with scnSetFilesInFlight; before that ORV_SCAN_FILES_IN_FLIGHT of the
// environment (1 to 4); else the processor count, at most 4.
uint32_t scnFilesInFlight();
// Sets the tuning value (0: back to the environment and the processors).
void scnSetFilesInFlight(uint32_t n);

// Makes the scan's helpers as the scan starts (r->own->flight), so that
// their instances start beside the scan's own, when the tree at root holds
// more than one file (a look at its first folders); else they are made by
// the walk's first folder of two entries or more (scnFlightAhead). The
// requests of root's files go out at once (as many as the walk's first
// folder sends), unless the scan looks for image sequences. Nothing for a scan that does
// not send files ahead.
void scnFlightStart(ScanRecord* r, const strBlock& root);
// The root's listing that scnFlightStart made, given once to the walk's
// first folder (moved into *entries): true when the folder is that root
// and its listing held entries; else the walk lists the folder itself.
bool scnFlightRootListing(ScanRecord* r, const strBlock& folder, std::vector<pf::folderEntry>* entries);
// Sends the requests of the folder's files from entries[from] on ahead,
// as many as the helpers can take, and after them those of the folders the
// walk goes into next, in the walk's order (listed ahead of the walk: its
// subfolders, theirs, and so on); makes the scan's helpers on first use
// (r->own->flight). Does nothing for a scan that reads one file at a time,
// reads inside the program or updates a catalog; one that finds image
// sequences sends only the requests of the walk's folder ahead.
void scnFlightAhead(ScanRecord* r, const std::vector<pf::folderEntry>& entries, size_t from);
// The answer of the file's request sent ahead: true with the request's
// status and answer (while a helper reads it, the scan's own instance reads
// requests no helper has begun, then waits); false when none went ahead or
// no helper began it (the caller reads the file itself).
bool scnFlightTake(ScanRecord* r, const strBlock& path, uint32_t typeCode, uint64_t size, statusCode* status,
                   scnAnswer* answer);
// Drops the requests of the walk's folder that are left (the walk leaves it).
void scnFlightLeave(ScanRecord* r);
// The walk is over: the requests left are dropped and the helpers stop
// their instances meanwhile, without waiting for them; nothing goes ahead
// any more.
void scnFlightFinish(ScanRecord* r);
// Ends the helpers (waiting for the requests in work) and stops their instances.
void scnFlightEnd(scnInFlight* flight);

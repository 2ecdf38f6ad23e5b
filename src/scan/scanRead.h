// The metadata of one file of a scan: the text preview, then the answer of
// the scan's generator instance or of the same readers in this process,
// stored into the new catalog (item data, item flags, the preview section,
// the scan's counters), and the two statistics of a scan: the files expected
// per kind and the files and bytes per category.
//
// Both roads work on the scan thread's record and its owned containers; the
// readers and the generator are reached through scanHooks.h. A preview the
// section refuses is not counted as stored; it starts BLOB relief once.
#pragma once
#include <cstdint>

#include "core/status.h"
#include "core/stringEngine.h"
#include "database/database.h"
#include "database/dbItems.h"
#include "scan/scan.h"

// The kindStats categories.
enum : uint32_t {
  scnKindPrograms = 0,
  scnKindAudio = 1,
  scnKindVideo = 2,
  scnKindPictures = 3,
  scnKindArchives = 5,
  scnKindPdf = 6,
};
// The expected-per-kind counters (scanCounters::expected).
enum : uint32_t {
  scnExpectPictures = 0,
  scnExpectRaw = 1,
  scnExpectIcons = 2,
  scnExpectVideo = 3,
  scnExpectAudio = 4,
  scnExpectDocuments = 5,
  scnExpectBooks = 6,
};

// The type code of a file: its extension's, replaced (when identify-by-content
// is on and the file is not empty) by what its first bytes show unless the
// extension names a picture kind or the bytes show nothing.
uint32_t scnFileTypeCode(const strBlock& path, uint64_t size, bool identifyByContent);

// One file on the road of the scan: the generator's when one runs, else
// inside the program. A scan whose generator could not be started
// (scnGeneratorFallback) tries to start it again before a file, at most once
// a second, and counts the files read inside the program meanwhile.
statusCode scnReadFile(ScanRecord* r, itemInfo* item, const strBlock& path, uint32_t typeCode);
// The generator of the scan could not be started: its files are read inside
// the program until a start succeeds (logged at level 1, both ways).
void scnGeneratorFallback(ScanRecord* r, uint32_t keptId);
// The generator road: 0, the status of a preview append, or of a failed
// merge of the answer's item data.
statusCode scnReadGenerator(ScanRecord* r, itemInfo* item, const strBlock& path, uint32_t typeCode);
// The in-process road: 0; stNotFound when the file's kind or size is not wanted;
// the status of a preview append or of a failed merge.
statusCode scnReadInProcess(ScanRecord* r, itemInfo* item, const strBlock& path, uint32_t typeCode);
// Counts the file into the expected-per-kind counters (only with statsOn).
void scnCountExpected(ScanRecord* r, uint32_t typeCode);
// Counts the file and its size into the first category of audio, programs,
// archives, PDF, pictures, video it belongs to.
void scnCountKind(ScanRecord* r, uint32_t typeCode, uint64_t size);
// The 96 bytes of catalog text 38, little-endian.
void scnKindStatsBytes(const kindStatistics& k, uint8_t out[96]);
// Keeps the record's preview figures in step with its preview writer.
void scnNotePreviews(ScanRecord* r);

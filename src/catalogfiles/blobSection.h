// The BLOB engine: the section of a catalog file that holds its items' blocks
// of data (BLOBs: preview pictures, audio clips), the writer that collects
// them in a temp file while a catalog is built and then writes the section,
// and the index of a section read from a catalog file with the look-ups.
//
// The section at its start position S (little-endian):
//   S+0   "DAED" "FEEB", u32 header size 32, u32 gap (0x4000 when written),
//         u32 entry count, u64 total data bytes, "PVXO"
//   S+32  gap zero bytes
//   then  the index header "TAEM" "FAOL", u32 size 20, u32 entry count,
//         u32 entry size 12, and the entries {u32 item id, u32 kind, u32 size}
//   then  the data: one BLOB after another in index order, no bytes between.
// A BLOB's place is the data start plus the sizes of the entries before it.
// Entries are in ascending item id (an item's BLOBs are neighbours), which
// the look-ups rely on. A fresh section takes 16,436 + 12 x entries + data.
//
// Sections come from catalog files made elsewhere: the reader refuses header,
// index header and entry sizes below their designed ones, and holds the
// index, the data start and every BLOB against the zone the catalog header
// gives it and against the file, before it allocates anything; an index
// whose item ids go down, or whose two entry counts differ, is refused too.
// So every later read of a BLOB lies inside the file's zone.
//
// Every position is 64-bit. A writer belongs to the thread that builds its
// catalog; the entry arrays of writers and indexes carry their own locks, so
// a loaded index can be searched from several threads.
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "database/database.h"
#include "platform/files.h"

// Kinds of BLOB are in database.h (blobKindPreview 'kate', blobKindAudio 'ludo').

constexpr uint32_t blobHeaderSize = 32;
constexpr uint32_t blobGap = 0x4000;
constexpr uint32_t blobIndexHeaderSize = 20;
constexpr uint32_t blobEntrySize = 12;
// Header, gap and index header of a fresh section: 16,436 bytes.
constexpr uint64_t blobFixedBytes = blobHeaderSize + blobGap + blobIndexHeaderSize;
// Without the no-limit flag a writer takes no BLOB once it holds more than
// this (3.5 GiB), which keeps 32-bit catalog files below 4 GiB.
constexpr uint64_t blobLimit32 = 0xE0000000ull;

// One entry of a writer's index, as the section stores it.
struct __attribute__((packed)) blobWriterEntry {
  uint32_t itemId;
  uint32_t kind;
  uint32_t size;
};
static_assert(sizeof(blobWriterEntry) == blobEntrySize, "12-byte entries");

// One entry of a loaded index: the stored entry and its offset from the data start.
struct __attribute__((packed)) blobIndexEntry {
  uint32_t itemId;
  uint32_t kind;
  uint32_t size;
  uint64_t offset;
};
static_assert(sizeof(blobIndexEntry) == 20, "20-byte entries");

// The state of one writer.
struct blobWriter {
  uint64_t total;            // data bytes appended so far
  pf::fileHandle tempFile;   // the data, in append order
  strBlock tempPath;
  DA index;                  // blobWriterEntry records, with a lock
  bool noLimit;              // the catalog is written in the 64-bit form
};

// ---- the writer ----------------------------------------------------------------------

// Sets the writer up empty: an index with room for 512 entries (its failure
// is returned at once) and a temp file of the file layer; the status of the
// temp file's creation.
statusCode blobOpenWriter(blobWriter* w, bool noLimit);
// Appends a BLOB: stNoBuffer (-108) without the no-limit flag when the total
// is already above the limit (tested before the append, so the last BLOB may
// carry the total past it); stInvalid (logged) for an item id below the last
// one, which would make a section the look-ups cannot search; otherwise the
// data go to the temp file (its failure is returned), the entry to the index
// and the total grows.
statusCode blobAppend(blobWriter* w, uint32_t itemId, uint32_t kind, uint32_t size, const void* data);
// The bytes the section will take: 0 without entries.
uint64_t blobSectionSize(const blobWriter* w);
// True when the writer has an index and a temp file.
bool blobWriterPresent(const blobWriter* w);
// Writes the section at S: 0 and nothing written without entries; otherwise
// the first failing write's status. Reads the temp file only, so it may be
// done more than once.
statusCode blobWriteSection(blobWriter* w, pf::fileHandle fd, uint64_t S);
// Frees the index, closes the temp file (a failed close is logged) and
// deletes it for good; the status of the deletion.
statusCode blobCloseWriter(blobWriter* w);
// A writer holding a loaded section's BLOBs, so that the section can be
// written anew elsewhere: the entries copied, the data copied from the
// catalog file into the temp file. No-limit flag off. A failed copy is
// logged and returned (the writer is then closed again).
statusCode blobReopenWriter(const blobIndex* index, pf::fileHandle fd, blobWriter* w);

// ---- the index -------------------------------------------------------------------------

// Reads the section at S of a BLOB zone of zoneSize bytes into the index (an
// index held is released first). 0; a read's failure; -2 for magics other
// than "DAED" "FEEB", -3 for a format tag other than "PVXO", -4 for index
// magics other than "TAEM" "FAOL"; stNotFound (logged) for sizes below the
// designed ones, an index or data outside the zone or the file, an entry
// whose BLOB lies beyond the total, or item ids that go down. On failure the
// index is left empty.
statusCode blobReadIndex(blobIndex* index, uint64_t S, pf::fileHandle fd, uint64_t zoneSize);
// Rewrites the 32-byte header at newS for a section whose index and data stay
// where they are: the gap becomes gap + oldS - newS. -1 when the index is not
// loaded, or when newS lies beyond oldS + gap (the header would overlap the
// index header) or the gap would not fit 32 bits; else the write's status.
// On success the index keeps the new gap.
statusCode blobWriteHeader(blobIndex* index, uint64_t oldS, uint64_t newS, pf::fileHandle fd);
// Finds the item's BLOB of the kind: 0 with its position in the index and
// its size (either may be null); stNotFound when the item has no entry or its
// entries run to the end of the index without the kind; -1 when they end at
// another item's entry.
statusCode blobFind(blobIndex* index, uint32_t itemId, uint32_t kind, uint64_t* position, uint32_t* size);
// The size of the item's preview picture and, with buffer, a new zeroed
// buffer (calloc; the caller frees it) holding it, read from the catalog's
// file (opened by lsOpenCatalogRead). -1 when the index is not loaded; the
// search's, open's or read's status otherwise.
statusCode blobReadKate(blobIndex* index, uint32_t catId, uint32_t itemId, uint8_t** buffer, uint32_t* size);
// The item's BLOB of the kind, read from an open catalog file into a new
// buffer (calloc): the search's or read's status; -1 when the index is not loaded.
statusCode blobReadEntry(blobIndex* index, pf::fileHandle fd, uint32_t itemId, uint32_t kind, uint8_t** buffer,
                         uint32_t* size);
// Overwrites the item's preview picture in place with length bytes, zero
// bytes after them up to the stored size, which stays. -3 when the item has
// no preview (or the index is not loaded), -4 when its entry lies beyond the
// index, -1 when the stored one is shorter than length, -6 without memory,
// else the open's or write's status.
statusCode blobOverwriteKate(blobIndex* index, uint32_t catId, uint32_t itemId, const void* data, uint32_t length);
// Frees the entries and clears the whole record.
void blobInit(blobIndex* index);
// Copies a loaded index's entries into a writer's index form (12-byte
// entries, room for exactly that many).
statusCode blobCopyIndex(const blobIndex* index, DA* writerIndex);

// Registers the engine in the database's BLOB hooks; called at start-up.
void blobRegisterHooks();

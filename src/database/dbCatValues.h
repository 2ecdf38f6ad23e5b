// Catalog values and totals, the catalog UUID and the catalog summary record.
//
// The UUID (catalog-name entry 31, a GUID in braces) recognises a catalog
// across runs and computers; it is compared without regard to case. The
// header's uuidChecksum keeps strChecksum of its text so that lookups compare
// texts only where the checksums agree (0: not computed, always compared).
#pragma once
#include <cstdint>
#include <string_view>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "database/dbFieldIds.h"

// 32-bit catalog values by field id: 109 files, 110 folders, 114 catalog file
// size, 1101 item count (cut to 32 bits), 122 audio-CD tracks, 123 audio-CD
// duration; 0 for other fields and unknown catalogs.
uint32_t dbCatValue(uint32_t catId, uint16_t fieldId);

// The used size (field 106): a volume catalog's capacity less its free
// bytes; a folder catalog's cached sum, else its stored used size (entry
// 570), else the sum of its top-level items (loading the catalog for it when
// needed, and unloading it again). 0 when unknown.
uint64_t dbCatUsedSize(uint32_t catId);
// The size (field 105): a volume catalog's medium's capacity; a folder
// catalog's own bytes, its used size (the header keeps the capacity of the
// volume it lies on, which finding the volume again compares). 0 when the
// catalog is not in the list.
uint64_t dbCatSize(uint32_t catId);
// The summed size of a catalog's items: its top-level items (folders carry
// the sum below them), in table order up to the first that is not top-level,
// among the first itemCount records.
uint64_t dbTopLevelSize(const DA& table, uint64_t itemCount);

// Totals over all catalogs.
struct catTotals {
  uint64_t catalogs;
  uint64_t loaded;          // catalogs whose items are in memory
  uint64_t allocatedItems;  // their item tables' capacities (records)
  uint64_t allocatedData;   // their item data stores' allocated bytes
  uint64_t usedBytes;       // bytes in use by their tables and stores
  uint64_t fileBytes;       // all catalog files
  uint64_t usedSizes;       // all cached used sizes
  uint64_t listBytes;       // the catalog list (count x 400)
  uint64_t namesBytes;      // bytes in use of the catalog-name store
};
// The bytes in use of loaded catalogs (usedBytes); the record when given.
uint64_t dbCatTotals(catTotals* out);

// ---- UUIDs ----------------------------------------------------------------------------

void dbSetCatUUIDSum(uint32_t catId, uint32_t sum);
// The checksum the look-ups compare for a UUID text (UTF-8 bytes as stored).
uint32_t dbUUIDChecksum(std::string_view utf8);
uint32_t dbCatUUIDSum(uint32_t catId);  // 0xFFFFFFFF when unknown
// Gives the catalog a new UUID (unless its token is read-only), stores its
// checksum, marks the texts changed and, with save, saves the catalog. 0.
statusCode dbAssignCatUUID(uint32_t catId, bool save);
// The catalog's UUID, made (as dbAssignCatUUID, without saving) when it has
// none; empty for a read-only catalog without one.
strBlock dbCatUUID(uint32_t catId);
// The first catalog in list order whose UUID equals the text (ignoring case),
// or 0xFFFFFFFF. A text bearing strTempMark is freed.
uint32_t dbFindCatByUUID(strBlock uuid);
// True when no other catalog has the same UUID; each other one is logged.
bool dbCatUUIDIsUnique(uint32_t catId);

// ---- the summary record ----------------------------------------------------------------

// A catalog header's facts as one flat record; counts and the file size are
// 64-bit, so catalogs beyond 4 GiB or 4,294,967,295 files keep them whole.
struct catSummary {
  uint32_t catalogId;
  uint32_t parentFolderId;
  uint64_t capacity;
  uint64_t freeBytes;
  uint64_t usedSize;
  uint32_t format;
  uint32_t mediumKind;
  uint32_t fileSystem;
  uint32_t created;
  uint32_t modified;
  uint32_t volumeCreated;
  uint32_t volumeModified;
  uint64_t fileCount;
  uint64_t folderCount;
  int16_t label;
  uint32_t flags;
  uint32_t createdBy;
  uint32_t modifiedBy;
  uint16_t fileAccess;
  uint64_t fileSize;
};
// 0 and the record; stNotFound for a catalog not in the list.
statusCode dbCatSummary(uint32_t catId, catSummary* out);
// Copies every field but the catalog id back (flags with the record's label
// in bits 8-11); marks nothing changed. 0; -1 while the catalog is being
// saved; stNotFound for a catalog not in the list.
statusCode dbSetCatSummary(const catSummary& s);

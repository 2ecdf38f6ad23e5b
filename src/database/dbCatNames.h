// The catalog-name store catNames: everything about a catalog that is not a
// fixed header field (its name and comment, the volume's names and paths,
// the file name, the user's free fields, the UUID, audio-CD data, the stored
// scan settings and a few small records), one FDA for all catalogs, keyed by
// catalog id and entry type, at most one entry per pair. A catalog's entries
// are its file's catalog-text block.
//
// Text forms: an entry of the catalog form holds UTF-8 in catalogs whose
// header carries catFlagUtf8Texts and Windows-1252 in the others; UTF-8 and
// ANSI entries have that form in every catalog; records are bytes. The
// readers and writers here pick the conversion by the form, so callers deal
// in strings only.
//
// Locking: the store carries its own (re-entrant) lock, which every routine
// here holds while it reads or changes the store, so a reader never sees the
// buffer move under it. A caller that needs several steps as one holds it
// too (dbCatNamesLock).
//
// Entries come from catalog files made elsewhere: every record reader checks
// that the entry holds the bytes it reads; a shorter entry counts as missing.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"

// Entry types.
enum : uint32_t {
  ceName = 1,             // catalog form
  ceComment = 2,          // catalog form
  ceVolumeName = 4,       // catalog form
  ceFileName = 5,         // UTF-8
  ceVolumeIcon = 6,       // 1,281 bytes: the volume icon of a legacy catalog
  ceFileSystemName = 11,  // catalog form
  ceVolumeSerial = 12,    // u32
  ceStartPath = 13,       // catalog form; the stored start path (below)
  ceDiscRecord = 15,      // 24 bytes: six big-endian u32
  ceCddbQuery = 16,       // ANSI
  ceGenre = 17,           // ANSI
  ceYear = 18,            // ANSI
  ceShortcutFileName = 23,
  ceLocation = 24,
  ceSerialNumber = 25,
  ceExtraFirst = 26,      // 26-30: the five free catalog fields
  ceExtraLast = 30,
  ceUuid = 31,
  ceMcn = 32,
  ceProductNumber = 33,
  ceMbDiscId = 34,
  ceMbReleaseId = 35,
  ceDiskId = 36,
  ceScanSettings = 37,    // {u16 key, u16 value} pairs
  ceScanStatistics = 38,  // 96 bytes
  ceShortcutTarget = 41,  // memory only
  ceComputerName = 43,
  ceUncRoot = 512,
  cePreferredPath = 513,
  ceVolumePath3 = 514,
  ceUsedSize = 570,       // u64 summed size, then 8 bytes
};

enum class ceForm : uint8_t { catalog, utf8, ansi, record };
ceForm dbCatEntryForm(uint32_t type);

// The store (null before dbInitCatNames). The list module makes and frees it.
FDA* dbCatNames();
// Makes the store anew and empty (room for 60,000 bytes, with its lock).
statusCode dbInitCatNames();
void dbFreeCatNames();
// After every header has been loaded: room for the used length + 44,000
// bytes and a new id index.
statusCode dbCatNamesLoaded();

// Holds the store's lock for the lifetime of the guard.
class dbCatNamesLock {
 public:
  dbCatNamesLock();
  ~dbCatNamesLock();
  dbCatNamesLock(const dbCatNamesLock&) = delete;
  dbCatNamesLock& operator=(const dbCatNamesLock&) = delete;

 private:
  uHandle m_;
  bool owned_;  // false when the lock proved unusable
};

// ---- texts and records ------------------------------------------------------------------

// The text of the entry in its form (the catalog form by the catalog's bit 12;
// UTF-8 for a catalog not in the list); at most maxBytes decoded (0 = all).
// Unallocated when the entry is missing.
strBlock dbCatText(uint32_t catId, uint32_t type, uint32_t maxBytes = 0);
// Stores the text in the entry's form and marks the catalog's texts changed
// (unless markChanged is false: a setting for this run only). An empty text
// stores an empty entry; an unallocated one gives -1. A text bearing
// strTempMark is freed.
statusCode dbSetCatText(uint32_t catId, uint32_t type, strBlock text, bool markChanged = true);

// A copy of the entry's bytes; *found (when given) tells whether it exists.
std::string dbCatEntry(uint32_t catId, uint32_t type, bool* found = nullptr);
// Sets the entry to the bytes and marks the catalog's texts changed; the
// store's status.
statusCode dbSetCatEntry(uint32_t catId, uint32_t type, const void* data, uint32_t length);
bool dbCatHasEntry(uint32_t catId, uint32_t type);
// Length in bytes, or 0xFFFFFFFF when the entry is missing or the store empty.
uint32_t dbCatNameEntryLen(uint32_t catId, uint32_t type);
// Removes the entry; on success marks the catalog's texts changed.
statusCode dbDeleteCatNameEntry(uint32_t catId, uint32_t type);

// The 32-bit word at the byte offset of a record, when the record holds it.
bool dbRecordWord(std::string_view record, uint32_t offset, bool bigEndian, uint32_t* out);
// The used-size record (entry 570): the summed size of a folder catalog's
// items as u64, then 8 zero bytes. The loader copies the size into the
// header's used-size cache.
constexpr uint32_t dbUsedSizeRecordSize = 16;
// The summed size of a used-size record, when it holds one (not a date
// record, which earlier scans wrote there).
bool dbUsedSizeOf(std::string_view record, uint64_t* out);
void dbUsedSizeRecord(uint64_t used, uint8_t out[dbUsedSizeRecordSize]);
// The volume serial (entry 12), when the entry holds four bytes.
bool dbCatVolumeSerial(uint32_t catId, uint32_t* serial);

// The stored scan-settings pairs (entry 37) as a DA of 4-byte pairs
// {u16 key, u16 value}, with a lock: 0 and the pairs; stNotFound when the entry is
// missing; stInvalid when its length is not a multiple of 4; -1 when the array
// cannot be made; 0 with nothing filled for an empty entry or no out.
statusCode dbCatStoredSettings(uint32_t catId, DA* pairs);
// The same over the bytes of such an entry.
statusCode dbPairsFromBytes(std::string_view bytes, DA* pairs);
bool dbCatHasEntry37(uint32_t catId);

// ---- the start path of a folder catalog (entry 13) ------------------------------------------
//
// Stored as the folder's path below its volume's root, without the root,
// each separator as ':' and one trailing ':' ("Photos:2019:"). These two are
// the one conversion between that form and a path below a mount point
// ("Photos/2019"): a ':' or '\' inside a name is stored as U+F03A or U+F05C
// and read back as itself; on reading, a '\' of a text made on Windows is a
// separator too, and the old form of a share ("::server:share:x:") gives
// "//server/share/x".

strBlock dbStartPathToStored(std::u16string_view pathBelowRoot);
strBlock dbStartPathFromStored(std::u16string_view stored);

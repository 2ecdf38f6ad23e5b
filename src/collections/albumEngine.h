// Album files: the ".album" file that keeps one album's references to
// catalog items, its writer, the readers of its head (name, item count,
// label) and of its entries, the in-place rewrite of the label, and the two
// routines on album item lists.
//
// The file is UTF-8 without a byte-order mark, every line ending in one LF:
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <VeskoraAlbum>
//   <albumName>…</albumName>
//   <numItems>N</numItems>            entries in the list when written
//   <albumLabel>L</albumLabel>        the 16-bit label widened with its sign
//   <item>                            per written entry:
//   <uuid>…</uuid>                      the catalog's UUID
//   <itemID>…</itemID>                  the item id (0: the catalog itself)
//   <iName>…</iName>                    for item ids other than 0: the name,
//   <iCrRWDate>…</iCrRWDate>            its creation date (rwTime) and the
//   <iPFolder>…</iPFolder>              parent folder's name ("/" at the top)
//   </item>
//   <savedItems>W</savedItems>        only when fewer than N were written
//   </VeskoraAlbum>
//
// Texts are written with & < > encoded and read decoded once, so that no
// scanned file name can add, end or hide an element; files of older writers,
// which wrote texts as they stand, still read: a raw "&" that starts no
// reference stays, and a leading LF before a text beginning with "<" (their
// writer's layout) is dropped.
//
// An entry is found again by the catalog's UUID and the item id, and, when
// the name saved under that id differs (a rescan renumbered the items), by
// the saved name and creation date (equal or exactly 60 minutes off). An
// entry whose catalog is not in the catalog list, or could not be loaded,
// is kept as read in a list of its own, which the writer writes back after
// the resolved entries, so that an album survives a change of catalog
// folder; an entry whose item is gone from a catalog that is there is
// dropped.
//
// Readers never allocate from a number in the file: the item list is sized
// by the entries the text holds. Hostile or cut files give fewer entries,
// never more memory than their size. All routines run on their caller's
// thread; an item list carries its own mutex for its appends.
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"
#include "database/dbCatEvents.h"

// The bits of the read report of albumReadItems.
enum : uint16_t {
  albumReportItemMissing = 1,     // an entry's item was found neither by id nor by name and date
  albumReportCatalogMissing = 2,  // an entry's catalog is not in the catalog list
  albumReportOutOfMemory = 4,     // memory ran out while a catalog was loaded
};

// The head readers read this much of a file before they read all of it.
constexpr uint64_t albumHeadBytes = 2048;

// An entry of an album file that could not be resolved (its catalog is
// absent or could not be loaded), its fields as read, texts decoded. The
// strings belong to the record (albumFreeKept).
struct albumKeptEntry {
  strBlock uuid;
  strBlock name;    // iName
  strBlock folder;  // iPFolder
  uint64_t itemId;
  uint64_t created;  // iCrRWDate
};

// The state of reading one file, handed to albumReadItem for each entry.
struct albumReadContext {
  catEventContext lookup;  // the name-and-date lookups' context (0 until the first)
  DA* list;                // the target item list
  DA* kept;                // the unresolved entries, or null to drop them
  bool itemMissing;
  bool catalogMissing;
  bool outOfMemory;
};

// ---- writing ------------------------------------------------------------------------------

// Writes the list (item tokens, catalog tokens for item id 0, found items
// resolved to what they stand for) and then the kept entries to the path,
// as one whole-file save: the old file is replaced only once the new one is
// written, so a failed write leaves it as it was. Entries left out (a
// catalog without a UUID that cannot be given one, a found item whose hit is
// gone, a token of another kind) are counted by savedItems. The status of
// the save: 0; 22102 for a target without a write bit; 22001 when the text
// cannot be made (nothing written).
statusCode albumWrite(DA* list, const strBlock& path, const strBlock& name, int16_t label,
                      const DA* kept = nullptr);

// ---- the head -------------------------------------------------------------------------------

// The album's name (a new string, empty when the file or its root is
// missing; then the outs are left as they are). With count: the numItems
// value, from the whole file when the head lacks it, -1 when even that has
// none. With label: the label, from the whole file when the head lacks it.
strBlock albumReadName(const strBlock& path, int64_t* count = nullptr, int16_t* label = nullptr);
// The numItems value of the root text (0 to 4,294,967,295; an empty text 0),
// -1 when it is missing; the label through albumParseLabel when asked for.
int64_t albumReadCount(const strBlock& rootText, int16_t* label = nullptr);
// The item count of a file (the head, or all of it with whole; the head
// lacking it, all of it): -1 when it holds no numItems, 0 when the file is
// empty or unreadable.
int64_t albumFileItemCount(const strBlock& path, bool whole, int16_t* label = nullptr);
// The albumLabel value of the root text as a 32-bit value (an empty text
// 0; values beyond 4,294,967,295 read as that, so the widened -1 reads as
// -1), -1 when it is missing.
int32_t albumParseLabel(const strBlock& rootText);
// The label of a file, from the head or, with whole or when the head lacks
// it, all of it; 0 when the file has none or cannot be read.
int16_t albumReadLabel(const strBlock& path, bool whole);
// Replaces the albumLabel line of the file by the label and saves it whole;
// a file without albumLabel is saved unchanged. -1 for a file that is empty
// or cannot be read (nothing written); else the save's status.
statusCode albumWriteLabel(const strBlock& path, int16_t label);
// Replaces the albumName line of the file by the name (encoded as the
// writer encodes it) and saves it whole, the items untouched. -1 for a file
// that is empty or cannot be read, stNotFound for one without albumName
// (nothing written either way); else the save's status.
statusCode albumWriteName(const strBlock& path, const strBlock& name);

// ---- the entries -------------------------------------------------------------------------

// Reads the entries of the file into the list (emptied, its buffer kept, or
// made with its own mutex and room for the entries the text holds, at
// least 2). -1 when the file is empty or cannot be read (no list made); 0,
// also for a file without a whole root element (the list untouched, no
// report); 22001 when memory ran out (report bit 4). With kept, the entries
// that could not be resolved are appended to it (made when unmade, freed
// with albumFreeKept); without, they are dropped.
statusCode albumReadItems(const strBlock& path, DA* list, uint16_t* report = nullptr, DA* kept = nullptr);
// Resolves one entry's text and appends what it finds to the context's
// list, or to its kept list, or drops it, setting the context's flags.
void albumReadItem(const strBlock& entry, albumReadContext* context);
// Frees the kept entries' strings and the list.
void albumFreeKept(DA* kept);

// The catalogs an album file refers to, as a new list of distinct catalog
// tokens (unmade when there are none); *itemCount the number of "<item>"
// tags in the file.
DA albumFileCatalogs(const strBlock& path, uint64_t* itemCount = nullptr);

// ---- item lists --------------------------------------------------------------------------

// True when the list holds a token that compares equal to t.
bool albumFindItem(const DA* list, const Token& t);
// Appends {3, catalog folder, catalog, item} (or {2, catalog folder,
// catalog, -1} for item id 0) without looking for duplicates; the status of
// the append.
statusCode albumAddItem(DA* list, uint32_t catId, uint32_t itemId);

// Finding the item of a catalog that stands for a file, by the file's name
// and its created date: for album files, the re-import of the program's own
// XML, renamed sidecar files and QuickUpdate, which all know a file but not
// its item id (ids change with every rescan). A created date matches when it
// is equal or exactly 60 minutes off either way, so that a file seen under
// another daylight-saving offset still matches.
//
// For repeated look-ups a lookup context keeps, per catalog, a copy of the
// catalog's item table sorted by created date (its event data), so that each
// look-up is a binary search and a short walk. The copies are made once and
// never follow later changes of the catalog; the caller drops them with its
// context when its task is done.
//
// Concurrency: the records live in one list. Look-ups search their own
// record's copy while holding the list's lock shared; making and dropping
// records hold it alone. A context belongs to one caller, which makes no two
// look-ups with it at the same time.
#pragma once
#include <cstdint>
#include <string_view>

#include "core/memoryEngine.h"
#include "core/status.h"

// A caller's lookup context: 0 (or 0xFFFFFFFF) until its first look-up
// gives it an id from the counter, which starts at 5376.
struct catEventContext {
  uint32_t contextId;
};
constexpr uint32_t catEventFirstContext = 5376;

// One record of event data: a copy of a catalog's item table sorted by
// created date (itemInfo records, ascending, unsigned).
struct catEventRecord {
  uint32_t contextId;
  uint32_t catalogId;
  DA table;
};

// The item id of the file, or 0xFFFFFFFF: none matches, the catalog is not
// known (stNotFound logged) or cannot be loaded. With a context the look-up
// searches the context's sorted copy of the catalog (made on its first use)
// and needs a date. Without one it walks the catalog: with a date (not
// 0xFFFFFFFF) its item table, comparing the display names with exact case;
// without, its names and original file names in storage order, passing over
// items whose parent is not parentFilter (0xFFFFFFFF: no filter).
uint32_t dbCatEvents(uint32_t catId, std::u16string_view name, uint32_t created, catEventContext* context,
                     uint32_t parentFilter);

// The optional filters of dbCatEventsSearch (QuickUpdate: the new file's
// modified date, flags word and size).
struct catEventFilter {
  bool hasFlags;
  uint32_t flags;       // bits 28 (inside an archive), 29 (archive file), 31 (folder) must agree
  bool hasSizeAndDate;  // size and modified date must agree (modified within 60 minutes)...
  uint64_t size;        // ...for items inside archives
  uint32_t modified;
  bool exactCase = false;  // names compared with case whatever the flags
};

// Searches a date-sorted table of the catalog for the file: the first
// candidate within the two hours around the date whose name (its original
// file name when it has one) equals the name, ignoring case unless the
// filter asks for exact case or its flags word marks a folder or an item
// inside an archive. 0xFFFFFFFF
// when none matches.
uint32_t dbCatEventsSearch(const DA& sorted, uint32_t catId, uint32_t created, std::u16string_view name,
                           FDA* store, const catEventFilter* filter = nullptr);

// A new copy of the catalog's item table sorted by created date: 0, or the
// copy's failure. (For callers that search one table themselves, as
// QuickUpdate does with the old catalog's.)
statusCode dbCatEventsSortedTable(uint32_t catId, DA* out);

// Drops every record of the context: 0.
statusCode dbDeleteCatEvents(uint32_t contextId);
// True when some context holds a copy of the catalog's items (the memory
// quota unloads such catalogs last).
bool dbCatEventsUsesCatalog(uint32_t catId);
// A copy of the record (its table shares the record's buffer, good until
// the context is dropped); all zero when there is none.
catEventRecord dbCatEventsRecord(uint32_t catId, uint32_t contextId);
// Adds the record of the sorted table, which it takes over, giving the
// context its id first when it has none. When the record exists already the
// table is freed and the record kept. 0, or the list's failure (the table
// freed).
statusCode dbCatEventsAdd(uint32_t catId, catEventContext* context, DA* sorted);

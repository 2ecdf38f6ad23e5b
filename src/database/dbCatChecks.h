// Walks over one catalog's items that each answer one question: which items
// hold data an update of the catalog must carry over (dbCmdi, for the quick
// update), how many files and folders lie below a folder item and how large
// they are (dbCheckFolderSizes, fields 1440 and 1441), and whether the stored
// previews are sound (dbCheckCatBlobs, a catalog task). Whether any item
// carries a colour label is dbCatHasLabels (dbCatStats.h).
//
// Each loads the catalog's data when needed and logs its work. Item data
// entries come from catalog files made elsewhere and are only read by type;
// their bytes are never interpreted here.
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/token.h"

// The items an update must carry over: a sorted array of 32-bit item ids
// with its own lock. The caller owns the array and frees it (memFreeDA).
struct dbGatheredItems {
  uint32_t catId;
  DA items;
};

// Gathers the items of the catalog that hold a comment, an original name,
// tags, a colour label, and with metadata their metadata records and
// previews; with mediaTyped also every item whose name is of a media or
// document kind. The record comes back empty (no array) when the catalog is
// not in the list or its data cannot be loaded.
dbGatheredItems* dbCmdi(dbGatheredItems* out, uint32_t catId, bool mediaTyped, bool metadata);

// What lies below a folder item.
struct dbFolderSizes {
  uint32_t catId;
  uint32_t folderId;
  uint32_t files;
  uint32_t subFolders;
  uint64_t bytes;
};

// Counts the files, sub-folders and bytes below the folder item of an item
// token (kind 3; a found item, kind 5, is resolved to its item first; item
// id 0 stands for the catalog's top level): 0, or the status of the lookup
// that failed; -1 for other token kinds. out may be null.
statusCode dbCheckFolderSizes(const Token* t, dbFolderSizes* out);

// Checks the catalog's stored previews: counts its archived items, the
// previews and audio clips of its BLOB index (and the empty ones), and
// decodes the photo previews through the media readers (every one with all
// or below 1,201 items, else at most 4 in each twelfth of the items, each
// 120th from 12,000 items on), keeping their smallest, largest and average
// longer side and byte size. With the debug menu or the performance
// statistics on, a decoded preview whose aspect differs from the item's
// media information is logged and counted. The report is logged, and posted
// to the main window (appEventMessageText, which frees it) with toMain;
// else a beep. progressId 0: no progress window; the bar and count move
// every 77th item. The status of the last step: stCancelled when cancelled;
// stInvalid when the catalog's data cannot be loaded.
statusCode dbCheckCatBlobs(uint32_t catId, bool checkAll, uint32_t progressId, bool toMain);

// The hierarchy walk of the text, CSV and XML exports: one selected catalog
// folder, catalog, album or folder turned into output down to the depth
// that the settings' levels allow (9999 all; 1-10 that many folder levels,
// the catalog's root or a folder selected alone being level 1; 0 only the
// selected entries; -1 and -2 catalog info or names only, nothing below a
// catalog).
//
// XML gets the elements CatalogFolder (ID, parentID), Catalog (ID,
// CatFldID), Album (ID, FldID) and Folder (ID, parentID, CatID), each closed
// also after a failure or a cancel; text and CSV get the catalog info header
// and lines and the item header line where the settings ask for them. Every
// item goes to the item writer, and so does every folder whose own fields
// are wanted (folderInfo).
//
// A folder's children are the items that name it as parent, in ascending
// item id, whatever gaps the ids have. They come from an index of the
// catalog's parent ids, built once per catalog in one pass over its item
// table (under the catalog's read lock, chunk by chunk) and kept for the
// thread until the catalog changes or another catalog is walked, so a walk
// is linear in the catalog's items and never holds a pointer into the
// table across calls. The walk keeps its own stack of open folders: a
// catalog file from elsewhere may hold folders that name themselves or each
// other as parent, and such a folder, met again while it is open, is
// skipped with one log line; a deep tree needs no deep call stack.
//
// The catalog stays loaded while its folders are walked (the counted
// item-store mark). Progress goes to the export's progress window
// (uiUp().progressPos, progressCount) after every item; a cancel there ends
// every loop with 22036, which each level passes up.
//
// Runs on the export's worker thread; log lines have the source "export".
#pragma once
#include <atomic>
#include <cstdint>

#include "core/status.h"
#include "core/token.h"
#include "exchange/exportSettings.h"
#include "platform/files.h"

// The status of a folder whose depth is beyond the level limit.
inline constexpr statusCode expStBeyondLevels = 22072;

// The catalog folder (kind 1) with its sub-folders, then its catalogs. Its
// children list's failure (logged, nothing written); else the status of the
// last child walked (22036 ends the loop).
statusCode expWalkCatalogFolder(const Token& folder, pf::fileHandle file, const exportSettings& s, uint32_t progress,
                                uint64_t* count, const exportJob* job);

// The catalog (kind 2): its start and info, then, with levels above 0, its
// root's folder walk from depth 1, then its end. The folder walk's status
// (0 when there was none).
statusCode expWalkCatalog(const Token& catalog, pf::fileHandle file, const exportSettings& s, uint32_t progress,
                          uint64_t* count, const exportJob* job);

// The Catalog start tag (XML) of the catalog id2 in the catalog folder id1,
// and, with catalogInfo, its info (in text and CSV the info header line
// first when columnHeaders is on). The info line's status; 0 with
// catalogInfo off.
statusCode expCatalogStart(const Token& catalog, pf::fileHandle file, const exportSettings& s, const exportJob* job);
// The Catalog end tag (XML only). 0.
statusCode expCatalogEnd(pf::fileHandle file, const exportSettings& s);

// The album (kind 7): nothing for an empty or missing list; else its
// element, and with levels 0 or above its entries: a file through the item
// writer, a folder or a catalog's root through the folder walk from depth
// 0. 22036 after a cancel, else 0.
statusCode expWalkAlbum(const Token& album, pf::fileHandle file, const exportSettings& s, uint32_t progress,
                        uint64_t* count, const exportJob* job);

// The folder folderItemId (0: the catalog's root) of the catalog at the
// depth: its element, its own fields with folderInfo, then its files and
// the sub-folders within the level limit, in ascending item id. *count
// rises by one per file written; with reportProgress the progress position
// follows it. expStBeyondLevels at once for a depth beyond the limit;
// 22036 after a cancel; 22002 (logged) for a catalog or folder that is not
// there; the load's status when the catalog cannot be loaded; else 0.
statusCode expWalkFolder(pf::fileHandle file, uint32_t catId, uint32_t folderItemId, int32_t depth,
                         const exportSettings& s, uint32_t progress, uint64_t* count, const exportJob* job,
                         bool reportProgress);

// The items whose parent is the folder folderItemId (0: the catalog's root)
// into *out (made anew, tokens of kind 3), in ascending item id, from the
// same index as the walk (a folder of a damaged catalog may be among its
// own children). 0; stNotFound for a catalog or folder that is not there;
// the load's status.
statusCode expWalkChildren(uint32_t catId, uint32_t folderItemId, DA* out);

// A stop flag the walks of this thread read at every progress report, as
// they read the progress window's cancel (the export's shutdown sets it);
// null for none.
void expWalkSetStop(const std::atomic<bool>* stop);
// Whether this thread's stop flag is set.
bool expWalkStopped();

// Frees the thread's index of a catalog's folders (the worker calls it when
// its export ends).
void expWalkForget();

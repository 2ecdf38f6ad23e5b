// The catalog folder chosen on the General page of the preferences: the
// check of a folder the user picked or selected, and putting it into the
// page's copy of the options with the list of recent catalog folders.
//
// Both routines work on the page's copy of the options record; the live
// record is never touched. The copy may be a flat copy of the live record
// (optGetAll): a field that still shares the live record's buffer is replaced
// by a copy of its own, never edited in place nor freed; buffers the copy
// owns are edited and freed as usual.
//
// Names compare unit by unit, case-sensitive, as Linux names are: "/data/Photos"
// and "/data/photos" are two folders. The recent list (prfRecentRCFs) holds
// one name an entry (id 0, type optRecentCatFolderType), newest first, as the
// name's file-name bytes: UTF-8 for every name that is UTF-8, and the bytes
// themselves where a name holds others, so such a name comes back whole
// (optRecentCatFolderAt) and still equals itself.
//
// User-interface thread only.
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "prefs/options.h"

// The entry type of the recent catalog folders.
constexpr uint32_t optRecentCatFolderType = 102;
// Entries the recent list keeps, and of those the drop-down list shows.
constexpr uint32_t optRecentCatFoldersKept = 21;
constexpr uint32_t optRecentCatFoldersShown = 20;
// The message for a folder that cannot be the catalog folder (string 14,
// information icon).
constexpr uint32_t optCatFolderNotFoundMsg = 22014;

// The drop-down list "Database Folder" as the routines refill it: the page
// hands in its combo box with the recent-list filler (dspFillRecentCombo),
// which empties the box, adds the texts of the list's entries of the entry
// type in order, at most maxCount, stopping at the first entry of another
// type or without text, and selects the entry of the index.
struct optRecentComboFiller {
  void* combo;
  void (*fill)(void* combo, FDA* list, uint32_t entryType, int32_t select, uint32_t maxCount);
};

// Whether the path may become the catalog folder: 0 for an empty path
// (nothing to check) and for an existing folder, also through a symbolic
// link to one. Anything else (missing, a regular file, a dangling link) shows
// the message 22014 through the UI services' error message and gives -1.
statusCode optCheckCatFolder(const strBlock& path);

// Puts the path into the page's copy: -1 for an empty path, a missing copy or
// the live record itself. 0 without any change when the path equals the
// copy's RootCatFolder. Otherwise RootCatFolder becomes a copy of the path,
// every entry of prfRecentRCFs equal to it goes, the path goes in first, the
// list is cut to its first 21 entries, and the filler (when given) refills the
// combo box with at most the first 20, the first selected; 0.
statusCode optSetCatFolder(const optRecentComboFiller* filler, optionsRecord* page, const strBlock& path);

// Entry n (from 0) of a recent list as a name: unallocated when there is no
// such entry or it is not of the recent folders' type.
strBlock optRecentCatFolderAt(FDA* list, uint64_t n);

// QuickUpdate: taking over an old catalog's data for a file of an update
// instead of reading the file again, when the old item holds everything the
// scan's settings ask for; and, when it does not, keeping what the user
// entered for the old item (original name, comment, labels).
//
// The old catalog's item table, item data and preview index sit in the scan
// thread's owned part (oldItems, oldData, oldBlobs, oldFile); its content
// marks in the record (oldContentMarks). The old item of a file is found by
// size, name and dates: a name matches exactly first, and ignoring case only
// when no old item of that size has the exact name (a folder here may hold
// Photo.jpg and photo.jpg); modification dates must be equal or exactly 60
// minutes apart, creation dates too where both sides have one (the new
// file's birth time, an old date other than 0) unless ignoreCreationDates.
#pragma once
#include <cstdint>
#include <string_view>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "database/database.h"
#include "scan/scan.h"
#include "scan/scanHooks.h"

// One file's reuse: what its kind can carry, what the scan expects of it,
// what the old item gave.
struct scnReuse {
  uint32_t previewKinds[2];
  uint32_t entryTypes[3];
  scnEntryCheck check;
  uint8_t previewExpected, metadataExpected, mediaInfoExpected;
  uint8_t found, changed, reused;
  uint8_t previewWanted;  // the old preview was empty or no JFIF JPEG: the file is read for a new one
  uint32_t oldId;
  uint8_t metadataFound, previewFound[2], mediaInfoFound, userDataFound, labelFound;
  FDA entries;          // the copies, with id 0
  uint32_t flags;       // the item flags the copies carry
  DA previews[2];       // the old previews' bytes
};
void scnFreeReuse(scnReuse* u);

// Sets the three expectations of the file's kind under the form and the old
// content marks, clearing the preview kinds and entry types that are not
// expected. A type code of 0 comes from the path. 0.
statusCode scnQuickUpdateExpect(const scanForm& form, const uint8_t marks[scnContentMarks], uint32_t typeCode,
                                 const strBlock& path, scnReuse* u);

// True when the file's data was taken over from the old catalog (nothing is
// read for it then); user data may have been copied in both cases. *status
// receives the last failure of a copy. fileName is the file's name,
// hasBirthTime whether the file system gave its creation time.
bool scnQuickUpdateReuse(itemInfo* item, ScanRecord* r, const strBlock& path, std::u16string_view fileName,
                         uint32_t typeCode, bool metadataSkipped, bool hasBirthTime, statusCode* status);

// ---- the old items -----------------------------------------------------------------------------

// The match test's answer for an old item whose file's XMP sidecar changed
// since: the item is known (its user data stays) but its metadata is read.
constexpr statusCode scnSidecarChanged = 22702;

// The old item of the file: 0 with its id and record; scnSidecarChanged when
// checkSidecar asks for the sidecar test (and the scan's switches allow it)
// and the file's sidecar is newer than the old catalog knew; stNotFound when
// there is none. Counts the sidecars found and changed and their time.
statusCode scnQuMatch(const itemInfo& file, ScanRecord* r, std::u16string_view fileName, bool hasBirthTime,
                      uint32_t* oldId, itemInfo* old, uint32_t typeCode = 0, bool checkSidecar = false);
// The modification date of the old catalog's sidecar item of the name in
// the folder (parent id), 0 when it has none.
uint32_t scnOldSidecarDate(ScanRecord* r, uint32_t parentId, const strBlock& sidecarName);
// Looks the old item up and fills the reuse record: for an unchanged one its
// entries of the kind (the kind's check routine may refuse the first), media
// info, tagged values (without key 30) and previews; for any found one its
// user data (entries 4, 2, 10, the label). The reused flag in the low byte.
uint32_t scnQuTakeOver(const itemInfo& file, ScanRecord* r, scnReuse* u, std::u16string_view fileName,
                       bool hasBirthTime, const strBlock* path = nullptr, uint32_t typeCode = 0);
// Reads the old item's preview of the reuse record's kind (which: 0 or 1).
// A picture preview is taken only as a JPEG with a JFIF header (FF D8 FF E0),
// a cover when not empty; others are discarded with their log line and
// counted (oldDiscardedPreviews), and a discarded picture preview marks the
// file to be read for a new one. Always true.
bool scnQuTakePreview(uint32_t oldId, int which, ScanRecord* r, scnReuse* u, const strBlock& path, uint32_t typeCode);
// Appends a taken-over preview of the kind to the scan's preview writer and
// sets or clears the item's preview flag; a failure is handed to BLOB relief
// (unless it runs), and 22105 also ends the storing of scan settings and
// comes back through *status. The append's status.
statusCode scnStoreTakenPreview(uint32_t kind, itemInfo* item, ScanRecord* r, scnReuse* u, statusCode* status);
// For a file read afresh: looks its old item up in the user-data array, as
// the catalog finds a file's item (dbCatEventsSearch: the created date equal
// or an hour off, the folder, archive and in-archive flags, the name with
// exact case first; for items inside archives also size and modification
// date), or, where the file or the old item has no created date, by name,
// size, modification date and those flags; copies its user data (entries 4,
// 2, 10, the label) and marks the request found and changed. True when user
// data or a label was found.
bool scnQuKeepUserData(const itemInfo& file, ScanRecord* r, scnReuse* u, std::u16string_view fileName,
                       bool hasBirthTime);
// The first row of an array of items in ascending size with the size, or -1.
int64_t scnFindBySize(const DA& items, uint64_t size);

// ---- the old catalog ------------------------------------------------------------------------

// Prepares the old catalog of an update on the scan thread, into the record's
// owned part: loads (or first saves) the catalog, copies its content marks
// (none for a thorough QuickUpdate; a relieved incomplete catalog's preview
// kinds cleared), copies the items that carry data (sorted by size) and
// those with user data, opens its file and loads its preview index, and
// only then takes its item table, item data and preview index out of the
// catalog in one step (no reader walks it meanwhile; every road that does
// not replace the catalog gives them back, scnRunHooks). QuickUpdate is
// switched off with its log line when the old catalog holds nothing to take
// over. 0; stInvalid when the catalog cannot be found or loaded; the open's
// status; stCatalogBusyEdited when readers kept it busy.
statusCode scnQu(ScanRecord* r);

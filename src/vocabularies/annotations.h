// The annotation field list: the program's one global list of the names of
// the user's own item fields (the part before "=" of the lines of an item's
// annotations text, IPTC field 137). It follows the people list's pattern
// (vocabularies/people.h) but is never sorted: names keep the file's order
// and names added later follow at the end. A name holds no "=".
//
// The store holds an annotation FDA (entry id = the name's id, type 1 = the
// name in UTF-8). Names come in through ansEntryList, a DA of UTF-16
// strBlocks; a build numbers them 0..n-1 and sets the id counter to n, and a
// name made one by one afterwards gets counter + 1.
//
// Annotation tokens are {44, 0, 0, id, 0}; an all-zero token is no name.
//
// The one list file, "XMPAnnotationFieldNames.xml" in the catalog folder's
// shared folder: a declaration, program-id, ansVersion, ansDate and
// annoationFieldNames (spelled so) holding ansCount and one name element per
// name, LF line ends, no root element. Names are written with & < > encoded
// and read back decoded once (files without entities read as they always
// did). Its copies ".old.xml" (before a changed list is saved over it) and
// ".sik.xml" (at every exit) lie in the data folder.
//
// Threads: the store belongs to the user-interface thread; a gathering
// worker hands its finds over (vocabularies/vocabularyGather.h).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"

struct annotationStoreRecord {
  FDA names;            // id = the name's id, type 1 = UTF-8 name
  uint32_t idCounter;   // the number of names of the last build
  uint8_t loaded;       // a load read a list file (cleared by ansClear)
  uint8_t changed;      // changed since the last save
  uint8_t readOnly;     // the list file carries no write permission
  uint8_t local;        // the last load without a path found no list file
};
annotationStoreRecord& annotationStore();
DA& ansEntryList();

constexpr uint32_t ansNameType = 1;
constexpr uint32_t ansListVersion = 0x07870714;
// The answer of ansAddOne for a name already in the working list.
constexpr statusCode ansDuplicate = stInvalid;  // 22003

// ---- the store and its file ----------------------------------------------------------------

// Loads the list from the path, or without one from the shared folder's
// list file (local set when there is none): 0 when a list file was read,
// -1 when none could be. The read-only flag follows the list file.
statusCode ansInit(const strBlock* path);
// The shared folder's list file; with checkExists and no such file an empty
// text (*found 0), else *found 1 (found may be null).
strBlock ansListPath(bool checkExists, uint8_t* found);
// The data folder's ".old.xml" (oldKind) or ".sik.xml" copy.
strBlock ansDataPath(bool oldKind);
// Whether the path is the shared list file, ignoring case.
bool ansIsListPath(const strBlock& path);
// The file into ansEntryList: 0 when it held text, -1 when it is missing,
// empty or unreadable. The byte form is the reader's core.
statusCode ansReadXml(const strBlock& path);
statusCode ansReadXmlBytes(const uint8_t* bytes, uint64_t n);
// The reader's step for one name: the over-long rule, "=" removed, appended.
void ansIansl(std::u16string_view name);
// The file's bytes for the names in their order, with the given date; the
// writer: the file layer's status, each name's text freed.
std::string ansXmlBytes(const DA* names, uint32_t date);
statusCode ansWriteXml(DA* names, const strBlock& path);
// A new annotation FDA of the names, numbered 0..n-1 (empty names get no
// entry but use up their id); the id counter set to n.
FDA ansBuildStore(const DA* names);
// The names in store order as a new list of strBlocks, each followed by "="
// with withEquals. ansFreeNames frees such a list.
DA ansListNames(bool withEquals);
void ansFreeNames(DA* names);
// The tokens of the names that contain the filter ignoring case (null or
// empty: every name), in store order; an unallocated DA for none.
DA ansListEntries(const strBlock* filter);
bool ansEntryFilter(std::u16string_view name, std::u16string_view filter);
// The number of names: the store's entries, else the working list's.
uint32_t ansCount();
// Releases the store and the working list (the changed, read-only and local
// flags stay).
statusCode ansClear();

// ---- names and tokens ----------------------------------------------------------------------

// The name (field 1 or 101) or another text entry of an annotation token;
// empty for other kinds.
strBlock ansTokenText(const Token& t, uint32_t fieldId);
// Renames (field 1, every "=" removed) or sets another entry; marks the list
// changed. -1 for a text without storage.
statusCode ansSetText(const Token& t, uint32_t fieldId, const strBlock& text);
// A new name at the end of the list (the list changed): its token.
Token ansNew(const strBlock& name);
// One name into ansEntryList, which it takes over: normalised as the other
// lists' adders do; -1 empty; ansDuplicate for a name equal ignoring case.
statusCode ansAddOne(strBlock name);
// The first name equal to the text ignoring case; an all-zero token.
Token ansFindByName(const strBlock& text);
// The names for a choice list: how many, and the index-th's text and id.
uint32_t ansChoiceCount();
strBlock ansChoiceName(uint32_t index, uint32_t* id);
// The find of the items whose annotation field of the name has a value
// (attribute 23, operator 12): the find's status.
statusCode ansFindItems(const strBlock& name);
// The annotations window's refill (the window sets it).
void ansRefillDisplay();
void ansSetRefillDisplay(void (*fill)());

// ---- gathering -----------------------------------------------------------------------------

// Asks, then gathers every catalog's names on a progress worker.
statusCode ansGatherAsk();
// Gathers on the calling thread: the walk's status (22036 cancelled). With
// noRebuild the new names are appended without renumbering the others.
statusCode ansGather(bool allCatalogs, const DA* catalogs, uint32_t progressId, bool quiet, bool noRebuild);

// ---- saving --------------------------------------------------------------------------------

// Without a path: nothing (-1) unless changed, else the old copy and the
// shared list file. With a path: written whether changed or not. 0 when
// written, -1 when there was nothing to write; a failed write is logged with
// its path.
statusCode ansSaveList(const strBlock* path);
// Copies an existing list file to the ".old.xml" or ".sik.xml" copy through
// a new file; without a list file the copy is left as it is.
statusCode ansBackupXml(bool oldKind);
// The exit: a changed list saved, the ".sik.xml" copy, the window closed
// (its open option kept), the store released.
statusCode ansSave();
// The catalog folder is about to be reloaded (32772): saved and released;
// ansReloadForNewFolder loads the new folder's list and refills the window.
void ansBeforeFolderReload();
void ansReloadForNewFolder();
// The window's close at exit (the window sets it).
void ansSetCloseWindow(void (*close)());

// ---- start-up ------------------------------------------------------------------------------

// Registers kind 44 with the token engine (text, rename, read-only) and the
// list path and the save before an archive with the preferences.
void ansInstall();

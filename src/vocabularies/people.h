// The people list: the program's one global list of person names, flat (no
// groups), with its two list files. It follows the keyword list's pattern
// (vocabularies/keywords.h) and shares its pieces (vocabularyLists.h).
//
// The store holds a people FDA (entry id = the person id, type 1 = the name
// in UTF-8). Names come in through pplEntryList, a DA of UTF-16 strBlocks
// without ids; a build sorts it when asked and numbers the names 0..n-1 (the
// id counter then n, and a person made afterwards gets counter + 1).
//
// Person tokens are {66, 0, 0, id, 0}; an all-zero token is no person.
//
// The two list files:
// - "Persons.txt" in the catalog folder's shared folder: the names separated
//   by a single CR, none after the last (a CR, LF or TAB inside a name is
//   written as a blank, so a name stays one line);
// - "qestPeopleList.xml" in the data folder: a declaration, program-id,
//   peopleVersion, peopleDate and peopleList holding peopleCount and one ppl
//   element per name (no root element), LF line ends; names are written with
//   & < > encoded and read back decoded once (files without entities read as
//   they always did).
// A load reads the shared text list when it exists, the XML list otherwise.
//
// Threads: the store belongs to the user-interface thread; a gathering
// worker hands its finds over (as the keyword list's does).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"

struct peopleStoreRecord {
  FDA people;             // id = person id, type 1 = UTF-8 name
  uint32_t idCounter;     // the number of names of the last build; new people count on from it
  uint64_t countAtLoad;   // entries after the last load (for the read-only line)
  uint8_t readOnly;       // the loaded list file carries no write permission
  uint8_t sharedText;     // the list came from the shared "Persons.txt"
  uint8_t changed;        // changed since the last save
  uint8_t listLoaded;     // a load read a list file (cleared by the release)
};
peopleStoreRecord& peopleStore();
DA& pplEntryList();

constexpr uint32_t pplNameType = 1;
constexpr uint32_t pplFormatXml = 3764;
constexpr uint32_t pplFormatText = 3765;
constexpr uint32_t pplListVersion = 0x07870714;
// The answer of an adder or a rename for a name already in the list.
constexpr statusCode pplDuplicate = stInvalid;  // 22003

// What the last parse of a non-empty file reported.
struct pplReadReport {
  bool versionMissing;
  bool dateMissing;
  bool versionDiffers;
  bool longNames;
  uint32_t truncated, dropped;
  uint32_t shortest, longest;
  uint64_t total;
};
const pplReadReport& pplLastReport();

// ---- the store and its files (load, paths, readers, writers, build) ---------------------

// Loads the list from the path, or without one from the file pplPaths
// chooses (shared first, existing); the store must have been released
// before. 0 when a list file was read, -1 when none could be.
statusCode pplLoad(const strBlock* path);
// The shared "Persons.txt" with sharedFirst (*isSharedText 1); with
// checkExists and no such file, or without a shared folder, the data
// folder's "qestPeopleList.xml" (*isSharedText 0). Without sharedFirst the
// data-folder path and *isSharedText untouched.
strBlock pplPaths(bool sharedFirst, bool checkExists, uint8_t* isSharedText);
// True when the path equals (exactly) the shared text list's path.
bool pplIsSharedTextPath(const strBlock& path);
// Read the file into pplEntryList: 0 when it held text, -1 when it is
// missing, empty or unreadable. The byte forms are the readers' core.
statusCode pplReadXML(const strBlock& path);
statusCode pplReadText(const strBlock& path);
statusCode pplReadXMLBytes(const uint8_t* bytes, uint64_t n);
statusCode pplReadTextBytes(const uint8_t* bytes, uint64_t n);
// The XML reader's step for one name: the over-long rule, the statistics,
// the append.
void pplIppll(std::u16string_view name);
// Sort the names (a DA of strBlock) and write them as a list file: the file
// layer's status. pplWriteXML frees each name's text after writing it.
statusCode pplWriteXML(DA* names, const strBlock& path);
statusCode pplWriteText(DA* names, const strBlock& path);
// The files' bytes as the writers make them (the XML with the given date).
std::string pplXmlBytes(DA* names, uint32_t date);
std::string pplTextBytes(DA* names);
// A new people FDA of the names (sorted first with sort), numbered 0..n-1;
// the id counter set to n.
FDA pplBuildStore(DA* names, bool sort);
// Appends the UTF-8 name as a new strBlock to names; with dropDuplicates a
// name equal ignoring case to a record of the working list (pplEntryList)
// is left out. Always true.
bool pplEntryAppend(uint32_t id, uint32_t type, uint32_t length, const uint8_t* bytes, DA* names,
                    bool dropDuplicates);
// The people's names as a new list, in FDA order (with dropDuplicates one
// of the names equal ignoring case).
DA pplCollectNames(bool dropDuplicates);
// Frees every name of a list and the list.
void pplFreeNames(DA* names);
// The shortest, longest and total length of the names into the report.
void pplLengthStats(const DA& names);
// The tokens of the people whose name contains the filter (ignoring case;
// null or empty: everyone), in FDA order; an unallocated DA for none.
DA pplListEntries(const strBlock* filter);
bool pplEntryFilter(std::u16string_view name, std::u16string_view filter);

// ---- editing -------------------------------------------------------------------------------

// The name (field 1 or 101) or another text entry of a person token; empty
// for other kinds.
strBlock pplTokenText(const Token& t, uint32_t fieldId);
// Renames (field 1: pplDuplicate when a person has exactly that name) or
// sets another text entry; marks the list changed.
statusCode pplSetText(const Token& t, uint16_t fieldId, const strBlock& text);
// The first person whose name equals the text exactly; an all-zero token.
Token pplFindByName(const strBlock& text);
// A new person of the name (the list changed): its token.
Token pplNew(const strBlock& name);
// One name into pplEntryList, which it takes over: normalised as kwAddOne
// does; -1 empty; pplDuplicate for a name equal ignoring case to a record.
statusCode pplAddOne(strBlock name);
// Adds every line of the text, replaces the store (sorted, renumbered) and
// refills the people window: the last line's result; -1 for no line.
statusCode pplAdd(const strBlock& text);
uint32_t pplCount();
// Finds the items that show one of the people of the lines (at most 16) or
// of the text: the find's status; -1 for a multi-line text without a line.
statusCode pplFindItems(const strBlock& text);
// The people window's refill (the window sets it).
void pplFillDisplay();
void pplSetFillDisplay(void (*fill)());

// ---- gathering -----------------------------------------------------------------------------

statusCode pplGatherAsk();
statusCode pplGatherRun(uint32_t progressId, void* job);
statusCode pplGather(bool allCatalogs, const DA* catalogs, uint32_t progressId, bool quiet, bool countOnly);
bool pplGatherItem(uint32_t itemId, uint32_t type, uint32_t length, const uint8_t* data, void* context);

// ---- saving --------------------------------------------------------------------------------

// Writes "Persons.txt" (after backing it up) and the XML list when the list
// changed and has something to write: 0, or the first failure with its path.
statusCode pplWriteLists(strBlock* failedPath = nullptr);
// With write: pplWriteLists and the ".sik.xml" copy; a failed write keeps the
// store and its changed flag and shows the system error box with the path.
// Otherwise (and after a good write) the store is released.
void pplSave(bool write);
// "Save People List As...": the writer's status; -1 when there is nothing
// to write.
statusCode pplSaveTo(bool sort, bool sharedFirst, const strBlock* path, uint32_t format);
statusCode pplBackupText();
statusCode pplBackupXml(bool oldKind);
// The catalog folder is about to be reloaded (32772): written and released,
// loaded again for the new folder at its next use.
void pplBeforeFolderReload();
// The reload has ended: the list released by pplBeforeFolderReload is
// loaded for the new folder and the window refilled (nothing otherwise).
void pplReloadForNewFolder();

// ---- start-up ------------------------------------------------------------------------------

// Registers kind 66 with the token engine (text, rename, read-only) and the
// shared path and the save before an archive with the preferences.
void pplInstall();

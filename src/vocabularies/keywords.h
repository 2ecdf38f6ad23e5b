// The keyword store: the program's one global list of keywords, a tree of
// keyword groups and keywords, with its two list files.
//
// The store holds a node table (one kwNode per entry, ascending by id) and a
// text FDA (entry id = the keyword id, type 1 = its text in UTF-8). Entries
// come in through kwEntryList, the working list: a DA of strBlock records
// (UTF-16 text, the id in the block's cacheKey, the parent id in its
// cacheIndex). The readers and the adders append to it; kwRebuild sorts it by
// text, renumbers the entries 1..n and turns it into node table and text FDA.
//
// Keyword tokens are {77, parent id, 0, id, 0}; the root of the list is
// {78, 0, 0, 0, 0}. Ids are renumbered by every rebuild.
//
// The two list files:
// - "Keywords.txt" in the catalog folder's shared folder: one line per entry,
//   one TAB per nesting level in front of the text, CR LF at the end of every
//   line (a TAB, CR or LF inside a text is written as a blank);
// - "qestKeywordsList.xml" in the data folder: a declaration and the four
//   elements program-id, keywordVersion, keywordDate and keywordList (no root
//   element), LF line ends, no indentation; keywordList holds keywordCount,
//   keywordChilds and the entries as kwd elements and kwg<depth> elements with
//   a name attribute.
// A load reads the shared text list when it exists, the XML list otherwise.
// Both readers are bounds-checked and iterative: a hostile file cannot run
// the stack out, and entries nested deeper than kwMaxDepth levels are placed
// at that level (inside their ancestor at kwMaxDepth - 1).
//
// Threads: the store belongs to the user-interface thread. A worker that
// gathers keywords hands its list over, and the rebuild runs on the UI thread,
// so no reader meets a rebuild and the store needs no lock of its own.
//
// Ownership: texts handed out are new strBlocks the caller frees; token lists
// are new DAs of 18-byte tokens the caller frees (an empty result is an
// unallocated DA).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"
#include "database/tokenEngine.h"

// ---- the store -------------------------------------------------------------------------

struct __attribute__((packed)) kwNode {
  uint32_t id;        // 1 or more, unique
  uint32_t parentId;  // the group that holds the entry; 0 at the top
  uint8_t hasChildren;  // set by a recount when another entry names this one
};
static_assert(sizeof(kwNode) == 9, "kwNode is 9 bytes");

struct keywordStoreRecord {
  uint32_t entryCount;  // node records, set by the recount
  DA nodes;             // kwNode, ascending by id
  FDA texts;            // id = keyword id, type 1 = UTF-8 text
  uint32_t nestedCount;  // node records with a parent other than 0
  uint8_t hierarchical;  // nestedCount > 0
  uint8_t readOnly;      // the loaded list file carries no write permission
  uint8_t sharedText;    // the list came from the shared text list
  uint8_t changed;       // changed since the last save
};

// The global store, the working list, the id counter and the two
// list-loaded flags (set by a load that read a list file, never cleared).
keywordStoreRecord& keywordStore();
DA& kwEntryList();
uint32_t& kwIdCounter();
bool kwListLoadedForSave();
bool kwListLoadedForCount();

// The deepest nesting the store holds (a top-level entry is at level 1).
constexpr uint32_t kwMaxDepth = tokenKeywordDepthLimit;
// Format codes of the two list files.
constexpr uint32_t kwFormatXml = 3754;
constexpr uint32_t kwFormatText = 3755;
constexpr uint32_t kwTextType = 1;  // the text FDA's entry type of a keyword's text
constexpr uint32_t kwListVersion = 0x07870714;

// Parent filters of kwListEntries; any other value lists the entries of
// that parent (0: the top level).
constexpr uint32_t kwAllEntries = 0xFFFFFFFFu;
constexpr uint32_t kwKeywordsOnly = 0xFFFFFFFEu;
constexpr uint32_t kwGroupsOnly = 0xFFFFFFFDu;
// The parent of a text entry that has no node record.
constexpr uint32_t kwNoNode = 0xFFFFFFFEu;

// Loads the global list from the given path, or without one from the file
// kwListPath chooses (shared text first, existing). Reads the file, rebuilds,
// recounts, sets the flags and the read-only state (a file without write
// permission for this user: editing refused, a level-1 log line), and backs
// up an older or miscoded XML list into the configuration archive (the old
// copy is deleted from the data folder only once the archive was written).
// 0 when a list file was read, -1 when none could be.
statusCode kwLoad(const strBlock* path);
// The path of the list file: with sharedFirst the shared "Keywords.txt"
// (*isSharedText 1); with checkExists and no such file, or when there is no
// shared folder, the data folder's "qestKeywordsList.xml" (*isSharedText 0).
// Without sharedFirst the data-folder path and *isSharedText untouched.
strBlock kwListPath(bool sharedFirst, bool checkExists, uint8_t* isSharedText);
// True when the path equals (exactly) the shared text list's path.
bool kwIsSharedTextPath(const strBlock& path);
// Turns kwEntryList (refilled from the store when it is empty) into a sorted,
// renumbered node table and text FDA; an entry whose parent is not in the
// list moves to the top level. 0; stNoMemory when the new tables cannot be
// made (the store then keeps what it held).
statusCode kwRebuild(keywordStoreRecord& store);
// Appends one record for the text (UTF-8 bytes) to the list: the text in
// UTF-16, the id and the parent from the node table (kwNoNode without one).
void kwEntryAppend(uint32_t id, const uint8_t* text, uint32_t length, DA* list);
// Recomputes the entry count, nested count, has-children bytes (only ever
// set) and the hierarchical flag.
void kwRecount(keywordStoreRecord& store);
// The tokens of the entries that pass the filters, in node-table order: a
// parent filter (kwAllEntries, kwKeywordsOnly, kwGroupsOnly or a parent id),
// a text filter (contained, ignoring case; null or empty: none) and a
// maximum (-1: none; a maximum m yields at most m + 1 tokens).
DA kwListEntries(const keywordStoreRecord& store, uint32_t parentFilter, const strBlock* textFilter,
                 int64_t maximum);
// The tokens of the entries whose parent is the token's id3 (0: the top).
DA kwChildTokens(const Token& t);
// Removes from the list, last to first, every token whose entry is missing or
// has no children.
void kwKeepGroups(DA* tokens);
// The parent of a keyword: 0, or stNotFound for an id not in the table.
statusCode kwParentOf(uint32_t id, uint32_t* parentId);
// Gives the keyword a new parent (0: the top) and marks the list changed:
// 0; stNotFound for an id not in the list or a new parent that is neither 0
// nor in the list; stInvalid when the parent is already that one, when the
// new parent is the keyword itself or lies below it, or when the keyword's
// subtree would then reach deeper than kwMaxDepth levels.
statusCode kwSetParent(uint32_t id, uint32_t newParentId);

// ---- editing -----------------------------------------------------------------------------

// The answer of an adder for a text already in the list.
constexpr statusCode kwDuplicate = stInvalid;  // 22003

// Adds one text, which it takes over: NULs at both ends and blanks at the
// end removed; a text holding "|" is a path whose missing levels are made
// (0, whether or not a level was made; levels past kwMaxDepth are dropped
// with a log line); a plain text equal, ignoring case, to any record of the
// working list at any level is kwDuplicate. -1 for no text or an empty one.
// Offered inside a batch only (kwAdd, the import, the gathering's hand-over),
// whose rebuild then sorts the list.
statusCode kwAddOne(strBlock text);
// Adds every line of the text (CR, LF, CR LF; empty lines skipped) through
// kwAddOne, marks the list changed when a line was added, rebuilds and
// refills the keywords window: the last line's result; -1 for no line.
statusCode kwAdd(const strBlock& text);
// A new top-level keyword of the text (the list changed): its token.
Token kwNew(const strBlock& text);
// Sets the text entry of the field (1 or 101: the keyword's text) and marks
// the list changed: memChFDA's status; -1 for a text without storage.
statusCode kwSetText(const Token& t, uint16_t fieldId, const strBlock& text);
// Deletes the keyword with everything below it / moves a group's children
// to the group's own parent and deletes the group: the removal's status; -1
// for any other kind and the root.
statusCode kwDelete(const Token& t);
statusCode kwDissolveGroup(const Token& t);
// The text of a keyword token for field 1 or 101 (its text), field 6 (its
// path), any other field the text entry of that type; cut to maxChars when
// it is not 0. Empty for tokens of other kinds and missing keywords.
strBlock kwTokenText(const Token& t, uint32_t fieldId, uint32_t maxChars = 0);
// The texts from the top level down to the keyword, joined by "|"; as far
// as the nodes reach when an ancestor is missing.
strBlock kwPathText(const Token& t);
// The child of the parent (0: the top) whose text equals the text, case
// respected, into *out; *out unchanged when none does.
void kwFindChild(Token* out, const strBlock& text, uint32_t parentId);
// The number of keywords.
uint32_t kwCount();
// "Import Keywords...": a list file the user chooses goes into a new
// top-level group named "Imported Keywords - <file> - yyMMddhhmm", with a
// message of the count. 0 (also when nothing was chosen), or the reader's
// failure (the empty group stays). *group, when given, gets the group.
statusCode kwImport(Token* group);
// Finds the items that carry one of the lines (at most 16) or the text:
// the find's status; -1 for a multi-line text without a line.
statusCode kwFindItems(const strBlock& text);
// Refills the keywords window without reloading (the window sets it).
void kwRefillDisplay();
void kwSetRefillDisplay(void (*refill)());

// ---- gathering ---------------------------------------------------------------------------

// Asks, then gathers every catalog's keywords on a progress worker: -1 when
// the user declines, else the start's status.
statusCode kwGatherAsk();
// The worker body: kwGather over every catalog with its window (job: what
// kwGatherAsk prepared).
statusCode kwGatherRun(uint32_t progressId, void* job);
// Gathers the tags and IPTC keywords of the catalogs of the list (a DA of
// catalog tokens), or of every catalog with allCatalogs: the walk's status
// (22036 when cancelled). On a worker the texts are collected privately and
// handed to the user-interface thread at the end, where they are added; on
// the user-interface thread the hand-over runs at once.
statusCode kwGather(bool allCatalogs, const DA* catalogs, uint32_t progressId, bool quiet, bool noRebuild);
// The walk's step over one item data entry (context: the gathering's job).
bool kwGatherItem(uint32_t itemId, uint32_t type, uint32_t length, const uint8_t* data, void* context);
// The shutdown: every running gathering (of any list) is told to stop and
// waited for, at most boundMs: true when none runs.
bool kwGatherStop(uint32_t boundMs);

// ---- saving ------------------------------------------------------------------------------

// Writes the shared "Keywords.txt" (after backing it up) and the data
// folder's XML list when the list is changed and has something to write:
// 0, or the first failure with its path in *failedPath (when given).
statusCode kwWriteLists(strBlock* failedPath = nullptr);
// With write: kwWriteLists, then the XML list copied to its ".bkp.xml"; a
// failed write keeps the changed flag and shows the system error box with
// the path. Then (write or not) the store is released; a failed write
// keeps the store and its changed flag instead, for a later save.
void kwSave(bool write);
// "Save Keywords List As...": the list to the path (or, without one, to the
// shared text list with primary, else to the XML list) in the format code's
// form: the writer's status; -1 when there is nothing to write.
statusCode kwSaveTo(bool primary, const strBlock* path, uint32_t format);
// The backup copies in the data folder: the shared "Keywords.txt" to
// "Keywords.bkp.txt"; the XML list to ".old.xml" (old) or ".bkp.xml". Only
// an existing source is copied, through a new file renamed over the target:
// 0, or the copy's status.
statusCode kwBackupText();
statusCode kwBackupXml(bool oldKind);
// "Save Keywords List" (the window's command): both files written even when
// unchanged; the changed flag cleared only when both were written.
statusCode kwSaveCommand();
// The catalog folder is about to be reloaded (app event 32772): the list is
// written for the old folder and released; it is loaded again for the new
// folder by kwReloadForNewFolder, or at its next use.
void kwBeforeFolderReload();
void kwReloadForNewFolder();

// ---- the list files ---------------------------------------------------------------------

// What the last parse of a non-empty file reported (reset at its start).
struct kwReadReport {
  bool versionMissing;
  bool dateMissing;
  bool versionDiffers;
  bool longEntries;
  uint32_t truncated;  // over-long entries cut to 256 units
  uint32_t dropped;    // over-long entries dropped
  uint32_t shortest;   // text lengths in UTF-16 units
  uint32_t longest;
  uint64_t total;
  uint32_t lengths;    // texts counted in the lengths
  bool tooDeep;        // entries were placed at kwMaxDepth
};
const kwReadReport& kwLastReport();

// Read the file and append its entries to kwEntryList, numbered from the id
// counter; the top-level entries get the group token's id3 as parent (0
// without a token). 0 when the file held any text, -1 when it is missing,
// unreadable or empty.
statusCode kwReadXml(const strBlock& path, const Token* group);
statusCode kwReadText(const strBlock& path, const Token* group);
// The same over text already in memory (UTF-8 bytes); the readers' core.
statusCode kwReadXmlBytes(const uint8_t* bytes, uint64_t n, const Token* group);
statusCode kwReadTextBytes(const uint8_t* bytes, uint64_t n, const Token* group);
// The flat reading mode's per-element step: the over-long entry rule, the
// statistics, the append.
void kwIkwl(std::u16string_view text, uint32_t parentId);
// Recount the store and write the whole list to the path: the file layer's
// status (0 when written).
statusCode kwWriteXml(keywordStoreRecord& store, const strBlock& path);
statusCode kwWriteText(keywordStoreRecord& store, const strBlock& path);
// The files' bytes as the writers make them (the XML with the given date).
std::string kwXmlBytes(keywordStoreRecord& store, uint32_t date);
std::string kwTextBytes(keywordStoreRecord& store);

// ---- start-up ---------------------------------------------------------------------------

// Registers the keyword list with the token engine (parent look-up, texts,
// children, the drop, the read-only answer) and the preferences (the shared
// path, the save before an archive).
void kwInstall();
// Tests replace the configuration archive kwLoad packs and the clock of the
// import's group name (null restores them).
void kwSetArchiveForTests(statusCode (*archive)());
void kwSetClockForTests(uint32_t (*localNow)());

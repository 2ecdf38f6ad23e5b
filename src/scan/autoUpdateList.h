// The auto-update list: the schedule of catalogs the program updates by
// itself. Each listed catalog has a time of day, an interval mode, the days
// it may run on and two update switches; the list lives in memory, is read
// from and written to "hlvAutoUpdateList.xml" in the program's data folder,
// and is edited through the AutoUpdate window and the catalog token fields
// 401 to 407 and 2242. The sync thread's periodic save calls the hand-over,
// which asks the main window (app event 32820) to update the catalogs whose
// slot is now.
//
// Times are local rwTime minutes from one clock (aupdSetClock, for tests).
// Entries are found by their catalog token, all 18 bytes compared. Every
// routine that reads or changes entries holds the list's mutex; none calls
// out while holding it. The changed mark, once set, stays set for the run
// and makes every unforced save write.
//
// Items of the file whose catalog is not in the catalog folder are kept as
// their element text and written back behind the listed entries, so that a
// switch of catalog folders does not lose the other folder's schedules; they
// are never due and no window shows them.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "core/conversion.h"
#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"
#include "database/dbHooks.h"

// The file, its program-id and version.
constexpr const char* aupdFileName = "hlvAutoUpdateList.xml";
constexpr const char* aupdProgramId = "Orvisto 7.8.7.714 (64bit)";
constexpr uint32_t aupdVersion = 126289684;

// The token fields that reach a catalog's entry.
enum : uint32_t {
  aupdFieldTime = 401,
  aupdFieldLastStart = 402,
  aupdFieldPreferStored = 403,
  aupdFieldSerialize = 404,
  aupdFieldNextDue = 405,
  aupdFieldWeekdays = 406,
  aupdFieldWeekends = 407,
  aupdFieldMode = 2242,
};
// The switches are dbHooks.h's aupdFlagSerialize (29869), aupdFlagPreferStored
// (29870), aupdFlagWeekday (29871) and aupdFlagWeekend (29872); the time
// selectors dbTokenValues.h's aupdTimeValue (3542), aupdLastStart (3543) and
// aupdNextStart (3544).

// The interval modes: 0 daily; 1-6, 17, 18 every few hours; 7-9 every few
// days; 10-16 weekly on weekday mode - 10 (0 Sunday); 19-23 long intervals.
constexpr int32_t aupdModeCount = 24;
// A slot is due for this many minutes after its time, and an entry started
// within as many minutes is not started again.
constexpr uint32_t aupdDueMinutes = 8;
constexpr uint32_t aupdDayMinutes = 1440;
// The room the list is made with.
constexpr uint64_t aupdInitialRoom = 20;

// One listed catalog.
struct autoUpdateEntry {
  uint32_t sequence = 0;    // numbered when loaded, 0 when added; nothing reads it
  std::u16string uuid;      // the catalog's UUID text
  uint32_t timeOfDay = 0;   // minutes after midnight, 0-1439
  int16_t mode = 0;         // the interval mode
  Token catalog{};          // {2, parent folder, catalog, -1, 0}
  rwTime lastStart = 0;     // the last start of an update of this entry; 0 never
  uint8_t weekdays = 1;     // may run Monday to Friday
  uint8_t weekends = 1;     // may run Saturday and Sunday
  uint8_t serialize = 0;    // run this update serialized
  uint8_t preferStored = 0; // update with the catalog's stored scan settings
};

// ---- the clock ---------------------------------------------------------------------------

// The source of the current local time (nullptr restores the wall clock).
using aupdClockFn = rwTime (*)();
void aupdSetClock(aupdClockFn clock);
rwTime aupdNow();

// ---- the list and its file -----------------------------------------------------------------

// Makes the list anew (what it held is released unsaved) and reads the file:
// lsLdAupdList's result.
statusCode aupdInit();
// Reads the file (the default one without a path) and appends its entries:
// 0 when the file had text and the list holds an entry afterwards, else -1.
statusCode lsLdAupdList(const strBlock* path);
// Reads one auUpdItem's text: 0 with the entry appended, stNotFound when its
// catalog is not present (the text is kept), 22003 for a catalog listed
// already (dropped), -1 without a UUID.
statusCode aupdLoadItem(const strBlock& itemText);
// Writes the list to the file (the default one without a path): 22003 when
// auto-updates are off for this run (no path, 430 off and 450 on) or when
// nothing changed and the write is not forced; 0 without writing for an
// empty list; else the write's result. The file is replaced whole, so a
// failed write leaves the old one as it was.
statusCode lsaupd(const strBlock* path, bool force);
// With save, saves a list with entries (unforced) first; then releases the
// list (aupdInit makes it again). 0.
statusCode aupdClear(bool save);
// The path of the default file (a new string): 0, or the data folder's status.
statusCode aupdListPath(strBlock* out);
// The text lsaupd writes (the date as given).
strBlock aupdListText(rwTime date);
// Whether the list exists and how many entries and kept items it holds.
bool aupdListExists();
uint64_t aupdCount();
uint64_t aupdKeptCount();
// Whether anything changed in this run; the mark set (a list loaded from
// another file is saved to the standard one).
bool aupdChanged();
void aupdMarkChanged();

// ---- entries -------------------------------------------------------------------------------

// The listed catalogs as a new token list (18-byte tokens, own mutex), in
// list order; unallocated for an empty or missing list.
DA aupdListItems();
// A copy of the entry of the catalog: false when it is not listed.
bool aupdEntryOf(const Token& catalog, autoUpdateEntry* out);
// The catalog's token when it is listed (the entry found by catalog id).
bool aupdTokenOfCatalog(uint32_t catId, Token* out);

// 3542 time of day, 3543 last start, 3544 next due; 0 when not listed.
uint32_t aupdGetTime(const Token& catalog, uint32_t selector);
// The mode; 0 when not listed.
int16_t aupdGetMode(const Token& catalog);
// A switch (29869 to 29872); 0 when not listed or for another id.
uint32_t aupdGetFlag(const Token& catalog, uint32_t flag);
// Sets each value that is not -1 and the changed mark: 0, -1 when not listed.
statusCode aupdSetTimes(const Token& catalog, int64_t timeOfDay, int64_t mode, int64_t lastStart);
// Sets a switch and the changed mark: 0; 22003 for another id; -1 when not listed.
statusCode aupdSetFlag(const Token& catalog, uint32_t flag, uint32_t value);
// aupdSetFlag for every token of the list: the last result; the list is
// freed with freeList.
statusCode aupdSetFlagList(DA* list, uint32_t flag, uint32_t value, bool freeList);
// Adds the catalogs of the list (tokens normalised; only catalogs not yet
// listed), each daily an hour from now on every day: 0; -1 for a missing list.
statusCode aupdAddItems(const DA* list);
// Removes the first entry of each token: 0.
statusCode aupdRemoveItems(const DA* list);
// The entry of the old token gets the new one (a catalog moved): 0, -1 when
// not listed. The changed mark is not set.
statusCode aupdReplaceToken(const Token& oldToken, const Token& newToken);

// ---- the schedule rules --------------------------------------------------------------------

// Whether the day of t is allowed: a weekday with weekdays set, a weekend
// day with weekends set, or any day when neither is set.
bool aupdIsAllowedDay(rwTime t, bool weekdays, bool weekends);
// The interval of the mode in minutes, 0 for modes outside 0-23.
uint32_t aupdIntervalMinutes(int32_t mode);
// The mode's text (hours; "½" for 30 minutes; the locale's short weekday
// name for 10-16); empty for other modes.
strBlock aupdIntervalText(int32_t mode);
// The next due time of an entry at now; catModified is the catalog's
// modification date (field 118), the base of modes 7-9 and 19-23 without a
// last start. 0 for modes outside 0-23. Every loop ends within a year of
// minutes.
rwTime aupdNextDueAt(const autoUpdateEntry& e, rwTime now, rwTime catModified);
// The catalog's next due time now; 0 when not listed.
rwTime aupdNextDue(const Token& catalog);
// Whether the entry's slot is now.
bool aupdDueNow(rwTime now, const autoUpdateEntry& e);

// ---- the hand-over and the events -----------------------------------------------------------

// On the sync thread: -1 while auto-updates are off (430); otherwise every
// entry due now and not started in the last 8 minutes gets its last start,
// app event 32820 is posted with its token and the value (stored settings
// in the low word, serialize in the high word, each with its option) and
// the window repaints its row (aupdObjectChanged); 0.
statusCode aupdHandOver();

// A drop of tokens (event 32789): the dragged token, the further dragged
// ones, the target and whether they were copied.
struct aupdDropRecord {
  Token dragged{};
  const Token* further = nullptr;
  uint64_t furtherCount = 0;
  Token target{};
  bool copy = false;
};
// The list's side of the program events, each also without a window (the
// window manager's receivers call them in their order):
// a token deleted (32770) removes its entry, then the window's row;
void aupdObjectRemoved(const Token* t);
// a token changed (32771) repaints the window's row (from any thread);
void aupdObjectChanged(const Token& t);
// the catalog folder reloaded (32772) clears the window's rows, then saves
// and clears the list;
void aupdDatabaseReloaded();
// a move (32789) gives moved catalogs' entries their new tokens and the
// window their rows;
void aupdObjectsMoved(const aupdDropRecord& drop);
// the list or its log changed (aupdChanged) refreshes the window.
void aupdListChanged(const Token* t);

// The window's rows (the AutoUpdate window fills them; the defaults do
// nothing). Each may be called on any thread.
struct aupdWindowHooks {
  // A token's row went (null: none came); the selection is read again.
  void (*rowRemoved)(const Token* t);
  // A token's row is repainted.
  void (*rowChanged)(const Token& t);
  // Every row goes (the catalog folder reloaded).
  void (*rowsCleared)();
  // The list or its log changed: the token's row (null: none), the controls, the log.
  void (*listChanged)(const Token* t);
  // A moved catalog's row: the old token's row goes, the new one's comes.
  void (*replaced)(const Token& oldToken, const Token& newToken);

  static constexpr auto members() {
    return std::tuple{&aupdWindowHooks::rowRemoved, &aupdWindowHooks::rowChanged, &aupdWindowHooks::rowsCleared,
                      &aupdWindowHooks::listChanged, &aupdWindowHooks::replaced};
  }
};
const aupdWindowHooks& aupdWindowUp();
void aupdSetWindowHooks(const aupdWindowHooks* t);

// Registers the list with the layers below: the database's auto-update
// hooks (fields 401 to 407 and 2242, the reload's aupdInit, the sync
// thread's hand-over) and the preferences' save of the list for the
// configuration archive. Start-up, once.
void aupdRegisterHooks();

// Tests: the writer of lsaupd (nullptr restores the file layer's whole-file save).
using aupdWriterFn = statusCode (*)(const strBlock& path, const std::string& bytes);
void aupdSetWriterForTests(aupdWriterFn writer);

// The sync thread, AutoSync and outside catalog files.
//
// One sync thread per program keeps the catalog database in step with the
// catalog folder on disk and carries the periodic housekeeping: a start-up
// pass (catalog verification, the smart folders' queries, AutoSync over every
// catalog folder whatever the setting), then iterations of at least 22,000
// ms: AutoSync over the catalog folders while prfUseAutoSync is on, the
// periodic save (lsdc, which also hands due scheduled updates to the main
// window), log turnover, pruning of the log and configuration archives and
// the temp clean-up. It reports to the user-interface thread only through
// app events; all are posted except 32771, which the shell sends.
//
// Records and signals: syncThreads holds one record per started thread,
// sorted by sync id, under its mutex. The current thread is the record whose
// id is the id counter's value. The record holds the thread's end (set when
// the thread has ended, after its last log line) before the thread runs;
// the thread stores its system thread id into the record in place. Pause,
// resume and abort act under the table's mutex on the record found there,
// and the thread closes its events under that mutex after removing its
// record, so that no signal ever reaches a closed (or reused) descriptor.
//
// Pausing counts (lsSyncThreadPause of catalogFile.h): the thread keeps still
// while any pause is held, is woken when the count returns to 0, and abort
// ends the wait whatever the count. Abort also clears the pause event.
//
// Ticks and sleeps are the database's (dbTick, dbSleep), which tests speed
// up; the bounded wait of lsStopSyncThread is real time.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>

#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"
#include "database/database.h"
#include "platform/waitable.h"

// ---- the calls the sync thread makes upward ------------------------------------------------

struct lsSyncHooks {
  // lsAs: AutoSync over one catalog folder (the folder token, ignore the
  // setting, start-up pass, new catalogs even in big folders, the sync id).
  // Default: lsAs.
  statusCode (*autoSync)(const Token& folder, bool ignoreSetting, bool startup, bool newInBigFolders,
                         uint32_t syncId);
  // sfLoadAllQueries: reads every smart folder's query. Default: 0.
  statusCode (*loadAllQueries)();
  // dspCheckUpdate: the check for a newer program version. Default: nothing.
  void (*checkUpdate)();

  static constexpr auto members() {
    return std::tuple{&lsSyncHooks::autoSync, &lsSyncHooks::loadAllQueries, &lsSyncHooks::checkUpdate};
  }
};
const lsSyncHooks& lsSyncUp();
// Registers the non-null members over the table in use; nullptr restores the defaults.
void lsSetSyncHooks(const lsSyncHooks* t);

// ---- the sync thread -------------------------------------------------------------------------

// The end of a sync thread: set once, after the thread's last line.
struct syncThreadEnd;

constexpr uint32_t lsSyncTag = 45;

struct syncThreadRec {
  uint32_t syncId = 0;                     // the program's own number of the thread
  std::shared_ptr<syncThreadEnd> handle;   // waited for by lsStopSyncThread
  uint32_t threadId = 0;                   // the system thread id, stored by the thread
  uHandle abortEvent = 0;                  // manual reset: set to end the thread
  uHandle pauseEvent = 0;                  // manual reset: set while a pause is held
  uint32_t tag = 0;                        // lsSyncTag
};

// Starts the sync thread unless the current record exists with a pause
// event (a thread runs, or one that was aborted has not ended yet): 0; -1
// when its events or the thread cannot be made (logged). The argument is not
// used.
statusCode lsStartSyncThread(bool unused);
// The start proper: the next sync id, the two events (the pause event set
// while pauses are held), the record with its end in the table, then the
// thread. 0 or -1.
statusCode lsCreateSyncThread();
// Ends the current sync thread: "aborting SyncThread..." (level 2), the
// abort event set and the pause event cleared, then a wait for the thread's
// end of at most boundMs (0: none) during which the waiting thread keeps
// delivering what the sync thread sends it (uiServices::waitDelivering).
// True when the thread ended (or none ran); false, logged, when the bound
// passed first.
bool lsStopSyncThread(uint32_t boundMs);
// lsStopSyncThread with 3,000 ms when asked to wait, else without a wait.
bool lsAbortSyncThread(bool wait);

// The periodic save: 32785, the changed catalogs saved, 32784 (0); with
// prfDoAutoUpdate 32821, 32771 sent, the due scheduled updates handed to
// the main window, 32784 (1). quiet: no "lsdc: ..." line. 0.
statusCode lsdc(bool quiet);

// For AutoSync: true when the thread's abort event is set, a pause is held,
// or prfUseAutoSync is off and ignoreSetting is false. A sync id that is not
// in the table stops it.
bool lsAsStop(uint32_t syncId, bool ignoreSetting);
// Whether the thread's pause event is set.
bool lsSyncIsPaused(uint32_t syncId);

// A copy of the record (an all-zero one, logged, when the id is not in the
// table).
syncThreadRec lsFindSyncThread(uint32_t syncId);
// Sleeps ms in steps of 1,111 ms (dbSleep), after each step stopping on
// abort or when prfUseAutoSync is on while autoSyncFlag is clear; nothing
// for 0 ms, an abort already set, or less than one step.
void lsSyncSleep(uint32_t syncId, uint32_t ms, bool autoSyncFlag);
// Keeps still while a pause is held (woken by the last resume and by
// abort): whether the abort event is set.
bool lsSyncWaitPaused(uint32_t syncId);
// Removes the record and closes its events, under the table's mutex.
void lsRemoveSyncThread(uint32_t syncId);

// Hands a catalog folder to the sync thread, which passes over it
// (ignoring the setting, not the start-up pass) before its next folder or
// at its next iteration: for the user-interface thread, which never runs a
// pass itself (its waits would hold the window). A folder queued twice is
// passed over once.
void lsQueueAutoSync(uint32_t folderId);

// The id counter's value (the current sync id; 0 before the first start),
// and the records in the table (for tests and the shutdown report).
uint32_t lsCurrentSyncId();
uint32_t lsSyncThreadCount();

// ---- AutoSync -------------------------------------------------------------------------------
//
// lsAs brings one catalog folder into step with its folder on disk: the
// folder gone or its shortcut changed, the folder-info file, each catalog
// of the folder (gone, its shortcut changed, changed on disk, its write
// protection), then new sub-folders, folder shortcuts, catalog files and
// catalog shortcuts. It runs on the sync thread only.
//
// Gone means "not found" only (ENOENT, ENOTDIR): any other error leaves a
// folder or catalog out of reach, held back; so is a folder whose parent
// folder is missing on disk, so that nothing below a missing folder is
// deleted. A folder reached through a shortcut (or inside one) and a
// catalog shortcut whose target went are held back for 300,000 ms after
// they were first found missing. Links are compared in one form (absolute,
// "." and ".." folded, one trailing '/'); a link or sub-folder leading onto
// the folders from the file system's root down to the one being synced is
// not entered (logged), nor a sub-folder on another file system than its
// parent. Only regular files are opened; symbolic links are shortcuts.
//
// A later pass does not read again a plain catalog file of the folder that it
// read before: when its name, size, modification time and identity (device,
// inode) are those the last look at it found, and the catalog it matched or
// became is still a catalog of this folder with this file as its path, the
// entry is passed over as the match would pass it over. A pass over an
// unchanged folder thus costs the walk and the catalogs' header checks.

// The arguments: the catalog-folder token, ignore the setting (stop only on
// abort or pause), the start-up pass, new catalogs even in folders of more
// than 1,000 entries, the sync id. The status of its last step (0 when all
// went well, -1, 22001 to 22105, 22401 or 22402).
statusCode lsAs(const Token& folder, bool ignoreSetting, bool startup, bool newInBigFolders, uint32_t syncId);

// The keys a catalog read from a file is matched by: its name (text 4, else
// text 1, by the header's text form), the volume path of a folder catalog
// (text 13, made a path) and the value (the first 4 bytes of text 12, as
// many as there are, zero-filled). False when it has no name.
struct catMatchKeys {
  std::u16string name;
  std::u16string volumePath;
  uint32_t value = 0;
};
bool lsCatMatchKeys(const CatHeader& header, FDA& texts, catMatchKeys* out);

// Tests: every examination of the path gives the error (a pf error code; 0 ends it).
void lsInjectAutoSyncError(const std::string& path, uint32_t error);
// The number of files AutoSync opened since the program started (tests, benchmarks).
uint64_t lsAutoSyncFilesOpened();

// ---- catalog files from outside ------------------------------------------------------------

// True when the path is a regular file whose header reads as a catalog's
// (opened for reading and writing, else reading only).
bool lsProbeCatalogFile(const strBlock& path);
// Copies a catalog file into the folder on disk of the catalog folder
// unless it lies there already (inside it by the '/' boundary, with case),
// then, with add, adds it to the catalog list under that folder (notify:
// app event 32786 with the mode). A symbolic link inside the folder is
// added as a catalog shortcut. -1 for a source that is no regular file or
// no catalog (nothing copied); 0 without a folder on disk; the copy's or
// the addition's failure; 0 also for a catalog shorter than its header says
// (copied, not added). copiedPath: the copy's path (a new string) when one
// was made. A source carrying strTempMark is freed on every return.
statusCode lsAddCatalogFile(strBlock source, uint32_t folderId, bool add, strBlock* copiedPath,
                            int64_t notifyMode);
// The sample catalog (string 8659) beside the program, else in the
// installed data folder, into the root catalog folder, added with notify
// mode 1; the result of lsAddCatalogFile.
statusCode lsProvideSampleCatalog();
// As lsProvideSampleCatalog, from the given folder (with its trailing '/').
statusCode lsProvideSampleCatalogFrom(const strBlock& programFolder);

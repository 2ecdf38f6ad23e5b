// The road of one scan: scanStart (on the user-interface thread) makes the
// progress window and the scan record and starts scanThread with the scan
// id; the thread settles the form, checks the environment, prepares the
// volume and takes a scan slot, walks the folder tree, and then either
// discards what it built, or completes the catalog and integrates it: a new
// catalog is added on the user-interface thread (dbCatNotify) and saved with
// its previews (dbSaveCatalog), an update replaces the old catalog (dbuc).
//
// Every road out of the thread gives back what the scan took: the slot,
// use flag 128 of an updated catalog, its pause of the sync thread, the
// progress window (except a batch run's), the preview writer and the old
// catalog's file (closed once: whoever closes them zeroes them in the table's
// copy too), the thread's temp folder and the scan's path.
//
// The scan's own failure messages reach the user through app events
// (shellUp().postMessage) and the UI services; an unattended scan asks
// nothing and shows nothing.
#pragma once
#include <cstdint>

#include "core/appEvents.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "database/database.h"
#include "scan/scan.h"

struct scanForm;

struct blobWriter;


// The disk mark: scanStart chooses the folder with the drives as start.
inline const strBlock* scnDiskMark() { return reinterpret_cast<const strBlock*>(intptr_t(-227)); }

constexpr uint32_t scnQueueWaitMs = 3333;  // a queued scan tries for a slot this often
constexpr uint32_t scnIntegrateSleepMs = 400;  // the most the scan waits for the sync thread to keep still

// What the scan needs of the layers above.
struct scnRunHooks {
  // The ending of an update whose QuickUpdate data were not used up by a
  // replacement: hands the old catalog's item table, item data and preview
  // index that scnQu took out (own->oldTable, own->oldData, own->oldBlobs)
  // back to the catalog and leaves own empty. Default: installs them in the
  // catalog's header again (dbInstallCatData), or only frees them when the
  // catalog was loaded again from its file meanwhile.
  void (*returnQuickUpdate)(uint32_t catId, scanOwned* own);
  // Makes an album of the name under the album root holding the tokens
  // (amAlbumFromTokens). Default: stNotFound, no albums.
  statusCode (*albumFromTokens)(const strBlock& name, const DA* tokens);

  static constexpr auto members() {
    return std::tuple{&scnRunHooks::returnQuickUpdate, &scnRunHooks::albumFromTokens};
  }
};
const scnRunHooks& scnRunUp();
void scnSetRunHooks(const scnRunHooks* t);

// The thread's body for the scan id: 0 once the scan reached its ordinary
// end (saved, failed to save, or discarded), -1 when no record exists or
// the environment or the allocations fail, or the status of the preparation
// or of the integration that ended it.
statusCode scanThread(uint32_t scanId);

// The progress window's end callback: closes the preview writer and the old
// catalog's file that the table's copy still holds, and zeroes them there.
void scnProgressEnded(uint32_t scanId);

// The volume preparation on the scan thread: waits for a readable medium
// (attended scans of optical and removable drives only; "Stop" ends the
// wait with 22036, an unattended scan ends at once with 22501), records the
// volume in the header (file system, sizes, medium kind, folder-catalog
// flag, UUID checksum) and the text store (entries 1, 4, 11, 12, 13, 15,
// 31, 36, 512), offers the update of a catalog the volume already has
// (uiServices::catalogExists, attended only), and takes a scan slot,
// retried every 3,333 ms with "Queued. Waiting...". 0 with the slot held;
// 22501; the size query's status; -1 when the existing-catalog dialog was
// cancelled; 22503 when its catalog is being updated; the status of a
// failed QuickUpdate preparation; 22036 when "Stop" ended a wait.
statusCode scnPrepareVolume(ScanRecord* r, CatHeader* header, FDA* texts, const strBlock& path);

// Starts a scan of the path (a strBlock, null to choose a folder, or the
// disk mark) into the catalog folder, on the user-interface thread: 0 when
// the thread runs; -1 when no path was chosen or no window or thread could
// be made; the dialog's status when the scan options dialog was cancelled.
// A path with strTempMark is freed on every return. The new scan id goes to
// *scanId when given.
statusCode scanStart(const strBlock* path, uint32_t catalogFolderId, bool unattended, uint32_t* scanId = nullptr);

// Starts the scan thread of a record in the scan table (the start latch
// holds it until its entry is listed) and writes the thread's handle and id
// into the table's record: 0, or -1 when no thread could be made (the
// progress window, when given, is destroyed then).
statusCode scnLaunchThread(uint32_t scanId, uint32_t progressId);

// Waits for the thread of a scan that scanStart started: true when it ended
// within the bound (its status in *status).
bool scnJoinScan(uint32_t scanId, uint32_t timeoutMs, statusCode* status = nullptr);

// The shutdown call: sets the cancel event of every running scan and waits
// up to the bound for them all to end. The number that did not end (each is
// logged with its scan id).
uint32_t scnStopAllScans(uint32_t timeoutMs);
// Sets the cancel event of every running scan and returns at once (a caller
// that must go on answering the scans' app events waits by itself).
void scnSignalAllScans();
// The scans whose thread scanStart started and that have not ended yet.
uint32_t scnRunningScans();

// The debug command "Test File with Fennick": one file through the
// generator's single-file mode with the catalog's stored settings or the
// global ones (optionally as the scan options dialog leaves them); the
// report is posted as a message text (32813); showing the generator's log
// beside it is the caller's. -1 when the dialog was cancelled; stNotFound
// when no generator is present (logged); else 0.
statusCode testSingleFileFennick(const strBlock& path, bool useCatalogSettings, uint32_t catId, bool askSettings);
// Its two halves, for a caller that runs the generator on a worker: the form
// of the settings (the dialog asked on the UI thread; -1 when cancelled), and
// the generator's run of the file with it (any thread; the report posted;
// stNotFound when no generator is present).
statusCode testSingleFileForm(bool useCatalogSettings, uint32_t catId, bool askSettings, scanForm* form);
statusCode testSingleFileRun(const strBlock& path, const scanForm& form);

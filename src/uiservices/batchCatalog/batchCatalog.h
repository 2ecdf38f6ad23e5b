// Batch cataloguing: dialog 144 "Automatic Batch Cataloging" (batchCatalogDialog.h)
// takes a drive with removable media and a catalog folder; OK starts the
// batch worker, a thread of its own that catalogs the medium in the drive
// (the ordinary scan, run on the worker through scanThread), ejects it,
// waits for the next medium and catalogs that one, until the batch is
// stopped. Each medium becomes a new catalog in the chosen folder.
//
// A drive is its position in the drive list (scan/driveEngine.h); the
// medium's start path is the drive's mount point, read afresh before every
// medium (a new disc mounts at a path of its own).
//
// Stopping is cooperative: the batch's progress window holds the batch's
// cancel event for the whole batch; it is every medium's scan's cancel
// event and the wait's. bcatStop sets it; the running scan ends as a
// cancelled scan does, the wait returns, the eject question counts as
// Cancel, and the worker ends. No thread is ever killed: the stop waits for
// the worker with a bound, and a worker that ends later is joined then.
#pragma once
#include <cstdint>
#include <tuple>

#include "core/status.h"
#include "core/stringEngine.h"

class QComboBox;

// The controls of dialog 144 (their object names are these numbers).
enum : uint32_t {
  bcatCtlPicture = 148,
  bcatCtlDrive = 983,
  bcatCtlRetract = 1376,
  bcatCtlEject = 1085,
  bcatCtlText = 1014,
  bcatCtlFolder = 986,
  bcatCtlCancel = 2,
  bcatCtlOk = 1,
};

// The texts of the batch.
enum : uint32_t {
  bcatStrScanning = 8199,  // "Scanning..."
  bcatStrEjecting = 8274,  // "ejecting the drive..."
  bcatStrWaiting = 8278,   // "waiting for new media in drive "
  bcatAskEjectManually = 22021,
};

// How long a stop waits for the worker before it leaves the rest to the
// worker's own end.
constexpr uint32_t bcatStopBoundMs = 2000;

// The drive calls of the batch. Defaults: drveEject, drveLoadMedia.
struct bcatServices {
  statusCode (*eject)(uint8_t drive);
  statusCode (*load)(uint8_t drive);

  static constexpr auto members() { return std::tuple{&bcatServices::eject, &bcatServices::load}; }
};
const bcatServices& bcatUp();
void bcatSetServices(const bcatServices* t);

// Opens a new batch dialog (each call its own), owned by the main window. 0.
statusCode bcatOpen();
// Starts the batch of the drive (its position) into the catalog folder for
// the dialog's window record: the new scan id, 0 when nothing was started.
uint32_t bcatStart(uint32_t dialogRecordId, uint32_t drive, uint32_t folderId);
// The thread body of a batch: ends with the status of the record's look-up
// or of the cancelled scan options, else 0 once the batch was stopped.
statusCode bcatWorker(uint32_t scanId);
// Stops the batch of the scan id (UI thread): the worker is told to end and
// waited for at most bcatStopBoundMs (events keep being delivered); then its
// progress window goes and its dialog comes back with its controls enabled.
// The lookup's status for an unknown id; 0.
statusCode bcatStop(uint32_t scanId);
// The shutdown: every batch told to stop and waited for at most the bound;
// true when all ended.
bool bcatStopAll(uint32_t boundMs);
// Whether the batch's worker still runs.
bool bcatRunning(uint32_t scanId);

// The drive combo (983) and the folder combo (986) are filled by the
// choice lists (frame/menus/columnEditMenus.h): the removable drives without
// drive A, item data the drive's position; the catalog-folder tree, item
// data the folder id.
// The folder a new batch preselects: that of the list pane's token when it
// is a catalog folder, a catalog or an item of a known folder; else the root.
uint32_t bcatPreselectedFolder();

// Geotags and GPS removal over a selection: one item after the other on a
// worker thread behind a progress window ("Geotagging files").
//
// For every item the catalog's position is changed first and then, when
// the item's file can be reached, the file itself (tagToken and
// xftRemoveGps of catalogmedia/itemGeotags.h do both steps). The list is copied
// and sorted by catalog, so that the items of one volume follow each other
// and a medium is asked for once. An item whose file cannot be reached or
// could not be changed keeps the change in the catalog only and counts as
// an error (a file that held no GPS tag to remove is no error); after "Skip All" or "Ignore All" in the media request no medium
// is asked for again in that run. Stop ends the walk after the item being
// written: a file is never left half-written by a Stop. When errors
// happened the run logs its end line and shows its message (a geotag run the one of
// code 22037, a removal its own: string 9330);
// otherwise it plays the information sound when option 11 asks for sounds.
//
// The user is reached only through the UI services (system/uiServices.h):
// the progress window and its Stop, the cursors, the media request, the
// message and the sound. Headless, the run goes on a thread of its own and
// the starter returns when it has ended.
//
// Who calls: tagTokenList for several items (the Location submenu's geotag
// commands, a pasted geotag, the map pane's position), the main window's
// "Remove Geotag" for several items and the debug command "Remove GPS from
// File w/ exiftool" for any selection, and the list's context menu. Callers
// on the user-interface thread return at once; the run notifies the views of
// each changed item (app event 32771).
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "readers/image/gpsInfos.h"

// The parameters of one run, made by the starter and owned by the run: the
// worker frees them when it ends, also after a Stop.
struct geotagParams {
  DA tokens{};            // the caller's list, copied and sorted by catalog
  uint32_t recordId = 0;  // the worker's progress window, written by the worker
  geoPosition position{}; // what is written into the items; all zero when removing
  uint8_t writeFiles = 1; // change the items' files too, not only the catalog
  uint8_t letDateChange = 0;  // option 477 was off when the run started
};
// Frees the token list and the record.
void dspGeotagFreeParams(geotagParams* p);

// Writes the position into the items of the list (a DA of Token) behind a
// progress window. The copy is sorted by catalog id; a found item is placed
// by the item it stands for and stays a found item. 0 once the run was
// started (headless: once it has ended); -1 when the list is missing or has
// no storage, or the run could not be started.
statusCode dspGeotagTokens(const DA* tokens, const geoPosition& position);
// Removes the GPS data from the items of the list, as above; found items are
// first replaced by the items they stand for.
statusCode dspRemoveGeotag(const DA* tokens);

// The workers: the progress window's id (0: none) and the run's parameters,
// which they free. 1 after a run (complete or stopped), 0 for an empty
// list, -1 without parameters or with a list without storage.
int32_t dspGeotagWorker(uint32_t window, geotagParams* p);
int32_t dspRemoveGeotagWorker(uint32_t window, geotagParams* p);

// Exporting a folder of a catalog, or a whole catalog, as a new catalog: a
// new catalog in the same catalog folder holding copies of the folder's
// items with all their item data and, when asked, their photo previews. The
// source catalog is only read; it keeps use flag 0x0010 from its load until
// the previews are gathered, so the memory quota leaves it loaded.
//
// The export runs on its worker thread under a progress window (progress
// and cancel at every 77th item); the new catalog joins the list on the
// user-interface thread (dbCatNotify), gets a new UUID, is saved, saved
// again with its previews, and is announced with app event 32786.
#pragma once
#include <cstdint>

#include "core/status.h"

// The progress window id of a call made on the user-interface thread: the
// catalog is then added directly.
constexpr uint32_t dbExportOnUiThread = 0xFFFFFFFFu;

// Exports the folder item (0: the catalog's root) of the source catalog.
// 0; stCancelled when the user cancelled (nothing added, nothing on disk); -1 for
// an unknown source catalog; the load's status when the source's items
// cannot be loaded; the add's status when the new catalog could not join
// the list (nothing saved, nothing announced); stNotFound when the source's item
// table shrank during the walk (the export is made with what was reached).
// A failed save is logged by the save and leaves the changed marks.
statusCode dbExportFolder(uint32_t catId, uint32_t folderItemId, bool withPreviews, uint32_t progressWindow,
                          int64_t noticeArgument);

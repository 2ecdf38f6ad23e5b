// The command ids of the menus, the toolbar and the keys, by name: the
// numbers the menu resources (menuTables.h), the accelerator table and the
// stored toolbar and key settings hold. Code names a command here, once; the
// action registry (uiservices/actions.h) carries each out.
#pragma once
#include <cstdint>

// The main window's commands (app/mainCommands.cpp).
enum : uint16_t {
  cmdNewCatalogOfFolder = 40006,
  cmdNewCatalogOfDisk = 40152,
  cmdBatchCatalog = 40018,  // "Automatic &Batch Catalog...": the batch dialog
  cmdUpdate = 40020,  // "&Update": the current catalog or the catalogs of the current catalog folder
  cmdExport = 40012,  // "&Export...": the active view's selection
  cmdImport = 40037,  // "Im&port...": other cataloguers' XML exports into the current catalog folder
  cmdQuit = 39912,
  cmdQuickFind = 40068,      // "&QuickFind...": the QuickFind box's text searched, else the focus into the box
  cmdDisplayFilter = 40134,  // "Show Dis&play Filter": shows or hides the display filter panel
  cmdShowInExplorer = 40014,  // "&Show In Explorer": the current token shown in the file manager
  cmdOpen = 40015,            // "&Open": the selection, each token with its program or in the panes
  cmdOpenWith = 40102,        // "Open &With...": the desktop's application chooser for the current item
  // The collections, beside or inside the current token (app/collectionCommands.h).
  cmdNewAlbum = 40058,
  cmdNewAlbumGroup = 40117,
  cmdNewSmartFolder = 40057,
  cmdNewSmartFolderGroup = 40116,
  cmdDelete = 40010,  // "&Delete": the selected albums, smart folders or group
  cmdUpdateItemMetadata = 40132,  // "Update item metadata" of the selection (the rotate commands are amRotate*)
  cmdRepairFileMetadata = 47421,  // "Repair file metadata" of the selection's JPEG files
  cmdWriteMetadataBack = 40178,   // "Write metadata back to file": each item's stored record into its file
  cmdRatingFirst = 45333,         // the rating keys: 45333 + n stars into the selection's files
  cmdQuickPreview = 40075,   // "Show &Preview": opens or closes the quick preview
  cmdShowInspector = 40024,  // "Show &Inspector": shows or hides the inspector pane
  // The commands that make or change the selection's files (mainFileTools.cpp).
  cmdExportPhotos = 40051,     // "E&xport Photos...": the photo export
  cmdGeotagEarthView = 40047,  // "GeoTag with current Google Earth location"
  cmdGeotagMapWindow = 40052,  // "GeoTag with current RorOdoved location"
  cmdRemoveGeotag = 44016,     // "Remove Geotag"
  cmdRemoveGpsFromFiles = 47422,  // "Remove GPS from File w/ exiftool": the selection's run
  cmdRecodeIptc = 47423,       // "Recode IPTC to UTF8 w/ exiftool" of the current item
  cmdMarkIptcUtf8 = 47424,     // "Set IPTC to UTF8 w/ exiftool" of the current item
  cmdExtractAudio = 47425,     // "extract audio w/ ffmpeg" of the selected movies
};

// The commands of the context menus of the trees and the lists
// (app/tokenCommands.cpp).
enum : uint16_t {
  cmdNewCatalogFolder = 40005,      // "New Catalog &Folder" beside or inside the token
  cmdNewCatalogFolderHere = 40107,  // the same from a list's background
  cmdRename = 40007,                // "&Rename": the label edited in its tree
  cmdShowInCatalog = 40011,         // "Show &Item in Catalog"
  cmdExportFound = 40013,           // "Export Item(s)..." of found items
  cmdShowInEarth = 40034,           // "Show in Google Earth"
  cmdCopyItemsTo = 40036,           // "Copy &Item(s) to..."
  cmdExportKmz = 40039,             // "Export as KMZ"
  cmdShowInMap = 40042,             // "Show in RorOdoved Map"
  cmdSaveAsNewAlbum = 40050,        // "Save As &New Album"
  cmdSaveCollection = 40056,        // "&Save" of an album or smart folder
  cmdDiscardChanges = 40089,        // "Discard &Changes" of an album
  cmdGeotagFromMapInspector = 40090,  // "GeoTag with current mapInspector location"
  cmdShowCatalogFile = 40123,       // "Show catalog file"
  cmdRemoveFoundItem = 40125,       // "Remove from found items"
  cmdDeleteWithFiles = 40126,       // "Delete from catalog and volume"
  cmdRemoveFromAlbum = 40127,       // "Remove from album"
  cmdDuplicateCollection = 40136,   // "&Duplicate"
  cmdDefaultSmartFolders = 40155,   // "Provide default SmartFolders"
  cmdSortTree = 40167,              // "Sort Library alphabetically"
  cmdDuplicateCleanUpFirst = 41140,  // the duplicate search's clean-ups in the Delete popup
  cmdDuplicateCleanUpLast = 41142,
  cmdCopyGeotag = 44000,            // "Copy Geotag"
  cmdPasteGeotag = 44001,           // "Paste Geotag"
  cmdEditStoredSettings = 44351,    // "Edit stored catalog settings"
};

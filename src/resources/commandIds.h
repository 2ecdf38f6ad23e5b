// The command ids of the menus, the toolbar and the keys, by name: the
// numbers the menu resources (menuTables.h), the accelerator table and the
// stored toolbar and key settings hold. Code names a command here, once; the
// action registry (uiservices/actions.h) carries each out.
#pragma once
#include <cstdint>

// The main window's commands (app/mainCommands.cpp).
enum : uint16_t {
  cmdReloadCatalogFolder = 40001,   // "&Reload Database Folder" (F5)
  cmdNewCatalogOfFolder = 40006,
  cmdNewCatalogOfDisk = 40152,
  cmdNewEmptyDisk = 40071,    // "New empty &Disk": an empty disk catalog in the current catalog folder
  cmdNewEmptyFolder = 40072,  // "New empty &Folder": the same, a folder catalog
  cmdBatchCatalog = 40018,  // "Automatic &Batch Catalog...": the batch dialog
  cmdUpdate = 40020,  // "&Update": the current catalog or the catalogs of the current catalog folder
  cmdExport = 40012,  // "&Export...": the active view's selection
  cmdImport = 40037,  // "Im&port...": other cataloguers' XML exports into the current catalog folder
  cmdRenumber = 40038,  // "Re&number": the selected catalogs get the next serial numbers
  cmdCheckForUpdates = 40045,  // "Check for Updates": the interactive check for a newer version
  cmdQuit = 39912,
  cmdPreferences = 39923,    // "&Preferences...": the Preferences sheet on its first page
  cmdQuickFind = 40068,      // "&QuickFind...": the QuickFind box's text searched, else the focus into the box
  cmdDisplayFilter = 40134,  // "Show Dis&play Filter": shows or hides the display filter panel
  cmdOfflineMode = 40131,    // "&Offline mode...": checked while option 451 is on
  cmdShowInExplorer = 40014,  // "&Show In Explorer": the current token shown in the file manager
  cmdOpen = 40015,            // "&Open": the selection, each token with its program or in the panes
  cmdOpenWith = 40102,        // "Open &With...": the desktop's application chooser for the current item
  // The navigation history of the item list (views/window/wmHistory.h).
  cmdHistoryBack = 40025,     // "Previous\tAlt-Left"
  cmdHistoryForward = 40026,  // "Next\tAlt-Right"
  cmdGoUp = 40027,            // "Up One Level\tAlt-Up", the context menus' "Show Parent"
  // The active view's selection stepped back or forward (views/panes/paneTokens.h).
  cmdShowPreviousItem = 40164,  // "Show P&revious Item\tAlt+Shift+Left"
  cmdShowNextItem = 40165,      // "Show &Next Item\tAlt+Shift+Right"
  cmdShowInNewWindow = 40066,  // "Open In &New Window", the list menus' "Show Item in New Window"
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
  cmdDockInspector = 40073,  // "Dock Inspector": the inspector beside the lists or in a window of its own
  cmdReconnect = 40096,      // "R&econnect...": the current catalog pointed at a new place of its volume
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
  cmdRenameWithFile = 40128,        // the label edited, the file renamed with it
  cmdShowInCatalog = 40011,         // "Show &Item in Catalog"
  cmdExportFound = 40013,           // "Export Item(s)..." of found items
  cmdShowInEarth = 40034,           // "Show in Google Earth"
  cmdProperties = 40009,            // "Propert&ies..."
  cmdCatalogBasics = 39962,         // "Catalog Basics...": the text sheet
  cmdCopyItemsTo = 40036,           // "Copy &Item(s) to..."
  cmdVerifyFileCheck = 40035,       // "&Verify FileCheck data"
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
  cmdCopyGeotag = 44000,            // "Copy Geotag"
  cmdPasteGeotag = 44001,           // "Paste Geotag"
  cmdPasteXmpRecord = 44018,        // "Paste XMP record"
  cmdEditStoredSettings = 44351,    // "Edit stored catalog settings"
};

// The commands of the lists' context menus (103, 104) that the list's own
// menu fits and carries out (views/token/tokenListMenu.cpp).
enum : uint16_t {
  cmdFindPane = 39921,            // the find pane scoped to the selection
  cmdFindInSelection = 39922,     // "&Find In Selection", where the "Find" popup goes
  cmdCatalogProperties = 40021,   // "Show Catalogs' Properties"
  cmdSlideShow = 40041,           // "&View in Slideshow"
  cmdUploadPhotos = 40048,        // "Upload to &Locr" (always removed)
  cmdClearResults = 40054,        // "Clear results" of the find window
  cmdMovieContactSheet = 40098,   // "Create &Movie Contact Sheet..."
  cmdExportToCatalog = 40108,     // "E&xport to New Catalog"
  cmdPhotoContactSheet = 40124,   // "Create P&hoto Contact Sheet..."
  cmdCopyName = 44002,            // the Copy popup's "Name"
  cmdCopyComment = 44003,         // "Comment"
  cmdCopyPath = 44004,            // "Path"
  cmdCopyPreview = 44006,         // "Preview"
  cmdCopyFolderPath = 44005,      // "Folder Path"
  cmdCopyContent = 44007,         // "Content"
  cmdCopySizesFirst = 44008,      // the size entries, 44008 to 44011
  cmdCopySizesLast = 44011,
  cmdCopyTags = 44012,            // "Tags"
  cmdCopyStatistics = 44013,      // a catalog's statistics
  cmdCopyPerformance = 44015,     // "Performance Stats"
  cmdCopyXmpRecord = 44017,       // the metadata popup's copy of the XMP record
  cmdCopyAnnotationsRecord = 40156,
  cmdCopyContactRecord = 40158,
  cmdCopyIptcFirst = 40179,       // the IPTC record's two copies, 40179 and 40180
  cmdCopyIptcLast = 40180,
  cmdMetadataPlaceholder = 65115, // "Metadata Placeholder" (never shown)
};

// The view modes of the View menu and the toolbar.
enum : uint16_t {
  cmdViewIcons = 40016,       // "&Large Icons"
  cmdViewDetails = 40017,     // "&Details"
  cmdViewThumbnails = 40028,  // "Thumb&nails"
  cmdLookStandard = 40043,    // the lists' standard look
  cmdLookLightTable = 40044,  // the lists' light-table look
};

// The AutoUpdate commands (app/mainAutoUpdate.h).
enum : uint16_t {
  cmdAutoUpdateWindow = 40091,   // "&AutoUpdate...": the window
  cmdAutoUpdateCatalog = 40118,  // "Aut&oUpdate...": the current catalog listed first, its row selected
};

// The item menu's folder searches ("Find all videos in folder" ... "Find all
// media without preview in folder"; app/mainFind.h).
enum : uint16_t { cmdFindInFolderFirst = 45301, cmdFindInFolderLast = 45307 };

// The find window's tools (menus 183 and 197; app/findTools.cpp) and its keys.
enum : uint16_t {
  cmdSaveQueryAs = 40049,  // Ctrl+S: the query saved under a new name
  cmdEditSmartFolder = 40059,       // "&Edit SmartFolder": the criteria shown or hidden
  cmdSaveQuery = 40060,             // "&Save"
  cmdSaveQueryAsFile = 40061,       // "Save &As..."
  cmdSaveAsNewSmartFolder = 40062,  // "Save As Ne&w SmartFolder"
  cmdInfoBarTools = 40063,          // the info bar's tools button
  cmdStopFind = 40064,              // the info bar's Stop button
  cmdFindEditor = 40065,            // the info bar's button that shows the find's criteria
  cmdPopOutFind = 40069,            // "&PopOut Find Window"
  cmdDockFindWindow = 40070,        // "&Dock Find Window"
  cmdDockFind = 40074,              // "Dock Find"
  cmdReloadSmartFolder = 40104,     // "Rel&oad SmartFolder"
  cmdNewEmptyQuery = 40105,         // "&New Empty Query"
  cmdLoadLastQuery = 40106,         // "&Load Last Used Query"
  cmdNewDuplicateSearch = 41100,    // "&New Duplicate Search"
  cmdPurgeResults = 41101,          // "&Purge Duplicate Results"
  cmdShowWithDuplicatesWindow = 41110,  // "Show &Items with Duplicates In New Window"
  cmdAlbumOfWithDuplicates = 41111,
  cmdExportWithDuplicates = 41112,
  cmdShowDuplicates = 41120,
  cmdShowDuplicatesWindow = 41121,
  cmdAlbumOfDuplicates = 41122,
  cmdExportDuplicates = 41123,
  cmdShowAllWindow = 41124,
  cmdResultsTreeWindow = 41125,     // "Show Results &Tree In New Window"
  cmdShowUniques = 41130,
  cmdShowUniquesWindow = 41131,
  cmdAlbumOfUniques = 41132,
  cmdExportUniques = 41133,
  cmdDeleteWithDuplicates = 41140,  // the duplicate search's clean-ups, also in the lists' Delete popup
  cmdDeleteDuplicates = 41141,
  cmdDeleteUniques = 41142,
  cmdDuplicatesInfoBarTools = 41163,
  cmdDuplicateFinder = 41165,
};

// The criteria row's menu button (menu 209; findui/find/findRowTools.cpp).
enum : uint16_t {
  cmdFindEmptyFields = 45900,   // "Find Empty Fields", ##
  cmdFindFilledFields = 45901,  // "Find Non-Empty Fields", @@
  cmdIsExactly = 45910,
  cmdIsAtLeast = 45911,
  cmdIsAtMost = 45912,
};

// The text fields' and the columns' context menus (frame/menus/columnEditMenus.h).
enum : uint32_t {
  dspCmdColumnFirst = 64400,  // + column index
  dspCmdColumnNone = 64666,
  cmdWindowMenuMain = 64300,   // the Window submenu: the main window, then the own windows
  cmdWindowMenuLast = 64399,   // (64301 and up, by their place in the menu)
  cmdResetWindowLayout = 47005,  // "Reset window layout", also the debug menu's "6.x default size"
  dspCmdColumnsMore = 40103,  // "More...": the preferences at the columns' page
  dspCmdEditUndo = 44100,
  dspCmdEditRedo = 44101,
  dspCmdEditCut = 44102,
  dspCmdEditCopy = 44103,
  dspCmdEditPaste = 44104,
  dspCmdEditPastePlain = 44105,
  dspCmdEditDelete = 44106,
  dspCmdEditSelectAll = 40040,  // "Select &All"
  dspCmdEditSelectNone = 40177,  // "Select &None" (the export's field menu)
};

// The inspector's criterion commands of a row (inspector/ispLookups.h); its
// paste is dspCmdEditPaste.
enum : uint32_t { ispCmdFindEmpty = 40144, ispCmdFindNonEmpty = 40145 };

// The picture commands of the item menu (generatorlink/writeback/writeBack.h).
enum : uint32_t {
  amRotateRight = 40129,
  amRotateLeft = 40130,
  amRotate180 = 40147,
  amFlipHorizontal = 40148,
  amFlipVertical = 40149,
  amResetRotation = 40150,
};
// The file-date commands: the creation date menu 40950-40954 and the
// modification date menu 40960-40964 (each from the catalog's creation date,
// modification date, EXIF recording date, EXIF modification date and IPTC
// recording date), and the three sources of the date of a file.
enum : uint32_t { amFileDateCreatedFirst = 40950, amFileDateModifiedFirst = 40960, amFileDateCommands = 5 };
enum : uint32_t { amDateFromExif = 40956, amDateFromCreated = 40957, amDateFromModified = 40958 };

// The custom selection dialog's icon menu (menu 216) of the display filter.
enum : uint32_t { dspCmdCstRefresh = 50100, dspCmdCstAlwaysUse = 50101 };

// The map views' context menu 187 (findui/map/mapViewWidget.h): the view's
// own pins, map types and zooms, and the shell's commands that leave the map
// (app, amMapCommand), which also take 40034, 40042, 44000 and 44001. 45800
// and up are the web map services of option 50.
enum : uint32_t {
  cmdShowMapPane = 40067,  // "Show &Map" (Alt+Shift+M): the map pane
  cmdMapSetPin = 40076,
  cmdMapCenterOnPin = 40077,
  cmdMapClearPin = 40078,
  cmdMapClearAllPins = 40079,  // removed from the menu: a view has one pin
  cmdMapWorld = 40080,
  cmdMapTiles = 40081,
  cmdMapUseEarthLocation = 40082,
  cmdMapFindOnMap = 40083,
  cmdMapFindInVicinity = 40084,
  cmdMapZoomIn = 40085,
  cmdMapZoomOut = 40086,
  cmdMapZoomOnPin = 40087,
  cmdMapZoomWorld = 40088,
  cmdMapClickedHeading = 40174,
  cmdMapPinHeading = 40175,
  cmdMapServiceFirst = 45800,
  cmdMapServiceLast = 45899,
};

// The RorOdoved's place menu (findui/map/geoFind.h), in the map views'
// action context: the globe's view, identify, keep on top, and the stored
// places of option 49 from 45600.
enum : uint32_t {
  geoCmdUseEarthLocation = 44443,
  geoCmdShowInEarth = 44444,
  geoCmdIdentify = 44445,
  geoCmdKeepOnTop = 44447,
  geoCmdPlaceFirst = 45600,
  geoCmdPlaceLast = 45799,
};

// The debug menu's catalog maintenance commands and its graph test
// (app/debugCatalogCommands.h).
enum : uint16_t {
  dbgCmdStatisticsGraph = 47000,     // "Reset default values": the statistics graph test
  dbgCmdMakeCatalogOptical = 47400,  // "Make Catalog(s) a CD-ROM"
  dbgCmdMakeCatalogFolder = 47401,   // "Make Catalog(s) an HDD folder"
  dbgCmdTestCatalogs = 47403,        // (no item) the 20,000 test catalogs
  dbgCmdNewTemporaryCatalog = 47404, // (no item) a new catalog of nothing
  dbgCmdCheckCatalogContent = 47406, // "Check Catalog content\tAlt+C"
  dbgCmdProcessAttributes = 47409,   // "Process Catalog Attributes"
  dbgCmdExportCatalog = 47410,       // "Export Catalog"
  dbgCmdSaveCatalog32 = 47411,       // "Save Catalog as Tansley (std)"
  dbgCmdSaveCatalog64 = 47412,       // "Save Catalog as Tansley64 (xcf)"
  dbgCmdRemovePerformanceStats = 47413,
  dbgCmdRemovePreferredPath = 47414,
};

// The app events: every number that is sent or posted to the main window,
// from the layers below the user interface (shellUpcalls::postMessage of
// core/upcalls.h) and from the user interface's own senders, each under one
// name, in number order. The dispatcher's table (views/window) switches on
// these names; a new event gets its line here and nowhere else.
//
// "sent" events wait for the window's answer, which comes back as the call's
// result; "posted" ones return at once, and the window frees the payload
// where the line says so.
#pragma once
#include <cstdint>

enum : uint32_t {
  appEventObjectAdded = 32769,             // sent: the token of a new object, a payload for the views
  appEventObjectRemoved = 32770,           // posted: a token of the tree was removed
  appEventObjectChanged = 32771,           // posted: a token of the tree changed
  appEventDatabaseReloaded = 32772,        // sent: the database folder was read again
  appEventCatalogReplaced = 32773,         // posted: a catalog was replaced by its new scan
  appEventCatalogUpdateStarted = 32774,    // sent: a catalog's AutoUpdate starts
  appEventSyncCatalog = 32775,             // posted: AutoSync works on the catalog folder of the token
  appEventSyncTextClear = 32776,           // posted: the AutoSync text goes; value 1 shows the memory
  appEventScanFailed = 32778,              // posted: the catalog token, value the status
  appEventCatalogLoaded = 32779,           // posted: a catalog's data were loaded (its token)
  appEventCatalogUnloaded = 32780,         // posted: a catalog's data were unloaded
  appEventInfoNotice = 32781,              // sent: no effect
  appEventSyncCheckCatalogs = 32783,       // posted: AutoSync checks the catalog files
  appEventSyncTextClear2 = 32784,          // posted: as 32776
  appEventSyncSaveCatalogs = 32785,        // posted: AutoSync saves open changes
  appEventCatalogAdded = 32786,            // posted: a catalog came into the catalog list
  appEventFileCheckDifference = 32787,     // sent: a FileCheck difference (the token)
  appEventCatFolderAdded = 32788,          // posted: a catalog folder came into the tree
  appEventObjectsMoved = 32789,            // sent: a move record (wmMoveRecord)
  appEventDestroyWindow = 32790,           // sent: value the id of a progress window to close
  appEventRefreshViews = 32793,            // sent or direct: value 1 the item list, else the catalog tree
  appEventSelectionChanged = 32794,        // timed send: a selection-change record (wmSelChangeRecord)
  appEventShowToken = 32795,               // posted: show the token, value the flag
  appEventWindowClosed = 32797,            // sent: value the window handle or view id of a window that ended
  appEventFindProgress1 = 32799,           // notify: find progress records (wmFindNotice) ...
  appEventFindProgress2 = 32800,
  appEventFindProgress3 = 32801,
  appEventFindProgress4 = 32802,
  appEventFindProgress5 = 32803,
  appEventFindProgress6 = 32804,
  appEventFindEnded = 32805,               // notify: a find's run ended (wmFindNotice: window and find id)
  appEventFindNotice = 32806,              // notify: the run's end for its window (wmFindNotice)
  appEventFindRunCompleted = 32807,        // notify: a find's thread ended, cancelled or not (wmFindNotice)
  appEventFindProgress7 = 32808,           // notify: a find progress record
  appEventFindProgressList = 32809,        // notify: a find progress record with a token list (wmFindListNotice)
  appEventFindCommand = 32810,             // to a find window: the window manager's command (a notice's count)
  appEventTokenToPane = 32811,             // posted: the token to the pane of the value
  appEventRetryQuestion = 32812,           // sent: the file layer's retry question (system/uiServices.h)
  appEventMessageText = 32813,             // posted: a message text for a message box (the window frees the strBlock)
  appEventMessage = 32814,                 // sent: a message text that stays the sender's
  appEventFindExtendedStyle = 32815,       // to a find window: its extended window style (nothing on Qt)
  appEventLayoutChanged = 32816,           // direct: the main window's layout changed (the find pane)
  appEventAutoUpdateCatalog = 32820,       // posted: update the catalog of the token; flag, value << 16
  appEventAutoUpdateRunning = 32821,       // posted: "AutoUpdate..."
  appEventAupdChanged = 32823,             // posted: the auto-update log changed
  appEventFindResults = 32824,             // sent: a find window's results changed (the token)
  appEventLabelsChanged = 32825,           // sent: the label settings changed
  appEventSyncStatus = 32826,
  appEventFindFocusValue = 32829,          // to a find window: focus the last row's value control              // posted: value 1 shows the count parts without counts
  appEventKeyTab = 32868,                  // sent by an edit field to its parent: value the control id
  appEventKeyReturn = 32869,               // sent: Return in an edit field (the QuickFind box runs QuickFind)
  appEventKeyEscape = 32870,               // sent: Escape in an edit field
  appEventWaitCursor = 32878,              // sent: value 1 the wait cursor, 0 the arrow
  appEventBusyCursor = 32879,              // sent: value 1 the busy cursor, 0 the arrow
  appEventBeep = 32880,                    // sent: a system beep
  appEventProgressCountStep = 32887,       // sent: a progress record (wmProgressRecord)
  appEventCouldNotSave = 32889,            // posted: (status << 16) + what could not be saved (database/dbCodes.h)
  appEventCreatePane = 32890,              // sent: the record points to the pane id (uint32_t), value the slot
  appEventGeneratorChanged = 32891,        // posted: the metadata generator's state changed (menu entries)
  appEventInspectorRefresh = 32893,        // posted: the inspector shows its item again
  appEventUpdateSaveFailed = 32895,        // posted: an update could not be saved; payload the path, value the status
  appEventUpdateWriteFailed = 32896,       // posted for an update whose catalog could not be written
  appEventUpdateAskFailed = 32897,         // posted for an update whose question could not be asked
  appEventScanPartialAsk = 32898,          // sent, payload the path: may the partial scan be kept; the answer back
  appEventInspectorShowField = 32899,      // sent: the inspector shows the token at the field of the value
  appEventDisplayFilterChanged = 32900,    // sent: the display filter changed
  appEventFilterSwitchOn = 32901,          // sent: the display filter's switch goes on
  appEventFilterNotice = 32902,            // sent: to the view of the value, or the display filter
  appEventFilterClear = 32903,             // sent: the display filter's criteria are cleared
  appEventSyncCheckSmartFolders = 32904,   // posted: AutoSync checks the smart folders
  appEventAddCatalogFile = 32905,          // sent: a catalog file (the path) into the folder of the token
  appEventUiRequest = 32907,               // sent: a request of the database (dbRequest* of database/dbCodes.h)
  appEventAskRetryFolder = 32908,          // sent, payload the path: Retry/Cancel for a missing catalog folder
  appEventCatAttributes = 32909,           // sent, payload the token: process the catalog's attributes
  appEventAskPreferences = 32910,          // posted: offer the set-up of the helper programs
  appEventSyncRunning = 33569,             // posted: "AutoSync..."; value 1 shows the memory
};

// The app events of the user interface's own senders and of the dispatcher's
// table, each under one name, in number order.
#pragma once
#include <cstdint>

enum : uint32_t {
  appEventObjectAdded = 32769,           // sent: the token of a new object, a payload for the views
  appEventDatabaseReloaded = 32772,      // sent: the database folder was read again
  appEventCatalogUpdateStarted = 32774,  // sent: a catalog's AutoUpdate starts
  appEventSyncCatalog = 32775,           // posted: AutoSync works on the catalog folder of the token
  appEventSyncTextClear = 32776,         // posted: the AutoSync text goes; value 1 shows the memory
  appEventInfoNotice = 32781,            // sent: no effect
  appEventSyncCheckCatalogs = 32783,     // posted: AutoSync checks the catalog files
  appEventSyncTextClear2 = 32784,        // posted: as 32776
  appEventSyncSaveCatalogs = 32785,      // posted: AutoSync saves open changes
  appEventFileCheckDifference = 32787,   // sent: a FileCheck difference (the token)
  appEventObjectsMoved = 32789,          // sent: a move record (wmMoveRecord)
  appEventDestroyWindow = 32790,         // sent: value the id of a progress window to close
  appEventRefreshViews = 32793,          // sent or direct: value 1 the item list, else the catalog tree
  appEventSelectionChanged = 32794,      // timed send: a selection-change record (wmSelChangeRecord)
  appEventShowToken = 32795,             // posted: show the token, value the flag
  appEventWindowClosed = 32797,          // sent: value the window handle or view id of a window that ended
  appEventFindProgress1 = 32799,         // notify: find progress records (wmFindNotice) ...
  appEventFindProgress2 = 32800,
  appEventFindProgress3 = 32801,
  appEventFindProgress4 = 32802,
  appEventFindProgress5 = 32803,
  appEventFindProgress6 = 32804,
  appEventFindEnded = 32805,             // notify: value the find window id whose find ended
  appEventFindNotice = 32806,            // notify: value the find window id
  appEventFindProgress7 = 32808,         // notify: a find progress record
  appEventFindProgressList = 32809,      // notify: a find progress record with a token list (wmFindListNotice)
  appEventTokenToPane = 32811,           // posted: the token to the pane of the value
  appEventMessage = 32814,               // sent: a message text that stays the sender's
  appEventLayoutChanged = 32816,         // direct: the main window's layout changed (the find pane)
  appEventAutoUpdateCatalog = 32820,     // posted: update the catalog of the token; flag, value << 16
  appEventAutoUpdateRunning = 32821,     // posted: "AutoUpdate..."
  appEventFindResults = 32824,           // sent: a find window's results changed (the token)
  appEventLabelsChanged = 32825,         // sent: the label settings changed
  appEventSyncStatus = 32826,            // posted: value 1 shows the count parts without counts
  appEventKeyTab = 32868,                // sent by an edit field to its parent: value the control id
  appEventKeyReturn = 32869,             // sent: Return in an edit field (the QuickFind box runs QuickFind)
  appEventKeyEscape = 32870,             // sent: Escape in an edit field
  appEventWaitCursor = 32878,            // sent: value 1 the wait cursor, 0 the arrow
  appEventBusyCursor = 32879,            // sent: value 1 the busy cursor, 0 the arrow
  appEventProgressCountStep = 32887,     // sent: a progress record (wmProgressRecord)
  appEventCreatePane = 32890,            // sent: the pane id as the token's first id, value the slot
  appEventInspectorShowField = 32899,    // sent: the inspector shows the token at the field of the value
  appEventDisplayFilterChanged = 32900,  // sent: the display filter changed
  appEventFilterNotice = 32902,          // sent: to the view of the value, or the display filter
  appEventSyncCheckSmartFolders = 32904, // posted: AutoSync checks the smart folders
  appEventAddCatalogFile = 32905,        // sent: a catalog file (the path) into the folder of the token
  appEventAskPreferences = 32910,        // posted: offer the set-up of the helper programs
  appEventSyncRunning = 33569,           // posted: "AutoSync..."; value 1 shows the memory
};

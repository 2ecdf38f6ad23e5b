// The app events: every number that a layer below the user interface sends
// or posts to the main window (shellUpcalls::postMessage of core/upcalls.h),
// each under one name, in number order. The main window's dispatcher
// switches on these names; a new event gets its line here and nowhere else.
//
// "sent" events wait for the window's answer, which comes back as the call's
// result; "posted" ones return at once, and the window frees the payload
// where the line says so.
#pragma once
#include <cstdint>

enum : uint32_t {
  appEventObjectRemoved = 32770,     // posted: a token of the tree was removed
  appEventObjectChanged = 32771,     // posted: a token of the tree changed
  appEventCatalogReplaced = 32773,   // posted: a catalog was replaced by its new scan
  appEventScanFailed = 32778,        // posted: the catalog token, value the status
  appEventCatalogLoaded = 32779,     // posted: a catalog's data were loaded (its token)
  appEventCatalogUnloaded = 32780,   // posted: a catalog's data were unloaded
  appEventCatalogAdded = 32786,      // posted: a catalog came into the catalog list
  appEventCatFolderAdded = 32788,    // posted: a catalog folder came into the tree
  appEventRetryQuestion = 32812,     // sent: the file layer's retry question (system/uiServices.h)
  appEventMessageText = 32813,       // posted: a message text for a message box (the window frees the strBlock)
  appEventAupdChanged = 32823,       // posted: the auto-update log changed
  appEventBeep = 32880,              // sent: a system beep
  appEventCouldNotSave = 32889,      // posted: (status << 16) + what could not be saved (database/dbCodes.h)
  appEventGeneratorChanged = 32891,  // posted: the metadata generator's state changed (menu entries)
  appEventInspectorRefresh = 32893,  // posted: the inspector shows its item again
  appEventUpdateSaveFailed = 32895,  // posted for an update that could not be saved, payload the path, value the status
  appEventUpdateWriteFailed = 32896, // posted for an update whose catalog could not be written
  appEventUpdateAskFailed = 32897,   // posted for an update whose question could not be asked
  appEventScanPartialAsk = 32898,    // sent, payload the path: may the partial scan be kept; the answer back
  appEventUiRequest = 32907,         // sent: a request of the database (dbRequest* of database/dbCodes.h)
  appEventAskRetryFolder = 32908,    // sent, payload the path: Retry/Cancel for a missing catalog folder
  appEventCatAttributes = 32909,     // sent, payload the token: process the catalog's attributes
};

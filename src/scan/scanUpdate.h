// The update starters: the update of one catalog (AupdCat), of the catalogs
// of a token list one after another (scnUec) and of every catalog below a
// catalog folder (scnUpdateCatFolder). They run on the user-interface
// thread and return as soon as the scan thread of each update runs; the
// updates then run side by side within the scan slots.
//
// AupdCat settles the settings, finds the catalog's volume here (asking for
// the medium when allowed), asks the FileCheck question where the settings
// would drop a catalog's MD5 digests (also unattended), claims the
// catalog's use flag 128 once (dbCatClaimUse: of two starters of one
// catalog exactly one goes on, the other is told 22503), makes the progress
// window and the scan record, and starts the thread, which prepares the old
// catalog for QuickUpdate (scnQu) before the walk. An unattended update asks
// nothing else and shows nothing: its outcome goes to the auto-update log.
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/status.h"

// Settings modes of an update.
enum : uint32_t {
  scnSettingsGlobal = 0,   // the global scan settings
  scnSettingsStored = 1,   // the catalog's stored settings (the global ones when it has none)
  scnSettingsAsPrefs = 2,  // as prfPreferStoredSettings says
};
// Ask modes of the scan options dialog.
enum : uint32_t {
  scnAskNo = 0,
  scnAskYes = 1,
  scnAskAsPrefs = 2,  // as prfConfirmScanOpts says, inverted while Shift is held
};

// The question put when the settings would drop a catalog's FileCheck data.
constexpr uint32_t scnAskFileCheck = 24007;

// Starts the update of the catalog: the new scan id when its thread runs;
// -1 when nothing was started (the reason reported or logged); 22036 when
// the scan options dialog was cancelled with Alt or Shift held; 22064 for
// "Skip All" in the medium dialog; 22503 when the catalog became busy
// meanwhile; else the status of the cancelled scan options dialog.
int64_t AupdCat(uint32_t catId, bool unattended, bool noProgress, bool serialized, uint32_t settingsMode,
                uint32_t askSettings, bool askMedium, bool severalCatalogs);

// Updates the catalogs and catalog folders of the token list (a DA of
// 18-byte tokens) in list order. onlineOnly (attended) passes over catalogs
// whose volume is not here; askMedium, when given, is the in/out state of
// the medium dialog ("Skip All" clears it). 0, or 22002 when the list
// holds fewer tokens than counted.
statusCode scnUec(const DA* tokens, bool onlineOnly, bool unattended, bool noProgress, bool serialized,
                  uint32_t settingsMode, uint8_t* askMedium);

// Updates every catalog of the catalog folder and of its sub-folders. 0.
statusCode scnUpdateCatFolder(uint32_t folderId, bool onlineOnly, uint32_t depth, bool unattended, bool noProgress,
                              bool serialized, uint32_t settingsMode, uint8_t* askMedium);

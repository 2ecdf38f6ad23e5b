// The presets of the scan options dialog and the record it edits.
//
// The dialog works on its own record: a flat copy of the live options (its
// first block the ScanSettings being edited; its lists and strings stay the
// live record's, only read, never freed), the purpose of the opening, the
// preset shown and the catalog's token when one was given.
//
// Presets in list order (scanPresetStored only with a valid catalog token
// whose catalog holds stored settings, for a purpose other than a new
// catalog): the catalog's stored settings; the live defaults; full details;
// good details; the factory defaults; no metadata but the archives; no
// metadata. Every preset starts from the live settings and switches what
// its row of kPresets (scanPresets.cpp) names; afterwards 7-Zip is off where
// it is not usable and the PDF tools' switches where the tools are not in
// use (run-time option 401), for any id.
//
// User-interface thread only.
#pragma once
#include <cstdint>

#include "core/token.h"
#include "prefs/options.h"
#include "system/uiServices.h"

enum scanPresetId : uint32_t {
  scanPresetStored = 40109,
  scanPresetDefaults = 40110,
  scanPresetFull = 40111,
  scanPresetGood = 40112,
  scanPresetFactory = 40113,
  scanPresetArchivesOnly = 40114,
  scanPresetNoMetadata = 40115,
};

struct scanDialogRecord {
  optionsRecord options{};  // flat copy of the live record
  uint32_t kind = uiScanNewCatalog;
  uint32_t preset = scanPresetDefaults;
  Token token{};
  bool tokenValid = false;
};

// The record for an opening: the live options (loaded first when needed),
// the kind, the first preset and the catalog's token (kept only when it is
// a valid one). The first preset: the live defaults; with startWithStored
// the stored settings for every kind but a new catalog; for the stored
// settings' own opening whenever the catalog holds some.
scanDialogRecord scanDialogRecordFor(const uiScanOptionsRequest& request);
// Whether the stored settings are offered: a valid token of a catalog that
// holds stored settings and a purpose other than a new catalog.
bool scanPresetOffersStored(const scanDialogRecord& d);
// The record's settings filled as the preset says (any other id: the tools'
// rule alone).
void optApplyScanPreset(scanDialogRecord* d, uint32_t preset);

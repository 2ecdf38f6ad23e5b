// Loading the options (`options`, declared with the record): the defaults,
// then every stored value, the checks of the folders and outside programs
// they name, the run-time options derived from them, and the upgrades of
// settings that older versions stored. A first run (no stored preferences
// version) first imports what an installation under the earlier product
// name left, then goes through the same steps.
#pragma once
#include <cstdint>

#include "core/status.h"
#include "prefs/options.h"

// The version stamps that choose the upgrade steps.
enum : uint32_t {
  optVersion740 = 0x57070400,
  optVersion561 = 0x57050601,
  optVersion550 = 0x57050500,
  optVersion500 = 0x57050000,
};

// Reads the stored value of one option into its field of the record (the
// earlier product's with earlier); a value that cannot be read leaves the
// field as it was. The read's status; stInvalid for an id the record does not
// keep.
statusCode optLoadStored(optionsRecord* r, uint32_t id, bool earlier = false);

// Imports the catalog folder, labels, text entries and audio-CD servers of
// the earlier installation. 0; -1 without a record; stNotFound when it stored a
// server count of 0.
statusCode optImportPrevious();

// A QuickFind mode the menu offers, else the first one (45501).
uint16_t optCheckQuickFindMode(uint32_t mode);

// The scan settings of a catalog: the ScanSettings a catalog was scanned
// with, kept in its catalog-name entry 37 as little-endian {u16 key, u16
// value} pairs, for updates of the catalog. A catalog holds only the keyed
// fields (booleans as 0 or 1, sizes in 16 bits); every other field comes
// from the global ScanSettings of the options record.
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "prefs/options.h"

// The pairs of the settings, a new DA of 4-byte elements with a lock, in the
// order of their keys: 1, 2, 3, 4, 5, 7, 27, 28, 29, 9, 11, 13, 14, 15, 17,
// 18, 30, 19, 21, 23, 24, 25, 26, 32, 33.
DA optScanSettingsToPairs(const ScanSettings& s);
// Settings made from stored pairs over a copy of the global ones; the first
// pair of a key counts. strict: the keys a catalog lacks stay off (CD-TEXT,
// ISRC, MusicBrainz, the PDF tools, ffmpeg previews, books, folder depth);
// otherwise the missing ffmpeg and book switches are derived from the
// fields read and the global switches.
ScanSettings optScanSettingsFromPairs(const DA& pairs, bool strict);
// The catalog's settings, strict unless fallBack; without stored settings
// the global ones (fallBack) or all zero, and *found (when given) false.
ScanSettings optCatalogScanSettings(uint32_t catId, bool fallBack, bool* found);
// Stores the settings as the catalog's entry 37 and marks its texts changed:
// the store's status (nothing is marked when it fails).
statusCode optStoreCatalogScanSettings(uint32_t catId, const ScanSettings& s);

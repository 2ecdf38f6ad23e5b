// The frame of one scan around the walk: the scan form made from the scan
// settings, the scan slots that limit how many scans run at once, and the
// decision whether the catalog of a walk that did not complete may be kept.
#pragma once
#include <cstdint>

#include "prefs/options.h"
#include "scan/scan.h"
#include "scan/scanForm.h"

// The scan form of the 80-byte scan settings: every field from its option,
// the settings-present field always 1, read pictures when picture metadata
// or previews are on, read icons the inverse of prfScnIgnoreIcons.
scanForm scnFormFromSettings(const ScanSettings& s);
// The way back: the form's fields over the base, which gives the fields a
// form lacks (the global settings for those stored with a catalog, zero for
// the generator's task sets).
ScanSettings scnSettingsFromForm(const scanForm& f, const ScanSettings& base);

// The scan's form made ready: an empty form (no maximum file size: the
// scan was started without the options dialog) takes the global scan
// settings as they are now; a folder depth outside 0 to 99 is logged
// ("INV fldDepth") and becomes 0, all levels.
void scnSettleForm(ScanRecord* r);

// Takes (delta +1) or releases (-1) a scan slot for a scan with the record's
// serialized and unattended flags: the new number of running scans, or -1
// when a take is refused (a serialized or unattended scan must wait, or the
// limit prfScnMaxNumParallel is reached). A release is never refused; no
// counter falls below 0.
int32_t scnSlot(int32_t delta, bool serialized, bool unattended);
// The three slot counters: running, serialized, unattended (for tests and logs).
void scnSlotCounts(int32_t out[3]);

// What the partial-save decision weighs for a walk that did not complete.
struct scnPartialFacts {
  bool unattended, isUpdate;
  statusCode status;            // the walk's
  uint32_t walkMs;
  uint64_t previewSection;      // blobSectionSize of the writer (0 without entries)
  uint32_t previewCount;
  uint32_t metadataRead, previewsStored;
  uint64_t itemCount;
  uint64_t oldFileSize;         // the old catalog's file
  uint32_t oldPreviewCount, oldDiscardedPreviews;
  uint64_t oldItemCount;
  bool relieved;                // this scan relieved its previews
  bool oldRelieved;             // the old catalog was relieved when last updated
  uint64_t freeBytes;           // free on the catalog folder's drive
};
// True when the partial catalog may be offered (never for an unattended
// scan, always for a new catalog, for an update when it grew or ran long,
// unless relieved anew or the catalog folder's drive lacks the room).
bool scnPartialOffer(const scnPartialFacts& f);

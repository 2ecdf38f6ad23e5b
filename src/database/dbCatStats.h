// The content statistics of a catalog: one record (catStats) filled by one
// walk over the catalog's item data store (catCnt), or taken from the
// statistics the scan stored with the catalog (catalog-name entry 38), and
// the report text made from it (catCntReport).
//
// The record lives in memory only. Its byte positions are fixed all the
// same: the update copies its first 39 bytes (the content marks) by
// position, and the info sheet reads bytes 224 and 225.
//
// Entries come from catalog files made elsewhere: every word read from an
// entry is read only when the entry holds it; a shorter entry is left out.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/status.h"
#include "core/stringEngine.h"

// The feature marks, one byte each, in the order of the record.
enum catFeature : uint8_t {
  cfPdfText,        // "PDFcnt": a PDF with its document text
  cfPdfPreview,     // "PDFthmb"
  cfOtherDocText,   // another document with a text
  cfComments,       // "cmnts"
  cfLabels,         // "lbls"
  cfTags,           // "tags"
  cfOriginalNames,  // an item with its original file name
  cfTaggedValues,   // "CMC"
  cfMovieInfo,      // "mvInf"
  cfMovieMeta,      // "MOVmeta": EXIF or IPTC in a QuickTime kind
  cfMoviePreview,   // "mvThmb"
  cfPhotoInfo,      // "picInf"
  cfPhotoMeta,      // "picMeta"
  cfPhotoPreview,   // "picThmb"
  cfRawMeta,        // "rawMeta"
  cfRawPreview,     // "rawThmb"
  cfAudioMeta,      // "audioMeta"
  cfAudioCover,     // "audioCover"
  cfAudioClip,      // "audioPrv"
  cfBookMeta,       // "bookMeta"
  cfBookPreview,    // "bookThmb"
  cfComicMeta,      // set by no count; kept for the record's positions
  cfComicPreview,   // "comixThmb"
  cfXmpSidecars,    // "xmpSidecars"
  cfVersions,       // "version"
  cfSequences,      // image sequences
  cfMoved,          // "_moved": previews kept under another item
  cfScanSettings,   // "_stSettings"
  cfFFmpegPreviews, // "_mvFFmpeg"
  cfMovNoXmp,       // "_movNoXMP"
  cfXpdf,           // "_xpdf"
  cfXpdfContent,    // the PDF texts are read
  cfCount
};

struct __attribute__((packed)) catStats {
  uint32_t catalogId;
  uint8_t hasPreviews;
  uint8_t markedForRepair;     // option 13765
  uint8_t constricted;         // option 13766
  uint8_t features[cfCount];
  uint8_t detailed;            // counted item by item: the fields below are valid
  uint32_t unopenedArchives, openedArchives, archivedItems;
  uint32_t photos, videos, audioFiles, pdfs, books, programs;
  uint32_t sequences, sequenceImages;
  uint32_t moved, swappedAudioTags, commented, labelled, tagged, renamed, cmc, eligibleWithoutPreview, orphaned;
  uint64_t photoBytes, videoBytes, audioBytes, pdfBytes, bookBytes, programBytes, unopenedArchiveBytes,
      archivedBytes;
  uint32_t textCount, smallestText, largestText;
  uint64_t textBytes;
  uint32_t emptyTexts;
  uint32_t firstCreated, lastCreated, firstModified, lastModified;
  uint8_t previewsSuggested;
  uint8_t uuidNotUnique;
  uint32_t elapsed;            // milliseconds the count took
};
static_assert(offsetof(catStats, features) == 7 && offsetof(catStats, features) + cfComicPreview == 29 &&
                  offsetof(catStats, features) + cfMoved == 33 && offsetof(catStats, features) + cfXpdf == 37,
              "content marks at the positions the update reads");
static_assert(offsetof(catStats, detailed) == 39, "the content marks are the first 39 bytes");
static_assert(offsetof(catStats, previewsSuggested) == 224 && offsetof(catStats, uuidNotUnique) == 225,
              "the info sheet reads bytes 224 and 225");
static_assert(sizeof(catStats) == 230, "catStats is 230 bytes");

constexpr uint32_t catStatsContentMarks = 39;  // bytes the update copies
constexpr uint32_t catStoredStatsEntry = 38;   // catalog-name entry of the scan's statistics
constexpr uint32_t catStoredStatsSize = 96;

// Fills the record (out may be absent) by one walk over the catalog's items;
// detailed counts item by item. 0; stNotFound for a catalog not in the list;
// stInvalid when its data cannot be loaded (logged).
statusCode dbCatInfo(uint32_t catId, catStats* out, bool detailed);
// The record from the scan's stored statistics (entry 38 of 96 bytes): 0,
// or stNotFound for a catalog not in the list; without them dbCatInfo detailed.
statusCode dbCatStoredInfo(uint32_t catId, catStats* out);
// The report text of the record into *out (made anew); elapsed is shown
// when the record holds no time of its own.
void catCntReport(strBlock* out, const catStats& s, uint32_t elapsed);
// The report as one log line at level 1 with the two values: 0.
statusCode dbCatInfoLog(const catStats& s, int64_t v1, int64_t v2);
// True when any item of the catalog carries a colour label.
bool dbCatHasLabels(uint32_t catId);
// The report of a freshly counted detailed record (field 555), made anew;
// an unallocated string when the catalog cannot be counted.
strBlock dbCatStatsText(uint32_t catId);

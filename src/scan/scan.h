// The scan table and the scan record: every running scan (a new catalog, an
// update, a disc of a batch run) owns one ScanRecord, kept in one
// process-wide table by scan id. The starter adds the record and starts the
// scan thread with nothing but the id; the thread, the batch worker and the
// progress code find the record through that id.
//
// Ownership. The containers a scan builds belong to its scan thread: the new
// catalog's item table and item data, the preview writer, the folder's
// sequence lists, the old catalog's stores of an update, the failed files,
// the folder being listed and the database settings the scan started with.
// They sit in the thread's scanOwned, which the record only points to (own).
// scanRecordAdd, scanRecordGet and scanRecordPut copy the other fields and
// never the owned part: a copy in the table never points into storage that
// the thread grows or frees, so a put is cheap and a get is safe on any
// thread. The table keeps its own copy of startPath (set by the add); a get
// hands the caller a copy of its own when the caller's is unallocated.
//
// Concurrency. The table and its counters of running scans sit behind the
// table mutex (waits of 5,000 ms repeated until owned); each operation holds
// it for the whole find-and-copy. Between a get and the next put of a record
// the last put wins, except for the thread fields: a put whose copy has no
// thread handle and id keeps those of the table (the starter writes them
// after the thread, working on its earlier copy, has started).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "core/stringList.h"
#include "database/database.h"
#include "database/dbSettings.h"
#include "platform/files.h"
#include "platform/waitable.h"
#include "scan/scanForm.h"

struct blobWriter;  // the BLOB engine's writer of a catalog's previews

constexpr uint32_t scnFirstScanId = 223;
constexpr uint64_t scnTableCapacity = 5;
constexpr uint32_t scnNoScanId = 0xFFFFFFFFu;

// One numbered image sequence of the folder being listed.
struct sequenceRecord {
  uint32_t sequenceId;
  uint32_t imageCount;
  uint64_t totalBytes;
  uint32_t numberPos;    // UTF-16 position of the number's first digit
  uint32_t numberWidth;  // digits
  uint32_t firstNumber;
  uint32_t lastNumber;
};
static_assert(sizeof(sequenceRecord) == 32, "the sequence record is 32 bytes");

// The content marks of a catalog: bytes of the first 39 of its catalog
// information record, each 1 when the catalog holds that kind of content.
enum : uint32_t {
  scnMarkBlobs = 4,         // a preview section
  scnMarkRelieved = 5,      // relieved when last updated: previews are missing
  scnMarkXcf = 6,
  scnMarkPdfContent = 7,
  scnMarkPdfThumbs = 8,
  scnMarkComments = 10,
  scnMarkLabels = 11,
  scnMarkTags = 12,
  scnMarkCmc = 14,
  scnMarkMovieInfo = 15,
  scnMarkMovieMeta = 16,
  scnMarkMovieThumbs = 17,
  scnMarkPictureInfo = 18,
  scnMarkPictureMeta = 19,
  scnMarkPictureThumbs = 20,
  scnMarkRawMeta = 21,
  scnMarkRawThumbs = 22,
  scnMarkAudioMeta = 23,
  scnMarkAudioCover = 24,
  scnMarkAudioPreview = 25,
  scnMarkBookMeta = 26,
  scnMarkBookThumbs = 27,
  scnMarkComicMeta = 28,
  scnMarkComicThumbs = 29,
  scnMarkXmpSidecars = 30,
  scnMarkVersion = 31,
  scnMarkMoved = 33,
  scnMarkStoredSettings = 34,
  scnMarkMovieFfmpeg = 35,
  scnMarkMovieNoXmp = 36,
  scnMarkXpdf = 37,
  scnContentMarks = 39,
};

// Files and bytes by category (stored as catalog text 38): eight u32
// counts, then eight u64 sums, 96 bytes little-endian.
struct kindStatistics {
  uint32_t files[8];
  uint64_t bytes[8];
};
static_assert(sizeof(kindStatistics) == 96, "the kind statistics are 96 bytes");

// The reader kinds of the per-kind time and file counters.
constexpr uint32_t scnReaderKinds = 10;

// Counters of one scan, all 0 at its start.
struct scanCounters {
  uint32_t noMetadata;        // files without metadata (skipped, not wanted, failed)
  uint32_t hostReads;         // files read inside the program while the generator could not be started
  uint32_t metadataRead;      // files whose metadata was read
  uint64_t metadataBytes;     // their bytes
  uint32_t generatorFailed;   // generator requests failed or timed out
  uint32_t previewsStored;
  uint32_t previewMarks[3];   // answers carrying each preview mark (the third: generator only)
  uint32_t archivesListed;
  uint32_t archives7zip;      // of these through 7-Zip
  uint32_t archiveEntries;
  uint32_t md5Stored;
  uint32_t toRead;            // files read for metadata or previews
  uint32_t expected[7];       // pictures, RAW, icons, video, audio, documents, books
  uint32_t sequencesFound;
  uint32_t sequenceImages;
  uint64_t sequenceBytes;
  uint32_t sequenceFindMs;    // finding the folders' sequences
  uint32_t sequenceSkipMs;    // testing names against them
  uint32_t sequenceDataSize;
  uint32_t readerMs[scnReaderKinds];
  uint32_t readerFiles[scnReaderKinds];
  uint32_t failedGeneratorMs;
  uint32_t archiveMs;
  uint32_t archive7zipMs;
  uint32_t quickUpdateMatches;  // files whose old item was found
  uint32_t quickUpdateReused; // items whose old data the QuickUpdate took
  uint32_t quickUpdatePreviews;  // previews taken over with them
  uint32_t quickUpdateMs;     // time spent in reuse attempts
  uint32_t userDataMs;        // time spent looking up user data by name
  uint32_t userDataTries, userDataHits;
  uint32_t sidecarsFound;     // XMP sidecars met by the match test
  uint32_t sidecarsChanged;   // of them newer than the old catalog knew (22702)
  uint32_t sidecarMs;         // time spent on the sidecar checks
};

// The stems of a folder's sequences by their length, for the skip test: a
// name is looked up once per distinct stem length instead of once per
// sequence.
struct sequenceIndex {
  std::vector<std::u16string> names;                                 // the representative names by row
  std::vector<uint32_t> stemLengths;                                 // distinct, ascending
  std::unordered_map<std::u16string, std::vector<uint32_t>> byStem;  // stem -> row numbers
};

// An array of the old catalog's items by name (made on the first look-up):
// row numbers into oldItems or oldUserItems.
struct oldItemIndex {
  uint32_t rows = 0;  // the old items indexed so far
  std::unordered_multimap<std::string, uint32_t> byName;    // the UTF-8 name
  std::unordered_multimap<std::string, uint32_t> byFolded;  // its sort key ignoring case
  // The old XMP sidecar items by parent id and folded name: their dates.
  bool sidecarsIndexed = false;
  std::unordered_map<std::string, uint32_t> sidecars;
};

class scnInFlight;

// What the scan thread owns (see above).
struct scanOwned {
  strBlock currentFolder{};  // the folder the listing lists now ('/' separated)
  uint64_t rootDevice = 0;   // the device of the scanned root: the walk stays on it
  DA itemTable{};            // itemInfo records of the new catalog
  FDA itemData{};            // its item data store
  blobWriter* previewWriter = nullptr;
  uint64_t syncedPreviewBytes = 0;  // the preview writer's total at its last flush
  scnInFlight* flight = nullptr;    // the generator requests sent ahead (scan/scanInFlight.h)
  // The current folder's sequences: records, representative names, stems
  // (one row each, in the order found), and the stem index.
  DA sequences{};
  strList sequenceNames{};
  strList sequenceStems{};
  sequenceIndex stems;
  uint64_t sequenceSkipNs = 0;  // behind sequenceSkipMs
  // The old catalog of an update (scnQu): the copies of its items that
  // carry metadata, previews or user data (ascending size), of those that
  // carry user data (ascending id, in ascending created date once the first
  // look-up sorted them: oldUserByDate), its item table, item data and
  // preview index as taken out of the catalog, and its file.
  DA oldItems{};
  DA oldUserItems{};
  DA oldTable{};
  FDA oldData{};
  blobIndex oldBlobs{};
  pf::fileHandle oldFile = pf::noFile;  // the old catalog's file, for its previews
  bool oldTaken = false;                // oldTable, oldData and oldBlobs came out of the catalog
  oldItemIndex oldIndex;
  oldItemIndex oldUserIndex;
  bool oldUserByDate = false;
  DA failedFiles{};             // u32 item ids (keepFailed)
  dbsSnapshotPtr settings;      // the catalog folder's settings at the scan's start
};
// Frees every container of the owned part (not the preview writer, which
// its owner closes) and clears it.
void scanOwnedFree(scanOwned* own);
// The sequence lists of the current folder emptied and freed.
void scnFreeSequences(scanOwned* own);

// The scan context of one scan; the scan thread's own fields follow the same
// rules.
struct ScanRecord {
  uint32_t scanId;           // the key in the scan table
  uint8_t batchRun;          // run by the batch worker
  uint32_t batchDialogId;    // the batch dialog's window record; -1 once given back
  uint8_t isUpdate;          // updates an existing catalog
  uint8_t serialized;        // waits for the scans that run (scnSlot)
  uint8_t keptPartial;       // the user kept the catalog of a walk that did not complete
  uint8_t unattended;        // no failure message to the user, only the log
  uint8_t extendedFormat;    // the catalog will be written in the 64-bit format
  uint32_t catalogId;        // the catalog an update replaces (0: a new one)
  uint8_t oldHasFileCheck;   // the updated catalog holds MD5 digests
  uint8_t prepareOldCatalog; // the thread prepares the old catalog for QuickUpdate (scnQu) first
  uint32_t progressId;       // the progress window record
  uHandle cancelEvent;       // the progress window's cancel event
  strBlock startPath;        // the volume root or folder the scan starts at
  uint32_t targetFolderId;   // the catalog folder that receives a new catalog
  uint32_t driveIndex;       // the drive of a batch run
  uint32_t folderCount;      // folder items made so far
  uint32_t itemCount;        // items made so far: the newest item's id
  uint64_t scannedBytes;
  uint64_t expectedBytes;    // the progress total: the volume's used bytes (an update of a folder: its used size)
  uint8_t audioCdMark, dvdVideoMark, ipodMark;
  // The audio-CD step after the walk: the "AudioTracks" folder (0: the
  // tracks stand at the top) and what it found, for the summary.
  uint32_t trackParentId;
  uint8_t foundCdText, foundIsrc, foundMcn, foundMusicBrainz, foundCover, foundFreedb;
  uint8_t statsOn;           // per-file counters are kept
  scanCounters counters;
  scanForm form;
  uHandle threadHandle;      // written by the starter
  uint32_t threadId;
  uint8_t useGenerator;      // an instance of the generator reads for this scan
  uint8_t viewerUsable;      // the outside image viewer may make previews
  uint32_t generatorId;
  uint32_t generatorFailures;
  uint8_t generatorDown;      // the generator could not be started: tried again before later files
  uint32_t generatorTryTick;  // the last start tried
  uint32_t generatorTryMs;    // the least time between two starts
  uint64_t previewBytes;     // bytes the preview writer holds so far (kept by the metadata step)
  uint32_t previewCount;     // previews in the writer
  uint8_t reliefActive;      // BLOB relief: no more previews
  uint8_t sizeGuardDone;     // the 4,000,000,000-byte guard has acted
  uint8_t textPreviewDialled;
  uint8_t tempWatch;         // the temp drive is watched
  uint32_t tempCheckStep;    // bytes the previews may grow before the next check; 0 before the first
  uint64_t tempCheckBytes;   // preview bytes at the last check
  uint32_t tempCheckTick;    // 0: none yet
  uint32_t scanStartTick, perfLineTick, noticeTick;
  uint8_t stopScan;          // the temp drive or the disk is full
  uint8_t keepFailed;        // failed files are collected
  uint32_t missingFolders;   // folders that vanished during the walk
  uint8_t debugRelief;
  uint64_t debugReliefBytes;
  uint8_t checkXmpSidecars;
  uint8_t ignoreCreationDates;
  kindStatistics kindStats;
  uint8_t oldContentMarks[scnContentMarks];  // the old catalog's content marks (bytes 0-38 of its information record)
  uint64_t oldPreviewBytes;     // the old catalog's preview-section size
  uint32_t oldFileCount, oldPreviewCount, oldDiscardedPreviews;
  uint32_t oldFolderCount;      // the old catalog's folders, file size, date and creator version
  uint64_t oldCatalogBytes;
  uint32_t oldModified, oldCreatedBy;
  scanOwned* own;               // the scan thread's containers; never copied by the table
};

// ---- the scan table --------------------------------------------------------------------

// The next scan id (the first is 223); the starter, the auto-update run and
// scanRecordAdd draw from it.
uint32_t scnNextScanId();
// Adds a copy of the record (a record with id 0 or 0xFFFFFFFF first gets the
// next id, written back into the caller's record), or overwrites the record
// of the same id. -1 when the table's mutex cannot be made; else the insert's
// status.
statusCode scanRecordAdd(ScanRecord* record);
// Copies the record of the id to the caller (whose own pointer and, when
// allocated, startPath stay). stNotFound with "scanID not found!" when the id is
// not in the table; the caller's record is then untouched.
statusCode scanRecordGet(uint32_t scanId, ScanRecord* out);
// Overwrites the table's record of the same id with the caller's copy
// (never its owned part or startPath; the thread fields as above). stNotFound
// with "scanID not found!" when the id is not in the table; nothing is added.
statusCode scanRecordPut(const ScanRecord& record);
// Records in the table and the table's capacity (for tests and logs).
uint64_t scanTableCount();
uint64_t scanTableCapacity();
// The table mutex, which also guards the counters of running scans.
uHandle scanTableMutex();

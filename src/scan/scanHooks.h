// What the scan asks of the layers above it: the generator client (the
// metadata request to the scan's generator instance, the in-process reading
// by the same readers, the task tables) and the document readers (text
// previews). Each owner registers its table at start-up; until then the
// defaults answer as if the facility were absent: no generator (a scan then
// reads in process), an in-process read that finds nothing, no text kinds.
#pragma once
#include <cstdint>
#include <tuple>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "platform/files.h"
#include "platform/waitable.h"
#include "scan/scanForm.h"

struct blobWriter;  // the BLOB engine's writer of the scan's catalog

struct ScanRecord;
struct CatHeader;

// The answer of one metadata request, on both roads.
struct scnAnswer {
  uint8_t metadataMark;      // metadata found (item flag 0x40000)
  uint8_t secondMark;        // a second kind of data found (media info)
  uint8_t previewMark;       // a preview was made
  uint8_t taggedValuesMark;  // tagged values (0x400000)
  uint8_t commentMark;       // a comment entry (0x800000)
  uint8_t textMark;          // a text entry of type 9 (0x100000)
  uint8_t previewMarks[3];   // counted only
  int16_t readerKind;        // 0 .. 9, negative for none
  uint32_t durations[2];     // ms
  FDA itemData;              // entries of any type with id 0
  DA preview;                // element size 1: the preview picture
};
// Frees the answer's store and preview and clears it.
void scnFreeAnswer(scnAnswer* a);

// Reads the check routine of an audio kind's first stored entry.
using scnEntryCheck = uint16_t (*)(const void* record);

struct scnGeneratorHooks {
  // The request to the scan's generator instance (smdGetMetadata): 0 with
  // the answer, stNotFound when the file is not wanted, stGenNoAnswer or -1 when the
  // generator failed or timed out. Default: -1 (no generator).
  statusCode (*getMetadata)(uint32_t generatorId, const strBlock& path, uint32_t typeCode, uint64_t size,
                            const scanForm& form, uHandle cancel, scnAnswer* out);
  // The same answer read in this process (smdReadInProcess) with the task
  // set of the form. Default: 0 with no mark set.
  statusCode (*readInProcess)(const strBlock& path, const scanForm& form, uint32_t typeCode, scnAnswer* out);
  // Whether a file of this code and size is wanted under the form's task set
  // (smdTimeout). Default: true for any code but 0.
  bool (*wanted)(uint32_t typeCode, uint64_t size, const scanForm& form);
  // What an old item of the kind can carry (smdQuickUpdateParts): the two
  // preview kinds, three entry types and the check of the first. 0, or -1
  // without a type code. Default: -1, nothing.
  statusCode (*quickUpdateParts)(const strBlock& path, uint32_t typeCode, uint32_t* previewKind,
                                 uint32_t* secondKind, uint32_t entryTypes[3], scnEntryCheck* check);
  // Stops the scan's instance, waits 500 ms and starts it again with the
  // form's task set (smdStopGenerator, smdStartGenerator). Default: 0.
  statusCode (*restartGenerator)(uint32_t generatorId, const scanForm& form);
  // Whether the generator program is present (smdLocateGenerator). Default: false.
  bool (*locate)();
  // Starts an instance with the form's task set (smdOptionsFromScan,
  // smdStartInstance): 0 with its id, or the status of the failed start
  // (with the id of the instance kept for another start, when one is kept).
  // Default: -1.
  statusCode (*startInstance)(const scanForm& form, uint32_t* generatorId);
  // startInstance in two halves on one thread, so that the scan works while
  // the generator's process starts: launchInstance starts it without waiting
  // (0 with the instance's id, which is then awaited or stopped; else the
  // caller uses startInstance), awaitInstance waits for it with
  // startInstance's results (smdLaunchInstance, smdAwaitInstance).
  // Defaults: -1 (nothing launched); -1.
  statusCode (*launchInstance)(const scanForm& form, uint32_t* generatorId);
  statusCode (*awaitInstance)(uint32_t generatorId, uint32_t* keptId);
  // Stops the instance (smdStopGenerator). Default: nothing.
  void (*stopInstance)(uint32_t generatorId);
  // Runs one file through the generator in its single-file mode
  // (smdTestFile) with the form's task set: 0 with the report text (a new
  // string), or the failure. Default: stNotFound, no generator.
  statusCode (*testFile)(const strBlock& path, const scanForm& form, strBlock* report);
  // Logs the task set of in-process reading under the form (smdLogTasks).
  // Default: nothing.
  void (*logTasks)(const scanForm& form);
  // Starts the generator of an instance whose start failed once more, with
  // the form's task set, without waiting first (smdStartGenerator): 0 when
  // it runs. Default: -1.
  statusCode (*startAgain)(uint32_t generatorId, const scanForm& form);

  static constexpr auto members() {
    return std::tuple{&scnGeneratorHooks::getMetadata,      &scnGeneratorHooks::readInProcess,
                      &scnGeneratorHooks::wanted,           &scnGeneratorHooks::quickUpdateParts,
                      &scnGeneratorHooks::restartGenerator, &scnGeneratorHooks::locate,
                      &scnGeneratorHooks::startInstance,    &scnGeneratorHooks::launchInstance,
                      &scnGeneratorHooks::awaitInstance,    &scnGeneratorHooks::stopInstance,
                      &scnGeneratorHooks::testFile,         &scnGeneratorHooks::logTasks,
                      &scnGeneratorHooks::startAgain};
  }
};
const scnGeneratorHooks& scnGeneratorUp();
void scnSetGeneratorHooks(const scnGeneratorHooks* t);

// The table of contents of an audio or mixed disc: each track's start and
// the lead-out as frames (75 a second) of the disc's time, the 2-second
// lead-in included, as the drive reports them in MSF form, and the freedb
// disc id of its audio session (drveFreedbId).
constexpr uint32_t scnTocMaxTracks = 99;
struct scnDiscToc {
  uint8_t firstTrack, lastTrack;
  uint32_t start[scnTocMaxTracks];  // by track number - firstTrack
  uint8_t dataTrack[scnTocMaxTracks];
  uint32_t leadOut;
  uint32_t freedbId;
};

struct scnReaderHooks {
  // miTextPreviewKind: a text-like kind that gets a text preview. Default: false.
  bool (*textPreviewKind)(uint32_t typeCode, const strBlock& path);
  // miContentText: the file's text as entry (itemId, 9) of the store, cut to
  // the form's text preview size: 0, stNoMemory out of memory, another status.
  // Default: 22002.
  statusCode (*contentText)(const strBlock& path, uint32_t typeCode, const scanForm& form, uint32_t itemId,
                            FDA* itemData);
  // drveReadToc: the table of contents of the optical drive at the position
  // of the drive list: 0 with the table. Default: -1, no table.
  statusCode (*readToc)(uint32_t drive, scnDiscToc* out);
  // miPhotoPreviewStore: a picture (an audio CD's cover) stored as the item's
  // preview in the scan's BLOB writer, re-encoded at the preview size: 0, -1
  // when it gives no picture, else the writer's status. Default: -1.
  statusCode (*storePreview)(blobWriter* writer, const void* bytes, uint32_t length, uint32_t itemId,
                             uint16_t previewSize, uint32_t format);
  // audioCD: the step after the walk for an audio CD (medium kind 5) or an
  // extended audio CD (11): the track items, the disc's and the tracks'
  // texts into the catalog under construction. -1 fails the scan. Default:
  // 0, nothing done.
  statusCode (*audioCd)(ScanRecord* r, CatHeader* header, FDA* texts);

  static constexpr auto members() {
    return std::tuple{&scnReaderHooks::textPreviewKind, &scnReaderHooks::contentText, &scnReaderHooks::readToc,
                      &scnReaderHooks::storePreview, &scnReaderHooks::audioCd};
  }
};
const scnReaderHooks& scnReadersUp();
void scnSetReaderHooks(const scnReaderHooks* t);
// Registers the non-null members over the table in use, keeping the others.
void scnMergeReaderHooks(const scnReaderHooks& t);

// The archive readers (zipScanArchive, cabListArchive, tarReadArchive,
// rarScan, szeReadArchive) by the reader the walk chose.
enum : uint32_t {
  scnReadZip = 1,
  scnReadCab = 2,
  scnReadTar = 3,
  scnReadRar = 4,  // answers 22802 for the RAR 5 format
  scnRead7zip = 5,
};
struct scnArchiveHooks {
  // Lists the archive open as file (which the reader closes) as items below
  // the archive's item into the scan record: 0 with the entry count and the
  // total of the entries' sizes. Default: no reader; closes the file, -1.
  statusCode (*read)(uint32_t reader, pf::fileHandle file, uint32_t itemId, ScanRecord* r, uint32_t* count,
                     uint64_t* total);
  // rarOpenKind: writes the RAR format of the archive to the log. Default: nothing.
  void (*logRarKind)(const strBlock& path);
  // szeAvailable: 7-Zip can be run. Default: false.
  bool (*sevenZipAvailable)();

  static constexpr auto members() {
    return std::tuple{&scnArchiveHooks::read, &scnArchiveHooks::logRarKind, &scnArchiveHooks::sevenZipAvailable};
  }
};
const scnArchiveHooks& scnArchivesUp();
void scnSetArchiveHooks(const scnArchiveHooks* t);

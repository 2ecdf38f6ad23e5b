// The small questions the folder walk asks about every directory entry: the
// image sequences of a folder and the skip test built on them, whether to
// descend into a folder, whether a file gets metadata, the version texts of
// program files, whether a status ends the walk; and the report of a failed
// scan.
//
// An entry is what the platform's folder listing gives (pf::folderEntry with
// details): its name as UTF-16 (the lossless file-name form) and the
// attribute word of the design, which scnAttributes derives from the entry
// (hidden: a leading dot, or the DOS attribute on a FAT volume).
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/appEvents.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "platform/folders.h"
#include "scan/scan.h"

// The attribute bits of a directory entry.
enum : uint32_t {
  scnAttrReadOnly = 0x1,
  scnAttrHidden = 0x2,
  scnAttrSystem = 0x4,
  scnAttrDirectory = 0x10,
  scnAttrTemporary = 0x100,
  scnAttrCompressed = 0x800,
};
uint32_t scnAttributes(const pf::folderEntry& e);

// ---- image sequences ---------------------------------------------------------------------

// True when a and b are neighbours of one sequence in form: the same length,
// both ending in a sequence suffix of the settings, differing only in one
// unbroken run of digits that some character follows. The numbers of both
// (4294967295 when a run does not fit in 32 bits), the run's position and
// its width.
bool scnSequencePair(const dbsSnapshot& settings, std::u16string_view a, std::u16string_view b, uint32_t* numberA,
                     uint32_t* numberB, uint32_t* position, uint32_t* width);

// One entry of a folder as the sequence search sees it.
struct scnNameEntry {
  std::u16string name;
  uint64_t size;
};
// Finds the folder's sequences (runs of at least five files, see the
// sequence rules) among the entries (names beginning with "." and hidden
// entries are left out here), fills the three sequence lists and the stem
// index of the scan's owned part (freeing those of the folder before), adds
// to the scan's sequence counters and writes the folder's log line. Always 0.
statusCode scnSequencesOf(const std::vector<pf::folderEntry>& entries, ScanRecord* r, uint32_t folderItemId);
// The same for a folder listed by path (a folder that cannot be listed
// gives no sequences and the log line with 0).
statusCode scnSequences(const strBlock& folderPath, ScanRecord* r, uint32_t folderItemId);
// The sequence of the current folder at a row of the lists.
const sequenceRecord* scnSequenceAt(const scanOwned& own, uint64_t row);
// The display name of a sequence item: "shot_0001.exr" of a sequence ending
// at 150 gives "shot_[0001...150].exr.sequence".
std::u16string scnSequenceItemName(std::u16string_view fileName, const sequenceRecord& s);

// ---- per-entry tests -----------------------------------------------------------------------

// True when the walk makes no item of the entry. *sequence (when given)
// receives the sequence whose representative file the entry is, else null.
// A file is dropped for a sequence only when it has the form of that
// sequence's members: the representative's length, the text before the
// number and the text after it, and a number in the sequence's range.
bool scnSkipEntry(std::u16string_view name, uint32_t attributes, ScanRecord* r, uint32_t folderId,
                  const sequenceRecord** sequence);
// True when the walk must not descend into the folder. fullPath may be empty.
bool scnIgnoreFolderName(std::u16string_view name, const scanForm& form, std::u16string_view fullPath);
// True when the file gets an item but no metadata.
bool scnSkipMetadata(const dbsSnapshot& settings, std::u16string_view name, uint64_t size, uint32_t typeCode);
// True when a per-file status ends the walk.
bool scnStopStatus(statusCode status, const ScanRecord& r);
// The catalog folder's settings of the scan: those it started with, else
// the ones in force (held by *hold).
const dbsSnapshot& scnSettings(const ScanRecord& r, dbsSnapshotPtr* hold);
// A message line of the text followed by the path, with the two values.
void scnLogPath(int level, const char* text, const strBlock& path, int64_t a, int64_t b, bool hex = false);

// ---- version texts of program files ---------------------------------------------------------

constexpr uint32_t scnVersionTextBytes = 32;
constexpr uint32_t scnDetailsTextBytes = 256;
// Two zero-terminated texts in the ANSI code page (Windows-1252).
struct scnVersionTexts {
  char version[scnVersionTextBytes];  // "%d.%d.%d.%d" of the file version
  char details[scnDetailsTextBytes];  // the version, description, copyright, product version
};
// The version texts of a 32-bit Windows program (".EXE" or ".DLL" by the type
// code; a PE32 image for i386 that is no DLL): 0 with the texts, or -1 for
// any other file, a file without version resource, and any offset, size or
// structure that does not fit the file.
statusCode scnVersionInfo(const strBlock& path, uint32_t typeCode, scnVersionTexts* out);
// The same over the bytes of a program file in memory (for the fuzz target).
statusCode scnVersionInfoOfBytes(const uint8_t* bytes, uint64_t size, scnVersionTexts* out);

// ---- the failure report ------------------------------------------------------------------------

// The failure report posts appEventScanFailed, or for an update
// appEventUpdateSaveFailed (22011), appEventUpdateWriteFailed (22013),
// appEventUpdateAskFailed (22021) or appEventScanPartialAsk (24005)
// (core/appEvents.h).
// Reports a failed scan to the user (the path: the scan's folder). The
// posted payloads (the token, the path) are the caller's: the receiver
// copies what it keeps.
void scnReportFailure(statusCode status, bool isUpdate, uint32_t catalogId, const strBlock& path);

// ---- XMP sidecars --------------------------------------------------------------------------

// Forms of a file's XMP sidecar.
enum : uint8_t { xmpSidecarWhole = 0, xmpSidecarReplaced = 1, xmpSidecarNone = 255 };
// The sidecar of the file: first the path with its extension replaced by
// ".xmp" (or ".XMP"), else the whole path followed by ".xmp" (or ".XMP").
// Its modification date (rwTime, local), its file name (made anew) and its
// form; 0, no name and form 255 without one. A path ending in ".xmp" is its
// own sidecar.
uint32_t scnSidecarDate(const strBlock& path, strBlock* sidecarName, uint8_t* form);

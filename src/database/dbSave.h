// Saving a catalog: its file (dbCatFile.h) brought up to date with the
// blocks its changedFlags name. dbsc writes the 32-bit form, dbsc64 the
// 64-bit form; dbSaveCatalog picks the one of the catalog's format (a new
// catalog's by the option prfWriteExtendedCatalogs), dbSaveAllChanged saves
// every changed catalog that no scan is updating.
//
// A save never leaves a mix of old and new blocks: one that changes no more
// than the header writes the header block in place and flushes it; any
// other writes the whole file anew beside the old one (its previews copied
// over), flushes it and renames it over the old one, which stays whole until
// then. The file keeps its permission bits and group; a file without a
// write bit is refused (stAccessDenied, fileAccess 2). Use flag 0x0040, claimed by
// compare-and-swap, keeps a second save of the catalog out (101).
//
// A failure after the file was chosen posts the could-not-save event
// (32889) with the catalog's token, whose fourth id is the failed step
// (dbSaveStep), and the code (status x 65536) + 22011 (+ 22047 when previews
// were handed in); the header keeps its file fields and changedFlags its
// bits, so that the next save writes them again.
#pragma once
#include <cstdint>
#include <string_view>

#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"
#include "platform/files.h"

struct blobWriter;

// The steps a failure report names.
enum : uint32_t {
  saveStepTexts = 10,      // the copy of the catalog's texts
  saveStepFile = 14,       // choosing, creating or opening the file
  saveStepBlobIndex = 15,  // reading the BLOB index of the previews to move
  saveStepHeader = 16,
  saveStepItems = 17,
  saveStepItemData = 18,
  saveStepBlobs = 19,
  saveStepTextBlock = 20,
  saveStepCommit = 21,     // flushing the new file and putting it in place
};

// 0 saved or nothing to save; 101 being saved or imported, or unknown; 102
// not in this form (the oldest form, a newer format revision, a 32-bit file
// beyond 4 GiB); stAccessDenied not writable; stCatChangedOnDisk changed on disk (reloaded
// instead); -1 the catalog gone from the list; stInvalid no file path; a file or
// BLOB engine status. The BLOB writer, when present, becomes the previews.
statusCode dbsc(uint32_t catId, blobWriter* w);
statusCode dbsc64(uint32_t catId, blobWriter* w);
// -1 for the oldest form; otherwise the status of the writer of its form.
statusCode dbSaveCatalog(uint32_t catId, blobWriter* w);
void dbSaveAllChanged();
// Keeps a copy of a catalog file that failed a check before a repair or a
// rewrite replaces it: "<file>.damaged-<YYYYMMDD>" beside it, never
// overwritten (a copy kept that day stays) and never removed by the program;
// logged at level 1 with the reason. A caller that holds the file open for
// writing (which keeps every other open of it out) hands its handle: the
// copy is read through it. 0, or the copy's failure (no partial copy stays).
statusCode dbKeepDamagedOriginal(const strBlock& path, const char* reason, pf::fileHandle open = pf::noFile);
// True for the file name of such a copy ("....damaged-" and eight digits):
// a kept copy is never taken for a catalog of its own.
bool dbIsKeptDamagedName(std::string_view fileName);
// Logs the changed blocks ("catChanged: CH;II;IN;CE;"); bits 255 takes the
// header's. 0.
statusCode catChanged(uint32_t catId, uint32_t bits);

// A free file in the catalog's folder for the name (the catalog's name when
// *name is unallocated, else "New Catalog"), made safe for a file name, with
// ".orvisto7" for kind 4 and ".hlv" otherwise, and a number before the
// extension while that name is taken: its full path, and the file name in
// *name (which is freed first). Empty when no file can be made there. The
// catalog's folder is its catalog folder's folder on disk (dbTokenPath with
// shortcuts followed).
strBlock dbCatFileName(const Token& catalog, strBlock* name, uint32_t fileKind);
// The path of the catalog's file: the shortcut's target (entry 41) for a
// catalog found through a shortcut, else its file name (entry 5) in its
// catalog folder's folder on disk; empty when it has no file yet.
strBlock dbCatFilePath(uint32_t catId);

// For tests: the next saves fail at the step with the status (0: none).
void dbSaveInjectFailure(uint32_t step, statusCode status);
// For tests: called between two pieces of the item table or the item data
// that a save writes from memory, with no lock held; null removes it.
void dbSaveBetweenPieces(void (*between)());

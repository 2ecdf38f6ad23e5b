// statusCode: the 16-bit result of nearly every routine of both programs.
#pragma once
#include <cstdint>

using statusCode = int16_t;

enum : statusCode {
  stOk = 0,
  stFail = -1,               // a missing or unusable argument, generic failure
  stNoMemory = 22001,        // out of memory
  stNotFound = 22002,        // not found, empty or out of range
  stInvalid = 22003,         // invalid argument, missing handle or path, no data
  // Faults found by the flexible data array check (memCheckFDA):
  stFdaLength = 22004,       // an entry's data runs past the used bytes
  stFdaIdOrder = 22005,      // an id below the one before it
  stFdaDoubleType = 22006,   // two entries of one id with the same type
  stFdaType = 22007,         // a type above 0x20000
  stFdaChainEnd = 22008,     // the entry chain does not end at the used bytes
  stDataLoss = 22009,        // a shrink below the count dropped elements
  stCancelled = 22036,       // cancelled through a cancel event
  stToolNoResult = 22037,    // an outside tool did not confirm a write or produced nothing
  stFileExists = 22100,
  stFileNotFound = 22101,
  stAccessDenied = 22102,    // access denied or write-protected
  stSharingViolation = 22103,// sharing violation after all retries
  stRetryCancelled = 22104,  // the user chose cancel in the retry question
  stDiskFull = 22105,        // disk full or no temp file
  stTimedOut = 22108,        // a child process outlived its time-out and was terminated
  stGeneratorFailed = 22441, // the metadata generator failed or timed out
  // Why a scan or a catalog update stopped (the auto-update log names them):
  stTempDriveFilling = 22041,    // the temp drive is filling up
  stTempDriveFull = 22042,       // the temp drive is full
  stTempReadOnly = 22048,        // the temp folder is not writable
  stCatalogFolderReadOnly = 22049,  // the catalog folder is not writable
  stMediumUnavailable = 22501,   // the medium or disc was not available
  stCatalogReadOnly = 22502,     // the catalog is read-only
  stCatalogBusy = 22503,         // the catalog is already being updated
  stCatalogBusyEdited = 22504,   // ... or is edited or otherwise busy
  // Path kinds of the drive engine (drveIsNetPath):
  stVolumeRootPath = 22400,  // the path is the root of its volume ("path too short")
  stNetOrCdPath = 22401,     // the path lies on a network share or a CD-ROM
  stSharePath = 22402,       // a share path ("//server/share...")
  stVolumeNotFound = 22980,  // no volume of the catalog is mounted (the user was not asked)
  stFolderMissing = 22981,   // the catalogued folder is missing on the found volume
  stSkipAll = 22064,         // "Skip All" or "Ignore All" in the Removable Media dialog
  stPathNotMatched = 22107,  // the path has no match on its volume (or would lead outside it)
  // The metadata generator (Fennick) and its host:
  stGenIncompatible = 22437,  // the generator answered the handshake as incompatible
  stGenInvalid = 22438,       // the generator's handshake answer is not valid
  stGenNotStarted = 22439,    // the generator could not be started or did not answer
  stGenNoAnswer = 22441,      // the generator did not answer a request in time, or died
  stGenTerminate = 23044,     // the generator is to end
  stGenNoMode = 23045,        // the generator's command line names no mode
  stNoBuffer = -108,         // a buffer that is missing or cannot be allocated
  stCompareFailed = -109,    // a failed locale comparison
};

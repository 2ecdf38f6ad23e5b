// statusCode: the 16-bit result of nearly every routine of both programs.
#pragma once
#include <cstdint>

using statusCode = int16_t;

// Plain constants of the code's own type, so that a conditional mixing one
// with a statusCode variable stays of one type.
inline constexpr statusCode stOk = 0;
inline constexpr statusCode stFail = -1;               // a missing or unusable argument, generic failure
inline constexpr statusCode stNoMemory = 22001;        // out of memory
inline constexpr statusCode stNotFound = 22002;        // not found, empty or out of range
inline constexpr statusCode stInvalid = 22003;         // invalid argument, missing handle or path, no data
// Faults found by the flexible data array check (memCheckFDA):
inline constexpr statusCode stFdaLength = 22004;       // an entry's data runs past the used bytes
inline constexpr statusCode stFdaIdOrder = 22005;      // an id below the one before it
inline constexpr statusCode stFdaDoubleType = 22006;   // two entries of one id with the same type
inline constexpr statusCode stFdaType = 22007;         // a type above 0x20000
inline constexpr statusCode stFdaChainEnd = 22008;     // the entry chain does not end at the used bytes
inline constexpr statusCode stDataLoss = 22009;        // a shrink below the count dropped elements
inline constexpr statusCode stCancelled = 22036;       // cancelled through a cancel event
inline constexpr statusCode stToolNoResult = 22037;    // an outside tool did not confirm a write or produced nothing
inline constexpr statusCode stUnchanged = 22039;       // an outside tool left the file as it was: it held nothing the write changes
inline constexpr statusCode stFileExists = 22100;
inline constexpr statusCode stFileNotFound = 22101;
inline constexpr statusCode stAccessDenied = 22102;    // access denied or write-protected
inline constexpr statusCode stSharingViolation = 22103;// sharing violation after all retries
inline constexpr statusCode stRetryCancelled = 22104;  // the user chose cancel in the retry question
inline constexpr statusCode stDiskFull = 22105;        // disk full or no temp file
inline constexpr statusCode stTimedOut = 22108;        // a child process outlived its time-out and was terminated
// Why a scan or a catalog update stopped (the auto-update log names them):
inline constexpr statusCode stTempDriveFilling = 22041;    // the temp drive is filling up
inline constexpr statusCode stTempDriveFull = 22042;       // the temp drive is full
inline constexpr statusCode stTempReadOnly = 22048;        // the temp folder is not writable
inline constexpr statusCode stCatalogFolderReadOnly = 22049;  // the catalog folder is not writable
inline constexpr statusCode stMediumUnavailable = 22501;   // the medium or disc was not available
inline constexpr statusCode stCatalogReadOnly = 22502;     // the catalog is read-only
inline constexpr statusCode stCatalogBusy = 22503;         // the catalog is already being updated
inline constexpr statusCode stCatalogBusyEdited = 22504;   // ... or is edited or otherwise busy
// Path kinds of the drive engine (drveIsNetPath):
inline constexpr statusCode stVolumeRootPath = 22400;  // the path is the root of its volume ("path too short")
inline constexpr statusCode stNetOrCdPath = 22401;     // the path lies on a network share or a CD-ROM
inline constexpr statusCode stSharePath = 22402;       // a share path ("//server/share...")
inline constexpr statusCode stVolumeNotFound = 22980;  // no volume of the catalog is mounted (the user was not asked)
inline constexpr statusCode stFolderMissing = 22981;   // the catalogued folder is missing on the found volume
inline constexpr statusCode stSkipAll = 22064;         // "Skip All" or "Ignore All" in the Removable Media dialog
inline constexpr statusCode stPathNotMatched = 22107;  // the path has no match on its volume (or would lead outside it)
// The metadata generator (Fennick) and its host:
inline constexpr statusCode stGenIncompatible = 22437;  // the generator answered the handshake as incompatible
inline constexpr statusCode stGenInvalid = 22438;       // the generator's handshake answer is not valid
inline constexpr statusCode stGenNotStarted = 22439;    // the generator could not be started or did not answer
inline constexpr statusCode stGenNoAnswer = 22441;      // the generator failed: no answer to a request in time, or died
inline constexpr statusCode stNotAllWritten = 22055;   // a write-back could not write every file of its list
inline constexpr statusCode stGenTerminate = 23044;     // the generator is to end
inline constexpr statusCode stGenNoMode = 23045;        // the generator's command line names no mode
inline constexpr statusCode stNoBuffer = -108;         // a buffer that is missing or cannot be allocated
inline constexpr statusCode stCompareFailed = -109;    // a failed locale comparison

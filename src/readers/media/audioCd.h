// Audio CDs, drive side: the table of contents of the disc in an optical
// drive (cdTocRecord), the catalog number, the tracks' ISRCs and the
// CD-TEXT (discInfo), and the two disc ids computed from the table (the
// MusicBrainz and the freedb disc id). Everything the drive says comes
// through the replaceable drive table of platform/cdDrive.h.
//
// Drives: a drive is its position in the drive list (platform/volumes.h,
// optical drives first); a drive path is that drive's root (the mount point
// of a mounted disc) or its device node ("/dev/sr0"), with or without a
// trailing '/'. Both name the drive's device node, which is the one opened.
//
// The table of contents is read once from the kernel (the last session, the
// header, then the descriptor of each track by its number and of the
// lead-out) and comes in two forms:
// - the drive form (ioctlToc), which the disc ids read: entry 0 is the start
//   of the first track; entry i is track i, with the START of track i as
//   offset and the END of track i (the start of the next track, the lead-out,
//   or on a multi-session disc for the last track of the first session the
//   adapted lead-out, 11,400 frames before the next session's first track)
//   as minute, second and frame; entry 100 is the lead-out (adapted on a
//   multi-session disc). A disc whose first track is 2 leaves entry 1 empty.
// - the position form (drveMciToc, the one the CDDB lookup reads): entry k
//   holds the k-th start of the disc, the lead-out behind the last track;
//   first and last track, lead-out entry 100, lastAudioTrack and the seconds
//   stay 0.
// An answer that would index outside the record (a last track above 99, a
// first track of 0 or above the last, a last session that starts at the
// first track or behind every track) gives -1 and a zeroed record.
//
// Single-byte texts of the disc (catalog number, ISRC, CD-TEXT) are
// Windows-1252; CD-TEXT blocks of the double-byte code MS-JIS are Shift_JIS.
// Stored texts are UTF-8.
//
// The routines run on the scan thread and keep no state, except the ASPI
// answer (there is no ASPI here: always false, logged once).
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "platform/cdDrive.h"

// ---- the table of contents ------------------------------------------------------------

constexpr uint32_t cdFramesPerSecond = 75;
constexpr uint32_t cdMaxTracks = 99;
// Entry of the lead-out in cdTocRecord::entries.
constexpr uint32_t cdLeadOutEntry = 100;
// The gap between the audio session and a later data session that the
// adapted lead-out leaves out: 152 seconds.
constexpr uint32_t cdSessionGapFrames = 11400;

struct cdTocEntry {
  uint8_t minute;
  uint8_t second;
  uint8_t frame;
  uint32_t offset;    // frames
  uint32_t duration;  // whole seconds
  uint8_t isAudio;
};

struct cdTocRecord {
  uint16_t tocLength;  // the two length bytes of a SCSI answer; always 0 here
  uint8_t firstTrack;
  uint8_t lastTrack;
  uint8_t trackCount;
  uint32_t totalSeconds;  // every track's duration, data tracks included
  uint32_t audioSeconds;  // the first track's start plus the audio tracks' durations
  uint8_t hasAudio;
  uint8_t hasData;
  uint8_t lastAudioTrack;  // last track of the first session
  uint8_t audioTracks;
  uint8_t dataTracks;
  cdTocEntry entries[101];
};

// The frame count of a disc position; its whole seconds.
inline uint32_t cdFrames(uint32_t minute, uint32_t second, uint32_t frame) {
  return (minute * 60 + second) * cdFramesPerSecond + frame;
}
inline uint32_t cdWholeSeconds(const cdTocEntry& e) { return uint32_t(e.minute) * 60 + e.second; }

// Always false: there is no ASPI layer. The first call logs "no ASPI
// interface found..." (level 1).
bool drveAspiAvailable();

// The table of the optical drive at the position of the drive list. With
// option 14 (prfScnUseAspi) on, the ASPI path is tried first and fails
// (logged). With device controls allowed, the drive form (ioctlToc,
// "used IOCTL for toc-generation..."); otherwise, or when that fails, the
// line "reverting to MCI interface for toc-generation..." and the position
// form (drveMciToc, "used MCI for toc-generation..."). 0, or -1 with a
// zeroed record.
statusCode drveReadToc(uint32_t drive, cdTocRecord* out, bool allowDeviceControls);

// The drive form from the drive path, logged entry by entry at level 2.
// Frees a temp-marked path. A null record is left alone and gives 0 once
// the drive answered. -1 on any failure (with its log line).
statusCode ioctlToc(strBlock drivePath, cdTocRecord* out);

// -1: there is no ASPI layer. With option 14 on, a drive without a SCSI
// address is logged first.
statusCode drveAspiToc(uint32_t drive, cdTocRecord* out);
// The position form of the drive at the position, from the same kernel read
// as the drive form. 0 or -1.
statusCode drveMciToc(uint32_t drive, cdTocRecord* out);

// Opens the drive named by the drive path (null with the error logged);
// frees a temp-marked path. The caller closes it with pf::cdDrive().close.
pf::cdDevice* openDevice(strBlock drivePath);

// last track - first track + 1 of the drive's header, 0 on any failure.
// Without a device the drive is opened and closed here; a device passed in
// stays open. Frees a temp-marked path.
uint32_t drveTrackCount(strBlock drivePath, pf::cdDevice* device);

// The kernel's answers behind both forms, read once from an open drive:
// the last session, the header, each track's descriptor by its number and
// the lead-out's. cdReadAnswers refuses track numbers outside 1 to 99 (or a
// first track above the last); cdDriveForm refuses session data that names
// no track behind the first or would put the lead-out before the last audio
// track. The drive path only names the drive in log lines.
struct cdTocAnswers {
  pf::cdSession session;
  uint8_t firstTrack, lastTrack;
  pf::cdTocDescriptor tracks[cdMaxTracks + 1];  // by track number
  pf::cdTocDescriptor leadOut;
};
statusCode cdReadAnswers(pf::cdDevice* d, cdTocAnswers* out, const strBlock& drivePath);
statusCode cdDriveForm(const cdTocAnswers& a, cdTocRecord* out, const strBlock& drivePath);
void cdPositionForm(const cdTocAnswers& a, cdTocRecord* out);

// The device node of the optical drive at the position, as a new string;
// unallocated when the position names no optical drive.
strBlock drveOpticalNode(uint32_t drive);
// The position in the drive list of the optical drive a drive path names
// (its root or its device node), -1 when it names none.
int64_t drveDrivePosition(const strBlock& drivePath);

// ---- what the disc says beyond its table ----------------------------------------------

// discInfo entry types: an FDA of UTF-8 texts by track number (0 the disc).
enum : uint32_t {
  diPerformer = 1,
  diTitle = 2,       // of the disc (id 0)
  diTrackTitle = 3,
  diGenre = 5,
  diWriter = 7,      // songwriter, composer or arranger
  diIsrc = 10,
  diReleaseId = 13,  // MusicBrainz release id
  diAsin = 14,
  diFreedbId = 15,
};

// The disc's media catalog number; an empty string when there is none or
// on any failure. Frees a temp-marked path.
strBlock drveReadMcn(strBlock drivePath);
// One type-10 entry per track that has an ISRC, read from track 1 up to the
// first request that fails; an empty (unallocated) store when the drive
// cannot be opened. The store has its own lock. Frees a temp-marked path.
FDA drveReadIsrc(strBlock drivePath);
// The CD-TEXT entries of the disc (cdTextWalk); an empty store when the
// disc has none or on failure. Frees a temp-marked path.
FDA drveReadCdText(strBlock drivePath);

// Bytes the CD-TEXT answer is read into (zeroed first): the 4-byte header
// and at most 133 whole packs of 18 bytes.
constexpr size_t cdTextBufferSize = 2400;

// The walk over a CD-TEXT answer as the drive replies it (the 4-byte header,
// then the packs; the header's length is not used, every whole pack of the
// buffer is read, at most cdTextBufferSize bytes): titles, performers,
// writers and the genre into the store (which must be initialised), one
// entry per run of packs of one type and track. A pack's text ends at its
// first zero; strings that begin and end inside one pack get the following
// track numbers; the beginning of the next run's string at the end of a
// pack is carried over by the next pack's character position. Each run is
// logged (level 2).
void cdTextWalk(const uint8_t* answer, size_t size, FDA* store);

// ---- the disc ids ---------------------------------------------------------------------

// The MusicBrainz disc id of a drive-form record: SHA-1 over first track
// and last audio track ("%02X"), the lead-out ("%08X") and 99 track offsets
// ("%08X": the tracks from the first to the last audio track, zeros beyond),
// in Base64 with "._" and the padding "-": 28 characters. At logging level
// 2 the TOC text (first, last, lead-out and the 99 values as decimals) goes
// to the log.
strBlock drveMbDiscId(cdTocRecord toc);
// The freedb disc id of a drive-form record, "%08x": the digit sums of the
// start seconds of entries 1 to the last audio track, the seconds from
// entry 1 to the (adapted) lead-out, the last audio track's number. (On a
// disc whose first track is 2 the empty entry 1 counts as 0, as libdiscid
// and the services count it.)
strBlock drveFreedbId(cdTocRecord toc);
// The same number.
uint32_t drveFreedbNumber(const cdTocRecord& toc);
// The freedb formula over track starts (frames) and a lead-out: the digit
// sums of the start seconds modulo 255 in the high byte, the seconds from
// the first start to the lead-out, the count in the low byte.
uint32_t cdFreedbNumber(const uint32_t* starts, uint32_t count, uint32_t leadOut);

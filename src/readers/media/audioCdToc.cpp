// Module audioCd: the table of contents of an audio CD, its two forms, and
// the opening of a drive by its drive path.
#include <cerrno>
#include <atomic>
#include <cstring>
#include <string>

#include "core/log.h"
#include "platform/volumes.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "readers/media/audioCd.h"
#include "system/debug.h"

namespace {

// Absolute frames with the disc's first two seconds included: 0:02:00 is frame 150 at 75 frames a
// second.
uint32_t framesOf(const pf::cdTocDescriptor& d) { return cdFrames(d.minute, d.second, d.frame); }

// A data track: control nibble 4 to 7.
bool isDataTrack(const pf::cdTocDescriptor& d) { return (d.control & 0x0C) == 0x04; }

// Counts the track by its kind in the record and marks an audio entry;
// true for an audio track.
bool countKind(cdTocRecord* r, cdTocEntry* e, const pf::cdTocDescriptor& d) {
  // A data track leaves isAudio untouched, so the entry must come in zeroed, as it does from the
  // fresh records of cdDriveForm and cdPositionForm.
  if (isDataTrack(d)) {
    ++r->dataTracks;
    r->hasData = 1;
    return false;
  }
  ++r->audioTracks;
  r->hasAudio = 1;
  e->isAudio = 1;
  return true;
}

// Inverse of cdFrames. Frame 135220 is 30 minutes (135000), then 220 frames are 2 seconds and 70
// frames: 30:02:70.
void setPosition(cdTocEntry* e, uint32_t frames) {
  e->minute = uint8_t(frames / (60 * cdFramesPerSecond));
  e->second = uint8_t(frames % (60 * cdFramesPerSecond) / cdFramesPerSecond);
  e->frame = uint8_t(frames % cdFramesPerSecond);
}

void setFrom(cdTocEntry* e, const pf::cdTocDescriptor& d) {
  e->minute = d.minute;
  e->second = d.second;
  e->frame = d.frame;
}

// The sign of idx must fit the format: a negative one goes with kLeadLine, which has no index
// field, the others with kTrackLine. Position, offset and duration come from the entry but Adr and
// Control from the descriptor, and the two may describe different points of the disc.
void logEntry(const char* format, int idx, int track, const cdTocEntry& e, const pf::cdTocDescriptor& d) {
  if (idx < 0)
    logFmt(logDetail, LOGSRC, __LINE__, format, track, int16_t(e.minute), int16_t(e.second), int16_t(e.frame),
           int32_t(e.offset), int32_t(e.duration), int(d.adr), int(d.control));
  else
    logFmt(logDetail, LOGSRC, __LINE__, format, idx, track, int16_t(e.minute), int16_t(e.second), int16_t(e.frame),
           int32_t(e.offset), int32_t(e.duration), int(d.adr), int(d.control));
}

const char kLeadLine[] = "toc: trkNo %d, %hi' %hi\", nFrame %hi, nOffset %i, nDuration %i (Adr: %i Control: %i)";
const char kTrackLine[] =
    "toc: idx %d trkNo %d, %hi' %hi\", nFrame %hi, nOffset %i, nDuration %i (Adr: %i Control: %i)";

// The drive's device node for a drive path: a device node as it stands, or
// the optical drive whose root the path is.
std::string nodeOf(const std::string& path) {
  std::string p = path;
  // The size check keeps a path of just "/" from becoming empty.
  if (p.size() > 1 && p.back() == '/') p.pop_back();
  // A device node is accepted without a look at the drive list, so its kind is not checked here.
  if (pf::isDeviceRoot(p)) return p;
  for (const pf::driveEntry& e : pf::listDriveEntries(false)) {
    if (e.kind != pf::driveClass::optical) continue;
    std::string root = e.root;
    if (root.size() > 1 && root.back() == '/') root.pop_back();
    if (root == p || e.device == p) return e.device;
  }
  // Empty means that no optical drive matches; openDevice turns this into ENODEV and
  // drveDrivePosition into -1.
  return {};
}

}  // namespace

// ---- the kernel's answers ------------------------------------------------------------------

statusCode cdReadAnswers(pf::cdDevice* d, cdTocAnswers* out, const strBlock& drive) {
  *out = cdTocAnswers{};
  const pf::cdDriveTable& t = pf::cdDrive();
  // A failure from here on can leave *out partly filled, so callers use it only after stOk.
  if (!t.lastSession(d, &out->session)) {
    logMsg(logDetail, "IOCTL_CDROM_GET_LAST_SESSION failed", 0, 0, LOGSRC, __LINE__);
    return stFail;
  }
  pf::cdTocHeader h{};
  if (!t.tocHeader(d, &h)) {
    logMsg(logDetail, "IOCTL_CDROM_READ_TOC failed", 0, 0, LOGSRC, __LINE__);
    return stFail;
  }
  // The record holds tracks 1 to 99: any other answer indexes nothing.
  if (h.firstTrack == 0 || h.lastTrack > cdMaxTracks || h.firstTrack > h.lastTrack) {
    logMsgStr(logNormal, drive, "toc: the drive's track numbers cannot be used: ", 0, h.firstTrack, h.lastTrack,
              LOGSRC, __LINE__);
    return stFail;
  }
  // Set only after the range check, because the loops of both forms index tracks and entries with
  // these numbers.
  out->firstTrack = h.firstTrack;
  out->lastTrack = h.lastTrack;
  // Descriptors are stored under the drive's own track numbers. On a disc that starts with track
  // 2, tracks[1] stays zero.
  for (uint32_t i = h.firstTrack; i <= h.lastTrack; ++i) {
    if (!t.tocEntry(d, uint8_t(i), &out->tracks[i])) {
      logMsg(logDetail, "IOCTL_CDROM_READ_TOC failed", int64_t(i), 0, LOGSRC, __LINE__);
      return stFail;
    }
  }
  if (!t.tocEntry(d, pf::cdLeadOutTrack, &out->leadOut)) {
    logMsg(logDetail, "IOCTL_CDROM_READ_TOC failed", pf::cdLeadOutTrack, 0, LOGSRC, __LINE__);
    return stFail;
  }
  return stOk;
}

// Builds the record in r and copies it out only on success, so a refused disc leaves *out zeroed.
// An entry i from firstTrack on holds the start of track i as offset but its end as minute, second
// and frame. Entry 0 holds the first track's start, which gives that track something to subtract
// from.
statusCode cdDriveForm(const cdTocAnswers& a, cdTocRecord* out, const strBlock& drive) {
  *out = cdTocRecord{};
  cdTocRecord r{};
  r.firstTrack = a.firstTrack;
  r.lastTrack = a.lastTrack;
  r.lastAudioTrack = a.lastTrack;

  // The lead-out; on a multi-session disc that of the first session.
  uint32_t leadOut = framesOf(a.leadOut);
  const bool sessions = a.session.lastSessionLba != 0;
  // Session addresses count from 0:02:00, track positions from 0:00:00, hence the two seconds
  // added before comparing. Address 146470 becomes frame 146620.
  if (sessions) {
    // The last session's first track is the first track that starts there.
    const uint32_t start = a.session.lastSessionLba + 2 * cdFramesPerSecond;
    // Zero means not found and also keeps the loop running; it cannot clash with a track, as
    // numbers start at 1.
    uint32_t first = 0;
    for (uint32_t i = a.firstTrack; i <= a.lastTrack && !first; ++i)
      if (framesOf(a.tracks[i]) >= start) first = i;
    const uint32_t next = first ? framesOf(a.tracks[first]) : 0;
    // The order matters. The first test covers both no track found and a session starting at the
    // first track, which leaves no track before it; the second keeps the unsigned subtraction from
    // wrapping; the third refuses a lead-out that would lie before the start of the preceding
    // track.
    if (first <= a.firstTrack || next < cdSessionGapFrames ||
        next - cdSessionGapFrames < framesOf(a.tracks[first - 1])) {
      logMsgStr(logNormal, drive, "toc: the drive's session data cannot be used: ", 0, int64_t(first),
                int64_t(a.session.lastSessionLba), LOGSRC, __LINE__);
      return stFail;
    }
    // Chosen by session alone: a data track inside an earlier session still counts in this range.
    r.lastAudioTrack = uint8_t(first - 1);
    // With the last session's track at 146620 and a gap of 11400 frames, the lead-out becomes
    // 135220.
    leadOut = next - cdSessionGapFrames;
    logMsg(logDetail, "toc: multiple sessions found, adapting leadOut...", r.lastAudioTrack, leadOut, LOGSRC,
           __LINE__);
  }
  // Filled before the track loop, which reads its position as the end of the last audio track. Its
  // duration stays 0.
  cdTocEntry& lead = r.entries[cdLeadOutEntry];
  setPosition(&lead, leadOut);
  lead.offset = leadOut;
  logEntry(kLeadLine, -1, pf::cdLeadOutTrack, lead, a.leadOut);

  cdTocEntry& e0 = r.entries[0];
  setFrom(&e0, a.tracks[a.firstTrack]);
  e0.offset = framesOf(a.tracks[a.firstTrack]);
  e0.duration = cdWholeSeconds(e0);
  // The seconds before the first track count in audioSeconds but not in totalSeconds.
  r.audioSeconds += cdWholeSeconds(e0);
  logEntry(kLeadLine, -1, 0, e0, a.tracks[a.firstTrack]);

  for (uint32_t i = a.firstTrack; i <= a.lastTrack; ++i) {
    const pf::cdTocDescriptor& d = a.tracks[i];
    cdTocEntry& e = r.entries[i];
    e.offset = framesOf(d);
    // A track ends where the next one starts. The exceptions are the last track, which ends at the
    // drive's own lead-out, and on a multi-session disc lastAudioTrack, which ends at the adapted
    // one, so the session gap is not added to its length.
    if (sessions && i == r.lastAudioTrack) setFrom(&e, {0, 0, 0, lead.minute, lead.second, lead.frame});
    else setFrom(&e, i == a.lastTrack ? a.leadOut : a.tracks[i + 1]);
    // The end of the track before (of the first track's start for the first).
    const cdTocEntry& before = i == a.firstTrack ? e0 : r.entries[i - 1];
    // Needs the entry before to be finished, so the tracks must be taken in ascending order. Each
    // end is cut to whole seconds before subtracting, so the differences add up to the last end
    // minus the first start with no rounding drift.
    const uint32_t seconds = cdWholeSeconds(e) - cdWholeSeconds(before);
    // A data track keeps duration 0, yet its seconds still go into totalSeconds below.
    if (countKind(&r, &e, d)) {
      e.duration = seconds;
      r.audioSeconds += seconds;
    }
    ++r.trackCount;
    r.totalSeconds += seconds;
    logEntry(kTrackLine, int(i), d.track, e, d);
  }
  *out = r;
  return stOk;
}

// Expects answers that cdReadAnswers accepted, so n is at least 1. Entries count from 0 whatever
// the first track number: tracks 2 to 4 fill entries 0 to 2, with the lead-out in entry 3.
// Position and offset both give the start here, and session data is not looked at.
void cdPositionForm(const cdTocAnswers& a, cdTocRecord* out) {
  cdTocRecord r{};
  const uint32_t n = a.lastTrack - a.firstTrack + 1u;
  for (uint32_t k = 0; k < n; ++k) {
    const pf::cdTocDescriptor& d = a.tracks[a.firstTrack + k];
    cdTocEntry& e = r.entries[k];
    setFrom(&e, d);
    e.offset = framesOf(d);
    // This is the distance from the previous start, so entry k carries the length of the track
    // before it; the last track's length ends up in the lead-out entry.
    e.duration = k ? cdWholeSeconds(e) - cdWholeSeconds(r.entries[k - 1]) : cdWholeSeconds(e);
    countKind(&r, &e, d);
  }
  cdTocEntry& lead = r.entries[n];
  lead.offset = framesOf(a.leadOut);
  setPosition(&lead, lead.offset);
  lead.duration = cdWholeSeconds(lead) - cdWholeSeconds(r.entries[n - 1]);
  r.trackCount = uint8_t(n);
  *out = r;
}

// ---- opening a drive ---------------------------------------------------------------------

pf::cdDevice* openDevice(strBlock drivePath) {
  // The path is copied first because a temporary block is freed on the next line. Callers that
  // still need their string pass a temporary duplicate.
  const std::string path = strToFileName(drivePath);
  strFreeIfTemp(&drivePath);
  const std::string node = nodeOf(path);
  pf::cdDevice* d = nullptr;
  // No open call runs for an unknown path, so errno is set by hand.
  if (node.empty()) pf::setLastErrno(ENODEV);
  else d = pf::cdDrive().open(node.c_str());
  if (!d) logErr(-1, LOGSRC, __LINE__);
  return d;
}

// The number is a position in the list of all drives, not of the optical ones alone; a position
// held by another kind of drive gives an empty block. The caller frees the result.
strBlock drveOpticalNode(uint32_t drive) {
  const std::vector<pf::driveEntry> list = pf::listDriveEntries(false);
  if (drive >= list.size() || list[drive].kind != pf::driveClass::optical || list[drive].device.empty())
    return strBlock{};
  return strFromFileName(list[drive].device);
}

int64_t drveDrivePosition(const strBlock& drivePath) {
  const std::string node = nodeOf(strToFileName(drivePath));
  if (node.empty()) return -1;
  const std::vector<pf::driveEntry> list = pf::listDriveEntries(false);
  // A node that nodeOf accepted as it stands may still be absent from the list, which also gives
  // -1.
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].kind == pf::driveClass::optical && list[i].device == node) return int64_t(i);
  return -1;
}

// A device passed in stays open and belongs to the caller; one opened here is closed here. The
// path is released either way if it is temporary. The result 0 stands for every failure.
uint32_t drveTrackCount(strBlock drivePath, pf::cdDevice* device) {
  pf::cdDevice* d = device;
  if (!d) {
    strBlock drive = strDuplicate(drivePath);
    strFreeIfTemp(&drivePath);
    d = openDevice(strDuplicateTemp(drive));
    if (!d) logMsgStr(logDetail, drive, "openDevice failed: ", 0, 0, -1, LOGSRC, __LINE__);
    memFreeDA(&drive);
    if (!d) return 0;
  } else {
    strFreeIfTemp(&drivePath);
  }
  pf::cdTocHeader h{};
  const bool ok = pf::cdDrive().tocHeader(d, &h);
  // Closed before the answer is checked, so the failing path does not leak the device.
  if (!device) pf::cdDrive().close(d);
  if (!ok) {
    logMsg(logDetail, "IOCTL_CDROM_READ_TOC failed", 0, 0, LOGSRC, __LINE__);
    return 0;
  }
  if (h.firstTrack == 0 || h.lastTrack > cdMaxTracks || h.firstTrack > h.lastTrack) return 0;
  return h.lastTrack - h.firstTrack + 1u;
}

// ---- the table readers ------------------------------------------------------------------------

bool drveAspiAvailable() {
  // There is no ASPI layer on this system; said once per process.
  static std::atomic<bool> said{false};
  // The exchange returns the old value, so just one caller logs even when threads arrive together.
  if (!said.exchange(true)) logMsg(logNormal, "no ASPI interface found...", 0, 0, LOGSRC, __LINE__);
  return false;
}

statusCode ioctlToc(strBlock drivePath, cdTocRecord* out) {
  strBlock drive = strDuplicate(drivePath);
  strFreeIfTemp(&drivePath);
  pf::cdDevice* d = openDevice(strDuplicateTemp(drive));
  if (!d) {
    if (out) *out = cdTocRecord{};
    logMsgStr(logDetail, drive, "ioctlToc: openDevice failed: ", 0, 0, -1, LOGSRC, __LINE__);
    memFreeDA(&drive);
    return stFail;
  }
  cdTocAnswers a;
  const statusCode st = cdReadAnswers(d, &a, drive);
  // The answers are a full copy, so the drive can be closed before the record is formed; the path
  // is kept longer for the messages of cdDriveForm.
  pf::cdDrive().close(d);
  cdTocRecord r{};
  const statusCode formed = st == stOk ? cdDriveForm(a, &r, drive) : st;
  memFreeDA(&drive);
  // out may be null when only the status is wanted.
  if (out) *out = formed == stOk ? r : cdTocRecord{};
  return formed;
}

statusCode drveAspiToc(uint32_t drive, cdTocRecord* out) {
  (void)out;
  if (!optGetBool(prfScnUseAspi)) return stFail;
  const std::vector<pf::driveEntry> list = pf::listDriveEntries(false);
  uint8_t address[4];
  if (drive >= list.size() || !pf::scsiAddress(list[drive].disk, address)) {
    logErr(stFail, LOGSRC, __LINE__, drive);
    return stFail;
  }
  if (!drveAspiAvailable()) return stFail;
  return stFail;
}

statusCode drveMciToc(uint32_t drive, cdTocRecord* out) {
  *out = cdTocRecord{};
  strBlock node = drveOpticalNode(drive);
  if (!strLength(node)) {
    memFreeDA(&node);
    return stFail;
  }
  pf::cdDevice* d = openDevice(strDuplicateTemp(node));
  if (!d) {
    memFreeDA(&node);
    return stFail;
  }
  cdTocAnswers a;
  const statusCode st = cdReadAnswers(d, &a, node);
  pf::cdDrive().close(d);
  memFreeDA(&node);
  if (st != stOk) return st;
  cdPositionForm(a, out);
  return stOk;
}

// The layout of the result depends on the way that succeeded: device controls give the drive form,
// the fallback the position form, where lastAudioTrack stays 0 and entries start at 0.
statusCode drveReadToc(uint32_t drive, cdTocRecord* out, bool allowDeviceControls) {
  *out = cdTocRecord{};
  if (optGetBool(prfScnUseAspi)) {
    const statusCode st = drveAspiToc(drive, out);
    if (st == stOk) {
      logMsg(logDetail, "used ASPI for toc-generation...", out->audioTracks, out->dataTracks, LOGSRC, __LINE__);
      return stOk;
    }
    logErr(st, LOGSRC, __LINE__);
  }
  if (allowDeviceControls) {
    strBlock node = drveOpticalNode(drive);
    statusCode st = stFail;
    if (strLength(node)) {
      // Marked temporary so that ioctlToc frees it; the other branch must free the block itself.
      strSetTempMark(&node);
      st = ioctlToc(node, out);
    } else {
      memFreeDA(&node);
    }
    if (st == stOk) {
      logMsg(logDetail, "used IOCTL for toc-generation...", out->audioTracks, out->dataTracks, LOGSRC, __LINE__);
      return stOk;
    }
    logErr(st, LOGSRC, __LINE__);
  }
  logMsg(logNormal, "reverting to MCI interface for toc-generation...", out->audioTracks, out->dataTracks, LOGSRC,
         __LINE__);
  // Can succeed after ioctlToc failed on the same disc: session data that cdDriveForm refuses does
  // not matter to cdPositionForm.
  const statusCode st = drveMciToc(drive, out);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__);
    *out = cdTocRecord{};
    return st;
  }
  logMsg(logDetail, "used MCI for toc-generation...", out->audioTracks, out->dataTracks, LOGSRC, __LINE__);
  return stOk;
}

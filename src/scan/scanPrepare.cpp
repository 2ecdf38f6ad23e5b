// Module scan: the volume preparation of a scan and the audio-disc numbers
// of its table of contents.
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "core/byteOrder.h"
#include "core/conversion.h"
#include "core/log.h"
#include "core/upcalls.h"
#include "database/dbCatHeader.h"
#include "database/dbCatMatch.h"
#include "database/dbCatNames.h"
#include "database/dbCatValues.h"
#include "database/dbCodes.h"
#include "database/dbScanSettings.h"
#include "database/dbTokenValues.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "scan/driveEngine.h"
#include "scan/scanEntries.h"
#include "scan/scanHooks.h"
#include "scan/scanPrepare.h"
#include "scan/scanQuickUpdate.h"
#include "scan/scanRun.h"
#include "scan/scanThread.h"
#include "system/debug.h"
#include "system/uiServices.h"

namespace {

// The entries gathered here are filed under this id, so a name can later be deleted and replaced
// by the same id and type.
constexpr uint32_t provisionalCatalogId = 2;
constexpr uint32_t msgNewCatalog = 12;        // "New Catalog"
constexpr uint32_t msgWaitingForMedia = 8278; // "waiting for new media in drive "
constexpr uint32_t verbCataloging = 9085;     // "cataloging"
constexpr uint32_t msgItemsUpdated = 8916;    // "Items updated"
constexpr uint32_t msgQueued = 8363;          // "Queued. Waiting..."
constexpr uint32_t msgScanningTitle = 8199;   // "Scanning..."
constexpr uint32_t msgUpdatingTitle = 8361;   // "Updating..."
constexpr uint32_t msgAutoUpdateTitle = 8958; // "AutoUpdate..."
constexpr uint32_t fieldCountLabel = 49264;

// Compared with the mediaKind reported for the path and written to the header as plain numbers, so
// the values must not be renumbered.
enum : uint32_t {
  kindCdRom = 4, kindAudioCd = 5, kindDvdRom = 6, kindDvdRam = 7, kindDvdVideo = 8, kindServerDisk = 9,
  kindRemovable = 10, kindExtendedAudioCd = 11, kindDiskImage = 13, kindDvdRw = 14,
};

// Copies the resource string into an owned string and releases the block, so callers have nothing
// to free.
std::u16string text(uint32_t id) {
  strBlock b = strFromResource(id);
  std::u16string t(strView(b));
  memFreeDA(&b);
  return t;
}

// A failed append is logged with its entry type and not returned: the preparation goes on without
// that entry.
void addText(FDA* texts, uint32_t type, const void* data, uint32_t n) {
  const statusCode s = memAFDae(texts, provisionalCatalogId, type, n, data);
  if (s != stOk) logErr(s, LOGSRC, __LINE__, type);
}
void addUtf8(FDA* texts, uint32_t type, std::u16string_view v) {
  const std::string u = strViewToUtf8(v);
  addText(texts, type, u.data(), uint32_t(u.size()));
}
void addString(FDA* texts, uint32_t type, const strBlock& s) { addUtf8(texts, type, strView(s)); }

// The position of the drive whose root is the given one in the drive list,
// or -1.
int64_t drivePosition(const char* root) {
  DA list{};
  drveListDrives(&list, false, nullptr, true, false);
  // The index found is what callers pass on as the drive number for ejecting, waiting and reading
  // the TOC; the loop stops at the first match.
  int64_t at = -1;
  for (uint64_t i = 0; i < memCountDA(&list) && at < 0; ++i)
    if (std::strcmp(static_cast<const drvInfo*>(memAtDA(&list, i))->rootPath, root) == 0) at = int64_t(i);
  memFreeDA(&list);
  return at;
}

bool opticalOrRemovable(const drvInfo& d) { return d.removable || d.driveType == dtCdRom || d.driveType == dtRemovable; }

// The wait for a readable medium (an unreadable volume): only an attended
// scan waits, for an optical or removable drive, ejecting it first; "Stop"
// ends the wait. 0 once the volume reads; 22501; 22036.
statusCode waitForMedium(ScanRecord* r, const strBlock& path, drvInfo* info) {
  // Each pass judges the info refreshed at its end, so a new medium that is unreadable too leads
  // to another eject and wait.
  while (info->noVolume) {
    const int64_t drive = drivePosition(info->rootPath);
    if (r->unattended || drive < 0 || !opticalOrRemovable(*info)) {
      logMsg(logNormal, "scn: the volume cannot be read", stMediumUnavailable, drive, LOGSRC, __LINE__);
      // An unattended scan has nobody to tell, so its failure goes to the log alone.
      if (!r->unattended) scnReportFailure(stMediumUnavailable, r->isUpdate, r->catalogId, path);
      return stMediumUnavailable;
    }
    // A failed eject does not end the attempt: the user can still change the medium by hand.
    if (const statusCode e = drveEject(uint8_t(drive)); e != stOk) logErr(e, LOGSRC, __LINE__, uint32_t(drive));
    strBlock wait = strFromView(text(msgWaitingForMedia) + std::u16string(strView(path)));
    uiProgressUp().folderText(r->progressId, wait);
    memFreeDA(&wait);
    const statusCode w = drveWaitNewMedia(uint32_t(drive), r->cancelEvent);
    if (w != stOk) {
      logErr(w, LOGSRC, __LINE__, uint32_t(drive));
      // A stop is the user's own choice and returns without a failure message, unlike the other
      // wait errors.
      if (w == stCancelled) return stCancelled;
      scnReportFailure(stMediumUnavailable, r->isUpdate, r->catalogId, path);
      return stMediumUnavailable;
    }
    // Refreshes the caller's record, so the sizes, labels and serial used afterwards belong to the
    // medium now in the drive.
    drveGetPathInfo(path, info);
  }
  return stOk;
}

// The path below the volume's root ('/' separated, no leading or trailing
// separator).
std::string belowRoot(const std::string& path, const std::string& root) {
  // Cuts by length without comparing, so root must be a prefix of path.
  // "/media/user/PHOTOS/Photos/2019" below "/media/user/PHOTOS" gives "Photos/2019"; the root
  // itself gives an empty string, which callers take as "no folder".
  std::string rest = path.size() > root.size() ? path.substr(root.size()) : std::string();
  while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
  while (!rest.empty() && rest.back() == '/') rest.pop_back();
  return rest;
}

}  // namespace

// ---- the disc numbers -------------------------------------------------------------------------

uint32_t scnTocSeconds(const scnDiscToc& t) { return t.leadOut / 75 - t.start[0] / 75; }

// For starts 150 and 13500 with lead-out 22500: 150 frames are 0:02:00, giving 512; 13500 are
// 3:00:00, giving 196608; two tracks also add 22500 - 150 = 22350, so the serial is 219470.
uint32_t scnAudioCdSerial(const scnDiscToc& t) {
  // A last track below the first counts as no tracks instead of wrapping to a huge unsigned
  // number.
  const uint32_t tracks = t.lastTrack >= t.firstTrack ? t.lastTrack - t.firstTrack + 1u : 0u;
  uint32_t serial = 0;
  for (uint32_t i = 0; i < tracks && i < scnTocMaxTracks; ++i) {
    const uint32_t f = t.start[i];
    // The packed times are added, not kept apart, so frames and seconds may carry into the next
    // field; the match depends on this plain 32-bit sum.
    serial += ((f / 75 / 60) << 16) | (((f / 75) % 60) << 8) | (f % 75);
  }
  // The test for zero tracks keeps the serial of an empty table at 0.
  if (tracks && tracks < 3) serial += t.leadOut - t.start[0];
  return serial;
}

// ---- the volume preparation -------------------------------------------------------------------

statusCode scnPrepareVolume(ScanRecord* r, CatHeader* header, FDA* texts, const strBlock& path) {
  const std::string p = strToFileName(path);
  drvInfo info{};
  drveGetPathInfo(path, &info);
  // A folder scan is a path other than its volume's root (a mount point or
  // a drive's device node).
  const statusCode kind = drveIsNetPath(path);
  // Provisional: it is withdrawn below when nothing remains of the path under its root.
  bool folderScan = kind != stVolumeRootPath;
  const bool sharePath = kind == stSharePath;
  // Without a known root the path stands in for it, which leaves nothing below the root.
  const std::string root = info.rootPath[0] ? std::string(info.rootPath) : p;

  // Must come before the info's fields are used, since the wait may replace them with those of
  // another medium.
  if (const statusCode w = waitForMedium(r, path, &info); w != stOk) return w;
  if (r->progressId) uiUp().progressEnable(r->progressId, uiPrgPause, true);

  header->fileSystem = info.fileSystemCode;
  std::u16string volumeName(info.volumeName);
  if (!volumeName.empty()) addUtf8(texts, ceVolumeName, volumeName);
  // A first choice of name, which a folder's or share's name may replace further down. An update
  // gets none, as the catalog keeps its own.
  if (!r->isUpdate) addUtf8(texts, ceName, volumeName.empty() ? text(msgNewCatalog) : volumeName);
  const std::u16string fsName(info.fileSystemName);
  logFmt(logDetail, LOGSRC, __LINE__, "scn: disc file system name:\t%s [%lu|%lu]", strViewToUtf8(fsName).c_str(),
         static_cast<unsigned long>(info.fileSystemCode), static_cast<unsigned long>(info.driveType));
  addUtf8(texts, ceFileSystemName, fsName);
  // Only a starting value: an audio disc without a file system gets a computed serial before the
  // entry is written.
  uint32_t serial = info.volumeSerial;

  // The disk id of the volume's info file, when it has one (a scan writes
  // nothing onto the volume).
  strBlock disk{};
  // A volume without a disk id is no error; the entry is simply left out.
  if (drveReadDiskId(path, &disk) == stOk && strLength(disk)) {
    const std::string id = strViewToUtf8(strView(disk));  // a GUID text: 8-bit
    addText(texts, ceDiskId, id.data(), uint32_t(id.size()));
  }
  memFreeDA(&disk);

  std::string startBelow;
  if (folderScan) {
    header->flags |= catFlagFolderCatalog;
    std::string name = p;
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    // Without a slash rfind gives npos, and npos + 1 is 0, so the whole name is kept. For "/" the
    // result is empty and the earlier name stays.
    name = name.substr(name.rfind('/') + 1);
    startBelow = sharePath ? std::string() : belowRoot(p, root);
    if (sharePath) {
      // "//server/share/rest": the rest below the share.
      std::string s = p;
      // Starting at 2 skips the leading "//". In "//server/share/a/b" the two searches stop at 8
      // and 14, which leaves "/a/b" and so "a/b"; "//server/share" ends in npos and has no rest.
      size_t at = 2;
      for (int part = 0; part < 2 && at != std::string::npos; ++part) at = s.find('/', at + 1);
      startBelow = at == std::string::npos ? std::string() : belowRoot(s.substr(at), "");
    }
    if (!name.empty()) {
      strBlock n = strFromFileName(name);
      if (!r->isUpdate) {
        memDeleteFDA(texts, provisionalCatalogId, ceName);
        addString(texts, ceName, n);
      }
      // The catalog search and the window's caption below use the folder's name from here on.
      volumeName = std::u16string(strView(n));
      memFreeDA(&n);
    }
    if (!startBelow.empty()) {
      strBlock below = strFromFileName(startBelow);
      // The stored form differs from the path: "Photos/2019" becomes "Photos:2019:".
      strBlock stored = dbStartPathToStored(strView(below));
      addString(texts, ceStartPath, stored);
      memFreeDA(&stored);
      memFreeDA(&below);
    } else {
      header->flags &= ~uint32_t(catFlagFolderCatalog);  // the path was a root after all
      folderScan = false;
    }
    if (sharePath) {
      // Removes the rest and the separator before it: "//server/share/a/b" has 18 characters, less
      // 3 + 1 leaves the 14 of "//server/share".
      strBlock unc = strFromFileName(p.substr(0, p.size() - (startBelow.empty() ? 0 : startBelow.size() + 1)));
      strBlock stored = drveUncToStored(strView(unc));
      addString(texts, ceUncRoot, stored);
      memFreeDA(&stored);
      memFreeDA(&unc);
    }
  }

  // The sizes: an audio CD has no file system, its drive tells them.
  uint64_t total = info.totalBytes, free = info.freeBytes;
  uint32_t sysError = 0;
  // A root that is a device node means no mounted file system to ask; the drive's total is kept
  // and free set to 0, so the whole disc counts as used.
  const bool audioDrive = info.rootPath[0] && std::strncmp(info.rootPath, "/dev/", 5) == 0;
  if (!audioDrive) {
    const statusCode s = drveGetFreeSpace(path, &total, &free, &sysError);
    if (s != stOk) {
      logMsg(logNormal, "scn: the volume size could not be read", s, sysError, LOGSRC, __LINE__);
      if (!r->unattended) {
        // A system error code gets the system's own message; without one the scan's general
        // failure report is shown.
        if (sysError) uiUp().showSysError(sysError, verbCataloging, path);
        else scnReportFailure(s, r->isUpdate, r->catalogId, path);
      }
      return s;
    }
  } else {
    free = 0;
  }
  header->capacity = total;
  header->freeBytes = free;
  logMsg(logDetail, "scan volume size ", int64_t(total), int64_t(free), LOGSRC, __LINE__);
  uiUp().progressRange(r->progressId, total - free);
  r->scannedBytes = 0;
  // Progress is measured against the used space, for example 16 GB less 3 GB free gives 13 GB. A
  // folder update replaces this figure below.
  r->expectedBytes = total - free;

  // The medium kind, a share's path and name, an audio disc's identity.
  header->mediumKind = uint32_t(info.mediaKind);
  std::u16string unc(info.uncPath);
  if (header->mediumKind == kindServerDisk && !unc.empty()) {
    strBlock stored = drveUncToStored(unc);
    // A folder scan given as a share path has already stored its root above; this test avoids a
    // second entry.
    if (!folderScan || !sharePath) addString(texts, ceUncRoot, stored);
    memFreeDA(&stored);
    // Only a new catalog of the whole share is named after it; a folder scan keeps the folder's
    // name.
    if (!r->isUpdate && !folderScan) {
      strBlock u = strFromView(unc);
      strBlock share = drveUncShare(u);
      if (strLength(share)) {
        memDeleteFDA(texts, provisionalCatalogId, ceName);
        addString(texts, ceName, share);
        volumeName = std::u16string(strView(share));
      }
      memFreeDA(&share);
      memFreeDA(&u);
    }
  }
  switch (header->mediumKind) {
    case kindCdRom: case kindAudioCd: case kindDvdRom: case kindDvdRam: case kindDvdVideo: case kindRemovable:
    case kindDiskImage: case kindDvdRw: {
      const int64_t drive = drivePosition(info.rootPath);
      scnDiscToc toc{};
      // Without a drive or a readable table of contents the reported kind stands and no disc
      // record is written.
      if (drive < 0 || scnReadersUp().readToc(uint32_t(drive), &toc) != stOk) break;
      const uint32_t tracks = toc.lastTrack >= toc.firstTrack ? toc.lastTrack - toc.firstTrack + 1u : 0u;
      bool audio = false, data = false;
      // The conditional picks which flag to set, so a disc with both sorts of track ends with both
      // true.
      for (uint32_t i = 0; i < tracks && i < scnTocMaxTracks; ++i) (toc.dataTrack[i] ? data : audio) = true;
      // The order of these two tests matters: a CD-ROM with audio and data tracks goes from 4 to 5
      // here and from 5 to 11 in the next line.
      if (header->mediumKind == kindCdRom && audio) header->mediumKind = kindAudioCd;
      if (header->mediumKind == kindAudioCd && data) header->mediumKind = kindExtendedAudioCd;
      if (header->mediumKind != kindAudioCd && header->mediumKind != kindExtendedAudioCd) break;
      // A disc with a file system keeps the volume serial read from it.
      if (!info.fileSystemCode) serial = scnAudioCdSerial(toc);
      uint8_t disc[24];
      // Six big-endian words, 24 bytes. The first is the playing time: starts at 150 with lead-out
      // 22500 give 300 - 2 = 298 seconds.
      const uint32_t words[6] = {scnTocSeconds(toc), toc.freedbId, 0, 0, serial, 1};
      for (int i = 0; i < 6; ++i) putBE32(disc + 4 * i, words[i]);
      addText(texts, ceDiscRecord, disc, sizeof disc);
      break;
    }
    default:
      break;
  }
  // Written after the switch because an audio disc may have changed the serial; unlike the disc
  // record, it is stored in the machine's byte order.
  addText(texts, ceVolumeSerial, &serial, sizeof serial);
  header->volumeCreated = header->volumeModified = 0;

  // A volume that already has a catalog: the user may update it instead.
  if (!r->isUpdate && !r->catalogId) {
    const std::string vn = strViewToUtf8(volumeName);
    logFmt(logDetail, LOGSRC, __LINE__, "volume name:%s [%lu] %s", vn.c_str(), static_cast<unsigned long>(serial),
           startBelow.c_str());
    std::u16string below;
    if (folderScan) {
      strBlock b = strFromFileName(startBelow);
      below = strView(b);
      memFreeDA(&b);
    }
    // All bits set stands for "no catalog found" and is checked along with the status.
    uint32_t existing = 0xFFFFFFFFu;
    const statusCode f = dbFindCatalog(*header, texts, volumeName, below, serial, &existing);
    logMsg(logDetail, "existing CatID...", existing, f, LOGSRC, __LINE__);
    // An unattended scan does not ask and goes on to make a new catalog.
    if (f == stOk && existing != 0xFFFFFFFFu && !r->unattended) {
      // -1 ends the preparation, uiCatalogUpdate turns the scan into an update, and other answers
      // go on with a new catalog.
      const int32_t answer = uiUp().catalogExists(existing);
      if (answer == -1) {
        if (!r->batchRun) uiProgressUp().end(r->progressId);
        return stFail;
      }
      if (answer == uiCatalogUpdate) {
        // The claim comes before the record is changed, so a refusal leaves the scan's own
        // settings as they were.
        if (!dbCatClaimUse(existing, catUseScan, catUseScan)) {
          logMsg(logNormal, "scn: the catalog is already being updated", existing, stCatalogBusy, LOGSRC, __LINE__);
          scnReportFailure(stCatalogBusy, true, existing, path);
          return stCatalogBusy;
        }
        // scnQu reads the catalog id and the form from the record, so both must be set before it
        // is called.
        r->isUpdate = 1;
        r->catalogId = existing;
        r->oldHasFileCheck = dbCatOptionBit(existing, catOptFileCheck);
        bool stored = false;
        const ScanSettings s = optCatalogScanSettings(existing, true, &stored);
        r->form = scnFormFromSettings(s);
        logMsg(logNormal, "using stored settings (if) found in the catalog...", existing, stored, LOGSRC, __LINE__);
        if (const statusCode q = scnQu(r); q != stOk) {
          logMsg(logNormal, "scn: can't prepare existing catalog", existing, q, LOGSRC, __LINE__);
          return q;  // the thread's ending clears use flag 128 and gives back what was taken
        }
        memDeleteFDA(texts, provisionalCatalogId, ceName);  // the catalog keeps its name
      }
    }
  }
  // Also true for a scan that the answer above has just turned into an update.
  if (r->isUpdate) {
    if (folderScan) {
      // The volume's used space would be far too large a range for one folder, so the catalog's
      // recorded size serves instead.
      r->expectedBytes = dbCatUsedSize(r->catalogId);
      uiUp().progressRange(r->progressId, r->expectedBytes);
    }
    strBlock name = dbTokenText(dbCatToken(r->catalogId), 1, 0, 0);
    volumeName = std::u16string(strView(name));
    memFreeDA(&name);
  } else {
    strBlock uuid = strNewGuid();
    addString(texts, ceUuid, uuid);
    // Taken from the same text as the entry, so the header and the stored id must be set together.
    header->uuidChecksum = strChecksum(uuid, nullptr, false);
    memFreeDA(&uuid);
  }

  // The window's caption: what it does, the volume and where.
  const std::u16string place = u"  " + (volumeName.empty() ? text(msgNewCatalog) : volumeName) + u" (" +
                               std::u16string(strView(path));
  // The place text ends inside an open parenthesis, which is closed here after the optional
  // network path, as in "(/mnt/share · //server/share)".
  const auto caption = [&](uint32_t what, bool withUnc) {
    std::u16string t = text(what) + place;
    // Without a network path to show, the kind is set to one that the next test leaves out.
    const statusCode kind = withUnc && !unc.empty() ? drveIsNetPath(path) : stSharePath;
    if (!optGetBool(prfShowDebugMenu) && kind != stSharePath && kind != stNetOrCdPath)
      t += u" \u00B7 " + unc;
    strBlock b = strFromView(t + u")");
    uiUp().progressTitle(r->progressId, b);
    memFreeDA(&b);
  };

  // A scan slot, waited for with "Queued. Waiting..." and the volume.
  bool shown = false;
  strBlock queued = strFromView(u"Queued. Waiting...");
  statusCode result = stOk;
  // A negative result means no slot is free. Once taken, the slot is still held when stOk is
  // returned, and the caller must give it back with scnSlot(-1, ...).
  while (scnSlot(+1, r->serialized, r->unattended) < 0) {
    // The log line and caption are needed once per wait, not on each try.
    if (!shown) {
      logMsg(logNormal, "scan queued, waiting for a slot", r->scanId, 0, LOGSRC, __LINE__);
      caption(msgQueued, false);
    }
    shown = true;
    if (r->progressId) uiUp().progressEnable(r->progressId, uiPrgPause, false);
    // The text call also reports a stop, which is the only way out of the queue when there is no
    // cancel event.
    if (uiProgressUp().folderText(r->progressId, queued) == stCancelled) {
      result = stCancelled;
      break;
    }
    if (r->cancelEvent) {
      unsigned which = 0;
      const uHandle h = r->cancelEvent;
      // The wait on the event doubles as the pause between tries, so a stop takes effect at once.
      if (pf::waitAny(&h, 1, scnQueueWaitMs, &which) == pf::waitResult::signalled) {
        result = stCancelled;
        break;
      }
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(scnQueueWaitMs));
    }
  }
  memFreeDA(&queued);
  // A stop while queued returns with no slot taken, so there is none to give back.
  if (result != stOk) return result;
  if (r->progressId) uiUp().progressEnable(r->progressId, uiPrgPause, true);
  caption(!r->isUpdate ? msgScanningTitle : r->unattended ? msgAutoUpdateTitle : msgUpdatingTitle, true);
  // Tested only now because scnQu may have switched QuickUpdate off for a catalog with nothing to
  // reuse.
  if (r->isUpdate && r->form.useQuickUpdate) uiUp().progressTextId(r->progressId, msgItemsUpdated, fieldCountLabel);
  return stOk;
}

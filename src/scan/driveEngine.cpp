// Module driveEngine: drive records, the drive list, free space and path kinds.
#include "scan/driveEngine.h"
#include "scan/scanEntries.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "catalogfiles/catalogFile.h"
#include "catalogfiles/catalogFileStorage.h"
#include "core/conversion.h"
#include "database/dbHooks.h"
#include "platform/folders.h"
#include "platform/sysError.h"
#include "platform/volumes.h"
#include "prefs/prefsHooks.h"
#include "scan/driveTexts.h"
#include "system/debug.h"

namespace {

using clockType = std::chrono::steady_clock;

// Milliseconds since the mark; the mark moves on, so that each timing line
// measures its own step.
uint32_t lap(clockType::time_point* mark) {
  auto now = clockType::now();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - *mark).count();
  *mark = now;
  return static_cast<uint32_t>(ms);
}

bool isSep(char16_t c) { return c == u'/' || c == u'\\'; }

bool isSharePath(std::u16string_view v) { return v.size() >= 2 && isSep(v[0]) && isSep(v[1]); }

// Copies a text into a fixed field, cut to its size, NUL-terminated.
void setField(char16_t* field, uint32_t chars, std::u16string_view v) {
  size_t n = std::min<size_t>(v.size(), chars - 1);
  std::memcpy(field, v.data(), n * sizeof(char16_t));
  field[n] = 0;
}


strBlock blockOf(std::u16string_view v) { return strFromView(v); }

// The share text in one form: '/' for every separator, no trailing one.
std::u16string uncForm(std::u16string_view v) {
  std::u16string u(v);
  for (char16_t& c : u)
    if (c == u'\\') c = u'/';
  while (u.size() > 2 && u.back() == u'/') u.pop_back();
  return u;
}

// The key by which share texts compare.
std::u16string uncKey(std::u16string_view v) { return drvFolded(uncForm(v), false); }

// The local path of a share path: the mount point of the mounted network
// share whose source is the longest prefix of the path, and the rest of the
// path below it. In a path written with backslashes (as Windows stores it)
// every backslash is a separator; in one written with '/' a backslash is
// part of a name. Empty when no such share is mounted.
std::string localOfShare(std::u16string_view path, pf::mountEntry* mount = nullptr) {
  std::u16string p(path);
  bool windowsForm = path.size() >= 2 && path[0] == u'\\' && path[1] == u'\\';
  if (windowsForm)
    for (char16_t& c : p)
      if (c == u'\\') c = u'/';
  std::u16string pKey = uncKey(p);
  std::vector<pf::mountEntry> table = pf::readMountTable();
  const pf::mountEntry* best = nullptr;
  size_t bestLen = 0;
  for (const pf::mountEntry& m : table) {
    if (!pf::isNetworkFs(m.fsType)) continue;
    std::u16string unc = uncKey(drvNameText(pf::uncOfSource(m.fsType, m.source)));
    if (unc.size() < 3 || unc.size() > pKey.size() || unc.size() <= bestLen) continue;
    bool boundary = pKey.size() == unc.size() || pKey[unc.size()] == u'/' || unc.back() == u'/';
    if (boundary && pKey.compare(0, unc.size(), unc) == 0) {
      best = &m;
      bestLen = unc.size();
    }
  }
  if (!best) return {};
  if (mount) *mount = *best;
  std::string rest = strToFileName(std::u16string_view(p).substr(bestLen));
  while (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
  std::string local = best->mountPoint;
  if (!rest.empty()) local += (local == "/" ? "" : "/") + rest;
  return local;
}

// The byte form the platform layer is asked with: the local path of a share
// path, the path's own bytes otherwise (also a relative one). Empty when a
// share is not mounted.
std::string localPathOf(const strBlock& path) {
  std::u16string_view v = strView(path);
  return isSharePath(v) ? localOfShare(v) : strToFileName(v);
}

int driveTypeOf(pf::driveClass k) {
  switch (k) {
    case pf::driveClass::optical: return dtCdRom;
    case pf::driveClass::removable:
    case pf::driveClass::floppy: return dtRemovable;
    case pf::driveClass::network: return dtRemote;
    case pf::driveClass::ramDisk: return dtRamDisk;
    case pf::driveClass::fixed: break;
  }
  return dtFixed;
}

statusCode statusOfSizes(uint32_t err) {
  if (err == pf::errSuccess) return stOk;
  return err == pf::errAccessDenied ? stAccessDenied : stFail;
}

// The sizes of a volume by its local path. A network share is asked by its
// mount point on a worker with the time-out, so that all paths of one dead
// share wait for the one probe that hangs.
uint32_t sizesOf(const std::string& local, const std::string& shareMount, uint64_t* total, uint64_t* free) {
  if (local.empty()) return pf::errBadNetPath;
  if (pf::isDeviceRoot(local)) return pf::errNotReady;
  if (!shareMount.empty()) return pf::sizesWithin(shareMount.c_str(), drvNetProbeMs, total, free);
  return pf::volumeProbe().sizes(local.c_str(), total, free);
}

statusCode volumeSizes(const strBlock& root, const std::string& local, const std::string& shareMount,
                       uint64_t* total, uint64_t* free, uint32_t* sysError, bool log) {
  uint64_t t = 0, f = 0;
  uint32_t err = sizesOf(local, shareMount, &t, &f);
  pf::setLastError(err);
  if (err != pf::errSuccess) {
    if (sysError) *sysError = err;
    return statusOfSizes(err);
  }
  if (total) *total = t;
  if (free) *free = f;
  if (log)
    logMsgStr(logDetail, root, "called pGetDiskFreeSpaceExW... ", 0, static_cast<int64_t>(t), static_cast<int64_t>(f),
              LOGSRC, __LINE__);
  return stOk;
}

struct probeOptions {
  uint32_t drive = 0;
  bool withScsi = false;
  bool timing = false;
  const strBlock* sizePath = nullptr;  // drveGetPathInfo: the sizes of the path itself
};

void clearRecord(drvInfo* d) {
  std::memset(d, 0, sizeof *d);
  d->noVolume = 1;
  d->scsiState = drvScsiNotAsked;
}

void setRoot(drvInfo* d, const std::string& root) {
  if (root.size() >= drvRootBytes) return;  // no mount point is that long
  std::memcpy(d->rootPath, root.data(), root.size());
  d->rootPath[root.size()] = 0;
}

// Label, serial and file system of a drive's volume; false when it has none.
bool readVolumeInfo(const pf::driveEntry& e, drvInfo* d) {
  std::string fsName;
  uint32_t flags = 0;
  if (e.state == pf::mediumState::empty) return false;
  if (e.state == pf::mediumState::audio) {
    fsName = "CDFS";
  } else {
    pf::volumeIds ids;
    bool known = !e.device.empty() && pf::volumeProbe().ids(e.device, &ids);
    // A FUSE driver (ntfs-3g) mounts as "fuseblk": the volume tells its own type.
    std::string type = e.fsType == "fuseblk" && known && !ids.type.empty() ? ids.type : e.fsType;
    fsName = pf::windowsFsName(type, ids.version);
    if (known) {
      d->volumeSerial = pf::windowsSerial(type, ids.uuid);
      setField(d->volumeName, drvNameChars, drvTakeText(strFromUtf8(ids.label)));
    }
    if (fsName == "NTFS") flags = 0x20;  // NTFS 5 volumes report quotas
  }
  std::u16string n = drvNameText(fsName);
  setField(d->fileSystemName, drvNameChars, n);
  d->fileSystemCode = cnvFileSystemCode(d->fileSystemName, flags);
  return true;
}

void setShare(drvInfo* d, std::u16string_view unc) {
  setField(d->uncPath, drvUncChars, unc);
  strBlock u = blockOf(unc);
  strBlock server = drveUncServer(u), share = drveUncShare(u);
  setField(d->uncServer, drvNameChars, strView(server));
  setField(d->uncShare, drvNameChars, strView(share));
  memFreeDA(&server);
  memFreeDA(&share);
  memFreeDA(&u);
}

// Fills the record of one drive (the steps of drvGdI). True when a network
// share did not answer in time.
bool probeDrive(const pf::driveEntry* e, drvInfo* d, const probeOptions& o) {
  clockType::time_point mark = clockType::now();
  clearRecord(d);
  if (!e) {
    d->driveType = dtNoRoot;
    return false;
  }
  setRoot(d, e->root);
  strBlock root = drveRootOf(*d);
  d->driveType = static_cast<uint32_t>(driveTypeOf(e->kind));
  // Removable only what the system says is: the drive's class (the disk's
  // removable or hot-plug flag, a USB or MMC bus, an optical or floppy
  // drive), never a volume's small size.
  const bool removable = e->kind == pf::driveClass::removable || e->kind == pf::driveClass::optical ||
                         e->kind == pf::driveClass::floppy;
  d->removable = removable ? 1 : 0;
  if (o.timing)
    logFmt(logDetail, LOGSRC, __LINE__, "drvGdI: GetDriveType - %s: %lu %lums", root, d->driveType, lap(&mark));

  bool timedOut = false;
  if (!readVolumeInfo(*e, d)) {
    if (o.timing) logFmt(logDetail, LOGSRC, __LINE__, "drvGdI: GetVolumeInfo failed! - %s: %lums", root, lap(&mark));
  } else {
    if (o.timing) logFmt(logDetail, LOGSRC, __LINE__, "drvGdI: GetVolumeInfo - %s: %lums", root, lap(&mark));
    uint64_t total = 0, free = 0;
    uint32_t err = 0;
    statusCode st;
    std::string shareMount = e->kind == pf::driveClass::network ? e->root : std::string();
    if (e->state == pf::mediumState::audio) {
      // No file system: the disc's capacity as the drive reports it, nothing free.
      total = pf::diskBytes(e->disk);
      st = stOk;
    } else if (o.sizePath) {
      st = volumeSizes(*o.sizePath, localPathOf(*o.sizePath), shareMount, &total, &free, &err, false);
    } else {
      st = volumeSizes(root, e->root, shareMount, &total, &free, &err, o.timing);
    }
    if (st != stOk) {
      logErr(st, LOGSRC, __LINE__, err);
      timedOut = err == pf::errSemTimeout;
    }
    if (o.timing) logFmt(logDetail, LOGSRC, __LINE__, "drvGdI: GetVolumeSizes - %s: %lums", root, lap(&mark));
    if (st == stOk) {
      d->totalBytes = total;
      d->freeBytes = free;
      d->mediaKind = cnvMediaKind(static_cast<int>(d->driveType), total);
      d->noVolume = 0;
    }
  }

  if (d->mediaKind == mkServerDisk) {
    std::u16string_view given = o.sizePath ? strView(*o.sizePath) : std::u16string_view();
    std::u16string unc = isSharePath(given) ? uncForm(given) : drvNameText(pf::uncOfSource(e->fsType, e->source));
    if (o.timing) {
      strBlock u = blockOf(unc);
      logMsgStr(logDetail, u, "drvGdI: GetUNC4Drive - ", 0, o.drive, lap(&mark), LOGSRC, __LINE__);
      memFreeDA(&u);
    }
    if (!unc.empty()) setShare(d, unc);
  }

  if (o.withScsi) {
    statusCode st = pf::scsiAddress(e->disk, d->scsiAddress) ? stOk : stFail;
    if (o.timing) logFmt(logDetail, LOGSRC, __LINE__, "drvGdI: GetHardwareInfos - %s: %lums", root, lap(&mark));
    d->scsiState = st == stOk ? drvScsiValid : drvScsiNone;
    if (st != stOk) std::memset(d->scsiAddress, 0xFF, 4);
  }
  memFreeDA(&root);
  return timedOut;
}

// The drive table with the floppies, whose positions come after all others.
std::vector<pf::driveEntry> driveTable() { return pf::listDriveEntries(true); }

}  // namespace

// ---- free space ----------------------------------------------------------------------

statusCode drveVolumeSizes(const strBlock& root, uint64_t* total, uint64_t* free, uint32_t* sysError, bool log) {
  if (strView(root).empty()) {
    if (sysError) *sysError = pf::errInvalidParameter;
    return stFail;
  }
  std::string local = localPathOf(root);
  pf::driveEntry e;
  bool network = !local.empty() && local[0] == '/' && pf::driveOfPath(local, &e) && e.kind == pf::driveClass::network;
  return volumeSizes(root, local, network ? e.root : std::string(), total, free, sysError, log);
}

statusCode drveGetFreeSpace(const strBlock& path, uint64_t* total, uint64_t* free, uint32_t* sysError) {
  return drveVolumeSizes(path, total, free, sysError, false);
}

// ---- drive records ----------------------------------------------------------------------

strBlock drveRootOf(const drvInfo& d) {
  return strFromFileName(std::string_view(d.rootPath, strnlen(d.rootPath, drvRootBytes)));
}

statusCode drvGdI(uint32_t drive, drvInfo* out, bool withScsi, bool timingLog) {
  if (!out) return stInvalid;
  std::vector<pf::driveEntry> t = driveTable();
  probeOptions o;
  o.drive = drive;
  o.withScsi = withScsi;
  o.timing = timingLog;
  probeDrive(drive < t.size() ? &t[drive] : nullptr, out, o);
  return stOk;
}

statusCode drveGetPathInfo(const strBlock& path, drvInfo* out) {
  if (!out) return stInvalid;
  std::u16string_view v = strView(path);
  pf::mountEntry share;
  std::string local = isSharePath(v) ? localOfShare(v, &share) : strToFileName(v);
  pf::driveEntry e;
  bool found = false;
  if (!local.empty()) {
    // A drive's own root (a mount point, or the device node of an empty drive) first.
    for (pf::driveEntry& d : driveTable())
      if (d.root == local) {
        e = d;
        found = true;
        break;
      }
    if (!found) found = pf::driveOfPath(local, &e);
  }
  probeOptions o;
  o.sizePath = &path;
  probeDrive(found ? &e : nullptr, out, o);
  if (isSharePath(v)) out->rootPath[0] = 0;
  return stOk;
}

namespace {

DA* listProbed(DA* list, const std::vector<pf::driveEntry>& t, bool withScsi, bool* removableScsi, bool timingLog) {
  auto d = std::make_unique<drvInfo>();
  probeOptions o;
  o.withScsi = withScsi;
  o.timing = timingLog;
  for (uint32_t i = 0; i < t.size(); ++i) {
    o.drive = i;
    clockType::time_point start = clockType::now();
    bool timedOut = probeDrive(&t[i], d.get(), o);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clockType::now() - start).count();
    d->probeMs = timedOut || ms >= drvProbeMsMax ? drvProbeMsMax : static_cast<uint16_t>(ms);
    if (memAppendDA(list, d.get()) != stOk) break;
    if (removableScsi && d->removable && d->scsiState == drvScsiValid) *removableScsi = true;
  }
  return list;
}

}  // namespace

DA* drveListDrives(DA* list, bool withScsi, bool* removableScsi, bool includeA, bool timingLog) {
  if (!list) return list;
  if (removableScsi) *removableScsi = false;
  if (memInitDA(list, sizeof(drvInfo), drvListCapacity, false) != stOk) return list;
  return listProbed(list, pf::listDriveEntries(includeA), withScsi, removableScsi, timingLog);
}

DA* drveListRamVolumes(DA* list) {
  if (!list) return list;
  if (memInitDA(list, sizeof(drvInfo), drvListCapacity, false) != stOk) return list;
  return listProbed(list, pf::listRamVolumes(), false, nullptr, false);
}

statusCode drveWaitNewMedia(uint32_t drive, uHandle cancel) {
  auto d = std::make_unique<drvInfo>();
  for (;;) {
    std::vector<pf::driveEntry> t = driveTable();
    if (drive < t.size()) {
      const pf::driveEntry& e = t[drive];
      // An optical drive tells cheaply whether a disc is in; only then is it probed.
      bool look = e.kind != pf::driveClass::optical || pf::volumeProbe().driveStatus(e.device.c_str()) == pf::cdsDiscOk;
      if (look) {
        probeOptions o;
        o.drive = drive;
        probeDrive(&e, d.get(), o);
        if (!d->noVolume) {
          logMsg(logDetail, "completed waiting4newMedia", drive, 0, LOGSRC, __LINE__);
          return stOk;
        }
      }
    }
    if (cancel) {
      unsigned which = 0;
      if (pf::waitAny(&cancel, 1, drvWaitPollMs, &which) == pf::waitResult::signalled) return stCancelled;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(drvWaitPollMs));
    }
  }
}

// ---- path kinds and share paths ------------------------------------------------------------

statusCode drveIsNetPath(const strBlock& path) {
  std::u16string_view v = strView(path);
  if (v.empty()) return -1;
  if (isSharePath(v)) return stSharePath;
  std::string p = strToFileName(v);
  if (p[0] != '/') return 0;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  if (pf::isDeviceRoot(p) || pf::mountPointOf(p) == p) return stVolumeRootPath;
  auto d = std::make_unique<drvInfo>();
  drveGetPathInfo(path, d.get());
  return d->mediaKind == mkServerDisk || d->mediaKind == mkCdRom ? stNetOrCdPath : 0;
}

strBlock drveUncOfDrive(uint32_t drive) {
  std::vector<pf::driveEntry> t = driveTable();
  if (drive >= t.size() || t[drive].kind != pf::driveClass::network) return strFromView(u"");
  return strFromView(drvNameText(pf::uncOfSource(t[drive].fsType, t[drive].source)));
}

strBlock drveUncServer(const strBlock& unc) {
  std::u16string_view v = strView(unc);
  for (size_t i = 0; i + 1 < v.size(); ++i) {
    if (!isSep(v[i]) || !isSep(v[i + 1])) continue;
    size_t start = i + 2, end = start;
    while (end < v.size() && !isSep(v[end])) ++end;
    return end < v.size() ? strFromView(v.substr(start, end - start)) : strFromView(u"");
  }
  return strFromView(u"");
}

strBlock drveUncShare(const strBlock& unc) {
  std::u16string_view v = strView(unc);
  strBlock server = drveUncServer(unc);
  bool has = strLength(server) > 0;
  memFreeDA(&server);
  if (!has) return strFromView(u"");
  size_t i = 0;
  while (i + 1 < v.size() && !(isSep(v[i]) && isSep(v[i + 1]))) ++i;
  size_t start = i + 2;
  while (start < v.size() && !isSep(v[start])) ++start;
  size_t end = ++start;
  while (end < v.size() && !isSep(v[end])) ++end;
  return strFromView(v.substr(start, end - start));
}

bool drveUncEqual(std::u16string_view a, std::u16string_view b) { return uncKey(a) == uncKey(b); }

std::string drveLocalPath(const strBlock& path) {
  std::string local = localPathOf(path);
  return !local.empty() && local[0] == '/' ? local : std::string();
}

bool drvePathKind(const strBlock& path, strBlock* root) {
  std::u16string_view v = strView(path);
  std::string mount;
  if (isSharePath(v)) {
    pf::mountEntry m;
    if (localOfShare(v, &m).empty()) return false;
    mount = m.mountPoint;
  } else {
    mount = pf::mountPointOf(strToFileName(v));
    if (mount.empty()) return false;
  }
  if (root) *root = strFromFileName(mount);
  return true;
}

statusCode drveScsiAddress(uint32_t drive, uint8_t out[4]) {
  if (!out) return stInvalid;
  std::vector<pf::driveEntry> t = driveTable();
  if (drive < t.size() && pf::scsiAddress(t[drive].disk, out)) return stOk;
  std::memset(out, 0xFF, 4);
  return stFail;
}

void drveRegisterHooks() {
  prefsDriveHooks h{};
  h.isNetPath = drveIsNetPath;
  h.shellOpenPath = drveShellOpenPath;
  setPrefsDriveHooks(&h);
  dbDriveHooks d{};
  d.catalogPath = [](uint32_t catId, strBlock* path) { return drveCatalogPath(catId, path, nullptr, nullptr); };
  d.uncShare = drveUncShare;
  d.itemPath = [](const Token* t, bool ask) {
    Token copy = *t;
    return drveGtlfp(&copy, ask, false, 0, nullptr, nullptr, false, false);
  };
  d.xmpSidecar = scnSidecarDate;
  dbSetDriveHooks(&d);
  lsStorageHooks ls{};
  ls.freeSpace = [](const strBlock& path, uint64_t* total, uint64_t* free) {
    return drveGetFreeSpace(path, total, free, nullptr);
  };
  lsSetStorageHooks(&ls);
  lsVolumeHooks v{};
  v.resolveLink = [](const strBlock& path) { return drveResolveLink(path); };
  v.volumeOf = [](const strBlock& path, lsVolumeFacts* out) -> statusCode {
    auto d = std::make_unique<drvInfo>();
    drveGetPathInfo(path, d.get());
    if (!out || !d->rootPath[0]) return stFail;
    out->root = strFromFileName(d->rootPath);
    out->volumeName = strFromWide(d->volumeName);
    out->uncPath = d->uncPath[0] ? drveUncToStored(d->uncPath) : strFromView(u"");
    out->uncShare = strFromWide(d->uncShare);
    out->fileSystemCode = d->fileSystemCode;
    out->driveType = d->driveType;
    out->totalBytes = d->totalBytes;
    out->freeBytes = d->freeBytes;
    return stOk;
  };
  v.diskId = [](const strBlock& path) {
    strBlock id{};
    drveReadDiskId(path, &id);
    return id;
  };
  lsSetVolumeHooks(&v);
}

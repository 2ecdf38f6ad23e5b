// catalogFile: adding catalogs to the list, and the header scan of the catalog folder.
#include <atomic>
#include <mutex>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "catalogfiles/catalogFile.h"
#include "core/conversion.h"
#include "core/log.h"
#include "core/upcalls.h"
#include "database/dbCatFolders.h"
#include "database/dbCatNames.h"
#include "database/dbCodes.h"
#include "database/dbSave.h"
#include "database/tokenEngine.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/uiServices.h"

namespace {

// A status other than stOk makes fileEntries fail its opening for writing of the file named in
// g_openFailureName.
std::atomic<statusCode> g_openFailure{stOk};
// Counts each damaged file, while the path list stops at its limit: 25 damaged files give a count
// of 25 and 20 paths.
std::atomic<uint32_t> g_damaged{0};
// The paths of the damaged catalog files of the last scan, the first
// kDamagedPathsKept of them.
constexpr size_t kDamagedPathsKept = 20;
// Guards the path list. The count is a separate atomic raised before the path is added, so a
// reader on another thread may briefly see it ahead of the list.
std::mutex g_damagedMutex;
std::vector<std::string> g_damagedPaths;
std::string g_openFailureName;  // set by tests before a scan

using clock = std::chrono::steady_clock;


// The step number tells where an addition failed: 22 is renumbering the entries, 23 storing the
// file name, 24 and 25 the database addition, with 25 for a plain stFail. The caller passes its
// own line, so the log points there and not here.
void logStep(statusCode st, const strBlock* fileName, int step, uint32_t catId, int line) {
  logErr(st, LOGSRC, line, catId);
  logMsgStr(logNormal, fileName ? strDuplicateTemp(*fileName) : strFromView(u"", true), "lsAddCatHeader: failed ",
            step, catId, st, LOGSRC, line);
}

// Folds ASCII capitals alone, so "Trip.LNK" matches whatever the locale.
bool endsWithLnk(const std::string& name) {
  if (name.size() < 4) return false;
  std::string end = name.substr(name.size() - 4);
  for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return end == ".lnk";
}


// One scan: its statistics, and the folders being walked (device and inode),
// so that a link back into them is not walked again.
struct walker {
  bool splash;
  // Null when the caller wants no statistics; count then does nothing.
  catScanStats* stats;
  std::vector<std::pair<uint64_t, uint64_t>> chain;

  void count(uint32_t which, uint32_t n = 1) {
    if (stats) stats->v[which] += n;
  }
  // Looks at the folders now being walked and not at those already finished. Two links side by
  // side to one folder are therefore both walked, while a link to a parent is stopped.
  bool onChain(const pf::fileInfo& fi) const {
    for (const auto& [dev, ino] : chain)
      if (dev == fi.device && ino == fi.inode) return true;
    return false;
  }
};

statusCode walkFolder(walker& w, int fd, const std::u16string& path, uint32_t depth, uint32_t parent);

// A symbolic link's target made absolute against the link's folder, with
// "." and ".." folded, as AutoSync compares it.
std::u16string absoluteTarget(const std::u16string& folder, const std::string& target) {
  // An empty target stays empty, which fileEntries takes as not being a link. With the folder
  // "/cat/a/", the target "../b/x" becomes "/cat/b/x".
  std::u16string t = strTakeText(strFromFileName(target));
  return t.empty() ? t : lsFoldPath(t, folder);
}

// A shortcut to a folder: the folder walked in place as a linked catalog folder.
statusCode walkLinkedFolder(walker& w, const std::u16string& target, const pf::fileInfo& fi,
                            const std::u16string& linkName, uint32_t parent) {
  // Checked before a folder record is made, so a loop leaves no entry in the list. It counts as
  // success, and the scan goes on.
  if (w.onChain(fi)) {
    logMsgStr(logNormal, strFromView(target, true), "loadCatHeaders: shortcut leads back into the walked folders, skipped: ",
              0, parent, 0, LOGSRC, __LINE__);
    return stOk;
  }
  strBlock t = strFromView(target);
  uint32_t id = 0;
  statusCode st = lsNewCatFldFromDisk(t, parent, &id);
  memFreeDA(&t);
  // A linked folder that can't be added is passed over without ending the scan.
  if (st != stOk || id == 0) return stOk;
  dbLockCatFld(id);
  dbSetCatFldText(id, cfShortcutName, linkName);
  dbSetCatFldText(id, cfShortcutTarget, target);
  int sub = -1;
  // The folder record already exists here and stays in the list without contents when its target
  // can't be opened.
  if (pf::openFolderFd(-1, strToFileName(target).c_str(), &sub) != pf::errSuccess) return stOk;
  w.chain.emplace_back(fi.device, fi.inode);
  // The splash count is switched on for the linked folder whatever the caller asked for, and put
  // back afterwards for the rest of the scan.
  const bool splash = w.splash;
  w.splash = true;
  st = walkFolder(w, sub, lsWithSlash(target), 1, id);
  w.splash = splash;
  w.chain.pop_back();
  pf::closeFolderFd(sub);
  return st;
}

// The file pass over one open folder.
statusCode fileEntries(walker& w, int fd, const std::u16string& path, uint32_t parent) {
  // started is reset at each stage, so that listing, opening, loading and the work after it are
  // timed apart.
  auto started = clock::now();
  std::vector<pf::folderEntry> entries;
  const uint32_t e = pf::listFolderFd(fd, &entries, true);
  w.count(scanMsListing, msSince(started));
  // A folder that has vanished counts as empty. One that holds just subfolders does not, as these
  // are entries too; they are skipped below.
  if (e == pf::errFileNotFound || (e == pf::errSuccess && entries.empty())) {
    w.count(scanEmptyFolders);
    return stOk;
  }
  if (e != pf::errSuccess) {
    logMsg(logNormal, "loadCatHeaders: fff failed!", e, e, LOGSRC, __LINE__);
    return stFail;
  }
  for (const pf::folderEntry& entry : entries) {
    if (entry.isFolder || lsNeverACatalog(entry.name)) {
      w.count(scanSkipped);
      continue;
    }
    w.count(scanFilesFound);
    started = clock::now();
    const std::u16string name = strTakeText(strFromFileName(entry.name));
    std::u16string filePath = path + name, target;
    bool shortcut = false;
    pf::fileInfo targetInfo;
    // A symbolic link is read through the open folder, a .lnk file through the volume hooks. If
    // the hook returns nothing, the .lnk file is treated like any other file.
    if (entry.isLink) {
      target = absoluteTarget(path, pf::linkTargetAt(fd, entry.name.c_str()));
    } else if (endsWithLnk(entry.name)) {
      strBlock p = strFromView(filePath);
      target = strTakeText(lsVolumeUp().resolveLink(p));
      memFreeDA(&p);
    }
    if (!target.empty()) {
      // A target that is no path here (every Windows path) is missing.
      const bool there = target[0] == u'/' && pf::infoOfPath(strToFileName(target).c_str(), &targetInfo) == pf::errSuccess;
      // A link to a folder gets its whole tree walked here, even when the caller asked for the
      // files of one folder only.
      if (there && targetInfo.isFolder) {
        statusCode st = walkLinkedFolder(w, target, targetInfo, name, parent);
        if (st != stOk) return st;
        continue;
      }
      logMsgStr(logDetail, strFromView(target, true), "found catalog file shortcut (.lnk) in database... ", 0x2E4C4E4B,
                there && targetInfo.isFolder, 0, LOGSRC, __LINE__);
      // A .lnk file whose target is missing goes on with shortcut false, so the file itself is
      // opened and tried as a catalog. A symbolic link has no contents of its own to try.
      if (there) {
        shortcut = true;
      } else if (entry.isLink) {
        // Nothing to open behind a link whose target is gone.
        w.count(scanOtherFiles);
        w.count(scanMsOpening, msSince(started));
        continue;
      }
    }

    // Open for reading and writing, else for reading only.
    pf::fileHandle file = pf::noFile;
    bool writable = true;
    auto open = [&](bool write) {
      // The injected failure hits the opening for writing only, so the second try for reading can
      // still succeed.
      if (write && g_openFailure.load() != stOk && entry.name == g_openFailureName) return g_openFailure.load();
      if (shortcut) {
        strBlock p = strFromView(target);
        statusCode st = feOpen(p, &file, write, 0, false);
        memFreeDA(&p);
        return st;
      }
      // Opened by name relative to the folder's handle; a shortcut's target lies elsewhere and
      // needs its full path.
      return feOpenAt(fd, entry.name, &file, write, false);
    };
    statusCode st = open(true);
    // Only these two failures get a second try for reading. Any other, such as a vanished file,
    // counts as failed at once.
    if (st == stAccessDenied || st == stSharingViolation) {
      writable = false;
      st = open(false);
    }
    w.count(scanMsOpening, msSince(started));
    if (st != stOk) {
      logMsgStr(logNormal, strFromView(filePath, true), "file could not even be read or opened: ", st, parent, 0,
                LOGSRC, __LINE__);
      w.count(scanFailed);
      continue;
    }
    started = clock::now();
    CatHeader h = lsEmptyHeader();
    FDA texts{};
    // For a shortcut the loaders and messages get the target's path, since that is the file
    // actually open.
    strBlock shown = strFromView(shortcut ? target : filePath);
    uint32_t timing[2] = {0, 0};
    st = loadCatHeader(file, writable, &h, true, &shown);
    // Kept before st is overwritten, so lsCatalogDamage can tell a bad header from bad contents
    // behind a good one.
    const bool headerRead = st == stOk;
    if (st == stOk) st = loadCatalog(file, shown, writable, &h, &texts, w.stats ? timing : nullptr, true);
    if (st != stOk) {
      // A catalog the user would miss: named, with the reason.
      if (const char* why = lsCatalogDamage(file, shortcut ? target : name, st, headerRead)) {
        const std::string line = std::string("damaged catalog file ignored (") + why + "): ";
        logMsgStr(logNormal, strDuplicateTemp(shown), line.c_str(), lsTypeCatalog7, st, parent, LOGSRC, __LINE__);
        w.count(scanDamaged);
        g_damaged.fetch_add(1);
        std::lock_guard lock(g_damagedMutex);
        if (g_damagedPaths.size() < kDamagedPathsKept) g_damagedPaths.push_back(strToFileName(shown));
      }
    }
    memFreeDA(&shown);
    w.count(scanMsLoading, msSince(started));
    // Both stay 0 when no statistics are wanted or the header could not be read.
    w.count(scanMsLoadFirst, timing[0]);
    w.count(scanMsLoadSecond, timing[1]);
    started = clock::now();
    if (st != stOk) {
      // Freed here because the texts never reach lsAddCatHeader, which frees them in the other
      // branch.
      memFreeFDA(&texts);
      w.count(scanOtherFiles);
    } else {
      pf::fileInfo fi;
      // Taken from the file's own attributes and not from writable: a file that was merely in use
      // by another program was opened for reading but is not thereby marked read-only.
      h.fileReadOnly = pf::infoOfHandle(file, &fi) == pf::errSuccess && fi.readOnly;
      strBlock nameText = strFromView(name);
      // A link "Trip.lnk" to "/data/trip.cat" gets "Trip.lnk" as file name, "/data/trip.cat" as
      // target and "trip.cat" as shortcut file name, the same three entries that lsReloadCatalog
      // restores. The id used here is provisional; lsAddCatHeader renumbers the entries.
      if (shortcut) {
        h.viaShortcut = 1;
        strBlock t = strFromView(target), targetName = strFromView(target.substr(target.find_last_of(u'/') + 1));
        lsSetEntry(&texts, h.catalogId, ceFileName, nameText);
        lsSetEntry(&texts, h.catalogId, ceShortcutTarget, t);
        lsSetEntry(&texts, h.catalogId, ceShortcutFileName, targetName);
        memFreeDA(&t);
        memFreeDA(&targetName);
      }
      // Neither saves nor posts an event for a scanned catalog. With setFileName false, nameText
      // serves only the failure log.
      lsAddCatHeader(&h, &texts, parent, &nameText, false, nullptr, false, 0, false, false);
      memFreeDA(&nameText);
      w.count(scanHeaders);
      if (!writable) w.count(scanReadOnly);
      w.count(h.format == catFormatOldest ? scanKind1 : h.format == catFormat64 ? scanKind4 : scanKind23);
    }
    feClose(file);
    w.count(scanMsAfter, msSince(started));
    if (w.splash) uiUp().splashCount(dbCatCount());
  }
  return stOk;
}

// Handles the files of a folder first and then, from a second listing, its subfolders, each added
// to the database before it is entered so that its contents find their parent id. Any status but
// stOk passed up from below ends the whole scan.
statusCode walkFolder(walker& w, int fd, const std::u16string& path, uint32_t depth, uint32_t parent) {
  w.count(scanFolders);
  statusCode st = fileEntries(w, fd, path, parent);
  if (st != stOk) return st;
  auto started = clock::now();
  std::vector<pf::folderEntry> entries;
  const uint32_t e = pf::listFolderFd(fd, &entries, true);
  w.count(scanMsListing, msSince(started));
  if (e != pf::errSuccess && e != pf::errFileNotFound) {
    logMsg(logNormal, "loadCatHeaders: ffd failed!", e, e, LOGSRC, __LINE__);
    return stFail;
  }
  (void)depth;
  for (const pf::folderEntry& entry : entries) {
    // Links are shortcuts, handled in the file pass; the shared database's folder is no catalog folder.
    if (!entry.isFolder || entry.isLink || entry.name == "Shared.Database.Information") continue;
    int sub = -1;
    // A subfolder that can't be opened, perhaps for lack of rights, is skipped and the scan goes
    // on with the next one.
    if (pf::openFolderFd(fd, entry.name.c_str(), &sub) != pf::errSuccess) {
      std::printf("\nSkipping subdirectory: %s\n", entry.name.c_str());
      continue;
    }
    pf::fileInfo fi;
    pf::infoOfHandle(sub, &fi);
    if (w.onChain(fi)) {
      pf::closeFolderFd(sub);
      continue;
    }
    const std::u16string name = strTakeText(strFromFileName(entry.name));
    const std::u16string subPath = path + name + u'/';
    folderInfo info;
    uint32_t infoTime = 0;
    strBlock p = strFromView(subPath);
    const bool hasInfo = lsReadFolderInfo(p, &info, &infoTime) == stOk;
    memFreeDA(&p);
    catFld r{};
    if (hasInfo) {
      r.folderStamp = info.stamp;
      r.infoWord = info.secondStamp;
      r.label = info.label;
      r.infoDate = infoTime;
      r.infoByteA = info.byteA;
      r.expanded = info.byteB;
    }
    // A stamp of 0 or 0xFFFFFFFF counts as none, just like missing folder information. The label,
    // date and other values read from existing information are kept, and only the stamp is
    // replaced.
    const bool newInfo = !hasInfo || r.folderStamp == 0 || r.folderStamp == 0xFFFFFFFFu;
    if (newInfo) r.folderStamp = lsNewFolderStamp(name);
    r.folderId = dbNextCatFldId();
    r.parentId = parent;
    r.created = lsLocalRwTime(entry.info.created);
    r.modified = lsLocalRwTime(entry.info.modified);
    r.editable = 1;
    st = dbAddCatFld(r);
    if (st == stOk) st = dbSetCatFldText(r.folderId, cfName, name);
    if (st == stOk && hasInfo && !info.text.empty()) st = dbSetCatFldText(r.folderId, cfComment, info.text);
    // Unlike an unreadable subfolder, a failure of the database ends the scan. The subfolder's
    // handle must be closed on each way out of the loop body.
    if (st != stOk) {
      logErr(st, LOGSRC, __LINE__, r.folderId);
      pf::closeFolderFd(sub);
      return stFail;
    }
    // Written after the folder was added, because lsWriteFolderInfo is given nothing but the
    // folder's id.
    if (newInfo && (st = lsWriteFolderInfo(r.folderId)) != stOk) {
      logErr(st, LOGSRC, __LINE__, r.folderId);
      pf::closeFolderFd(sub);
      return st;
    }
    // On the chain just while its own tree is walked. The pop comes before the status is tested,
    // so the chain is also right after a failure.
    w.chain.emplace_back(fi.device, fi.inode);
    st = walkFolder(w, sub, subPath, depth + 1, r.folderId);
    w.chain.pop_back();
    pf::closeFolderFd(sub);
    if (st != stOk) return st;
  }
  return stOk;
}

// Opens the folder and runs the walk or the file pass over it.
statusCode overFolder(const strBlock& folder, bool wholeTree, uint32_t depth, uint32_t parent, bool splash,
                      catScanStats* stats) {
  // The trailing slash is required: the walk builds paths by appending the bare name.
  const std::u16string path = lsWithSlash(std::u16string(strView(folder)));
  int fd = -1;
  const uint32_t e = pf::openFolderFd(-1, strToFileName(path).c_str(), &fd);
  if (e != pf::errSuccess) {
    logMsg(logNormal, "loadCatHeaders: fff failed!", e, e, LOGSRC, __LINE__);
    return stFail;
  }
  walker w{splash, stats, {}};
  pf::fileInfo fi;
  // The starting folder goes on the chain as well, so a link back to the top of the scan is
  // caught.
  if (pf::infoOfHandle(fd, &fi) == pf::errSuccess) w.chain.emplace_back(fi.device, fi.inode);
  // The folder count is raised in walkFolder, so a plain file pass does not count its own folder.
  const statusCode st = wholeTree ? walkFolder(w, fd, path, depth, parent) : fileEntries(w, fd, path, parent);
  pf::closeFolderFd(fd);
  return st;
}

}  // namespace

// Tells by the name alone, before a file is opened, that it can't be a catalog. Names shorter than
// two characters are fine, as compare stops at the end of the string.
bool lsNeverACatalog(const std::string& name) {
  return name == lsFolderInfoName || name == lsFolderInfoOldName || name.compare(0, 2, "._") == 0 ||
         pf::isTempBesideName(name) || dbIsKeptDamagedName(name);
}

// Makes the actual addition on the thread it is called on, directly from lsAddCatHeader or through
// lsRunCatRequest. Header and entries must not be null; both callers check this.
statusCode lsAddCatHeaderHere(CatHeader* header, FDA* entries, const strBlock* fileName) {
  const uint32_t id = header->catalogId;
  // Header and texts go in together: a failure leaves neither behind.
  const statusCode st = dbAddCatalog(*header, entries);
  if (st == stOk) return st;
  if (st == stFail) {
    logStep(st, fileName, 25, id, __LINE__);
  } else {
    logStep(st, fileName, 24, id, __LINE__);
    uint32_t low = 0, high = 0;
    // The check of the name table only feeds the log. The status returned is that of the addition,
    // and low and high stay 0 if there is no table.
    const statusCode check = dbCatNames() ? memCheckFDA(dbCatNames(), &low, &high, true) : statusCode{stFail};
    if (check != stOk) logErr(check, LOGSRC, __LINE__, id);
    logFmt(logNormal, LOGSRC, __LINE__, "catNames FDA append failed... (catID %lu(%lu/%lu), catNames %lu/%lu)", id,
           id, id, low, high);
  }
  return st;
}

// Takes over the entries: they are freed on every way out, even for a null header, so the caller
// must not use them again. The header gets the new id and parent written into it, while newId is
// set on success only.
statusCode lsAddCatHeader(CatHeader* header, FDA* entries, uint32_t parentFolderId, const strBlock* fileName,
                          bool save, blobWriter* writer, bool notify, int64_t notifyMode, bool setFileName,
                          bool viaUiThread, uint32_t* newId) {
  if (!header || !entries) {
    if (entries) memFreeFDA(entries);
    return stFail;
  }
  const uint32_t id = dbNextCatalogId();
  header->catalogId = id;
  header->parentFolderId = parentFolderId;
  // The entries still carry the id they were loaded with and would not belong to the new catalog.
  // An empty set has nothing to renumber.
  statusCode st = entries->data ? memSetFDAId(entries, id) : statusCode{stOk};
  if (st != stOk) {
    logStep(st, fileName, 22, id, __LINE__);
    memFreeFDA(entries);
    return st;
  }
  if (setFileName && fileName && strLength(*fileName)) {
    if ((st = lsSetEntry(entries, id, ceFileName, *fileName)) != stOk) {
      logStep(st, fileName, 23, id, __LINE__);
      memFreeFDA(entries);
      return st;
    }
  }
  if (viaUiThread && !shellUp().onUiThread()) {
    // Lives on this stack until postMessage returns, so the request must be finished by then.
    // result starts as stFail for the case that nobody answers.
    lsCatRequest r{lsRequestAddHeader, stFail, id, nullptr, false, Token{tokenKindCatalog, parentFolderId, id, dbNoCatalog, 0},
                   fileName, header, entries};
    shellUp().postMessage(appEventUiRequest, &r, 0);
    st = r.result;
  } else {
    st = lsAddCatHeaderHere(header, entries, fileName);
  }
  memFreeFDA(entries);  // used up by the addition; what an unanswered request left
  if (st != stOk) return st;
  if (newId) *newId = id;
  if (save) dbSaveCatalog(id, writer);
  lsCheckMemQuota(id);
  // Posted last, so that a receiver finds the catalog already in the list and, if asked for,
  // saved.
  if (notify) {
    Token t = dbCatToken(id);
    shellUp().postMessage(appEventCatalogAdded, &t, notifyMode);
  }
  return stOk;
}

void lsInjectCatalogOpenFailure(statusCode st, const std::string& name) {
  // The name is set before the status that switches the failure on. Passing stOk switches it off
  // again.
  g_openFailureName = name;
  g_openFailure.store(st);
}

uint32_t lsDamagedCatalogCount() { return g_damaged.load(); }

std::vector<std::string> lsDamagedCatalogPaths() {
  std::lock_guard lock(g_damagedMutex);
  return g_damagedPaths;
}

statusCode loadCatFolders(const strBlock& folder, uint32_t depth, uint32_t parentFolderId, bool showSplashCount,
                          catScanStats* stats) {
  // Depth 0 marks a new scan and clears the results of the last one; a deeper start adds to them.
  // The lock ends with this block, before the walk: fileEntries locks the same mutex for a damaged
  // file and would otherwise wait forever.
  if (depth == 0) {
    g_damaged.store(0);
    std::lock_guard lock(g_damagedMutex);
    g_damagedPaths.clear();
  }
  return overFolder(folder, true, depth, parentFolderId, showSplashCount, stats);
}

// Reads the files of this one folder without its real subfolders. The damaged count and paths are
// not reset, so its findings add to those of the last scan.
statusCode loadCatHeaders(const strBlock& folder, uint32_t parentFolderId, bool showSplashCount,
                          catScanStats* stats) {
  return overFolder(folder, false, 0, parentFolderId, showSplashCount, stats);
}

// From level 2 on the full line is logged for each scan. At level 1 a shorter one appears only for
// a notable scan: under half the files were headers, a file failed, or it took over 10 seconds.
// The half is rounded down, so 20 headers out of 41 files are still enough to stay silent, 19 are
// not.
void lsLogScanStats(const catScanStats& s) {
  const int32_t level = logLine::loggingLevel();
  const uint32_t* v = s.v;
  if (level >= 2) {
    logFmt(logDetail, LOGSRC, __LINE__,
           "%d files found in %d (%d) folders. Loaded %d headers (%d/%d/%d), ignored %d (%d) other files, while %d "
           "files failed! (%lums/%lums/%lums/%lums/%lums/%lums/%lums)",
           v[scanFilesFound], v[scanFolders], v[scanEmptyFolders], v[scanHeaders], v[scanKind1], v[scanKind23],
           v[scanKind4], v[scanOtherFiles], v[scanSkipped], v[scanFailed], v[scanMsListing], v[scanMsOpening],
           v[scanMsLoading], v[scanMsLoadFirst], v[scanMsLoadSecond], v[scanMsAfter], v[scanMsTotal]);
  } else if (level == 1 && (v[scanHeaders] < v[scanFilesFound] / 2 || v[scanFailed] > 0 || v[scanMsTotal] > 10000)) {
    logFmt(logNormal, LOGSRC, __LINE__,
           "%d files found in %d folders. Loaded %d headers, ignored %d other files, while %d files failed! "
           "(%lums/%lums/%lums)",
           v[scanFilesFound], v[scanFolders], v[scanHeaders], v[scanOtherFiles], v[scanFailed], v[scanMsListing],
           v[scanMsLoadFirst], v[scanMsTotal]);
  }
}

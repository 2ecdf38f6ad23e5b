// catalogFile: AutoSync, one catalog folder brought into step with its folder on disk.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "catalogfiles/catalogFile.h"
#include "catalogfiles/catalogFileSync.h"
#include "core/appEvents.h"
#include "core/log.h"
#include "core/upcalls.h"
#include "database/dbCatFolders.h"
#include "database/dbCatHeader.h"
#include "database/dbCatMatch.h"
#include "database/dbCatNames.h"
#include "database/dbCatValues.h"
#include "database/dbCodes.h"
#include "database/dbFieldIds.h"
#include "database/dbHooks.h"
#include "database/dbTokenLists.h"
#include "database/dbTokenPath.h"
#include "database/dbTokenValues.h"
#include "database/dbUnload.h"
#include "database/tokenEngine.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/prefsHooks.h"
#include "system/debug.h"
#include "system/fileEngine.h"

namespace {

// Five minutes: a linked folder or catalog whose target is missing is not deleted while its mark
// is younger than this.
constexpr uint32_t kGraceMs = 300000;
// Counted in entries, and the limit itself is still small: a folder of 1000 is treated normally,
// one of 1001 gets pauses in a running program, and at startup its search for new entries can be
// skipped.
constexpr uint64_t kBigFolder = 1000;
// Ten waits of four seconds: a pass gives up on a busy folder after about 40 seconds and 11 tries.
constexpr uint32_t kBusyWaits = 10;
constexpr uint32_t kBusyWaitMs = 4000;
constexpr uint32_t kSaveInPassMs = 120000;
// Given in place of the open error for things below a linked folder: the second one when the path
// is a network path, else the first.
constexpr statusCode stLinkedUnreachable = 22401, stShareUnreachable = 22402;
constexpr uint32_t kTypeMask = 0170000, kRegular = 0100000;

// Tests: the error the next examinations of a path give.
std::mutex g_injectLock;
std::string g_injectPath;
uint32_t g_injectError = 0;

// The look-ups of this pass by path go through here, so an injected error reaches them alike. The
// '/' at the end is cut off first, because POSIX path lookup goes through a symbolic link written
// as "link/" even when the link itself is asked for. With an injected error fi stays untouched, so
// callers may read it only after errSuccess.
uint32_t examine(const std::u16string& path, pf::fileInfo* fi, bool follow) {
  std::string p = strToFileName(path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  {
    std::lock_guard g(g_injectLock);
    if (g_injectError && p == g_injectPath) return g_injectError;
  }
  pf::fileInfo scratch;
  return pf::infoOfPath(p.c_str(), fi ? fi : &scratch, follow);
}

// Only "not found" says that a thing is gone; any other error (EIO, ESTALE,
// ENOTCONN, EACCES ...) leaves it out of reach for now.
bool gone(uint32_t err) { return err == pf::errFileNotFound || err == pf::errPathNotFound; }

// Counts attempts, failed ones too; relaxed order is enough because no other data depends on it.
std::atomic<uint64_t> g_opened{0};

statusCode openCounted(strBlock path, pf::fileHandle* fd, bool forWriting) {
  g_opened.fetch_add(1, std::memory_order_relaxed);
  return feOpen(path, fd, forWriting, 0, false);
}

// What the last look at a plain catalog file of a folder found, by its name:
// the file's identity, size and modification time, and the catalog it matched
// or was added as.
struct seenFile {
  // Device and inode notice a file that was replaced under the same name, size and times one that
  // was written in place.
  uint64_t size = 0, device = 0, inode = 0;
  int64_t sec = 0, nsec = 0;
  uint32_t catId = 0;
};
using seenFiles = std::unordered_map<std::string, seenFile>;

// Guards the map alone: a running pass works on entries it has taken out and needs no lock for
// them.
std::mutex g_seenLock;
std::unordered_map<uint32_t, seenFiles> g_seen;  // by folder id

// A folder's entries are taken out for the time of its pass (the busy mark
// keeps a second pass off the folder) and put back at its end.
seenFiles takeSeen(uint32_t folderId) {
  std::lock_guard g(g_seenLock);
  const auto it = g_seen.find(folderId);
  // Without entries the pass reads each catalog file again, which costs time but changes no
  // result.
  if (it == g_seen.end()) return {};
  seenFiles s = std::move(it->second);
  g_seen.erase(it);
  return s;
}

void putSeen(uint32_t folderId, seenFiles s) {
  std::lock_guard g(g_seenLock);
  // Replaces the folder's whole set, so names that are no longer in it are forgotten.
  g_seen[folderId] = std::move(s);
}

void forgetSeen(uint32_t folderId) {
  std::lock_guard g(g_seenLock);
  g_seen.erase(folderId);
}

seenFile seenOf(const pf::fileInfo& fi, uint32_t catId) {
  // Filled by position: the order here must stay that of the fields in seenFile.
  return {fi.size, fi.device, fi.inode, int64_t(fi.modified.tv_sec), int64_t(fi.modified.tv_nsec), catId};
}

bool sameFile(const seenFile& s, const pf::fileInfo& fi) {
  return s.size == fi.size && s.device == fi.device && s.inode == fi.inode && s.sec == int64_t(fi.modified.tv_sec) &&
         s.nsec == int64_t(fi.modified.tv_nsec);
}

std::u16string text16(strBlock s) { return strTakeText(s); }

// One form for comparing paths: absolute, "." and ".." folded, one trailing '/'.
std::u16string folded(std::u16string_view path) { return lsWithSlash(lsFoldPath(path, {})); }

// The parent with its '/': "/a/b/" and "/a/b" both give "/a/", and "/" gives "/". Without any '/'
// rfind returns npos, npos + 1 wraps to 0, and the result is empty.
std::u16string folderOf(std::u16string_view path) {
  std::u16string p(path);
  while (p.size() > 1 && p.back() == u'/') p.pop_back();
  return p.substr(0, p.rfind(u'/') + 1);
}

// The counterpart to folderOf: "/a/b/" gives "b", "/" gives an empty name, and a text without '/'
// comes back whole through the same wrap to 0.
std::u16string nameOf(std::u16string_view path) {
  std::u16string p(path);
  while (p.size() > 1 && p.back() == u'/') p.pop_back();
  return p.substr(p.rfind(u'/') + 1);
}

bool endsWithLnk(std::u16string_view name) {
  if (name.size() < 4) return false;
  std::u16string end(name.substr(name.size() - 4));
  // Folds the letters A to Z only, which is all this ending needs; ".LNK" and ".Lnk" match too.
  for (char16_t& c : end) c = c >= u'A' && c <= u'Z' ? c + 32 : c;
  return end == u".lnk";
}

// The target of a shortcut: a symbolic link's (made absolute against its
// folder) or a ".lnk" file's stored one; empty for neither.
std::u16string shortcutTarget(const std::u16string& linkPath) {
  pf::fileInfo li;
  if (examine(linkPath, &li, false) == pf::errSuccess && li.isLink) {
    std::string p = strToFileName(linkPath);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    std::u16string t = text16(strFromFileName(pf::linkTargetAt(-1, p.c_str())));
    // Joined but not folded: a link "/c/x" to "../d/y" gives "/c/../d/y". Callers fold it before
    // they compare or store it.
    if (!t.empty() && t[0] != u'/') t = folderOf(linkPath) + t;
    return t;
  }
  if (!endsWithLnk(linkPath)) return {};
  strBlock p = strFromView(linkPath);
  std::u16string t = text16(lsVolumeUp().resolveLink(p));
  memFreeDA(&p);
  return t;
}

bool isNetPath(const std::u16string& path) {
  strBlock p = strFromView(path);
  const bool net = prefsDrive().isNetPath(p);
  memFreeDA(&p);
  return net;
}

void logLine(int level, const std::u16string& path, const char* msg, int64_t a, int64_t b, int line) {
  logMsgStr(level, strFromView(path, true), msg, 0, a, b, LOGSRC, line);
}

// The folder pass; its state.
struct pass {
  Token folder;
  // ignoreSetting and syncId are handed to lsAsStop, which decides whether to go on. startup turns
  // the pauses off and logging on; newInBigFolders lets a startup pass look for new entries in a
  // big folder all the same.
  bool ignoreSetting, startup, newInBigFolders;
  uint32_t syncId;
  // The folders from the file system's root down to this one (device, inode):
  // a link or sub-folder that leads onto them is not entered.
  std::vector<std::pair<uint64_t, uint64_t>>* chain;
  // quiet is handed to the loaders and silences the opening log line, spacing permits sleeping
  // between entries, and changed makes the pass report a new status at its end.
  bool quiet = false, spacing = false, changed = false;
  // pauseMs stays 0 except in a big folder outside startup, so in other passes endOfEntry just
  // yields the processor.
  uint32_t pauseMs = 0, lastSave = 0;
  uint64_t entries = 0;
  statusCode st = stOk;
  // Step 14: the folder's plain catalog files as the last pass found them, and as this one does.
  const seenFiles* seenBefore = nullptr;
  seenFiles* seenNow = nullptr;
  // The paths of the plain catalogs step 11 checked.
  std::unordered_map<uint32_t, std::u16string> checked{};

  bool stop() const { return lsAsStop(syncId, ignoreSetting); }
  // Compares device and inode, not paths, so a folder is recognised however it was reached.
  bool onChain(const pf::fileInfo& fi) const {
    return std::find(chain->begin(), chain->end(), std::make_pair(fi.device, fi.inode)) != chain->end();
  }
  void yieldOrSleep() const {
    if (spacing && pauseMs)
      dbSleep(pauseMs);
    else
      std::this_thread::yield();
  }
  // Called after a finished entry, when nothing is half done: lsdc runs here at most once in two
  // minutes, and at startup just for big folders. The clock is read again after lsdc so that its
  // own running time does not count.
  void endOfEntry() {
    yieldOrSleep();
    if ((!startup || entries > kBigFolder) && dbTick() - lastSave > kSaveInPassMs) {
      lsdc(quiet);
      lastSave = dbTick();
      shellUp().postMessage(appEventSyncCatalog, &folder, 0);
    }
  }
};

// Declared ahead because newEntry starts a nested pass for each folder it adds.
statusCode asPass(const Token& folder, bool ignoreSetting, bool startup, bool newInBigFolders, uint32_t syncId,
                  std::vector<std::pair<uint64_t, uint64_t>>* chain);

// Steps 2 and 3: the folder, or its shortcut, gone or out of reach. True
// when the pass ends here (with p.st).
bool folderMissing(pass& p, const std::u16string& path) {
  const uint32_t id = p.folder.id1;
  pf::fileInfo fi;
  const uint32_t err = examine(path, &fi, true);
  if (err == pf::errSuccess && fi.isFolder) return false;
  // A path that exists but is no folder comes here with errSuccess; that is not "gone", so the
  // folder is held back and not deleted.
  bool heldBack = !gone(err);
  // Below a linked folder the cause may be a drive or share that is away, so the status says so
  // and the grace period applies.
  if (dbTokenInLockedFolder(p.folder)) {
    p.st = isNetPath(path) ? stShareUnreachable : stLinkedUnreachable;
    dbSetTokenMark(p.folder, dbTick());
    heldBack = heldBack || dbTokenMarkAge(p.folder) < kGraceMs;
  }
  // Nothing below a folder that is missing itself is deleted: its own pass decides.
  if (!heldBack && id != 0) {
    const uint32_t parent = dbCatFldParent(id);
    const Token parentToken = tokenCatFolder(parent);
    const std::u16string parentPath = text16(dbTokenPath(parentToken, true));
    pf::fileInfo pi;
    if (parentPath.empty() || examine(parentPath, &pi, true) != pf::errSuccess) heldBack = true;
  }
  // The root folder, id 0, is not deleted whatever the error. When held back, the pass ends with
  // stOk, or with the unreachable status set above.
  if (id == 0 || heldBack) {
    logMsgStr(logNormal, strFromView(path, true), "lsAs: catFolder RCF not found? Deletion prevented... pending. ", 0,
              err, p.st, LOGSRC, __LINE__);
    return true;
  }
  logLine(logNormal, path, "lsAs: catFolder not found. deleting from db. ", id, err, __LINE__);
  p.st = dbDeleteCatFld(id, false, false);
  // The folder's id is gone from the database, so what was remembered under it goes as well.
  forgetSeen(id);
  logLine(logNormal, path, "lsAs: catFolder no longer exists. deleted. ", id, p.st, __LINE__);
  p.changed = true;
  return true;
}

// Runs after folderMissing has found the target folder in place, so this is about the link alone.
// True means that the pass ends: the link is gone or leads elsewhere, and the folder was deleted
// from the database, or for id 0 kept.
bool shortcutChanged(pass& p, const std::u16string& path) {
  const uint32_t id = p.folder.id1;
  const std::u16string link = text16(dbCatFldShortcutPath(id));
  pf::fileInfo li;
  // Looks at the link itself, not through it, or a missing target would pass for a missing link.
  const uint32_t err = examine(link, &li, false);
  if (err != pf::errSuccess) {
    if (!gone(err)) return false;  // out of reach: kept as it is
    if (id == 0) {
      logLine(logNormal, link, "lsAs: catFolder RCF is LNK file AND not found? Deletion prevented... pending. ", id,
              err, __LINE__);
      p.st = stOk;
      return true;
    }
    logLine(logNormal, link, "lsAs: catFolder LNK file not found. deleting from db. ", id, err, __LINE__);
    p.st = dbDeleteCatFld(id, false, false);
    logLine(logNormal, link, "lsAs: catFolder no longer exists. deleted. ", id, p.st, __LINE__);
    p.changed = true;
    return true;
  }
  const std::u16string target = shortcutTarget(link);
  // Both sides are folded, so "/a/./b" and "/a/b/" count as the same target. An empty target means
  // that the file there is no longer a shortcut, which is treated as a change.
  if (target.empty() || folded(target) != folded(path)) {
    if (optGetInt(prfLoggingLevel) >= 2) {
      std::string line = "folder LNK file @@ changed. no longer points to @+@, but to @:@ instead.";
      auto put = [&](const char* what, const std::u16string& by) {
        line.replace(line.find(what), 3, strToFileName(by));
      };
      put("@@", link);
      put("@+@", path);
      put("@:@", target);
      logMsg(logDetail, line.c_str(), id, 0, LOGSRC, __LINE__);
    }
    p.st = dbDeleteCatFld(id, false, false);
    logLine(logDetail, link, "lsAs: catalog folder LNK file points to a different target. deleted. ", id, p.syncId,
            __LINE__);
    p.changed = true;
    return true;
  }
  // Folder and link are both in order, so the mark that the grace period is measured from is
  // cleared.
  dbSetTokenMark(p.folder, 0);
  return false;
}

// Step 9: the partner program's folder-info file.
void takeFolderInfo(pass& p, const std::u16string& path) {
  strBlock folder = strFromView(path);
  uint32_t time = 0;
  const uint32_t known = dbTokenInt(p.folder, 120);
  // The first read fetches just the time, so an info file that is not newer than the stored one
  // costs no more than that.
  if (lsReadFolderInfo(folder, nullptr, &time) == stOk && time > known) {
    folderInfo info;
    uint32_t again = 0;
    if (lsReadFolderInfo(folder, &info, &again) == stOk && again > known) {
      // The file may have been written between the two reads; the time stored is the one that
      // belongs to the texts taken.
      time = again;
      bool textSet = false;
      const std::u16string now = text16(dbCatFldText(p.folder.id1, cfComment));
      // An empty text leaves the folder's comment alone, while the label is taken over whenever it
      // differs.
      if (!info.text.empty() && info.text != now) {
        dbSetCatFldText(p.folder.id1, cfComment, info.text);
        textSet = true;
      }
      catFld* r = nullptr;
      bool labelSet = false;
      if (dbFindCatFld(p.folder.id1, &r) == stOk && r && dbHdrLoad(r->label) != info.label) {
        dbHdrStore(r->label, uint32_t{info.label});
        labelSet = true;
      }
      if (labelSet || textSet) shellUp().postMessage(appEventObjectChanged, &p.folder, 0);
    }
    dbSetTokenInt(p.folder, 120, time);
  }
  memFreeDA(&folder);
}

// Whether the file can be written: the file layer's answer, and never for a
// file without a write bit (which root would open all the same).
bool canWrite(const std::u16string& path) {
  pf::fileInfo fi;
  if (examine(path, &fi, true) != pf::errSuccess || fi.readOnly) return false;
  strBlock p = strFromView(path);
  const bool w = feCanWrite(p, false);
  memFreeDA(&p);
  return w;
}

// Step 11 for one catalog: false when the pass must end.
bool syncCatalog(pass& p, const Token& t, DA* list) {
  (void)list;
  const uint32_t catId = t.id2;
  if (dbCatTestUse(catId, catUseScan)) return true;
  if (p.stop()) return false;
  std::u16string path = text16(dbTokenPath(t, false));
  if (path.empty()) return false;
  // Kept for unchangedCatalog, which can then compare paths without asking the database a second
  // time.
  if (!dbCatNameFlag(catId)) p.checked[catId] = path;
  bool heldBack = false;
  if (dbCatNameFlag(catId)) {
    const std::u16string link = path;
    pf::fileInfo li;
    // A missing link file deletes its catalog at once, without grace, since the folder holding it
    // was found a moment ago. With any other error the comparison of targets is skipped and the
    // stored target is used.
    const uint32_t err = examine(link, &li, false);
    if (gone(err)) {
      dbDeleteCatalog(catId, false, true);
      logLine(logDetail, link, "lsAs: catalog LNK file no longer exists. deleted. ", catId, p.syncId, __LINE__);
      p.changed = true;
      return true;
    }
    const std::u16string target = shortcutTarget(link);
    const std::u16string stored = text16(dbCatText(catId, ceShortcutTarget));
    if (err == pf::errSuccess && folded(target) != folded(stored)) {
      if (optGetInt(prfLoggingLevel) >= 2) {
        std::string line = "LNK file @@ changed. no longer points to @+@, but to @:@ instead.";
        auto put = [&](const char* what, const std::u16string& by) {
          line.replace(line.find(what), std::strlen(what), strToFileName(by));
        };
        put("@@", link);
        put("@+@", stored);
        put("@:@", target);
        logMsg(logDetail, line.c_str(), catId, 0, LOGSRC, __LINE__);
      }
      dbDeleteCatalog(catId, false, true);
      logLine(logDetail, link, "lsAs: catalog LNK file points to a different target. deleted. ", catId, p.syncId,
              __LINE__);
      p.changed = true;
      return true;
    }
    path = stored.empty() ? target : stored;
    // The link is in order but its target cannot be reached: for the grace period heldBack keeps
    // the catalog even if the target is reported as not found.
    if (examine(path, nullptr, true) != pf::errSuccess) {
      dbSetTokenMark(t, dbTick());
      heldBack = dbTokenMarkAge(t) < kGraceMs;
    }
  }
  const bool writable = canWrite(path);
  pf::fileHandle fd = pf::noFile;
  // Starts as a failure that does not mean "gone": after an I/O error, or with something other
  // than a regular file at the path, it stays stFail and the catalog is kept.
  statusCode openSt = stFail;
  pf::fileInfo fi;
  const uint32_t err = examine(path, &fi, true);
  if (err == pf::errSuccess && (fi.mode & kTypeMask) == kRegular) {
    strBlock pb = strFromView(path);
    openSt = openCounted(pb, &fd, false);
    memFreeDA(&pb);
  } else if (gone(err)) {
    openSt = stFileNotFound;
  }
  // Opening can take long on a slow drive, so the stop request is asked for again before the
  // result is acted on.
  if (p.stop()) {
    feClose(fd);
    return false;
  }
  if (openSt != stOk) {
    // Replaces stFileNotFound too, so the deletion below does not happen for a catalog inside a
    // linked folder.
    if (!heldBack && dbTokenInLockedFolder(t)) {
      openSt = isNetPath(path) ? stShareUnreachable : stLinkedUnreachable;
      dbSetTokenMark(t, dbTick());
    }
    if (openSt == stFileNotFound && !heldBack) {
      dbDeleteCatalog(catId, false, true);
      logLine(logDetail, path, "lsAs: catalog no longer exists. deleted. ", catId, p.syncId, __LINE__);
      p.changed = true;
      return true;
    }
    // The pass goes on with the next catalog; the status is kept for its return value.
    p.st = openSt;
  } else {
    CatHeader h = lsEmptyHeader();
    strBlock shown = strFromView(path);
    const statusCode hs = loadCatHeader(fd, writable, &h, p.quiet, &shown);
    memFreeDA(&shown);
    if (hs != stOk || h.fileShort) logLine(logNormal, path, "", 22, 0, __LINE__);
    if (hs == stOk) {
      CatHeader* cur = dbGetCatPtr(catId);
      bool reload = false;
      uint16_t access = catAccessWritable;
      if (cur) {
        access = cur->fileAccess;
        // A newer time in the file is enough. With no newer time, differing sizes count only while
        // changedFlags is 0: with 510 items in the file and 500 in memory the catalog is reloaded,
        // but with changes pending in memory the difference may be its own.
        reload = h.modified > dbHdrLoad(cur->modified) ||
                 (dbHdrLoad(cur->changedFlags) == 0 &&
                  (h.itemCount != cur->itemCount || h.ceSize != cur->ceSize || h.inSize != cur->inSize));
      }
      if (cur && reload) {
        // The handle is passed by address, so the feClose below closes whatever the reload leaves
        // in it.
        const statusCode rs = lsReloadCatalog(catId, &fd, true);
        logMsgStr(logDetail, strFromView(path, true), "lsAs: catalog file changed. reloaded. ", 0, catId, rs, LOGSRC,
                  __LINE__, true);
        p.changed = true;
      } else if (cur) {
        // The protection follows the file in both directions between these two access values; a
        // catalog with any other value is left as it is.
        if (writable && access == catAccessReadOnly)
          dbSetCatProtection(catId, false);
        else if (!writable && access == catAccessWritable)
          dbSetCatProtection(catId, true);
      }
    }
    feClose(fd);
  }
  dbCatUsedSize(catId);
  if (p.stop()) return false;
  p.endOfEntry();
  return true;
}

// True when a plain file of the folder is as the last pass found it and the
// catalog it matched or was added as is still one of the folder's, with this
// file as its path: reading it again would find that catalog again.
bool unchangedCatalog(pass& p, const std::string& name, const pf::fileInfo& fi, const std::u16string& file,
                      const DA* list) {
  if (!p.seenBefore || !p.seenNow) return false;
  const auto it = p.seenBefore->find(name);
  if (it == p.seenBefore->end() || !sameFile(it->second, fi)) return false;
  const Token* tokens = reinterpret_cast<const Token*>(list->data);
  // The list was read after step 11, so a catalog deleted there is no longer in it and its file is
  // read again.
  for (uint64_t i = 0; i < list->count; ++i) {
    if (tokens[i].kind != tokenKindCatalog || tokens[i].id2 != it->second.catId) continue;
    const auto c = p.checked.find(tokens[i].id2);
    // The id matches but the catalog now belongs to another path, so the remembered entry proves
    // nothing about this file.
    if ((c != p.checked.end() ? c->second : text16(dbTokenPath(tokens[i], false))) != file) return false;
    (*p.seenNow)[name] = it->second;
    return true;
  }
  return false;
}

// Step 14 for one directory entry: false when the pass must end.
bool newEntry(pass& p, const pf::folderEntry& e, const std::u16string& folderPath,
              const pf::fileInfo& folderInfo, DA* list) {
  const uint32_t id = p.folder.id1;
  const std::u16string name = text16(strFromFileName(e.name));
  const std::u16string path = folderPath + name;
  if (e.isFolder && !e.isLink) {
    if (e.name == "Shared.Database.Information") return true;
    pf::fileInfo fi;
    if (examine(path, &fi, false) != pf::errSuccess) return true;
    // Another file system below the folder (a mount) is not taken in; a folder shortcut brings one in.
    if (fi.device != folderInfo.device) {
      // Shared by all passes and threads, hence the lock: a mount is logged once in a run, not at
      // every pass.
      static std::mutex lock;
      static std::set<std::string> logged;
      std::lock_guard g(lock);
      if (logged.insert(strToFileName(path)).second)
        logLine(logNormal, path, "AutoSync: sub-folder on another file system skipped. ", id, 0, __LINE__);
      return true;
    }
    if (p.onChain(fi)) return true;
    strBlock sub = strFromView(lsWithSlash(path));
    uint32_t found = 0;
    // Only a folder the database does not have yet is added and entered from here.
    if (lsFindCatFldOnDisk(sub, id, &found, nullptr) == stNotFound) {
      logLine(logDetail, path, "newCatFld: adding new catFolder to database. ", id, -1, __LINE__);
      uint32_t newId = 0;
      statusCode st = lsNewCatFldFromDisk(sub, id, &newId);
      if (st != stOk) {
        logErr(st, LOGSRC, __LINE__, id);
      } else {
        // Put on the chain before the nested pass, so that a link deeper down leading back to it
        // is refused; asPass finds it there and does not add it twice. The nested pass runs as a
        // non-startup one, so even a folder of more than 1000 entries is searched in full.
        p.chain->emplace_back(fi.device, fi.inode);
        st = asPass(tokenCatFolder(newId), p.ignoreSetting, false, true, p.syncId, p.chain);
        p.chain->pop_back();
        if (st != stOk) logErr(st, LOGSRC, __LINE__, newId);
        logLine(logNormal, path, "newCatFld: found new catFolder. added to database. ", id, newId, __LINE__);
      }
      p.st = st;
      p.changed = true;
    }
    memFreeDA(&sub);
    return true;
  }
  if (e.name == lsQlcFileName || lsNeverACatalog(e.name)) return true;
  // From here on file is what gets opened and path the directory entry; they differ for a
  // shortcut, whose target is read under the link's name.
  std::u16string file = path, target;
  bool writable = true, fromShortcut = false;
  if (e.isLink || endsWithLnk(name)) {
    target = shortcutTarget(path);
    pf::fileInfo ti;
    const bool there = !target.empty() && target[0] == u'/' && examine(target, &ti, true) == pf::errSuccess;
    if (there && ti.isFolder) {
      // Without this test a link in "/a/b" to "/a" would be entered again and again: the chain
      // holds "/", "/a" and "/a/b", so the link is skipped.
      if (p.onChain(ti)) {
        logLine(logNormal, target, "AutoSync: shortcut leads back into the folders being synced, skipped: ", id, 0,
                __LINE__);
        return true;
      }
      // The target in one form, so that a relative link finds its folder again on every pass;
      // the folder's record is named after the target, as the header scan names it.
      const std::u16string one = lsFoldPath(target, {});
      // Two spellings are looked up: for a link in "/c/" to "/d/Photos" they are "/c/Photos/" and
      // "/d/Photos".
      strBlock link = strFromView(lsWithSlash(folderPath + nameOf(one))), second = strFromView(one);
      uint32_t found = 0;
      if (lsFindCatFldOnDisk(link, id, &found, &second) == stNotFound) {
        logLine(logDetail, path, "newCatFld: adding new linked catFolder to database. ", id, -1, __LINE__);
        uint32_t newId = 0;
        const statusCode st = lsNewCatFldFromDisk(second, id, &newId);
        p.changed = true;
        if (st != stOk) {
          logErr(st, LOGSRC, __LINE__, id);
          p.st = st;
        } else if (newId) {
          // Lock, shortcut name and target must be set before the nested pass: it sees a locked
          // folder and runs shortcutChanged, which deletes the folder when the link does not lead
          // to its path.
          dbLockCatFld(newId);
          dbSetCatFldText(newId, cfShortcutName, name);
          dbSetCatFldText(newId, cfShortcutTarget, one);
          p.chain->emplace_back(ti.device, ti.inode);
          asPass(tokenCatFolder(newId), true, false, true, p.syncId, p.chain);
          p.chain->pop_back();
          logLine(logNormal, target, "newCatFld: found new linked catFolder. added to database. ", id, -1, __LINE__);
        }
      }
      memFreeDA(&link);
      memFreeDA(&second);
      return true;
    }
    if (there) {
      logLine(logDetail, target, "found catalog file shortcut (.lnk) in database... ", 0x2E4C4E4B, 0, __LINE__);
      target = lsFoldPath(target, {});
      fromShortcut = true;
      file = target;
    } else if (e.isLink) {
      // A ".lnk" file whose target is not found goes on instead and is tried as a catalog file
      // itself.
      return true;  // nothing to open behind it
    }
  }
  // Regular files only: a FIFO or device would hold the thread.
  pf::fileInfo fi;
  if (examine(file, &fi, true) != pf::errSuccess || (fi.mode & kTypeMask) != kRegular) return true;
  // Just plain files are remembered between passes; what a shortcut leads to is read again each
  // time.
  const bool plain = !fromShortcut && !e.isLink && !endsWithLnk(name);
  if (plain && unchangedCatalog(p, e.name, fi, file, list)) {
    if (p.stop()) return false;
    p.endOfEntry();
    return true;
  }
  strBlock fileBlock = strFromView(file);
  pf::fileHandle fd = pf::noFile;
  statusCode st = openCounted(fileBlock, &fd, true);
  // Write access is tried first to learn whether the catalog is protected. A write-protected file
  // therefore counts as two opens.
  if (st == stAccessDenied) {
    writable = false;
    st = openCounted(fileBlock, &fd, false);
  }
  if (st != stOk) {
    logMsgStr(logDetail, strFromView(file, true), "resync - file could not be opened:", lsTypeHlv, st, 0, LOGSRC,
              __LINE__, true);
    memFreeDA(&fileBlock);
    return !p.stop();
  }
  CatHeader h = lsEmptyHeader();
  FDA texts{};
  st = loadCatalog(fd, fileBlock, writable, &h, &texts, nullptr, p.quiet);
  feClose(fd);
  memFreeDA(&fileBlock);
  // Nothing is remembered for such a file, so one that is still being copied is read again by the
  // next pass.
  if (st != stOk || h.fileShort) {
    memFreeFDA(&texts);
    return true;
  }
  catMatchKeys keys;
  if (!lsCatMatchKeys(h, texts, &keys)) {
    memFreeFDA(&texts);
    return true;
  }
  strBlock fileName = strFromView(name);
  // Takes the name from the directory, whatever the file says; for a shortcut it is the link's
  // name, not the target's.
  lsSetEntry(&texts, h.catalogId, ceFileName, fileName);
  if (fromShortcut) {
    h.viaShortcut = 1;
    strBlock t = strFromView(target), targetName = strFromView(nameOf(target));
    lsSetEntry(&texts, h.catalogId, ceShortcutTarget, t);
    lsSetEntry(&texts, h.catalogId, ceShortcutFileName, targetName);
    memFreeDA(&t);
    memFreeDA(&targetName);
  }
  // The last chance to stop before the database is changed; texts and name still belong to this
  // function.
  if (p.stop()) {
    memFreeDA(&fileName);
    memFreeFDA(&texts);
    return false;
  }
  bool anyCatalog = false;
  for (uint64_t i = 0; i < list->count; ++i)
    anyCatalog = anyCatalog || reinterpret_cast<const Token*>(list->data)[i].kind == tokenKindCatalog;
  uint32_t match = 0;
  // With no catalog in the folder there is nothing to compare, and the file counts as new. A
  // result other than stOk or stNotFound neither adds nor remembers the file.
  const statusCode found =
      anyCatalog ? dbFindCatalogInList(h, &texts, keys.name, keys.volumePath, keys.value, list, &match) : stNotFound;
  if (found == stNotFound) {
    uint32_t newId = 0;
    CatHeader copy = h;
    // The texts go over to this call and are not freed here afterwards; in the other branch they
    // are.
    const statusCode as = lsAddCatHeader(&copy, &texts, id, &fileName, false, nullptr, true, 0, true, true, &newId);
    p.changed = true;
    if (as == stOk) {
      logLine(logNormal, name, "newCat: found new catalog. added to database. ", id, newId, __LINE__);
      if (plain && p.seenNow) (*p.seenNow)[e.name] = seenOf(fi, newId);
    } else {
      p.st = as;
    }
  } else {
    if (found == stOk && plain && p.seenNow) (*p.seenNow)[e.name] = seenOf(fi, match);
    memFreeFDA(&texts);
  }
  memFreeDA(&fileName);
  if (p.stop()) return false;
  p.endOfEntry();
  return true;
}

// Steps 13 and 14.
void newEntries(pass& p, const std::u16string& folderPath) {
  // New entries are spaced at half the pause: 22 ms becomes 11, and 0 stays 0.
  p.pauseMs /= 2;
  DA list{};
  // Read anew because step 11 may have deleted catalogs since the first list.
  if (dbListFolderTokens(p.folder.id1, &list, false) != stOk) {
    logErr(stFail, LOGSRC, __LINE__, p.folder.id1);
    memFreeDA(&list);
    return;
  }
  if (p.stop()) {
    memFreeDA(&list);
    return;
  }
  int fd = -1;
  std::string f8 = strToFileName(folderPath);
  std::vector<pf::folderEntry> entries;
  pf::fileInfo folderInfo;
  // Details and listing come from one handle, so the device that sub-folders are compared with is
  // that of the folder listed. The whole listing is read before the first entry is handled.
  if (pf::openFolderFd(-1, f8.c_str(), &fd) != pf::errSuccess || pf::infoOfHandle(fd, &folderInfo) != pf::errSuccess ||
      pf::listFolderFd(fd, &entries, false) != pf::errSuccess) {
    if (fd >= 0) pf::closeFolderFd(fd);
    memFreeDA(&list);
    p.st = stFail;
    return;
  }
  const seenFiles before = takeSeen(p.folder.id1);
  seenFiles now;
  p.seenBefore = &before;
  p.seenNow = &now;
  // After a full run only names met this time are kept, so deleted files drop out. After an early
  // end the old entries are merged in; emplace does not overwrite, so newer findings win.
  bool whole = true;
  for (const pf::folderEntry& e : entries) {
    if (p.stop() || !newEntry(p, e, folderPath, folderInfo, &list)) {
      whole = false;
      break;
    }
  }
  // A pass that ended early keeps what the last one found of the entries it did not reach.
  if (!whole)
    for (const auto& [name, seen] : before) now.emplace(name, seen);
  // Both point to locals of this function and must not outlast it.
  p.seenBefore = nullptr;
  p.seenNow = nullptr;
  putSeen(p.folder.id1, std::move(now));
  pf::closeFolderFd(fd);
  memFreeDA(&list);
}

// Claims the folder's busy mark: step 7's waits, then step 8.
bool claimFolder(pass& p) {
  // Tries first and waits afterwards, and looks at the stop request before each wait, so a stop is
  // noticed after at most one sleep.
  for (uint32_t waits = 0;; ++waits) {
    if (dbClaimCatFldSync(p.folder.id1)) return true;
    if (waits == kBusyWaits || p.stop()) return false;
    dbSleep(kBusyWaitMs);
  }
}

statusCode asPass(const Token& folder, bool ignoreSetting, bool startup, bool newInBigFolders, uint32_t syncId,
                  std::vector<std::pair<uint64_t, uint64_t>>* chain) {
  pass p{folder, ignoreSetting, startup, newInBigFolders, syncId, chain};
  p.quiet = !startup && !optGetBool(prfLogAutoSync);
  p.spacing = !startup;
  p.lastSave = dbTick();
  // A stopped pass is no failure: it returns stOk here and before the claim.
  if (p.stop()) return stOk;
  // 1.
  const std::u16string path = lsWithSlash(text16(dbTokenPath(folder, true)));
  // A path of nothing but "/" is taken as a folder the database does not know; going on would sync
  // the file system's root.
  if (path == u"/") {
    logErr(stFail, LOGSRC, __LINE__);
    logLine(logNormal, path, "lsAs: catFolder not found in db. aborting... ", folder.id1, 0, __LINE__);
    return stFail;
  }
  // 2. and 3.
  if (folderMissing(p, path)) return p.st;
  if (dbCatFldLocked(folder.id1) && shortcutChanged(p, path)) return p.st;
  // 4.
  {
    pf::fileInfo fi;
    if (examine(path, &fi, true) == pf::errSuccess) {
      dbSetTokenInt(folder, fieldCreated, lsLocalRwTime(fi.created));
      dbSetTokenInt(folder, fieldModified, lsLocalRwTime(fi.modified));
    }
  }
  // 5. to 8.
  if (!p.quiet) logLine(logDetail, path, "AutoSync: ", folder.id1, syncId, __LINE__);
  if (p.stop()) return stOk;
  // Once claimed, the folder has to reach dbReleaseCatFldSync below, so there must be no return in
  // between; otherwise later passes would wait in vain and fail.
  if (!claimFolder(p)) return p.stop() ? stOk : stFail;
  // The folder joins the chain for what its pass enters (a parent pass put it there already).
  bool joined = false;
  {
    pf::fileInfo fi;
    if (examine(path, &fi, true) == pf::errSuccess && !p.onChain(fi)) {
      // Remembered in joined so that the pass takes off just what it put on; an entry made by a
      // parent pass is removed by that one.
      chain->emplace_back(fi.device, fi.inode);
      joined = true;
    }
  }
  shellUp().postMessage(appEventSyncCatalog, &p.folder, 0);
  // 9. to 12.
  takeFolderInfo(p, path);
  DA list{};
  if (dbListFolderTokens(folder.id1, &list, false) != stOk) {
    logErr(stFail, LOGSRC, __LINE__, folder.id1);
  } else {
    p.entries = list.count;
    if (p.entries > kBigFolder && !startup) {
      p.spacing = true;
      // At 22 ms each, 1001 catalogs add about 22 seconds of sleep to the pass.
      p.pauseMs = 22;
    }
    bool go = true;
    const Token* tokens = reinterpret_cast<const Token*>(list.data);
    for (uint64_t i = 0; go && i < list.count; ++i) {
      if (p.stop()) {
        go = false;
        break;
      }
      if (tokens[i].kind == tokenKindCatalog) go = syncCatalog(p, tokens[i], &list);
    }
    // New entries come after the known catalogs have been checked, and only if that ran to its
    // end: they are matched against what is left in the folder.
    if (go && !p.stop()) {
      if (p.entries > kBigFolder && startup && !newInBigFolders)
        logFmt(logDetail, LOGSRC, __LINE__, "AutoSync: skipping resync... %lu/%lu/%lu", p.entries, 1, 0);
      else
        newEntries(p, path);
    }
  }
  memFreeDA(&list);
  // 15.
  if (joined) chain->pop_back();
  dbReleaseCatFldSync(folder.id1);
  if (p.changed) shellUp().postMessage(appEventSyncStatus, nullptr, 1);
  // A pause is asked about first, because it gets a message of its own; a pass that ran through
  // sends neither.
  if (lsSyncIsPaused(syncId))
    shellUp().postMessage(appEventSyncRunning, nullptr, 0);
  else if (p.stop())
    shellUp().postMessage(appEventSyncTextClear, nullptr, 0);
  return p.st;
}

// The folder and the folders above it on disk.
std::vector<std::pair<uint64_t, uint64_t>> chainOf(const std::u16string& path) {
  // Climbs from the folder to the root and reverses the result: "/a/b/" gives "/", "/a", "/a/b".
  // An empty p stands for the root and ends the loop. Levels that cannot be examined are left out.
  std::vector<std::pair<uint64_t, uint64_t>> chain;
  std::u16string p = path;
  for (;;) {
    pf::fileInfo fi;
    if (examine(p.empty() ? u"/" : p, &fi, true) == pf::errSuccess) chain.emplace_back(fi.device, fi.inode);
    if (p.empty() || p == u"/") break;
    p = folderOf(p);
    while (p.size() > 1 && p.back() == u'/') p.pop_back();
    if (p == u"/") p.clear();
  }
  std::reverse(chain.begin(), chain.end());
  return chain;
}

}  // namespace

// Works on the text alone and does not look at the disk, so links are not resolved. "/a/./b//../c"
// gives "/a/c", and "c" with base "/a" gives the same. A ".." above the root is dropped, so
// "/../x" gives "/x". The result has no '/' at its end unless it is the root.
std::u16string lsFoldPath(std::u16string_view path, std::u16string_view base) {
  const std::u16string whole =
      !path.empty() && path[0] == u'/' ? std::u16string(path) : lsWithSlash(std::u16string(base)) + std::u16string(path);
  std::vector<std::u16string> parts;
  size_t i = 0;
  // With <= the loop also meets the empty part after a last '/', which is skipped; i then passes
  // the end.
  while (i <= whole.size()) {
    size_t j = whole.find(u'/', i);
    if (j == std::u16string::npos) j = whole.size();
    std::u16string part = whole.substr(i, j - i);
    if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.push_back(std::move(part));
    }
    i = j + 1;
  }
  std::u16string out;
  for (const auto& p : parts) out += u'/' + p;
  return out.empty() ? u"/" : out;
}

// Collects what dbFindCatalogInList compares. The volume name comes first, the catalog's own name
// only if that is missing or empty; with neither the result is false and newEntry leaves the file
// alone.
bool lsCatMatchKeys(const CatHeader& h, FDA& texts, catMatchKeys* out) {
  auto entry = [&](uint32_t type, std::string* bytes) {
    uint32_t n = 0;
    uint8_t* d = nullptr;
    if (!texts.data || memGetFDA(&texts, h.catalogId, type, &n, &d) != stOk || !d) return false;
    bytes->assign(reinterpret_cast<const char*>(d), n);
    return true;
  };
  // The catalog's flag says how its stored texts are encoded; the wrong choice would garble names
  // beyond ASCII and the match would fail.
  auto decoded = [&](const std::string& b) {
    return h.flags & catFlagUtf8Texts ? text16(strFromUtf8(b)) : text16(strFromAnsi(b.c_str(), b.size()));
  };
  std::string b;
  out->name.clear();
  if (entry(ceVolumeName, &b)) out->name = decoded(b);
  if (out->name.empty() && entry(ceName, &b)) out->name = decoded(b);
  if (out->name.empty()) return false;
  out->volumePath.clear();
  if ((h.flags & catFlagFolderCatalog) && entry(ceStartPath, &b)) out->volumePath = text16(dbStartPathFromStored(decoded(b)));
  // The first 4 bytes of the serial, as many as there are, zero-filled.
  out->value = 0;
  // With a serial of 2 bytes the other two stay 0: AB CD gives 0xCDAB on a little-endian machine.
  if (entry(ceVolumeSerial, &b)) std::memcpy(&out->value, b.data(), std::min<size_t>(4, b.size()));
  return true;
}

statusCode lsAs(const Token& folder, bool ignoreSetting, bool startup, bool newInBigFolders, uint32_t syncId) {
  if (folder.kind != tokenKindCatFolder) return stFail;
  const std::u16string path = text16(dbTokenPath(folder, true));
  // The folders above are needed so that a link leading back up to one of them is recognised.
  // Nested passes share this one vector and take their own entries off again, so it has to live
  // until asPass returns.
  std::vector<std::pair<uint64_t, uint64_t>> chain = chainOf(path);
  if (!chain.empty()) chain.pop_back();  // the folder itself joins once its pass begins
  return asPass(folder, ignoreSetting, startup, newInBigFolders, syncId, &chain);
}

// The total for the whole process: compare two readings to see whether a pass opened files again.
uint64_t lsAutoSyncFilesOpened() { return g_opened.load(std::memory_order_relaxed); }

// Holds one path at a time; a new call replaces the last and error 0 ends the injection. The '/'
// at the end is cut as in examine, or the two would not compare equal.
void lsInjectAutoSyncError(const std::string& path, uint32_t error) {
  std::lock_guard g(g_injectLock);
  g_injectPath = path;
  while (g_injectPath.size() > 1 && g_injectPath.back() == '/') g_injectPath.pop_back();
  g_injectError = error;
}

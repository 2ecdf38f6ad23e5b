/*
 * Ties the storage folder on disk to the record tables in memory. At the start sfInit makes the
 * tables and sfLoadStorage walks the folders, with sfLoadFile entering records that hold names,
 * times and counts but no contents. loadOne and sfla read the contents on demand; writeAlbum and
 * writeSmartFolder take changed records back to disk and clear their mark. Contents are read
 * without the store's lock, so a record is looked up again by id before the result goes in. sfFree
 * stops the query pass before it frees the tables.
 */
#include "collections/smartFolders.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "collections/albumEngine.h"
#include "collections/smartFoldersStore.h"
#include "core/appEvents.h"
#include "core/conversion.h"
#include "core/log.h"
#include "core/serviceTable.h"
#include "core/stringSearch.h"
#include "core/upcalls.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/sysError.h"
#include "platform/sysInfo.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/stringFiles.h"

using namespace sfStore;

namespace {

using view = std::u16string_view;

// ---- hooks and the defaults' entry --------------------------------------------------------

findQuery* noRead(const strBlock&) { return nullptr; }
statusCode noWrite(const findQuery*, const strBlock&) { return stFail; }
void noFree(findQuery*) {}
findQuery* noCopy(const findQuery*) { return nullptr; }
findQuery* noQuery(uint8_t, const queryCondition*, uint32_t) { return nullptr; }
// With these defaults a read gives null and a write gives stFail, so loadOne puts the record back
// to state 0 and a changed smart folder keeps its mark.
constinit serviceTable<sfQueryHooks> g_queries{{noRead, noWrite, noFree, noCopy, noQuery}};

uint32_t noDefaults() { return 0; }
// Holds a callable function at all times, because sfCreateDefaultSmartFolders calls it without a
// test; a null entry is stored as noDefaults.
std::atomic<uint32_t (*)()> g_defaults{noDefaults};

// ---- storage ------------------------------------------------------------------------------

std::atomic<uint32_t> g_mode{sfStorageAuto};

// An empty string would become "/", the file system's root, so localStorage and sharedStorage test
// for empty before they call this.
std::string slashed(std::string s) {
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

// Empty when the platform names no data folder; sfCreateStorage turns that into stFail.
std::string localStorage() {
  strBlock data{};
  std::string base;
  if (feSpecialFolder(feFolderAppData, &data, true) == stOk) base = strToFileName(data);
  memFreeDA(&data);
  return base.empty() ? std::string() : slashed(base) + "DatabaseCollections.fld/";
}

// Empty when the catalog folder option has no text, which sfSharedStorageExists reads as "no
// shared storage".
std::string sharedStorage() {
  strBlock root = optGetString(RootCatFolder, false);
  std::string r = strToFileName(root);
  memFreeDA(&root);
  return r.empty() ? std::string() : slashed(r) + "Shared.Database.Information/";
}

// The file's creation (birth, else modification) and modification times as
// rwTime; zero times for a path that cannot be read.
void timesOf(const std::string& path, bool local, uint32_t* created, uint32_t* modified, int64_t* size = nullptr) {
  pf::fileInfo info;
  if (pf::infoOfPath(path.c_str(), &info) != pf::errSuccess) {
    *created = *modified = 0;
    // -1 keeps "unknown" apart from the 0 of an empty file.
    if (size) *size = -1;
    return;
  }
  *created = cnvWinFileTime2RwTime(feTimespecToFileTime(info.created), local);
  *modified = cnvWinFileTime2RwTime(feTimespecToFileTime(info.modified), local);
  if (size) *size = static_cast<int64_t>(info.size);
}

// The length test comes first because the subtraction is unsigned and would wrap for a short name.
// For "a.album" and ".album" the comparison starts at 7 - 6 = 1.
bool endsWith(const std::string& s, const char* suffix) {
  const size_t n = std::char_traits<char>::length(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// ---- the query pass's handshake ---------------------------------------------------------------

std::mutex g_passLock;
std::condition_variable g_passDone;
// Guarded by g_passLock, so that the wait in sfFree cannot miss its change. The stop mark below is
// atomic because the pass tests it between files without that lock.
bool g_passRunning = false;
std::atomic<bool> g_passStop{false};

// Loads the query of one smart folder: the record is marked loading under the
// lock, the file read outside it, the query installed only while the record
// is still loading. Requesters that meet a load under way wait for it.
statusCode loadOne(uint32_t id) {
  std::string path;
  // Each turn takes the lock afresh and looks the record up again, since it may have been dropped
  // or loaded during the wait. A load that failed on another thread leaves state 0, and the
  // requester that waited then makes its own attempt.
  for (;;) {
    storeLock lock;
    sfSmartFolderInfo* r = smartFolder(id);
    if (!r) return stNotFound;
    if (r->queryState == 2 && r->query) return stOk;
    if (r->queryState != 1) {
      // Setting state 1 under the lock claims the load: a second caller sees it and waits instead
      // of reading the same file. The path is built under the same lock, from the record's current
      // group and id.
      r->queryState = 1;
      strBlock p = sfTokenPath(Token{tokenKindSmartFolder, r->groupId, r->id, tokenNoId, 0});
      logStr(logNormal, p, r->id, r->groupId, LOGSRC, __LINE__);
      path = strToFileName(p);
      memFreeDA(&p);
      break;
    }
    waitForLoad(lock);  // 500 ms steps, the lock released meanwhile
  }
  const uint32_t start = pf::tickCount();
  strBlock p = strFromFileName(path);
  findQuery* q = sfQueries().readFile(p);
  memFreeDA(&p);
  const uint32_t ms = pf::tickCount() - start;
  bool installed = false;
  {
    storeLock lock;
    sfSmartFolderInfo* r = smartFolder(id);
    // While the file was read the record may have been dropped or its state changed; in both cases
    // the fresh query must not overwrite what is there now.
    if (r && r->queryState == 1) {
      if (q) {
        r->query = q;
        r->queryState = 2;
        installed = true;
        logMsg(logNormal, "query loaded...", static_cast<int64_t>(ms), id, LOGSRC, __LINE__);
      } else {
        r->queryState = 0;  // tried again at the next request
      }
    }
    // Called under the same lock as the state change, and also when the read failed or the record
    // is gone, so that the end of the load is reported on each of these paths.
    loadEnded();
  }
  // The record owns the query from the moment it is installed; one that found no record is still
  // owned here and has to be freed.
  if (q && !installed) sfQueries().freeQuery(q);
  return stOk;
}

}  // namespace

const sfQueryHooks& sfQueries() { return g_queries.get(); }
void sfSetQueryHooks(const sfQueryHooks* t) { g_queries.set(t); }

void sfSetDefaultSmartFoldersEntry(uint32_t (*create)()) { g_defaults.store(create ? create : noDefaults); }
uint32_t sfCreateDefaultSmartFolders() { return g_defaults.load()(); }

// ---- storage ----------------------------------------------------------------------------------

uint32_t sfStorageMode() { return g_mode.load(); }
void sfSetStorageMode(uint32_t selector) { g_mode.store(selector); }

bool sfSharedStorageExists() {
  const std::string s = sharedStorage();
  if (s.empty() || !pf::isFolder((s + "albums").c_str())) return false;
  return pf::isFolder((s + "smartFolders").c_str());
}

strBlock sfStoragePath(uint32_t selector) {
  std::string p;
  switch (selector) {
    case sfStorageLocal: p = localStorage(); break;
    case sfStorageShared: p = sharedStorage(); break;
    case sfStorageAuto:
      // Asking for sfStorageAuto has a side effect: the choice is stored in g_mode. Later calls
      // that pass sfStorageMode() keep to it, even if the shared folders appear meanwhile, until
      // the mode is set back.
      if (sfSharedStorageExists()) {
        g_mode.store(sfStorageShared);
        p = sharedStorage();
      } else {
        g_mode.store(sfStorageLocal);
        p = localStorage();
      }
      break;
    default: break;
  }
  return p.empty() ? strFromView(view()) : strFromFileName(p);
}

statusCode sfCreateStorage() {
  const std::string base = localStorage();
  if (base.empty()) return stFail;
  statusCode last = stOk;
  // True only when this call made the folder. A folder that exists already leaves "last" as it
  // was, so a storage that is complete answers stOk.
  auto make = [&last](const std::string& folder) -> bool {
    if (pf::isFolder(folder.c_str())) return false;
    const uint32_t e = pf::makeFolder(folder.c_str());
    last = e == pf::errSuccess ? stOk : static_cast<statusCode>(e);
    return e == pf::errSuccess;
  };
  // The base folder comes first because the other two lie inside it.
  make(base);
  make(base + "albums");
  if (make(base + "smartFolders")) return sfStorageCreated;
  return last;
}

// ---- the scan ---------------------------------------------------------------------------------

bool sfFileKind(const strBlock& path) {
  const std::string p = strToFileName(path);
  // The extension decides which root tag is looked for: "Work.query" needs <TilvanQuery>, and an
  // album's tag in it does not count. The tag may stand anywhere in the text but must match to the
  // closing bracket, so a root with attributes is not found.
  const char* root = endsWith(p, ".query") ? "<TilvanQuery>" : endsWith(p, ".album") ? "<VeskoraAlbum>" : nullptr;
  if (!root) return false;
  strBlock text = strLoadFile(path, 0, 0xFFFFFFFFull, encUtf8);
  const std::u16string r(root, root + std::char_traits<char>::length(root));
  const bool found = strView(text).find(r) != view::npos;
  memFreeDA(&text);
  return found;
}

Token sfLoadFile(const strBlock& path, uint32_t groupId) {
  const std::string p = strToFileName(path);
  const size_t slash = p.rfind('/');
  const std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
  if (endsWith(p, ".query")) {
    if (!sfFileKind(path)) return Token{};
    sfSmartFolderInfo r{};
    r.groupId = groupId;
    // 6 is the length of ".query": "Work.query" has 10 characters, which leaves "Work".
    r.name = strFromFileName(name.substr(0, name.size() - 6));
    timesOf(p, false, &r.created, &r.modified);
    const uint32_t id = addSmartFolder(&r);
    return id == tokenNoId ? Token{} : Token{tokenKindSmartFolder, groupId, id, tokenNoId, 0};
  }
  if (!endsWith(p, ".album")) return Token{};
  sfAlbumInfo r{};
  r.groupId = groupId;
  r.label = -1;
  r.fileName = strFromFileName(name);
  int64_t count = 0;
  int16_t label = -1;
  r.name = albumReadName(path, &count, &label);
  r.itemCount = count;
  r.label = label;
  if (strLength(r.name) == 0) {
    memFreeDA(&r.name);
    // A copy, not a shared block: the record owns both texts, and sfReloadAlbum frees the name
    // while it keeps the file name.
    r.name = strDuplicate(r.fileName);
  }
  timesOf(p, false, &r.created, &r.modified, &r.fileSize);
  // An album whose file counts 0 items gets its empty list here. "loaded" stays 0, so the writers
  // still treat it as not loaded; a count of -1 (unknown) gets no list.
  if (r.itemCount == 0) memInitDA(&r.items, sizeof(Token), 22, true);
  const uint32_t id = addAlbum(&r);
  if (id == tokenNoId) return Token{};
  // When the caller knew no group, the token takes the one found through the new record, so that
  // it does not carry tokenNoId while the record has a group.
  return Token{tokenKindAlbum, groupId == tokenNoId ? sfParentGroupId(Token{tokenKindAlbum, groupId, id, tokenNoId, 0})
                                                    : groupId,
               id, tokenNoId, 0};
}

void sfScanFolder(const strBlock& folder, uint32_t parentGroupId) {
  const std::string dir = slashed(strToFileName(folder));
  std::vector<pf::folderEntry> entries;
  if (pf::listFolder(dir.c_str(), &entries, false) != pf::errSuccess) return;
  // Byte order of the names, so that the ids are the same on every run.
  std::sort(entries.begin(), entries.end(),
            [](const pf::folderEntry& a, const pf::folderEntry& b) { return a.name < b.name; });
  for (const pf::folderEntry& e : entries) {
    if (e.name == "." || e.name == "..") continue;
    const std::string path = dir + e.name;
    bool isFolder = e.isFolder;
    if (e.isLink) {
      pf::fileInfo target;
      // A link to a folder is not followed (no endless loop); one to a file is read as the file.
      if (pf::infoOfPath(path.c_str(), &target) != pf::errSuccess || target.isFolder) continue;
      isFolder = false;
    }
    if (!isFolder) {
      if (e.name.compare(0, 2, "._") == 0) continue;
      strBlock p = strFromFileName(path);
      sfLoadFile(p, parentGroupId);
      memFreeDA(&p);
      continue;
    }
    sfGroupInfo g{};
    g.parentId = parentGroupId;
    // A sub-folder inherits its parent's kind, so everything below "albums" becomes an album group
    // (6) and everything below "smartFolders" a smart-folder group (8), at any depth.
    g.kind = static_cast<uint16_t>(sfGroupKind(parentGroupId));
    g.name = strFromFileName(e.name);
    timesOf(path, true, &g.created, &g.modified);
    // The group is entered before its contents, because the scan below needs its id as their
    // parent. If it cannot be entered, its whole sub-tree is passed over.
    const uint32_t id = addGroup(&g);
    if (id == tokenNoId) continue;
    strBlock sub = strFromFileName(path + "/");
    sfScanFolder(sub, id);
    memFreeDA(&sub);
  }
}

statusCode sfLoadStorage(bool scanSmartFolders) {
  strBlock base = sfStoragePath(sfStorageMode());
  const std::string b = strToFileName(base);
  memFreeDA(&base);
  // Must come before the scans: they use groups 1 and 2 as parents, and sfScanFolder asks
  // sfGroupKind for the parent's kind.
  addFixedGroups();
  strBlock albums = strFromFileName(b + "albums/");
  sfScanFolder(albums, sfGroupAlbums);
  memFreeDA(&albums);
  if (scanSmartFolders) {
    strBlock smart = strFromFileName(b + "smartFolders/");
    sfScanFolder(smart, sfGroupSmartFolders);
    memFreeDA(&smart);
  }
  return stOk;
}

statusCode sfInit() {
  if (sfInitialised()) return stOk;
  makeTables();
  const bool shared = sfSharedStorageExists();
  // A shared storage is used as it is found. Without one the local storage is made where missing,
  // and a freshly made "smartFolders" folder takes the branch for a first start.
  if (!shared) {
    const statusCode st = sfCreateStorage();
    if (st == sfStorageCreated) {
      // The new storage read first, so that the defaults go into its tree
      // as any new smart folder does.
      sfLoadStorage(false);
      setInitialised(true);
      if (const uint32_t made = sfCreateDefaultSmartFolders())
        logMsg(logDetail, "default smart Folders (re-)created.", made, 0, LOGSRC, __LINE__);
      return stOk;
    }
    // The caller still gets stOk, but the initialised mark is not set, so a later call goes
    // through the start again.
    if (st != stOk) {
      logMsg(logNormal, "could not find or create smartFolder storage", st, 22, LOGSRC, __LINE__);
      return stOk;
    }
  }
  sfLoadStorage(true);
  // The path serves the log line alone, so it is not built when logging is off.
  strBlock path = optGetInt(prfLoggingLevel) == 0 ? strFromView(view()) : sfStoragePath(sfStorageMode());
  logMsgStr(logDetail, path, "smartFolders and albums initialized! - ORV7 ", 0,
            static_cast<int64_t>(sfCount(tokenKindSmartFolder)), static_cast<int64_t>(sfCount(tokenKindAlbum)),
            LOGSRC, __LINE__);
  memFreeDA(&path);
  setInitialised(true);
  return stOk;
}

// ---- queries --------------------------------------------------------------------------------

bool sfQueryIsLoaded(const Token& t) {
  storeLock lock;
  const sfSmartFolderInfo* r = smartFolder(t.id2);
  return r && r->queryState == 2 && r->query;
}

statusCode sfLoadQuery(const Token& t) { return loadOne(t.id2); }

statusCode sfLoadAllQueries() {
  {
    // Testing the stop mark and setting the running mark under one lock leaves no gap: either
    // sfFree finds the pass running and waits for it, or the pass sees the stop and never starts.
    std::lock_guard<std::mutex> g(g_passLock);
    if (g_passStop.load()) return stOk;
    g_passRunning = true;
  }
  const uint32_t start = pf::tickCount();
  // A snapshot of the ids, so no lock is held across the pass. A smart folder dropped meanwhile
  // makes loadOne answer stNotFound, and the pass goes on with the next.
  const std::vector<uint32_t> ids = smartFolderIds();
  uint32_t loaded = 0;
  statusCode last = stOk;
  for (uint32_t id : ids) {
    if (g_passStop.load()) break;
    last = loadOne(id);
    // Counts the loads answered with stOk, which includes files that gave no query.
    if (last == stOk) ++loaded;
  }
  logFmt(logNormal, LOGSRC, __LINE__, "sf: smartFolder queries loaded... (%luof%lu, %lums", loaded,
         static_cast<uint64_t>(ids.size()), static_cast<uint64_t>(pf::tickCount() - start));
  {
    std::lock_guard<std::mutex> g(g_passLock);
    g_passRunning = false;
  }
  g_passDone.notify_all();
  return last;
}

// ---- albums ---------------------------------------------------------------------------------

statusCode sfla(const Token& album, uint16_t* report) {
  strBlock path = sfTokenPath(Token{tokenKindAlbum, album.id1, album.id2, tokenNoId, 0});
  logMsgStr(logNormal, path, "sfla: loading album: ORV7 ", 0, album.id2, album.id1, LOGSRC, __LINE__);
  const uint32_t start = pf::tickCount();
  // Both lists belong to this function until the record takes them over, so each early return
  // below has to free them.
  DA items{};
  DA kept{};
  const statusCode st = albumReadItems(path, &items, report, &kept);
  memFreeDA(&path);
  // Without a list the record is left untouched: items it already holds stay, and an unloaded
  // album stays unloaded.
  if (!items.data) {
    albumFreeKept(&kept);
    return st;
  }
  logMsg(logNormal, "sfla: album loaded...", static_cast<int64_t>(items.count),
         static_cast<int64_t>(pf::tickCount() - start), LOGSRC, __LINE__);
  storeLock lock;
  sfAlbumInfo* r = albumRecord(album.id2);
  if (!r) {
    memFreeDA(&items);
    albumFreeKept(&kept);
    return st;
  }
  // The old lists are freed before the assignments, which hand over the new ones; "items" and
  // "kept" must not be freed after that. The status is returned as read, even when it is not stOk
  // but a list came with it.
  memFreeDA(&r->items);
  albumFreeKept(&r->kept);
  r->items = items;
  r->kept = kept;
  r->loaded = 1;
  r->itemCount = static_cast<int64_t>(items.count);
  return st;
}

bool sfAlbumIsLoaded(const Token& album) {
  storeLock lock;
  const sfAlbumInfo* r = albumRecord(album.id2);
  return r && r->loaded;
}

bool sfAlbumIsChanged(const Token& album) {
  storeLock lock;
  const sfAlbumInfo* r = albumRecord(album.id2);
  return r && r->changed;
}

namespace {

// Writes the album record (the lock held): the status; the changed mark
// goes and the times and size follow only on success.
statusCode writeAlbum(sfAlbumInfo* r) {
  strBlock path = sfTokenPath(Token{tokenKindAlbum, r->groupId, r->id, tokenNoId, 0});
  // A label not read yet (-1) is written as 0.
  const statusCode st = albumWrite(&r->items, path, r->name, r->label < 0 ? 0 : r->label, &r->kept);
  if (st == stOk) {
    r->changed = 0;
    r->modified = cnvNowRwTime(false);
    pf::fileInfo info;
    const std::string p = strToFileName(path);
    r->fileSize = pf::infoOfPath(p.c_str(), &info) == pf::errSuccess ? static_cast<int64_t>(info.size) : -1;
  } else {
    logMsgStr(logNormal, path, "sf: album not written: ", 0, st, r->id, LOGSRC, __LINE__);
  }
  memFreeDA(&path);
  return st;
}

statusCode writeSmartFolder(sfSmartFolderInfo* r) {
  strBlock path = sfTokenPath(Token{tokenKindSmartFolder, r->groupId, r->id, tokenNoId, 0});
  // The whole-file write replaces the old file only once the new one is
  // written: nothing is deleted first.
  const statusCode st = sfQueries().writeFile(r->query, path);
  if (st == stOk) {
    r->changed = 0;
    r->modified = cnvNowRwTime(false);
  } else {
    logMsgStr(logNormal, path, "sf: smart folder not written: ", 0, st, r->id, LOGSRC, __LINE__);
  }
  memFreeDA(&path);
  return st;
}

bool albumFileMissing(const sfAlbumInfo* r) {
  strBlock path = sfTokenPath(Token{tokenKindAlbum, r->groupId, r->id, tokenNoId, 0});
  const std::string p = strToFileName(path);
  memFreeDA(&path);
  return !pf::pathExists(p.c_str());
}

}  // namespace

statusCode sfSaveToken(const Token& t, bool onlyChanged) {
  storeLock lock;
  if (t.kind == tokenKindAlbum) {
    sfAlbumInfo* r = albumRecord(t.id2);
    if (!r) return stNotFound;
    // An album that is not loaded is skipped even without onlyChanged: its record has no items,
    // and writing it would put an empty list over the file's entries.
    if (!r->loaded || (onlyChanged && !r->changed)) return stOk;
    return writeAlbum(r);
  }
  if (t.kind == tokenKindSmartFolder) {
    sfSmartFolderInfo* r = smartFolder(t.id2);
    if (!r) return stNotFound;
    if (!r->query || (onlyChanged && !r->changed)) return stOk;
    return writeSmartFolder(r);
  }
  return stOk;
}

// A write that fails leaves the changed mark, so the next call tries that record again. For albums
// the disk is asked about a missing file only when the record is changed and not loaded.
uint32_t sfSaveChanged() {
  storeLock lock;
  uint32_t failed = 0;
  forEachAlbum([&failed](sfAlbumInfo* r) {
    // An album marked changed before its items were read is written only
    // when its file is gone: else the write would lose the items.
    if (r->changed && (r->loaded || albumFileMissing(r)) && writeAlbum(r) != stOk) ++failed;
  });
  forEachSmartFolder([&failed](sfSmartFolderInfo* r) {
    if (r->changed && r->query && writeSmartFolder(r) != stOk) ++failed;
  });
  return failed;
}

// Changes not yet written are lost, because the changed mark is cleared with the items; a caller
// that wants them kept has to save first. Afterwards the album counts as not loaded, and sfla can
// read its items again.
void sfReloadAlbum(const Token& album) {
  storeLock lock;
  sfAlbumInfo* r = albumRecord(album.id2);
  if (!r) return;
  memFreeDA(&r->items);
  albumFreeKept(&r->kept);
  r->loaded = 0;
  r->changed = 0;
  memFreeDA(&r->name);
  strBlock path = sfTokenPath(Token{tokenKindAlbum, r->groupId, r->id, tokenNoId, 0});
  int64_t count = 0;
  r->name = albumReadName(path, &count);
  r->itemCount = count;
  if (strLength(r->name) == 0) {
    memFreeDA(&r->name);
    r->name = strDuplicate(r->fileName);
  }
  // Takes the creation time that timesOf has to deliver; the record keeps the one it was entered
  // with.
  uint32_t created = 0;
  timesOf(strToFileName(path), false, &created, &r->modified, &r->fileSize);
  memFreeDA(&path);
}

statusCode sfDropRecord(const Token& t) { return dropRecord(t); }

void sfFree() {
  // The query pass stops between two files; it is waited for with a bound.
  {
    std::unique_lock<std::mutex> g(g_passLock);
    g_passStop.store(true);
    // The condition ends the wait at once when no pass is running, and guards against a wake-up
    // without cause.
    g_passDone.wait_for(g, std::chrono::seconds(30), [] { return !g_passRunning; });
  }
  freeTables();
  setInitialised(false);
  // Cleared again so that a query pass can run after a later sfInit; while it is set,
  // sfLoadAllQueries returns without loading.
  g_passStop.store(false);
}

namespace {

// Every loaded album that points into the catalog is reloaded (written
// first when save is set) and posts its unload.
void reloadAlbumsOf(const Token& t, bool save) {
  if (t.kind != tokenKindCatalog) return;
  // The albums are collected under the lock and handled after it is released, so that the lock is
  // not held by this function while files are written and messages posted.
  std::vector<Token> hit;
  {
    storeLock lock;
    forEachAlbum([&](sfAlbumInfo* r) {
      if (!r->loaded) return;
      for (uint64_t i = 0; i < memCountDA(&r->items); ++i) {
        const Token* e = static_cast<const Token*>(memAtDA(&r->items, i));
        // Both a catalog entry and a single item carry the catalog's id in id2, so either one ties
        // the album to the catalog.
        if ((e->kind == tokenKindCatalog || e->kind == tokenKindItem) && e->id2 == t.id2) {
          hit.push_back(Token{tokenKindAlbum, r->groupId, r->id, tokenNoId, 0});
          // Leaves the callback for this album alone: one hit is enough, and each album enters the
          // list once however many of its items match.
          return;
        }
      }
    });
  }
  for (const Token& a : hit) {
    if (save) sfSaveToken(a, true);
    sfReloadAlbum(a);
    Token copy = a;
    shellUp().postMessage(appEventCatalogUnloaded, &copy, 0);
  }
}

}  // namespace

void sfCatalogReplaced(const Token& t) { reloadAlbumsOf(t, false); }
void sfCatalogUpdateStarted(const Token& t) { reloadAlbumsOf(t, true); }

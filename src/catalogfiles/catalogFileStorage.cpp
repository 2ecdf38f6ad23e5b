// catalogFileStorage: the storage log, the free-space caches and the temp clean-up.
#include "catalogfiles/catalogFileStorage.h"

#include <mutex>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/serviceTable.h"
#include "database/dbHooks.h"
#include "platform/folders.h"
#include "platform/tempFolder.h"
#include "platform/thisProcess.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "system/debug.h"
#include "system/fileEngine.h"

namespace {

// ---- the hooks' defaults -------------------------------------------------------------

statusCode platformFreeSpace(const strBlock& path, uint64_t* total, uint64_t* free) {
  // The two outputs are written only on success, so a caller that gets stFail has to reset its own
  // figures, as measure and lsLogStorage do.
  std::string p = strToFileName(path);
  uint64_t toUser = 0, all = 0, allFree = 0;
  if (p.empty() || pf::freeSpace(p.c_str(), &toUser, &all, &allFree) != pf::errSuccess) return stFail;
  *total = all;
  *free = allFree;
  return stOk;
}
// Leaves the path as it is; lsFolderFreeSpace hands in a zeroed string and can still free it
// afterwards.
bool notLinked(uint32_t, strBlock*) { return false; }
bool fileTest(const strBlock& folder) {
  // The hook only borrows its argument, while fIFW releases a string with the temp mark, so a
  // marked duplicate is handed over and the caller's string stays valid.
  strBlock copy = strDuplicate(folder);
  strSetTempMark(&copy);  // fIFW frees it
  return fIFW(copy);
}

// The defaults stand in the order of the members of lsStorageHooks. As constinit, the table is
// filled before any dynamic initialiser could use it.
constinit serviceTable<lsStorageHooks> g_hooks{{platformFreeSpace, notLinked, fileTest}};

// ---- the state behind the lock ------------------------------------------------------------

struct spaceCache {
  // Needed because 0 is a possible tick: without it a zeroed cache would pass for a measurement
  // during the first 20 seconds of the tick counter.
  bool valid = false;
  uint64_t total = 0, free = 0;
  uint32_t tick = 0;
};

std::mutex g_lock;
spaceCache g_tempCache, g_folderCache;
int64_t g_lastCleanMinute = 0;  // 0: no clean-up yet

bool cachedFree(const spaceCache& c, uint64_t* free) {
  std::lock_guard<std::mutex> g(g_lock);
  // The unsigned 32-bit difference stays right when the tick counter wraps: stored at 0xFFFFFF00
  // and read at 0x100 it gives 512. An age of 19,999 is still accepted, 20,000 is not.
  if (!c.valid || uint32_t(dbTick() - c.tick) >= lsSpaceCacheMs) return false;
  *free = c.free;
  return true;
}

// Measures without the lock and takes it only to store the result. A failure is stored too, as 0
// bytes, so a volume that cannot be measured is not asked again by cached calls until the entry
// expires. With a null cache nothing is kept.
uint64_t measure(const strBlock& path, spaceCache* cache) {
  uint64_t total = 0, free = 0;
  if (strLength(path) == 0 || lsStorageUp().freeSpace(path, &total, &free) != stOk) total = free = 0;
  if (cache) {
    std::lock_guard<std::mutex> g(g_lock);
    *cache = spaceCache{true, total, free, dbTick()};
  }
  return free;
}

// Rounds down before 1970 too, where plain division would round towards zero: -1 second gives -60
// / 60 = -1, and -61 seconds give -120 / 60 = -2.
int64_t minutesOf(int64_t seconds) { return seconds >= 0 ? seconds / 60 : (seconds - 59) / 60; }
int64_t nowMinute() { return minutesOf(pf::clockNow().utcSeconds); }

// ---- the clean-up ----------------------------------------------------------------------------

// The names of the program's temporary files and folders, matched at the
// start of a name with case.
struct tempPrefix {
  std::string_view prefix;
  // False: the prefix marks files, and also folders, which go when empty. True: a file with this
  // prefix is left alone.
  bool foldersOnly;
};
constexpr tempPrefix g_prefixes[] = {
    {"Orvisto-tempfile-", false}, {"hlvTempText", false},   {"hlvPDFthumb", false},
    {"hlvIFWthmb", false},        {"hlvTempPrcOut", false}, {"hlvFFEthumb", false},
    {"Orvisto-barcode-", false},  {"Orvisto.", true},
};

// Whether the entry is old enough to go: minAge minutes or more by the
// minute of its last write, or, for minAge 0, written before this process
// started.
bool oldEnough(const pf::fileInfo& info, uint32_t minAge, int64_t now, const timespec& started) {
  // The nanoseconds count as well, so an entry written in the second of the start but after it
  // stays. An equal time also stays.
  if (minAge == 0) {
    const timespec& m = info.modified;
    return m.tv_sec < started.tv_sec || (m.tv_sec == started.tv_sec && m.tv_nsec < started.tv_nsec);
  }
  // Whole minutes are compared, not seconds: an entry written at 10:00:59 is one minute old at
  // 10:01:00.
  return now - minutesOf(info.modified.tv_sec) >= int64_t(minAge);
}

// The folder is opened once, then listed and cleaned through that descriptor, so a folder put in
// its place under the same path meanwhile is not touched. Removals that fail are passed over;
// stFail means that the folder could not be opened or listed.
statusCode cleanFolder(const std::string& folder, uint32_t minAge) {
  int fd = -1;
  if (folder.empty() || pf::openFolderFd(-1, folder.c_str(), &fd) != pf::errSuccess) return stFail;
  std::vector<pf::folderEntry> entries;
  if (pf::listFolderFd(fd, &entries, true) != pf::errSuccess) {
    pf::closeFolderFd(fd);
    return stFail;
  }
  // Both times are read once, so one clean-up judges all its entries by the same moment.
  const int64_t now = nowMinute();
  const timespec started = pf::processStartTime();
  for (const pf::folderEntry& e : entries) {
    bool fileName = false, folderName = false;
    for (const tempPrefix& p : g_prefixes)
      if (std::string_view(e.name).starts_with(p.prefix)) (p.foldersOnly ? folderName : fileName) = true;
    if (!fileName && !folderName) continue;
    if (!oldEnough(e.info, minAge, now, started)) continue;
    // A link is removed as itself; what it names is never reached.
    if (fileName && !e.info.isFolder) pf::removeEntryAt(fd, e.name.c_str(), false);
    if (e.info.isFolder) pf::removeEntryAt(fd, e.name.c_str(), true);  // stays unless empty
  }
  pf::closeFolderFd(fd);
  return stOk;
}

// Device and inode of a folder; false when it cannot be read.
bool identityOf(const std::string& path, uint64_t* dev, uint64_t* ino) {
  pf::fileInfo fi;
  if (path.empty() || pf::infoOfPath(path.c_str(), &fi) != pf::errSuccess) return false;
  *dev = fi.device;
  *ino = fi.inode;
  return true;
}

// The caller frees the result. An empty string stands for no catalog folder; measure and
// lsLogStorage then report 0 bytes without asking the hook for the free space.
strBlock catalogFolder() {
  strBlock p = optGetString(RootCatFolder, false);
  if (strIsEmpty(p) == -1) p = strFromView(u"");
  return p;
}

}  // namespace

const lsStorageHooks& lsStorageUp() { return g_hooks.get(); }
void lsSetStorageHooks(const lsStorageHooks* t) { g_hooks.set(t); }

// ---- the storage log ---------------------------------------------------------------------------

void lsLogStorage() {
  // The slots follow lsStorageLabels, index by index; 1 and 2 are filled below.
  strBlock folders[4] = {catalogFolder(), {}, {}, feGtp(false)};
  // A folder that cannot be found becomes an empty string, so its line is still logged, with zeros
  // as its values.
  if (feSpecialFolder(feFolderAppData, &folders[1], true) != stOk) folders[1] = strFromView(u"");
  if (feSpecialFolder(feFolderLocalAppData, &folders[2], false) != stOk) folders[2] = strFromView(u"");
  for (int i = 0; i < 4; ++i) {
    uint64_t total = 0, free = 0;
    // Zeroed again on failure, because the hook may have written one of them before it failed.
    if (strLength(folders[i]) == 0 || lsStorageUp().freeSpace(folders[i], &total, &free) != stOk) total = free = 0;
    std::u16string line;
    for (const char* c = lsStorageLabels[i]; *c; ++c) line += char16_t(*c);
    if (!lsStorageUp().canWriteIn(folders[i])) line += u" (read-only!) ";
    line += strView(folders[i]);
    logStr(i == 0 ? logNormal : logDetail, strFromView(line, true), int64_t(total), int64_t(free), LOGSRC, __LINE__);
    memFreeDA(&folders[i]);
  }
}

// ---- free space ----------------------------------------------------------------------------------

uint64_t lsTempFreeSpace(bool useCache) {
  // Without useCache only the reading of the cache is skipped; the new figure is stored for later
  // callers all the same.
  uint64_t free = 0;
  if (useCache && cachedFree(g_tempCache, &free)) return free;
  strBlock temp = feGtp(false);
  free = measure(temp, &g_tempCache);
  memFreeDA(&temp);
  return free;
}

uint64_t lsFolderFreeSpace(uint32_t folderId, bool useCache) {
  uint64_t free = 0;
  // Only folder 0 is answered from the cache. For another folder the hook has to say first whether
  // it is linked; if not, the catalog folder is measured anew and the cache refreshed.
  if (folderId == 0 && useCache && cachedFree(g_folderCache, &free)) return free;
  strBlock path{};
  const bool linked = folderId != 0 && lsStorageUp().linkedFolderPath(folderId, &path);
  if (!linked) {
    memFreeDA(&path);
    path = catalogFolder();
  }
  // The cache describes the catalog folder's volume. A linked folder's figure stored there would
  // be given out for folder 0 for up to 20 seconds.
  free = measure(path, linked ? nullptr : &g_folderCache);
  memFreeDA(&path);
  return free;
}

// ---- the clean-up ----------------------------------------------------------------------------------

statusCode lsCleanTempFolder(const strBlock& folder, uint32_t minAge) {
  // This direct way neither checks nor sets the time of the last clean-up, so it does not hold
  // back lsCleanTemp.
  if (strLength(folder)) return cleanFolder(strToFileName(folder), minAge);
  strBlock temp = feGtp(false);
  statusCode st = cleanFolder(strToFileName(temp), minAge);
  memFreeDA(&temp);
  return st;
}

std::vector<std::string> lsTempFoldersToClean() {
  strBlock inEffect = feGtp(false), system = feGtp(true);
  std::vector<std::string> folders{strToFileName(inEffect)};
  const std::string b = strToFileName(system);
  memFreeDA(&inEffect);
  memFreeDA(&system);
  // This reference dies if push_back moves the vector's storage, so it must not be used after the
  // condition below.
  const std::string& a = folders[0];
  uint64_t devA = 0, inoA = 0, devB = 0, inoB = 0;
  const bool knownA = identityOf(a, &devA, &inoA), knownB = identityOf(b, &devB, &inoB);
  // If either folder's identity cannot be read, the paths decide instead.
  if (!(knownA && knownB ? devA == devB && inoA == inoB : a == b)) folders.push_back(b);
  return folders;
}

statusCode lsCleanTemp(uint32_t interval, uint32_t minAge) {
  const int64_t now = nowMinute();
  {
    std::lock_guard<std::mutex> g(g_lock);
    // With interval 30 and a last clean-up at minute 100, minute 129 is refused and minute 130
    // runs. Interval 0 lets a second call in the same minute run.
    if (g_lastCleanMinute != 0 && now - g_lastCleanMinute < int64_t(interval)) return stFail;
    g_lastCleanMinute = now;  // a second caller meanwhile finds it done
  }
  statusCode st = stOk;
  for (const std::string& folder : lsTempFoldersToClean()) st = cleanFolder(folder, minAge);
  // What our processes that ended abnormally left: their private folders.
  pf::removeStaleTempFolders();
  // Failed removals, such as that of a folder that is not empty, are expected here; an error code
  // they may have left is cleared for the caller.
  pf::setLastError(pf::errSuccess);
  return st;
}

void lsResetStorageState() {
  std::lock_guard<std::mutex> g(g_lock);
  g_tempCache = g_folderCache = spaceCache{};
  g_lastCleanMinute = 0;
}

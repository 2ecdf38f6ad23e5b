// The turnover of the events log into zip archives and the pruning of old
// archives; both run on the catalog sync thread.
#include <atomic>
#include <string>
#include <vector>

#include "core/conversion.h"
#include "core/upcalls.h"
#include "platform/folders.h"
#include "platform/sysInfo.h"
#include "platform/thisProcess.h"
#include "platform/zipWriter.h"
#include "system/debug.h"
#include "system/debugFiles.h"
#include "system/fileEngine.h"
#include "system/systemInfo.h"

using namespace logFiles;
using namespace logLine;

namespace {

// The limit itself is still allowed: a log of exactly 44,000,000 bytes is not turned over.
constexpr uint64_t turnoverSize = 44000000;
// 22 days of 24 hours of 60 minutes are 31,680.
constexpr int64_t archiveLifeMinutes = 31680;  // 22 days
constexpr const char* previousArchiveName = "previousOrvistoEvents.zip";
constexpr const char* archivePrefix = "archived.OrvistoEvents.";

// Both times are in minutes and start at 0, so the first call after start-up is not held back by
// the interval.
std::atomic<rwTime> g_lastTurnover{0};
std::atomic<rwTime> g_lastPruning{0};
// Set while the program's static data is initialised, so the uptime counts from about the start of
// the process.
const uint32_t g_startTick = pf::tickCount();

void writeTurnoverHeader(bool keep) {
  // Kept in 32 bits, where the subtraction stays right when the counter wraps. The uptime starts
  // again from 0 after 2^32 milliseconds, about 49.7 days.
  const uint32_t uptimeMs = pf::tickCount() - g_startTick;
  strBlock text = strFromUtf8(strFormatAnsi("-------  Orvisto logfile turnover, logLvl %lu/%lu, uptime ", loggingLevel(), 1));
  strAppend(&text, strFromDuration(uptimeMs / 1000, false, true, true, false), true);
  // The mark hands the block over to logStr, which frees it; it must not be freed here as well.
  strSetTempMark(&text);
  logStr(logNormal, text, uptimeMs, keep ? 1 : 0, LOGSRC, __LINE__);
  logFmt(logNormal, LOGSRC, __LINE__, "-------  version %s / %lu / %lu - %lubit, PID %lu", "7.8.7.714", uOsVersion(), 714,
         64, pf::processId());
}

// The file engine's calls on paths kept as bytes.
bool fileExists(const std::string& path) {
  strBlock p = strFromFileName(path);
  // Existence alone would also be true for a folder of that name, so folders are excluded.
  const bool found = feExists(p) && !feIsFolder(p);
  memFreeDA(&p);
  return found;
}

void deletePath(const std::string& path) {
  strBlock p = strFromFileName(path);
  strSetTempMark(&p);
  feDelete(p, false);
}

bool movePath(const std::string& from, const std::string& to) {
  strBlock a = strFromFileName(from), b = strFromFileName(to);
  const bool moved = feMove(a, b, false, nullptr) == stOk;
  memFreeDA(&a);
  memFreeDA(&b);
  return moved;
}

// logArchiveName of a path given as bytes.
std::string archiveNameOf(const std::string& path) {
  strBlock p = strFromFileName(path);
  strBlock name = logArchiveName(p);
  std::string out = strToFileName(name);
  memFreeDA(&p);
  memFreeDA(&name);
  return out;
}

// The last-write time of a file as local minutes; 0 when it has none.
rwTime localWriteTime(const std::string& path) {
  strBlock p = strFromFileName(path);
  const fileTime t = feGetFileTime(0, p, feTimeModification);
  memFreeDA(&p);
  return t ? cnvWinFileTime2RwTime(t, true) : 0;
}


// Packs the moved-aside log with the generator's logs, the auto-update log
// and the configuration files. True when the moved-aside log is in an
// archive that was closed without fault (or there was none to pack).
bool packArchive(const std::string& folder, bool keep) {
  const std::string movedAside = folder + "/" + movedAsideName;
  const std::string previous = folder + "/" + previousArchiveName;
  // An archive left under the fixed name is dealt with first, since without kept archives the new
  // one takes the same name. With them it is renamed after its own write time.
  if (fileExists(previous)) {
    if (!keep) deletePath(previous);
    else movePath(previous, archiveNameOf(previous));
  }
  const std::string archive = keep ? archiveNameOf(movedAside) : previous;
  // Noted before packing, so that a log which was never there can be told from one that could not
  // be added.
  const bool hadLog = fileExists(movedAside);

  pf::zipArchive* z = nullptr;
  uint32_t created = pf::zipCreate(archive.c_str(), 0600, &z);
  if (created != pf::errSuccess) {
    logErr(created, LOGSRC, __LINE__);
    return false;
  }
  // The moved-aside log goes in under the name of the events log, not as "hlv.sik.log".
  uint32_t logAdded = pf::zipAddFile(z, movedAside.c_str(), nameOf(logFilePath()).c_str());
  // The results of these additions are not tested. Success depends on the moved-aside log and on
  // closing the archive.
  logAddGeneratorLogs(z, folder);
  pf::zipAddFile(z, autoUpdateLogPath().c_str(), "hlvAutoUpdate.log");
  prefsUp().configFileNames(z);
  uint32_t closed = pf::zipClose(z);
  if (closed != pf::errSuccess) {
    // Not a whole archive: it goes, the moved-aside log stays for the next try.
    logErr(closed, LOGSRC, __LINE__);
    deletePath(archive);
    return false;
  }
  // False makes logTurnover keep the moved-aside log, which would otherwise be deleted without
  // being in an archive.
  if (hadLog && logAdded != pf::errSuccess) {
    logErr(logAdded, LOGSRC, __LINE__);
    return false;
  }
  return true;
}

}  // namespace

void logAddGeneratorLogs(pf::zipArchive* z, const std::string& folder) {
  // The patterns do not overlap, as the first needs the name to begin with "FennickEvents", so no
  // file is added twice. Folders and links are passed over.
  for (const char* pattern : {"FennickEvents*.log", "previousFennickEvents*.log"}) {
    std::vector<pf::folderEntry> found;
    pf::listFolder(folder.c_str(), &found, false, pattern);
    for (const pf::folderEntry& e : found)
      if (!e.isFolder && !e.isLink) pf::zipAddFile(z, (folder + "/" + e.name).c_str(), e.name.c_str());
  }
}

strBlock logArchiveName(const strBlock& path) {
  rwTime t = strLength(path) ? localWriteTime(strToFileName(path)) : 0;
  // An empty path and a file without a write time both end here. A time of 5 March 2024, 14:07
  // gives "archived.OrvistoEvents.2403051407.zip".
  if (!t) t = cnvNowRwTime(true);
  char date[cnvDateBufferSize];
  cnvRwTime2DateText(t, date, cnvDateDigitsYmdhm);
  return strFromFileName(logFolder() + "/" + archivePrefix + date + ".zip");
}

// Works in two stages: the first may find or create a moved-aside log, the second packs it when
// archivePending is set. Without kept archives the size is not tested here, and a log already
// moved aside is still packed.
statusCode logTurnover(uint32_t minutes) {
  keepLastError keep;
  const bool keepArchives = prefsUp().getBool(prfLogKeepArchives);
  const rwTime now = cnvNowRwTime(true);
  const std::string folder = logFolder();
  if (keepArchives && now - g_lastTurnover.load() > minutes) {
    // A size that cannot be read counts as over the limit.
    int64_t size = logOpen() != pf::noFile ? eventsLogOpenSize() : -1;
    if (size >= 0 && static_cast<uint64_t>(size) <= turnoverSize) {
      const std::string movedAside = folder + "/" + movedAsideName;
      // The pending flag lives in memory, so a moved-aside log from an earlier run is found by its
      // file and packed in this same call.
      if (fileExists(movedAside)) {
        strBlock path = strFromFileName(movedAside);
        strSetTempMark(&path);
        logMsgStr(logDetail, path, "found previous archived logfile. finishing rollover & packing...", 0x2E4C4F47, 0, 0,
                  LOGSRC, __LINE__);
        archivePending = true;
      }
    } else {
      // The log must be closed first, because the size guard that moves it aside acts when the
      // file is opened. The header then goes into the new log.
      logCloseAll();
      logOpen();
      writeTurnoverHeader(keepArchives);
    }
  }
  if (!archivePending.load()) return stOk;
  // On failure the flag and the time stay as they are, so the next call tries again without
  // waiting for the interval.
  if (!packArchive(folder, keepArchives)) return stFail;
  // The log is deleted before the flag is cleared, and not before packArchive has reported
  // success.
  deletePath(folder + "/" + movedAsideName);
  archivePending = false;
  g_lastTurnover = now;
  return stOk;
}

statusCode logPruneArchives(int64_t, uint32_t minutes) {
  keepLastError keep;
  if (!prefsUp().getBool(prfLogKeepArchives) || !prefsUp().getBool(prfLogRemoveOldArchives)) return stFail;
  const rwTime now = cnvNowRwTime(true);
  // A refused call leaves the time unchanged, so repeated early calls do not push the next pass
  // back.
  if (now - g_lastPruning.load() < minutes) return stFail;
  const std::string folder = logFolder();
  std::vector<pf::folderEntry> found;
  // The prefix limits the pass to the dated archives; "previousOrvistoEvents.zip" does not match.
  pf::listFolder(folder.c_str(), &found, false, (std::string(archivePrefix) + "*.zip").c_str());
  for (const pf::folderEntry& e : found) {
    if (e.isFolder) continue;
    const std::string path = folder + "/" + e.name;
    // An archive of exactly 31,680 minutes stays and one of 31,681 goes. The age is signed, so a
    // write time in the future counts as young.
    if (static_cast<int64_t>(now) - localWriteTime(path) > archiveLifeMinutes) deletePath(path);
  }
  // A pass that found nothing is recorded as well, so the folder is not listed again before the
  // interval is over.
  g_lastPruning = now;
  return found.empty() ? stFail : stOk;
}

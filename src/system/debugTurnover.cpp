// The turnover of the events log into zip archives and the pruning of old
// archives; both run on the catalog sync thread.
#include <atomic>
#include <string>
#include <vector>

#include "core/upcalls.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/sysInfo.h"
#include "platform/zipWriter.h"
#include "system/debug.h"
#include "system/debugFiles.h"
#include "system/utility.h"

using namespace logFiles;

namespace {

constexpr uint64_t turnoverSize = 44000000;
constexpr int64_t archiveLifeMinutes = 31680;  // 22 days
constexpr const char* previousArchiveName = "previousOrvistoEvents.zip";
constexpr const char* archivePrefix = "archived.OrvistoEvents.";

constexpr uint32_t prfLogKeepArchives = 444;
constexpr uint32_t prfLogRemoveOldArchives = 445;

std::atomic<int64_t> g_lastTurnover{0};
std::atomic<int64_t> g_lastPruning{0};
const uint64_t g_startTick = pf::tickCountMs();

// The uptime as hours, minutes and seconds with unit letters (3,725 seconds
// give 1h02m05).
std::string uptimeText(uint64_t seconds) {
  std::string s = std::to_string(seconds / 3600) + "h";
  uint64_t m = seconds / 60 % 60, sec = seconds % 60;
  s += (m < 10 ? "0" : "") + std::to_string(m) + "m";
  s += (sec < 10 ? "0" : "") + std::to_string(sec);
  return s;
}

void writeTurnoverHeader(bool keep) {
  const uint64_t uptimeMs = pf::tickCountMs() - g_startTick;
  std::string head = strFormatAnsi("-------  Orvisto logfile turnover, logLvl %lu/%lu, uptime ",
                                   loggingLevel(), 1) +
                     uptimeText(uptimeMs / 1000);
  strBlock text = strFromUtf8(head);
  strSetTempMark(&text);
  logStr(1, text, static_cast<int64_t>(uptimeMs), keep ? 1 : 0, LOGSRC, __LINE__);
  logFmt(1, LOGSRC, __LINE__, "-------  version %s / %lu / %lu - %lubit, PID %lu", "7.8.7.714", uOsVersion(), 714,
         64, pf::processId());
}

bool fileExists(const std::string& path) {
  pf::fileInfo info;
  return pf::infoOfPath(path.c_str(), &info) == pf::errSuccess && !info.isFolder;
}

// The generator's current and moved-aside logs, in the order the folder
// listing gives them.
void addGeneratorLogs(pf::zipArchive* z, const std::string& folder) {
  for (const char* pattern : {"FennickEvents*.log", "previousFennickEvents*.log"}) {
    std::vector<pf::folderEntry> found;
    pf::listFolder(folder.c_str(), &found, false, pattern);
    for (const pf::folderEntry& e : found)
      if (!e.isFolder && !e.isLink) pf::zipAddFile(z, (folder + "/" + e.name).c_str(), e.name.c_str());
  }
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

// Packs the moved-aside log with the generator's logs, the auto-update log
// and the configuration files. True when the moved-aside log is in an
// archive that was closed without fault (or there was none to pack).
bool packArchive(const std::string& folder, bool keep) {
  const std::string movedAside = folder + "/" + movedAsideName;
  const std::string previous = folder + "/" + previousArchiveName;
  if (fileExists(previous)) {
    bool moved = false;
    if (keep) moved = pf::moveFile(previous.c_str(), archiveNameOf(previous).c_str()) == pf::errSuccess;
    if (!moved && !keep) pf::deleteFile(previous.c_str());
  }
  const std::string archive = keep ? archiveNameOf(movedAside) : previous;
  const bool hadLog = fileExists(movedAside);

  pf::zipArchive* z = nullptr;
  uint32_t created = pf::zipCreate(archive.c_str(), 0600, &z);
  if (created != pf::errSuccess) {
    logErr(created, LOGSRC, __LINE__);
    return false;
  }
  uint32_t logAdded = pf::zipAddFile(z, movedAside.c_str(), nameOf(logFilePath()).c_str());
  addGeneratorLogs(z, folder);
  pf::zipAddFile(z, autoUpdateLogPath().c_str(), "hlvAutoUpdate.log");
  prefsUp().configFileNames(z);
  uint32_t closed = pf::zipClose(z);
  if (closed != pf::errSuccess) {
    // Not a whole archive: it goes, the moved-aside log stays for the next try.
    logErr(closed, LOGSRC, __LINE__);
    pf::deleteFile(archive.c_str());
    return false;
  }
  if (hadLog && logAdded != pf::errSuccess) {
    logErr(logAdded, LOGSRC, __LINE__);
    return false;
  }
  return true;
}

}  // namespace

strBlock logArchiveName(const strBlock& path) {
  pf::fileInfo info;
  std::string p = strToFileName(path);
  pf::localTime t;
  if (!p.empty() && pf::infoOfPath(p.c_str(), &info) == pf::errSuccess) t = pf::localTimeOf(info.modified);
  else t = pf::localTimeNow();
  std::string name = logFolder() + "/" + archivePrefix +
                     strFormatAnsi("%02d%02d%02d%02d%02d", t.year % 100, t.month, t.day, t.hour, t.minute) +
                     ".zip";
  return strFromFileName(name);
}

statusCode logTurnover(uint32_t minutes) {
  keepLastError keep;
  const bool keepArchives = prefsUp().getBool(prfLogKeepArchives);
  const int64_t now = pf::localMinutesNow();
  const std::string folder = logFolder();
  if (keepArchives && static_cast<uint32_t>(now - g_lastTurnover.load()) > minutes) {
    int64_t size = -1;
    if (logOpen() != pf::noFile) size = eventsLogOpenSize();
    if (size >= 0 && static_cast<uint64_t>(size) <= turnoverSize) {
      const std::string movedAside = folder + "/" + movedAsideName;
      if (fileExists(movedAside)) {
        strBlock path = strFromFileName(movedAside);
        strSetTempMark(&path);
        logMsgStr(2, path, "found previous archived logfile. finishing rollover & packing...",
                  0x2E4C4F47, 0, 0, LOGSRC, __LINE__);
        archivePending = true;
      }
    } else {
      logCloseAll();
      logOpen();
      writeTurnoverHeader(keepArchives);
    }
  }
  if (!archivePending.load()) return stOk;
  if (!packArchive(folder, keepArchives)) return stFail;
  pf::deleteFile((folder + "/" + movedAsideName).c_str());
  archivePending = false;
  g_lastTurnover = now;
  return stOk;
}

statusCode logPruneArchives(int64_t, uint32_t minutes) {
  keepLastError keep;
  if (!prefsUp().getBool(prfLogKeepArchives) || !prefsUp().getBool(prfLogRemoveOldArchives)) return stFail;
  const int64_t now = pf::localMinutesNow();
  if (now - g_lastPruning.load() < static_cast<int64_t>(minutes)) return stFail;
  const std::string folder = logFolder();
  std::vector<pf::folderEntry> found;
  pf::listFolder(folder.c_str(), &found, true, (std::string(archivePrefix) + "*.zip").c_str());
  for (const pf::folderEntry& e : found) {
    if (e.isFolder) continue;
    if (now - pf::localMinutesOf(e.info.modified) > archiveLifeMinutes) pf::deleteFile((folder + "/" + e.name).c_str());
  }
  g_lastPruning = now;
  return found.empty() ? stFail : stOk;
}

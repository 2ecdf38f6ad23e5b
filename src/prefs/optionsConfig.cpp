// Options configuration files: the options export, the configuration archive, the log package.
#include "prefs/optionsConfig.h"

#include <sys/stat.h>

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "core/conversion.h"
#include "core/stringEdit.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/sysInfo.h"
#include "platform/zipWriter.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/optionsLabelsFile.h"
#include "prefs/prefsHooks.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"
#include "system/uiServices.h"
#include "system/utilityRegistry.h"

namespace {

constexpr uint32_t kArchiveAgeMinutes = 95040;  // 66 days
constexpr char kArchivePrefix[] = "archivedConfig.";

strBlock noText() { return strFromView(std::u16string_view()); }

// The folder part of a path with its trailing '/'; empty without one.
strBlock folderWithSlash(const strBlock& path) {
  strBlock folder{};
  if (feSplitPath(path, nullptr, &folder) != stOk || !folder.data) return noText();
  return folder;
}

strBlock eventsLogFolder() {
  strBlock log = optGetString(prfLogFilePath, false);
  strBlock folder = folderWithSlash(log);
  memFreeDA(&log);
  return folder;
}

// The data folder with its trailing '/', not made; empty when it is missing.
strBlock dataFolder() {
  strBlock data{};
  if (feSpecialFolder(feFolderAppData, &data, false) != stOk) return noText();
  strAppendWChar(&data, u'/');
  return data;
}

strBlock joined(const strBlock& folder, const char16_t* name) {
  strBlock p = strDuplicate(folder);
  strAppendWide(&p, name);
  return p;
}

// Adds the file under the entry name; a missing file or an empty path adds
// nothing. The path is freed.
void add(pf::zipArchive* z, strBlock path, const std::string& entry) {
  if (strLength(path)) pf::zipAddFile(z, strToFileName(path).c_str(), entry.c_str());
  memFreeDA(&path);
}

std::string nameOf(const strBlock& path) {
  std::string p = strToFileName(path);
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

// An options export added under a name of its own (the export's name with
// its extension replaced when asked), then deleted.
void addExport(pf::zipArchive* z, const char* extension) {
  strBlock exported{};
  optExportText(&exported);
  std::string entry = nameOf(exported);
  if (extension && entry.size() > 4 && entry.compare(entry.size() - 4, 4, ".txt") == 0)
    entry.replace(entry.size() - 4, 4, extension);
  pf::zipAddFile(z, strToFileName(exported).c_str(), entry.c_str());
  feDelete(exported, false);
  memFreeDA(&exported);
}

// The log path of the caller, or the option's.
strBlock logPathOf(const strBlock* given) {
  return given && strLength(*given) ? strDuplicate(*given) : optGetString(prfLogFilePath, false);
}

std::atomic<uint32_t> g_lastPrune{0};

}  // namespace

statusCode optExportText(strBlock* path) {
  strBlock target = eventsLogFolder();
  strAppendFormat(&target, u"OrvistoPrefs.%u.txt", cnvNowRwTime(true));
  uRegExport(target);
  if (path) *path = target;
  else memFreeDA(&target);
  return stOk;
}

statusCode optConfigFileNames(void* zip) {
  auto* z = static_cast<pf::zipArchive*>(zip);
  if (!z) return stFail;
  const prefsVocabularyHooks& vocabularies = prefsVocabularies();
  strBlock data = dataFolder();
  // The labels file and the auto-update list are written in the data folder.
  add(z, joined(data, optLabelsFileName), "OrvistoLastUsedLabels.xml");
  add(z, vocabularies.keywordsSharedPath(), "Keywords.txt");
  add(z, joined(data, u"Keywords.bkp.txt"), "Keywords.bkp.txt");
  add(z, joined(data, u"qestKeywordsList.xml"), "qestKeywordsList.xml");
  add(z, joined(data, u"qestKeywordsList.bkp.xml"), "qestKeywordsList.bkp.xml");
  add(z, joined(data, u"qestKeywordsList.old.xml"), "qestKeywordsList.old.xml");
  add(z, vocabularies.peopleSharedPath(), "Persons.txt");
  add(z, joined(data, u"qestPeopleList.xml"), "qestPeopleList.xml");
  add(z, joined(data, u"qestPeopleList.sik.xml"), "qestPeopleList.sik.xml");
  add(z, vocabularies.annotationsListPath(), "XMPAnnotationFieldNames.xml");
  add(z, joined(data, u"XMPAnnotationFieldNames.sik.xml"), "XMPAnnotationFieldNames.sik.xml");
  add(z, joined(data, u"XMPAnnotationFieldNames.old.xml"), "XMPAnnotationFieldNames.old.xml");
  add(z, joined(data, u"hlvAutoUpdateList.xml"), "hlvAutoUpdateList.xml");
  // Closed so that the file is complete; its next line opens it again.
  logStatsClose();
  add(z, strFromFileName(logStatsPath()), "OrvistoCatalogStatistics.log");
  add(z, optGetString(rtLastQueryPath, false), "HolmvaneLastUsed.query");
  add(z, prefsFind().lastDuplicateSearchPath(), "Orvisto.LastUsedDuplicateSearch.xml");
  memFreeDA(&data);
  return stOk;
}

statusCode optArchiveConfig(uint32_t) {
  const uiServices& ui = uiUp();
  strBlock archive = eventsLogFolder();
  ui.waitCursor(true);
  strAppendWide(&archive, u"archivedConfig.");
  strAppend(&archive, strFromRwTime(cnvNowRwTime(true), cnvDateDigitsYmdhm, false), true);
  strAppendFormat(&archive, u".%u.zip", pf::tickCount() % 1000);
  pf::zipArchive* z = nullptr;
  bool written = false;
  if (pf::zipCreate(strToFileName(archive).c_str(), 0600, &z) == pf::errSuccess) {
    addExport(z, nullptr);
    const prefsVocabularyHooks& vocabularies = prefsVocabularies();
    vocabularies.saveKeywords();
    vocabularies.savePeopleShared();
    vocabularies.saveAnnotations();
    optSaveLabels();
    prefsScan().saveAutoUpdateList();
    optConfigFileNames(z);
    written = pf::zipClose(z) == pf::errSuccess;
  }
  ui.waitCursor(false);
  uint32_t type = 0;
  ftTypeCodeOfPath(archive, &type);
  logMsgStr(logDetail, archive, "opt: current configuration archived. ", type, written, 0, LOGSRC, __LINE__);
  memFreeDA(&archive);
  return written ? stOk : stFail;
}

statusCode optPruneArchives(uint32_t minutes) {
  const uint32_t now = cnvNowRwTime(true);
  if (now - g_lastPrune.load() < minutes) return stFail;
  strBlock folder = eventsLogFolder();
  const std::string dir = strToFileName(folder);
  memFreeDA(&folder);
  std::vector<pf::folderEntry> entries;
  if (!dir.empty()) pf::listFolder(dir.c_str(), &entries);
  for (const pf::folderEntry& e : entries) {
    if (e.isFolder || e.name.compare(0, sizeof kArchivePrefix - 1, kArchivePrefix) != 0) continue;
    strBlock path = strFromFileName(dir + e.name);
    const uint32_t written = cnvWinFileTime2RwTime(feGetFileTime(0, path, feTimeModification), true);
    if (written <= now && now - written >= kArchiveAgeMinutes) feDelete(path, false);
    memFreeDA(&path);
  }
  g_lastPrune = now;
  return stOk;
}

statusCode optPackLogs(bool withConfig, bool show, const strBlock* logPath) {
  const uiServices& ui = uiUp();
  strBlock log = logPathOf(logPath);
  ui.waitCursor(true);
  strBlock package = strWithoutExtension(log);
  strAppendWide(&package, u"Packed.");
  const uint32_t now = cnvNowRwTime(true);
  strAppend(&package, now ? strFromRwTime(now, cnvDateDigitsDmy, false) : strFromResource(3), true);
  strAppendWide(&package, u".zip");
  pf::zipArchive* z = nullptr;
  if (pf::zipCreate(strToFileName(package).c_str(), 0600, &z) == pf::errSuccess) {
    // Closed so that both can be read whole; their next lines open them again.
    logCloseAll();
    logAupdClose();
    pf::zipAddFile(z, strToFileName(log).c_str(), nameOf(log).c_str());
    strBlock folder = folderWithSlash(log);
    std::string dir = strToFileName(folder);
    memFreeDA(&folder);
    if (dir.size() > 1) dir.pop_back();
    logAddGeneratorLogs(z, dir);
    strBlock previous = optGetString(rtLogFolder, false);
    strAppendWide(&previous, u"previousOrvistoEvents.zip");
    add(z, previous, "previousOrvistoEvents.zip");
    addExport(z, ".reg");
    if (withConfig) optConfigFileNames(z);
    pf::zipClose(z);
  }
  ui.waitCursor(false);
  if (show) prefsDrive().shellOpenPath(package, true);
  memFreeDA(&package);
  memFreeDA(&log);
  return stOk;
}

namespace {

// A log that may be deleted: a regular file (no link, no folder) whose name
// ends in ".log", or such a name where nothing is.
bool isDeletableLog(const std::string& path) {
  constexpr std::string_view ext = ".log";
  if (path.size() <= ext.size() || path.compare(path.size() - ext.size(), ext.size(), ext) != 0) return false;
  pf::fileInfo fi;
  // Nothing under the name (not even a dangling link): nothing to delete.
  if (pf::infoOfPath(path.c_str(), &fi, false) != 0) return true;
  return !fi.isFolder && !fi.isLink && (fi.mode & S_IFMT) == S_IFREG;
}

}  // namespace

statusCode optFlushLogs(const strBlock* logPath) {
  strBlock log = logPathOf(logPath);
  const std::string file = strToFileName(log);
  if (!isDeletableLog(file)) {
    // Option 47 may name anything a typed path or an archive brought in.
    logMsgStr(logNormal, log, "flush refused, not a log file: ", 0, 0, 0, LOGSRC, __LINE__);
    memFreeDA(&log);
    return stFail;
  }
  // Deleted before the handles close: a line written meanwhile goes to the
  // old file, and the next one starts the new log.
  feDelete(log, false);
  logCloseAll();
  logAupdClose();
  // A running generator would go on writing into a deleted file: its logs
  // stay while one runs.
  if (!prefsHelpers().generatorRunning()) {
    strBlock folder = folderWithSlash(log);
    const std::string dir = strToFileName(folder);
    memFreeDA(&folder);
    std::vector<pf::folderEntry> found;
    if (!dir.empty()) pf::listFolder(dir.c_str(), &found, false, "FennickEvents*.log");
    for (const pf::folderEntry& e : found) {
      if (e.isFolder || e.isLink || !isDeletableLog(dir + e.name)) continue;
      strBlock path = strFromFileName(dir + e.name);
      feDelete(path, false);
      memFreeDA(&path);
    }
  }
  memFreeDA(&log);
  return stOk;
}

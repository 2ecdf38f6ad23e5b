// catalogFile: the choice of the catalog folder, the catalog storage and the start-up load.
#include <chrono>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "catalogfiles/catalogFile.h"
#include "catalogfiles/catalogFileStorage.h"
#include "core/lockLoop.h"
#include "core/log.h"
#include "core/upcalls.h"
#include "database/dbCatNames.h"
#include "database/dbCodes.h"
#include "database/dbSettings.h"
#include "database/dbUnload.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/sysError.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/optionsConfig.h"
#include "prefs/optionsSave.h"
#include "prefs/prefsHooks.h"
#include "resources/stringTable.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/uiServices.h"

namespace {

// rcfPath and the program's arguments. Changed on the user-interface thread
// only, read by any thread.
struct startState {
  // Guards the members below. It is not recursive, so setRcf and rcf must not be called while it
  // is held.
  std::mutex lock;
  std::u16string rcf;
  std::vector<std::string> args;
  // True from lsSetArguments until the first read, which makes the command line count once.
  bool argsPending = false;
};
// Built on first use; the language makes that initialisation safe when several threads arrive
// together.
startState& state() {
  static startState s;
  return s;
}

void setRcf(std::u16string path) {
  std::lock_guard g(state().lock);
  state().rcf = std::move(path);
}
// Returns a copy made under the lock, so the caller's text stays valid when the folder changes
// later.
std::u16string rcf() {
  std::lock_guard g(state().lock);
  return state().rcf;
}

// Makes a block marked temporary for passing straight into a log call; the callers here keep no
// handle and do not free it.
strBlock temp(const std::u16string& s) { return strFromView(s, true); }

// Whether the folder can be used: it opens as a directory. 0; 22101 missing;
// 22102 access denied; -1 anything else (a file of that name).
statusCode folderUsable(const std::u16string& path) {
  int fd = -1;
  // Opening is the whole test: the descriptor is closed at once, so the answer holds for this
  // moment only and later uses can still fail.
  const uint32_t e = pf::openFolderFd(-1, strToFileName(path).c_str(), &fd);
  if (e == pf::errSuccess) {
    pf::closeFolderFd(fd);
    return stOk;
  }
  if (e == pf::errFileNotFound || e == pf::errPathNotFound) return stFileNotFound;
  if (e == pf::errAccessDenied) return stAccessDenied;
  return stFail;
}

// The catalog folder of "/db" on the command line, when the arguments are
// read for the first time since lsSetArguments; empty otherwise.
std::u16string commandLineFolder() {
  std::vector<std::string> args;
  {
    std::lock_guard g(state().lock);
    // A second lsInitRCF without new arguments gets an empty path here and goes on to the stored
    // folder.
    if (!state().argsPending) return {};
    state().argsPending = false;
    args = state().args;
  }
  // Stops one short of the end because "/db" needs a value after it; as the last argument it is
  // ignored. With {"prog", "/db", "/data/cats"} the match is at 1 and the path comes from 2. The
  // first match decides.
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] != "/db") continue;
    strBlock given = strFromFileName(args[i + 1]);
    strSetTempMark(&given);
    std::u16string path = strTakeText(feExpandPath(given, strFromView(u"", true)));
    // An empty expansion is returned as it is, since the caller takes an empty path to mean that
    // no folder was given.
    return path.empty() ? path : lsWithSlash(std::move(path));
  }
  return {};
}

void postSwitched(bool interactive) {
  if (interactive) shellUp().postMessage(appEventCouldNotSave, nullptr, stCatalogFolderSwitched);
}

// The folder becomes the catalog folder chosen by the user or by default:
// the options record names it, the recent list shows it, and all options
// are saved.
void adopt(const std::u16string& path) {
  // Unlike a folder from the command line, this one goes into the recent list, is saved with the
  // options and clears the from-command-line flag.
  setRcf(path);
  strBlock p = strFromView(path);
  optSetString(RootCatFolder, p, 0);
  prefsFrame().recentListAdd(p, prefsRecentCatalogFolders);
  memFreeDA(&p);
  optSetBool(rtCatFolderFromCmdLine, 0);
  optSave();
}

// Joins the documents folder, the program name, a space, the library name and a closing slash.
// Empty when there is no documents folder, which sends lsInitRCF on to the chooser.
std::u16string defaultFolder() {
  strBlock docs{};
  if (feSpecialFolder(feFolderDocuments, &docs, true) != stOk) {
    memFreeDA(&docs);
    return {};
  }
  std::u16string path = lsWithSlash(strTakeText(docs));
  path += strTakeText(strFromResource(strIdProgramName));
  path += u' ';
  path += strTakeText(strFromResource(strIdCatalogLibrary));
  return path + u'/';
}

// Drops a single closing slash: "/a/" becomes "/a", while "/" stays because removing it would
// leave no path.
std::u16string withoutSlash(std::u16string p) {
  if (p.size() > 1 && p.back() == u'/') p.pop_back();
  return p;
}

}  // namespace

void lsSetArguments(std::vector<std::string> args) {
  std::lock_guard g(state().lock);
  state().args = std::move(args);
  state().argsPending = true;
}

// The caller owns the returned block and frees it, as lsLoadCatalogs does.
strBlock lsRcfPath() { return strFromView(rcf()); }

// Tries four sources in turn and stops at the first usable folder. On stOk the path is set;
// stNoCatalogFolder comes only from the last step and leaves it empty. Not being interactive
// suppresses the notices and the retry question, but not the chooser.
statusCode lsInitRCF(bool interactive) {
  setRcf(u"");
  optRecord();  // the options, loaded when they are not yet

  // 1. The command line: tried once, for this run only.
  const std::u16string cmdLine = commandLineFolder();
  if (!cmdLine.empty()) {
    const statusCode st = folderUsable(cmdLine);
    if (st == stOk) {
      // The option is changed as well, because initCatalogStorage and lsGlbDbInfo read the folder
      // from it; the flag set below marks it as coming from the command line.
      setRcf(cmdLine);
      strBlock p = strFromView(cmdLine);
      optSetString(RootCatFolder, p, 0);
      memFreeDA(&p);
      optSetBool(rtCatFolderFromCmdLine, 1);
      logMsgStr(logDetail, temp(cmdLine), "RCF: obtained from cmdLine...", 0, 0, 0, LOGSRC, __LINE__);
      optArchiveConfig(0);
      return stOk;
    }
    logMsgStr(logDetail, temp(cmdLine), "RCF: cmdLine RCF could not be used or doesn't exist. switching to default... ",
              0, st, 0, LOGSRC, __LINE__);
    // Control falls through to the stored folder, so the default is reached only if that one fails
    // too.
    postSwitched(interactive);
  }

  // 2. The stored folder.
  const std::u16string stored = strTakeText(optGetString(RootCatFolder, false));
  // A stored "/" is treated like an empty setting and passed over without a notice.
  if (!stored.empty() && stored != u"/") {
    const std::u16string path = lsWithSlash(stored);
    statusCode st = folderUsable(path);
    // Only a missing folder is worth asking about, for instance a volume not yet mounted; denied
    // access goes straight to the default.
    if (st == stFileNotFound && interactive) {
      strBlock p = strFromView(path);
      // The return value of postMessage is the user's answer, so the folder is tested again after
      // each retry. The loop ends when the folder opens or the answer is anything else. The
      // payload is the address of p, which is why p is freed only afterwards.
      while (st != stOk && shellUp().postMessage(appEventAskRetryFolder, &p, 0) == uiAnswerRetry)
        st = folderUsable(path);
      memFreeDA(&p);
    }
    if (st == stOk) {
      setRcf(path);
      logMsgStr(logDetail, temp(path), "RCF: obtained RCF from registry...", 0, 0, 0, LOGSRC, __LINE__);
      return stOk;
    }
    logMsgStr(logDetail, temp(path), "RCF: stored RCF could not be used or doesn't exist. switching to default... ", 0,
              st, interactive, LOGSRC, __LINE__);
    postSwitched(interactive);
    optArchiveConfig(0);
  }

  // 3. The default folder, made when missing.
  const std::u16string byDefault = defaultFolder();
  if (!byDefault.empty()) {
    strBlock p = strFromView(byDefault);
    const statusCode made = feCreateFolder(p, false, nullptr);
    memFreeDA(&p);
    // An existing entry is accepted as well as a new one, but it might be a plain file or closed
    // to this user, so it must also open as a folder.
    if ((made == stOk || made == stFileExists) && folderUsable(byDefault) == stOk) {
      logMsgStr(logDetail, temp(byDefault), "RCF: creating/using default RCF...", 0, made, 0, LOGSRC, __LINE__);
      adopt(byDefault);
      return stOk;
    }
    logMsgStr(logNormal, temp(byDefault), "RCF: default RCF could not be created: ", 0, made, 0, LOGSRC, __LINE__);
  }

  // 4. The user chooses; the chooser is shown even when not interactive.
  setRcf(u"");
  const uiServices& ui = uiUp();
  if (interactive) {
    strBlock text = strFromResource(strIdLocateCatalogFolder), caption = strFromView(u"");
    ui.messageBox(text, uiBoxInformation, caption);
    memFreeDA(&text);
    memFreeDA(&caption);
  }
  logMsg(logDetail, "RCF: ask user for folder...", 0, 0, LOGSRC, __LINE__);
  strBlock chosen{};
  strBlock start = strFromView(u"");
  const bool answered = ui.chooseFolder(&chosen, strIdChooseCatalogFolder, start);
  memFreeDA(&start);
  // Both arms dispose of the block: strTakeText consumes it after an answer, and the comma
  // expression frees it after a cancel.
  std::u16string path = answered ? strTakeText(chosen) : (memFreeDA(&chosen), std::u16string());
  if (path.empty()) return stNoCatalogFolder;
  path = lsWithSlash(std::move(path));
  // An unusable choice ends the search without asking again and before adopt, so the options are
  // left unchanged.
  if (folderUsable(path) != stOk) return stNoCatalogFolder;
  adopt(path);
  logMsgStr(logDetail, temp(path), "RCF: ", 0, 0, 0, LOGSRC, __LINE__);
  return stOk;
}

// Prepares empty lists holding just the root folder, which must exist before loadCatFolders hangs
// folders and catalogs below id 0.
statusCode initCatalogStorage() {
  std::u16string path = rcf();
  // Reached without a chosen folder, for example after lsReleaseStorage: the path is then taken
  // from the options and kept for later readers.
  if (path.empty()) {
    path = strTakeText(optGetString(RootCatFolder, false));
    if (path.empty()) return stFail;
    path = lsWithSlash(std::move(path));
    setRcf(path);
  }
  const statusCode usable = folderUsable(path);
  // An unusable folder is logged but does not stop the set-up; the lists are still made.
  if (usable != stOk) logErr(usable, LOGSRC, __LINE__);
  logMsgStr(logNormal, temp(path), "init catalog storage... ", 0, 0, 0, LOGSRC, __LINE__);
  statusCode st = dbInitCatList();
  if (st == stOk) st = dbInitCatFldList();
  if (st != stOk) return st;
  dbSetCatDataBytes(0);
  logMsg(logDetail, "catStorage ; memory allocated", 0, 0, LOGSRC, __LINE__);

  catFld root{};
  root.folderId = 0;
  root.parentId = dbNoFolder;
  root.editable = 1;
  pf::fileInfo fi;
  // When the folder's details can't be read, the times keep the zeros from the initialiser and the
  // root is added all the same.
  if (pf::infoOfPath(strToFileName(path).c_str(), &fi) == pf::errSuccess && fi.isFolder) {
    root.created = lsLocalRwTime(fi.created);
    root.modified = lsLocalRwTime(fi.modified);
  } else {
    logMsg(logNormal, "getDirInfo failed for RCF !", 0, 0, LOGSRC, __LINE__);
  }
  // The entry goes in before its text. The root's name is its full path without the closing slash,
  // unlike the folders below it, which carry just their own names.
  if ((st = dbAddCatFld(root)) != stOk || (st = dbSetCatFldText(0, cfName, withoutSlash(path))) != stOk) return st;
  logMsg(logDetail, "catalog storage initialized", 0, 0, LOGSRC, __LINE__);
  return stOk;
}

// Only a failed storage set-up is returned. Errors in the scan or the steps after it are logged
// and the result is still stOk, so callers can't read from it that the whole folder was loaded.
statusCode lsLoadCatalogs(bool showSplashCount, bool readDbSettings) {
  statusCode st = initCatalogStorage();
  if (st != stOk) {
    logMsg(logNormal, "initCatalogStorage failed !", st, 0, LOGSRC, __LINE__);
    return st;
  }
  logMsg(logNormal, "loading catalogs...", 0, 0, LOGSRC, __LINE__);
  // A steady clock keeps the duration right even if the system time is changed during the load.
  const auto started = std::chrono::steady_clock::now();
  catScanStats stats;
  strBlock folder = lsRcfPath();
  st = loadCatFolders(folder, 0, 0, showSplashCount, &stats);
  if (st != stOk) logErr(st, LOGSRC, __LINE__);
  const auto ms = static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
  // Must be stored before lsLogScanStats is given the figures below.
  stats.v[scanMsTotal] = ms;
  if ((st = dbCatNamesLoaded()) != stOk) logErr(st, LOGSRC, __LINE__);
  uint64_t folderBytes = 0, catalogBytes = 0;
  if (FDA* names = dbCatFldNames()) {
    // Held for both the reading and the resizing, since another thread could otherwise use the
    // array while its memory moves.
    uMutexGuard lock(names->mutex);
    folderBytes = names->used;
    // Leaves 22000 bytes beyond what is in use: with 5000 used the size becomes 27000. The used
    // count was taken first, so the log shows the data without this reserve.
    if ((st = memResizeFDA(names, names->used + 22000)) != stOk) logErr(st, LOGSRC, __LINE__);
  }
  {
    dbCatNamesLock lock;
    if (FDA* names = dbCatNames()) catalogBytes = names->used;
  }
  logFmt(logNormal, LOGSRC, __LINE__, "catalogs loaded... (%lu/%lu/%lums)", dbCatFldCount(), dbCatCount(), ms);
  if (stats.v[scanDamaged])
    logFmt(logNormal, LOGSRC, __LINE__, "damaged catalog files ignored: %lu", stats.v[scanDamaged]);
  logFmt(logDetail, LOGSRC, __LINE__, "catData loaded... (%llu/%llu)", folderBytes, catalogBytes);
  lsLogScanStats(stats);
  // Comes after the load so that it stores the finished lists; under the same option lsStartupLoad
  // tries lsLoadQlc first.
  if (optGetBool(prfUseQlc)) lsStoreQlc();
  if (readDbSettings) dbsLoad(folder);
  memFreeDA(&folder);
  return stOk;
}

void lsStartupLoad() {
  lsInitMemQuota();
  lsLogStorage();
  // With the option off, the status is a failure from the start, so a single test below covers
  // both a disabled and a failed quick load.
  const statusCode st = optGetBool(prfUseQlc) ? lsLoadQlc() : statusCode{stFail};
  // Passes false for the settings because they are loaded below for either path; true would load
  // them twice.
  if (st != stOk) lsLoadCatalogs(true, false);
  strBlock folder = lsRcfPath();
  dbsLoad(folder);
  memFreeDA(&folder);
}

// Clearing the path along with the lists makes the next initCatalogStorage read the folder from
// the options again.
void lsReleaseStorage() {
  dbFreeCatFldList();
  dbFreeCatList();
  setRcf(u"");
}

// Works from the stored option rather than the current path. On success the block names the shared
// folder with a closing slash, and the caller frees it.
strBlock lsGlbDbInfo(bool create) {
  std::u16string path = strTakeText(optGetString(RootCatFolder, false));
  if (!path.empty()) path = lsWithSlash(std::move(path));
  strBlock p = strFromView(path);
  if (path.empty() || !feIsFolder(p)) {
    logMsgStr(logNormal, strDuplicateTemp(p), "lsGlbDbInfo: could not find RCF to create SharedDbInfo folder! RCF wrong? ",
              lsTypeCatalog7, create, 0, LOGSRC, __LINE__);
    return p;
  }
  strAppendWide(&p, lsSharedInfoFolder);
  strAppendWChar(&p, u'/');
  statusCode made = stOk;
  if (!feIsFolder(p) && create) made = feCreateFolder(p, false, nullptr);
  // Asks the disk again instead of trusting the creation status, so a folder that appeared in the
  // meantime also counts. With create false, a missing folder ends in the log line and an empty
  // block.
  if (feIsFolder(p)) return p;
  logMsgStr(logNormal, strDuplicateTemp(p), "lsGlbDbInfo: could not find nor create SharedDbInfo folder! RCF readOnly? ",
            lsTypeCatalog7, made, create, LOGSRC, __LINE__);
  memFreeDA(&p);
  return strFromView(u"");
}

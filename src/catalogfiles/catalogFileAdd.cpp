// catalogFile: catalog files from outside the catalog folder, and the sample catalog.
#include <string>

#include "catalogfiles/catalogFile.h"
#include "catalogfiles/catalogFileSync.h"
#include "core/log.h"
#include "core/stringList.h"
#include "database/dbCatNames.h"
#include "database/dbHooks.h"
#include "database/tokenEngine.h"
#include "platform/files.h"
#include "prefs/optionsHelpers.h"
#include "resources/stringTable.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"
#include "system/systemInfo.h"

namespace {

constexpr uint32_t kTypeMask = 0170000, kRegular = 0100000;

bool regularFile(const std::string& path) {
  pf::fileInfo fi;
  return pf::infoOfPath(path.c_str(), &fi, true) == pf::errSuccess && (fi.mode & kTypeMask) == kRegular;
}

std::u16string nameAfterSlash(std::u16string_view path) {
  const size_t slash = path.rfind(u'/');
  return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

// Opens for reading and writing, else for reading only: the status and
// whether the file could be opened for writing.
statusCode openEither(const strBlock& path, pf::fileHandle* fd, bool* writable) {
  *writable = true;
  statusCode st = feOpen(path, fd, true, 0, false);
  if (st == stAccessDenied) {  // also a write-protected medium
    *writable = false;
    st = feOpen(path, fd, false, 0, false);
  }
  return st;
}

// Reads the copied (or found) file's header and texts and adds it under the
// folder; a file shorter than its header says is left alone (0).
statusCode addToList(const strBlock& source, const strBlock& target, uint32_t folderId, int64_t notifyMode,
                     const std::u16string* linkTarget) {
  pf::fileHandle fd = pf::noFile;
  bool writable = true;
  statusCode st = feOpen(target, &fd, true, 0, false);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__);
    if (st == stAccessDenied) {
      writable = false;
      st = feOpen(target, &fd, false, 0, false);
    }
  }
  if (st != stOk) return st;
  CatHeader h = lsEmptyHeader();
  FDA texts{};
  st = loadCatalog(fd, target, writable, &h, &texts, nullptr, false);
  if (st != stOk) logErr(st, LOGSRC, __LINE__, folderId);
  if (statusCode c = feClose(fd); c != stOk) logErr(c, LOGSRC, __LINE__);
  if (st != stOk || h.fileShort) {
    // A file shorter than its header says stays copied for a later scan to find: no failure.
    memFreeFDA(&texts);
    return h.fileShort ? stOk : st;
  }
  strBlock fileName = strFromView(nameAfterSlash(strView(target)));
  if (linkTarget) {
    // A link inside the folder is a catalog shortcut, as the header scan adds it.
    h.viaShortcut = 1;
    strBlock t = strFromView(*linkTarget), targetName = strFromView(nameAfterSlash(*linkTarget));
    lsSetEntry(&texts, h.catalogId, ceShortcutTarget, t);
    lsSetEntry(&texts, h.catalogId, ceShortcutFileName, targetName);
    memFreeDA(&t);
    memFreeDA(&targetName);
  }
  st = lsAddCatHeader(&h, &texts, folderId, &fileName, false, nullptr, true, notifyMode, true, false);
  memFreeDA(&fileName);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__, folderId);
    return st;
  }
  logMsgStr(logNormal, strDuplicateTemp(source), "added catalog file to database:", ftFileTypeCode(target, false),
            folderId, notifyMode, LOGSRC, __LINE__);
  return stOk;
}

statusCode addCatalogFile(const strBlock& source, uint32_t folderId, bool add, strBlock* copiedPath,
                          int64_t notifyMode) {
  // 1. A FIFO or device would hang the probe: regular files only.
  const std::string source8 = strToFileName(source);
  if (source8.empty() || !regularFile(source8) || !lsProbeCatalogFile(source)) return stFail;
  // 2. to 4.
  const std::u16string name = nameAfterSlash(strView(source));
  const Token folderToken = tokenCatFolder(folderId);
  strBlock folder = dbDrive().itemPath(&folderToken, false);
  if (!strLength(folder)) {
    memFreeDA(&folder);
    return stOk;
  }
  const std::u16string folderPath = lsWithSlash(std::u16string(strView(folder)));
  memFreeDA(&folder);
  // 5. Inside the folder only by the '/' boundary: "Catalogs2/x" is not in "Catalogs".
  strBlock target{};
  bool viaLink = false;
  std::u16string linkTarget;
  if (!strIsInFolder(strView(source), folderPath, 1)) {
    strBlock folderBlock = strFromView(folderPath), unique = strFromView(name);
    feUniqueChildPath(folderBlock, &unique);
    target = strFromView(folderPath + std::u16string(strView(unique)));
    memFreeDA(&folderBlock);
    memFreeDA(&unique);
    uint32_t sysError = 0;
    const statusCode st = feCopy(source, target, true, &sysError);
    if (st != stOk) {
      logErr(st, LOGSRC, __LINE__, sysError);
      memFreeDA(&target);
      return st;
    }
    if (copiedPath) *copiedPath = strDuplicate(target);
    logMsgStr(logDetail, strDuplicateTemp(source), "copied catalog file to catalog folder:",
              ftFileTypeCode(source, false), folderId, add, LOGSRC, __LINE__);
  } else {
    target = strDuplicate(source);
    pf::fileInfo li;
    if (pf::infoOfPath(source8.c_str(), &li, false) == pf::errSuccess && li.isLink) {
      // The source lies inside the folder: an absolute path.
      std::u16string t = strTakeText(strFromFileName(pf::linkTargetAt(-1, source8.c_str())));
      const std::u16string_view s = strView(source);
      if (!t.empty()) t = lsFoldPath(t, s.substr(0, s.rfind(u'/') + 1));
      viaLink = !t.empty();
      linkTarget = t;
    }
  }
  // 6.
  statusCode st = stOk;
  if (add) st = addToList(source, target, folderId, notifyMode, viaLink ? &linkTarget : nullptr);
  memFreeDA(&target);
  return st;
}

}  // namespace

bool lsProbeCatalogFile(const strBlock& path) {
  if (!regularFile(strToFileName(path))) return false;
  pf::fileHandle fd = pf::noFile;
  bool writable = true;
  if (openEither(path, &fd, &writable) != stOk) return false;
  CatHeader scratch = lsEmptyHeader();
  const bool read = loadCatHeader(fd, writable, &scratch, false, nullptr) == stOk;
  if (statusCode c = feClose(fd); c != stOk) logErr(c, LOGSRC, __LINE__);
  return read;
}

statusCode lsAddCatalogFile(strBlock source, uint32_t folderId, bool add, strBlock* copiedPath, int64_t notifyMode) {
  const statusCode st = addCatalogFile(source, folderId, add, copiedPath, notifyMode);
  if (strHasTempMark(source)) memFreeDA(&source);
  return st;
}

statusCode lsProvideSampleCatalogFrom(const strBlock& programFolder) {
  strBlock path = strFromView(lsWithSlash(std::u16string(strView(programFolder))) +
                              std::u16string(resStringText(8659)));
  const statusCode st = lsAddCatalogFile(path, 0, true, nullptr, 1);
  if (st == stOk)
    logMsgStr(logNormal, strDuplicateTemp(path), "provided demo catalog...", 0, 0, 0, LOGSRC, __LINE__);
  else
    logMsgStr(logNormal, strDuplicateTemp(path), "demo catalog could not be provided...", 0, st, 0, LOGSRC, __LINE__);
  memFreeDA(&path);
  return st;
}

statusCode lsProvideSampleCatalog() {
  // Beside the program, else in the installed data folder.
  strBlock name = strFromResource(8659);
  strBlock found = optDataFilePath(name);
  memFreeDA(&name);
  strBlock folder{};
  if (strLength(found)) {
    const std::u16string_view path = strView(found);
    folder = strFromView(path.substr(0, path.rfind(u'/') + 1));
  } else {
    uProgramPathW(&folder);
  }
  memFreeDA(&found);
  const statusCode st = lsProvideSampleCatalogFrom(folder);
  memFreeDA(&folder);
  return st;
}

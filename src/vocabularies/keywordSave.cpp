// Saving the keyword list: the two list files, the backup copies, the save
// to a chosen file, the release, and the write before a catalog folder
// reload.
#include "core/log.h"
#include "core/stringSearch.h"
#include "platform/sysInfo.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"
#include "vocabularies/keywords.h"
#include "vocabularies/keywordsInternal.h"
#include "vocabularies/vocabularyLists.h"

namespace {

constexpr char16_t kXmlName[] = u"qestKeywordsList.xml";
constexpr char16_t kOldName[] = u"qestKeywordsList.old.xml";
constexpr char16_t kBackupName[] = u"qestKeywordsList.bkp.xml";
constexpr char16_t kTextBackupName[] = u"Keywords.bkp.txt";

// The catalog folder was reloaded after the list was released: the next use
// loads it for the new folder.
bool g_reloadPending = false;

void savedLine(const strBlock& path, uint32_t count, uint32_t start) {
  uint32_t type = 0;
  ftTypeCodeOfPath(path, &type);
  logMsgStr(logNormal, strDuplicateTemp(path), "kw: keywordList saved. ", type, count, pf::tickCount() - start,
            LOGSRC, __LINE__);
}

statusCode writeByName(keywordStoreRecord& s, const strBlock& path) {
  return strEndsWithAnsi(path, ".txt", 0) ? kwWriteText(s, path) : kwWriteXml(s, path);
}

// Whether a save has anything to write: a list that holds keywords, or one
// that a load read (so that an emptied list is written empty).
bool somethingToWrite(uint32_t n) { return n != 0 || kwListLoadedForSave(); }

void noteFailure(statusCode st, const strBlock& path, statusCode* first, strBlock* failedPath) {
  if (st == stOk || *first != stOk) return;
  *first = st;
  if (failedPath) *failedPath = strDuplicate(path);
}

}  // namespace

statusCode kwBackupText() {
  uint8_t shared = 0;
  strBlock source = kwListPath(true, false, &shared);
  statusCode st = stFileNotFound;
  if (shared && feExists(source)) {
    strBlock target = vocDataPath(kTextBackupName);
    st = vocBackupCopy(source, target);
    memFreeDA(&target);
  }
  memFreeDA(&source);
  return st;
}

statusCode kwBackupXml(bool oldKind) {
  strBlock source = vocDataPath(kXmlName);
  strBlock target = vocDataPath(oldKind ? kOldName : kBackupName);
  const statusCode st = vocBackupCopy(source, target);
  memFreeDA(&source);
  memFreeDA(&target);
  return st;
}

statusCode kwWriteLists(strBlock* failedPath) {
  keywordStoreRecord& s = keywordStore();
  statusCode first = stOk;
  // 1. The shared text list, backed up first. Without a shared folder the
  // path has no folder: the text list is left out and the XML list written.
  uint32_t start = pf::tickCount();
  uint32_t n = kwCount();
  if (!somethingToWrite(n)) return stOk;
  kwRecount(s);
  if (!s.changed) return stOk;
  uint8_t shared = 0;
  strBlock path = kwListPath(true, false, &shared);
  if (shared) {
    kwBackupText();
    const statusCode st = writeByName(s, path);
    noteFailure(st, path, &first, failedPath);
    if (st == stOk) savedLine(path, n, start);
    else logMsgStr(logNormal, strDuplicateTemp(path), "kw: keywordList not saved. ", static_cast<uint32_t>(st), n, 0,
                   LOGSRC, __LINE__);
  } else {
    logMsg(logNormal, "kw: no shared folder; the shared keyword list is not written", 0, 0, LOGSRC, __LINE__);
  }
  memFreeDA(&path);
  // 2. The XML list in the data folder.
  start = pf::tickCount();
  n = kwCount();
  kwRecount(s);
  path = kwListPath(false, false, nullptr);
  const statusCode st = kwWriteXml(s, path);
  noteFailure(st, path, &first, failedPath);
  if (st == stOk) savedLine(path, n, start);
  else logMsgStr(logNormal, strDuplicateTemp(path), "kw: keywordList not saved. ", static_cast<uint32_t>(st), n, 0,
                 LOGSRC, __LINE__);
  memFreeDA(&path);
  return first;
}

void kwSave(bool write) {
  if (write && !g_reloadPending) {
    strBlock failed{};
    const statusCode st = kwWriteLists(&failed);
    kwBackupXml(false);
    if (st != stOk) {
      // The edits stay in memory, marked changed, for a later save.
      vocReportSaveFailure(st, failed);
      memFreeDA(&failed);
      return;
    }
  }
  kwReleaseStore();
}

statusCode kwSaveTo(bool primary, const strBlock* given, uint32_t format) {
  keywordStoreRecord& s = keywordStore();
  const uint32_t start = pf::tickCount();
  const uint32_t n = kwCount();
  if (!somethingToWrite(n)) return stFail;
  kwRecount(s);
  const bool hasPath = given && strLength(*given);
  if (!hasPath && !s.changed) return stFail;
  if (primary && !hasPath) kwBackupText();
  strBlock path = hasPath ? strDuplicate(*given) : kwListPath(primary, false, nullptr);
  statusCode st = stFail;
  if (primary && strEndsWithAnsi(path, ".txt", 0)) st = kwWriteText(s, path);
  else if (format == kwFormatXml) st = kwWriteXml(s, path);
  else if (format == kwFormatText) st = kwWriteText(s, path);
  if (st == stOk) savedLine(path, n, start);
  else vocReportSaveFailure(st, path);
  memFreeDA(&path);
  return st;
}

statusCode kwSaveCommand() {
  keywordStoreRecord& s = keywordStore();
  s.changed = 1;
  strBlock failed{};
  const statusCode st = kwWriteLists(&failed);
  kwRefillDisplay();
  if (st == stOk) s.changed = 0;
  else vocReportSaveFailure(st, failed);
  memFreeDA(&failed);
  return st;
}

void kwBeforeFolderReload() {
  if (g_reloadPending) return;
  strBlock failed{};
  const statusCode st = kwWriteLists(&failed);
  if (st != stOk) {
    // Not released: the edits wait for a save that can write them.
    vocReportSaveFailure(st, failed);
    memFreeDA(&failed);
    return;
  }
  kwReleaseStore();
  g_reloadPending = true;
}

void kwReloadForNewFolder() {
  if (!g_reloadPending) return;
  g_reloadPending = false;
  kwLoad(nullptr);
  kwRefillDisplay();
}

void kwLoadIfPending() { kwReloadForNewFolder(); }

void kwNoteLoaded() { g_reloadPending = false; }

// Saving the people list: the two list files, the backup copies, the save
// to a chosen file, the release, and the write before a catalog folder
// reload.
#include "core/log.h"
#include "core/stringSearch.h"
#include "platform/sysInfo.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"
#include "vocabularies/peopleInternal.h"
#include "vocabularies/vocabularyLists.h"

namespace {

constexpr char16_t kXmlName[] = u"qestPeopleList.xml";
constexpr char16_t kOldName[] = u"qestPeopleList.old.xml";
constexpr char16_t kAfterSaveName[] = u"qestPeopleList.sik.xml";
constexpr char16_t kTextBackupName[] = u"Persons.bkp.txt";

// True from the release in pplBeforeFolderReload until the next load. The store is then empty
// although the list files need not be, so pplSave skips its write in that state.
bool g_reloadPending = false;

// One list file of the names: written by its ending, logged; the status.
statusCode writeNames(const strBlock& path, bool text, uint32_t n, uint32_t start) {
  // Each file gets its own copy of the names, because pplWriteXML frees the texts it is given; the
  // store itself stays untouched.
  DA names = pplCollectNames(false);
  const statusCode st = text ? pplWriteText(&names, path) : pplWriteXML(&names, path);
  pplFreeNames(&names);
  uint32_t type = 0;
  ftTypeCodeOfPath(path, &type);
  logMsgStr(logNormal, strDuplicateTemp(path), st == stOk ? "ppl: peopleList saved. " : "ppl: peopleList not saved. ",
            type, n, pf::tickCount() - start, LOGSRC, __LINE__);
  return st;
}

}  // namespace

statusCode pplBackupText() {
  uint8_t shared = 0;
  strBlock source = pplPaths(true, false, &shared);
  statusCode st = stFileNotFound;
  // pplPaths was asked without the existence check, so it may name a file that is not there yet.
  if (shared && feExists(source)) {
    strBlock target = vocDataPath(kTextBackupName);
    st = vocBackupCopy(source, target);
    memFreeDA(&target);
  }
  memFreeDA(&source);
  return st;
}

statusCode pplBackupXml(bool oldKind) {
  strBlock source = vocDataPath(kXmlName);
  strBlock target = vocDataPath(oldKind ? kOldName : kAfterSaveName);
  const statusCode st = vocBackupCopy(source, target);
  memFreeDA(&source);
  memFreeDA(&target);
  return st;
}

statusCode pplWriteLists(strBlock* failedPath) {
  peopleStoreRecord& s = peopleStore();
  const uint32_t n = pplCount();
  // An empty list is written only if a list file was loaded: a list emptied by editing still
  // reaches the files, while one that could not be loaded does not replace them with nothing.
  if ((n == 0 && !s.listLoaded) || !s.changed) return stOk;
  statusCode first = stOk;
  auto note = [&](statusCode st, const strBlock& path) {
    // Keeps the first failure only; the second file is still tried after it. The path is
    // duplicated because the original is freed below, and the copy belongs to the caller.
    if (st == stOk || first != stOk) return;
    first = st;
    if (failedPath) *failedPath = strDuplicate(path);
  };
  // Without a shared folder the text list is left out and the XML list written.
  uint8_t shared = 0;
  strBlock path = pplPaths(true, false, &shared);
  if (shared) {
    pplBackupText();
    note(writeNames(path, strEndsWithAnsi(path, ".txt", 0), n, pf::tickCount()), path);
  } else {
    logMsg(logNormal, "ppl: no shared folder; the shared people list is not written", 0, 0, LOGSRC, __LINE__);
  }
  memFreeDA(&path);
  path = pplPaths(false, false, nullptr);
  note(writeNames(path, false, n, pf::tickCount()), path);
  memFreeDA(&path);
  // The changed flag stays set even after success; the release or the next load clears it.
  return first;
}

void pplSave(bool write) {
  if (write && !g_reloadPending) {
    strBlock failed{};
    const statusCode st = pplWriteLists(&failed);
    pplBackupXml(false);
    if (st != stOk) {
      // The edits stay in memory, marked changed, for a later save.
      vocReportSaveFailure(st, failed);
      memFreeDA(&failed);
      return;
    }
  }
  pplReleaseStore();
}

statusCode pplSaveTo(bool sort, bool sharedFirst, const strBlock* given, uint32_t format) {
  peopleStoreRecord& s = peopleStore();
  const uint32_t start = pf::tickCount();
  const uint32_t n = pplCount();
  if (n == 0 && !s.listLoaded) return stFail;
  const bool hasPath = given && strLength(*given);
  // An unchanged list can still be saved to a path the caller gives, but not to the default place.
  if (!hasPath && !s.changed) return stFail;
  if (sharedFirst && !hasPath) pplBackupText();
  (void)sort;  // both writers sort
  strBlock path = hasPath ? strDuplicate(*given) : pplPaths(true, false, nullptr);
  statusCode st = stFail;
  // With sharedFirst the .txt ending wins over the format: x.txt with pplFormatXml is written as
  // text. A format that fits neither branch leaves stFail, which is reported like a failed write.
  if ((sharedFirst && strEndsWithAnsi(path, ".txt", 0)) || format == pplFormatText) st = writeNames(path, true, n, start);
  else if (format == pplFormatXml) st = writeNames(path, false, n, start);
  if (st != stOk) vocReportSaveFailure(st, path);
  memFreeDA(&path);
  return st;
}

void pplBeforeFolderReload() {
  if (g_reloadPending) return;
  strBlock failed{};
  const statusCode st = pplWriteLists(&failed);
  // After a failed write the store is not released and no reload is pending, so the edits stay in
  // memory and pplReloadForNewFolder does nothing.
  if (st != stOk) {
    vocReportSaveFailure(st, failed);
    memFreeDA(&failed);
    return;
  }
  pplReleaseStore();
  g_reloadPending = true;
}

void pplLoadIfPending() {
  if (!g_reloadPending) return;
  // Cleared before the load, so a call that comes back here from the display refill returns at
  // once instead of loading again.
  g_reloadPending = false;
  pplLoad(nullptr);
  pplFillDisplay();
}

void pplReloadForNewFolder() { pplLoadIfPending(); }

void pplNoteLoaded() { g_reloadPending = false; }

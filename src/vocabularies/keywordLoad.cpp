// The keyword list's load, its file choice, the backup copy and the
// registrations with the token engine and the preferences.
#include "catalogfiles/catalogFile.h"
#include "core/log.h"
#include "core/stringSearch.h"
#include "database/tokenEngine.h"
#include "prefs/optionsConfig.h"
#include "prefs/prefsHooks.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"
#include "vocabularies/keywords.h"
#include "vocabularies/keywordsInternal.h"
#include "vocabularies/vocabularyLists.h"

namespace {

constexpr char16_t kSharedName[] = u"Keywords.txt";
constexpr char16_t kXmlName[] = u"qestKeywordsList.xml";
constexpr char16_t kOldName[] = u"qestKeywordsList.old.xml";

statusCode packArchive() { return optArchiveConfig(0); }
statusCode (*g_archive)() = packArchive;

bool endsInTxt(const strBlock& path) { return strEndsWithAnsi(path, ".txt", 0); }

// The file carries no write permission, by its mode or for this user.
bool fileIsReadOnly(const strBlock& path) { return feIsReadOnly(path) || !feCanWrite(path, false); }

statusCode parentHook(uint32_t id, uint32_t* parent) { return kwParentOf(id, parent); }
strBlock textHook(const Token* t, uint32_t fieldId) { return t ? kwTokenText(*t, fieldId) : strBlock{}; }
statusCode childrenHook(const Token* t, DA* out) {
  if (!t || !out) return stNotFound;
  *out = kwChildTokens(*t);
  return stOk;
}
statusCode setParentHook(uint32_t id, uint32_t parent) { return kwSetParent(id, parent); }
bool readOnlyHook() { return keywordStore().readOnly != 0; }

strBlock sharedPathHook() {
  uint8_t shared = 0;
  strBlock p = kwListPath(true, false, &shared);
  if (shared) return p;
  memFreeDA(&p);
  return strFromView(u"");
}

// The archive holds the list as it stands: a changed list is written first
// (and stays loaded, changed flag and all).
void saveForArchiveHook() { kwWriteLists(); }

statusCode setTextHook(const Token* t, uint32_t fieldId, const strBlock& text) {
  return t ? kwSetText(*t, static_cast<uint16_t>(fieldId), text) : stFail;
}

void noRefill() {}
void (*g_refill)() = noRefill;

}  // namespace

strBlock kwListPath(bool sharedFirst, bool checkExists, uint8_t* isSharedText) {
  if (sharedFirst) {
    strBlock shared = lsGlbDbInfo(!checkExists);
    if (strLength(shared)) {
      if (!strEndsWithChar(shared, u'/')) feAddBackslash(&shared);
      strAppendWide(&shared, kSharedName);
      if (!checkExists || feExists(shared)) {
        if (isSharedText) *isSharedText = 1;
        return shared;
      }
    }
    memFreeDA(&shared);
    if (isSharedText) *isSharedText = 0;
  }
  return vocDataPath(kXmlName);
}

bool kwIsSharedTextPath(const strBlock& path) {
  uint8_t shared = 0;
  strBlock p = kwListPath(true, false, &shared);
  const bool same = shared && strView(p) == strView(path);
  memFreeDA(&p);
  return same;
}

statusCode kwLoad(const strBlock* given) {
  keywordStoreRecord& s = keywordStore();
  // 1. The file.
  uint8_t shared = 0;
  strBlock path = given && strLength(*given) ? strDuplicate(*given) : kwListPath(true, true, &shared);
  // 2. to 5.
  const statusCode st = endsInTxt(path) ? kwReadText(path, nullptr) : kwReadXml(path, nullptr);
  kwRebuild(s);
  if (st == stOk) kwSetListLoaded();
  kwRecount(s);
  s.sharedText = shared;
  s.changed = 0;
  // 6. The read-only state.
  s.readOnly = feExists(path) && fileIsReadOnly(path);
  if (s.readOnly) {
    uint32_t type = 0;
    ftTypeCodeOfPath(path, &type);
    logMsgStr(logNormal, strDuplicateTemp(path), "keywordStore is readOnly. Editing disabled: ", type, 1,
              static_cast<int64_t>(s.texts.data ? memCountIDs(&s.texts) : 0), LOGSRC, __LINE__);
  }
  // 7. An older or miscoded XML list is kept in the configuration archive
  // and written anew at the next save. The copy leaves the data folder only
  // once the archive holds it.
  const kwReadReport& r = kwLastReport();
  if (r.versionMissing || r.dateMissing || r.versionDiffers || r.longEntries) {
    logMsg(logNormal, "kw: encountered an older an/or possibly miscoded keywordList file. preserving a backup...",
           r.versionMissing || r.dateMissing, r.longEntries, LOGSRC, __LINE__);
    kwBackupXml(true);
    if (g_archive() == stOk) {
      strBlock old = vocDataPath(kOldName);
      feDelete(old, false);
      memFreeDA(&old);
    } else {
      logMsg(logNormal, "kw: configuration archive not written; the old keyword list stays in the data folder", 0, 0,
             LOGSRC, __LINE__);
    }
    s.changed = 1;
  }
  memFreeDA(&path);
  kwNoteLoaded();
  return st;
}

void kwRefillDisplay() { g_refill(); }
void kwSetRefillDisplay(void (*refill)()) { g_refill = refill ? refill : noRefill; }

void kwInstall() {
  tokenVocabularyHooks t{};
  t.keywordParent = parentHook;
  t.keywordText = textHook;
  t.setKeywordText = setTextHook;
  t.keywordChildren = childrenHook;
  t.setKeywordParent = setParentHook;
  t.keywordsReadOnly = readOnlyHook;
  tokenMergeVocabularyHooks(t);
  prefsVocabularyHooks p{};
  p.keywordsSharedPath = sharedPathHook;
  p.saveKeywords = saveForArchiveHook;
  mergePrefsVocabularyHooks(p);
}

void kwSetArchiveForTests(statusCode (*archive)()) { g_archive = archive ? archive : packArchive; }

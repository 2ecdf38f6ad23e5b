// The people store: records, the file choice and the load, the working
// list, the listing, the registrations.
#include <algorithm>
#include <cstring>
#include <optional>

#include "catalogfiles/catalogFile.h"
#include "core/log.h"
#include "core/stringSearch.h"
#include "database/tokenEngine.h"
#include "prefs/optionsConfig.h"
#include "prefs/prefsHooks.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"
#include "vocabularies/peopleInternal.h"
#include "vocabularies/vocabularyLists.h"

namespace {

constexpr char16_t kSharedName[] = u"Persons.txt";
constexpr char16_t kXmlName[] = u"qestPeopleList.xml";
constexpr char16_t kOldName[] = u"qestPeopleList.old.xml";
constexpr uint64_t kListRoom = 22;

peopleStoreRecord g_store{};
// The working list, which lives only between steps: a reader or pplRefillEntryList fills it,
// pplBuildStore makes a store from it, and pplClearEntryList empties it. It owns the texts of its
// blocks.
DA g_entries{};
uint32_t g_lengths = 0;
// The keys of the working list's names for the duplicate test of a batch:
// records 0 to indexed have their key in the set.
vocDuplicateSet g_keys;
uint64_t g_indexed = 0;

void freeEntries(DA* list) {
  // The key set describes this one list and has to go with it; keys left behind would make later
  // names look like duplicates.
  if (list == &g_entries) {
    g_keys.clear();
    g_indexed = 0;
  }
  // The texts are separate allocations, so they go before the array that points to them.
  if (list->data)
    for (uint64_t i = list->count; i-- > 0;) memFreeDA(static_cast<strBlock*>(memAtDA(list, i)));
  memFreeDA(list);
  *list = DA{};
}

bool fileIsReadOnly(const strBlock& path) { return feIsReadOnly(path) || !feCanWrite(path, false); }

strBlock textHook(const Token* t, uint32_t fieldId) { return t ? pplTokenText(*t, fieldId) : strBlock{}; }
statusCode setTextHook(const Token* t, uint32_t fieldId, const strBlock& text) {
  return t ? pplSetText(*t, static_cast<uint16_t>(fieldId), text) : stFail;
}
bool readOnlyHook() { return g_store.readOnly != 0; }
strBlock sharedPathHook() {
  uint8_t shared = 0;
  strBlock p = pplPaths(true, false, &shared);
  // The data-folder path that pplPaths falls back to is no shared list, so it is replaced by an
  // empty text.
  if (shared) return p;
  memFreeDA(&p);
  return strFromView(u"");
}
// The archive holds the shared list as it stands: a changed list is written
// first (and stays loaded and changed).
void saveSharedHook() { pplWriteLists(); }

}  // namespace

peopleStoreRecord& peopleStore() { return g_store; }
DA& pplEntryList() { return g_entries; }
uint32_t& pplLengthsCounted() { return g_lengths; }

void pplClearEntryList() { freeEntries(&g_entries); }

// The duplicate test of the working list: the set follows the list.
bool pplIsDuplicate(std::u16string_view name) {
  const uint64_t n = memDAHasElements(&g_entries) ? g_entries.count : 0;
  // A list shorter than the indexed count has been replaced, so all keys are built anew. A
  // replacement of the same or greater length is not noticed here; whoever replaces the list must
  // clear it with pplClearEntryList first.
  if (n < g_indexed) {
    g_keys.clear();
    g_indexed = 0;
  }
  // Only names appended since the last test get a key: with 500 names the first test adds 500
  // keys, and after one append the next test adds 1. A batch therefore needs no comparison of each
  // name with all others.
  for (; g_indexed < n; ++g_indexed) g_keys.add(strView(*static_cast<strBlock*>(memAtDA(&g_entries, g_indexed))));
  return g_keys.contains(name);
}

bool pplEntryAppend(uint32_t, uint32_t type, uint32_t length, const uint8_t* bytes, DA* names, bool dropDuplicates) {
  if (!names || type != pplNameType) return true;
  if (!names->data) memInitDA(names, sizeof(strBlock), kListRoom, false);
  strBlock b = length ? strFromUtf8(bytes, length) : strFromView(u"");
  // Duplicates are looked up only for the working list, the one list g_keys follows; for another
  // list dropDuplicates has no effect.
  if (dropDuplicates && names == &g_entries && pplIsDuplicate(strView(b))) {
    memFreeDA(&b);
    return true;
  }
  if (memAppendDA(names, &b) != stOk) memFreeDA(&b);
  return true;
}

DA pplCollectNames(bool dropDuplicates) {
  DA names{};
  memInitDA(&names, sizeof(strBlock), std::max<uint64_t>(g_store.people.data ? memCountIDs(&g_store.people) : 0, 2),
            false);
  if (!g_store.people.data) return names;
  struct ctx {
    DA* names;
    bool drop;
    vocDuplicateSet seen;
  } c{&names, dropDuplicates, {}};
  memWalkFDA(&g_store.people, &c, [](uint32_t, uint32_t type, uint32_t len, const uint8_t* data, void* p) {
    auto* x = static_cast<ctx*>(p);
    if (type != pplNameType) return true;
    strBlock b = len ? strFromUtf8(data, len) : strFromView(u"");
    // The set's add answers false for a name already met, so the first spelling in FDA order is
    // kept: Anna followed by ANNA yields Anna.
    if (x->drop && !x->seen.add(strView(b))) memFreeDA(&b);
    else if (memAppendDA(x->names, &b) != stOk) memFreeDA(&b);
    return true;
  });
  return names;
}

void pplFreeNames(DA* names) { freeEntries(names); }

void pplRefillEntryList() {
  // Clearing first frees the old texts and resets the keys; the assignment below would otherwise
  // overwrite the only reference to them.
  pplClearEntryList();
  g_entries = pplCollectNames(false);
}

void pplReplaceStore() {
  // The new FDA is complete before the old one is freed, and the list goes last, once its names
  // have been copied into the FDA as UTF-8.
  FDA built = pplBuildStore(&g_entries, true);
  memFreeFDA(&g_store.people);
  g_store.people = built;
  pplClearEntryList();
}

void pplReleaseStore() {
  pplNoteReleased();
  g_store.changed = 0;
  pplClearEntryList();
  g_store.idCounter = 0;
  g_store.listLoaded = 0;
  memFreeFDA(&g_store.people);
  g_store.people = FDA{};
}

strBlock pplPaths(bool sharedFirst, bool checkExists, uint8_t* isSharedText) {
  if (sharedFirst) {
    strBlock shared = lsGlbDbInfo(!checkExists);
    if (strLength(shared)) {
      if (!strEndsWithChar(shared, u'/')) feAddBackslash(&shared);
      strAppendWide(&shared, kSharedName);
      // Without checkExists the path may name a file still to be created, as a save needs it. A
      // load asks for an existing file and gets the XML path otherwise.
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

bool pplIsSharedTextPath(const strBlock& path) {
  uint8_t shared = 0;
  strBlock p = pplPaths(true, false, &shared);
  const bool same = shared && strView(p) == strView(path);
  memFreeDA(&p);
  return same;
}

statusCode pplLoad(const strBlock* given) {
  peopleStoreRecord& s = g_store;
  uint8_t shared = 0;
  strBlock path = given && strLength(*given) ? strDuplicate(*given) : pplPaths(true, true, &shared);
  // The ending of the path alone chooses the reader. The status does not stop the load: after a
  // release, a failed read leaves the working list empty and an empty store is built from it.
  const statusCode st = strEndsWithAnsi(path, ".txt", 0) ? pplReadText(path) : pplReadXML(path);
  // The file's order is kept: the writers store it sorted.
  FDA built = pplBuildStore(&g_entries, false);
  memFreeFDA(&s.people);
  s.people = built;
  pplClearEntryList();
  if (st == stOk) s.listLoaded = 1;
  s.countAtLoad = memCountIDs(&s.people);
  s.sharedText = shared;
  s.changed = 0;
  // A missing file does not count as read-only, so a list can be started where there is none.
  s.readOnly = feExists(path) && fileIsReadOnly(path);
  if (s.readOnly) {
    uint32_t type = 0;
    ftTypeCodeOfPath(path, &type);
    logMsgStr(logNormal, strDuplicateTemp(path), "peopleStore is readOnly. Editing disabled: ", type, 1,
              static_cast<int64_t>(s.countAtLoad), LOGSRC, __LINE__);
  }
  memFreeDA(&path);
  // An older or miscoded XML list is kept in the configuration archive and
  // written anew at the next save.
  const pplReadReport& r = pplLastReport();
  if (st == stOk && (r.versionMissing || r.dateMissing || r.versionDiffers || r.longNames)) {
    logMsg(logNormal, "ppl: encountered an older an/or possibly miscoded peopleList file. preserving a backup...",
           r.versionMissing || r.dateMissing, r.longNames, LOGSRC, __LINE__);
    pplBackupXml(true);
    // The copy in the data folder is deleted only once the archive call has succeeded; if that
    // fails, the copy stays there as the backup.
    if (optArchiveConfig(0) == stOk) {
      strBlock old = vocDataPath(kOldName);
      feDelete(old, false);
      memFreeDA(&old);
    }
    // This has to follow the reset to 0 above; without it a list nobody edits would not be written
    // at the next save.
    s.changed = 1;
  }
  pplNoteLoaded();
  return st;
}

bool pplEntryFilter(std::u16string_view name, std::u16string_view filter) {
  if (filter.empty()) return true;
  // A name shorter than the filter cannot contain it, so the search pattern is not built for it.
  if (name.size() < filter.size()) return false;
  strSearchPattern pattern(filter, true);
  return pattern.find(name) >= 0;
}

DA pplListEntries(const strBlock* filter) {
  return vocListEntries(&g_store.people, pplNameType, tokenKindPerson, filter);
}

void pplInstall() {
  // Only the people fields are filled here; the other hooks keep their initial values when the
  // records are merged.
  tokenVocabularyHooks t{};
  t.personText = textHook;
  t.setPersonText = setTextHook;
  t.peopleReadOnly = readOnlyHook;
  tokenMergeVocabularyHooks(t);
  prefsVocabularyHooks p{};
  p.peopleSharedPath = sharedPathHook;
  p.savePeopleShared = saveSharedHook;
  mergePrefsVocabularyHooks(p);
}

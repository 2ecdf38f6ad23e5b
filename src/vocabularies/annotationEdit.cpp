// Editing the annotation field list: token texts, renames, new names, the
// choice-list rows, the find of the items with a field, the gathering and
// the saves.
#include <algorithm>
#include <atomic>

#include "core/log.h"
#include "core/stringSearch.h"
#include "platform/sysInfo.h"
#include "readers/image/iptcReader.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"
#include "vocabularies/annotations.h"
#include "vocabularies/vocabularyGather.h"
#include "vocabularies/vocabularyLists.h"

namespace {

constexpr uint32_t kFdaRoom = 22222;
constexpr int16_t kAttributeAnnotations = 23;
constexpr int16_t kOperatorNotEmpty = 12;

void noAction() {}
// Neither callback is ever null, because the setters put noAction in place of a null argument;
// callers can invoke them without a test.
void (*g_fill)() = noAction;
void (*g_close)() = noAction;
// True from ansBeforeFolderReload until ansReloadForNewFolder, the time in which the list is saved
// and cleared but not loaded again.
bool g_reloadPending = false;
// Raised each time this code clears the list, and handed to the gathering by address in
// kAnnotations.
std::atomic<uint64_t> g_generation{1};

std::u16string nameText(const Token& t) {
  strBlock s = ansTokenText(t, 1);
  return strTakeText(s);
}

// Gives the gathering the names already in the list. The count is that of the list's entries, not
// of the set.
void snapshot(vocDuplicateSet* known, uint64_t* count) {
  DA names = ansListNames(false);
  *count = memCountDA(&names);
  for (uint64_t i = 0; i < *count; ++i) known->add(strView(*static_cast<strBlock*>(memAtDA(&names, i))));
  ansFreeNames(&names);
}

// Takes over gathered names in one of two ways. Without a rebuild, each name is appended to the
// store under a fresh id. Otherwise the store is built anew from the list of all names, so ids
// obtained earlier should not be relied on afterwards.
void add(const std::vector<std::u16string>& found, bool noRebuild) {
  annotationStoreRecord& s = annotationStore();
  if (noRebuild) {
    // The others keep their ids: the new names follow them.
    for (const std::u16string& name : found) {
      strBlock b = strFromView(name);
      // ansNew makes its own string from the block, so the block is still to be freed here. Unlike
      // ansAddOne it does not look for duplicates.
      ansNew(b);
      memFreeDA(&b);
    }
    ansRefillDisplay();
    return;
  }
  DA& list = ansEntryList();
  ansFreeNames(&list);
  list = ansListNames(false);
  // ansAddOne frees the block passed to it and leaves out names the list already has, so its
  // result is not needed.
  for (const std::u16string& name : found) ansAddOne(strFromView(name));
  // The new store is finished before the old one is freed. The assignment below hands it over to
  // the record, so it must not be freed here.
  FDA built = ansBuildStore(&list);
  memFreeFDA(&s.names);
  s.names = built;
  ansFreeNames(&list);
  s.changed = 1;
  ansRefillDisplay();
}

// Passed to both gathering calls: snapshot supplies the known names and add receives the new ones.
const vocGatherList kAnnotations{
    9145,
    9144,
    9143,
    9142,
    "ansL: LOOONG annotation(s) encountered. (itemID/size) ",
    "ansL: invalid annotation encountered. (itemID/size) ",
    "ansL: gathering Annotations canceled.",
    "ansL: checked %lu catalogs, and found rsp. gathered %lu new Annotations (%lu total) in %lu ms/%lu s. "
    "(loading %lu ms; walking %lu ms)",
    false,
    iptcFieldCustomFields,
    false,
    &g_generation,
    snapshot,
    add,
    true,
};

}  // namespace

void ansRefillDisplay() { g_fill(); }
void ansSetRefillDisplay(void (*fill)()) { g_fill = fill ? fill : noAction; }
void ansSetCloseWindow(void (*close)()) { g_close = close ? close : noAction; }

// Fields 1 and 101 both read the stored name; any other field is looked up under its own number. A
// token of another kind, a missing store and a missing or empty field all give the empty text.
strBlock ansTokenText(const Token& t, uint32_t fieldId) {
  annotationStoreRecord& s = annotationStore();
  if (t.kind != tokenKindAnnotation || !s.names.data) return strFromView(u"");
  const uint32_t type = fieldId == 1 || fieldId == 101 ? ansNameType : fieldId;
  uint32_t len = 0;
  uint8_t* data = nullptr;
  if (memGetFDA(&s.names, t.id3, type, &len, &data) != stOk || len == 0) return strFromView(u"");
  return strFromUtf8(data, len);
}

statusCode ansSetText(const Token& t, uint32_t fieldId, const strBlock& text) {
  annotationStoreRecord& s = annotationStore();
  s.changed = 1;
  if (!text.data) return stFail;
  if (!s.names.data) memInitFDA(&s.names, kFdaRoom, false);
  std::u16string v(strView(text));
  // Only names lose their equals signs, so "a=b" is stored as "ab"; the text of other fields keeps
  // them.
  if (fieldId == 1) v.erase(std::remove(v.begin(), v.end(), u'='), v.end());
  const std::string u = strViewToUtf8(v);
  return memChFDA(&s.names, t.id3, fieldId == 1 ? ansNameType : fieldId, static_cast<uint32_t>(u.size()), u.data());
}

Token ansNew(const strBlock& name) {
  annotationStoreRecord& s = annotationStore();
  if (!s.names.data) memInitFDA(&s.names, kFdaRoom, false);
  // Raised before use, so a counter at 7 gives id 8. An empty name still uses up an id and returns
  // a token, but stores no text.
  const uint32_t id = ++s.idCounter;
  std::u16string v(strView(name));
  v.erase(std::remove(v.begin(), v.end(), u'='), v.end());
  const std::string u = strViewToUtf8(v);
  if (!u.empty()) memAFDae(&s.names, id, ansNameType, static_cast<uint32_t>(u.size()), u.data());
  s.changed = 1;
  return Token{tokenKindAnnotation, 0, 0, id, 0};
}

// Adds to the entry list, not to the store; ansBuildStore makes a store of that list. The function
// owns the name it is given and frees it on every path where it has data.
statusCode ansAddOne(strBlock name) {
  if (!name.data) return stFail;
  const std::u16string t = vocNormalised(strView(name));
  // Freed only now, because the normalised text was made from a view into it.
  memFreeDA(&name);
  if (t.empty()) return stFail;
  DA& list = ansEntryList();
  if (!list.data) memInitDA(&list, sizeof(strBlock), 22, false);
  for (uint64_t i = 0; i < list.count; ++i)
    if (strEqualView(strView(*static_cast<strBlock*>(memAtDA(&list, i))), t, true)) return ansDuplicate;
  strBlock b = strFromView(t);
  // Once appended, the block belongs to the list; it is freed here only when appending fails.
  if (memAppendDA(&list, &b) != stOk) memFreeDA(&b);
  annotationStore().changed = 1;
  return stOk;
}

Token ansFindByName(const strBlock& text) {
  DA tokens = ansListEntries(nullptr);
  Token found{};
  // Stops at the first match, since a found token has a kind other than 0. Without a match the
  // empty token is returned.
  for (uint64_t i = 0; i < memCountDA(&tokens) && !found.kind; ++i) {
    const Token t = *static_cast<const Token*>(memAtDA(&tokens, i));
    if (strEqualView(nameText(t), strView(text), true)) found = t;
  }
  memFreeDA(&tokens);
  return found;
}

uint32_t ansChoiceCount() { return ansCount(); }

// The index counts in the order of ansListEntries. Past the end the name is empty and the id is
// left untouched.
strBlock ansChoiceName(uint32_t index, uint32_t* id) {
  DA tokens = ansListEntries(nullptr);
  strBlock name = strFromView(u"");
  if (index < memCountDA(&tokens)) {
    const Token t = *static_cast<const Token*>(memAtDA(&tokens, index));
    memFreeDA(&name);
    name = ansTokenText(t, 1);
    if (id) *id = t.id3;
  }
  memFreeDA(&tokens);
  return name;
}

statusCode ansFindItems(const strBlock& name) {
  return vocFindUp().findItems(kAttributeAnnotations, kOperatorNotEmpty, {std::u16string(strView(name))});
}

statusCode ansGatherAsk() { return vocGatherAsk(kAnnotations); }

statusCode ansGather(bool allCatalogs, const DA* catalogs, uint32_t progressId, bool quiet, bool noRebuild) {
  return vocGather(kAnnotations, allCatalogs, catalogs, progressId, quiet, noRebuild);
}

// Copies the list's file on disk, not the entries in memory, so calling it before or after a save
// decides which state is kept.
statusCode ansBackupXml(bool oldKind) {
  strBlock source = ansListPath(true, nullptr);
  strBlock target = ansDataPath(oldKind);
  const statusCode st = strLength(source) ? vocBackupCopy(source, target) : stFileNotFound;
  memFreeDA(&source);
  memFreeDA(&target);
  return st;
}

// With a path it writes a copy there, even if nothing has changed, and makes no backup. Without
// one it writes the list's own file, and only when there are changes.
statusCode ansSaveList(const strBlock* given) {
  annotationStoreRecord& s = annotationStore();
  const uint32_t start = pf::tickCount();
  const bool hasPath = given && strLength(*given);
  if (!hasPath) {
    if (!s.changed) return stFail;
    // Has to run before the write, which would otherwise replace the contents to be kept.
    ansBackupXml(true);
  }
  const uint32_t n = ansCount();
  DA names = ansListNames(false);
  strBlock target = hasPath ? strDuplicate(*given) : ansListPath(false, nullptr);
  const statusCode st = strLength(target) ? ansWriteXml(&names, target) : stFail;
  ansFreeNames(&names);
  uint32_t type = 0;
  ftTypeCodeOfPath(target, &type);
  logMsgStr(logNormal, strDuplicateTemp(target),
            st == stOk ? "ans: AnnotationsList saved. " : "ans: AnnotationsList not saved. ", type, n,
            pf::tickCount() - start, LOGSRC, __LINE__);
  memFreeDA(&target);
  // Writing to a given path leaves this mark alone, since the list's own file was not written.
  if (st == stOk && !hasPath) s.local = 0;
  return stOk;
}

statusCode ansSave() {
  // While a reload is pending the list has already been saved and cleared, so there is nothing
  // left to write.
  if (!g_reloadPending) {
    ansSaveList(nullptr);
    ansBackupXml(false);
  }
  annotationStore().changed = 0;
  // Closed while the entries still exist; they go in the next step.
  g_close();
  ansClear();
  ++g_generation;
  return stOk;
}

void ansBeforeFolderReload() {
  // A second call before the reload would find an already cleared list, so it does nothing.
  if (g_reloadPending) return;
  ansSaveList(nullptr);
  annotationStore().changed = 0;
  ansClear();
  ++g_generation;
  g_reloadPending = true;
}

void ansReloadForNewFolder() {
  if (!g_reloadPending) return;
  g_reloadPending = false;
  // Loads before the display is refilled, which would otherwise show the cleared list.
  ansInit(nullptr);
  ansRefillDisplay();
}

// Editing the people list: token texts, renames, new people, adding names
// in batches, the find of the items that show people, the gathering.
#include <algorithm>
#include <string>

#include "core/log.h"
#include "core/stringList.h"
#include "platform/collate.h"
#include "platform/sysInfo.h"
#include "readers/image/iptcReader.h"
#include "system/debug.h"
#include "system/uiServices.h"
#include "vocabularies/peopleInternal.h"
#include "vocabularies/vocabularyGather.h"
#include "vocabularies/vocabularyLists.h"

namespace {

constexpr uint32_t kFdaRoom = 22222;
constexpr int16_t kAttributePeople = 22;
constexpr int16_t kOperatorAnyContains = 1;

void noFill() {}
void (*g_fill)() = noFill;

std::atomic<uint64_t> g_generation{1};

// The pending load has to come first, or a store released for a folder change would yield no known
// names. Duplicates are dropped, so the count is of names that differ by more than case: "Anna"
// and "ANNA" in the store count as 1.
void snapshot(vocDuplicateSet* known, uint64_t* count) {
  pplLoadIfPending();
  DA names = pplCollectNames(true);
  *count = memCountDA(&names);
  for (uint64_t i = 0; i < *count; ++i) known->add(strView(*static_cast<strBlock*>(memAtDA(&names, i))));
  pplFreeNames(&names);
}

void add(const std::vector<std::u16string>& found, bool countOnly) {
  pplLoadIfPending();
  pplRefillEntryList();
  // The refill has put the stored names into the working list, so this count is the baseline: with
  // 40 stored names and 3 finds, one of them a duplicate, the list ends at 42 and the store is
  // replaced. A count-only run, or one without new names, leaves the store and its changed flag as
  // they are.
  const uint64_t before = memCountDA(&pplEntryList());
  for (const std::u16string& t : found) pplAddOne(strFromView(t));
  if (memCountDA(&pplEntryList()) > before && !countOnly) {
    pplReplaceStore();
    peopleStore().changed = 1;
    pplFillDisplay();
  }
  pplClearEntryList();
}

const vocGatherList kPeople{
    9066,
    9065,
    9064,
    9063,
    "pplL: LOOONG person(s) encountered, adapting... (itemID/size) ",
    "pplL: invalid person encountered. (itemID/size) ",
    "pplL: gathering people canceled.",
    "pplL: checked %lu catalogs, and found rsp. gathered %lu new people (%lu total) in %lu ms/%lu s. "
    "(loading %lu ms; walking %lu ms)",
    false,
    iptcFieldPersons,
    false,
    &g_generation,
    snapshot,
    add,
    false,
};

}  // namespace

void pplNoteReleased() { vocGatherListReleased(kPeople); }

void pplFillDisplay() { g_fill(); }
// Null puts noFill back, so g_fill can be called without a test.
void pplSetFillDisplay(void (*fill)()) { g_fill = fill ? fill : noFill; }

strBlock pplTokenText(const Token& t, uint32_t fieldId) {
  peopleStoreRecord& s = peopleStore();
  if (t.kind != tokenKindPerson || !s.people.data) return strFromView(u"");
  // Field 101 is a second number for the name and reads record type 1; other field numbers are
  // used as the record type themselves.
  const uint32_t type = fieldId == 101 ? pplNameType : fieldId;
  uint32_t len = 0;
  uint8_t* data = nullptr;
  if (memGetFDA(&s.people, t.id3, type, &len, &data) != stOk || len == 0) return strFromView(u"");
  return strFromUtf8(data, len);
}

Token pplFindByName(const strBlock& text) {
  peopleStoreRecord& s = peopleStore();
  Token found{};
  if (!s.people.data) return found;
  struct ctx {
    std::u16string_view wanted;
    Token* found;
  } c{strView(text), &found};
  memWalkFDA(&s.people, &c, [](uint32_t id, uint32_t type, uint32_t len, const uint8_t* data, void* p) {
    auto* x = static_cast<ctx*>(p);
    if (type != pplNameType) return true;
    strBlock name = strFromUtf8(data, len);
    // The lengths are compared first, so two texts that collate as equal but differ in length do
    // not match.
    const bool same = strView(name).size() == x->wanted.size() && pf::collateCompare(strView(name), x->wanted, false) == 0;
    memFreeDA(&name);
    if (!same) return true;
    *x->found = Token{tokenKindPerson, 0, 0, id, 0};
    return false;
  });
  return found;
}

statusCode pplSetText(const Token& t, uint16_t fieldId, const strBlock& text) {
  peopleStoreRecord& s = peopleStore();
  // This test has to come before any change. The search includes the person being renamed, so
  // giving it the name it already has also answers pplDuplicate and leaves the changed flag alone.
  if (fieldId == 1 && text.data && pplFindByName(text).kind == tokenKindPerson) return pplDuplicate;
  s.changed = 1;
  if (!text.data) return stFail;
  if (!s.people.data) memInitFDA(&s.people, kFdaRoom, false);
  const uint32_t type = fieldId == 101 ? pplNameType : fieldId;
  const std::string u = strViewToUtf8(strView(text));
  return memChFDA(&s.people, t.id3, type, static_cast<uint32_t>(u.size()), u.data());
}

Token pplNew(const strBlock& name) {
  pplLoadIfPending();
  peopleStoreRecord& s = peopleStore();
  if (!s.people.data) memInitFDA(&s.people, kFdaRoom, false);
  // After a build of 3 names the ids are 0, 1 and 2 and the counter is 3, so the new person gets
  // 4. An empty name uses up an id too but writes no record.
  const uint32_t id = ++s.idCounter;
  const std::string u = strViewToUtf8(strView(name));
  if (!u.empty()) memAFDae(&s.people, id, pplNameType, static_cast<uint32_t>(u.size()), u.data());
  s.changed = 1;
  return Token{tokenKindPerson, 0, 0, id, 0};
}

// The given block is freed once its normalised copy exists, so the caller must not use it
// afterwards. The duplicate test sees only the working list; callers run pplRefillEntryList first
// to have the stored names tested too.
statusCode pplAddOne(strBlock name) {
  if (!name.data) return stFail;
  const std::u16string t = vocNormalised(strView(name));
  memFreeDA(&name);
  if (t.empty()) return stFail;
  if (pplIsDuplicate(t)) return pplDuplicate;
  DA& list = pplEntryList();
  if (!list.data) memInitDA(&list, sizeof(strBlock), 22, false);
  strBlock b = strFromView(t);
  if (memAppendDA(&list, &b) != stOk) memFreeDA(&b);
  return stOk;
}

statusCode pplAdd(const strBlock& text) {
  strList lines = strSplitLines(text, false);
  const uint64_t n = memDAHasElements(&lines) ? lines.count : 0;
  if (n == 0) {
    strListFree(&lines);
    logFmt(logNormal, LOGSRC, __LINE__, "pplAdd: added %lu (of %lu) people to the global list (in %lu ms).", 0, 0, 0);
    return stFail;
  }
  pplLoadIfPending();
  pplRefillEntryList();
  const uint32_t start = pf::tickCount();
  uiUp().waitCursor(true);
  uint64_t added = 0;
  statusCode last = stFail;
  for (uint64_t i = 0; i < n; ++i) {
    last = pplAddOne(strDuplicate(*static_cast<const strBlock*>(memAtDA(&lines, i))));
    if (last == stOk) ++added;
  }
  uiUp().waitCursor(false);
  strListFree(&lines);
  if (added) peopleStore().changed = 1;
  // The rebuild sorts and renumbers, so ids can change: with Anna 0 and Carl 1, adding Bea moves
  // Carl to 2, and a token taken earlier for id 1 then names Bea. It also runs when nothing was
  // added, and it empties the working list.
  pplReplaceStore();
  pplFillDisplay();
  logFmt(logNormal, LOGSRC, __LINE__, "pplAdd: added %lu (of %lu) people to the global list (in %lu ms).", added, n,
         pf::tickCount() - start);
  return last;
}

uint32_t pplCount() {
  peopleStoreRecord& s = peopleStore();
  // Without a store the working list is counted. That is the state when a reader logs its result
  // during a load after a release, since the FDA is built only after the reader returns.
  if (!s.people.data) return static_cast<uint32_t>(memDAHasElements(&pplEntryList()) ? pplEntryList().count : 0);
  return static_cast<uint32_t>(memCountIDs(&s.people));
}

statusCode pplFindItems(const strBlock& text) { return vocFindItems(text, kAttributePeople, kOperatorAnyContains); }

bool pplGatherItem(uint32_t itemId, uint32_t type, uint32_t length, const uint8_t* data, void* context) {
  return vocGatherItem(itemId, type, length, data, context);
}

statusCode pplGather(bool allCatalogs, const DA* catalogs, uint32_t progressId, bool quiet, bool countOnly) {
  return vocGather(kPeople, allCatalogs, catalogs, progressId, quiet, countOnly);
}

statusCode pplGatherRun(uint32_t progressId, void* job) { return vocGatherRun(progressId, job); }

statusCode pplGatherAsk() { return vocGatherAsk(kPeople); }

// Editing the keyword list: adding texts one by one and in batches, new
// keywords, renames, deletes, dissolving groups, paths, the import of a list
// file into a new group and the find of the items that carry keywords.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/conversion.h"
#include "core/log.h"
#include "core/stringList.h"
#include "core/stringSearch.h"
#include "platform/collate.h"
#include "platform/sysInfo.h"
#include "prefs/optionIds.h"
#include "system/debug.h"
#include "system/uiServices.h"
#include "vocabularies/keywords.h"
#include "vocabularies/keywordsInternal.h"
#include "vocabularies/vocabularyLists.h"

namespace {

constexpr uint32_t kTextFdaRoom = 22222;
constexpr int16_t kAttributeKeyword = 21;
constexpr int16_t kOperatorAnyTagContains = 1;
constexpr uint32_t kMessageChars = 20480;

// The keys of the working list's texts for the duplicate test of a batch:
// the records from 0 to indexed have their key in the set.
vocDuplicateSet g_batchKeys;
// How many records at the front of the working list have their key in g_batchKeys;
// coverWorkingList moves it on.
uint64_t g_indexed = 0;

rwTime realNow() { return cnvNowRwTime(true); }
// The clock behind the date in an imported group's name, replaceable so that a test gets a fixed
// name.
rwTime (*g_now)() = realNow;

// The pointer leads into the node table. removeNodes replaces that table and an append may move
// it, so use the pointer before either and copy what is needed later.
kwNode* nodeOf(uint32_t id) {
  keywordStoreRecord& s = keywordStore();
  if (!memDAHasElements(&s.nodes)) return nullptr;
  int64_t i = -1;
  if (memFindDA(&s.nodes, id, &i) != stOk || i < 0) return nullptr;
  return static_cast<kwNode*>(memAtDA(&s.nodes, static_cast<uint64_t>(i)));
}

void ensureTexts() {
  keywordStoreRecord& s = keywordStore();
  if (!s.texts.data) memInitFDA(&s.texts, kTextFdaRoom, false);
}

void ensureNodes() {
  keywordStoreRecord& s = keywordStore();
  if (!s.nodes.data) memInitDA(&s.nodes, sizeof(kwNode), 22, false);
}

// A new entry at the end of text FDA, node table and working list.
uint32_t appendEntry(std::u16string_view text, uint32_t parent) {
  keywordStoreRecord& s = keywordStore();
  // Working list, text and node share one id, which is read from the counter after this call; the
  // order of the two lines matters.
  kwAppendEntry(text, parent);
  const uint32_t id = kwIdCounter();
  ensureTexts();
  ensureNodes();
  const std::string u = strViewToUtf8(text);
  // An empty text gets a node but no text entry.
  if (!u.empty()) memAFDae(&s.texts, id, kwTextType, static_cast<uint32_t>(u.size()), u.data());
  // The new node starts without children, and the parent's hasChildren is not touched here,
  // although kwDelete and kwDissolveGroup decide by that flag.
  kwNode k{id, parent, 0};
  memAppendDA(&s.nodes, &k);
  return id;
}

// The set follows the working list: new records are keyed, a list that was
// freed meanwhile starts it over.
void coverWorkingList() {
  DA& list = kwEntryList();
  const uint64_t n = memDAHasElements(&list) ? list.count : 0;
  // Fewer records than keys means the list was freed or replaced, so the old keys no longer
  // describe it. A replacement of the same length or longer does not show in this test;
  // kwForgetBatchKeys drops the keys whatever the length.
  if (n < g_indexed) {
    g_batchKeys.clear();
    g_indexed = 0;
  }
  for (; g_indexed < n; ++g_indexed)
    g_batchKeys.add(strView(*static_cast<strBlock*>(memAtDA(&list, g_indexed))));
}

// Set at the first path that is too deep and not reset, so a big import logs the message once per
// run.
bool tooDeepNoted = false;

// Walks a path such as "Animals|Cat" from the top: each part is looked up below the parent found
// so far and created if it is missing, then becomes the parent of the next. The result is stOk
// even when every part existed.
statusCode addPath(const std::u16string& text) {
  uint32_t parent = 0;
  uint32_t level = 0;
  size_t pos = 0;
  // The test includes the end of the text: for "a|b" pos runs 0, 2, 4 and stops past the size of
  // 3. Empty parts, as in "a||b", are skipped and do not count as a level.
  while (pos <= text.size()) {
    size_t end = text.find(u'|', pos);
    if (end == std::u16string::npos) end = text.size();
    if (end > pos) {
      if (++level > kwMaxDepth) {
        if (!tooDeepNoted)
          logMsg(logNormal, "kw: keyword list nested deeper than the store holds; deeper entries kept at level",
                 kwMaxDepth, 0, LOGSRC, __LINE__);
        tooDeepNoted = true;
        // The levels made so far stay in the list; the remaining parts of the path are dropped.
        break;
      }
      const std::u16string part = text.substr(pos, end - pos);
      strBlock p = strFromView(part);
      Token found{};
      kwFindChild(&found, p, parent);
      memFreeDA(&p);
      // An appended entry is in the node table at once, so the next part can be looked up or
      // created below it.
      parent = found.kind == tokenKindKeyword ? found.id3 : appendEntry(part, parent);
    }
    pos = end + 1;
  }
  return stOk;
}

// Copies the nodes that stay into a new table, in their old order, and swaps it in. Pointers from
// nodeOf are invalid afterwards. Sorting the ids allows a binary search for each node.
void removeNodes(const std::vector<uint32_t>& ids) {
  keywordStoreRecord& s = keywordStore();
  if (ids.empty() || !memDAHasElements(&s.nodes)) return;
  std::vector<uint32_t> sorted(ids);
  std::sort(sorted.begin(), sorted.end());
  DA kept{};
  memInitDA(&kept, sizeof(kwNode), std::max<uint64_t>(s.nodes.count, 1), false);
  for (uint64_t i = 0; i < s.nodes.count; ++i) {
    const kwNode* k = static_cast<const kwNode*>(memAtDA(&s.nodes, i));
    if (!std::binary_search(sorted.begin(), sorted.end(), k->id)) memAppendDA(&kept, k);
  }
  memFreeDA(&s.nodes);
  s.nodes = kept;
}

// Id 0 is the parent of the top level, not a keyword, so it can be neither deleted nor dissolved.
bool isEditable(const Token& t) { return t.kind == tokenKindKeyword && t.id3 != 0; }

}  // namespace

void kwForgetBatchKeys() {
  g_batchKeys.clear();
  g_indexed = 0;
}

// Takes the text over and frees it on every way out; a caller that still needs it passes a
// duplicate, as kwAdd does.
statusCode kwAddOne(strBlock text) {
  if (!text.data) return stFail;
  const std::u16string t = vocNormalised(strView(text));
  memFreeDA(&text);
  if (t.empty()) return stFail;
  // A path skips the duplicate test below, because its parts are compared with the children of
  // their own parent instead.
  if (t.find(u'|') != std::u16string::npos) return addPath(t);
  // The keys must cover the whole working list before the test. They include entries at every
  // level there, so a plain text that exists inside a group is a duplicate too.
  coverWorkingList();
  if (g_batchKeys.contains(t)) return kwDuplicate;
  appendEntry(t, 0);
  coverWorkingList();
  return stOk;
}

statusCode kwAdd(const strBlock& text) {
  strList lines = strSplitLines(text, false);
  const uint64_t n = memDAHasElements(&lines) ? lines.count : 0;
  if (n == 0) {
    strListFree(&lines);
    logFmt(logNormal, LOGSRC, __LINE__, "kwAdd: added %lu (of %lu) keywords to the global list (in %lu ms).", 0, 0, 0);
    return stFail;
  }
  const uint32_t start = pf::tickCount();
  kwLoadIfPending();
  // The working list is filled from the store first, so new lines are tested against the existing
  // keywords and the rebuild at the end still has them all.
  kwRefillEntryList();
  uiUp().waitCursor(true);
  uint64_t added = 0;
  statusCode last = stFail;
  for (uint64_t i = 0; i < n; ++i) {
    const strBlock* line = static_cast<const strBlock*>(memAtDA(&lines, i));
    last = kwAddOne(strDuplicate(*line));
    if (last == stOk) ++added;
  }
  uiUp().waitCursor(false);
  strListFree(&lines);
  keywordStoreRecord& s = keywordStore();
  if (added) s.changed = 1;
  kwRebuild(s);
  kwRefillDisplay();
  logFmt(logNormal, LOGSRC, __LINE__, "kwAdd: added %lu (of %lu) keywords to the global list (in %lu ms).", added, n,
         pf::tickCount() - start);
  // The status is that of the last line: for "a" followed by "a" the first is added, yet the
  // answer is kwDuplicate. The number added is in the log line.
  return last;
}

void kwRefillEntryList() {
  kwClearEntryList();
  keywordStoreRecord& s = keywordStore();
  DA& list = kwEntryList();
  memInitDA(&list, sizeof(strBlock), std::max<uint64_t>(s.texts.data ? memCountIDs(&s.texts) : 0, 22), false);
  if (s.texts.data)
    memWalkFDA(&s.texts, &list, [](uint32_t id, uint32_t type, uint32_t len, const uint8_t* data, void* ctx) {
      // Entries of other types under the same id are not keywords' texts and stay out of the
      // working list.
      if (type == kwTextType) kwEntryAppend(id, data, len, static_cast<DA*>(ctx));
      return true;
    });
}

// Writes straight into the store and skips the working list, so a caller that goes on with the
// working list has to refill it, as kwImport does. The keyword goes to the top level without a
// duplicate test, and the text stays the caller's.
Token kwNew(const strBlock& text) {
  kwLoadIfPending();
  keywordStoreRecord& s = keywordStore();
  ensureTexts();
  ensureNodes();
  const uint32_t id = ++kwIdCounter();
  const std::string u = strViewToUtf8(strView(text));
  if (!u.empty()) memAFDae(&s.texts, id, kwTextType, static_cast<uint32_t>(u.size()), u.data());
  kwNode k{id, 0, 0};
  memAppendDA(&s.nodes, &k);
  s.changed = 1;
  return Token{tokenKindKeyword, 0, 0, id, 0};
}

statusCode kwSetText(const Token& t, uint16_t fieldId, const strBlock& text) {
  keywordStoreRecord& s = keywordStore();
  s.changed = 1;
  if (!text.data) return stFail;
  ensureTexts();
  // Field 101 is another number for the keyword's own text; other fields are stored under their
  // own number.
  const uint32_t type = fieldId == 101 ? kwTextType : fieldId;
  const std::string u = strViewToUtf8(strView(text));
  return memChFDA(&s.texts, t.id3, type, static_cast<uint32_t>(u.size()), u.data());
}

statusCode kwDelete(const Token& t) {
  if (!isEditable(t)) return stFail;
  keywordStoreRecord& s = keywordStore();
  s.changed = 1;
  const kwNode* k = nodeOf(t.id3);
  std::vector<uint32_t> gone;
  if (k && k->hasChildren) {
    // Every entry below, level by level.
    std::vector<uint32_t> groups{t.id3};
    while (!groups.empty()) {
      // Sorted for the binary search below. With 7 under 5 and 9 under 7, deleting 5 collects 7 in
      // the first round and 9 in the second; a round that finds no further group ends the loop.
      std::sort(groups.begin(), groups.end());
      std::vector<uint32_t> next;
      for (uint64_t i = 0; i < s.nodes.count; ++i) {
        const kwNode* c = static_cast<const kwNode*>(memAtDA(&s.nodes, i));
        // The deleted keyword is kept out of its own descendants, even if parent links lead back
        // to it. A node has one parent, so none is collected twice.
        if (c->id != t.id3 && std::binary_search(groups.begin(), groups.end(), c->parentId)) {
          gone.push_back(c->id);
          if (c->hasChildren) next.push_back(c->id);
        }
      }
      groups.swap(next);
    }
  }
  for (uint32_t id : gone)
    if (s.texts.data) memDeleteFDAId(&s.texts, id);
  // Added after the loop, so the descendants' texts go there while the keyword's own text is
  // deleted last and gives the status.
  gone.push_back(t.id3);
  removeNodes(gone);
  return s.texts.data ? memDeleteFDAId(&s.texts, t.id3) : stNotFound;
}

statusCode kwDissolveGroup(const Token& t) {
  if (!isEditable(t)) return stFail;
  keywordStoreRecord& s = keywordStore();
  s.changed = 1;
  const kwNode* k = nodeOf(t.id3);
  if (k && k->hasChildren) {
    // The group's own parent as its node holds it now: the token's may be
    // stale after a drop moved the group.
    const uint32_t up = k->parentId;
    for (uint64_t i = 0; i < s.nodes.count; ++i) {
      kwNode* c = static_cast<kwNode*>(memAtDA(&s.nodes, i));
      // Only direct children move up; deeper entries keep their parents. Dissolving 7 under 3 with
      // the children 8 and 9 gives both the parent 3.
      if (c->parentId == t.id3) c->parentId = up;
    }
  }
  // Runs after the children have moved, since it replaces the table the loop edits and that k
  // points into.
  removeNodes({t.id3});
  return s.texts.data ? memDeleteFDAId(&s.texts, t.id3) : stNotFound;
}

strBlock kwPathText(const Token& t) {
  std::u16string path = strTakeText(kwTokenText(t, 1));
  const kwNode* k = nodeOf(t.id3);
  uint32_t steps = 0;
  // Built from the keyword upwards, each parent put in front: "Cat" below "Animals" becomes
  // "Animals|Cat". A parent of 0 or 0xFFFFFFFF ends the path, and the step limit stops a loop in
  // the parent links.
  while (k && k->parentId != 0 && k->parentId != 0xFFFFFFFFu && ++steps <= kwMaxDepth) {
    const uint32_t up = k->parentId;
    path = strTakeText(kwTokenText(Token{tokenKindKeyword, 0, 0, up, 0}, 1)) + u"|" + path;
    k = nodeOf(up);
  }
  return strFromView(path);
}

// Leaves *out as it was when nothing matches, so callers pass a zeroed token and test its kind, as
// addPath does. The first match in list order wins.
void kwFindChild(Token* out, const strBlock& text, uint32_t parentId) {
  if (!out) return;
  DA kids = kwListEntries(keywordStore(), parentId, nullptr, -1);
  const std::u16string_view wanted = strView(text);
  for (uint64_t i = 0; i < memCountDA(&kids); ++i) {
    const Token c = tokenListAt(&kids, i);
    strBlock name = kwTokenText(c, 1);
    // The length is compared as well because a collation can rate texts of different lengths as
    // equal.
    const bool same = strView(name).size() == wanted.size() && pf::collateCompare(strView(name), wanted, false) == 0;
    memFreeDA(&name);
    if (same) {
      *out = c;
      break;
    }
  }
  memFreeDA(&kids);
}

statusCode kwImport(Token* group) {
  kwLoadIfPending();
  strBlock path{};
  strBlock none = strFromView(u"");
  const bool chosen = uiUp().chooseFile(&path, none, false, uiFileKindKeywords);
  memFreeDA(&none);
  if (!chosen || !strLength(path)) {
    memFreeDA(&path);
    // A cancelled file choice is no error: stOk, with *group left as it was.
    return stOk;
  }
  const bool text = strEndsWithAnsi(path, ".txt", 0);
  // The group's name: "Imported Keywords - <file> - yyMMddhhmm".
  std::u16string name = std::u16string(strTakeText(strFromResource(9257))) + u" - ";
  name += strTakeText(strAfterLastChar(path, u'/'));
  name += u" - ";
  // Without a usable time the name keeps its last dash and ends without digits.
  if (const rwTime now = g_now(); now != 0 && now != 0xFFFFFFFFu) {
    char digits[cnvDateBufferSize] = {};
    if (cnvRwTime2DateText(now, digits, cnvDateDigitsYmdhm) == stOk)
      for (const char* c = digits; *c; ++c) name += static_cast<char16_t>(*c);
  }
  strBlock groupName = strFromView(name);
  const Token made = kwNew(groupName);
  kwRefillEntryList();
  // Taken after the group was created and the working list refilled, so the group itself is not
  // counted among the imported keywords.
  const uint64_t before = memCountDA(&kwEntryList());
  const statusCode st = text ? kwReadText(path, &made) : kwReadXml(path, &made);
  memFreeDA(&path);
  if (st != stOk) {
    kwClearEntryList();
    memFreeDA(&groupName);
    return st;
  }
  keywordStoreRecord& s = keywordStore();
  kwRebuild(s);
  const uint32_t total = kwCount();
  // Both values are unsigned, so a total below the earlier count would wrap to a huge number; it
  // gives 0 instead. From 11 before to 25 in total makes 14.
  const uint64_t added = total > before ? total - before : 0;
  kwRecount(s);
  s.changed = 1;
  // The group is looked up by its name after the rebuild, not handed out as the token made before
  // it.
  if (group) kwFindChild(group, groupName, 0);
  kwRefillDisplay();
  std::u16string message(strTakeText(strFromResource(9265)));
  const std::string digits = std::to_string(added);
  const std::u16string count(digits.begin(), digits.end());
  // The count goes in before the name, so an "@n@" inside the file's name is left alone.
  if (size_t p = message.find(u"@n@"); p != std::u16string::npos) message.replace(p, 3, count);
  if (size_t p = message.find(u"@@"); p != std::u16string::npos) message.replace(p, 2, name);
  if (message.size() > kMessageChars) message.resize(kMessageChars);
  strBlock shown = strFromView(message);
  logMsgStr(logNormal, strDuplicateTemp(shown), "", 0, total, static_cast<int64_t>(before), LOGSRC, __LINE__);
  if (prefsUp().getBool(prfPlaySound)) uiUp().beep(uiSoundInformation);
  strBlock caption = strFromView(u"");
  uiUp().messageBox(shown, uiBoxOk | uiBoxInformation, caption);
  memFreeDA(&caption);
  memFreeDA(&shown);
  memFreeDA(&groupName);
  return stOk;
}

statusCode kwFindItems(const strBlock& text) { return vocFindItems(text, kAttributeKeyword, kOperatorAnyTagContains); }

// A null argument brings the real clock back.
void kwSetClockForTests(rwTime (*now)()) { g_now = now ? now : realNow; }

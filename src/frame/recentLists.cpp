/*
 * Keeps lists of recent entries, newest first and without repeats, and shows or exports them.
 * recentListPut does the work on a given list; dspRecentListAdd wraps it for the two lists in the
 * options record, changing a copy that then replaces the original. Reading goes through
 * recentListTexts, which feeds both the combo boxes and the XML export. The options code below the
 * frame reaches the adding through the hook registered at the end.
 */
#include "frame/recentLists.h"

#include <QComboBox>

#include <algorithm>

#include "core/log.h"
#include "core/stringMarkup.h"
#include "core/stringSearch.h"
#include "core/stringStores.h"
#include "database/dbCatTexts.h"
#include "prefs/optionIds.h"
#include "prefs/optionsCatFolder.h"
#include "prefs/options.h"
#include "prefs/prefsHooks.h"
#include "system/stringFiles.h"
#include "uiservices/choosers.h"
#include "uiservices/qtStrings.h"

namespace {

constexpr uint64_t kListRoom = 2048;
constexpr int kComboTextMax = 2047;
constexpr int32_t kFileKindXml = 2;

// State of one walk: n is the index of the entry being visited, equal collects the matching
// indexes in ascending order.
struct entryWalk {
  std::string_view bytes;
  bool ignoreCase = false;
  uint64_t n = 0;
  std::vector<uint64_t> equal;
};

bool collectEqual(uint32_t, uint32_t, uint32_t length, const uint8_t* data, void* ctx) {
  auto* w = static_cast<entryWalk*>(ctx);
  const std::string_view entry(reinterpret_cast<const char*>(data), length);
  // Equal bytes settle it cheaply; only a mismatch with ignoreCase pays for two converted strings.
  bool same = entry == w->bytes;
  if (!same && w->ignoreCase) {
    strBlock a = strFromUtf8(entry), b = strFromUtf8(w->bytes);
    same = strEqualView(strView(a), strView(b), true);
    memFreeDA(&a);
    memFreeDA(&b);
  }
  if (same) w->equal.push_back(w->n);
  ++w->n;
  return true;
}

// The options record's list of the number.
FDA* optionsList(uint32_t list) {
  optionsRecord* r = optRecord();
  if (!r) return nullptr;
  // Every number other than recentQuickFinds ends up at the catalog folders, so callers check the
  // number first.
  return list == recentQuickFinds ? &r->prfRecentQuickFinds : &r->prfRecentRCFs;
}

// Entries kept behind index 0 of list 101: option 404 (20 when unusable).
uint64_t quickFindLastIndex() {
  // The cast makes a stored 0xFFFFFFFF into -1 and so into 20; 0 is accepted and leaves only the
  // newest entry.
  const int32_t n = int32_t(optGetInt(rtQuickFindHistory));
  return n < 0 ? 20 : uint64_t(n);
}

uint64_t countEntries(FDA* list) {
  uint64_t n = 0;
  memWalkFDA(list, &n, [](uint32_t, uint32_t, uint32_t, const uint8_t*, void* ctx) {
    ++*static_cast<uint64_t*>(ctx);
    return true;
  });
  return n;
}

}  // namespace

// Moves or adds an entry to the front: equal ones are deleted, the new one goes to index 0, the
// tail is cut. lastIndex is an index and not a count, so 20 keeps up to 21 entries. Empty bytes or
// a null list change nothing and still give stOk.
statusCode recentListPut(FDA* list, std::string_view bytes, uint32_t type, uint64_t lastIndex, bool ignoreCase) {
  if (!list || bytes.empty() || bytes.size() > UINT32_MAX) return stOk;
  if (!list->data) {
    const statusCode st = memInitFDA(list, kListRoom, false);
    if (st != stOk) return st;
  }
  entryWalk w;
  w.bytes = bytes;
  w.ignoreCase = ignoreCase;
  memWalkFDA(list, &w, collectEqual);
  // From the last one down, so that the numbers before stay valid.
  for (auto n = w.equal.rbegin(); n != w.equal.rend(); ++n) memDeleteFDAAt(list, *n);
  const auto length = uint32_t(bytes.size());
  // Tested after the deletions, which may have emptied the list: without an entry to insert
  // before, the new one is appended.
  const statusCode st = list->used ? memChFDA(list, 0, type, length, bytes.data(), 0, 1)
                                   : memAFDae(list, 0, type, length, bytes.data());
  if (st != stOk) return st;
  memTruncateFDA(list, lastIndex);  // a shorter list keeps every entry
  return stOk;
}

std::vector<std::u16string> recentListTexts(FDA* list, uint32_t type, uint32_t max) {
  std::vector<std::u16string> texts;
  if (!list || !list->data || !list->used) return texts;
  // Ends at max or at the first text that is empty or absent, so a caller may pass UINT32_MAX for
  // everything.
  for (uint32_t i = 0; i < max; ++i) {
    // Catalog folders as their names' bytes, so that one that is not UTF-8
    // comes back whole.
    strBlock s = type == recentCatalogFolders ? optRecentCatFolderAt(list, i) : fdaGetString(list, fdaNoId, type, i);
    const bool any = strLength(s) > 0;
    if (any) texts.emplace_back(strView(s));
    memFreeDA(&s);
    if (!any) break;
  }
  return texts;
}

// The amount is written as the caller gives it and not counted from the texts.
std::string recentQuickFindsXml(const std::vector<std::u16string>& texts, uint64_t amount) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<recentQuickFinds amount=\"" +
                    std::to_string(amount) + "\">\n";
  for (const std::u16string& t : texts) {
    if (t.empty()) break;
    // Numeric references: the file has no document type that would name others.
    strBlock s = strFromView(t);
    strEncodeEntities(&s, entityEncoding::xmlNumeric);
    xml += "<oneQkFnd>" + strViewToUtf8(strView(s)) + "</oneQkFnd>\n";
    memFreeDA(&s);
  }
  xml += "</recentQuickFinds>\n";
  return xml;
}

// A list that is not one of the two option lists is changed in place through other. A failure is
// logged at most; the caller gets stOk either way.
statusCode dspRecentListAdd(const strBlock& text, uint32_t list, FDA* other, uint32_t type) {
  if (!strLength(text)) return stOk;
  if (list != recentQuickFinds && list != recentCatalogFolders) {
    if (other) recentListPut(other, strViewToUtf8(strView(text)), type, recentLastIndex, true);
    return stOk;
  }
  FDA* live = optionsList(list);
  if (!live) return stOk;
  // A working copy, so that the option's list is replaced as a whole.
  FDA work{};
  statusCode st = live->data ? memCopyFDA(live, &work, false) : memInitFDA(&work, kListRoom, false);
  if (st == stOk) {
    if (list == recentQuickFinds)
      st = recentListPut(&work, strViewToUtf8(strView(text)), list, quickFindLastIndex(), true);
    else
      st = recentListPut(&work, strToFileName(text), list, recentLastIndex, false);
  }
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__, list);
    // The option's list has not been touched yet, so on failure it stays as it was.
    memFreeFDA(&work);
    return stOk;
  }
  // The old data is freed first, then the live list takes over the copy's data; work must not be
  // freed after that.
  memFreeFDA(live);
  *live = work;
  return stOk;
}

int32_t dspFillRecentCombo(QComboBox* box, FDA* list, uint32_t type, int32_t select, uint32_t maxCount, bool) {
  if (!box) return -1;
  box->clear();
  for (const std::u16string& t : recentListTexts(list, type, maxCount)) {
    const QString text = qtText(t).left(kComboTextMax);
    // This match ignores case, so "Paris" and "paris" appear once, in the spelling of the newer
    // entry. Texts are cut before the comparison, so two that differ only after 2047 characters
    // also count as one.
    if (box->findText(text, Qt::MatchFixedString) < 0) box->addItem(text);
  }
  // Checked against what the box really holds after repeats were left out; -1 selects nothing.
  if (select < 0 || select >= box->count()) {
    box->setCurrentIndex(-1);
    return -1;
  }
  box->setCurrentIndex(select);
  return select;
}

statusCode dspFillQuickFindCombo(QComboBox* box, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {
  FDA* live = optionsList(recentQuickFinds);
  FDA work{};
  // Without a live list the copy stays empty and the box is merely cleared.
  if (live && live->data) memCopyFDA(live, &work, false);
  dspFillRecentCombo(box, &work, recentQuickFinds, -1, recentQuickFindsShown, true);
  memFreeFDA(&work);
  return stOk;
}

statusCode dspFillValuesCombo(QComboBox* box, const Token& scope, const Token& current) {
  FDA texts{};
  uint32_t count = UINT32_MAX;
  uint32_t index = UINT32_MAX;
  // On failure the count becomes 0, so the box ends up empty instead of being filled without a
  // limit.
  if (dbCatLocationChoices(&texts, &count, scope, current, &index) != stOk) count = 0;
  dspFillRecentCombo(box, &texts, 24, index == UINT32_MAX ? -1 : int32_t(index), count, false);
  memFreeFDA(&texts);
  return stOk;
}

statusCode dspExportQuickFindHistory(uint32_t, uint32_t) {
  FDA* live = optionsList(recentQuickFinds);
  if (!live || !live->data) return stFail;
  FDA work{};
  // Copied before the file name is asked for, so the export shows the history as it stood then.
  if (memCopyFDA(live, &work, false) != stOk) return stFail;
  strBlock proposed = strFromView(u"recentQuickFinds");
  strBlock path = dspGetFileName(proposed, true, kFileKindXml);
  memFreeDA(&proposed);
  // An empty path writes nothing and still ends in stOk; only a missing or uncopied history gives
  // stFail.
  if (strLength(path)) {
    const std::string xml = recentQuickFindsXml(recentListTexts(&work, recentQuickFinds, UINT32_MAX),
                                                countEntries(&work));
    strBlock text = strFromUtf8(xml);
    strSaveFile(text, path, true, false);
    memFreeDA(&text);
  }
  memFreeDA(&path);
  memFreeFDA(&work);
  return stOk;
}

void dspRegisterRecentLists() {
  prefsFrameHooks h{};
  // The lambda fits the hook's two parameters, leaves the others at their defaults and drops the
  // status.
  h.recentListAdd = [](const strBlock& text, uint32_t list) { dspRecentListAdd(text, list); };
  mergePrefsFrameHooks(h);
}

// String lists: split, join, find, merge, sort and dedupe.
#include "core/stringList.h"

#include <cstring>

#include "core/stringSearch.h"

namespace {

using view = std::u16string_view;

constexpr uint32_t recordSize = sizeof(strBlock);

// Gives the record in the list's own storage, not a copy, so the callers below can free, move or
// zero an element through it.
strBlock* elementAt(const strList& l, uint64_t i) { return static_cast<strBlock*>(memAtDA(&l, i)); }

bool makeList(strList* l, uint64_t capacity) { return memInitDA(l, recordSize, capacity, true) == stOk; }

// Appends a record the list now owns; it is freed when the append fails.
void appendOwned(strList* l, strBlock s) {
  memResetDACache(&s);
  if (memAppendDA(l, &s) != stOk) memFreeDA(&s);
}

// An empty list made on the way goes again: no parts give an unallocated
// list.
void dropIfEmpty(strList* l) {
  if (memDAHasData(l) && l->count == 0) memFreeDA(l);
}

// A record whose text has moved elsewhere: zeroed, cache fields -1.
void clearRecord(strBlock* e) { memDetachDA(e); }

// An unknown code gives an empty view, which strJoinList takes as joining without a separator.
view joinSeparator(uint32_t code) {
  switch (code) {
    case strJoinLF: return u"\n";
    case strJoinCR: return u"\r";
    case strJoinCRLF: return u"\r\n";
    case strJoinComma: return u", ";
    case strJoinSemicolon: return u"; ";
    case strJoinRule: return u"\r\n --- \r\n";
    case strJoinBlankLine: return u"\r\n\r\n";
    case strJoinBlankRule: return u"\r\n\r\n --- \r\n\r\n";
    default: return view();
  }
}

// Equal as strCompare ignoring case has it.
bool equalIgnoringCase(view a, view b) { return strEqualView(a, b, true); }

// Keeps the elements for which drop() is false, releasing the others' texts.
template <class Drop>
void removeElements(strList* l, Drop drop) {
  // Compacts in place: i reads and w marks the next slot to keep. With four elements and only the
  // second dropped, records 2 and 3 move to slots 1 and 2, and the list is cut to three.
  uint64_t n = memCountDA(l), w = 0;
  for (uint64_t i = 0; i < n; ++i) {
    strBlock* e = elementAt(*l, i);
    if (drop(*e)) {
      memFreeDA(e);
      continue;
    }
    // The record moves bytewise and its text goes with it. The slot it came from still holds the
    // same pointer, so it must be overwritten or cut off, never freed.
    if (w != i) std::memcpy(elementAt(*l, w), e, recordSize);
    ++w;
  }
  if (w != n) memTruncateDA(l, w);
}

}  // namespace

// ---- substrings --------------------------------------------------------------------------------

strBlock strBeforeLastChar(const strBlock& s, char16_t c) {
  // The scan stops at index 1, so "a/b/c" gives "a/b", while a c only at index 0 gives the empty
  // record, the same as no c.
  view t = strView(s);
  for (size_t i = t.size(); i-- > 1;)
    if (t[i] == c) return strMid(s, 0, i);
  return strBlock{};
}

strBlock strAfterLastChar(const strBlock& s, char16_t c) {
  view t = strView(s);
  if (t.empty()) return strBlock{};
  size_t n = t.back() == c ? t.size() - 1 : t.size();  // one trailing c is ignored
  // For "a/b/" n is 3, the slash at index 1 is found and "b" is returned. Index 0 is not tested,
  // so "/b" comes back whole, as does a text without c, unlike in strBeforeLastChar.
  for (size_t i = n; i-- > 1;)
    if (t[i] == c) return strMid(s, i + 1, n - i - 1);
  return strDuplicate(s);
}

// An index at or past the end gives 0, so a caller can't tell it from a zero unit inside the text.
char16_t strWCharAt(const strBlock& s, uint32_t index) {
  view t = strView(s);
  return index < t.size() ? t[index] : char16_t(0);
}

// ---- lists -------------------------------------------------------------------------------------

strList strSplit(const strBlock& text, strBlock separator) {
  strList l{};
  view t = strView(text), sep = strView(separator);
  // An empty text never allocates, so its result is the zeroed list, which the other functions
  // take as having no elements.
  if (!t.empty() && makeList(&l, 6)) {
    uint64_t start = 0;
    for (;;) {
      // The search ignores case, so a separator "x" also splits at "X". An empty separator is
      // never found, and the whole text becomes the one element.
      int64_t pos = sep.empty() ? -1 : strFindView(t, sep, start, true);
      uint64_t end = pos < 0 ? t.size() : uint64_t(pos);
      // Empty parts are left out: "a,,b" split at "," gives "a" and "b", because the second comma
      // is found at start itself.
      if (end > start) appendOwned(&l, strMid(text, start, end - start));
      if (pos < 0) break;
      start = uint64_t(pos) + sep.size();  // behind the whole separator
    }
    dropIfEmpty(&l);
  }
  // The separator may be the same record as the text, and freeing it then would take the caller's
  // text away. Otherwise a temporary separator is used up here, after the last search that reads
  // it.
  if (separator.data != text.data) strFreeIfTemp(&separator);
  return l;
}

strList strSplitLines(const strBlock& text, bool dropDuplicates) {
  strList l{};
  view t = strView(text);
  if (t.empty() || !makeList(&l, 22)) return l;
  strEqualSet seen;
  size_t i = 0;
  while (i < t.size()) {
    size_t br = t.find_first_of(u"\r\n", i);
    size_t end = br == view::npos ? t.size() : br;
    if (end > i && (!dropDuplicates || seen.addIfNew(t.substr(i, end - i)))) appendOwned(&l, strMid(text, i, end - i));
    if (br == view::npos) break;
    i = br + 1;
    // Takes the LF of a CRLF with its CR. In "\n\n" it skips the second LF too, which loses
    // nothing, since blank lines are not kept.
    if (i < t.size() && t[i] == u'\n') ++i;
  }
  dropIfEmpty(&l);
  return l;
}

statusCode strSortLines(strBlock* s, uint32_t code) {
  if (!s) return stOk;
  strList lines = strSplitLines(*s, false);
  uint64_t n = memCountDA(&lines);
  // A text with no lines, or only blank ones, stays exactly as it was.
  if (n) {
    memSortDA(&lines, nullptr, strListSortOrder);
    view sep = code == strJoinSemicolon ? u";" : code == strJoinCR ? u"\r" : u"";
    memStatsCount(memStatsSub, 0, 0, 0, s->count);  // emptied in place, the buffer kept
    // The lines own their texts, so s can be emptied and refilled from them.
    s->count = 0;
    for (uint64_t i = 0; i < n; ++i) {
      if (i && !sep.empty()) strAppendView(s, sep);
      strAppendView(s, strView(*elementAt(lines, i)));
    }
  }
  strListFree(&lines);
  return stOk;
}

strBlock strJoinList(strList* list, uint32_t code, bool freeList, bool sortFirst) {
  strBlock out{};
  uint64_t n = memCountDA(list);
  if (n) {
    // This sorts the caller's own list, which stays in the new order when it is not freed.
    if (sortFirst) memSortDA(list, nullptr, strListSortOrder);
    view sep = joinSeparator(code);
    for (uint64_t i = 0; i < n; ++i) {
      const strBlock* e = elementAt(*list, i);
      // The result is made on the first text, with room for it + 10.
      if (memDAHasData(e)) strAppendView(&out, strView(*e));
      // The separator depends on position, not on content: "a", "" and "b" joined with
      // strJoinComma give "a, , b".
      if (i + 1 < n && !sep.empty()) strAppendView(&out, sep);
    }
  }
  if (freeList && list) strListFree(list);
  return out;
}

// The caller gets its own duplicate to free, and the list keeps its text. An index out of range
// gives the empty record.
strBlock strListGet(const strList& list, uint64_t index) {
  return index < memCountDA(&list) ? strDuplicate(*elementAt(list, index)) : strBlock{};
}

statusCode strListAppend(strList* list, strBlock s, bool copy) {
  // Without copy the list takes the text on every path: a text it could not
  // take is freed, so that the caller never frees it a second time.
  if (!list) {
    strFreeIfTemp(&s, !copy);
    return stFail;
  }
  // A zeroed strList is a valid start: the first append allocates it with the right record size.
  if (!memDAHasData(list)) {
    if (!makeList(list, 22)) {
      strFreeIfTemp(&s, !copy);
      return stNoMemory;
    }
  } else if (list->elementSize != recordSize) {
    strFreeIfTemp(&s, !copy);
    return stInvalid;
  }
  strBlock e = s;
  if (copy) {
    // The duplicate has to be made before a temporary s is released, since it reads that text.
    e = strDuplicate(s);
    strFreeIfTemp(&s);
  }
  memResetDACache(&e);
  statusCode st = memAppendDA(list, &e);
  if (st != stOk) memFreeDA(&e);
  return st;
}

uint64_t strListTotalLength(const strList& list) {
  uint64_t sum = 0;
  for (uint64_t i = 0, n = memCountDA(&list); i < n; ++i) sum += strLength(*elementAt(list, i));
  return sum;
}

// A folder matches itself and what lies below it, not a longer name: "/a/b" holds "/a/b/c" but not
// "/a/bc", where the unit behind the prefix is 'c'. That unit is read only when path is longer
// than folder, so the index stays in range.
bool strIsInFolder(view path, view folder, uint8_t caseFlag) {
  return !folder.empty() && strStartsWithView(path, folder, caseFlag != 1) &&
         (path.size() == folder.size() || folder.back() == u'/' || path[folder.size()] == u'/');
}

// With next the search can be resumed: a match at 3 stores 4, where the following call starts, and
// a miss stores 0, so the call after that begins at the front. In contains mode the element is
// searched for s; in the prefix and folder modes the element must be the beginning of s.
bool strListFind(const strList& list, strBlock s, uint8_t caseFlag, int64_t* index, uint32_t mode, int64_t* next) {
  view p = strView(s);
  bool ignoreCase = caseFlag != 1;
  int64_t found = -1;
  uint64_t from = next && *next > 0 ? uint64_t(*next) : 0;
  for (uint64_t i = from, n = memCountDA(&list); i < n && found < 0; ++i) {
    view e = strView(*elementAt(list, i));
    bool match;
    switch (mode) {
      case strListContains:
        match = !e.empty() && strFindView(e, p, 0, ignoreCase) >= 0;
        break;
      case strListPrefixOf:
        match = !e.empty() && strStartsWithView(p, e, ignoreCase);
        break;
      case strListFolderOf:
        match = strIsInFolder(p, e, caseFlag);
        break;
      default:
        match = strEqualView(e, p, ignoreCase);
        break;
    }
    if (match) found = static_cast<int64_t>(i);
  }
  if (index) *index = found;
  if (next) *next = found >= 0 ? found + 1 : 0;
  // p looks into the text of s, so a temporary s may go only after the loop.
  strFreeIfTemp(&s);
  return found >= 0;
}

statusCode strListDelete(strList* list, uint64_t index) {
  if (!list) return stFail;
  // The record is copied out first because its slot no longer holds it after the delete. Its text
  // is freed only on success; otherwise the list still owns it.
  strBlock e = index < memCountDA(list) ? *elementAt(*list, index) : strBlock{};
  statusCode st = memDeleteDA(list, daNoKey, static_cast<int64_t>(index), 1);
  if (st == stOk) memFreeDA(&e);
  return st;
}

statusCode strListCompact(strList* list) {
  removeElements(list, [](const strBlock& e) { return strLength(e) == 0; });
  return stOk;
}

statusCode strListRemoveEqual(strList* list, strBlock s) {
  view p = strView(s);
  removeElements(list, [p](const strBlock& e) { return equalIgnoringCase(strView(e), p); });
  strFreeIfTemp(&s);
  return stOk;
}

statusCode strListRemoveEndingWith(strList* list, strBlock ending) {
  view end = strView(ending);
  // Every text ends with the empty text, so an empty ending would remove all the elements.
  if (!end.empty())
    removeElements(list, [end](const strBlock& e) {
      view v = strView(e);
      // The size test comes first, as the subtraction would wrap for an element shorter than the
      // ending.
      return v.size() >= end.size() && equalIgnoringCase(v.substr(v.size() - end.size()), end);
    });
  strFreeIfTemp(&ending);
  return stOk;
}

// Without copy the texts move from source to dest, and each source record is cleared once its text
// is gone, so freeing source afterwards can't free a text twice.
statusCode strListMerge(strList* dest, strList* source, bool skipDuplicates, bool copy, bool freeSource) {
  statusCode last = stOk;
  strEqualSet seen;
  if (skipDuplicates)
    for (uint64_t i = 0, n = memCountDA(dest); i < n; ++i) seen.add(strView(*elementAt(*dest, i)));
  // Without a dest nothing is merged, but source is still freed when freeSource asks for it.
  for (uint64_t i = 0, n = dest ? memCountDA(source) : 0; i < n; ++i) {
    strBlock* e = elementAt(*source, i);
    view v = strView(*e);
    if (v.empty()) continue;
    // seen starts with the texts of dest and grows with each one taken, so repeats within source
    // are skipped as well.
    if (skipDuplicates && !seen.addIfNew(v)) {
      if (!copy) {
        memFreeDA(e);  // a skipped duplicate's text is released
        clearRecord(e);
      }
      continue;
    }
    last = strListAppend(dest, *e, copy);
    if (!copy) clearRecord(e);  // the text is the destination's now, or freed
  }
  if (freeSource) {
    strListFree(source);
  } else if (!copy) {
    // Moved texts leave empty records in source, which are swept out here. Empty elements that
    // dest already had go too.
    strListCompact(dest);
    strListCompact(source);
  }
  return last;
}

statusCode strListFree(strList* list) {
  if (!list) return stFail;
  // The texts go before the array, because its records hold the pointers to them.
  for (uint64_t i = 0, n = memCountDA(list); i < n; ++i) memFreeDA(elementAt(*list, i));
  return memFreeDA(list);
}

int strListSortOrder(void*, const void* a, const void* b) {
  if (!a || !b) return 0;
  int32_t r = strCompare(*static_cast<const strBlock*>(a), *static_cast<const strBlock*>(b), 1);
  return r == stCompareFailed ? 0 : r;  // a failed comparison must not break the sort's order
}

// ---- whole-text line operations ------------------------------------------------------------------

statusCode strSortUniqueLines(strBlock* s) {
  if (!s) return stFail;
  strList lines = strSplitLines(*s, false);
  strList kept{};
  strEqualSet seen;
  // Walking from the end keeps the last of several equal lines. The reversed order of kept doesn't
  // matter, as strJoinList sorts it.
  for (uint64_t i = memCountDA(&lines); i-- > 0;) {
    const strBlock& e = *elementAt(lines, i);
    if (seen.addIfNew(strView(e))) strListAppend(&kept, e, true);
  }
  strListFree(&lines);
  strBlock joined = strJoinList(&kept, strJoinCRLF, true, true);
  memFreeDA(s);
  *s = joined;
  return stOk;
}

statusCode strMergeLines(strBlock* s, const strBlock& other, uint32_t mode, uint32_t code) {
  if (!s || !strLength(other)) return stFail;
  if (mode == strMergeRemove && !strLength(*s)) return stOk;
  strList a{};
  // An empty s is treated as a replace, so repeated lines in other are kept then, while adding to
  // a filled s takes each new line once.
  if (mode == strMergeReplace || !strLength(*s)) {
    a = strSplitLines(other, false);
  } else {
    a = strSplitLines(*s, false);
    strList b = strSplitLines(other, false);
    uint64_t nb = memCountDA(&b);
    if (mode == strMergeAdd) {
      strEqualSet seen;
      for (uint64_t i = 0, na = memCountDA(&a); i < na; ++i) seen.add(strView(*elementAt(a, i)));
      for (uint64_t j = 0; j < nb; ++j) {
        const strBlock& line = *elementAt(b, j);
        if (seen.addIfNew(strView(line))) strListAppend(&a, line, true);
      }
    } else if (mode == strMergeRemove) {
      for (uint64_t j = 0; j < nb; ++j) {
        view line = strView(*elementAt(b, j));
        // Each line of other removes at most one match, the first: taking "x" from "x", "x", "y"
        // leaves "x", "y". The count is read anew each time because a delete shortens the list.
        for (uint64_t i = 0; i < memCountDA(&a); ++i) {
          if (equalIgnoringCase(strView(*elementAt(a, i)), line)) {
            strListDelete(&a, i);
            break;
          }
        }
      }
    }
    strListFree(&b);
  }
  // The text is rebuilt from its lines, so blank lines vanish and the old breaks give way to the
  // separator of code.
  strBlock joined = strJoinList(&a, code, false, false);
  strListFree(&a);
  memFreeDA(s);
  *s = joined;
  return stOk;
}

DA strSplitItems(const strBlock& text, bool returnList) {
  strList lines = strSplitLines(text, false);
  strList result{};
  strEqualSet seen;
  for (uint64_t i = 0, n = memCountDA(&lines); i < n; ++i) {
    const strBlock& line = *elementAt(lines, i);
    view v = strView(line);
    if (strFindView(v, u"|", 0, true) < 0) {
      // A line without '|' is added unchecked, so equal plain lines repeat, but it is noted in
      // seen: the lines "a" and "a|b" give "a" and "b".
      strListAppend(&result, line, true);
      seen.add(v);
      continue;
    }
    strList items = strSplit(line, strFromView(u"|", true));
    for (uint64_t k = 0, m = memCountDA(&items); k < m; ++k) {
      strBlock* item = elementAt(items, k);
      // A skipped item stays in items, and its text is freed with that list.
      if (!seen.addIfNew(strView(*item))) continue;
      strListAppend(&result, *item, false);
      clearRecord(item);  // taken by the result, or freed when the append failed
    }
    strListFree(&items);
  }
  strListFree(&lines);
  // The caller owns the returned list and its texts; on the other path strJoinList frees the list
  // after sorting and joining it.
  if (returnList) return result;
  return strJoinList(&result, strJoinLF, true, true);
}

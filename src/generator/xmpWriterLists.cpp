// Module xmpWriter: keywords, people and annotations.
#include <string>

#include "core/stringSearch.h"
#include "generator/brnXMP.h"
#include "generator/xmpWriterFrame.h"

using pf::xmpError;
using pf::xmpMeta;

namespace {

// No copy is made: the reference points at the list's own item, so it must not be used once that
// list is changed or freed, and i must be below memCountDA. Code here that keeps an item
// duplicates it first.
const strBlock& at(const strList& list, uint64_t i) { return *static_cast<const strBlock*>(memAtDA(&list, i)); }
std::string utf8At(const strList& list, uint64_t i) { return strViewToUtf8(strView(at(list, i))); }

// The position (1-based) of the first item equal to the text byte for byte; 0 for none.
uint32_t findItem(const xmpMeta& meta, const char* ns, const char* array, const std::string& text) {
  uint32_t n = meta.countItems(ns, array);
  for (uint32_t i = 1; i <= n; ++i) {
    std::string v;
    if (meta.getItem(ns, array, i, &v) && v == text) return i;
  }
  return 0;
}

uint32_t removeFirst(xmpMeta& meta, const char* ns, const char* array, const std::string& text) {
  // With duplicates in the array one call deletes just the first. The 0 or 1 returned is what
  // xmpWSetKeywords adds up to decide whether to store.
  uint32_t i = findItem(meta, ns, array, text);
  if (!i) return 0;
  meta.deleteItem(ns, array, i);
  return 1;
}

uint32_t addMissing(xmpMeta& meta, const char* ns, const char* array, const std::string& text) {
  // The comparison is by bytes, so "Fjord" and "fjord" count as two different items and both may
  // stand in the array.
  if (findItem(meta, ns, array, text)) return 0;
  meta.appendItem(ns, array, pf::xmpPropArrayIsOrdered, text.c_str());
  return 1;
}

// The name part of an annotation: its text up to and including the first
// "=", empty without one.
std::u16string_view nameOf(std::u16string_view entry) {
  // The "=" stays in the name, so "City=a=b" gives "City=" and "=x" gives "=". An empty result
  // therefore means that there was no "=" at all.
  size_t eq = entry.find(u'=');
  return eq == std::u16string_view::npos ? std::u16string_view() : entry.substr(0, eq + 1);
}

}  // namespace

// Splits paths into their levels for the flat "subject" array: "Places|Norway" gives "Places" and
// "Norway". One path among the keywords is enough to set *hierarchical. The caller frees the list
// returned.
strList xmpWFlattenKeywords(const strList& keywords, bool* hierarchical) {
  strList flat{};
  *hierarchical = false;
  for (uint64_t i = 0; i < memCountDA(&keywords); ++i) {
    const strBlock& k = at(keywords, i);
    if (strView(k).find(u'|') != std::u16string_view::npos) {
      strList levels = strSplit(k, strFromView(u"|", true));
      strListMerge(&flat, &levels, true, false, true);
      *hierarchical = true;
    } else {
      strListAppend(&flat, strDuplicate(k), false);
    }
  }
  return flat;
}

int16_t xmpWSetKeywords(const strBlock& path, const strList& keywords, uint16_t mode, uint8_t sidecar,
                        strList* subject, strList* hierarchical) {
  return xmpWRun(path, sidecar, true, [&](xmpMeta& meta) -> int16_t {
    bool anyLevels = false;
    strList flat = xmpWFlattenKeywords(keywords, &anyLevels);
    strList none{};
    // One path makes the whole list count as paths, plain keywords included: adding
    // "Places|Norway" and "Fjord" puts both into hierarchicalSubject, and "Places", "Norway" and
    // "Fjord" into subject. It only borrows the caller's list, so it is not freed below.
    const strList& paths = anyLevels ? keywords : none;
    uint32_t changes = 0;
    try {
      if (mode == xmpWReplace) {
        // Without any path the second call gets an empty list, so a replace with plain keywords
        // does not keep the old hierarchy.
        changes = xmpWReplaceArray(xmpNsDC, "subject", flat, meta) +
                  xmpWReplaceArray(xmpNsLightroom, "hierarchicalSubject", paths, meta);
      } else if (mode == xmpWRemove) {
        // Removing "A|B" takes "A" and "B" out of both arrays, and the next loop takes out the
        // path itself. A longer path "A|B|C" stays, since whole items are compared.
        for (uint64_t i = 0; i < memCountDA(&flat); ++i) {
          std::string k = utf8At(flat, i);
          changes += removeFirst(meta, xmpNsDC, "subject", k);
          changes += removeFirst(meta, xmpNsLightroom, "hierarchicalSubject", k);
        }
        for (uint64_t i = 0; i < memCountDA(&paths); ++i)
          changes += removeFirst(meta, xmpNsLightroom, "hierarchicalSubject", utf8At(paths, i));
      } else if (mode == xmpWAdd) {
        for (uint64_t i = 0; i < memCountDA(&flat); ++i) changes += addMissing(meta, xmpNsDC, "subject", utf8At(flat, i));
        for (uint64_t i = 0; i < memCountDA(&paths); ++i)
          changes += addMissing(meta, xmpNsLightroom, "hierarchicalSubject", utf8At(paths, i));
      }
      // IPTC Core's keywords mirror dc "subject".
      strList items = brnXMPArrayList(meta, xmpNsDC, "subject");
      // The count of this copy is left out of changes: only edits to the two arrays above lead to
      // a store.
      xmpWReplaceArray(xmpNsIptcCore, "Keywords", items, meta);
      strListFree(&items);
      // Read back after the edit, so the caller gets the arrays as they now stand, also when
      // nothing changed. The old value of the pointer's target is overwritten, not freed.
      if (subject) *subject = brnXMPArrayList(meta, xmpNsDC, "subject");
      if (hierarchical) *hierarchical = brnXMPArrayList(meta, xmpNsLightroom, "hierarchicalSubject");
    } catch (...) {
      strListFree(&flat);
      throw;
    }
    strListFree(&flat);
    return changes ? xmpWDoStore : xmpWStored;
  });
}

uint32_t xmpWPutPeople(const strList& people, xmpMeta& meta) {
  return xmpWReplaceArray(xmpNsIptcExt, "Iptc4xmpExt:PersonInImage", people, meta) +
         xmpWReplaceArray(xmpNsExpressionMedia, "expressionmedia:People", people, meta) +
         xmpWReplaceArray(xmpNsMediaPro, "mediapro:People", people, meta);
}

int16_t xmpWSetPeople(const strBlock& path, const strList& people, uint16_t mode, uint8_t sidecar,
                      strList* result) {
  return xmpWRun(path, sidecar, false, [&](xmpMeta& meta) -> int16_t {
    strList list{};
    uint32_t changes = 0;
    try {
      if (mode == xmpWReplace) {
        // Duplicated because list is later freed or handed to the caller, while people stays the
        // caller's.
        for (uint64_t i = 0; i < memCountDA(&people); ++i) strListAppend(&list, strDuplicate(at(people, i)), false);
      } else {
        list = brnXMPPeople(meta);
        for (uint64_t i = 0; i < memCountDA(&people); ++i) {
          const strBlock& name = at(people, i);
          int64_t found = -1, next = 0;
          // The search runs anew for each name over the list as edited so far, so a name given
          // twice is added once.
          bool has = strListFind(list, name, 0, &found, 0, &next);
          if (mode == xmpWRemove && has) {
            strListDelete(&list, uint64_t(found));
            ++changes;
          } else if (mode == xmpWAdd && !has) {
            strListAppend(&list, strDuplicate(name), false);
            ++changes;
          }
        }
      }
      // A whole new list counts what it deleted and appended, as keywords do.
      uint32_t put = xmpWPutPeople(list, meta);
      // For add and remove the count from the loop stands: adding a person already there returns
      // xmpWStored, although the arrays in meta were written again.
      if (mode == xmpWReplace) changes = put;
    } catch (...) {
      strListFree(&list);
      throw;
    }
    // Ownership passes to the caller here, so list must not be freed afterwards.
    if (result) *result = list;
    else strListFree(&list);
    return changes ? xmpWDoStore : xmpWStored;
  });
}

// Given lines win over old entries of the same name, and "Name=" deletes one. With old "City=Oslo"
// and "Note=a", the text "City=Bergen", "Note=" leaves just "City=Bergen". Lines without "=" are
// ignored.
strList xmpWMergeAnnotations(const strBlock& text, const xmpMeta& meta) {
  strList old = brnXMPAnnotations(meta);
  strList lines = strSplitLines(text, false);
  strList merged{};
  for (uint64_t i = 0; i < memCountDA(&lines); ++i)
    if (strView(at(lines, i)).find(u'=') != std::u16string_view::npos)
      strListAppend(&merged, strDuplicate(at(lines, i)), false);
  // Fixed before old entries are appended, so these are compared with the given lines only. Two
  // old entries sharing a name both stay if the text does not name them.
  uint64_t given = memCountDA(&merged);
  for (uint64_t i = 0; i < memCountDA(&old); ++i) {
    std::u16string_view name = nameOf(strView(at(old, i)));
    bool named = false;
    // An old entry without "=" has an empty name, matches nothing and is kept.
    for (uint64_t j = 0; j < given && !name.empty() && !named; ++j)
      named = strEqualView(nameOf(strView(at(merged, j))), name, true);
    if (!named) strListAppend(&merged, strDuplicate(at(old, i)), false);
  }
  // Has to come after the loop: "Note=" must still be in merged there to keep the old "Note=a"
  // from being carried over.
  strListRemoveEndingWith(&merged, strFromView(u"=", true));
  strListFree(&old);
  strListFree(&lines);
  return merged;
}

uint32_t xmpWPutAnnotationFields(const strList& annotations, xmpMeta& meta) {
  return xmpWReplaceArray(xmpNsExpressionMedia, "expressionmedia:UserFields", annotations, meta) +
         xmpWReplaceArray(xmpNsMediaPro, "mediapro:UserFields", annotations, meta);
}

// The merged list is filled inside the callback and outlives it, to be joined into the text
// returned. A store is asked for even if the merge changed nothing.
strBlock xmpWSetAnnotations(const strBlock& path, const strBlock& text, uint8_t sidecar, int16_t* status) {
  strList merged{};
  int16_t st = xmpWRun(path, sidecar, true, [&](xmpMeta& meta) -> int16_t {
    merged = xmpWMergeAnnotations(text, meta);
    xmpWPutAnnotationFields(merged, meta);
    return xmpWDoStore;
  });
  // xmpWNotStored still returns the merged text, with the status telling the caller. Any other
  // status but xmpWStored gives an empty block and leaves *status as it was.
  bool failedLoad = st != xmpWStored && st != xmpWNotStored;
  if (failedLoad) {
    strListFree(&merged);
    return strBlock{};
  }
  if (status) *status = st;
  return strJoinList(&merged, strJoinLF, true, true);
}

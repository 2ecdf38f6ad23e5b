// The duplicate search's matching (see dupMatch.h).
#include "findui/findDuplicates/model/dupMatch.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "core/conversion.h"
#include "core/log.h"
#include "core/stringSearch.h"
#include "database/dbCatHeader.h"
#include "database/dbCodes.h"
#include "database/dbItems.h"
#include "search/findKindCodes.h"
#include "system/fileTypeEngine.h"

namespace {

// The only entry types fdCopyCatalog keeps from a catalog's item data; entries of other types are
// passed over.
constexpr uint32_t entryName = 1, entryOriginalName = 4, entryIsrc = 11, entryDigest = 0x10007;

// Converts catalog bytes by the catalog's own encoding and frees the intermediate block; a length
// of zero gives an empty text.
std::u16string textOf(const uint8_t* data, uint32_t n, bool utf8) {
  if (!n) return {};
  strBlock s = utf8 ? strFromUtf8(data, n) : strFromAnsi(reinterpret_cast<const char*>(data), n);
  std::u16string t(strView(s));
  memFreeDA(&s);
  return t;
}

// Case folding makes "a.jpg" and "A.JPG" the same key. Both sides of a comparison must go through
// it.
std::u16string folded(const std::u16string& s) {
  return QString::fromStdU16String(s).toCaseFolded().toStdU16String();
}

bool inList(const uint32_t* list, size_t n, uint32_t code) { return std::find(list, list + n, code) != list + n; }
template <size_t N>
bool inList(const uint32_t (&list)[N], uint32_t code) {
  return inList(list, N, code);
}

bool isPicture(uint32_t code) { return inList(fkPhotoCodes, code); }
bool isAudio(uint32_t code) { return inList(fkSongCodes, code); }


}  // namespace

// Takes a private copy of a catalog's items and texts under the read lock, then derives the match
// keys and type codes from the copy. The matching below works on such copies and needs no catalog
// lock. The output is reset first, so a failure leaves it without items.
statusCode fdCopyCatalog(uint32_t catId, dupCatalogCopy* out) {
  if (!out) return stFail;
  *out = dupCatalogCopy{};
  out->catId = catId;
  dbCatUseMark compared(catId, catUseCompared);
  dbCatReadLock lock;
  CatHeader* h = nullptr;
  const statusCode st = dbCatItemsShared(catId, lock, &h);
  // A success without a header is reported as not found, so callers never take it for an empty
  // catalog.
  if (st != stOk || !h) return st != stOk ? st : stNotFound;
  out->itemCount = h->itemCount;
  out->fileCheck = (h->catOptions & catOptionFileCheck) != 0;
  const bool utf8 = (h->flags & catFlagUtf8Texts) != 0;
  const uint64_t n = memCountDA(&h->itemTable);
  out->items.resize(n);
  out->texts.resize(n);
  out->indexOfId.reserve(n);
  for (uint64_t i = 0; i < n; ++i) {
    std::memcpy(&out->items[i].rec, memAtDA(&h->itemTable, i), sizeof(itemInfo));
    // The field is reused for the item's row in texts. It travels with the item, so textsOf still
    // finds the right texts after the working list has been sorted.
    out->items[i].entries = uint32_t(i);
    // If an item id occurs twice, emplace keeps the first row, and the entries of that id go
    // there.
    out->indexOfId.emplace(uint32_t(out->items[i].rec.itemId), uint32_t(i));
  }
  // The entries back to back: {u32 item id, u32 length, u32 type, data}.
  struct raw {
    std::string name, original;
  };
  // The undecoded bytes are kept beside the decoded texts because the type lookup below takes the
  // name as bytes.
  std::vector<raw> names(n);
  const uint8_t* d = h->itemData.data;
  const uint64_t used = d ? h->itemData.used : 0;
  for (uint64_t o = 0; o + fdaHeaderSize <= used;) {
    fdaEntry e;
    std::memcpy(&e, d + o, sizeof e);
    // A length that runs past the used data ends the scan. With a 12-byte header, 100 bytes used
    // and an entry at 80, 8 bytes are left for data, so a length of 9 stops here. The loop
    // condition has ensured that the header fits, so the subtraction cannot wrap.
    if (e.length > used - o - fdaHeaderSize) break;
    const uint8_t* data = d + o + fdaHeaderSize;
    // Advanced before the tests below, so that a skipped entry still moves the scan on.
    o += fdaHeaderSize + e.length;
    if (e.type != entryName && e.type != entryOriginalName && e.type != entryIsrc && e.type != entryDigest) continue;
    auto at = out->indexOfId.find(e.id);
    if (at == out->indexOfId.end()) continue;
    dupItemTexts& t = out->texts[at->second];
    switch (e.type) {
      case entryName:
        names[at->second].name.assign(reinterpret_cast<const char*>(data), e.length);
        t.name = textOf(data, e.length, utf8);
        break;
      case entryOriginalName:
        names[at->second].original.assign(reinterpret_cast<const char*>(data), e.length);
        break;
      case entryIsrc:
        t.isrc = folded(textOf(data, e.length, utf8));
        break;
      case entryDigest:
        // A shorter digest is ignored and the item counts as having none; of a longer one the
        // first 16 bytes are used.
        if (e.length >= 16) {
          std::memcpy(t.digest, data, 16);
          t.hasDigest = true;
        }
        break;
    }
  }
  // Folding and type lookup over all items need only the copies, so the catalog is let go first.
  // The header must not be touched after this.
  lock.release();
  compared.release();
  for (uint64_t i = 0; i < n; ++i) {
    itemInfo& r = out->items[i].rec;
    dupItemTexts& t = out->texts[i];
    const raw& b = names[i];
    const bool folder = (r.flags & itemFlagFolder) != 0;
    const bool original = (r.flags & itemFlagOriginalName) != 0;
    // The flag decides which name is matched: the original name where it is set, otherwise the
    // current one.
    const std::string& matching = original ? b.original : b.name;
    const bool hasMatching = original ? !b.original.empty() || !b.name.empty() : !b.name.empty();
    t.matchKey = folded(original ? textOf(reinterpret_cast<const uint8_t*>(matching.data()), uint32_t(matching.size()), utf8)
                                 : t.name);
    // Lets fdNextMatch reject most unequal names without comparing their characters.
    t.matchHash = std::hash<std::u16string>{}(t.matchKey);
    t.typeCode = 0;
    if (!folder) {
      // The type comes from the original name whenever there is one, whatever the flag says.
      // Folders and nameless items keep type 0.
      const std::string& typed = b.original.empty() ? b.name : b.original;
      if (!typed.empty()) ftTypeCodeOfName(typed.data(), &t.typeCode, int64_t(typed.size()));
    }
    if (folder) out->folderNames.emplace(uint32_t(r.itemId), t.name);
    // The working list's two rewritten words.
    r.typeCode = t.typeCode;
    // From here creator holds the length of the folded key in UTF-16 units, 5 for "a.jpg". The
    // name sort and the name search rely on this meaning.
    if (hasMatching) r.creator = uint32_t(t.matchKey.size());
  }
  return stOk;
}

// Judges the kind limit by type code alone. Kinds 5 to 7 depend on item flags, which fdItemPasses
// tests, so they pass here; an unknown kind matches nothing.
bool fdKindMatches(const dupQuery& q, uint32_t code) {
  if (!q.limitKind) return true;
  const bool none = code == 0 || code == 0xFFFFFFFFu;
  switch (q.kind) {
    case 0:
      return !none && (isPicture(code) || ftIsRaw(code));
    case 1:
      return ftIsVideo(code);
    case 2:
      return !none && isAudio(code);
    case 3:
      return ftIsDocument(code);
    case 4:
      // Code 0 and 0xFFFFFFFF mean that no type is known; such an item is put to the video test
      // alone.
      if (none) return ftIsVideo(code);
      return isPicture(code) || ftIsRaw(code) || ftIsVideo(code) || isAudio(code);
    case 5:
    case 6:
    case 7:
      return true;
    default:
      return false;
  }
}

// Applies the query's limits to one item; the first that fails refuses it. Side 1 is a source item
// and 0 a target item, which matters only for the folder set at the end.
bool fdItemPasses(const dupQuery& q, const itemInfo& it, int side) {
  const uint32_t f = it.flags;
  if (q.ignArcCnt && (f & itemFlagInArchive)) return false;
  if (q.ignFld && (f & itemFlagFolder)) return false;
  if (q.ignHidden && (f & (itemFlagSystem | itemFlagHidden))) return false;
  if (q.limitSize) {
    switch (q.sizeOperator) {
      // The size limits are strict: with a size of 100, operator 0 admits 99 and refuses 100, and
      // operator 2 admits 101.
      case 0:
        if (it.size >= q.size) return false;
        break;
      case 1:
        if (it.size != q.size) return false;
        break;
      case 2:
        if (it.size <= q.size) return false;
        break;
      default:
        break;
    }
  }
  if (q.limitKind) {
    if (q.kind == 5 && !(f & itemFlagArchive)) return false;
    if (q.kind == 6 && !(f & itemFlagFolder)) return false;
    if (q.kind == 7 && !(f & (itemFlagFolder | itemFlagArchive))) return false;
  }
  if (q.limitDate) {
    // "on": the chosen day, [date, date + 1440).
    const uint64_t day0 = q.date, day1 = uint64_t(q.date) + 1440;
    switch (q.dateOperator) {
      case 0:
        if (it.created > q.date) return false;
        break;
      case 1:
        if (it.created < day0 || it.created >= day1) return false;
        break;
      case 2:
        if (it.created < q.date) return false;
        break;
      case 3:
        if (it.modified > q.date) return false;
        break;
      case 4:
        if (it.modified < day0 || it.modified >= day1) return false;
        break;
      case 5:
        if (it.modified < q.date) return false;
        break;
      // An operator outside the list, such as the -1 the dialog stores for the separator, limits
      // nothing.
      default:
        break;
    }
  }
  if (q.pathContains || q.limitLevel) {
    const dupFolderSet& set = side ? q.srcFolderSet : q.trgFolderSet;
    // An item is judged by the folder that holds it, not by its own name or depth.
    if (!set.admits(it.parentId)) return false;
  }
  return true;
}

// Collects the folders whose items are admitted. By path, a folder counts when its own name or
// that of a folder above it contains the text; by level, when it is not too deep, top folders
// having depth 1. With "Photos" and level 2, in Photos/2024/May the first two are admitted, and
// May, at depth 3, is refused.
void fdBuildFolderSet(const dupCatalogCopy& c, const std::u16string& pathText, int32_t level, dupFolderSet* set) {
  *set = dupFolderSet{};
  const bool byLevel = level >= 1;
  const bool byPath = !pathText.empty();
  if (!byLevel && !byPath) return;  // no limit on this side
  set->limited = true;
  // Per folder: 0 not decided, 1 admitted, 2 refused; its depth.
  std::unordered_map<uint32_t, std::pair<uint8_t, int32_t>> memo;
  memo.reserve(c.folderNames.size());
  const auto parentOf = [&](uint32_t id) -> uint32_t {
    auto at = c.indexOfId.find(id);
    return at == c.indexOfId.end() ? 0 : c.items[at->second].rec.parentId;
  };
  for (const auto& [id, name] : c.folderNames) {
    // Each folder is decided once, and later chains stop at it, so shared parents are not walked
    // again.
    if (memo.count(id)) continue;
    // The chain up to a decided folder or the top level, a loop ending it.
    std::vector<uint32_t> chain;
    std::unordered_set<uint32_t> onChain;
    uint32_t f = id;
    // The order of the tests matters: the insertion comes last, so the walk leaves a repeated
    // folder in f only when the parents form a loop.
    while (f != 0 && c.folderNames.count(f) && !memo.count(f) && onChain.insert(f).second) {
      chain.push_back(f);
      f = parentOf(f);
    }
    const bool loop = f != 0 && onChain.count(f);
    std::pair<uint8_t, int32_t> above{2, 0};  // the top level: not admitted by path, depth 0
    if (f != 0 && memo.count(f)) above = memo[f];
    else if (loop) above = {2, 1 << 30};
    // Walks from the topmost undecided folder down, because each decision needs the result and
    // depth of the folder above.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      // The depth given to a loop is kept as it is instead of growing. It exceeds any ordinary
      // level limit, so such folders fail by level, while by path alone their names can still
      // admit them.
      const int32_t depth = above.second >= (1 << 30) ? above.second : above.second + 1;
      bool admitted;
      if (byLevel && depth > level) {
        admitted = false;
      } else if (byPath) {
        const std::u16string& n = c.folderNames.at(*it);
        admitted = above.first == 1 || strFindView(n, pathText, 0, true) >= 0;
      } else {
        admitted = true;
      }
      above = {uint8_t(admitted ? 1 : 2), depth};
      memo[*it] = above;
      if (admitted) set->ids.insert(*it);
    }
  }
  // Id 0 is the parent of top-level items. A level limit alone admits them: level 1 covers the top
  // level and the contents of top folders. With a path text they stay out, as no folder name above
  // them can contain it.
  if (byLevel && !byPath) set->ids.insert(0);
}

bool fdPrepareSourceEntry(const dupCatalogCopy& c, std::vector<dupItem>* list) {
  *list = c.items;
  return true;
}

// Picks the one property that orders the working list. Sorting, the first lookup and the end of
// the scan must all use the same choice. With sizes and names both compared, size leads and the
// names are checked candidate by candidate.
int fdLeadingKey(const dupQuery& q) {
  if (q.cmpSizes) return 0;
  if (q.cmpDates) return 1;
  if (q.cmpNames) return 2;
  return 3;
}

namespace {

// Without a leading key: the join of FileCheck alone (1) or ISRC alone (2),
// else 0 (every source item a candidate).
int joinMode(const dupQuery& q) {
  if (fdLeadingKey(q) != 3) return 0;
  const bool fileCheck = q.cmpFileChk && q.srcCatFlag;
  if (fileCheck && !q.cmpISRC) return 1;
  if (q.cmpISRC && !fileCheck) return 2;
  // With FileCheck and ISRC together, one may match while the other is absent on both sides, so
  // neither order would bring all matches together and the whole list is scanned.
  return 0;
}

const dupItemTexts& textsOf(const dupCatalogCopy& c, const dupItem& i) { return c.texts[i.entries]; }

// Items without a digest sort before all others, an order the digest lookup in fdNextMatch depends
// on. Both items must come from the source catalog.
int compareDigest(const dupQuery& q, const dupItem& a, const dupItem& b) {
  const dupItemTexts& x = textsOf(q.src, a);
  const dupItemTexts& y = textsOf(q.src, b);
  if (x.hasDigest != y.hasDigest) return x.hasDigest ? 1 : -1;
  return std::memcmp(x.digest, y.digest, 16);
}

// Binary search for the first item whose key equals the value, -1 when there is none. The list
// must be sorted ascending by that same key.
template <class Key>
int64_t firstBy(const std::vector<dupItem>& list, uint64_t value, Key key) {
  if (list.empty()) return -1;
  auto it = std::lower_bound(list.begin(), list.end(), value,
                             [&](const dupItem& i, uint64_t v) { return key(i) < v; });
  if (it == list.end() || key(*it) != value) return -1;
  return it - list.begin();
}

}  // namespace

int fdCompareSize(const dupItem& a, const dupItem& b) { return a.rec.size < b.rec.size ? -1 : a.rec.size > b.rec.size; }
int fdCompareNameLength(const dupItem& a, const dupItem& b) {
  return a.rec.creator < b.rec.creator ? -1 : a.rec.creator > b.rec.creator;
}

// Must run before fdNextMatch, with the comparison switches already final. The sorts are stable,
// so items with equal keys stay in catalog order; without a leading key or join the list is left
// as it is.
void fdSortWorkingList(dupQuery* q) {
  auto& l = q->srcItems;
  switch (fdLeadingKey(*q)) {
    case 0:
      std::stable_sort(l.begin(), l.end(), [](const dupItem& a, const dupItem& b) { return fdCompareSize(a, b) < 0; });
      return;
    case 1:
      std::stable_sort(l.begin(), l.end(), [](const dupItem& a, const dupItem& b) { return a.rec.created < b.rec.created; });
      return;
    case 2:
      std::stable_sort(l.begin(), l.end(),
                       [](const dupItem& a, const dupItem& b) { return fdCompareNameLength(a, b) < 0; });
      return;
    default:
      break;
  }
  switch (joinMode(*q)) {
    case 1:
      std::stable_sort(l.begin(), l.end(), [&](const dupItem& a, const dupItem& b) { return compareDigest(*q, a, b) < 0; });
      break;
    case 2:
      std::stable_sort(l.begin(), l.end(), [&](const dupItem& a, const dupItem& b) {
        return textsOf(q->src, a).isrc < textsOf(q->src, b).isrc;
      });
      break;
    default:
      break;
  }
}

int64_t fdFindFirstBySize(const std::vector<dupItem>& list, uint64_t value) {
  return firstBy(list, value, [](const dupItem& i) { return i.rec.size; });
}
int64_t fdFindFirstByCreated(const std::vector<dupItem>& list, uint32_t value) {
  return firstBy(list, value, [](const dupItem& i) { return uint64_t(i.rec.created); });
}
int64_t fdFindFirstByNameLength(const std::vector<dupItem>& list, uint32_t value) {
  return firstBy(list, value, [](const dupItem& i) { return uint64_t(i.rec.creator); });
}
// Finds the first item at or after the value rather than an equal one, because dates are matched
// within a window.
int64_t fdFindFirstCreatedFrom(const std::vector<dupItem>& list, uint32_t value) {
  auto it = std::lower_bound(list.begin(), list.end(), value,
                             [](const dupItem& i, uint32_t v) { return i.rec.created < v; });
  return it == list.end() ? -1 : it - list.begin();
}

// Gives the next source item that duplicates the target: 0 with its id, 1 when there are no more.
// A binary search finds the start of the candidate range, the scan runs to the end of that range,
// and matchCursor carries the position from one call to the next.
int fdNextMatch(const dupCatalogCopy& target, const dupItem& t, dupQuery* q, uint32_t* sourceId) {
  const std::vector<dupItem>& list = q->srcItems;
  const dupItemTexts& tt = target.texts[t.entries];
  const int key = fdLeadingKey(*q);
  const int join = joinMode(*q);
  const bool fileCheck = q->cmpFileChk && q->srcCatFlag && q->trgCatFlag;
  // The window is one hour to each side, in minutes. It stops at 0 below and is widened to 64 bits
  // above, so neither end wraps.
  const uint32_t tLow = t.rec.created >= 60 ? t.rec.created - 60 : 0;
  const uint64_t tHigh = uint64_t(t.rec.created) + 60;
  const uint32_t tLength = uint32_t(tt.matchKey.size());
  int64_t start;
  // A cursor of 0 means a new target. After a match the cursor is the index plus one, so it is
  // never 0 when resuming.
  if (q->matchCursor) {
    start = int64_t(q->matchCursor);
  } else {
    switch (key) {
      case 0:
        start = fdFindFirstBySize(list, t.rec.size);
        break;
      case 1:
        start = fdFindFirstCreatedFrom(list, tLow);
        break;
      case 2:
        start = fdFindFirstByNameLength(list, tLength);
        break;
      default:
        start = 0;
        if (join == 1) {
          // FileCheck alone: only the items holding the target's digest.
          if (!fileCheck || !tt.hasDigest) return 1;
          // The searched value 0 is a dummy; the predicate compares with the target's digest
          // itself and counts items without one as smaller. The item found may hold a larger
          // digest, which the range test in the loop catches.
          auto it = std::lower_bound(list.begin(), list.end(), 0, [&](const dupItem& i, int) {
            const dupItemTexts& s = textsOf(q->src, i);
            return !s.hasDigest || std::memcmp(s.digest, tt.digest, 16) < 0;
          });
          start = it == list.end() ? -1 : it - list.begin();
        } else if (join == 2) {
          if (tt.isrc.empty()) return 1;  // the other side's ISRC differs or is missing
          auto it = std::lower_bound(list.begin(), list.end(), tt.isrc,
                                     [&](const dupItem& i, const std::u16string& v) { return textsOf(q->src, i).isrc < v; });
          start = it == list.end() ? -1 : it - list.begin();
        }
        break;
    }
  }
  if (start < 0) return 1;
  bool typeKnown = false;
  uint32_t tCode = 0;
  for (uint64_t i = uint64_t(start); i < list.size(); ++i) {
    const dupItem& s = list[i];
    const dupItemTexts& st = textsOf(q->src, s);
    // The range of the leading key (or of the join).
    if (key == 0 && s.rec.size != t.rec.size) break;
    if (key == 1 && (s.rec.created < tLow || s.rec.created > tHigh)) break;
    if (key == 2 && s.rec.creator != tLength) break;
    if (key == 3 && join == 1 && (!st.hasDigest || std::memcmp(st.digest, tt.digest, 16) != 0)) break;
    if (key == 3 && join == 2 && st.isrc != tt.isrc) break;
    if (!fdItemPasses(*q, s.rec, 1)) continue;
    // An item is no duplicate of itself.
    if (q->srcCatId == q->trgCatId && s.rec.itemId == t.rec.itemId) continue;
    if (q->cmpDates) {
      const uint32_t a = s.rec.created, b = t.rec.created;
      const uint32_t da = a > b ? a - b : b - a;
      // Created dates agree when equal or exactly 60 minutes apart, or when either is 0; modified
      // dates must be equal or 60 apart. A target of 1000 thus matches 940, 1000 and 1060, but not
      // 1030.
      const bool created = da == 0 || a == 0 || b == 0 || da == 60;
      const uint32_t m = s.rec.modified, n = t.rec.modified;
      const uint32_t dm = m > n ? m - n : n - m;
      if (!created || !(dm == 0 || dm == 60)) continue;
    }
    ++q->comparisons;
    const auto began = std::chrono::steady_clock::now();
    if ((s.rec.flags & itemFlagFolder) != (t.rec.flags & itemFlagFolder)) continue;
    if (!typeKnown) {
      tCode = (t.rec.flags & itemFlagFolder) ? 0 : tt.typeCode;
      typeKnown = true;
      // The target's type is the same for all candidates, so it is tested once, at the first one
      // that gets this far; a wrong kind ends the search.
      if (!fdKindMatches(*q, tCode)) return 1;
    }
    const uint32_t sCode = (s.rec.flags & itemFlagFolder) ? 0 : st.typeCode;
    if (sCode != tCode) continue;
    if (q->limitKind && !fdKindMatches(*q, sCode)) continue;
    // Each result is 0 for equal, 1 for different and 999 for not compared.
    int names = 999, check = 999, isrc = 999;
    if (q->cmpNames) {
      if (st.matchKey.size() != tt.matchKey.size() || st.matchHash != tt.matchHash) continue;
      names = st.matchKey == tt.matchKey ? 0 : 1;
    }
    // A target without a digest leaves FileCheck undecided, but a source item without one differs
    // from a target that has it.
    if (fileCheck && tt.hasDigest) check = st.hasDigest && std::memcmp(st.digest, tt.digest, 16) == 0 ? 0 : 1;
    // With no ISRC on either side nothing is decided; with one on a single side the two differ.
    if (q->cmpISRC && (!st.isrc.empty() || !tt.isrc.empty())) isrc = st.isrc == tt.isrc ? 0 : 1;
    q->msCompare += msSince(began);
    if (names == 1 || check == 1 || isrc == 1) continue;
    const bool textCompared = q->cmpNames || q->cmpFileChk || q->cmpISRC;
    // A single difference refuses the pair, and at least one text comparison must have come out
    // equal. With FileCheck alone and no digests the result stays 999, so the pair is refused.
    // When only sizes or dates are compared, the earlier tests suffice.
    if (textCompared && names != 0 && check != 0 && isrc != 0) continue;
    q->matchCursor = i + 1;
    *sourceId = s.rec.itemId;
    return 0;
  }
  return 1;
}

// Records each match of one target item and returns false only when the user cancelled. A target
// item refused by the limits is passed over.
bool fdVisitTargetItem(uint64_t index, const dupCatalogCopy& target, const dupItem& t, dupQuery* q,
                       const dupRecordFn& record, const dupCancelFn& cancelled) {
  if (!fdItemPasses(*q, t.rec, 0)) return true;
  // Asks only at each seventh index, and in small searches only after the first 6000 items, to
  // keep the polling cheap. The callback gets the number of target items left, or 0 if the index
  // has passed the count.
  if ((index > 6000 || q->srcItemCount > 50000) && index % 7 == 0 && cancelled &&
      cancelled(q->trgItemCount > index ? q->trgItemCount - index : 0))
    return false;
  // fdNextMatch leaves the cursor behind the last match; without this reset the next target would
  // begin in the middle of the list.
  q->matchCursor = 0;
  uint32_t s = 0;
  while (fdNextMatch(target, t, q, &s) == 0) {
    record(s, t.rec.itemId);
    // Counts each source item once, however many targets it matches: two targets matching item 5
    // give two records but add one to matchedCount. An id beyond the vector is recorded and not
    // counted.
    if (s < q->matchedIds.size() && !q->matchedIds[s]) {
      q->matchedIds[s] = true;
      ++q->matchedCount;
    }
  }
  return true;
}

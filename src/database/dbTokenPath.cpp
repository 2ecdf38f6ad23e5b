// dbTokenPath: paths of catalog folders, catalogs, items and found items;
// catalog display names.
#include "database/tokenKindParts.h"
#include "database/tokenKinds.h"
#include "database/dbTokenPath.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "core/log.h"
#include "database/database.h"
#include "database/dbCatFolders.h"
#include "database/dbCatNames.h"
#include "database/dbFieldIds.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/tokenEngine.h"
#include "system/debug.h"

namespace {

constexpr char16_t kSep = u'/';

std::u16string textOf(strBlock s) {
  std::u16string t(strView(s));
  memFreeDA(&s);
  return t;
}

void withSeparator(std::u16string& s) {
  if (s.empty() || s.back() != kSep) s += kSep;
}

// Joins two parts with exactly one separator between them; an empty part
// adds nothing.
void join(std::u16string& s, std::u16string_view part) {
  while (!part.empty() && part.front() == kSep) part.remove_prefix(1);
  if (part.empty()) return;
  if (!s.empty()) withSeparator(s);
  s += part;
}

// The path of a catalog folder, ending in '/': 0, or 22002 for a folder not
// in the list, a missing name or a chain that does not end at the root.
statusCode folderPath(uint32_t folderId, bool follow, std::u16string* out) {
  std::vector<std::u16string> parts;
  bool atTarget = false;
  uint32_t folder = folderId;
  for (uint32_t steps = dbCatFldCount() + 1; folder != 0; --steps) {
    catFld* r = nullptr;
    if (!steps || dbFindCatFld(folder, &r) != stOk) {
      logErr(stNotFound, LOGSRC, __LINE__, folderId, folder);
      return stNotFound;
    }
    const bool target = follow && dbHdrLoad(r->locked);
    std::u16string text = textOf(dbCatFldText(folder, target ? cfShortcutTarget : cfName));
    if (text.empty()) return stNotFound;
    withSeparator(text);
    parts.push_back(std::move(text));
    if (target) {
      atTarget = true;
      break;
    }
    folder = dbHdrLoad(r->parentId);
  }
  std::u16string path;
  if (!atTarget) {
    path = textOf(dbCatFldText(0, cfName));
    if (path.empty()) return stNotFound;
    withSeparator(path);
  }
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) path += *it;
  *out = std::move(path);
  return stOk;
}

bool isFolderCatalog(uint32_t catId) {
  CatHeader* h = dbGetCatPtr(catId);
  return h && (h->flags & catFlagFolderCatalog);
}

std::u16string startPath(uint32_t catId) { return textOf(dbStartPathFromStored(textOf(dbCatText(catId, ceStartPath)))); }

// An entry inside an archive that is not an archive itself.
bool insideArchive(uint32_t flags) { return (flags & itemFlagInArchive) && !(flags & itemFlagArchive); }

// The record of an item in the table of a catalog whose lock the caller
// holds; null for no such item (and for 0 and 0xFFFFFFFF).
const itemInfo* recordSearched(CatHeader* h, uint32_t id);

inline const itemInfo* recordOf(CatHeader* h, uint32_t id) {
  const DA& table = h->itemTable;
  // Ids that run 1, 2, 3 ... put each record at its id's place.
  if (id != 0 && id <= table.count && table.elementSize == sizeof(itemInfo)) {
    const auto* r = reinterpret_cast<const itemInfo*>(table.data) + (id - 1);
    if (r->itemId == id) return r;
  }
  return recordSearched(h, id);
}

__attribute__((noinline)) const itemInfo* recordSearched(CatHeader* h, uint32_t id) {
  if (id == 0 || id == dbNoItem) return nullptr;
  const DA& table = h->itemTable;
  int64_t i = -1;
  if (memFindDA(&h->itemTable, id, &i) != stOk || i < 0 || static_cast<uint64_t>(i) >= table.count) return nullptr;
  return static_cast<const itemInfo*>(memAtDA(&h->itemTable, static_cast<uint64_t>(i)));
}

// The leading bytes below 0x80 and not NUL of data[0 .. length), widened
// into out: their count. Eight bytes are read at a time, also the last few
// of a name where `readable` bytes from data lie within the buffer (bytes
// past the name are ignored); out has room for eight units more than the
// name's.
uint32_t widenAscii(const uint8_t* data, uint32_t length, uint64_t readable, char16_t* out) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull, kFill = 0x4141414141414141ull;
  uint32_t k = 0;
  while (k < length && readable - k >= 8) {
    uint64_t w;
    std::memcpy(&w, data + k, sizeof w);
    const uint32_t left = length - k;
    if (left < 8) {
      const uint64_t mine = (uint64_t{1} << (8 * left)) - 1;
      w = (w & mine) | (kFill & ~mine);  // past the name: plain letters
    }
    if ((w & kHigh) || ((w - kOnes) & ~w & kHigh)) break;  // a byte from 0x80, or a NUL
#ifdef __SSE2__
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                     _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(w)), _mm_setzero_si128()));
#else
    for (int b = 0; b < 8; ++b) out[k + b] = static_cast<char16_t>((w >> (8 * b)) & 0xFF);
#endif
    k += left < 8 ? left : 8;
  }
  while (k < length && data[k] != 0 && data[k] < 0x80) {
    out[k] = data[k];
    ++k;
  }
  return k;
}

// Appends the name to the path out[0 .. *n) as join does, decoding it from
// the stored bytes as the item's text is made (UTF-8 in extended catalogs,
// else the ANSI code page up to the first NUL); out has room for a separator
// and a unit per byte, and eight units more. readable: the bytes from data
// that lie within the store's buffer. False when the name is empty, which
// ends the path.
bool joinStored(char16_t* out, size_t* n, const uint8_t* data, uint32_t length, uint64_t readable, bool utf8) {
  if (length == 0 || (!utf8 && data[0] == 0)) return false;
  // Separators the name begins with are not taken: a '/' byte is the
  // separator in both text forms and begins no other character.
  uint32_t skip = 0;
  while (skip < length && data[skip] == '/') ++skip;
  if (skip == length || (!utf8 && data[skip] == 0)) return true;
  // The separator only between parts and only when the path has none at its end.
  if (*n != 0 && out[*n - 1] != kSep) out[(*n)++] = kSep;
  data += skip;
  length -= skip;
  readable -= skip;
  char16_t* name = out + *n;
  // ASCII bytes are their own units in both forms; from the first other
  // byte on, the rest is decoded (a UTF-8 sequence cannot begin before it),
  // in the code page up to a NUL.
  uint32_t units = widenAscii(data, length, readable, name);
  if (units < length) {
    const char* rest = reinterpret_cast<const char*>(data) + units;
    if (utf8) {
      units += static_cast<uint32_t>(strDecodeUtf8(rest, length - units, name + units));
    } else if (*rest != 0) {
      const uint32_t bytes = static_cast<uint32_t>(strnlen(rest, length - units));
      strWidenAnsi(rest, bytes, name + units);
      units += bytes;
    }
  }
  *n += units;
  return true;
}

// The parents are walked, and the names read, under the one read lock the
// path takes on the catalog's items; the names are decoded straight into the
// path, which is made once.
strBlock itemPath(const Token& t, bool follow, bool folderOnly, bool noStartPath, bool bounded) {
  const uint32_t catId = t.id2;
  dbCatReadLock itemsLock;
  CatHeader* h = nullptr;
  if (catId == dbNoCatalog || t.id3 == dbNoItem || dbCatItemsShared(catId, itemsLock, &h) != stOk)
    return strFromView(u"");
  std::u16string path;
  if ((h->flags & catFlagFolderCatalog) && !noStartPath) path = startPath(catId);
  if (t.id3 == 0) return strFromView(path);

  // The chain from the item (or its folder) up to the top level.
  struct level {
    uint32_t id, flags;
    const uint8_t* data;  // the stored name, read below
    uint32_t length;
  };
  level small[32];
  std::vector<level> large;  // a chain deeper than small holds
  uint32_t levels = 0;
  auto add = [&](level l) {
    if (levels < std::size(small)) {
      small[levels] = l;
    } else {
      if (large.empty()) large.assign(small, small + levels);
      large.push_back(l);
    }
    ++levels;
  };
  // The item's record and its stored name are asked for before the parents
  // are walked: the reads that miss the caches (the record, the store's
  // index, the name) then wait on memory together, not one after another.
  FDA* store = &h->itemData;
  const bool named = h->format != catFormatOldest && store->data && store->used;
  statusCode ownStatus = stNotFound;
  uint8_t* ownData = nullptr;
  uint32_t ownLength = 0;
  if (named && !folderOnly) {
    const DA& table = h->itemTable;
    if (t.id3 <= table.count && table.elementSize == sizeof(itemInfo))
      __builtin_prefetch(table.data + uint64_t(t.id3 - 1) * sizeof(itemInfo));
    ownStatus = memGetFDA(store, t.id3, ieName, &ownLength, &ownData);
  }
  uint32_t id = t.id3;
  if (folderOnly) {
    const itemInfo* r = recordOf(h, id);
    if (!r) {
      dbItemRecord(catId, id, nullptr);  // its log line
      return strFromView(u"");
    }
    id = r->parentId;
  }
  bool first = true;
  for (uint64_t steps = h->itemCount + 1; id != 0; --steps, first = false) {
    const itemInfo* r = steps ? recordOf(h, id) : nullptr;
    if (!r) {
      if (steps) dbItemRecord(catId, id, nullptr);  // its log line
      logErr(stNotFound, LOGSRC, __LINE__, catId, id);
      return strFromView(u"");
    }
    if (bounded && !first && !insideArchive(r->flags)) break;
    if (!(follow && insideArchive(r->flags))) add({id, r->flags, nullptr, 0});
    id = r->parentId;
  }
  level* chain = levels <= std::size(small) ? small : large.data();
  if (!named) return strFromView(path);
  // The names from the top down to the first one missing, sized before the
  // path is written once.
  uint64_t bytes = 0;
  uint32_t end = 0;  // the levels from end up are named
  for (uint32_t k = levels; k-- > 0;) {
    level& l = chain[k];
    const uint32_t entry = follow && (l.flags & itemFlagOriginalName) ? ieOriginalName : ieName;
    uint8_t* data = nullptr;
    statusCode st = stOk;
    if (l.id == t.id3 && entry == ieName && !folderOnly) {
      st = ownStatus;
      data = ownData;
      l.length = ownLength;
    } else {
      st = memGetFDA(store, l.id, entry, &l.length, &data);
    }
    if (st != stOk || !data || !l.length) {
      end = k + 1;
      break;
    }
    l.data = data;
    bytes += l.length + 1;
  }
  const size_t room = path.size() + bytes + 8;
  char16_t local[512];
  std::unique_ptr<char16_t[]> heap;
  if (room > std::size(local)) heap.reset(new char16_t[room]);
  char16_t* out = heap ? heap.get() : local;
  std::copy(path.begin(), path.end(), out);
  size_t n = path.size();
  const bool utf8 = (h->flags & catFlagUtf8Texts) != 0;
  const uint8_t* storeEnd = store->data + store->used;
  for (uint32_t k = levels; k > end; --k) {
    const level& l = chain[k - 1];
    if (!joinStored(out, &n, l.data, l.length, static_cast<uint64_t>(storeEnd - l.data), utf8)) break;
  }
  return strFromView(std::u16string_view(out, n));
}

std::u16string foundPath(const Token& t, bool folderOnly, bool noStartPath) {
  Token found = t;
  const Token ref = tokenNormalize(found, false);
  if (!tokenIsValidKind(ref)) return {};
  const dbFindHooks& find = dbFind();
  std::u16string folder = textOf(find.columnValue(&t, fieldParentPath, 0, 0));
  if (ref.kind == tokenKindCatalog) return folder;
  std::u16string path;
  if (isFolderCatalog(ref.id2) && !noStartPath) path = startPath(ref.id2);
  join(path, folder);
  if (!folderOnly && !(find.itemFlags(&t) & itemFlagFolder)) join(path, textOf(find.columnValue(&t, fieldFileName, 0, 0)));
  return path;
}

}  // namespace

strBlock dbTokenPath(const Token& t, bool followShortcuts, bool folderOnly, bool noStartPath, bool archiveBounded) {
  return tokenKindOpsOf(t.kind).path(t, followShortcuts, folderOnly, noStartPath, archiveBounded);
}

strBlock dbCatFldShortcutPath(uint32_t folderId) {
  std::u16string name = textOf(dbCatFldText(folderId, cfShortcutName)), path;
  if (name.empty() || folderId == 0 || !dbCatFldLocked(folderId)) return strFromView(u"");
  if (folderPath(dbCatFldParent(folderId), true, &path) != stOk) return strFromView(u"");
  return strFromView(path + name);
}

strBlock dbCatDisplayName(uint32_t catId) {
  CatHeader* h = catId == dbNoCatalog ? nullptr : dbGetCatPtr(catId);
  if (h && h->viaShortcut) return dbCatText(catId, ceShortcutTarget);
  return dbTokenPath(dbCatToken(catId), true);
}

statusCode dbTokenPathA(Token* t, char* buffer, size_t size) {
  if (!t || !buffer || !size || (t->kind != tokenKindCatFolder && t->kind != tokenKindCatalog)) return stFail;
  buffer[0] = 0;
  std::u16string file;
  if (t->kind == tokenKindCatalog) {
    file = textOf(dbCatText(t->id2, ceFileName));
    uint32_t folder = t->id1;
    dbCatParentFolder(t->id2, &folder);
    t->id1 = folder;
  }
  std::u16string path;
  statusCode st = folderPath(t->id1, false, &path);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__, t->id1);
    return st;
  }
  const std::string bytes = strToFileName(path + file);
  if (bytes.size() >= size) {
    logMsg(logNormal, "db: path too long for its buffer", static_cast<int64_t>(bytes.size()),
           static_cast<int64_t>(size), LOGSRC, __LINE__);
    return stFail;
  }
  std::memcpy(buffer, bytes.c_str(), bytes.size() + 1);
  return stOk;
}

// ---- the kinds' answers (the table of kinds, tokenKinds.cpp) --------------------------

namespace tokenKindParts {

strBlock catFolderPath(const Token& t, bool followShortcuts, bool, bool, bool) {
  std::u16string path;
  folderPath(t.id1, followShortcuts, &path);
  return strFromView(path);
}
strBlock catalogPath(const Token& t, bool followShortcuts, bool folderOnly, bool, bool) {
  std::u16string path;
  std::u16string file = textOf(dbCatText(t.id2, ceFileName));
  uint32_t folder = t.id1;
  if (file.empty() || dbCatParentFolder(t.id2, &folder) != stOk) return strFromView(path);
  if (folderPath(folder, followShortcuts, &path) != stOk) return strFromView(path);
  if (!folderOnly) path += file;
  return strFromView(path);
}
strBlock itemPathOf(const Token& t, bool followShortcuts, bool folderOnly, bool noStartPath, bool archiveBounded) {
  return itemPath(t, followShortcuts, folderOnly, noStartPath, archiveBounded);
}
strBlock hitPath(const Token& t, bool, bool folderOnly, bool noStartPath, bool) {
  return strFromView(foundPath(t, folderOnly, noStartPath));
}

}  // namespace tokenKindParts

namespace {

struct shownRoot {
  uint32_t catId;
  uint32_t tick;
  std::u16string root;
};
constexpr uint32_t kShownRootLife = 2000;  // milliseconds
std::mutex g_shownLock;
std::vector<shownRoot> g_shown;

std::u16string volumeRootOf(uint32_t catId) {
  const uint32_t now = dbTick();
  {
    std::lock_guard<std::mutex> hold(g_shownLock);
    for (const shownRoot& r : g_shown)
      if (r.catId == catId && now - r.tick < kShownRootLife) return r.root;
  }
  strBlock path{};
  std::u16string root;
  if (dbDrive().catalogPath(catId, &path) == 1) root = strView(path);
  memFreeDA(&path);
  std::lock_guard<std::mutex> hold(g_shownLock);
  std::erase_if(g_shown, [&](const shownRoot& r) { return r.catId == catId || now - r.tick >= kShownRootLife; });
  g_shown.push_back({catId, now, root});
  return root;
}

}  // namespace

strBlock dbShownPath(uint32_t catId, std::u16string_view belowRoot) {
  std::u16string shown = volumeRootOf(catId);
  while (!shown.empty() && shown.back() == kSep) shown.pop_back();
  while (!belowRoot.empty() && belowRoot.front() == kSep) belowRoot.remove_prefix(1);
  shown += kSep;
  shown += belowRoot;
  return strFromView(shown);
}

void dbForgetShownRoots() {
  std::lock_guard<std::mutex> hold(g_shownLock);
  g_shown.clear();
}

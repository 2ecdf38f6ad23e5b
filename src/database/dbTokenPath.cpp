// dbTokenPath: paths of catalog folders, catalogs, items and found items;
// catalog display names.
#include "database/dbTokenPath.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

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

std::u16string itemPath(const Token& t, bool follow, bool folderOnly, bool noStartPath, bool bounded) {
  const uint32_t catId = t.id2;
  dbCatReadLock itemsLock;
  if (catId == dbNoCatalog || t.id3 == dbNoItem || dbCatItemsShared(catId, itemsLock, nullptr) != stOk) return {};
  std::u16string path;
  if (isFolderCatalog(catId) && !noStartPath) path = startPath(catId);
  if (t.id3 == 0) return path;

  // The chain from the item (or its folder) up to the top level.
  std::vector<std::pair<uint32_t, uint32_t>> chain;  // item id, flags
  itemSummary s{};
  uint32_t id = t.id3;
  if (folderOnly) {
    if (dbItemRecord(catId, id, &s) != stOk) return {};
    id = s.parentId;
  }
  CatHeader* h = dbGetCatPtr(catId);
  bool first = true;
  for (uint64_t steps = (h ? h->itemCount : 0) + 1; id != 0; --steps, first = false) {
    if (!steps || dbItemRecord(catId, id, &s) != stOk) {
      logErr(stNotFound, LOGSRC, __LINE__, catId, id);
      return {};
    }
    if (bounded && !first && !insideArchive(s.flags)) break;
    if (!(follow && insideArchive(s.flags))) chain.emplace_back(id, s.flags);
    id = s.parentId;
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const uint32_t entry = follow && (it->second & itemFlagOriginalName) ? ieOriginalName : ieName;
    std::u16string name = textOf(dbItemText(catId, it->first, entry));
    if (name.empty()) break;
    join(path, name);
  }
  return path;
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
  std::u16string path;
  switch (t.kind) {
    case tokenKindCatFolder:
      folderPath(t.id1, followShortcuts, &path);
      break;
    case tokenKindCatalog: {
      std::u16string file = textOf(dbCatText(t.id2, ceFileName));
      uint32_t folder = t.id1;
      if (file.empty() || dbCatParentFolder(t.id2, &folder) != stOk) break;
      if (folderPath(folder, followShortcuts, &path) != stOk) break;
      if (!folderOnly) path += file;
      break;
    }
    case tokenKindItem:
      path = itemPath(t, followShortcuts, folderOnly, noStartPath, archiveBounded);
      break;
    case tokenKindFoundItem:
      path = foundPath(t, folderOnly, noStartPath);
      break;
    default:
      break;
  }
  return strFromView(path);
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

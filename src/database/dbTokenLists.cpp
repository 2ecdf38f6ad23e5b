// dbTokenLists: token lists of the catalog tree and their sorting.
#include "database/dbTokenLists.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/log.h"
#include "database/database.h"
#include "database/dbCatFolders.h"
#include "database/dbCatNames.h"
#include "database/dbFieldIds.h"
#include "database/dbHooks.h"
#include "database/dbItemTree.h"
#include "database/dbItems.h"
#include "database/dbTokenPath.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"

namespace {

// Callers without a depth pass tokenNoId for it. The parent goes into the last field, so a token
// can be followed upwards without a lookup.
Token folderToken(uint32_t id, uint32_t depth, uint32_t parent) {
  return Token{tokenKindCatFolder, id, depth, tokenNoId, parent};
}

// Copies the folder id as it stands now; a token kept while its catalog moves to another folder
// still names the old one.
Token catalogToken(const CatHeader* h) {
  return Token{tokenKindCatalog, dbHdrLoad(h->parentFolderId), h->catalogId, tokenNoId, 0};
}

// Gives back unused room. An empty list keeps room for one element, so memResize is never asked
// for 0.
void trim(DA* list) {
  if (list->capacity > list->count) memResize(list, list->count ? list->count : 1);
}

// A list already made for tokens is left as it is, entries included, which is what lets the
// callers append to it. Otherwise it is made with room for at least one token.
statusCode prepared(DA* list, uint64_t capacity, bool withLock) {
  if (list->data && list->elementSize == sizeof(Token)) return stOk;
  statusCode st = memInitDA(list, sizeof(Token), capacity ? capacity : 1, withLock);
  if (st != stOk) logErr(st, LOGSRC, __LINE__, static_cast<int64_t>(capacity));
  return st;
}

// Returns a copy, which stays valid when the list grows, is sorted or is freed. The index must be
// below the count.
Token at(const DA* list, uint64_t i) {
  Token t;
  std::memcpy(&t, memAtDA(list, i), sizeof t);
  return t;
}

// The direct contents of a folder: sub-folders in id order, then catalogs
// in id order.
void appendContents(uint32_t folderId, DA* list) {
  // Goes through all folder links and then all catalogs on each call, so a recursive collection
  // pays for both lists once per folder visited. Id 0 is the root and is skipped, so that it is
  // never listed as a child of itself.
  for (const auto& [id, parent] : dbCatFldLinks()) {
    Token t = folderToken(id, tokenNoId, parent);
    if (id != 0 && parent == folderId) memAppendDA(list, &t);
  }
  for (CatHeader* h : dbCatSnapshot()) {
    Token t = catalogToken(h);
    if (t.id1 == folderId) memAppendDA(list, &t);
  }
}

// An item token with id3 0 stands for the top of its catalog and not for an item, so it is ruled
// out before the flags are asked.
bool isFolderItem(const Token& t) {
  return t.kind == tokenKindItem && t.id3 != 0 && (dbItemFlags(t.id2, t.id3) & itemFlagFolder);
}

// The recursive collection of one level, walked with a stack of its own:
// catalog folders, catalogs, the catalog root and folder items are passed
// through; what stands at the level is listed.
void collectRecursive(const Token& start, DA* list, uint32_t level) {
  // Folder 1 holding folder 3 (with catalog 41) and catalog 40, asked for catalogs: 3 and 40 are
  // pushed and reversed, 3 is popped first and yields 41, then 40 follows. The result is 41, 40,
  // with sub-folders ahead of the folder's own catalogs.
  std::vector<Token> stack{start};
  DA children{};
  while (!stack.empty()) {
    const Token t = stack.back();
    stack.pop_back();
    // Marks where this token's children begin, so that the reversal at the end of the round leaves
    // waiting siblings in place.
    const size_t mark = stack.size();
    if (t.kind == tokenKindCatFolder) {
      if (level == collectFolders) memAppendDA(list, &t);
      memInitDA(&children, sizeof(Token), 20, false);
      appendContents(t.id1, &children);
      for (uint64_t i = 0; i < children.count; ++i) {
        const Token c = at(&children, i);
        // Kinds and levels share their numbers (folder 1, catalog 2, item 3), so this drops
        // catalogs when only folders are asked for.
        if (c.kind <= level) stack.push_back(c);
      }
      memFreeDA(&children);
    } else if (t.kind == tokenKindCatalog || t.kind == tokenKindItem) {
      const bool root = t.kind == tokenKindCatalog || t.id3 == 0;
      const bool container = root || isFolderItem(t);
      // At level 2 a catalog is listed and not opened. At level 3 catalogs and folder items are
      // opened instead, so only files reach the list.
      if (t.kind >= level && !(level >= collectItems && container)) {
        memAppendDA(list, &t);
        continue;
      }
      if (!container) {
        memAppendDA(list, &t);  // a file item below the level asked
        continue;
      }
      dbListItemChildren(t.id2, root ? 0 : t.id3, &children, childrenAll);
      for (uint64_t i = 0; i < children.count; ++i) {
        const Token c = at(&children, i);
        // Files are listed at once while folder items wait on the stack, so the files directly in
        // a folder come before those of its sub-folders, whatever their order among the children.
        if (isFolderItem(c)) stack.push_back(c);
        else memAppendDA(list, &c);
      }
      memFreeDA(&children);
    } else if (t.kind >= level) {
      memAppendDA(list, &t);
    }
    // Children in their order: the stack gives them back reversed.
    std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
  }
}

// Compares instead of subtracting: 5 minus 0xF0000000 wraps to a positive number, though 5 is the
// smaller.
int compareUnsigned(uint32_t a, uint32_t b) { return a < b ? -1 : a > b ? 1 : 0; }

uint32_t exifDateOrCreated(const Token& t) {
  uint32_t d = dbTokenInt(t, fieldExifDate1);
  // An item without an EXIF date answers 0: it sorts by its creation date.
  return d == 0 || d == dbNoValue32 ? dbTokenInt(t, fieldCreated) : d;
}

// The context points to the sort key, which must outlive the memSortDA call; both callers pass the
// address of a local or a parameter.
int compareByKey(void* ctx, const void* a, const void* b) {
  Token x, y;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  return dbCompareTokens(*static_cast<const uint32_t*>(ctx), x, y);
}

}  // namespace

statusCode dbListCatFldTokens(DA* out, bool treeOrdered) {
  if (!out) return stFail;
  memInitDA(out, sizeof(Token), dbCatFldCount() + 1, false);
  statusCode st = stOk;
  if (treeOrdered) {
    // The root carries tokenNoId as its depth, because depth 0 belongs to its direct sub-folders.
    Token root = folderToken(0, tokenNoId, dbCatFldParent(0));
    memAppendDA(out, &root);
    // Any failure below is reported as stNotFound, and the folders reached so far stay in the
    // list.
    st = dbAppendSubFolderTokens(0, out, 0) == stOk ? stOk : stNotFound;
  } else {
    for (const auto& [id, parent] : dbCatFldLinks()) {
      Token t = folderToken(id, tokenNoId, parent);
      memAppendDA(out, &t);
    }
  }
  trim(out);
  return st;
}

statusCode dbAppendSubFolderTokens(uint32_t parentId, DA* list, uint32_t depth) {
  if (!list || prepared(list, dbCatFldCount(), false) != stOk) return stFail;
  std::vector<catFldVisit> below;
  statusCode st = dbCatFldWalk(parentId, &below);
  for (const catFldVisit& v : below) {
    // The walk counts from 0 at the direct sub-folders, so a call with depth 2 gives them 2 and
    // their children 3. Folders visited before a failed walk are appended too, although the result
    // is then stFail.
    Token t = folderToken(v.folderId, depth + v.depth, v.parentId);
    memAppendDA(list, &t);
  }
  return st == stOk ? stOk : stFail;
}

statusCode dbListFolderTokens(uint32_t folderId, DA* out, bool recursive) {
  if (!out) return stFail;
  // Widened before adding, so the sum of the two counts can't wrap at 32 bits.
  memInitDA(out, sizeof(Token), uint64_t{dbCatFldCount()} + dbCatCount() + 1, false);
  statusCode st = stOk;
  if (!recursive) {
    appendContents(folderId, out);
  } else {
    std::vector<catFldVisit> below;
    st = dbCatFldWalk(folderId, &below);
    std::vector<uint32_t> folders{folderId};
    for (const catFldVisit& v : below) folders.push_back(v.folderId);
    // The walk delivers tree order, for example 0, 1, 3, 4, 2, but the binary search below needs
    // ascending ids.
    std::sort(folders.begin(), folders.end());
    for (CatHeader* h : dbCatSnapshot())
      if (std::binary_search(folders.begin(), folders.end(), dbHdrLoad(h->parentFolderId))) {
        Token t = catalogToken(h);
        memAppendDA(out, &t);
      }
    // The catalogs were gathered in list order; this key puts them by folder id first and by
    // catalog id within a folder.
    uint32_t key = sortById1Id2;
    memSortDA(out, &key, compareByKey);
  }
  trim(out);
  return st;
}

statusCode dbListCatalogTokens(DA* out, bool withFolders) {
  if (!out) return stFail;
  if (withFolders) {
    dbListCatFldTokens(out, false);
    // The folder list comes back trimmed to its count, so room for the catalogs is made in one
    // step before they are appended.
    memResize(out, out->count + dbCatCount() + 1);
  } else {
    memInitDA(out, sizeof(Token), dbCatCount() + 1, false);
  }
  for (CatHeader* h : dbCatSnapshot()) {
    Token t = catalogToken(h);
    memAppendDA(out, &t);
  }
  trim(out);
  return stOk;
}

statusCode dbCollectTokens(const Token& t, DA* list, bool recursive, uint32_t level) {
  if (!list || prepared(list, 20, true) != stOk) return stFail;
  if (recursive) {
    collectRecursive(t, list, level);
    return stOk;
  }
  // Here the level only has to be above 0: sub-folders and catalogs are both appended, even for
  // collectFolders.
  if (t.kind == tokenKindCatFolder && level > 0) {
    appendContents(t.id1, list);
  } else if ((t.kind == tokenKindCatalog || t.kind == tokenKindItem) && level >= collectItems) {
    // The children come in a list of their own, which is copied behind the entries already present
    // and then freed. Folder items stay in, unlike in the recursive case.
    DA children{};
    dbListItemChildren(t.id2, t.kind == tokenKindCatalog ? 0 : t.id3, &children, childrenAll);
    memAppendDAtoDA(list, &children);
    memFreeDA(&children);
  }
  return stOk;
}

statusCode dbSortTokens(DA* list, uint32_t key, bool resolveFound) {
  if (!list || !list->data || list->elementSize != sizeof(Token)) return stFail;
  if (resolveFound) {
    // Done before sorting, so that the ids and dates compared are those of the catalog items. A
    // found item whose hit can't be resolved stays as it is, and the count doesn't change.
    for (uint64_t i = 0; i < list->count; ++i) {
      Token t = at(list, i), ref{};
      if (t.kind == tokenKindFoundItem && dbFind().hitRef(t.id2, t.id3, &ref) == stOk) memSetDA(list, i, &ref);
    }
  }
  memSortDA(list, &key, compareByKey);
  return stOk;
}

int32_t dbCompareTokens(uint32_t key, const Token& a, const Token& b) {
  switch (key) {
    case sortById1Id2:
    case sortById2: {
      if (a.kind == tokenKindFoundItem || b.kind == tokenKindFoundItem) {
        Token x = a, y = b;
        Token nx = tokenNormalize(x, false), ny = tokenNormalize(y, false);
        // Compares again only when neither side is still a found item, so the call nests once at
        // most. If one can't be resolved, the ids of the tokens as given decide.
        if (nx.kind != tokenKindFoundItem && ny.kind != tokenKindFoundItem) return dbCompareTokens(key, nx, ny);
      }
      int c = key == sortById1Id2 ? compareUnsigned(a.id1, b.id1) : 0;
      return c ? c : compareUnsigned(a.id2, b.id2);
    }
    case sortCreated:
    case sortCreated2:
      return compareUnsigned(dbTokenInt(a, fieldCreated), dbTokenInt(b, fieldCreated));
    case sortExifDate:
      return compareUnsigned(exifDateOrCreated(a), exifDateOrCreated(b));
    // An unknown key makes all tokens equal.
    default:
      return 0;
  }
}

namespace {

// A lone "/" is kept, so the path of the file system root doesn't become empty.
std::u16string_view withoutClosingSlash(std::u16string_view s) {
  while (s.size() > 1 && s.back() == u'/') s.remove_suffix(1);
  return s;
}

// Whether the folder is the given one or lies below it.
bool withinFolder(uint32_t folderId, uint32_t scope) {
  // Bounded, so that a cycle of parents ends the walk.
  uint32_t f = folderId;
  for (uint32_t steps = 0; steps <= dbCatFldCount(); ++steps) {
    if (f == scope) return true;
    const uint32_t parent = dbCatFldParent(f);
    // The walk upwards ends at a folder without a parent or one that is its own parent.
    if (parent == 0xFFFFFFFFu || parent == f) return false;
    f = parent;
  }
  return false;
}

}  // namespace

Token dbFindTokenByName(uint16_t kind, std::u16string_view text, uint32_t folderId) {
  // Empty text finds nothing, not even a catalog whose name is empty.
  if (text.empty()) return Token{};
  if (kind == tokenKindCatFolder) {
    const std::u16string_view want = withoutClosingSlash(text);
    for (const catFld& f : dbCatFldRecords()) {
      if (folderId && !withinFolder(f.folderId, folderId)) continue;
      const Token t = tokenCatFolder(f.folderId);
      // The path block is owned here. The comparison only views it, so its result is taken before
      // the block is freed and the match returned afterwards.
      strBlock path = dbTokenPath(t, false);
      const bool same = withoutClosingSlash(strView(path)) == want;
      memFreeDA(&path);
      if (same) return t;
    }
    return Token{};
  }
  if (kind != tokenKindCatalog) return Token{};
  for (const CatHeader* h : dbCatSnapshot()) {
    // Folder 0 means no limit and skips the walk up the parents.
    if (folderId && !withinFolder(h->parentFolderId, folderId)) continue;
    strBlock name = dbCatText(h->catalogId, ceName);
    const bool same = strView(name) == text;
    memFreeDA(&name);
    if (same) return dbCatToken(h->catalogId);
  }
  return Token{};
}

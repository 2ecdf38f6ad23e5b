// The answers behind the collection tokens (kinds 6 to 9): parents,
// children, texts, paths, dates, album counts, labels and items, queries,
// look-ups by name or path and the album statistics.
#include <string>
#include <string_view>

#include "collections/albumEngine.h"
#include "collections/smartFolders.h"
#include "collections/smartFoldersStore.h"
#include "core/appEvents.h"
#include "core/conversion.h"
#include "core/stringSearch.h"
#include "core/upcalls.h"
#include "database/dbCatTexts.h"
#include "database/dbFieldIds.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "prefs/optionsLabels.h"

using namespace sfStore;

namespace {

using view = std::u16string_view;

strBlock empty() { return strFromView(view()); }

bool endsWithNoCase(const strBlock& s, const char16_t* suffix) { return strEndsWithWide(s, suffix); }

// The cast would turn -1 into a huge number, so an unknown count has to be ruled out before the
// call.
strBlock grouped(int64_t n) { return strFromSize(static_cast<uint64_t>(n), 1); }

// The text of the field of a special smart folder (ids 0 to 2, no record).
strBlock specialText(uint32_t id, uint32_t fieldId) {
  // Ids 0 and 1 share one text and id 2 has its own; fields other than these three are empty.
  if (fieldId != fieldName && fieldId != fieldFileName && fieldId != 101) return empty();
  return strFromResource(id == 2 ? 8617 : 8208);
}

DA newList() {
  DA a{};
  memInitDA(&a, sizeof(Token), 20, false);
  return a;
}

void append(DA* list, const Token& t) {
  if (!list->data) *list = newList();
  memAppendDA(list, &t);
}

// The relative path of the groups from the root down to g (each name and a '/').
std::u16string groupPath(uint32_t groupId) {
  // Climbs from the group to the root and puts each name in front. For "Trips" inside "2019" the
  // path grows from "Trips/" to "2019/Trips/". The fixed groups end the climb and add nothing.
  std::u16string rel;
  storeLock lock;
  // The step limit ends the climb even if parent ids form a ring.
  for (uint32_t steps = 0; groupId > sfLastFixedGroup && steps < tokenClimbLimit; ++steps) {
    const sfGroupInfo* g = groupRecord(groupId);
    // A missing parent ends the climb with the part collected so far.
    if (!g) break;
    std::u16string name(strView(g->name));
    if (name.empty() || name.back() != u'/') name += u'/';
    rel.insert(0, name);
    groupId = g->parentId;
  }
  return rel;
}

strBlock dateText(uint32_t t) { return strFromRwTime(t, 4, true); }

}  // namespace

// ---- parents and children -----------------------------------------------------------------------

uint32_t sfParentGroupId(const Token& t) {
  const recordKind* k = recordKindOf(t.kind);
  if (!k) return tokenNoId;
  storeLock lock;
  // The field is read while the lock is held, and the caller gets the value, not the pointer into
  // the record.
  const uint32_t* group = k->groupField(t);
  return group ? *group : tokenNoId;
}

uint32_t sfGroupKind(uint32_t groupId) {
  storeLock lock;
  const sfGroupInfo* g = groupRecord(groupId);
  return g ? g->kind : tokenNoId;
}

// A token without a valid kind asks for the sub-groups of the whole store, a group token for its
// direct ones. For other kinds the list is not even made (null data), which differs from a made
// but empty list. The caller frees the result.
DA sfSubGroups(const Token& t) {
  DA out{};
  const bool valid = tokenIsValidKind(t);
  if (valid && t.kind != tokenKindAlbumGroup && t.kind != tokenKindSmartGroup) return out;
  // Ids are collected first, so that tokenCollectionGroup is called after forEachGroup has given
  // up its lock and no record pointer is in use.
  std::vector<uint32_t> ids;
  forEachGroup([&](sfGroupInfo* g) {
    if (g->parentId != tokenNoId && g->id > sfLastFixedGroup && (!valid || g->parentId == t.id1)) ids.push_back(g->id);
  });
  out = newList();
  for (uint32_t id : ids) append(&out, tokenCollectionGroup(id));
  return out;
}

DA sfGroupSmartFoldersOf(const Token& t) {
  DA out{};
  const bool valid = tokenIsValidKind(t);
  if (valid && t.kind != tokenKindSmartGroup) return out;
  out = newList();
  forEachSmartFolder([&](sfSmartFolderInfo* s) {
    // id1 is the group the record names at this moment, so the token is up to date when it is
    // made.
    if (!valid || s->groupId == t.id1) append(&out, Token{tokenKindSmartFolder, s->groupId, s->id, tokenNoId, 0});
  });
  return out;
}

DA sfGroupAlbumsOf(const Token& t) {
  DA out{};
  const bool valid = tokenIsValidKind(t);
  if (valid && t.kind != tokenKindAlbumGroup) return out;
  out = newList();
  forEachAlbum([&](sfAlbumInfo* a) {
    if (!valid || a->groupId == t.id1) append(&out, Token{tokenKindAlbum, a->groupId, a->id, tokenNoId, 0});
  });
  return out;
}

DA sfGroupChildren(const Token& t) {
  DA out = newList();
  // The order is sub-groups, smart folders, albums, and sfFindToken's first match depends on it.
  // Lists that do not suit the token's kind come back unmade and are skipped: an album group
  // yields sub-groups and albums.
  for (DA part : {sfSubGroups(t), sfGroupSmartFoldersOf(t), sfGroupAlbumsOf(t)}) {
    if (part.data && part.count) memAppendDAtoDA(&out, &part);
    memFreeDA(&part);
  }
  return out;
}

// ---- paths and texts ---------------------------------------------------------------------------

strBlock sfTokenPath(const Token& t) {
  // Builds storage folder, family folder, group path and file name in turn. With storage at
  // "/store", album "Best" in group "Trips" gives "/store/albums/Trips/Best.album", and the group
  // itself "/store/albums/Trips/" with its slash. Any other kind gets the storage folder.
  strBlock base = sfStoragePath(sfStorageMode());
  std::u16string p(strView(base));
  memFreeDA(&base);
  if (!p.empty() && p.back() != u'/') p += u'/';
  const bool albums = t.kind == tokenKindAlbumGroup || t.kind == tokenKindAlbum;
  const bool smart = t.kind == tokenKindSmartGroup || t.kind == tokenKindSmartFolder;
  if (!albums && !smart) return strFromView(p);
  p += albums ? u"albums/" : u"smartFolders/";
  uint32_t group = t.id1;
  if (t.kind == tokenKindAlbum || t.kind == tokenKindSmartFolder) {
    // The record's group: a token made before a move still finds the file.
    const uint32_t recorded = sfParentGroupId(t);
    if (recorded != tokenNoId) group = recorded;
  }
  p += groupPath(group);
  if (t.kind == tokenKindAlbum || t.kind == tokenKindSmartFolder) {
    strBlock file = sfTokenText(t, fieldFileName);
    p += strView(file);
    const char16_t* ext = t.kind == tokenKindAlbum ? u".album" : u".query";
    // albumText and smartFolderText already add the extension for a record, so the test keeps it
    // from appearing twice.
    if (!endsWithNoCase(file, ext)) p += ext;
    memFreeDA(&file);
  }
  return strFromView(p);
}

namespace {

// Whether the token's record is there (the roots always are).
bool hasRecord(const Token& t) {
  const recordKind* k = recordKindOf(t.kind);
  // Smart folder ids 0 to 2 fall below firstOwnId and are turned away here, so their path fields
  // are empty.
  if (!k || tokenOwnId(t) < k->firstOwnId) return false;
  storeLock lock;
  return k->groupField(t) != nullptr;
}

}  // namespace

strBlock sfTokenText(const Token& t, uint32_t fieldId) {
  // These are the path fields: 6 gives the path of the parent, 61 and 62 that of the token itself.
  // sfTokenPath in turn asks for fieldFileName, which takes the way below, so the two do not call
  // each other without end.
  if (fieldId == 6 || fieldId == 61 || fieldId == 62) {
    if (!hasRecord(t)) return empty();
    return sfTokenPath(fieldId == 6 ? tokenParent(t) : t);
  }
  const recordKind* k = recordKindOf(t.kind);
  if (!k) return empty();
  // Held across the call because the text functions read records through pointers.
  storeLock lock;
  return k->text(t, fieldId);
}

namespace sfStore {

strBlock groupText(const Token& t, uint32_t fieldId) {
  // The root depends on the kind: each family has its own fixed group. Those were appended without
  // a name, so their text comes from the resources.
  const bool root = t.id1 == (t.kind == tokenKindAlbumGroup ? sfGroupAlbums : sfGroupSmartFolders);
  if (fieldId == fieldName || fieldId == fieldFileName || fieldId == 101) {
    if (root) return strFromResource(t.kind == tokenKindAlbumGroup ? 78 : 76);
    const sfGroupInfo* g = groupRecord(t.id1);
    return g ? strDuplicate(g->name) : empty();
  }
  // Counts the albums or smart folders of the whole store, whichever group is asked.
  if (fieldId == 109) return grouped(static_cast<int64_t>(sfCount(t.kind == tokenKindAlbumGroup ? tokenKindAlbum
                                                                                                 : tokenKindSmartFolder)));
  return empty();
}

strBlock albumText(const Token& t, uint32_t fieldId) {
  sfAlbumInfo* a = albumRecord(t.id2);
  if (!a) return empty();
  switch (fieldId) {
    case fieldName: {
      strBlock s = strDuplicate(a->name);
      // An album "Best" with 12 items and unsaved changes reads "Best (12) *". The count is left
      // out while it is unknown (-1) or the name is empty; fieldCatalogName gives the bare name.
      if (strLength(a->name) && a->itemCount != -1) {
        strAppendView(&s, u" (");
        strAppend(&s, grouped(a->itemCount), true);
        strAppendView(&s, u")");
      }
      if (a->changed) strAppendView(&s, u" *");
      return s;
    }
    case fieldFileName: {
      strBlock s = strDuplicate(a->fileName);
      if (!endsWithNoCase(s, u".album")) strAppendView(&s, u".album");
      return s;
    }
    // Covers both no label (0) and a label not read yet (-1). The text does not trigger the read;
    // sfAlbumLabel does.
    case fieldLabel: return a->label > 0 ? optGetLabelName(static_cast<uint32_t>(a->label)) : empty();
    case fieldCatalogName: return strDuplicate(a->name);
    case fieldSize:
    case fieldCatFileSize:
    case fieldCatFileSizeOrBytes:
    case fieldCatFileSizeWithBytes:
    case fieldCatFileSizeBytes:
      return a->fileSize < 0 ? empty() : dbTokenSizeText(static_cast<uint64_t>(a->fileSize), fieldId);
    case fieldFileCount:
    case fieldItemCount: return a->itemCount < 0 ? empty() : grouped(a->itemCount);  // empty while unknown
    case fieldCreated: return dateText(a->created);
    case fieldModified: return dateText(a->modified);
    default: return empty();
  }
}

strBlock smartFolderText(const Token& t, uint32_t fieldId) {
  if (t.id2 <= 2) return specialText(t.id2, fieldId);
  const sfSmartFolderInfo* s = smartFolder(t.id2);
  if (!s) return empty();
  switch (fieldId) {
    case fieldName:
    case fieldCatalogName: return strDuplicate(s->name);
    case fieldFileName: {
      strBlock n = strDuplicate(s->name);
      // The file name is derived from the record's name, so sfTokenPath follows when that name
      // changes.
      if (!endsWithNoCase(n, u".query")) strAppendView(&n, u".query");
      return n;
    }
    case fieldCreated: return dateText(s->created);
    case fieldModified: return dateText(s->modified);
    default: return empty();
  }
}

}  // namespace sfStore

uint32_t sfTokenInt(const Token& t, uint32_t fieldId) {
  // 118 is answered with the modified time. Every other field, kind or missing record gives
  // tokenNoId.
  if (fieldId != fieldCreated && fieldId != 118) return tokenNoId;
  storeLock lock;
  if (t.kind == tokenKindAlbum) {
    const sfAlbumInfo* a = albumRecord(t.id2);
    if (a) return fieldId == fieldCreated ? a->created : a->modified;
  } else if (t.kind == tokenKindSmartFolder) {
    const sfSmartFolderInfo* s = smartFolder(t.id2);
    if (s) return fieldId == fieldCreated ? s->created : s->modified;
  }
  return tokenNoId;
}

// ---- album counts, labels and items ----------------------------------------------------------------

int64_t sfAlbumItemCount(const Token& album) {
  storeLock lock;
  sfAlbumInfo* a = albumRecord(album.id2);
  if (!a) return 0;
  // The list in memory comes first, as it may differ from the file. Next comes the count kept in
  // the record, and only then is the file read, under the lock. If the file gives -1 the count
  // stays unknown and the next call reads again.
  if (a->loaded) return static_cast<int64_t>(memCountDA(&a->items));
  if (a->itemCount != -1) return a->itemCount;
  strBlock path = sfTokenPath(Token{tokenKindAlbum, a->groupId, a->id, tokenNoId, 0});
  a->itemCount = albumFileItemCount(path, false);
  memFreeDA(&path);
  return a->itemCount;
}

int32_t sfAlbumLabel(const Token& album) {
  storeLock lock;
  sfAlbumInfo* a = albumRecord(album.id2);
  if (!a) return -1;
  // -1 means not read yet; whatever the file gives is kept in the record, so later calls need no
  // file access unless it was -1 again.
  if (a->label == -1) {
    strBlock path = sfTokenPath(Token{tokenKindAlbum, a->groupId, a->id, tokenNoId, 0});
    a->label = albumReadLabel(path, false);
    memFreeDA(&path);
  }
  return a->label;
}

statusCode sfSetAlbumLabel(const Token& album, uint32_t label) {
  storeLock lock;
  sfAlbumInfo* a = albumRecord(album.id2);
  if (!a) return stOk;
  a->label = static_cast<int16_t>(label);
  // A loaded album is just marked as changed, which also shows as " *" in its name. One that is
  // not loaded has its file updated at once.
  if (a->loaded) {
    a->changed = 1;
  } else {
    strBlock path = sfTokenPath(Token{tokenKindAlbum, a->groupId, a->id, tokenNoId, 0});
    albumWriteLabel(path, static_cast<int16_t>(label));
    memFreeDA(&path);
  }
  return stOk;
}

DA sfAlbumItems(const Token& album, statusCode* status, uint16_t* report) {
  DA out{};
  if (status) *status = stOk;
  // The need to load is settled under the lock, which is given up before sfla is called. The
  // record may move or go in the meantime, so it is looked up again afterwards.
  bool needsLoad = false;
  {
    storeLock lock;
    const sfAlbumInfo* a = albumRecord(album.id2);
    if (!a) return out;
    needsLoad = !a->items.data || !a->loaded;
  }
  if (needsLoad) {
    const statusCode st = sfla(album, report);
    if (status) *status = st;
    // The event is posted just for a load made by this call, not when the items were already
    // there.
    if (st == stOk) {
      Token copy = album;
      shellUp().postMessage(appEventCatalogLoaded, &copy, 1);
    }
  }
  storeLock lock;
  const sfAlbumInfo* a = albumRecord(album.id2);
  // The caller gets its own copy and must free it. The list stays unmade when the album has gone
  // or has no items list.
  if (a && a->items.data) memCopyDA(&a->items, &out);
  return out;
}

// ---- queries and look-ups ---------------------------------------------------------------------

findQuery* sfSmartFolderQuery(const Token& t) {
  {
    storeLock lock;
    const sfSmartFolderInfo* s = smartFolder(t.id2);
    if (!s) return nullptr;
    // State 2 is the one in which the query may be used. Otherwise it is loaded without the lock
    // held here, and the record is looked up and tested again. The query stays the record's
    // property, so the caller must not free it.
    if (s->queryState == 2 && s->query) return s->query;
  }
  sfLoadQuery(t);
  storeLock lock;
  const sfSmartFolderInfo* s = smartFolder(t.id2);
  return s && s->queryState == 2 ? s->query : nullptr;
}

Token sfFindToken(strBlock text) {
  // Copied first, because the view points into the block that the next line may free.
  const std::u16string want(strView(text));
  strFreeIfTemp(&text);
  const bool pathMode = want.find(u'/') != std::u16string::npos;
  // The empty token asks for everything in the store: groups, then smart folders, then albums. The
  // fixed groups and smart folders 0 to 2 are not among them.
  DA all = sfGroupChildren(Token{});
  Token found{};
  for (uint64_t i = 0; i < memCountDA(&all) && found.kind == 0; ++i) {
    const Token c = *static_cast<const Token*>(memAtDA(&all, i));
    strBlock s = pathMode ? sfTokenPath(c) : sfTokenText(c, fieldName);
    const view v = strView(s);
    bool match = strEqualView(v, want, true);
    if (!match && pathMode) {
      // The end of a path is enough: "Trips/Best.album" finds "/store/albums/Trips/Best.album".
      // The size test comes first because the subtraction is unsigned and would wrap for a longer
      // search text.
      match = v.size() >= want.size() && strEqualView(v.substr(v.size() - want.size()), want, true);
      // Group paths end in '/', so "/store/albums/Trips" would otherwise miss its group. This
      // comparison needs the whole path.
      if (!match && !v.empty() && v.back() == u'/') match = strEqualView(v.substr(0, v.size() - 1), want, true);
    }
    if (match) found = c;
    memFreeDA(&s);
  }
  memFreeDA(&all);
  // Kind 0 tells the caller that nothing matched; the loop uses the same test to stop at the first
  // hit.
  return found;
}

// ---- album statistics ---------------------------------------------------------------------------

albumSummary sfAlbumSummary(const Token& album) {
  albumSummary s{album.id2, 0, 0, 0};
  strBlock path{};
  {
    storeLock lock;
    const sfAlbumInfo* a = albumRecord(album.id2);
    // A missing album yields its id with zeros.
    if (!a) return s;
    // Just the path is made under the lock; the file is read after it is released, so other
    // threads need not wait for that.
    path = sfTokenPath(Token{tokenKindAlbum, a->groupId, a->id, tokenNoId, 0});
  }
  uint64_t elements = 0;
  DA cats = albumFileCatalogs(path, &elements);
  memFreeDA(&path);
  s.itemElements = static_cast<uint32_t>(elements);
  s.catalogs = static_cast<uint32_t>(memCountDA(&cats));
  for (uint64_t i = 0; i < memCountDA(&cats); ++i) {
    const Token c = *static_cast<const Token*>(memAtDA(&cats, i));
    for (uint32_t field : {702u, 703u}) {
      const uint64_t v = dbTokenValue(c, field);
      // The marker for a missing value must not enter the sum. Catalogs with 100 and none, and
      // with 50 and 20, add up to 170.
      if (v != dbNoValue64) s.size += v;
    }
  }
  memFreeDA(&cats);
  return s;
}

strBlock sfAlbumSummaryText(const albumSummary& s) {
  strBlock out = strFromResource(79);
  strAppendResource(&out, 8454);
  // The summary holds no group, so the token is made without one. That is enough for the path,
  // since sfTokenPath takes the group from the record.
  const Token album = tokenAlbum(tokenNoId, s.albumId);
  strAppend(&out, sfAlbumIsLoaded(album) ? tokenTexts().description(&album) : sfTokenText(album, fieldName), true);
  strAppendView(&out, u"\n");
  strAppend(&out, sfTokenPath(album), true);
  strAppendView(&out, u"\n\nalbumCnt: ");
  strAppend(&out, strFormat(u"ID:%lu; ", static_cast<unsigned long>(s.albumId)), true);
  strAppendView(&out, u"\nitems: ");
  strAppend(&out, grouped(s.itemElements), true);
  strAppendView(&out, u"\ncatalogs: ");
  strAppend(&out, grouped(s.catalogs), true);
  strAppendView(&out, u"\nloadedDataSize: ");
  strAppendSize(&out, s.size, 4);
  return out;
}

// ---- the token engine's members ---------------------------------------------------------------------

namespace {

uint32_t parentHook(const Token* t) { return t ? sfParentGroupId(*t) : tokenNoId; }
strBlock textHook(const Token* t, uint32_t field) { return t ? sfTokenText(*t, field) : strBlock{}; }
uint32_t intHook(const Token* t, uint32_t field) { return t ? sfTokenInt(*t, field) : tokenNoId; }
// A label of -1 becomes 4294967295 in the unsigned result.
uint32_t labelHook(const Token* t) { return t ? static_cast<uint32_t>(sfAlbumLabel(*t)) : tokenNoId; }
statusCode setLabelHook(const Token* t, uint32_t label) { return t ? sfSetAlbumLabel(*t, label) : stFail; }
int64_t countHook(const Token* t) {
  // -1 means that the question does not apply to this token, whereas an album without a record
  // counts 0.
  if (!t || t->kind != tokenKindAlbum) return -1;
  return sfAlbumItemCount(*t);
}
strBlock pathHook(const Token* t) { return t ? sfTokenPath(*t) : strBlock{}; }
statusCode childrenHook(const Token* t, DA* out) {
  // The list behind out is overwritten, not freed or extended, so it must not own anything when it
  // is passed in.
  if (!t || !out) return stNotFound;
  *out = sfGroupChildren(*t);
  return stOk;
}
statusCode itemsHook(const Token* t, DA* out) {
  if (!t || !out) return stNotFound;
  statusCode st = stOk;
  *out = sfAlbumItems(*t, &st);
  return stOk;
}
statusCode setTextHook(const Token* t, uint32_t field, const strBlock& text) {
  return t ? sfSetText(*t, field, text) : stFail;
}
statusCode moveHook(const Token* dragged, DA* list, const Token* target, bool copy) {
  if (!target) return stFail;
  // A missing dragged token is passed on as an empty one, while the target is required.
  return sfMoveTokens(dragged ? *dragged : Token{}, list, *target, copy);
}
statusCode addTokensHook(const Token* album, DA* list) { return album ? sfAlbumAddTokens(*album, list) : stFail; }
statusCode addTokenHook(const Token* album, const Token* t) {
  return album && t ? sfAlbumAddItem(*album, *t) : stFail;
}
statusCode removeTokenHook(const Token* album, const Token* t) {
  return album && t ? sfAlbumRemoveToken(*album, *t) : stFail;
}
statusCode deleteHook(const Token* t) { return t ? sfDeleteToken(*t) : stFail; }

}  // namespace

// After this call the token engine can reach the store through function pointers. The wrappers
// above turn its token pointers into references and answer null themselves; sfGroupKind takes a
// plain id and needs no wrapper.
void sfInstallTokenHooks() {
  // The braces clear the struct, so a hook that is not set below is null.
  tokenCollectionHooks h{};
  h.parentGroupId = parentHook;
  h.groupKind = sfGroupKind;
  h.tokenText = textHook;
  h.tokenInt = intHook;
  h.albumLabel = labelHook;
  h.setAlbumLabel = setLabelHook;
  h.albumItemCount = countHook;
  h.tokenPath = pathHook;
  h.groupChildren = childrenHook;
  h.albumItems = itemsHook;
  h.setTokenText = setTextHook;
  h.moveCopyTokens = moveHook;
  h.albumAddTokens = addTokensHook;
  h.albumAddToken = addTokenHook;
  h.albumRemoveToken = removeTokenHook;
  h.deleteToken = deleteHook;
  tokenSetCollectionHooks(&h);
}

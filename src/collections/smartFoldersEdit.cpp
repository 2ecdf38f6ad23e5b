// Editing the collection store: new smart folders, albums and groups, their
// names, a smart folder's query, deletions and imported files. Each change is
// made in the tables and in the storage folder; the user is asked and the
// views are told only while the store's lock is not held.
#include <string>
#include <string_view>
#include <vector>

#include "collections/albumEngine.h"
#include "collections/smartFolders.h"
#include "collections/smartFoldersStore.h"
#include "core/appEvents.h"
#include "core/conversion.h"
#include "core/log.h"
#include "core/stringEdit.h"
#include "core/stringSearch.h"
#include "core/upcalls.h"
#include "database/dbFieldIds.h"
#include "database/tokenEngine.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/uiServices.h"

using namespace sfStore;

namespace sfStore {

std::u16string withoutSlash(std::u16string p) {
  while (p.size() > 1 && p.back() == u'/') p.pop_back();
  return p;
}

std::u16string lastPart(const std::u16string& path) {
  const std::u16string p = withoutSlash(path);
  const size_t slash = p.rfind(u'/');
  return slash == std::u16string::npos ? p : p.substr(slash + 1);
}

std::u16string folderOf(const std::u16string& path) {
  const std::u16string p = withoutSlash(path);
  const size_t slash = p.rfind(u'/');
  return slash == std::u16string::npos ? std::u16string() : p.substr(0, slash + 1);
}

std::u16string cutExtension(std::u16string name) {
  strBlock s = strFromView(name);
  feCutExtension(&s);
  return strTakeText(s);
}

std::u16string pathOf(const Token& t) { return strTakeText(sfTokenPath(t)); }

bool pathIsThere(const std::u16string& path) { return pf::pathExists(strToFileName(withoutSlash(path)).c_str()); }

Token groupTokenOf(uint32_t groupId) {
  const uint32_t kind = sfGroupKind(groupId);
  return Token{static_cast<uint16_t>(kind == tokenNoId ? 0 : kind), groupId, tokenNoId, tokenNoId,
               sfParentGroupId(Token{static_cast<uint16_t>(kind), groupId, tokenNoId, tokenNoId, 0})};
}

void sendEvent(uint32_t event, const Token& t) {
  Token copy = t;
  shellUp().postMessage(event, &copy, 0);
}

statusCode moveOnDisk(const std::u16string& from, const std::u16string& to) {
  strBlock a = strFromView(withoutSlash(from)), b = strFromView(withoutSlash(to));
  const statusCode st = feMove(a, b, false, nullptr);
  memFreeDA(&a);
  memFreeDA(&b);
  return st;
}

}  // namespace sfStore

namespace {

using view = std::u16string_view;

// A sanitised copy: the name as it may stand in a path on any system.
std::u16string safeName(view name) {
  strBlock s = strFromView(name);
  strSanitizeFileName(&s);
  return strTakeText(s);
}

bool endsWithNoCase(view s, view suffix) {
  return s.size() >= suffix.size() && strEqualView(s.substr(s.size() - suffix.size()), suffix, true);
}

// The extension the object's file carries (none for groups).
view extensionOf(uint16_t kind) {
  return kind == tokenKindAlbum ? view(u".album") : kind == tokenKindSmartFolder ? view(u".query") : view();
}

// The group whose folder holds the object's folder or file.
uint32_t containingGroup(const Token& t) {
  if (t.kind == tokenKindAlbumGroup || t.kind == tokenKindSmartGroup) return sfParentGroupId(t);
  const uint32_t g = sfParentGroupId(t);
  return g == tokenNoId ? t.id1 : g;
}

bool isRoot(const Token& t) {
  return (t.kind == tokenKindAlbumGroup && t.id1 == sfGroupAlbums) ||
         (t.kind == tokenKindSmartGroup && t.id1 == sfGroupSmartFolders);
}

}  // namespace

// ---- new objects ---------------------------------------------------------------------------------

statusCode sfCreateFile(const Token& t, strBlock* name, bool keepExtension) {
  if (!name) return stInvalid;
  const std::u16string given(strView(*name));
  if (given.empty() || given == u"." || given == u"..") return stInvalid;
  const uint32_t parent = containingGroup(t);
  if (parent == tokenNoId || sfGroupKind(parent) == tokenNoId) return stNotFound;
  std::u16string folder = pathOf(groupTokenOf(parent));
  if (folder.empty() || folder.back() != u'/') folder += u'/';
  std::u16string path = folder + given;
  const view ext = extensionOf(t.kind);
  if (!ext.empty() && !endsWithNoCase(path, ext)) path += ext;
  strBlock unique = strFromView(path);
  feUniquePath(&unique);
  path = strTakeText(unique);

  statusCode st = stOk;
  strBlock p = strFromView(path);
  if (t.kind == tokenKindAlbumGroup || t.kind == tokenKindSmartGroup) {
    st = feCreateFolder(p, false, nullptr);
  } else {
    fileHandle h = pf::noFile;
    st = feCreate(p, &h, false, false);
    if (st == stOk && feClose(h) != stOk) logErr(stFail, LOGSRC, __LINE__);
  }
  memFreeDA(&p);
  if (st != stOk) return st;

  std::u16string final = lastPart(path);
  if (!keepExtension) final = cutExtension(final);
  if (final != given) {
    memFreeDA(name);
    *name = strFromView(final);
  }
  return stOk;
}

namespace {

// Makes the new object's folder or file under the sanitised name, and gives
// the record the final name (field() finds the record's name, the lock
// held) where the numbering or the extension changed it. On failure the
// record goes again and the failure is logged: the empty token.
template <typename Field>
Token makeOnDisk(const Token& t, const strBlock& name, bool keepExtension, Field field) {
  strBlock final = strFromView(safeName(strView(name)));
  const statusCode st = sfCreateFile(t, &final, keepExtension);
  if (st != stOk) {
    memFreeDA(&final);
    sfDropRecord(t);
    logMsgStr(logNormal, name, "sfg: could not create: ", 0, st, t.kind, LOGSRC, __LINE__);
    return Token{};
  }
  {
    storeLock lock;
    strBlock* held = field();
    if (held && !strEqualView(strView(*held), strView(final), false)) {
      memFreeDA(held);
      *held = final;
      final = strBlock{};
    }
  }
  memFreeDA(&final);
  return t;
}

}  // namespace

Token sfNewSmartFolder(const Token& group, const strBlock& name, const findQuery* query) {
  sfSmartFolderInfo r{};
  r.groupId = group.id1;
  r.name = strDuplicate(name);
  r.query = query ? sfQueries().copyQuery(query) : nullptr;
  // A query given is the one in force: the file is not read over it.
  r.queryState = r.query ? 2 : 0;
  r.changed = 1;
  const uint32_t id = addSmartFolder(&r);
  if (id == tokenNoId) return Token{};
  const Token t = makeOnDisk(Token{tokenKindSmartFolder, group.id1, id, tokenNoId, 0}, name, false, [id] {
    sfSmartFolderInfo* s = smartFolder(id);
    return s ? &s->name : nullptr;
  });
  if (t.kind && query) {
    const statusCode saved = sfSaveToken(t, true);
    if (saved != stOk) logErr(saved, LOGSRC, __LINE__, id);
  }
  return t;
}

Token sfNewAlbum(const Token& group, const strBlock& name) {
  sfAlbumInfo r{};
  r.groupId = group.id1;
  r.name = strDuplicate(name);
  r.fileName = strFromView(safeName(strView(name)));
  memInitDA(&r.items, sizeof(Token), 22, true);
  r.itemCount = 0;
  r.loaded = 1;
  r.changed = 1;
  r.fileSize = -1;
  r.label = 0;
  const uint32_t id = addAlbum(&r);
  if (id == tokenNoId) return Token{};
  Token t{tokenKindAlbum, group.id1, id, tokenNoId, 0};
  if (t.id1 == tokenNoId) t.id1 = sfParentGroupId(t);
  // The final name carries ".album" from here on; nothing is written into
  // the file until the write-back.
  return makeOnDisk(t, name, true, [id] {
    sfAlbumInfo* a = albumRecord(id);
    return a ? &a->fileName : nullptr;
  });
}

Token sfNewGroup(const Token& parent, const strBlock& name) {
  Token g = parent;
  if (g.kind == tokenKindAlbum || g.kind == tokenKindSmartFolder) {
    const uint32_t id = sfParentGroupId(g);
    g = Token{static_cast<uint16_t>(g.kind - 1), id == tokenNoId ? g.id1 : id, tokenNoId, tokenNoId, 0};
  }
  if (g.kind != tokenKindAlbumGroup && g.kind != tokenKindSmartGroup) return Token{};
  if (sfGroupKind(g.id1) != g.kind) return Token{};
  sfGroupInfo r{};
  r.parentId = g.id1;
  r.kind = g.kind;
  r.name = strFromView(safeName(strView(name)));
  r.created = r.modified = cnvNowRwTime(true);
  const uint32_t id = addGroup(&r);
  if (id == tokenNoId) return Token{};
  return makeOnDisk(Token{g.kind, id, tokenNoId, tokenNoId, g.id1}, name, true, [id] {
    sfGroupInfo* rec = groupRecord(id);
    return rec ? &rec->name : nullptr;
  });
}

// ---- names ---------------------------------------------------------------------------------------

statusCode sfRenameFile(const Token& t, strBlock* name) {
  if (!name || (t.kind != tokenKindAlbum && t.kind != tokenKindSmartFolder)) return stFail;
  const std::u16string oldPath = pathOf(t);
  if (oldPath.empty()) return stFail;
  const std::u16string given(strView(*name));
  std::u16string newPath = folderOf(oldPath) + given;
  const view ext = extensionOf(t.kind);
  if (!endsWithNoCase(newPath, ext)) newPath += ext;
  // Names differ by case on Linux: a change of case alone is a plain move.
  if (newPath == oldPath) return stOk;
  strBlock unique = strFromView(newPath);
  feUniquePath(&unique);
  newPath = strTakeText(unique);
  const statusCode st = pathIsThere(oldPath) ? moveOnDisk(oldPath, newPath) : stFileNotFound;
  const std::u16string final = cutExtension(lastPart(newPath));
  if (final != given) {
    memFreeDA(name);
    *name = strFromView(final);
  }
  return st;
}

namespace {

statusCode renameGroup(const Token& t, uint32_t fieldId, const strBlock& text) {
  if (isRoot(t) || t.id1 <= sfLastFixedGroup) return stFail;
  std::u16string current;
  {
    storeLock lock;
    const sfGroupInfo* g = groupRecord(t.id1);
    if (!g || g->kind != t.kind) return stFail;
    current = std::u16string(strView(g->name));
  }
  if (fieldId == 102) {
    storeLock lock;
    sfGroupInfo* g = groupRecord(t.id1);
    memFreeDA(&g->name);
    g->name = strDuplicate(text);
    return stOk;
  }
  if (fieldId != fieldName && fieldId != fieldFileName) return stFail;
  if (strLength(text) == 0) return stFail;
  const std::u16string fresh = safeName(strView(text));
  if (fresh == current) return stOk;
  if (!current.empty()) {
    const std::u16string oldPath = withoutSlash(pathOf(t));
    const std::u16string newPath = folderOf(oldPath) + fresh;
    if (pathIsThere(newPath)) {
      uiUp().beep(uiSoundInformation);  // the failure sound
      return 1;
    }
    const statusCode st = moveOnDisk(oldPath, newPath);
    if (st != stOk) return st;
  }
  storeLock lock;
  sfGroupInfo* g = groupRecord(t.id1);
  if (!g) return stOk;
  memFreeDA(&g->name);
  g->name = strFromView(fresh);
  g->modified = cnvNowRwTime(true);
  return stOk;
}

// The album's new file name after a rename to the final name.
void takeFileName(uint32_t albumId, const strBlock& final) {
  storeLock lock;
  sfAlbumInfo* a = albumRecord(albumId);
  if (!a) return;
  memFreeDA(&a->fileName);
  a->fileName = strDuplicate(final);
  if (!strEndsWithWide(a->fileName, u".album")) strAppendView(&a->fileName, u".album");
}

statusCode renameAlbum(const Token& t, uint32_t fieldId, const strBlock& text) {
  {
    storeLock lock;
    if (!albumRecord(t.id2)) return stFail;
  }
  if (fieldId == 102) {
    storeLock lock;
    sfAlbumInfo* a = albumRecord(t.id2);
    memFreeDA(&a->fileName);
    a->fileName = strDuplicate(text);
    return stOk;
  }
  if (fieldId != fieldName && fieldId != fieldFileName) return stFail;
  // An empty name would leave the file as a bare ".album".
  if (strLength(text) == 0) return stFail;
  strBlock fileName = strFromView(safeName(strView(text)));
  const statusCode st = sfRenameFile(t, &fileName);
  if (st == stOk || st == stFileNotFound) takeFileName(t.id2, fileName);
  memFreeDA(&fileName);
  if (fieldId == fieldFileName) return stOk;

  bool writeInPlace = false;
  {
    storeLock lock;
    sfAlbumInfo* a = albumRecord(t.id2);
    if (!a) return stOk;
    memFreeDA(&a->name);
    a->name = strDuplicate(text);
    // A loaded album is written whole at the next write-back. One that is
    // not loaded gets the name written into its file now: a write-back
    // without its items would lose them.
    if (a->loaded) a->changed = 1;
    else writeInPlace = true;
  }
  if (!writeInPlace) return stOk;
  const std::u16string path = pathOf(t);
  if (!pathIsThere(path)) {
    storeLock lock;
    if (sfAlbumInfo* a = albumRecord(t.id2)) a->changed = 1;  // written anew at the next write-back
    return stOk;
  }
  strBlock p = strFromView(path);
  statusCode written = albumWriteName(p, text);
  if (written != stOk && sfla(t) == stOk && sfAlbumIsLoaded(t)) {
    // A file without the name line: read its items and write it whole later.
    storeLock lock;
    if (sfAlbumInfo* a = albumRecord(t.id2)) a->changed = 1;
    written = stOk;
  }
  if (written != stOk) logMsgStr(logNormal, p, "sfg: album name not written: ", 0, written, t.id2, LOGSRC, __LINE__);
  memFreeDA(&p);
  return stOk;
}

statusCode renameSmartFolder(const Token& t, uint32_t fieldId, const strBlock& text) {
  if (t.id2 <= 2) return stFail;  // the find results, the find query, QuickFind
  {
    storeLock lock;
    if (!smartFolder(t.id2)) return stFail;
  }
  if (fieldId == 102) {
    storeLock lock;
    sfSmartFolderInfo* s = smartFolder(t.id2);
    memFreeDA(&s->name);
    s->name = strDuplicate(text);
    return stOk;
  }
  if (fieldId != fieldName) return stFail;
  if (strLength(text) == 0) return stFail;
  strBlock name = strFromView(safeName(strView(text)));
  const statusCode st = sfRenameFile(t, &name);
  // A failed move keeps the name that names the file.
  if (st == stOk || st == stFileNotFound) {
    storeLock lock;
    if (sfSmartFolderInfo* s = smartFolder(t.id2)) {
      memFreeDA(&s->name);
      s->name = name;
      name = strBlock{};
    }
  }
  memFreeDA(&name);
  if (st == stFileNotFound) return sfSaveToken(t, true);
  return st;
}

}  // namespace

namespace sfStore {

statusCode renameGroupRecord(const Token& t, uint32_t fieldId, const strBlock& text) {
  return renameGroup(t, fieldId, text);
}
statusCode renameAlbumRecord(const Token& t, uint32_t fieldId, const strBlock& text) {
  return renameAlbum(t, fieldId, text);
}
statusCode renameSmartFolderRecord(const Token& t, uint32_t fieldId, const strBlock& text) {
  return renameSmartFolder(t, fieldId, text);
}

}  // namespace sfStore

statusCode sfSetText(const Token& t, uint32_t fieldId, const strBlock& text) {
  const recordKind* k = recordKindOf(t.kind);
  return k ? k->rename(t, fieldId, text) : stFail;
}

statusCode sfSetQuery(const Token& t, const findQuery* query) {
  storeLock lock;
  sfSmartFolderInfo* s = smartFolder(t.id2);
  if (!s) return stNotFound;
  if (s->query) sfQueries().freeQuery(s->query);
  s->query = query ? sfQueries().copyQuery(query) : nullptr;
  // The new query is the one in force: a load of the file (the query pass
  // among them) must not replace it by the old one.
  s->queryState = s->query ? 2 : 0;
  s->changed = 1;
  return stOk;
}

// ---- deleting --------------------------------------------------------------------------------

namespace {

// The program's own files, which a folder may hold beside the children.
bool ownFile(const std::string& name) {
  return name == "OrvistoQuickLaunchCache.hlvqlc" || name == "BrontalFolderInfo" || name == "Brontal Folder Info";
}

// The names a group's folder may hold: its children's files and folders.
std::vector<std::string> childNames(const Token& group) {
  std::vector<std::string> names;
  DA kids = sfGroupChildren(group);
  for (uint64_t i = 0; i < memCountDA(&kids); ++i) {
    const Token c = *static_cast<const Token*>(memAtDA(&kids, i));
    names.push_back(strToFileName(strTakeText(sfTokenText(c, fieldFileName))));
  }
  memFreeDA(&kids);
  return names;
}

// The first entry of the group's folder, or of a sub-group's, that belongs
// to no child; empty when there is none. files and folders count the
// entries of the group's own folder.
std::string strayIn(const Token& group, uint32_t* files, uint32_t* folders, uint32_t depth = 0) {
  const std::string path = strToFileName(withoutSlash(pathOf(group)));
  const std::vector<std::string> names = childNames(group);
  std::vector<pf::folderEntry> entries;
  if (pf::listFolder(path.c_str(), &entries, false) != pf::errSuccess) return {};
  for (const pf::folderEntry& e : entries) {
    if (e.name == "." || e.name == ".." || ownFile(e.name)) continue;
    if (files && folders) ++*(e.isFolder ? folders : files);
    bool known = false;
    for (const std::string& n : names) known = known || n == e.name;
    if (!known) return path + "/" + e.name;
  }
  if (depth >= tokenClimbLimit) return {};
  DA subs = sfSubGroups(group);
  std::string stray;
  for (uint64_t i = 0; i < memCountDA(&subs) && stray.empty(); ++i)
    stray = strayIn(*static_cast<const Token*>(memAtDA(&subs, i)), nullptr, nullptr, depth + 1);
  memFreeDA(&subs);
  return stray;
}

}  // namespace

statusCode sfDeleteGroup(uint32_t groupId, bool removeFolder, bool ask) {
  if (groupId <= sfLastFixedGroup) return stFail;
  const Token group = groupTokenOf(groupId);
  if (group.kind != tokenKindAlbumGroup && group.kind != tokenKindSmartGroup) return stFail;
  if (isRoot(group)) return stFail;
  const std::u16string path = pathOf(group);
  strBlock logPath = strFromView(path);

  DA kids = sfGroupChildren(group);
  const uint64_t n = memCountDA(&kids);
  uint32_t files = 0, folders = 0;
  if (removeFolder) {
    // Every entry must be a child's, in the whole tree below: whatever else
    // lies there would go with the folder.
    const std::string stray = strayIn(group, &files, &folders);
    if (!stray.empty()) {
      memFreeDA(&kids);
      uiMessagesUp().couldNotSave(uiMsgFolderHoldsStrays, stOk, nullptr);
      logMsgStr(logNormal, logPath, "sfg: sfGroup deletion denied: ", 0, files, folders, LOGSRC, __LINE__);
      memFreeDA(&logPath);
      return stFail;
    }
  }
  logMsgStr(logNormal, logPath, "sfg: deleting sfGroup: ", 0, static_cast<int64_t>(n), files, LOGSRC, __LINE__);

  statusCode st = stOk;
  if (n != 0) {
    if (ask && uiUp().ask(uiAskDeleteCollectionGroup) != uiAnswerOk) {
      memFreeDA(&kids);
      logMsgStr(logNormal, logPath, "sfg: sfGroup deletion averted by user: ", 0, static_cast<int64_t>(n), files,
                LOGSRC, __LINE__);
      memFreeDA(&logPath);
      return stFail;
    }
    std::vector<Token> objects, groups;
    for (uint64_t i = 0; i < n; ++i) {
      const Token c = *static_cast<const Token*>(memAtDA(&kids, i));
      (c.kind == tokenKindAlbum || c.kind == tokenKindSmartFolder ? objects : groups).push_back(c);
    }
    for (const Token& c : objects)
      if (st == stOk) st = sfDeleteToken(c);
    for (const Token& c : groups)
      if (st == stOk) st = sfDeleteGroup(c.id1, removeFolder, false);
  }
  memFreeDA(&kids);

  if (st == stOk) {
    if (removeFolder && pathIsThere(path)) {
      strBlock folder = strFromView(withoutSlash(path));
      st = feRemoveFolder(folder, false, true, true);
    }
    if (st == stOk) {
      sfDropRecord(group);
      logToken("token", &group, LOGSRC, __LINE__);
      sendEvent(appEventObjectRemoved, group);
    }
  }
  logMsgStr(logDetail, logPath, "sfg: sfGroup deleted: ", 0, static_cast<int64_t>(n), st, LOGSRC, __LINE__);
  memFreeDA(&logPath);
  return st;
}

statusCode sfDeleteToken(const Token& t) {
  if (t.kind == tokenKindAlbumGroup || t.kind == tokenKindSmartGroup) return sfDeleteGroup(t.id1, true, true);
  if (t.kind != tokenKindAlbum && t.kind != tokenKindSmartFolder) return stFail;
  {
    storeLock lock;
    if (t.kind == tokenKindAlbum ? !albumRecord(t.id2) : !smartFolder(t.id2)) return stNotFound;
  }
  const std::u16string path = pathOf(t);
  statusCode st = stOk;
  // A file that is gone already counts as deleted.
  if (pathIsThere(path)) st = feDelete(strFromView(path, true), true);
  if (st != stOk) {
    // The record stays, so that the object the file still holds is not back
    // unannounced at the next start.
    strBlock p = strFromView(path);
    logMsgStr(logNormal, p, "sfg: could not move to the trash: ", 0, st, t.id2, LOGSRC, __LINE__);
    uiUp().showSysError(static_cast<uint32_t>(st), verbMoving, p);
    memFreeDA(&p);
    return st;
  }
  sfDropRecord(t);
  sendEvent(appEventObjectRemoved, t);
  return stOk;
}

statusCode sfDeleteTokens(const Token& t, const DA* list) {
  if (!list || !memDAHasElements(list) || list->elementSize != sizeof(Token)) return sfDeleteToken(t);
  std::vector<Token> copy;
  for (uint64_t i = 0; i < list->count; ++i) copy.push_back(*static_cast<const Token*>(memAtDA(list, i)));
  statusCode st = stOk;
  for (const Token& c : copy) st = sfDeleteToken(c);
  return st;
}

// ---- importing -------------------------------------------------------------------------------------

Token sfImportFile(const strBlock& path) {
  const std::u16string source(strView(path));
  const std::u16string name = source.substr(source.rfind(u'/') == std::u16string::npos ? 0 : source.rfind(u'/') + 1);
  if (name.empty() || name == u"." || name == u"..") return Token{};
  const bool query = name.size() > 6 && name.compare(name.size() - 6, 6, u".query") == 0;
  const bool album = name.size() > 6 && name.compare(name.size() - 6, 6, u".album") == 0;
  if (!query && !album) return Token{};
  const uint32_t root = album ? sfGroupAlbums : sfGroupSmartFolders;
  std::u16string target = pathOf(groupTokenOf(root));
  if (target.empty() || target.back() != u'/') target += u'/';
  target += name;

  strBlock to = strFromView(target);
  const statusCode st = feCopy(path, to, true, nullptr);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__);
    logMsgStr(logNormal, to, "sfg: import failed: ", 0, st, 0, LOGSRC, __LINE__);
    memFreeDA(&to);
    return Token{};
  }
  const Token t = sfLoadFile(to, root);
  if (t.kind == 0) {
    // Not a collection file after all: the copy goes again.
    feDelete(to, false);
    memFreeDA(&to);
    return Token{};
  }
  memFreeDA(&to);
  sendEvent(appEventObjectAdded, t);
  return t;
}

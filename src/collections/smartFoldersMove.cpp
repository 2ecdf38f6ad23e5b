// Moving collection objects between groups (what a drop onto a group does)
// with the "File Exists" choices carried through a batch, and changing an
// album's item list (drops onto an album, removals from it).
#include <string>
#include <vector>

#include "collections/smartFolders.h"
#include "collections/smartFoldersStore.h"
#include "collections/albumEngine.h"
#include "core/appEvents.h"
#include "core/log.h"
#include "core/serviceTable.h"
#include "database/dbFieldIds.h"
#include "database/dbMove.h"
#include "database/tokenEngine.h"
#include "platform/files.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/uiServices.h"

using namespace sfStore;

namespace {

bool isChoice(uint16_t c) { return c >= fileExistsCancel && c <= fileExistsSkipAll && c != fileExistsAppend; }

// The dialog by its number; a headless answer, which is no choice, skips.
uint16_t askDialog(const sfFileExistsRequest& q) {
  uiFileExistsRequest r{nullptr, q.path, 0, q.applyToAll, false, true};
  const uint16_t c = uiAskFileExists(r);
  return isChoice(c) ? c : uint16_t{fileExistsSkip};
}

constinit serviceTable<sfUiHooks> g_ui{{askDialog}};

bool isGroup(const Token& t) { return t.kind == tokenKindAlbumGroup || t.kind == tokenKindSmartGroup; }

const char* kindWord(uint16_t kind) {
  const recordKind* k = recordKindOf(kind);
  return k ? k->logWord : "queryFld ";
}

// The collection object whose folder or file is exactly the path (names
// differ by case here); the empty token when none is.
Token objectAt(const std::u16string& path) {
  const std::u16string want = withoutSlash(path);
  DA all = sfGroupChildren(Token{});
  Token found{};
  for (uint64_t i = 0; i < memCountDA(&all) && found.kind == 0; ++i) {
    const Token c = *static_cast<const Token*>(memAtDA(&all, i));
    if (withoutSlash(pathOf(c)) == want) found = c;
  }
  memFreeDA(&all);
  return found;
}

// Replace: the object at the path goes, to the trash, or for good when the
// trash refuses a file (never a folder). False when it stays: the token is
// then not moved.
bool replaceObjectAt(const std::u16string& path, const Token& moving) {
  const Token existing = objectAt(path);
  if (existing.kind == 0) return true;  // nothing of ours: the move fails on the file
  // A group that holds the moving object cannot make room for it.
  if (isGroup(existing) && tokenIsWithin(moving, existing)) return false;
  statusCode st = sfDeleteToken(existing);
  if (st == stOk) return true;
  // A group's deletion was refused or cancelled, and has said why.
  if (isGroup(existing)) return false;
  strBlock p = strFromView(path);
  st = feDelete(p, false);
  memFreeDA(&p);
  if (st == stOk) {
    sfDropRecord(existing);
    sendEvent(appEventObjectRemoved, existing);
    return true;
  }
  uiUp().showError(static_cast<uint32_t>(st));
  return false;
}

statusCode notMoved(const std::u16string& name, uint16_t answer) {
  strBlock n = strFromView(name);
  logMsgStr(logNormal, n, "sfg: token not moved: ", 0, answer, 0, LOGSRC, __LINE__);
  memFreeDA(&n);
  return stFail;
}

}  // namespace

const sfUiHooks& sfUi() { return g_ui.get(); }
void sfSetUiHooks(const sfUiHooks* t) { g_ui.set(t); }

statusCode sfSetParentGroup(const Token& t, uint32_t groupId) {
  const recordKind* k = recordKindOf(t.kind);
  if (!k) return stOk;
  storeLock lock;
  uint32_t* group = k->groupField(t);
  if (!group) return stNotFound;
  *group = groupId;
  return stOk;
}

statusCode sfMoveToken(const Token& t, const Token& target, bool applyToAll, uint16_t* answer) {
  uint16_t none = 0;
  if (!answer) answer = &none;
  if (applyToAll && *answer == fileExistsCancel) return stFail;
  const bool intoAlbums = target.kind == tokenKindAlbumGroup && (t.kind == tokenKindAlbum || t.kind == tokenKindAlbumGroup);
  const bool intoSmart =
      target.kind == tokenKindSmartGroup && (t.kind == tokenKindSmartFolder || t.kind == tokenKindSmartGroup);
  if (!intoAlbums && !intoSmart) return stFail;
  if (sfGroupKind(target.id1) != target.kind) return stFail;
  if (isGroup(t) && (t.id1 <= sfLastFixedGroup || sfGroupKind(t.id1) != t.kind)) return stFail;
  // Where the record says the object is (the token may be older).
  const uint32_t current = sfParentGroupId(t);
  if (current == tokenNoId) return stFail;
  if (current == target.id1 || (isGroup(t) && t.id1 == target.id1)) return stFail;
  if (isGroup(t) && tokenIsWithin(groupTokenOf(target.id1), groupTokenOf(t.id1))) {
    logMsg(logDetail, "token not moved. target invalid!", t.id1, target.id1, LOGSRC, __LINE__);
    return stFail;
  }

  const std::u16string oldPath = withoutSlash(pathOf(t));
  std::u16string folder = pathOf(groupTokenOf(target.id1));
  if (folder.empty() || folder.back() != u'/') folder += u'/';
  const std::u16string name = strTakeText(sfTokenText(t, fieldFileName));  // with ".album" or ".query"
  if (oldPath.empty() || name.empty()) return stFail;
  std::u16string newPath = folder + name;
  if (logLevelWritten(logDetail)) {
    strBlock text = strFromView(oldPath + u" to " + newPath);
    logMsgStr(logDetail, text, (std::string("moving ") + kindWord(t.kind)).c_str(), 0, applyToAll, *answer, LOGSRC,
              __LINE__);
    memFreeDA(&text);
  }

  bool renamed = false;
  if (pathIsThere(newPath)) {
    uint16_t c = *answer;
    const bool carried = applyToAll && (c == fileExistsReplaceAll || c == fileExistsRenameAll || c == fileExistsSkipAll);
    if (!carried) {
      strBlock p = strFromView(newPath);
      c = sfUi().fileExists(sfFileExistsRequest{&p, applyToAll});
      memFreeDA(&p);
      if (!isChoice(c)) c = fileExistsSkip;
      *answer = c;
    }
    if (c == fileExistsReplace || c == fileExistsReplaceAll) {
      if (!replaceObjectAt(newPath, t)) return notMoved(name, c);
    } else if (c == fileExistsRename || c == fileExistsRenameAll) {
      strBlock unique = strFromView(newPath);
      feUniquePath(&unique);
      newPath = strTakeText(unique);
      renamed = true;
    } else {
      return notMoved(name, c);
    }
  }

  const statusCode st = moveOnDisk(oldPath, newPath);
  if (st != stOk) {
    strBlock p = strFromView(oldPath);
    logMsgStr(logNormal, p, "sfg: move token file operation failed: ", 0, st, *answer, LOGSRC, __LINE__);
    memFreeDA(&p);
    return st;
  }
  if (renamed) {
    // Only now that the file is there: a record named after a file that
    // never came would be written as a second object.
    std::u16string fresh = lastPart(newPath);
    if (t.kind == tokenKindSmartFolder) fresh = cutExtension(fresh);
    strBlock n = strFromView(fresh);
    sfSetText(t, 102, n);
    memFreeDA(&n);
  }
  return sfSetParentGroup(t, target.id1);
}

statusCode sfMoveTokens(const Token& t, DA* list, const Token& target, bool copy) {
  if (list && list->data && list->elementSize != sizeof(Token)) return stFail;
  const bool withList = list && list->data;
  const uint64_t count = withList ? list->count : 1;
  if (logLevelWritten(logNormal)) {
    std::string what = count == 1 ? "one token" : std::to_string(count) + " tokens";
    strBlock to = sfTokenPath(target);
    logMsgStr(logNormal, to, ((copy ? "copying " : "moving ") + what + " to ").c_str(), 0, 0, 0, LOGSRC, __LINE__);
    memFreeDA(&to);
  }
  if (withList && count == 0) return 13;

  std::vector<Token> tokens;
  if (withList) {
    for (uint64_t i = 0; i < count; ++i) tokens.push_back(*static_cast<const Token*>(memAtDA(list, i)));
  } else {
    tokens.push_back(t);
  }
  uint16_t answer = 0;
  statusCode st = stOk;
  std::vector<Token> stayed;
  for (const Token& one : tokens) {
    if (answer == fileExistsCancel) {
      stayed.push_back(one);
      continue;
    }
    st = sfMoveToken(one, target, count > 1, &answer);
    if (st != stOk) {
      logErr(st, LOGSRC, __LINE__, one.kind, one.id2);
      // Collected for a single token too: the caller must not move the
      // node of an object that stayed where it was.
      stayed.push_back(one);
    }
  }
  if (withList) {
    for (const Token& s : stayed) tokenListRemove(s, list);
    if (list->count > 0) return stOk;
  }
  return st;
}

// ---- album contents -------------------------------------------------------------------------------

namespace {

// The album's list, read when not loaded. 0 when it can be changed;
// stNotFound for no album. A file that exists but gives no list (unreadable,
// or its root never ends) gives the load's status, stInvalid for the latter:
// a change to an empty list would be written over the items. A missing or
// empty file is an empty album.
statusCode editableList(const Token& album) {
  {
    storeLock lock;
    const sfAlbumInfo* a = albumRecord(album.id2);
    if (!a) return stNotFound;
    if (a->loaded && a->items.data) return stOk;
  }
  const statusCode st = sfla(album);
  const std::u16string path = pathOf(album);
  pf::fileInfo info;
  const bool empty = pf::infoOfPath(strToFileName(path).c_str(), &info) != pf::errSuccess || info.size == 0;
  storeLock lock;
  sfAlbumInfo* a = albumRecord(album.id2);
  if (!a) return stNotFound;
  if (a->loaded && a->items.data) return st == stNoMemory ? st : stOk;
  if (!empty) return st == stOk ? stInvalid : st;
  memFreeDA(&a->items);
  memInitDA(&a->items, sizeof(Token), 22, true);
  a->loaded = 1;
  a->itemCount = 0;
  return stOk;
}

// A token as an album keeps it: the item it stands for, kind 3 only.
bool asItem(const Token& t, Token* out) {
  Token c = t;
  *out = tokenNormalize(c, false);
  return tokenIsValidKind(*out) && out->kind == tokenKindItem;
}

void noteCount(sfAlbumInfo* a) {
  const int64_t n = static_cast<int64_t>(memCountDA(&a->items));
  if (n != a->itemCount) {
    a->itemCount = n;
    a->changed = 1;
  }
}

}  // namespace

statusCode sfAlbumAddItem(const Token& album, const Token& item) {
  Token n{};
  if (!asItem(item, &n)) return stFail;
  const statusCode ready = editableList(album);
  if (ready != stOk) return ready;
  storeLock lock;
  sfAlbumInfo* a = albumRecord(album.id2);
  if (!a) return stNotFound;
  const statusCode st = albumAddItem(&a->items, n.id2, n.id3);
  a->itemCount = static_cast<int64_t>(memCountDA(&a->items));
  a->changed = 1;
  return st;
}

statusCode sfAlbumAddTokens(const Token& album, const DA* list) {
  if (!list || !list->data || list->elementSize != sizeof(Token)) return stOk;
  const statusCode ready = editableList(album);
  if (ready == stNotFound) return stOk;
  if (ready != stOk) return ready;
  std::vector<Token> tokens;
  for (uint64_t i = 0; i < list->count; ++i) tokens.push_back(*static_cast<const Token*>(memAtDA(list, i)));
  statusCode last = stOk;
  for (const Token& t : tokens) {
    Token n{};
    const bool item = asItem(t, &n);
    storeLock lock;
    sfAlbumInfo* a = albumRecord(album.id2);
    if (!a) return stOk;
    if (item && !albumFindItem(&a->items, n)) last = memAppendDA(&a->items, &n);
    noteCount(a);
  }
  return last;
}

int64_t sfAlbumItemIndex(const Token& album, const Token& item) {
  storeLock lock;
  const sfAlbumInfo* a = albumRecord(album.id2);
  if (!a || !a->items.data) return -1;
  for (uint64_t i = 0; i < a->items.count; ++i)
    if (tokenCompare(*static_cast<const Token*>(memAtDA(&a->items, i)), item) == 0) return static_cast<int64_t>(i);
  return -1;
}

statusCode sfAlbumRemoveToken(const Token& album, const Token& item) {
  Token n{};
  if (!asItem(item, &n)) return stFail;
  const statusCode ready = editableList(album);
  if (ready == stNotFound) return stFail;
  if (ready != stOk) return ready;
  storeLock lock;
  sfAlbumInfo* a = albumRecord(album.id2);
  if (!a) return stFail;
  const int64_t at = sfAlbumItemIndex(album, n);
  if (at < 0) return stFail;
  memDeleteDA(&a->items, daNoKey, at, 1);
  noteCount(a);
  a->changed = 1;
  return stOk;
}

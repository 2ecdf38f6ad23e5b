// tokenEngine: setting texts and values through the owners of the kinds,
// the tag edits, deleting the objects behind tokens and dropping tokens.
#include <cstring>
#include <vector>

#include "core/log.h"
#include "core/stringList.h"
#include "core/upcalls.h"
#include "database/dbCatFolders.h"
#include "database/dbCatHeader.h"
#include "database/dbHooks.h"
#include "database/dbItemFiles.h"
#include "database/dbItemTree.h"
#include "database/dbItemValues.h"
#include "database/dbMove.h"
#include "database/dbRename.h"
#include "database/dbTokenValues.h"
#include "database/dbUnload.h"
#include "database/tokenEngine.h"
#include "database/tokenKindParts.h"
#include "database/tokenKinds.h"
#include "prefs/options.h"
#include "system/debug.h"
#include "system/uiServices.h"

namespace {

// Field id of the tags; tokenEditTags uses it to read and write a found item's tags and names it
// in the event that shows the field.
constexpr uint32_t fieldTags = 142;

// Posts an event with a copy of the token, or with a null pointer when there is none. The pointer
// leads to a local copy, so it holds only until this call returns.
void announce(uint32_t event, const Token* t, int64_t value) {
  Token c = t ? *t : Token{};
  shellUp().postMessage(event, t ? &c : nullptr, value);
}

// The drop onto a keyword or the keyword-list root: the dragged keyword gets
// the target (0: the root) as its parent. The keyword list's own parent
// change keeps it a tree (nothing goes below itself, no chain grows past
// its depth limit) and answers with its status.
statusCode dropKeyword(const Token& dragged, const Token& target) {
  const uint32_t newParent = target.kind == tokenKindKeywordRoot ? 0 : target.id3;
  return tokenVocabularies().setKeywordParent(dragged.id3, newParent);
}

// setOne uses this to leave fields 11 and 103 of an audio CD catalog as they are.
bool isAudioCdCatalog(const Token& t) { return dbCatIsAudioCD(t.id2, true); }

// One token of tokenListSetInt; false when no setter gave a status.
bool setOne(const Token& t, uint32_t fieldId, int32_t value, statusCode* st) {
  // The caller has normalized the token and passed over read-only ones, so only the setter is
  // picked here. *st is written exactly when the answer is true; on false the caller keeps the
  // status it had.
  const bool catalog = t.kind == tokenKindCatalog;
  const uint32_t v = static_cast<uint32_t>(value);
  const dbAutoUpdateHooks& au = dbAutoUpdate();
  switch (fieldId) {
    case 11:
      if (!catalog || isAudioCdCatalog(t)) return false;
      *st = dbSetCatFileSystem(t.id2, v);
      return true;
    case 14:
      *st = tokenSetLabel(t, value);
      return true;
    case 103:
      if (!catalog || isAudioCdCatalog(t)) return false;
      *st = dbSetCatKind(t.id2, v);
      return true;
    // Fields 401, 2242 and 402 share one setter: the value goes in as its first, second or third
    // pointer, and the other two stay null.
    case 401:
      if (!catalog) return false;
      *st = au.setTimes(t.id2, &v, nullptr, nullptr);
      return true;
    case 402:
      if (!catalog) return false;
      *st = au.setTimes(t.id2, nullptr, nullptr, &v);
      return true;
    case 2242:
      if (!catalog) return false;
      *st = au.setTimes(t.id2, nullptr, &v, nullptr);
      return true;
    // No status is taken from setFlag, so the answer is false even after a flag was passed on.
    case 403: case 404: case 406: case 407:
      if (catalog)
        au.setFlag(t.id2,
                   fieldId == 403   ? aupdFlagPreferStored
                   : fieldId == 404 ? aupdFlagSerialize
                   : fieldId == 406 ? aupdFlagWeekday
                                    : aupdFlagWeekend,
                   v);
      return false;
    case 2127:
      *st = tokenSetRating(t, value);
      return true;
    default:
      return false;
  }
}

}  // namespace

// The kind's own setter does the work. setHitText calls this function again for the catalog object
// behind a found item.
statusCode tokenSetText(const Token& t, uint32_t fieldId, const strBlock& text) {
  return tokenKindOpsOf(t.kind).setText(t, fieldId, text);
}

// An item's tags are edited by dbEditItemTags, while a found item's new tags are worked out here
// and set as text. Other kinds answer stOk without a change or an event, and a read-only token
// answers stFail.
statusCode tokenEditTags(const Token& t, uint32_t op, const strBlock& tag) {
  if (tokenIsReadOnly(t)) return stFail;
  statusCode st = stOk;
  if (t.kind == tokenKindItem) {
    st = dbEditItemTags(t.id2, t.id3, op, strDuplicateTemp(tag));
  } else if (t.kind == tokenKindFoundItem) {
    Token c = t;
    // A found item that stands for something other than an item has no tags to edit here; that
    // counts as done, and no event goes out.
    if (tokenNormalize(c, false).kind != tokenKindItem) return stOk;
    strBlock tags = dbFind().columnValue(&t, fieldTags, 0, -1);
    // Adding and removing merge into the tags read from the find; any other op puts the given text
    // in their place. An empty tag merges nothing, so the old tags are written back as they were.
    if (op == strMergeAdd || op == strMergeRemove) {
      if (!tags.data) tags = strFromView(u"");
      if (strLength(tag)) strMergeLines(&tags, tag, op, strJoinCR);
    } else {
      memFreeDA(&tags);
      tags = strDuplicate(tag);
    }
    // The block belongs to this function, so it is freed after the setter has read it, whatever
    // the setter answered.
    st = tokenSetText(t, fieldTags, tags);
    memFreeDA(&tags);
  } else {
    return stOk;
  }
  // Views hear of it only after a successful edit: first which object changed, then which field to
  // show.
  if (st == stOk) {
    announce(appEventObjectChanged, &t, 0);
    announce(appEventInspectorShowField, nullptr, fieldTags);
  }
  return st;
}

statusCode tokenListEditTags(const DA* list, uint32_t op, const strBlock& tag) {
  if (!list || !memDAHasElements(list) || list->elementSize != sizeof(Token)) return stFail;
  statusCode st = stOk;
  for (uint64_t i = 0; i < list->count; ++i) st = tokenEditTags(tokenListAt(list, i), op, tag);
  if (st != stOk) return st;
  announce(appEventInspectorRefresh, nullptr, 0);
  return stOk;
}

// The kind in targetKindMinusOne, not target.kind, decides whose drop runs. The chosen function
// looks at target itself where it matters, as dropOnAlbum does.
statusCode tokenDrop(const Token& dragged, DA* draggedList, const Token& target, bool copy,
                     uint32_t targetKindMinusOne) {
  const uint32_t kind = targetKindMinusOne + 1;
  // The table is asked with 16 bits. Without this test 0xFFFF + 1 = 0x10000 would be cut to kind 0
  // and run the drop of a wrong kind.
  if (kind > 0xFFFF) return stFail;
  return tokenKindOpsOf(static_cast<uint16_t>(kind)).drop(dragged, draggedList, target, copy);
}

statusCode tokenListSetInt(const DA* list, uint32_t fieldId, int32_t value) {
  // -1 and -2 cannot be set: they are the answers for no value and for various values that
  // tokenListCommonText handles, so such an answer handed back changes nothing.
  if (!list || !memDAHasElements(list) || list->elementSize != sizeof(Token) || value == -1 || value == -2)
    return stFail;
  statusCode result = stOk;
  for (uint64_t i = 0; i < list->count; ++i) {
    Token t = tokenListAt(list, i);
    // A token of no valid kind ends the walk with stFail, and tokens before it keep the value they
    // were given. Read-only ones are just passed over.
    if (!tokenIsValidKind(t)) return stFail;
    if (tokenIsReadOnly(t)) continue;
    const Token n = tokenNormalize(t, false);
    statusCode st = stOk;
    if (setOne(n, fieldId, value, &st)) result = st;
  }
  return result;
}

// What goes depends on the context. In an album the token is only taken out of the album; in a
// container with tokenCapDuplicates it first leaves the duplicates and is then removed by its
// kind's function.
statusCode deleteToken(const Token& t, const Token& context, bool withFiles, bool confirm) {
  logToken("deleting token:", &t, LOGSRC, __LINE__);
  if (tokenIsValidKind(context) && context.kind == tokenKindAlbum)
    return tokenCollections().albumRemoveToken(&context, &t);
  if (tokenKindAllows(context, tokenCapDuplicates)) tokenDuplicates().removeToken(&t);
  return tokenKindOpsOf(t.kind).remove(t, withFiles, confirm);
}

statusCode deleteTokenList(const DA* list, const Token& context, bool withFiles, bool confirm) {
  if (!list || !memDAHasElements(list) || list->elementSize != sizeof(Token)) return stFail;
  const uint32_t mask = tokenListKindMask(list);
  // Catalogs, items and found items, of one kind or mixed, get one question
  // for the whole list (a mixed one as items); the single deletions ask no
  // more.
  constexpr uint32_t catalogObjects = tokenMaskCatalog | tokenMaskItem | tokenMaskFoundItem;
  // Catalogs and items together keep the mask within catalogObjects and get one question. Any bit
  // outside it leaves confirm as it is for the single deletions.
  if (confirm && mask && (mask & ~catalogObjects) == 0) {
    Token first;
    std::memcpy(&first, memAtDA(list, 0), sizeof first);
    // The first token stands for the whole list. For catalogs alone the first two flags are false,
    // even with withFiles set; the third says that the list holds found items only.
    uiDeletionRequest r{mask != tokenMaskCatalog, withFiles && mask != tokenMaskCatalog, mask == tokenMaskFoundItem, 0, first};
    if (uiConfirmDeletion(r) != uiAnswerOk) return stCancelled;
    confirm = false;
  }
  // The walk goes over a copy: the views that hear of each deletion may
  // change the list that was handed in.
  std::vector<Token> copy;
  copy.reserve(list->count);
  for (uint64_t i = 0; i < list->count; ++i) copy.push_back(tokenListAt(list, i));
  // Kind 0 stands for no container and passes; another invalid kind is refused before anything is
  // deleted.
  if (!tokenIsValidKind(context) && context.kind != 0) return stFail;
  for (size_t i = 0; i < copy.size(); ++i) {
    const statusCode st = deleteToken(copy[i], context, withFiles, confirm);
    // The first failure ends the walk; what was deleted before it stays deleted.
    if (st != stOk) return st;
    // Taking a token out of an album leaves its object in place, so nothing is announced as gone.
    if (context.kind != tokenKindAlbum) announce(appEventObjectRemoved, &copy[i], 0);
    if (optGetBool(prfScanVersionInfo) && i % 7 == 0)
      logMsg(2, "deleteTokenList progress: ", static_cast<int64_t>(i), static_cast<int64_t>(copy.size()), LOGSRC,
             __LINE__);
  }
  return stOk;
}

// ---- the kinds' answers (the table of kinds, tokenKinds.cpp) --------------------------

namespace tokenKindParts {

statusCode renameStored(const Token& t, uint32_t fieldId, const strBlock& text) {
  return dbRenameItemFile(t, fieldId, text, true);
}
// A hit's text lives in two places, the find's own column and the object in the catalog. The find
// is written first; when it refuses, the catalog is not touched.
statusCode setHitText(const Token& t, uint32_t fieldId, const strBlock& text) {
  statusCode st = dbFind().setHitValue(&t, static_cast<uint16_t>(fieldId), text);
  if (st != stOk) return st;
  Token c = t;
  const Token n = tokenNormalize(c, false);
  // Without an object behind the hit, the changed column is all there is to do. The test for
  // tokenKindFoundItem also keeps tokenSetText from leading back here with the same hit.
  if (!tokenIsValidKind(n) || n.kind == tokenKindFoundItem) return stOk;
  st = tokenSetText(n, fieldId, text);
  if (st != stOk) {
    // The catalog object kept its text: the hit shows it again.
    strBlock kept = tokenGetText(n, fieldId);
    dbFind().setHitValue(&t, static_cast<uint16_t>(fieldId), kept);
    memFreeDA(&kept);
  }
  return st;
}
statusCode setCollectionText(const Token& t, uint32_t fieldId, const strBlock& text) {
  return tokenCollections().setTokenText(&t, fieldId, text);
}
statusCode setAnnotationText(const Token& t, uint32_t fieldId, const strBlock& text) {
  return tokenVocabularies().setAnnotationText(&t, fieldId, text);
}
statusCode setPresetText(const Token& t, uint32_t fieldId, const strBlock& text) {
  return tokenVocabularies().setPresetText(&t, fieldId, text);
}
statusCode setPersonText(const Token& t, uint32_t fieldId, const strBlock& text) {
  return tokenVocabularies().setPersonText(&t, fieldId, text);
}
statusCode setKeywordText(const Token& t, uint32_t fieldId, const strBlock& text) {
  return tokenVocabularies().setKeywordText(&t, fieldId, text);
}

statusCode dropOnStored(const Token& dragged, DA* draggedList, const Token& target, bool copy) {
  return dbCopyMoveTokens(&dragged, draggedList, target, copy);
}
statusCode dropOnGroup(const Token& dragged, DA* draggedList, const Token& target, bool copy) {
  return tokenCollections().moveCopyTokens(&dragged, draggedList, &target, copy);
}
// A list with elements goes before the single dragged token. The copy flag has no name, as the
// tokens are added in the same way for both.
statusCode dropOnAlbum(const Token& dragged, DA* draggedList, const Token& target, bool) {
  if (draggedList && memDAHasElements(draggedList))
    return target.kind == tokenKindAlbum ? tokenCollections().albumAddTokens(&target, draggedList) : stOk;
  return target.kind == tokenKindAlbum ? tokenCollections().albumAddToken(&target, &dragged) : stFail;
}
// Only the dragged keyword gets a new parent; a list handed in with it is not looked at.
statusCode dropOnKeyword(const Token& dragged, DA*, const Token& target, bool) {
  if (dragged.kind != tokenKindKeyword) return stFail;
  return dropKeyword(dragged, target);
}

statusCode removeCatFolder(const Token& t, bool withFiles, bool confirm) {
  return dbDeleteCatFld(t.id1, withFiles, confirm);
}
// confirm goes over inverted here, unlike in removeCatFolder and removeItem: true reaches
// dbDeleteCatalog as false.
statusCode removeCatalog(const Token& t, bool withFiles, bool confirm) {
  return dbDeleteCatalog(t.id2, withFiles, !confirm);
}
// Only a deletion with files is refused for read-only items, items inside an archive and items
// with container items; without files this test is passed over.
statusCode removeItem(const Token& t, bool withFiles, bool confirm) {
  if (withFiles && (tokenIsReadOnly(t) || tokenTestFlag(t, attrInArchive) || tokenTestFlag(t, attrContainerItems)))
    return stFail;
  return dbDeleteItemFile(t.id2, t.id3, withFiles, confirm);
}
// Only the find is asked to let the hit go; withFiles and confirm are not passed on.
statusCode removeHit(const Token& t, bool, bool) { return dbFind().removeHit(&t); }
statusCode removeCollection(const Token& t, bool, bool) {
  // An object whose file could not go stays, and is not announced as gone.
  const statusCode st = tokenCollections().deleteToken(&t);
  if (st == stOk) announce(appEventObjectRemoved, &t, 0);
  return st;
}

}  // namespace tokenKindParts

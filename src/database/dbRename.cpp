// dbRename: setting token texts by field id and renaming on disk.
#include "database/tokenKindParts.h"
#include "database/tokenKinds.h"
#include "database/dbRename.h"

#include <string>

#include "core/log.h"
#include "core/upcalls.h"
#include "database/database.h"
#include "database/dbCatFolders.h"
#include "database/dbCatNames.h"
#include "database/dbCodes.h"
#include "database/dbDiskPaths.h"
#include "database/dbFieldIds.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItemIptc.h"
#include "database/dbItemTree.h"
#include "database/dbItems.h"
#include "database/dbSave.h"
#include "database/dbTokenPath.h"
#include "database/tokenEngine.h"
#include "core/stringEdit.h"
#include "system/fileEngine.h"
#include "system/fileExistsChoice.h"
#include "system/uiServices.h"

namespace {

std::string bytes(const strBlock& s) { return dbPathBytes(s, true); }
// "/a/b.jpg" gives "/a". A path whose only slash is the first one gives an empty text, as does one
// without a slash.
std::string folderOfPath(const std::string& p) {
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? std::string() : p.substr(0, slash);
}

// ---- catalog folders ----------------------------------------------------------------

statusCode renameFolder(const Token& t, const strBlock& name) {
  // The old and the new path are worked out first, then the folder is moved, and the stored texts
  // follow last. A failing move therefore leaves the store naming the folder that is still on
  // disk.
  const uint32_t id = t.id1;
  catFld* r = nullptr;
  // Id 0 is refused even when the lookup finds it: it has no parent folder in which it could be
  // renamed.
  if (dbFindCatFld(id, &r) != stOk || id == 0) return stFail;
  const uint32_t parent = dbCatFldParent(id);
  strBlock parentPath = dbTokenPath(tokenCatFolder(parent), true);
  const std::string parentFolder = dbBarePath(bytes(parentPath));
  memFreeDA(&parentPath);
  if (parentFolder.empty()) return stFail;
  // A parent of "/" is dropped before the slash is added, so the name "B" gives "/B" and not
  // "//B".
  const std::string newPath = (parentFolder == "/" ? "" : parentFolder) + "/" + bytes(name);
  // A folder reached through a shortcut moves as its link, in its folder.
  strBlock shortcut = dbCatFldText(id, cfShortcutName);
  // Both signs are needed: the locked field set and a shortcut name present. Otherwise the folder
  // is moved under its own path.
  const bool linked = dbHdrLoad(r->locked) != 0 && shortcut.data;
  memFreeDA(&shortcut);
  strBlock old = linked ? dbCatFldShortcutPath(id) : dbTokenPath(t, true);
  const std::string oldPath = dbBarePath(bytes(old));
  memFreeDA(&old);
  // An empty path or a bare "/" must not reach the move.
  if (oldPath.size() <= 1) return stFail;
  // When the name on disk is already right the move is skipped, but the texts below are still
  // stored.
  if (oldPath != newPath) {
    statusCode st = dbMoveOnDisk(oldPath, newPath);
    if (st != stOk) return st;
  }
  if (linked) dbSetCatFldText(id, cfShortcutName, strView(name));
  statusCode st = dbSetCatFldText(id, cfName, strView(name));
  if (st != stOk) logErr(st, LOGSRC, __LINE__, id);
  return st;
}

statusCode folderText(const Token& t, uint32_t field, const strBlock& text, bool persist) {
  switch (field) {
    case fieldName:
      // renameFolder joins the name to the parent path as it stands, so a name with a slash has to
      // be stopped here.
      if (!dbIsSafeFileName(strView(text))) return stFail;
      return renameFolder(t, text);
    case 102:
      // Field 102 changes the stored name alone and moves nothing on disk, unlike fieldName above.
      if (!strLength(text)) return stFail;
      return dbSetCatFldText(t.id1, cfName, strView(text));
    case 2: {
      statusCode st = dbSetCatFldText(t.id1, cfComment, strView(text));
      // The folder-info call gets only the id and no text, so the comment has to be in the store
      // before it runs.
      if (st == stOk && persist) st = dbReloadServices().writeFolderInfo(t.id1);
      return st;
    }
    default:
      return stOk;
  }
}

// ---- catalogs -----------------------------------------------------------------------

// The checks every catalog edit makes: 0, or the status to return.
statusCode catalogEditable(uint32_t catId, CatHeader** out) {
  CatHeader* h = catId == dbNoCatalog ? nullptr : dbGetCatPtr(catId);
  if (!h) return stNotFound;
  // The order decides the answer: a catalog that is being saved gives stFail even when its file is
  // also read-only.
  if (dbCatTestUse(catId, catUseSaving)) return stFail;
  if (dbHdrLoad(h->fileAccess) != catAccessWritable) return stAccessDenied;
  *out = h;
  return stOk;
}

// The dot belongs to the result: "a.b.jpg" gives ".jpg", and a name without a dot gives an empty
// text.
std::string extensionOf(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

statusCode renameCatalog(uint32_t catId, CatHeader* h, const strBlock& name) {
  if (!strLength(name)) return stFail;
  // The catalog keeps the name exactly as typed, while the file gets a form that is fit for the
  // disk. "Trip: 2024" is stored as it is, and its file becomes "Trip_ 2024" plus the extension.
  statusCode st = dbSetCatText(catId, ceName, name);
  // A catalog reached through a shortcut takes the new name only, and its file stays where it is.
  if (st != stOk || h->viaShortcut) return st;
  strBlock current = dbCatText(catId, ceFileName);
  const std::string currentName = bytes(current);
  memFreeDA(&current);
  strBlock safe = strDuplicate(name);
  strSanitizeFileName(&safe);
  // The cleaned name plus the current extension is compared with the current file name. If the
  // file is "Trip_ 2024.orvisto7" and the name "Trip: 2024" is set again, the two are equal and
  // the file is left alone.
  const bool same = bytes(safe) + extensionOf(currentName) == currentName;
  memFreeDA(&safe);
  if (same) return stOk;
  strBlock oldPath = dbCatFilePath(catId);
  const std::string from = bytes(oldPath);
  memFreeDA(&oldPath);
  if (from.empty()) return stFail;
  strBlock fileName = strDuplicate(name);
  // fileName goes in as the typed name and is passed by address, and what it holds afterwards is
  // stored as ceFileName below. Formats other than catFormat64 are asked for as catFormat32.
  strBlock newPath = dbCatFileName(dbCatToken(catId), &fileName, h->format == catFormat64 ? catFormat64 : catFormat32);
  const std::string to = bytes(newPath);
  memFreeDA(&newPath);
  if (to.empty()) {
    memFreeDA(&fileName);
    return stFail;
  }
  // When the two paths are equal the move is skipped and st keeps the stOk from storing the name.
  // The stored file name changes only after a successful move, so until then it names the file
  // that exists.
  if (to != from && (st = dbMoveOnDisk(from, to)) != stOk) {
    logErr(st, LOGSRC, __LINE__, catId);
    memFreeDA(&fileName);
    return st;
  }
  st = dbSetCatText(catId, ceFileName, fileName);
  memFreeDA(&fileName);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__, catId);
    return st;
  }
  return dbCatMarkChanged(catId, catChangedTexts);
}

statusCode catalogText(const Token& t, uint32_t field, const strBlock& text, bool persist) {
  CatHeader* h = nullptr;
  statusCode st = catalogEditable(t.id2, &h);
  if (st != stOk) return st;
  switch (field) {
    case fieldName:
      return renameCatalog(t.id2, h, text);
    // For these fields the field id is passed on as the id of the text entry. Genre arrives as 171
    // and needs the translation below.
    case 2: case 18: case 24: case 25: case 26: case 27: case 28: case 29: case 30: case 36:
      return dbSetCatText(t.id2, field, text);
    case 171:
      return dbSetCatText(t.id2, ceGenre, text);
    case fieldFileName:
    case 102:
      // Only the stored file name is set here and no move is made. The check still matters, since
      // the stored name becomes part of the catalog's file path.
      if (!dbIsSafeFileName(strView(text))) return stFail;
      return dbSetCatText(t.id2, ceFileName, text, false);
    case 13: {
      // The start path is kept in a converted form, and the converted copy is freed here whatever
      // the store answered.
      strBlock stored = dbStartPathToStored(strView(text));
      st = dbSetCatText(t.id2, ceStartPath, stored, false);
      memFreeDA(&stored);
      // The texts are marked changed only when the store succeeded and persist is set. The share
      // fields below follow the same rule.
      return st == stOk && persist ? dbCatMarkChanged(t.id2, catChangedTexts) : st;
    }
    case 512: case 513: case 514:
      st = dbSetCatText(t.id2, field, text, false);
      return st == stOk && persist ? dbCatMarkChanged(t.id2, catChangedTexts) : st;
    default:
      return stOk;
  }
}

// ---- items --------------------------------------------------------------------------

// Keeps the item's first name as its original name (entry 4, flag bit 21)
// while the catalog name changes; a name back to the original drops it.
void keepOriginalName(uint32_t catId, itemInfo* r, const strBlock& name) {
  // Renaming "b.jpg" to "first" stores "b.jpg" as the original name and sets the flag. A further
  // rename to "second" changes neither, and a rename back to "b.jpg" deletes the entry and clears
  // the flag.
  const uint32_t before = r->flags;
  if (!(r->flags & itemFlagOriginalName)) {
    strBlock plain = dbItemText(catId, r->itemId, ieName);
    // The flag is set only once the entry has been stored, so it does not promise an original name
    // that is missing. An item without a name keeps nothing.
    if (plain.data && dbSetItemText(catId, r->itemId, ieOriginalName, plain) == stOk) r->flags |= itemFlagOriginalName;
    memFreeDA(&plain);
  } else {
    strBlock original = dbItemText(catId, r->itemId, ieOriginalName);
    if (strView(original) == strView(name)) {
      FDA* store = nullptr;
      if (dbItemStore(catId, &store) == stOk) memDeleteFDA(store, r->itemId, ieOriginalName);
      r->flags &= ~uint32_t{itemFlagOriginalName};
    }
    memFreeDA(&original);
  }
  // The items are marked only if the flag really changed, which is not the case on the step from
  // "first" to "second".
  if (r->flags != before) dbCatMarkChanged(catId, catChangedItems);
}

// fn with the item's record, under the catalog's lock held alone (the load,
// when needed, before it): fn's status, or the lookup's.
template <class F>
statusCode withItem(uint32_t catId, uint32_t itemId, F fn) {
  // The lock ends with this function, so the record pointer handed to fn must not be kept. A
  // caller that needs the values later copies the record.
  dbCatWriteLock lock;
  CatHeader* h = nullptr;
  statusCode st = dbCatItemsAlone(catId, lock, &h);
  if (st != stOk) return st;
  itemInfo* r = nullptr;
  if ((st = dbItemIndex(catId, itemId, &r, -1)) != stOk) return st;
  return fn(r);
}

statusCode storeItemName(uint32_t catId, itemInfo* r, const strBlock& name, bool keepOriginal) {
  if (!strLength(name)) return stFail;
  // This has to come before the new name is stored, because keepOriginalName reads the current
  // name from the item's text.
  if (keepOriginal) keepOriginalName(catId, r, name);
  return dbSetItemText(catId, r->itemId, ieName, name);
}

// Renames the item's XMP sidecar with the file and the sidecar's item in the
// same folder with it.
void renameSidecar(const Token& t, const itemInfo& r, const std::string& from, const std::string& to) {
  strBlock path = strFromFileName(from);
  strBlock sidecar{};
  uint8_t form = 255;
  const uint32_t date = dbDrive().xmpSidecar(path, &sidecar, &form);
  memFreeDA(&path);
  // A zero date is taken as "no sidecar", and nothing further is done.
  if (!date) {
    memFreeDA(&sidecar);
    return;
  }
  const std::string oldName = bytes(sidecar);
  memFreeDA(&sidecar);
  // The last four characters are carried over as found, so "b.jpg.XMP" keeps its capitals. A
  // shorter name falls back to ".xmp".
  const std::string ext = oldName.size() >= 4 ? oldName.substr(oldName.size() - 4) : ".xmp";  // its own spelling
  // Form 1 is a sidecar that replaces the file's extension: with "z.jpg" as the new name, "a.xmp"
  // becomes "z.xmp". Otherwise the extension is added to the whole name, so "c.jpg" gives
  // "c.jpg.XMP".
  const std::string base = form == 1 ? to.substr(0, to.size() - extensionOf(to).size()) : to;
  const std::string newPath = base + ext;
  const statusCode st = dbMoveOnDisk(folderOfPath(from) + "/" + oldName, newPath);
  logFmt(logDetail, LOGSRC, __LINE__, st == stOk ? "renamed associated XMP sidecar: %s (.XMP)"
                                          : "renaming associated XMP sidecar failed: %s (.XMP)",
         newPath.c_str());
  if (st != stOk) return;
  DA children{};
  if (dbListItemChildren(t.id2, r.parentId, &children, childrenAll) == stOk) {
    for (uint64_t i = 0; i < children.count; ++i) {
      Token c = *static_cast<const Token*>(memAtDA(&children, i));
      strBlock n = dbItemText(t.id2, c.id3, ieName);
      // The sidecar's item is recognised by its exact name, case included, among the children of
      // the renamed item's parent.
      const bool match = bytes(n) == oldName;
      memFreeDA(&n);
      if (!match) continue;
      strBlock newName = strFromFileName(newPath.substr(newPath.rfind('/') + 1));
      // Field 102 changes only the name in the catalog. The file has already been moved, and
      // fieldFileName would lead back into renameItemFile, which would look for it under the old
      // name.
      const statusCode s = dbRenameItemFile(c, 102, newName, true);
      memFreeDA(&newName);
      logFmt(logDetail, LOGSRC, __LINE__, s == stOk ? "renamed associated XMP sidecar item: %s"
                                             : "renaming associated XMP sidecar item failed: %s",
             newPath.c_str());
      if (s == stOk) shellUp().postMessage(appEventObjectChanged, &c, 0);
      break;
    }
  }
  memFreeDA(&children);
}

// The file is renamed on disk (and the user asked) with no lock held; the
// catalog's record changes after, under the catalog's lock.
statusCode renameItemFile(const Token& t, const strBlock& name) {
  if (!dbIsSafeFileName(strView(name))) return stFail;
  // The record is copied out because its pointer is good only under the lock, and the sidecar step
  // needs the parent id after the lock is gone.
  itemInfo rec{};
  statusCode found = withItem(t.id2, t.id3, [&](itemInfo* r) {
    rec = *r;
    return stOk;
  });
  if (found != stOk) return found;
  // Used on the paths where no file is moved. Each call looks the record up again under a new
  // lock.
  auto store = [&](bool keepOriginal) {
    return withItem(t.id2, t.id3, [&](itemInfo* r) { return storeItemName(t.id2, r, name, keepOriginal); });
  };
  strBlock located = dbDrive().itemPath(&t, true);
  const std::string from = dbBarePath(bytes(located));
  memFreeDA(&located);
  if (from.empty()) {
    logFmt(logDetail, LOGSRC, __LINE__, "rename catItemFileName: could not find original file. %s", name);
    // The file, if there is one somewhere, keeps its old name, so that name is kept in the catalog
    // as the original.
    return store(true);
  }
  const std::string to = folderOfPath(from) + "/" + bytes(name);
  // The file already has this name, so only the catalog is brought in line and no original name is
  // recorded.
  if (to == from) return store(false);
  if (dbPathExists(to)) {
    strBlock renamed = strFromFileName(from), existing = strFromFileName(to);
    uiFileExistsRequest r{&renamed, &existing, 0, false, false, true};
    const uint16_t choice = uiAskFileExists(r);
    memFreeDA(&renamed);
    // Only the two replace answers go on. Any other answer leaves both files and the catalog as
    // they were.
    if (choice != fileExistsReplace && choice != fileExistsReplaceAll) {
      memFreeDA(&existing);
      return stFileExists;
    }
    // The file in the way is deleted before the move, and a failing delete stops the rename while
    // the item's own file is untouched.
    const statusCode st = feDelete(existing, true);
    memFreeDA(&existing);
    if (st != stOk) return st;
  }
  uint32_t sysError = 0;
  statusCode st = dbMoveOnDisk(from, to, &sysError);
  if (st != stOk) {
    logFmt(logDetail, LOGSRC, __LINE__, "rename catItemFileName: could not rename file. %s (%d)", name, st);
    strBlock old = strFromFileName(from);
    uiUp().showSysError(sysError, verbMoving, old);
    memFreeDA(&old);
    return st;
  }
  // This runs between the two locked sections, since renaming the sidecar's item goes through
  // withItem and takes the catalog lock itself.
  renameSidecar(t, rec, from, to);
  return withItem(t.id2, t.id3, [&](itemInfo* r) {
    // File and catalog now share one name, so an original name kept from an earlier rename in the
    // catalog is dropped together with its flag.
    if (r->flags & itemFlagOriginalName) {
      FDA* data = nullptr;
      if (dbItemStore(t.id2, &data) == stOk) memDeleteFDA(data, r->itemId, ieOriginalName);
      r->flags &= ~uint32_t{itemFlagOriginalName};
      dbCatMarkChanged(t.id2, catChangedItems);
    }
    return dbSetItemText(t.id2, r->itemId, ieName, name);
  });
}

// CRLF, a lone CR and U+2028 each become LF.
strBlock withLineFeeds(const strBlock& text) {
  // A CR writes one LF and swallows a directly following LF, so "a\r\nb" gives "a\nb" and not an
  // empty line between. The input is left as it is, and the caller frees the result.
  std::u16string s;
  const std::u16string_view v = strView(text);
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == u'\r') {
      s += u'\n';
      if (i + 1 < v.size() && v[i + 1] == u'\n') ++i;
    } else {
      s += v[i] == u'\u2028' ? u'\n' : v[i];
    }
  }
  return strFromView(s);
}

statusCode itemText(const Token& t, uint32_t field, const strBlock& text) {
  CatHeader* h = nullptr;
  statusCode st = catalogEditable(t.id2, &h);
  if (st != stOk) return st;
  // The items are brought in before any case runs, so a failing load is returned before a text is
  // touched.
  if ((st = dbCatWithItems(t.id2, &h)) != stOk) return st;
  switch (field) {
    case fieldName:
    case 102: {
      // Both fields rename the item in the catalog alone. Only fieldName remembers the first name.
      const bool keepOriginal = field == fieldName;
      return withItem(t.id2, t.id3, [&](itemInfo* r) { return storeItemName(t.id2, r, text, keepOriginal); });
    }
    case fieldFileName:
      return renameItemFile(t, text);
    case 2:
      return withItem(t.id2, t.id3, [&](itemInfo* r) {
        if (strLength(text)) {
          // The flag follows the text: it is set only after the comment was stored, and the empty
          // text below removes both.
          statusCode set = dbSetItemText(t.id2, t.id3, ieComment, text);
          if (set != stOk) return set;
          r->flags |= itemFlagComment;
        } else {
          FDA* store = nullptr;
          statusCode found = dbItemStore(t.id2, &store);
          if (found != stOk) return found;
          memDeleteFDA(store, t.id3, ieComment);  // none there is fine
          // The entry is deleted directly in the store, which knows nothing of the catalog, so the
          // item data is marked here. The mark at the end covers the flag in the item's record.
          dbCatMarkChanged(t.id2, catChangedItemData);
          r->flags &= ~uint32_t{itemFlagComment};
        }
        return dbCatMarkChanged(t.id2, catChangedItems);
      });
    case 142: {
      strBlock tags = withLineFeeds(text);
      st = dbSetItemText(t.id2, t.id3, ieTags, tags);
      memFreeDA(&tags);
      return st;
    }
    case fieldIptcFirst:
      return dbSetItemIptcText(t.id2, t.id3, 0, text);
    default:
      return stOk;
  }
}

}  // namespace

bool dbIsSafeFileName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  // Only the whole names "." and ".." are refused, so "a..b" passes, while a slash is refused at
  // any position.
  return name.find(u'/') == std::u16string_view::npos && name.find(u'\0') == std::u16string_view::npos;
}

statusCode dbRenameItemFile(const Token& t, uint32_t fieldId, const strBlock& text, bool persist) {
  // The token's kind picks one of the functions at the end of this file through the table of
  // kinds. The field id is narrowed to 16 bits on the way.
  return tokenKindOpsOf(t.kind).rename(t, static_cast<uint16_t>(fieldId), text, persist);
}

statusCode dbSetCatUncPath(const Token& catalog, const char16_t* text) {
  // A null text is stored as an empty one.
  strBlock s = strFromWide(text ? text : u"");
  statusCode st = dbRenameItemFile(catalog, ceUncRoot, s, true);
  memFreeDA(&s);
  return st;
}

// ---- the kinds' answers (the table of kinds, tokenKinds.cpp) --------------------------

namespace tokenKindParts {

statusCode renameCatFolder(const Token& t, uint32_t field, const strBlock& text, bool persist) {
  return folderText(t, field, text, persist);
}
statusCode renameCatalog(const Token& t, uint32_t field, const strBlock& text, bool persist) {
  return catalogText(t, field, text, persist);
}
// persist has no effect on items: their edits do their own marking.
statusCode renameItem(const Token& t, uint32_t field, const strBlock& text, bool) { return itemText(t, field, text); }
statusCode renameHit(const Token& t, uint32_t field, const strBlock& text, bool) {
  // The hit itself is changed first, and if that fails the item behind it is not touched. A hit
  // that does not lead to an item changes only its own value.
  statusCode st = dbFind().setHitValue(&t, static_cast<uint16_t>(field), text);
  if (st != stOk) return st;
  Token item{};
  if (dbFind().hitRef(t.id2, t.id3, &item) == stOk && item.kind == tokenKindItem)
    dbRenameItemFile(item, field, text, true);
  return stOk;
}

}  // namespace tokenKindParts

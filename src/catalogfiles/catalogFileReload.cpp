// catalogFile: reloading a catalog from its file and the check of a catalog against its file before a save.
#include <string>

#include "catalogfiles/catalogFile.h"
#include "core/conversion.h"
#include "core/serviceTable.h"
#include "core/stringList.h"
#include "core/log.h"
#include "core/stringEdit.h"
#include "core/upcalls.h"
#include "database/dbCatNames.h"
#include "database/dbCatValues.h"
#include "database/dbCodes.h"
#include "database/dbSave.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/uiServices.h"

namespace {

// Flags that two headers of one catalog may differ in: the colour label
// (8 to 11), the UTF-8 texts (12), bit 14 and the texts' byte order (28).
constexpr uint32_t kShapeMask = 0xEFFFA0FF;

bool endsWith(std::u16string_view s, std::u16string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

statusCode noVolume(const strBlock&, lsVolumeFacts*) { return stFail; }
strBlock noDiskId(const strBlock&) { return strBlock{}; }
strBlock noLink(const strBlock&) { return strBlock{}; }
// constinit has the table filled in before any dynamic initialiser runs, so lsVolumeUp can be used
// during start-up too.
constinit serviceTable<lsVolumeHooks> g_volumes{{noVolume, noDiskId, noLink}};

// Sets the catalog text, or deletes it for an empty text.
void setOrDelete(uint32_t catId, uint32_t type, const strBlock& text) {
  if (strLength(text)) {
    // The text passed in stays the caller's, who frees it afterwards. The database call gets a
    // duplicate marked temporary, which is not freed here.
    strBlock copy = strDuplicate(text);
    strSetTempMark(&copy);
    dbSetCatText(catId, type, copy);
  } else {
    dbDeleteCatNameEntry(catId, type);
  }
}

constexpr uint32_t kStrIdChooseNewLocation = 8819;  // "Please select the desired new location for this catalog"

}  // namespace

const lsVolumeHooks& lsVolumeUp() { return g_volumes.get(); }
void lsSetVolumeHooks(const lsVolumeHooks* t) { g_volumes.set(t); }
// Frees the four texts inside the facts but not the struct, which belongs to the caller. The facts
// must start out zeroed, because lsReconnectCatalog also calls this after a failed volume lookup.
void lsFreeVolumeFacts(lsVolumeFacts* f) {
  if (!f) return;
  for (strBlock* s : {&f->root, &f->volumeName, &f->uncPath, &f->uncShare}) memFreeDA(s);
}

// Carries out a request that lsReloadCatalog or lsAddCatHeader posted from another thread. The
// request lies on the poster's stack, so it and its pointers may be used only until the poster
// resumes. The poster reads the answer from result. An unknown code, or an addition without header
// or entries, answers stInvalid.
void lsRunCatRequest(lsCatRequest* r) {
  if (!r) return;
  if (r->code == lsRequestReload)
    r->result = lsReloadCatalog(r->catId, r->slot, false, r->dropUnsaved);
  else if (r->code == lsRequestAddHeader && r->header && r->entries)
    r->result = lsAddCatHeaderHere(r->header, r->entries, r->fileName);
  else
    r->result = stInvalid;
}

// Stores the text as UTF-8 under id and type. An entry set without data is created first, so
// callers may pass a zeroed FDA.
statusCode lsSetEntry(FDA* entries, uint32_t id, uint32_t type, const strBlock& text) {
  DA utf8 = strToUtf8(text);
  if (!entries->data) memInitFDA(entries, 64 + utf8.count, false);
  statusCode st = memChFDA(entries, id, type, static_cast<uint32_t>(utf8.count), utf8.data);
  memFreeDA(&utf8);
  return st;
}

// Reads the whole file into a fresh header and entry set before the database is touched, so an
// unreadable file leaves the catalog as it was. A handle passed in slot is closed and cleared once
// the file has been read, even if the replacement then fails; if reading fails, it stays open and
// remains the caller's.
statusCode lsReloadCatalog(uint32_t catId, pf::fileHandle* slot, bool viaUiThread, bool dropUnsaved) {
  if (viaUiThread && !shellUp().onUiThread()) {
    // result starts as stFail, so a request that nobody answers reads as a failed reload. The call
    // relies on postMessage returning after the request has been run.
    lsCatRequest r{lsRequestReload, stFail, catId, slot, dropUnsaved, dbCatToken(catId)};
    shellUp().postMessage(appEventUiRequest, &r, 0);
    return r.result;
  }
  strBlock name = dbCatText(catId, ceFileName);
  strSanitizeFileName(&name);
  if (strLength(name) == 0) {
    memFreeDA(&name);
    return stFail;
  }
  // A null slot, or a handle of 0 or below, means the file is opened here by the catalog's path.
  pf::fileHandle fd = slot && *slot > 0 ? *slot : pf::noFile;
  const bool ours = fd == pf::noFile;
  strBlock path = dbCatFilePath(catId);
  if (ours) {
    statusCode st = strLength(path) ? feOpen(path, &fd, true, 0, false) : statusCode{stFail};
    if (st != stOk) {
      logErr(st, LOGSRC, __LINE__, catId);
      memFreeDA(&path);
      memFreeDA(&name);
      return stFail;
    }
  }
  CatHeader fresh{};
  FDA entries{};
  statusCode st = loadCatHeader(fd, true, &fresh, false, &name);
  if (st == stOk) st = loadCatalog(fd, name, true, &fresh, &entries, nullptr, false);
  if (st == stOk) {
    CatHeader* h = dbGetCatPtr(catId);
    // A linked catalog is known by its name's ending or by the flag on the header still in the
    // database. The fresh header was built from the file, so the link is put back before the old
    // header is replaced: the shortcut's name stays the file name, and the opened path becomes the
    // target.
    if (endsWith(strView(name), u".lnk") || (h && h->viaShortcut)) {
      fresh.viaShortcut = 1;
      strBlock target = strFileNameOf(path, false, false);
      lsSetEntry(&entries, fresh.catalogId, ceFileName, name);
      lsSetEntry(&entries, fresh.catalogId, ceShortcutFileName, target);
      lsSetEntry(&entries, fresh.catalogId, ceShortcutTarget, path);
      memFreeDA(&target);
    }
    feClose(fd);
    // Cleared together with the close, so that the caller does not close the same handle a second
    // time.
    if (!ours) *slot = pf::noFile;
    fd = pf::noFile;
    uint32_t parent = 0;
    dbCatParentFolder(catId, &parent);
    st = lsReplaceCatalog(catId, fresh, &entries, parent, name, !dropUnsaved);
    if (st != stOk) {
      logErr(st, LOGSRC, __LINE__, catId);
    } else {
      logFmt(logDetail, LOGSRC, __LINE__, "ls: rlc - catalog reloaded and replaced; ID:%lu mod:%lu modBy:%#010lx %lubit",
             catId, fresh.modified, fresh.modifiedBy, (fresh.catOptions & catOptionSaved) ? 64u : 32u);
    }
  } else if (ours) {
    feClose(fd);
  }
  memFreeFDA(&entries);
  memFreeDA(&path);
  memFreeDA(&name);
  return st;
}

// Compares the catalog in memory with its file and picks the kind of save: stOk for the usual one,
// stCatWholeFile to write everything, stCatChangedOnDisk to reload first. The catalog itself is
// not changed.
statusCode lsCheckCatalog(CatHeader* header) {
  if (!header) return stFail;
  const uint32_t catId = header->catalogId;
  logMsg(logDetail, "checking catalog", catId, header->modifiedBy, LOGSRC, __LINE__);
  const uint16_t changed = dbHdrLoad(header->changedFlags);
  // Compares the combined flags as a number. This works as long as the header and text flags
  // together stay below catChangedItems.
  const bool small = changed < catChangedItems;
  uint64_t records = 0;
  // With item data loaded, the records must match the header's item count. Without it, just a
  // catalog of 0 items is complete, so an unloaded one with 20 items is not.
  const bool complete = dbCatDataCounts(header, &records) ? records == header->itemCount : header->itemCount == 0;
  // The answer when the file can't be opened or read: a complete catalog can be written out from
  // memory, an incomplete one lacks the items for that.
  const statusCode unreadable = complete ? stCatWholeFile : stCatChangedOnDisk;

  strBlock name = dbCatText(catId, ceFileName);
  strBlock path = dbCatFilePath(catId);
  pf::fileHandle fd = pf::noFile;
  statusCode st = strLength(name) && strLength(path) ? feOpen(path, &fd, true, 0, false) : statusCode{stFail};
  if (st != stOk) logErr(st, LOGSRC, __LINE__, catId);
  CatHeader file{};
  if (st == stOk) st = loadCatHeader(fd, false, &file, false, &path);
  feClose(fd);
  memFreeDA(&name);
  memFreeDA(&path);
  if (st != stOk) return unreadable;

  // With no changes here, a different count or size also makes the file newer, whatever its time.
  // With changes pending, the saved time alone decides.
  const bool newer = file.modified > header->modified ||
                     (changed == 0 && (file.itemCount != header->itemCount || file.ceSize != header->ceSize ||
                                       file.inSize != header->inSize));
  // The size of the texts (ceSize) is left out, as texts may differ without the items differing.
  const bool sameShape = file.itemCount == header->itemCount && file.inSize == header->inSize &&
                         (file.flags & kShapeMask) == (header->flags & kShapeMask);
  // The order of these tests matters. A label changed here while the file was saved 60 seconds
  // later with the same shape ends at the second test with stOk, although it is also newer and
  // would otherwise reach the third.
  if (newer && !sameShape && !complete) return stCatChangedOnDisk;
  if (small && sameShape) return stOk;
  if (newer && complete) return stCatWholeFile;
  return stOk;
}

// Points a catalog at a new location, taken from given or, if that is null or empty, from a folder
// dialog. Nothing is changed until a volume is found for the path; then come the summary, the
// texts, the save and the event.
statusCode lsReconnectCatalog(uint32_t catId, const strBlock* given) {
  strBlock path = given && strLength(*given) ? strDuplicate(*given) : strBlock{};
  if (!strLength(path)) {
    memFreeDA(&path);
    strBlock none = strFromView(u"");
    const bool chosen = uiUp().chooseFolder(&path, kStrIdChooseNewLocation, none);
    memFreeDA(&none);
    if (!chosen || !strLength(path)) {
      memFreeDA(&path);
      return stFail;
    }
  }
  logMsgStr(logNormal, path, "reconnecting catalog to new path...", 0, catId, 0, LOGSRC, __LINE__);
  if (strView(path).back() != u'/') strAppendView(&path, u"/");
  lsVolumeFacts v{};
  if (lsVolumeUp().volumeOf(path, &v) != stOk) {
    logMsgStr(logNormal, path, "reconnecting catalog: no mounted volume holds the path ", 0, catId, 0, LOGSRC,
              __LINE__);
    lsFreeVolumeFacts(&v);
    memFreeDA(&path);
    return stFail;
  }
  // Below its volume's root: inside the mount point and not the mount point itself.
  std::u16string root(strView(v.root)), place(strView(path));
  while (root.size() > 1 && root.back() == u'/') root.pop_back();
  while (place.size() > 1 && place.back() == u'/') place.pop_back();
  const bool below = place != root && strIsInFolder(place, root, 1);

  catSummary sum{};
  statusCode st = dbCatSummary(catId, &sum);
  if (st == stOk) {
    sum.capacity = v.totalBytes;
    sum.freeBytes = v.freeBytes;
    sum.fileSystem = v.fileSystemCode;
    const int kind = cnvMediaKind(static_cast<int>(v.driveType), v.totalBytes);
    // A negative kind means the drive gives no answer, and the catalog keeps the medium kind it
    // had.
    if (kind >= 0) sum.mediumKind = static_cast<uint32_t>(kind);
    sum.flags = below ? sum.flags | catFlagFolderCatalog : sum.flags & ~catFlagFolderCatalog;
    st = dbSetCatSummary(sum);
  }
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__, catId);
    lsFreeVolumeFacts(&v);
    memFreeDA(&path);
    return st;
  }
  dbCatMarkChanged(catId, catChangedHeader);

  // On a network share the share's name takes the place of the volume name.
  setOrDelete(catId, ceVolumeName, strLength(v.uncShare) ? v.uncShare : v.volumeName);
  setOrDelete(catId, ceUncRoot, v.uncPath);
  // The start path is what follows the root and its slash: root "/mnt/disk" (9 characters) and
  // place "/mnt/disk/photos" give "photos" from position 10. The root "/" already is the slash, so
  // 1 is skipped; skipping 2 would cut the first letter. At the root itself the text is empty and
  // the entry is deleted.
  strBlock start = below ? dbStartPathToStored(std::u16string_view(place).substr(root == u"/" ? 1 : root.size() + 1))
                         : strBlock{};
  setOrDelete(catId, ceStartPath, start);
  memFreeDA(&start);
  // Removed before the new id is asked for, so that the old disk's id does not remain when the new
  // disk has none.
  dbDeleteCatNameEntry(catId, ceDiskId);
  strBlock disk = lsVolumeUp().diskId(path);
  if (strLength(disk)) setOrDelete(catId, ceDiskId, disk);
  memFreeDA(&disk);
  dbDeleteCatNameEntry(catId, cePreferredPath);
  lsFreeVolumeFacts(&v);
  memFreeDA(&path);

  dbCatMarkChanged(catId, catChangedTexts);
  // A failed save does not undo the changes made in the database above; the caller gets the save's
  // status and no change event is posted.
  st = dbSaveCatalog(catId, nullptr);
  if (st != stOk) {
    logMsg(logNormal, "reconnect of catalog failed! could not save changed catFile!", st, 0, LOGSRC, __LINE__);
    uiUp().showError(saveFailedCatalog);
    return st;
  }
  uiUp().beep(uiSoundInformation);
  Token t = dbCatToken(catId);
  shellUp().postMessage(appEventObjectChanged, &t, 0);
  return stOk;
}

// catalogFile: catalog folders on disk, their folder-info files, and the records that belong to them.
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "catalogfiles/catalogFile.h"
#include "core/byteOrder.h"
#include "core/conversion.h"
#include "core/log.h"
#include "core/upcalls.h"
#include "database/dbCatFolders.h"
#include "database/dbCodes.h"
#include "database/dbTokenPath.h"
#include "database/tokenEngine.h"
#include "platform/files.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/systemInfo.h"

namespace {

std::atomic<statusCode> g_createFailure{stOk};

std::u16string withoutSlash(std::u16string p) {
  while (p.size() > 1 && p.back() == u'/') p.pop_back();
  return p;
}

// Opens one of the two names for reading; a sharing violation is retried
// four times, 10 ms apart.
statusCode openInfo(const std::u16string& folder, const char* name, pf::fileHandle* fd) {
  strBlock path = strFromView(lsWithSlash(folder) + strTakeText(strFromFileName(name)));
  statusCode st = stFail;
  for (int attempt = 0; attempt < 5; ++attempt) {
    st = feOpen(path, fd, false, 0, false);
    if (st != stSharingViolation) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  memFreeDA(&path);
  if (st == stOk || st == stFileNotFound || st == stAccessDenied || st == stSharingViolation) return st;
  return stFail;
}

}  // namespace

std::u16string lsWithSlash(std::u16string p) {
  if (p.empty() || p.back() != u'/') p += u'/';
  return p;
}

uint32_t lsLocalRwTime(const timespec& t) { return cnvWinFileTime2RwTime(feTimespecToFileTime(t), true); }

void lsFolderInfoToBytes(const folderInfo& info, uint8_t out[lsFolderInfoSize]) {
  std::memset(out, 0, lsFolderInfoSize);
  putBE16(out, info.label);
  out[2] = info.byteA;
  const std::string text = cnvTextToMacRoman(info.text, 255);
  out[3] = static_cast<uint8_t>(text.size());
  std::memcpy(out + 4, text.data(), text.size());
  out[259] = info.byteB;
  putBE32(out + 260, info.stamp);
  // The second stamp is read, and written as zero.
}

bool lsFolderInfoFromBytes(const uint8_t* bytes, uint64_t n, folderInfo* out) {
  if (!bytes || !out || n < lsFolderInfoSize) return false;
  out->label = getBE16(bytes);
  out->byteA = bytes[2];
  out->text = cnvMacRomanToText(bytes + 4, bytes[3]);  // at most 255 bytes: inside the record
  out->byteB = bytes[259];
  out->stamp = getBE32(bytes + 260);
  out->secondStamp = getBE32(bytes + 520);
  return true;
}

statusCode lsReadFolderInfo(const strBlock& folder, folderInfo* info, uint32_t* time) {
  const std::u16string dir(strView(folder));
  pf::fileHandle fd = pf::noFile;
  statusCode st = openInfo(dir, lsFolderInfoName, &fd);
  if (st != stOk) st = openInfo(dir, lsFolderInfoOldName, &fd);
  if (st != stOk) return st;
  if (info) {
    uint8_t bytes[lsFolderInfoSize];
    st = readFile(fd, 0, lsFolderInfoSize, bytes, true);
    if (st == stOk && !lsFolderInfoFromBytes(bytes, lsFolderInfoSize, info)) st = stFail;
  }
  if (time) {
    pf::fileInfo fi;
    *time = pf::infoOfHandle(fd, &fi) == pf::errSuccess ? lsLocalRwTime(fi.modified) : 0;
  }
  feClose(fd);
  return st;
}

void lsInjectFolderInfoCreateFailure(statusCode st) { g_createFailure.store(st); }

statusCode lsWriteFolderInfo(uint32_t folderId) {
  folderInfo info;
  info.text = strTakeText(dbCatFldText(folderId, cfComment));
  catFld* r = nullptr;
  if (dbFindCatFld(folderId, &r) != stOk) {
    logErr(stNotFound, LOGSRC, __LINE__, folderId);
    logMsg(logDetail, "catFolderPtr not found...", folderId, 0, LOGSRC, __LINE__);
    return stFail;
  }
  const catFld rec = dbCatFldCopy(*r);
  info.label = static_cast<uint16_t>(rec.label);
  info.byteA = rec.infoByteA;
  info.byteB = rec.expanded;
  info.stamp = rec.folderStamp;
  const std::u16string folder = strTakeText(dbTokenPath(tokenCatFolder(folderId), true));
  if (folder.empty()) return stFail;
  uint8_t bytes[lsFolderInfoSize];
  lsFolderInfoToBytes(info, bytes);

  strBlock path = strFromView(lsWithSlash(folder) + strTakeText(strFromFileName(lsFolderInfoName)));
  pf::fileHandle fd = pf::noFile;
  statusCode st = g_createFailure.load();
  if (st == stOk) {
    st = feOpen(path, &fd, true, 0, false);
    if (st == stFileNotFound) st = feCreate(path, &fd, true, false);
  }
  if (st != stOk) {
    // A folder we may not write in (a read-only share): the folder goes on without the file.
    logMsgStr(logDetail, strDuplicateTemp(path), "lsWriteFolderInfo: could not create ", 0, st, folderId, LOGSRC,
              __LINE__);
    memFreeDA(&path);
    return stOk;
  }
  memFreeDA(&path);
  st = feW2f(fd, 0, lsFolderInfoSize, bytes);
  if (st == stOk) st = feTruncate(fd, lsFolderInfoSize);
  feClose(fd);
  if (st != stOk) logErr(st, LOGSRC, __LINE__, folderId);
  return st;
}

statusCode lsDeleteFolderInfo(const strBlock& folder) {
  strBlock path = strFromView(lsWithSlash(std::u16string(strView(folder))) + strTakeText(strFromFileName(lsFolderInfoName)));
  statusCode st = feDelete(path, false);
  if (st != stOk) logErr(st, LOGSRC, __LINE__);
  return st;
}

uint32_t lsNewFolderStamp(std::u16string_view text) {
  const std::string bytes = strViewToUtf8(text);
  return cnvNowRwTime(true) + __builtin_bswap32(uWeightedSum(bytes.c_str()));
}

statusCode lsNewCatFldFromDisk(const strBlock& folder, uint32_t parentFolderId, uint32_t* newId) {
  const std::u16string path = withoutSlash(std::u16string(strView(folder)));
  const std::string bytes = strToFileName(path);
  pf::fileInfo fi;
  if (path.empty() || pf::infoOfPath(bytes.c_str(), &fi) != pf::errSuccess || !fi.isFolder) return stFail;
  const std::u16string name = path.substr(path.find_last_of(u'/') + 1);
  if (name.empty() || name == u"." || name == u"..") return stFail;

  catFld r{};
  folderInfo info;
  uint32_t infoTime = 0;
  strBlock p = strFromView(path);
  bool writeInfo = lsReadFolderInfo(p, &info, &infoTime) != stOk;
  memFreeDA(&p);
  if (!writeInfo) {
    r.label = info.label;
    r.infoByteA = info.byteA;
    r.expanded = info.byteB;
    r.folderStamp = info.stamp;
    r.infoWord = info.secondStamp;
    r.infoDate = infoTime;
  } else {
    info = folderInfo{};
  }
  if (writeInfo || r.folderStamp == 0 || r.folderStamp == 0xFFFFFFFFu) {
    r.folderStamp = lsNewFolderStamp(path);
    writeInfo = true;
  }
  r.folderId = dbNextCatFldId();
  r.parentId = parentFolderId;
  r.created = lsLocalRwTime(fi.created);
  r.modified = lsLocalRwTime(fi.modified);
  r.editable = 1;
  statusCode st = dbAddCatFld(r);
  if (st == stOk) st = dbSetCatFldText(r.folderId, cfName, name);
  if (st == stOk && !info.text.empty()) st = dbSetCatFldText(r.folderId, cfComment, info.text);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__, r.folderId);
    return st;
  }
  if (writeInfo && (st = lsWriteFolderInfo(r.folderId)) != stOk) {
    logErr(st, LOGSRC, __LINE__, r.folderId);
    return st;
  }
  Token t = tokenCatFolder(r.folderId);
  shellUp().postMessage(appEventCatFolderAdded, &t, 0);
  if (newId) *newId = r.folderId;
  return stOk;
}

bool lsScoreCatFld(uint32_t, const catFld& candidate, const catFldOnDisk& d, uint32_t* folderId) {
  const catFld c = dbCatFldCopy(candidate);
  const bool linked = c.locked != 0 && !strTakeText(dbCatFldText(c.folderId, cfShortcutTarget)).empty();
  if (linked != d.linked) return true;
  int score = (c.folderStamp == d.record.folderStamp ? 3 : 0) + (c.created == d.record.created ? 1 : 0) +
              (c.modified == d.record.modified ? 2 : 0) + (c.label == d.record.label ? 1 : 0);
  if (score > 0) {
    if (strTakeText(dbCatFldText(c.folderId, cfName)) == d.name) score += 3;
    if (d.linked) {
      const std::u16string shortcut = strTakeText(dbCatFldText(c.folderId, cfShortcutTarget));
      // The candidate's path through its shortcut, and the folder it reaches.
      const std::u16string at = lsWithSlash(strTakeText(dbTokenPath(tokenCatFolder(c.folderId), false)));
      if (!at.empty()) score = at == lsWithSlash(d.path) ? score + 3 : 0;
      score = shortcut.empty() || withoutSlash(shortcut) != withoutSlash(d.secondPath) ? 0 : score + 3;
    } else {
      const std::u16string at = strTakeText(dbTokenPath(tokenCatFolder(c.folderId), true));
      if (!at.empty()) score = lsWithSlash(at) == lsWithSlash(d.path) ? score + 3 : 0;
    }
  }
  if (score <= 4) return true;
  if (folderId) *folderId = c.folderId;
  return false;
}

statusCode lsFindCatFldOnDisk(const strBlock& folder, int64_t override, uint32_t* folderId,
                              const strBlock* secondPath) {
  catFldOnDisk d;
  d.path = lsWithSlash(std::u16string(strView(folder)));
  if (secondPath && strLength(*secondPath)) {
    d.secondPath = strView(*secondPath);
    d.linked = true;
  }
  const std::u16string examined = withoutSlash(d.linked ? d.secondPath : d.path);
  d.name = examined.substr(examined.find_last_of(u'/') + 1);
  pf::fileInfo fi;
  if (pf::infoOfPath(strToFileName(examined).c_str(), &fi) != pf::errSuccess || !fi.isFolder) {
    logErr(stFileNotFound, LOGSRC, __LINE__);
    logMsgStr(logNormal, strFromView(examined, true), "lsFindCatFldOnDisk: folder not found ", 0, 0, 0, LOGSRC,
              __LINE__);
    return stFail;
  }
  folderInfo info;
  strBlock p = strFromView(examined);
  const bool hadInfo = lsReadFolderInfo(p, &info, nullptr) == stOk;
  memFreeDA(&p);
  if (hadInfo) {
    d.record.label = info.label;
    d.record.infoByteA = info.byteA;
    d.record.expanded = info.byteB;
    d.record.folderStamp = info.stamp;
    d.record.infoWord = info.secondStamp;
  }
  if (override != -1) d.record.infoWord = __builtin_bswap32(static_cast<uint32_t>(override));
  d.record.created = lsLocalRwTime(fi.created);
  d.record.modified = lsLocalRwTime(fi.modified);

  uint32_t found = dbNoFolder, index = 0;
  for (const auto& [id, parent] : dbCatFldLinks()) {
    (void)parent;
    catFld* r = nullptr;
    if (dbFindCatFld(id, &r) != stOk) continue;
    if (!lsScoreCatFld(index++, *r, d, &found)) break;
  }
  if (found == dbNoFolder) return stNotFound;
  if (folderId) *folderId = found;
  if (!hadInfo) lsWriteFolderInfo(found);
  return stOk;
}

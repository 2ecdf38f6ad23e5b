// Module scan: the depth-first folder walk over the scanned root.
#include "scan/scanWalk.h"

#include <string>
#include <utility>

#include "catalogfiles/blobSection.h"
#include "core/log.h"
#include "core/serviceTable.h"
#include "database/dbSettings.h"
#include "platform/files.h"
#include "platform/sysInfo.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "scan/scanEntries.h"
#include "scan/scanGuards.h"
#include "scan/scanHooks.h"
#include "scan/scanInFlight.h"
#include "scan/scanQuickUpdate.h"
#include "scan/scanRead.h"
#include "system/fileTypeEngine.h"
#include "system/uiServices.h"

namespace {

using view = std::u16string_view;

constexpr statusCode stRar5 = 22802;  // an archive of the RAR 5 format

// The pointer leads into the table's own storage. Reading an archive or walking a subfolder
// appends rows, so the callers copy the item before such a call and fetch it again afterwards
// instead of keeping the pointer.
itemInfo* itemAt(scanOwned& own, uint64_t row) { return static_cast<itemInfo*>(memAtDA(&own.itemTable, row)); }

// The archive kind's switch, reader and failure text.
struct archiveKind {
  bool open;
  uint32_t reader;
  const char* failure;
};
archiveKind kindOf(uint32_t kind, const scanForm& f) {
  switch (kind) {
    case scnArcZip:
      // Zip goes to 7-Zip when both switches are on; with use7zip alone it stays with the zip
      // reader. Whether zips are listed at all still hangs on arcZip.
      return {f.arcZip != 0, f.use7zip && f.readZipWith7zip ? scnRead7zip : scnReadZip, "Zip-File-Scan failed: "};
    case scnArcCab: return {f.arcCab != 0, scnReadCab, "CabFile-Scan failed:"};
    case scnArcTar: return {f.arcTar != 0, scnReadTar, "TarFile-Scan failed:"};
    case scnArcRar: return {f.arcRar != 0, scnReadRar, "Rar-File-Scan failed:"};
    case scnArcArj:
    case scnArcLzh:
    case scnArcImage:
    case scnArc7z:
    case scnArcGz: return {f.use7zip != 0, scnRead7zip, "7ZipFile-Scan failed:"};
    default: return {false, 0, ""};
  }
}

void keepFailed(ScanRecord* r, uint32_t itemId) {
  if (!r->keepFailed) return;
  scanOwned& own = *r->own;
  if (!own.failedFiles.data) memInitDA(&own.failedFiles, sizeof(uint32_t), 100, false);
  memAppendDA(&own.failedFiles, &itemId);
}

// Lists the archive of the item below it; the running status.
statusCode listArchive(ScanRecord* r, uint64_t row, const strBlock& path, uint64_t* own, statusCode running) {
  scanOwned& o = *r->own;
  const itemInfo item = *itemAt(o, row);
  const archiveKind k = kindOf(item.flags & itemFlagArchiveKindMask, r->form);
  if (!k.open) return running;
  const std::string file = strToFileName(path);
  pf::fileHandle fd = pf::noFile;
  if (pf::openFile(file.c_str(), pf::openRead, &fd) != pf::errSuccess) {
    const uint32_t e = pf::lastError();
    // A vanished archive is handed up as not found, which scnWalkFolder counts as missing; it is
    // neither logged here nor added to the failed files.
    if (e == pf::errFileNotFound || e == pf::errPathNotFound) return stFileNotFound;
    scnLogPath(logNormal, "archive file could not be opened... ", path, r->itemCount, int64_t(e), true);
    keepFailed(r, item.itemId);
    return running;
  }
  const uint32_t started = pf::tickCount();
  if (uiProgressUp().folderText(r->progressId, path) == stCancelled) {
    // The reader has not been given the descriptor yet, so it is closed here.
    pf::closeFile(fd);
    return stCancelled;
  }
  const scnArchiveHooks& a = scnArchivesUp();
  uint32_t count = 0, reader = k.reader;
  uint64_t total = 0;
  if (reader == scnReadRar && optGetInt(prfLoggingLevel) >= 1) a.logRarKind(path);
  // The reader takes over fd and has to close it whatever the outcome, as noReader does; there is
  // no close after this call.
  statusCode st = a.read(reader, fd, item.itemId, r, &count, &total);
  if (st == stRar5 && r->form.use7zip) {
    reader = scnRead7zip;
    // The first reader has used up the descriptor, so the file is opened anew. If that fails, st
    // is still stRar5 and the archive is recorded as failed.
    if (pf::openFile(file.c_str(), pf::openRead, &fd) == pf::errSuccess) st = a.read(reader, fd, item.itemId, r, &count, &total);
  }
  const bool sevenZip = reader == scnRead7zip;
  if (st != stOk) {
    scnLogPath(logNormal, k.failure, path, st, r->itemCount);
    keepFailed(r, item.itemId);
  } else {
    // Own bytes swap the file's size for the entries' total, before size is overwritten: a
    // 10,000,000-byte zip with 30,000,000 bytes of entries adds 20,000,000. With a smaller total
    // the unsigned difference wraps, and the addition still comes out right.
    itemInfo* it = itemAt(o, row);
    *own += total - it->size;
    it->size = total;
    it->flags |= itemFlagFolder;
    it->typeCode = count;
    ++r->counters.archivesListed;
    if (sevenZip) ++r->counters.archives7zip;
    r->counters.archiveEntries += count;
    uiProgressUp().countText(r->progressId, r->itemCount);
  }
  const uint32_t ms = pf::tickCount() - started;
  r->counters.archiveMs += ms;
  if (sevenZip) r->counters.archive7zipMs += ms;
  return st == stOk ? statusCode(stOk) : running;
}

statusCode noReader(uint32_t, pf::fileHandle file, uint32_t, ScanRecord*, uint32_t*, uint64_t*) {
  pf::closeFile(file);
  return stFail;
}
void noRarKind(const strBlock&) {}
bool noSevenZip() { return false; }

constinit serviceTable<scnArchiveHooks> g_archives{{noReader, noRarKind, noSevenZip}};

}  // namespace

const scnArchiveHooks& scnArchivesUp() { return g_archives.get(); }
void scnSetArchiveHooks(const scnArchiveHooks* t) { g_archives.set(t); }

statusCode scnWalkFolder(uint16_t depth, uint32_t folderId, uint32_t* itemCount, ScanRecord* r, uint64_t sizes[2]) {
  *itemCount = 0;
  sizes[0] = sizes[1] = 0;
  if (!r || !r->own) return stFail;
  const int limit = r->form.folderDepth;
  // The root has depth 0, so a limit of 1 lists the root alone and its subfolders keep size and
  // count 0. Zero or less means no limit.
  if (limit > 0 && depth >= limit) return stOk;
  scanOwned& own = *r->own;
  FDA names{};
  if (memInitFDA(&names, 4096, true) != stOk) return stNoMemory;
  if (logLevelWritten(logDetail))
    scnLogPath(logDetail, "scanning folder: ", own.currentFolder, r->itemCount, r->folderCount);

  // The listing appends this folder's direct items from here on. Together with lastRow, taken
  // before the descent, it bounds the loop, so rows added by subfolders and archives are left to
  // the calls that made them.
  const uint64_t firstRow = own.itemTable.data ? own.itemTable.count : 0;
  uint32_t n = 0, k = 0;
  uint64_t b = 0;
  const statusCode s = scanLsf(folderId, &n, &k, &b, r, &names);
  uint32_t missing = 0;
  if (s != stOk) scnLogPath(logNormal, "scnWalkFolder: folder not listed: ", own.currentFolder, s, 0);
  if (scnStopStatus(s, *r)) {
    memFreeFDA(&names);
    *itemCount = n;
    sizes[0] = b;
    return s;
  }
  // A listing that broke off counts once; what it listed is walked.
  if (s == stFileNotFound) ++missing;
  uiProgressUp().countText(r->progressId, r->itemCount);
  r->folderCount += k;
  uint64_t total = b, ownBytes = b;
  statusCode running = s == stFileNotFound ? statusCode(stOk) : s;

  dbsSnapshotPtr hold;
  const dbsSnapshot& settings = scnSettings(*r, &hold);
  const uint64_t lastRow = own.itemTable.data ? own.itemTable.count : 0;
  for (uint64_t row = firstRow; row < lastRow; ++row) {
    const itemInfo item = *itemAt(own, row);
    if (!(item.flags & (uint32_t(itemFlagFolder) | itemFlagArchive))) continue;
    uint8_t* d = nullptr;
    uint32_t len = 0;
    // len is in bytes; below 2 there is not one UTF-16 unit, and the entry is passed over.
    if (memGetFDA(&names, item.itemId, scnNameStoreType, &len, &d) != stOk || len < 2) continue;
    const std::u16string name(reinterpret_cast<const char16_t*>(d), len / 2);
    // The path grows in place and is cut back to this length after the entry, also ahead of the
    // break, so the caller finds its own path again.
    const uint64_t keep = own.currentFolder.count;
    // A root of "/" already ends in the separator and must not get a second.
    const view cur = strView(own.currentFolder);
    if (cur.empty() || cur.back() != u'/') strAppendView(&own.currentFolder, u"/");
    strAppendView(&own.currentFolder, name);
    const strBlock& path = own.currentFolder;

    if (dbsIgnoreFolder(settings, name)) {
      scnLogPath(logNormal, "folder skipped due to databaseSettings.xml - ", path, 0, 0);
    } else if (scnIgnoreFolderName(name, r->form, strView(path))) {
      scnLogPath(logNormal, "folder skipped due to scnIgnoreFolderName - ", path, 0, 0);
    } else if (item.flags & itemFlagFolder) {
      statusCode c = uiProgressUp().folderText(r->progressId, path);
      uint32_t childCount = 0;
      uint64_t child[2] = {0, 0};
      if (c == stOk) c = scnWalkFolder(uint16_t(depth + 1), item.itemId, &childCount, r, child);
      if (c != stOk) logErr(c, LOGSRC, __LINE__);
      // A cancelled subfolder still hands over what it had summed; another stopping status leaves
      // the item as listed.
      if (c == stOk || c == stCancelled || !scnStopStatus(c, *r)) {
        itemInfo* it = itemAt(own, row);
        it->size = child[0];
        it->typeCode = childCount;
        if (r->isUpdate) {
          statusCode q = stOk;
          scnQuickUpdateReuse(it, r, path, name, 0, true, false, &q);
        }
        total += child[0];
      }
      running = c;
    } else {
      // Only ownBytes can change here: total keeps the archive at its file size.
      running = listArchive(r, row, path, &ownBytes, running);
    }
    own.currentFolder.count = keep;
    // Missing entries are counted before the status is cleared for the next entry. With
    // prfScnFileNotFoundIsScanError on, the loss is reported upwards, and each parent counts it
    // again.
    if (running == stFileNotFound) ++missing;
    if (scnStopStatus(running, *r)) break;
    running = stOk;
  }
  r->missingFolders += missing;
  // The previews written below the upper folders reach the disk; a folder
  // that added none has nothing to flush.
  if (depth >= 1 && depth <= 3 && own.previewWriter && own.previewWriter->tempFile != pf::noFile &&
      own.previewWriter->total != own.syncedPreviewBytes) {
    pf::syncFile(own.previewWriter->tempFile);
    own.syncedPreviewBytes = own.previewWriter->total;
  }
  // The size guard's refusal ends the walk too: the 32-bit catalog stays writable.
  const statusCode guard = scnSizeGuard(r);
  // The earliest trouble wins, and the free space is checked only when walk and size guard are
  // both fine.
  statusCode result = running != stOk ? running : guard != stOk ? guard : scnCheckFreeSpace(r);
  memFreeFDA(&names);
  // The walk is over: the helpers' generator instances stop while the
  // catalog is made; the scan waits for them at its end.
  if (depth == 0) scnFlightFinish(r);
  *itemCount = n;
  sizes[0] = total;
  sizes[1] = ownBytes;
  // A stopping status outranks missing folders, which by the option end as stFileNotFound or as
  // success.
  if (scnStopStatus(result, *r)) return result;
  if (result == stFileNotFound || missing) return optGetBool(prfScnFileNotFoundIsScanError) ? stFileNotFound : stOk;
  return result;
}

// archiveScan: the scan's archive readers by reader kind, over the scan's catalog.
#include "catalogmedia/archiveScan.h"

#include "archives/cabLister.h"
#include "archives/rarArchive.h"
#include "archives/sevenZipEngine.h"
#include "archives/tarLister.h"
#include "archives/zipLister.h"
#include "core/log.h"
#include "database/database.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "scan/scan.h"
#include "scan/scanHooks.h"

namespace {

// The format code in the low byte of the archive item's flags.
uint32_t archiveFormatOf(ScanRecord* r, uint32_t itemId) {
  // A missing item gives 0. For a found one, flags such as 0x80000007 come down to 7, the same low
  // byte in which addMember puts a member's format.
  int64_t row = -1;
  if (memFindDA(&r->own->itemTable, itemId, &row) != stOk || row < 0) return 0;
  return reinterpret_cast<const itemInfo*>(r->own->itemTable.data)[row].flags & 0xFF;
}

void logRarKind(const strBlock& path) {
  uint16_t kind = 0;
  rarOpenKind(pf::noFile, &kind, &path);
}

// Constant data with static lifetime: arcRegisterScanHooks hands out its address, which therefore
// stays valid for the whole run.
constinit const scnArchiveHooks g_hooks{arcReadArchive, logRarKind, szeAvailable};

// The pointer leads into the table's own storage, which an append may move, so look the row up
// again after adding an item instead of keeping the pointer.
itemInfo* rowOf(DA* table, uint32_t id) {
  int64_t row = -1;
  if (memFindDA(table, id, &row) != stOk || row < 0) return nullptr;
  return reinterpret_cast<itemInfo*>(table->data) + row;
}

}  // namespace

const strBlock& scanArchiveSink::archivePath() const { return r_->own->currentFolder; }
bool scanArchiveSink::ignoreInvisible() const { return r_->form.ignoreInvisible; }
bool scanArchiveSink::packagesAsFiles() const { return r_->form.packagesAsFiles; }
uint32_t scanArchiveSink::itemCount() const { return r_->itemCount; }

// The folder cache holds nothing usable until this has run, so it comes before folderForPath, and
// endFolders releases what it set up.
statusCode scanArchiveSink::beginFolders(uint32_t archiveId, char separator) {
  return fcInit(&folders_, archiveId, separator);
}

void scanArchiveSink::endFolders() { fcFree(&folders_); }

statusCode scanArchiveSink::folderForPath(std::string_view path, uint32_t* id, uint32_t flags, rwTime date) {
  return fcFolderForPath(r_, &folders_, path, id, flags, date);
}

// Stores the name first, then the row, and raises itemCount last. A failure at either store leaves
// the count as it was, so the next member takes the same id again.
statusCode scanArchiveSink::addMember(uint32_t archiveId, uint32_t format, const arcMember& m) {
  scanOwned& own = *r_->own;
  const uint32_t id = r_->itemCount + 1;
  statusCode st = memAFDae(&own.itemData, id, ieName, uint32_t(m.name.size()), m.name.data());
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__, id);
    return st;
  }
  itemInfo item{};
  item.itemId = id;
  item.parentId = m.parentId;
  item.size = m.size;
  item.flags = arcMemberFlag | format;
  item.typeCode = m.type;
  item.creator = m.creator;
  item.created = m.created;
  item.modified = m.modified;
  st = memAppendDA(&own.itemTable, &item);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__, id, r_->itemCount);
    // Without its row the name would belong to no item, and the next member, which gets this id,
    // would meet it.
    memDeleteFDA(&own.itemData, id, ieName);
    return st;
  }
  r_->itemCount = id;

  // The folder counts its new child; the folders up to the archive item its size.
  uint32_t at = m.parentId;
  // A member directly in the archive skips the loop. For x/y/z.txt of 7 bytes, y gains one child
  // and 7 bytes, while x gains only the 7 bytes; the archive item itself is not touched here.
  bool direct = true;
  while (at != archiveId) {
    itemInfo* folder = rowOf(&own.itemTable, at);
    if (!folder) break;
    if (direct) ++folder->typeCode;
    direct = false;
    folder->size += m.size;
    // A folder that is its own parent would keep the walk going for ever.
    if (folder->parentId == at) break;
    at = folder->parentId;
  }
  return stOk;
}

statusCode scanArchiveSink::setComment(uint32_t archiveId, std::string_view text) {
  scanOwned& own = *r_->own;
  const statusCode st = memChFDA(&own.itemData, archiveId, ieComment, uint32_t(text.size()), text.data());
  if (st != stOk) return st;
  // The flag follows the stored text, so a failed store never leaves an item marked as having a
  // comment.
  if (itemInfo* archive = rowOf(&own.itemTable, archiveId)) archive->flags |= itemFlagComment;
  return stOk;
}

statusCode arcReadArchive(uint32_t reader, pf::fileHandle file, uint32_t itemId, ScanRecord* r, uint32_t* count,
                          uint64_t* total) {
  scanArchiveSink sink(r);
  switch (reader) {
    case scnReadZip: return zipScanArchive(&sink, file, itemId, count, total);
    case scnReadCab: return cabListArchive(&sink, file, itemId, count, total);
    case scnReadTar: return tarReadArchive(&sink, file, itemId, count, total);
    case scnReadRar: return rarScan(&sink, file, itemId, count, total);
    // Only this lister is told the format, read from the item's flags, because it serves several
    // of them.
    case scnRead7zip: return szeReadArchive(&sink, file, itemId, archiveFormatOf(r, itemId), count, total);
    default:
      pf::closeFile(file);
      return stFail;
  }
}

void arcRegisterScanHooks() { scnSetArchiveHooks(&g_hooks); }

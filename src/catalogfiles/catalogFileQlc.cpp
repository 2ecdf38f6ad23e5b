// catalogFile: the quick launch cache, a copy of the catalog database's registries for a quick start.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "catalogfiles/catalogFile.h"
#include "core/byteOrder.h"
#include "core/conversion.h"
#include "core/lockLoop.h"
#include "core/log.h"
#include "database/dbCatNames.h"
#include "database/dbTokenPath.h"
#include "database/dbUnload.h"
#include "platform/files.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/memoryFiles.h"

namespace {

// The first four bytes of the cache. lsQlcFromBytes compares them before it reads a single field,
// so a foreign file is turned away at once.
constexpr uint8_t kMagic[4] = {'C', 'Q', 'V', 'H'};
// kCheck1 sits at byte 20, before the counts, and kCheck2 at byte 56, behind them. The reader
// wants both in place before it uses the block sizes stored between them.
constexpr uint32_t kCheck1 = 0xB2B3ABB2;
constexpr uint32_t kCheck2 = 0xA6A6A6A6;
constexpr uint8_t kWordBits = 64;
// The path starts right behind kCheck2, which takes bytes 56 to 59, and fills the header with
// 16-bit units up to its zero terminator.
constexpr uint32_t kPathOffset = 60;

// stOk means that nothing is injected. Any other value replaces the result of the writes that
// follow the header in writeWhole, and stays in force until stOk is set again.
std::atomic<statusCode> g_writeFailure{stOk};

// ---- the stored forms of the records ------------------------------------------------------

void folderToBytes(const catFld& r, uint8_t* b) {
  // Clearing the record first gives the skipped bytes a fixed value, so nothing left in the buffer
  // reaches the file.
  std::memset(b, 0, lsQlcFolderRecordSize);
  putLE32(b + 0, r.folderId);
  putLE32(b + 4, r.parentId);
  putLE32(b + 8, r.created);
  putLE32(b + 12, r.modified);
  putLE32(b + 16, r.folderStamp);
  putLE32(b + 20, r.infoWord);
  putLE32(b + 24, r.editable);
  putLE32(b + 28, r.label);
  putLE32(b + 32, r.infoDate);
  b[36] = r.infoByteA;
  b[37] = r.expanded;
  b[39] = r.locked;
  // 38 the AutoSync busy flag and 40 the mark belong to the running program: zero.
}

// The inverse of folderToBytes: the offsets here and there must change together. The busy flag and
// the mark are not read and stay zero from the initializer. A change of layout should also change
// the record size or the version stamp, as these are what lets the reader refuse an older file.
catFld folderFromBytes(const uint8_t* b) {
  catFld r{};
  r.folderId = getLE32(b + 0);
  r.parentId = getLE32(b + 4);
  r.created = getLE32(b + 8);
  r.modified = getLE32(b + 12);
  r.folderStamp = getLE32(b + 16);
  r.infoWord = getLE32(b + 20);
  r.editable = getLE32(b + 24);
  r.label = getLE32(b + 28);
  r.infoDate = getLE32(b + 32);
  r.infoByteA = b[36];
  r.expanded = b[37];
  r.locked = b[39];
  return r;
}

// Fields are packed without padding, so some 64-bit values start at offsets that are no multiple
// of 8, such as fileCount at 52. That is why each field goes through a put function instead of a
// copy of the whole struct.
void headerToBytes(const CatHeader& c, uint8_t* b) {
  std::memset(b, 0, lsQlcCatHeaderSize);
  putLE32(b + 0, c.catalogId);
  putLE32(b + 4, c.format);
  putLE64(b + 8, c.capacity);
  putLE64(b + 16, c.freeBytes);
  putLE32(b + 24, c.created);
  putLE32(b + 28, c.modified);
  putLE32(b + 32, c.updated);
  putLE32(b + 36, c.volumeCreated);
  putLE32(b + 40, c.volumeModified);
  putLE32(b + 44, c.mediumKind);
  putLE32(b + 48, c.fileSystem);
  putLE64(b + 52, c.fileCount);
  putLE64(b + 60, c.folderCount);
  putLE64(b + 68, c.itemCount);
  putLE32(b + 76, c.headerSize);
  putLE32(b + 80, c.ceSize);
  putLE32(b + 84, c.itemInfoSize);
  putLE64(b + 88, c.inSize);
  putLE64(b + 96, c.blobZoneSize);
  putLE32(b + 104, c.flags);
  putLE32(b + 108, c.createdBy);
  putLE32(b + 112, c.modifiedBy);
  putLE32(b + 116, c.updatedBy);
  putLE32(b + 120, c.catOptions);
  putLE32(b + 124, c.fileWord2);
  putLE32(b + 128, c.formatRevision);
  putLE32(b + 132, c.fileWord3);
  // The item table's descriptor keeps only its size words, which tell that
  // the catalog was loaded; the item data store and the BLOB index (184 and
  // 302), the busy word (280), the mark (298) and the online state (390,
  // 392) stay zero.
  putLE32(b + 136, c.itemTable.elementSize);
  // A capacity other than zero is what install later takes as the sign that this catalog's items
  // were in memory when the cache was stored.
  putLE64(b + 140, c.itemTable.capacity);
  putLE64(b + 148, c.itemTable.count);
  putLE32(b + 276, c.parentFolderId);
  putLE16(b + 282, c.changedFlags);
  putLE16(b + 284, c.fileAccess);
  putLE64(b + 286, c.catFileSize);
  b[294] = c.fileShort;
  b[295] = c.fileReadOnly;
  b[296] = c.viaShortcut;
  putLE64(b + 366, c.blobZoneOffset);
  putLE64(b + 374, c.usedSizeCache);
  putLE32(b + 382, c.lastUseTick);
  putLE32(b + 386, c.trackCountCache);
  putLE32(b + 396, c.uuidChecksum);
}

// Reads back what headerToBytes stored. The item table returned here has size words but no memory
// behind it, so it must not be used as a table. install notes the capacity and then puts an empty
// table in its place.
CatHeader headerFromBytes(const uint8_t* b) {
  CatHeader c{};
  c.catalogId = getLE32(b + 0);
  c.format = getLE32(b + 4);
  c.capacity = getLE64(b + 8);
  c.freeBytes = getLE64(b + 16);
  c.created = getLE32(b + 24);
  c.modified = getLE32(b + 28);
  c.updated = getLE32(b + 32);
  c.volumeCreated = getLE32(b + 36);
  c.volumeModified = getLE32(b + 40);
  c.mediumKind = getLE32(b + 44);
  c.fileSystem = getLE32(b + 48);
  c.fileCount = getLE64(b + 52);
  c.folderCount = getLE64(b + 60);
  c.itemCount = getLE64(b + 68);
  c.headerSize = getLE32(b + 76);
  c.ceSize = getLE32(b + 80);
  c.itemInfoSize = getLE32(b + 84);
  c.inSize = getLE64(b + 88);
  c.blobZoneSize = getLE64(b + 96);
  c.flags = getLE32(b + 104);
  c.createdBy = getLE32(b + 108);
  c.modifiedBy = getLE32(b + 112);
  c.updatedBy = getLE32(b + 116);
  c.catOptions = getLE32(b + 120);
  c.fileWord2 = getLE32(b + 124);
  c.formatRevision = getLE32(b + 128);
  c.fileWord3 = getLE32(b + 132);
  c.itemTable.elementSize = getLE32(b + 136);
  c.itemTable.capacity = getLE64(b + 140);
  c.itemTable.count = getLE64(b + 148);
  c.parentFolderId = getLE32(b + 276);
  c.changedFlags = getLE16(b + 282);
  c.fileAccess = getLE16(b + 284);
  c.catFileSize = getLE64(b + 286);
  c.fileShort = b[294];
  c.fileReadOnly = b[295];
  c.viaShortcut = b[296];
  c.blobZoneOffset = getLE64(b + 366);
  c.usedSizeCache = getLE64(b + 374);
  c.lastUseTick = getLE32(b + 382);
  c.trackCountCache = getLE32(b + 386);
  // The online state is set here and not read: its bytes are zero in the file, and zero would
  // differ from the -1 a fresh start needs here.
  c.onlineState = -1;
  c.onlineTick = 0xFFFFFFFFu;
  c.uuidChecksum = getLE32(b + 396);
  return c;
}

// Checks a block of texts as a store holds them: 0 with the ids it spans,
// else the check's failure. The block comes back without the empty
// duplicates the check drops.
statusCode checkTexts(std::string* block, uint32_t* low, uint32_t* high) {
  *low = *high = fdaNoId;
  // An empty block passes, but both ids stay fdaNoId. lsQlcFromBytes accepts that for the folder
  // texts and refuses it for the catalog texts.
  if (block->empty()) return stOk;
  FDA f{};
  statusCode st = memInitFDA(&f, block->size(), false);
  if (st != stOk) return st;
  // The check works on a copy in a temporary store, because it may shorten the content. The string
  // is replaced only after success.
  std::memcpy(f.data, block->data(), block->size());
  f.used = block->size();
  st = memCheckFDA(&f, low, high, false);
  if (st == stOk) block->assign(reinterpret_cast<const char*>(f.data), f.used);
  memFreeFDA(&f);
  return st;
}

void logCorrupt(statusCode st, const uint8_t* bytes, uint64_t n) {
  // The caller may pass fewer bytes than a header has. The version fields are then logged as zeros
  // instead of being read past the end.
  const bool header = n >= lsQlcHeaderSize;
  logFmt(logNormal, LOGSRC, __LINE__, "qlc is corrupt, and was not loaded!! (%lu - 0x%x;%lu;%d)",
         static_cast<uint32_t>(static_cast<uint16_t>(st)), header ? getLE32(bytes + 8) : 0u,
         header ? getLE32(bytes + 12) : 0u, header ? int{bytes[16]} : 0);
}

// ---- filling the registries -----------------------------------------------------------------

// A copy of the block into the store (which keeps its lock), with the room asked for behind it.
statusCode fillStore(FDA* store, const std::string& block, uint64_t headroom) {
  if (!store) return stInvalid;
  // Held until the function returns, so no other user of this mutex sees the store between the
  // copy and the resize.
  uMutexGuard lock(store->mutex);
  // src only borrows the string's bytes and must not be freed or resized here. The const_cast is
  // needed because the data pointer of an FDA is not const.
  FDA src{};
  src.data = reinterpret_cast<uint8_t*>(const_cast<char*>(block.data()));
  src.used = src.capacity = block.size();
  // An empty block clears the store instead, so texts from before do not survive the load.
  statusCode st = block.empty() ? memClearFDA(store) : memCopyFDA(&src, store, true);
  if (st == stOk) st = memResizeFDA(store, store->used + headroom);
  return st;
}

// The folder's dates from the disk, its marks cleared.
void refreshFolder(uint32_t folderId) {
  catFld* r = nullptr;
  if (dbFindCatFld(folderId, &r) != stOk) return;
  dbHdrStore(r->mark, uint32_t{0});
  dbHdrStore(r->syncBusy, uint8_t{0});
  strBlock path = dbTokenPath(Token{tokenKindCatFolder, folderId, 0xFFFFFFFFu, 0xFFFFFFFFu, dbHdrLoad(r->parentId)}, true);
  pf::fileInfo fi;
  // If the path is empty or the folder cannot be reached, the dates from the cache stay as they
  // are.
  if (strLength(path) && pf::infoOfPath(strToFileName(path).c_str(), &fi) == pf::errSuccess) {
    dbHdrStore(r->created, lsLocalRwTime(fi.created));
    dbHdrStore(r->modified, lsLocalRwTime(fi.modified));
  }
  memFreeDA(&path);
}

// Fills the registries from checked contents and returns at the first failure, leaving in place
// what was added so far. It relies on two rules lsQlcFromBytes enforces: there is at least one
// catalog header, and the headers come in ascending order of id.
statusCode install(qlcContents& c) {
  statusCode st = dbInitCatList();
  if (st == stOk) st = dbInitCatFldList();
  if (st != stOk) return st;
  for (const catFld& r : c.folders)
    if ((st = dbAddCatFld(r)) != stOk) return st;
  if ((st = fillStore(dbCatFldNames(), c.folderTexts, 22000)) != stOk) return st;
  // Runs only after the records and their texts are in, since refreshFolder looks up each record
  // and then asks for the folder's path.
  for (const catFld& r : c.folders) refreshFolder(r.folderId);

  std::vector<uint32_t> wereLoaded;
  for (CatHeader& h : c.headers) {
    // Must come before the table is reset below, which wipes the capacity tested here.
    if (h.itemTable.capacity != 0) wereLoaded.push_back(h.catalogId);
    const CatHeader empty = lsEmptyHeader();
    h.itemTable = empty.itemTable;
    h.itemData = empty.itemData;
    // Each catalog is added without texts. They all arrive together in the fillStore call after
    // the loop.
    FDA none{};
    if ((st = dbAddCatalog(h, &none)) != stOk) return st;
  }
  if ((st = fillStore(dbCatNames(), c.catalogTexts, 0)) != stOk || (st = dbCatNamesLoaded()) != stOk) return st;

  // A stored counter never falls behind the ids in use (a cache from elsewhere may say so).
  uint32_t topFolder = 0;
  for (const catFld& r : c.folders) topFolder = std::max(topFolder, r.folderId);
  // 0xFFFFFFFF leaves the registry's own counter alone. Otherwise the larger value wins: a stored
  // counter of 12 with a highest folder id of 15 gives 15, so the next id cannot collide with an
  // existing folder.
  if (c.fldIdCounter != 0xFFFFFFFFu) dbSetLastCatFldId(std::max(c.fldIdCounter, topFolder));
  // The ids ascend, so the last header holds the highest one. back() needs a non-empty list, which
  // the reader guarantees.
  if (c.catIdCounter != 0xFFFFFFFFu) dbSetLastCatalogId(std::max(c.catIdCounter, c.headers.back().catalogId));
  // Zero fits the state at this point: each header was just added with an empty item table.
  dbSetCatDataBytes(0);

  if (optGetBool(prfKeepCatsLoaded)) {
    for (uint32_t id : wereLoaded) {
      // A catalog that fails to load is only logged. The cache still counts as installed, and the
      // other catalogs are still tried.
      const statusCode loaded = lsLoadCatData(id, true, false);
      if (loaded == stOk) {
        dbCatSetUse(id, true, catUseKeepLoaded);
      } else {
        logMsg(logNormal, "qlc: catalog kept loaded could not be loaded again", id, loaded, LOGSRC, __LINE__);
      }
    }
  }
  return stOk;
}

// Writes the cache beside the old one and puts it in its place only when
// every byte was written: the header first, then the blocks.
statusCode writeWhole(const strBlock& path, const std::string& bytes) {
  pf::replacement r;
  statusCode st = feReplaceBegin(path, &r);
  if (st != stOk) return st;
  constexpr uint64_t kPiece = 1u << 20;
  // The first step is the header, each later one at most 1 MiB. With 2.5 MiB behind the header
  // this makes four writes: the header, 1 MiB, 1 MiB and 0.5 MiB.
  for (uint64_t at = 0; at < bytes.size() && st == stOk; at += at == 0 ? lsQlcHeaderSize : kPiece) {
    const uint64_t n = std::min<uint64_t>(at == 0 ? lsQlcHeaderSize : kPiece, bytes.size() - at);
    // The injected failure spares the header, so it strikes when the new file is already partly
    // written and the abort below has something to undo.
    st = at > 0 && g_writeFailure.load() != stOk ? g_writeFailure.load()
                                                  : feW2f(r.fd, at, static_cast<uint32_t>(n), bytes.data() + at);
  }
  if (st == stOk) return feReplaceCommit(&r, false);
  pf::replaceAbort(&r);
  return st;
}

}  // namespace

// ---- the bytes ----------------------------------------------------------------------------------

bool lsQlcToBytes(const qlcContents& c, std::string* out) {
  // The path must be shorter than its field, as the reader needs a zero unit to find its end. The
  // counts and text sizes are stored in 32 bits, so larger ones are refused rather than cut.
  if (c.rcfPath.size() >= lsQlcPathUnits || c.folderTexts.size() > UINT32_MAX || c.catalogTexts.size() > UINT32_MAX ||
      c.folders.size() > UINT32_MAX || c.headers.size() > UINT32_MAX)
    return false;
  // Filled with zeros, which also supplies the path's terminator and the unused byte 17.
  out->assign(lsQlcHeaderSize + c.folders.size() * lsQlcFolderRecordSize + c.folderTexts.size() +
                  c.headers.size() * lsQlcCatHeaderSize + c.catalogTexts.size(),
              '\0');
  auto* b = reinterpret_cast<uint8_t*>(out->data());
  std::memcpy(b, kMagic, 4);
  putLE32(b + 4, c.writtenAt);
  putLE32(b + 8, cnvOwnVersionStamp);
  putLE32(b + 12, cnvOwnBuild);
  b[16] = kWordBits;
  putLE16(b + 18, lsQlcHeaderSize);
  putLE32(b + 20, kCheck1);
  putLE32(b + 24, static_cast<uint32_t>(c.folders.size()));
  putLE32(b + 28, c.fldIdCounter);
  // The record sizes are stored beside the counts, so that a reader whose records have another
  // size refuses the file instead of reading it shifted.
  putLE32(b + 32, lsQlcFolderRecordSize);
  putLE32(b + 36, static_cast<uint32_t>(c.folderTexts.size()));
  putLE32(b + 40, static_cast<uint32_t>(c.headers.size()));
  putLE32(b + 44, c.catIdCounter);
  putLE32(b + 48, lsQlcCatHeaderSize);
  putLE32(b + 52, static_cast<uint32_t>(c.catalogTexts.size()));
  putLE32(b + 56, kCheck2);
  for (size_t i = 0; i < c.rcfPath.size(); ++i) putLE16(b + kPathOffset + 2 * i, c.rcfPath[i]);
  // The blocks follow without gaps: folder records, folder texts, catalog headers, catalog texts.
  // lsQlcFromBytes walks them in the same order, and lsStoreQlc counts on the catalog texts being
  // last.
  uint8_t* at = b + lsQlcHeaderSize;
  for (const catFld& r : c.folders) {
    folderToBytes(r, at);
    at += lsQlcFolderRecordSize;
  }
  std::memcpy(at, c.folderTexts.data(), c.folderTexts.size());
  at += c.folderTexts.size();
  for (const CatHeader& h : c.headers) {
    headerToBytes(h, at);
    at += lsQlcCatHeaderSize;
  }
  std::memcpy(at, c.catalogTexts.data(), c.catalogTexts.size());
  return true;
}

// Checks go from cheap to thorough: marks, version, record sizes, path, total size, then the
// content. After any failure the output is empty, because the early checks return before it is
// filled and the later ones go through corrupt, which resets it.
statusCode lsQlcFromBytes(const uint8_t* bytes, uint64_t n, const std::u16string& rcfPath, qlcContents* out) {
  *out = qlcContents{};
  // The length test has to come before the others, which read fields of the header.
  if (!bytes || n < lsQlcHeaderSize || std::memcmp(bytes, kMagic, 4) != 0 || getLE32(bytes + 20) != kCheck1 ||
      getLE32(bytes + 56) != kCheck2 || getLE16(bytes + 18) != lsQlcHeaderSize) {
    logMsg(logNormal, "qlc is invalid - ignored", static_cast<int64_t>(n), 0, LOGSRC, __LINE__);
    return stFail;
  }
  const uint32_t stamp = getLE32(bytes + 8), build = getLE32(bytes + 12);
  if (stamp != cnvOwnVersionStamp || build != cnvOwnBuild || bytes[16] != kWordBits) {
    logFmt(logNormal, LOGSRC, __LINE__, "qlc has wrong version - ignored (0x%x;%lu;%d)", stamp, build, int{bytes[16]});
    return stFail;
  }
  if (getLE32(bytes + 32) != lsQlcFolderRecordSize || getLE32(bytes + 48) != lsQlcCatHeaderSize) {
    logFmt(logNormal, LOGSRC, __LINE__, "qlc has correct version, but incompatible data(!!) - ignored (0x%x;%lu;%d)",
           cnvOwnVersionStamp, cnvOwnBuild, int{kWordBits});
    return stFail;
  }
  // The stored path, compared unit by unit: two folders differ when their names do.
  std::u16string stored;
  for (uint32_t i = 0; i < lsQlcPathUnits; ++i) {
    const char16_t u = getLE16(bytes + kPathOffset + 2 * i);
    if (u == 0) break;
    stored.push_back(u);
  }
  // A stored path that fills the whole field has no terminator and is refused, whatever its text.
  if (stored.size() == lsQlcPathUnits || stored != rcfPath) {
    logMsg(logNormal, "qlc is for wrong folder - ignored", static_cast<int64_t>(stored.size()), 0, LOGSRC, __LINE__);
    return stFail;
  }

  const uint32_t folders = getLE32(bytes + 24), folderTexts = getLE32(bytes + 36);
  const uint32_t headers = getLE32(bytes + 40), catalogTexts = getLE32(bytes + 52);
  // At most 4 G x 400 bytes per block: the sum cannot overflow 64 bits.
  const uint64_t expected = uint64_t{lsQlcHeaderSize} + uint64_t{folders} * lsQlcFolderRecordSize + folderTexts +
                            uint64_t{headers} * lsQlcCatHeaderSize + catalogTexts;
  auto corrupt = [&](statusCode st) {
    logCorrupt(st, bytes, n);
    *out = qlcContents{};
    return st;
  };
  // The sizes must add up to the file exactly, neither short nor with a rest. This one test is
  // what allows the loops below to advance without checking bounds for each record. No folders at
  // all is refused too, since the root must be there.
  if (expected != n || folders == 0) return corrupt(stInvalid);

  out->writtenAt = getLE32(bytes + 4);
  out->fldIdCounter = getLE32(bytes + 28);
  out->catIdCounter = getLE32(bytes + 44);
  out->rcfPath = std::move(stored);
  const uint8_t* at = bytes + lsQlcHeaderSize;
  out->folders.reserve(folders);
  for (uint32_t i = 0; i < folders; ++i, at += lsQlcFolderRecordSize) {
    catFld r = folderFromBytes(at);
    // The root first, then ascending ids.
    const bool inOrder = i == 0 ? r.folderId == 0 && r.parentId == dbNoFolder
                                : r.folderId > out->folders.back().folderId && r.folderId != dbNoFolder;
    // Ids 0, 3, 7 pass. 0, 7, 3 and 0, 3, 3 fail, so duplicates are caught without a search.
    if (!inOrder) return corrupt(stInvalid);
    out->folders.push_back(r);
  }
  out->folderTexts.assign(reinterpret_cast<const char*>(at), folderTexts);
  // Advances by the size in the file, not by that of the string: checkTexts may shorten the
  // string, and the catalog headers would then be read from the wrong place.
  at += folderTexts;
  uint32_t low = 0, high = 0;
  statusCode st = checkTexts(&out->folderTexts, &low, &high);
  if (st != stOk) return corrupt(st);
  out->headers.reserve(headers);
  for (uint32_t i = 0; i < headers; ++i, at += lsQlcCatHeaderSize) {
    CatHeader h = headerFromBytes(at);
    // Strictly ascending, as with the folders, but with no fixed first id.
    if (h.catalogId == dbNoCatalog || (i > 0 && h.catalogId <= out->headers.back().catalogId)) return corrupt(stInvalid);
    out->headers.push_back(h);
  }
  out->catalogTexts.assign(reinterpret_cast<const char*>(at), catalogTexts);
  // Overwrites the ids found for the folder texts, so low and high below speak of the catalog
  // texts only.
  if ((st = checkTexts(&out->catalogTexts, &low, &high)) != stOk) return corrupt(st);
  // The last catalog's texts close the store.
  const uint32_t last = out->headers.empty() ? dbNoCatalog : out->headers.back().catalogId;
  // A cache without catalogs or without catalog texts is refused here, which is why install may
  // take the last header unasked.
  if (last == dbNoCatalog || high == fdaNoId) {
    logFmt(logNormal, LOGSRC, __LINE__, "catNames FDA ID check... (catInfos high %lu, catNames %lu/%lu)", last, low,
           high);
    return corrupt(stInvalid);
  }
  // With catalogs 2, 5 and 9 the highest id among the texts must be 9. An 8 would mean that the
  // last catalog has no texts, a 12 that there are texts without a catalog.
  if (last != high) {
    logErr(stInvalid, LOGSRC, __LINE__, last, high);
    return corrupt(stInvalid);
  }
  return stOk;
}

// ---- the file -----------------------------------------------------------------------------------

statusCode lsQlcPath(bool createFolder, strBlock* out) {
  // On success the path belongs to the caller, who frees it with memFreeDA.
  return feSpecialFolderFile(feFolderAppData, lsQlcFileName, out, createFolder);
}

void lsInjectQlcWriteFailure(statusCode st) { g_writeFailure.store(st); }

statusCode lsStoreQlc() {
  // Having nothing to store is a success, so callers cannot tell from stOk that a file was
  // written.
  if (!optGetBool(prfUseQlc) || optGetBool(rtCatFolderFromCmdLine)) return stOk;
  qlcContents c;
  c.writtenAt = cnvNowRwTime(true);
  c.rcfPath = strTakeText(lsRcfPath());
  c.fldIdCounter = dbLastCatFldId();
  c.catIdCounter = dbLastCatalogId();
  c.folders = dbCatFldRecords();
  if (FDA* names = dbCatFldNames()) {
    // The lock covers just the copy of the texts. The slow part, building and writing the file,
    // works on copies with this lock released.
    uMutexGuard lock(names->mutex);
    c.folderTexts.assign(reinterpret_cast<const char*>(names->data), names->data ? names->used : 0);
  }
  c.headers = dbCatHeaderCopies();
  {
    dbCatNamesLock lock;
    if (FDA* names = dbCatNames()) c.catalogTexts.assign(reinterpret_cast<const char*>(names->data), names->data ? names->used : 0);
  }
  logMsg(logNormal, "storing HolmvaneQuickLaunchCache", static_cast<int64_t>(c.folders.size()),
         static_cast<int64_t>(c.headers.size()), LOGSRC, __LINE__);
  std::string bytes;
  if (!lsQlcToBytes(c, &bytes)) {
    logMsgStr(logNormal, strFromView(c.rcfPath, true), "qlc: catalog folder path too long for the cache, not stored: ",
              0, static_cast<int64_t>(c.rcfPath.size()), 0, LOGSRC, __LINE__);
    return stFail;
  }
  strBlock path;
  statusCode st = lsQlcPath(true, &path);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__);
    return st;
  }
  logMsgStr(logDetail, strDuplicateTemp(path), "qlc: ", 0, 0, 0, LOGSRC, __LINE__);
  st = writeWhole(path, bytes);
  memFreeDA(&path);
  // Any write failure is reported as stFail; the exact code is only in the log. The unfinished
  // file was already dropped by writeWhole.
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__);
    return stFail;
  }
  // The catalog texts are the last block, so their offset is the total less their size: 50000
  // bytes with 1200 bytes of texts gives 48800.
  const uint64_t textsAt = bytes.size() - c.catalogTexts.size();
  logMsg(logDetail, "QuickLaunchCache stored", static_cast<int64_t>(textsAt),
         static_cast<int64_t>(c.catalogTexts.size()), LOGSRC, __LINE__);
  return stOk;
}

// Reads the whole file, checks it, and only then touches the registries. A cache that is absent,
// outdated or corrupt therefore leaves them unchanged, while a failure inside install may leave
// them partly filled.
statusCode lsLoadQlc() {
  logMsg(logNormal, "loading HolmvaneQuickLaunchCache", 0, 0, LOGSRC, __LINE__);
  strBlock path;
  statusCode st = lsQlcPath(false, &path);
  if (st != stOk) return st;
  pf::fileHandle fd = pf::noFile;
  st = feOpen(path, &fd, false, 0, false);
  memFreeDA(&path);
  if (st != stOk) {
    logMsg(logNormal, "qlc not found / inaccessible", st, 0, LOGSRC, __LINE__);
    return stFail;
  }
  int64_t size = 0;
  DA bytes{};
  st = feHandleSize(fd, &size);
  // An element size of 1 makes bytes.count the number of bytes, which lsQlcFromBytes compares with
  // the sizes in the header.
  if (st == stOk) st = memLoadDA(fd, 0, static_cast<uint64_t>(size), 1, &bytes);
  // Closed before the status is looked at, so the handle is released on success and failure alike.
  feClose(fd);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__);
    return st;
  }
  qlcContents c;
  st = lsQlcFromBytes(bytes.data, bytes.count, strTakeText(lsRcfPath()), &c);
  // The buffer can go now, as the contents hold their own copies of the records and texts.
  memFreeDA(&bytes);
  if (st != stOk) return st;
  if ((st = install(c)) != stOk) {
    logErr(st, LOGSRC, __LINE__);
    return st;
  }
  logMsg(logNormal, "QuickLaunchCache loaded", dbCatFldCount(), dbCatCount(), LOGSRC, __LINE__);
  return stOk;
}

statusCode lsRemoveQlc() {
  logMsg(logNormal, "removing HolmvaneQuickLauchCache", 0, 0, LOGSRC, __LINE__);
  strBlock path;
  statusCode st = lsQlcPath(true, &path);
  if (st != stOk) return st;
  st = feDelete(path, false);
  memFreeDA(&path);
  // A failed delete is logged and also returned, so the caller learns that the file may still be
  // there.
  if (st != stOk) logErr(st, LOGSRC, __LINE__);
  return st;
}

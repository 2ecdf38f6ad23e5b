// dbSave: saving a catalog into its catalog file.
#include "database/dbSave.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "core/conversion.h"
#include "core/stringEdit.h"
#include "core/upcalls.h"
#include "database/dbCatFile.h"
#include "database/dbCatHeader.h"
#include "database/dbCatNames.h"
#include "database/dbHooks.h"
#include "database/dbTokenPath.h"
#include "database/tokenEngine.h"
#include "database/database.h"
#include "platform/files.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"

namespace {

constexpr uint64_t kMax32 = 0xFFFFFFFFull;
constexpr int kNameAttempts = 20;  // names taken by others while a new file was written

std::atomic<uint32_t> g_failStep{0};
std::atomic<statusCode> g_failStatus{stOk};
std::atomic<void (*)()> g_betweenPieces{nullptr};

statusCode injected(uint32_t step) { return g_failStep.load() == step ? g_failStatus.load() : statusCode{stOk}; }

bool endsWithNoCase(std::u16string_view s, std::u16string_view tail) {
  if (s.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i) {
    char16_t a = s[s.size() - tail.size() + i], b = tail[i];
    if (a >= u'A' && a <= u'Z') a = static_cast<char16_t>(a - u'A' + u'a');
    if (a != b) return false;
  }
  return true;
}
bool is64Name(std::u16string_view name) { return endsWithNoCase(name, u".orvisto7") || endsWithNoCase(name, u".kestrune7"); }

std::u16string nameOf(std::u16string_view path) {
  size_t slash = path.find_last_of(u'/');
  return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

// The folder on disk of the catalog's catalog folder, without the closing
// separator; empty when the folder has no path.
std::u16string catalogFolder(uint32_t catId) {
  strBlock folder = dbTokenPath(tokenCatFolder(dbCatToken(catId).id1), true);
  std::u16string r(strView(folder));
  memFreeDA(&folder);
  while (r.size() > 1 && r.back() == u'/') r.pop_back();
  return r;
}

// Writes n bytes at the offset in pieces the file layer takes.
statusCode writeAll(pf::fileHandle fd, uint64_t offset, const uint8_t* data, uint64_t n) {
  for (uint64_t done = 0; done < n;) {
    const uint32_t chunk = static_cast<uint32_t>(std::min<uint64_t>(n - done, uint64_t{1} << 30));
    statusCode st = feW2f(fd, offset + done, chunk, data + done);
    if (st != stOk) return st;
    done += chunk;
  }
  return stOk;
}

std::u16string textOf(uint32_t catId, uint32_t type) {
  strBlock s = dbCatText(catId, type);
  std::u16string t(strView(s));
  memFreeDA(&s);
  return t;
}

// The header's file fields, kept to be put back when a save fails.
struct fileFields {
  uint32_t format, headerSize, ceSize, itemInfoSize, flags, catOptions, modified, modifiedBy, blobGap;
  uint64_t itemCount, inSize, blobZoneSize, blobZoneOffset;
  explicit fileFields(const CatHeader& h)
      : format(h.format), headerSize(h.headerSize), ceSize(h.ceSize), itemInfoSize(h.itemInfoSize), flags(h.flags),
        catOptions(h.catOptions), modified(h.modified), modifiedBy(h.modifiedBy), blobGap(h.blobs.gap),
        itemCount(h.itemCount), inSize(h.inSize), blobZoneSize(h.blobZoneSize), blobZoneOffset(h.blobZoneOffset) {}
  void restore(CatHeader& h) const {
    h.format = format, h.headerSize = headerSize, h.ceSize = ceSize, h.itemInfoSize = itemInfoSize;
    h.flags = flags, h.catOptions = catOptions, h.modified = modified, h.modifiedBy = modifiedBy;
    h.blobs.gap = blobGap, h.itemCount = itemCount, h.inSize = inSize, h.blobZoneSize = blobZoneSize;
    h.blobZoneOffset = blobZoneOffset;
  }
};

// One save of one catalog.
class saveRun {
 public:
  saveRun(uint32_t catId, blobWriter* w, bool form64) : catId_(catId), writer_(w), form64_(form64) {}
  ~saveRun() {
    if (repl_.fd >= 0 || !repl_.temp.empty()) pf::replaceAbort(&repl_);
    // The replaced file's last handle: closing it frees the old file's
    // pages, which the caller need not wait for.
    if (replaced_) pf::closeInBackground(old_);
    else feClose(old_);
    memFreeFDA(&texts_);
    memFreeDA(&path_);
    if (claimed_) dbCatSetUse(catId_, false, catUseSaving);
  }
  statusCode run();

 private:
  const char* prefix() const { return form64_ ? "dbsc64: " : "dbsc: "; }
  statusCode fail(uint32_t step, statusCode st);
  statusCode chooseFile();
  void storeFileName();
  statusCode copyTexts();
  statusCode placeBlobs(uint64_t newOffset);
  statusCode dropDamagedPreviews();
  statusCode writeNewFile(uint64_t records);
  statusCode copyOld(uint64_t from, uint64_t count, uint64_t to, uint32_t step);
  void takeTables();
  statusCode writeTable(bool items, uint64_t to, uint64_t n);
  statusCode writeOnce(uint32_t newFormat, uint32_t newHeaderSize, catBlocks* now, uint64_t* records);
  statusCode commit();

  const uint32_t catId_;
  blobWriter* const writer_;
  const bool form64_;
  CatHeader* h_ = nullptr;
  bool writerPresent_ = false;
  uint16_t changed_ = 0, started_ = 0;
  bool newFile_ = false, viaShortcut_ = false;
  bool claimed_ = true;  // the saving mark is still held
  strBlock path_{};
  std::u16string fileName_;
  pf::fileHandle old_ = pf::noFile;
  bool replaced_ = false;  // the new file took old_'s place
  catBlocks oldBlocks_{};
  uint64_t oldBlobOffset_ = 0;
  enum class blobMove { none, keep, withinGap, whole } blobMove_ = blobMove::none;
  pf::replacement repl_;
  FDA texts_{};
  // What the file gets of the item table and the item data, read under the
  // catalog's lock held shared, so that no lock is held while the file is
  // written and edits go on meanwhile. A first try reads them a piece at a
  // time, each piece under its own hold, and holds no second copy of the
  // tables; an edit between two pieces makes the save start again from one
  // whole copy taken under one hold.
  std::vector<uint8_t> items_, itemData_;
  bool whole_ = false;  // items_ and itemData_ hold the copy
  bool haveItems_ = false, haveItemData_ = false;
  uint64_t itemBytes_ = 0, itemDataBytes_ = 0;
  bool editedMeanwhile_ = false;  // a piece found the catalog edited since the first
  uint64_t writesAtCopy_ = 0;     // the catalog's edits up to the copy
};

statusCode saveRun::fail(uint32_t step, statusCode st) {
  Token t = dbCatToken(catId_);
  t.id4 = step;
  const int64_t code = int64_t(st) * 65536 + (writer_ ? saveFailedPreviews : saveFailedCatalog);
  shellUp().postMessage(appEventCouldNotSave, &t, code);
  uint32_t type = 0;
  ftTypeCodeOfPath(path_, &type);
  logMsgStr(logNormal, strDuplicateTemp(path_), prefix(), type, st, step, LOGSRC, __LINE__);
  dbCatFiles().logStorage();
  const uint64_t expected = h_->itemInfoSize * h_->itemCount + h_->inSize + h_->headerSize + h_->ceSize + h_->blobZoneSize;
  logMsg(logNormal, "expected file size", static_cast<int64_t>(expected), catId_, LOGSRC, __LINE__);
  return st;
}

statusCode saveRun::chooseFile() {
  fileName_ = textOf(catId_, ceFileName);
  viaShortcut_ = h_->viaShortcut != 0;
  newFile_ = !viaShortcut_ && fileName_.empty();
  if (statusCode st = injected(saveStepFile)) return st;
  const std::u16string root = catalogFolder(catId_);
  if (viaShortcut_) {
    path_ = strFromView(textOf(catId_, ceShortcutTarget));
    fileName_ = nameOf(strView(path_));
  } else if (newFile_) {
    strBlock name{};
    Token t = dbCatToken(catId_);
    path_ = dbCatFileName(t, &name, form64_ ? catFormat64 : catFormat32);
    fileName_ = strView(name);
    memFreeDA(&name);
  } else {
    strBlock safe = strFromView(fileName_);
    strSanitizeFileName(&safe);
    fileName_ = strView(safe);
    memFreeDA(&safe);
    path_ = strFromView(root + u"/" + fileName_);
    if (is64Name(fileName_) != form64_) {
      // The file is in the other form: it moves to the name of this one.
      size_t dot = fileName_.find_last_of(u'.');
      strBlock base = strFromView(fileName_.substr(0, dot));
      Token t = dbCatToken(catId_);
      strBlock moved = dbCatFileName(t, &base, form64_ ? catFormat64 : catFormat32);
      if (strLength(moved)) {
        logMsgStr(logDetail, strDuplicateTemp(path_),
                  form64_ ? "renaming existing catalog file for xcf..." : "renaming existing catalog file for std fmt...",
                  0, catId_, -1, LOGSRC, __LINE__);
        feMove(path_, moved, false, nullptr);
        memFreeDA(&path_);
        path_ = moved;
        fileName_ = strView(base);
        changed_ |= catChangedAll;
      } else {
        memFreeDA(&moved);
      }
      memFreeDA(&base);
    }
  }
  if (!strLength(path_)) return stInvalid;
  if (!newFile_) {
    pf::fileInfo fi;
    if (pf::infoOfPath(strToFileName(path_).c_str(), &fi) == pf::errSuccess && fi.readOnly) return stAccessDenied;
    statusCode st = feOpen(path_, &old_, true, 0, false);
    if (st != stOk) return st;
  }
  // The file's own name is one of its texts (a shortcut's file keeps the
  // name of the target it holds in memory only). A new file's name is only
  // taken once the file exists under it (storeFileName after the commit).
  if (!viaShortcut_ && !newFile_) storeFileName();
  return stOk;
}

void saveRun::storeFileName() {
  const std::string utf8 = strViewToUtf8(fileName_);
  if (FDA* store = dbCatNames()) {
    dbCatNamesLock lock;
    memChFDA(store, catId_, ceFileName, static_cast<uint32_t>(utf8.size()), utf8.data());
  }
}

statusCode saveRun::copyTexts() {
  FDA* store = dbCatNames();
  if (!store) return stInvalid;
  statusCode st;
  {
    dbCatNamesLock lock;
    st = memExtractFDAId(store, catId_, &texts_);
  }
  if (st == stNotFound) st = memInitFDA(&texts_, 64, false);  // a catalog without texts
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__, catId_);
    return st;
  }
  if (viaShortcut_ || newFile_) {
    const std::string utf8 = strViewToUtf8(fileName_);
    memChFDA(&texts_, catId_, ceFileName, static_cast<uint32_t>(utf8.size()), utf8.data());
  }
  memDeleteFDA(&texts_, catId_, ceShortcutTarget);
  h_->ceSize = static_cast<uint32_t>(texts_.used);
  return stOk;
}

statusCode saveRun::copyOld(uint64_t from, uint64_t count, uint64_t to, uint32_t step) {
  statusCode st = injected(step);
  if (st == stOk && count) st = copyFileData(old_, from, count, repl_.fd, to);
  return st;
}

// A preview section whose index cannot be read as one (its magics, sizes or
// entries damaged) would fail every save: the catalog is written without it,
// its original kept first. A read error fails this save only.
statusCode saveRun::dropDamagedPreviews() {
  if (writerPresent_ || writer_ || h_->blobZoneSize == 0 || h_->blobs.dataStart != 0 || old_ == pf::noFile)
    return stOk;
  statusCode st = injected(saveStepBlobIndex);
  if (st != stOk) return st;
  const uint64_t at = h_->blobZoneOffset ? h_->blobZoneOffset : oldBlocks_.blobs;
  st = dbBlobs().readIndex(&h_->blobs, at, old_, h_->blobZoneSize);
  if (st == stOk) return st;
  if (st != stNotFound && st != -2 && st != -3 && st != -4) return st;
  logMsgStr(logNormal, strDuplicateTemp(path_), (std::string(prefix()) + "damaged previews left out: ").c_str(), 0,
            static_cast<int64_t>(at), static_cast<int64_t>(h_->blobZoneSize), LOGSRC, __LINE__);
  // The old file is open here for writing: the copy is read through it. A
  // catalog whose original cannot be kept is not written without its previews.
  if (st = dbKeepDamagedOriginal(path_, "previews", old_); st != stOk) return st;
  memFreeDA(&h_->blobs.entries);
  h_->blobs = blobIndex{};
  h_->blobZoneSize = 0;
  h_->blobZoneOffset = 0;
  changed_ |= catChangedAll;
  return stOk;
}

statusCode saveRun::placeBlobs(uint64_t newOffset) {
  blobMove_ = blobMove::none;
  if (writerPresent_ || writer_ || h_->blobZoneSize == 0) return stOk;
  oldBlobOffset_ = h_->blobZoneOffset ? h_->blobZoneOffset : oldBlocks_.blobs;
  statusCode st = injected(saveStepBlobIndex);
  if (st == stOk && h_->blobs.dataStart == 0) st = dbBlobs().readIndex(&h_->blobs, oldBlobOffset_, old_, h_->blobZoneSize);
  if (st != stOk) return st;
  if (newOffset == oldBlobOffset_) {
    blobMove_ = blobMove::keep;
  } else if (newOffset <= oldBlobOffset_ + h_->blobs.gap) {
    // The index and the data stay where they are; the section's header moves
    // within its gap.
    blobMove_ = blobMove::withinGap;
    h_->blobZoneSize = h_->blobZoneSize + oldBlobOffset_ - newOffset;
  } else {
    blobMove_ = blobMove::whole;
  }
  return stOk;
}

// The sizes of the item table and of the item data that the file gets, and,
// for a save started again, their whole copy, under one hold.
void saveRun::takeTables() {
  dbCatReadLock lock(catId_);
  haveItems_ = (changed_ & catChangedItems) && h_->itemTable.data;
  haveItemData_ = (changed_ & catChangedItemData) && h_->itemData.data;
  itemBytes_ = haveItems_ ? uint64_t(h_->itemTable.count) * sizeof(itemInfo) : 0;
  itemDataBytes_ = haveItemData_ ? h_->itemData.used : 0;
  if (whole_ && haveItems_) {
    const auto* p = static_cast<const uint8_t*>(h_->itemTable.data);
    items_.assign(p, p + itemBytes_);
  }
  if (whole_ && haveItemData_) itemData_.assign(h_->itemData.data, h_->itemData.data + itemDataBytes_);
  writesAtCopy_ = dbCatWriteCount(catId_);
}

// Writes the first n bytes of the item table or of the item data at the
// offset: from the whole copy, else a piece at a time from the catalog's
// own tables, each piece read under a hold of its own. A piece that finds
// the catalog edited since the sizes were taken stops the write
// (editedMeanwhile_).
statusCode saveRun::writeTable(bool items, uint64_t to, uint64_t n) {
  if (whole_) return writeAll(repl_.fd, to, (items ? items_ : itemData_).data(), n);
  constexpr uint64_t kPiece = uint64_t{1} << 20;
  std::vector<uint8_t> piece(static_cast<size_t>(std::min(n, kPiece)));
  for (uint64_t done = 0; done < n;) {
    const uint64_t count = std::min(n - done, kPiece);
    {
      dbCatReadLock lock(catId_);
      if (dbCatWriteCount(catId_) != writesAtCopy_) {
        editedMeanwhile_ = true;
        return stCatBusy;
      }
      const auto* from = items ? static_cast<const uint8_t*>(h_->itemTable.data) : h_->itemData.data;
      std::memcpy(piece.data(), from + done, static_cast<size_t>(count));
    }
    if (statusCode st = writeAll(repl_.fd, to + done, piece.data(), count); st != stOk) return st;
    done += count;
    if (auto between = g_betweenPieces.load(); between && done < n) between();
  }
  return stOk;
}

statusCode saveRun::writeNewFile(uint64_t records) {
  statusCode st = feReplaceBegin(path_, &repl_);
  if (st != stOk) return fail(saveStepFile, st);
  catBlocks now{};
  dbCatBlocks(*h_, &now);
  const uint64_t oldItemBytes = uint64_t(oldBlocks_.itemData - oldBlocks_.items);

  // Items.
  if ((changed_ & catChangedItems) && haveItems_) {
    st = injected(saveStepItems);
    if (st == stOk) st = writeTable(true, now.items, std::min<uint64_t>(records * sizeof(itemInfo), itemBytes_));
  } else {
    st = copyOld(oldBlocks_.items, oldItemBytes, now.items, saveStepItems);
  }
  if (st != stOk) return editedMeanwhile_ ? st : fail(saveStepItems, st);

  // Item data.
  if ((changed_ & catChangedItemData) && haveItemData_) {
    st = injected(saveStepItemData);
    if (st == stOk) st = writeTable(false, now.itemData, std::min<uint64_t>(h_->inSize, itemDataBytes_));
  } else {
    st = copyOld(oldBlocks_.itemData, oldBlocks_.blobs - oldBlocks_.itemData, now.itemData, saveStepItemData);
  }
  if (st != stOk) return editedMeanwhile_ ? st : fail(saveStepItemData, st);

  // Previews.
  st = injected(saveStepBlobs);
  if (st == stOk) {
    const uint64_t oldSize = oldBlocks_.texts - oldBlocks_.blobs;
    if (writerPresent_) {
      st = dbBlobs().writeSection(writer_, repl_.fd, now.blobs);
    } else if (blobMove_ == blobMove::withinGap) {
      const uint64_t index = oldBlobOffset_ + 32 + h_->blobs.gap;
      st = copyOld(index, oldBlobOffset_ + oldSize - index, index, saveStepBlobs);
      if (st == stOk) st = dbBlobs().writeHeader(&h_->blobs, oldBlobOffset_, now.blobs, repl_.fd);
    } else if (blobMove_ != blobMove::none) {
      st = copyOld(oldBlobOffset_, oldSize, now.blobs, saveStepBlobs);
    }
  }
  if (st != stOk) return fail(saveStepBlobs, st);

  // Catalog texts.
  if (!form64_ && now.texts > 0x100000000ull)
    logMsgStr(logNormal, strDuplicateTemp(path_), "invalid CE offset!! probably corrupted catalog! ", 0,
              static_cast<int64_t>(now.texts), static_cast<int64_t>(h_->blobZoneSize), LOGSRC, __LINE__);
  if (changed_ & catChangedTexts) {
    st = injected(saveStepTextBlock);
    if (st == stOk) st = writeAll(repl_.fd, now.texts, texts_.data, texts_.used);
  } else {
    st = copyOld(oldBlocks_.texts, oldBlocks_.end - oldBlocks_.texts, now.texts, saveStepTextBlock);
  }
  if (st == stOk) st = feTruncate(repl_.fd, now.end);
  if (st != stOk) return fail(saveStepTextBlock, st);

  // The header last: it describes what the blocks hold.
  std::string block(h_->headerSize, '\0');
  dbFillHeaderBlock(*h_, form64_ ? catFormat64 : catFormat32, records, reinterpret_cast<uint8_t*>(block.data()),
                    block.size());
  st = injected(saveStepHeader);
  if (st == stOk) st = feW2f(repl_.fd, 0, h_->headerSize, block.data());
  if (st != stOk) return fail(saveStepHeader, st);
  return commit();
}

statusCode saveRun::commit() {
  statusCode st = injected(saveStepCommit);
  if (st != stOk) return fail(saveStepCommit, st);
  st = feReplaceCommit(&repl_, newFile_);
  // A new catalog's name taken meanwhile by someone else: the next free one.
  for (int attempt = 0; st == stFileExists && newFile_ && attempt < kNameAttempts; ++attempt) {
    strBlock name = strFromView(fileName_.substr(0, fileName_.find_last_of(u'.')));
    Token t = dbCatToken(catId_);
    strBlock next = dbCatFileName(t, &name, form64_ ? catFormat64 : catFormat32);
    if (strLength(next)) {
      fileName_ = strView(name);
      memFreeDA(&path_);
      path_ = next;
      repl_.target = strToFileName(path_);
      st = feReplaceCommit(&repl_, true);
    } else {
      memFreeDA(&next);
    }
    memFreeDA(&name);
  }
  replaced_ = st == stOk;
  return st == stOk ? st : fail(saveStepCommit, st);
}

// Everything from the header's new fields to the written file, once; a
// failure puts the header's file fields back.
statusCode saveRun::writeOnce(uint32_t newFormat, uint32_t newHeaderSize, catBlocks* nowOut, uint64_t* recordsOut) {
  const fileFields before(*h_);
  catBlocks& now = *nowOut;
  uint64_t& records = *recordsOut;
  statusCode st = stOk;
  h_->format = newFormat;
  h_->headerSize = newHeaderSize;
  h_->modified = cnvNowRwTime(true);
  h_->modifiedBy = cnvOwnVersionStamp;
  takeTables();
  records = h_->itemCount;
  if (haveItems_) {
    records = itemBytes_ / sizeof(itemInfo);
    h_->itemInfoSize = sizeof(itemInfo);
    if (records != h_->fileCount + h_->folderCount)
      logMsg(logDetail, "item records differ from files and folders", static_cast<int64_t>(records),
             static_cast<int64_t>(h_->fileCount + h_->folderCount), LOGSRC, __LINE__);
  }
  h_->itemCount = records;
  if (haveItemData_) h_->inSize = itemDataBytes_;
  if (writerPresent_) h_->blobZoneSize = dbBlobs().sectionSize(writer_);
  if (!form64_) {
    // The blocks written from memory are in the current form again; those
    // copied from the old file (a catalog not loaded) keep theirs.
    if ((changed_ & catChangedItems) && h_->itemTable.data) h_->flags &= ~catFlagLegacyItems;
    if ((changed_ & catChangedItemData) && h_->itemData.data) h_->flags &= ~catFlagLegacyData;
    if (changed_ & catChangedTexts) h_->flags &= ~catFlagLegacyTexts;
  }
  h_->catOptions |= catOptionSaved;

  dbCatBlocks(*h_, &now);
  st = placeBlobs(now.blobs);
  if (st != stOk) {
    before.restore(*h_);
    return fail(saveStepBlobIndex, st);
  }
  dbCatBlocks(*h_, &now);
  const bool headerOnly = !(changed_ & (catChangedTexts | catChangedItems | catChangedItemData)) && !writerPresent_ &&
                          !newFile_ && (blobMove_ == blobMove::none || blobMove_ == blobMove::keep);
  if (headerOnly) {
    std::string block(h_->headerSize, '\0');
    dbFillHeaderBlock(*h_, newFormat, records, reinterpret_cast<uint8_t*>(block.data()), block.size());
    st = injected(saveStepHeader);
    if (st == stOk) st = feW2f(old_, 0, h_->headerSize, block.data());
    if (st == stOk && pf::syncFile(old_) != pf::errSuccess) st = stDiskFull;
    if (st != stOk) {
      before.restore(*h_);
      return fail(saveStepHeader, st);
    }
  } else {
    st = writeNewFile(records);
    if (st != stOk) {
      before.restore(*h_);
      if (editedMeanwhile_ && !whole_) return stCatBusy;  // tried again from one whole copy
      return st;
    }
    if (writerPresent_ || blobMove_ == blobMove::whole) dbBlobs().init(&h_->blobs);  // read again on demand
    if (newFile_) storeFileName();
  }
  return stOk;
}

statusCode saveRun::run() {
  h_ = dbGetCatPtr(catId_);
  if (!h_) {
    logErr(stNotFound, LOGSRC, __LINE__, catId_);
    return stFail;
  }
  if (h_->format == catFormatOldest || h_->formatRevision > catWrittenRevision) return stCatCannotSave;
  const uint32_t newHeaderSize = form64_ ? catHeaderSize64 : catHeaderSize32;
  writerPresent_ = writer_ && dbBlobs().writerPresent(writer_);
  if (!form64_) {
    // Every block counts, the previews of a handed-in writer as it will write them.
    const uint64_t blobs = writerPresent_ ? dbBlobs().sectionSize(writer_) : h_->blobZoneSize;
    uint64_t items = 0, sum = 0;
    const bool over =
        h_->itemTable.data ? __builtin_mul_overflow(uint64_t(sizeof(itemInfo)), uint64_t(h_->itemTable.count), &items)
                           : __builtin_mul_overflow(uint64_t(h_->itemInfoSize), h_->itemCount, &items);
    const uint64_t data = h_->itemData.data ? h_->itemData.used : h_->inSize;
    if (over || __builtin_add_overflow(uint64_t(newHeaderSize) + h_->ceSize, items, &sum) ||
        __builtin_add_overflow(sum, data, &sum) || __builtin_add_overflow(sum, blobs, &sum))
      sum = UINT64_MAX;
    if (sum > kMax32) {
      logMsg(logDetail, "dbsc: catalog can not be saved in 32bit!", catId_, static_cast<int64_t>(sum), LOGSRC,
             __LINE__);
      return stCatCannotSave;
    }
  }
  started_ = changed_ = dbHdrLoad(h_->changedFlags);
  if (changed_ == 0) return stOk;
  if (h_->fileAccess == catAccessReadOnly) return stAccessDenied;

  logMsg(logDetail, form64_ ? "saving catalog (xcf)" : "saving catalog", catId_, h_->createdBy, LOGSRC, __LINE__);
  const auto started = std::chrono::steady_clock::now();
  const fileFields before(*h_);
  dbCatBlocks(*h_, &oldBlocks_);

  // A new form or header size moves every block.
  const uint32_t newFormat = form64_ ? catFormat64 : catFormat32;
  if (h_->format != newFormat || h_->headerSize != newHeaderSize) changed_ |= catChangedAll;
  statusCode st = dbCatFiles().checkCatalog(h_);
  if (st == stCatWholeFile) changed_ |= catChangedAll;
  if (st == stCatChangedOnDisk) {
    // The saving mark goes first: the reload unloads and replaces the catalog.
    dbCatSetUse(catId_, false, catUseSaving);
    claimed_ = false;
    dbCatFiles().reloadCatalog(catId_);
    return stCatChangedOnDisk;
  }
  catChanged(catId_, changed_);

  st = chooseFile();
  if (st != stOk) {
    // A new catalog whose file could not be made is still new: the next save
    // tries again.
    if (!newFile_) h_->fileAccess = catAccessReadOnly;
    return fail(saveStepFile, st);
  }
  if (newFile_) changed_ |= catChangedAll;
  st = dropDamagedPreviews();
  if (st != stOk) return fail(saveStepBlobIndex, st);
  // A rewritten item table is followed by rewritten item data and texts.
  if (changed_ & catChangedItems) changed_ |= catChangedItemData;
  if (changed_ & catChangedItemData) changed_ |= catChangedTexts;

  if (changed_ != catChangedHeader) {
    st = injected(saveStepTexts);
    if (st == stOk) st = copyTexts();
    if (st != stOk) {
      before.restore(*h_);
      return fail(saveStepTexts, st);
    }
  }
  catBlocks now{};
  uint64_t records = 0;
  st = writeOnce(newFormat, newHeaderSize, &now, &records);
  if (editedMeanwhile_) {
    // An edit came between two pieces of the tables: the save starts again
    // from one whole copy of them.
    pf::replaceAbort(&repl_);
    editedMeanwhile_ = false;
    whole_ = true;
    st = writeOnce(newFormat, newHeaderSize, &now, &records);
  }
  if (st != stOk) {
    before.restore(*h_);
    return st;
  }
  h_->blobZoneOffset = now.blobs;
  h_->catFileSize = now.end;
  // The changes this save wrote are done; those made meanwhile stay marked:
  // after an edit since the copy the marks stay whole (the next save writes
  // it). Tested and cleared under the lock, so that no edit falls between.
  {
    dbCatReadLock lock(catId_);
    if (dbCatWriteCount(catId_) == writesAtCopy_)
      std::atomic_ref<uint16_t>(h_->changedFlags).fetch_and(static_cast<uint16_t>(~started_));
  }
  h_->fileAccess = catAccessWritable;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  logMsg(logDetail, form64_ ? "dbsc64: saving catalog completed." : "dbsc: saving catalog completed.", catId_,
         ms.count(), LOGSRC, __LINE__);
  return stOk;
}

statusCode saveCatalog(uint32_t catId, blobWriter* w, bool form64) {
  // Also refused for id 0xFFFFFFFF and unknown catalogs.
  if (!dbCatClaimUse(catId, catUseSaving, catUseSaving | catUseImport)) return stCatBusy;
  saveRun run(catId, w, form64);
  return run.run();
}

}  // namespace

statusCode dbsc(uint32_t catId, blobWriter* w) { return saveCatalog(catId, w, false); }
statusCode dbsc64(uint32_t catId, blobWriter* w) { return saveCatalog(catId, w, true); }

statusCode dbSaveCatalog(uint32_t catId, blobWriter* w) {
  CatHeader* h = dbFindCatPtr(catId);
  const uint32_t format = h ? h->format : catFormatNew;
  switch (format) {
    case catFormatOldest: return stFail;
    case catFormat32:
    case catFormat32BE: return dbsc(catId, w);
    case catFormat64: return dbsc64(catId, w);
    default: return optGetBool(prfWriteExtendedCatalogs) ? dbsc64(catId, w) : dbsc(catId, w);
  }
}

void dbSaveAllChanged() {
  const std::vector<CatHeader*> all = dbCatSnapshot();
  for (CatHeader* h : all) {
    if (dbHdrLoad(h->useFlags) & catUseScan) continue;
    if (dbHdrLoad(h->changedFlags) & 0xFF) dbSaveCatalog(h->catalogId, nullptr);
  }
}

statusCode catChanged(uint32_t catId, uint32_t bits) {
  if (bits == 255) bits = dbCatChangedFlags(catId);
  if (bits == 0) {
    logMsg(logDetail, "catalog unchanged...", catId, -1, LOGSRC, __LINE__);
    return stOk;
  }
  std::string text = "catChanged: ";
  if (bits & catChangedHeader) text += "CH;";
  if (bits & catChangedItems) text += "II;";
  if (bits & catChangedItemData) text += "IN;";
  if (bits & catChangedTexts) text += "CE;";
  logMsg(logDetail, text.c_str(), catId, -1, LOGSRC, __LINE__);
  return stOk;
}

strBlock dbCatFileName(const Token& catalog, strBlock* name, uint32_t fileKind) {
  std::u16string base;
  if (name && name->data) base = strView(*name);
  else base = textOf(catalog.id2, ceName);
  if (base.empty()) {
    strBlock fallback = strFromResource(strIdNewCatalog);
    base = strView(fallback);
    memFreeDA(&fallback);
  }
  strBlock safe = strFromView(base);
  strSanitizeFileName(&safe);
  base = strView(safe);
  memFreeDA(&safe);
  const std::u16string folder = catalogFolder(catalog.id2);
  const std::u16string ext = fileKind == catFormat64 ? u".orvisto7" : u".hlv";
  if (folder.empty()) return strFromView(std::u16string_view());
  for (uint32_t n = 0;; ++n) {
    std::u16string file = base;
    if (n) {
      strBlock number = strFormat(u"%lu", n);
      file += strView(number);
      memFreeDA(&number);
    }
    file += ext;
    strBlock path = strFromView(folder + u"/" + file);
    pf::fileHandle fd = pf::noFile;
    statusCode st = feCreate(path, &fd, false, false);
    if (st == stFileExists && n < 0xFFFFFFFFu) {
      memFreeDA(&path);
      continue;
    }
    if (st != stOk) {
      memFreeDA(&path);
      return strFromView(std::u16string_view());
    }
    // Only the name is reserved: the file goes again.
    if (feClose(fd) != stOk) logErr(stFail, LOGSRC, __LINE__);
    feDelete(strDuplicateTemp(path), false);
    if (name) {
      memFreeDA(name);
      *name = strFromView(file);
    }
    return path;
  }
}

strBlock dbCatFilePath(uint32_t catId) {
  CatHeader* h = dbGetCatPtr(catId);
  if (!h) return strFromView(std::u16string_view());
  if (h->viaShortcut) return dbCatText(catId, ceShortcutTarget);
  return dbTokenPath(dbCatToken(catId), true);
}

void dbSaveInjectFailure(uint32_t step, statusCode status) {
  g_failStatus.store(status);
  g_failStep.store(step);
}

void dbSaveBetweenPieces(void (*between)()) { g_betweenPieces.store(between); }

namespace {

constexpr std::string_view kKeptMark = ".damaged-";
constexpr size_t kKeptDateDigits = 8;

}  // namespace

bool dbIsKeptDamagedName(std::string_view name) {
  const size_t at = name.rfind(kKeptMark);
  if (at == std::string_view::npos || at == 0 || name.size() != at + kKeptMark.size() + kKeptDateDigits) return false;
  for (char c : name.substr(at + kKeptMark.size()))
    if (c < '0' || c > '9') return false;
  return true;
}

statusCode dbKeepDamagedOriginal(const strBlock& path, const char* reason, pf::fileHandle open) {
  const std::string from = strToFileName(path);
  if (from.empty()) return stInvalid;
  const std::string to = from + std::string(kKeptMark) + strRwTimeUtf8(cnvNowRwTime(true), cnvDateDigitsYmd);
  const uint32_t e = open != pf::noFile ? pf::copyOpenFile(open, to.c_str()) : pf::copyFile(from.c_str(), to.c_str());
  pf::fileInfo there;
  if (e == pf::errFileExists && pf::infoOfPath(to.c_str(), &there) == pf::errSuccess && !there.isFolder)
    return stOk;  // kept already today
  strBlock kept{};
  strAppendFileName(&kept, to);
  if (e != pf::errSuccess) {
    logMsgStr(logNormal, strDuplicateTemp(kept), "damaged catalog could not be kept: ", 0, e, 0, LOGSRC, __LINE__);
    memFreeDA(&kept);
    return stFail;
  }
  logMsgStr(logNormal, strDuplicateTemp(kept), (std::string("damaged catalog kept (") + reason + "): ").c_str(), 0, 0,
            0, LOGSRC, __LINE__);
  memFreeDA(&kept);
  return stOk;
}

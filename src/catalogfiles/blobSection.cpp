// blobSection: the section of previews of a catalog file, its writer, its index and the look-ups.
#include "catalogfiles/blobSection.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "catalogfiles/catalogFile.h"
#include "core/byteOrder.h"
#include "core/log.h"
#include "database/dbHooks.h"
#include "system/fileEngine.h"

// The entry arrays are written and read as the section stores them.
static_assert(std::endian::native == std::endian::little, "the section is little-endian");

namespace {

// A stored section, from its start S: a header, a gap, the index header, the entries in ascending
// item id, then the BLOB data back to back in entry order. kMagics opens the header and kFormatTag
// closes it; kIndexMagics opens the index header. blobReadIndex compares all three, so changing
// one makes stored sections unreadable.
constexpr uint8_t kMagics[8] = {'D', 'A', 'E', 'D', 'F', 'E', 'E', 'B'};
constexpr uint8_t kFormatTag[4] = {'P', 'V', 'X', 'O'};
constexpr uint8_t kIndexMagics[8] = {'T', 'A', 'E', 'M', 'F', 'A', 'O', 'L'};
// Entries read from a file per read.
constexpr uint64_t kEntriesPerRead = 4096;

// Zero counts as no handle here, as do negative values.
bool hasHandle(pf::fileHandle fd) { return fd > 0; }

// Writes n bytes at the offset in pieces the file layer takes.
statusCode writeAll(pf::fileHandle fd, uint64_t offset, const uint8_t* p, uint64_t n) {
  // The length goes to the file layer as 32 bits, so a long write is split at 1 GiB: 2.5 GiB
  // becomes pieces of 1, 1 and 0.5 GiB. With n of 0 nothing is written and the result is stOk.
  constexpr uint64_t piece = 0x40000000;
  while (n) {
    auto k = static_cast<uint32_t>(std::min(n, piece));
    statusCode st = feW2f(fd, offset, k, p);
    if (st != stOk) return st;
    offset += k;
    p += k;
    n -= k;
  }
  return stOk;
}

// Byte offsets in the header: magic 0, header size 8, gap 12, entry count 16, data total 20 (64
// bits), format tag 28. blobReadIndex reads the same offsets, so the two have to change together.
void putHeader(uint8_t* h, uint32_t gap, uint32_t count, uint64_t total) {
  std::memcpy(h, kMagics, 8);
  putLE32(h + 8, blobHeaderSize);
  putLE32(h + 12, gap);
  putLE32(h + 16, count);
  putLE64(h + 20, total);
  std::memcpy(h + 28, kFormatTag, 4);
}

const blobIndexEntry* entryAt(const blobIndex* index, uint64_t i) {
  return static_cast<const blobIndexEntry*>(memAtDA(&index->entries, i));
}

// A section the reader does not take: the line names what is wrong with it.
statusCode refused(const char* what, uint64_t S, uint64_t at) {
  // S is the section's start; the last number is whatever the failed check looked at, a file
  // offset in some calls and the bad field's value in others.
  logFmt(logNormal, LOGSRC, __LINE__, "blobReadIndex: BLOB section refused, %s (start:%llu/at:%llu)", what, S, at);
  return stNotFound;
}

// Reads the BLOB of the index entry into a new buffer.
statusCode readBlob(const blobIndex* index, pf::fileHandle fd, uint64_t position, uint8_t** buffer) {
  const blobIndexEntry* e = entryAt(index, position);
  if (!e) return stNotFound;
  // At least one byte is allocated, so an empty BLOB still yields a buffer. The caller owns it and
  // releases it with std::free; after a failed read it gets null instead.
  auto* buf = static_cast<uint8_t*>(std::calloc(1, std::max<uint32_t>(e->size, 1)));
  if (!buf) return stNoBuffer;
  statusCode st = readFile(fd, index->dataStart + e->offset, e->size, buf, false);
  if (st != stOk) {
    std::free(buf);
    buf = nullptr;
  }
  *buffer = buf;
  return st;
}

bool writerPresentHook(blobWriter* w) { return blobWriterPresent(w); }
uint64_t sectionSizeHook(blobWriter* w) { return blobSectionSize(w); }

}  // namespace

// ---- the writer ----------------------------------------------------------------------

statusCode blobOpenWriter(blobWriter* w, bool noLimit) {
  // The writer is overwritten without being released, so it must be new or closed. Setting
  // tempFile to noFile before the first step that can fail lets blobCloseWriter clean up a
  // half-opened writer. On failure that call is left to the caller, as openWriterHook does it.
  if (!w) return stFail;
  *w = blobWriter{};
  w->tempFile = pf::noFile;
  statusCode st = memInitDA(&w->index, blobEntrySize, 512, true);
  if (st != stOk) return st;
  w->noLimit = noLimit;
  st = feCreateTempFile(&w->tempFile, &w->tempPath);
  // Without a usable temp folder the file layer makes nothing and says so only by the handle.
  if (st == stOk && !hasHandle(w->tempFile)) st = stDiskFull;
  return st;
}

statusCode blobAppend(blobWriter* w, uint32_t itemId, uint32_t kind, uint32_t size, const void* data) {
  if (!w || !memDAHasData(&w->index) || (size && !data)) return stFail;
  // Without noLimit a BLOB is refused once the data already stored exceeds blobLimit32; the size
  // of the new one does not enter the test.
  if (!w->noLimit && w->total > blobLimit32) return stNoBuffer;
  // Ids may repeat, for one item with several kinds, but must not fall: after 5, 5, 9 an id of 7
  // is refused. blobReadIndex rejects a section that breaks this order, and blobFind needs the
  // entries of one item side by side.
  if (uint64_t n = memCountDA(&w->index)) {
    auto* last = static_cast<const blobWriterEntry*>(memAtDA(&w->index, n - 1));
    if (itemId < last->itemId) {
      logMsg(logNormal, "blobAppend: item id below the last one refused", itemId, last->itemId, LOGSRC, __LINE__);
      return stInvalid;
    }
  }
  // The data goes first and the entry second, so an entry is never in the index without its bytes;
  // total grows only when both are stored.
  statusCode st = feA2f(w->tempFile, size, data);
  blobWriterEntry e{itemId, kind, size};
  if (st == stOk) st = memAppendDA(&w->index, &e);
  if (st == stOk) {
    w->total += size;
  } else {
    // The temp file holds exactly the data of the entries: a BLOB whose bytes
    // or entry could not be stored must not shift the ones appended later.
    feTruncate(w->tempFile, w->total);
  }
  return st;
}

// Has to agree with what blobWriteSection writes: two BLOBs of 10 and 5 bytes give blobFixedBytes
// + 2 * blobEntrySize + 15. Without entries no section is written, hence 0.
uint64_t blobSectionSize(const blobWriter* w) {
  if (!w || !memDAHasData(&w->index) || memCountDA(&w->index) == 0) return 0;
  return blobFixedBytes + blobEntrySize * memCountDA(&w->index) + w->total;
}

bool blobWriterPresent(const blobWriter* w) {
  return w && memDAHasData(&w->index) && hasHandle(w->tempFile);
}

// Writes head, entries and data one behind the other from S. A missing or empty writer is a
// success that writes nothing. The temp file is only read, so the writer still has to be closed
// afterwards.
statusCode blobWriteSection(blobWriter* w, pf::fileHandle fd, uint64_t S) {
  if (!w || !memDAHasData(&w->index)) return stOk;
  uint64_t count = memCountDA(&w->index);
  if (count == 0) return stOk;
  // The entry count is stored in 32 bits, in both headers.
  if (count > UINT32_MAX) return stFail;
  std::vector<uint8_t> head(blobFixedBytes, 0);
  putHeader(head.data(), blobGap, static_cast<uint32_t>(count), w->total);
  uint8_t* ih = head.data() + blobHeaderSize + blobGap;
  std::memcpy(ih, kIndexMagics, 8);
  putLE32(ih + 8, blobIndexHeaderSize);
  putLE32(ih + 12, static_cast<uint32_t>(count));
  putLE32(ih + 16, blobEntrySize);
  statusCode st = writeAll(fd, S, head.data(), head.size());
  // The array is written as it lies in memory, so blobWriterEntry must keep the stored layout:
  // three 32-bit little-endian fields without padding.
  if (st == stOk) st = writeAll(fd, S + blobFixedBytes, w->index.data, count * blobEntrySize);
  if (st == stOk) st = copyFileData(w->tempFile, 0, w->total, fd, S + blobFixedBytes + count * blobEntrySize);
  return st;
}

// Also takes a writer whose opening failed part way. The temp file is closed before it is deleted;
// a failed close is only logged, and the result is that of the deletion.
statusCode blobCloseWriter(blobWriter* w) {
  if (!w) return stFail;
  memFreeDA(&w->index);
  if (hasHandle(w->tempFile) && feClose(w->tempFile) != stOk) logErr(stFail, LOGSRC, __LINE__, w->tempFile);
  w->tempFile = pf::noFile;
  statusCode st = stOk;
  if (strLength(w->tempPath)) st = feDelete(w->tempPath, false);
  memFreeDA(&w->tempPath);
  w->total = 0;
  return st;
}

// Drops the offsets: the writer's entries hold only id, kind and size, since the position of a
// BLOB follows from the sizes before it. The target array is initialised here, so it must not own
// data yet.
statusCode blobCopyIndex(const blobIndex* index, DA* writerIndex) {
  if (!index || !writerIndex) return stFail;
  uint64_t n = memCountDA(&index->entries);
  statusCode st = memInitDA(writerIndex, blobEntrySize, n, true);
  if (st != stOk) return st;
  auto* out = reinterpret_cast<blobWriterEntry*>(writerIndex->data);
  for (uint64_t i = 0; i < n; ++i) {
    const blobIndexEntry* e = entryAt(index, i);
    out[i] = blobWriterEntry{e->itemId, e->kind, e->size};
  }
  // The entries were stored directly through the data pointer, so the count has to be set by hand.
  writerIndex->count = n;
  memStatsCount(memStatsAdd, 0, 0, 0, n * blobEntrySize);
  return stOk;
}

// Turns a stored section back into a writer: the index is copied and all its data goes to offset 0
// of a new temp file, so that blobAppend can go on behind it. Unlike blobOpenWriter it closes the
// writer itself on failure.
statusCode blobReopenWriter(const blobIndex* index, pf::fileHandle fd, blobWriter* w) {
  if (!index || !w) return stFail;
  *w = blobWriter{};
  w->tempFile = pf::noFile;
  // A dataStart of 0 marks an index that holds no section, the state blobInit leaves.
  if (index->dataStart == 0) return stFail;
  statusCode st = feCreateTempFile(&w->tempFile, &w->tempPath);
  if (st == stOk && !hasHandle(w->tempFile)) st = stDiskFull;
  if (st == stOk) st = blobCopyIndex(index, &w->index);
  if (st != stOk) {
    blobCloseWriter(w);
    return st;
  }
  w->total = index->total;
  st = copyFileData(fd, index->dataStart, index->total, w->tempFile, 0);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__, static_cast<int64_t>(index->dataStart), static_cast<int64_t>(index->total));
    blobCloseWriter(w);
  }
  return st;
}

// ---- the index ---------------------------------------------------------------------------

statusCode blobReadIndex(blobIndex* index, uint64_t S, pf::fileHandle fd, uint64_t zoneSize) {
  // The index is emptied first and filled only after every check has passed, so a failure leaves
  // it empty rather than half read.
  if (!index) return stFail;
  blobInit(index);
  uint8_t h[blobHeaderSize];
  statusCode st = readFile(fd, S, sizeof h, h, false);
  if (st != stOk) return st;
  // Foreign bytes give -2, -3 or -4 without a log line, according to which mark is absent; a
  // section with the right marks but impossible values goes through refused.
  if (std::memcmp(h, kMagics, 8) != 0) return -2;
  if (std::memcmp(h + 28, kFormatTag, 4) != 0) return -3;

  // Everything below is held against the end of the zone or of the file,
  // whichever comes first.
  int64_t fileSize = 0;
  if (feHandleSize(fd, &fileSize) != stOk) return stFail;
  uint64_t zoneEnd;
  // A zone size that would wrap past 64 bits means no zone limit, so the file size decides. With S
  // 1000, a zone of 500 and a file of 1200 bytes the limit is 1200.
  if (__builtin_add_overflow(S, zoneSize, &zoneEnd)) zoneEnd = UINT64_MAX;
  const uint64_t limit = std::min<uint64_t>(zoneEnd, static_cast<uint64_t>(fileSize));

  const uint32_t headerSize = getLE32(h + 8);
  const uint32_t gap = getLE32(h + 12);
  const uint64_t total = getLE64(h + 20);
  if (headerSize < blobHeaderSize) return refused("header size", S, headerSize);
  uint64_t P;
  // P is compared with the limit before the subtraction, which would otherwise wrap; the checks of
  // the data start and the total below follow the same order.
  if (__builtin_add_overflow(S, uint64_t(headerSize) + gap, &P) || P > limit || limit - P < blobIndexHeaderSize)
    return refused("index header outside the zone", S, P);
  uint8_t ih[blobIndexHeaderSize];
  st = readFile(fd, P, sizeof ih, ih, false);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__, static_cast<int64_t>(S), static_cast<int64_t>(P));
    return st;
  }
  if (std::memcmp(ih, kIndexMagics, 8) != 0) return -4;
  const uint32_t indexHeaderSize = getLE32(ih + 8);
  const uint32_t count = getLE32(ih + 12);
  const uint32_t entrySize = getLE32(ih + 16);
  if (indexHeaderSize < blobIndexHeaderSize) return refused("index header size", S, indexHeaderSize);
  // Larger entries are accepted: entrySize is the step from one to the next, and only the first
  // three fields are used.
  if (entrySize < blobEntrySize) return refused("entry size", S, entrySize);
  // Both headers count the entries; a section whose counts differ is damaged
  // (which of the two is right cannot be told), and saving it would write
  // the damage again.
  if (getLE32(h + 16) != count) return refused("entry counts differ", S, getLE32(h + 16));
  // P + a 32-bit size + a 32-bit count x a 32-bit size: no overflow below the 64-bit limit.
  const uint64_t indexStart = P + indexHeaderSize;
  const uint64_t dataStart = indexStart + uint64_t(count) * entrySize;
  if (indexStart > limit || dataStart > limit || total > limit - dataStart)
    return refused("index or data outside the zone", S, dataStart);

  DA entries{};
  st = memInitDA(&entries, sizeof(blobIndexEntry), count, true);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__, count);
    return st;
  }
  // The check above bounds count * entrySize by the zone, so a damaged size field cannot make this
  // buffer larger than the index bytes there.
  std::vector<uint8_t> chunk(std::min<uint64_t>(count, kEntriesPerRead) * entrySize);
  uint64_t sum = 0;
  uint32_t previousId = 0;
  for (uint64_t done = 0; done < count && st == stOk;) {
    uint64_t n = std::min<uint64_t>(count - done, kEntriesPerRead);
    uint64_t at = indexStart + done * entrySize;
    st = readFile(fd, at, n * entrySize, chunk.data(), false);
    if (st != stOk) {
      logErr(stNotFound, LOGSRC, __LINE__, count, static_cast<int64_t>(done));
      st = stNotFound;
      break;
    }
    auto* out = reinterpret_cast<blobIndexEntry*>(entries.data) + done;
    for (uint64_t i = 0; i < n; ++i) {
      const uint8_t* p = chunk.data() + i * entrySize;
      // The offset is the sum of the sizes before it, relative to dataStart: sizes 10, 0 and 5
      // give offsets 0, 10 and 10.
      blobIndexEntry e{getLE32(p), getLE32(p + 4), getLE32(p + 8), sum};
      if (e.itemId < previousId) {
        st = refused("item ids out of order", S, at + i * entrySize);
        break;
      }
      // sum never exceeds total, so the subtraction cannot wrap, and a BLOB may end exactly at
      // total.
      if (e.size > total - sum) {
        st = refused("BLOB beyond the data", S, at + i * entrySize);
        break;
      }
      out[i] = e;
      sum += e.size;
      previousId = e.itemId;
    }
    done += n;
  }
  if (st != stOk) {
    memFreeDA(&entries);
    return st;
  }
  entries.count = count;
  memStatsCount(memStatsAdd, 0, 0, 0, uint64_t(count) * sizeof(blobIndexEntry));
  index->entries = entries;
  index->dataStart = dataStart;
  index->gap = gap;
  index->total = total;
  return stOk;
}

statusCode blobWriteHeader(blobIndex* index, uint64_t oldS, uint64_t newS, pf::fileHandle fd) {
  if (!index || index->dataStart == 0) return stFail;
  // The index header stays at oldS + 32 + gap; the new header must end before it.
  if (newS > oldS && newS - oldS > index->gap) return stFail;
  // Moves the header while index and data stay put, so the gap takes up the difference and
  // dataStart remains valid. With gap 100, moving from 1000 to 1040 leaves 60, and moving to 900
  // gives 200.
  uint64_t newGap = uint64_t(index->gap) + oldS - newS;
  if (newGap > UINT32_MAX) return stFail;
  uint8_t h[blobHeaderSize];
  putHeader(h, static_cast<uint32_t>(newGap), static_cast<uint32_t>(memCountDA(&index->entries)), index->total);
  statusCode st = writeAll(fd, newS, h, sizeof h);
  if (st == stOk) index->gap = static_cast<uint32_t>(newGap);
  return st;
}

statusCode blobFind(blobIndex* index, uint32_t itemId, uint32_t kind, uint64_t* position, uint32_t* size) {
  if (!index || !memDAHasData(&index->entries)) return stNotFound;
  int64_t hit = -1;
  // The hit can be any entry of the item, so its neighbours are searched for the kind, first
  // backwards and then forwards, each way until another id appears.
  if (memFindDA(&index->entries, itemId, &hit) != stOk || hit < 0) return stNotFound;
  const uint64_t count = memCountDA(&index->entries);
  if (static_cast<uint64_t>(hit) >= count) return stNotFound;
  auto answer = [&](uint64_t i) {
    if (position) *position = i;
    if (size) *size = entryAt(index, i)->size;
    return statusCode{stOk};
  };
  const auto h = static_cast<uint64_t>(hit);
  if (entryAt(index, h)->kind == kind) return answer(h);
  for (uint64_t i = h; i-- > 0 && entryAt(index, i)->itemId == itemId;)
    if (entryAt(index, i)->kind == kind) return answer(i);
  for (uint64_t i = h + 1; i < count; ++i) {
    const blobIndexEntry* e = entryAt(index, i);
    if (e->itemId != itemId) return stFail;
    if (e->kind == kind) return answer(i);
  }
  return stNotFound;
}

// Without a buffer this is a pure look-up of the size that never touches fd. With one, the caller
// gets a new buffer to release with std::free, or null on failure.
statusCode blobReadEntry(blobIndex* index, pf::fileHandle fd, uint32_t itemId, uint32_t kind, uint8_t** buffer,
                         uint32_t* size) {
  if (!index || index->dataStart == 0) return stFail;
  uint64_t position = 0;
  uint32_t n = 0;
  statusCode st = blobFind(index, itemId, kind, &position, &n);
  if (st != stOk) return st;
  if (size) *size = n;
  if (!buffer) return stOk;
  *buffer = nullptr;
  return readBlob(index, fd, position, buffer);
}

statusCode blobReadKate(blobIndex* index, uint32_t catId, uint32_t itemId, uint8_t** buffer, uint32_t* size) {
  // The look-up comes first and needs no file, so the catalog is opened only when the preview
  // exists and its bytes are wanted.
  statusCode st = blobReadEntry(index, pf::noFile, itemId, blobKindPreview, nullptr, size);
  if (st != stOk || !buffer) return st;
  pf::fileHandle fd = pf::noFile;
  st = lsOpenCatalogRead(catId, &fd);
  if (st != stOk) return st;
  st = blobReadEntry(index, fd, itemId, blobKindPreview, buffer, size);
  feClose(fd);
  return st;
}

statusCode blobOverwriteKate(blobIndex* index, uint32_t catId, uint32_t itemId, const void* data, uint32_t length) {
  uint64_t position = 0;
  uint32_t stored = 0;
  if (!index || index->dataStart == 0 || blobFind(index, itemId, blobKindPreview, &position, &stored) != stOk)
    return -3;
  const blobIndexEntry* e = entryAt(index, position);
  if (!e) return -4;
  // The replacement may be shorter than the stored BLOB but not longer, since the next BLOB
  // follows directly behind it.
  if (stored < length || (length && !data)) return stFail;
  pf::fileHandle fd = pf::noFile;
  statusCode st = lsOpenCatalogWrite(catId, &fd);
  if (st != stOk) return st;
  auto* buf = static_cast<uint8_t*>(std::calloc(1, std::max<uint32_t>(stored, 1)));
  if (!buf) {
    feClose(fd);
    return -6;
  }
  if (length) std::memcpy(buf, data, length);
  // The full stored size is written, with zeros behind the new data: 600 bytes over a BLOB of 1000
  // are followed by 400 zeros. Size and offsets stay the same, so neither index nor header has to
  // be rewritten.
  st = writeAll(fd, index->dataStart + e->offset, buf, stored);
  std::free(buf);
  feClose(fd);
  return st;
}

// Releases the entries, so the index must be zeroed or valid beforehand, never uninitialised
// memory.
void blobInit(blobIndex* index) {
  if (!index) return;
  memFreeDA(&index->entries);
  *index = blobIndex{};
}

namespace {

// A writer of its own for the database (an export's previews).
blobWriter* openWriterHook(bool noLimit) {
  // The writer belongs to the caller until it is handed to closeWriterHook; null means it could
  // not be opened and nothing is left to release.
  auto* w = new blobWriter{};
  if (blobOpenWriter(w, noLimit) == stOk) return w;
  blobCloseWriter(w);
  delete w;
  return nullptr;
}
void closeWriterHook(blobWriter* w) {
  blobCloseWriter(w);
  delete w;
}

}  // namespace

void blobRegisterHooks() {
  // The table is static because its address is handed over and has to outlive this call. The
  // initialisers are positional, so their order must match the members of dbBlobHooks.
  static const dbBlobHooks hooks{
      writerPresentHook,
      sectionSizeHook,
      blobWriteSection,
      blobReadIndex,
      blobWriteHeader,
      blobInit,
      openWriterHook,
      blobAppend,
      closeWriterHook,
      [](uint32_t catId, blobIndex* index, uint64_t offset, uint64_t zoneSize) -> statusCode {
        // The database passes a catalog id, not a handle, so the file is opened just for this read
        // and closed whether or not the index was accepted.
        pf::fileHandle fd = pf::noFile;
        statusCode st = lsOpenCatalogRead(catId, &fd);
        if (st != stOk) return st;
        st = blobReadIndex(index, offset, fd, zoneSize);
        feClose(fd);
        return st;
      },
      [](blobIndex* index, uint32_t itemId, uint32_t kind, uint32_t* size) {
        return blobFind(index, itemId, kind, nullptr, size);
      },
      blobOverwriteKate};
  dbSetBlobHooks(&hooks);
}

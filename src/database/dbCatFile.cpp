// dbCatFile: the catalog file's header block and the places of its blocks.
#include "database/dbCatFile.h"

#include <cstring>

namespace {

// Offsets of the 32-bit header block (also of its big-endian twin).
enum : uint32_t {
  // The two 64-bit fields, capacity and free bytes, take eight bytes here, so 16 runs to 23 and 24
  // to 31. Bytes 84 to 99 and those from 128 on have no name and stay zero in a written block. A
  // changed offset makes existing files unreadable.
  h32Magic1 = 0,
  h32Magic2 = 4,
  h32Files = 8,
  h32Folders = 12,
  h32Capacity = 16,
  h32Free = 24,
  h32Items = 32,
  h32VolumeCreated = 36,
  h32VolumeModified = 40,
  h32Created = 44,
  h32Saved = 48,
  h32Medium = 52,
  h32FileSystem = 56,
  h32Guard = 60,
  h32HeaderSize = 64,
  h32CeSize = 68,
  h32ItemSize = 72,
  h32InSize = 76,
  h32BlobSize = 80,
  h32Flags = 100,
  h32CreatedBy = 104,
  h32ModifiedBy = 108,
  h32Options = 112,
  h32Word2 = 116,
  h32Revision = 120,
  h32Word3 = 124,
};

// Offsets of the 64-bit header block.
enum : uint32_t {
  // The order differs from the 32-bit block: the medium and file system come before the item
  // count, and counts and zone sizes are 64 bits wide. h64FieldsEnd is the first byte after the
  // last named field; the rest of the header stays zero.
  h64Magic = 0,
  h64Revision = 8,
  h64Files = 16,
  h64Folders = 24,
  h64Capacity = 32,
  h64Free = 40,
  h64Medium = 48,
  h64FileSystem = 52,
  h64Items = 56,
  h64VolumeCreated = 64,
  h64VolumeModified = 68,
  h64Created = 72,
  h64Saved = 76,
  h64Guard = 80,
  h64HeaderSize = 84,
  h64CeSize = 88,
  h64ItemSize = 92,
  h64InSize = 96,
  h64BlobSize = 104,
  h64Flags = 128,
  h64CreatedBy = 132,
  h64ModifiedBy = 136,
  h64Options = 140,
  h64Word2 = 144,
  h64Word3 = 148,
  h64Updated = 152,
  h64UpdatedBy = 156,
  h64FieldsEnd = 160,
};

// The array has a ninth byte, the terminating zero, so copies and comparisons name the length 8
// instead of using sizeof.
constexpr char kMagic64[] = "2YELSNAT";

// Little- or big-endian fields of a block.
struct fields {
  // The write side may be null for a reader, which then must not call a put method. Offsets are
  // not checked here: the caller has to know that the block holds the whole field.
  uint8_t* w;
  const uint8_t* r;
  bool big;
  void put32(uint32_t off, uint32_t v) {
    // Shifting byte by byte makes the result independent of the machine's own byte order and of
    // alignment. For 0x01020304 the first byte stored is 04, or 01 when big is set.
    for (int i = 0; i < 4; ++i) w[off + i] = static_cast<uint8_t>(v >> (8 * (big ? 3 - i : i)));
  }
  void put64(uint32_t off, uint64_t v) {
    // The two halves swap places with the byte order: big-endian puts the high word at off and the
    // low word at off + 4, little-endian the other way round. get64 mirrors this.
    put32(off + (big ? 4 : 0), static_cast<uint32_t>(v));
    put32(off + (big ? 0 : 4), static_cast<uint32_t>(v >> 32));
  }
  uint32_t get32(uint32_t off) const {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(r[off + i]) << (8 * (big ? 3 - i : i));
    return v;
  }
  uint64_t get64(uint32_t off) const {
    return big ? uint64_t(get32(off)) << 32 | get32(off + 4) : uint64_t(get32(off + 4)) << 32 | get32(off);
  }
};

}  // namespace

uint32_t dbCatFileForm(const uint8_t* b, size_t n) {
  if (!b) return catFormatNew;
  const fields le{nullptr, b, false};
  // The length is tested first, since && stops there and neither the magic nor the guard is then
  // read. The guard ends at byte 84, so a block of 84 bytes is recognised although
  // dbParseHeaderBlock asks for 144.
  if (n >= h64Guard + 4 && std::memcmp(b, kMagic64, 8) == 0 && le.get32(h64Guard) == catGuardWord) return catFormat64;
  // All four bytes of the guard word are equal, so it reads the same in either byte order and the
  // little-endian reader serves the big-endian twin too.
  if (n < h32Guard + 4 || le.get32(h32Guard) != catGuardWord) return catFormatNew;
  // Either spelling of the first magic is accepted for both byte orders; it is the second magic
  // that decides which one the fields are read in.
  const bool magic1 = std::memcmp(b, "LSNT", 4) == 0 || std::memcmp(b, "TNSL", 4) == 0;
  if (magic1 && std::memcmp(b + h32Magic2, "PVXO", 4) == 0) return catFormat32;
  if (magic1 && std::memcmp(b + h32Magic2, "VPOX", 4) == 0) return catFormat32BE;
  return catFormatNew;
}

// Whatever form is not catFormat64 gets the little-endian 32-bit layout. blockSize is used for the
// clearing alone; the header size stored is h.headerSize, so the caller must have set it to match
// the block.
void dbFillHeaderBlock(const CatHeader& h, uint32_t form, uint64_t itemRecords, uint8_t* block, size_t blockSize) {
  std::memset(block, 0, blockSize);
  fields f{block, block, false};
  if (form == catFormat64) {
    std::memcpy(block + h64Magic, kMagic64, 8);
    f.put64(h64Revision, catWrittenRevision);
    f.put64(h64Files, h.fileCount);
    f.put64(h64Folders, h.folderCount);
    f.put64(h64Capacity, h.capacity);
    f.put64(h64Free, h.freeBytes);
    f.put32(h64Medium, h.mediumKind);
    f.put32(h64FileSystem, h.fileSystem);
    f.put64(h64Items, itemRecords);
    f.put32(h64VolumeCreated, h.volumeCreated);
    f.put32(h64VolumeModified, h.volumeModified);
    f.put32(h64Created, h.created);
    f.put32(h64Saved, h.modified);
    f.put32(h64Guard, catGuardWord);
    f.put32(h64HeaderSize, h.headerSize);
    f.put32(h64CeSize, h.ceSize);
    f.put32(h64ItemSize, h.itemInfoSize);
    f.put64(h64InSize, h.inSize);
    f.put64(h64BlobSize, h.blobZoneSize);
    // The mask drops bits 31, 30, 28 and 12, then the last one is set again. 0xD0001F00 becomes
    // 0x00000F00 by the mask and 0x00001F00 with the text flag.
    f.put32(h64Flags, (h.flags & catFlagsKept64) | catFlagUtf8Texts);
    f.put32(h64CreatedBy, h.createdBy);
    f.put32(h64ModifiedBy, h.modifiedBy);
    f.put32(h64Options, h.catOptions | catOptionSaved);
    f.put32(h64Word2, h.fileWord2);
    f.put32(h64Word3, h.fileWord3);
    f.put32(h64Updated, h.updated);
    f.put32(h64UpdatedBy, h.updatedBy);
    return;
  }
  std::memcpy(block + h32Magic1, "LSNT", 4);
  std::memcpy(block + h32Magic2, "PVXO", 4);
  // The 32-bit form keeps the low word of a count: 0x1000000007 files are stored as 7. Capacity
  // and free bytes keep their full 64 bits in this form too.
  f.put32(h32Files, static_cast<uint32_t>(h.fileCount));
  f.put32(h32Folders, static_cast<uint32_t>(h.folderCount));
  f.put64(h32Capacity, h.capacity);
  f.put64(h32Free, h.freeBytes);
  f.put32(h32Items, static_cast<uint32_t>(itemRecords));
  f.put32(h32VolumeCreated, h.volumeCreated);
  f.put32(h32VolumeModified, h.volumeModified);
  f.put32(h32Created, h.created);
  f.put32(h32Saved, h.modified);
  f.put32(h32Medium, h.mediumKind);
  f.put32(h32FileSystem, h.fileSystem);
  f.put32(h32Guard, catGuardWord);
  f.put32(h32HeaderSize, h.headerSize);
  f.put32(h32CeSize, h.ceSize);
  f.put32(h32ItemSize, h.itemInfoSize);
  f.put32(h32InSize, static_cast<uint32_t>(h.inSize));
  f.put32(h32BlobSize, static_cast<uint32_t>(h.blobZoneSize));
  f.put32(h32Flags, h.flags);
  f.put32(h32CreatedBy, h.createdBy);
  f.put32(h32ModifiedBy, h.modifiedBy);
  f.put32(h32Options, h.catOptions | catOptionSaved);
  f.put32(h32Word2, h.fileWord2);
  f.put32(h32Revision, catWrittenRevision);
  f.put32(h32Word3, h.fileWord3);
}

statusCode dbParseHeaderBlock(const uint8_t* b, size_t n, CatHeader* out) {
  const uint32_t form = dbCatFileForm(b, n);
  if (form == catFormatNew || !out) return stInvalid;
  CatHeader& h = *out;
  // The format is stored before the length check below, so a failed call can leave it changed;
  // callers must go by the status.
  h.format = form;
  if (form == catFormat64) {
    // A 64-bit file of an older writer may have a 144-byte header block: the
    // fields from 144 on are read only where the block holds them.
    if (n < catHeaderSize32) return stInvalid;
    const fields f{nullptr, b, false};
    h.formatRevision = static_cast<uint32_t>(f.get64(h64Revision));
    h.fileCount = f.get64(h64Files);
    h.folderCount = f.get64(h64Folders);
    h.capacity = f.get64(h64Capacity);
    h.freeBytes = f.get64(h64Free);
    h.mediumKind = f.get32(h64Medium);
    h.fileSystem = f.get32(h64FileSystem);
    h.itemCount = f.get64(h64Items);
    h.volumeCreated = f.get32(h64VolumeCreated);
    h.volumeModified = f.get32(h64VolumeModified);
    h.created = f.get32(h64Created);
    h.modified = f.get32(h64Saved);
    h.headerSize = f.get32(h64HeaderSize);
    h.ceSize = f.get32(h64CeSize);
    h.itemInfoSize = f.get32(h64ItemSize);
    h.inSize = f.get64(h64InSize);
    h.blobZoneSize = f.get64(h64BlobSize);
    h.flags = f.get32(h64Flags) | catFlagUtf8Texts;
    h.createdBy = f.get32(h64CreatedBy);
    h.modifiedBy = f.get32(h64ModifiedBy);
    h.catOptions = f.get32(h64Options);
    // Both conditions are needed. With a stated header size of 144 the item records begin at byte
    // 144, and even a longer buffer would have their bytes taken for the words and the update
    // fields.
    const bool whole = h.headerSize >= h64FieldsEnd && n >= h64FieldsEnd;
    h.fileWord2 = whole ? f.get32(h64Word2) : 0;
    h.fileWord3 = whole ? f.get32(h64Word3) : 0;
    h.updated = whole ? f.get32(h64Updated) : 0;
    h.updatedBy = whole ? f.get32(h64UpdatedBy) : 0;
    return stOk;
  }
  if (n < catHeaderSize32) return stInvalid;
  const fields f{nullptr, b, form == catFormat32BE};
  h.fileCount = f.get32(h32Files);
  h.folderCount = f.get32(h32Folders);
  h.capacity = f.get64(h32Capacity);
  h.freeBytes = f.get64(h32Free);
  h.itemCount = f.get32(h32Items);
  h.volumeCreated = f.get32(h32VolumeCreated);
  h.volumeModified = f.get32(h32VolumeModified);
  h.created = f.get32(h32Created);
  h.modified = f.get32(h32Saved);
  h.mediumKind = f.get32(h32Medium);
  h.fileSystem = f.get32(h32FileSystem);
  h.headerSize = f.get32(h32HeaderSize);
  h.ceSize = f.get32(h32CeSize);
  h.itemInfoSize = f.get32(h32ItemSize);
  h.inSize = f.get32(h32InSize);
  h.blobZoneSize = f.get32(h32BlobSize);
  h.flags = f.get32(h32Flags);
  h.createdBy = f.get32(h32CreatedBy);
  h.modifiedBy = f.get32(h32ModifiedBy);
  h.catOptions = f.get32(h32Options);
  h.fileWord2 = f.get32(h32Word2);
  h.formatRevision = f.get32(h32Revision);
  h.fileWord3 = f.get32(h32Word3);
  // The 32-bit layout has no place for these two, so they are cleared and no value from an earlier
  // use of the header remains.
  h.updated = h.updatedBy = 0;
  return stOk;
}

// Adds up header, item records, item data, previews and texts, each block starting where the one
// before ends. A header of 200 with 10 records of 36 bytes puts the item data at 560.
bool dbCatBlocks(const CatHeader& h, catBlocks* out) {
  catBlocks b{};
  b.items = h.headerSize;
  // The product of a large count and the record size can pass 64 bits, where it would wrap to a
  // small, plausible offset. In 128 bits it stays exact, and the sum is compared with the 64-bit
  // limit before each cast.
  unsigned __int128 itemBytes = static_cast<unsigned __int128>(h.itemInfoSize) * h.itemCount;
  unsigned __int128 at = static_cast<unsigned __int128>(b.items) + itemBytes;
  const unsigned __int128 limit = ~uint64_t{0};
  if (at > limit) return false;
  b.itemData = static_cast<uint64_t>(at);
  at += h.inSize;
  if (at > limit) return false;
  b.blobs = static_cast<uint64_t>(at);
  at += h.blobZoneSize;
  if (at > limit) return false;
  b.texts = static_cast<uint64_t>(at);
  at += h.ceSize;
  if (at > limit) return false;
  b.end = static_cast<uint64_t>(at);
  // The result is stored after the last check, so on failure the caller's blocks stay as they
  // were. A null out makes this a mere test of the sizes.
  if (out) *out = b;
  return true;
}

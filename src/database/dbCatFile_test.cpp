/*
 * Checks that header blocks survive being written and read back, that the big-endian twin is read,
 * that damaged or shortened blocks are refused, and that block offsets add up without overflow. A
 * sample header is laid out by block() and taken apart again by parse(), so most expectations
 * compare what comes out with what went in. The twin is built by hand, because the writer makes
 * little-endian blocks.
 */
#include "database/dbCatFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dbCatalogs.h"

namespace {

// headerSize stays 0 here: a test sets it to 200 or 144 before calling block(), since the parser
// uses it to decide whether the 64-bit fields from byte 144 on exist. The dates differ from each
// other, so swapped offsets would show.
CatHeader sample() {
  CatHeader h{};
  h.catalogId = 1;
  h.fileCount = 0x1000000007ull;  // beyond 32 bits: the 32-bit form keeps the low word
  h.folderCount = 3;
  h.capacity = 0x0102030405060708ull;
  h.freeBytes = 0x1112131415161718ull;
  h.created = 11, h.modified = 12, h.updated = 13, h.volumeCreated = 14, h.volumeModified = 15;
  h.mediumKind = 6, h.fileSystem = 18;
  h.ceSize = 77, h.itemInfoSize = 36, h.inSize = 0x2000, h.blobZoneSize = 0x123456789ull;
  h.flags = 0xD0001F00 | catFlagFolderCatalog;
  h.createdBy = 0x57050000, h.modifiedBy = 0x57070807, h.updatedBy = 0x57060000;
  h.catOptions = 5, h.fileWord2 = 0xCAFEBABE, h.fileWord3 = 0xDEADBEEF;
  return h;
}

std::string block(const CatHeader& h, uint32_t form, uint64_t records) {
  // The bytes start as 0x55, not zero, so that the checks of the zero ranges prove the fill has
  // cleared them.
  std::string b(form == catFormat64 ? 200 : 144, '\x55');
  dbFillHeaderBlock(h, form, records, reinterpret_cast<uint8_t*>(b.data()), b.size());
  return b;
}

// The header comes back even when parsing fails, so a test of bad input has to ask for the status.
CatHeader parse(const std::string& b, statusCode* st = nullptr) {
  CatHeader h{};
  statusCode s = dbParseHeaderBlock(reinterpret_cast<const uint8_t*>(b.data()), b.size(), &h);
  if (st) *st = s;
  return h;
}

TEST(CatalogFile, HeaderBlocksOfBothFormsReadBack) {
  CatHeader h = sample();
  h.headerSize = 200;
  CatHeader b64 = parse(block(h, catFormat64, 10));
  EXPECT_EQ(b64.format, catFormat64);
  EXPECT_EQ(b64.fileCount, h.fileCount);
  // The count comes from the records argument of block(); the sample's own itemCount is 0.
  EXPECT_EQ(b64.itemCount, 10u);
  EXPECT_EQ(b64.blobZoneSize, h.blobZoneSize);
  EXPECT_EQ(b64.flags, 0x00001F00u | catFlagFolderCatalog);  // legacy bits cleared, bit 12 set
  EXPECT_EQ(b64.catOptions, 5u | catOptionSaved);
  EXPECT_EQ(b64.updated, 13u);
  EXPECT_EQ(b64.updatedBy, 0x57060000u);
  EXPECT_EQ(b64.fileWord3, 0xDEADBEEFu);
  EXPECT_EQ(b64.formatRevision, 2u);
  EXPECT_EQ(b64.headerSize, 200u);

  h.headerSize = 144;
  const std::string b32 = block(h, catFormat32, 9);
  CatHeader r = parse(b32);
  EXPECT_EQ(r.format, catFormat32);
  EXPECT_EQ(r.fileCount, 7u);
  EXPECT_EQ(r.itemCount, 9u);
  EXPECT_EQ(r.capacity, h.capacity);
  EXPECT_EQ(r.blobZoneSize, 0x23456789u);  // its low 32 bits
  EXPECT_EQ(r.flags, h.flags);
  EXPECT_EQ(r.updated, 0u);
  EXPECT_EQ(r.updatedBy, 0u);
  EXPECT_EQ(r.fileWord2, 0xCAFEBABEu);
  // The zero ranges of both forms.
  EXPECT_EQ(b32.substr(84, 16), std::string(16, '\0'));
  EXPECT_EQ(b32.substr(128, 16), std::string(16, '\0'));
  const std::string w64 = block(h, catFormat64, 1);
  // Bytes 112 to 127 lie between the blob size and the flags; 160 to 199 follow the last field.
  EXPECT_EQ(w64.substr(112, 16), std::string(16, '\0'));
  EXPECT_EQ(w64.substr(160, 40), std::string(40, '\0'));
}

// The big-endian twin of the 32-bit form: the same offsets, every field
// big-endian, the second magic "VPOX".
TEST(CatalogFile, BigEndianTwinIsRead) {
  std::string b(144, '\0');
  auto be32 = [&](size_t off, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[off + i] = static_cast<char>(v >> (24 - 8 * i));
  };
  std::memcpy(&b[0], "TNSL", 4);
  std::memcpy(&b[4], "VPOX", 4);
  // Capacity is set as two words, the high one first: 1 at offset 16 and 2 at 20 read back as
  // 0x100000002. A reader that swapped the halves would give 0x200000001.
  be32(8, 5), be32(12, 2), be32(16, 0x1), be32(20, 0x2), be32(32, 7), be32(60, catGuardWord), be32(64, 144);
  be32(68, 40), be32(72, 36), be32(76, 300), be32(100, 0x40000000), be32(120, 2);
  statusCode st = stFail;
  CatHeader h = parse(b, &st);
  ASSERT_EQ(st, stOk);
  EXPECT_EQ(h.format, catFormat32BE);
  EXPECT_EQ(h.fileCount, 5u);
  EXPECT_EQ(h.capacity, 0x100000002ull);
  EXPECT_EQ(h.itemCount, 7u);
  EXPECT_EQ(h.inSize, 300u);
  EXPECT_EQ(h.flags, 0x40000000u);
}

TEST(CatalogFile, HostileAndShortBlocks) {
  CatHeader h = sample();
  h.headerSize = 200;
  const std::string good64 = block(h, catFormat64, 1);
  h.headerSize = 144;
  const std::string good32 = block(h, catFormat32, 1);
  // Form and result are separate columns because recognition needs fewer bytes than parsing: 64
  // bytes of a 32-bit block already show its form, yet it is refused below 144.
  struct row {
    const char* what;
    std::string bytes;
    uint32_t form;
    statusCode result;
  };
  std::string noGuard = good32;
  noGuard[60] = 0;
  std::string badMagic = good32;
  badMagic[5] = 'X';
  std::string old64 = good64;  // an older writer's 144-byte block
  // Offset 84 is the lowest byte of the stored header size. The other three are zero for 200, so
  // changing this one turns the size into 144.
  old64[84] = static_cast<char>(144);
  const row rows[] = {
      {"empty", "", catFormatNew, stInvalid},
      {"32-bit cut at its guard", good32.substr(0, 64), catFormat32, stInvalid},
      {"32-bit cut short", good32.substr(0, 143), catFormat32, stInvalid},
      {"no guard", noGuard, catFormatNew, stInvalid},
      {"wrong magic", badMagic, catFormatNew, stInvalid},
      {"64-bit cut at its guard", good64.substr(0, 84), catFormat64, stInvalid},
      {"64-bit of 144 bytes", old64.substr(0, 144), catFormat64, stOk},
      {"64-bit whole", good64, catFormat64, stOk},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(dbCatFileForm(reinterpret_cast<const uint8_t*>(r.bytes.data()), r.bytes.size()), r.form);
    statusCode st = stOk;
    CatHeader back = parse(r.bytes, &st);
    EXPECT_EQ(st, r.result);
    if (std::string(r.what) == "64-bit of 144 bytes") {
      EXPECT_EQ(back.updated, 0u);  // not trusted beyond 144
    }
  }
}

TEST(CatalogFile, BlocksFollowEachOtherWithoutOverflow) {
  CatHeader h{};
  h.headerSize = 200, h.itemInfoSize = 36, h.itemCount = 10, h.inSize = 1000, h.blobZoneSize = 16436, h.ceSize = 50;
  catBlocks b{};
  ASSERT_TRUE(dbCatBlocks(h, &b));
  EXPECT_EQ(b.items, 200u);
  EXPECT_EQ(b.itemData, 560u);
  EXPECT_EQ(b.blobs, 1560u);
  EXPECT_EQ(b.texts, 17996u);
  EXPECT_EQ(b.end, 18046u);
  // 36 times the largest 64-bit count overflows at the item records; in the next case the records
  // fit, and the sum passes the limit when the blob zone is added to 1236.
  h.itemCount = ~0ull;
  EXPECT_FALSE(dbCatBlocks(h, &b));
  h.itemCount = 1, h.blobZoneSize = ~0ull;
  EXPECT_FALSE(dbCatBlocks(h, &b));
}

}  // namespace

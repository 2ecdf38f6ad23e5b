/*
 * Builds catalog files in memory, writes them out and checks what loadCatHeader makes of them in
 * the 32-bit, 64-bit and legacy forms. The header32, header64 and wholeFile fixtures supply the
 * two newer forms and legacyFile the oldest one, and most checks pass through readHeader, which
 * opens the file and returns status and record together. The round-trip test starts instead from a
 * saved catalog and also compares with a separate Python reader. The legacy tests go on to
 * lsLoadLegacyCatNames and lsLoadLegacyItems, both of which need a header loaded first. A
 * dbTestStorage must exist before a test reads a header, and a logCapture before the lines it is
 * to catch.
 */
#include "catalogfiles/catalogFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <map>
#include <sstream>

#include "catalogfilesFixtures_test.h"
#include "core/byteOrder.h"
#include "core/conversion.h"
#include "logCapture.h"

namespace {

using cftest::openFile;
using cftest::header32;
using cftest::header64;
using cftest::sampleFields;
using cftest::wholeFile;

struct readResult {
  statusCode st;
  CatHeader h;
};
readResult readHeader(const std::string& path, bool writable = true, bool quiet = false) {
  openFile f(path, false);
  readResult r{stFail, CatHeader{}};
  // A marker the loader must replace on success and leave alone on failure. FilesOfNoKnownKind
  // relies on finding it again after a refused file.
  r.h.catalogId = 0xBADBAD;
  r.st = loadCatHeader(f.fd, writable, &r.h, quiet, nullptr);
  return r;
}

void expectFields(const CatHeader& got, const CatHeader& want, bool has64Fields) {
  EXPECT_EQ(got.fileCount, want.fileCount);
  EXPECT_EQ(got.folderCount, want.folderCount);
  EXPECT_EQ(got.capacity, want.capacity);
  EXPECT_EQ(got.freeBytes, want.freeBytes);
  EXPECT_EQ(got.itemCount, want.itemCount);
  EXPECT_EQ(got.volumeCreated, want.volumeCreated);
  EXPECT_EQ(got.volumeModified, want.volumeModified);
  EXPECT_EQ(got.created, want.created);
  EXPECT_EQ(got.modified, want.modified);
  EXPECT_EQ(got.mediumKind, want.mediumKind);
  EXPECT_EQ(got.fileSystem, want.fileSystem);
  EXPECT_EQ(got.ceSize, want.ceSize);
  EXPECT_EQ(got.itemInfoSize, want.itemInfoSize);
  EXPECT_EQ(got.inSize, want.inSize);
  EXPECT_EQ(got.blobZoneSize, want.blobZoneSize);
  EXPECT_EQ(got.createdBy, want.createdBy);
  EXPECT_EQ(got.modifiedBy, want.modifiedBy);
  EXPECT_EQ(got.catOptions, want.catOptions);
  EXPECT_EQ(got.fileWord2, want.fileWord2);
  EXPECT_EQ(got.formatRevision, want.formatRevision);
  EXPECT_EQ(got.fileWord3, want.fileWord3);
  // The 32-bit header has no place for these two fields, so they must come back as 0 there,
  // whatever the expected record holds.
  EXPECT_EQ(got.updated, has64Fields ? want.updated : 0u);
  EXPECT_EQ(got.updatedBy, has64Fields ? want.updatedBy : 0u);
}

// ---- the kinds ---------------------------------------------------------------------------

TEST(CatalogHeader, TheThreeNewerKindsByTheirMagics) {
  // The loader gives out a catalog id, so the database must be set up before the first header is
  // read.
  dbTestStorage storage;
  CatHeader c = sampleFields();
  c.itemCount = 2;
  c.inSize = 40;
  c.ceSize = 12;
  struct row {
    const char* what;
    std::string header;
    uint32_t format, headerSize, flags;
  } rows[] = {
      {"LSNT PVXO", header32(c), catFormat32, 144, c.flags},
      {"TNSL PVXO", header32(c, false, "TNSL"), catFormat32, 144, c.flags},
      {"LSNT VPOX", header32(c, true), catFormat32BE, 144, c.flags},
      {"TNSL VPOX", header32(c, true, "TNSL"), catFormat32BE, 144, c.flags},
      {"2YELSNAT", header64(c), catFormat64, 200, c.flags | catFlagUtf8Texts},
  };
  for (const auto& r : rows) {
    std::string path = cftest::fileWith(wholeFile(r.header, c));
    readResult got = readHeader(path);
    ASSERT_EQ(got.st, stOk) << r.what;
    EXPECT_EQ(got.h.format, r.format) << r.what;
    EXPECT_EQ(got.h.headerSize, r.headerSize) << r.what;
    EXPECT_EQ(got.h.flags, r.flags) << r.what;
    expectFields(got.h, c, r.format == catFormat64);
    // The last id is asked for after the load and is still one lower, so loading a header proposes
    // the next id without using it up.
    EXPECT_EQ(got.h.catalogId, dbLastCatalogId() + 1) << r.what;
    EXPECT_EQ(got.h.fileShort, 0) << r.what;
    // Two items of 36 bytes make the 72, then come 40 and 12 bytes for the two sections. A 32-bit
    // file thus has 144 + 72 + 40 + 12 = 268 bytes, a 64-bit one 324.
    EXPECT_EQ(got.h.catFileSize, r.headerSize + 72 + 40 + 12) << r.what;
    // The blob zone starts right after the items and the inSize section, with the ceSize bytes
    // behind it: 256 in the 32-bit form, 312 in the 64-bit form.
    EXPECT_EQ(got.h.blobZoneOffset, r.headerSize + 72 + 40) << r.what;
    EXPECT_EQ(got.h.fileAccess, catAccessWritable) << r.what;
    // Loading the header reads no items: the table stays empty and neither container has a key or
    // id yet.
    EXPECT_EQ(got.h.itemTable.capacity, 0u) << r.what;
    EXPECT_EQ(got.h.itemTable.cacheKey, daNoKey) << r.what;
    EXPECT_EQ(got.h.itemData.cacheId, fdaNoId) << r.what;
  }
}

TEST(CatalogHeader, FilesOfNoKnownKind) {
  dbTestStorage storage;
  CatHeader c = sampleFields();
  std::string good = wholeFile(header64(c), c);
  // The 3000 zero bytes make the file longer than the 2192-byte legacy header, so the refusal does
  // not come from a lack of bytes.
  std::string badGuard = wholeFile(header64(c, 0xA5A5A5A4), c) + std::string(3000, '\0');
  // The 144-byte header is complete, yet the file is shorter than the 200 bytes of a 64-bit header
  // and must be refused.
  std::string short32 = header32(c).substr(0, 144) + std::string(6, '\0');  // 150 bytes
  {
    logCapture log(2);
    readResult r = readHeader(cftest::fileWith(badGuard));
    EXPECT_EQ(r.st, stCatUnknown64);
    EXPECT_EQ(r.h.catalogId, 0xBADBADu);  // untouched
    auto lines = log.all();
    // The count is asserted first, as the loop below would pass without checking anything if the
    // line were missing.
    ASSERT_EQ(log.count("ls lch: loadCatHeader failed. "), 1u);
    for (const auto& l : lines)
      if (l.find("loadCatHeader failed") != std::string::npos) {
        EXPECT_NE(l.find(" file, last modified ") , std::string::npos) << l;
      }
    EXPECT_TRUE(log.has(", probably disallowed 64bitCat."));
  }
  {
    // The same failure as above, but its line belongs to level 2, so a capture at level 1 must not
    // contain it. The status does not depend on the level.
    logCapture log(1);
    EXPECT_EQ(readHeader(cftest::fileWith(badGuard)).st, stCatUnknown64);
    EXPECT_FALSE(log.has("loadCatHeader failed"));
  }
  {
    logCapture log(2);
    EXPECT_EQ(readHeader(cftest::fileWith(short32)).st, stFail);
    EXPECT_EQ(readHeader(cftest::fileWith(std::string(3000, 'q'))).st, stFail);
    // The hint about a 64-bit catalog goes with stCatUnknown64 only. Neither a 150-byte file nor
    // 3000 bytes of plain text may cause it.
    EXPECT_FALSE(log.has("probably disallowed"));
    // A file long enough for the 64-bit guess but not for the legacy header.
    EXPECT_EQ(readHeader(cftest::fileWith(good.substr(0, 200) + std::string(10, '\0'))).st, stOk);
  }
}

TEST(CatalogHeader, SizeMismatches) {
  dbTestStorage storage;
  CatHeader c = sampleFields();
  c.itemCount = 3;
  c.inSize = 500;
  c.ceSize = 300;
  // The full file has 144 + 3 * 36 + 500 + 300 = 1052 bytes. The rows cut or extend it at the end,
  // where the ceSize section lies.
  std::string full = wholeFile(header32(c), c);
  struct row {
    const char* what;
    std::string bytes;
    // The size expected after the load. A cut that leaves part of the section shrinks it to what
    // is there: 300 - 100 = 200, 300 - 299 = 1. Once nothing is left of it, at a cut of 300 or
    // more, the header's 300 stays and only fileShort tells of the loss.
    uint32_t ceSize;
    uint8_t fileShort;
  } rows[] = {
      {"cut by 100", full.substr(0, full.size() - 100), 200, 1},
      {"cut by 299", full.substr(0, full.size() - 299), 1, 1},
      {"cut by 300", full.substr(0, full.size() - 300), 300, 1},
      {"cut by 400", full.substr(0, full.size() - 400), 300, 1},
      {"longer", full + "x", 300, 0},
      {"equal", full, 300, 0},
  };
  logCapture log(1);
  for (const auto& r : rows) {
    readResult got = readHeader(cftest::fileWith(r.bytes));
    ASSERT_EQ(got.st, stOk) << r.what;
    EXPECT_EQ(got.h.ceSize, r.ceSize) << r.what;
    EXPECT_EQ(got.h.fileShort, r.fileShort) << r.what;
    EXPECT_EQ(got.h.catFileSize, r.bytes.size()) << r.what;
  }
  // Totals over all six rows, of which four are shorter than their header says and one is longer.
  // The row of equal size must not add to either count.
  EXPECT_EQ(log.count("ls: lch catFileSizeMismatch detected; (ID:"), 4u);
  EXPECT_EQ(log.count("damaged catalog; (ID:"), 5u);

  // Sizes whose sum overflows: suspicious, never salvaged.
  CatHeader huge = sampleFields();
  // 2^60 items of 36 bytes wrap round in 64 bits to 2^62, so a plain sum cannot be compared with
  // the file size. The load still succeeds, but marks the file short and leaves the blob zone
  // offset at 0.
  huge.itemCount = uint64_t(1) << 60;
  huge.itemInfoSize = 36;
  readResult got = readHeader(cftest::fileWith(header64(huge) + std::string(1000, '\0')));
  ASSERT_EQ(got.st, stOk);
  EXPECT_EQ(got.h.fileShort, 1);
  EXPECT_EQ(got.h.blobZoneOffset, 0u);

  // Quiet: the same findings, no line.
  logCapture quiet(2);
  got = readHeader(cftest::fileWith(full.substr(0, full.size() - 100)), true, true);
  EXPECT_EQ(got.h.ceSize, 200u);
  EXPECT_TRUE(quiet.all().empty());
}

TEST(CatalogHeader, BlobZoneOfA6GiBCatalogCutTo32BitsIsMended) {
  dbTestStorage storage;
  logCapture log(1);
  constexpr uint64_t size = 6ull << 30;
  CatHeader c = sampleFields();
  c.itemCount = 10;
  c.inSize = 1000;
  c.ceSize = 256;
  // What remains of the 6442450944 bytes after the header (200), ten items of 36 bytes (360),
  // inSize (1000) and ceSize (256): 6442449128.
  const uint64_t zone = size - 200 - 360 - 1000 - 256;
  // The header gets only the low 32 bits, 2147481832, exactly 4 GiB too few. The loader has to
  // find the lost part from the real file size.
  c.blobZoneSize = zone & 0xFFFFFFFF;
  std::string path = cftest::fileWith(header64(c));
  // Here truncate lengthens the file from its bare header to 6 GiB without writing the data.
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0);  // sparse
  readResult got = readHeader(path);
  ASSERT_EQ(got.st, stOk);
  EXPECT_EQ(got.h.blobZoneSize, zone);
  EXPECT_EQ(got.h.fileShort, 0);
  EXPECT_TRUE(log.has("ls: lch attempting to correct BZsize to salvage catalog..."));

  // The same file in the 32-bit form is only longer than it says.
  std::string path32 = cftest::fileWith(header32(c));
  ASSERT_EQ(::truncate(path32.c_str(), static_cast<off_t>(size)), 0);
  got = readHeader(path32);
  // No mending in this form: the low 32 bits stay as the header gives them, though the file is far
  // longer.
  EXPECT_EQ(got.h.blobZoneSize, zone & 0xFFFFFFFF);
}

TEST(CatalogHeader, AccessModeByRevisionAndOpening) {
  dbTestStorage storage;
  struct row {
    uint32_t revision;
    bool writable;
    uint16_t access;
  } rows[] = {{2, true, catAccessWritable}, {2, false, catAccessReadOnly}, {3, true, catAccessNewer},
              {3, false, catAccessNewer},   {1, true, catAccessWritable}};
  for (const auto& r : rows) {
    CatHeader c = sampleFields();
    c.formatRevision = r.revision;
    for (const std::string& h : {header32(c), header64(c)}) {
      readResult got = readHeader(cftest::fileWith(wholeFile(h, c)), r.writable);
      ASSERT_EQ(got.st, stOk);
      EXPECT_EQ(got.h.fileAccess, r.access) << r.revision << " " << r.writable << " " << h.size();
    }
  }
}

TEST(CatalogHeader, OldPlaceOfTheBlobZoneSize) {
  dbTestStorage storage;
  struct row {
    // Only the two old stamps make the loader look at offset 84. With another creator the 4321
    // there is ignored and the size stays at the 0 of the regular field.
    uint32_t creator;
    bool bigEndian;
    uint64_t zoneSize;
  } rows[] = {{lsOldBlobStamp1, false, 4321}, {lsOldBlobStamp2, false, 4321}, {lsOldBlobStamp2, true, 4321},
              {0x57050032, false, 0}};
  for (const auto& r : rows) {
    CatHeader c = sampleFields();
    c.createdBy = r.creator;
    std::string h = header32(c, r.bigEndian);
    auto* b = reinterpret_cast<uint8_t*>(h.data());
    // The word must be stored in the byte order of the header it sits in, or the big-endian row
    // would read back a different number.
    r.bigEndian ? putBE32(b + 84, 4321) : putLE32(b + 84, 4321);
    readResult got = readHeader(cftest::fileWith(wholeFile(h, c)));
    ASSERT_EQ(got.st, stOk);
    EXPECT_EQ(got.h.blobZoneSize, r.zoneSize) << std::hex << r.creator;
  }
  // In the 64-bit header the word at 84 is the header size.
  CatHeader c = sampleFields();
  c.createdBy = lsOldBlobStamp2;
  // A loader that applied the old-place rule here would take the header size, 200, for the size of
  // the blob zone.
  EXPECT_EQ(readHeader(cftest::fileWith(wholeFile(header64(c), c))).h.blobZoneSize, 0u);
}

TEST(CatalogHeader, CatalogsOfTheWriterReadBackFieldForField) {
  for (bool form64 : {false, true}) {
    SCOPED_TRACE(form64 ? "64-bit" : "32-bit");
    // Made anew for each form, so the second catalog does not meet the first one's records.
    dbTestStorage storage;
    const uint32_t id = cftest::savedCatalog(form64, 20, true);
    CatHeader w = *dbGetCatPtr(id);
    w.formatRevision = 2;  // what the writer writes, not kept in the record
    const std::string path = cftest::pathOf(id);
    readResult r = readHeader(path);
    ASSERT_EQ(r.st, stOk);
    const CatHeader& h = r.h;
    EXPECT_EQ(h.format, w.format);
    EXPECT_EQ(h.headerSize, w.headerSize);
    // The 64-bit form does not bring back four flag bits, the complement 0xD0001000 of the mask,
    // and adds the UTF-8 flag. The 32-bit form returns the flags unchanged.
    EXPECT_EQ(h.flags, form64 ? (w.flags & 0x2FFFEFFFu) | catFlagUtf8Texts : w.flags);
    EXPECT_EQ(h.formatRevision, 2u);
    EXPECT_EQ(h.catOptions, w.catOptions);
    EXPECT_EQ(h.fileShort, 0);
    EXPECT_EQ(h.catFileSize, w.catFileSize);
    EXPECT_EQ(h.blobZoneOffset, w.blobZoneOffset);
    expectFields(h, w, form64);

    // The second reader of the format reads the same numbers.
    std::string out;
    ASSERT_EQ(testenv::run({ORV_PYTHON, ORV_CATALOG_READER, path}, &out), 0) << out;
    std::map<std::string, uint64_t> f;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      size_t eq = line.find('=');
      // Lines whose value contains anything but digits are left out, as only numbers are compared
      // below.
      if (eq != std::string::npos && line.find_first_not_of("0123456789", eq + 1) == std::string::npos)
        f[line.substr(0, eq)] = std::stoull(line.substr(eq + 1));
    }
    const std::pair<const char*, uint64_t> fields[] = {
        {"format", h.format},         {"fileCount", h.fileCount},     {"folderCount", h.folderCount},
        {"capacity", h.capacity},     {"freeBytes", h.freeBytes},     {"itemCount", h.itemCount},
        {"created", h.created},       {"modified", h.modified},       {"volumeCreated", h.volumeCreated},
        {"volumeModified", h.volumeModified},                         {"mediumKind", h.mediumKind},
        {"fileSystem", h.fileSystem}, {"headerSize", h.headerSize},   {"ceSize", h.ceSize},
        {"itemInfoSize", h.itemInfoSize}, {"inSize", h.inSize},       {"blobZoneSize", h.blobZoneSize},
        {"createdBy", h.createdBy},   {"modifiedBy", h.modifiedBy},   {"catOptions", h.catOptions},
        {"fileWord2", h.fileWord2},   {"fileWord3", h.fileWord3},     {"formatRevision", h.formatRevision},
        {"blobSection", h.blobZoneOffset}, {"fileSize", h.catFileSize}, {"blobs", 20},
    };
    for (const auto& [key, value] : fields) {
      // The key must be looked for first: f[key] would insert a missing one with value 0, and a
      // field expected to be 0 would then pass.
      ASSERT_TRUE(f.count(key)) << key;
      EXPECT_EQ(f[key], value) << key;
    }
    if (form64) {
      EXPECT_EQ(f["updated"], h.updated);
      EXPECT_EQ(f["updatedBy"], h.updatedBy);
    }
  }
}

// ---- legacy files ---------------------------------------------------------------------

struct legacyItem {
  bool folder;
  // Number of the parent's record, counted from 1, with 0 for the top level. In
  // tenFilesThreeFolders the picture has parent 2, the folder "2019", which itself has parent 1,
  // "Photos".
  uint32_t parent;
  std::string macName;  // Mac Roman bytes
  // The times are Mac seconds. The size of a file counts units of 1024 bytes, so 3 is loaded as
  // 3072, while a folder's value is loaded as it stands.
  uint32_t created, modified, size;
  // Creator and type are copied as exactly four bytes, so neither string may be shorter.
  const char* creator;
  const char* type;
};

// Writes a length byte and then the text, with no check against the field's size. Callers must
// keep the text within the buffer and under 256 bytes, and write the fields behind it afterwards.
void putPascal(uint8_t* at, const std::string& s) {
  at[0] = static_cast<uint8_t>(s.size());
  std::memcpy(at + 1, s.data(), s.size());
}

// A legacy file: header, record 0, the items as records 1 to n - 1, and the
// last record n the header's counts announce.
std::string legacyFile(uint32_t files, uint32_t folders, const std::vector<legacyItem>& items,
                       const std::string& volume = "Macintosh HD", const std::string& name = "My Cat\x9F",
                       const std::string& comment = "Caf\x8E notes") {
  // Records 0 to n take 60 bytes each after the 2192-byte header. With 10 files and 3 folders that
  // is 14 records and 3032 bytes, and the loader refuses a file of any other size tried here.
  std::string s(2192 + 60 * (files + folders + 1), '\0');
  auto* b = reinterpret_cast<uint8_t*>(s.data());
  putBE32(b, 1);
  putPascal(b + 12, volume);
  // Must come before the numbers that follow. The field has 32 bytes, and the test's name of 57
  // characters runs on to offset 133, so the later writes put the dates and counts back over it
  // and the text ends just short of the comment at 134.
  putPascal(b + 76, name);
  putBE32(b + 108, 3000000000u);  // Mac seconds: 1999
  putBE32(b + 112, 1000);
  putBE32(b + 116, 250);
  // 60 and 120 seconds after the creation date, enough to tell the three dates apart once they are
  // converted to minutes.
  putBE32(b + 120, 3000000060u);
  putBE32(b + 124, 3000000120u);
  putBE16(b + 132, 3);
  putPascal(b + 134, comment);
  // The volume icon in three adjoining parts: one byte at 396, 256 bytes at 397 and 1024 at 653.
  // The loader returns them as one entry of 1281 bytes.
  b[396] = 1;
  std::memset(b + 397, 0xAB, 256);
  std::memset(b + 653, 0xCD, 1024);
  putBE32(b + 1704, files);
  putBE32(b + 1708, folders);
  for (size_t i = 0; i < items.size(); ++i) {
    // Record 0 stays zeroed, so item i goes into record i + 1. There must be no more items than
    // files + folders, or the writes would pass the end of the buffer.
    uint8_t* r = b + 2192 + 60 * (i + 1);
    const legacyItem& it = items[i];
    r[0] = it.folder ? 0x80 : 0;
    putBE32(r + 4, it.parent);
    // The length byte is stored uncut, while at most 31 bytes of text fit between offset 9 and the
    // date at 40. This lets a test announce a name of 40 or 128 bytes without harming the rest of
    // the record.
    r[8] = static_cast<uint8_t>(it.macName.size());
    std::memcpy(r + 9, it.macName.data(), std::min<size_t>(it.macName.size(), 31));
    putBE32(r + 40, it.created);
    putBE32(r + 44, it.modified);
    putBE32(r + 48, it.size);
    std::memcpy(r + 52, it.creator, 4);
    std::memcpy(r + 56, it.type, 4);
  }
  return s;
}

std::vector<legacyItem> tenFilesThreeFolders() {
  std::vector<legacyItem> v;
  v.push_back({true, 0, "Photos", 3000000000u, 3000000600u, 77, "MACS", "fold"});
  v.push_back({true, 1, "2019", 3000000000u, 3000000600u, 78, "MACS", "fold"});
  v.push_back({false, 2, "M\x9Fller.jpg", 3000000000u, 3000000600u, 3, "8BIM", "JPEG"});
  // Nine files, file0 to file8, with sizes 1 to 9. They become records 4 to 12, so file1 has id 5
  // and file8 id 12.
  for (int i = 0; i < 9; ++i)
    v.push_back({false, 1, "file" + std::to_string(i), 3000000000u, 3000000660u, uint32_t(i + 1), "ttxt", "TEXT"});
  return v;  // 12 items: the header counts 10 files and 3 folders
}

TEST(LegacyCatalog, HeaderFieldsAndKind) {
  dbTestStorage storage;
  std::string file = legacyFile(10, 3, tenFilesThreeFolders());
  readResult got = readHeader(cftest::fileWith(file, "old.hlv"), false);
  ASSERT_EQ(got.st, stOk);
  EXPECT_EQ(got.h.format, catFormatOldest);
  // One less than the counts announce: 10 + 3 - 1 = 12, because the last record is not taken as an
  // item.
  EXPECT_EQ(got.h.itemCount, 12u);
  EXPECT_EQ(got.h.fileCount, 10u);
  EXPECT_EQ(got.h.folderCount, 3u);
  EXPECT_EQ(got.h.capacity, 1000u * 1024);
  EXPECT_EQ(got.h.freeBytes, 250u * 1024);
  EXPECT_EQ(got.h.fileSystem, 3u);
  // The conversion takes the date in the byte order of the file, which is big-endian, so the
  // constant has to be swapped first.
  EXPECT_EQ(got.h.created, cnvMacTime2RwTime(__builtin_bswap32(3000000000u)));
  // The dates lie 60 and 120 seconds after the first one and come out 1 and 2 higher, since the
  // converted time counts minutes.
  EXPECT_EQ(got.h.volumeCreated, got.h.created + 1);
  EXPECT_EQ(got.h.volumeModified, got.h.created + 2);
  EXPECT_EQ(got.h.modified, 0u);
  EXPECT_EQ(got.h.createdBy, lsLegacyStamp);
  EXPECT_EQ(got.h.modifiedBy, lsLegacyStamp);
  EXPECT_EQ(got.h.headerSize, 0u);
  EXPECT_EQ(got.h.flags, 0u);
  EXPECT_EQ(got.h.fileAccess, 1);
  EXPECT_EQ(readHeader(cftest::fileWith(file, "old.hlv"), true).h.fileAccess, 0);
  // One byte more than its records: no catalog.
  EXPECT_EQ(readHeader(cftest::fileWith(file + "x", "old.hlv")).st, stFail);
  std::string v2 = file;
  // The last byte of the big-endian word at offset 0, which turns its 1 into 2. The size is still
  // right, so that word alone makes the loader refuse the file.
  v2[3] = 2;
  EXPECT_EQ(readHeader(cftest::fileWith(v2, "old.hlv")).st, stFail);
}

std::string entry(FDA* f, uint32_t id, uint32_t type) {
  uint32_t length = 0;
  uint8_t* data = nullptr;
  if (memGetFDA(f, id, type, &length, &data) != stOk) return "<none>";
  return std::string(reinterpret_cast<const char*>(data), length);
}

TEST(LegacyCatalog, CatalogTextsOfTheHeader) {
  dbTestStorage storage;
  struct row {
    std::string name, comment, wantName, wantComment;
  } rows[] = {
      {"My Cat\x9F", "Caf\x8E notes", "My Cat\xFC", "Caf\xE9 notes"},
      {"", "", "Macintosh HD", "<none>"},
      // A name longer than its field before the creation date is cut at 31.
      {std::string(57, 'n'), std::string(200, 'c'), std::string(31, 'n'), "<none>"},
  };
  for (const auto& r : rows) {
    std::string path = cftest::fileWith(legacyFile(1, 0, {}, "Macintosh HD", r.name, r.comment), "old.hlv");
    openFile f(path, false);
    CatHeader h{};
    ASSERT_EQ(loadCatHeader(f.fd, false, &h, true, nullptr), stOk);
    // The texts are stored under the id in the header, so it has to be set before the call for the
    // lookups with 77 to find them.
    h.catalogId = 77;
    FDA texts{};
    ASSERT_EQ(lsLoadLegacyCatNames(f.fd, h, &texts), stOk);
    EXPECT_EQ(entry(&texts, 77, ceVolumeName), "Macintosh HD");
    EXPECT_EQ(entry(&texts, 77, ceName), r.wantName);
    EXPECT_EQ(entry(&texts, 77, ceComment), r.wantComment);
    std::string icon = entry(&texts, 77, ceVolumeIcon);
    ASSERT_EQ(icon.size(), 1281u);
    EXPECT_EQ(icon[0], 1);
    EXPECT_EQ(icon.substr(1, 256), std::string(256, '\xAB'));
    EXPECT_EQ(icon.substr(257), std::string(1024, '\xCD'));
    memFreeFDA(&texts);
  }
}

TEST(LegacyCatalog, ItemsAsItemRecordsWithUtf8Names) {
  dbTestStorage storage;
  std::string path = cftest::fileWith(legacyFile(10, 3, tenFilesThreeFolders()), "old.hlv");
  CatHeader h{};
  {
    openFile f(path, false);
    ASSERT_EQ(loadCatHeader(f.fd, false, &h, true, nullptr), stOk);
  }
  uint32_t catId = cftest::catalogAt(path, h);
  CatHeader* in = dbGetCatPtr(catId);
  ASSERT_EQ(lsLoadLegacyItems(catId, in), stOk);
  ASSERT_EQ(memCountDA(&in->itemTable), 12u);
  // Returns a copy of the record. Indexes count from 0 and ids from 1, so item(2) has id 3.
  auto item = [&](uint64_t i) { return *static_cast<const itemInfo*>(memAtDA(&in->itemTable, i)); };
  EXPECT_EQ(item(0).itemId, 1u);
  EXPECT_EQ(item(0).flags, 0x80000000u);
  EXPECT_EQ(item(0).size, 77u);  // a folder keeps its stored value
  EXPECT_EQ(item(2).itemId, 3u);
  EXPECT_EQ(item(2).parentId, 2u);
  EXPECT_EQ(item(2).size, 3u * 1024);
  EXPECT_EQ(item(2).flags, 0u);
  // Kept in a variable because the comparisons below need an address, which the temporary returned
  // by item does not offer.
  const itemInfo jpeg = item(2);
  EXPECT_EQ(std::memcmp(&jpeg.typeCode, "JPEG", 4), 0);
  EXPECT_EQ(std::memcmp(&jpeg.creator, "8BIM", 4), 0);
  EXPECT_EQ(item(2).modified, cnvMacTime2RwTime(__builtin_bswap32(3000000600u)));
  EXPECT_EQ(item(11).itemId, 12u);
  EXPECT_EQ(entry(&in->itemData, 3, 1), "M\xC3\xBCller.jpg");
  EXPECT_EQ(entry(&in->itemData, 12, 1), "file8");
}

TEST(LegacyCatalog, RecordsThatStopTheLoad) {
  dbTestStorage storage;
  logCapture log(1);
  auto items = tenFilesThreeFolders();
  struct row {
    const char* what;
    std::string file;
    uint32_t files;
    statusCode st;
    const char* line;
  } rows[] = {
      {"a name of length 0", {}, 10, stFail, "item record without name"},
      {"a name of length 128", {}, 10, stFail, "item record without name"},
      {"a name longer than its field", {}, 10, stOk, "item name longer than its field, cut"},
      {"counts beyond the file", legacyFile(10, 3, items), 1000000, stFail, "item records could not be read"},
  };
  // Item 4 is file1, with id 5. The three files are built one after the other from the same list,
  // each with its own name in that place; the fourth row was already built from the unchanged
  // list.
  items[4].macName.clear();
  rows[0].file = legacyFile(10, 3, items);
  items[4].macName = std::string(128, 'x');
  rows[1].file = legacyFile(10, 3, items);
  items[4].macName = std::string(40, 'y');
  rows[2].file = legacyFile(10, 3, items);
  for (const auto& r : rows) {
    std::string path = cftest::fileWith(r.file, "old.hlv");
    CatHeader h{};
    {
      openFile f(path, false);
      ASSERT_EQ(loadCatHeader(f.fd, false, &h, true, nullptr), stOk);
    }
    // Raised only after the header was read, since loadCatHeader would refuse a file whose size
    // does not match its counts. The item loader then asks for about a million records from a file
    // that holds 14.
    h.fileCount = r.files;  // as the header in memory says
    uint32_t catId = cftest::catalogAt(path, h);
    CatHeader* in = dbGetCatPtr(catId);
    EXPECT_EQ(lsLoadLegacyItems(catId, in), r.st) << r.what;
    EXPECT_TRUE(log.has(r.line)) << r.what;
    // A load that stops midway must not leave the records read so far in the catalog.
    if (r.st != stOk) { EXPECT_EQ(in->itemTable.capacity, 0u) << r.what; }
    // The name announced 40 bytes but has room for 31, and the load goes on with the part that
    // fits.
    if (r.st == stOk) { EXPECT_EQ(entry(&in->itemData, 5, 1), std::string(31, 'y')); }
  }
}

}  // namespace

/*
 * Drives the BLOB writer and index against real files and compares results byte for byte with the
 * input. Lists of BLOBs go through heldWriter into a section, mostly by way of sectionFile, which
 * returns the path of a file holding it; a test then opens that file, loads the section with
 * heldIndex and looks BLOBs up. Many sections start behind filler bytes, so that a position taken
 * from the file's start instead of the section's shows up. Expected sizes are worked out from the
 * fixed 16,436 bytes, 12 per entry and the data.
 */
#include "catalogfiles/blobSection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <vector>

#include "catalogfilesFixtures_test.h"
#include "core/byteOrder.h"
#include "core/md5.h"
#include "logCapture.h"

namespace {

using cftest::openFile;

// One BLOB to append. Lists of these must be in ascending item id, because heldWriter expects stOk
// from each append.
struct blob {
  uint32_t itemId;
  uint32_t kind;
  std::string bytes;
};

// Byte i is seed + 7i cut to 8 bits: 'a' gives 97, 104, 111 and so on. As 7 is odd, the pattern
// repeats only after 256 bytes, so a read that starts a few bytes off does not match.
std::string filled(size_t n, char seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i * 7);
  return s;
}

// A writer holding the BLOBs, closed at the end of its scope.
struct heldWriter {
  blobWriter w{};
  explicit heldWriter(const std::vector<blob>& blobs, bool noLimit = false) {
    // EXPECT rather than ASSERT here, since a fatal assertion returns from its function and cannot
    // stand in a constructor.
    EXPECT_EQ(blobOpenWriter(&w, noLimit), stOk);
    for (const auto& b : blobs)
      EXPECT_EQ(blobAppend(&w, b.itemId, b.kind, static_cast<uint32_t>(b.bytes.size()), b.bytes.data()), stOk);
  }
  // Runs on an early return from a failed ASSERT too, so the temp file does not outlive the test.
  ~heldWriter() { blobCloseWriter(&w); }
};

// A file of `before` filler bytes followed by the section of the BLOBs.
std::string sectionFile(const std::vector<blob>& blobs, uint64_t before) {
  // The filler ends exactly where the section starts, so the section is the tail of the file and
  // substr(before) yields it.
  std::string path = cftest::fileWith(std::string(before, 'x'));
  heldWriter hw(blobs);
  openFile f(path);
  EXPECT_EQ(blobWriteSection(&hw.w, f.fd, before), stOk);
  return path;
}

// The braces zero the index, which blobReadIndex relies on: it releases an index already held
// before it loads. The destructor frees the entries.
struct heldIndex {
  blobIndex index{};
  ~heldIndex() { blobInit(&index); }
};

// The numbers derived from this list recur below: data 100 + 50 + 30 = 180 bytes at offsets 0, 100
// and 150, index 3 x 12 = 36 bytes, section 16,436 + 36 + 180 = 16,652. Changing an entry changes
// those tests too.
const std::vector<blob> kThree = {{4, blobKindPreview, filled(100, 'a')},
                                  {4, blobKindAudio, filled(50, 'b')},
                                  {9, blobKindPreview, filled(30, 'c')}};

TEST(BlobWriter, AnEmptyWriterHasNoSectionAndWritesNothing) {
  heldWriter hw({});
  EXPECT_TRUE(blobWriterPresent(&hw.w));
  EXPECT_EQ(blobSectionSize(&hw.w), 0u);
  std::string path = cftest::fileWith("abc");
  {
    openFile f(path);
    // Position 3 is the end of "abc", so even a bare header written here would lengthen the file.
    EXPECT_EQ(blobWriteSection(&hw.w, f.fd, 3), stOk);
  }
  EXPECT_EQ(testenv::readFile(path), "abc");
}

TEST(BlobWriter, TheSectionByteForByte) {
  std::vector<blob> two = {{7, blobKindPreview, filled(100, 'a')}, {8, blobKindPreview, filled(50, 'b')}};
  heldWriter hw(two);
  // 16,436 fixed bytes, two entries of 12 and 100 + 50 bytes of data: 16,610.
  EXPECT_EQ(blobSectionSize(&hw.w), 16436u + 24 + 150);
  std::string path = cftest::fileWith("");
  {
    openFile f(path);
    ASSERT_EQ(blobWriteSection(&hw.w, f.fd, 0), stOk);
  }
  std::string s = testenv::readFile(path);
  ASSERT_EQ(s.size(), 16436u + 24 + 150);
  auto u8 = reinterpret_cast<const uint8_t*>(s.data());
  EXPECT_EQ(s.substr(0, 8), "DAEDFEEB");
  EXPECT_EQ(getLE32(u8 + 8), 32u);
  EXPECT_EQ(getLE32(u8 + 12), 0x4000u);
  EXPECT_EQ(getLE32(u8 + 16), 2u);
  EXPECT_EQ(getLE64(u8 + 20), 150u);
  EXPECT_EQ(s.substr(28, 4), "PVXO");
  EXPECT_EQ(s.substr(32, 0x4000), std::string(0x4000, '\0'));
  // The index header follows the 32-byte header and the gap: 32 + 16,384 = 16,416. Its 20 bytes
  // put the entries at 16,436, two entries put the data at 16,460, and the first BLOB's 100 bytes
  // put the second at 16,560.
  EXPECT_EQ(s.substr(16416, 8), "TAEMFAOL");
  EXPECT_EQ(getLE32(u8 + 16424), 20u);
  EXPECT_EQ(getLE32(u8 + 16428), 2u);
  EXPECT_EQ(getLE32(u8 + 16432), 12u);
  EXPECT_EQ(getLE32(u8 + 16436), 7u);
  EXPECT_EQ(getLE32(u8 + 16440), blobKindPreview);
  EXPECT_EQ(getLE32(u8 + 16444), 100u);
  EXPECT_EQ(getLE32(u8 + 16448), 8u);
  EXPECT_EQ(s.substr(16460, 100), two[0].bytes);
  EXPECT_EQ(s.substr(16560, 50), two[1].bytes);
}

TEST(BlobWriter, TheLimitOf32BitCatalogs) {
  heldWriter hw({});
  // A total equal to the limit is not yet above it, so the next append passes and leaves the total
  // 10 bytes over; the one after that is refused and adds no entry.
  hw.w.total = blobLimit32;  // as if 3.5 GiB were appended
  EXPECT_EQ(blobAppend(&hw.w, 1, blobKindPreview, 10, "0123456789"), stOk);
  EXPECT_EQ(blobAppend(&hw.w, 2, blobKindPreview, 10, "0123456789"), stNoBuffer);
  EXPECT_EQ(memCountDA(&hw.w.index), 1u);

  heldWriter unlimited({}, true);
  unlimited.w.total = blobLimit32 + 10;
  EXPECT_EQ(blobAppend(&unlimited.w, 2, blobKindPreview, 10, "0123456789"), stOk);
}

TEST(BlobWriter, RefusesItemIdsGoingDown) {
  logCapture log;
  heldWriter hw({{5, blobKindPreview, "abc"}});
  // An equal id has to pass, since an item may have BLOBs of several kinds.
  EXPECT_EQ(blobAppend(&hw.w, 5, blobKindAudio, 2, "de"), stOk);
  EXPECT_EQ(blobAppend(&hw.w, 4, blobKindPreview, 2, "fg"), stInvalid);
  EXPECT_TRUE(log.has("blobAppend: item id below the last one refused"));
  // "abc" and "de" make 5 bytes; the refused append changed neither the total nor the two entries.
  EXPECT_EQ(hw.w.total, 5u);
  EXPECT_EQ(blobSectionSize(&hw.w), 16436u + 24 + 5);
}

TEST(BlobWriter, ClosingDeletesTheTempFile) {
  // A bare writer instead of heldWriter, so that the test makes the one close itself and can check
  // its status.
  blobWriter w{};
  ASSERT_EQ(blobOpenWriter(&w, false), stOk);
  // Copied out before the close, after which the writer no longer counts as present.
  std::string temp = strToFileName(w.tempPath);
  EXPECT_TRUE(pf::pathExists(temp.c_str()));
  EXPECT_EQ(blobCloseWriter(&w), stOk);
  EXPECT_FALSE(pf::pathExists(temp.c_str()));
  EXPECT_FALSE(blobWriterPresent(&w));
}

TEST(BlobIndex, ReadsTheSectionBackAtItsPlace) {
  std::string path = sectionFile(kThree, 77);
  openFile f(path, false);
  heldIndex h;
  // The zone is exactly as long as the section, the tightest one that must be accepted.
  ASSERT_EQ(blobReadIndex(&h.index, 77, f.fd, 16436 + 36 + 180), stOk);
  // dataStart is a position in the file, so it includes the 77 filler bytes, while an entry's
  // offset counts from dataStart: the second entry has 100, the size of the first.
  EXPECT_EQ(h.index.dataStart, 77u + 16436 + 36);
  EXPECT_EQ(h.index.gap, 0x4000u);
  EXPECT_EQ(h.index.total, 180u);
  ASSERT_EQ(memCountDA(&h.index.entries), 3u);
  auto* e = static_cast<const blobIndexEntry*>(memAtDA(&h.index.entries, 1));
  EXPECT_EQ(e->offset, 100u);
  EXPECT_EQ(e->size, 50u);

  for (const auto& b : kThree) {
    uint8_t* buf = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(blobReadEntry(&h.index, f.fd, b.itemId, b.kind, &buf, &size), stOk);
    EXPECT_EQ(cftest::bytesOf(buf, size), b.bytes);
    std::free(buf);
  }
}

TEST(BlobIndex, FindWithinTheEntriesOfOneItem) {
  // Items 4 (preview, audio), 6 (preview), 9 (audio, preview), 12 (preview).
  std::vector<blob> blobs = {{4, blobKindPreview, "a"}, {4, blobKindAudio, "b"}, {6, blobKindPreview, "c"},
                             {9, blobKindAudio, "d"},   {9, blobKindPreview, "e"}, {12, blobKindPreview, "f"}};
  std::string path = sectionFile(blobs, 0);
  openFile f(path, false);
  heldIndex h;
  // With the largest possible zone, the file's own size is what bounds the section.
  ASSERT_EQ(blobReadIndex(&h.index, 0, f.fd, UINT64_MAX), stOk);
  // Item 6 has no audio and item 9's entry follows, hence stFail; item 12 is last, so its search
  // runs off the end and gives stNotFound, as do the absent items 5 and 13. Item 9's preview is
  // its second entry, at position 4.
  struct row {
    uint32_t item, kind;
    statusCode st;
    uint64_t position;
  } rows[] = {
      {4, blobKindPreview, stOk, 0}, {4, blobKindAudio, stOk, 1},   {9, blobKindPreview, stOk, 4},
      {9, blobKindAudio, stOk, 3},   {6, blobKindAudio, stFail, 0}, {12, blobKindAudio, stNotFound, 0},
      {5, blobKindPreview, stNotFound, 0}, {13, blobKindPreview, stNotFound, 0},
  };
  for (const auto& r : rows) {
    // Preset to a value no row expects, so a look-up that leaves it unwritten fails even where the
    // answer is 0.
    uint64_t position = 99;
    uint32_t size = 0;
    EXPECT_EQ(blobFind(&h.index, r.item, r.kind, &position, &size), r.st) << r.item << " " << r.kind;
    if (r.st == stOk) {
      EXPECT_EQ(position, r.position) << r.item;
      EXPECT_EQ(size, 1u);
    }
  }
}

TEST(BlobIndex, TheHeaderMovedForwardKeepsIndexAndData) {
  std::string path = sectionFile(kThree, 2000);
  openFile f(path);
  heldIndex h;
  ASSERT_EQ(blobReadIndex(&h.index, 2000, f.fd, UINT64_MAX), stOk);
  // Beyond the old start by more than the gap: it would overlap the index header.
  EXPECT_EQ(blobWriteHeader(&h.index, 2000, 2000 + 0x4001, f.fd), stFail);
  // The new gap is 16,384 + 2000 - 1000 = 17,384. The index header stays at 18,416, as 1000 + 32 +
  // 17,384 equals 2000 + 32 + 16,384, and so dataStart does not move.
  ASSERT_EQ(blobWriteHeader(&h.index, 2000, 1000, f.fd), stOk);
  EXPECT_EQ(h.index.gap, 0x4000u + 1000);

  heldIndex moved;
  ASSERT_EQ(blobReadIndex(&moved.index, 1000, f.fd, 1000 + 1000 + 16436 + 36 + 180), stOk);
  EXPECT_EQ(moved.index.gap, 0x4000u + 1000);
  EXPECT_EQ(moved.index.dataStart, h.index.dataStart);
  EXPECT_EQ(memCountDA(&moved.index.entries), 3u);
  uint8_t* buf = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(blobReadEntry(&moved.index, f.fd, 9, blobKindPreview, &buf, &size), stOk);
  EXPECT_EQ(cftest::bytesOf(buf, size), kThree[2].bytes);
  std::free(buf);
}

TEST(BlobIndex, PreviewsOfACatalogReadAndOverwrittenInPlace) {
  dbTestStorage storage;
  std::vector<blob> blobs = {{3, blobKindPreview, filled(5000, 'p')}, {3, blobKindAudio, filled(10, 'q')}};
  std::string path = sectionFile(blobs, 500);
  // The preview calls take a catalog id and open the file themselves, so the path must be
  // registered under one.
  uint32_t catId = cftest::catalogAt(path);
  heldIndex h;
  {
    openFile f(path, false);
    ASSERT_EQ(blobReadIndex(&h.index, 500, f.fd, UINT64_MAX), stOk);
  }
  uint32_t size = 0;
  // Without a buffer the size alone is returned.
  EXPECT_EQ(blobReadKate(&h.index, catId, 3, nullptr, &size), stOk);
  EXPECT_EQ(size, 5000u);

  std::string smaller = filled(4000, 'z');
  // One byte more than the stored 5000 would run into the audio clip that follows directly.
  EXPECT_EQ(blobOverwriteKate(&h.index, catId, 3, filled(5001, 'z').data(), 5001), stFail);
  EXPECT_EQ(blobOverwriteKate(&h.index, catId, 4, smaller.data(), 4000), -3);
  ASSERT_EQ(blobOverwriteKate(&h.index, catId, 3, smaller.data(), 4000), stOk);
  uint8_t* buf = nullptr;
  ASSERT_EQ(blobReadKate(&h.index, catId, 3, &buf, &size), stOk);
  EXPECT_EQ(size, 5000u);
  EXPECT_EQ(cftest::bytesOf(buf, size), smaller + std::string(1000, '\0'));
  std::free(buf);
  // The audio clip behind it is untouched.
  openFile f(path, false);
  ASSERT_EQ(blobReadEntry(&h.index, f.fd, 3, blobKindAudio, &buf, &size), stOk);
  EXPECT_EQ(cftest::bytesOf(buf, size), blobs[1].bytes);
  std::free(buf);

  heldIndex none;
  EXPECT_EQ(blobReadKate(&none.index, catId, 3, nullptr, &size), stFail);
}

// A valid section as bytes, to be damaged by the cases below.
std::string goodSection() { return testenv::readFile(sectionFile(kThree, 0)); }

TEST(BlobIndex, RefusesSectionsItDoesNotWrite) {
  logCapture log;
  const std::string good = goodSection();
  const uint64_t zone = good.size();
  // Each patch works on a fresh copy of the good section, so a row carries just its own damage.
  auto patch32 = [&](size_t at, uint32_t v) {
    std::string s = good;
    putLE32(reinterpret_cast<uint8_t*>(s.data()) + at, v);
    return s;
  };
  auto patch64 = [&](size_t at, uint64_t v) {
    std::string s = good;
    putLE64(reinterpret_cast<uint8_t*>(s.data()) + at, v);
    return s;
  };
  // Offsets of the index header and the first entry. The third entry starts at entries + 24: its
  // id 9 becomes 3, below the 4 before it, and its size at entries + 32 becomes 31, so that 150 +
  // 31 exceeds the total of 180.
  constexpr size_t ih = 16416, entries = 16436;
  // A file cut inside the 32-byte header fails in the read itself, hence stFail, while one cut in
  // the index is refused with stNotFound. The last row sets both entry counts to 1, as differing
  // counts are refused, and shows that entries longer than 12 bytes are accepted.
  struct row {
    const char* what;
    std::string bytes;
    uint64_t zone;
    statusCode st;
  } rows[] = {
      {"first magic", "DAEX" + good.substr(4), zone, -2},
      {"second magic", patch32(4, 0), zone, -2},
      {"format tag", patch32(28, 0x584F5056), zone, -3},
      {"index magic", patch32(ih + 4, 0), zone, -4},
      {"header size 0", patch32(8, 0), zone, stNotFound},
      {"header size 31", patch32(8, 31), zone, stNotFound},
      {"index header size 19", patch32(ih + 8, 19), zone, stNotFound},
      {"entry size 0", patch32(ih + 16, 0), zone, stNotFound},
      {"entry size 11", patch32(ih + 16, 11), zone, stNotFound},
      {"gap past the file", patch32(12, 0xFFFFFFF0), zone, stNotFound},
      {"count past the zone", patch32(ih + 12, 0xFFFFFFFF), zone, stNotFound},
      {"section's count one more than the index's", patch32(16, 4), zone, stNotFound},
      {"section's count 0xFFFFFFFF", patch32(16, 0xFFFFFFFF), zone, stNotFound},
      {"total past the zone", patch64(20, 181), zone, stNotFound},
      {"total of 2^64 - 1", patch64(20, UINT64_MAX), zone, stNotFound},
      {"a BLOB beyond the total", patch32(entries + 32, 31), zone, stNotFound},
      {"ids going down", patch32(entries + 24, 3), zone, stNotFound},
      {"zone shorter than the section", good, zone - 1, stNotFound},
      {"truncated in the index", good.substr(0, entries + 20), UINT64_MAX, stNotFound},
      {"truncated in the header", good.substr(0, 20), UINT64_MAX, stFail},
      {"entry size 24 is taken",
       patch32(ih + 12, 1).replace(ih + 16, 4, std::string("\x18\0\0\0", 4)).replace(16, 4, std::string("\x01\0\0\0", 4)),
       zone, stOk},
  };
  for (const auto& r : rows) {
    std::string path = cftest::fileWith(r.bytes);
    openFile f(path, false);
    heldIndex h;
    EXPECT_EQ(blobReadIndex(&h.index, 0, f.fd, r.zone), r.st) << r.what;
    // A refused section must leave nothing of itself in the index.
    if (r.st != stOk) {
      EXPECT_EQ(h.index.dataStart, 0u) << r.what;
      EXPECT_FALSE(memDAHasData(&h.index.entries)) << r.what;
    }
  }
  // Many refusals share stNotFound; the log text tells which check fired.
  EXPECT_TRUE(log.has("blobReadIndex: BLOB section refused, entry size"));
  EXPECT_TRUE(log.has("blobReadIndex: BLOB section refused, item ids out of order"));
  EXPECT_TRUE(log.has("blobReadIndex: BLOB section refused, entry counts differ"));
}

TEST(BlobIndex, ReopenedWriterWritesTheSameSectionElsewhere) {
  std::string path = sectionFile(kThree, 300);
  heldIndex h;
  blobWriter w{};
  {
    openFile f(path, false);
    ASSERT_EQ(blobReadIndex(&h.index, 300, f.fd, UINT64_MAX), stOk);
    ASSERT_EQ(blobReopenWriter(&h.index, f.fd, &w), stOk);
  }
  // From here the catalog file is out of scope: the writer has its own copy of the data in its
  // temp file.
  EXPECT_FALSE(w.noLimit);
  EXPECT_EQ(blobSectionSize(&w), 16436u + 36 + 180);
  std::string copy = cftest::fileWith("");
  {
    openFile f(copy);
    ASSERT_EQ(blobWriteSection(&w, f.fd, 0), stOk);
  }
  EXPECT_EQ(blobCloseWriter(&w), stOk);
  // Equality covers the header, gap, index and data; substr drops the 300 filler bytes.
  EXPECT_EQ(testenv::readFile(copy), testenv::readFile(path).substr(300));
}

std::string hex(const uint8_t d[16]) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < 16; ++i) s += {digits[d[i] >> 4], digits[d[i] & 15]};
  return s;
}

TEST(BlobIndex, AThousandJpegPreviewsSurviveWriteReopenAndRead) {
  std::string convert = testenv::haveTool("convert-im6.q16") ? "convert-im6.q16" : "convert";
  if (!testenv::haveTool(convert) || !testenv::haveTool("md5sum")) GTEST_SKIP() << "ImageMagick or md5sum missing";
  std::string dir = testenv::freshDir("jpegs");
  // The image and its 999 duplicates become p0000.jpg to p0999.jpg, and random noise gives them
  // differing contents.
  ASSERT_EQ(testenv::run({convert, "-size", "24x24", "xc:gray", "-duplicate", "999", "+noise", "Random",
                          dir + "/p%04d.jpg"}),
            0);
  std::string sums;
  ASSERT_EQ(testenv::run({"find", dir, "-name", "*.jpg", "-exec", "md5sum", "{}", "+"}, &sums), 0);
  // The map's ascending order matters: the append loop walks it, and blobAppend refuses ids that
  // go down.
  std::map<uint32_t, std::string> expected;  // item id -> md5sum's digest
  std::istringstream lines(sums);
  // The last 8 characters of a path are like "0042.jpg"; their first four give 42, stored as item
  // id 43, so ids run from 1 to 1000.
  for (std::string digest, file; lines >> digest >> file;)
    expected[static_cast<uint32_t>(std::stoul(file.substr(file.size() - 8, 4))) + 1] = digest;
  ASSERT_EQ(expected.size(), 1000u);

  std::string catalog = cftest::fileWith(std::string(64, 'h'));
  {
    blobWriter w{};
    ASSERT_EQ(blobOpenWriter(&w, false), stOk);
    for (const auto& [item, digest] : expected) {
      char name[16];
      // Undoes the + 1 above to get from the item id back to the file's number.
      std::snprintf(name, sizeof name, "/p%04u.jpg", item - 1);
      std::string jpeg = testenv::readFile(dir + name);
      ASSERT_EQ(blobAppend(&w, item, blobKindPreview, static_cast<uint32_t>(jpeg.size()), jpeg.data()), stOk);
    }
    openFile f(catalog);
    ASSERT_EQ(blobWriteSection(&w, f.fd, 64), stOk);
    EXPECT_EQ(blobCloseWriter(&w), stOk);
  }
  // Reopened from the catalog and written anew at another place.
  std::string moved = cftest::fileWith(std::string(10, 'm'));
  {
    openFile f(catalog, false);
    heldIndex h;
    ASSERT_EQ(blobReadIndex(&h.index, 64, f.fd, UINT64_MAX), stOk);
    blobWriter w{};
    ASSERT_EQ(blobReopenWriter(&h.index, f.fd, &w), stOk);
    openFile out(moved);
    ASSERT_EQ(blobWriteSection(&w, out.fd, 10), stOk);
    EXPECT_EQ(blobCloseWriter(&w), stOk);
  }
  openFile f(moved, false);
  heldIndex h;
  ASSERT_EQ(blobReadIndex(&h.index, 10, f.fd, UINT64_MAX), stOk);
  for (const auto& [item, digest] : expected) {
    uint8_t* buf = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(blobReadEntry(&h.index, f.fd, item, blobKindPreview, &buf, &size), stOk) << item;
    // The digest from the program's own MD5 is held against md5sum's, taken from the JPEG files
    // before any BLOB was written.
    md5Context c;
    md5Init(&c);
    md5Update(&c, buf, size);
    uint8_t d[16];
    md5Final(&c, d);
    std::free(buf);
    EXPECT_EQ(hex(d), digest) << item;
  }
}

}  // namespace

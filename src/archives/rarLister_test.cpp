// The RAR 1.5-4.x lister (rarScan) over archives written here block by
// block, checked against bsdtar's listing where bsdtar reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "archiveListing_test.h"
#include "archives/rarArchive.h"
#include "logCapture.h"
#include "platform/process.h"
#include "testEnv.h"

using listingtest::kArchiveId;
using listingtest::listedScan;

namespace {

// Builds RAR 1.5-4.x archives byte by byte and checks what rarScan lists from them. The put
// helpers append little-endian numbers to a block body, block puts the checksum in front, and rar4
// strings marker, archive header, file blocks and end block together. The tests write the result
// to a file, run rarScan through listedScan and compare sorted names and sizes with fixed rows or
// with bsdtar's listing. Sizes written into the headers must agree with the bytes appended,
// because both rarScan and the offsets computed in the tests rely on them.
void put16(std::string* s, uint32_t v) {
  s->push_back(char(v & 0xFF));
  s->push_back(char((v >> 8) & 0xFF));
}
// The low half goes first, so 0x12345678 is stored as 78 56 34 12.
void put32(std::string* s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

// Bitwise CRC-32 with the reflected polynomial. The term 0u - (c & 1) is all ones when the low bit
// is set and 0 otherwise, which applies the polynomial without a branch. Bytes are taken as
// unsigned char so that values from 0x80 up are not sign-extended.
uint32_t crc32(const std::string& s) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : s) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

// A block: its CRC over everything from the type on.
std::string block(const std::string& fromType) {
  std::string b;
  // Only the low 16 bits of the CRC are stored. These two bytes count towards the block's size
  // field, so callers write the length of fromType plus 2.
  put16(&b, crc32(fromType) & 0xFFFF);
  return b + fromType;
}

const std::string kMarker("Rar!\x1A\x07\x00", 7);

// The body has 1 + 2 + 2 + 2 + 4 = 11 bytes, with the checksum 13, the size written. Flag 0x0080
// makes rarScan report encrypted headers.
std::string archiveHeader(uint16_t flags = 0) {
  std::string h;
  h.push_back(0x73);
  put16(&h, flags);
  put16(&h, 13);
  put16(&h, 0);
  put32(&h, 0);
  return block(h);
}

// Five bytes plus the checksum make 7, a bare base header. Without flag 0x8000 no data size
// follows.
std::string endBlock() {
  std::string h;
  h.push_back(0x7B);
  put16(&h, 0x4000);
  put16(&h, 7);
  return block(h);
}

// A DOS date holds the years since 1980 in its top bits, so 40 stands for 2020, then the month and
// the day.
constexpr uint16_t dosDate20200501 = (40 << 9) | (5 << 5) | 1;  // 2020-05-01
// DOS times count seconds in steps of two, so 15 means 30 seconds.
constexpr uint16_t dosTime1020 = (10 << 11) | (20 << 5) | 15;   // 10:20:30

// The defaults let a test give just a name and data. Both high size words reach the block only
// when large is set.
struct rarFile {
  std::string name;
  std::string data{};
  bool directory = false;
  uint32_t highUnpacked = 0;  // with flag 0x0100
  bool large = false;
  uint32_t highPacked = 0;
};

std::string fileBlock(const rarFile& f) {
  uint16_t flags = 0x8000;
  if (f.directory) flags |= 0xE0;
  if (f.large) flags |= 0x0100;
  std::string h;
  h.push_back(0x74);
  put16(&h, flags);
  // The fixed fields take 32 bytes with the checksum, 40 with the high sizes, and the name
  // follows. The data behind the header is not counted: file2.txt with "ab" writes 41 and takes 43
  // bytes in all.
  put16(&h, uint32_t(32 + (f.large ? 8 : 0) + f.name.size()));
  put32(&h, uint32_t(f.data.size()));  // packed: stored
  put32(&h, uint32_t(f.data.size()));  // unpacked
  h.push_back(2);                      // Windows
  put32(&h, crc32(f.data));
  // Time comes before date; rarScan reads them at 9 and 11 of its field buffer, which starts at
  // byte 11 of the block.
  put16(&h, dosTime1020);
  put16(&h, dosDate20200501);
  h.push_back(20);
  h.push_back(0x30);  // stored
  put16(&h, uint32_t(f.name.size()));
  put32(&h, f.directory ? 0x10 : 0x20);
  // These words stand between the attributes and the name, so they move the name from byte 32 to
  // byte 40.
  if (f.large) {
    put32(&h, f.highPacked);
    put32(&h, f.highUnpacked);
  }
  // The checksum covers header and name; the data is appended after it.
  return block(h + f.name) + f.data;
}

// Text in front moves the marker away from offset 0, where rarScan looks for it, and so imitates a
// self-extracting archive.
std::string rar4(const std::vector<rarFile>& files, uint16_t archiveFlags = 0, const std::string& front = "") {
  std::string out = front + kMarker + archiveHeader(archiveFlags);
  for (const rarFile& f : files) out += fileBlock(f);
  return out + endBlock();
}

struct listed {
  std::string name;
  uint64_t size;
  bool operator==(const listed&) const = default;
};

// Works on a copy, so the caller's rows keep their order. Names are the only key, so rows of equal
// name may end up in either order.
std::vector<listed> sorted(std::vector<listed> v) {
  std::sort(v.begin(), v.end(), [](const listed& a, const listed& b) { return a.name < b.name; });
  return v;
}

std::vector<listed> membersOf(listedScan& s) {
  std::vector<listed> rows;
  for (const auto& [path, it] : s.byPath(false)) rows.push_back({path, it.size});
  return rows;
}

// Regular files of "bsdtar -tvf": size and name ('/' between folders).
std::vector<listed> bsdtarListing(const std::string& rar, std::string* dates) {
  // UTC and the C.UTF-8 locale keep dates, month names and non-ASCII names the same on each
  // machine.
  pf::runResult r = pf::run({.program = pf::findProgram("bsdtar"),
                             .args = {"-tvf", rar},
                             .timeoutMs = 30000,
                             .envAdd = {"TZ=UTC", "LC_ALL=C.UTF-8"}});
  EXPECT_TRUE(r.ok()) << r.out;
  std::vector<listed> rows;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] != '-') continue;
    std::istringstream f(line);
    std::string perms, links, owner, group, size, month, day, yearOrTime, name;
    f >> perms >> links >> owner >> group >> size >> month >> day >> yearOrTime;
    // The line's remainder still starts with the blank behind the date column; substr(1) drops it,
    // and blanks inside the name survive.
    std::getline(f, name);
    rows.push_back({name.substr(1), std::stoull(size)});
    *dates += month + " " + day + " " + yearOrTime + "\n";
  }
  return rows;
}

std::string writeRar(const std::string& bytes) {
  return testenv::writeFile(testenv::freshDir("rar") + "/t.rar", bytes);
}

TEST(RarLister, ArchivesAgreeWithBsdtar) {
  const std::vector<rarFile> files = {
      {"folder\\file.txt", "12345"},  {"file2.txt", "ab"},     {"folder\\sub", "", true},
      {"deep\\er\\pic.jpg", "jjjj"}, {"Fot\xC3\xB3.txt", "o"}, {"zero.bin", ""},
  };
  const std::string rar = writeRar(rar4(files));
  listedScan s;
  logCapture log;
  ASSERT_EQ(s.list(rarScan, rar), stOk);
  // The directory entry is not counted, which leaves five of the six.
  EXPECT_EQ(s.count, 5u);
  EXPECT_TRUE(log.has("RAR: scanning archive "));
  EXPECT_TRUE(log.has("RAR: scanned archive "));
  s.expectSumsAddUp();
  const auto m = s.byPath(false);
  const auto folders = s.byPath(true);
  ASSERT_TRUE(m.count("folder/file.txt") && folders.count("folder"));
  EXPECT_EQ(folders.at("folder").modified, 0u);
  EXPECT_EQ(folders.count("folder/sub"), 0u);  // directory blocks add nothing
  const rwTime t = cnvFields2RwTime(2020, 5, 1, 10, 20, 0);
  EXPECT_EQ(m.at("folder/file.txt").modified, t);
  EXPECT_EQ(m.at("folder/file.txt").created, t);
  EXPECT_EQ(m.at("folder/file.txt").flags, 0x1000000Au);
  // A name without a backslash has no folder part, so its parent is the archive item itself.
  EXPECT_EQ(m.at("file2.txt").parentId, kArchiveId);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&m.at("deep/er/pic.jpg").typeCode), 4), "JPEG");

  if (!testenv::haveTool("bsdtar")) GTEST_SKIP() << "bsdtar absent";
  std::string dates;
  const std::vector<listed> want = bsdtarListing(rar, &dates);
  EXPECT_EQ(sorted(membersOf(s)), sorted(want));
  std::string sameDay;
  for (size_t i = 0; i < want.size(); ++i) sameDay += "May 1 2020\n";
  EXPECT_EQ(dates, sameDay);
}

TEST(RarLister, BlocksThatEndOrRefuseTheListing) {
  std::string cp1252 = rar4({{"caf\xE9.txt", "c"}});
  std::string wrapping = rar4({{"a.txt", "a"}});
  {
    // A subblock whose high packed size wraps the next offset behind it.
    std::string sub;
    // The body is 38 bytes, with the checksum the 40 written in the size field. At offset 20 the
    // sum 20 + 40 + (2^64 - 1) would wrap to 59, a plausible offset further on in the file, so
    // only the overflow check stops the walk here.
    sub.push_back(0x7A);
    put16(&sub, 0x8000 | 0x0100);
    put16(&sub, 40);
    put32(&sub, 0xFFFFFFFFu);
    put32(&sub, 0);
    sub += std::string(17, '\0');
    put32(&sub, 0xFFFFFFFFu);  // high packed size
    put32(&sub, 0);
    const size_t at = kMarker.size() + archiveHeader().size();
    wrapping.insert(at, block(sub));
  }
  std::string rar5("Rar!\x1A\x07\x01\x00", 8);
  rar5 += std::string(100, '\0');
  std::string corrupt = rar4({{"a.txt", "a"}});
  // Marker 7, archive header 13 and file block 38 (32 fixed, 5 name, 1 data) put the zeros at
  // offset 58, exactly where the next header is read.
  corrupt.insert(kMarker.size() + archiveHeader().size() + fileBlock({"a.txt", "a"}).size(), std::string(7, '\0'));
  corrupt += fileBlock({"lost.txt", "l"});
  std::string nameOverrun = rar4({{"x", "1"}, {"long-name.txt", "2"}});
  {
    const size_t second = kMarker.size() + archiveHeader().size() + fileBlock({"x", "1"}).size();
    // The length becomes 32767, but the header of 45 bytes has room for 13 behind byte 32, so the
    // full name is still read.
    nameOverrun[second + 26] = char(0xFF);  // name size far beyond the header
    nameOverrun[second + 27] = char(0x7F);
  }
  struct row {
    const char* what;
    std::string bytes;
    statusCode st;
    std::vector<listed> members;
  };
  // The high size row sets the high unpacked word to 1 over a low word of 1, hence 2^32 + 1. The
  // row without an end block cuts off the 7 bytes that endBlock adds.
  const row rows[] = {
      {"Windows-1252 name", cp1252, stOk, {{"caf\xC3\xA9.txt", 1}}},
      {"high sizes", rar4({{"big.bin", "b", false, 1, true}}), stOk, {{"big.bin", (1ull << 32) + 1}}},
      {"encrypted headers", rar4({{"a", "a"}}, 0x0080), stRarEncryptedHeaders, {}},
      {"RAR 5", rar5, stRarFormat5, {}},
      {"self-extracting stub in front", rar4({{"a", "a"}}, 0, "MZ stub of a program"), stFail, {}},
      {"not a RAR", std::string(50, 'x'), stFail, {}},
      {"wrapping size", wrapping, stOk, {}},
      {"corrupt header", corrupt, stOk, {{"a.txt", 1}}},
      {"no end block", rar4({{"a.txt", "a"}}).substr(0, rar4({{"a.txt", "a"}}).size() - 7), stOk, {{"a.txt", 1}}},
      {"name beyond its header", nameOverrun, stOk, {{"x", 1}, {"long-name.txt", 1}}},
  };
  // The text in what is added to a failure message, as the rows share one loop.
  for (const row& w : rows) {
    listedScan s;
    EXPECT_EQ(s.list(rarScan, writeRar(w.bytes)), w.st) << w.what;
    EXPECT_EQ(sorted(membersOf(s)), sorted(w.members)) << w.what;
    if (w.st != stOk) {
      EXPECT_EQ(s.count, 0u) << w.what;
    }
  }
}

TEST(RarLister, TheCorpusRar5Archive) {
  const std::string corpus = testenv::corpusDir();
  if (corpus.empty()) GTEST_SKIP() << "corpus absent";
  const std::string rar = corpus + "/exiftool-images/ZIP.rar";
  if (!std::filesystem::exists(rar)) GTEST_SKIP() << "ZIP.rar absent";
  listedScan s;
  logCapture log;
  EXPECT_EQ(s.list(rarScan, rar), stRarFormat5);
  EXPECT_TRUE(log.has("found a RAR5 header marker. aborting attempt."));
  EXPECT_TRUE(log.has("RAR: couldn't scan archive "));
  EXPECT_EQ(s.count, 0u);
}

}  // namespace

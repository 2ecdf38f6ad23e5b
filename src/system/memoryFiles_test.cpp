/*
 * Round-trips regions of real temporary files through memLoadFDA and memLoadDA, then checks the
 * refusals: regions outside the file, regions too large for memory, and reads that fail. Status
 * codes, memory statistics and captured log lines together show how far a load got before it
 * stopped. Each test opens its own descriptor and closes it itself, since the loaders only read
 * from it.
 */
#include "system/memoryFiles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "hexBytes.h"
#include "logCapture.h"
#include "system/fileEngine.h"
#include "system/stringFiles.h"
#include "testEnv.h"

namespace {

using bytes = std::vector<uint8_t>;

using testenv::fromHex;

bytes contents(const FDA& f) { return f.data ? bytes(f.data, f.data + f.used) : bytes{}; }

std::string entryText(FDA& f, uint32_t id, uint32_t type) {
  uint32_t len = 0;
  uint8_t* p = nullptr;
  if (memGetFDA(&f, id, type, &len, &p) != stOk) return "<none>";
  return std::string(reinterpret_cast<char*>(p), len);
}

// The store of the memory engine's hex fixture, read back from a file at an
// offset.
TEST(LoadFromFile, AStoreSurvivesAFileRoundTrip) {
  // Each entry is id, length, type and then the payload, the numbers little-endian: the last is id
  // 7, length 1, type 1, "z".
  const bytes fixture = fromHex(
      "03000000 03000000 01000000 616263"
      "03000000 00000000 02000000"
      "05000000 04000000 02000100 01020304"
      "07000000 01000000 01000000 7a");
  std::string path = testenv::writeFile(testenv::freshDir("fda") + "/store.bin", "HEAD" + std::string(fixture.begin(), fixture.end()));
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  FDA g;
  ASSERT_EQ(memLoadFDA(fd, 4, fixture.size(), &g), stOk);
  EXPECT_EQ(contents(g), fixture);
  uint32_t low = 0, high = 0;
  EXPECT_EQ(memCheckFDA(&g, &low, &high, false), stOk);
  EXPECT_EQ(low, 3u);
  EXPECT_EQ(high, 7u);
  EXPECT_EQ(entryText(g, 7, 1), "z");
  // The file has 60 bytes, 4 of them "HEAD"; 5 + 56 = 61 is refused before g is touched, so g
  // still owns the first load.
  EXPECT_EQ(memLoadFDA(fd, 5, fixture.size(), &g), stInvalid);  // one byte past the end
  ::close(fd);
  memFreeFDA(&g);
}


TEST(LoadFromFile, RegionsAreCheckedBeforeAnythingIsAllocated) {
  std::string path = testenv::writeFile(testenv::freshDir("load") + "/table.bin", "xx" "AAAABBBBCCCC");
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // The 12 used bytes expected below count from this reset, so it must come before the load.
  memResetStatistics();
  DA a;
  ASSERT_EQ(memLoadDA(fd, 2, 3, 4, &a), stOk);
  EXPECT_EQ(a.count, 3u);
  EXPECT_EQ(std::memcmp(memAtDA(&a, 2), "CCCC", 4), 0);
  EXPECT_EQ(memGetStatistics().usedBytes, 12u);
  memFreeDA(&a);
  struct tcase {
    uint64_t offset, count;
    // In a file of 14 bytes: 3 + 12 = 15 ends too late, 2^62 * 8 overflows, the highest offset + 1
    // wraps, and an element size of 0 is refused outright.
    uint32_t size;
  };
  // The last: no element, but one larger than the file (the empty array would take two).
  for (const tcase& c : {tcase{3, 3, 4}, tcase{0, 1ull << 62, 8}, tcase{~0ull, 1, 1}, tcase{0, 1, 0}, tcase{2, 0, 0x80000000u}}) {
    DA b{};
    EXPECT_EQ(memLoadDA(fd, c.offset, c.count, c.size, &b), stFail);
    EXPECT_EQ(b.data, nullptr);
  }
  EXPECT_EQ(memGetStatistics().liveArrays, 0u);
  EXPECT_EQ(memGetStatistics().allocatedBytes, 0u);
  FDA f{};
  // 2^64 - 4 + 8 wraps to 4, which would pass for a region inside the file if only the sum were
  // compared.
  EXPECT_EQ(memLoadFDA(fd, ~0ull - 3, 8, &f), stInvalid);
  EXPECT_EQ(memLoadFDA(-1, 0, 1, &f), stInvalid);
  EXPECT_EQ(f.data, nullptr);
  ::close(fd);
}

// A sparse file far larger than any memory: 2 TiB that take no disk space.
std::string hugeSparseFile() {
  std::string path = testenv::freshDir("huge") + "/huge.bin";
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return {};
  bool ok = ::ftruncate(fd, off_t{1} << 41) == 0;
  ::close(fd);
  return ok ? path : std::string();
}

TEST(LoadFromFile, RegionsBeyondWhatCanBeHeldAreRefusedUnallocated) {
  const std::string path = hugeSparseFile();
  if (path.empty()) GTEST_SKIP() << "no sparse files of 2 TiB here";
  logCapture log;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  DA a{};
  // The region equals the file's size, so only the memory limit can refuse it.
  EXPECT_EQ(memLoadDA(fd, 0, uint64_t{1} << 41, 1, &a), stNoMemory);
  EXPECT_FALSE(memDAHasData(&a));
  FDA f{};
  EXPECT_EQ(memLoadFDA(fd, 0, uint64_t{1} << 40, &f), stNoMemory);
  // Counted before strLoadFile runs, whose own refusal contains the same words.
  EXPECT_EQ(log.count("region too large to hold"), 2u);
  ::close(fd);
  strBlock path16 = strFromFileName(path);
  strBlock text = strLoadFile(path16, 0, 0xFFFFFFFF, encUtf8);
  EXPECT_EQ(strLength(text), 0u);
  EXPECT_TRUE(log.has("feRsFile: region too large to hold as text, not read"));
  memFreeDA(&text);
  memFreeDA(&path16);
}

TEST(LoadFromFile, ReadsGoThroughTheFileLayerWithItsLines) {
  // A folder's descriptor: its size admits the region, its read fails.
  logCapture log;
  const std::string d = testenv::freshDir("notAFile");
  int fd = ::open(d.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  if (pf::fileSizeOf(fd) < 16) GTEST_SKIP() << "folders here have no size";
  FDA f{};
  EXPECT_EQ(memLoadFDA(fd, 0, 16, &f), stFail);
  EXPECT_FALSE(f.data);
  EXPECT_TRUE(log.has("readFile error: offset:0, segment:16, read:0")) << (log.all().empty() ? "" : log.all().back());
  ::close(fd);
}

}  // namespace

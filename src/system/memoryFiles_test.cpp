#include "system/memoryFiles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "hexBytes.h"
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
  EXPECT_EQ(memLoadFDA(fd, 5, fixture.size(), &g), stInvalid);  // one byte past the end
  ::close(fd);
  memFreeFDA(&g);
}


TEST(LoadFromFile, RegionsAreCheckedBeforeAnythingIsAllocated) {
  std::string path = testenv::writeFile(testenv::freshDir("load") + "/table.bin", "xx" "AAAABBBBCCCC");
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  memResetStatistics();
  DA a;
  ASSERT_EQ(memLoadDA(fd, 2, 3, 4, &a), stOk);
  EXPECT_EQ(a.count, 3u);
  EXPECT_EQ(std::memcmp(memAtDA(&a, 2), "CCCC", 4), 0);
  EXPECT_EQ(memGetStatistics().usedBytes, 12u);
  memFreeDA(&a);
  struct tcase {
    uint64_t offset, count;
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
  EXPECT_EQ(memLoadFDA(fd, ~0ull - 3, 8, &f), stInvalid);
  EXPECT_EQ(memLoadFDA(-1, 0, 1, &f), stInvalid);
  EXPECT_EQ(f.data, nullptr);
  ::close(fd);
}

}  // namespace

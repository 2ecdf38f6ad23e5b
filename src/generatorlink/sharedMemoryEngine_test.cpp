#include "generatorlink/sharedMemoryEngine.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "logCapture.h"
#include "platform/thisProcess.h"

namespace {

// A block that is closed at the end of the test.
struct ownedBlock {
  explicit ownedBlock(uint32_t size, const char* name = "QORSMAtest") : id(smeCreate(size, name)) {}
  ~ownedBlock() {
    if (id) smeClose(id);
  }
  uint32_t id;
};

DA bytesDA(uint64_t n, uint8_t fill) {
  DA a{};
  memInitDA(&a, 1, n, false);
  std::memset(a.data, fill, n);
  a.count = n;
  return a;
}

TEST(SharedMemory, BlocksGetIdsFromTheTableThatAreNeverReused) {
  ownedBlock a(4096), b(4096);
  ASSERT_NE(a.id, 0u);
  EXPECT_GE(a.id, smeFirstBlockId);
  EXPECT_EQ(b.id, a.id + 1);
  EXPECT_EQ(smeSize(a.id), 4096u);
  EXPECT_GE(smeMappingFd(a.id), 0);
  EXPECT_EQ(smeClose(a.id), stOk);
  a.id = 0;
  ownedBlock c(4096);
  EXPECT_EQ(+c.id, b.id + 1);

  // What the table no longer knows.
  const uint32_t gone = b.id - 1;
  EXPECT_EQ(smeLock(gone), nullptr);
  EXPECT_EQ(smeUnlock(gone), stFail);
  EXPECT_EQ(smeSize(gone), smeUnknownSize);
  EXPECT_EQ(smeClose(gone), stFail);
  EXPECT_EQ(smeVerify(gone), stInvalid);

  // A block must hold at least its info block, and have a name.
  EXPECT_EQ(smeCreate(smeInfoSize - 1, "QORSMAsmall"), 0u);
  EXPECT_EQ(smeCreate(4096, ""), 0u);
}

// Blocks made on several threads at once (each scan thread starts its own
// generator) are each found again at once by their ids.
TEST(SharedMemory, BlocksMadeOnManyThreadsAtOnceAreAllFound) {
  constexpr int kThreads = 8, kBlocks = 40;
  std::atomic<int> lost{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < kBlocks; ++i) {
        ownedBlock b(4096);
        const uint8_t byte = 7;
        if (!b.id || smeSize(b.id) != 4096u || smeWrite(b.id, &byte, 1) != stOk) ++lost;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(lost.load(), 0);
}

TEST(SharedMemory, ALimitedLockGivesUpWhileAnotherHoldsIt) {
  ownedBlock b(4096);
  std::atomic<int> step{0};
  std::thread holder([&] {
    if (!smeLock(b.id)) {
      step = -1;
      return;
    }
    step = 1;
    while (step.load() != 2) std::this_thread::yield();
    smeUnlock(b.id);
    step = 3;
  });
  while (step.load() == 0) std::this_thread::yield();
  if (step.load() != 1) {
    holder.join();
    FAIL() << "the holder could not lock";
  }
  EXPECT_EQ(smeLockWithin(b.id, 0), nullptr);
  EXPECT_EQ(smeLockWithin(b.id, 50), nullptr);
  step = 2;
  while (step.load() != 3) std::this_thread::yield();
  holder.join();
  ASSERT_NE(smeLockWithin(b.id, 0), nullptr);
  EXPECT_NE(smeLockWithin(b.id, 0), nullptr);  // re-entrant for its owner
  EXPECT_EQ(smeUnlock(b.id), stOk);
  EXPECT_EQ(smeUnlock(b.id), stOk);
  EXPECT_EQ(smeLockWithin(b.id + 1000, 0), nullptr);
}

TEST(SharedMemory, InfoBlockDescribesTheBlockForTheOtherProcess) {
  ownedBlock b(100000, "QORSMA12345678901234567890123456789");  // cut to 31 characters
  uint8_t* data = smeLock(b.id);
  ASSERT_NE(data, nullptr);
  smeInfoBlock info;
  std::memcpy(&info, data - smeInfoSize, sizeof info);
  smeUnlock(b.id);
  EXPECT_EQ(+info.blockId, b.id);
  EXPECT_EQ(+info.size, 100000u);
  EXPECT_EQ(+info.mappedSize, 100000u);
  EXPECT_EQ(+info.creatorPid, static_cast<uint32_t>(pf::processId()));
  EXPECT_EQ(static_cast<int>(info.mapping), smeMappingFd(b.id));
  EXPECT_NE(+info.mutex, 0u);
  EXPECT_EQ(+info.event, 0u);
  EXPECT_STREQ(info.name, "QORSMA1234567890123456789012345");

  smeRecord r = smeInfoToRecord(info);
  EXPECT_EQ(r.blockId, b.id);
  EXPECT_EQ(r.mutex, uint64_t{info.mutex});
  EXPECT_EQ(r.view, nullptr);
  EXPECT_EQ(r.mappedSize, 100000u);
  EXPECT_STREQ(r.name, info.name);
}

TEST(SharedMemory, CopiesStayInsideTheDataAreaAndAboveEarlierOnes) {
  logCapture log;
  ownedBlock b(8192);
  const uint32_t area = 8192 - smeInfoSize;
  DA fits = bytesDA(100, 0xAB);
  smeDADescriptor d = smeCopyDA(b.id, &fits, 1000);
  EXPECT_EQ(+d.status, 0u);
  EXPECT_EQ(+d.elementSize, 1u);
  EXPECT_EQ(+d.count, 100u);
  EXPECT_EQ(+d.offset, 1000u);
  // Below what an earlier copy of the same message filled.
  d = smeCopyDA(b.id, &fits, 1000, 1001);
  EXPECT_EQ(+d.status, uint32_t{stNoMemory});
  EXPECT_EQ(+d.count, 0u);
  EXPECT_TRUE(log.has("sme: not enough memory. da not copied."));
  memFreeDA(&fits);

  FDA f{};
  memInitFDA(&f, 64, false);
  memAFDae(&f, 1, 9, 4, "abcd");
  smeFDADescriptor fd = smeCopyFDA(b.id, &f, area - 16);
  EXPECT_EQ(+fd.status, 0u);
  EXPECT_EQ(+fd.used, 16u);
  EXPECT_EQ(+fd.capacity, 64u);
  fd = smeCopyFDA(b.id, &f, area - 15);
  EXPECT_EQ(+fd.status, uint32_t{stNoMemory});
  EXPECT_TRUE(log.has("sme: not enough memory. fda not copied."));
  memFreeFDA(&f);
  // An absent store copies nothing and reports nothing.
  fd = smeCopyFDA(b.id, &f, 0);
  EXPECT_EQ(+fd.status, 0u);
  EXPECT_EQ(+fd.used, 0u);

  // smeWrite: the same bound at offset 0.
  std::string bytes(area, 'w');
  EXPECT_EQ(smeWrite(b.id, bytes.data(), area), stOk);
  EXPECT_EQ(smeWrite(b.id, bytes.data(), area + 1), stNoMemory);
  EXPECT_EQ(smeWrite(b.id, nullptr, 4), stFail);
  EXPECT_EQ(smeWrite(b.id, bytes.data(), 0), stFail);
}

TEST(SharedMemory, ClosingReleasesEveryLevelTheThreadHolds) {
  // A block closed while its owner still holds it twice: a robust lock left
  // held would stay in the thread's list of held locks, pointing into the
  // unmapped page, and the thread's next lock and unlock would walk into it.
  // (The other blocks are made first, so that none is mapped where it was.)
  ownedBlock next(4096), after(4096);
  uint32_t id = smeCreate(4096, "QORSMAheld");
  ASSERT_NE(smeLock(id), nullptr);
  ASSERT_NE(smeLock(id), nullptr);
  EXPECT_EQ(smeClose(id), stOk);
  EXPECT_NE(smeLock(next.id), nullptr);
  EXPECT_NE(smeLock(after.id), nullptr);
  EXPECT_EQ(smeUnlock(next.id), stOk);
  EXPECT_EQ(smeUnlock(after.id), stOk);
}

}  // namespace

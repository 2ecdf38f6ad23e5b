#include "platform/sharedBlock.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/sysError.h"
#include "testEnv.h"

namespace {

TEST(SharedBlock, SealedMemoryFileWithATrailingMutexPage) {
  const size_t page = pf::sharedBlockPageSize();
  pf::sharedBlock b;
  ASSERT_TRUE(pf::sharedBlockCreate(100000, "QORSMA1", &b));
  EXPECT_EQ(b.length, (100000 + page - 1) / page * page + page);
  EXPECT_EQ(pf::sharedBlockMutexStorage(b), b.view + b.length - page);
  EXPECT_EQ(::fcntl(b.fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  char link[128] = {};
  ASSERT_GT(::readlink(("/proc/self/fd/" + std::to_string(b.fd)).c_str(), link, sizeof link - 1), 0);
  EXPECT_STREQ(link, "/memfd:QORSMA1 (deleted)");

  // Neither side can change its size, nor lift the seals.
  EXPECT_NE(::ftruncate(b.fd, 4096), 0);
  EXPECT_EQ(errno, EPERM);
  EXPECT_NE(::ftruncate(b.fd, static_cast<off_t>(b.length * 2)), 0);
  EXPECT_NE(::fcntl(b.fd, F_ADD_SEALS, F_SEAL_WRITE), 0);

  // A second mapping of the descriptor (as the child makes) sees the same bytes.
  pf::sharedBlock other;
  ASSERT_TRUE(pf::sharedBlockAttach(b.fd, "QORSMA1", &other));
  EXPECT_EQ(other.length, b.length);
  b.view[99999] = 0x5A;
  EXPECT_EQ(other.view[99999], 0x5A);
  ::munmap(other.view, other.length);  // same descriptor: close it once
  pf::sharedBlockClose(&b);
  EXPECT_EQ(b.view, nullptr);
  EXPECT_EQ(b.fd, -1);
}

TEST(SharedBlock, AttachAcceptsOnlyASealedMemoryFileOfItsLabel) {
  pf::sharedBlock b, out;
  ASSERT_TRUE(pf::sharedBlockCreate(8192, "QORSMA2", &b));
  EXPECT_FALSE(pf::sharedBlockAttach(b.fd, "QORSMA", &out));    // a prefix of the label
  EXPECT_FALSE(pf::sharedBlockAttach(b.fd, "QORSMA22", &out));
  EXPECT_FALSE(pf::sharedBlockAttach(b.fd, "", &out));
  EXPECT_FALSE(pf::sharedBlockAttach(-1, "QORSMA2", &out));
  pf::sharedBlockClose(&b);

  // A memory file of the right label that is not sealed, or too small.
  int loose = ::memfd_create("QORSMA3", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  ASSERT_GE(loose, 0);
  ASSERT_EQ(::ftruncate(loose, 3 * 4096), 0);
  EXPECT_FALSE(pf::sharedBlockAttach(loose, "QORSMA3", &out));
  ASSERT_EQ(::ftruncate(loose, 4096), 0);
  ASSERT_EQ(::fcntl(loose, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW), 0);
  EXPECT_FALSE(pf::sharedBlockAttach(loose, "QORSMA3", &out));
  ::close(loose);

  // A plain file is no memory file, whatever it is called.
  std::string path = testenv::writeFile(testenv::freshDir() + "/QORSMA4", std::string(8192, 'x'));
  int plain = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(plain, 0);
  EXPECT_FALSE(pf::sharedBlockAttach(plain, "QORSMA4", &out));
  ::close(plain);
  EXPECT_EQ(out.view, nullptr);
}

TEST(SharedBlock, RefusesLabelsAndSizesItCannotHold) {
  pf::sharedBlock b;
  EXPECT_FALSE(pf::sharedBlockCreate(100, std::string(32, 'Q').c_str(), &b));
  EXPECT_FALSE(pf::sharedBlockCreate(100, nullptr, &b));
  EXPECT_FALSE(pf::sharedBlockCreate(SIZE_MAX - 10, "QORSMA5", &b));
  EXPECT_EQ(pf::sharedBlockLength(SIZE_MAX - 10), 0u);
  EXPECT_TRUE(pf::sharedBlockCreate(0, std::string(31, 'Q').c_str(), &b));
  EXPECT_EQ(b.length, pf::sharedBlockPageSize());
  pf::sharedBlockClose(&b);
}

}  // namespace

/*
 * Checks the errno mapping against literal Windows numbers, so that a changed enum value fails as
 * well as a changed case. The other tests cover the texts, the file or folder distinction and the
 * separation between threads, reading back the last error that the setters leave behind.
 */
#include "platform/sysError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "testEnv.h"

namespace {

using namespace pf;

TEST(SysError, ErrnoTable) {
  struct { int err; uint32_t win; } cases[] = {
      {0, 0},           {ENOENT, 2},    {ENOTDIR, 3},  {EACCES, 5},  {EPERM, 5},   {EISDIR, 5},
      {EBADF, 6},       {ENOMEM, 8},    {EXDEV, 17},   {EROFS, 19},  {EAGAIN, 32}, {ETXTBSY, 32},
      {EEXIST, 80},     {EINVAL, 87},   {ENOSPC, 112}, {ENAMETOOLONG, 206},        {ENOTEMPTY, 145},
      {EIO, 1117},      {ECANCELED, 1223},             {ETIMEDOUT, 1460},          {EMLINK, 1142},
  };
  for (const auto& c : cases) {
    // The errno is printed on failure, since the loop hides which row failed.
    EXPECT_EQ(errnoToWin(c.err), c.win) << c.err;
    EXPECT_EQ(setLastErrno(c.err), c.win);
    EXPECT_EQ(lastError(), c.win);
  }
  EXPECT_EQ(errnoToWin(EHWPOISON), errInvalidFunction);  // anything unmapped
  EXPECT_STRNE(errorText(errSharingViolation), errorText(12345));
}

TEST(SysError, SystemTextsComeFromTheMappedErrno) {
  EXPECT_EQ(systemErrorText(errDiskFull), std::strerror(ENOSPC));
  EXPECT_EQ(systemErrorText(errAccessDenied), std::strerror(EACCES));
  EXPECT_EQ(systemErrorText(errFileNotFound), std::strerror(ENOENT));
  // No errno of its own: our texts.
  EXPECT_EQ(systemErrorText(errSharingViolation), errorText(errSharingViolation));
  // 12345 is a number no errno maps to, so both searches run out.
  EXPECT_EQ(systemErrorText(12345), errorText(12345));
}

TEST(SysError, MissingFileOrMissingFolder) {
  std::string d = testenv::freshDir("gle");
  EXPECT_EQ(setLastErrnoForPath(ENOENT, (d + "/x").c_str()), errFileNotFound);
  // The folder "no" is never made, so the parent check fails.
  EXPECT_EQ(setLastErrnoForPath(ENOENT, (d + "/no/x").c_str()), errPathNotFound);
  EXPECT_EQ(lastError(), errPathNotFound);
  // Only ENOENT consults the parent: EACCES keeps its mapping although the folder is missing.
  EXPECT_EQ(setLastErrnoForPath(EACCES, (d + "/no/x").c_str()), errAccessDenied);
}

TEST(SysError, PerThread) {
  setLastError(errDiskFull);
  // Starts at a value other than 0, so the 0 expected below must come from the new thread.
  uint32_t other = 99;
  std::thread t([&] { other = lastError(); });
  t.join();
  EXPECT_EQ(other, 0u);
  EXPECT_EQ(lastError(), errDiskFull);
}

}  // namespace

#include "platform/tempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/files.h"
#include "platform/sysError.h"
#include "testEnv.h"

namespace {

using namespace pf;

TEST(TempFolder, PrivateUnderTmpdirAndMadeAnew) {
  std::string t = privateTempFolder();
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t.back(), '/');
  EXPECT_EQ(t.rfind(std::string(std::getenv("TMPDIR")) + "/test_platform_tempFolder-", 0), 0u) << t;
  struct stat st;
  ASSERT_EQ(::lstat(t.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, ::getuid());
  EXPECT_EQ(privateTempFolder(), t);  // one per process

  fileHandle fd;
  std::string f = t + "name";
  ASSERT_EQ(openFile(f.c_str(), openCreateNew, &fd), errSuccess);
  closeFile(fd);
  EXPECT_EQ(openFile(f.c_str(), openCreateNew, &fd), errFileExists);

  removePrivateTempFolder();
  EXPECT_FALSE(pathExists(t.c_str()));
  std::string again = privateTempFolder();
  ASSERT_FALSE(again.empty());
  EXPECT_TRUE(isFolder(again.c_str()));
}

TEST(TempFolder, NameTakenOverMeanwhileIsNotUsed) {
  // Removed from outside (a temp cleaner), then the name is taken by a link
  // or a folder others may enter: neither is the private folder.
  std::string elsewhere = testenv::freshDir("elsewhere");
  for (int round = 0; round < 2; ++round) {
    std::string t = privateTempFolder();
    ASSERT_FALSE(t.empty());
    std::string name = t.substr(0, t.size() - 1);
    ASSERT_EQ(::rmdir(name.c_str()), 0);
    if (round == 0) {
      ASSERT_EQ(::symlink(elsewhere.c_str(), name.c_str()), 0);
    } else {
      ASSERT_EQ(::mkdir(name.c_str(), 0700), 0);
      ASSERT_EQ(::chmod(name.c_str(), 0755), 0);
    }
    std::string next = privateTempFolder();
    EXPECT_NE(next, t) << round;
    struct stat st;
    ASSERT_EQ(::lstat(next.substr(0, next.size() - 1).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ::unlink(name.c_str());
    ::rmdir(name.c_str());
  }
}

}  // namespace

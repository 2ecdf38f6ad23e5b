#include "platform/tempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <csignal>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/sysError.h"
#include "platform/thisProcess.h"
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

// Started as a child process by the test below, in the temp folder it names:
// makes its private folder, prints it, and then is killed ("kill") or ends
// normally ("start").
TEST(TempFolderChild, MakeTheFolder) {
  const char* mode = std::getenv("ORV_TEMP_CHILD");
  const char* dir = std::getenv("ORV_TEMP_CHILD_DIR");
  if (!mode || !dir) GTEST_SKIP() << "runs only as the child of LeftoversOfKilledProcessesGoAtTheNextStart";
  ::setenv("TMPDIR", dir, 1);
  std::string t = privateTempFolder();
  std::string line = "folder:" + t + "\n";
  ASSERT_EQ(::write(1, line.data(), line.size()), ssize_t(line.size()));
  if (std::string(mode) == "kill") ::raise(SIGKILL);
}

TEST(TempFolder, LeftoversOfKilledProcessesGoAtTheNextStart) {
  const std::string shared = testenv::freshDir("sharedTmp");
  ::setenv("ORV_TEMP_CHILD_DIR", shared.c_str(), 1);
  auto child = [](const char* mode) {
    ::setenv("ORV_TEMP_CHILD", mode, 1);
    std::string out;
    testenv::run({"/proc/self/exe", "--gtest_filter=TempFolderChild.MakeTheFolder"}, &out);
    ::unsetenv("ORV_TEMP_CHILD");
    size_t at = out.find("folder:");
    return at == std::string::npos ? std::string() : out.substr(at + 7, out.find('\n', at) - at - 8);
  };
  // The second killed process removes what the first left, at its start.
  std::string killed[2];
  for (std::string& k : killed) {
    k = child("kill");
    ASSERT_FALSE(k.empty());
    ASSERT_TRUE(isFolder(k.c_str())) << k;
    testenv::writeFile(k + "/partial.tmp", "x");
  }
  EXPECT_FALSE(pathExists(killed[0].c_str()));
  // What is not a leftover of ours stays: a folder others may enter, a link
  // and what it names, and the folder of a running process.
  const std::string dead = killed[0].substr(killed[0].rfind("-tmp-") + 1, killed[0].size() - 7 - killed[0].rfind("-tmp-") - 1);
  const std::string open = shared + "/Fennick-" + dead + "-Ab12Cd";
  ASSERT_EQ(::mkdir(open.c_str(), 0755), 0);
  const std::string victim = testenv::freshDir("victim");
  testenv::writeFile(victim + "/keep", "x");
  const std::string link = shared + "/Orvisto-" + dead + "-Zz99Yy";
  ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
  const std::string running = shared + "/Orvisto-" + processTempTag() + "-Qq11Ww";
  ASSERT_EQ(::mkdir(running.c_str(), 0700), 0);

  const std::string started = child("start");
  ASSERT_FALSE(started.empty());
  EXPECT_FALSE(pathExists(killed[1].c_str()));
  EXPECT_FALSE(pathExists(started.c_str()));  // removed at its normal end
  EXPECT_TRUE(isFolder(open.c_str()));
  EXPECT_TRUE(pathExists(link.c_str()));
  EXPECT_TRUE(pathExists((victim + "/keep").c_str()));
  EXPECT_TRUE(isFolder(running.c_str()));
  ::unsetenv("ORV_TEMP_CHILD_DIR");
}

}  // namespace

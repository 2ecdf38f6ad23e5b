#include "platform/trash.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/xdgFolders.h"
#include "platform/sysError.h"
#include "testEnv.h"

namespace {

using namespace pf;

std::string infoOf(const std::string& trashed) {
  // .../Trash/files/NAME -> .../Trash/info/NAME.trashinfo
  size_t files = trashed.rfind("/files/");
  return trashed.substr(0, files) + "/info/" + trashed.substr(files + 7) + ".trashinfo";
}

TEST(Trash, HomeTrashWithRecord) {
  std::string d = testenv::freshDir("trash");
  std::string f = testenv::writeFile(d + "/my photo\xe9.jpg", "pixels");
  std::string at;
  ASSERT_EQ(moveToTrash(f.c_str(), &at), errSuccess);
  EXPECT_FALSE(pathExists(f.c_str()));
  EXPECT_EQ(at, dataHome() + "/Trash/files/my photo\xe9.jpg");
  EXPECT_EQ(testenv::readFile(at), "pixels");
  std::string info = testenv::readFile(infoOf(at));
  std::string escaped;
  for (char c : d) escaped += c == ' ' ? std::string("%20") : std::string(1, c);
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + escaped + "/my%20photo%E9.jpg\nDeletionDate=", 0), 0u) << info;
  EXPECT_EQ(info.size(), std::string("[Trash Info]\nPath=\nDeletionDate=2024-01-01T00:00:00\n").size() +
                             escaped.size() + std::string("/my%20photo%E9.jpg").size());
  struct stat st;
  ASSERT_EQ(::stat((dataHome() + "/Trash").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // The same name again gets a name of its own; a folder goes whole.
  testenv::writeFile(f, "second");
  std::string at2;
  ASSERT_EQ(moveToTrash(f.c_str(), &at2), errSuccess);
  EXPECT_NE(at2, at);
  EXPECT_EQ(testenv::readFile(at2), "second");
  EXPECT_TRUE(pathExists(infoOf(at2).c_str()));
  testenv::writeFile(d + "/folder/inner", "x");
  ASSERT_EQ(moveToTrash((d + "/folder").c_str(), &at), errSuccess);
  EXPECT_EQ(testenv::readFile(at + "/inner"), "x");

  EXPECT_EQ(moveToTrash((d + "/none").c_str()), errFileNotFound);
}

TEST(Trash, DotDotIsTheRealParentOfWhatALinkNames) {
  // d/lnk names d/real/sub: d/lnk/../victim is d/real/victim, not d/victim.
  std::string d = testenv::freshDir("trashDots");
  testenv::writeFile(d + "/real/sub/inner", "x");
  std::string realVictim = testenv::writeFile(d + "/real/victim", "real");
  std::string nearVictim = testenv::writeFile(d + "/victim", "near");
  ASSERT_EQ(::symlink((d + "/real/sub").c_str(), (d + "/lnk").c_str()), 0);
  std::string at;
  ASSERT_EQ(moveToTrash((d + "/lnk/../victim").c_str(), &at), errSuccess);
  EXPECT_FALSE(pathExists(realVictim.c_str()));
  EXPECT_EQ(testenv::readFile(nearVictim), "near");
  EXPECT_EQ(testenv::readFile(at), "real");
  EXPECT_NE(testenv::readFile(infoOf(at)).find("Path=" + d + "/real/victim\n"), std::string::npos);
  // A link named last goes itself; what it names stays.
  ASSERT_EQ(moveToTrash((d + "/lnk").c_str(), &at), errSuccess);
  EXPECT_TRUE(pathExists((d + "/real/sub/inner").c_str()));
  EXPECT_EQ(moveToTrash((d + "/none/../victim").c_str()), errPathNotFound);
  EXPECT_TRUE(pathExists(nearVictim.c_str()));
}

TEST(Trash, FileInUseStays) {
  std::string f = testenv::writeFile(testenv::freshDir("trashuse") + "/f", "x");
  fileHandle fd;
  ASSERT_EQ(openFile(f.c_str(), openReadWrite, &fd), errSuccess);
  EXPECT_EQ(moveToTrash(f.c_str()), errSharingViolation);
  closeFile(fd);
  EXPECT_TRUE(pathExists(f.c_str()));
}

TEST(Trash, OtherFileSystemUsesItsOwnTrash) {
  struct stat shm, home;
  makeFolders(dataHome());
  if (::stat("/dev/shm", &shm) != 0 || ::access("/dev/shm", W_OK) != 0 || ::stat(dataHome().c_str(), &home) != 0 ||
      shm.st_dev == home.st_dev)
    GTEST_SKIP();
  std::string own = "/dev/shm/.Trash-" + std::to_string(::getuid());
  bool hadTrash = pathExists(own.c_str()) || pathExists("/dev/shm/.Trash");
  std::string name = "orvisto-trash-" + std::to_string(::getpid());
  testenv::writeFile("/dev/shm/" + name, "x");
  std::string at;
  ASSERT_EQ(moveToTrash(("/dev/shm/" + name).c_str(), &at), errSuccess);
  EXPECT_EQ(at.rfind("/dev/shm/.Trash", 0), 0u) << at;
  std::string info = testenv::readFile(infoOf(at));
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + name + "\n", 0), 0u) << info;  // relative to the top folder
  ::unlink(at.c_str());
  ::unlink(infoOf(at).c_str());
  if (!hadTrash) removeTree(own.c_str());
}

}  // namespace

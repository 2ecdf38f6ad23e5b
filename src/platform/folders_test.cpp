/*
 * Runs the folder functions against real folders, files and links made under fresh test
 * directories, and checks both the returned codes and what is left on disk. Link cases keep a file
 * outside the removed tree and read or look it up afterwards, which shows that a removal stopped
 * at the link. Several tests build on their own earlier steps, so the order of the calls within a
 * test matters. The mount point and free space checks depend on the running system and therefore
 * compare relations or well-known mounts.
 */
#include "platform/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "platform/sysError.h"
#include "testEnv.h"

namespace {

using namespace pf;

// Sorted, because the listing comes in the file system's own order, which a test cannot predict.
std::vector<std::string> namesIn(const std::string& d, const char* pattern = nullptr) {
  std::vector<folderEntry> e;
  EXPECT_EQ(listFolder(d.c_str(), &e, false, pattern), errSuccess);
  std::vector<std::string> n;
  for (auto& x : e) n.push_back(x.name);
  std::sort(n.begin(), n.end());
  return n;
}

TEST(Folders, MakeAndRemove) {
  std::string d = testenv::freshDir("mk");
  std::string sub = d + "/sub";
  EXPECT_EQ(makeFolder(sub.c_str()), errSuccess);
  EXPECT_EQ(makeFolder(sub.c_str()), errAlreadyExists);
  // The parent "no" is missing, so this is a path error, unlike the missing last name in the
  // removeFolder call below.
  EXPECT_EQ(makeFolder((d + "/no/sub").c_str()), errPathNotFound);
  testenv::writeFile(sub + "/f", "x");
  EXPECT_EQ(removeFolder(sub.c_str()), errDirNotEmpty);
  EXPECT_TRUE(isFolder(sub.c_str()));
  // rmdir gives ENOTDIR and the lstat finds the file, which leads to errDirectory.
  EXPECT_EQ(removeFolder((sub + "/f").c_str()), errDirectory);
  EXPECT_EQ(removeFolder((d + "/none").c_str()), errFileNotFound);

  EXPECT_EQ(makeFolders(d + "/a/b/c", 0700), errSuccess);
  // Repeated with the default mode 0777: the existing folders must stay at 0700, which the stat
  // below confirms for a middle one.
  EXPECT_EQ(makeFolders(d + "/a/b/c"), errSuccess);
  struct stat st;
  ASSERT_EQ(::stat((d + "/a/b").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // "f" is a file: its own mkdir gives EEXIST and is passed over, then the one for "f/x" fails
  // with ENOTDIR.
  EXPECT_EQ(makeFolders(sub + "/f/x"), errPathNotFound);
}

TEST(Folders, PrivateFolderIsOursOrRefused) {
  const std::string base = testenv::freshDir("private");
  const std::string mine = base + "/Orvisto.1";
  ASSERT_EQ(pf::makePrivateFolder(mine.c_str()), 0u);
  struct stat st;
  ASSERT_EQ(::lstat(mine.c_str(), &st), 0);
  // Compared with all of 07777, as makePrivateFolder itself does for an existing folder.
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(pf::makePrivateFolder(mine.c_str()), 0u);  // ours already

  // Planted by someone else's rules: too open, a link to a folder, a file.
  const std::string open = base + "/Orvisto.2";
  ASSERT_EQ(::mkdir(open.c_str(), 0777), 0);
  ::chmod(open.c_str(), 0777);
  EXPECT_EQ(pf::makePrivateFolder(open.c_str()), uint32_t{pf::errAccessDenied});
  const std::string link = base + "/Orvisto.3";
  // The link leads to a folder that would pass every check, so only looking at the link itself can
  // refuse it.
  ASSERT_EQ(::symlink(mine.c_str(), link.c_str()), 0);
  EXPECT_EQ(pf::makePrivateFolder(link.c_str()), uint32_t{pf::errAccessDenied});
  const std::string file = testenv::writeFile(base + "/Orvisto.4", "x");
  EXPECT_EQ(pf::makePrivateFolder(file.c_str()), uint32_t{pf::errAccessDenied});
  // mkdir fails with something other than EEXIST here, so the checks of an existing folder are not
  // reached.
  EXPECT_EQ(pf::makePrivateFolder((base + "/missing/Orvisto.5").c_str()), uint32_t{pf::errPathNotFound});
}

TEST(Folders, RemoveTreeNeverFollowsLinks) {
  std::string d = testenv::freshDir("tree");
  std::string outside = d + "/outside";
  testenv::writeFile(outside + "/precious", "keep");
  std::string t = d + "/t";
  // Three levels deep, so removeContents has to recurse and remove each folder after its contents.
  testenv::writeFile(t + "/a/b/c/deep", "x");
  testenv::writeFile(t + "/.hidden", "x");
  testenv::writeFile(t + "/a/file", "x");
  ::symlink(outside.c_str(), (t + "/a/linkToOutside").c_str());
  ::symlink((outside + "/precious").c_str(), (t + "/fileLink").c_str());

  EXPECT_EQ(removeTree(t.c_str()), errSuccess);
  EXPECT_FALSE(pathExists(t.c_str()));
  // The tree held one link to the outside folder and one to this file; neither may have touched
  // the content.
  EXPECT_EQ(testenv::readFile(outside + "/precious"), "keep");

  // A link given as the path goes as itself.
  ::symlink(outside.c_str(), (d + "/topLink").c_str());
  EXPECT_EQ(removeTree((d + "/topLink").c_str()), errSuccess);
  EXPECT_FALSE(pathExists((d + "/topLink").c_str()));
  EXPECT_TRUE(pathExists((outside + "/precious").c_str()));
  // Also when the path ends with a slash, which would resolve the link.
  ::symlink(outside.c_str(), (d + "/slashLink").c_str());
  // With the slash kept, lstat would see the outside folder and the walk would empty it.
  EXPECT_EQ(removeTree((d + "/slashLink/").c_str()), errSuccess);
  EXPECT_FALSE(pathExists((d + "/slashLink").c_str()));
  EXPECT_EQ(testenv::readFile(outside + "/precious"), "keep");
  testenv::writeFile(d + "/real/f", "x");
  // Both slashes must be stripped, not just one.
  EXPECT_EQ(removeTree((d + "/real//").c_str()), errSuccess);
  EXPECT_FALSE(pathExists((d + "/real").c_str()));
  EXPECT_EQ(removeTree((d + "/none").c_str()), errFileNotFound);
  EXPECT_EQ(removeTree((outside + "/precious").c_str()), errDirectory);
}

TEST(Folders, ListingKeepsRawNamesAndKinds) {
  std::string d = testenv::freshDir("list");
  // 0xE9 alone is no valid UTF-8, so any conversion on the way would change the name and break the
  // comparisons below.
  const std::string latin1 = "caf\xe9.txt";  // not UTF-8
  testenv::writeFile(d + "/" + latin1, "x");
  testenv::writeFile(d + "/Photo.JPG", "x");
  ::mkdir((d + "/sub").c_str(), 0700);
  ::symlink("sub", (d + "/subLink").c_str());

  std::vector<folderEntry> e;
  ASSERT_EQ(listFolder(d.c_str(), &e, true), errSuccess);
  // Two files, a folder and a link; "." and ".." would make it six.
  ASSERT_EQ(e.size(), 4u);
  for (const auto& x : e) {
    if (x.name == "sub") {
      EXPECT_TRUE(x.isFolder && !x.isLink);
    } else if (x.name == "subLink") {
      // The link leads to a folder but must be reported as a link only.
      EXPECT_TRUE(!x.isFolder && x.isLink);
    } else if (x.name == latin1) {
      EXPECT_EQ(x.info.size, 1u);
    }
  }
  // The order is by byte: 'P' comes before the lower-case letters, and "sub" before the longer
  // "subLink".
  EXPECT_EQ(namesIn(d), (std::vector<std::string>{"Photo.JPG", "caf\xe9.txt", "sub", "subLink"}));
  EXPECT_EQ(namesIn(d, "*.jpg"), (std::vector<std::string>{"Photo.JPG"}));
  // "sub" and "subLink" have no dot, yet "*.*" takes them.
  EXPECT_EQ(namesIn(d, "*.*").size(), 4u);

  EXPECT_EQ(listFolder((d + "/none").c_str(), &e), errFileNotFound);
  EXPECT_EQ(listFolder((d + "/none/x").c_str(), &e), errPathNotFound);
  // A file given as the path to list counts as a path error, where removeFolder answers
  // errDirectory.
  EXPECT_EQ(listFolder((d + "/Photo.JPG").c_str(), &e), errPathNotFound);
}

TEST(Folders, Wildcards) {
  // "x*y*z" against "xAyB" covers the end of the name: the second star takes the 'B', the 'z' is
  // left over and the match fails. "abc" against "abcd" covers the opposite case, a pattern used
  // up too early with no star to return to.
  struct { const char* pattern; const char* name; bool match; } cases[] = {
      {"*", ".hidden", true},        {"*.*", "noext", true},   {"*.jpg", "a.JPG", true},
      {"*.jpg", "a.jpeg", false},    {"a?c", "abc", true},     {"a?c", "ac", false},
      {"*Info*", "Folder Info", true}, {"x*y*z", "xAyBz", true}, {"x*y*z", "xAyB", false},
      {"", "anything", true},        {"abc", "abcd", false},   {"**a", "ba", true},
  };
  for (const auto& c : cases) EXPECT_EQ(wildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(Folders, CurrentFolderAndFreeSpace) {
  std::string before = currentFolder();
  ASSERT_FALSE(before.empty());
  std::string d = testenv::freshDir("cwd");
  ASSERT_EQ(setCurrentFolder(d.c_str()), errSuccess);
  // getcwd reports the path with links resolved, so the test folder's path is resolved before
  // comparing.
  char* real = ::realpath(d.c_str(), nullptr);
  EXPECT_EQ(currentFolder(), real);
  std::free(real);
  EXPECT_EQ(setCurrentFolder((d + "/none").c_str()), errFileNotFound);
  // The current folder belongs to the whole process, so it is put back for the tests that follow.
  ASSERT_EQ(setCurrentFolder(before.c_str()), errSuccess);

  uint64_t user = 0, total = 0, free = 0;
  ASSERT_EQ(freeSpace(d.c_str(), &user, &total, &free), errSuccess);
  EXPECT_GT(total, 0u);
  // Blocks open to the user are part of the free ones, and those are part of the total.
  EXPECT_LE(user, free);
  EXPECT_LE(free, total);
  EXPECT_EQ(freeSpace((d + "/none").c_str(), &user, &total, &free), errFileNotFound);
}

}  // namespace

namespace {
TEST(Folders, MountPoints) {
  EXPECT_EQ(pf::mountPointOf("relative/x"), "");
  EXPECT_EQ(pf::mountPointOf("/"), "/");
  // Not every system has this mount, so the checks are made only where the folder exists.
  if (pf::isFolder("/dev/shm")) {
    EXPECT_EQ(pf::mountPointOf("/dev/shm/some/file"), "/dev/shm");
    // As text "/dev/shm" is a prefix of this path, but it ends inside a name. The answer is
    // compared with that for "/dev", which may or may not be a mount of its own.
    EXPECT_EQ(pf::mountPointOf("/dev/shmother"), pf::mountPointOf("/dev"));  // whole names only
  }
  EXPECT_EQ(pf::mountPointOf("/proc/self/status"), "/proc");
}
}  // namespace

namespace {
// Opening below a folder never follows a link, and removing by name never
// reaches what a link names.
TEST(Folders, ByDescriptor) {
  using namespace pf;
  std::string d = testenv::freshDir("fd");
  std::string target = testenv::freshDir("target");
  testenv::writeFile(target + "/keep", "k");
  testenv::writeFile(d + "/sub/file", "f");
  ASSERT_EQ(::symlink(target.c_str(), (d + "/link").c_str()), 0);
  int fd = -1, sub = -1, bad = -1;
  ASSERT_EQ(openFolderFd(-1, d.c_str(), &fd), errSuccess);
  EXPECT_EQ(openFolderFd(fd, "link", &bad), errDirectory);
  EXPECT_EQ(openFolderFd(fd, "missing", &bad), errFileNotFound);
  // openFolderFd sets the output to -1 before it tries, so a failed call leaves no stale
  // descriptor.
  EXPECT_EQ(bad, -1);
  ASSERT_EQ(openFolderFd(fd, "sub", &sub), errSuccess);
  std::vector<folderEntry> list;
  ASSERT_EQ(listFolderFd(sub, &list, true), errSuccess);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].info.size, 1u);
  EXPECT_NE(list[0].info.inode, 0u);
  // Refused while "file" is inside; the next two lines empty the folder and then remove it, with
  // sub still open on it.
  EXPECT_EQ(removeEntryAt(fd, "sub", true), errDirNotEmpty);
  EXPECT_EQ(removeEntryAt(sub, "file", false), errSuccess);
  EXPECT_EQ(removeEntryAt(fd, "sub", true), errSuccess);
  // Removed as a non-folder although it leads to a folder, since unlinkat acts on the link itself.
  EXPECT_EQ(removeEntryAt(fd, "link", false), errSuccess);
  EXPECT_TRUE(isFolder((target + "/").c_str()));
  EXPECT_TRUE(pathExists((target + "/keep").c_str()));
  // Turned down by the name check before any system call.
  EXPECT_EQ(removeEntryAt(fd, "..", true), errInvalidParameter);
  closeFolderFd(sub);
  closeFolderFd(fd);
}
}  // namespace

/*
 * Checks the platform file layer against a real file system, from opening and share modes through
 * positioned writes, metadata, copy, move and delete to replacing a file whole. The tests judge a
 * call by the error number it returns or leaves in lastError, and then by what is on disk, often
 * through plain POSIX calls or testenv::readFile rather than the layer itself. Folders come from
 * testenv::freshDir, and the cross-file-system cases also use /dev/shm. Where a second process
 * matters, a test forks or uses a holding child. Checks that need a device, root rights or file
 * system support are skipped or left out where those are missing.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "platform/folders.h"
#include "platform/sysError.h"
#include "platform/thisProcess.h"
#include "testEnv.h"

namespace {

using namespace pf;

// A child process that holds the file open with the given flags until it ends.
struct holder : testenv::childHolding {
  // The lambda doesn't call closeFile, so the open file and its share claim outlast the lambda's
  // return. Only the success of the open is passed back, to be read through opened().
  holder(const std::string& path, unsigned flags)
      : childHolding([&] {
          fileHandle fd;
          return openFile(path.c_str(), flags, &fd) == errSuccess;
        }) {}
  // Must be checked before the conflict is tested: if the child's open failed, nothing holds the
  // file and the expected sharing violation would not come.
  bool opened() const { return ok(); }
  void end() { release(); }
};

// How many entries the folder holds (a temp file left behind shows here).
size_t entriesIn(const std::string& folder) {
  // A failed listing is recorded with EXPECT, because ASSERT returns without a value and so can't
  // be used in a function that returns one.
  std::vector<folderEntry> entries;
  EXPECT_EQ(listFolder(folder.c_str(), &entries), errSuccess);
  return entries.size();
}

// One row of the share table: the flags the child holds the file with, the flags this process then
// tries, and the result expected while the child still holds it.
struct openCase {
  unsigned first, second;
  uint32_t expect;
};

TEST(Open, ShareModesBetweenProcesses) {
  std::string f = testenv::writeFile(testenv::freshDir("share") + "/data.bin", "abc");
  // Everyone lets others read and no one else write.
  const openCase cases[] = {
      {openRead, openRead, errSuccess},
      {openRead, openReadWrite, errSharingViolation},
      {openReadWrite, openRead, errSharingViolation},
      {openReadWrite, openReadWrite, errSharingViolation},
  };
  // Each row runs the whole cycle: the child takes the file, this process tries it, the child
  // ends, and the same open is tried again. The retry shows that the refusal came from the holder
  // and not from the file.
  for (const auto& c : cases) {
    holder h(f, c.first);
    ASSERT_TRUE(h.opened());
    fileHandle fd;
    EXPECT_EQ(openFile(f.c_str(), c.second, &fd), c.expect) << c.first << " then " << c.second;
    // lastError must agree on success too: in the read/read row it has to be errSuccess, so a good
    // open may not leave an older error standing.
    EXPECT_EQ(lastError(), c.expect);
    // Just the read/read row gets a handle here. It is closed before fileInUse is asked, so the
    // answer can come from the child's handle alone.
    if (fd != noFile) closeFile(fd);
    // A reader counts as a user as well: the first two rows hold the file with openRead and must
    // still report it in use.
    EXPECT_EQ(fileInUse(f.c_str()), true);
    h.end();
    EXPECT_EQ(fileInUse(f.c_str()), false);
    ASSERT_EQ(openFile(f.c_str(), c.second, &fd), errSuccess);  // free again once the holder ended
    closeFile(fd);
  }
}

TEST(Open, ShareModesWithinOneProcess) {
  std::string f = testenv::writeFile(testenv::freshDir("share1") + "/x", "abc");
  fileHandle w, r;
  // Classic fcntl record locks belong to the process and would not stop a second open from the
  // same one. This test therefore requires the share rule to hold per open, not per process.
  ASSERT_EQ(openFile(f.c_str(), openReadWrite, &w), errSuccess);
  EXPECT_EQ(openFile(f.c_str(), openRead, &r), errSharingViolation);
  // A refused open must set the handle to noFile; r was uninitialised before the call, so the
  // value has to come from openFile.
  EXPECT_EQ(r, noFile);
  // Plain unlink and rename succeed on a file that is open, so deleteFile and moveFile have to
  // look for the conflict themselves. Once the writer is closed, the same delete succeeds.
  EXPECT_EQ(deleteFile(f.c_str()), errSharingViolation);
  EXPECT_EQ(moveFile(f.c_str(), (f + "2").c_str()), errSharingViolation);
  closeFile(w);
  EXPECT_EQ(openFile(f.c_str(), openRead, &r), errSuccess);
  closeFile(r);
  EXPECT_EQ(deleteFile(f.c_str()), errSuccess);
}

TEST(Open, ErrorsMapToTheNumbersCallersCompare) {
  std::string d = testenv::freshDir("openerr");
  std::string f = testenv::writeFile(d + "/f", "x");
  fileHandle fd;
  // The kernel answers ENOENT both for a missing file and for a missing folder on the way to it.
  // openFile has to tell the two apart, since callers compare different numbers.
  EXPECT_EQ(openFile((d + "/missing").c_str(), openRead, &fd), errFileNotFound);
  EXPECT_EQ(openFile((d + "/nofolder/x").c_str(), openRead, &fd), errPathNotFound);
  EXPECT_EQ(openFile((f + "/x").c_str(), openRead, &fd), errPathNotFound);  // through a file
  // A plain open(2) for reading would accept a folder, so openFile must refuse it unless
  // openFolder is given, as the close-on-exec test does.
  EXPECT_EQ(openFile(d.c_str(), openRead, &fd), errAccessDenied);
  EXPECT_EQ(openFile(f.c_str(), openCreateNew, &fd), errFileExists);
  EXPECT_EQ(openFile((d + "/nofolder/x").c_str(), openCreateNew, &fd), errPathNotFound);
  EXPECT_EQ(fd, noFile);
  ::chmod(f.c_str(), 0444);
  // Root passes the mode bits, so the refusal can only be expected of an ordinary user.
  if (::geteuid() != 0) {
    EXPECT_EQ(openFile(f.c_str(), openReadWrite, &fd), errAccessDenied);
  }
  EXPECT_EQ(closeFile(noFile), errInvalidHandle);
}

TEST(Open, DescriptorsAreCloseOnExecUnlessInheritable) {
  std::string d = testenv::freshDir("cloexec");
  fileHandle a, b;
  ASSERT_EQ(openFile((d + "/a").c_str(), openCreateNew, &a), errSuccess);
  ASSERT_EQ(openFile((d + "/b").c_str(), openCreateNew | openInheritable, &b), errSuccess);
  // F_GETFD reads the descriptor's own flags, where close-on-exec lives; F_GETFL below reads the
  // status flags of the open file. The handle must come back in blocking mode.
  EXPECT_TRUE(::fcntl(a, F_GETFD) & FD_CLOEXEC);
  EXPECT_FALSE(::fcntl(b, F_GETFD) & FD_CLOEXEC);
  EXPECT_FALSE(::fcntl(a, F_GETFL) & O_NONBLOCK);
  closeFile(a);
  closeFile(b);
  fileHandle f;
  ASSERT_EQ(openFile(d.c_str(), openFolder, &f), errSuccess);
  closeFile(f);
}

TEST(Open, NeverHandsOutDescriptorZero) {
  std::string p = testenv::freshDir("fd0") + "/f";
  // Forked so that closing descriptor 0 touches the child alone and not the test runner's standard
  // input.
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(0);
    fileHandle a, b;
    // The kernel hands out the lowest free number, which is 0 here. Both opens must still land
    // above 2, the second one after the first was closed again. The last term wants descriptor 0
    // occupied afterwards, so that a later plain open in the process does not get it either.
    bool ok = openFile(p.c_str(), openCreateNew, &a) == errSuccess && a > 2 && closeFile(a) == errSuccess &&
              openFile(p.c_str(), openRead, &b) == errSuccess && b > 2 && ::fcntl(0, F_GETFD) >= 0;
    ::_exit(ok ? 0 : 1);
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
  // The exit status means something only after a normal exit, so WIFEXITED is tested first; a
  // crash of the child counts as a failure.
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
}

TEST(ReadWrite, PositionedAppendTruncate) {
  std::string p = testenv::freshDir("rw") + "/f";
  fileHandle fd;
  ASSERT_EQ(openFile(p.c_str(), openCreateNew, &fd), errSuccess);
  // Written back to front: 5 bytes at offset 4, then 4 bytes into the gap at 0, then 2 appended,
  // giving 4 + 5 + 2 = 11 bytes. This shows that each write goes to its own offset and not to
  // where the last one ended.
  EXPECT_EQ(writeAt(fd, 4, "world", 5), 5);
  EXPECT_EQ(writeAt(fd, 0, "hey ", 4), 4);
  EXPECT_EQ(appendData(fd, "!!", 2), 2);
  EXPECT_EQ(fileSizeOf(fd), 11);
  char buf[16] = {};
  // 16 bytes are asked for and 11 exist, so the short count marks the end of the file. The zeroed
  // rest of the buffer ends the string for the comparison.
  EXPECT_EQ(readAt(fd, 0, buf, sizeof buf), 11);  // short only at the end
  EXPECT_STREQ(buf, "hey world!!");
  EXPECT_EQ(truncateFile(fd, 3), errSuccess);
  EXPECT_EQ(syncFile(fd), errSuccess);
  EXPECT_EQ(testenv::readFile(p), "hey");
  // Checked with lseek because readAt and writeAt are given their offsets and would not show the
  // current position.
  EXPECT_EQ(seekTo(fd, 1), errSuccess);
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 1);
  closeFile(fd);
  // The number is no longer open, so the read fails with -1 and the reason is found in lastError.
  // Nothing may be opened between the close and this call, as it could be given the same number.
  EXPECT_EQ(readAt(fd, 0, buf, 1), -1);
  EXPECT_EQ(lastError(), errInvalidHandle);
}

TEST(WriteAt, ReportsBytesWrittenBeforeAFailure) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP();
  // /dev/full fails writes with ENOSPC, which has to arrive as errDiskFull.
  int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  // Starts at a value that can't be right, so the 0 found later must have been stored by writeAt
  // on its failing path.
  uint64_t written = 99;
  EXPECT_EQ(writeAt(fd, 0, "abc", 3, &written), -1);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(lastError(), errDiskFull);
  ::close(fd);
}

TEST(Info, KindsAttributesAndTimes) {
  std::string d = testenv::freshDir("info");
  std::string f = testenv::writeFile(d + "/.hidden", "12345");
  ::symlink("nowhere", (d + "/dangling").c_str());
  fileInfo fi;
  ASSERT_EQ(infoOfPath(f.c_str(), &fi), errSuccess);
  EXPECT_FALSE(fi.isFolder);
  EXPECT_TRUE(fi.hidden);
  EXPECT_FALSE(fi.readOnly);
  EXPECT_EQ(fi.size, 5u);
  // Without a birth time from the file system, the modification time stands in for the creation
  // time.
  if (!fi.hasBirthTime) {
    EXPECT_EQ(fi.created.tv_sec, fi.modified.tv_sec);
  }
  ASSERT_EQ(infoOfPath(d.c_str(), &fi), errSuccess);
  EXPECT_TRUE(fi.isFolder);
  EXPECT_FALSE(fi.hidden);
  // pathExists looks at the name itself, so a link whose target is missing still counts.
  EXPECT_TRUE(pathExists((d + "/dangling").c_str()));  // the name is taken
  EXPECT_FALSE(isFolder((d + "/dangling").c_str()));
  EXPECT_FALSE(pathExists((d + "/none").c_str()));
  EXPECT_EQ(infoOfPath((d + "/none").c_str(), &fi), errFileNotFound);

  EXPECT_EQ(setReadOnly(f.c_str(), true), errSuccess);
  ASSERT_EQ(infoOfPath(f.c_str(), &fi), errSuccess);
  EXPECT_TRUE(fi.readOnly);
  // Says that no write or execute bit is left, without fixing which read bits there are: a file
  // that was 0644 ends as 0444 and one that was 0600 as 0400, and both pass.
  EXPECT_EQ(fi.mode & 0777, 0444u & fi.mode);
  EXPECT_EQ(setReadOnly(f.c_str(), true), errSuccess);  // already so: nothing written
  EXPECT_EQ(setReadOnly(f.c_str(), false), errSuccess);
  ASSERT_EQ(infoOfPath(f.c_str(), &fi), errSuccess);
  EXPECT_FALSE(fi.readOnly);
  EXPECT_EQ(setReadOnly((d + "/none").c_str(), true), errFileNotFound);
}

TEST(Times, ModificationSetAndReadBackCreationLeft) {
  std::string d = testenv::freshDir("times");
  std::string f = testenv::writeFile(d + "/f", "x");
  fileInfo before;
  ASSERT_EQ(infoOfPath(f.c_str(), &before), errSuccess);
  // Half a second is included so that the nanosecond part is checked as well as the seconds.
  timespec when{1234567890, 500000000};
  timespec created{1000000000, 0};
  bool left = false;
  fileHandle fd;
  ASSERT_EQ(openFile(f.c_str(), openReadWrite, &fd), errSuccess);
  // Linux has no call to set a birth time. Asking for one is still a success, and the flag tells
  // the caller that the creation time was left as it was.
  EXPECT_EQ(setFileTimes(fd, &created, &when, &left), errSuccess);
  EXPECT_TRUE(left);
  fileInfo fi;
  ASSERT_EQ(infoOfHandle(fd, &fi), errSuccess);
  EXPECT_EQ(fi.modified.tv_sec, when.tv_sec);
  EXPECT_EQ(fi.modified.tv_nsec, when.tv_nsec);
  EXPECT_EQ(fi.accessed.tv_sec, before.accessed.tv_sec);  // never changed
  if (fi.hasBirthTime) {
    EXPECT_EQ(fi.created.tv_sec, before.created.tv_sec);
  }
  // The flag is still true from the call above, so this also checks that it is cleared when
  // nothing was left undone.
  EXPECT_EQ(setFileTimes(fd, nullptr, nullptr, &left), errSuccess);  // nothing asked: nothing changed
  EXPECT_FALSE(left);
  closeFile(fd);

  // Folders by path and by a folder handle.
  timespec folderTime{1500000000, 0};
  EXPECT_EQ(setPathTimes(d.c_str(), nullptr, &folderTime, &left), errSuccess);
  ASSERT_EQ(infoOfPath(d.c_str(), &fi), errSuccess);
  EXPECT_EQ(fi.modified.tv_sec, folderTime.tv_sec);
  ASSERT_EQ(openFile(d.c_str(), openFolder, &fd), errSuccess);
  // Moved on by a minute so that the time read back can come only from the call on the handle, not
  // from the earlier one by path.
  folderTime.tv_sec += 60;
  EXPECT_EQ(setFileTimes(fd, nullptr, &folderTime, &left), errSuccess);
  closeFile(fd);
  ASSERT_EQ(infoOfPath(d.c_str(), &fi), errSuccess);
  EXPECT_EQ(fi.modified.tv_sec, folderTime.tv_sec);
  EXPECT_EQ(setPathTimes((d + "/none").c_str(), nullptr, &when, &left), errFileNotFound);
}

TEST(Copy, NeverOverwritesAndKeepsModeAndTime) {
  std::string d = testenv::freshDir("copy");
  // 3 MiB plus 3 bytes: the length is no round block size, so a copy that loses its last short
  // piece shows up in the comparison.
  std::string src = testenv::writeFile(d + "/src", std::string(3 << 20, 'q') + "end");
  std::string dst = testenv::writeFile(d + "/dst", "keep me");
  ::chmod(src.c_str(), 0640);
  timespec mt{1400000000, 0};
  bool left;
  // Set after the contents are written, since writing would move the modification time to now.
  setPathTimes(src.c_str(), nullptr, &mt, &left);

  EXPECT_EQ(copyFile(src.c_str(), dst.c_str()), errFileExists);
  EXPECT_EQ(testenv::readFile(dst), "keep me");

  std::string fresh = d + "/fresh";
  ASSERT_EQ(copyFile(src.c_str(), fresh.c_str()), errSuccess);
  EXPECT_EQ(testenv::readFile(fresh), testenv::readFile(src));
  fileInfo fi;
  ASSERT_EQ(infoOfPath(fresh.c_str(), &fi), errSuccess);
  EXPECT_EQ(fi.mode & 0777, 0640u);
  EXPECT_EQ(fi.modified.tv_sec, mt.tv_sec);

  testenv::writeFile(d + "/empty", "");
  // With no bytes to move, the copy must still create the target and report success.
  ASSERT_EQ(copyFile((d + "/empty").c_str(), (d + "/empty2").c_str()), errSuccess);
  EXPECT_EQ(testenv::readFile(d + "/empty2"), "");

  EXPECT_EQ(copyFile((d + "/none").c_str(), (d + "/x").c_str()), errFileNotFound);
  EXPECT_EQ(copyFile(src.c_str(), (d + "/nofolder/x").c_str()), errPathNotFound);
  EXPECT_EQ(copyFile(d.c_str(), (d + "/x").c_str()), errAccessDenied);
  // Neither the missing source nor the folder given as source may leave an empty target behind.
  EXPECT_FALSE(pathExists((d + "/x").c_str()));
}

TEST(Copy, AcrossFileSystems) {
  std::string d = testenv::freshDir("copyx");
  // The process id keeps runs at the same time apart, as /dev/shm is shared by the whole machine.
  // It is normally a tmpfs mount of its own, which makes this a copy between two file systems.
  std::string shm = "/dev/shm/orvisto-copy-" + std::to_string(::getpid());
  if (::access("/dev/shm", W_OK) != 0) GTEST_SKIP();
  std::string src = testenv::writeFile(d + "/src", "across");
  ASSERT_EQ(copyFile(src.c_str(), shm.c_str()), errSuccess);
  EXPECT_EQ(testenv::readFile(shm), "across");
  ::unlink(shm.c_str());
}

// The kernel's copy of a region between open files: at both offsets, to
// the source's end at most, and nothing where the kernel cannot write (a
// target opened to append), which the caller then copies its own way.
TEST(Copy, RegionInTheKernel) {
  std::string d = testenv::freshDir("copyrange");
  const std::string big = std::string(5 << 20, 'p') + "tail";
  std::string src = testenv::writeFile(d + "/src", "0123456789" + big);
  const int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
  const int out = ::open((d + "/dst").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(in, 0);
  ASSERT_GE(out, 0);
  // Takes source bytes 2 to 6, "23456", to target offset 1. Target byte 0 is never written and
  // reads back as a zero byte.
  EXPECT_EQ(copyRange(in, 2, out, 1, 5), 5u);
  // The literal is split because "\023456" would be read as the octal escape \023 followed by
  // "456". The length 6 is given because the leading zero byte would otherwise end the string.
  EXPECT_EQ(testenv::readFile(d + "/dst"), std::string("\0" "23456", 6));
  // Source offset 10 skips the ten digits and target offset 6 continues right after the first
  // region, so the target becomes those 6 bytes followed by all of big.
  EXPECT_EQ(copyRange(in, 10, out, 6, big.size()), big.size());
  EXPECT_EQ(testenv::readFile(d + "/dst"), std::string("\0" "23456", 6) + big);
  // Starts 3 bytes before the source's end and asks for 100, so 3 are copied: "ail". They cover
  // target bytes 0 to 2, and byte 3 is still the "4" of the first region.
  EXPECT_EQ(copyRange(in, 10 + big.size() - 3, out, 0, 100), 3u);  // to the source's end
  EXPECT_EQ(testenv::readFile(d + "/dst").substr(0, 4), "ail4");
  EXPECT_EQ(copyRange(in, 0, out, 0, 0), 0u);
  // A bad handle gives 0 just like an empty request: the result is a count of bytes copied, not an
  // error.
  EXPECT_EQ(copyRange(noFile, 0, out, 0, 5), 0u);
  const int appending = ::open((d + "/dst").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(appending, 0);
  EXPECT_EQ(copyRange(in, 0, appending, 0, 5), 0u);
  // The size is unchanged, so the refused call did not append its five bytes before giving up.
  EXPECT_EQ(testenv::readFile(d + "/dst").size(), 6 + big.size());
  ::close(appending);
  ::close(out);
  ::close(in);
}

TEST(Move, NeverOverwrites) {
  std::string d = testenv::freshDir("move");
  std::string a = testenv::writeFile(d + "/a", "A");
  std::string b = testenv::writeFile(d + "/b", "B");
  // Moves report errAlreadyExists for a taken name where copyFile reports errFileExists; the two
  // must not be merged.
  EXPECT_EQ(moveFile(a.c_str(), b.c_str()), errAlreadyExists);
  EXPECT_EQ(testenv::readFile(b), "B");
  EXPECT_EQ(testenv::readFile(a), "A");
  ASSERT_EQ(moveFile(a.c_str(), (d + "/c").c_str()), errSuccess);
  EXPECT_FALSE(pathExists(a.c_str()));
  EXPECT_EQ(testenv::readFile(d + "/c"), "A");
  EXPECT_EQ(moveFile(a.c_str(), (d + "/e").c_str()), errFileNotFound);
  EXPECT_EQ(moveFile((d + "/c").c_str(), (d + "/nofolder/e").c_str()), errPathNotFound);

  // Folders too, onto an existing empty folder (which rename alone would replace).
  ASSERT_EQ(makeFolder((d + "/f1").c_str()), errSuccess);
  ASSERT_EQ(makeFolder((d + "/f2").c_str()), errSuccess);
  EXPECT_EQ(moveFile((d + "/f1").c_str(), (d + "/f2").c_str()), errAlreadyExists);
  EXPECT_TRUE(isFolder((d + "/f1").c_str()));
}

// The fallback is called directly so that it is tested even where the file system can refuse to
// replace a target within the rename itself.
TEST(Move, FallbackWithoutNoReplaceRename) {
  std::string d = testenv::freshDir("movefb");
  std::string a = testenv::writeFile(d + "/a", "A");
  std::string b = testenv::writeFile(d + "/b", "B");
  EXPECT_EQ(detail::moveWithoutNoReplace(a.c_str(), b.c_str()), errAlreadyExists);
  EXPECT_EQ(testenv::readFile(b), "B");
  ASSERT_EQ(detail::moveWithoutNoReplace(a.c_str(), (d + "/c").c_str()), errSuccess);
  EXPECT_FALSE(pathExists(a.c_str()));
  EXPECT_EQ(testenv::readFile(d + "/c"), "A");
  ASSERT_EQ(makeFolder((d + "/f1").c_str()), errSuccess);
  ASSERT_EQ(makeFolder((d + "/f2").c_str()), errSuccess);
  EXPECT_EQ(detail::moveWithoutNoReplace((d + "/f1").c_str(), (d + "/f2").c_str()), errAlreadyExists);
  // The same folder moves once the name is free, which also shows that the refusal just before
  // left it in place.
  EXPECT_EQ(detail::moveWithoutNoReplace((d + "/f1").c_str(), (d + "/f3").c_str()), errSuccess);
  EXPECT_TRUE(isFolder((d + "/f3").c_str()));
}

TEST(Move, AcrossFileSystems) {
  if (::access("/dev/shm", W_OK) != 0) GTEST_SKIP();
  std::string d = testenv::freshDir("movex");
  std::string shm = "/dev/shm/orvisto-move-" + std::to_string(::getpid());
  testenv::writeFile(shm, "from shm");
  ::chmod(shm.c_str(), 0604);
  timespec mt{1300000000, 0};
  bool left;
  // A rename can't cross file systems, so the contents must be carried over and the source
  // removed. The uncommon mode 0604 and the old time show whether both came along, as a freshly
  // created file would hardly have them.
  setPathTimes(shm.c_str(), nullptr, &mt, &left);
  std::string taken = testenv::writeFile(d + "/taken", "mine");
  EXPECT_EQ(moveFile(shm.c_str(), taken.c_str()), errAlreadyExists);
  EXPECT_EQ(testenv::readFile(taken), "mine");
  ASSERT_EQ(moveFile(shm.c_str(), (d + "/moved").c_str()), errSuccess);
  EXPECT_FALSE(pathExists(shm.c_str()));
  EXPECT_EQ(testenv::readFile(d + "/moved"), "from shm");
  fileInfo fi;
  ASSERT_EQ(infoOfPath((d + "/moved").c_str(), &fi), errSuccess);
  EXPECT_EQ(fi.mode & 0777, 0604u);
  EXPECT_EQ(fi.modified.tv_sec, mt.tv_sec);

  // A link moves as a link; a folder cannot cross.
  ::symlink("target-text", shm.c_str());
  ASSERT_EQ(moveFile(shm.c_str(), (d + "/link").c_str()), errSuccess);
  char buf[32] = {};
  // readlink returns the length without a terminator, 11 for "target-text"; the zeroed buffer and
  // the byte held back supply one. The link's target does not exist, so a move that followed the
  // link could not have worked.
  EXPECT_EQ(::readlink((d + "/link").c_str(), buf, sizeof buf - 1), 11);
  EXPECT_STREQ(buf, "target-text");
  // Takes the same name again, which works only because the move above removed the link from it.
  ASSERT_EQ(::mkdir(shm.c_str(), 0700), 0);
  EXPECT_EQ(moveFile(shm.c_str(), (d + "/folder").c_str()), errNotSameDevice);
  ::rmdir(shm.c_str());
}

TEST(Delete, FilesAndLinksNotFolders) {
  std::string d = testenv::freshDir("del");
  std::string f = testenv::writeFile(d + "/f", "x");
  ::symlink(f.c_str(), (d + "/l").c_str());
  EXPECT_EQ(deleteFile((d + "/l").c_str()), errSuccess);
  EXPECT_TRUE(pathExists(f.c_str()));
  EXPECT_EQ(deleteFile(d.c_str()), errAccessDenied);
  EXPECT_EQ(deleteFile(f.c_str()), errSuccess);
  EXPECT_EQ(deleteFile(f.c_str()), errFileNotFound);
  EXPECT_EQ(deleteFile((d + "/no/f").c_str()), errPathNotFound);
}

TEST(Replace, WholeFileAnewKeepingModeAndLinks) {
  std::string d = testenv::freshDir("replace");
  std::string f = testenv::writeFile(d + "/f.txt", "a much longer old text");
  ::chmod(f.c_str(), 0600);
  // The old text is longer than the new one, so writing over it without cutting the rest would
  // leave a visible tail.
  ASSERT_EQ(replaceFileContents(f.c_str(), "new", 3), errSuccess);
  EXPECT_EQ(testenv::readFile(f), "new");
  fileInfo fi;
  ASSERT_EQ(infoOfPath(f.c_str(), &fi), errSuccess);
  EXPECT_EQ(fi.mode & 0777, 0600u);

  ::symlink("f.txt", (d + "/link").c_str());
  // The file behind the link must change and the link must stay. A rename onto the link's own name
  // would replace the link and leave f.txt with its old text.
  ASSERT_EQ(replaceFileContents((d + "/link").c_str(), "via link", 8), errSuccess);
  EXPECT_EQ(testenv::readFile(f), "via link");
  // The false argument asks about the link itself instead of what it points to.
  ASSERT_EQ(infoOfPath((d + "/link").c_str(), &fi, false), errSuccess);
  EXPECT_TRUE(fi.isLink);

  ASSERT_EQ(replaceFileContents((d + "/new").c_str(), "", 0), errSuccess);
  EXPECT_TRUE(pathExists((d + "/new").c_str()));
  EXPECT_EQ(replaceFileContents(d.c_str(), "x", 1), errAccessDenied);
  EXPECT_EQ(replaceFileContents((d + "/no/f").c_str(), "x", 1), errPathNotFound);

  // The three are f.txt, link and new; the two refused replacements must not have added anything
  // either.
  EXPECT_EQ(entriesIn(d), 3u);  // no temp file left behind
}

TEST(Replace, PieceByPieceKeepsModeAndGroupAndTakesNewNamesWhole) {
  std::string d = testenv::freshDir("replacePieces");
  std::string f = testenv::writeFile(d + "/cat.hlv", "old contents");
  ::chmod(f.c_str(), 0640);
  struct stat before {};
  ASSERT_EQ(::stat(f.c_str(), &before), 0);
  // A group of the owner's choosing survives (as root any group may be set).
  const gid_t group = ::geteuid() == 0 ? 4242 : before.st_gid;
  // An owner of -1 means "leave as is", so only the group is set.
  ASSERT_EQ(::chown(f.c_str(), static_cast<uid_t>(-1), group), 0);

  // Carries one replacement from replaceBegin, through writes to its fd, to either replaceCommit
  // or replaceAbort. After a commit that succeeded the same object can begin again, as it does
  // below.
  replacement r;
  ASSERT_EQ(replaceBegin(f.c_str(), &r), errSuccess);
  EXPECT_EQ(testenv::readFile(f), "old contents");  // untouched while the new one is written
  ASSERT_EQ(writeAt(r.fd, 0, "new", 3), 3);
  ASSERT_EQ(replaceCommit(&r), errSuccess);
  struct stat after {};
  ASSERT_EQ(::stat(f.c_str(), &after), 0);
  EXPECT_EQ(testenv::readFile(f), "new");
  EXPECT_EQ(after.st_mode & 0777, 0640u);
  EXPECT_EQ(after.st_gid, group);

  // A name that must not exist: taken whole, or refused with the new file kept.
  ASSERT_EQ(replaceBegin((d + "/cat.hlv").c_str(), &r), errSuccess);
  ASSERT_EQ(writeAt(r.fd, 0, "second", 6), 6);
  // With true the commit refuses a name that exists. The new file and r survive the refusal, so
  // the caller can change target and commit again without rewriting the data, which is how
  // cat1.hlv gets "second".
  EXPECT_EQ(replaceCommit(&r, true), errAlreadyExists);
  r.target = d + "/cat1.hlv";
  ASSERT_EQ(replaceCommit(&r, true), errSuccess);
  EXPECT_EQ(testenv::readFile(d + "/cat1.hlv"), "second");
  EXPECT_EQ(testenv::readFile(f), "new");

  ASSERT_EQ(replaceBegin(f.c_str(), &r), errSuccess);
  writeAt(r.fd, 0, "dropped", 7);
  replaceAbort(&r);
  EXPECT_EQ(testenv::readFile(f), "new");
  std::vector<folderEntry> entries;
  ASSERT_EQ(listFolder(d.c_str(), &entries), errSuccess);
  // Just cat.hlv and cat1.hlv: the aborted replacement removed its file.
  EXPECT_EQ(entries.size(), 2u);  // no new file left behind
}

TEST(Replace, PrivateFileIsNeverReadableByOthersMeanwhile) {
  std::string d = testenv::freshDir("replacePrivate");
  std::string f = testenv::writeFile(d + "/secret", "old");
  ::chmod(f.c_str(), 0600);
  // Under this mask a file created with the usual 0666 would become 0644, readable by others, so a
  // careless creation mode can't be hidden by a stricter mask of the environment.
  mode_t oldMask = ::umask(022);
  int watch = ::inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // The watch has to be in place before the writer starts, or the creation could pass unnoticed
  // and the read below would wait for an event that is over.
  ASSERT_GE(::inotify_add_watch(watch, d.c_str(), IN_CREATE), 0);
  // Large enough that the new file is looked at while it is being written.
  std::string data(size_t{32} << 20, 's');
  std::thread writer([&] { EXPECT_EQ(replaceFileContents(f.c_str(), data.data(), data.size()), errSuccess); });
  // Room for one event with the longest possible name, aligned so that the bytes can be read as an
  // inotify_event.
  alignas(inotify_event) char buf[sizeof(inotify_event) + NAME_MAX + 1];
  ssize_t n = ::read(watch, buf, sizeof buf);
  ASSERT_GT(n, 0);
  const auto* ev = reinterpret_cast<const inotify_event*>(buf);
  struct stat st {};
  // The file may already have been renamed away by the time it is looked at. Then there is nothing
  // to judge and the mode check below is left out.
  bool seen = ::fstatat(AT_FDCWD, (d + "/" + ev->name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  writer.join();
  ::close(watch);
  ::umask(oldMask);
  if (seen) {
    EXPECT_EQ(st.st_mode & 077, 0u) << std::oct << st.st_mode;
  }
  ASSERT_EQ(::stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, static_cast<off_t>(data.size()));
}

TEST(Replace, AFileWithoutAWriteBitIsRefusedBeforeAnythingIsWritten) {
  // By the mode bits, as the read-only attribute is kept, also for root.
  std::string d = testenv::freshDir("replaceRefused");
  for (unsigned mode : {0444u, 0400u, 0555u, 0000u}) {
    // Each mode gets its own file, named by its decimal value: 0444 gives f292.
    std::string f = testenv::writeFile(d + "/f" + std::to_string(mode), "old");
    ::chmod(f.c_str(), mode);
    EXPECT_EQ(replaceFileContents(f.c_str(), "new", 3), errAccessDenied) << std::oct << mode;
    EXPECT_EQ(lastError(), errAccessDenied);
    ::chmod(f.c_str(), 0600);
    // Owner access was given back first, because a file with mode 0000 could not be read by an
    // ordinary user.
    EXPECT_EQ(testenv::readFile(f), "old");
  }
  EXPECT_EQ(entriesIn(d), 4u);  // nothing was written beside them
}

TEST(Replace, KeepsOwnerGroupExtendedAttributesAndAcl) {
  std::string d = testenv::freshDir("replaceKeeps");
  std::string f = testenv::writeFile(d + "/f.txt", "old");
  ::chmod(f.c_str(), 0640);
  const bool root = ::geteuid() == 0;
  // Giving a file to another owner takes root; otherwise the owner stays that of the test process.
  if (root) { ASSERT_EQ(::chown(f.c_str(), 65534, 65534), 0); }
  // Not every file system takes user attributes, so the outcome is remembered and decides whether
  // they are checked later. The ACL is handled the same way.
  const bool userAttr = ::setxattr(f.c_str(), "user.orvisto.note", "kept", 4, 0) == 0;
  // An access ACL giving the user 65534 read access (the kernel's binary form).
  struct __attribute__((packed)) entry {
    uint16_t tag, perm;
    uint32_t id;
  };
  // Packed to the exact bytes the kernel expects: 4 for the version and 5 entries of 8, together
  // 44, which fit the 64-byte buffer used to read them back.
  struct __attribute__((packed)) {
    uint32_t version = 2;
    entry e[5] = {{0x01, 6, ~0u}, {0x02, 4, 65534}, {0x04, 4, ~0u}, {0x10, 4, ~0u}, {0x20, 0, ~0u}};
  } acl;
  const bool withAcl = ::setxattr(f.c_str(), "system.posix_acl_access", &acl, sizeof acl, 0) == 0;
  struct stat before {};
  // Taken after the ACL is set, since setting an access ACL can change the mode bits that are
  // compared later.
  ASSERT_EQ(::stat(f.c_str(), &before), 0);

  ASSERT_EQ(replaceFileContents(f.c_str(), "new", 3), errSuccess);
  EXPECT_EQ(testenv::readFile(f), "new");
  struct stat after {};
  ASSERT_EQ(::stat(f.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);  // a new file, renamed into place
  EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  char value[64] = {};
  if (userAttr) {
    EXPECT_EQ(::getxattr(f.c_str(), "user.orvisto.note", value, sizeof value), 4);
    EXPECT_EQ(std::string(value, 4), "kept");
  }
  if (withAcl) {
    ASSERT_EQ(::getxattr(f.c_str(), "system.posix_acl_access", value, sizeof value), ssize_t(sizeof acl));
    EXPECT_EQ(std::memcmp(value, &acl, sizeof acl), 0);
  }
  // Comes last so that whatever can be tested here has been; a failure recorded above still fails
  // the test.
  if (!root || !userAttr || !withAcl) GTEST_SKIP() << "owner, user attributes or ACLs not testable here";
}

TEST(Replace, AFileWithSeveralLinksStaysOneFile) {
  std::string d = testenv::freshDir("replaceLinked");
  std::string f = testenv::writeFile(d + "/f.txt", "a much longer old text");
  ASSERT_EQ(::link(f.c_str(), (d + "/other.txt").c_str()), 0);
  struct stat before {};
  ASSERT_EQ(::stat(f.c_str(), &before), 0);
  // Renaming a new file into place would split the two names and leave other.txt with the old
  // text. A file with several links must therefore be rewritten in place, which the unchanged
  // inode and link count confirm.
  ASSERT_EQ(replaceFileContents(f.c_str(), "new", 3), errSuccess);
  EXPECT_EQ(testenv::readFile(d + "/other.txt"), "new");
  struct stat after {};
  ASSERT_EQ(::stat(f.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_EQ(entriesIn(d), 2u);
}

TEST(Replace, WhatKilledWritersLeftIsRemovedAtTheNextSave) {
  // Writers killed at random moments of their rewrites; then one more save.
  std::string d = testenv::freshDir("replaceKilled");
  std::string f = testenv::writeFile(d + "/catalog.dat", "old");
  const std::string data(size_t{2} << 20, 'k');
  const int rounds = testenv::stressRounds(30);
  int leftBehind = 0;
  // The wait before the kill runs from 2000 microseconds in round 0 to 2000 + 997 * 12 = 13964 in
  // round 12 and then starts over, so the kills fall at different stages of a rewrite.
  for (int round = 0; round < rounds; ++round) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Loops until killed, so the child never gets back into the test framework's code.
      for (;;) replaceFileContents(f.c_str(), data.data(), data.size());
    }
    ::usleep(2000 + 997 * static_cast<useconds_t>(round % 13));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    // Counts what lies beside catalog.dat after the kill. The sum is only reported; the check
    // below looks at the state after the final save.
    leftBehind += static_cast<int>(entriesIn(d)) - 1;
  }
  // A save in progress of a running process (ours) is left alone.
  std::string live;
  // Made under the tag of this running process. Its descriptor is closed before the save, so what
  // protects the file is that its maker is alive, not that it is open.
  int fd = createTempBeside(f, 0600, &live);
  ASSERT_GE(fd, 0);
  ::close(fd);
  ASSERT_EQ(replaceFileContents(f.c_str(), "new", 3), errSuccess);
  const size_t after = entriesIn(d);
  // The two are catalog.dat and the live temp file.
  EXPECT_EQ(after, 2u) << leftBehind << " temp files left in " << rounds << " kills";
  EXPECT_TRUE(pathExists(live.c_str()));
  EXPECT_EQ(testenv::readFile(f), "new");
  std::printf("kill trials: %d temp files left behind in %d kills, %zu after the next save\n", leftBehind, rounds,
              after - 2);
}

TEST(Replace, OnlyStaleTempFilesOfTheTargetAreRemoved) {
  std::string d = testenv::freshDir("replaceStale");
  std::string f = testenv::writeFile(d + "/f.txt", "old");
  // The tag of a process that has ended.
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  // processTempTag describes the process that calls it, so the child must compute it and send it
  // through the pipe.
  pid_t pid = fork();
  if (pid == 0) {
    std::string tag = processTempTag();
    _exit(write(p[1], tag.data(), tag.size()) == ssize_t(tag.size()) ? 0 : 1);
  }
  char buf[64] = {};
  // The child is waited for right after this, so by the time of the save the tag belongs to a
  // process that is gone.
  ssize_t n = read(p[0], buf, sizeof buf - 1);
  ::waitpid(pid, nullptr, 0);
  close(p[0]);
  close(p[1]);
  ASSERT_GT(n, 0);
  const std::string dead(buf, static_cast<size_t>(n));
  // The shape of a temp name: a dot, the target's name, a dot, the maker's tag, a dash and eight
  // hex digits.
  const std::string stale = d + "/.f.txt." + dead + "-0123abcd";
  testenv::writeFile(stale, "x");
  // What a library rewriting the temp made beside it.
  const std::string stales[] = {stale + "._00_", stale + "._00_._01_"};
  for (const auto& s : stales) testenv::writeFile(s, "x");
  // Each of these misses a removable name in one respect, such as seven digits instead of eight or
  // a tag whose process still runs, so each guards one condition of the cleanup.
  const std::string kept[] = {
      d + "/.f.txt." + dead + "-0123abcd._0_",     // not the library's shape
      d + "/.f.txt." + processTempTag() + "-0123abcd._00_",  // a running process's
      d + "/.f.txt." + dead + "-0123abc",          // not the shape of our names
      d + "/.g.txt." + dead + "-0123abcd",         // another target's
      d + "/.f.txt." + processTempTag() + "-0123abcd",  // a running process's
  };
  for (const auto& k : kept) testenv::writeFile(k, "x");
  std::string outside = testenv::writeFile(testenv::freshDir("outside") + "/victim", "x");
  // The name has the full stale shape with a dead tag, so being a link is the one thing that keeps
  // it.
  const std::string link = d + "/.f.txt." + dead + "-feedbeef";
  ASSERT_EQ(::symlink(outside.c_str(), link.c_str()), 0);
  // The cleanup is not called by itself; it happens as part of an ordinary save of the target.
  ASSERT_EQ(replaceFileContents(f.c_str(), "new", 3), errSuccess);
  EXPECT_FALSE(pathExists(stale.c_str()));
  for (const auto& s : stales) EXPECT_FALSE(pathExists(s.c_str())) << s;
  for (const auto& k : kept) EXPECT_TRUE(pathExists(k.c_str())) << k;
  EXPECT_TRUE(pathExists(link.c_str()));  // a link is not ours to remove, nor what it names
  EXPECT_EQ(testenv::readFile(outside), "x");
}

TEST(Files, WhatResolvesInsideAFolder) {
  const std::string dir = testenv::freshDir("inside"), out = testenv::freshDir("outside");
  ASSERT_EQ(::mkdir((dir + "/sub").c_str(), 0755), 0);
  testenv::writeFile(dir + "/sub/a", "a");
  testenv::writeFile(out + "/b", "b");
  ASSERT_EQ(pf::makeSymlink((out + "/b").c_str(), (dir + "/sub/out").c_str()), 0u);
  ASSERT_EQ(pf::makeSymlink("a", (dir + "/sub/in").c_str()), 0u);
  // The row through ".." starts with dir's own text yet ends in the other folder, so comparing
  // prefixes without resolving would get it wrong. The folder itself does not count as inside, and
  // neither does a missing or empty path.
  const std::pair<std::string, bool> rows[] = {
      {dir + "/sub/a", true},  {dir + "/sub/in", true},     {dir + "/sub/out", false},
      {dir + "/sub/../sub/a", true}, {dir + "/../" + out.substr(out.rfind('/') + 1) + "/b", false},
      {dir, false},            {dir + "/sub/missing", false}, {"", false},
  };
  for (const auto& [path, inside] : rows) EXPECT_EQ(pf::resolvesInside(path.c_str(), dir.c_str()), inside) << path;
  // One path goes through ".." and the link, the other straight to the file; both must resolve to
  // the same text.
  EXPECT_EQ(pf::resolvedPath((dir + "/sub/../sub/in").c_str()), pf::resolvedPath((dir + "/sub/a").c_str()));
  EXPECT_EQ(pf::resolvedPath((dir + "/nothing").c_str()), "");
}

}  // namespace

/*
 * Saves and loads small texts in real files and checks the returned status together with the bytes
 * left on disk. Each test works in a folder of its own from freshDir, so counts of files and old
 * contents are known. The local path and textOf free the blocks that cross between test and code,
 * path at the end of the statement and textOf after copying. The last test lets a child process
 * hold the file, to show what a sharing conflict does to both functions.
 */
#include "system/stringFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "logCapture.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/sysError.h"
#include "system/fileEngine.h"
#include "testEnv.h"

namespace {

// Owns the converted file name. A temporary one lives until the full expression ends, so the block
// is still there while the called function reads it.
struct path {
  strBlock b;
  explicit path(const std::string& bytes) : b(strFromFileName(bytes)) {}
  ~path() { memFreeDA(&b); }
  operator const strBlock&() const { return b; }
};

// Takes over the block: the text is copied out before the free, and the caller must not use the
// block again.
std::u16string textOf(strBlock s) {
  std::u16string t(strView(s));
  memFreeDA(&s);
  return t;
}

TEST(StringFiles, SaveWritesTheWholeFileAnew) {
  std::string d = testenv::freshDir("save");
  std::string f = testenv::writeFile(d + "/list.txt", "a much longer old content of the list");
  EXPECT_EQ(strSaveFile(strFromView(u"Grüße", true), path(f), false, false), stOk);
  EXPECT_EQ(testenv::readFile(f), "Gr\xc3\xbc\xc3\x9f" "e");  // UTF-8, no mark, nothing old behind it
  EXPECT_EQ(strSaveFile(strFromView(u" und mehr", true), path(f), false, true), stOk);
  EXPECT_EQ(testenv::readFile(f), "Gr\xc3\xbc\xc3\x9f" "e und mehr");
  // With both flags set append decides, as strSaveFile ignores truncate.
  EXPECT_EQ(strSaveFile(strFromView(u"new", true), path(d + "/new.txt"), true, true), stOk);  // append creates
  EXPECT_EQ(testenv::readFile(d + "/new.txt"), "new");

  // The folder is missing in both calls, but the whole write and the append report it with
  // different codes.
  EXPECT_EQ(strSaveFile(strFromView(u"x", true), path(d + "/no/such.txt"), true, false), stFileNotFound);
  EXPECT_EQ(strSaveFile(strFromView(u"x", true), path(d + "/no/such.txt"), true, true), pf::errPathNotFound);
  // The status is stFail although the empty file is made, so the status alone does not tell
  // whether the file exists.
  EXPECT_EQ(strSaveFile(strFromView(u"", true), path(d + "/empty.txt"), true, false), stFail);
  EXPECT_TRUE(pf::pathExists((d + "/empty.txt").c_str()));
  std::vector<pf::folderEntry> e;
  pf::listFolder(d.c_str(), &e);
  // The three are list.txt, new.txt and empty.txt.
  EXPECT_EQ(e.size(), 3u);  // no temp file left behind
}

TEST(StringFiles, AReadOnlyFileIsNotReplaced) {
  logCapture log;
  std::string f = testenv::writeFile(testenv::freshDir("readOnly") + "/list.txt", "old");
  ::chmod(f.c_str(), 0444);  // by the mode bits: the tests may run as root
  EXPECT_TRUE(feIsReadOnly(path(f)));
  EXPECT_EQ(strSaveFile(strFromView(u"new", true), path(f), true, false), stAccessDenied);
  EXPECT_EQ(testenv::readFile(f), "old");
  EXPECT_TRUE(log.has("feWriteWholeFile: file not written: " + f + " : 22.102 : 5")) << log.all().back();
}

TEST(StringFiles, LoadRegionsAndMissingFiles) {
  std::string d = testenv::freshDir("load");
  std::string f = testenv::writeFile(d + "/t.txt", "caf\xc3\xa9 au lait");
  EXPECT_EQ(textOf(strLoadFile(path(f), 0, 0xFFFFFFFF, encUtf8)), u"café au lait");
  // Offset and count are in bytes: é takes two, so "café" fills bytes 0 to 4, the space is byte 5
  // and "au" starts at 6.
  EXPECT_EQ(textOf(strLoadFile(path(f), 6, 2, encUtf8)), u"au");
  strBlock none = strLoadFile(path(d + "/none"), 0, 0xFFFFFFFF, encUtf8);
  EXPECT_EQ(strIsEmpty(none), -1);  // unallocated
}

TEST(StringFiles, FileHeldByAnotherProcess) {
  std::string f = testenv::writeFile(testenv::freshDir("held") + "/t.txt", "old");
  testenv::childHolding writer([&] {
    pf::fileHandle h;
    return pf::openFile(f.c_str(), pf::openReadWrite, &h) == 0;
  });
  ASSERT_TRUE(writer.ok());
  // The load has no status to return; a held file looks the same as a missing one.
  EXPECT_EQ(strIsEmpty(strLoadFile(path(f), 0, 0xFFFFFFFF, encUtf8)), -1);
  EXPECT_EQ(strSaveFile(strFromView(u"new", true), path(f), true, false), stSharingViolation);
  EXPECT_EQ(testenv::readFile(f), "old");
  writer.release();
  EXPECT_EQ(strSaveFile(strFromView(u"new", true), path(f), true, false), stOk);
  EXPECT_EQ(testenv::readFile(f), "new");
}

}  // namespace

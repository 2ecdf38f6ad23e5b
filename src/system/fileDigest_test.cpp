/*
 * Checks the status and digest cnvFileMD5 gives at the chunk limits, on cancel and on files that
 * cannot be opened. sparseFile builds inputs of an exact size, and fileDigest runs the routine on
 * a marked path with the output preset to 0x5A, so a test can tell whether a digest was written.
 * The md5sum tool is the reference for generated files; where it is missing, the comparison is
 * left out or the test skipped.
 */
#include "system/fileDigest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files.h"
#include "hexBytes.h"
#include "testEnv.h"

namespace {

using testenv::hex;

// A file of the given size with a few bytes set at the places where chunks
// meet (the rest is a hole that reads as zeros).
std::string sparseFile(const std::string& dir, uint64_t size) {
  std::string path = dir + "/f" + std::to_string(size);
  { std::ofstream(path, std::ios::binary).put(size ? 'S' : '\0'); }
  // For size 0 this also cuts off the one byte put above, so the file is really empty.
  std::filesystem::resize_file(path, size);
  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  // For size 0 the last entry wraps to the largest uint64_t, which the check below drops like the
  // others; for size 1 only offset 0 is written.
  for (uint64_t at : {uint64_t(1), uint64_t(md5FileChunk) - 1, uint64_t(md5FileChunk), size - 1}) {
    if (at < size) {
      f.seekp(std::streamoff(at));
      f.put(char(0xA5 ^ (at & 0xFF)));
    }
  }
  return path;
}

std::string md5sumOf(const std::string& path) {
  std::string out;
  if (testenv::run({"md5sum", path}, &out) != 0) return "md5sum failed";
  // md5sum prints the 32 hex digits first, then the file name.
  return out.substr(0, 32);
}

std::string fileDigest(const std::string& path, statusCode* st, uHandle cancel = 0) {
  uint8_t d[16];
  std::memset(d, 0x5A, sizeof d);
  strBlock p = strFromFileName(path);
  strSetTempMark(&p);  // released by the routine
  *st = cnvFileMD5(p, d, cancel);
  return hex(d, 16);
}

TEST(FileMd5, EqualsMd5sumAtTheChunkEdges) {
  if (!testenv::haveTool("md5sum")) GTEST_SKIP() << "md5sum not installed";
  std::string dir = testenv::freshDir("md5");
  for (uint64_t size : {uint64_t(0), uint64_t(1), uint64_t(md5FileChunk), uint64_t(md5FileChunk) + 1}) {
    std::string path = sparseFile(dir, size);
    statusCode st;
    std::string digest = fileDigest(path, &st);
    EXPECT_EQ(st, stOk) << size;
    EXPECT_EQ(digest, md5sumOf(path)) << size;
    std::filesystem::remove(path);
  }
}

TEST(FileMd5, CancelStopsOnlyLargeFiles) {
  std::string dir = testenv::freshDir("md5c");
  // Nothing sets the event later, so the test relies on it being set from the start.
  uHandle ev = pf::eventCreate(true);
  ASSERT_NE(ev, 0u);
  statusCode st;
  std::string untouched(32, '\0');
  // The preset 0x5A bytes in hex: a cancelled run must leave the output alone.
  for (int i = 0; i < 16; ++i) untouched.replace(2 * i, 2, "5a");
  EXPECT_EQ(fileDigest(sparseFile(dir, 20u << 20), &st, ev), untouched);
  EXPECT_EQ(st, stCancelled);
  // At 10 MiB the same set event is ignored, at 20 MiB it is obeyed.
  std::string small = sparseFile(dir, 10u << 20);
  std::string digest = fileDigest(small, &st, ev);
  EXPECT_EQ(st, stOk);
  if (testenv::haveTool("md5sum")) {
    EXPECT_EQ(digest, md5sumOf(small));
  }
  pf::eventClose(ev);
}

TEST(FileMd5, OpenErrors) {
  std::string dir = testenv::freshDir("md5e");
  std::string path = testenv::writeFile(dir + "/x", "x");
  statusCode st;
  fileDigest(dir + "/missing", &st);
  EXPECT_EQ(st, stFileNotFound);
  fileDigest(dir + "/no/such/folder", &st);
  EXPECT_EQ(st, stFileNotFound);
  fileDigest(dir, &st);
  EXPECT_EQ(st, stFail);  // a folder has no contents
  uint8_t d[16];
  EXPECT_EQ(cnvFileMD5(strBlock{}, d, 0), stFileNotFound);

  // One of our handles has the file open for writing: a sharing violation
  // after the retries.
  pf::fileHandle writer;
  ASSERT_EQ(pf::openFile(path.c_str(), pf::openReadWrite, &writer), 0u);
  fileDigest(path, &st);
  EXPECT_EQ(st, stSharingViolation);
  pf::closeFile(writer);
  fileDigest(path, &st);
  EXPECT_EQ(st, stOk);
}

TEST(FileMd5, NoReadRight) {
  std::string path = testenv::writeFile(testenv::freshDir("md5r") + "/x", "x");
  statusCode st;
  std::filesystem::permissions(path, std::filesystem::perms::none);
  // If a plain open works in spite of the removed rights, the expected refusal cannot happen.
  if (std::ifstream(path).good()) GTEST_SKIP() << "running with rights that ignore permissions";
  fileDigest(path, &st);
  EXPECT_EQ(st, stAccessDenied);
}

TEST(FileMd5, MarkedPathIsReleased) {
  std::string path = testenv::writeFile(testenv::freshDir("md5p") + "/abc", "abc");
  strBlock p = strFromFileName(path);
  strSetTempMark(&p);
  uint8_t d[16];
  EXPECT_EQ(cnvFileMD5(p, d, 0), stOk);  // a leak would show under the sanitizer
  // The well-known MD5 of "abc", so this test needs no md5sum.
  EXPECT_EQ(hex(d, 16), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace

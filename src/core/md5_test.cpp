#include "core/md5.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/files.h"
#include "testEnv.h"

namespace {

std::string hex(const uint8_t* d, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[d[i] >> 4];
    s += digits[d[i] & 15];
  }
  return s;
}

std::string md5Of(const std::string& bytes) {
  md5Context ctx;
  md5Init(&ctx);
  md5Update(&ctx, bytes.data(), bytes.size());
  uint8_t d[16];
  md5Final(&ctx, d);
  return hex(d, 16);
}

TEST(Md5, Rfc1321Vectors) {
  struct {
    std::string in;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) EXPECT_EQ(md5Of(c.in), c.digest) << c.in;
}

TEST(Md5, AnySplitOfTheInputGivesTheSameDigest) {
  std::string msg;
  for (int i = 0; i < 200; ++i) msg.push_back(char(i * 13 + 5));
  const std::string whole = md5Of(msg);
  for (size_t cut = 0; cut <= msg.size(); ++cut) {
    md5Context ctx;
    md5Init(&ctx);
    md5Update(&ctx, msg.data(), cut);
    md5Update(&ctx, msg.data() + cut, 0);
    md5Update(&ctx, msg.data() + cut, msg.size() - cut);
    uint8_t d[16];
    md5Final(&ctx, d);
    ASSERT_EQ(hex(d, 16), whole) << cut;
  }
}

// ---- the digest of a file --------------------------------------------------------------

// A file of the given size with a few bytes set at the places where chunks
// meet (the rest is a hole that reads as zeros).
std::string sparseFile(const std::string& dir, uint64_t size) {
  std::string path = dir + "/f" + std::to_string(size);
  { std::ofstream(path, std::ios::binary).put(size ? 'S' : '\0'); }
  std::filesystem::resize_file(path, size);
  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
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
  uHandle ev = pf::eventCreate(true);
  ASSERT_NE(ev, 0u);
  statusCode st;
  std::string untouched(32, '\0');
  for (int i = 0; i < 16; ++i) untouched.replace(2 * i, 2, "5a");
  EXPECT_EQ(fileDigest(sparseFile(dir, 20u << 20), &st, ev), untouched);
  EXPECT_EQ(st, stCancelled);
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
  EXPECT_EQ(hex(d, 16), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace

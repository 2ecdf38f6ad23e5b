/*
 * Checks the digest against published vectors, against the sha1sum tool where installed, and
 * across reuse of one context. sha1Of runs init, update and final, and returns the digest as
 * lower-case hex.
 */
#include "core/sha1.h"

#include <gtest/gtest.h>

#include <string>

#include "testEnv.h"

namespace {

// A step of 0 passes all bytes in one update. Empty input makes no update call at all.
std::string sha1Of(const std::string& bytes, size_t step = 0) {
  sha1Context ctx;
  sha1Init(&ctx);
  if (!step) step = bytes.size() ? bytes.size() : 1;
  for (size_t i = 0; i < bytes.size(); i += step) sha1Update(&ctx, bytes.data() + i, std::min(step, bytes.size() - i));
  uint8_t d[20];
  sha1Final(d, &ctx);
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (uint8_t b : d) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

TEST(Sha1, Fips180Vectors) {
  struct {
    std::string in;
    const char* digest;
  } cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sha1Of(c.in), c.digest) << c.in.size();
    // SHA-1 works on 64-byte blocks, so these pieces end just before, on and just after a block
    // edge. With 65, the 4096 bytes split into 63 full pieces and a last one of 1 byte.
    for (size_t step : {1, 63, 64, 65}) EXPECT_EQ(sha1Of(c.in.substr(0, 4096), step), sha1Of(c.in.substr(0, 4096))) << step;
  }
}

// One context for several digests, and one dropped unfinished (the leak
// checker would see its state left behind).
TEST(Sha1, ContextReusedAndDroppedUnfinished) {
  sha1Context ctx;
  uint8_t d[20];
  for (int round = 0; round < 2; ++round) {
    sha1Init(&ctx);
    sha1Update(&ctx, "ab", 2);
    sha1Init(&ctx);  // the digest begun is dropped
    sha1Update(&ctx, "abc", 3);
    sha1Final(d, &ctx);
    // First and last byte of the digest of "abc"; the dropped "ab" must leave no trace.
    EXPECT_EQ(d[0], 0xa9);
    EXPECT_EQ(d[19], 0x9d);
  }
  sha1Context unfinished;
  sha1Init(&unfinished);
  sha1Update(&unfinished, "abc", 3);
}

TEST(Sha1, EqualsSha1sumOnAFile) {
  if (!testenv::haveTool("sha1sum")) GTEST_SKIP() << "sha1sum not installed";
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes.push_back(char(i * 31 + 7));
  std::string path = testenv::writeFile(testenv::freshDir("sha1") + "/f", bytes);
  std::string out;
  ASSERT_EQ(testenv::run({"sha1sum", path}, &out), 0);
  // The tool prints 40 hex digits before the file name.
  EXPECT_EQ(sha1Of(bytes, 100), out.substr(0, 40));
}

}  // namespace

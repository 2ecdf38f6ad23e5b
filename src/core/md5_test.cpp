/*
 * Checks the digest against known pairs of input and result, and checks that cutting a message
 * into several updates does not change it. A helper runs a fresh context through init, one update
 * and final and returns the digest as hex text. The second test takes its reference value from
 * that helper.
 */
#include "core/md5.h"

#include <gtest/gtest.h>

#include <string>

#include "hexBytes.h"

namespace {

using testenv::hex;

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
      {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
  };
  for (const auto& c : cases) EXPECT_EQ(md5Of(c.in), c.digest) << c.in.substr(0, 80);
}

TEST(Md5, AnySplitOfTheInputGivesTheSameDigest) {
  std::string msg;
  // 200 bytes make three full blocks and 8 bytes more, so the cuts leave every possible fill of
  // the block behind.
  for (int i = 0; i < 200; ++i) msg.push_back(char(i * 13 + 5));
  const std::string whole = md5Of(msg);
  for (size_t cut = 0; cut <= msg.size(); ++cut) {
    md5Context ctx;
    md5Init(&ctx);
    md5Update(&ctx, msg.data(), cut);
    // An update of no bytes must change nothing, whatever is waiting.
    md5Update(&ctx, msg.data() + cut, 0);
    md5Update(&ctx, msg.data() + cut, msg.size() - cut);
    uint8_t d[16];
    md5Final(&ctx, d);
    ASSERT_EQ(hex(d, 16), whole) << cut;
  }
}

}  // namespace

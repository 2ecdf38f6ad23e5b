#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The first step over the bytes: the decoder behind every UTF-8 walk.
TEST(Utf8, OneStepValidSequencesAndMaximalInvalidSubparts) {
  struct {
    std::string bytes;
    char32_t codePoint;  // for a valid step
    uint32_t length;
    bool valid;
  } cases[] = {
      {"A", U'A', 1, true},
      {"\xC3\xA9", U'\u00E9', 2, true},
      {"\xE2\x82\xAC", U'\u20AC', 3, true},
      {"\xF0\x9F\x98\x80", U'\U0001F600', 4, true},
      {"\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4, true},
      {"\xC0\xAF", 0, 1, false},          // overlong lead byte
      {"\xE0\x80\x80", 0, 1, false},      // overlong: second byte below A0
      {"\xED\xA0\x80", 0, 1, false},      // an encoded surrogate
      {"\xF4\x90\x80\x80", 0, 1, false},  // above U+10FFFF
      {"\xF5\x80", 0, 1, false},
      {"\x80", 0, 1, false},              // a lone continuation byte
      {"\xE2\x82", 0, 2, false},          // cut short: the start is one subpart
      {"\xE2\x82" "A", 0, 2, false},
      {"\xF0\x9F\x98", 0, 3, false},
  };
  for (const auto& c : cases) {
    const auto* p = reinterpret_cast<const uint8_t*>(c.bytes.data());
    const pf::utf8Step s = pf::utf8Next(p, c.bytes.size());
    EXPECT_EQ(s.valid, c.valid) << c.bytes;
    EXPECT_EQ(s.length, c.length) << c.bytes;
    if (c.valid) { EXPECT_EQ(s.codePoint, c.codePoint) << c.bytes; }
  }
  EXPECT_TRUE(pf::utf8Valid("Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80"));
  EXPECT_TRUE(pf::utf8Valid(""));
  EXPECT_FALSE(pf::utf8Valid("ok \xE2\x82"));
}

TEST(Utf8, CutsNeverSplitACharacter) {
  const std::string s = "a\xC3\xA9\xE2\x82\xAC";  // a, é, €: 1 + 2 + 3 bytes
  const size_t expected[] = {0, 1, 1, 3, 3, 3, 6, 6};
  for (size_t max = 0; max < 8; ++max) EXPECT_EQ(pf::utf8CutPoint(s, max), expected[max]) << max;
}

}  // namespace

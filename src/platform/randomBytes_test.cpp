#include "platform/randomBytes.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

TEST(RandomNames, LengthAlphabetAndEvenDraws) {
  EXPECT_EQ(pf::randomName(0), "");
  EXPECT_EQ(pf::randomName(5, ""), "");
  const std::string hex = pf::randomName(64);
  ASSERT_EQ(hex.size(), 64u);
  EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);

  // 62 characters do not divide 256: the drawing must not favour the first
  // characters (plain modulo would give them 5 of 4 draws more).
  std::map<char, int> seen;
  const std::string many = pf::randomName(62 * 2000, pf::randomAlnum);
  for (char c : many) ++seen[c];
  ASSERT_EQ(seen.size(), 62u);
  for (const auto& [c, n] : seen) {
    EXPECT_GT(n, 1700) << c;
    EXPECT_LT(n, 2300) << c;
  }
  std::set<std::string> names;
  for (int i = 0; i < 100; ++i) names.insert(pf::randomName(8, pf::randomAlnum));
  EXPECT_EQ(names.size(), 100u);
}

}  // namespace

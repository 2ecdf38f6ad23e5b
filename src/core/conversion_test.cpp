#include "core/conversion.h"

#include <gtest/gtest.h>

#include <string>

#include "testEnv.h"

namespace {

// iconv in one run: every byte on its own line; -c drops what it cannot map,
// which leaves that line empty.
TEST(MacRomanTable, AgreesWithIconvWhereBothMap) {
  if (!testenv::haveTool("iconv")) GTEST_SKIP() << "iconv not installed";
  std::string in;
  for (int b = 0; b < 256; ++b)
    if (b != '\n') in += {static_cast<char>(b), '\n'};
  std::string path = testenv::writeFile(testenv::freshDir("iconv") + "/macroman.txt", in);
  std::string out;
  testenv::run({"iconv", "-c", "-f", "MACINTOSH", "-t", "CP1252", path}, &out);
  int compared = 0;
  size_t pos = 0;
  for (int b = 0; b < 256; ++b) {
    if (b == '\n') continue;
    size_t nl = out.find('\n', pos);
    ASSERT_NE(nl, std::string::npos) << "iconv output ends before byte " << b;
    std::string line = out.substr(pos, nl - pos);
    pos = nl + 1;
    if (line.empty()) continue;  // no Windows-1252 character for it
    ASSERT_EQ(line.size(), 1u) << b;
    EXPECT_EQ(macRomanTo1252[b], static_cast<uint8_t>(line[0])) << "MacRoman byte " << b;
    ++compared;
  }
  EXPECT_EQ(macRomanTo1252['\n'], '\n');
  EXPECT_EQ(compared, 230);
}

TEST(MacRomanTable, StandInsAndInPlaceMapping) {
  EXPECT_EQ(macRomanTo1252[0xC5], 0xC2);  // approximately equal
  EXPECT_EQ(macRomanTo1252[0xB0], 0xB0);  // infinity
  EXPECT_EQ(macRomanTo1252[0xF0], 0xF0);  // the Apple logo
  uint8_t t[] = {'C', 'a', 'f', 0x8E, 0xD2, 0xD3};
  cnvMacRomanTo1252(t, sizeof t);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(t), sizeof t), "Caf\xE9\x93\x94");
  cnvMacRomanTo1252(nullptr, 3);
}

}  // namespace

/*
 * Checks the text helpers of the importers with tables of inputs and expected results: size texts
 * with and without units, signed sizes and item names. Each failing size row prints its input, so
 * a new case needs only a new row.
 */
#include "exchange/importerTools.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ImportTexts, SizeTexts) {
  const std::pair<const char*, uint64_t> rows[] = {
      {"1 KB", 1024},
      {"12KB", 12288},  // the unit is cut, not three characters
      {"2,5 MB", 2097152},  // the comma ends the number
      {"3 GB", 3221225472ull},
      {"1.5 MB", 1572864},
      {"1.5 mb", 1572864},
      {"2048 bytes", 2048},
      {"2048bytes", 2048},
      {"1 234 567", 1234567},  // no unit: blanks removed
      {"0.5 KB", 512},
      {"", 0},
      {"KB", 0},
      {"x12", 0},
      {"99999999999 GB", impMaxSize},
      {"99999999999999999999999", impMaxSize},
  };
  for (const auto& [t, v] : rows) EXPECT_EQ(impSizeText(t), v) << t;
}

TEST(ImportTexts, SignedSizes) {
  // A lone "-" and a text without digits both give 0, and a number above impMaxSize is held there
  // instead of wrapping.
  const std::pair<const char*, uint64_t> rows[] = {
      {"42", 42},  {"  42", 42}, {"+42", 42}, {"-42", 0}, {"-", 0}, {"", 0}, {"x", 0}, {"12ab", 12},
      {"18446744073709551615", impMaxSize},
  };
  for (const auto& [t, v] : rows) EXPECT_EQ(impSignedSizeText(t), v) << t;
}

TEST(ImportTexts, SafeNames) {
  struct row {
    std::string in, out;
    bool changed;
  };
  // The NUL row passes its length of 3, since a plain literal would end at the NUL and test only
  // "a".
  const row rows[] = {
      {"photo.jpg", "photo.jpg", false}, {"a/b", "a_b", true},  {std::string("a\0b", 3), "a_b", true},
      {".", "_", true},                  {"..", "_", true},     {"...", "...", false},
      {"", "", false},
  };
  for (const row& r : rows) {
    std::string out;
    EXPECT_EQ(impSafeName(r.in, &out), r.changed) << r.in;
    EXPECT_EQ(out, r.out);
  }
}

}  // namespace

/*
 * Runs the value-text parsers and the 16-bit scale over tables of inputs. Parsed results are
 * turned into short strings, so a failing row shows numerators and denominators together.
 * Rejection is checked as well as parsing: fractions report it as 0/0, while a coordinate group
 * must keep what it held before the call.
 */
#include <gtest/gtest.h>

#include <string>

#include "readers/image/exifReader.h"
#include "strBlocks.h"

namespace {

std::string pair(exifRational16 r) { return std::to_string(r.num) + "/" + std::to_string(r.den); }

std::string group(const exifCoordinate& c) {
  std::string s(1, c.ref ? char(c.ref) : '-');
  for (int i = 0; i < 6; i += 2) s += " " + std::to_string(c.dms[i]) + "/" + std::to_string(c.dms[i + 1]);
  return s;
}

TEST(ValueTexts, Fractions) {
  struct row {
    std::u16string text;
    // Both parsers see each text. "/250" has no digits before the slash, which reads as 0, while
    // "f7000,5" would need 70005 tenths and does not fit 16 bits.
    std::string fraction, fraction2;
  } rows[] = {
      {u"1/125", "1/125", "0/0"},  {u"10/1", "10/1", "0/0"},     {u"0.008", "0/0", "0/0"},
      {u"/250", "0/250", "0/0"},   {u"f2,8", "0/0", "28/10"},    {u"F11,0", "0/0", "110/10"},
      {u"f11", "0/0", "0/0"},      {u"f2,85", "0/0", "28/10"},   {u"70000/1", "0/0", "0/0"},
      {u" 3 / 4", "3/4", "0/0"},   {u"f7000,5", "0/0", "0/0"},   {u"", "0/0", "0/0"},
  };
  for (const row& r : rows) {
    ownedBlock t(r.text);
    EXPECT_EQ(pair(exifParseFraction(t.s)), r.fraction) << std::string(r.text.begin(), r.text.end());
    EXPECT_EQ(pair(exifParseFraction2(t.s)), r.fraction2) << std::string(r.text.begin(), r.text.end());
  }
}

TEST(ValueTexts, DegreeTexts) {
  struct row {
    // Selects the parser: exifParseDegreesText2 takes the reference letter from the end of the
    // text, exifParseDegreesText from its start.
    bool referenceLast;
    std::u16string text;
    std::string want;  // "unchanged" keeps the group as it was
  } rows[] = {
      {false, u"N 48° 7' 30.000\"", "N 48/1 7/1 30000/1000"},
      {false, u"N 48° 7' 30.5\"", "N 48/1 7/1 3050/100"},
      {false, u"N 48° 7' 30\"", "N 48/1 7/1 30/1"},
      {false, u"S 33° 52' 7.68\u2033", "S 33/1 52/1 768/100"},
      {false, u"E 151° 12' 33.4801\"", "E 151/1 12/1 33480/1000"},     // four decimals above 6.5536 s
      {false, u"E 1° 2' 3.45678\"", "E 1/1 2/1 34567/10000"},          // five: the fifth dropped
      {false, u"E 1° 2' 59.123456789\"", "E 1/1 2/1 59123/1000"},      // five read, exact to the thousandth
      {false, u"W 11° 30' 0.000\"", "W 11/1 30/1 0/1000"},
      {false, u"N48°7'30\"", "unchanged"},
      {false, u"", "unchanged"},
      {false, u"N 70000° 7' 30\"", "unchanged"},
      {true, u"48°7'30.25\"S", "S 48/1 7/1 3025/100"},
      {true, u"48° 7\u2032 30.25\u2033N", "N 48/1 7/1 3025/100"},
      {true, u"48°7'30\"E", "E 48/1 7/1 30/1"},
      {true, u"48°7'6.5537\"E", "E 48/1 7/1 6553/1000"},  // 65,537 over 10,000 would not fit
      {true, u"48 7 30 N", "unchanged"},
  };
  for (const row& r : rows) {
    // Filled with values that no row expects, so a group left alone can be told from one parsed to
    // zeros.
    exifCoordinate c{{9, 9, 9, 9, 9, 9}, 'X'};
    ownedBlock t(r.text);
    if (r.referenceLast) exifParseDegreesText2(t.s, &c);
    else exifParseDegreesText(t.s, &c);
    std::string got = group(c) == "X 9/9 9/9 9/9" ? "unchanged" : group(c);
    EXPECT_EQ(got, r.want) << std::string(r.text.begin(), r.text.end());
  }
}

TEST(ValueTexts, ScaleFor16Bits) {
  struct row {
    double x;
    uint16_t want;
  } rows[] = {{0, 3223},       {19.99, 3223}, {-50.0, 653}, {20.0, 653},  {654.9, 100}, {999, 65},  {2999, 21},
              {5999, 10},      {9999, 6},     {20999, 3},   {31999, 2},   {32000, 1},   {40000.0, 1}};
  for (const row& r : rows) EXPECT_EQ(rationalScale16(r.x), r.want) << r.x;
  // Sweeps the range in half steps, because a scaled value must stay below 65536 right up to each
  // threshold: 654.5 times 100 is 65450, and from 655 on the scale drops to 65.
  for (double a = 0; a < 65536; a += 0.5) ASSERT_LT(a * rationalScale16(a), 65536.0) << a;
}

}  // namespace

// The value-text parsers of the EXIF code: fractions, f-numbers and
// degree/minute/second coordinates given as text.
#include <cmath>
#include <optional>
#include <string_view>

#include "readers/image/exifReader.h"

namespace {

using view = std::u16string_view;

constexpr char16_t kPrime = u'\u2032', kDoublePrime = u'\u2033', kDegree = u'\u00B0';

// The decimal number at the start of the part (blanks skipped): 0 without
// digits, none when it does not fit 16 bits.
std::optional<uint32_t> number16(view part) {
  size_t i = 0;
  while (i < part.size() && part[i] == u' ') ++i;
  uint32_t v = 0;
  for (; i < part.size() && part[i] >= u'0' && part[i] <= u'9'; ++i) {
    v = v * 10 + (part[i] - u'0');
    if (v > 0xFFFF) return std::nullopt;
  }
  return v;
}

// Digits at the start of the part, at most max of them: their value and count.
uint32_t fractionDigits(view part, size_t max, size_t* n) {
  uint32_t v = 0;
  size_t i = 0;
  while (i < part.size() && i < max && part[i] >= u'0' && part[i] <= u'9') v = v * 10 + (part[i++] - u'0');
  *n = i;
  return v;
}

view trimmed(view v) {
  while (!v.empty() && v.front() == u' ') v.remove_prefix(1);
  while (!v.empty() && v.back() == u' ') v.remove_suffix(1);
  return v;
}

// The seconds of a coordinate text, from behind the minute mark up to the
// second mark: whole seconds and the fraction rule.
std::optional<exifRational16> seconds(view part) {
  size_t end = part.find_first_of(u"\"\u2033");
  if (end != view::npos) part = part.substr(0, end);
  size_t point = part.find(u'.');
  auto whole = number16(trimmed(part.substr(0, point)));
  if (!whole) return std::nullopt;
  if (point == view::npos) return exifRational16{uint16_t(*whole), 1};
  size_t n = 0;
  uint32_t f = fractionDigits(part.substr(point + 1), 5, &n);
  // Numerator and denominator of the rule, then as many decimals fewer as
  // the numerator needs to fit 16 bits.
  uint64_t num, den;
  switch (n) {
    case 0:
    case 2: num = uint64_t(*whole) * 100 + f, den = 100; break;
    case 1: num = uint64_t(*whole) * 100 + f * 10, den = 100; break;
    case 3: num = uint64_t(*whole) * 1000 + f, den = 1000; break;
    case 4: num = uint64_t(*whole) * 10000 + f, den = 10000; break;
    default: num = uint64_t(*whole) * 10000 + f / 10, den = 10000; break;
  }
  while (num > 0xFFFF && den > 100) num /= 10, den /= 10;
  if (num > 0xFFFF) return std::nullopt;
  return exifRational16{uint16_t(num), uint16_t(den)};
}

void setGroup(exifCoordinate* g, uint8_t ref, uint32_t degrees, uint32_t minutes, exifRational16 s) {
  g->ref = ref;
  g->dms[0] = uint16_t(degrees), g->dms[1] = 1;
  g->dms[2] = uint16_t(minutes), g->dms[3] = 1;
  g->dms[4] = s.num, g->dms[5] = s.den;
}

uint8_t refByte(char16_t c) { return c < 0x100 ? uint8_t(c) : uint8_t('?'); }

}  // namespace

exifRational16 exifParseFraction(const strBlock& text) {
  view t = strView(text);
  size_t slash = t.find(u'/');
  if (slash == view::npos) return {0, 0};
  auto n = number16(t.substr(0, slash)), d = number16(t.substr(slash + 1));
  if (!n || !d) return {0, 0};
  return {uint16_t(*n), uint16_t(*d)};
}

exifRational16 exifParseFraction2(const strBlock& text) {
  view t = strView(text);
  size_t comma = t.find(u',');
  if (comma == view::npos) return {0, 0};
  auto whole = comma ? number16(t.substr(1, comma - 1)) : std::optional<uint32_t>(0);
  size_t n = 0;
  uint32_t tenths = fractionDigits(t.substr(comma + 1), 1, &n);
  if (!whole || *whole * 10 + tenths > 0xFFFF) return {0, 0};
  return {uint16_t(*whole * 10 + tenths), 10};
}

void exifParseDegreesText(const strBlock& text, exifCoordinate* group) {
  view t = strView(text);
  if (!group || t.size() < 3) return;
  size_t first = t.find(u' ', 2);
  if (first == view::npos || first < 3) return;
  size_t second = t.find(u' ', first + 1);
  if (second == view::npos || second == first + 1) return;
  // Degrees up to the degree sign before the first blank, minutes up to the
  // minute sign before the second.
  auto degrees = number16(t.substr(2, first - 1 - 2));
  auto minutes = number16(t.substr(first + 1, second - 1 - (first + 1)));
  auto s = seconds(t.substr(second));
  if (degrees && minutes && s) setGroup(group, refByte(t[0]), *degrees, *minutes, *s);
}

void exifParseDegreesText2(const strBlock& text, exifCoordinate* group) {
  view t = strView(text);
  if (!group || t.empty()) return;
  size_t degreeSign = t.find(kDegree);
  if (degreeSign == view::npos) return;
  size_t minuteSign = t.find_first_of(view(u"'\u2032"), degreeSign + 1);
  if (minuteSign == view::npos) return;
  auto degrees = number16(trimmed(t.substr(0, degreeSign)));
  auto minutes = number16(trimmed(t.substr(degreeSign + 1, minuteSign - degreeSign - 1)));
  auto s = seconds(t.substr(minuteSign + 1));
  if (degrees && minutes && s) setGroup(group, refByte(t.back()), *degrees, *minutes, *s);
}

uint16_t rationalScale16(double x) {
  double a = std::fabs(x);
  const struct {
    double below;
    uint16_t scale;
  } steps[] = {{20, 3223}, {100, 653}, {655, 100}, {1000, 65}, {3000, 21},
               {6000, 10}, {10000, 6}, {21000, 3}, {32000, 2}};
  for (const auto& s : steps)
    if (a < s.below) return s.scale;
  return 1;
}

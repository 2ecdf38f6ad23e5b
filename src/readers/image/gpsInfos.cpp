// gpsInfos: positions and coordinate texts.
#include "readers/image/gpsInfos.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/byteOrder.h"
#include "core/stringSearch.h"
#include "readers/image/exifReader.h"

namespace {

bool isSign(char16_t c) { return c == u'+' || c == u'-'; }

}  // namespace

// Works by the positions of the signs. In "+48.8577+002.2950+035.000/" they are at 0, 8 and 17,
// which gives the parts "+48.8577", "+002.2950" and "+035.000/". The last part runs to the end of
// the text, so the number reader has to stop at the "/" itself.
geoPosition gpsParseIso6709(strBlock text) {
  geoPosition p{};
  std::u16string_view t = strView(text);
  // The latitude begins at the first sign; each further part at the next sign.
  size_t starts[3];
  size_t n = 0;
  for (size_t i = 0; i < t.size() && n < 3; ++i) {
    char16_t c = t[i];
    if (c == u'/' || c == u'\r' || c == u'\n') break;
    if (isSign(c)) starts[n++] = i;
    else if (n == 0 && c != u' ') break;  // a location starts with its sign
  }
  // With a latitude alone nothing is stored, because half a position would look like a real one on
  // the equator or the zero meridian.
  if (n >= 2) {
    auto part = [&](size_t k) {
      size_t end = k + 1 < n ? starts[k + 1] : t.size();
      return t.substr(starts[k], end - starts[k]);
    };
    // Each part is a sign, digits and perhaps decimals, read in the C locale.
    p.latitude = strViewToDouble(part(0));
    p.longitude = strViewToDouble(part(1));
    if (n == 3) p.altitude = strViewToDouble(part(2));
  }
  // t and the parts are views into text, so it may be freed only after the last number is read.
  strFreeIfTemp(&text);
  return p;
}

namespace {

using view = std::u16string_view;

// Strips blanks, then the given marks, then the blanks that stood behind the marks: ", 2°17′40″E"
// with a leading comma becomes "2°17′40″E". A mark of 0 switches that side off.
view trimmed(view t, char16_t alsoLeading, char16_t alsoTrailing) {
  auto blanks = [](view& v) {
    while (!v.empty() && v.front() == u' ') v.remove_prefix(1);
    while (!v.empty() && v.back() == u' ') v.remove_suffix(1);
  };
  blanks(t);
  while (alsoLeading && !t.empty() && t.front() == alsoLeading) t.remove_prefix(1);
  while (alsoTrailing && !t.empty() && t.back() == alsoTrailing) t.remove_suffix(1);
  blanks(t);
  return t;
}

// One coordinate of the degree form into the position: a latitude when the
// part holds an upper-case N or S, else a longitude when it holds E or W.
void degreePart(view part, geoPosition* p) {
  if (part.empty()) return;
  exifCoordinate c{};
  strBlock s = strFromView(part);
  // Clearing bit 0x20 maps ASCII lower case to upper case, so n and N choose the same reader. A
  // leading hemisphere letter needs a different reader than a trailing one.
  char16_t first = part.front() & ~0x20;
  if (first == u'N' || first == u'S' || first == u'E' || first == u'W') exifParseDegreesText(s, &c);
  else exifParseDegreesText2(s, &c);
  memFreeDA(&s);
  double v = exifGpsDegreesD(c);
  if (part.find_first_of(u"NS") != view::npos) p->latitude = v;
  else if (part.find_first_of(u"EW") != view::npos) p->longitude = v;
}

// Tells whether the text has degree marks, not whether a position was found: it returns true even
// when no split point exists and p is unchanged.
bool degreeForm(view t, geoPosition* p) {
  const bool marks = t.find(u'°') != view::npos &&
                     (t.find(u'′') != view::npos || t.find(u'″') != view::npos ||
                      (t.find(u'\'') != view::npos && t.find(u'"') != view::npos));
  if (!marks) return false;
  // The split is the last ", " or else the last blank before the second degree sign. In
  // "48°51′30″N 2°17′40″E" that sign is at 12 and the blank at 10, giving "48°51′30″N" and
  // "2°17′40″E".
  size_t firstDeg = t.find(u'°');
  size_t second = t.find(u'°', firstDeg + 1);
  size_t from = second == view::npos ? t.size() - 1 : second;
  size_t split = t.rfind(u", ", from);
  if (split == view::npos) split = t.rfind(u' ', from);
  if (split == view::npos) return true;
  degreePart(trimmed(t.substr(0, split), 0, u','), p);
  degreePart(trimmed(t.substr(split), u',', 0), p);
  return true;
}

double decimalPiece(view piece, bool commaMark) {
  std::u16string s(piece);
  if (commaMark)
    for (char16_t& c : s)
      if (c == u',') c = u'.';
  return strViewToDouble(s);
}

void decimalForm(view t, geoPosition* p) {
  // A text without any point is taken to use decimal commas. "48,8584; 2,2945" then has its mark
  // at 2 and its separator at 7.
  const bool commaMark = t.find(u'.') == view::npos;
  const char16_t mark = commaMark ? u',' : u'.';
  const char16_t separator = t.find(u';') != view::npos ? u';' : u',';
  size_t m = t.find(mark);
  if (m == view::npos) return;
  // The search starts behind the first decimal mark. In "48,8584, 2,2945" comma is both mark and
  // separator, and starting earlier would cut the latitude at 48.
  size_t sep = t.find(separator, m + 1);
  if (sep == view::npos) return;
  p->latitude = decimalPiece(t.substr(0, sep), commaMark);
  view rest = t.substr(sep + 1);
  // A longitude without a decimal mark is not accepted and stays 0, while the latitude is kept.
  if (rest.find(mark) != view::npos) p->longitude = decimalPiece(rest, commaMark);
}

}  // namespace

geoPosition gpsParseCoordText(strBlock text) {
  geoPosition p{};
  view t = strView(text);
  if (!t.empty()) {
    degreeForm(t, &p);
    // Both values 0 means no position, so a text whose degree marks led to nothing gets a second
    // chance as decimal numbers.
    if (p.latitude == 0 && p.longitude == 0) {
      p = geoPosition{};
      decimalForm(t, &p);
    }
  }
  strFreeIfTemp(&text);
  return p;
}

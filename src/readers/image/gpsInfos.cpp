// gpsInfos: positions and coordinate texts.
#include "readers/image/gpsInfos.h"

#include "core/stringSearch.h"

namespace {

bool isSign(char16_t c) { return c == u'+' || c == u'-'; }

}  // namespace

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
  strFreeIfTemp(&text);
  return p;
}

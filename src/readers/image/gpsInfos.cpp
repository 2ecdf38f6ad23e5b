// gpsInfos: positions and coordinate texts.
#include "readers/image/gpsInfos.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/byteOrder.h"
#include "core/stringSearch.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbTokenParents.h"
#include "readers/image/EXIF_Reader.h"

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

namespace {

using view = std::u16string_view;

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
  char16_t first = part.front() & ~0x20;
  if (first == u'N' || first == u'S' || first == u'E' || first == u'W') exifParseDegreesText(s, &c);
  else exifParseDegreesText2(s, &c);
  memFreeDA(&s);
  double v = exifGpsDegreesD(c);
  if (part.find_first_of(u"NS") != view::npos) p->latitude = v;
  else if (part.find_first_of(u"EW") != view::npos) p->longitude = v;
}

bool degreeForm(view t, geoPosition* p) {
  const bool marks = t.find(u'°') != view::npos &&
                     (t.find(u'′') != view::npos || t.find(u'″') != view::npos ||
                      (t.find(u'\'') != view::npos && t.find(u'"') != view::npos));
  if (!marks) return false;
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
  const bool commaMark = t.find(u'.') == view::npos;
  const char16_t mark = commaMark ? u',' : u'.';
  const char16_t separator = t.find(u';') != view::npos ? u';' : u',';
  size_t m = t.find(mark);
  if (m == view::npos) return;
  size_t sep = t.find(separator, m + 1);
  if (sep == view::npos) return;
  p->latitude = decimalPiece(t.substr(0, sep), commaMark);
  view rest = t.substr(sep + 1);
  if (rest.find(mark) != view::npos) p->longitude = decimalPiece(rest, commaMark);
}

}  // namespace

geoPosition gpsParseCoordText(strBlock text) {
  geoPosition p{};
  view t = strView(text);
  if (!t.empty()) {
    degreeForm(t, &p);
    if (p.latitude == 0 && p.longitude == 0) {
      p = geoPosition{};
      decimalForm(t, &p);
    }
  }
  strFreeIfTemp(&text);
  return p;
}

// ---- item positions ---------------------------------------------------------------------

namespace {

// The private copy of an item's EXIF record; freed when it goes.
struct exifCopy {
  uint8_t* data = nullptr;
  uint32_t length = 0;
  exifCopy() = default;
  exifCopy(const exifCopy&) = delete;
  exifCopy& operator=(const exifCopy&) = delete;
  ~exifCopy() { std::free(data); }
  // The view fields end at offset 112; a shorter record holds no position.
  bool holdsGpsGroup() const { return data && length >= exiViewDistance + 2; }
};

bool carriesPosition(const Token& t) { return t.kind == tokenKindItem || t.kind == tokenKindFoundItem; }

statusCode copyRecord(const Token& t, exifCopy* c) {
  if (t.kind == tokenKindItem) return dbItemData(t.id2, t.id3, exifEntryType, &c->data, &c->length);
  return dbFind().hitData(t.id2, t.id3, exifEntryType, &c->data, &c->length);
}

// The record written back: under the token, and for a found item also under
// the catalog item it stands for.
void storeRecord(const Token& t, const uint8_t* record, uint32_t length) {
  dbSetItemGps(t, exifEntryType, record, length);
  if (t.kind != tokenKindFoundItem) return;
  Token ref{};
  if (dbFind().hitRef(t.id2, t.id3, &ref) == stOk && ref.kind == tokenKindItem)
    dbSetItemGps(ref, exifEntryType, record, length);
}

// A group of none (both coordinates 0) keeps zero denominators: no position.
void putGroup(uint8_t* p, double degrees, char positive, char negative, bool none) {
  exifCoordinate c{};
  if (!none) exifDegreesToDms(degrees, &c);
  for (int k = 0; k < 6; ++k) putBE16(p + 2 * k, c.dms[k]);
  p[12] = static_cast<uint8_t>(degrees < 0 ? negative : positive);
  p[13] = 0;
}

uint16_t viewWord(uint16_t heading, uint16_t tilt) {
  return static_cast<uint16_t>((heading & 0x1FF) << 7 | (tilt & 0x7F));
}

}  // namespace

bool gpsTokenHasPosition(Token t) {
  if (!carriesPosition(t)) return false;
  exifCopy c;
  if (copyRecord(t, &c) != stOk || !c.holdsGpsGroup()) return false;
  const uint8_t* p = c.data;
  return getBE32(p + exiGpsVersion) != 0 && getBE16(p + exiLatitude + 2) != 0 &&
         getBE16(p + exiLongitude + 2) != 0 && p[exiLongitudeRef] != 0;
}

statusCode gpsGetItemPosition(Token t, geoPosition* out) {
  if (!out) return stFail;
  out->longitude = out->latitude = out->altitude = 0;
  if (!carriesPosition(t)) return stFail;
  exifCopy c;
  if (statusCode st = copyRecord(t, &c); st != stOk) return st;
  if (!c.holdsGpsGroup() || getBE32(c.data + exiGpsVersion) == 0) return stFail;
  const uint8_t* p = c.data;
  out->longitude = exifGpsDegrees(p + exiLongitude);
  out->latitude = exifGpsDegrees(p + exiLatitude);
  const uint16_t num = getBE16(p + exiAltitude), den = getBE16(p + exiAltitude + 2);
  float altitude = num && den ? float(num) / float(den) : 0.0f;
  if (p[exiBelowSea] == 1) altitude = -altitude;
  out->altitude = altitude;
  out->range = uint32_t{getBE16(p + exiViewDistance)} * 10;
  const uint16_t word = getBE16(p + exiViewWord);
  out->heading = word >> 7;
  out->tilt = word & 0x7F;
  return stOk;
}

statusCode gpsCommonPosition(const DA* tokens, geoPosition* out) {
  if (!out || !tokens || !memDAHasElements(tokens) || tokens->elementSize != sizeof(Token)) return stFail;
  geoPosition ref{};
  for (uint64_t i = 0; i < tokens->count; ++i) {
    Token t;
    std::memcpy(&t, memAtDA(tokens, i), sizeof t);
    geoPosition p{};
    if (gpsGetItemPosition(t, &p) != stOk) continue;
    if (ref.longitude == 0 && ref.latitude == 0) ref = p;
    if (p.latitude != ref.latitude || p.longitude != ref.longitude || p.altitude != ref.altitude ||
        p.range != ref.range || p.heading != ref.heading || p.tilt != ref.tilt)
      return stFail;
  }
  *out = ref;
  return stOk;
}

statusCode gpsSetItemPosition(Token t, const geoPosition& position) {
  if (!carriesPosition(t)) return stFail;
  exifCopy c;
  // No record, or one too short for its own header: a bare record.
  if (copyRecord(t, &c) != stOk || c.length < exiHeaderSize) {
    std::free(c.data);
    c.data = static_cast<uint8_t*>(std::calloc(1, exiHeaderSize));
    if (!c.data) return stOk;  // out of memory: nothing stored, as a failed store
    c.length = exiHeaderSize;
    putBE32(c.data, exifMagic);
    putBE16(c.data + exiHeaderSizeField, exiHeaderSize);
  }
  uint8_t* p = c.data;
  static constexpr uint8_t version[4] = {1, 0, 0, 0};
  std::memcpy(p + exiGpsVersion, version, 4);
  // Zero is stored as 0/10 0/10 0/1000 like any other value, so that a
  // coordinate on the equator or the prime meridian still reads as set;
  // only both coordinates 0 mean no position.
  const bool none = position.longitude == 0 && position.latitude == 0;
  putGroup(p + exiLongitude, position.longitude, 'E', 'W', none);
  putGroup(p + exiLatitude, position.latitude, 'N', 'S', none);
  const double a = std::isfinite(position.altitude) ? std::fabs(position.altitude) : 0;
  const uint16_t den = a < 500 ? 100 : a < 5000 ? 10 : 1;
  const double num = std::trunc(a * den);
  putBE16(p + exiAltitude, static_cast<uint16_t>(num > 65535 ? 65535 : num));
  putBE16(p + exiAltitude + 2, den);
  p[exiBelowSea] = position.altitude < 0 ? 1 : 0;
  // The range in units of 10 m; beyond the 16-bit word it stays at its top.
  const uint32_t range = position.range / 10;
  putBE16(p + exiViewDistance, static_cast<uint16_t>(range > 0xFFFF ? 0xFFFF : range));
  putBE16(p + exiViewWord, viewWord(position.heading, position.tilt));
  storeRecord(t, p, c.length);
  return stOk;
}

statusCode gpsClearItemPosition(Token t) {
  if (!carriesPosition(t)) return stFail;
  exifCopy c;
  if (copyRecord(t, &c) != stOk || !c.holdsGpsGroup()) return stOk;
  uint8_t* p = c.data;
  std::memset(p + exiGpsVersion, 0, 4);
  std::memset(p + exiLatitude, 0, exiBelowSea - exiLatitude);  // both groups and their letters
  std::memset(p + exiAltitude, 0, 4);
  std::memset(p + exiViewWord, 0, 4);  // the view word and the range
  storeRecord(t, p, c.length);
  return stOk;
}

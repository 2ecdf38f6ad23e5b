// itemPositions: the positions of catalogued items.
#include "catalogmedia/itemPositions.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/byteOrder.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbTokenParents.h"
#include "database/dbTokenValues.h"
#include "readers/image/exifReader.h"
#include "readers/image/gpsEarth.h"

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

statusCode gpsShowInGoogleEarth(Token t) {
  geoPosition p{};
  if (gpsGetItemPosition(t, &p) != stOk || (p.longitude == 0 && p.latitude == 0)) return stFail;
  strBlock name = dbTokenText(t, 1, 0, -1);
  const statusCode st = gpsShowPlace(&p, name);
  memFreeDA(&name);
  return st;
}

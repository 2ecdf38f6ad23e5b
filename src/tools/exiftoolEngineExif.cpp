// exiftoolEngine: the EXIF record from exiftool's tags.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "core/conversion.h"
#include "core/stringSearch.h"
#include "readers/image/exifReader.h"
#include "readers/image/gpsInfos.h"
#include "tools/exiftoolEngine.h"

namespace {

using view = std::u16string_view;
using names = std::initializer_list<const char16_t*>;

// The first found value of the chain, entities decoded.
struct found {
  // Owned by the holder, which frees it on leaving scope, so a lookup made in an if condition
  // needs no cleanup. An absent tag and a tag with empty text look alike: both test false.
  strBlock s{};
  found(const strBlock& xml, names chain) : s(xftFirstValue(xml, chain, true)) {}
  ~found() { memFreeDA(&s); }
  // A copy would hold the same block and free it a second time.
  found(const found&) = delete;
  explicit operator bool() const { return strLength(s) > 0; }
  // A view into the owned text, valid until the holder dies or take() empties it.
  view text() const { return strView(s); }
  // Hands the text over; the holder is empty afterwards.
  strBlock take() {
    strBlock t = s;
    // Cleared so that the destructor does not free what the caller now owns.
    s = strBlock{};
    return t;
  }
};

// The first four bytes of the UTF-8 text, first most significant.
uint32_t fourBytes(view t) {
  std::string u = strViewToUtf8(t);
  uint32_t v = 0;
  // Shorter text is padded with zero bytes: "0232" gives 0x30323332, "2" gives 0x32000000. The
  // uint8_t cast keeps a byte above 0x7F from being sign-extended over the earlier ones.
  for (size_t i = 0; i < 4; ++i) v = v << 8 | (i < u.size() ? uint8_t(u[i]) : 0);
  return v;
}

// Wraps and does not saturate: 65537 becomes 1. The exposure bias relies on this, as its "-1" has
// to arrive as 0xFFFF.
uint16_t low16(uint32_t v) { return static_cast<uint16_t>(v & 0xFFFF); }

// "n/d" as two 16-bit parts. A decimal without "/" becomes the rational of
// its digits as written, kept within 16 bits ("0.5" 5/10, "1.3" 13/10, "30"
// 30/1): exiftool prints exposures from 0.3 s on as decimals.
exifRational16 fraction(view t) {
  size_t slash = t.find(u'/');
  if (slash != view::npos)
    return {low16(strViewToUInt(t.substr(0, slash))), low16(strViewToUInt(t.substr(slash + 1)))};
  size_t b = 0;
  while (b < t.size() && t[b] == u' ') ++b;
  size_t point = t.find(u'.', b);
  // The digits after the point set the denominator, and nothing is reduced: "0.50" has two and
  // gives 50/100.
  size_t decimals = 0;
  if (point != view::npos)
    while (point + 1 + decimals < t.size() && t[point + 1 + decimals] >= u'0' && t[point + 1 + decimals] <= u'9')
      ++decimals;
  // The sign is lost here, so a caller that needs it converts a decimal itself, as the exposure
  // bias does.
  double v = std::fabs(strViewToDouble(t));
  // The negated test also catches NaN, for which the comparison is false.
  if (!(v < 65536)) return {0xFFFF, 1};
  uint32_t den = 1;
  // Each round adds a decimal while the numerator still fits, four at most. "7000.5" would need
  // 70005, so the denominator stays 1 and the value rounds to 7001/1.
  for (size_t d = 0; d < decimals && d < 4 && std::lround(v * den * 10) <= 0xFFFF; ++d) den *= 10;
  return {static_cast<uint16_t>(std::lround(v * den)), static_cast<uint16_t>(den)};
}

// The rules are tried in table order, ignoring case, and the last match decides, so the texts for
// no flash must follow those for a flash. "On, Did not fire" matches "On" and then "Did not fire",
// giving 0. "No flash function" first matches "On" inside "function" and is then set to 0 by "No
// Flash". A text without a match returns current.
uint8_t flashFired(view t, uint8_t current) {
  struct rule {
    const char16_t* text;
    uint8_t fired;
  };
  static constexpr rule rules[] = {
      {u"Did fire", 1}, {u"On", 1}, {u"Fired", 1}, {u"Did not fire", 0}, {u"No Flash", 0}};
  for (const rule& r : rules)
    if (strFindView(t, r.text, 0, true) >= 0) {
      current = r.fired;
      if (r.text == rules[4].text) break;
    }
  return current;
}

// The slot rule: with overwrite a found text replaces the slot, without it
// only an empty slot is filled.
void slot(strBlock* target, found& value, bool overwrite) {
  // An absent tag leaves the slot alone even with overwrite, so a sparse file does not wipe text
  // set earlier.
  if (!value || (!overwrite && strLength(*target))) return;
  memFreeDA(target);
  *target = value.take();
}

bool emptySlot(const strBlock& s) { return strLength(s) == 0; }

// Expects the maker slot to be settled already, because the lens make is compared with it.
void lens(const strBlock& xml, exifInfoRecord* r, bool overwrite) {
  strBlock* lensSlot = &r->texts[exifLens];
  // With overwrite each found name replaces the one before, so the last present wins; without it
  // the first found fills the slot and blocks the rest.
  for (const char16_t* name : {u"ExifIFD:LensModel", u"Nikon:LensModel", u"Composite:LensID"}) {
    found f(xml, {name});
    slot(lensSlot, f, overwrite);
  }
  found make(xml, {u"ExifIFD:LensMake", u"XMP-exifEX:LensMake", u"Red:LensMake", u"Nikon:LensMake"});
  if (!make) return;
  // The make goes in front only if neither the lens text nor the camera maker contains it. With
  // maker "Canon", a lens make "Sigma" is prefixed and a lens make "Canon" is not.
  if (strFindView(strView(*lensSlot), make.text(), 0, true) >= 0 ||
      strFindView(strView(r->texts[exifMaker]), make.text(), 0, true) >= 0)
    return;
  strBlock joined = strFromView(make.text());
  strAppendWChar(&joined, u' ');
  strAppendView(&joined, strView(*lensSlot));
  // Freed only after the append, which reads a view into this text.
  memFreeDA(lensSlot);
  *lensSlot = joined;
}

void gps(const strBlock& xml, exifInfoRecord* r) {
  // Marks a position found without a version tag; the steps below turn it into 1.
  constexpr uint32_t provisional = 999;
  if (found v(xml, {u"GPS:GPSVersionID", u"XMP-exif:GPSVersionID"}); v) r->gpsVersion = fourBytes(v.text());
  if (r->gpsVersion == 0 && found(xml, {u"GPS:GPSLatitude", u"XMP-exif:GPSLatitude", u"Composite:GPSPosition"}))
    r->gpsVersion = provisional;
  // Leaving here keeps the altitude and direction that the record already holds.
  if (r->gpsVersion == 0) return;

  if (found f(xml, {u"GPS:GPSLatitudeRef", u"XMP-exif:GPSLatitudeRef", u"Composite:GPSLatitudeRef"}); f) {
    if (strEqualView(f.text(), u"North", true)) r->latitude.ref = 'N';
    else if (strEqualView(f.text(), u"South", true)) r->latitude.ref = 'S';
  }
  if (found f(xml, {u"GPS:GPSLongitudeRef", u"XMP-exif:GPSLongitudeRef", u"Composite:GPSLongitudeRef"}); f) {
    if (strEqualView(f.text(), u"West", true)) r->longitude.ref = 'W';
    else if (strEqualView(f.text(), u"East", true)) r->longitude.ref = 'E';
  }
  if (found f(xml, {u"GPS:GPSAltitudeRef", u"XMP-exif:GPSAltitudeRef"}); f && strEqualView(f.text(), u"Below Sea Level", false))
    r->altitudeBelowSea = 1;
  found altitude(xml, {u"GPS:GPSAltitude", u"XMP-exif:GPSAltitude"});
  // Written even when the tag is absent, unlike the references. Only the whole part is kept: "35.4
  // m" becomes 35/1.
  r->altitude = {low16(strViewToUInt(altitude.text())), 1};
  if (found f(xml, {u"GPS:GPSLatitude", u"XMP-exif:GPSLatitude"}); f) {
    // The parser frees the text it gets, hence take(). It does not set the reference, even if the
    // text ends in N or S.
    xftParseGpsDms(f.take(), &r->latitude);
    if (r->gpsVersion == provisional) r->gpsVersion = 1;
  }
  if (found f(xml, {u"GPS:GPSLongitude", u"XMP-exif:GPSLongitude"}); f) {
    xftParseGpsDms(f.take(), &r->longitude);
    if (r->gpsVersion == provisional) r->gpsVersion = 1;
  }
  // The composite position is consulted only while a reference is missing; with both known, the
  // values from the separate tags stand.
  if (!r->latitude.ref || !r->longitude.ref) {
    found position(xml, {u"Composite:GPSPosition"});
    std::u16string text(position.text());
    for (size_t p = text.find(u" deg"); p != std::u16string::npos; p = text.find(u" deg", p + 1)) text.replace(p, 4, u"°");
    geoPosition g = gpsParseCoordText(strFromView(text, true));
    // The signs give the references that the file did not name, so that a
    // southern or western position keeps its side.
    if (g.latitude != 0) {
      // Replaces what the separate tag gave. A zero is passed over, since empty text also parses
      // to 0.
      exifDegreesToDms(g.latitude, &r->latitude);
      if (!r->latitude.ref) r->latitude.ref = g.latitude < 0 ? 'S' : 'N';
    }
    if (g.longitude != 0) {
      exifDegreesToDms(g.longitude, &r->longitude);
      if (!r->longitude.ref) r->longitude.ref = g.longitude < 0 ? 'W' : 'E';
    }
    if (r->gpsVersion == provisional) r->gpsVersion = 1;
  }
  if (found f(xml, {u"GPS:GPSSatellites", u"XMP-exif:GPSSatellites"}); f) {
    size_t t = f.text().find(u"tilt:");
    if (t != view::npos) {
      // 5 is the length of "tilt:". From "06 tilt:12.5 x" the rest is "12.5 x", cut at the space
      // to "12.5"; without a space the whole rest is used.
      view rest = f.text().substr(t + 5);
      r->tilt = strViewToDouble(rest.substr(0, rest.find(u' ')));
    }
  }
  found direction(xml, {u"GPS:GPSImgDirection"});
  r->direction = static_cast<float>(strViewToDouble(direction.text()));
  if (r->latitude.ref && r->longitude.ref && r->gpsVersion == provisional) r->gpsVersion = 1;
  if (r->gpsVersion == provisional) r->gpsVersion = 0;
}

}  // namespace

// Splits at spaces and goes by position: 48 deg 51' 29.99" N gives 48/1, 51/1 and 2999/100, with
// the word "deg" skipped and the letter ignored. Takes over the text and frees it even when c is
// null.
statusCode xftParseGpsDms(strBlock text, exifCoordinate* c) {
  view t = strView(text);
  view parts[4];
  size_t n = 0;
  for (size_t p = 0; p < t.size() && n < 4;) {
    size_t b = t.find(u' ', p);
    if (b == view::npos) b = t.size();
    // Runs of spaces make no empty part. Parts that are missing stay empty and read as 0.
    if (b > p) parts[n++] = t.substr(p, b - p);
    p = b + 1;
  }
  if (c) {
    c->dms[0] = low16(strViewToUInt(parts[0])), c->dms[1] = 1;
    c->dms[2] = low16(strViewToUInt(parts[2])), c->dms[3] = 1;
    double seconds = std::trunc(strViewToDouble(parts[3]) * 100);
    // Clamped before the cast, because converting a double outside the 16-bit range is undefined.
    c->dms[4] = static_cast<uint16_t>(std::clamp(seconds, 0.0, 65535.0)), c->dms[5] = 100;
  }
  // Comes last, as the parts are views into this text.
  memFreeDA(&text);
  return stOk;
}

// Here overwrite governs the text slots; a number or date whose tag is found replaces its field
// either way. The xml stays the caller's, while texts moved into the slots belong to the record.
statusCode xftExifFromXml(const strBlock& xml, exifInfoRecord* r, bool overwrite) {
  if (!strLength(xml) || !r) return stFail;
  if (found f(xml, {u"ExifIFD:ExifVersion"}); f) r->version = fourBytes(f.text());
  gps(xml, r);
  // A Composite:ISO can carry more than the 16-bit field holds: it saturates.
  if (found f(xml, {u"ExifIFD:ISO", u"Composite:ISO"}); f)
    r->iso = static_cast<uint16_t>(std::min<uint32_t>(strViewToUInt(f.text()), 0xFFFF));
  if (found f(xml, {u"IFD0:ModifyDate"}); f) r->dateTime = strToRwTime(f.take(), strBlock{}, true);
  if (found f(xml, {u"ExifIFD:DateTimeOriginal", u"Composite:DateTimeOriginal", u"Nikon:DateTimeOriginal",
                    u"CanonRaw:DateTimeOriginal", u"QuickTime:CreateDate"});
      f) {
    // Must come before the next line, where take() empties the holder.
    r->captureDate = cnvDateText2Packed(strFromView(f.text(), true));
    r->dateTimeOriginal = strToRwTime(f.take(), strBlock{}, true);
  }
  if (found f(xml, {u"ExifIFD:CreateDate", u"Nikon:CreateDate"}); f) {
    // Month 0 means that no capture date is set yet; one from the original time is kept.
    if (r->captureDate.month == 0) r->captureDate = cnvDateText2Packed(strFromView(f.text(), true));
    r->dateTimeDigitized = strToRwTime(f.take(), strBlock{}, true);
  }
  if (found f(xml, {u"ExifIFD:Flash"}); f) r->flashFired = flashFired(f.text(), r->flashFired);
  if (found f(xml, {u"ExifIFD:ExposureTime", u"Canon:ExposureTime"}); f) r->exposureTime = fraction(f.text());
  if (found f(xml, {u"ExifIFD:ShutterSpeedValue", u"Composite:ShutterSpeed"}); f) r->shutterSpeed = fraction(f.text());
  if (found f(xml, {u"ExifIFD:FNumber", u"Composite:Aperture", u"Nikon:FNumber", u"Canon:FNumber"}); f)
    r->fNumber = {static_cast<uint16_t>(std::clamp(std::trunc(strViewToDouble(f.text()) * 10), 0.0, 65535.0)),
                  uint16_t{10}};
  if (found f(xml, {u"ExifIFD:ExposureBias", u"ExifIFD:ExposureCompensation", u"Canon:ExposureCompensation"}); f) {
    if (f.text().find(u'/') != view::npos) {
      exifRational16 q = fraction(f.text());
      // fraction() delivers "-1/3" as 0xFFFF and 3, and the signed casts turn that back into -1
      // and 3. A zero denominator gives 0 rather than a division by zero.
      r->exposureBias = q.den ? float(int16_t(q.num)) / float(int16_t(q.den)) : 0.0f;
    } else {
      r->exposureBias = static_cast<float>(strViewToDouble(f.text()));
    }
  }
  if (found f(xml, {u"ExifIFD:FocalLength", u"Red:FocalLength", u"Composite:FocalLength35efl", u"Nikon:FocalLength"}); f)
    r->focalLength = strViewToUInt(f.text());

  if (overwrite || emptySlot(r->texts[exifMaker])) {
    found f(xml, {u"IFD0:Make", u"Nikon:Make", u"XML:DeviceManufacturer", u"CanonRaw:Make"});
    // Overwrite was already tested above, hence the fixed true.
    if (f) slot(&r->texts[exifMaker], f, true);
  }
  if (overwrite || emptySlot(r->texts[exifModel])) {
    found f(xml, {u"IFD0:Model", u"Nikon:Model", u"XML:DeviceModelName", u"CanonRaw:Model"});
    if (f) {
      slot(&r->texts[exifModel], f, true);
    } else if (found red(xml, {u"Red:Model"}); red) {
      slot(&r->texts[exifModel], red, true);
      // The Red model also decides the maker, replacing a text found just above or kept from
      // before.
      memFreeDA(&r->texts[exifMaker]);
      r->texts[exifMaker] = strFromView(u"RED");
    }
  }
  if (overwrite || emptySlot(r->texts[exifLens])) lens(xml, r, overwrite);

  struct textSlot {
    uint32_t index;
    names chain;
  };
  // The arrays behind the initializer lists live as long as this table, so a chain must not be
  // kept beyond the function.
  const textSlot texts[] = {
      {exifImageDescription, {u"IFD0:ImageDescription"}},
      {exifSoftware, {u"IFD0:Software"}},
      {exifArtist, {u"IFD0:Artist"}},
      {exifCopyright, {u"IFD0:Copyright"}},
      {exifUserComment, {u"ExifIFD:UserComment"}},
      {exifUniqueImageID, {u"ExifIFD:ImageUniqueID", u"SigmaRaw:ImageUniqueID", u"Canon:ImageUniqueID"}},
  };
  for (const textSlot& t : texts) {
    found f(xml, t.chain);
    slot(&r->texts[t.index], f, overwrite);
  }

  // Exposure values alone make a record that holds data.
  if (!exifHasData(*r) && r->version == 0 &&
      (r->exposureTime.den || r->shutterSpeed.den || r->fNumber.den || r->focalLength || r->exposureBias != 0))
    r->version = 1;
  return stOk;
}

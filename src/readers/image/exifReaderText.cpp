// The EXIF field texts and numbers of a stored block, and the conversions of
// GPS coordinates between rationals, decimal degrees and texts.
#include <cmath>

#include "core/byteOrder.h"
#include "core/stringEdit.h"
#include "readers/image/exifReader.h"
#include "system/debug.h"

namespace {

// A quotient that is 0 for a zero denominator.
double ratio(uint16_t num, uint16_t den) { return den ? double(num) / den : 0; }
float ratioF(uint16_t num, uint16_t den) { return den ? float(num) / float(den) : 0.0f; }

// A block counts as filled when its version, its GPS version or its text total is non-zero. The
// length is tested first, so a shorter block is turned down before its header is read.
bool hasData(const uint8_t* block, uint32_t length) {
  return block && length >= exiHeaderSize &&
         (getBE32(block + exiVersion) || getBE32(block + exiGpsVersion) || getBE16(block + exiTextTotal));
}

// Degrees, minutes and seconds of both coordinates as text (the form of
// field 109); a reference of 0 shows as a blank.
strBlock dmsText(uint8_t refA, const double a[3], uint8_t refB, const double b[3]) {
  return strFormat(u"%c %.0f\u00B0 %.0f' %.3f\" , %c %.0f\u00B0 %.0f' %.3f\"", char(refA ? refA : ' '), a[0], a[1],
                   a[2], char(refB ? refB : ' '), b[0], b[1], b[2]);
}

// The three values of a stored group (six big-endian u16).
void storedDms(const uint8_t* p, double out[3]) {
  // Each value takes four bytes, the numerator and then the denominator, so the seconds (i = 2)
  // come from bytes 8 to 11.
  for (int i = 0; i < 3; ++i) out[i] = ratio(getBE16(p + 4 * i), getBE16(p + 4 * i + 2));
}

// The original date wins over the digitized one, and the plain date comes last; 0 means that the
// block has none of the three.
rwTime bestDate(const uint8_t* block) {
  rwTime t = getBE32(block + exiDateTimeOriginal);
  if (!t) t = getBE32(block + exiDateTimeDigitized);
  if (!t) t = getBE32(block + exiDateTime);
  return t;
}

// A negative format selects the field's default. Without a time the result is -1 and *out is not
// touched.
int16_t dateText(rwTime t, int32_t format, uint32_t defaultFormat, strBlock* out) {
  if (!t) return -1;
  *out = strFromRwTime(t, format < 0 ? defaultFormat : uint32_t(format), false);
  return 0;
}

// A version character counts as absent both as a zero byte and as the digit '0'.
bool isZeroOrDigitZero(uint8_t c) { return c == 0 || c == '0'; }

// Fractions are cut. A NaN fails both comparisons and gives 0, as negative values do, so the cast
// only sees values that fit.
uint16_t saturate16(double v) { return v >= 65535 ? 65535 : v > 0 ? static_cast<uint16_t>(v) : 0; }

}  // namespace

// Returns 0 with a new text in *out, which the caller has to free, or -1 when the field has no
// value. The text is assigned over *out without freeing an earlier one.
int16_t exifFieldText(const uint8_t* block, uint32_t length, uint32_t field, strBlock* out, int32_t format) {
  if (!out) {
    logErr(stInvalid, LOGSRC, __LINE__, field);
    return -1;
  }
  if (!hasData(block, length)) return -1;
  const uint8_t* p = block;
  switch (field) {
    case exifImageDescription:
    case exifMaker:
    case exifModel:
    case exifSoftware:
    case exifArtist:
    case exifCopyright:
    case exifUserComment:
    case exifUniqueImageID:
    case exifFieldDescriptionLine: {
      // The one-line description has no slot of its own: it reads the slot of the image
      // description and changes only the copy.
      uint32_t slot = field == exifFieldDescriptionLine ? exifImageDescription : field;
      uint16_t n = getBE16(p + exiSlotLengths + 2 * slot);
      uint32_t offset = exifStringOffset(block, length, int32_t(slot));
      // The slot's end is checked against the block length as well as the text area as a whole, so
      // a wrong length entry gives no text instead of a read past the block.
      if (!n || !exifTextsFit(block, length) || exiHeaderSize + offset + n > length) return -1;
      *out = strFromUtf8(p + exiHeaderSize + offset, n);
      if (field == exifFieldDescriptionLine) {
        // Line ends become CR first and blanks second, so a CR LF pair leaves one blank:
        // "one\r\ntwo\nthree" gives "one two three".
        strNewlinesToCR(out);
        strReplaceChar(out, u'\r', u' ');
      }
      return 0;
    }
    case exifLens: return -1;  // the stored block has eight slots
    case exifFieldFStop: {
      exifRational16 f{getBE16(p + exiFNumber), getBE16(p + exiFNumber + 2)};
      if (!f.num || !f.den) return -1;
      *out = strFormat(u"f%.1f", double(f.num) / f.den);
      return 0;
    }
    case exifFieldExposureTime: {
      exifRational16 t{getBE16(p + exiExposureTime), getBE16(p + exiExposureTime + 2)};
      if (!t.num || !t.den) return -1;
      // The order of the cases matters: 2/1 gives "2 sec.", 1/250 stays the fraction "1 / 250
      // sec.", and the rest is divided, so 25/10 gives "2.5 sec." and 10/10 gives "1.0 sec.".
      if (t.den == 1) *out = strFormat(u"%u sec.", uint32_t(t.num));
      else if (t.num < t.den) *out = strFormat(u"%u / %u sec.", uint32_t(t.num), uint32_t(t.den));
      else *out = strFormat(u"%.1f sec.", double(t.num) / t.den);
      return 0;
    }
    case exifFieldFocalLength: {
      uint32_t f = getBE32(p + exiFocalLength);
      if (!f) return -1;
      *out = strFormat(u"%li mm", int32_t(f));
      return 0;
    }
    case exifFieldIso: {
      uint16_t iso = getBE16(p + exiIso);
      if (!iso) return -1;
      *out = strFormat(u"%i", int32_t(iso));
      return 0;
    }
    case exifFieldVersion: {
      uint32_t v = getBE32(p + exiVersion);
      // exifTag sets version 1 merely to mark a record that has tags but no stated version, so it
      // has no text.
      if (v == 0 || v == 1) return -1;
      char c0 = char(v >> 24), c1 = char(v >> 16), c2 = char(v >> 8), c3 = char(v);
      // The third character is shown even when it is zero, the first and last only when they are
      // not: 0x30323331 gives "2.3.1", 0x30323330 gives "2.3" and 0x31320000 gives "1.2.0".
      if (!c2) c2 = '0';
      bool last = !isZeroOrDigitZero(uint8_t(c3));
      if (!isZeroOrDigitZero(uint8_t(c0)))
        *out = last ? strFormat(u"%c.%c.%c.%c", c0, c1, c2, c3) : strFormat(u"%c.%c.%c", c0, c1, c2);
      else
        *out = last ? strFormat(u"%c.%c.%c", c1, c2, c3) : strFormat(u"%c.%c", c1, c2);
      return 0;
    }
    case exifFieldDateTime: return dateText(getBE32(p + exiDateTime), format, cnvDateShortTime, out);
    case exifFieldDateTimeOriginal:
      return dateText(getBE32(p + exiDateTimeOriginal), format, cnvDateDotsTime, out);
    case exifFieldDateTimeDigitized:
      return dateText(getBE32(p + exiDateTimeDigitized), format, cnvDateDotsTime, out);
    case exifFieldBestDate: return dateText(bestDate(p), format, cnvDateShortTime, out);
    // The day fields pass a fixed format, so the caller's format has no effect on them.
    case exifFieldBestDay: return dateText(bestDate(p), cnvDateDayMonth, cnvDateDayMonth, out);
    case exifFieldOriginalDay:
      return dateText(getBE32(p + exiDateTimeOriginal), cnvDateDayMonth, cnvDateDayMonth, out);
    case exifFieldFlash: *out = strFromResource(p[exiFlash] ? exifStrDidFire : exifStrDidNotFire); return 0;
    case exifFieldGpsPosition:
    case exifFieldGpsDecimal: {
      // The denominators serve as marks of presence: exifDegreesToDms writes 10 and 1000 there
      // even for 0 degrees, while a group that was not filled holds 0.
      if (!getBE32(p + exiGpsVersion) || !getBE16(p + exiLatitude + 6) || !getBE16(p + exiLongitude + 10)) return -1;
      if (field == exifFieldGpsDecimal) {
        *out = strFormat(u"%f %f", double(exifGpsDegrees(p + exiLatitude)), double(exifGpsDegrees(p + exiLongitude)));
      } else {
        double a[3], b[3];
        storedDms(p + exiLatitude, a);
        storedDms(p + exiLongitude, b);
        *out = dmsText(p[exiLatitudeRef], a, p[exiLongitudeRef], b);
      }
      return 0;
    }
    case exifFieldGpsAltitude: {
      uint16_t num = getBE16(p + exiAltitude), den = getBE16(p + exiAltitude + 2);
      if (!getBE32(p + exiGpsVersion) || !num || !den) return -1;
      double metres = double(num) / den;
      *out = strFormat(u"%.1f m", p[exiBelowSea] ? -metres : metres);
      return 0;
    }
    case exifFieldGpsAzimuth:
    case exifFieldGpsTilt: {
      // One word holds both angles, the direction above the low seven bits and the tilt in them:
      // 34700 is 271 * 128 + 12. A direction of 0 still shows when the tilt is non-zero; only a
      // zero word counts as absent.
      uint16_t view = getBE16(p + exiViewWord);
      if (!view) return -1;
      *out = strFormat(u"%li\u00B0", int32_t(field == exifFieldGpsAzimuth ? view >> 7 : view & 0x7F));
      return 0;
    }
    // This is the one failure that writes to *out; a block without data has already returned
    // before the switch.
    default: *out = strFromView(u""); return -1;
  }
}

// Missing dates and fields without a number here give 0 with success, whereas a missing focal
// length or ISO gives 0 with -1. Without data *out is not written.
int16_t exifNumber(const uint8_t* block, uint32_t length, uint32_t field, uint32_t* out) {
  if (!out || !hasData(block, length)) return -1;
  switch (field) {
    case exifFieldFocalLength: *out = getBE32(block + exiFocalLength); return *out ? 0 : -1;
    case exifFieldIso: *out = getBE16(block + exiIso); return *out ? 0 : -1;
    case exifFieldBestDate:
    case exifFieldBestDay: *out = bestDate(block); return 0;
    default: *out = 0; return 0;
  }
}

// The group is six big-endian u16 followed by the reference at byte 12. 480/10, 70/10 and
// 30000/1000 with 'W' give -(48 + 7/60 + 30/3600) = -48.125.
float exifGpsDegrees(const uint8_t* g) {
  if (!g) return 0;
  float v = ratioF(getBE16(g), getBE16(g + 2)) + ratioF(getBE16(g + 4), getBE16(g + 6)) / 60.0f +
            ratioF(getBE16(g + 8), getBE16(g + 10)) / 3600.0f;
  return (g[12] == 'S' || g[12] == 'W') ? -v : v;
}

double exifGpsDegreesD(const exifCoordinate& c) {
  double v = double(ratioF(c.dms[0], c.dms[1])) + double(ratioF(c.dms[2], c.dms[3])) / 60.0 +
             double(ratioF(c.dms[4], c.dms[5])) / 3600.0;
  return (c.ref == 'S' || c.ref == 'W') ? -v : v;
}

// Stores the magnitude only: the sign is dropped and the reference left alone, so the caller has
// to set 'S' or 'W' itself.
void exifDegreesToDms(double degrees, exifCoordinate* group) {
  if (!group) return;
  double a = std::isfinite(degrees) ? std::fabs(degrees) : 0;
  double whole = std::floor(a);
  double minutes = (a - whole) * 60;
  double wholeMinutes = std::floor(minutes);
  double rest = minutes - wholeMinutes;
  group->dms[0] = saturate16(whole * 10);
  group->dms[1] = 10;
  group->dms[2] = saturate16(wholeMinutes * 10);
  group->dms[3] = 10;
  // The remaining fraction of a minute becomes thousandths of a second: 48.125 leaves 7.5 minutes,
  // and 0.5 * 60000 = 30000 stands for 30.000 seconds. The value stays within 60000 and so fits 16
  // bits.
  group->dms[4] = saturate16(std::trunc(rest * 60000));
  group->dms[5] = 1000;
}

void exifLatLongText(strBlock* out, double latitude, double longitude, bool shortForm) {
  if (!out) return;
  // Only a pair of zeros means no position; a single 0 is a real coordinate on the equator or the
  // prime meridian.
  if (latitude == 0 && longitude == 0) {
    *out = strFromView(u"");
    return;
  }
  exifCoordinate lat{}, lon{};
  if (latitude != 0) exifDegreesToDms(latitude, &lat);
  if (longitude != 0) exifDegreesToDms(longitude, &lon);
  // The divisors are fixed and not taken from the group, because a coordinate of 0 leaves its
  // group all zero, denominators included.
  double a[3] = {lat.dms[0] / 10.0, lat.dms[2] / 10.0, lat.dms[4] / 1000.0};
  double b[3] = {lon.dms[0] / 10.0, lon.dms[2] / 10.0, lon.dms[4] / 1000.0};
  uint8_t refA = latitude < 0 ? 'S' : 'N', refB = longitude < 0 ? 'W' : 'E';
  if (shortForm)
    *out = strFormat(u"%c %.0f\u00B0 %.0f', %c %.0f\u00B0 %.0f'", char(refA), a[0], a[1], char(refB), b[0], b[1]);
  else
    *out = dmsText(refA, a, refB, b);
}

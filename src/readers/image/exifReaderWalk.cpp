// The TIFF and EXIF walker: the directories of a TIFF structure read through
// the buffered reader, and the handlers that apply their entries to an EXIF
// record.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/byteOrder.h"
#include "core/stringEdit.h"
#include "core/stringSearch.h"
#include "readers/image/exifReader.h"
#include "system/debug.h"

namespace {

// EXIF tags kept from the main and EXIF directories.
enum : uint16_t {
  tagImageDescription = 270,
  tagMake = 271,
  tagModel = 272,
  tagOrientation = 274,
  tagSoftware = 305,
  tagDateTime = 306,
  tagArtist = 315,
  tagHostComputer = 316,
  tagCopyright = 33432,
  tagExposureTime = 33434,
  tagFNumber = 33437,
  tagIsoSpeed = 34855,
  tagExifVersion = 36864,
  tagDateTimeOriginal = 36867,
  tagDateTimeDigitized = 36868,
  tagShutterSpeed = 37377,
  tagExposureBias = 37380,
  tagSubjectDistance = 37382,
  tagFlash = 37385,
  tagFocalLength = 37386,
  tagUserComment = 37510,
  tagFocalLength35 = 41989,
  tagImageUniqueId = 42016,
  tagLensMake = 42035,
  tagLensModel = 42036,
};

// GPS tags.
enum : uint16_t {
  // These numbers have a meaning only inside the GPS directory, so the walker picks the handler by
  // directory and not by tag.
  gpsVersionId = 0,
  gpsLatitudeRef = 1,
  gpsLatitude = 2,
  gpsLongitudeRef = 3,
  gpsLongitude = 4,
  gpsAltitudeRef = 5,
  gpsAltitude = 6,
  gpsSatellites = 8,
  gpsImgDirection = 17,
  gpsDestDistanceRef = 25,
  gpsDestDistance = 26,
};

// The character codes that open an UNDEFINED UserComment.
constexpr uint64_t commentAscii = 0x4153434949000000;    // "ASCII" and three zero bytes
constexpr uint64_t commentUnicode = 0x554E49434F444500;  // "UNICODE" and a zero byte

bool isRational(uint16_t type) { return type == tiffRational || type == tiffSRational; }

// True when count bytes at the offset lie inside the file (64-bit, no wrap).
bool inFile(const rbReader* r, uint64_t offset, uint64_t count) {
  // The offset is compared first so that the subtraction cannot wrap: with a size of 100, 20 bytes
  // at 90 fail because only 10 are left.
  return offset <= r->fileSize && count <= r->fileSize - offset;
}

// The record takes over s and frees the text it replaces, so the caller must not free s
// afterwards.
void setText(exifInfoRecord* info, uint32_t slot, strBlock s) {
  memFreeDA(&info->texts[slot]);
  info->texts[slot] = s;
}

// The value's text: inline for up to four bytes, else at base + value.
strBlock entryText(rbReader* r, const exifEntry& e, const exifWalkState& w) {
  return exifReadString(r, w.base + e.value, e.count, e.count <= 4 ? e.raw : nullptr, exifText::utf8);
}

// A UTF-16 text of n bytes in the given order (a byte-order mark at the start
// decides instead), up to its first zero unit.
strBlock utf16Text(const uint8_t* p, size_t n, bool bigEndian) {
  // The mark itself is skipped, so it does not become part of the text.
  if (n >= 2 && (p[0] == 0xFE && p[1] == 0xFF)) bigEndian = true, p += 2, n -= 2;
  else if (n >= 2 && (p[0] == 0xFF && p[1] == 0xFE)) bigEndian = false, p += 2, n -= 2;
  std::u16string units;
  units.reserve(n / 2);
  // An odd last byte is left out: five bytes give at most two units.
  for (size_t i = 0; i + 1 < n; i += 2) {
    char16_t c = static_cast<char16_t>(get16(p + i, bigEndian));
    if (!c) break;
    units.push_back(c);
  }
  return strFromView(units);
}

// Replaces the comment only when its type and character code are known; on every early return the
// earlier text stays.
void userComment(const exifEntry& e, exifInfoRecord* info, rbReader* r, const exifWalkState& w) {
  if (e.type == tiffAscii) {
    setText(info, exifUserComment, entryText(r, e, w));
    return;
  }
  if (e.type != tiffUndefined || e.count < 8) return;  // too short to hold its character code
  uint64_t code = 0;
  // Read big-endian whatever the order of the file, since the code is a run of characters and the
  // constants are written in that order. With at least eight bytes the value field is an offset,
  // not the data.
  if (rbReadU64BE(r, w.base + e.value, &code) != stOk) return;
  exifText enc;
  if (code == commentAscii || code == 0) enc = exifText::utf8;
  else if (code == commentUnicode) enc = w.bigEndian ? exifText::utf16be : exifText::utf16le;
  else return;  // JIS and unknown codes: the text stays as it was
  // The text starts after the eight bytes of the code. A count of exactly 8 leaves nothing to read
  // and sets an empty comment.
  setText(info, exifUserComment, exifReadString(r, w.base + e.value + 8, e.count - 8, nullptr, enc));
}

// Brings the version into the form 0x30323331 for "0231", the first character in the top byte,
// which exifFieldText relies on.
void exifVersion(const exifEntry& e, exifInfoRecord* info, rbReader* r, const exifWalkState& w) {
  // Four characters in the value field; some writers store a terminated
  // text of five bytes elsewhere: its first four then.
  uint32_t v = e.value;
  uint8_t b[4];
  // A failed read gives version 0, which exifTag then raises to its marker 1.
  if (e.count > 4) v = rbRead(r, w.base + e.value, 4, b) == stOk ? get32(b, w.bigEndian) : 0;
  uint32_t reversed = __builtin_bswap32(v);
  uint8_t top = uint8_t(v >> 24);
  uint16_t top2 = uint16_t(v >> 16);
  // A little-endian file reads "0231" as 0x31333230, so its number is swapped. In a big-endian
  // file it stays, unless its top bytes suggest reversed characters: 0x31333230 starts with '1'
  // and becomes 0x30323331.
  uint32_t version = (!w.bigEndian || top == '1' || top2 == 0x3031 || top2 == 0x3030) ? reversed : v;
  info->version = version;
  logFmt(logDetail, LOGSRC, __LINE__, "EXIF Version: %lu:%s|%#010lx<>%#010lx => %#010lx", uint32_t(e.type),
         w.bigEndian ? "yes" : "no", v, reversed, version);
}

// A double to an unsigned 32-bit number, cut and saturating.
uint32_t toU32(double v) {
  // Written as a negation so that a NaN gives 0 too; together with the upper limit this keeps the
  // cast in range.
  if (!(v > 0)) return 0;
  return v >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
}

// The visited directories, sorted.
bool markVisited(std::vector<uint32_t>* visited, uint32_t offset) {
  // Returns false for an offset seen before, which keeps directories that point at each other from
  // being walked in a loop. The insertion keeps the list sorted, as the binary search needs.
  auto it = std::lower_bound(visited->begin(), visited->end(), offset);
  if (it != visited->end() && *it == offset) return false;
  visited->insert(it, offset);
  return true;
}

}  // namespace

// An entry has twelve bytes: tag, type, count and value field. When the read fails, *e is left
// unchanged.
statusCode exifReadEntry(rbReader* r, uint64_t offset, bool bigEndian, exifEntry* e) {
  uint8_t b[12];
  statusCode st = rbRead(r, offset, 12, b);
  if (st != stOk) return st;
  e->tag = get16(b, bigEndian);
  e->type = get16(b + 2, bigEndian);
  e->count = get32(b + 4, bigEndian);
  e->value = get32(b + 8, bigEndian);
  // The value field is also kept in file order, because short numbers and texts stored inline
  // cannot be taken from the converted number without knowing the order.
  std::memcpy(e->raw, b + 8, 4);
  return stOk;
}

uint32_t exifShortValue(const exifEntry& e, bool bigEndian) {
  // Taken from the value field's bytes in file order, so that the first
  // value is picked in both byte orders.
  if (e.type == tiffByte && e.count == 1) return e.raw[0];
  // A big-endian 3200 lies in the field as 0C 80 00 00: its first two bytes give 3200, while
  // e.value would be 0x0C800000. Of two values the first is used.
  if (e.type == tiffShort && (e.count == 1 || e.count == 2)) return get16(e.raw, bigEndian);
  if (e.type == tiffLong && e.count == 1) return e.value;
  return 0;
}

// Up to four bytes come from valueField, with enc playing no part. A null valueField forces a read
// from the file even for a short count, as the user comment needs.
strBlock exifReadString(rbReader* r, uint64_t offset, uint32_t count, const uint8_t* valueField, exifText enc) {
  if (count <= 4 && valueField) {
    strBlock s = strFromUtf8(valueField, count);
    strRemoveControlChars(&s);
    return s;
  }
  // The whole stated count has to lie inside the file, so a count running past the end gives an
  // empty text and not a shortened one.
  if (!r || !count || !inFile(r, offset, count)) return strBlock{};
  // Limits the memory that a large count can claim; longer texts are cut.
  uint32_t n = std::min(count, exifMaxTextBytes);
  std::vector<uint8_t> bytes(n);
  if (rbRead(r, offset, n, bytes.data()) != stOk) return strBlock{};
  if (enc == exifText::utf8) {
    // The text ends at its first zero byte, or at n when it has none.
    size_t len = std::find(bytes.begin(), bytes.end(), 0) - bytes.begin();
    return strFromUtf8(bytes.data(), len);
  }
  return utf16Text(bytes.data(), n, enc == exifText::utf16be);
}

// Sets *date from a text such as "2019:12:31 23:59:07", or to 0 when there is no usable one. The
// packed date is optional and changes only if the checks below allow it.
void exifReadDate(rbReader* r, uint64_t offset, uint32_t count, rwTime* date, packedDate* packed, bool overwrite) {
  // One byte longer than the longest accepted text and zeroed, so fields beyond a short text read
  // as 0.
  char t[21] = {};
  if (!date) return;
  // Up to four bytes would sit in the value field itself, so the offset would not lead to a text.
  if (count <= 4 || count > 20 || rbRead(r, offset, count, t) != stOk || (t[0] != '1' && t[0] != '2')) {
    *date = 0;
    return;
  }
  // Fixed positions, each a decimal number whatever the separators.
  auto number = [&t](int from, int len) {
    // Leading blanks are skipped and the first other character ends the number, so " 7" gives 7
    // and a blank field gives 0.
    int v = 0, i = from;
    while (i < from + len && t[i] == ' ') ++i;
    for (; i < from + len && t[i] >= '0' && t[i] <= '9'; ++i) v = v * 10 + (t[i] - '0');
    return v;
  };
  int year = number(0, 4), month = number(5, 2), day = number(8, 2);
  // A leap second of 60 is stored as 59.
  int hour = number(11, 2), minute = number(14, 2), second = std::min(number(17, 2), 59);
  *date = cnvFields2RwTime(year, month, day, hour, minute, second);
  // A zero month or a year after the present one leaves the packed date as it was, though *date
  // has already been set.
  if (!packed || month == 0 || year > cnvRwTimeYear(cnvNowRwTime(true))) return;
  // A time of 0 blocks the packed date only from 1970 on; an earlier year is kept even when the
  // conversion gave 0.
  if (!*date && year >= 1970) return;
  // A non-zero month marks the packed date as filled, and only a caller with overwrite set may
  // replace it.
  if (packed->month && !overwrite) return;
  packed->year = uint16_t(year);
  packed->month = uint8_t(month), packed->day = uint8_t(day);
  packed->hour = uint8_t(hour), packed->minute = uint8_t(minute), packed->second = uint8_t(second);
  packed->zero = 0;
}

// Fits a 32-bit rational into two 16-bit halves, keeping the quotient roughly the same. A failed
// read or a zero denominator gives 0/0, so callers can test den.
exifRational16 exifReadRational16(rbReader* r, uint64_t offset, bool bigEndian, bool isSigned) {
  uint8_t b[8];
  if (rbRead(r, offset, 8, b) != stOk) return {0, 0};
  uint32_t num = get32(b, bigEndian), den = get32(b + 4, bigEndian);
  if (!den) return {0, 0};
  double n = isSigned ? double(int32_t(num)) : double(num);
  double d = isSigned ? double(int32_t(den)) : double(den);
  // Larger numerators are brought down to 32512 and the denominator shrinks by the same factor:
  // 65024/1000 becomes 32512/500. Negative numbers and those from 2^31 up skip this step and meet
  // the limit below.
  if (int32_t(num) > 32512) {
    float factor = float(num) / 32512.0f;
    n = std::trunc(float(num) / factor);
    d = std::trunc(float(d) / factor);
  }
  // What still does not fit 16 bits is scaled by the larger magnitude.
  double limit = isSigned ? 32767 : 65535;
  // For an unsigned 1/100000 the denominator becomes 65535 and the numerator is cut to 0, which
  // the next step raises to 1, giving 1/65535.
  if (std::fabs(n) > limit || std::fabs(d) > limit) {
    if (std::fabs(n) >= std::fabs(d)) {
      d = std::trunc(d * limit / std::fabs(n));
      n = std::copysign(limit, n);
    } else {
      n = std::trunc(n * limit / std::fabs(d));
      d = std::copysign(limit, d);
    }
  }
  // A non-zero number never becomes 0 by the scaling.
  if (n == 0 && num != 0) n = (isSigned && int32_t(num) < 0) ? -1 : 1;
  // A denominator scaled down to 0 becomes 1 or -1, so that a valid rational does not look like a
  // missing one.
  if (d == 0) d = (isSigned && int32_t(den) < 0) ? -1 : 1;
  // The step through int32_t keeps negative values defined: -1 becomes 0xFFFF, which a caller
  // reads back through int16_t.
  auto bits = [](double v) { return static_cast<uint16_t>(static_cast<int32_t>(v)); };
  return {bits(n), bits(d)};
}

// Treats both halves as unsigned; a failed read or a zero denominator gives 0.
double exifReadRationalD(rbReader* r, uint64_t offset, bool bigEndian) {
  uint8_t b[8];
  if (rbRead(r, offset, 8, b) != stOk) return 0;
  uint32_t num = get32(b, bigEndian), den = get32(b + 4, bigEndian);
  return den ? double(num) / double(den) : 0;
}

// Adds up three rationals eight bytes apart and splits the sum again, so decimal minutes are
// normalised: 48/1, 75/10 and 0/1 give 48.125 and are stored as 48 degrees, 7 minutes, 30 seconds.
void exifReadGpsCoordinate(rbReader* r, uint64_t offset, bool bigEndian, exifCoordinate* group) {
  double v = exifReadRationalD(r, offset, bigEndian) + exifReadRationalD(r, offset + 8, bigEndian) / 60 +
             exifReadRationalD(r, offset + 16, bigEndian) / 3600;
  // A coordinate of 0 (the equator, the prime meridian) is stored as 0/10
  // 0/10 0/1000 like any other, so that the position counts; degrees without
  // a denominator are no coordinate.
  if (group && (v != 0 || exifReadRational16(r, offset, bigEndian).den != 0)) exifDegreesToDms(v, group);
}

// Applies one entry of a main or EXIF directory to the record. Entries of an unexpected type leave
// their field alone, but a tag with a case here still marks the record as having EXIF data.
void exifTag(const exifEntry& e, uint32_t shortValue, exifInfoRecord* info, rbReader* r, const exifWalkState& w) {
  if (!info) return;
  // Meaningful only for values too long for the value field; inline values come from shortValue or
  // from the raw bytes.
  uint64_t at = w.base + e.value;
  bool ascii = e.type == tiffAscii;
  switch (e.tag) {
    case tagImageDescription:
    case tagMake:
    case tagModel:
    case tagSoftware:
    case tagArtist:
    case tagCopyright:
    case tagImageUniqueId: {
      if (!ascii) break;
      uint32_t slot = e.tag == tagImageDescription ? exifImageDescription
                      : e.tag == tagMake           ? exifMaker
                      : e.tag == tagModel          ? exifModel
                      : e.tag == tagSoftware       ? exifSoftware
                      : e.tag == tagArtist         ? exifArtist
                      : e.tag == tagCopyright      ? exifCopyright
                                                   : exifUniqueImageID;
      setText(info, slot, entryText(r, e, w));
      break;
    }
    case tagOrientation:
      // The first directory that states an orientation holds it: a later
      // directory of the chain describes the thumbnail or another page, and
      // its turn is not the picture's (a camera may say 1 in IFD0 and 8 in
      // IFD1). A later one fills in only when none was stated before.
      if (e.type == tiffShort && info->orientation == 0 && shortValue >= 1 && shortValue <= 8)
        info->orientation = static_cast<uint16_t>(shortValue);
      break;
    case tagDateTime:
      if (ascii) exifReadDate(r, at, e.count, &info->dateTime, &info->captureDate, false);
      break;
    case tagDateTimeOriginal:
      // The original date replaces the capture date whichever tag comes first, while the other two
      // dates only fill an empty one.
      if (ascii) exifReadDate(r, at, e.count, &info->dateTimeOriginal, &info->captureDate, true);
      break;
    case tagDateTimeDigitized:
      if (ascii) exifReadDate(r, at, e.count, &info->dateTimeDigitized, &info->captureDate, false);
      break;
    case tagExposureTime:
      if (isRational(e.type)) {
        exifRational16 t = exifReadRational16(r, at, w.bigEndian, e.type == tiffSRational);
        // Fractions of a second are reduced to a numerator of 1, with the denominator cut: 10/2500
        // becomes 1/250.
        if (t.num > 1 && t.den != 1 && t.num < t.den) t = {1, static_cast<uint16_t>(t.den / t.num)};
        info->exposureTime = t;
      }
      break;
    case tagFNumber:
      if (isRational(e.type)) info->fNumber = exifReadRational16(r, at, w.bigEndian, e.type == tiffSRational);
      break;
    case tagShutterSpeed:
      if (isRational(e.type)) info->shutterSpeed = exifReadRational16(r, at, w.bigEndian, e.type == tiffSRational);
      break;
    case tagSubjectDistance:
      if (isRational(e.type))
        info->subjectDistance = exifReadRational16(r, at, w.bigEndian, e.type == tiffSRational);
      break;
    case tagExposureBias:
      if (isRational(e.type)) {
        exifRational16 b = exifReadRational16(r, at, w.bigEndian, true);
        // Both halves are read back as signed, so 0xFFFF/3 gives minus a third.
        info->exposureBias = b.den ? float(int16_t(b.num)) / float(int16_t(b.den)) : 0;
      }
      break;
    case tagFocalLength:
      if (isRational(e.type)) {
        exifRational16 f = exifReadRational16(r, at, w.bigEndian, e.type == tiffSRational);
        // Whole millimetres, cut: 355/10 gives 35. Without a denominator the earlier value stays.
        if (f.den) info->focalLength = f.num / f.den;
      }
      break;
    case tagIsoSpeed: info->iso = static_cast<uint16_t>(shortValue); break;
    // Bit 0 tells whether the flash fired; the other bits describe its mode, so 16 counts as not
    // fired and 25 as fired.
    case tagFlash: info->flashFired = shortValue & 1; break;
    case tagExifVersion: exifVersion(e, info, r, w); break;
    case tagUserComment: userComment(e, info, r, w); break;
    case tagLensMake:
    case tagLensModel: {
      if (!ascii) break;
      // Maker and model share one text with the maker in front, whichever tag comes first. An
      // empty part is freed here, and the first non-empty one becomes the text itself.
      strBlock part = entryText(r, e, w);
      strBlock* lens = &info->texts[exifLens];
      if (!strLength(part)) {
        memFreeDA(&part);
      } else if (!strLength(*lens)) {
        setText(info, exifLens, part);
      } else if (e.tag == tagLensMake) {
        // The blank goes in front before the maker does: "Model" becomes " Model" and then "Maker
        // Model".
        strPrependWide(lens, u" ");
        strPrepend(lens, part, true);
      } else {
        strAppendWide(lens, u" ");
        strAppend(lens, part, true);
      }
      break;
    }
    case tagHostComputer:
    // These tags store nothing, but they break instead of returning, so they too mark the record
    // below.
    case tagFocalLength35: break;
    default: return;  // not a tag of the table: no effect
  }
  // A version of 1 lets the stored block count as filled even if no version tag was met; a real
  // version replaces it later.
  if (!info->version) info->version = 1;
}

void exifGpsTag(const exifEntry& e, exifInfoRecord* info, rbReader* r, const exifWalkState& w) {
  if (!info) return;
  // An entry of the GPS directory marks the record as having GPS data, even when its tag is not
  // handled below.
  if (!info->gpsVersion) info->gpsVersion = 1;
  uint64_t at = w.base + e.value;
  bool ascii = e.type == tiffAscii;
  switch (e.tag) {
    case gpsVersionId: info->gpsVersion = e.value; break;
    case gpsLatitudeRef:
      // The reference is a single letter at the start of the value field, so it is taken from the
      // raw bytes and needs no byte order.
      if (ascii) info->latitude.ref = e.raw[0];
      break;
    case gpsLongitudeRef:
      if (ascii) info->longitude.ref = e.raw[0];
      break;
    case gpsLatitude:
      if (isRational(e.type)) exifReadGpsCoordinate(r, at, w.bigEndian, &info->latitude);
      break;
    case gpsLongitude:
      if (isRational(e.type)) exifReadGpsCoordinate(r, at, w.bigEndian, &info->longitude);
      break;
    // Tested as a whole for non-zero, so it does not matter where the byte order puts the flag.
    case gpsAltitudeRef: info->altitudeBelowSea = e.value != 0; break;
    case gpsAltitude:
      if (isRational(e.type)) info->altitude = exifReadRational16(r, at, w.bigEndian, e.type == tiffSRational);
      break;
    case gpsSatellites: {
      if (!ascii) break;
      strBlock s = entryText(r, e, w);
      // A tilt is looked for in the satellites text: "Tilt:12" sets it to 12, with the prefix
      // matched in either case. At least one character has to follow the prefix.
      if (strLength(s) > 5) {
        std::u16string_view v = strView(s);
        std::u16string head(v.substr(0, 5));
        for (char16_t& c : head) c = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
        if (head == u"tilt:") info->tilt = strToDouble(strFromView(v.substr(5), true), true);
      }
      // Freed only here, because v is a view into s.
      memFreeDA(&s);
      break;
    }
    case gpsImgDirection:
      if (isRational(e.type)) {
        exifRational16 d = exifReadRational16(r, at, w.bigEndian, e.type == tiffSRational);
        // A denominator above 16000 is taken as byte-swapped, and both halves are turned round:
        // 25600 (0x6400) becomes 100.
        if (d.den > 16000) d = {__builtin_bswap16(d.num), __builtin_bswap16(d.den)};
        float direction = d.den ? float(d.num) / float(d.den) : 0;
        // One turn is taken off, so 370 gives 10; exactly 360 stays.
        info->direction = direction > 360 ? direction - 360 : direction;
      }
      break;
    case gpsDestDistanceRef:
      // The first letter goes into the low byte, where the distance case looks for its unit.
      if (ascii) info->distanceRef = static_cast<int16_t>(e.raw[0] | e.raw[1] << 8);
      break;
    case gpsDestDistance:
      if (isRational(e.type)) {
        double v = exifReadRationalD(r, at, w.bigEndian);
        // Relies on the reference having been applied earlier, as it is when entries stand in
        // ascending tag order (25 before 26).
        uint8_t unit = uint8_t(info->distanceRef & 0xFF);
        uint32_t m = unit == 'K' ? toU32(v * 1000) : unit == 'M' ? toU32(v * 1609.344) : unit == 'N' ? toU32(v * 1852) : 0;
        // Stored in whole metres: 1.5 with unit 'M' gives 2414. A missing or unknown unit leaves m
        // at 0, and the number is then taken as kilometres.
        info->distance = m ? m : toU32(v * 1000);
      }
      break;
    default: break;
  }
}

// Walks the chain of main directories first, then the EXIF directory and last the GPS one,
// collecting into a local record. Offsets in the structure count from base. The result replaces
// *out even when the header is not valid, so out must hold a record that can be freed.
void exifParseTiff(rbReader* r, uint64_t base, exifInfoRecord* out) {
  exifInfoRecord info{};
  exifWalkState w{};
  w.base = base;
  uint8_t header[8];
  if (rbRead(r, base, 8, header) == stOk && (std::memcmp(header, "II", 2) == 0 || std::memcmp(header, "MM", 2) == 0)) {
    w.bigEndian = header[0] == 'M';
    info.bigEndian = w.bigEndian;
    if (get16(header + 2, w.bigEndian) == 42) {
      std::vector<uint32_t> visited;
      // Both counters run over the whole walk, not per directory, so many small directories cannot
      // get round the limits.
      uint32_t directories = 0, entries = 0;
      w.directory = get32(header + 4, w.bigEndian);
      for (;;) {
        bool chainGoesOn = false;
        // A directory seen before is not read again; the walk goes on with the pending ones.
        if (markVisited(&visited, w.directory)) {
          if (++directories > exifMaxDirectories) {
            logFmt(logDetail, LOGSRC, __LINE__, "EXIF: walk ended after %lu directories", exifMaxDirectories);
            break;
          }
          uint64_t at = base + w.directory;
          uint16_t count = 0;
          uint8_t cb[2];
          if (rbRead(r, at, 2, cb) != stOk) break;
          count = get16(cb, w.bigEndian);
          // Checked before the entries are read, so a directory that would pass the limit is left
          // out as a whole.
          if (entries + count > exifMaxEntries) {
            logFmt(logDetail, LOGSRC, __LINE__, "EXIF: walk ended after %lu entries", entries);
            break;
          }
          entries += count;
          int exifPointers = 0, gpsPointers = 0;
          bool failed = false;
          for (uint32_t i = 0; i < count && !failed; ++i) {
            exifEntry e{};
            if (exifReadEntry(r, at + 2 + 12 * uint64_t(i), w.bigEndian, &e) != stOk) {
              failed = true;
              break;
            }
            // The pointers are only noted here and followed once the current chain has ended; if
            // one is repeated, the last counts.
            if (e.tag == tiffTagExifIfd) w.pendingExif = e.value, ++exifPointers;
            if (e.tag == tiffTagGpsIfd) w.pendingGps = e.value, ++gpsPointers;
            if (w.gpsMode) exifGpsTag(e, &info, r, w);
            else exifTag(e, exifShortValue(e, w.bigEndian), &info, r, w);
          }
          // A failed read ends the whole walk, pending directories included, but what was
          // collected so far is kept.
          if (failed) break;
          uint8_t nb[4];
          // The position just after the entries, relative to base: a directory at 8 with 3 entries
          // ends at 8 + 2 + 36 = 46, so the next one must start at 46 or later.
          uint64_t end = uint64_t(w.directory) + 2 + 12 * uint64_t(count);
          if (rbRead(r, base + end, 4, nb) != stOk) break;
          uint32_t next = get32(nb, w.bigEndian);
          if (count || exifPointers || gpsPointers)
            logFmt(logDetail, LOGSRC, __LINE__, "EXIF: processed EXIF data (%lu-%d|%d|%d-%lu)", w.pendingExif,
                   int(count), exifPointers, gpsPointers, next);
          // A next directory that lies before the end of this one ends the chain.
          if (next != 0 && next >= end) {
            w.directory = next;
            chainGoesOn = true;
          }
        }
        if (chainGoesOn) continue;
        if (w.pendingExif) {
          w.directory = w.pendingExif;
          // Cleared before the directory is read, so a pointer found there counts as new and a
          // used one is not taken again.
          w.pendingExif = 0;
        } else if (w.pendingGps) {
          w.directory = w.pendingGps;
          w.pendingGps = 0;
          // Stays on for the rest of the walk, so the GPS directory has to come after the EXIF
          // one.
          w.gpsMode = true;
        } else {
          break;
        }
      }
    }
  }
  if (out) {
    // The old texts are freed before the assignment hands the new ones over to *out; info must not
    // be freed on this path.
    exifFreeInfo(out);
    *out = info;
  } else {
    exifFreeInfo(&info);
  }
}

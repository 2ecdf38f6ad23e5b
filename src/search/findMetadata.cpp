// The tests of the stored metadata records: rating, keywords, persons and
// annotations, IPTC texts and dates, EXIF values with the GPS position, photo
// shape, size, depth and previews, similar photos, video, resolution, audio
// and duration. A row of these attributes whose operator has no test here
// gets none, so that the compilation refuses it (it is never dropped).
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

#include "core/byteOrder.h"
#include "core/itemEntries.h"
#include "core/serviceTable.h"
#include "core/stringEngine.h"
#include "core/stringList.h"
#include "database/dbHooks.h"
#include "database/dbItemIptc.h"
#include "database/dbItems.h"
#include "readers/image/exifReader.h"
#include "readers/image/iptcReader.h"
#include "readers/image/mediaInfo.h"
#include "readers/media/miVideoTexts.h"
#include "readers/media/mp3tags.h"
#include "search/findEngine.h"

namespace {

using view = std::u16string_view;

// Date values count minutes, so one day is 1440 of them. The constant is 64 bits wide, which makes
// window sums such as value + minutesPerDay run in 64 bits instead of wrapping near the top of a
// 32-bit time.
constexpr uint64_t minutesPerDay = 1440;

enum : int16_t { opContains = 0, opBegins = 1, opEnds = 2, opIs = 3, opIsNot = 4, opLacks = 5 };

// The IPTC, EXIF, audio tag and media-info fields are read through these two, high byte first and
// byte by byte, so an odd address does no harm. Tagged values are stored differently and are
// copied with memcpy in machine order; the two ways must not be swapped.
uint16_t be16At(const uint8_t* b) { return uint16_t(b[0] << 8 | b[1]); }
uint32_t be32At(const uint8_t* b) {
  return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

// Selector 0 is equal, 1 is less and other values are greater; fndeDurationTest hands its operator
// straight in as the selector. Both sides are unsigned, so the row's number has to be
// non-negative: -1 would become 2^64 - 1.
bool compare(uint64_t v, int which, const findCriterion* c) {
  const uint64_t n = uint64_t(c->number);
  switch (which) {
    case 0: return v == n;
    case 1: return v < n;
    default: return v > n;
  }
}

// "##" and "@@" (the values for an empty and a non-empty field).
bool isEmptyMark(const findCriterion* c) {
  const view v = strView(c->value);
  return v.size() == 2 && v[0] == u'#' && v[1] == u'#';
}
bool isFilledMark(const findCriterion* c) {
  const view v = strView(c->value);
  return v.size() == 2 && v[0] == u'@' && v[1] == u'@';
}

// Each line of a text (cut at every CR or LF), until the visitor says stop.
template <class F>
bool anyLine(const uint8_t* bytes, uint32_t length, F&& f) {
  // The loop runs one step past the last byte so that the end of the text closes the last line
  // too. Empty lines are skipped, which also makes CR LF count as one cut: "a\r\nb" visits "a" at
  // 1, finds nothing between CR and LF at 2, and visits "b" at 4.
  uint32_t start = 0;
  for (uint32_t i = 0; i <= length; ++i) {
    if (i < length && bytes[i] != '\r' && bytes[i] != '\n') continue;
    if (i > start && f(bytes + start, i - start)) return true;
    start = i + 1;
  }
  return false;
}

// One whole line has to equal the criterion's text, so a keyword "sea" is not found in the line
// "seaside". Negated operators negate this result over the entire text, not line by line.
bool lineIs(const uint8_t* bytes, uint32_t length, const findCriterion* c, bool utf8) {
  return anyLine(bytes, length,
                 [&](const uint8_t* l, uint32_t n) { return fndeTextOp(opIs, l, n, c, utf8); });
}

// ---- the IPTC record ----------------------------------------------------------------------------------

// A readable IPTC record: its sixteen texts and six blocks lie within its
// text area, and the area within the entry.
struct iptcView {
  const uint8_t* r = nullptr;
  uint32_t total = 0;
  bool utf8 = false;

  // The view stays false unless the type, the magic, the header length and both length sums hold.
  // Callers test it before they call text or date, which do no checking of their own and would
  // read through the null record pointer.
  iptcView(uint32_t type, uint32_t length, const uint8_t* bytes) {
    if (type != ieIptc || !bytes || length < iptHeaderSize || be32At(bytes) != iptcMagic) return;
    const uint32_t area = be32At(bytes + iptTotal);
    // The sum is taken in 64 bits: an area near 2^32 would otherwise wrap to a small number and
    // pass the test against the entry's length.
    if (iptHeaderSize + uint64_t(area) > length) return;
    // The 22 stored lengths are added up once here. Since their sum stays within the area, and the
    // area within the entry, text can return a start and length for any of these texts without
    // another bounds test.
    uint64_t sum = 0;
    for (uint32_t i = 0; i < iptcFields + iptcBlocks; ++i) sum += be16At(bytes + iptFieldLengths + 2 * i);
    if (sum > area) return;
    r = bytes;
    total = area;
    utf8 = (be16At(bytes + iptFlags) & iptcFlagUtf8) != 0;
  }
  explicit operator bool() const { return r != nullptr; }

  // Text i: 0-15 the fields, 16-21 the blocks (colour profile, location,
  // usage terms, persons, annotations, hierarchical keywords).
  const uint8_t* text(uint32_t i, uint32_t* n) const {
    // The record stores lengths but no offsets, so the start of a text is the sum of the lengths
    // before it. With lengths 5, 0 and 7, text 2 starts 5 bytes into the area and is 7 bytes long.
    uint32_t at = 0;
    for (uint32_t k = 0; k < i; ++k) at += be16At(r + iptFieldLengths + 2 * k);
    *n = be16At(r + iptFieldLengths + 2 * i);
    return r + iptHeaderSize + at;
  }
  // The blocks are UTF-8 in every record; the fields say their form.
  bool utf8Of(uint32_t i) const { return i >= iptcFields || utf8; }
  rwTime date() const { return be32At(r + iptCreated); }
};

enum : uint32_t {
  iptKeywords = 14,
  iptLocationBlock = iptcFields + 1,
  iptUsageBlock = iptcFields + 2,
  iptPersonsBlock = iptcFields + 3,
  iptAnnotationsBlock = iptcFields + 4,
  iptPathsBlock = iptcFields + 5,
};

// The keyword field a row looks at: the hierarchical block for a path value.
uint32_t keywordField(const findCriterion* c) { return c->hasKeywordPath ? iptPathsBlock : iptKeywords; }

// A text of the item as the criterion's text is held: UTF-8 units.
bool textOnView(int16_t op, view t, const findCriterion* c) {
  // The converted text lives only until this function returns, which is enough because the
  // comparison gives back a plain bool.
  const std::string u = strViewToUtf8(t);
  return fndeTextOp(op, reinterpret_cast<const uint8_t*>(u.data()), uint32_t(u.size()), c, true);
}

// The keyword text entry (10) of the item, for the IPTC side's negations.
bool keywordTextOf(const findCriterion* c, const uint8_t** bytes, uint32_t* n) {
  // The entry counts only when it has bytes; an empty keyword text takes no part in the negations
  // of fndeIptcKeywordTest.
  return fndeItemEntry(c, ieTags, bytes, n) && *n > 0;
}

// ---- dates ---------------------------------------------------------------------------------------------

// The season of a month by its operator code (winter 5347 .. autumn 5350).
bool inSeason(uint16_t month, int64_t code) {
  // The seasons are calendar quarters. Month 4 gives (4 - 1) / 3 = 1, which is the second code,
  // opExifWinter + 1; months 1 to 3 give 0 and months 10 to 12 give 3. The range tests come first,
  // so month 0 of an unset date has no season.
  if (code < opExifWinter || code > opExifAutumn || month < 1 || month > 12) return false;
  return (month - 1) / 3 == code - opExifWinter;
}

// The EXIF date: the first set of the original, the file and the digitised
// date.
rwTime exifDateOf(const uint8_t* r) {
  // The order is the priority: the first date that is not 0 wins, even when a later one differs.
  // The offsets are read without a length check, so the record must have passed isExif before.
  for (uint32_t at : {uint32_t(exiDateTimeOriginal), uint32_t(exiDateTime), uint32_t(exiDateTimeDigitized)})
    if (const uint32_t d = be32At(r + at)) return d;
  return 0;
}

// The date operators of attribute 10 on a rwTime: days are half-open, and
// the recent days run from the start up to the end of today.
bool exifDateTest(rwTime date, const findCriterion* c) {
  // A date of 0 means undated. The operators that an undated photo could meet by accident test for
  // it explicitly; "later than" (16) needs no such test, since 0 is not greater than any unsigned
  // value.
  const uint64_t value = c->dateValue;
  const dateRecord d = cnvRwTimeToRecord(date);
  const dateRecord& p = c->dateParts;
  switch (c->op) {
    case 13: return date != 0 && date >= value && date < value + minutesPerDay;
    case 14:
    case 21: return date != 0 && d.month == p.month && d.day == p.day;
    case 15: return date != 0 && date < value;
    case 16: return date > value;
    case 22: {
      // The number counts further days after the first. With 0 the window is the starting day
      // alone, value up to value + 1440; with 6 it is seven days, 10080 minutes. The sum is formed
      // in 64 bits and the end itself is outside.
      const uint64_t days = uint32_t(c->number);
      return date != 0 && date >= value && date < value + (days + 1) * minutesPerDay;
    }
    // An undated photo matches a year row only when the row's year is 0; without this branch its
    // converted date would be compared as if it were a real one.
    case 17: return date == 0 ? p.year == 0 : d.year == p.year;
    case 18: return date != 0 && d.month == p.month && d.year == p.year;
    case 19: return date != 0 && d.month == p.month;
    case opExifInSeason: return date != 0 && inSeason(d.month, c->number);
    case 23: return date == 0;
    case 100: return date != 0 && date == value;
    default:
      // A season can be asked for in two ways: opExifInSeason carries the season code in the
      // number, while here the operator itself is that code. Both end in inSeason.
      if (c->op >= opExifWinter && c->op <= opExifAutumn) return date != 0 && inSeason(d.month, c->op);
      return false;
  }
}

// ---- GPS -------------------------------------------------------------------------------------------

bool gpsPresent(const uint8_t* r) { return be32At(r + exiGpsVersion) != 0; }

// A position: the present word and both degree denominators set, and the
// two coordinates not both 0 (the equator and the prime meridian are
// places; only 0, 0 is none).
bool hasPosition(const uint8_t* r) {
  // The denominators are tested before the degrees are worked out, so a coordinate without a
  // denominator counts as no position and is not taken for a place at 0 degrees.
  if (!gpsPresent(r) || be16At(r + exiLatitude + 2) == 0 || be16At(r + exiLongitude + 2) == 0) return false;
  return exifGpsDegrees(r + exiLatitude) != 0.0f || exifGpsDegrees(r + exiLongitude) != 0.0f;
}

double altitudeOf(const uint8_t* r) {
  // A zero denominator gives 0.0 and no division. A caller that must tell a missing altitude from
  // sea level has to look at the denominator itself, as operator 39 does.
  const uint16_t den = be16At(r + exiAltitude + 2);
  return den ? double(be16At(r + exiAltitude)) / den : 0.0;
}

constexpr double degree = 0.017453292519943295;
constexpr double earthKm = 6380.0;

// The distance follows the spherical law of cosines. The row holds the centre in radians,
// longitude in geoWest and latitude in geoNorth, and the radius in metres in number. One degree of
// latitude is 0.0174533 * 6380 = 111.35 km, so a photo that far north of the centre is found with
// 112000 but not with 111000.
bool nearCentre(const uint8_t* r, const findCriterion* c) {
  if (!hasPosition(r)) return false;
  const double lat = exifGpsDegrees(r + exiLatitude) * degree, lon = exifGpsDegrees(r + exiLongitude) * degree;
  double cosine = std::cos(c->geoWest - lon) * std::cos(c->geoNorth) * std::cos(lat) +
                  std::sin(c->geoNorth) * std::sin(lat);
  // Rounding can push the cosine of two nearly equal places slightly above 1, where acos yields
  // NaN and the comparison below would be false. The clamp keeps a photo taken exactly at the
  // centre findable.
  cosine = std::fmax(-1.0, std::fmin(1.0, cosine));
  return double(c->number) / 1000.0 > std::acos(cosine) * earthKm;
}

// Here the four bounds are degrees, unlike the radians of nearCentre, although both use the same
// fields of the row. The borders belong to the area.
bool inArea(const uint8_t* r, const findCriterion* c) {
  if (!hasPosition(r)) return false;
  const double lat = exifGpsDegrees(r + exiLatitude), lon = exifGpsDegrees(r + exiLongitude);
  return c->geoSouth <= lat && lat <= c->geoNorth && c->geoWest <= lon && lon <= c->geoEast;
}

// ---- the EXIF record --------------------------------------------------------------------------------------

// An EXIF record at least as long as its fixed part, with its magic.
bool isExif(uint32_t type, uint32_t length, const uint8_t* bytes) {
  // The length is tested before the magic is read, and the fixed part is then known to lie within
  // the entry. The text area is not covered by this; exifTextAt and operator 0 check it
  // themselves.
  return type == ieExif && bytes && length >= exiHeaderSize && be32At(bytes) == exifMagic;
}

// Text i of the EXIF record within its area and the entry (a slot past the
// record's count is an empty text); false when the record's lengths run
// past either.
bool exifTextAt(const uint8_t* r, uint32_t length, uint32_t i, const uint8_t** text, uint32_t* n) {
  uint32_t count = be16At(r + exiSlotCount);
  // A count above 20 is read as 8, while 17 to 20 are refused two lines further on. The slot
  // lengths are therefore read for at most 16 slots.
  if (count > 20) count = 8;
  const uint32_t area = be16At(r + exiTextTotal);
  if (count > 16 || exiHeaderSize + uint64_t(area) > length) return false;
  *n = 0;
  *text = r + exiHeaderSize;
  // The text and its length have already been set to an empty text here, so a record with fewer
  // slots answers like one whose slot is empty, and the caller can still match a row that asks for
  // an empty field.
  if (i >= count) return true;
  uint64_t at = 0;
  for (uint32_t k = 0; k < i; ++k) at += be16At(r + exiSlotLengths + 2 * k);
  *n = be16At(r + exiSlotLengths + 2 * i);
  if (at + *n > area) return false;
  *text += at;
  return true;
}

bool exifRecordTest(uint32_t length, const uint8_t* r, findCriterion* c) {
  const uint32_t focal = be32At(r + exiFocalLength);
  const uint16_t iso = be16At(r + exiIso);
  // Both checks have to hold: a record whose lengths do not fit fails the row altogether, also one
  // that asks for an empty text. The slot is not the operator number: operator 4 reads slot 3 and
  // operator 5 reads slot 6.
  auto textField = [&](uint32_t i) {
    const uint8_t* t = nullptr;
    uint32_t n = 0;
    return exifTextAt(r, length, i, &t, &n) && fndeTextEmptyOrContains(n, t, c, true);
  };
  switch (c->op) {
    case 0: {
      const uint32_t area = be16At(r + exiTextTotal);
      return exiHeaderSize + uint64_t(area) <= length && fndeTextOp(opContains, r + exiHeaderSize, area, c, true);
    }
    case 1: return textField(1);
    case 2: return textField(2);
    case 4: return textField(3);
    case 5: return textField(6);
    case 6: return textField(7);
    case 8: return (c->number & 0xFF) != 0 ? r[exiFlash] != 0 : r[exiFlash] == 0;
    case 9: return compare(iso, 0, c);
    // ISO 0 means the value is not stored. "Equal" may still ask for 0, "less" has to exclude it
    // or photos without a value would match, and "greater" cannot be met by 0. The focal length
    // operators 31 to 33 follow the same rule.
    case 10: return iso != 0 && compare(iso, 1, c);
    case 11: return compare(iso, 2, c);
    case 25:
    case 28: return fndeRatioEqual(r + (c->op == 25 ? exiExposureTime : exiFNumber), c);
    case 26:
    case 29: return fndeRatioLess(r + (c->op == 26 ? exiExposureTime : exiFNumber), c);
    case 27:
    case 30: return fndeRatioGreater(r + (c->op == 27 ? exiExposureTime : exiFNumber), c);
    case 31: return compare(focal, 0, c);
    case 32: return focal != 0 && compare(focal, 1, c);
    case 33: return compare(focal, 2, c);
    // The answer lies in the record's being there: the type, length and magic were checked before
    // this function was called.
    case 35: return true;
    case 36: return hasPosition(r);
    case 37: return !hasPosition(r);
    case 39: return gpsPresent(r) && be16At(r + exiAltitude + 2) != 0 && r[exiBelowSea] != 1 &&
                    altitudeOf(r) > double(c->number);
    case 40:
      if (!gpsPresent(r)) return false;
      return c->number == 0 ? r[exiBelowSea] != 0 : altitudeOf(r) < double(c->number);
    case opExifNearGps: return nearCentre(r, c);
    case opExifGpsRange: return inArea(r, c);
    // Operators without a case here go on to the date tests, which answer false for those they do
    // not know either.
    default: return exifDateTest(exifDateOf(r), c);
  }
}

// EXIF rows on tagged values: the lens text of tag 2 and the recording date
// of tag 20.
bool exifTaggedTest(uint32_t length, const uint8_t* bytes, findCriterion* c) {
  const uint8_t* data = nullptr;
  uint16_t n = 0;
  if (c->op == 0 || c->op == 3) {
    // A missing tag leaves the data pointer null, so the length is set to 0 to match. Operator 0
    // then fails, while operator 3 lets fndeTextEmptyOrContains judge the empty text.
    if (memFindTLV(bytes, length, tvLens, &data, &n) != stOk) n = 0;
    if (c->op == 0) return n > 0 && fndeTextOp(opContains, data, n, c, true);
    return fndeTextEmptyOrContains(n, data, c, true);
  }
  packedDate d{};
  // The date is copied out because a tagged value may lie at an odd address, and its size is
  // checked before the copy. A month of 0 counts as undated, and an undated item answers only
  // operator 23.
  const bool dated = memFindTLV(bytes, length, tvRecordingDate, &data, &n) == stOk && n >= sizeof d &&
                     (std::memcpy(&d, data, sizeof d), d.month != 0);
  if (!dated) return c->op == 23;
  return fndeExifDateOp(d, c);
}

// ---- the media-info record ------------------------------------------------------------------------------

enum class mediaKind { none, audio, image, video };
// A record shorter than miRecordSize has no kind, so callers that got a kind may read its fixed
// fields without looking at the length again. The word at offset 2 changes its meaning with the
// kind: bit depth for images, seconds for audio and video.
mediaKind kindOf(uint32_t type, uint32_t length, const uint8_t* bytes) {
  if (type != ieMediaInfo || !bytes || length < miRecordSize) return mediaKind::none;
  const uint16_t t = be16At(bytes);
  if (t >= 1 && t <= 1000) return mediaKind::audio;
  if (t >= 1001 && t <= 2000) return mediaKind::image;
  if (t >= 2001 && t <= 3000) return mediaKind::video;
  return mediaKind::none;
}

// ---- tagged values ------------------------------------------------------------------------------------------

bool tagged32(const uint8_t* bytes, uint32_t length, uint16_t tag, uint32_t* out) {
  const uint8_t* data = nullptr;
  uint16_t n = 0;
  // A longer value is accepted and its first four bytes are used; a shorter one counts as missing.
  // The copy is in machine order and needs no alignment.
  if (memFindTLV(bytes, length, tag, &data, &n) != stOk || n < 4) return false;
  std::memcpy(out, data, 4);
  return true;
}

// The frame rate: the rate the readers store, else the capture rate.
bool frameRate(const uint8_t* bytes, uint32_t length, float* out) {
  for (uint16_t tag : {uint16_t(tvFrameRate), uint16_t(tvCaptureFrameRate)}) {
    const uint8_t* data = nullptr;
    uint16_t n = 0;
    if (memFindTLV(bytes, length, tag, &data, &n) != stOk || n < sizeof(float)) continue;
    std::memcpy(out, data, sizeof(float));
    // NaN is the one value that differs from itself. A stored rate that is NaN is passed over and
    // the next tag is tried, so the result is a number whenever true is returned.
    if (*out == *out) return true;
  }
  return false;
}

uint16_t tagLength(const uint8_t* bytes, uint32_t length, uint16_t tag, const uint8_t** data = nullptr) {
  // The result is 0 both for a missing tag and for an empty one, and the caller's pointer is left
  // alone when the tag is missing. Callers should therefore start it as null and read through it
  // only after testing the length.
  const uint8_t* d = nullptr;
  uint16_t n = 0;
  if (memFindTLV(bytes, length, tag, &d, &n) != stOk) return 0;
  if (data) *data = d;
  return n;
}

constexpr uint16_t tagChapters = 28;
constexpr uint32_t audioStreamBytes = 16;

bool videoTaggedTest(uint32_t length, const uint8_t* bytes, const findCriterion* c) {
  const int64_t n = c->number;
  float rate = 0;
  uint32_t v = 0;
  const uint8_t* streams = nullptr;
  // The division drops an incomplete record at the end: 40 bytes are two tracks and 8 bytes left
  // over. Without the tag there are 0 tracks, so anyTrack does not touch the null pointer.
  const uint32_t tracks = tagLength(bytes, length, tvAudioStreams, &streams) / audioStreamBytes;
  auto anyTrack = [&](auto&& f) {
    for (uint32_t i = 0; i < tracks; ++i) {
      uint32_t codec = 0, channels = 0;
      std::memcpy(&codec, streams + i * audioStreamBytes, 4);
      std::memcpy(&channels, streams + i * audioStreamBytes + 8, 4);
      if (f(codec, channels)) return true;
    }
    return false;
  };
  switch (c->op) {
    // The fraction is cut off before comparing. A rate of 29.97 becomes 29, so it meets "at least
    // 29" and "below 30" but not "at least 30". Without a stored rate neither operator matches.
    case 7: return frameRate(bytes, length, &rate) && int64_t(rate) >= n;
    case 8: return frameRate(bytes, length, &rate) && int64_t(rate) < n;
    case 10: return tagged32(bytes, length, tvVideoBitRate, &v) && v == uint64_t(n);
    case 11: return tagged32(bytes, length, tvVideoBitRate, &v) && v >= uint64_t(n);
    case 12: return tagged32(bytes, length, tvVideoBitRate, &v) && v < uint64_t(n);
    case 14: return tagLength(bytes, length, tvLanguages) > 0;
    case 15: return tagLength(bytes, length, tvLanguages) > 3;
    case 16: return tagLength(bytes, length, tvLanguages) == 0;
    case 17: return tagLength(bytes, length, tagChapters) > 0;
    case 18: return tagLength(bytes, length, tagChapters) == 0;
    case 20: return tracks == 0;
    case 21: return tracks == 1;
    case 22: return tracks > 1;
    case 23: return anyTrack([](uint32_t, uint32_t ch) { return ch == 6; });
    case 24: return anyTrack([](uint32_t, uint32_t ch) { return ch == 8; });
    case 25:
      return anyTrack([&](uint32_t codec, uint32_t) {
        // The name is a block owned here. The match has to be worked out before it is freed,
        // because strView only points into it, and it is freed in each round whether it matched or
        // not.
        strBlock name = miAudioCodecName(codec);
        const bool hit = strLength(name) && textOnView(opContains, strView(name), c);
        memFreeDA(&name);
        return hit;
      });
    default: return false;
  }
}

bool videoRecordTest(const uint8_t* bytes, mediaKind k, const findCriterion* c) {
  mediaInfoRecord r;
  // The record is copied into its own type, which takes away any question of alignment; the size
  // is covered because kindOf gave a kind.
  std::memcpy(r.bytes, bytes, miRecordSize);
  auto sizeText = [&](uint32_t code, int16_t op) {
    strBlock t = miVideoSizeText(code, r);
    // An empty text is a miss, whatever the operator. The hit is stored first since the view
    // passed on points into the block that the next line frees.
    const bool hit = strLength(t) && textOnView(op, strView(t), c);
    memFreeDA(&t);
    return hit;
  };
  auto codecIs = [&] {
    // The codec's characters stand in their order: the first the lowest byte.
    uint32_t code = 0;
    std::memcpy(&code, r.bytes + 12, 4);
    strBlock four = strFromFourCC(code, true);
    const bool hit = strLength(four) && textOnView(opIs, strView(four), c);
    memFreeDA(&four);
    // A codec can be named by its four characters, which must match as a whole, or by part of its
    // descriptive text, which is looked up only when the characters did not match.
    return hit || sizeText(mvtCodec, opContains);
  };
  // The aspect row comes before the video check because it also serves images. The rows after it
  // are for video alone, so their negations (1 and 6) do not match every picture or sound file.
  if (c->op == 3) return (k == mediaKind::video || k == mediaKind::image) && sizeText(mvtAspect, opContains);
  if (k != mediaKind::video) return false;
  const uint64_t f = r.word8();
  switch (c->op) {
    case 0: return codecIs();
    case 1: return !codecIs();
    case 5: return compare(f, 0, c);
    case 6: return !compare(f, 0, c);
    // On this record the frame-rate rows compare this way round.
    case 7: return compare(f, 2, c);
    case 8: return compare(f, 1, c);
    default: return false;
  }
}

// ---- audio -----------------------------------------------------------------------------------------------

// The text slot of an audio tag operator: title, artist, album, comment,
// created by, genre, composer, lyrics (1-8) in the record's order.
int audioSlot(int16_t op) {
  static constexpr int slots[] = {-1, 0, 1, 2, 3, 5, 4, 6, 7};
  // Operators and slots part ways in the middle: operator 5 reads slot 5 and operator 6 reads slot
  // 4, while operators 7 and 8 read slots 6 and 7. The range test keeps the index within the
  // table; -1 sends the caller on to the numeric fields.
  return op >= 1 && op <= 8 ? slots[op] : -1;
}

bool audioTagTest(uint32_t length, const uint8_t* b, const findCriterion* c) {
  if (length < audioTagHeaderSize || be16At(b) != audioTagMagic) return false;
  const uint32_t area = be16At(b + 2);
  if (audioTagHeaderSize + uint64_t(area) > length) return false;
  // One flag says the form of the whole record's texts, unlike the IPTC record, whose blocks have
  // a fixed form.
  const bool utf8 = be16At(b + 40) != 0;
  const int slot = audioSlot(c->op);
  if (slot >= 0) {
    uint64_t at = 0;
    for (int k = 0; k < slot; ++k) at += be16At(b + 24 + 2 * k);
    const uint16_t n = be16At(b + 24 + 2 * slot);
    // The marks ask about the stored length and read no text: "##" matches length 0 and "@@"
    // another length, with 0xFFFF meeting neither. They are handled before the contains test,
    // which would search for the two characters literally.
    if (isEmptyMark(c) || isFilledMark(c)) return n != 0xFFFF && (n == 0) == isEmptyMark(c);
    return n != 0 && at + n <= area && fndeTextOp(opContains, b + audioTagHeaderSize + at, n, c, utf8);
  }
  const uint8_t mode = b[14];
  const uint64_t bitrate = be32At(b + 4), year = be16At(b + 18), n = uint64_t(c->number);
  switch (c->op) {
    case 0: {
      uint64_t sum = 0;
      for (int k = 0; k < 8; ++k) sum += be16At(b + 24 + 2 * k);
      // The whole-tag search covers the eight texts lying one after another. Their lengths may add
      // up to more than the area, so the smaller of the two bounds the read.
      return fndeTextOp(opContains, b + audioTagHeaderSize, uint32_t(std::min<uint64_t>(sum, area)), c, utf8);
    }
    case 10: return mode == 2 || mode == 3;
    case 11: return mode <= 2;
    case 14: return bitrate == n;
    // A bit rate of 0 is not stored and would otherwise meet every "at most" row; year 0 is left
    // out of operator 27 for the same reason.
    case 15: return bitrate != 0 && bitrate <= n;
    case 16: return bitrate >= n;
    case 26: return year == n;
    case 27: return year != 0 && year < n;
    case 28: return year > n;
    default: return false;
  }
}

bool audioRecordTest(uint32_t length, const uint8_t* bytes, const findCriterion* c) {
  const miEntry e(bytes, length);
  uint32_t code = 0;
  int which = 0;  // 0 equal, 1 at most, 2 at least
  switch (c->op) {
    case 10:
    case 11:
    case 12: code = maChannels; break;
    // The three operators of a group lie side by side, so the distance from the first gives the
    // comparison: 15 - 14 = 1 is "at most" for the bit rate, and 24 - 22 = 2 is "at least" for the
    // bits per sample.
    case 14: case 15: case 16: code = maBitRate; which = c->op - 14; break;
    case 18: case 19: case 20: code = maSampleRate; which = c->op - 18; break;
    case 22: case 23: case 24: code = maBitsPerSample; which = c->op - 22; break;
    default: return false;
  }
  uint32_t v = 0;
  // A value that cannot be read, or is marked by all bits set, fails the row before comparing; as
  // a number, 0xFFFFFFFF would meet nearly every "at least".
  if (miAudioValue(e, code, &v) != stOk || v == 0xFFFFFFFFu) return false;
  if (c->op == 10) return v == 1;
  // Operators 10 and 11 need no number: one channel, or more than one. Operator 12 falls through
  // with the selector still 0 and so compares the channel count for equality with the row's
  // number.
  if (c->op == 11) return v > 1;
  const uint64_t n = uint64_t(c->number);
  return which == 0 ? v == n : which == 1 ? v <= n : v >= n;
}

// ---- similar photos -----------------------------------------------------------------------------------------

bool noSimilarPhoto(uint32_t, uint32_t, uint64_t, float, fndeSimilarTimes*) { return false; }
constinit serviceTable<fndeImageHooks> g_images{{noSimilarPhoto}};

std::mutex g_totalsLock;
fndeSimilarTotals g_totals{};

}  // namespace

// ---- the current item --------------------------------------------------------------------------------------

bool fndeItemEntry(const findCriterion* c, uint32_t type, const uint8_t** bytes, uint32_t* length) {
  if (!c || !bytes || !length) return false;
  // The walker's answer has three forms: 1 found, with bytes and length filled in, 0 known to be
  // absent, and negative for no answer. Only the last leads to the look-up in the catalog, so an
  // absent entry is not searched for twice.
  int walker = fndeWalkerEntry(type, bytes, length);
  if (walker >= 0) return walker == 1;
  CatHeader* h = dbGetCatPtr(c->folderSetCatalog);
  uint8_t* data = nullptr;
  if (!h || memGetFDA(&h->itemData, c->currentItem, type, length, &data) != stOk) return false;
  *bytes = data;
  return true;
}

// ---- rating, keywords, persons, annotations -------------------------------------------------------------

bool fndeRatingTest(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool) {
  if (!c || type != ieIptc || !bytes || length < iptHeaderSize || be32At(bytes) != iptcMagic) return false;
  const int32_t r = dbIptcRecordRating(bytes, length);
  // A negative rating fails each operator, "is not" included: a record without a readable rating
  // is not treated as one with a different rating.
  if (r < 0) return false;
  const int64_t n = c->number;
  switch (c->op) {
    case 0: return r == n;
    case 1: return r != n;
    case 2: return r < n;
    case 3: return r > n;
    case 5: return r != 0;
    default: return false;
  }
}

bool fndeIptcKeywordIs(const uint8_t* record, uint32_t length, const findCriterion* c) {
  const iptcView v(ieIptc, length, record);
  if (!v || !c) return false;
  // A path value is compared with the merged keyword list, made from the whole record, and not
  // with the raw lines of one field. Each text taken from the list is freed in the loop, the list
  // itself after it.
  if (c->hasKeywordPath) {
    strList all{};
    iptcMergedKeywords(&all, record, length);
    bool hit = false;
    for (uint64_t i = 0; !hit && all.data && i < all.count; ++i) {
      strBlock k = strListGet(all, i);
      hit = strLength(k) && textOnView(opIs, strView(k), c);
      memFreeDA(&k);
    }
    strListFree(&all);
    return hit;
  }
  uint32_t n = 0;
  const uint8_t* t = v.text(iptKeywords, &n);
  return lineIs(t, n, c, v.utf8Of(iptKeywords));
}

bool fndeIptcKeywordContains(const uint8_t* record, uint32_t length, const findCriterion* c) {
  const iptcView v(ieIptc, length, record);
  if (!v || !c) return false;
  uint32_t n = 0;
  const uint8_t* t = v.text(iptPathsBlock, &n);
  uint32_t field = iptPathsBlock;
  // Without a path value, or when the hierarchical block is empty, the plain keywords are
  // searched. The assignment inside the call keeps field in step with the text, since utf8Of must
  // be asked about the text actually read. Of the callers here, fndeKeywordTest reaches the
  // empty-block case; fndeIptcKeywordTest has returned before.
  if (!c->hasKeywordPath || n == 0) t = v.text(field = iptKeywords, &n);
  return n > 0 && fndeTextOp(opContains, t, n, c, v.utf8Of(field));
}

bool fndeKeywordTest(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool textIsUtf8) {
  if (!c) return false;
  if (type == ieIptc) return fndeIptcKeywordTest(type, length, bytes, c, textIsUtf8);
  if (type != ieTags || !bytes || length == 0) return false;
  // A path value looks only at the hierarchical keywords, which the keyword
  // text does not hold.
  const bool path = c->hasKeywordPath != 0;
  const uint8_t* iptc = nullptr;
  uint32_t iptcLength = 0;
  // An item can hold keywords in two entries, while a test is handed one at a time. A negation
  // therefore has to look at the other entry too: with "sea" in the IPTC record and "sun" in the
  // keyword text, "is not sea" must fail here although this text lacks it.
  const bool withIptc = fndeItemEntry(c, ieIptc, &iptc, &iptcLength);
  switch (c->op) {
    case 0: return !path && lineIs(bytes, length, c, textIsUtf8);
    case 1: return !path && fndeTextOp(opContains, bytes, length, c, textIsUtf8);
    // For a path value the first half holds by itself, because the keyword text has no say in it,
    // and the IPTC record alone decides.
    case 2: return !(!path && lineIs(bytes, length, c, textIsUtf8)) && !(withIptc && fndeIptcKeywordIs(iptc, iptcLength, c));
    case 3:
      return !(!path && fndeTextOp(opContains, bytes, length, c, textIsUtf8)) &&
             !(withIptc && fndeIptcKeywordContains(iptc, iptcLength, c));
    case 5: return true;
    default: return false;
  }
}

bool fndeIptcKeywordTest(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool) {
  const iptcView v(type, length, bytes);
  if (!v || !c) return false;
  uint32_t n = 0;
  v.text(keywordField(c), &n);
  // Only the length matters here. A record without keywords of the wanted form fails the negations
  // as well, so such a record by itself does not count as lacking a keyword.
  if (n == 0) return false;
  const uint8_t* own = nullptr;
  uint32_t ownLength = 0;
  // This is the counterpart of the look at the IPTC record in fndeKeywordTest: the negations below
  // must hold for the keyword text too. A path value leaves it out, as that text holds no
  // hierarchical keywords.
  const bool withText = !c->hasKeywordPath && keywordTextOf(c, &own, &ownLength);
  switch (c->op) {
    case 0: return fndeIptcKeywordIs(bytes, length, c);
    case 1: return fndeIptcKeywordContains(bytes, length, c);
    case 2: return !fndeIptcKeywordIs(bytes, length, c) && !(withText && lineIs(own, ownLength, c, true));
    case 3:
      return !fndeIptcKeywordContains(bytes, length, c) &&
             !(withText && fndeTextOp(opContains, own, ownLength, c, true));
    case 5: return true;
    default: return false;
  }
}

// Whether the item's IPTC text i is empty (a length of 0, or one whose top
// bit is set); true without a record, false for a foreign one.
static bool iptcTextEmpty(const findCriterion* c, uint32_t i) {
  const uint8_t* data = nullptr;
  uint32_t n = 0;
  if (!fndeItemEntry(c, ieIptc, &data, &n)) return true;
  if (n < iptHeaderSize || be32At(data) != iptcMagic) return false;
  // The length is read straight from the table without building an iptcView, so records whose
  // texts overrun the area are judged as well. That is enough because no text is read.
  const uint16_t k = be16At(data + iptFieldLengths + 2 * i);
  return k == 0 || (k & 0x8000) != 0;
}

bool fndeNoKeywords(const itemInfo* item, findCriterion* c) {
  if (!item || !c) return false;
  const uint8_t* data = nullptr;
  uint32_t n = 0;
  // Absence cannot be answered by a test that is handed an entry, so this one works from the item.
  // The presence of a keyword text entry is enough to fail; its content is not looked at.
  return !fndeItemEntry(c, ieTags, &data, &n) && iptcTextEmpty(c, iptKeywords);
}

bool fndePersonTest(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool) {
  const iptcView v(type, length, bytes);
  if (!v || !c) return false;
  uint32_t n = 0;
  const uint8_t* t = v.text(iptPersonsBlock, &n);
  // An empty block fails the negations too: "is not" and "lacks" speak about records that name at
  // least one person. Items without persons are found through fndeNoPersons.
  if (n == 0) return false;
  switch (c->op) {
    case 0: return lineIs(t, n, c, true);
    case 1: return fndeTextOp(opContains, t, n, c, true);
    case 2: return !lineIs(t, n, c, true);
    case 3: return !fndeTextOp(opContains, t, n, c, true);
    case 5: return true;
    default: return false;
  }
}

bool fndeNoPersons(const itemInfo* item, findCriterion* c) {
  return item && c && iptcTextEmpty(c, iptPersonsBlock);
}

bool fndeAnnotationTest(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool) {
  const iptcView v(type, length, bytes);
  if (!v || !c) return false;
  uint32_t n = 0;
  const uint8_t* t = v.text(iptAnnotationsBlock, &n);
  // The order of these three lines matters: an empty block meets only operator 11, a filled one
  // always meets 2 and never 11. The operators after them can then rely on text being there.
  if (n == 0) return c->op == 11;
  if (c->op == 2) return true;
  if (c->op == 11) return false;
  // The block and the lines, keys and values cut from it are views into this object, so it has to
  // live until the function ends.
  const strUtf8Units units(t, n);
  const view block = units.view();
  const view name = strView(c->value);
  const strSearchPattern wanted(strView(c->value2), true);
  const strSearchPattern named(name, true);
  // The wanted value is the row's second text; the first is the field's name, or for operators 0
  // and 1 the text sought in any field's value. An empty second text makes sized false, so the
  // positive operators 4, 6, 8 and 9 fail and the negations 5 and 7 hold.
  const uint64_t w = strView(c->value2).size();
  auto valueOp = [&](view value) {
    const bool sized = w > 0 && value.size() >= w;
    switch (c->op) {
      case 4: return sized && wanted.find(value) >= 0;
      case 5: return !(sized && wanted.find(value) >= 0);
      case 6: return value.size() == w && sized && wanted.matchesAt(value, 0);
      case 7: return !(value.size() == w && sized && wanted.matchesAt(value, 0));
      case 8: return sized && wanted.matchesAt(value, 0);
      // The size test stands to the left on purpose: with a value shorter than the wanted text,
      // value.size() - w would wrap to a huge position.
      case 9: return sized && wanted.matchesAt(value, value.size() - w);
      case 12: return !value.empty();
      default: return false;
    }
  };
  size_t start = 0;
  while (start < block.size()) {
    size_t end = block.find_first_of(u"\r\n", start);
    if (end == view::npos) end = block.size();
    const view line = block.substr(start, end - start);
    start = end + 1;
    // The first equals sign divides the line, so "ratio=a=b" has the key "ratio" and the value
    // "a=b". Lines without one are no fields and are skipped.
    const size_t eq = line.find(u'=');
    if (eq == view::npos) continue;
    const view key = line.substr(0, eq), value = line.substr(eq + 1);
    switch (c->op) {
      case 0:
        if (!name.empty() && value.size() >= name.size() && named.find(value) >= 0) return true;
        continue;
      case 1:
        if (!name.empty() && value.size() == name.size() && named.matchesAt(value, 0)) return true;
        continue;
      default:
        // The first field of the name decides.
        if (name.empty() || key.size() != name.size() || !named.matchesAt(key, 0)) continue;
        // A later field of the same name is not looked at, even if it would match. When no field
        // has the name the loop ends in false, so "is not" needs the field to exist.
        return valueOp(value);
    }
  }
  return false;
}

// ---- IPTC texts and dates ---------------------------------------------------------------------------------

bool fndeIptcTest(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool) {
  const iptcView v(type, length, bytes);
  if (!v || !c) return false;
  // For these two kinds the operators mean something else than for an IPTC row: 15 is "same as the
  // IPTC date" and 16 "different". They must be settled before the table and the switch below,
  // where 15 and 16 are date tests of the record alone.
  if (c->kind == faCreated || c->kind == faModified) {
    const itemInfo* item = fndeItemRecord(c);
    if (!item || (c->op != 15 && c->op != 16)) return false;
    const uint32_t date = c->kind == faCreated ? item->created : item->modified;
    return (date == v.date()) == (c->op == 15);
  }
  // Operator to text: the fields, then the blocks.
  static constexpr struct {
    int16_t op;
    uint32_t text;
  } fields[] = {{1, 0},   {2, 2},   {3, 3},   {4, 1},   {6, 14},  {7, 13}, {9, 5},
                {10, 6},  {11, 7},  {12, 8},  {19, 9},  {20, 10}, {21, 11}, {23, 4},
                {24, 12}, {26, 15}, {18, iptLocationBlock}, {25, iptUsageBlock}};
  for (const auto& f : fields) {
    if (f.op != c->op) continue;
    uint32_t n = 0;
    const uint8_t* t = v.text(f.text, &n);
    // The usage terms are compared differently: an empty text matches only the "##" mark, and a
    // filled one is searched for the row's text as it stands.
    if (f.op == 25) return n == 0 ? isEmptyMark(c) : fndeTextOp(opContains, t, n, c, v.utf8Of(f.text));
    return fndeTextEmptyOrContains(n, t, c, v.utf8Of(f.text));
  }
  const rwTime date = v.date();
  const uint64_t value = c->dateValue;
  const dateRecord d = cnvRwTimeToRecord(date), &p = c->dateParts;
  // The table above has returned for the text operators, so their numbers cannot arrive here. What
  // is left is the presence of a record (29), the search over the whole text area (0) and the
  // creation date.
  switch (c->op) {
    case 29: return true;
    case 0: return fndeTextOp(opContains, bytes + iptHeaderSize, v.total, c, v.utf8);
    case 14: return date != 0 && date >= value && date < value + minutesPerDay;
    case 15: return date != 0 && d.month == p.month && d.day == p.day;
    case 16: return date != 0 && date < value;
    case 17: return date > value;
    default: return false;  // the priority (27) among them
  }
}

// ---- EXIF ---------------------------------------------------------------------------------------------------

// The item's and the row's rationals; false when either denominator is 0.
static bool ratiosOf(const uint8_t* item, const findCriterion* c, double* own, double* wanted) {
  const uint16_t num = be16At(item), den = be16At(item + 2);
  // The row keeps its rational in the same byte order as the record, so both sides are read with
  // be16At; a plain read of ratioNum would swap its bytes on a little-endian machine.
  const uint16_t cn = be16At(reinterpret_cast<const uint8_t*>(&c->ratioNum)),
                 cd = be16At(reinterpret_cast<const uint8_t*>(&c->ratioDen));
  if (den == 0 || cd == 0) return false;
  *own = double(num) / den;
  *wanted = double(cn) / cd;
  return true;
}

bool fndeRatioEqual(const uint8_t* item, const findCriterion* c) {
  double a = 0, b = 0;
  // Comparing doubles for equality works here because IEEE division rounds the same quotient to
  // the same value: 1/125 and 2/250 are equal although their parts differ.
  return ratiosOf(item, c, &a, &b) && a == b;
}
bool fndeRatioGreater(const uint8_t* item, const findCriterion* c) {
  double a = 0, b = 0;
  return ratiosOf(item, c, &a, &b) && a > b;
}
bool fndeRatioLess(const uint8_t* item, const findCriterion* c) {
  double a = 0, b = 0;
  return ratiosOf(item, c, &a, &b) && a < b;
}

bool fndeExifDateOp(const packedDate& d, const findCriterion* c) {
  if (!c) return false;
  const dateRecord& p = c->dateParts;
  // The row's time is turned into the packed form so that both sides compare alike. Operator 13
  // compares year, month and day only, while 100 compares the packed dates themselves.
  const packedDate v = cnvRwTime2PackedDate(c->dateValue, true);
  switch (c->op) {
    case 13: return d.year == p.year && d.month == p.month && d.day == p.day;
    case 14:
    case 21: return d.month == p.month && d.day == p.day;
    case 15: return cnvComparePackedDates(d, v) < 0;
    case 16: return cnvComparePackedDates(d, v) > 0;
    case 22: {
      const uint64_t days = uint32_t(c->number);
      const packedDate end = cnvRwTime2PackedDate(rwTime(c->dateValue + (days + 1) * minutesPerDay), true);
      return cnvComparePackedDates(d, v) >= 0 && cnvComparePackedDates(d, end) < 0;
    }
    case 100: return cnvComparePackedDates(d, v) == 0;
    case 17: return d.year == p.year;
    case 18: return d.year == p.year && d.month == p.month;
    case 19: return d.month == p.month;
    case opExifInSeason: return inSeason(d.month, c->number);
    // The caller has already dealt with undated items, so a date that gets here cannot meet "has
    // no date".
    case 23: return false;
    default: return c->op >= opExifWinter && c->op <= opExifAutumn && inSeason(d.month, c->op);
  }
}

bool fndeItemDateIsExifDate(const itemInfo* item, rwTime exifDate, const findCriterion* c) {
  if (!item || !c) return false;
  const packedDate own = cnvRwTime2PackedDate(c->kind == faCreated ? item->created : item->modified, true);
  // An EXIF date of 0 is never the same, which means that operator 14 matches a photo without one.
  // Both dates go through the same conversion, so they are compared at the same precision.
  const bool same = exifDate != 0 && cnvComparePackedDates(own, cnvRwTime2PackedDate(exifDate, true)) == 0;
  return c->op == 13 ? same : c->op == 14 ? !same : false;
}

bool fndeExifTest(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool) {
  if (!c || !bytes) return false;
  // The kind is looked at before the record type, since operators 13 and 14 have other meanings in
  // an EXIF row. Tagged values give no answer for these kinds because isExif refuses them.
  if (c->kind == faCreated || c->kind == faModified)
    return isExif(type, length, bytes) && fndeItemDateIsExifDate(fndeItemRecord(c), exifDateOf(bytes), c);
  if (type == ieTagged) return exifTaggedTest(length, bytes, c);
  if (!isExif(type, length, bytes)) return false;
  return exifRecordTest(length, bytes, c);
}

// ---- photo --------------------------------------------------------------------------------------------------

bool fndePhotoTest(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool) {
  const mediaKind k = kindOf(type, length, bytes);
  if (!c || (k != mediaKind::image && k != mediaKind::video)) return false;
  const uint16_t depth = be16At(bytes + 2), w = be16At(bytes + 4), h = be16At(bytes + 6);
  const bool image = k == mediaKind::image;
  switch (c->op) {
    case 0: return h < w;
    case 1: return w < h;
    case 2: return w != 0 && w == h;
    // Twice as wide as high or more: 6000 x 3000 matches, 5999 x 3000 does not. Without the zero
    // tests an unknown height would make every width pass.
    case 3: return w != 0 && h != 0 && w >= 2u * h;
    case 5: return compare(h, 0, c);
    case 6: return compare(h, 1, c);
    case 7: return compare(h, 2, c);
    case 9: return compare(w, 0, c);
    case 10: return compare(w, 1, c);
    case 11: return compare(w, 2, c);
    case 13: return image && depth == 1;
    case 14: return image && depth == 8;
    case 15: return image && depth == 16;
    case 16: return image && (depth == 24 || (be16At(bytes) == 1003 && depth == 8));
    default: return false;
  }
}

bool fndePreviewFlagTest(const itemInfo* item, findCriterion* c) {
  if (!item || !c) return false;
  const bool has = (item->flags & itemFlagPreview) != 0;
  return c->op == 18 ? has : c->op == 19 ? !has : false;
}

bool fndePreviewShape(const itemInfo* item, findCriterion* c) {
  if (!item || !c || !(item->flags & itemFlagPreview)) return false;
  // The flag was tested first, so the reader is asked only for items that claim a preview. If
  // reading fails, the item matches neither shape, and a square preview matches neither as well.
  uint32_t w = 0, h = 0, size = 0;
  if (dbMediaReaders().photoPreviewImage(c->folderSetCatalog, item->itemId, &w, &h, &size) != stOk) return false;
  return c->op == 21 ? w > h : c->op == 22 ? h > w : false;
}

bool fndeSimilarPhoto(const itemInfo* item, findCriterion* c) {
  if (!item || !c || !(item->flags & itemFlagPreview) || !c->refImage) return false;
  fndeSimilarTimes t{};
  const bool similar =
      fndeImages().similarPhoto(c->folderSetCatalog, item->itemId, c->refImage, float(c->number), &t);
  // The row is the worker's own copy: its sums are added up after the walk.
  c->geoNorth += t.decodeMs;
  c->geoSouth += t.compareMs;
  c->geoWest += t.totalMs;
  c->geoEast += 1;
  return similar;
}

const fndeImageHooks& fndeImages() { return g_images.get(); }
void fndeSetImageHooks(const fndeImageHooks* t) { g_images.set(t); }

fndeSimilarTotals fndeSimilarPhotoTotals() {
  const std::lock_guard<std::mutex> g(g_totalsLock);
  return g_totals;
}

void fndeAddSimilarSums(const findCriterion& c) {
  // The kind and operator must be checked first: in an EXIF position row the same fields are
  // coordinates and would be added up as times. A row that compared nothing leaves without taking
  // the lock.
  if (c.kind != faPhoto || c.op != 24 || c.geoEast == 0) return;
  const std::lock_guard<std::mutex> g(g_totalsLock);
  g_totals.decodeMs += c.geoNorth;
  g_totals.compareMs += c.geoSouth;
  g_totals.totalMs += c.geoWest;
  g_totals.compared += uint64_t(c.geoEast);
}

// ---- video, resolution, audio, duration ---------------------------------------------------------------------

bool fndeVideoTest(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool) {
  if (!c || !bytes) return false;
  if (type == ieTagged) return videoTaggedTest(length, bytes, c);
  const mediaKind k = kindOf(type, length, bytes);
  // The tagged values and the media-info record answer different sets of operators, and one the
  // entry at hand does not know gives false.
  return k != mediaKind::none && videoRecordTest(bytes, k, c);
}

bool fndeResolutionTest(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool) {
  const mediaKind k = kindOf(type, length, bytes);
  if (!c || (k != mediaKind::image && k != mediaKind::video)) return false;
  const uint32_t w = be16At(bytes + 4), h = be16At(bytes + 6);
  // The test works with the longer side, so 1080 x 1920 and 1920 x 1080 fall into the same class.
  // Only a record with both sides 0 is refused here.
  if (w == 0 && h == 0) return false;
  const uint64_t longSide = std::max(w, h), shortSide = std::min(w, h);
  static constexpr uint64_t megapixels[] = {1999999, 3999999, 5999999, 7999999, 9999999,
                                            11999999, 14999999, 19999999, 31999999};
  // The limits are one below a round number, so "greater" means "at least": 1920 x 1080 = 2073600
  // passes operator 0 (2 million) and fails operator 1 (4 million). The 64-bit sides keep the
  // product from overflowing.
  if (c->op >= 0 && c->op <= 8) return longSide * shortSide > megapixels[c->op];
  static constexpr struct {
    uint64_t from, to, atLeast, below;
  } classes[] = {{300, 330, 320, 320},     {620, 660, 640, 640},     {748, 800, 768, 768},
                 {1240, 1320, 1280, 1280}, {1900, 2000, 1920, 1920}, {3800, 3900, 3840, 3840},
                 {7680, 7720, 7680, 7680}};
  if (c->op < 10 || c->op > 16) return false;
  const auto& r = classes[c->op - 10];
  // The row's number picks the comparison within the class. For operator 14 a long side of 1910
  // lies in the range 1900 to 1920's upper limit of 2000 and matches 45910; it is also below 1920
  // and matches 45912, but not 45911.
  switch (c->number) {
    case 0:
    case 45910: return longSide >= r.from && longSide <= r.to;
    case 45911: return longSide >= r.atLeast;
    case 45912: return longSide < r.below;
    default: return false;
  }
}

bool fndeAudioTest(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool) {
  if (!c || !bytes) return false;
  switch (type) {
    case ieIsrc:
      // An entry of this type answers operator 30 alone. The "##" mark fails because the entry is
      // there, and "@@" matches for the same reason.
      if (c->op != 30 || isEmptyMark(c)) return false;
      return isFilledMark(c) || fndeTextOp(opContains, bytes, length, c, true);
    case ieAudioTags: return c->op != 30 && audioTagTest(length, bytes, c);
    case ieMediaInfo: return kindOf(type, length, bytes) != mediaKind::none && audioRecordTest(length, bytes, c);
    default: return false;
  }
}

bool fndeDurationTest(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool) {
  if (!c || !bytes) return false;
  uint64_t seconds = 0;
  if (type == ieMediaInfo) {
    const mediaKind k = kindOf(type, length, bytes);
    // Images must be kept out: their word at offset 2 is the bit depth, and a depth of 24 would be
    // taken for 24 seconds.
    if (k != mediaKind::audio && k != mediaKind::video) return false;
    seconds = be16At(bytes + 2);
    // 0xFFFF stands for an unknown duration here, so the longest one this record can give is 65534
    // seconds, a little over 18 hours.
    if (seconds == 0xFFFF) return false;
  } else if (type == ieTagged) {
    const uint8_t* data = nullptr;
    const uint16_t n = tagLength(bytes, length, tvDuration, &data);
    // The tagged duration comes in two widths, and the length tells them apart. Lengths of 0 to 3
    // and 5 to 7 are refused, so neither copy reads past the value.
    if (n == 4) {
      uint32_t s = 0;
      std::memcpy(&s, data, 4);
      seconds = s;
    } else if (n >= 8) {
      std::memcpy(&seconds, data, 8);
    } else {
      return false;
    }
  } else {
    return false;
  }
  return c->op >= 0 && c->op <= 2 && compare(seconds, c->op, c);
}

// ---- the choice -----------------------------------------------------------------------------------------------

findTestPair fndeMetadataTests(const findCriterion& c, bool withinFoundItems) {
  // The first of the pair is a test of one data entry, the second a test of the item itself. Rows
  // about something missing or about the item's flags need the second, since there may be no entry
  // to hand over.
  const int16_t op = c.op;
  switch (c.kind) {
    case faRating:
      return (op >= 0 && op <= 3) || op == 5 ? findTestPair{fndeRatingTest, nullptr} : findTestPair{};
    case faAudio: return {fndeAudioTest, nullptr};
    case faDuration: return op >= 0 && op <= 2 ? findTestPair{fndeDurationTest, nullptr} : findTestPair{};
    case faPhoto:
      if (op == 18 || op == 19) return {nullptr, fndePreviewFlagTest};
      // The preview's shape and similar photos decode stored previews, which
      // found items do not keep: within them the row is refused.
      if (op == 21 || op == 22) return withinFoundItems ? findTestPair{} : findTestPair{nullptr, fndePreviewShape};
      if (op == 24) return withinFoundItems ? findTestPair{} : findTestPair{nullptr, fndeSimilarPhoto};
      if ((op >= 0 && op <= 3) || (op >= 5 && op <= 7) || (op >= 9 && op <= 11) || (op >= 13 && op <= 16))
        return {fndePhotoTest, nullptr};
      return {};
    case faVideo: return {fndeVideoTest, nullptr};
    case faIptc: return {fndeIptcTest, nullptr};
    case faExif: return {fndeExifTest, nullptr};
    case faResolution: return {fndeResolutionTest, nullptr};
    case faCreated:
    case faModified:
      // The operators say where the date to compare with comes from: 13 and 14 take it from the
      // EXIF record, 15 and 16 from the IPTC record. Both tests recognise these rows by the kind,
      // so a new operator here also needs its branch there.
      if (op == 13 || op == 14) return {fndeExifTest, nullptr};
      if (op == 15 || op == 16) return {fndeIptcTest, nullptr};
      return {};
    case faTags:
      if (op == 6) return {nullptr, fndeNoKeywords};
      return (op >= 0 && op <= 3) || op == 5 ? findTestPair{fndeKeywordTest, nullptr} : findTestPair{};
    case faPeople:
      if (op == 6) return {nullptr, fndeNoPersons};
      return (op >= 0 && op <= 3) || op == 5 ? findTestPair{fndePersonTest, nullptr} : findTestPair{};
    case faAnnotations: return {fndeAnnotationTest, nullptr};
    default: return {};
  }
}

// The tests of the stored metadata records, for the attributes whose rows
// have them: rating on the IPTC record; the EXIF record's presence, GPS
// position, flash, ISO and focal length; photo dimensions, bit depth and
// stored previews on the media-info record and the item's flags. A row of
// these attributes whose operator has no test here gets none, so that the
// compilation refuses it (it is never dropped).
#include <cstring>

#include "core/byteOrder.h"
#include "core/itemEntries.h"
#include "database/dbItemIptc.h"
#include "database/dbItems.h"
#include "readers/image/exifReader.h"
#include "readers/image/iptcReader.h"
#include "search/findEngine.h"

namespace {

uint16_t be16At(const uint8_t* b) { return uint16_t(b[0] << 8 | b[1]); }
uint32_t be32At(const uint8_t* b) {
  return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

// An EXIF record at least as long as its fixed part, with its magic.
bool isExif(uint32_t type, uint32_t length, const uint8_t* bytes) {
  return type == ieExif && bytes && length >= exiHeaderSize && be32At(bytes) == exifMagic;
}

// A position: the present word and both degree denominators set, and the
// two coordinates not both 0 (the equator and the prime meridian are
// places; only 0, 0 is none).
bool hasPosition(const uint8_t* r) {
  if (be32At(r + exiGpsVersion) == 0 || be16At(r + exiLatitude + 2) == 0 || be16At(r + exiLongitude + 2) == 0)
    return false;
  return exifGpsDegrees(r + exiLatitude) != 0.0f || exifGpsDegrees(r + exiLongitude) != 0.0f;
}

// The media-info record's kind: 1-1000 audio, 1001-2000 image, 2001-3000 video.
enum class mediaKind { none, image, video };
mediaKind kindOf(uint32_t type, uint32_t length, const uint8_t* bytes) {
  if (type != ieMediaInfo || !bytes || length < 8) return mediaKind::none;
  const uint16_t t = be16At(bytes);
  if (t >= 1001 && t <= 2000) return mediaKind::image;
  if (t >= 2001 && t <= 3000) return mediaKind::video;
  return mediaKind::none;
}

bool compare(uint64_t v, int which, const findCriterion* c) {
  const uint64_t n = uint64_t(c->number);
  switch (which) {
    case 0: return v == n;
    case 1: return v < n;
    default: return v > n;
  }
}

}  // namespace

bool fndeRatingTest(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool) {
  if (!c || type != ieIptc || !bytes || length < iptHeaderSize || be32At(bytes) != iptcMagic) return false;
  const int32_t r = dbIptcRecordRating(bytes, length);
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

bool fndeExifTest(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool) {
  if (!c || !isExif(type, length, bytes)) return false;
  const uint32_t focal = be32At(bytes + exiFocalLength);
  const uint16_t iso = be16At(bytes + exiIso);
  switch (c->op) {
    case 8: return (c->number & 0xFF) != 0 ? bytes[exiFlash] != 0 : bytes[exiFlash] == 0;
    case 9: return compare(iso, 0, c);
    case 10: return iso != 0 && compare(iso, 1, c);
    case 11: return compare(iso, 2, c);
    case 31: return compare(focal, 0, c);
    case 32: return focal != 0 && compare(focal, 1, c);
    case 33: return compare(focal, 2, c);
    case 35: return true;
    case 36: return hasPosition(bytes);
    case 37: return !hasPosition(bytes);
    default: return false;
  }
}

bool fndePhotoTest(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool) {
  const mediaKind k = kindOf(type, length, bytes);
  if (!c || k == mediaKind::none) return false;
  const uint16_t depth = be16At(bytes + 2), w = be16At(bytes + 4), h = be16At(bytes + 6);
  const bool image = k == mediaKind::image;
  switch (c->op) {
    case 0: return h < w;
    case 1: return w < h;
    case 2: return w != 0 && w == h;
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

findTestPair fndeMetadataTests(const findCriterion& c, bool) {
  switch (c.kind) {
    case faRating:
      return (c.op >= 0 && c.op <= 3) || c.op == 5 ? findTestPair{fndeRatingTest, nullptr} : findTestPair{};
    case faExif:
      switch (c.op) {
        case 8: case 9: case 10: case 11: case 31: case 32: case 33: case 35: case 36: case 37:
          return {fndeExifTest, nullptr};
        default:
          return {};
      }
    case faPhoto:
      // The preview's shape and similar photos (21, 22, 24) decode stored
      // previews: they have no test here, so neither a find nor a narrowing
      // within found items runs them unasked.
      if (c.op == 18 || c.op == 19) return {nullptr, fndePreviewFlagTest};
      if ((c.op >= 0 && c.op <= 3) || (c.op >= 5 && c.op <= 7) || (c.op >= 9 && c.op <= 11) ||
          (c.op >= 13 && c.op <= 16))
        return {fndePhotoTest, nullptr};
      return {};
    default:
      return {};
  }
}

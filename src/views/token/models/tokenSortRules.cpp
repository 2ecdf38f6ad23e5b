/*
 * Sorts a token list by reading each row into a key once and then comparing only the keys.
 * tlvSortRuleOf turns the field id into a rule, and both tlvMakeSortKey and tlvCompareKeys branch
 * on that rule, so a key member filled in one must be the member read in the other. Keys are
 * comparable only when they were made with the same context. Texts are stored as collation keys,
 * which lets plain byte comparison give the locale's order. tlvSortOrder sorts positions and
 * leaves the tokens where they are.
 */
#include "views/token/models/tokenSortRules.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <numeric>

#include "core/byteOrder.h"
#include "core/conversion.h"
#include "core/memoryEngine.h"
#include "core/stringEngine.h"
#include "database/dbCatHeader.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItemTree.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "database/tokenKinds.h"
#include "platform/collate.h"

namespace {

// Field ids with rules of their own.
enum : uint16_t {
  fName = 1,
  fPath = 6,
  fLabel = 14,
  fFiletype = 15,
  fCreator = 16,
  fMediaInfo = 17,
  fSerial = 25,
  fLevel = 69,
  fCreated = 116,
  fModified = 118,
  fUpdated = 120,
  fCatFolder = 138,
  fVolume = 139,
  fCatalog = 143,
  fRecordingDate = 2117,
  fPackedRecordingDate = 4058,
  fBitrate = 1708,
  fBitrate2 = 2569,
  fDurationValue = 2264,
  fRating = 2127,
};

bool isAny(uint16_t f, std::initializer_list<uint16_t> set) { return std::find(set.begin(), set.end(), f) != set.end(); }

// The collation key of a text (empty: sorts first); the text is freed.
std::string collationKey(strBlock s) {
  std::string key;
  const std::u16string_view v = strView(s);
  if (!v.empty() && !pf::collateSortKey(v, true, &key)) key.clear();  // a failed comparison counts as equal
  // The view reads the block's own characters, so the block is freed only once the key is built.
  memFreeDA(&s);
  return key;
}

std::string textKey(const Token& t, uint16_t field) { return collationKey(tokenGetText(t, field, 0)); }

// A found item as the item it stands for; other tokens as they are.
Token itemOf(const Token& t) {
  if (t.kind != tokenKindFoundItem) return t;
  Token copy = t;
  // Normalizing works on a copy because the caller's token is const. A result of kind 0 means
  // there is no item to use, and the found item itself is returned, so callers must still test the
  // kind.
  const Token n = tokenNormalize(copy, false);
  return n.kind ? n : t;
}

// 0 or -1 (not set) replaced by the fallback field's value.
uint32_t dateOr(const Token& t, uint16_t field, uint16_t fallback) {
  const uint32_t v = tokenGetInt(t, field);
  return v == 0 || v == 0xFFFFFFFFu ? tokenGetInt(t, fallback) : v;
}

// The second field is returned as it is, even when it is 0 or -1 too. A -1 turns into
// 18446744073709551615 and so sorts last in ascending order.
uint64_t countOr(const Token& t, uint16_t field, uint16_t other) {
  const int64_t v = tokenCountValue(t, field);
  return uint64_t(v == 0 || v == -1 ? tokenCountValue(t, other) : v);
}

// The year takes the highest bits and the second the lowest, so each part keeps its own bits and
// unpacked can restore all six. Any other content of a packedDate is not carried over.
uint64_t packedValue(const packedDate& d) {
  return uint64_t(d.year) << 40 | uint64_t(d.month) << 32 | uint64_t(d.day) << 24 | uint64_t(d.hour) << 16 |
         uint64_t(d.minute) << 8 | d.second;
}

packedDate unpacked(uint64_t v) {
  packedDate d{};
  d.year = uint16_t(v >> 40);
  d.month = uint8_t(v >> 32);
  d.day = uint8_t(v >> 24);
  d.hour = uint8_t(v >> 16);
  d.minute = uint8_t(v >> 8);
  d.second = uint8_t(v);
  return d;
}

// The media-info record of an item or found item (the find's copy).
bool mediaRecord(const Token& t, uint64_t* value) {
  // Starts as null so that the free at the end is valid on each path, including the one where
  // neither kind matches and nothing is read.
  uint8_t* data = nullptr;
  uint32_t length = 0;
  statusCode st = stNotFound;
  if (t.kind == tokenKindItem && t.id3 != 0 && t.id3 != 0xFFFFFFFFu)
    st = dbItemData(t.id2, t.id3, ieMediaInfo, &data, &length);
  else if (t.kind == tokenKindFoundItem)
    st = dbFind().hitData(t.id2, t.id3, ieMediaInfo, &data, &length);
  const bool ok = st == stOk && data && length >= 8;
  // Joins the first eight bytes as one big-endian number, so the earlier bytes weigh more: 00 01
  // 00 02 00 00 00 03 gives 0x0001000200000003. Shorter records are rejected above, before these
  // reads.
  if (ok) *value = uint64_t(getBE16(data)) << 48 | uint64_t(getBE16(data + 2)) << 32 | getBE32(data + 4);
  std::free(data);
  return ok;
}

// The text's collation key, and its value when it holds decimal digits only
// (false for any other text or one past 64 bits).
bool digitsValue(const Token& t, uint16_t field, uint64_t* value, std::string* key) {
  strBlock s = tokenGetText(t, field, 0);
  const std::u16string_view v = strView(s);
  bool ok = !v.empty();
  uint64_t n = 0;
  for (char16_t c : v) {
    // The limit is tested before multiplying, so n cannot wrap. It is 1844674407370955160, and one
    // more digit of 9 gives 18446744073709551609, which still fits.
    if (c < u'0' || c > u'9' || n > (~uint64_t{0} - 9) / 10) {
      ok = false;
      break;
    }
    n = n * 10 + uint64_t(c - u'0');
  }
  // The text key is made for numbers as well, because the other row of a comparison may not be a
  // number and then both are compared as text.
  if (ok) *value = n;
  *key = collationKey(s);
  return ok;
}

// Compares instead of subtracting, since unsigned 0 - 1 would wrap to a huge positive number.
template <typename T>
int order(T a, T b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Reduced to -1, 0 or 1, as the size of compare's result is unspecified and callers multiply it by
// the direction.
int textOrder(const std::string& a, const std::string& b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

// No id is in two of these sets, so the order of the tests does not matter. An id found in none of
// them is compared as text. Moving an id to another rule also needs a matching branch in
// tlvMakeSortKey, where the value is read.
tlvSortRule tlvSortRuleOf(uint16_t f) {
  if (isAny(f, {fPath, fCatFolder, fVolume, fCatalog})) return tlvSortRule::placed;
  if (isAny(f, {fLabel, fFiletype, fCreator, fLevel, 105, 106, 107, 114, 109, 110, 122, 1101, 123, 1704, fBitrate,
                fBitrate2, 1761}))
    return tlvSortRule::unsignedValue;
  if (f == fRating) return tlvSortRule::signedValue;
  if (isAny(f, {fCreated, fModified, fUpdated, 401, 402, 405, 1200, fRecordingDate, 3105, 3106, 3107}))
    return tlvSortRule::date;
  if (f == fPackedRecordingDate) return tlvSortRule::packed;
  if (f == fMediaInfo) return tlvSortRule::media;
  if (f == fSerial) return tlvSortRule::serial;
  return tlvSortRule::text;
}

tlvSortKey tlvMakeSortKey(const tlvSortContext& c, const Token& t) {
  tlvSortKey k;
  k.kind = t.kind;
  k.ownId = tokenOwnId(t);
  if (c.explorerOrder && (t.kind == tokenKindItem || t.kind == tokenKindFoundItem))
    k.fileItem = tokenHasAttribute(t, kindIdFolder) ? 0 : 1;
  // Kind, own id and the folder flag are set before this return because the comparison uses them
  // even without a field.
  if (c.column < 0 || !c.hasField) return k;
  const uint16_t f = c.fieldId;
  switch (tlvSortRuleOf(f)) {
    case tlvSortRule::none:
      break;
    case tlvSortRule::text:
      k.text = textKey(t, f);
      break;
    case tlvSortRule::placed: {
      const Token r = itemOf(t);
      if (f == fPath) {
        // The same object in both: by name; otherwise by path.
        // Catalog folders, catalogs, items and type keys by the ids their kind compares.
        if (r.kind >= tokenKindCatFolder && r.kind <= tokenKindFindResult) {
          // Two rows with equal kind and place are the same object and are compared by name. The
          // kind test above is a range, so it depends on the numeric order of the kind constants.
          k.place = tokenComparedKey(r);
          k.present = true;
        }
        // Takes the kind of the item behind a found item, so that both match as one object. The
        // explorer order then groups by this kind too.
        k.kind = r.kind;
        if (k.present) k.text = textKey(r, fName);
        k.text2 = textKey(r, fPath);
      } else if (f == fCatFolder) {
        // In the same catalog folder: by the catalogs' names.
        k.present = r.kind == tokenKindCatalog || r.kind == tokenKindItem;
        k.place = r.id1;
        if (k.present) k.text = textKey(r, fCatalog);
        k.text2 = textKey(r, fCatFolder);
      } else {
        // In the same catalog: by the names.
        k.present = r.kind == tokenKindCatalog || r.kind == tokenKindItem;
        k.place = r.id2;
        if (k.present) k.text = textKey(r, fName);
        k.text2 = textKey(r, f);
      }
      break;
    }
    case tlvSortRule::unsignedValue:
      if (f == fLabel) k.value = uint32_t(tokenGetLabel(t));  // -1 (no labels) last
      else if (f == fFiletype) k.value = tokenFtype(t);
      else if (f == fCreator) k.value = tokenCreator(t);
      else if (f == fLevel) {
        const Token r = itemOf(t);
        // Tokens that are not items have no depth and get the largest 32-bit value, which puts
        // them last ascending and first descending.
        k.value = r.kind == tokenKindItem ? uint32_t(dbItemDepth(r.id2, r.id3)) : 0xFFFFFFFFu;
      } else if (isAny(f, {105, 106, 107, 114})) k.value = uint64_t(tokenValue64(t, f));
      else if (f == 123 || f == 1704) k.value = uint64_t(tokenCountValue(t, fDurationValue));
      else if (f == fBitrate) k.value = countOr(t, fBitrate, fBitrate2);
      else if (f == fBitrate2) k.value = countOr(t, fBitrate2, fBitrate);
      else k.value = uint64_t(tokenCountValue(t, f));
      break;
    case tlvSortRule::signedValue:
      // Widened with its sign: -1 is stored as 18446744073709551615, and the comparison casts it
      // back to -1, so it sorts before 0.
      k.value = uint64_t(int64_t(tokenRating(t)));
      break;
    case tlvSortRule::date:
      if (f == fUpdated) k.value = dateOr(t, fUpdated, fModified);
      else if (isAny(f, {fRecordingDate, 3105, 3106, 3107})) k.value = dateOr(t, f, fCreated);
      else k.value = tokenGetInt(t, f);
      k.tie2 = t.id2;
      k.tie3 = t.id3;
      break;
    case tlvSortRule::packed: {
      packedDate d{};
      const uint64_t stored = dbItemSub20(&t);
      static_assert(sizeof(d) == sizeof(stored));
      std::memcpy(&d, &stored, sizeof(d));
      // Month 0 marks a missing recording date; the row then sorts by a date converted from the
      // field's number or, failing that, from the creation date.
      if (d.month == 0) d = cnvRwTime2PackedDate(dateOr(t, f, fCreated), true);
      k.value = packedValue(d);
      break;
    }
    case tlvSortRule::media:
      k.present = mediaRecord(t, &k.value);
      if (!k.present && t.kind == tokenKindCatalog && dbCatIsAudioCD(t.id2, true)) {
        k.audioCD = true;
        k.value = tokenDuration(t);
      }
      break;
    case tlvSortRule::serial:
      k.present = digitsValue(t, f, &k.value, &k.text);
      break;
  }
  return k;
}

int tlvCompareKeys(tlvSortContext& c, const tlvSortKey& a, const tlvSortKey& b) {
  ++c.comparisons;
  // Neither order here is multiplied by the direction.
  if (c.column < 0) {
    const int r = order(a.kind, b.kind);
    return r ? r : order(a.ownId, b.ownId);
  }
  if (c.explorerOrder) {
    if (const int r = order(a.kind, b.kind)) return r;
    if (const int r = order(a.fileItem, b.fileItem)) return r;
  }
  // Comes after the explorer order, so a column without a field still groups by kind and folder
  // when that order is on.
  if (!c.hasField) return 0;
  const int d = c.direction < 0 ? -1 : 1;
  switch (tlvSortRuleOf(c.fieldId)) {
    case tlvSortRule::none:
      return 0;
    case tlvSortRule::text:
      return d * textOrder(a.text, b.text);
    case tlvSortRule::placed:
      // Both kinds must match as well, so a catalog and an item in the same catalog folder are
      // compared by text2.
      if (a.present && b.present && a.kind == b.kind && a.place == b.place) return d * textOrder(a.text, b.text);
      return d * textOrder(a.text2, b.text2);
    case tlvSortRule::unsignedValue:
      return d * order(a.value, b.value);
    case tlvSortRule::signedValue:
      return d * order(int64_t(a.value), int64_t(b.value));
    case tlvSortRule::date: {
      int r = order(a.value, b.value);
      if (!r) r = order(a.tie2, b.tie2);
      if (!r) r = order(a.tie3, b.tie3);
      // The ties are turned with the value, so a descending sort also reverses rows with the same
      // date.
      return d * r;
    }
    case tlvSortRule::packed: {
      const packedDate pa = unpacked(a.value), pb = unpacked(b.value);
      const int r = cnvComparePackedDates(pa, pb);
      return d * (r ? (r < 0 ? -1 : 1) : order(pa.second, pb.second));
    }
    case tlvSortRule::media:
      // Turned by the direction as well: rows with a record come first ascending and last
      // descending.
      if (a.present != b.present) return d * (a.present ? -1 : 1);
      if (a.present) return d * order(a.value, b.value);
      return a.audioCD && b.audioCD ? d * order(a.value, b.value) : 0;
    case tlvSortRule::serial:
      if (a.present && b.present) return d * order(a.value, b.value);
      return d * textOrder(a.text, b.text);
  }
  return 0;
}

int tlvCompareTokens(tlvSortContext& c, const Token& a, const Token& b) {
  return tlvCompareKeys(c, tlvMakeSortKey(c, a), tlvMakeSortKey(c, b));
}

// Entry i of the result is the old position of the row that moves to i: values 30, 10, 20
// ascending give 1, 2, 0.
std::vector<uint64_t> tlvSortOrder(tlvSortContext& c, const std::vector<Token>& tokens) {
  std::vector<tlvSortKey> keys;
  keys.reserve(tokens.size());
  for (const Token& t : tokens) keys.push_back(tlvMakeSortKey(c, t));
  std::vector<uint64_t> positions(tokens.size());
  std::iota(positions.begin(), positions.end(), uint64_t{0});
  // The comparator must be true only for strictly smaller keys. Returning true for equal ones
  // would break the sort's contract.
  std::stable_sort(positions.begin(), positions.end(),
                   [&](uint64_t a, uint64_t b) { return tlvCompareKeys(c, keys[a], keys[b]) < 0; });
  return positions;
}

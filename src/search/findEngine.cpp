// The item tests of the find engine: text family, any text, folder sets and
// the file attributes.
#include "search/findEngine.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/byteOrder.h"
#include "core/conversion.h"
#include "core/stringSearch.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "readers/image/exifReader.h"
#include "readers/image/iptcReader.h"
#include "readers/image/mediaInfo.h"
#include "readers/media/mp3tags.h"
#include "search/findKindCodes.h"
#include "system/fileTypeEngine.h"
#include "system/systemInfo.h"

namespace {

using view = std::u16string_view;

enum : int16_t { opContains = 0, opBegins = 1, opEnds = 2, opIs = 3, opIsNot = 4, opLacks = 5 };

// ---- the row's texts ------------------------------------------------------------------------------

// The row's texts, derived on the spot for a row that was not prepared.
struct needlesOf {
  std::unique_ptr<findNeedles> own;
  const findNeedles* n;
  explicit needlesOf(const findCriterion* c);
};

void derive(const findCriterion& c, findNeedles* out) {
  std::u16string t(strView(c.value));
  if (c.op == opContains) {
    size_t a = 0, b = t.size();
    while (a < b && t[a] == u'*') ++a;
    while (b > a && t[b - 1] == u'*') --b;
    t = t.substr(a, b - a);
  }
  out->text = t;
  out->pattern = std::make_unique<strSearchPattern>(view(out->text), true);
  // Windows-1252 as the code page composes it; a character it lacks comes out
  // as '?', which a text typed with its own '?' has as many times.
  const std::string ansi = strViewToAnsi(t);
  const auto typed = std::count(t.begin(), t.end(), u'?');
  out->ansiMatchesNothing = std::count(ansi.begin(), ansi.end(), '?') != typed;
  const uint8_t* upper = fndeUpperTable();
  out->ansi.resize(ansi.size());
  for (size_t i = 0; i < ansi.size(); ++i) out->ansi[i] = static_cast<char>(upper[static_cast<uint8_t>(ansi[i])]);
}

needlesOf::needlesOf(const findCriterion* c) : n(c->needles) {
  if (n) return;
  own = std::make_unique<findNeedles>();
  derive(*c, own.get());
  n = own.get();
}

// ---- UTF-8 texts ----------------------------------------------------------------------------------

bool utf8Op(int16_t op, const uint8_t* bytes, uint32_t length, const findNeedles& n) {
  const strUtf8Units units(bytes, length);
  const view t = units.view();
  const uint64_t m = n.text.size();
  switch (op) {
    case opContains:
      return m > 0 && t.size() >= m && n.pattern->find(t) >= 0;
    case opBegins:
      return m > 0 && t.size() >= m && n.pattern->matchesAt(t, 0);
    case opEnds:
      return m > 0 && t.size() >= m && n.pattern->matchesAt(t, t.size() - m);
    case opIs:
      return m > 0 && t.size() == m && n.pattern->matchesAt(t, 0);
    case opIsNot:
      return !(m > 0 && t.size() == m && n.pattern->matchesAt(t, 0));
    case opLacks:
      return n.pattern->find(t) < 0;
    default:
      return false;
  }
}

// ---- 8-bit texts ------------------------------------------------------------------------------------

// Whether the value's bytes equal the stored ones from pos, each stored byte
// upper-cased; '?' matches any byte where wild is set.
bool equalAt(const uint8_t* t, size_t pos, const char* v, size_t m, const uint8_t* upper, bool wild) {
  for (size_t k = 0; k < m; ++k) {
    const char b = static_cast<char>(upper[t[pos + k]]);
    if (b != v[k] && !(wild && v[k] == '?')) return false;
  }
  return true;
}

// "contains" with its wildcards: '?' any byte, a '*' after the first place
// ends the piece before it, and the rest is looked for two bytes or more
// further on.
bool containsWild(const uint8_t* t, size_t n, const std::string& value, const uint8_t* upper) {
  const char* v = value.data();
  size_t m = value.size();
  size_t from = 0;
  while (m > 0) {
    const char* star = m > 1 ? static_cast<const char*>(std::memchr(v + 1, '*', m - 1)) : nullptr;
    const size_t piece = star ? static_cast<size_t>(star - v) : m;
    bool found = false;
    for (size_t pos = from; pos + m <= n; ++pos) {
      if (!equalAt(t, pos, v, piece, upper, true)) continue;
      found = true;
      from = pos + piece + 2;
      break;
    }
    if (!found) return false;
    if (!star) return true;
    v += piece + 1;
    m -= piece + 1;
  }
  return true;
}

bool ansiOp(int16_t op, const uint8_t* t, uint32_t n, const findNeedles& nd) {
  const std::string& v = nd.ansi;
  const size_t m = v.size();
  const uint8_t* upper = fndeUpperTable();
  if (nd.ansiMatchesNothing) return op == opIsNot || op == opLacks;
  if (m == 0) return op == opIsNot && n > 0;
  switch (op) {
    case opContains:
      return containsWild(t, n, v, upper);
    case opBegins:
      return n >= m && equalAt(t, 0, v.data(), m, upper, false);
    case opEnds:
      return n >= m && equalAt(t, n - m, v.data(), m, upper, false);
    case opIs:
      return n == m && equalAt(t, 0, v.data(), m, upper, false);
    case opIsNot:
      return !(n == m && equalAt(t, 0, v.data(), m, upper, false));
    case opLacks:
      if (n < m) return true;
      for (size_t pos = 0; pos + m <= n; ++pos)
        if (equalAt(t, pos, v.data(), m, upper, false)) return false;
      return true;
    default:
      return false;
  }
}

// The entry types a text test of the row's attribute takes.
bool takesType(const findCriterion* c, uint32_t type) {
  switch (c->kind) {
    case faAnyText:
      return type == ieName || type == ieComment || type == ieOriginalName || type == ieVersion1 ||
             type == ieDocText || type == ieTags || type == ieIsrc;
    case faName:
      return type == ieName || type == ieOriginalName;
    case faComment:
      return type == ieComment;
    case faVersion:
      return type == ieVersion1 || type == ieVersion2;
    case faContent:
      return type == ieDocText;
    default:
      return true;
  }
}

bool textEntry(int16_t op, uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool utf8) {
  return takesType(c, type) && fndeTextOp(op, bytes, length, c, utf8);
}

// ---- stored records -----------------------------------------------------------------------------------

uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }

// The texts of a record: count lengths (big-endian 16-bit) at lengths, the
// texts back to back in the area. The whole-area search for "contains",
// each non-empty text in turn for the others; a text that runs past the
// area ends the test with false.
struct recordTexts {
  const uint8_t* lengths;
  uint32_t count;
  const uint8_t* area;
  uint32_t areaLength;
};

bool testTexts(const recordTexts& r, const findCriterion* c, bool utf8, bool stopAtTotal) {
  if (c->op == opContains) return fndeTextOp(opContains, r.area, r.areaLength, c, utf8);
  uint64_t at = 0;
  for (uint32_t i = 0; i < r.count; ++i) {
    if (stopAtTotal && at >= r.areaLength) return false;
    const uint32_t n = be16(r.lengths + 2 * i);
    if (n == 0) continue;
    if (at + n > r.areaLength) return false;
    if (fndeTextOp(c->op, r.area + at, n, c, utf8)) return true;
    at += n;
  }
  return false;
}

constexpr uint16_t taggedTextTags[] = {2, 21, 22, 28, 11, 12, 13, 14, 15, 16, 17, 18, 29, 32, 33, 34, 35, 36, 9};

// A copy of the row asking "contains" where it asked "doesntContain".
findCriterion asContains(const findCriterion* c) {
  findCriterion copy = *c;
  if (copy.op == opLacks) copy.op = opContains;
  return copy;
}

bool inFolderSet(const findCriterion* c, uint32_t id) {
  if (!c->folderSet.data || c->folderSet.count == 0) return false;
  const auto* ids = reinterpret_cast<const uint32_t*>(c->folderSet.data);
  return std::binary_search(ids, ids + c->folderSet.count, id);
}

// The current item, or its parent folder, in the set.
bool itemOrParentInSet(const findCriterion* c) {
  if (inFolderSet(c, c->currentItem)) return true;
  itemInfo* record = nullptr;
  if (dbItemIndex(c->folderSetCatalog, c->currentItem, &record, -1) != stOk || !record) return false;
  return inFolderSet(c, record->parentId);
}

// ---- kinds ---------------------------------------------------------------------------------------------

bool inList(fndeCodeList l, uint32_t code) {
  for (uint32_t i = 0; i < l.count; ++i)
    if (l.codes[i] == code) return true;
  return false;
}

// The name's extension code from its bytes (ASCII endings read alike in
// both text forms); 0 for a name of two bytes or fewer, as for a path.
uint32_t nameCode(const uint8_t* bytes, uint32_t length) {
  if (length <= 2) return 0;
  uint32_t code = 0;
  ftTypeCodeOfName(reinterpret_cast<const char*>(bytes), &code, length);
  return code;
}

bool endsWithAscii(const uint8_t* bytes, uint32_t length, const char* ending) {
  const size_t m = std::strlen(ending);
  if (length < m) return false;
  for (size_t k = 0; k < m; ++k) {
    uint8_t b = bytes[length - m + k];
    if (b >= 'A' && b <= 'Z') b = static_cast<uint8_t>(b + 32);
    if (b != static_cast<uint8_t>(ending[k])) return false;
  }
  return true;
}

bool endsWithAny(const uint8_t* bytes, uint32_t length, std::initializer_list<const char*> endings) {
  for (const char* e : endings)
    if (endsWithAscii(bytes, length, e)) return true;
  return false;
}

// Whether the name is of the kind (nullopt-like -1 when the kind has no name test).
int nameIsKind(uint16_t kind, const uint8_t* bytes, uint32_t length) {
  const uint32_t code = nameCode(bytes, length);
  switch (kind) {
    case kindMedia:
      return ftIsVideo(code) || inList(fndeKindCodes(kindMedia), code) || ftIsRaw(code);
    case kindSong:
    case kindMovie:
    case kindArchive:
      return inList(fndeKindCodes(kind), code);
    case kindPhoto:
      return inList(fndeKindCodes(kindPhoto), code) || ftIsRaw(code);
    case kindRaw:
      return ftIsRaw(code);
    case kindMp3:
      return endsWithAscii(bytes, length, ".mp3");
    case kindApplication:
      return endsWithAny(bytes, length, {".exe", ".com", ".app", ".sh"});
    case kindDocument:
      return ftIsDocument(code) || inList(fndeKindCodes(kindDocument), code);
    case kindText:
      return endsWithAny(bytes, length, {".txt", ".text", ".rtf", ".rtfd", ".log"});
    case kindComic:
      return inList(fndeKindCodes(kindComic), code);
    case kindFont:
      return endsWithAscii(bytes, length, ".ttf");
    default:
      return -1;
  }
}

// ---- dates ---------------------------------------------------------------------------------------------

constexpr uint64_t minutesPerDay = 1440;

}  // namespace

// ---- preparing rows -------------------------------------------------------------------------------------

const uint8_t* fndeUpperTable() {
  static const uint8_t* const table = uUpperTableA();
  return table;
}


statusCode fndePrepareCriterion(findCriterion* c) {
  if (!c) return stInvalid;
  fndeReleaseCriterion(c);
  auto* n = new (std::nothrow) findNeedles();
  if (!n) return stNoMemory;
  derive(*c, n);
  c->needles = n;
  if (c->dateValue != 0 && c->dateParts.day == 0) c->dateParts = cnvRwTimeToRecord(c->dateValue);
  if ((c->kind == faFileType || c->kind == faCreator) && c->dateValue == 0)
    c->dateValue = static_cast<uint32_t>(c->number);
  return stOk;
}

void fndeReleaseCriterion(findCriterion* c) {
  if (!c) return;
  delete c->needles;
  c->needles = nullptr;
}

// ---- the text family ------------------------------------------------------------------------------------

bool fndeTextOp(int16_t op, const uint8_t* bytes, uint32_t length, const findCriterion* c, bool textIsUtf8) {
  if (!c || (!bytes && length)) return false;
  const needlesOf n(c);
  return textIsUtf8 ? utf8Op(op, bytes, length, *n.n) : ansiOp(op, bytes, length, *n.n);
}

bool fndeTextTest(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool textIsUtf8) {
  return c && c->op >= opContains && c->op <= opLacks && textEntry(c->op, type, length, bytes, c, textIsUtf8);
}
bool fndeTextContains(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool utf8) {
  return c && textEntry(opContains, type, length, bytes, c, utf8);
}
bool fndeTextBegins(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool utf8) {
  return c && textEntry(opBegins, type, length, bytes, c, utf8);
}
bool fndeTextEnds(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool utf8) {
  return c && textEntry(opEnds, type, length, bytes, c, utf8);
}
bool fndeTextIs(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool utf8) {
  return c && textEntry(opIs, type, length, bytes, c, utf8);
}
bool fndeTextIsNot(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool utf8) {
  return c && textEntry(opIsNot, type, length, bytes, c, utf8);
}
bool fndeTextLacks(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool utf8) {
  return c && textEntry(opLacks, type, length, bytes, c, utf8);
}

bool fndeTextLength(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool textIsUtf8) {
  if (!c || !takesType(c, type) || (!bytes && length)) return false;
  uint64_t n = length;
  if (textIsUtf8) n = strUtf8Units(bytes, length).view().size();
  const auto want = static_cast<uint64_t>(c->number);
  switch (c->op) {
    case 8: return n == want;
    case 9: return n < want;
    case 10: return n > want;
    default: return false;
  }
}

bool fndeTextEmptyOrContains(uint32_t length, const uint8_t* bytes, findCriterion* c, bool textIsUtf8) {
  if (!c) return false;
  const view v = strView(c->value);
  if (v.size() == 2 && v[0] == v[1] && (v[0] == u'#' || v[0] == u'@')) return (v[0] == u'#') == (length == 0);
  return length > 0 && fndeTextOp(opContains, bytes, length, c, textIsUtf8);
}

// ---- any text field ----------------------------------------------------------------------------------------

bool fndeAudioTagText(uint32_t length, const uint8_t* bytes, const findCriterion* c) {
  if (!bytes || !c || length < audioTagHeaderSize || be16(bytes) != audioTagMagic) return false;
  const uint32_t area = be16(bytes + 2);
  if (audioTagHeaderSize + uint64_t(area) > length) return false;
  uint64_t sum = 0;
  for (uint32_t i = 0; i < 8; ++i) sum += be16(bytes + 24 + 2 * i);
  const bool utf8 = be16(bytes + 40) != 0;
  // "contains" searches the texts as one, no further than the string area.
  if (c->op == opContains)
    return fndeTextOp(opContains, bytes + audioTagHeaderSize, static_cast<uint32_t>(std::min<uint64_t>(sum, area)), c,
                      utf8);
  return testTexts({bytes + 24, 8, bytes + audioTagHeaderSize, area}, c, utf8, false);
}

bool fndeIptcText(uint32_t length, const uint8_t* bytes, const findCriterion* c, bool) {
  if (!bytes || !c || length < iptHeaderSize || be32(bytes) != iptcMagic) return false;
  const uint32_t area = be32(bytes + iptTotal);
  if (iptHeaderSize + uint64_t(area) > length) return false;
  const uint32_t count = be16(bytes + iptFieldCount);
  if (count > iptcFields) return false;  // sixteen length slots
  // The record says which form its texts are in.
  const bool utf8 = (be16(bytes + iptFlags) & iptcFlagUtf8) != 0;
  return testTexts({bytes + iptFieldLengths, count, bytes + iptHeaderSize, area}, c, utf8, true);
}

bool fndeExifText(uint32_t length, const uint8_t* bytes, const findCriterion* c) {
  if (!bytes || !c || length < exiHeaderSize || be32(bytes) != exifMagic) return false;
  const uint32_t area = be16(bytes + exiTextTotal);
  if (exiHeaderSize + uint64_t(area) > length) return false;
  uint32_t count = be16(bytes + exiSlotCount);
  if (count > 20) count = 8;
  if (count > 16) return false;  // sixteen length slots before the texts
  return testTexts({bytes + exiSlotLengths, count, bytes + exiHeaderSize, area}, c, true, false);
}

bool fndeTaggedText(uint32_t length, const uint8_t* bytes, const findCriterion* c) {
  if (!bytes || !c) return false;
  for (uint16_t tag : taggedTextTags) {
    const uint8_t* data = nullptr;
    uint16_t n = 0;
    if (memFindTLV(bytes, length, tag, &data, &n) != stOk || n == 0) continue;
    if (fndeTextOp(c->op, data, n, c, true)) return true;
  }
  return false;
}

bool fndeAnyTextEntry(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool textIsUtf8) {
  if (!c) return false;
  switch (type) {
    case ieName:
    case ieComment:
    case ieOriginalName:
    case ieVersion1:
    case ieDocText:
    case ieTags:
    case ieIsrc:
      return c->op >= opContains && c->op <= opLacks && fndeTextOp(c->op, bytes, length, c, textIsUtf8);
    case ieAudioTags:
      return fndeAudioTagText(length, bytes, c);
    case ieIptc:
      return fndeIptcText(length, bytes, c, textIsUtf8);
    case ieExif:
      return fndeExifText(length, bytes, c);
    case ieTagged:
      return fndeTaggedText(length, bytes, c);
    default:
      return false;
  }
}

bool fndeAnyTextOfItem(uint32_t itemId, FDA* store, fndeEntryTest test, findCriterion* c, bool textIsUtf8) {
  if (!store || !test || !c) return false;
  const findCriterion records = asContains(c);
  constexpr uint32_t order[] = {ieName, ieVersion1, ieComment, ieAudioTags, ieIptc, ieExif, ieDocText, ieTags, ieIsrc};
  for (uint32_t type : order) {
    uint32_t length = 0;
    uint8_t* data = nullptr;
    if (memGetFDA(store, itemId, type, &length, &data) != stOk) continue;
    bool hit = false;
    if (type == ieAudioTags) hit = fndeAudioTagText(length, data, &records);
    else if (type == ieIptc) hit = fndeIptcText(length, data, &records, textIsUtf8);
    else if (type == ieExif) hit = fndeExifText(length, data, &records);
    else hit = test(type, length, data, c, textIsUtf8);
    if (hit) return true;
  }
  return false;
}

bool fndeAnyTextLacks(const itemInfo* item, findCriterion* c) {
  if (!item || !c) return false;
  CatHeader* h = dbGetCatPtr(c->folderSetCatalog);
  if (!h) return true;  // an item without entries
  // The texts in the catalog's own form.
  const bool utf8 = (dbHdrLoad(h->flags) & catFlagUtf8Texts) != 0;
  findCriterion contains = asContains(c);
  return !fndeAnyTextOfItem(item->itemId, &h->itemData, fndeTextContains, &contains, utf8);
}

// ---- folder sets -------------------------------------------------------------------------------------------

bool fndeInFolderSet(const itemInfo* item, findCriterion* c) {
  if (!item || !c) return false;
  if (inFolderSet(c, item->parentId)) return true;
  return c->kind == faPath && (c->op == 0 || c->op == 1) && inFolderSet(c, item->itemId);
}

bool fndeNameOrPath(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool textIsUtf8) {
  if (!c || (type != ieName && type != ieOriginalName)) return false;
  if (fndeTextOp(opContains, bytes, length, c, textIsUtf8)) return true;
  return itemOrParentInSet(c);
}

bool fndeAnyOrPath(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool textIsUtf8) {
  if (!c) return false;
  findCriterion contains = asContains(c);
  contains.op = opContains;
  if (fndeAnyTextEntry(type, length, bytes, &contains, textIsUtf8)) return true;
  return (type == ieName) && itemOrParentInSet(c);
}

// ---- kinds -------------------------------------------------------------------------------------------------

fndeCodeList fndeKindCodes(uint16_t kind) {
  switch (kind) {
    case kindMedia: return {fkMediaCodes, std::size(fkMediaCodes)};
    case kindSong: return {fkSongCodes, std::size(fkSongCodes)};
    case kindPhoto: return {fkPhotoCodes, std::size(fkPhotoCodes)};
    case kindMovie: return {fkMovieCodes, std::size(fkMovieCodes)};
    case kindDocument: return {fkBookCodes, std::size(fkBookCodes)};
    case kindComic: return {fkComicCodes, std::size(fkComicCodes)};
    case kindArchive: return {fkArchiveCodes, std::size(fkArchiveCodes)};
    default: return {nullptr, 0};
  }
}

bool fndeKindEntry(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool) {
  if (!c || (!bytes && length)) return false;
  const uint16_t kind = c->listValue;
  const bool wantKind = c->op == 0;
  if (type == fdaMediaInfo) {
    // An audio-CD track's media-info record makes the item media and a song.
    if ((kind != kindMedia && kind != kindSong) || length != miRecordSize || be16(bytes) != mtAudioCD) return false;
    return wantKind;
  }
  if (type != ieName && type != ieOriginalName) return false;
  const int is = nameIsKind(kind, bytes, length);
  return is >= 0 && (is == 1) == wantKind;
}

bool fndeKindRecord(const itemInfo* item, findCriterion* c) {
  if (!item || !c) return false;
  bool is;
  switch (c->listValue) {
    case kindFolder: is = (item->flags & itemFlagFolder) != 0; break;
    case kindInvisible: is = (item->flags & itemFlagHidden) != 0; break;
    case kindAlias: is = (item->flags & itemFlagShortcut) != 0; break;
    case kindAudioTrack: is = item->typeCode == itemTypeCdTrack && item->creator == itemCreatorCdTrack; break;
    default: return false;
  }
  return is == (c->op == 0);
}

// ---- other file attributes -----------------------------------------------------------------------------

bool fndeSizeTest(const itemInfo* item, findCriterion* c) {
  if (!item || !c) return false;
  const auto want = static_cast<uint64_t>(c->number);
  switch (c->op) {
    case 1: return item->size < want;
    case 2: return item->size > want;
    default: return item->size == want;
  }
}

bool fndeDateTest(const itemInfo* item, findCriterion* c) {
  if (!item || !c) return false;
  const uint64_t date = c->kind == faModified ? item->modified : item->created;
  const uint64_t value = c->dateValue;
  // The day of the value, and the recent days up to today, as half-open
  // spans: 00:00 of the next day is outside.
  const bool inDay = date >= value && date < value + minutesPerDay;
  switch (c->op) {
    case 0: return date != 0 && inDay;
    case 1: return date != 0 && !inDay;
    case 2: return date != 0 && date < value;
    case 3: return date != 0 && date > value;
    case 9: {
      const uint64_t days = static_cast<uint32_t>(c->number);
      return date != 0 && date >= value && date < value + (days + 1) * minutesPerDay;
    }
    case 5:
    case 6:
    case 7:
    case 8: {
      // An unset date is in no year and no month.
      if (date == 0) return false;
      const dateRecord d = cnvRwTimeToRecord(static_cast<rwTime>(date));
      const dateRecord& p = c->dateParts;
      if (c->op == 5) return d.month == p.month && d.day == p.day;
      if (c->op == 6) return d.year == p.year;
      if (c->op == 7) return d.month == p.month && d.year == p.year;
      return d.month == p.month;
    }
    case 18:
    case 19:
    case 20: {
      if (date == 0) return false;
      const uint64_t minute = date - cnvRwTimeDayStart(static_cast<rwTime>(date));
      if (c->op == 18) return minute < value;
      if (c->op == 19) return minute > value;
      return minute == value;
    }
    case 11: return item->modified != 0 && item->modified == item->created;
    case 12: return item->modified != 0 && item->modified != item->created;
    default: return false;
  }
}

bool fndeLabelTest(const itemInfo* item, findCriterion* c) {
  if (!item || !c) return false;
  const uint32_t label = (item->flags & itemFlagLabelMask) >> itemFlagLabelShift;
  return (label == c->listValue) == (c->op == 0);
}

bool fndeTypeCodeTest(const itemInfo* item, findCriterion* c) {
  if (!item || !c || (item->flags & itemFlagFolder)) return false;
  return (item->typeCode == c->dateValue) == (c->op == 0);
}

bool fndeCreatorTest(const itemInfo* item, findCriterion* c) {
  if (!item || !c || (item->flags & itemFlagFolder)) return false;
  return (item->creator == c->dateValue) == (c->op == 0);
}

bool fndeFlagTest(const itemInfo* item, findCriterion* c) {
  if (!item || !c) return false;
  const uint32_t f = item->flags;
  switch (c->kind) {
    case faName: return c->op == 12 && (f & itemFlagOriginalName);
    case faComment: return c->op == 7 ? (f & itemFlagComment) != 0 : c->op == 8 && !(f & itemFlagComment);
    case faPath: return c->op == 7 ? (f & itemFlagInArchive) != 0 : c->op == 8 && !(f & itemFlagInArchive);
    default: return false;
  }
}

bool fndeContentTest(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool textIsUtf8) {
  if (!c || type != ieDocText || length == 0) return false;
  switch (c->op) {
    case 0: return fndeTextOp(opContains, bytes, length, c, textIsUtf8);
    case 1: return fndeTextOp(opLacks, bytes, length, c, textIsUtf8);
    case 3: return true;
    default: return false;
  }
}

bool fndeFileCheckEntry(uint32_t type, uint32_t length, const uint8_t* bytes, findCriterion* c, bool) {
  if (!c || type != ieMd5) return false;
  if (c->op == 2) return true;
  if (c->op != 0 || length < 16 || !bytes) return false;
  // The catalog keeps the digest's 16 bytes; a found item's copy its hex text.
  strBlock hex = length == 16 ? cnvUuidToHex(bytes) : strFromUtf8(bytes, length);
  const view h = strView(hex), v = strView(c->value);
  bool equal = h.size() == v.size() && !h.empty();
  for (size_t i = 0; equal && i < h.size(); ++i) {
    char16_t a = h[i], b = v[i];
    if (b >= u'A' && b <= u'Z') b = char16_t(b + 32);
    equal = a == b;
  }
  memFreeDA(&hex);
  return equal;
}

bool fndeNoFileCheck(const itemInfo* item, findCriterion* c) {
  if (!item || !c || c->op != 3) return false;
  CatHeader* h = dbGetCatPtr(c->folderSetCatalog);
  if (!h) return true;
  uint32_t length = 0;
  uint8_t* data = nullptr;
  if (memGetFDA(&h->itemData, item->itemId, ieMd5, &length, &data) != stOk) return true;
  return length == 0 || length == 0xFFFFFFFFu;
}

// ---- the choice for these attributes ------------------------------------------------------------------------

findTestPair fndeFileAttributeTests(const findCriterion& c, bool withinFoundItems) {
  const int16_t op = c.op;
  switch (c.kind) {
    case faAnyText:
      if (op == 5) return {nullptr, fndeAnyTextLacks};
      if (op == 6) return {fndeAnyOrPath, nullptr};
      return {fndeAnyTextEntry, nullptr};
    case faKind:
      switch (c.listValue) {
        case kindFolder: case kindAudioTrack: case kindInvisible: case kindAlias:
          return {nullptr, fndeKindRecord};
        case 7: case 13:
          return {};
        default:
          return c.listValue <= kindArchive ? findTestPair{fndeKindEntry, nullptr} : findTestPair{};
      }
    case faName:
    case faComment:
    case faVersion:
      if (op >= 0 && op <= 5) return {fndeTextTest, nullptr};
      if (op >= 8 && op <= 10 && !(c.kind == faComment && op == 8)) return {fndeTextLength, nullptr};
      if (c.kind == faComment && (op == 7 || op == 8)) return {nullptr, fndeFlagTest};
      if (c.kind == faName && op == 6) return {fndeNameOrPath, nullptr};
      if (c.kind == faName && op == 12) return {nullptr, fndeFlagTest};
      return {};
    case faContent:
      return {fndeContentTest, nullptr};
    case faSize:
      return {nullptr, fndeSizeTest};
    case faCreated:
    case faModified:
      switch (op) {
        case 0: case 1: case 2: case 3: case 5: case 6: case 7: case 8: case 9: case 11: case 12:
        case 18: case 19: case 20:
          return {nullptr, fndeDateTest};
        default:
          return {};
      }
    case faPath:
      if (withinFoundItems) {
        if (op == 0 || op == 4) return {fndeTextContains, nullptr};
        if (op == 1 || op == 5) return {fndeTextLacks, nullptr};
        if (op == 2) return {fndeNameOrPath, nullptr};
        return {};
      }
      if (op == 0 || op == 1 || op == 4 || op == 5 || (op >= 10 && op <= 12)) return {nullptr, fndeInFolderSet};
      if (op == 2) return {fndeNameOrPath, nullptr};
      if (op == 7 || op == 8) return {nullptr, fndeFlagTest};
      return {};
    case faLabel:
      return op == 0 || op == 1 ? findTestPair{nullptr, fndeLabelTest} : findTestPair{};
    case faFileCheck:
      if (op == 0 || op == 2) return {fndeFileCheckEntry, nullptr};
      if (op == 3) return {nullptr, fndeNoFileCheck};
      return {};
    case faFileType:
      return {nullptr, fndeTypeCodeTest};
    case faCreator:
      return {nullptr, fndeCreatorTest};
    default:
      return {};
  }
}

// tokenEngine: token values by field id, codes and flags, labels and
// ratings, and the sums and common values of token lists.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/byteOrder.h"
#include "core/conversion.h"
#include "core/upcalls.h"
#include "database/database.h"
#include "database/dbCatFolders.h"
#include "database/dbCatHeader.h"
#include "database/dbCatValues.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItemIptc.h"
#include "database/dbItemValues.h"
#include "database/dbItems.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "database/tokenKindParts.h"
#include "database/tokenKinds.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/optionsLabels.h"
#include "system/fileTypeEngine.h"

namespace {

// The "no answer" mark of the 64-bit results here. It is kept apart from 0, which is a real
// answer: tokenListSum skips noValue but adds 0.
constexpr int64_t noValue = -1;

// Ids 0 and dbNoItem name no item. A found item fails this test as well, so entryOf goes on to ask
// the find for it.
bool realItem(const Token& t) { return t.kind == tokenKindItem && t.id3 != 0 && t.id3 != dbNoItem; }

// A copy of the entry of an item (its catalog loaded on demand) or of a
// found item (the find's copy); false when there is none.
bool entryOf(const Token& t, uint32_t type, std::vector<uint8_t>* out) {
  // Both start values matter for the kinds that take neither branch: the status stays stNotFound,
  // so the answer is false, and std::free gets a null pointer, which does nothing.
  uint8_t* copy = nullptr;
  uint32_t length = 0;
  statusCode st = stNotFound;
  if (realItem(t))
    st = dbItemData(t.id2, t.id3, type, &copy, &length);
  else if (t.kind == tokenKindFoundItem)
    st = dbFind().hitData(t.id2, t.id3, type, &copy, &length);
  // The bytes move into the caller's vector, so no caller has a buffer to release. On failure *out
  // keeps what it held before.
  if (st == stOk && copy) out->assign(copy, copy + length);
  std::free(copy);
  return st == stOk && copy;
}

// The media-info record: absent when shorter than its 16 bytes.
bool mediaOf(const Token& t, std::vector<uint8_t>* out) { return entryOf(t, ieMediaInfo, out) && out->size() >= 16; }

// A tagged value of 4 bytes or more as a 32-bit number.
bool tagged32(const Token& t, uint16_t tag, uint32_t* v) {
  // The buffer is ours to free, even when the value turns out to be too short. *v is written only
  // on success, so callers set it beforehand. memcpy copes with any alignment and takes the bytes
  // in the machine's own order; bytes after the fourth are ignored.
  uint8_t* value = nullptr;
  uint16_t length = 0;
  bool ok = dbTokenSubValue(&t, tag, &value, &length) == stOk && value && length >= 4;
  if (ok) std::memcpy(v, value, 4);
  std::free(value);
  return ok;
}

// The hit's record; false when the find does not know it.
bool hitOf(const Token& t, itemSummary* s) { return dbFind().hitInfo(t.id2, t.id3, s) == stOk; }

// Reads the first two bytes, high byte first. The caller must have got the record through mediaOf,
// whose 16-byte minimum makes the read valid.
uint32_t mediaType(const std::vector<uint8_t>& m) { return getBE16(m.data()); }

// ---- tokenValue64: the rows by kind and field -------------------------------------------

constexpr uint32_t anyField = 0x10000;

// One answer of tokenValue64: which kind, which field, and the function that computes it. A row
// with anyField matches whatever field is asked, so it has to come after the specific rows of its
// kind.
struct value64Row {
  uint16_t kind;
  uint32_t field;
  int64_t (*get)(const Token& t);
};

// The member pointer is a template argument, so each total becomes a plain function that fits
// value64Row::get. A folder whose summary fails answers 0, not noValue.
template <uint64_t catFldSummary::*F>
int64_t folderSum(const Token& t) {
  catFldSummary s{};
  return dbCatFldSummary(t.id1, &s) == stOk ? static_cast<int64_t>(s.*F) : 0;
}

// Turns the database's own no-value mark into 0, so that it can't slip into a sum as if it were a
// number.
int64_t catalogValue(const Token& t, uint32_t field) {
  uint64_t v = dbTokenValue(t, field);
  return v == dbNoValue64 ? 0 : static_cast<int64_t>(v);
}

// The image and video readers number their values differently, hence two codes for one field:
// width (1701) is 221 for an image and 322 for a video. A record that is neither, or is missing,
// gives 0.
int64_t itemWidthHeight(const Token& t, uint32_t imageCode, uint32_t videoCode) {
  std::vector<uint8_t> m;
  if (!mediaOf(t, &m)) return 0;
  const dbMediaReaderHooks& mi = dbMediaReaders();
  const uint32_t n = static_cast<uint32_t>(m.size());
  if (mi.miIsImage(m.data(), n)) return mi.miImageValue(m.data(), n, imageCode);
  if (mi.miIsVideo(m.data(), n)) return static_cast<int64_t>(mi.miVideoValue(m.data(), n, videoCode));
  return 0;
}

// An item's size, or a found item's from its hit; 0 when missing.
int64_t itemSize(const Token& t) {
  if (t.kind == tokenKindFoundItem) {
    itemSummary s{};
    return hitOf(t, &s) ? static_cast<int64_t>(s.size) : 0;
  }
  return static_cast<int64_t>(dbItemSize(t.id2, t.id3));
}

// The flag is tested first, so an item without metadata answers 0 without its media record being
// read. Both calls go by the token's kind, so this serves items and found items alike.
int64_t itemDurationValue(const Token& t) {
  return (tokenFlags(t) & itemFlagMetadata) ? tokenDuration(t) : 0;
}

// Searched from the top, first match wins: the item row for 2264 must stand before the anyField
// row, or a duration request would be answered with the size. Found items have no rows of their
// own. hitValue64 uses the tokenKindItem rows and passes them the found item itself, so a function
// added for items must cope with both kinds.
const value64Row kValue64Rows[] = {
    {tokenKindCatFolder, 105, folderSum<&catFldSummary::capacity>},
    {tokenKindCatFolder, 106, folderSum<&catFldSummary::used>},
    {tokenKindCatFolder, 107, folderSum<&catFldSummary::free>},
    {tokenKindCatFolder, 108,
     [](const Token& t) -> int64_t {
       // Computed from capacity and free space, not from the summary's used total that field 106
       // gives: capacity 700 and free 200 make 500 whatever used says.
       catFldSummary s{};
       return dbCatFldSummary(t.id1, &s) == stOk ? static_cast<int64_t>(s.capacity - s.free) : 0;
     }},
    {tokenKindCatFolder, fieldCatFileSize, folderSum<&catFldSummary::fileSizes>},
    {tokenKindCatFolder, fieldCdTracks,
     [](const Token& t) -> int64_t {
       catFldSummary s{};
       return dbCatFldSummary(t.id1, &s) == stOk ? s.tracks : 0;
     }},
    {tokenKindCatFolder, 2264, [](const Token& t) -> int64_t { return tokenDuration(t); }},
    {tokenKindCatalog, 105, [](const Token& t) { return catalogValue(t, 105); }},
    {tokenKindCatalog, 106, [](const Token& t) { return catalogValue(t, 106); }},
    {tokenKindCatalog, 107, [](const Token& t) { return catalogValue(t, 107); }},
    {tokenKindCatalog, 108,
     [](const Token& t) -> int64_t {
       const CatHeader* h = dbFindCatPtr(t.id2);  // the volume's capacity less its free bytes
       return h ? static_cast<int64_t>(h->capacity - h->freeBytes) : 0;
     }},
    {tokenKindCatalog, fieldCatFileSize, [](const Token& t) { return catalogValue(t, fieldCatFileSize); }},
    {tokenKindCatalog, 2264, [](const Token& t) -> int64_t { return tokenDuration(t); }},
    {tokenKindItem, 1701, [](const Token& t) { return itemWidthHeight(t, 221, 322); }},
    {tokenKindItem, 1702, [](const Token& t) { return itemWidthHeight(t, 222, 323); }},
    {tokenKindItem, 1751, [](const Token& t) -> int64_t { return dbItemAudioStreamCount(&t); }},
    {tokenKindItem, 1752, [](const Token& t) -> int64_t { return dbItemLanguageCount(&t); }},
    {tokenKindItem, 1763,
     [](const Token& t) -> int64_t {
       uint32_t v = 0;
       return tagged32(t, tvSubtitleTracks, &v) ? v : 0;
     }},
    {tokenKindItem, 2264, itemDurationValue},
    {tokenKindItem, anyField, itemSize},
    {tokenKindAlbum, anyField,
     [](const Token& t) -> int64_t { return static_cast<int64_t>(tokenCollections().albumSize(&t)); }},
};

// For an item, 1751 finds its own row, while a field without one, say 1234, falls to the anyField
// row and is answered with the size. Catalogs and catalog folders have no such row, so an unlisted
// field gives nullptr there.
const value64Row* value64RowOf(uint16_t kind, uint32_t fieldId) {
  for (const value64Row& r : kValue64Rows)
    if (r.kind == kind && (r.field == fieldId || r.field == anyField)) return &r;
  return nullptr;
}

// ---- tokenCountValue ------------------------------------------------------------------------

int64_t itemCount(const Token& t, uint32_t fieldId) {
  // Serves items and found items, through helpers that tell the two apart. Unlike the table above,
  // which answers 0 for missing data, the cases for 1708, 2569 and 1761 give noValue.
  switch (fieldId) {
    case 2264:
      return itemDurationValue(t);
    case 1708: {
      std::vector<uint8_t> m;
      uint32_t v = 0;
      if (!mediaOf(t, &m) ||
          dbMediaReaders().miAudioValue(m.data(), static_cast<uint32_t>(m.size()), 'x', &v) != stOk)
        return noValue;
      return v;
    }
    case 2569: {
      std::vector<uint8_t> a;
      if (!entryOf(t, ieAudioTags, &a)) return noValue;
      const uint32_t v = dbAudioTags().audioTagNumber(a.data(), static_cast<uint32_t>(a.size()), 69);
      // The 32-bit mark has to be translated by hand: an unsigned 32-bit number never turns
      // negative when widened, so it could not equal noValue.
      return v == dbNoValue32 ? noValue : v;
    }
    case 1761: {
      // The flag is checked before the tagged value is looked up. A stored rate of 0 counts as
      // unknown.
      uint32_t v = 0;
      if (!(tokenFlags(t) & itemFlagTagged) || !tagged32(t, tvVideoBitRate, &v) || v == 0) return noValue;
      return v;
    }
    default:
      // Fields without a case answer the size, as the anyField row does for items.
      return itemSize(t);
  }
}

// The value of one token for tokenListSum; -1 is skipped.
int64_t sumValue(const Token& t, uint32_t fieldId) {
  // Expects a normalized token. Returning 0 is not the same as noValue: a list whose tokens all
  // answer 0 sums to 0, and one whose tokens all answer noValue has no sum.
  switch (fieldId) {
    // The four-digit ids are further names for the same sums: 1053 is answered as 105, 1073 as
    // 107.
    case 105: case 1053: return tokenValue64(t, 105);
    case 106: case 1063: return tokenValue64(t, 106);
    case 107: case 1073: return tokenValue64(t, 107);
    case 108: case 1083: return tokenValue64(t, 108);
    case fieldFileCount: case fieldFolderCount: return tokenCountValue(t, fieldId);
    case fieldCatFileSize: case 1141: case 1142: case 1143:
      if (t.kind == tokenKindCatFolder) return tokenValue64(t, fieldCatFileSize);
      if (t.kind == tokenKindCatalog) return dbCatValue(t.id2, fieldCatFileSize);
      return 0;
    case fieldCdTracks: return tokenValue64(t, fieldCdTracks);
    case 300:
      // Counts catalogs: a catalog is 1, a folder as many as its summary holds. A folder of 12
      // listed with two single catalogs gives 14.
      if (t.kind == tokenKindCatFolder) return tokenCountValue(t, 300);
      return t.kind == tokenKindCatalog ? 1 : 0;
    case 301: return tokenCountValue(t, 301);
    case 302: return t.kind == tokenKindCatFolder ? tokenCountValue(t, 302) : 0;
    case 3001: return t.kind == tokenKindCatalog ? 1 : 0;
    default: return 0;
  }
}

// The value of one token for tokenListCommonInt.
int64_t commonValue(const Token& t, uint32_t fieldId) {
  // Most fields below exist for catalogs alone and give noValue for other kinds. Fields 8, 14 and
  // 2127 are asked of whatever kind the token has.
  const bool catalog = t.kind == tokenKindCatalog;
  const dbAutoUpdateHooks& au = dbAutoUpdate();
  switch (fieldId) {
    case 8: return tokenKindId(t, nullptr);
    case 11: {
      if (!catalog) return noValue;
      uint32_t fs = 0;
      return dbCatKind(t.id2, &fs) < 0 ? noValue : fs;
    }
    case 14: return tokenGetLabel(t);
    case 103: {
      if (!catalog) return noValue;
      // A negative kind means that there is none, and is mapped to noValue whatever its exact
      // number.
      const int32_t k = dbCatKind(t.id2);
      return k < 0 ? noValue : k;
    }
    case fieldFileCount: case fieldFolderCount: case fieldCdTracks:
      return catalog ? dbCatValue(t.id2, static_cast<uint16_t>(fieldId)) : noValue;
    case 401: return catalog ? au.getTime(t.id2, aupdTimeValue) : noValue;
    case 403: return catalog ? au.getFlag(t.id2, aupdFlagPreferStored) : noValue;
    case 404: return catalog ? au.getFlag(t.id2, aupdFlagSerialize) : noValue;
    case 405: return catalog ? au.nextDue(t.id2) : noValue;
    case 406: return catalog ? au.getFlag(t.id2, aupdFlagWeekday) : noValue;
    case 407: return catalog ? au.getFlag(t.id2, aupdFlagWeekend) : noValue;
    case 2127: return tokenRating(t);
    case 2242: {
      if (!catalog) return noValue;
      const uint32_t m = au.getMode(t.id2);
      return m == dbNoValue32 ? noValue : m;
    }
    default: return noValue;
  }
}

bool listHasTokens(const DA* list) {
  // The element size is checked because the list functions read every element as a whole Token. A
  // count of 0xFFFFFFFF is refused as well, and so is a null list.
  return list && memDAHasElements(list) && list->elementSize == sizeof(Token) && list->count != 0xFFFFFFFFu;
}

}  // namespace

// ---- numeric values --------------------------------------------------------------------------

int64_t tokenValue64(const Token& t, uint32_t fieldId) { return tokenKindOpsOf(t.kind).value64(t, fieldId); }

// Fills values[i] for each tokens[i]; values must have room for n numbers. The order of the tokens
// is kept, and n of 0 does nothing.
void tokenValues64(const Token* tokens, uint64_t n, uint32_t fieldId, int64_t* values) {
  // Items answer their size (itemValue64 through the row of itemSize) for
  // this field: those go by runs of one catalog, the rest one by one.
  // Found items answer their item's size from their hit in the same way,
  // by runs of one find (but hits that stand for catalogs).
  const value64Row* row = value64RowOf(tokenKindItem, fieldId);
  // The fast path is taken only if the table really leads to itemSize and the kinds still use the
  // functions known here. Field 2264, for instance, finds itemDurationValue, so each token is then
  // asked singly. Changing a row or a kind's function turns the fast path off by itself instead of
  // giving wrong numbers.
  const bool sizes = row && row->get == itemSize;
  const bool items = sizes && tokenKindOpsOf(tokenKindItem).value64 == tokenKindParts::itemValue64;
  const bool hits = sizes && tokenKindOpsOf(tokenKindFoundItem).value64 == tokenKindParts::hitValue64;
  // Declared outside the loop so that their memory is reused from run to run.
  std::vector<uint32_t> ids;
  std::vector<uint64_t> got;
  for (uint64_t i = 0; i < n;) {
    const uint16_t kind = tokens[i].kind;
    if (!((kind == tokenKindItem && items) || (kind == tokenKindFoundItem && hits))) {
      values[i] = tokenValue64(tokens[i], fieldId);
      ++i;
      continue;
    }
    // Items by catalog (id2), found items by find (id2).
    const uint32_t owner = tokens[i].id2;
    // Only neighbours form a run: items of catalogs 5, 5, 7, 5 make three runs, of 2, 1 and 1. The
    // first token always matches itself, so end passes i and the outer loop moves on.
    uint64_t end = i;
    while (end < n && tokens[end].kind == kind && tokens[end].id2 == owner) ++end;
    ids.resize(end - i);
    for (uint64_t k = i; k < end; ++k) ids[k - i] = tokens[k].id3;
    if (kind == tokenKindItem) {
      got.resize(end - i);
      dbItemSizes(owner, ids.data(), end - i, got.data());
      for (uint64_t k = i; k < end; ++k) values[k] = static_cast<int64_t>(got[k - i]);
    } else {
      dbFind().hitSizes(owner, ids.data(), end - i, values + i);
      // A negative size means that the find gave no size for this hit. It is asked again singly,
      // where hitValue64 can see that it stands for a catalog and answer as one.
      for (uint64_t k = i; k < end; ++k)
        if (values[k] < 0) values[k] = tokenValue64(tokens[k], fieldId);
    }
    i = end;
  }
}

int64_t tokenCountValue(const Token& t, uint32_t fieldId) { return tokenKindOpsOf(t.kind).countValue(t, fieldId); }

uint32_t tokenDuration(const Token& t) { return tokenKindOpsOf(t.kind).duration(t); }

uint32_t tokenGetInt(const Token& t, uint32_t fieldId) { return tokenKindOpsOf(t.kind).getInt(t, fieldId); }

// ---- codes and flags -----------------------------------------------------------------------

uint32_t tokenFtype(const Token& t) {
  // Stays zeroed until the catalog or the find fills it. Other kinds, unusable ids and failed
  // lookups return 0 before it is read.
  itemSummary s{};
  if (t.kind == tokenKindItem) {
    if (t.id3 == 0 || t.id3 == dbNoItem || dbItemRecord(t.id2, t.id3, &s) != stOk) return 0;
  } else if (t.kind != tokenKindFoundItem || !hitOf(t, &s)) {
    return 0;
  }
  // A folder has no type code of its own. An archive carries the folder flag too, and its code is
  // derived from the flags instead.
  if (s.flags & itemFlagFolder)
    return (s.flags & itemFlagArchive) ? dbArchiveFormatCode(s.flags) : 0;
  return s.typeCode;
}

// Looks the record up as tokenFtype does, but folders answer 0 without exception, archives
// included.
uint32_t tokenCreator(const Token& t) {
  itemSummary s{};
  if (t.kind == tokenKindItem) {
    if (t.id3 == 0 || t.id3 == dbNoItem || dbItemRecord(t.id2, t.id3, &s) != stOk) return 0;
  } else if (t.kind != tokenKindFoundItem || !hitOf(t, &s)) {
    return 0;
  }
  return (s.flags & itemFlagFolder) ? 0 : s.creator;
}

uint32_t tokenFlags(const Token& t) { return tokenKindOpsOf(t.kind).flags(t); }

// typeCode may be null, as commonValue passes it. The functions for catalogs and catalog folders
// ignore it, so a caller who wants the code must set its variable beforehand.
uint32_t tokenKindId(const Token& t, uint32_t* typeCode) { return tokenKindOpsOf(t.kind).kindId(t, typeCode); }

// ---- labels and ratings --------------------------------------------------------------------

int32_t tokenGetLabel(const Token& t) { return tokenKindOpsOf(t.kind).label(t); }

uint32_t tokenLabelColor(const Token& t) {
  // Label 0 means no label and has no colour. The range test also protects the array index, which
  // is 1 to 15 afterwards.
  const int32_t label = tokenGetLabel(t);
  if (label <= 0 || label > 15) return dbNoValue32;
  return optRecord()->prfLabelColors[label];
}

statusCode tokenSetLabel(const Token& t, int32_t label) {
  // The range is checked here once for all kinds, so the setters can cast the label to unsigned
  // without a test. 0 is allowed, although tokenLabelColor has no colour for it.
  if (label < 0 || label > 15) return stFail;
  return tokenKindOpsOf(t.kind).setLabel(t, label);
}

// Other kinds answer -1, which equals noValue, so tokenListCommonInt treats them as having no
// rating.
int32_t tokenRating(const Token& t) {
  if (t.kind == tokenKindItem) return dbItemIptcBits(t.id2, t.id3);
  if (t.kind == tokenKindFoundItem) return dbFind().hitRating(&t);
  return -1;
}

statusCode tokenSetRating(const Token& t, int32_t rating) { return tokenKindOpsOf(t.kind).setRating(t, rating); }

statusCode tokenSetRecordingDate(const Token& t, uint32_t date) {
  return tokenKindOpsOf(t.kind).setRecordingDate(t, date);
}

statusCode tokenSetIptcText(const Token& t, uint32_t fieldId, strBlock text, bool release) {
  // The text is released here, after use, if the caller asks for it or the block is marked
  // temporary. The kinds' setters therefore must not free it, and work on copies.
  const bool freeIt = release || strHasTempMark(text);
  statusCode st = stOk;
  // Field 2117 is a date: the text is converted to a time number and goes the way of
  // tokenSetRecordingDate. The conversion gets a duplicate, which leaves text intact for the
  // release below.
  if (fieldId == 2117)
    st = tokenSetRecordingDate(t, strToRwTime(strDuplicate(text), strBlock{}, true));
  else
    st = tokenKindOpsOf(t.kind).setIptcText(t, fieldId, text);
  if (freeIt) memFreeDA(&text);
  return st;
}

// ---- lists ---------------------------------------------------------------------------------------

int64_t tokenListSum(const DA* list, uint32_t fieldId) {
  if (!listHasTokens(list)) return noValue;
  // Starts as noValue, not 0, so that "nothing to add" can be told from a total of 0. Values 5,
  // -1, 7 give 12; a list of nothing but -1 gives -1.
  int64_t sum = noValue;
  for (uint64_t i = 0; i < list->count; ++i) {
    Token t = tokenListAt(list, i);
    // One token of an invalid kind voids the whole sum, even if earlier ones were added already.
    if (!tokenIsValidKind(t)) return noValue;
    // Normalizing lets a found item that stands for a catalog be summed as that catalog. It works
    // on the local copy t.
    Token n = tokenNormalize(t, false);
    const int64_t v = sumValue(n, fieldId);
    if (v == noValue) continue;
    sum = sum == noValue ? v : sum + v;
  }
  return sum;
}

// Gives the value shared by the tokens, or -2 as soon as two values differ: 3, 3 gives 3, while 3,
// 4 gives -2. The separate number lets a caller tell "mixed" from "no value", which is -1.
int64_t tokenListCommonInt(const DA* list, uint32_t fieldId) {
  if (!listHasTokens(list)) return noValue;
  int64_t common = noValue;
  for (uint64_t i = 0; i < list->count; ++i) {
    Token t = tokenListAt(list, i);
    if (!tokenIsValidKind(t)) return noValue;
    Token n = tokenNormalize(t, false);
    const int64_t v = commonValue(n, fieldId);
    if (common == noValue) {
      common = v;
    } else if (v != common) {
      return -2;
    }
  }
  return common;
}

// ---- the kinds' answers (the table of kinds, tokenKinds.cpp) --------------------------

namespace tokenKindParts {

// Looks up by the token's own kind, so it doesn't suit found items, which have no rows.
int64_t rowValue64(const Token& t, uint32_t fieldId) {
  const value64Row* r = value64RowOf(t.kind, fieldId);
  return r ? r->get(t) : noValue;
}
int64_t itemValue64(const Token& t, uint32_t fieldId) {
  // Stops unusable ids before any row runs, so the rows' functions are not asked to look them up.
  // The answer is 0 for every field.
  if (t.id3 == 0 || t.id3 == dbNoItem) return 0;
  return rowValue64(t, fieldId);
}
int64_t hitValue64(const Token& t, uint32_t fieldId) {
  // The normalized copy only serves to find out what the hit stands for. For a catalog the
  // question is passed on with the new kind, so it does not come back here.
  Token n = t;
  n = tokenNormalize(n, false);
  if (n.kind == tokenKindCatalog) return tokenValue64(n, fieldId);
  // The hit answers as its item would, from its own copies.
  const value64Row* r = value64RowOf(tokenKindItem, fieldId);
  // Passes t, not the normalized n: the kind must still be tokenKindFoundItem for entryOf and
  // itemSize to read from the find.
  return r ? r->get(t) : noValue;
}

// A failed summary gives 0 for the known fields, whereas an unknown field gives noValue. Callers
// can thus tell an empty folder from a question that makes no sense.
int64_t catFolderCount(const Token& t, uint32_t fieldId) {
  catFldSummary s{};
  const bool ok = dbCatFldSummary(t.id1, &s) == stOk;
  switch (fieldId) {
    case fieldFileCount: return ok ? static_cast<int64_t>(s.files) : 0;
    case fieldFolderCount: return ok ? static_cast<int64_t>(s.folders) : 0;
    case fieldCdTracks: return ok ? s.tracks : 0;
    case 300: return ok ? s.catalogs : 0;
    case 301: return ok ? s.subFolders : 0;
    case 302: return ok ? s.audioCDs : 0;
    default: return noValue;
  }
}
int64_t catalogCount(const Token& t, uint32_t fieldId) {
  // May be null, in which case the header's counts answer 0. The track count does not come from
  // the header and is asked by catalog id.
  CatHeader* h = dbGetCatPtr(t.id2);
  switch (fieldId) {
    case fieldFileCount: return h ? static_cast<int64_t>(dbHdrLoad(h->fileCount)) : 0;
    case fieldFolderCount: return h ? static_cast<int64_t>(dbHdrLoad(h->folderCount)) : 0;
    case fieldCdTracks: return dbCatValue(t.id2, fieldCdTracks);
    case fieldItemCount: return h ? static_cast<int64_t>(dbHdrLoad(h->itemCount)) : 0;
    default: return noValue;
  }
}
int64_t itemCountValue(const Token& t, uint32_t fieldId) { return itemCount(t, fieldId); }
// A hit standing for a catalog gets that catalog's counts. If it stands for neither a catalog nor
// an item, there is no answer.
int64_t hitCount(const Token& t, uint32_t fieldId) {
  Token c = t;
  Token n = tokenNormalize(c, false);
  if (n.kind == tokenKindCatalog) return tokenCountValue(n, fieldId);
  if (n.kind != tokenKindItem) return noValue;
  return itemCount(t, fieldId);  // the hit's own copies
}

uint32_t catFolderDuration(const Token& t) {
  catFldSummary s{};
  return dbCatFldSummary(t.id1, &s) == stOk ? s.duration : 0;
}
uint32_t catalogDuration(const Token& t) { return dbCatValue(t.id2, fieldCdDuration); }
uint32_t itemDuration(const Token& t) {
  std::vector<uint8_t> m;
  if (!mediaOf(t, &m)) return 0;
  const dbMediaReaderHooks& mi = dbMediaReaders();
  const uint32_t n = static_cast<uint32_t>(m.size()), type = mediaType(m);
  uint32_t v = 0;
  // The record's type picks the reader: 1 to 1000 audio, 2001 to 3000 video. A type outside both
  // ranges, such as 1500, keeps the duration at 0.
  if (type >= 1 && type <= 1000) {
    // Reset on failure, so that nothing the reader may have left in v passes for a duration.
    if (mi.miAudioValue(m.data(), n, '|', &v) != stOk) v = 0;
  } else if (type >= 2001 && type <= 3000) {
    v = static_cast<uint32_t>(mi.miVideoValue(m.data(), n, 320));
  }
  // 0xFFFF is the largest 16-bit number. The tagged 32-bit value replaces it when present; without
  // one, 65535 is returned as it is.
  if (v == 0xFFFF) {
    uint32_t seconds = 0;
    if (tagged32(t, tvDuration, &seconds)) v = seconds;
  }
  return v;
}

uint32_t storedInt(const Token& t, uint32_t fieldId) { return dbTokenInt(t, fieldId); }
uint32_t hitInt(const Token& t, uint32_t fieldId) { return dbFind().hitInt(&t, fieldId); }
uint32_t collectionInt(const Token& t, uint32_t fieldId) { return tokenCollections().tokenInt(&t, fieldId); }

uint32_t itemFlags(const Token& t) { return dbItemFlags(t.id2, t.id3); }
uint32_t hitFlags(const Token& t) { return dbFind().itemFlags(&t); }
uint32_t noFlags(const Token&) { return dbNoValue32; }

uint32_t catFolderKindId(const Token&, uint32_t*) { return kindIdCatFolder; }
uint32_t catalogKindId(const Token&, uint32_t*) { return kindIdCatalog; }
uint32_t itemKindId(const Token& t, uint32_t* typeCode) {
  // The kind and the type code are both worked out from the file name alone. The text block
  // belongs to this function and is freed only after its second use.
  strBlock name = tokenGetText(t, fieldFileName);
  const uint32_t id = kindIdBase + static_cast<uint32_t>(ftKindNumber(name));
  if (typeCode) {
    // Preset to 0, since the status of the lookup is not examined.
    uint32_t code = 0;
    ftTypeCodeOfPath(name, &code);
    *typeCode = code;
  }
  memFreeDA(&name);
  return id;
}

int32_t storedLabelOf(const Token& t) { return static_cast<int32_t>(dbTokenLabel(t)); }
int32_t hitLabel(const Token& t) { return static_cast<int32_t>(dbFind().hitColorLabel(&t)); }
// "No value" from the collections becomes 0, the number for an unlabelled token.
int32_t albumLabel(const Token& t) {
  const uint32_t l = tokenCollections().albumLabel(&t);
  return l == dbNoValue32 ? 0 : static_cast<int32_t>(l);
}

// The label is stored before the change is announced, so that whoever reacts to the message can
// read the new one. The status returned is that of the storing.
statusCode setStoredLabelOf(const Token& t, int32_t label) {
  statusCode st = dbSetTokenValue(t, static_cast<uint32_t>(label), true);
  Token c = t;
  shellUp().postMessage(appEventObjectChanged, &c, 1);
  return st;
}
// The find does the whole job; unlike the setters for stored tokens and albums, this one posts no
// message itself.
statusCode setHitLabel(const Token& t, int32_t label) { return dbFind().setHitLabel(&t, static_cast<uint32_t>(label)); }
statusCode setAlbumLabel(const Token& t, int32_t label) {
  // The collections' status: a labelling that happened is no failure.
  statusCode st = tokenCollections().setAlbumLabel(&t, static_cast<uint32_t>(label));
  Token c = t;
  shellUp().postMessage(appEventObjectChanged, &c, 1);
  return st;
}

statusCode setItemRating(const Token& t, int32_t rating) { return dbSetItemIptc(t.id2, t.id3, rating); }
statusCode setHitRating(const Token& t, int32_t rating) { return dbModules().setFoundRating(&t, rating); }
// Takes the setter's place for kinds without a rating. tokenSetRating calls through the table with
// no null test, so such a kind needs a function that refuses.
statusCode refuseRating(const Token&, int32_t) { return stFail; }
statusCode setItemDate(const Token& t, uint32_t date) { return dbSetItemIptcField(t.id2, t.id3, date); }
statusCode setHitDate(const Token& t, uint32_t date) { return dbModules().setFoundDateCreated(&t, date); }
statusCode refuseDate(const Token&, uint32_t) { return stFail; }
// The setters free what they are given when marked: hand them a copy.
statusCode setItemIptcText(const Token& t, uint32_t fieldId, const strBlock& text) {
  // text still belongs to tokenSetIptcText, which may free it afterwards. Handing over a marked
  // block itself instead of the copy would free it twice.
  return dbSetItemIptcText(t.id2, t.id3, fieldId, strDuplicateTemp(text));
}
statusCode setHitIptcText(const Token& t, uint32_t fieldId, const strBlock& text) {
  return dbModules().setFoundIptcText(&t, fieldId, strDuplicateTemp(text));
}
statusCode refuseIptcText(const Token&, uint32_t, const strBlock&) { return stFail; }

}  // namespace tokenKindParts

// The display filter's matching: the kind and attribute codes, the custom
// selection, the stored form of the selection and one pass over a list.
#include "frame/match/dspFilterMatch.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/stringEngine.h"
#include "core/stringSearch.h"
#include "database/dbCatHeader.h"
#include "database/dbFieldIds.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItemTree.h"
#include "database/dbItems.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "prefs/options.h"
#include "prefs/optionsRegistry.h"
#include "prefs/prefsHooks.h"
#include "readers/image/exifReader.h"
#include "readers/image/iptcReader.h"
#include "readers/image/mediaInfo.h"
#include "system/fileTypeEngine.h"

// Decides for a row of a token list whether it stays visible, and closes the list up over the rows
// that fail. dspFilterRun settles which criteria apply, then tests a row for name text, kind or
// attribute code, rating and label; a row must pass each active one. A single code goes to
// dspFilterMatchKind, a custom selection to dspFilterMatchCustom, which calls the former once per
// code. Those tests read the type code from the name or load a stored entry of the item, and they
// release what they load before returning. The custom selection travels as a fixed byte array that
// the options and the preferences check share.
static_assert(dspCstFilterSetSize == optFilterSetSize, "the custom selection is option 486's value");

namespace {

// ---- type codes ----

constexpr uint32_t kImageCodes[] = {
    ftCode(".PCT"), ftCode(".J2K"), ftCode(".EXR"), ftCode(".BMP"), ftCode(".COF"), ftCode(".DCM"), ftCode(".EPS"),
    ftCode(".GIF"), ftCode(".GPR"), ftCode(".HIF"), ftCode(".ICO"), ftCode(".JPS"), ftCode(".JP2"), ftCode(".JPF"),
    ftCode(".JPG"), ftCode(".JPM"), ftCode(".JPX"), ftCode(".JXL"), ftCode(".MPO"), ftCode("AFPU"), ftCode(".PSD"),
    ftCode(".PNG"), ftCode(".PPM"), ftCode(".PS"),  ftCode(".PSB"), ftCode(".TGA"), ftCode(".TIF"), ftCode("AFDE"),
    ftCode("AFPH"), ftCode("JPEG"), ftCode("AVIF"), ftCode("HEIC"), ftCode("HEIF"), ftCode("INSP"), ftCode("PICT"),
    ftCode("TIFF"), ftCode("WEBP")};
constexpr uint32_t kAudioCodes[] = {ftCode(".AAC"), ftCode(".AIF"), ftCode(".BWF"), ftCode(".CDA"),
                                    ftCode(".DFF"), ftCode(".DSF"), ftCode(".DSS"), ftCode(".M4A"),
                                    ftCode(".M4B"), ftCode(".M4P"), ftCode(".MP3"), ftCode(".OGG"),
                                    ftCode(".WAV"), ftCode(".WMA"), ftCode("AIFF"), ftCode("FLAC")};
constexpr uint32_t kBookCodes[] = {ftCode(".PDF"), ftCode("EPUB")};
constexpr uint32_t kComicCodes[] = {ftCode(".CB7"), ftCode(".CBR"), ftCode(".CBZ")};
// Fixes the list lengths, so a code dropped or added by mistake stops the build. A deliberate
// change has to update the number here too.
static_assert(std::size(kImageCodes) == 37 && std::size(kAudioCodes) == 16, "the type-code lists");

template <size_t N>
bool codeIn(uint32_t code, const uint32_t (&codes)[N]) {
  return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

// Both zero and ftNoCode mean that no type is known. The list-based tests below check this first,
// so such a code is never an image, audio file, book or comic.
bool emptyCode(uint32_t code) { return code == 0 || code == ftNoCode; }

// The type code of the token's name, through the cache when one is given.
uint32_t typeCodeOf(const Token& t, uint32_t* cache) {
  // An empty code in the cache counts as not yet looked up, so a name without a type is looked up
  // again on each call. The cache belongs to one token; the caller must start a new one at zero
  // for the next token.
  if (cache && !emptyCode(*cache)) return *cache;
  strBlock name = tokenGetText(t, fieldName);
  uint32_t code = 0;
  ftTypeCodeOfPath(name, &code);
  memFreeDA(&name);
  if (cache) *cache = code;
  return code;
}

bool isImage(uint32_t t) { return !emptyCode(t) && (codeIn(t, kImageCodes) || ftIsRaw(t)); }
bool isAudio(uint32_t t) { return !emptyCode(t) && codeIn(t, kAudioCodes); }
bool isBook(uint32_t t) { return !emptyCode(t) && codeIn(t, kBookCodes); }
bool isComic(uint32_t t) { return !emptyCode(t) && codeIn(t, kComicCodes); }
// Reads the kind of the token as passed in, not its normalized form; other token kinds are never
// folders here.
bool isFolder(const Token& t) {
  return (t.kind == tokenKindItem || t.kind == tokenKindFoundItem) && tokenHasAttribute(t, kindIdFolder);
}

// ---- the item's entries ----

// A copy of an entry of an item or found item; released with the object.
struct entry {
  uint8_t* data = nullptr;
  uint32_t length = 0;
  entry(const Token& t, uint32_t type) {
    // Stays at stNotFound for tokens of other kinds and for an item without an item id, so they
    // simply have no entry. As a result the "no" codes, such as dspFltNoExif, hold for them.
    statusCode st = stNotFound;
    if (t.kind == tokenKindItem && t.id3 != dbNoItem)
      st = dbItemData(t.id2, t.id3, type, &data, &length);
    else if (t.kind == tokenKindFoundItem)
      st = dbFind().hitData(t.id2, t.id3, type, &data, &length);
    // A buffer left by a failed call is freed here, and data and length are reset together, so a
    // non-null data always means a successful read.
    if (st != stOk || !data) {
      std::free(data);
      data = nullptr;
      length = 0;
    }
  }
  ~entry() { std::free(data); }
  // A copy would free the same buffer twice.
  entry(const entry&) = delete;
  entry& operator=(const entry&) = delete;
  explicit operator bool() const { return data != nullptr; }
};

// The GPS test: a GPS group whose degrees of both coordinates have a
// denominator and whose longitude has its reference. A set flag with a zero
// degree denominator counts as no GPS data.
bool hasGps(const Token& t) {
  entry e(t, ieExif);
  if (!e) return false;
  exifInfoRecord r{};
  exifUnpackRecord(e.data, e.length, &r);
  // Must be worked out before exifFreeInfo releases what the record holds.
  const bool gps = r.gpsVersion != 0 && r.latitude.dms[1] != 0 && r.longitude.dms[1] != 0 && r.longitude.ref != 0;
  exifFreeInfo(&r);
  return gps;
}

// The parts of the IPTC/XMP record; all absent without one.
struct xmpParts {
  bool record = false, keywords = false, hierarchical = false, persons = false, annotations = false;
};
xmpParts xmpPartsOf(const Token& t) {
  xmpParts p;
  entry e(t, ieIptc);
  // Without a record every part stays false, so dspFltNoKeywords, dspFltNoPersons and
  // dspFltNoAnnotations accept the item.
  if (!e) return p;
  p.record = true;
  iptcStrings s{};
  iptcGetHeader(e.data, e.length, &s);
  auto present = [&](uint32_t slot) { return strLength(s.texts[slot]) > 0; };
  p.keywords = present(iptcKeywords);
  p.hierarchical = present(iptcHierarchicalKeywords);
  p.persons = present(iptcPersons);
  p.annotations = present(iptcCustomFields);
  // The texts are owned here once iptcGetHeader has filled them; the presence flags have to be
  // taken before this loop.
  for (strBlock& text : s.texts) memFreeDA(&text);
  return p;
}

// Width, height and whether the media-info record is a video's; false
// without a record.
struct pictureSize {
  uint32_t width = 0, height = 0;
  bool video = false;
};
bool sizeOf(const Token& t, pictureSize* out) {
  entry e(t, ieMediaInfo);
  if (!e) return false;
  // Declared after the entry, so it is destroyed first and the bytes it was built on outlive it.
  const miEntry m(e.data, e.length);
  if (!m.record()) return false;
  if (miIsImage(m) || miIsDocument(m)) {
    out->width = miImageValue(m, 221);
    out->height = miImageValue(m, 222);
  } else if (miIsVideo(m)) {
    out->width = miVideoValue(m, 322);
    out->height = miVideoValue(m, 323);
    out->video = true;
  }
  // A record that is neither image, document nor video also returns true, with width and height
  // still 0. Callers must therefore cope with zero sizes.
  return true;
}

// Indexed by the code's distance from dspFltMegapixelsFirst, without a bounds check, so the order
// and length must follow the code range. The same holds for kResolutions and its range.
constexpr uint64_t kMegapixels[] = {2, 4, 6, 8, 10, 12, 15, 20, 32};
struct resolutionClass {
  uint32_t from, to;
};
constexpr resolutionClass kResolutions[] = {{300, 330},   {620, 660},   {748, 800},  {1240, 1320},
                                            {1900, 2000}, {3800, 3900}, {7680, 7720}};

bool formatTest(int32_t code, const Token& t) {
  pictureSize s;
  if (!sizeOf(t, &s)) return false;
  // Widened to 64 bits so that the product of two 32-bit sides cannot overflow. With 4000 x 3000
  // the product is 12,000,000, which meets the 12 megapixel step and the smaller ones but not 15.
  const uint64_t w = s.width, h = s.height;
  if (code >= dspFltMegapixelsFirst && code <= dspFltMegapixelsLast)
    return w * h >= kMegapixels[code - dspFltMegapixelsFirst] * 1000000;
  if (code >= dspFltResolutionFirst && code <= dspFltResolutionLast) {
    const uint64_t l = std::max(w, h);
    const resolutionClass& c = kResolutions[code - dspFltResolutionFirst];
    // The longer side decides, so orientation does not matter. A video must fall inside the class,
    // while a picture only has to reach its lower bound: at 3840 pixels a video fails the 1900 to
    // 2000 class, but a picture passes it.
    return s.video ? l >= c.from && l <= c.to : l >= c.from;
  }
  // Without this, an unknown 0 x 0 size would count as square, and a width with no height as
  // landscape and panorama.
  if (w == 0 || h == 0) return false;
  switch (code) {
    case dspFltLandscape: return w > h;
    case dspFltPortrait: return w < h;
    case dspFltSquare: return w == h;
    // Strictly more than three to one: 3000 x 1000 fails, 3001 x 1000 passes. A panorama also
    // matches dspFltLandscape.
    case dspFltPanorama: return w > 3 * h;
    default: return false;
  }
}

// The decoded preview's shape: 1 landscape, 2 portrait, 0 none.
int previewShape(const Token& t) {
  // The cheap flag test comes first, so the preview is requested only where one is recorded.
  if (!tokenTestFlag(t, attrPhotoPreview)) return 0;
  Token c = t;
  const Token n = tokenNormalize(c, false);
  if (n.kind != tokenKindItem) return 0;
  uint32_t w = 0, h = 0, bytes = 0;
  if (dbMediaReaders().photoPreviewImage(n.id2, n.id3, &w, &h, &bytes) != stOk) return 0;
  // Equal sides give 2, so a square preview is matched by the portrait code.
  return h < w ? 1 : 2;
}

}  // namespace

// ---- the custom selection ----

dspCstFilterSet dspCstFilterFromBytes(const uint8_t bytes[dspCstFilterSetSize]) {
  dspCstFilterSet s;
  s.alwaysUse = bytes[0];
  s.refresh = bytes[1];
  for (uint32_t i = 0; i < dspCstFilterSlots; ++i) {
    // Low byte first: 0x2C, 0x01 reads as 300. Kinds start at byte 2 and attributes at byte 26, so
    // the two blocks stay apart only up to 12 slots. dspCstFilterToBytes must keep the same
    // offsets.
    s.kinds[i] = int16_t(bytes[2 + 2 * i] | bytes[3 + 2 * i] << 8);
    s.attributes[i] = int16_t(bytes[26 + 2 * i] | bytes[27 + 2 * i] << 8);
  }
  return s;
}

void dspCstFilterToBytes(const dspCstFilterSet& s, uint8_t bytes[dspCstFilterSetSize]) {
  bytes[0] = s.alwaysUse;
  bytes[1] = s.refresh;
  for (uint32_t i = 0; i < dspCstFilterSlots; ++i) {
    // Taken as unsigned so that the shift splits a negative code into its plain two bytes, which
    // the reader turns back into the same value.
    const uint16_t k = uint16_t(s.kinds[i]), a = uint16_t(s.attributes[i]);
    bytes[2 + 2 * i] = uint8_t(k);
    bytes[3 + 2 * i] = uint8_t(k >> 8);
    bytes[26 + 2 * i] = uint8_t(a);
    bytes[27 + 2 * i] = uint8_t(a >> 8);
  }
}

dspCstFilterSet dspCstFilterDefault() {
  uint8_t bytes[dspCstFilterSetSize];
  optDefaultFilterSet(bytes);
  return dspCstFilterFromBytes(bytes);
}

// Compares only the codes, slot by slot; alwaysUse and refresh are ignored. The same codes in a
// different order do not count as the default.
bool dspCstFilterIsDefault(const dspCstFilterSet& set) {
  const dspCstFilterSet d = dspCstFilterDefault();
  return std::equal(std::begin(set.kinds), std::end(set.kinds), std::begin(d.kinds)) &&
         std::equal(std::begin(set.attributes), std::end(set.attributes), std::begin(d.attributes));
}

// Accepts a stored selection only if it names at least one kind between dspFltImages and
// dspFltOthers and does not ask for missing XMP together with something dependent on it. A null
// pointer is refused; otherwise dspCstFilterSetSize bytes must be readable.
bool dspFilterCheckKinds(const uint8_t* bytes) {
  if (!bytes) return false;
  const dspCstFilterSet s = dspCstFilterFromBytes(bytes);
  const bool kind = std::any_of(std::begin(s.kinds), std::end(s.kinds),
                                [](int16_t k) { return k >= dspFltImages && k <= dspFltOthers; });
  auto asks = [&](int32_t code) { return std::find(std::begin(s.attributes), std::end(s.attributes), code) != std::end(s.attributes); };
  const bool contradiction = asks(dspFltNoXmp) && (asks(dspFltHasKeywords) || asks(dspFltHasHierarchicalKeywords) ||
                                                   asks(dspFltHasPersons) || asks(dspFltHasAnnotations) ||
                                                   asks(dspFltHasContactInfo));
  return kind && !contradiction;
}

void dspFilterInstallPrefsHooks() {
  // Starts from the hooks already installed, so that setting the table back changes this one entry
  // and keeps the others.
  prefsFrameHooks h = prefsFrame();
  h.filterCheckKinds = dspFilterCheckKinds;
  setPrefsFrameHooks(&h);
}

// ---- one code ----

bool dspFilterMatchKind(const Token& t, int32_t code, uint32_t* cache) {
  Token c = t;
  const Token n = tokenNormalize(c, false);
  if (n.kind == tokenKindCatFolder) return true;
  if (n.kind == tokenKindCatalog && code != dspFltOnline) return true;
  // Deferred, so the name is fetched only for codes that need the type.
  auto type = [&] { return typeCodeOf(t, cache); };
  switch (code) {
    case dspFltImages: return isImage(type());
    case dspFltRaw: return ftIsRaw(type());
    case dspFltVideos: return ftIsVideo(type());
    case dspFltAudios: return isAudio(type());
    case dspFltDocuments: return ftIsDocument(type());
    case dspFltBooks: return isBook(type());
    case dspFltComics: return isComic(type());
    case dspFltMedia: {
      const uint32_t k = type();
      return isImage(k) || ftIsVideo(k) || isAudio(k);
    }
    case dspFltArchives: return ftIsArchive(type());
    case dspFltFolders: return isFolder(t);
    case dspFltArchivesAndFolders: return ftIsArchive(type()) || isFolder(t);
    case dspFltOthers: {
      const uint32_t k = type();
      return !(isImage(k) || ftIsVideo(k) || isAudio(k) || ftIsDocument(k) || isBook(k) || isComic(k) ||
               ftIsArchive(k) || isFolder(t));
    }
    case dspFltHasExif: return bool(entry(t, ieExif));
    case dspFltNoExif: return !entry(t, ieExif);
    case dspFltHasXmp: return bool(entry(t, ieIptc));
    case dspFltNoXmp: return !entry(t, ieIptc);
    case dspFltHasTags: return bool(entry(t, ieTags));
    case dspFltNoTags: return !entry(t, ieTags);
    case dspFltHasContent: return bool(entry(t, ieDocText));
    case dspFltHasGps: return hasGps(t);
    case dspFltNoGps: return !hasGps(t);
    case dspFltHasKeywords: {
      const xmpParts p = xmpPartsOf(t);
      return p.keywords || p.hierarchical;
    }
    case dspFltHasHierarchicalKeywords: return xmpPartsOf(t).hierarchical;
    case dspFltNoKeywords: {
      const xmpParts p = xmpPartsOf(t);
      return !p.keywords && !p.hierarchical;
    }
    case dspFltHasPersons: return xmpPartsOf(t).persons;
    case dspFltNoPersons: return !xmpPartsOf(t).persons;
    case dspFltHasAnnotations: return xmpPartsOf(t).annotations;
    case dspFltNoAnnotations: return !xmpPartsOf(t).annotations;
    case dspFltHasContactInfo: return tokenHasContactInfo(t);
    case dspFltNoContactInfo: return !tokenHasContactInfo(t);
    case dspFltLandscape:
    case dspFltPortrait:
    case dspFltSquare:
    case dspFltPanorama: return formatTest(code, t);
    case dspFltHasPreview: return tokenTestFlag(t, attrPhotoPreview);
    case dspFltNoPreview: return !tokenTestFlag(t, attrPhotoPreview);
    case dspFltPreviewLandscape: return previewShape(t) == 1;
    case dspFltPreviewPortrait: return previewShape(t) == 2;
    case dspFltOnline: return n.kind != 0 && n.id2 != tokenNoId && dbCatOnline(n.id2, true) == 1;
    default:
      if ((code >= dspFltMegapixelsFirst && code <= dspFltMegapixelsLast) ||
          (code >= dspFltResolutionFirst && code <= dspFltResolutionLast))
        return formatTest(code, t);
      // A code without a test excludes nothing.
      return true;
  }
}

// Kinds are alternatives, attributes must all hold, and dspFltOnline among the kinds is an extra
// condition. With images, videos and online chosen plus dspFltHasGps, an offline video fails, as
// does an online one without GPS data. A catalog is judged by the online condition alone; any
// other token needs at least one matching kind, so online by itself lets none through.
bool dspFilterMatchCustom(const Token& t, const dspCstFilterSet& set) {
  Token c = t;
  const uint16_t kind = tokenNormalize(c, false).kind;
  // Shared by the kind tests of this one token, so its name is normally resolved once for several
  // kinds.
  uint32_t cache = 0;
  bool online = true, any = false;
  for (int16_t code : set.kinds) {
    if (code == 0) continue;
    if (code == dspFltOnline)
      online = online && dspFilterMatchKind(t, code, &cache);
    else if (kind != tokenKindCatalog)
      any = any || dspFilterMatchKind(t, code, &cache);
  }
  if (!(kind == tokenKindCatalog ? online : any && online)) return false;
  for (int16_t code : set.attributes)
    if (code != 0 && !dspFilterMatchKind(t, code, nullptr)) return false;
  return true;
}

// ---- a pass ----

namespace {

// A rating of -1 stands for none and differs from 0, which dspFltAnyRating accepts.
// dspFltRatingExactly0 + 3 keeps only 3; dspFltRatingAtLeast1 + 2 keeps 3 and above. Codes outside
// these ranges keep the row.
bool ratingKept(int32_t R, int32_t r) {
  if (R == dspFltNoRating) return r == -1;
  if (R >= dspFltRatingExactly0 && R <= dspFltRatingExactly0 + 5) return r == R - dspFltRatingExactly0;
  if (R == dspFltAnyRating) return r >= 0;
  if (R >= dspFltRatingAtLeast1 && R <= dspFltRatingAtLeast1 + 3) return r >= R - (dspFltRatingAtLeast1 - 1);
  return true;
}

// Label 0 means none, and the codes after dspFltNoLabel count up from label 1, so dspFltNoLabel +
// 5 keeps label 5 only.
bool labelKept(int32_t L, int32_t c) {
  if (L == dspFltNoLabel) return c == 0;
  if (L >= dspFltNoLabel + 1 && L <= dspFltNoLabel + 16) return c == L - dspFltNoLabel;
  if (L == dspFltAnyLabel) return c != 0;
  return true;
}

}  // namespace

// Returns false when no filter applies, leaving the list and total untouched, and true when the
// pass counts as run, even if nothing was removed. On true, total holds the row count before
// removal.
bool dspFilterRun(DA* list, const Token* location, const dspFilterCriteria& c, uint32_t* total) {
  if (!c.switchOn) return false;
  int32_t K = c.kind, L = c.labels, R = c.ratings;
  // In these groups only name text and labels filter; in a catalog folder the rating alone is
  // dropped.
  if (location && (location->kind == tokenKindAlbumGroup || location->kind == tokenKindSmartGroup)) K = R = 0;
  if (location && location->kind == tokenKindCatFolder) R = 0;
  // A custom selection left at its default codes counts as no kind criterion.
  if (K == dspFltCustom && dspCstFilterIsDefault(c.custom)) K = 0;
  if (c.text.empty() && K == 0 && L == 0 && R == 0) return false;
  // Separator rows (-1) are no criterion, but the pass runs and counts.
  const uint64_t count = list && list->data ? list->count : 0;
  if (total) *total = uint32_t(std::min<uint64_t>(count, 0xFFFFFFFEu));
  // Has to follow the early return and the count above: a separator row alone still yields true
  // and a total, then drops out as a test.
  if (!dspFilterIsCriterion(K)) K = 0;
  if (!dspFilterIsCriterion(L)) L = 0;
  if (!dspFilterIsCriterion(R)) R = 0;
  // The count is tested first because it is 0 for a null list, which must not be dereferenced.
  if (count == 0 || list->elementSize != sizeof(Token)) return true;
  if (c.text.empty() && K == 0 && L == 0 && R == 0) return true;

  const strSearchPattern pattern(c.text, true);
  auto kept = [&](const Token& t) {
    // Rows of an invalid kind are exempt from filtering and stay in the list.
    if (!tokenIsValidKind(t)) return true;
    if (!c.text.empty()) {
      strBlock name = tokenGetText(t, fieldName);
      // A row with an empty name never matches a text.
      const bool found = strLength(name) > 0 && pattern.find(strView(name)) >= 0;
      memFreeDA(&name);
      if (!found) return false;
    }
    if (K != 0 && !(K == dspFltCustom ? dspFilterMatchCustom(t, c.custom) : dspFilterMatchKind(t, K, nullptr)))
      return false;
    if (R != 0 && !ratingKept(R, tokenRating(t))) return false;
    if (L != 0 && !labelKept(L, tokenGetLabel(t))) return false;
    return true;
  };
  // Decided from the last row to the first, then the kept rows closed up in
  // one move each: the result of removing the failing rows one by one from
  // the end, without moving the tail again for every removal.
  std::vector<uint8_t> keep(count);
  // The decrement inside the condition lets the unsigned index reach 0 and stop without wrapping.
  // Every decision is made before a row moves, so each token is read from its original place.
  for (uint64_t i = count; i-- > 0;) {
    Token t;
    std::memcpy(&t, list->data + i * sizeof(Token), sizeof t);
    keep[i] = kept(t);
  }
  uint64_t out = 0;
  for (uint64_t i = 0; i < count; ++i) {
    if (!keep[i]) continue;
    // The target index is never above the source, so no unread row is overwritten. For keep flags
    // 1, 0, 1, 1, 0, rows 2 and 3 move to 1 and 2, and the list is cut to 3.
    if (out != i) std::memmove(list->data + out * sizeof(Token), list->data + i * sizeof(Token), sizeof(Token));
    ++out;
  }
  if (out < count) memTruncateDA(list, out);
  return true;
}

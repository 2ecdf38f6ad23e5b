// The display filter's matching, without widgets: which rows of a view's
// token list meet the filter's criteria (a search text, a kind or attribute
// code, a colour label and a rating), and whether one token meets one kind or
// attribute code. The criteria come in as a plain record, so that the panel
// (frame/filter/dspFilterManager.h) and the tests hand them over alike.
//
// Kinds are decided from the type code of the token's name, attributes from
// the item's stored records (EXIF, IPTC/XMP, media info), its content and tags
// entries and its preview; nothing reads the catalogued files. Items (kind 3)
// are read from their catalogs, found items (kind 5) through the find
// engine's copy of the same entries (the database's find hooks); a record or
// entry that cannot be read counts as absent.
//
// The custom selection is the 50-byte value of option 486: the always-use and
// refresh flags, then twelve kind codes and twelve attribute codes as signed
// 16-bit little-endian numbers packed from the first slot (0: empty).
//
// User-interface thread (the list belongs to the caller and has no lock of
// its own).
#pragma once
#include <cstdint>
#include <string>

#include "core/memoryEngine.h"
#include "core/token.h"

// ---- filter codes ------------------------------------------------------------------------

enum : int32_t {
  dspFltNone = 0,        // no criterion (the " - All Items" rows)
  dspFltSeparator = -1,  // the "-" rows, no criterion either
  // Kinds.
  dspFltImages = 12370,
  dspFltRaw = 12371,
  dspFltVideos = 12372,
  dspFltAudios = 12373,
  dspFltDocuments = 12374,
  dspFltBooks = 12375,
  dspFltComics = 12376,
  dspFltMedia = 12377,
  dspFltArchives = 12378,
  dspFltFolders = 12379,
  dspFltArchivesAndFolders = 12380,
  dspFltOthers = 12381,
  // Attributes.
  dspFltHasExif = 12382,
  dspFltNoExif = 12383,
  dspFltHasXmp = 12384,
  dspFltNoXmp = 12385,
  dspFltHasTags = 12386,
  dspFltNoTags = 12387,
  dspFltHasContent = 12388,
  dspFltHasGps = 12389,
  dspFltNoGps = 12390,
  dspFltHasKeywords = 12391,
  dspFltHasHierarchicalKeywords = 12392,
  dspFltNoKeywords = 12393,
  dspFltHasPersons = 12394,
  dspFltNoPersons = 12395,
  dspFltHasAnnotations = 12396,
  dspFltNoAnnotations = 12397,
  dspFltHasContactInfo = 12398,
  dspFltNoContactInfo = 12399,
  dspFltLandscape = 12400,
  dspFltPortrait = 12401,
  dspFltSquare = 12402,
  dspFltPanorama = 12403,
  dspFltHasPreview = 12404,
  dspFltPreviewLandscape = 12405,
  dspFltPreviewPortrait = 12406,
  dspFltNoPreview = 12407,
  dspFltCustom = 12408,  // the custom selection
  dspFltOnline = 12409,  // only online items
  dspFltMegapixelsFirst = 12500,  // 2, 4, 6, 8, 10, 12, 15, 20, 32 MP or more
  dspFltMegapixelsLast = 12508,
  dspFltResolutionFirst = 12510,  // small ... 8K
  dspFltResolutionLast = 12516,
  // Labels.
  dspFltNoLabel = 1100,   // 1101 to 1115: label n = value - 1100
  dspFltAnyLabel = 1118,
  // Ratings.
  dspFltNoRating = 45330,
  dspFltRatingExactly0 = 45333,  // 45333 + n: exactly n stars
  dspFltAnyRating = 45339,
  dspFltRatingAtLeast1 = 45341,  // 45340 + n: at least n stars (1 to 4)
};

// A value of a combo that asks for something (neither 0 nor -1).
inline bool dspFilterIsCriterion(int32_t value) { return value != dspFltNone && value != dspFltSeparator; }

// ---- the custom selection ----------------------------------------------------------------

constexpr uint32_t dspCstFilterSetSize = 50;
constexpr uint32_t dspCstFilterSlots = 12;

struct dspCstFilterSet {
  uint8_t alwaysUse = 0;  // "Always use this custom selection"
  uint8_t refresh = 0;    // "Refresh while selecting"
  int16_t kinds[dspCstFilterSlots] = {};
  int16_t attributes[dspCstFilterSlots] = {};
};

// The set from its 50 stored bytes, and back.
dspCstFilterSet dspCstFilterFromBytes(const uint8_t bytes[dspCstFilterSetSize]);
void dspCstFilterToBytes(const dspCstFilterSet& set, uint8_t bytes[dspCstFilterSetSize]);
// The default selection (the options' default value of option 486): always-use
// off, refresh on, the ten kinds that let every item through.
dspCstFilterSet dspCstFilterDefault();
// Whether the 24 code slots equal the default's (the flags are not compared).
bool dspCstFilterIsDefault(const dspCstFilterSet& set);
// Whether a stored selection may be used: one of its kind codes lies in
// 12370 to 12381, and its attributes do not ask for "Has No XMP" together with
// any of 12391, 12392, 12394, 12396 or 12398. The options loader resets a set
// that fails to the default.
bool dspFilterCheckKinds(const uint8_t* set);
// Registers dspFilterCheckKinds as the options' check of option 486
// (prefsFrameHooks::filterCheckKinds), keeping the table's other members;
// at start-up, before the first option is read.
void dspFilterInstallPrefsHooks();

// ---- one code ----------------------------------------------------------------------------

// Whether the token meets the kind or attribute code. A catalog folder meets
// every code, a catalog every code but 12409; codes without a test (12408,
// separators, unknown values) are met. The type-code cache, when given,
// holds the code of the token's name once derived (0 and -1: empty).
bool dspFilterMatchKind(const Token& t, int32_t code, uint32_t* typeCodeCache);
// The custom selection test of one row: for a catalog only 12409 of the kind
// slots counts; for every other token one of the other kind codes must match
// and 12409 too when it is there (so that a selection without kind codes
// removes everything but catalogs); then every attribute code must match.
bool dspFilterMatchCustom(const Token& t, const dspCstFilterSet& set);

// ---- a pass ------------------------------------------------------------------------------

// What the panel holds when a pass starts.
struct dspFilterCriteria {
  bool switchOn = false;
  std::u16string text;       // the search field's text
  int32_t kind = 0;          // the Kind combo's value
  int32_t labels = 0;        // the Labels combo's value
  int32_t ratings = 0;       // the Ratings combo's value
  dspCstFilterSet custom{};  // the panel's custom selection
};

// Filters the list of 18-byte tokens in place, keeping the order of the rows
// kept: a row stays when its token is not of a valid kind; otherwise the text
// (the name contains it, ignoring case in the user's locale, as strFind), the
// kind, the rating and the label are tested in that order and the first that
// fails removes it. With a location token of kind 6 or 8 the kind and rating
// criteria are ignored, with kind 1 the rating. Returns true when a pass ran:
// *total then holds the number of rows before it (0 for an empty list; the
// rows of a list of another element size all stay); false, with the list and
// *total untouched, when the switch is off or nothing is asked.
bool dspFilterRun(DA* list, const Token* location, const dspFilterCriteria& criteria, uint32_t* total);

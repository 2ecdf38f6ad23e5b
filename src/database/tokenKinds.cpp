// tokenKinds: the table of token kinds, one entry a kind.
#include "database/tokenKinds.h"

#include <array>
#include <cstddef>
#include <utility>

#include "core/serviceTable.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "database/tokenKindParts.h"
#include "resources/iconIds.h"

namespace {

using namespace tokenKindParts;

// ---- the neutral answers --------------------------------------------------------------

Token noToken(uint16_t, uint32_t, uint32_t) { return Token{}; }
uint32_t noId(const Token&) { return tokenNoId; }
// No parent is expressed as a default-constructed Token, not as a null pointer, because tokens are
// returned by value.
Token noParent(const Token&) { return Token{}; }
bool no(const Token&) { return false; }
int notWithin(const Token&, const Token&) { return 0; }
// Returns a copy of the token and ignores the flag. The reference is non-const only because the
// slot's real normalizers need it.
Token asIs(Token& t, bool) { return t; }
strBlock noText(const Token&, uint32_t, uint32_t, int32_t) { return strBlock{}; }
strBlock noDescription(const Token&, uint16_t) { return strBlock{}; }
strBlock noInfo(const Token&) { return strBlock{}; }
// The ignore answers return stOk although nothing is stored, so a caller cannot learn from the
// status that the kind does not support the edit. The refuse answers for label, drop and remove
// return stFail instead.
statusCode ignoreText(const Token&, uint32_t, const strBlock&) { return stOk; }
int64_t noValue64(const Token&, uint32_t) { return 0; }
uint32_t noDuration(const Token&) { return 0; }
// The value for none differs by slot: dbNoValue32 here and for the stored label, -1 for the label,
// and 0 for 64-bit values, durations and flags, where none and a real zero look alike.
uint32_t noInt(const Token&, uint32_t) { return dbNoValue32; }
// Keep this name apart from noFlags in tokenKindParts. A function of that name here would hide the
// other one inside this namespace, since the using directive makes those names visible only at
// global scope, and the entries that ask for noFlags would silently take this one.
uint32_t zeroFlags(const Token&) { return 0; }
// Does not write through the pointer, so a caller that reads the type code afterwards must have
// initialized it.
uint32_t noKindId(const Token&, uint32_t*) { return 0; }
int32_t noLabel(const Token&) { return -1; }
statusCode refuseLabel(const Token&, int32_t) { return stFail; }
statusCode ignoreRating(const Token&, int32_t) { return stOk; }
statusCode ignoreDate(const Token&, uint32_t) { return stOk; }
DA noChildren(const Token&, uint32_t) { return DA{}; }
statusCode refuseDrop(const Token&, DA*, const Token&, bool) { return stFail; }
statusCode refuseRemove(const Token&, bool, bool) { return stFail; }
strBlock noPath(const Token&, bool, bool, bool, bool) { return strFromView(u""); }
statusCode ignoreRename(const Token&, uint32_t, const strBlock&, bool) { return stOk; }
uint32_t noStoredLabel(const Token&) { return dbNoValue32; }
statusCode ignoreStoredLabel(const Token&, uint32_t, bool) { return stOk; }
strBlock noStoredText(const Token&, uint32_t, uint32_t, int32_t) { return strFromView(u""); }

// The values are matched to the fields of tokenKindOps by position. Neighbours of equal type, such
// as the two noValue64 for value64 and countValue, would not reveal a shifted order at compile
// time. Each slot is filled, which lets the entries below name only what they change.
constexpr tokenKindOps kNeutral{noToken,      noId,         noParent,      no,          notWithin,    asIs,
                                noText,       noDescription, noInfo,       ignoreText,  noValue64,    noValue64,
                                noDuration,   noInt,        zeroFlags,     noKindId,    noLabel,      refuseLabel,
                                ignoreRating, ignoreDate,   ignoreText,    no,          no,           noChildren,
                                refuseDrop,   refuseRemove, noPath,        ignoreRename, noStoredLabel,
                                ignoreStoredLabel, noStoredText};

// ---- the facts --------------------------------------------------------------------------

constexpr uint32_t kFiles = tokenCapHasFiles | tokenCapRename | tokenCapDelete | tokenCapLabel | tokenCapContainer;
constexpr uint32_t kGroup = tokenCapCollection | tokenCapRename | tokenCapContainer | tokenCapDropTarget |
                            tokenCapSpecialRoot;
// The duplicate results pane does not use this set: it has no children answer, so it carries
// tokenCapDuplicates without the container flag.
constexpr uint32_t kDup = tokenCapDuplicates | tokenCapContainer;

// clang-format off
constexpr tokenKindFacts kFacts[] = {
  // kind, name, capabilities, compared ids, list mask, menu mask, kind name, fixed text, name field;
  // icon, image, info bar picture, image and toolbar, menu image kind
  {tokenKindCatFolder, "catalog folder", kFiles | tokenCapDropTarget | tokenCapSpecialRoot,
   tokenCmpId1 | tokenCmpId4, tokenMaskCatFolder, tokenMenuCatFolder, sCatalogFolder, 0, 1,
   0, 0, pictureInfoBar, tokenInfoOwnIcon, -1, 3},
  {tokenKindCatalog, "catalog", kFiles | tokenCapDropTarget,
   tokenCmpId1 | tokenCmpId2, tokenMaskCatalog, tokenMenuCatalog, sKindCatalog, 0, 1,
   0, 0, pictureInfoBar, tokenInfoOwnIcon, -1, 4},
  {tokenKindItem, "item", kFiles | tokenCapMetadata | tokenCapDropTarget,
   tokenCmpId2 | tokenCmpId3, tokenMaskItem, tokenMenuFile, sKindItem, 0, 5,
   0, 0, pictureInfoBar, tokenInfoOwnIcon, -1, 5},
  {tokenKindFindResult, "find result", 0, tokenCmpId4, 0, 0, 0, 0, 0,
   iconFile, 0, 0, 0, -1, 1},
  {tokenKindFoundItem, "found item", kFiles | tokenCapMetadata,
   tokenCmpId2 | tokenCmpId3, tokenMaskFoundItem, tokenMenuFile, sKindFoundItem, 0, 5,
   0, 0, 0, 0, -1, 1},
  {tokenKindAlbumGroup, "album group", kGroup, tokenCmpId1, tokenMaskGroup, tokenMenuGroup, sKindAlbums, 0, 1,
   iconGroup, iconGroup, pictureInfoAlbums, iconGroup, -1, 1},
  {tokenKindAlbum, "album",
   tokenCapCollection | tokenCapRename | tokenCapDelete | tokenCapLabel | tokenCapContainer | tokenCapDropTarget,
   tokenCmpId1 | tokenCmpId2, tokenMaskAlbum, tokenMenuAlbum, sKindAlbum, 0, 1,
   iconAlbum, iconAlbum, pictureInfoAlbums, iconAlbum, -1, 1},
  {tokenKindSmartGroup, "smart-folder group", kGroup, tokenCmpId1, tokenMaskGroup, tokenMenuGroup,
   sKindSmartFolders, 0, 1,
   iconGroup, iconGroup, pictureInfoSmartFolders, iconGroup, -1, 1},
  {tokenKindSmartFolder, "smart folder", tokenCapCollection | tokenCapRename | tokenCapDelete | tokenCapSpecialRoot,
   tokenCmpId1 | tokenCmpId2, tokenMaskSmartFolder, tokenMenuSmartFolder, sKindSmartFolder, 0, 1,
   iconSmartFolder, iconSmartFolder, pictureInfoSmartFolders, iconSmartFolder, 0, 1},
  {tokenKindAnnotation, "annotation field", tokenCapVocabulary | tokenCapRename, tokenCmpId3, 0, 0, 0, 0, 1,
   iconKeyword, iconKeyword, 0, 0, -1, 1},
  {tokenKindPreset, "metadata preset", tokenCapVocabulary | tokenCapRename, tokenCmpId3, 0, 0, 0, 0, 1,
   iconFile, 0, 0, 0, -1, 1},
  {tokenKindPerson, "person", tokenCapVocabulary | tokenCapRename, tokenCmpId3, 0, 0, 0, 0, 1,
   iconPerson, iconPerson, 0, 0, -1, 1},
  {tokenKindKeyword, "keyword", tokenCapVocabulary | tokenCapRename | tokenCapContainer | tokenCapDropTarget,
   tokenCmpId1 | tokenCmpId3, 0, 0, 0, 0, 1,
   iconKeyword, iconKeyword, 0, 0, -1, 1},
  {tokenKindKeywordRoot, "keyword root", tokenCapVocabulary | tokenCapDropTarget | tokenCapSpecialRoot,
   tokenCmpOne, 0, 0, 0, sKeywords, 0,
   iconFile, iconKeyword, 0, 0, -1, 1},
  {tokenKindUniques, "unique items", kDup, tokenCmpOne, 0, 0, 0, sUniques, 0,
   iconDuplicates, 0, 0, 0, -1, 1},
  {tokenKindHasDuplicates, "items with duplicates", kDup, tokenCmpNever, 0, 0, 0, sHasDuplicates, 0,
   iconDuplicates, 0, 0, 0, -1, 1},
  {tokenKindDuplicates, "duplicate items", kDup, tokenCmpNever, 0, 0, 0, sDuplicates, 0,
   iconDuplicates, 0, 0, 0, -1, 1},
  {tokenKindDupResults, "duplicate results", kDup | tokenCapSpecialRoot, tokenCmpOne, 0, 0, 0, sDupResults, 0,
   iconDuplicates, 0, 0, 0, -1, 1},
  {tokenKindDupPane, "duplicate results pane", tokenCapDuplicates, tokenCmpOne, 0, 0, 0, sDupResultsPane, 0,
   iconDuplicates, 0, pictureInfoDuplicates, iconSmartFolder, 1, 1},
  {tokenKindInspectorRow, "inspector row", 0, tokenCmpId1 | tokenCmpId2, 0, 0, 0, 0, 0,
   iconFile, 0, 0, 0, -1, 1},
  {tokenKindColumnGroup, "options group", 0, tokenCmpId1, tokenMaskColumnGroup, 0, 0, 0, 0,
   iconFolder + 1, iconFolder + 1, 0, 0, -1, 1},
  {tokenKindColumn, "options page", 0, tokenCmpId1 | tokenCmpId2, tokenMaskColumn, 0, 0, 0, 0,
   iconPrefsPage, iconPrefsPage, 0, 0, -1, 1},
};
// clang-format on
constexpr size_t kKindCount = std::size(kFacts);
// What tokenKindFactsOf hands out for an unknown kind number: no capabilities, no strings, no
// menu, and tokenCmpNever as its comparison.
constexpr tokenKindFacts kNeutralFacts{0, "invalid", 0, tokenCmpNever, 0, 0, 0, 0, 0, iconFile, 0, 0, 0, -1, 1};

// ---- the answers, in the order of kFacts -----------------------------------------------------

// An entry: the neutral answers with the kind's own over them.
constexpr tokenKindOps of(void (*fill)(tokenKindOps&)) {
  // A fresh copy for each entry, so the assignments made by fill never reach kNeutral. It all runs
  // at compile time, and a lambda passed as fill must capture nothing, or it would not convert to
  // the plain function pointer.
  tokenKindOps o = kNeutral;
  fill(o);
  return o;
}

// Entry i here answers for entry i of kFacts. The declared size rejects an extra entry but not a
// missing or swapped one. The capabilities must agree as well: in this table the kinds with
// tokenCapDropTarget are those that set drop, tokenCapDelete goes with remove, tokenCapContainer
// with children, tokenCapRename with setText and tokenCapLabel with setLabel. Change both sides
// together.
constexpr tokenKindOps kOps[kKindCount] = {
    // catalog folder
    of([](tokenKindOps& o) {
      // hasParent is a real test here, unlike the fixed answer that catalogs and items give,
      // because whether a catalog folder has a parent depends on the token.
      o.make = makeCatFolder; o.ownId = id1Of; o.parent = catFolderParent; o.hasParent = catFolderHasParent;
      o.within = withinCatFolder; o.text = storedText; o.description = catFolderDescription;
      o.shortInfo = catFolderShortInfo; o.setText = renameStored; o.value64 = rowValue64;
      o.countValue = catFolderCount; o.duration = catFolderDuration; o.getInt = storedInt; o.flags = noFlags;
      o.kindId = catFolderKindId; o.label = storedLabelOf; o.setLabel = setStoredLabelOf; o.setRating = refuseRating;
      o.setRecordingDate = refuseDate; o.setIptcText = refuseIptcText; o.readOnly = catFolderReadOnly;
      o.children = catFolderChildren; o.drop = dropOnStored; o.remove = removeCatFolder; o.path = catFolderPath;
      o.rename = renameCatFolder; o.storedLabel = catFolderLabel; o.setStoredLabel = setCatFolderLabel;
      o.storedText = catFolderStoredText;
    }),
    // catalog
    of([](tokenKindOps& o) {
      // Rating, date and IPTC text get the refusing answers explicitly; left out, they would fall
      // back to the neutral ones, which report stOk.
      o.make = makeCatalog; o.ownId = id2Of; o.parent = catalogParent; o.hasParent = always;
      o.within = withinCatalog; o.normalize = catalogNormal; o.text = storedText;
      o.description = catalogDescriptionOf; o.shortInfo = catalogShortInfo; o.setText = renameStored;
      o.value64 = rowValue64; o.countValue = catalogCount; o.duration = catalogDuration; o.getInt = storedInt;
      o.flags = noFlags; o.kindId = catalogKindId; o.label = storedLabelOf; o.setLabel = setStoredLabelOf;
      o.setRating = refuseRating; o.setRecordingDate = refuseDate; o.setIptcText = refuseIptcText;
      o.readOnly = catalogOrItemReadOnly; o.audioCd = catalogAudioCd; o.children = catalogChildren;
      o.drop = dropOnStored; o.remove = removeCatalog; o.path = catalogPath; o.rename = renameCatalog;
      o.storedLabel = catalogLabel; o.setStoredLabel = setCatalogLabel; o.storedText = catalogStoredText;
    }),
    // item
    of([](tokenKindOps& o) {
      o.make = makeItem; o.ownId = id3Of; o.parent = itemParent; o.hasParent = always; o.normalize = itemNormal;
      o.text = storedText; o.description = itemDescriptionOf; o.shortInfo = itemShortInfo; o.setText = renameStored;
      o.value64 = itemValue64; o.countValue = itemCountValue; o.duration = itemDuration; o.getInt = storedInt;
      o.flags = itemFlags; o.kindId = itemKindId; o.label = storedLabelOf; o.setLabel = setStoredLabelOf;
      o.setRating = setItemRating; o.setRecordingDate = setItemDate; o.setIptcText = setItemIptcText;
      o.readOnly = catalogOrItemReadOnly; o.audioCd = itemAudioCd; o.children = itemChildren; o.drop = dropOnStored;
      o.remove = removeItem; o.path = itemPathOf; o.rename = renameItem; o.storedLabel = itemLabel;
      o.setStoredLabel = setItemLabel; o.storedText = itemStoredText;
    }),
    // find result
    of([](tokenKindOps& o) {
      // Everything else stays neutral: such a token has no text, parent or children, matching its
      // empty capabilities in kFacts.
      o.make = makeFindResult; o.ownId = id4Of;
    }),
    // found item: the find engine's hit (dbFindHooks), or the catalog object it stands for
    of([](tokenKindOps& o) {
      // drop is left out, so a drop on a found item fails, in line with the missing
      // tokenCapDropTarget. The stored-label slots are left out too: reading gives dbNoValue32 and
      // setting returns stOk without effect, while label and setLabel do have answers. hasParent
      // stays false even though parent is set, so neither can be inferred from the other.
      o.make = makeHit; o.ownId = id3Of; o.parent = hitParent; o.normalize = hitNormal; o.text = hitText;
      o.description = hitDescription; o.shortInfo = itemShortInfo; o.setText = setHitText; o.value64 = hitValue64;
      o.countValue = hitCount; o.duration = itemDuration; o.getInt = hitInt; o.flags = hitFlags;
      o.kindId = itemKindId; o.label = hitLabel; o.setLabel = setHitLabel; o.setRating = setHitRating;
      o.setRecordingDate = setHitDate; o.setIptcText = setHitIptcText; o.readOnly = hitReadOnly;
      o.audioCd = hitAudioCd; o.children = hitChildren; o.remove = removeHit; o.path = hitPath; o.rename = renameHit;
      o.storedText = itemStoredText;
    }),
    // album group: the collections (tokenCollectionHooks)
    of([](tokenKindOps& o) {
      o.make = makeGroup; o.ownId = id1Of; o.parent = groupParent; o.hasParent = albumGroupHasParent;
      o.within = withinGroup; o.text = collectionText; o.description = groupDescription;
      o.setText = setCollectionText; o.children = groupChildren; o.drop = dropOnGroup;
    }),
    // album
    of([](tokenKindOps& o) {
      o.make = makeAlbum; o.ownId = id2Of; o.parent = inGroupParent; o.hasParent = always; o.text = collectionText;
      o.description = albumDescriptionOf; o.shortInfo = albumShortInfo; o.setText = setCollectionText;
      o.value64 = rowValue64; o.getInt = collectionInt; o.label = albumLabel; o.setLabel = setAlbumLabel;
      o.children = albumChildren; o.drop = dropOnAlbum; o.remove = removeCollection;
    }),
    // smart-folder group
    of([](tokenKindOps& o) {
      o.make = makeGroup; o.ownId = id1Of; o.parent = groupParent; o.hasParent = smartGroupHasParent;
      o.within = withinGroup; o.text = collectionText; o.description = groupDescription;
      o.setText = setCollectionText; o.children = groupChildren; o.drop = dropOnGroup;
    }),
    // smart folder
    of([](tokenKindOps& o) {
      // No children answer, so listing a smart folder through this slot gives an empty DA; its
      // facts accordingly lack tokenCapContainer.
      o.make = makeInGroup; o.ownId = id2Of; o.parent = inGroupParent; o.hasParent = always; o.text = collectionText;
      o.description = smartFolderDescription; o.setText = setCollectionText; o.getInt = collectionInt;
      o.remove = removeCollection;
    }),
    // annotation field, metadata preset, person, keyword: the vocabularies (tokenVocabularyHooks)
    of([](tokenKindOps& o) {
      o.make = makeVocabulary; o.text = annotationText; o.setText = setAnnotationText;
      o.readOnly = annotationsReadOnly;
    }),
    of([](tokenKindOps& o) {
      // Presets set no readOnly, so they answer false, where annotations, people and keywords each
      // ask a routine of their own.
      o.make = makeVocabulary; o.text = presetText; o.description = presetDescriptionOf; o.setText = setPresetText;
    }),
    of([](tokenKindOps& o) {
      o.make = makeVocabulary; o.text = personText; o.setText = setPersonText; o.readOnly = peopleReadOnly;
    }),
    of([](tokenKindOps& o) {
      // The one vocabulary kind with an own id, a parent and children, since keywords nest; the
      // other three keep the neutral answers there.
      o.make = makeVocabulary; o.ownId = id3Of; o.parent = keywordParent; o.text = keywordText;
      o.setText = setKeywordText; o.readOnly = keywordsReadOnly; o.children = keywordChildren;
      o.drop = dropOnKeyword;
    }),
    // keyword root
    of([](tokenKindOps& o) {
      o.text = fixedText; o.readOnly = always; o.drop = dropOnKeyword;
    }),
    // the duplicate finder's lists (tokenDuplicateHooks)
    of([](tokenKindOps& o) {
      o.make = makeHit; o.text = fixedText; o.readOnly = always; o.children = uniquesChildren;
    }),
    of([](tokenKindOps& o) {
      // This list and the next set no maker, so building one through the table yields an empty
      // Token unless a maker has been registered. Both are also marked tokenCmpNever in kFacts.
      o.text = fixedText; o.children = originalsChildren;
    }),
    of([](tokenKindOps& o) {
      o.text = fixedText; o.children = duplicatesChildren;
    }),
    of([](tokenKindOps& o) {
      o.make = makeDupResults; o.text = fixedText; o.readOnly = always; o.children = dupResultsChildren;
    }),
    of([](tokenKindOps& o) {
      // Differs from the entry above in having no children.
      o.make = makeDupResults; o.text = fixedText; o.readOnly = always;
    }),
    // inspector row: the inspector (tokenInspectorHooks)
    of([](tokenKindOps& o) {
      o.make = makeInGroup; o.ownId = rowOwnId; o.parent = rowParent; o.within = withinRowGroup; o.text = rowText;
    }),
    // options group and page: the options record
    of([](tokenKindOps& o) {
      o.make = makeColumnGroup; o.ownId = id1Of; o.within = withinColumnGroup; o.text = columnTextOf;
    }),
    of([](tokenKindOps& o) {
      o.make = makeInGroup; o.ownId = id2Of; o.parent = columnParent; o.hasParent = always; o.text = columnTextOf;
    }),
};

// The entry of each kind number below 100; kKindCount for none.
constexpr uint16_t kKindLimit = tokenKindLimit;
// Built at compile time, so finding a kind is one array read instead of a search through kFacts. A
// kind number at or above the limit would index outside the array and stop the build.
constexpr auto kIndex = [] {
  std::array<uint8_t, kKindLimit> a{};
  // The fill has to come before the loop. The array starts as zeros, and 0 is the valid index of
  // the catalog folder, so without it each unused number would pass for that kind.
  a.fill(kKindCount);
  // If two entries had the same kind number, the later index would overwrite the earlier, and
  // lookups would not reach the first entry.
  for (size_t i = 0; i < kKindCount; ++i) a[kFacts[i].kind] = static_cast<uint8_t>(i);
  return a;
}();
// The count itself is stored too, as the mark for no entry, so it must fit in a byte along with
// the real indices.
static_assert(kKindCount < 255, "the index holds the entries in a byte");

// The range check comes first because the kind may be any 16-bit number. Callers must compare the
// result with kKindCount before using it as an index.
size_t indexOf(uint16_t kind) { return kind < kKindLimit ? kIndex[kind] : kKindCount; }

// One service table a kind: its own answers as the defaults, a layer's
// registered answers over them.
template <size_t... I>
struct kindTables {
  // The index sequence expands into one initializer for each kind, so table[i] is constructed
  // directly from kOps[i] and keeps the order of kFacts.
  serviceTable<tokenKindOps> table[sizeof...(I)];
  constexpr explicit kindTables(std::index_sequence<I...>)
      : table{serviceTable<tokenKindOps>{kOps[I]}...} {}
};
// constinit makes the compiler insist on initialization before any dynamic initializer runs, so
// static constructors elsewhere can already register or look up answers. The object is not const,
// because registration changes the tables.
constinit kindTables g_kinds{std::make_index_sequence<kKindCount>{}};

}  // namespace

// The reference points to static data and stays valid for the whole run, also for an unknown kind.
const tokenKindFacts& tokenKindFactsOf(uint16_t kind) {
  const size_t i = indexOf(kind);
  return i < kKindCount ? kFacts[i] : kNeutralFacts;
}

// Reads the service table rather than kOps, so registered answers are seen. An unknown kind gets
// kNeutral, whose slots are all filled, so callers need no null check for it.
const tokenKindOps& tokenKindOpsOf(uint16_t kind) {
  const size_t i = indexOf(kind);
  return i < kKindCount ? g_kinds.table[i].get() : kNeutral;
}

// Lists the entries in table order, not sorted by kind number; the neutral facts are not among
// them.
std::span<const tokenKindFacts> tokenKindList() { return kFacts; }

uint16_t tokenMenuKind(const Token& t) {
  const uint16_t m = tokenKindFactsOf(t).menuMask;
  // Items and found items share the file menu in kFacts, and an attribute of the token decides
  // whether it is really a folder. The mask is tested first, so kinds with another menu never
  // cause the attribute lookup.
  if (m == tokenMenuFile && tokenHasAttribute(t, kindIdFolder)) return tokenMenuFolder;
  return m;
}

// Writes the ids that identify a token within its kind, in the order id1 to id4, and returns how
// many. A catalog folder, compared by id1 and id4, gives ids[0] = id1, ids[1] = id4 and 2. Slots
// beyond the count are left untouched.
uint32_t tokenComparedIds(const Token& t, uint32_t ids[2]) {
  const uint8_t compared = tokenKindFactsOf(t).compared;
  const uint32_t all[4] = {t.id1, t.id2, t.id3, t.id4};
  uint32_t n = 0;
  // The n < 2 test protects the caller's two-element array: if a third bit were set in the facts,
  // its id would be dropped.
  for (uint32_t i = 0; i < 4 && n < 2; ++i)
    if (compared & (1u << i)) ids[n++] = all[i];
  return n;
}

uint64_t tokenComparedKey(const Token& t) {
  // The zeros matter because tokenComparedIds may write nothing; the key is then 0.
  uint32_t ids[2] = {0, 0};
  const uint32_t n = tokenComparedIds(t, ids);
  // Ids 2 and 5 give 2 * 4294967296 + 5 = 8589934597; a single id stays in the low half. The
  // widening must precede the shift, as shifting a 32-bit value by 32 is undefined. The kind is
  // not part of the key: an item and a found item with equal id2 and id3 get the same one, so
  // compare kinds as well.
  return n == 2 ? uint64_t{ids[0]} << 32 | ids[1] : ids[0];
}

// Returns false just for a kind that has no entry, before touching any table. True means the kind
// exists, not that an answer changed.
bool tokenRegisterKindOps(uint16_t kind, const tokenKindOps* ops) {
  const size_t i = indexOf(kind);
  if (i >= kKindCount) return false;
  // A null ops must not reach merge, which is given a dereferenced pointer; it goes to
  // set(nullptr) instead. Either way only this kind's table is addressed.
  if (ops)
    g_kinds.table[i].merge(*ops);
  else
    g_kinds.table[i].set(nullptr);
  return true;
}

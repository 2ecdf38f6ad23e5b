// The answers of the database's own kinds and of the forwarding to the
// owners above it, each beside the routine it serves; tokenKinds.cpp puts
// them in the table of kinds. Internal to the database.
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"

// String ids of the kinds' names and fixed texts.
enum : uint32_t {
  // Write the number out for each id you add: an enumerator without one takes the previous value
  // plus one, so a name placed after sKindAlbum = 79 would become 80. In kFacts a 0 fills the
  // column when a kind has no such string.
  sCatalogFolder = 9,
  sKindCatalog = 72,
  sKindFolder = 73,
  sKindItem = 74,
  sKindFoundItem = 75,
  sKindSmartFolders = 76,
  sKindSmartFolder = 77,
  sKindAlbums = 78,
  sKindAlbum = 79,
  // From here on the ids fill the fixed-text column of kFacts, while those above fill its
  // kind-name column. A kind that carries one of these has fixedText as its text answer.
  sDupResultsPane = 8849,
  sDupResults = 8850,
  sUniques = 8851,
  sHasDuplicates = 8900,
  sDuplicates = 8901,
  sKeywords = 8952,
};

namespace tokenKindParts {

// tokenEngine.cpp
Token makeCatFolder(uint16_t, uint32_t a, uint32_t);
// The makers share one signature, a kind number and two ids, because their addresses go into the
// make slot; a maker with another parameter list would not compile there.
Token makeCatalog(uint16_t, uint32_t a, uint32_t);
Token makeItem(uint16_t, uint32_t a, uint32_t b);
Token makeFindResult(uint16_t kind, uint32_t a, uint32_t);
// Set for found items and also for the list of unique items, so it is reached with either kind
// number.
Token makeHit(uint16_t kind, uint32_t a, uint32_t b);
Token makeGroup(uint16_t kind, uint32_t a, uint32_t);
Token makeAlbum(uint16_t, uint32_t a, uint32_t b);
// Serves smart folders, inspector rows and options pages, so a change here touches three kinds;
// albums have makeAlbum instead.
Token makeInGroup(uint16_t kind, uint32_t a, uint32_t b);
Token makeVocabulary(uint16_t kind, uint32_t a, uint32_t);
Token makeDupResults(uint16_t, uint32_t a, uint32_t b);
Token makeColumnGroup(uint16_t kind, uint32_t a, uint32_t);
// Which id names the token itself depends on its kind: id1 for catalog folders, groups and options
// groups, id2 for catalogs, albums, smart folders and options pages, id3 for items, found items
// and keywords, id4 for find results. Inspector rows use rowOwnId.
uint32_t id1Of(const Token& t);
uint32_t id2Of(const Token& t);
uint32_t id3Of(const Token& t);
uint32_t id4Of(const Token& t);
uint32_t rowOwnId(const Token& t);
Token catFolderParent(const Token& t);
Token catalogParent(const Token& t);
Token itemParent(const Token& t);
Token hitParent(const Token& t);
Token groupParent(const Token& t);
Token inGroupParent(const Token& t);
Token keywordParent(const Token& t);
Token rowParent(const Token& t);
Token columnParent(const Token& t);
// Fills two slots of the same type: hasParent, as for catalogs and items, and readOnly, as for the
// keyword root and the list of unique items.
bool always(const Token&);
bool catFolderHasParent(const Token& t);
bool albumGroupHasParent(const Token& t);
bool smartGroupHasParent(const Token& t);
int withinCatFolder(const Token& a, const Token& b);
// The within answers return an int, not a bool; a kind that sets none of them answers 0.
int withinCatalog(const Token& a, const Token& b);
int withinGroup(const Token& a, const Token& b);
int withinRowGroup(const Token& a, const Token& b);
int withinColumnGroup(const Token& a, const Token& b);
// Normalizers take the token by non-const reference and also return one, so a caller must allow
// for its own token being changed. Kinds without a normalizer get their token back unaltered.
Token catalogNormal(Token& t, bool);
Token itemNormal(Token& t, bool resolve);
Token hitNormal(Token& t, bool resolve);
// tokenEngineValues.cpp
int64_t rowValue64(const Token& t, uint32_t fieldId);
int64_t itemValue64(const Token& t, uint32_t fieldId);
int64_t hitValue64(const Token& t, uint32_t fieldId);
// The count answers have the same signature as the value64 ones, so the compiler will not notice
// if the two slots are swapped in an entry.
int64_t catFolderCount(const Token& t, uint32_t fieldId);
int64_t catalogCount(const Token& t, uint32_t fieldId);
int64_t itemCountValue(const Token& t, uint32_t fieldId);
int64_t hitCount(const Token& t, uint32_t fieldId);
uint32_t catFolderDuration(const Token& t);
uint32_t catalogDuration(const Token& t);
// Found items use this too, as they do itemKindId, itemShortInfo and itemStoredText, so these four
// must cope with tokens of both kinds.
uint32_t itemDuration(const Token& t);
uint32_t storedInt(const Token& t, uint32_t fieldId);
uint32_t hitInt(const Token& t, uint32_t fieldId);
uint32_t collectionInt(const Token& t, uint32_t fieldId);
uint32_t itemFlags(const Token& t);
uint32_t hitFlags(const Token& t);
uint32_t noFlags(const Token&);
uint32_t catFolderKindId(const Token&, uint32_t*);
uint32_t catalogKindId(const Token&, uint32_t*);
uint32_t itemKindId(const Token& t, uint32_t* typeCode);
int32_t storedLabelOf(const Token& t);
int32_t hitLabel(const Token& t);
int32_t albumLabel(const Token& t);
statusCode setStoredLabelOf(const Token& t, int32_t label);
statusCode setHitLabel(const Token& t, int32_t label);
statusCode setAlbumLabel(const Token& t, int32_t label);
statusCode setItemRating(const Token& t, int32_t rating);
statusCode setHitRating(const Token& t, int32_t rating);
// Catalog folders and catalogs set this, and the date and IPTC versions below, in place of neutral
// answers that would return stOk for an edit that was never made.
statusCode refuseRating(const Token&, int32_t);
statusCode setItemDate(const Token& t, uint32_t date);
statusCode setHitDate(const Token& t, uint32_t date);
statusCode refuseDate(const Token&, uint32_t);
statusCode setItemIptcText(const Token& t, uint32_t fieldId, const strBlock& text);
statusCode setHitIptcText(const Token& t, uint32_t fieldId, const strBlock& text);
statusCode refuseIptcText(const Token&, uint32_t, const strBlock&);
// tokenEngineTexts.cpp
strBlock storedText(const Token& t, uint32_t fieldId, uint32_t maxChars, int32_t option);
strBlock hitText(const Token& t, uint32_t fieldId, uint32_t maxChars, int32_t option);
strBlock collectionText(const Token& t, uint32_t fieldId, uint32_t, int32_t);
strBlock annotationText(const Token& t, uint32_t fieldId, uint32_t, int32_t);
strBlock presetText(const Token& t, uint32_t fieldId, uint32_t, int32_t);
strBlock personText(const Token& t, uint32_t fieldId, uint32_t, int32_t);
strBlock keywordText(const Token& t, uint32_t fieldId, uint32_t, int32_t);
strBlock fixedText(const Token& t, uint32_t, uint32_t, int32_t);
strBlock rowText(const Token& t, uint32_t, uint32_t, int32_t);
strBlock columnTextOf(const Token& t, uint32_t, uint32_t, int32_t);
strBlock catFolderDescription(const Token& t, uint16_t);
strBlock catalogDescriptionOf(const Token& t, uint16_t);
strBlock itemDescriptionOf(const Token& t, uint16_t containerKind);
strBlock hitDescription(const Token& t, uint16_t containerKind);
strBlock groupDescription(const Token& t, uint16_t);
strBlock albumDescriptionOf(const Token& t, uint16_t);
strBlock smartFolderDescription(const Token& t, uint16_t);
strBlock presetDescriptionOf(const Token& t, uint16_t);
strBlock catFolderShortInfo(const Token& t);
strBlock catalogShortInfo(const Token& t);
strBlock itemShortInfo(const Token& t);
strBlock albumShortInfo(const Token& t);
// tokenEngineEdits.cpp
statusCode renameStored(const Token& t, uint32_t fieldId, const strBlock& text);
statusCode setHitText(const Token& t, uint32_t fieldId, const strBlock& text);
statusCode setCollectionText(const Token& t, uint32_t fieldId, const strBlock& text);
statusCode setAnnotationText(const Token& t, uint32_t fieldId, const strBlock& text);
statusCode setPresetText(const Token& t, uint32_t fieldId, const strBlock& text);
statusCode setPersonText(const Token& t, uint32_t fieldId, const strBlock& text);
statusCode setKeywordText(const Token& t, uint32_t fieldId, const strBlock& text);
// The drop answer belongs to the kind of the target, not of the dragged token: this one is set for
// catalog folders, catalogs and items, which are the things dropped on.
statusCode dropOnStored(const Token& dragged, DA* draggedList, const Token& target, bool copy);
statusCode dropOnGroup(const Token& dragged, DA* draggedList, const Token& target, bool copy);
statusCode dropOnAlbum(const Token& dragged, DA* draggedList, const Token& target, bool);
statusCode dropOnKeyword(const Token& dragged, DA*, const Token& target, bool);
statusCode removeCatFolder(const Token& t, bool withFiles, bool confirm);
statusCode removeCatalog(const Token& t, bool withFiles, bool confirm);
statusCode removeItem(const Token& t, bool withFiles, bool confirm);
statusCode removeHit(const Token& t, bool, bool);
statusCode removeCollection(const Token& t, bool, bool);
// tokenEngineTests.cpp
bool annotationsReadOnly(const Token&);
bool keywordsReadOnly(const Token&);
bool peopleReadOnly(const Token&);
bool catalogAudioCd(const Token& t);
bool itemAudioCd(const Token& t);
bool hitAudioCd(const Token& t);
DA catFolderChildren(const Token& t, uint32_t);
DA catalogChildren(const Token& t, uint32_t fieldId);
DA itemChildren(const Token& t, uint32_t fieldId);
DA hitChildren(const Token& t, uint32_t fieldId);
DA groupChildren(const Token& t, uint32_t);
DA albumChildren(const Token& t, uint32_t);
DA keywordChildren(const Token& t, uint32_t);
DA uniquesChildren(const Token&, uint32_t);
// Despite the different wording, this is the children answer of tokenKindHasDuplicates;
// duplicatesChildren belongs to tokenKindDuplicates.
DA originalsChildren(const Token&, uint32_t);
DA duplicatesChildren(const Token&, uint32_t);
DA dupResultsChildren(const Token&, uint32_t);
// dbRename.cpp
statusCode renameCatFolder(const Token& t, uint32_t field, const strBlock& text, bool persist);
// Stored kinds have two ways to take a new name: these fill the rename slot, which has a persist
// flag, while renameStored fills setText, which has none.
statusCode renameCatalog(const Token& t, uint32_t field, const strBlock& text, bool persist);
statusCode renameItem(const Token& t, uint32_t field, const strBlock& text, bool);
statusCode renameHit(const Token& t, uint32_t field, const strBlock& text, bool);
// dbTokenPath.cpp
strBlock catFolderPath(const Token& t, bool followShortcuts, bool, bool, bool);
strBlock catalogPath(const Token& t, bool followShortcuts, bool folderOnly, bool, bool);
// The four flags are adjacent bools, so arguments in the wrong order still compile. The names here
// give the order that the other path routines must keep as well, since they share the slot type.
strBlock itemPathOf(const Token& t, bool followShortcuts, bool folderOnly, bool noStartPath, bool archiveBounded);
strBlock hitPath(const Token& t, bool, bool folderOnly, bool noStartPath, bool);
// dbTokenValues.cpp
uint32_t catFolderLabel(const Token& t);
// These fill storedLabel, not label. The two differ in type and in the value for none: storedLabel
// is unsigned with dbNoValue32, label is signed with -1.
uint32_t catalogLabel(const Token& t);
uint32_t itemLabel(const Token& t);
statusCode setCatFolderLabel(const Token& t, uint32_t label, bool persist);
statusCode setCatalogLabel(const Token& t, uint32_t label, bool persist);
statusCode setItemLabel(const Token& t, uint32_t label, bool persist);
strBlock catFolderStoredText(const Token& t, uint32_t fieldId, uint32_t maxLength, int32_t form);
// The signature equals that of the text slot, so storedText and text answers can be mixed up
// without a compile error.
strBlock catalogStoredText(const Token& t, uint32_t fieldId, uint32_t maxLength, int32_t form);
strBlock itemStoredText(const Token& t, uint32_t fieldId, uint32_t maxLength, int32_t form);
// dbTokenParents.cpp
bool catFolderReadOnly(const Token& t);
bool catalogOrItemReadOnly(const Token& t);
bool hitReadOnly(const Token& t);

}  // namespace tokenKindParts

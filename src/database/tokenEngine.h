// The token engine: the byte form of a Token (core/token.h), the table of
// kinds, the constructors, the special root tokens, equality, the parent
// chain, containment, normalisation and the token a dragged object has after
// a drop. The values and texts behind a token belong to the subsystem that
// owns its kind.
//
// Queries never fail loudly: an unknown kind, a missing object or an id a
// kind does not use gives the empty token (all 18 bytes zero), -1 or false
// as each routine says. A token may outlive its object: lookups that fail
// fill in -1 (folders), -2 (keywords) or the empty token, so a token whose
// object is gone still compares, normalises and climbs.
//
// The answers behind the kinds come from their owners: the catalog list,
// the folder list and the item table of this database, and, above the
// database, the search engine (dbFindHooks in database/dbHooks.h), the
// collections, the vocabularies and the inspector, through the tables below.
// Their defaults give the neutral answers: group not found (-1), keyword not
// found (stNotFound), label 0. Registry look-ups hold the registry's lock for the
// search only; no lock is held across a hook call.
//
// Ids read from outside (item parents from catalog files made elsewhere,
// folder parents from the quick launch cache, keyword parents from a list a
// drop may have made circular) can form cycles: containment climbs in a loop
// bounded by tokenClimbLimit steps and answers false when the bound is hit,
// with one log line per test.
#pragma once
#include <cstddef>
#include <cstdint>
#include <tuple>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"

struct dbUpcalls;

// ---- the byte form --------------------------------------------------------------------

// A token as it is stored in lists, carried by app events and put on the
// clipboard ("hlvToken" one token, "hlvTokenList" several, back to back): the
// kind and the four ids, little-endian, 18 bytes.
constexpr size_t tokenByteSize = 18;
void tokenToBytes(const Token& t, uint8_t* out);
Token tokenFromBytes(const uint8_t* in);
// The tokens of a byte block as a new list of 18-byte elements (*out made
// anew, no lock; the caller frees it): 0; -1 for a block that is not a whole
// number of tokens (nothing made) or a missing argument.
statusCode tokenListFromBytes(const uint8_t* bytes, size_t length, DA* out);

// ---- kinds and constructors -------------------------------------------------------

// True for kinds 1 to 9, 44, 55, 66, 77, 78, 84 to 88 and 97 to 99.
bool tokenIsValidKind(const Token& t);
bool tokenIsValidKind(uint16_t kind);

// {1, folder, -1, -1, parent folder from the folder list (-1 when missing)}.
Token tokenCatFolder(uint32_t folderId);
// {3, the catalog's folder, catalog, item, 0}.
Token tokenItem(uint32_t catId, uint32_t itemId);
// {7, group, album, -1, 0}; group -1 is looked up as the album's group.
Token tokenAlbum(uint32_t groupId, uint32_t albumId);
// {6 or 8 by the group table, group, -1, -1, parent group}; kind 0xFFFF (an
// invalid token) when the group is not found.
Token tokenCollectionGroup(uint32_t groupId);
// A token of any kind from one or two ids (the table of kinds); the empty
// token for kinds no constructor makes (78, 85, 86 among them).
Token tokenMake(uint16_t kind, uint32_t a, uint32_t b);
// The fixed token of a well-known number (tokenSpecial*); the empty token
// for any other.
Token tokenSpecial(uint32_t number);
// The id of the object itself (id1, id2, id3 or id4 by kind); -1 for kinds
// without one.
uint32_t tokenOwnId(const Token& t);

// ---- equality, parents, containment -------------------------------------------------

// 0 when both denote the same object (by the ids each kind compares), -1
// otherwise; kinds 85, 86 and invalid kinds never compare equal.
int32_t tokenCompare(const Token& a, const Token& b);
// A hash over exactly the ids tokenCompare compares for the token's kind, so
// that tokens that compare equal hash alike; false (and no hash) for the
// kinds that never compare equal, not even to themselves.
bool tokenHashKey(const Token& t, uint64_t* hash);
// The token of the object that contains it; the root catalog folder is its
// own parent; the empty token for kinds without a parent.
Token tokenParent(const Token& t);
// True when there is a level above to go up to.
bool tokenHasParent(const Token& t);
// True when a lies inside b.
bool tokenIsWithin(const Token& a, const Token& b);
constexpr uint32_t tokenClimbLimit = 65536;

// ---- normalisation and drops --------------------------------------------------------

// The canonical form: a catalog's folder refreshed; a found item as the
// catalog object it stands for (the empty token when its find is gone).
// With resolve an item's id3 becomes its preview item (tagged value 20),
// written into the given token too.
[[nodiscard]] Token tokenNormalize(Token& t, bool resolve);
// The token the dragged object d has once it is dropped on t (of kind
// targetKind): a folder or catalog moved into a folder, a found item added to
// an album, a keyword moved under another, a group, album or smart folder
// moved into a group of its family; the empty token where the object
// is not simply re-parented, the fallback for drops the engine does not know.
Token tokenAfterDrop(const Token& d, const Token& t, const Token& fallback, uint16_t targetKind);

// Fills the token entries of the foundation's database upcall table
// (tokenParent, tokenIsValidKind); the database's dbInstallUpcalls calls it.
void tokenFillUpcalls(dbUpcalls& t);

// ---- the owners above the database --------------------------------------------------

// The collections (albums, smart folders and their groups).
struct tokenCollectionHooks {
  // sfParentGroupId: the parent group of a group token (kinds 6, 8), the
  // group of an album (7) or smart folder (9); -1 when not found. Default: -1.
  uint32_t (*parentGroupId)(const Token* t);
  // The token kind of a group in the group table (6 album group, 8
  // smart-folder group); -1 when not found. Default: -1.
  uint32_t (*groupKind)(uint32_t groupId);

  // sfTokenText: the text of a field of a group, album or smart folder (6 to
  // 9). Default: unallocated (empty).
  strBlock (*tokenText)(const Token* t, uint32_t fieldId);
  // sfTokenInt: a 32-bit value of an album or smart folder. Default: -1.
  uint32_t (*tokenInt)(const Token* t, uint32_t fieldId);
  // sfAlbumLabel: the album's colour label 0-15; -1 when not found. Default: -1.
  uint32_t (*albumLabel)(const Token* t);
  // sfSetAlbumLabel: 0. Default: -1.
  statusCode (*setAlbumLabel)(const Token* t, uint32_t label);
  // The 64-bit total size of the album's items; 0 when not found. Default: 0.
  uint64_t (*albumSize)(const Token* t);
  // sfAlbumItemCount: the number of items of the album; -1 when not known.
  // Default: -1.
  int64_t (*albumItemCount)(const Token* t);
  // sfTokenPath: the path of a group in the collections' tree. Default:
  // unallocated (empty).
  strBlock (*tokenPath)(const Token* t);
  // sfSetTokenText: 0. Default: -1.
  statusCode (*setTokenText)(const Token* t, uint32_t fieldId, const strBlock& text);
  // sfMoveCopyTokens: the dragged token or list (may be null) into a group.
  // Default: -1.
  statusCode (*moveCopyTokens)(const Token* dragged, DA* list, const Token* target, bool copy);
  // sfAlbumAddTokens, sfAlbumAddToken, sfAlbumRemoveToken: 0. Default: -1.
  statusCode (*albumAddTokens)(const Token* album, DA* list);
  statusCode (*albumAddToken)(const Token* album, const Token* t);
  statusCode (*albumRemoveToken)(const Token* album, const Token* t);
  // sfDeleteToken: the album or smart folder to the trash, its record
  // dropped. Default: -1.
  statusCode (*deleteToken)(const Token* t);
  // sfGroupChildren (the sub-groups, smart folders and albums of a group)
  // and sfAlbumItems (an album's item tokens) into *out, made anew: 0.
  // Default: stNotFound, nothing made.
  statusCode (*groupChildren)(const Token* t, DA* out);
  statusCode (*albumItems)(const Token* t, DA* out);

  static constexpr auto members() {
    return std::tuple{&tokenCollectionHooks::parentGroupId,  &tokenCollectionHooks::groupKind,
                      &tokenCollectionHooks::tokenText,      &tokenCollectionHooks::tokenInt,
                      &tokenCollectionHooks::albumLabel,     &tokenCollectionHooks::setAlbumLabel,
                      &tokenCollectionHooks::albumSize,      &tokenCollectionHooks::albumItemCount,
                      &tokenCollectionHooks::tokenPath,      &tokenCollectionHooks::setTokenText,
                      &tokenCollectionHooks::moveCopyTokens, &tokenCollectionHooks::albumAddTokens,
                      &tokenCollectionHooks::albumAddToken,  &tokenCollectionHooks::albumRemoveToken,
                      &tokenCollectionHooks::deleteToken,    &tokenCollectionHooks::groupChildren,
                      &tokenCollectionHooks::albumItems};
  }
};

// The vocabularies (the global keyword list).
struct tokenVocabularyHooks {
  // The keyword's parent keyword id (0 for a keyword at the top): 0, stNotFound
  // when the keyword is not in the list, another status on any other
  // failure. Default: 22002.
  statusCode (*keywordParent)(uint32_t keywordId, uint32_t* parentId);

  // The field texts of the vocabularies' entries: annotation fields (44),
  // metadata presets (55), persons (66), keywords (77). Default: unallocated.
  strBlock (*annotationText)(const Token* t, uint32_t fieldId);
  strBlock (*presetText)(const Token* t, uint32_t fieldId);
  strBlock (*personText)(const Token* t, uint32_t fieldId);
  strBlock (*keywordText)(const Token* t, uint32_t fieldId);
  // Their setters: 0. Default: -1.
  statusCode (*setAnnotationText)(const Token* t, uint32_t fieldId, const strBlock& text);
  statusCode (*setPresetText)(const Token* t, uint32_t fieldId, const strBlock& text);
  statusCode (*setPersonText)(const Token* t, uint32_t fieldId, const strBlock& text);
  statusCode (*setKeywordText)(const Token* t, uint32_t fieldId, const strBlock& text);
  // kwChildren: the child keywords' tokens into *out, made anew: 0.
  // Default: stNotFound, nothing made.
  statusCode (*keywordChildren)(const Token* t, DA* out);
  // Gives the keyword the new parent keyword (0: the top) and marks the list
  // changed (it is saved later): 0; stNotFound for a keyword not in the list.
  // Default: stNotFound.
  statusCode (*setKeywordParent)(uint32_t keywordId, uint32_t parentId);
  // Whether the annotation field list, the keyword list and the people list
  // are read-only. Default: false.
  bool (*annotationsReadOnly)();
  bool (*keywordsReadOnly)();
  bool (*peopleReadOnly)();

  static constexpr auto members() {
    return std::tuple{&tokenVocabularyHooks::keywordParent,     &tokenVocabularyHooks::annotationText,
                      &tokenVocabularyHooks::presetText,        &tokenVocabularyHooks::personText,
                      &tokenVocabularyHooks::keywordText,       &tokenVocabularyHooks::setAnnotationText,
                      &tokenVocabularyHooks::setPresetText,     &tokenVocabularyHooks::setPersonText,
                      &tokenVocabularyHooks::setKeywordText,    &tokenVocabularyHooks::keywordChildren,
                      &tokenVocabularyHooks::setKeywordParent,  &tokenVocabularyHooks::annotationsReadOnly,
                      &tokenVocabularyHooks::keywordsReadOnly,  &tokenVocabularyHooks::peopleReadOnly};
  }
};

// The duplicate finder (kinds 84 to 88).
struct tokenDuplicateHooks {
  // fdUniquesList: the unique items' tokens into *out, made anew: 0.
  // Default: stNotFound, nothing made.
  statusCode (*uniquesList)(DA* out);
  // fdDuplicatesList: the items that have duplicates (originals) and/or the
  // duplicate items into *out, made anew: 0. Default: stNotFound.
  statusCode (*duplicatesList)(bool originals, bool duplicates, DA* out);
  // Takes the token out of the duplicates result and the uniques result.
  // Default: nothing.
  void (*removeToken)(const Token* t);

  static constexpr auto members() {
    return std::tuple{&tokenDuplicateHooks::uniquesList, &tokenDuplicateHooks::duplicatesList,
                      &tokenDuplicateHooks::removeToken};
  }
};

// The inspector.
struct tokenInspectorHooks {
  // ispFieldLabelId: the string id of the label of a row or group token
  // (kind 97); 0 when unknown. Default: 0.
  uint32_t (*fieldLabelId)(const Token* t);

  static constexpr auto members() { return std::tuple{&tokenInspectorHooks::fieldLabelId}; }
};

// The token texts of the token module above the database.
struct tokenTextHooks {
  // tokenDescription: the token's long description (for a catalog its name
  // and place). Default: an unallocated string; dbInstallUpcalls registers
  // tokenDescription (without a container kind).
  strBlock (*description)(const Token* t);

  static constexpr auto members() { return std::tuple{&tokenTextHooks::description}; }
};

const tokenCollectionHooks& tokenCollections();
const tokenVocabularyHooks& tokenVocabularies();
const tokenInspectorHooks& tokenInspector();
const tokenTextHooks& tokenTexts();
const tokenDuplicateHooks& tokenDuplicates();
// Register a table (core/serviceTable.h): null entries keep their defaults;
// nullptr restores all.
void tokenSetCollectionHooks(const tokenCollectionHooks* t);
void tokenSetVocabularyHooks(const tokenVocabularyHooks* t);
// Registers the non-null members over those in use (each list registers its own).
void tokenMergeVocabularyHooks(const tokenVocabularyHooks& t);
void tokenSetInspectorHooks(const tokenInspectorHooks* t);
void tokenSetTextHooks(const tokenTextHooks* t);
void tokenSetDuplicateHooks(const tokenDuplicateHooks* t);

// ---- the dispatch to the owners of the kinds ----------------------------------------
//
// What follows asks the owner of a token's kind: the database for kinds 1 to
// 3, the find engine for found items (5, through dbFindHooks of dbHooks.h),
// the collections (6 to 9), the vocabularies (44, 55, 66, 77), the duplicate
// finder (84 to 88), the inspector (97) and the options record (98, 99).
// Every routine runs on the user-interface thread; catalogs are loaded on
// demand. A kind without an owner, a missing object or a field a kind does
// not know gives the neutral answer each routine states.

// ---- token lists --------------------------------------------------------------------
//
// A token list is a DA of 18-byte Tokens; an id list a DA of 32-bit ids. A
// list that is absent, unallocated or holds no element (a count of 0 or of
// 0xFFFFFFFF) is empty. Lists handed back are made anew (no lock) and freed
// by the caller; an empty result is an unallocated DA.

// The kind groups of tokenListKindMask.
enum : uint32_t {
  tokenMaskCatFolder = 0x1,
  tokenMaskCatalog = 0x2,
  tokenMaskItem = 0x4,
  tokenMaskFoundItem = 0x8,
  tokenMaskAlbum = 0x10,
  tokenMaskSmartFolder = 0x20,
  tokenMaskGroup = 0x40,
  tokenMaskColumn = 0x80,
  tokenMaskColumnGroup = 0x100,
  tokenMaskNone = 0xFFFFFFFFu,  // an invalid or empty list
};

// The own ids of the tokens of the kind (-1: every kind), in order; with
// unique an id already taken is not taken again.
DA tokenListIds(const DA* list, uint32_t kind, bool unique);
// tokenMake(kind, id, secondId) for every record (any element size, its
// leading 32-bit word the id) whose id is not -1.
DA tokenListFromIds(const DA* records, uint16_t kind, uint32_t secondId);
// The token at the index; the empty token for a list that is not a token
// list, is empty, or is shorter.
Token tokenListAt(const DA* list, uint64_t index);
bool tokenListContains(const Token& t, const DA* list);
// 0 when both lists have as many tokens and every token of a is in b (two
// empty lists included); -1 otherwise.
int32_t tokenListSameSet(const DA* a, const DA* b);
// Appends the tokens of from that to does not hold yet (to is made when
// unallocated): 0; -1 for an empty from or a list that is not a token list.
statusCode tokenListAppendUnique(const DA* from, DA* to);
// Removes every token equal to t: 0; -1 for an empty list.
statusCode tokenListRemove(const Token& t, DA* list);
// Removes from b every token of a: 0; -1 for an empty a.
statusCode tokenListSubtract(const DA* a, DA* b);
uint32_t tokenListKindMask(const DA* list);
// Every token normalised in place: 0; -1 for an empty list or one that is
// not a token list.
statusCode tokenListNormalize(DA* list);
// The distinct catalogs (kind-2 tokens) the list covers: catalogs, the
// catalogs inside folders at any depth, the catalogs of items, and found
// items that stand for catalogs.
DA tokenListCatalogs(const DA* list);
// True when a record of the list (any element size) leads with the key.
bool daHasLeadingKey(uint32_t key, const DA* list);

// ---- values, labels and ratings -----------------------------------------------------

// The 64-bit value by field id (sizes, tracks, durations; for items their
// dimensions and track counts): -1 for a field the kind does not know, 0
// when the object cannot be found.
int64_t tokenValue64(const Token& t, uint32_t fieldId);
// tokenValue64 of each of n tokens into values: the same values, with the
// sizes of a run of one catalog's items read under one hold of its lock.
void tokenValues64(const Token* tokens, uint64_t n, uint32_t fieldId, int64_t* values);
// The 64-bit count by field id: -1 for an unknown field (and a found item
// that stands for nothing); 0 for kinds without counts.
int64_t tokenCountValue(const Token& t, uint32_t fieldId);
// Seconds: a folder's total over its audio CDs, a catalog's, an item's or
// found item's from its media-info record (its tagged value 3 for a long
// one); 0 otherwise.
uint32_t tokenDuration(const Token& t);
// The 32-bit value of the owner (dates, auto-update times): -1 for kinds
// without values.
uint32_t tokenGetInt(const Token& t, uint32_t fieldId);
// The stored type code of the item behind an item or found item (an archive
// folder: its format's code); 0 for other folders, other kinds, failures.
uint32_t tokenFtype(const Token& t);
// The item's creator code; 0 for folders and failures.
uint32_t tokenCreator(const Token& t);
// The item flags word (itemFlag* of dbItems.h) of an item or found item; -1
// for catalog folders and catalogs; 0 for other kinds.
uint32_t tokenFlags(const Token& t);
// 132001 a catalog folder, 132002 a catalog, 122500 plus the kind number of
// an item's name (131017 pictures ...), the name's type code in *typeCode
// when asked; 0 for other kinds.
enum : uint32_t { kindIdCatFolder = 132001, kindIdCatalog = 132002 };
uint32_t tokenKindId(const Token& t, uint32_t* typeCode);
// The colour label 0-15 (0 none); -1 for kinds without labels.
int32_t tokenGetLabel(const Token& t);
// The colour of the token's label from the options record; -1 without a label.
uint32_t tokenLabelColor(const Token& t);
// Sets the label (0-15; anything else is refused with -1) and announces the
// change (app event 32771): the owner's status.
statusCode tokenSetLabel(const Token& t, int32_t label);
// The rating 0-5 of an item or found item; -1 when none and for other kinds.
int32_t tokenRating(const Token& t);
// Setters of an item's or found item's metadata: the owner's status; -1 for
// catalog folders and catalogs; 0 (nothing done) for other kinds. The text
// of tokenSetIptcText (field 2117: a date text) is freed when it carries
// the temporary mark or release is set.
statusCode tokenSetRating(const Token& t, int32_t rating);
statusCode tokenSetRecordingDate(const Token& t, uint32_t date);
statusCode tokenSetIptcText(const Token& t, uint32_t fieldId, strBlock text, bool release);
// The sum of a size or count field over the list, each token normalised: -1
// for an empty list, an invalid token, or when every value was -1.
int64_t tokenListSum(const DA* list, uint32_t fieldId);
// The value every token of the list shares: -1 for an empty list or an
// invalid token, -2 as soon as two values differ.
int64_t tokenListCommonInt(const DA* list, uint32_t fieldId);

// ---- texts ----------------------------------------------------------------------------

// The special field ids the engine answers itself.
enum : uint32_t {
  tokenFieldShortInfo = 22,       // also 6303
  tokenFieldDebugId = 6223,
  tokenFieldTitle = 6301,
  tokenFieldDescription = 6302,
  tokenFieldShortInfo2 = 6303,
  tokenFieldKindName = 6304,
};

// The text of a field as a new string (never unallocated): the special
// fields, then the owner of the kind. maxChars (0: no limit) and option (-1:
// the field's own form) reach the database and the find engine.
strBlock tokenGetText(const Token& t, uint32_t fieldId, uint32_t maxChars = 0, int32_t option = -1);
// tokenGetText(t, field) with the temporary mark, for callers that hand the
// text on (the receiver frees it).
strBlock tokenTextTemp(const Token& t, uint32_t fieldId);
// The long description, the info tip of lists and trees; containerKind is
// the kind of the token whose contents are shown around it (0: none).
strBlock tokenDescription(const Token& t, uint16_t containerKind);
// The short info text.
strBlock tokenShortInfo(const Token& t);
// The title text: the kind name with colon, a blank and the field-101 text
// ("Catalog : Holiday"); for the find results, the find's query, QuickFind
// and the two collection roots their name only.
strBlock tokenInfoText(const Token& t);
// "Catalog Folder", "Catalog", "Folder", "Item", "Found Item", "Albums",
// "Album", "Smart Folders", "Smart Folder" (with " :" when asked); empty for
// other kinds.
strBlock tokenKindName(const Token& t, bool colon);
// The field that holds the editable name of the kind (kind - 1 from 0 to
// 76): 1, 5 for items and found items, 0 for kinds without one.
uint32_t tokenNameField(uint32_t kindMinusOne);
// The field texts of the list's tokens of valid kinds, each followed by the
// separator (with names: the field-1 text and the separator first); with
// terminate a final zero. Drag and drop asks field 1, terminate, separator 0.
strBlock tokenListText(const DA* list, uint32_t fieldId, bool terminate, bool withNames, char16_t separator);
// The field text into the caller's UTF-16 buffer, at most maxChars (0 and
// -1: 100) characters and a terminating zero; "n.a." for an empty text with
// na, an empty text without it leaves the buffer as it was. 0.
statusCode tokenFieldToBuffer(const Token& t, uint32_t fieldId, char16_t* buffer, uint32_t maxChars, bool na);
// The field text on a text target of the user interface (an empty text sets
// the empty string). 0.
struct dbTextTarget;
statusCode tokenSetWindowText(const Token& t, uint32_t fieldId, dbTextTarget& target);
// The file type code of the token's name: field 101 with storedName, else 5.
uint32_t tokenFileType(const Token& t, bool storedName);
// The text every token of the list shares for the field (texts compared
// exactly, unit by unit), and in *result 0 (common), 254 (the texts differ)
// or for the numeric fields (11, 14, 103, 2127) the common value of
// tokenListCommonInt.
strBlock tokenListCommonText(const DA* list, uint32_t fieldId, uint32_t* result);

// ---- editing, deleting, dropping --------------------------------------------------------

// Deepest keyword nesting a drop may make.
constexpr uint32_t tokenKeywordDepthLimit = 256;

// Hands the text to the owner's setter (the string is not freed): its status;
// 0 for kinds without a setter. A found item is changed in the find's copy
// first and then as the catalog item it stands for; a failure of the second
// step is returned and the hit is refreshed from its item.
statusCode tokenSetText(const Token& t, uint32_t fieldId, const strBlock& text);
// Adds (strMergeAdd of core/stringList.h), sets (strMergeReplace) or
// removes (strMergeRemove) one tag (field 142, one a line) of an item or
// found item: 0; -1 for a
// read-only token; the owner's status. A change is announced (app events
// 32771 and 32899).
statusCode tokenEditTags(const Token& t, uint32_t op, const strBlock& tag);
// tokenEditTags on every token of the list; the last token's status decides
// (0 posts app event 32893). -1 for an empty list.
statusCode tokenListEditTags(const DA* list, uint32_t op, const strBlock& tag);
// Drops the dragged token or list on the target (of kind targetKindMinusOne
// + 1, 0 to 77): the owner's status; -1 for targets that take no drop.
// Keywords: the keyword list's parent change decides (22002 a keyword not in
// the list; 22003 already under the target, onto the keyword itself or one
// of its descendants, or past tokenKeywordDepthLimit levels).
statusCode tokenDrop(const Token& dragged, DA* draggedList, const Token& target, bool copy,
                     uint32_t targetKindMinusOne);
// Sets one value (label, rating, medium kind, file system, auto-update
// times and flags) on every token of the list that is not read-only: the
// status of the last setter that gives one; -1 for an empty list, a value of
// -1 or -2, an invalid token.
statusCode tokenListSetInt(const DA* list, uint32_t fieldId, int32_t value);
// Deletes the object behind the token through its owner (from an album
// context: takes it out of the album only): the owner's status; -1 for kinds
// that are not deleted.
statusCode deleteToken(const Token& t, const Token& context, bool withFiles, bool confirm);
// Deletes the objects of the list one after another (after one confirmation
// for a list of catalogs, items and found items, of one kind or mixed): 0; 22036 when
// the user declines; the first failure, which stops the walk.
statusCode deleteTokenList(const DA* list, const Token& context, bool withFiles, bool confirm);

// ---- tests and contents -----------------------------------------------------------------

// Attribute ids of tokenTestFlag beyond attr* of dbItemTree.h and catOpt*
// of dbCodes.h (13762 and 13783 ask the item's flags and catalog too).
enum : uint32_t {
  attrShownReadOnly = 13787,
  attrTextEntry = 13788,
  attrVideoExt = 131018,
  attrAudioExt = 132020,
};
// Field id of tokenChildren that asks for folder items only.
constexpr uint32_t tokenFieldFoldersOnly = 3652;

bool tokenIsReadOnly(const Token& t);
bool tokenIsAudioCD(const Token& t);
// What the container holds, as a new token list (empty for kinds that hold
// nothing): a folder's sub-folders and catalogs, a catalog's top-level
// items, a folder item's items (3652: folder items only), a group's
// members, an album's items, a keyword's children, the duplicate finder's
// lists.
DA tokenChildren(const Token& t, uint32_t fieldId);
// The text of the item's tagged value; empty for other kinds.
strBlock tokenTaggedText(const Token& t, uint16_t tag);
bool tokenHasContactInfo(const Token& t);
bool tokenHasAnnotations(const Token& t);
bool tokenTestFlag(const Token& t, uint32_t attribute);
bool tokenHasAttribute(const Token& t, uint32_t attribute);
// 1 when some token of the list answers true, 0 when none does, 255 for an
// empty list.
uint8_t tokenListAnyContactInfo(const DA* list);
uint8_t tokenListAnyAnnotations(const DA* list);
// 1 when every token is read-only, 0 when one is not, 255 for an empty list.
uint8_t tokenListAllReadOnly(const DA* list);

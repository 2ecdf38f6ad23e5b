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
Token tokenNormalize(Token& t, bool resolve);
// The token the dragged object d has once it is dropped on t (of kind
// targetKind): a folder or catalog moved into a folder, a found item added to
// an album, a keyword moved under another; the empty token where the object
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

  static constexpr auto members() {
    return std::tuple{&tokenCollectionHooks::parentGroupId, &tokenCollectionHooks::groupKind};
  }
};

// The vocabularies (the global keyword list).
struct tokenVocabularyHooks {
  // The keyword's parent keyword id (0 for a keyword at the top): 0, stNotFound
  // when the keyword is not in the list, another status on any other
  // failure. Default: 22002.
  statusCode (*keywordParent)(uint32_t keywordId, uint32_t* parentId);

  static constexpr auto members() { return std::tuple{&tokenVocabularyHooks::keywordParent}; }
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
  // and place). Default: an unallocated string.
  strBlock (*description)(const Token* t);

  static constexpr auto members() { return std::tuple{&tokenTextHooks::description}; }
};

const tokenCollectionHooks& tokenCollections();
const tokenVocabularyHooks& tokenVocabularies();
const tokenInspectorHooks& tokenInspector();
const tokenTextHooks& tokenTexts();
// Register a table (core/serviceTable.h): null entries keep their defaults;
// nullptr restores all.
void tokenSetCollectionHooks(const tokenCollectionHooks* t);
void tokenSetVocabularyHooks(const tokenVocabularyHooks* t);
void tokenSetInspectorHooks(const tokenInspectorHooks* t);
void tokenSetTextHooks(const tokenTextHooks* t);

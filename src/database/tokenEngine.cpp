// tokenEngine: tokens, their kinds, constructors, equality, parents,
// containment, normalisation and drops.
#include "database/tokenEngine.h"
#include "database/tokenKindParts.h"
#include "database/tokenKinds.h"

#include "core/byteOrder.h"
#include "core/serviceTable.h"
#include "core/upcalls.h"
#include "database/database.h"
#include "database/dbCatFolders.h"
#include "database/dbFieldIds.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "prefs/optionsColumns.h"
#include "system/debug.h"

namespace {

// Inspector rows: the creator contact fields sit in a group of their own,
// which hangs below the IPTC group.
constexpr uint32_t ispIptcGroup = 65228;
constexpr uint32_t ispCreatorContactGroup = 64223;
constexpr uint32_t ispContactIptc1 = 2005, ispContactIptc2 = 2006;  // kept in the IPTC record

// The functions from here to defRemove are the answers the five tables below start with. Queries
// for an id or label mostly give tokenNoId, requests for a change mostly fail, and texts come back
// empty, so the token code can call through a table without testing for a missing owner.
uint32_t defParentGroupId(const Token*) { return tokenNoId; }
uint32_t defGroupKind(uint32_t) { return tokenNoId; }
// With this answer keywordParentToken treats the keyword as one not in the list: both of its
// lookups end at tokenMissingId. The output stays unwritten, so a caller must look at the status
// first.
statusCode defKeywordParent(uint32_t, uint32_t*) { return stNotFound; }
uint32_t defFieldLabelId(const Token*) { return 0; }
strBlock defDescription(const Token*) { return strBlock{}; }

strBlock defText(const Token*, uint32_t) { return strBlock{}; }
uint32_t defNoValue(const Token*, uint32_t) { return tokenNoId; }
uint32_t defAlbumLabel(const Token*) { return tokenNoId; }
statusCode defSetLabel(const Token*, uint32_t) { return stFail; }
uint64_t defAlbumSize(const Token*) { return 0; }
// -1 cannot be mistaken for the count of an empty collection, which is 0.
int64_t defItemCount(const Token*) { return -1; }
strBlock defPath(const Token*) { return strBlock{}; }
statusCode defSetText(const Token*, uint32_t, const strBlock&) { return stFail; }
statusCode defMoveCopy(const Token*, DA*, const Token*, bool) { return stFail; }
statusCode defAddTokens(const Token*, DA*) { return stFail; }
statusCode defTokenPair(const Token*, const Token*) { return stFail; }
statusCode defDelete(const Token*) { return stFail; }
statusCode defList(const Token*, DA*) { return stNotFound; }
statusCode defSetParent(uint32_t, uint32_t) { return stNotFound; }
bool defReadOnly() { return false; }
statusCode defUniques(DA*) { return stNotFound; }
statusCode defDuplicates(bool, bool, DA*) { return stNotFound; }
void defRemove(const Token*) {}

// The initialisers are positional: their order must follow the members of the hook structs.
// Neighbours often share a signature, so two swapped entries would still compile. constinit has
// the tables ready before any dynamic initialisation runs.
constinit serviceTable<tokenCollectionHooks> g_collections{
    {defParentGroupId, defGroupKind, defText, defNoValue, defAlbumLabel, defSetLabel, defAlbumSize, defItemCount,
     defPath, defSetText, defMoveCopy, defAddTokens, defTokenPair, defTokenPair, defDelete, defList, defList}};
constinit serviceTable<tokenVocabularyHooks> g_vocabularies{
    {defKeywordParent, defText, defText, defText, defText, defSetText, defSetText, defSetText, defSetText, defList,
     defSetParent, defReadOnly, defReadOnly, defReadOnly}};
constinit serviceTable<tokenInspectorHooks> g_inspector{{defFieldLabelId}};
constinit serviceTable<tokenTextHooks> g_texts{{defDescription}};
constinit serviceTable<tokenDuplicateHooks> g_duplicates{{defUniques, defDuplicates, defRemove}};

// The catalog's folder; 0 for a catalog not in the list (as dbCatToken).
uint32_t folderOfCatalog(uint32_t catId) { return dbCatToken(catId).id1; }

// The group token {kind, group, -1, -1, parent group}.
Token groupToken(uint16_t kind, uint32_t groupId) {
  // The hook is given the token itself, so kind and group must be set before it is asked; id4 is
  // still 0 at that moment.
  Token t{kind, groupId, tokenNoId, tokenNoId, 0};
  t.id4 = tokenCollections().parentGroupId(&t);
  return t;
}

// The parent of an item of the catalog whose parent item id is p: the item
// p, or the catalog itself for the top level (0) and a missing item (-1).
Token itemParentToken(uint32_t catId, uint32_t p) {
  if (p == 0 || p == dbNoItem) return dbCatToken(catId);
  return Token{tokenKindItem, folderOfCatalog(catId), catId, p, 0};
}

// The keyword's parent by the keyword list: the root of the list for a
// keyword at the top (and when the list cannot be asked), else the parent
// keyword with its own parent; -2 stands for a keyword not in the list.
Token keywordParentToken(const Token& t) {
  // Takes two lookups, because the parent's token also carries the parent's own parent in id1.
  // Keyword 7 below 3 below 1 gives {keyword, 1, 0, 3, 0}; if 3 is at the top, the second lookup
  // yields 0 and id1 is 0.
  const tokenVocabularyHooks& kw = tokenVocabularies();
  uint32_t parent = 0;
  statusCode s = kw.keywordParent(t.id3, &parent);
  if ((s != stOk && s != stNotFound) || (s == stOk && parent == 0)) return tokenSpecial(tokenSpecialKeywords);
  // The missing id is then looked up like any other parent, so the second status alone decides
  // id1.
  if (s == stNotFound) parent = tokenMissingId;
  uint32_t grand = 0;
  s = kw.keywordParent(parent, &grand);
  uint32_t id1 = s == stOk ? grand : s == stNotFound ? tokenMissingId : 0;
  return Token{tokenKindKeyword, id1, 0, parent, 0};
}

// Regroups the contact fields: whatever id1 such a row has, its parent is the creator contact
// group. Any other row goes to the group named by its id1, with id2 at tokenNoId marking a group
// row.
Token inspectorParentToken(const Token& t) {
  bool creator = (t.id2 >= fieldContactFirst && t.id2 <= fieldContactLast) || t.id2 == ispContactIptc1 ||
                 t.id2 == ispContactIptc2;
  Token p = creator ? Token{tokenKindInspectorRow, ispIptcGroup, ispCreatorContactGroup, tokenNoId, 0}
                    : Token{tokenKindInspectorRow, t.id1, tokenNoId, tokenNoId, 0};
  // Last, since the label is looked up from the finished group token.
  p.id3 = tokenInspector().fieldLabelId(&p);
  return p;
}


}  // namespace

// ---- the byte form --------------------------------------------------------------------

void tokenToBytes(const Token& t, uint8_t* out) {
  // The kind takes bytes 0 and 1, the ids start at 2, 6, 10 and 14: 18 bytes, little-endian and
  // without padding. The struct in memory may be padded, so the fields are written one by one and
  // not copied as a block.
  putLE16(out, t.kind);
  putLE32(out + 2, t.id1);
  putLE32(out + 6, t.id2);
  putLE32(out + 10, t.id3);
  putLE32(out + 14, t.id4);
}

// The kind is taken over unchecked; a caller reading foreign bytes has to ask tokenIsValidKind.
Token tokenFromBytes(const uint8_t* in) {
  return Token{getLE16(in), getLE32(in + 2), getLE32(in + 6), getLE32(in + 10), getLE32(in + 14)};
}

statusCode tokenListFromBytes(const uint8_t* bytes, size_t length, DA* out) {
  // A length that is not a whole number of tokens is refused before anything is allocated. Null
  // bytes are accepted with length 0 and give an empty list.
  if (!out || (!bytes && length) || length % tokenByteSize) return stFail;
  uint64_t n = length / tokenByteSize;
  // An empty list still gets room for one token, so the array is initialised in either case.
  statusCode st = memInitDA(out, sizeof(Token), n ? n : 1, false);
  if (st != stOk) return st;
  for (uint64_t i = 0; i < n; ++i) {
    Token t = tokenFromBytes(bytes + i * tokenByteSize);
    memAppendDA(out, &t);
  }
  return stOk;
}

// ---- kinds and constructors -------------------------------------------------------

bool tokenIsValidKind(uint16_t kind) { return tokenKindFactsOf(kind).kind != 0; }

bool tokenIsValidKind(const Token& t) { return tokenIsValidKind(t.kind); }

Token tokenCatFolder(uint32_t folderId) {
  // id4 is the parent at the time of the call. catFolderParent and withinCatFolder read it from
  // the token, so a token kept across a move of the folder still names the old parent.
  return Token{tokenKindCatFolder, folderId, tokenNoId, tokenNoId, dbCatFldParent(folderId)};
}

Token tokenItem(uint32_t catId, uint32_t itemId) {
  return Token{tokenKindItem, folderOfCatalog(catId), catId, itemId, 0};
}

Token tokenAlbum(uint32_t groupId, uint32_t albumId) {
  // tokenNoId asks for the group to be looked up; the probe carries 0 there because the group is
  // not known yet.
  if (groupId == tokenNoId) {
    Token probe{tokenKindAlbum, 0, albumId, tokenNoId, 0};
    groupId = tokenCollections().parentGroupId(&probe);
  }
  return Token{tokenKindAlbum, groupId, albumId, tokenNoId, 0};
}

Token tokenCollectionGroup(uint32_t groupId) {
  return groupToken(static_cast<uint16_t>(tokenCollections().groupKind(groupId)), groupId);
}

// The meaning of a and b belongs to the kind. For an item a is the item and b the catalog, the
// reverse of tokenItem's order.
Token tokenMake(uint16_t kind, uint32_t a, uint32_t b) { return tokenKindOpsOf(kind).make(kind, a, b); }

Token tokenSpecial(uint32_t number) {
  switch (number) {
    case tokenSpecialLibrary:
      return tokenCatFolder(0);
    case tokenSpecialFindResults:
    case tokenSpecialFindQuery:
    case tokenSpecialQuickFind:
      // id2 is the distance from tokenSpecialFindResults, so the find results get 0. Renumbering
      // these constants changes the tokens.
      return Token{tokenKindSmartFolder, 0, number - tokenSpecialFindResults, tokenNoId, 0};
    case tokenSpecialDuplicates:
      return Token{tokenKindDupResults, tokenNoId, 0, 0, 0};
    case tokenSpecialAlbums:
      return groupToken(tokenKindAlbumGroup, 1);
    case tokenSpecialSmartFolders:
      return groupToken(tokenKindSmartGroup, 2);
    case tokenSpecialKeywords:
      return Token{tokenKindKeywordRoot, 0, 0, 0, 0};
    default:
      return Token{};
  }
}

uint32_t tokenOwnId(const Token& t) { return tokenKindOpsOf(t.kind).ownId(t); }

// ---- equality, parents, containment -------------------------------------------------

int32_t tokenCompare(const Token& a, const Token& b) {
  // The result only tells equal (0) from unequal (-1); it gives no order to sort by.
  if (a.kind != b.kind) return -1;
  const uint8_t compared = tokenKindFactsOf(a.kind).compared;
  if (compared & tokenCmpNever) return -1;  // 85, 86 and invalid kinds
  // Both slots start at 0, so one that a kind leaves unfilled cannot make two tokens differ.
  uint32_t x[2] = {0, 0}, y[2] = {0, 0};
  tokenComparedIds(a, x);
  tokenComparedIds(b, y);
  return x[0] == y[0] && x[1] == y[1] ? 0 : -1;
}

// Has to use the same kind and ids as tokenCompare, or equal tokens would get different hashes. On
// false the output is left unwritten.
bool tokenHashKey(const Token& t, uint64_t* hash) {
  const uint8_t compared = tokenKindFactsOf(t.kind).compared;
  if (compared & tokenCmpNever) return false;  // 85, 86 and invalid kinds compare unequal to themselves
  uint32_t ids[2] = {0, 0};
  tokenComparedIds(t, ids);
  const uint64_t a = ids[0], b = ids[1];
  // A 64-bit mix of the kind and the two compared ids (ids are not dense, so
  // no id is used as a position).
  uint64_t h = (a << 32 | b) ^ (uint64_t{t.kind} * 0x9E3779B97F4A7C15ull);
  // Each of these steps can be undone, so two tokens of one kind with different compared ids never
  // share a hash. Tokens of different kinds may, so a match still needs tokenCompare.
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  *hash = h;
  return true;
}

Token tokenParent(const Token& t) { return tokenKindOpsOf(t.kind).parent(t); }

bool tokenHasParent(const Token& t) { return tokenKindOpsOf(t.kind).hasParent(t); }

// Climbs from a towards the root and asks b's kind at each step: 1 is yes, 0 is no for good, and a
// negative answer means try the parent. The first question is about a itself, before any parent.
bool tokenIsWithin(const Token& a, const Token& b) {
  Token at = a;
  for (uint32_t step = 0; step < tokenClimbLimit; ++step) {
    int r = tokenKindOpsOf(b.kind).within(at, b);
    if (r >= 0) return r == 1;
    // The climb ends at the first token that is its own parent: the root
    // folder, the top group, the keyword root or the empty token.
    Token p = tokenParent(at);
    // An empty token, as hitParent returns for a hit it cannot look up, ends the climb here too.
    if (!tokenIsValidKind(p) || tokenCompare(at, p) == 0) return false;
    at = p;
  }
  // Reached only when tokenClimbLimit steps brought no answer, for instance when folders name each
  // other as parents.
  logToken("tkn: parent chain without end, containment climb stopped at", &a, LOGSRC, __LINE__);
  return false;
}

// ---- normalisation and drops --------------------------------------------------------

Token tokenNormalize(Token& t, bool resolve) { return tokenKindOpsOf(t.kind).normalize(t, resolve); }

// Gives the token that the dragged d has after it was dropped on t. Only the token is computed;
// nothing is moved in the database here.
Token tokenAfterDrop(const Token& d, const Token& t, const Token& fallback, uint16_t targetKind) {
  if (targetKind < tokenKindFindResult) {
    if (d.kind < tokenKindCatFolder || d.kind > tokenKindItem) return fallback;
    Token r = d;
    // A folder keeps its parent in id4, a catalog its folder in id1, hence the two cases. Folder 5
    // dropped on folder 3 becomes {folder, 5, .., .., 3}.
    if (d.kind == tokenKindCatFolder && t.kind == tokenKindCatFolder) {
      r.id4 = t.id1;
      return r;
    }
    if (d.kind == tokenKindCatalog && t.kind == tokenKindCatFolder) {
      r.id1 = t.id1;
      return r;
    }
    // Other pairs within the catalog tree, such as an item dropped on a folder, give the empty
    // token and not the fallback.
    return Token{};
  }
  if (targetKind == tokenKindAlbum) {
    // A copy, because tokenNormalize takes its token by reference and d is const.
    Token c = d;
    return tokenNormalize(c, false);
  }
  // The target's id3 becomes the new parent in id1. Keyword 9 dropped on keyword 3 gives {keyword,
  // 3, 0, 9, 0}; the keyword root has id3 0, which puts the keyword at the top.
  if ((targetKind == tokenKindKeyword || targetKind == tokenKindKeywordRoot) && d.kind == tokenKindKeyword)
    return Token{tokenKindKeyword, t.id3, 0, d.id3, 0};
  // A collection object moved into a group of its family keeps its ids: a
  // group gets the new parent, an album or smart folder the new group.
  if ((targetKind == tokenKindAlbumGroup || targetKind == tokenKindSmartGroup) && t.kind == targetKind) {
    Token r = d;
    if (d.kind == targetKind) {
      r.id4 = t.id1;
      return r;
    }
    // The kind of an album or smart folder is one above that of its group; inGroupParent relies on
    // the same numbering.
    if (d.kind == targetKind + 1) {
      r.id1 = t.id1;
      return r;
    }
  }
  return fallback;
}

void tokenFillUpcalls(dbUpcalls& t) {
  // Lambdas without captures convert to the plain function pointers of the table. Members other
  // than these two are left as they are.
  t.tokenParent = [](Token* out, const Token* in) -> statusCode {
    if (!out || !in) return stFail;
    *out = tokenParent(*in);
    return stOk;
  };
  t.tokenIsValidKind = [](const Token* in) { return in && tokenIsValidKind(*in); };
}

// ---- the owners above the database --------------------------------------------------

const tokenCollectionHooks& tokenCollections() { return g_collections.get(); }
// The functions in this file ask for the table at each use and do not keep the reference, so hooks
// set later count from the next call.
const tokenVocabularyHooks& tokenVocabularies() { return g_vocabularies.get(); }
const tokenInspectorHooks& tokenInspector() { return g_inspector.get(); }
void tokenSetCollectionHooks(const tokenCollectionHooks* t) { g_collections.set(t); }
void tokenSetVocabularyHooks(const tokenVocabularyHooks* t) { g_vocabularies.set(t); }
void tokenMergeVocabularyHooks(const tokenVocabularyHooks& t) { g_vocabularies.merge(t); }
void tokenSetInspectorHooks(const tokenInspectorHooks* t) { g_inspector.set(t); }
const tokenTextHooks& tokenTexts() { return g_texts.get(); }
void tokenSetTextHooks(const tokenTextHooks* t) { g_texts.set(t); }
const tokenDuplicateHooks& tokenDuplicates() { return g_duplicates.get(); }
void tokenSetDuplicateHooks(const tokenDuplicateHooks* t) { g_duplicates.set(t); }

// ---- the kinds' answers (the table of kinds, tokenKinds.cpp) --------------------------

namespace tokenKindParts {

// The makers share one signature so that the table of kinds can hold them. In general a is the
// object's own id and b what contains it; a maker ignores what its kind has no use for.
Token makeCatFolder(uint16_t, uint32_t a, uint32_t) { return tokenCatFolder(a); }
Token makeCatalog(uint16_t, uint32_t a, uint32_t) { return dbCatToken(a); }
Token makeItem(uint16_t, uint32_t a, uint32_t b) { return tokenItem(b, a); }
Token makeFindResult(uint16_t kind, uint32_t a, uint32_t) { return Token{kind, tokenNoId, tokenNoId, tokenNoId, a}; }
Token makeHit(uint16_t kind, uint32_t a, uint32_t b) { return Token{kind, tokenNoId, b, a, 0}; }
Token makeGroup(uint16_t kind, uint32_t a, uint32_t) { return groupToken(kind, a); }
Token makeAlbum(uint16_t, uint32_t a, uint32_t b) { return tokenAlbum(b, a); }
Token makeInGroup(uint16_t kind, uint32_t a, uint32_t b) { return Token{kind, b, a, tokenNoId, 0}; }
// The parent in id1 is not looked up but set to 0, even for a keyword that lies below another.
Token makeVocabulary(uint16_t kind, uint32_t a, uint32_t) { return Token{kind, 0, 0, a, 0}; }
Token makeDupResults(uint16_t, uint32_t a, uint32_t b) { return Token{tokenKindDupResults, tokenNoId, b, a, 0}; }
Token makeColumnGroup(uint16_t kind, uint32_t a, uint32_t) { return Token{kind, a, tokenNoId, tokenNoId, 0}; }

uint32_t id1Of(const Token& t) { return t.id1; }
uint32_t id2Of(const Token& t) { return t.id2; }
uint32_t id3Of(const Token& t) { return t.id3; }
uint32_t id4Of(const Token& t) { return t.id4; }
// A group row has no id2, so its id1 is its own id.
uint32_t rowOwnId(const Token& t) { return t.id2 != tokenNoId ? t.id2 : t.id1; }

// Folder 0 is its own parent, which is what ends the climb in tokenIsWithin.
Token catFolderParent(const Token& t) { return tokenCatFolder(t.id1 == 0 ? 0 : t.id4); }
Token catalogParent(const Token& t) { return tokenCatFolder(t.id1); }
Token itemParent(const Token& t) { return itemParentToken(t.id2, dbItemParent(t.id2, t.id3)); }
// Catalog and parent item come from the find's record of the hit, so the parent is a token of the
// catalog tree and the climb goes on there.
Token hitParent(const Token& t) {
  itemSummary hit{};
  if (dbFind().hitInfo(t.id2, t.id3, &hit) != stOk) return Token{};
  return itemParentToken(hit.catalogId, hit.parentId);
}
// groupToken looks up the grandparent, so the new token's id4 is ready for the next step up.
Token groupParent(const Token& t) { return groupToken(t.kind, t.id4); }
Token inGroupParent(const Token& t) { return groupToken(static_cast<uint16_t>(t.kind - 1), t.id1); }
Token keywordParent(const Token& t) { return keywordParentToken(t); }
Token rowParent(const Token& t) { return inspectorParentToken(t); }
Token columnParent(const Token& t) { return optGroupToken(t.id1); }

bool always(const Token&) { return true; }
bool catFolderHasParent(const Token& t) { return t.id1 != 0; }
// Groups compare by id1 alone: the roots are groups 1 and 2.
bool albumGroupHasParent(const Token& t) { return t.id1 != 1; }
bool smartGroupHasParent(const Token& t) { return t.id1 != 2; }

// id1 matches the folder itself and what lies directly in it, id4 a direct subfolder. Folder 5 in
// folder 3, asked about folder 1, matches neither: -1 sends the climb on to folder 3.
int withinCatFolder(const Token& a, const Token& b) {
  if (!tokenKindAllows(a, tokenCapHasFiles) || a.kind == tokenKindFoundItem) return 0;
  return a.id1 == b.id1 || a.id4 == b.id1 ? 1 : -1;
}
// An item at any depth matches at once by its catalog id, without climbing through its parents.
// The catalog does not count as within itself.
int withinCatalog(const Token& a, const Token& b) { return a.kind == tokenKindItem && a.id2 == b.id2 ? 1 : -1; }
int withinGroup(const Token& a, const Token& b) {
  if (!tokenKindAllows(a, tokenCapCollection)) return 0;
  return a.id1 == b.id1 || a.id4 == b.id1 ? 1 : -1;
}
// The comparison yields 0 or 1 and never -1, so the answer is final at the first step; the same
// holds for withinColumnGroup.
int withinRowGroup(const Token& a, const Token& b) {
  return a.kind == tokenKindInspectorRow && a.id1 == b.id1 && b.id2 == tokenNoId;
}
int withinColumnGroup(const Token& a, const Token& b) { return a.kind == tokenKindColumn && a.id1 == b.id1; }

// Rebuilt from the catalog id alone, so a folder id that t carries is not taken over.
Token catalogNormal(Token& t, bool) { return dbCatToken(t.id2); }
Token itemNormal(Token& t, bool resolve) {
  // Writes into the caller's token as well as the result; pass a copy where the original must
  // stay.
  if (resolve) t.id3 = dbTokenSubInt20(&t);
  return t;
}
Token hitNormal(Token& t, bool resolve) {
  Token r{};
  // A hit that cannot be resolved becomes the empty token, so callers have to check the kind of
  // the result.
  if (dbFind().hitRef(t.id2, t.id3, &r) != stOk) return Token{};
  if (resolve && r.kind == tokenKindItem) r.id3 = dbTokenSubInt20(&t);
  return r;
}

}  // namespace tokenKindParts

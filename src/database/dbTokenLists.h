// Token lists of the catalog tree: every catalog folder (flat or in tree
// order), the contents of a catalog folder, every catalog, everything of one
// level below a token, and the sorting of such lists. Lists are DAs of
// 18-byte tokens that the caller frees; made anew, they are trimmed to their
// count. The walks read the folder list, the catalog list and the item trees
// and change nothing.
//
// Tokens made here: a catalog folder {1, folder, -1 (or in the tree-ordered
// list its depth, 0 for the root's direct sub-folders), -1, parent folder};
// a catalog {2, its folder, catalog, -1, 0}; items as the item tree makes
// them (dbListItemChildren).
#pragma once
#include <cstdint>
#include <string_view>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/token.h"

// Sort keys of dbCompareTokens.
enum : uint32_t {
  sortById1Id2 = 23763,   // id1, then id2 (catalogs: by folder, then by catalog)
  sortById2 = 23764,
  sortCreated = 23765,    // field 116
  sortCreated2 = 23766,   // the same
  sortExifDate = 23767,   // field 3105, or 116 for a token without an EXIF date
};

// Levels of dbCollectTokens.
enum : uint32_t { collectFolders = 1, collectCatalogs = 2, collectItems = 3 };

// Every catalog folder into *out (made anew): in list order, or in tree
// order (the root, then each folder followed by everything below it,
// siblings in ascending id, id2 the depth). 0; stNotFound when the tree cannot
// be walked (a cycle of parents, logged), with the list as far as it came.
statusCode dbListCatFldTokens(DA* out, bool treeOrdered);
// Appends the folders below the folder in tree order with their depths
// (depth for its direct sub-folders), preparing the list when it is not
// made. 0; -1 when the folder list cannot be walked (logged).
statusCode dbAppendSubFolderTokens(uint32_t parentId, DA* list, uint32_t depth);
// The folder's contents into *out (made anew): not recursive, its direct
// sub-folders in id order, then its catalogs in id order; recursive, every
// catalog in it and below it, by folder and catalog id, and no folders. 0;
// stNotFound when the folder list cannot be walked (logged).
statusCode dbListFolderTokens(uint32_t folderId, DA* out, bool recursive);
// The catalog folder (kind 1) whose path is the text, or the catalog (kind 2)
// whose name is it (both compared exactly, a folder's closing '/' aside),
// among the folders and catalogs below the catalog folder (itself included),
// or among all for folder 0; the first in list order. The empty token when
// there is none.
Token dbFindTokenByName(uint16_t kind, std::u16string_view text, uint32_t folderId);
// Every catalog in list order into *out (made anew), after every folder
// (flat) when asked.
statusCode dbListCatalogTokens(DA* out, bool withFolders);
// Appends to the list (made with room for 20 and a lock when not yet made)
// the tokens of the level below the token: not recursive, a folder's direct
// contents, or the items directly below a catalog or folder item; recursive,
// every folder (level 1), catalog (2) or file item (3) at or below it. 0.
statusCode dbCollectTokens(const Token& t, DA* list, bool recursive, uint32_t level);
// Sorts the list by the key, found items first replaced by the catalog
// items they stand for when asked. 0; -1 for a missing or unprepared list.
statusCode dbSortTokens(DA* list, uint32_t key, bool resolveFound);
// -1, 0 or 1.
int32_t dbCompareTokens(uint32_t key, const Token& a, const Token& b);

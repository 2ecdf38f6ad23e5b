// Walks over a catalog's item tree (the parent ids of the item records) and
// the item attribute tests by number.
//
// The walks rely on the table's order (ascending ids, every folder ahead of
// the items below it, a folder's child count in its type-code word). Tables
// come from catalog files made elsewhere: every walk up the parent chain is
// bounded by the number of items and ends at a missing record, so a damaged
// catalog whose items name each other as parent ends in bounded time.
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/token.h"

// Item attributes of dbItemIsType.
enum : uint32_t {
  attrFolder = 13771,
  attrInArchive = 13772,      // itself or an ancestor inside an archive or an archive
  attrArchive = 13773,
  attrMetadata = 13774,
  attrGps = 13775,            // metadata and an EXIF record with its GPS group
  attrExif = 13777,
  attrIptc = 13778,
  attrAudioTags = 13779,
  attrCdTrack = 13780,
  attrPreview = 13781,
  attrDocText = 13782,
  attrPhotoPreview = 13784,   // a 'kate' BLOB for the preview item
  attrAudioClip = 13785,      // a 'ludo' BLOB for the preview item
  attrTagged = 13786,
  attrContainerItems = 13789, // tagged value 26
};

// Modes of dbListItemChildren.
enum : uint32_t { childrenAll = 0, childrenFolders = 1 };

// The item tokens (kind 3) of the item's children (0: the top level) in table
// order into *out (made anew: 18-byte elements, no lock; the caller frees
// it). 0; the load's status; 13 for a catalog not in the list; stNotFound when the
// parent is missing; -1 when the table ends before the catalog's item count.
statusCode dbListItemChildren(uint32_t catId, uint32_t parentId, DA* out, uint32_t mode);
// The folder tokens that reveal the item in the tree: the folders of the top
// level, then of each folder on the way down, ending with the folders inside
// the item when it is a folder; empty for an item at the top level. *out is
// made anew with a lock; the caller frees it.
statusCode dbTokenPathFolders(const Token* t, DA* out);
// Folder levels of the folder that is or holds the item: 1 for a top-level
// folder or a file in it, 0 for a file at the top level; -1 for other kinds.
int32_t dbTokenDepth(const Token* t);
// Items on the chain from the item up to the top level, the item included;
// 0 for item id 0 or -1; -1 when the catalog is missing or cannot be loaded.
int32_t dbItemDepth(uint32_t catId, uint32_t itemId);
// The attribute's answer; false for catalog id -1, item id 0 or -1, a
// missing catalog or item, a failed load, or another attribute.
bool dbItemIsType(uint32_t catId, uint32_t itemId, uint32_t attribute);

struct CatHeader;
// The tracks of an extended audio CD counted from its items: the track
// items, or the track count of the first item with an audio tag record that
// gives one. False when the catalog's data cannot be loaded.
bool dbCountCdTracks(CatHeader* h, uint32_t* tracks);

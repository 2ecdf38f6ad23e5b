// The item data store of a catalog (catItemData): everything about an item
// that does not fit its itemInfo record, as entries keyed by item id and
// entry type, and the tagged values kept in entry 0x10008.
//
// The catalog is found and its data loaded as the item table's routines do
// (dbItems.h); a catalog of the oldest format has no store and answers -1,
// false or an empty value. Entries come from catalog files made elsewhere:
// every walk over tagged values stops at a value that runs past its list,
// and every copy is bounded by what the entry really holds.
//
// Texts of types below 0x10000 are in the catalog's text form (UTF-8 with
// catFlagUtf8Texts, else Windows-1252); tagged values hold UTF-8.
#pragma once
#include <cstdint>

#include "core/itemEntries.h"
#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"

// 0 and the entry's length; stNotFound when missing.
statusCode dbItemDataLen(uint32_t catId, uint32_t itemId, uint32_t type, uint32_t* length);
// 0 and a copy of the entry's data (malloc; the caller frees it) and its
// length; either out may be absent. stNoMemory when the copy cannot be made.
statusCode dbItemData(uint32_t catId, uint32_t itemId, uint32_t type, uint8_t** copy, uint32_t* length);
// 0 with a pointer into the store at the media-info record and its length:
// the caller holds the catalog's lock (dbCatReadLock) while it reads it.
statusCode dbItemMediaInfoRef(uint32_t catId, uint32_t itemId, uint32_t* length, const uint8_t** data);
// The name (entry 1) as stored, at most 255 bytes (not cut inside a UTF-8
// character) and a zero byte, from a loaded store only (no load, no format
// test): 0, or stNotFound with an empty buffer.
statusCode dbItemName(uint32_t catId, uint32_t itemId, char buf[256]);
// The type code of the extension of the original file name (entry 4), else
// of the name (entry 1), from a loaded store only; 0 without either.
uint32_t dbItemTypeCode(uint32_t catId, uint32_t itemId);

// Tagged values. A value is copied into the caller's destination, which
// comes with its capacity in *length: min(capacity, value length) bytes are
// copied and *length becomes that count; a capacity of 0 copies nothing and
// reports the value's length. With *dest null a zero-filled buffer (malloc)
// of the value's length is made for the caller and filled. stNotFound and length
// 0 when the tag is missing; stNoMemory when the buffer cannot be made.
statusCode dbFindTaggedValue(const uint8_t* list, uint64_t listLength, uint16_t tag, uint8_t** dest,
                             uint16_t* length);  // -3 for an absent list
statusCode dbItemSubValue(uint32_t catId, uint32_t itemId, uint16_t tag, uint8_t** dest, uint16_t* length);
// 0 and a DA of the element size holding the value (count = length / size);
// -2 for element size 0; -1 when the entry, the tag or its data is missing.
statusCode dbItemSubArray(uint32_t catId, uint32_t itemId, uint16_t tag, DA* out, uint32_t elementSize);
// The value as UTF-8 text; empty when anything is missing.
strBlock dbItemSubText(uint32_t catId, uint32_t itemId, uint16_t tag);
// True when a value's tag lies within the bounds (both included).
bool dbItemHasSubValue(uint32_t catId, uint32_t itemId, uint16_t lowest, uint16_t highest);
// Sets the tag to the string's UTF-8 text (an empty string removes it) and
// marks the item data changed; the string is freed when marked. 0 without a
// change for a catalog not in the list.
statusCode dbSetItemSubText(uint32_t catId, uint32_t itemId, uint16_t tag, strBlock text);

// The same for the token of an item (kind 3) or a found item (kind 5, read
// through the find engine's copy of its data): the whole value of the tag
// (malloc, the caller frees it). 0, or 22002.
statusCode dbTokenSubValue(const Token* t, uint16_t tag, uint8_t** value, uint16_t* length);
// The recording date (tag 20) as the 64-bit packedDate; 0 when missing.
uint64_t dbItemSub20(const Token* t);
// The item whose preview stands for the token's item: tag 30 when present and
// not empty, else the item's own id (a found item: of the catalog item it
// stands for); -1 for other kinds.
uint32_t dbTokenSubInt20(const Token* t);

// Deletes the item's MD5 digest and marks header, items and item data
// changed: the delete's status; stNotFound for a missing catalog.
statusCode dbRemoveItemMd5(uint32_t catId, uint32_t itemId);
// Stores every entry of the source under the item (replacing entries of the
// same type, keeping the others): 0, or the first failing status.
statusCode dbReplaceItemData(uint32_t catId, uint32_t itemId, FDA* source);

// The catalog's item data store with its catalog loaded: 0 and the store; the
// lookup's or the load's status, -1 for the oldest format. In place: the
// caller holds the catalog's lock while it uses the store (the routines
// here take it themselves, shared to read, alone to write).
statusCode dbItemStore(uint32_t catId, FDA** store);
// The text of an item entry in the catalog's text form; unallocated when missing.
strBlock dbItemText(uint32_t catId, uint32_t itemId, uint32_t type);
// Stores the text in the catalog's text form and marks the item data
// changed; the text is freed when marked. The store's status.
statusCode dbSetItemText(uint32_t catId, uint32_t itemId, uint32_t type, strBlock text);

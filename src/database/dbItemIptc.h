// The IPTC and XMP texts of an item: the rating and presence tests read from
// its iptcRecord (item data 0x10005, big-endian), single fields changed in
// the catalog, and the metadata text, one element per field named by the
// program's XMP keys ("<IPTC>...</IPTC>\n"), written from an item and
// applied to another. The record itself is the readers' (dbReaderHooks); the
// database reads only the words it names, and only where the record holds
// them.
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"
#include "database/dbFieldIds.h"

// Scopes of dbItemMetaText.
enum : uint32_t {
  metaAll = 12,
  metaCustomFields = 13,
  metaPlace = 16,
  metaContact = 17,
};

// The rating (0..7 as stored); -1 for the oldest format, a failed load or no record.
int32_t dbItemIptcBits(uint32_t catId, uint32_t itemId);
// The same words of a stored record handed over with its length (an item's
// or a found item's copy): the rating, -1 when the record is too short for
// its flags word; the date created, -1 when too short for it.
int32_t dbIptcRecordRating(const uint8_t* record, uint32_t length);
int64_t dbIptcRecordDate(const uint8_t* record, uint32_t length);
// Writes the date created into the record: 0; stInvalid when it is too short.
statusCode dbIptcRecordSetDate(uint8_t* record, uint32_t length, uint32_t dateCreated);
// A new record in *out: the stored one (none: an empty one) with the text of
// the field code or id changed as dbSetItemIptcText changes an item's (the
// keywords with "|" split into the keyword text and paths); an empty result
// of a record that had texts becomes an empty record. The text stays the
// caller's. 0, or the readers' failure (*out empty).
statusCode dbIptcRecordWithText(const uint8_t* record, uint32_t length, uint32_t code, const strBlock& text, DA* out);
// Store the rating (clamped to 0..5) or the date created in the item's
// record, which is made when missing; the item gets its metadata flag and
// the catalog is marked changed. 0; stNotFound for catalog id -1 or a missing
// catalog or item; a failed load's or store's status.
statusCode dbSetItemIptc(uint32_t catId, uint32_t itemId, int32_t rating);
statusCode dbSetItemIptcField(uint32_t catId, uint32_t itemId, uint32_t dateCreated);
// True when the record's custom-fields block is not empty.
bool dbItemHasAnnotations(uint32_t catId, uint32_t itemId);
// True when the record of the item or found item holds a city, state,
// country or location text.
bool dbItemHasIptc(const Token* t);
// Stores one text by field code or field id: 2141, 2142 and 2170-2177 as
// tagged values, the others in the record (139 keywords: with "|" the single
// keywords sorted as the keyword text and the whole string as the keyword
// paths). The string is freed when marked. 0, or as dbSetItemIptc.
statusCode dbSetItemIptcText(uint32_t catId, uint32_t itemId, uint32_t code, strBlock text);
// The metadata text of the item or found item in the mode's scope; empty
// without a record, for other kinds and other modes.
strBlock dbItemMetaText(const Token* t, uint32_t mode);
// Applies every element of a metadata text to the item or found item; the
// single setters' failures are passed over. 0; -1 for an empty text. The
// text is freed when marked.
statusCode dbApplyTextToToken(const Token* t, strBlock text);

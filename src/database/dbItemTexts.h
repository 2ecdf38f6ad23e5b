// Field texts of items (tokens of kind 3) and found items (kind 5): names
// and comments from the item data store, sizes and dates from the item
// record, technical values from the media-info record, IPTC and XMP texts,
// audio tags, EXIF values and the tagged values, as the list view, the
// inspector, the find engine, exports and sorting read them.
//
// A found item's text is the find engine's (fndeColumnValue), which answers
// from its copies of the same data and uses dbItemInfoText and
// dbTokenKindText for what it does not hold itself. An item's text is made
// from its catalog, which is loaded on demand: a catalog that is not in the
// list or cannot be loaded, and an item that is not in its table, give the
// empty text (logged). Most fields that find no entry or value fall back to
// the text of the item record (dbItemInfoText), which for most of them is
// empty.
//
// The stored records (media-info, IPTC, EXIF, audio tags) are read in place
// by the readers, through the database's reader tables (dbHooks.h); until
// the readers register, those fields answer their item-record fallback.
// Tagged values come from catalog files made elsewhere: a value is read only
// within its length, and one too short for what the field reads counts as
// missing.
#pragma once
#include <cstdint>
#include <vector>

#include "core/stringEngine.h"
#include "core/token.h"
#include "database/database.h"

// Forms of the item texts beyond the date and size forms.
enum : int32_t {
  dbFormStored = 12437,    // the tags as stored, one a line
  dbFormChapters = 12438,  // the chapter list with its times as hh:mm:ss
};

// The text of the field of an item or found item; maxLength (characters, 0
// = whole) cuts the long texts (comment, document text, tags), form is the
// caller's (-1 the field's own). Empty for other kinds.
strBlock dbItemFieldText(const Token& t, uint32_t fieldId, uint32_t maxLength, int32_t form);

// The text of the field of an item made from a copy of its data (a found
// item's): its record in the catalog and its entries in the item data
// store's entry form (texts UTF-8), read within their length; t is the token
// the caller asked for (the found item). Fields of paths, access and catalog
// values still read the catalog; empty when the catalog left the list. The
// fields with a row of their own (dbItemTextOfCopyHasRow), else the record's.
strBlock dbItemTextOfCopy(const Token& t, uint32_t catId, const itemInfo& record, const uint8_t* entries,
                          uint32_t length, uint32_t fieldId, uint32_t maxLength, int32_t form);
bool dbItemTextOfCopyHasRow(uint32_t fieldId);

// The texts of an item record itself: 14 the label's name, 15 the type code
// as four characters (an archive: its kind's letters; other folders:
// empty), 16 the creator code (not for folders that are no archives), 105,
// 106 and their fixed forms the size, 116 and 118 the dates in the form (4)
// and 1161, 1162 the created date in forms 3 and 0. Empty for other ids.
strBlock dbItemInfoText(const itemInfo& record, uint32_t fieldId, int32_t form);

// The kind of an item (field 8): the file-type description of the type the
// display name gives; empty for a folder whose name marks no archive and
// for a type without a description.
strBlock dbItemKindText(bool folder, const strBlock& displayName);

// The field ids the item table has rows for (single ids and the first and
// last of each range), for callers that walk them (tests, choosers).
struct dbFieldRange {
  uint16_t first;
  uint16_t last;
};
std::vector<dbFieldRange> dbItemTextFieldRanges();

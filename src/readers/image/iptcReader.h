// The IPTC code of the image readers.
//
// iptcParse reads the IIM datasets of a JPEG's Photoshop resource or a TIFF's
// IPTC tag into the in-memory iptcStrings; iptcStoreRecord turns those (or
// the texts other readers put there) into the stored block iptcRecord
// ("ipt1"), the item data entry 0x10005 that holds an item's IPTC and XMP
// texts, its rating, urgency and creation date; iptcGetField reads single
// fields of it by field code for lists, search, exports and the inspector.
//
// The stored record, every number big-endian, 68-byte header:
//   0 "ipt1"           4 u32 bytes of the texts behind the header
//   8 u32 68           12 u16 urgency        14 u32 rwTime created, 0 none
//   18 u16 16 (text fields)   20 sixteen u16 field lengths
//   52 six u16 block lengths: colour profile, location, usage terms, persons,
//      custom fields, hierarchical keywords     64 zero
//   66 u16 flags: bit 0 the fields are UTF-8 (else Windows-1252, in records
//      of old versions), bits 1-3 the rating 0..5
//   68 the sixteen fields, then the six blocks (always UTF-8), without
//      terminators
//
// IIM blocks and stored records are outside bytes. The parser reads through
// the buffered reader within the block the caller names, takes at most 5,997
// bytes of a dataset and allocates nothing from a length it has not cut. The
// readers of a stored record take the entry's bytes with their length; a
// record whose field and block lengths add up to more than its total, or
// whose total runs past the entry, reads as missing. They never write and
// allocate only what they return.
#pragma once
#include <cstdint>

#include "core/conversion.h"
#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "core/stringList.h"
#include "system/rbReader.h"

// ---- the parsed texts ----------------------------------------------------------------

// Slots of iptcStrings. 13 and 14 hold one category or keyword a line
// (CR after a parse), 20 one person a line (CR LF), 24 one keyword path a
// line with its levels separated by "|".
enum : uint32_t {
  iptcCaption = 0,
  iptcObjectName = 1,
  iptcCaptionWriter = 2,
  iptcHeadline = 3,
  iptcInstructions = 4,
  iptcByline = 5,
  iptcBylineTitle = 6,
  iptcCredit = 7,
  iptcSource = 8,
  iptcCity = 9,
  iptcState = 10,
  iptcCountry = 11,
  iptcTransmission = 12,
  iptcCategories = 13,
  iptcKeywords = 14,
  iptcCopyright = 15,
  iptcColorProfile = 16,
  iptcUsageTerms = 17,
  iptcLocation = 18,
  iptcPersons = 20,
  iptcTaggedText = 21,  // stored as tagged value 4 of the item, not in the record
  iptcCustomFields = 22,
  iptcHierarchicalKeywords = 24,
  iptcSlots = 25,
  iptcFields = 16,  // text fields of the record: slots 0 to 15
};

struct iptcStrings {
  int16_t urgency;  // 0..8, 0 when absent
  int16_t rating;   // 0..5 (not set by the parser)
  uint16_t flags;   // the stored record's flags word (set by iptcGetHeader)
  rwTime created;   // date and time of day, 0 when absent
  strBlock texts[iptcSlots];
};

// Scans the IIM datasets from the offset, within length bytes, into the
// texts: record 1 dataset 90 switches to UTF-8 after ESC % G (logged the
// first time), record 2 fills the slots, the creation date (2:55 and 2:60;
// a time without a date is ignored) and the urgency. The scan ends at a failed
// read, at an extended length, after 128 bytes without a marker, or at the
// end of the block. Slots 0 to 15 are replaced, persons appended to slot 20.
void iptcParse(rbReader* r, uint64_t offset, uint64_t length, iptcStrings* out);
// Releases slots 0 to 18 and 20 (those the parser and iptcStoreRecord fill
// or consume) and leaves them unallocated.
void iptcFreeParsed(iptcStrings* s);

// ---- the stored record -------------------------------------------------------------------

enum : uint32_t {
  iptTotal = 4,
  iptHeaderSizeField = 8,
  iptUrgency = 12,
  iptCreated = 14,
  iptFieldCount = 18,
  iptFieldLengths = 20,
  iptBlockLengths = 52,
  iptFlags = 66,
  iptHeaderSize = 68,
};
constexpr uint32_t iptcMagic = 0x69707431;  // "ipt1"
constexpr uint32_t iptcBlocks = 6;
constexpr uint16_t iptcFlagUtf8 = 1;

// Item data entry type and tagged-value key written with the record.
enum : uint32_t { iptcEntryType = 0x10005 };
enum : uint16_t { iptcTagText = 4 };

// Field codes of iptcGetField beyond the text fields 0 to 16.
enum : uint32_t {
  iptcFieldUrgency = 116,
  iptcFieldCreated = 117,
  iptcFieldCreatedDay = 118,
  iptcFieldAllKeywordsLine = 120,
  iptcFieldCategoriesLine = 121,
  iptcFieldCaptionLine = 122,
  iptcFieldColorProfile = 123,
  iptcFieldLocation = 124,
  iptcFieldUsageTerms = 125,
  iptcFieldUsageTermsLine = 126,
  iptcFieldStars = 127,
  iptcFieldFiveStars = 128,
  iptcFieldInstructionsLine = 129,
  iptcFieldRating = 130,
  iptcFieldKeywords = 131,
  iptcFieldPersons = 135,
  iptcFieldPersonsLine = 136,
  iptcFieldCustomFields = 137,
  iptcFieldHierarchicalKeywords = 138,
  iptcFieldAllKeywords = 139,
  iptcFieldCustomFieldsLine = 140,
};

// True when there is anything to store: text in slots 0 to 18 or 20, or a
// non-zero urgency, rating or creation date.
bool iptcHasContent(const iptcStrings& s);
// An empty record of 68 bytes (room for 74) into block: no texts, flags 1.
statusCode iptcNewRecord(DA* block);
// The record (a byte block), or an unallocated block when slots 0 to 18, 20,
// 22 and 24 have no text and rating, urgency and date are 0, or when memory
// runs out. The rating is limited to 0..5 in the structure too; a text of
// 65,536 bytes or more is logged and cut at a character boundary.
DA iptcBuildRecord(iptcStrings* s);
// Builds and stores the record for the item: with change the item's entry
// 0x10005 is replaced, otherwise a new entry appended; slot 21 goes to tagged
// value 4 (appended, or with change replacing the item's, in the list when
// tags is given, else in the store). stored (optional) gets 1 when a record
// was written, 0 when there was nothing or no store (the texts then stay the
// caller's); otherwise tagged (optional) gets 1 and slots 0 to 18 and 20 are
// released. Returns the store's status (0 when there was nothing; stInvalid
// without a store).
statusCode iptcStoreRecord(iptcStrings* s, uint32_t itemId, FDA* store, uint8_t* stored, bool change,
                           uint8_t* tagged, TLVBuffer* tags);
// Fills the structure from a record: urgency, rating, flags, date, slots 0 to
// 15 (fields 0 to 15), 16 (123), 18 (124), 17 (125), 20 (135), 22 (137) and
// 24 (138). Nothing from a record that reads as missing.
void iptcGetHeader(const uint8_t* record, uint32_t length, iptcStrings* s);
// Writes the rating (limited to 0..5) into bits 1 to 3 of the flags word;
// the other bits stay.
void iptcSetRating(uint8_t* record, uint32_t length, int16_t rating);
// The creation date, 0 without a record.
rwTime iptcRecordDate(const uint8_t* record, uint32_t length);
// Offset of a field's text behind the header: fields 0 to 16 (16 the start
// of the blocks) and the block codes 123 to 126 and 135 to 138; 0 for other
// codes and for an offset beyond the total.
uint32_t iptcFieldOffset(const uint8_t* record, uint32_t length, uint32_t code);
// The text of a field code into *out, cut to maxChars characters where the
// code allows (0: no cut); format is a date format code for 117 (-1: date only
// at 00:00, else date and time). Returns 0, or for no text -1 or -2 (with an
// empty string for the codes that give one), stInvalid for an unknown code (out
// untouched). A missing record gives an empty string and -1.
int16_t iptcGetField(const uint8_t* record, uint32_t length, uint32_t code, strBlock* out, uint32_t maxChars,
                     int32_t format);
// iptcGetField without limits; on success with decode, character entities
// are decoded.
int16_t iptcGetFieldText(strBlock* out, const uint8_t* record, uint32_t length, uint32_t code, bool decode);
// The keywords with their paths: the hierarchical keyword lines, a more
// specific path replacing one it extends (a prefix followed by "|"), then each
// keyword that is none of the paths' levels. A new list into out.
void iptcMergedKeywords(strList* out, const uint8_t* record, uint32_t length);
// The part of a key=value text before its first "=" (the whole text without
// one), with "=" behind it when append is set.
void iptcKeyOfPair(strBlock* out, const strBlock& text, bool append);
// The part after the first "="; empty without one.
void iptcValueOfPair(strBlock* out, const strBlock& text);

// Field texts of catalog folders (tokens of kind 1) and catalogs (kind 2):
// the text a list cell, an info sheet, an export column or a sort by text
// shows for a field id, and the small text routines these texts share with
// the info sheets (size texts by field id, kind and version texts) and the
// three ways of handing a field text over (a caller's buffer, a text target
// of the user interface, the end of a string).
//
// Every text is a new string that the caller frees; an empty string means
// that the field has no text for the token. Nothing here reports a status:
// a folder or catalog that is not in its list, a missing or short store
// entry, a failed summary all give the empty text (with the log lines of
// the look-ups only).
//
// Forms: a text routine takes the caller's form; -1 asks for the field's
// own. For dates the form is a date form of strFromRwTime (3 short date, 4
// with the time ...), for the few sizes shown "in the form" a mode of
// cnvBytesToText. Dates are shown as stored, without a conversion to local
// time.
//
// Catalog texts of the catalog form are UTF-8 in catalogs whose header
// carries catFlagUtf8Texts and Windows-1252 in the others; the folder-name
// store is UTF-8. Records of the catalog-name store (the disc record, the
// scan settings) come from catalog files made elsewhere: a word is read
// only where the entry holds it.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"

// The text of stored bytes, UTF-8 or (ansi) Windows-1252 up to the first
// zero byte, at most maxLength UTF-16 units (0 = whole), never cut inside a
// pair; only as many bytes as that many units can take are decoded. An
// empty text for no bytes.
strBlock dbStoredText(const uint8_t* bytes, uint64_t length, bool ansi, uint32_t maxLength);

// The field ids each kind has a row for (ascending), so that callers such as
// the column chooser, and the tests, walk the same rows as the texts.
std::vector<uint16_t> dbCatTextFieldIds(uint16_t kind);

// The text of the field of a catalog-folder token (id1 the folder) or of a
// catalog token (id2 the catalog); maxLength (characters, 0 = whole) cuts
// the long store texts (the comment). Empty for other kinds.
strBlock dbCatFolderText(const Token& t, uint32_t fieldId, uint32_t maxLength, int32_t form);
strBlock dbCatalogText(const Token& t, uint32_t fieldId, uint32_t maxLength, int32_t form);

// A byte count in the size form of the field id: 105, 106, 107, 108 and 114
// the units form; 1051, 1071 and 1141 the units form with the byte count
// behind it below 100,000 bytes (units of 1,000) or 102,400 bytes (units of
// 1,024), else the units form; 1052, 1062, 1072 and 1142 the units form
// with the byte count; 1053, 1063, 1073, 1083 and 1143 the grouped byte
// count. Empty for every other id.
strBlock dbTokenSizeText(uint64_t bytes, uint32_t fieldId);
// The grouped-byte-count field of a size field in the units form (105, 106,
// 107, 108, 114: the field id with 3 behind it, as 1053); 0 for any other id.
uint32_t dbGroupedBytesField(uint32_t sizeField);

// The catalog's medium kind as 8-bit text ("folder on " in front for a
// folder catalog) into the caller's buffer, cut to size - 1 bytes and
// terminated. 0; stNotFound when the catalog is not found (logged); -1 for
// another kind or a buffer of size 0.
statusCode dbCatKindText(const Token& t, char* buffer, uint32_t size);

// The kind of a catalog (its medium kind, "folder on " in front for a
// folder catalog; with details an audio CD's genre and year, or a folder
// catalog's volume in quotes) or of an item or found item (the file-type
// description of its display name; empty for folders that are no
// archives). Empty for catalog folders and other kinds.
strBlock dbTokenKindText(const Token& t, bool details);

// The version text of one of a catalog's stamps: createdBy for fields 117,
// 1171 and 1172, updatedBy for 121, 1211 and 1212, modifiedBy for every
// other id; the letter form ("W 7.8.7") for 51, 117, 119 and 121, else the
// product form. With mark64, " (64bit)" follows for a catalog written in the
// 64-bit form by a version from 6.4.0 on. Empty for a stamp of 0, another
// kind or a missing catalog (logged).
strBlock dbCatVersionText(const Token& t, uint32_t fieldId, bool mark64);

// The field text (string 3 "n.a." in place of an empty one with na) copied
// into the caller's UTF-16 buffer, cut to size - 1 characters and
// terminated; an empty text (or size 0) leaves the buffer untouched. 0.
statusCode dbTokenFieldBuffer(const Token& t, uint32_t fieldId, char16_t* buffer, uint32_t size, bool na);

// What shows a field text in the user interface (a label, a line edit): the
// UI implements it, so the database links no widgets.
struct dbTextTarget {
  virtual ~dbTextTarget() = default;
  virtual void setText(std::u16string_view text) = 0;
};
// Sets the field text on the target, its line breaks normalised first with
// lineBreaks, string 3 "n.a." in place of an empty text with na: 0. An
// empty text leaves the target as it is: -1.
statusCode dbSetWindowTextField(const Token& t, uint32_t fieldId, dbTextTarget& target, bool na, bool lineBreaks);

// Appends the field text, when there is one, to the string (a string
// without a buffer gets one). Nothing for a missing string. 0.
statusCode dbAppendTokenText(strBlock* s, const Token& t, uint32_t fieldId);

// The "Location" texts (field 24) for the choice list of a catalog's
// location: the current token's own first (at index 0, given in
// *currentIndex), then those of the catalogs in the scope (a catalog folder:
// the catalogs in it and below it; an existing catalog: that catalog; any
// other token: every catalog) from the oldest to the newest by creation
// date, the current catalog left out. Entries {running number, type 24,
// UTF-8 text of at most 255 characters}; catalogs without a location add
// none and equal texts are kept. *count gives the most entries wanted and
// receives the number made. 0; the store's failure; stInvalid without out or
// count.
statusCode dbCatLocationChoices(FDA* out, uint32_t* count, const Token& scope, const Token& current, uint32_t* currentIndex);


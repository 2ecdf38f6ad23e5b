// The lines of the text and CSV exports and the field elements of the XML
// export: the field writer with its cell rules, the header lines, the
// catalog info lines, and the write of a built line to the output file.
//
// Files hold the strings' UTF-16 units, little-endian, behind the byte-order
// mark the workers write; text and CSV lines end in CR LF. An unpaired
// surrogate (the lossless form of a name that is not UTF-8) goes out as
// U+FFFD, so that every export decodes as UTF-16.
//
// Cell rules (text: separator TAB, CSV: comma): a value holding CR or LF has
// each of them turned into a blank; a value holding the separator, or
// beginning with a double quote, has its double quotes turned into
// apostrophes and is enclosed in double quotes. Header cells follow the same
// rules (an extra field's name is the user's text).
#pragma once
#include <cstdint>

#include "core/status.h"
#include "core/stringEngine.h"
#include "exchange/exportSettings.h"
#include "platform/files.h"

// The separator of the format: TAB for text, comma for CSV, 0 for others.
char16_t expSeparator(const exportSettings& s);

// Appends one field to the line and releases the value: a cell by the cell
// rules (text and CSV), an element named by the column's key (XML; "itemID"
// for 9989; nothing for an empty value), or the value with its line breaks
// made blanks (other formats). Always 0.
statusCode expWriteField(strBlock* line, strBlock value, const exportSettings& s, uint32_t columnId);

// Writes the text's units to the end of the file (unpaired surrogates as
// U+FFFD). The write's status; a failure is logged.
statusCode expWriteText(pf::fileHandle file, const strBlock& text);

// A header line: at most 10,237 characters of the text (a surrogate pair is
// never split), CR LF, written. The write's status; a failure is logged.
// The text is released.
statusCode expWriteHeaderLine(pf::fileHandle file, strBlock text);
constexpr uint32_t expHeaderTextLimit = 10237;

// The catalog info header line: "Name" and, with levels -1 or more, the
// summary headers, the five extra fields' names and "Comment", each cell
// followed by a separator.
statusCode expCatInfoHeader(pf::fileHandle file, const exportSettings& s);

// One catalog's info: its cells (each followed by a separator) and CR LF in
// text and CSV, its elements in XML (with the barcode picture's element
// "barcodeimage" when barcodes are on, the tool is there and a job is
// given). With levels below -1, or a catalog not in the list, the name
// alone.
statusCode expCatInfoLine(pf::fileHandle file, uint32_t catId, const exportSettings& s, const exportJob* job);
// The same, appended to a line or element group instead of written.
void expCatInfoAppend(strBlock* line, uint32_t catId, const exportSettings& s, const exportJob* job);

// The item header line: the headers of the switched-on fixed columns (each
// followed by a separator), the switched-on groups, then a separator and
// "FileCheck"; as many cells as an item line without its item ID.
statusCode expItemHeader(pf::fileHandle file, const exportSettings& s);
// The header cells of one group, appended to the line: the media group
// ("Media Info" first, with no separator before it, then a separator before
// each), and the MP3, EXIF and IPTC groups (a separator before each,
// prefixed "MP3.", "EXIF.", "IPTC.").
void expHeaderMediaInfo(strBlock* line, const exportSettings& s);
void expHeaderMp3(strBlock* line, const exportSettings& s);
void expHeaderExif(strBlock* line, const exportSettings& s);
void expHeaderIptc(strBlock* line, const exportSettings& s);

// Capturing and saving edits. Every row keeps the value it was built with
// (its stored text and number); the edit check compares each control with
// it, and saveEditedValues writes every difference, section by section and
// row by row: media-file values (rating, recording date, IPTC/XMP texts,
// annotations) through the write-back (ispWriteHooks), catalog and item
// values through the token engine and the catalog list. After each write the
// row's stored value becomes the new one, so a second save writes nothing.
//
// A control's content is read through the control port, or, for a row of a
// folded section, from its pending content. Texts are compared code unit by
// code unit: "Track 02" changed to "Track 2" is an edit.
//
// While a save runs, refreshes and releases that the writers ask for are
// recorded and run once after it (ispRefresh, ispReleaseRows).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "core/status.h"
#include "inspector/ispRecords.h"

// The annotation line of a row: the name (every "=" removed) "=" the value
// (trailing "=" removed), line breaks turned into blanks. Empty when the
// value is empty and keepEmpty is off, or with compare when the line equals
// the stored text (with caseSensitive exactly, else ignoring case).
std::u16string ispAnnotationLine(const ispRow& row, bool compare, bool keepEmpty, bool caseSensitive);
// The non-empty lines of the section's annotation rows, joined with "\n"
// (compared with their stored texts exactly).
std::u16string ispAnnotationText(const ispSection& section, bool compare, bool keepEmpty);
// The first row of the section whose label shows the text, ignoring case.
ispRow* ispFindRowByLabel(ispSection& section, std::u16string_view text);

// True when a row differs from its stored value; sets the file-edited and
// annotations-edited flags.
bool ispHasEdits();
// The number of such rows (the same check).
uint32_t ispEditedRows();
// Writes every edit. 0 when everything was written or nothing had to be;
// 22036 when the user went back to the edits; 22102 when the single shown
// file cannot be written; else the failing write's status (message 22056
// shown). nameChanged (optional) reports a renamed item.
statusCode saveEditedValues(uint8_t* nameChanged, bool announce);

// The refresh of what is shown (saving pending edits first with save):
// while a save runs it is recorded and runs once afterwards, without saving.
statusCode ispRefresh(bool save);

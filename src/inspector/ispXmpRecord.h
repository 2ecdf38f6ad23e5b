// The XMP record text: the inspector's IPTC/XMP values as one tagged text,
// exchanged with the clipboard ("Copy XMP record", "Paste XMP record", the
// annotations and contact variants) and with the metadata presets.
//
// The text is "<IPTC>", one element per field with a value, "</IPTC>" and a
// line feed; no element gives an empty text. An element's tag is the key of
// the list column that shows its field (ispXmpTag); annotations go into
// xmpCustomFields as "name=value" lines. Values are encoded once by the
// writer and decoded once by the reader, so markup inside a value stays a
// value. Rows showing differing values of several items carry no element:
// the mark is no value that may be pasted into files.
//
// Applying a text changes only the rows' controls, as typing would: the
// changes become pending edits that the save writes. User-interface thread
// only.
#pragma once
#include <cstdint>
#include <string>

#include "core/status.h"
#include "core/stringEngine.h"

// The first id and the last of the rows a paste adds to the Annotations
// section (each added row takes the next free one).
inline constexpr uint32_t ispPastedAnnotationFirst = 63000;
inline constexpr uint32_t ispPastedAnnotationLast = 64000;

// The element tag of an IPTC/XMP field id (2000 to 2200); empty for none.
std::u16string ispXmpTag(uint32_t fieldId);

// A new record text of the shown rows, with annotations the xmpCustomFields
// element too; empty when no row has a value.
strBlock ispXmpRecord(bool withAnnotations);
// A new record text of the Annotations section alone.
strBlock ispAnnotationsRecord();
// A new record text of the creator fields of the IPTC/XMP section alone.
strBlock ispContactRecord();
// A new record text for "Use as new Metadata Preset": ispXmpRecord with
// annotations, without the persons, colour profile, urgency and
// transmission.
strBlock ispPresetRecord();

// Puts the record's values into the editable rows: 0; -1 for an empty
// text; 22732 when the metadata cannot be written. Texts change only while
// editing is active on a writable item; an element present but empty clears
// its field. The annotations follow through ispPasteAnnotations.
statusCode ispApplyXmpRecord(const strBlock& text);
// Applies a preset's block: wrapped as an IPTC element, then applied.
statusCode ispApplyPresetBlock(const strBlock& block);
// Puts the record's xmpCustomFields lines into the Annotations section: a
// row whose label is the name takes the value, else a row is added below
// the last one (ids from ispPastedAnnotationFirst, the later sections moved
// down). 0; -1 when editing is not active or the metadata cannot be
// written; 22002 without the section. Lines past the last free id are
// dropped with one log line.
statusCode ispPasteAnnotations(const strBlock& text);

// Whether the first IPTC/XMP section shows a value (a date row only with a
// date); false, logged (22002), without the section.
bool ispIptcHasValues();
// Whether an annotation row of the Annotations section shows a value;
// false, logged (22002), without the section.
bool ispAnnotationsHaveValues();

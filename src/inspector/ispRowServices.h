// The small services on a field row that the rest of the inspector uses:
// which control a row shows now, whether it is editable, the mapping between
// inspector field ids and database field ids, the various mark, the lists of
// list and combo rows, and the dates of date rows.
#pragma once
#include <cstdint>
#include <string>

#include "core/conversion.h"
#include "core/status.h"
#include "inspector/ispRecords.h"

// The various mark: string 8730 "various" between "<" and ">".
std::u16string ispVariousMark();

// The database field a row's field id stands for, or -1 (0xFFFFFFFF). The
// name row (64237) is field 1, or with option 449 on the editable name field
// of the shown token's kind.
uint32_t ispRowDbField(const ispRow& row);
// The inverse: the inspector field id of a database field, or -1. IPTC/XMP
// fields and annotation row ids stay as they are.
uint32_t ispRowIdOfField(uint32_t dbField);
inline uint32_t ispTypeIconId(uint32_t dbField) { return ispRowIdOfField(dbField); }

// The row kind (ispKind*) the row shows now: its edit kind while editing is
// active and it has one, else its view kind.
uint16_t ispRowShownKind(const ispRow& row);
// The control kind (ispCtl*) of ispRowShownKind.
uint16_t ispRowControlKind(const ispRow& row);
// True when the row shows an editable control now: editing is active, the
// edit kind is an edit, list or combo box, and IPTC/XMP and annotation rows
// need the metadata to be writable.
bool ispRowIsEditable(const ispRow& row);
// 3769 (a label edit) for an annotation row while editing is on and the
// metadata can be written, else 3765.
uint16_t ispLabelControlKind(const ispRow& row);
// The row stands for differing values: number -2, or its value shows the
// various mark.
bool ispRowIsVarious(const ispRow& row);
// ispRowIsVarious for the row of the database field; false without one.
bool ispFieldIsVarious(uint32_t dbField);
inline bool ispFieldIsMixed(uint32_t dbField) { return ispFieldIsVarious(dbField); }

// Fills a list or combo row's control with the list of its field (rating,
// colour label, location values, medium kinds, file systems, genres), the
// row's entry selected, the various entry (data -2) for number -2 and, for the
// combo boxes with an edit, the row's value text in the edit. Other fields
// get an empty list. -1 when the row has no value control.
statusCode ispFillRowCombo(const ispRow& row);

// The rwTime a date row holds now: 0 without a value control; without a time
// picker its number, or its value text read as a date; with both pickers -1
// (0xFFFFFFFF) when no date is set, else the date at the start of its day
// plus the time of day when the time picker is enabled and holds a time.
rwTime ispGetRowDate(const ispRow& row);
// The rwTime of a pair of pickers' state, as ispGetRowDate reads it.
rwTime ispPickerDate(bool hasDate, dateRecord date, bool timeEnabled, bool hasTime, const dateRecord& time);
// Puts the rwTime into the date row's pickers (no date for 0); the time
// picker shows it and is enabled. -1 without both pickers.
statusCode ispSetRowDate(const ispRow& row, rwTime t);

// The appenders through which the section builders add rows to a section
// under construction. Each fills an ispRow, applies the two rules all
// builders share (the visible elements and the various mark) and appends
// it. Each takes over the text it is given (the string is freed on every
// path) and returns 0, or 0 with nothing appended where a rule skips the row.
//
// Visible means: the inspector's working list of visible elements holds the
// field id; an empty list makes nothing visible.
#pragma once
#include <cstdint>
#include <vector>

#include "core/status.h"
#include "core/stringEngine.h"
#include "inspector/ispRecords.h"

// True when the element id is in the visible-elements list.
bool ispElementVisible(uint32_t elementId);

// A new section of the id with its title and the expanded flag the
// inspector keeps for it; no rows.
ispSection ispNewSection(uint32_t sectionId);

// A display row: view kind 1487 with the kind flag, else 1486; not editable.
// With skipIfEmpty an empty text appends nothing. In a multi-item selection
// number 0 becomes -2 when the text is the various mark.
statusCode ispAddTextRow(std::vector<ispRow>* rows, uint16_t labelId, strBlock text, bool kindFlag, uint16_t spacing,
                         bool skipIfEmpty, uint32_t fieldId, int32_t number);
// ispAddTextRow that never skips an empty text, but appends only when the
// field id is 0 or visible.
statusCode ispAddShownTextRow(std::vector<ispRow>* rows, uint16_t labelId, strBlock text, bool kindFlag,
                              uint16_t spacing, uint32_t fieldId, int32_t number);
// A row of the view kind (a group header uses 1490), not editable, number 0;
// no visibility test, no various test.
statusCode ispAddKindRow(std::vector<ispRow>* rows, uint16_t viewKind, uint16_t labelId, strBlock text,
                         uint16_t spacing, uint32_t fieldId, uint8_t editingOnly);
// An editable row. With checkVisible nothing is appended for a field that is
// not visible. 1492 becomes 1494 for a text with a line break; the view kind
// is 1487 (kind flag) or 1486 for edits, lists, combo boxes and dates, 1491
// for 1499, else 0; edits in a multi-item selection turn number 0 into -2 for
// the various mark; the text's line breaks become CR LF.
statusCode ispAddEditRow(std::vector<ispRow>* rows, uint16_t editKind, uint16_t labelId, strBlock text,
                         uint32_t fieldId, int32_t number, bool kindFlag, uint16_t spacing, bool checkVisible);

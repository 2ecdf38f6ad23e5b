// Look-ups over the shown sections and their rows: by section id, header,
// position, field id and control, and the translation of a row into a find
// criterion for "Find Empty" and "Find Non-Empty". Each walks the sections in
// display order; "not found" is 22002.
#pragma once
#include <cstdint>

#include "core/status.h"
#include "inspector/ispRecords.h"
#include "resources/commandIds.h"

struct findCriterion;

// Role flags of ispFindRowOfWindow (several may be combined).
enum : uint32_t {
  ispRoleLabel = 1,     // the label control
  ispRoleValue = 2,     // the value control of a row shown without its edit kind
  ispRoleSecond = 4,    // time picker, picture, full-width text
  ispRoleEditable = 8,  // the edit of a row shown with its edit kind, or an annotation row's label edit
  ispRoleAny = 256,     // label, value or second control
};

// Commands of the criterion: ispCmdFindEmpty and ispCmdFindNonEmpty
// (resources/commandIds.h).

bool ispHasSection(uint32_t sectionId);
statusCode ispFindSection(uint32_t sectionId, ispSection** out = nullptr, uint32_t* index = nullptr);
// The section whose header is the control: 0 with its id and the section.
statusCode ispSectionOfHeader(ispHandle header, uint32_t* sectionId, ispSection** out = nullptr);
// True when the section is shown and folded.
bool ispSectionCollapsed(uint32_t sectionId);
// The IPTC/XMP and Annotations sections.
bool ispIsMetadataSection(uint32_t sectionId);
inline bool ispIsMetadataSection(const ispSection& s) { return ispIsMetadataSection(s.id); }
// The next shown section after the id (after the last the first), or with
// backwards the previous one (before the first the last).
statusCode ispAdjacentSection(uint32_t sectionId, ispSection** out, bool backwards);
// The row at the index of the section (-1: its last row); 22002, logged, when
// the section is not shown or the index is out of range.
statusCode ispSectionRow(uint32_t sectionId, int32_t index, ispRow** out);
// The first section whose content top lies at or below the scrolled
// distance, or the one before it when that begins below the window's bottom;
// 0 when no section is shown.
uint32_t ispTopSection();
// The scroll position that brings the section's header to the top; -1 when
// the section is not shown.
int32_t ispSectionScrollY(uint32_t sectionId);
// The first row of any shown section with the field id, folded ones too.
statusCode ispFindField(uint32_t fieldId, ispRow** out = nullptr);
// The first row that holds the control in one of the roles asked for.
statusCode ispFindRowOfWindow(ispHandle h, ispRow** out, uint32_t roles, uint32_t* sectionId = nullptr,
                              uint32_t* rowIndex = nullptr);

// A row of the creator contact fields.
bool ispRowIsCreatorField(const ispRow& row);
// Whether the row's value can start a "Find Empty" or "Find Non-Empty".
bool ispRowIsSearchable(const ispRow& row);
// Sets the criterion's attribute, operator, value class and, for an
// annotation row, its first value (the field's name) for the command
// (ispCmdFindEmpty, else "Find Non-Empty"); the caller has set attribute 9,
// operator 1 and value class 234. 0, or -1 for field 3005 and without a
// criterion.
statusCode ispRowCriterion(uint32_t command, const ispRow& row, findCriterion* c);

// The catalogue of the inspector's elements: its sections and the fields of
// the IPTC/XMP section with the creator contact group, each an element token
// (a Token of kind 97: id1 the section or group, id2 the field or -1 for a
// section, id3 the label string id, id4 0). The user chooses in "Inspector
// View Settings" which elements are shown; the choice is option 478, a list
// of element ids (a field's id, a section's id), of which the inspector keeps
// a working copy.
//
// Token lists here are DAs of Token records, made for the caller, who frees
// them with memFreeDA.
#pragma once
#include <cstdint>
#include <vector>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/token.h"

// The label string id of an element token: a section's (id2 -1; id1 64223
// the creator contact group's), or a field's; 0 for anything else.
uint32_t ispFieldLabelId(const Token* t);
// The section or group a field belongs to (65228, or 64223 for the creator
// contact fields); a section id gives itself; -1 for anything else.
uint32_t ispFieldSection(uint32_t elementId);
// The sections 65222 to 65235, then the fields in catalogue order.
DA ispAllFieldTokens();
// The element ids of ispAllFieldTokens without repeats: the default of
// option 478.
std::vector<uint32_t> ispDefaultElements();
// The element tokens of a list of element ids (records of at least 32 bits,
// the id first); -1 entries are skipped; an empty or missing list gives an
// empty token list.
DA ispElementTokens(const DA* ids);
DA ispElementTokens(const std::vector<uint32_t>& ids);

// The working visible-elements list from option 478, or the default list
// when the option holds none (the window's creation).
void ispLoadVisibleElements();
// "Inspector View Settings": the user's choice becomes the working list and
// option 478 (an empty choice: the Information section alone), then the
// inspector refreshes, saving pending edits first. Cancel changes nothing. 0.
statusCode ispChooseElements();

// Registers the element labels with the token engine, so that element
// tokens and their parents carry them.
void ispRegisterTokenHooks();

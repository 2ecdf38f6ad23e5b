// Token values by field id: the numbers behind catalog-folder, catalog, item
// and found-item tokens (kinds 1, 2, 3 and 5), each answered by one row of a
// dispatch table by (kind, field id). A field id is the low 16 bits of the
// argument. No value is 0xFFFFFFFF (32-bit) or all ones (64-bit); lookup
// failures are logged and give that answer too.
//
// Stored records come from catalog files made elsewhere: a word is read only
// where the entry holds it, and an entry too short for it answers as one
// without that value.
#pragma once
#include <cstdint>

#include "core/token.h"

constexpr uint32_t dbNoValue32 = 0xFFFFFFFFu;

// The 32-bit value of the field: dates (rwTime) and counts.
uint32_t dbTokenInt(const Token& t, uint32_t fieldId);

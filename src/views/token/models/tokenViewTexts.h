// The texts the token views show of a token: a field's text as a cell or a
// node label asks for it. The text is read through the database's text
// dispatch each time it is asked (nothing is cached, no pointer into a
// catalog is kept), so a catalog that the memory quota unloaded is loaded
// again by the engine's own reads.
#pragma once
#include <QString>
#include <cstdint>

#include "core/token.h"

// The field's text of the token in the field's own form, at most maxLength
// characters (0: all); empty for kinds without texts.
QString viewTokenText(const Token& t, uint32_t fieldId, uint32_t maxLength);

// The text a list cell shows of the token's field in a column that many
// pixels wide: sizes (105, 106, 107, 114) in their long form from 78 pixels
// on, and the fields that show through another (142, 2013, 2014, 2139,
// 2135) as that field's text. The whole text; empty stays empty.
QString tlvCellText(const Token& t, uint32_t fieldId, int32_t columnWidth);

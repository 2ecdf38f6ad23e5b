// Unicode services of the platform layer (ICU): simple case mapping of UTF-16
// code units and canonical composition.
#pragma once
#include <string>
#include <string_view>

namespace pf {

// Simple (one-to-one) upper-case mapping and case folding of a code unit;
// surrogates and units without a mapping come back unchanged.
char16_t upperUnit(char16_t c);
char16_t foldUnit(char16_t c);
// True for a letter or a digit of any script (a unit of a word).
bool isAlnumUnit(char16_t c);

// True when the text is already in normalization form C (so composeNfc would
// return it unchanged). Cheap: texts without units from U+0300 up need no ICU.
bool isNfc(std::u16string_view s);

// The text in normalization form C; the text itself when ICU fails.
std::u16string composeNfc(std::u16string_view s);

}  // namespace pf

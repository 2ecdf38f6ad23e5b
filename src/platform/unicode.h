// Unicode services of the platform layer (ICU): simple case mapping of UTF-16
// code units, canonical composition and the decoding of legacy character sets.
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

// Bytes of a text in a legacy character set named as ICU knows it
// ("Shift_JIS", "windows-1252"), as UTF-16; a byte sequence the set does
// not define becomes U+FFFD. Empty when ICU has no converter of that name.
std::u16string decodeCharset(const char* charset, std::string_view bytes);

}  // namespace pf

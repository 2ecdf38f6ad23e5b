// Locale-aware comparison of texts (ICU collation) for the user's locale,
// taken from the environment (LC_ALL, then LC_COLLATE, then LANG; the root
// order for C, POSIX or nothing). Digits compare as numbers ("img9" before
// "img10"); ignoring case compares at secondary strength (accents still
// count), otherwise at tertiary strength.
//
// Thread-safe: each thread compares with its own collators, made on its first
// comparison; a comparison of short texts allocates nothing.
#pragma once
#include <string>
#include <string_view>

namespace pf {

constexpr int collateFailed = -2;

// -1, 0 or 1; collateFailed when no collator can be made.
int collateCompare(std::u16string_view a, std::u16string_view b, bool ignoreCase);

// The sort key of the text in the same order: two keys compared bytewise
// (as std::string) order their texts as collateCompare does. For sorting many
// texts at the cost of one collation each. False when no collator can be made.
bool collateSortKey(std::u16string_view text, bool ignoreCase, std::string* key);

// The locale the collators were made for ("" for the root order).
std::string collateLocale();

}  // namespace pf

// Numbers written for the user's locale (ICU number formats), taken from the
// environment: LC_ALL, then LC_NUMERIC, then LANG; the root locale's form
// (1,234,567) for C, POSIX or nothing.
#pragma once
#include <cstdint>
#include <string>

namespace pf {

// The whole number with the locale's grouping separator and no decimals.
// False (and *out empty) when no number format can be made for the locale.
bool localeGroupedInteger(uint64_t value, std::u16string* out);

}  // namespace pf

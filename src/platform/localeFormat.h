// Dates, times and numbers in the conventions of the user's locale (ICU), for
// texts the user reads. Everything written for files, logs and other programs
// is formatted in the C locale elsewhere and never comes through here.
//
// The locale is taken from the environment on every call (LC_ALL, then
// LC_TIME for dates or LC_NUMERIC for numbers, then LANG; the English
// conventions of ICU's en_US_POSIX for C, POSIX or nothing), so a changed environment takes
// effect at once. Digits are always the Latin ones.
//
// Thread-safe: each thread formats with its own formatters, made on first
// use per locale and form.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace pf {

// The locale names the formatters use.
std::string dateLocale();
std::string numberLocale();

enum class dateForm : uint8_t {
  shortDate,   // the locale's short date, the year written in full
  longDate,    // the locale's long date with the weekday
  shortTime,   // hours and minutes
  mediumTime,  // hours, minutes and seconds
};

// The calendar fields of the instant (milliseconds since 1970-01-01 00:00 UTC)
// as UTC, so that the caller's fields come out unchanged. False when the
// locale's formatter cannot be made or fails.
bool formatDate(int64_t utcMillis, dateForm form, std::u16string* out);
// The same with an ICU date pattern ("d'. 'MMMM", "EEEE" ...).
bool formatDatePattern(int64_t utcMillis, std::u16string_view pattern, std::u16string* out);

// The value with the locale's grouping separator in groups of three, no
// decimals. False when the formatter cannot be made or fails.
bool formatGrouped(uint64_t value, std::u16string* out);
// The locale's grouping separator ("," "." U+00A0 U+202F ...); empty when
// it cannot be had.
std::u16string groupingSeparator();

}  // namespace pf

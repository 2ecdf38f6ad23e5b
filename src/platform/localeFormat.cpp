// Locale formats: ICU dates, times and numbers for the user's locale.
#include "platform/localeFormat.h"

#include <unicode/udat.h>
#include <unicode/unum.h>
#include <unicode/ustring.h>

#include <map>
#include <memory>

#include "platform/thisProcess.h"

namespace pf {

namespace {

std::string localeFrom(const char* category) {
  std::string name = localeFromEnvironment(category);
  return name.empty() ? "en_US_POSIX" : name;  // the conventions of the C locale, in English
}

// Latin digits whatever the locale's default numbering system, as the
// program's texts expect them.
std::string icuId(const std::string& locale) { return locale + "@numbers=latn"; }

// The closers let the per-thread caches own ICU's handles: clearing a cache or ending its thread
// closes them.
struct dateCloser {
  void operator()(UDateFormat* f) const { udat_close(f); }
};
struct numberCloser {
  void operator()(UNumberFormat* f) const { unum_close(f); }
};
using datePtr = std::unique_ptr<UDateFormat, dateCloser>;
using numberPtr = std::unique_ptr<UNumberFormat, numberCloser>;

// The formatters' time zone. The callers' instants already carry the fields to show, so any other
// zone would shift them.
constexpr UChar kUtc[] = u"UTC";

// The short date of most locales writes a two-digit year (5/1/24); the
// program's lists span more than a century, so the year is written in full.
std::u16string fullYear(const std::u16string& pattern) {
  // Each run of y outside quotes becomes a single y, which ICU writes as the whole year: M/d/yy
  // turns into M/d/y, and 5/1/24 into 5/1/2024. A y between apostrophes is literal text and stays;
  // a doubled apostrophe flips the flag twice and so changes nothing.
  std::u16string out;
  bool quoted = false;
  for (size_t i = 0; i < pattern.size(); ++i) {
    char16_t c = pattern[i];
    if (c == u'\'') quoted = !quoted;
    if (!quoted && c == u'y') {
      while (i + 1 < pattern.size() && pattern[i + 1] == u'y') ++i;
    }
    out += c;
  }
  return out;
}

UDateFormat* openDate(const std::string& locale, dateForm form) {
  UDateFormatStyle timeStyle = UDAT_NONE, dateStyle = UDAT_NONE;
  switch (form) {
    case dateForm::shortDate: dateStyle = UDAT_SHORT; break;
    case dateForm::longDate: dateStyle = UDAT_FULL; break;
    case dateForm::shortTime: timeStyle = UDAT_SHORT; break;
    case dateForm::mediumTime: timeStyle = UDAT_MEDIUM; break;
  }
  UErrorCode st = U_ZERO_ERROR;
  UDateFormat* f = udat_open(timeStyle, dateStyle, icuId(locale).c_str(), kUtc, -1, nullptr, 0, &st);
  if (U_FAILURE(st)) {
    if (f) udat_close(f);
    return nullptr;
  }
  if (form == dateForm::shortDate) {
    UChar buf[128];
    int32_t n = udat_toPattern(f, false, buf, 128, &st);
    // A pattern that cannot be read or does not fit leaves the formatter with the locale's own
    // short date rather than failing.
    if (U_SUCCESS(st) && n < 128) {
      std::u16string p = fullYear(std::u16string(reinterpret_cast<const char16_t*>(buf), n));
      udat_applyPattern(f, false, reinterpret_cast<const UChar*>(p.data()), static_cast<int32_t>(p.size()));
    }
  }
  return f;
}

// UDAT_PATTERN in the style arguments makes ICU take the pattern given instead of a locale style.
UDateFormat* openPattern(const std::string& locale, std::u16string_view pattern) {
  UErrorCode st = U_ZERO_ERROR;
  UDateFormat* f = udat_open(UDAT_PATTERN, UDAT_PATTERN, icuId(locale).c_str(), kUtc, -1,
                             reinterpret_cast<const UChar*>(pattern.data()), static_cast<int32_t>(pattern.size()),
                             &st);
  if (U_FAILURE(st)) {
    if (f) udat_close(f);
    return nullptr;
  }
  return f;
}

// The thread's formatters by locale and form (or pattern).
UDateFormat* dateFormatter(const std::string& locale, const std::string& key, dateForm form,
                           std::u16string_view pattern, bool byPattern) {
  // The cache owns the formatters. A pointer returned from here holds only until a later call on
  // the same thread clears the cache, so callers use it at once and do not keep it.
  thread_local std::map<std::string, datePtr> cache;
  // The separator keeps locale and key apart, so that two different pairs cannot join into the
  // same text.
  std::string k = locale + '\x1F' + key;
  auto it = cache.find(k);
  if (it != cache.end()) return it->second.get();
  UDateFormat* f = byPattern ? openPattern(locale, pattern) : openDate(locale, form);
  if (!f) return nullptr;
  // Cleared before the new formatter goes in; the other way round would close the one about to be
  // returned.
  if (cache.size() > 64) cache.clear();  // bounded: a few forms per locale
  cache.emplace(k, datePtr(f));
  return f;
}

// Formats into a stack buffer first. On overflow ICU returns the length it needs, and the second
// run gets that much plus room for the terminator. A null formatter, from a failed open, gives
// false here.
bool runDate(UDateFormat* f, int64_t utcMillis, std::u16string* out) {
  if (!f || !out) return false;
  UErrorCode st = U_ZERO_ERROR;
  UChar buf[256];
  int32_t n = udat_format(f, static_cast<UDate>(utcMillis), buf, 256, nullptr, &st);
  if (st == U_BUFFER_OVERFLOW_ERROR) {
    std::u16string big(static_cast<size_t>(n) + 1, u'\0');
    st = U_ZERO_ERROR;
    n = udat_format(f, static_cast<UDate>(utcMillis), reinterpret_cast<UChar*>(big.data()), n + 1, nullptr, &st);
    if (U_FAILURE(st)) return false;
    out->assign(big.data(), n);
    return true;
  }
  if (U_FAILURE(st)) return false;
  out->assign(reinterpret_cast<const char16_t*>(buf), n);
  return true;
}

// Works as the date cache does, keyed by locale alone, with the same limit on how long the pointer
// holds.
UNumberFormat* numberFormatter(const std::string& locale) {
  thread_local std::map<std::string, numberPtr> cache;
  auto it = cache.find(locale);
  if (it != cache.end()) return it->second.get();
  UErrorCode st = U_ZERO_ERROR;
  UNumberFormat* f = unum_open(UNUM_DECIMAL, nullptr, 0, icuId(locale).c_str(), nullptr, &st);
  if (U_FAILURE(st)) {
    if (f) unum_close(f);
    return nullptr;
  }
  unum_setAttribute(f, UNUM_GROUPING_USED, 1);
  unum_setAttribute(f, UNUM_MAX_FRACTION_DIGITS, 0);
  // Both sizes are fixed at three, since some locales group the higher digits in twos: 1234567
  // would come out as 12,34,567 instead of 1,234,567.
  unum_setAttribute(f, UNUM_GROUPING_SIZE, 3);
  unum_setAttribute(f, UNUM_SECONDARY_GROUPING_SIZE, 3);
  unum_setAttribute(f, UNUM_MINIMUM_GROUPING_DIGITS, 1);  // 1.234 also where the locale waits for 5 digits
  if (cache.size() > 16) cache.clear();
  cache.emplace(locale, numberPtr(f));
  return f;
}

}  // namespace

std::string dateLocale() { return localeFrom("LC_TIME"); }
std::string numberLocale() { return localeFrom("LC_NUMERIC"); }

bool formatDate(int64_t utcMillis, dateForm form, std::u16string* out) {
  std::string loc = dateLocale();
  // The key is one digit for the form, while pattern keys begin with p, so the two kinds never
  // meet in the cache.
  return runDate(dateFormatter(loc, std::string(1, static_cast<char>('0' + static_cast<int>(form))), form, {}, false),
                 utcMillis, out);
}

bool formatDatePattern(int64_t utcMillis, std::u16string_view pattern, std::u16string* out) {
  std::string loc = dateLocale();
  std::string key = "p";
  // Both bytes of each UTF-16 unit go into the key, low byte first; with the low byte alone,
  // patterns that differ only in the high byte would share a formatter.
  for (char16_t c : pattern) {
    key += static_cast<char>(c & 0xFF);
    key += static_cast<char>(c >> 8);
  }
  return runDate(dateFormatter(loc, key, dateForm::shortDate, pattern, true), utcMillis, out);
}

bool formatGrouped(uint64_t value, std::u16string* out) {
  if (!out) return false;
  UNumberFormat* f = numberFormatter(numberLocale());
  if (!f) return false;
  std::string digits = std::to_string(value);  // also above the signed 64-bit range
  UErrorCode st = U_ZERO_ERROR;
  UChar buf[128];
  int32_t n = unum_formatDecimal(f, digits.c_str(), static_cast<int32_t>(digits.size()), buf, 128, nullptr, &st);
  // A result that fills the buffer is refused along with real failures, and *out keeps what it
  // held.
  if (U_FAILURE(st) || n >= 128) return false;
  out->assign(reinterpret_cast<const char16_t*>(buf), n);
  return true;
}

std::u16string groupingSeparator() {
  UNumberFormat* f = numberFormatter(numberLocale());
  if (!f) return std::u16string();
  UErrorCode st = U_ZERO_ERROR;
  UChar buf[16];
  int32_t n = unum_getSymbol(f, UNUM_GROUPING_SEPARATOR_SYMBOL, buf, 16, &st);
  if (U_FAILURE(st) || n >= 16) return std::u16string();
  return std::u16string(reinterpret_cast<const char16_t*>(buf), n);
}

}  // namespace pf

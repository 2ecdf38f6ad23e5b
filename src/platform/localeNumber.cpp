#include "platform/localeNumber.h"

#include <unicode/unum.h>

#include <mutex>

#include "platform/localeName.h"

namespace pf {

namespace {

// One format, made on first use; ICU number formats are not for concurrent
// use, so calls take turns.
struct groupedFormat {
  std::mutex lock;
  UNumberFormat* fmt = nullptr;
  bool tried = false;
};

groupedFormat& shared() {
  static groupedFormat g;
  return g;
}

UNumberFormat* openFormat() {
  UErrorCode st = U_ZERO_ERROR;
  std::string locale = localeFromEnvironment("LC_NUMERIC");
  UNumberFormat* f = unum_open(UNUM_DECIMAL, nullptr, 0, locale.c_str(), nullptr, &st);
  if (U_FAILURE(st)) {
    if (f) unum_close(f);
    return nullptr;
  }
  unum_setAttribute(f, UNUM_GROUPING_USED, 1);
  unum_setAttribute(f, UNUM_MAX_FRACTION_DIGITS, 0);
  return f;
}

}  // namespace

bool localeGroupedInteger(uint64_t value, std::u16string* out) {
  if (!out) return false;
  out->clear();
  groupedFormat& g = shared();
  std::lock_guard<std::mutex> hold(g.lock);
  if (!g.tried) {
    g.tried = true;
    g.fmt = openFormat();
  }
  if (!g.fmt) return false;
  UChar buf[64];
  UErrorCode st = U_ZERO_ERROR;
  int32_t n;
  if (value > static_cast<uint64_t>(INT64_MAX)) {
    // Beyond the signed range: through the decimal text of the number.
    std::string digits = std::to_string(value);
    n = unum_formatDecimal(g.fmt, digits.c_str(), static_cast<int32_t>(digits.size()), buf, 64, nullptr, &st);
  } else {
    n = unum_formatInt64(g.fmt, static_cast<int64_t>(value), buf, 64, nullptr, &st);
  }
  if (U_FAILURE(st) || n < 0 || n > 64) return false;
  out->assign(reinterpret_cast<const char16_t*>(buf), static_cast<size_t>(n));
  return true;
}

}  // namespace pf

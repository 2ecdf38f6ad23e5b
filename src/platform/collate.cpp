// Collation: the per-thread ICU collators of the user's locale.
#include "platform/collate.h"

#include "platform/collateCopy.h"
#include "platform/thisProcess.h"

#include <unicode/ucol.h>
#include <unicode/uvernum.h>

#include <mutex>

namespace pf {

namespace {

// The two process-wide collators the per-thread ones are cloned from; made
// once, never changed afterwards.
struct baseCollators {
  std::string locale;
  UCollator* secondary = nullptr;
  UCollator* tertiary = nullptr;
};

// Falls back to the root order when the locale's collator cannot be opened, and answers null only
// when that fails too. The caller owns the result.
UCollator* openCollator(const std::string& locale, UColAttributeValue strength) {
  UErrorCode st = U_ZERO_ERROR;
  UCollator* c = ucol_open(locale.c_str(), &st);
  if (U_FAILURE(st)) {
    if (c) ucol_close(c);
    st = U_ZERO_ERROR;
    c = ucol_open("", &st);  // the root order
    if (U_FAILURE(st)) {
      if (c) ucol_close(c);
      return nullptr;
    }
  }
  // ICU calls do nothing once the status holds a failure, so the one check below covers both
  // attributes.
  ucol_setAttribute(c, UCOL_STRENGTH, strength, &st);
  ucol_setAttribute(c, UCOL_NUMERIC_COLLATION, UCOL_ON, &st);
  if (U_FAILURE(st)) {
    ucol_close(c);
    return nullptr;
  }
  return c;
}

// call_once lets one thread open both collators while others that arrive meanwhile wait;
// afterwards they are only read. They are not closed here, so clones can be made at any later
// time.
const baseCollators& base() {
  static baseCollators b;
  static std::once_flag once;
  std::call_once(once, [] {
    b.locale = localeFromEnvironment("LC_COLLATE");
    b.secondary = openCollator(b.locale, UCOL_SECONDARY);
    b.tertiary = openCollator(b.locale, UCOL_TERTIARY);
  });
  return b;
}

UCollator* cloneOf(const UCollator* c) {
  if (!c) return nullptr;
  UErrorCode st = U_ZERO_ERROR;
#if U_ICU_VERSION_MAJOR_NUM >= 71
  UCollator* k = ucol_clone(c, &st);
#else
  UCollator* k = ucol_safeClone(c, nullptr, nullptr, &st);
#endif
  if (U_FAILURE(st)) {
    if (k) ucol_close(k);
    return nullptr;
  }
  return k;
}

// Owns one thread's two clones; the destructor closes them when the thread ends.
struct threadCollators {
  UCollator* secondary = nullptr;
  UCollator* tertiary = nullptr;
  bool made = false;
  ~threadCollators() {
    if (secondary) ucol_close(secondary);
    if (tertiary) ucol_close(tertiary);
  }
};

}  // namespace

namespace {

UCollator* threadCollator(bool ignoreCase) {
  thread_local threadCollators t;
  if (!t.made) {
    const baseCollators& bc = base();
    t.secondary = cloneOf(bc.secondary);
    t.tertiary = cloneOf(bc.tertiary);
    // Set even when a clone came back null: a thread that failed once does not try again, and its
    // later calls get null too.
    t.made = true;
  }
  return ignoreCase ? t.secondary : t.tertiary;
}

}  // namespace

int collateCompare(std::u16string_view a, std::u16string_view b, bool ignoreCase) {
  // This also answers before a collator is needed, so identical texts give 0 even where others
  // would give collateFailed.
  if (a == b) return 0;  // equal units are equal in every order, and common in sorted lists
  UCollator* c = threadCollator(ignoreCase);
  if (!c) return collateFailed;
  // An empty view may carry a null pointer; ICU is handed a real one with length 0.
  const char16_t* pa = a.empty() ? u"" : a.data();
  const char16_t* pb = b.empty() ? u"" : b.data();
  switch (ucol_strcoll(c, pa, static_cast<int32_t>(a.size()), pb, static_cast<int32_t>(b.size()))) {
    case UCOL_LESS: return -1;
    case UCOL_GREATER: return 1;
    // Different units can still end here: "a01" and "a1" are equal because digits compare by
    // value.
    default: return 0;
  }
}

bool collateSortKey(std::u16string_view text, bool ignoreCase, std::string* key) {
  UCollator* c = threadCollator(ignoreCase);
  key->clear();
  if (!c) return false;
  const char16_t* p = text.empty() ? u"" : text.data();
  const int32_t n = static_cast<int32_t>(text.size());
  // A first guess meant to spare a second call: 3 units get 64 + 12 = 76 bytes. ICU returns the
  // length it needs even when the buffer is too short, so the retry below uses exactly that size.
  key->resize(64 + text.size() * 4);
  int32_t need = ucol_getSortKey(c, p, n, reinterpret_cast<uint8_t*>(key->data()), int32_t(key->size()));
  if (need > int32_t(key->size())) {
    key->resize(size_t(need));
    need = ucol_getSortKey(c, p, n, reinterpret_cast<uint8_t*>(key->data()), int32_t(key->size()));
  }
  if (need <= 0) return false;
  // ICU counts the terminating zero in the length, so need = 10 leaves a key of 9 bytes.
  key->resize(size_t(need - 1));  // without the terminating zero
  return true;
}

std::string collateLocale() { return base().locale; }

// Clones from the process-wide pair, not from the thread's own, so the caller can close the copy
// without touching what collateCompare uses.
UCollator* collatorCopy(bool ignoreCase) {
  const baseCollators& bc = base();
  return cloneOf(ignoreCase ? bc.secondary : bc.tertiary);
}

}  // namespace pf

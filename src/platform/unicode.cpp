// Unicode: case mapping, composition and legacy character sets through ICU.
#include "platform/unicode.h"

#include <unicode/normalizer2.h>
#include <unicode/ucnv.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace pf {

char16_t upperUnit(char16_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? char16_t(c - 32) : c;
  if (c >= 0xD800 && c <= 0xDFFF) return c;
  UChar32 u = u_toupper(c);
  return u <= 0xFFFF ? char16_t(u) : c;
}

char16_t foldUnit(char16_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c;
  if (c >= 0xD800 && c <= 0xDFFF) return c;
  UChar32 u = u_foldCase(c, U_FOLD_CASE_DEFAULT);
  return u <= 0xFFFF ? char16_t(u) : c;
}

bool isAlnumUnit(char16_t c) {
  if (c < 0x80) return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
  if (c >= 0xD800 && c <= 0xDFFF) return true;  // part of a letter beyond the BMP
  return u_isalnum(c);
}

namespace {
const icu::Normalizer2* nfc() {
  static const icu::Normalizer2* n = [] {
    UErrorCode st = U_ZERO_ERROR;
    const icu::Normalizer2* p = icu::Normalizer2::getNFCInstance(st);
    return U_SUCCESS(st) ? p : nullptr;
  }();
  return n;
}
}  // namespace

bool isNfc(std::u16string_view s) {
  bool below = true;
  for (char16_t c : s)
    if (c >= 0x300) {
      below = false;
      break;
    }
  if (below) return true;  // every unit below U+0300 is stable under composition
  const icu::Normalizer2* n = nfc();
  if (!n) return true;
  UErrorCode st = U_ZERO_ERROR;
  icu::UnicodeString in(false, s.data(), static_cast<int32_t>(s.size()));
  bool yes = n->isNormalized(in, st);
  return U_FAILURE(st) || yes;
}

std::u16string composeNfc(std::u16string_view s) {
  const icu::Normalizer2* n = nfc();
  if (!n) return std::u16string(s);
  UErrorCode st = U_ZERO_ERROR;
  icu::UnicodeString in(false, s.data(), static_cast<int32_t>(s.size()));
  icu::UnicodeString out = n->normalize(in, st);
  if (U_FAILURE(st)) return std::u16string(s);
  return std::u16string(out.getBuffer(), static_cast<size_t>(out.length()));
}

std::u16string decodeCharset(const char* charset, std::string_view bytes) {
  if (bytes.empty() || bytes.size() > (1u << 30)) return {};
  UErrorCode st = U_ZERO_ERROR;
  UConverter* c = ucnv_open(charset, &st);
  if (U_FAILURE(st) || !c) return {};
  // A byte never gives more than one unit in the sets this is used for; a
  // second pass takes the size ICU asks for otherwise.
  std::u16string out(bytes.size() + 1, u'\0');
  int32_t n = ucnv_toUChars(c, out.data(), int32_t(out.size()), bytes.data(), int32_t(bytes.size()), &st);
  if (st == U_BUFFER_OVERFLOW_ERROR) {
    st = U_ZERO_ERROR;
    out.assign(size_t(n) + 1, u'\0');
    ucnv_reset(c);
    n = ucnv_toUChars(c, out.data(), int32_t(out.size()), bytes.data(), int32_t(bytes.size()), &st);
  }
  ucnv_close(c);
  if (U_FAILURE(st) && st != U_STRING_NOT_TERMINATED_WARNING) return {};
  out.resize(size_t(n));
  return out;
}

}  // namespace pf

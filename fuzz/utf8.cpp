// Random bytes through the UTF-8 conversions, which take blocks of bytes and
// units at a time: decoded as text (U+FFFD for each invalid subpart) and as
// a file name (each invalid byte escaped), and, read as UTF-16 units,
// encoded; each against a plain walk of one sequence after the other. A
// difference aborts; ASan reports any access outside the buffers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/stringEngine.h"
#include "platform/utf8.h"

namespace {

void mustHold(bool ok) {
  if (!ok) std::abort();
}

std::u16string plainDecode(const uint8_t* p, size_t n, bool escape) {
  std::u16string out;
  for (size_t i = 0; i < n;) {
    const pf::utf8Step st = pf::utf8Next(p + i, n - i);
    if (st.valid && st.codePoint >= 0x10000) {
      out += char16_t(0xD800 + ((st.codePoint - 0x10000) >> 10));
      out += char16_t(0xDC00 + ((st.codePoint - 0x10000) & 0x3FF));
    } else if (st.valid) {
      out += char16_t(st.codePoint);
    } else if (escape) {
      for (uint32_t k = 0; k < st.length; ++k) out += char16_t(0xDC00 + p[i + k]);
    } else {
      out += u'\uFFFD';
    }
    i += st.length;
  }
  return out;
}

std::string plainEncode(std::u16string_view v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    char32_t c = v[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < v.size() && v[i + 1] >= 0xDC00 && v[i + 1] <= 0xDFFF)
      c = 0x10000 + ((c - 0xD800) << 10) + (v[++i] - 0xDC00);
    else if (c >= 0xD800 && c <= 0xDFFF)
      c = 0xFFFD;
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* in, size_t size) {
  // The bytes in a buffer of exactly their size, so any read past them
  // leaves the allocation; repeated to pass the one-pass buffer's size.
  const size_t copies = size && in[0] == 0xFF ? 1 + 3000 / size : 1;
  std::string bytes;
  for (size_t k = 0; k < copies; ++k) bytes.append(reinterpret_cast<const char*>(in), size);
  auto* exact = static_cast<uint8_t*>(std::malloc(bytes.size() ? bytes.size() : 1));
  std::memcpy(exact, bytes.data(), bytes.size());

  strBlock s = strFromUtf8(exact, bytes.size());
  mustHold(std::u16string(strView(s)) == plainDecode(exact, bytes.size(), false));
  strBlock name = strFromFileName(std::string_view(reinterpret_cast<const char*>(exact), bytes.size()));
  mustHold(std::u16string(strView(name)) == plainDecode(exact, bytes.size(), true));
  mustHold(strToFileName(name) == bytes);

  std::u16string units(bytes.size() / 2, u'\0');
  std::memcpy(units.data(), exact, units.size() * 2);
  strBlock u = strFromView(units);
  DA d = strToUtf8(u);
  const std::string want = plainEncode(units);
  mustHold(d.count == want.size() && (want.empty() || std::memcmp(d.data, want.data(), want.size()) == 0));
  mustHold(strViewToUtf8(units) == want);
  mustHold(strUtf8Size(units) == want.size());

  memFreeDA(&d);
  for (strBlock* b : {&s, &name, &u}) memFreeDA(b);
  std::free(exact);
  return 0;
}

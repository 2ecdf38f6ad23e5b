// String markup: entities, URL texts, light XML, titles and RTF.
#include "core/stringMarkup.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>

#include "core/log.h"
#include "platform/hexDigits.h"
#include "platform/unicode.h"

namespace {

using view = std::u16string_view;
constexpr size_t npos = view::npos;

// ---- shared helpers ----------------------------------------------------------------

// A string argument that the routine releases on every path when it is marked.
struct argText {
  explicit argText(strBlock s) : b(s) {}
  ~argText() { strFreeIfTemp(&b); }
  argText(const argText&) = delete;
  argText& operator=(const argText&) = delete;
  view v() const { return strView(b); }
  strBlock b;
};

// Replaces the text of an allocated block (the view must not point into the
// block). False, with the old text kept, when the buffer cannot grow.
bool setText(strBlock* s, view v) {
  uint64_t bytes = uint64_t(v.size()) * 2;
  if (!memDAHasData(s)) {
    if (strInit(s, v.size()) != stOk) return false;
  } else if (bytes > s->capacity) {
    if (memResize(s, bytes + 20) != stOk) return false;
  }
  if (bytes) std::memcpy(s->data, v.data(), bytes);
  if (bytes > s->count) memStatsCount(memStatsAdd, 0, 0, 0, bytes - s->count);
  else if (bytes < s->count) memStatsCount(memStatsSub, 0, 0, 0, s->count - bytes);
  s->count = bytes;
  memResetDACache(s);
  return true;
}

// A block made by the routine itself, released when it goes out of scope.
struct owned {
  explicit owned(DA d) : b{d} {}
  ~owned() { memFreeDA(&b); }
  owned(const owned&) = delete;
  owned& operator=(const owned&) = delete;
  strBlock b;
};

inline bool holdsText(const strBlock* s) { return s && strLength(*s) > 0; }

void putCodePoint(std::u16string& out, char32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out.push_back(char16_t(0xD800 + (cp >> 10)));
    out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(char16_t(cp));
  }
}

inline int hexValue(char16_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

inline bool isDigit(char16_t c) { return c >= '0' && c <= '9'; }

// Case-insensitive match of an ASCII word at a position.
bool matchesNoCase(view t, size_t at, view word) {
  if (at > t.size() || t.size() - at < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (pf::foldUnit(t[at + i]) != pf::foldUnit(word[i])) return false;
  return true;
}

// ---- entities ----------------------------------------------------------------------

const char16_t* basicEntity(char16_t c) {
  switch (c) {
    case u'"': return u"&quot;";
    case u'&': return u"&amp;";
    case u'\'': return u"&apos;";
    case u'<': return u"&lt;";
    case u'>': return u"&gt;";
    default: return nullptr;
  }
}

const char16_t* namedEntity(char16_t c) {
  if (const char16_t* e = basicEntity(c)) return e;
  switch (c) {
    case 0x00A1: return u"&iexcl;";
    case 0x00A2: return u"&cent;";
    case 0x00A3: return u"&pound;";
    case 0x00A7: return u"&sect;";
    case 0x00A9: return u"&copy;";
    case 0x00AB: return u"&laquo;";
    case 0x00AE: return u"&reg;";
    case 0x00B0: return u"&deg;";
    case 0x00B1: return u"&plusmn;";
    case 0x00B6: return u"&para;";
    case 0x00B7: return u"&middot;";
    case 0x00BB: return u"&raquo;";
    case 0x00BC: return u"&frac14;";
    case 0x00BD: return u"&frac12;";
    case 0x00BE: return u"&frac34;";
    case 0x00C9: return u"&Eacute;";
    case 0x00E1: return u"&aacute;";
    case 0x00E9: return u"&eacute;";
    case 0x2013: return u"&ndash;";
    case 0x2014: return u"&mdash;";
    case 0x2018: return u"&lsquo;";
    case 0x2019: return u"&rsquo;";
    case 0x201A: return u"&sbquo;";
    case 0x201C: return u"&ldquo;";
    case 0x201D: return u"&rdquo;";
    case 0x201E: return u"&bdquo;";
    case 0x2020: return u"&dagger;";
    case 0x2021: return u"&Dagger;";
    case 0x2022: return u"&bull;";
    case 0x2026: return u"&hellip;";
    case 0x2032: return u"&prime;";
    case 0x2033: return u"&Prime;";
    case 0x20AC: return u"&euro;";
    case 0x2122: return u"&trade;";
    case 0x2153: return u"&frac13;";
    case 0x2248: return u"&asymp;";
    case 0x2260: return u"&ne;";
    case 0x2264: return u"&le;";
    case 0x2265: return u"&ge;";
    default: return nullptr;
  }
}

// The element-text escapes: only what could end a text or start markup.
const char16_t* textEntity(char16_t c) {
  switch (c) {
    case u'&': return u"&amp;";
    case u'<': return u"&lt;";
    case u'>': return u"&gt;";
    default: return nullptr;
  }
}

// The encoder walk: entityOf gives a character's entity or null, and
// dropControls drops control characters other than LF and CR. Runs of plain
// characters are copied whole.
void encodeWith(std::u16string& out, view v, const char16_t* (*entityOf)(char16_t), bool dropControls) {
  size_t from = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    char16_t c = v[i];
    bool drop = dropControls && c < 0x20 && c != u'\n' && c != u'\r';
    const char16_t* e = drop ? nullptr : entityOf(c);
    if (!drop && !e) continue;
    out.append(v, from, i - from);
    if (e) out += e;
    from = i + 1;
  }
  out.append(v, from);
}

// The long encoding (full) or the five markup characters.
void encodeInto(std::u16string& out, view v, bool full) { encodeWith(out, v, full ? namedEntity : basicEntity, full); }

// The long encoding for XML: the named set as decimal references, and what
// XML does not allow as U+FFFD.
void encodeXmlInto(std::u16string& out, view v) {
  for (size_t i = 0; i < v.size(); ++i) {
    const char16_t c = v[i];
    if (c < 0x20 && c != u'\n' && c != u'\r') continue;
    if (const char16_t* e = basicEntity(c)) {
      out += e;
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < v.size() && v[i + 1] >= 0xDC00 && v[i + 1] <= 0xDFFF) {
      out += c;
      out += v[++i];
    } else if ((c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF) {
      out += u'\uFFFD';
    } else if (namedEntity(c)) {
      char16_t digits[8];
      size_t n = 0;
      for (uint32_t x = c; x; x /= 10) digits[n++] = char16_t(u'0' + x % 10);
      out += u"&#";
      while (n) out += digits[--n];
      out += u';';
    } else {
      out += c;
    }
  }
}

void encodeInPlace(strBlock* s, bool full) {
  if (!holdsText(s)) return;
  std::u16string out;
  out.reserve(strLength(*s) + 16);
  encodeInto(out, strView(*s), full);
  setText(s, out);
}

// What an entity stands for: a code point, or removal.
constexpr char32_t entRemove = 0xFFFFFFFF;

struct namedRef {
  const char16_t* name;
  char32_t cp;
};
constexpr namedRef kNamed[] = {
    {u"amp", u'&'},          {u"gt", u'>'},         {u"lt", u'<'},          {u"quot", u'"'},
    {u"apos", u'\''},        {u"copy", 0xA9},       {u"mdash", 0x2014},     {u"nbsp", u' '},
    {u"iexcl", 0xA1},        {u"cent", 0xA2},       {u"pound", 0xA3},       {u"sect", 0xA7},
    {u"laquo", 0xAB},        {u"raquo", 0xBB},      {u"reg", 0xAE},         {u"deg", 0xB0},
    {u"plusmn", 0xB1},       {u"para", 0xB6},       {u"middot", 0xB7},      {u"frac14", 0xBC},
    {u"frac12", 0xBD},       {u"half", 0xBD},       {u"frac34", 0xBE},      {u"ndash", 0x2013},
    {u"lsquo", 0x2018},      {u"rsquo", 0x2019},    {u"sbquo", 0x201A},     {u"ldquo", 0x201C},
    {u"rdquo", 0x201D},      {u"bdquo", 0x201E},    {u"dagger", 0x2020},    {u"Dagger", 0x2021},
    {u"bull", 0x2022},       {u"hellip", 0x2026},   {u"euro", 0x20AC},      {u"trade", 0x2122},
    {u"frac13", 0x2153},     {u"prime", 0x2032},    {u"Prime", 0x2033},     {u"asymp", 0x2248},
    {u"ne", 0x2260},         {u"le", 0x2264},       {u"ge", 0x2265},        {u"eacute", 0xE9},
    {u"aacute", 0xE1},       {u"Eacute", 0xC9},     {u"ZeroWidthSpace", entRemove},
    {u"shy", entRemove},
};

// Numeric references: a non-breaking space reads as a blank, the soft hyphen
// and the zero-width space go, as their names do.
char32_t numericMeaning(char32_t cp) {
  if (cp == 0xA0) return u' ';
  if (cp == 0xAD || cp == 0x200B) return entRemove;
  return cp;
}

// The entity whose "&" is at i: its length (0 when none) and meaning.
size_t parseEntity(view t, size_t i, char32_t* meaning) {
  constexpr size_t longest = 32;  // "&#x" with leading zeros, or the longest name
  size_t semi = t.substr(i + 1, longest).find(u';');  // bounded: a text of lone "&" stays linear
  if (semi == npos) return 0;
  size_t end = i + 1 + semi;
  view body = t.substr(i + 1, end - i - 1);
  if (body.empty()) return 0;
  if (body[0] == u'#') {
    bool hex = body.size() > 1 && (body[1] == u'x' || body[1] == u'X');
    size_t d = hex ? 2 : 1;
    if (d >= body.size()) return 0;
    char32_t cp = 0;
    for (; d < body.size(); ++d) {
      int v = hex ? hexValue(body[d]) : (isDigit(body[d]) ? body[d] - '0' : -1);
      if (v < 0) return 0;
      cp = cp * (hex ? 16 : 10) + char32_t(v);
      if (cp > 0x10FFFF) return 0;
    }
    if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    *meaning = numericMeaning(cp);
    return end - i + 1;
  }
  for (const namedRef& r : kNamed)
    if (body == r.name) {
      *meaning = r.cp;
      return end - i + 1;
    }
  return 0;
}

void decodeInto(std::u16string& out, view t, entityDecoding mode) {
  for (size_t i = 0; i < t.size();) {
    char16_t c = t[i];
    if (c == u'\\' && mode == entityDecoding::backslashKeeps) {  // the escape keeps the next character, an entity included
      out.append(t.substr(i, 2));
      i += 2;
      continue;
    }
    char32_t m;
    size_t n = c == u'&' ? parseEntity(t, i, &m) : 0;
    if (!n) {
      out.push_back(c);
      ++i;
      continue;
    }
    if (m != entRemove) putCodePoint(out, m);
    i += n;
  }
}

std::u16string decoded(view t, entityDecoding mode) {
  std::u16string out;
  out.reserve(t.size());
  decodeInto(out, t, mode);
  return out;
}

// ---- light XML: finding markup -------------------------------------------------------

enum class tagForm { plain, attrs, either, closing };

// Position of the first "<" t ">" / "<" t " " / either / "</" t ">" at or
// after from; npos when none.
size_t findTag(view t, view name, size_t from, tagForm form) {
  if (name.empty()) return npos;
  bool closing = form == tagForm::closing;
  size_t need = 1 + (closing ? 1 : 0) + name.size() + 1;
  for (size_t p = t.find(u'<', from); p != npos && t.size() - p >= need; p = t.find(u'<', p + 1)) {
    size_t q = p + 1;
    if (closing) {
      if (t[q] != u'/') continue;
      ++q;
    }
    if (t.compare(q, name.size(), name) != 0) continue;
    char16_t e = t[q + name.size()];
    switch (form) {
      case tagForm::plain:
      case tagForm::closing:
        if (e == u'>') return p;
        break;
      case tagForm::attrs:
        if (e == u' ') return p;
        break;
      case tagForm::either:
        if (e == u'>' || e == u' ') return p;
        break;
    }
  }
  return npos;
}

inline bool isAttrForm(view t, view name, size_t at) { return t[at + 1 + name.size()] == u' '; }

// Offset of a start position; npos for a negative one or one beyond the text.
inline size_t startAt(view t, int64_t start) {
  return (start < 0 || uint64_t(start) > t.size()) ? npos : size_t(start);
}

// What a writer does with the value.
enum class valueMode {
  raw,      // markup the program built: as it stands, on its own line when it is an element
  text,     // a text: & < > encoded, so that it stays text
  entities,    // strEncodeEntities, HTML names
  entitiesXml  // strEncodeEntities, decimal references
};

// One element: "<t" [" " attributes] ">" [LF] value "</t>" LF.
std::u16string elementOf(view value, view tag, const strBlock* attributes, valueMode mode) {
  std::u16string e;
  e.reserve(value.size() + 2 * tag.size() + 8 + (attributes ? strLength(*attributes) : 0));
  e += u'<';
  e += tag;
  if (attributes) {
    e += u' ';
    e += strView(*attributes);
  }
  e += u'>';
  switch (mode) {
    case valueMode::raw:
      if (!value.empty() && value[0] == u'<' && value.find(u'>') != npos) e += u'\n';
      e += value;
      break;
    case valueMode::text: encodeWith(e, value, textEntity, false); break;
    case valueMode::entities:
    case valueMode::entitiesXml:
      // A text that begins with markup starts on a line of its own.
      if (!value.empty() && value[0] == u'<') e += u'\n';
      if (mode == valueMode::entities) encodeInto(e, value, true);
      else encodeXmlInto(e, value);
      break;
  }
  e += u"</";
  e += tag;
  e += u">\n";
  return e;
}

// Releases a block handed to a writer, unless it is the target itself (whose
// buffer the writer may have moved) or was released already. True when it
// was released.
bool releaseHanded(strBlock* s, bool freeFlag, const uint8_t* own, const uint8_t* released) {
  if (s->data && (s->data == own || s->data == released)) return false;
  return strFreeIfTemp(s, freeFlag);
}

void writeElement(strBlock* target, strBlock value, strBlock tag, bool freeValue, strBlock* attributes,
                  bool freeAttributes, valueMode mode) {
  argText t(tag);
  const uint8_t* own = target ? target->data : nullptr;
  if (target) strAppendView(target, elementOf(strView(value), t.v(), attributes, mode));
  const uint8_t* v = value.data;
  const uint8_t* released = releaseHanded(&value, freeValue, own, nullptr) ? v : nullptr;
  if (attributes) releaseHanded(attributes, freeAttributes, own, released);
}

std::u16string decimal(uint64_t v) {
  char16_t buf[20];
  size_t i = sizeof buf / sizeof buf[0];
  do {
    buf[--i] = char16_t(u'0' + v % 10);
    v /= 10;
  } while (v);
  return std::u16string(buf + i, buf + sizeof buf / sizeof buf[0]);
}

}  // namespace

// ---- entities ----------------------------------------------------------------------

void strEncodeBasicEntities(strBlock* s) { encodeInPlace(s, false); }

void strEncodeEntities(strBlock* s, entityEncoding mode) {
  if (mode == entityEncoding::htmlNames) {
    encodeInPlace(s, true);
    return;
  }
  if (!holdsText(s)) return;
  std::u16string out;
  out.reserve(strLength(*s) + 16);
  encodeXmlInto(out, strView(*s));
  setText(s, out);
}

void strDecodeEntities(strBlock* s, entityDecoding mode) {
  if (!holdsText(s)) return;
  view t = strView(*s);
  if (t.find(u'&') == npos) return;
  setText(s, decoded(t, mode));
}

void strDecodeOwnEntities(strBlock* s) { strDecodeEntities(s, entityDecoding::plain); }

// ---- URL texts -----------------------------------------------------------------------

namespace {

std::u16string urlUnescaped(view t) {
  std::u16string out;
  out.reserve(t.size());
  std::string bytes;
  for (size_t i = 0; i < t.size();) {
    // A run of escapes is one byte sequence, so that a character written as
    // several UTF-8 bytes comes back whole.
    while (i + 2 < t.size() && t[i] == u'%' && hexValue(t[i + 1]) >= 0 && hexValue(t[i + 2]) >= 0) {
      bytes.push_back(char(hexValue(t[i + 1]) * 16 + hexValue(t[i + 2])));
      i += 3;
    }
    if (!bytes.empty()) {
      // Bytes outside UTF-8 come out of the lossless decoder as U+DC80..U+DCFF;
      // each stands for the Latin-1 character of its byte.
      strBlock run = strFromFileName(bytes);
      for (char16_t c : strView(run)) out.push_back(c >= 0xDC80 && c <= 0xDCFF ? char16_t(c - 0xDC00) : c);
      memFreeDA(&run);
      bytes.clear();
      continue;
    }
    out.push_back(t[i++]);
  }
  return out;
}

}  // namespace

void strUrlUnescapeInPlace(strBlock* s) {
  if (!holdsText(s)) return;
  view t = strView(*s);
  if (t.find(u'%') == npos) return;
  setText(s, urlUnescaped(t));
}

strBlock strUrlUnescape(const strBlock& s) {
  if (strLength(s) == 0) return strBlock{};
  return strFromView(urlUnescaped(strView(s)));
}

void strUrlEscapeInPlace(strBlock* s) {
  if (!holdsText(s)) return;
  DA utf8 = strToUtf8(*s);
  if (!utf8.data) return;
  const auto& hex = hexDigitsUpper;
  std::u16string out;
  out.reserve(utf8.count * 3);
  for (uint64_t i = 0; i < utf8.count; ++i) {
    uint8_t b = utf8.data[i];
    bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
                      b == '.' || b == '_' || b == '~';
    if (unreserved) {
      out.push_back(char16_t(b));
    } else {
      out.push_back(u'%');
      out.push_back(hex[b >> 4]);
      out.push_back(hex[b & 15]);
    }
  }
  memFreeDA(&utf8);
  setText(s, out);
}

// ---- light XML: readers ----------------------------------------------------------------

strBlock xmlAttributeValue(const strBlock& text, strBlock name) {
  argText n(name);
  view t = strView(text), nm = n.v();
  if (nm.empty() || t.empty()) return strBlock{};
  for (char16_t quote : {u'"', u'\''}) {
    std::u16string pattern(nm);
    pattern += u'=';
    pattern += quote;
    for (size_t p = t.find(pattern); p != npos; p = t.find(pattern, p + 1)) {
      char16_t before = p ? t[p - 1] : u' ';
      if (before != u' ' && before != u'\t' && before != u'\n' && before != u'\r') continue;
      size_t v = p + pattern.size();
      size_t e = t.find(quote, v);
      // An unclosed value is no value; the other quoting is not tried then.
      return e == npos ? strBlock{} : strFromView(t.substr(v, e - v));
    }
  }
  return strBlock{};
}

strBlock xmlElementText(const strBlock& text, strBlock tag, bool decode, int64_t start, strBlock* attributes,
                        bool strict, bool* found, entityDecoding mode) {
  argText tg(tag);
  if (found) *found = false;
  view t = strView(text), name = tg.v();
  size_t from = startAt(t, start);
  if (from == npos || name.empty()) return strBlock{};

  // One walk finds the first start tag of either form. The plain form wins,
  // unless the attributes are wanted and the other form comes first, or there
  // is no plain start tag at all.
  size_t c = findTag(t, name, from, tagForm::either);
  if (c == npos) return strBlock{};
  bool withAttrs = isAttrForm(t, name, c);
  if (withAttrs && !attributes) {
    size_t plain = findTag(t, name, c, tagForm::plain);
    if (plain != npos) {
      c = plain;
      withAttrs = false;
    }
  }
  size_t body;
  if (withAttrs) {
    size_t h = t.find(u'>', c + name.size() + 2);
    if (h == npos) return strBlock{};  // a start tag cut off by the end of the text
    if (attributes) {
      size_t a = c + name.size() + 2;
      view attrs = t.substr(a, h - a);
      *attributes = decode ? strFromView(decoded(attrs, mode)) : strFromView(attrs);
    }
    if (found) *found = true;
    if (t[h - 1] == u'/') return strFromView(view());  // an empty element
    body = h + 1;
  } else {
    if (found) *found = true;
    body = c + name.size() + 2;
  }

  // The closing tag is looked for behind the start tag, so that one inside
  // an attribute value cannot end the element before it begins.
  size_t f = findTag(t, name, body, tagForm::closing);
  if (f == npos) {
    if (strict || t.size() - c >= 2048) return strBlock{};
    f = t.size();
  }
  view v = t.substr(body, f - body);
  return decode ? strFromView(decoded(v, mode)) : strFromView(v);
}

strBlock xmlNthElementText(const strBlock& text, strBlock tag, uint32_t n, int64_t* position, strBlock* attributes) {
  argText tg(tag);
  view t = strView(text), name = tg.v();
  if (n == 0 || name.empty()) return strBlock{};
  size_t pos = startAt(t, position ? *position : 0);
  if (pos == npos) return strBlock{};
  size_t at = npos;
  for (uint32_t i = 0; i < n; ++i) {
    at = findTag(t, name, pos, tagForm::either);
    if (at == npos) return strBlock{};
    pos = at + name.size() + 2;
  }
  if (position) *position = int64_t(at);
  size_t h = t.find(u'>', at + name.size() + 1);
  if (h == npos) return strBlock{};
  bool withAttrs = isAttrForm(t, name, at);
  if (attributes) {
    size_t a = at + name.size() + 2;
    *attributes = strFromView(withAttrs ? t.substr(a, h - a) : view());
  }
  if (withAttrs && t[h - 1] == u'/') return strFromView(view());
  size_t f = findTag(t, name, h + 1, tagForm::closing);
  if (f == npos) return strBlock{};
  return strFromView(t.substr(h + 1, f - h - 1));
}

void xmlForEachElement(const strBlock& text, strBlock tag, xmlElementFn callback, void* user) {
  argText tg(tag);
  view t = strView(text), name = tg.v();
  if (!callback || name.empty()) return;
  strBlock element{};  // one buffer lent to every call
  for (size_t pos = 0;;) {
    size_t s = findTag(t, name, pos, tagForm::plain);
    if (s == npos) break;
    size_t body = s + name.size() + 2;
    size_t f = findTag(t, name, body, tagForm::closing);
    if (f == npos) break;
    if (!setText(&element, t.substr(body, f - body))) break;
    callback(element, user);
    pos = f + name.size() + 3;
  }
  memFreeDA(&element);
}

namespace {

// The span of the first element from `from`: false when there is none;
// end npos when its closing tag is missing.
bool spanOf(view t, view name, size_t from, size_t* start, size_t* end) {
  size_t g = findTag(t, name, from, tagForm::plain);
  size_t body;
  if (g != npos) {
    body = g + name.size() + 2;
  } else {
    g = findTag(t, name, from, tagForm::attrs);
    if (g == npos) return false;
    size_t h = t.find(u'>', g + name.size() + 2);
    if (h != npos && t[h - 1] == u'/') {
      *start = g;
      *end = h + 1;
      return true;
    }
    body = h == npos ? t.size() : h + 1;
  }
  size_t f = findTag(t, name, body, tagForm::closing);
  *start = g;
  *end = f == npos ? npos : f + name.size() + 3;
  return true;
}

}  // namespace

bool xmlElementSpan(const strBlock& text, strBlock tag, int64_t start, int64_t* startOut, int64_t* endOut) {
  argText tg(tag);
  view t = strView(text);
  size_t from = startAt(t, start), s = 0, e = 0;
  bool ok = from != npos && spanOf(t, tg.v(), from, &s, &e);
  if (startOut) *startOut = ok ? int64_t(s) : -1;
  if (endOut) *endOut = ok ? (e == npos ? -1 : int64_t(e)) : 0;
  return ok;
}

FDA xmlPlistStringArray(const strBlock& text, strBlock key) {
  argText k(key);
  FDA f{};
  view t = strView(text);
  size_t at = k.v().empty() ? npos : t.find(k.v());
  if (at == npos) return f;
  strBlock arrayTag = strFromView(u"array", true), stringTag = strFromView(u"string");
  owned array{xmlElementText(text, arrayTag, false, int64_t(at), nullptr, true, nullptr)};
  if (strLength(array.b) == 0 || memInitFDA(&f, 10, true) != stOk) {
    memFreeDA(&stringTag);
    return FDA{};
  }
  int64_t pos = 0;
  for (uint32_t id = 0;; ++id) {
    // n = 2 from the previous element's position is the next one.
    owned s{xmlNthElementText(array.b, stringTag, id == 0 ? 1 : 2, &pos, nullptr)};
    if (strIsEmpty(s.b) == -1) break;
    strDecodeEntities(&s.b, entityDecoding::plain);
    owned utf8{strToUtf8(s.b)};
    if (memAFDae(&f, id, 0, uint32_t(utf8.b.count), utf8.b.data) != stOk) break;
  }
  memFreeDA(&stringTag);
  return f;
}

// ---- light XML: writers ------------------------------------------------------------------

void xmlWrapElement(strBlock* content, strBlock tag) {
  argText tg(tag);
  if (!content) return;
  std::u16string e;
  view c = strView(*content), name = tg.v();
  e.reserve(c.size() + 2 * name.size() + 6);
  e += u'<';
  e += name;
  e += u'>';
  e += c;
  e += u"</";
  e += name;
  e += u">\n";
  setText(content, e);
}

void xmlWriteElement(strBlock* target, strBlock value, strBlock tag, bool freeValue, strBlock* attributes,
                     bool freeAttributes) {
  writeElement(target, value, tag, freeValue, attributes, freeAttributes, valueMode::text);
}

void xmlWriteElementRaw(strBlock* target, strBlock value, strBlock tag, bool freeValue, strBlock* attributes,
                        bool freeAttributes) {
  writeElement(target, value, tag, freeValue, attributes, freeAttributes, valueMode::raw);
}

void xmlWriteElementEncoded(strBlock* target, strBlock value, strBlock tag, bool freeValue, entityEncoding mode) {
  writeElement(target, value, tag, freeValue, nullptr, false,
               mode == entityEncoding::xmlNumeric ? valueMode::entitiesXml : valueMode::entities);
}

void xmlWriteElementU64(strBlock* target, uint64_t number, strBlock tag) {
  argText tg(tag);
  if (target) strAppendView(target, elementOf(decimal(number), tg.v(), nullptr, valueMode::raw));
}

void xmlPrependElement(strBlock* target, strBlock value, strBlock tag) {
  argText tg(tag);
  const uint8_t* own = target ? target->data : nullptr;
  if (target) strPrepend(target, strFromView(elementOf(strView(value), tg.v(), nullptr, valueMode::text), true));
  releaseHanded(&value, false, own, nullptr);
}

void xmlPrependElementU32(strBlock* target, uint32_t number, strBlock tag) {
  argText tg(tag);
  if (target) strPrepend(target, strFromView(elementOf(decimal(number), tg.v(), nullptr, valueMode::raw), true));
}

void xmlReplaceElement(strBlock* text, strBlock newText, strBlock tag) {
  argText tg(tag);
  strBlock fresh = newText;
  if (text) {
    view t = strView(*text);
    size_t s, e;
    if (spanOf(t, tg.v(), 0, &s, &e)) {
      if (e == npos) e = t.size();
      std::u16string out(t.substr(0, s));
      out += elementOf(strView(fresh), tg.v(), nullptr, valueMode::text);
      out += t.substr(e);
      setText(text, out);
    }
  }
  memFreeDA(&fresh);
}

void xmlRemoveElement(strBlock* text, strBlock tag) {
  argText tg(tag);
  if (!text) return;
  view t = strView(*text);
  size_t s, e;
  if (!spanOf(t, tg.v(), 0, &s, &e)) return;
  if (e == npos) e = t.size();
  std::u16string out(t.substr(0, s));
  out += t.substr(e);
  setText(text, out);
}

void strStripTags(strBlock* text, int64_t limit) {
  if (!holdsText(text)) return;
  view t = strView(*text);
  size_t n = t.find(u'<');
  if (n == npos) return;
  std::u16string out(t.substr(0, n));
  for (;;) {
    // One run: the tag, and every tag that follows it directly.
    size_t h = t.find(u'>', n);
    size_t end = h == npos ? t.size() : h + 1;
    while (end < t.size() && t[end] == u'<') {
      h = t.find(u'>', end);
      end = h == npos ? t.size() : h + 1;
    }
    size_t next = t.find(u'<', end);
    // Positions count in the text as it is after the removals so far.
    bool stop = next == npos || (limit != -1 && int64_t(out.size() + (next - end)) > limit + 10);
    if (stop) {
      out += t.substr(end);
      break;
    }
    out += t.substr(end, next - end);
    n = next;
  }
  setText(text, out);
}

// ---- video titles --------------------------------------------------------------------------

namespace {

constexpr const char16_t* titleQualityTags[] = {
    u"2160p",  u"1080p",  u"720p",  u"480p",  u"540p", u"360p",  u"WEB-DL", u"web.dl", u"webrip",   u"HDRip",
    u"DVDRip", u"BRRip",  u"BluRay", u"web",  u"DVDScr", u"H.264", u"H264", u"x264",   u"x265",     u"hevc",
    u"AAC",    u"AC-3",   u"DD5.1", u"DD2.0", u"DUBBED", u"XVID",  u"AC3",  u"SUBBED", u"ENSUBBED",
};
constexpr const char16_t* titleEditionTags[] = {
    u"REMASTERED", u"EXTENDED", u"GERMAN", u"JAPANESE", u"limited", u"iNTERNAL", u"UNRATED", u"repack", u"proper",
};

// The value of a four-character window read as the C library's strtoul reads
// its 8-bit text: leading white space, an optional sign, then digits.
uint64_t windowValue(view w) {
  size_t i = 0;
  while (i < w.size() && (w[i] == u' ' || (w[i] >= u'\t' && w[i] <= u'\r'))) ++i;
  bool negative = false;
  if (i < w.size() && (w[i] == u'+' || w[i] == u'-')) negative = w[i++] == u'-';
  uint64_t v = 0;
  for (; i < w.size() && isDigit(w[i]); ++i) v = v * 10 + (w[i] - u'0');
  return negative && v ? UINT64_MAX : v;  // a negated value wraps far out of every range
}

// The first position of the tag as a whole word, case ignored; npos when none.
size_t findWord(view t, view tag) {
  if (tag.size() > t.size()) return npos;
  for (size_t p = 0; p + tag.size() <= t.size(); ++p) {
    if (p > 0 && pf::isAlnumUnit(t[p - 1])) continue;
    size_t e = p + tag.size();
    if (e < t.size() && pf::isAlnumUnit(t[e])) continue;
    if (matchesNoCase(t, p, tag)) return p;
  }
  return npos;
}

template <size_t N>
size_t firstOf(view t, const char16_t* const (&tags)[N]) {
  size_t best = npos;
  for (const char16_t* tag : tags) best = std::min(best, findWord(t, tag));
  return best;
}

}  // namespace

int64_t strFindYear(const strBlock& text, uint32_t* year) {
  if (year) *year = 0xFFFFFFFFu;
  view t = strView(text);
  if (t.size() < 5) return -1;  // no peek of five characters, so no year
  for (int64_t s = int64_t(t.size()) - 4; s >= 0;) {
    size_t peek = size_t(s) + 4 < t.size() ? 5 : 4;
    char16_t last = t[size_t(s) + peek - 1];
    if (last == u'p' || last == u'P') {
      s -= 3;  // a resolution such as 1080p: its window and the two before it
      continue;
    }
    uint64_t v = windowValue(t.substr(size_t(s), 4));
    if (v > 1100 && v < 2100) {
      if (year) *year = uint32_t(v);
      return s;
    }
    --s;
  }
  return -1;
}

void strCleanMovieTitle(strBlock* title, bool keepYear) {
  if (!holdsText(title)) return;
  std::u16string t(strView(*title));
  int64_t y = strFindYear(*title, nullptr);
  size_t tag = firstOf(t, titleQualityTags);
  if (y >= 0 || tag != npos) tag = std::min(tag, firstOf(t, titleEditionTags));
  size_t cut = npos;
  if (y >= 0 && !keepYear) cut = size_t(y);
  else if (y >= 0 && tag != npos && tag < size_t(y)) cut = size_t(y) + 4;
  else cut = tag;
  if (cut != npos && cut < t.size()) t.resize(cut);
  for (char16_t& c : t)
    if (c == u'.' || c == u'_') c = u' ';
  while (!t.empty() && t.back() == u' ') t.pop_back();
  setText(title, t);
}

// ---- RTF -------------------------------------------------------------------------------------

namespace {

bool followsWord(view t, size_t c, view word) { return c >= word.size() && matchesNoCase(t, c - word.size(), word); }

// A \'hh escape at c: the character of the byte (RTF text is in the ANSI code
// page), or 0.
char16_t hexEscapeAt(view t, size_t c) {
  if (c + 3 >= t.size() || t[c + 1] != u'\'') return 0;
  int hi = hexValue(t[c + 2]), lo = hexValue(t[c + 3]);
  if (hi < 0 || lo < 0) return 0;
  return strAnsiToWideChar(uint8_t(hi * 16 + lo));
}

// A \uN escape at c: true with the unit and the position behind the number
// and its delimiting blank.
bool unicodeEscapeAt(view t, size_t c, char16_t* unit, size_t* next) {
  size_t i = c + 2;
  if (i >= t.size() || t[c + 1] != u'u') return false;
  bool negative = t[i] == u'-';
  if (negative) ++i;
  if (i >= t.size() || !isDigit(t[i])) return false;
  int64_t v = 0;
  for (; i < t.size() && isDigit(t[i]); ++i)
    if (v < 100000) v = v * 10 + (t[i] - u'0');
  if (negative) v = -v;
  *unit = char16_t(v < 0 ? v + 65536 : v);
  if (i < t.size() && t[i] == u' ') ++i;
  *next = i;
  return true;
}

// Skips the n fallback characters that follow a \uN (each a \'hh or one
// character; line breaks of the source do not count).
size_t skipFallback(view t, size_t c, uint32_t n) {
  while (n && c < t.size()) {
    char16_t ch = t[c];
    if (ch == u'\r' || ch == u'\n') {
      ++c;
      continue;
    }
    if (ch == u'\\') {
      if (!hexEscapeAt(t, c)) break;
      c += 4;
    } else if (ch == u'{' || ch == u'}') {
      break;
    } else {
      ++c;
    }
    --n;
  }
  return c;
}

}  // namespace

strBlock strRtfToText(strBlock rtf, uint32_t maxChars) {
  argText src(rtf);
  view t = src.v();
  std::u16string out;
  if (t.size() <= 3) return strFromView(out);
  auto began = std::chrono::steady_clock::now();
  size_t c = t.find(u"\\pard");
  if (c == npos || c == 0) return strFromView(out);

  const bool limited = maxChars != 0xFFFFFFFFu;
  bool inWord = false, afterOpen = false, afterClose = false, swallow = false;
  auto clearAll = [&] { inWord = afterOpen = afterClose = swallow = false; };
  enum { none, hyperlink, segment } abort = none;
  size_t abortAt = 0;
  uint32_t fallbackChars = 1;  // \ucN: characters that follow each \uN for readers without Unicode

  while (c < t.size()) {
    char16_t ch = t[c];
    if (ch == u'\\') {
      char16_t next = c + 1 < t.size() ? t[c + 1] : 0;
      if (next == u'{' || next == u'}' || next == u'\\') {
        out.push_back(next);
        clearAll();
        c += 2;
        continue;
      }
      char16_t decodedUnit = hexEscapeAt(t, c);
      size_t after = c + 4;
      if (decodedUnit || unicodeEscapeAt(t, c, &decodedUnit, &after)) {
        if (t[c + 1] == u'u') after = skipFallback(t, after, fallbackChars);
        if (decodedUnit) out.push_back(decodedUnit);
        clearAll();
        c = after;
        if (limited && out.size() >= maxChars) break;
        continue;
      }
      if (matchesNoCase(t, c, u"\\uc") && c + 3 < t.size() && isDigit(t[c + 3])) {
        uint32_t n = 0;
        for (size_t i = c + 3; i < t.size() && isDigit(t[i]) && n < 100; ++i) n = n * 10 + (t[i] - u'0');
        fallbackChars = std::min<uint32_t>(n, 16);
      }
      swallow = inWord = true;
    } else if (ch == u'{') {
      swallow = afterOpen = true;
    } else if (ch == u'}') {
      swallow = afterClose = true;
    } else if (ch == u' ') {
      // Behind these words comes hexadecimal data, which stays skipped.
      if (!followsWord(t, c, u"\\datafield") && !followsWord(t, c, u"\\datastore"))
        inWord = afterOpen = afterClose = false;
    }

    struct mark {
      const char16_t* word;
      const char16_t* written;
    };
    static constexpr mark marks[] = {
        {u"\\par ", u"\r\n"}, {u"\\pard", u"\r\n"}, {u"\\row ", u"\r\n"}, {u"\\tab ", u"  "}, {u"\\cell ", u"  "},
    };
    bool matched = false;
    for (const mark& m : marks) {
      if (!matchesNoCase(t, c, m.word)) continue;
      if (m.word[4] == u'd' && matchesNoCase(t, c, u"\\pardeftab")) continue;
      out += m.written;
      clearAll();
      c += 5;
      matched = true;
      break;
    }
    if (matched) continue;
    if (matchesNoCase(t, c, u"HYPERLINK")) {
      // Only the next 20 characters are looked at: a document full of the
      // word without quotes must not cost a search to its end each time.
      if (t.substr(c + 9, 20).find(u'"') == npos) {
        ++c;
        continue;
      }
      size_t close = t.find(u'}', c);
      if (close == npos) {
        abort = hyperlink;
        abortAt = c;
        break;
      }
      c = close + 1;
      continue;
    }
    if (matchesNoCase(t, c, u"\\latentstyles") || matchesNoCase(t, c, u"\\colorschememapping") ||
        matchesNoCase(t, c, u"\\themedata")) {
      size_t close = t.find(u'}', c);
      if (close == npos || close - c > 20) {
        abort = segment;
        abortAt = c;
        break;
      }
      c = close + 1;
      continue;
    }

    if (!inWord && !afterOpen && !afterClose && ch != u'\r' && ch != u'\n') {
      if (swallow) swallow = false;
      else out.push_back(ch);
    }
    if (limited && out.size() >= maxChars) break;
    ++c;
  }

  int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count();
  if (abort != none) {
    logMsg(logDetail,
           abort == hyperlink ? "incomplete RTF hyperlink encountered! aborting..."
                              : "incomplete RTF segment encountered! aborting...",
           int64_t(abortAt), stInvalid, LOGSRC, __LINE__);
    logMsg(logDetail, "errors encountered in RTF...", int64_t(t.size()), ms, LOGSRC, __LINE__);
  } else {
    logMsg(logDetail, "processed RTF...", int64_t(t.size()), ms, LOGSRC, __LINE__);
  }
  return strFromView(out);
}

// String editing: trims, removals, replacement, quoting, path parts, names and line breaks.
#include "core/stringEdit.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/stringSearch.h"
#include "platform/randomBytes.h"

namespace {

using view = std::u16string_view;

bool holdsText(const strBlock* s) { return s && strLength(*s) > 0; }

// Sets the length to n units (n <= length), booking the released bytes.
void shortenTo(strBlock* s, uint64_t n) {
  uint64_t bytes = n * 2;
  if (bytes >= s->count) return;
  memStatsCount(memStatsSub, 0, 0, 0, s->count - bytes);
  s->count = bytes;
}

// Deletes n units at index (index + n <= length).
void cutUnits(strBlock* s, uint64_t index, uint64_t n) {
  if (!n) return;
  char16_t* p = strChars(*s);
  uint64_t len = strLength(*s);
  std::memmove(p + index, p + index + n, (len - index - n) * 2);
  shortenTo(s, len - n);
}

// Removal at the front, with the NUL behind the new end that C-string
// readers of the buffer rely on.
void cutFront(strBlock* s, uint64_t n) {
  cutUnits(s, 0, n);
  if (s->count + 2 <= s->capacity) std::memset(s->data + s->count, 0, 2);
}

// Keeps the units for which drop() is false, from index from on; with
// firstOnly only the first dropped one goes.
template <class Drop>
void removeWhere(strBlock* s, uint64_t from, bool firstOnly, Drop drop) {
  char16_t* p = strChars(*s);
  uint64_t len = strLength(*s), w = from;
  bool done = false;
  for (uint64_t i = from; i < len; ++i) {
    if (!done && drop(p[i])) {
      done = firstOnly;
      continue;
    }
    p[w++] = p[i];
  }
  shortenTo(s, w);
}

// Replaces the whole text, growing the buffer when needed; the string stays
// as it was when it cannot grow.
void replaceText(strBlock* s, view text) {
  uint64_t bytes = text.size() * 2;
  if (bytes > s->capacity && memResize(s, bytes + 20) != stOk) return;
  std::memcpy(s->data, text.data(), bytes);
  if (bytes > s->count) memStatsCount(memStatsAdd, 0, 0, 0, bytes - s->count);
  else memStatsCount(memStatsSub, 0, 0, 0, s->count - bytes);
  s->count = bytes;
}

bool beginsWithCRLF(view t) { return t.size() >= 2 && t[0] == u'\r' && t[1] == u'\n'; }
bool endsWithCRLF(view t) { return t.size() >= 2 && t[t.size() - 2] == u'\r' && t.back() == u'\n'; }

// The position of the extension's dot: looking back from the last character
// to the second, the first '.' unless a '/' comes first; -1 for none.
int64_t extensionDot(view t) {
  for (size_t i = t.size(); i-- > 1;) {
    if (t[i] == u'.') return static_cast<int64_t>(i);
    if (t[i] == u'/') return -1;
  }
  return -1;
}

int64_t lastSlash(view t) {
  size_t at = t.rfind(u'/');
  return at == view::npos ? -1 : static_cast<int64_t>(at);
}

// A copy of the text up to its first NUL (the design's copies pass through a
// C string).
strBlock copyToNul(const std::u16string& t) { return strFromView(view(t.data(), std::char_traits<char16_t>::length(t.c_str()))); }

}  // namespace

// ---- removing and trimming -------------------------------------------------------------------

void strRemoveFirstChar(strBlock* s) {
  if (holdsText(s)) cutFront(s, 1);
}

void strRemoveFirst(strBlock* s, int32_t n) {
  if (holdsText(s) && n >= 1 && uint64_t(n) <= strLength(*s)) cutFront(s, uint64_t(n));
}

void strRemoveLast(strBlock* s, int32_t n) {
  if (!holdsText(s) || n <= 0) return;
  uint64_t len = strLength(*s);
  shortenTo(s, uint64_t(n) >= len ? 0 : len - uint64_t(n));
}

void strTrimChar(strBlock* s, char16_t c, bool fromStart, bool fromEnd) {
  if (!holdsText(s)) return;
  if (fromStart) {
    view t = strView(*s);
    size_t k = t.find_first_not_of(c);
    cutFront(s, k == view::npos ? t.size() : k);
  }
  if (fromEnd) {
    view t = strView(*s);
    size_t k = t.find_last_not_of(c);
    shortenTo(s, k == view::npos ? 0 : k + 1);
  }
}

void strTrimCRLF(strBlock* s) {
  if (!holdsText(s)) return;
  while (beginsWithCRLF(strView(*s))) cutFront(s, 2);
  while (endsWithCRLF(strView(*s))) shortenTo(s, strLength(*s) - 2);
}

void strStripParens(strBlock* s) {
  strTrimChar(s, u'(', true, true);
  strTrimChar(s, u')', true, true);
}

statusCode strUnquote(strBlock* s) {
  strTrimChar(s, u'"', true, true);
  return stOk;
}

void strDeleteAt(strBlock* s, uint32_t index, uint32_t n) {
  if (!s || !memDAHasData(s) || s->count == 0 || uint64_t(index) * 2 > s->count) return;
  uint64_t left = strLength(*s) - index;
  cutUnits(s, index, n < left ? n : left);
}

void strRemoveChar(strBlock* s, char16_t c, int32_t start, bool firstOnly) {
  if (!holdsText(s) || start < 0 || uint64_t(start) >= strLength(*s)) return;
  removeWhere(s, uint64_t(start), firstOnly, [c](char16_t u) { return u == c; });
}

void strRemoveControlChars(strBlock* s) {
  if (!holdsText(s)) return;
  removeWhere(s, 0, false, [](char16_t u) { return u < 0x20 && u != u'\r' && u != u'\n'; });
}

// ---- replacing -------------------------------------------------------------------------------

void strReplace(strBlock* target, strBlock find, strBlock replacement, int32_t start, bool firstOnly,
                bool freeFind, bool freeReplacement) {
  // The marks decide the freeing at the end; cleared, nothing below frees.
  freeFind = freeFind || strHasTempMark(find);
  freeReplacement = freeReplacement || strHasTempMark(replacement);
  memResetDACache(&find);
  memResetDACache(&replacement);
  // A block that is also the target stays the caller's, whatever its mark.
  const uint8_t* own = target ? target->data : nullptr;
  if (target && start >= 0 && holdsText(target) && strLength(find)) {
    // Copies: the target may be the find or the replacement block itself.
    const std::u16string what(strView(find)), with(strView(replacement));
    // The search resumes behind each inserted replacement, which is where the
    // text behind the replaced occurrence begins: so the new text is built in
    // one pass over the old one, and many occurrences in a long text cost no
    // more than the text.
    view t = strView(*target);
    int64_t pos = strFindView(t, what, uint64_t(start), true);
    if (pos >= 0) {
      std::u16string out;
      out.reserve(t.size());
      uint64_t from = 0;
      while (pos >= 0) {
        out.append(t.substr(from, uint64_t(pos) - from));
        out += with;
        from = uint64_t(pos) + what.size();
        if (firstOnly) break;
        pos = strFindView(t, what, from, true);
      }
      out.append(t.substr(from));
      replaceText(target, out);
      if (!with.empty()) memResetDACache(target);  // as an insertion does: a mark on the target is gone
    }
  }
  bool same = find.data && find.data == replacement.data;
  if (freeFind && !(own && find.data == own)) memFreeDA(&find);
  if (freeReplacement && !(same && freeFind) && !(own && replacement.data == own)) memFreeDA(&replacement);
}

void strReplaceChar(strBlock* s, char16_t c, char16_t r) {
  if (!holdsText(s)) return;
  char16_t* p = strChars(*s);
  for (uint64_t i = 0, n = strLength(*s); i < n; ++i)
    if (p[i] == c) p[i] = r;
}

strBlock strWithCharReplaced(const strBlock& s, char16_t c, char16_t r) {
  if (!strLength(s)) return strBlock{};
  std::u16string t(strView(s));
  for (auto& u : t)
    if (u == c) u = r;
  return copyToNul(t);
}

strBlock strWithoutBlanks(const strBlock& s) {
  if (!strLength(s)) return strBlock{};
  std::u16string t(strView(s));
  t.erase(std::remove(t.begin(), t.end(), u' '), t.end());
  return copyToNul(t);
}

// ---- wrapping --------------------------------------------------------------------------------

statusCode strQuote(strBlock* s) {
  if (!holdsText(s)) return stOk;
  if (!strEndsWithChar(*s, u'"')) strAppendWide(s, u"\"");
  if (!strStartsWithChar(*s, u'"')) strPrependWide(s, u"\"");
  return stOk;
}

statusCode strParenthesize(strBlock* s) {
  if (!holdsText(s)) return stOk;
  strAppendWide(s, u")");
  strPrependWide(s, u"(");
  return stOk;
}

// ---- paths -----------------------------------------------------------------------------------

strBlock strWithoutExtension(const strBlock& path) {
  if (!strLength(path)) return strBlock{};
  strBlock s = strDuplicate(path);
  feCutExtension(&s);
  return s;
}

statusCode feCutExtension(strBlock* path) {
  if (!holdsText(path)) return stFail;
  int64_t dot = extensionDot(strView(*path));
  if (dot < 0) return stFail;
  shortenTo(path, uint64_t(dot));
  return stOk;
}

statusCode feSplitPath(const strBlock& path, strBlock* name, strBlock* folder) {
  view t = strView(path);
  if (t.empty()) return stFail;
  size_t at = t.size() >= 2 ? t.rfind(u'/', t.size() - 2) : view::npos;  // a '/' at the very end is passed over
  if (at == view::npos) {
    if (name) *name = strFromView(t);
    return stOk;
  }
  if (name) *name = strFromView(t.substr(at + 1));
  if (folder) *folder = strFromView(t.substr(0, at + 1));
  return stOk;
}

strBlock strExtensionOf(strBlock path, bool freeFlag) {
  view t = strView(path);
  int64_t dot = extensionDot(t);
  strBlock ext = dot < 0 ? strBlock{} : strFromView(t.substr(size_t(dot)));
  strFreeIfTemp(&path, freeFlag);
  return ext;
}

statusCode strCutToFolder(strBlock* path) {
  if (!path || !memDAHasData(path)) return stFail;
  int64_t at = lastSlash(strView(*path));
  if (at >= 0) shortenTo(path, uint64_t(at));
  return stOk;
}

statusCode strCutToFileName(strBlock* path) {
  if (!path || !memDAHasData(path)) return stFail;
  int64_t at = lastSlash(strView(*path));
  if (at >= 0) cutUnits(path, 0, uint64_t(at) + 1);
  return stOk;
}

strBlock strFolderOf(const strBlock& path, bool temp) {
  strBlock folder{};
  feSplitPath(path, nullptr, &folder);
  if (temp && memDAHasData(&folder)) strSetTempMark(&folder);
  return folder;
}

strBlock strFileNameOf(strBlock path, bool freeFlag, bool temp) {
  strBlock name{};
  feSplitPath(path, &name, nullptr);
  strFreeIfTemp(&path, freeFlag);
  if (temp && memDAHasData(&name)) strSetTempMark(&name);
  return name;
}

void strAppendLongPath(strBlock* target, strBlock path) { strAppend(target, path); }

void strSanitizeFileName(strBlock* s) {
  if (!holdsText(s)) return;
  char16_t* p = strChars(*s);
  for (uint64_t i = 0, n = strLength(*s); i < n; ++i) {
    char16_t c = p[i];
    if (c == 0 || (c >= 0xF000 && c <= 0xF0FF) || std::char_traits<char16_t>::find(u"\"*/:<>?\\|", 9, c))
      p[i] = u'_';
  }
}

strBlock strRandomName() {
  const std::string name = pf::randomName(8, pf::randomAlnum);
  char16_t units[8];
  for (size_t i = 0; i < 8; ++i) units[i] = static_cast<char16_t>(name[i]);
  return strFromView(view(units, 8));
}

// ---- line breaks -----------------------------------------------------------------------------

bool strHasLineBreak(const strBlock& s) { return strView(s).find_first_of(u"\r\n") != view::npos; }

void strNewlinesToCR(strBlock* s) {
  if (!holdsText(s)) return;
  char16_t* p = strChars(*s);
  uint64_t len = strLength(*s), w = 0;
  char16_t before = 0;  // the unit before, as it was before the conversion
  for (uint64_t i = 0; i < len; ++i) {
    char16_t c = p[i];
    if (c == u'\n') {
      if (before != u'\r') p[w++] = u'\r';
    } else {
      p[w++] = c;
    }
    before = c;
  }
  shortenTo(s, w);
}

void strNormalizeNewlines(strBlock* s) {
  if (!holdsText(s)) return;
  view t = strView(*s);
  std::u16string out;
  out.reserve(t.size() + t.size() / 8 + 2);
  for (size_t i = 0; i < t.size(); ++i) {
    char16_t c = t[i];
    if (c == u'\r' || c == 0x2028) {
      out += u"\r\n";
      if (c == u'\r' && i + 1 < t.size() && t[i + 1] == u'\n') ++i;
    } else if (c == u'\n') {
      out += u"\r\n";
    } else {
      out += c;
    }
  }
  if (out != t) replaceText(s, out);
}

void strNewlinesToLF(strBlock* s) {
  if (!holdsText(s)) return;
  char16_t* p = strChars(*s);
  uint64_t len = strLength(*s), w = 0;
  for (uint64_t i = 0; i < len; ++i) {
    char16_t c = p[i];
    if (c == u'\r' && i + 1 < len && p[i + 1] == u'\n') continue;
    p[w++] = (c == u'\r' || c == 0x2028) ? u'\n' : c;
  }
  shortenTo(s, w);
}

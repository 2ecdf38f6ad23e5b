// What the vocabulary lists share: paths, backups, the duplicate set, the
// gathering's splitting rule, the save failure box and the hand-over.
#include "vocabularies/vocabularyLists.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "core/stringSearch.h"
#include "core/token.h"
#include "core/log.h"
#include "core/serviceTable.h"
#include "core/stringList.h"
#include "core/stringMarkup.h"
#include "platform/collate.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/uiServices.h"

// The caller frees the result. Without a data folder the path is just the bare name.
strBlock vocDataPath(std::u16string_view name) {
  strBlock p{};
  if (feSpecialFolder(feFolderAppData, &p, true) != stOk || !strLength(p)) {
    memFreeDA(&p);
    p = strFromView(u"");
  }
  // An empty folder gets no slash, which would otherwise turn the name into a path at the root.
  if (strLength(p) && !strEndsWithChar(p, u'/')) feAddBackslash(&p);
  // A string_view need not end in NUL, but c_str() does.
  const std::u16string n(name);
  strAppendWide(&p, n.c_str());
  return p;
}

// An empty file succeeds with an empty string and without a read. After a failure *out may already
// be resized and must not be used.
bool vocReadWhole(const strBlock& path, std::string* out) {
  fileHandle h{};
  if (feOpen(path, &h, false, 0, false) != stOk) return false;
  int64_t size = 0;
  bool ok = feHandleSize(h, &size) == stOk && size >= 0;
  if (ok) {
    out->resize(static_cast<size_t>(size));
    ok = size == 0 || readFile(h, 0, static_cast<uint64_t>(size), out->data(), true) == stOk;
  }
  feClose(h);
  return ok;
}

// The source is read completely before the target is touched, so a missing or unreadable source
// leaves the last copy as it was.
statusCode vocBackupCopy(const strBlock& source, const strBlock& target) {
  std::string bytes;
  if (!feExists(source) || !vocReadWhole(source, &bytes)) return stFileNotFound;
  return feWriteWholeFile(target, bytes.data(), bytes.size());
}

namespace {

constexpr size_t kLongEntry = 640;
constexpr size_t kCutLength = 256;
constexpr char16_t kMarker1[] = {0x00C2, 0x00A2, 0x00C3, 0x0192, 0};
constexpr char16_t kMarker2[] = {0x00C3, 0x0192, 0x00C2, 0x00A2, 0};
constexpr char16_t kMarker3[] = {0x00DD, 0x00DD, 0x00DD, 0x00DD, 0};
// Twice the length of kMarker3 and made of the same character, so a long text that starts with it
// also contains kMarker3 and is cut before it is dropped.
constexpr char16_t kEmptyMark[] = {0x00DD, 0x00DD, 0x00DD, 0x00DD, 0x00DD, 0x00DD, 0x00DD, 0x00DD, 0};

}  // namespace

// False means that the entry is to be left out. *kept is a view into text, so text has to outlive
// it. Length alone never causes a cut: 700 characters without a marker pass whole.
bool vocLongEntryRule(std::u16string_view text, const vocLongTexts& lines, std::u16string_view* kept, bool* truncated) {
  using view = std::u16string_view;
  *kept = text;
  *truncated = false;
  if (text.size() < kLongEntry) return true;
  const int64_t length = static_cast<int64_t>(text.size());
  if (text.find(kMarker1) != view::npos || text.find(kMarker2) != view::npos || text.find(kMarker3) != view::npos) {
    *kept = text.substr(0, kCutLength);
    *truncated = true;
    logMsgStr(logDetail, strFromView(text, true), lines.truncated, 0, length, static_cast<int64_t>(kept->size()), LOGSRC,
              __LINE__);
  }
  if (kept->substr(0, 8) == view(kEmptyMark)) {
    logMsgStr(logDetail, strFromView(*kept, true), lines.dropped, 0, length, static_cast<int64_t>(kept->size()), LOGSRC,
              __LINE__);
    return false;
  }
  return true;
}

namespace {
using view = std::u16string_view;
constexpr size_t npos = view::npos;
}  // namespace

std::u16string vocDecodeUtf8(const uint8_t* bytes, uint64_t n) {
  // Valid UTF-8 never yields more UTF-16 units than it has bytes (four bytes give two units), so n
  // units suffice; the resize then cuts to the real length.
  std::u16string t(n, u'\0');
  t.resize(strDecodeUtf8(bytes, n, t.data()));
  return t;
}

// The text with its entity references decoded once.
std::u16string vocDecoded(view raw) {
  if (raw.find(u'&') == npos) return std::u16string(raw);
  strBlock b = strFromView(raw);
  strDecodeOwnEntities(&b);
  std::u16string s(strView(b));
  memFreeDA(&b);
  return s;
}

// Stops at the first other character: "42 names" gives 42, and "x" or an empty text gives 0.
uint32_t vocLeadingNumber(view v) {
  uint64_t n = 0;
  for (char16_t c : v) {
    if (c < u'0' || c > u'9') break;
    // Holding n at the 32-bit maximum in each step keeps n * 10 + 9 within 64 bits for any number
    // of digits, so "4294967296" gives 4294967295.
    n = std::min<uint64_t>(n * 10 + (c - u'0'), 0xFFFFFFFFu);
  }
  return static_cast<uint32_t>(n);
}

// The text of the header element searched from the start of the whole text;
// present when both tags are found and the text between is not empty.
bool vocHeaderElement(view t, std::u16string_view name, view* text) {
  const std::u16string open = u"<" + std::u16string(name) + u">";
  const std::u16string close = u"</" + std::u16string(name) + u">";
  const size_t a = t.find(open);
  if (a == npos) return false;
  const size_t from = a + open.size();
  // Searched from behind the opening tag, so a stray closing tag before it is ignored. On failure
  // *text is left unchanged.
  const size_t b = t.find(close, from);
  if (b == npos || b == from) return false;
  *text = t.substr(from, b - from);
  return true;
}

// Counts without overlap: "aa" occurs once in "aaa". The searched text must not be empty, as the
// search would then never move on.
size_t vocCountOf(view t, view what) {
  size_t n = 0;
  for (size_t p = t.find(what); p != npos; p = t.find(what, p + what.size())) ++n;
  return n;
}

// Works byte by byte on UTF-8, because the escaped characters are ASCII and never occur inside a
// longer sequence. An ampersand that already begins an entity is escaped again, so one decoding
// gives back the same text.
void vocAppendEscaped(std::string* out, std::string_view text, bool attribute) {
  for (char c : text) {
    switch (c) {
      case '&': *out += "&amp;"; break;
      case '<': *out += "&lt;"; break;
      case '>': *out += "&gt;"; break;
      case '"':
        if (attribute) *out += "&quot;";
        else *out += c;
        break;
      default: *out += c;
    }
  }
}

// Two texts are duplicates when their keys are equal. With a collator "Anna" and "anna" share a
// key; in the fallback they are different.
std::string vocDuplicateSet::keyOf(std::u16string_view text) {
  std::string key;
  if (!pf::collateSortKey(text, true, &key)) {
    // No collator: the text itself, which keeps exact repeats apart.
    key.assign(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
  }
  return key;
}

// True when the text was not in the set yet.
bool vocDuplicateSet::add(std::u16string_view text) { return keys_.insert(keyOf(text)).second; }

bool vocDuplicateSet::contains(std::u16string_view text) const { return keys_.count(keyOf(text)) != 0; }

namespace {

constexpr size_t kLongLine = 20;

void replaceAll(std::u16string& s, std::u16string_view what, std::u16string_view with) {
  // Goes on behind the inserted text, so a replacement that contains the searched text cannot loop
  // for ever.
  for (size_t p = s.find(what); p != std::u16string::npos; p = s.find(what, p + with.size()))
    s.replace(p, what.size(), with);
}

}  // namespace

// NULs go first and spaces after them, so "Ben" followed by a space and a NUL becomes "Ben".
// Leading spaces stay. A text of NULs alone becomes empty, which vocGatherItem skips.
std::u16string vocNormalised(std::u16string_view t) {
  size_t a = 0;
  while (a < t.size() && t[a] == u'\0') ++a;
  size_t b = t.size();
  while (b > a && t[b - 1] == u'\0') --b;
  while (b > a && t[b - 1] == u' ') --b;
  return std::u16string(t.substr(a, b - a));
}

std::vector<std::u16string> vocGatheredLines(std::u16string_view text, bool* split) {
  std::u16string t(text);
  const bool oneLine = t.find_first_of(u"\r\n") == std::u16string::npos;
  // A text with a line break already has its entries apart, and one of up to 20 characters is
  // taken as a single entry. "Anna Smith, Ben; Cleo" has 21 and gives three.
  const bool several = t.size() > kLongLine && oneLine;
  if (split) *split = several;
  if (several) {
    // The separators with a space come first so that the space goes with them; otherwise the next
    // name would begin with it.
    replaceAll(t, u", ", u"\r\n");
    replaceAll(t, u",", u"\r\n");
    replaceAll(t, u"; ", u"\r\n");
    replaceAll(t, u";", u"\r\n");
  }
  std::vector<std::u16string> lines;
  size_t pos = 0;
  while (pos < t.size()) {
    size_t end = t.find_first_of(u"\r\n", pos);
    if (end == std::u16string::npos) end = t.size();
    // Skips the empty pieces that CR LF or two separators in a row leave behind.
    if (end > pos) lines.emplace_back(t, pos, end - pos);
    pos = end + 1;
  }
  return lines;
}

void vocReportSaveFailure(statusCode st, const strBlock& path) {
  // Success returns at once, so a caller can pass in the status of every save.
  if (st == stOk) return;
  uiUp().showSysError(static_cast<uint32_t>(st), verbModifying, path);
}

void vocHandOver(std::function<void()> fn) {
  // The callback gets only a plain pointer, so the function is moved to the heap; the callback
  // then owns it and frees it after the call.
  auto* held = new std::function<void()>(std::move(fn));
  uiUp().runOnUiThread(
      [](void* context) {
        std::unique_ptr<std::function<void()>> f(static_cast<std::function<void()>*>(context));
        (*f)();
      },
      held);
}

namespace {

constexpr size_t kFindRows = 16;

// Stands in until hooks are set, so a find without them fails instead of calling through a null
// pointer.
statusCode noFind(int16_t, int16_t, const std::vector<std::u16string>&) { return stFail; }
constinit serviceTable<vocabularyFindHooks> g_find{{noFind}};

}  // namespace

const vocabularyFindHooks& vocFindUp() { return g_find.get(); }
void setVocabularyFindHooks(const vocabularyFindHooks* t) { g_find.set(t); }

statusCode vocFindItems(const strBlock& text, int16_t attribute, int16_t op) {
  std::vector<std::u16string> values;
  // Text without a line break is passed on as one value, even when it is empty.
  if (strView(text).find_first_of(u"\r\n") != std::u16string_view::npos) {
    strList lines = strSplitLines(text, false);
    const uint64_t n = memDAHasElements(&lines) ? lines.count : 0;
    for (uint64_t i = 0; i < std::min<uint64_t>(n, kFindRows); ++i)
      values.emplace_back(strView(*static_cast<strBlock*>(memAtDA(&lines, i))));
    // The values are copies, so the lines can be freed before the find.
    strListFree(&lines);
    if (values.empty()) return stFail;
  } else {
    values.emplace_back(strView(text));
  }
  return vocFindUp().findItems(attribute, op, values);
}

// Gives one token for each name of the wanted type, in the order of the walk. The caller frees the
// result.
DA vocListEntries(FDA* names, uint32_t nameType, uint16_t tokenKind, const strBlock* filter) {
  DA out{};
  if (!names || !names->data) return out;
  const uint64_t n = memCountIDs(names);
  if (n == 0) return out;
  memInitDA(&out, sizeof(Token), n, false);
  struct ctx {
    DA* out;
    uint32_t type;
    uint16_t kind;
    std::optional<strSearchPattern> pattern;
    size_t length;
  } c{&out, nameType, tokenKind, {}, 0};
  if (filter && strLength(*filter)) {
    // Built once before the walk instead of once for each name.
    c.pattern.emplace(strView(*filter), true);
    c.length = strLength(*filter);
  }
  memWalkFDA(names, &c, [](uint32_t id, uint32_t type, uint32_t len, const uint8_t* data, void* p) {
    auto* x = static_cast<ctx*>(p);
    if (type != x->type) return true;
    if (x->pattern) {
      strBlock name = strFromUtf8(data, len);
      // A name shorter than the filter cannot contain it, so the search is spared.
      const bool match = strLength(name) >= x->length && x->pattern->find(strView(name)) >= 0;
      memFreeDA(&name);
      // Returning true only passes over this name; the walk goes on.
      if (!match) return true;
    }
    Token t{x->kind, 0, 0, id, 0};
    memAppendDA(x->out, &t);
    return true;
  });
  // Without a hit the reserved memory is freed here, so the caller gets the same zeroed list as
  // for an empty store.
  if (out.count == 0) memFreeDA(&out), out = DA{};
  return out;
}

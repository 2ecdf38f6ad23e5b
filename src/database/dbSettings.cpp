// dbSettings: the catalog-folder database settings ("DatabaseSettings.xml").
#include "database/dbSettings.h"

#include <cstring>
#include <mutex>

#include "core/log.h"
#include "core/stringMarkup.h"
#include "core/stringSearch.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"
#include "system/stringFiles.h"

namespace {

using view = std::u16string_view;

struct keyInfo {
  const char16_t* key;
  const char* logName;
};
// In the order of dbsListId.
constexpr keyInfo g_keys[dbsListCount] = {
    {u"brnIgnoreFolders", "found IgnoreFolderList"},
    {u"brnIgnoreMetadataFileSuffixes", "found IgnoreFileSuffixList"},
    {u"brnIgnoreMetadataFolderSuffixes", "found IgnoreFolderSuffixList"},
    {u"ignoreFileWithSuffixes", "found TotallyIgnoreFileSuffixList"},
    {u"forceFileExtensionExact", "(tried) loading ForceExtensionSuffixList"},
    {u"possibleSequenceFileSuffixes", "found SequenceFileNameSuffixesList"},
    {u"textFileSuffixes", "found TextSuffixesList"},
};

std::mutex g_lock;  // guards g_current (the pointer, not the lists)
dbsSnapshotPtr g_current;

dbsSnapshotPtr emptySnapshot() {
  static const dbsSnapshotPtr empty = std::make_shared<const dbsSnapshot>();
  return empty;
}

bool endsWithNoCase(view text, view suffix) {
  return !suffix.empty() && text.size() >= suffix.size() &&
         strEqualView(text.substr(text.size() - suffix.size()), suffix, true);
}

bool endsWithAny(const std::vector<std::u16string>& list, view name) {
  for (const std::u16string& e : list)
    if (endsWithNoCase(name, e)) return true;
  return false;
}

std::u16string decoded(view raw) {
  strBlock b = strFromView(raw);
  strDecodeEntities(&b, entityDecoding::plain);
  std::u16string t(strView(b));
  memFreeDA(&b);
  return t;
}

void appendText(FDA* store, uint32_t id, uint32_t type, view text) {
  std::string utf8 = strViewToUtf8(text);
  if (!store->data && memInitFDA(store, 64, false) != stOk) return;
  memAFDae(store, id, type, uint32_t(utf8.size()), utf8.data());
}

// One string list: the string elements of the array after the key's first
// occurrence, up to the first empty one.
void readStringList(const strBlock& text, dbsListId list, dbsSnapshot* s) {
  FDA all = xmlPlistStringArray(text, strFromView(g_keys[list].key, true));
  uint64_t at = 0;
  uint32_t id = 0;
  while (all.data && at + fdaHeaderSize <= all.used) {
    fdaEntry e;
    std::memcpy(&e, all.data + at, sizeof e);
    if (e.length == 0 || e.length > all.used - at - fdaHeaderSize) break;
    strBlock t = strFromUtf8(all.data + at + fdaHeaderSize, e.length);
    s->texts[list].emplace_back(strView(t));
    memFreeDA(&t);
    appendText(&s->stores[list], id++, 0, s->texts[list].back());
    at += fdaHeaderSize + e.length;
  }
  memFreeFDA(&all);
}

// The markup name of the tag that starts at t[at] ('<'), and the index just
// behind its '>' in *end; empty when the tag is not closed.
view tagAt(view t, size_t at, size_t* end) {
  size_t close = t.find(u'>', at + 1);
  if (close == view::npos) return {};
  *end = close + 1;
  view tag = t.substr(at + 1, close - at - 1);
  while (!tag.empty() && (tag.back() == u' ' || tag.back() == u'\t' || tag.back() == u'\r' || tag.back() == u'\n'))
    tag.remove_suffix(1);
  size_t blank = tag.find_first_of(u" \t\r\n");
  if (blank != view::npos && tag.back() != u'/') tag = tag.substr(0, blank);
  return tag;
}

void addForcedPair(dbsSnapshot* s, const std::u16string& pattern, const std::u16string& ext) {
  // An empty extension (or a lone dot) names no type: "x." has none.
  if (pattern.empty() || ext.empty() || ext == u".") return;
  std::u16string name = pattern;
  if (ext[0] != u'.') name += u'.';
  name += ext;
  std::string utf8 = strViewToUtf8(name);
  uint32_t code = 0;
  ftTypeCodeOfName(utf8.c_str(), &code, int64_t(utf8.size()));
  if (code == 0 || code == ftNoCode) return;
  appendText(&s->stores[dbsForcedExtensions], uint32_t(s->forced.size()), code, pattern);
  s->forced.push_back({pattern, code});
}

// The forced-extension pairs, read by their element structure: the outer
// array behind the key, each inner array with its two strings (pattern,
// extension); white space, line ends and indentation between elements do not
// matter. The outer array ends at its own closing tag, and at the latest at
// the next key or the end of the dict. 0, 22002 (no key, or nothing follows
// it), 22003 (no pair taken).
statusCode readForcedPairs(view t, dbsSnapshot* s) {
  const view key = g_keys[dbsForcedExtensions].key;
  size_t at = t.find(key);
  if (at == view::npos) return stNotFound;
  const size_t from = at + key.size();
  size_t limit = t.find(u"<key>", from);
  if (limit == view::npos) limit = t.find(u"</dict>", from);
  if (limit == view::npos) return stNotFound;
  view region = t.substr(0, limit);
  size_t pos = region.find(u"<array>", from);
  if (pos != view::npos) {
    pos += 7;
    int depth = 1;
    std::vector<std::u16string> strings;
    while (depth > 0) {
      size_t lt = region.find(u'<', pos);
      if (lt == view::npos) break;
      size_t end = 0;
      view tag = tagAt(region, lt, &end);
      if (tag.empty()) break;
      pos = end;
      if (tag == u"array") {
        if (++depth == 2) strings.clear();
      } else if (tag == u"/array") {
        if (depth == 2 && strings.size() >= 2) addForcedPair(s, strings[0], strings[1]);
        --depth;
      } else if (depth == 2 && tag == u"string") {
        size_t close = region.find(u"</string>", pos);
        if (close == view::npos) break;
        strings.push_back(decoded(region.substr(pos, close - pos)));
        pos = close + 9;
      } else if (depth == 2 && tag == u"string/") {
        strings.emplace_back();
      }
    }
  }
  return s->forced.empty() ? stInvalid : stOk;
}

int32_t entriesOf(const dbsSnapshot& s, dbsListId list) {
  return int32_t(list == dbsForcedExtensions ? s.forced.size() : s.texts[list].size());
}

void putInForce(dbsSnapshotPtr s) {
  std::lock_guard<std::mutex> g(g_lock);
  g_current.swap(s);
  // The old set is released here unless a scan still holds it.
}

}  // namespace

dbsSnapshot::~dbsSnapshot() {
  for (FDA& f : stores) memFreeFDA(&f);
}

// ---- loading ------------------------------------------------------------------------

namespace {

std::shared_ptr<dbsSnapshot> parseLists(const strBlock& text) {
  auto s = std::make_shared<dbsSnapshot>();
  view t = strView(text);
  for (uint32_t i = 0; i < dbsListCount; ++i) {
    const dbsListId list = dbsListId(i);
    statusCode st = stOk;
    if (list == dbsForcedExtensions) st = readForcedPairs(t, s.get());
    else readStringList(text, list, s.get());
    s->counts[list] = entriesOf(*s, list);
    if (list == dbsForcedExtensions) logMsg(logDetail, g_keys[list].logName, s->counts[list], st, LOGSRC, __LINE__);
    else logMsg(logDetail, g_keys[list].logName, int64_t(s->stores[list].used), s->counts[list], LOGSRC, __LINE__);
  }
  return s;
}

}  // namespace

dbsSnapshotPtr dbsParse(const strBlock& text) { return parseLists(text); }

void dbsLoad(const strBlock& folderPath) {
  dbsFree();
  strBlock path = strLength(folderPath) ? strDuplicate(folderPath) : optGetString(RootCatFolder, false);
  if (strIsEmpty(path) == -1) path = strFromView(u"");
  feAddBackslash(&path);
  strAppendView(&path, dbsFileName);
  strBlock text = strLoadFile(path, 0, 0xFFFFFFFFu, encUtf8);
  if (strLength(text) == 0) {
    logMsgStr(logNormal, path, "dbSettings XML not found. ", 0, 0, 0, LOGSRC, __LINE__);
  } else {
    std::shared_ptr<dbsSnapshot> s = parseLists(text);
    s->path = std::u16string(strView(path));
    putInForce(std::move(s));
    logMsgStr(logNormal, path, "found and loaded dbSettings XML: ", 0, 0, 0, LOGSRC, __LINE__);
  }
  memFreeDA(&text);
  memFreeDA(&path);
}

void dbsFree() { putInForce(emptySnapshot()); }

dbsSnapshotPtr dbsSnapshotNow() {
  std::lock_guard<std::mutex> g(g_lock);
  return g_current ? g_current : emptySnapshot();
}

int32_t dbsCount(dbsListId list) { return list < dbsListCount ? dbsSnapshotNow()->counts[list] : -1; }

// ---- the tests ------------------------------------------------------------------------

bool dbsIgnoreFolder(const dbsSnapshot& s, view name) {
  for (const std::u16string& entry : s.texts[dbsIgnoreFolders]) {
    view e = entry;
    const bool lead = e.front() == u'*', trail = e.back() == u'*';
    if (lead && trail && e.size() > 1) {
      while (!e.empty() && e.front() == u'*') e.remove_prefix(1);
      while (!e.empty() && e.back() == u'*') e.remove_suffix(1);
      if (!e.empty() && strFindView(name, e, 0, true) >= 0) return true;
    } else if (lead) {
      if (endsWithNoCase(name, e.substr(1))) return true;
    } else if (trail) {
      if (strStartsWithView(name, e.substr(0, e.size() - 1), true)) return true;
    } else if (strEqualView(name, e, true)) {
      return true;
    }
  }
  return endsWithAny(s.texts[dbsIgnoreFolderSuffixes], name);
}

bool dbsIgnoreFile(const dbsSnapshot& s, view name) { return endsWithAny(s.texts[dbsTotallyIgnoreSuffixes], name); }

bool dbsIgnoreMetadataFile(const dbsSnapshot& s, view name) {
  return endsWithAny(s.texts[dbsIgnoreMetadataSuffixes], name);
}

bool dbsHasForcedExtensions(const dbsSnapshot& s) { return !s.forced.empty(); }

uint32_t dbsForcedTypeCode(const dbsSnapshot& s, view path) {
  size_t slash = path.rfind(u'/');
  view name = slash == view::npos ? path : path.substr(slash + 1);
  for (const dbsForcedPair& p : s.forced) {
    view pat = p.pattern;
    if (pat.front() == u'*' ? endsWithNoCase(name, pat.substr(1)) : strEqualView(name, pat, true)) return p.typeCode;
  }
  return 0;
}

const std::vector<view>& dbsBuiltInSequenceSuffixes() {
  static const std::vector<view> v = {u".TIF", u".TIFF", u".PNG", u".EXR", u".PSD", u".PSB",
                                      u".JPG", u".JPEG", u".VDB", u".DPX", u".DNG", u".ARI"};
  return v;
}

bool dbsSequenceSuffix(const dbsSnapshot& s, view name) {
  if (!s.texts[dbsSequenceSuffixes].empty()) return endsWithAny(s.texts[dbsSequenceSuffixes], name);
  for (view e : dbsBuiltInSequenceSuffixes())
    if (endsWithNoCase(name, e)) return true;
  return false;
}

namespace {

// The test of the snapshot in force on a string, released when it is marked
// (or always, with release).
template <class R>
R onText(R (*test)(const dbsSnapshot&, view), strBlock text, bool release) {
  R r = test(*dbsSnapshotNow(), strView(text));
  if (release) memFreeDA(&text);
  else strFreeIfTemp(&text);
  return r;
}

}  // namespace

bool dbsIgnoreFolder(strBlock name) { return onText<bool>(dbsIgnoreFolder, name, false); }
bool dbsIgnoreFile(strBlock name) { return onText<bool>(dbsIgnoreFile, name, true); }
bool dbsIgnoreMetadataFile(strBlock name) { return onText<bool>(dbsIgnoreMetadataFile, name, false); }
bool dbsHasForcedExtensions() { return dbsHasForcedExtensions(*dbsSnapshotNow()); }
uint32_t dbsForcedTypeCode(strBlock path) { return onText<uint32_t>(dbsForcedTypeCode, path, false); }
bool dbsSequenceSuffix(strBlock name) { return onText<bool>(dbsSequenceSuffix, name, false); }

// ---- the debug menu ---------------------------------------------------------------------

std::vector<dbsMenuLine> dbsListsMenu(const dbsSnapshot& s) {
  std::vector<dbsMenuLine> menu;
  auto section = [&](const char16_t* heading, uint32_t base, dbsListId list, bool withHeading) {
    const auto& texts = s.texts[list];
    if (texts.empty()) return;
    if (withHeading) menu.push_back({heading, base, true});
    for (size_t i = 0; i < texts.size(); ++i) menu.push_back({texts[i], base + uint32_t(i), false});
  };
  section(u"IgnoreFiles...", dbsMenuIgnoreFiles, dbsIgnoreMetadataSuffixes, true);
  section(u"SkipFiles...", dbsMenuSkipFiles, dbsTotallyIgnoreSuffixes, true);
  const bool folders = !s.texts[dbsIgnoreFolders].empty() || !s.texts[dbsIgnoreFolderSuffixes].empty();
  if (folders) menu.push_back({u"IgnoreFolders...", dbsMenuIgnoreFolders, true});
  section(nullptr, dbsMenuIgnoreFolders, dbsIgnoreFolders, false);
  section(nullptr, dbsMenuIgnoreFolderSuffixes, dbsIgnoreFolderSuffixes, false);
  if (!s.forced.empty()) {
    menu.push_back({u"forcedExt...", dbsMenuForcedExt, true});
    for (size_t i = 0; i < s.forced.size(); ++i) {
      std::u16string line = s.forced[i].pattern + u" - ";
      for (int shift = 24; shift >= 0; shift -= 8)
        if (char c = char((s.forced[i].typeCode >> shift) & 0xFF)) line += strAnsiToWideChar(uint8_t(c));
      menu.push_back({std::move(line), dbsMenuForcedExt + uint32_t(i), false});
    }
  }
  return menu;
}

std::vector<dbsMenuLine> dbsListsMenu() { return dbsListsMenu(*dbsSnapshotNow()); }

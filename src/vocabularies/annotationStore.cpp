// The annotation field list's store and its file: paths, the load, the
// reader and writer, the build, the listing, the registrations.
#include <algorithm>
#include <optional>

#include "catalogfiles/catalogFile.h"
#include "core/conversion.h"
#include "core/log.h"
#include "core/stringSearch.h"
#include "database/tokenEngine.h"
#include "platform/sysInfo.h"
#include "prefs/prefsHooks.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"
#include "vocabularies/annotations.h"
#include "vocabularies/vocabularyLists.h"

namespace {

using view = std::u16string_view;
// The search result for "not found"; the reader's loop over the name elements ends on it.
constexpr size_t npos = view::npos;
constexpr char16_t kListName[] = u"XMPAnnotationFieldNames.xml";
constexpr char16_t kOldName[] = u"XMPAnnotationFieldNames.old.xml";
constexpr char16_t kSikName[] = u"XMPAnnotationFieldNames.sik.xml";

// Names pass through two places: g_entries takes them as UTF-16 texts from the file or an adder,
// then ansBuildStore turns them into the FDA that g_store keeps.
annotationStoreRecord g_store{};
DA g_entries{};

// Lengths in UTF-16 units after the "=" signs are gone. ansReadXmlBytes resets the record before
// it reads and uses it for its log line.
struct readStats {
  uint32_t shortest = 0, longest = 0, counted = 0;
  uint64_t total = 0;
} g_stats;

// Each block owns its text, so the texts go before the array. The reset to an empty DA lets the
// same list be filled or freed again.
void freeNames(DA* list) {
  if (list->data)
    for (uint64_t i = list->count; i-- > 0;) memFreeDA(static_cast<strBlock*>(memAtDA(list, i)));
  memFreeDA(list);
  *list = DA{};
}

const strBlock& nameAt(const DA* names, uint64_t i) { return *static_cast<const strBlock*>(memAtDA(names, i)); }

// "=" ends the name on an item's annotation line, so a name must not hold one: "Client=Acme"
// becomes "ClientAcme".
std::u16string withoutEquals(view t) {
  std::u16string s(t);
  s.erase(std::remove(s.begin(), s.end(), u'='), s.end());
  return s;
}

// The token engine reaches the list through these five functions and the preferences' hooks; a
// null token gives an empty text here and stFail in the setter.
strBlock textHook(const Token* t, uint32_t fieldId) { return t ? ansTokenText(*t, fieldId) : strBlock{}; }
statusCode setTextHook(const Token* t, uint32_t fieldId, const strBlock& text) {
  return t ? ansSetText(*t, fieldId, text) : stFail;
}
bool readOnlyHook() { return g_store.readOnly != 0; }
strBlock listPathHook() { return ansListPath(true, nullptr); }
void saveHook() { ansSaveList(nullptr); }

}  // namespace

annotationStoreRecord& annotationStore() { return g_store; }
DA& ansEntryList() { return g_entries; }

// The caller frees the returned text. Without checkExists the path may be empty, when no shared
// folder is known, and *found is still 1; existence is told by a checked call.
strBlock ansListPath(bool checkExists, uint8_t* found) {
  strBlock p = lsGlbDbInfo(true);
  if (strLength(p)) {
    if (!strEndsWithChar(p, u'/')) feAddBackslash(&p);
    strAppendWide(&p, kListName);
  }
  if (checkExists && (!strLength(p) || !feExists(p))) {
    memFreeDA(&p);
    if (found) *found = 0;
    return strFromView(u"");
  }
  if (found) *found = 1;
  return p;
}

strBlock ansDataPath(bool oldKind) { return vocDataPath(oldKind ? kOldName : kSikName); }

bool ansIsListPath(const strBlock& path) {
  strBlock p = ansListPath(false, nullptr);
  // An empty list path matches nothing, so without a shared folder two empty paths do not count as
  // the list file.
  const bool same = strLength(p) && strEqualView(strView(p), strView(path), true);
  memFreeDA(&p);
  return same;
}

void ansIansl(view name) {
  static constexpr vocLongTexts kTexts{
      "ansIansl: LOOONG person encountered and truncated! (len/newLen) ",
      "ansIansl: LOOONG presumably empty/invalid person encountered and ignored! (len/newLen) "};
  view kept;
  bool cut = false;
  // The length rule sees the name with its "=" signs still in it; they are removed from the part
  // it keeps. A name made of "=" alone is appended as an empty text and uses up an id in the
  // build.
  if (!vocLongEntryRule(name, kTexts, &kept, &cut)) return;
  const std::u16string t = withoutEquals(kept);
  const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(t.size(), 0xFFFFFFFFu));
  // The first name sets the minimum; starting from the zero of a fresh record, the minimum would
  // stay 0.
  g_stats.shortest = g_stats.counted ? std::min(g_stats.shortest, n) : n;
  g_stats.longest = std::max(g_stats.longest, n);
  g_stats.total += t.size();
  ++g_stats.counted;
  // Reached without a list when a name comes from elsewhere than the file reader, which sizes the
  // list itself.
  if (!g_entries.data) memInitDA(&g_entries, sizeof(strBlock), 22, false);
  strBlock b = strFromView(t);
  // On success the list owns the text, so b is freed here just when the append failed.
  if (memAppendDA(&g_entries, &b) != stOk) memFreeDA(&b);
}

// Names are appended to whatever ansEntryList already holds. Text without the list element still
// gives stOk, with no name read.
statusCode ansReadXmlBytes(const uint8_t* bytes, uint64_t n) {
  const uint32_t parseStart = pf::tickCount();
  if (n == 0) return stFail;
  const std::u16string text = vocDecodeUtf8(bytes, n);
  const view t(text);
  view v;
  const uint32_t expected = vocHeaderElement(t, u"ansCount", &v) ? vocLeadingNumber(v) : 0;
  g_stats = readStats{};
  view list;
  if (vocHeaderElement(t, u"annoationFieldNames", &list)) {
    // The count only sizes the list, and never beyond the names the text holds.
    const uint64_t room = std::max<uint64_t>(std::min<uint64_t>(expected, vocCountOf(list, u"<name>")), 2);
    // With a stated count of 9 and six name elements there is room for 6; with the count missing
    // it reads as 0 and the minimum of 2 applies.
    if (!g_entries.data) memInitDA(&g_entries, sizeof(strBlock), room, false);
    // The offsets are the tag lengths, 6 and 7. For "<name>b</name>" at 0 the close is at 7, the
    // name is the one unit at 6, and the search goes on at 14. An opening tag without its close
    // ends the loop, and the names before it stay.
    for (size_t p = list.find(u"<name>"); p != npos;) {
      const size_t close = list.find(u"</name>", p + 6);
      if (close == npos) break;
      // Decoding follows the cut, so an encoded "</name>" inside a name cannot end it early.
      ansIansl(vocDecoded(list.substr(p + 6, close - p - 6)));
      p = list.find(u"<name>", close + 7);
    }
  }
  const uint32_t names = ansCount();
  logFmt(logDetail, LOGSRC, __LINE__, "ans: loaded global Annotations list (%luans/%lums/%lums | [%lu;%lu|%lu;%lu])",
         names, 0u, pf::tickCount() - parseStart, g_stats.shortest, g_stats.longest, g_stats.total,
         names ? g_stats.total / names : 0);
  return stOk;
}

statusCode ansReadXml(const strBlock& path) {
  // Set before the bytes are read, so the flag holds even when the read fails. A missing file does
  // not count as read-only.
  g_store.readOnly = feExists(path) && (feIsReadOnly(path) || !feCanWrite(path, false));
  if (g_store.readOnly) {
    uint32_t type = 0;
    ftTypeCodeOfPath(path, &type);
    logMsgStr(logNormal, strDuplicateTemp(path), "annotations are readOnly. Editing disabled: ", type, 1, 0, LOGSRC,
              __LINE__);
  }
  std::string bytes;
  if (!vocReadWhole(path, &bytes) || bytes.empty()) return stFail;
  return ansReadXmlBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

statusCode ansInit(const strBlock* given) {
  annotationStoreRecord& s = g_store;
  const bool hasPath = given && strLength(*given);
  uint8_t found = 1;
  // Both branches give a text owned here, so the one free at the end fits either.
  strBlock path = hasPath ? strDuplicate(*given) : ansListPath(true, &found);
  if (!hasPath) s.local = found ? 0 : 1;
  const statusCode st = strLength(path) ? ansReadXml(path) : stFail;
  // ansReadXml, which sets the flag, was not called on this way, so a value from an earlier load
  // has to be cleared here.
  if (!strLength(path)) s.readOnly = 0;
  if (hasPath && !ansIsListPath(path)) {
    // The next save goes to the shared list file: its write permission counts.
    strBlock list = ansListPath(true, nullptr);
    s.readOnly = strLength(list) && (feIsReadOnly(list) || !feCanWrite(list, false));
    memFreeDA(&list);
  }
  logMsgStr(logNormal, strDuplicateTemp(path), "ansInit: loaded annotations from ", 0, st, s.readOnly, LOGSRC,
            __LINE__);
  // The build runs after a failed load too: the old store is then replaced by whatever the working
  // list holds, usually nothing. The working list is freed afterwards because the next load would
  // append to it.
  FDA built = ansBuildStore(&g_entries);
  memFreeFDA(&s.names);
  s.names = built;
  freeNames(&g_entries);
  if (st == stOk) s.loaded = 1;
  s.changed = 0;
  memFreeDA(&path);
  return st;
}

std::string ansXmlBytes(const DA* names, uint32_t date) {
  const uint64_t n = memCountDA(names);
  std::string body = "<ansCount>" + std::to_string(n) + "</ansCount>\n";
  for (uint64_t i = 0; i < n; ++i) {
    std::string name = strViewToUtf8(strView(nameAt(names, i)));
    // Control bytes below 32 go, a tab included; CR and LF stay. The cast matters where char is
    // signed: the bytes of a multi-byte UTF-8 character would be negative and be removed as well.
    name.erase(std::remove_if(name.begin(), name.end(),
                              [](char c) { return static_cast<unsigned char>(c) < 32 && c != '\r' && c != '\n'; }),
               name.end());
    body += "<name>";
    vocAppendEscaped(&body, name, false);
    body += "</name>\n";
  }
  char version[64];
  cnvCreatorVersionText(cnvOwnVersionStamp, version, true);
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<program-id>" + std::string(version) + "." + std::to_string(cnvOwnBuild) + " (64bit)</program-id>\n";
  out += "<ansVersion>" + std::to_string(ansListVersion) + "</ansVersion>\n";
  out += "<ansDate>" + std::to_string(date) + "</ansDate>\n";
  // The reader searches for exactly this spelling, so both places have to change together or saved
  // lists read back empty.
  out += "<annoationFieldNames>\n" + body + "</annoationFieldNames>\n";
  return out;
}

statusCode ansWriteXml(DA* names, const strBlock& path) {
  const uint32_t start = pf::tickCount();
  const rwTime now = cnvNowRwTime(true);
  // 0xFFFFFFFF stands for no usable time and is written as date 0.
  const std::string bytes = ansXmlBytes(names, now == 0xFFFFFFFFu ? 0 : now);
  const uint64_t n = memCountDA(names);
  // The bytes are complete by now, so the texts can go before the write. They are gone even if the
  // write fails; the array itself stays with the caller, who must not read its texts again.
  for (uint64_t i = 0; i < n; ++i) memFreeDA(static_cast<strBlock*>(memAtDA(names, i)));
  const statusCode st = feWriteWholeFile(path, bytes.data(), bytes.size());
  if (logLevelWritten(logDetail)) {
    strBlock size = strFromSize(bytes.size() * 2, 4);
    std::string line = "ans: saved global annotations list (%lu ans in %lu ms, @@).";
    line.replace(line.find("@@"), 2, strToFileName(size));
    memFreeDA(&size);
    logFmt(logDetail, LOGSRC, __LINE__, line.c_str(), n, pf::tickCount() - start);
  }
  return st;
}

FDA ansBuildStore(const DA* names) {
  const uint64_t n = memCountDA(names);
  uint64_t units = 0;
  for (uint64_t i = 0; i < n; ++i) units += strLength(nameAt(names, i));
  FDA f{};
  // A UTF-16 unit needs at most 3 bytes in UTF-8, as a surrogate pair takes 4 bytes for two units.
  // Two names of 13 units together reserve 39 bytes plus two headers, or 64 if that is more.
  memInitFDA(&f, std::max<uint64_t>(units * 3 + n * fdaHeaderSize, 64), false);
  for (uint64_t i = 0; i < n; ++i) {
    const std::string u = strViewToUtf8(strView(nameAt(names, i)));
    // The id is the position, not a running number: "a", "", "b" give the ids 0 and 2, and the
    // counter below becomes 3.
    if (!u.empty()) memAFDae(&f, static_cast<uint32_t>(i), ansNameType, static_cast<uint32_t>(u.size()), u.data());
  }
  memIndexFDA(&f, 0);
  // A side effect on the global store: the counter changes even if the caller does not keep the
  // returned FDA.
  g_store.idCounter = static_cast<uint32_t>(n);
  return f;
}

DA ansListNames(bool withEquals) {
  DA names{};
  memInitDA(&names, sizeof(strBlock), std::max<uint64_t>(g_store.names.data ? memCountIDs(&g_store.names) : 0, 2),
            false);
  if (!g_store.names.data) return names;
  struct ctx {
    DA* names;
    bool equals;
  } c{&names, withEquals};
  // The lambda captures nothing, so the list and the flag travel through the walk's pointer
  // argument.
  memWalkFDA(&g_store.names, &c, [](uint32_t, uint32_t type, uint32_t len, const uint8_t* data, void* p) {
    auto* x = static_cast<ctx*>(p);
    // An id can carry other text entries set through ansSetText; they are not names.
    if (type != ansNameType) return true;
    strBlock b = len ? strFromUtf8(data, len) : strFromView(u"");
    if (x->equals) strAppendWide(&b, u"=");
    if (memAppendDA(x->names, &b) != stOk) memFreeDA(&b);
    return true;
  });
  return names;
}

void ansFreeNames(DA* names) { freeNames(names); }

bool ansEntryFilter(view name, view filter) {
  if (filter.empty()) return true;
  if (name.size() < filter.size()) return false;
  // The pattern ignores case: "EN" is found in "Client" at position 3, and a position of 0 counts
  // as a match as well.
  return strSearchPattern(filter, true).find(name) >= 0;
}

DA ansListEntries(const strBlock* filter) {
  return vocListEntries(&g_store.names, ansNameType, tokenKindAnnotation, filter);
}

// With a store its ids are counted, so a name that was empty at the build is missing from the
// number; without one the working list's records count, empty texts included.
uint32_t ansCount() {
  // Names added to a list never loaded from a file count too.
  if (g_store.names.data) return static_cast<uint32_t>(memCountIDs(&g_store.names));
  return static_cast<uint32_t>(memDAHasElements(&g_entries) ? g_entries.count : 0);
}

// The counter returns to 0 along with the names, since ids from the old list mean nothing to the
// next one.
statusCode ansClear() {
  freeNames(&g_entries);
  g_store.idCounter = 0;
  g_store.loaded = 0;
  memFreeFDA(&g_store.names);
  g_store.names = FDA{};
  return stOk;
}

void ansInstall() {
  // Both hook records start zeroed, so just the entries set here carry a function when they are
  // merged.
  tokenVocabularyHooks t{};
  t.annotationText = textHook;
  t.setAnnotationText = setTextHook;
  t.annotationsReadOnly = readOnlyHook;
  tokenMergeVocabularyHooks(t);
  prefsVocabularyHooks p{};
  p.annotationsListPath = listPathHook;
  p.saveAnnotations = saveHook;
  mergePrefsVocabularyHooks(p);
}

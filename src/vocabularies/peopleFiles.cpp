// The people list files: the XML list and the CR-separated text list, the
// readers' report, the build of the store from a list of names.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/conversion.h"
#include "core/log.h"
#include "platform/collate.h"
#include "platform/sysInfo.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "vocabularies/people.h"
#include "vocabularies/peopleInternal.h"
#include "vocabularies/vocabularyLists.h"

namespace {

using view = std::u16string_view;
constexpr size_t npos = view::npos;
constexpr uint64_t kListRoom = 22;

// Holds the result of the last parse; a reader starts it over only once it has non-empty input.
// After a missing or empty file it still tells of the parse before, so it is meaningful only
// together with a reader status of stOk.
pplReadReport g_report{};
// Carries the read time from readFileWith to loadLine, which the reader calls. It goes back to 0
// afterwards, so a direct call of a byte reader logs 0 ms for reading.
uint32_t g_readMs = 0;

void countLength(uint64_t units) {
  const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(units, 0xFFFFFFFFu));
  // The first name sets the shortest length, because the reset value 0 would win every minimum.
  // Lengths 5, 3 and 9 give shortest 3, longest 9 and total 17.
  g_report.shortest = pplLengthsCounted() ? std::min(g_report.shortest, n) : n;
  g_report.longest = std::max(g_report.longest, n);
  g_report.total += units;
  ++pplLengthsCounted();
}

void appendName(view name) {
  DA& list = pplEntryList();
  if (!list.data) memInitDA(&list, sizeof(strBlock), kListRoom, false);
  strBlock b = strFromView(name);
  if (memAppendDA(&list, &b) != stOk) memFreeDA(&b);
}

void loadLine(const char* format, uint32_t parseStart) {
  const uint32_t people = pplCount();
  const uint64_t average = people ? g_report.total / people : 0;
  logFmt(logDetail, LOGSRC, __LINE__, format, people, g_readMs, pf::tickCount() - parseStart, g_report.shortest,
         g_report.longest, g_report.total, average);
}

statusCode readFileWith(const strBlock& path, statusCode (*reader)(const uint8_t*, uint64_t)) {
  const uint32_t start = pf::tickCount();
  std::string bytes;
  if (!vocReadWhole(path, &bytes) || bytes.empty()) return stFail;
  g_readMs = pf::tickCount() - start;
  const statusCode st = reader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  g_readMs = 0;
  return st;
}

// The names sorted by text, case respected, digits as numbers.
void sortNames(DA* names) {
  if (!memDAHasElements(names)) return;
  const uint64_t n = names->count;
  struct ref {
    strBlock block;
    std::string key;
  };
  std::vector<ref> refs(n);
  // One name without a sort key switches the whole sort to comparing UTF-16 units; keys for only
  // some of the names would give no consistent order.
  bool collated = true;
  for (uint64_t i = 0; i < n; ++i) {
    // The blocks are moved as raw bytes and each goes back to exactly one slot, so every text
    // keeps a single owner and none is copied or freed.
    std::memcpy(&refs[i].block, memAtDA(names, i), sizeof(strBlock));
    if (collated && !pf::collateSortKey(strView(refs[i].block), false, &refs[i].key)) collated = false;
  }
  if (collated)
    std::stable_sort(refs.begin(), refs.end(), [](const ref& a, const ref& b) { return a.key < b.key; });
  else
    std::stable_sort(refs.begin(), refs.end(),
                     [](const ref& a, const ref& b) { return strView(a.block) < strView(b.block); });
  for (uint64_t i = 0; i < n; ++i) std::memcpy(memAtDA(names, i), &refs[i].block, sizeof(strBlock));
}

const strBlock& nameAt(const DA* names, uint64_t i) { return *static_cast<const strBlock*>(memAtDA(names, i)); }

void saveLine(const char* format, uint64_t count, uint32_t start, uint64_t units) {
  if (!logLevelWritten(logDetail)) return;
  strBlock size = strFromSize(units * 2, 4);
  std::string line = format;
  // Each format passed in must hold "@@": without it find gives npos and replace throws
  // std::out_of_range.
  line.replace(line.find("@@"), 2, strToFileName(size));
  memFreeDA(&size);
  logFmt(logDetail, LOGSRC, __LINE__, line.c_str(), count, pf::tickCount() - start);
}

}  // namespace

pplReadReport& pplReport() { return g_report; }
const pplReadReport& pplLastReport() { return g_report; }

void pplResetReport() {
  g_report = pplReadReport{};
  // Both are reset together: with an old count, countLength would take the minimum with the fresh
  // 0 and report 0 as the shortest length.
  pplLengthsCounted() = 0;
}

void pplIppll(std::u16string_view name) {
  static constexpr vocLongTexts kTexts{"pplIppll: LOOONG person encountered and truncated! (len/newLen) ",
                                       "pplIppll: LOOONG presumably empty/invalid person encountered and ignored! (len/newLen) "};
  view kept;
  bool cut = false;
  const bool keep = vocLongEntryRule(name, kTexts, &kept, &cut);
  if (cut) ++g_report.truncated;
  if (!keep) {
    ++g_report.dropped;
    return;
  }
  countLength(kept.size());
  appendName(kept);
}

statusCode pplReadXMLBytes(const uint8_t* bytes, uint64_t n) {
  const uint32_t parseStart = pf::tickCount();
  if (n == 0) return stFail;
  const std::u16string text = vocDecodeUtf8(bytes, n);
  const view t(text);
  view v;
  const uint32_t expected = vocHeaderElement(t, u"peopleCount", &v) ? vocLeadingNumber(v) : 0;
  pplResetReport();
  // A missing version and a different one are kept apart; a version element that reads as 0 sets
  // neither flag. pplLoad decides by these flags whether to keep a backup and mark the list for
  // rewriting.
  if (!vocHeaderElement(t, u"peopleVersion", &v)) g_report.versionMissing = true;
  else if (const uint32_t version = vocLeadingNumber(v); version != 0 && version != pplListVersion)
    g_report.versionDiffers = true;
  if (!vocHeaderElement(t, u"peopleDate", &v)) g_report.dateMissing = true;
  view list;
  // Without a peopleList element no name is added, yet the result is still stOk: the status tells
  // that there was text to parse, not that names were found.
  if (vocHeaderElement(t, u"peopleList", &list)) {
    DA& names = pplEntryList();
    // A count only sizes the list, and never beyond the names the text holds.
    const uint64_t room = std::max<uint64_t>(std::min<uint64_t>(expected, vocCountOf(list, u"<ppl>")), 2);
    if (!names.data) memInitDA(&names, sizeof(strBlock), room, false);
    for (size_t p = list.find(u"<ppl>"); p != npos;) {
      const size_t close = list.find(u"</ppl>", p + 5);
      // An element without its end tag stops the loop; the names read so far stay.
      if (close == npos) break;
      // The 5 and 6 are the lengths of the opening and closing tag. For a name of 9 units in an
      // element at 0 the closing tag is found at 14, the cut takes 9 units from 5, and the search
      // resumes at 20. Decoding comes after the cut, so an encoded angle bracket in a name cannot
      // pass for a tag.
      pplIppll(vocDecoded(list.substr(p + 5, close - p - 5)));
      p = list.find(u"<ppl>", close + 6);
    }
  }
  if (g_report.truncated || g_report.dropped) g_report.longNames = true;
  loadLine("ppl: loaded global people list (%luppl/%lums/%lums | [%lu;%lu|%lu;%lu])", parseStart);
  return stOk;
}

statusCode pplReadTextBytes(const uint8_t* bytes, uint64_t n) {
  const uint32_t parseStart = pf::tickCount();
  if (n == 0) return stFail;
  const std::u16string text = vocDecodeUtf8(bytes, n);
  pplResetReport();
  DA& names = pplEntryList();
  if (!names.data) memInitDA(&names, sizeof(strBlock), kListRoom, false);
  const view t(text);
  size_t pos = 0;
  while (pos < t.size()) {
    // Either CR or LF ends a name and empty lines are skipped, so CR LF pairs work as well: Anna,
    // CR, LF, Bob gives Anna from 0 to 4, an empty line at 5 and Bob from 6. The report's flags
    // stay false here, so pplLoad does not take a text list for an older file.
    size_t end = t.find_first_of(u"\r\n", pos);
    if (end == npos) end = t.size();
    if (end > pos) appendName(t.substr(pos, end - pos));
    pos = end + 1;
  }
  pplLengthStats(names);
  loadLine("ppl: loaded shared global people list TXT (%luppl/%lums/%lums | [%lu;%lu|%lu;%lu])", parseStart);
  return stOk;
}

statusCode pplReadXML(const strBlock& path) { return readFileWith(path, pplReadXMLBytes); }
statusCode pplReadText(const strBlock& path) { return readFileWith(path, pplReadTextBytes); }

void pplLengthStats(const DA& names) {
  g_report.shortest = g_report.longest = 0;
  g_report.total = 0;
  for (uint64_t i = 0; i < memCountDA(&names); ++i) {
    const uint64_t len = strLength(nameAt(&names, i));
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(len, 0xFFFFFFFFu));
    g_report.shortest = i ? std::min(g_report.shortest, n) : n;
    g_report.longest = std::max(g_report.longest, n);
    g_report.total += len;
  }
}

std::string pplXmlBytes(DA* names, uint32_t date) {
  sortNames(names);
  const uint64_t n = memCountDA(names);
  std::string body = "<peopleCount>" + std::to_string(n) + "</peopleCount>\n";
  for (uint64_t i = 0; i < n; ++i) {
    // The filter below casts to unsigned char for the sake of non-ASCII names: as a signed char a
    // UTF-8 byte such as 0xC3 would be negative, count as below 32 and be removed.
    std::string name = strViewToUtf8(strView(nameAt(names, i)));
    // Control characters have no place in the file; CR and LF stay.
    name.erase(std::remove_if(name.begin(), name.end(),
                              [](char c) { return static_cast<unsigned char>(c) < 32 && c != '\r' && c != '\n'; }),
               name.end());
    body += "<ppl>";
    vocAppendEscaped(&body, name, false);
    body += "</ppl>\n";
  }
  char version[64];
  cnvCreatorVersionText(cnvOwnVersionStamp, version, true);
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<program-id>" + std::string(version) + "." + std::to_string(cnvOwnBuild) + " (64bit)</program-id>\n";
  out += "<peopleVersion>" + std::to_string(pplListVersion) + "</peopleVersion>\n";
  out += "<peopleDate>" + std::to_string(date) + "</peopleDate>\n";
  out += "<peopleList>\n" + body + "</peopleList>\n";
  return out;
}

std::string pplTextBytes(DA* names) {
  sortNames(names);
  std::string out;
  for (uint64_t i = 0; i < memCountDA(names); ++i) {
    if (i) out += '\r';
    // A line break or TAB inside a name would split it at the next read.
    for (char c : strViewToUtf8(strView(nameAt(names, i)))) out += c == '\t' || c == '\r' || c == '\n' ? ' ' : c;
  }
  return out;
}

statusCode pplWriteXML(DA* names, const strBlock& path) {
  const uint32_t start = pf::tickCount();
  const uint64_t n = memCountDA(names);
  const rwTime now = cnvNowRwTime(true);
  const std::string bytes = pplXmlBytes(names, now == 0xFFFFFFFFu ? 0 : now);
  // The bytes already hold every name, so the texts can go before the write. They are gone even if
  // the write fails; a caller that needs the names again must collect them anew.
  for (uint64_t i = 0; i < n; ++i) memFreeDA(static_cast<strBlock*>(memAtDA(names, i)));
  const statusCode st = feWriteWholeFile(path, bytes.data(), bytes.size());
  saveLine("ppl: saved global people list (%lu ppl in %lu ms, @@).", n, start, bytes.size());
  return st;
}

statusCode pplWriteText(DA* names, const strBlock& path) {
  const uint32_t start = pf::tickCount();
  const std::string bytes = pplTextBytes(names);
  const statusCode st = feWriteWholeFile(path, bytes.data(), bytes.size());
  saveLine("ppl: saved shared global people list txt (%lu ppl in %lu ms, @@).", memCountDA(names), start, bytes.size());
  return st;
}

FDA pplBuildStore(DA* names, bool sort) {
  if (sort) sortNames(names);
  const uint64_t n = memCountDA(names);
  uint64_t units = 0;
  for (uint64_t i = 0; i < n; ++i) units += strLength(nameAt(names, i));
  FDA f{};
  // One UTF-16 unit takes at most 3 bytes in UTF-8 (a surrogate pair takes 4 for its 2 units), so
  // the room covers every name plus a header per record: 4 names of 100 units together reserve 300
  // bytes and 4 headers.
  memInitFDA(&f, std::max<uint64_t>(units * 3 + n * fdaHeaderSize, 64), false);
  for (uint64_t i = 0; i < n; ++i) {
    const std::string u = strViewToUtf8(strView(nameAt(names, i)));
    // The id is the position in the list, and an empty name leaves a gap: for an empty name
    // followed by Anna only id 1 is stored, while the counter becomes 2.
    if (!u.empty()) memAFDae(&f, static_cast<uint32_t>(i), pplNameType, static_cast<uint32_t>(u.size()), u.data());
  }
  memIndexFDA(&f, 0);
  // Set here although the FDA is not in the store yet, so the caller has to install the result for
  // counter and ids to match.
  peopleStore().idCounter = static_cast<uint32_t>(n);
  return f;
}

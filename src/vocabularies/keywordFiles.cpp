// The keyword list files: the XML list and the tab-indented text list.
//
// Both readers work over the whole file decoded to UTF-16 and keep their
// nesting on explicit stacks, so the depth of a file costs heap, never
// stack; every position is checked against the end of the text (or of the
// enclosing group) before it is read.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/conversion.h"
#include "core/log.h"
#include "core/stringMarkup.h"
#include "platform/sysInfo.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"
#include "vocabularies/keywords.h"
#include "vocabularies/keywordsInternal.h"
#include "vocabularies/vocabularyLists.h"

namespace {

using view = std::u16string_view;
constexpr size_t npos = view::npos;

// Filled during a load and left standing until the next one, so it describes the last list read.
// All readers share it, which means one load at a time.
kwReadReport g_report{};
// Set by readFileWith() around the parsing call; it is 0 when the byte readers are called
// directly.
uint32_t g_readMs = 0;  // the reading time of the file being parsed

void resetReport() { g_report = kwReadReport{}; }

// The shortest length has no meaning before the first entry, so the first one sets it instead of
// being compared with 0. Single lengths are capped at 32 bits, while the total takes the full
// value.
void countLength(uint64_t units) {
  const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(units, 0xFFFFFFFFu));
  g_report.shortest = g_report.lengths ? std::min(g_report.shortest, n) : n;
  ++g_report.lengths;
  g_report.longest = std::max(g_report.longest, n);
  g_report.total += units;
}

// Works for ASCII letters, whose capitals lie 32 below: 'd' is 100 and 'D' is 68. The second
// argument has to be a small letter.
bool isLetter(char16_t c, char16_t lower) { return c == lower || c == lower - 32; }

// The end tags "</kw...>" of a list text by element name, each with the
// ascending positions at which it occurs: the first end tag of an element
// after a position is one binary search.
class endTags {
 public:
  // The key is the text between "</" and ">", so "</kwg2>" is filed under "kwg2" exactly as
  // spelled. The scan runs forward, which keeps each list of positions ascending, as the binary
  // search in first() requires.
  explicit endTags(view t) {
    for (size_t p = t.find(u"</kw"); p != npos; p = t.find(u"</kw", p + 4)) {
      const size_t gt = t.find(u'>', p + 2);
      // Without a ">" after this tag no later tag can have one either, so the scan can stop.
      if (gt == npos) break;
      at_[t.substr(p + 2, gt - p - 2)].push_back(static_cast<uint32_t>(p));
    }
  }
  // The first "</name>" at or after from; npos when none.
  size_t first(view name, size_t from) const {
    auto it = at_.find(name);
    if (it == at_.end()) return npos;
    auto p = std::lower_bound(it->second.begin(), it->second.end(), from);
    return p == it->second.end() ? npos : *p;
  }

 private:
  // The keys are views into the text handed to the constructor, which must outlive this object.
  std::unordered_map<view, std::vector<uint32_t>> at_;
};

// The group's text: the value of its name attribute, from the equals sign
// and double quote after the attribute name up to the next double quote.
view nameAttribute(view attributes) {
  const size_t n = attributes.find(u"name");
  // Whatever piece is missing, the result is an empty view, and the caller appends the group with
  // an empty text.
  if (n == npos) return {};
  const size_t eq = attributes.find(u'=', n + 4);
  if (eq == npos) return {};
  const size_t q = attributes.find(u'"', eq + 1);
  if (q == npos) return {};
  const size_t e = attributes.find(u'"', q + 1);
  if (e == npos) return {};
  // For the attributes ' name="Pets"' the equals sign is at 5 and the quotes at 6 and 11, so 4
  // units from 7 on are taken.
  return attributes.substr(q + 1, e - q - 1);
}

// The flag is cleared when a load resets the report, so the message is logged once per load
// however many entries lie too deep.
void noteTooDeep() {
  if (!g_report.tooDeep)
    logMsg(logNormal, "kw: keyword list nested deeper than the store holds; deeper entries kept at level", kwMaxDepth, 0,
           LOGSRC, __LINE__);
  g_report.tooDeep = true;
}

// The hierarchical mode: every kwd and kwg element of the list text, groups
// holding their content. A level is the text of a group's content (or the
// whole list); the scan of a level always moves forward.
void readLevels(view t, size_t start, uint32_t topParent) {
  // Indexed once for the whole text, so a start tag without its end costs one lookup and not
  // another scan of the rest.
  const endTags ends(t);
  struct frame {
    size_t pos;
    size_t end;
    uint32_t parent;
    uint32_t level;  // the store level of this frame's entries
  };
  std::vector<frame> stack{{start, t.size(), topParent, 1}};
  while (!stack.empty()) {
    frame& f = stack.back();
    // The position can lie beyond the end of this level when a nested group's end tag was found
    // outside it, hence the check before searching. Cutting the text at the end keeps the search
    // from running into the parent's content.
    const size_t p = f.pos < f.end ? t.substr(0, f.end).find(u"<kw", f.pos) : npos;
    if (p == npos) {
      stack.pop_back();
      continue;
    }
    // Stays 0 when the level ends right after "<kw", which then falls to the last branch and is
    // stepped over.
    const char16_t kind = p + 3 < f.end ? t[p + 3] : 0;
    if (isLetter(kind, u'd')) {
      // Taken as written, so "<kwD>" is closed by "</kwD>" and not by "</kwd>".
      const view name = t.substr(p + 1, 3);
      const size_t gt = t.substr(0, f.end).find(u'>', p + 4);
      const size_t close = gt == npos ? npos : ends.first(name, gt + 1);
      // The end tag must lie wholly inside this level; otherwise the entry would swallow the end
      // of its group and whatever follows.
      if (close == npos || close + 6 > f.end) {
        kwAppendEntry(view(), f.parent);  // a start tag without its end: an empty entry
        f.pos = p + 4;
        continue;
      }
      kwAppendEntry(vocDecoded(t.substr(gt + 1, close - gt - 1)), f.parent);
      // In "<kwd>cat</kwd>" starting at 0, ">" is at 4 and the end tag at 8: 3 units from 5 on are
      // the text, and the scan goes on at 14.
      f.pos = close + 6;
    } else if (isLetter(kind, u'g')) {
      const size_t gt = t.substr(0, f.end).find(u'>', p + 4);
      if (gt == npos) {
        f.pos = p + 4;
        continue;
      }
      // The element name runs up to the first space, so '<kwg2 name="Cats">' gives "kwg2". The
      // writer puts the depth into this name; nested groups therefore differ, and the first
      // matching end tag is not that of an inner group.
      size_t nameEnd = p + 1;
      while (nameEnd < gt && t[nameEnd] != u' ') ++nameEnd;
      const view name = t.substr(p + 1, nameEnd - p - 1);
      kwAppendEntry(vocDecoded(nameAttribute(t.substr(nameEnd, gt - nameEnd))), f.parent);
      // Right after the append the counter holds the group's own id; any further append would move
      // it on.
      const uint32_t group = kwIdCounter();
      const size_t close = ends.first(name, gt + 1);
      // Without an end tag the group reaches to the end of its parent, and an end tag beyond the
      // parent is cut back to it.
      const size_t contentEnd = close == npos ? f.end : std::min(close, f.end);
      // Moves the parent past the group before the group's content is pushed, so the content is
      // not read a second time after the pop. The 3 covers "</" and ">".
      f.pos = close == npos ? f.end : close + name.size() + 3;
      frame child{gt + 1, contentEnd, group, f.level + 1};
      if (child.level > kwMaxDepth) {
        noteTooDeep();
        // The group keeps its own entry, and its content is hung beside it under the same parent.
        // The level stays at the limit, so further nesting is handled the same way.
        child.parent = f.parent;
        child.level = f.level;
      }
      stack.push_back(child);  // f is not used past this point
    } else {
      f.pos = p + 3;
    }
  }
}

// The flat mode: the text of every "<kwd>" element, also those inside groups.
void readFlat(view t, uint32_t expected, uint32_t topParent) {
  DA& list = kwEntryList();
  if (!list.data) {
    // The count in the header only sizes the list and is capped by the elements really present: a
    // header of 1000000 with 3 elements reserves 3. With a count of 0 it is 2.
    const uint64_t room = std::max<uint64_t>(std::min<uint64_t>(expected, vocCountOf(t, u"<kwd>")), 2);
    memInitDA(&list, sizeof(strBlock), room, false);
  }
  for (size_t p = t.find(u"<kwd>"); p != npos; p = t.find(u"<kwd>", p)) {
    const size_t close = t.find(u"</kwd>", p + 5);
    // If this element has no end tag, no later one can have one, so the reading ends here.
    if (close == npos) break;
    // This mode goes through kwIkwl(), so long entries are cut or dropped and lengths are counted;
    // the hierarchical mode appends directly.
    kwIkwl(vocDecoded(t.substr(p + 5, close - p - 5)), topParent);
    p = close + 6;
  }
}

void loadLine(const char* format, uint32_t count, uint32_t readMs, uint32_t parseMs) {
  const uint64_t average = count ? g_report.total / count : 0;
  logFmt(logDetail, LOGSRC, __LINE__, format, count, readMs, parseMs, g_report.shortest, g_report.longest,
         g_report.total, average);
}

void loadingLine(const strBlock& path) {
  uint32_t type = 0;
  ftTypeCodeOfPath(path, &type);
  logMsgStr(logDetail, strDuplicateTemp(path), "loading keywords from ", type, 0, 0, LOGSRC, __LINE__);
}

// Top-level entries hang under id 0; in an import they hang under the given group.
uint32_t topParentOf(const Token* group) { return group ? group->id3 : 0; }

// The statistics of the preceding load folded into this one's (an import).
struct foldedReport {
  kwReadReport before;
  void fold() {
    // With no lengths counted before, the earlier shortest value is meaningless and would pull the
    // new one down. Otherwise [3;9] folded into [5;12] gives [3;12].
    if (before.lengths) {
      g_report.shortest = g_report.lengths ? std::min(g_report.shortest, before.shortest) : before.shortest;
      g_report.longest = std::max(g_report.longest, before.longest);
      g_report.total += before.total;
      g_report.lengths += before.lengths;
    }
    g_report.truncated += before.truncated;
    g_report.dropped += before.dropped;
  }
};

// ---- writing ----------------------------------------------------------------------------

std::string_view nodeText(keywordStoreRecord& s, const kwNode& k) {
  // Makes no copy: the view covers the bytes the store hands out, so it must be used before the
  // texts change. A node without text gives an empty view.
  uint32_t len = 0;
  uint8_t* data = nullptr;
  if (!s.texts.data || memGetFDA(&s.texts, k.id, kwTextType, &len, &data) != stOk) return {};
  return std::string_view(reinterpret_cast<const char*>(data), len);
}

// Walks the tree from the top in node-table order at every level: enter(node,
// depth) for a node that has children and a non-empty list of them (then
// its children, then leave(depth)); entry(node, depth) for every other.
template <class Enter, class Entry, class Leave>
void walkTree(keywordStoreRecord& s, Enter enter, Entry entry, Leave leave) {
  // Slot 0 lists the top-level nodes, and slot i + 1 the children of the node at index i.
  const std::vector<std::vector<uint32_t>> children = kwChildIndex(s);
  struct frame {
    const std::vector<uint32_t>* kids;
    size_t next;
  };
  std::vector<frame> stack{{&children[0], 0}};
  while (!stack.empty()) {
    frame& f = stack.back();
    if (f.next == f.kids->size()) {
      stack.pop_back();
      // After the pop the stack is as high as it was when the group was entered, so leave() gets
      // the same depth as enter(). The bottom frame belongs to no group and is not reported.
      if (!stack.empty()) leave(static_cast<uint32_t>(stack.size()));
      continue;
    }
    // Advanced before a child frame is pushed, because the push may move the frames and leave f
    // dangling.
    const uint32_t i = (*f.kids)[f.next++];
    const kwNode& k = *static_cast<const kwNode*>(memAtDA(&s.nodes, i));
    const uint32_t depth = static_cast<uint32_t>(stack.size());
    const std::vector<uint32_t>& kids = children[i + 1];
    // Both the flag and the list must say so; a node flagged as a group but without children is
    // written as a plain entry.
    if (k.hasChildren && !kids.empty()) {
      enter(k, depth);
      stack.push_back({&kids, 0});
    } else {
      entry(k, depth);
    }
  }
}

// Counts the UTF-16 units of UTF-8 text without converting it: continuation bytes are skipped, and
// a four-byte character counts twice. A two-byte "é" gives 1, a four-byte emoji 2.
uint64_t utf16Units(std::string_view utf8) {
  uint64_t n = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) != 0x80) ++n;
    if (c >= 0xF0) ++n;  // a surrogate pair
  }
  return n;
}

void saveLine(const char* format, uint32_t count, uint32_t startTick, const std::string& bytes) {
  if (!logLevelWritten(logDetail)) return;
  // The size logged is that of the text as UTF-16, two bytes a unit, not the number of bytes
  // written to the file.
  strBlock size = strFromSize(utf16Units(bytes) * 2, 4);
  std::string line = format;
  const std::string sizeText = strToFileName(size);
  memFreeDA(&size);
  // The format must contain "@@": if it were missing, replace() would throw for a position out of
  // range.
  line.replace(line.find("@@"), 2, sizeText);
  logFmt(logDetail, LOGSRC, __LINE__, line.c_str(), count, pf::tickCount() - startTick);
}

statusCode writeBytes(const strBlock& path, const std::string& bytes) {
  return feWriteWholeFile(path, bytes.data(), bytes.size());
}

}  // namespace

kwReadReport& kwReport() { return g_report; }
const kwReadReport& kwLastReport() { return g_report; }

void kwIkwl(std::u16string_view text, uint32_t parentId) {
  static constexpr vocLongTexts kTexts{"kwIkwl: LOOONG keyword encountered and truncated! (len/newLen) ",
                                       "kwIkwl: LOOONG presumably empty/invalid keyword encountered and ignored! (len/newLen) "};
  view kept;
  bool cut = false;
  const bool keep = vocLongEntryRule(text, kTexts, &kept, &cut);
  if (cut) ++g_report.truncated;
  // A dropped entry returns before its length is counted, so the shortest and longest values cover
  // kept entries only.
  if (!keep) {
    ++g_report.dropped;
    return;
  }
  countLength(kept.size());
  kwAppendEntry(kept, parentId);
}

statusCode kwReadXmlBytes(const uint8_t* bytes, uint64_t n, const Token* group) {
  const uint32_t parseStart = pf::tickCount();
  if (n == 0) return stFail;
  // Has to be taken before resetReport(), which wipes the figures of the preceding load. Without a
  // group there is nothing to fold in, and a blank report is kept.
  foldedReport folded{group ? g_report : kwReadReport{}};
  // All views below point into this string, so it has to live until the list has been read.
  const std::u16string text = vocDecodeUtf8(bytes, n);
  const view t(text);
  view v;
  const uint32_t expected = vocHeaderElement(t, u"keywordCount", &v) ? vocLeadingNumber(v) : 0;
  resetReport();
  // Version and date are only reported; a list with a missing or different header is still read.
  if (!vocHeaderElement(t, u"keywordVersion", &v)) g_report.versionMissing = true;
  else if (const uint32_t version = vocLeadingNumber(v); version != 0 && version != kwListVersion)
    g_report.versionDiffers = true;
  if (!vocHeaderElement(t, u"keywordDate", &v)) g_report.dateMissing = true;
  // A missing or zero element selects the flat mode, in which group names are not read and every
  // entry lands directly under the top parent.
  const bool hierarchical = vocHeaderElement(t, u"keywordChilds", &v) && vocLeadingNumber(v) != 0;
  view list;
  if (vocHeaderElement(t, u"keywordList", &list)) {
    const uint32_t top = topParentOf(group);
    if (hierarchical) {
      const size_t first = list.find(u"<kw");
      if (first != npos) readLevels(list, first, top);
    } else {
      readFlat(list, expected, top);
    }
  }
  if (group) folded.fold();
  // Checked after the fold, so a long entry in the preceding load sets the flag for an import as
  // well.
  if (g_report.truncated || g_report.dropped) g_report.longEntries = true;
  loadLine("kw: loaded global keyword list (%lukw/%lums/%lums | [%lu;%lu|%lu;%lu])", kwCount(), g_readMs,
           pf::tickCount() - parseStart);
  // A file without a keyword list still counts as read; it just adds nothing.
  return stOk;
}

statusCode kwReadTextBytes(const uint8_t* bytes, uint64_t n, const Token* group) {
  const uint32_t parseStart = pf::tickCount();
  if (n == 0) return stFail;
  foldedReport folded{group ? g_report : kwReadReport{}};
  const std::u16string text = vocDecodeUtf8(bytes, n);
  const view t(text);
  resetReport();
  struct frame {
    size_t tabs;
    uint32_t parent;
    uint32_t last;   // the entry deeper lines hang under; 0 none yet
    uint32_t level;  // the store level of this frame's entries
  };
  // The bottom frame has 0 tabs and is never popped, so there is always a parent to hang a line
  // under.
  std::vector<frame> stack{{0, topParentOf(group), 0, 1}};
  size_t pos = 0;
  while (pos < t.size()) {
    size_t end = pos;
    while (end < t.size() && t[end] != u'\r' && t[end] != u'\n') ++end;
    size_t tabs = 0;
    while (pos + tabs < end && t[pos + tabs] == u'\t') ++tabs;
    const view line = t.substr(pos + tabs, end - pos - tabs);
    while (stack.size() > 1 && stack.back().tabs > tabs) stack.pop_back();
    // One deeper level is opened however many tabs are added, so a line indented by 3 after one
    // with 0 is a direct child of it.
    if (stack.back().tabs < tabs) {
      const frame& f = stack.back();
      // If no entry stands at this level yet, as when the first line is already indented, there is
      // nothing to hang under, and parent and level stay the same.
      frame deeper{tabs, f.last ? f.last : f.parent, 0, f.last ? f.level + 1 : f.level};
      if (deeper.level > kwMaxDepth) {
        noteTooDeep();
        deeper.parent = f.parent;
        deeper.level = f.level;
      }
      stack.push_back(deeper);
    }
    // An empty line adds no entry and leaves the level's last entry alone, so an indented line
    // after it still finds its parent.
    if (!line.empty()) {
      kwAppendEntry(line, stack.back().parent);
      // Remembered as the parent for deeper lines; in "Animals", tab "Cat", "Dog" the tab opens a
      // level under Animals, and Dog closes it again.
      stack.back().last = kwIdCounter();
      countLength(line.size());
    }
    pos = end < t.size() ? end + 1 : end;
    // Takes "\r\n" as one line break. After a lone "\n" it also swallows a second one, which
    // merely skips an empty line.
    if (pos < t.size() && t[pos] == u'\n') ++pos;
  }
  if (group) folded.fold();
  loadLine("kw: loaded global keyword list txtTab (%lukw/%lums/%lums | [%lu;%lu|%lu;%lu])", kwCount(), g_readMs,
           pf::tickCount() - parseStart);
  return stOk;
}

namespace {

using bytesReader = statusCode (*)(const uint8_t*, uint64_t, const Token*);

statusCode readFileWith(const strBlock& path, const Token* group, bytesReader reader) {
  const uint32_t start = pf::tickCount();
  std::string bytes;
  const bool read = vocReadWhole(path, &bytes);
  // Logged before the result is checked, so the log names the file even when it could not be read.
  loadingLine(path);
  if (!read || bytes.empty()) return stFail;
  g_readMs = pf::tickCount() - start;
  const statusCode st = reader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), group);
  // Cleared so that a later direct call of a byte reader does not log the reading time of this
  // file.
  g_readMs = 0;
  return st;
}

}  // namespace

statusCode kwReadXml(const strBlock& path, const Token* group) { return readFileWith(path, group, kwReadXmlBytes); }

statusCode kwReadText(const strBlock& path, const Token* group) { return readFileWith(path, group, kwReadTextBytes); }

std::string kwXmlBytes(keywordStoreRecord& s, uint32_t date) {
  const uint32_t count = memDAHasElements(&s.nodes) ? static_cast<uint32_t>(s.nodes.count) : 0;
  // Must come before the header is built, which writes the nested count. A stale 0 there would
  // make the reader take the flat mode and lose the groups.
  kwRecount(s);
  std::string entries;
  walkTree(
      s,
      [&](const kwNode& k, uint32_t depth) {
        // The depth in the element name, "kwg1" around "kwg2", is what lets the reader match each
        // group with its own end tag.
        entries += "<kwg" + std::to_string(depth) + " name=\"";
        vocAppendEscaped(&entries, nodeText(s, k), true);
        entries += "\">\n";
      },
      [&](const kwNode& k, uint32_t) {
        entries += "<kwd>";
        vocAppendEscaped(&entries, nodeText(s, k), false);
        entries += "</kwd>\n";
      },
      [&](uint32_t depth) { entries += "</kwg" + std::to_string(depth) + ">\n"; });
  char version[64];
  cnvCreatorVersionText(cnvOwnVersionStamp, version, true);
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<program-id>" + std::string(version) + "." + std::to_string(cnvOwnBuild) + " (64bit)</program-id>\n";
  out += "<keywordVersion>" + std::to_string(kwListVersion) + "</keywordVersion>\n";
  out += "<keywordDate>" + std::to_string(date) + "</keywordDate>\n";
  out += "<keywordList>\n";
  // Counts every node, groups included, so it can be larger than the number of "<kwd>" elements.
  out += "<keywordCount>" + std::to_string(count) + "</keywordCount>\n";
  out += "<keywordChilds>" + std::to_string(s.nestedCount) + "</keywordChilds>\n";
  out += entries;
  out += "</keywordList>\n";
  return out;
}

std::string kwTextBytes(keywordStoreRecord& s) {
  kwRecount(s);
  std::string out;
  auto line = [&](const kwNode& k, uint32_t depth) {
    // Top-level nodes have depth 1 and get no tab.
    out.append(depth - 1, '\t');
    // Tabs and line breaks inside a name would be read back as nesting or as new entries, so each
    // becomes a blank.
    for (char c : nodeText(s, k)) out += c == '\t' || c == '\r' || c == '\n' ? ' ' : c;
    out += "\r\n";
  };
  // Groups and entries are written alike; the indentation of the lines that follow is all that
  // marks a group.
  walkTree(s, line, line, [](uint32_t) {});
  return out;
}

statusCode kwWriteXml(keywordStoreRecord& s, const strBlock& path) {
  const uint32_t start = pf::tickCount();
  const uint32_t count = memDAHasElements(&s.nodes) ? static_cast<uint32_t>(s.nodes.count) : 0;
  const std::string bytes = kwXmlBytes(s, cnvNowRwTime(true));
  const statusCode st = writeBytes(path, bytes);
  // Logged whether or not the write succeeded; a failure reaches the caller through the result
  // alone. The time covers building and writing.
  saveLine("kw: saved global keyword list (%lu kwds in %lu ms, @@).", count, start, bytes);
  return st;
}

statusCode kwWriteText(keywordStoreRecord& s, const strBlock& path) {
  const uint32_t start = pf::tickCount();
  const uint32_t count = memDAHasElements(&s.nodes) ? static_cast<uint32_t>(s.nodes.count) : 0;
  // This form carries no version, date or count, just names and their nesting.
  const std::string bytes = kwTextBytes(s);
  const statusCode st = writeBytes(path, bytes);
  saveLine("kw: saved global keyword list as txtTab (%lu kwds in %lu ms, @@).", count, start, bytes);
  return st;
}

// Module driveEngine: volume identification, the relocating join and the match log.
#include <string>

#include "core/conversion.h"
#include "platform/unicode.h"
#include "scan/driveEngine.h"
#include "system/fileEngine.h"

namespace {

std::u16string viewText(const strBlock& s) { return std::u16string(strView(s)); }

// The text of a block made by a conversion, the block freed.
std::u16string takeText(strBlock b) {
  std::u16string t = viewText(b);
  memFreeDA(&b);
  return t;
}

std::u16string folded(std::u16string_view v) {
  std::u16string k(v);
  for (char16_t& c : k) c = c == u'\\' ? u'/' : pf::foldUnit(c);
  return k;
}

// The tokens of the match bytes, in their order, into the match or the fail list.
void matchTokens(const drvMatch& m, std::u16string* match, std::u16string* fail) {
  auto put = [&](uint8_t flag, const char16_t* token) {
    if (flag == 2) *match += token;
    else if (flag == 1) *fail += token;
  };
  put(m.discId, u"volID; ");
  put(m.name, u"volName; ");
  put(m.unc, u"UNCpath; ");
  put(m.startPath, u"fPath; ");
  if (m.kind == 3) *fail += u"vt?;";
  else put(m.kind, u"vt;");
  put(m.size, u"sz;");
  put(m.fileSystem, u"fs;");
  put(m.serial, u"sn;");
  while (!match->empty() && match->back() == u' ') match->pop_back();
  while (!fail->empty() && fail->back() == u' ') fail->pop_back();
}

std::u16string matchLine(const drvInfo& d, bool single) {
  std::u16string l = takeText(drveRootOf(d));
  l += u"  " + takeText(strFormat(u"%lu", static_cast<uint32_t>(d.probeMs))) + u"ms  ";
  l += d.uncPath[0] ? d.uncPath : d.volumeName;
  l += u" : " + takeText(strFromMediaKind(d.mediaKind)) + u", " + takeText(strFileSystemName(d.fileSystemCode, true));
  if (d.fileSystemName[0]) l += std::u16string(u" (\"") + d.fileSystemName + u"\")";
  l += u", " + takeText(strFromSize(d.totalBytes, 4));
  l += takeText(strFormat(u" (%lu) ", static_cast<uint32_t>(d.match.score)));
  if (d.noVolume) {
    l += u" empty.";
  } else {
    std::u16string match, fail;
    matchTokens(d.match, &match, &fail);
    if (single) {
      l += u"MATCH: " + match;
      if (!fail.empty()) l += u" FAIL: " + fail;
    } else {
      l += u"FAIL: " + fail;
      if (!match.empty()) l += u" MATCH: " + match;
    }
  }
  return l + u"\r\n";
}

}  // namespace

bool drveJoinExisting(const strBlock& base, strBlock* relative, bool rewrite) {
  if (!relative) return false;
  std::u16string b = viewText(base), rel = viewText(*relative);
  if (b.empty() || b[0] != u'/') return false;
  bool found = false;
  for (;;) {
    std::u16string joined = b;
    if (!b.empty() && b.back() == u'/' && !rel.empty() && rel[0] == u'/') joined += rel.substr(1);
    else if ((b.empty() || b.back() != u'/') && (rel.empty() || rel[0] != u'/')) joined += u"/" + rel;
    else joined += rel;
    strBlock j = strFromView(joined);
    found = feExists(j);
    memFreeDA(&j);
    if (found) {
      if (rewrite) rel = joined;
      break;
    }
    size_t start = rel.find_first_not_of(u'/');
    size_t sep = start == std::u16string::npos ? start : rel.find(u'/', start);
    if (sep == std::u16string::npos) break;
    rel.erase(0, sep + 1);
  }
  memFreeDA(relative);
  *relative = strFromView(rel);
  return found;
}

strBlock drveFindVolume(const strBlock& name) {
  std::u16string n = viewText(name), key = folded(n);
  DA list{};
  drveListDrives(&list, false, nullptr, true, false);
  strBlock found = strFromView(u"");
  for (uint64_t i = 0; i < memCountDA(&list); ++i) {
    const drvInfo& d = *static_cast<const drvInfo*>(memAtDA(&list, i));
    if (d.noVolume) continue;
    bool byName = !n.empty() && n == d.volumeName;
    bool byShare = d.uncPath[0] && !key.empty() && folded(d.uncPath).find(key) != std::u16string::npos;
    if (byName || byShare) {
      memFreeDA(&found);
      found = drveRootOf(d);
      break;
    }
  }
  memFreeDA(&list);
  return found;
}

void drveMatchLog(strBlock* log, const DA& list, int64_t index) {
  if (!log) return;
  uint64_t n = memCountDA(&list);
  for (uint64_t i = index < 0 ? 0 : static_cast<uint64_t>(index); i < n; ++i) {
    strAppendView(log, matchLine(*static_cast<const drvInfo*>(memAtDA(&list, i)), index >= 0));
    if (index >= 0) break;
  }
}

// The content text of text-like files.
#include "readers/media/miContentText.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/log.h"
#include "core/stringEdit.h"
#include "core/stringMarkup.h"
#include "core/stringSearch.h"
#include "core/stringStores.h"
#include "readers/media/archivesHooks.h"
#include "readers/media/miXpdf.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"
#include "system/stringFiles.h"

namespace {

using view = std::u16string_view;

// The codes miTextPreviewKind accepts. Being listed does not promise a text: kindOfCode can still
// answer miTextNone by the request's switches, and it has no case for "ACBF". A code added here
// also needs the count in the assertion below changed.
constexpr uint32_t textLikeCodes[] = {
    ftCode(".BAT"), ftCode(".C"),   ftCode(".CPP"), ftCode(".CSS"), ftCode(".CSV"), ftCode(".DIZ"), ftCode(".DOC"),
    ftCode(".EIT"), ftCode(".GPX"), ftCode(".H"),   ftCode(".HPP"), ftCode(".HTM"), ftCode(".ION"), ftCode(".LOG"),
    ftCode(".MD"),  ftCode(".ME"),  ftCode(".NFO"), ftCode(".PDF"), ftCode(".RC"),  ftCode(".RMD"), ftCode(".RTF"),
    ftCode(".SHS"), ftCode(".SRT"), ftCode(".TXT"), ftCode(".URL"), ftCode(".XML"), ftCode("ACBF"), ftCode("BLOC"),
    ftCode("DOCX"), ftCode("HTML"), ftCode("OLOC"), ftCode("TEXT"),
};
static_assert(sizeof textLikeCodes / sizeof textLikeCodes[0] == 32);

// A read-me name: one that ends with "READ.ME" or "README.ME", case ignored.
bool isReadMe(const strBlock& path) { return strEndsWithWide(path, u"READ.ME") || strEndsWithWide(path, u"README.ME"); }

// PDF is decided first, by its own switch, so its text can be read with text previews off. The
// kinds below all need scnTxtPreviews, and some need a second switch as well.
uint16_t kindOfCode(uint32_t code, const strBlock& path, const miReadOptions& o) {
  if (code == ftCode(".PDF")) return o.scnXpdfReadContent ? miTextPdf : miTextNone;
  if (!o.scnTxtPreviews) return miTextNone;
  if (ftCodeIn(code, {ftCode(".NFO"), ftCode(".LOG"), ftCode(".TXT"), ftCode("TEXT"), ftCode(".BAT"), ftCode(".DIZ"),
                      ftCode(".ION"), ftCode(".CSV"), ftCode(".SRT"), ftCode(".MD")}))
    return miTextPlain;
  // The extension alone is not enough here; the name must also be a read-me name.
  if (code == ftCode(".ME")) return isReadMe(path) ? miTextPlain : miTextNone;
  if (ftCodeIn(code, {ftCode(".C"), ftCode(".H"), ftCode(".CPP"), ftCode(".HPP"), ftCode(".RC")}))
    return o.scnIgnoreCode ? miTextNone : miTextPlain;
  if (ftCodeIn(code, {ftCode(".HTM"), ftCode("HTML"), ftCode(".XML"), ftCode(".CSS"), ftCode(".GPX")}))
    return o.scnIgnoreXML ? miTextNone : miTextPlain;
  if (ftCodeIn(code, {ftCode(".RMD"), ftCode(".EIT")})) return o.scnMovieInfos ? miTextPlain : miTextNone;
  if (ftCodeIn(code, {ftCode("BLOC"), ftCode("OLOC")})) return miTextLocation;
  if (code == ftCode(".RTF")) return o.scnIgnoreRTF ? miTextNone : miTextRtf;
  if (code == ftCode(".URL")) return miTextShortcut;
  if (ftCodeIn(code, {ftCode(".DOC"), ftCode(".SHS")})) return o.scnIgnoreWord ? miTextNone : miTextWord;
  if (code == ftCode("DOCX")) return o.scnIgnoreWord ? miTextNone : miTextDocx;
  return miTextNone;
}

// Put together byte by byte, so neither the alignment of p nor the machine's byte order matters.
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Whether a range of Word text is 16-bit: its odd bytes (nearly) all zero
// while its even bytes are not.
bool looksWide(const uint8_t* b, uint64_t n) {
  // At most the first 1,024 bytes are sampled, and they decide for the whole range.
  const uint64_t pairs = (n < 1024 ? n : 1024) / 2;
  // One pair is too little to judge by, so such a range is read as single bytes.
  if (pairs < 2) return false;
  uint64_t zeroHigh = 0, lowSet = 0;
  for (uint64_t i = 0; i < pairs; ++i) {
    zeroHigh += b[2 * i + 1] == 0;
    lowSet += b[2 * i] != 0;
  }
  // Whole-number forms of "at least 90 %" and "more than half": of 512 pairs, 461 high bytes must
  // be zero and 257 low bytes set. The second test keeps a range of zeros from passing as 16-bit
  // text.
  return zeroHigh * 10 >= pairs * 9 && lowSet * 2 > pairs;
}

bool keptInWordText(char16_t c) { return c >= 32 || c == u'\r' || c == u'\n' || c == u'\t'; }

// The range's text: 16-bit or Windows-1252, control characters removed.
std::u16string wordRangeText(const uint8_t* b, uint64_t n) {
  std::u16string t;
  if (looksWide(b, n)) {
    t.reserve(n / 2);
    // The bound i + 1 < n leaves out a last odd byte instead of reading past the range.
    for (uint64_t i = 0; i + 1 < n; i += 2) {
      const char16_t c = char16_t(b[i] | b[i + 1] << 8);
      if (keptInWordText(c)) t.push_back(c);
    }
  } else {
    t.reserve(n);
    for (uint64_t i = 0; i < n; ++i) {
      const char16_t c = strAnsiToWideChar(b[i]);
      if (keptInWordText(c)) t.push_back(c);
    }
  }
  return t;
}

// Adapts a file handle to the read callback of miByteSource. The context must point to a handle
// that is still open.
bool readFromFile(void* context, uint64_t offset, uint64_t count, uint8_t* out) {
  return readFile(*static_cast<fileHandle*>(context), offset, count, out, true) == stOk;
}

// The line of the text that starts at the position, without its line end;
// *next where the next line starts.
view lineAt(view t, size_t start, size_t* next) {
  // Without a further line end the line runs to the end of the text, and *next becomes t.size(),
  // which ends the caller's loop.
  size_t end = t.find_first_of(u"\r\n", start);
  if (end == view::npos) end = t.size();
  size_t n = end;
  // CR, LF and CR LF each count as one line end. At least one unit is consumed even for an empty
  // line, so a loop over lines moves on.
  if (n < t.size() && t[n] == u'\r') ++n;
  if (n < t.size() && t[n] == u'\n') ++n;
  *next = n;
  return t.substr(start, end - start);
}

// Takes over the text: it is freed whether or not the append succeeds, so callers must not use it
// afterwards. gotContent is set on success alone.
statusCode store(strBlock* text, FDA* itemData, miReadOptions* request) {
  const statusCode st = fdaAppendString(*text, itemData, 0, fdaRunningText);
  memFreeDA(text);
  if (st == stOk) request->gotContent = 1;
  return st;
}

// Stores a non-empty text, frees it; 0 for an empty one.
statusCode storeIfAny(strBlock* text, FDA* itemData, miReadOptions* request) {
  // An empty text is no error: the status is stOk and gotContent stays as it was.
  if (!strLength(*text)) {
    memFreeDA(text);
    return stOk;
  }
  return store(text, itemData, request);
}

// The PDF and DOCX texts with their log lines.
statusCode storeLogged(strBlock* text, const char* kind, uint32_t typeCode, uint32_t limit, const strBlock& path,
                       FDA* itemData, miReadOptions* request) {
  // Measured before storeIfAny, which frees the text.
  const uint64_t n = strLength(*text);
  const std::string loaded = std::string(kind) + " content loaded...";
  const std::string none = std::string("no ") + kind + " content found...";
  logMsgStr(logDetail, path, n ? loaded.c_str() : none.c_str(), typeCode, int64_t(n), limit, LOGSRC, __LINE__);
  return storeIfAny(text, itemData, request);
}

}  // namespace

bool miTextPreviewKind(uint32_t typeCode, const strBlock& path) {
  if (typeCode == 0) typeCode = ftTypeCodeOfFile(path);
  for (uint32_t c : textLikeCodes)
    if (c == typeCode) return true;
  return false;
}

uint16_t miTextKind(uint32_t typeCode, const strBlock& path, const miReadOptions& request) {
  if (typeCode == 0) ftTypeCodeOfPath(path, &typeCode);
  return kindOfCode(typeCode, path, request);
}

strBlock miLocationText(const strBlock& text) {
  bool found = false;
  strBlock s = xmlElementText(text, strFromView(u"string", true), true, 0, nullptr, true, &found,
                              entityDecoding::plain);
  if (!found) memFreeDA(&s);
  return s;
}

strBlock miShortcutAddress(const strBlock& text) {
  const view t = strView(text);
  const size_t header = t.find(u"[InternetShortcut]");
  if (header == view::npos) return strBlock{};
  size_t next = 0;
  // Skips the rest of the header line, so the search starts on the line below it.
  lineAt(t, header, &next);
  while (next < t.size()) {
    const size_t start = next;
    const view line = lineAt(t, start, &next);
    if (!line.empty() && line[0] == u'[') break;  // the next section
    // The first such line decides, even when nothing follows the "=": the result is then empty and
    // later lines are not tried.
    if (strStartsWithView(line, u"URL=", true)) return line.size() > 4 ? strFromView(line.substr(4)) : strBlock{};
  }
  return strBlock{};
}

// The order of steps matters. Paragraph ends become line breaks while the tags are still there to
// be found. Entities are decoded after the tags are gone, so an escaped "&lt;b&gt;" in the
// document stays as visible text and is not stripped as a tag.
strBlock miDocxText(const strBlock& xml, uint32_t limit) {
  std::u16string t(strView(xml));
  // Copies into a new string, so inserted text is not searched again. The text looked for must not
  // be empty, or the position would not advance.
  auto replaceAll = [&t](view what, view by) {
    std::u16string out;
    out.reserve(t.size());
    size_t at = 0;
    for (size_t p; (p = t.find(what, at)) != std::u16string::npos; at = p + what.size()) {
      out.append(t, at, p - at);
      out.append(by);
    }
    out.append(t, at, std::u16string::npos);
    t.swap(out);
  };
  replaceAll(u"</w:p>", u"\r\n");
  // Stripping removes tags but not what stands between them, so the words "center", "left" and
  // "right" would end up in the text.
  for (view align : {u"<wp:align>center</wp:align>", u"<wp:align>left</wp:align>", u"<wp:align>right</wp:align>"})
    replaceAll(align, u"");
  strBlock s = strFromView(t);
  strStripTags(&s, limit);
  strDecodeEntities(&s, entityDecoding::plain);
  if (strLength(s) > limit) {
    uint64_t keep = limit;
    // A surrogate pair is not cut in two.
    if (keep && strChars(s)[keep - 1] >= 0xD800 && strChars(s)[keep - 1] < 0xDC00) --keep;
    // count is in bytes, two for each UTF-16 unit. With a limit of 100 and a pair starting at unit
    // 99, 99 units are kept and count is 198.
    s.count = keep * 2;
  }
  return s;
}

// A DOCX file is a ZIP archive with its main text in this one member. A missing or empty member
// gives an empty text.
strBlock docxText(const strBlock& path, uint32_t limit) {
  strBlock member = strFromView(u"word/document.xml");
  strBlock xml = miArchives().memberText(path, member, miDocxMemberLimit, miDocxReadLimit);
  memFreeDA(&member);
  if (!strLength(xml)) {
    memFreeDA(&xml);
    return strBlock{};
  }
  strBlock text = miDocxText(xml, limit);
  memFreeDA(&xml);
  return text;
}

// Reads the text range straight from the file without following the compound file's sector tables:
// the document header is expected at byte 512, right after the container's own header, and text
// offsets count from there.
strBlock miWordText(const miByteSource& source, uint32_t limit) {
  uint8_t fib[32];
  // The size is checked first, so a file under 544 bytes is not read at all.
  if (!source.read || source.size < 512 + sizeof fib || !source.read(source.context, 512, sizeof fib, fib))
    return strBlock{};
  const uint16_t nFib = uint16_t(fib[2] | fib[3] << 8);
  if (nFib < 101) return strBlock{};
  const uint32_t fcMin = le32(fib + 24), fcMac = le32(fib + 28);
  // fcMin 1536 and fcMac 1636 give 99 bytes at offset 2048. Equal or reversed bounds give 0
  // instead of wrapping. The limit is applied to bytes, so 16-bit text yields at most half as many
  // characters.
  uint64_t length = fcMac > fcMin ? uint64_t(fcMac) - fcMin - 1 : 0;
  if (length > limit) length = limit;
  // The range must lie in the file: so the buffer is never larger than it.
  uint64_t offset = uint64_t(fcMin) + 512;
  // offset is compared with the size before the subtraction, which would wrap for an offset beyond
  // the end.
  if (length == 0 || offset > source.size || length > source.size - offset) return strBlock{};
  auto* buf = static_cast<uint8_t*>(std::malloc(length));
  if (!buf) return strBlock{};
  std::u16string text;
  // If nothing is left of the range after filtering, the same length is tried 512 bytes further
  // on. A start at 2048 gives at most five tries, the last at 4096; a start at or beyond 4096 gets
  // one.
  for (;;) {
    if (!source.read(source.context, offset, length, buf)) break;
    text = wordRangeText(buf, length);
    if (!text.empty() || offset >= 4096) break;
    offset += 512;
    // The range has moved, so it must be shown again to lie in the file.
    if (offset > source.size || length > source.size - offset) break;
  }
  std::free(buf);
  return text.empty() ? strBlock{} : strFromView(text);
}

// The source holds a pointer to the local handle, so the file stays open until miWordText returns.
// The size must be positive before it is cast to unsigned. A failed close is logged but does not
// discard the text.
strBlock miWordFileText(const strBlock& path, uint32_t limit) {
  fileHandle h = pf::noFile;
  if (feOpen(path, &h, false, 0, false) != stOk) return strBlock{};
  int64_t size = 0;
  strBlock text{};
  if (feHandleSize(h, &size) == stOk && size > 0) text = miWordText({&h, uint64_t(size), readFromFile}, limit);
  if (feClose(h) != stOk) logErr(stFail, LOGSRC, __LINE__);
  return text;
}

// Picks the kind, builds one text and passes it to storeIfAny or storeLogged, which free it. A
// missing request or item, like a kind without text, is stOk and not an error.
statusCode miContentText(const strBlock& path, uint32_t typeCode, FDA* itemData, miReadOptions* request) {
  if (!request || !itemData) return stOk;
  const uint32_t limit = request->textPreviewSize;
  if (typeCode == 0) ftTypeCodeOfPath(path, &typeCode);
  const uint16_t kind = kindOfCode(typeCode, path, *request);
  strBlock text{};
  switch (kind) {
    case miTextPlain:
      // Plain text needs no conversion, so the limit can already be applied when loading.
      text = strLoadFile(path, 0, limit, encUtf8);
      return storeIfAny(&text, itemData, request);
    case miTextLocation:
    case miTextShortcut: {
      // An address out of the whole file.
      strBlock whole = strLoadFile(path, 0, 0xFFFFFFFF, encUtf8);
      text = kind == miTextLocation ? miLocationText(whole) : miShortcutAddress(whole);
      // The whole file's text is freed before the address is stored, so the address must not point
      // into it.
      memFreeDA(&whole);
      return storeIfAny(&text, itemData, request);
    }
    case miTextRtf: {
      // Loaded without the preview limit, which is meant for the converted text: cutting the
      // markup early could leave little or no text.
      strBlock whole = strLoadFile(path, 0, 0xFFFFFFFF, encUtf8);
      const uint64_t length = strLength(whole);
      // This conversion serves the log line alone, which gives the UTF-8 length; the buffer is
      // freed as soon as its count is copied.
      DA bytes = length ? strToUtf8(whole) : DA{};
      const int64_t utf8Length = int64_t(bytes.count);
      memFreeDA(&bytes);
      text = strRtfToText(whole, limit);
      memFreeDA(&whole);
      // There is no rich-edit control to ask further.
      if (!strLength(text) && length)
        logMsgStr(logDetail, path, "no RTF content found...", typeCode, utf8Length, 0, LOGSRC, __LINE__);
      return storeIfAny(&text, itemData, request);
    }
    case miTextWord:
      text = miWordFileText(path, limit);
      return storeIfAny(&text, itemData, request);
    case miTextPdf:
      text = xpdfText(path, limit);
      // Done before storeLogged, so a text of nothing but control characters is logged and treated
      // as no content.
      strRemoveControlChars(&text);
      return storeLogged(&text, "PDF", typeCode, limit, path, itemData, request);
    case miTextDocx:
      text = docxText(path, limit);
      return storeLogged(&text, "DOCX", typeCode, limit, path, itemData, request);
    default: return stOk;
  }
}

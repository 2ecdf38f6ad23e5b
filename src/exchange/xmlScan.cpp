/*
 * Cuts the Item elements out of an XML file of any length without loading it whole. Opening finds
 * the encoding, reads the first window and looks there for an announced item count;
 * xmlScanNextItem then searches the window, which is kept as UTF-8, and moves or enlarges it when
 * an element does not fit. Since positions in the converted text differ from file offsets,
 * fileBytesBefore translates them whenever the window moves. The caller takes elements until false
 * comes back, picks fields out of the content with xmlScanElement and the text helpers, and ends
 * with xmlScanClose. One xmlScan holds all state, and xmlScanRewind starts a second pass.
 */
#include "exchange/xmlScan.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "archives/archiveMembers.h"
#include "core/conversion.h"
#include "core/log.h"
#include "core/stringMarkup.h"
#include "exchange/importXMLCatalogs.h"
#include "exchange/importerTools.h"
#include "platform/files.h"
#include "platform/utf8.h"
#include "system/fileEngine.h"
#include "system/uiServices.h"

namespace {

constexpr std::string_view kItemOpen = "<Item";
constexpr std::string_view kItemClose = "</Item>";
// The bytes a file without a mark is judged by, at least.
constexpr uint32_t kEncodingHead = 1u << 20;

// A steady clock, so setting the system time during an import cannot disturb the elapsed time or
// the pause between status lines.
int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Adapts rbRead to the read callback of xmlScanSource; the context must be an rbReader that is
// still open.
statusCode readerRead(void* context, uint64_t offset, uint32_t length, void* dest) {
  return rbRead(static_cast<rbReader*>(context), offset, length, dest);
}

// U+20AC shows the three-byte case: 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C give E2 82 AC.
void appendCodePoint(std::string* out, uint32_t c) {
  if (c < 0x80) {
    out->push_back(char(c));
  } else if (c < 0x800) {
    out->push_back(char(0xC0 | (c >> 6)));
    out->push_back(char(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(char(0xE0 | (c >> 12)));
    out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(char(0x80 | (c & 0x3F)));
  } else {
    out->push_back(char(0xF0 | (c >> 18)));
    out->push_back(char(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(char(0x80 | (c & 0x3F)));
  }
}

// UTF-16LE bytes as UTF-8, one code point per unit or pair (a lone half
// becomes U+FFFD), NUL units as blanks.
void utf8From16(const uint8_t* b, size_t units, std::string* out) {
  out->clear();
  out->reserve(units + units / 4);
  for (size_t i = 0; i < units; ++i) {
    uint32_t c = uint32_t(b[2 * i]) | uint32_t(b[2 * i + 1]) << 8;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units) {
      const uint32_t d = uint32_t(b[2 * i + 2]) | uint32_t(b[2 * i + 3]) << 8;
      if (d >= 0xDC00 && d <= 0xDFFF) {
        // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra ++i passes
        // over the second half.
        c = 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
        ++i;
      } else {
        // i is not advanced here, so the unit after a lone first half is still decoded in its own
        // right.
        c = 0xFFFD;
      }
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    } else if (c == 0) {
      c = ' ';
    }
    appendCodePoint(out, c);
  }
}

// The length of an incomplete UTF-8 sequence at the end of the bytes (0 when
// they end on a whole character or a byte that starts none).
size_t cutSequence(std::string_view s) {
  // Three steps back are enough: if the last three bytes are all continuation bytes, a four-byte
  // character is already complete. For an end of E2 82 the lead byte is found at back 2 and needs
  // 3, so 2 is returned; after E2 82 AC the result is 0.
  for (size_t back = 1; back <= 3 && back <= s.size(); ++back) {
    const unsigned char c = static_cast<unsigned char>(s[s.size() - back]);
    if ((c & 0xC0) == 0x80) continue;
    const size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return need > back ? back : 0;
  }
  return 0;
}

// Reads the window of up to size bytes at the offset.
// NUL bytes as blanks: the text of a window does not end at one.
void blankNuls(std::string* raw) {
  for (char* p = raw->data(); (p = static_cast<char*>(std::memchr(p, 0, raw->data() + raw->size() - p)));) *p = ' ';
}

// Replaces the window and puts the search position at its start. After a failed read or an offset
// past the end the window is empty and windowBytes is 0. Otherwise windowBytes counts the file
// bytes that the text stands for, not the length of the text, because windowReachesEnd and the
// next offset are reckoned from it.
void readWindow(xmlScan* s, uint64_t offset, uint64_t size) {
  s->window.clear();
  s->windowOffset = offset;
  s->windowBytes = 0;
  s->position = 0;
  // Tells xmlScanNextItem to go back to the normal size once the long element has been taken.
  s->grown = size > s->windowSize;
  if (offset >= s->fileSize || !s->source.read) return;
  const uint64_t length = std::min<uint64_t>(size, s->fileSize - offset);
  std::string raw(length, '\0');
  if (s->source.read(s->source.context, offset, uint32_t(length), raw.data()) != stOk) return;
  const bool atEnd = offset + length >= s->fileSize;
  switch (s->encoding) {
    case xmlScanEncoding::utf16le: {
      size_t units = length / 2;
      if (!atEnd && units) {
        const uint32_t last = uint8_t(raw[2 * units - 2]) | uint32_t(uint8_t(raw[2 * units - 1])) << 8;
        if (last >= 0xD800 && last <= 0xDBFF) --units;  // the pair's second half is in the next window
      }
      utf8From16(reinterpret_cast<const uint8_t*>(raw.data()), units, &s->window);
      s->windowBytes = units * 2;
      // An odd last byte makes no unit but has to be counted, or windowReachesEnd would stay false
      // at the end of the file.
      if (atEnd) s->windowBytes = length;
      break;
    }
    case xmlScanEncoding::ansi:
      // Each NUL becomes one blank, so the byte count and all offsets stay the same.
      blankNuls(&raw);
      s->window = arcUtf8From1252(raw);
      s->windowBytes = length;
      break;
    case xmlScanEncoding::utf8:
      blankNuls(&raw);
      // A character cut by the window's end is left out and not counted in windowBytes, so the
      // next window can begin with its first byte.
      if (!atEnd) raw.resize(raw.size() - cutSequence(raw));
      s->windowBytes = atEnd ? length : raw.size();
      s->window = std::move(raw);
      break;
  }
}

// The file bytes that the window's text before the position was made of.
uint64_t fileBytesBefore(const xmlScan& s, size_t position) {
  // The UTF-8 window holds the file's bytes one for one, so a position in it is already a byte
  // count.
  if (s.encoding == xmlScanEncoding::utf8) return position;
  uint64_t units = 0;
  for (size_t i = 0; i < position && i < s.window.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s.window[i]);
    // Continuation bytes are passed over, so each character is counted once at its lead byte. A
    // lead byte from 0xF0 up stands for a surrogate pair in UTF-16: one ASCII letter and one such
    // character make 1 + 2 units, or 6 file bytes.
    if ((c & 0xC0) == 0x80) continue;
    units += s.encoding == xmlScanEncoding::utf16le && c >= 0xF0 ? 2 : 1;
  }
  return s.encoding == xmlScanEncoding::utf16le ? units * 2 : units;
}

bool windowReachesEnd(const xmlScan& s) { return s.windowOffset + s.windowBytes >= s.fileSize; }

// The encoding a declaration names, lower case; empty when none.
std::string declaredEncoding(std::string_view head) {
  if (!head.starts_with("<?xml")) return {};
  const size_t close = head.find("?>");
  const std::string_view decl = head.substr(0, close);
  const size_t at = decl.find("encoding");
  if (at == std::string_view::npos) return {};
  const size_t open = decl.find_first_of("\"'", at);
  if (open == std::string_view::npos) return {};
  const size_t end = decl.find(decl[open], open + 1);
  if (end == std::string_view::npos) return {};
  std::string v(decl.substr(open + 1, end - open - 1));
  // Only A to Z are changed, by hand, so the result does not depend on the locale.
  for (char& c : v) c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return v;
}

void findEncoding(xmlScan* s) {
  uint8_t mark[3] = {};
  const uint32_t n = uint32_t(std::min<uint64_t>(3, s->fileSize));
  // The length is tested first, so a source of fewer than two bytes is not read at all, even when
  // it has no read function.
  if (n < 2 || s->source.read(s->source.context, 0, n, mark) != stOk) {
    s->encoding = xmlScanEncoding::utf8;
    s->startOffset = 0;
    return;
  }
  if (mark[0] == 0xFF && mark[1] == 0xFE) {
    s->encoding = xmlScanEncoding::utf16le;
    s->startOffset = 2;
    return;
  }
  if (n == 3 && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF) {
    s->encoding = xmlScanEncoding::utf8;
    s->startOffset = 3;
    return;
  }
  s->startOffset = 0;
  const uint64_t length = std::min<uint64_t>(std::max(s->windowSize, kEncodingHead), s->fileSize);
  std::string head(length, '\0');
  if (s->source.read(s->source.context, 0, uint32_t(length), head.data()) != stOk) {
    s->encoding = xmlScanEncoding::utf8;
    return;
  }
  const std::string named = declaredEncoding(head);
  if (!named.empty()) {
    // A declared name decides without a look at the bytes: "utf-8" and "utf8" give UTF-8, and
    // another name such as "iso-8859-1" is read as ansi.
    s->encoding = named == "utf-8" || named == "utf8" ? xmlScanEncoding::utf8 : xmlScanEncoding::ansi;
    return;
  }
  // If only part of the file was read, its last character may be cut in two. Without this step
  // that alone would make valid UTF-8 look invalid and turn the whole file into ansi.
  if (length < s->fileSize) head.resize(head.size() - cutSequence(head));
  s->encoding = pf::utf8Valid(head) ? xmlScanEncoding::utf8 : xmlScanEncoding::ansi;
}

// The number in the attribute that the pattern opens, 0 when none.
uint64_t announcedCount(std::string_view w, std::string_view pattern) {
  // The first match in the window counts. The pattern ends in the opening quote, so the search for
  // '"' finds that quote and then the closing one.
  const size_t at = w.find(pattern);
  if (at == std::string_view::npos) return 0;
  const size_t open = w.find('"', at);
  const size_t close = w.find('"', open + 1);
  if (close == std::string_view::npos) return 0;
  return impDecimal(w.substr(open + 1, close - open - 1), UINT64_MAX);
}

void readFirstWindow(xmlScan* s) {
  readWindow(s, s->startOffset, s->windowSize);
  s->itemsRead = 0;
  s->skipped = 0;
  s->ended = false;
}

// Tells "<Item>" and "<Item id=..." from longer names such as "<Items>", which begin with the same
// five characters.
bool isTagEnd(char c) { return c == '>' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/'; }

void logEnd(const xmlScan& s, const char* text) {
  logMsg(logDetail, text, int64_t(s.windowOffset), int64_t(s.fileSize), kImpLogSource, __LINE__);
}

}  // namespace

statusCode xmlScanOpenSource(xmlScan* s, const xmlScanSource& source, uint32_t windowSize) {
  s->source = source;
  s->fileSize = source.size;
  s->windowSize = std::clamp<uint32_t>(windowSize, 64, xmlScanLargestWindow);
  s->runStart = nowMs();
  s->lastStatus = 0;
  // The order matters: findEncoding needs the source and both sizes set above, and readFirstWindow
  // needs the encoding and start offset that it finds.
  findEncoding(s);
  readFirstWindow(s);
  // Both flags and the count below come from the first window alone, so a mark that stands further
  // back in the file is not noticed.
  s->rootFlag = s->window.find("OrvistoExport") != std::string::npos;
  s->catalogFlag = s->rootFlag && s->window.find("<Catalog") != std::string::npos;
  s->itemCount = announcedCount(s->window, "items=\"");
  // The second attribute is tried only when the first is absent; items="0" therefore leads to
  // progress by file size.
  if (!s->itemCount && s->window.find("items=\"") == std::string::npos)
    s->itemCount = announcedCount(s->window, "count=\"");
  if (s->itemCount) {
    logMsg(logDetail, "xmlImp: importing %lu items from XML (found itemCount).", int64_t(s->itemCount), 0,
           kImpLogSource, __LINE__);
    s->progressTotal = s->itemCount;
    s->byFileSize = false;
  } else {
    logMsg(logDetail, "xmlImp: no itemCount found. using fileSize for progressDlg", int64_t(s->fileSize),
           int64_t(s->fileSize), kImpLogSource, __LINE__);
    s->progressTotal = s->fileSize;
    s->byFileSize = true;
  }
  return stOk;
}

statusCode xmlScanOpen(xmlScan* s, const strBlock& path, uint32_t windowSize) {
  pf::fileHandle fd = pf::noFile;
  // Failing to open the file is the only case that returns stFail. An empty file, or one the
  // reader cannot take, still opens as a scan that yields no item.
  if (feOpen(path, &fd, false, 0, false) != stOk || fd == pf::noFile) return stFail;
  const int64_t size = feGetSize(fd, path);
  s->reader = rbReader{};
  // An empty or unreadable file gives no window and so no item.
  statusCode st = size > 0 ? rbOpen(&s->reader, fd, uint32_t(std::min<int64_t>(size, xmlScanReaderBytes))) : stFail;
  if (st == stOk) {
    s->ownReader = true;
    // The source points into this xmlScan, so the object must not be moved or copied while the
    // scan is open.
    return xmlScanOpenSource(s, xmlScanSource{s->reader.fileSize, readerRead, &s->reader}, windowSize);
  }
  if (s->reader.window) rbClose(&s->reader);  // the reader took the handle
  else feClose(fd);
  s->reader = rbReader{};
  return xmlScanOpenSource(s, xmlScanSource{}, windowSize);
}

// Goes back to the first byte after any byte-order mark and resets the counters. The encoding,
// item count and progress total found at opening are kept.
void xmlScanRewind(xmlScan* s) { readFirstWindow(s); }

bool xmlScanNextItem(xmlScan* s, std::string* content, std::string* attributes) {
  content->clear();
  if (attributes) attributes->clear();
  // The size of the latest read, doubled while one element does not fit and set back to windowSize
  // afterwards.
  uint64_t readSize = s->windowSize;
  while (!s->ended) {
    const std::string& w = s->window;
    const size_t p = w.find(kItemOpen, s->position);
    if (p == std::string::npos) {
      if (windowReachesEnd(*s)) {
        s->ended = true;
        logEnd(*s, "xmlImp: no further item tag for import could be found.");
        return false;
      }
      // Keep the window's last bytes: a start tag may be cut in two there.
      size_t q = std::max(s->position, w.size() > kItemOpen.size() ? w.size() - kItemOpen.size() : size_t(0));
      while (q > 0 && q < w.size() && (static_cast<unsigned char>(w[q]) & 0xC0) == 0x80) --q;
      uint64_t next = s->windowOffset + fileBytesBefore(*s, q);
      // The offset has to grow on every pass, or the loop would read the same window again and not
      // end.
      if (next <= s->windowOffset) next = s->windowOffset + std::max<uint64_t>(s->windowBytes, 1);
      readWindow(s, next, readSize = s->windowSize);
      continue;
    }
    const size_t after = p + kItemOpen.size();
    // When the window ends right after "<Item", the next character is unknown, so the name is not
    // judged yet. gt and end then stay npos, and the code below reads a window that shows more.
    const size_t gt = after < w.size() ? w.find('>', after) : std::string::npos;
    if (after < w.size() && !isTagEnd(w[after])) {
      s->position = after;  // a wrapper such as "<Items>"
      continue;
    }
    size_t end = std::string::npos;
    if (gt != std::string::npos) {
      // "<Item/>" and "<Item a="1"/>" have no end tag of their own; searching for one would run
      // into the next element.
      if (w[gt - 1] == '/') {  // an empty element
        ++s->skipped;
        s->position = gt + 1;
        continue;
      }
      end = w.find(kItemClose, gt + 1);
    }
    if (end == std::string::npos) {
      // The element runs past the window.
      if (windowReachesEnd(*s)) {
        ++s->skipped;
        s->ended = true;
        logEnd(*s, "xmlImp: no further valid item tag for import could be found.");
        return false;
      }
      // First the window is moved so that the element begins at its start. Only if it does not fit
      // even there is the window doubled, for example from 64 to 128 and 256 KB, up to
      // xmlScanLargestWindow.
      if (p > 0) {
        readWindow(s, s->windowOffset + fileBytesBefore(*s, p), readSize = s->windowSize);
      } else if (readSize < xmlScanLargestWindow) {
        readWindow(s, s->windowOffset, readSize = std::min<uint64_t>(readSize * 2, xmlScanLargestWindow));
      } else {
        ++s->skipped;
        logEnd(*s, "xmlImp: an item element longer than the largest window was skipped.");
        // Position 1 lies behind this element's "<", so the search does not find the same start
        // tag again.
        s->position = 1;
        readSize = s->windowSize;
      }
      continue;
    }
    if (end == gt + 1) {  // no content
      ++s->skipped;
      s->position = end + kItemClose.size();
      continue;
    }
    // The parts are copied out, because the window they come from may be replaced before this call
    // returns.
    content->assign(w, gt + 1, end - gt - 1);
    if (attributes) {
      std::string_view a = std::string_view(w).substr(after, gt - after);
      while (!a.empty() && (a.front() == ' ' || a.front() == '\t' || a.front() == '\r' || a.front() == '\n'))
        a.remove_prefix(1);
      attributes->assign(a);
    }
    // The next search begins before this element's end tag.
    s->position = end;
    ++s->itemsRead;
    // A grown window goes back to its size behind the element taken.
    if (s->grown) readWindow(s, s->windowOffset + fileBytesBefore(*s, s->position), s->windowSize);
    return true;
  }
  return false;
}

statusCode xmlScanStep(xmlScan* s, uint32_t window) {
  if (impStopRequested()) return stCancelled;
  if (!window) return stOk;
  // The position must have the unit of progressTotal, which xmlScanOpenSource set to file bytes or
  // to items.
  const int32_t st = uiUp().progressPos(window, s->byFileSize ? s->windowOffset : s->itemsRead);
  return st == stCancelled ? stCancelled : stOk;
}

void xmlScanStatusLine(xmlScan* s, uint32_t window, uint64_t applied) {
  if (!window) return;
  const int64_t now = nowMs();
  // lastStatus is 0 after opening, so the first line is shown without waiting.
  if (s->lastStatus != 0 && now - s->lastStatus <= xmlScanStatusEveryMs) return;
  s->lastStatus = now;
  const int64_t ms = now - s->runStart;
  strBlock text = strFromMilliseconds(uint32_t(std::min<int64_t>(ms, UINT32_MAX)), ms > 7320000);
  char number[cnvSizeBufferSize];
  const auto grouped = [&](uint64_t v) {
    cnvBytesToText(v, number, 1, sizeof number);
    strAppendAnsi(&text, number);
  };
  strAppendView(&text, u", ");
  // After the elapsed time come the elements read, with the announced count if there is one, and
  // the applied ones, as in "12/50, 10".
  grouped(s->itemsRead);
  if (s->itemCount) {
    strAppendView(&text, u"/");
    grouped(s->itemCount);
  }
  strAppendView(&text, u", ");
  grouped(applied);
  uiUp().progressText(window, text, uiPrgStatusLine);
  memFreeDA(&text);
}

void xmlScanClose(xmlScan* s) {
  if (s->ownReader) rbClose(&s->reader);
  s->ownReader = false;
  s->reader = rbReader{};
  s->source = xmlScanSource{};
  // The swap gives the window's memory back; clear() could keep the capacity of a large window.
  std::string().swap(s->window);
}

// Returns a view into content, which must outlive it. The start tag is matched exactly, in letter
// case and without attributes. An element that is there but empty and one that is missing both
// give an empty view, and only present tells them apart.
std::string_view xmlScanElement(std::string_view content, std::string_view tag, bool* present) {
  if (present) *present = false;
  std::string open, close;
  open.reserve(tag.size() + 2);
  open.append("<").append(tag).append(">");
  const size_t at = content.find(open);
  if (at == std::string_view::npos) return {};
  close.reserve(tag.size() + 3);
  close.append("</").append(tag).append(">");
  const size_t from = at + open.size();
  const size_t end = content.find(close, from);
  if (end == std::string_view::npos) return {};
  if (present) *present = true;
  return content.substr(from, end - from);
}

std::string xmlScanDecoded(std::string_view text) {
  // Without '&' there is no entity to decode, so the trip through a strBlock is saved.
  if (text.find('&') == std::string_view::npos) return std::string(text);
  strBlock s = strFromUtf8(text);
  strDecodeEntities(&s, entityDecoding::plain);
  std::string out = strViewToUtf8(strView(s));
  memFreeDA(&s);
  return out;
}

bool xmlScanUnwrapCdata(std::string* text) {
  // 12 is the opening mark of 9 characters plus the closing one of 3. "<![CDATA[ab]]>" has 14, so
  // 14 - 12 = 2 characters from index 9 remain: "ab".
  if (!impStartsWith(*text, "<![CDATA[") || text->size() < 12) return false;
  *text = text->substr(9, text->size() - 12);
  return true;
}

void xmlScanRemoveControls(std::string* text) {
  // The cast matters where char is signed: the bytes of a UTF-8 character above 0x7F would be
  // negative there and be removed. Tabs go too, so a tab between two words joins them.
  std::erase_if(*text, [](char c) { return static_cast<unsigned char>(c) < 32 && c != '\r' && c != '\n'; });
}

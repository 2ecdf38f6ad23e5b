// sevenZipEngine: the cover, picture counts and metadata member of a listing, and
// the members of a listing as catalog items.
#include <string>
#include <string_view>

#include "archives/archiveMembers.h"
#include "archives/sevenZipEngine.h"
#include "core/log.h"
#include "platform/sysInfo.h"
#include "core/stringSearch.h"
#include "platform/collate.h"
#include "system/debug.h"
#include "system/fileTypeEngine.h"

namespace {

using view = std::u16string_view;
// Turns the text listing 7-Zip prints into results, along two paths. szeParseListing walks the
// table's rows through parse::name to pick a cover, count pictures and find a metadata member;
// szeReadListing hands the rows to an arcSink as folders and members, and szeReadArchive runs
// 7-Zip and feeds it the output. Both paths locate the table by its heading words behind the
// property lines, derive the column positions from those headings and stop at the closing line of
// dashes. The views used on the way point into the listing's block, so that block must outlive
// them.
constexpr size_t npos = view::npos;

// The line of the text that starts at the position: its end (without CR)
// and where the next line starts; false when no line end follows.
bool lineAt(view t, size_t start, size_t* end, size_t* next) {
  // With "ab\r\n" and start 0 the LF is at 3, so end becomes 2 and next 4. Both outputs keep their
  // old values on false, which behindTypeLine relies on.
  size_t lf = t.find(u'\n', start);
  if (lf == npos) return false;
  *next = lf + 1;
  *end = lf > start && t[lf - 1] == u'\r' ? lf - 1 : lf;
  return true;
}

// Where the table's header is looked for: behind the block of property
// lines that begins with "Path = " (up to the empty line that ends it), or
// the start of the text when there is none.
size_t afterProperties(view t) {
  size_t at = 0;
  for (size_t start = 0, end, next; start < t.size(); start = next) {
    if (!lineAt(t, start, &end, &next)) return 0;
    if (t.substr(start, 7) == u"Path = ") {
      at = start;
      break;
    }
  }
  // Position 0 means either that no such line was found or that it is the very first line; this
  // check tells the two apart.
  if (at == 0 && t.substr(0, 7) != u"Path = ") return 0;
  for (size_t start = at, end, next; start < t.size(); start = next) {
    if (!lineAt(t, start, &end, &next)) return 0;
    // The end excludes a CR, so a line holding only CR LF counts as empty too.
    if (end == start) return next;
  }
  return 0;
}

// Gives the index where the last path component starts: 2 for "a/b.jpg", 0 without a separator,
// and the full length for "a/", whose component is then empty.
size_t lastSeparator(view name) {
  size_t slash = name.find_last_of(u"/\\");
  return slash == npos ? 0 : slash + 1;
}

uint32_t codeOfName(view component) {
  const std::string utf8 = strToFileName(component);
  uint32_t code = 0;
  ftTypeCodeOfName(utf8.c_str(), &code, int64_t(utf8.size()));
  return code;
}

// Only A to Z of the text are folded, so the prefix must be given in lower case.
bool startsWithIgnoringCase(view text, const char* prefix) {
  for (size_t i = 0; prefix[i]; ++i) {
    if (i >= text.size()) return false;
    char16_t c = text[i];
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    if (c != char16_t(prefix[i])) return false;
  }
  return true;
}

// Collects what the rows yield, one name() call per file row. Its views point into the listing's
// text.
struct parse {
  view result;             // the chosen member
  bool final = false;      // chosen by its name
  uint32_t jpeg = 0, png = 0, webp = 0;
  view metadata;
  bool wantMetadata = false;

  void name(view full) {
    const view last = full.substr(lastSeparator(full));
    // Hidden names such as "._001.jpg" leave here, before they can be counted, become the cover or
    // serve as metadata.
    if (last.empty() || last[0] == u'.') return;
    const uint32_t code = codeOfName(last);
    if (code == ftCode(".JPG") || code == ftCode("JPEG")) ++jpeg;
    else if (code == ftCode(".PNG")) ++png;
    else if (code == ftCode("WEBP")) ++webp;
    // The first match in listing order wins, and it keeps its folders because the full name is
    // stored.
    if (wantMetadata && metadata.empty() && (code == ftCode(".XML") || code == ftCode("ACBF"))) metadata = full;
    // This test stands behind the counting, so pictures after a "cover" name are still counted
    // though the choice is settled.
    if (final || code == 0 || code == ftNoCode || !ftIsImage(code, nullptr, true)) return;
    if (startsWithIgnoringCase(last, "cover")) {
      result = full;
      final = true;
      return;
    }
    // Only the last components are compared, so "b/1.jpg" beats "a/2.jpg". The strict comparison
    // keeps the earlier row among equals.
    if (result.empty() || pf::collateCompare(last, result.substr(lastSeparator(result)), true) < 0) result = full;
  }
};

// The file count of the summary line; false when there is none near the end.
bool summaryCount(view t, uint32_t* count) {
  // The window of the design's listings, whose lines end in CR LF.
  const size_t length = t.size() + (!t.empty() && t.back() == u'\n' && (t.size() < 2 || t[t.size() - 2] != u'\r'));
  size_t at = npos;
  // Searches backwards for " files" that closes a line; p + 6 is the character right behind the
  // word.
  for (size_t p = t.rfind(u" files"); p != npos;) {
    const size_t b = p + 6;
    if (b < t.size() && (t[b] == u'\n' || (t[b] == u'\r' && b + 1 < t.size() && t[b + 1] == u'\n'))) {
      at = p;
      break;
    }
    // At 0 there is nothing further left, and p - 1 would wrap around to the largest size_t.
    if (p == 0) break;
    p = t.rfind(u" files", p - 1);
  }
  if (at == npos) at = t.rfind(u" files, ");
  // The hit must lie within the last 20 characters, a lone LF counting as two. " files, 3 folders"
  // takes 17 + 2 = 19 and passes, while " files, 123 folders" takes 21 and is refused. Testing
  // length < 20 first keeps the subtraction from wrapping.
  if (at == npos || length < 20 || at <= length - 20) return false;
  // The number runs from the blank before it up to the hit, which cuts off the size columns to its
  // left.
  size_t blank = at ? t.rfind(u' ', at - 1) : npos;
  size_t from = blank == npos ? 0 : blank + 1;
  *count = strViewToUInt(t.substr(from, at - from));
  return true;
}

}  // namespace

// Returns the cover, empty when no picture was found; the caller frees it. The other outputs are
// optional and are written only when the table's closing dashes were reached. A metadata member is
// looked for only if the caller passes an empty block, so one it already has is kept.
strBlock szeParseListing(const strBlock& listing, int32_t unused, uint32_t* imageCount, uint32_t* prevalentFormat,
                         strBlock* metadataMember, szePictureCounts* counts) {
  (void)unused;
  const view t = strView(listing);
  parse p;
  p.wantMetadata = metadataMember && strLength(*metadataMember) == 0;

  const size_t from = afterProperties(t);
  const size_t attr = t.find(u"Attr", from);
  if (attr == npos) return strBlock{};
  const size_t compressed = t.find(u"Compressed", attr + 4);
  if (compressed == npos) return strBlock{};
  // Spans the size and compressed columns, from the end of "Attr" to the end of "Compressed". With
  // 7-Zip's usual heading that is 13 + 13 = 26, which puts names at 27 + 26 = 53.
  const size_t width = compressed + 10 - (attr + 4);
  const size_t rule = t.find(u"-----", compressed + 10);
  size_t rowEnd = 0, row = 0;
  if (rule == npos || !lineAt(t, rule, &rowEnd, &row)) return strBlock{};

  bool complete = false;
  for (size_t end, next; row < t.size(); row = next) {
    if (t.substr(row, 5) == u"-----") {
      complete = true;
      break;
    }
    if (!lineAt(t, row, &end, &next)) break;  // cut off inside a row
    const view line = t.substr(row, end - row);
    // Character 20 is the first attribute letter, right behind the 19 characters of date and time
    // and a blank; D marks a folder.
    if (line.size() > 20 && (line[20] == u'D' || line[20] == u'd')) continue;
    p.name(line.size() > 27 + width ? line.substr(27 + width) : view());
  }
  strBlock result = strFromView(p.result);
  // A listing cut short still gives the best cover so far, but its counts would be too low, so
  // they are held back.
  if (!complete) return result;

  if (metadataMember && p.wantMetadata && !p.metadata.empty()) {
    memFreeDA(metadataMember);
    *metadataMember = strFromView(p.metadata);
  }
  if (counts) *counts = szePictureCounts{p.jpeg, p.png, p.webp};
  if (imageCount) {
    uint32_t summary = 0;
    const bool fromSummary = summaryCount(t, &summary);
    const uint32_t pictures = p.jpeg + p.png + p.webp;
    // Counted pictures take precedence over the summary, which includes other files. With neither,
    // the caller's value stays as it was.
    if (pictures) *imageCount = pictures;
    else if (fromSummary) *imageCount = summary;
  }
  if (prevalentFormat) {
    // Ties go to WebP, then JPEG: 3 JPEG, 3 WebP and 2 PNG give WEBP, and 3 JPEG, 1 WebP and 3 PNG
    // give .JPG. No pictures at all give WEBP.
    uint32_t format = ftCode("WEBP"), most = p.webp;
    if (p.jpeg > p.webp) format = ftCode(".JPG"), most = p.jpeg;
    if (p.png > most) format = ftCode(".PNG");
    *prevalentFormat = format;
    logFmt(logDetail, LOGSRC, __LINE__, "sze: image files in archive: %lu JPG, %lu WEBP, %lu PNG. prevalent: %#010lx",
           p.jpeg, p.webp, p.png, format);
  }
  return result;
}

namespace {

// "yyyy-mm-dd hh:mm:ss" at the start of a row; 0 when it is no date.
rwTime rowTime(view row) {
  if (row.size() < 19) return 0;
  // Reads n digits at a fixed position, or gives -1 if one of them is no digit, so a blank date
  // column ends as time 0.
  auto num = [&](size_t at, size_t n) {
    int v = 0;
    for (size_t i = at; i < at + n; ++i) {
      if (row[i] < u'0' || row[i] > u'9') return -1;
      v = v * 10 + (row[i] - u'0');
    }
    return v;
  };
  const int y = num(0, 4), mo = num(5, 2), d = num(8, 2), h = num(11, 2), mi = num(14, 2), s = num(17, 2);
  if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || s < 0) return 0;
  return cnvFields2RwTime(y, mo, d, h, mi, s);
}

// Skips blanks and stops at the first other character; a blank column gives 0.
uint64_t sizeColumn(view v) {
  uint64_t n = 0;
  for (char16_t c : v) {
    if (c >= u'0' && c <= u'9') {
      // Above 1844674407370955160 a further digit could overflow, so the digits read so far are
      // returned.
      if (n > (UINT64_MAX - 9) / 10) return n;
      n = n * 10 + uint64_t(c - u'0');
    } else if (c != u' ') {
      break;
    }
  }
  return n;
}

// The end of the archive's "Path = " and "Type = " lines (and "Created = ",
// "Modified = " behind them): where the table's header is looked for.
size_t behindTypeLine(view t) {
  const size_t path = t.find(u"Path = ");
  if (path == npos) return npos;
  size_t at = t.find(u"Type = ", path);
  if (at == npos) return npos;
  size_t end = 0, next = 0;
  if (!lineAt(t, at, &end, &next)) return npos;
  // A key that is absent leaves next where it was, so the optional lines can be missing singly or
  // together.
  for (const char16_t* key : {u"Created = ", u"Modified = "}) {
    const size_t k = t.find(key, next);
    if (k != npos && lineAt(t, k, &end, &next)) continue;
  }
  return next;
}

// The columns of a listing's table: where its first row starts, the width
// of the size column (from character 25) and where the names begin.
struct table {
  // For the usual heading sizeWidth is 13 and nameAt is 27 + 13 + 13 = 53.
  size_t firstRow, sizeWidth, nameAt;
};
// Each heading is searched behind the one before it, and a miss passes npos down the chain to the
// single test at the end.
bool tableOf(view t, table* out) {
  const size_t from = behindTypeLine(t);
  const size_t attr = from == npos ? npos : t.find(u"Attr", from);
  const size_t sizeHead = attr == npos ? npos : t.find(u"Size", attr + 4);
  const size_t compressed = sizeHead == npos ? npos : t.find(u"Compressed", sizeHead + 4);
  const size_t rule = compressed == npos ? npos : t.find(u"-----", compressed + 10);
  size_t end = 0;
  if (rule == npos || !lineAt(t, rule, &end, &out->firstRow)) return false;
  out->sizeWidth = sizeHead + 4 - (attr + 4);
  out->nameAt = 27 + out->sizeWidth + (compressed + 10 - (sizeHead + 4));
  return true;
}

}  // namespace

// Returns how many file rows bear exactly this name, 0 when there are none. An archive can hold a
// name twice; sizes 5 and 9 then give 2 rows and size 9.
uint32_t szeListedSize(const strBlock& listing, const strBlock& member, uint64_t* size) {
  *size = 0;
  const view t = strView(listing), name = strView(member);
  table columns{};
  if (name.empty() || !tableOf(t, &columns)) return 0;
  uint32_t rows = 0;
  size_t end = 0, next = 0;
  for (size_t row = columns.firstRow; row < t.size() && t.substr(row, 5) != u"-----"; row = next) {
    if (!lineAt(t, row, &end, &next)) break;
    const view line = t.substr(row, end - row);
    const bool folder = line.size() > 20 && (line[20] == u'D' || line[20] == u'd');
    if (folder || line.size() <= columns.nameAt || line.substr(columns.nameAt) != name) continue;
    const uint64_t n = line.size() > 25 ? sizeColumn(line.substr(25, columns.sizeWidth)) : 0;
    if (n > *size) *size = n;
    ++rows;
  }
  return rows;
}

// Returns true only if at least one file was added and the last step succeeded; otherwise count
// and total stay 0.
bool szeReadListing(arcSink* sink, const strBlock& listing, uint32_t archiveId, uint32_t format, uint32_t* count,
                    uint64_t* total) {
  *count = 0;
  *total = 0;
  const view t = strView(listing);
  arcListing l;
  statusCode last = arcBegin(&l, sink, archiveId, format, '/');
  uint32_t files = 0;
  table columns{};
  size_t row = 0, end = 0, next = 0;
  if (last != stOk || !tableOf(t, &columns)) {
    last = stFail;
  } else {
    const size_t w1 = columns.sizeWidth, nameAt = columns.nameAt;
    for (row = columns.firstRow; row < t.size(); row = next) {
      // Text that simply ends after a whole row is accepted as well; only a row without its line
      // end counts as a failure.
      if (t.substr(row, 5) == u"-----") break;
      if (!lineAt(t, row, &end, &next)) {
        last = stFail;  // cut off inside a row
        break;
      }
      const view line = t.substr(row, end - row);
      const rwTime time = rowTime(line);
      const bool folder = line.size() > 20 && (line[20] == u'D' || line[20] == u'd');
      const std::string name = strToFileName(line.size() > nameAt ? line.substr(nameAt) : view());
      if (folder) {
        uint32_t id = 0;
        // The row's time reaches the folder only if the folder is new to the sink; one made
        // earlier for a file's path keeps time 0.
        last = sink->folderForPath(name, &id, format, time);
        if (last != stOk) logErr(last, LOGSRC, __LINE__);
        continue;
      }
      const uint64_t size = line.size() > 25 ? sizeColumn(line.substr(25, w1)) : 0;
      const size_t slash = name.rfind('/');
      const std::string_view leaf =
          slash == std::string::npos ? std::string_view(name) : std::string_view(name).substr(slash + 1);
      // Rows too short to hold a name, and names ending in a slash, are passed over.
      if (leaf.empty()) continue;
      uint32_t mac = 0, creator = 0;
      arcTypeOfName(leaf, &mac, &creator);
      const uint32_t parent =
          arcParentFolder(&l, slash == std::string::npos ? std::string_view() : std::string_view(name).substr(0, slash), 0);
      ++files;
      // The listing has one time per row, so it serves as both times of the member.
      last = arcAddMember(&l, {leaf, parent, size, mac, creator, time, time});
      if (last != stOk)
        logMsg(logDetail, "sze: could not add itemFileName to results array... ", int64_t(mac), sink->itemCount() + 1,
               LOGSRC, __LINE__);
    }
  }
  arcEnd(&l);
  if (last != stOk || !files || !l.count) return false;
  *count = l.count;
  *total = l.total;
  return true;
}

// Takes over the file handle and closes it in every case, since 7-Zip is given the path and not
// the handle.
statusCode szeReadArchive(arcSink* sink, pf::fileHandle file, uint32_t archiveId, uint32_t format, uint32_t* count,
                          uint64_t* total) {
  *count = 0;
  *total = 0;
  if (file != pf::noFile && pf::closeFile(file) != 0) logErr(stFail, LOGSRC, __LINE__);
  if (!szeAvailable()) return stFail;
  const strBlock& path = sink->archivePath();
  const uint32_t code = format;
  const uint32_t t0 = pf::tickCount();
  logMsgStr(logDetail, path, "sze: reading archive via 7zip: ", code, 0, 0, LOGSRC, __LINE__);
  statusCode st = stOk;
  strBlock listing = szeList(path, 0, &st);
  const view t = strView(listing);
  if (t.empty()) {
    memFreeDA(&listing);
    return st;
  }
  // Error text is not empty either, so it must be recognised before the listing is read as a
  // table.
  if (const statusCode e = szeOutputError(listing); e != stOk) {
    logMsgStr(logNormal, listing, "sevenZip: no valid archive content found... errors ? ", 0, e, e, LOGSRC, __LINE__,
              true);
    memFreeDA(&listing);
    return e;
  }
  const uint32_t t1 = pf::tickCount();
  logMsgStr(logDetail, path, "sze: read archive, now processing: ", code, int64_t(t1 - t0), 0, LOGSRC, __LINE__);
  const bool read = szeReadListing(sink, listing, archiveId, format, count, total);
  memFreeDA(&listing);
  const uint32_t now = pf::tickCount();
  if (read)
    logMsgStr(logDetail, path, "sze: archive processed: ", code, *count, int64_t(now - t0), LOGSRC, __LINE__);
  else
    logMsgStr(logDetail, path, "sze: reading archive failed / no results: ", code, int64_t(now - t0),
              int64_t(now - t1), LOGSRC, __LINE__);
  // Also reached when no member was read; the caller learns that from count being 0.
  return stOk;
}

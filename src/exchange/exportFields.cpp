// The field writer, the header lines and the catalog info lines.
#include "exchange/exportFields.h"

#include <string>
#include <vector>

#include "core/log.h"
#include "core/stringMarkup.h"
#include "database/dbCatHeader.h"
#include "database/dbCatValues.h"
#include "database/dbCodes.h"
#include "database/dbFieldIds.h"
#include "database/database.h"
#include "database/dbTokenValues.h"
#include "exchange/exportPictures.h"
#include "exchange/exportTables.h"
#include "imaging/barcodeEngine.h"
#include "prefs/optionsColumns.h"
#include "prefs/optionsLabels.h"
#include "system/fileEngine.h"

namespace {

using view = std::u16string_view;

constexpr uint32_t kCatalogHasComment = 0x800000;  // bit 23 of the summary's flags
constexpr uint16_t kFieldComment = 2;

bool isHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// One cell by the cell rules.
void appendCell(std::u16string& line, view v, char16_t sep) {
  // A separator of 0 turns quoting off. The choice is made on the original value, so it also
  // governs how quotes inside are handled: in CSV a,"b" becomes "a,'b'", while say "hi" passes
  // unchanged. The empty test guards v[0].
  const bool quoted = sep && (v.find(sep) != view::npos || (!v.empty() && v[0] == u'"'));
  if (quoted) line += u'"';
  for (char16_t c : v) {
    // Each unit is replaced on its own, so CR LF leaves two blanks. This keeps one record on one
    // line, which is why a line break alone needs no quoting.
    if (c == u'\r' || c == u'\n') c = u' ';
    else if (quoted && c == u'"') c = u'\'';
    line += c;
  }
  if (quoted) line += u'"';
}

// The header text of a string id ("" for a text the table lacks), with a
// prefix.
std::u16string headerText(uint32_t id, const char16_t* prefix) {
  std::u16string t = prefix ? prefix : u"";
  strBlock r = strFromResource(id);
  t += strView(r);
  memFreeDA(&r);
  return t;
}

void appendHeaderCells(std::u16string& line, std::span<const expColumn> cols, const char16_t* prefix, char16_t sep,
                       bool separatorFirst) {
  // Rows without a header are skipped before the separator is added, so they leave no empty cell.
  // With separatorFirst, n headers bring n separators, otherwise n - 1.
  bool first = true;
  for (const expColumn& c : cols) {
    if (!c.headerId) continue;  // no text or CSV cell
    if (!first || separatorFirst) line += sep;
    first = false;
    appendCell(line, headerText(c.headerId, prefix), sep);
  }
}

void appendTo(strBlock* line, const std::u16string& text) {
  // Callers may pass a zeroed block; it gets its buffer here, before the first append.
  if (!line->data) strInit(line, text.size() + 1);
  strAppendView(line, text);
}

void appendGroup(strBlock* line, const exportSettings& s, std::span<const expColumn> cols, const char16_t* prefix,
                 bool separatorFirst) {
  std::u16string t;
  appendHeaderCells(t, cols, prefix, expSeparator(s), separatorFirst);
  appendTo(line, t);
}

}  // namespace

char16_t expSeparator(const exportSettings& s) {
  if (s.format == expFormatText) return u'\t';
  if (s.format == expFormatCsv) return u',';
  return 0;
}

// The value is released on every path, even with a null line, so callers must not free it or use
// it afterwards.
statusCode expWriteField(strBlock* line, strBlock value, const exportSettings& s, uint32_t columnId) {
  if (line) {
    if (s.format == expFormatXml) {
      if (strLength(value)) {
        strBlock tag = columnId == expColumnItemId ? strFromAnsi("itemID", 0, true) : optColumnKey(columnId);
        // A column without a key gives an empty tag and no element; the tag is then released here,
        // since no write call receives it.
        if (strLength(tag)) xmlWriteElementEncoded(line, value, tag, false, entityEncoding::xmlNumeric);
        else strFreeIfTemp(&tag, true);
      }
    } else {
      std::u16string cell;
      appendCell(cell, strView(value), expSeparator(s));
      appendTo(line, cell);
    }
  }
  memFreeDA(&value);
  return stOk;
}

statusCode expWriteText(pf::fileHandle file, const strBlock& text) {
  const view v = strView(text);
  std::vector<uint8_t> bytes;
  bytes.reserve(v.size() * 2);
  for (size_t i = 0; i < v.size(); ++i) {
    char16_t c = v[i];
    // A valid pair passes unchanged: the high unit is stored here, then c takes the low unit,
    // which the shared code below stores. D83D DE00 becomes the bytes 3D D8 00 DE, and the ++i
    // keeps the low unit from being taken as unpaired next.
    if (isHigh(c) && i + 1 < v.size() && isLow(v[i + 1])) {
      bytes.push_back(uint8_t(c));
      bytes.push_back(uint8_t(c >> 8));
      c = v[++i];
    } else if (isHigh(c) || isLow(c)) {
      c = 0xFFFD;
    }
    bytes.push_back(uint8_t(c));
    bytes.push_back(uint8_t(c >> 8));
  }
  // An empty text succeeds without touching the file, for instance the XML info of a catalog that
  // is not in the list.
  if (bytes.empty()) return stOk;
  const statusCode st = feA2f(file, uint32_t(bytes.size()), bytes.data());
  if (st != stOk) logErr(st, expLogSource, __LINE__, file);
  return st;
}

statusCode expWriteHeaderLine(pf::fileHandle file, strBlock text) {
  view v = strView(text);
  // The limit leaves out the CR LF added below. Being longer than the limit also guarantees that
  // v[cut] exists. With a pair at indexes 10236 and 10237, the cut moves back to 10236.
  if (v.size() > expHeaderTextLimit) {
    size_t cut = expHeaderTextLimit;
    if (isHigh(v[cut - 1]) && isLow(v[cut])) --cut;  // the pair stays whole, outside
    v = v.substr(0, cut);
  }
  // The text is copied before its release, because v only points into it.
  std::u16string line(v);
  line += u"\r\n";
  memFreeDA(&text);
  strBlock l = strFromView(line);
  const statusCode st = expWriteText(file, l);
  memFreeDA(&l);
  return st;
}

statusCode expCatInfoHeader(pf::fileHandle file, const exportSettings& s) {
  const char16_t sep = expSeparator(s);
  std::u16string line;
  for (const expColumn& c : expCatalogInfoColumns()) {
    const bool name = c.code == fieldName;
    // Stopping at the first other column relies on the name being the table's first row.
    if (!name && s.levels < -1) break;
    if (c.headerId) {
      appendCell(line, headerText(c.headerId, nullptr), sep);
    } else {  // an extra field: its name as the preferences hold it
      strBlock n = optGetTextEntry(c.code - 26);
      appendCell(line, strView(n), sep);
      memFreeDA(&n);
    }
    // The last cell gets a separator too, as in expCatInfoAppend, so a CSV reader sees 17 cells
    // for the 16 columns in both header and catalog lines.
    line += sep;
  }
  return expWriteHeaderLine(file, strFromView(line));
}

void expCatInfoAppend(strBlock* line, uint32_t catId, const exportSettings& s, const exportJob* job) {
  if (!line) return;
  if (!line->data) strInit(line, 64);
  uint32_t parent = 0;
  dbCatParentFolder(catId, &parent);
  const Token t{tokenKindCatalog, parent, catId, tokenNoId, 0};
  const char16_t sep = expSeparator(s);
  const bool xml = s.format == expFormatXml;
  catSummary summary{};
  // With levels below -1 the summary is not even looked up. In either failing case the loop below
  // ends after the name.
  const bool full = s.levels >= -1 && dbCatSummary(catId, &summary) == stOk;
  // The comment must stay the last row: a catalog without one leaves the loop there, so its line
  // is one cell shorter at the end and no other column shifts.
  for (const expColumn& c : expCatalogInfoColumns()) {
    if (c.code != fieldName && !full) break;
    // Marked as having a comment: the summary's flag, or (as catalogs keep
    // it here) the comment entry itself.
    if (c.code == kFieldComment && !(summary.flags & kCatalogHasComment) && !dbCatOptionBit(catId, catOptHasComment))
      break;
    const bool date = c.code == fieldCreated || c.code == fieldModified;
    strBlock text = dbTokenText(t, c.code, 0, date ? expDateForm(s) : -1);
    // This call releases text, so the loop does not.
    expWriteField(line, text, s, c.columnId);
    if (!xml && sep) strAppendWChar(line, sep);
  }
  if (!xml) {
    strAppendAnsi(line, "\r\n");
  } else if (s.catalogBarcodes && job && barcodeAvailable(false)) {
    // The name starts zeroed and is released whether or not the picture succeeds; a failure just
    // leaves the element out.
    strBlock name{};
    if (expBarcodePicture(t, job->outputPath, &name) == stOk)
      xmlWriteElementRaw(line, name, strFromAnsi("barcodeimage", 0, true));
    memFreeDA(&name);
  }
}

statusCode expCatInfoLine(pf::fileHandle file, uint32_t catId, const exportSettings& s, const exportJob* job) {
  strBlock line{};
  expCatInfoAppend(&line, catId, s, job);
  const statusCode st = expWriteText(file, line);
  memFreeDA(&line);
  return st;
}

// No leading separator here, because the fixed part in expItemHeader already ends with one.
void expHeaderMediaInfo(strBlock* line, const exportSettings& s) {
  appendGroup(line, s, expMediaColumns(), nullptr, false);
}
// The leading separator suits a preceding media group, which ends without one. Directly after the
// fixed columns it makes an empty cell: Name, TAB, TAB, MP3.Title.
void expHeaderMp3(strBlock* line, const exportSettings& s) { appendGroup(line, s, expMp3Columns(), u"MP3.", true); }
void expHeaderExif(strBlock* line, const exportSettings& s) {
  appendGroup(line, s, expExifColumns(), u"EXIF.", true);
}
void expHeaderIptc(strBlock* line, const exportSettings& s) {
  appendGroup(line, s, expIptcColumns(), u"IPTC.", true);
}

statusCode expItemHeader(pf::fileHandle file, const exportSettings& s) {
  const char16_t sep = expSeparator(s);
  std::u16string fixed;
  const auto* bytes = reinterpret_cast<const uint8_t*>(&s);
  for (const expColumn& c : expFixedColumns()) {
    // The table stores each switch as a byte offset into the settings, so a switch must be a
    // one-byte field; any nonzero value turns its column on.
    if (!bytes[c.switchOffset]) continue;
    appendCell(fixed, headerText(c.headerId, nullptr), sep);
    fixed += sep;
  }
  strBlock line = strFromView(fixed);
  if (!line.data) strInit(&line, 64);
  if (s.includeMediaInfo) expHeaderMediaInfo(&line, s);
  if (s.includeMp3Tags) expHeaderMp3(&line, s);
  if (s.includeExif) expHeaderExif(&line, s);
  if (s.includeIptc) expHeaderIptc(&line, s);
  std::u16string tail;
  // After a group this separator just divides cells. With no group on, it follows the fixed part's
  // own separator and leaves an empty cell, as in Name, Size, an empty cell, FileCheck.
  tail += sep;
  appendCell(tail, headerText(8532, nullptr), sep);  // "FileCheck"
  strAppendView(&line, tail);
  // The line is released by this call.
  return expWriteHeaderLine(file, line);
}

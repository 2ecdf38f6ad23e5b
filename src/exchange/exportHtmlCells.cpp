// The cells of the HTML pages.
#include "exchange/exportHtmlCells.h"

#include <vector>

#include "core/stringMarkup.h"
#include "database/dbCatTexts.h"
#include "database/dbFieldIds.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "database/tokenKinds.h"
#include "imaging/barcodeEngine.h"

namespace {

using text16 = std::u16string;

// Field ids of the texts the cells show.
enum : uint32_t {
  // Builds the markup of single cells as UTF-16 text and appends it to the caller's block; it
  // writes no files. expHtmlListCells makes the row of the detailed list and expHtmlSheetCell the
  // cell of the contact sheets, both from field texts that are escaped as they are fetched. Which
  // parts appear depends on the export settings and on the picture names handed in.
  // expHtmlPageName and expHtmlHasSubPages are shared with the page writer, so that links and the
  // files they lead to follow the same rules.
  kFieldTitle = 1,
  kFieldComment = 2,
  kFieldPath = 6,
  kFieldKind = 8,
  kFieldLabel = 14,
  kFieldMediaInfo = 17,
  kFieldFullPath = 63,
  kFieldUsedSize = 106,
  kFieldCreated = 116,
  kFieldModified = 118,
  kFieldCatalogName = 139,
  kFieldSequence = 163,
  kFieldRating = 2127,
};
// The item attribute of image sequences.
constexpr uint32_t kAttrSequence = 13789;
constexpr uint32_t kStrSequence = 9259;  // "Image Sequence"

// Buffers of the field texts that are cut.
constexpr uint32_t kShortBuffer = 30;
constexpr uint32_t kLongBuffer = 2048;

void put(text16& out, const char* ascii) {
  while (*ascii) out.push_back(char16_t(uint8_t(*ascii++)));
}

text16 take(strBlock s) {
  text16 t(strView(s));
  memFreeDA(&s);
  return t;
}

// A field text, escaped.
text16 fieldText(const Token& t, uint32_t field, int32_t form) {
  return expHtmlEscape(take(dbTokenText(t, field, 0, form)));
}

// A field text cut to the buffer ("n.a." when empty), escaped.
text16 bufferText(const Token& t, uint32_t field, uint32_t size) {
  // The length is bounded by the buffer size, so a text that fills the buffer without a closing
  // zero still ends there. Escaping comes after the cut, so no entity is cut in half.
  std::vector<char16_t> buffer(size, u'\0');
  dbTokenFieldBuffer(t, field, buffer.data(), size, true);
  return expHtmlEscape(text16(buffer.data(), strWideLenN(buffer.data(), size)));
}

// The name as element b: opening tag, text, closing tag, LF.
void putBold(text16& out, const text16& escaped) {
  strBlock target{};
  // The tags and the line feed take 8 characters (3 + 4 + 1), so 12 extra leave room to spare.
  strInit(&target, escaped.size() + 12);
  xmlWriteElementRaw(&target, strFromView(escaped, true), strFromAnsi("b", 0, true));
  out += strView(target);
  memFreeDA(&target);
}

// The picture block of both writers.
void putPicture(text16& out, const Token& t, const exportSettings& s, const expHtmlCellPictures& p,
                bool pageLink, bool sheet) {
  // A null picture means that no file was saved for this token; the cell then gets no image tag.
  if (!s.thumbnails || !p.picture) return;
  const std::u16string_view name = strView(*p.picture);
  bool open = false;
  if (s.linkedImages && p.linkedImage) {
    put(out, "<a href=\"images/");
    out += name;
    put(out, "\">");
    open = true;
  }
  if (pageLink && expTokenIsContainer(t)) {
    put(out, "<a href=\"");
    // The same function names the file in expHtmlWritePage, so the link and the file agree.
    out += take(expHtmlPageName(t));
    put(out, "\">");
    open = true;
  }
  put(out, "<img src=\"thumbs/");
  out += name;
  put(out, "\" title=\"");
  out += fieldText(t, kFieldTitle, -1);
  put(out, "\">");
  if (open) put(out, "</a>");
  if (sheet) put(out, "</br>");
}

bool barcodeShown(const Token& t, const exportSettings& s, const expHtmlCellPictures& p) {
  // The barcode name is set once its picture was made, so a failed one leaves no broken image in
  // the cell.
  return t.kind == tokenKindCatalog && s.catalogBarcodes && p.barcode && barcodeAvailable(false);
}

void putBarcode(text16& out, const expHtmlCellPictures& p) {
  put(out, "<img src=\"thumbs/");
  out += strView(*p.barcode);
  put(out, "\" title=\"");
  out += strView(*p.barcode);
  put(out, "\">");
}

// The date of the cells: the creation date with Created on, else the
// modification date with Modified on.
text16 dateText(const Token& t, const exportSettings& s) {
  // One date is shown at most: with both settings on, the creation date wins.
  if (s.includeCreated) return fieldText(t, kFieldCreated, expDateForm(s));
  if (s.includeModified) return fieldText(t, kFieldModified, expDateForm(s));
  return {};
}

// The fraction is cut: a thumbnail size of 128 gives 153. expHtmlHeader computes its column width
// in the same way, so a change here belongs there too.
int16_t cellWidth(const exportSettings& s) { return int16_t(double(s.thumbnailSize) * 1.2); }

void append(strBlock* text, const text16& out) {
  // A block without a table is set up first, so callers may pass an empty one; otherwise the text
  // is added to what is there.
  if (!text->data) strInit(text, out.size() + 1);
  strAppendView(text, out);
}

}  // namespace

std::u16string expHtmlEscape(std::u16string_view text) {
  text16 out;
  out.reserve(text.size());
  // Each character of the input is looked at once and the output is not read again, so the
  // ampersand of an inserted entity stays as it is. Escaping a text twice would show the entity
  // itself on the page.
  for (char16_t c : text) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"': out += u"&quot;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

namespace {

// The HTML export's column of the kind table: the page name of a container
// of the kind (without ".html"), by its normalised token.
struct pageColumn {
  // Receives the normalised token, so the functions can rely on its ids.
  text16 (*name)(const Token& n);
};
// The letter keeps the kinds apart where their ids are equal: catalog folder 5 is f5, catalog 5 is
// c5.
constexpr tokenKindColumns<pageColumn> kPages{
    {{tokenKindCatFolder}, {[](const Token& n) { return u"f" + take(strFormat(u"%lu", n.id1)); }}},
    {{tokenKindCatalog}, {[](const Token& n) { return u"c" + take(strFormat(u"%lu", n.id2)); }}},
    {{tokenKindItem},
     {[](const Token& n) {
       text16 name = u"c" + take(strFormat(u"%lu", n.id2));
       // Folder 7 of catalog 12 gives c12-7. With id3 0 the name is that of the catalog itself,
       // c12.
       if (n.id3 != 0) name += u"-" + take(strFormat(u"%lu", n.id3));
       return name;
     }}},
};

}  // namespace

strBlock expHtmlPageName(const Token& t) {
  Token n{};
  text16 name;
  // A token that is no container has no page and gets an empty text; catalog 12 gets c12.html. The
  // call also fills n, which the name is made from.
  if (expTokenIsContainer(t, &n)) {
    if (const auto page = kPages.of(n).name) name = page(n);
    name += u".html";
  }
  return strFromView(name, true);
}

bool expHtmlHasSubPages(const exportSettings& s, int32_t level) {
  // With levels set to 3, pages of level 1 and 2 have sub-pages and those of level 3 have none. A
  // setting of 1 gives the top page alone.
  return (s.format == expFormatHtmlReport || s.format == expFormatHtmlStructured) && level < s.levels;
}

void expHtmlListCells(strBlock* text, const Token& t, const exportSettings& s, int32_t level,
                      const expHtmlCellPictures& p) {
  const bool subPages = expHtmlHasSubPages(s, level);
  text16 out;
  put(out, "<td width=\"40\" style=\"text-align:center\">");
  putPicture(out, t, s, p, subPages, false);
  put(out, "</td><td>");
  if (s.includeName) {
    const text16 title = fieldText(t, kFieldTitle, -1);
    // The name carries the page link when thumbnails are off; with them on, linking is left to
    // putPicture.
    if (subPages && !s.thumbnails && expTokenIsContainer(t)) {
      put(out, "<a href=\"");
      out += take(expHtmlPageName(t));
      put(out, "\">");
      putBold(out, title);
      put(out, "</a>");
    } else {
      putBold(out, title);
    }
  }
  put(out, "</td>");
  // Every field switch of this layout gets its cells, so that a field chosen
  // alone (a comment, a path) is not dropped.
  const bool fields = s.includeSize || s.includeCreated || s.includeModified || s.includeMediaInfo ||
                      s.includeLabel || s.includeKind || s.includeCatalogName || s.includePath ||
                      s.includeRating || s.includeComment;
  if (fields) {
    put(out, "<td style=\"text-align:right\">");
    // The cells for size, date, kind, media info, label, rating and comment are written even when
    // their setting is off, so the columns line up from row to row.
    if (s.includeSize) out += bufferText(t, kFieldUsedSize, kShortBuffer);
    put(out, "</td><td style=\"text-align:center\">");
    out += dateText(t, s);
    put(out, "</td><td>");
    if (s.includeKind) out += bufferText(t, kFieldKind, kShortBuffer);
    put(out, "</td><td>");
    if (s.includeMediaInfo) out += bufferText(t, kFieldMediaInfo, kShortBuffer);
    put(out, "</td>");
    // Catalog name and path add a column just when they are chosen. The settings are the same for
    // each row of a page, so the count of columns stays even.
    if (s.includeCatalogName) {
      put(out, "<td>");
      out += bufferText(t, kFieldCatalogName, kLongBuffer);
      put(out, "</td>");
    }
    if (s.includePath) {
      put(out, "<td>");
      out += bufferText(t, s.pathFullyQualified ? kFieldFullPath : kFieldPath, kLongBuffer);
      put(out, "</td>");
    }
    put(out, "<td>");
    if (s.includeLabel) out += fieldText(t, kFieldLabel, -1);
    put(out, "</td><td>");
    if (s.includeRating) out += fieldText(t, kFieldRating, -1);
    put(out, "</td><td>");
    if (s.includeComment) out += fieldText(t, kFieldComment, -1);
    put(out, "</td>");
    // Stands last because catalogs alone have a barcode; the extra cell then moves no other
    // column.
    if (barcodeShown(t, s, p)) {
      put(out, "<td>");
      putBarcode(out, p);
      put(out, "</td>");
    }
  }
  put(out, "</td>\r\n");
  append(text, out);
}

void expHtmlSheetCell(strBlock* text, const Token& t, const exportSettings& s, int32_t level,
                      const expHtmlCellPictures& p) {
  text16 out = take(strFormat(u"<td width=\"%d\" style=\"text-align:center", int32_t(cellWidth(s))));
  if (s.labelColors) {
    const int32_t label = tokenGetLabel(t);
    // Labels run from 1 to 15; any other number is treated as having no colour, and the cell keeps
    // the plain background.
    const uint32_t color = label >= 1 && label <= 15 ? tokenLabelColor(t) : 0xFFFFFFFFu;
    if (color != 0xFFFFFFFFu) {
      // Red is in the lowest byte, while HTML wants it first. A colour of 0x0000FF splits into red
      // 255, green 0, blue 0 and is written as #ff0000.
      const uint32_t red = color & 0xFF, green = color >> 8 & 0xFF, blue = color >> 16 & 0xFF;
      out += take(strFormat(u"; background-color:#%06x", red * 65536 + green * 256 + blue));
      // Dark backgrounds get white text, judged by the plain average of the three parts: pure red
      // gives 255 / 3 = 85 and turns the text white, a light grey of 200 each does not.
      if ((red + green + blue) / 3 < 140) put(out, "; color:white");
    }
  }
  put(out, "\">");
  // Among the sheet layouts the structured one alone makes sub-pages, so the plain contact sheet
  // gets no page links.
  putPicture(out, t, s, p, s.format == expFormatHtmlStructured && level < s.levels, true);
  if (s.includeName) {
    const text16 title = fieldText(t, kFieldTitle, -1);
    if (!title.empty()) putBold(out, title);
  }
  const bool caption =
      s.includeSize || s.includeModified || s.includeMediaInfo || s.includeLabel || s.includeRating;
  const bool dated = s.includeCreated || s.includeModified;
  if (caption) {
    put(out, "<div style=\"font-size:60%\">");
    if (s.includeSize) {
      // Works on a copy, so t stays as it came for the field texts fetched afterwards.
      Token copy = t;
      if (tokenTestFlag(tokenNormalize(copy, false), kAttrSequence)) {
        out += take(strFromResource(kStrSequence));
        // The sequence text goes in brackets when there is one; the size follows after the comma
        // in either case.
        const text16 sequence = fieldText(t, kFieldSequence, -1);
        if (!sequence.empty()) out += u" (" + sequence + u")";
        put(out, ", ");
      }
      out += bufferText(t, kFieldUsedSize, kShortBuffer);
    }
    const text16 date = dateText(t, s);
    if (!date.empty()) {
      // A break is written when a line can stand above. An empty date writes neither the break nor
      // the text, so it leaves no blank line.
      if (s.includeName || s.includeSize) put(out, "</br>");
      out += date;
    }
    if (s.includeMediaInfo) {
      // The tests for a break go by the settings, not by what was written: a chosen date that
      // turned out empty still counts as a line above. A new caption line has to be added to the
      // tests of the lines below it.
      if (s.includeName || s.includeSize || dated) put(out, "</br>");
      out += bufferText(t, kFieldMediaInfo, kShortBuffer);
    }
    if (s.includeLabel) {
      const text16 label = fieldText(t, kFieldLabel, -1);
      if (!label.empty()) {
        if (s.includeName || s.includeSize || dated || s.includeMediaInfo) put(out, "</br>");
        out += label;
      }
    }
    if (s.includeRating) {
      const text16 rating = fieldText(t, kFieldRating, -1);
      if (!rating.empty()) {
        if (s.includeName || s.includeSize || dated || s.includeMediaInfo || s.includeLabel) put(out, "</br>");
        out += rating;
      }
    }
    put(out, "</div>");
  }
  if (barcodeShown(t, s, p)) {
    // The caption is closed by now; this break sets the barcode under the name or caption and is
    // left out when none of those fields is chosen.
    if (s.includeName || s.includeSize || dated || s.includeMediaInfo || s.includeLabel || s.includeRating)
      put(out, "</br>");
    putBarcode(out, p);
  }
  put(out, "</td>\r\n");
  append(text, out);
}

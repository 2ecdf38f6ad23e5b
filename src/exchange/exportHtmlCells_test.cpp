#include "exchange/exportHtmlCells.h"

#include <gtest/gtest.h>

#include <string>

#include "database/dbItems.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "exchange/exportOutput_test.h"
#include "prefs/options.h"

namespace {

using exptest::item;

std::string take(strBlock s) {
  std::string t = strViewToUtf8(strView(s));
  memFreeDA(&s);
  return t;
}

class HtmlCells : public ::testing::Test {
 protected:
  HtmlCells() {
    dbTestRootFolder(testenv::freshDir("catalogs"));
    folder_ = dbTestFolder(0, "Disks", 12);
    // Catalog 2 with folder item 1 and its files; catalog 12 beside it.
    cat_ = exptest::catalogOf(folder_, "Disc",
                              {{1, 0, 0, true, "Photos"},
                               {2, 1, 2048, false, "<b>&\"x\".jpg", 1u << itemFlagLabelShift | itemFlagComment},
                               {3, 1, 0, false, "empty", 2u << itemFlagLabelShift},
                               {4, 1, 10, false, "plain.txt"}},
                              {{2, ieComment, "a & b"}}, 2);
    other_ = exptest::catalogOf(folder_, "Other", {{1, 0, 5, false, "x.txt"}}, {}, 12);
    optRecord()->prfLabelColors[1] = 0x0000FFFF;  // yellow: red 255, green 255, blue 0
    optRecord()->prfLabelColors[2] = 0x00800000;  // dark blue: 0, 0, 128
  }
  Token itemOf(uint32_t id) const { return Token{tokenKindItem, folder_, cat_, id, 0}; }
  static exportSettings settings(int32_t format, int32_t levels = 2) {
    exportSettings s = exptest::settingsOf(format, levels);
    s.thumbnailSize = 100;
    s.columns = 3;
    return s;
  }
  static std::string list(const Token& t, const exportSettings& s, int32_t level = 1,
                          const expHtmlCellPictures& p = {}) {
    strBlock out{};
    expHtmlListCells(&out, t, s, level, p);
    return take(out);
  }
  static std::string sheet(const Token& t, const exportSettings& s, int32_t level = 1,
                           const expHtmlCellPictures& p = {}) {
    strBlock out{};
    expHtmlSheetCell(&out, t, s, level, p);
    return take(out);
  }

  exptest::freshOptions options_;
  dbTestStorage storage_;
  uint32_t folder_ = 0, cat_ = 0, other_ = 0;
};

// One routine names the pages, by kind: folder 12, catalog 12 and folder
// item 1 of catalog 2 no longer share "12.html".
TEST_F(HtmlCells, PageNamesAreDistinctByKind) {
  EXPECT_EQ(take(expHtmlPageName(Token{tokenKindCatFolder, 12, tokenNoId, tokenNoId, 0})), "f12.html");
  EXPECT_EQ(take(expHtmlPageName(dbCatToken(other_))), "c12.html");
  EXPECT_EQ(take(expHtmlPageName(itemOf(1))), "c2-1.html");
  EXPECT_EQ(take(expHtmlPageName(itemOf(0))), "c2.html");  // the catalog's root is the catalog's page
  EXPECT_EQ(take(expHtmlPageName(itemOf(4))), "");         // a file has no page
  EXPECT_EQ(strViewToUtf8(expHtmlEscape(u"<b>&\"x\" 'y'")), "&lt;b&gt;&amp;&quot;x&quot; 'y'");
}

// The report list's row by the switches: the picture cell and the name cell
// always; field cells when any field is on, each with its text only when
// its switch is.
TEST_F(HtmlCells, ReportListRows) {
  const std::string head = "<td width=\"40\" style=\"text-align:center\"></td><td>";
  exportSettings s = settings(expFormatHtmlReport);
  s.includeName = 1;
  EXPECT_EQ(list(itemOf(4), s), head + "<b>plain.txt</b>\n</td></td>\r\n");

  // Comment alone shows the comment (the empty cells keep the columns).
  s.includeComment = 1;
  EXPECT_EQ(list(itemOf(2), s),
            head + "<b>&lt;b&gt;&amp;&quot;x&quot;.jpg</b>\n</td><td style=\"text-align:right\"></td>"
                   "<td style=\"text-align:center\"></td><td></td><td></td><td></td><td></td><td>a &amp; b</td></td>\r\n");

  // An empty kind text is "n.a."; with Created and Modified on, the
  // creation date alone.
  exportSettings d = settings(expFormatHtmlReport);
  d.includeKind = d.includeCreated = d.includeModified = 1;
  const std::string created = take(dbTokenText(itemOf(3), 116, 0, 2894));
  EXPECT_EQ(list(itemOf(3), d), head + "</td><td style=\"text-align:right\"></td><td style=\"text-align:center\">" +
                                    created + "</td><td>n.a.</td><td></td><td></td><td></td><td></td></td>\r\n");
}

// A text cut to its buffer stays within it: the kind ("DER/PEM/Netscape-
// encoded X.509 certificate") at 29 characters, the path at 2047.
TEST_F(HtmlCells, LongTextsAreCut) {
  const std::string longName(3000, 'n');
  const uint32_t cat = exptest::catalogOf(folder_, "Long", {{1, 0, 1, false, longName + ".pem"}});
  const Token t{tokenKindItem, folder_, cat, 1, 0};
  exportSettings s = settings(expFormatHtmlReport);
  s.includeKind = s.includePath = 1;
  const std::string row = list(t, s);
  const size_t kind = row.find("<td style=\"text-align:center\"></td><td>") + 39;
  const std::string kindText = row.substr(kind, row.find("</td>", kind) - kind);
  EXPECT_EQ(kindText.size(), 29u) << kindText;
  const size_t path = row.rfind("<td>", row.find("</td><td></td><td></td><td></td></td>"));
  EXPECT_LE(row.find("</td>", path) - path - 4, 2047u);
}

// The label colours of the sheet cells: yellow without white text, dark
// blue with it, none for an item without a label or with the switch off.
TEST_F(HtmlCells, SheetLabelColours) {
  exportSettings s = settings(expFormatHtmlSheet);
  s.labelColors = 1;
  const std::string open = "<td width=\"120\" style=\"text-align:center";
  EXPECT_EQ(sheet(itemOf(2), s), open + "; background-color:#ffff00\"></td>\r\n");
  EXPECT_EQ(sheet(itemOf(3), s), open + "; background-color:#000080; color:white\"></td>\r\n");
  EXPECT_EQ(sheet(itemOf(4), s), open + "\"></td>\r\n");
  s.labelColors = 0;
  EXPECT_EQ(sheet(itemOf(3), s), open + "\"></td>\r\n");
}

// The caption's separators follow the switches, not the texts; Created
// alone opens no caption.
TEST_F(HtmlCells, SheetCaption) {
  exportSettings s = settings(expFormatHtmlSheet);
  s.includeName = s.includeSize = 1;
  EXPECT_EQ(sheet(itemOf(4), s),
            "<td width=\"120\" style=\"text-align:center\"><b>plain.txt</b>\n<div style=\"font-size:60%\">10 bytes"
            "</div></td>\r\n");
  exportSettings c = settings(expFormatHtmlSheet);
  c.includeCreated = 1;
  EXPECT_EQ(sheet(itemOf(4), c), "<td width=\"120\" style=\"text-align:center\"></td>\r\n");
  c.includeLabel = c.includeRating = 1;  // both empty: no text, no separator
  const std::string created = take(dbTokenText(itemOf(4), 116, 0, 2894));
  EXPECT_EQ(sheet(itemOf(4), c), "<td width=\"120\" style=\"text-align:center\"><div style=\"font-size:60%\">" +
                                     created + "</div></td>\r\n");
}

// Links to a folder's page: on a page above the last level its picture
// links (and in the report list without thumbnails its name); on the last
// level nothing links; a linked image wraps the picture too, with one end
// tag. Names in title attributes are escaped.
TEST_F(HtmlCells, LinksToPagesAndImages) {
  strBlock pic = strFromUtf8("Photos.jpg");
  expHtmlCellPictures p;
  p.picture = &pic;
  exportSettings s = settings(expFormatHtmlStructured, 2);
  s.thumbnails = 1;
  const std::string img = "<img src=\"thumbs/Photos.jpg\" title=\"Photos\">";
  EXPECT_EQ(sheet(itemOf(1), s, 1, p),
            "<td width=\"120\" style=\"text-align:center\"><a href=\"c2-1.html\">" + img + "</a></br></td>\r\n");
  EXPECT_EQ(sheet(itemOf(1), s, 2, p), "<td width=\"120\" style=\"text-align:center\">" + img + "</br></td>\r\n");
  s.linkedImages = 1;
  p.linkedImage = true;
  EXPECT_EQ(sheet(itemOf(1), s, 1, p), "<td width=\"120\" style=\"text-align:center\"><a href=\"images/Photos.jpg\">"
                                       "<a href=\"c2-1.html\">" + img + "</a></br></td>\r\n");
  // The plain contact sheet has no sub-pages.
  exportSettings plain = settings(expFormatHtmlSheet, 2);
  plain.thumbnails = 1;
  EXPECT_EQ(sheet(itemOf(1), plain, 1, p).find("c2-1.html"), std::string::npos);

  exportSettings r = settings(expFormatHtmlReport, 2);
  r.includeName = 1;
  EXPECT_EQ(list(itemOf(1), r), "<td width=\"40\" style=\"text-align:center\"></td><td><a href=\"c2-1.html\">"
                                "<b>Photos</b>\n</a></td></td>\r\n");
  r.thumbnails = 1;
  EXPECT_EQ(list(itemOf(1), r, 1, p), "<td width=\"40\" style=\"text-align:center\"><a href=\"c2-1.html\">" + img +
                                          "</a></td><td><b>Photos</b>\n</td></td>\r\n");
  EXPECT_EQ(list(itemOf(1), r, 2, p).find("href"), std::string::npos);

  strBlock odd = strFromUtf8("odd.jpg");
  p.picture = &odd;
  p.linkedImage = false;
  EXPECT_NE(list(itemOf(2), r, 1, p).find("title=\"&lt;b&gt;&amp;&quot;x&quot;.jpg\""), std::string::npos);
  memFreeDA(&odd);
  memFreeDA(&pic);
}

}  // namespace

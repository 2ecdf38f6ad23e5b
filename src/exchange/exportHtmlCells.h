// The cells of the HTML pages: one table row per item of the detailed report
// list (a picture cell, a name cell and the chosen field cells), one grid
// cell per item of the contact sheets (the picture, the bold name and small
// caption lines, coloured by the item's label), and the page name that a
// container's link and its own page share.
//
// A writer only appends its markup; the page builder (exportHtml.h) opens
// and closes the rows. Texts taken from the catalog are escaped once
// (expHtmlEscape); picture names and page names hold no character that
// needs it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "core/stringEngine.h"
#include "core/token.h"
#include "exchange/exportSettings.h"

// The text with '&', '<', '>' and '"' as the entities amp, lt, gt and quot;
// everything else as it stands.
std::u16string expHtmlEscape(std::u16string_view text);

// The file name of a container's page, by kind so that no two containers
// share one: "f<folder>.html" for a catalog folder, "c<catalog>.html" for a
// catalog (and its root), "c<catalog>-<item>.html" for a folder item. The
// token is normalised first; other kinds give an empty name. Marked
// temporary.
strBlock expHtmlPageName(const Token& t);

// Whether a page of the level in these settings has pages below it: the
// structured layouts (the report list and the structured contact sheet)
// below the levels setting.
bool expHtmlHasSubPages(const exportSettings& s, int32_t level);

// What a cell shows beside the token: the file name of its picture in
// "thumbs" (and of its linked image in "images"), whether the linked image
// was written, and the file name of a catalog's barcode picture in "thumbs".
struct expHtmlCellPictures {
  const strBlock* picture = nullptr;  // none: no picture
  bool linkedImage = false;
  const strBlock* barcode = nullptr;  // none: no barcode
};

// One row's cells of the detailed report list, appended to the text: the
// picture cell, the name cell and, when any of the ten field switches is on,
// the field cells (size, date, kind, media information, catalog name, path,
// label, rating, comment, a catalog's barcode), each cell holding its text
// only when its switch is on.
void expHtmlListCells(strBlock* text, const Token& t, const exportSettings& s, int32_t level,
                      const expHtmlCellPictures& pictures);

// One grid cell of the contact sheets, appended to the text: the picture,
// the bold name, the caption lines of the chosen fields, a catalog's
// barcode, on the label's colour with label colours on.
void expHtmlSheetCell(strBlock* text, const Token& t, const exportSettings& s, int32_t level,
                      const expHtmlCellPictures& pictures);

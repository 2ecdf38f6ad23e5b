// The HTML pages of an export: the detailed report list (7344), the contact
// sheet (7346) and the structured contact sheet (7347). A page is a header
// table (the title of what it shows, the count, the total size, the time and
// the footer) and one table of cells (exportHtmlCells.h); the structured
// layouts give every catalog folder, catalog and folder shown on a page
// above the last level a page of its own, which its picture or name links
// to. All pages lie in the folder of the export file; pictures in its
// folders "thumbs" (small pictures, barcodes) and "images" (linked large
// pictures), named after the items and numbered where a name is taken.
//
// Pages are UTF-16LE behind the byte-order mark; lines end as their markup
// says (CR LF, a lone LF after a bold name). Texts of the catalog are
// escaped once.
//
// Everything runs on the export's worker thread. Pictures are the image
// engine's; the token icons (which the user interface draws) come through
// exportHtmlHooks. Sub-pages are made depth first with a stack of open
// pages, not by recursion: a container that is already open further up
// (a folder loop of a damaged catalog) gets no page of its own again.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"
#include "exchange/exportSettings.h"

class gdiPicture;

struct exportHtmlHooks {
  // The token's icon at size x size as a new picture of the image engine
  // (the caller deletes it), for items without a stored preview. Called on
  // the export's worker thread. Default: none, so the cell has no picture.
  gdiPicture* (*tokenIcon)(const Token& t, int32_t size);

  static constexpr auto members() { return std::tuple{&exportHtmlHooks::tokenIcon}; }
};
const exportHtmlHooks& exportHtmlUp();
// Registers a table; null members keep their defaults, nullptr restores them.
void setExportHtmlHooks(const exportHtmlHooks* t);

// The address of the program's web site that the footer links to; empty
// (the default) writes the program's name without a link.
void expSetHtmlSiteAddress(std::u16string_view address);
std::u16string expHtmlSiteAddress();

// Writes the job's page of the level (1 the top page) into the job's file
// and, in the structured layouts below the levels setting, closes it and
// makes the pages of its containers (each in a file of its own beside it).
// 0; 22036 after a cancel (the page in writing is closed with its table's
// and document's end; pages not yet reached are not written); 22002
// (logged) when the token list's table is shorter than its count (the page
// ends there). The job's written items count every cell of every page.
statusCode expHtmlWritePage(uint32_t progress, exportJob* job, int32_t level);

// The header table of a page about the source token showing count tokens
// of the total size.
strBlock expHtmlHeader(const Token& source, const exportSettings& s, uint64_t count, uint64_t totalSize);

// "(<level>) " and the token's title (for an item its catalog's title, ", "
// and its own), marked temporary; empty without a token.
strBlock expHtmlPageTitle(const Token* t, int32_t level);

// Prepares the picture folders of the export beside the output path: a
// folder "thumbs" (with thumbnails or barcodes) and "images" (with linked
// images), an empty one made anew, one with files kept as it is.
void expHtmlPreparePictureFolders(const exportJob& job);

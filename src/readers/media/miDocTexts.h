// The one-line kind texts of document records, as lists, the inspector and
// search results show them, and the full PDF information text of the debug
// command "Test File with Xpdf".
//
// The document record (readers/media/miOtherPreview.h, big-endian): 0 the
// media type, 2 the count (pages, slides, pictures), 4 the size word (width
// << 16) + height, 8 the version × 10. A PDF's size word holds page units of
// 3.5 mm (readers/media/miPdf.h), shown in millimetres; the other kinds'
// hold pixels. Each half of the size word is read as a signed 16-bit number.
#pragma once
#include "core/stringEngine.h"
#include "readers/image/mediaInfo.h"

// String-table ids of the texts.
enum : uint32_t {
  sidComicBookArchive = 9160,  // "Comic Book Archive"
  sidDocPages = 9168,          // "%lu pages"
  sidDocSlides = 9190,         // "%lu slides"
};

// PDF, Illustrator and PowerPoint: "PDF 1.7, 12 pages, 595 mm x 840 mm";
// PowerPoint counts slides and shows no size; other types get no kind name.
strBlock miDocKindText(const mediaInfoRecord& r);
// Comic archives, e-books and metafiles: "Comic Book Archive (CBA), 24
// pages, 1200 px x 1800 px"; types up to 3004 and 3010 get no kind name.
strBlock miOtherDocKindText(const mediaInfoRecord& r);
// pdfinfo's text of the PDF followed by a blank line and the first 300
// characters of its text; empty (and the text tool not run) when pdfinfo
// gives nothing.
strBlock miPdfInfoText(const strBlock& path);

// The millimetres of a PDF size half in page units.
int32_t miDocPageMm(uint16_t units);

// Registers the kind texts (3001, 3004, 3010; 3005 to 3009, 3011) and the
// descriptions (3001, 3002, 3010; 3005 to 3009). At start-up.
void miDocInstallTexts();

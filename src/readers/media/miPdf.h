// The PDF page scan: page count, page size and PDF version of a PDF file
// without any outside program, for the PDF layout of the media-info record.
//
// The scan does not parse PDF syntax. It reads windows of 64 KiB from the
// end of the file towards its start (at most eight; the eighth is the
// file's first), where the page-tree root and the document catalog of most
// files lie, and looks for a few keys by a plain search of the window's
// bytes (the keys are ASCII; streams with NUL bytes in the window hide
// nothing). A window holding only NUL bytes counts as empty and ends the
// scan. A value found in a later window replaces an earlier one.
//
// PDF layout of the media-info record (16 bytes, big-endian):
//   0 u16 media type 3001 (PDF document)
//   2 u16 page count (its low 16 bits)
//   4 u32 page size: width in the upper 16 bits, height in the lower, each
//         in units of 3.5 mm (points ÷ 2.835 × 2.8571428571 ÷ 10, rounded)
//   8 u32 PDF version × 10 (17 for 1.7)
//   12    not written here
// The media type is written when the scan found any of the three values,
// each value only when it is not 0; when nothing was found the record is
// left as it was.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/status.h"
#include "core/stringEngine.h"

constexpr uint32_t miPdfWindow = 65536;
constexpr uint32_t miPdfPasses = 8;

struct pdfScanValues {
  uint32_t pages;
  uint32_t sizeWord;
  double version;
};

// The values of one window's bytes: the page count and media box of the
// page-tree root (the first "/Type /Pages" or "/Type/Pages" dictionary that
// has no "/Parent" or has its own "/MediaBox"), a "/TrimBox" behind it, and
// the "/Version" of the catalog ("/Type /Catalog /Pages"). Values not found
// stay as they are.
void miPdfScanWindow(const uint8_t* bytes, uint64_t length, pdfScanValues* values);

// The page-size word of a box text, the text behind "/MediaBox" or
// "/TrimBox" (" [0 0 595 842]": 60 × 85 units, 3,932,245); 0 when it has not
// four numbers and its "]". Numbers are read up to their first non-digit.
uint32_t miPdfBoxWord(std::string_view box);

// The page-size word of a page of the size in points (the units above,
// rounded; NaN and negative sides give 0).
uint32_t miPdfSizeWord(double widthPoints, double heightPoints);

// Scans the file and writes what it found into the caller's 16-byte record:
// 0 when the scan ran (found or not), -1 without a record, for a file that
// cannot be opened or is empty. The file offsets of the windows read go to
// windowStarts when it is given.
statusCode miPdfParse(const strBlock& path, uint8_t* mediaInfo, std::vector<uint64_t>* windowStarts = nullptr);

// The PDF tools: pdftotext for a PDF's text, pdfinfo for its page count,
// page size, version and file size, pdftoppm for a picture of its first page
// (poppler-utils, with the command lines of the tool suite they replace).
//
// The tools lie in the folder of prfScnXpdfPath; the options load puts the
// folder where PATH finds them there when it is empty, checks the tools with
// xpdfFindTools and records the answer as rtXpdfFound. The process keeps one
// state: at the first run the folder and the on switch are taken from the
// options (later changes count from the next program start), the temp
// folder from feGtp; the pdfinfo flag is written by every xpdfFindTools.
// The first use is made once under a lock, so any number of threads may
// run the tools at once; each run's temporary files carry the time to the
// millisecond and the thread id, and the routine that made a file deletes it.
//
// Every tool runs through uPrc with an argument vector and its time-out:
// pdftotext and pdfinfo 3,000 ms, pdftoppm 6,000 ms (18,000 ms above an
// edge of 1,000 pixels, 28,000 ms for files above 30,000,000 bytes rendered
// above an edge of 1,000 pixels or 220 dots per inch).
#pragma once
#include <cstdint>
#include <string_view>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "readers/media/imagingHooks.h"

// What pdfinfo tells of a PDF (native order).
struct xpdfFileInfo {
  float version;
  float width;   // page width in points (after the page's rotation)
  float height;
  uint32_t pages;
  uint64_t fileSize;
  float widthInches;
  float heightInches;
  int16_t widthMm;   // trunc(points × 0.352778)
  int16_t heightMm;
  int16_t resolution;  // dots per inch of the preview (set by XpdfThumbnail)
  uint8_t notEncrypted;
};

// Bits of the tools in the folder: 1 pdftotext (when asked for), 2 pdftoppm
// (when asked for). pdfinfo is always looked for; its answer is kept for the
// readers of its output.
uint32_t xpdfFindTools(const strBlock& folder, bool text, bool picture);
// Whether the tools of the switches lie in the folder of prfScnXpdfPath: the
// picture tool when that switch is set, else the text tool when its switch
// is set.
bool xpdfToolsUsable(bool text, bool picture);
// Registers xpdfFindTools as the options load's check of the PDF tools.
void xpdfRegisterHooks();
// Forgets the folders taken at the first run (program end; tests). 0.
statusCode xpdfRelease();

// At most maxChars characters of the PDF's text (UTF-8 read, cut at a
// character); only pages 1 to 10 for a maximum of 1,000 or less. Empty when
// the tools are off or nothing came out.
strBlock xpdfText(const strBlock& path, uint32_t maxChars);
// pdfinfo's output with the page boxes; empty when pdfinfo was not found,
// the tools are off or it gave nothing.
strBlock xpdfInfoText(const strBlock& path);
// The record of pdfinfo's output for the PDF; all 0 when pdfinfo was not
// found or gave nothing.
xpdfFileInfo xpdfGetFileInfo(const strBlock& path);
// The record of an output text. Lines end in LF or CR LF; the rotation is
// read from a "Page rot:" line or from "(rotated 90 degrees)" behind the
// page size.
xpdfFileInfo xpdfParseInfo(std::u16string_view text);

// The dots per inch a preview of the edge is rendered at: twice the edge
// over the longer page side in inches (at least 72, then 100 up to 99, at
// most 600) when the record has a version and both inch sizes and pdfinfo
// was found; otherwise by the edge alone (44, 72, 100, 150).
int16_t xpdfResolution(uint32_t edge, const xpdfFileInfo& info);

// The JPEG preview (quality 50) of the first page at the edge (0: 640) in a
// byte block, empty when none came out; the resolution 0 is chosen by
// xpdfResolution (asking pdfinfo when the caller's record lacks the sizes)
// and written into the caller's record. With a size report, an edge of
// 2,048 or more whose picture ran out of memory or could not be read is
// tried again at half the edge.
DA XpdfThumbnail(const strBlock& path, uint32_t edge, imgSizeReport* report, int16_t resolution,
                 xpdfFileInfo* info);

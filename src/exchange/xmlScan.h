// The text scan of large XML files: the re-import of the program's own
// editable data and the WinCatalog importer read their files as text, window
// by window, instead of parsing them into a document, so memory stays
// bounded by the reader's buffer and one window whatever the file's size.
//
// Opening finds the text form: bytes FF FE are UTF-16 little-endian and the
// text starts behind them, EF BB BF UTF-8 behind its three bytes; a file
// without a mark is UTF-8 when its declaration names UTF-8, Windows-1252
// when it names any other encoding, and without a named encoding UTF-8 when
// its first MiB (or first window, when larger) is valid UTF-8, else
// Windows-1252. Windows are
// kept as UTF-8 whatever the file's form; every offset in the file is 64
// bits.
//
// The first window tells whether the file is one of the program's own
// exports (the root "OrvistoExport", with "<Catalog" when it holds
// catalogs) and the item count the file announces (the first `items="`
// attribute, else the first `count="`; 0 when none, and then the progress
// runs by file size).
//
// Items are the `Item` elements, found by exact byte matches of their ASCII
// tags: a start tag with or without attributes (attributes handed out when
// asked), up to the next end tag. An empty element is skipped; a wrapper such
// as "<Items>" is passed over; an element cut at the end of a window is read
// whole from a window that begins at its start tag, and one longer than the
// window from a larger window, up to 64 MiB; a longer one is skipped with a
// log line. Skipped elements are counted. The items end at the end of the
// file, or at an element that the file cuts off.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "core/status.h"
#include "core/stringEngine.h"
#include "system/rbReader.h"

// The window sizes of the two importers, and the largest window an element
// may need.
constexpr uint32_t xmlScanWindowOwnData = 204800;
constexpr uint32_t xmlScanWindowWinCatalog = 512000;
constexpr uint32_t xmlScanLargestWindow = 64u << 20;
// The reader's buffer (the file's size when smaller).
constexpr uint32_t xmlScanReaderBytes = 3000000;
// The least time between two status lines.
constexpr int64_t xmlScanStatusEveryMs = 4327;

enum class xmlScanEncoding : uint8_t { utf16le, utf8, ansi };

// Where the scan's bytes come from: the file's buffered reader, or, for the
// tests, a source of their own. read copies length bytes at the offset (the
// range lies inside size): 0 or a failure.
struct xmlScanSource {
  uint64_t size = 0;
  statusCode (*read)(void* context, uint64_t offset, uint32_t length, void* dest) = nullptr;
  void* context = nullptr;
};

struct xmlScan {
  // Found once per run.
  xmlScanEncoding encoding = xmlScanEncoding::utf8;
  uint64_t startOffset = 0;
  uint64_t fileSize = 0;
  uint32_t windowSize = 0;
  bool rootFlag = false, catalogFlag = false;
  uint64_t itemCount = 0;
  uint64_t progressTotal = 0;
  bool byFileSize = false;
  // The pass.
  std::string window;          // the current window as UTF-8
  uint64_t windowOffset = 0;   // its first byte in the file
  uint64_t windowBytes = 0;    // the file bytes it was made of
  size_t position = 0;         // where the next search begins
  uint64_t itemsRead = 0;      // items taken in this pass
  uint64_t skipped = 0;        // empty, overlong or cut elements in this pass
  bool ended = false;          // no further item in this pass
  bool grown = false;          // the window is larger than its size, for a long element
  int64_t runStart = 0, lastStatus = 0;
  // The bytes.
  xmlScanSource source{};
  rbReader reader{};
  bool ownReader = false;
};

// Opens the file (read sharing, retried as files are opened) with windows
// of windowSize bytes and reads the first: 0, or -1 when the file cannot be
// opened (the scan then yields no item; xmlScanClose is still right).
statusCode xmlScanOpen(xmlScan* s, const strBlock& path, uint32_t windowSize);
// The same over a source of bytes (the file size is the source's).
statusCode xmlScanOpenSource(xmlScan* s, const xmlScanSource& source, uint32_t windowSize);
// The first window again, for a further pass.
void xmlScanRewind(xmlScan* s);
// The content of the next item (UTF-8) and, with attributes, its start
// tag's attribute text: false when no further item can be taken.
bool xmlScanNextItem(xmlScan* s, std::string* content, std::string* attributes = nullptr);
// Moves the progress bar of the window (0: none) to the items read, or the
// window's offset when the progress runs by file size: 0, or 22036 when the
// user cancelled or the import was asked to stop.
statusCode xmlScanStep(xmlScan* s, uint32_t window);
// The status line of the window when it is due: the time since the run
// began, the items read (of the count when one was announced), the applied
// count.
void xmlScanStatusLine(xmlScan* s, uint32_t window, uint64_t applied);
// Closes the reader and frees the window.
void xmlScanClose(xmlScan* s);

// The text of the first element of the tag in the content, its start tag
// without attributes, its end tag required: empty when missing (present
// false then). Entities are left as they are.
std::string_view xmlScanElement(std::string_view content, std::string_view tag, bool* present = nullptr);
// A text with its character and entity references decoded (&amp; &lt; &gt;
// &quot; &apos;, the HTML names and numeric references), as UTF-8.
std::string xmlScanDecoded(std::string_view text);
// The text without a CDATA wrapper ("<![CDATA[", letter case ignored, and
// the last three characters): true when one was removed.
bool xmlScanUnwrapCdata(std::string* text);
// The text without characters below 32 other than CR and LF.
void xmlScanRemoveControls(std::string* text);

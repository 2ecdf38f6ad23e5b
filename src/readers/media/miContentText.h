// The content text of text-like files: the first part of a text file, the
// address of a web or mail location file and of an internet shortcut, the
// words of an RTF, Word (6 to 2003, and Office Open XML) document, the first
// pages of a PDF. The text is stored as entry (0, 9) of the file's item data
// store, UTF-8; the scan gives the entry the item's id when it files it.
//
// miTextPreviewKind tells whether a kind is text-like at all (32 codes);
// miTextKind chooses the reading by the kind and the request's switches;
// miContentText reads and stores. The reading steps over bytes and texts
// are public too, so that the tests and the fuzz target can feed them from
// memory.
//
// Every file is read with the file layer's encoding detection (UTF-8 when
// the bytes are valid UTF-8, else Windows-1252; a byte-order mark decides
// first), except the text of Word 6 to 2003 files, which is Windows-1252 or,
// where its bytes alternate with zero bytes, UTF-16LE. The limit N is the
// request's textPreviewSize: bytes of a plain text, characters of the
// others.
//
// Outside bytes: every length and offset that a Word file gives is checked
// against the file before anything is read or allocated; a DOCX document
// part is taken only when the archive's listing shows it at most
// miDocxMemberLimit bytes large, and at most miDocxReadLimit of it is read.
// There is no rich-edit control here: an RTF text that the RTF converter
// cannot read gets no text (with the line "no RTF content found...").
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "readers/media/miReadOptions.h"

// The text kinds.
enum : uint16_t {
  miTextNone = 0,
  miTextPlain = 1,
  miTextLocation = 2,  // ".webloc" ("BLOC") and ".mailtoloc" ("OLOC") property lists
  miTextRtf = 3,
  miTextShortcut = 4,  // ".URL"
  miTextWord = 5,      // Word 6 to 2003 (".DOC", ".SHS")
  miTextPdf = 6,
  miTextDocx = 7,
};

// The largest "word/document.xml" a DOCX may list, and the most of it read.
constexpr uint64_t miDocxMemberLimit = 64ull << 20;
constexpr uint64_t miDocxReadLimit = 16ull << 20;

// Whether the kind is text-like. A code of 0 is taken from the path as the
// in-process reading takes it (ftTypeCodeOfFile).
bool miTextPreviewKind(uint32_t typeCode, const strBlock& path);

// The text kind of the code under the request's switches: 0 for every kind
// when textPreviews is off, except ".PDF", which is 6 whenever
// xpdfReadContent is set; each ignore switch gives 0 for its kinds. ".ME" is
// plain text only for names ending with "READ.ME" or "README.ME" (case
// ignored).
// A code of 0 is taken from the path's extension.
uint16_t miTextKind(uint32_t typeCode, const strBlock& path, const miReadOptions& request);

// Reads the file's text by its kind and appends it to the store as entry
// (0, 9); sets the request's gotContent when it did. 0 when nothing was
// stored (no kind, no store, no text) or the text was stored; otherwise the
// append's status (stNoMemory when memory ran out). The reader of the
// readers' table (smdReaders::contentText).
statusCode miContentText(const strBlock& path, uint32_t typeCode, FDA* itemData, miReadOptions* request);

// ---- the reading steps ------------------------------------------------------------------

// The first "string" element of a property list (closing tag required),
// its entities decoded; empty when there is none.
strBlock miLocationText(const strBlock& text);

// The value of the "URL=" line (key case ignored) inside the
// "[InternetShortcut]" section, up to its line end; empty when the section
// or the line is missing.
strBlock miShortcutAddress(const strBlock& text);

// The text of a WordprocessingML document part: paragraph ends become CR LF,
// the markup goes, the entities are decoded once (plain XML), at most limit
// characters.
strBlock miDocxText(const strBlock& xml, uint32_t limit);

// The text of a DOCX file ("word/document.xml" through the readers' archive
// hooks), at most limit characters; empty when it could not be had.
strBlock docxText(const strBlock& path, uint32_t limit);

// Bytes of a Word file, from a file or from memory. read fills count bytes
// at the offset and answers true, or false.
struct miByteSource {
  void* context;
  uint64_t size;
  bool (*read)(void* context, uint64_t offset, uint64_t count, uint8_t* out);
};

// The text of a Word 6 to 2003 file whose Word stream starts at the first
// 512-byte sector: the file information block at 512 (nFib at 2, at least
// 101; fcMin at 24, fcMac at 28), then fcMac - fcMin - 1 bytes (at most
// limit) at fcMin + 512, moved on by 512 bytes while they give no text and
// the offset is below 4,096. A range that does not lie in the file gives no
// text. Control characters below 32 other than CR, LF and tab are removed.
strBlock miWordText(const miByteSource& source, uint32_t limit);
// The same of a file; empty when it cannot be opened.
strBlock miWordFileText(const strBlock& path, uint32_t limit);

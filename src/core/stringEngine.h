// The string engine: strBlock, the program's string, with its ownership rule
// (strTempMark), the makers, the conversions in and out (UTF-8, the ANSI code
// page Windows-1252, wide buffers, file names) and the wide C-string helpers.
//
// A strBlock is a DA of element size 1 holding UTF-16LE text in char16_t
// units: count and capacity in bytes, the text count / 2 units, not kept
// terminated. An unallocated block has capacity 0 (every routine treats it as
// holding no text), an empty one a buffer and count 0. A block is a value:
// copies share the buffer; the creator frees it with memFreeDA.
//
// A block whose cacheIndex carries strTempMark is temporary: the routine that
// receives it frees it once, on every path, and the caller does not use its
// copy afterwards. Inserting, deleting, sorting and overwriting reset the
// cache and with it the mark; memAppendDA keeps it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "core/memoryEngine.h"
#include "core/status.h"

struct strBlock : DA {};
static_assert(sizeof(strBlock) == 48, "strBlock is a plain DA");

constexpr int64_t strTempMark = 0x00000000FABAA9D3;

// Room above which strInit refuses (characters).
constexpr uint64_t strMaxChars = 0x3FFFFFFF;

// ---- the text of a block -----------------------------------------------------------

inline uint64_t strLength(const strBlock& s) { return s.data && s.capacity ? s.count / 2 : 0; }
inline const char16_t* strChars(const strBlock& s) { return reinterpret_cast<const char16_t*>(s.data); }
inline char16_t* strChars(strBlock& s) { return reinterpret_cast<char16_t*>(s.data); }
// The block's text as a view (valid until the block changes or is freed).
inline std::u16string_view strView(const strBlock& s) {
  return s.data && s.capacity ? std::u16string_view(strChars(s), s.count / 2) : std::u16string_view();
}

inline bool strHasTempMark(const strBlock& s) { return s.cacheIndex == strTempMark; }
inline void strSetTempMark(strBlock* s) {
  if (s) s->cacheIndex = strTempMark;
}
// Frees the block when it carries strTempMark or freeFlag is set (the rule
// of every receiver). True when it was freed.
bool strFreeIfTemp(strBlock* s, bool freeFlag = false);

// ---- making and moving -------------------------------------------------------------

// An empty block with room for n characters: 3 × n bytes below 50,000
// characters, else 2 × n + 10 bytes; at least 2 bytes; zero-filled. 22001 for
// n above strMaxChars or when memory runs out (the block is then unallocated).
statusCode strInit(strBlock* s, uint64_t chars);

// A copy with room for as many characters as the source has bytes;
// unallocated for an unallocated source.
strBlock strDuplicate(const strBlock& source);

// The characters from start: empty and unallocated when start is at or past
// the length or when count exceeds the whole length (a negative difference
// of positions passed as count thus gives nothing); otherwise a block made
// for count characters holding min(count, length - start) of them (count 0
// gives an allocated empty block).
strBlock strMid(const strBlock& source, uint64_t start, uint64_t count);

// Frees the target and hands it the source's buffer, then detaches the
// source; the target comes out without strTempMark. With keepEmpty and an unallocated or empty source, frees the source
// and keeps the target instead. 22003 for a missing argument.
statusCode strMove(strBlock* target, strBlock* source, bool keepEmpty);
// onlyIfEmpty clear: strMove with keepEmpty. Set: the same, but only into an
// unallocated or empty target; otherwise the source is freed and 22003
// returned. A missing target frees the source (22003).
statusCode strMoveIfEmpty(strBlock* target, strBlock* source, bool onlyIfEmpty);
// Forgets buffer, sizes and lock without freeing them.
void strDetach(strBlock* s);
// 1 empty, 0 holds text, -1 unallocated.
int strIsEmpty(const strBlock& s);

// ---- conversions into strings ----------------------------------------------------------
//
// UTF-8 comes in two kinds, kept apart on purpose:
// - strFromUtf8 is for text (documents, tags, stored UTF-8): every invalid
//   sequence becomes U+FFFD, so the text is clean but the bytes are lost;
// - strFromFileName / strToFileName are for names and other bytes from the
//   operating system (file names, command lines, environment): each byte that
//   is not valid UTF-8 becomes U+DC80..U+DCFF and goes back to the same byte,
//   so every file can be opened again by the name it was read under.

// UTF-16 text of UTF-8 bytes (no NUL needed); unallocated for count 0. Room
// for the units needed + 3.
strBlock strFromUtf8(const void* bytes, uint64_t count);
inline strBlock strFromUtf8(std::string_view s) { return strFromUtf8(s.data(), s.size()); }

// Lossless forms for operating-system bytes (see above). strFromFileName is
// unallocated for no bytes; strToFileName gives the bytes to hand to the
// platform layer (empty for an unallocated or empty block).
strBlock strFromFileName(std::string_view bytes);
std::string strToFileName(const strBlock& s);
std::string strToFileName(std::u16string_view s);

// Text of an 8-bit C string in the ANSI code page (Windows-1252), ending at
// its NUL or after maxBytes (0 = all). A missing or empty C string gives an
// unallocated block without mark; temp marks a non-empty result.
strBlock strFromAnsi(const char* s, uint64_t maxBytes = 0, bool temp = false);
// A copy of at most maxChars (0 = all) units of a NUL-terminated UTF-16
// string; unallocated for a missing one; temp marks the result (also empty).
strBlock strFromWide(const char16_t* s, uint64_t maxChars = 0, bool temp = false);
// A block holding the text of the view (room for its length + 20); an empty
// view gives an allocated empty block. temp marks the result.
strBlock strFromView(std::u16string_view s, bool temp = false);

// ---- conversions out of strings ----------------------------------------------------------

// A byte block (element size 1, count = bytes) with the UTF-8 form; lone
// surrogates become U+FFFD. Unallocated for an empty text.
DA strToUtf8(const strBlock& s);
// The same in the ANSI code page, composed first (e + U+0301 gives é);
// characters the code page lacks become '?'.
DA strToAnsi(const strBlock& s);
// The ANSI text copied into buf (at most size - 1 bytes; 0 = large enough)
// and terminated; an empty or unallocated block writes only the NUL. Returns
// the bytes copied.
uint64_t strToAnsiBuffer(const strBlock& s, char* buf, uint64_t size);
// The UTF-16 text copied into buf (at most size - 1 units; 0 = large
// enough) and terminated. Returns the bytes copied.
uint64_t strToWideBuffer(const strBlock& s, char16_t* buf, uint64_t sizeChars);
// UTF-8 bytes into buf, cut to *count when that is non-zero and smaller; *count
// becomes the bytes copied. With buf given and *count 0 nothing is done.
// Without buf, a new zero-filled buffer of the UTF-8 size + 4 bytes is made
// with malloc (the caller frees it). twoNul writes two zero bytes behind the
// text unless a caller's buffer is too small (*count <= size + 2). Returns the
// buffer.
uint8_t* strToUtf8Bytes(const strBlock& s, uint8_t* buf, uint64_t* count, bool twoNul);
// Sum over i of (i + 1) × UTF-8 byte i, in 32-bit arithmetic; *utf8Count gets
// the byte count. Frees the block when freeFlag is set or it is marked.
uint32_t strChecksum(strBlock s, uint64_t* utf8Count, bool freeFlag);

// Single characters of the ANSI code page: every byte has its own code point
// (the five unassigned bytes map to the C1 controls), so bytes survive a
// round trip; a character the code page lacks gives '?'.
char16_t strAnsiToWideChar(uint8_t b);
uint8_t strWideCharToAnsi(char32_t c);

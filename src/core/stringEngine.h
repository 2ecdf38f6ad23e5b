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
#include <type_traits>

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
// characters, else 2 × n + 10 bytes; at least 2 bytes; zero-filled. `stNoMemory` for
// n above strMaxChars or when memory runs out (the block is then unallocated).
statusCode strInit(strBlock* s, uint64_t chars);

// A copy with room for as many characters as the source has bytes;
// unallocated for an unallocated source.
strBlock strDuplicate(const strBlock& source);
// The same bearing strTempMark, for a receiver that frees it.
strBlock strDuplicateTemp(const strBlock& source);

// The text of a block as a standard string; the block is freed.
std::u16string strTake(strBlock s);

// The characters from start: empty and unallocated when start is at or past
// the length or when count exceeds the whole length (a negative difference
// of positions passed as count thus gives nothing); otherwise a block made
// for count characters holding min(count, length - start) of them (count 0
// gives an allocated empty block).
strBlock strMid(const strBlock& source, uint64_t start, uint64_t count);

// Frees the target and hands it the source's buffer, then detaches the
// source; the target comes out without strTempMark. With keepEmpty and an
// unallocated or empty source, frees the source and keeps the target instead.
// `stInvalid` for a missing argument.
statusCode strMove(strBlock* target, strBlock* source, bool keepEmpty);
// onlyIfEmpty clear: strMove with keepEmpty. Set: the same, but only into an
// unallocated or empty target; otherwise the source is freed and `stInvalid`
// returned. A missing target frees the source (`stInvalid`).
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

// The units of UTF-8 bytes decoded exactly as strFromUtf8 decodes them,
// into out, which has room for count units (no byte gives more); the number
// of units written. For callers that read many texts without making strings.
uint64_t strDecodeUtf8(const void* bytes, uint64_t count, char16_t* out);

// Lossless forms for operating-system bytes (see above). strFromFileName is
// unallocated for no bytes; strToFileName gives the bytes to hand to the
// platform layer (empty for an unallocated or empty block).
strBlock strFromFileName(std::string_view bytes);
// Appends the bytes decoded as strFromFileName does, straight into the
// target: grown once by the decoded length, without an intermediate block
// (for large outputs of tools); a target without text is replaced by the
// decoded block. When memory runs out the target keeps its text.
void strAppendFileName(strBlock* target, std::string_view bytes);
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
// The text of a string, which is freed.
std::u16string strTakeText(strBlock s);

// The string-table text of the id (16 bits), with the text of string 8454
// (" :") behind it when colon is set; temp marks the result. A missing text
// gives an empty block and an error line with the id (not for 8597 and 8599,
// which may be absent).
strBlock strFromResource(uint32_t id, bool colon = false, bool temp = false);
// The string-table text of the id in the ANSI code page, cut to size - 1
// bytes and terminated. 0, or -1 when the table has no text with the id.
statusCode uLoadText(uint16_t id, char* buf, uint32_t size);

// A new random GUID in upper case in braces, 38 characters
// ({XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}); unallocated when no random bytes
// can be had.
strBlock strNewGuid();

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
// For tests: the encoders of strToUtf8, strToFileName and strViewToUtf8
// have two roads with the same results, one of the build's baseline steps
// (SSE2) and a wider one (SSSE3) taken when the processor has it, chosen at
// the first conversion. strSetUtf8Road forces one; false (and no change) when
// the processor lacks it.
enum class strUtf8RoadKind { narrow, wide };
bool strSetUtf8Road(strUtf8RoadKind road);
strUtf8RoadKind strUtf8Road();
// Sum over i of (i + 1) × UTF-8 byte i, in 32-bit arithmetic; *utf8Count gets
// the byte count. Frees the block when freeFlag is set or it is marked.
uint32_t strChecksum(strBlock s, uint64_t* utf8Count, bool freeFlag);

// Single characters of the ANSI code page: every byte has its own code point
// (the five unassigned bytes map to the C1 controls), so bytes survive a
// round trip; a character the code page lacks gives '?'.
char16_t strAnsiToWideChar(uint8_t b);
uint8_t strWideCharToAnsi(char32_t c);
// The n bytes of ANSI text as n units into out, in one step.
void strWidenAnsi(const char* p, uint64_t n, char16_t* out);

// ---- wide C-string helpers (NUL-terminated UTF-16, not blocks) ---------------------------------

// Units before the NUL, at most max; 0 for a missing string or max 0.
uint64_t strWideLenN(const char16_t* s, uint64_t max);
// -1, 0, 1 by the user's locale, ignoring case unless caseFlag is 1, digits
// as numbers; -2 with an error line when the comparison cannot be made (also
// for a missing string).
int strWideCompare(const char16_t* a, const char16_t* b, uint8_t caseFlag);
// 0 when both are exactly equal; otherwise the first position at which the
// pattern occurs ignoring case (searched when the text is at least as long as
// the pattern); -1 when absent or an argument is missing.
int64_t strWideFindNoCase(const char16_t* text, const char16_t* pattern);
// True when the text (of textLen units, -1 up to its NUL) starts with the
// prefix, compared exactly; false for an empty text or prefix or a shorter
// text.
bool strWideHasPrefix(const char16_t* text, const char16_t* prefix, int64_t textLen = -1);
// True for the first of the three prefixes (each may be missing) that the
// text starts with; *matched gets its length.
bool strWideHasPrefixOf3(const char16_t* text, const char16_t* p1, const char16_t* p2, const char16_t* p3,
                         int64_t textLen, uint64_t* matched);

// The ANSI form of a text (composed first, '?' for what the code page lacks).
std::string strViewToAnsi(std::u16string_view v);
// The UTF-8 form of a text (lone surrogates become U+FFFD), without the
// memory engine (the log writers use it).
std::string strViewToUtf8(std::u16string_view v);
// The byte count of that form, without making it.
uint64_t strUtf8Size(std::u16string_view v);

// ---- formatting --------------------------------------------------------------------------
//
// printf-style formatting by the rules of MSVC's wide formats, always in the
// C locale, into buffers that grow as needed (no output is cut):
// - in a wide format %s and %c are wide, %S and %C narrow; %hs %hc are narrow,
//   %ls %lc %ws %wc wide (in a narrow format %s %c are narrow, %S %C wide);
//   narrow text goes through the ANSI code page. The argument's own type wins
//   over the letter: a char* is read as narrow text and a char16_t* or a
//   strBlock as wide text whatever the conversion says, and a char given to
//   %c is a character of the ANSI code page;
// - integers: d i u o x X with MSVC's widths: none and l are 32 bits, h 16,
//   hh 8, ll I64 I z j t 64 (a wider argument is cut to the conversion's
//   width, as MSVC reads it; use %llu, %I64u or %zu for 64-bit values);
//   p prints 16 upper-case hex digits;
// - f F e E g G a A (a with 13 hex digits unless a precision is given);
//   flags - + space # 0 (0 pads texts too); width and precision, also as *;
//   %% is a percent sign; %n writes nothing.
// Every argument is passed as a tagged value (fmtArg), so a conversion never
// reads an argument as something it is not: a number given to a text
// conversion, a text given to a number conversion, or a missing argument
// expands to nothing; an integer given to %f and a double given to %d are
// converted. An unknown conversion is copied as it stands.

struct fmtArg {
  enum kind : uint8_t { none, sint, uint, real, narrow, wide, pointer };
  kind k = none;
  uint8_t bytes = 0;  // width of an integer argument's own type
  union {
    int64_t i;
    uint64_t u;
    double d;
    const void* p = nullptr;
  };
  uint64_t len = UINT64_MAX;  // texts: length in units, UINT64_MAX up to the NUL
};

template <class T>
fmtArg fmtMake(const T& v) {
  using D = std::decay_t<T>;
  fmtArg a;
  if constexpr (std::is_enum_v<D>) {
    return fmtMake(static_cast<std::underlying_type_t<D>>(v));
  } else if constexpr (std::is_same_v<D, bool>) {
    a.k = fmtArg::uint, a.bytes = 1, a.u = v ? 1 : 0;
  } else if constexpr (std::is_integral_v<D>) {
    a.bytes = sizeof(D);
    if constexpr (std::is_signed_v<D>) a.k = fmtArg::sint, a.i = static_cast<int64_t>(v);
    else a.k = fmtArg::uint, a.u = static_cast<uint64_t>(v);
  } else if constexpr (std::is_floating_point_v<D>) {
    a.k = fmtArg::real, a.d = static_cast<double>(v);
  } else if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>) {
    a.k = fmtArg::narrow, a.p = static_cast<const char*>(v);
  } else if constexpr (std::is_same_v<D, const char16_t*> || std::is_same_v<D, char16_t*>) {
    a.k = fmtArg::wide, a.p = static_cast<const char16_t*>(v);
  } else if constexpr (std::is_same_v<D, strBlock>) {
    std::u16string_view t = strView(v);
    a.k = fmtArg::wide, a.p = t.data() ? t.data() : u"", a.len = t.size();
  } else if constexpr (std::is_convertible_v<const D&, std::u16string_view>) {
    std::u16string_view t = v;
    a.k = fmtArg::wide, a.p = t.data() ? t.data() : u"", a.len = t.size();
  } else if constexpr (std::is_convertible_v<const D&, std::string_view>) {
    std::string_view t = v;
    a.k = fmtArg::narrow, a.p = t.data() ? t.data() : "", a.len = t.size();
  } else if constexpr (std::is_pointer_v<D> || std::is_null_pointer_v<D>) {
    a.k = fmtArg::pointer, a.p = static_cast<const void*>(v);
  } else {
    static_assert(sizeof(D) == 0, "no format conversion for this argument type");
  }
  return a;
}

// A strBlock argument that carries strTempMark is freed once the text is
// formatted, like every marked string handed to a routine: once however often
// it was handed in, and never when its buffer is one of the two kept ones
// (the target's, or a format block that was freed already).
template <class... A>
void fmtReleaseAll(const uint8_t* keep1, const uint8_t* keep2, const A&... args) {
  const uint8_t* done[sizeof...(A) + 2] = {keep1, keep2};
  size_t n = 2;
  [[maybe_unused]] auto release = [&](const auto& v) {
    if constexpr (std::is_same_v<std::decay_t<decltype(v)>, strBlock>) {
      if (!strHasTempMark(v) || !v.data) return;
      for (size_t i = 0; i < n; ++i)
        if (done[i] == v.data) return;
      done[n++] = v.data;
      strBlock own = v;
      memFreeDA(&own);
    }
  };
  (release(args), ...);
}
// The buffer a marked format block had; it is freed once it was used.
inline const uint8_t* fmtFreedFormat(const strBlock& format) {
  return strHasTempMark(format) ? format.data : nullptr;
}

// The engines behind the templates: format into out (appending).
void fmtWide(std::u16string& out, std::u16string_view format, const fmtArg* args, size_t n);
void fmtNarrow(std::string& out, std::string_view format, const fmtArg* args, size_t n);
// Formats into the calling thread's own buffer, so that nothing is allocated
// once the buffer has grown; the view stays valid until the thread formats
// again (so it must not itself be an argument of the next format).
std::u16string_view fmtWideTemp(std::u16string_view format, const fmtArg* args, size_t n);

// A block with room for the output + 20 characters; unallocated when it cannot
// be made. The format block of strFormatStrV is freed when it is marked.
strBlock strFormatV(std::u16string_view format, const fmtArg* args, size_t n);
strBlock strFormatStrV(strBlock format, const fmtArg* args, size_t n);
strBlock strFromResourceFormatV(uint32_t id, const fmtArg* args, size_t n);

// The formatted text.
template <class... A>
strBlock strFormat(const char16_t* format, const A&... args) {
  const fmtArg v[] = {fmtMake(args)..., fmtArg{}};
  strBlock s = strFormatV(std::u16string_view(format, strWideLenN(format, UINT64_MAX)), v, sizeof...(A));
  fmtReleaseAll(nullptr, nullptr, args...);
  return s;
}
// The same, always marked temporary.
template <class... A>
strBlock strFormatTemp(const char16_t* format, const A&... args) {
  strBlock s = strFormat(format, args...);
  strSetTempMark(&s);
  return s;
}
// The format taken from a block (whole); the block is freed when it is marked.
template <class... A>
strBlock strFormatStr(strBlock format, const A&... args) {
  const fmtArg v[] = {fmtMake(args)..., fmtArg{}};
  const uint8_t* freed = fmtFreedFormat(format);
  strBlock s = strFormatStrV(format, v, sizeof...(A));
  fmtReleaseAll(freed, nullptr, args...);
  return s;
}
// The string-table text of the id used as the format; a missing text is
// logged with the id and formats the empty text.
template <class... A>
strBlock strFromResourceFormat(uint32_t id, const A&... args) {
  const fmtArg v[] = {fmtMake(args)..., fmtArg{}};
  strBlock s = strFromResourceFormatV(id, v, sizeof...(A));
  fmtReleaseAll(nullptr, nullptr, args...);
  return s;
}
template <class... A>
strBlock strFromResourceFormatTemp(uint32_t id, const A&... args) {
  strBlock s = strFromResourceFormat(id, args...);
  strSetTempMark(&s);
  return s;
}
// A narrow format into 8-bit text in the ANSI code page (for the log writers
// and the 8-bit text producers).
template <class... A>
std::string strFormatAnsi(const char* format, const A&... args) {
  const fmtArg v[] = {fmtMake(args)..., fmtArg{}};
  std::string out;
  if (format) fmtNarrow(out, format, v, sizeof...(A));
  fmtReleaseAll(nullptr, nullptr, args...);
  return out;
}

// ---- appending ---------------------------------------------------------------------------------
//
// One rule for every member: a missing target gets nothing; an unallocated
// source adds nothing and leaves the target as it was; otherwise an
// unallocated target is first made with room for the text + 10 characters,
// and the text is inserted (growing the buffer by the inserted bytes + 20 when
// it does not fit), which removes a strTempMark from the target. A source
// block is freed afterwards when it carries strTempMark or the free flag is
// set, also when the target is missing. Members that convert first (ANSI,
// UTF-8, resources) make one temporary block and free it. When memory runs
// out the target keeps its text.

void strAppend(strBlock* target, strBlock source, bool freeFlag = false);
void strPrepend(strBlock* target, strBlock source, bool freeFlag = false);
// At the character index; nothing when the index is beyond the target's
// length (the index equal to it appends). The source is freed when marked.
void strInsertAt(strBlock* target, uint32_t index, strBlock source);
// The C string up to its NUL; an empty one still gives an unallocated target
// a buffer.
void strAppendWide(strBlock* target, const char16_t* s);
void strPrependWide(strBlock* target, const char16_t* s);
void strAppendView(strBlock* target, std::u16string_view s);
void strAppendAnsi(strBlock* target, const char* s);
void strPrependAnsi(strBlock* target, const char* s);
// LF first when the target holds text.
void strAppendAnsiLine(strBlock* target, const char* s);
// A count of 0 adds nothing.
void strAppendUtf8(strBlock* target, const void* bytes, uint64_t count);
void strAppendUtf8Line(strBlock* target, const void* bytes, uint64_t count);
// The string-table text (as strFromResource gives it, with " :" when suffix
// is set). strPrependResource adds nothing for id -1.
void strAppendResource(strBlock* target, uint32_t id, bool suffix = false);
void strPrependResource(strBlock* target, uint32_t id, bool suffix = false);
// The "%f" text of the value.
void strAppendDouble(strBlock* target, double v);
// A character of the ANSI code page.
void strAppendChar(strBlock* target, char c);
// One UTF-16 unit; an unallocated block first gets 6 bytes of room.
void strAppendWChar(strBlock* target, char16_t c);
void strAppendShort(strBlock* target, int16_t v);

enum class strWhere : uint8_t { end, front };
void strAppendFormatV(strBlock* target, std::u16string_view format, const fmtArg* args, size_t n);
// False when it returned at once (a missing target, an unallocated or empty
// format), having formatted and freed nothing.
bool strAppendFormatStrV(strBlock* target, strBlock format, strWhere where, const fmtArg* args, size_t n);
void strAppendResourceFormatV(strBlock* target, uint32_t id, const fmtArg* args, size_t n);

// The formatted text at the end (a missing format adds nothing).
template <class... A>
void strAppendFormat(strBlock* target, const char16_t* format, const A&... args) {
  const fmtArg v[] = {fmtMake(args)..., fmtArg{}};
  const uint8_t* own = target ? target->data : nullptr;
  if (target && format) strAppendFormatV(target, format, v, sizeof...(A));
  fmtReleaseAll(own, nullptr, args...);
}
// The format taken from a block (whole), at the end or the front. A missing
// target or an unallocated or empty format returns at once: nothing is added
// and nothing is freed, neither the format nor a marked argument. Otherwise
// the format block is freed after use when it is marked, unless it is the
// target itself.
template <class... A>
void strAppendFormatStr(strBlock* target, strBlock format, const A&... args) {
  const fmtArg v[] = {fmtMake(args)..., fmtArg{}};
  const uint8_t *own = target ? target->data : nullptr, *freed = fmtFreedFormat(format);
  if (strAppendFormatStrV(target, format, strWhere::end, v, sizeof...(A))) fmtReleaseAll(own, freed, args...);
}
template <class... A>
void strPrependFormatStr(strBlock* target, strBlock format, const A&... args) {
  const fmtArg v[] = {fmtMake(args)..., fmtArg{}};
  const uint8_t *own = target ? target->data : nullptr, *freed = fmtFreedFormat(format);
  if (strAppendFormatStrV(target, format, strWhere::front, v, sizeof...(A))) fmtReleaseAll(own, freed, args...);
}
// The string-table text of the id (16 bits) used as the format; id -1 adds
// nothing, a missing text adds an empty text without a log line.
template <class... A>
void strAppendResourceFormat(strBlock* target, uint32_t id, const A&... args) {
  const fmtArg v[] = {fmtMake(args)..., fmtArg{}};
  const uint8_t* own = target ? target->data : nullptr;
  strAppendResourceFormatV(target, id, v, sizeof...(A));
  fmtReleaseAll(own, nullptr, args...);
}

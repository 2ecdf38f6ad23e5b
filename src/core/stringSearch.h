// The reading side of the string engine: finding text in a strBlock, prefix,
// suffix and equality tests, ordering two strings, and reading numbers,
// four-character codes, time codes and fractions out of strings.
//
// Comparisons go through the locale collator of the user (platform/collate.h):
// case flag 1 compares with case, every other value ignores case; runs of
// digits compare by their value ("img9" before "img10"). A pattern matches at
// a position when the pattern's length of text from there compares equal to
// the whole pattern. Searches and equality tests take a plain comparison of
// code units wherever that gives the same answer as the collator
// (platform/collateUnits.h) and ask the collator for the rest, so that their
// results are those of the collator at every position.
//
// Positions and lengths count UTF-16 units; -1 means not found. Unallocated
// and empty strings hold no text. The routines that free a string are named
// below; each frees it at most once, on every path.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/stringEngine.h"

// ---- searching -------------------------------------------------------------------------------

// The first position at or after start where the pattern occurs, or -1; -1
// also for a negative start, for no text and for a pattern longer than the
// text. The pattern is freed when it carries strTempMark; the text never.
int32_t strFind(const strBlock& text, strBlock pattern, int32_t start, uint8_t caseFlag);

// A pattern prepared once for searching many texts, as strFind and
// strFindView search them: a caller that tries one pattern on every name of
// a list holds one of these instead of calling strFind for each name, which
// prepares the pattern again every time. It keeps a copy of the pattern.
class strMatcher;
class strSearchPattern {
 public:
  strSearchPattern(std::u16string_view pattern, bool ignoreCase);
  // The pattern's text, with case flag 1 comparing with case as strFind's.
  strSearchPattern(const strBlock& pattern, uint8_t caseFlag);
  ~strSearchPattern();
  strSearchPattern(const strSearchPattern&) = delete;
  strSearchPattern& operator=(const strSearchPattern&) = delete;
  // As strFindView(text, pattern, start, ignoreCase).
  int64_t find(std::u16string_view text, uint64_t start = 0) const;
  // As strFind(text, pattern, start, caseFlag).
  int32_t find(const strBlock& text, int32_t start = 0) const;
  // True when find(text, pos) would give pos: the pattern matches there.
  bool matchesAt(std::u16string_view text, uint64_t pos) const;
  // The pattern's length in units.
  uint64_t size() const { return pattern_.size(); }

 private:
  std::u16string pattern_;
  const strMatcher* m_;
};

// UTF-8 bytes as UTF-16 units, decoded exactly as strFromUtf8 decodes them,
// without making a string: a short text on the stack, a longer one in a
// buffer that the thread keeps and reuses (grown, never shrunk), so that a
// search over many stored texts allocates nothing per text. A second one made
// on the same thread while the first is alive takes a buffer of its own. The
// view lives as long as the object.
class strUtf8Units {
 public:
  strUtf8Units(const void* bytes, uint64_t count);
  ~strUtf8Units();
  strUtf8Units(const strUtf8Units&) = delete;
  strUtf8Units& operator=(const strUtf8Units&) = delete;
  std::u16string_view view() const { return {data_, size_}; }

 private:
  static constexpr uint64_t onStack = 256;
  char16_t small_[onStack];
  char16_t* data_ = small_;
  uint64_t size_ = 0;
  bool ownHeap_ = false;
  bool threadBuffer_ = false;
};

// The first occurrence met in the search direction (direction 1 backwards,
// any other value forwards), or -1. With D the last position where the
// pattern fits: forwards the positions start .. D are tried, none after the
// limit; backwards a start of 0 or beyond D (the start is read unsigned)
// means from D, then down to 0, none before the limit. limit -1 is none.
int32_t strFindWide(const strBlock& text, const char16_t* pattern, int32_t start, uint8_t caseFlag,
                    uint8_t direction, int32_t limit = -1);

// As strFindWide for one unit compared exactly; backwards a start of 0 or
// beyond the last position starts at the last character.
int32_t strFindChar(const strBlock& text, char16_t c, int32_t start, uint8_t direction);

// The first CR or LF at position start .. min(length - 1, end) (end -1: to the
// last character), or -1; -1 when start is not inside the text. The start
// itself is always tested, also with an end below it.
int32_t strFindLineBreak(const strBlock& text, int32_t start, int32_t end = -1);

// Number of ':' in the text.
uint32_t strCountColons(const strBlock& text);

// ---- tests -----------------------------------------------------------------------------------
//
// All are false when the subject has no text and when the second operand is
// missing or empty (an empty 8-bit literal converts to nothing). The subject
// is never freed.

bool strStartsWithChar(const strBlock& s, char16_t c);
bool strStartsWithWide(const strBlock& s, const char16_t* prefix, uint8_t caseFlag);
bool strStartsWithAnsi(const strBlock& s, const char* prefix, uint8_t caseFlag);
bool strEqualsAnsi(const strBlock& s, const char* text, uint8_t caseFlag);
// Always ignores case.
bool strEqualsWide(const strBlock& s, const char16_t* text);
// Equal to the string-table text of the id, or with wrap to that text
// between '<' and '>'.
bool strEqualsResource(const strBlock& s, uint32_t id, uint8_t caseFlag, bool wrap);
bool strEndsWithChar(const strBlock& s, char16_t c);
// Always ignores case.
bool strEndsWithWide(const strBlock& s, const char16_t* suffix);
bool strEndsWithAnsi(const strBlock& s, const char* suffix, uint8_t caseFlag);
// The suffix is freed when freeFlag is set or it carries strTempMark.
bool strEndsWith(const strBlock& s, strBlock suffix, uint8_t caseFlag, bool freeFlag);

// ---- comparing -------------------------------------------------------------------------------

// -1 the first sorts before the second, 0 equal, 1 after; without text a
// string sorts first (two without text are equal); stCompareFailed (-109)
// when the locale comparison cannot be made. Both are freed when they carry
// strTempMark.
int32_t strCompare(strBlock a, strBlock b, uint8_t caseFlag);

// True when both hold text of the same length and strCompare gives 0 (two
// empty strings are not equal); with case flag 1 the first two units must
// also be identical. Both are freed when they carry strTempMark.
bool strEquals(strBlock a, strBlock b, uint8_t caseFlag);

// ---- the same on views (nothing is freed) --------------------------------------------------------

// As strFind from start (which may be the length: then -1).
int64_t strFindView(std::u16string_view text, std::u16string_view pattern, uint64_t start, bool ignoreCase);
// True when the pattern matches at position 0 (false when either is empty).
bool strStartsWithView(std::u16string_view text, std::u16string_view prefix, bool ignoreCase);
// True when strCompare would give 0: two empty views are equal, an empty one
// equals no other.
bool strEqualView(std::u16string_view a, std::u16string_view b, bool ignoreCase);

// A set of texts that answers whether a text equal to a given one, ignoring
// case, has been added: the duplicate test of the list routines. Texts of
// plain units are found by hashing; the others are compared with the
// collator, against every text added.
class strEqualSet {
 public:
  strEqualSet();
  bool contains(std::u16string_view t) const;
  void add(std::u16string_view t);
  // Adds the text unless an equal one is there; true when it was added.
  bool addIfNew(std::u16string_view t);

 private:
  const void* units_ = nullptr;
  bool unitsTaken_ = false;
  std::unordered_set<std::u16string> plain_;  // canonical forms of plain texts
  std::vector<std::u16string> all_;           // every text added, as given
  std::vector<size_t> others_;                // indexes into all_ of texts that are not plain
};

// ---- reading values ----------------------------------------------------------------------------
//
// The numeric readers read at most the first 255 bytes of the text's ANSI
// form, always in the C locale; no text gives 0. With freeFlag the text is
// freed after reading; a strTempMark alone does not free it.

// The character at the position in the ANSI code page ('?' when the code page
// lacks it); 0 when the position is not inside the text.
uint8_t strCharAt(const strBlock& s, int32_t pos);
// The first four bytes of the ANSI form, first byte most significant; missing
// bytes are 0, or blanks with pad (no text gives 0 either way).
uint32_t strToFourCC(strBlock s, bool freeFlag, bool pad);
// strtoul in base 10 as the design's 32-bit C library has it: leading white
// space, an optional sign (a minus negates modulo 2^32), digits up to the first
// other character; overflow gives 4,294,967,295.
uint32_t strToUInt(strBlock s, bool freeFlag);
// The same in base 16, an optional 0x prefix accepted.
uint32_t strHexToUInt(const strBlock& s);
// strtol in base 10, clamped to the 32-bit range on overflow.
int32_t strToInt(strBlock s, bool freeFlag);
// The decimal (or hexadecimal, inf, nan) number at the start, as atof reads
// it in the C locale: the full stop is the decimal separator whatever the
// user's settings.
double strToDouble(strBlock s, bool freeFlag);
// Hours:MM:SS.fraction (or MM:SS.fraction) as seconds; 0 for texts of 7
// characters or fewer and for texts without ':'.
double strTimeCodeToSeconds(const strBlock& s);
// The same readers on a view of text (nothing is freed).
uint32_t strViewToUInt(std::u16string_view v);
double strViewToDouble(std::u16string_view v);
uint32_t strViewToFourCC(std::u16string_view v, bool pad);
double strViewTimeCodeToSeconds(std::u16string_view v);
// "n/d" as numerator (low 16 bits) and denominator (high 16 bits); without
// '/' the whole text is the numerator and the denominator is 1.
uint32_t strFractionToPair(const strBlock& s);
// Bytes before the NUL, at most max; 0 for a missing string or max 0.
uint32_t strAnsiLen(const char* s, uint32_t max);

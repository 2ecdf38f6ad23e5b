// Substrings at the last occurrence of a character, and the string list: a
// text split into lines or items, searched, deduplicated, merged, sorted and
// joined again with a separator chosen by a join code.
//
// A strList is a DA whose elements are whole strBlock records, made with a
// mutex. It owns the text of every element; an element never carries
// strTempMark. A list that was never made (all fields zero) is an empty list
// everywhere. Positions count UTF-16 units. Comparisons are those of
// stringSearch.h; "equal ignoring case" means strCompare ignoring case gives 0.
#pragma once
#include <cstdint>
#include <string_view>

#include "core/stringEngine.h"

struct strList : DA {};
static_assert(sizeof(strList) == 48, "strList is a plain DA");

// Join codes of strJoinList, strMergeLines and the other joins.
enum : uint32_t {
  strJoinLF = 10,
  strJoinCR = 13,
  strJoinCRLF = 1310,
  strJoinComma = 2320,        // ", "
  strJoinSemicolon = 2420,    // "; " (strSortLines: ";")
  strJoinRule = 2922,         // CR LF " --- " CR LF
  strJoinBlankLine = 13102,   // CR LF CR LF
  strJoinBlankRule = 29222,   // CR LF CR LF " --- " CR LF CR LF
};

// Search modes of strListFind; any other value: the element equals the
// string.
enum : uint32_t {
  strListContains = 1,  // the element contains the string
  strListPrefixOf = 5,  // the string begins with the element
  // The string is the element's folder or lies inside it: the string begins
  // with the element and goes on with '/' (or the element ends with '/'), so
  // "/photos" holds "/photos/2019" but not "/photos2019".
  strListFolderOf = 6,
};

// Modes of strMergeLines; any other value keeps the text's own lines.
enum : uint32_t { strMergeAdd = 2, strMergeReplace = 3, strMergeRemove = 4 };

// True when the path is the folder or lies inside it, by the rule of
// strListFolderOf (case ignored unless caseFlag is 1).
bool strIsInFolder(std::u16string_view path, std::u16string_view folder, uint8_t caseFlag);

// ---- substrings --------------------------------------------------------------------------------

// The text before the last occurrence of c at index 1 or later; unallocated
// when there is none.
strBlock strBeforeLastChar(const strBlock& s, char16_t c);
// The text after the last occurrence of c at index 1 or later, one trailing
// c ignored ("/a/sub/" and "/a/sub" give "sub"); without one a full copy.
strBlock strAfterLastChar(const strBlock& s, char16_t c);
// The unit at the index; 0 when the index is not inside the text.
char16_t strWCharAt(const strBlock& s, uint32_t index);

// ---- lists -------------------------------------------------------------------------------------

// The non-empty parts between the separators (found ignoring case); each part
// starts behind the whole separator, so "a, b" split at ", " gives "a" and
// "b". No separator text: the whole text. No text: an unallocated list. A
// marked separator is freed.
strList strSplit(const strBlock& text, strBlock separator);
// The non-empty lines (CR LF, CR and LF end a line), untrimmed; with
// dropDuplicates a line equal ignoring case to an earlier one is left out.
strList strSplitLines(const strBlock& text, bool dropDuplicates);
// Rebuilds the string from its lines in list order with ";" (2420), CR (13)
// or nothing between them; unchanged without lines. Returns 0.
statusCode strSortLines(strBlock* s, uint32_t code);
// The elements' texts with the code's separator between each two (also
// around an unallocated element); sortFirst sorts the list itself first;
// freeList frees it afterwards. Unallocated for a list without elements.
strBlock strJoinList(strList* list, uint32_t code, bool freeList, bool sortFirst);
// A copy of the element's text; unallocated past the end or for an
// unallocated element.
strBlock strListGet(const strList& list, uint64_t index);
// Appends the string (a copy with copy, else the record itself, whose mark is
// cleared; a marked string is freed after copying). Without copy the list
// takes the text on every path: when the append fails (no memory, or
// `stInvalid` when the list's elements are not string records) the text is
// freed. An unallocated list is made first.
statusCode strListAppend(strList* list, strBlock s, bool copy);
// Sum of the elements' lengths.
uint64_t strListTotalLength(const strList& list);
// True when an element from *next (or 0) on matches by the mode; *index gets
// its index (or -1) and *next the index after it (or 0, so that a loop while
// true visits every match). An empty element never contains nor begins
// anything. A marked string is freed.
bool strListFind(const strList& list, strBlock s, uint8_t caseFlag, int64_t* index, uint32_t mode, int64_t* next);
// Deletes the element and releases its text; the deletion's status.
statusCode strListDelete(strList* list, uint64_t index);
// Removes every unallocated or empty element. Returns 0.
statusCode strListCompact(strList* list);
// Removes every element equal to the string ignoring case. Returns 0. A
// marked string is freed.
statusCode strListRemoveEqual(strList* list, strBlock s);
// Removes every element that ends with the text, ignoring case (nothing for
// an empty text). Returns 0. A marked text is freed.
statusCode strListRemoveEndingWith(strList* list, strBlock ending);
// Appends the source's non-empty elements to the destination, with
// skipDuplicates only those that no destination element equals ignoring case.
// Without copy the texts move: each visited source record is cleared and a
// skipped text is released; then, unless freeSource, both lists drop their
// empty records. freeSource frees the source. The last append's status (0
// when nothing was appended).
statusCode strListMerge(strList* dest, strList* source, bool skipDuplicates, bool copy, bool freeSource);
// Releases every element's text, then the list.
statusCode strListFree(strList* list);
// The order of every sort here (a daCompareFn over two string records):
// strCompare with case; a missing record, or a comparison that fails,
// compares equal.
int strListSortOrder(void* ctx, const void* a, const void* b);

// ---- whole-text line operations ------------------------------------------------------------------

// The lines, of those equal ignoring case the last one, sorted and joined with
// CR LF (unallocated without lines). 0; -1 for a missing string.
statusCode strSortUniqueLines(strBlock* s);
// Replaces the string by its lines changed by the other text's lines: 2 adds
// each line that no line equals ignoring case, 4 removes for each line the
// first equal one, 3 takes the other text's lines; joined with the code. An
// empty string takes the other text's lines (in mode 4 it stays empty).
// 0; -1 (string untouched) for a missing string or an other text without
// text.
statusCode strMergeLines(strBlock* s, const strBlock& other, uint32_t mode, uint32_t code);
// The lines' items: a line holding '|' gives its '|'-separated parts, each
// unless an item equal ignoring case is already there; a line without one is
// taken whole, unchecked. With returnList the result is the strList itself
// (the caller frees it with strListFree); otherwise the items sorted and
// joined with LF, as a strBlock.
DA strSplitItems(const strBlock& text, bool returnList);

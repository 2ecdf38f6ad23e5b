// The editing routines of the string engine: removing and trimming,
// replacing, quoting, taking paths apart, file-name cleaning, random names
// and line-break conversion. They change a strBlock in place or return a
// changed copy.
//
// Routines that change a string in place do nothing with a missing,
// unallocated or empty string; the copying ones then return an unallocated
// string. A character is one UTF-16 unit. Paths use '/' as the separator.
#pragma once
#include <cstdint>

#include "core/stringEngine.h"

// ---- removing and trimming -------------------------------------------------------------------

// Drops the first character; a NUL is written behind the new end.
void strRemoveFirstChar(strBlock* s);
// Drops the first n characters when 1 <= n <= length (then a NUL behind the
// new end); any other n changes nothing.
void strRemoveFirst(strBlock* s, int32_t n);
// Drops the last n characters (all of them when n >= length) for n > 0.
void strRemoveLast(strBlock* s, int32_t n);
// Drops the character from the start while the string begins with it
// (fromStart) and from the end while it ends with it (fromEnd).
void strTrimChar(strBlock* s, char16_t c, bool fromStart, bool fromEnd);
// Drops every CR LF pair at the start, then every one at the end; a lone CR
// or LF stays.
void strTrimCRLF(strBlock* s);
// '(' trimmed at both ends, then ')' at both ends.
void strStripParens(strBlock* s);
// Every '"' at the start, then every one at the end. Returns 0.
statusCode strUnquote(strBlock* s);
// Deletes n characters at the index, fewer when the end comes first; nothing
// for an index beyond the length.
void strDeleteAt(strBlock* s, uint32_t index, uint32_t n);
// Removes the character wherever it occurs at or after the start index (a
// negative start or one at or beyond the length removes nothing), or only its
// first such occurrence.
void strRemoveChar(strBlock* s, char16_t c, int32_t start, bool firstOnly);
// Removes every character below U+0020 except CR and LF.
void strRemoveControlChars(strBlock* s);

// ---- replacing -------------------------------------------------------------------------------

// Replaces occurrences of find in the target, ignoring case, from the start
// index (a negative one finds nothing), only the first with firstOnly. The
// search resumes behind each inserted replacement, so inserted text is never
// searched again. The find and replacement blocks are freed when they carry
// strTempMark or their free flag is set (a block passed as both is freed
// once, and one that is also the target never).
void strReplace(strBlock* target, strBlock find, strBlock replacement, int32_t start, bool firstOnly,
                bool freeFind, bool freeReplacement);
// Every occurrence of c becomes r, in place.
void strReplaceChar(strBlock* s, char16_t c, char16_t r);
// A copy with every occurrence of c replaced by r; the copy ends at its first
// NUL (so r = 0 cuts the text at the first c).
strBlock strWithCharReplaced(const strBlock& s, char16_t c, char16_t r);
// A copy without blanks (U+0020).
strBlock strWithoutBlanks(const strBlock& s);

// ---- wrapping --------------------------------------------------------------------------------

// A '"' appended unless the text ends with one, then one put in front unless
// it begins with one. Returns 0.
statusCode strQuote(strBlock* s);
// "(" in front and ")" behind. Returns 0.
statusCode strParenthesize(strBlock* s);

// ---- paths -----------------------------------------------------------------------------------

// A copy of the path without its extension (feCutExtension).
strBlock strWithoutExtension(const strBlock& path);
// Removes the extension, dot included: the last '.' found looking back from
// the last character to the second one, unless a '/' comes first. 0 when one
// was cut, -1 otherwise.
statusCode feCutExtension(strBlock* path);
// Splits at the last '/' that is not the last character: the name is what
// follows it, the folder everything up to and including it ("/a/b.txt" gives
// "b.txt" and "/a/"; "/a/b/" gives "b/" and "/a/"). Without such a '/' the
// name is a copy of the whole text and the folder is not written. Both are
// new blocks written over whatever the records held. 0; -1 (nothing written)
// for a path without text.
statusCode feSplitPath(const strBlock& path, strBlock* name, strBlock* folder);
// The extension with its dot (the same search as feCutExtension; a name
// ending in a dot gives the dot alone), unallocated when there is none. The
// path is freed when freeFlag is set or it carries strTempMark.
strBlock strExtensionOf(strBlock path, bool freeFlag);
// Removes the last '/' and everything behind it ("/a/" gives "/a").
// 0; -1 for an unallocated path.
statusCode strCutToFolder(strBlock* path);
// Removes everything up to and including the last '/'. 0; -1 for an
// unallocated path.
statusCode strCutToFileName(strBlock* path);
// The folder part of feSplitPath, unallocated when it writes none; marked
// temporary with temp. The path is left alone.
strBlock strFolderOf(const strBlock& path, bool temp);
// The name part of feSplitPath; the path is freed when freeFlag is set or it
// carries strTempMark; marked temporary with temp.
strBlock strFileNameOf(strBlock path, bool freeFlag, bool temp);
// Appends the path to the target (a marked path is freed). Paths need no
// long-path prefix here, whatever their length.
void strAppendLongPath(strBlock* target, strBlock path);
// Every character not allowed in file names ('"', '*', '/', ':', '<', '>',
// '?', '\', '|', NUL and U+F000..U+F0FF) becomes '_'.
void strSanitizeFileName(strBlock* s);
// A new string of 8 characters from A-Z, a-z and 0-9, drawn from the
// system's random source (pf::randomName).
strBlock strRandomName();

// ---- line breaks -----------------------------------------------------------------------------

bool strHasLineBreak(const strBlock& s);
// CR LF becomes CR, every other LF becomes CR.
void strNewlinesToCR(strBlock* s);
// Every line break becomes CR LF: a lone LF gets a CR before it, a lone CR an
// LF behind it, U+2028 becomes CR LF.
void strNormalizeNewlines(strBlock* s);
// CR LF becomes LF, every other CR and U+2028 become LF.
void strNewlinesToLF(strBlock* s);

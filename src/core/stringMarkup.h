// The markup side of the string engine: XML and HTML entities, percent
// escapes of URL texts, the light XML routines with which the program reads
// and writes its own files (albums, queries, vocabularies, presets, labels …)
// and reads the XML answers of web services, the cleaning of video titles for
// web look-ups, and RTF to plain text for previews.
//
// Positions and lengths count UTF-16 units from 0. A tag, attribute name or
// value passed with strTempMark is released by the routine on every path.
#pragma once
#include <cstdint>

#include "core/stringEngine.h"

// ---- entities ----------------------------------------------------------------------
//
// Every "&" of the text is encoded, so that a text survives an encode and a
// decode unchanged; the decoder decodes once ("&amp;lt;" gives "&lt;").

// In place: & < > " ' become &amp; &lt; &gt; &quot; &apos;.
void strEncodeBasicEntities(strBlock* s);
// The forms of strEncodeEntities. htmlNames: the set of typographic and
// Latin-1 characters as their HTML names (é becomes &eacute;, € &euro;),
// for HTML and the program's own files. xmlNumeric: the same characters as
// decimal references (&#233;, &#8364;), so that a document without a
// document type stays XML that every parser reads; an unpaired surrogate
// (the lossless form of a name that is not UTF-8), U+FFFE and U+FFFF, which
// XML does not allow, become U+FFFD.
enum class entityEncoding : uint8_t { htmlNames, xmlNumeric };
// In place: control characters other than LF and CR are dropped (the tab
// too), the five markup characters become &amp; &lt; &gt; &quot; &apos;,
// the characters of the set as the mode says; every other character passes.
void strEncodeEntities(strBlock* s, entityEncoding mode = entityEncoding::htmlNames);
// How a decoder treats a backslash. backslashKeeps: the entity right behind
// a backslash stays as it stands (texts that escape entities that way).
// plain: a backslash is a character like any other, as in every XML file;
// readers of the files our own writers encode (labels, albums, keywords,
// queries, presets) use it, so that "a\&b", written "a\&amp;b", reads back as
// "a\&b" and does not grow at every save.
enum class entityDecoding : uint8_t { backslashKeeps, plain };

// In place: the named entities of the encoders (and a few more: &nbsp; gives
// a blank, &shy; and &ZeroWidthSpace; are removed) and every numeric
// reference &#N; or &#xH; become their characters; a backslash as the mode
// says; anything else stays.
void strDecodeEntities(strBlock* s, entityDecoding mode = entityDecoding::backslashKeeps);
// The same for texts that the program's own writers encoded
// (entityDecoding::plain): a "\&" written as "\&amp;" comes back as it was.
void strDecodeOwnEntities(strBlock* s);

// ---- URL texts -----------------------------------------------------------------------

// In place: every %XX becomes its byte; the bytes are read as UTF-8 (a byte
// that is not part of a UTF-8 sequence stands for itself, as in Latin-1).
void strUrlUnescapeInPlace(strBlock* s);
// The same into a new string; unallocated for an unallocated or empty source.
strBlock strUrlUnescape(const strBlock& s);
// In place: the text as one component of a URL (a path segment or a query
// value): every character but A-Z a-z 0-9 - . _ ~ becomes %XX of its UTF-8
// bytes, so that & = ? # + / and the blank cannot change the URL.
void strUrlEscapeInPlace(strBlock* s);

// ---- light XML: readers ----------------------------------------------------------------
//
// Element searches compare the markup exactly. For a tag t: "<t>" is the plain
// start tag, "<t " the start tag with attributes (ending at the first ">"; an
// element when that ">" follows "/"), "</t>" the closing tag; the first
// closing tag after the start tag ends the element. A longer name that begins
// with t is never taken for t. Results are new strings: unallocated when the
// element is absent, allocated (perhaps empty) when it was found.

// The raw value of name="…" (or, when no name=" occurs, name='…') in the text;
// the name counts only at the start of the text or behind white space, so id
// does not match the end of catid.
strBlock xmlAttributeValue(const strBlock& text, strBlock name);

// The text of the first element from start. The plain start tag is taken
// unless there is none, or attributes is given and a start tag with
// attributes comes first; then *attributes gets its attribute text (decoded
// with decode; what it held is overwritten, not released). Without a closing
// tag the result is empty with strict, otherwise the rest of the text when
// fewer than 2,048 characters follow the start tag. decode decodes the
// result's entities (with the backslash as mode says). *found tells whether
// a start tag was found.
strBlock xmlElementText(const strBlock& text, strBlock tag, bool decode, int64_t start, strBlock* attributes,
                        bool strict, bool* found, entityDecoding mode = entityDecoding::backslashKeeps);

// The raw text of the n-th element (1 = the first) from *position (0 when
// none is given), counting start tags of both forms in document order.
// *position receives the index of that element's "<", so that a walk calls
// with n = 1 first and then n = 2 from the position it got. *attributes
// receives the attribute text (empty for a plain start tag). When there is
// no n-th element the outputs are left as they were.
strBlock xmlNthElementText(const strBlock& text, strBlock tag, uint32_t n, int64_t* position, strBlock* attributes);

// Calls back once per element with a plain start tag, in document order, with
// its raw text; the callback borrows the string (it copies what it keeps and
// never releases it). A start tag without closing tag ends the walk.
using xmlElementFn = void (*)(const strBlock& element, void* user);
void xmlForEachElement(const strBlock& text, strBlock tag, xmlElementFn callback, void* user);

// The extent of the first element from start (a plain start tag preferred):
// *startOut at its "<", *endOut just behind it or -1 when its closing tag is
// missing. False (start -1, end 0) when there is none.
bool xmlElementSpan(const strBlock& text, strBlock tag, int64_t start, int64_t* startOut, int64_t* endOut);

// The string elements of the array that follows the key (the bare key text,
// found anywhere) in a property list, as UTF-8 entries of type 0 with ids 0,
// 1, … in document order, entities decoded as plain XML (an empty element
// gives an empty entry). A never-made store when the key or its array is missing or empty.
FDA xmlPlistStringArray(const strBlock& text, strBlock key);

// ---- light XML: writers ------------------------------------------------------------------
//
// Every writer puts out "<t>" (or "<t " attributes ">"), the value, "</t>"
// and one LF. Values are texts: they are encoded (& < > as &amp; &lt; &gt;)
// so that no value can add, end or hide an element; readers decode them once
// (xmlElementText with decode, or strDecodeEntities), with
// entityDecoding::plain. Only markup the
// program built itself goes through xmlWriteElementRaw and xmlWrapElement.
// An unallocated target is made.

// Content becomes "<t>" content "</t>" LF (also for no content).
void xmlWrapElement(strBlock* content, strBlock tag);
// Appends one element with the value encoded; the attribute text (built by
// the caller, its values encoded by it) is written as it stands behind a
// blank. The value and the attribute text are released when marked or when
// their free flag is set (one block handed in as both once, and never when
// it is the target itself).
void xmlWriteElement(strBlock* target, strBlock value, strBlock tag, bool freeValue = false,
                     strBlock* attributes = nullptr, bool freeAttributes = false);
// The same for markup the program built (child elements): the value is
// written as it stands, on a line of its own when it begins with "<" and
// holds a ">".
void xmlWriteElementRaw(strBlock* target, strBlock value, strBlock tag, bool freeValue = false,
                        strBlock* attributes = nullptr, bool freeAttributes = false);
// Appends one element with the value encoded by strEncodeEntities in the
// mode (for exports and metadata texts), on a line of its own behind the
// start tag when it begins with "<"; the caller's value is left as it was.
void xmlWriteElementEncoded(strBlock* target, strBlock value, strBlock tag, bool freeValue = false,
                            entityEncoding mode = entityEncoding::htmlNames);
// Appends "<t>", the number in plain decimal digits, "</t>" LF.
void xmlWriteElementU64(strBlock* target, uint64_t number, strBlock tag);
// Inserts one element with the value encoded at the front.
void xmlPrependElement(strBlock* target, strBlock value, strBlock tag);
void xmlPrependElementU32(strBlock* target, uint32_t number, strBlock tag);
// Replaces the first element of the tag (as xmlElementSpan finds it from 0)
// by "<t>" the new text encoded "</t>" LF; without one the text stays
// unchanged. The new text is always released.
void xmlReplaceElement(strBlock* text, strBlock newText, strBlock tag);
// Removes the first element of the tag (to the end of the text when its
// closing tag is missing).
void xmlRemoveElement(strBlock* text, strBlock tag);

// In place: removes every run from "<" to ">" (runs of tags that follow one
// another go at once; a "<" without ">" removes the rest). With a limit other
// than -1 it stops once the next "<" lies more than 10 characters behind it.
void strStripTags(strBlock* text, int64_t limit);

// ---- video titles --------------------------------------------------------------------------

// The position of the last four-character window from the end whose value
// lies between 1101 and 2099, and the year in *year; -1 (and 0xFFFFFFFF)
// when there is none. A window just before a "p" or "P" (a resolution such as
// 1080p) is passed over with its two neighbours. Texts shorter than 5
// characters never give a year.
int64_t strFindYear(const strBlock& text, uint32_t* year);
// Cuts a file name (without extension) to the film's title: at the year
// (behind it with keepYear, when a release tag lies before it) or at the
// first release tag, a tag being one of the quality and edition words as a
// whole word (case ignored); an edition word alone never cuts. Then "." and
// "_" become blanks and blanks at the end go.
void strCleanMovieTitle(strBlock* title, bool keepYear);

// ---- RTF -------------------------------------------------------------------------------------

// Plain text of an RTF document from its first "\pard" on, with paragraph,
// row, tab and cell marks as line breaks and blanks, \'hh and \uN decoded,
// control words and field instructions left out; at most about maxChars
// characters (0xFFFFFFFF for all). The source is released when marked.
strBlock strRtfToText(strBlock rtf, uint32_t maxChars);

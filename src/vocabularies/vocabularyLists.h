// What the global vocabulary lists (the keyword list, the people list) share:
// the data folder's file paths, the backup copies, the duplicate test of a
// batch, the splitting of a gathered text, the report of a failed save and
// the hand-over of a gathering's finds to the user-interface thread.
//
// Threads: vocDuplicateSet is a plain value (one owner at a time); the
// hand-over and the release generation may be used from any thread.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"

// The tokens of a list's names (the entries of the type, each a token of the
// kind with the name's id as its third id) that the filter finds, a name at
// least as long as the filter (the search's rule); every name without a
// filter. A new DA of Tokens; empty, with no storage, when none passes.
DA vocListEntries(FDA* names, uint32_t nameType, uint16_t tokenKind, const strBlock* filter);

// The data folder's path of the file name (the folder made when missing).
strBlock vocDataPath(std::u16string_view name);

// The file's bytes into *out; false when it cannot be opened or read.
bool vocReadWhole(const strBlock& path, std::string* out);

// The readers' rule for an over-long entry (640 units or more): one that
// holds a marker of a miscoded file is cut to 256 units, and one that then
// starts with eight U+00DD is dropped, each with the list's log line. The
// text to keep in *kept (a part of text); false when it is dropped.
struct vocLongTexts {
  const char* truncated;
  const char* dropped;
};
bool vocLongEntryRule(std::u16string_view text, const vocLongTexts& lines, std::u16string_view* kept, bool* truncated);

// ---- the light XML of the list files ----

// The UTF-8 bytes as UTF-16 (invalid sequences as the string engine reads them).
std::u16string vocDecodeUtf8(const uint8_t* bytes, uint64_t n);
// The text with its entity references decoded once.
std::u16string vocDecoded(std::u16string_view raw);
// The decimal number at the start of the text (capped at 0xFFFFFFFF); 0 for none.
uint32_t vocLeadingNumber(std::u16string_view v);
// The text of the first element of the name anywhere in the text; false
// when either tag is missing or the text between is empty.
bool vocHeaderElement(std::u16string_view t, std::u16string_view name, std::u16string_view* text);
// How often the text occurs (not overlapping).
size_t vocCountOf(std::u16string_view t, std::u16string_view what);
// Appends the UTF-8 text with & < > encoded (and " with attribute).
void vocAppendEscaped(std::string* out, std::string_view text, bool attribute);

// Copies an existing source over the target through a new file that is
// renamed over it, so that the target is either the old copy or the whole
// new one: 0 when copied; stFileNotFound (the target untouched) when the
// source does not exist or cannot be read; the write's status otherwise.
statusCode vocBackupCopy(const strBlock& source, const strBlock& target);

// The texts of a batch by their collation keys at secondary strength with
// digits as numbers: two texts are duplicates exactly when strCompare
// ignoring case calls them equal, at one hash look-up per text.
class vocDuplicateSet {
 public:
  // True when the text was not in the set (it is now).
  bool add(std::u16string_view text);
  bool contains(std::u16string_view text) const;
  void clear() { keys_.clear(); }
  size_t size() const { return keys_.size(); }

 private:
  static std::string keyOf(std::u16string_view text);
  std::unordered_set<std::string> keys_;
};

// A text as the adders take it: NULs at the start, then NULs at the end,
// then blanks at the end removed (blanks at the start and other white
// space stay).
std::u16string vocNormalised(std::u16string_view text);

// The gathering's reading of a tag text: a text longer than 20 units without
// a line break holds several entries in one line, split at ", ", ",", "; "
// and ";" (in that order); then the non-empty lines. *split tells whether the
// text was taken for such a line.
std::vector<std::u16string> vocGatheredLines(std::u16string_view text, bool* split);

// A failed save of a list file: the system error box with the path (the
// file layer's status as the error, the verb "Modifying"). Nothing for 0.
void vocReportSaveFailure(statusCode st, const strBlock& path);

// The find of the items that carry an entry, which the program registers
// (its find command: the find pane runs a query of one row per text in the
// attribute with the operator, scope every catalog, any row matching).
struct vocabularyFindHooks {
  // The find's status. Default: -1, nothing run.
  statusCode (*findItems)(int16_t attribute, int16_t op, const std::vector<std::u16string>& values);
  static constexpr auto members() { return std::tuple{&vocabularyFindHooks::findItems}; }
};
const vocabularyFindHooks& vocFindUp();
void setVocabularyFindHooks(const vocabularyFindHooks* t);
// "Find items with this ...": a text with line breaks is one row per line
// (empty lines skipped, at most the first 16 lines; -1 for no line), any
// other text one row with the whole text (also an empty one).
statusCode vocFindItems(const strBlock& text, int16_t attribute, int16_t op);

// Runs the hand-over on the user-interface thread: at once when called
// there, else posted (the caller does not wait).
void vocHandOver(std::function<void()> fn);

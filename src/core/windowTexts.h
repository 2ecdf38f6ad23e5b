// Texts between strBlock strings and the program's text controls (edits,
// rich edits, labels, buttons, combo boxes, window titles), the height a
// text needs in a box, and the one-letter list edits of an edit control that
// the inspector and the vocabulary windows use to add or remove a keyword, a
// person or a preset value.
//
// The routines see a control only through textControl, which the user
// interface adapts to its widgets (uiservices/textControls.h) and tests fake.
// Positions count UTF-16 units, a line break of a rich edit as one. They run
// on the user-interface thread, hold no state and log nothing.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "core/status.h"
#include "core/stringEngine.h"

// A text control as these routines need it.
class textControl {
 public:
  virtual ~textControl() = default;
  virtual std::u16string text() const = 0;
  virtual void setText(std::u16string_view text) = 0;
  // The selection; no selection has start == end, the caret's position.
  // Controls without a selection give the end of their text.
  virtual void selection(uint32_t* start, uint32_t* end) const = 0;
  // Replaces the selection (inserts at the caret without one), as an undoable edit.
  virtual void replaceSelection(std::u16string_view text) = 0;
  virtual void scrollToEnd() = 0;
};

// Separator codes of strEditWindowList (items and the line break of 's' and 'v').
enum : uint32_t {
  strSepNone = 3733,  // any code not below: no separator, lines by CR
  strSepBlank = 3734,
  strSepSemicolon = 3735,
  strSepCR = 3736,
  strSepLF = 3737,
  strSepCRLF = 3738,
};

// Commands of strEditWindowList.
enum : uint32_t {
  strEditAppend = 'q',
  strEditAppendAbsent = 'r',
  strEditMergeLines = 's',
  strEditSet = 't',
  strEditRemove = 'u',
  strEditRemoveLines = 'v',
  strEditInsertAtCaret = 'w',
  strEditReplaceSelection = 'x',
};

// Puts the string, cut to maxChars (0: all), into the control: with
// replaceSelection and a non-empty selection only the selection is replaced,
// else the whole text is set; an unallocated string sets the empty text. The
// string is freed when freeFlag is set or it carries strTempMark.
void strSetWindowText(strBlock s, textControl* w, bool freeFlag, uint32_t maxChars, bool replaceSelection);
// Sets the whole text to the string-table text of the id (empty when missing).
void strSetWindowTextResource(uint32_t id, textControl* w);
// A new string with the control's text; an empty control gives an
// unallocated string, or an allocated empty one with keepEmpty; temp marks it.
strBlock strGetWindowText(const textControl* w, bool temp, bool keepEmpty);
// Appends the control's text to *dest (allocating it); a missing destination
// or an empty control changes nothing. 0.
statusCode strAppendWindowText(strBlock* dest, const textControl* w);
// Applies the command (strEdit*) with the separator code (strSep*): 0, or
// stInvalid (22003) when 'r' finds the item already there. 'r' compares the
// control's items, split at the separator, whole and ignoring case (with no
// separator it looks for the item anywhere in the text). The item is freed
// once at the end when freeFlag is set or it carries strTempMark.
statusCode strEditWindowList(strBlock item, textControl* w, uint32_t command, uint32_t separator, bool freeFlag,
                             uint32_t maxChars);
// True when the control's text holds a CR or an LF.
bool strWindowTextHasLineBreak(const textControl* w);
// A new string with the selected text (line breaks reduced to LF first, so
// the positions index it); without a selection the whole text unchanged.
strBlock strGetWindowSelection(const textControl* w);
// The height in pixels that the text (its first maxChars, 0: all) needs in a
// box of the width: lines of width / 6.1 characters, 13 pixels each.
int32_t strTextHeight(const strBlock& s, int32_t width, uint32_t maxChars);

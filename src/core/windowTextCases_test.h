// The list edits of strEditWindowList as one table, run on a fake control
// (core) and on real line and text edits (uiservices).
#pragma once
#include <cstdint>
#include <string>

#include "core/windowTexts.h"

namespace wtcases {

// Bits that a row combines to say where it runs. Rows with CR LF texts use onFake | onLineEdit (3)
// and so skip the text edit, which has rows of its own with LF.
enum : uint8_t { onFake = 1, onLineEdit = 2, onTextEdit = 4, onAll = 7 };

// One edit: the control's state before, the arguments of the call, and what must hold after. The
// rows fill the fields by position, so a new field or a changed order touches every row.
struct listEdit {
  const char* what;
  const char16_t* text;     // the control's text before
  uint32_t selStart, selEnd;  // its selection (the caret when equal)
  // The command is a strEdit* letter and the separator a strSep* code; maxChars 0 means no cut.
  uint32_t command, separator, maxChars;
  const char16_t* item;
  const char16_t* expected;  // the text after
  statusCode result;
  // Whether the edit must call scrollToEnd: so for appends that go through and for line merges,
  // not for a refused append or an edit in place.
  bool scrolls;
  uint8_t controls;
};

// The rows pin down rules that are easy to break. 'r' ignores case but 'u' does not, so "B" stays
// out of reach in "a b c". Removing "c" there first leaves "a b " and the trailing blank must go
// too. "ue" is no item of "red;BLUE", yet without a separator it is found inside it. An unknown
// command changes nothing and still gives stOk.
inline const listEdit kListEdits[] = {
    {"append", u"red", 3, 3, 'q', strSepSemicolon, 0, u"blue", u"red;blue", stOk, true, onAll},
    {"append to empty", u"", 0, 0, 'q', strSepSemicolon, 0, u"blue", u"blue", stOk, true, onAll},
    {"append absent: a whole item is there", u"red;BLUE", 0, 0, 'r', strSepSemicolon, 0, u"blue", u"red;BLUE",
     stInvalid, false, onAll},
    {"append absent: a part of an item is not the item", u"red;BLUE", 0, 0, 'r', strSepSemicolon, 0, u"ue",
     u"red;BLUE;ue", stOk, true, onAll},
    {"append absent: Art joins Artists", u"Artists", 0, 0, 'r', strSepSemicolon, 0, u"Art", u"Artists;Art", stOk,
     true, onAll},
    {"append absent without separator: a substring is found", u"red;BLUE", 0, 0, 'r', strSepNone, 0, u"ue",
     u"red;BLUE", stInvalid, false, onAll},
    {"remove the middle word", u"a b c", 0, 0, 'u', strSepBlank, 0, u"b", u"a c", stOk, false, onAll},
    {"remove the last word leaves no blank", u"a b c", 0, 0, 'u', strSepBlank, 0, u"c", u"a b", stOk, false, onAll},
    {"remove a line", u"one\r\ntwo\r\nthree", 0, 0, 'u', strSepCRLF, 0, u"two", u"one\r\nthree", stOk, false,
     onFake | onLineEdit},
    {"remove a line of a text edit", u"one\ntwo\nthree", 0, 0, 'u', strSepLF, 0, u"two", u"one\nthree", stOk, false,
     onAll},
    {"remove is case-sensitive", u"a b c", 0, 0, 'u', strSepBlank, 0, u"B", u"a b c", stOk, false, onAll},
    {"merge lines", u"A\r\nB", 0, 0, 's', strSepCRLF, 0, u"b\r\nC", u"A\r\nB\r\nC", stOk, true,
     onFake | onLineEdit},
    {"merge lines of a text edit", u"A\nB", 0, 0, 's', strSepLF, 0, u"b\nC", u"A\nB\nC", stOk, true, onAll},
    {"remove lines", u"A\nB\nC", 0, 0, 'v', strSepLF, 0, u"b\nC", u"A", stOk, true, onAll},
    {"insert at the caret", u"abcd", 2, 2, 'w', strSepSemicolon, 0, u"X", u"abXcd", stOk, false, onAll},
    {"insert at the end appends", u"ab", 2, 2, 'w', strSepSemicolon, 0, u"X", u"ab;X", stOk, true, onAll},
    {"insert over a selection replaces it", u"abcd", 1, 3, 'w', strSepSemicolon, 0, u"X", u"aXd", stOk, false,
     onAll},
    {"replace the selection, cut", u"hello", 1, 3, 'x', strSepNone, 3, u"WXYZ", u"hWXYlo", stOk, false, onAll},
    {"replace without selection sets", u"hello", 2, 2, 'x', strSepNone, 3, u"WXYZ", u"WXY", stOk, false, onAll},
    {"set, cut", u"hello", 0, 0, 't', strSepNone, 3, u"WXYZ", u"WXY", stOk, false, onAll},
    {"unknown command", u"hello", 0, 0, 'z', strSepNone, 0, u"X", u"hello", stOk, false, onAll},
};

}  // namespace wtcases

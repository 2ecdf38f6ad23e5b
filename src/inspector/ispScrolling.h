// Scrolling, horizontal re-placing, focus and word-list edits of the
// inspector's content. The content is laid out in content coordinates; the
// view moves its one content widget by the scrolled distance and keeps its
// vertical scroll bar in step, told through ispScrollHooks.
//
// The state's scrollPos is the scrolled distance (0 or more: how far the
// content is moved up); clientHeight is the height the content is seen in.
// Line 20 pixels, page the client height less 20.
//
// Callers: the window (scroll bar actions, the wheel, size changes, Tab), the
// write-back (a row into view), the keyword and people windows and the
// presets (ispEditListField, ispShowField), the list view and the content
// tools' dispatcher (ispFocusField). User-interface thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <tuple>

#include "core/status.h"
#include "core/stringEngine.h"
#include "inspector/ispControlPool.h"

class textControl;

// The inspector cannot take the edit now: editing is off, what is shown is
// read-only, or the row has no text edit.
inline constexpr statusCode ispNotEditableNow = 22732;

constexpr int32_t ispScrollLine = 20;

// Codes of ispScroll with distance 0 (the scroll bar's actions).
enum : uint32_t {
  ispScrollLineUp = 0,
  ispScrollLineDown = 1,
  ispScrollPageUp = 2,
  ispScrollPageDown = 3,
  ispScrollThumbPosition = 4,  // the position in the code's upper 16 bits
  ispScrollThumbTrack = 5,
  ispScrollTop = 6,
  ispScrollBottom = 7,
};

// What the focus routines do after giving a control the focus.
enum : uint8_t {
  ispFocusOnly = 0,
  ispFocusSelectAll = 1,  // an edit: all its text selected, scrolled to its first line
  ispFocusOpenList = 2,   // a drop-down list or combo box: its list opened
};

// What the model asks of the view. Defaults: nothing; the pool's record of a
// control as its text control.
struct ispScrollHooks {
  // The content widget's top in the window: minus the scrolled distance.
  void (*moveContent)(int32_t top);
  // The scroll bar: range 0 to maximum with the page, at the position;
  // disabled (not hidden) when nothing can scroll.
  void (*setScrollBar)(int32_t maximum, int32_t page, int32_t position, bool enabled);
  // Gives the control the focus, then ispFocus*.
  void (*focus)(ispHandle h, uint8_t then);
  // The control as a text control for the word-list edits (null: none).
  std::unique_ptr<textControl> (*textControlOf)(ispHandle h);

  static constexpr auto members() {
    return std::tuple{&ispScrollHooks::moveContent, &ispScrollHooks::setScrollBar, &ispScrollHooks::focus,
                      &ispScrollHooks::textControlOf};
  }
};
const ispScrollHooks& ispScrollUp();
void ispSetScrollHooks(const ispScrollHooks* t);

// Re-places headers and row controls horizontally from the window's width.
void ispLayoutWidths();
// Moves the content by the distance (down when positive).
void ispMoveContent(int32_t distance);
// Sets the scroll bar from the content and client heights at the position
// (-1: the current one, at most the content height); pulls the content back
// when it got shorter than the scrolled view; then ispLayoutWidths.
void ispUpdateScrollBar(int32_t position);
// Scrolls by the distance (positive: the content moves down, towards its
// start), or with distance 0 by the code; clamped to the content.
void ispScroll(int32_t distance, uint32_t code);
// Scrolls so that the content position is the top of the view, always or,
// with onlyWhenHidden, only when it lies outside the view.
void ispScrollTo(int32_t position, bool onlyWhenHidden);
// The window took a new rectangle (screen coordinates, its frame included),
// its own width (the layout's V) and the client size it shows the content
// in: widths re-placed when only the width changed, else a scrolled content
// follows the height gained or lost.
void ispResized(const ispRect& windowRect, int32_t windowWidth, int32_t clientWidth, int32_t clientHeight);
// Scrolls so that the control is visible, with centre in the middle of the view.
void ispShowControl(ispHandle h, bool centre);
// ispShowControl for the value control of the database field's row: 0, or
// the look-up's status.
statusCode ispShowField(uint32_t dbField, bool centre);
// Focuses the edit of the field's row, all selected: 0, ispNotEditableNow,
// or the look-up's status. The field is an inspector field id.
statusCode ispFocusField(uint32_t fieldId);
// Gives the focus back to the edit of the field the user last focused, so
// that stepping from item to item keeps him in the field he edits:
// ispFocusField's status, stFail when he focused none yet.
statusCode ispRefocusEditedField();
// Moves the focus from the control to the next (previous) editable control,
// wrapping around; one round at most, the focus staying when none is
// editable. The look-up's status of the starting control (22002 when it is
// no row's).
statusCode ispFocusNext(ispHandle from, bool backwards);
// Applies a word-list command (strEdit*) with the separator (strSep*) to
// the edit of the database field's row: strEditWindowList's status, or
// ispNotEditableNow. With consume the text is freed in every case.
statusCode ispEditListField(strBlock text, uint32_t dbField, uint32_t command, uint32_t separator, bool consume,
                            bool centre);

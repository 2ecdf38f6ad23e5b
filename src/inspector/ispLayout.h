// The layout of the inspector's content: section headers, labels, values,
// edits, lists, pickers and pictures placed from top to bottom in content
// coordinates (the view moves one content widget to scroll), with controls
// from the pool. Its inputs are the inspector's state: the window and client
// widths (V and C), the window's height and screen rectangle, the work area,
// the docked flag, the editing state and the text-height function.
//
// Geometry: headers 17 high from y = 5, rows from the header's top + 22; the
// label column from 5 to L + 5 with L = V × 29 / 100 − 2, the values from
// L + 12 to V − 13 (C − 13 for edits).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "inspector/ispControlPool.h"
#include "inspector/ispRecords.h"

struct ispLayoutResult {
  int32_t contentHeight = 0;  // the scroll range
  int32_t scrollPos = 0;      // where the view scrolls to
  bool resized = false;       // the floating window grew: its new rectangle
  ispRect windowRect;
};

// The width the header tool buttons take in their section's header.
constexpr int32_t ispToolButtonsWidth = 71;

// Lays out every shown section; the pooled controls are hidden afterwards.
ispLayoutResult ispLayout();
// Lays out one section's rows from the top; the height they take.
int32_t ispLayoutRows(int32_t top, std::vector<ispRow>& rows);
// The three tool buttons at the right end of the section's header; 71, the
// width they take.
int32_t ispPlaceToolButtons(ispSection& section, int32_t headerTop);

// The label column's right edge L (labels from 5 to L + 5).
int32_t ispLabelColumn(int32_t windowWidth);

// The horizontal places of the content's controls at the state's widths V
// and C and a label column L; the layout places by them and a width change
// re-places by them.
struct ispColumns {
  int32_t labelLeft = 5, labelRight;     // labels: 5 to L + 5
  int32_t valueLeft, valueRight;         // values, lists and pickers: L + 12 to V - 13
  int32_t editRight;                     // edits to C - 13
  int32_t dateRight, timeLeft;           // the date picker over 55 % of the value column, the time after it
  int32_t wideLeft = 16, wideRight;      // full-width texts: 16 to V - 16
  int32_t pictureLeft = 8;               // pictures: 8 to V - 16
  int32_t headerLeft = 5, headerRight;   // headers to C - 5, 71 less beside the tool buttons
  int32_t toolLeft;                      // tool button n from toolLeft + 23 n, 22 wide
};
ispColumns ispColumnsOf(int32_t labelColumn);
constexpr int32_t ispToolButtonWidth = 22;
constexpr int32_t ispToolButtonStep = 23;
// The label column of the shown rows at the state's width: L, wider (up to
// 45 % of the width) where the view's label font would cut a label; kept as
// the state's labelColumn.
int32_t ispFitLabelColumn();
// The height a text takes in a box of the width (the state's function, or
// the estimate).
int32_t ispTextHeight(std::u16string_view text, int32_t width);
// A value text counts as long: more than 40 characters or a CR (with
// anyBreak also an LF).
bool ispIsLongText(std::u16string_view text, bool anyBreak);
// The header text: the title, with a leading "+" when folded.
std::u16string ispHeaderText(const ispSection& s);
// The scroll position that brings the position to the top as far as the
// content allows.
int32_t ispScrollTo(int32_t position);

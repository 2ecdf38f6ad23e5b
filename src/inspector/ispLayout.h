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

// Lays out every shown section; the pooled controls are hidden afterwards.
ispLayoutResult ispLayout();
// Lays out one section's rows from the top; the height they take.
int32_t ispLayoutRows(int32_t top, std::vector<ispRow>& rows);
// The three tool buttons at the right end of the section's header; 71, the
// width they take.
int32_t ispPlaceToolButtons(ispSection& section, int32_t headerTop);

// The label column's right edge L (labels from 5 to L + 5).
int32_t ispLabelColumn(int32_t windowWidth);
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

// The rectangle routines of window placement: pure computations on screen
// rectangles (left, top, right, bottom; width right - left, height bottom -
// top), used by the user interface to keep windows on a monitor, centre
// dialogs and fit pictures (uiservices/windowPlacement.h does the moving).
//
// A rectangle is inverted when bottom < top or right < left, and empty when
// it is inverted or its height or width is below 1. R lies inside B when
// B.left <= R.left, R.right <= B.right, B.top <= R.top and R.bottom <= B.bottom.
#pragma once
#include <cstdint>

struct uRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
  bool operator==(const uRect&) const = default;
};

bool uRectEmpty(const uRect& r);
// False when empty; else true when its height is smaller than its width.
bool uRectIsWide(const uRect& r);
bool uRectInside(const uRect& r, const uRect& bounds);

// R moved, and shrunk where needed, to lie inside the bounds with the margin
// (0: 11) to their bottom and right edges; a top or left edge already inside
// the bounds stays, one outside them goes the margin inside. A rectangle
// taller (wider) than the bounds less twice the margin is shrunk to that, so
// the result always lies inside. With centre the result is uCenterRect of R.
// Empty bounds, or R inside them, give R.
uRect uClipRect(const uRect& r, const uRect& bounds, int32_t margin, bool centre);
// R fitted (uClipRect, margin 11) when it is not inside the bounds, then
// centred in them; empty bounds give R.
uRect uCenterRect(const uRect& r, const uRect& bounds);
// R scaled down, keeping its proportions, to fit the bounds inset by 8 on
// every side, less the margin of 11 that uClipRect then keeps on each side;
// the all-zero rectangle when R already fits (or the bounds are empty). The
// bounds are replaced by the inset bounds (unless empty).
uRect uFitRectKeepAspect(const uRect& r, uRect* bounds);

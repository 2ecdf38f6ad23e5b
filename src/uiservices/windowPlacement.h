// Window placement on Qt over the rectangles of system/rectangles.h: the
// monitor of a rectangle or window (QScreen), windows moved, shifted, sized
// and centred in their parent's coordinates, the maximised test, and window
// texts of at most 2,047 characters. A rectangle's frame is the widget's
// frameGeometry for top-level windows and its geometry for children. UI
// thread only.
#pragma once
#include <QPoint>
#include <QRect>

#include "core/stringEngine.h"
#include "system/rectangles.h"

class QWidget;

inline QRect toQRect(const uRect& r) {
  return QRect(QPoint(r.left, r.top), QSize(r.right - r.left, r.bottom - r.top));
}
inline uRect fromQRect(const QRect& q) { return uRect{q.left(), q.top(), q.left() + q.width(), q.top() + q.height()}; }

// The cursor's screen position.
QPoint uMsgPos();
// The full rectangle of the monitor that shows the rectangle (when not
// empty), else the window (when given), else the primary screen's: its full
// geometry with screen, else its available geometry.
uRect uMonitorRect(const uRect& r, const QWidget* w, bool screen);
// The window's rectangle in the parent's coordinates (null: the screen's).
uRect uGetRectInParent(const QWidget* w, const QWidget* parent);
// Moves and sizes the window in its parent's coordinates; -1 keeps a value.
void uMoveWindowTo(QWidget* w, int32_t x, int32_t y, int32_t width, int32_t height);
// Moves it by the offsets and grows it by the changes.
void uShiftWindow(QWidget* w, int32_t down, int32_t right, int32_t heightChange, int32_t widthChange);
// Gives the window the rectangle, or with relative the offsets (left = dx,
// top = dy, right = dw, bottom = dh) from its place, which *r then receives
// as an absolute rectangle (in screen coordinates with screen, else in its
// parent's). setPosition moves it without activating it. True when placed.
bool uPlaceWindow(QWidget* w, uRect* r, bool relative, bool setPosition, bool screen);
// Centres the window over the reference (null: the monitor of the main
// window) unless it reaches below or beyond the reference's rectangle.
void uCenterWindow(QWidget* w, const QWidget* reference);
bool uIsMaximized(const QWidget* w);
// The window's text (its title, or a control's text), at most 2,047
// characters; an empty window gives an allocated empty string.
strBlock uGetWindowTextW(const QWidget* w);
// Sets at most the first 2,047 characters; frees the string when freeFlag
// is set or it carries strTempMark.
void uSetWindowTextW(QWidget* w, strBlock s, bool freeFlag);

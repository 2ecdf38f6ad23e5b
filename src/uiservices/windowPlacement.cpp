/*
 * Measures, moves and centres Qt widgets by rectangles whose right and bottom are edges, and reads
 * and sets their texts. The moving functions work out a target from the present rectangle and pass
 * it to moveTo, which does the resizing and moving. Top-level windows are measured with their
 * frame, children without one. The text functions go through uiTextControl and share one length
 * limit.
 */
#include "uiservices/windowPlacement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "core/log.h"
#include "core/memoryEngine.h"
#include "system/debug.h"
#include "uiservices/appEvents.h"
#include "uiservices/textControls.h"

namespace {

constexpr uint32_t kMaxWindowText = 2047;

// The rectangle of a window in screen coordinates.
uRect screenRect(const QWidget* w) {
  if (w->isWindow()) return fromQRect(w->frameGeometry());
  return fromQRect(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
}

void logRectLine(const char* msg, const uRect& r) {
  logRect(logDetail, msg, logRectangle{r.left, r.top, r.right, r.bottom}, 9, 9, LOGSRC, __LINE__);
}

// Takes screen coordinates for a top-level window and the parent's coordinates for a child.
void moveTo(QWidget* w, const uRect& r) {
  const bool visible = w->isVisible();
  if (w->isWindow()) {
    // The rectangle is the frame's; the size Qt sets is the client area's.
    const QSize frame = w->frameGeometry().size() - w->geometry().size();
    // With a frame 16 wider and 39 higher than the client area, a 500 x 400 rectangle gives a
    // client area of 484 x 361.
    w->resize(r.width() - frame.width(), r.height() - frame.height());
    w->move(r.left, r.top);
    // Platforms differ in whether move places the frame or the client area:
    // the frame goes where it was asked.
    const QPoint off = QPoint(r.left, r.top) - w->frameGeometry().topLeft();
    if (!off.isNull()) w->move(w->pos() + off);
  } else {
    w->setGeometry(toQRect(r));
  }
  // A hidden window is moved but stays hidden.
  if (visible) w->show();
  w->update();
}

}  // namespace

QPoint uMsgPos() { return QCursor::pos(); }

uRect uMonitorRect(const uRect& r, const QWidget* w, bool screen) {
  QScreen* s = nullptr;
  const QList<QScreen*> screens = QGuiApplication::screens();
  // With a single screen neither the rectangle nor the window is looked at. With several, a
  // rectangle whose centre lies on no screen leads to the primary screen, without trying the
  // window.
  if (screens.size() > 1) {
    if (!uRectEmpty(r)) s = QGuiApplication::screenAt(toQRect(r).center());
    else if (w) s = w->screen();
  }
  // A screen found this way keeps its place on the desktop, so left and top may be other than 0,
  // and the screen flag has no effect.
  if (s) return fromQRect(s->geometry());
  s = QGuiApplication::primaryScreen();
  if (!s) return uRect{};
  const QRect g = screen ? s->geometry() : s->availableGeometry();
  return uRect{0, 0, g.width(), g.height()};
}

uRect uGetRectInParent(const QWidget* w, const QWidget* parent) {
  if (!w) return uRect{};
  const uRect r = screenRect(w);
  if (!parent) return r;
  const QPoint tl = parent->mapFromGlobal(QPoint(r.left, r.top));
  const QPoint br = parent->mapFromGlobal(QPoint(r.right, r.bottom));
  return uRect{tl.x(), tl.y(), br.x(), br.y()};
}

void uMoveWindowTo(QWidget* w, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!w) return;
  const uRect now = uGetRectInParent(w, w->parentWidget());
  // As -1 means "keep", a left or top of exactly -1 cannot be asked for. On a child at 50, 40
  // sized 100 x 30, the values 70, -1, 120, -1 give 70, 40 and 120 x 30.
  const int32_t left = x == -1 ? now.left : x, top = y == -1 ? now.top : y;
  const int32_t wd = width == -1 ? now.width() : width, ht = height == -1 ? now.height() : height;
  moveTo(w, uRect{left, top, left + wd, top + ht});
}

// The vertical value comes first in both pairs, unlike x and y in uMoveWindowTo.
void uShiftWindow(QWidget* w, int32_t down, int32_t right, int32_t heightChange, int32_t widthChange) {
  if (!w) return;
  const uRect now = uGetRectInParent(w, w->parentWidget());
  const int32_t left = now.left + right, top = now.top + down;
  moveTo(w, uRect{left, top, left + now.width() + widthChange, top + now.height() + heightChange});
}

bool uPlaceWindow(QWidget* w, uRect* r, bool relative, bool setPosition, bool screen) {
  if (!w || !r) return false;
  if (relative) {
    // The offsets move both edges and the size changes are added to the far ones: {60, 45, 184,
    // 77} with {10, 0, 5, 0} becomes {70, 45, 199, 77}. Since *r is overwritten, a caller must
    // fill in the offsets again before another relative call.
    const uRect now = screen || !w->parentWidget() ? screenRect(w) : uGetRectInParent(w, w->parentWidget());
    *r = uRect{now.left + r->left, now.top + r->top, now.right + r->left + r->right,
               now.bottom + r->top + r->bottom};
  }
  if (setPosition) {
    // moveTo shows a visible window again, which could activate it; the attribute prevents that
    // for this one call and then gets its former value back.
    const bool noActivate = w->testAttribute(Qt::WA_ShowWithoutActivating);
    w->setAttribute(Qt::WA_ShowWithoutActivating, true);
    moveTo(w, *r);
    w->setAttribute(Qt::WA_ShowWithoutActivating, noActivate);
  } else {
    moveTo(w, *r);
  }
  return true;
}

void uCenterWindow(QWidget* w, const QWidget* reference) {
  if (!w) return;
  const uRect r = screenRect(w);
  uRect d;
  if (reference) {
    d = screenRect(reference);
  } else {
    d = uMonitorRect(uRect{}, mainWnd(), true);
    logRectLine("mainWndScreen: ", d);
  }
  // The test is on where the window is now, not on whether its size would fit; reaching out above
  // or to the left does not stop the centring.
  if (r.bottom > d.bottom || r.right > d.right) {
    logRectLine("myRect1: ", r);
    logRectLine("myRect2: ", d);
    return;
  }
  const uRect target = uCenterRect(r, d);
  logRectLine("destRect: ", target);
  moveTo(w, target);
}

bool uIsMaximized(const QWidget* w) { return w && w->isMaximized(); }

strBlock uGetWindowTextW(const QWidget* w) {
  auto t = uiTextControl(const_cast<QWidget*>(w));
  strBlock s = strGetWindowText(t.get(), false, true);
  if (strLength(s) > kMaxWindowText) {
    // The shortened copy must exist before the long block is freed. A text of exactly 2,047
    // characters is returned as it is.
    strBlock cut = strMid(s, 0, kMaxWindowText);
    memFreeDA(&s);
    s = cut;
  }
  return s;
}

void uSetWindowTextW(QWidget* w, strBlock s, bool freeFlag) {
  auto t = uiTextControl(w);
  strSetWindowText(s, t.get(), freeFlag, kMaxWindowText, false);
}

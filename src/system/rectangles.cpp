#include "system/rectangles.h"

#include <algorithm>

namespace {
constexpr int32_t kMargin = 11;
constexpr int32_t kFitInset = 8;
}  // namespace

bool uRectEmpty(const uRect& r) { return r.height() < 1 || r.width() < 1; }

bool uRectIsWide(const uRect& r) { return !uRectEmpty(r) && r.height() < r.width(); }

bool uRectInside(const uRect& r, const uRect& b) {
  return b.left <= r.left && r.right <= b.right && b.top <= r.top && r.bottom <= b.bottom;
}

uRect uClipRect(const uRect& r, const uRect& b, int32_t margin, bool centre) {
  uRect out = r;
  if (!uRectEmpty(b) && !uRectInside(r, b)) {
    const int32_t m = margin ? margin : kMargin;
    // Shrink what cannot keep the margin on both sides. (Shrinking only what
    // is larger than the bounds themselves let a rectangle within twice the
    // margin of their size end outside them.)
    if (out.height() > b.height() - 2 * m) {
      out.top = 22;
      out.bottom = 22 + b.height() - 2 * m;
    }
    if (out.width() > b.width() - 2 * m) {
      out.left = 22;
      out.right = 22 + b.width() - 2 * m;
    }
    const int32_t h = out.height();
    if (out.top < b.top) {
      out.top = b.top + m;
      out.bottom = out.top + h;
    }
    if (out.bottom > b.bottom - m) {
      out.bottom = b.bottom - m;
      out.top = out.bottom - h;
    }
    const int32_t w = out.width();
    if (out.left < b.left) {
      out.left = b.left + m;
      out.right = out.left + w;
    }
    if (out.right > b.right - m) {
      out.right = b.right - m;
      out.left = out.right - w;
    }
  }
  return centre ? uCenterRect(r, b) : out;
}

uRect uCenterRect(const uRect& r, const uRect& b) {
  if (uRectEmpty(b)) return r;
  const uRect fitted = uRectInside(r, b) ? r : uClipRect(r, b, kMargin, false);
  const int32_t h = fitted.height(), w = fitted.width();
  uRect out;
  out.top = b.top + (b.height() - h) / 2;
  out.bottom = out.top + h;
  out.left = b.left + (b.width() - w) / 2;
  out.right = out.left + w;
  return out;
}

uRect uFitRectKeepAspect(const uRect& r, uRect* bounds) {
  uRect out;
  if (!bounds || uRectEmpty(*bounds)) return out;
  uRect& b = *bounds;
  b.left += kFitInset;
  b.top += kFitInset;
  b.right -= kFitInset;
  b.bottom -= kFitInset;
  if (uRectInside(r, b) || (r.height() <= b.height() && r.width() <= b.width())) return out;
  if (r.width() < 1 || r.height() < 1) return out;
  // Scaled to the bounds less the margin the clip keeps on each side, so the
  // clip only moves it. (Scaled to the bounds themselves, the clip pushed it
  // past their top.)
  const float room_w = float(std::max(b.width() - 2 * kMargin, 1));
  const float room_h = float(std::max(b.height() - 2 * kMargin, 1));
  const float s = std::min(room_w / float(r.width()), room_h / float(r.height()));
  out.left = r.left;
  out.top = r.top;
  out.right = r.left + int32_t(float(r.width()) * s);
  out.bottom = r.top + int32_t(float(r.height()) * s);
  return uClipRect(out, b, kMargin, false);
}

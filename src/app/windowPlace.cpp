/*
 * Turns a stored rectangle into one that fits a screen in use. mainWindowRect corrects it first,
 * then has a work area chosen by overlap or, failing that, by distance, and fits the corrected
 * rectangle into it. Only mainScreenWorkAreas asks Qt; the others take their areas as arguments.
 */
#include "app/windowPlace.h"

#include "system/rectangles.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdint>

namespace {

constexpr int32_t kMargin = 2;

// Shared area, widened to 64 bits before subtracting so that neither the sides nor their product
// overflow 32 bits; rectangles that only touch give 0.
int64_t overlap(const optRect& a, const optRect& b) {
  const int64_t w = int64_t(std::min(a.right, b.right)) - std::max(a.left, b.left);
  const int64_t h = int64_t(std::min(a.bottom, b.bottom)) - std::max(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0;
}

// Squared distance between the rectangles (0 when they touch or overlap).
int64_t distance(const optRect& a, const optRect& b) {
  const int64_t dx = a.right < b.left ? int64_t(b.left) - a.right : (b.right < a.left ? int64_t(a.left) - b.right : 0);
  const int64_t dy = a.bottom < b.top ? int64_t(b.top) - a.bottom : (b.bottom < a.top ? int64_t(a.top) - b.bottom : 0);
  return dx * dx + dy * dy;
}

}  // namespace

optRect mainCorrectedRect(optRect r) {
  if (r.left < 0) r.left = 22;
  if (r.top < 0) r.top = 22;
  if (r.right - r.left < 200) r.right = r.left + 825;
  if (r.bottom - r.top < 200) r.bottom = r.top + 400;
  return r;
}

optRect mainWorkAreaOf(const optRect& r, const std::vector<optRect>& workAreas) {
  if (workAreas.empty()) return r;
  const optRect* best = &workAreas[0];
  int64_t bestOverlap = -1;
  for (const optRect& a : workAreas) {
    const int64_t o = overlap(r, a);
    // Strictly greater, so the first listed area wins a tie.
    if (o > bestOverlap) {
      bestOverlap = o;
      best = &a;
    }
  }
  if (bestOverlap > 0) return *best;
  int64_t bestDistance = INT64_MAX;
  for (const optRect& a : workAreas) {
    const int64_t d = distance(r, a);
    if (d < bestDistance) {
      bestDistance = d;
      best = &a;
    }
  }
  return *best;
}

optRect mainWindowRect(optRect stored, const std::vector<optRect>& workAreas) {
  const optRect r = mainCorrectedRect(stored);
  // Without this return mainWorkAreaOf would hand back r, and the fit would run against the
  // window's own rectangle.
  if (workAreas.empty()) return r;
  const optRect a = mainWorkAreaOf(r, workAreas);
  const uRect fit = uClipRect({r.left, r.top, r.right, r.bottom}, {a.left, a.top, a.right, a.bottom}, kMargin, false);
  return {fit.left, fit.top, fit.right, fit.bottom};
}

std::vector<optRect> mainScreenWorkAreas() {
  std::vector<optRect> out;
  for (QScreen* s : QGuiApplication::screens()) {
    const QRect g = s->availableGeometry();
    // QRect's right() and bottom() lie one pixel inside; left plus width gives the exclusive edge
    // that overlap() counts with.
    out.push_back({g.left(), g.top(), g.left() + g.width(), g.top() + g.height()});
  }
  return out;
}

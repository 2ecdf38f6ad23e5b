// The image engine's picture operations: scaling with the high-quality
// threshold, turning by the EXIF orientation, re-encoding previews, fitting
// with a drop shadow, badges, text, pies, zoomed regions, stretching and the
// mini preview.
#include <QGuiApplication>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "imaging/graphicsEngine.h"
#include "platform/sysError.h"
#include "prefs/options.h"
#include "system/debug.h"

namespace {

// Stands in as the shadow colour when gdiDropShadow is given -1. It is fully opaque; the soft look
// comes from the blur alone.
constexpr uint32_t kShadowGrey = 0xFF848484u;
// Pixels kept free on each side of the shadow rectangle for the blur to spread into. The kernel
// reaches 6 pixels, so its faint outermost 2 are cut off at the rectangle's border.
constexpr int kShadowInset = 4;
constexpr float kShadowBlurRadius = 6.0f;

// A null colour means black, so callers may leave the colour out.
QColor colourOf(const rgbBytes* c) { return c ? QColor(c->red, c->green, c->blue) : QColor(0, 0, 0); }

// The pixels turned and mirrored as the RotateFlipType says.
QImage turned(const QImage& image, uint8_t type) {
  // In the combined cases the turn comes first and the mirror second; the other order gives a
  // different picture. With rotate90FlipX on 4 x 3 pixels, the top-left pixel goes to (2, 0) by
  // the turn and to (0, 0) by the mirror.
  switch (type) {
    case rotate90FlipNone: return image.transformed(QTransform().rotate(90));
    case rotate180FlipNone: return image.mirrored(true, true);
    case rotate270FlipNone: return image.transformed(QTransform().rotate(270));
    case rotateNoneFlipX: return image.mirrored(true, false);
    case rotate90FlipX: return image.transformed(QTransform().rotate(90)).mirrored(true, false);
    case rotate180FlipX: return image.mirrored(false, true);
    case rotate270FlipX: return image.transformed(QTransform().rotate(270)).mirrored(true, false);
    default: return image;
  }
}

// The odd types turn by 90 or 270 degrees and so swap width and height; the even ones keep the
// size.
bool quarterTurn(uint8_t type) { return type == 1 || type == 3 || type == 5 || type == 7; }

// A Gaussian blur of the radius over every channel of a premultiplied
// picture, pixels outside counting as transparent (so the edges expand).
void gaussianBlur(QImage* image, float radius) {
  // The kernel covers r pixels to both sides of its centre, with sigma at half the radius: radius
  // 6 gives 13 weights and sigma 3.
  int r = int(std::ceil(radius));
  float sigma = radius / 2;
  std::vector<float> kernel(2 * r + 1);
  float total = 0;
  for (int i = -r; i <= r; ++i) total += kernel[i + r] = std::exp(-float(i * i) / (2 * sigma * sigma));
  // Weights that sum to 1 keep an evenly coloured area at its own level; otherwise the blur would
  // also darken or brighten it.
  for (float& k : kernel) k /= total;

  int w = image->width(), h = image->height();
  // Four floats per pixel, in the order alpha, red, green, blue. The size_t cast keeps w * h * 4
  // from being computed in int, where a large picture would overflow.
  std::vector<float> a(size_t(w) * h * 4), b(a.size());
  for (int y = 0; y < h; ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(image->constScanLine(y));
    for (int x = 0; x < w; ++x) {
      float* p = &a[(size_t(y) * w + x) * 4];
      p[0] = qAlpha(line[x]), p[1] = qRed(line[x]), p[2] = qGreen(line[x]), p[3] = qBlue(line[x]);
    }
  }
  auto pass = [&](const std::vector<float>& in, std::vector<float>& out, bool horizontal) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        float s[4] = {0, 0, 0, 0};
        for (int i = -r; i <= r; ++i) {
          int xx = horizontal ? x + i : x, yy = horizontal ? y : y + i;
          // Pixels outside add nothing, and the sum is not scaled up to make good for them. That
          // is what makes the outside count as transparent and lets the edges fade.
          if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
          const float* p = &in[(size_t(yy) * w + xx) * 4];
          for (int c = 0; c < 4; ++c) s[c] += kernel[i + r] * p[c];
        }
        std::memcpy(&out[(size_t(y) * w + x) * 4], s, sizeof s);
      }
  };
  // A Gaussian splits into a row pass and a column pass: 2 x 13 samples per pixel for radius 6
  // instead of 13 x 13. The second pass writes back into a, which the loop below reads.
  pass(a, b, true);
  pass(b, a, false);
  for (int y = 0; y < h; ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(image->scanLine(y));
    for (int x = 0; x < w; ++x) {
      const float* p = &a[(size_t(y) * w + x) * 4];
      auto c = [](float v) { return std::clamp(int(v + 0.5f), 0, 255); };
      int al = c(p[0]);
      // In a premultiplied pixel no colour may exceed its alpha. Each channel is rounded on its
      // own, so the minimum restores that rule.
      line[x] = qRgba(std::min(c(p[1]), al), std::min(c(p[2]), al), std::min(c(p[3]), al), al);
    }
  }
}

}  // namespace

// Read from the options at each call, so a changed setting takes effect with the next picture.
int32_t gdiHqThreshold() { return int32_t(optGetInt(prfThumbnailsHqThreshold)); }

// With an edge of 100, scaleIfLarger takes 120 x 80, as one longer side is enough, while
// scaleIfSmaller takes 80 x 80 but not 80 x 120, as both sides must be shorter. A side equal to
// the edge counts for neither. An edge of 0 or less gives false even for scaleAlways.
bool gdiRuleScales(uint8_t rule, int32_t edge, uint32_t width, uint32_t height) {
  if (edge <= 0) return false;
  uint32_t e = uint32_t(edge);
  switch (rule) {
    case scaleAlways: return true;
    case scaleIfLarger: return width > e || height > e;
    case scaleIfSmaller: return width < e && height < e;
    default: return false;
  }
}

// ---- scaling ----

statusCode gdiScaleImage(gdiPicture* source, int16_t edge, gdiPicture** out, imgSizeReport* report,
                         bool widthOnly) {
  if (out) *out = nullptr;
  if (!source || !out) return stFail;
  uint32_t W = source->width(), H = source->height();
  if (report) report->sourceWidth = W, report->sourceHeight = H;
  // A picture of size 0 is no failure, but *out stays null. Callers therefore have to test the
  // pointer and not just the status.
  if (!W || !H) return stOk;
  if (edge <= 0) return stFail;

  float E = float(edge);
  // The smaller factor makes both sides fit: 4000 x 3000 at edge 640 takes min(0.213, 0.16) and
  // gives 640 x 480. With widthOnly the height may pass the edge: 3000 x 4000 becomes 640 x 853.
  float f = widthOnly ? E / float(W) : std::min(E / float(H), E / float(W));
  // A side that truncates to nothing keeps one pixel.
  int w = std::max(1, int(f * float(W))), h = std::max(1, int(float(H) * f));
  int32_t threshold = gdiHqThreshold();

  QImage result;
  // An edge equal to the threshold already takes the redraw. A threshold of 0 sends every edge
  // that gets here through it.
  if (edge >= threshold) {
    // The redraw: scaled smoothly, flattened onto white in 24 bits.
    QImage scaled = source->smoothRead(QSize(w, h));
    if (!scaled.isNull()) {
      if (!scaled.hasAlphaChannel()) {
        result = scaled.convertToFormat(QImage::Format_RGB888);
      } else {
        // RGB888 has no alpha channel, so the canvas is filled white first and shows through
        // wherever the scaled picture is transparent.
        result = QImage(w, h, QImage::Format_RGB888);
        if (!result.isNull()) {
          result.fill(Qt::white);
          QPainter p(&result);
          p.drawImage(0, 0, scaled);
        }
      }
      // Marks the picture so that the status read just below reports a lack of memory for this
      // step as well.
      if (result.isNull()) source->fail(gdiOutOfMemory);
    }
    if (result.isNull()) {
      // The status and the system error are both picked up before the log call, which could
      // otherwise disturb the error.
      uint32_t status = source->status();
      uint32_t sysError = pf::lastError();
      logFmt(logNormal, LOGSRC, __LINE__,
             "biCubic rendering tried and failed. falling back to default thumbnail processing. Status: %lu, "
             "%lupx x %lupx, size/hqBcTh: %lu/%lu",
             status, W, H, uint32_t(edge), uint32_t(threshold));
      bool memory =
          status == gdiOutOfMemory || sysError == pf::errCommitmentLimit || sysError == pf::errNotEnoughMemory;
      // Only a note for the caller: the scaled read below can still succeed, and the function then
      // returns stOk with stNoMemory in the report.
      if (report && memory) report->status = stNoMemory;
    }
  }
  // Reached by edges below the threshold and by a redraw that gave nothing. Nothing is flattened
  // on this path, so an alpha channel survives.
  if (result.isNull()) result = source->scaledRead(QSize(w, h));
  if (result.isNull() || result.width() == 0) return stFail;

  gdiPicture* picture = gdiPicture::fromImage(std::move(result));
  if (!picture) return stFail;
  *out = picture;
  if (report) report->width = uint16_t(picture->width()), report->height = uint16_t(picture->height());
  return stOk;
}

// ---- orientation ----

uint8_t gdiOrientationToRotateFlip(uint16_t orientation) {
  // Values outside 1 to 8, such as 0 or 9, leave the picture as it is.
  switch (orientation) {
    case 2: return rotateNoneFlipX;
    case 3: return rotate180FlipNone;
    case 4: return rotate180FlipX;
    case 5: return rotate90FlipX;
    case 6: return rotate90FlipNone;
    case 7: return rotate270FlipX;
    case 8: return rotate270FlipNone;
    default: return rotateNoneFlipNone;
  }
}

// Returns stOk on every path. A bad type or a failed turn is recorded in the picture through
// fail(), and the report is changed only after the new pixels are in place.
statusCode gdiRotateFlip(gdiPicture* picture, uint8_t rotateFlip, imgSizeReport* report) {
  if (!picture || rotateFlip == rotateNoneFlipNone) return stOk;
  if (rotateFlip > rotate270FlipX) {
    picture->fail(gdiInvalidParameter);
    return stOk;
  }
  QImage* pixels = picture->pixels();
  if (!pixels) return stOk;
  QImage t = turned(*pixels, rotateFlip);
  if (t.isNull()) {
    picture->fail(gdiOutOfMemory);
    return stOk;
  }
  picture->setPixels(std::move(t));
  if (report) {
    // The source size is swapped, not read from the picture, because the picture may be a reduced
    // copy: a 40 x 30 picture can carry a report of 4000 x 3000. The width and height below do
    // come from the picture.
    if (quarterTurn(rotateFlip)) {
      uint32_t w = report->sourceWidth;
      report->sourceWidth = report->sourceHeight;
      report->sourceHeight = w;
      report->rotated = 1;
    }
    report->width = uint16_t(picture->width());
    report->height = uint16_t(picture->height());
  }
  return stOk;
}

// Takes over the source: once it has data, its memory is released whether or not the bytes decode.
// The out blob is zeroed before the source is read, so the two must be different blobs.
void gdiRotateBlob(imgBlob* out, imgBlob* source, uint8_t rotateFlip, imgSizeReport* report) {
  if (!out) return;
  std::memset(out, 0, sizeof *out);
  if (!source || !imgBlobHasData(*source)) return;
  gdiPicture* picture = nullptr;
  if (gdiDecodeFromMemory(source->data, source->count, &picture) == stOk) {
    gdiRotateFlip(picture, rotateFlip, report);
    gdiEncodeBlob(out, picture, picJpeg, jpegPreviewQuality);
    delete picture;
  }
  memFreeDA(source);
}

// Unlike gdiRotateBlob this leaves the source untouched. An edge of 0 skips the scaling and only
// encodes the picture again at the given quality.
void gdiResizeBlob(imgBlob* out, const imgBlob* source, int16_t edge, uint32_t quality) {
  if (!out) return;
  std::memset(out, 0, sizeof *out);
  if (!source || !imgBlobHasData(*source)) return;
  gdiPicture* picture = nullptr;
  gdiDecodeFromMemory(source->data, source->count, &picture);
  if (edge != 0 && picture) {
    gdiPicture* scaled = nullptr;
    gdiScaleImage(picture, edge, &scaled, nullptr, false);
    // The scaled picture is a separate object, so the decoded one can go at once. If scaling
    // failed, picture becomes null here and the full-size picture is not encoded in its place.
    delete picture;
    picture = scaled;
  }
  gdiEncodeBlob(out, picture, picJpeg, quality);
  delete picture;
}

// The caller owns the returned image. The sides are stretched independently, and the result has 16
// bits per pixel. Null comes back for a missing source, a side of 0 or less, or a lack of memory.
QImage* gdiStretchHBitmap(const QImage* source, int32_t width, int32_t height) {
  if (!source || source->isNull() || width <= 0 || height <= 0) {
    logErr(stFail, LOGSRC, __LINE__, width, height);
    return nullptr;
  }
  QImage stretched = source->scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_RGB16);
  if (stretched.isNull()) {
    logErr(stNoMemory, LOGSRC, __LINE__, width, height);
    return nullptr;
  }
  return new (std::nothrow) QImage(std::move(stretched));
}

// ---- canvases ----

statusCode gdiDropShadow(gdiPicture* canvas, const gdiEdges& rect, int64_t shadowColor) {
  if (!gdiFxFlag()) return stFail;
  QImage* target = canvas ? canvas->paintable() : nullptr;
  int rw = rect.right - rect.left, rh = rect.bottom - rect.top;
  // With a side of 8 pixels or less nothing is left inside the insets, so no shadow is drawn and
  // that still counts as success.
  if (!target || rw <= 2 * kShadowInset || rh <= 2 * kShadowInset) return stOk;
  // The shadow is the rectangle shrunk by the inset on each side, blurred
  // with its edges expanding into the inset.
  QImage shadow(rw, rh, QImage::Format_ARGB32_Premultiplied);
  if (shadow.isNull()) return stOk;
  shadow.fill(Qt::transparent);
  // The parameter is 64 bits wide so that -1 cannot be mistaken for a 32-bit colour value.
  uint32_t colour = shadowColor == -1 ? kShadowGrey : gdiArgbOf(colorRef(shadowColor));
  {
    // The enclosing block ends this painter before gaussianBlur works on the same pixels.
    QPainter p(&shadow);
    p.fillRect(kShadowInset, kShadowInset, rw - 2 * kShadowInset, rh - 2 * kShadowInset, QColor::fromRgba(colour));
  }
  gaussianBlur(&shadow, kShadowBlurRadius);
  QPainter p(target);
  p.drawImage(rect.left, rect.top, shadow);
  return stOk;
}

// Every path returns stOk; a null *canvas is the only sign that nothing was made. Edge 0 means the
// longer side when square or shadow is set, and otherwise the natural size.
statusCode gdiFitImage(gdiPicture* source, int32_t edge, bool square, bool shadow, colorRef background,
                       gdiPicture** canvas, gdiPoint* offsets) {
  if (canvas) *canvas = nullptr;
  if (offsets) *offsets = gdiPoint{0, 0};
  if (!source || !canvas) return stOk;
  int32_t W = int32_t(source->width()), H = int32_t(source->height());
  if (W <= 0 || H <= 0) return stOk;
  int32_t E = edge;
  bool natural = false;
  if (E == 0) {
    if (square || shadow) E = std::max(W, H);
    else natural = true;
  }
  int32_t w = W, h = H, x = 0, y = 0, m = 0, cw = W, ch = H;
  bool drawShadow = shadow && gdiFxFlag();
  if (!natural) {
    // The margin the shadow sticks out by: E / 25, at most 9. Edge 200 gives 8; edge 259 gives 9
    // and leaves 250 pixels for the picture.
    if (drawShadow) m = std::min(E / 25, 9);
    int32_t I = E - m;
    // The divisor never goes below 0.4, so a small picture grows at most 2.5 times: 100 x 50 at
    // edge 400 would need 0.25, gets 0.4 and becomes 250 x 125.
    float r = std::max(float(std::max(W, H)) / float(I), 0.4f);
    w = int32_t(float(W) / r);
    h = int32_t(float(H) / r);
    if (square) {
      y = h < I ? (I - h) / 2 : 0;
      x = w < I ? (I - w) / 2 : 0;
    }
    cw = w, ch = h;
    // Tests the request and not drawShadow, so the canvas has the same size when the effects are
    // switched off.
    if (shadow) {
      if (W > H) cw = E, ch = int32_t(float(H) / float(W) * float(E));
      else cw = int32_t(float(W) / float(H) * float(E)), ch = E;
    }
    if (square) cw = ch = E;
  }
  gdiPicture* c = gdiPicture::blank(cw, ch, QImage::Format_RGB888);
  if (!c) return stOk;
  QImage* pixels = c->pixels();
  pixels->setDotsPerMeterX(source->dotsPerMeterX());
  pixels->setDotsPerMeterY(source->dotsPerMeterY());
  pixels->fill(QColor::fromRgba(gdiArgbOf(background)));
  // Drawn before the picture, which then covers all but the part sticking out by m to the right
  // and below. The shadow has half the background's brightness: the shift halves the channels and
  // the mask drops bits that slid in from the neighbouring channel, so C0C0C0 becomes 606060.
  if (drawShadow && !natural)
    gdiDropShadow(c, gdiEdges{x + m, y + m, x + m + w, y + m + h}, int64_t(background >> 1 & 0x7F7F7F));
  // A source without pixels still yields a canvas, holding only the background and any shadow.
  if (QImage* src = source->pixels()) {
    QPainter p(pixels);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (src->size() == QSize(w, h)) p.drawImage(x, y, *src);
    else p.drawImage(QRect(x, y, w, h), src->scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  }
  *canvas = c;
  // gdiMiniPreview hands these on as the badge insets, which keeps the badge on the picture and
  // off the border.
  if (offsets) *offsets = gdiPoint{x, y};
  return stOk;
}

// Draws into the picture itself, so *out is the same pointer and no second picture needs deleting.
statusCode gdiBadgeImage(gdiPicture* picture, uint16_t iconId, int32_t xInset, int32_t yInset, gdiPicture** out) {
  if (out) *out = picture;
  if (!picture) return stOk;
  int32_t W = int32_t(picture->width()), H = int32_t(picture->height());
  // Both sides must exceed 256 for the large badge: 300 x 200 still gets 16 pixels.
  int32_t B = W > 256 && H > 256 ? 32 : 16;
  if (W < 20 || H < 20) return stOk;
  // The icon returned by the hook belongs to this function and is deleted below. A null icon just
  // leaves the picture without a badge.
  gdiPicture* icon = gdiHooks().resourceIcon(iconId, B);
  QImage* iconPixels = icon ? icon->pixels() : nullptr;
  QImage* target = iconPixels ? picture->paintable() : nullptr;
  if (target) {
    QPainter p(target);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Measured from the bottom-right corner with 2 pixels to spare: on 300 x 200 with insets 5 and
    // 3, the 16-pixel badge starts at (277, 179).
    p.drawImage(QRect(W - B - xInset - 2, H - B - yInset - 2, B, B), *iconPixels);
  }
  delete icon;
  return stOk;
}

// ---- drawing ----

statusCode gdiDrawText(gdiPicture* bitmap, strBlock text, gdiPoint point, int16_t points, bool bold,
                       const rgbBytes* color, float angle) {
  QImage* target = bitmap ? bitmap->paintable() : nullptr;
  // Fonts need the application object that gdiStart makes.
  if (target && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points > 0 ? points : 12);
    font.setBold(bold);
    QPainter p(target);
    p.setFont(font);
    p.setPen(colourOf(color));
    // The rotation is about the bitmap's top-left corner and not about the point, so the text's
    // starting place swings round too: at 90 degrees, point (10, 0) lands at (0, 10).
    if (angle != 0) p.rotate(angle);
    std::u16string_view t = strView(text);
    // The rectangle has no size; with TextDontClip it only fixes the top-left corner, and the text
    // runs on from there.
    p.drawText(QRectF(point.x, point.y, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
               QString::fromUtf16(t.data(), qsizetype(t.size())));
  }
  // Runs even when nothing was drawn, so a temporary string is released on every path.
  strFreeIfTemp(&text);
  return stOk;
}

// The point is the top-left corner of a fixed 400 x 400 box, so the centre lies 200 pixels right
// and down of it. Angles run clockwise from 3 o'clock, hence the negation for Qt: a sweep of 90
// becomes -1440.
statusCode gdiDrawPie(gdiPicture* bitmap, gdiPoint point, const rgbBytes* color, float start, float sweep) {
  QImage* target = bitmap ? bitmap->paintable() : nullptr;
  if (!target) {
    logErr(stFail, LOGSRC, __LINE__, point.x, point.y);
    return stFail;
  }
  QPainter p(target);
  p.setPen(Qt::NoPen);
  p.setBrush(colourOf(color));
  // Qt counts angles counter-clockwise in sixteenths of a degree.
  p.drawPie(QRectF(point.x, point.y, 400, 400), int(std::lround(-start * 16)), int(std::lround(-sweep * 16)));
  return stOk;
}

// The source rectangle of a zoomed region.
static QRectF zoomSource(gdiPoint sourcePoint, gdiRect dest, float scale) {
  // The point and size are in zoomed pixels, and dividing by the scale leads back to the source:
  // at scale 0.5, point (30, 10) and size 200 x 100 read (60, 20) and 400 x 200. Both callers turn
  // away a scale of 0 first.
  return QRectF(sourcePoint.x / scale, sourcePoint.y / scale, dest.width / scale, dest.height / scale);
}

statusCode gdiDrawImageInto(gdiPicture* target, gdiPicture* source, gdiPoint sourcePoint, gdiRect dest,
                            float scale) {
  QImage* t = target ? target->paintable() : nullptr;
  QImage* s = source ? source->pixels() : nullptr;
  if (!t || !s || scale == 0) {
    logErr(stFail, LOGSRC, __LINE__, dest.width, dest.height);
    return stFail;
  }
  QPainter p(t);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRectF(dest.x, dest.y, dest.width, dest.height), *s, zoomSource(sourcePoint, dest, scale));
  return stOk;
}

// A null bitmap or a scale of 0 gives stFail without a log entry. An inactive painter or a bitmap
// without pixels is logged, yet returns stOk.
statusCode gdiDrawImageToDC(QPainter* dc, gdiPicture* bitmap, gdiPoint sourcePoint, gdiRect dest, float scale) {
  if (!bitmap || scale == 0) return stFail;
  QImage* s = bitmap->pixels();
  if (!dc || !dc->isActive() || !s) {
    logErr(stFail, LOGSRC, __LINE__, dest.width, dest.height);
    return stOk;
  }
  // The painter belongs to the caller, so its render hints are put back afterwards.
  dc->save();
  dc->setRenderHint(QPainter::SmoothPixmapTransform);
  dc->drawImage(QRectF(dest.x, dest.y, dest.width, dest.height), *s, zoomSource(sourcePoint, dest, scale));
  dc->restore();
  return stOk;
}

// ---- the mini preview ----

gdiPicture* gdiMiniPreview(const void* bytes, uint64_t length, int16_t edge, bool square, uint16_t badgeIconId,
                           colorRef background, bool shadow, imgSizeReport* report, bool widthOnly,
                           bool shrinkOnly) {
  gdiPicture* decoded = nullptr;
  if (gdiDecodeFromMemory(bytes, length, &decoded) != stOk) return nullptr;
  uint32_t W = decoded->width(), H = decoded->height();
  if (report) report->sourceWidth = W, report->sourceHeight = H;
  // A decode that returned stOk can still hold a picture of size 0, which has to be deleted here.
  if (!W || !H) {
    delete decoded;
    return nullptr;
  }
  // Without widthOnly the edge is compared with the height alone: 800 x 400 at edge 500 stays as
  // it is, although its width exceeds 500. With widthOnly the same picture shrinks to 500 x 250.
  if (edge != 0 && shrinkOnly && (widthOnly ? edge > int32_t(W) : edge > int32_t(H))) edge = 0;

  gdiPicture* result = nullptr;
  gdiPoint offsets{0, 0};
  // The statuses are ignored, since a failed step leaves result null. When there is nothing to do,
  // result is the decoded picture itself.
  if (square || shadow) gdiFitImage(decoded, edge, square, shadow, background, &result, &offsets);
  else if (edge != 0) gdiScaleImage(decoded, edge, &result, nullptr, widthOnly);
  else result = decoded;

  if (badgeIconId && result) gdiBadgeImage(result, badgeIconId, offsets.x, offsets.y, &result);
  // Without this test the unscaled case would delete the very picture being returned.
  if (decoded != result) delete decoded;
  if (report && result) report->width = uint16_t(result->width()), report->height = uint16_t(result->height());
  return result;
}

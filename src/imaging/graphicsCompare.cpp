// Compare images of the similar-photo search.
#include "imaging/graphicsCompare.h"

#include <QPainter>
#include <cstdlib>

namespace {

// The grey level of an ARGB pixel by the colour matrix's weights.
uint8_t greyOf(QRgb p) {
  // The weights add up to 1, so grey pixels keep their level. (200, 10, 10) gives 60 + 5.9 + 1.1 =
  // 67.
  const float v = 0.3f * float(qRed(p)) + 0.59f * float(qGreen(p)) + 0.11f * float(qBlue(p));
  return uint8_t(v >= 255.0f ? 255 : int(v + 0.5f));
}

// The pixel, or opaque black outside the picture.
QRgb pixelAt(const QImage& image, int x, int y) {
  return x < image.width() && y < image.height() ? image.pixel(x, y) : 0xFF000000u;
}

}  // namespace

statusCode gdiCompareImage(gdiPicture* picture, gdiPicture** out) {
  if (!out) return stFail;
  *out = nullptr;
  if (!picture || picture->width() == 0 || picture->height() == 0) return stFail;
  QImage* source = picture->paintable();
  if (!source || source->isNull()) return stFail;
  QImage canvas(gdiCompareEdge, gdiCompareEdge, QImage::Format_RGB888);
  if (canvas.isNull()) return stFail;
  canvas.fill(Qt::black);
  {
    // The painter's own scope ends its work on the canvas before the rows are changed directly
    // below.
    QPainter painter(&canvas);
    if (!painter.isActive()) return stFail;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);  // bilinear
    // The whole picture is stretched to the square, so its proportions are not kept. Transparent
    // parts show the black beneath.
    painter.drawImage(QRectF(0, 0, gdiCompareEdge, gdiCompareEdge), *source,
                      QRectF(0, 0, source->width(), source->height()));
  }
  for (int y = 0; y < gdiCompareEdge; ++y) {
    uchar* row = canvas.scanLine(y);
    for (int x = 0; x < gdiCompareEdge; ++x) {
      uchar* p = row + 3 * x;
      const uint8_t g = greyOf(qRgb(p[0], p[1], p[2]));
      p[0] = p[1] = p[2] = g;
    }
  }
  *out = gdiPicture::fromImage(std::move(canvas));
  return *out ? stOk : stFail;
}

// Counts pixels whose lowest byte, the blue channel, differs by more than the tolerance; that is
// enough for grey pictures, whose channels are equal. It returns -1 when the two can't be
// compared.
int64_t gdiCompareCount(gdiPicture* a, gdiPicture* b, float limit) {
  if (!a || !b || a->width() != b->width() || a->height() != b->height()) return -1;
  QImage* pa = a->pixels();
  QImage* pb = b->pixels();
  if (!pa || !pb) return -1;
  const int w = int(a->width()), h = int(a->height());
  int64_t count = 0;
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) {
      // Stops once the limit is passed, so a result above it is no full count: with limit 10 it is
      // 11.
      if (float(count) > limit) return count;
      const int ga = int(pixelAt(*pa, x, y) & 0xFF), gb = int(pixelAt(*pb, x, y) & 0xFF);
      if (std::abs(ga - gb) > gdiCompareTolerance) ++count;
    }
  }
  return count;
}

bool gdiSimilarImages(gdiPicture* a, gdiPicture* b, float limit) {
  const int64_t count = gdiCompareCount(a, b, limit);
  // The comparison is strict: a count equal to the limit is not similar, and with limit 0 not even
  // identical pictures are.
  return count >= 0 && limit > float(count);
}

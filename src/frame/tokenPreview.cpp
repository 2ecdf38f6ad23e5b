/*
 * Finds a preview picture for a token and shows it large on request. dspTokenPreview takes the
 * stored preview when it can; otherwise targetOf works out a size from the media-info record and
 * drveItemPicture reads the file at that size. dspQuickPreview passes the result to a dialog kept
 * in g_open, the one piece of state here, which dspCloseQuickPreview clears.
 */
#include "frame/tokenPreview.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <cstdlib>

#include "catalogmedia/itemPreviews.h"
#include "core/log.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/tokenEngine.h"
#include "frame/quickPreviewDialog.h"
#include "imaging/graphicsEngine.h"
#include "readers/image/mediaInfo.h"
#include "readers/media/imagingHooks.h"
#include "readers/media/miPhotoPreview.h"
#include "scan/driveEngine.h"
#include "uiservices/appEvents.h"

namespace {

constexpr uint32_t kMediaInfoEntry = 0x10002;
constexpr uint32_t kWidthCode = 221, kHeightCode = 222;
constexpr int kMargin = 8;

// A QPointer, since the dialog can be closed and deleted by its own keys or a click; it then reads
// as null instead of dangling.
QPointer<quickPreviewDialog> g_open;

// Takes over pic: it is deleted whether or not the conversion works, so the caller must not use it
// afterwards.
QImage imageOf(gdiPicture* pic) {
  if (!pic) return QImage();
  QImage* copy = gdiToHBitmap(pic);
  miImaging().deletePicture(pic);
  if (!copy) return QImage();
  QImage image = *copy;
  delete copy;
  return image;
}

uint16_t side(uint32_t v) { return uint16_t(v > 0xFFFF ? 0xFFFF : v); }

// The size to read the item's file at, from its media-info record.
QSize targetOf(const Token& t, int32_t size, QSize* full) {
  uint8_t* data = nullptr;
  uint32_t length = 0;
  // Items are read from their catalog, found items from the data kept with the find hits.
  const statusCode st = t.kind == tokenKindItem ? dbItemData(t.id2, t.id3, kMediaInfoEntry, &data, &length)
                                                : dbFind().hitData(t.id2, t.id3, kMediaInfoEntry, &data, &length);
  const QSize s = st == stOk && data ? dspPreviewTargetSize(data, length, size, full) : QSize();
  // Freed on every path, whatever the status; freeing null does nothing.
  std::free(data);
  return s;
}

}  // namespace

QImage drveItemPicture(const Token& t, int32_t width, int32_t height) {
  if (width < 1 || height < 1) return QImage();
  Token copy = t;
  statusCode st = stOk;
  strBlock path = drveGtlfp(&copy, false, false, 0, &st, nullptr, false, true);
  QImage image;
  if (st == stOk && strLength(path)) {
    imgSizeReport report{};
    image = imageOf(gdiLoadImageFile(path, scaleIfLarger, int16_t(std::max(width, height)), &report));
    // The loader is given only the longer side as its limit, so the result may miss the wanted
    // size; this step makes it exact.
    if (!image.isNull() && image.size() != QSize(width, height))
      image = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  memFreeDA(&path);
  return image;
}

QImage dspTokenPreview(const Token& t, int32_t size, dspPreviewGeometry* g) {
  if (t.kind != tokenKindItem && t.kind != tokenKindFoundItem) return QImage();
  const uint32_t flags = tokenFlags(t);
  if (flags & (itemFlagFolder | itemFlagArchive)) return QImage();
  if (flags & itemFlagPreview) {
    photoPreviewInfo info{};
    QImage image = imageOf(miPhotoPreviewBitmap(t, int16_t(size), false, 0xFFFFFF, false, &info, nullptr, false, false));
    if (g) *g = dspPreviewGeometry{info.fullWidth, info.fullHeight, info.fullWidth, info.fullHeight, 0,
                                   side(uint32_t(image.width())), side(uint32_t(image.height()))};
    if (!image.isNull()) return image;
  }
  // Comes after the stored preview, so an item inside an archive can still show one; only reading
  // its file is ruled out.
  if (flags & itemFlagInArchive) return QImage();
  // The picture of the file, at the size its media-info record gives.
  QSize full;
  const QSize target = targetOf(t, size, &full);
  if (target.isEmpty()) return QImage();
  QImage image = drveItemPicture(t, target.width(), target.height());
  if (g && !image.isNull())
    *g = dspPreviewGeometry{side(uint32_t(full.width())), side(uint32_t(full.height())), side(uint32_t(full.width())),
                            side(uint32_t(full.height())), 0, side(uint32_t(image.width())),
                            side(uint32_t(image.height()))};
  return image;
}

QSize dspPreviewTargetSize(const uint8_t* record, uint32_t length, int32_t size, QSize* full) {
  // Through the record's reader, which counts an entry under 16 bytes as
  // absent: a catalog made elsewhere may hold a short one.
  const miEntry e(record, length);
  const QSize own(int(miImageValue(e, kWidthCode)), int(miImageValue(e, kHeightCode)));
  // Set before the checks below, so the caller gets the sides from the record even when the target
  // is empty.
  if (full) *full = own;
  QSize target = own;
  if (size > 0) {
    if (own.width() <= 0 || own.width() >= 32768) return QSize();
    // The product is taken in 64 bits so that it cannot overflow. Very flat pictures can end at
    // height 0: 5000 x 10 at size 100 gives 0, and the result is then empty.
    target = QSize(size, int(int64_t(own.height()) * size / own.width()));
  }
  return target.width() >= 1 && target.height() >= 1 ? target : QSize();
}

QSize quickPreviewFit(QSize picture, QSize area) {
  if (picture.width() <= area.width() && picture.height() <= area.height()) return picture;
  const double w = area.width() - 2 * kMargin, h = area.height() - 2 * kMargin;
  // One factor for both sides keeps the aspect. For 2000 x 1000 on an area of 1016 x 816 the
  // factors are 0.5 and 0.8, giving 1000 x 500.
  const double f = std::min(w / picture.width(), h / picture.height());
  return QSize(int(picture.width() * f), int(picture.height() * f));
}

statusCode dspQuickPreview(const Token& t) {
  if (!tokenIsValidKind(t)) return stFail;
  dspPreviewGeometry g{};
  const QImage image = dspTokenPreview(t, 0, &g);
  // Checked before the old window is closed, so a token without a picture leaves the present
  // preview open.
  if (image.isNull()) return stFail;
  dspCloseQuickPreview();
  QWidget* owner = mainWnd();
  QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  g_open = new quickPreviewDialog(image, area, owner);
  g_open->show();
  g_open->activateWindow();
  return stOk;
}

quickPreviewDialog* dspQuickPreviewWindow() { return g_open.data(); }

void dspCloseQuickPreview() {
  if (g_open) g_open->close();
  // Cleared at once, so dspQuickPreviewWindow answers null even if the closed dialog is deleted
  // later.
  g_open = nullptr;
}

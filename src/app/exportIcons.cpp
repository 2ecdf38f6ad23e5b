// The token icons of the HTML export's pictures.
#include "app/exportIcons.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "exchange/exportHtml.h"
#include "frame/iconPictures.h"
#include "imaging/picture.h"
#include "uiservices/appEvents.h"

gdiPicture* exportTokenIcon(const Token& t, int32_t size) {
  if (size <= 0) return nullptr;
  QImage image;
  const Token token = t;
  // The lambda fills the local image by reference, so this call must not return while the drawing
  // can still run.
  uiRunOnUiThread([&image, token, size] {
    image = dspTokenIcon(token, size).pixmap(size, size).toImage();
    image.setDevicePixelRatio(1);
  });
  // If the drawing was never run, the image is still null too and ends here.
  if (image.isNull()) return nullptr;
  return gdiPicture::fromImage(image);
}

void exportIconsInstall() {
  exportHtmlHooks h{};
  h.tokenIcon = exportTokenIcon;
  setExportHtmlHooks(&h);
}

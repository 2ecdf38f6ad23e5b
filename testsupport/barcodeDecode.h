// The text of a PDF417 symbol in a picture file, read back with ZXing-C++
// where the test links it (ORV_HAVE_ZXING); empty when none is read.
#pragma once
#include <QImage>
#include <QString>

#include <string>

#ifdef ORV_HAVE_ZXING
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>
#endif

namespace testbarcode {

inline bool canDecode() {
#ifdef ORV_HAVE_ZXING
  return true;
#else
  return false;
#endif
}

inline std::string decodedPdf417(const std::string& png) {
#ifdef ORV_HAVE_ZXING
  QImage image(QString::fromStdString(png));
  if (image.isNull()) return "";
  image = image.convertToFormat(QImage::Format_Grayscale8);
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::PDF417);
  ZXing::ImageView view(image.constBits(), image.width(), image.height(), ZXing::ImageFormat::Lum,
                        int(image.bytesPerLine()));
  const ZXing::Result r = ZXing::ReadBarcode(view, hints);
  return r.isValid() ? r.text() : "";
#else
  (void)png;
  return "";
#endif
}

}  // namespace testbarcode

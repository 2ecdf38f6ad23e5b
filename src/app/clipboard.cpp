#include "app/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <cmath>
#include <cstring>
#include <memory>

#include "catalogmedia/itemGeotags.h"
#include "catalogmedia/itemPositions.h"
#include "core/stringEngine.h"
#include "core/stringMarkup.h"
#include "core/stringSearch.h"
#include "database/tokenEngine.h"
#include "frame/submenus/submenus.h"
#include "frame/tokenPreview.h"
#include "imaging/barcodeEngine.h"
#include "imaging/picture.h"
#include "inspector/ispSave.h"
#include "readers/image/exifReader.h"
#include "tools/exiftoolEngine.h"
#include "uiservices/messageBoxes.h"
#include "uiservices/qtStrings.h"

namespace {

bool empty(const geoPosition& p) { return p.longitude == 0 && p.latitude == 0; }

strBlock tagName(const char* tag) {
  strBlock s = strFromUtf8(tag);
  strSetTempMark(&s);
  return s;
}

// The text of the first element of the name in the text (empty without one).
strBlock elementText(const strBlock& text, const char* tag, int64_t start = 0) {
  bool found = false;
  return xmlElementText(text, tagName(tag), true, start, nullptr, true, &found);
}

// A number of a KML element; false for an empty or unreadable text.
bool elementNumber(const strBlock& text, const char* tag, double* out) {
  strBlock value = elementText(text, tag);
  bool ok = false;
  if (strLength(value)) {
    const double v = strToDouble(value, false);
    ok = std::isfinite(v);
    if (ok) *out = v;
  }
  memFreeDA(&value);
  return ok;
}

bool isPlacemark(const QString& text) {
  return text.contains(QLatin1String("<?xml")) && text.contains(QLatin1String("<kml")) &&
         text.contains(QLatin1String("<Placemark"));
}

// The location of a KML placemark a globe viewer copied: the point's
// coordinates (longitude first), the view's altitude, heading and tilt.
geoPosition placemarkPosition(const QString& kml) {
  geoPosition p{};
  strBlock text = strFromQt(kml);
  strBlock placemark = elementText(text, "Placemark");
  strBlock point = elementText(placemark, "Point");
  strBlock coordinates = elementText(point, "coordinates");
  const geoPosition read = gpsParseCoordText(coordinates);  // frees the marked text only
  memFreeDA(&coordinates);
  p.longitude = read.latitude;
  p.latitude = read.longitude;
  double v = 0;
  if (elementNumber(text, "altitude", &v)) p.altitude = v;
  if (elementNumber(text, "heading", &v) && v + 360 >= 0 && v + 360 < 65536) p.heading = uint16_t(v + 360);
  if (elementNumber(text, "tilt", &v) && v >= 0 && v < 65536) p.tilt = uint16_t(v);
  memFreeDA(&point);
  memFreeDA(&placemark);
  memFreeDA(&text);
  return p;
}

geoPosition textPosition(const QString& text) {
  if (isPlacemark(text)) return placemarkPosition(text);
  strBlock s = strFromQt(text);
  strSetTempMark(&s);
  return gpsParseCoordText(s);
}

// The private record, when the clipboard holds one of the right size.
bool privateRecord(const QMimeData* data, geoPosition* out) {
  if (!data || !data->hasFormat(QLatin1String(amGpsMimeType))) return false;
  const QByteArray bytes = data->data(QLatin1String(amGpsMimeType));
  if (bytes.size() != sizeof(geoPosition)) return false;
  std::memcpy(out, bytes.constData(), sizeof(geoPosition));
  return true;
}

bool setImage(const QImage& image) {
  if (image.isNull()) return false;
  QGuiApplication::clipboard()->setImage(image);
  return true;
}

}  // namespace

bool amCopyGpsPosition(geoPosition position) {
  if (empty(position)) return false;
  strBlock text{};
  exifLatLongText(&text, position.latitude, position.longitude, false);
  auto* data = new QMimeData;
  data->setText(qtText(text));
  memFreeDA(&text);
  data->setData(QLatin1String(amGpsMimeType),
                QByteArray(reinterpret_cast<const char*>(&position), sizeof(geoPosition)));
  QGuiApplication::clipboard()->setMimeData(data);
  return true;
}

bool amCopyTokensGps(const DA* tokens) {
  geoPosition shared{};
  if (!tokens || gpsCommonPosition(tokens, &shared) != stOk) return false;
  return amCopyGpsPosition(shared);
}

geoPosition amGetClipboardGps() {
  geoPosition p{};
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data) return p;
  if (privateRecord(data, &p)) return p;
  if (data->hasText()) return textPosition(data->text());
  return geoPosition{};
}

bool amClipboardHasGps() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data) return false;
  if (data->hasFormat(QLatin1String(amGpsMimeType))) return true;
  if (!data->hasText()) return false;
  const QString text = data->text();
  if (isPlacemark(text)) return true;
  if (text.isEmpty()) return false;
  return !empty(textPosition(text));
}

bool amPasteGpsToTokens(const DA* tokens) {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data || (!data->hasFormat(QLatin1String(amGpsMimeType)) && !data->hasText())) return false;
  const geoPosition p = amGetClipboardGps();
  if (empty(p)) return true;
  const statusCode st = tagTokenList(tokens, 0, p.longitude, p.latitude, p.altitude, p.range, p.heading, p.tilt);
  if (st == stOk) ispRefresh(true);
  else if (st == stNoMapPosition || st == stNoEarthView) dspErrCouldNotSaveMsg(uint32_t(st), false, 0, nullptr);
  else dspErrCouldNotSaveMsg(stToolNoResult, false, int16_t(st), nullptr);
  return true;
}

bool amCopyTokenPreview(const Token& t) {
  Token copy = t;
  Token normal = tokenNormalize(copy, true);
  if (!normal.kind) normal = t;
  return setImage(dspTokenPreview(normal, 0));
}

bool amCopyTokenBarcode(const Token& t) {
  Token copy = t;
  Token normal = tokenNormalize(copy, true);
  if (!normal.kind) normal = t;
  strBlock name = tokenGetText(normal, 1);
  std::unique_ptr<gdiPicture> code(strLength(name) ? barcodeBitmap(name) : nullptr);
  memFreeDA(&name);
  if (!code || !code->pixels()) return false;
  return setImage(*code->pixels());
}

void amRegisterClipboardHooks() {
  dspSubmenuHooks h{};
  h.clipboardHasGps = amClipboardHasGps;
  setDspSubmenuHooks(&h);
}

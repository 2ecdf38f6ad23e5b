/*
 * Moves locations, pictures and IPTC/XMP records between items and the clipboard. Copying builds
 * the data first and sets it once, so a refused copy leaves the clipboard as it was. Reading a
 * location tries the program's own record before the text, and the paste commands and the menus'
 * enabling share that order. The paste functions return whether there was something to act on, not
 * whether a file changed; failures show in message boxes.
 */
#include "app/clipboard.h"

#include <QImage>
#include <QMimeData>
#include <memory>

#include "catalogmedia/itemGeotags.h"
#include "catalogmedia/itemPositions.h"
#include "core/stringEngine.h"
#include "database/tokenEngine.h"
#include "frame/submenus/submenus.h"
#include "frame/tokenPreview.h"
#include "generatorlink/writeback/writeBack.h"
#include "imaging/barcodeEngine.h"
#include "imaging/picture.h"
#include "inspector/ispSave.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "readers/image/exifReader.h"
#include "tools/exiftoolEngine.h"
#include "uiservices/clipFormats.h"
#include "uiservices/clipboard.h"
#include "uiservices/messageBoxes.h"
#include "uiservices/qtStrings.h"

namespace {

// The normalised token, or the token itself when it has no normal form.
Token normalised(const Token& t) {
  Token copy = t;
  const Token normal = tokenNormalize(copy, true);
  return normal.kind ? normal : t;
}

// Whether the clipboard holds a location record or a text to read one from.
bool holdsRecordOrText(const QMimeData* data) {
  return data && (data->hasFormat(QLatin1String(clipGpsMime)) || data->hasText());
}

}  // namespace

bool amCopyGpsPosition(geoPosition position) {
  if (clipGpsIsEmpty(position)) return false;
  strBlock text{};
  exifLatLongText(&text, position.latitude, position.longitude, false);
  // The location's text and its record go into one data object, handed over in a single call, so a
  // reader never finds one without the other.
  auto* data = new QMimeData;
  amPutClipboardText(data, text);
  memFreeDA(&text);
  clipPutGps(data, position);
  return amSetClipboardData(data);
}

bool amCopyTokensGps(const DA* tokens) {
  geoPosition shared{};
  if (!tokens || gpsCommonPosition(tokens, &shared) != stOk) return false;
  return amCopyGpsPosition(shared);
}

geoPosition amGetClipboardGps() {
  geoPosition p{};
  const QMimeData* data = amClipboardData();
  // A record that cannot be read falls through to the text: one of 39 bytes beside "10.5, 20.25"
  // gives latitude 10.5 and longitude 20.25.
  if (clipReadGps(data, &p)) return p;
  return holdsRecordOrText(data) ? clipTextPosition(amClipboardText()) : geoPosition{};
}

bool amClipboardHasGps() {
  const QMimeData* data = amClipboardData();
  if (!holdsRecordOrText(data)) return false;
  if (data->hasFormat(QLatin1String(clipGpsMime))) return true;
  const QString text = amClipboardText();
  // A placemark counts by its form alone, without its coordinates being read; other text must
  // yield a position that is not empty.
  return amTextIsKmlPlacemark(text) || !clipGpsIsEmpty(clipTextPosition(text));
}

bool amPasteGpsToTokens(const DA* tokens) {
  if (!holdsRecordOrText(amClipboardData())) return false;
  const geoPosition p = amGetClipboardGps();
  if (clipGpsIsEmpty(p)) return true;
  // The longitude goes before the latitude here, the reverse of the order in exifLatLongText.
  const statusCode st = tagTokenList(tokens, 0, p.longitude, p.latitude, p.altitude, p.range, p.heading, p.tilt);
  // The two map statuses are shown as messages of their own; other failures appear under
  // stToolNoResult with the status as the detail.
  if (st == stOk) ispRefresh(true);
  else if (st == stNoMapPosition || st == stNoEarthView) dspErrCouldNotSaveMsg(uint32_t(st), false, 0, nullptr);
  else dspErrCouldNotSaveMsg(stToolNoResult, false, int16_t(st), nullptr);
  return true;
}

bool amPasteIptcToTokens(const DA* tokens) {
  if (!tokens || !tokens->count) return false;
  // Without "Save IPTC/XMP in files" the record goes to a sidecar.
  const uint8_t sidecar = optGetBool(prfSaveIPTCinFiles) ? 0 : 1;
  const uint8_t keepDates = optGetBool(prfPreserveModificationDate) ? 1 : 0;
  const QString text = amClipboardText();
  // The limit is in UTF-8 bytes, not characters: ten "ü" count as 20.
  if (text.isEmpty()) return true;
  // Another program's text: only a record, and only of a size a record has.
  if (!clipTextIsIptcRecord(text) || text.toUtf8().size() > clipIptcRecordMax) {
    strBlock message = strFromResource(9017);
    strSetTempMark(&message);
    dspMsgBox(message, -1, -1, strBlock{});
    return true;
  }
  strBlock record = strFromQt(text);
  // A single token's status comes back and is reported here with the token; for several,
  // amSetXMPxml does its own reporting.
  if (tokens->count == 1) {
    const Token t = *static_cast<const Token*>(memAtDA(tokens, 0));
    const statusCode st = amSetXMPxmlItem(t, record, sidecar, keepDates);
    if (st != stOk) dspErrCouldNotSaveMsg(22055, false, int16_t(st), &t);
  } else {
    amSetXMPxml(tokens, record, sidecar, keepDates);
  }
  memFreeDA(&record);
  return true;
}

bool amCopyTokenPreview(const Token& t) { return amSetClipboardBitmap(dspTokenPreview(normalised(t), 0)); }

bool amCopyTokenBarcode(const Token& t) {
  strBlock name = tokenGetText(normalised(t), 1);
  // An empty name leaves the pointer null, which the return below turns into false. The name is
  // freed only after the barcode is made from it.
  std::unique_ptr<gdiPicture> code(strLength(name) ? barcodeBitmap(name) : nullptr);
  memFreeDA(&name);
  return code && code->pixels() && amSetClipboardBitmap(*code->pixels());
}

void amRegisterClipboardHooks() {
  dspSubmenuHooks h{};
  h.clipboardHasGps = amClipboardHasGps;
  h.clipboardHasIptc = amClipboardHasIPTC;
  mergeDspSubmenuHooks(h);
}

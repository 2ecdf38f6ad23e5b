/*
 * Turns tokens, file paths and positions into the blocks and texts a QMimeData carries, and reads
 * them back. The clipRead functions check that the MIME type is present and fetch its block; token
 * lists, paths and positions are then decoded by functions that also accept bare bytes. Texts
 * enter through clipTextPosition, which picks the parser and then drops a position that is off the
 * globe. Strings are freed by hand here, except those marked temporary, which the function they
 * are passed to frees.
 */
#include "uiservices/clipFormats.h"

#include <QMimeData>
#include <QUrl>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string_view>

#include "core/stringEngine.h"
#include "core/stringMarkup.h"
#include "core/stringSearch.h"
#include "database/tokenEngine.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "uiservices/qtStrings.h"

namespace {

// The order matters: a row's place gives the number clipRegisterFormats stores, so moving a row
// changes the numbers of the options.
constexpr clipFormat kFormats[] = {
    {rtClipToken, clipTokenMime, tokenByteSize},
    {rtClipTokenList, clipTokenListMime, 0},
    {rtClipGpsLocation, clipGpsMime, sizeof(geoPosition)},
};

QString mime(const char* name) { return QString::fromLatin1(name); }

const uint8_t* bytesOf(const QByteArray& b) { return reinterpret_cast<const uint8_t*>(b.constData()); }

// The temporary mark lets the result go straight into a call, with no variable left to free.
strBlock tagName(const char* tag) {
  strBlock s = strFromUtf8(tag);
  strSetTempMark(&s);
  return s;
}

// The text of the first element of the name in the text (empty without one).
strBlock elementText(const strBlock& text, const char* tag) {
  bool found = false;
  // The found flag is not looked at, so a missing element and an element without text look the
  // same to callers.
  return xmlElementText(text, tagName(tag), true, 0, nullptr, true, &found);
}

// A number of a KML element; false for an empty, unreadable or infinite one.
bool elementNumber(const strBlock& text, const char* tag, double* out) {
  // Writes out only on success. A finite but huge number such as 1e300 passes, so callers must fit
  // it to their field.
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

// A whole number of degrees or metres cut from the value, 0 when it does not fit.
uint16_t fitted16(double v) { return v >= 0 && v < 65536 ? uint16_t(v) : 0; }

// The limits themselves count: latitude 90 and longitude -180 pass.
bool onEarth(const geoPosition& p) {
  return std::isfinite(p.latitude) && std::isfinite(p.longitude) && std::fabs(p.latitude) <= 90 &&
         std::fabs(p.longitude) <= 180;
}

}  // namespace

const clipFormat* clipFormats(size_t* count) {
  if (count) *count = std::size(kFormats);
  return kFormats;
}

void clipRegisterFormats() {
  for (size_t i = 0; i < std::size(kFormats); ++i) optSetInt(kFormats[i].option, uint32_t(i + 1));
}

// ---- tokens -------------------------------------------------------------------------

void clipPutTokens(QMimeData* data, const std::vector<Token>& tokens) {
  if (!data || tokens.empty()) return;
  QByteArray bytes(qsizetype(tokens.size() * tokenByteSize), '\0');
  // Each token has a fixed slot, so the third starts at byte 36.
  for (size_t i = 0; i < tokens.size(); ++i)
    tokenToBytes(tokens[i], reinterpret_cast<uint8_t*>(bytes.data()) + i * tokenByteSize);
  // Just one of the two types is set, so a receiver that takes any number of tokens has to try
  // both readers.
  data->setData(mime(tokens.size() == 1 ? clipTokenMime : clipTokenListMime), bytes);
}

bool clipTokensFromBytes(const QByteArray& bytes, std::vector<Token>* out) {
  out->clear();
  const size_t size = size_t(bytes.size());
  // Zero passes the remainder test and needs its own check; 37 bytes leave a remainder of 1 and
  // are refused.
  if (size == 0 || size % tokenByteSize) return false;
  out->reserve(size / tokenByteSize);
  for (size_t at = 0; at < size; at += tokenByteSize) out->push_back(tokenFromBytes(bytesOf(bytes) + at));
  return true;
}

bool clipReadToken(const QMimeData* data, Token* out) {
  if (!data || !data->hasFormat(mime(clipTokenMime))) return false;
  const QByteArray b = data->data(mime(clipTokenMime));
  // On failure out keeps its old value, unlike in the list reader, which clears it.
  if (size_t(b.size()) != tokenByteSize) return false;
  *out = tokenFromBytes(bytesOf(b));
  return true;
}

bool clipReadTokenList(const QMimeData* data, std::vector<Token>* out) {
  // Cleared here too, because the next line can return before clipTokensFromBytes does it.
  out->clear();
  if (!data || !data->hasFormat(mime(clipTokenListMime))) return false;
  return clipTokensFromBytes(data->data(mime(clipTokenListMime)), out);
}

// ---- files --------------------------------------------------------------------------

std::vector<strBlock> clipFilePathsFromUriList(const QByteArray& uriList) {
  std::vector<strBlock> paths;
  for (QByteArray line : uriList.split('\n')) {
    // Trimming also removes the carriage return that a CRLF line keeps after the split.
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0) continue;
    // A file on another host is none of ours.
    if (!url.host().isEmpty() && url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0) continue;
    // The path stays percent-encoded, thus plain ASCII, until it is turned into bytes. %E9 becomes
    // the single byte E9, which decoding to a QString first would lose as invalid UTF-8.
    const QByteArray raw = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (raw.isEmpty()) continue;
    paths.push_back(strFromFileName(std::string_view(raw.constData(), size_t(raw.size()))));
  }
  return paths;
}

std::vector<strBlock> clipReadFilePaths(const QMimeData* data) {
  const QString uris = QStringLiteral("text/uri-list");
  if (!data || !data->hasFormat(uris)) return {};
  return clipFilePathsFromUriList(data->data(uris));
}

// ---- locations ----------------------------------------------------------------------

void clipPutGps(QMimeData* data, const geoPosition& position) {
  if (data) data->setData(mime(clipGpsMime), QByteArray(reinterpret_cast<const char*>(&position), sizeof position));
}

bool clipGpsFromBytes(const QByteArray& bytes, geoPosition* out) {
  if (size_t(bytes.size()) != sizeof(geoPosition)) return false;
  // Copied rather than cast, since the array's bytes need not be aligned for a double.
  std::memcpy(out, bytes.constData(), sizeof(geoPosition));
  return true;
}

bool clipReadGps(const QMimeData* data, geoPosition* out) {
  if (!data || !data->hasFormat(mime(clipGpsMime))) return false;
  return clipGpsFromBytes(data->data(mime(clipGpsMime)), out);
}

bool clipGpsIsEmpty(const geoPosition& p) { return p.longitude == 0 && p.latitude == 0; }

// The tags are matched without their closing bracket, so that attributes may follow the name.
bool amTextIsKmlPlacemark(const QString& text) {
  return text.contains(QLatin1String("<?xml")) && text.contains(QLatin1String("<kml")) &&
         text.contains(QLatin1String("<Placemark"));
}

geoPosition clipPlacemarkPosition(const QString& kml) {
  geoPosition p{};
  strBlock text = strFromQt(kml);
  strBlock placemark = elementText(text, "Placemark");
  // Searching level by level keeps coordinates outside the placemark's Point from being taken.
  strBlock point = elementText(placemark, "Point");
  strBlock coordinates = elementText(point, "coordinates");
  // The reader takes the first number for the latitude; KML gives the
  // longitude first.
  const geoPosition read = gpsParseCoordText(coordinates);
  memFreeDA(&coordinates);
  // For "2.2945,48.8584,0" the reader's latitude is 2.2945, which is the longitude.
  p.longitude = read.latitude;
  p.latitude = read.longitude;
  double v = 0;
  if (elementNumber(text, "altitude", &v)) p.altitude = v;
  if (elementNumber(text, "heading", &v)) {
    // fmod keeps the sign: -30.7 stays -30.7 and becomes 329.3, stored as 329, while 725 gives 5.
    double h = std::fmod(v, 360.0);
    if (h < 0) h += 360.0;
    // A tiny negative heading plus 360 can round to exactly 360, which the remainder turns into 0.
    p.heading = uint16_t(h) % 360;
  }
  if (elementNumber(text, "tilt", &v)) p.tilt = fitted16(v);
  memFreeDA(&point);
  memFreeDA(&placemark);
  memFreeDA(&text);
  return p;
}

geoPosition clipTextPosition(const QString& text) {
  geoPosition p{};
  if (amTextIsKmlPlacemark(text)) {
    p = clipPlacemarkPosition(text);
  } else if (!text.isEmpty()) {
    strBlock s = strFromQt(text);
    strSetTempMark(&s);
    p = gpsParseCoordText(s);
  }
  // A position out of range is dropped whole, altitude and heading included, not clamped.
  return onEarth(p) ? p : geoPosition{};
}

// ---- the IPTC/XMP record --------------------------------------------------------------

bool clipTextIsIptcRecord(const QString& text) { return text.startsWith(QLatin1String("<IPTC>")); }

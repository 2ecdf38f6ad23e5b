// Clipboard and drop data from any program: the private blocks (a token, a
// token list, a location), a URL list of dropped files, and texts read as a
// KML placemark or a coordinate text. A reader must stay inside its block,
// take a block only at its size, and give a location on the earth with a
// heading inside the circle; anything else aborts.
#include <QByteArray>
#include <QString>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "database/tokenEngine.h"
#include "uiservices/clipFormats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

  std::vector<Token> tokens;
  const bool list = clipTokensFromBytes(bytes, &tokens);
  if (list != (size && size % tokenByteSize == 0) || tokens.size() != (list ? size / tokenByteSize : 0)) std::abort();
  geoPosition record{};
  if (clipGpsFromBytes(bytes, &record) != (size == sizeof(geoPosition))) std::abort();

  for (strBlock& p : clipFilePathsFromUriList(bytes)) {
    if (!strLength(p)) std::abort();
    memFreeDA(&p);
  }

  // The text as another program's UTF-8, and wrapped as a placemark.
  const QString text = QString::fromUtf8(bytes);
  for (const QString& t : {text, QStringLiteral("<?xml?><kml><Placemark><Point><coordinates>") + text +
                                     QStringLiteral("</coordinates></Point><heading>") + text +
                                     QStringLiteral("</heading><tilt>") + text + QStringLiteral("</tilt></Placemark>")}) {
    const geoPosition p = clipTextPosition(t);
    if (!std::isfinite(p.latitude) || !std::isfinite(p.longitude) || std::fabs(p.latitude) > 90 ||
        std::fabs(p.longitude) > 180 || p.heading >= 360)
      std::abort();
    (void)amTextIsKmlPlacemark(t);
    (void)clipTextIsIptcRecord(t);
  }
  return 0;
}

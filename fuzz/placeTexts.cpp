// Feeds bytes to the readers of location texts and of the place services'
// answers: the first byte picks the reader, the rest is the text as UTF-8
// (the coordinate text, an ISO 6709 location, a geocoder answer, a
// place-name answer). Every result is read back, so that ASan reports any
// text a reader kept past its end.
#include <cmath>
#include <cstdint>

#include "core/stringEngine.h"
#include "readers/image/gpsInfos.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  strBlock text = strFromUtf8(data + 1, size - 1);
  double sum = 0;
  switch (data[0] % 4) {
    case 0: {
      geoPosition p = gpsParseCoordText(strDuplicateTemp(text));
      sum = p.latitude + p.longitude;
      break;
    }
    case 1: {
      geoPosition p = gpsParseIso6709(strDuplicateTemp(text));
      sum = p.latitude + p.longitude + p.altitude;
      break;
    }
    case 2: {
      double lon = 0, lat = 0;
      if (gpsReadPlaceAnswer(text, &lon, &lat) == stOk) sum = lon + lat;
      break;
    }
    default: {
      strBlock name = gpsReadNearbyAnswer(text);
      for (char16_t c : strView(name)) sum += c;
      memFreeDA(&name);
      break;
    }
  }
  memFreeDA(&text);
  return std::isnan(sum) ? 0 : 0;
}

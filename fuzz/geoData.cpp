// Feeds file bytes to the reader of the geographic places file: the bytes as
// UTF-8 text, read for the "english" section. The records are read back
// field by field, so that ASan reports any text the walk kept past its end.
#include <cstdint>

#include "core/stringEngine.h"
#include "prefs/optionsGeo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  strBlock text = strFromUtf8(data, size);
  strBlock language = strFromView(u"english");
  DA places{}, services{};
  optParseGeoData(text, language, &places, &services);
  uint64_t sum = 0;
  for (uint64_t i = 0; places.data && i < places.count; ++i) {
    const auto* p = static_cast<const geoPlace*>(memAtDA(&places, i));
    for (char16_t c : strView(p->name)) sum += c;
    sum += p->distance;
  }
  for (uint64_t i = 0; services.data && i < services.count; ++i) {
    const auto* s = static_cast<const gpsService*>(memAtDA(&services, i));
    for (char16_t c : strView(s->serviceName)) sum += c;
    for (char16_t c : strView(s->serviceUrl)) sum += c;
  }
  optFreePlaceList(&places);
  optFreeServiceList(&services);
  memFreeDA(&text);
  memFreeDA(&language);
  return static_cast<int>(sum & 0);
}

#include "readers/image/gpsInfos.h"

#include <gtest/gtest.h>

namespace {

TEST(gpsInfos, Iso6709Texts) {
  struct row {
    const char16_t* text;
    double lat, lon, alt;
  };
  const row rows[] = {
      {u"+48.8577+002.2950+035.000/", 48.8577, 2.295, 35},
      {u"+48.8577+002.2950/", 48.8577, 2.295, 0},
      {u"+40.6892-074.0445/", 40.6892, -74.0445, 0},
      {u"+48.85772+002.29501/", 48.85772, 2.29501, 0},  // any number of decimals
      {u"-33.8688+151.2093-012.5/", -33.8688, 151.2093, -12.5},
      {u"+48.8577+002.2950+035.000/\n", 48.8577, 2.295, 35},
      {u" +1.5-2.25", 1.5, -2.25, 0},
      {u"+48.8577/", 0, 0, 0},  // no longitude: nothing
      {u"48.8577+002.2950/", 0, 0, 0},
      {u"", 0, 0, 0},
      {u"+-+/", 0, 0, 0},
  };
  for (const row& r : rows) {
    geoPosition p = gpsParseIso6709(strFromView(r.text, true));
    EXPECT_DOUBLE_EQ(p.latitude, r.lat) << std::string(r.text, r.text + std::char_traits<char16_t>::length(r.text));
    EXPECT_DOUBLE_EQ(p.longitude, r.lon);
    EXPECT_DOUBLE_EQ(p.altitude, r.alt);
    EXPECT_EQ(p.range, 0u);
  }
}

}  // namespace

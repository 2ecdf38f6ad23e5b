/*
 * Exercises the parser of geoData.xml, once through optLoadGeoData with the real file and
 * otherwise on small XML texts put together in the tests. The helper functions wrap fragments into
 * places and a whole English section, and the parsed type runs the parser on the result and holds
 * both lists until the test ends. The cases cover how numbers and entities are read, when an
 * element counts as missing, where the walk over a list stops and what happens without the
 * requested language section.
 */
#include "prefs/optionsGeo.h"

#include <gtest/gtest.h>

#include <string>

#include "logCapture.h"
#include "prefs/prefsEnv_test.h"

namespace {

// Makes a copy, so the result stays valid after the block is freed.
std::u16string view(const strBlock& s) { return std::u16string(strView(s)); }

// Parses on construction and frees the lists with their strings on destruction. Do not copy an
// instance: both copies would free the same buffers.
struct parsed {
  statusCode status;
  DA places{}, services{};
  parsed(const std::u16string& xml, const std::u16string& language = u"english") {
    strBlock t = strFromView(xml), l = strFromView(language);
    status = optParseGeoData(t, l, &places, &services);
    // The input can go at once because the parsed records hold strings of their own.
    memFreeDA(&t);
    memFreeDA(&l);
  }
  ~parsed() {
    optFreePlaceList(&places);
    optFreeServiceList(&services);
  }
  // The index is not checked here, so tests assert the count before they read a record.
  const geoPlace& place(uint64_t i) const { return *static_cast<const geoPlace*>(memAtDA(&places, i)); }
  const gpsService& service(uint64_t i) const { return *static_cast<const gpsService*>(memAtDA(&services, i)); }
};

std::u16string placeXml(const std::u16string& inner) { return u"<geoPlace>" + inner + u"</geoPlace>"; }
std::u16string section(const std::u16string& places, const std::u16string& services = u"") {
  return u"<english><geoPlaces>" + places + u"</geoPlaces><gpsServices>" + services + u"</gpsServices></english>";
}

using Geo = prefsTest;

TEST_F(Geo, OurFileLoadsItsPlacesAndServices) {
  // Has to exist before the load, or the messages checked at the end would be missed.
  logCapture capture(2);
  optionsRecord* r = optRecord();
  EXPECT_EQ(optLoadGeoData(r), 0);
  ASSERT_EQ(memCountDA(&r->geoPlaces), 6u);
  ASSERT_EQ(memCountDA(&r->mapServices), 3u);
  const geoPlace& first = *static_cast<const geoPlace*>(memAtDA(&r->geoPlaces, 0));
  EXPECT_EQ(view(first.name), u"Greenwich Observatory");
  EXPECT_DOUBLE_EQ(first.latitude, 51.4769);
  EXPECT_DOUBLE_EQ(first.longitude, -0.0005);
  EXPECT_EQ(first.distance, 10u);
  for (uint64_t i = 0; i < 3; ++i) {
    const gpsService& s = *static_cast<const gpsService*>(memAtDA(&r->mapServices, i));
    // rfind with position 0 can match only at the very start, which makes it a prefix test.
    EXPECT_EQ(view(s.serviceUrl).rfind(u"https://", 0), 0u) << i;
  }
  EXPECT_TRUE(capture.has("seeking for geoData.xml: "));
  EXPECT_TRUE(capture.has("geoData.xml loaded."));
}

TEST_F(Geo, ValuesAsTheyStand) {
  // Reading a number stops at the first character that does not fit: "51,5" gives 51 and the
  // distance "12.5" gives 12, while "-1e1" is understood as -10. Fields that are absent stay 0,
  // and places with equal names are both kept.
  parsed p(section(placeXml(u"<name>A &amp; B</name><latitude>51,5</latitude><longitude>12.25</longitude>"
                            u"<distance>12.5</distance>") +
                   placeXml(u"<name>No distance</name><latitude>-1e1</latitude>") +
                   placeXml(u"<name>Twice</name>") + placeXml(u"<name>Twice</name>") +
                   placeXml(u"<name>Open</name><latitude>4</latitude><distance>3"),
               u"<gpsService><serviceName>M</serviceName><serviceUrl>https://m.example/%f/%f</serviceUrl>"
               u"</gpsService><gpsService></gpsService><gpsService><serviceName>N</serviceName></gpsService>"));
  ASSERT_EQ(p.status, 0);
  ASSERT_EQ(memCountDA(&p.places), 5u);
  EXPECT_EQ(view(p.place(0).name), u"A &amp; B") << "entities stay";
  EXPECT_DOUBLE_EQ(p.place(0).latitude, 51.0);
  EXPECT_DOUBLE_EQ(p.place(0).longitude, 12.25);
  EXPECT_EQ(p.place(0).distance, 12u);
  EXPECT_EQ(p.place(1).distance, 0u);
  EXPECT_DOUBLE_EQ(p.place(1).latitude, -10.0);
  EXPECT_DOUBLE_EQ(p.place(1).longitude, 0.0);
  EXPECT_EQ(view(p.place(2).name), u"Twice");
  EXPECT_EQ(view(p.place(3).name), u"Twice");
  EXPECT_DOUBLE_EQ(p.place(4).latitude, 4.0);
  EXPECT_EQ(p.place(4).distance, 0u) << "an element without its end tag is missing";
  // Three services go in. The empty one is dropped, while the one with just a name is kept with an
  // empty address.
  ASSERT_EQ(memCountDA(&p.services), 2u) << "an empty service adds nothing";
  EXPECT_EQ(view(p.service(0).serviceUrl), u"https://m.example/%f/%f");
  EXPECT_EQ(view(p.service(1).serviceName), u"N");
  EXPECT_EQ(view(p.service(1).serviceUrl), u"");
}

// The walks stop when what remains is too short to hold one more element,
// and after an element whose start tag carries attributes.
TEST_F(Geo, RemaindersAndAttributes) {
  // In the third row the first place is read despite its attribute, but cutting looks for the bare
  // tag, finds none and drops the second place. In the fourth, the text "s" is enough for a
  // service, though both its strings are empty. In the fifth, six spaces remain, which is not more
  // than the limit of 6, so the walk ends.
  struct Case {
    std::u16string places, services;
    uint64_t placeCount, serviceCount;
  } cases[] = {
      // 21 characters remain after the first place: read; 20: not.
      {placeXml(u"<name>a</name>") + u"<geoPlace>x</geoPlace>", u"", 2, 0},
      {placeXml(u"<name>a</name>") + u"<geoPlace>x</geoPlac", u"", 1, 0},
      {u"<geoPlace id=\"1\"><name>a</name></geoPlace><geoPlace id=\"2\"><name>b</name></geoPlace>", u"", 1, 0},
      {u"", u"<gpsService>s</gpsService>", 0, 1},
      {u"", u"<gpsService><serviceName>a</serviceName></gpsService>      ", 0, 1},
  };
  for (const Case& c : cases) {
    parsed p(section(c.places, c.services));
    EXPECT_EQ(memCountDA(&p.places), c.placeCount) << std::string(c.places.begin(), c.places.end());
    EXPECT_EQ(memCountDA(&p.services), c.serviceCount);
  }
}

TEST_F(Geo, TheLanguageSectionMustExist) {
  // Only a German section exists while English is asked for, so the places list must not even be
  // allocated.
  parsed german(u"<deutsch><geoPlaces>" + placeXml(u"<name>Köln</name>") + u"</geoPlaces></deutsch>");
  EXPECT_EQ(german.status, stInvalid);
  EXPECT_EQ(german.places.data, nullptr);
  // The empty English section does not matter here, because only the requested language is looked
  // up.
  parsed chosen(u"<english></english><deutsch><geoPlaces>" + placeXml(u"<name>Koeln</name>") +
                    u"</geoPlaces></deutsch>",
                u"deutsch");
  EXPECT_EQ(chosen.status, 0);
  EXPECT_EQ(memCountDA(&chosen.places), 1u);
  // A section whose end tag is missing counts as absent.
  parsed broken(u"<english><geoPlaces>");
  EXPECT_EQ(broken.status, stInvalid);
}

}  // namespace

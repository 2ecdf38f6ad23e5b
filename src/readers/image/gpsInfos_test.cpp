/*
 * These tests check the ISO 6709 reader and the two place services. The parser and the geocoder's
 * answer reader are fed from tables of texts, without any network. The request tests first call
 * serve(), which starts a loopback HTTP server and points the three registry settings at it. They
 * then compare the returned values, the request lines that server received and, in some cases, the
 * captured log.
 */
#include "readers/image/gpsInfos.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "logCapture.h"
#include "loopbackHttp.h"
#include "system/utilityRegistry.h"

namespace {

TEST(gpsInfos, Iso6709Texts) {
  struct row {
    const char16_t* text;
    double lat, lon, alt;
  };
  // The rows cover the rules of the sign split. "48.8577+002.2950/" gives nothing because a digit
  // comes before the first sign, which ends the scan. "+-+/" does yield three parts, but none has
  // digits, so each reads as 0. The row with a leading blank shows that blanks before the first
  // sign are skipped.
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
    // The text is passed marked, so the parser frees it and the test must not.
    geoPosition p = gpsParseIso6709(strFromView(r.text, true));
    EXPECT_DOUBLE_EQ(p.latitude, r.lat) << std::string(r.text, r.text + std::char_traits<char16_t>::length(r.text));
    EXPECT_DOUBLE_EQ(p.longitude, r.lon);
    EXPECT_DOUBLE_EQ(p.altitude, r.alt);
    // The parser fills in coordinates only. The viewing range stays 0, which gpsViewDefaults later
    // takes as "not set".
    EXPECT_EQ(p.range, 0u);
  }
}


// ---- place services ------------------------------------------------------------------------

class Places : public ::testing::Test {
 protected:
  // Stores the value as UTF-16 with its terminator, and the size is in bytes: four characters take
  // (4 + 1) * 2 = 10. A failed ASSERT leaves only this helper, not the test that called it.
  static void set(const char16_t* name, const std::string& value) {
    strBlock v = strFromUtf8(value);
    std::u16string w(strView(v));
    memFreeDA(&v);
    ASSERT_EQ(uRegWrite(0, strFromWide(name, 0, true), regWide, w.c_str(),
                        static_cast<uint32_t>((w.size() + 1) * 2)),
              stOk);
  }
  // Has to run before the first request and before targets(), since it creates the server and the
  // settings. The place-name address is given as "/geo" without a closing slash on purpose: the
  // requests must still arrive under "/geo/".
  void serve(std::function<testenv::httpReply(const std::string&)> answer) {
    server_ = std::make_unique<testenv::loopbackHttp>(
        [answer](const std::string& target, const std::string&) { return answer(target); });
    set(gpsSettingGeocoder, server_->url("/"));
    set(gpsSettingPlaceNameAddress, server_->url("/geo"));
    set(gpsSettingPlaceNameUser, "secret-account");
  }
  // Keeps just the request line of each request, up to the first line break, in the order they
  // were received.
  std::vector<std::string> targets() const {
    std::vector<std::string> t;
    for (const std::string& head : server_->requests()) t.push_back(head.substr(0, head.find("\r\n")));
    return t;
  }
  logCapture log_{2};
  std::unique_ptr<testenv::loopbackHttp> server_;
};

TEST_F(Places, APlaceTextGoesOutAsOneEscapedQueryValue) {
  // The answer holds two places; the expected values belong to the first, so the second must be
  // ignored.
  serve([](const std::string&) {
    return testenv::httpReply{200,
                              "<?xml version=\"1.0\"?><searchresults><place place_id=\"1\" lat=\"48.8588897\" "
                              "lon=\"2.3200410\" display_name=\"Paris\"/><place lat=\"1\" lon=\"2\"/></searchresults>"};
  });
  double lon = 0, lat = 0;
  ASSERT_EQ(gpsFindPlace(strFromView(u"Rue de Rivoli Paris", true), &lon, &lat), stOk);
  EXPECT_DOUBLE_EQ(lon, 2.3200410);
  EXPECT_DOUBLE_EQ(lat, 48.8588897);
  // This text tries to bring in parameters of its own. It has to arrive as one value, with & as
  // %26 and = as %3D, ahead of the real format parameter.
  ASSERT_EQ(gpsFindPlace(strFromView(u"a&format=json&x=1", true), &lon, &lat), stOk);
  const auto t = targets();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0], "GET /search?q=Rue%20de%20Rivoli%20Paris&format=xml&addressdetails=1 HTTP/1.1");
  EXPECT_EQ(t[1], "GET /search?q=a%26format%3Djson%26x%3D1&format=xml&addressdetails=1 HTTP/1.1");
  EXPECT_EQ(log_.count("looking for place name on openStreetMap: Rue de Rivoli Paris"), 1u);
}

TEST_F(Places, FailedAndEmptyAnswersFindNothing) {
  serve([](const std::string& target) {
    // Two kinds of failure: a 404 with a body, and a 200 with an empty one. Both must end in
    // stFail.
    if (target.find("missing") != std::string::npos) return testenv::httpReply{404, "gone"};
    return testenv::httpReply{200, ""};
  });
  // The 7 is a marker that a failed search must not overwrite.
  double lon = 7, lat = 7;
  EXPECT_EQ(gpsFindPlace(strFromView(u"missing", true), &lon, &lat), stFail);
  EXPECT_EQ(gpsFindPlace(strFromView(u"empty", true), &lon, &lat), stFail);
  EXPECT_EQ(lon, 7);
  // The empty 200 answer must give an empty name here, not the ", " that the answer reader would
  // make of it.
  strBlock name = gpsNearbyPlaceName(2.2945, 48.8584);
  EXPECT_EQ(strLength(name), 0u);
  memFreeDA(&name);
}

TEST_F(Places, AnswersOfTheGeocoder) {
  struct row {
    const char16_t* answer;
    statusCode st;
    double lon, lat;
  };
  // Needs no server, as the reader is called directly. The <places> row guards against matching an
  // element by the start of its name, and the cut-off row against taking attributes from a tag
  // that never closes.
  const row rows[] = {
      {u"<searchresults><place lat=\"-33.5\" lon=\"-70.25\">x</place></searchresults>", stOk, -70.25, -33.5},
      {u"<place lon=\"10\"/>", stOk, 10, 0},                   // no latitude: 0
      {u"<place lat=\"10\"/>", stFail, 0, 0},                  // no longitude
      {u"<searchresults></searchresults>", stFail, 0, 0},      // no place
      {u"<places lat=\"1\" lon=\"2\"/>", stFail, 0, 0},        // another element
      {u"<place lat=\"1\" lon=\"2", stFail, 0, 0},             // cut off
      {u"", stFail, 0, 0},
  };
  for (const row& r : rows) {
    // Reset for each row, so the zeros expected in the failing rows also prove that nothing was
    // written.
    double lon = 0, lat = 0;
    strBlock a = strFromView(r.answer);
    EXPECT_EQ(gpsReadPlaceAnswer(a, &lon, &lat), r.st) << strViewToUtf8(r.answer);
    EXPECT_DOUBLE_EQ(lon, r.lon);
    EXPECT_DOUBLE_EQ(lat, r.lat);
    memFreeDA(&a);
  }
}

TEST_F(Places, TheNearbyPlaceNameAndItsRequest) {
  serve([](const std::string& target) {
    // The second request, for position 1, 1, is told apart by its latitude and gets an answer
    // without a country.
    if (target.find("lat=1.000000") != std::string::npos)
      return testenv::httpReply{200, "<geonames><geoname><name>Nowhere</name></geoname></geonames>"};
    return testenv::httpReply{200,
                              "<geonames><geoname><toponymName>x</toponymName><name>Paris</name>"
                              "<countryName>France</countryName></geoname></geonames>"};
  });
  // The answer has a toponymName before the name, so "Paris" shows that the whole element name is
  // compared.
  strBlock name = gpsNearbyPlaceName(2.2945, 48.8584);
  EXPECT_EQ(strViewToUtf8(strView(name)), "Paris, France");
  memFreeDA(&name);
  name = gpsNearbyPlaceName(1, 1);
  EXPECT_EQ(strViewToUtf8(strView(name)), "Nowhere, ");  // no country
  memFreeDA(&name);
  const auto t = targets();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0], "GET /geo/findNearbyPlaceName?lat=48.858400&lng=2.294500&username=secret-account HTTP/1.1");
  // Both requests must appear in the log; otherwise the next check would pass simply because
  // nothing was logged.
  EXPECT_EQ(log_.count("findNearbyPlaceName"), 2u);
  EXPECT_EQ(log_.count("secret-account"), 0u);  // the account stays out of the log
  // Without a user name no request is made.
  set(gpsSettingPlaceNameUser, "");
  name = gpsNearbyPlaceName(2.2945, 48.8584);
  EXPECT_EQ(strLength(name), 0u);
  memFreeDA(&name);
  // Still two requests in total: the call without a user name returned before reaching the server.
  EXPECT_EQ(targets().size(), 2u);
}

}  // namespace

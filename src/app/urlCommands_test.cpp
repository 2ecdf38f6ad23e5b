// Links of the program's schemes as queries: every group with its field and
// operator words, the precedence of the words, the values decoded once after
// the link is cut at "&", numbers out of range not given, the equator, and
// the question before a place name leaves the machine.
#include "app/urlCommands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/memoryEngine.h"
#include "search/queryEngine.h"

namespace {

// What the recording run saw: one line per run, its rows as
// "attribute:operator:value" with the value of the row's class.
std::vector<std::string>& runs() {
  static std::vector<std::string> r;
  return r;
}
int& asked() {
  static int n = 0;
  return n;
}
bool& answerYes() {
  static bool yes = false;
  return yes;
}

std::string utf8(const strBlock& s) {
  std::string out;
  for (char16_t c : strView(s)) out += c < 0x80 ? char(c) : '?';
  return out;
}

uint16_t big16(uint16_t v) { return uint16_t((v >> 8) | (v << 8)); }

std::string describe(const findQuery* q) {
  std::string d;
  const auto* rows = reinterpret_cast<const findCriterion*>(q->rows.data);
  for (uint64_t i = 0; i < q->rows.count; ++i) {
    const findCriterion& r = rows[i];
    if (!d.empty()) d += " ";
    d += std::to_string(r.kind) + ":" + std::to_string(r.op) + ":";
    switch (r.valueClass) {
      case vcString: d += "'" + utf8(r.value) + "'"; break;
      case vcNumber: d += std::to_string(r.number); break;
      case vcRational: d += std::to_string(big16(r.ratioNum)) + "/" + std::to_string(big16(r.ratioDen)); break;
      case vcKindList:
      case vcLabelList: d += "list" + std::to_string(r.listValue); break;
      case vcDate: d += "date" + std::to_string(r.dateValue); break;
      case vcCoordinate: {
        char b[64];
        std::snprintf(b, sizeof b, "%.4f,%.4f,%lld", r.geoNorth * 180 / M_PI, r.geoWest * 180 / M_PI,
                      static_cast<long long>(r.number));
        d += b;
        break;
      }
      default: d += "?" + std::to_string(r.valueClass);
    }
  }
  return d;
}

class urlLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    runs().clear();
    asked() = 0;
    answerYes() = false;
    urlHooks h{};
    h.runFind = [](const findQuery* q) -> statusCode {
      EXPECT_EQ(q->scope, 0) << "all catalogs";
      EXPECT_EQ(q->isAND, 1);
      runs().push_back(describe(q));
      return stOk;
    };
    h.askPlaceLookup = [](std::u16string_view place) {
      ++asked();
      EXPECT_EQ(std::u16string(place), u"Århus Ö");
      return answerYes();
    };
    h.findPlace = [](const strBlock&, double* lon, double* lat) -> statusCode {
      *lon = 10.2;
      *lat = 56.15;
      return stOk;
    };
    setUrlHooks(&h);
  }
  void TearDown() override { setUrlHooks(nullptr); }

  // The runs of one link.
  static std::vector<std::string> of(const std::u16string& link) {
    runs().clear();
    strBlock s = strFromView(link);
    urlCommand(s);
    memFreeDA(&s);
    return runs();
  }
};

using runList = std::vector<std::string>;

TEST_F(urlLinks, EachGroupBuildsItsOneCriterion) {
  struct row {
    const char16_t* link;
    runList want;
  };
  const row rows[] = {
      // The worked example, and the other schemes.
      {u"orvisto://find/file/&name=beach&begins", {"2:1:'beach'"}},
      {u"KESTRUNE://find/file/&name=beach", {"2:0:'beach'"}},
      {u"brontal://find/file?&name=x&ends", {"2:2:'x'"}},
      // No known scheme: three characters passed over, then read the same way.
      {u"abcfind/file/&name=x", {"2:0:'x'"}},
      {u"mailto://find/file/&name=x", {}},
      // The command and the group need their separators.
      {u"orvisto://findfile/&name=x", {}},
      {u"orvisto://find/file&name=x", {}},
      {u"orvisto://find/file/&name=x&size=9", {"2:0:'x'"}},
      {u"orvisto://find/file/name=x", {}},
      {u"orvisto://list/file/&name=x", {}},
      // any: an empty name still runs.
      {u"orvisto://find/any/&name=", {"0:0:''"}},
      {u"orvisto://find/any/&NAME=sea&doesnotcontain", {"0:5:'sea'"}},
      // file and folder: the name wins over a size; size 0 is no size.
      {u"orvisto://find/file/&size=5000&larger", {"15:2:5000"}},
      {u"orvisto://find/file/&size=0", {""}},
      {u"orvisto://find/folder/&size=0", {"1:0:list14"}},
      {u"orvisto://find/folder/&name=trip&contains", {"2:0:'trip' 1:0:list14"}},
      {u"orvisto://find/file/&size=-1", {"15:0:4294967295"}},
      // Operator words are whole items.
      {u"orvisto://find/file/&name=x&containsx&begins", {"2:1:'x'"}},
      {u"orvisto://find/file/&size=7&smaller&is", {"15:0:7"}},
      {u"orvisto://find/file/&name=x&CONTAINS", {"2:0:'x'"}},
      // exif: one criterion by rank.
      {u"orvisto://find/exif/&iso=400&any=canon", {"10:0:'canon'"}},
      {u"orvisto://find/exif/&iso=400&flash=1", {"10:9:400"}},
      {u"orvisto://find/exif/&flash=1", {"10:8:0"}},
      {u"orvisto://find/exif/&flash=0", {"10:8:1"}},
      {u"orvisto://find/exif/&flash", {"10:8:1"}},
      {u"orvisto://find/exif/&hasEXIF&hasGPS", {"10:35:list0"}},
      {u"orvisto://find/exif/&hasgps", {"10:36:list0"}},
      {u"orvisto://find/exif/&exposure=0.004", {"10:25:1/250"}},
      {u"orvisto://find/exif/&exposure=2&smaller", {"10:26:2/1"}},
      {u"orvisto://find/exif/&exposure=2&larger", {"10:27:2/1"}},
      {u"orvisto://find/exif/&fstop=2.8", {"10:28:28/10"}},
      {u"orvisto://find/exif/&fstop=2.8&smaller", {"10:30:28/10"}},
      {u"orvisto://find/exif/&fstop=2.8&larger", {"10:29:28/10"}},
      // audio: album wins over artist, also when empty; a year of 0 is none.
      {u"orvisto://find/audio/&artist=abba&album=", {"5:3:''"}},
      {u"orvisto://find/audio/&song=waterloo", {"5:1:'waterloo'"}},
      {u"orvisto://find/audio/&year=1974", {"5:26:1974"}},
      {u"orvisto://find/audio/&year=0", {""}},
      // iptc: the longer date words take their items alone.
      {u"orvisto://find/iptc/&keyword=sea&caption=x", {"9:1:'x'"}},
      {u"orvisto://find/iptc/&hasiptc", {"9:29:''"}},
      {u"orvisto://find/iptc/&priority=5", {"9:27:'5'"}},
      // gps: both coordinates or a place; the radius defaults to 5 km.
      {u"orvisto://find/gps/&lat=48.5&long=2.25&distance=300", {"10:41:48.5000,2.2500,300"}},
      {u"orvisto://find/gps/&lat=48.5", {}},
      {u"orvisto://find/gps/&lat=0&long=10", {"10:41:0.0000,10.0000,5000"}},
      {u"orvisto://find/gps/&lat=0&long=0", {}},
      {u"orvisto://find/gps/&distance=10", {}},
  };
  for (const row& r : rows)
    EXPECT_EQ(of(r.link), r.want) << std::string(r.link, r.link + std::char_traits<char16_t>::length(r.link));
  // The longer date words take their items alone: an "after" row of a date
  // that reads, and no "is" row.
  const runList after = of(u"orvisto://find/iptc/&dateafter=2020-01-01");
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].rfind("9:17:date", 0), 0u) << after[0];
  EXPECT_NE(after[0], "9:17:date0") << "a date that reads";
}

// The link is cut at its raw "&" first and each value decoded once: an
// encoded "&" or "=" stays in its value, "%2541" becomes "%41" and no more,
// non-ASCII text arrives whole.
TEST_F(urlLinks, ValuesAreDecodedOnceAfterTheCut) {
  EXPECT_EQ(of(u"orvisto://find/file/&name=a%26b%3Dc"), runList{"2:0:'a&b=c'"});
  EXPECT_EQ(of(u"orvisto://find/file/&name=%2541"), runList{"2:0:'%41'"});
  EXPECT_EQ(of(u"orvisto://find/any/&name=caf%C3%A9"), runList{"0:0:'caf?'"});
  EXPECT_EQ(of(u"orvisto://find/file/&size=%31%32"), runList{"15:0:12"});
}

// Numbers that do not fit their field are not given: an exposure far below a
// second stays within 16 bits, a negative or infinite one makes no criterion.
TEST_F(urlLinks, OutOfRangeNumbersAreNotGiven) {
  EXPECT_EQ(of(u"orvisto://find/exif/&exposure=0.00001"), runList{"10:25:1/65535"});
  EXPECT_EQ(of(u"orvisto://find/exif/&exposure=1e9"), runList{"10:25:65535/1"});
  EXPECT_EQ(of(u"orvisto://find/exif/&fstop=-2"), runList{""});
  EXPECT_EQ(of(u"orvisto://find/exif/&exposure=-0.5"), runList{""});
  EXPECT_EQ(of(u"orvisto://find/exif/&exposure=inf"), runList{""});
  EXPECT_EQ(of(u"orvisto://find/exif/&fstop=nan"), runList{""});
}

// A place name reaches the place search only after a Yes: No runs nothing
// without coordinates; Yes takes the place's position.
TEST_F(urlLinks, APlaceNameIsLookedUpOnlyWhenTheUserAgrees) {
  EXPECT_EQ(of(u"orvisto://find/gps/&city=%C3%85rhus%20%C3%96"), runList{});
  EXPECT_EQ(asked(), 1);
  answerYes() = true;
  EXPECT_EQ(of(u"orvisto://find/gps/&city=%C3%85rhus%20%C3%96&distance=900"), runList{"10:41:56.1500,10.2000,900"});
  EXPECT_EQ(asked(), 2);
  // A failed look-up keeps the coordinates given.
  urlHooks h = urlUp();
  h.findPlace = [](const strBlock&, double*, double*) -> statusCode { return stFail; };
  setUrlHooks(&h);
  EXPECT_EQ(of(u"orvisto://find/gps/&city=%C3%85rhus%20%C3%96"), runList{});
  EXPECT_EQ(of(u"orvisto://find/gps/&city=%C3%85rhus%20%C3%96&lat=1&long=2"), runList{"10:41:1.0000,2.0000,5000"});
}

}  // namespace

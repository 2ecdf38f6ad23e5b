/*
 * Feeds hand-built IIM dataset streams to iptcParse and checks the texts, lists, date and urgency
 * it leaves in the structure. The helper ds writes one dataset, and parsed runs the parser over a
 * chosen range and frees the result at the end of scope. The tests cover character set switches,
 * repeated datasets, the points where scanning stops and who owns which block.
 */
#include "readers/image/iptcReader.h"

#include <gtest/gtest.h>

#include <string>

#include "byteReader.h"
#include "logCapture.h"
#include "strBlocks.h"

namespace {

// One IIM dataset.
std::string ds(int record, int dataset, const std::string& data) {
  // The header is five bytes: the tag mark, record, dataset, and a big-endian 16-bit length. Data
  // of 7000 bytes gives 0x1B 0x58. Sizes must stay below 0x8000, because the top bit marks an
  // extended length.
  std::string s = {'\x1C', char(record), char(dataset), char(data.size() >> 8), char(data.size() & 0xFF)};
  return s + data;
}
const std::string utf8Marker = ds(1, 90, "\x1B%G");

struct parsed {
  explicit parsed(const std::string& block, uint64_t start = 0, uint64_t length = UINT64_MAX) {
    byteReader r(block);
    // Without a length the range runs from start to the end of the block.
    iptcParse(r.get(), start, length == UINT64_MAX ? block.size() - start : length, &s);
  }
  ~parsed() {
    iptcFreeParsed(&s);
    // iptcFreeParsed leaves slots the parser does not fill, so the rest are released here.
    for (strBlock& b : s.texts) memFreeDA(&b);
  }
  std::u16string slot(uint32_t n) const { return std::u16string(strView(s.texts[n])); }
  iptcStrings s{};
};

TEST(IptcParse, TextsListsAndTheCharacterSet) {
  logCapture log(2);
  // Repeats are handled by dataset: a later title replaces the first, keywords join with CR,
  // persons with CRLF, and datasets 15 and 20 share one category list.
  std::string block = ds(2, 0, std::string("\x00\x04", 2)) + ds(2, 120, "caption line 1\r\nline 2\nline 3") + ds(2, 5, "first title") +
                      ds(2, 5, "second title") + ds(2, 25, "a") + ds(2, 25, "b") + ds(2, 25, "c") +
                      ds(2, 15, "CAT") + ds(2, 20, "supp 1") + ds(2, 20, "supp 2") + ds(2, 118, "Anna") +
                      ds(2, 118, "Ben") + ds(2, 80, "By Line") + ds(2, 101, "K\xf6ln") + ds(2, 200, "ignored") +
                      utf8Marker + ds(2, 90, "K\xc3\xb6ln") + ds(2, 25, "\xc3\xa9t\xc3\xa9") + utf8Marker +
                      ds(1, 90, "other") + ds(2, 95, "back to \xe9");
  parsed p(block);
  EXPECT_EQ(p.slot(iptcCaption), u"caption line 1\rline 2\rline 3");
  EXPECT_EQ(p.slot(iptcObjectName), u"second title");
  EXPECT_EQ(p.slot(iptcKeywords), u"a\rb\rc\rété");
  EXPECT_EQ(p.slot(iptcCategories), u"CAT\rsupp 1\rsupp 2");
  EXPECT_EQ(p.slot(iptcPersons), u"Anna\r\nBen");
  EXPECT_EQ(p.slot(iptcByline), u"By Line");
  EXPECT_EQ(p.slot(iptcCountry), u"Köln");  // 8-bit before the marker
  EXPECT_EQ(p.slot(iptcCity), u"Köln");     // UTF-8 after it
  EXPECT_EQ(p.slot(iptcState), u"back to é");  // 8-bit again after another set
  // The marker occurs twice in the block but is logged once.
  EXPECT_EQ(log.count("iptc: found UTF8 ccs marker. IPTC data appears to be coded in UTF8."), 1u);
  // The marker's bytes 1B 25 47 appear as a little-endian number.
  EXPECT_TRUE(log.has(": 90 : 0x0047251b"));
}

TEST(IptcParse, DatesTimesAndUrgency) {
  // Date and time may come in either order; seconds and zone are dropped. For urgency an
  // out-of-range digit keeps the earlier value, while a letter resets it to 0.
  struct row {
    std::string block;
    rwTime created;
    int16_t urgency;
  } rows[] = {
      {ds(2, 55, "20240229") + ds(2, 60, "133045+0100"), cnvFields2RwTime(2024, 2, 29, 13, 30, 0), 0},
      {ds(2, 60, "133045") + ds(2, 55, "20240229"), cnvFields2RwTime(2024, 2, 29, 13, 30, 0), 0},
      {ds(2, 60, "133045+0100"), 0, 0},                        // a time alone is no date
      {ds(2, 55, "2024022") + ds(2, 60, "1330"), 0, 0},        // wrong lengths
      {ds(2, 55, "20240230"), 0, 0},                           // no calendar date
      {ds(2, 10, "5"), 0, 5},
      {ds(2, 10, "5") + ds(2, 10, "9"), 0, 5},
      {ds(2, 10, "5") + ds(2, 10, "x"), 0, 0},
      {ds(2, 10, "55"), 0, 0},
  };
  for (const row& r : rows) {
    parsed p(r.block);
    EXPECT_EQ(p.s.created, r.created) << r.block;
    EXPECT_EQ(p.s.urgency, r.urgency) << r.block;
  }
}

TEST(IptcParse, WhereTheScanEnds) {
  std::string after = ds(2, 105, "after");
  // The dataset after the gap is the probe: its headline appears only if the scan got that far.
  // Sizes 5,998 and 5,999 test the neighbourhood of the text limit, where the scan must still land
  // on the next dataset.
  struct row {
    const char* what;
    std::string block;
    bool readsAfter;
  } rows[] = {
      {"128 bytes skipped", ds(2, 5, "x") + std::string(128, '\0') + after, true},
      {"200 zero bytes", ds(2, 5, "x") + std::string(200, '\0') + after, false},
      {"an extended length", ds(2, 5, "x") + std::string("\x1C\x02\x05\x80\x04") + "1234" + after, false},
      {"a dataset of 7,000 bytes", ds(2, 5, std::string(7000, 'a')) + after, true},
      {"a dataset of 5,998 bytes", ds(2, 5, std::string(5998, 'b')) + after, true},
      {"a dataset of 5,999 bytes", ds(2, 5, std::string(5999, 'c')) + after, true},
  };
  for (const row& r : rows) {
    parsed p(r.block);
    EXPECT_EQ(p.slot(iptcHeadline) == u"after", r.readsAfter) << r.what;
  }
  parsed big(ds(2, 5, std::string(7000, 'a')));
  // An oversized text is cut to 5997 characters, yet the scan steps over its full length.
  EXPECT_EQ(big.slot(iptcObjectName), std::u16string(5997, u'a'));
}

TEST(IptcParse, TheBlockTheCallerNames) {
  std::string inside = ds(2, 5, "inside") + ds(2, 105, "cut at the end");
  std::string block = std::string(10, 'z') + inside + ds(2, 80, "behind the block");
  // The range ends 4 bytes inside the headline's data, so 10 of its 14 characters remain and the
  // byline behind it is not read.
  parsed p(block, 10, inside.size() - 4);
  EXPECT_EQ(p.slot(iptcObjectName), u"inside");
  EXPECT_EQ(p.slot(iptcHeadline), u"cut at the");
  EXPECT_EQ(strLength(p.s.texts[iptcByline]), 0u);
  parsed truncated(inside.substr(0, inside.size() - 4), 0, inside.size());  // the file ends first
  EXPECT_EQ(truncated.slot(iptcObjectName), u"inside");
  // When the file itself ends inside a dataset, that text is dropped instead of shortened.
  EXPECT_EQ(strLength(truncated.s.texts[iptcHeadline]), 0u);
}

TEST(IptcParse, FreeingReleasesWhatTheParserFills) {
  liveBlocks live;
  {
    iptcStrings s{};
    s.texts[iptcCustomFields] = strFromView(u"kept by its owner");
    byteReader r(ds(2, 5, "t") + ds(2, 118, "p") + ds(2, 25, "k"));
    iptcParse(r.get(), 0, 100, &s);
    iptcParse(r.get(), 0, 100, &s);  // a second parse replaces, and appends the persons
    EXPECT_EQ(std::u16string(strView(s.texts[iptcPersons])), u"p\r\np");
    iptcFreeParsed(&s);
    for (uint32_t i = 0; i <= iptcPersons; ++i) {
      // The custom fields belong to the caller, so freeing the parsed texts must pass them by;
      // that block is the one still counted below.
      if (i == iptcCustomFields) continue;
      EXPECT_EQ(s.texts[i].capacity, 0u) << i;
    }
    EXPECT_EQ(live.delta(), 1);
    memFreeDA(&s.texts[iptcCustomFields]);
  }
  EXPECT_EQ(live.delta(), 0);
  iptcParse(nullptr, 0, 10, nullptr);  // nothing to fill
}

}  // namespace

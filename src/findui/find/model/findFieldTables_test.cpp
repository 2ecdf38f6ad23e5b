// The field and operator tables against the query model's names and the
// find engine's choice of tests.
#include "findui/find/model/findFieldTables.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "search/findEngine.h"
#include "search/queryEngine.h"

namespace {

std::string nameOf(int16_t kind, int16_t code) {
  strBlock s = queryOperatorName(kind, code);
  std::string out;
  for (char16_t c : strView(s)) out += char(c);
  memFreeDA(&s);
  return out;
}

TEST(FindFieldTables, TheListsAsDesigned) {
  EXPECT_EQ(findFieldList().size(), 28u);
  int separators = 0;
  std::set<int16_t> kinds;
  for (const findFieldEntry& f : findFieldList()) {
    if (f.kind < 0) ++separators;
    else kinds.insert(f.kind);
  }
  EXPECT_EQ(separators, 3);
  EXPECT_EQ(kinds.size(), 25u);
  for (int16_t never : {3, 12, 24}) {
    EXPECT_EQ(kinds.count(never), 0u);
    EXPECT_TRUE(findOperatorsOf(never).empty());
  }
  EXPECT_EQ(findOperatorsOf(8).size(), 26u);  // Video, with the entry of option 89 or 83
  EXPECT_EQ(findOperatorsOf(11).size(), 17u);
  EXPECT_EQ(findExifCodeOfOlder(100), 13);
  EXPECT_EQ(findExifCodeOfOlder(5349), 20);
  EXPECT_EQ(findExifCodeOfOlder(22), 22);
}

// The attributes whose tests read the stored metadata records (rating,
// audio, duration, photo, video, IPTC, EXIF, resolution, keywords, persons,
// annotations, and the dates compared with the EXIF and XMP dates): the
// engine keeps slots for them until those tests are built.
bool metadataSlot(int16_t kind, int16_t code) {
  switch (kind) {
    case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 21: case 22: case 23:
      return true;
    case 16:
    case 17:
      return code >= 13 && code <= 16;
    default:
      return false;
  }
}

// Every offered operator has the name of the query model's table and a
// test in the find engine's choice, or is a separator.
TEST(FindFieldTables, EveryOperatorHasItsNameAndATest) {
  std::set<std::string> withoutTest;
  for (const findOperatorEntry& e : findOperatorRows()) {
    if (findIsSeparator(e)) {
      EXPECT_EQ(e.name, nullptr);
      continue;
    }
    EXPECT_EQ(nameOf(e.kind, e.code), e.name) << e.kind << "/" << e.code;
    findCriterion c{};
    c.kind = e.kind;
    c.op = e.code;
    c.valueClass = e.valueClass;
    findTestPair pair{};
    fndeChooseTests(&c, &pair, false);
    if (!pair.entryTest && !pair.recordTest && !metadataSlot(e.kind, e.code))
      withoutTest.insert(std::to_string(e.kind) + "/" + e.name);
  }
  for (const std::string& row : withoutTest) ADD_FAILURE() << "no test: " << row;
}

}  // namespace

/*
 * Runs two tables of cases, one through ispOpeningRect and one through ispPasteConvert; both
 * depend on their arguments alone, so no inspector state is set up.
 */
#include "inspector/ispEntry.h"

#include <gtest/gtest.h>

#include "inspector/ispRecords.h"

namespace {

TEST(InspectorEntry, OpeningRectangle) {
  const ispRect screen{0, 0, 1920, 1080};
  // With the margin of 2 the usable part of screen is 2 to 1918 by 2 to 1078. On the second
  // monitor the default rectangle, 340 wide, moves from 930 to 1922 and ends at 2262.
  struct c {
    ispRect in, area, want;
  } cases[] = {
      {{100, 100, 100, 400}, screen, {930, 44, 1270, 404}},   // width 0
      {{500, 400, 300, 900}, screen, {930, 44, 1270, 404}},   // right left of left
      {{10, 900, 300, 800}, screen, {930, 44, 1270, 404}},    // bottom above top
      {{40, 50, 440, 650}, screen, {40, 50, 440, 650}},       // proper, inside
      {{1800, 1000, 2100, 1300}, screen, {1618, 778, 1918, 1078}},  // pulled in, 2 from the edges
      {{-300, -50, 100, 350}, screen, {2, 2, 402, 402}},
      {{0, 0, 3000, 2000}, screen, {2, 2, 1918, 1078}},     // larger than the work area
      {{100, 100, 100, 400}, {1920, 0, 3200, 1024}, {1922, 44, 2262, 404}},  // a second monitor
  };
  for (const c& x : cases) {
    const ispRect r = ispOpeningRect(x.in, x.area);
    EXPECT_EQ(r, x.want) << x.in.left << "," << x.in.top << " " << r.left << "," << r.top << "," << r.right << ","
                         << r.bottom;
  }
}

TEST(InspectorEntry, PasteConversion) {
  // Blanks before a separator stay, and an empty entry stays as an empty line: "Bob; ; Cy" becomes
  // Bob, an empty line, Cy.
  struct c {
    uint32_t field;
    std::u16string in, want;
  } cases[] = {
      {ispFieldTags, u"a; b, c", u"a\r\nb\r\nc"},
      {2139, u"a;b,c", u"a\r\nb\r\nc"},
      {13, u"x ;y", u"x \r\ny"},
      {2135, u"Ann, Bob; ; Cy", u"Ann\r\nBob\r\n\r\nCy"},
      {2139, u"no separators", u"no separators"},
      {ispFieldComment, u"a; b, c", u"a; b, c"},
      {2000, u"a; b", u"a; b"},
      {ispFieldTags, u"", u""},
  };
  for (const c& x : cases) EXPECT_EQ(ispPasteConvert(x.field, x.in), x.want) << x.field;
}

}  // namespace

/*
 * Checks the rectangle routines as pure computations, comparing results with coordinates worked
 * out beforehand. The clip cases run from a table, and their results must also lie inside the
 * bounds. The aspect fit has its own test because it rewrites its bounds argument as well as
 * returning a rectangle.
 */
#include "system/rectangles.h"

#include <gtest/gtest.h>

namespace {

const uRect kScreen{0, 0, 1920, 1080};

TEST(Rectangles, ClipAndCentre) {
  struct row {
    const char* what;
    uRect r;
    int32_t margin;
    bool centre;
    uRect expected;
  } rows[] = {
      {"moved left and up, 11 to the right and bottom", {1800, 900, 2200, 1200}, 0, false, {1509, 769, 1909, 1069}},
      {"taller than the bounds", {100, -50, 500, 2000}, 0, false, {100, 11, 500, 1069}},
      {"inside stays", {100, 100, 500, 400}, 0, false, {100, 100, 500, 400}},
      {"inside, centred", {100, 100, 500, 400}, 0, true, {760, 390, 1160, 690}},
      {"a top edge inside but within the margin stays", {100, 5, 500, 2005}, 0, false, {100, 11, 500, 1069}},
      {"10 pixels shorter than the bounds ends inside them", {0, 100, 400, 1170}, 0, false, {0, 11, 400, 1069}},
      {"10 pixels narrower than the bounds ends inside them", {300, 0, 2210, 300}, 0, false, {11, 0, 1909, 300}},
  };
  // The row of height 1070 exceeds 1080 - 22 = 1058, so the clip first sets 22 to 1080; the bottom
  // limit of 1069 then moves it to 11 to 1069.
  for (const row& c : rows) {
    SCOPED_TRACE(c.what);
    const uRect got = uClipRect(c.r, kScreen, c.margin, c.centre);
    EXPECT_EQ(got, c.expected) << got.left << "," << got.top << "," << got.right << "," << got.bottom;
    EXPECT_TRUE(uRectInside(got, kScreen));
  }
  EXPECT_EQ(uCenterRect({0, 0, 400, 300}, kScreen), (uRect{760, 390, 1160, 690}));
  // Empty bounds change nothing.
  EXPECT_EQ(uClipRect({5, 5, 9000, 9000}, uRect{0, 0, 0, 0}, 0, false), (uRect{5, 5, 9000, 9000}));
  // These bounds are inverted (width and height -10), which counts as empty just as the all-zero
  // ones do.
  EXPECT_EQ(uCenterRect({5, 5, 50, 50}, uRect{10, 10, 0, 0}), (uRect{5, 5, 50, 50}));
}

TEST(Rectangles, FitKeepingTheAspectStaysInsideTheInsetBoundsWithTheMargin) {
  uRect bounds = kScreen;
  const uRect got = uFitRectKeepAspect({0, 0, 4000, 3000}, &bounds);
  EXPECT_EQ(bounds, (uRect{8, 8, 1912, 1072}));
  // Height-bound: scaled to 1,042 high (the inset height less twice 11), then
  // moved 11 inside the inset bounds' top and left.
  EXPECT_EQ(got.top, 19);
  EXPECT_EQ(got.left, 19);
  EXPECT_EQ(got.bottom, 1061);
  // Both sides are cut to whole pixels, 1389 by 1042 here, so the proportion is only near 4:3.
  EXPECT_NEAR(double(got.width()) / got.height(), 4000.0 / 3000.0, 0.01);
  EXPECT_TRUE(uRectInside(got, bounds));

  uRect small = kScreen;
  EXPECT_EQ(uFitRectKeepAspect({0, 0, 100, 100}, &small), uRect{});
  // Empty bounds return before the inset is applied, so they must come back unchanged.
  uRect none{};
  EXPECT_EQ(uFitRectKeepAspect({0, 0, 4000, 3000}, &none), uRect{});
  EXPECT_EQ(none, uRect{});
}

TEST(Rectangles, EmptyAndWide) {
  EXPECT_TRUE(uRectEmpty({10, 10, 5, 20}));   // inverted
  EXPECT_TRUE(uRectEmpty({0, 0, 10, 0}));     // no height
  EXPECT_FALSE(uRectEmpty({0, 0, 1, 1}));
  EXPECT_TRUE(uRectIsWide({0, 0, 20, 10}));
  EXPECT_FALSE(uRectIsWide({0, 0, 10, 10}));
  // The height of -10 is smaller than the width of 20, so only the emptiness test keeps this from
  // counting as wide.
  EXPECT_FALSE(uRectIsWide({0, 10, 20, 0}));
}

}  // namespace

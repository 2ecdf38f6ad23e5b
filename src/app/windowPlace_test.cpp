/*
 * Checks the correction, the choice of work area and the fit on literal rectangles, so the results
 * don't depend on the screens of the machine.
 */
#include "app/windowPlace.h"

#include <gtest/gtest.h>

// Stands outside the unnamed namespace so that EXPECT_EQ's templates find it by argument-dependent
// lookup; the same holds for PrintTo.
static bool operator==(const optRect& a, const optRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
static void PrintTo(const optRect& r, std::ostream* os) {
  *os << r.left << "," << r.top << " - " << r.right << "," << r.bottom;
}

namespace {

TEST(MainWindowRect, CorrectionsThenTheFitIntoTheScreenThatHoldsIt) {
  const std::vector<optRect> two = {{0, 0, 1920, 1050}, {1920, 0, 3200, 1024}};
  struct row {
    const char* what;
    optRect stored, corrected, placed;
  } rows[] = {
      {"all zero", {0, 0, 0, 0}, {0, 0, 825, 400}, {0, 0, 825, 400}},
      {"left -1: 22, width from it", {-1, 10, 100, 500}, {22, 10, 847, 500}, {22, 10, 847, 500}},
      {"top -5 and a short height", {100, -5, 900, 100}, {100, 22, 900, 422}, {100, 22, 900, 422}},
      {"a usable place stays", {300, 200, 1300, 900}, {300, 200, 1300, 900}, {300, 200, 1300, 900}},
      {"past the right screen's edge", {3000, 100, 3600, 700}, {3000, 100, 3600, 700}, {2598, 100, 3198, 700}},
      {"on a screen that is gone: the nearest", {5000, 2000, 5800, 2600}, {5000, 2000, 5800, 2600},
       {2398, 422, 3198, 1022}},
      {"larger than the screen", {10, 10, 4000, 3000}, {10, 10, 4000, 3000}, {2, 2, 1918, 1048}},
  };
  // For the screen that is gone, the right area is 1800 across and 976 down away, the left one
  // 3080 and 950, so the right one is nearest; the 800 by 600 size is kept and ends 2 short of its
  // edges, at 3198 and 1022.
  for (const row& r : rows) {
    EXPECT_EQ(mainCorrectedRect(r.stored), r.corrected) << r.what;
    EXPECT_EQ(mainWindowRect(r.stored, two), r.placed) << r.what;
  }
}

TEST(MainWindowRect, TheWorkAreaOverlappedMostOrNearest) {
  const std::vector<optRect> two = {{0, 0, 1000, 1000}, {1000, 0, 2000, 1000}};
  // Shares 100 by 100 with the first area and 300 by 100 with the second.
  EXPECT_EQ(mainWorkAreaOf({900, 0, 1300, 100}, two), two[1]);
  EXPECT_EQ(mainWorkAreaOf({-500, 0, -100, 100}, two), two[0]);
  EXPECT_EQ(mainWorkAreaOf({2100, 0, 2300, 100}, two), two[1]);
  EXPECT_EQ(mainWorkAreaOf({5, 5, 6, 6}, {}), (optRect{5, 5, 6, 6}));
}

}  // namespace

// The main window's layout: the splitter bars and their limits, their
// rescaling with the window, the status bar's parts, and dragging a bar on
// an offscreen host with plain widgets as panes.
#include "views/window/windowLayout.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QStatusBar>
#include <memory>

#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "views/window/windowManager.h"

namespace {

// The right and bottom edges are exclusive because the rectangle is built from a size: edges(248,
// 40, 252, 700) is 4 wide and 660 high, and its right() is 251. A QRect made from two corner
// points would come out one pixel larger each way.
QRect edges(int l, int t, int r, int b) { return QRect(QPoint(l, t), QSize(r - l, b - t)); }

// Every expected rectangle in the test below derives from these numbers: a bar reaches 2 pixels to
// either side of its position, so leftBar 250 gives 248 to 252 and rightSplit 300 gives 298 to
// 302.
wmSlotGeometry geometry() {
  wmSlotGeometry g;
  g.width = 1000;
  g.height = 700;
  g.leftBar = 250;
  g.rightBar = 750;
  g.leftSplit = 350;
  g.rightSplit = 300;
  g.toolbarHeight = 40;
  g.statusBarHeight = 20;
  return g;
}

TEST(Splitters, BarRectanglesFollowTheShownPanes) {
  struct row {
    std::vector<uint32_t> emptySlots;
    // Indexed by bar number: 0 and 1 are the left and right vertical bars, 2 and 3 the horizontal
    // ones in the left and right columns. A null QRect means that the bar is not there.
    QRect bars[4];
  } rows[] = {
      {{}, {edges(248, 40, 252, 700), edges(748, 40, 752, 700), edges(0, 348, 248, 352), edges(748, 298, 1000, 302)}},
      // No collections tree: no bar between the left panes.
      {{2}, {edges(248, 40, 252, 700), edges(748, 40, 752, 700), QRect(), edges(748, 298, 1000, 302)}},
      // One right pane: the right bar stays, the right horizontal one goes.
      {{5}, {edges(248, 40, 252, 700), edges(748, 40, 752, 700), edges(0, 348, 248, 352), QRect()}},
      // No right column: neither right bar.
      {{4, 5}, {edges(248, 40, 252, 700), QRect(), edges(0, 348, 248, 352), QRect()}},
      // No toolbar: the vertical bars start at the top.
      {{7}, {edges(248, 0, 252, 700), edges(748, 0, 752, 700), edges(0, 348, 248, 352), edges(748, 298, 1000, 302)}},
  };
  for (const row& r : rows) {
    // A fresh copy for each row, so that the slots emptied for one row don't stay empty for the
    // next.
    wmSlotGeometry g = geometry();
    for (uint32_t s : r.emptySlots) g.empty[s] = true;
    for (int bar = 0; bar < 4; ++bar)
      EXPECT_EQ(wmSplitterRectFor(bar, g), r.bars[bar]) << "bar " << bar << " with " << r.emptySlots.size() << " empty";
  }
  // A number past the last bar gives a null rectangle.
  EXPECT_EQ(wmSplitterRectFor(4, geometry()), QRect());
}

TEST(Splitters, LimitsAreWholeHundredthsOfTheClient) {
  // 1050 / 100 is 10: the shares are taken of 10, not of 10.5.
  EXPECT_EQ(wmSplitterLimitsFor(0, 1050, 700, 70).low, 120);
  EXPECT_EQ(wmSplitterLimitsFor(0, 1050, 700, 70).high, 330);
  // The right bar's limits mirror the left bar's from the right edge, so low and high change
  // places: 1050 - 330 = 720 and 1050 - 120 = 930.
  EXPECT_EQ(wmSplitterLimitsFor(1, 1050, 700, 70).low, 1050 - 330);
  EXPECT_EQ(wmSplitterLimitsFor(1, 1050, 700, 70).high, 1050 - 120);
  for (int bar : {2, 3}) {
    // The horizontal bars run from 25 to 75 hundredths of the height, shifted down by the last
    // argument. 799 / 100 is 7, which gives 70 + 175 = 245 and 70 + 525 = 595.
    EXPECT_EQ(wmSplitterLimitsFor(bar, 1050, 799, 70).low, 70 + 7 * 25);
    EXPECT_EQ(wmSplitterLimitsFor(bar, 1050, 799, 70).high, 70 + 7 * 75);
  }
}

// Widths and heights follow different rules. Shrinking to 900 keeps the 250 pixels right of the
// right bar (900 - 250 = 650), while growing to 1200 keeps its three quarters (900). A height
// change is added as it is: 60 more pixels turn 350 into 410 and 300 into 360.
TEST(Splitters, BarsFollowTheWindowsSize) {
  const wmBars bars{250, 350, 750, 300};
  struct row {
    const char* what;
    QSize from, to;
    wmBars expect;
  } rows[] = {
      {"shrinking keeps the right column's width", {1000, 700}, {900, 700}, {225, 350, 650, 300}},
      {"growing keeps the right bar's share", {1000, 700}, {1200, 700}, {300, 350, 900, 300}},
      {"taller moves both horizontal bars", {1000, 700}, {1000, 760}, {250, 410, 750, 360}},
      {"the same size changes nothing", {1000, 700}, {1000, 700}, bars},
  };
  for (const row& r : rows) EXPECT_EQ(wmRescaleBars(bars, r.from, r.to), r.expect) << r.what;
  // A left bar at a fifth of the width or less stays where it is.
  EXPECT_EQ(wmRescaleBars({200, 350, 750, 300}, {1000, 700}, {1500, 700}).left, 200);
  // One pixel over a fifth of 1000 is enough to scale, and the result is cut to a whole pixel: 201
  // * 1500 / 1000 = 301.5 becomes 301.
  EXPECT_EQ(wmRescaleBars({201, 350, 750, 300}, {1000, 700}, {1500, 700}).left, 301);
  // No size to rescale from: nothing moves.
  EXPECT_EQ(wmRescaleBars(bars, {0, 0}, {1200, 800}), bars);
}

TEST(Splitters, StatusBarPartsSpreadOverTheCentreOrTheWholeWidth) {
  // With -1 there is no right bar to stop at, and the fourth part ends at 800 of 1000. With 750
  // below, the fourth part ends exactly at the bar. In both cases the last end is -1, which lets
  // the fifth part run to the right edge.
  const wmStatusParts whole = wmStatusPartsFor(1000, 200, -1);
  EXPECT_EQ(std::vector<int>(whole.ends, whole.ends + 5), (std::vector<int>{200, 466, 600, 800, -1}));
  const wmStatusParts centre = wmStatusPartsFor(1000, 200, 750);
  EXPECT_EQ(std::vector<int>(centre.ends, centre.ends + 5), (std::vector<int>{200, 383, 612, 750, -1}));
}

// A main window with plain widgets in slots 1, 2, 3 and 8.
class Host : public ::testing::Test {
 protected:
  std::unique_ptr<QMainWindow> main_;
  // Belongs to main_ as its central widget, and the panes belong to it as children, so resetting
  // main_ deletes them all and these pointers must not be used afterwards.
  QWidget* host_ = nullptr;
  QWidget* panes_[4] = {};

  void SetUp() override {
    main_ = std::make_unique<QMainWindow>();
    host_ = new QWidget;
    main_->setCentralWidget(host_);
    main_->resize(1000, 700);
    // Written for each test, so that a bar dragged in one test is not the starting place in the
    // next.
    optSetInt(prfMainWndLeftBarPos, 250);
    optSetInt(prfMainWndRightBarPos, 750);
    optSetInt(prfMainWndLeftHrzBarPos, 350);
    optSetInt(prfMainWndRightHrzBarPos, 300);
    optSetRect(prfMainWndBB, optRect{});
    optSetRect(prfMainWndBBM, optRect{});
    wmSetSlotHost(host_);
    wmInit(main_.get());
    const uint32_t where[4] = {slotCatalogTree, slotCollections, slotCentre, slotStatusBar};
    for (int i = 0; i < 4; ++i) {
      panes_[i] = i == 3 ? new QStatusBar(host_) : new QWidget(host_);
      // The three plain panes share one pane id, so a lookup by that id would find only the last
      // one added. The tests reach them by slot or through panes_.
      wmAddWindow(i == 3 ? vkStatusBar : vkInfoBar, i == 3 ? paneStatusBar : paneInfoBar, where[i], panes_[i], 0, 0, 0);
    }
    // With 4 and 5 empty there is no right column, and with 7 empty no toolbar, which leaves bars
    // 0 and 2 to drag.
    for (uint32_t s : {4u, 5u, 7u, 9u, 10u}) wmSetSlotEmpty(s, 1);
    main_->show();
    // Lets the show and resize events arrive first, so that the layout works with the host's real
    // size.
    QApplication::processEvents();
    wmLayout();
  }
  void TearDown() override {
    // The table and the slot host let go of the widgets before main_ deletes them.
    wmFree();
    wmSetSlotHost(nullptr);
    main_.reset();
  }
  // Calls the splitter's handlers directly instead of posting events, so each step has taken
  // effect when the call returns.
  static void mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    if (type == QEvent::MouseMove)
      wmSplitterMouseMove(at, buttons);
    else
      wmSplitterMouseButton(type == QEvent::MouseButtonPress, at);
  }
};

TEST_F(Host, DraggingABarStopsAtItsLimitAndTheReleaseLeavesIt) {
  const int width = host_->width();
  // The left bar's upper limit computed from the host's actual width: 330 when it is 1000 wide.
  const int high = (width / 100) * 33;
  ASSERT_EQ(wmSplitterHit(QPoint(250, 200), nullptr), 0);
  bool horizontal = true;
  EXPECT_EQ(wmSplitterHit(QPoint(252, 200), &horizontal), 0) << "edges included";
  EXPECT_FALSE(horizontal);
  EXPECT_EQ(wmSplitterHit(QPoint(100, 350), &horizontal), 2);
  EXPECT_TRUE(horizontal);
  EXPECT_EQ(wmSplitterHit(QPoint(500, 200), nullptr), -1);

  mouse(QEvent::MouseButtonPress, QPoint(250, 200), Qt::LeftButton);
  EXPECT_TRUE(wmSplitterDragging());
  mouse(QEvent::MouseMove, QPoint(high - 10, 200), Qt::LeftButton);
  EXPECT_EQ(optGetInt(prfMainWndLeftBarPos), uint32_t(high - 10));
  // The bar's 4 pixel gap lies between the panes: with the bar at 320 the tree ends at 318 and the
  // centre starts at 322. The + 1 is needed because QRect::right() is the last pixel inside.
  EXPECT_EQ(panes_[0]->geometry().right() + 1, high - 12) << "the tree follows the bar";
  EXPECT_EQ(panes_[2]->geometry().left(), high - 8);
  // A move beyond the limit is ignored rather than cut to it: the bar stays at high - 10 and
  // doesn't advance to high.
  mouse(QEvent::MouseMove, QPoint(high + 40, 200), Qt::LeftButton);
  EXPECT_EQ(optGetInt(prfMainWndLeftBarPos), uint32_t(high - 10)) << "past the limit the bar stays";
  mouse(QEvent::MouseButtonRelease, QPoint(high + 40, 200), Qt::NoButton);
  EXPECT_FALSE(wmSplitterDragging());
  EXPECT_EQ(optGetInt(prfMainWndLeftBarPos), uint32_t(high - 10)) << "released over empty space";
  EXPECT_EQ(wmSplitterHit(QPoint(high - 10, 200), nullptr), 0);
}

// A drag of the left bar released over the gap of the bar below the tree
// moves only the dragged bar; the other keeps its stored place.
TEST_F(Host, AReleaseOverAnotherBarMovesOnlyTheDraggedOne) {
  const int low = (host_->width() / 100) * 12;
  const int lowerLeft = int(optGetInt(prfMainWndLeftHrzBarPos));
  mouse(QEvent::MouseButtonPress, QPoint(250, 200), Qt::LeftButton);
  mouse(QEvent::MouseMove, QPoint(low + 30, 200), Qt::LeftButton);
  // Guards the premise: if this point missed bar 2, the release below would prove nothing about
  // it.
  ASSERT_EQ(wmSplitterHit(QPoint(low + 20, lowerLeft + 1), nullptr), 2) << "the release point lies on bar 2";
  mouse(QEvent::MouseButtonRelease, QPoint(low + 20, lowerLeft + 1), Qt::NoButton);
  EXPECT_EQ(optGetInt(prfMainWndLeftHrzBarPos), uint32_t(lowerLeft)) << "bar 2 was not dragged";
  EXPECT_EQ(optGetInt(prfMainWndLeftBarPos), uint32_t(low + 20)) << "bar 0 takes the release point";

  // The second drag has to start where the first one left the bar, or the press would not take
  // hold of it.
  mouse(QEvent::MouseButtonPress, QPoint(low + 20, 200), Qt::LeftButton);
  mouse(QEvent::MouseMove, QPoint(low + 5, 200), Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, QPoint(low - 30, lowerLeft), Qt::NoButton);
  EXPECT_EQ(optGetInt(prfMainWndLeftHrzBarPos), uint32_t(lowerLeft));
  EXPECT_EQ(optGetInt(prfMainWndLeftBarPos), uint32_t(low + 5)) << "past its limit the last move holds";
}

TEST_F(Host, HidingTheLowerLeftPaneLetsTheTreeReachTheStatusBar) {
  ASSERT_FALSE(wmSplitterRect(2).isEmpty());
  // The window number is looked up while the pane is still shown, since wmWindowInSlot passes over
  // hidden records.
  wmShowWindow(wmWindowInSlot(slotCollections), nullptr, false);
  wmSetSlotEmpty(slotCollections, 1);
  wmLayout();
  EXPECT_TRUE(wmSplitterRect(2).isEmpty());
  EXPECT_EQ(panes_[0]->geometry().bottom() + 1, panes_[3]->geometry().top());
  // No right column: the status bar's parts spread over the whole width.
  const QVariantList ends = panes_[3]->property("partEnds").toList();
  ASSERT_EQ(ends.size(), 5);
  EXPECT_EQ(ends[4].toInt(), -1);
  // The stored right bar is still 750, so an end beyond it shows that the bar was not used for the
  // spread.
  EXPECT_GT(ends[3].toInt(), 750);
  EXPECT_EQ(wmStatusPartAt(0), 0);
  EXPECT_EQ(wmStatusPartAt(host_->width() - 1), 4);
}

TEST_F(Host, ResizingRescalesTheBarsAndTheClampKeepsThemInside) {
  optSetInt(prfMainWndLeftBarPos, 320);
  wmLayout();
  main_->resize(800, 700);
  QApplication::processEvents();
  wmLayout();
  // 320 of 1000 becomes 256 of 800: inside the limits of 800 (96 to 264).
  EXPECT_EQ(optGetInt(prfMainWndLeftBarPos), uint32_t(host_->width() * 320 / 1000));
  // Unlike a drag past the limit, a stored value outside the limits is pulled to the nearest one
  // by the layout: 5 becomes 8 * 12 = 96 at a width of 800.
  optSetInt(prfMainWndLeftBarPos, 5);
  wmLayout();
  EXPECT_EQ(optGetInt(prfMainWndLeftBarPos), uint32_t((host_->width() / 100) * 12)) << "clamped to its limit";
  // The window rectangle of the normal window is kept.
  const optRect kept = optGetRect(prfMainWndRect);
  EXPECT_EQ(kept.right - kept.left, main_->frameGeometry().width());
}

}  // namespace

namespace {

TEST_F(Host, MaximisingAndRestoringBringBackEachStatesBars) {
  const QSize normal = host_->size();
  main_->showMaximized();
  QApplication::processEvents();
  // Without a real change of size there would be no second set of bars to tell from the first.
  if (!main_->isMaximized() || host_->size() == normal) GTEST_SKIP() << "the platform does not maximise";
  wmLayout();
  const uint32_t maxLeft = optGetInt(prfMainWndLeftBarPos);
  optSetInt(prfMainWndLeftBarPos, maxLeft + 20);  // the user moves it while maximised
  wmLayout();
  main_->showNormal();
  QApplication::processEvents();
  wmLayout();
  EXPECT_EQ(optGetInt(prfMainWndLeftBarPos), 250u) << "the normal window's bars";
  main_->showMaximized();
  QApplication::processEvents();
  wmLayout();
  EXPECT_EQ(optGetInt(prfMainWndLeftBarPos), maxLeft + 20) << "the maximised window's bars";
}

}  // namespace

namespace {

TEST(Fit, ARectangleOffTheScreenComesOntoItsWorkArea) {
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const QRect area = screen->availableGeometry();
  // Sticks out by 249 pixels on the right and 159 at the bottom, so it has to move both ways. The
  // size check below shows that it is moved and not shrunk.
  const QRect off(area.right() - 50, area.bottom() - 40, 300, 200);
  const QRect fitted = wmFitRect(off, nullptr, true);
  EXPECT_TRUE(area.contains(fitted)) << fitted.x() << "," << fitted.y();
  EXPECT_EQ(fitted.size(), off.size());
  const QRect inside(area.left() + 10, area.top() + 10, 100, 100);
  EXPECT_EQ(wmFitRect(inside, nullptr, true), inside);
  QWidget w;
  w.setGeometry(off);
  w.show();
  QApplication::processEvents();
  // Goes in as the wanted rectangle and comes back as the one the window got, frame included.
  QRect kept = off;
  wmFitOnScreen(&w, &kept);
  EXPECT_TRUE(area.contains(w.frameGeometry()));
  EXPECT_EQ(kept, w.frameGeometry());
}

}  // namespace

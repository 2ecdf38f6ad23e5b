/*
 * Checks the placement functions on real widgets: the rectangle conversion, the monitor lookup,
 * moves of a child inside its parent, centring over a reference, and the limit on window texts.
 * The centring test also counts log lines, which tell a move from a refusal.
 */
#include "uiservices/windowPlacement.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "logCapture.h"
#include "qtAnswers.h"
#include "strBlocks.h"

namespace {

TEST(WindowPlacement, QRectConversionKeepsRightAndBottomAsEdges) {
  const uRect r{10, 20, 110, 70};
  const QRect q = toQRect(r);
  // QRect::right() is left + width - 1, here 109; the conversion back must add the width to get
  // 110 again.
  EXPECT_EQ(q.width(), 100);
  EXPECT_EQ(q.height(), 50);
  EXPECT_EQ(fromQRect(q), r);
}

TEST(WindowPlacement, OneMonitorGivesTheScreenWhateverTheRectangle) {
  const QRect g = QGuiApplication::primaryScreen()->geometry();
  for (const uRect& r : {uRect{}, uRect{5000, 5000, 5100, 5100}})
    EXPECT_EQ(uMonitorRect(r, nullptr, true), (uRect{0, 0, g.width(), g.height()}));
}

TEST(WindowPlacement, MoveShiftAndPlaceChildrenInTheirParentsCoordinates) {
  QWidget parent;
  parent.resize(600, 400);
  QWidget child(&parent);
  child.setGeometry(50, 40, 100, 30);
  parent.show();
  // Keeping every value still maps the child to the screen and back and sets the result, so this
  // also shows that the two mappings cancel out.
  uMoveWindowTo(&child, -1, -1, -1, -1);
  EXPECT_EQ(child.geometry(), QRect(50, 40, 100, 30));
  EXPECT_TRUE(child.isVisible());
  uMoveWindowTo(&child, 70, -1, 120, -1);
  EXPECT_EQ(child.geometry(), QRect(70, 40, 120, 30));
  // Down 5, right -10, height +2, width +4: left 70 - 10, top 40 + 5, size 124 x 32.
  uShiftWindow(&child, 5, -10, 2, 4);
  EXPECT_EQ(child.geometry(), QRect(60, 45, 124, 32));
  EXPECT_EQ(uGetRectInParent(&child, &parent), (uRect{60, 45, 184, 77}));

  uRect offsets{10, 0, 0, 0};
  EXPECT_TRUE(uPlaceWindow(&child, &offsets, true, true, false));
  EXPECT_EQ(offsets, (uRect{70, 45, 194, 77}));  // the new absolute rectangle
  EXPECT_EQ(child.geometry(), QRect(70, 45, 124, 32));
}

TEST(WindowPlacement, CentreOverTheReferenceUnlessTheWindowReachesBeyondIt) {
  QWidget reference;
  reference.setGeometry(100, 100, 800, 600);
  QWidget dialog;
  dialog.setGeometry(200, 200, 200, 100);
  reference.show();
  dialog.show();
  testui::pumpUntil([&] { return dialog.isVisible() && reference.isVisible(); });
  logCapture log(2);
  uCenterWindow(&dialog, &reference);
  const QPoint offset = dialog.frameGeometry().center() - reference.frameGeometry().center();
  // The sum of both axes' differences; the slack allows for halves lost in whole-pixel centring.
  EXPECT_LE(offset.manhattanLength(), 2);
  EXPECT_EQ(log.count("destRect: "), 1u);
  // Reaching below the reference: left where it is, with the two lines.
  dialog.move(300, 650);
  // Leaving frames aside, the dialog's bottom is now 650 + 100 = 750, below the reference's 100 +
  // 600 = 700.
  const QPoint before = dialog.frameGeometry().topLeft();
  uCenterWindow(&dialog, &reference);
  EXPECT_EQ(dialog.frameGeometry().topLeft(), before);
  EXPECT_EQ(log.count("myRect1: "), 1u);
  EXPECT_EQ(log.count("myRect2: "), 1u);
}

TEST(WindowPlacement, WindowTextsStopAt2047Characters) {
  QWidget w;
  uSetWindowTextW(&w, strFromView(std::u16string(5000, u'x')), true);
  EXPECT_EQ(w.windowTitle().size(), 2047);
  ownedBlock back(uGetWindowTextW(&w));
  // The setter has already cut the title, so this shows that a text at the limit comes back whole,
  // not that the getter shortens one.
  EXPECT_EQ(strLength(back.s), 2047u);
  w.setWindowTitle(QString());
  ownedBlock empty(uGetWindowTextW(&w));
  // An empty title must still give an allocated block, not a null one.
  EXPECT_NE(empty.s.data, nullptr);
  EXPECT_FALSE(uIsMaximized(&w));
}

}  // namespace

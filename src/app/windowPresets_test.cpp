// The window arrangements of the debug menu's "Window Sizes" popup and the
// Window submenu's "Reset window layout", driven through the main window:
// which of them keep the stored bars and which rescale them to the new size,
// where "photo mode" puts the floating panes, and the keys of the reset.
#include "app/windowPresets.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <algorithm>

#include "app/mainFind.h"
#include "findui/find/findWindows.h"
#include "search/findEngine.h"
#include "inspector/ispInstall.h"
#include "inspector/window/ispPane.h"
#include "inspector/window/ispWindow.h"
#include "shell_test.h"
#include "uiservices/keyTracker.h"
#include "uiservices/menus.h"
#include "uiservices/windowPlacement.h"
#include "views/window/windowLayout.h"
#include "views/window/windowManager.h"

namespace {

QRect rectOf(const optRect& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); }

class presets : public shell {
 protected:
  void SetUp() override {
    shell::SetUp();
    mainStartFindWindows();
    mainRegisterFind();
    fndeRegisterHooks();
    ispInstall();
    ispRegisterPane();
    keyTrackerInstall();
  }
  void TearDown() override {
    fndeShutdownFinds(10000);
    for (uint32_t id : findWndIds()) findWndClose(id, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fndeFreeFindContexts();
    shell::TearDown();
  }
  static wmBars storedBars() {
    return wmBars{int(optGetInt(prfMainWndLeftBarPos)), int(optGetInt(prfMainWndLeftHrzBarPos)),
                  int(optGetInt(prfMainWndRightBarPos)), int(optGetInt(prfMainWndRightHrzBarPos))};
  }
};

// The presets that float the panes lay out with the bars they stored re-read
// and rescaled to the placed size; those that dock them keep the stored bars
// through the placing.
TEST_F(presets, TheFloatingPresetsRescaleTheirBarsAndTheOthersKeepThem) {
  auto w = started();
  w->show();
  ASSERT_EQ(mainOnCommand(47005), 1);
  ASSERT_EQ(settled(w.get(), QSize(996, 660)), QSize(996, 660));
  EXPECT_EQ(storedBars(), (wmBars{208, 380, 716, 380})) << "47005 keeps set B's bars";

  struct row {
    uint32_t command;
    QSize size;      // the main window's frame after the placing
    int leftBar;     // the left bar the command stores before placing
    bool rescaled;
  };
  const row rows[] = {
      {47004, QSize(825, 400), 256, true},
      {47001, QSize(600, 400), 150, false},
      {47007, QSize(978, 461), 208, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.command);
    // 47001 stores nothing: its bar is put within the limits of its size first.
    if (r.command == 47001) optSetInt(prfMainWndLeftBarPos, uint32_t(r.leftBar));
    const QSize before = wmLastClientRect().size();
    ASSERT_EQ(mainOnCommand(r.command), 1);
    ASSERT_EQ(settled(w.get(), r.size), r.size);
    const QSize after = wmLastClientRect().size();
    ASSERT_NE(before.width(), after.width()) << "the client's width changed";
    // Rescaled, then kept within the bar's limits at the new size.
    const wmBarLimits lim = wmSplitterLimitsFor(0, after.width(), after.height(), 0);
    const int want =
        r.rescaled ? std::clamp(wmRescaleBars(wmBars{r.leftBar, 0, 0, 0}, before, after).left, lim.low, lim.high)
                   : r.leftBar;
    if (r.rescaled) {
      ASSERT_NE(want, r.leftBar) << "the case shows a rescale";
    }
    EXPECT_EQ(int(optGetInt(prfMainWndLeftBarPos)), want);
  }
}

// "photo mode" floats the find pane and the inspector at its rectangles and
// stores the RorOdoved's; with the find pane closed the other presets store
// the find rectangle and leave the pane alone.
TEST_F(presets, PhotoModePlacesTheFloatingPanes) {
  auto w = started();
  w->show();
  // With the find pane closed a docking preset stores the find rectangle and
  // leaves the pane closed.
  ASSERT_EQ(wmPaneShown(nullptr, paneFind), 0);
  ASSERT_EQ(mainOnCommand(47001), 1);
  settled(w.get(), QSize(600, 400));
  EXPECT_EQ(wmPaneShown(nullptr, paneFind), 0);
  EXPECT_EQ(rectOf(optGetRect(prfFindWinRect)), QRect(22, 22, 600, 400));

  ASSERT_EQ(mainOnCommand(47007), 1);
  settled(w.get(), QSize(978, 461));
  QWidget* find = wmPaneWindowHandle(paneFind, 0);
  ASSERT_NE(find, nullptr);
  EXPECT_TRUE(find->isWindow());
  // The find window is as least as wide as its controls need.
  EXPECT_EQ(find->frameGeometry().topLeft(), QPoint(122, 513));
  EXPECT_EQ(find->frameGeometry().bottom(), 938);
  EXPECT_GE(find->frameGeometry().width(), 909 - 122);
  ispWindow* inspector = ispWindowObject();
  ASSERT_NE(inspector, nullptr);
  EXPECT_TRUE(inspector->isWindow());
  EXPECT_EQ(inspector->frameGeometry(), QRect(QPoint(1170, 22), QPoint(1511, 954)));
  EXPECT_EQ(rectOf(optGetRect(prfRorOdovedWinRect)), QRect(QPoint(720, 329), QPoint(1206, 800)));
  EXPECT_EQ(rectOf(optGetRect(prfFindWinRect)), QRect(22, 22, 600, 400));

  // A docking preset docks both again.
  ASSERT_EQ(mainOnCommand(47001), 1);
  settled(w.get(), QSize(600, 400));
  EXPECT_FALSE(ispWindowObject()->isWindow());
  EXPECT_FALSE(wmPaneWindowHandle(paneFind, 0) && wmPaneWindowHandle(paneFind, 0)->isWindow());
}

// Ctrl+Shift+W resets the layout and then fits the window onto the screen;
// Ctrl+W only resets it, placing the window at the stored rectangle whether
// it fits or not. Both through the installed keys, with the debug menu
// hidden, from a window that went off every screen.
TEST_F(presets, CtrlShiftWFitsTheWindowOntoTheScreenAndCtrlWDoesNot) {
  optSetBool(prfShowDebugMenu, 0);
  auto w = started();
  w->show();
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get(), 20000));
  const QRect screen = w->screen()->availableGeometry();
  auto offScreen = [&] {
    w->move(-5000, -5000);
    testui::pumpUntil([&] { return w->frameGeometry().left() < -1000; }, 2000);
  };
  offScreen();
  QTest::keyClick(w.get(), Qt::Key_W, Qt::ControlModifier);
  settled(w.get(), QSize(996, 660));
  EXPECT_EQ(optGetInt(prfMainWndLeftBarPos), 208u) << "the layout was reset";
  EXPECT_EQ(w->frameGeometry(), QRect(22, 22, 996, 660)) << "Ctrl+W places, it does not fit";

  offScreen();
  QTest::keyClick(w.get(), Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
  testui::pumpUntil([&] { return screen.contains(w->frameGeometry()); }, 3000);
  EXPECT_TRUE(screen.contains(w->frameGeometry())) << "Ctrl+Shift+W fits it onto " << screen.width() << "x"
                                                   << screen.height();
  if (screen.contains(QRect(22, 22, 996, 660))) std::cout << "the screen holds the reset layout whole\n";
  EXPECT_EQ(keyTrackerModifiers(), 0u) << "nothing held after the keys";
}

// "photo mode" chosen in the debug menu's "Window Sizes" over a catalog of
// corpus photos, then Ctrl+Shift+W: the two looks saved for the eye.
TEST_F(presets, PhotoModeFromTheDebugMenuAndBack) {
  const std::string folder = corpusPhotoCopies();
  if (folder.empty()) GTEST_SKIP() << "no corpus";
  optSetBool(prfShowDebugMenu, 1);
  auto w = started();
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get(), 20000));
  ASSERT_TRUE(catalogOf(w.get(), folder).isValid());
  QMenu* sizes = nullptr;
  for (QAction* top : w->menuBar()->actions())
    if (top->menu() && top->text() == "Debug")
      for (QAction* a : top->menu()->actions())
        if (a->menu() && a->text() == "Window Sizes") sizes = a->menu();
  ASSERT_NE(sizes, nullptr);
  QAction* photo = uiMenuFind(sizes, 47007);
  ASSERT_NE(photo, nullptr);
  EXPECT_EQ(photo->text(), "photo mode");
  photo->trigger();
  settled(w.get(), QSize(978, 461));
  EXPECT_TRUE(ispWindowObject()->isWindow());
  testui::saveScreenshot(w.get(), "windowPresetPhotoMode");
  if (ispWindowObject()) testui::saveScreenshot(ispWindowObject(), "windowPresetPhotoModeInspector");

  QTest::keyClick(w.get(), Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
  settled(w.get(), w->frameGeometry().size());
  EXPECT_FALSE(ispWindowObject()->isWindow()) << "docked again";
  EXPECT_EQ(optGetInt(prfMainWndLeftBarPos), 208u);
  testui::saveScreenshot(w.get(), "windowPresetAfterCtrlShiftW");
}

}  // namespace

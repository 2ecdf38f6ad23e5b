// The window arrangements of the debug menu's "Window Sizes" popup and the
// Window submenu's "Reset window layout", driven through the main window:
// which of them keep the stored bars and which rescale them to the new size,
// where "photo mode" puts the floating panes, and the keys of the reset.
#include "app/windowPresets.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>

#include "findui/find/findWindows.h"
#include "inspector/ispInstall.h"
#include "inspector/window/ispPane.h"
#include "inspector/window/ispWindow.h"
#include "shell_test.h"
#include "uiservices/keyTracker.h"
#include "uiservices/windowPlacement.h"
#include "views/window/windowLayout.h"
#include "views/window/windowManager.h"

namespace {

class presets : public shell {
 protected:
  void SetUp() override {
    shell::SetUp();
    ispInstall();
    ispRegisterPane();
    keyTrackerInstall();
  }
  // Waits for the window to take the size and for the layouts it brings.
  static QSize settled(QWidget* w, QSize want) {
    testui::pumpUntil([&] { return w->frameGeometry().size() == want; }, 3000);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 400) QCoreApplication::processEvents();
    return w->frameGeometry().size();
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
    const int want = r.rescaled ? wmRescaleBars(wmBars{r.leftBar, 0, 0, 0}, before, after).left : r.leftBar;
    if (r.rescaled) ASSERT_NE(want, r.leftBar) << "the case shows a rescale";
    EXPECT_EQ(int(optGetInt(prfMainWndLeftBarPos)), want);
  }
}

// "photo mode" floats the find pane and the inspector at its rectangles and
// stores the RorOdoved's; with the find pane closed the other presets store
// the find rectangle and leave the pane alone.
TEST_F(presets, PhotoModePlacesTheFloatingPanes) {
  auto w = started();
  w->show();
  ASSERT_EQ(mainOnCommand(47007), 1);
  settled(w.get(), QSize(978, 461));
  QWidget* find = wmPaneWindowHandle(paneFind, 0);
  ASSERT_NE(find, nullptr);
  EXPECT_TRUE(find->isWindow());
  EXPECT_EQ(fromQRect(find->frameGeometry()), (uRect{122, 513, 909, 939}));
  ispWindow* inspector = ispWindowObject();
  ASSERT_NE(inspector, nullptr);
  EXPECT_TRUE(inspector->isWindow());
  EXPECT_EQ(fromQRect(inspector->frameGeometry()), (uRect{1170, 22, 1512, 955}));
  EXPECT_EQ(optGetRect(prfRorOdovedWinRect), (optRect{720, 329, 1207, 801}));
  EXPECT_EQ(optGetRect(prfFindWinRect), (optRect{22, 22, 622, 422}));

  // Back to the docked layout: the find pane closed, its rectangle stored.
  ASSERT_EQ(mainOnCommand(47001), 1);
  settled(w.get(), QSize(600, 400));
  EXPECT_EQ(optGetBool(prfFindIsOpen), 0);
  EXPECT_EQ(wmPaneShown(nullptr, paneFind), 0);
  EXPECT_EQ(optGetRect(prfFindWinRect), (optRect{22, 22, 622, 422}));
  EXPECT_FALSE(ispWindowObject()->isWindow()) << "the inspector is docked again";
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

}  // namespace

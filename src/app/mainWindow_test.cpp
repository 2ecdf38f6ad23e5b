#include "app/mainWindow.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMenu>

#include "qtAnswers.h"
#include "system/fileTypeEngine.h"
#include "system/uiServices.h"
#include "uiservices/appEvents.h"
#include "uiservices/display.h"
#include "uiservices/menus.h"

namespace {

uint32_t g_seen = 0;
int64_t record(appEvent& e) {
  g_seen = e.number();
  return 0;
}

TEST(MainWindow, IsTheMainWindowAndHandsAppEventsPostedToItToTheDispatchEntry) {
  appEventsInstall();
  setAppEventHandler(record);
  {
    mainWindow w(optRect{0, 0, 800, 600});
    EXPECT_EQ(mainWnd(), &w);
    // The File menu holds the import and the export.
    auto* file = w.findChild<QMenu*>(QStringLiteral("menuFile"));
    ASSERT_NE(file, nullptr);
    EXPECT_NE(uiMenuFind(file, 40037), nullptr);
    EXPECT_NE(uiMenuFind(file, 40012), nullptr);
    QCoreApplication::postEvent(&w, new appEvent(32771, nullptr, 0));
    ASSERT_TRUE(testui::pumpUntil([] { return g_seen == 32771; }));
  }
  EXPECT_EQ(mainWnd(), nullptr);
  setAppEventHandler(nullptr);
  ftRelease();  // the engine start-up's
}

// The commands that write into the selection's files reach the write-back:
// with nothing selected each list operation refuses, and all but the file
// dates (which report through their own box) beep.
TEST(MainWindow, WriteBackCommandsAreHandled) {
  static int beeps = 0;
  uiServices u{};
  u.beep = [](uint32_t) { ++beeps; };
  setUiServices(&u);
  for (uint16_t c : {40950, 40954, 40960, 40964}) EXPECT_EQ(mainOnCommand(c), 1) << c;
  EXPECT_EQ(beeps, 0);
  for (uint16_t c : {47421, 40178, 45333, 45338, 40956, 40957, 40958}) EXPECT_EQ(mainOnCommand(c), 1) << c;
  EXPECT_EQ(beeps, 7);
  setUiServices(nullptr);
}

// The commands that make or change the selection's files are handled here:
// with nothing selected the export and the geotags do nothing, and the IPTC
// recoding and the audio extraction sound the failure.
TEST(MainWindow, FileToolCommandsAreHandled) {
  dspClearBeeps();
  for (uint16_t c : {40051, 40047, 40052, 44016, 47422}) EXPECT_EQ(mainOnCommand(c), 1) << c;
  EXPECT_TRUE(dspBeepsRequested().empty());
  for (uint16_t c : {47423, 47424, 47425}) EXPECT_EQ(mainOnCommand(c), 1) << c;
  EXPECT_EQ(dspBeepsRequested(), (std::vector<uint32_t>(3, dspSystemSoundAsterisk)));
  dspClearBeeps();
}

}  // namespace

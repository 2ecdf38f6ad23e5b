#include "app/mainWindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>

#include "qtAnswers.h"
#include "system/fileTypeEngine.h"
#include "uiservices/appEvents.h"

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
    // The File menu's import and export commands with their keys.
    for (const auto& [name, key] : {std::pair{"command40037", "Ctrl+P"}, std::pair{"command40012", "Ctrl+E"}}) {
      auto* a = w.findChild<QAction*>(QString::fromLatin1(name));
      ASSERT_NE(a, nullptr) << name;
      EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(key))) << name;
    }
    QCoreApplication::postEvent(&w, new appEvent(32771, nullptr, 0));
    ASSERT_TRUE(testui::pumpUntil([] { return g_seen == 32771; }));
  }
  EXPECT_EQ(mainWnd(), nullptr);
  setAppEventHandler(nullptr);
  ftRelease();  // the engine start-up's
}

}  // namespace

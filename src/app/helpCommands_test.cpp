// The Help menu's pages, its documentation and the events log opened as a
// user opens them, through the menu's entries, with a recording opener in
// place of the desktop's; and View › Show ToolTips.
#include "app/helpCommands.h"

#include <QMenu>

#include "frame/mainMenu/mainMenuState.h"
#include "loopbackHttp.h"
#include "recordingOpener.h"
#include "shell_test.h"
#include "system/debug.h"
#include "system/systemInfo.h"
#include "uiservices/updateCheck.h"

#include <QLabel>

namespace {


// The entry of the Help or View menu, triggered after the menu was opened
// (which sets its entries' states).
void choose(mainWindow* w, const char* menu, uint32_t command) {
  auto* m = w->findChild<QMenu*>(menu);
  ASSERT_NE(m, nullptr) << menu;
  emit m->aboutToShow();
  QAction* entry = uiMenuFind(m, command);
  ASSERT_NE(entry, nullptr) << command;
  ASSERT_TRUE(entry->isEnabled()) << command;
  entry->trigger();
}

// Each page of the Help menu opens its https address (the mail its mailto:
// address); Documentation opens the readme found beside the program and
// nothing without it; Show logfile opens the events log while logging is on.
TEST_F(shell, TheHelpMenuOpensItsPagesTheDocumentationAndTheLogfile) {
  recordingOpener opener(home_);
  auto w = started();
  for (uint32_t command : {40181u, 40092u, 40023u, 40046u, 40093u, 40094u}) choose(w.get(), "menuHelp", command);
  std::vector<std::string> pages;
  ASSERT_TRUE(until([&] { return (pages = opener.targets()).size() == 6; })) << pages.size();
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(pages[i]);
    EXPECT_TRUE(pages[i].rfind(i == 3 ? "mailto:" : "https://", 0) == 0);
  }
  strBlock faq = strFromView(amHelpAddress(40181));
  EXPECT_EQ(pages[0], text(faq));
  memFreeDA(&faq);
  opener.forget();

  strBlock folder{};
  uProgramPathW(&folder);
  const std::string readme = text(folder) + "readme.pdf";
  memFreeDA(&folder);
  std::filesystem::remove(readme);
  choose(w.get(), "menuHelp", 40022);
  testui::pumpUntil([] { return false; }, 300);
  EXPECT_TRUE(opener.targets().empty()) << "no documentation, nothing opened";
  testenv::writeFile(readme, "%PDF-1.4\n");
  choose(w.get(), "menuHelp", 40022);
  std::vector<std::string> docs;
  EXPECT_TRUE(until([&] { return !(docs = opener.targets()).empty(); }));
  std::filesystem::remove(readme);
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0], readme);
  opener.forget();

  // The menu's states as it opens: greyed while logging is off, and back
  // once it is on again, with no new selection between.
  optSetInt(prfLoggingLevel, 0);
  emit w->findChild<QMenu*>("menuHelp")->aboutToShow();
  EXPECT_FALSE(uiCommandAction(40053)->isEnabled()) << "logging off: no log to open";
  optSetInt(prfLoggingLevel, 1);
  strBlock logPath = optGetString(prfLogFilePath, false);
  const std::string log = text(logPath);
  memFreeDA(&logPath);
  ASSERT_FALSE(log.empty());
  logMsg(logNormal, "a line before the log is opened", 0, 0, LOGSRC, __LINE__);
  logCloseAll();
  ASSERT_TRUE(std::filesystem::exists(log)) << log;
  choose(w.get(), "menuHelp", 40053);
  std::vector<std::string> logs;
  EXPECT_TRUE(until([&] { return !(logs = opener.targets()).empty(); }));
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0], log);
}

// Help › Check for Updates asks the configured address (a server of this
// machine here) and offers the newer version in dialog 167.
TEST_F(shell, CheckForUpdatesOffersANewerVersion) {
  recordingOpener opener(home_);
  testenv::loopbackHttp server(
      [](const std::string&, const std::string&) {
        return testenv::httpReply(200, "<Orvisto><Program_Version>7.9.0</Program_Version><Program_Change_Info>"
                                       "Quicker scans of large folders.\nMaps of the places of photos."
                                       "</Program_Change_Info><Primary_Download_URL>https://orvisto.example/get"
                                       "</Primary_Download_URL></Orvisto>");
      },
      600000);
  const std::string address = server.url("/orvisto.xml");
  const std::u16string a(address.begin(), address.end());
  uRegWrite(0, strFromWide(updSettingAddress, 0, true), regWide, a.c_str(), uint32_t((a.size() + 1) * 2));
  auto w = started();
  QString version;
  bool shown = false;
  testui::clickWhenShown(QStringLiteral("Dialog167"), QStringLiteral("2"), [&](QWidget* d) {
    shown = true;
    version = d->findChild<QLabel*>(QStringLiteral("1225"))->text();
    testui::pumpUntil([] { return false; }, 300);
    testui::saveScreenshot(d, "updateAvailable167");
  }, 120000);
  choose(w.get(), "menuHelp", 40045);
  ASSERT_TRUE(until([&] { return shown; }, 120000));
  EXPECT_EQ(version, QStringLiteral("Orvisto 7.9.0"));
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_TRUE(opener.targets().empty()) << "Cancel downloads nothing";
}

// View › Show ToolTips switches the option and its check mark, both ways.
TEST_F(shell, ShowToolTipsSwitchesTheOptionAndItsMark) {
  auto w = started();
  const bool before = optGetBool(prfShowToolTips);
  choose(w.get(), "menuView", 40019);
  EXPECT_EQ(optGetBool(prfShowToolTips), !before);
  EXPECT_EQ(uiCommandAction(40019)->isChecked(), !before);
  choose(w.get(), "menuView", 40019);
  EXPECT_EQ(optGetBool(prfShowToolTips), before);
  EXPECT_EQ(uiCommandAction(40019)->isChecked(), before);
}

}  // namespace

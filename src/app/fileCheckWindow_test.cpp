#include "app/fileCheckWindow.h"

#include "app/shell_test.h"

#include <QPushButton>

#include "prefs/options.h"
#include "qtAnswers.h"
#include "uiservices/progress.h"
#include "views/token/tokenListView.h"

namespace {

// The names in the differences window's list.
QStringList differences() {
  fileCheckWindow* w = dspFileCheckDiffWindow();
  if (!w) return {};
  auto* list = w->findChild<tokenListWidget*>();
  return list ? namesIn(list->details()->model()) : QStringList{};
}

// "Verify FileCheck data" from the item list's menu on a folder of a
// catalog scanned with FileCheck: a changed and a deleted file are listed in
// dialog 162, whose Close is enabled once the run ended; closed, the next
// run's differences open it again.
TEST_F(shell, VerifyFileCheckFromTheListsMenuListsTheChangedAndTheGoneFiles) {
  const std::string root = testenv::freshDir("Card");
  std::filesystem::create_directories(root + "/docs");
  for (const char* f : {"docs/a.txt", "docs/b.txt", "docs/c.txt"})
    testenv::writeFile(root + "/" + f, std::string("contents of ") + f);
  testenv::writeFile(root + "/top.txt", "top");
  auto w = started();
  optRecord()->scan.prfScnMD5 = 1;
  const QModelIndex cat = catalogOf(w.get(), root);
  ASSERT_TRUE(cat.isValid());
  treeOf(w.get())->setCurrentIndex(cat.model()->index(0, 0, cat));
  auto* list = w->findChild<tokenListWidget*>("itemList");
  ASSERT_TRUE(until([&] { return listOf(w.get())->rowCount() == 2; }));
  testenv::writeFile(root + "/docs/a.txt", "changed");
  std::filesystem::remove(root + "/docs/c.txt");

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    chooseWhenShown(cmdVerifyFileCheck);
    rightClick(list, rowNamed(listOf(w.get()), "docs"));
    ASSERT_TRUE(until([&] { return differences().size() == 2 && dspPrgOpenWindows() == 0; }));
    fileCheckWindow* diff = dspFileCheckDiffWindow();
    EXPECT_EQ(differences(), (QStringList{"a.txt", "c.txt"}));
    EXPECT_EQ(diff->objectName(), "Dialog162");
    EXPECT_EQ(diff->windowTitle(), "Orvisto : FileCheck Differences");
    auto* close = diff->findChild<QPushButton*>("2");
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(until([&] { return close->isEnabled(); }));
    EXPECT_EQ(testui::shownWindow("messageBox"), nullptr) << "a run with differences ends without a box";
    if (round == 0) testui::saveScreenshot(diff, "fileCheckDifferences");
    close->click();
    ASSERT_TRUE(until([&] { return dspFileCheckDiffWindow() == nullptr; }));
  }
}

}  // namespace

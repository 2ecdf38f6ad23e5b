#include "app/debugMenu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <memory>
#include <vector>

#include "core/upcalls.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/optionsRegistry.h"
#include "qtAnswers.h"
#include "resources/menuTables.h"
#include "uiservices/menus.h"
#include "shell_test.h"

namespace {

// The main menu bar of a window, with the debug popup when option 89 is on.
class DebugMenu : public ::testing::Test {
 public:
  void SetUp() override { window_ = std::make_unique<QMainWindow>(); }
  void TearDown() override {
    window_.reset();
    optReleaseRecord();
  }
  QMenuBar* bar() {
    QMenuBar* b = window_->menuBar();
    if (b->actions().isEmpty()) uiBuildMenuBar(b, menuMainMenu);
    return b;
  }
  QStringList titles() {
    QStringList t;
    for (QAction* a : bar()->actions()) t << a->text();
    return t;
  }
  QMenu* inserted() {
    EXPECT_EQ(dbgMenuInsert(bar()), 0);
    return dbgMenu();
  }
  static bool checked(uint32_t command) {
    const QAction* a = uiMenuFind(dbgMenu(), command);
    return a && a->isChecked();
  }
  static bool enabled(uint32_t command) {
    const QAction* a = uiMenuFind(dbgMenu(), command);
    return a && a->isEnabled();
  }
  static std::vector<uint32_t> checkedOf(std::initializer_list<uint32_t> commands) {
    std::vector<uint32_t> on;
    for (uint32_t c : commands)
      if (checked(c)) on.push_back(c);
    return on;
  }

  std::unique_ptr<QMainWindow> window_;
};

TEST_F(DebugMenu, OnlyWithOption89AndAlwaysWithoutItsPlaceholder) {
  optSetBool(prfShowDebugMenu, 0);
  EXPECT_EQ(inserted(), nullptr);
  // (The Window submenu's place has no text before the shell fills it.)
  EXPECT_EQ(titles(), (QStringList{"&File", "&Edit", "&Item", "&View", "", "&Help"}));
  window_ = std::make_unique<QMainWindow>();
  optSetBool(prfShowDebugMenu, 1);
  QMenu* menu = inserted();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(titles(), (QStringList{"&File", "&Edit", "&Item", "&View", "Debug", "", "&Help"}));
  // Its popups as the menu resource lists them.
  QStringList popups;
  for (QAction* a : menu->actions())
    if (a->menu()) popups << a->text();
  EXPECT_EQ(popups, (QStringList{"Window Sizes", "Hidden Settings", "Media Frameworks", "Keywords...", "Catalogs...",
                                 "Files..."}));
  EXPECT_EQ(uiMenuFind(menu, 47499)->text(), "Hide Debug Menu");
  EXPECT_FALSE(enabled(47087)) << "always greyed";
  EXPECT_FALSE(enabled(47200));
  window_->resize(900, 500);
  window_->show();
  QMenu* frameworks = nullptr;
  for (QAction* a : menu->actions())
    if (a->menu() && a->text() == "Hidden Settings") frameworks = a->menu();
  menu->popup(window_->mapToGlobal(QPoint(300, 20)));
  testui::pumpUntil([] { return false; }, 100);
  if (frameworks) {
    frameworks->popup(menu->mapToGlobal(QPoint(menu->width(), 40)));
    testui::pumpUntil([] { return false; }, 100);
  }
  testui::saveScreenshot(window_.get(), "debugMenu");
  if (frameworks) testui::saveScreenshot(frameworks, "debugMenuHiddenSettings");
  testui::saveScreenshot(menu, "debugMenuPopup");
  menu->hide();
}

// The check items store the opposite of their mark and show it; the units
// and the editing switches refresh the inspector, the others do not.
TEST_F(DebugMenu, ToggleItemsSetTheirOptionsAndMarks) {
  optSetBool(prfShowDebugMenu, 1);
  optSetBool(prfDisarmDS, 1);
  optSetBool(prfUseDecimalBytes, 0);
  ASSERT_NE(inserted(), nullptr);
  EXPECT_TRUE(checked(47220));
  EXPECT_FALSE(checked(47084));
  EXPECT_TRUE(dbgOnCommand(47220));
  EXPECT_EQ(optGetBool(prfDisarmDS), 0);
  EXPECT_FALSE(checked(47220));
  EXPECT_TRUE(dbgOnCommand(47220));
  EXPECT_EQ(optGetBool(prfDisarmDS), 1);
  EXPECT_TRUE(checked(47220));
  EXPECT_TRUE(dbgOnCommand(47084));
  EXPECT_EQ(optGetBool(prfUseDecimalBytes), 1);
  EXPECT_TRUE(checked(47084));
  // Outside the range, and the commands the main switch carries out.
  EXPECT_FALSE(dbgOnCommand(46999));
  EXPECT_FALSE(dbgOnCommand(47501));
  EXPECT_FALSE(dbgOnCommand(47423));
}

// The choice groups: the set-up checks the item of the option's value (and
// the extra values 300 and 1024); a choice stores its value and checks only
// itself, also when chosen again.
TEST_F(DebugMenu, ChoiceGroupsSetTheirIntegerOptions) {
  optSetBool(prfShowDebugMenu, 1);
  optSetInt(prfScnMaxFileSize, uint32_t(-1));
  optSetInt(prfScnTextPrvSize, 1024);
  optSetInt(prfThumbnailsHqThreshold, 300);
  ASSERT_NE(inserted(), nullptr);
  const auto thumbs = {47020u, 47021u, 47022u, 47023u, 47024u, 47025u, 47026u, 47027u, 47028u};
  EXPECT_EQ(checkedOf({47060, 47061, 47062, 47063}), std::vector<uint32_t>{47063});
  EXPECT_EQ(checkedOf({47050, 47051, 47052, 47053}), std::vector<uint32_t>{47052});
  EXPECT_EQ(checkedOf(thumbs), std::vector<uint32_t>{47023});
  EXPECT_TRUE(dbgOnCommand(47027));
  EXPECT_EQ(optGetInt(prfThumbnailsHqThreshold), 4096u);
  EXPECT_EQ(checkedOf(thumbs), std::vector<uint32_t>{47027});
  // Chosen again: it stays the checked one, its value stored.
  EXPECT_TRUE(dbgOnCommand(47027));
  EXPECT_EQ(optGetInt(prfThumbnailsHqThreshold), 4096u);
  EXPECT_EQ(checkedOf(thumbs), std::vector<uint32_t>{47027});
  EXPECT_TRUE(dbgOnCommand(47052));
  EXPECT_EQ(optGetInt(prfScnTextPrvSize), 1000u);
  EXPECT_TRUE(dbgOnCommand(47031));
  EXPECT_TRUE(dbgOnCommand(47031));
  EXPECT_TRUE(checked(47031)) << "1% stays checked";
  EXPECT_EQ(optGetInt(prfScnMoviePrvPrcnt), 1u);
  EXPECT_TRUE(dbgOnCommand(47063));
  EXPECT_EQ(int32_t(optGetInt(prfScnMaxFileSize)), -1);
  // A value no item stands for checks nothing.
  window_ = std::make_unique<QMainWindow>();
  optSetInt(prfScnMaxFileSize, 5000000);
  ASSERT_NE(inserted(), nullptr);
  EXPECT_TRUE(checkedOf({47060, 47061, 47062, 47063}).empty());
}

// The generator's abilities: 255 (not answered yet) greys, 0 and 1 enable
// with the mark of the value. "Keep Debug Menu" in a run that writes
// nothing sets the option only.
TEST_F(DebugMenu, GeneratorItemsAndKeepingTheMenu) {
  optSetBool(prfShowDebugMenu, 1);
  optSetBool(rtGenReportsRaw, 255);
  optSetBool(rtGenReportsMovies, 0);
  optSetBool(rtGenReportsFFmpeg, 1);
  ASSERT_NE(inserted(), nullptr);
  EXPECT_FALSE(enabled(47212));
  EXPECT_TRUE(enabled(47211));
  EXPECT_FALSE(checked(47211));
  EXPECT_TRUE(enabled(47213));
  EXPECT_TRUE(checked(47213));
  optSetBool(rtGenReportsRaw, 0);
  dbgMenuGeneratorState();
  EXPECT_TRUE(enabled(47212));
  EXPECT_FALSE(checked(47212));

  optRegDelete(prfShowDebugMenu);
  optSetBool(rtNoSave, 1);
  EXPECT_TRUE(dbgOnCommand(47009));
  EXPECT_TRUE(checked(47009));
  EXPECT_EQ(optGetBool(prfShowDebugMenu), 1);
  uint8_t stored = 0;
  uint32_t size = 1;
  EXPECT_NE(optRegRead(prfShowDebugMenu, &stored, &size), stOk) << "nothing written in this run";
  optSetBool(rtNoSave, 0);
  EXPECT_TRUE(dbgOnCommand(47009));
  EXPECT_EQ(optGetBool(prfShowDebugMenu), 0);
  EXPECT_TRUE(dbgOnCommand(47009));
  size = 1;
  EXPECT_EQ(optRegRead(prfShowDebugMenu, &stored, &size), stOk);
  EXPECT_EQ(stored, 1);
  optRegDelete(prfShowDebugMenu);
}

// Alt+Shift+N on a picture of the item list: the question names the file and
// its NUL space, and Yes cuts it off.
TEST_F(shell, TrailingNulsOfTheSelectedPictureAreAskedAboutAndCut) {
  const std::string folder = testenv::freshDir("Card");
  testenv::writeFile(folder + "/photo.jpg", std::string("\xff\xd8\xff\xe0 picture \xff\xd9", 14));
  ASSERT_EQ(testenv::run({"truncate", "-s", "+3000", folder + "/photo.jpg"}), 0);
  testenv::writeFile(folder + "/notes.txt", "notes");
  optSetBool(prfShowDebugMenu, 1);
  auto w = started();
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get(), 20000));
  ASSERT_NE(dbgMenu(), nullptr);
  const QAction* item = uiMenuFind(dbgMenu(), 47444);
  ASSERT_NE(item, nullptr);
  const QModelIndex root = catalogOf(w.get(), folder);
  ASSERT_TRUE(root.isValid());
  treeOf(w.get())->setCurrentIndex(root.model()->index(0, 0, root));
  auto* list = w->findChild<tokenListWidget*>("itemList");
  ASSERT_TRUE(until([&] { return listOf(w.get())->rowCount() == 2; }));
  list->details()->setCurrentIndex(rowNamed(listOf(w.get()), "photo.jpg"));
  wmActivateView(uint32_t(wmPaneViewId(paneItemList)));
  list->details()->setFocus();
  QString question;
  testui::clickWhenShown("messageBox", "yes", [&](QWidget* box) {
    if (auto* label = box->findChild<QLabel*>("qt_msgbox_label")) question = label->text();
    testui::saveScreenshot(box, "trailingNulsQuestion");
  });
  QTest::keyClick(list->details(), Qt::Key_N, Qt::AltModifier | Qt::ShiftModifier);
  ASSERT_TRUE(until([&] { return !question.isEmpty(); }));
  EXPECT_TRUE(question.startsWith(QString::fromStdString("The file " + folder + "/photo.jpg contains 2.9 KB")))
      << question.toStdString();
  EXPECT_TRUE(until([&] { return std::filesystem::file_size(folder + "/photo.jpg") == 14; }));
}

}  // namespace

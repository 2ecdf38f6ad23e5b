/*
 * Checks that one command id in two popups stays apart, that items can be found, changed, replaced
 * and removed by id, that the menu bar and a toolbar share an action, and that accelerator keys
 * arrive from another window. An open popup blocks its caller, so a choice is scheduled before the
 * popup is run. Scoped handlers stand in for the commands and either fail the test or note which
 * id ran.
 */
#include "uiservices/menus.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <memory>

#include "qtAnswers.h"
#include "strBlocks.h"
#include "uiservices/actions_test.h"
#include "uiservices/keyTable.h"
#include "uiservices/qtStrings.h"

namespace {

// Picks the item of the command in the popup that shows next.
void chooseWhenShown(uint32_t command) {
  // The timer fires inside the popup's own event loop, so this must be called before uiPopupMenu.
  // When no popup is up after 20 ms, nothing is chosen.
  QTimer::singleShot(20, [command] {
    auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!m) return;
    if (QAction* a = uiMenuFind(m, command)) {
      m->setActiveAction(a);
      QTest::keyClick(m, Qt::Key_Return);
    }
  });
}

TEST(Menus, TwoPopupsReusingOneCommandReturnTheirOwnChoiceToTheirOwners) {
  std::unique_ptr<QMenu> find(uiBuildPopup(183));
  std::unique_ptr<QMenu> dups(uiBuildPopup(197));
  ASSERT_TRUE(find && dups);
  QAction* a = uiMenuFind(find.get(), 40010);
  QAction* b = uiMenuFind(dups.get(), 40010);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);  // actions of their own
  uiMenuGrey(find.get(), 40010, true);
  EXPECT_TRUE(b->isEnabled());

  // Handlers for the same ids that fail the test when run: a popup's choice must come back as a
  // return value and not reach the action registry.
  const actScopedCommands none({41100, 40010, 40007}, [](uint32_t, const actTarget&) -> uint8_t {
    ADD_FAILURE() << "a popup's choice goes to its owner only";
    return 0;
  });
  chooseWhenShown(41100);
  EXPECT_EQ(uiPopupMenu(dups.get(), QPoint(10, 10)), 41100u);
  chooseWhenShown(40010);
  EXPECT_EQ(uiPopupMenu(dups.get(), QPoint(10, 10)), 40010u);
  chooseWhenShown(40007);
  EXPECT_EQ(uiPopupMenu(find.get(), QPoint(10, 10)), 40007u);
  EXPECT_EQ(uiBuildPopup(1), nullptr);
}

TEST(Menus, OperationsByCommand) {
  std::unique_ptr<QMenu> m(uiBuildPopup(183));
  EXPECT_EQ(uMenuItemPos(m.get(), 40059), 0);
  EXPECT_EQ(uMenuItemPos(m.get(), 99999), -1);
  ownedBlock text(uMenuItemText(m.get(), 40010, false));
  EXPECT_EQ(text.text(), u"&Delete");
  ownedBlock missing(uMenuItemText(m.get(), 99999, false));
  // A missing item still yields an allocated string of length 0, not a null block.
  EXPECT_NE(missing.s.data, nullptr);
  EXPECT_EQ(strLength(missing.s), 0u);

  EXPECT_TRUE(uiMenuSetText(m.get(), 40010, "&Remove"));
  EXPECT_EQ(uiMenuFind(m.get(), 40010)->text(), "&Remove");
  EXPECT_TRUE(uiMenuCheck(m.get(), 40069, true));
  EXPECT_TRUE(uiMenuFind(m.get(), 40069)->isChecked());
  EXPECT_TRUE(uiMenuRemove(m.get(), 40070));
  EXPECT_EQ(uiMenuFind(m.get(), 40070), nullptr);
  EXPECT_FALSE(uiMenuGrey(m.get(), 40070, true));  // an absent item changes nothing

  // The submenu has no title, so it takes "&Duplicate" from the item it replaces, and it is found
  // under that item's id.
  auto* sub = new QMenu(m.get());
  sub->addAction("one");
  EXPECT_TRUE(uiMenuSetSubmenu(m.get(), 40136, sub));
  QAction* placed = uiMenuFind(m.get(), 40136);
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->menu(), sub);
  EXPECT_EQ(placed->text(), "&Duplicate");

  // The QuickFind item goes behind 45530, or on top without it.
  QMenu quick;
  uMenuInsertSelItem(&quick, strFromView(u"in selection"));
  EXPECT_EQ(uMenuItemPos(&quick, 45531), 0);
  QMenu quick2;
  uMenuInsert(&quick2, -1, 45529, strFromView(u"a"), true);
  uMenuInsert(&quick2, -1, 45530, strFromView(u"all"), true);
  uMenuInsert(&quick2, -1, 0, strBlock{}, false);  // a separator
  // 45530 is at position 1, so the new item goes in at 2 and moves the separator from 2 to 3.
  uMenuInsertSelItem(&quick2, strFromView(u"in selection"));
  EXPECT_EQ(uMenuItemPos(&quick2, 45531), 2);
  EXPECT_TRUE(quick2.actions()[3]->isSeparator());
}

TEST(Menus, MenuBarAndToolbarShareOneActionPerCommandButNotUnderImageKindOne) {
  QMainWindow w;
  uiBuildMenuBar(w.menuBar(), 183);
  QToolBar* bar = w.addToolBar("tools");
  bar->addAction(uiCommandAction(40069));
  // Found through the first menu of the bar; being the same object as the toolbar's action, it
  // carries the checked state to both.
  QAction* onBar = uiMenuFind(w.menuBar()->actions().first()->menu(), 40069);
  ASSERT_EQ(onBar, uiCommandAction(40069));
  onBar->setCheckable(true);
  onBar->setChecked(true);
  EXPECT_TRUE(bar->actions().first()->isChecked());
  // 40005 under the toolbar's image kind 1 keeps its own state.
  EXPECT_NE(uiCommandAction(40005, 1), uiCommandAction(40005));
  uiCommandAction(40005)->setEnabled(false);
  EXPECT_TRUE(uiCommandAction(40005, 1)->isEnabled());
}

uint32_t g_ran = 0;

TEST(Menus, AcceleratorsAndReplacedKeysReachTheirCommandFromAToolWindow) {
  QMainWindow main;
  // The keys are installed on the main window alone, while the test sends them to the tool window.
  uiInstallAccelerators(&main, 126);
  const actScopedCommands keys({40010, 40007, 47426, 40075, 43000}, [](uint32_t c, const actTarget&) -> uint8_t {
    g_ran = c;
    return 1;
  });
  main.show();
  QWidget tool;
  tool.setWindowTitle("tool window");
  tool.show();
  tool.activateWindow();
  // Application-wide shortcuts need an active window of the program, so the keys wait until the
  // tool window has become active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&tool, 20000));
  struct row {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    uint32_t command;
  } rows[] = {
      {Qt::Key_R, Qt::ControlModifier, 40010},
      {Qt::Key_F2, Qt::NoModifier, 40007},
      {Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier, 47426},    // for Ctrl+Alt+L
      {Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier, 40075},  // for Alt+Space
      {Qt::Key_F8, Qt::ControlModifier | Qt::ShiftModifier, 43000},   // for Ctrl+Alt+Shift+F8
  };
  for (const row& r : rows) {
    // Cleared for each row, so a key that reaches no command shows as 0 and not as the previous
    // row's id.
    g_ran = 0;
    QTest::keyClick(&tool, r.key, r.mods);
    EXPECT_EQ(g_ran, r.command) << r.command;
  }
}

TEST(Menus, KeyTableReplacesOnlyTheKeysDesktopsTake) {
  // Rows with two different keys are replaced and equal ones must pass unchanged. In
  // "Ctrl+Alt+Shift+F8" Shift is already there, so only Alt goes; "Alt+F4" becomes plain "F4".
  struct row {
    const char* designed;
    const char* used;
  } rows[] = {
      {"Ctrl+Alt+F1", "Ctrl+Shift+F1"}, {"Ctrl+Alt+Shift+F8", "Ctrl+Shift+F8"}, {"Alt+Space", "Ctrl+Shift+Space"},
      {"Ctrl+Alt+L", "Ctrl+Shift+L"},   {"Alt+F4", "F4"},                         {"Ctrl+R", "Ctrl+R"},
      {"Ctrl+Alt+G", "Ctrl+Alt+G"},     {"Alt+Left", "Alt+Left"},
  };
  for (const row& r : rows)
    EXPECT_EQ(uiLinuxKey(QKeySequence(r.designed)).toString(), QKeySequence(r.used).toString()) << r.designed;
}

}  // namespace

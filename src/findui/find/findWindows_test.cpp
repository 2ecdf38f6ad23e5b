// The find windows driven by object name on the offscreen platform: the
// new window, rows, the header's lines, the criteria shown and hidden, the
// focus order and keys, closing, the window state, docking and placing.
#include "findui/find/findWindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

#include "core/upcalls.h"
#include "findui/find/findStatusBar.h"
#include "findui/find/findWindow.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "qtAnswers.h"
#include "search/findEngine.h"
#include "uiservices/controls.h"
#include "uiservices/windowPlacement.h"
#include "views/token/tokenListView.h"
#include "views/token/tokenListWidget.h"
#include "views/window/wmDispatch.h"

namespace {

// Builds real find windows and drives them by key, click and direct call, then checks geometry,
// focus, options and reported messages. The fixture swaps the shell's post and status hooks for
// recorders that append to two globals, and clears both before each test. Tests reach controls by
// object name under the window id, so renaming a control in the window code breaks the lookups
// here. The options store is shared too: the stored window rectangle decides where a window
// created without one appears. Reads of layout usually follow settle(), because resizes and row
// changes reach the controls through the event queue.
struct posted {
  uint32_t event;
  int64_t value;
};
std::vector<posted> g_posted;
// Each entry pairs the status bar part with its text as UTF-8; the newest text is at the back.
std::vector<std::pair<int, std::string>> g_mainStatus;

// Keeps the event and its value and drops the pointer argument, so tests can only assert on those
// two.
uint16_t recordPost(uint32_t event, void*, int64_t value) {
  g_posted.push_back({event, value});
  return 0;
}
// The block's bytes are read as UTF-16 units, with the length taken from strLength rather than
// from a terminator.
bool recordStatus(int part, const strBlock& text) {
  g_mainStatus.emplace_back(part, QString(reinterpret_cast<const QChar*>(text.data), int(strLength(text))).toStdString());
  return true;
}

class FindWindows : public ::testing::Test {
 protected:
  // Runs before each test. The recorders are emptied after the hooks go in, so a test counts only
  // what it causes itself. The stored rectangle is given by its edges: 40 to 940 and 40 to 540
  // make a window of 900 by 500.
  void SetUp() override {
    findWndRegisterClass();
    findWndResetForTests();
    shellUpcalls s{};
    s.postMessage = recordPost;
    setShellUpcalls(&s);
    wmShellHooks d{};
    d.setStatusText = recordStatus;
    wmSetShellHooks(&d);
    g_posted.clear();
    g_mainStatus.clear();
    optSetRect(prfFindWinRect, optRect{40, 40, 940, 540});
  }
  // Closes what the test left open while the recording hooks are still installed. Deferred deletes
  // are not run by a plain processEvents call here, so they are sent explicitly; without that,
  // widgets would linger into the next test.
  void TearDown() override {
    for (uint32_t id : findWndIds()) findWndClose(id, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    setShellUpcalls(nullptr);
    wmSetShellHooks(nullptr);
  }
  // Runs once after the last test, so find contexts may be shared by the tests of this suite.
  static void TearDownTestSuite() { fndeFreeFindContexts(); }

  // Gives a raw pointer, which must not be used after the window closes; the test of closing holds
  // QPointers instead.
  static QWidget* window(uint32_t id) { return findWndHwnd(id).data(); }
  template <class T = QWidget>
  static T* child(uint32_t id, const QString& name) {
    // Gives null when the window is gone, when no control has that name, or when the control is
    // not of type T.
    QWidget* w = window(id);
    return w ? w->findChild<T*>(name) : nullptr;
  }
  // Returns -1 when the record cannot be locked, so a missing window is told apart from one with
  // no rows.
  static int rowCount(uint32_t id) {
    findWndLocked r(id);
    return r ? int(r->rows.size()) : -1;
  }
  // A control's place in the window's coordinates.
  static QPoint at(uint32_t id, const QString& name) {
    // mapTo adds up the offsets of all parents between, so controls nested in a row or panel
    // compare directly with the window's own.
    QWidget* c = child(id, name);
    return c ? c->mapTo(window(id), QPoint(0, 0)) : QPoint(-1, -1);
  }
  // Handling one event can post others, such as a layout after a resize, so a single pass might
  // read positions too early.
  static void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  // Creates a shown top-level window 500 pixels high. It starts with one row, so the loop begins
  // at 1: asking for 3 rows clicks Add twice. A width below the window's minimum is not reached.
  static uint32_t ownWindow(int width, int rows) {
    const uint32_t id = findWndCreate(QRect(), nullptr, nullptr);
    window(id)->show();
    window(id)->resize(width, 500);
    for (int i = 1; i < rows; ++i) child<QPushButton>(id, "findRow0Add")->click();
    settle();
    return id;
  }
};

TEST_F(FindWindows, ANewWindowAndItsRows) {
  optSetRect(prfFindWinRect, optRect{-10, -10, 90, 40});
  const uint32_t id = findWndCreate(QRect(), nullptr, nullptr);
  // The id is fixed whichever tests ran earlier in the process, which rests on the reset in SetUp.
  EXPECT_EQ(id, 3354u);
  QWidget* w = window(id);
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->isVisible());  // its creator shows it
  EXPECT_TRUE(w->isWindow());
  EXPECT_EQ(w->windowTitle().toStdString(), "Find Items...");
  // 100 by 50 at (-10, -10) comes up at (2, 2), 787 by 200, inside the screen.
  EXPECT_EQ(w->geometry(), QRect(2, 2, 787, 200));
  EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(w->geometry()));
  // isVisible is true only when all ancestors are shown as well, so the window must be shown
  // before its controls are checked.
  w->show();
  settle();

  EXPECT_EQ(rowCount(id), 1);
  EXPECT_EQ(child<QComboBox>(id, "findRow0Field")->currentText().toStdString(), "Any text field");
  EXPECT_EQ(child<QComboBox>(id, "findRow0Operator")->currentText().toStdString(), "contains");
  EXPECT_EQ(w->focusWidget(), child(id, "findRow0Text"));
  auto* andOr = child<QComboBox>(id, "findAndOrList");
  EXPECT_FALSE(andOr->isVisible());
  EXPECT_EQ(andOr->currentText().toStdString(), "AND");
  EXPECT_TRUE(child<QPushButton>(id, "findFindButton")->isDefault());
  EXPECT_EQ(child<QPushButton>(id, "findFindButton")->text().toStdString(), "Find");
  // The count includes the separator entries.
  EXPECT_EQ(child<QComboBox>(id, "findScopeList")->count(), 24);
  EXPECT_FALSE(child(id, "findChooseCatalogs")->isEnabled());
  EXPECT_FALSE(child(id, "findThumbnailsButton")->isEnabled());
  EXPECT_TRUE(child(id, "findDetailsButton")->isEnabled());
  EXPECT_TRUE(child(id, "findStatusBar")->isVisible());

  // A second row shows the AND/OR list with "AND"; removing it hides it.
  andOr->setCurrentIndex(1);
  // The list was just switched to its other entry while hidden, so finding "AND" again shows that
  // adding the second row resets it.
  QTest::mouseClick(child<QPushButton>(id, "findRow0Add"), Qt::LeftButton);
  EXPECT_EQ(rowCount(id), 2);
  EXPECT_TRUE(andOr->isVisible());
  EXPECT_EQ(andOr->currentText().toStdString(), "AND");
  child<QPushButton>(id, "findRow1Remove")->click();
  EXPECT_EQ(rowCount(id), 1);
  EXPECT_FALSE(andOr->isVisible());
  // The last row stays.
  child<QPushButton>(id, "findRow0Remove")->click();
  EXPECT_EQ(rowCount(id), 1);
  // Sixteen rows at most, stacked in order.
  for (int i = 0; i < 20; ++i) child<QPushButton>(id, "findRow0Add")->click();
  // One row plus 20 clicks would make 21; the clicks past the limit change nothing.
  EXPECT_EQ(rowCount(id), 16);
  settle();
  // 787 pixels are too narrow for one line with the AND/OR list.
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(at(id, QStringLiteral("findRow%1").arg(i)).y(), findRowTop(58, i)) << i;
  // The results list begins 18 pixels below the last row.
  EXPECT_EQ(at(id, "findResults").y(), findRowTop(58, 16) + 18);
}

TEST_F(FindWindows, TheHeaderTakesTwoLinesWhenTheWindowIsNarrower) {
  const uint32_t id = ownWindow(900, 2);
  findHeaderWidths measured;
  {
    findWndLocked r(id);
    // The widths are copied out so that the record is not held while the window is resized below.
    measured = findWndHeaderWidths(*r.get());
  }
  const int need = findHeaderNeed(measured, true, 2, true);
  // The window's own controls add up to the designed widths, the append box
  // as wide as its text needs.
  EXPECT_EQ(need, 835 - 200 + child(id, "findAppendBox")->width());
  // The total of 835 includes 200 for the append box. A box measuring 230 would give a need of
  // 865, and this line also demands that the box is never narrower than 200.
  EXPECT_GE(need, 835);
  window(id)->setMinimumWidth(0);
  window(id)->resize(need, 500);
  settle();
  const QPoint oneLine = at(id, "findAppendBox");
  EXPECT_EQ(oneLine.y(), 5);
  EXPECT_EQ(oneLine.x(), 309);
  // Rows are 23 pixels apart and start at 35 under a one-line header.
  EXPECT_EQ(at(id, "findRow1").y(), 35 + 23);

  // One pixel less is enough to switch. The append box drops to the second line and the rows start
  // at 58 instead of 35.
  window(id)->resize(need - 1, 500);
  settle();
  EXPECT_EQ(at(id, "findAppendBox"), QPoint(63, 33));
  EXPECT_EQ(at(id, "findRow0").y(), 58);
  EXPECT_EQ(at(id, "findRow1").y(), 58 + 23);
  EXPECT_LT(at(id, "findFindButton").y(), 33);  // Find/Stop stays on the first line

  // Returning to the exact width restores one line, so the switch happens at the same width in
  // both directions.
  window(id)->resize(need, 500);
  settle();
  EXPECT_EQ(at(id, "findAppendBox"), oneLine);
  EXPECT_EQ(at(id, "findRow0").y(), 35);

  // A window of its own stays at least 787 pixels wide.
  window(id)->setMinimumWidth(findMinWidth);
  window(id)->resize(600, 500);
  settle();
  EXPECT_EQ(window(id)->width(), 787);
}

TEST_F(FindWindows, HidingAndShowingTheCriteriaKeepsTheRows) {
  const uint32_t id = ownWindow(900, 3);
  for (int i = 0; i < 3; ++i)
    child<QLineEdit>(id, QStringLiteral("findRow%1Text").arg(i))->setText(QStringLiteral("value %1").arg(i));
  {
    findWndLocked r(id);
    findWndShowCriteria(*r.get(), false);
  }
  settle();
  EXPECT_FALSE(child(id, "findRow0")->isVisible());
  EXPECT_FALSE(child(id, "findScopeList")->isVisible());
  EXPECT_TRUE(child(id, "findFindButton")->isVisible());
  // The line with Find/Stop stays in a window of its own, so the list moves up to 35 and not to 0
  // as it does when docked.
  EXPECT_EQ(at(id, "findResults").y(), 35);
  EXPECT_EQ(findWndCriteriaShown(id), 0);
  {
    findWndLocked r(id);
    findWndShowCriteria(*r.get(), true);
  }
  settle();
  for (int i = 0; i < 3; ++i) {
    // Each row was given a different text, so a lost, cleared or swapped row would show here.
    auto* text = child<QLineEdit>(id, QStringLiteral("findRow%1Text").arg(i));
    EXPECT_TRUE(text->isVisible());
    EXPECT_EQ(text->text(), QStringLiteral("value %1").arg(i));
  }
  EXPECT_TRUE(child(id, "findAndOrList")->isVisible());
  // The top of 35 also tells that the header still fits on one line at 900 pixels with three rows.
  EXPECT_EQ(at(id, "findResults").y(), findRowTop(35, 3) + 18);
}

TEST_F(FindWindows, TabMovesInTheFocusOrderAndEnterClicksFind) {
  const uint32_t id = ownWindow(900, 3);
  QWidget* w = window(id);
  w->activateWindow();
  {
    findWndLocked r(id);
    // Only the record changes here; the editors on screen follow through findWndShiftRows, as the
    // visibility checks below confirm.
    r->rows[1].editorClass = 6;  // number with unit list
    r->rows[2].editorClass = 7;  // value list
    findWndShiftRows(*r.get(), -1, 0, false);
  }
  settle();
  EXPECT_TRUE(child(id, "findRow1Number")->isVisible());
  EXPECT_TRUE(child(id, "findRow1UnitList")->isVisible());
  EXPECT_FALSE(child(id, "findRow1Text")->isVisible());
  EXPECT_TRUE(child(id, "findRow2ValueList")->isVisible());

  // A list that opens when it takes the focus would receive the next key itself, so open popups
  // are closed between steps. With no active window the loop has nothing to visit.
  auto closePopups = [] {
    for (QComboBox* c : QApplication::activeWindow() ? QApplication::activeWindow()->findChildren<QComboBox*>()
                                                     : QList<QComboBox*>())
      c->hidePopup();
  };
  auto* text0 = child<QLineEdit>(id, "findRow0Text");
  text0->setFocus();
  // The walk starts in row 0's text. Row 1 has four stops because its editor is a number with a
  // unit list, row 2 has three, and then it wraps to row 0. The Add and Remove buttons are not
  // stops.
  const char* order[] = {"findRow1Field", "findRow1Operator", "findRow1Number", "findRow1UnitList",
                         "findRow2Field", "findRow2Operator", "findRow2ValueList", "findRow0Field"};
  QWidget* from = text0;
  for (const char* next : order) {
    QTest::keyClick(from, Qt::Key_Tab);
    closePopups();
    // Asks the window, not the application, for its focus widget, which also works while the
    // window is inactive. The assert ends the walk at the first wrong stop, since each later key
    // is sent from the widget found here.
    ASSERT_EQ(w->focusWidget(), child(id, next)) << next;
    from = w->focusWidget();
  }
  // From the last row's text field to row 0; from Find/Stop to row 0.
  {
    findWndLocked r(id);
    r->rows[2].editorClass = 1;
    findWndShiftRows(*r.get(), -1, 0, false);
  }
  EXPECT_EQ(findWndTabNext(id, child(id, "findRow2Text")), child(id, "findRow0Field"));
  closePopups();
  EXPECT_EQ(findWndTabNext(id, child(id, "findFindButton")), child(id, "findRow0Field"));
  closePopups();
  // The text is selected whole when a text field takes the focus.
  child<QLineEdit>(id, "findRow0Text")->setText(QStringLiteral("abc"));
  // Called directly, the function both moves the focus and returns the widget that got it.
  EXPECT_EQ(findWndTabNext(id, child(id, "findRow0Operator")), child(id, "findRow0Text"));
  EXPECT_EQ(child<QLineEdit>(id, "findRow0Text")->selectedText().toStdString(), "abc");

  int clicks = 0;
  // Counts the button's own signal, so keys and findWndClickFind are measured the same way.
  QObject::connect(child<QPushButton>(id, "findFindButton"), &QPushButton::clicked, [&] { ++clicks; });
  QTest::keyClick(child(id, "findRow0Text"), Qt::Key_Return);
  EXPECT_EQ(clicks, 1);
  QTest::keyClick(child(id, "findRow0Field"), Qt::Key_Enter);
  EXPECT_EQ(clicks, 2);
  // The keys are the criteria's before any shortcut of the window: Enter
  // clicks Find and nothing else, Escape does nothing and Shift+Tab moves on.
  int shortcuts = 0;
  for (QKeySequence k : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Escape)})
    QObject::connect(new QShortcut(k, w, nullptr, nullptr, Qt::WindowShortcut), &QShortcut::activated, [&] { ++shortcuts; });
  child<QLineEdit>(id, "findRow0Text")->setFocus();
  QTest::keyClick(child(id, "findRow0Text"), Qt::Key_Return);
  QTest::keyClick(child(id, "findRow0Text"), Qt::Key_Escape);
  EXPECT_EQ(shortcuts, 0);
  EXPECT_EQ(clicks, 3);
  EXPECT_EQ(w->focusWidget(), child(id, "findRow0Text"));
  QTest::keyClick(child(id, "findRow0Text"), Qt::Key_Tab, Qt::ShiftModifier);
  closePopups();
  // The same target as plain Tab from this field: Shift does not reverse the direction.
  EXPECT_EQ(w->focusWidget(), child(id, "findRow1Field"));
  // Set back from 3, so that reaching 3 again proves exactly one more click.
  clicks = 2;
  EXPECT_EQ(findWndClickFind(id), stOk);
  EXPECT_EQ(clicks, 3);
  // No window has this id, and the answer is -1 instead of a status from a click.
  EXPECT_EQ(findWndClickFind(777), -1);
  // The last row's value is focused on 32829.
  findWndFocusLastValue(id);
  EXPECT_EQ(w->focusWidget(), child(id, "findRow2Text"));
}

TEST_F(FindWindows, TheScopeListSwitchesItsButtons) {
  const uint32_t id = ownWindow(900, 1);
  auto* scope = child<QComboBox>(id, "findScopeList");
  // Setting the index only changes the entry shown; the command call then makes the window react
  // as it would to a choice.
  auto choose = [&](int index) {
    scope->setCurrentIndex(index);
    findWndControlCommand(id, scope);
  };
  choose(findScopeSelected);
  EXPECT_TRUE(child(id, "findChooseCatalogs")->isEnabled());
  choose(findScopeFound);  // the results list is empty
  EXPECT_FALSE(child(id, "findChooseCatalogs")->isEnabled());
  EXPECT_FALSE(child(id, "findAppendBox")->isEnabled());
  EXPECT_FALSE(child(id, "findFindButton")->isEnabled());
  // Choosing a usable scope again must lift the disabling that the empty results list caused.
  choose(findScopeAll);
  EXPECT_TRUE(child(id, "findAppendBox")->isEnabled());
  EXPECT_TRUE(child(id, "findFindButton")->isEnabled());
  // The separators cannot be chosen.
  EXPECT_EQ(scope->itemText(4).toStdString(), "-");
  EXPECT_FALSE(scope->model()->flags(scope->model()->index(4, 0)) & Qt::ItemIsEnabled);
  EXPECT_EQ(scope->itemData(21).toLongLong(), -1);
  // Twelve characters are exactly the fixed prefix, so the label's own name is left out of the
  // comparison.
  EXPECT_EQ(scope->itemText(6).left(12).toStdString(), "with label: ");
}

TEST_F(FindWindows, AClosedWindowLeavesNothingAndPostsItsId) {
  const uint32_t id = ownWindow(900, 3);
  // A QPointer turns null when its widget is destroyed, so these three tell whether the window, a
  // row's editor and the list are really gone.
  QPointer<QWidget> w = window(id);
  QPointer<QWidget> text = child(id, "findRow2Text");
  QPointer<QWidget> list = child(id, "findResults");
  // Taken now because the id can no longer be looked up through the window once it is closed.
  const uint32_t listId = uint32_t(findWndListViewId(id));
  std::atomic<uint8_t>* cancel = nullptr;
  {
    findWndLocked r(id);
    // The pointer is read out while the record exists; the flag itself is loaded after the close,
    // so it has to outlive the record.
    cancel = r->cancelEvent;
  }
  w->close();  // the user's close
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w.isNull());
  EXPECT_TRUE(text.isNull());
  EXPECT_TRUE(list.isNull());
  EXPECT_FALSE(tlvIsList(nullptr, listId));
  findWindowRec* r = nullptr;
  EXPECT_EQ(findWndLock(id, &r), 22002);
  EXPECT_EQ(cancel->load(), 1);  // a run of the window is told to stop
  // An assert, because the next lines index the first entry. Exactly one message is allowed per
  // close.
  ASSERT_EQ(g_posted.size(), 1u);
  EXPECT_EQ(g_posted[0].event, appEventWindowClosed);
  EXPECT_EQ(g_posted[0].value, int64_t(id));
  EXPECT_EQ(optGetBool(prfFindIsOpen), 0);
  // Calls for the closed window do nothing.
  findWndManagerCommand(id, cmdEditSmartFolder);
  EXPECT_EQ(findWndFocusLastValue(id), nullptr);
}

TEST_F(FindWindows, TheStateIsSavedAndANewWindowReadsItBack) {
  optSetBool(prfFindDefaultToDetailsView, 0);
  const uint32_t id = ownWindow(900, 1);
  // The offscreen screen is 800 pixels wide: a window of its own starts at 2.
  window(id)->setGeometry(2, 80, 787, 420);
  const uint32_t list = uint32_t(findWndListViewId(id));
  ASSERT_EQ(tlvSetViewMode(list, 2), stOk);
  // The details columns as the user left them: the first one narrower.
  tlvRecord* rec = tlvRecordOf(list);
  ASSERT_NE(rec, nullptr);
  ASSERT_GT(memCountDA(&rec->columns), 0u);
  // A value planted beforehand, so the later check passes only if saving really writes the display
  // mode.
  optSetInt(prfFindWndDisplayMode, 6548);
  findWndSaveState(id, false);
  // The option holds edges while QRect takes sizes: 2 + 787 gives right 789, and 80 + 420 gives
  // bottom 500.
  const optRect stored = optGetRect(prfFindWinRect);
  EXPECT_EQ(stored.left, 2);
  EXPECT_EQ(stored.top, 80);
  EXPECT_EQ(stored.right, 789);
  EXPECT_EQ(stored.bottom, 500);
  EXPECT_EQ(optGetInt(prfFindListViewStyle), 2u);
  EXPECT_EQ(optGetInt(prfFindWndDisplayMode), uint32_t(rec->displayMode));
  // Starts empty, is filled by optGetList and has to be freed by the caller.
  DA columns{};
  optGetList(&columns, prfLvColsFind);
  EXPECT_EQ(memCountDA(&columns), memCountDA(&rec->columns));
  memFreeDA(&columns);

  tlvSetViewMode(list, 1);
  // The view mode is written with either value of the second argument: 2 in the first save, 1 in
  // this one.
  findWndSaveState(id, true);
  EXPECT_EQ(optGetInt(prfFindListViewStyle), 1u);
  // The first window is still open, and the second takes the same rectangle and view mode from the
  // options.
  const uint32_t again = findWndCreate(QRect(), nullptr, nullptr);
  EXPECT_EQ(window(again)->geometry(), QRect(2, 80, 787, 420));
  EXPECT_EQ(tlvRecordOf(uint32_t(findWndListViewId(again)))->viewMode, 1u);
}

TEST_F(FindWindows, DockPopOutAndDockAgainRestoreTheStoredRectangle) {
  QWidget host;
  host.resize(1000, 700);
  // Without a shown host, every control of the docked window would count as invisible and the
  // checks below would prove nothing.
  host.show();
  const uint32_t id = ownWindow(900, 2);
  window(id)->setGeometry(2, 70, 787, 400);
  findWndDock(id, false, QRect(0, 0, 600, 400), &host);
  settle();
  EXPECT_EQ(window(id)->parentWidget(), &host);
  EXPECT_FALSE(window(id)->isWindow());
  EXPECT_FALSE(child(id, "findStatusBar")->isVisible());
  EXPECT_FALSE(child(id, "findToolsButton")->isVisible());
  EXPECT_FALSE(child(id, "findThumbnailsButton")->isVisible());
  EXPECT_EQ(at(id, "findResults").x(), 0);
  // Docking stores the place the window had on its own, not the 600 by 400 rectangle it gets
  // inside the host.
  EXPECT_EQ(optGetRect(prfFindWinRect).top, 70);

  // An empty rectangle makes the window return to the stored one.
  findWndDock(id, true, QRect(), nullptr);
  settle();
  EXPECT_TRUE(window(id)->isWindow());
  EXPECT_EQ(window(id)->geometry(), QRect(2, 70, 787, 400));
  EXPECT_TRUE(child(id, "findStatusBar")->isVisible());
  EXPECT_TRUE(child(id, "findToolsButton")->isVisible());
  EXPECT_EQ(at(id, "findResults").x(), 8);

  // Moved and resized before the second round, so the window must come back to this place and not
  // to the one from the first docking.
  window(id)->setGeometry(2, 100, 787, 410);
  findWndDock(id, false, QRect(0, 0, 600, 400), &host);
  findWndDock(id, true, QRect(), nullptr);
  // Read without settling, so the geometry has to be in place when the call returns.
  EXPECT_EQ(window(id)->geometry(), QRect(2, 100, 787, 410));
}

TEST_F(FindWindows, AStoredRectangleOutsideEveryScreenOpensInsideOne) {
  // This is 900 pixels wide, more than the 800 of the offscreen screen, so the window has to be
  // narrowed as well as moved to fit.
  optSetRect(prfFindWinRect, optRect{5000, 4000, 5900, 4400});
  const uint32_t id = findWndCreate(QRect(), nullptr, nullptr);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_TRUE(screen.contains(window(id)->geometry())) << window(id)->geometry().x();
}

TEST_F(FindWindows, DockedTextsGoToTheMainStatusBarAndTheCommandTogglesTheCriteria) {
  // The host is destroyed at the end of the body and takes its docked child along, before TearDown
  // runs.
  QWidget host;
  host.resize(1000, 700);
  host.show();
  const uint32_t id = findWndCreate(QRect(0, 0, 700, 400), &host, nullptr);
  EXPECT_EQ(uiControlId(window(id)), findDockedChildId);
  findWndShow(id, true);
  settle();
  // back() on an empty vector is undefined, so the test stops here if no text arrived.
  ASSERT_FALSE(g_mainStatus.empty());
  EXPECT_EQ(g_mainStatus.back(), (std::pair<int, std::string>{1, "0 Items found"}));
  EXPECT_FALSE(child(id, "findStatusBar")->isVisible());

  {
    findWndLocked r(id);
    findWndShowCriteria(*r.get(), false);
  }
  settle();
  EXPECT_EQ(at(id, "findResults").y(), 0);  // docked: the list at the top
  EXPECT_FALSE(child(id, "findFindButton")->isVisible());
  // The criteria were hidden by the direct call, so the first command shows them and the second
  // hides them again.
  findWndManagerCommand(id, cmdEditSmartFolder);
  EXPECT_EQ(findWndCriteriaShown(id), 1);
  findWndManagerCommand(id, cmdEditSmartFolder);
  EXPECT_EQ(findWndCriteriaShown(id), 0);
  // Another command leaves it.
  findWndManagerCommand(id, 40060);
  EXPECT_EQ(findWndCriteriaShown(id), 0);
}

TEST_F(FindWindows, Screenshots) {
  const uint32_t own = ownWindow(900, 3);
  findWndSetFoundText(own, 1204, -1);
  {
    findWndLocked r(own);
    // Written straight to the window's own bar, so the picture has a catalogs text without a
    // search being run.
    r->ownStatusBar->setPartText(2, findCatalogsText(3, QLocale()));
  }
  child<QLineEdit>(own, "findRow0Text")->setText(QStringLiteral("holiday"));
  settle();
  EXPECT_EQ(at(own, "findAppendBox").y(), 5);  // one line
  testui::saveScreenshot(window(own), "findui-find-own-window");

  QWidget host;
  host.setObjectName(QStringLiteral("slotHost"));
  host.resize(560, 360);
  host.show();
  // At 560 pixels this is narrower than the 787 that a window of its own keeps to; docked, it
  // takes the width of its place.
  const uint32_t docked = findWndCreate(QRect(0, 0, 560, 360), &host, nullptr);
  findWndShow(docked, true);
  {
    findWndLocked r(docked);
    // The second row brings in the AND/OR list, which the header then has to make room for.
    findWndAddRow(*r.get(), 0, 0);
  }
  settle();
  EXPECT_EQ(at(docked, "findAppendBox"), QPoint(63, 33));  // two lines
  // The host is captured instead of the find window, so the picture shows it in its place.
  testui::saveScreenshot(&host, "findui-find-docked-window");
}

}  // namespace

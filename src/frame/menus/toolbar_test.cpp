// The main toolbar offscreen: its 25 slots, the button states by image kind,
// view mode and history (the rules as a table, then on the toolbar with
// 40005's own action), the QuickFind box's keys and texts, and the QuickFind
// menu's checks and commands.
#include "frame/menus/toolbar.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <string>
#include <vector>

#include "core/appEvents.h"
#include "core/token.h"
#include "frame/imageListSet.h"
#include "frame/menus/toolbarRules.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/optionsRegistry.h"
#include "qtAnswers.h"
#include "testEnv.h"
#include "uiservices/appEvent.h"
#include "uiservices/menus.h"
#include "uiservices/qtStrings.h"

namespace {

// ---- the rules ----

// The states of the eleven commands as "e" enabled, "o" off, "." kept, and
// for the checks "x" checked, "_" unchecked, "." kept: enabled then checks.
std::string states(const dspToolbarInput& in) {
  // Two characters per button make 22 for the eleven, so the character at an even index n belongs
  // to the enabled state of button n / 2 and the next one to its check.
  std::string s;
  for (const dspButtonState& b : dspToolbarStates(in)) {
    s += b.enabled < 0 ? '.' : b.enabled ? 'e' : 'o';
    s += b.checked < 0 ? '.' : b.checked ? 'x' : '_';
  }
  return s;
}

TEST(ToolbarRules, ByImageKindViewModeAndHistory) {
  // Commands in order: 40024 40006 40018 40005 39923 40016 40017 40028 40025 40026 40027.
  struct row {
    uint32_t kind;
    uint16_t paneKind;
    uint32_t mode;
    int64_t position, count;
    bool up, inspector;
    const char* expected;
  };
  // The last six characters are 40025, 40026 and 40027. Position 2 of 3 gives "e.o." for the first
  // two, since 2 + 1 is not below 3; position 0 of 3 gives "o.e.".
  const row table[] = {
      // Kind 1 with a catalog folder, an item and a find set as the pane's token.
      {1, tokenKindCatFolder, 2, 0, 0, false, false, "e.e.e.e.e.._.x._o.o.o."},
      {1, tokenKindItem, 2, 0, 0, false, false, "e.e.e.e.e.._.x._o.o.o."},
      {1, tokenKindFindResult, 2, 0, 0, false, false, "e.e.e.o.e.._.x._o.o.o."},
      {2, 0, 1, 0, 0, true, false, "e.e.e.e.e..x._._o.o.e."},
      {3, 0, 4, 2, 3, true, true, "exe.e.e.e.._._.xe.o.e."},   // on the last of three
      {4, 0, 2, 0, 3, false, false, "e.e.e.e.e.._.x._o.e.o."},  // on the first of three
      {5, 0, 2, 1, 3, false, false, "e.e.e.o.e.._.x._e.e.o."},
      {11, 0, 3, 0, 0, false, false, "e...............o.o.o."},  // mode 3 keeps the checks
      {16, 0, 2, 0, 0, false, false, "e.........._.x._o.o.o."},
  };
  for (const row& r : table) {
    dspToolbarInput in;
    in.imageKind = r.kind;
    in.paneTokenKind = r.paneKind;
    in.viewMode = r.mode;
    in.historyPosition = r.position;
    in.historyCount = r.count;
    in.canGoUp = r.up;
    in.inspectorOpen = r.inspector;
    EXPECT_EQ(states(in), r.expected) << "kind " << r.kind << " mode " << r.mode;
  }
}

// ---- the toolbar ----

// What the box's key filter sends to the main window.
struct notice {
  uint32_t number;
  int64_t value;
  QWidget* about;
};
// Stands in for the main window and keeps the application events in order of arrival. They are
// answered here with true and do not reach QMainWindow; every other event goes on to it.
class recordingWindow : public QMainWindow {
 public:
  std::vector<notice> got;
  bool event(QEvent* e) override {
    if (e->type() == appEvent::eventType()) {
      auto* a = static_cast<appEvent*>(e);
      // The key notices carry the widget concerned.
      const QPointer<QWidget>* w = a->payloadAs<QPointer<QWidget>>();
      // An event whose payload is not a widget pointer is still recorded, with a null widget, so a
      // test's count of notices includes it.
      got.push_back({a->number(), a->value(), w ? w->data() : nullptr});
      return true;
    }
    return QMainWindow::event(e);
  }
};

// The hooks are plain function pointers and cannot carry captured state, so what the selection
// hook returns lives at namespace scope. SetUp empties it before each test.
std::vector<Token> g_selection;
DA selection() {
  DA out{};
  // The size asked for is one more than the selection, so it is never zero, even when nothing is
  // selected. The list is new at each call and belongs to the caller.
  memInitDA(&out, sizeof(Token), g_selection.size() + 1, false);
  for (const Token& t : g_selection) memAppendDA(&out, &t);
  return out;
}

class Toolbar : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", testenv::freshDir("config").c_str(), 1);
    // The record goes after the fresh configuration directory is set, so that a test does not go
    // on with the option values of the one before it.
    optReleaseRecord();
    g_selection.clear();
    // Zeroed first: history, canGoUp and exportQuickFindHistory stay null and keep their defaults.
    // The tests rely on that, as a history of 0 and 0 is what greys 40025 and 40026.
    dspToolbarHooks h{};
    h.selection = selection;
    h.paneTokenKind = [] { return paneKind; };
    // Always 2, so any update of the toolbar in these tests checks 40017 and clears 40016 and
    // 40028.
    h.viewMode = [] { return uint32_t(2); };
    h.fillQuickFindList = [](QComboBox* box) {
      // Cleared before the entry is added, so the list holds exactly one entry however often it is
      // filled.
      box->clear();
      box->addItem(QStringLiteral("earlier"));
    };
    setDspToolbarHooks(&h);
    main = new recordingWindow;
    main->resize(1200, 300);
    // A fatal failure here or below ends SetUp and the test body is not run, so the bodies can use
    // bar and box without checking them.
    ASSERT_EQ(dspCreateToolbar(main), stOk);
    main->show();
    bar = main->findChild<QToolBar*>("hlvMainWindowReBar");
    box = main->findChild<QComboBox*>("1212");
    ASSERT_TRUE(bar && box);
  }
  void TearDown() override {
    // The toolbar goes while its window still exists; the default hooks come back only after both
    // are gone.
    dspDestroyToolbar();
    delete main;
    setDspToolbarHooks(nullptr);
    optReleaseRecord();
  }
  // Static so that the captureless hook can read it. It therefore outlives a test and SetUp does
  // not reset it: a test that changes it sets it back to 0 at its end.
  static inline uint16_t paneKind = 0;
  recordingWindow* main = nullptr;
  QToolBar* bar = nullptr;
  QComboBox* box = nullptr;
};

// Compares the bar with a table written out by hand, slot by slot. Index i means the same slot in
// the table, in the bar's actions and in dspToolbarSlots, so a button added or moved has to change
// in the table too.
TEST_F(Toolbar, TheTwentyFiveSlots) {
  struct row {
    uint16_t command;
    bool checkable;
    const char* tooltip;
  };
  const row table[] = {
      {40006, false, "Create a new catalog (Shift+Click for options)"},
      {40018, false, "Create multiple catalogs"},
      {40005, false, "Create a new catalog folder"},
      {0, false, nullptr},
      {40058, false, "Create a new Album"},
      {40057, false, "Create a new Smart Folder"},
      {0, false, nullptr},
      {39921, true, "Find files in catalogs"},
      {40042, false, "Find Photos geographically"},
      {40099, false, "Find Duplicates"},
      {0, false, nullptr},
      {40025, false, "Go Back"},
      {40026, false, "Go Forward"},
      {40027, false, "Go Up One Level"},
      {0, false, nullptr},
      {40024, true, "Show Media Inspector"},
      {40067, true, "Show Map"},
      {0, false, nullptr},
      {40028, true, "Show thumbnail previews for files"},
      {40016, true, "Show files in icon overview"},
      {40017, true, "Show file details"},
      {0, false, nullptr},
      {39923, false, "Edit Orvisto Preferences"},
      {0, false, nullptr},
      {40068, false, "QuickFind  - any text in all catalogs"},
  };
  const QList<QAction*> actions = bar->actions();
  ASSERT_EQ(actions.size(), 26);  // the 25 slots and the box
  const std::vector<QPixmap>* large32 = nullptr;
  ASSERT_TRUE(dspToolbarImageLists(nullptr, &large32));
  for (size_t i = 0; i < std::size(table); ++i) {
    const row& r = table[i];
    QAction* a = actions[int(i)];
    SCOPED_TRACE(i);
    // A separator has no command, tooltip or image to compare, and its slot still takes up an
    // index.
    if (!r.command) {
      EXPECT_TRUE(a->isSeparator());
      continue;
    }
    EXPECT_EQ(uiActionCommand(a), r.command);
    EXPECT_EQ(a->isCheckable(), r.checkable);
    EXPECT_EQ(a->toolTip(), QString::fromUtf8(r.tooltip));
    EXPECT_EQ(dspToolbarTooltip(r.command), dspToolbarSlots(nullptr)[i].tooltip);
    // The buttons carry their command in decimal as object name, which is how this test and the
    // focus test below find them.
    auto* b = bar->findChild<QToolButton*>(QString::number(r.command));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->height(), 38);
    // The button shows its image of the toolbar's image list.
    const int16_t image = dspToolbarSlots(nullptr)[i].image;
    // Checked before the image is used as an index, since a slot's image is signed and a negative
    // one would become a huge size_t.
    ASSERT_GE(image, 0);
    ASSERT_LT(size_t(image), large32->size());
    EXPECT_EQ(b->icon().pixmap(32).toImage(), (*large32)[size_t(image)].toImage());
  }
  // The shared actions but 40005's own.
  EXPECT_EQ(actions[0], uiCommandAction(40006));
  // Index 2 is 40005, the one button whose action is not the shared one.
  EXPECT_NE(actions[2], uiCommandAction(40005));
  // Index 24 is the QuickFind button. In this mode its arrow opens the menu while a click on the
  // button itself still triggers the command.
  EXPECT_EQ(qobject_cast<QToolButton*>(bar->widgetForAction(actions[24]))->popupMode(), QToolButton::MenuButtonPopup);
  EXPECT_EQ(bar->property("band").toUInt(), 0x246312u);
  EXPECT_EQ(optGetInt(rtToolbarHeight), 38u);
  EXPECT_EQ(box->width(), 180);
  EXPECT_EQ(box->currentText(), "QuickFind");
  EXPECT_EQ(box->toolTip(), "QuickFind  - any text in all catalogs");
  EXPECT_EQ(box->property("controlId").toInt(), 1212);
  // The info bar's buttons share the answers.
  EXPECT_EQ(dspToolbarTooltip(40064), 8724);
  EXPECT_EQ(dspToolbarTooltip(1212), 8729);
  // A number that is no toolbar or info-bar command gets 0.
  EXPECT_EQ(dspToolbarTooltip(4711), 0);
}

TEST_F(Toolbar, StatesOnTheToolbarWith40005ApartFromTheMenu) {
  QAction* shared = uiCommandAction(40005);
  QAction* own = bar->actions()[2];
  // Enabled beforehand, so that finding it still enabled after the update shows that greying the
  // toolbar's own action leaves the menu's alone.
  shared->setEnabled(true);
  paneKind = tokenKindFindResult;
  // Kind 1 with a find result as the pane's token greys 40005 by the rules tested above.
  ASSERT_EQ(dspUpdateToolbar(1), stOk);
  EXPECT_FALSE(own->isEnabled());
  EXPECT_TRUE(shared->isEnabled());
  // Back and Forward greyed at start (no history).
  EXPECT_FALSE(uiCommandAction(40025)->isEnabled());
  EXPECT_FALSE(uiCommandAction(40026)->isEnabled());
  EXPECT_TRUE(uiCommandAction(40017)->isChecked());
  EXPECT_FALSE(uiCommandAction(40016)->isChecked());
  paneKind = tokenKindCatalog;
  dspUpdateToolbar(1);
  EXPECT_TRUE(own->isEnabled());
  // Kind 5 greys 40005 whatever the pane's token is; it is still the catalog that enabled it a
  // moment ago.
  dspUpdateToolbar(5);
  EXPECT_FALSE(own->isEnabled());
  paneKind = 0;
}

TEST_F(Toolbar, TheBoxKeysAndTexts) {
  main->activateWindow();
  // Focus events arrive only in an active window, and the box empties its idle text on gaining the
  // focus, so the test cannot go on before this.
  ASSERT_TRUE(QTest::qWaitForWindowActive(main, 20000));
  box->setFocus(Qt::MouseFocusReason);
  QApplication::processEvents();
  EXPECT_EQ(box->currentText(), "");  // emptied with the focus
  QTest::keyClicks(box->lineEdit(), "abc");
  QTest::keyClick(box->lineEdit(), Qt::Key_Return);
  ASSERT_EQ(main->got.size(), 1u);
  EXPECT_EQ(main->got[0].number, uint32_t(appEventKeyReturn));
  EXPECT_EQ(main->got[0].value, 1212);
  EXPECT_EQ(main->got[0].about, box);
  strBlock text = dspGetQuickFindText();
  EXPECT_EQ(qtText(text), "abc");
  memFreeDA(&text);
  // Reading the text has put the idle text back although the box still has the focus, so a second
  // read would not return "abc" again.
  EXPECT_EQ(box->currentText(), "QuickFind");
  // Tab and Escape: their notices, nothing else.
  box->setEditText(QStringLiteral("xyz"));
  QTest::keyClick(box->lineEdit(), Qt::Key_Tab);
  QTest::keyClick(box->lineEdit(), Qt::Key_Escape);
  // The list of notices is not emptied in between: the Return from above is entry 0, Tab entry 1
  // and Escape entry 2.
  ASSERT_EQ(main->got.size(), 3u);
  EXPECT_EQ(main->got[1].number, uint32_t(appEventKeyTab));
  EXPECT_EQ(main->got[2].number, uint32_t(appEventKeyEscape));
  EXPECT_EQ(box->currentText(), "xyz");
  // The focus gone: the idle text again, which is what a search would get.
  bar->findChild<QToolButton*>("40006")->setFocus(Qt::TabFocusReason);
  // The focus change is handled before the text is looked at.
  QApplication::processEvents();
  EXPECT_EQ(box->currentText(), "QuickFind");
  text = dspGetQuickFindText();
  EXPECT_EQ(qtText(text), "QuickFind");
  memFreeDA(&text);
  // The list is filled from the history as it drops down.
  box->showPopup();
  EXPECT_EQ(box->count(), 1);
  EXPECT_EQ(box->itemText(0), "earlier");
  box->hidePopup();
}

// The box's text offers the edit menu; its command is carried out on it.
TEST_F(Toolbar, TheBoxTextsEditMenu) {
  box->setEditText(QStringLiteral("find me"));
  QLineEdit* edit = box->lineEdit();
  ASSERT_EQ(edit->contextMenuPolicy(), Qt::CustomContextMenu);
  static bool copyGreyed = false, shown = false;
  // Set again on each run, because statics keep their values when the test is repeated in one
  // process.
  copyGreyed = shown = false;
  // Queued before the signal is sent: the menu runs while the signal is being handled, so only a
  // timer firing inside that loop can inspect it and choose an item. Without the popup it returns
  // at once and shown stays false.
  QTimer::singleShot(200, [] {
    auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!m) return;
    shown = true;
    copyGreyed = !uiMenuFind(m, 44103)->isEnabled();
    // Making the item active and pressing Return carries it out as a user would and also closes
    // the menu, which lets the signal below return.
    m->setActiveAction(uiMenuFind(m, 40040));
    QTest::keyClick(m, Qt::Key_Return);
  });
  emit edit->customContextMenuRequested(QPoint(2, 2));
  EXPECT_TRUE(shown);
  EXPECT_TRUE(copyGreyed) << "nothing selected yet";
  EXPECT_EQ(edit->selectedText(), QStringLiteral("find me")) << "Select All was carried out";
}

QAction* itemOf(QMenu* m, uint32_t command) { return uiMenuFind(m, command); }

// Covers the menu's checks and texts first, then its commands, in one sequence: later steps rest
// on option values the earlier ones left. Each menu is built for one opening and deleted here, so
// a changed option shows only in the next one built.
TEST_F(Toolbar, TheQuickFindMenu) {
  optSetInt(prfQuickFindMode, 45505);
  optSetBool(prfKeepRecentQuickFinds, 1);
  optSetBool(prfQuickFindInSelection, 0);
  // Without a selection: "(0)", greyed; no export item.
  QMenu* m = dspQuickFindMenu(nullptr);
  EXPECT_TRUE(itemOf(m, 45505)->isChecked());
  EXPECT_FALSE(itemOf(m, 45501)->isChecked());
  EXPECT_TRUE(itemOf(m, 45550)->isChecked());
  EXPECT_TRUE(itemOf(m, 45530)->isChecked());
  EXPECT_EQ(itemOf(m, 45531)->text(), "QuickFind in selection (0)");
  EXPECT_FALSE(itemOf(m, 45531)->isEnabled());
  EXPECT_EQ(itemOf(m, 45552), nullptr);
  // Separators after 45507, 45512, 45522, 45529, 45531 and 45540.
  std::vector<uint32_t> before;
  const QList<QAction*> all = m->actions();
  // Starts at 1 because each separator is recorded by the command of the item before it.
  for (int i = 1; i < all.size(); ++i)
    if (all[i]->isSeparator()) before.push_back(uiActionCommand(all[i - 1]));
  EXPECT_EQ(before, (std::vector<uint32_t>{45507, 45512, 45522, 45529, 45531, 45540}));
  delete m;
  // Items of three catalogs selected; the export item with the debug menu.
  g_selection = {Token{tokenKindItem, 0, 7, 1, 0}, Token{tokenKindItem, 0, 7, 2, 0}, Token{tokenKindCatalog, 0, 8, tokenNoId, 0},
                 Token{tokenKindItem, 0, 9, 4, 0}, Token{tokenKindCatFolder, 3, tokenNoId, tokenNoId, 0}};
  // The two items of catalog 7 count once, catalog 8 and the item of catalog 9 add one each, and
  // the catalog folder, which names no catalog, adds none: 3.
  EXPECT_EQ(dspSelectionCatalogCount(), 3u);
  optSetBool(prfQuickFindInSelection, 1);
  optSetBool(prfShowDebugMenu, 1);
  m = dspQuickFindMenu(nullptr);
  EXPECT_EQ(itemOf(m, 45531)->text(), "QuickFind in selection (3)");
  EXPECT_TRUE(itemOf(m, 45531)->isEnabled());
  EXPECT_TRUE(itemOf(m, 45531)->isChecked());
  EXPECT_FALSE(itemOf(m, 45530)->isChecked());
  ASSERT_NE(itemOf(m, 45552), nullptr);
  EXPECT_EQ(m->actions().back(), itemOf(m, 45552));
  delete m;
  // One of the two options is enough for 45552, so the first is turned off before the second is
  // tried alone.
  optSetBool(prfShowDebugMenu, 0);
  optSetBool(prfScnShowPerformanceStats, 1);
  m = dspQuickFindMenu(nullptr);
  EXPECT_NE(itemOf(m, 45552), nullptr);
  delete m;
  // The commands.
  for (uint32_t target = 45501; target <= 45529; ++target) {
    // Leaves out 45508 to 45509 and 45513 to 45519, which are not search targets. The loop ends on
    // 45529, the mode that the check of the stored default expects further down.
    if ((target > 45507 && target < 45510) || (target > 45512 && target < 45520)) continue;
    dspQuickFindCommand(target);
    EXPECT_EQ(optGetInt(prfQuickFindMode), target);
  }
  dspQuickFindCommand(45530);
  EXPECT_EQ(optGetBool(prfQuickFindInSelection), 0);
  dspQuickFindCommand(45531);
  EXPECT_EQ(optGetBool(prfQuickFindInSelection), 1);
  // The option was set to 1 at the top of the test, so the command has switched it to 0.
  dspQuickFindCommand(45550);
  EXPECT_EQ(optGetBool(prfKeepRecentQuickFinds), 0);
  // Set as default: written at once, unless nothing is stored in this run.
  uint32_t stored = 0, size = sizeof stored;
  optSetBool(rtNoSave, 1);
  dspQuickFindCommand(45540);
  // The configuration directory is fresh and nothing else here has stored the mode, so a failing
  // read shows that 45540 wrote nothing while rtNoSave was set.
  EXPECT_NE(optRegRead(prfQuickFindMode, &stored, &size), stOk);
  optSetBool(rtNoSave, 0);
  dspQuickFindCommand(45540);
  // The size is passed by address, so it is set again before each read.
  size = sizeof stored;
  ASSERT_EQ(optRegRead(prfQuickFindMode, &stored, &size), stOk);
  EXPECT_EQ(stored, 45529u);
  // Deleting the history empties the list and its stored value.
  const uint32_t one = 1;
  // A value is stored first; otherwise the failing read after 45551 would prove nothing.
  ASSERT_EQ(optRegWrite(prfRecentQuickFinds, &one, sizeof one), stOk);
  dspQuickFindCommand(45551);
  size = sizeof stored;
  EXPECT_NE(optRegRead(prfRecentQuickFinds, &stored, &size), stOk);
  EXPECT_EQ(optRecord()->prfRecentQuickFinds.used, 0u);
  dspQuickFindCommand(0);
}

TEST_F(Toolbar, Screenshot) {
  paneKind = tokenKindFindResult;
  dspUpdateToolbar(1);
  QMenu* m = dspQuickFindMenu(main);
  // popup returns at once, where exec would wait for a choice and the picture would never be
  // taken.
  m->popup(box->mapToGlobal(QPoint(0, box->height())));
  QTest::qWait(100);
  const QPoint at = m->mapToGlobal(QPoint(0, 0)) - main->mapToGlobal(QPoint(0, 0));
  // The menu is a window of its own and does not appear in the main window's grab, so both are
  // painted into one picture, large enough for a menu that reaches beyond the right or lower edge.
  QPixmap picture(QSize(std::max(main->width(), at.x() + m->width()), std::max(main->height(), at.y() + m->height())));
  picture.fill(Qt::white);
  {
    // The inner block ends the painter before the picture is used further.
    QPainter p(&picture);
    p.drawPixmap(0, 0, main->grab());
    p.drawPixmap(at, m->grab());
  }
  m->hide();
  delete m;
  QLabel shot;
  shot.setPixmap(picture);
  shot.resize(picture.size());
  testui::saveScreenshot(&shot, "toolbar-quickfind-menu");
  paneKind = 0;
}

}  // namespace

/*
 * Builds the real menu bar in a QMainWindow, runs the builders and state functions on it, and
 * checks positions, texts, action identity and recorded calls. The fake popup builders read their
 * entries from globals, so a test changes a global, causes a rebuild and looks for the change in
 * the menu. The mainMenu fixture notes where the placeholders stand before it installs the popups,
 * because they are gone afterwards. The mainMenuState fixture adds recording hooks and a toolbar,
 * and each teardown undoes its own setup before the base class undoes the rest.
 */
#include "frame/mainMenu/mainMenu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPainter>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QToolBar>

#include <functional>
#include <memory>
#include <vector>

#include "database/dbItemData.h"
#include "dbCatalogs.h"
#include "frame/iconPictures.h"
#include "frame/menus/columnEditMenus.h"
#include "frame/mainMenu/mainMenuState.h"
#include "frame/menus/toolbar.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "frame/submenus/submenus.h"
#include "qtAnswers.h"
#include "resources/menuTables.h"
#include "uiservices/menus.h"

namespace {

// The label names the fake label popup shows, the columns of the fake list,
// the commands the main window's switch received.
std::vector<QString> g_labels;
std::vector<QString> g_columns;
std::vector<uint32_t> g_commands;
int g_labelRefreshes = 0;

QMenu* labelPopup(bool refresh) {
  // The flag adds 1 or 0. Installing the menu counts the first refresh, so a single rebuild in a
  // test brings the total to 2.
  g_labelRefreshes += refresh;
  // Made without a parent: the main menu gives it one when it adopts the popup, while a test that
  // calls this directly has to own the result.
  auto* m = new QMenu;
  QAction* none = m->addAction(QStringLiteral("n.a."));
  none->setData(QVariant::fromValue<uint>(1100));
  m->addSeparator();
  for (size_t i = 0; i < g_labels.size(); ++i) {
    // Command 1100 is taken by "n.a.", so the names start at 1101 and the bitmaps at 1. "Red" gets
    // 1101 with bitmap 1, "Green" 1102 with bitmap 2.
    QAction* a = m->addAction(QIcon(dspLabelBitmap(uint32_t(i + 1))), g_labels[i]);
    a->setData(QVariant::fromValue<uint>(uint(1101 + i)));
  }
  return m;
}
QMenu* ratingPopup() {
  auto* m = new QMenu;
  // Six entries with the texts "0" to "5", whose commands are 45333 to 45338.
  for (uint c = 45333; c <= 45338; ++c) m->addAction(QString::number(c - 45333))->setData(c);
  return m;
}
QMenu* rotatePopup() { return dspRotateMenu(); }
QMenu* columnPopup(int32_t window) {
  // The install and the opening of "&View" both ask with -1. A null answer would leave Order By
  // empty.
  if (window != -1) return nullptr;
  auto* m = new QMenu;
  for (size_t i = 0; i < g_columns.size(); ++i) m->addAction(g_columns[i])->setData(uint(64400 + i));
  return m;
}
QMenu* windowPopup() {
  auto* m = new QMenu;
  for (uint c : {64300u, 64301u, 64302u}) m->addAction(QString::number(c))->setData(c);
  return m;
}
void record(uint32_t command) { g_commands.push_back(command); }

// The commands in menu order, without the separators and without going down into submenus, so a
// list can be compared whole.
std::vector<uint32_t> commandsOf(const QMenu* m) {
  std::vector<uint32_t> r;
  for (QAction* a : m->actions())
    if (!a->isSeparator()) r.push_back(uiActionCommand(a));
  return r;
}

// Gives each test a freshly installed main menu with the fake builders behind it.
class mainMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    g_labels = {QStringLiteral("Red"), QStringLiteral("Green")};
    g_columns = {QStringLiteral("Name"), QStringLiteral("Size")};
    g_commands.clear();
    g_labelRefreshes = 0;
    dspMainMenuHooks h{};
    h.labelMenu = labelPopup;
    h.ratingMenu = ratingPopup;
    h.rotateMenu = rotatePopup;
    h.columnMenu = columnPopup;
    h.windowMenu = windowPopup;
    h.command = record;
    // The hooks have to be in place before the install below, which calls every builder at once;
    // with the defaults the popups would come out empty and greyed.
    setDspMainMenuHooks(&h);
    window_ = std::make_unique<QMainWindow>();
    bar_ = window_->menuBar();
    uiBuildMenuBar(bar_, menuMainMenu);
    // Where the placeholders stand before the builders run.
    for (int i : {0, 2, 3}) menus_[i] = bar_->actions()[i]->menu();
    // Read now because 40010 is still a direct item of "&File". After the install it lies one
    // level down in the Delete popup and can no longer be found here.
    deleteAt_ = uMenuItemPos(menus_[0], 40010);
    for (uint32_t c : {65112u, 65113u, 65114u, 65115u}) itemAt_.push_back(uMenuItemPos(menus_[2], c));
    orderByAt_ = uMenuItemPos(menus_[3], 40029);
    dspInstallMainMenu(bar_);
  }
  void TearDown() override {
    window_.reset();
    // The state's menu pointers clear themselves when the window goes, but the remembered
    // positions are plain numbers. Setting the bar again puts them back to -1, so the next menu
    // looks for its placeholders afresh.
    dspSetMainMenuBar(nullptr);
    setDspMainMenuHooks(nullptr);
  }

  std::unique_ptr<QMainWindow> window_;
  QMenuBar* bar_ = nullptr;
  // Indexed as the bar is. Entry 1 stays null, since the setup fills only 0, 2 and 3.
  QMenu* menus_[4] = {};
  int32_t deleteAt_ = -1, orderByAt_ = -1;
  // In the order label, rating, rotate, metadata, which the first test's table of slots has to
  // follow.
  std::vector<int32_t> itemAt_;
};

TEST_F(mainMenu, PopupsStandWhereTheirPlaceholdersStood) {
  // A position of -1 would be used as an index further down, so the test stops here instead.
  ASSERT_GE(deleteAt_, 0);
  ASSERT_EQ(itemAt_.size(), 4u);
  // "&File": the Delete popup with the catalog, found-items and album entries.
  EXPECT_EQ(dspMenuPosition(dspMenuSlot::deleteMenu), deleteAt_);
  QMenu* del = menus_[0]->actions()[deleteAt_]->menu();
  ASSERT_NE(del, nullptr);
  EXPECT_EQ(del->title(), "&Delete");
  EXPECT_EQ(commandsOf(del), (std::vector<uint32_t>{40125, 40127, 40010, 40126}));
  EXPECT_EQ(uiMenuFind(del, 40010)->text(), "&Delete");
  EXPECT_EQ(uiMenuFind(del, 40010), uiCommandAction(40010)) << "the accelerator's action";
  // The position search sees direct items only. The Delete entry itself carries no command, unlike
  // those of "&Item", which take over their placeholder's number.
  EXPECT_EQ(uMenuItemPos(menus_[0], 40010), -1);
  // "&Edit" begins with the Copy popup and "Paste XMP record".
  QMenu* edit = bar_->actions()[1]->menu();
  QMenu* copy = edit->actions()[0]->menu();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->title(), "&Copy");
  // This popup was built for an empty token; the song in the screenshot test gets 13 entries.
  EXPECT_EQ(commandsOf(copy).size(), 16u);
  EXPECT_EQ(uiActionCommand(edit->actions()[1]), 44018u);
  EXPECT_EQ(edit->actions()[1]->text(), "Paste XMP record");
  EXPECT_EQ(uMenuItemPos(edit, 44103), -1);
  // "&Item": Label, Rating, Rotate and Metadata at the remembered positions.
  const std::pair<dspMenuSlot, const char*> item[] = {{dspMenuSlot::label, "Label"},
                                                      {dspMenuSlot::rating, "Rating"},
                                                      {dspMenuSlot::rotate, "Rotate"},
                                                      {dspMenuSlot::metadata, "Metadata"}};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(item[i].second);
    EXPECT_EQ(dspMenuPosition(item[i].first), itemAt_[i]);
    QMenu* popup = menus_[2]->actions()[itemAt_[i]]->menu();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup, dspMenuPopup(item[i].first));
    EXPECT_EQ(popup->title(), item[i].second);
    EXPECT_FALSE(popup->isEmpty());
  }
  EXPECT_NE(uiMenuFind(menus_[2], 40129), nullptr);
  // The two texts of 44017 stay apart.
  EXPECT_EQ(uiMenuFind(copy, 44017)->text(), "XMP");
  // The Copy popup is built first and takes the plain shared action with "XMP". The Metadata
  // builder then finds a different text on that action and takes the second one, so neither
  // renames the other.
  EXPECT_EQ(uiMenuFind(dspMenuPopup(dspMenuSlot::metadata), 44017)->text(), "Copy XMP record");
  // No placeholder is left anywhere.
  std::function<void(QMenu*)> walk = [&](QMenu* m) {
    for (QAction* a : m->actions()) {
      EXPECT_FALSE(a->text().contains("Placeholder")) << a->text().toStdString();
      if (a->menu()) walk(a->menu());
    }
  };
  for (QAction* a : bar_->actions())
    if (a->menu()) walk(a->menu());
  // "Window" is the second-to-last top-level menu.
  const QList<QAction*> top = bar_->actions();
  ASSERT_GE(top.size(), 2);
  EXPECT_EQ(top[top.size() - 2]->menu(), dspWindowMenu());
  EXPECT_EQ(dspWindowMenu()->title(), "Window");
  EXPECT_EQ(commandsOf(dspWindowMenu()), (std::vector<uint32_t>{64300, 64301, 64302}));
}

TEST_F(mainMenu, LabelPopupRebuiltInPlace) {
  const int32_t at = dspMenuPosition(dspMenuSlot::label);
  // A QPointer turns null when its menu is deleted, which is how the test sees the old popup go.
  QPointer<QMenu> old = dspMenuPopup(dspMenuSlot::label);
  ASSERT_TRUE(old);
  EXPECT_EQ(uiMenuFind(old, 1101)->text(), "Red");
  const qsizetype count = menus_[2]->actions().size();
  g_labels = {QStringLiteral("Urgent"), QStringLiteral("Done"), QStringLiteral("Later")};
  dspBuildLabelMenu();
  // The replaced popup is only marked with deleteLater. No event loop runs here, so the pending
  // deletions are delivered by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(old) << "the old popup is gone";
  EXPECT_EQ(g_labelRefreshes, 2) << "the names read anew";
  EXPECT_EQ(dspMenuPosition(dspMenuSlot::label), at);
  // An equal count shows that the old entry was taken out and not merely pushed down by the new
  // one.
  EXPECT_EQ(menus_[2]->actions().size(), count);
  QMenu* now = menus_[2]->actions()[at]->menu();
  ASSERT_EQ(now, dspMenuPopup(dspMenuSlot::label));
  EXPECT_EQ(uiMenuFind(now, 1101)->text(), "Urgent");
  // 1103 belongs to the third name, and the first build had only two, so it can come from the new
  // popup alone.
  EXPECT_EQ(uiMenuFind(now, 1103)->text(), "Later");
  EXPECT_EQ(now->title(), "Label");
  // The search by the placeholder's number finds the Rating entry because the builder stored 65113
  // on it.
  EXPECT_EQ(uiMenuFind(menus_[2], 65113), dspMenuPopup(dspMenuSlot::rating)->menuAction()) << "neighbours stay";
}

TEST_F(mainMenu, OrderByAndWindowRebuiltAsTheirMenusOpen) {
  QMenu* orderBy = dspOrderByMenu();
  ASSERT_NE(orderBy, nullptr);
  EXPECT_EQ(menus_[3]->actions()[orderByAt_]->menu(), orderBy);
  EXPECT_EQ(orderBy->title(), "Order By");
  EXPECT_EQ(commandsOf(orderBy), (std::vector<uint32_t>{64400, 64401}));
  g_columns = {QStringLiteral("Name"), QStringLiteral("Kind"), QStringLiteral("Rating")};
  // Emitting the signal runs the connected rebuild just as opening the menu would, without showing
  // anything.
  emit menus_[3]->aboutToShow();
  EXPECT_EQ(commandsOf(orderBy), (std::vector<uint32_t>{64400, 64401, 64402}));
  EXPECT_EQ(orderBy->actions()[1]->text(), "Kind");
  EXPECT_EQ(menus_[3]->actions()[orderByAt_]->menu(), orderBy) << "in place";
  // Its commands reach the main window's switch.
  orderBy->actions()[2]->trigger();
  // Exactly one entry also shows that the choice is reported once: the actions were moved out of
  // the built menu, not shared with it. It is forwarded because the popup owns the action and the
  // application does not.
  EXPECT_EQ(g_commands, (std::vector<uint32_t>{64402}));
  // A list without columns: an empty, greyed Order By.
  g_columns.clear();
  emit menus_[3]->aboutToShow();
  EXPECT_TRUE(orderBy->isEmpty());
  EXPECT_FALSE(orderBy->isEnabled());

  QMenu* window = dspWindowMenu();
  const QList<QAction*> before = window->actions();
  emit window->aboutToShow();
  EXPECT_EQ(commandsOf(window), (std::vector<uint32_t>{64300, 64301, 64302}));
  // The commands are the same before and after, so only the action's identity tells. The new menu
  // is built before the old entries are cleared, so both sets exist for a moment and cannot share
  // an address.
  EXPECT_NE(window->actions().first(), before.first()) << "built anew";
}

TEST_F(mainMenu, ChosenCommandsReachTheirMenusOwner) {
  // In the main menu's Label popup: the main window's switch.
  uiMenuFind(dspMenuPopup(dspMenuSlot::label), 1102)->trigger();
  EXPECT_EQ(g_commands, (std::vector<uint32_t>{1102}));
  // In a context popup: its owner, not the main window.
  g_commands.clear();
  // This popup never passes through the main menu's adoption, so nothing forwards its commands to
  // the record hook.
  std::unique_ptr<QMenu> context(labelPopup(false));
  uint32_t chosen = 0;
  QObject::connect(context.get(), &QMenu::triggered, [&](QAction* a) { chosen = uiActionCommand(a); });
  // 1105 - 3 is 1102, the second name, "Green".
  uiMenuFind(context.get(), 1105 - 3)->trigger();
  EXPECT_EQ(chosen, 1102u);
  EXPECT_TRUE(g_commands.empty());
  // A model built for a context menu keeps its own actions too.
  std::unique_ptr<QMenu> del(dspMenuOfModel(dspDeleteMenu(true, false, false, false), "Delete", nullptr));
  QAction* own = uiMenuFind(del.get(), 40010);
  ASSERT_NE(own, nullptr);
  // Built without the shared flag, the entry is an action of its own, so triggering it cannot set
  // off the main menu's 40010. Its text keeps the key after the tab.
  EXPECT_NE(own, uiCommandAction(40010));
  EXPECT_EQ(own->text(), "Delete from catalog\tCtrl+R");
  own->trigger();
  EXPECT_TRUE(g_commands.empty());
}

TEST(mainMenuDefaults, PopupsWithoutBuildersHoldTheirPlaces) {
  setDspMainMenuHooks(nullptr);
  QMainWindow w;
  uiBuildMenuBar(w.menuBar(), menuMainMenu);
  QMenu* item = w.menuBar()->actions()[2]->menu();
  // Taken before the install, while 65112 is still the placeholder's own position.
  const int32_t label = uMenuItemPos(item, 65112);
  dspInstallMainMenu(w.menuBar());
  EXPECT_EQ(dspMenuPosition(dspMenuSlot::label), label);
  QMenu* popup = dspMenuPopup(dspMenuSlot::label);
  ASSERT_NE(popup, nullptr);
  // The default builder returns null, and an empty greyed popup with the usual title is put in its
  // place, so the positions of the entries below do not shift.
  EXPECT_TRUE(popup->isEmpty());
  EXPECT_FALSE(popup->isEnabled());
  EXPECT_EQ(popup->title(), "Label");
  // The state is static and outlives this local window, so it is reset while the window still
  // exists.
  dspSetMainMenuBar(nullptr);
}

// With ORVISTO_SCREENSHOTS=1 under an X server: the Item menu with its
// popups and the Label popup open beside it, and the Copy popup of a song.
QPixmap shown(QMenu* m) {
  m->popup(QPoint(0, 0));
  // The condition is never true, so events are pumped up to the limit of 100, which lets the popup
  // paint before it is grabbed.
  testui::pumpUntil([] { return false; }, 100);
  QPixmap p = m->grab();
  m->hide();
  return p;
}

TEST_F(mainMenu, Screenshots) {
  // The real Label popup, with its colour swatches.
  dspMainMenuHooks h{};
  h.labelMenu = dspLabelMenu;
  setDspMainMenuHooks(&h);
  optSetBool(prfUseColoredLabels, 1);
  // Replaces the fixture's fake popup at the same position, so the Item menu picked up below
  // already holds the real one.
  dspBuildLabelMenu();
  QMenu* item = menus_[2];
  QMenu* label = dspMenuPopup(dspMenuSlot::label);
  item->setActiveAction(label->menuAction());
  const QPixmap left = shown(item), right = shown(label);
  const int top = item->actionGeometry(label->menuAction()).top();
  // Wide enough for both pictures side by side, and tall enough for a label popup that starts
  // level with its entry. With heights 200 and 180 and the entry at 60, the height is max(200, 60
  // + 180) = 240.
  QPixmap both(left.width() + right.width(), std::max(left.height(), top + right.height()));
  both.fill(Qt::white);
  {
    // The inner block ends the painter before the pixmap is used again; a pixmap should not be
    // copied while it is being painted on.
    QPainter p(&both);
    p.drawPixmap(0, 0, left);
    p.drawPixmap(left.width(), top, right);
  }
  QLabel a;
  a.setPixmap(both);
  a.resize(both.size());
  testui::saveScreenshot(&a, "mainMenuItemWithLabel");

  dbTestStorage storage;
  const uint32_t cat = dbTestAdd(dbTestHeader());
  itemInfo song{};
  song.itemId = 1;
  dbTestLoadItems(cat, {song}, {{1, ieName, "song.mp3"}, {1, ieAudioTags, std::string(64, '\0')}});
  std::unique_ptr<QMenu> copy(dspMenuOfModel(dspCopyMenu(Token{tokenKindItem, 0, cat, 1, 0}), "Copy", nullptr));
  EXPECT_EQ(commandsOf(copy.get()).size(), 13u) << "basic, item and audio groups";
  QLabel b;
  b.setPixmap(shown(copy.get()));
  b.resize(b.pixmap().size());
  testui::saveScreenshot(&b, "copyMenuOfASong");
}

// ---- the state on the menu bar and the toolbar ---------------------------------------------

std::vector<std::pair<uint32_t, bool>> g_panes;
int g_inspectorShows = 0;
int32_t g_appliedMode = 0, g_appliedWindow = 0;
uint16_t g_paneKind = 0;
void recordPane(uint32_t pane, bool show) { g_panes.push_back({pane, show}); }
void inspectorShows() { ++g_inspectorShows; }
// A fixed current list: in the view-mode test -1 and 7 mean this window, and 9 is some other one.
int32_t currentList() { return 7; }
void applyMode(int32_t window, int32_t mode) {
  g_appliedWindow = window;
  g_appliedMode = mode;
}
uint16_t paneKind() { return g_paneKind; }

// Adds the toolbar and recording hooks to the installed menu, so that one call can be checked on
// both bars and on the panes.
class mainMenuState : public mainMenu {
 protected:
  void SetUp() override {
    // Runs first because the toolbar below is created in the base fixture's window.
    mainMenu::SetUp();
    g_panes.clear();
    g_inspectorShows = 0;
    g_appliedMode = g_appliedWindow = 0;
    dspMenuStateUiHooks h{};
    h.showPane = recordPane;
    h.showCurrentInInspector = inspectorShows;
    h.currentListWindow = currentList;
    h.applyViewMode = applyMode;
    setDspMenuStateUiHooks(&h);
    dspToolbarHooks t{};
    t.paneTokenKind = paneKind;
    setDspToolbarHooks(&t);
    ASSERT_EQ(dspCreateToolbar(window_.get()), stOk);
  }
  void TearDown() override {
    // The toolbar goes before the base teardown destroys the window it was created in.
    dspDestroyToolbar();
    setDspToolbarHooks(nullptr);
    setDspMenuStateUiHooks(nullptr);
    mainMenu::TearDown();
  }
  // The toolbar's action for the command, or null. For 40005 it differs from the menu's action,
  // which is why it is not looked up through the menu.
  QAction* button(uint32_t command) const {
    for (QAction* a : dspToolbar()->actions())
      if (uiActionCommand(a) == command) return a;
    return nullptr;
  }
  bool menuEnabled(uint32_t command) const {
    for (QAction* top : bar_->actions())
      if (QAction* a = top->menu() ? uiMenuFind(top->menu(), command) : nullptr) return a->isEnabled();
    // ADD_FAILURE is used because the ASSERT macros return without a value and do not fit a
    // function that returns bool. The false that follows only ends the call.
    ADD_FAILURE() << command << " not in the menu";
    return false;
  }
};

TEST_F(mainMenuState, SelectionsGreyAndEnableMenuAndToolbar) {
  // Two catalogs: Properties, Rename, Reconnect and Barcode greyed; Renumber,
  // Update and Export enabled.
  dspRefreshMainMenu(4, true);
  for (uint32_t c : {40009u, 40007u, 40096u, 44014u}) EXPECT_FALSE(menuEnabled(c)) << c;
  for (uint32_t c : {40038u, 40020u, 40012u}) EXPECT_TRUE(menuEnabled(c)) << c;
  EXPECT_TRUE(dspMenuPopup(dspMenuSlot::deleteMenu)->menuAction()->isEnabled());
  // Holds as soon as one of the two popups is greyed; it does not ask for both.
  EXPECT_FALSE(dspMenuPopup(dspMenuSlot::label)->menuAction()->isEnabled() &&
               dspMenuPopup(dspMenuSlot::rating)->menuAction()->isEnabled());
  // Image kind 1 with a find set as the pane's token: the menu's 40005
  // enabled, the toolbar's greyed.
  g_paneKind = tokenKindFindResult;
  dspRefreshMainMenu(1, false);
  // The menu refresh does not reach the toolbar's own 40005, so the toolbar is updated by a call
  // of its own.
  dspUpdateToolbar(1);
  EXPECT_TRUE(menuEnabled(40005));
  ASSERT_NE(button(40005), nullptr);
  EXPECT_FALSE(button(40005)->isEnabled());
  EXPECT_NE(button(40005), uiMenuFind(menus_[0], 40005));
  // The popups by position, and the commands inside them.
  dspEnableLabelMenu(true, true);
  EXPECT_TRUE(dspMenuPopup(dspMenuSlot::label)->menuAction()->isEnabled());
  // The inner range runs from 1100 to 1115, but this popup has only 1100 to 1102. Numbers without
  // an action are passed over silently.
  EXPECT_TRUE(uiMenuFind(dspMenuPopup(dspMenuSlot::label), 1101)->isEnabled());
  dspEnableXmpMenu(false, true);
  EXPECT_FALSE(dspMenuPopup(dspMenuSlot::metadata)->menuAction()->isEnabled());
  EXPECT_FALSE(uiMenuFind(dspMenuPopup(dspMenuSlot::metadata), 40132)->isEnabled());
  dspEnableMenuCmd(40132, 1);
  // Only the command is enabled again. The Metadata entry that leads to it stays greyed, because
  // the two are separate actions.
  EXPECT_TRUE(uiMenuFind(dspMenuPopup(dspMenuSlot::metadata), 40132)->isEnabled());
}

TEST_F(mainMenuState, PanelTogglesSetOptionCheckAndPane) {
  // One panel per row: the function under test and the option, command and pane it has to touch.
  struct row {
    void (*show)(bool);
    uint32_t option, command, pane;
  };
  const row rows[] = {{dspShowRorOdoved, prfRorOdovedIsOpen, 40042, 98759},
                      {dspShowKeywords, prfKeywordsIsOpen, 40121, 98767},
                      {dspShowPeople, prfPeopleIsOpen, 40143, 98769},
                      {dspShowPresets, prfPresetsIsOpen, 40146, 98770},
                      {dspShowAnnotations, prfAnnotationsIsOpen, 40151, 98771}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.command);
    // Shown first and then hidden, so each of the three effects is seen changing both ways. The
    // record is emptied each time, so exactly one pane call is allowed.
    for (bool show : {true, false}) {
      g_panes.clear();
      r.show(show);
      EXPECT_EQ(optGetBool(r.option), show ? 1 : 0);
      EXPECT_EQ(uiCommandAction(r.command)->isChecked(), show);
      EXPECT_EQ(g_panes, (std::vector<std::pair<uint32_t, bool>>{{r.pane, show}}));
    }
  }
  // The inspector: shown only, with the current selection in it; the check
  // shows on the toolbar's button.
  g_panes.clear();
  // Starts from 0 so that the 1 read back must come from the call.
  optSetBool(prfInspectorIsOpen, 0);
  dspShowInspector();
  EXPECT_EQ(optGetBool(prfInspectorIsOpen), 1);
  EXPECT_EQ(g_panes, (std::vector<std::pair<uint32_t, bool>>{{98757, true}}));
  EXPECT_EQ(g_inspectorShows, 1);
  ASSERT_NE(button(40024), nullptr);
  // The inspector call does not use the toolbar mirror; the button is checked because it is the
  // same shared action as the menu's.
  EXPECT_TRUE(button(40024)->isChecked());
}

TEST_F(mainMenuState, ViewModesAndLooks) {
  dspSetViewMode(4, -1, false);
  EXPECT_EQ(g_appliedMode, 4);
  // The -1 passed in has been replaced by the current list's number before the hook sees it.
  EXPECT_EQ(g_appliedWindow, 7);
  EXPECT_TRUE(uiCommandAction(40028)->isChecked());
  EXPECT_FALSE(uiCommandAction(40017)->isChecked());
  // Mode 3 is applied but keeps the checks.
  dspSetViewMode(3, 7, false);
  EXPECT_EQ(g_appliedMode, 3);
  EXPECT_TRUE(uiCommandAction(40028)->isChecked());
  // Another window: nothing at all.
  dspSetViewMode(2, 9, false);
  // Still 3 from the call before: window 9 is not the current list, so mode 2 was neither applied
  // nor checked.
  EXPECT_EQ(g_appliedMode, 3);
  EXPECT_TRUE(uiCommandAction(40028)->isChecked());
  // Menu only: the checks without applying.
  dspSetViewMode(2, -1, true);
  EXPECT_EQ(g_appliedMode, 3);
  // Mode 2 moves the check to 40017, although the mode last applied is still 3.
  EXPECT_TRUE(uiCommandAction(40017)->isChecked());
  dspSetTableView(6548);
  EXPECT_TRUE(uiCommandAction(40044)->isChecked());
  EXPECT_FALSE(uiCommandAction(40043)->isChecked());
  // Texts and bitmaps of items.
  strBlock text = strFromView(std::u16string(300, u'x'));
  dspSetMenuItemText(nullptr, 40012, text);
  // The menu item has its own copy of the text by now, and the string is the test's to free.
  memFreeDA(&text);
  EXPECT_EQ(uiMenuFind(menus_[0], 40012)->text().size(), 255);
  // The null picture makes the function load bitmap 165 instead; had that been missing, the item's
  // icon would not have been set.
  dspMenuItemBitmap(nullptr, 40012, false, QPixmap(), 165);
  EXPECT_FALSE(uiMenuFind(menus_[0], 40012)->icon().isNull());
}

}  // namespace

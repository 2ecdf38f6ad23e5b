#include "views/panes/windowPanes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QStatusBar>
#include <QHeaderView>
#include <QTreeView>
#include <map>
#include <string>
#include <memory>
#include <utility>
#include <vector>

#include "core/appEvents.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "qtAnswers.h"
#include "scannedCatalogs.h"
#include "uiservices/appEvents.h"
#include "uiservices/appSendState.h"
#include "database/dbCatFolders.h"
#include "database/dbItemTree.h"
#include "database/dbTokenLists.h"
#include "views/token/models/tokenRowModel.h"
#include "views/token/tokenListLook.h"
#include "views/token/tokenListView.h"
#include "views/token/tokenListWidget.h"
#include "views/token/tokenTreeView.h"
#include "views/window/windowLayout.h"
#include "views/panes/paneTokens.h"
#include "views/panes/viewPanes.h"
#include "views/window/wmDispatch.h"
#include "database/tokenEngine.h"
#include "database/database.h"
#include "database/dbUnload.h"
#include "platform/settingsStore.h"
#include "prefs/optionsSave.h"

namespace {

// The check marks of the commands, as the menu and the toolbar would show them.
std::map<uint16_t, bool> g_checks;

// Fake find and inspector modules: a plain widget each, registered as the
// real ones are (wmRegisterViewPane).
QWidget* makeOwnWidget(const char* name, QWidget* host, const QRect& rect) {
  auto* w = new QWidget(host ? host : wmMainWindow(), host ? Qt::Widget : Qt::Tool);
  w->setObjectName(name);
  w->setWindowTitle(name);
  if (host) w->setGeometry(rect);
  return w;
}
QWidget* fakeFindMake(QWidget* host, const QRect& rect, uint32_t* viewId, uint32_t* listViewId) {
  *viewId = 40;
  *listViewId = 41;
  return makeOwnWidget("find", host, rect);
}
QWidget* fakeInspectorMake(QWidget* host, const QRect& rect, uint32_t*, uint32_t*) {
  return makeOwnWidget("inspector", host, rect);
}
wmViewPane fakePane(uint32_t paneId, uint32_t viewKind, QWidget* (*make)(QWidget*, const QRect&, uint32_t*, uint32_t*)) {
  wmViewPane p;
  p.paneId = paneId;
  p.viewKind = viewKind;
  p.make = make;
  p.tableCommands = true;
  return p;
}

// The app manager's least 32890: the pane is created.
int64_t createOnEvent(appEvent& e) {
  if (e.number() == appEventCreatePane && e.record())
    return wmCreatePane(*static_cast<uint32_t*>(e.record()), uint32_t(e.value()), nullptr, nullptr);
  return 0;
}

class Panes : public ::testing::Test {
 protected:
  scannedCatalogs catalogs_;
  std::unique_ptr<QMainWindow> main_;
  QWidget* host_ = nullptr;

  void SetUp() override {
    g_checks.clear();
    appEventsInstall();
    appSendRestart();
    setAppEventHandler(createOnEvent);
    main_ = std::make_unique<QMainWindow>();
    main_->setWindowTitle("Orvisto");
    host_ = new QWidget;
    host_->setObjectName("slotHost");
    main_->setCentralWidget(host_);
    main_->resize(1000, 700);
    wmInit(main_.get());
    wmSetSlotHost(host_);
    optSetInt(prfMainWndLeftBarPos, 250);
    optSetInt(prfMainWndRightBarPos, 750);
    optSetInt(prfMainWndLeftHrzBarPos, 350);
    optSetInt(prfMainWndRightHrzBarPos, 300);
    wmShellHooks h{};
    h.checkCommand = [](uint16_t c, bool on) { g_checks[c] = on; };
    h.tokenInfoText = [](const Token&) { return strFromView(u"the token's text"); };
    wmSetShellHooks(&h);
    ASSERT_TRUE(wmRegisterViewPane(fakePane(paneFind, vkFindWindow, fakeFindMake)));
    ASSERT_TRUE(wmRegisterViewPane(fakePane(paneInspector, vkInspector, fakeInspectorMake)));
  }
  void TearDown() override {
    for (const wmWinInfo& r : wmAllWindows()) wmCloseWindow(r.windowNumber, 0);
    wmFree();
    wmSetSlotHost(nullptr);
    main_.reset();
    wmRegisterPaneModule(paneFind, nullptr);
    wmRegisterPaneModule(paneInspector, nullptr);
    wmSetShellHooks(nullptr);
    setAppEventHandler(nullptr);
  }
  void mainPanes() {
    ASSERT_EQ(wmCreatePane(paneCatalogTree, 0, nullptr, nullptr), stOk);
    ASSERT_EQ(wmCreatePane(paneItemList, 0, nullptr, nullptr), stOk);
    ASSERT_EQ(wmCreatePane(paneStatusBar, 0, nullptr, nullptr), stOk);
    main_->show();
    wmLayout();
  }
  wmWinInfo pane(uint32_t id) { return wmGetWinInfo(0, id, nullptr, 0, 0); }
  // A catalog "Holiday" of the two files in the catalog folder "Photos"
  // (*folder), and the main panes: the catalog's id, 0 when the scan failed.
  uint32_t holidayWithPanes(uint32_t* folder, const char* first, const char* second) {
    *folder = catalogs_.folder(0, "Photos");
    const uint32_t cat = catalogs_.scan("Holiday", *folder, {{first, "sand"}, {second, "water"}});
    if (cat) mainPanes();
    return cat;
  }
};

TEST(SlotRects, TheTableForEmptyAndPresentSlots) {
  wmSlotGeometry g;
  g.width = 1000, g.height = 700, g.leftBar = 250, g.rightBar = 750, g.leftSplit = 350, g.rightSplit = 300;
  g.toolbarHeight = 40, g.statusBarHeight = 20;
  auto r = [](int l, int t, int rr, int b) { return QRect(QPoint(l, t), QSize(rr - l, b - t)); };
  // Everything present.
  EXPECT_EQ(wmSlotRectFor(1, g), r(0, 40, 248, 348));
  EXPECT_EQ(wmSlotRectFor(2, g), r(0, 352, 248, 680));
  EXPECT_EQ(wmSlotRectFor(3, g), r(252, 70, 748, 650));
  EXPECT_EQ(wmSlotRectFor(9, g), r(252, 40, 748, 70));
  EXPECT_EQ(wmSlotRectFor(10, g), r(252, 650, 748, 680));
  EXPECT_EQ(wmSlotRectFor(4, g), r(752, 40, 1000, 298));
  EXPECT_EQ(wmSlotRectFor(5, g), r(752, 302, 1000, 680));
  EXPECT_EQ(wmSlotRectFor(6, g), r(0, 0, 1000, 700));
  // Each empty slot gives its room to its neighbour.
  struct change {
    uint32_t empty;
    uint32_t slot;
    QRect expect;
  };
  const change changes[] = {
      {2, 1, r(0, 40, 248, 680)},    {2, 2, QRect()},
      {4, 5, r(752, 40, 1000, 680)}, {4, 4, QRect()},
      {5, 4, r(752, 40, 1000, 680)}, {5, 5, QRect()},
      {7, 1, r(0, 0, 248, 348)},     {7, 3, r(252, 30, 748, 650)},
      {8, 2, r(0, 352, 248, 700)},   {8, 3, r(252, 70, 748, 670)},
      {9, 3, r(252, 40, 748, 650)},  {9, 9, QRect()},
      {10, 3, r(252, 70, 748, 680)}, {10, 10, r(252, 680, 748, 680)},
  };
  for (const change& c : changes) {
    SCOPED_TRACE(testing::Message() << "slot " << c.empty << " empty, slot " << c.slot);
    wmSlotGeometry e = g;
    e.empty[c.empty] = true;
    EXPECT_EQ(wmSlotRectFor(c.slot, e), c.expect);
  }
  // Without the right column the centre reaches the right edge.
  wmSlotGeometry noRight = g;
  noRight.empty[4] = noRight.empty[5] = true;
  EXPECT_EQ(wmSlotRectFor(3, noRight), r(252, 70, 1000, 650));
}

TEST_F(Panes, CreationRules) {
  uint32_t view = 1;
  EXPECT_EQ(wmCreatePane(paneReserved, 0, nullptr, &view), stFail);
  EXPECT_EQ(wmCreatePane(98772, 0, nullptr, &view), stFail);
  EXPECT_EQ(wmCreatePane(paneRorOdoved, 0, nullptr, &view), stFail);  // no module yet
  EXPECT_FALSE(wmPresent(pane(paneRorOdoved)));
  EXPECT_EQ(wmCreatePane(paneDuplicates, 0, nullptr, &view), stOk);  // only for slot 3
  EXPECT_FALSE(wmDuplicatesPaneExists());
  EXPECT_EQ(wmCreatePane(paneDuplicates, 3, nullptr, &view), stOk);
  EXPECT_TRUE(wmDuplicatesPaneExists());
  EXPECT_GE(view, ttvFirstViewId);
  EXPECT_EQ(pane(paneDuplicates).token.kind, 88);
  EXPECT_EQ(pane(paneDuplicates).menuCommand, 40099);
  // The find pane's slot from option 76 when 0 is asked.
  optSetBool(prfFindIsDocked, 1);
  EXPECT_EQ(wmCreatePane(paneFind, 0, nullptr, &view), stOk);
  EXPECT_EQ(pane(paneFind).dockSlot, 3u);
  EXPECT_EQ(wmFindDocked(), 1);
}

// A pane of a view kind of its own, through its one registration: made in
// its own window or in a slot with its view ids in the record, the pane
// table's commands only when asked, docked and floated through its dock
// with the slot host, closed through its view kind; bad registrations refused.
TEST_F(Panes, APaneOfItsOwnViewKindGoesThroughItsRegistration) {
  mainPanes();
  static std::vector<std::pair<bool, QWidget*>> docks;
  static int closes = 0;
  docks.clear();
  closes = 0;
  wmViewPane find = fakePane(paneFind, vkFindWindow, fakeFindMake);
  find.tableCommands = false;
  find.dock = [](const wmWinInfo& r, bool docked, QWidget* host, const QRect& rect) {
    docks.emplace_back(docked, host);
    if (!r.window) return stFail;
    r.window->setParent(host ? host : wmMainWindow(), host ? Qt::Widget : Qt::Tool);
    if (host) r.window->setGeometry(rect);
    return stOk;
  };
  find.close = [](const wmWinInfo& r) {
    ++closes;
    if (r.window) r.window->deleteLater();
    return stOk;
  };
  ASSERT_TRUE(wmRegisterViewPane(find));
  uint32_t view = 0;
  ASSERT_EQ(wmCreatePane(paneFind, slotOwnWindow, nullptr, &view), stOk);
  EXPECT_EQ(view, 40u);
  wmWinInfo r = pane(paneFind);
  EXPECT_EQ(r.viewKind, vkFindWindow);
  EXPECT_EQ(r.viewId, 40u);
  EXPECT_EQ(r.secondId, 41u);
  EXPECT_EQ(r.menuCommand, 0);
  EXPECT_FALSE(r.docked);
  ASSERT_EQ(wmCreatePane(paneInspector, slotOwnWindow, nullptr, &view), stOk);
  EXPECT_EQ(pane(paneInspector).menuCommand, wmPaneTableRow(paneInspector)->menuCommand);

  wmMovePane(paneFind, slotCentre, false);
  ASSERT_FALSE(docks.empty());
  EXPECT_EQ(docks.back(), std::make_pair(true, host_));
  EXPECT_TRUE(pane(paneFind).docked);
  wmMovePane(paneFind, slotOwnWindow, false);
  EXPECT_EQ(docks.back(), std::make_pair(false, static_cast<QWidget*>(nullptr)));
  EXPECT_EQ(wmCloseWindow(pane(paneFind).windowNumber, 0), stOk);
  EXPECT_EQ(closes, 1);

  wmViewPane bad = find;
  bad.make = nullptr;
  EXPECT_FALSE(wmRegisterViewPane(bad));
  bad = find;
  bad.paneId = 5;
  EXPECT_FALSE(wmRegisterViewPane(bad));
}

TEST_F(Panes, EdgeCases) {
  mainPanes();
  // A pane never created: absent with create 0, created through 32890 and shown with 1.
  wmShowPane(paneInspector, true, false);
  EXPECT_FALSE(wmPresent(pane(paneInspector)));
  optSetBool(prfInspectorIsDocked, 0);
  wmShowPane(paneInspector, true, true);
  ASSERT_TRUE(wmPresent(pane(paneInspector)));
  EXPECT_EQ(wmWindowShown(0, paneInspector), 1);
  EXPECT_TRUE(g_checks[40024]);

  // The docked find pane: shown with a token of another kind, hidden again.
  optSetBool(prfFindIsDocked, 1);
  ASSERT_EQ(wmCreatePane(paneFind, 0, nullptr, nullptr), stOk);
  wmUpdateWindow(wmWindowOfPane(0, paneFind), [](wmWinInfo& r) { r.token = Token{tokenKindCatalog, 0, 5, tokenNoId, 0}; });
  wmShowPane(paneFind, true, false);
  Token t = pane(paneFind).token;
  EXPECT_EQ(t.kind, tokenKindSmartFolder);
  EXPECT_EQ(t.id1, 0u);
  EXPECT_EQ(t.id2, 0u);
  EXPECT_EQ(t.id3, tokenNoId);
  EXPECT_TRUE(g_checks[39921]);
  EXPECT_EQ(wmWindowInSlot(3), uint32_t(wmWindowOfPane(0, paneFind)));
  EXPECT_EQ(wmWindowShown(0, paneItemList), 0);
  wmShowPane(paneFind, false, false);
  EXPECT_FALSE(g_checks[39921]);
  EXPECT_EQ(wmWindowInSlot(3), uint32_t(wmWindowOfPane(0, paneItemList)));  // the item list is back
  EXPECT_EQ(wmWindowShown(0, paneItemList), 1);

  // The inspector to slot 6 and back: "Dock Inspector" and option 75 follow;
  // to its own slot: nothing.
  wmMovePane(paneInspector, 4, false);
  EXPECT_TRUE(g_checks[40073]);
  EXPECT_EQ(optGetBool(prfInspectorIsDocked), 1);
  EXPECT_EQ(pane(paneInspector).window->parentWidget(), host_);
  EXPECT_FALSE(pane(paneInspector).window->isWindow());
  wmMovePane(paneInspector, 6, false);
  EXPECT_FALSE(g_checks[40073]);
  EXPECT_EQ(optGetBool(prfInspectorIsDocked), 0);
  QWidget* own = pane(paneInspector).window;
  EXPECT_TRUE(own->isWindow());
  EXPECT_EQ(own->parentWidget(), main_.get());  // owned by the main window: stacks and minimises with it
  EXPECT_TRUE(own->windowFlags() & Qt::Tool);
  g_checks.clear();
  wmMovePane(paneInspector, 6, false);
  EXPECT_TRUE(g_checks.empty());

  // Docking into a slot marked empty clears the mark and lays out first.
  wmHideSlot(2, false);
  EXPECT_EQ(wmSlotEmpty(2), 1);
  ASSERT_EQ(wmCreatePane(paneCollections, 0, nullptr, nullptr), stOk);
  wmDockPane(0, paneCollections, 2);
  EXPECT_EQ(wmSlotEmpty(2), 0);
  EXPECT_EQ(wmWindowShown(0, paneCollections), 1);

  // The mend: a restore shows the own windows the program hid, not one the user hid.
  wmShowPane(paneInspector, true, false);
  optSetBool(prfFindIsDocked, 0);
  wmSetFindDocked(0);
  wmMovePane(paneFind, 6, false);
  wmShowWindow(wmWindowOfPane(0, paneFind), nullptr, false);  // the user closed it
  wmHideOwnWindows();
  EXPECT_EQ(wmWindowShown(0, paneInspector), 0);
  wmShowOwnWindows();
  EXPECT_EQ(wmWindowShown(0, paneInspector), 1);
  EXPECT_EQ(wmWindowShown(0, paneFind), 0);

  // An own record without a handle: listed under its token's information text.
  uint32_t bare = wmAddWindow(vkKeywords, paneKeywords, 6, nullptr, 77, 1, 0);
  wmUpdateWindow(bare, [](wmWinInfo& r) { r.token = Token{tokenKindKeywordRoot, 0, 0, 0, 0}; });
  std::unique_ptr<QMenu> menu(wmBuildWindowMenu(main_.get()));
  QList<QAction*> items = menu->actions();
  ASSERT_GE(items.size(), 4);
  EXPECT_EQ(items.first()->property("command").toInt(), 64300);
  EXPECT_EQ(items.first()->text(), QString("Orvisto"));
  EXPECT_TRUE(items.first()->isChecked());
  EXPECT_EQ(items.last()->property("command").toInt(), 47005);
  EXPECT_TRUE(items.last()->text().startsWith("Reset window layout"));
  bool listed = false, inspectorListed = false;
  for (QAction* a : items) {
    if (a->data().toULongLong() == bare) listed = a->text() == "the token's text";
    if (a->data().toULongLong() == uint32_t(wmWindowOfPane(0, paneInspector)))
      inspectorListed = a->text() == "inspector" && a->property("command").toInt() > 64300;
  }
  EXPECT_TRUE(listed);
  EXPECT_TRUE(inspectorListed);

  // At shutdown option 111 keeps its value.
  optSetBool(prfAnnotationsIsOpen, 1);
  wmAddWindow(vkAnnotations, paneAnnotations, 6, nullptr, 78, 1, 0);
  wmShowWindow(wmWindowOfPane(0, paneAnnotations), nullptr, false);
  wmSaveLayout();
  EXPECT_EQ(optGetBool(prfAnnotationsIsOpen), 1);
}

// What the display filter, the info bar and the find pane's module are told.
std::vector<std::string> g_told;
bool g_findRuns = false;

TEST_F(Panes, TheFilterTheInfoBarAndTheFindPaneAreToldAsThePanesChange) {
  g_told.clear();
  mainPanes();
  auto made = [](uint32_t paneId, uint32_t viewKind, uint32_t slot) {
    auto* w = new QWidget(wmSlotHost());
    uint32_t n = wmAddWindow(viewKind, paneId, slot, w, 0, 0, 0);
    wmShowWindow(n, nullptr, true);
  };
  wmPaneModule filter{};
  filter.create = [](uint32_t, uint32_t, viewOwnerConnect, uint32_t*) -> statusCode { return stOk; };
  filter.enable = [](const wmWinInfo&, bool on) { g_told.push_back(on ? "filter on" : "filter off"); };
  filter.locate = [](const wmWinInfo&, uint32_t p) { g_told.push_back("filter at " + std::to_string(p)); };
  filter.unfilteredTotal = [](const wmWinInfo&, const Token&) -> int64_t { return 99; };
  wmRegisterPaneModule(paneDisplayFilter, &filter);
  wmPaneModule info{};
  info.setButton = [](const wmWinInfo&, uint16_t c, bool on) {
    g_told.push_back("button " + std::to_string(c) + (on ? " on" : " off"));
  };
  wmRegisterPaneModule(paneInfoBar, &info);
  made(paneDisplayFilter, vkDisplayFilter, slotFilter);
  made(paneInfoBar, vkInfoBar, slotInfoBar);
  wmViewPane findPane = fakePane(paneFind, vkFindWindow, fakeFindMake);
  findPane.loadLastQuery = [](const wmWinInfo&) { g_told.push_back("last query"); };
  ASSERT_TRUE(wmRegisterViewPane(findPane));
  wmPaneModule find = wmPaneModuleOf(paneFind);
  find.running = [](const wmWinInfo&) { return g_findRuns; };
  wmRegisterPaneModule(paneFind, &find);
  static int64_t shownTotal = 0;
  wmShellHooks h{};
  h.updateStatusCounts = [] { wmUpdateStatusCounts(-1, -1, -1); };
  h.setStatusCounts = [](int64_t, int64_t, int64_t total) { shownTotal = total; };
  wmSetShellHooks(&h);

  // A new docked find pane: the last query in it, hidden at once, the find
  // window's query as its token and the info bar's.
  optSetBool(prfFindIsDocked, 1);
  ASSERT_EQ(wmCreatePane(paneFind, 0, nullptr, nullptr), stOk);
  EXPECT_EQ(g_told, std::vector<std::string>{"last query"});
  EXPECT_EQ(wmWindowShown(0, paneFind), 0);
  EXPECT_EQ(tokenCompare(pane(paneFind).token, tokenSpecial(tokenSpecialFindQuery)), 0);

  g_told.clear();
  g_findRuns = true;
  wmShowPane(paneFind, true, false);
  EXPECT_EQ(g_told, (std::vector<std::string>{"filter on", "filter at " + std::to_string(paneFind), "button 40065 on"}));
  // While the find runs, the status bar keeps the counts it is given.
  shownTotal = 7;
  wmUpdateStatusCounts(-1, -1, -1);
  EXPECT_EQ(shownTotal, -1);
  g_findRuns = false;
  g_told.clear();
  wmShowPane(paneFind, false, false);
  EXPECT_EQ(g_told, (std::vector<std::string>{"filter on", "filter at " + std::to_string(paneItemList)}));
  EXPECT_EQ(shownTotal, 99) << "the filter's unfiltered total, larger than the list's count";
  // The duplicates pane disables the filter.
  ASSERT_EQ(wmCreatePane(paneDuplicates, 3, nullptr, nullptr), stOk);
  g_told.clear();
  wmShowPane(paneDuplicates, true, false);
  EXPECT_EQ(g_told, std::vector<std::string>{"filter off"});
  // A hidden filter is told nothing.
  wmShowWindow(wmWindowOfPane(0, paneDisplayFilter), nullptr, false);
  g_told.clear();
  wmShowPane(paneItemList, true, false);
  EXPECT_TRUE(g_told.empty());
  wmRegisterPaneModule(paneDisplayFilter, nullptr);
  wmRegisterPaneModule(paneInfoBar, nullptr);
}

// The item list shows a container's contents with the columns of its kind.
TEST_F(Panes, FillingTheListKeepsOrReloadsItsColumns) {
  const uint32_t folder = catalogs_.folder(0, "Photos");
  const uint32_t cat = catalogs_.scan("Holiday", folder, {{"beach.txt", "sand"}, {"sub/sea.txt", "water"}});
  ASSERT_NE(cat, 0u);
  mainPanes();
  const uint32_t list = pane(paneItemList).viewId;
  auto header = [&] { return tlvRecordOf(list)->window->details()->header(); };
  auto columnCount = [&] { return tlvRecordOf(list)->rows->columnCount(); };
  // Two columns for catalogs, the default set for catalog folders.
  DA two{};
  optGetList(&two, prfLvColsCat);
  ASSERT_GE(two.count, 2u);
  two.count = 2;
  optSetList(prfLvColsCat, two);
  memFreeDA(&two);
  DA items{};
  ASSERT_EQ(dbListItemChildren(cat, 0, &items, childrenAll), stOk);
  const Token catalog{tokenKindCatalog, folder, cat, tokenNoId, 0};
  ASSERT_EQ(wmFillList(paneItemList, catalog, &items, prfLvColsCat, prfMainListViewStyle, 0, false, false, 0, true), stOk);
  EXPECT_EQ(columnCount(), 2);
  EXPECT_EQ(tlvTokenCount(list), 2u);
  EXPECT_EQ(tokenCompare(pane(paneItemList).token, catalog), 0);
  EXPECT_EQ(pane(paneItemList).columnLayoutOption, prfLvColsCat);

  // The same container again: filled anew, the user's widths (left in the
  // details mode) untouched.
  ASSERT_EQ(tlvSetViewMode(list, 2), stOk);
  header()->resizeSection(0, 333);
  ASSERT_EQ(wmFillList(paneItemList, catalog, &items, prfLvColsCat, prfMainListViewStyle, 0, false, false, 0, true), stOk);
  EXPECT_EQ(header()->sectionSize(0), 333);
  EXPECT_EQ(tlvTokenCount(list), 2u);

  // A catalog folder: its own columns; the catalogs' layout was saved first.
  DA contents{};
  ASSERT_EQ(dbListFolderTokens(folder, &contents, false), stOk);
  ASSERT_EQ(wmFillList(paneItemList, tokenCatFolder(folder), &contents, prfLvColsCF, prfMainListViewStyle, 48, false,
                       false, 0, true), stOk);
  EXPECT_GT(columnCount(), 2);
  DA saved{};
  optGetList(&saved, prfLvColsCat);
  ASSERT_EQ(saved.count, 2u);
  EXPECT_EQ(static_cast<const columnEntry*>(memAtDA(&saved, 0))->width, 333);
  memFreeDA(&saved);

  // Forced: the columns come from the option again, the old layout is not saved.
  header()->resizeSection(0, 444);
  ASSERT_EQ(wmFillList(paneItemList, tokenCatFolder(folder), &contents, prfLvColsCF, prfMainListViewStyle, 48, true,
                       false, 0, true), stOk);
  EXPECT_NE(header()->sectionSize(0), 444);
  DA cf{};
  optGetList(&cf, prfLvColsCF);
  EXPECT_NE(static_cast<const columnEntry*>(memAtDA(&cf, 0))->width, 444);
  memFreeDA(&cf);
  // Not a list: -1.
  EXPECT_EQ(wmFillList(paneCatalogTree, catalog, &items, prfLvColsCat, 0, 0, false, false, 0, true), stFail);
  memFreeDA(&items);
  memFreeDA(&contents);
}

// The settings are written when a change of contents replaces a layout that
// differs from what its options hold, not for every change: a value taken
// out of the store behind the options' back comes back only with a write.
TEST_F(Panes, ChangesOfContentsWriteTheSettingsOnlyForAChangedLayout) {
  uint32_t folder = 0;
  const uint32_t cat = holidayWithPanes(&folder, "a/beach.txt", "b/sea.txt");
  ASSERT_NE(cat, 0u);
  const uint32_t list = pane(paneItemList).viewId;
  const std::string store = pf::settingsStorePath(), key = "SOFTWARE\\QOR\\Orvisto";
  ASSERT_EQ(optSave(), stOk);
  const auto written = [&] {
    pf::storeValue v;
    return pf::settingsRead(store, key, "prfMainWndLeftBarPos", &v) == pf::storeStatus::ok;
  };
  ASSERT_TRUE(written());
  const Token catalog{tokenKindCatalog, folder, cat, tokenNoId, 0};
  DA top{};
  ASSERT_EQ(dbListItemChildren(cat, 0, &top, childrenAll), stOk);
  ASSERT_EQ(memCountDA(&top), 2u);
  const Token a = *static_cast<const Token*>(memAtDA(&top, 0)), b = *static_cast<const Token*>(memAtDA(&top, 1));
  const auto show = [&](const Token& t) {
    DA items{};
    dbListItemChildren(cat, t.kind == tokenKindItem ? t.id3 : 0, &items, childrenAll);
    const statusCode st = wmFillList(paneItemList, t, &items, prfLvColsCat, prfMainListViewStyle, 0, false, false, 0, true);
    memFreeDA(&items);
    return st;
  };
  ASSERT_EQ(show(catalog), stOk);
  // The layout is what its options hold: ten changes of contents write nothing.
  ASSERT_EQ(pf::settingsDelete(store, key, "prfMainWndLeftBarPos"), pf::storeStatus::ok);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(show(i % 2 ? a : b), stOk);
  EXPECT_FALSE(written());
  // The user switches the view mode: the next change stores the layout and writes once.
  const uint32_t mode = tlvRecordOf(list)->viewMode == 4 ? 2 : 4;
  tlvSetViewMode(list, mode);
  ASSERT_EQ(show(b), stOk);
  EXPECT_TRUE(written());
  EXPECT_EQ(optGetInt(prfMainListViewStyle), mode);
  ASSERT_EQ(pf::settingsDelete(store, key, "prfMainWndLeftBarPos"), pf::storeStatus::ok);
  ASSERT_EQ(show(a), stOk);
  EXPECT_FALSE(written()) << "the stored layout is the list's again";
  memFreeDA(&top);
}

// Each list that shows a catalog's contents holds its shown mark; it goes
// when the last of them shows something else, so the memory quota does not
// unload a catalog that a list still shows.
TEST_F(Panes, ACatalogStaysMarkedShownWhileAnyListShowsIt) {
  uint32_t folder = 0;
  const uint32_t cat = holidayWithPanes(&folder, "beach.txt", "sub/sea.txt");
  ASSERT_NE(cat, 0u);
  // A second list window showing contents as the item list does.
  tlvRecord creator{};
  creator.parentWindow = host_;
  creator.listKind = tlvKindItems;
  creator.rect = QRect(0, 0, 300, 200);
  optGetList(&creator.columns, prfLvColsCF);
  creator.viewMode = 2;
  const statusCode made = tlvCreate(&creator);
  memFreeDA(&creator.columns);
  ASSERT_EQ(made, stOk);
  const uint32_t second = creator.listId;
  ASSERT_NE(wmAddWindow(vkTokenList, paneListExplorer, slotOwnWindow, nullptr, second, 1, 0), 0u);
  const Token catalog{tokenKindCatalog, folder, cat, tokenNoId, 0};
  DA items{};
  ASSERT_EQ(dbListItemChildren(cat, 0, &items, childrenAll), stOk);
  DA folders{};
  ASSERT_EQ(dbListFolderTokens(folder, &folders, false), stOk);
  const auto shown = [&] { return (dbCatUseFlags(cat) & catUseShown) != 0; };
  ASSERT_EQ(wmFillList(paneItemList, catalog, &items, prfLvColsCat, 0, 0, false, false, 0, false), stOk);
  ASSERT_EQ(wmFillList(0, catalog, &items, prfLvColsCat, 0, 0, false, false, second, false), stOk);
  EXPECT_TRUE(shown());
  EXPECT_EQ(wmListsShowingCatalog(cat), 2u);
  // The item list moves on: the other list still shows the catalog.
  ASSERT_EQ(wmFillList(paneItemList, tokenCatFolder(folder), &folders, prfLvColsCF, 0, 0, false, false, 0, false), stOk);
  EXPECT_TRUE(shown());
  EXPECT_EQ(dbUnloadCatalog(cat, true, false, nullptr), stFail) << "the quota's idle unload passes it over";
  // Refilling the same contents holds no second mark; moving on lets go.
  ASSERT_EQ(wmFillList(0, catalog, &items, prfLvColsCat, 0, 0, false, false, second, false), stOk);
  EXPECT_EQ(wmListsShowingCatalog(cat), 1u);
  ASSERT_EQ(wmFillList(0, tokenCatFolder(folder), &folders, prfLvColsCF, 0, 0, false, false, second, false), stOk);
  EXPECT_FALSE(shown());
  EXPECT_EQ(wmListsShowingCatalog(cat), 0u);
  memFreeDA(&items);
  memFreeDA(&folders);
  tlvDestroy(second);
}

// The views' operations by view kind: a list's id, view mode and look, a
// tree's look, selecting a token in a pane's view and emptying it.
TEST_F(Panes, TheViewOperationsActOnTheViewOfEachKind) {
  uint32_t folder = 0;
  const uint32_t cat = holidayWithPanes(&folder, "beach.txt", "sub/sea.txt");
  ASSERT_NE(cat, 0u);
  const uint32_t list = pane(paneItemList).viewId, tree = pane(paneCatalogTree).viewId;
  EXPECT_EQ(wmListIdOf(list), int64_t(list));
  EXPECT_EQ(wmListIdOf(tree), -1);
  EXPECT_EQ(wmListIdOf(424242), -1);
  EXPECT_EQ(wmListLookOf(tree), 0);
  EXPECT_EQ(wmListLookOf(list), int64_t(tlvGetDisplayMode(list)));
  EXPECT_EQ(wmListLookOf(424242), -1);
  EXPECT_EQ(wmListViewModeOf(tree), -1);
  EXPECT_EQ(wmApplyViewMode(4, 0, paneItemList), stFail);
  EXPECT_EQ(wmListViewModeOf(list), 4);
  EXPECT_EQ(wmApplyViewMode(2, list, 0), stFail);
  EXPECT_EQ(wmListViewModeOf(list), 2);

  // Selecting: the catalog's node in the tree, an item's row in the list.
  const Token catalog{tokenKindCatalog, folder, cat, tokenNoId, 0};
  ASSERT_EQ(wmFillPane(tree, paneCatalogTree, false), stOk);
  ttvAddToken(tree, catalog, tokenCatFolder(folder), true, false, false, false);
  wmTokenToPane(catalog, paneCatalogTree);
  EXPECT_EQ(tokenCompare(ttvGetSelection(tree), catalog), 0);
  DA items{};
  ASSERT_EQ(dbListItemChildren(cat, 0, &items, childrenAll), stOk);
  ASSERT_EQ(wmFillList(paneItemList, catalog, &items, prfLvColsCat, 0, 0, false, false, 0, false), stOk);
  const Token second = *static_cast<const Token*>(memAtDA(&items, 1));
  wmTokenToPane(second, paneItemList);
  tlvSelection sel;
  ASSERT_EQ(tlvGetSelection(list, &sel), stOk);
  EXPECT_EQ(sel.count, 1u);
  EXPECT_EQ(tokenCompare(sel.first, second), 0);
  EXPECT_EQ(wmTokenToPane(second, paneMap), stFail) << "no map pane";

  // Emptied: the list's rows, the tree's nodes; no duplicates pane.
  wmClearWindow(pane(paneItemList).windowNumber);
  EXPECT_EQ(tlvTokenCount(list), 0u);
  wmClearWindow(pane(paneCatalogTree).windowNumber);
  EXPECT_EQ(ttvGetSelection(tree).kind, 0);
  EXPECT_EQ(wmClearDuplicatesPane(), stFail);
  memFreeDA(&items);
}

// The catalog tree stores which catalog folders are open as they stand,
// whatever their records say, and only the tree: asked of the item list's
// window, nothing is stored.
TEST_F(Panes, TheCatalogTreeAloneSavesItsOpenFolders) {
  uint32_t folder = 0;
  ASSERT_NE(holidayWithPanes(&folder, "beach.txt", "sea.txt"), 0u);
  const uint32_t tree = pane(paneCatalogTree).viewId;
  ASSERT_EQ(wmFillPane(tree, paneCatalogTree, false), stOk);
  catFld* f = nullptr;
  ASSERT_EQ(dbFindCatFld(folder, &f), stOk);
  ASSERT_NE(f, nullptr);
  QTreeView* view = ttvRecordOf(tree)->window;
  for (const bool open : {true, false}) {
    SCOPED_TRACE(open ? "open" : "closed");
    ASSERT_EQ(ttvSelectToken(tree, tokenCatFolder(folder), false, false), stOk);
    view->setExpanded(view->currentIndex(), open);
    dbHdrStore(f->expanded, uint8_t(open ? 0 : 1));
    wmSaveTreeState(pane(paneItemList).windowNumber);
    EXPECT_EQ(dbHdrLoad(f->expanded), open ? 0 : 1) << "stored through the list's window";
    wmSaveTreeState(pane(paneCatalogTree).windowNumber);
    EXPECT_EQ(dbHdrLoad(f->expanded), open ? 1 : 0);
  }
}

QWidget* fakeMapMake(QWidget* host, const QRect& rect, uint32_t*, uint32_t*) { return makeOwnWidget("map", host, rect); }

TEST_F(Panes, ShowingATokenInEachKindOfPaneAndSelectingInTheViewsAbove) {
  uint32_t folder = 0;
  const uint32_t cat = holidayWithPanes(&folder, "beach.txt", "sub/sea.txt");
  ASSERT_NE(cat, 0u);
  const uint32_t work = catalogs_.scan("Work", 0, {{"notes.txt", "text"}});
  ASSERT_NE(work, 0u);
  g_told.clear();
  wmShellHooks h{};
  h.inspectorShow = [](const Token& t) { g_told.push_back("inspector " + std::to_string(t.kind)); };
  h.inspectorClear = [] { g_told.push_back("inspector cleared"); };
  h.mapShow = [](bool located, double, double) { g_told.push_back(located ? "map located" : "map no location"); };
  wmSetShellHooks(&h);
  ASSERT_TRUE(wmRegisterViewPane(fakePane(paneMap, vkMap, fakeMapMake)));
  ASSERT_EQ(wmCreatePane(paneInspector, 0, nullptr, nullptr), stOk);
  ASSERT_EQ(wmCreatePane(paneMap, 0, nullptr, nullptr), stOk);
  const uint32_t tree = pane(paneCatalogTree).viewId, list = pane(paneItemList).viewId;
  ASSERT_EQ(wmFillPane(tree, paneCatalogTree, false), stOk);
  treeRecord& nodes = *ttvRecordOf(tree);
  const Token holiday{tokenKindCatalog, folder, cat, tokenNoId, 0};
  const Token workCatalog{tokenKindCatalog, 0, work, tokenNoId, 0};
  ASSERT_NE(ttvFindTokenNode(nodes, workCatalog), ttvNoNode);

  // A tree without the add flag holds only the token's chain; with it the
  // node joins the others, selected when asked.
  EXPECT_EQ(wmShowTokenIn(holiday, paneCatalogTree, false, false), stFail);
  EXPECT_NE(ttvFindTokenNode(nodes, holiday), ttvNoNode);
  EXPECT_NE(ttvFindTokenNode(nodes, tokenCatFolder(folder)), ttvNoNode);
  EXPECT_EQ(ttvFindTokenNode(nodes, workCatalog), ttvNoNode);
  wmShowTokenIn(workCatalog, paneCatalogTree, true, true);
  EXPECT_NE(ttvFindTokenNode(nodes, holiday), ttvNoNode);
  EXPECT_EQ(tokenCompare(ttvGetSelection(tree), workCatalog), 0);
  wmShowTokenIn(holiday, paneCatalogTree, true, true);
  EXPECT_EQ(tokenCompare(ttvGetSelection(tree), holiday), 0) << "a node already there is selected";

  // Revealing: the folder's node opened; not in a list.
  const wmWinInfo treeRecordOfPane = pane(paneCatalogTree);
  nodes.window->collapseAll();
  EXPECT_EQ(wmRevealInTree(tokenCatFolder(folder), treeRecordOfPane.windowNumber), stOk);
  EXPECT_TRUE(nodes.window->isExpanded(nodes.nodes->indexOfNode(ttvFindTokenNode(nodes, tokenCatFolder(folder)))));
  EXPECT_EQ(wmRevealInTree(tokenCatFolder(folder), pane(paneItemList).windowNumber), stFail);
  EXPECT_EQ(wmRevealInTree(tokenCatFolder(424242), treeRecordOfPane.windowNumber), stFail) << "no node";

  // A list adds a row only with the add flag, and never twice.
  DA items{};
  ASSERT_EQ(dbListItemChildren(cat, 0, &items, childrenAll), stOk);
  ASSERT_EQ(wmFillList(paneItemList, holiday, &items, prfLvColsCat, 0, 0, false, false, 0, false), stOk);
  const uint64_t rows = tlvTokenCount(list);
  wmShowTokenIn(workCatalog, paneItemList, false, false);
  EXPECT_EQ(tlvTokenCount(list), rows);
  wmShowTokenIn(workCatalog, paneItemList, true, false);
  wmShowTokenIn(workCatalog, paneItemList, true, false);
  EXPECT_EQ(tlvTokenCount(list), rows + 1);

  // The inspector and the map hear of a selection while they are shown; an
  // item without a position leaves the map with no location.
  const Token item = *static_cast<const Token*>(memAtDA(&items, 0));
  wmShowTokenIn(item, paneInspector, false, false);
  wmTokenToPane(item, paneInspector);
  wmTokenToPane(item, paneMap);
  wmShowPane(paneMap, false, false);
  wmTokenToPane(item, paneMap);
  wmClearWindow(pane(paneInspector).windowNumber);
  wmClearWindow(pane(paneMap).windowNumber);
  const std::vector<std::string> told{"inspector 3", "inspector 3", "map no location", "inspector cleared",
                                      "map no location"};
  EXPECT_EQ(g_told, told);
  EXPECT_EQ(wmShowTokenIn(item, 424242, true, true), stFail);
  memFreeDA(&items);
  wmRegisterPaneModule(paneMap, nullptr);
}

// Stepping the active view's selection and selecting all its rows, each
// reported as one change.
TEST_F(Panes, SteppingAndSelectingAllInTheActiveView) {
  uint32_t folder = 0;
  const uint32_t cat = holidayWithPanes(&folder, "beach.txt", "sub/sea.txt");
  ASSERT_NE(cat, 0u);
  const uint32_t tree = pane(paneCatalogTree).viewId, list = pane(paneItemList).viewId;
  const Token holiday{tokenKindCatalog, folder, cat, tokenNoId, 0};
  DA items{};
  ASSERT_EQ(dbListItemChildren(cat, 0, &items, childrenAll), stOk);
  ASSERT_EQ(wmFillList(paneItemList, holiday, &items, prfLvColsCat, 0, 0, false, false, 0, false), stOk);
  const uint64_t rows = tlvTokenCount(list);
  ASSERT_GE(rows, 2u);
  int reports = 0;
  tlvRecord* r = tlvRecordOf(list);
  QObject::connect(r->window, &tokenListWidget::selectionNotice, [&](viewNotice&) { ++reports; });
  ASSERT_EQ(wmActivateView(list), stOk);
  const auto selected = [&] {
    tlvSelection s;
    tlvGetSelection(list, &s);
    return s;
  };
  // Forwards from nothing selected: the first row, then on to the last,
  // where a further step changes nothing; back again.
  ASSERT_EQ(wmStepSelection(false), stOk);
  const Token first = selected().first;
  for (uint64_t i = 1; i < rows; ++i) ASSERT_EQ(wmStepSelection(false), stOk);
  const Token last = selected().first;
  EXPECT_NE(tokenCompare(first, last), 0);
  EXPECT_EQ(wmStepSelection(false), stFail);
  EXPECT_EQ(tokenCompare(selected().first, last), 0);
  EXPECT_EQ(selected().count, 1u);
  for (uint64_t i = 1; i < rows; ++i) ASSERT_EQ(wmStepSelection(true), stOk);
  EXPECT_EQ(tokenCompare(selected().first, first), 0);
  EXPECT_EQ(wmStepSelection(true), stFail);
  QApplication::processEvents();
  EXPECT_EQ(reports, int(2 * (rows - 1) + 1)) << "each step reports once";

  // Select All: every row, one report.
  reports = 0;
  EXPECT_EQ(wmSelectAllInView(list), stOk);
  QApplication::processEvents();
  EXPECT_EQ(selected().count, rows);
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(wmSelectAllInView(tree), stFail) << "a tree has no Select All";
  EXPECT_EQ(wmSelectAllInView(424242), stFail);

  // The tree steps from node to node: the folder, then the catalog below it.
  memFreeDA(&items);
  ASSERT_EQ(wmFillPane(tree, paneCatalogTree, false), stOk);
  ttvSelectNode(tree, tokenCatFolder(folder));
  treeRecord& nodes = *ttvRecordOf(tree);
  nodes.window->expand(nodes.window->currentIndex());
  ASSERT_EQ(wmActivateView(tree), stOk);
  ASSERT_EQ(wmStepSelection(false), stOk);
  EXPECT_EQ(tokenCompare(ttvGetSelection(tree), holiday), 0);
  ASSERT_EQ(wmStepSelection(true), stOk);
  EXPECT_EQ(tokenCompare(ttvGetSelection(tree), tokenCatFolder(folder)), 0);
}

TEST_F(Panes, SaveLayoutForEachWindowState) {
  struct state {
    Qt::WindowState s;
    uint32_t max;
    bool barsSaved, rectSaved;
  };
  const state states[] = {{Qt::WindowMaximized, 1, true, false},
                          {Qt::WindowMinimized, 7, true, false},
                          {Qt::WindowNoState, 0, false, true}};
  for (const state& s : states) {
    SCOPED_TRACE(int(s.s));
    optSetBool(prfMainWndMax, 7);
    optSetRect(prfMainWndBB, optRect{});
    optSetRect(prfMainWndRect, optRect{});
    main_->setWindowState(s.s);
    wmSaveLayout();
    EXPECT_EQ(optGetBool(prfMainWndMax), s.max);
    optRect bb = optGetRect(prfMainWndBB);
    EXPECT_EQ(bb.left == 250 && bb.top == 350 && bb.right == 750 && bb.bottom == 300, s.barsSaved);
    optRect wr = optGetRect(prfMainWndRect);
    EXPECT_EQ(wr.right - wr.left == main_->frameGeometry().width() && wr.right > 0, s.rectSaved);
  }
}

TEST_F(Panes, HostLaysOutTheMainPanesAtTheirSlots) {
  const uint32_t folder = catalogs_.folder(0, "Photos");
  ASSERT_NE(catalogs_.scan("Holiday", folder, {{"beach.txt", "sand"}, {"sub/sea.txt", "water"}}), 0u);
  ASSERT_NE(catalogs_.scan("Work", 0, {{"notes.txt", "text"}}), 0u);
  mainPanes();
  main_->resize(1100, 760);
  QApplication::processEvents();
  wmLayout();
  auto placed = [&](uint32_t paneId) -> QRect {
    wmWinInfo r = pane(paneId);
    if (r.viewKind == vkTokenTree) return ttvRecordOf(r.viewId)->window->geometry();
    return r.window->geometry();
  };
  EXPECT_EQ(placed(paneCatalogTree), wmSlotRect(1));
  EXPECT_EQ(placed(paneItemList), wmSlotRect(3));
  const int w = host_->width(), h = host_->height();
  QRect bar = placed(paneStatusBar);
  EXPECT_EQ(bar.bottom(), h - 1);
  EXPECT_EQ(bar.width(), w);
  EXPECT_EQ(wmSlotRect(1).right() + 1 + 4, wmSlotRect(3).left());  // the 4-pixel gap
  EXPECT_EQ(pane(paneStatusBar).window->property("controlId").toInt(), 223);
  // The catalog tree holds the folder and the catalogs.
  EXPECT_GE(ttvRecordOf(pane(paneCatalogTree).viewId)->window->model()->rowCount(), 1);
  testui::saveScreenshot(main_.get(), "windowPanes_mainWindow");
}

}  // namespace

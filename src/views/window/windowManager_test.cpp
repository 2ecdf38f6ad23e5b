/*
 * Checks the window manager's table through its public routines, with no real pane behind any
 * record. The fixture gives each test a table of its own, and records of certain kinds point at
 * fake views that answer from the maps g_lists and g_trees and log closings in g_closed. A test
 * adds records, changes them in place where it needs a special state, and then compares what the
 * look-ups, the closing, the activation and the selection routines report. The maps are filled by
 * view id, so the ids given to addWindow must agree with the keys a test uses there.
 */
#include "views/window/windowManager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <map>
#include <memory>

#include "prefs/optionIds.h"
#include "prefs/options.h"

namespace {

// The application for the widgets of the handle tests (the test main's when
// it makes one), offscreen.
QCoreApplication& app() {
  if (QCoreApplication::instance()) return *QCoreApplication::instance();
  // QApplication keeps references to argc and argv for as long as it lives, so both are static
  // like the application itself.
  static int argc = 1;
  static char name[] = "windowManager_test";
  static char* argv[] = {name, nullptr};
  static std::unique_ptr<QApplication> a = [] {
    // Qt chooses its platform plugin while the application is constructed, so the variable has to
    // be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QApplication>(argc, argv);
  }();
  return *a;
}

// Left-out second and third ids become 0xFFFFFFFF and the fourth 0, so tok(1, 0) is kind 1 with
// ids 0, all ones, all ones, 0.
Token tok(uint16_t kind, uint32_t a, uint32_t b = 0xFFFFFFFFu, uint32_t c = 0xFFFFFFFFu, uint32_t d = 0) {
  return Token{kind, a, b, c, d};
}
bool same(const Token& a, const Token& b) {
  return a.kind == b.kind && a.id1 == b.id1 && a.id2 == b.id2 && a.id3 == b.id3 && a.id4 == b.id4;
}

// Fake view modules: the selections of lists and trees by view id, and what
// was closed.
std::map<uint32_t, tlvSelection> g_lists;
std::map<uint32_t, Token> g_trees;
// Holds window numbers in the order of closing, unlike the two maps, whose keys are view ids.
std::vector<uint32_t> g_closed;

// A map's position, when the test gives one.
statusCode (*g_position)(double*, double*, double*) = nullptr;

// The view a record points at: lists (and a find window, by its results list)
// answer their selection, trees their token, lists, trees, the inspector and
// the status bar are closed.
class fakeView final : public QObject, public wmView {
 public:
  // The ids are copied from the record once, so a later wmUpdateWindow does not reach the fake. A
  // find window answers from its second id: with view id 40 and second id 2231971 it looks up
  // g_lists[2231971].
  explicit fakeView(const wmWinInfo& r) : kind_(r.viewKind), number_(r.windowNumber), viewId_(r.viewId),
                                          listId_(r.viewKind == vkFindWindow ? r.secondId : r.viewId) {}
  statusCode closeView() override {
    // The fakes of a find window and a map refuse to close and leave no entry in g_closed.
    if (kind_ == vkFindWindow || kind_ == vkMap) return stFail;
    g_closed.push_back(number_);
    return stOk;
  }
  statusCode selectionOf(tlvSelection* out) override {
    auto it = g_lists.find(listId_);
    // On stNotFound *out is left as the caller had it.
    if ((kind_ != vkTokenList && kind_ != vkFindWindow) || it == g_lists.end()) return stNotFound;
    *out = it->second;
    return stOk;
  }
  // The count is asked first because operator[] alone would insert an empty token for an unknown
  // view id.
  Token selectedToken() override { return kind_ == vkTokenTree && g_trees.count(viewId_) ? g_trees[viewId_] : Token{}; }
  statusCode positionOf(double* a, double* b, double* c) override { return g_position ? g_position(a, b, c) : stFail; }

 private:
  uint32_t kind_, number_, viewId_, listId_;
};
// Owns the fake views, since a record only points at its view. A view must live as long as a test
// may reach it through the table.
std::vector<std::unique_ptr<fakeView>> g_views;

// A record pointing at a fake view, for the kinds the fake views stand for.
uint32_t addWindow(uint32_t kind, uint32_t paneId, uint32_t slot, QWidget* window, uint32_t viewId, uint8_t broadcasts,
                   uint32_t secondId) {
  // The record comes first: the fake view reads its kind and ids from it, and wmSetView needs the
  // number. Kinds outside the list below, such as vkExplorer, get a record without a view.
  const uint32_t n = wmAddWindow(kind, paneId, slot, window, viewId, broadcasts, secondId);
  if (kind == vkTokenList || kind == vkTokenTree || kind == vkFindWindow || kind == vkInspector ||
      kind == vkStatusBar || kind == vkMap) {
    g_views.push_back(std::make_unique<fakeView>(wmGetWinInfo(n, 0, nullptr, 0, 0)));
    wmSetView(n, g_views.back().get());
  }
  return n;
}

// Builds a summary whose count and first token agree with the tokens. For an empty vector first
// keeps its default value.
tlvSelection selectionOf(std::vector<Token> tokens) {
  tlvSelection s;
  s.tokens = tokens;
  s.count = tokens.size();
  if (!tokens.empty()) s.first = tokens[0];
  return s;
}

// Starts every test with an empty table numbered from 73687 and with empty fake selections, so
// that tests can expect exact window numbers.
class WindowTable : public ::testing::Test {
 protected:
  void SetUp() override {
    // A QWidget cannot be made without an application, and some tests create widgets on their
    // first line.
    app();
    wmInit(nullptr);
    g_lists.clear();
    g_trees.clear();
    g_closed.clear();
  }
  void TearDown() override {
    // The table goes before the views its records point at.
    wmFree();
    g_views.clear();
    g_position = nullptr;
  }
};

// Every row of the pane table, as the main menu and the options name them.
TEST_F(WindowTable, PaneTableRows) {
  struct row {
    uint32_t pane, kind, slot;
    uint16_t menu, dock, shown, docked;
    uint8_t broadcasts;
  };
  const row rows[] = {
      {98754, 247865, 1, 0, 0, 0, 0, 1},          {98755, 247866, 3, 0, 0, 0, 0, 1},
      {98756, 247868, 3, 39921, 40074, 55, 76, 1}, {98757, 247867, 4, 40024, 40073, 21, 75, 1},
      {98758, 247865, 2, 40163, 0, 113, 0, 1},     {98759, 247869, 6, 40042, 0, 45, 0, 1},
      {98760, 247870, 5, 40067, 0, 402, 0, 0},     {98761, 247871, 7, 0, 0, 0, 0, 0},
      {98762, 247872, 8, 0, 0, 0, 0, 0},           {98763, 247868, 6, 0, 0, 0, 0, 1},
      {98764, 247873, 9, 0, 0, 0, 0, 0},           {98765, 247874, 6, 0, 0, 0, 0, 1},
      {98766, 247865, 3, 40099, 0, 0, 0, 1},       {98767, 247875, 6, 40121, 0, 100, 0, 1},
      {98768, 247876, 10, 40134, 0, 452, 0, 1},    {98769, 247877, 6, 40143, 0, 107, 0, 1},
      {98770, 247878, 6, 40146, 0, 109, 0, 1},     {98771, 247879, 6, 40151, 0, 111, 0, 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.pane);
    const wmPaneInfo* p = wmPaneTableRow(r.pane);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->paneId, r.pane);
    EXPECT_EQ(p->viewKind, r.kind);
    EXPECT_EQ(p->defaultSlot, r.slot);
    EXPECT_EQ(p->menuCommand, r.menu);
    EXPECT_EQ(p->dockCommand, r.dock);
    EXPECT_EQ(p->shownOption, r.shown);
    EXPECT_EQ(p->dockedOption, r.docked);
    EXPECT_EQ(wmPaneReceivesBroadcasts(r.pane), r.broadcasts);
  }
  // The ids just below and just above the table's range have no row, and the default slot of such
  // an id is 0.
  EXPECT_EQ(wmPaneTableRow(98753), nullptr);
  EXPECT_EQ(wmPaneTableRow(98772), nullptr);
  EXPECT_EQ(wmPaneDefaultSlot(98772), 0u);
}

TEST_F(WindowTable, AddDocksOutsideSlotSixAndTakesCommands) {
  EXPECT_EQ(wmGetWinInfo(addWindow(vkTokenTree, paneCatalogTree, 1, nullptr, 3, 1, 0), 0, nullptr, 0, 0).docked, 1);
  uint32_t own = addWindow(vkTokenList, paneListExplorer, slotOwnWindow, nullptr, 5, 1, 0);
  EXPECT_EQ(wmGetWinInfo(own, 0, nullptr, 0, 0).docked, 0);
  EXPECT_EQ(wmSetWinCommands(own, 1, 2, 3, 4), stOk);
  wmWinInfo r = wmGetWinInfo(own, 0, nullptr, 0, 0);
  // The four values set are 1, 2, 3 and 4, hence the sum of 10.
  EXPECT_EQ(r.menuCommand + r.dockCommand + r.shownOption + r.dockedOption, 10);
  // Numbers are given in ascending order, so own + 1 belongs to no record yet.
  EXPECT_EQ(wmSetWinCommands(own + 1, 1, 2, 3, 4), stFail);
}

// The look-ups as one table: which record a key set finds (0: none).
TEST_F(WindowTable, LookupRules) {
  QWidget w1, w2;
  // Both records share one pane id and differ in handle, view id and second id, so each key can be
  // tested alone and against the pane.
  uint32_t a = addWindow(vkTokenList, paneListExplorer, 6, &w1, 7, 1, 501);
  uint32_t b = addWindow(vkTokenList, paneListExplorer, 6, &w2, 9, 1, 502);
  // The status bar has view id 0, which lets a probe show that a given 0 does not find it.
  uint32_t c = addWindow(vkStatusBar, paneStatusBar, 8, nullptr, 0, 0, 0);
  EXPECT_EQ(a, wmFirstWindowNumber);
  struct probe {
    const char* what;
    uint32_t number, pane;
    QWidget* window;
    uint32_t viewId, secondId, expect;
  };
  // Every row is one call of wmGetWinInfo. For example pane paneListExplorer alone finds b, the
  // later record; adding view id 7 finds a instead, and view id 8, which no record has, finds
  // nothing although the pane would match.
  const probe probes[] = {
      {"two records of one pane: the later", 0, paneListExplorer, nullptr, 0, 0, b},
      {"number -1 is not given", wmNoNumber, paneListExplorer, nullptr, 0, 0, b},
      {"the number alone decides", a, paneStatusBar, &w2, 9, 0, a},
      {"an unknown number", c + 1, paneListExplorer, nullptr, 0, 0, 0},
      {"nothing given matches nothing", 0, 0, nullptr, 0, 0, 0},
      {"handle without pane", 0, 0, &w1, 0, 0, a},
      {"view id without pane", wmNoNumber, 0, nullptr, 9, 0, b},
      {"second id without pane", 0, 0, nullptr, 0, 501, a},
      {"view id 0 never matches a record's view id 0", 0, 0, nullptr, 0, 0, 0},
      {"view id -1 is not given", 0, 0, nullptr, wmNoNumber, 0, 0},
      {"view id and pane: the view id decides (mend)", 0, paneListExplorer, nullptr, 7, 0, a},
      {"handle and pane: the handle decides", 0, paneListExplorer, &w1, 0, 0, a},
      {"a key that fits nothing: no fallback to the pane", 0, paneListExplorer, nullptr, 8, 0, 0},
      {"the status bar by its pane", 0, paneStatusBar, nullptr, 0, 0, c},
  };
  for (const probe& p : probes) {
    SCOPED_TRACE(p.what);
    wmWinInfo r = wmGetWinInfo(p.number, p.pane, p.window, p.viewId, p.secondId);
    EXPECT_EQ(r.windowNumber, p.expect);
    EXPECT_EQ(wmPresent(r), p.expect != 0);
  }
  // Accessors through the same rules.
  EXPECT_EQ(wmWindowOfPane(7, paneListExplorer), int64_t(a));
  // View id 0 counts as not given, so the pane id decides and its last record, b, is the answer.
  EXPECT_EQ(wmWindowOfPane(0, paneListExplorer), int64_t(b));
  EXPECT_EQ(wmWindowHandle(a, 0), &w1);
  EXPECT_EQ(wmPaneWindowHandle(paneListExplorer, 0), &w2);
  EXPECT_EQ(wmViewId(0, paneMap), -1);
  EXPECT_EQ(wmPaneViewId(paneListExplorer), 9);
  EXPECT_EQ(wmIsDocked(&w1, 0, 0), 0);
  EXPECT_EQ(wmIsDocked(nullptr, paneStatusBar, 0), 1);
  EXPECT_EQ(wmWindowInSlot(8), c);
  EXPECT_EQ(wmWindowInSlot(3), 0u);
  EXPECT_EQ(wmShownInSlot(0, paneStatusBar, 8), 1);
  EXPECT_EQ(wmShownInSlot(0, paneStatusBar, 3), 0);
  // Look-ups return copies, so a record can only be changed through the update routine.
  wmUpdateWindow(c, [](wmWinInfo& r) { r.hidden = 1; });
  EXPECT_EQ(wmWindowShown(c, 0), 0);
  EXPECT_EQ(wmPaneShown(nullptr, paneStatusBar), 0);
  // A hidden record no longer counts as the window in its slot, although it is still in the table.
  EXPECT_EQ(wmWindowInSlot(8), 0u);
  EXPECT_EQ(wmDuplicatesPaneExists(), 0);
  // The duplicates pane's id names its docked tree, never a tree explorer
  // window opened after it; that one is found by its handle.
  QWidget floating;
  const uint32_t docked = addWindow(vkTokenTree, paneDuplicates, 3, nullptr, 21, 1, 0);
  EXPECT_EQ(wmDuplicatesPaneExists(), 1);
  const uint32_t explorer = addWindow(vkExplorer, paneDuplicates, 6, &floating, 22, 1, 503);
  EXPECT_EQ(wmPaneViewId(paneDuplicates), 21);
  EXPECT_EQ(wmGetWinInfo(0, 0, &floating, 0, 0).windowNumber, explorer);
  wmRemoveWindow(docked);
  EXPECT_EQ(wmDuplicatesPaneExists(), 0) << "a tree explorer alone is no duplicates pane";
  // A destroyed widget leaves a null handle, never a dangling one.
  {
    // The record holds its window in a QPointer, which Qt sets to null when the widget is deleted;
    // the record itself stays.
    auto* gone = new QWidget;
    uint32_t d = addWindow(vkTokenList, paneListExplorer, 6, gone, 11, 1, 0);
    delete gone;
    EXPECT_EQ(wmWindowHandle(d, 0), nullptr);
  }
}

TEST_F(WindowTable, RemovalAndNumbers) {
  EXPECT_EQ(wmRemoveWindow(wmFirstWindowNumber), stFail);  // empty table
  // The three numbers are 73687, 73688 and 73689; removing the middle one leaves 73687 and 73689,
  // so a record's place can no longer be worked out from its number.
  uint32_t a = addWindow(vkTokenTree, paneCatalogTree, 1, nullptr, 1, 1, 0);
  uint32_t b = addWindow(vkTokenList, paneItemList, 3, nullptr, 2, 1, 0);
  uint32_t c = addWindow(vkTokenList, paneListExplorer, 6, nullptr, 3, 1, 0);
  EXPECT_EQ(wmRemoveWindow(wmNoNumber), stFail);
  EXPECT_EQ(wmRemoveWindow(c + 5), stNotFound);
  EXPECT_EQ(wmAllWindows().size(), 3u);
  EXPECT_EQ(wmRemoveWindow(b), stOk);
  EXPECT_EQ(wmRemoveWindow(b), stNotFound);
  EXPECT_FALSE(wmPresent(wmGetWinInfo(b, 0, nullptr, 0, 0)));
  EXPECT_EQ(wmGetWinInfo(c, 0, nullptr, 0, 0).viewId, 3u);  // binary search after the gap
  EXPECT_EQ(wmRemoveWindow(c), stOk);
  // The record with the highest number, 73689, has just gone. The new one still gets 73690, so the
  // next number cannot come from the records present.
  uint32_t d = addWindow(vkTokenList, paneListExplorer, 6, nullptr, 4, 1, 0);
  EXPECT_EQ(d, c + 1);  // never reused
  EXPECT_EQ(wmGetWinInfo(a, 0, nullptr, 0, 0).viewId, 1u);
  EXPECT_EQ(wmGetWinInfo(d, 0, nullptr, 0, 0).viewId, 4u);
}

TEST_F(WindowTable, CloseByKind) {
  uint32_t tree = addWindow(vkTokenTree, paneCatalogTree, 1, nullptr, 1, 1, 0);
  uint32_t insp = addWindow(vkInspector, paneInspector, 4, nullptr, 2, 1, 0);
  uint32_t bar = addWindow(vkStatusBar, paneStatusBar, 8, nullptr, 3, 0, 0);
  // No map record exists, so there is nothing to close.
  EXPECT_EQ(wmCloseWindow(0, paneMap), stFail);
  EXPECT_EQ(wmCloseWindow(tree, 0), stOk);
  EXPECT_EQ(wmCloseWindow(0, paneInspector), stOk);
  EXPECT_EQ(wmCloseWindow(bar, 0), stOk);
  // The status bar's fake would have logged its number had closeView been called, so its absence
  // shows that wmCloseWindow answered stOk without asking that view.
  EXPECT_EQ(g_closed, (std::vector<uint32_t>{tree, insp}));  // the status bar is not closed here
  EXPECT_TRUE(wmPresent(wmGetWinInfo(tree, 0, nullptr, 0, 0)));   // leaves on 32797
  EXPECT_FALSE(wmPresent(wmGetWinInfo(insp, 0, nullptr, 0, 0)));  // the inspector leaves now
}

TEST_F(WindowTable, ActiveViewAndCurrentToken) {
  // The item carries the catalog's ids 0 and 5 and adds 12. The three tokens differ in kind, so
  // each expectation below tells which source an answer came from.
  const Token catalog = tok(2, 0, 5, 0xFFFFFFFFu, 0);
  const Token item = tok(3, 0, 5, 12, 0);
  const Token folderNode = tok(1, 0);
  uint32_t treeN = addWindow(vkTokenTree, paneCatalogTree, 1, nullptr, 22031970, 1, 0);
  uint32_t listN = addWindow(vkTokenList, paneItemList, 3, nullptr, 2231970, 1, 0);
  // Starts in its own window (slot 6); its own view id is 40, its result list's id 2231971.
  uint32_t findN = addWindow(vkFindWindow, paneFind, 6, nullptr, 40, 1, 2231971);
  addWindow(vkTokenList, paneListExplorer, 6, nullptr, 2231972, 1, 0);
  (void)treeN;
  (void)findN;
  g_trees[22031970] = folderNode;
  g_lists[2231970] = selectionOf({});
  g_lists[2231971] = selectionOf({item, catalog});
  g_lists[2231972] = selectionOf({item});
  // wmAddWindow takes no token, so what the list shows is set afterwards.
  wmUpdateWindow(listN, [&](wmWinInfo& r) { r.token = catalog; });

  // Activation: only docked windows become the active view.
  EXPECT_EQ(wmActivateView(2231970), stOk);
  EXPECT_EQ(wmActiveView(), 2231970u);
  EXPECT_EQ(wmActiveList(), 2231970u);
  EXPECT_EQ(wmActivateView(2231972), stOk);  // an explorer in its own window
  EXPECT_EQ(wmLastActivatedView(), 2231972u);
  EXPECT_EQ(wmActiveView(), 2231970u);
  // Activating a window that is not docked succeeds, but the active view and the active list stay
  // with the item list.
  EXPECT_EQ(wmActivateView(40), stOk);  // the find window in its own window
  EXPECT_EQ(wmActiveList(), 2231970u);
  EXPECT_EQ(wmActivateView(777), stFail);

  // An empty list selection with the fallback: the list's catalog.
  Token t{};
  uint32_t view = 0;
  // The active view is still the item list 2231970. Its selection is empty, so the fallback takes
  // the token of its record, and the list's id is reported although nothing is selected in it.
  wmCurrentToken(nullptr, &t, true, nullptr, &view);
  EXPECT_TRUE(same(t, catalog));
  EXPECT_EQ(view, 2231970u);
  // A list showing a token of an unlisted kind: the catalog tree's selection.
  wmUpdateWindow(listN, [&](wmWinInfo& r) { r.token = tok(200, 1); });
  std::vector<Token> list;
  wmCurrentToken(&list, nullptr, true, nullptr, nullptr);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_TRUE(same(list[0], folderNode));
  // Without the fallback: the selection as it is.
  tlvSelection sel;
  // Both outputs still hold tokens from the calls above, so the checks also show that an empty
  // selection clears them.
  wmCurrentToken(&list, &t, false, &sel, nullptr);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(t.kind, 0);
  EXPECT_EQ(sel.count, 0u);
  tlvSelection current;
  wmCurrentSelection(&current);
  EXPECT_TRUE(same(current.first, folderNode));  // the tree's when the list holds none

  // A docked find window: it becomes the active view, its result list the
  // active list, and its result list's selection is what is reported.
  wmUpdateWindow(findN, [](wmWinInfo& r) {
    // The docked byte and the slot are changed together, as the two describe one state: docked
    // means a slot other than 6.
    r.docked = 1;
    r.dockSlot = 3;
  });
  EXPECT_EQ(wmActivateView(40), stOk);
  EXPECT_EQ(wmActiveView(), 40u);
  EXPECT_EQ(wmActiveList(), 2231971u);
  // The view reported is the result list 2231971 and not the find window 40, while the active view
  // stays 40.
  wmCurrentToken(&list, &t, true, &sel, &view);
  EXPECT_EQ(view, 2231971u);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_TRUE(same(t, item));
  EXPECT_EQ(sel.count, 2u);
  EXPECT_TRUE(same(wmPaneFirstSelected(paneFind, 0), item));
  EXPECT_TRUE(same(wmPaneFirstSelected(paneCatalogTree, 0), folderNode));
  // The status bar has a fake view too, but that one answers neither a selection nor a token, so
  // the empty token comes back.
  EXPECT_EQ(wmPaneFirstSelected(paneStatusBar, 0).kind, 0);

  // The tree as the active view.
  EXPECT_EQ(wmActivateView(22031970), stOk);
  // With no single-token output the tree's token goes into the list, replacing the two tokens left
  // from the find window.
  wmCurrentToken(&list, nullptr, false, nullptr, nullptr);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_TRUE(same(list[0], folderNode));
}

TEST_F(WindowTable, InitReadsTheDockedOptions) {
  // The options are set before wmInit, which reads them. They get different values, so that a
  // mix-up of the two would show.
  optSetBool(prfInspectorIsDocked, 1);
  optSetBool(prfFindIsDocked, 0);
  QWidget main;
  main.resize(400, 300);
  // A second wmInit on top of the fixture's starts the numbering again at 73687, as the status
  // bar's number below confirms.
  wmInit(&main);
  EXPECT_EQ(wmInspectorDocked(), 1);
  EXPECT_EQ(wmFindDocked(), 0);
  EXPECT_EQ(wmMainWindow(), &main);
  EXPECT_GE(main.minimumWidth(), 60);
  EXPECT_EQ(addWindow(vkStatusBar, paneStatusBar, 8, nullptr, 0, 0, 0), wmFirstWindowNumber);
  // Freed here because the main window is a local of this test and ends with it. The fixture's
  // wmFree then runs on a table already freed.
  wmFree();
  EXPECT_EQ(wmMainWindow(), nullptr);
  EXPECT_TRUE(wmAllWindows().empty());
}

TEST_F(WindowTable, PanePositionOnlyForShownMapAndRorOdoved) {
  // The lambda captures nothing, which is what lets it convert to the plain function pointer
  // g_position.
  g_position = [](double* a, double* b, double* c) -> statusCode {
    *a = 1.5;
    *b = 2.5;
    *c = 3;
    return stOk;
  };
  // Starting at 9 makes it visible that a failing call sets all three outputs to 0 and does not
  // leave them as they were.
  double lat = 9, lon = 9, third = 9;
  EXPECT_EQ(wmPanePosition(paneMap, &lat, &lon, &third), stFail);
  EXPECT_EQ(lat + lon + third, 0);
  uint32_t m = addWindow(vkMap, paneMap, 5, nullptr, 3, 0, 0);
  EXPECT_EQ(wmPanePosition(paneMap, &lat, &lon, &third), stOk);
  EXPECT_EQ(lat, 1.5);
  // The map's view would still answer 2.5 for the second value; hiding the record is enough to get
  // stFail and zeros.
  wmUpdateWindow(m, [](wmWinInfo& r) { r.hidden = 1; });
  EXPECT_EQ(wmPanePosition(paneMap, &lat, &lon, &third), stFail);
  EXPECT_EQ(lon, 0);
}

}  // namespace

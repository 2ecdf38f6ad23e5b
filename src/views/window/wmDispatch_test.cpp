#include "views/window/wmDispatch.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>
#include <string>

#include "catalogfiles/catalogFile.h"
#include "core/appEvents.h"
#include "database/dbCodes.h"
#include "database/tokenEngine.h"
#include "scan/autoUpdateList.h"
#include "scan/scanRun.h"
#include "system/uiServices.h"
#include "uiservices/appEvent.h"
#include "uiservices/appSignals.h"
#include "views/window/windowManager.h"

namespace {

QCoreApplication& app() {
  if (QCoreApplication::instance()) return *QCoreApplication::instance();
  static int argc = 1;
  static char name[] = "wmDispatch_test";
  static char* argv[] = {name, nullptr};
  static std::unique_ptr<QApplication> a = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QApplication>(argc, argv);
  }();
  return *a;
}

bool same(const Token& a, const Token& b) { return tokenCompare(a, b) == 0; }

// What the fake modules and hooks saw, as lines.
std::vector<std::string> g_seen;
void saw(const std::string& s) { g_seen.push_back(s); }
bool seen(const std::string& s) { return std::find(g_seen.begin(), g_seen.end(), s) != g_seen.end(); }
size_t count(const std::string& s) { return size_t(std::count(g_seen.begin(), g_seen.end(), s)); }

std::string viewName(const wmWinInfo& r) { return std::to_string(r.viewId); }

// An event as it arrives on the user-interface thread, the record by pointer.
int64_t deliver(uint32_t number, const Token* token, int64_t value, const void* record = nullptr) {
  appEvent e(number, token, value, nullptr, const_cast<void*>(record));
  return appSignals::hub().deliver(e);
}
// The view of a tree, a list, an explorer, the inspector or a find window:
// it tells what it was asked; closing removes its record, as if the window
// reported its end at once; it has no node to select yet.
class fakeView final : public QObject, public wmView {
 public:
  explicit fakeView(const wmWinInfo& r) : number_(r.windowNumber), name_(viewName(r)) {}
  statusCode closeView() override {
    saw("close " + name_);
    return wmRemoveWindow(number_);
  }
  statusCode addToken(const Token&, const Token& t, bool select) override {
    saw("add " + name_ + " kind " + std::to_string(t.kind) + (select ? " selected" : ""));
    return stOk;
  }
  statusCode selectToken(const Token&) override {
    saw("select " + name_);
    return stFail;
  }

 private:
  uint32_t number_;
  std::string name_;
};
std::vector<std::unique_ptr<fakeView>> g_views;

uint32_t addWindow(uint32_t kind, uint32_t paneId, uint32_t slot, QWidget* window, uint32_t viewId, uint8_t broadcasts,
                   uint32_t secondId) {
  const uint32_t n = wmAddWindow(kind, paneId, slot, window, viewId, broadcasts, secondId);
  if (kind == vkTokenTree || kind == vkTokenList || kind == vkExplorer || kind == vkInspector || kind == vkFindWindow) {
    g_views.push_back(std::make_unique<fakeView>(wmGetWinInfo(n, 0, nullptr, 0, 0)));
    wmSetView(n, g_views.back().get());
  }
  return n;
}

wmShellHooks fakeHooks() {
  wmShellHooks h{};
  h.checkTokenMenus = [](const wmSelChangeRecord& r) { saw("menus " + std::to_string(r.count)); };
  h.fillPane = [](uint32_t viewId, uint32_t, bool) { saw("fill " + std::to_string(viewId)); };
  h.showTokenInList = [](const Token&, bool, bool) { saw("show in list"); };
  h.updateStatusCounts = [] { saw("counts"); };
  h.setStatusText = [](int part, const strBlock& text) {
    std::u16string_view v = strView(text);
    saw("part " + std::to_string(part) + " " + std::string(v.begin(), v.end()));
    return true;
  };
  return h;
}

class Dispatch : public ::testing::Test {
 protected:
  // The catalog 5 in the catalog folder 3; one of its folder items.
  const Token folder = Token{tokenKindCatFolder, 3, tokenNoId, tokenNoId, 0};
  const Token catalog = Token{tokenKindCatalog, 3, 5, tokenNoId, 0};
  const Token item = Token{tokenKindItem, 3, 5, 40, 0};
  uint32_t tree = 0, list = 0, explorerA = 0, explorerB = 0, find = 0;
  // A view that connects after the window manager, as the views do.
  std::unique_ptr<QObject> view;

  void SetUp() override {
    app();
    wmInit(nullptr);
    g_seen.clear();
    wmShellHooks h = fakeHooks();
    wmSetShellHooks(&h);
    view = std::make_unique<QObject>();
    appSignals* s = &appSignals::hub();
    QObject::connect(s, &appSignals::objectChanged, view.get(), [] { saw("view changed"); });
    QObject::connect(s, &appSignals::objectRemoved, view.get(), [] { saw("view removed"); });
    QObject::connect(s, &appSignals::objectsMoved, view.get(), [] { saw("view moved"); });
    QObject::connect(s, &appSignals::catalogAdded, view.get(), [] { saw("view catalog added"); });
    QObject::connect(s, &appSignals::findNotice, view.get(), [](findNoticeKind k, const wmFindNotice& n) {
      saw("view notice " + std::to_string(int(k)) + " " + std::to_string(n.findWindowId()));
    });
    tree = addWindow(vkTokenTree, paneCatalogTree, 1, nullptr, 10, 1, 0);
    list = addWindow(vkTokenList, paneItemList, 3, nullptr, 20, 1, 0);
    explorerA = addWindow(vkExplorer, paneListExplorer, 6, nullptr, 30, 1, 0);
    explorerB = addWindow(vkExplorer, paneListExplorer, 6, nullptr, 31, 1, 0);
    find = addWindow(vkFindWindow, paneFind, 6, nullptr, 40, 1, 41);
    setToken(list, item);
    setToken(explorerA, catalog);
    setToken(explorerB, item);
  }
  void TearDown() override {
    view.reset();
    wmSetShellHooks(nullptr);
    wmFree();
    g_views.clear();
  }
  void setToken(uint32_t n, const Token& t) {
    wmUpdateWindow(n, [&](wmWinInfo& r) { r.token = t; });
  }
  Token tokenOf(uint32_t n) { return wmGetWinInfo(n, 0, nullptr, 0, 0).token; }
  size_t at(const std::string& s) { return size_t(std::find(g_seen.begin(), g_seen.end(), s) - g_seen.begin()); }
};

TEST_F(Dispatch, ChangedRefillsTheListOnceAndTheExplorersShowingIt) {
  deliver(appEventObjectChanged, &item, 0);
  EXPECT_EQ(count("fill 20"), 1u);  // the item list, once
  EXPECT_EQ(count("fill 31"), 1u);  // the explorer showing the same token
  EXPECT_FALSE(seen("fill 30"));
  // The item list before the explorers, the counts after them, the views last.
  EXPECT_LT(at("fill 20"), at("fill 31"));
  EXPECT_LT(at("fill 31"), at("counts"));
  EXPECT_LT(at("counts"), at("view changed"));
  g_seen.clear();
  // A catalog holding what the list shows: shown again; its explorer refilled.
  deliver(appEventObjectChanged, &catalog, 0);
  EXPECT_TRUE(seen("show in list"));
  EXPECT_FALSE(seen("fill 20"));
  EXPECT_TRUE(seen("fill 30"));
  EXPECT_TRUE(seen("fill 31"));
}

// Two explorer windows showing the catalog and something in it both close
// although each leaves the table at once; the item list never closes.
TEST_F(Dispatch, DeletedClosesEveryExplorerShowingTheCatalog) {
  deliver(appEventObjectRemoved, &catalog, 0);
  EXPECT_TRUE(seen("close 30"));
  EXPECT_TRUE(seen("close 31"));
  EXPECT_FALSE(seen("close 20"));
  EXPECT_FALSE(wmPresent(wmGetWinInfo(explorerA, 0, nullptr, 0, 0)));
  EXPECT_FALSE(wmPresent(wmGetWinInfo(explorerB, 0, nullptr, 0, 0)));
  EXPECT_TRUE(seen("view removed"));  // the views after them still hear of it
}

TEST_F(Dispatch, EdgeCases) {
  struct step {
    const char* what;
    uint32_t event;
    const Token* token;
    int64_t value;
    const void* data;
    int64_t answer;
    std::vector<std::string> expect, absent;
  };
  wmMoveRecord move;
  move.dragged = item;  // dropped on nothing: the windows following it get the empty token
  const Token noFolder = catalog;
  const Token library{};
  const step steps[] = {
      {"32786 flag 1 selects in the tree, leaves the list", appEventCatalogAdded, &catalog, 1, nullptr, 0,
       {"add 10 kind 2 selected", "view catalog added"}, {"add 20 kind 2", "add 20 kind 2 selected"}},
      {"32788 for a non-folder", appEventCatFolderAdded, &noFolder, 1, nullptr, 1, {}, {"select 10", "add 10 kind 2"}},
      {"32900 with the find pane in its own window refills the tree", appEventDisplayFilterChanged, nullptr, 1,
       nullptr, 0, {"fill 10"}, {"fill 20"}},
      {"32789 onto a kind-0 target", appEventObjectsMoved, nullptr, 0, &move, 0, {"view moved", "counts"}, {}},
      {"an unknown number", 32950, &item, 3, nullptr, 0, {}, {"counts"}},
      {"32775 with folder id 0", appEventSyncCatalog, &library, 0, nullptr, 0, {"part 2 AutoSync: Library"}, {}},
      {"32783", appEventSyncCheckCatalogs, nullptr, 0, nullptr, 0,
       {"part 2 AutoSync :checking catalog file integrity..."}, {}},
  };
  for (const step& s : steps) {
    SCOPED_TRACE(s.what);
    g_seen.clear();
    EXPECT_EQ(deliver(s.event, s.token, s.value, s.data), s.answer);
    if (s.event == 32950) {
      EXPECT_TRUE(g_seen.empty());
    }
    for (const std::string& e : s.expect) EXPECT_TRUE(seen(e)) << e;
    for (const std::string& e : s.absent) EXPECT_FALSE(seen(e)) << e;
  }
  EXPECT_EQ(tokenOf(explorerB).kind, 0);           // followed the drop onto nothing
  EXPECT_TRUE(same(tokenOf(explorerA), catalog));  // not moved
}

TEST_F(Dispatch, CatalogAddedToTheListShowingItsFolder) {
  setToken(list, tokenCatFolder(3));
  deliver(appEventCatalogAdded, &catalog, 2);
  // The catalog tree before the list, the views after both.
  EXPECT_EQ(g_seen, (std::vector<std::string>{"add 10 kind 2", "add 20 kind 2 selected", "counts",
                                              "view catalog added"}));
}

TEST_F(Dispatch, FolderAddedToTheTreeWhenTheListShowsAnother) {
  Token sub = Token{tokenKindCatFolder, 8, tokenNoId, tokenNoId, 3};
  EXPECT_EQ(deliver(appEventCatFolderAdded, &sub, 1), 1);
  EXPECT_TRUE(seen("select 10"));
  EXPECT_TRUE(seen("add 10 kind 1 selected"));
  EXPECT_FALSE(seen("add 20 kind 1 selected"));
}

TEST_F(Dispatch, MoveFollowsTheDraggedTokens) {
  Token other{tokenKindCatFolder, 9, tokenNoId, tokenNoId, 0};
  Token draggedCatalog{tokenKindCatalog, 3, 6, tokenNoId, 0};
  setToken(explorerA, draggedCatalog);
  wmMoveRecord move;
  move.dragged = item;
  move.further = {draggedCatalog};
  move.target = other;
  deliver(appEventObjectsMoved, &move.dragged, 0, &move);
  EXPECT_EQ(tokenOf(explorerA).id1, 9u);  // the catalog now lies in folder 9
  EXPECT_EQ(tokenOf(explorerA).id2, 6u);
  EXPECT_EQ(tokenOf(explorerB).kind, 0);  // an item is not simply re-parented
  g_seen.clear();
  EXPECT_EQ(deliver(appEventObjectsMoved, nullptr, 0, nullptr), 0);  // no record: nothing
  EXPECT_TRUE(g_seen.empty());
}

// The auto-update list and its window's rows hear the catalog model's
// events through the window manager's receivers, after the views.
TEST_F(Dispatch, BroadcastsReachTheAutoUpdateList) {
  aupdWindowHooks w{};
  w.rowRemoved = [](const Token* t) { saw(std::string("aupd removed") + (t ? " token" : "")); };
  w.rowChanged = [](const Token& t) { saw("aupd changed " + std::to_string(t.id2)); };
  w.rowsCleared = [] { saw("aupd cleared"); };
  w.listChanged = [](const Token* t) { saw(std::string("aupd list") + (t ? " token" : "")); };
  aupdSetWindowHooks(&w);
  deliver(appEventObjectRemoved, &catalog, 0);
  deliver(appEventObjectChanged, &catalog, 0);
  deliver(appEventAupdChanged, nullptr, 0);
  deliver(appEventDatabaseReloaded, nullptr, 0);
  aupdSetWindowHooks(nullptr);
  std::vector<std::string> aupd;
  for (const std::string& e : g_seen)
    if (e.rfind("aupd ", 0) == 0) aupd.push_back(e);
  EXPECT_EQ(aupd, (std::vector<std::string>{"aupd removed token", "aupd changed " + std::to_string(catalog.id2),
                                            "aupd list", "aupd cleared"}));
  EXPECT_FALSE(aupdListExists());  // the reload released the list
}

TEST_F(Dispatch, WindowClosedUnchecksAndRemoves) {
  static uint16_t unchecked;
  wmShellHooks h{};
  h.checkCommand = [](uint16_t c, bool on) { unchecked = on ? 0 : c; };
  wmSetShellHooks(&h);
  wmSetWinCommands(find, 39921, 40074, 55, 76);
  deliver(appEventWindowClosed, nullptr, 40);
  EXPECT_EQ(unchecked, 39921);
  EXPECT_FALSE(wmPresent(wmGetWinInfo(find, 0, nullptr, 0, 0)));
}

TEST_F(Dispatch, SelectionChangeActivatesTheView) {
  wmSelChangeRecord r;
  r.viewId = 20;
  r.count = 3;
  EXPECT_EQ(deliver(appEventSelectionChanged, nullptr, 0, &r), 0);
  EXPECT_EQ(wmActiveView(), 20u);
  EXPECT_TRUE(seen("menus 3"));
  // 32795: the item list becomes the active view, the menus follow its one token.
  wmActivateView(10);
  deliver(appEventShowToken, &item, 1);
  EXPECT_EQ(wmActiveView(), 20u);
  EXPECT_TRUE(seen("menus 1"));
}

// The find notices become one signal with what each tells; the window they
// name is in the notice.
TEST_F(Dispatch, FindNoticesByKind) {
  wmFindNotice n;
  n.word1 = 40;
  const std::pair<uint32_t, findNoticeKind> kinds[] = {
      {appEventFindProgress1, findNoticeKind::progressStart}, {appEventFindProgress4, findNoticeKind::foundCount},
      {appEventFindEnded, findNoticeKind::ended},             {appEventFindRunCompleted, findNoticeKind::runCompleted},
      {appEventFindProgress7, findNoticeKind::foundItems},
  };
  for (const auto& [number, kind] : kinds) {
    g_seen.clear();
    deliver(number, nullptr, 0, &n);
    EXPECT_EQ(g_seen, std::vector<std::string>{"view notice " + std::to_string(int(kind)) + " 40"}) << number;
  }
  // Without a notice the end goes to the window of the value.
  std::vector<uint32_t> ended;
  QObject::connect(&appSignals::hub(), &appSignals::findEndedWithoutNotice, view.get(),
                   [&](uint32_t id) { ended.push_back(id); });
  g_seen.clear();
  deliver(appEventFindEnded, nullptr, 41);
  EXPECT_TRUE(g_seen.empty());
  EXPECT_EQ(ended, std::vector<uint32_t>{41});
}

// Every number of the table is declared once and in order; the questions
// answer Cancel while nothing answers them, the other sends 0.
TEST_F(Dispatch, EventTable) {
  uint32_t last = 0;
  for (const appEventRow* r = appEventRowsBegin(); r != appEventRowsEnd(); ++r) {
    EXPECT_GT(r->number, last);
    last = r->number;
    EXPECT_NE(r->emitFrom, nullptr) << r->number;
  }
  EXPECT_EQ(appEventRowOf(32950), nullptr);
  ASSERT_NE(appEventRowOf(appEventSelectionChanged), nullptr);
  EXPECT_EQ(appEventRowOf(appEventSelectionChanged)->delivery.mode, appDelivery::timedSend);
  strBlock path = strFromView(u"/x");
  EXPECT_EQ(deliver(appEventScanPartialAsk, nullptr, 0, &path), uiAnswerCancel);
  EXPECT_EQ(deliver(appEventAddCatalogFile, &folder, 0, &path), 0);
  strFreeIfTemp(&path, true);
}

}  // namespace

// The runs of find windows on the offscreen platform, driven by object name:
// a find over saved catalogs of 50,000 generated items with the engine's
// notices delivered to the windows as the program delivers them (posted from
// the find threads, handled on the user-interface thread), Stop without a
// wait, two windows at once, a window closed during its run, finds in
// folder, the rows of changed and removed items, and many start and stop
// cycles.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "uiservices/appEvent.h"
#include "uiservices/appSignals.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "catalogGenerator.h"
#include "catalogfiles/catalogFile.h"
#include "core/upcalls.h"
#include "database/dbCatHeader.h"
#include "database/dbHooks.h"
#include "database/dbSave.h"
#include "database/dbTokenValues.h"
#include "database/dbUnload.h"
#include "database/tokenEngine.h"
#include "dbCatalogs.h"
#include "findui/find/findStatusBar.h"
#include "findui/find/findWindow.h"
#include "findui/find/findWindows.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "qtAnswers.h"
#include "search/findEngine.h"
#include "search/findHits.h"
#include "search/queryEngine.h"
#include "testEnv.h"
#include "views/token/tokenListView.h"
#include "uiservices/appEventRecords.h"
#include "views/window/wmDispatch.h"

namespace {

// An app event as it arrives on the user-interface thread: its signal,
// which the find windows hear (a notice by pointer; without one the value
// names the window).
int64_t arrive(uint32_t event, const Token* token, const void* record, uint32_t windowId = 0) {
  appEvent e(event, token, record ? 0 : windowId, nullptr, const_cast<void*>(record));
  return appSignals::hub().deliver(e);
}


// ---- the recording poster --------------------------------------------------------------------------

struct recorded {
  uint32_t event = 0, windowId = 0, findId = 0, count = 0;
  uint16_t first = 0, second = 0;
};

std::mutex g_lock;
std::vector<recorded> g_events;

bool isNotice(uint32_t e) { return e >= 32799 && e <= 32808; }

// Records every event; the find notices and the two ends of a run go on to
// the window on the user-interface thread, as the program's poster does.
uint16_t recordingPoster(uint32_t event, void* payload, int64_t) {
  recorded r;
  r.event = event;
  wmFindNotice n{};
  if (isNotice(event) && payload) {
    findNotice f{};
    std::memcpy(&f, payload, sizeof f);
    r.windowId = f.windowId, r.findId = f.findId, r.count = f.count, r.first = f.first, r.second = f.second;
    const auto* b = static_cast<const uint8_t*>(payload);
    std::memcpy(&n.word1, b, 8);
    std::memcpy(&n.word2, b + 8, 8);
    std::memcpy(&n.word3, b + 16, 4);
    std::memcpy(&n.word4, b + 20, 2);
  }
  {
    std::lock_guard<std::mutex> g(g_lock);
    g_events.push_back(r);
  }
  if (isNotice(event)) {
    QMetaObject::invokeMethod(
        qApp, [r, n] { arrive(r.event, nullptr, &n, r.windowId); }, Qt::QueuedConnection);
  }
  if (event == 32809 && payload) {
    // The removed found items: the poster copies the list the notice points at.
    wmFindListNotice list;
    const auto* b = static_cast<const uint8_t*>(payload);
    std::memcpy(&list.notice.word1, b, 8);
    uint64_t at = 0;
    std::memcpy(&at, b + 8, 8);
    if (const DA* tokens = reinterpret_cast<const DA*>(uintptr_t(at)))
      for (uint64_t i = 0; i < tokens->count; ++i) list.tokens.push_back(*static_cast<const Token*>(memAtDA(tokens, i)));
    const uint32_t windowId = uint32_t(list.notice.word1);
    QMetaObject::invokeMethod(
        qApp, [list, windowId] { arrive(32809, nullptr, &list, windowId); }, Qt::QueuedConnection);
  }
  return 0;
}

std::vector<recorded> eventsOf(uint32_t findId) {
  std::lock_guard<std::mutex> g(g_lock);
  std::vector<recorded> out;
  for (const recorded& r : g_events)
    if (r.findId == findId || (!isNotice(r.event) && r.findId == 0)) out.push_back(r);
  return out;
}

std::vector<std::pair<int, std::string>> g_mainStatus;
bool recordStatus(int part, const strBlock& text) {
  g_mainStatus.emplace_back(part, QString(reinterpret_cast<const QChar*>(text.data), int(strLength(text))).toStdString());
  return true;
}

// ---- a walk the test holds ----------------------------------------------------------------------------

// 0 walks at once; 1 holds every walk until released or cancelled, then
// takes 150 ms more to end (a slow end that no one may wait for).
std::atomic<int> g_hold{0};
std::atomic<int> g_inside{0};
std::atomic<int> g_slowEndMs{150};

// Walks let through one by one while the walks are held.
std::atomic<int> g_passes{0};
bool takePass() {
  int n = g_passes.load();
  while (n > 0)
    if (g_passes.compare_exchange_weak(n, n - 1)) return true;
  return false;
}
statusCode heldWalk(findContext* run, uint32_t catId) {
  if (g_hold.load()) {
    ++g_inside;
    while (g_hold.load() && !takePass() && !fndeRunCancelled(run))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    --g_inside;
    if (fndeRunCancelled(run)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(g_slowEndMs.load()));
      return -1;
    }
  }
  return fndeWalkCatalog(run, catId);
}

std::atomic<int> g_folderHold{0};
statusCode heldFolderFind(uint32_t findId) {
  findContext* c = nullptr;
  findContext copy{};
  if (fndeGetFindCtx(findId, &c) != stOk) return 22002;
  copy.findId = findId;
  copy.windowId = c->windowId;
  std::atomic<uint8_t>* cancel = c->cancel;
  fndeReleaseFindCtx(c);
  fndeNotify(32799, copy, 1, 0, 0, 1);
  while (g_folderHold.load() && !(cancel && cancel->load()) && !fndeRunCancelled(&copy))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  fndeNotify(32803, copy, 0, 1, 1);
  fndeNotify(32805, copy, 0);
  fndeNotify(32804, copy, 0, 1, 0xFFFF);
  fndeNotify(32806, copy, 0);
  return 0;
}

// ---- the catalogs ---------------------------------------------------------------------------------------

constexpr int kCatalogs = 5;
constexpr uint64_t kFilesEach = 10000;

struct library {
  dbTestStorage storage;
  std::vector<uint32_t> catalogs;
  uint64_t movies = 0;  // items whose name holds ".mov"
  library() {
    ::setenv("XDG_CONFIG_HOME", testenv::freshDir("config").c_str(), 1);
    lsRegisterHooks();
    dbTestRootFolder(testenv::freshDir("catalogs"));
    optSetBool(prfWriteExtendedCatalogs, 1);
    for (int i = 0; i < kCatalogs; ++i) {
      genCatalogSpec spec;
      spec.seed = uint32_t(11 + i);
      spec.files = kFilesEach;
      spec.depth = 2;
      spec.exifPercent = spec.iptcPercent = spec.taggedPercent = 5;
      const genCatalog g = genMakeCatalog(spec);
      CatHeader* h = dbGetCatPtr(g.catalogId);
      if (h) {
        // Saved as the program saves a new catalog.
        h->format = 0;
        h->headerSize = 200;
        h->changedFlags = catChangedNew;
        h->created = h->modified = 30000000 + uint32_t(i);
        h->createdBy = 0x57070807;
      }
      for (uint64_t k = 0; h && k < h->itemTable.count; ++k) {
        const auto* it = static_cast<const itemInfo*>(memAtDA(&h->itemTable, k));
        strBlock name = dbTokenText(Token{tokenKindItem, 0, g.catalogId, it->itemId, 0}, 101, 0, -1);
        if (QString::fromUtf8(strViewToUtf8(strView(name))).contains(QLatin1String(".mov"), Qt::CaseInsensitive))
          ++movies;
        memFreeDA(&name);
      }
      EXPECT_EQ(dbSaveCatalog(g.catalogId, nullptr), stOk);
      EXPECT_EQ(dbUnloadCatalog(g.catalogId, false, false, nullptr), stOk);
      catalogs.push_back(g.catalogId);
    }
  }
};
library* g_lib = nullptr;

// A 10 ms timer that notes the longest gap between its ticks: a wait of the
// user-interface thread shows as a long gap. It ticks from its making until
// stop(), after at least 50 ms of ticks.
struct gapTimer {
  QElapsedTimer clock;
  qint64 last = 0, longest = 0;
  QTimer tick;
  gapTimer() {
    clock.start();
    QObject::connect(&tick, &QTimer::timeout, [this] {
      longest = std::max(longest, clock.elapsed() - last);
      last = clock.elapsed();
    });
    tick.start(10);
    while (clock.elapsed() <= 50) QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  void stop() { tick.stop(); }
};

class FindRuns : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    findWndRegisterClass();
    fndeRegisterHooks();  // the rows' texts come from the found items
    g_lib = new library();
  }
  static void TearDownTestSuite() {
    fndeShutdownFinds(10000);
    fndeFreeFindContexts();
    delete g_lib;
    g_lib = nullptr;
  }
  void SetUp() override {
    findWndResetForTests();
    shellUpcalls s{};
    s.postMessage = recordingPoster;
    setShellUpcalls(&s);
    wmShellHooks d{};
    d.setStatusText = recordStatus;
    wmSetShellHooks(&d);
    findUiRegister();
    fndeRunHooks h = fndeRun();
    h.walkCatalog = heldWalk;
    h.findInFolder = heldFolderFind;
    fndeSetRunHooks(&h);
    {
      std::lock_guard<std::mutex> g(g_lock);
      g_events.clear();
    }
    g_mainStatus.clear();
    g_hold = 0;
    g_folderHold = 0;
    optSetRect(prfFindWinRect, optRect{40, 40, 1040, 640});
    optSetBool(prfPlaySound, 0);
  }
  void TearDown() override {
    g_hold = 0;
    g_passes = 0;
    g_folderHold = 0;
    for (uint32_t id : findWndIds()) idle(id);
    for (uint32_t id : findWndIds()) findWndClose(id, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fndeShutdownFinds(10000);
    QCoreApplication::processEvents();
    fndeSetRunHooks(nullptr);
    setShellUpcalls(nullptr);
    wmSetShellHooks(nullptr);
  }

  static QWidget* window(uint32_t id) { return findWndHwnd(id).data(); }
  template <class T = QWidget>
  static T* child(uint32_t id, const QString& name) {
    QWidget* w = window(id);
    return w ? w->findChild<T*>(name) : nullptr;
  }
  static QPushButton* findButton(uint32_t id) { return child<QPushButton>(id, "findFindButton"); }

  // A window of its own with a name row "contains" the text.
  static uint32_t nameWindow(const QString& text) {
    const uint32_t id = findWndCreate(QRect(), nullptr, nullptr);
    window(id)->show();
    auto* field = child<QComboBox>(id, "findRow0Field");
    field->setCurrentIndex(field->findData(QVariant::fromValue<qlonglong>(faName)));
    findWndControlCommand(id, field);
    child<QLineEdit>(id, "findRow0Text")->setText(text);
    QApplication::processEvents();
    return id;
  }
  static size_t runsOf(uint32_t id) {
    findWndLocked r(id);
    return r ? r->runs.size() : 0;
  }
  static uint32_t findIdOf(uint32_t id) {
    findWndLocked r(id);
    return r ? r->findId : 0;
  }
  // Events handled until the condition holds (false after the bound).
  template <class F>
  static bool until(F done, int ms = 120000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
      if (t.elapsed() > ms) return false;
      QApplication::processEvents(QEventLoop::AllEvents, 5);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    QApplication::processEvents();
    return true;
  }
  static bool idle(uint32_t id) {
    return until([id] { return runsOf(id) == 0; });
  }
  static std::vector<Token> rows(uint32_t id) {
    DA d = tlvCopyTokens(uint32_t(findWndListViewId(id)));
    std::vector<Token> out;
    for (uint64_t i = 0; i < memCountDA(&d); ++i) out.push_back(*static_cast<const Token*>(memAtDA(&d, i)));
    memFreeDA(&d);
    return out;
  }
  static std::vector<uint32_t> hitIds(uint32_t id) {
    std::vector<uint32_t> ids;
    for (const Token& t : rows(id)) ids.push_back(t.id3);
    return ids;
  }
  static std::string statusPart(uint32_t id, int part) { return findWndStatusTextOf(id, part).toStdString(); }
};

// ---- a whole run --------------------------------------------------------------------------------------

TEST_F(FindRuns, AFindFillsItsWindowInTheUsersLocale) {
  ASSERT_GT(g_lib->movies, 1000u);
  const struct {
    const char* locale;
    std::string catalogs, found;
  } locales[] = {
      {"en_US", "5 Catalogs to search", QLocale(QLocale::English, QLocale::UnitedStates).toString(qulonglong(g_lib->movies)).toStdString() + " Items found"},
      {"de_DE", "5 Catalogs to search", QLocale(QLocale::German, QLocale::Germany).toString(qulonglong(g_lib->movies)).toStdString() + " Items found"},
  };
  for (const auto& c : locales) {
    SCOPED_TRACE(c.locale);
    QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
    {
      std::lock_guard<std::mutex> g(g_lock);
      g_events.clear();
    }
    const uint32_t id = nameWindow(QStringLiteral(".mov"));
    g_hold = 1;
    QTest::mouseClick(findButton(id), Qt::LeftButton);
    EXPECT_EQ(findButton(id)->text().toStdString(), "Stop");
    EXPECT_FALSE(child(id, "findThumbnailsButton")->isEnabled());
    ASSERT_TRUE(until([] { return g_inside.load() == 1; }));
    ASSERT_TRUE(until([id] { return child<QProgressBar>(id, "findProgressBar") != nullptr; }));
    QProgressBar* bar = child<QProgressBar>(id, "findProgressBar");
    EXPECT_EQ(bar->maximum(), kCatalogs);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(statusPart(id, 2), c.catalogs);
    EXPECT_EQ(statusPart(id, 1), "0 Items found");
    g_hold = 0;
    ASSERT_TRUE(idle(id));
    EXPECT_EQ(findButton(id)->text().toStdString(), "Find");
    EXPECT_TRUE(findButton(id)->isEnabled());
    EXPECT_EQ(child<QProgressBar>(id, "findProgressBar"), nullptr);
    EXPECT_EQ(statusPart(id, 2), "");
    EXPECT_EQ(statusPart(id, 1), c.found);
    for (const char* b : {"findThumbnailsButton", "findIconsButton", "findDetailsButton"})
      EXPECT_TRUE(child(id, b)->isEnabled()) << b;
    // Every hit once, in hit order.
    const std::vector<uint32_t> shown = hitIds(id);
    EXPECT_EQ(shown.size(), g_lib->movies);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(std::set<uint32_t>(shown.begin(), shown.end()).size(), shown.size());
    // The designed order: the filter off first, the start, the hits, the
    // end notices, and the completion last.
    const std::vector<recorded> ev = eventsOf(findIdOf(id));
    ASSERT_GE(ev.size(), 8u);
    EXPECT_EQ(ev.front().event, 32902u);
    EXPECT_EQ(ev[1].event, 32799u);
    EXPECT_EQ(ev[1].count, uint32_t(kCatalogs));
    std::vector<uint32_t> tail;
    for (size_t i = ev.size() - 5; i < ev.size(); ++i) tail.push_back(ev[i].event);
    EXPECT_EQ(tail, (std::vector<uint32_t>{32803, 32805, 32804, 32806, 32807}));
    uint32_t batches = 0;
    for (const recorded& r : ev) batches += r.event == 32808;
    EXPECT_LT(batches, g_lib->movies / 11);  // rows came in batches
    findWndClose(id, false);
  }
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST_F(FindRuns, StartFailuresStartNothing) {
  const uint32_t id = nameWindow(QStringLiteral("x"));
  // Scope 1 without chosen catalogs: the message, "Find" stays.
  child<QComboBox>(id, "findScopeList")->setCurrentIndex(1);
  findButton(id)->setEnabled(true);
  EXPECT_EQ(findWndStartFind(nullptr, id), 22424);
  EXPECT_EQ(findButton(id)->text().toStdString(), "Find");
  EXPECT_EQ(runsOf(id), 0u);
  // An empty name row cannot be read.
  child<QComboBox>(id, "findScopeList")->setCurrentIndex(0);
  child<QLineEdit>(id, "findRow0Text")->clear();
  EXPECT_EQ(findWndStartFind(nullptr, id), 22423);
  EXPECT_EQ(runsOf(id), 0u);
  EXPECT_EQ(findWndStartFind(nullptr, 99), -1);
}

// ---- Stop ------------------------------------------------------------------------------------------------

TEST_F(FindRuns, StopNeverWaitsForTheRun) {
  const uint32_t id = nameWindow(QStringLiteral(".mov"));
  g_hold = 1;
  findButton(id)->click();
  ASSERT_TRUE(until([] { return g_inside.load() == 1; }));
  const uint32_t findId = findIdOf(id);

  // A 10 ms timer keeps firing while the run is stopped and ends.
  gapTimer gaps;
  findButton(id)->click();  // Stop: at once, no wait
  EXPECT_FALSE(findButton(id)->isEnabled());
  {
    findWndLocked r(id);
    EXPECT_EQ(r->running, 0);
  }
  EXPECT_TRUE(fndeFindRuns(findId));  // still ending (150 ms)
  // A click on the disabled button does nothing.
  QTest::mouseClick(findButton(id), Qt::LeftButton);
  EXPECT_EQ(runsOf(id), 1u);
  ASSERT_TRUE(idle(id));
  until([&] { return gaps.clock.elapsed() > gaps.last + 30; });
  gaps.stop();
  // Waiting for the join would hold the thread for the whole slow end; other
  // programs' load alone stretches a gap far less.
  EXPECT_LT(gaps.longest, g_slowEndMs.load()) << "the user-interface thread waited";
  EXPECT_TRUE(findButton(id)->isEnabled());
  EXPECT_EQ(findButton(id)->text().toStdString(), "Find");
  EXPECT_EQ(child<QProgressBar>(id, "findProgressBar"), nullptr);
  // Nothing of that run after its completion.
  const std::vector<recorded> ev = eventsOf(findId);
  ASSERT_FALSE(ev.empty());
  EXPECT_EQ(ev.back().event, 32807u);
}

// A prepared query run at once while the window's find is under way: the
// running find is cancelled without a wait, and the new one starts only when
// the cancelled run's completion has arrived, never beside it. Without a find
// window the query is only released.
TEST_F(FindRuns, AnAutomatedFindDuringARunStartsAfterItsCompletion) {
  auto zipQuery = [] {
    findQuery* q = queryNew(0, 0, 0, 0, 1);
    strBlock text = strFromUtf8(".zip");
    queryAddString(q, faName, 0, text);
    memFreeDA(&text);
    return q;
  };
  findQuery* none = zipQuery();
  EXPECT_NE(findRunAutomated(none, nullptr, true, true), stOk);
  EXPECT_EQ(memCountDA(&none->rows), 0u) << "released without a window";
  queryFree(none, 1);

  const uint32_t id = nameWindow(QStringLiteral(".mov"));
  g_hold = 1;
  findButton(id)->click();
  ASSERT_TRUE(until([] { return g_inside.load() == 1; }));
  const uint32_t cancelled = findIdOf(id);

  gapTimer gaps;
  findQuery* q = zipQuery();
  ASSERT_EQ(findRunAutomated(q, nullptr, true, true), stOk);
  queryFree(q, 1);
  g_hold = 0;
  // At once: the cancelled run still ends (150 ms) and nothing runs beside it.
  EXPECT_EQ(runsOf(id), 1u);
  EXPECT_EQ(findIdOf(id), cancelled);
  EXPECT_EQ(child<QLineEdit>(id, "findRow0Text")->text(), ".zip");
  ASSERT_TRUE(until([&] { return findIdOf(id) != cancelled; })) << "the automated find never started";
  const uint32_t started = findIdOf(id);
  // Up to its start the timer kept firing: nothing waited for the slow end
  // (the new run's filling of the rows comes after and is not measured).
  gaps.stop();
  EXPECT_LT(gaps.longest, g_slowEndMs.load()) << "the user-interface thread waited";
  ASSERT_TRUE(idle(id));

  // The cancelled run's completion came before anything of the new run.
  size_t completion = SIZE_MAX, firstOfNew = SIZE_MAX;
  {
    std::lock_guard<std::mutex> g(g_lock);
    for (size_t i = 0; i < g_events.size(); ++i) {
      if (g_events[i].findId == cancelled && g_events[i].event == 32807) completion = i;
      if (g_events[i].findId == started && firstOfNew == SIZE_MAX) firstOfNew = i;
    }
  }
  ASSERT_NE(completion, SIZE_MAX);
  ASSERT_NE(firstOfNew, SIZE_MAX);
  EXPECT_LT(completion, firstOfNew);
  // It found with the query's criteria.
  const std::vector<Token> found = rows(id);
  ASSERT_FALSE(found.empty());
  for (const Token& t : found) {
    strBlock name = fndeColumnValue(&t, 1, 0, -1);
    EXPECT_TRUE(QString::fromStdString(strViewToUtf8(strView(name))).contains(QLatin1String(".zip"), Qt::CaseInsensitive));
    memFreeDA(&name);
  }
  EXPECT_EQ(findButton(id)->text().toStdString(), "Find");
  EXPECT_TRUE(findButton(id)->isEnabled());
  findWndClose(id, false);
}

// An automated find of 20 rows shows 16 and finds with all 20 (the last one
// is the narrow one); read back before the next find it gives the 20. One
// without rows loads the last used query and puts its own scope 1 and
// catalogs over it.
TEST_F(FindRuns, AutomatedFindsOfMoreRowsThanShownAndOfNone) {
  const uint32_t id = nameWindow(QStringLiteral(".mov"));
  findQuery* q = queryNew(0, 0, 0, 0, 1);
  for (int i = 0; i < 20; ++i) {
    strBlock text = strFromUtf8(i < 19 ? "." : ".mov");
    queryAddString(q, faName, 0, text);
    memFreeDA(&text);
  }
  ASSERT_EQ(findRunAutomated(q, nullptr, true, true), stOk);
  queryFree(q, 1);
  ASSERT_TRUE(idle(id));
  ASSERT_TRUE(until([&] { return rows(id).size() == g_lib->movies; })) << rows(id).size();
  {
    findWndLocked rec(id);
    EXPECT_EQ(rec->rows.size(), 16u);
  }
  findQuery back = findWndGetQuery(id);
  EXPECT_EQ(back.rowCount, 20);
  EXPECT_EQ(memCountDA(&back.rows), 20u);
  queryFree(&back, 0);

  const std::string file = testenv::freshDir("lastQuery") + "/last.query";
  strBlock path = strFromUtf8(file);
  optSetString(rtLastQueryPath, path, 0);
  ASSERT_EQ(findWndSaveQuery(id, path), stOk);
  memFreeDA(&path);
  findQuery* none = queryNew(findScopeSelected, 0, 0, 0, 1);
  memInitDA(&none->catalogIds, sizeof(uint32_t), 4, false);
  for (int i = 0; i < 3; ++i) memAppendDA(&none->catalogIds, &g_lib->catalogs[size_t(i)]);
  ASSERT_EQ(findRunAutomated(none, nullptr, true, false), stOk);
  EXPECT_EQ(memCountDA(&none->catalogIds), 0u) << "released";
  queryFree(none, 1);
  {
    findWndLocked rec(id);
    EXPECT_EQ(rec->rows.size(), 16u) << "the last used query's rows";
    ASSERT_NE(rec->scopeList, nullptr);
    EXPECT_EQ(rec->scopeList->currentIndex(), findScopeSelected);
    ASSERT_EQ(memCountDA(&rec->catalogIds), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(*static_cast<const uint32_t*>(memAtDA(&rec->catalogIds, i)), g_lib->catalogs[i]);
    EXPECT_EQ(tokenCompare(rec->shownToken, tokenSpecial(tokenSpecialFindQuery)), 0);
  }
  strBlock empty{};
  optSetString(rtLastQueryPath, empty, 0);
  findWndClose(id, false);
}

TEST_F(FindRuns, TwoWindowsRunAtOnceAndAClosedOneDoesNotWait) {
  const uint32_t a = nameWindow(QStringLiteral(".mov")), b = nameWindow(QStringLiteral(".zip"));
  g_hold = 1;
  findButton(a)->click();
  findButton(b)->click();
  ASSERT_TRUE(until([] { return g_inside.load() == 2; }));
  EXPECT_EQ(fndeRunningFinds(), 2u);
  // Stop in one leaves the other running.
  findButton(a)->click();
  ASSERT_TRUE(idle(a));
  EXPECT_TRUE(fndeFindRuns(findIdOf(b)));
  EXPECT_EQ(findButton(b)->text().toStdString(), "Stop");
  EXPECT_TRUE(findButton(b)->isEnabled());
  // Find in the first window starts its own find, while the second runs.
  findButton(a)->click();
  ASSERT_TRUE(until([] { return g_inside.load() == 2; }));
  EXPECT_EQ(runsOf(a), 1u);
  // The second window closes during its run: no wait for its find (the
  // bound is far above a close on a loaded machine, far below a wait).
  const uint32_t bFind = findIdOf(b);
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(findWndClose(b, false), stOk);
  EXPECT_LT(t.elapsed(), 2000);
  EXPECT_TRUE(until([bFind] { return !fndeFindRuns(bFind); }));
  g_hold = 0;
  ASSERT_TRUE(idle(a));
  EXPECT_EQ(rows(a).size(), g_lib->movies);
  EXPECT_EQ(fndeRunningFinds(), 0u);
}

// ---- appending, removals and the item events ------------------------------------------------------------

TEST_F(FindRuns, RowsFollowRemovalsAppendsAndItemEvents) {
  const uint32_t id = nameWindow(QStringLiteral(".mov"));
  findButton(id)->click();
  ASSERT_TRUE(idle(id));
  const uint32_t findId = findIdOf(id);
  std::vector<uint32_t> first = hitIds(id);
  ASSERT_EQ(first.size(), g_lib->movies);

  // 32770 of a found item: the hit and its row go; the count follows.
  const Token gone{tokenKindFoundItem, tokenNoId, findId, first[3], 0};
  arrive(32770, &gone, nullptr, id);
  EXPECT_EQ(rows(id).size(), first.size() - 1);
  EXPECT_EQ(fndeHitCount(findId), first.size() - 1);
  // 32809: rows of a token list go (the hits stay).
  wmFindListNotice list;
  list.notice.word1 = uint64_t(findId) << 32 | id;
  list.tokens = {Token{tokenKindFoundItem, tokenNoId, findId, first[5], 0}};
  arrive(32809, nullptr, &list, id);
  EXPECT_EQ(rows(id).size(), first.size() - 2);
  // 32771: the row of a changed item is refreshed.
  const Token changed{tokenKindFoundItem, tokenNoId, findId, first[7], 0};
  arrive(32771, &changed, nullptr, id);
  Token t = changed;
  EXPECT_EQ(findWndRefreshToken(id, &t), stOk);

  // A second find appended: the new hits after the old ones, the removed
  // hit not back, nothing twice.
  child<QLineEdit>(id, "findRow0Text")->setText(QStringLiteral(".zip"));
  child<QCheckBox>(id, "findAppendBox")->setChecked(true);
  findButton(id)->click();
  ASSERT_TRUE(idle(id));
  EXPECT_EQ(findIdOf(id), findId);  // the context was reused
  const std::vector<uint32_t> after = hitIds(id);
  EXPECT_EQ(std::set<uint32_t>(after.begin(), after.end()).size(), after.size());
  EXPECT_EQ(std::count(after.begin(), after.end(), first[3]), 0);
  EXPECT_EQ(std::count(after.begin(), after.end(), first[5]), 0);  // its row was taken out
  EXPECT_GT(after.size(), first.size());
  EXPECT_EQ(after.size() + 1, fndeHitCount(findId));  // all but the row of 32809
  EXPECT_TRUE(std::equal(after.begin(), after.begin() + 3, first.begin()));

  // 32900 without a display filter: every hit back in the list, the count text.
  findWndDisplayFilterChanged(id);
  EXPECT_EQ(rows(id).size(), fndeHitCount(findId));
  // 32772 empties the window.
  arrive(32772, nullptr, nullptr, id);
  EXPECT_TRUE(rows(id).empty());
  EXPECT_EQ(fndeHitCount(findId), 0u);
  EXPECT_EQ(findButton(id)->text().toStdString(), "Find");
}

// A find, then the same window's scope "in found items" with a second row:
// the rows that fail go through 32809, the count shows what is left.
TEST_F(FindRuns, AFindWithinItsFoundItemsNarrowsTheRows) {
  const uint32_t id = nameWindow(QStringLiteral(".mov"));
  findButton(id)->click();
  ASSERT_TRUE(idle(id));
  const uint32_t findId = findIdOf(id);
  const std::vector<uint32_t> first = hitIds(id);
  ASSERT_EQ(first.size(), g_lib->movies);
  std::vector<uint32_t> want;
  for (uint32_t hit : first) {
    strBlock name = fndeColumnValue(&static_cast<const Token&>(Token{tokenKindFoundItem, tokenNoId, findId, hit, 0}), 1, 0, -1);
    if (strViewToUtf8(strView(name)).find("_1") != std::string::npos) want.push_back(hit);
    memFreeDA(&name);
  }
  ASSERT_GT(want.size(), 10u);
  ASSERT_LT(want.size(), first.size());

  QTest::mouseClick(child<QPushButton>(id, "findRow0Add"), Qt::LeftButton);
  QApplication::processEvents();
  auto* field = child<QComboBox>(id, "findRow1Field");
  ASSERT_NE(field, nullptr);
  field->setCurrentIndex(field->findData(QVariant::fromValue<qlonglong>(faName)));
  findWndControlCommand(id, field);
  child<QLineEdit>(id, "findRow1Text")->setText(QStringLiteral("_1"));
  auto* scope = child<QComboBox>(id, "findScopeList");
  scope->setCurrentIndex(findScopeFound);
  findWndControlCommand(id, scope);
  ASSERT_TRUE(findButton(id)->isEnabled());
  {
    std::lock_guard<std::mutex> g(g_lock);
    g_events.clear();
  }
  findButton(id)->click();
  ASSERT_TRUE(idle(id));
  ASSERT_TRUE(until([&] { return rows(id).size() == want.size(); }));
  EXPECT_EQ(hitIds(id), want);
  EXPECT_EQ(fndeHitCount(findId), want.size());
  EXPECT_EQ(statusPart(id, 1), QLocale().toString(qulonglong(want.size())).toStdString() + " Items found");
  bool removedNotice = false;
  for (const recorded& r : eventsOf(0)) removedNotice |= r.event == 32809;
  EXPECT_TRUE(removedNotice);
  window(id)->resize(1000, 560);
  QApplication::processEvents();
  testui::saveScreenshot(window(id), "findui-find-narrowed");
  findWndClose(id, false);
}

TEST_F(FindRuns, TheRowsOfTokens) {
  const uint32_t id = nameWindow(QStringLiteral(".mov"));
  findButton(id)->click();
  ASSERT_TRUE(idle(id));
  const uint32_t findId = findIdOf(id);
  const foundItem hit = fndeGetHit(findId, hitIds(id).front());
  uint32_t folder = 0;
  dbCatParentFolder(hit.catalogId, &folder);
  const Token item{tokenKindItem, folder, hit.catalogId, hit.item.itemId, 0};
  const Token otherItem{tokenKindItem, folder, hit.catalogId, 0x7FFFFFF0, 0};
  const Token catalog{tokenKindCatalog, folder, hit.catalogId, tokenNoId, 0};
  const Token unlisted{tokenKindItem, 0, 0x7FFF0000, 5, 0};
  const Token album{tokenKindAlbum, 1, 2, 3, 0};
  const struct {
    const char* what;
    Token t;
    statusCode refresh, remove;
  } cases[] = {
      {"a found item", Token{tokenKindFoundItem, tokenNoId, findId, hitIds(id)[1], 0}, stOk, stOk},
      {"an item with a hit", item, stOk, stOk},
      {"an item without one", otherItem, stFail, stFail},
      {"a catalog without a hit", catalog, stFail, stFail},
      {"a catalog no longer listed", unlisted, stFail, stOk},
      {"another kind", album, stFail, stOk},
  };
  for (const auto& c : cases) {
    Token t = c.t;
    EXPECT_EQ(findWndRefreshToken(id, &t), c.refresh) << c.what;
    if (c.refresh == stOk) {
      EXPECT_EQ(t.kind, tokenKindFoundItem) << c.what;
    }
  }
  const size_t before = rows(id).size();
  for (const auto& c : cases) EXPECT_EQ(findWndRemoveToken(id, c.t), c.remove) << c.what;
  EXPECT_EQ(rows(id).size(), before - 2);
}

// ---- find in folder -------------------------------------------------------------------------------------

TEST_F(FindRuns, FindInFolder) {
  const uint32_t id = nameWindow(QStringLiteral(".mov"));
  uint32_t folder = 0;
  dbCatParentFolder(g_lib->catalogs[0], &folder);
  const Token cat{tokenKindCatalog, folder, g_lib->catalogs[0], tokenNoId, 0};
  // The engine's own walk: every video of the catalog, listed once.
  fndeRunHooks h = fndeRun();
  h.findInFolder = nullptr;
  const fndeRunHooks plain = fndeRun();
  fndeSetRunHooks(&h);
  EXPECT_EQ(findWndFindInFolder(cat, 14, nullptr), stOk);
  EXPECT_EQ(findButton(id)->text().toStdString(), "Stop");
  {
    findWndLocked r(id);
    EXPECT_EQ(r->criteriaShown, 0);
    EXPECT_EQ(r->folderFind, 1);
  }
  EXPECT_EQ(fndeRunningFinds(), 0u);  // a find in folder is not a find
  ASSERT_TRUE(idle(id));
  EXPECT_EQ(findButton(id)->text().toStdString(), "Find");
  const uint32_t videos = fndeHitCount(findIdOf(id));
  EXPECT_GT(videos, 0u);
  EXPECT_EQ(rows(id).size(), videos);
  for (uint32_t hit : hitIds(id)) EXPECT_EQ(fndeGetHit(findIdOf(id), hit).catalogId, g_lib->catalogs[0]);
  EXPECT_EQ(statusPart(id, 1), QLocale().toString(videos).toStdString() + " Items found");
  {
    // The request: mode 33, the catalog as its root item, the walk kind.
    findContext* c = nullptr;
    ASSERT_EQ(fndeGetFindCtx(findIdOf(id), &c), stOk);
    EXPECT_EQ(c->mode, 33);
    EXPECT_EQ(c->folderKind, 14);
    EXPECT_EQ(c->windowId, id);
    ASSERT_EQ(memCountDA(&c->selectedCatalogs), 1u);
    const Token root = *static_cast<const Token*>(memAtDA(&c->selectedCatalogs, 0));
    EXPECT_EQ(root.kind, tokenKindItem);
    EXPECT_EQ(root.id2, g_lib->catalogs[0]);
    EXPECT_EQ(root.id3, 0u);
    fndeReleaseFindCtx(c);
  }
  // Find/Stop during a find in folder stops it and starts no second thread.
  fndeSetRunHooks(&plain);
  g_folderHold = 1;
  ASSERT_EQ(findWndFindInFolder(cat, 13, nullptr), stOk);
  const uint32_t folderFind = findIdOf(id);
  ASSERT_TRUE(until([folderFind] { return fndeFindRuns(folderFind); }));
  findButton(id)->click();
  EXPECT_EQ(runsOf(id), 1u);
  EXPECT_EQ(fndeRunningFinds(), 0u);
  ASSERT_TRUE(idle(id));
  EXPECT_EQ(findIdOf(id), folderFind);
  EXPECT_EQ(findButton(id)->text().toStdString(), "Find");
}

// A find whose notices name more hits than one event lists fills its list in
// slices: every file once, in hit order.
TEST_F(FindRuns, ALargeFillListsEveryHitOnceInSlices) {
  const uint32_t id = nameWindow(QStringLiteral("_"));
  findButton(id)->click();
  ASSERT_TRUE(idle(id));
  ASSERT_TRUE(until([id] { return rows(id).size() == kCatalogs * kFilesEach; }));
  const std::vector<uint32_t> ids = hitIds(id);
  for (size_t i = 0; i < ids.size(); ++i) ASSERT_EQ(ids[i], uint32_t(i));
  // A notice far past what is shown lists one slice now and the rest later.
  tlvClear(uint32_t(findWndListViewId(id)), false, false, -1);
  {
    findWndLocked r(id);
    r->nextShownHit = r->shownCount = 0;
  }
  wmFindNotice n;
  n.word1 = uint64_t(id) | uint64_t(findIdOf(id)) << 32;
  n.word2 = kCatalogs * kFilesEach;
  arrive(32808, nullptr, &n, id);
  EXPECT_LT(rows(id).size(), kCatalogs * kFilesEach);
  EXPECT_GT(rows(id).size(), 0u);
  ASSERT_TRUE(until([id] { return rows(id).size() == kCatalogs * kFilesEach; }));
  EXPECT_EQ(hitIds(id), ids);
}

// The end notices of a run that another replaced (one that ended uncancelled
// while the new one started) leave the new run as it is.
TEST_F(FindRuns, TheEndOfAReplacedRunLeavesTheNewOne) {
  const uint32_t id = nameWindow(QStringLiteral(".mov"));
  g_hold = 1;
  findButton(id)->click();
  ASSERT_TRUE(until([] { return g_inside.load() == 1; }));
  ASSERT_TRUE(until([id] {
    findWndLocked r(id);
    return r && r->progressBar != nullptr;
  }));
  const uint32_t current = findIdOf(id);
  auto endOf = [id](uint32_t event, uint32_t findId) {
    wmFindNotice n;
    n.word1 = uint64_t(id) | uint64_t(findId) << 32;
    arrive(event, nullptr, &n, id);
  };
  endOf(32805, current - 1);
  endOf(32806, current - 1);
  {
    findWndLocked r(id);
    EXPECT_EQ(r->running, 1);
    EXPECT_NE(r->progressBar, nullptr);
  }
  EXPECT_EQ(findButton(id)->text().toStdString(), "Stop");
  // Its own end removes the bar.
  endOf(32805, current);
  {
    findWndLocked r(id);
    EXPECT_EQ(r->progressBar, nullptr);
  }
  g_hold = 0;
  ASSERT_TRUE(idle(id));
}

// ---- many cycles ------------------------------------------------------------------------------------

TEST_F(FindRuns, ThousandStartsAndStopsLeaveNoThread) {
  const uint32_t id = nameWindow(QStringLiteral("_123"));
  // A small catalog of its own, kept in memory: a whole run is short.
  genCatalogSpec spec;
  spec.seed = 99;
  spec.files = 400;
  spec.depth = 1;
  const uint32_t cat = genMakeCatalog(spec).catalogId;
  dbCatSetUse(cat, true, catUseShown);
  g_slowEndMs = 0;
  child<QComboBox>(id, "findScopeList")->setCurrentIndex(1);
  {
    findWndLocked r(id);
    memAppendDA(&r->catalogIds, &cat);
  }
  for (int i = 0; i < 1000; ++i) {
    // Stopped before the first catalog, during a walk, or after the last.
    const int when = i % 3;
    g_hold = when == 1 ? 1 : 0;
    ASSERT_EQ(findWndStartFind(nullptr, id), stOk) << i;
    if (when == 0) {
      findWndStopFind(id);
    } else if (when == 1) {
      until([] { return g_inside.load() > 0; }, 5000);
      findWndStopFind(id);
    } else {
      until([id] { return !fndeFindRuns(findIdOf(id)); });
      findWndStopFind(id);
    }
    ASSERT_TRUE(idle(id)) << i;
    if (i % 100 == 0) {
      ASSERT_TRUE(findButton(id)->isEnabled()) << i;
    }
  }
  EXPECT_EQ(fndeRunningFinds(), 0u);
  EXPECT_TRUE(fndeShutdownFinds(1000));
  dbCatSetUse(cat, false, catUseShown);
  EXPECT_EQ(dbDeleteCatalog(cat, false, true), stOk);
  g_slowEndMs = 150;
}

// A window during a run: "Stop", the progress bar, the status texts and the
// first rows of found items.
TEST_F(FindRuns, ScreenshotDuringARun) {
  const uint32_t id = nameWindow(QStringLiteral(".mov"));
  window(id)->resize(1000, 560);
  g_hold = 1;
  findButton(id)->click();
  ASSERT_TRUE(until([] { return g_inside.load() == 1; }));
  // The first catalog walked, the second held.
  g_passes = 1;
  ASSERT_TRUE(until([id] { return rows(id).size() > 20; }));
  ASSERT_TRUE(until([] { return g_inside.load() == 1 && g_passes.load() == 0; }));
  QElapsedTimer settle;
  settle.start();
  until([&] { return settle.elapsed() > 200; });
  EXPECT_NE(statusPart(id, 2), "5 Catalogs to search");
  EXPECT_EQ(findButton(id)->text().toStdString(), "Stop");
  EXPECT_NE(child<QProgressBar>(id, "findProgressBar"), nullptr);
  testui::saveScreenshot(window(id), "findui-find-running");
  g_hold = 0;
  ASSERT_TRUE(idle(id));
}

}  // namespace

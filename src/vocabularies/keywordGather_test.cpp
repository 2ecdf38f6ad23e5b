/*
 * Runs the gathering against catalogs held in memory and checks the resulting list, its changed
 * flag, the log lines and the progress reports. A test registers entries through catalog(), the
 * walk pulls them in through the loadCatData hook, and the finds are read back with outline(),
 * kwListEntries or a count. The hooks are plain function pointers, so what they share with the
 * tests lives in function statics and globals. The last two tests put the walk on a worker thread
 * and repeat one body for the keyword and the people list; there the finds reach the list only
 * when the user-interface thread runs the hand-over.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/itemEntries.h"
#include "core/upcalls.h"
#include "database/dbHooks.h"
#include "database/dbWalks.h"
#include "dbCatalogs.h"
#include "readers/image/iptcReader.h"
#include "resources/stringTable.h"
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include "qtAnswers.h"
#include "system/uiServices.h"
#include "uiservices/appEvents.h"
#include "uiservices/uiServicesQt.h"
#include "vocabularies/keywords_test.h"
#include "vocabularies/people.h"

namespace {

using namespace kwtest;

// An empty hierarchical text leaves that field out of the record altogether, so the gathering has
// just the plain keywords to go by.
std::string iptcOf(std::u16string_view keywords, std::u16string_view hierarchical = {}) {
  if (hierarchical.empty()) return iptcRecordOf({{iptcKeywords, std::u16string(keywords)}});
  return iptcRecordOf({{iptcKeywords, std::u16string(keywords)}, {iptcHierarchicalKeywords, std::u16string(hierarchical)}});
}
std::string utf8Of(std::u16string_view t) { return strViewToUtf8(t); }

// The catalogs' item data, installed when the walk loads a catalog.
std::map<uint32_t, std::vector<dbTestEntry>>& entriesOf() {
  // A static, because the captureless loader hooks can't carry a reference to it; it outlives each
  // test, so SetUp has to clear it.
  static std::map<uint32_t, std::vector<dbTestEntry>> m;
  return m;
}

// The progress window the gathering reports to: its texts and counts, and
// a Stop pressed at a chosen count.
struct progressRecord {
  // The hooks may be called from a gathering worker while the test thread reads, so both sides
  // take this lock.
  std::mutex lock;
  std::vector<std::string> texts;
  uint64_t lastCount = 0;
  // Zero means no stop is asked for; otherwise the hooks answer stCancelled from this count on.
  uint64_t stopAt = 0;
  std::string title;
};
progressRecord& progress() {
  static progressRecord p;
  return p;
}

class KeywordGather : public Keywords {
 protected:
  void SetUp() override {
    Keywords::SetUp();
    entriesOf().clear();
    {
      std::lock_guard g(progress().lock);
      progress().texts.clear();
      progress().lastCount = progress().stopAt = 0;
    }
    dbCatFileHooks f{};
    f.loadCatData = [](uint32_t catId, int32_t, int32_t) -> statusCode {
      // Neighbouring entries with the same item id share one item: ids 1, 1, 2 give items 1 and 2.
      // An item's entries therefore have to stand together in the vector.
      std::vector<itemInfo> items;
      for (const dbTestEntry& e : entriesOf()[catId])
        if (items.empty() || items.back().itemId != e.itemId) items.push_back(itemInfo{e.itemId, 0, 0, 0, 0, 0, 0, 0});
      dbTestLoadItemsOf(catId, items, entriesOf()[catId]);
      return stOk;
    };
    dbSetCatFileHooks(&f);
    uiServices u{};
    u.progressCount = [](uint32_t, uint64_t n) -> int32_t {
      std::lock_guard g(progress().lock);
      progress().lastCount = n;
      return progress().stopAt && n >= progress().stopAt ? stCancelled : 0;
    };
    u.progressTextId = [](uint32_t, uint32_t id, uint32_t control) {
      std::lock_guard g(progress().lock);
      // Kept as control number, equals sign and text, for example "49264=keywords found", so one
      // search checks both the text and where it went.
      progress().texts.push_back(std::to_string(control) + "=" + utf8Of(resStringText(uint16_t(id))));
    };
    setUiServices(&u);
    // The walk's own look at the window: Stop was pressed once the count
    // reached its mark.
    uiProgress p{};
    p.barPosition = [](uint32_t, uint64_t) -> statusCode {
      std::lock_guard g(progress().lock);
      return progress().stopAt && progress().lastCount >= progress().stopAt ? stCancelled : stOk;
    };
    setUiProgress(&p);
  }
  void TearDown() override {
    setUiProgress(nullptr);
    setUiServices(nullptr);
    dbSetCatFileHooks(nullptr);
    Keywords::TearDown();
  }
  // Registers an empty catalog and files its entries under the new id. They are not loaded here;
  // the hook looks them up when the walk reaches the catalog.
  uint32_t catalog(std::vector<dbTestEntry> entries) {
    const uint32_t id = dbTestAdd(dbTestHeader());
    entriesOf()[id] = std::move(entries);
    return id;
  }
  // As a member it is constructed before SetUp and destroyed after TearDown, so it spans all use
  // of the catalogs in a test.
  dbTestStorage storage_;
};

TEST_F(KeywordGather, TagsAndIptcKeywordsJoinTheList) {
  struct row {
    const char* name;
    std::string list;
    std::vector<dbTestEntry> entries;
    // The expected outline, with one leading space for each level below the top.
    std::string tree;
    bool changed;
    size_t longLines;
  };
  // The first three rows settle when commas and semicolons split: a lone long line falls into four
  // keywords, the short "a, b" stays whole, and a text with line breaks is split at those alone.
  // In the fourth row the spelling that came first wins: the list's "rome" keeps out "Rome", and
  // "Bern" keeps out "bern".
  const std::vector<row> rows = {
      {"a long line of several", "", {{1, ieTags, "Rome, Paris; London, Madrid"}}, "London\nMadrid\nParis\nRome\n", true, 1},
      {"a short line keeps its comma", "", {{1, ieTags, "a, b"}}, "a, b\n", true, 0},
      {"lines keep their commas", "", {{1, ieTags, "x, y\nRome, Paris; London, Madrid\r\nz"}},
       "Rome, Paris; London, Madrid\nx, y\nz\n", true, 0},
      {"tags and IPTC repeat each other; a known text ignoring case", "rome\r\n",
       {{1, ieTags, "Rome\nOslo"}, {1, ieIptc, iptcOf(u"Oslo\nOSLO\nBern")}, {2, ieIptc, iptcOf(u"bern")}},
       "Bern\nOslo\nrome\n", true, 0},
      {"paths make their levels", "Places\r\n", {{1, ieTags, "Places|Europe\nPlaces|Europe|Rome"}},
       "Places\n Europe\n  Rome\n", true, 0},
      {"hierarchical IPTC keywords", "", {{1, ieIptc, iptcOf(u"Rome", u"Places|Europe|Rome")}},
       "Places\n Europe\n  Rome\n", true, 0},
      {"nothing to gather", "a\r\n", {{1, ieName, "photo.jpg"}}, "a\n", false, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // kwSave(false) writes nothing and goes straight to the release, so a row with no starting
    // list does not inherit the keywords of the row before.
    if (r.list.empty()) kwSave(false);
    else loadText(r.list);
    DA list{};
    memInitDA(&list, sizeof(Token), 1, false);
    // Catalogs of earlier rows are still registered, so the row passes a list holding just its own
    // one. That is also why the log must speak of 1 catalog.
    const Token cat = dbCatToken(catalog(r.entries));
    memAppendDA(&list, &cat);
    logCapture log(2);
    EXPECT_EQ(kwGather(false, &list, 0, true, false), stOk);
    memFreeDA(&list);
    EXPECT_EQ(outline(), r.tree);
    EXPECT_EQ(keywordStore().changed != 0, r.changed);
    EXPECT_EQ(log.count("kwL: LOOONG keyword(s) encountered, adapting..."), r.longLines);
    EXPECT_EQ(log.count("kwL: checked 1 catalogs, and found rsp. gathered"), 1u);
    // The gathering fills the shared entry list for its snapshot and again for adding, and has to
    // leave it empty both times.
    EXPECT_FALSE(memDAHasElements(&kwEntryList()));
  }
}

TEST_F(KeywordGather, WithoutRebuildTheFindsAreKeptAndMarked) {
  loadText("b\r\n");
  catalog({{1, ieTags, "c\na"}});
  // The last argument is noRebuild: the finds are added and the changed flag set, but kwRebuild is
  // skipped, which leaves them in order of arrival.
  EXPECT_EQ(kwGather(true, nullptr, 0, true, true), stOk);
  DA all = kwListEntries(keywordStore(), kwAllEntries, nullptr, -1);
  EXPECT_EQ(textsOf(all), "b,c,a") << "after the existing ones, unsorted";
  memFreeDA(&all);
  EXPECT_EQ(keywordStore().changed, 1) << "so the exit saves them";
}

TEST_F(KeywordGather, AStopEndsTheWalkAfterTheCurrentCatalog) {
  catalog({{1, ieTags, "a\nb"}, {2, ieTags, "c"}});
  catalog({{1, ieTags, "d"}});
  // Item 1 brings the count to 2, so neither "c" of item 2 nor "d" of the second catalog is
  // gathered, while "a" and "b" are still added.
  progress().stopAt = 2;
  logCapture log(2);
  EXPECT_EQ(kwGather(true, nullptr, 7, true, false), stCancelled);
  EXPECT_EQ(outline(), "a\nb\n") << "what was found stays";
  EXPECT_EQ(log.count("kwL: gathering keywords canceled."), 1u);
  EXPECT_EQ(log.count("kwL: checked 1 catalogs"), 1u);
  std::lock_guard g(progress().lock);
  EXPECT_NE(std::find(progress().texts.begin(), progress().texts.end(), "49261=Gathering all Keywords from Library"),
            progress().texts.end());
  EXPECT_NE(std::find(progress().texts.begin(), progress().texts.end(), "49264=keywords found"),
            progress().texts.end());
}

// The user-interface thread of the test: hand-overs queue here and run when
// the test drains them.
std::mutex g_uiLock;
// Holds a function and its context until drainUi runs them; g_uiLock guards it because the worker
// appends while the test thread takes out.
std::deque<std::pair<void (*)(void*), void*>> g_uiQueue;
// Set before a worker starts and only read afterwards, so it needs no lock.
std::thread::id g_uiThread;

// Runs queued jobs in order until none is left. Each job is taken out under the lock but run after
// it is released, so the worker can queue more in the meantime.
void drainUi() {
  for (;;) {
    std::pair<void (*)(void*), void*> job;
    {
      std::lock_guard g(g_uiLock);
      if (g_uiQueue.empty()) return;
      job = g_uiQueue.front();
      g_uiQueue.pop_front();
    }
    job.first(job.second);
  }
}

// A gathering on a worker while this thread edits and lists the list, for
// the keyword and the people list: the worker never touches the store, the
// finds come in at the hand-over, and the shutdown's stop ends a long walk
// within its bound and drops its finds.
TEST_F(KeywordGather, AWorkerHandsItsFindsToTheUserInterfaceThread) {
  g_uiThread = std::this_thread::get_id();
  static std::thread worker;
  static std::atomic<bool> workerDone{false};
  uiServices u{};
  u.messageBox = [](const strBlock&, uint32_t, const strBlock&) -> uint16_t { return uiAnswerOk; };
  u.runWithProgress = [](uiProgressWorker w, void* arg, uint32_t, uint32_t, uint32_t) -> statusCode {
    // Assigning to a std::thread that is still joinable ends the program, so each run must be
    // joined before the next ask.
    worker = std::thread([w, arg] {
      w(9, arg);
      // Set only after the gathering function has returned, so once the test sees it, the
      // hand-over is already in the queue.
      workerDone = true;
    });
    return stOk;
  };
  u.runOnUiThread = [](void (*fn)(void*), void* ctx) {
    // On the user-interface thread the call runs at once; from the worker it is queued and returns
    // without waiting for the result.
    if (std::this_thread::get_id() == g_uiThread) return fn(ctx);
    std::lock_guard g(g_uiLock);
    g_uiQueue.emplace_back(fn, ctx);
  };
  // Keeps draining while it waits, so a worker's hand-over can still run. Only the sleeps count
  // towards the bound: 5000 allows up to 2500 rounds, then done is asked one last time.
  u.waitDelivering = [](bool (*done)(void*), void* ctx, uint32_t boundMs) {
    for (uint32_t waited = 0; waited < boundMs; waited += 2) {
      drainUi();
      if (done(ctx)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done(ctx);
  };
  setUiServices(&u);
  pplInstall();
  struct list {
    const char* name;
    statusCode (*ask)();
    statusCode (*add)(const strBlock&);
    uint32_t (*count)();
    void (*release)();
    uint8_t (*changed)();
    bool iptc;  // the people come from the IPTC records, the keywords from the tags
  };
  for (const list& l :
       {list{"keywords", kwGatherAsk, kwAdd, kwCount, [] { kwSave(false); }, [] { return keywordStore().changed; }, false},
        list{"people", pplGatherAsk, pplAdd, pplCount, [] { pplSave(false); }, [] { return peopleStore().changed; },
             true}}) {
    SCOPED_TRACE(l.name);
    auto entry = [&](uint32_t item, const std::string& text) {
      return l.iptc ? dbTestEntry{item, ieIptc, iptcRecordOf({{iptcPersons, std::u16string(text.begin(), text.end())}})}
                    : dbTestEntry{item, ieTags, text};
    };
    // Drops the catalogs of the previous list's pass, whose finds would otherwise upset the exact
    // counts below.
    dbFreeCatList();
    dbInitCatList();
    entriesOf().clear();
    for (int c = 0; c < 4; ++c) {
      std::vector<dbTestEntry> entries;
      // The offset keeps the texts distinct across catalogs: w1 to w300, then w1001 to w1300 and
      // so on, 1200 new entries in all.
      for (uint32_t i = 1; i <= 300; ++i) entries.push_back(entry(i, "w" + std::to_string(c * 1000 + i)));
      catalog(entries);
    }
    l.release();
    strBlock first = strFromView(u"start");
    l.add(first);
    memFreeDA(&first);
    // Reset before the ask, since the worker starts inside it and could finish before a later
    // reset.
    workerDone = false;
    ASSERT_EQ(l.ask(), stOk);
    int edits = 0;
    while (!workerDone) {
      // The letter repeats after 26 edits and a known text is not added twice, so 30 edits leave
      // 26 entries, plus "start" makes 27.
      strBlock t = strFromView(u"edit" + std::u16string(1, char16_t(u'a' + edits % 26)) + u"x");
      l.add(t);
      memFreeDA(&t);
      DA all = l.iptc ? pplListEntries(nullptr) : kwListEntries(keywordStore(), kwAllEntries, nullptr, -1);
      memFreeDA(&all);
      ++edits;
    }
    worker.join();
    EXPECT_EQ(l.count(), std::min(edits, 26) + 1u) << "the finds wait for the hand-over";
    drainUi();
    EXPECT_EQ(l.count(), std::min(edits, 26) + 1u + 1200u);
    EXPECT_EQ(l.changed(), 1);

    // The shutdown's stop: a long walk ends within the bound, and its finds
    // are not added to a released list.
    for (int c = 0; c < 40; ++c) {
      std::vector<dbTestEntry> entries;
      for (uint32_t i = 1; i <= 2000; ++i) entries.push_back(entry(i, "s" + std::to_string(c * 10000 + i)));
      catalog(entries);
    }
    workerDone = false;
    ASSERT_EQ(l.ask(), stOk);
    // Serves the people list as well, because the stop it calls takes no list and ends whichever
    // gathering is running.
    EXPECT_TRUE(kwGatherStop(5000));
    worker.join();
    // Released before the drain on purpose: a hand-over still in the queue then meets a released
    // list and must add nothing.
    l.release();
    drainUi();
    EXPECT_EQ(l.count(), 0u);
  }
}

// The gatherings of both lists in the program's progress window, caught
// while they walk their second catalog: the title, the catalog's name and
// the count found.
std::atomic<bool> g_holdWalk{false};
// Raised by the walk on reaching a catalog without entries, which tells the test that the second
// catalog is being loaded.
std::atomic<int> g_loadsHeld{0};

TEST_F(KeywordGather, TheProgressWindowShowsTheCatalogAndTheCount) {
  // The user-interface thread known, as at the program's start: the
  // gathering worker's texts then reach the window through it, never set
  // from the worker itself.
  appEventsInstall();
  uiRegisterQtServices();
  uiServices answers{};
  answers.messageBox = [](const strBlock&, uint32_t, const strBlock&) -> uint16_t { return uiAnswerOk; };
  // Merged rather than set, so that only the question is answered automatically and the progress
  // window remains the Qt one.
  mergeUiServices(answers);
  dbCatFileHooks f{};
  f.loadCatData = [](uint32_t catId, int32_t, int32_t) -> statusCode {
    if (entriesOf()[catId].empty()) {
      ++g_loadsHeld;
      while (g_holdWalk) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::vector<itemInfo> items;
    for (const dbTestEntry& e : entriesOf()[catId])
      if (items.empty() || items.back().itemId != e.itemId) items.push_back(itemInfo{e.itemId, 0, 0, 0, 0, 0, 0, 0});
    dbTestLoadItemsOf(catId, items, entriesOf()[catId]);
    return stOk;
  };
  dbSetCatFileHooks(&f);
  pplInstall();
  struct list {
    const char* name;
    statusCode (*ask)();
    uint32_t (*count)();
    bool iptc;
    const char* title;
    const char* found;
  };
  for (const list& l : {list{"keywordGatheringProgress", kwGatherAsk, kwCount, false,
                             "Gathering all Keywords from Library", "keywords found"},
                        list{"peopleGatheringProgress", pplGatherAsk, pplCount, true,
                             "Gathering all People from Library", "people found"}}) {
    SCOPED_TRACE(l.name);
    std::vector<dbTestEntry> entries;
    for (uint32_t i = 1; i <= 1234; ++i) {
      const std::string text = "name " + std::to_string(i);
      entries.push_back({i, l.iptc ? ieIptc : ieTags, l.iptc ? iptcRecordOf({{iptcPersons, std::u16string(text.begin(), text.end())}}) : text});
    }
    const uint32_t first = dbTestAdd(dbTestHeader(), {{ceName, "Holiday 2024"}});
    entriesOf()[first] = entries;
    const uint32_t second = dbTestAdd(dbTestHeader(), {{ceName, "Archive Disc 7"}});
    entriesOf()[second] = {};
    // Must be set before the ask, or the worker could pass the second catalog before the test has
    // looked at the window.
    g_holdWalk = true;
    g_loadsHeld = 0;
    ASSERT_EQ(l.ask(), stOk);
    QWidget* window = nullptr;
    ASSERT_TRUE(testui::pumpUntil([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "Dialog126" && w->isVisible()) window = w;
      return window && g_loadsHeld > 0;
    }, 20000));
    // The condition is never met, so this pumps events for its full time and lets texts sent by
    // the worker arrive in the labels.
    testui::pumpUntil([] { return false; }, 300);
    EXPECT_EQ(window->windowTitle().toStdString(), l.title);
    // Finds a label by its control number, which is its object name; a missing one gives "(none)"
    // instead of a null access.
    auto label = [&](uint32_t control) {
      auto* w = window->findChild<QLabel*>(QString::number(control));
      return w ? w->text().toStdString() : std::string("(none)");
    };
    EXPECT_EQ(label(1221), l.found);
    EXPECT_NE(label(1014).find("Archive Disc 7"), std::string::npos) << label(1014);
    // Only the digits are compared, so a group separator or words around the number make no
    // difference.
    std::string digits;
    for (char c : label(1010))
      if (c >= '0' && c <= '9') digits += c;
    EXPECT_EQ(digits, "1234") << label(1010);
    testui::saveScreenshot(window, l.name);
    g_holdWalk = false;
    // The finds come in through the event loop, so events have to be pumped until the count
    // reaches 1234.
    ASSERT_TRUE(testui::pumpUntil([&] { return l.count() == 1234; }, 20000));
    // The loader reads entriesOf() on the worker without a lock, so the gathering must have ended
    // before the map is cleared and the catalogs are removed.
    EXPECT_TRUE(kwGatherStop(5000));
    entriesOf().clear();
    dbRemoveCatHeader(first);
    dbRemoveCatHeader(second);
  }
  dbSetCatFileHooks(nullptr);
}

}  // namespace

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include "catalogfiles/catalogFile.h"
#include "catalogfilesFixtures_test.h"
#include "core/upcalls.h"
#include "database/dbUnload.h"
#include "logCapture.h"

namespace {

void patch32(const std::string& path, size_t at, uint32_t v) {
  std::string bytes = testenv::readFile(path);
  putLE32(reinterpret_cast<uint8_t*>(bytes.data()) + at, v);
  testenv::writeFile(path, bytes);
}

std::string text(uint32_t catId, uint32_t type) { return dbTestUtf8(dbCatText(catId, type)); }

// Every combination of the four facts the check decides by, in both forms:
//   small     the changes here touch no more than the header and the texts
//   complete  the catalog here holds all its items (an unloaded one does not)
//   newer     the file was saved later
//   same      the file has the same item count, item data size and flags
// and the rule: newer, not same and not complete reloads (22031); else small
// and same saves as usual (0); else newer and complete writes everything
// (22030); else 0.
TEST(CheckBeforeSaving, TheDecisionTable) {
  for (bool form64 : {false, true}) {
    for (int bits = 0; bits < 16; ++bits) {
      const bool small = bits & 1, complete = bits & 2, newer = bits & 4, same = bits & 8;
      SCOPED_TRACE(std::string(form64 ? "64-bit" : "32-bit") + (small ? " small" : "") +
                   (complete ? " complete" : "") + (newer ? " newer" : "") + (same ? " same" : ""));
      dbTestStorage storage;
      const uint32_t catId = cftest::savedCatalog(form64, 20, false);
      CatHeader* h = dbGetCatPtr(catId);
      const std::string path = cftest::pathOf(catId);
      if (!complete) { ASSERT_EQ(dbUnloadCatalog(catId, false, false, nullptr), stOk); }
      dbCatMarkChanged(catId, small ? catChangedHeader : catChangedItems);
      if (newer) patch32(path, form64 ? 76 : 48, h->modified + 5);
      if (!same) patch32(path, form64 ? 128 : 100, h->flags ^ catFlagFolderCatalog);
      const statusCode want = newer && !same && !complete ? stCatChangedOnDisk
                              : small && same              ? stOk
                              : newer && complete          ? stCatWholeFile
                                                           : stOk;
      EXPECT_EQ(lsCheckCatalog(h), want);
    }
  }
}

TEST(CheckBeforeSaving, TheDesignedCases) {
  dbTestStorage storage;
  logCapture log(2);
  // Only the label changed here, another computer saved later: as usual.
  uint32_t catId = cftest::savedCatalog(false, 20, false);
  CatHeader* h = dbGetCatPtr(catId);
  dbCatMarkChanged(catId, catChangedHeader);
  patch32(cftest::pathOf(catId), 48, h->modified + 60);
  EXPECT_EQ(lsCheckCatalog(h), stOk);
  EXPECT_TRUE(log.has("checking catalog"));
  // Not loaded while its file grew: reload.
  catId = cftest::savedCatalog(false, 20, false);
  h = dbGetCatPtr(catId);
  dbUnloadCatalog(catId, false, false, nullptr);
  dbCatMarkChanged(catId, catChangedTexts);
  patch32(cftest::pathOf(catId), 48, h->modified + 60);
  patch32(cftest::pathOf(catId), 32, 25);  // more items
  EXPECT_EQ(lsCheckCatalog(h), stCatChangedOnDisk);
  // Loaded and complete, the file with another item count, nothing changed here: write everything.
  catId = cftest::savedCatalog(false, 20, false);
  h = dbGetCatPtr(catId);
  patch32(cftest::pathOf(catId), 32, 25);
  EXPECT_EQ(lsCheckCatalog(h), stCatWholeFile);
  // No file to compare with.
  catId = cftest::savedCatalog(false, 3, false);
  h = dbGetCatPtr(catId);
  ASSERT_EQ(::unlink(cftest::pathOf(catId).c_str()), 0);
  EXPECT_EQ(lsCheckCatalog(h), stCatWholeFile);
  dbUnloadCatalog(catId, false, false, nullptr);
  EXPECT_EQ(lsCheckCatalog(h), stCatChangedOnDisk);
}

// The app events posted, and a user-interface thread for the requests of
// app event 32907: the test's own thread, which runs each request a worker
// sends while the worker waits for its answer.
class uiLoop {
 public:
  uiLoop() {
    state().ui = std::this_thread::get_id();
    state().events.clear();
    shellUpcalls s{};
    s.onUiThread = [] { return std::this_thread::get_id() == state().ui; };
    s.postMessage = [](uint32_t ev, void* payload, int64_t) -> uint16_t {
      if (ev != appEventUiRequest) {
        std::lock_guard<std::mutex> g(state().lock);
        state().events.emplace_back(ev, payload ? static_cast<Token*>(payload)->id2 : 0);
        return 0;
      }
      std::unique_lock<std::mutex> g(state().lock);
      state().requests.push_back(static_cast<lsCatRequest*>(payload));
      state().changed.notify_all();
      state().changed.wait(g, [&] { return state().answered.count(payload) != 0; });
      state().answered.erase(payload);
      return 0;
    };
    setShellUpcalls(&s);
  }
  ~uiLoop() { setShellUpcalls(nullptr); }
  // Runs requests until the future is ready; the number run.
  template <class F>
  int runUntil(F& done) {
    int n = 0;
    while (done.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
      std::unique_lock<std::mutex> g(state().lock);
      if (state().requests.empty()) continue;
      lsCatRequest* r = state().requests.front();
      state().requests.pop_front();
      g.unlock();
      EXPECT_EQ(std::this_thread::get_id(), state().ui);
      lsRunCatRequest(r);
      ++n;
      g.lock();
      state().answered.insert(r);
      state().changed.notify_all();
    }
    return n;
  }
  size_t count(uint32_t ev, uint32_t catId) const {
    std::lock_guard<std::mutex> g(state().lock);
    size_t n = 0;
    for (const auto& [e, c] : state().events) n += e == ev && c == catId;
    return n;
  }

 private:
  struct shared {
    std::thread::id ui;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<lsCatRequest*> requests;
    std::set<void*> answered;
    std::vector<std::pair<uint32_t, uint32_t>> events;
  };
  static shared& state() {
    static shared s;
    return s;
  }
};

// The file as another computer saved it later: another name and more items.
void savedElsewhere(const std::string& path, uint32_t modified, bool form64) {
  cftest::catalogSpec s;
  s.form = form64 ? catFormat64 : catFormat32;
  s.h.flags = catFlagUtf8Texts;
  s.h.modified = modified;
  s.h.modifiedBy = 0x57070901;
  cftest::addItems(&s, 7);
  s.texts = {{0, ceName, "Renamed elsewhere"}, {0, ceComment, "new comment"}};
  testenv::writeFile(path, cftest::catalogBytes(s));
}

TEST(Reload, ReplacesHeaderAndTexts) {
  for (bool form64 : {false, true}) {
    SCOPED_TRACE(form64 ? "64-bit" : "32-bit");
    dbTestStorage storage;
    logCapture log(2);
    uiLoop ui;
    const uint32_t catId = cftest::savedCatalog(form64, 20, false);
    const uint32_t later = dbGetCatPtr(catId)->modified + 100;
    savedElsewhere(cftest::pathOf(catId), later, form64);
    ASSERT_EQ(lsReloadCatalog(catId, nullptr, true), stOk);
    CatHeader* h = dbGetCatPtr(catId);
    EXPECT_EQ(h->modified, later);
    EXPECT_EQ(h->modifiedBy, 0x57070901u);
    EXPECT_EQ(h->itemCount, 7u);
    EXPECT_FALSE(dbCatDataCounts(h));  // read again on demand
    EXPECT_EQ(text(catId, ceName), "Renamed elsewhere");
    EXPECT_EQ(text(catId, ceComment), "new comment");
    EXPECT_EQ(text(catId, ceUuid), "{6A1C-77}");  // entries the new set lacks stay
    EXPECT_EQ(ui.count(appEventObjectChanged, catId), 1u);
    EXPECT_TRUE(log.has("ls: rlc - catalog reloaded and replaced; ID:" + std::to_string(catId)));
    ASSERT_EQ(lsLoadCatData(catId, true, true), stOk);
    EXPECT_EQ(memCountDA(&h->itemTable), 7u);
  }
}

TEST(Reload, ALinkedCatalogKeepsItsShortcutName) {
  dbTestStorage storage;
  const uint32_t saved = cftest::savedCatalog(true, 2, false);
  const std::string target = cftest::pathOf(saved);
  dbRemoveCatHeader(saved);
  CatHeader h = dbTestHeader();
  h.viaShortcut = 1;
  const uint32_t catId = dbTestAdd(h, {{ceFileName, "Holiday shortcut"}, {ceShortcutTarget, target}});
  ASSERT_EQ(lsReloadCatalog(catId, nullptr, false), stOk);
  EXPECT_EQ(text(catId, ceFileName), "Holiday shortcut");
  EXPECT_EQ(text(catId, ceShortcutFileName), target.substr(target.rfind('/') + 1));
  EXPECT_EQ(text(catId, ceShortcutTarget), target);
  EXPECT_EQ(text(catId, ceName), "Holiday");
  EXPECT_EQ(dbGetCatPtr(catId)->viaShortcut, 1);
}

TEST(Reload, AWorkerHasTheUserInterfaceThreadReload) {
  dbTestStorage storage;
  uiLoop ui;
  const uint32_t catId = cftest::savedCatalog(false, 20, false);
  savedElsewhere(cftest::pathOf(catId), dbGetCatPtr(catId)->modified + 1, false);
  auto worker = std::async(std::launch::async, [&] { return lsReloadCatalog(catId, nullptr, true); });
  EXPECT_EQ(ui.runUntil(worker), 1);
  EXPECT_EQ(worker.get(), stOk);
  EXPECT_EQ(text(catId, ceName), "Renamed elsewhere");

  // A handle the caller opened is used, and closed and cleared when the reload worked.
  savedElsewhere(cftest::pathOf(catId), dbGetCatPtr(catId)->modified + 1, false);
  cftest::openFile f(cftest::pathOf(catId));
  pf::fileHandle slot = f.fd;
  f.fd = pf::noFile;
  auto again = std::async(std::launch::async, [&] { return lsReloadCatalog(catId, &slot, true); });
  EXPECT_EQ(ui.runUntil(again), 1);
  EXPECT_EQ(again.get(), stOk);
  EXPECT_EQ(slot, pf::noFile);
}

TEST(Reload, AFileThatCannotBeReadChangesNothing) {
  dbTestStorage storage;
  const uint32_t catId = cftest::savedCatalog(false, 5, false);
  testenv::writeFile(cftest::pathOf(catId), std::string(300, 'x'));
  const uint32_t modified = dbGetCatPtr(catId)->modified;
  EXPECT_EQ(lsReloadCatalog(catId, nullptr, false), stFail);
  EXPECT_EQ(dbGetCatPtr(catId)->modified, modified);
  EXPECT_TRUE(dbCatDataCounts(dbGetCatPtr(catId)));
  EXPECT_EQ(text(catId, ceName), "Holiday");
  CatHeader nameless = dbTestHeader();
  EXPECT_EQ(lsReloadCatalog(dbTestAdd(nameless), nullptr, false), stFail);
}

}  // namespace

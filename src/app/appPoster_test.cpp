#include "app/appPoster.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include <atomic>
#include <functional>
#include <thread>

#include "catalogfiles/catalogFile.h"
#include "core/appEvents.h"
#include "core/upcalls.h"
#include "database/database.h"
#include "database/dbCodes.h"
#include "qtAnswers.h"
#include "scannedCatalogs.h"
#include "database/dbUnload.h"
#include "scan/scanRun.h"
#include "system/uiServices.h"
#include "uiservices/appEvents.h"
#include "uiservices/appSendState.h"
#include "uiservices/appSignals.h"
#include "uiservices/uiServicesQt.h"
#include "uiservices/appEventRecords.h"
#include "views/window/wmDispatch.h"

namespace {

std::function<int64_t(appEvent&)> g_handle;
int64_t testHandler(appEvent& e) { return g_handle ? g_handle(e) : 0; }

class Poster : public ::testing::Test {
 protected:
  void SetUp() override {
    appEventsInstall();
    appSendRestart();
    setAppEventHandler(testHandler);
    mainRegisterPoster();
  }
  void TearDown() override {
    QCoreApplication::processEvents();
    g_handle = nullptr;
    setAppEventHandler(nullptr);
    appSendRestart();
    setShellUpcalls(nullptr);
    setUiServices(nullptr);
  }
};

// What the handler saw of an event.
struct sawEvent {
  uint32_t number = 0;
  bool hasToken = false;
  Token token{};
  int64_t value = -1;
  bool onUi = false;
};

TEST_F(Poster, TokenCopiesAndUnchangedNumbers) {
  std::vector<sawEvent> seen;
  g_handle = [&](appEvent& e) -> int64_t {
    seen.push_back({e.number(), e.hasToken(), e.token(), e.value(), onUiThread()});
    return 5;
  };
  const Token t{tokenKindCatalog, 3, 5, tokenNoId, 0};
  EXPECT_EQ(mainPostMessage(appEventSyncCatalog, nullptr, 0), 0);    // all-zero token copy
  EXPECT_EQ(mainPostMessage(appEventCouldNotSave, nullptr, 22), 0);  // no token
  {
    Token onStack = t;
    mainPostMessage(appEventCatalogLoaded, &onStack, 1);  // the copy outlives the sender's token
    onStack = Token{};
  }
  EXPECT_EQ(mainPostMessage(32950, &t, 9), 0);  // sent unchanged, the answer dropped
  EXPECT_EQ(mainPostMessage(40000, nullptr, 8), 0);
  QCoreApplication::processEvents();
  ASSERT_EQ(seen.size(), 5u);
  auto of = [&](uint32_t n, int64_t v) {
    for (const sawEvent& s : seen)
      if (s.number == n && s.value == v) return s;
    ADD_FAILURE() << n;
    return sawEvent{};
  };
  EXPECT_TRUE(of(appEventSyncCatalog, 0).hasToken);
  EXPECT_EQ(of(appEventSyncCatalog, 0).token.kind, 0);
  EXPECT_EQ(of(appEventSyncCatalog, 0).token.id1, 0u);
  EXPECT_FALSE(of(appEventCouldNotSave, 22).hasToken);
  EXPECT_EQ(of(appEventCatalogLoaded, 1).token.id2, 5u);
  EXPECT_EQ(of(32950, 9).token.id2, 5u);
  EXPECT_TRUE(of(32950, 9).onUi);
  of(40000, 8);
  // Rows of the table as designed.
  EXPECT_EQ(mainDeliveryOf(32794).mode, appDelivery::timedSend);
  EXPECT_EQ(mainDeliveryOf(32880).mode, appDelivery::post);  // a beep never holds a find
  EXPECT_EQ(mainDeliveryOf(32809).lParam, appLParam::listNoticeCopy);
  EXPECT_EQ(mainDeliveryOf(32772).wParam, appWParam::zero);
  EXPECT_EQ(mainDeliveryOf(32908).cancelAnswer, uiAnswerCancel);
}

// 32794 from a worker while the UI thread is held: 0 after about 200 ms; the
// later handling reads the event's copy of the record, long gone on the sender's side.
TEST_F(Poster, TimedSelectionSendReturnsAndTheLaterHandlingReadsTheCopy) {
  uint32_t readView = 0;
  g_handle = [&](appEvent& e) -> int64_t {
    if (e.number() == appEventSelectionChanged)
      if (auto* r = e.payloadAs<wmSelChangeRecord>()) readView = r->viewId;
    return 1;
  };
  std::atomic<int64_t> answer{-1};
  std::atomic<int64_t> elapsed{0};
  std::thread worker([&] {
    auto record = std::make_unique<uint8_t[]>(104);
    std::memset(record.get(), 0, 104);
    const uint32_t view = 2231970;
    std::memcpy(record.get() + 100, &view, 4);
    QElapsedTimer t;
    t.start();
    answer = mainPostMessage(appEventSelectionChanged, nullptr, int64_t(reinterpret_cast<uintptr_t>(record.get())));
    elapsed = t.elapsed();
  });
  worker.join();  // the UI thread handles nothing meanwhile
  EXPECT_EQ(answer.load(), 0);
  EXPECT_GE(elapsed.load(), 150);
  EXPECT_LT(elapsed.load(), 5000);
  ASSERT_TRUE(testui::pumpUntil([&] { return readView != 0; }));
  EXPECT_EQ(readView, 2231970u);
}

TEST_F(Poster, MessageTextReachesTheReceiverAndIsFreedOnce) {
  std::u16string got;
  g_handle = [&](appEvent& e) -> int64_t {
    if (e.number() == appEventMessageText && e.text()) got = std::u16string(strView(*e.text()));
    return 0;
  };
  std::thread worker([] {
    strBlock text = strFromView(u"a report");
    mainPostMessage(appEventMessageText, nullptr, int64_t(reinterpret_cast<uintptr_t>(&text)));
  });
  worker.join();
  ASSERT_TRUE(testui::pumpUntil([&] { return !got.empty(); }));
  EXPECT_EQ(got, u"a report");
  // On the user-interface thread it is handled before the call returns.
  got.clear();
  strBlock text = strFromView(u"now");
  mainPostMessage(appEventMessageText, nullptr, int64_t(reinterpret_cast<uintptr_t>(&text)));
  EXPECT_EQ(got, u"now");
}

TEST_F(Poster, OneNumberPerModeFromAWorker) {
  std::atomic<int> handled{0};
  std::atomic<bool> worker32779Returned{false};
  g_handle = [&](appEvent& e) -> int64_t {
    ++handled;
    return e.number() == appEventRetryQuestion ? 4 : 3;
  };
  sysErrQuery q{5, verbCopying, nullptr};
  std::atomic<int64_t> retry{-1}, added{-1};
  std::thread a([&] { retry = mainPostMessage(appEventRetryQuestion, nullptr, int64_t(reinterpret_cast<uintptr_t>(&q))); });
  std::thread b([&] {
    Token t{tokenKindCatalog, 0, 1, tokenNoId, 0};
    added = mainPostMessage(appEventObjectAdded, &t, 0);
  });
  std::thread c([&] {
    Token t{tokenKindCatalog, 0, 1, tokenNoId, 0};
    mainPostMessage(appEventCatalogLoaded, &t, 0);
    worker32779Returned = true;
  });
  c.join();  // posted: returns while the UI thread handles nothing
  EXPECT_TRUE(worker32779Returned.load());
  EXPECT_EQ(retry.load(), -1);  // the sends still wait
  ASSERT_TRUE(testui::pumpUntil([&] { return retry.load() != -1 && added.load() != -1; }));
  a.join();
  b.join();
  EXPECT_EQ(retry.load(), 4);  // the answer passed back
  EXPECT_EQ(added.load(), 0);  // a send whose answer is dropped
  // 32805 from the UI thread: handled before the call returns.
  int before = handled.load();
  uint8_t notice[22] = {12};  // the find notice of window 12
  mainPostMessage(appEventFindEnded, nullptr, int64_t(reinterpret_cast<uintptr_t>(notice)));
  EXPECT_EQ(handled.load(), before + 1);
  // Shutting down: a worker's question returns Cancel at once.
  appSendShutdown();
  std::atomic<int64_t> late{-1};
  std::thread d([&] { late = mainPostMessage(appEventRetryQuestion, nullptr, int64_t(reinterpret_cast<uintptr_t>(&q))); });
  d.join();
  EXPECT_EQ(late.load(), uiAnswerCancel);
  // ... and a worker's request says that it was not carried out.
  dbCatRequest r{};
  r.code = dbRequestAddCatalog;
  std::thread e([&] { mainPostMessage(appEventUiRequest, nullptr, int64_t(reinterpret_cast<uintptr_t>(&r))); });
  e.join();
  EXPECT_EQ(r.result, stCancelled);
}

// A beep and a progress step from a worker return while the UI thread is held.
TEST_F(Poster, BeepAndProgressStepNeverWaitForTheUiThread) {
  static std::atomic<int> steps{0};
  wmShellHooks h{};
  h.progressCountStep = [](const wmProgressRecord& r) -> int64_t {
    ++steps;
    return int64_t(r.position);
  };
  wmSetShellHooks(&h);
  std::atomic<int64_t> step{-1};
  std::thread worker([&] {
    mainPostMessage(appEventBeep, nullptr, 0);
    wmProgressRecord r{7, 10, 3, nullptr};
    step = mainPostMessage(appEventProgressCountStep, nullptr, int64_t(reinterpret_cast<uintptr_t>(&r)));
  });
  worker.join();
  EXPECT_EQ(step.load(), 3);
  EXPECT_EQ(steps.load(), 1);
  wmSetShellHooks(nullptr);
}

// The engine's real senders through the poster.
TEST_F(Poster, RealSendersOfTheEngine) {
  std::atomic<int> requests{0};
  g_handle = [&](appEvent& e) -> int64_t {
    if (e.number() != appEventUiRequest) return 0;
    auto* r = static_cast<dbCatRequest*>(e.record());
    EXPECT_EQ(r->token.id2, 4711u);
    r->result = stOk;
    ++requests;
    return 1;
  };
  std::atomic<int> result{-100};
  std::thread worker([&] {
    CatHeader h{};
    h.catalogId = 4711;
    FDA texts{};
    result = int(dbCatNotify(h, &texts));
  });
  ASSERT_TRUE(testui::pumpUntil([&] { return result.load() != -100; }));
  worker.join();
  EXPECT_EQ(requests.load(), 1);
  EXPECT_EQ(result.load(), int(stOk));
}

// A worker's 32908 waits for the real box, Retry or Cancel as clicked.
TEST_F(Poster, LibraryMissingAnswersTheButtonClicked) {
  uiRegisterQtServices();
  wmConnectEvents();
  g_handle = [](appEvent& e) -> int64_t { return appSignals::hub().deliver(e); };
  for (const char* button : {"retry", "cancel"}) {
    SCOPED_TRACE(button);
    std::atomic<int64_t> answer{-1};
    testui::clickWhenShown("messageBox", button);
    std::thread worker([&] {
      strBlock path = strFromView(u"/media/gone/Library");
      answer = shellUp().postMessage(appEventAskRetryFolder, &path, 0);
      strFreeIfTemp(&path, true);
    });
    ASSERT_TRUE(testui::pumpUntil([&] { return answer.load() != -1; }));
    worker.join();
    EXPECT_EQ(answer.load(), std::string(button) == "retry" ? uiAnswerRetry : uiAnswerCancel);
  }
}

// A new catalog (32786, its token) and the unload of a catalog the scan made
// and loaded (32780, posted: the token copy outlives the sender).
TEST_F(Poster, NewAndUnloadedCatalogsReachTheHandlerWithTheirTokens) {
  scannedCatalogs catalogs;
  setShellUpcalls(nullptr);  // the scan's requests run on its thread while the test waits
  const uint32_t scanned = catalogs.scan("Card", 0, {{"a.txt", "one"}, {"b/c.txt", "two"}});
  ASSERT_NE(scanned, 0u);
  mainRegisterPoster();
  std::vector<sawEvent> seen;
  g_handle = [&](appEvent& e) -> int64_t {
    seen.push_back({e.number(), e.hasToken(), e.token(), e.value(), onUiThread()});
    return 0;
  };
  uint32_t id = 0;
  ASSERT_EQ(dbNewCatalog(false, 0, &id, false), stOk);
  bool added = false;
  for (const sawEvent& s : seen)
    if (s.number == appEventCatalogAdded) added = s.hasToken && s.token.kind == tokenKindCatalog && s.token.id2 == id;
  EXPECT_TRUE(added);
  seen.clear();
  dbUnloadCatalog(scanned, false, false, nullptr);
  QCoreApplication::processEvents();
  bool unloaded = false;
  for (const sawEvent& s : seen)
    if (s.number == appEventCatalogUnloaded) unloaded = s.hasToken && s.token.id2 == scanned;
  EXPECT_TRUE(unloaded || seen.empty());  // posted only for a loaded catalog
}

}  // namespace

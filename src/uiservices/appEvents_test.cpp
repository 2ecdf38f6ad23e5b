/*
 * Checks the event delivery with real threads: the test's thread acts as the UI thread, workers
 * post or send to it, and the answers, the life of the payloads and the shutdown are compared with
 * what is expected. Each test puts a lambda into g_handle, which the handler registered by the
 * fixture calls. A worker's blocking send is answered only while the test's thread pumps events,
 * so a test that wants the answer waits for it before joining the worker. The handler and the
 * shutdown flag are program-wide, so the fixture sets both anew around each test.
 */
#include "uiservices/appEvents.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "core/upcalls.h"
#include "database/database.h"
#include "database/dbCodes.h"
#include "qtAnswers.h"
#include "strBlocks.h"
#include "uiservices/appSendState.h"
#include "uiservices/shellUpcallsQt.h"

namespace {

std::function<int64_t(appEvent&)> g_handle;

// appEventHandler is a plain function pointer, which a capturing lambda cannot become, so this
// function forwards to g_handle.
int64_t testHandler(appEvent& e) { return g_handle ? g_handle(e) : 0; }

using testui::pumpUntil;

class AppEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    // The first call makes this thread the UI thread; for later tests it returns early, as the
    // receiver exists already.
    appEventsInstall();
    appSendRestart();
    setAppEventHandler(testHandler);
  }
  void TearDown() override {
    QCoreApplication::processEvents();
    g_handle = nullptr;
    setAppEventHandler(nullptr);
    // Cleared only after the queue was drained: while the flag is set, a leftover event with a
    // sender is dropped instead of handled on a record that may be gone.
    appSendRestart();
    setShellUpcalls(nullptr);
  }
};

// A payload that counts its copies alive.
std::atomic<int> g_alive{0};
struct countedPayload final : appPayload {
  explicit countedPayload(int v) : value(v) { ++g_alive; }
  ~countedPayload() override { --g_alive; }
  int value;
};

TEST_F(AppEvents, WorkerSendGetsTheHandlersAnswerAndTheUiThreadSendRunsDirectly) {
  int record = 41;
  g_handle = [](appEvent& e) -> int64_t {
    EXPECT_TRUE(onUiThread());
    return *static_cast<int*>(e.record()) + e.value();
  };
  EXPECT_EQ(appSend(32812, &record, 1), 42);  // on the UI thread: no queue
  std::atomic<int64_t> answer{-1};
  std::thread worker([&] {
    EXPECT_FALSE(onUiThread());
    answer = appSend(32812, &record, 2);
  });
  // The wait has to precede the join: the worker sleeps until this thread delivers its event, so
  // joining first would block both for good.
  ASSERT_TRUE(pumpUntil([&] { return answer.load() != -1; }));
  worker.join();
  EXPECT_EQ(answer.load(), 43);
}

TEST_F(AppEvents, EightPostingThreadsDeliverEachEventOnceAndFreeEveryPayload) {
  constexpr int kThreads = 8, kEach = 10000;
  std::vector<std::atomic<uint8_t>> seen(kThreads * kEach);
  std::atomic<int> delivered{0};
  g_handle = [&](appEvent& e) -> int64_t {
    // A direct cast, because payloadAs reaches only values wrapped in appPayloadOf.
    auto* p = dynamic_cast<countedPayload*>(e.payload());
    EXPECT_NE(p, nullptr);
    if (p) seen[size_t(p->value)]++;
    EXPECT_EQ(e.token().id2, uint32_t(e.value()));
    ++delivered;
    return 0;
  };
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t)
    posters.emplace_back([t] {
      for (int i = 0; i < kEach; ++i) {
        // Unique over the threads, as the index into seen: thread 3 with i = 5 gives 30005.
        const int n = t * kEach + i;
        Token k{tokenKindCatalog, 0, uint32_t(n), 0xFFFFFFFF, 0};
        appPost(32771, &k, n, std::make_unique<countedPayload>(n));
      }
    });
  // Joining before pumping works here, since a post does not wait; the 80000 events stay queued
  // until the pump below.
  for (auto& p : posters) p.join();
  ASSERT_TRUE(pumpUntil([&] { return delivered.load() == kThreads * kEach; }));
  for (auto& s : seen) ASSERT_EQ(s.load(), 1);
  EXPECT_EQ(g_alive.load(), 0);
}

TEST_F(AppEvents, MessageTextFromAStackRecordReachesTheHandlerAfterTheSenderReturned) {
  uiRegisterShellUpcalls();
  std::u16string got;
  g_handle = [&](appEvent& e) -> int64_t {
    // The text is copied out because the event frees its block when it is destroyed.
    if (e.number() == appEventMessageText && e.text()) got = std::u16string(strView(*e.text()));
    return 0;
  };
  liveBlocks live;
  std::thread sender([] {
    strBlock message = strFromView(u"Scan finished: 12 items");
    shellUp().postMessage(appEventMessageText, &message, 0);
    // Only the handle is cleared; freeing the block here would free it a second time when the
    // event's payload goes.
    message = strBlock{};  // the storage went to the event
  });
  sender.join();
  ASSERT_TRUE(pumpUntil([&] { return !got.empty(); }));
  EXPECT_EQ(got, u"Scan finished: 12 items");
  EXPECT_EQ(live.delta(), 0);
}

TEST_F(AppEvents, TimedSendReturnsAfterItsTimeWhileTheUiThreadIsHeldAndTheCopyIsHandledLater) {
  std::atomic<int> handledValue{0};
  g_handle = [&](appEvent& e) -> int64_t {
    if (auto* p = dynamic_cast<countedPayload*>(e.payload())) handledValue = p->value;
    return 5;
  };
  std::atomic<int64_t> answer{-1};
  std::atomic<int64_t> elapsedMs{0};
  std::thread worker([&] {
    auto start = std::chrono::steady_clock::now();
    // The handler would answer 5, so the 0 expected below can't have come from it. The payload
    // belongs to the event and therefore outlives this call.
    answer = appTimedSend(32794, nullptr, 0, std::make_unique<countedPayload>(77), 200, 0);
    elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                    .count();
  });
  worker.join();  // the UI thread is held here: nothing is handled meanwhile
  EXPECT_EQ(answer.load(), 0);
  // The 10 ms below the timeout leave room for rounding.
  EXPECT_GE(elapsedMs.load(), 190);
  EXPECT_LT(elapsedMs.load(), 5000);
  // The event is still queued after the timeout; its late answer 5 lands in the shared send state,
  // which the event keeps alive and nobody reads any more.
  ASSERT_TRUE(pumpUntil([&] { return handledValue.load() == 77; }));
  EXPECT_EQ(g_alive.load(), 0);
}

TEST_F(AppEvents, AfterShutdownBeginsASendReturnsItsCancelAnswerAtOnce) {
  int record = 0;
  std::atomic<bool> handled{false};
  g_handle = [&](appEvent&) -> int64_t {
    handled = true;
    return 1;
  };
  // A send that already waits is released too.
  std::atomic<int64_t> waiting{-1};
  std::thread early([&] { waiting = appSend(32812, &record, 0, nullptr, 2); });
  // Gives the early thread time to queue its event and start waiting. Should it be slower, its
  // send meets the shutdown flag and returns 2 all the same.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  appEventsShutdown();
  // Nothing was pumped since the send, so the shutdown alone ends the wait; an answer from the
  // handler would have been 1, not 2.
  early.join();
  EXPECT_EQ(waiting.load(), 2);
  std::atomic<int64_t> late{-1};
  std::thread after([&] { late = appSend(32812, &record, 0, nullptr, 2); });
  after.join();
  EXPECT_EQ(late.load(), 2);
  QCoreApplication::processEvents();  // the queued send is dropped, not handled
  EXPECT_FALSE(handled.load());
}

TEST_F(AppEvents, ARealCatalogNoticeOnAWorkerReachesTheDispatchEntryAsTheUiRequest) {
  uiRegisterShellUpcalls();
  std::atomic<int> requests{0};
  g_handle = [&](appEvent& e) -> int64_t {
    if (e.number() != appEventUiRequest) return 0;
    EXPECT_TRUE(onUiThread());
    auto* r = static_cast<dbCatRequest*>(e.record());
    EXPECT_EQ(r->code, uint32_t(dbRequestAddCatalog));
    EXPECT_EQ(r->token.id2, 4711u);
    // The outcome travels back in the sender's own record, not in the handler's answer, which is
    // 0.
    r->result = stOk;  // the shell would run dbRunCatRequest here
    ++requests;
    return 0;
  };
  std::atomic<int> result{-100};
  std::thread worker([&] {
    CatHeader h{};
    h.catalogId = 4711;
    FDA texts{};
    // The start value -100 tells the pump below that the call has not returned yet.
    result = int(dbCatNotify(h, &texts));
  });
  ASSERT_TRUE(pumpUntil([&] { return result.load() != -100; }));
  worker.join();
  EXPECT_EQ(requests.load(), 1);
  EXPECT_EQ(result.load(), int(stOk));
}

// The plain poster reads each event's travel from the event table: a
// record the sender reads back is sent and answered, a token is copied into
// a posted event.
TEST_F(AppEvents, ThePlainPosterTravelsAsTheEventTableSays) {
  uiRegisterShellUpcalls();
  strBlock path = strFromView(u"/media/disc/catalog");
  Token seen{};
  std::vector<uint32_t> numbers;
  g_handle = [&](appEvent& e) -> int64_t {
    numbers.push_back(e.number());
    // The address comparison shows that the record itself arrived: a copy would answer -1, which
    // is also the start value of answer, and the wait below would fail.
    if (e.number() == appEventUpdateSaveFailed) return e.record() == &path ? 6 : -1;
    if (e.hasToken()) seen = e.token();
    return 0;
  };
  std::atomic<int> answer{-1};
  std::thread worker([&] { answer = shellUp().postMessage(appEventUpdateSaveFailed, &path, 22011); });
  ASSERT_TRUE(pumpUntil([&] { return answer.load() != -1; }));
  worker.join();
  EXPECT_EQ(answer.load(), 6);  // sent, the record by pointer, the question's answer back
  {
    Token changed{tokenKindCatalog, 0, 77, tokenNoId, 0};
    // Posted even though this is the UI thread; a direct call of the handler would already have
    // made numbers two entries long.
    EXPECT_EQ(shellUp().postMessage(appEventObjectChanged, &changed, 0), 0);
    changed.id2 = 0;  // the event holds its own copy
    EXPECT_EQ(numbers.size(), 1u);  // posted: not handled yet
  }
  ASSERT_TRUE(pumpUntil([&] { return numbers.size() == 2u; }));
  EXPECT_EQ(numbers[1], uint32_t(appEventObjectChanged));
  EXPECT_EQ(seen.id2, 77u);
  // A sent record stays with its sender, so the test frees the string itself, unlike the message
  // text whose storage passes to the event.
  memFreeDA(&path);
}

}  // namespace

// The registry of find-window records: ids, the lock by id and by find id,
// the accessors and the last-window cache.
#include "findui/find/model/findWindowRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include "search/findEngine.h"
#include "search/queryEngine.h"
#include <memory>

namespace {

class FindWindowRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    findWndRegisterClass();
    findWndResetForTests();
  }
  void TearDown() override { findWndResetForTests(); }
  static void TearDownTestSuite() { fndeFreeFindContexts(); }
  static uint32_t store() { return findWndStore(std::make_unique<findWindowRec>()); }
  // Whether another thread can take the record now (nothing left locked).
  static bool freeForOthers(uint32_t id) {
    auto other = std::async(std::launch::async, [id] {
      findWindowRec* r = nullptr;
      const statusCode st = findWndLock(id, &r);
      findWndUnlock(r);
      return st;
    });
    return other.wait_for(std::chrono::seconds(5)) == std::future_status::ready && other.get() == stOk;
  }
};

TEST_F(FindWindowRecords, IdsAreGivenOnceAndTheFirstWindowIsTheLowest) {
  findWindowRec* r = nullptr;
  EXPECT_EQ(findWndLock(findAnyWindow, &r), 22002);
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(findWndUnlock(r), -1);

  EXPECT_EQ(store(), 3354u);
  EXPECT_EQ(store(), 3355u);
  EXPECT_EQ(findWndRemove(3354), stOk);
  EXPECT_EQ(store(), 3356u);
  ASSERT_EQ(findWndLock(findAnyWindow, &r), stOk);
  EXPECT_EQ(r->windowId, 3355u);
  findWndUnlock(r);
  EXPECT_EQ(findWndRemove(3355), stOk);
  EXPECT_EQ(findWndRemove(3355), 22002);
  ASSERT_EQ(findWndLock(findAnyWindow, &r), stOk);
  EXPECT_EQ(r->windowId, 3356u);
  findWndUnlock(r);
  EXPECT_TRUE(freeForOthers(3356));
  EXPECT_EQ(findWndIds(), std::vector<uint32_t>{3356});
}

TEST_F(FindWindowRecords, TheLockIsReentrantAndReleasedOnEveryPath) {
  const uint32_t id = store();
  findWindowRec* outer = nullptr;
  findWindowRec* inner = nullptr;
  ASSERT_EQ(findWndLock(id, &outer), stOk);
  ASSERT_EQ(findWndLock(id, &inner), stOk);  // the owning thread takes it again
  EXPECT_EQ(outer, inner);
  findWndUnlock(inner);
  findWndUnlock(outer);
  EXPECT_TRUE(freeForOthers(id));

  // A failed lock holds nothing.
  findWindowRec* none = nullptr;
  EXPECT_EQ(findWndLock(9999, &none), 22002);
  EXPECT_TRUE(freeForOthers(id));
  { findWndLocked scoped(id); }
  EXPECT_TRUE(freeForOthers(id));
}

TEST_F(FindWindowRecords, ByFindId) {
  const uint32_t a = store(), b = store();
  {
    findWndLocked r(b);
    r->findId = 23760;
  }
  findWindowRec* r = nullptr;
  EXPECT_EQ(findWndLockByFindId(Token{}, 777, &r), 22002);
  EXPECT_EQ(r, nullptr);
  EXPECT_TRUE(freeForOthers(a));
  ASSERT_EQ(findWndLockByFindId(Token{}, 23760, &r), stOk);
  EXPECT_EQ(r->windowId, b);
  findWndUnlock(r);
  // A found-item token carries the find id as its second id.
  const Token found{5, 0xFFFFFFFFu, 23760, 4, 0};
  ASSERT_EQ(findWndLockByFindId(found, findAnyWindow, &r), stOk);
  EXPECT_EQ(r->windowId, b);
  findWndUnlock(r);
  const Token noFind{5, 0xFFFFFFFFu, 0xFFFFFFFFu, 4, 0};
  EXPECT_EQ(findWndLockByFindId(noFind, findAnyWindow, &r), -1);
  EXPECT_TRUE(freeForOthers(a));
}

TEST_F(FindWindowRecords, AccessorsAndTheCache) {
  const uint32_t id = store();
  EXPECT_EQ(findWndFoundCount(id), 0);  // never ran a find
  {
    findWndLocked r(id);
    r->running = 1;
    r->resultsListId = 2231999;
    r->criteriaShown = 1;
  }
  EXPECT_EQ(findWndFoundCount(id), -1);
  EXPECT_EQ(findWndFoundCount(4444), -1);
  EXPECT_EQ(findWndFindId(4444), -1);
  EXPECT_EQ(findWndFindId(id), 0);
  EXPECT_EQ(findWndCriteriaShown(id), 1);
  EXPECT_EQ(findWndCriteriaShown(4444), 0);

  // An id that never belonged to a window.
  EXPECT_TRUE(findWndHwnd(1).isNull());
  EXPECT_EQ(findWndListViewId(1), -1);
  EXPECT_EQ(findWndCached().windowId, 1u);

  EXPECT_EQ(findWndListViewId(id), 2231999);
  // The cache is not refilled for the id it holds unless forced.
  {
    findWndLocked r(id);
    r->resultsListId = 2232000;
  }
  EXPECT_EQ(findWndListViewId(id), 2231999);
  findWndCacheRefresh(id, true);
  EXPECT_EQ(findWndListViewId(id), 2232000);
  // A removed window leaves the cache holding its id and nothing else.
  findWndRemove(id);
  EXPECT_EQ(findWndCached().windowId, id);
  EXPECT_EQ(findWndCached().resultsListId, -1);
}

TEST_F(FindWindowRecords, EveryWindowHasACancelEventThatOutlivesIt) {
  const uint32_t id = store();
  std::atomic<uint8_t>* cancel = nullptr;
  {
    findWndLocked r(id);
    cancel = r->cancelEvent;
  }
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->load(), 0);
  cancel->store(1);
  findWndRemove(id);
  EXPECT_EQ(cancel->load(), 1);  // a run that still holds it reads it safely
}

// A row added to a query gets the 8-bit text of its value when it brings none.
TEST(FindAddCriterion, TheTextOfTheFirstValueUpperCasedUnlessOneIsGiven) {
  findQuery q{};
  findCriterion c{};
  c.kind = faName;
  c.valueClass = 234;
  c.value = strFromView(u"abc");
  ASSERT_EQ(findAddCriterion(&q, c), stOk);
  EXPECT_EQ(q.rows.capacity >= 3, true);
  std::memcpy(c.text8, "xyz", 4);
  ASSERT_EQ(findAddCriterion(&q, c), stOk);
  memFreeDA(&c.value);
  ASSERT_EQ(memCountDA(&q.rows), 2u);
  const auto* rows = static_cast<const findCriterion*>(static_cast<const void*>(q.rows.data));
  EXPECT_STREQ(rows[0].text8, "ABC");
  EXPECT_STREQ(rows[1].text8, "xyz");
  EXPECT_EQ(std::u16string(strView(rows[1].value)), u"abc");  // a copy of its own
  EXPECT_EQ(q.rowCount, 0);  // the caller's
  queryFree(&q, 0);
  EXPECT_EQ(findAddCriterion(nullptr, c), stFail);
}

}  // namespace

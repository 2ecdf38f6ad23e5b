#include "core/serviceTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

struct hooks {
  int (*first)(int);
  int (*second)(int);
  static constexpr auto members() { return std::tuple{&hooks::first, &hooks::second}; }
};

int defFirst(int v) { return v + 1; }
int defSecond(int v) { return v + 2; }
int ownFirst(int v) { return v * 10; }
int ownSecond(int v) { return v * 20; }

TEST(ServiceTable, NullMembersKeepTheirDefaultsAndNullptrRestoresThem) {
  static serviceTable<hooks> t{{defFirst, defSecond}};  // tables live as long as the program
  EXPECT_EQ(t.get().first(1), 2);
  hooks only{};
  only.second = ownSecond;
  t.set(&only);
  EXPECT_EQ(t.get().first(1), 2);
  EXPECT_EQ(t.get().second(1), 20);
  hooks both{ownFirst, nullptr};
  t.set(&both);  // a new registration starts from the defaults again
  EXPECT_EQ(t.get().first(1), 10);
  EXPECT_EQ(t.get().second(1), 3);
  t.set(nullptr);
  EXPECT_EQ(t.get().first(1), 2);
  EXPECT_EQ(t.get().second(1), 3);
}

// Two modules each registering their own member of one table keep both;
// a later set() or nullptr still starts from the defaults.
TEST(ServiceTable, MergedMembersKeepWhatOthersRegistered) {
  static serviceTable<hooks> t{{defFirst, defSecond}};  // tables live as long as the program
  t.merge(hooks{ownFirst, nullptr});
  t.merge(hooks{nullptr, ownSecond});
  EXPECT_EQ(t.get().first(1), 10);
  EXPECT_EQ(t.get().second(1), 20);
  t.merge(hooks{});
  EXPECT_EQ(t.get().first(1), 10);
  t.set(nullptr);
  EXPECT_EQ(t.get().first(1), 2);
  EXPECT_EQ(t.get().second(1), 3);
}

// The registered table is copied: changing or dropping the caller's struct
// changes nothing, and a reference taken before later registrations stays
// usable (the address sanitizer would see a freed table).
TEST(ServiceTable, PublishedTablesOutliveTheCallersAndLaterRegistrations) {
  static serviceTable<hooks> t{{defFirst, defSecond}};  // tables live as long as the program
  const hooks* held = nullptr;
  {
    hooks mine{ownFirst, ownSecond};
    t.set(&mine);
    held = &t.get();
    mine.first = defSecond;
  }
  for (int i = 0; i < 10; ++i) {
    hooks other{defSecond, nullptr};
    t.set(&other);
  }
  EXPECT_EQ(held->first(1), 10);
  EXPECT_EQ(t.get().first(1), 3);
}

TEST(ServiceTable, ReadersOnOtherThreadsSeeAWholeTable) {
  static serviceTable<hooks> t{{defFirst, defSecond}};  // tables live as long as the program
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 4; ++r)
    readers.emplace_back([&] {
      while (!stop.load()) {
        const hooks& h = t.get();
        // Either both defaults or both own members: never a mix.
        const int a = h.first(1), b = h.second(1);
        if (!((a == 2 && b == 3) || (a == 10 && b == 20))) ++torn;
      }
    });
  hooks mine{ownFirst, ownSecond};
  for (int i = 0; i < 2000; ++i) t.set(i % 2 ? &mine : nullptr);
  stop = true;
  for (auto& th : readers) th.join();
  EXPECT_EQ(torn.load(), 0);
}

}  // namespace

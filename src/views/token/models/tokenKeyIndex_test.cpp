#include "views/token/models/tokenKeyIndex.h"

#include <gtest/gtest.h>

#include <map>

#include "database/tokenEngine.h"

namespace {

// The keys under which a test keeps its tokens, as a view's store would.
struct store {
  std::map<uint32_t, Token> byKey;
  tokenKeyIndex index;
  void put(uint32_t key, const Token& t) {
    byKey[key] = t;
    index.add(t, key);
  }
  void drop(uint32_t key) {
    index.remove(byKey[key], key);
    byKey.erase(key);
  }
  int64_t find(const Token& t) const {
    uint32_t k = 0;
    const bool found = index.find(
        t, [&](uint32_t key) { return byKey.count(key) && tokenCompare(byKey.at(key), t) == 0; }, &k);
    return found ? int64_t{k} : -1;
  }
};

TEST(TokenKeyIndex, FindsTheFirstEqualTokenWhateverTheIds) {
  store s;
  // Sparse ids as imported catalogs leave them, duplicates, and tokens equal
  // by the compared ids only.
  s.put(7, Token{tokenKindItem, 0, 900000, 4000000000u, 0});
  s.put(3, Token{tokenKindItem, 1, 900000, 17, 99});
  s.put(9, Token{tokenKindItem, 2, 900000, 17, 5});
  s.put(12, Token{tokenKindCatalog, 4, 70000, tokenNoId, 0});
  s.put(15, Token{85, 1, 2, 3, 4});  // never equal: not indexed
  EXPECT_EQ(s.find(Token{tokenKindItem, 0, 900000, 4000000000u, 0}), 7);
  EXPECT_EQ(s.find(Token{tokenKindItem, 0, 900000, 17, 0}), 3) << "the first of two equal tokens";
  EXPECT_EQ(s.find(Token{tokenKindItem, 0, 900000, 18, 0}), -1);
  EXPECT_EQ(s.find(Token{85, 1, 2, 3, 4}), -1) << "a kind that compares unequal to itself";
  EXPECT_EQ(s.index.size(), 4u);
  s.drop(3);
  EXPECT_EQ(s.find(Token{tokenKindItem, 0, 900000, 17, 0}), 9) << "the equal token that is left";
  s.drop(9);
  EXPECT_EQ(s.find(Token{tokenKindItem, 0, 900000, 17, 0}), -1);
  s.drop(15);
  EXPECT_EQ(s.index.size(), 2u);
}

// Growing, and removals out of the middle of long runs of slots: every entry
// left is still found, none taken out is.
TEST(TokenKeyIndex, RemovalsKeepEveryOtherEntryReachable) {
  store s;
  const uint32_t n = 20000;
  for (uint32_t k = 0; k < n; ++k) s.put(k, Token{tokenKindItem, 0, 5, k % 7000, 0});  // each token two or three times
  EXPECT_EQ(s.index.size(), n);
  for (uint32_t k = 0; k < n; k += 3) s.drop(k);
  for (uint32_t id = 0; id < 7000; ++id) {
    int64_t first = -1;
    for (uint32_t k = id; k < n && first < 0; k += 7000)
      if (k % 3) first = k;
    EXPECT_EQ(s.find(Token{tokenKindItem, 0, 5, id, 0}), first) << id;
  }
  s.index.clear();
  EXPECT_EQ(s.index.size(), 0u);
  EXPECT_EQ(s.find(Token{tokenKindItem, 0, 5, 1, 0}), -1);
}

}  // namespace

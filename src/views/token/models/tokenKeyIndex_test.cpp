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

}  // namespace

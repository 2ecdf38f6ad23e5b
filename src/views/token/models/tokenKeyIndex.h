// The index from a token to the keys (row keys of a list view, node ids of a
// tree view) under which a view keeps it: a hash over exactly the ids that
// tokenCompare compares for the kind (tokenHashKey), never over ids taken as
// positions, since imported catalogs leave gaps. Kinds that compare unequal
// even to themselves are never indexed, so a look-up of one finds nothing,
// as the linear walk it replaces did.
//
// Several keys may share a hash (duplicate rows, or a collision); a look-up
// checks each candidate with the owner's own comparison and answers the
// smallest key that matches, which is the first equal row or the oldest node
// because keys only grow in store order. Not locked: the views use it on the
// user-interface thread only.
//
// The entries live in a pool of their own: a list of a million rows fills
// and empties its index without a million calls into the program's heap.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <optional>
#include <unordered_map>

#include "core/token.h"

class tokenKeyIndex {
 public:
  tokenKeyIndex() { map_.emplace(&pool_); }
  tokenKeyIndex(const tokenKeyIndex&) = delete;
  tokenKeyIndex& operator=(const tokenKeyIndex&) = delete;

  // Empty again, the pool's memory returned.
  void clear() {
    map_.reset();
    pool_.release();
    map_.emplace(&pool_);
  }
  void reserve(size_t n) { map_->reserve(n); }
  size_t size() const { return map_->size(); }

  // Files the key under the token; tokens of a never-equal kind are left out.
  void add(const Token& t, uint32_t key);
  // Takes that one key out of the token's entries (nothing when absent).
  void remove(const Token& t, uint32_t key);

  // The smallest key filed under the token's hash for which matches(key) is
  // true (the caller compares the token it keeps under that key); false when
  // none.
  template <class Matches>
  bool find(const Token& t, Matches&& matches, uint32_t* key) const {
    uint64_t h = 0;
    if (!tokenHashKey(t, &h)) return false;
    auto [from, to] = map_->equal_range(h);
    bool found = false;
    uint32_t best = 0;
    for (auto i = from; i != to; ++i)
      if ((!found || i->second < best) && matches(i->second)) best = i->second, found = true;
    if (found) *key = best;
    return found;
  }

 private:
  static bool tokenHashKey(const Token& t, uint64_t* h);
  std::pmr::unsynchronized_pool_resource pool_;
  std::optional<std::pmr::unordered_multimap<uint64_t, uint32_t>> map_;
};

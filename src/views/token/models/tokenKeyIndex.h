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
// The table is one flat array of (hash, key) slots with open addressing and
// linear probing, at most three quarters full; a removal shifts the slots
// behind it back, so no slot is ever marked deleted. A fill of a million
// rows is a million stores into one block, without a call into the heap a
// row.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/token.h"

class tokenKeyIndex {
 public:
  tokenKeyIndex() = default;
  tokenKeyIndex(const tokenKeyIndex&) = delete;
  tokenKeyIndex& operator=(const tokenKeyIndex&) = delete;

  // Empty again, the table's memory returned.
  void clear() {
    std::vector<slot>().swap(slots_);
    used_ = 0;
  }
  // Room for n entries in all without growing.
  void reserve(size_t n);
  size_t size() const { return used_; }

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
    if (slots_.empty() || !tokenHashKey(t, &h)) return false;
    const size_t mask = slots_.size() - 1;
    bool found = false;
    uint32_t best = 0;
    for (size_t i = h & mask; slots_[i].filed; i = (i + 1) & mask) {
      const slot& s = slots_[i];
      if (s.hash == h && (!found || s.key < best) && matches(s.key)) best = s.key, found = true;
    }
    if (found) *key = best;
    return found;
  }

 private:
  struct slot {
    uint64_t hash;
    uint32_t key;
    uint32_t filed;  // 0: free
  };
  static bool tokenHashKey(const Token& t, uint64_t* h);
  void grow(size_t slots);
  void put(uint64_t h, uint32_t key);

  std::vector<slot> slots_;  // a power of two of them, or none
  size_t used_ = 0;
};

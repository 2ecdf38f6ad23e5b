#include "views/token/models/tokenKeyIndex.h"

#include <algorithm>

#include "database/tokenEngine.h"

namespace {

// Slots for n entries at most three quarters full: a power of two, at least 16.
size_t slotsFor(size_t n) {
  size_t s = 16;
  while (s / 4 * 3 < n) s *= 2;
  return s;
}

}  // namespace

bool tokenKeyIndex::tokenHashKey(const Token& t, uint64_t* h) { return ::tokenHashKey(t, h); }

void tokenKeyIndex::reserve(size_t n) {
  if (n > used_ && slotsFor(n) > slots_.size()) grow(slotsFor(n));
}

void tokenKeyIndex::grow(size_t slots) {
  std::vector<slot> old(slots);
  old.swap(slots_);
  for (const slot& s : old)
    if (s.filed) put(s.hash, s.key);
}

void tokenKeyIndex::put(uint64_t h, uint32_t key) {
  const size_t mask = slots_.size() - 1;
  size_t i = h & mask;
  while (slots_[i].filed) i = (i + 1) & mask;
  slots_[i] = slot{h, key, 1};
}

void tokenKeyIndex::add(const Token& t, uint32_t key) {
  uint64_t h = 0;
  if (!tokenHashKey(t, &h)) return;
  if (slotsFor(used_ + 1) > slots_.size()) grow(std::max(slotsFor(used_ + 1), slots_.size() * 2));
  put(h, key);
  ++used_;
}

void tokenKeyIndex::remove(const Token& t, uint32_t key) {
  uint64_t h = 0;
  if (slots_.empty() || !tokenHashKey(t, &h)) return;
  const size_t mask = slots_.size() - 1;
  size_t i = h & mask;
  while (slots_[i].filed && !(slots_[i].hash == h && slots_[i].key == key)) i = (i + 1) & mask;
  if (!slots_[i].filed) return;
  // Backward shift: each later slot of the run whose home is not between the
  // hole and itself moves into the hole, so every entry stays reachable from
  // its home without a gap.
  for (size_t j = (i + 1) & mask; slots_[j].filed; j = (j + 1) & mask) {
    const size_t home = slots_[j].hash & mask;
    const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
    if (stays) continue;
    slots_[i] = slots_[j];
    i = j;
  }
  slots_[i] = slot{};
  --used_;
}

#include "views/token/models/tokenKeyIndex.h"

#include "database/tokenEngine.h"

bool tokenKeyIndex::tokenHashKey(const Token& t, uint64_t* h) { return ::tokenHashKey(t, h); }

void tokenKeyIndex::add(const Token& t, uint32_t key) {
  uint64_t h = 0;
  if (tokenHashKey(t, &h)) map_->emplace(h, key);
}

void tokenKeyIndex::remove(const Token& t, uint32_t key) {
  uint64_t h = 0;
  if (!tokenHashKey(t, &h)) return;
  auto [from, to] = map_->equal_range(h);
  for (auto i = from; i != to; ++i)
    if (i->second == key) {
      map_->erase(i);
      return;
    }
}

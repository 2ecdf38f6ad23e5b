// The table of live views of one kind (the list table, the tree table):
// records in ascending id, ids from a first number on, each taken once and
// never given again, a record taken out when its view ends. Only the
// user-interface thread uses a table.
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/memoryEngine.h"
#include "core/token.h"

template <class Record, uint32_t Record::*Id>
class viewTable {
 public:
  explicit viewTable(uint32_t firstId) : nextId_(firstId) {}
  uint32_t takeId() { return nextId_++; }
  // Ids only grow, so an added record keeps the table in order.
  void add(std::unique_ptr<Record> r) { records_.push_back(std::move(r)); }
  Record* find(uint32_t id) const {
    auto i = std::lower_bound(records_.begin(), records_.end(), id,
                              [](const std::unique_ptr<Record>& e, uint32_t v) { return (*e).*Id < v; });
    return i != records_.end() && (**i).*Id == id ? i->get() : nullptr;
  }
  std::unique_ptr<Record> take(uint32_t id) {
    auto i = std::find_if(records_.begin(), records_.end(), [&](const auto& e) { return (*e).*Id == id; });
    if (i == records_.end()) return nullptr;
    std::unique_ptr<Record> r = std::move(*i);
    records_.erase(i);
    return r;
  }

 private:
  uint32_t nextId_;
  std::vector<std::unique_ptr<Record>> records_;
};

// The tokens of a DA of 18-byte tokens and their number (none for a list
// that is absent, not made or of another element size).
inline const Token* viewTokensOf(const DA* list, uint64_t* n) {
  *n = list && list->data && list->elementSize == sizeof(Token) ? list->count : 0;
  return *n ? reinterpret_cast<const Token*>(list->data) : nullptr;
}

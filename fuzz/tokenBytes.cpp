// Feeds token blocks, as a drag or the clipboard hands them over, to the
// token engine: input = the bytes of a token list. Each token (at most 16)
// is read back, climbed, normalised and tested for containment in the next
// one against a small database with a circular folder pair, a catalog whose
// items name each other as parent, and no owners above the database.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/memoryEngine.h"
#include "database/database.h"
#include "database/dbCatFolders.h"
#include "database/tokenEngine.h"

namespace {

void makeDatabase() {
  dbInitCatList();
  dbInitCatFldList();
  const uint32_t folders[][2] = {{0, 0xFFFFFFFFu}, {1, 2}, {2, 1}, {3, 0}};
  for (const auto& f : folders) {
    catFld r{};
    r.folderId = f[0];
    r.parentId = f[1];
    dbAddCatFld(r);
  }
  CatHeader h{};
  h.catalogId = 23;
  h.format = 4;
  h.parentFolderId = 1;
  FDA texts{};
  memInitFDA(&texts, 64, false);
  dbAddCatalog(h, &texts);
  CatHeader* c = dbGetCatPtr(23);
  memInitDA(&c->itemTable, sizeof(itemInfo), 4, true);
  const uint32_t items[][2] = {{1, 0}, {2, 1}, {5, 6}, {6, 5}};
  for (const auto& i : items) {
    itemInfo r{};
    r.itemId = i[0];
    r.parentId = i[1];
    memAppendDA(&c->itemTable, &r);
  }
  c->itemCount = 4;
  memInitFDA(&c->itemData, 64, false);
}

}  // namespace

// The database is made before the runs and freed at exit.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  makeDatabase();
  std::atexit([] {
    dbFreeCatFldList();
    dbFreeCatList();
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16 * tokenByteSize) return 0;
  DA list{};
  if (tokenListFromBytes(data, size, &list) != stOk) return 0;
  uint32_t sum = 0;
  for (uint64_t i = 0; i < list.count; ++i) {
    Token a, b;
    std::memcpy(&a, memAtDA(&list, i), sizeof a);
    std::memcpy(&b, memAtDA(&list, (i + 1) % list.count), sizeof b);
    uint8_t bytes[tokenByteSize];
    tokenToBytes(a, bytes);
    Token back = tokenFromBytes(bytes);
    if (std::memcmp(&back, &a, sizeof a) != 0) __builtin_trap();
    Token p = tokenParent(a);
    Token n = tokenNormalize(a, true);
    Token d = tokenAfterDrop(a, b, p, b.kind);
    sum += tokenIsWithin(a, b) + tokenHasParent(a) + static_cast<uint32_t>(tokenCompare(p, n)) + tokenOwnId(d) +
           tokenIsValidKind(a);
  }
  memFreeDA(&list);
  return static_cast<int>(sum & 0);
}

// tokenEngine: the operations on token lists and id lists.
#include <cstring>

#include "core/log.h"
#include "database/dbTokenLists.h"
#include "database/tokenEngine.h"
#include "database/tokenKinds.h"

namespace {

// A list with elements (a count of 0xFFFFFFFF, as 32 bits, counts as none).
bool hasElements(const DA* list) {
  return list && memDAHasElements(list) && static_cast<uint32_t>(list->count) != 0xFFFFFFFFu;
}
bool isTokenList(const DA* list) { return hasElements(list) && list->elementSize == sizeof(Token); }

// Copies the bytes out, so the element's address needs no Token alignment. There is no bounds
// check: callers pass a token list and an index below its count.
Token at(const DA* list, uint64_t i) {
  Token t;
  std::memcpy(&t, list->data + i * sizeof(Token), sizeof t);
  return t;
}

// A new list of the element size with room for n; unallocated (logged) when
// it cannot be made.
DA newList(uint32_t elementSize, uint64_t n) {
  // Asks for room for at least one element, even when n is 0. Callers tell a failure by data being
  // null.
  DA out{};
  statusCode st = memInitDA(&out, elementSize, n ? n : 1, false);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__, elementSize, static_cast<uint32_t>(n));
    return DA{};
  }
  return out;
}

void appendUnique(DA* to, const Token& t) {
  if (!tokenListContains(t, to)) memAppendDA(to, &t);
}

}  // namespace

// tokenNoId as kind takes tokens of every kind. When none matches, the list comes back allocated
// but empty; a bad input list or a failed allocation gives one without data.
DA tokenListIds(const DA* list, uint32_t kind, bool unique) {
  if (!isTokenList(list)) return DA{};
  DA out = newList(sizeof(uint32_t), list->count);
  if (!out.data) return out;
  for (uint64_t i = 0; i < list->count; ++i) {
    const Token t = at(list, i);
    if (kind != tokenNoId && t.kind != kind) continue;
    const uint32_t id = tokenOwnId(t);
    if (unique && daHasLeadingKey(id, &out)) continue;
    memAppendDA(&out, &id);
  }
  return out;
}

// Elements may be larger than an id, which is read from the first four bytes of each: with 12-byte
// records at offsets 0, 12 and 24. Entries of tokenNoId get no token, so the result can be shorter
// than records.
DA tokenListFromIds(const DA* records, uint16_t kind, uint32_t secondId) {
  if (!hasElements(records) || records->elementSize < sizeof(uint32_t)) return DA{};
  DA out = newList(sizeof(Token), records->count);
  if (!out.data) return out;
  for (uint64_t i = 0; i < records->count; ++i) {
    uint32_t id = 0;
    std::memcpy(&id, records->data + i * records->elementSize, sizeof id);
    if (id == tokenNoId) continue;
    const Token t = tokenMake(kind, id, secondId);
    memAppendDA(&out, &t);
  }
  return out;
}

// A bad list or an index past the end gives an empty token instead of an error.
Token tokenListAt(const DA* list, uint64_t index) {
  if (!isTokenList(list) || index >= list->count) return Token{};
  return at(list, index);
}

bool tokenListContains(const Token& t, const DA* list) {
  if (!isTokenList(list)) return false;
  for (uint64_t i = 0; i < list->count; ++i)
    if (tokenCompare(t, at(list, i)) == 0) return true;
  return false;
}

// 0 means the same tokens in any order, -1 a difference; two lists without elements count as the
// same. Equal counts and a search in one direction settle it as long as no token stands twice in
// a.
int32_t tokenListSameSet(const DA* a, const DA* b) {
  const bool aEmpty = !hasElements(a), bEmpty = !hasElements(b);
  if (aEmpty && bEmpty) return 0;
  if (aEmpty || bEmpty || b->elementSize != sizeof(Token) || a->elementSize != sizeof(Token)) return -1;
  if (a->count != b->count) return -1;
  for (uint64_t i = 0; i < a->count; ++i)
    if (!tokenListContains(at(a, i), b)) return -1;
  return 0;
}

// A target without data is set up here first. {A, B, A} appended to {B} gives {B, A}: tokens
// already there are skipped, and so are repeats within from.
statusCode tokenListAppendUnique(const DA* from, DA* to) {
  if (!to || !isTokenList(from)) return stFail;
  if (!to->data || !to->capacity) {
    statusCode st = memInitDA(to, sizeof(Token), 12, false);
    if (st != stOk) return st;
  } else if (to->elementSize != sizeof(Token)) {
    return stFail;
  }
  for (uint64_t i = 0; i < from->count; ++i) appendUnique(to, at(from, i));
  return stOk;
}

statusCode tokenListRemove(const Token& t, DA* list) {
  if (!isTokenList(list)) return stFail;
  // Walk from the end, so that a removal leaves the positions still to come.
  for (uint64_t i = list->count; i-- > 0;)
    if (tokenCompare(t, at(list, i)) == 0) memDeleteDA(list, daNoKey, static_cast<int64_t>(i), 1);
  return stOk;
}

statusCode tokenListSubtract(const DA* a, DA* b) {
  if (!isTokenList(a)) return stFail;
  // A missing b, or one that holds other elements than tokens, leaves nothing to take away, which
  // is not an error.
  if (b && b->elementSize == sizeof(Token))
    for (uint64_t i = 0; i < a->count; ++i) tokenListRemove(at(a, i), b);
  return stOk;
}

uint32_t tokenListKindMask(const DA* list) {
  if (!isTokenList(list)) return tokenMaskNone;
  uint32_t mask = 0;
  for (uint64_t i = 0; i < list->count; ++i) mask |= tokenKindFactsOf(at(list, i)).listMask;
  return mask;
}

// Works in place: count and positions stay, and tokens that stand for the same object may become
// equal.
statusCode tokenListNormalize(DA* list) {
  if (!isTokenList(list)) return stFail;
  for (uint64_t i = 0; i < list->count; ++i) {
    Token t = at(list, i);
    const Token n = tokenNormalize(t, false);
    std::memcpy(list->data + i * sizeof(Token), &n, sizeof n);
  }
  return stOk;
}

// A catalog counts itself, a catalog folder brings the catalogs collected from it, and an item
// brings the catalog in its id2. Each catalog is listed once.
DA tokenListCatalogs(const DA* list) {
  if (!isTokenList(list)) return DA{};
  DA out = newList(sizeof(Token), list->count);
  if (!out.data) return out;
  for (uint64_t i = 0; i < list->count; ++i) {
    Token t = at(list, i);
    const Token n = tokenNormalize(t, false);
    if (n.kind == tokenKindCatalog) appendUnique(&out, n);
    if (t.kind == tokenKindCatFolder) {
      DA inside{};
      if (dbCollectTokens(n, &inside, true, collectCatalogs) == stOk && inside.data)
        for (uint64_t j = 0; j < inside.count; ++j) {
          const Token c = at(&inside, j);
          if (c.kind == tokenKindCatalog) appendUnique(&out, c);
        }
      memFreeDA(&inside);
    } else if (t.kind == tokenKindItem) {
      appendUnique(&out, tokenMake(tokenKindCatalog, t.id2, 0));
    }
  }
  return out;
}

// Compares the first four bytes of each element, so it serves plain id lists, as in tokenListIds,
// and lists of larger records.
bool daHasLeadingKey(uint32_t key, const DA* list) {
  if (!hasElements(list) || list->elementSize < sizeof(uint32_t)) return false;
  for (uint64_t i = 0; i < list->count; ++i) {
    uint32_t v = 0;
    std::memcpy(&v, list->data + i * list->elementSize, sizeof v);
    if (v == key) return true;
  }
  return false;
}

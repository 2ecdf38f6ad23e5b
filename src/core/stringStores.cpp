// String stores: texts in the entries of flexible data arrays and in tagged values.
#include "core/stringStores.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The data of one entry; it lies wholly inside the store's used bytes (the
// store routines check every length before handing data out).
struct entryBytes {
  const uint8_t* data = nullptr;
  uint32_t length = 0;
};

struct numberedEntry {
  int64_t wanted;
  uint32_t type;
  entryBytes* out;
  int64_t at = 0;
};

bool takeNumbered(uint32_t, uint32_t type, uint32_t length, const uint8_t* data, void* ctx) {
  auto* n = static_cast<numberedEntry*>(ctx);
  if (n->at++ < n->wanted) return true;
  if (n->type == fdaAnyType || type == n->type) *n->out = {data, length};
  return false;
}

// The entry the readers name (by number with the id fdaNoId and a number
// other than -1, else by id and type), cut to maxBytes when that is non-zero
// and smaller. False when there is no such entry or it holds no bytes.
bool findEntry(FDA* f, uint32_t id, uint32_t type, int64_t entry, uint32_t maxBytes, entryBytes* e) {
  *e = {};
  if (!f || !f->data || f->used == 0) return false;
  if (id == fdaNoId && entry != -1) {
    if (entry < 0) return false;
    numberedEntry n{entry, type, e};
    memWalkFDA(f, &n, takeNumbered);
  } else {
    uint8_t* p = nullptr;
    uint32_t length = 0;
    if (memGetFDA(f, id, type, &length, &p) == stOk) *e = {p, length};
  }
  if (maxBytes != 0 && maxBytes < e->length) e->length = maxBytes;
  return e->data && e->length > 0;
}

// Converts the string (strToUtf8 or strToAnsi), frees it when the flag is set
// (a mark alone does not count), and hands the bytes to store: -1 when the
// conversion gives nothing, else store's result.
template <class Store>
statusCode withBytes(strBlock s, bool freeFlag, DA (*convert)(const strBlock&), Store store) {
  DA bytes = convert(s);
  if (freeFlag) memFreeDA(&s);
  statusCode st = stFail;
  if (bytes.data && bytes.count) {
    // An entry's length field is 32 bits wide.
    st = bytes.count > UINT32_MAX ? statusCode(stInvalid) : store(static_cast<uint32_t>(bytes.count), bytes.data);
  }
  memFreeDA(&bytes);
  return st;
}

struct equalEntries {
  std::u16string_view text;
  std::vector<uint64_t> numbers;
  uint64_t at = 0;
};

bool takeEqual(uint32_t, uint32_t, uint32_t length, const uint8_t* data, void* ctx) {
  auto* m = static_cast<equalEntries*>(ctx);
  strBlock t = strFromUtf8(data, length);
  if (strView(t) == m->text) m->numbers.push_back(m->at);
  memFreeDA(&t);
  ++m->at;
  return true;
}

}  // namespace

strBlock fdaGetString(FDA* store, uint32_t id, uint32_t type, int64_t entry, uint32_t maxBytes) {
  entryBytes e;
  if (!findEntry(store, id, type, entry, maxBytes, &e)) return strBlock{};
  return strFromUtf8(e.data, e.length);
}

strBlock fdaGetWideString(FDA* store, uint32_t id, uint32_t type) {
  entryBytes e;
  if (!findEntry(store, id, type, -1, 0, &e) || e.length < 2) return strBlock{};
  // Entry data need not be aligned for char16_t; the copy is, and ends in NULs.
  uint64_t units = e.length / 2;
  std::vector<char16_t> buf(units + 2, 0);
  std::memcpy(buf.data(), e.data, units * 2);
  return strFromWide(buf.data(), units);
}

strBlock fdaGetAnsiString(FDA* store, uint32_t id, uint32_t type, uint32_t maxBytes) {
  entryBytes e;
  if (!findEntry(store, id, type, -1, maxBytes, &e)) return strBlock{};
  // Reads at most the entry's bytes, up to the first NUL among them.
  return strFromAnsi(reinterpret_cast<const char*>(e.data), e.length);
}

statusCode fdaAppendString(strBlock s, FDA* store, uint32_t id, uint32_t type, bool freeFlag) {
  return withBytes(s, freeFlag, strToUtf8,
                   [&](uint32_t n, const uint8_t* p) { return memAFDae(store, id, type, n, p); });
}

statusCode fdaSetString(strBlock s, FDA* store, uint32_t id, uint32_t type, int64_t entry, uint32_t mode,
                        bool freeFlag) {
  if (strIsEmpty(s) == 1) {
    statusCode st = memChFDA(store, id, type, 0, nullptr, entry, mode);
    if (freeFlag) memFreeDA(&s);
    return st;
  }
  return withBytes(s, freeFlag, strToUtf8,
                   [&](uint32_t n, const uint8_t* p) { return memChFDA(store, id, type, n, p, entry, mode); });
}

statusCode fdaSetAnsiString(strBlock s, FDA* store, uint32_t id, uint32_t type) {
  return withBytes(s, false, strToAnsi,
                   [&](uint32_t n, const uint8_t* p) { return memChFDA(store, id, type, n, p); });
}

statusCode fdaExtendText(strBlock s, FDA* store, uint32_t id) {
  if (strLength(s) == 0) return stInvalid;
  // New string, separator, old text; the caller's string stays as it is.
  strBlock old = fdaGetString(store, id, fdaRunningText);
  strBlock text = strFromView(strView(s));
  if (strLength(old)) strAppendWide(&text, fdaRunningTextSeparator);
  strAppend(&text, old, true);
  return withBytes(text, true, strToUtf8,
                   [&](uint32_t n, const uint8_t* p) { return memChFDA(store, id, fdaRunningText, n, p); });
}

statusCode fdaRemoveString(strBlock s, FDA* textList) {
  equalEntries equal;
  equal.text = strView(s);
  if (textList) memWalkFDA(textList, &equal, takeEqual);
  // From the last one down, so that the numbers before stay valid.
  for (auto n = equal.numbers.rbegin(); n != equal.numbers.rend(); ++n) memDeleteFDAAt(textList, *n);
  return stOk;
}

statusCode strAppendTLV(strBlock s, TLVBuffer* list, uint16_t key, bool freeFlag) {
  return withBytes(s, freeFlag, strToUtf8,
                   [&](uint32_t n, const uint8_t* p) { return memAppendTLV(list, key, n, p); });
}

statusCode fdaAddTLVString(strBlock s, FDA* store, uint32_t id, uint32_t type, uint16_t key) {
  return withBytes(s, false, strToUtf8, [&](uint32_t n, const uint8_t* p) {
    TLVBuffer list;
    statusCode st = memGetTLVListOrEmpty(&list, store, id, type);
    if (st != stOk) return st;
    st = memAppendTLV(&list, key, n, p);
    if (st == stOk) {
      st = list.used > UINT32_MAX ? statusCode(stInvalid)
                                  : memChFDA(store, id, type, static_cast<uint32_t>(list.used), list.data);
    }
    std::free(list.data);
    return st;
  });
}

// Every field of a found item whose copied data entries came from a damaged
// or hostile catalog: the first 8 bytes are the hit's flags and type code,
// the rest its block of entries {id, length, type, data} as the store keeps
// them. Asks the column values in each form, the tagged values as texts and
// arrays, the entries, the values and the rating read from the records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "database/dbCatFolders.h"
#include "database/dbItemTexts.h"
#include "database/dbItems.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "search/findEngine.h"
#include "search/findHits.h"

namespace {

uint32_t g_catId = 0, g_findId = 0;

bool g_ready = [] {
  (void)optGetBool(prfUseDecimalBytes);  // the options record, made once before the inputs
  dbInitCatList();
  dbInitCatFldList();
  CatHeader h{};
  h.catalogId = dbNextCatalogId();
  h.format = catFormat64;
  h.flags = catFlagUtf8Texts;
  h.itemInfoSize = sizeof(itemInfo);
  h.onlineState = -1;
  FDA texts{};
  memInitFDA(&texts, 64, false);
  dbAddCatalog(h, &texts);
  g_catId = h.catalogId;
  findContext r{};
  g_findId = fndeRegisterFindCtx(&r);
  std::atexit([] { fndeFreeFindContexts(); });
  return true;
}();

uint64_t g_sink = 0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8 || size > (1u << 20)) return 0;
  foundItem hit{};
  hit.catalogId = g_catId;
  hit.kind = tokenKindItem;
  hit.item.itemId = 2;
  hit.item.parentId = 1;
  std::memcpy(&hit.item.flags, data, 4);
  std::memcpy(&hit.item.typeCode, data + 4, 4);
  fndeClearHits(g_findId);
  fndeStoreHit(g_findId, hit, std::string(reinterpret_cast<const char*>(data + 8), size - 8));
  const uint32_t id = fndeGetHit(g_findId, 0).hitId == 0 ? 0 : tokenNoId;
  DA tokens = fndeHitTokens(g_findId);
  const Token t = tokens.count ? *static_cast<const Token*>(memAtDA(&tokens, 0)) : Token{};
  memFreeDA(&tokens);
  if (t.kind != tokenKindFoundItem) return 0;
  for (const dbFieldRange& r : dbItemTextFieldRanges())
    for (uint32_t field = r.first; field <= r.last; ++field)
      for (int32_t form : {-1, 4, 12437, 12438}) {
        strBlock s = fndeColumnValue(&t, uint16_t(field), field & 1 ? 7 : 0, form);
        g_sink += s.count;
        memFreeDA(&s);
      }
  for (uint16_t field : {6, 61, 63, 69, 141, 7777}) {
    strBlock s = fndeColumnValue(&t, field, 0, 3);
    g_sink += s.count;
    memFreeDA(&s);
  }
  for (uint16_t tag = 0; tag < 40; ++tag) {
    uint8_t* buf = nullptr;
    uint32_t len = 0;
    if (fndeGetHitField(g_findId, t.id3, tag, &buf, &len) == 0) g_sink += len;
    std::free(buf);
    strBlock s = fndeGetHitText(g_findId, t.id3, tag);
    g_sink += s.count;
    memFreeDA(&s);
  }
  g_sink += fndeFindHitTag(g_findId, t.id3, 0, 0xFFFF);
  for (uint16_t tag : {2, 6, 7, 8, 20, 25, 28}) {
    for (uint32_t size : {0u, 1u, 4u, 16u}) {
      DA a{};
      if (fndeGetHitArray(g_findId, t.id3, tag, &a, size) == 0) g_sink += a.count;
      memFreeDA(&a);
    }
  }
  for (uint32_t field : {116u, 118u, 2117u, 2118u, 2119u, 3105u, 3106u, 3107u, 4058u, 9u})
    g_sink += fndeHitInt(&t, field);
  g_sink += uint32_t(fndeGetHitRating(&t));
  for (uint32_t type : {1u, 2u, 4u, 6u, 9u, 10u, 68u, 0x10001u, 0x10002u, 0x10005u, 0x10006u, 0x10008u}) {
    uint8_t* d = nullptr;
    uint32_t n = 0;
    if (fndeGetHitData(g_findId, t.id3, type, &d, &n) == 0) g_sink += n;
    std::free(d);
  }
  g_sink += tokenItemFlags(&t) + id;
  return 0;
}

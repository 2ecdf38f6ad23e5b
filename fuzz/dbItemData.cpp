// The item data of a catalog from another computer: the item records (their
// parent ids may name each other) and the entries of one item (tagged
// values, IPTC, EXIF, media-info and audio-tag records) walked and read by
// every reader of the database, laid out as fuzzCatalog.h reads them (bit
// 0x80 of the first byte: an extended audio CD; 0x40: an item count beyond
// the table).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/conversion.h"
#include "database/dbCatHeader.h"
#include "database/dbItemData.h"
#include "database/dbItemIptc.h"
#include "database/dbItemTree.h"
#include "database/dbItemValues.h"
#include "database/dbItems.h"
#include "fuzzCatalog.h"

namespace {

bool g_ready = [] {
  dbInitCatList();
  return true;
}();

constexpr std::initializer_list<uint32_t> kTypes = {ieName, ieComment, ieDocText, ieTags, ieAudioTags,
                                                   ieMediaInfo, ieIptc, ieExif, ieMd5, ieTagged};

uint32_t g_sink = 0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint32_t medium = data[0] & 0x80 ? mkExtendedAudioCd : mkAudioCd;
  const fuzzCatalog c = fuzzCatalogOf(data, size, kTypes, medium, data[0] & 0x40 ? 3 : 0);  // a count beyond the table
  if (!c.catId) return 0;
  const size_t records = c.records;
  const uint32_t item = c.itemId;
  const uint32_t cat = c.catId;
  Token t{tokenKindItem, 0, cat, item, 0};
  for (uint16_t tag = 0; tag < 32; ++tag) {
    uint8_t buf[8];
    uint8_t* dest = buf;
    uint16_t len = sizeof buf;
    g_sink += dbItemSubValue(cat, item, tag, &dest, &len);
    uint8_t* whole = nullptr;
    g_sink += dbItemSubValue(cat, item, tag, &whole, &len);
    std::free(whole);
    strBlock s = dbItemSubText(cat, item, tag);
    memFreeDA(&s);
  }
  g_sink += dbItemHasSubValue(cat, item, 0, 0xFFFF);
  for (strBlock s : {dbItemAudioText(&t), dbItemLanguages(&t), dbTokenSubText20(&t, 3), dbItemDocInfo(&t, 71, 5),
                     dbItemMetaText(&t, 12)})
    memFreeDA(&s);
  g_sink += (dbItemFrameRate(&t) > 0) + dbItemExifRational(&t, 3100) + dbItemExifRational(&t, 3101);
  g_sink += dbItemIptcBits(cat, item) + dbItemHasIptc(&t) + dbItemHasAnnotations(cat, item);
  g_sink += dbTokenSubInt20(&t) + static_cast<uint32_t>(dbItemSub20(&t)) + dbItemTypeCode(cat, item);
  for (uint32_t attr = 13771; attr <= 13789; ++attr) g_sink += dbItemIsType(cat, item, attr);

  // The tree walks over parent ids as they came.
  for (size_t i = 0; i < records; ++i) {
    const uint32_t id = fuzzRecordId(data, i);
    Token it{tokenKindItem, 0, cat, id, 0};
    g_sink += dbItemDepth(cat, id) + dbTokenDepth(&it) + dbItemParent(cat, id);
    DA list{};
    dbListItemChildren(cat, id, &list, i & 1);
    memFreeDA(&list);
    dbTokenPathFolders(&it, &list);
    memFreeDA(&list);
  }
  DA top{};
  dbListItemChildren(cat, 0, &top, 0);
  memFreeDA(&top);
  g_sink += dbCatTrackCount(cat);
  // Keep the list small: every input is a catalog of its own.
  dbInitCatList();
  return 0;
}

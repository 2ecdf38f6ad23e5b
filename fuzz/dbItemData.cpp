// The item data of a catalog from another computer: the item records (their
// parent ids may name each other) and the entries of one item (tagged
// values, IPTC, EXIF, media-info and audio-tag records) walked and read by
// every reader of the database. The input: one byte with the number of item
// records (each 36 bytes), then the entries as {u8 type index, u16 length,
// bytes}.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/conversion.h"
#include "database/dbCatHeader.h"
#include "database/dbItemData.h"
#include "database/dbItemIptc.h"
#include "database/dbItemTree.h"
#include "database/dbItemValues.h"
#include "database/dbItems.h"

namespace {

bool g_ready = [] {
  dbInitCatList();
  return true;
}();

constexpr uint32_t kTypes[] = {ieName, ieComment, ieDocText, ieTags, ieAudioTags, ieMediaInfo,
                               ieIptc, ieExif,    ieMd5,     ieTagged};

uint32_t g_sink = 0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t records = data[0] % 16;
  if (size < 1 + records * sizeof(itemInfo)) return 0;

  CatHeader h{};
  h.catalogId = dbNextCatalogId();
  h.format = catFormat64;
  h.mediumKind = data[0] & 0x80 ? mkExtendedAudioCd : mkAudioCd;
  h.fileCount = 1;
  h.flags = catFlagUtf8Texts;
  h.itemCount = records + (data[0] & 0x40 ? 3 : 0);  // a count beyond the table
  memInitDA(&h.itemTable, sizeof(itemInfo), records + 1, false);
  std::memcpy(h.itemTable.data, data + 1, records * sizeof(itemInfo));
  h.itemTable.count = records;
  memInitFDA(&h.itemData, 64, false);
  const uint32_t item = records ? reinterpret_cast<const itemInfo*>(data + 1)->itemId : 1;
  for (size_t off = 1 + records * sizeof(itemInfo); off + 3 <= size;) {
    const uint32_t type = kTypes[data[off] % (sizeof kTypes / sizeof kTypes[0])];
    size_t len = data[off + 1] | data[off + 2] << 8;
    off += 3;
    if (len > size - off) len = size - off;
    memChFDA(&h.itemData, item, type, static_cast<uint32_t>(len), data + off);
    off += len;
  }
  FDA texts{};
  memInitFDA(&texts, 16, false);
  if (dbAddCatalog(h, &texts) != stOk) return 0;

  const uint32_t cat = h.catalogId;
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
    const uint32_t id = reinterpret_cast<const itemInfo*>(data + 1 + i * sizeof(itemInfo))->itemId;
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

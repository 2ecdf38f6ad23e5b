// The walks over a catalog from another computer: the content statistics,
// the gathering of the quick update, the folder sizes, the label test, the
// preview check, the verification with its repairs (the catalog stamped by a
// version whose catalogs are repaired, or not) and a walk of its store, over
// item records and entries as they came. The input: one byte with the number
// of item records (each 36 bytes; the loader's order by id is kept) and the
// catalog's kind, one byte with its version stamp, then the entries as {u8
// item index, u8 type index, u16 length, bytes}.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "catalogmedia/mp3tagsDbHooks.h"
#include "database/dbCatChecks.h"
#include "database/dbCatStats.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/dbWalks.h"
#include "database/tokenEngine.h"
#include "catalogmedia/imageDbHooks.h"
#include "readers/media/mp3tags.h"

namespace {

bool g_ready = [] {
  imageInstallDbHooks();
  audioTagInstallDbHooks();
  dbInitCatList();
  return true;
}();

constexpr uint32_t kTypes[] = {ieName,   ieComment, ieOriginalName, ieVersion1, ieDocText, ieTags, ieIsrc,
                               ieAudioTags, ieMediaInfo, ieIptc, ieExif, ieMd5, ieTagged, 0x10009};
constexpr uint32_t kStamps[] = {0x57030000, 0x57050600, 0x57010700, 0x570500FF, 0x57070807};

uint32_t g_sink = 0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t records = data[0] % 24;
  if (size < 2 + records * sizeof(itemInfo)) return 0;
  std::vector<itemInfo> items(records);
  if (records) std::memcpy(items.data(), data + 2, records * sizeof(itemInfo));
  std::stable_sort(items.begin(), items.end(), [](const itemInfo& a, const itemInfo& b) { return a.itemId < b.itemId; });

  CatHeader h{};
  h.catalogId = dbNextCatalogId();
  h.format = catFormat64;
  h.mediumKind = data[0] & 0x80 ? 5 : 0;  // an audio CD, or a disk
  h.flags = catFlagUtf8Texts;
  h.fileAccess = data[0] & 0x40 ? catAccessReadOnly : 0;
  h.createdBy = h.modifiedBy = kStamps[data[1] % (sizeof kStamps / sizeof kStamps[0])];
  h.catFileSize = data[1] & 0x80 ? 0 : 100000;
  h.itemInfoSize = sizeof(itemInfo);
  h.itemCount = records;
  memInitDA(&h.itemTable, sizeof(itemInfo), records + 1, false);
  if (records) std::memcpy(h.itemTable.data, items.data(), records * sizeof(itemInfo));
  h.itemTable.count = records;
  memInitFDA(&h.itemData, 64, false);
  for (size_t off = 2 + records * sizeof(itemInfo); off + 4 <= size;) {
    const uint32_t item = records ? items[data[off] % records].itemId : data[off];
    const uint32_t type = kTypes[data[off + 1] % (sizeof kTypes / sizeof kTypes[0])];
    size_t len = data[off + 2] | data[off + 3] << 8;
    off += 4;
    if (len > size - off) len = size - off;
    memAFDae(&h.itemData, item, type, static_cast<uint32_t>(len), data + off);
    off += len;
  }
  FDA texts{};
  memInitFDA(&texts, 16, false);
  if (dbAddCatalog(h, &texts) != stOk) return 0;
  const uint32_t cat = h.catalogId;

  catStats s{};
  g_sink += dbCatInfo(cat, &s, true) + s.photos + s.textCount;
  strBlock report{};
  catCntReport(&report, s, 1);
  memFreeDA(&report);
  dbGatheredItems gathered{};
  dbCmdi(&gathered, cat, true, true);
  g_sink += static_cast<uint32_t>(memCountDA(&gathered.items));
  memFreeDA(&gathered.items);
  for (size_t i = 0; i <= std::min<size_t>(records, 4); ++i) {
    const Token t = tokenItem(cat, i ? items[i - 1].itemId : 0);
    dbFolderSizes sizes{};
    g_sink += dbCheckFolderSizes(&t, &sizes) + sizes.files;
  }
  g_sink += dbCatHasLabels(cat);
  g_sink += dbCheckCatBlobs(cat, data[1] & 1, 0, false);

  catVerifyForgetRepairs();
  catBlockShares shares{};
  g_sink += catVerifyOne(cat, &shares);
  g_sink += catVerifyOne(cat, nullptr);  // a second time repairs nothing more
  catWalkStats stats{};
  g_sink += dbWalkCatalog(
      cat,
      [](uint32_t id, uint32_t type, uint32_t length, const uint8_t* d, void*) {
        g_sink += id + type + length + (length ? d[length - 1] : 0);
        return true;
      },
      nullptr, &stats);
  // Keep the list small: every input is a catalog of its own.
  dbInitCatList();
  return 0;
}

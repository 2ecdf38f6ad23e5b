// Feeds file bytes to the album readers: the bytes as an album file, read
// by the head readers (name, count, label), the entry reader (with the kept
// entries), the catalogs reader and the label rewrite, then written back and
// read again. Two catalogs with UUIDs and a few items are there, so that
// entries resolve by id and by name and date as well as fail.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "collections/albumEngine.h"
#include "database/dbCatNames.h"
#include "database/dbItemData.h"
#include "database/database.h"

namespace {

uint32_t catalogWith(const char* uuid) {
  CatHeader h{};
  h.catalogId = dbNextCatalogId();
  h.format = catFormat64;
  h.flags = catFlagUtf8Texts;
  h.itemInfoSize = sizeof(itemInfo);
  h.fileAccess = catAccessWritable;
  h.onlineState = -1;
  h.onlineTick = 0xFFFFFFFFu;
  h.fileCount = 1;
  h.itemCount = 3;
  memInitDA(&h.itemTable, sizeof(itemInfo), 3, true);
  for (uint32_t id = 1; id <= 3; ++id) {
    const itemInfo it{id, id == 3 ? 1u : 0u, 10, id == 1 ? 0x80000000u : 0u, 0, 0, 30000000 + id, 30000000};
    memAppendDA(&h.itemTable, &it);
  }
  memInitFDA(&h.itemData, 64, false);
  const char* names[] = {"dir", "a.jpg", "b&c.jpg"};
  for (uint32_t id = 1; id <= 3; ++id)
    memChFDA(&h.itemData, id, ieName, static_cast<uint32_t>(std::string(names[id - 1]).size()), names[id - 1]);
  FDA texts{};
  memInitFDA(&texts, 64, false);
  memAFDae(&texts, h.catalogId, ceUuid, static_cast<uint32_t>(std::string(uuid).size()), uuid);
  return dbAddCatalog(h, &texts) == stOk ? h.catalogId : dbNoCatalog;
}

const std::string& scratchFile() {
  static const std::string f = [] {
    const char* t = std::getenv("TMPDIR");
    return std::string(t && *t ? t : "/tmp") + "/fuzz-album-" + std::to_string(::getpid()) + ".album";
  }();
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  static const bool ready = (dbInitCatList(), catalogWith("{11111111-2222-3333-4444-555555555555}"),
                             catalogWith("{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}"), std::atexit(dbFreeCatList), true);
  (void)ready;
  const std::string& f = scratchFile();
  strBlock file = strFromFileName(f);
  if (FILE* out = std::fopen(f.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, out);
    std::fclose(out);
  }
  int64_t count = 0;
  int16_t label = 0;
  strBlock name = albumReadName(file, &count, &label);
  albumFileItemCount(file, false);
  albumReadLabel(file, false);
  uint64_t tags = 0;
  DA cats = albumFileCatalogs(file, &tags);
  memFreeDA(&cats);

  DA items{};
  DA kept{};
  uint16_t report = 0;
  albumReadItems(file, &items, &report, &kept);
  if (memCountDA(&items) > tags) std::abort();  // never more entries than "<item>" tags
  albumWrite(&items, file, name, label, &kept);
  DA again{};
  DA keptAgain{};
  albumReadItems(file, &again, &report, &keptAgain);
  // What was written reads back whole: the resolved entries and the kept ones.
  if (memCountDA(&again) != memCountDA(&items) || memCountDA(&keptAgain) != memCountDA(&kept)) std::abort();
  albumWriteLabel(file, 3);
  memFreeDA(&again);
  albumFreeKept(&keptAgain);
  memFreeDA(&items);
  albumFreeKept(&kept);
  memFreeDA(&name);
  memFreeDA(&file);
  ::unlink(f.c_str());
  return 0;
}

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
#include "database/database.h"
#include "uuidCatalog.h"

namespace {

uint32_t catalogWith(const char* uuid) {
  return uuidCatalog(uuid, {{itemInfo{1, 0, 10, 0x80000000u, 0, 0, 30000001, 30000000}, "dir"},
                            {itemInfo{2, 0, 10, 0, 0, 0, 30000002, 30000000}, "a.jpg"},
                            {itemInfo{3, 1, 10, 0, 0, 0, 30000003, 30000000}, "b&c.jpg"}});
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

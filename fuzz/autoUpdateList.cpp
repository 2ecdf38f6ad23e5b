// Feeds file bytes to the auto-update list's reader: the bytes as
// "hlvAutoUpdateList.xml", read into a fresh list with two catalogs present,
// then written back and read again. What was read (the entries and the items
// of absent catalogs kept) must come back whole.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "database/database.h"
#include "scan/autoUpdateList.h"
#include "uuidCatalog.h"

namespace {

std::string scratch(const char* name) {
  const char* t = std::getenv("TMPDIR");
  return std::string(t && *t ? t : "/tmp") + "/fuzz-aupd-" + std::to_string(::getpid()) + name;
}

void writeBytes(const std::string& path, const uint8_t* data, size_t size) {
  if (FILE* out = std::fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, out);
    std::fclose(out);
  }
}

rwTime fixedClock() { return 35235840; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  static const bool ready = (dbInitCatList(), uuidCatalog("{11111111-2222-3333-4444-555555555555}", {}),
                             uuidCatalog("{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}", {}), aupdSetClock(fixedClock),
                             std::atexit(dbFreeCatList), true);
  (void)ready;
  const std::string in = scratch(".xml"), out = scratch(".out.xml");
  writeBytes(in, data, size);
  strBlock inPath = strFromFileName(in), outPath = strFromFileName(out);

  aupdClear(false);
  lsLdAupdList(&inPath);
  const uint64_t entries = aupdCount(), kept = aupdKeptCount();
  // Every entry's rules end, whatever the file held.
  DA items = aupdListItems();
  for (uint64_t i = 0; i < memCountDA(&items); ++i) {
    const Token t = *static_cast<const Token*>(memAtDA(&items, i));
    autoUpdateEntry e;
    if (aupdEntryOf(t, &e)) {
      aupdNextDueAt(e, fixedClock(), 0);
      aupdDueNow(fixedClock(), e);
    }
  }
  memFreeDA(&items);

  lsaupd(&outPath, true);
  aupdClear(false);
  lsLdAupdList(&outPath);
  if ((entries || kept) && (aupdCount() != entries || aupdKeptCount() != kept)) std::abort();
  aupdClear(false);
  memFreeDA(&inPath);
  memFreeDA(&outPath);
  ::unlink(in.c_str());
  ::unlink(out.c_str());
  return 0;
}

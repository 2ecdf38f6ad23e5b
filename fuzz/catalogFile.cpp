// Reads a catalog file made of the input: its header of any kind (with the
// size checks and the mends of the BLOB zone's size), the legacy header's
// texts, and the BLOB section's index at the place the header gives it and
// at the start of the file, with look-ups and reads of every BLOB found;
// then the whole file as a catalog of the list loaded on demand (item table,
// item data, BLOB index), every other run with a header in memory older than
// the file's, so that its texts are read and the catalog replaced first.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "catalogfiles/blobSection.h"
#include "catalogfiles/catalogFile.h"
#include "database/dbCatNames.h"
#include "database/dbUnload.h"
#include "quietLog.h"

namespace {

std::string g_path;

bool g_ready = [] {
  // The options record reads a settings store of its own, never the user's.
  char folder[] = "/tmp/fuzzCatalogFileXXXXXX";
  if (mkdtemp(folder)) {
    setenv("XDG_CONFIG_HOME", folder, 1);
    g_path = std::string(folder) + "/catalog.orvisto7";
  }
  quietLog();
  dbInitCatList();
  return true;
}();

void readBlobs(blobIndex* index, int fd) {
  for (uint64_t i = 0; i < memCountDA(&index->entries); ++i) {
    auto* e = static_cast<const blobIndexEntry*>(memAtDA(&index->entries, i));
    uint8_t* buf = nullptr;
    uint32_t size = 0;
    if (blobReadEntry(index, fd, e->itemId, e->kind, &buf, &size) == stOk) std::free(buf);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fd = ::open(g_path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return 0;
  if (::write(fd, data, size) != static_cast<ssize_t>(size)) {
    ::close(fd);
    return 0;
  }
  CatHeader h{};
  // Every other run not quiet, so that the log lines' texts are made as well.
  if (loadCatHeader(fd, size & 1, &h, size & 2, nullptr) == stOk) {
    if (h.format == catFormatOldest) {
      FDA texts{};
      if (lsLoadLegacyCatNames(fd, h, &texts) == stOk) memFreeFDA(&texts);
    } else if (h.blobZoneSize) {
      blobIndex index{};
      if (blobReadIndex(&index, h.blobZoneOffset, fd, h.blobZoneSize) == stOk) readBlobs(&index, fd);
      blobInit(&index);
    }
  }
  blobIndex index{};
  if (blobReadIndex(&index, 0, fd, size) == stOk) {
    readBlobs(&index, fd);
    uint64_t position = 0;
    uint32_t found = 0;
    blobFind(&index, size, blobKindPreview, &position, &found);
  }
  blobInit(&index);

  CatHeader listed{};
  if (loadCatHeader(fd, false, &listed, true, nullptr) == stOk) {
    dbInitCatList();
    listed.catalogId = dbNextCatalogId();
    listed.viaShortcut = 1;
    if (size & 4) listed.modified -= 1;
    FDA texts{};
    memInitFDA(&texts, 64 + g_path.size(), false);
    memAFDae(&texts, listed.catalogId, ceShortcutTarget, static_cast<uint32_t>(g_path.size()), g_path.data());
    if (dbAddCatalog(listed, &texts) == stOk) {
      lsLoadCatData(listed.catalogId, true, false);
      dbUnloadCatalog(listed.catalogId, false, false, nullptr);
    }
  }
  ::close(fd);
  return 0;
}

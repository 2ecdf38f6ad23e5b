// Drives the folder path cache with hostile paths: the input is a list of
// paths, one a line, the first byte choosing the separator; each is made
// and then looked up again. Every answer must name the root or a folder
// item that lies below it, and a path made twice must give the same folder.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "database/database.h"
#include "quietLog.h"
#include "scan/folderCache.h"
#include "scan/scan.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const char sep = (data[0] & 1) ? '\\' : '/';
  scanOwned own;
  memInitDA(&own.itemTable, sizeof(itemInfo), 16, false);
  memInitFDA(&own.itemData, 256, false);
  ScanRecord r{};
  r.own = &own;
  itemInfo root{};
  root.itemId = 1;
  memAppendDA(&own.itemTable, &root);
  r.itemCount = 1;
  fcContext c;
  fcInit(&c, 1, sep);
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string_view path = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    uint32_t id = 0, again = 0;
    if (fcFolderForPath(&r, &c, path, &id, 4, 1) != stOk) std::abort();
    if (fcFolderForPath(&r, &c, path, &again, 4, 1) != stOk || again != id) std::abort();
    if (id != 1) {
      int64_t row = -1;
      if (memFindDA(&own.itemTable, id, &row) != stOk) std::abort();
      const auto* it = reinterpret_cast<const itemInfo*>(own.itemTable.data) + row;
      if (!(it->flags & 0x80000000u) || it->parentId >= it->itemId) std::abort();
    }
    uint32_t up = 0;
    fcFolderIdForPath(c, path, &up);
  }
  if (r.folderCount + 1 != r.itemCount) std::abort();
  fcFree(&c);
  scanOwnedFree(&own);
  return 0;
}

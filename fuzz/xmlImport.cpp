// Fuzzes the XML import's dispatcher with its importers (BrokenX, ADC,
// WhereIsIt, iView): any bytes parsed as a document, the root picked, every
// disk or volume built into a catalog under construction. The catalog list
// is a stand-in that checks each catalog handed to it (ids ascending, every
// parent listed before its children, each folder's child count, the counts
// of the header, and for BrokenX each folder's size and the capacity) and
// refuses it, so that nothing accumulates between inputs. The export's
// folder does not exist, so no thumbnail is ever read.
#include <strings.h>

#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "catalogfiles/catalogFile.h"
#include "core/appEvents.h"
#include "core/upcalls.h"
#include "database/dbItems.h"
#include "exchange/importXMLCatalogs.h"
#include "exchange/importerTools.h"
#include "quietLog.h"

namespace {

bool g_sizesSummed = false;  // BrokenX: folders hold the sums of their files

void checkCatalog(const CatHeader& h) {
  const auto* items = reinterpret_cast<const itemInfo*>(h.itemTable.data);
  const uint64_t n = h.itemTable.count;
  if (h.itemCount != n || h.fileCount + h.folderCount != n) __builtin_trap();
  std::unordered_map<uint32_t, uint64_t> index;
  std::unordered_map<uint32_t, uint32_t> children;
  std::unordered_map<uint32_t, uint64_t> sizes;
  uint64_t files = 0;
  uint32_t last = 0;
  for (uint64_t i = 0; i < n; ++i) {
    const itemInfo& r = items[i];
    if (r.itemId <= last) __builtin_trap();  // ids ascending
    if (g_sizesSummed && r.itemId != i + 1) __builtin_trap();  // BrokenX: 1, 2, 3 ... in order
    last = r.itemId;
    if (r.parentId != 0 && !index.count(r.parentId)) __builtin_trap();
    if (r.parentId != 0) ++children[r.parentId];
    index[r.itemId] = i;
    if (!(r.flags & itemFlagFolder)) files = impAddSizes(files, r.size);
  }
  // Children stand after their folders: from the end, every folder's sum is
  // complete before it is added to its own folder's.
  for (uint64_t i = n; i-- > 0;) {
    const itemInfo& r = items[i];
    const bool folder = r.flags & itemFlagFolder;
    if (folder ? r.typeCode != children[r.itemId] : r.typeCode != 0) __builtin_trap();
    if (g_sizesSummed && folder && r.size != sizes[r.itemId]) __builtin_trap();
    uint64_t& up = sizes[r.parentId];
    up = impAddSizes(up, r.size);
  }
  if (g_sizesSummed && h.capacity != files) __builtin_trap();
  uint32_t damaged = 0;
  if (lsStructureDamage(h.itemTable, h.itemData, &damaged)) __builtin_trap();
}

uint16_t refuseCatalog(uint32_t event, void* payload, int64_t) {
  if (event == appEventUiRequest) {
    auto* r = static_cast<lsCatRequest*>(payload);
    if (r->header) checkCatalog(*r->header);
    r->result = stFail;
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quietLog();
  static shellUpcalls s{};
  s.postMessage = refuseCatalog;
  s.onUiThread = [] { return false; };
  setShellUpcalls(&s);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  pf::xmlDocument doc;
  if (doc.parse(reinterpret_cast<const char*>(data), size) != 0) return 0;
  const char* root = doc.root().name();
  g_sizesSummed = ::strncasecmp(root, "DOC_Index", 9) != 0 && ::strncasecmp(root, "REPORT", 6) != 0 &&
                  ::strncasecmp(root, "CatalogType", 11) != 0;
  strBlock path = strFromView(u"/nonexistent-fuzz-folder/fuzz.xml");
  xmlImpDispatchDocument(0, doc, path, 0);
  memFreeDA(&path);
  return 0;
}

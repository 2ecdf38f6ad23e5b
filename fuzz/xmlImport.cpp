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

#include "catalogfiles/catalogFile.h"
#include "core/appEvents.h"
#include "core/upcalls.h"
#include "database/dbItems.h"
#include "exchange/importXMLCatalogs.h"
#include "exchange/importerTools.h"
#include "fuzzImportedCatalog.h"
#include "quietLog.h"

namespace {

bool g_sizesSummed = false;  // BrokenX: folders hold the sums of their files

uint16_t refuseCatalog(uint32_t event, void* payload, int64_t) {
  if (event == appEventUiRequest) {
    auto* r = static_cast<lsCatRequest*>(payload);
    if (r->header) fuzzCheckImportedCatalog(*r->header, g_sizesSummed, g_sizesSummed, g_sizesSummed ? 1 : 0);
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

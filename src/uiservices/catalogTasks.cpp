#include "uiservices/catalogTasks.h"

#include "database/dbCatNames.h"
#include "database/database.h"
#include "database/tokenEngine.h"
#include "prefs/optionsLabels.h"

namespace {

// Only what the catalog list still holds is renumbered; the rest is left
// as it is, and a walk never stops at one.
void renumberOne(Token& t) {
  if ((t.kind == tokenKindCatalog || t.kind == tokenKindItem) && !dbFindCatPtr(t.id2)) return;
  const Token normal = tokenNormalize(t, false);
  t = normal;
  if (normal.kind != tokenKindCatalog || !dbFindCatPtr(normal.id2)) return;
  strBlock serial = optNextTextNumber();
  tokenSetText(normal, ceSerialNumber, serial);
  memFreeDA(&serial);
}

}  // namespace

statusCode dspRenumberCatalogs(const DA* list, Token* single) {
  if (list && memDAHasElements(list) && list->elementSize == sizeof(Token)) {
    for (uint64_t i = 0; i < list->count; ++i) {
      Token copy = tokenListAt(list, i);
      renumberOne(copy);
    }
  } else if (single) {
    renumberOne(*single);
  }
  return stOk;
}

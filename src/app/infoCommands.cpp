#include "app/infoCommands.h"

#include "app/tokenCommands.h"
#include "core/appEvents.h"
#include "core/upcalls.h"
#include "frame/infoSheets/infoSheets.h"
#include "resources/commandIds.h"
#include "search/findEngine.h"
#include "uiservices/actions.h"
#include "views/tlvSelection.h"
#include "views/window/windowManager.h"

statusCode dspShowInfo(const Token& t) {
  int32_t result = dspInfoSheetOf(t);
  if (result > 0) {
    Token copy = t;
    shellUp().postMessage(appEventInfoNotice, &copy, reinterpret_cast<int64_t>(&result));
  }
  return stOk;
}

namespace {

uint8_t showCurrent(uint32_t, const actTarget&) {
  Token t{};
  if (wmMainWindow()) wmCurrentToken(nullptr, &t, true, nullptr, nullptr);
  if (t.kind) dspShowInfo(t);
  return 1;
}

uint8_t showFirst(uint32_t, const actTarget& a) {
  const Token t = amSelectionOf(a).first;
  if (t.kind) dspShowInfo(t);
  return 1;
}

uint8_t textSheet(uint32_t, const actTarget&) {
  dspTextSheet();
  return 1;
}

}  // namespace

void amRegisterInfoCommands() {
  infoSheetHooks h{};
  h.hitRef = fndeGetHitRef;
  h.hitInfo = fndeGetHitInfo;
  h.hitData = fndeGetHitData;
  setInfoSheetHooks(&h);
  actRegister(actContext::mainWindow,
              {{cmdProperties, 0, "item.properties", showCurrent}, {cmdCatalogBasics, 0, "help.catalogBasics", textSheet}});
  actRegister(actContext::list, {{cmdProperties, 0, "item.properties", showFirst}});
  actRegister(actContext::tree, {{cmdProperties, 0, "item.properties", showFirst}});
}

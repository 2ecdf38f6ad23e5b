/*
 * The menu commands and the debug menu's export all end in dspExportCatalog, but the commands
 * first pass amExportToNewCatalog, which checks the token, while the debug callback hands its two
 * ids straight on.
 */
#include "app/catalogTasks.h"

#include <vector>

#include "app/debugCatalogCommands.h"
#include "app/tokenCommands.h"
#include "database/dbTokenValues.h"
#include "resources/commandIds.h"
#include "uiservices/actions.h"
#include "uiservices/catalogExport.h"
#include "uiservices/display.h"

namespace {

uint8_t mainExport(uint32_t, const actTarget&) {
  std::vector<Token> selected;
  Token t{};
  amMainSelection(&selected, &t);
  // The main token wins if its kind is set, else the first selected one; with neither, the kind 0
  // token goes on and ends in the beep.
  amExportToNewCatalog(t.kind || selected.empty() ? t : selected.front());
  return 1;
}

uint8_t viewExport(uint32_t, const actTarget& a) {
  amExportToNewCatalog(amSelectionOf(a).first);
  return 1;
}

}  // namespace

bool amExportToNewCatalog(const Token& t) {
  // An id3 of 0 is the catalog's root, accepted without asking dbTokenIsFolder.
  const bool folder = t.kind == tokenKindItem && (t.id3 == 0 || dbTokenIsFolder(t, kindIdFolder));
  if (!folder) {
    dspBeep(dspSoundFailure);
    return false;
  }
  dspExportCatalog(t.id2, int32_t(t.id3));
  return true;
}

void amRegisterCatalogTaskCommands() {
  actRegister(actContext::mainWindow, {{cmdExportToCatalog, 0, "item.exportToNewCatalog", mainExport}});
  actRegister(actContext::list, {{cmdExportToCatalog, 0, "item.exportToNewCatalog", viewExport}});
  actRegister(actContext::tree, {{cmdExportToCatalog, 0, "item.exportToNewCatalog", viewExport}});
  dbgSetCatalogExport([](uint32_t catId, uint32_t itemId) { dspExportCatalog(catId, int32_t(itemId)); });
}

/*
 * Handles the commands that open info sheets, each taking its token from a different place: the
 * main window's current token, or the first selected row of a list or tree. Apart from the text
 * sheet and the folder sizes box, they all end in dspShowInfo, which runs the sheet and announces
 * a positive result. The handlers can be reached only after amRegisterInfoCommands has run.
 */
#include "app/infoCommands.h"

#include <string>

#include "app/tokenCommands.h"
#include "core/appEvents.h"
#include "core/log.h"
#include "core/stringEngine.h"
#include "core/conversion.h"
#include "core/upcalls.h"
#include "database/dbCatChecks.h"
#include "database/dbCatHeader.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "database/tokenKinds.h"
#include "system/uiServices.h"
#include "uiservices/messageBoxes.h"
#include "frame/infoSheets/infoSheets.h"
#include "resources/commandIds.h"
#include "search/findEngine.h"
#include "uiservices/actions.h"
#include "views/tlvSelection.h"
#include "views/window/windowManager.h"

statusCode dspShowInfo(const Token& t) {
  int32_t result = dspInfoSheetOf(t);
  // Zero and negative results are not posted: OK ends a sheet with 1 and is announced, while a
  // cancelled sheet stays silent.
  if (result > 0) {
    Token copy = t;
    // Both pointers refer to locals of this call, so a receiver must copy the token and the result
    // before it returns.
    shellUp().postMessage(appEventInfoNotice, &copy, reinterpret_cast<int64_t>(&result));
  }
  return stOk;
}

namespace {

uint8_t showCurrent(uint32_t, const actTarget&) {
  Token t{};
  // Without a main window or a current token the kind stays 0, so no sheet opens, yet the command
  // still returns 1.
  if (wmMainWindow()) wmCurrentToken(nullptr, &t, true, nullptr, nullptr);
  if (t.kind) dspShowInfo(t);
  return 1;
}

uint8_t showFirst(uint32_t, const actTarget& a) {
  const Token t = amSelectionOf(a).first;
  if (t.kind) dspShowInfo(t);
  return 1;
}

// What lies below a folder item, in one line: "<files> Files, <folders>
// Folders, <total size>".
void showFolderSizes(const Token& folder) {
  dbFolderSizes sizes{};
  const statusCode st = dbCheckFolderSizes(&folder, &sizes);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__, folder.id2, folder.id3);
    uiUp().beep(0);
    return;
  }
  strBlock text = strFromSize(sizes.files, 1);
  strAppendView(&text, u" ");
  strAppendResource(&text, 8468);
  strAppendView(&text, u", ");
  strAppendAnsi(&text, std::to_string(sizes.subFolders).c_str());
  strAppendView(&text, u" ");
  strAppendResource(&text, 8469);
  strAppendView(&text, u", ");
  strAppendSize(&text, sizes.bytes, 3);
  strSetTempMark(&text);
  dspMsgBox(text, -1, -1, strBlock{});
}

// A list row's "Propert&ies...": with Shift held on a folder, the folder's
// sizes; otherwise the row's info sheet.
uint8_t showFirstInList(uint32_t command, const actTarget& a) {
  const Token t = amSelectionOf(a).first;
  // Shift is read when the command runs; on a row that is no folder it has no effect.
  if ((uiUp().modifierKeys() & uiKeyShift) && dbTokenIsFolder(t, kindIdFolder)) {
    showFolderSizes(t);
    return 1;
  }
  return showFirst(command, a);
}

// "Show Catalogs' Properties": the info sheet of the first row's catalog.
uint8_t showCatalogOfFirst(uint32_t, const actTarget& a) {
  Token first = amSelectionOf(a).first;
  const Token n = tokenNormalize(first, true);
  // A token that does not normalise (kind 0) is used as it was selected.
  const Token item = n.kind ? n : first;
  if ((item.kind != tokenKindItem && item.kind != tokenKindCatalog) || !dbGetCatPtr(item.id2)) return 0;
  // An item in catalog 7 gives a catalog token with id2 7, and tokenNoId replaces the item's own
  // id.
  dspShowInfo(Token{tokenKindCatalog, item.id1, item.id2, tokenNoId, 0});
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
  // cmdProperties is registered once per context, and only the list's handler looks at Shift.
  actRegister(actContext::list, {{cmdProperties, 0, "item.properties", showFirstInList},
                                 {cmdCatalogProperties, 0, "catalog.properties", showCatalogOfFirst}});
  actRegister(actContext::tree, {{cmdProperties, 0, "item.properties", showFirst}});
}

#include "app/listOpen.h"

#include "app/appManager.h"
#include "app/findTools.h"
#include "app/mainWindow.h"
#include "app/tokenCommands.h"
#include "database/dbItems.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "database/tokenKinds.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "resources/commandIds.h"
#include "uiservices/display.h"
#include "views/panes/paneTokens.h"
#include "views/token/tokenListView.h"
#include "views/token/tokenTreeView.h"
#include "views/window/windowManager.h"

namespace {

bool isFolderItem(const Token& t) {
  return t.kind == tokenKindItem && (t.id3 == 0 || dbTokenIsFolder(t, kindIdFolder));
}

// A container opened in a list of a window of its own: its contents replace
// the window's, or, in an album's window, go to a new window.
uint8_t inOwnWindow(uint32_t paneId, uint32_t viewId, const Token& container, Token t) {
  if (container.kind == tokenKindAlbum) return amShowInNewWindow(t);
  return amShowTokenInWindow(paneId, viewId, t);
}

// The group selected and opened in the collections tree.
uint8_t openInCollections(const Token& t) {
  const int64_t tree = wmPaneViewId(paneCollections);
  if (tree < 0) return 0;
  wmShowTokenIn(t, paneCollections, true, true);
  ttvSelectToken(uint32_t(tree), t, true, false);
  return 1;
}

uint8_t openInItemList(uint32_t paneId, uint32_t viewId, const Token& container, const Token& t) {
  const bool docked = wmIsDocked(nullptr, 0, viewId) != 0;
  // How a row opens is the item list's own rule for each kind (shown in the
  // panes, opened with its program, run, or shown in the list's own window),
  // not a property the table of kinds carries.
  switch (t.kind) {
    case tokenKindCatFolder:
    case tokenKindCatalog:
      // Selected in the tree, whose notice shows its contents here.
      return docked ? amShowToken(t, true, true) : inOwnWindow(paneId, viewId, container, t);
    case tokenKindItem:
      if (isFolderItem(t)) return docked ? amShowToken(t, true, true) : inOwnWindow(paneId, viewId, container, t);
      if (dbItemFlags(t.id2, t.id3) & itemFlagInArchive) return 0;
      if (dspOpenLinkItem(t) == stOk) return 0;
      return mainOpenFileRow(t);
    case tokenKindAlbum:
      return docked ? amShowToken(t, true, true) : inOwnWindow(paneId, viewId, container, t);
    case tokenKindAlbumGroup:
    case tokenKindSmartGroup:
      return docked ? openInCollections(t) : inOwnWindow(paneId, viewId, container, t);
    case tokenKindSmartFolder:
      amShowSmartFolder(t, false, true);
      return 0;
    default:
      return 0;
  }
}

}  // namespace

bool amIsContainerRow(const Token& t) {
  return t.kind == tokenKindCatFolder || t.kind == tokenKindCatalog || isFolderItem(t);
}

uint8_t amListOpen(uint32_t paneId, const tlvSelection& selection, const Token& container, uint32_t role,
                   uint32_t viewId) {
  Token t = selection.first;
  if (const Token normal = tokenNormalize(t, true); normal.kind) t = normal;
  if (!tokenIsValidKind(t)) return 0;
  if (role == tlvKindItems) return openInItemList(paneId, viewId, container, t);
  if (role != tlvKindFound && role != tlvKindFileCheck) return 0;
  const bool folderOrCatalog = isFolderItem(t) || t.kind == tokenKindCatalog;
  if (folderOrCatalog || optGetBool(prfFndItemDblClkShowInCatalog)) return amShowToken(t, folderOrCatalog, true);
  return amTokenCommand(paneId, cmdOpen, selection, 0);
}

// The app manager's pane callbacks: what a notice of the catalog tree, the
// item list, the collections tree or the map means. The collections tree
// offers the collections' context menu, the catalog tree its own, the lists
// the list menu (app/listMenu.h); the commands chosen in the trees go to
// amTokenCommand, those of the lists to amListCommand (app/tokenCommands.h).
// Drops on the collections tree move, add and import
// (app/collectionCommands.h); drops on the other panes come with their moves
// and are answered with 0 until then.
#include "app/appManager.h"
#include "app/mainWindow.h"

#include "app/collectionCommands.h"
#include "app/findTools.h"
#include "app/listMenu.h"
#include "app/mainInspector.h"
#include "app/tokenCommands.h"

#include <QApplication>

#include "core/log.h"
#include "database/dbCodes.h"
#include "database/database.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "database/tokenKinds.h"
#include "frame/mainMenu/mainMenuState.h"
#include "system/debug.h"
#include "system/uiServices.h"
#include "resources/menuTables.h"
#include "uiservices/actions.h"
#include "views/panes/paneTokens.h"
#include "views/panes/windowPanes.h"
#include "views/window/windowManager.h"

namespace {

bool isCatalogOrItem(const Token& t) { return t.kind == tokenKindCatalog || t.kind == tokenKindItem; }

// A command of a pane's context menu: logged, then carried out on the
// notice's selection.
uint8_t menuCommand(uint32_t paneId, const viewNotice& notice) {
  logMsg(logDetail, "wm menu cmd chosen", paneId, notice.command, LOGSRC, __LINE__);
  logToken("token", &notice.selection.first, LOGSRC, __LINE__);
  if (!notice.command) return 0;
  return amTokenCommand(paneId, notice.command, notice.selection, notice.viewId);
}

// The pane's view shows the selected token's contents in the item list.
uint8_t showInList(const Token& selected, uint8_t history) {
  uiUp().waitCursor(true);
  Token t = selected;
  amShowTokenInList(t, false, history != 0, true);
  wmSetPaneToken(t, paneItemList, 0, false);
  uiUp().waitCursor(false);
  return 1;
}

// A smart folder selected in a tree runs in the find pane, unless the pane
// shows it already, which is then only shown; for editing its criteria come
// up and it waits for Find. True when it was run.
bool smartFolderSelected(const Token& t, bool forEditing) {
  if (tokenCompare(wmPaneToken(paneFind, 0), t) == 0) {
    wmShowPane(paneFind, true, true);
    return false;
  }
  amShowSmartFolder(t, forEditing, !forEditing);
  return true;
}

// The main menu follows the pane's new selection.
void followSelection(const viewNotice& n) {
  amRegisterCommands();
  actRunUpdate(actContext::mainWindow, menuMainMenu, nullptr,
               actTarget{actContext::mainWindow, 0, 0, &n.selection, Token{}});
}

// The tree selection's column of the kind table: what a node of the kind
// shows once selected (containers their contents in the item list, a smart
// folder its find pane); other kinds show nothing.
struct treeSelectionColumn {
  uint8_t (*selected)(const Token& t, uint8_t history);
};
constexpr tokenKindColumns<treeSelectionColumn> kTreeSelection{
    {{tokenKindCatFolder, tokenKindCatalog, tokenKindItem, tokenKindAlbumGroup, tokenKindAlbum, tokenKindSmartGroup},
     {showInList}},
    {{tokenKindSmartFolder},
     {[](const Token& t, uint8_t) -> uint8_t {
       if (smartFolderSelected(t, false)) wmSetPaneToken(t, paneFind, 0, false);
       return 0;
     }}},
};

}  // namespace

uint8_t amTreeCallback(uint32_t paneId, uint32_t code, viewNotice& notice) {
  const Token t = notice.selection.first;
  switch (code) {
    case vnSelChanged:
      if (isCatalogOrItem(t)) dbCatSetUse(t.id2, true, catUseKeepLoaded);
      mainInspectorFollow();
      followSelection(notice);
      if (const auto selected = kTreeSelection.of(t).selected) return selected(t, notice.historyFlag);
      return 0;
    case vnFillChildren: {
      DA children = tokenChildren(t, tokenFieldFoldersOnly);
      uint8_t answer = 0;
      if (memCountDA(&children) > 0) answer = wmShowTokenList(&children, paneId) == stOk ? 1 : 0;
      memFreeDA(&children);
      return answer;
    }
    case vnOpen:
      return t.kind == tokenKindCatFolder || t.kind == tokenKindCatalog || t.kind == tokenKindItem ? 1 : 0;
    case vnMenuWanted:
      // The catalog tree's own menu for the node's token.
      if (paneId != paneCatalogTree) return 0;
      notice.menu = amTreeMenu(t);
      return 1;
    case vnMenuCommand:
      return menuCommand(paneId, notice);
    default:
      return 0;
  }
}

uint8_t amListCallback(uint32_t paneId, uint32_t code, viewNotice& notice) {
  const Token t = notice.selection.first;
  switch (code) {
    case vnSelChanged:
      if (notice.selection.count == 1 && isCatalogOrItem(t)) dbCatSetUse(t.id2, true, catUseShown);
      followSelection(notice);
      return 1;
    case vnOpen:
      // A container opens in the panes: selected in the tree, its contents
      // in the list; a file with its program.
      if (t.kind == tokenKindCatFolder || t.kind == tokenKindCatalog ||
          (t.kind == tokenKindItem && dbTokenIsFolder(t, kindIdFolder)))
        return amShowToken(t, true, true);
      return mainOpenFileRow(t);
    case vnMenuWanted:
      // A collection group's contents offer the collections' menu; other
      // lists the list menu of their role.
      if (notice.token.kind == tokenKindAlbumGroup || notice.token.kind == tokenKindSmartGroup)
        notice.menu = amCollectionsMenu(t, uint32_t(notice.selection.count));
      else
        notice.menu = amListMenu(notice.selection, notice.token, notice.kind,
                                 wmIsDocked(nullptr, paneId, notice.viewId) != 0);
      return 1;
    case vnMenuCommand:
      if (notice.token.kind == tokenKindAlbumGroup || notice.token.kind == tokenKindSmartGroup)
        return menuCommand(paneId, notice);
      logMsg(logDetail, "wm menu cmd chosen", paneId, notice.command, LOGSRC, __LINE__);
      logToken("token", &t, LOGSRC, __LINE__);
      return notice.command ? amListCommand(paneId, notice.command, notice.selection, notice.token, notice.viewId) : 0;
    case vnDragStart: {
      const uint16_t k = notice.token.kind;
      notice.copyFlag = k == tokenKindCatalog || k == tokenKindItem || k == tokenKindAlbum || k == tokenKindSmartFolder;
      return 1;
    }
    default:
      return 0;
  }
}

uint8_t amCollectionsCallback(uint32_t paneId, uint32_t code, viewNotice& notice) {
  const Token t = notice.selection.first;
  switch (code) {
    case vnSelChanged:
      if (isCatalogOrItem(t)) dbCatSetUse(t.id2, true, catUseKeepLoaded);
      followSelection(notice);
      if (t.kind == tokenKindAlbumGroup || t.kind == tokenKindAlbum || t.kind == tokenKindSmartGroup)
        return showInList(t, notice.historyFlag);
      // Shift or Alt held: the smart folder is opened for editing.
      if (t.kind == tokenKindSmartFolder)
        smartFolderSelected(t, QApplication::keyboardModifiers() & (Qt::ShiftModifier | Qt::AltModifier));
      return 0;
    case vnFillChildren: {
      // A group's albums, smart folders and groups.
      if (t.kind != tokenKindAlbumGroup && t.kind != tokenKindSmartGroup) return 0;
      DA children = tokenChildren(t, 0);
      uint8_t answer = 0;
      if (memCountDA(&children) > 0) answer = wmShowTokenList(&children, paneCollections) == stOk ? 1 : 0;
      memFreeDA(&children);
      return answer;
    }
    case vnMenuWanted:
      notice.menu = amCollectionsMenu(t, 1);
      return 1;
    case vnMenuCommand:
      return menuCommand(paneId, notice);
    case vnDropTest:
      return amCollectionsDropTest(notice);
    case vnDrop:
      return amCollectionsDrop(notice);
    default:
      return 0;
  }
}

uint8_t amMapCallback(uint32_t, uint32_t, viewNotice&) { return 0; }

uint8_t amListCallbackForView(uint32_t paneId, uint32_t viewId, uint32_t code, viewNotice& notice) {
  if ((paneId == 0 || paneId == wmNoNumber) && viewId) paneId = wmGetWinInfo(0, 0, nullptr, viewId, 0).paneId;
  return amListCallback(paneId, code, notice);
}

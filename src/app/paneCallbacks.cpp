// The app manager's receivers of the panes' view notices: what a notice of
// the catalog tree, the item list, the find pane's results, the duplicates
// pane or the collections tree means. The collections tree offers the
// collections' context menu, the catalog tree its own, the lists the list
// menu (app/listMenu.h), the duplicates pane the duplicate tools for its
// groups; the commands chosen in the trees go to amTokenCommand, those of
// the lists and the duplicates pane to amListCommand (app/tokenCommands.h). Drops on the
// collections tree and the catalog tree move, add and import
// (app/collectionCommands.h), a folder dropped on the catalog tree or the
// item list is catalogued; the item list also takes catalog files, query and
// album files and dragged objects.
#include "app/appManager.h"
#include "app/listOpen.h"
#include "app/mainWindow.h"

#include "app/collectionCommands.h"
#include "app/findSimilar.h"
#include "app/findTools.h"
#include "app/listMenu.h"
#include "app/mainInspector.h"
#include "app/tokenCommands.h"

#include <QApplication>
#include <memory>
#include <string>
#include <vector>

#include "catalogfiles/catalogFileSync.h"
#include "collections/smartFolders.h"
#include "core/log.h"
#include "database/dbCodes.h"
#include "database/database.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "database/tokenKinds.h"
#include "frame/mainMenu/mainMenuState.h"
#include "platform/waitable.h"
#include "scan/scanRun.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/uiServices.h"
#include "resources/menuTables.h"
#include "uiservices/actions.h"
#include "uiservices/catalogExport.h"
#include "uiservices/progress.h"
#include "views/panes/paneTokens.h"
#include "views/panes/windowPanes.h"
#include "views/token/tokenListView.h"
#include "views/token/tokenListWidget.h"
#include "views/token/tokenTreeView.h"
#include "views/token/tokenTreeWidget.h"
#include "views/window/windowManager.h"

namespace {

bool isCatalogOrItem(const Token& t) { return t.kind == tokenKindCatalog || t.kind == tokenKindItem; }

// A command of a pane's context menu: logged, then carried out on the
// notice's selection.
void menuCommand(uint32_t paneId, viewNotice& notice) {
  logMsg(logDetail, "wm menu cmd chosen", paneId, notice.command, LOGSRC, __LINE__);
  logToken("token", &notice.selection.first, LOGSRC, __LINE__);
  if (notice.command) notice.answer = amTokenCommand(paneId, notice.command, notice.selection, notice.viewId);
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
               actTarget{actContext::mainWindow, 0, n.viewId, &n.selection, n.token});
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

// ---- the catalog tree

void treeSelected(const viewNotice& notice) {
  const Token t = notice.selection.first;
  if (isCatalogOrItem(t)) dbCatSetUse(t.id2, true, catUseKeepLoaded);
  mainInspectorFollow();
  followSelection(notice);
  if (const auto selected = kTreeSelection.of(t).selected)
    selected(t, notice.historyFlag || amSelectionHistory() ? 1 : 0);
}

// A node's children: its folders (catalog folders, catalogs, folder items).
void treeChildren(uint32_t paneId, viewNotice& notice) {
  DA children = tokenChildren(notice.selection.first, tokenFieldFoldersOnly);
  if (memCountDA(&children) > 0) notice.answer = wmShowTokenList(&children, paneId) == stOk ? 1 : 0;
  memFreeDA(&children);
}

// The catalog tree's own menu for the node's token.
void treeMenu(uint32_t paneId, viewNotice& notice) {
  if (paneId != paneCatalogTree) return;
  notice.menu = amTreeMenu(notice.selection.first);
  notice.answer = 1;
}

// The catalog folder a drop onto the catalog tree goes into: a catalog's or
// an item's is the folder that holds the catalog.
Token dropFolderOf(const Token& target) {
  return target.kind == tokenKindCatalog || target.kind == tokenKindItem ? tokenCatFolder(target.id1) : target;
}

void treeDropTested(viewNotice& notice) {
  const uint16_t kind = notice.dropTarget.kind;
  notice.dropTarget = dropFolderOf(notice.dropTarget);
  notice.answer = kind == tokenKindCatFolder || kind == tokenKindCatalog || kind == tokenKindItem ||
                          kind == tokenKindAlbum || kind == tokenKindSmartGroup
                      ? 1
                      : 0;
}

// A dropped folder is catalogued into the catalog folder; another file is
// taken as a catalog file and added there (its probe refuses what is no
// catalog).
void dropPath(const strBlock& path, uint32_t folderId) {
  if (feIsFolder(path)) {
    scanStart(&path, folderId, false);
    return;
  }
  lsAddCatalogFile(strDuplicate(path), folderId, true, nullptr, 1);
}

// Several dropped files: the catalog files among them copied and added
// through one progress window on a worker, then each folder among them
// catalogued.
void dropPaths(const std::vector<strBlock>& paths, uint32_t folderId) {
  std::vector<std::string> files;
  for (const strBlock& p : paths)
    if (strLength(p) && !feIsFolder(p)) files.push_back(strToFileName(p));
  if (!files.empty()) dspStartCatalogCopy(folderId, files);
  for (const strBlock& p : paths)
    if (strLength(p) && feIsFolder(p)) scanStart(&p, folderId, false);
}

void treeDropped(viewNotice& notice) {
  const Token target = dropFolderOf(notice.dropTarget);
  notice.answer = 0;
  if (notice.kind == vnDropToken || notice.kind == vnDropTokenList) {
    amDropTokens(notice, target, amDropView::catalogTree);
    return;
  }
  if (target.kind != tokenKindCatFolder) return;
  if (notice.kind == vnDropFile)
    dropPath(notice.path, target.id1);
  else if (notice.kind == vnDropFiles)
    dropPaths(notice.paths, target.id1);
}

// ---- the item list and the find pane's results

// Rows dragged out of a catalog's, an item's, an album's or a smart
// folder's contents are copied, never moved (they stay where they are
// catalogued); those of a catalog folder or a group may move.
void listDragStarting(viewNotice& notice) {
  const uint16_t kind = notice.token.kind;
  notice.copyFlag = kind == tokenKindCatalog || kind == tokenKindItem || kind == tokenKindAlbum ||
                            kind == tokenKindSmartFolder
                        ? 1
                        : 0;
  notice.answer = 1;
}

// A list row or its empty space takes a drop on a catalog folder or a
// collection group, on a catalog into the folder that holds it, on an album
// as copies.
void listDropTested(viewNotice& notice) {
  const uint16_t kind = notice.dropTarget.kind;
  if (kind == tokenKindCatalog) notice.dropTarget = dropFolderOf(notice.dropTarget);
  if (kind == tokenKindAlbum) notice.copyFlag = 1;
  notice.answer = kind == tokenKindCatFolder || kind == tokenKindCatalog || kind == tokenKindAlbumGroup ||
                          kind == tokenKindAlbum || kind == tokenKindSmartGroup
                      ? 1
                      : 0;
}

// Objects dropped move, copy or join an album; a folder is catalogued into
// the catalog folder, a query or album file joins the collections, another
// file is added as a catalog file.
void listDropped(viewNotice& notice) {
  notice.answer = 0;
  const Token target = notice.dropTarget.kind == tokenKindCatalog ? dropFolderOf(notice.dropTarget) : notice.dropTarget;
  if (notice.kind == vnDropToken || notice.kind == vnDropTokenList) {
    amDropTokens(notice, target, amDropView::list);
    return;
  }
  if (target.kind != tokenKindCatFolder) return;
  if (notice.kind == vnDropFile) {
    if (!feIsFolder(notice.path) && sfFileKind(notice.path))
      amImportCollectionFile(notice.path);
    else
      dropPath(notice.path, target.id1);
  } else if (notice.kind == vnDropFiles) {
    dropPaths(notice.paths, target.id1);
  }
}

void listSelected(const viewNotice& notice) {
  const Token t = notice.selection.first;
  if (notice.selection.count == 1 && isCatalogOrItem(t)) dbCatSetUse(t.id2, true, catUseShown);
  followSelection(notice);
}

// A row opened (a double click, Return): as "&Open" of its list's role.
void listOpen(uint32_t paneId, const viewNotice& notice) {
  amListOpen(paneId, notice.selection, notice.token, notice.kind, notice.viewId);
}

bool isCollectionGroup(const Token& t) { return t.kind == tokenKindAlbumGroup || t.kind == tokenKindSmartGroup; }

// A collection group's contents offer the collections' menu; other lists
// the list menu of their role.
void listMenu(uint32_t paneId, viewNotice& notice) {
  if (isCollectionGroup(notice.token))
    notice.menu = amCollectionsMenu(notice.selection.first, uint32_t(notice.selection.count));
  else
    notice.menu = amListMenu(notice.selection, notice.token, notice.kind,
                             wmIsDocked(nullptr, paneId, notice.viewId) != 0);
  notice.answer = 1;
}

void listCommand(uint32_t paneId, viewNotice& notice) {
  if (isCollectionGroup(notice.token)) return menuCommand(paneId, notice);
  logMsg(logDetail, "wm menu cmd chosen", paneId, notice.command, LOGSRC, __LINE__);
  logToken("token", &notice.selection.first, LOGSRC, __LINE__);
  if (notice.command)
    notice.answer = amListCommand(paneId, notice.command, notice.selection, notice.token, notice.viewId);
}

// ---- the duplicates pane

// A result selected: its catalog kept loaded and the token in the inspector;
// the main menu keeps following the other views.
void duplicateSelected(const viewNotice& notice) {
  const Token t = notice.selection.first;
  if (isCatalogOrItem(t)) dbCatSetUse(t.id2, true, catUseKeepLoaded);
  if (tokenIsValidKind(t)) wmTokenToPane(t, paneInspector);
}

// The result groups offer the duplicate tools, the items the list menu of
// found items (the tree's own kind passing the pane's token as the container).
void duplicateMenu(viewNotice& notice) {
  const Token first = notice.selection.first;
  if (first.kind == tokenKindUniques || first.kind == tokenKindDupResults || first.kind == tokenKindDupPane) {
    notice.menu = amFindToolsMenu(notice.viewId, first);
  } else {
    const Token container = notice.kind == ttvKindDuplicates ? wmPaneToken(paneDuplicates, 0) : first;
    notice.menu = amListMenu(notice.selection, container, tlvKindFound, wmIsDocked(nullptr, paneDuplicates, 0) != 0);
  }
  notice.answer = 1;
}

// A command the list commands do not take goes to the duplicate tools, then
// to the similar-items finder.
void duplicateCommand(viewNotice& notice) {
  logMsg(logDetail, "wm menu cmd chosen", paneDuplicates, notice.command, LOGSRC, __LINE__);
  const Token none{};
  logToken("token", &none, LOGSRC, __LINE__);
  if (!notice.command) return;
  uint8_t answer = amListCommand(paneDuplicates, notice.command, notice.selection, Token{}, 0);
  if (!answer) answer = amFindToolsCommand(notice.command, -1);
  if (!answer) answer = amFindSimilar(notice.selection.first, notice.command, nullptr);
  notice.answer = answer;
}

// ---- the collections tree

void collectionSelected(const viewNotice& notice) {
  const Token t = notice.selection.first;
  if (isCatalogOrItem(t)) dbCatSetUse(t.id2, true, catUseKeepLoaded);
  followSelection(notice);
  if (t.kind == tokenKindAlbumGroup || t.kind == tokenKindAlbum || t.kind == tokenKindSmartGroup)
    showInList(t, notice.historyFlag || amSelectionHistory() ? 1 : 0);
  // Shift or Alt held: the smart folder is opened for editing.
  else if (t.kind == tokenKindSmartFolder)
    smartFolderSelected(t, QApplication::keyboardModifiers() & (Qt::ShiftModifier | Qt::AltModifier));
}

// A group's albums, smart folders and groups.
void collectionChildren(viewNotice& notice) {
  const Token t = notice.selection.first;
  if (!isCollectionGroup(t)) return;
  DA children = tokenChildren(t, 0);
  if (memCountDA(&children) > 0) notice.answer = wmShowTokenList(&children, paneCollections) == stOk ? 1 : 0;
  memFreeDA(&children);
}

}  // namespace

void amConnectPaneView(uint32_t paneId, QWidget* view) {
  constexpr auto direct = Qt::DirectConnection;
  if (auto* tree = qobject_cast<tokenTreeWidget*>(view)) {
    if (paneId == paneDuplicates) {
      QObject::connect(tree, &tokenTreeWidget::selectionNotice, tree, duplicateSelected, direct);
      QObject::connect(tree, &tokenTreeWidget::menuWanted, tree, duplicateMenu, direct);
      QObject::connect(tree, &tokenTreeWidget::menuChosen, tree, duplicateCommand, direct);
      return;
    }
    const auto menuChosen = [paneId](viewNotice& n) { menuCommand(paneId, n); };
    QObject::connect(tree, &tokenTreeWidget::menuChosen, tree, menuChosen, direct);
    if (paneId == paneCollections) {
      QObject::connect(tree, &tokenTreeWidget::selectionNotice, tree, collectionSelected, direct);
      QObject::connect(tree, &tokenTreeWidget::childrenWanted, tree, collectionChildren, direct);
      QObject::connect(tree, &tokenTreeWidget::menuWanted, tree, [](viewNotice& n) {
        n.menu = amCollectionsMenu(n.selection.first, 1);
        n.answer = 1;
      }, direct);
      QObject::connect(tree, &tokenTreeWidget::dropTested, tree, [](viewNotice& n) { n.answer = amCollectionsDropTest(n); },
                       direct);
      QObject::connect(tree, &tokenTreeWidget::dropped, tree, [](viewNotice& n) { n.answer = amCollectionsDrop(n); },
                       direct);
      return;
    }
    QObject::connect(tree, &tokenTreeWidget::selectionNotice, tree, treeSelected, direct);
    QObject::connect(tree, &tokenTreeWidget::childrenWanted, tree, [paneId](viewNotice& n) { treeChildren(paneId, n); },
                     direct);
    QObject::connect(tree, &tokenTreeWidget::menuWanted, tree, [paneId](viewNotice& n) { treeMenu(paneId, n); },
                     direct);
    if (paneId == paneCatalogTree) {
      QObject::connect(tree, &tokenTreeWidget::dropTested, tree, treeDropTested, direct);
      QObject::connect(tree, &tokenTreeWidget::dropped, tree, treeDropped, direct);
    }
  } else if (auto* list = qobject_cast<tokenListWidget*>(view)) {
    QObject::connect(list, &tokenListWidget::selectionNotice, list, listSelected, direct);
    QObject::connect(list, &tokenListWidget::openWanted, list, [paneId](const viewNotice& n) { listOpen(paneId, n); },
                     direct);
    QObject::connect(list, &tokenListWidget::menuWanted, list, [paneId](viewNotice& n) { listMenu(paneId, n); },
                     direct);
    QObject::connect(list, &tokenListWidget::menuChosen, list, [paneId](viewNotice& n) { listCommand(paneId, n); },
                     direct);
    QObject::connect(list, &tokenListWidget::dragStarting, list, listDragStarting, direct);
    QObject::connect(list, &tokenListWidget::dropTested, list, listDropTested, direct);
    QObject::connect(list, &tokenListWidget::dropped, list, listDropped, direct);
  }
}

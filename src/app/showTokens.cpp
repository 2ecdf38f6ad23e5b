// Showing tokens in the panes: the item list shows what a container holds,
// the catalog tree where a token lives.
#include "app/appManager.h"

#include "catalogfiles/catalogFile.h"
#include "core/log.h"
#include "database/dbCatHeader.h"
#include "database/dbCodes.h"
#include "database/database.h"
#include "database/dbItemTree.h"
#include "database/dbItems.h"
#include "database/dbTokenLists.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "database/tokenKinds.h"
#include "frame/filter/dspFilterManager.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "system/uiServices.h"
#include "uiservices/display.h"
#include "uiservices/messageTexts.h"
#include "uiservices/qtStrings.h"
#include "views/panes/paneTokens.h"
#include "views/panes/windowPanes.h"
#include "views/token/tokenListView.h"
#include "views/token/tokenTreeView.h"
#include "views/window/windowManager.h"
#include "views/window/wmDispatch.h"
#include "views/window/wmHistory.h"

namespace {

constexpr uint32_t kNoContents = 223;

bool isGroup(uint16_t kind) { return kind == tokenKindCatFolder || kind == tokenKindAlbumGroup || kind == tokenKindSmartGroup; }

// The message of a listing failure: the formats this version cannot read as
// they are, memory as a catalog not loaded, anything else as a damaged catalog.
void showListingFailure(statusCode st, const Token& t) {
  uint32_t message = stCatDamaged;
  if (st == 18 || st == 19) message = uint32_t(st);
  else if (st == stNoMemory) message = dspMsgCatalogNotLoaded;
  wmShellUp().errorMessage(message, uint32_t(st), &t);
}

uint32_t catalogTreeView() {
  const wmWinInfo r = wmGetWinInfo(0, paneCatalogTree, nullptr, 0, 0);
  return wmPresent(r) ? r.viewId : 0;
}

// The history flag of the selection notices that a selection made here
// sends: the user's own selections are recorded.
uint8_t g_selectionHistory = 1;

// Selects the token's node in the catalog tree, inserting it (and the nodes
// above it) when the tree has none yet; the tree's notice records the token
// in the navigation history when asked.
bool selectInTree(const Token& t, bool history) {
  const uint32_t tree = catalogTreeView();
  if (!tree) return false;
  const uint8_t before = g_selectionHistory;
  g_selectionHistory = history ? 1 : 0;
  bool done = ttvSelectNode(tree, t) == stOk;
  if (!done) done = ttvAddToken(tree, t, tokenParent(t), true, false, true, true) == stOk;
  g_selectionHistory = before;
  return done;
}

void selectInList(const Token& t) {
  const wmWinInfo list = wmGetWinInfo(0, paneItemList, nullptr, 0, 0);
  if (!wmPresent(list)) return;
  if (wmView* v = wmViewOf(list)) v->selectToken(t);
}

// What a catalog folder lists: its catalog folders and catalogs.
statusCode listCatalogFolder(Token& t, DA* contents, uint16_t* columns) {
  const statusCode st = dbListFolderTokens(t.id1, contents, false);
  if (st != stOk) logErr(st, LOGSRC, __LINE__, t.id1);
  *columns = prfLvColsCF;
  return st;
}

// What a catalog or a folder item lists: its items.
statusCode listItems(Token& t, DA* contents, uint16_t* columns) {
  const statusCode st = dbListItemChildren(t.id2, t.kind == tokenKindItem ? t.id3 : 0, contents, childrenAll);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__, t.id2);
    showListingFailure(st, t);
  } else {
    dbCatKind(t.id2);  // the list that shows it holds its shown mark (wmFillList)
  }
  *columns = dbCatIsAudioCD(t.id2, false) ? prfLvColsAudio : prfLvColsCat;
  return st;
}

// What a group of collections lists: its groups and collections.
statusCode listGroup(Token& t, DA* contents, uint16_t* columns) {
  tokenCollections().groupChildren(&t, contents);
  if (memCountDA(contents) == 0) logErr(stNotFound, LOGSRC, __LINE__, kNoContents);
  *columns = prfLvColsCF;
  return stOk;
}

// What an album lists: its items; an album that could not be read whole
// still shows what it could.
statusCode listAlbum(Token& t, DA* contents, uint16_t* columns) {
  const statusCode read = tokenCollections().albumItems(&t, contents);
  if (read != stOk) {
    logErr(read, LOGSRC, __LINE__, t.id2);
    wmShellUp().errorMessage(memCountDA(contents) ? dspMsgAlbumPartlyLoaded : dspMsgAlbumNotLoaded, uint32_t(read), &t);
  }
  if (memCountDA(contents) == 0) logErr(stNotFound, LOGSRC, __LINE__, kNoContents);
  *columns = prfLvColsFind;
  return stOk;
}

// A catalog folder or a catalog: selected in the tree as the container, or
// in the list within its parent.
uint8_t showCatalogNode(const Token& t, bool selectContainer, bool history) {
  if (selectContainer) {
    selectInTree(t, history);
  } else {
    selectInTree(tokenParent(t), false);
    selectInList(t);
  }
  return 1;
}

// An item: its folder selected in the tree, the item in the list (a folder
// as the container: the folder itself).
uint8_t showItem(const Token& t, bool selectContainer, bool history) {
  const Token k{tokenKindCatalog, t.id1, t.id2, tokenNoId, 0};
  const bool asContainer = selectContainer && dbTokenIsFolder(t, kindIdFolder);
  const uint32_t folder = asContainer ? t.id3 : dbItemParent(t.id2, t.id3);
  if (folder == tokenNoId) {
    logMsg(logNormal, "could NOT find a referenced folderID! catalog compromised?", t.id2, t.id3, LOGSRC, __LINE__);
    return 0;
  }
  const Token selected = folder == 0 ? k : tokenItem(t.id2, folder);
  selectInTree(selected, asContainer && history);
  if (!asContainer) {
    selectInList(t);
    if (history) wmHistoryVisit(t);
  }
  wmSetPaneToken(selected, paneItemList, 0, false);
  wmShellUp().refreshMenusFor(t);
  return 1;
}

// The showing columns of the kind table: what a container of the kind lists
// in the item list, with which columns (other valid kinds list themselves
// alone), and how the panes show a token of the kind (others are not shown).
struct showingColumns {
  statusCode (*list)(Token& t, DA* contents, uint16_t* columns);
  uint8_t (*show)(const Token& t, bool selectContainer, bool history);
};
constexpr tokenKindColumns<showingColumns> kShowing{
    {{tokenKindCatFolder}, {listCatalogFolder, showCatalogNode}},
    {{tokenKindCatalog}, {listItems, showCatalogNode}},
    {{tokenKindItem}, {listItems, showItem}},
    {{tokenKindAlbumGroup, tokenKindSmartGroup}, {listGroup, nullptr}},
    {{tokenKindAlbum}, {listAlbum, nullptr}},
};

}  // namespace

uint8_t amShowTokenInList(Token& t, bool force, bool history, bool afterEffects) {
  uiUp().waitCursor(true);
  if (!tokenIsValidKind(t)) t = wmPaneToken(paneItemList, 0);

  DA contents{};
  statusCode st = stOk;
  bool listed = true;
  uint16_t columns = 0;
  if (const auto list = kShowing.of(t).list) {
    st = list(t, &contents, &columns);
  } else if (tokenIsValidKind(t)) {
    memInitDA(&contents, sizeof(Token), 1, false);
    memAppendDA(&contents, &t);
  } else {
    listed = false;
  }
  if (st != stOk || !tokenIsValidKind(t)) {
    memFreeDA(&contents);
    uiUp().waitCursor(false);
    return 0;
  }
  // An empty container shows as an empty list (not the rows of the one
  // shown before).
  if (memCountDA(&contents) == 0) listed = false;

  // The display filter, when shown, follows the item list to this location
  // and narrows its rows.
  if (wmWindowShown(0, paneDisplayFilter)) {
    const int64_t listId = wmPaneViewId(paneItemList);
    if (listId > 0) dspFilterLocation(t, uint32_t(listId));
    if (dspFilterPanel() && dspFilterPanel()->criteria().switchOn && dspFilterActive(&t)) dspFilterApply(&contents, &t);
  }

  const bool groups = isGroup(t.kind);
  const uint16_t viewMode =
      groups && optGetBool(prfUseContentSpecificLvView) ? uint16_t(prfMainListViewCatFldStyle) : uint16_t(prfMainListViewStyle);
  wmFillList(paneItemList, t, &contents, columns, viewMode, groups ? 48 : 0, force, history, 0, true);
  memFreeDA(&contents);

  if (afterEffects) {
    wmShellUp().showTokenIn(paneInfoBar, t);
    if (!wmWindowShown(0, paneItemList)) wmShowPane(paneItemList, true, true);
  }
  uiUp().waitCursor(false);
  return listed ? 1 : 0;
}

uint8_t amShowToken(const Token& t, bool selectContainer, bool history) {
  const auto show = kShowing.of(t).show;
  return show ? show(t, selectContainer, history) : 0;
}

uint8_t amSelectionHistory() { return g_selectionHistory; }

uint8_t amShowTokenInWindow(uint32_t paneId, uint32_t viewId, Token& t) {
  uiUp().waitCursor(true);
  if (!tokenIsValidKind(t)) t = wmPaneToken(paneId, viewId);
  t = tokenNormalize(t, false);
  DA contents = tokenChildren(t, 0);
  if (memCountDA(&contents) == 0) {
    logErr(stNotFound, LOGSRC, __LINE__, kNoContents);
    memFreeDA(&contents);
    uiUp().waitCursor(false);
    return 0;
  }
  const bool groups = isGroup(t.kind);
  uint16_t columns = 0;
  if (groups) columns = prfLvColsCF;
  else if (t.kind == tokenKindCatalog || t.kind == tokenKindItem) columns = prfLvColsCat;
  else if (t.kind == tokenKindAlbum || (t.kind >= tokenKindUniques && t.kind <= tokenKindDupResults)) columns = prfLvColsFind;
  const uint16_t viewMode =
      groups && optGetBool(prfUseContentSpecificLvView) ? uint16_t(prfMainListViewCatFldStyle) : uint16_t(prfMainListViewStyle);
  wmFillList(paneId, t, &contents, columns, viewMode, groups ? 48 : 0, false, false, viewId, true);
  memFreeDA(&contents);
  wmShowPane(paneId, true, true);
  uiUp().waitCursor(false);
  return 1;
}

uint8_t amShowInNewWindow(const Token& t) {
  uint32_t viewId = 0;
  // Until the explorer windows register their pane there is none to open.
  if (wmCreatePane(paneListExplorer, wmPaneDefaultSlot(paneListExplorer), amConnectPaneView, &viewId) != stOk ||
      !viewId) {
    dspBeep(dspSoundFailure);
    return 1;
  }
  const wmWinInfo r = wmGetWinInfo(0, 0, nullptr, viewId, 0);
  if (QWidget* w = wmPresent(r) ? r.window.data() : nullptr) {
    strBlock title = wmShellUp().tokenInfoText(t);
    w->setWindowTitle(qtText(title));
    memFreeDA(&title);
  }
  Token shown = t;
  amShowTokenInWindow(paneListExplorer, viewId, shown);
  wmSetPaneToken(shown, 0, viewId, false);
  return 1;
}

void amShowHistoryEntry(const Token& t, bool selectContainer, bool history) {
  amShowToken(t, selectContainer, history);
  // The item list shows the entry's place also when the tree's selection
  // did not change (the list showed a collection meanwhile, or the entry is
  // one): a file's folder with the file selected, a container itself.
  const bool file = t.kind == tokenKindItem && !dbTokenIsFolder(t, kindIdFolder);
  Token container = file ? tokenParent(t) : t;
  const int64_t listId = wmPaneViewId(paneItemList);
  const tlvRecord* list = listId > 0 ? tlvRecordOf(uint32_t(listId)) : nullptr;
  if (!list || tokenCompare(list->parentToken, container) == 0) return;
  amShowTokenInList(container, false, history, true);
  if (file) selectInList(t);
}

// Showing tokens in the panes: the item list shows what a container holds,
// the catalog tree where a token lives.
#include "app/appManager.h"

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
#include "views/panes/paneTokens.h"
#include "views/panes/windowPanes.h"
#include "views/token/tokenTreeView.h"
#include "views/window/windowManager.h"
#include "views/window/wmDispatch.h"

namespace {

constexpr uint32_t kNoContents = 223;

bool isGroup(uint16_t kind) { return kind == tokenKindCatFolder || kind == tokenKindAlbumGroup || kind == tokenKindSmartGroup; }

// The message of a listing failure: the formats this version cannot read as
// they are, memory as 22060, anything else as a damaged catalog (22025).
void showListingFailure(statusCode st, const Token& t) {
  uint32_t message = 22025;
  if (st == 18 || st == 19) message = uint32_t(st);
  else if (st == stNoMemory) message = 22060;
  wmShellUp().errorMessage(message, uint32_t(st), &t);
}

uint32_t catalogTreeView() {
  const wmWinInfo r = wmGetWinInfo(0, paneCatalogTree, nullptr, 0, 0);
  return wmPresent(r) ? r.viewId : 0;
}

// Selects the token's node in the catalog tree, inserting it (and the nodes
// above it) when the tree has none yet.
bool selectInTree(const Token& t) {
  const uint32_t tree = catalogTreeView();
  if (!tree) return false;
  if (ttvSelectNode(tree, t) == stOk) return true;
  return ttvAddToken(tree, t, tokenParent(t), true, false, true, true) == stOk;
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
    dbCatKind(t.id2);
    dbCatSetUse(t.id2, true, catUseShown);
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
    wmShellUp().errorMessage(memCountDA(contents) ? 22051 : 22052, uint32_t(read), &t);
  }
  if (memCountDA(contents) == 0) logErr(stNotFound, LOGSRC, __LINE__, kNoContents);
  *columns = prfLvColsFind;
  return stOk;
}

// A catalog folder or a catalog: selected in the tree as the container, or
// in the list within its parent.
uint8_t showCatalogNode(const Token& t, bool selectContainer) {
  if (selectContainer) {
    selectInTree(t);
  } else {
    selectInTree(tokenParent(t));
    selectInList(t);
  }
  return 1;
}

// An item: its folder selected in the tree, the item in the list (a folder
// as the container: the folder itself).
uint8_t showItem(const Token& t, bool selectContainer) {
  const Token k{tokenKindCatalog, t.id1, t.id2, tokenNoId, 0};
  const bool asContainer = selectContainer && dbTokenIsFolder(t, kindIdFolder);
  const uint32_t folder = asContainer ? t.id3 : dbItemParent(t.id2, t.id3);
  if (folder == tokenNoId) {
    logMsg(logNormal, "could NOT find a referenced folderID! catalog compromised?", t.id2, t.id3, LOGSRC, __LINE__);
    return 0;
  }
  const Token selected = folder == 0 ? k : tokenItem(t.id2, folder);
  selectInTree(selected);
  if (!asContainer) selectInList(t);
  wmSetPaneToken(selected, paneItemList, 0, false);
  return 1;
}

// The showing columns of the kind table: what a container of the kind lists
// in the item list, with which columns (other valid kinds list themselves
// alone), and how the panes show a token of the kind (others are not shown).
struct showingColumns {
  statusCode (*list)(Token& t, DA* contents, uint16_t* columns);
  uint8_t (*show)(const Token& t, bool selectContainer);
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
  const Token shown = wmPaneToken(paneItemList, 0);
  if (shown.kind == tokenKindCatalog) dbCatSetUse(shown.id2, false, catUseShown);
  if (!tokenIsValidKind(t)) t = shown;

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
  (void)history;  // the navigation history records the shown token once it exists
  const auto show = kShowing.of(t).show;
  return show ? show(t, selectContainer) : 0;
}

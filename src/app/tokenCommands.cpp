#include "app/tokenCommands.h"

#include <QMenu>
#include <algorithm>
#include <vector>

#include "app/appManager.h"
#include "app/appPoster.h"
#include "app/clipboard.h"
#include "app/collectionCommands.h"
#include "app/copyToFolder.h"
#include "app/copyCommands.h"
#include "app/findSimilar.h"
#include "app/findTools.h"
#include "app/mainAutoUpdate.h"
#include "app/mainFind.h"
#include "app/mainWindow.h"
#include "collections/smartFolders.h"
#include "core/appEvents.h"
#include "core/log.h"
#include "database/dbCatFolders.h"
#include "database/dbCatHeader.h"
#include "database/dbCodes.h"
#include "database/dbItemTree.h"
#include "database/dbItems.h"
#include "database/dbItemFiles.h"
#include "database/dbTokenPath.h"
#include "database/dbUnload.h"
#include "database/tokenEngine.h"
#include "exchange/exportEntry.h"
#include "frame/mainMenu/mainMenu.h"
#include "frame/menus/columnEditMenus.h"
#include "frame/submenus/submenus.h"
#include "prefs/optionIds.h"
#include "readers/image/gpsEarth.h"
#include "readers/image/gpsKmz.h"
#include "prefs/options.h"
#include "resources/menuTables.h"
#include "scan/driveEngine.h"
#include "scan/scanUpdate.h"
#include "search/findEngine.h"
#include "system/debug.h"
#include "uiservices/display.h"
#include "uiservices/menus.h"
#include "uiservices/qtStrings.h"
#include "uiservices/messageBoxes.h"
#include "uiservices/messageTexts.h"
#include "views/panes/windowPanes.h"
#include "views/token/contextSubmenus.h"
#include "views/token/tokenTreeView.h"
#include "uiservices/autoUpdate/model/aupdModel.h"
#include "views/window/windowManager.h"

namespace {

bool isCollection(const Token& t) { return t.kind >= tokenKindAlbumGroup && t.kind <= tokenKindSmartFolder; }

bool isRootGroup(const Token& t) {
  return tokenCompare(t, tokenSpecial(tokenSpecialAlbums)) == 0 ||
         tokenCompare(t, tokenSpecial(tokenSpecialSmartFolders)) == 0;
}

void post(uint32_t event, const Token& t) {
  Token copy = t;
  mainPostMessage(event, &copy, 0);
}

// The tokens a command acts on: the selection's list, else its first token.
std::vector<Token> tokensOf(const tlvSelection& s) {
  if (!s.tokens.empty()) return s.tokens;
  if (s.first.kind) return {s.first};
  return {};
}

// Renaming: the token's label opens for editing in the tree it came from,
// collections in the collections tree.
uint8_t rename(uint32_t paneId, const Token& t, uint32_t viewId) {
  if (isCollection(t)) paneId = paneCollections;
  int64_t tree = viewId && ttvRecordOf(viewId) ? int64_t(viewId) : wmPaneViewId(paneId);
  if (tree < 0 || !ttvRecordOf(uint32_t(tree))) return 0;
  return ttvEditLabel(uint32_t(tree), t) == stOk ? 1 : 0;
}

uint8_t deleteToken(const Token& t, const tlvSelection& s) {
  statusCode st = stOk;
  switch (t.kind) {
    case tokenKindCatFolder:
      st = dbDeleteCatFld(t.id1, true, true);
      break;
    case tokenKindCatalog:
      st = dbDeleteCatalog(t.id2, true, false);
      break;
    case tokenKindItem:
      st = dbDeleteItemFile(t.id2, t.id3, false, optGetBool(prfConfirmDeletion));
      if (st == dspMsgPathNotFound || st == stPathNotMatched)
        dspErrCouldNotSaveMsg(dspMsgPathNotFound, false, int16_t(st), &t);
      break;
    case tokenKindFoundItem:
      st = fndeRemoveHit(t.id2, t);
      break;
    case tokenKindAlbumGroup:
    case tokenKindSmartGroup:
      st = amDeleteCollections({t});
      break;
    case tokenKindAlbum:
    case tokenKindSmartFolder: {
      std::vector<Token> list = s.count < 2 ? std::vector<Token>{t} : tokensOf(s);
      st = amDeleteCollections(list);
      break;
    }
    default:
      break;
  }
  if (st == stOk) logToken("deleted token:", &t, LOGSRC, __LINE__);
  return 1;
}

uint8_t open(uint32_t command, const Token& t, const tlvSelection& s) {
  if (command == cmdOpen && isCollection(t)) {
    // Selected in the collections tree, which shows it in the item list; a
    // node that is selected already shows it again.
    const int64_t tree = wmPaneViewId(paneCollections);
    const bool selected = tree >= 0 && tokenCompare(ttvGetSelection(uint32_t(tree)), t) == 0;
    if (!selected && tree >= 0 && ttvSelectNode(uint32_t(tree), t) == stOk) return 1;
    Token shown = t;
    amShowTokenInList(shown, false, true, true);
    return 1;
  }
  return mainOpenTokens(uint16_t(command), t, s.tokens);
}

// A deletion's outcome: a failure beeps (unless the user declined) or names
// the missing path; a success tells the views.
void deleteReported(statusCode st, const Token& first, const Token& container) {
  if (st != stOk) {
    if (st == dspMsgPathNotFound || st == stPathNotMatched)
      dspErrCouldNotSaveMsg(dspMsgPathNotFound, false, int16_t(st), &first);
    else if (st != stCancelled)
      dspBeep(dspSoundFailure);
    return;
  }
  if (container.kind == tokenKindAlbum) post(appEventObjectChanged, container);
  else post(appEventObjectRemoved, first);
}

}  // namespace

DA amTokenList(const std::vector<Token>& tokens) {
  DA list{};
  if (memInitDA(&list, tokenByteSize, tokens.empty() ? 1 : tokens.size(), false) != stOk) return DA{};
  uint8_t bytes[tokenByteSize];
  for (const Token& t : tokens) {
    tokenToBytes(t, bytes);
    memAppendDA(&list, bytes);
  }
  return list;
}

QMenu* amCollectionsMenu(const Token& t, uint32_t selectedRows) {
  QMenu* m = uiBuildPopup(menuSmartFolderContext);
  if (!m) return nullptr;
  const bool valid = tokenIsValidKind(t);
  if (valid && !tokenIsReadOnly(t)) {
    uiMenuInsertSubmenu(m, 40056, dspLabelMenu(false), qtResource(8299));
    uiMenuCheck(m, dspCmdLabelNone + uint32_t(std::max(tokenGetLabel(t), 0)), true);
  }
  switch (t.kind) {
    case tokenKindAlbumGroup:
    case tokenKindSmartGroup:
      uiMenuGreyAll(m, {40041, 40056, 40089, 40136});
      uiMenuGreyAll(m, {40007, 40010}, isRootGroup(t));
      uiMenuRemoveAll(m, {40066, 40059, 40095});
      if (tokenCompare(t, tokenSpecial(tokenSpecialSmartFolders)) != 0) uiMenuRemoveAll(m, {40155});
      uiMenuRemoveAll(m, {t.kind == tokenKindAlbumGroup ? 40116u : 40117u});
      break;
    case tokenKindAlbum:
      uiMenuGreyAll(m, {40056}, !sfAlbumIsLoaded(t));
      uiMenuGreyAll(m, {40089}, !sfAlbumIsChanged(t));
      uiMenuRemoveAll(m, {40059, 40116, 40155});
      break;
    case tokenKindSmartFolder: {
      const wmWinInfo find = wmGetWinInfo(0, paneFind, nullptr, 0, 0);
      uiMenuGreyAll(m, {40056}, !(find.windowNumber && tokenCompare(find.token, t) == 0));
      uiMenuGreyAll(m, {40089});
      uiMenuRemoveAll(m, {40066, 40095, 40117, 40155});
      break;
    }
    default:
      break;
  }
  uiMenuGreyAll(m, {40041});
  if (!valid) {
    uiMenuGreyAll(m, {40014, 40015, 40007, 40136, 40010, 40095});
    uiMenuRemoveAll(m, {40059, 40066});
  }
  if (selectedRows > 1) uiMenuGreyAll(m, {40015, 40014, 40059, 40007, 40136, 40095, 40066});
  return m;
}

QMenu* amTreeMenu(const Token& t) {
  QMenu* m = uiBuildPopup(menuItemContext);
  if (!m) return nullptr;
  const bool valid = tokenIsValidKind(t);
  const bool readOnly = valid && tokenIsReadOnly(t);
  if (valid && !readOnly) {
    uiMenuInsertSubmenu(m, 40020, dspLabelMenu(false), qtResource(8299));
    uiMenuCheck(m, dspCmdLabelNone + uint32_t(std::max(tokenGetLabel(t), 0)), true);
  }
  tlvReplaceCopyItem(m, t);
  if (t.kind == tokenKindItem && !tokenIsReadOnly(Token{tokenKindCatalog, t.id1, t.id2, 0xFFFFFFFFu, 0})) {
    QAction* item = uiMenuFind(m, 40010);
    const QString title = item ? item->text() : QString();
    QMenu* del = dspMenuOfModel(dspDeleteMenu(true, false, false, false), title, m);
    del->setObjectName(QStringLiteral("deleteMenu"));
    uiMenuInsertSubmenu(m, 40010, del, title);
    uiMenuRemove(m, 40010);
  }
  // No view modes, parent or placeholder in a tree.
  if (QAction* parent = uiMenuFind(m, 40027)) {
    const QList<QAction*> actions = m->actions();
    const qsizetype at = actions.indexOf(parent);
    for (qsizetype i = at - 1; i >= 0 && i >= at - 2; --i)
      if (actions[i]->menu() || actions[i]->isSeparator()) {
        m->removeAction(actions[i]);
        if (!actions[i]->menu()) delete actions[i];
      }
    uiMenuRemove(m, 40027);
  }
  uiMenuRemoveAll(m, {40050, 65115});
  if (!tokenHasAttribute(t, attrArchive)) uiMenuRemoveAll(m, {40102});
  bool find = false;
  switch (t.kind) {
    case tokenKindCatFolder:
      uiMenuGreyAll(m, {40015, 40118, 40035, 40108});
      if (t.id1 == 0) {
        uiMenuGreyAll(m, {40007, 40010, 40036});
        uiMenuRemoveAll(m, {40108});
        const int32_t at = uMenuItemPos(m, 40005);
        if (at >= 0) {
          uMenuInsert(m, at, 0, strBlock{}, false);
          uMenuInsert(m, at, 40167, strFromResource(9191), true);
          if (QAction* sort = uiMenuFind(m, 40167)) {
            sort->setCheckable(true);
            sort->setChecked(optGetBool(prfSortTreeView));
          }
        }
      }
      break;
    case tokenKindCatalog: {
      uiMenuGreyAll(m, {40015});
      if (tokenIsAudioCD(t)) uiMenuGreyAll(m, {40014});
      if (const int32_t at = uMenuItemPos(m, 40035); at >= 0) uMenuInsert(m, at, 40123, strFromResource(8967), true);
      if (const int32_t at = uMenuItemPos(m, 40118); at >= 0) uMenuInsert(m, at, 44351, strFromResource(8968), true);
      uiMenuRemoveAll(m, {40108});
      uiMenuGreyAll(m, {40035}, !dbCatOptionBit(t.id2, catOptFileCheck));
      find = true;
      break;
    }
    case tokenKindItem:
      uiMenuGreyAll(m, {40005, 40020, 40118, 39921, 40035});
      uiMenuGreyAll(m, {40010, 40126, 40012, 40108}, false);
      if (!(dbItemFlags(t.id2, t.id3) & itemFlagInArchive)) {
        if (dbCatOptionBit(t.id2, catOptFileCheck)) uiMenuGreyAll(m, {40035}, false);
        else uiMenuRemoveAll(m, {40035});
      }
      find = true;
      break;
    case tokenKindAlbum:
    case tokenKindSmartFolder:
      uiMenuRemoveAll(m, {40005, 40035});
      uiMenuGreyAll(m, {40010, 40020, 40118, 39921});
      break;
    default:
      break;
  }
  if (find) tlvInsertFindMenu(m, t, true, false);
  uiMenuRemoveAll(m, {40041, 40048, 40051, 40011, 40124, 40098});
  if (QAction* all = uiMenuFind(m, 40040)) {
    const QList<QAction*> actions = m->actions();
    const qsizetype at = actions.indexOf(all);
    if (at > 0 && actions[at - 1]->isSeparator()) {
      m->removeAction(actions[at - 1]);
      delete actions[at - 1];
    }
    uiMenuRemove(m, 40040);
  }
  if (readOnly) {
    uiMenuGreyAll(m, {40010, 40126, 40005, 40007, 40020, 40118});
    if (t.kind != tokenKindCatalog) uiMenuGreyAll(m, {40012});
  }
  if (!valid) {
    uiMenuGreyAll(m, {40009, 40015, 40014, 39921, 40007, 40020, 44351, 40118, 40010, 40126, 40012, 40036});
    uiMenuRemoveAll(m, {40035, 40108});
  }
  return m;
}

uint8_t amTokenCommand(uint32_t paneId, uint32_t command, const tlvSelection& selection, uint32_t viewId) {
  const Token t = selection.first;
  if (command >= 1100 && command <= 1116) {
    if (!tokenIsValidKind(t)) return 0;
    tokenSetLabel(t, int32_t(command - 1100));
    return 1;
  }
  switch (command) {
    case 40005: {  // "New Catalog &Folder"
      if (t.kind != tokenKindCatFolder && t.kind != tokenKindCatalog) return 0;
      Token place = t;
      uint32_t id = 0;
      dbNewCatFld(&place, &id);
      return 1;
    }
    case 40007:  // "&Rename"
      return rename(paneId, t, viewId);
    case 40010:  // "&Delete"
      return tokenIsValidKind(t) ? deleteToken(t, selection) : 0;
    case 40012: {  // "&Export Item(s)..."
      if (!tokenIsValidKind(t)) return 0;
      DA list = amTokenList({t});
      const Token parent = tokenParent(t);
      expExport(&list, &parent, 0, false, nullptr);
      memFreeDA(&list);
      return 1;
    }
    case cmdShowInExplorer:
    case cmdOpen:
    case cmdOpenWith:
      return tokenIsValidKind(t) ? open(command, t, selection) : 0;
    case 40020:  // "&Update"
      if (t.kind == tokenKindCatalog)
        AupdCat(t.id2, false, false, false, scnSettingsAsPrefs, scnAskAsPrefs, true, false);
      else if (t.kind == tokenKindCatFolder)
        scnUpdateCatFolder(t.id1, false, 0, false, false, false, scnSettingsAsPrefs, nullptr);
      else
        return 0;
      return 1;
    case 40056: {  // "&Save"
      if (t.kind != tokenKindAlbum && t.kind != tokenKindSmartFolder) return 0;
      const statusCode st = sfSaveToken(t, false);
      if (st != stOk) logErr(st, LOGSRC, __LINE__, t.id2);
      post(appEventObjectChanged, t);
      return 1;
    }
    case 40057: {  // "Create New S&martFolder"
      Token place = t;
      return amNewSmartFolder(place, nullptr, nullptr);
    }
    case 40058: {  // "Create New &Album"
      Token place = t;
      return amNewAlbum(place, nullptr, nullptr);
    }
    case 40089:  // "Discard &Changes"
      if (t.kind != tokenKindAlbum) return 0;
      sfReloadAlbum(t);
      post(appEventObjectChanged, t);
      return 1;
    case 40116:  // "New Smart&Folder Group"
    case 40117: {  // "New Album &Group"
      Token place = t;
      return amNewGroup(place, command == 40117 ? tokenKindAlbumGroup : tokenKindSmartGroup);
    }
    case 40036: {  // "Copy &Item(s) to..."
      if (!tokenIsValidKind(t)) return 0;
      strBlock destination{};
      dspCopyTokensToFolder(nullptr, t, &destination, nullptr, false);
      memFreeDA(&destination);
      return 1;
    }
    case 40118:  // "Aut&oUpdate...": the catalog listed and selected in the window
      if (t.kind != tokenKindCatalog) return 0;
      return mainAutoUpdateToken(t);
    case 40136: {  // "&Duplicate"
      if (t.kind != tokenKindAlbum && t.kind != tokenKindSmartFolder) return 0;
      Token copy{};
      amDuplicateCollection(t, &copy, true);
      post(appEventObjectAdded, copy);
      return 1;
    }
    case 44351:  // "Edit stored catalog settings"
      if (t.kind != tokenKindCatalog) return 0;
      aupdEditStoredSettings(t);
      return 1;
    case 40123: {  // "Show catalog file"
      if (t.kind != tokenKindCatalog) return 0;
      strBlock path = dbCatDisplayName(t.id2);
      if (strLength(path)) drveShellOpenPath(path, true);
      memFreeDA(&path);
      return 1;
    }
    case 40125:  // "Remove from found items"
      if (t.kind != tokenKindFoundItem) return 0;
      fndeRemoveHit(t.id2, t);
      return 1;
    case 40155:  // "Provide default SmartFolders"
      sfCreateDefaultSmartFolders();
      return 1;
    case 45301:  // the Find submenu's folder searches
    case 45302:
    case 45303:
    case 45304:
    case 45305:
    case 45306:
    case 45307:
      return mainFindInFolder(uint16_t(command), t, selection.tokens.size() > 1 ? &selection.tokens : nullptr);
    case 40167:  // "Sort Library alphabetically"
      optSetBool(prfSortTreeView, optGetBool(prfSortTreeView) ? 0 : 1);
      mainPostMessage(appEventRefreshViews, nullptr, 0);
      return 0;
    default:
      if (amIsFindSimilarCommand(command)) {
        DA list = amTokenList(tokensOf(selection));
        amFindSimilar(t, command, selection.count > 1 ? &list : nullptr);
        memFreeDA(&list);
        return 1;
      }
      if (amIsCopyCommand(command)) return amCopyCommand(t, command, selection.count > 1 ? selection.tokens : std::vector<Token>{});
      return 0;
  }
}

uint8_t amListCommand(uint32_t paneId, uint32_t command, const tlvSelection& selection, const Token& parent,
                      uint32_t viewId) {
  const Token first = selection.first;
  Token normal = first;
  const Token n = tokenNormalize(normal, true);
  if (n.kind) normal = n;
  switch (command) {
    case 40005:
    case 40107:
    case 40020:
    case 40118:
    case 40123:
      return amTokenCommand(paneId, command == 40107 ? 40005 : command, selection, viewId);
    case 40011:  // "Show &Item in Catalog"
      if (!tokenIsValidKind(normal)) return 0;
      amShowToken(normal, false, true);
      return 1;
    case 40012:
    case 40013: {  // "&Export Item(s)..."
      if (selection.tokens.empty()) return 0;
      DA list = amTokenList(selection.tokens);
      expExport(&list, &parent, 0, false, nullptr);
      memFreeDA(&list);
      return 1;
    }
    case cmdShowInExplorer:
    case cmdOpen:
    case cmdOpenWith:
      return tokenIsValidKind(first) ? mainOpenTokens(uint16_t(command), first, selection.tokens) : 0;
    case 40050: {  // "Save As &New Album": the selection in a new album of the root group
      if (selection.tokens.empty()) return 0;
      DA list = amTokenList(selection.tokens);
      Token root = tokenSpecial(tokenSpecialAlbums);
      amNewAlbum(root, &list, nullptr);
      memFreeDA(&list);
      return 1;
    }
    case 40034:    // "Show in Google Earth": one token there, else as KMZ
    case 40039: {  // "Export as KMZ"
      if (selection.tokens.empty()) return 0;
      if (command == 40034 && selection.tokens.size() == 1) {
        gpsShowInGoogleEarth(first);
        return 1;
      }
      DA list = amTokenList(selection.tokens);
      gpsKmzExport(&list, command == 40034 ? 1 : 2);
      memFreeDA(&list);
      return 1;
    }
    case 40042:  // "Show in RorOdoved Map"
      if (selection.tokens.size() != 1) return 0;
      wmShowPane(paneRorOdoved, true, true);
      return 1;
    case 40010:    // "Delete from catalog"
    case 40125:    // "Remove from found items"
    case 40126:    // "Delete from catalog and volume"
    case 40127: {  // "Remove from album"
      const statusCode st = amDeleteTokens(command, first, selection.tokens, parent, viewId);
      deleteReported(st, first, parent);
      return 1;
    }
    case 41140:  // the duplicate search's clean-ups in the Delete popup
    case 41141:
    case 41142:
      amFindToolsCommand(command, viewId);
      return 1;
    case 40036: {  // "Copy &Item(s) to..."
      if (selection.tokens.empty()) return 1;
      DA list = amTokenList(selection.tokens);
      strBlock destination{};
      dspCopyTokensToFolder(&list, first, &destination, nullptr, false);
      memFreeDA(&destination);
      memFreeDA(&list);
      return 1;
    }
    case 40090:  // "GeoTag with current mapInspector location": the map pane holds none
      return 1;
    case 44000: {  // "Copy Geotag": the location the selected items share
      DA list = amTokenList(selection.tokens);
      const bool copied = amCopyTokensGps(&list);
      memFreeDA(&list);
      return copied ? 1 : 0;
    }
    case 44001: {  // "Paste Geotag"
      DA list = amTokenList(selection.tokens);
      const bool pasted = amPasteGpsToTokens(&list);
      memFreeDA(&list);
      return pasted ? 1 : 0;
    }
    case 44351:  // "Edit stored catalog settings"
      if (normal.kind == tokenKindCatalog) aupdEditStoredSettings(normal);
      return 1;
    case 40129:
    case 40130:
    case 40147:
    case 40148:
    case 40149:
    case 40150:
    case 40132:
    case 40178:
    case 40047:  // the geotag popup's writes and removal
    case 40052:
    case 44016:
    case 47421:  // "Repair file metadata"
    case 45333:  // the Rating popup
    case 45334:
    case 45335:
    case 45336:
    case 45337:
    case 45338:
      // The main menu's commands on the active view's selection, which the
      // right click made this list's.
      if (viewId) wmActivateView(viewId);
      return mainOnCommand(uint16_t(command));
    default:
      if (command >= 1100 && command <= 1116) {
        for (const Token& t : selection.tokens) tokenSetLabel(t, int32_t(command - 1100));
        return 1;
      }
      if (command >= cmdFindInFolderFirst && command <= cmdFindInFolderLast)
        return mainFindInFolder(uint16_t(command), first, selection.tokens.size() > 1 ? &selection.tokens : nullptr);
      if (amIsFindSimilarCommand(command)) {
        DA list = amTokenList(selection.tokens);
        amFindSimilar(first, command, &list);
        memFreeDA(&list);
        return 1;
      }
      if (amIsCopyCommand(command)) return amCopyCommand(first, command, selection.tokens);
      return 0;
  }
}

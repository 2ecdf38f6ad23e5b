/*
 * Carries out the commands of the trees and item lists on tokens, and fits the trees' context
 * menus to the token clicked. amRegisterTokenCommands hands one command table per context to the
 * action layer; actRun then brings a command to its handler with an actTarget naming pane, view,
 * parent and selection. Tree handlers mostly work on the first selected token, list handlers on
 * the whole selection, and liTree passes some list commands on to the tree's. What depends on the
 * kind of a token stands in tokenKindColumns tables, where a kind without an entry gives a null
 * function. Token lists for other modules are packed into DA blocks, which the handler frees after
 * the call.
 */
#include "app/tokenCommands.h"

#include <QMenu>
#include <algorithm>
#include <vector>

#include "app/appManager.h"
#include "app/listOpen.h"
#include "views/token/tokenListView.h"
#include "app/appPoster.h"
#include "app/clipboard.h"
#include "app/collectionCommands.h"
#include "app/copyToFolder.h"
#include "app/copyCommands.h"
#include "app/fileChanges.h"
#include "app/findSimilar.h"
#include "app/findTools.h"
#include "app/mainAutoUpdate.h"
#include "app/mainFind.h"
#include "app/mainMap.h"
#include "app/menuBitmaps.h"
#include "app/mainWindow.h"
#include "catalogmedia/itemPositions.h"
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
#include "database/tokenKinds.h"
#include "exchange/exportEntry.h"
#include "frame/mainMenu/mainMenu.h"
#include "frame/menus/columnEditMenus.h"
#include "frame/submenus/submenus.h"
#include "generatorlink/writeback/writeBack.h"
#include "inspector/ispSave.h"
#include "prefs/optionIds.h"
#include "readers/image/gpsEarth.h"
#include "catalogmedia/gpsKmz.h"
#include "prefs/options.h"
#include "resources/commandIds.h"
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
#include "uiservices/actions.h"
#include "system/uiServices.h"

namespace {

// Rests on the order of the kind constants: a kind inserted between tokenKindAlbumGroup and
// tokenKindSmartFolder would count as a collection too.
bool isCollection(const Token& t) { return t.kind >= tokenKindAlbumGroup && t.kind <= tokenKindSmartFolder; }

// True for the two special tokens only; a group made by the user compares unequal to both.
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
  // A viewId that has a tree record wins over the pane, also for collections. wmPaneViewId can
  // answer below 0, hence the signed 64-bit variable; the record is checked again because the
  // pane's view need not be a tree.
  int64_t tree = viewId && ttvRecordOf(viewId) ? int64_t(viewId) : wmPaneViewId(paneId);
  if (tree < 0 || !ttvRecordOf(uint32_t(tree))) return 0;
  return ttvEditLabel(uint32_t(tree), t) == stOk ? 1 : 0;
}

// A collection, or the selected ones when several are.
statusCode deleteCollections(const Token& t, const tlvSelection& s) {
  // With fewer than two rows the token itself is deleted, so it works for a selection whose token
  // list is empty.
  return amDeleteCollections(s.count < 2 ? std::vector<Token>{t} : tokensOf(s));
}

// The delete column of the kind table: how a token of the kind is deleted;
// other kinds are not.
struct deleteColumn {
  statusCode (*remove)(const Token& t, const tlvSelection& s);
};
// Groups are deleted one at a time, whatever else is selected; albums and smart folders go through
// deleteCollections, which takes the whole selection.
constexpr tokenKindColumns<deleteColumn> kDeletes{
    {{tokenKindCatFolder}, {[](const Token& t, const tlvSelection&) { return dbDeleteCatFld(t.id1, true, true); }}},
    {{tokenKindCatalog}, {[](const Token& t, const tlvSelection&) { return dbDeleteCatalog(t.id2, true, false); }}},
    {{tokenKindItem},
     {[](const Token& t, const tlvSelection&) {
       const statusCode st = dbDeleteItemFile(t.id2, t.id3, false, optGetBool(prfConfirmDeletion));
       // The missing path is named here, with the token at hand, because deleteToken does not pass
       // a failure's status on.
       if (st == dspMsgPathNotFound || st == stPathNotMatched)
         dspErrCouldNotSaveMsg(dspMsgPathNotFound, false, int16_t(st), &t);
       return st;
     }}},
    {{tokenKindFoundItem}, {[](const Token& t, const tlvSelection&) { return fndeRemoveHit(t.id2, t); }}},
    {{tokenKindAlbumGroup, tokenKindSmartGroup}, {[](const Token& t, const tlvSelection&) { return amDeleteCollections({t}); }}},
    {{tokenKindAlbum, tokenKindSmartFolder}, {deleteCollections}},
};

// Answers 1 whatever the outcome, so a function in kDeletes has to report its own failures.
uint8_t deleteToken(const Token& t, const tlvSelection& s) {
  const auto remove = kDeletes.of(t).remove;
  const statusCode st = remove ? remove(t, s) : stOk;
  if (st == stOk) logToken("deleted token:", &t, LOGSRC, __LINE__);
  return 1;
}

uint8_t open(uint32_t command, const Token& t, const tlvSelection& s) {
  if (command == cmdOpen && isCollection(t)) {
    // Selected in the collections tree, which shows it in the item list; a
    // node that is selected already shows it again.
    const int64_t tree = wmPaneViewId(paneCollections);
    // A missing tree has a negative id and counts as not selected. Without a tree, or when the
    // node can't be selected, the code falls through to amShowTokenInList, so the collection is
    // shown in these cases too.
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
  // Deleting from an album's list changes what the album holds, so the album is announced as
  // changed. Elsewhere the first token is announced as removed.
  if (container.kind == tokenKindAlbum) post(appEventObjectChanged, container);
  else post(appEventObjectRemoved, first);
}

}  // namespace

// Packs the tokens as records of tokenByteSize bytes into a block that the caller has to free with
// memFreeDA. An empty vector gives a block set up for one record but holding none; if the block
// can't be set up, an empty DA comes back.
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

namespace {

// The collections menu's column of the kind table: what a group, an album
// or a smart folder greys or leaves out of its menu.
struct collectionsMenuColumn {
  void (*fit)(QMenu* m, const Token& t);
};
constexpr tokenKindColumns<collectionsMenuColumn> kCollectionsMenus{
    {{tokenKindAlbumGroup, tokenKindSmartGroup},
     {[](QMenu* m, const Token& t) {
       uiMenuGreyAll(m, {40041, 40056, 40089, 40136});
       // The third argument is the state: true greys the items and false enables them again. So
       // these two are enabled for any group but the two at the top.
       uiMenuGreyAll(m, {40007, 40010}, isRootGroup(t));
       uiMenuRemoveAll(m, {40066, 40059, 40095});
       if (tokenCompare(t, tokenSpecial(tokenSpecialSmartFolders)) != 0) uiMenuRemoveAll(m, {40155});
       // An album group loses 40116, a smart group 40117.
       uiMenuRemoveAll(m, {t.kind == tokenKindAlbumGroup ? 40116u : 40117u});
     }}},
    {{tokenKindAlbum},
     {[](QMenu* m, const Token& t) {
       uiMenuGreyAll(m, {40056}, !sfAlbumIsLoaded(t));
       uiMenuGreyAll(m, {40089}, !sfAlbumIsChanged(t));
       uiMenuRemoveAll(m, {40059, 40116, 40155});
     }}},
    {{tokenKindSmartFolder},
     {[](QMenu* m, const Token& t) {
       const wmWinInfo find = wmGetWinInfo(0, paneFind, nullptr, 0, 0);
       // Enabled only while the find pane has a window and that window shows this very smart
       // folder.
       uiMenuGreyAll(m, {40056}, !(find.windowNumber && tokenCompare(find.token, t) == 0));
       uiMenuGreyAll(m, {40089});
       uiMenuRemoveAll(m, {40066, 40095, 40117, 40155});
     }}},
};

// The collections' menu fitted to the token and the number of selected rows.
void fitCollectionsMenu(QMenu* m, const Token& t, uint64_t selectedRows) {
  const bool valid = tokenIsValidKind(t);
  // Validity is tested before tokenIsReadOnly is asked. A read-only token gets no label submenu at
  // all.
  if (valid && !tokenIsReadOnly(t)) {
    uiMenuInsertSubmenu(m, 40056, dspLabelMenu(false), qtResource(8299));
    // Label commands count up from dspCmdLabelNone, so label 3 checks dspCmdLabelNone + 3. A
    // negative answer is raised to 0, so -1 checks dspCmdLabelNone itself.
    uiMenuCheck(m, dspCmdLabelNone + uint32_t(std::max(tokenGetLabel(t), 0)), true);
  }
  // The kind's entry has to run before the greying below, because it also enables items. For a
  // group below the top it enables 40007; with two rows selected the last line greys it again. In
  // the other order it would stay enabled.
  if (const auto fit = kCollectionsMenus.of(t).fit) fit(m, t);
  uiMenuGreyAll(m, {40041});
  if (!valid) {
    uiMenuGreyAll(m, {40014, 40015, 40007, 40136, 40010, 40095});
    uiMenuRemoveAll(m, {40059, 40066});
  }
  if (selectedRows > 1) uiMenuGreyAll(m, {40015, 40014, 40059, 40007, 40136, 40095, 40066});
}

// The catalog tree menu's column of the kind table: what a node of the kind
// greys, leaves out or adds to its menu; true where the find submenu goes in.
struct treeMenuColumn {
  bool (*fit)(QMenu* m, const Token& t);
};
constexpr tokenKindColumns<treeMenuColumn> kTreeMenus{
    {{tokenKindCatFolder},
     {[](QMenu* m, const Token& t) {
       uiMenuGreyAll(m, {40015, 40118, 40035, 40108});
       // The folder with id1 0 gets more: further items greyed and the sort switch added. Other
       // folders are finished here.
       if (t.id1 != 0) return false;
       uiMenuGreyAll(m, {40007, 40010, 40036});
       uiMenuRemoveAll(m, {40108});
       const int32_t at = uMenuItemPos(m, 40005);
       if (at >= 0) {
         // Both entries go in at the same position, the blank one first, so 40167 ends up above
         // it.
         uMenuInsert(m, at, 0, strBlock{}, false);
         uMenuInsert(m, at, 40167, strFromResource(9191), true);
         if (QAction* sort = uiMenuFind(m, 40167)) {
           sort->setCheckable(true);
           // Shows the option that trSortTree flips.
           sort->setChecked(optGetBool(prfSortTreeView));
         }
       }
       return false;
     }}},
    {{tokenKindCatalog},
     {[](QMenu* m, const Token& t) {
       uiMenuGreyAll(m, {40015});
       if (tokenIsAudioCD(t)) uiMenuGreyAll(m, {40014});
       if (const int32_t at = uMenuItemPos(m, 40035); at >= 0) uMenuInsert(m, at, 40123, strFromResource(8967), true);
       // Looked up anew and not reckoned from the first position, since the insertion above may
       // have moved this item.
       if (const int32_t at = uMenuItemPos(m, 40118); at >= 0) uMenuInsert(m, at, 44351, strFromResource(8968), true);
       uiMenuRemoveAll(m, {40108});
       uiMenuGreyAll(m, {40035}, !dbCatOptionBit(t.id2, catOptFileCheck));
       return true;
     }}},
    {{tokenKindItem},
     {[](QMenu* m, const Token& t) {
       // The order of these steps matters for 40035. It is greyed first; for an item outside an
       // archive it is then enabled if the catalog has catOptFileCheck, or removed if not. For an
       // item inside an archive it stays greyed.
       uiMenuGreyAll(m, {40005, 40020, 40118, 39921, 40035});
       uiMenuGreyAll(m, {40010, 40126, 40012, 40108}, false);
       if (!(dbItemFlags(t.id2, t.id3) & itemFlagInArchive)) {
         if (dbCatOptionBit(t.id2, catOptFileCheck)) uiMenuGreyAll(m, {40035}, false);
         else uiMenuRemoveAll(m, {40035});
       }
       return true;
     }}},
    {{tokenKindAlbum, tokenKindSmartFolder},
     {[](QMenu* m, const Token&) {
       uiMenuRemoveAll(m, {40005, 40035});
       uiMenuGreyAll(m, {40010, 40020, 40118, 39921});
       return false;
     }}},
};

// The catalog tree's menu fitted to the node's token.
void fitTreeMenu(QMenu* m, const Token& t) {
  const bool valid = tokenIsValidKind(t);
  const bool readOnly = valid && tokenIsReadOnly(t);
  if (valid && !readOnly) {
    uiMenuInsertSubmenu(m, 40020, dspLabelMenu(false), qtResource(8299));
    uiMenuCheck(m, dspCmdLabelNone + uint32_t(std::max(tokenGetLabel(t), 0)), true);
  }
  tlvReplaceCopyItem(m, t);
  // The item's delete entry becomes a submenu unless its catalog is read-only. The catalog's token
  // is built from the item's id1 and id2, as the item's own token does not answer for the catalog.
  if (t.kind == tokenKindItem && !tokenIsReadOnly(Token{tokenKindCatalog, t.id1, t.id2, 0xFFFFFFFFu, 0})) {
    QAction* item = uiMenuFind(m, 40010);
    const QString title = item ? item->text() : QString();
    QMenu* del = dspMenuOfModel(dspDeleteMenu(true, false, false, false), title, m);
    del->setObjectName(QStringLiteral("deleteMenu"));
    // Inserted while 40010 is still in the menu, because that item marks the place; its title was
    // read beforehand for the same reason. Removing it first would leave nothing to insert at.
    uiMenuInsertSubmenu(m, 40010, del, title);
    uiMenuRemove(m, 40010);
  }
  // No view modes, parent or placeholder in a tree.
  if (QAction* parent = uiMenuFind(m, 40027)) {
    // A copy of the list, so the removals below don't shift the indexes. With the parent entry at
    // 5, the entries 4 and 3 are looked at, and each goes only if it is a submenu or a separator.
    const QList<QAction*> actions = m->actions();
    const qsizetype at = actions.indexOf(parent);
    for (qsizetype i = at - 1; i >= 0 && i >= at - 2; --i)
      if (actions[i]->menu() || actions[i]->isSeparator()) {
        m->removeAction(actions[i]);
        // removeAction only takes the action out of the menu. A separator is deleted here; the
        // action of a submenu belongs to that submenu and is left to it.
        if (!actions[i]->menu()) delete actions[i];
      }
    uiMenuRemove(m, 40027);
  }
  uiMenuRemoveAll(m, {40050, 65115});
  if (!tokenHasAttribute(t, attrArchive)) uiMenuRemoveAll(m, {40102});
  // Runs before the greying for read-only and invalid tokens further down, because entries may
  // enable items. For a read-only item the entry enables 40126 and the block below greys it again;
  // swapped, the item would offer it.
  const auto fit = kTreeMenus.of(t).fit;
  const bool find = fit && fit(m, t);
  mainMenuItemBitmap(m, cmdFindInSelection);
  if (find) tlvInsertFindMenu(m, t, true, false);
  uiMenuRemoveAll(m, {40041, 40048, 40051, 40011, 40124, 40098});
  if (QAction* all = uiMenuFind(m, 40040)) {
    const QList<QAction*> actions = m->actions();
    const qsizetype at = actions.indexOf(all);
    // The separator above 40040 goes with it. The test for more than 0 keeps the index from
    // falling to -1 when 40040 is the first entry.
    if (at > 0 && actions[at - 1]->isSeparator()) {
      m->removeAction(actions[at - 1]);
      delete actions[at - 1];
    }
    uiMenuRemove(m, 40040);
  }
  if (readOnly) {
    uiMenuGreyAll(m, {40010, 40126, 40005, 40007, 40020, 40118});
    // A read-only catalog keeps 40012 as its kind's entry left it; other read-only tokens have it
    // greyed.
    if (t.kind != tokenKindCatalog) uiMenuGreyAll(m, {40012});
  }
  if (!valid) {
    uiMenuGreyAll(m, {40009, 40015, 40014, 39921, 40007, 40020, 44351, 40118, 40010, 40126, 40012, 40036});
    uiMenuRemoveAll(m, {40035, 40108});
  }
}

// The tree context's update: the collections' menu or the catalog tree's.
void fitTreeMenus(uint32_t resource, QMenu* m, const actTarget& target) {
  const tlvSelection& s = amSelectionOf(target);
  // Tested before either menu is fitted, as both functions use the pointer unchecked.
  if (!m) return;
  if (resource == menuSmartFolderContext) fitCollectionsMenu(m, s.first, s.count);
  else if (resource == menuItemContext) fitTreeMenu(m, s.first);
}

// A tree's menu for the token, with that many rows selected.
QMenu* treePopup(uint32_t resource, const Token& t, uint64_t selectedRows) {
  // The fitting is itself registered, as the tree's update in amRegisterTokenCommands, so the
  // registration has to come before the popup is built.
  amRegisterCommands();
  tlvSelection one{};
  one.first = t;
  // Only the number is set and the token list stays empty: fitCollectionsMenu needs no more to
  // grey what doesn't work on several rows. The target holds the address of this local, which ends
  // with the call.
  one.count = selectedRows;
  return actBuildPopup(resource, actTarget{actContext::tree, 0, 0, &one, Token{}});
}

}  // namespace

QMenu* amCollectionsMenu(const Token& t, uint32_t selectedRows) {
  return treePopup(menuSmartFolderContext, t, selectedRows);
}

QMenu* amTreeMenu(const Token& t) { return treePopup(menuItemContext, t, 1); }

namespace {

// The tree's commands on the first selected token (tr) and the list's on
// the selection (li); each answers 1 when it was carried out.
const tlvSelection& selectionOf(const actTarget& a) {
  // Static, so that the reference returned for a target without a selection stays valid after the
  // call.
  static const tlvSelection none{};
  return a.selection ? *a.selection : none;
}
Token firstOf(const actTarget& a) { return selectionOf(a).first; }
// The first token normalised (a found item as its catalog item).
Token normalOf(const actTarget& a) {
  Token normal = firstOf(a);
  const Token n = tokenNormalize(normal, true);
  // A token that can't be normalised (kind 0) is returned as it was, so the caller still has to
  // check its validity.
  return n.kind ? n : normal;
}

uint8_t trLabel(uint32_t command, const actTarget& a) {
  const Token t = firstOf(a);
  if (!tokenIsValidKind(t)) return 0;
  // The label is the distance from the first command: dspCmdLabelNone + 3 sets 3, dspCmdLabelNone
  // itself sets 0.
  tokenSetLabel(t, int32_t(command - dspCmdLabelNone));
  return 1;
}

uint8_t trNewCatalogFolder(uint32_t, const actTarget& a) {
  Token place = firstOf(a);
  // A catalog is accepted as the place as well as a folder; dbNewCatFld gets the token as it is.
  if (place.kind != tokenKindCatFolder && place.kind != tokenKindCatalog) return 0;
  uint32_t id = 0;
  dbNewCatFld(&place, &id);
  return 1;
}

uint8_t trRename(uint32_t, const actTarget& a) { return rename(a.paneId, firstOf(a), a.viewId); }

uint8_t trDelete(uint32_t, const actTarget& a) {
  const Token t = firstOf(a);
  return tokenIsValidKind(t) ? deleteToken(t, selectionOf(a)) : 0;
}

uint8_t trExport(uint32_t, const actTarget& a) {
  const Token t = firstOf(a);
  if (!tokenIsValidKind(t)) return 0;
  // A list of one, even when several rows are selected; liExport is the one that takes them all.
  DA list = amTokenList({t});
  const Token parent = tokenParent(t);
  expExport(&list, &parent, 0, false, nullptr);
  memFreeDA(&list);
  return 1;
}

uint8_t trOpen(uint32_t command, const actTarget& a) {
  const Token t = firstOf(a);
  return tokenIsValidKind(t) ? open(command, t, selectionOf(a)) : 0;
}

uint8_t trUpdate(uint32_t, const actTarget& a) {
  const Token t = firstOf(a);
  if (t.kind == tokenKindCatalog)
    AupdCat(t.id2, false, false, false, scnSettingsAsPrefs, scnAskAsPrefs, true, false);
  else if (t.kind == tokenKindCatFolder)
    scnUpdateCatFolder(t.id1, false, 0, false, false, false, scnSettingsAsPrefs, nullptr);
  else
    return 0;
  return 1;
}

uint8_t trSave(uint32_t, const actTarget& a) {
  const Token t = firstOf(a);
  if (t.kind != tokenKindAlbum && t.kind != tokenKindSmartFolder) return 0;
  const statusCode st = sfSaveToken(t, false);
  if (st != stOk) logErr(st, LOGSRC, __LINE__, t.id2);
  post(appEventObjectChanged, t);
  return 1;
}

uint8_t trNewSmartFolder(uint32_t, const actTarget& a) {
  Token place = firstOf(a);
  return amNewSmartFolder(place, nullptr, nullptr);
}

uint8_t trNewAlbum(uint32_t, const actTarget& a) {
  Token place = firstOf(a);
  return amNewAlbum(place, nullptr, nullptr, true);
}

uint8_t trDiscardChanges(uint32_t, const actTarget& a) {
  const Token t = firstOf(a);
  // Only albums can be put back to their stored state here; a smart folder answers 0.
  if (t.kind != tokenKindAlbum) return 0;
  sfReloadAlbum(t);
  post(appEventObjectChanged, t);
  return 1;
}

uint8_t trNewGroup(uint32_t command, const actTarget& a) {
  Token place = firstOf(a);
  // Serves two commands: cmdNewAlbumGroup makes an album group, and cmdNewSmartFolderGroup, the
  // other one registered for it, a smart group.
  return amNewGroup(place, command == cmdNewAlbumGroup ? tokenKindAlbumGroup : tokenKindSmartGroup);
}

uint8_t trCopyTo(uint32_t, const actTarget& a) {
  const Token t = firstOf(a);
  if (!tokenIsValidKind(t)) return 0;
  strBlock destination{};
  // With a null list the token is all there is to copy; liCopyTo passes its list and the first
  // token.
  dspCopyTokensToFolder(nullptr, t, &destination, nullptr, false);
  memFreeDA(&destination);
  return 1;
}

// "Aut&oUpdate...": the catalog listed and selected in the window.
uint8_t trAutoUpdate(uint32_t, const actTarget& a) {
  const Token t = firstOf(a);
  return t.kind == tokenKindCatalog ? mainAutoUpdateToken(t) : 0;
}

uint8_t trDuplicate(uint32_t, const actTarget& a) {
  const Token t = firstOf(a);
  if (t.kind != tokenKindAlbum && t.kind != tokenKindSmartFolder) return 0;
  // Announced only when the copy was made and loaded; a failure beeps after
  // the copy's own message.
  Token copy{};
  if (amDuplicateCollection(t, &copy, true) == stOk && tokenIsValidKind(copy))
    post(appEventObjectAdded, copy);
  else
    dspBeep(dspSoundFailure);
  return 1;
}

uint8_t trEditStoredSettings(uint32_t, const actTarget& a) {
  const Token t = firstOf(a);
  if (t.kind != tokenKindCatalog) return 0;
  aupdEditStoredSettings(t);
  return 1;
}

uint8_t trShowCatalogFile(uint32_t, const actTarget& a) {
  const Token t = firstOf(a);
  if (t.kind != tokenKindCatalog) return 0;
  strBlock path = dbCatDisplayName(t.id2);
  // An empty path opens nothing, and the command still answers 1.
  if (strLength(path)) drveShellOpenPath(path, true);
  memFreeDA(&path);
  return 1;
}

uint8_t trRemoveFoundItem(uint32_t, const actTarget& a) {
  const Token t = firstOf(a);
  if (t.kind != tokenKindFoundItem) return 0;
  fndeRemoveHit(t.id2, t);
  return 1;
}

uint8_t trDefaultSmartFolders(uint32_t, const actTarget&) {
  sfCreateDefaultSmartFolders();
  return 1;
}

uint8_t trFindInFolder(uint32_t command, const actTarget& a) {
  const tlvSelection& s = selectionOf(a);
  // The list is passed only from two tokens on; a single row goes as the token alone, with a null
  // list. liFindInFolder keeps the same rule.
  return mainFindInFolder(uint16_t(command), s.first, s.tokens.size() > 1 ? &s.tokens : nullptr);
}

// Flips the option that the menu shows as a check mark and asks the views to refresh. The answer
// is 0 although the option was changed, so 0 must not be read as nothing done.
uint8_t trSortTree(uint32_t, const actTarget&) {
  optSetBool(prfSortTreeView, optGetBool(prfSortTreeView) ? 0 : 1);
  mainPostMessage(appEventRefreshViews, nullptr, 0);
  return 0;
}

// Runs the command a second time with the context changed to the tree, so the handler in
// kTreeCommands gets the same pane, view and selection. cmdNewCatalogFolderHere has no entry in
// that table and is therefore turned into cmdNewCatalogFolder. A command added for liTree needs an
// entry there too.
uint8_t liTree(uint32_t command, const actTarget& a) {
  actTarget tree = a;
  tree.context = actContext::tree;
  return actRun(command == cmdNewCatalogFolderHere ? uint32_t(cmdNewCatalogFolder) : command, tree);
}

// "&Update" of several rows: their catalogs and catalog folders one after
// another; one row as the tree updates it.
uint8_t liUpdate(uint32_t command, const actTarget& a) {
  const tlvSelection& s = selectionOf(a);
  if (s.tokens.size() < 2) return liTree(command, a);
  DA list = amTokenList(s.tokens);
  scnUec(&list, false, false, false, false, scnSettingsAsPrefs, nullptr);
  memFreeDA(&list);
  return 1;
}

uint8_t liAutoUpdate(uint32_t, const actTarget& a) { return mainAutoUpdateCatalogs(selectionOf(a).tokens); }

uint8_t liShowInCatalog(uint32_t, const actTarget& a) {
  // Normalised first, so that a row of a search's results leads to the item in its catalog.
  const Token normal = normalOf(a);
  if (!tokenIsValidKind(normal)) return 0;
  amShowToken(normal, false, true);
  return 1;
}

uint8_t liExport(uint32_t, const actTarget& a) {
  const tlvSelection& s = selectionOf(a);
  if (s.tokens.empty()) return 0;
  DA list = amTokenList(s.tokens);
  // The parent comes from the list's target, while trExport works it out from the token.
  expExport(&list, &a.parent, 0, false, nullptr);
  memFreeDA(&list);
  return 1;
}

// "&Open" on one catalog folder, catalog or folder row opens it as a double
// click does (amListOpen); files, and several rows, with their programs.
uint8_t liOpen(uint32_t command, const actTarget& a) {
  const tlvSelection& s = selectionOf(a);
  if (!tokenIsValidKind(s.first)) return 0;
  // The normalised token decides whether the row is a container, but amListOpen gets the selection
  // as it stands.
  if (command == cmdOpen && s.tokens.size() <= 1 && amIsContainerRow(normalOf(a))) {
    // A role given in the target wins. With role 0 the kind is read from the list's record, and a
    // view without a record passes 0 on.
    const tlvRecord* list = a.role ? nullptr : tlvRecordOf(a.viewId);
    return amListOpen(a.paneId, s, a.parent, list ? list->listKind : a.role, a.viewId);
  }
  return mainOpenTokens(uint16_t(command), s.first, s.tokens);
}

// "Save As &New Album": the selection in a new album of the root group.
uint8_t liNewAlbum(uint32_t, const actTarget& a) {
  const tlvSelection& s = selectionOf(a);
  if (s.tokens.empty()) return 0;
  DA list = amTokenList(s.tokens);
  Token root = tokenSpecial(tokenSpecialAlbums);
  amNewAlbum(root, &list, nullptr, false);
  memFreeDA(&list);
  return 1;
}

// "Show in Google Earth": one token there, else as KMZ; "Export as KMZ".
uint8_t liEarth(uint32_t command, const actTarget& a) {
  const tlvSelection& s = selectionOf(a);
  if (s.tokens.empty()) return 0;
  if (command == cmdShowInEarth && s.tokens.size() == 1) {
    gpsShowInGoogleEarth(s.first);
    return 1;
  }
  DA list = amTokenList(s.tokens);
  // Reached with mode 1 when several tokens are to be shown, for instance three rows with
  // cmdShowInEarth, and with mode 2 for cmdExportKmz, also for a single row.
  gpsKmzExport(&list, command == cmdShowInEarth ? 1 : 2);
  memFreeDA(&list);
  return 1;
}

uint8_t liMap(uint32_t, const actTarget& a) {
  // The map is opened for exactly one row; none or several answer 0.
  if (selectionOf(a).tokens.size() != 1) return 0;
  amShowInRorOdoved(selectionOf(a).first);
  return 1;
}

uint8_t liDelete(uint32_t command, const actTarget& a) {
  const tlvSelection& s = selectionOf(a);
  // Several commands end here and amDeleteTokens tells them apart by the command id. The parent is
  // needed twice: for the deletion, and in deleteReported to see whether the rows were in an
  // album.
  const statusCode st = amDeleteTokens(command, s.first, s.tokens, a.parent, a.viewId);
  deleteReported(st, s.first, a.parent);
  return 1;
}

// The duplicate search's clean-ups in the Delete popup.
uint8_t liDuplicateCleanUp(uint32_t command, const actTarget& a) {
  amFindToolsCommand(command, a.viewId);
  return 1;
}

uint8_t liCopyTo(uint32_t, const actTarget& a) {
  const tlvSelection& s = selectionOf(a);
  // An empty selection counts as dealt with: 1, and no copy is started.
  if (s.tokens.empty()) return 1;
  DA list = amTokenList(s.tokens);
  strBlock destination{};
  dspCopyTokensToFolder(&list, s.first, &destination, nullptr, false);
  memFreeDA(&destination);
  memFreeDA(&list);
  return 1;
}

// "Copy Geotag": the location the selected items share; "Paste Geotag".
uint8_t liGeotagClipboard(uint32_t command, const actTarget& a) {
  // An empty selection is not caught here but goes on as an empty list; the answer is what the two
  // clipboard functions report.
  DA list = amTokenList(selectionOf(a).tokens);
  const bool done = command == cmdCopyGeotag ? amCopyTokensGps(&list) : amPasteGpsToTokens(&list);
  memFreeDA(&list);
  return done ? 1 : 0;
}

uint8_t liEditStoredSettings(uint32_t, const actTarget& a) {
  const Token normal = normalOf(a);
  // Other kinds are passed over, yet the answer stays 1; the tree's handler answers 0 for them.
  if (normal.kind == tokenKindCatalog) aupdEditStoredSettings(normal);
  return 1;
}

// The runs that change the selected files: rotations, the metadata read
// again (Shift held: the new preview turned by the file's orientation), the
// repair, the stored records written back and the ratings, on a worker
// behind their progress window; the beep when none could start.
uint8_t liFileChanges(uint32_t command, const actTarget& a) {
  // Shift is read at this moment, so it has to be held when the command is chosen.
  if (amRunFileChanges(selectionOf(a).tokens, command, (uiUp().modifierKeys() & uiKeyShift) != 0) != stOk)
    uiUp().beep(0);
  return 1;
}

// The main menu's commands on the active view's selection, which the right
// click made this list's.
uint8_t liMainMenu(uint32_t command, const actTarget& a) {
  // Has to come first, because mainOnCommand works on the active view and would otherwise take
  // another view's selection. With viewId 0 the active view stays as it is.
  if (a.viewId) wmActivateView(a.viewId);
  return mainOnCommand(uint16_t(command));
}

// "Show Parent": an explorer window shows the parent of its container in
// place; the item list goes up as the main menu's "Up One Level" does. 0
// either way (the list has no step of its own for it).
uint8_t liShowParent(uint32_t command, const actTarget& a) {
  if (a.paneId != paneListExplorer) {
    liMainMenu(command, a);
    return 0;
  }
  Token container = a.parent;
  Token parent = tokenParent(tokenNormalize(container, false));
  // At the top there is no valid parent, and the window keeps what it shows.
  if (tokenIsValidKind(parent)) amShowTokenInWindow(a.paneId, a.viewId, parent);
  return 0;
}

uint8_t liLabel(uint32_t command, const actTarget& a) {
  const tlvSelection& s = selectionOf(a);
  for (const Token& t : s.tokens) tokenSetLabel(t, int32_t(command - dspCmdLabelNone));
  // The inspector shows the labels of several rows from its own copy.
  if (s.tokens.size() > 1) ispRefresh(false);
  return 1;
}

uint8_t liFindInFolder(uint32_t command, const actTarget& a) {
  const tlvSelection& s = selectionOf(a);
  return mainFindInFolder(uint16_t(command), s.first, s.tokens.size() > 1 ? &s.tokens : nullptr);
}

uint8_t trNewWindow(uint32_t, const actTarget& a) { return amShowInNewWindow(selectionOf(a).first); }

// Each row gives a command, the last command of a range or 0 for a single one, the action's name
// and the handler. Handlers shared by several rows, such as trOpen and trNewGroup, tell the
// commands apart by the id they are passed.
constexpr actCommand kTreeCommands[] = {
    {dspCmdLabelNone, dspCmdLabelNone + 16, "item.label", trLabel},
    {cmdNewCatalogFolder, 0, "catalog.newFolder", trNewCatalogFolder},
    {cmdRename, 0, "edit.rename", trRename},
    {cmdDelete, 0, "edit.delete", trDelete},
    {cmdExport, 0, "file.export", trExport},
    {cmdShowInExplorer, 0, "item.showInFileManager", trOpen},
    {cmdOpen, 0, "item.open", trOpen},
    {cmdOpenWith, 0, "item.openWith", trOpen},
    {cmdUpdate, 0, "catalog.update", trUpdate},
    {cmdSaveCollection, 0, "collections.save", trSave},
    {cmdNewSmartFolder, 0, "collections.newSmartFolder", trNewSmartFolder},
    {cmdNewAlbum, 0, "collections.newAlbum", trNewAlbum},
    {cmdDiscardChanges, 0, "collections.discardChanges", trDiscardChanges},
    {cmdNewSmartFolderGroup, 0, "collections.newSmartFolderGroup", trNewGroup},
    {cmdNewAlbumGroup, 0, "collections.newAlbumGroup", trNewGroup},
    {cmdCopyItemsTo, 0, "item.copyTo", trCopyTo},
    {cmdAutoUpdateCatalog, 0, "catalog.autoUpdate", trAutoUpdate},
    {cmdDuplicateCollection, 0, "collections.duplicate", trDuplicate},
    {cmdEditStoredSettings, 0, "catalog.editStoredSettings", trEditStoredSettings},
    {cmdShowCatalogFile, 0, "catalog.showFile", trShowCatalogFile},
    {cmdRemoveFoundItem, 0, "find.removeFoundItem", trRemoveFoundItem},
    {cmdDefaultSmartFolders, 0, "collections.defaultSmartFolders", trDefaultSmartFolders},
    {cmdFindInFolderFirst, cmdFindInFolderLast, "find.inFolder", trFindInFolder},
    {cmdSortTree, 0, "view.sortTree", trSortTree},
    {cmdShowInNewWindow, 0, "view.newWindow", trNewWindow},
    {cmdGoUp, 0, "view.history", liMainMenu},
};

// The ranges rest on the numeric order of the command ids: an id placed between two ends goes to
// that row's handler. The rating row covers six commands, cmdRatingFirst to cmdRatingFirst + 5.
// Rows with liTree depend on an entry in kTreeCommands.
constexpr actCommand kListCommands[] = {
    {cmdNewCatalogFolder, 0, "catalog.newFolder", liTree},
    {cmdNewCatalogFolderHere, 0, "catalog.newFolder", liTree},
    {cmdUpdate, 0, "catalog.update", liUpdate},
    {cmdAutoUpdateCatalog, 0, "catalog.autoUpdate", liAutoUpdate},
    {cmdShowCatalogFile, 0, "catalog.showFile", liTree},
    {cmdShowInCatalog, 0, "item.showInCatalog", liShowInCatalog},
    {cmdExport, 0, "file.export", liExport},
    {cmdExportFound, 0, "file.export", liExport},
    {cmdShowInExplorer, 0, "item.showInFileManager", liOpen},
    {cmdOpen, 0, "item.open", liOpen},
    {cmdOpenWith, 0, "item.openWith", liOpen},
    {cmdSaveAsNewAlbum, 0, "collections.saveAsNewAlbum", liNewAlbum},
    {cmdShowInEarth, 0, "item.showInEarth", liEarth},
    {cmdExportKmz, 0, "item.exportKmz", liEarth},
    {cmdShowInMap, 0, "item.showInMap", liMap},
    {cmdDelete, 0, "edit.delete", liDelete},
    {cmdRemoveFoundItem, cmdDeleteWithFiles, "edit.delete", liDelete},
    {cmdRemoveFromAlbum, 0, "edit.removeFromAlbum", liDelete},
    {cmdDeleteWithDuplicates, cmdDeleteUniques, "duplicates.cleanUp", liDuplicateCleanUp},
    {cmdCopyItemsTo, 0, "item.copyTo", liCopyTo},
    {cmdGeotagFromMapInspector, 0, "item.geotagFromMapInspector", liMainMenu},
    {cmdCopyGeotag, cmdPasteGeotag, "item.geotagClipboard", liGeotagClipboard},
    {cmdEditStoredSettings, 0, "catalog.editStoredSettings", liEditStoredSettings},
    {amRotateRight, amRotateLeft, "item.rotate", liFileChanges},
    {amRotate180, amResetRotation, "item.rotate", liFileChanges},
    {cmdUpdateItemMetadata, 0, "item.updateMetadata", liFileChanges},
    {cmdWriteMetadataBack, 0, "item.writeMetadataBack", liFileChanges},
    {cmdGeotagEarthView, 0, "item.geotagFromEarth", liMainMenu},
    {cmdGeotagMapWindow, 0, "item.geotagFromMap", liMainMenu},
    {cmdRemoveGeotag, 0, "item.removeGeotag", liMainMenu},
    {cmdRepairFileMetadata, 0, "item.repairMetadata", liFileChanges},
    {cmdExportPhotos, 0, "item.exportPhotos", liMainMenu},
    {cmdRatingFirst, cmdRatingFirst + 5, "item.rating", liFileChanges},
    {dspCmdLabelNone, dspCmdLabelNone + 16, "item.label", liLabel},
    {cmdFindInFolderFirst, cmdFindInFolderLast, "find.inFolder", liFindInFolder},
    {cmdShowInNewWindow, 0, "view.newWindow", trNewWindow},
    {cmdGoUp, 0, "view.history", liShowParent},
};

}  // namespace

// Installs both tables and the update that fits the trees' menus; for lists no update is set here.
// The tables are constants of this module, so the pointers passed stay valid.
void amRegisterTokenCommands() {
  actSetUpdate(actContext::tree, fitTreeMenus);
  actRegister(actContext::tree, kTreeCommands, std::size(kTreeCommands));
  actRegister(actContext::list, kListCommands, std::size(kListCommands));
}

const tlvSelection& amSelectionOf(const actTarget& a) { return selectionOf(a); }

bool amMainSelection(std::vector<Token>* selected, Token* current) {
  // Both results are emptied before the window is looked for, so a caller that gets false finds no
  // tokens of an earlier call.
  selected->clear();
  *current = Token{};
  if (!wmMainWindow()) return false;
  wmCurrentToken(selected, current, true, nullptr, nullptr);
  return true;
}

uint8_t amTokenCommand(uint32_t paneId, uint32_t command, const tlvSelection& selection, uint32_t viewId) {
  amRegisterCommands();
  // The parent stays empty: a tree handler that needs it, like trExport, asks tokenParent.
  return actRun(command, actTarget{actContext::tree, paneId, viewId, &selection, Token{}});
}

// Answers 0 when nothing stands against the rename and 1 when the file would have to be renamed
// but its volume can't be found. A plain cmdRename concerns the file only with
// prfAlwaysRenameLinkedFiles on and for an item or found item; in other cases the first test
// already ends with 0.
uint8_t amRenameCheck(uint32_t command, const tlvSelection& selection) {
  const bool always = optGetBool(prfAlwaysRenameLinkedFiles) != 0;
  const Token& f = selection.first;
  if (command == cmdRename && (!always || (f.kind != tokenKindItem && f.kind != tokenKindFoundItem))) return 0;
  Token first = f;
  const Token normal = tokenNormalize(first, true);
  const Token n = normal.kind ? normal : first;
  // Only items and catalogs of a loaded catalog go on to the volume check.
  if ((n.kind != tokenKindItem && n.kind != tokenKindCatalog) || !dbGetCatPtr(n.id2)) return 0;
  if (dbCatOnline(n.id2, false)) return 0;
  // An offline catalog's volume may still be found on this computer (its
  // medium in another drive, a share mounted elsewhere); nobody is asked.
  Token catalog{tokenKindCatalog, n.id1, n.id2, tokenNoId, 0};
  statusCode found = stOk;
  // Only the status in found matters here, so the path is freed unread.
  strBlock path = drveGtlfp(&catalog, false, false, 0, &found, nullptr, false, false);
  memFreeDA(&path);
  if (found == stOk) return 0;
  // Reached when the volume was not found. With the option on, cmdRename answers 1 and
  // cmdRenameWithFile 0; with it off, cmdRenameWithFile answers 1, and cmdRename has left at the
  // first test.
  return command == cmdRenameWithFile && always ? 0 : 1;
}

uint8_t amListCommand(uint32_t paneId, uint32_t command, const tlvSelection& selection, const Token& parent,
                      uint32_t viewId) {
  amRegisterCommands();
  // Renaming is the list's own label edit; the shell only says whether it
  // may start.
  if (command == cmdRename || command == cmdRenameWithFile) return amRenameCheck(command, selection);
  return actRun(command, actTarget{actContext::list, paneId, viewId, &selection, parent});
}

// The main window's commands: what its menu bar, toolbar and keys carry out
// on the active view, registered in the main window's context of the action
// registry (uiservices/actions.h).
#include "app/infoCommands.h"
#include "app/mainWindow.h"
#include "app/catalogTasks.h"
#include "app/contactSheetDialog.h"
#include "app/fileCheckWindow.h"
#include "app/slideShow.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <iterator>
#include <vector>

#include "app/Holmvane.h"
#include "app/aboutDialog.h"
#include "app/appManager.h"
#include "app/catalogFolderReload.h"
#include "app/firstContact.h"
#include "app/copyToFolder.h"
#include "app/collectionCommands.h"
#include "app/findSimilar.h"
#include "app/findTools.h"
#include "app/helpCommands.h"
#include "app/listMenu.h"
#include "app/mainAutoUpdate.h"
#include "app/mainFilter.h"
#include "app/mainDuplicates.h"
#include "app/mainFind.h"
#include "app/mainInspector.h"
#include "app/mapCommands.h"
#include "app/quickFind.h"
#include "app/selectionMenus.h"
#include "app/tokenCommands.h"
#include "findui/map/geoFind.h"
#include "app/copyCommands.h"
#include "app/debugMenu.h"
#include "app/fileChanges.h"
#include "core/log.h"
#include "core/memoryEngine.h"
#include "catalogfiles/catalogFile.h"
#include "database/database.h"
#include "database/tokenEngine.h"
#include "exchange/exportEntry.h"
#include "exchange/importXMLCatalogs.h"
#include "findui/find/findWindows.h"
#include "inspector/ispShowing.h"
#include "frame/mainMenu/mainMenuState.h"
#include "inspector/ispContentMenus.h"
#include "inspector/ispSave.h"
#include "frame/menus/columnEditMenus.h"
#include "uiservices/autoUpdate/autoUpdateWindow.h"
#include "uiservices/keyTracker.h"
#include "frame/menus/toolbar.h"
#include "frame/tokenPreview.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "generatorlink/writeback/writeBack.h"
#include "resources/menuTables.h"
#include "scan/scanRun.h"
#include "scan/scanUpdate.h"
#include "system/uiServices.h"
#include "uiservices/actions.h"
#include "uiservices/batchCatalog/batchCatalog.h"
#include "uiservices/catalogTasks.h"
#include "uiservices/preferences.h"
#include "views/panes/paneTokens.h"
#include "views/panes/windowPanes.h"
#include "views/token/tokenListSort.h"
#include "views/token/tokenListView.h"
#include "views/window/windowManager.h"
#include "views/window/wmHistory.h"

namespace {

Token currentToken() {
  Token t{};
  if (wmMainWindow()) wmCurrentToken(nullptr, &t, true, nullptr, nullptr);
  return t;
}

// The active view's selected tokens, its current token alone when none is
// selected; *current the current token.
std::vector<Token> activeSelection(Token* current) {
  std::vector<Token> selected;
  Token t{};
  if (wmMainWindow()) wmCurrentToken(&selected, &t, true, nullptr, nullptr);
  if (selected.empty() && t.kind) selected.push_back(t);
  if (current) *current = t;
  return selected;
}

// The date commands on the active view's selection: the IPTC date from
// another date on a worker behind its progress window; the file dates, which
// wait for no helper program, with the wait cursor meanwhile (they report
// through their box and sound themselves).
uint8_t writeBack(uint32_t command, const actTarget&) {
  const std::vector<Token> selected = activeSelection(nullptr);
  if (amIsFileChangeRun(command)) {
    if (amRunFileChanges(selected, command, (uiUp().modifierKeys() & uiKeyShift) != 0) != stOk) uiUp().beep(0);
    return 1;
  }
  if (!amFileDateSource(command)) return 1;
  DA list{};
  memInitDA(&list, sizeof(Token), selected.size() + 1, false);
  for (const Token& t : selected) memAppendDA(&list, &t);
  uiUp().waitCursor(true);
  amSetFileDate(&list, command >= amFileDateModifiedFirst ? amFieldModified : amFieldCreated, command);
  uiUp().waitCursor(false);
  memFreeDA(&list);
  return 1;
}

// Shows the pane of the toggle command when it is hidden, hides it when shown.
uint8_t togglePane(uint32_t command, const actTarget&) {
  for (uint32_t pane = wmFirstPaneId; pane <= wmLastPaneId; ++pane) {
    const wmPaneInfo* row = wmPaneTableRow(pane);
    if (!row || row->menuCommand != command) continue;
    wmShowPane(pane, !wmPaneShown(nullptr, pane), true);
    return 1;
  }
  return 0;
}

uint8_t newCatalog(uint32_t command, const actTarget&) {
  scanStart(command == cmdNewCatalogOfDisk ? scnDiskMark() : nullptr, mainWindow::currentCatalogFolder(), false);
  return 1;
}

uint8_t update(uint32_t, const actTarget&) {
  const Token t = currentToken();
  if (t.kind == tokenKindCatalog)
    AupdCat(t.id2, false, false, false, scnSettingsAsPrefs, scnAskAsPrefs, true, false);
  else if (t.kind == tokenKindCatFolder)
    scnUpdateCatFolder(t.id1, false, 0, false, false, false, scnSettingsAsPrefs, nullptr);
  return 1;
}

// The active view's selection, with its current token as the source.
uint8_t exportSelection(uint32_t, const actTarget&) {
  Token current{};
  const std::vector<Token> selected = activeSelection(&current);
  DA list{};
  memInitDA(&list, sizeof(Token), selected.size() + 1, false);
  for (const Token& t : selected) memAppendDA(&list, &t);
  expExport(&list, &current, 0, false, nullptr);
  memFreeDA(&list);
  return 1;
}

uint8_t import(uint32_t, const actTarget&) {
  xmlImpStart(strBlock{}, 0, mainWindow::currentCatalogFolder());
  return 1;
}

// The active view's catalogs get the next serial numbers; the inspector
// then shows the current token again.
uint8_t renumber(uint32_t, const actTarget&) {
  Token current{};
  const std::vector<Token> selected = activeSelection(&current);
  DA list = amTokenList(selected);
  dspRenumberCatalogs(&list, &current);
  memFreeDA(&list);
  ispShowItem(current, ispShowAlways);
  return 1;
}

uint8_t copyItemsTo(uint32_t, const actTarget&) {
  Token current{};
  const std::vector<Token> selected = activeSelection(&current);
  if (selected.empty()) return 1;
  DA list = amTokenList(selected);
  strBlock destination{};
  dspCopyTokensToFolder(&list, current, &destination, nullptr, false);
  memFreeDA(&destination);
  memFreeDA(&list);
  return 1;
}

uint8_t newCollection(uint32_t command, const actTarget&) {
  Token t = currentToken();
  if (command == cmdNewAlbum) amNewAlbum(t, nullptr, nullptr, true);
  else if (command == cmdNewSmartFolder) amNewSmartFolder(t, nullptr, nullptr);
  else amNewGroup(t, command == cmdNewAlbumGroup ? tokenKindAlbumGroup : tokenKindSmartGroup);
  return 1;
}

// A command of the menu bar or its key that the active view's context menu
// offers too: carried out by the list's or the tree's own handler on that
// view's selection, as its context menu would (0 when the view's context has
// none).
uint8_t onActiveView(uint32_t command, const actTarget&) {
  if (!wmMainWindow()) return 0;
  const wmWinInfo view = wmGetWinInfo(0, 0, nullptr, wmActiveView(), 0);
  if (!wmPresent(view) || (view.viewKind != vkTokenList && view.viewKind != vkTokenTree)) return 0;
  const bool list = view.viewKind == vkTokenList;
  tlvSelection s;
  if (list)
    tlvGetSelection(view.viewId, &s);
  else
    wmCurrentSelection(&s);
  actTarget target{list ? actContext::list : actContext::tree, view.paneId, view.viewId, &s, list ? view.token : Token{}};
  if (list) target.role = tlvRecordOf(view.viewId) ? tlvRecordOf(view.viewId)->listKind : 0;
  if (!actHandlerOf(command, target.context)) return 0;
  return actRun(command, target);
}

// The item commands of the menu bar and their keys that the lists' menus
// carry (the ratings, the rotations, the metadata runs, Open In New Window,
// the duplicate clean-ups): handed to the list's handler with the active
// view's selection, container and view id, as that list's own menu does. A
// tree or another view gives its current selection and no container.
uint8_t onActiveList(uint32_t command, const actTarget&) {
  tlvSelection s;
  if (!wmMainWindow()) return amListCommand(0, command, s, Token{}, 0);  // nothing selected
  const wmWinInfo view = wmGetWinInfo(0, 0, nullptr, wmActiveView(), 0);
  const bool list = wmPresent(view) && view.viewKind == vkTokenList;
  if (list && tlvGetSelection(view.viewId, &s) == stOk && !s.tokens.empty())
    return amListCommand(view.paneId, command, s, view.token, view.viewId);
  // Nothing selected there: the view's current token, as the menu bar's
  // commands have always taken it.
  s = tlvSelection{};
  s.tokens = activeSelection(&s.first);
  if (!s.first.kind && !s.tokens.empty()) s.first = s.tokens.front();
  s.count = s.tokens.size();
  return amListCommand(wmPresent(view) ? view.paneId : 0, command, s, list ? view.token : Token{},
                       wmPresent(view) ? view.viewId : 0);
}

uint8_t deleteSelection(uint32_t command, const actTarget& a) {
  if (onActiveView(command, a)) return 1;
  const std::vector<Token> selected = activeSelection(nullptr);
  const uint16_t kind = selected.empty() ? 0 : selected.front().kind;
  if (kind >= tokenKindAlbumGroup && kind <= tokenKindSmartFolder) {
    amDeleteCollections(selected);
    return 1;
  }
  logMsg(logNormal, "mainOnCommand: delete of this kind not handled yet", kind, 0, LOGSRC, __LINE__);
  return 0;
}

// The Delete popup's commands go to the active view; in an album "Remove
// from found items" chosen while the Delete key is held removes the rows
// from the album, as "Remove from album" does.
uint8_t deleteOnActiveView(uint32_t command, const actTarget& a) {
  if (command == cmdRemoveFoundItem && keyTrackerIsDown(Qt::Key_Delete) &&
      wmPaneToken(0, wmActiveView()).kind == tokenKindAlbum)
    command = cmdRemoveFromAlbum;
  return onActiveView(command, a);
}

uint8_t quit(uint32_t, const actTarget&) {
  if (QWidget* w = mainWindowObject()) w->close();
  return 1;
}

// The box's text runs as a QuickFind; an empty box (or its hint) gets the focus.
uint8_t quickFind(uint32_t, const actTarget&) {
  strBlock text = dspGetQuickFindText();
  strBlock hint = strFromResource(8617);
  const bool empty = strView(text).empty() || strView(text) == strView(hint);
  memFreeDA(&hint);
  if (!empty) amQuickFind(text, 1, 1, nullptr);
  memFreeDA(&text);
  if (empty)
    if (QComboBox* box = dspQuickFindBox()) box->setFocus();
  return 1;
}

// "Edit XMP/IPTC tags" and "Offline mode..." of the main menu and the
// toolbar: each flips its option, its check mark follows on both, and the
// inspector shows its fields again (edits pending are saved first), editable
// as the options now allow.
uint8_t flipInspectorOption(uint32_t command, const actTarget&) {
  const uint32_t option = command == ispCmdEditTags ? prfAllowEditIPTC : prfIsOffline;
  const uint8_t on = optGetBool(option) ? 0 : 1;
  optSetBool(option, on);
  dspCheckMenuCmd(command, on, true);
  ispRefresh(true);
  return 1;
}

uint8_t quickPreview(uint32_t, const actTarget&) {
  if (dspQuickPreviewWindow()) {
    dspCloseQuickPreview();
    return 1;
  }
  const Token t = currentToken();
  if (t.kind == tokenKindItem || t.kind == tokenKindFoundItem) dspQuickPreview(t);
  return 1;
}

// The info bar's tools buttons: the find tools menu, its choice carried out.
uint8_t findToolsMenu(uint32_t, const actTarget&) {
  amFindToolsCommand(amTrackFindToolsMenu(mainWindowObject(), QCursor::pos(), -1), -1);
  return 1;
}

// The view modes and looks of the current list.
uint8_t viewMode(uint32_t command, const actTarget&) {
  dspSetViewMode(command == cmdViewIcons ? 1 : command == cmdViewDetails ? 2 : 4, -1, false);
  return 1;
}
uint8_t tableLook(uint32_t command, const actTarget&) {
  dspSetTableView(command == cmdLookStandard ? 6547 : 6548);
  return 1;
}

// The Order By menu and the column menus: the active list by the column,
// ascending; 64666 (column 266) by none.
uint8_t orderBy(uint32_t command, const actTarget&) {
  if (const uint32_t list = mainOrderByList()) tlvSortByColumn(list, int32_t(command - dspCmdColumnFirst), 1);
  return 1;
}

uint8_t findInFolder(uint32_t command, const actTarget&) {
  mainFindInFolder(uint16_t(command), Token{}, nullptr);
  return 1;
}

uint8_t saveQueryAs(uint32_t, const actTarget&) {
  const int64_t window = wmPaneViewId(paneFind);
  if (window > 0) findWndSaveQueryAs(uint32_t(window));
  return 1;
}

template <uint8_t (*f)()>
uint8_t plain(uint32_t, const actTarget&) {
  return f();
}
template <uint8_t (*f)(uint16_t)>
uint8_t byNumber(uint32_t command, const actTarget&) {
  return f(uint16_t(command));
}

// Opening on the list's or the tree's selection, else on the current token.
uint8_t openOnActiveView(uint32_t command, const actTarget& a) {
  return onActiveView(command, a) ? 1 : mainOpenCommand(uint16_t(command));
}

// The navigation history's moves (greyed where there is nothing to do).
uint8_t history(uint32_t command, const actTarget&) {
  if (command == cmdHistoryBack)
    wmHistoryBack();
  else if (command == cmdHistoryForward)
    wmHistoryForward();
  else
    wmGoUp();
  return 1;
}

// The active view's selection one item back or forward.
uint8_t stepSelection(uint32_t command, const actTarget&) {
  if (wmMainWindow()) wmStepSelection(command == cmdShowPreviousItem);
  return 1;
}

// Every row of the active list selected and reported once; a view without
// rows leaves it to its own handler.
uint8_t selectAll(uint32_t command, const actTarget& a) {
  if (wmMainWindow() && wmSelectAllInView(wmActiveView()) == stOk) return 1;
  return onActiveView(command, a);
}


// Dock Inspector, checked while the inspector is docked: a docked inspector
// moves to a window of its own, a floating one back to its place.
uint8_t dockInspector(uint32_t, const actTarget&) {
  wmMovePane(paneInspector, optGetBool(prfInspectorIsDocked) ? uint32_t(slotOwnWindow) : 0u, true);
  return 1;
}

// Reconnect: the current catalog, its folder refreshed, pointed at a place
// the user picks.
uint8_t reconnect(uint32_t, const actTarget&) {
  Token t = currentToken();
  const Token n = tokenNormalize(t, false);
  if (n.kind == tokenKindCatalog) lsReconnectCatalog(n.id2, nullptr);
  return 1;
}

// An empty catalog of the command's kind in the current catalog folder, or
// beside the current catalog; nothing on any other token.
uint8_t newEmptyCatalog(uint32_t command, const actTarget&) {
  const Token t = currentToken();
  if (t.kind != tokenKindCatFolder && t.kind != tokenKindCatalog) return 1;
  uint32_t id = 0;
  const statusCode st = dbNewCatalog(command == cmdNewEmptyFolder, t.id1, &id, false);
  if (st != stOk) logErr(st, LOGSRC, __LINE__, id);
  return 1;
}

uint8_t batchCatalog() {
  bcatOpen();
  return 1;
}
uint8_t preferences() {
  optPreferencesDialog(prefsPageGeneral);
  return 1;
}
uint8_t inspector() { return mainToggleInspector(QApplication::keyboardModifiers() & Qt::ShiftModifier); }
uint8_t findTools(uint16_t command) { return amFindToolsCommand(command, -1); }
uint8_t findDuplicates() { return mainFindDuplicatesCommand(); }
uint8_t purgeDuplicates() {
  amDuplicatesUp().clearResults();
  return 1;
}

constexpr actCommand kCommands[] = {
    {cmdNewCatalogOfFolder, 0, "catalog.newOfFolder", newCatalog},
    {cmdNewCatalogOfDisk, 0, "catalog.newOfDisk", newCatalog},
    {cmdBatchCatalog, 0, "catalog.batch", plain<batchCatalog>},
    {cmdUpdate, 0, "catalog.update", update},
    {cmdExport, 0, "file.export", exportSelection},
    {cmdImport, 0, "file.import", import},
    {cmdRenumber, 0, "catalog.renumber", renumber},
    {40036, 0, "item.copyTo", copyItemsTo},
    {cmdNewAlbum, 0, "collections.newAlbum", newCollection},
    {cmdNewAlbumGroup, 0, "collections.newAlbumGroup", newCollection},
    {cmdNewSmartFolder, 0, "collections.newSmartFolder", newCollection},
    {cmdNewSmartFolderGroup, 0, "collections.newSmartFolderGroup", newCollection},
    {cmdSaveAsNewAlbum, 0, "collections.saveAsNewAlbum", onActiveView},
    {cmdDelete, 0, "edit.delete", deleteSelection},
    {cmdQuit, 0, "file.quit", quit},
    {39961, 0, "help.about", plain<amShowAboutBox>},
    {cmdPreferences, 0, "edit.preferences", plain<preferences>},
    {cmdDisplayFilter, 0, "view.displayFilter", plain<mainToggleFilter>},
    {cmdQuickFind, 0, "find.quickFind", quickFind},
    {cmdHistoryBack, cmdGoUp, "view.history", history},
    {cmdShowInNewWindow, 0, "view.newWindow", onActiveList},
    {cmdNewEmptyDisk, 0, "catalog.newEmptyDisk", newEmptyCatalog},
    {cmdNewEmptyFolder, 0, "catalog.newEmptyFolder", newEmptyCatalog},
    {cmdShowInExplorer, 0, "item.showInFileManager", openOnActiveView},
    {cmdOpen, 0, "item.open", openOnActiveView},
    {cmdOpenWith, 0, "item.openWith", openOnActiveView},
    {cmdRename, 0, "edit.rename", onActiveView},
    {dspCmdEditSelectAll, 0, "edit.selectAll", selectAll},
    {cmdShowPreviousItem, cmdShowNextItem, "view.stepSelection", stepSelection},
    {cmdRemoveFoundItem, cmdRemoveFromAlbum, "edit.delete", deleteOnActiveView},
    {cmdShowInspector, 0, "view.inspector", plain<inspector>},
    {cmdDockInspector, 0, "view.dockInspector", dockInspector},
    {cmdReconnect, 0, "catalog.reconnect", reconnect},
    {amRotateRight, amRotateLeft, "item.rotate", onActiveList},
    {amRotate180, amResetRotation, "item.rotate", onActiveList},
    {cmdUpdateItemMetadata, 0, "item.updateMetadata", onActiveList},
    {cmdRepairFileMetadata, 0, "item.repairMetadata", onActiveList},
    {cmdWriteMetadataBack, 0, "item.writeMetadataBack", onActiveList},
    {cmdDeleteWithDuplicates, cmdDeleteUniques, "duplicates.cleanUp", onActiveList},
    {amFileDateCreatedFirst, amFileDateCreatedFirst + amFileDateCommands - 1, "item.fileCreationDate", writeBack},
    {amDateFromExif, amDateFromModified, "item.iptcDate", writeBack},
    {amFileDateModifiedFirst, amFileDateModifiedFirst + amFileDateCommands - 1, "item.fileModificationDate", writeBack},
    {cmdRatingFirst, cmdRatingFirst + 5, "item.rating", onActiveList},
    {cmdQuickPreview, 0, "item.quickPreview", quickPreview},
    {ispCmdEditTags, 0, "item.editXmpTags", flipInspectorOption},
    {cmdOfflineMode, 0, "item.offlineMode", flipInspectorOption},
    {cmdAutoUpdateWindow, 0, "catalog.autoUpdateWindow", byNumber<mainAutoUpdateCommand>},
    {cmdAutoUpdateCatalog, 0, "catalog.autoUpdate", byNumber<mainAutoUpdateCommand>},
    {40063, 0, "find.toolsMenu", findToolsMenu},
    {41163, 0, "duplicates.toolsMenu", findToolsMenu},
    {40059, 0, "find.editSmartFolder", byNumber<findTools>},
    {40064, 40065, "find.infoBar", byNumber<findTools>},
    {40069, 40070, "find.dock", byNumber<findTools>},
    {40074, 0, "view.dockFind", byNumber<findTools>},
    {41165, 0, "duplicates.infoBar", byNumber<findTools>},
    // The duplicate tools (the info bar's tools menu) on the last search's results.
    {cmdNewDuplicateSearch, 0, "duplicates.search", byNumber<findTools>},
    {cmdShowWithDuplicatesWindow, cmdExportWithDuplicates, "duplicates.withDuplicates", byNumber<findTools>},
    {cmdShowDuplicates, cmdResultsTreeWindow, "duplicates.duplicates", byNumber<findTools>},
    {cmdShowUniques, cmdExportUniques, "duplicates.uniques", byNumber<findTools>},
    // The clean-ups 41140-41142 are the active list's (its Delete popup), above.
    {40099, 0, "duplicates.find", plain<findDuplicates>},
    {cmdPurgeResults, 0, "duplicates.purge", plain<purgeDuplicates>},
    {39921, 0, "view.find", togglePane},
    {40067, 0, "view.map", togglePane},
    {40163, 0, "view.collections", togglePane},
    {cmdViewIcons, cmdViewDetails, "view.mode", viewMode},
    {cmdViewThumbnails, 0, "view.thumbnails", viewMode},
    {40043, 40044, "view.look", tableLook},
    {dspCmdColumnFirst, dspCmdColumnNone, "view.orderBy", orderBy},
    {cmdFindInFolderFirst, cmdFindInFolderLast, "find.inFolder", findInFolder},
    {cmdSaveQueryAs, 0, "find.saveQueryAs", saveQueryAs},
    {cmdExportPhotos, 0, "item.exportPhotos", byNumber<mainFileToolCommand>},
    {cmdGeotagEarthView, 0, "item.geotagFromEarth", byNumber<mainFileToolCommand>},
    {cmdGeotagMapWindow, 0, "item.geotagFromMap", byNumber<mainFileToolCommand>},
    {cmdGeotagFromMapInspector, 0, "item.geotagFromMapInspector", byNumber<mainFileToolCommand>},
    {cmdRemoveGeotag, 0, "item.removeGeotag", byNumber<mainFileToolCommand>},
    {cmdRemoveGpsFromFiles, 0, "item.removeGps", byNumber<mainFileToolCommand>},
    {cmdRecodeIptc, 0, "item.recodeIptc", byNumber<mainFileToolCommand>},
    {cmdMarkIptcUtf8, 0, "item.markIptcUtf8", byNumber<mainFileToolCommand>},
    {cmdExtractAudio, 0, "item.extractAudio", byNumber<mainFileToolCommand>},
};

}  // namespace

namespace {

// The main window's update: the menu bar's and the toolbar's shared actions
// follow the selection (the label and rating checks, the main menu's states,
// the toolbar's).
void mainMenuUpdate(uint32_t, QMenu*, const actTarget& target) {
  const tlvSelection& s = amSelectionOf(target);
  dspCheckTokenMenusApply(s.first, s.count, uint16_t(s.kinds));
  amApplySelectionStates(target);
}

void mainRegisterCommands() {
  actSetUpdate(actContext::mainWindow, mainMenuUpdate); actRegister(actContext::mainWindow, kCommands, std::size(kCommands));
}
}  // namespace

uint8_t mainOnCommand(uint16_t commandId) {
  amRegisterCommands();
  return actRun(commandId);
}

void amRegisterCommands() {
  static const bool once = [] {
    mainRegisterCommands();
    amRegisterTokenCommands();
    amRegisterFindSimilar();
    amRegisterReload();
    amRegisterFirstContactCommand();
    amRegisterCopyCommands();
    amRegisterInfoCommands();
    amRegisterHelpCommands();
    amRegisterSlideShowCommands();
    amRegisterFileCheckCommands();
    amRegisterContactSheetCommands();
    amRegisterCatalogTaskCommands();
    amRegisterListViewHooks();
    amRegisterMapCommands();
    geoRegisterCommands();
    dbgRegisterCommands();
    dspRegisterQuickFindCommands();
    amRegisterFindToolsCommands();
    findRegisterRowTools();
    amRegisterListMenu();
    dspAupdRegisterCommands();
    dspRegisterEditCommands();
    return true;
  }();
  (void)once;
}

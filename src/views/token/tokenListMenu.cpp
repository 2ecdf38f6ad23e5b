/*
 * Builds the context menu of a token list and carries out the commands chosen from it.
 * tlvContextMenu reads the selection into the record, asks the owner through menuWanted and,
 * unless the owner answers 1, builds the list's own menu and fits it to the selected tokens.
 * tlvCommand tries column sorting, then the owner through menuChosen, then the list's own commands
 * and last the defaults. The default handlers work on the selection in the record or on
 * g_underCursor, which is set just for their run. Work of other subsystems goes through a hook
 * table that the program can fill.
 */
#include "views/token/tokenListMenu.h"

#include <QAbstractItemView>
#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <algorithm>
#include <vector>

#include "catalogmedia/gpsKmz.h"
#include "catalogmedia/itemGeotags.h"
#include "catalogmedia/itemPositions.h"
#include "collections/smartFolders.h"
#include "core/appEvents.h"
#include "core/log.h"
#include "core/serviceTable.h"
#include "core/upcalls.h"
#include "database/dbCatFolders.h"
#include "database/dbCatHeader.h"
#include "database/dbCodes.h"
#include "database/dbFieldIds.h"
#include "database/dbItemTree.h"
#include "database/dbItems.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "database/tokenKinds.h"
#include "frame/iconPictures.h"
#include "frame/menus/columnEditMenus.h"
#include "frame/submenus/submenus.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "resources/commandIds.h"
#include "resources/menuTables.h"
#include "scan/driveEngine.h"
#include "scan/scanUpdate.h"
#include "search/queryEngine.h"
#include "system/fileTypeEngine.h"
#include "tools/exiftoolEngine.h"
#include "uiservices/actions.h"
#include "uiservices/display.h"
#include "uiservices/menus.h"
#include "uiservices/messageBoxes.h"
#include "uiservices/messageTexts.h"
#include "uiservices/clipboard.h"
#include "uiservices/photoConvert.h"
#include "uiservices/qtStrings.h"
#include "views/token/contextSubmenus.h"
#include "views/token/tokenListView.h"
#include "views/token/tokenListWidget.h"
#include "views/window/windowManager.h"
#include "views/window/wmDispatch.h"

namespace {

// ---- the shell's hooks ---------------------------------------------------------------------

statusCode noFind(const findQuery*, const DA*) { return stFail; }
// These defaults stand until the program registers its own. The ones for text put it on the
// clipboard; the others do nothing, and those with a result report failure or "no".
uint8_t noSimilar(const Token&, uint32_t, const DA*) { return 0; }
bool plainText(const strBlock& text) { return amSetClipboardText(qtText(text)); }
// Goes through the hook table and not straight to plainText, so a registered clipboard hook also
// receives the text copied here. The text block belongs to this function and is freed after the
// hook returns.
bool plainTokenText(const Token& t, uint32_t fieldId) {
  strBlock text = tokenGetText(t, fieldId, 0);
  const bool done = tlvCommandUp().setClipboardText(text);
  memFreeDA(&text);
  return done;
}
bool noPreview(const Token&) { return false; }
statusCode noInfo(const Token&) { return stFail; }
statusCode noFileCheck(const Token&, const DA*) { return stFail; }
void noSlideShow(const DA*) {}
void noRorOdoved(const Token&) {}
statusCode noExport(const DA*, const Token&) { return stFail; }
statusCode noCopy(const DA*) { return stFail; }
bool notRunning(uint32_t) { return false; }
void noClear(uint32_t) {}
void noBitmap(QMenu*, uint32_t) {}
// The entries must stand in the order of the members of tlvCommandHooks. constinit has the table
// built at compile time, so it can be used while other statics are still being initialised.
constinit serviceTable<tlvCommandHooks> g_hooks{{noFind, noSimilar, plainText, plainTokenText, noPreview, noInfo,
                                                 noFileCheck, noSlideShow, noRorOdoved, noExport, noCopy, notRunning,
                                                 noClear, noBitmap}};

// Whether the program registered the member (a command with nothing behind
// it but the hook is left out of the menu while the default stands).
template <class M>
bool offered(M tlvCommandHooks::*member) {
  // Compares function pointers. slideShow, for example, equals noSlideShow until the program
  // registers another function, and till then the menu drops the slide show.
  return g_hooks.get().*member != g_hooks.defaults().*member;
}

}  // namespace

const tlvCommandHooks& tlvCommandUp() { return g_hooks.get(); }
void setTlvCommandHooks(const tlvCommandHooks* t) {
  if (t) g_hooks.merge(*t);
  else g_hooks.set(nullptr);
}

namespace {

// ---- what the menu reads of the selection ---------------------------------------------------

// An item or found item whose file name the test accepts (picture or movie endings).
bool isNamedKind(const Token& t, bool (*test)(const strBlock&)) {
  if (t.kind != tokenKindItem && t.kind != tokenKindFoundItem) return false;
  strBlock name = tokenGetText(t, fieldFileName);
  // An item without a name is neither picture nor movie, and the test isn't called for it.
  const bool yes = strLength(name) && test(name);
  memFreeDA(&name);
  return yes;
}

// A found item as the catalog object it stands for; other tokens as they are.
Token resolved(const Token& t) {
  if (t.kind != tokenKindFoundItem) return t;
  // Works on a copy, so that t itself can be returned when normalizing gives a token of kind 0.
  // Callers therefore never lose the kind of a token that had one.
  Token copy = t;
  const Token n = tokenNormalize(copy, false);
  return n.kind ? n : t;
}

// The selected tokens as a token list (the caller frees it).
DA selectedList(const tlvSelection& s) {
  DA list{};
  // Room for at least one token is asked for, so an empty selection gives a normal empty list. If
  // the setup fails, the list is returned without tokens.
  if (memInitDA(&list, sizeof(Token), std::max<size_t>(s.tokens.size(), 1), false) != stOk) return list;
  for (const Token& t : s.tokens) memAppendDA(&list, &t);
  return list;
}

// FileCheck offers itself for a first token that names an item of a catalog
// keeping FileCheck data: a file, or an archive shown as a folder, outside
// any archive.
bool fileCheckApplies(const tlvRecord& r, const Token& first) {
  // A FileCheck list doesn't offer the check again, and the first token's catalog must have the
  // option set.
  if (r.listKind == tlvKindFileCheck || !tokenTestFlag(first, catOptFileCheck)) return false;
  const Token item = resolved(first);
  // Past this line only items go on: a catalog qualifies as it is, and any other kind is refused.
  if (item.kind != tokenKindItem) return item.kind == tokenKindCatalog;
  if (item.id3 == 0) return false;
  const uint32_t flags = dbItemFlags(item.id2, item.id3);
  // A plain folder is refused, while one that carries the archive flag as well passes. The next
  // line then refuses whatever lies inside an archive, a nested archive included.
  if ((flags & itemFlagFolder) && !(flags & itemFlagArchive)) return false;
  return !(flags & itemFlagInArchive);
}

// ---- fitting the menu -----------------------------------------------------------------------

// "Order By", the list's column menu, before "Show Parent" where it stands.
void insertOrderBy(QMenu* m, const tlvRecord& r) {
  // cmdGoUp is the anchor for the insertion, so this must run before that item is removed. The
  // range test also relies on the list kinds from tlvKindItems to tlvKindFileCheck being
  // consecutive values.
  if (r.listKind < tlvKindItems || r.listKind > tlvKindFileCheck || !uiMenuFind(m, cmdGoUp)) return;
  if (QMenu* columns = tlvColumnMenu(r.listId)) {
    columns->setObjectName(QStringLiteral("orderByMenu"));
    uiMenuInsertSubmenu(m, cmdGoUp, columns, qtResource(8530));
  }
}

// The check marks of the list's view mode and look.
void checkModes(QMenu* m, const tlvRecord& r) {
  uiMenuCheck(m, cmdViewIcons, r.viewMode == tlvModeLargeIcons);
  uiMenuCheck(m, cmdViewDetails, r.viewMode == tlvModeDetails);
  uiMenuCheck(m, cmdViewThumbnails, r.viewMode == tlvModeThumbnails);
  // Every mode but the light table ticks the standard look, so exactly one of the two look items
  // is ticked.
  uiMenuCheck(m, cmdLookStandard, r.displayMode != tlvDisplayLightTable);
  uiMenuCheck(m, cmdLookLightTable, r.displayMode == tlvDisplayLightTable);
}

// Removes the command's item and the separator just before it.
void removeWithSeparatorBefore(QMenu* m, uint32_t command) {
  QAction* item = uiMenuFind(m, command);
  if (!item) return;
  // This copy of the action list is taken before anything is removed, so the index stays valid for
  // it.
  const QList<QAction*> actions = m->actions();
  const qsizetype at = actions.indexOf(item);
  // An item at the top, or one that follows another command, is removed without touching its
  // neighbour.
  if (at > 0 && actions[at - 1]->isSeparator()) {
    QAction* separator = actions[at - 1];
    // removeAction just detaches the separator from the menu; the delete is what frees it.
    m->removeAction(separator);
    delete separator;
  }
  uiMenuRemove(m, command);
}

// What one selected token of a kind greys or leaves out.
struct listMenuColumn {
  // fitToSelection tests this for null before the call, so a token kind without an entry in the
  // table leaves the menu as it is.
  void (*fit)(QMenu* m, const Token& t);
};
// Read for a selection of exactly one token. Greyed commands stay visible, removed ones leave the
// menu.
constexpr tokenKindColumns<listMenuColumn> kOneTokenMenus{
    {{tokenKindCatFolder},
     {[](QMenu* m, const Token&) {
       uiMenuGreyAll(m, {cmdOpen, cmdOpenWith, cmdVerifyFileCheck, cmdExportFound, cmdSaveAsNewAlbum, cmdExportPhotos});
       uiMenuRemoveAll(m, {cmdUploadPhotos, cmdMovieContactSheet});
     }}},
    {{tokenKindCatalog},
     {[](QMenu* m, const Token&) {
       uiMenuGreyAll(m, {cmdOpen, cmdOpenWith, cmdExportFound, cmdSaveAsNewAlbum, cmdExportPhotos});
       uiMenuRemoveAll(m, {cmdUploadPhotos, cmdMovieContactSheet});
     }}},
    {{tokenKindItem},
     {[](QMenu* m, const Token& t) {
       if (dbItemFlags(t.id2, t.id3) & itemFlagInArchive) uiMenuGreyAll(m, {cmdOpen, cmdOpenWith, cmdShowInExplorer});
       uiMenuGreyAll(m, {cmdNewCatalogFolder, cmdDelete, cmdUpdate, cmdFindPane, cmdFindInSelection});
       // The false turns greying off: both export commands are made available again for a single
       // item, whatever state they had before.
       uiMenuGreyAll(m, {cmdExport, cmdExportToCatalog}, false);
       if (!tokenHasAttribute(t, kindIdImage)) uiMenuGreyAll(m, {cmdGeotagEarthView, cmdUploadPhotos});
     }}},
};

// The greying by the number and kinds of the selected tokens.
void fitToSelection(QMenu* m, const tlvSelection& s) {
  // The cases exclude each other: nothing selected, one token fitted by its kind, or several
  // fitted by the mix of their kinds.
  if (!s.count) {
    uiMenuGreyAll(m, {cmdProperties, cmdCatalogProperties, cmdOpen, cmdOpenWith, cmdShowInCatalog, cmdShowInNewWindow,
                      cmdShowInExplorer, cmdSlideShow, cmdVerifyFileCheck, cmdFindInSelection, cmdRename, cmdUpdate,
                      cmdDelete, cmdExport, cmdExportToCatalog, cmdCopyItemsTo, cmdUploadPhotos, cmdExportPhotos,
                      cmdExportFound, cmdSaveAsNewAlbum});
    return;
  }
  if (s.count == 1) {
    if (const auto fit = kOneTokenMenus.of(s.first).fit) fit(m, s.first);
    return;
  }
  constexpr int16_t containers = tlvKindCatFolder | tlvKindCatalog;
  constexpr int16_t items = tlvKindFolderItem | tlvKindFileItem;
  // kinds is a set of bits, one for each kind of token selected. It passes when it has no bit
  // outside the mask, so catalogs together with catalog folders pass here, while a catalog
  // together with a file item passes neither this test nor the next. The extra test for 0 is
  // needed because an empty set has no bit outside any mask.
  if (s.kinds && !(s.kinds & ~containers)) {
    uiMenuGreyAll(m, {cmdNewCatalogFolder, cmdOpen, cmdOpenWith, cmdProperties, cmdRename, cmdExportFound,
                      cmdSaveAsNewAlbum});
    uiMenuRemoveAll(m, {cmdUploadPhotos, cmdExportPhotos, cmdMovieContactSheet});
    if (s.kinds != tlvKindCatFolder) uiMenuGreyAll(m, {cmdShowInExplorer});
  } else if (s.kinds && !(s.kinds & ~items)) {
    uiMenuGreyAll(m, {cmdProperties, cmdOpen, cmdOpenWith, cmdShowInExplorer, cmdNewCatalogFolder, cmdDelete, cmdUpdate,
                      cmdExport, cmdExportToCatalog, cmdFindPane, cmdFindInSelection, cmdRename, cmdVerifyFileCheck});
  }
  // Reached for every selection of several tokens, also for a mix that matched neither branch
  // above.
  uiMenuGreyAll(m, {cmdShowInNewWindow});
}

// The list's own menu for its kind (menu 103 or 104), fitted to the selection.
QMenu* ownMenu(const tlvRecord& r) {
  // Stays 0 for a list kind without a menu of its own, and the result is then null.
  uint32_t id = 0;
  if (r.listKind == tlvKindItems) id = menuItemContext;
  if (r.listKind == tlvKindFound || r.listKind == tlvKindFileCheck) id = menuFoundContext;
  QMenu* m = id ? uiBuildPopup(id) : nullptr;
  if (!m) return nullptr;
  const tlvCommandHooks& up = tlvCommandUp();
  const tlvSelection& s = r.selection;
  // With nothing selected this can be the parent token that tlvContextMenu put there. Tests on
  // first alone therefore also apply to a click on empty space; where a real selection is meant,
  // s.count has to be tested too.
  const Token& first = s.first;
  uint32_t defaultCommand = cmdOpen;
  switch (r.listKind) {
    case tlvKindItems:
      uiMenuRemoveAll(m, {cmdClearResults});
      break;
    case tlvKindFound:
      // While the search of this list's owner is still running, its results can't be exported or
      // cleared and the look can't be changed.
      if (up.findRunning(r.ownerId)) uiMenuGreyAll(m, {cmdExportFound, cmdLookLightTable, cmdLookStandard, cmdClearResults});
      if (s.count > 1) uiMenuGreyAll(m, {cmdShowInCatalog, cmdCatalogProperties});
      if (optGetBool(prfFndItemDblClkShowInCatalog)) defaultCommand = cmdShowInCatalog;
      break;
    default:  // the FileCheck differences
      uiMenuRemoveAll(m, {cmdShowInNewWindow});
      removeWithSeparatorBefore(m, cmdClearResults);
      break;
  }
  // The default command may be absent from the menu, so it is looked up first.
  if (QAction* a = uiMenuFind(m, defaultCommand)) m->setDefaultAction(a);
  // Colour labels for what may be changed.
  if (s.count && !dbTokenIsLocked(resolved(first))) {
    // The two menus take the label submenu at different places: the item menu at Update, the found
    // menu at the metadata placeholder.
    uiMenuInsertSubmenu(m, id == menuItemContext ? uint32_t{cmdUpdate} : uint32_t{cmdMetadataPlaceholder},
                        dspLabelMenu(false), qtResource(8299));
    // Label commands are numbered upwards from dspCmdLabelNone: label 3 ticks dspCmdLabelNone + 3,
    // and a negative result counts as 0 and ticks "none". With several tokens nothing is ticked,
    // since their labels may differ.
    if (s.count == 1) uiMenuCheck(m, dspCmdLabelNone + uint32_t(std::max(tokenGetLabel(first), 0)), true);
  }
  // Geotag(GPS) for pictures and movies, where the metadata placeholder stands.
  const bool pictures = isNamedKind(first, ftIsImageExt) || (s.count > 1 && s.pictures > 0);
  // A single token is judged by its file name. With several, one movie anywhere in the selection
  // is enough, even when the first token is something else.
  const bool movies = isNamedKind(first, ftIsVideoExt) || (s.count > 1 && s.movies > 0);
  if (pictures || movies) {
    if (tlvInsertLocationMenu(m, cmdMetadataPlaceholder, first, s.count != 1,
                              s.withPosition > 0 || gpsTokenHasPosition(first), s.xmpEditable > 0))
      if (QMenu* geotag = m->findChild<QMenu*>(QStringLiteral("geotagMenu")))
        geotag->menuAction()->setIcon(dspResourcePixmap(dspGeotagBitmap, 13));
  } else {
    uiMenuRemoveAll(m, {cmdShowInEarth});
    uiMenuGreyAll(m, {cmdExportPhotos});
  }
  // The pictures of the settings (before the Find popup takes Find In Selection's place and picture).
  for (const uint32_t command : {uint32_t{cmdFindInSelection}, uint32_t{cmdSaveAsNewAlbum}, uint32_t{cmdPhotoContactSheet},
                                 uint32_t{cmdMovieContactSheet}, uint32_t{cmdProperties}})
    up.menuBitmap(m, command);
  // Find: the searches for one object, or for only folder items or only catalogs.
  if (s.count == 1 || s.kinds == tlvKindFolderItem || s.kinds == tlvKindCatalog) {
    tlvInsertFindMenu(m, first, s.kinds < 5, s.count > 1);
  } else if (s.kinds > 4 || s.kinds == 0) {
    // Several tokens whose kinds value is from 1 to 4, but isn't one of the two kinds named above,
    // pass through neither branch and keep the find item as it was built.
    tlvRemoveFindItem(m, s.count != 1);
  }
  // Copy: the popup for one object; several have the list's own Copy commands.
  if (s.count == 1) tlvReplaceCopyItem(m, first);
  // Removed after tlvReplaceCopyItem has run, because that call gets the menu with the plain Copy
  // item still in it.
  uiMenuRemoveAll(m, {dspCmdEditCopy});
  // FileCheck where the first token's catalog keeps its data.
  if (fileCheckApplies(r, first) && offered(&tlvCommandHooks::fileCheck)) uiMenuGreyAll(m, {cmdVerifyFileCheck}, false);
  else uiMenuRemoveAll(m, {cmdVerifyFileCheck});
  // Only file items: "Update item metadata" where the placeholder stands.
  if (s.count && s.kinds == tlvKindFileItem) {
    const int32_t at = uMenuItemPos(m, cmdMetadataPlaceholder);
    if (at >= 0) uMenuInsert(m, at, cmdUpdateItemMetadata, strFromResource(9267), true);
  }
  // The placeholder marks the spot for the labels, the geotag menu and the metadata update, so it
  // may leave once all of them have been inserted.
  uiMenuRemoveAll(m, {cmdMetadataPlaceholder});
  // Nothing of an audio CD's catalog is opened or shown as a file.
  if (const Token t = resolved(first); (t.kind == tokenKindCatalog || t.kind == tokenKindItem) && dbCatIsAudioCD(t.id2, false))
    uiMenuGreyAll(m, {cmdOpen, cmdShowInExplorer});
  checkModes(m, r);
  // Runs after the steps above so that its greying wins. Verify FileCheck, for example, may have
  // been enabled for the first token's catalog, but is greyed again here when several items are
  // selected.
  fitToSelection(m, s);
  // The slide show needs a viewer and a volume at hand.
  if (!optGetInt(rtViewersFound) || !offered(&tlvCommandHooks::slideShow)) {
    uiMenuRemoveAll(m, {cmdSlideShow});
  } else {
    const Token t = resolved(first);
    // Any kind other than catalog or item, an album for example, makes this false, and the slide
    // show is then greyed. So does a negative answer for the catalog's volume, or a viewer setting
    // of 0.
    const bool here = (t.kind == tokenKindCatalog || t.kind == tokenKindItem) &&
                      drvIVfCO(t.id2, nullptr, nullptr, nullptr, false) >= 0 && optGetInt(prfSlideShowViewer) != 0;
    uiMenuGreyAll(m, {cmdSlideShow}, !here);
  }
  // What has nothing behind it yet leaves the menu.
  if (!offered(&tlvCommandHooks::showInfo)) uiMenuRemoveAll(m, {cmdProperties, cmdCatalogProperties});
  if (!offered(&tlvCommandHooks::showInRorOdoved)) uiMenuRemoveAll(m, {cmdShowInMap});
  if (!offered(&tlvCommandHooks::clearFindResults)) uiMenuRemoveAll(m, {cmdClearResults});
  // Comes late on purpose: a locked token must lose these commands whatever the steps before have
  // enabled.
  if (dbTokenIsLocked(resolved(first))) uiMenuGreyAll(m, {cmdDelete, cmdNewCatalogFolder, cmdRename, cmdUpdate});
  insertOrderBy(m, r);
  // Show Parent has just served insertOrderBy as its anchor, so it can't be removed any earlier.
  // Swapping the two lines would lose the Order By menu in found lists.
  if (r.listKind != tlvKindItems) uiMenuRemoveAll(m, {cmdGoUp});
  uiMenuRemoveAll(m, {cmdUploadPhotos});
  return m;
}

}  // namespace

QMenu* tlvContextMenu(tlvRecord& r) {
  // Brings r.selection up to date; everything below, and the commands that follow the menu, read
  // it from the record.
  tlvGetSelection(r.listId, nullptr);
  // On empty space the parent token becomes the first token while the count stays 0. New Catalog
  // Folder then has a place to work on although no row is selected.
  if (!r.selection.first.kind && r.parentToken.kind) r.selection.first = r.parentToken;
  viewNotice n{};
  n.viewId = r.listId;
  n.selection = r.selection;
  n.kind = r.listKind;
  n.token = r.parentToken;
  // The owner receives the notice by reference and can set both the answer and a menu in it. The
  // code below reads them at once, so the slot has to be connected directly.
  emit r.window->menuWanted(n);
  if (n.answer != 1) return ownMenu(r);
  // An answer of 1 without a menu means that none is to be shown, and null is returned. A menu
  // from the owner gets just the list's own additions, with the same order for Order By and Show
  // Parent as above.
  if (n.menu) {
    insertOrderBy(n.menu, r);
    if (r.listKind != tlvKindItems) uiMenuRemoveAll(n.menu, {cmdGoUp});
    checkModes(n.menu, r);
  }
  return n.menu;
}

namespace {

// ---- the commands -----------------------------------------------------------------------------

// The list a list-context target names (its view id is the list id).
tlvRecord* targetList(const actTarget& a) { return tlvRecordOf(a.viewId); }
// Handlers return 1 for done and 0 for failed, and tlvCommand turns that back into stOk or stFail.
// Many handlers below also return 1 when there was nothing for them to do.
uint8_t done(statusCode st) { return st == stOk ? 1 : 0; }

// The list's own commands, registered in the list context: the view modes
// and looks, "Select All" and renaming the first selected row in place.
uint8_t ownViewMode(uint32_t command, const actTarget& a) {
  tlvRecord* r = targetList(a);
  if (!r) return 0;
  const uint32_t mode = command == cmdViewIcons     ? tlvModeLargeIcons
                        : command == cmdViewDetails ? tlvModeDetails
                                                    : tlvModeThumbnails;
  return done(tlvSetViewMode(r->listId, mode));
}
uint8_t ownLook(uint32_t command, const actTarget& a) {
  tlvRecord* r = targetList(a);
  if (!r) return 0;
  r->displayMode = command == cmdLookStandard ? tlvDisplayStandard : tlvDisplayLightTable;
  return done(tlvRedrawAll(r->listId));
}
uint8_t ownSelectAll(uint32_t, const actTarget& a) {
  tlvRecord* r = targetList(a);
  if (!r) return 0;
  r->window->current()->selectAll();
  r->window->current()->setFocus();
  // Reads the new selection into the record, so that a command run next sees all the rows.
  tlvGetSelection(r->listId, nullptr);
  return 1;
}
uint8_t ownRename(uint32_t command, const actTarget& a) {
  tlvRecord* r = targetList(a);
  if (!r) return 0;
  tlvGetSelection(r->listId, nullptr);
  // The last argument is true for cmdRenameWithFile and false for the plain rename, which share
  // this handler.
  return done(tlvEditLabel(r->listId, r->selection.first, command == cmdRenameWithFile));
}

// Each entry holds a first and a last command id, a name and a handler; a last id of 0 means a
// single command. The table is both registered and searched directly by tlvCommand.
constexpr actCommand kOwnCommands[] = {
    {cmdViewIcons, cmdViewDetails, "view.mode", ownViewMode},
    {cmdViewThumbnails, 0, "view.thumbnails", ownViewMode},
    {cmdLookStandard, cmdLookLightTable, "view.look", ownLook},
    {dspCmdEditSelectAll, 0, "edit.selectAll", ownSelectAll},
    {cmdRename, 0, "edit.rename", ownRename},
    {cmdRenameWithFile, 0, "edit.renameWithFile", ownRename},
};

// What a list does itself with the commands that the shell carries out for
// its owner in the program (a list without an owner, or a command the owner
// left): the selection handed to the subsystem of the command. The token
// under the cursor is the one right-clicked (the parent token on empty space).
Token g_underCursor{};

// The selection of the command's list as a token list, for the call.
struct listSelection {
  // Copies the selected tokens into a list of its own and frees it at the end of the scope, on
  // every way out of a handler.
  explicit listSelection(const tlvRecord& r) : list(selectedList(r.selection)) {}
  ~listSelection() { memFreeDA(&list); }
  // A copy would free the same array twice.
  listSelection(const listSelection&) = delete;
  listSelection& operator=(const listSelection&) = delete;
  DA list;
};

uint8_t runFindIn(uint32_t, const actTarget& a) {
  tlvRecord* r = targetList(a);
  if (!r) return 0;
  findQuery* q = queryNew(1, 0, 0, 0, 0);
  if (!q) return 1;
  listSelection s(*r);
  tlvCommandUp().runFind(q, &s.list);
  // Query and list end with this call, so a runFind hook that goes on working after it returns
  // must keep its own copies.
  queryFree(q, 1);
  return 1;
}
// The distance from dspCmdLabelNone is the label: the first command gives 0 and clears it, the
// last in the table's range gives 16. This mirrors the tick set in ownMenu.
uint8_t setLabel(uint32_t command, const actTarget& a) {
  if (tlvRecord* r = targetList(a))
    for (const Token& t : r->selection.tokens) tokenSetLabel(t, int32_t(command - dspCmdLabelNone));
  return 1;
}
uint8_t newCatalogFolder(uint32_t, const actTarget& a) {
  tlvRecord* r = targetList(a);
  if (!r) return 0;
  Token place = r->selection.first;
  // Any other kind of place counts as done without creating anything.
  if (place.kind != tokenKindCatFolder && place.kind != tokenKindCatalog) return 1;
  uint32_t id = 0;
  dbNewCatFld(&place, &id);
  return 1;
}
uint8_t showInfo(uint32_t command, const actTarget&) {
  // Takes the token under the cursor, not the selection. For the catalog's properties that token
  // is first resolved, so that a found item leads to its catalog through id2.
  const Token t = command == cmdCatalogProperties ? dbCatToken(resolved(g_underCursor).id2) : g_underCursor;
  if (tokenIsValidKind(t)) tlvCommandUp().showInfo(t);
  return 1;
}
// The rows of the selection leave the list; the objects stay.
uint8_t removeRows(uint32_t, const actTarget& a) {
  tlvRecord* r = targetList(a);
  if (!r) return 0;
  listSelection s(*r);
  tlvRemoveTokens(r->listId, &s.list);
  return 1;
}
uint8_t showInCatalog(uint32_t, const actTarget&) {
  Token t = g_underCursor;
  const Token n = tokenNormalize(t, false);
  // A token that no longer leads to a catalog object is passed over without a message.
  if (tokenIsValidKind(n)) wmShellUp().showToken(n, true, true);
  return 1;
}
uint8_t exportSelection(uint32_t, const actTarget& a) {
  tlvRecord* r = targetList(a);
  if (!r) return 0;
  listSelection s(*r);
  tlvCommandUp().exportTokens(&s.list, r->parentToken);
  return 1;
}
uint8_t openOrReveal(uint32_t command, const actTarget&) {
  Token t = g_underCursor;
  const Token normal = tokenNormalize(t, true);
  // Falls back to the token as clicked when normalizing finds nothing, so the validity test below
  // decides.
  if (normal.kind) t = normal;
  if (!tokenIsValidKind(t)) return 1;
  // A link item is tried first, but for Open alone; Show In Explorer goes straight to the file. If
  // the link was opened, the work ends here.
  if (command == cmdOpen && dspOpenLinkItem(t) == stOk) return 1;
  const statusCode st = drveOpenToken(t, command == cmdShowInExplorer, true, false);
  // This is the one failure reported from here; other results end without a message from this
  // handler.
  if (st == stPathNotMatched) dspErrCouldNotSaveMsg(dspMsgPathNotFound, false, int16_t(st), &t);
  return 1;
}
uint8_t update(uint32_t, const actTarget& a) {
  tlvRecord* r = targetList(a);
  if (!r) return 0;
  const bool several = r->selection.count > 1;
  // Just catalog folders and catalogs are updated; items in a mixed selection are skipped. Each
  // updated token is logged when several are selected.
  for (const Token& t : r->selection.tokens) {
    if (t.kind == tokenKindCatFolder) {
      scnUpdateCatFolder(t.id1, false, 0, false, false, false, 0, nullptr);
      if (several) logMsg(logDetail, "updated the catalog folder..", t.id1, 0, LOGSRC, __LINE__);
    } else if (t.kind == tokenKindCatalog) {
      AupdCat(t.id2, false, false, false, 0, 0, true, several);
      if (several) logMsg(logDetail, "updated the catalog..", t.id2, 0, LOGSRC, __LINE__);
    }
  }
  return 1;
}
uint8_t earthOrKmz(uint32_t command, const actTarget& a) {
  tlvRecord* r = targetList(a);
  if (!r) return 0;
  // One token is shown directly. Several tokens, and every export, go through a KMZ file, with 1
  // for showing it and 2 for exporting it.
  if (command == cmdShowInEarth && r->selection.count == 1) {
    gpsShowInGoogleEarth(r->selection.first);
    return 1;
  }
  listSelection s(*r);
  gpsKmzExport(&s.list, command == cmdShowInEarth ? 1 : 2);
  return 1;
}
uint8_t verifyFileCheck(uint32_t, const actTarget& a) {
  tlvRecord* r = targetList(a);
  if (!r) return 0;
  listSelection s(*r);
  tlvCommandUp().fileCheck(r->selection.first, &s.list);
  return 1;
}
uint8_t copyToFolder(uint32_t, const actTarget& a) {
  tlvRecord* r = targetList(a);
  if (!r) return 0;
  listSelection s(*r);
  tlvCommandUp().copyToFolder(&s.list);
  return 1;
}
uint8_t slideShow(uint32_t, const actTarget& a) {
  tlvRecord* r = targetList(a);
  if (!r) return 0;
  listSelection s(*r);
  tlvCommandUp().slideShow(&s.list);
  return 1;
}
uint8_t showInRorOdoved(uint32_t, const actTarget& a) {
  tlvRecord* r = targetList(a);
  // Needs exactly one selected token; otherwise nothing happens and the command still counts as
  // done.
  if (r && r->selection.count == 1) tlvCommandUp().showInRorOdoved(r->selection.first);
  return 1;
}
// Positions written over ask first (22033); one token is tagged at once,
// several by the geotag run.
uint8_t geotag(uint32_t command, const actTarget& a) {
  tlvRecord* r = targetList(a);
  if (!r || !r->selection.count) return 1;
  const tlvSelection& s = r->selection;
  // Asked once for the whole selection and before anything is written, so any answer but yes
  // leaves all positions as they were.
  if (s.withPosition > 0 && dspAskMsg(22033) != uiAnswerYes) return 1;
  const uint32_t source = command == cmdGeotagEarthView ? xftSourceEarthView : xftSourceMapWindow;
  if (s.count > 1) {
    listSelection list(*r);
    tagTokenList(&list.list, source, 0, 0, 0, 0, 0, 0);
    return 1;
  }
  const statusCode st = tagToken(s.first, source, true, 0, 0, 0, 0, 0, 0, 0xFF, true);
  // These two results have a message of their own, numbered like the status. Every other failure
  // shares one general message, and the sound is played on success alone.
  if (st == stNoMapPosition || st == stNoEarthView) dspErrCouldNotSaveMsg(uint32_t(st), false, 0, &s.first);
  else if (st != stOk) dspErrCouldNotSaveMsg(stToolNoResult, false, 0, &s.first);
  else if (optGetBool(prfPlaySound)) dspBeep(dspSoundDone);
  return 1;
}
// A new album in the album root holding the selection, shown in the
// collections pane.
uint8_t saveAsNewAlbum(uint32_t, const actTarget& a) {
  tlvRecord* r = targetList(a);
  if (!r) return 0;
  strBlock name = strFromResource(8722);
  Token album = sfNewAlbum(tokenSpecial(tokenSpecialAlbums), name);
  memFreeDA(&name);
  // Without an album nothing is added or shown, and the command still counts as done.
  if (album.kind != tokenKindAlbum) return 1;
  listSelection s(*r);
  // Filled before it is shown, so that the collections pane opens an album that already has its
  // tokens.
  sfAlbumAddTokens(album, &s.list);
  wmShellUp().showTokenIn(paneCollections, album);
  shellUp().postMessage(appEventTokenToPane, &album, paneCollections);
  return 1;
}
uint8_t exportPhotos(uint32_t, const actTarget& a) {
  tlvRecord* r = targetList(a);
  if (!r) return 0;
  const tlvSelection& s = r->selection;
  listSelection list(*r);
  // The last argument is true for pictures without movies or anything with a playing time: three
  // pictures give true, and one movie among them makes it false.
  piCnv(&list.list, s.first, r->parentToken, s.pictures > 0 && s.movies == 0 && s.withPlayingTime == 0);
  return 1;
}
uint8_t clearResults(uint32_t, const actTarget& a) {
  tlvRecord* r = targetList(a);
  // Tested again although the menu greys the command during a search, because a command can also
  // arrive without that menu.
  if (r && !tlvCommandUp().findRunning(r->ownerId)) tlvCommandUp().clearFindResults(r->ownerId);
  return 1;
}
// Names of several, else the first token's name, comment or path.
uint8_t copyText(uint32_t command, const actTarget& a) {
  tlvRecord* r = targetList(a);
  if (!r) return 0;
  const tlvSelection& s = r->selection;
  const tlvCommandHooks& up = tlvCommandUp();
  // Name gives field 1 and comment field 2; any other id in the table's range gives field 6, the
  // path.
  const uint32_t field = command == cmdCopyName ? 1 : command == cmdCopyComment ? 2 : 6;
  if (command == cmdCopyName && s.count > 1) {
    listSelection list(*r);
    strBlock text = tokenListText(&list.list, field, false, false, u'\n');
    up.setClipboardText(text);
    memFreeDA(&text);
  } else {
    up.copyTokenText(s.first, field);
  }
  return 1;
}
uint8_t copyPreview(uint32_t, const actTarget& a) {
  tlvRecord* r = targetList(a);
  if (!r) return 0;
  Token t = r->selection.first;
  const Token n = tokenNormalize(t, true);
  // Uses the token as selected when normalizing gives kind 0.
  tlvCommandUp().copyTokenPreview(n.kind ? n : r->selection.first);
  return 1;
}
uint8_t findSimilar(uint32_t command, const actTarget& a) {
  tlvRecord* r = targetList(a);
  return r ? done(tlvOpenCommand(*r, command)) : 0;
}

// The entries are searched from the top and the first range that holds the command wins. Both ends
// are included, and a range whose last id is set but lower than its first would never match. The
// final entry takes everything from 45800 up to 0xFFFF, so a new command with such an id has to
// stand before it.
constexpr actCommand kDefaults[] = {
    {cmdFindPane, 0, "find.inSelection", runFindIn},
    {dspCmdLabelNone, dspCmdLabelNone + 16, "item.label", setLabel},
    {cmdNewCatalogFolder, 0, "catalog.newFolder", newCatalogFolder},
    {cmdProperties, 0, "item.properties", showInfo},
    {cmdCatalogProperties, 0, "catalog.properties", showInfo},
    {cmdDelete, 0, "edit.delete", removeRows},
    {cmdShowInCatalog, 0, "item.showInCatalog", showInCatalog},
    {cmdExport, cmdExportFound, "item.export", exportSelection},
    {cmdShowInExplorer, cmdOpen, "item.open", openOrReveal},
    {cmdUpdate, 0, "catalog.update", update},
    {cmdShowInEarth, 0, "item.showInEarth", earthOrKmz},
    {cmdExportKmz, 0, "item.exportKmz", earthOrKmz},
    {cmdVerifyFileCheck, 0, "catalog.fileCheck", verifyFileCheck},
    {cmdCopyItemsTo, 0, "item.copyTo", copyToFolder},
    {cmdSlideShow, 0, "item.slideShow", slideShow},
    {cmdShowInMap, 0, "item.showInMap", showInRorOdoved},
    {cmdGeotagEarthView, 0, "item.geotagFromEarth", geotag},
    {cmdGeotagMapWindow, 0, "item.geotagFromMap", geotag},
    {cmdSaveAsNewAlbum, 0, "collection.newAlbum", saveAsNewAlbum},
    {cmdExportPhotos, 0, "item.exportPhotos", exportPhotos},
    {cmdClearResults, 0, "find.clearResults", clearResults},
    {cmdCopyName, cmdCopyPath, "item.copy", copyText},
    {cmdCopyPreview, 0, "item.copyPreview", copyPreview},
    {45001, 45007, "find.similar", findSimilar},
    {45101, 45104, "find.similar", findSimilar},
    {45201, 45204, "find.similar", findSimilar},
    {45251, 45255, "find.similar", findSimilar},
    {45301, 45306, "find.similar", findSimilar},
    {45701, 45704, "find.similar", findSimilar},
    {45800, 0xFFFF, "find.similar", findSimilar},
};

}  // namespace

void tlvRegisterCommands() {
  // The static's initialiser runs once, so repeated calls, such as the one in tlvCommand, register
  // nothing twice.
  static const bool registered = actRegister(actContext::list, kOwnCommands, std::size(kOwnCommands));
  (void)registered;
}

statusCode tlvOpenCommand(tlvRecord& r, uint32_t command) {
  // The list is alive during the hook call and freed on return. With the default hook the answer
  // is 0, which becomes stFail.
  listSelection s(r);
  return tlvCommandUp().findSimilar(r.selection.first, command, &s.list) ? statusCode{stOk} : statusCode{stFail};
}

statusCode tlvCommand(tlvRecord& r, const Token& underCursor, uint32_t command) {
  // Column commands are settled here and the owner isn't told. With five columns,
  // dspCmdColumnFirst + 2 sorts by column 2 in direction 1, while + 5 is no column command and
  // goes on below. dspCmdColumnNone sets column -1 and direction 0 and sorts nothing.
  if (command == dspCmdColumnNone || (command >= dspCmdColumnFirst && command < dspCmdColumnFirst + r.columns.count)) {
    r.sortColumn = command == dspCmdColumnNone ? -1 : int32_t(command - dspCmdColumnFirst);
    r.sortDirection = r.sortColumn < 0 ? 0 : 1;
    if (r.sortColumn >= 0) tlvSortColumn(r);
    return stOk;
  }
  // Kept apart from r because the owner may destroy the list while it handles menuChosen, and r
  // must not be read after that.
  const uint32_t listId = r.listId;
  {
    viewNotice n{};
    n.viewId = r.listId;
    n.selection = r.selection;
    n.command = command;
    n.kind = r.listKind;
    n.token = r.parentToken;
    emit r.window->menuChosen(n);
    // The lookup by id tells whether the list still exists. If it is gone, the command counts as
    // done, just as when the owner answered 1.
    if (n.answer == 1 || !tlvRecordOf(listId)) return stOk;
  }
  // Command 0 has nothing to carry out, but the owner has had its notice by now.
  if (!command) return stOk;
  tlvRegisterCommands();
  // The target points at the record's selection and doesn't copy it, so the handlers see what
  // tlvGetSelection last stored.
  actTarget target{actContext::list, 0, listId, &r.selection, r.parentToken};
  target.role = r.listKind;
  // The list's own commands (registered: in the program the owner hands them
  // back through the registry), then its defaults.
  const auto run = [&](const actCommand& c) -> statusCode {
    // A last id of 0 narrows the range to the first id. stNotFound is kept for "not in this
    // entry", so that a handler's failure ends the search as well.
    if (command < c.first || command > (c.last ? c.last : c.first)) return stNotFound;
    return c.handler(command, target) ? stOk : stFail;
  };
  for (const actCommand& c : kOwnCommands)
    if (const statusCode st = run(c); st != stNotFound) return st;
  // Set after the list's own commands, none of which read it. A click on empty space gives a token
  // of kind 0, and the parent takes its place.
  g_underCursor = underCursor.kind ? underCursor : r.parentToken;
  statusCode st = stFail;
  for (const actCommand& c : kDefaults)
    if ((st = run(c)) != stNotFound) break;
  // Cleared after the run, so that no later command can pick up an old token.
  g_underCursor = Token{};
  // If no entry matched, st still holds stNotFound from the last one, and the caller gets stFail.
  return st == stNotFound ? stFail : st;
}

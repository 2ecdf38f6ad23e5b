#include "app/listMenu.h"
#include "app/mainWindow.h"
#include "app/tokenCommands.h"
#include "uiservices/actions.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <algorithm>

#include "app/menuBitmaps.h"
#include "app/tokenCommands.h"
#include "catalogmedia/itemPositions.h"
#include "core/stringEngine.h"
#include "database/dbCatHeader.h"
#include "database/dbItemTree.h"
#include "database/dbTokenValues.h"
#include "database/dbItems.h"
#include "database/tokenEngine.h"
#include "database/tokenKinds.h"
#include "frame/mainMenu/mainMenu.h"
#include "frame/menus/columnEditMenus.h"
#include "frame/submenus/submenus.h"
#include "generatorlink/writeback/writeBack.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "readers/image/gpsInfos.h"
#include "resources/commandIds.h"
#include "resources/menuTables.h"
#include "scan/driveEngine.h"
#include "search/findEngine.h"
#include "system/fileTypeEngine.h"
#include "uiservices/menus.h"
#include "uiservices/qtStrings.h"
#include "views/token/contextSubmenus.h"
#include "views/token/tokenListView.h"

namespace {

bool itemLike(const Token& t) { return t.kind == tokenKindItem || t.kind == tokenKindFoundItem; }

// An item or found item whose file name the test accepts.
bool named(const Token& t, bool (*test)(const strBlock&)) {
  if (!itemLike(t)) return false;
  strBlock name = tokenGetText(t, 5);
  const bool yes = strLength(name) && test(name);
  memFreeDA(&name);
  return yes;
}

bool inArchive(const Token& t) { return itemLike(t) && tokenTestFlag(t, attrInArchive); }

bool isAlbum(const Token& t) { return t.kind == tokenKindAlbum; }
bool writableAlbum(const Token& c) { return isAlbum(c) && !tokenIsReadOnly(c); }

// The separator right before (offset -1) or after (+1) the action in its menu.
void removeSeparatorBeside(QMenu* m, QAction* a, int offset) {
  if (!m || !a) return;
  const QList<QAction*> actions = m->actions();
  const qsizetype at = actions.indexOf(a) + offset;
  if (at < 0 || at >= actions.size() || !actions[at]->isSeparator()) return;
  QAction* separator = actions[at];
  m->removeAction(separator);
  delete separator;
}

// The submenu at the place of the item (the item itself stays).
QMenu* insertBefore(QMenu* m, QAction* before, QMenu* submenu, const QString& title) {
  submenu->setTitle(title);
  submenu->setParent(m, submenu->windowFlags());
  if (before) m->insertMenu(before, submenu);
  else m->addMenu(submenu);
  return submenu;
}

// The popup of the model in place of the command's item, under the item's text.
// The popup's own entries may carry the command, so the item itself goes.
QMenu* replaceByPopup(QMenu* m, uint32_t command, const dspMenuModel& model, const char* objectName) {
  QAction* item = uiMenuFind(m, command);
  if (!item || !m->actions().contains(item)) return nullptr;
  QMenu* popup = dspMenuOfModel(model, item->text(), m);
  popup->setObjectName(QString::fromLatin1(objectName));
  insertBefore(m, item, popup, item->text());
  m->removeAction(item);
  delete item;
  return popup;
}

// What the steps ask of the selection, worked out once.
struct facts {
  const tlvSelection& s;
  Token first, normal;
  uint64_t n;
  int16_t mask;
  bool image, movie, audio;
  DA list;
};

// The cuts of a menu over one catalog or catalog folder.
void catalogCuts(QMenu* m) {
  uiMenuRemoveAll(m, {40048, 40098, 40124});
  uiMenuGreyAll(m, {40051, 40013, 40050});
  uiMenuRemoveAll(m, {40132, 40107});
}

// The cuts of a menu over several catalogs or catalog folders.
void multiCatalogCuts(QMenu* m) {
  uiMenuGreyAll(m, {40007});
  uiMenuRemoveAll(m, {40048, 40051, 40098, 40124});
  uiMenuGreyAll(m, {40013, 40050});
  uiMenuRemoveAll(m, {40132});
  uiMenuGreyAll(m, {40066});
  uiMenuRemoveAll(m, {40108});
}

// What the selection's rules work with.
struct fitting {
  QMenu* m;
  const facts& f;
  const Token& c;  // the list's container
  uint32_t role;
  int32_t pointP;  // the placeholder's place; -1 none
};

// 40118 and 40020 for catalogs of a found list, at the point of the placeholder.
void insertUpdates(const fitting& r, bool grey) {
  if (r.role != tlvKindFound || r.pointP < 0) return;
  QAction* update = uMenuInsert(r.m, r.pointP, 40020, strFromResource(8714), true);
  QAction* autoUpdate = uMenuInsert(r.m, r.pointP, 40118, strFromResource(8958), true);
  if (update) update->setEnabled(!grey);
  if (autoUpdate) autoUpdate->setEnabled(!grey);
}

void fitCatalogFolder(const fitting& r) {
  uiMenuGreyAll(r.m, {40015}, false);
  uiMenuGreyAll(r.m, {40102, 40118, 40035});
  uiMenuRemoveAll(r.m, {40108});
  catalogCuts(r.m);
}

void fitCatalog(const fitting& r) {
  QMenu* m = r.m;
  uiMenuGreyAll(m, {40015}, false);
  if (const int32_t at = uMenuItemPos(m, 40014); at >= 0) uMenuInsert(m, at, 40123, strFromResource(8967), true);
  insertUpdates(r, r.f.s.readOnly > 0);
  if (const int32_t at = uMenuItemPos(m, 40118); at >= 0) uMenuInsert(m, at, 44351, strFromResource(8968), true);
  uiMenuRemoveAll(m, {40102, 40108});
  catalogCuts(m);
}

void fitItem(const fitting& r) {
  QMenu* m = r.m;
  const Token& first = r.f.first;
  const Token& normal = r.f.normal;
  if (inArchive(first)) uiMenuGreyAll(m, {40015, 40102, 40014, 40041, 40047, 40048, 40098, 40124, 40132});
  uiMenuGreyAll(m, {40005});
  if (writableAlbum(r.c)) uiMenuGreyAll(m, {40127}, false);
  if (tokenIsReadOnly(r.c) || tokenIsReadOnly(first)) uiMenuGreyAll(m, {40010, 40126, 40132});
  uiMenuRemoveAll(m, {40020, 40118});
  uiMenuGreyAll(m, {39921});
  if (!r.f.image) uiMenuGreyAll(m, {40047, 40048});
  if (!r.f.movie) uiMenuGreyAll(m, {40098});
  if (normal.id3 == 0 || dbTokenIsFolder(normal, kindIdFolder)) {
    if (!tokenTestFlag(normal, attrArchive)) uiMenuGreyAll(m, {40102});
    uiMenuGreyAll(m, {40108}, false);
  } else {
    uiMenuGreyAll(m, {40066});
    uiMenuRemoveAll(m, {40108});
  }
  if (tokenTestFlag(first, attrContainerItems)) uiMenuGreyAll(m, {40132, 40126});
  uiMenuRemoveAll(m, {40107});
}

// The list menu's column of the kind table: the rules of a kind's token
// selected alone (by its normalised kind); other kinds only lose 40107.
struct oneRowColumn {
  void (*fit)(const fitting& r);
};
constexpr tokenKindColumns<oneRowColumn> kOneRowMenus{
    {{tokenKindCatFolder}, {fitCatalogFolder}},
    {{tokenKindCatalog}, {fitCatalog}},
    {{tokenKindItem}, {fitItem}},
};

// Steps 18: by the number and the kinds of the selected rows.
void fitToSelection(QMenu* m, const facts& f, const Token& c, uint32_t role, int32_t pointP) {
  const uint64_t n = f.n;
  if (n == 0) {
    uiMenuGreyAll(m, {40009, 40021, 40015, 40102, 40011, 40066, 40041, 40035, 39922, 40007, 40020, 40118, 40010,
                      40126, 40012, 40036, 40048, 40051, 40098, 40124, 40013, 40050, 40132});
    uiMenuRemoveAll(m, {40108, 40107});
    return;
  }
  if (n == 1) {
    if (const auto fit = kOneRowMenus.of(f.normal).fit) fit(fitting{m, f, c, role, pointP});
    else uiMenuRemoveAll(m, {40107});
    return;
  }
  switch (f.mask) {
    case tlvKindCatFolder:
      uiMenuGreyAll(m, {40005, 40015, 40102, 40009, 40118});
      multiCatalogCuts(m);
      return;
    case tlvKindCatalog:
      uiMenuGreyAll(m, {40005, 40009, 40015, 40102, 40014});
      insertUpdates(fitting{m, f, c, role, pointP}, tokenListAllReadOnly(&f.list) == 1);
      multiCatalogCuts(m);
      return;
    case tlvKindCatFolder | tlvKindCatalog:
      uiMenuGreyAll(m, {40005, 40009, 40015, 40102, 40014});
      multiCatalogCuts(m);
      return;
    case tlvKindFolderItem:
    case tlvKindFileItem:
    case tlvKindFolderItem | tlvKindFileItem:
      uiMenuGreyAll(m, {40009, 40102, 40014, 40005});
      uiMenuRemoveAll(m, {40107});
      if (writableAlbum(c)) uiMenuGreyAll(m, {40127}, false);
      if (tokenIsReadOnly(c) || tokenListAllReadOnly(&f.list) == 1) uiMenuGreyAll(m, {40010, 40126, 40132});
      uiMenuRemoveAll(m, {40020, 40118});
      uiMenuGreyAll(m, {39921, 40007});
      if (!f.s.pictures) uiMenuGreyAll(m, {40048});
      if (!f.s.movies) uiMenuGreyAll(m, {40098});
      uiMenuGreyAll(m, {40066});
      uiMenuRemoveAll(m, {40108});
      return;
    default:
      // Renaming is for one row whatever is selected.
      uiMenuGreyAll(m, {40066, 40007});
      uiMenuRemoveAll(m, {40108});
      return;
  }
}

// The read-only rules: "Remove from album" only for an album that may be
// changed, and the commands that change the objects greyed.
void greyForReadOnly(QMenu* m, const Token& c, std::initializer_list<uint32_t> commands) {
  uiMenuGreyAll(m, {40127}, !writableAlbum(c));
  uiMenuGreyAll(m, commands);
}

}  // namespace

QMenu* amMultiCopyMenu(const tlvSelection& s) {
  dspMenuModel model = dspCopyMenu(Token{});
  auto drop = [&](uint32_t command) {
    auto& e = model.entries;
    const auto at = std::find_if(e.begin(), e.end(), [&](const dspMenuEntry& x) { return x.command == command; });
    if (at == e.end()) return;
    // The separator that stood before a removed entry goes to the next one
    // unless the caller drops that too.
    const bool separator = at->separatorBefore;
    const auto next = e.erase(at);
    if (separator && next != e.end()) next->separatorBefore = true;
  };
  // Removes a group and the separator before it.
  auto dropGroup = [&](std::initializer_list<uint32_t> commands) {
    for (uint32_t c : commands) {
      auto& e = model.entries;
      const auto at = std::find_if(e.begin(), e.end(), [&](const dspMenuEntry& x) { return x.command == c; });
      if (at != e.end()) e.erase(at);
    }
  };
  drop(44006);
  drop(44014);
  const int16_t mask = s.kinds;
  if (mask == tlvKindCatalog || mask == (tlvKindCatFolder | tlvKindCatalog)) {
    dropGroup({44012, 44007, 44017, 44000});
  } else {
    if (!s.withPosition) model.grey(44000);
    if (!s.withIptc) model.grey(44017);
  }
  if (mask > (tlvKindCatFolder | tlvKindCatalog)) dropGroup({44013, 44015});
  if (!s.withPlayingTime) dropGroup({44009, 44010, 44011, 44008});
  // A group's separator goes with it: only entries that follow a kept group
  // open a new one.
  for (size_t i = 0; i < model.entries.size(); ++i) {
    dspMenuEntry& e = model.entries[i];
    const bool groupStart = e.command == 44013 || e.command == 44009;
    e.separatorBefore = i > 0 && groupStart;
  }
  QMenu* menu = dspMenuOfModel(model, QString(), nullptr);
  menu->setObjectName(QStringLiteral("copyMenu"));
  return menu;
}

namespace {

// The list context's update: the menu of the role fitted to the selection.
void fitListMenu(uint32_t resource, QMenu* m, const actTarget& target) {
  if (!m) return;
  const tlvSelection& s = amSelectionOf(target);
  const Token& c = target.parent;
  const uint32_t role = target.role;
  const bool docked = target.docked;

  facts f{s, s.first, s.first, s.count, s.kinds, false, false, false, amTokenList(s.tokens)};
  Token copy = f.first;
  if (const Token n = tokenNormalize(copy, true); n.kind) f.normal = n;
  f.image = named(f.first, ftIsImageExt) || (f.n > 1 && s.pictures > 0);
  f.movie = named(f.first, ftIsVideoExt) || (f.n > 1 && s.movies > 0);
  f.audio = (itemLike(f.first) && tokenTestFlag(f.first, attrCdTrack)) || (f.n > 1 && s.withPlayingTime > 0);
  const Token& first = f.first;
  const uint64_t n = f.n;
  const uint32_t insertPoint = resource == menuItemContext ? 40020u : 65115u;

  // 1. The role's own cuts and default item.
  uint32_t defaultCommand = 40015;
  if (role == tlvKindItems) {
    if (isAlbum(c)) uiMenuGreyAll(m, {40005});
    else uiMenuRemoveAll(m, {40011});
  } else if (role == tlvKindFound) {
    if (fndeRunningFinds() > 0) uiMenuGreyAll(m, {40013, 40044, 40043, 40028, 40016, 40017, 40054});
    if (n > 1) uiMenuGreyAll(m, {40011, 40021});
    if (optGetBool(prfFndItemDblClkShowInCatalog)) defaultCommand = 40011;
  } else {
    QAction* clear = uiMenuFind(m, 40054);
    removeSeparatorBeside(m, clear, -1);
    uiMenuRemoveAll(m, {40054});
  }
  if (QAction* a = uiMenuFind(m, defaultCommand)) m->setDefaultAction(a);

  // 2. Rating, for file items only.
  if (n > 0 && f.mask == tlvKindFileItem) {
    QMenu* rating = dspRatingMenu();
    uiMenuInsertSubmenu(m, insertPoint, rating, qtResource(8919));
    rating->menuAction()->setEnabled(s.xmpEditable > 0);
    const int64_t stars = n == 1 ? tokenRating(first) : tokenListCommonInt(&f.list, 2127);
    if (stars >= 0 && stars <= 5) uiMenuCheck(rating, cmdRatingFirst + uint32_t(stars), true);
  }
  // 3. Label.
  if (n > 0) {
    QMenu* label = dspLabelMenu(false);
    uiMenuInsertSubmenu(m, insertPoint, label, qtResource(8299));
    label->menuAction()->setEnabled(s.writable > 0);
    if (n == 1) uiMenuCheck(label, dspCmdLabelNone + uint32_t(std::max(tokenGetLabel(first), 0)), true);
  }
  // 4.-5. Geotag(GPS) and Rotate where the metadata placeholder stands.
  if (f.image || f.movie) {
    tlvInsertLocationMenu(m, 65115, first, n > 1, s.withPosition > 0 || gpsTokenHasPosition(first),
                          s.xmpEditable > 0);
    const bool rotatable = !tokenIsReadOnly(c) && tokenListAllReadOnly(&f.list) == 0 && !inArchive(first) &&
                           s.xmpEditable > 0 && s.flag13784 > 0 &&
                           (amKindCanRotate(tokenFileType(first, false)) || n > 1);
    if (rotatable) {
      // At the placeholder's position: before what was inserted there.
      QMenu* geotag = m->findChild<QMenu*>(QStringLiteral("geotagMenu"), Qt::FindDirectChildrenOnly);
      QAction* at = geotag ? geotag->menuAction() : uiMenuFind(m, 65115);
      QMenu* rotate = insertBefore(m, at, dspRotateMenu(), qtResource(9001));
      if (f.movie && !(f.n > 1 ? s.pictures > 0 : f.image)) uiMenuGreyAll(rotate, {40148, 40149});
    }
  } else {
    uiMenuGreyAll(m, {40051});
  }
  // 6. Photo export.
  uiMenuGreyAll(m, {40051}, !((f.image || f.movie || f.audio || s.flag13784 > 0) && !inArchive(first)));
  // 7. Find, with the settings' find picture; 16. the pictures of Save As New Album and the contact sheets.
  for (const uint16_t command : {uint16_t{cmdFindInSelection}, uint16_t{cmdSaveAsNewAlbum}, uint16_t{cmdPhotoContactSheet},
                                 uint16_t{cmdMovieContactSheet}})
    mainMenuItemBitmap(m, command);
  if (n == 1 || f.mask == tlvKindFolderItem || f.mask == tlvKindCatalog)
    tlvInsertFindMenu(m, first, f.mask < 5, n > 1);
  if (f.mask == 0 || f.mask > 4) tlvRemoveFindItem(m, n != 1);
  // 8.-9. Copy, and the paste of an XMP record after it.
  if (QAction* copyItem = uiMenuFind(m, 44103)) {
    const QString title = copyItem->text();
    QMenu* copy = nullptr;
    if (n == 1) {
      copy = dspMenuOfModel(dspCopyMenu(first), title, m);
      copy->setObjectName(QStringLiteral("copyMenu"));
      if (f.normal.kind == tokenKindItem && !dbCatIsLoaded(f.normal.id2) && !dbCatSizesFromItems(f.normal.id2) &&
          dbItemParent(f.normal.id2, f.normal.id3) == 0)
        uiMenuGreyAll(copy, {44005});
    } else if (n > 1) {
      copy = amMultiCopyMenu(s);
    }
    if (copy) uiMenuInsertSubmenu(m, 44103, copy, title);
    if (optGetBool(prfAllowEditIPTC) && dspSubmenuUp().clipboardHasIptc() && s.xmpEditable > 0)
      if (const int32_t at = uMenuItemPos(m, 44103); at >= 0) uMenuInsert(m, at, 44018, strFromResource(9013), true);
    uiMenuRemove(m, 44103);
  }
  // 10. Metadata, for file items only.
  if (n > 0 && f.mask == tlvKindFileItem) {
    const bool alt = QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier;
    QMenu* metadata = dspMenuOfModel(dspXmpMenu(first, n > 1, alt && f.image), qtResource(9268), m);
    metadata->setObjectName(QStringLiteral("metadataMenu"));
    uiMenuInsertSubmenu(m, 65115, metadata, qtResource(9268));
  }
  const int32_t pointP = uMenuItemPos(m, 65115);
  uiMenuRemove(m, 65115);
  // 11. Delete.
  if (c.kind != tokenKindCatFolder && c.kind != tokenKindAlbumGroup && c.kind != tokenKindSmartGroup) {
    const bool duplicates = c.kind >= tokenKindUniques && c.kind <= tokenKindDupPane;
    replaceByPopup(m, 40010, dspDeleteMenu(true, role == tlvKindFound, isAlbum(c), duplicates), "deleteMenu");
  }
  // 12. Rename: in the catalog only, or with the file.
  if (tokenTestFlag(first, attrContainerItems)) {
    uiMenuRemove(m, 40007);
  } else if (!optGetBool(prfAlwaysRenameLinkedFiles) && !tokenIsReadOnly(c) && n == 1 &&
             (c.kind == tokenKindCatalog || c.kind == tokenKindItem ||
              (c.kind == tokenKindSmartFolder && f.normal.kind != tokenKindCatalog))) {
    replaceByPopup(m, 40007, dspRenameMenu(), "renameMenu");
  }
  // 13. FileCheck where the catalogs hold its data.
  if (role != tlvKindFileCheck && s.fileCheck > 0) uiMenuGreyAll(m, {40035}, false);
  else uiMenuRemove(m, 40035);
  // 14. The tracks of an audio CD cannot be opened or shown.
  if (f.normal.kind == tokenKindItem && tokenIsAudioCD(Token{tokenKindCatalog, f.normal.id1, f.normal.id2, 0, 0}) &&
      (first.kind == tokenKindFoundItem ? fndeHitIsAudioCDTrack(first) : tokenTestFlag(first, attrCdTrack)))
    uiMenuGreyAll(m, {40015, 40014, 40102});
  // 15. Docked lists navigate through the panes.
  if (docked) {
    if (QAction* parent = uiMenuFind(m, 40027)) {
      QList<QAction*> actions = m->actions();
      const qsizetype at = actions.indexOf(parent);
      if (at > 0 && actions[at - 1]->menu()) {
        QAction* viewAs = actions[at - 1];
        removeSeparatorBeside(m, viewAs, -1);
        m->removeAction(viewAs);
        delete viewAs->menu();
      }
      uiMenuRemove(m, 40027);
    }
  }
  // 18. By the number and kinds of the rows.
  fitToSelection(m, f, c, role, pointP);
  // 19. The slide show.
  if ((n == 1 && inArchive(first)) || !optGetInt(prfSlideShowViewer) || !f.image) uiMenuRemove(m, 40041);
  // 20.-22. Read-only objects.
  if (tokenIsReadOnly(first) || tokenIsReadOnly(c) || (n > 0 && tokenListAllReadOnly(&f.list) == 1))
    greyForReadOnly(m, c, {40126, 40005, 40007, 40129, 40130, 40020, 40118});
  if (tokenTestFlag(first, attrShownReadOnly) || s.writable == 0)
    greyForReadOnly(m, c, {40126, 40128, 40129, 40130});
  if (tokenIsReadOnly(tokenParent(f.normal)) || tokenIsReadOnly(c)) uiMenuGreyAll(m, {40132});
  // 23.
  uiMenuRemove(m, 40048);
  mainMenuItemBitmap(m, 40009);
  // What has no window yet: the info sheets and the slide show.
  uiMenuGreyAll(m, {40009, 40021, 40041});
  memFreeDA(&f.list);
}

}  // namespace

void amRegisterListMenu() { actSetUpdate(actContext::list, fitListMenu); }

QMenu* amListMenu(const tlvSelection& s, const Token& c, uint32_t role, bool docked) {
  uint32_t resource = 0;
  if (role == tlvKindItems) resource = menuItemContext;
  else if (role == tlvKindFound || role == tlvKindFileCheck) resource = menuFoundContext;
  if (!resource) return nullptr;
  amRegisterCommands();
  actTarget target{actContext::list, 0, 0, &s, c};
  target.role = role;
  target.docked = docked;
  return actBuildPopup(resource, target);
}

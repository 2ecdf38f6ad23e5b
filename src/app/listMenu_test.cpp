#include "app/listMenu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTreeView>
#include <cstdlib>
#include <memory>

#include "app/appManager.h"
#include "app/tokenCommands.h"
#include "prefs/optionsColumns.h"
#include "qtAnswers.h"
#include "views/panes/windowPanes.h"
#include "views/token/models/tokenRowModel.h"

#include "database/dbCodes.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/tokenEngine.h"
#include "dbCatalogs.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "uiservices/menus.h"
#include "views/token/tokenListView.h"
#include "views/token/tokenListWidget.h"

namespace {

// -1 when the command is not in the menu, else whether it is enabled.
int state(QMenu* m, uint32_t command) {
  QAction* a = uiMenuFind(m, command);
  return a ? int(a->isEnabled()) : -1;
}

QMenu* popup(QMenu* m, const char* name) { return m->findChild<QMenu*>(QString::fromLatin1(name)); }

// No separator at either end or twice in a row, in the menu and its popups.
void expectTidySeparators(QMenu* m) {
  const QList<QAction*> actions = m->actions();
  for (qsizetype i = 0; i < actions.size(); ++i) {
    const bool edge = i == 0 || i == actions.size() - 1;
    if (actions[i]->isSeparator()) {
      EXPECT_FALSE(edge && m->objectName() == QLatin1String("copyMenu")) << "separator at the edge of the copy popup";
      if (i > 0) {
        EXPECT_FALSE(actions[i - 1]->isSeparator()) << "double separator at " << i << " of " << m->title().toStdString();
      }
    }
    if (actions[i]->menu()) expectTidySeparators(actions[i]->menu());
  }
}

class listMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    dbTestRootFolder(testDir_);
    folder_ = dbTestFolder(0, "Discs");
    cat_ = dbTestAddIn(folder_, "Summer");
    cat2_ = dbTestAddIn(folder_, "Winter");
    itemInfo trip{}, photo{}, text{}, packed{};
    trip.itemId = 1;
    trip.flags = itemFlagFolder;
    photo.itemId = 2;
    photo.parentId = 1;
    text.itemId = 3;
    text.parentId = 1;
    packed.itemId = 4;
    packed.parentId = 1;
    packed.flags = itemFlagInArchive;
    dbTestLoadItems(cat_, {trip, photo, text, packed},
                    {{1, ieName, "Trip"}, {2, ieName, "a.jpg"}, {3, ieName, "b.txt"}, {4, ieName, "c.jpg"}});
  }
  // A selection of the tokens as the list's summary gives it.
  tlvSelection select(std::initializer_list<Token> tokens) {
    tlvSelection s;
    for (const Token& t : tokens) {
      if (!s.count) s.first = t;
      ++s.count;
      s.tokens.push_back(t);
      s.kinds = int16_t(s.kinds | tlvKindBit(t));
      ++s.writable;
    }
    return s;
  }
  dbTestStorage storage_;
  std::string testDir_ = "/tmp/listMenuLibrary";
  uint32_t folder_ = 0, cat_ = 0, cat2_ = 0;
};

TEST_F(listMenu, OnePictureGetsItsPopupsInTheItemList) {
  tlvSelection s = select({tokenItem(cat_, 2)});
  s.xmpEditable = 1;
  const Token container = dbCatToken(cat_);
  std::unique_ptr<QMenu> m(amListMenu(s, container, tlvKindItems, false));
  ASSERT_NE(m, nullptr);
  for (const char* name : {"ratingMenu", "labelMenu", "geotagMenu", "metadataMenu", "copyMenu", "deleteMenu",
                           "renameMenu", "findSimilarMenu"})
    EXPECT_NE(popup(m.get(), name), nullptr) << name;
  EXPECT_EQ(popup(m.get(), "rotateMenu"), nullptr) << "no stored preview: nothing to turn";
  for (uint32_t c : {65115u, 44103u, 40048u, 39922u, 40011u, 40020u, 40118u, 40108u, 40107u})
    EXPECT_EQ(state(m.get(), c), -1) << c;
  ASSERT_NE(m->defaultAction(), nullptr);
  EXPECT_EQ(uiActionCommand(m->defaultAction()), 40015u);
  // The Copy popup of one picture keeps its picture entries; the delete
  // popup deletes from the catalog; the rename popup renames with the file.
  QMenu* copy = popup(m.get(), "copyMenu");
  EXPECT_EQ(copy->title(), "&Copy");
  EXPECT_NE(uiMenuFind(copy, 44006), nullptr);
  EXPECT_NE(uiMenuFind(popup(m.get(), "deleteMenu"), 40010), nullptr);
  EXPECT_EQ(popup(m.get(), "deleteMenu")->title(), "&Delete");
  EXPECT_NE(uiMenuFind(popup(m.get(), "renameMenu"), 40128), nullptr);
  // Rating stands before the Label popup, both before the Geotag popup.
  const QList<QAction*> top = m->actions();
  EXPECT_LT(top.indexOf(popup(m.get(), "ratingMenu")->menuAction()), top.indexOf(popup(m.get(), "labelMenu")->menuAction()));
  EXPECT_LT(top.indexOf(popup(m.get(), "labelMenu")->menuAction()), top.indexOf(popup(m.get(), "geotagMenu")->menuAction()));
  // Greyed here, and FileCheck without FileCheck data.
  for (uint32_t c : {40009u, 40035u}) EXPECT_NE(state(m.get(), c), 1) << c;
  expectTidySeparators(m.get());
  // The settings' pictures: the Find popup takes the one of Find In
  // Selection, whose place it takes; Save As New Album and the contact
  // sheets have theirs.
  EXPECT_FALSE(popup(m.get(), "findSimilarMenu")->menuAction()->icon().isNull());
  for (uint32_t c : {40050u, 40124u, 40098u}) {
    QAction* a = uiMenuFind(m.get(), c);
    ASSERT_NE(a, nullptr) << c;
    EXPECT_FALSE(a->icon().isNull()) << c;
  }

  // With a stored preview the picture can be turned: Rotate before the Geotag popup.
  s.flag13784 = 1;
  std::unique_ptr<QMenu> turned(amListMenu(s, container, tlvKindItems, false));
  QMenu* rotate = popup(turned.get(), "rotateMenu");
  ASSERT_NE(rotate, nullptr);
  EXPECT_EQ(state(rotate, 40148), 1);
  const QList<QAction*> items = turned->actions();
  EXPECT_EQ(items.indexOf(rotate->menuAction()) + 1, items.indexOf(popup(turned.get(), "geotagMenu")->menuAction()));
  // A read-only catalog neither turns nor rates nor labels.
  s.writable = 0;
  s.xmpEditable = 0;
  std::unique_ptr<QMenu> locked(amListMenu(s, container, tlvKindItems, false));
  EXPECT_EQ(popup(locked.get(), "rotateMenu"), nullptr);
  EXPECT_FALSE(popup(locked.get(), "ratingMenu")->menuAction()->isEnabled());
  EXPECT_FALSE(popup(locked.get(), "labelMenu")->menuAction()->isEnabled());
}

TEST_F(listMenu, RowsOfOtherKindsAndRoles) {
  const Token container = tokenCatFolder(folder_);
  // A text file: no geotag, rating for file items, the photo export greyed.
  std::unique_ptr<QMenu> text(amListMenu(select({tokenItem(cat_, 3)}), dbCatToken(cat_), tlvKindItems, false));
  EXPECT_EQ(popup(text.get(), "geotagMenu"), nullptr);
  EXPECT_NE(popup(text.get(), "ratingMenu"), nullptr);
  EXPECT_EQ(state(text.get(), 40051), 0);
  EXPECT_EQ(state(text.get(), 40041), -1) << "no slide show of a text";

  // An item inside an archive opens nowhere.
  std::unique_ptr<QMenu> packed(amListMenu(select({tokenItem(cat_, 4)}), dbCatToken(cat_), tlvKindItems, false));
  for (uint32_t c : {40015u, 40102u, 40014u}) EXPECT_EQ(state(packed.get(), c), 0) << c;
  EXPECT_EQ(state(packed.get(), 40041), -1);

  // One catalog among found items: its file, the update commands and its stored settings.
  std::unique_ptr<QMenu> found(amListMenu(select({dbCatToken(cat_)}), Token{}, tlvKindFound, false));
  ASSERT_NE(found, nullptr);
  for (uint32_t c : {40123u, 40118u, 40020u, 44351u}) EXPECT_EQ(state(found.get(), c), 1) << c;
  for (uint32_t c : {40102u, 40108u, 40048u, 40098u, 40124u}) EXPECT_EQ(state(found.get(), c), -1) << c;
  EXPECT_EQ(state(found.get(), 40054), 1) << "found lists clear their results";
  expectTidySeparators(found.get());
  // The item list's menu has its own update commands; the stored settings stand before 40118.
  std::unique_ptr<QMenu> listed(amListMenu(select({dbCatToken(cat_)}), container, tlvKindItems, false));
  for (uint32_t c : {40123u, 40118u, 40020u, 44351u}) EXPECT_EQ(state(listed.get(), c), 1) << c;
  const QList<QAction*> catalogItems = listed->actions();
  EXPECT_EQ(catalogItems.indexOf(uiMenuFind(listed.get(), 44351)) + 1,
            catalogItems.indexOf(uiMenuFind(listed.get(), 40118)));

  // Several catalogs and folders: no Find, 39922 and its separator gone, rename greyed, the multi Copy popup.
  std::unique_ptr<QMenu> mixed(
      amListMenu(select({dbCatToken(cat_), dbCatToken(cat2_), tokenItem(cat_, 1)}), Token{}, tlvKindFound, false));
  EXPECT_EQ(popup(mixed.get(), "findSimilarMenu"), nullptr);
  EXPECT_EQ(state(mixed.get(), 39922), -1);
  EXPECT_EQ(state(mixed.get(), 40007), 0);
  QMenu* copy = popup(mixed.get(), "copyMenu");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->title(), "Copy");
  for (uint32_t c : {44006u, 44014u, 44013u, 44015u}) EXPECT_EQ(state(copy, c), -1) << c;
  EXPECT_EQ(state(copy, 44012), 1);
  expectTidySeparators(mixed.get());
  // Only catalogs and catalog folders: rename greyed by the catalog cuts; Find In Selection stays.
  std::unique_ptr<QMenu> catalogs(
      amListMenu(select({tokenCatFolder(folder_), dbCatToken(cat_)}), Token{}, tlvKindFound, false));
  EXPECT_EQ(state(catalogs.get(), 40007), 0);
  EXPECT_EQ(state(catalogs.get(), 39922), 1);
  EXPECT_EQ(state(popup(catalogs.get(), "copyMenu"), 44013), 1);
  expectTidySeparators(catalogs.get());

  // FileCheck differences have no "Clear results"; other roles have no menu.
  std::unique_ptr<QMenu> diffs(amListMenu(select({tokenItem(cat_, 2)}), Token{}, tlvKindFileCheck, false));
  EXPECT_EQ(state(diffs.get(), 40054), -1);
  expectTidySeparators(diffs.get());
  EXPECT_EQ(amListMenu(select({tokenItem(cat_, 2)}), Token{}, 48661, false), nullptr);
}

TEST_F(listMenu, DockedListsNavigateThroughThePanes) {
  for (const bool docked : {false, true}) {
    SCOPED_TRACE(docked);
    std::unique_ptr<QMenu> m(amListMenu(select({tokenItem(cat_, 1)}), dbCatToken(cat_), tlvKindItems, docked));
    EXPECT_EQ(state(m.get(), 40027), docked ? -1 : 1);
    EXPECT_EQ(state(m.get(), 40043) >= 0, !docked) << "the View as popup";
    expectTidySeparators(m.get());
  }
  // Nothing selected: the commands on rows are greyed.
  std::unique_ptr<QMenu> none(amListMenu(tlvSelection{}, dbCatToken(cat_), tlvKindItems, false));
  for (uint32_t c : {40015u, 40010u, 40036u, 40050u}) EXPECT_EQ(state(none.get(), c), 0) << c;
  EXPECT_EQ(popup(none.get(), "copyMenu"), nullptr);
  EXPECT_EQ(state(none.get(), 44103), -1);
}

// The Copy popup of several rows, by the kinds and counters of the selection.
TEST_F(listMenu, MultiCopyMenuFitsTheSelection) {
  struct row {
    const char* what;
    int16_t kinds;
    uint64_t gps, iptc, audio;
    std::initializer_list<uint32_t> present, greyed, absent;
  };
  const row rows[] = {
      {"files without position or record", tlvKindFileItem, 0, 0, 0, {44002, 44004, 44012, 44007},
       {44000, 44017}, {44006, 44014, 44013, 44015, 44009, 44008}},
      {"located files with records and tracks", tlvKindFileItem, 2, 1, 2, {44000, 44017, 44009, 44010, 44011, 44008},
       {}, {44006, 44014, 44013}},
      {"catalogs", tlvKindCatalog, 0, 0, 0, {44002, 44013, 44015}, {}, {44012, 44007, 44017, 44000, 44014}},
      {"catalogs and folders", tlvKindCatalog | tlvKindCatFolder, 0, 0, 0, {44013}, {}, {44012, 44000}},
      {"albums", tlvKindAlbum, 0, 0, 0, {44002, 44012}, {44000}, {44013, 44015}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    tlvSelection s;
    s.count = 2;
    s.kinds = r.kinds;
    s.withPosition = r.gps;
    s.withIptc = r.iptc;
    s.withPlayingTime = r.audio;
    std::unique_ptr<QMenu> m(amMultiCopyMenu(s));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->objectName(), "copyMenu");
    for (uint32_t c : r.present) EXPECT_EQ(state(m.get(), c), 1) << c;
    for (uint32_t c : r.greyed) EXPECT_EQ(state(m.get(), c), 0) << c;
    for (uint32_t c : r.absent) EXPECT_EQ(state(m.get(), c), -1) << c;
    expectTidySeparators(m.get());
  }
}

// The item list asks the shell for its menu and hands the chosen command
// back to it: two rows get the several-rows Copy popup, whose Name copies
// both names. With ORVISTO_SCREENSHOTS=1 under an X server, the menu with
// its Copy popup open as listMenu-multiCopy.png.
TEST_F(listMenu, TheItemListHandsItsMenuAndCommandsToTheShell) {
  QWidget window;
  window.resize(560, 240);
  tlvRecord r{};
  r.listKind = tlvKindItems;
  r.parentWindow = &window;
  r.viewMode = tlvModeDetails;
  r.labelColours = 1;
  columnEntry name = optColumnDef(optColumnResource(1));
  memInitDA(&r.columns, sizeof(columnEntry), 1, false);
  memAppendDA(&r.columns, &name);
  ASSERT_EQ(tlvCreate(&r), stOk);
  amConnectPaneView(paneItemList, r.window);
  memFreeDA(&r.columns);
  DA rows = amTokenList({tokenItem(cat_, 2), tokenItem(cat_, 3)});
  const Token trip = tokenItem(cat_, 1);
  ASSERT_EQ(tlvSetItems(r.listId, &rows, &trip, false, false), stOk);
  memFreeDA(&rows);
  ASSERT_EQ(tlvMove(r.listId, QRect(0, 0, 560, 240), 0), stOk);
  window.show();
  tlvRecord& rec = *tlvRecordOf(r.listId);
  QTreeView* details = r.window->findChild<QTreeView*>("tlvDetails");
  ASSERT_NE(details, nullptr);
  details->selectAll();

  std::unique_ptr<QMenu> m(tlvContextMenu(rec));
  ASSERT_NE(m, nullptr);
  QMenu* copy = popup(m.get(), "copyMenu");
  ASSERT_NE(copy, nullptr) << "several rows get the shell's Copy popup";
  EXPECT_EQ(state(copy, 44006), -1);
  EXPECT_EQ(state(copy, 44002), 1);
  EXPECT_NE(popup(m.get(), "orderByMenu"), nullptr) << "the list fits the shell's menu";
  EXPECT_TRUE(uiMenuFind(m.get(), 40017)->isChecked()) << "the view mode's mark";
  EXPECT_FALSE(uiMenuFind(m.get(), 40016)->isChecked());
  EXPECT_NE(popup(m.get(), "ratingMenu"), nullptr);

  testui::saveMenuScreenshot(m.get(), copy, window.mapToGlobal(QPoint(20, 20)), "listMenu-multiCopy");

  QGuiApplication::clipboard()->clear();
  EXPECT_EQ(tlvCommand(rec, Token{}, 44002), stOk);
  EXPECT_EQ(QGuiApplication::clipboard()->text().trimmed(), QStringLiteral("a.jpg\nb.txt"));
  tlvDestroy(r.listId);
}

}  // namespace

#include <QLineEdit>
#include <QMessageBox>
#include <sys/stat.h>

#include "shell_test.h"
#include "uiservices/photoExportDialog.h"
#include "uiservices/uiServicesQt.h"

namespace {

// Rename › Rename item in catalog on a row of the item list, a new name
// typed and Return: the name is stored, the editor closes, the list has the
// keys again and nothing was opened; after Update Catalog the item keeps the
// name the user gave and its file's name as its original name.
TEST_F(shell, ReturnEndsAnInPlaceRenameAndTheNameOutlivesAnUpdate) {
  const std::string opened = fakeOpener(home_, 0);
  auto w = started();
  auto* list = folderShown(w.get(), writeTree(), 2);
  ASSERT_NE(list, nullptr);
  QAbstractItemModel* rows = list->details()->model();
  chooseWhenShown(cmdRename);
  rightClick(list, rowNamed(rows, "beach.txt"));
  QLineEdit* editor = nullptr;
  ASSERT_TRUE(until([&] { return (editor = list->findChild<QLineEdit*>("tlvLabelEdit")) && editor->isVisible(); }));
  editor->setText("shore.txt");
  QTest::keyClick(editor, Qt::Key_Return);
  testui::pumpUntil([] { return false; }, 300);
  EXPECT_FALSE(std::filesystem::exists(opened)) << "Return opened the file";
  EXPECT_TRUE(list->findChild<QLineEdit*>("tlvLabelEdit") == nullptr || !list->findChild<QLineEdit*>("tlvLabelEdit")->isVisible());
  EXPECT_EQ(list->window()->focusWidget(), list->current());
  EXPECT_EQ(namesIn(rows), (QStringList{"day one", "shore.txt"}));

  ASSERT_EQ(mainOnCommand(cmdUpdate), 1);
  ASSERT_TRUE(until([&] { return scnRunningScans() == 0; }));
  QTreeView* tree = treeOf(w.get());
  tree->setCurrentIndex(tree->model()->index(0, 0, tree->model()->index(0, 0)));
  ASSERT_TRUE(until([&] { return rows->rowCount() == 2; }));
  EXPECT_EQ(namesIn(rows), (QStringList{"day one", "shore.txt"})) << "the update undid the rename";
}

// Catalog-only renames of photos read by Fennick (copies of corpus JPEGs),
// then File › Update Catalog: each item keeps the name the user gave, and
// its original name is its file's.
TEST_F(shell, CatalogRenamesOfPhotosOutliveAnUpdate) {
  const std::string folder = corpusPhotoCopies();
  if (folder.empty()) GTEST_SKIP() << "no corpus";
  auto w = started();
  auto* list = folderShown(w.get(), folder, 2);
  ASSERT_NE(list, nullptr);
  QAbstractItemModel* rows = list->details()->model();
  for (const auto& [from, to] : {std::pair{"Canon_40D.jpg", "Birthday.jpg"}, {"Nikon_COOLPIX_P1.jpg", "Lake"}}) {
    chooseWhenShown(cmdRename);
    rightClick(list, rowNamed(rows, from));
    QLineEdit* editor = nullptr;
    ASSERT_TRUE(until([&] { return (editor = list->findChild<QLineEdit*>("tlvLabelEdit")) && editor->isVisible(); }));
    editor->setText(to);
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(until([&] { return rowNamed(rows, to).isValid(); })) << to;
  }
  EXPECT_TRUE(std::filesystem::exists(folder + "/Canon_40D.jpg")) << "the file keeps its name";

  ASSERT_EQ(mainOnCommand(cmdUpdate), 1);
  ASSERT_TRUE(until([&] { return scnRunningScans() == 0; }));
  QTreeView* tree = treeOf(w.get());
  tree->setCurrentIndex(tree->model()->index(0, 0, tree->model()->index(0, 0)));
  ASSERT_TRUE(until([&] { return rows->rowCount() == 2; }));
  testui::pumpUntil([] { return false; }, 300);
  EXPECT_EQ(namesIn(rows), (QStringList{"Birthday.jpg", "Lake"})) << "the update undid a rename";
  const QModelIndex birthday = rowNamed(rows, "Birthday.jpg");
  ASSERT_TRUE(birthday.isValid());
  Token t{};
  const QByteArray bytes = rows->data(birthday, tokenRowModel::tokenRole).toByteArray();
  ASSERT_EQ(bytes.size(), int(sizeof(Token)));
  std::memcpy(&t, bytes.constData(), sizeof t);
  strBlock original = tokenGetText(t, 4);
  EXPECT_EQ(text(original), "Canon_40D.jpg");
  memFreeDA(&original);
}

// Show in File Manager on a row and Show catalog file on a catalog when no
// file manager answers and the opener ends 3: a warning names the path and
// copies it when asked.
TEST_F(shell, AFileManagerThatDoesNotAnswerIsToldWithThePath) {
  fakeOpener(home_, 3);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
  uiRegisterQtMessages();
  auto w = started();
  const std::string folder = writeTree();
  auto* list = folderShown(w.get(), folder, 2);
  ASSERT_NE(list, nullptr);
  QAbstractItemModel* rows = list->details()->model();
  QString shown;
  testui::clickWhenShown("openFailedBox", "yes", [&](QWidget* box) {
    shown = static_cast<QMessageBox*>(box)->text();
    testui::saveScreenshot(box, "noFileManagerAnswered");
  });
  chooseWhenShown(cmdShowInExplorer);
  rightClick(list, rowNamed(rows, "beach.txt"));
  ASSERT_TRUE(until([&] { return !shown.isEmpty(); })) << "no word to the user";
  EXPECT_TRUE(shown.contains(QString::fromStdString(folder))) << shown.toStdString();
  EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(QString::fromStdString(folder)))
      << QGuiApplication::clipboard()->text().toStdString();

  // Show catalog file on the catalog in the tree: the same word, with the
  // catalog file's path.
  QTreeView* tree = treeOf(w.get());
  const QModelIndex catalog = tree->model()->index(0, 0, tree->model()->index(0, 0));
  ASSERT_TRUE(catalog.isValid());
  tree->setCurrentIndex(catalog);
  shown.clear();
  testui::clickWhenShown("openFailedBox", "no", [&](QWidget* box) { shown = static_cast<QMessageBox*>(box)->text(); });
  chooseWhenShown(cmdShowCatalogFile);
  emit tree->customContextMenuRequested(tree->visualRect(catalog).center());
  ASSERT_TRUE(until([&] { return !shown.isEmpty(); })) << "no word to the user";
  std::string file;
  for (const QString& line : shown.split(QLatin1Char('\n')))
    if (line.startsWith(QLatin1Char('/'))) file = line.trimmed().toStdString();
  EXPECT_TRUE(std::filesystem::is_regular_file(file)) << shown.toStdString();
  EXPECT_EQ(std::filesystem::path(file).stem().string(), catalog.data().toString().toStdString());
  setUiMessages(nullptr);
}

}  // namespace

namespace {

// Export Photos… from the list's menu on a photo of a catalogued folder: the
// dialog proposes the pictures folder, not the catalogued one; after an
// export into a folder of the user's, that folder.
TEST_F(shell, ExportPhotosProposesThePicturesFolderThenTheLastOne) {
  const std::string corpus = testenv::corpusDir() + "/exif-samples/jpg/Canon_40D.jpg";
  if (testenv::corpusDir().empty() || !std::filesystem::exists(corpus)) GTEST_SKIP() << "no corpus";
  testenv::writeFile(home_ + "/.config/user-dirs.dirs",
                     "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\nXDG_PICTURES_DIR=\"$HOME/Pictures\"\n");
  std::filesystem::create_directories(home_ + "/Pictures");
  const std::string folder = testenv::freshDir("shoot");
  std::filesystem::copy_file(corpus, folder + "/Canon_40D.jpg");
  piCnvRegisterDialog();
  auto w = started();
  auto* list = folderShown(w.get(), folder, 1);
  ASSERT_NE(list, nullptr);
  QAbstractItemModel* rows = list->details()->model();
  QString proposed;
  testui::clickWhenShown("176", "2", [&](QWidget* d) { proposed = d->findChild<QLineEdit*>("1275")->text(); });
  chooseWhenShown(cmdExportPhotos);
  rightClick(list, rowNamed(rows, "Canon_40D.jpg"));
  ASSERT_TRUE(until([&] { return !proposed.isEmpty() || !g->boxes.empty(); }));
  for (const std::string& b : g->boxes) ADD_FAILURE() << b;
  EXPECT_EQ(proposed.toStdString(), home_ + "/Pictures");

  // An export into a folder of the user's; the next one proposes it.
  const std::string mine = home_ + "/Exports";
  std::filesystem::create_directories(mine);
  bool exported = false;
  testui::clickWhenShown("176", "1", [&](QWidget* d) {
    d->findChild<QLineEdit*>("1275")->setText(QString::fromStdString(mine));
    exported = true;
  });
  chooseWhenShown(cmdExportPhotos);
  rightClick(list, rowNamed(rows, "Canon_40D.jpg"));
  ASSERT_TRUE(until([&] { return exported; }));
  testui::pumpUntil([] { return false; }, 500);
  proposed.clear();
  testui::clickWhenShown("176", "2", [&](QWidget* d) { proposed = d->findChild<QLineEdit*>("1275")->text(); });
  chooseWhenShown(cmdExportPhotos);
  rightClick(list, rowNamed(rows, "Canon_40D.jpg"));
  ASSERT_TRUE(until([&] { return !proposed.isEmpty(); }));
  EXPECT_EQ(proposed.toStdString(), mine);
}

}  // namespace

namespace {

// Two labelled copies of corpus photos in the item list: the light table
// (View menu) paints their label colours; in the details view the list's
// Rename opens its editor on the row, and with option 449 the new name is
// the file's on disk too.
TEST_F(shell, TheLightTableShowsLabelColoursAndOption449RenamesTheFile) {
  const std::string folder = corpusPhotoCopies();
  if (folder.empty()) GTEST_SKIP() << "no corpus";
  optSetBool(prfUseColoredLabels, 1);
  auto w = started();
  w->resize(1000, 640);
  auto* list = folderShown(w.get(), folder, 2);
  ASSERT_NE(list, nullptr);
  tlvRecord* r = tlvRecordOf(tlvListOfWidget(list));
  ASSERT_NE(r, nullptr);
  QAbstractItemModel* rows = list->details()->model();
  const QModelIndex canon = rowNamed(rows, "Canon_40D.jpg"), nikon = rowNamed(rows, "Nikon_COOLPIX_P1.jpg");
  ASSERT_TRUE(canon.isValid() && nikon.isValid());
  ASSERT_EQ(tokenSetLabel(r->rows->row(uint64_t(canon.row())).token, 2), stOk);
  ASSERT_EQ(tokenSetLabel(r->rows->row(uint64_t(nikon.row())).token, 6), stOk);
  uiCommandAction(40044)->trigger();
  uiCommandAction(40028)->trigger();
  EXPECT_EQ(tlvGetDisplayMode(r->listId), 6548u);
  EXPECT_EQ(tlvGetViewMode(r->listId), 4u);
  for (const QModelIndex& row : {canon, nikon})
    EXPECT_TRUE(row.data(tokenRowModel::labelColourRole).isValid()) << row.row();
  EXPECT_NE(canon.data(tokenRowModel::labelColourRole), nikon.data(tokenRowModel::labelColourRole));
  testui::pumpUntil([] { return false; }, 300);
  testui::saveScreenshot(w.get(), "itemListLightTableTwoLabels");

  uiCommandAction(40043)->trigger();
  uiCommandAction(40017)->trigger();
  ASSERT_EQ(tlvGetViewMode(r->listId), 2u);
  optSetBool(prfAlwaysRenameLinkedFiles, 1);
  chooseWhenShown(cmdRename);
  rightClick(list, rowNamed(rows, "Canon_40D.jpg"));
  QLineEdit* editor = nullptr;
  ASSERT_TRUE(until([&] { return (editor = list->findChild<QLineEdit*>("tlvLabelEdit")) && editor->isVisible(); }));
  EXPECT_EQ(r->renameMode, 1) << "option 449";
  editor->setText("canon.jpg");
  testui::saveScreenshot(w.get(), "itemListRenameEditor");
  QTest::keyClick(editor, Qt::Key_Return);
  ASSERT_TRUE(until([&] { return rowNamed(rows, "canon.jpg").isValid(); }));
  EXPECT_TRUE(std::filesystem::exists(folder + "/canon.jpg"));
  EXPECT_FALSE(std::filesystem::exists(folder + "/Canon_40D.jpg"));
}

}  // namespace
